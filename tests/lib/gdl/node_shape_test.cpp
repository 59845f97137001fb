// Node outlines per shape and orientation, border points, edge-end clipping,
// the outline walk, the segment test and the spline fit.

#include "gdl/node_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "gdl/context.h"
#include "gdl/records.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

// Value-initialised, so fields not set here are zero or null: no graph_attributes, no edge lists,
// no next node and both dummy flags clear. Tests that need one of these set it afterwards.
plexa_node make_node(int kind, int x, int y, int w, int h, int roundness = 0) {
  plexa_node n{};
  n.shape.kind = static_cast<uint16_t>(kind);
  n.shape.roundness = static_cast<uint16_t>(roundness);
  n.x_loc = x;
  n.y_loc = y;
  n.width = w;
  n.height = h;
  return n;
}

// The buffers hold one point more than the maximum. Just the first count entries are copied, so an
// outline without points comes back as an empty vector and the unwritten floats are never read.
Points outline(const plexa_node &n, int orientation, int own_geometry = 0) {
  float xs[plexa_outline_max_points + 1];
  float ys[plexa_outline_max_points + 1];
  const int count = plexa_node_outline(&n, orientation, xs, ys, own_geometry);
  Points p;
  for (int i = 0; i < count; ++i)
    p.emplace_back(xs[i], ys[i]);
  return p;
}

void expect_points(const Points &got, const Points &want) {
  // The size must match before the loop indexes got by the length of want. A fatal failure here
  // leaves this helper only; the calling test carries on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-4) << "point " << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-4) << "point " << i;
  }
}

TEST(NodeOutline, BoxOutline) {
  // The far corners sit at x + width - 1 and y + height - 1: 10 + 31 - 1 = 40 and 20 + 11 - 1 =
  // 30.
  expect_points(outline(make_node(PLEXA_SHAPE_BOX, 10, 20, 31, 11), 0),
                {{10, 20}, {40, 20}, {40, 30}, {10, 30}});
}

TEST(NodeOutline, PointCountsPerKind) {
  // Indexed by the numeric kind, so the order must follow the kind values 0 to 10. Turning a shape
  // may move its points but must not change how many there are.
  const int counts[] = {4, 12, 4, 6, 8, 8, 3, 4, 4, 4, 4};
  for (int kind = 0; kind <= 10; ++kind)
    for (int o = 0; o <= 5; ++o)
      EXPECT_EQ(outline(make_node(kind, 0, 0, 20, 10, 4), o).size(), size_t(counts[kind]))
          << "kind " << kind << " orientation " << o;
  // A kind past the end of the table and the unset kind both give a count of 0.
  EXPECT_TRUE(outline(make_node(11, 0, 0, 20, 10), 0).empty());
  EXPECT_TRUE(outline(make_node(PLEXA_SHAPE_UNSET, 0, 0, 20, 10), 0).empty());
}

// The points are compared by index, so each case also fixes the starting point and the direction
// in which the outline runs.
struct OutlineCase {
  int kind;
  int orientation;
  Points points; // node at (0, 0), 9 x 5: W' = 8, H' = 4
};

TEST(NodeOutline, ShapesAndOrientations) {
  // The slanted shapes are cut in by a quarter of the polygon's extent: W' / 4 = 2 for these two,
  // H' / 4 = 1 for the two sideways ones below.
  const Points narrow_top = {{2, 0}, {6, 0}, {8, 4}, {0, 4}};
  const Points narrow_bottom = {{0, 0}, {8, 0}, {6, 4}, {2, 4}};
  const Points short_left = {{0, 1}, {8, 0}, {8, 4}, {0, 3}};
  const Points short_right = {{0, 0}, {8, 1}, {8, 3}, {0, 4}};
  // The ellipse is an eight-point polygon. Its diagonal points use (1 - cos 45°) / 2 = 0.1464 and
  // the complement 0.8536 as fractions of W' and H', so the first diagonal x is 8 x 0.1464 = 1.17.
  const OutlineCase cases[] = {
      {PLEXA_SHAPE_RHOMB, 0, {{0, 2}, {4, 0}, {8, 2}, {4, 4}}},
      {PLEXA_SHAPE_HEXAGON, 0, {{0, 2}, {2, 0}, {6, 0}, {8, 2}, {6, 4}, {2, 4}}},
      {PLEXA_SHAPE_HEXAGON, 5, {{0, 2}, {2, 0}, {6, 0}, {8, 2}, {6, 4}, {2, 4}}},
      {PLEXA_SHAPE_HEXAGON, 2, {{0, 1}, {4, 0}, {8, 1}, {8, 3}, {4, 4}, {0, 3}}},
      {PLEXA_SHAPE_ELLIPSE,
       0,
       {{0, 2},
        {8 * 0.14644660941f, 4 * 0.14644660941f},
        {4, 0},
        {8 * 0.85355339059f, 4 * 0.14644660941f},
        {8, 2},
        {8 * 0.85355339059f, 4 * 0.85355339059f},
        {4, 4},
        {8 * 0.14644660941f, 4 * 0.85355339059f}}},
      {PLEXA_SHAPE_TRIANGLE, 0, {{0, 4}, {4, 0}, {8, 4}}}, // apex up
      {PLEXA_SHAPE_TRIANGLE, 1, {{0, 0}, {8, 0}, {4, 4}}}, // apex down
      {PLEXA_SHAPE_TRIANGLE, 5, {{0, 0}, {8, 0}, {4, 4}}},
      {PLEXA_SHAPE_TRIANGLE, 2, {{0, 2}, {8, 0}, {8, 4}}}, // apex left
      {PLEXA_SHAPE_TRIANGLE, 4, {{0, 2}, {8, 0}, {8, 4}}},
      {PLEXA_SHAPE_TRIANGLE, 3, {{8, 2}, {0, 4}, {0, 0}}}, // apex right
      {PLEXA_SHAPE_TRIANGLE, 6, {{8, 2}, {0, 4}, {0, 0}}},
      {PLEXA_SHAPE_TRAPEZE, 0, narrow_top},
      {PLEXA_SHAPE_TRAPEZE, 1, narrow_bottom},
      {PLEXA_SHAPE_TRAPEZE, 4, short_left},
      {PLEXA_SHAPE_TRAPEZE, 3, short_right},
      {PLEXA_SHAPE_UPTRAPEZE, 0, narrow_bottom},
      {PLEXA_SHAPE_UPTRAPEZE, 5, narrow_top},
      {PLEXA_SHAPE_UPTRAPEZE, 2, short_right},
      {PLEXA_SHAPE_UPTRAPEZE, 3, short_left},
      {PLEXA_SHAPE_LPARALLELOGRAM, 0, {{0, 0}, {6, 0}, {8, 4}, {2, 4}}},
      {PLEXA_SHAPE_LPARALLELOGRAM, 1, {{2, 0}, {8, 0}, {6, 4}, {0, 4}}},
      {PLEXA_SHAPE_LPARALLELOGRAM, 2, {{0, 1}, {8, 0}, {8, 3}, {0, 4}}},
      {PLEXA_SHAPE_RPARALLELOGRAM, 0, {{2, 0}, {8, 0}, {6, 4}, {0, 4}}},
      {PLEXA_SHAPE_RPARALLELOGRAM, 5, {{0, 0}, {6, 0}, {8, 4}, {2, 4}}},
      {PLEXA_SHAPE_RPARALLELOGRAM, 3, {{0, 0}, {8, 1}, {8, 4}, {0, 3}}},
  };
  for (const OutlineCase &c : cases) {
    // expect_points names just the point index, so the trace is what tells which row of the table
    // failed.
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " orientation " << c.orientation);
    expect_points(outline(make_node(c.kind, 0, 0, 9, 5), c.orientation), c.points);
  }
}

// W' = 20, H' = 10 and radius 4. Each corner becomes three points: the two ends of the straight
// sides, 4 from the corner, and one between them that lies 1 in from both sides, where a true arc
// would give 4 x (1 - cos 45°) = 1.17.
TEST(NodeOutline, RoundedBoxCutsEachCorner) {
  expect_points(outline(make_node(PLEXA_SHAPE_RBOX, 0, 0, 21, 11, 4), 0), {{4, 0},
                                                                           {16, 0},
                                                                           {19, 1},
                                                                           {20, 4},
                                                                           {20, 6},
                                                                           {19, 9},
                                                                           {16, 10},
                                                                           {4, 10},
                                                                           {1, 9},
                                                                           {0, 6},
                                                                           {0, 4},
                                                                           {1, 1}});
}

TEST(NodeOutline, SummaryNodeOfABoxedOrClusteredSubgraphUsesItsFrame) {
  plexa_graph_attrib g{};
  g.box_x = 100;
  g.box_y = 200;
  g.box_width = 41;
  g.box_height = 21;
  plexa_node n = make_node(PLEXA_SHAPE_ELLIPSE, 0, 0, 9, 5, 4);
  // The node refers to g by pointer, so the state changes below take effect without rebuilding the
  // node.
  n.graph_attributes = &g;
  for (unsigned state : {PLEXA_SUBGRAPH_BOXED, PLEXA_SUBGRAPH_CLUSTERED}) {
    g.state = state;
    // With own_geometry 0 the frame replaces both position and size, and the ellipse kind gives
    // way to a plain box: 100 + 41 - 1 = 140 and 200 + 21 - 1 = 220.
    expect_points(outline(n, 0, 0), {{100, 200}, {140, 200}, {140, 220}, {100, 220}});
    EXPECT_EQ(outline(n, 0, 1).size(), 8u); // its own ellipse
    // Point 4 is the rightmost of the eight, at W' = 9 - 1 = 8, which shows that the node's own
    // size is used and not the frame's.
    EXPECT_NEAR(outline(n, 0, 1)[4].first, 8, 1e-4);
  }
  // A rounded box keeps its kind on the frame and brings the node's roundness of 4 along, so the
  // first point is 100 + 4.
  n.shape.kind = PLEXA_SHAPE_RBOX;
  const Points rounded = outline(n, 0, 0);
  ASSERT_EQ(rounded.size(), 12u);
  EXPECT_NEAR(rounded[0].first, 104, 1e-4);
  EXPECT_NEAR(rounded[0].second, 200, 1e-4);
  g.state = PLEXA_SUBGRAPH_FOLDED; // a folded subgraph is drawn as its node
  // The first point of a rounded box is (x + radius, y). With the node's own x of 0 that is 4; the
  // frame would give 104.
  EXPECT_NEAR(outline(n, 0, 0)[0].first, 4, 1e-4);
}

struct Border {
  int answer;
  float x, y;
};

// The coordinates start at 0, so a call that leaves them unwritten shows up wherever the centre is
// expected to be something else. Unlike outline(), this helper asks for the node's own geometry by
// default.
Border border(const plexa_node &n, float px, float py, int orientation = 0, int own = 1) {
  Border b{-1, 0, 0};
  b.answer = plexa_node_border_point(&n, orientation, px, py, &b.x, &b.y, own);
  return b;
}

TEST(NodeBorderPoint, BoxSides) {
  const plexa_node n = make_node(PLEXA_SHAPE_BOX, 0, 0, 20, 10);
  // The ray starts at the centre (10, 5) and goes by (99.5, -0.5). It reaches the right side after
  // 9 units in x, where y has changed by -0.5 x 9 / 99.5, about -0.045.
  Border b = border(n, 109.5f, 4.5f);
  EXPECT_EQ(b.answer, 1);
  EXPECT_NEAR(b.x, 19, 1e-3); // the polygon runs on width - 1
  EXPECT_NEAR(b.y, 5 - 0.5f * 9 / 99.5f, 1e-3);
  b = border(n, 10, -100); // straight up from the centre (10, 5)
  EXPECT_EQ(b.answer, 1);
  EXPECT_NEAR(b.x, 10, 1e-3);
  EXPECT_NEAR(b.y, 0, 1e-3);
}

TEST(NodeBorderPoint, InsideCentreAndNarrowNodesAnswerZeroWithTheCentre) {
  const plexa_node n = make_node(PLEXA_SHAPE_BOX, 0, 0, 20, 10);
  // A point inside the outline, the centre itself, and one only 0.0005 away from it, where the
  // direction is too short to be useful. The centre must come back exactly, hence EXPECT_EQ.
  for (auto [px, py] :
       {std::pair{12.0f, 6.0f}, std::pair{10.0f, 5.0f}, std::pair{10.0005f, 5.0f}}) {
    Border b = border(n, px, py);
    EXPECT_EQ(b.answer, 0) << px << "," << py;
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(b.y, 5);
  }
  // With width 0 the centre has x = 0 + 0 / 2.
  Border b = border(make_node(PLEXA_SHAPE_BOX, 0, 0, 0, 10), 50, 5);
  EXPECT_EQ(b.answer, 0);
  EXPECT_EQ(b.x, 0);
  // (12, 6) is inside the ellipse: (2 / 10)² + (1 / 5)² = 0.08, below 1.
  b = border(make_node(PLEXA_SHAPE_ELLIPSE, 0, 0, 20, 10), 12, 6);
  EXPECT_EQ(b.answer, 0);
  EXPECT_EQ(b.y, 5);
}

TEST(NodeBorderPoint, EllipseMeetsTheInscribedEllipse) {
  // The border point comes from the curve itself, not from the eight-point polygon of the outline,
  // and from the full width of 40 instead of width - 1.
  const plexa_node n = make_node(PLEXA_SHAPE_ELLIPSE, 0, 0, 40, 20);
  Border b = border(n, 100, 10);
  EXPECT_EQ(b.answer, 1);
  EXPECT_NEAR(b.x, 40, 1e-4); // the full width
  EXPECT_NEAR(b.y, 10, 1e-4);
  // From the centre (20, 10) the offset is (40, 20). Divided by the half axes 20 and 10 it becomes
  // (2, 2), so the unit circle is met at 1 / sqrt 2 in both directions.
  b = border(n, 60, 30); // 45 degrees in the unit circle of the ellipse
  EXPECT_NEAR(b.x, 20 + 20 / std::sqrt(2.0f), 1e-3);
  EXPECT_NEAR(b.y, 10 + 10 / std::sqrt(2.0f), 1e-3);
}

TEST(NodeBorderPoint, OrientationTurnsTheTriangle) {
  const plexa_node n = make_node(PLEXA_SHAPE_TRIANGLE, 0, 0, 21, 21);
  // The polygon spans 20 x 20; the centre is (10.5, 10.5).
  // Orientation 2: apex at the left, (0, 10); the ray to the left passes just
  // below it and meets the lower side at x 1.
  Border left = border(n, -50, 10.5f, 2);
  EXPECT_EQ(left.answer, 1);
  EXPECT_NEAR(left.x, 1, 1e-3);
  // Orientation 0: apex up at (10, 0); orientation 3: apex right, so the ray
  // upwards meets the side from (0, 0) to (20, 10).
  Border up0 = border(n, 10.5f, -50, 0);
  Border up3 = border(n, 10.5f, -50, 3);
  // Upright, the right side runs from (10, 0) to (20, 20), so at x = 10.5 it is at y = 0.5 x 2 =
  // 1. Turned, the side has slope 1/2 and gives 10.5 / 2 = 5.25.
  EXPECT_NEAR(up0.y, 1, 1e-3);
  EXPECT_NEAR(up3.y, 5.25f, 1e-3);
}

TEST(NodeBorderPoint, RoundedBoxAndUnknownKind) {
  const plexa_node r = make_node(PLEXA_SHAPE_RBOX, 0, 0, 41, 21, 8);
  // The corner circles lie on the full extent (centres 8 in from 41 x 21),
  // the polygon on 40 x 20: where a circle reaches further towards the
  // point, it gives the border point.
  Border b = border(r, 200, 10.5f); // straight right, through circle (33, 8)
  EXPECT_EQ(b.answer, 1);
  // The ray at y 10.5 passes 2.5 below the circle's centre, so the circle is left at 33 + sqrt(64
  // - 6.25) = 40.6, beyond the polygon's right side at 40.
  EXPECT_NEAR(b.x, 33 + std::sqrt(64 - 2.5f * 2.5f), 1e-3);
  EXPECT_NEAR(b.y, 10.5f, 1e-3);
  b = border(r, 200, 200); // towards the lower right corner
  EXPECT_EQ(b.answer, 1);
  // The lower right circle has its centre at (41 - 8, 21 - 8) = (33, 13). The result must lie on
  // it, and a y above 20 shows that it is not the polygon's bottom side.
  EXPECT_NEAR((b.x - 33) * (b.x - 33) + (b.y - 13) * (b.y - 13), 64, 1e-2);
  EXPECT_GT(b.y, 20);
  b = border(r, 20.5f, -100); // straight up: a vertical ray meets no circle
  EXPECT_NEAR(b.y, 0, 1e-3);
  // No outline: answers 1 with the centre.
  b = border(make_node(PLEXA_SHAPE_UNSET, 0, 0, 20, 10), 100, 5);
  EXPECT_EQ(b.answer, 1);
  EXPECT_EQ(b.x, 10);
  EXPECT_EQ(b.y, 5);
}

// The coordinates start at 0, which lets a test recognise an end that clipping did not touch.
plexa_edge make_edge(plexa_node *from, plexa_node *to) {
  plexa_edge e{};
  e.start = from;
  e.end = to;
  return e;
}

TEST(EdgeClipping, BothEndsOfAStraightEdge) {
  plexa_node a = make_node(PLEXA_SHAPE_BOX, 0, 0, 20, 10);
  plexa_node b = make_node(PLEXA_SHAPE_BOX, 100, 0, 20, 10);
  plexa_edge e = make_edge(&a, &b);
  // The flag picks the end: 1 clips at the start node, 0 at the end node. Each end aims at the
  // centre of the other node, here (10, 5) and (110, 5), and the bend next to that end receives
  // the same point. Without bends the edge thus stays straight.
  plexa_clip_edge_end(&e, 1);
  plexa_clip_edge_end(&e, 0);
  EXPECT_EQ(e.start_x_loc, 19);
  EXPECT_EQ(e.start_y_loc, 5);
  EXPECT_EQ(e.bend_top_x_loc, 19);
  EXPECT_EQ(e.bend_top_y_loc, 5);
  EXPECT_EQ(e.end_x_loc, 100);
  EXPECT_EQ(e.end_y_loc, 5);
  EXPECT_EQ(e.bend_bot_x_loc, 100);
  EXPECT_EQ(e.bend_bot_y_loc, 5);
}

TEST(EdgeClipping, NodeEdgesAndFailures) {
  plexa_node a = make_node(PLEXA_SHAPE_BOX, 0, 0, 20, 10);
  plexa_node b = make_node(PLEXA_SHAPE_BOX, 0, 100, 20, 10);
  plexa_node c = make_node(PLEXA_SHAPE_BOX, 5, 2, 6, 4); // inside a
  plexa_edge out = make_edge(&a, &b);
  plexa_edge in = make_edge(&c, &a);
  plexa_adjacency_edge succ{&out, nullptr};
  plexa_adjacency_edge pred{&in, nullptr};
  // Outgoing edges are clipped at their start and incoming ones at their end, so only the ends
  // that touch a are written.
  a.succ = &succ;
  a.pred = &pred;
  plexa_clip_node_edges(&a);
  EXPECT_EQ(out.start_x_loc, 10); // straight down to b
  // The centres (10, 5) and (10, 105) share their x, so the edge leaves through the bottom side at
  // H' = 10 - 1 = 9.
  EXPECT_EQ(out.start_y_loc, 9);
  EXPECT_EQ(out.end_x_loc, 0); // the end at b was not touched
  // c's centre lies inside a: the end stays at a's centre.
  EXPECT_EQ(in.end_x_loc, 10);
  EXPECT_EQ(in.end_y_loc, 5);
  EXPECT_EQ(in.bend_bot_x_loc, 10);
  EXPECT_EQ(in.start_x_loc, 0);
}

struct Walk {
  Points seen;
  // Indices start at 0, so the default of -1 matches none and the callback answers 1 throughout.
  int answer_at = -1; // index that answers 0
};

int record_point(void *arg, float x, float y) {
  Walk *w = static_cast<Walk *>(arg);
  w->seen.emplace_back(x, y);
  // The point has already been added, so size - 1 is the index of the current one.
  return static_cast<int>(w->seen.size()) - 1 == w->answer_at ? 0 : 1;
}

TEST(OutlineWalk, RoundsXOnlyAndVisitsEveryPoint) {
  plexa_node n = make_node(PLEXA_SHAPE_RHOMB, 0, 0, 10, 6); // W' 9, H' 5
  Walk w;
  EXPECT_EQ(plexa_node_outline_foreach(&n, 0, record_point, &w), 1);
  // Only x is rounded: the top point's 4.5 becomes 4, while the side points keep y = 2.5.
  expect_points(w.seen, {{0, 2.5f}, {4, 0}, {9, 2.5f}, {4, 5}}); // 4.5 rounds to even
  Walk stop;
  stop.answer_at = 1;
  // A single 0 from the callback makes the whole walk answer 0, though the remaining points are
  // still delivered.
  EXPECT_EQ(plexa_node_outline_foreach(&n, 0, record_point, &stop), 0);
  EXPECT_EQ(stop.seen.size(), 4u); // a 0 does not end the walk

  for (int flag = 0; flag < 2; ++flag) {
    // A fresh copy each round, so that every flag is tried on its own.
    plexa_node d = n;
    if (flag == 0)
      d.dummy_node = 1;
    else
      d.anchor_dummy = 1;
    Walk none;
    EXPECT_EQ(plexa_node_outline_foreach(&d, 0, record_point, &none), 1);
    EXPECT_TRUE(none.seen.empty());
  }
  plexa_node unknown = make_node(PLEXA_SHAPE_UNSET, 0, 0, 10, 6);
  Walk none;
  // No points means no refusal, so the answer is 1 just as for a dummy.
  EXPECT_EQ(plexa_node_outline_foreach(&unknown, 0, record_point, &none), 1);
  EXPECT_TRUE(none.seen.empty());
}

TEST(SegmentTest, CrossingTouchingCollinear) {
  struct Case {
    const char *name;
    // Each segment is a start point and a direction vector, not two end points. In the first case
    // (0, 0) + (10, 10) and (0, 10) + (10, -10) cross at (5, 5).
    float p0x, p0y, d0x, d0y, p1x, p1y, d1x, d1y;
    int want;
  };
  // Only a crossing strictly inside both segments counts. Touching at an end, even against the
  // other's middle, answers 0. In the last case the cross product of the directions is just
  // 0.0009, and the lines would meet some 555 units to the left.
  const Case cases[] = {
      {"crossing", 0, 0, 10, 10, 0, 10, 10, -10, 1},
      {"crossing near an end", 0, 0, 10, 0, 9.9f, -1, 0, 2, 1},
      {"meeting at end points", 0, 0, 10, 0, 10, 0, 0, 10, 0},
      {"end on the other's inside", 0, 0, 10, 0, 5, 0, 0, 10, 0},
      {"apart", 0, 0, 10, 0, 20, -5, 0, 10, 0},
      {"parallel", 0, 0, 10, 0, 0, 1, 10, 0, 0},
      {"collinear overlapping", 0, 0, 10, 0, 5, 0, 10, 0, 0},
      {"nearly parallel", 0, 0, 1, 0, 0, 0.5f, 1, 0.0009f, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(plexa_segments_intersect(c.p0x, c.p0y, c.d0x, c.d0y, c.p1x, c.p1y, c.d1x, c.d1y),
              c.want)
        << c.name;
}

// Length of the cubic Bezier from c1 to c2 around P1 with tension k, by a fine
// numeric sum in double precision.
double bezier_length(double c1x, double c1y, double p1x, double p1y, double c2x, double c2y,
                     double k) {
  // k moves both control points from the corners towards P1: 0 would leave a straight line, 1 puts
  // both of them on P1.
  const double ax = c1x + k * (p1x - c1x), ay = c1y + k * (p1y - c1y);
  const double bx = c2x + k * (p1x - c2x), by = c2y + k * (p1y - c2y);
  double len = 0, px = c1x, py = c1y;
  for (int i = 1; i <= 20000; ++i) {
    const double t = i / 20000.0, s = 1 - t;
    const double x = s * s * s * c1x + 3 * s * s * t * ax + 3 * s * t * t * bx + t * t * t * c2x;
    const double y = s * s * s * c1y + 3 * s * s * t * ay + 3 * s * t * t * by + t * t * t * c2y;
    // The chords are slightly shorter than the curve, but with 20000 of them the error stays far
    // below the 0.01 the tests allow.
    len += std::hypot(x - px, y - py);
    px = x;
    py = y;
  }
  return len;
}

class SplineFit : public ::testing::Test {
protected:
  // The structs are built directly and start with empty node lists. Tests link nodes from their
  // own stack into them, so TearDown frees just these two objects.
  void SetUp() override {
    ctx = new plexa_context{};
    graph = new plexa_graph_attrib{};
    ctx->top_graph = graph;
  }
  void TearDown() override {
    delete graph;
    delete ctx;
  }
  plexa_context *ctx = nullptr;
  plexa_graph_attrib *graph = nullptr;
};

TEST_F(SplineFit, WithoutNodesTheFactorsStay) {
  // A factor gives the corner's place between the middle of its leg (0) and the bend (1). For a
  // leg of 100, 0.5 means 50 + 0.5 x 50 = 75.
  float f1 = 0.5f, f2 = 0.5f;
  const float len = plexa_fit_spline_segment(0, 0, 100, 0, 100, 100, &f1, &f2, graph, ctx);
  EXPECT_NEAR(f1, 0.5f, 1e-5);
  EXPECT_NEAR(f2, 0.5f, 1e-5);
  // Corners at (75, 0) and (100, 25), a quarter of each leg from the bend;
  // 25 straight from the middle of each leg.
  EXPECT_NEAR(len, bezier_length(75, 0, 100, 0, 100, 25, 0.7) + 50, 0.01);
  graph->manhattan = 1;
  // The factors are both input and output, so they are set again before each independent fit.
  f1 = f2 = 0.5f;
  const float manhattan = plexa_fit_spline_segment(0, 0, 100, 0, 100, 100, &f1, &f2, graph, ctx);
  // The tension changes from 0.7 to 0.5523, the usual value 4 (sqrt 2 - 1) / 3 with which a cubic
  // Bezier approximates a quarter circle.
  EXPECT_NEAR(manhattan, bezier_length(75, 0, 100, 0, 100, 25, 0.55228478) + 50, 0.01);
  // A nonzero splinefactor takes precedence even though manhattan is still set.
  graph->splinefactor = 1.0f;
  f1 = f2 = 0.5f;
  const float given = plexa_fit_spline_segment(0, 0, 100, 0, 100, 100, &f1, &f2, graph, ctx);
  EXPECT_NEAR(given, bezier_length(75, 0, 100, 0, 100, 25, 1.0) + 50, 0.01);
}

TEST_F(SplineFit, ANodeInsideTheTriangleShrinksIt) {
  plexa_node n = make_node(PLEXA_SHAPE_BOX, 95, 5, 3, 3); // points (95..97, 5..7)
  plexa_node far = make_node(PLEXA_SHAPE_BOX, 10, 50, 5, 5);
  ctx->node_list = &far;
  // The node that matters comes second, so the search has to pass the one outside the triangle
  // first.
  far.next = &n;
  float f1 = 0.5f, f2 = 0.5f;
  plexa_fit_spline_segment(0, 0, 100, 0, 100, 100, &f1, &f2, graph, ctx);
  // Triangle (75, 0), (100, 0), (100, 25): the points (95, 5) and then
  // (97, 5) move the base onto them; it ends on the line through (97, 5)
  // parallel to the old base: c1 (92, 0), c2 (100, 8).
  EXPECT_NEAR(f1, 1 - 2 * 8 / 100.0, 1e-5);
  EXPECT_NEAR(f2, 1 - 2 * 8 / 100.0, 1e-5);
  // This call starts from the shrunk factors and finds nothing more to cut. The straight parts run
  // from the middle of each leg to its corner: 92 - 50 = 42.
  const float len = plexa_fit_spline_segment(0, 0, 100, 0, 100, 100, &f1, &f2, graph, ctx);
  EXPECT_NEAR(len, bezier_length(92, 0, 100, 0, 100, 8, 0.7) + 42 + 42, 0.01);
}

TEST_F(SplineFit, SearchStopsAtADegenerateTriangle) {
  // A 1 x 1 box has W' = H' = 0, so its four points all fall on the bend (100, 0). The base is
  // moved onto the bend, both corners are 0 away from it, and the factors become 1.
  plexa_node at_bend = make_node(PLEXA_SHAPE_BOX, 100, 0, 1, 1);
  plexa_node inside = make_node(PLEXA_SHAPE_BOX, 95, 5, 3, 3);
  plexa_node dummy = make_node(PLEXA_SHAPE_BOX, 95, 5, 3, 3);
  dummy.dummy_node = 1;
  ctx->node_list = &dummy; // a dummy never stops the fit
  dummy.next = &at_bend;
  ctx->layout_nodes = &inside; // never reached
  float f1 = 0.5f, f2 = 0.5f;
  plexa_fit_spline_segment(0, 0, 100, 0, 100, 100, &f1, &f2, graph, ctx);
  EXPECT_NEAR(f1, 1, 1e-5);
  EXPECT_NEAR(f2, 1, 1e-5);
}

TEST_F(SplineFit, SubgraphsSearchTheirOwnLists) {
  plexa_graph_attrib sub{};
  plexa_node in_top = make_node(PLEXA_SHAPE_BOX, 95, 5, 3, 3);
  plexa_node saved = make_node(PLEXA_SHAPE_BOX, 95, 5, 3, 3);
  ctx->node_list = &in_top;
  // This graph is not the context's top_graph, so its nodes are looked up in its own saved lists.
  // The saved node has the shape and place that gave 0.84 above.
  sub.saved_layout_nodes = &saved;
  float f1 = 0.5f, f2 = 0.5f;
  plexa_fit_spline_segment(0, 0, 100, 0, 100, 100, &f1, &f2, &sub, ctx);
  EXPECT_GT(f1, 0.8f); // shrunk by the subgraph's saved layout node
  sub.saved_layout_nodes = nullptr;
  f1 = f2 = 0.5f;
  plexa_fit_spline_segment(0, 0, 100, 0, 100, 100, &f1, &f2, &sub, ctx);
  EXPECT_NEAR(f1, 0.5f, 1e-5); // the context's list is not the subgraph's
}

TEST_F(SplineFit, CoincidingPointsKeepTheirFactors) {
  float f1 = 0.25f, f2 = 0.5f;
  // The first leg has length 0, so a factor relative to it cannot be computed. f1 must come back
  // bit for bit, and no division by that length may reach the result.
  const float len = plexa_fit_spline_segment(10, 10, 10, 10, 50, 10, &f1, &f2, graph, ctx);
  EXPECT_EQ(f1, 0.25f);
  EXPECT_TRUE(std::isfinite(len));
}

TEST(SplineTriangle, BoundingBoxAndVerticalBase) {
  float t[6] = {75, 0, 100, 0, 100, 75};
  // The array holds c1, P1 and c2 as x, y pairs and is changed in place. The answer 1 means the
  // search may go on, also when the point lies outside and nothing moved.
  EXPECT_EQ(spline_triangle_test(t, 74.4f, 10), 1); // left of all corners
  EXPECT_EQ(t[0], 75);
  EXPECT_EQ(spline_triangle_test(t, 90, 80), 1); // below
  EXPECT_EQ(t[5], 75);
  // The base from (75, 0) to (100, 75) is at y = 15 for x = 80, so (80, 40) passes the bounding
  // box but lies on the side away from P1.
  EXPECT_EQ(spline_triangle_test(t, 80, 40), 1); // beyond the base: outside
  EXPECT_EQ(t[0], 75);
  // Vertical base: c1 (50, 0), c2 (50, 100) around P1 (0, 50).
  float v[6] = {50, 0, 0, 50, 50, 100};
  EXPECT_EQ(spline_triangle_test(v, 40, 50), 1);
  // A vertical base has no slope, so the new one is simply x = 40. The legs run at 45 degrees from
  // (0, 50), which puts the corners at y = 50 - 40 and 50 + 40.
  EXPECT_NEAR(v[0], 40, 1e-4);
  EXPECT_NEAR(v[1], 10, 1e-4);
  EXPECT_NEAR(v[4], 40, 1e-4);
  EXPECT_NEAR(v[5], 90, 1e-4);
  // All three corners on one vertical: degenerate, the triangle stays.
  float line[6] = {50, 0, 50, 50, 50.0005f, 100};
  EXPECT_EQ(spline_triangle_test(line, 50, 20), 0);
  EXPECT_EQ(line[1], 0);
}

} // namespace
