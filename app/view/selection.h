#pragma once
// PlexaSelection: the selection and highlight model of one graph view. It
// holds the selection rectangle with its type (rubber band, selected area,
// panner frame), the selected edges with the current one, and the nodes and
// highlights put aside while another tool is active; the node selection and
// the highlight themselves live in the layout context. It draws its overlay
// last in the view's drawing, keeps the handle and move rectangles of a
// selected area with their cursors, and follows the view when it scrolls or
// scales.
//
// The view is reached through PlexaSelectionView, so that the model runs and
// is tested without a display. Main thread only.

#include <cairo.h>

#include <vector>

#include "base/geometry.h"
#include "plexa.h"

struct render_state;

// What the selection needs of its graph view.
class PlexaSelectionView {
public:
  virtual ~PlexaSelectionView() = default;
  virtual plexa_context *graph() = 0;
  virtual int displayMode() = 0;
  virtual PlexaPoint currentGraphOrigin() = 0; // where the graph's (0, 0) lies in the view
  virtual float currentScaleFactor() = 0;
  virtual PlexaSize boundsSize() = 0;
  virtual void setNeedsDisplay() = 0;
  virtual void setNeedsDisplayInRect(const PlexaRect &r) = 0;
  virtual void invalidateCursorRects() = 0;
  // The corner handle image ("resize"), or NULL.
  virtual cairo_surface_t *resizeImage() { return nullptr; }
};

// Rectangle types.
enum { PLEXA_SELECTION_NONE = 0, PLEXA_SELECTION_RUBBER_BAND = 1, PLEXA_SELECTION_AREA = 2,
       PLEXA_SELECTION_PANNER = 3 };

// Cursors of the handle and move rectangles (the answers of
// modeForReselection).
enum { PLEXA_CURSOR_OL = 0, PLEXA_CURSOR_OR = 1, PLEXA_CURSOR_UL = 2, PLEXA_CURSOR_UR = 3,
       PLEXA_CURSOR_MOVE = 4, PLEXA_CURSOR_NONE = -1 };

struct PlexaCursorRect {
  PlexaRect rect;
  int cursor;
};

class PlexaSelection {
public:
  explicit PlexaSelection(PlexaSelectionView *view = nullptr);
  ~PlexaSelection();
  PlexaSelection(const PlexaSelection &) = delete;
  PlexaSelection &operator=(const PlexaSelection &) = delete;

  void setView(PlexaSelectionView *view) { pxView = view; }

  // The rectangle (view coordinates) of a type; type 0 removes it.
  void setSelectionRectangle(const PlexaRect &r, int type);
  void finishSelection();
  bool hasSelectedArea() const;
  // integral: the graph-unit rectangle rounded, at least 1 x 1; else the view
  // rectangle.
  PlexaRect selectedArea(bool integral) const;
  // The view rectangle moved to lie within the graph (centred when wider).
  PlexaRect constrainToVisibleArea(const PlexaRect &r);
  void applyScreenDelta(double dx, double dy);
  void applyScreenScale(float s, PlexaPoint origin);

  int selection_type() const { return selectionType; }
  bool selection_ongoing() const { return selectionOngoing; }
  PlexaRect selection_rect_screen() const { return selectionRectScreen; }
  PlexaRect selection_rect_ctx() const { return selectionRectCtx; }

  // Cursor rectangles of a selected area within the visible rectangle; the
  // view picks the cursor of the point under the pointer and reports the one
  // it set, which modeForReselection answers.
  void addCursorRectsForVisibleRect(const PlexaRect &visible);
  const std::vector<PlexaCursorRect> &cursorRects() const { return cursor_rects; }
  int cursorAt(PlexaPoint p) const;
  void noteCursorSet(int cursor) { current_cursor = cursor; }
  int modeForReselection() const { return current_cursor; }

  // The overlay, in view coordinates, on a drawing of the view (the renderer's
  // state with its output on cr).
  void drawRect(const PlexaRect &r, cairo_t *cr, PlexaPoint origin, render_state &st);

  // Selected edges: the vector is taken over (NULL clears them).
  void setSelectionEdges(plexa_vedata_t_t *edges);
  plexa_vedata_t_t *selectionEdges() const { return selection_edges; }
  void highlightFollowEdgeSource();
  plexa_edge_data *selectedEdgeData() const;
  plexa_edge *selectedEdge() const;
  bool hasSelectedEdge() const;
  bool rotateSelectionEdges(bool forward);
  bool setEdgeSelectionIndex(int index);
  int edgeSelectionIndex() const { return selectionEdgeIndex; }

  bool unsetSelection();
  bool unsetHighlight();
  bool hasHighlightedNode();
  plexa_node *singleHighlightedNode();
  bool hasSingleHighlightedNode();
  bool hideSelectedNodesAndEdges();
  bool showSelectedNodesAndEdges();

private:
  void redraw();
  plexa_context *ctx();

  PlexaSelectionView *pxView = nullptr;
  int selectionType = 0;
  bool selectionOngoing = false;
  PlexaRect selectionRectScreen;
  PlexaRect selectionRectCtx;
  plexa_vedata_t_t *selection_edges = nullptr;
  int selectionEdgeIndex = 0;
  bool selectionEdgesVisible = true;
  plexa_vnode_tp_t *hidden_s = nullptr;
  plexa_vnode_tp_t *hidden_h = nullptr;
  std::vector<PlexaCursorRect> cursor_rects;
  int current_cursor = PLEXA_CURSOR_NONE;
};

// The overlay hook of the view's drawing entry (data: the PlexaSelection).
void plexa_selection_overlay(void *data, cairo_t *cr, const struct render_rect &r,
                             double origin_x, double origin_y, render_state &st);
