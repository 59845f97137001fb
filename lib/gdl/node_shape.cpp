// Node outline geometry, border points, edge-end clipping, the spline fit and
// the segment crossing test.

#include "gdl/node_shape.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "gdl/context.h"
#include "gdl/records.h"

namespace {

// The 45-degree points of the inscribed ellipse: (1 -+ 1/sqrt(2)) / 2.
constexpr float kEllipseNear = 0.14644660941f;
constexpr float kEllipseFar = 0.85355339059f;
// One tolerance serves lengths, determinants and discriminants: below it, lines count as parallel
// and points as coinciding.
constexpr float kEpsilon = 0.001f;

// The geometry an outline is built on.
struct Frame {
  float x, y, w, h; // top-left corner and extent
  int kind;         // shape code, -1 for unset
  float r;          // corner radius of a rounded box
};

// Read as a signed 16-bit value, so a stored 0xFFFF becomes -1, the unset code of Frame.
int signed_kind(const plexa_node *node) { return static_cast<int16_t>(node->shape.kind); }

// A non-zero own_geometry forces the node's own box. Otherwise a node whose graph attributes are
// boxed or clustered is measured by the box of that subgraph.
bool is_framed(const plexa_node *node, int own_geometry) {
  if (own_geometry != 0 || node->graph_attributes == nullptr)
    return false;
  const unsigned state = node->graph_attributes->state;
  return state == PLEXA_SUBGRAPH_BOXED || state == PLEXA_SUBGRAPH_CLUSTERED;
}

// full = true: the whole width and height (border points); false: one less,
// so that the outline runs through the last pixel row and column.
Frame frame_of(const plexa_node *node, int own_geometry, bool full) {
  // A node at x 10 with width 20 spans 10 to 29 as an outline, and 10 to 30 on its full extent.
  const float shrink = full ? 0.0f : 1.0f;
  Frame f;
  f.r = static_cast<float>(node->shape.roundness);
  if (is_framed(node, own_geometry)) {
    const plexa_graph_attrib *g = node->graph_attributes;
    f.x = static_cast<float>(g->box_x);
    f.y = static_cast<float>(g->box_y);
    f.w = static_cast<float>(g->box_width) - shrink;
    f.h = static_cast<float>(g->box_height) - shrink;
    // Of the node's own shape only the rounded box carries over to a subgraph's box; every other
    // shape becomes a plain box.
    f.kind = signed_kind(node) == PLEXA_SHAPE_RBOX ? PLEXA_SHAPE_RBOX : PLEXA_SHAPE_BOX;
  } else {
    f.x = static_cast<float>(node->x_loc);
    f.y = static_cast<float>(node->y_loc);
    f.w = static_cast<float>(node->width) - shrink;
    f.h = static_cast<float>(node->height) - shrink;
    f.kind = signed_kind(node);
  }
  return f;
}

// Appends points to the caller's two arrays without a bounds check. They need room for 12 points,
// the most build_outline adds, for a rounded box.
struct Polygon {
  float *xs;
  float *ys;
  int n = 0;
  void add(float x, float y) {
    xs[n] = x;
    ys[n] = y;
    ++n;
  }
};

// Orientations fall into four cases: top to bottom, the two named here, the two of sideways_left,
// and whatever remains, which the final else branches take.
bool upright_flipped(int orientation) {
  return orientation == PLEXA_ORIENT_BOTTOM_TO_TOP || orientation == PLEXA_ORIENT_ROTATE_180;
}
bool sideways_left(int orientation) {
  return orientation == PLEXA_ORIENT_LEFT_TO_RIGHT || orientation == PLEXA_ORIENT_ROTATE_90;
}

// The four quadrilaterals of the trapezes, by the side that is short.
void narrow_top(Polygon &p, float x, float y, float w, float h) {
  p.add(x + w / 4, y);
  p.add(x + 3 * w / 4, y);
  p.add(x + w, y + h);
  p.add(x, y + h);
}
void narrow_bottom(Polygon &p, float x, float y, float w, float h) {
  p.add(x, y);
  p.add(x + w, y);
  p.add(x + 3 * w / 4, y + h);
  p.add(x + w / 4, y + h);
}
void short_left(Polygon &p, float x, float y, float w, float h) {
  p.add(x, y + h / 4);
  p.add(x + w, y);
  p.add(x + w, y + h);
  p.add(x, y + 3 * h / 4);
}
void short_right(Polygon &p, float x, float y, float w, float h) {
  p.add(x, y);
  p.add(x + w, y + h / 4);
  p.add(x + w, y + 3 * h / 4);
  p.add(x, y + h);
}

// Points are written in order around the shape, so each one and its successor, and the last and
// the first, bound a side. plexa_node_border_point relies on that order. A kind without a case
// gives 0 points.
int build_outline(const Frame &f, int orientation, float *xs, float *ys) {
  Polygon p{xs, ys};
  const float x = f.x, y = f.y, w = f.w, h = f.h, r = f.r;
  switch (f.kind) {
  case PLEXA_SHAPE_BOX:
    p.add(x, y);
    p.add(x + w, y);
    p.add(x + w, y + h);
    p.add(x, y + h);
    break;
  case PLEXA_SHAPE_RBOX:
    p.add(x + r, y);
    p.add(x + w - r, y);
    // Each corner is two straight pieces meeting r / 4 in from both sides, near the circle's own
    // 45-degree point at about 0.29 r. With r 8 that is 2 units instead of 2.34.
    p.add(x + w - r / 4, y + r / 4);
    p.add(x + w, y + r);
    p.add(x + w, y + h - r);
    p.add(x + w - r / 4, y + h - r / 4);
    p.add(x + w - r, y + h);
    p.add(x + r, y + h);
    p.add(x + r / 4, y + h - r / 4);
    p.add(x, y + h - r);
    p.add(x, y + r);
    p.add(x + r / 4, y + r / 4);
    break;
  case PLEXA_SHAPE_RHOMB:
    p.add(x, y + h / 2);
    p.add(x + w / 2, y);
    p.add(x + w, y + h / 2);
    p.add(x + w / 2, y + h);
    break;
  case PLEXA_SHAPE_HEXAGON:
    // A half turn leaves a hexagon unchanged, so only the axis of the layout counts: tips at left
    // and right for vertical layouts, at top and bottom for the others.
    if (orientation == PLEXA_ORIENT_TOP_TO_BOTTOM || upright_flipped(orientation)) {
      p.add(x, y + h / 2);
      p.add(x + w / 4, y);
      p.add(x + 3 * w / 4, y);
      p.add(x + w, y + h / 2);
      p.add(x + 3 * w / 4, y + h);
      p.add(x + w / 4, y + h);
    } else {
      p.add(x, y + h / 4);
      p.add(x + w / 2, y);
      p.add(x + w, y + h / 4);
      p.add(x + w, y + 3 * h / 4);
      p.add(x + w / 2, y + h);
      p.add(x, y + 3 * h / 4);
    }
    break;
  case PLEXA_SHAPE_CIRCLE:
  case PLEXA_SHAPE_ELLIPSE:
    // Drawn as an octagon. plexa_node_border_point does not use these points for circles and
    // ellipses but computes on the curve itself.
    p.add(x, y + h / 2);
    p.add(x + kEllipseNear * w, y + kEllipseNear * h);
    p.add(x + w / 2, y);
    p.add(x + kEllipseFar * w, y + kEllipseNear * h);
    p.add(x + w, y + h / 2);
    p.add(x + kEllipseFar * w, y + kEllipseFar * h);
    p.add(x + w / 2, y + h);
    p.add(x + kEllipseNear * w, y + kEllipseFar * h);
    break;
  case PLEXA_SHAPE_TRIANGLE: // the apex points against the layout direction
    if (orientation == PLEXA_ORIENT_TOP_TO_BOTTOM) {
      p.add(x, y + h);
      p.add(x + w / 2, y);
      p.add(x + w, y + h);
    } else if (upright_flipped(orientation)) {
      p.add(x, y);
      p.add(x + w, y);
      p.add(x + w / 2, y + h);
    } else if (sideways_left(orientation)) {
      p.add(x, y + h / 2);
      p.add(x + w, y);
      p.add(x + w, y + h);
    } else {
      p.add(x + w, y + h / 2);
      p.add(x, y + h);
      p.add(x, y);
    }
    break;
  case PLEXA_SHAPE_TRAPEZE:
    if (orientation == PLEXA_ORIENT_TOP_TO_BOTTOM)
      narrow_top(p, x, y, w, h);
    else if (upright_flipped(orientation))
      narrow_bottom(p, x, y, w, h);
    else if (sideways_left(orientation))
      short_left(p, x, y, w, h);
    else
      short_right(p, x, y, w, h);
    break;
  case PLEXA_SHAPE_UPTRAPEZE:
    // In every orientation this takes the quadrilateral opposite to the trapeze's.
    if (orientation == PLEXA_ORIENT_TOP_TO_BOTTOM)
      narrow_bottom(p, x, y, w, h);
    else if (upright_flipped(orientation))
      narrow_top(p, x, y, w, h);
    else if (sideways_left(orientation))
      short_right(p, x, y, w, h);
    else
      short_left(p, x, y, w, h);
    break;
  case PLEXA_SHAPE_LPARALLELOGRAM:
    if (orientation == PLEXA_ORIENT_TOP_TO_BOTTOM) {
      p.add(x, y);
      p.add(x + 3 * w / 4, y);
      p.add(x + w, y + h);
      p.add(x + w / 4, y + h);
    } else if (upright_flipped(orientation)) {
      p.add(x + w / 4, y);
      p.add(x + w, y);
      p.add(x + 3 * w / 4, y + h);
      p.add(x, y + h);
    } else {
      p.add(x, y + h / 4);
      p.add(x + w, y);
      p.add(x + w, y + 3 * h / 4);
      p.add(x, y + h);
    }
    break;
  case PLEXA_SHAPE_RPARALLELOGRAM:
    // For each upright orientation this is the outline that the left parallelogram has for the
    // opposite one. The sideways directions share a single form.
    if (orientation == PLEXA_ORIENT_TOP_TO_BOTTOM) {
      p.add(x + w / 4, y);
      p.add(x + w, y);
      p.add(x + 3 * w / 4, y + h);
      p.add(x, y + h);
    } else if (upright_flipped(orientation)) {
      p.add(x, y);
      p.add(x + 3 * w / 4, y);
      p.add(x + w, y + h);
      p.add(x + w / 4, y + h);
    } else {
      p.add(x, y);
      p.add(x + w, y + h / 4);
      p.add(x + w, y + h);
      p.add(x, y + 3 * h / 4);
    }
    break;
  default:
    break;
  }
  return p.n;
}

// Values within the tolerance count as 0, so a nearly vertical or horizontal direction has no sign
// on its small axis.
int sign_of(float v) {
  if (v < -kEpsilon)
    return -1;
  if (v > kEpsilon)
    return 1;
  return 0;
}

float distance(float ax, float ay, float bx, float by) {
  return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// Keeps the candidate nearest to the reference point; among equal distances
// the later candidate wins.
struct Best {
  float px, py;
  float x, y;
  // FLT_MAX admits the first candidate at any ordinary distance. If none is offered, x and y keep
  // the values the caller started with.
  float dist = FLT_MAX;
  void offer(float cx, float cy) {
    const float d = distance(cx, cy, px, py);
    if (d <= dist) {
      x = cx;
      y = cy;
      dist = d;
    }
  }
};

// Candidates where the line through (px, py) with slope dy/dx meets the corner
// circles of a rounded box on its full extent.
void offer_corner_circles(const Frame &f, float px, float py, float dx, float dy, Best &best) {
  if (dx == 0.0f)
    return; // a vertical line has no slope
  const float r = f.r;
  const float m = dy / dx;
  const float b0 = py - m * px;
  const float centres[4][2] = {{f.x + r, f.y + r},
                               {f.x + r, f.y + f.h - r},
                               {f.x + f.w - r, f.y + r},
                               {f.x + f.w - r, f.y + f.h - r}};
  const float a = 1 + m * m;
  for (const auto &centre : centres) {
    const float cx = centre[0], cy = centre[1];
    if (distance(px, py, cx, cy) < r)
      continue; // the point lies inside this circle
    // Putting y = m x + b0 into the circle's equation and dividing by a gives x^2 + 2 q x + c = 0,
    // with roots -q plus or minus sqrt(disc). For centre (10, 10), r 5 and the line y = 10, q is
    // -10 and disc is 100 - 75 = 25, so x is 15 or 5.
    const float q = (2 * m * b0 - 2 * m * cy - 2 * cx) / a / 2;
    const float disc = q * q - (cx * cx + (b0 - cy) * (b0 - cy) - r * r) / a;
    if (disc < -kEpsilon)
      continue;
    float x;
    // A discriminant within the tolerance of 0 is a tangent with one touching point. With two
    // roots, the crossing nearer to (px, py) is offered, the larger x on a tie.
    if (disc > kEpsilon) {
      const float root = std::sqrt(disc);
      const float plus = -q + root;
      const float minus = -q - root;
      const float d_plus = distance(plus, m * plus + b0, px, py);
      const float d_minus = distance(minus, m * minus + b0, px, py);
      x = d_minus < d_plus ? minus : plus;
    } else {
      x = -q;
    }
    best.offer(x, m * x + b0);
  }
}

} // namespace

int plexa_node_outline(const plexa_node *node, int orientation, float *xs, float *ys,
                       int own_geometry) {
  return build_outline(frame_of(node, own_geometry, false), orientation, xs, ys);
}

// Crosses the line from the node's centre to (px, py) with the border and takes the crossing
// nearest to that point. The centre is written first, so every answer of 0 (extent below 1, point
// at the centre, point inside) leaves the centre in out_x and out_y.
int plexa_node_border_point(const plexa_node *node, int orientation, float px, float py,
                            float *out_x, float *out_y, int own_geometry) {
  const Frame f = frame_of(node, own_geometry, true);
  const float cx = f.x + f.w / 2;
  const float cy = f.y + f.h / 2;
  float dx = px - cx;
  float dy = py - cy;
  *out_x = cx;
  *out_y = cy;
  if (f.w < 1 || f.h < 1)
    return 0;

  Best best{px, py, cx, cy};
  if (f.kind == PLEXA_SHAPE_CIRCLE || f.kind == PLEXA_SHAPE_ELLIPSE) {
    // Dividing by the half axes turns the ellipse into a unit circle, where the border point is
    // the direction scaled to length 1. With w 40, h 20 and a point 40 right of and 20 below the
    // centre, u = v = 2, and the border point lies about 14.1 right and 7.07 below.
    const float u = dx / (f.w / 2);
    const float v = dy / (f.h / 2);
    const float n = std::sqrt(u * u + v * v);
    if (n < kEpsilon)
      return 0;
    // dx and dy become the unit direction but keep their signs, which the inside test further down
    // needs.
    dx = u / n;
    dy = v / n;
    best.x = cx + f.w / 2 * dx;
    best.y = cy + f.h / 2 * dy;
  } else {
    if (std::sqrt(dx * dx + dy * dy) < kEpsilon)
      return 0;
    if (f.kind == PLEXA_SHAPE_RBOX)
      offer_corner_circles(f, px, py, dx, dy, best);
    float xs[plexa_outline_max_points];
    float ys[plexa_outline_max_points];
    const int n = plexa_node_outline(node, orientation, xs, ys, own_geometry);
    for (int k = 0; k < n; ++k) {
      const int next = (k + 1) % n;
      const float ex = xs[next] - xs[k];
      const float ey = ys[next] - ys[k];
      // t is the position of the crossing along side k. In a box at (0, 0), 20 wide and 10 high,
      // the centre is (10, 5) and the right side runs from (19, 0) to (19, 9). For the point (50,
      // 5), det = -40 * 9 = -360 and t = -200 / -360 = 0.56, which gives (19, 5).
      const float det = dy * ex - dx * ey;
      if (std::fabs(det) <= kEpsilon)
        continue;
      const float t = ((cx - xs[k]) * dy - (cy - ys[k]) * dx) / det;
      // Only the place along the side is limited, not the direction from the centre, so the far
      // side is offered too; the distance to (px, py) decides between them.
      if (t >= 0 && t <= 1)
        best.offer(xs[k] + t * ex, ys[k] + t * ey);
    }
  }

  // A border point beyond (px, py), seen from the centre, means the point
  // lies inside the node.
  const float bx = best.x - px;
  const float by = best.y - py;
  if (std::fabs(bx) >= kEpsilon || std::fabs(by) >= kEpsilon) {
    const int sx = sign_of(dx);
    const int sy = sign_of(dy);
    // With the centre at x 10, the border at 19 and the point at 12, bx is 7 and has the sign of
    // dx, so the point is inside. At x 30 bx is -11, against dx, and the point is outside. A point
    // on the border skips this test.
    if ((bx < -kEpsilon && sx == -1) || (bx > kEpsilon && sx == 1) ||
        (by < -kEpsilon && sy == -1) || (by > kEpsilon && sy == 1))
      return 0;
  }
  *out_x = best.x;
  *out_y = best.y;
  return 1;
}

void plexa_clip_edge_end(plexa_edge *edge, int at_start) {
  const plexa_node *node = at_start != 0 ? edge->start : edge->end;
  const plexa_node *other = at_start != 0 ? edge->end : edge->start;
  const float px = static_cast<float>(other->x_loc) + static_cast<float>(other->width - 1) / 2;
  const float py = static_cast<float>(other->y_loc) + static_cast<float>(other->height - 1) / 2;
  float qx = 0, qy = 0;
  // The answer can be ignored because a point is written in every case: when the nodes overlap so
  // far that the other centre lies inside, the edge ends at this node's centre.
  plexa_node_border_point(node, PLEXA_ORIENT_TOP_TO_BOTTOM, px, py, &qx, &qy, 1);
  const int x = static_cast<int>(std::rint(qx));
  const int y = static_cast<int>(std::rint(qy));
  if (at_start != 0) {
    // The bend next to this end moves with it, replacing any bend stored there before.
    edge->start_x_loc = edge->bend_top_x_loc = x;
    edge->start_y_loc = edge->bend_top_y_loc = y;
  } else {
    edge->end_x_loc = edge->bend_bot_x_loc = x;
    edge->end_y_loc = edge->bend_bot_y_loc = y;
  }
}

// A border point depends on the places of both nodes, but only the ends at this node are computed
// again; the ends at its neighbours keep their coordinates.
void plexa_clip_node_edges(plexa_node *node) {
  for (plexa_adjacency_edge *a = node->succ; a != nullptr; a = a->next)
    plexa_clip_edge_end(a->edge, 1);
  for (plexa_adjacency_edge *a = node->pred; a != nullptr; a = a->next)
    plexa_clip_edge_end(a->edge, 0);
}

int plexa_node_outline_foreach(const plexa_node *node, int orientation,
                               plexa_outline_callback callback, void *arg) {
  if (node->dummy_node != 0 || node->anchor_dummy != 0)
    return 1;
  float xs[plexa_outline_max_points];
  float ys[plexa_outline_max_points];
  const int n = plexa_node_outline(node, orientation, xs, ys, 0);
  int answer = 1;
  // The remaining points are still visited after a callback answers 0. The answers are joined bit
  // by bit, so a callback must answer 0 or 1: a 2 would clear the result. Only x is rounded.
  for (int i = 0; i < n; ++i)
    answer &= callback(arg, std::rint(xs[i]), ys[i]);
  return answer;
}

// Each segment is a start point and a direction vector, not two end points. Parallel segments
// answer 0 even when they overlap, and so does a crossing exactly at an end of either one.
int plexa_segments_intersect(float p0x, float p0y, float d0x, float d0y, float p1x, float p1y,
                             float d1x, float d1y) {
  const float det = d0x * d1y - d1x * d0y;
  if (std::fabs(det) < kEpsilon)
    return 0;
  const float qx = p1x - p0x;
  const float qy = p1y - p0y;
  // From (0, 0) along (10, 10) and from (0, 10) along (10, -10), det is -200 and both t and u are
  // -100 / -200 = 0.5, so the segments cross.
  const float t = (qx * d1y - qy * d1x) / det;
  const float u = (qx * d0y - qy * d0x) / det;
  return (t > 0 && t < 1 && u > 0 && u < 1) ? 1 : 0;
}

namespace {

// Where the line through (x, y) parallel to the base c1-c2 meets the leg from
// P1 to c. false when the leg is (nearly) parallel to the base.
bool cut_leg(const float *t, float cx, float cy, double x, double y, double *out_x, double *out_y) {
  // The six floats are c1, P1 and c2 as x, y pairs. P1 is the corner that stays fixed while c1 and
  // c2 move.
  const double c1x = t[0], c1y = t[1], p1x = t[2], p1y = t[3], c2x = t[4], c2y = t[5];
  if (std::fabs(c1x - c2x) > kEpsilon) {
    const double m = (c1y - c2y) / (c1x - c2x);
    // The cross product of leg and base, near 0 when they are parallel. With c1 (0, 0), P1 (5,
    // 10), c2 (10, 0) and a cut through (5, 5), the leg to c1 has d = -100 and is met at x = -250
    // / -100 = 2.5, y = 5.
    const double d = (c1y - c2y) * (cx - p1x) - (cy - p1y) * (c1x - c2x);
    if (std::fabs(d) < kEpsilon)
      return false;
    *out_x = ((cx - p1x) * (c1x - c2x) * (p1y - y) + (c1y - c2y) * (cx - p1x) * x -
              (cy - p1y) * (c1x - c2x) * p1x) /
             d;
    *out_y = y + m * (*out_x - x);
  } else {
    // A vertical base: the cut line is vertical too. A leg on the same
    // vertical leaves no triangle to cut.
    if (std::fabs(cx - p1x) < kEpsilon)
      return false;
    const double s = (cy - p1y) / (cx - p1x);
    *out_x = x;
    *out_y = p1y + s * (x - p1x);
  }
  return true;
}

// True when the cut point c' of the leg P1-c lies outside the triangle.
bool cut_outside(double cpx, double cpy, double cx, double cy, double p1x, double p1y) {
  if (cpx - p1x > 0 && cx - p1x < 0)
    return true;
  if (cpy - p1y > 0 && cy - p1y < 0)
    return true;
  // These four tests catch a cut point beyond c, past the base: with P1 at 5 and c at 0, a cut at
  // -1 is outside.
  if (cx > p1x && cpx > cx)
    return true;
  if (p1x > cx && cx > cpx)
    return true;
  if (cy > p1y && cpy > cy)
    return true;
  if (p1y > cy && cy > cpy)
    return true;
  return false;
}

} // namespace

// Callback for plexa_node_outline_foreach; triangle must point to the float[6] that cut_leg reads,
// and it is changed in place. Answers 1 to go on, and 0 when a leg cannot be cut or the triangle
// has collapsed.
int spline_triangle_test(void *triangle, float x, float y) {
  float *t = static_cast<float *>(triangle);
  const double dx = x, dy = y;
  // Outside the bounding box widened by half a unit: nothing to do.
  bool left = true, right = true, above = true, below = true;
  for (int i = 0; i < 3; ++i) {
    const double cx = t[2 * i], cy = t[2 * i + 1];
    left = left && dx <= cx - 0.5;
    right = right && dx >= cx + 0.5;
    above = above && dy <= cy - 0.5;
    below = below && dy >= cy + 0.5;
  }
  if (left || right || above || below)
    return 1;

  // Both cut points are computed before t is written, because each cut reads the base from both c1
  // and c2.
  double c1x, c1y, c2x, c2y;
  if (!cut_leg(t, t[0], t[1], dx, dy, &c1x, &c1y))
    return 0;
  if (!cut_leg(t, t[4], t[5], dx, dy, &c2x, &c2y))
    return 0;
  if (cut_outside(c1x, c1y, t[0], t[1], t[2], t[3]) ||
      cut_outside(c2x, c2y, t[4], t[5], t[2], t[3]))
    return 1;

  // The point lies in the triangle: move the base onto it.
  t[0] = static_cast<float>(c1x);
  t[1] = static_cast<float>(c1y);
  t[4] = static_cast<float>(c2x);
  t[5] = static_cast<float>(c2y);

  // Collapse is judged on rounded copies while t keeps its fractions. c1 (4.6, 3) and P1 (5, 3.2)
  // both round to (5, 3) and end the search, with the moved base left in t.
  float r[6];
  for (int i = 0; i < 6; ++i)
    r[i] = std::rint(t[i]);
  if (r[0] == r[2] && r[2] == r[4])
    return 0; // all x equal
  if (r[1] == r[3] && r[3] == r[5])
    return 0; // all y equal
  if (r[0] == r[4] && r[1] == r[5])
    return 0; // c1 = c2
  if (r[0] == r[2] && r[1] == r[3])
    return 0; // c1 = P1
  if (r[2] == r[4] && r[3] == r[5])
    return 0; // P1 = c2
  return 1;
}

namespace {

// Walks the node lists in order until a walk answers 0.
bool search_nodes(plexa_node *list, int orientation, float *triangle) {
  // The triangle carries over from node to node, so each outline is tested against what the
  // earlier ones left.
  for (plexa_node *n = list; n != nullptr; n = n->next)
    if (plexa_node_outline_foreach(n, orientation, spline_triangle_test, triangle) == 0)
      return false;
  return true;
}

// 1 - 2 |P1 - c| / |P1 - P|; the old factor when P coincides with P1.
float leg_factor(float old, float px, float py, float p1x, float p1y, float cx, float cy) {
  const float leg = distance(p1x, p1y, px, py);
  if (leg == 0.0f)
    return old;
  return 1 - 2 * distance(p1x, p1y, cx, cy) / leg;
}

} // namespace

// Rounds the corner P1 between P0 and P2 with a curve that starts at c1 on one leg and ends at c2
// on the other. The factors in f1 and f2 choose the starting triangle and are overwritten with
// those of the fitted one.
float plexa_fit_spline_segment(float x0, float y0, float x1, float y1, float x2, float y2,
                               float *f1, float *f2, plexa_graph_attrib *graph,
                               plexa_context *ctx) {
  // A factor of 0 puts c1 in the middle of its leg, 1 puts it on P1 and -1 on P0. leg_factor is
  // the inverse: on a leg of 10 with c left 2 from P1 it gives 1 - 4 / 10 = 0.6.
  const float a1 = *f1 * 0.5f + 0.5f;
  const float a2 = *f2 * 0.5f + 0.5f;
  float t[6] = {x0 + (x1 - x0) * a1, y0 + (y1 - y0) * a1, x1, y1,
                x2 + (x1 - x2) * a2, y2 + (y1 - y2) * a2};

  plexa_node *first = graph == ctx->top_graph ? ctx->node_list : graph->node_list;
  plexa_node *second = graph == ctx->top_graph ? ctx->layout_nodes : graph->saved_layout_nodes;
  // The second list continues with the triangle the first one left, and is skipped once that
  // search has ended early.
  if (search_nodes(first, graph->orientation, t))
    search_nodes(second, graph->orientation, t);

  *f1 = leg_factor(*f1, x0, y0, x1, y1, t[0], t[1]);
  *f2 = leg_factor(*f2, x2, y2, x1, y1, t[4], t[5]);

  // A splinefactor of 0 selects the default. k is the share of the way from c1 and c2 towards P1
  // at which the control points lie; 1 would put both on P1.
  float k = graph->splinefactor;
  if (k == 0.0f)
    k = graph->manhattan != 0 ? 0.55228478f : 0.7f;

  const float c1x = t[0], c1y = t[1], c2x = t[4], c2y = t[5];
  const float ax = c1x + k * (x1 - c1x), ay = c1y + k * (y1 - c1y);
  const float bx = c2x + k * (x1 - c2x), by = c2y + k * (y1 - c2y);
  // Turns the Bezier control points into polynomial coefficients. The cubic one is the remainder,
  // so s = 1 lands on c2: with c1 0, P1 5, c2 10 and k 0.7 they are 10.5, -1.5 and 1, which add up
  // to 10.
  const float cxq = 3 * (ax - c1x), cyq = 3 * (ay - c1y);
  const float bxq = 3 * (bx - ax) - cxq, byq = 3 * (by - ay) - cyq;
  const float axq = (c2x - c1x) - cxq - bxq, ayq = (c2y - c1y) - cyq - byq;
  // point(s) = Aq s^3 + Bq s^2 + C s + c1, each term rounded as a float.
  auto point_terms = [&](float s, float *px, float *py) {
    const float s2 = s * s, s3 = s2 * s;
    *px = axq * s3 + bxq * s2 + cxq * s + c1x;
    *py = ayq * s3 + byq * s2 + cyq * s + c1y;
  };

  float length = 0;
  float prev_x, prev_y;
  point_terms(0.0f, &prev_x, &prev_y);
  // The curve is measured as 128 chords. The step 0.0078125 is exactly 1 / 128 in binary, so the
  // last chord ends at s = 1.
  for (int i = 1; i <= 128; ++i) {
    float px, py;
    point_terms(static_cast<float>(i) * 0.0078125f, &px, &py);
    const double ddx = static_cast<double>(px) - prev_x;
    const double ddy = static_cast<double>(py) - prev_y;
    length += static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
    prev_x = px;
    prev_y = py;
  }
  // The straight parts count only as far as the middle of each leg.
  const float m01x = (x0 + x1) / 2, m01y = (y0 + y1) / 2;
  const float m12x = (x1 + x2) / 2, m12y = (y1 + y2) / 2;
  return length + distance(c1x, c1y, m01x, m01y) + distance(m12x, m12y, c2x, c2y);
}
