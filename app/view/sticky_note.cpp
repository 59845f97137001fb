/*
 * Keeps one sticky's place, size, mode and fold, and reports changes to the host as areas to
 * redraw and to the derived widget through hooks. The place is stored as delta_, an offset from
 * the node's anchor in graph units; computeNewPosition turns it into the frame, so it has to run
 * again after the anchor, the offset or the view changes. Sizes are kept per mode in size_, where
 * zero by zero means that the user set none.
 */
#include "view/sticky_note.h"

#include <algorithm>
#include <cmath>

#include "gdl/context.h"
#include "gdl/label_text.h"
#include "gdl/records.h"
#include "query/node_hit.h"
#include "view/sticky_manager.h"

namespace {

// Null stands for a missing node, missing attributes or an index outside 0 to 2, and non_empty
// treats it like an empty text.
const char *info_text(const plexa_node *node, int m) {
  if (!node || !node->node_attributes || m < 0 || m > 2)
    return nullptr;
  return node->node_attributes->info[m];
}

bool non_empty(const char *s) { return s && s[0]; }

std::string vector_text(plexa_vector_char_t *v) { return v ? std::string(plexa_vector_char_cstr(v)) : ""; }

} // namespace

bool plexa_sticky_node_shown(const plexa_node *node) {
  return node && !node->hidden && node->visible_fold && node->visible_edge;
}

bool plexa_sticky_node_has_info(const plexa_node *node) {
  return non_empty(info_text(node, 0)) || non_empty(info_text(node, 1)) || non_empty(info_text(node, 2));
}

PlexaStickyNote::PlexaStickyNote(plexa_node *node, const void *document, PlexaStickyHost *host)
    : node_(node), document_(document), host_(host) {
  // Starts with the first text that has content. With none at all the mode is 2, and contentHTML
  // returns "".
  mode_ = hasInfo(0) ? 0 : hasInfo(1) ? 1 : 2;
  const plexa_node_attrib *a = node ? node->node_attributes : nullptr;
  const char *label = a ? (a->label ? a->label : a->title) : nullptr;
  if (label) {
    plexa_vector_char_t *buffer = plexa_vector_char_new(64);
    if (buffer) {
      plexa_label_to_text(label, 32, 0, 1, 1, 0, 0, PLEXA_LABEL_ESCAPE_NONE, buffer);
      // The text is copied into a std::string before the buffer is deleted. If the buffer can't be
      // made, the title stays empty.
      title_ = vector_text(buffer);
      plexa_vector_char_delete(buffer);
    }
  }
}

bool PlexaStickyNote::hasInfo(int m) const { return non_empty(info_text(node_, m)); }

std::string PlexaStickyNote::contentHTML() const {
  const char *text = info_text(node_, mode_);
  if (!non_empty(text))
    return "";
  plexa_vector_char_t *buffer = plexa_vector_char_new(256);
  if (!buffer)
    return "";
  plexa_label_to_pre(text, buffer);
  std::string html = vector_text(buffer);
  plexa_vector_char_delete(buffer);
  return html;
}

PlexaRect PlexaStickyNote::titleFrame() const {
  // At the minimum width of 62 this is 1. Unfolded, the title spans x 43 to 44; folded, it starts
  // at 7 with width 37, so its right edge stays put.
  const double width = frame_.width - kMinWidth + 1;
  return fold_ ? PlexaRect{43 - kTitleShift, 5, width + kTitleShift, 12} : PlexaRect{43, 5, width, 12};
}

PlexaPoint PlexaStickyNote::anchor() const {
  if (!node_)
    return {};
  const plexa_graph_attrib *g = node_->graph_attributes;
  if (g && (g->state == PLEXA_SUBGRAPH_BOXED || g->state == PLEXA_SUBGRAPH_CLUSTERED))
    return {double(g->box_x), double(g->box_y)};
  return {double(node_->x_loc), double(node_->y_loc)};
}

void PlexaStickyNote::setLocation(PlexaPoint p) {
  const PlexaPoint a = anchor();
  // With the anchor at (100, 40) and p at (130, 20), the offset is (30, -20). The frame does not
  // move until computeNewPosition runs.
  delta_ = {p.x - a.x, p.y - a.y};
}

void PlexaStickyNote::redisplayInView(const PlexaRect &r) {
  if (host_)
    host_->setNeedsDisplayInRect(r);
}

void PlexaStickyNote::setFrame(const PlexaRect &r) {
  frame_ = r;
  frameChanged();
}

void PlexaStickyNote::computeNewPosition() {
  // The old area is redrawn before the frame changes, the new one further down; without both,
  // traces of the sticky could remain.
  redisplayInView(frame_);
  if (!host_)
    return;
  const PlexaPoint a = anchor();
  const PlexaPoint p = host_->contextToScreen({a.x + delta_.x, a.y + delta_.y}, true);
  const PlexaRect f = host_->viewFrame();
  const double w = frame_.width, h = frame_.height;
  double x = std::max(p.x, f.x - kMargin), y = std::max(p.y, f.y - kMargin);
  // The far edges last: a sticky larger than the view plus 10 points is
  // placed by them.
  x = std::min(x, f.x + f.width + kMargin - w);
  y = std::min(y, f.y + f.height + kMargin - h);
  const PlexaRect r = plexa_integral_rect({x, y, w, h});
  redisplayInView(r);
  setFrame(r);
}

void PlexaStickyNote::optimizeSize(double pageWidth, double pageHeight) {
  // Kept because computeNewPosition only sees the frame after it has been resized; the area given
  // up is redrawn at the end.
  const PlexaRect old = frame_;
  const PlexaSize user = size_[mode_];
  if (user.width == 0 && user.height == 0 && std::isfinite(pageWidth) && std::isfinite(pageHeight)) {
    // The body's margins (5 + 5 on each side) and the title bar
    // (10 + 11 + 3) around the page.
    const double w = std::clamp(pageWidth + 20, kMinWidth, kMaxFitWidth);
    const double h = std::clamp(pageHeight + 24, kMinHeight, kMaxFitHeight);
    frame_ = {frame_.x, frame_.y, w, h};
  }
  computeNewPosition();
  redisplayInView(old);
}

void PlexaStickyNote::switchInfo(int t) {
  if (t == mode_ || t < 0 || t > 2)
    return;
  mode_ = t;
  redisplayInView(frame_);
  const PlexaSize s = size_[t];
  const bool none = s.width == 0 && s.height == 0;
  // Without a user size the sticky shrinks to the minimum, until optimizeSize fits it to the page.
  frame_ = {frame_.x, frame_.y, none ? kMinWidth : s.width, none ? kMinHeight : s.height};
  if (fold_) { // the mode buttons are hidden then; kept consistent all the same
    old_size_ = {frame_.width, frame_.height};
    frame_.height = kFoldedHeight;
  }
  frameChanged();
  modeChanged();
  contentChanged();
}

void PlexaStickyNote::toggleFold() {
  fold_ = !fold_;
  // Both branches redraw the larger frame: folding does so before the height shrinks, unfolding
  // after it has grown back.
  if (fold_) {
    old_size_ = {frame_.width, frame_.height};
    redisplayInView(frame_);
    frame_ = {frame_.x, frame_.y, frame_.width, kFoldedHeight};
  } else {
    frame_ = {frame_.x, frame_.y, old_size_.width, old_size_.height};
    redisplayInView(frame_);
  }
  frameChanged();
  foldChanged();
  // The regained height may reach past the view's edge, so the sticky is placed again.
  if (!fold_)
    computeNewPosition();
}

void PlexaStickyNote::resize(double dw, double dh, bool force) {
  redisplayInView(frame_);
  double w = frame_.width + dw, h = frame_.height + dh;
  // Written with a negation so that a NaN, for which each comparison is false, also ends up as the
  // minimum.
  if (!(w >= kMinWidth))
    w = kMinWidth;
  if (!(h >= kMinHeight))
    h = kMinHeight;
  const PlexaRect r = plexa_integral_rect({frame_.x, frame_.y, w, h});
  if (force)
    size_.fill({r.width, r.height});
  else
    size_[mode_] = {r.width, r.height};
  setFrame(r);
  redisplayInView(r);
}

void PlexaStickyNote::mouseDown(PlexaPoint local) { click_pos_ = local; }

void PlexaStickyNote::mouseDragged(PlexaPoint local) {
  if (!host_)
    return;
  // The highlight starts with the first drag event, not with the press, so a plain click leaves
  // the graph's highlight alone.
  if (!highlight_) {
    highlight_ = true;
    if (plexa_context *ctx = host_->graph())
      plexa_highlight_node(node_, ctx);
    host_->highlightChanged();
    host_->setNeedsDisplay();
  }
  // local is measured in the sticky, which moves along, so each event adds only the step since the
  // last placement: pressed at 10 and now at 15, the frame moves by 5.
  const double dx = std::rint(local.x - click_pos_.x), dy = std::rint(local.y - click_pos_.y);
  const PlexaPoint corner = host_->screenToContext({frame_.x + dx, frame_.y + dy}, false);
  const PlexaPoint a = anchor();
  delta_ = {corner.x - a.x, corner.y - a.y};
  computeNewPosition();
}

void PlexaStickyNote::mouseUp(int clickCount) {
  // A double click toggles and a fourth click toggles back; the third does nothing.
  if (clickCount >= 2 && clickCount % 2 == 0)
    toggleFold();
  if (highlight_) {
    highlight_ = false;
    if (host_) {
      if (plexa_context *ctx = host_->graph())
        plexa_clear_highlight(0, ctx);
      host_->highlightChanged();
      host_->setNeedsDisplay();
    }
  }
}

void PlexaStickyNote::resizerDragged(PlexaPoint local, bool force) {
  // The grow box moves with the sticky's lower right corner, so each event
  // carries only the difference from its new place.
  resize(std::rint(local.x - resizer_click_.x), std::rint(local.y - resizer_click_.y), force);
}

bool PlexaStickyNote::hitTest(PlexaPoint p) const {
  return frame_.x + kMargin <= p.x && p.x <= frame_.maxX() - kMargin && frame_.y + kMargin <= p.y &&
         p.y <= frame_.maxY() - kMargin;
}

void PlexaStickyNote::closeSticky() {
  // Done while the sticky is still shown, so it enters the cache at full height.
  if (fold_)
    toggleFold();
  // The sticky is shown, so the toggle takes its closing path and ignores the point. The object
  // survives the call, as trimming the cache drops the oldest and this one is the newest.
  if (manager_)
    manager_->toggleStickyForNode(node_, document_, PlexaPoint{});
}

void PlexaStickyNote::orderFront() {
  if (manager_)
    manager_->orderFrontStickyForNode(node_);
}
