// Energy model of the force-directed layout (see force_energy.h).
#include "layout/force_energy.h"

#include <cstdint>
#include <initializer_list>

namespace {

using wide = __int128;

// A c equal to a or b counts as neither side, so a segment that merely touches the other passes
// this test and is taken as a crossing.
bool strictly_same_side(wide a, wide b, wide c) { return (a > c && b > c) || (a < c && b < c); }

// The range [a, b] (either order) and the range [c, d] share a point.
bool ranges_overlap(int64_t a, int64_t b, int64_t c, int64_t d) {
  const int64_t lo = a < b ? a : b, hi = a < b ? b : a;
  return !(c > hi && d > hi) && !(c < lo && d < lo);
}

// The differences are formed in 64 bits before the conversion, so coordinates far apart cannot
// overflow an int.
double squared_distance(int64_t x, int64_t y, int64_t ux, int64_t uy) {
  const double dx = static_cast<double>(x - ux), dy = static_cast<double>(y - uy);
  return dx * dx + dy * dy;
}

// Calls segment(px, py) for each of v's segments: to the end of every
// successor edge, to the start of every predecessor edge.
template <typename Segment> void for_each_own_segment(const plexa_node *v, Segment segment) {
  for (const plexa_adjacency_edge *a = v->succ; a; a = a->next)
    segment(a->edge->end->x_loc, a->edge->end->y_loc);
  for (const plexa_adjacency_edge *a = v->pred; a; a = a->next)
    segment(a->edge->start->x_loc, a->edge->start->y_loc);
}

// Foreign edges are found through the successor lists of their start nodes, so each is tested once
// per segment of v. Edges that start or end at v are left out, because they meet v's segments at v
// itself.
int crossings_at(const plexa_node *v, int x, int y, plexa_context *ctx) {
  int count = 0;
  for_each_own_segment(v, [&](int px, int py) {
    for (const plexa_node *list : {ctx->node_list, ctx->layout_nodes})
      for (const plexa_node *u = list; u; u = u->next) {
        if (u == v)
          continue;
        for (const plexa_adjacency_edge *a = u->succ; a; a = a->next) {
          const plexa_node *w = a->edge->end;
          if (w == v)
            continue;
          count +=
              plexa_forcedir_segments_cross(x, y, px, py, u->x_loc, u->y_loc, w->x_loc, w->y_loc);
        }
      }
  });
  return count;
}

} // namespace

// The cases run from the most special to the general one: each division below relies on the
// returns above it having ruled out a zero divisor.
int plexa_forcedir_segments_cross(int x, int y, int px, int py, int ux, int uy, int wx, int wy) {
  const bool own_vertical = x == px, other_vertical = ux == wx;
  if (own_vertical && other_vertical)
    return x == ux && ranges_overlap(y, py, uy, wy);
  const bool own_horizontal = y == py, other_horizontal = uy == wy;
  if (own_horizontal && other_horizontal)
    return y == uy && ranges_overlap(x, px, ux, wx);
  if (own_vertical) {
    // Height at which the other line passes x. With x = 5 and the other segment (0, 0)-(10, 4)
    // this is 0 + 5 * 4 / 10 = 2, so a vertical from y = 0 to 3 is crossed.
    const wide yi = uy + static_cast<wide>(x - static_cast<int64_t>(ux)) *
                             (static_cast<int64_t>(wy) - uy) / (static_cast<int64_t>(wx) - ux);
    if (strictly_same_side(uy, wy, yi) || strictly_same_side(y, py, yi))
      return 0;
    // A horizontal segment gives no y side; it must reach the vertical's x.
    return !(other_horizontal && strictly_same_side(ux, wx, x));
  }
  if (other_vertical) {
    // The mirrored case: the height of the own line at the other segment's x. px differs from x
    // here, since two verticals were handled first.
    const wide yi = y + static_cast<wide>(static_cast<int64_t>(wx) - x) *
                            (static_cast<int64_t>(py) - y) / (static_cast<int64_t>(px) - x);
    if (strictly_same_side(uy, wy, yi) || strictly_same_side(y, py, yi))
      return 0;
    return !(own_horizontal && strictly_same_side(x, px, wx));
  }
  const wide a = static_cast<int64_t>(px) - x, b = static_cast<int64_t>(py) - y;
  const wide c = static_cast<int64_t>(wx) - ux, e = static_cast<int64_t>(wy) - uy;
  const wide d = a * e - b * c;
  // n / d is the x of the point where the two lines meet. For (1, 1)-(5, 5) and (1, 5)-(5, 1), d
  // is -32 and n is -96, which gives x = 3, inside both ranges.
  const wide n = e * a * ux - static_cast<wide>(x) * c * b + c * (static_cast<wide>(y) - uy) * a;
  if (d == 0 || n == 0) {
    // Parallel lines (or a degenerate solution): a crossing only when both
    // segments lie on one line and their ranges overlap.
    const bool collinear =
        d == 0 && (static_cast<wide>(ux) - x) * b - (static_cast<wide>(uy) - y) * a == 0;
    // Comparing x ranges is enough, as neither segment is vertical here.
    return collinear && ranges_overlap(x, px, ux, wx);
  }
  const wide xi = n / d;
  return !(strictly_same_side(ux, wx, xi) || strictly_same_side(x, px, xi));
}

double plexa_forcedir_energy(plexa_node *v, int x, int y, plexa_context *ctx) {
  double energy = 0.0;
  // At least 1, so the centroid division below is defined for an empty count.
  const int n = ctx->fd_node_count > 0 ? ctx->fd_node_count : 1;
  // Half the degree plus one: one incoming and two outgoing edges give 2, an isolated node gives
  // 1.
  const int deg = (v->in_degree + v->out_degree) / 2 + 1;

  if (ctx->egravity > 0) {
    // The centroid comes from the running sums as they stand; it does not follow the trial
    // position.
    const int64_t cx = ctx->fd_sum_x / n, cy = ctx->fd_sum_y / n;
    energy += deg * ctx->egravity * squared_distance(cx, cy, x, y);
  }
  if (ctx->erepulsion > 0) {
    for (const plexa_node *list : {ctx->node_list, ctx->layout_nodes})
      for (const plexa_node *u = list; u; u = u->next) {
        if (u == v)
          continue;
        const double q = squared_distance(x, y, u->x_loc, u->y_loc);
        // A node on exactly the same centre adds nothing, where the quotient would divide by zero.
        if (q != 0)
          energy += ctx->erepulsion / q;
      }
  }
  if (ctx->eattraction > 0) {
    auto spring = [&](const plexa_edge *e, const plexa_node *other) {
      // A priority of 0 or less pulls like priority 1.
      const double w = e->priority > 0 ? e->priority : 1.0;
      energy += w * squared_distance(x, y, other->x_loc, other->y_loc) / ctx->eattraction;
    };
    for (const plexa_adjacency_edge *a = v->succ; a; a = a->next)
      spring(a->edge, a->edge->end);
    for (const plexa_adjacency_edge *a = v->pred; a; a = a->next)
      spring(a->edge, a->edge->start);
  }
  if (ctx->eborder > 0) {
    const int64_t w = ctx->exborder, h = ctx->eyborder;
    // The strict comparisons at the calls make an inside distance at least 1 in size, so the
    // division is defined; squaring drops the sign of x - w and y - h. On or beyond a border, that
    // side costs a flat 1000, whatever the weight.
    auto side = [&](int64_t distance, bool inside) {
      const double d = static_cast<double>(distance);
      return inside ? ctx->eborder / (d * d) : 1000.0;
    };
    energy += side(x, x > 0) + side(y, y > 0) + side(x - w, x < w) + side(y - h, y < h);
  }
  if (ctx->elapping != 0) {
    const int64_t half_w = v->width / 2, half_h = v->height / 2;
    for (const plexa_node *list : {ctx->node_list, ctx->layout_nodes})
      for (const plexa_node *u = list; u; u = u->next) {
        if (u == v)
          continue;
        const int64_t uw = u->width / 2, uh = u->height / 2;
        // Boxes that just touch count as overlapping, and each overlapping node adds the same
        // amount however deep the overlap is.
        if (x + half_w >= u->x_loc - uw && x - half_w <= u->x_loc + uw &&
            y + half_h >= u->y_loc - uh && y - half_h <= u->y_loc + uh)
          energy += ctx->elapping;
      }
  }
  if (ctx->ecrossing != 0)
    energy += ctx->ecrossing * crossings_at(v, x, y, ctx);
  return energy;
}
