// The graph view's scale and scroll model.

#include "view/view_model.h"

#include <algorithm>
#include <cstdint>

#include "view/selection.h"

namespace {

// Both values lose their fraction before the division: 800.6 over 400.9 works from 800 and 400. A
// denominator below 1 therefore becomes 0 and gives the answer 0, which the zoom operations treat
// as "no usable scale".
float simple_ratio(double numerator, double denominator) {
  int64_t n = static_cast<int64_t>(numerator);
  int64_t d = static_cast<int64_t>(denominator);
  if (d == 0)
    return 0.0f;
  plexa_fraction_approximate(&n, &d);
  plexa_fraction_reduce(&n, &d);
  return static_cast<float>(static_cast<double>(n) / static_cast<double>(d));
}

} // namespace

// ctx_ has to be set first, because updateScaleConstraints() returns early without it and
// scaleWith() dereferences it. The limits are then computed before the initial scale is clamped to
// them. A stretch of 1 and a shrink of 2 start at 0.5; values of 0 or less count as 1, which also
// rules out a division by zero.
void PlexaViewModel::setGraph(plexa_context *ctx) {
  ctx_ = ctx;
  if (ctx) {
    const float stretch = static_cast<float>(ctx->scale_stretch > 0 ? ctx->scale_stretch : 1);
    const float shrink = static_cast<float>(ctx->scale_shrink > 0 ? ctx->scale_shrink : 1);
    scale_ = stretch / shrink;
    updateScaleConstraints();
    scale_ = std::clamp(scale_, min_scale_, max_scale_);
    scaleWith(1, 1, nullptr);
  } else {
    // Without a graph the frame is just the visible area, with an empty graph rectangle in its
    // middle.
    const PlexaRect f = frameForWidth(0, 0);
    frame_ = {f.width, f.height};
    if (host_)
      host_->frameChanged(frame_);
  }
  if (host_)
    host_->setNeedsDisplay();
}

void PlexaViewModel::updateScaleConstraints() {
  if (!ctx_)
    return;
  // e is the shorter side of the graph and E the longer one.
  const int gw = ctx_->graph_width, gh = ctx_->graph_height;
  const int e = gw <= gh ? gw : gh;
  const int E = gw <= gh ? gh : gw;
  // The lower limit leaves the shorter side about 8 view points: for e = 799, 800 >> 3 is 100 and
  // the limit 0.01. The test e > 7 keeps the shifted value at 1 or more, so the division is
  // defined; smaller graphs cannot go below 1.
  min_scale_ = 1.0f;
  if (e > 7)
    min_scale_ = 1.0f / static_cast<float>((e + 1) >> 3);
  // The upper limit is 16 until the longer side scaled by it would exceed 8388607 points. With E +
  // 1 = 1048576 it drops to about 8.
  max_scale_ = std::min(16.0f, 8388607.0f / static_cast<float>(E + 1));
}

bool PlexaViewModel::scalePossibleWithFactor(float f) const {
  return ctx_ && min_scale_ <= scale_ * f && scale_ * f <= max_scale_;
}

bool PlexaViewModel::scalePossibleToFactor(float s) const {
  return ctx_ && min_scale_ <= s && s <= max_scale_;
}

bool PlexaViewModel::scaleIsNormal() const {
  return ctx_ && std::fabs(static_cast<double>(scale_) - 1.0) < 0.001;
}

// The tighter axis decides, so that the whole graph fits. An area of 800 x 600 and a graph of 400
// x 200 units give ratios of 2 and 3, and the width's ratio is used. The graph spans graph_width +
// 1 by graph_height + 1 units.
float PlexaViewModel::maxpectScale(double width, double height) const {
  if (!ctx_)
    return 0.0f;
  const float gw1 = static_cast<float>(ctx_->graph_width + 1);
  const float gh1 = static_cast<float>(ctx_->graph_height + 1);
  const float rx = static_cast<float>(width) / gw1, ry = static_cast<float>(height) / gh1;
  if (ry < rx)
    return simple_ratio(height, gh1);
  return simple_ratio(width, gw1);
}

bool PlexaViewModel::scaleIsMaxpect() const {
  // While a transition runs or an edge is followed the answer is true whatever the scale, even
  // without a graph.
  if (anim_mode_ != 0)
    return true;
  if (!ctx_)
    return false;
  const PlexaRect vis = plexa_integral_rect(visibleRect());
  const double gw = std::rint((ctx_->graph_width + 1) * static_cast<double>(scale_));
  const double gh = std::rint((ctx_->graph_height + 1) * static_cast<double>(scale_));
  // At best fit the scaled graph fills one axis to the point and does not exceed the other. The
  // comparison of scales below catches fits that rounding to whole points misses.
  if ((gw == vis.width && gh <= vis.height) || (gw < vis.width && gh == vis.height))
    return true;
  const float diff = scale_ - maxpectScale(vis.width, vis.height);
  return std::fabs(static_cast<double>(diff)) < 0.001;
}

bool PlexaViewModel::showsCompleteGraph() const {
  if (!ctx_)
    return false;
  const PlexaRect vis = plexa_integral_rect(visibleRect());
  const double gw = std::rint((ctx_->graph_width + 1) * static_cast<double>(scale_));
  const double gh = std::rint((ctx_->graph_height + 1) * static_cast<double>(scale_));
  // Up to 7 points of overhang still count as complete: 806 points in a visible width of 800 pass,
  // 808 do not.
  return !(gw - 7 > vis.width || gh - 7 > vis.height);
}

// Returns the frame and, as a side effect, replaces graph_rect_, so a caller that needs the old
// origin must read it first. With a visible width of 800, a graph 300 wide gets origin 250 in a
// frame of 800; one 1000 wide gets origin 0 in a frame of 1000.
PlexaRect PlexaViewModel::frameForWidth(double w, double h) {
  const PlexaSize c = clip_;
  const double ox = c.width - w > 0 ? std::floor((c.width - w) * 0.5) : 0;
  const double oy = c.height - h > 0 ? std::floor((c.height - h) * 0.5) : 0;
  graph_rect_ = PlexaRect{ox, oy, w, h};
  return PlexaRect{0, 0, std::max(w, c.width), std::max(h, c.height)};
}

// Expects a graph and the new value already in scale_. sx and sy are the growth against the old
// scale and matter only when vis is given, to carry its centre over.
void PlexaViewModel::scaleWith(float sx, float sy, const PlexaRect *vis) {
  // Saved before frameForWidth() overwrites the origin and frame_ is replaced; the centre below is
  // computed from the old values.
  const PlexaSize old_frame = frame_;
  const PlexaPoint old_origin = currentGraphOrigin();
  double ux = ctx_->graph_width + 1.0, uy = ctx_->graph_height + 1.0;
  if (anim_mode_ == 1) {
    ux = std::max(ctx_->graph_width, ctx_->previous_graph_width) + 1.0;
    uy = std::max(ctx_->graph_height, ctx_->previous_graph_height) + 1.0;
  }
  const double W = std::floor(ux * scale_), H = std::floor(uy * scale_);
  const PlexaRect f = frameForWidth(W, H);
  frame_ = {f.width, f.height};
  if (host_)
    host_->frameChanged(frame_);
  if (vis) {
    // Finds the new scroll position on one axis. With an old frame of 1000, 400 points visible
    // from 100 and a growth of 2, the centre 300 moves to 600 and the position becomes 600 - 200 =
    // 400. If the whole old frame was visible, the centre is the graph's own middle instead: frame
    // 800 and origin 250 give 150. The result stays between 0 and extent - vis_size, and is 0 when
    // everything fits.
    auto axis = [](double vis_pos, double vis_size, double old_frame_size, double old_origin_pos,
                   float s, double extent) {
      if (vis_size >= extent)
        return 0.0;
      const double c = vis_size >= old_frame_size ? old_frame_size * 0.5 - old_origin_pos
                                                  : vis_pos + vis_size * 0.5;
      const float x = static_cast<float>(c * s - vis_size * 0.5);
      if (x < 0)
        return 0.0;
      if (x > extent - vis_size)
        return extent - vis_size;
      return std::floor(static_cast<double>(x));
    };
    const double x = axis(vis->x, vis->width, old_frame.width, old_origin.x, sx, W);
    const double y = axis(vis->y, vis->height, old_frame.height, old_origin.y, sy, H);
    scroll_ = {x, y};
    scrollPoint(scroll_);
    if (host_)
      host_->scrolled(scroll_, true);
  } else {
    scrollPoint(scroll_); // keeps the position inside the new frame
  }
  // Runs after the frame is computed, since the selection needs the new origin together with the
  // new scale.
  if (selection_)
    selection_->applyScreenScale(scale_, currentGraphOrigin());
  if (host_)
    host_->setNeedsDisplay();
}

void PlexaViewModel::performScaleWithFactor(float f) { performScaleToFactor(scale_ * f); }

void PlexaViewModel::performScaleToFactor(float s) {
  if (!ctx_)
    return;
  // Taken before the scale changes, so that scaleWith() can keep the same centre in view.
  const PlexaRect vis = visibleRect();
  // NaN fails both range comparisons, so it is tested explicitly and ends at the minimum.
  if (s < min_scale_ || std::isnan(s))
    s = min_scale_;
  else if (s > max_scale_)
    s = max_scale_;
  // Snaps to a tenth when the scale is within 0.0001 of one, so that repeated multiplication does
  // not drift: 1.50004 becomes 1.5, while 1.2345 stays as it is.
  float t = s * 10.0f;
  if (std::fabs(t - std::rint(t)) <= 0.001f)
    t = std::rint(t);
  s = t / 10.0f;
  const float r = s / scale_;
  scale_ = s;
  scaleWith(r, r, &vis);
  // A single selected node or a selected area takes precedence over the centre kept by
  // scaleWith().
  centerSelection();
}

void PlexaViewModel::performScaleToMaxpect() {
  if (!ctx_)
    return;
  const PlexaRect vis = visibleRect();
  const float s = maxpectScale(vis.width, vis.height);
  // A visible area under one point has no best fit: the scale stays.
  if (!(s > 0.0f))
    return;
  scale_ = s;
  scaleWith(1, 1, nullptr);
}

void PlexaViewModel::performScaleToRect(const PlexaRect &r) {
  // The comparisons are negated so that NaN sizes are refused too.
  if (!ctx_ || !(r.width >= 1) || !(r.height >= 1))
    return; // a rectangle under one unit has no scale to fit it: the scale stays
  const PlexaRect vis = visibleRect();
  const double rx = vis.width / r.width, ry = vis.height / r.height;
  // The smaller ratio makes the whole rectangle fit: 800 x 600 visible points over 200 x 100 units
  // give 4 and 6, and 4 is taken.
  float s = ry < rx ? simple_ratio(vis.height, r.height) : simple_ratio(vis.width, r.width);
  if (!(s > 0.0f))
    return;
  s = std::min(s, max_scale_);
  const float old = scale_;
  scale_ = s;
  scaleWith(s / old, s / old, nullptr);
  // Has to follow scaleWith(), because the centring converts the point with the new scale and
  // graph rectangle.
  performCenterPoint(PlexaPoint{std::rint(r.x + r.width * 0.5), std::rint(r.y + r.height * 0.5)},
                     false);
}

// The scale and the graph's size stay; only its offset, the frame and the scroll position follow
// the new area. An axis with room to spare is centred again, and one without gets offset 0. The
// host hears of a frame change when an axis has room or has just lost its offset.
void PlexaViewModel::setClipSize(const PlexaSize &size) {
  const PlexaPoint old_origin = currentGraphOrigin();
  clip_ = size;
  PlexaSize f = frame_;
  bool change = false;
  const double dx = clip_.width - graph_rect_.width;
  if (dx >= 0) {
    graph_rect_.x = std::floor(dx * 0.5);
    f.width = clip_.width;
    change = true;
  } else {
    change = change || old_origin.x > 0;
    graph_rect_.x = 0;
    f.width = std::max(graph_rect_.width, clip_.width);
  }
  const double dy = clip_.height - graph_rect_.height;
  if (dy >= 0) {
    graph_rect_.y = std::floor(dy * 0.5);
    f.height = clip_.height;
    change = true;
  } else {
    change = change || old_origin.y > 0;
    graph_rect_.y = 0;
    f.height = std::max(graph_rect_.height, clip_.height);
  }
  // Selection coordinates on screen shift with the graph: a graph 300 wide whose visible width
  // goes from 800 to 200 moves from offset 250 to 0, a delta of -250.
  if (selection_)
    selection_->applyScreenDelta(graph_rect_.x - old_origin.x, graph_rect_.y - old_origin.y);
  if (change) {
    frame_ = f;
    if (host_)
      host_->frameChanged(frame_);
  }
  // Clamps the old position against the new frame and visible size, so both must be stored by now.
  scrollPoint(scroll_);
}

// Only stores the clamped position; telling the host is left to the caller. The limits are kept at
// 0 or more because std::clamp needs its lower bound not to exceed the upper one.
void PlexaViewModel::scrollPoint(PlexaPoint p) {
  const double max_x = std::max(0.0, frame_.width - clip_.width);
  const double max_y = std::max(0.0, frame_.height - clip_.height);
  scroll_ = {std::clamp(p.x, 0.0, max_x), std::clamp(p.y, 0.0, max_y)};
}

PlexaRect PlexaViewModel::visibleRect() const {
  return PlexaRect{scroll_.x, scroll_.y, std::min(clip_.width, frame_.width),
                   std::min(clip_.height, frame_.height)};
}

PlexaSize PlexaViewModel::normalGraphSize() const {
  if (!ctx_)
    return {0, 0};
  return {ctx_->graph_width + 1.0, ctx_->graph_height + 1.0};
}

PlexaSize PlexaViewModel::currentGraphSize() const {
  if (!ctx_)
    return {0, 0};
  return {std::rint((ctx_->graph_width + 1) * static_cast<double>(scale_)),
          std::rint((ctx_->graph_height + 1) * static_cast<double>(scale_))};
}

static PlexaRect intersect(const PlexaRect &a, const PlexaRect &b) {
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0)
    return PlexaRect{};
  return PlexaRect{x0, y0, x1 - x0, y1 - y0};
}

PlexaRect PlexaViewModel::visibleArea(bool graph_units, bool integral) const {
  PlexaRect v = visibleRect();
  // A positive offset means there is empty space around the graph, which is cut off here.
  if (graph_rect_.x > 0 || graph_rect_.y > 0)
    v = intersect(v, graph_rect_);
  if (graph_units) {
    const double s = scale_;
    v = PlexaRect{(v.x - graph_rect_.x) / s, (v.y - graph_rect_.y) / s, v.width / s, v.height / s};
  }
  if (integral) {
    // Rounds the edges rather than the size, so that the right and bottom edges stay true: x = 0.4
    // and width 10.2 give 0 to 11, where rounding the width alone would give 10.
    const double right = std::rint(v.x + v.width), bottom = std::rint(v.y + v.height);
    v.x = std::rint(v.x);
    v.y = std::rint(v.y);
    v.width = right - v.x;
    v.height = bottom - v.y;
  }
  return v;
}

// The inverse of contextToScreen() as long as neither rounds: at scale 2 and offset 250, view
// point 350 is graph unit 50.
PlexaPoint PlexaViewModel::screenToContext(PlexaPoint p, bool integral) const {
  PlexaPoint q{(p.x - graph_rect_.x) / scale_, (p.y - graph_rect_.y) / scale_};
  if (integral)
    q = {std::rint(q.x), std::rint(q.y)};
  return q;
}

PlexaPoint PlexaViewModel::contextToScreen(PlexaPoint p, bool integral) const {
  PlexaPoint q{p.x * scale_ + graph_rect_.x, p.y * scale_ + graph_rect_.y};
  if (integral)
    q = {std::rint(q.x), std::rint(q.y)};
  return q;
}

PlexaRect PlexaViewModel::rectToArea(const PlexaRect &r) const {
  const double s = scale_;
  return PlexaRect{std::rint(s * r.x + graph_rect_.x), std::rint(s * r.y + graph_rect_.y),
                   std::rint(s * r.width), std::rint(s * r.height)};
}

// p is in graph units. A lazy call first lets lazyConstrainPoint() decide whether to move at all,
// and that may replace p with a nearer centre.
void PlexaViewModel::performCenterPoint(PlexaPoint p, bool lazy) {
  if (!ctx_)
    return;
  if (lazy && !lazyConstrainPoint(&p))
    return;
  const double px = std::floor(p.x * scale_), py = std::floor(p.y * scale_);
  const PlexaRect vis = visibleRect();
  // An axis with an offset shows the graph completely, so it is not scrolled. Otherwise the point
  // goes to the middle, limited so that the view does not leave the graph.
  auto axis = [](double origin, double pos, double vis_size, double graph_size) {
    if (origin != 0)
      return 0.0;
    double x = pos - std::rint(vis_size * 0.5);
    if (x < 0)
      x = 0;
    else if (x > graph_size - vis_size)
      x = graph_size - vis_size;
    return x;
  };
  const double x = axis(graph_rect_.x, px, vis.width, graph_rect_.width);
  const double y = axis(graph_rect_.y, py, vis.height, graph_rect_.height);
  // A shift of one point or less on both axes leaves the position alone and the host uninformed.
  if (std::fabs(scroll_.x - x) > 1 || std::fabs(scroll_.y - y) > 1) {
    scrollPoint(PlexaPoint{x, y});
    if (host_)
      host_->scrolled(scroll_, false);
  }
}

// Points within 33% of the visible size on either side of the centre cause no move, and *p is then
// untouched. Beyond that the centre shifts just far enough to put the point on the border of that
// zone: with 0 to 100 visible the zone is 17 to 83, so a point at 90 moves the centre from 50 to
// 57.
bool PlexaViewModel::lazyConstrainPoint(PlexaPoint *p) const {
  const PlexaRect v = visibleArea(true, false);
  double cx = v.x + v.width * 0.5, cy = v.y + v.height * 0.5;
  bool moved = false;
  auto axis = [&moved](double &c, double pos, double size) {
    const double lo = c - 0.33 * size;
    if (pos < lo) {
      c -= lo - pos;
      moved = true;
      return;
    }
    const double hi = c + 0.33 * size;
    if (pos > hi) {
      c += pos - hi;
      moved = true;
    }
  };
  axis(cx, p->x, v.width);
  axis(cy, p->y, v.height);
  if (!moved)
    return false;
  *p = PlexaPoint{std::rint(cx), std::rint(cy)};
  return true;
}

void PlexaViewModel::performCenterNode(const plexa_node *node, bool lazy) {
  if (!ctx_ || !node || node->hidden || !node->visible_fold || !node->visible_edge)
    return;
  const PlexaRect v = visibleArea(true, true);
  int x = 0, y = 0;
  plexa_node_view_center(node, static_cast<int>(v.x), static_cast<int>(v.y),
                         static_cast<int>(v.width), static_cast<int>(v.height), ctx_, &x, &y);
  performCenterPoint(PlexaPoint{static_cast<double>(x), static_cast<double>(y)}, lazy);
}

// A selected area wins over selected nodes. Without one, centring happens only for exactly one
// selected leaf or subgraph, as several have no single centre to use.
void PlexaViewModel::centerSelection() {
  if (!ctx_)
    return;
  if (selection_ && selection_->hasSelectedArea()) {
    const PlexaRect a = selection_->selectedArea(true);
    performCenterPoint(PlexaPoint{a.x + a.width * 0.5, a.y + a.height * 0.5}, false);
    return;
  }
  if (ctx_->selected_leaf_count + ctx_->selected_subgraph_count != 1)
    return;
  vakta_map_iter<plexa_mnode_tp_int_t> it;
  void *key = nullptr;
  plexa_map_iter_init(ctx_->selection, &it);
  while (plexa_map_iter_next(ctx_->selection, &it, &key))
    performCenterNode(static_cast<plexa_node *>(key), false);
}

PlexaSize PlexaViewModel::optimumSizeFor(PlexaSize content, PlexaSize old_size,
                                         PlexaSize new_size) const {
  if (!ctx_)
    return {0, 0};
  // The space for the graph is the present content size plus the window's growth: content 1000 and
  // a window going from 800 to 1200 give 1400.
  const double ax = content.width - old_size.width + new_size.width;
  const double ay = content.height - old_size.height + new_size.height;
  const double gw1 = ctx_->graph_width + 1.0, gh1 = ctx_->graph_height + 1.0;
  float s = static_cast<float>(std::min(ax / gw1, ay / gh1));
  // The order sets the priority: the automatic maximum overrides the automatic minimum, and the
  // graph's own scale limits override both.
  if (auto_min_ > 0)
    s = std::max(s, auto_min_);
  if (auto_max_ > 0)
    s = std::min(s, auto_max_);
  s = std::clamp(s, min_scale_, max_scale_);
  return {std::floor(gw1 * s), std::floor(s * gh1)};
}

void PlexaViewModel::repaintNode(const plexa_node *n) {
  if (!n || !host_)
    return;
  double X = n->x_loc, Y = n->y_loc, W = n->width, H = n->height;
  const plexa_graph_attrib *g = n->graph_attributes;
  // A subgraph that is not folded is drawn as its box, so the box's geometry replaces the node's
  // own.
  if (g && g->state != PLEXA_SUBGRAPH_FOLDED) {
    X = g->box_x;
    Y = g->box_y;
    W = g->box_width;
    H = g->box_height;
  }
  // The border is centred on the outline and reaches half its width beyond it: X = 10, W = 20 and
  // a border of 2 cover 9 to 31 in graph units.
  const double b = n->border_width;
  const double s = scale_;
  host_->setNeedsDisplayInRect(PlexaRect{std::floor((X - b / 2) * s + graph_rect_.x),
                                         std::floor((Y - b / 2) * s + graph_rect_.y),
                                         std::ceil((W + b) * s), std::ceil((H + b) * s)});
}

void PlexaViewModel::repaintNodes(const plexa_vnode_tp_t *nodes) {
  if (!nodes || !host_)
    return;
  const int n = plexa_vnode_tp_size(nodes);
  // From ten nodes on, one full redraw replaces the separate rectangles.
  if (n > 9) {
    host_->setNeedsDisplay();
    return;
  }
  for (int i = 0; i < n; ++i)
    repaintNode(plexa_vnode_tp_get(const_cast<plexa_vnode_tp_t *>(nodes), i));
}
