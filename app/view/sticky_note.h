#pragma once
// PlexaStickyNote: the bookkeeping of one sticky note, without GTK.
//
// A sticky shows the information texts of one node next to it in the graph
// view. Its frame is in view points (y grows downwards, the origin is its top
// left corner) and includes a transparent margin of 5 points on every side;
// the visible body is the frame inset by 5. It keeps its offset from the
// node's anchor in graph units (`delta`) and its size in points, so zooming,
// scrolling and relayouts move it with the node at the same size.
//
// The widget (PlexaSticky) derives from it and follows the changes through
// the protected hooks; tests use it as it stands. Main thread only.

#include <array>
#include <string>

#include "base/geometry.h"

struct plexa_context;
struct plexa_node;
class PlexaStickyManager;

// What a sticky needs of its graph view.
class PlexaStickyHost {
public:
  virtual ~PlexaStickyHost() = default;
  virtual PlexaPoint contextToScreen(PlexaPoint p, bool integral) const = 0;
  virtual PlexaPoint screenToContext(PlexaPoint p, bool integral) const = 0;
  // The graph view's frame (view points).
  virtual PlexaRect viewFrame() const = 0;
  virtual plexa_context *graph() const = 0;
  virtual void setNeedsDisplay() {}
  virtual void setNeedsDisplayInRect(const PlexaRect &) {}
  // The highlight of the graph changed (the window's status shows it).
  virtual void highlightChanged() {}
};

class PlexaStickyNote {
public:
  static constexpr double kMinWidth = 62, kMinHeight = 55;
  static constexpr double kMaxFitWidth = 500, kMaxFitHeight = 350;
  static constexpr double kFoldedHeight = 24, kMargin = 5;
  static constexpr double kTitleShift = 36; // the title takes the mode buttons' place when folded

  PlexaStickyNote(plexa_node *node, const void *document, PlexaStickyHost *host);
  virtual ~PlexaStickyNote() = default;
  PlexaStickyNote(const PlexaStickyNote &) = delete;
  PlexaStickyNote &operator=(const PlexaStickyNote &) = delete;

  plexa_node *node() const { return node_; }
  const void *document() const { return document_; }
  PlexaStickyHost *host() const { return host_; }
  void setManager(PlexaStickyManager *manager) { manager_ = manager; }
  PlexaStickyManager *manager() const { return manager_; }

  int mode() const { return mode_; }
  bool fold() const { return fold_; }
  bool highlight() const { return highlight_; }
  PlexaRect frame() const { return frame_; }
  PlexaPoint delta() const { return delta_; }
  // The size the user gave mode m (zero when none).
  PlexaSize userSize(int m) const { return size_[m]; }
  // The title (the node's label as plain text, at most 32 characters).
  const std::string &title() const { return title_; }
  // The title's frame in the sticky (x, width follow the fold and the width).
  PlexaRect titleFrame() const;
  // Whether the node's information text m is non-empty (its mode button
  // is enabled).
  bool hasInfo(int m) const;
  // The HTML of the current mode: "<pre>" + text + "</pre>", or "" for an
  // empty text. The text is the graph's HTML: its markup is rendered.
  std::string contentHTML() const;

  // The node's anchor in graph units: a boxed or clustered subgraph's
  // summary box position, else the node's location.
  PlexaPoint anchor() const;
  // delta = p (graph units) - anchor.
  void setLocation(PlexaPoint p);
  // Places the frame at anchor + delta, at most 5 points outside the
  // view's frame (the far edges win for a sticky larger than the view).
  void computeNewPosition();
  // Fits the size to the loaded page (its width and height in points) when
  // the mode has no user size; a failed measurement passes nothing.
  void optimizeSize(double pageWidth, double pageHeight);
  // Shows information text t (nothing when it is the current one).
  void switchInfo(int t);
  void toggleFold();
  // Grows by (dw, dh), at least to 62 x 55; the size becomes the mode's user
  // size, with force that of all three modes.
  void resize(double dw, double dh, bool force);

  // The pointer (in the sticky's own coordinates, y downwards).
  void mouseDown(PlexaPoint local);
  void mouseDragged(PlexaPoint local);
  void mouseUp(int clickCount);
  // The grow box's pointer (its own coordinates).
  void resizerDown(PlexaPoint local) { resizer_click_ = local; }
  void resizerDragged(PlexaPoint local, bool force);

  // Whether a point of the graph view (view points) lies in the body; the
  // margin passes clicks through to the view.
  bool hitTest(PlexaPoint p) const;

  // Closes the sticky through its manager (the close button): unfolds first.
  void closeSticky();
  // Puts the sticky on top through its manager.
  void orderFront();

protected:
  // The frame changed (place or size).
  virtual void frameChanged() {}
  // The text to show changed (load contentHTML()).
  virtual void contentChanged() {}
  // The mode changed (colours, buttons).
  virtual void modeChanged() {}
  virtual void foldChanged() {}
  // Sets the frame and tells the widget.
  void setFrame(const PlexaRect &r);

private:
  void redisplayInView(const PlexaRect &r);

  plexa_node *node_;
  const void *document_;
  PlexaStickyHost *host_;
  PlexaStickyManager *manager_ = nullptr;
  PlexaPoint delta_;
  PlexaPoint click_pos_;
  PlexaPoint resizer_click_;
  int mode_ = 0;
  bool highlight_ = false;
  bool fold_ = false;
  PlexaSize old_size_;
  std::array<PlexaSize, 3> size_{};
  PlexaRect frame_{0, 0, kMinWidth, kMinHeight};
  std::string title_;
};

// Whether a node is shown: not hidden, and neither folded away nor hidden by
// its edge class.
bool plexa_sticky_node_shown(const plexa_node *node);
// Whether a node has at least one non-empty information text.
bool plexa_sticky_node_has_info(const plexa_node *node);
