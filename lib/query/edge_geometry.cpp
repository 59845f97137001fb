// Probes, distances and the candidate order of the edge queries.

#include "query/edge_geometry.h"

#include <cmath>

namespace {

// Holds the measuring tools of the edge queries. A query fetches the probe of its kind, resets it
// with plexa_probe_begin and walks edges with it, measuring what is drawn by the segment and curve
// distances. The probes are static objects that outlive a query, so two queries of one kind must
// not overlap.
plexa_edge_probe pick_probe_state;
plexa_edge_probe path_probe_state;
plexa_edge_probe text_probe_state;

} // namespace

plexa_edge_probe *plexa_pick_probe(void) { return &pick_probe_state; }
plexa_edge_probe *plexa_path_probe(void) { return &path_probe_state; }
plexa_edge_probe *plexa_text_probe(void) { return &text_probe_state; }

void plexa_probe_begin(plexa_edge_probe *probe, float zoom) {
  plexa_walk_rule rule;
  rule.scale = zoom;
  rule.snap = 0;
  rule.selection_looks = 0;
  // The search box is carried across the reset, so a caller that does not set a new one afterwards
  // searches the old area.
  const plexa_edge_walk old = probe->walk;
  plexa_walk_reset(&probe->walk, rule);
  probe->walk.box_left = old.box_left;
  probe->walk.box_right = old.box_right;
  probe->walk.box_top = old.box_top;
  probe->walk.box_bottom = old.box_bottom;
}

int plexa_search_box_overlaps(const plexa_edge_probe *probe, int x, int y, int width, int height) {
  const plexa_edge_walk &w = probe->walk;
  // Both boxes include their last unit: x = 6 with width 4 covers 6 to 9 and misses a box_left of
  // 10.
  return x <= w.box_right && x + width - 1 >= w.box_left && y <= w.box_bottom &&
         y + height - 1 >= w.box_top;
}

void plexa_edge_arrowheads(plexa_edge_probe *probe, const plexa_edge *piece,
                           const plexa_graph_attrib *graph, const plexa_context *ctx) {
  plexa_walk_edge_arrows(&probe->walk, piece, graph, ctx);
}

float plexa_point_segment_distance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax;
  const float dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  // Keeps the division away from tiny lengths. For (0, 0) to (10, 0) and p = (5, 3), t is 0.5 and
  // the distance 3.
  if (len2 > 4.0f) {
    const float t = ((px - ax) * dx + (py - ay) * dy) / len2;
    if (t >= 0.0f && t <= 1.0f)
      return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
  }
  return std::fmin(std::hypot(px - ax, py - ay), std::hypot(px - bx, py - by));
}

float plexa_point_bezier_distance(float px, float py, float p0x, float p0y, float c1x, float c1y,
                                  float c2x, float c2y, float p3x, float p3y) {
  // Polynomial coefficients of the curve, so a point costs three multiplications per axis.
  const float cx = 3 * (c1x - p0x), cy = 3 * (c1y - p0y);
  const float bx = 3 * (c2x - c1x) - cx, by = 3 * (c2y - c1y) - cy;
  const float ax = p3x - p0x - cx - bx, ay = p3y - p0y - cy - by;
  float best = 3.4028235e38f;
  float qx = p0x, qy = p0y;
  for (int i = 1; i <= 128; ++i) {
    // The step is 1 / 128 exactly, so the last chord ends at t = 1.
    const float t = i * 0.0078125f;
    const float sx = ((ax * t + bx) * t + cx) * t + p0x;
    const float sy = ((ay * t + by) * t + cy) * t + p0y;
    best = std::fmin(best, plexa_point_segment_distance(px, py, qx, qy, sx, sy));
    qx = sx;
    qy = sy;
  }
  return best;
}

int plexa_pick_candidate_compare(const void *pa, const void *pb) {
  const auto *a = static_cast<const plexa_pick_candidate *>(pa);
  const auto *b = static_cast<const plexa_pick_candidate *>(pb);
  const double d = static_cast<double>(a->distance) - static_cast<double>(b->distance);
  if (d < -0.001)
    return -1;
  if (d > 0.001)
    return 1;
  return a->index < b->index ? -1 : (a->index > b->index ? 1 : 0);
}
