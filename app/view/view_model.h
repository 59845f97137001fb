#pragma once
// The scale and scroll model of a graph view, without GTK: the current scale
// and its limits, the view's frame for a scale (a graph smaller than the
// visible area sits in its middle), the conversions between graph units and
// view points, zooming (to a factor, to the best fit, to a graph rectangle),
// centring (on a point, lazily, on a node, on the selection), window sizes
// that fit the graph, following a change of the visible area's size, and the
// rectangles to repaint for nodes.
//
// The widget holds one: it shows `frameSize()` as its scrollable size and
// `scrollOrigin()` as its scroll position, passes its allocation to
// `setClipSize`, and draws what the host callbacks ask for. Main thread only.

#include <cmath>

#include "base/geometry.h"
#include "plexa.h"

class PlexaSelection;

// What the model tells its widget.
class PlexaViewModelHost {
public:
  virtual ~PlexaViewModelHost() = default;
  virtual void setNeedsDisplay() {}
  virtual void setNeedsDisplayInRect(const PlexaRect &) {}
  // The frame or the scroll position changed (the widget updates its
  // adjustments); noRedraw is set while the model scrolls on its own.
  virtual void frameChanged(const PlexaSize &) {}
  virtual void scrolled(const PlexaPoint &, bool /*noRedraw*/) {}
};

class PlexaViewModel {
public:
  explicit PlexaViewModel(PlexaViewModelHost *host = nullptr) : host_(host) {}

  void setHost(PlexaViewModelHost *host) { host_ = host; }
  void setSelection(PlexaSelection *selection) { selection_ = selection; }
  // The best-fit limits of the window-size fit ("maxpectAutoMin",
  // "maxpectAutoMax"; each used when above 0).
  void setMaxpectAutoLimits(float min, float max) {
    auto_min_ = min;
    auto_max_ = max;
  }
  // A relayout transition runs (1), an edge is followed (2), or neither (0).
  void setAnimationMode(int mode) { anim_mode_ = mode; }
  int animationMode() const { return anim_mode_; }

  // --- Graph ---
  void setGraph(plexa_context *ctx);
  plexa_context *graph() const { return ctx_; }

  // --- Scale ---
  float minScaleFactor() const { return ctx_ ? min_scale_ : std::nanf(""); }
  float maxScaleFactor() const { return ctx_ ? max_scale_ : std::nanf(""); }
  float currentScaleFactor() const { return ctx_ ? scale_ : std::nanf(""); }
  void updateScaleConstraints();
  bool scalePossibleWithFactor(float f) const;
  bool scalePossibleToFactor(float s) const;
  bool scaleIsNormal() const;
  bool scaleIsMaxpect() const;
  bool showsCompleteGraph() const;
  void performScaleWithFactor(float f);
  void performScaleToFactor(float s);
  void performScaleToMaxpect();
  void performScaleToRect(const PlexaRect &r);
  // The best-fit scale of a rectangle of available view points (0 when it
  // has no size or there is no graph).
  float maxpectScale(double width, double height) const;

  // --- Frame and scrolling ---
  // The frame for the current scale grown by (sx, sy), the centre of the
  // visible rectangle vis (when given) carried into it; during a relayout
  // transition the frame spans the larger of the previous and the new graph.
  void scaleWithSX(float sx, float sy, const PlexaRect *vis) { scaleWith(sx, sy, vis); }
  void setClipSize(const PlexaSize &size); // the visible area's size follows the widget
  PlexaSize clipSize() const { return clip_; }
  PlexaSize frameSize() const { return frame_; }
  PlexaPoint scrollOrigin() const { return scroll_; }
  void scrollPoint(PlexaPoint p); // clamped into the frame
  PlexaRect visibleRect() const;  // view points
  PlexaRect graphRect() const { return graph_rect_; }

  // --- Geometry ---
  PlexaPoint currentGraphOrigin() const { return {graph_rect_.x, graph_rect_.y}; }
  PlexaSize normalGraphSize() const;
  PlexaSize currentGraphSize() const;
  PlexaRect visibleArea(bool graph_units, bool integral) const;
  PlexaPoint screenToContext(PlexaPoint p, bool integral) const;
  PlexaPoint contextToScreen(PlexaPoint p, bool integral) const;
  PlexaRect rectToArea(const PlexaRect &r) const;

  // --- Centring ---
  void performCenterPoint(PlexaPoint p, bool lazy);
  bool lazyConstrainPoint(PlexaPoint *p) const;
  void performCenterNode(const plexa_node *node, bool lazy);
  void centerSelection();

  // --- Window sizes, resizing, repainting ---
  PlexaSize optimumSizeFor(PlexaSize content, PlexaSize old_size, PlexaSize new_size) const;
  void repaintNode(const plexa_node *node);
  void repaintNodes(const plexa_vnode_tp_t *nodes);

private:
  PlexaRect frameForWidth(double w, double h);
  void scaleWith(float sx, float sy, const PlexaRect *vis);

  PlexaViewModelHost *host_ = nullptr;
  PlexaSelection *selection_ = nullptr;
  plexa_context *ctx_ = nullptr;
  float scale_ = 1.0f;
  float min_scale_ = 1.0f;
  float max_scale_ = 16.0f;
  float auto_min_ = 0, auto_max_ = 0;
  int anim_mode_ = 0;
  PlexaSize clip_{0, 0};
  PlexaSize frame_{0, 0};
  PlexaPoint scroll_{0, 0};
  PlexaRect graph_rect_;
};
