// Relayout transition and follow-edge arithmetic of the graph view.
#include "view/relayout_animation.h"

#include <cmath>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "gdl/records.h"

namespace {

// Nodes the transition looks at: real nodes with a size and subgraph summaries.
bool counts(const plexa_node *n) { return n->width > 0 || n->graph_attributes; }

}  // namespace

// An old place is shifted by ax + dx and a new one by ax, so on each axis only the smaller layout
// moves. When the width goes from 100 to 60, dx is -20 and ax is 20: new places are drawn 20 to
// the right and old ones stay put. When it goes from 60 to 100, dx is 20 and ax is 0.
transition_shift transition_shift_of(const plexa_context *ctx) {
  transition_shift s;
  s.dx = (ctx->graph_width - ctx->previous_graph_width) / 2;
  s.dy = (ctx->graph_height - ctx->previous_graph_height) / 2;
  s.ax = s.dx < 0 ? -s.dx : 0;
  s.ay = s.dy < 0 ? -s.dy : 0;
  return s;
}

// The + 1 on both extents keeps the divisor above zero for a previous extent of 0. A width going
// from 99 to 199 gives 200 / 100 = 2. The axes are independent, so one can grow while the other
// stays at 1.
void transition_growth(const plexa_context *ctx, float *fx, float *fy) {
  *fx = ctx->graph_width > ctx->previous_graph_width
            ? static_cast<float>(ctx->graph_width + 1) /
                  static_cast<float>(ctx->previous_graph_width + 1)
            : 1.0f;
  *fy = ctx->graph_height > ctx->previous_graph_height
            ? static_cast<float>(ctx->graph_height + 1) /
                  static_cast<float>(ctx->previous_graph_height + 1)
            : 1.0f;
}

graph_area graph_area_of(double x, double y, double width, double height) {
  graph_area a;
  a.left = static_cast<int>(std::floor(x));
  a.top = static_cast<int>(std::floor(y));
  a.right = static_cast<int>(std::ceil(x + width));
  a.bottom = static_cast<int>(std::ceil(y + height));
  return a;
}

// Both ranges include their last unit: a box at x 5 with w 3 covers 5 to 7, so it meets an area
// whose left is 7 but not one whose left is 8.
bool box_in_area(int x, int y, int w, int h, const graph_area &a) {
  return x <= a.right && x + w - 1 >= a.left && y <= a.bottom && y + h - 1 >= a.top;
}

bool node_moves_visibly(const plexa_node *node, const transition_shift &s, float scale,
                        const graph_area &area) {
  const plexa_graph_attrib *g = node->graph_attributes;
  if (g && g->state == PLEXA_SUBGRAPH_BOXED) {
    // The box is tested at its new and at its old drawn place. If neither meets the area, the
    // whole subtree is skipped without looking at its nodes.
    const bool seen =
        box_in_area(g->box_x + s.ax, g->box_y + s.ay, g->box_width, g->box_height, area) ||
        box_in_area(g->old_box_x + s.ax + s.dx, g->old_box_y + s.ay + s.dy, g->old_box_width,
                    g->old_box_height, area);
    if (!seen) return false;
    for (const plexa_node *n = g->node_list; n; n = n->next)
      if (counts(n) && node_moves_visibly(n, s, scale, area)) return true;
    return false;
  }
  // A subgraph that is neither boxed nor clustered passes this line and is judged below by its own
  // place, like a plain node.
  if (g && g->state == PLEXA_SUBGRAPH_CLUSTERED) return false;
  if (node->dummy_node) return false;
  // One visible end of the glide is enough, so nodes entering or leaving the area count too. Both
  // ends use the node's current size.
  const bool seen =
      box_in_area(node->x_loc + s.ax, node->y_loc + s.ay, node->width, node->height, area) ||
      box_in_area(node->old_x_loc + s.ax + s.dx, node->old_y_loc + s.ay + s.dy, node->width,
                  node->height, area);
  if (!seen) return false;
  // This is the old drawn place minus the new one; ax is in both and cancels out. Old 100, dx 10
  // and new 108 at scale 1 give 2, which is not yet a visible move because the test is strict.
  const float mx = static_cast<float>(node->old_x_loc + s.dx - node->x_loc) * scale;
  const float my = static_cast<float>(node->old_y_loc + s.dy - node->y_loc) * scale;
  return std::fabs(mx) > 2.0f || std::fabs(my) > 2.0f;
}

bool graph_moves_visibly(const plexa_context *ctx, const transition_shift &s, float scale,
                         const graph_area &area) {
  const plexa_node *first = ctx->node_list;
  // A focus subgraph without attributes has no node list to walk, so the search then covers the
  // whole graph.
  if (ctx->focus_subgraph && ctx->focus_subgraph->graph_attributes)
    first = ctx->focus_subgraph->graph_attributes->node_list;
  for (const plexa_node *n = first; n; n = n->next)
    if (counts(n) && node_moves_visibly(n, s, scale, area)) return true;
  return false;
}

transition_centres transition_centres_for(const plexa_node *target, const visible_area &va,
                                          const plexa_context *ctx) {
  transition_centres c;
  const float vx = static_cast<float>(va.x), vy = static_cast<float>(va.y);
  const float vw = static_cast<float>(va.width), vh = static_cast<float>(va.height);
  c.ocx = static_cast<int>(std::lrintf(vx + vw * 0.5f));
  c.ocy = static_cast<int>(std::lrintf(vy + vh * 0.5f));
  // Without a target, ncx and ncy keep their 0 defaults and only the start centre means anything.
  if (!target) return c;
  // A view origin of -1 leaves out the correction for a partly visible node.
  plexa_node_view_center(target, -1, -1, static_cast<int>(vw), static_cast<int>(vh), ctx, &c.ncx,
                         &c.ncy);
  // The narrow-graph case must come first, as no centre could keep the visible area inside such a
  // graph. With 100 visible, half is 50: an extent of 300 turns centre 20 into 50 and centre 280
  // into 250, while an extent of 60 gives 30.
  const auto keep_inside = [](int &centre, int extent, float visible) {
    const int half = static_cast<int>(std::lrintf(visible * 0.5f));
    if (static_cast<float>(extent + 1) < visible)
      centre = (extent + 1) / 2;
    else if (centre - half < 0)
      centre = half;
    else if (extent < half + centre)
      centre = extent - half;
  };
  keep_inside(c.ncx, ctx->graph_width, vw);
  keep_inside(c.ncy, ctx->graph_height, vh);
  return c;
}

bool transition_scroll_origin(const transition_centres &c, const transition_shift &s,
                              float p, float scale, const view_bounds &b, double *sx,
                              double *sy) {
  // At p 0 this is the old centre's drawn place, and at p 1 the dx terms cancel and leave ncx +
  // ax, the new centre's drawn place. With ocx 100, ncx 200, dx 10 and ax 0 the centre runs from
  // 110 through 155 to 200.
  const float cx = static_cast<float>(c.ocx + s.dx + s.ax) +
                   static_cast<float>(c.ncx - c.ocx - s.dx) * p;
  const float cy = static_cast<float>(c.ocy + s.dy + s.ay) +
                   static_cast<float>(c.ncy - c.ocy - s.dy) * p;
  *sx = std::rint(static_cast<double>(cx * scale) - b.width * 0.5);
  *sy = std::rint(static_cast<double>(cy * scale) - b.height * 0.5);
  // sx and sy are written even when the answer is false.
  return std::fabs(b.x - *sx) > 1 || std::fabs(b.y - *sy) > 1;
}

void transition_end_origin(const transition_shift &s, float scale, double visible_x,
                           double visible_y, double *ox, double *oy) {
  *ox = std::floor(visible_x);
  *oy = std::floor(visible_y);
  // dx is negative here, so adding it moves the origin left: dx -20 at scale 1.5 takes off 30
  // points. Nothing is clamped, so the origin can become negative.
  if (s.dx < 0) *ox += static_cast<double>(static_cast<float>(s.dx) * scale);
  if (s.dy < 0) *oy += static_cast<double>(static_cast<float>(s.dy) * scale);
}

size_t follow_edge_point_index(size_t floats, float p) {
  const size_t points = floats / 2;
  if (points == 0) return 0;
  // Written as a negation so that a NaN progress also gives index 0 and does not reach lrintf.
  if (!(p > 0)) return 0;
  const long i = std::lrintf(static_cast<float>(floats - 1) * 0.5f * p);
  const size_t index = i < 0 ? 0 : static_cast<size_t>(i);
  // Rounding can land one past the end: 8 floats at p 1 give 3.5, which rounds to 4, while the
  // last of the 4 points is 3. The clamp also covers a progress above 1.
  return index > points - 1 ? points - 1 : index;
}

float follow_edge_duration(size_t points, float pps, float min_seconds, float max_seconds) {
  // 100 points at 25 units per second take 100 * 0.5 / 25 = 2 seconds before the limits apply.
  float d = pps > 0 ? static_cast<float>(static_cast<double>(points) * 0.5 / pps) : max_seconds;
  if (d < min_seconds) d = min_seconds;
  if (d > max_seconds) d = max_seconds;
  return d;
}

void follow_edge_path::assign(const float *points, size_t floats) {
  // Clearing the lowest bit drops an unpaired last number, so 7 floats store 6. point_at relies on
  // this even length when it reads 2 * i + 1.
  points_.assign(points, points + (floats & ~static_cast<size_t>(1)));
}

bool follow_edge_path::point_at(float progress, float *x, float *y) const {
  // x and y are left untouched when there is no point.
  if (points_.size() < 2) return false;
  const size_t i = follow_edge_point_index(points_.size(), progress);
  *x = points_[2 * i];
  *y = points_[2 * i + 1];
  return true;
}
