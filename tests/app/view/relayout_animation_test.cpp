// Relayout transition and follow-edge arithmetic on hand-made records: the
// shift of the smaller graph, the skip test, the centres, the scroll steps,
// the path index and the durations.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/document/document_test_support.h"
#include "gdl/context.h"
#include "layout/driver.h"
#include "gdl/records.h"
#include "view/relayout_animation.h"

namespace {

// A context of given previous and new extents with plain records.
struct hand_graph {
  plexa_context ctx{};
  plexa_graph_attrib top{};
  std::vector<std::unique_ptr<plexa_node>> nodes;
  std::vector<std::unique_ptr<plexa_graph_attrib>> subgraphs;

  hand_graph(int previous_width, int previous_height, int width, int height) {
    ctx.top_graph = &top;
    ctx.previous_graph_width = previous_width;
    ctx.previous_graph_height = previous_height;
    ctx.graph_width = width;
    ctx.graph_height = height;
  }

  // A node moving from (ox, oy) to (x, y), of size w x h, appended to *list.
  plexa_node *node(plexa_node **list, int ox, int oy, int x, int y, int w = 20, int h = 10) {
    nodes.push_back(std::make_unique<plexa_node>());
    plexa_node *n = nodes.back().get();
    n->old_x_loc = ox;
    n->old_y_loc = oy;
    n->x_loc = x;
    n->y_loc = y;
    n->width = n->old_width = w;
    n->height = n->old_height = h;
    plexa_node **link = list;
    while (*link) link = &(*link)->next;
    *link = n;
    return n;
  }

  plexa_node *node(int ox, int oy, int x, int y, int w = 20, int h = 10) {
    return node(&ctx.node_list, ox, oy, x, y, w, h);
  }

  // A subgraph summary in the given state with previous and new boxes.
  plexa_node *subgraph(int state, int old_x, int old_y, int x, int y, int w, int h) {
    plexa_node *s = node(old_x, old_y, x, y, w, h);
    subgraphs.push_back(std::make_unique<plexa_graph_attrib>());
    plexa_graph_attrib *g = subgraphs.back().get();
    g->state = static_cast<unsigned>(state);
    g->old_box_x = old_x;
    g->old_box_y = old_y;
    g->box_x = x;
    g->box_y = y;
    g->box_width = g->old_box_width = w;
    g->box_height = g->old_box_height = h;
    s->graph_attributes = g;
    return s;
  }
};

TEST(RelayoutAnimationMath, ShiftOfTheSmallerGraph) {
  const struct {
    int pw, ph, w, h;
    int dx, dy, ax, ay;
  } cases[] = {
      {100, 100, 89, 100, -5, 0, 5, 0},    // 11 units narrower: -5.5 truncates to -5
      {100, 100, 121, 130, 10, 15, 0, 0},  // wider and higher
      {100, 100, 100, 99, 0, 0, 0, 0},     // one unit lower: -0.5 truncates to 0
      {50, 80, 40, 60, -5, -10, 5, 10},
  };
  for (const auto &c : cases) {
    hand_graph g(c.pw, c.ph, c.w, c.h);
    const transition_shift s = transition_shift_of(&g.ctx);
    EXPECT_EQ(s.dx, c.dx);
    EXPECT_EQ(s.dy, c.dy);
    EXPECT_EQ(s.ax, c.ax);
    EXPECT_EQ(s.ay, c.ay);
  }
  hand_graph g(100, 100, 121, 90);
  float fx = 0, fy = 0;
  transition_growth(&g.ctx, &fx, &fy);
  EXPECT_FLOAT_EQ(fx, 122.0f / 101.0f);
  EXPECT_EQ(fy, 1.0f);
}

TEST(RelayoutAnimationMath, VisibilityTestIsInclusive) {
  const graph_area a = graph_area_of(0.5, 0.25, 9.2, 9.5);
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(a.right, 10);
  EXPECT_EQ(a.bottom, 10);
  const struct {
    int x, y, w, h;
    bool in;
  } cases[] = {{10, 10, 1, 1, true}, {11, 0, 5, 5, false},  {-5, 0, 5, 5, false},
               {-5, 0, 6, 5, true},  {0, -3, 5, 3, false},  {0, -3, 5, 4, true},
               {-50, -50, 200, 200, true}};
  for (const auto &c : cases)
    EXPECT_EQ(box_in_area(c.x, c.y, c.w, c.h, a), c.in) << c.x << "," << c.y;
}

TEST(RelayoutAnimationMath, NodeMovesVisibly) {
  const graph_area view = graph_area_of(0, 0, 200, 200);
  const struct {
    const char *what;
    int ox, oy, x, y;
    float scale;
    int new_width; // graph grows by 2 x (new_width - 100)
    bool moves;
  } cases[] = {
      {"3 units at scale 1", 10, 10, 13, 10, 1.0f, 100, true},
      {"2 units at scale 1", 10, 10, 12, 10, 1.0f, 100, false},
      {"2 units at scale 1.5", 10, 10, 10, 12, 1.5f, 100, true},
      {"3 units at scale 0.5", 10, 10, 13, 10, 0.5f, 100, false},
      {"outside before and after", 300, 300, 400, 300, 1.0f, 100, false},
      {"moves into the view", 300, 10, 100, 10, 1.0f, 100, true},
      {"moves out of the view", 100, 10, 300, 10, 1.0f, 100, true},
      {"stays while the graph grows by 10: drawn 5 further right before", 50, 50, 50, 50, 1.0f,
       110, true},
      {"moves with the centring of the larger graph", 50, 50, 55, 50, 1.0f, 110, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    hand_graph g(100, 100, c.new_width, 100);
    plexa_node *n = g.node(c.ox, c.oy, c.x, c.y);
    const transition_shift s = transition_shift_of(&g.ctx);
    EXPECT_EQ(node_moves_visibly(n, s, c.scale, view), c.moves);
    EXPECT_EQ(graph_moves_visibly(&g.ctx, s, c.scale, view), c.moves);
  }
}

TEST(RelayoutAnimationMath, NodesThatNeverCount) {
  const graph_area view = graph_area_of(0, 0, 200, 200);
  hand_graph g(100, 100, 100, 100);
  const transition_shift s = transition_shift_of(&g.ctx);
  plexa_node *dummy = g.node(10, 10, 60, 10);
  dummy->dummy_node = 1;
  EXPECT_FALSE(node_moves_visibly(dummy, s, 1.0f, view));
  plexa_node *sizeless = g.node(10, 10, 60, 10, 0, 0);  // not looked at by the graph walk
  EXPECT_FALSE(graph_moves_visibly(&g.ctx, s, 1.0f, view));
  sizeless->width = 20;
  EXPECT_TRUE(graph_moves_visibly(&g.ctx, s, 1.0f, view));
  plexa_node *cluster = g.subgraph(PLEXA_SUBGRAPH_CLUSTERED, 0, 0, 50, 50, 40, 40);
  EXPECT_FALSE(node_moves_visibly(cluster, s, 1.0f, view));
}

TEST(RelayoutAnimationMath, BoxedSubgraphMovesWithItsNodes) {
  const graph_area view = graph_area_of(0, 0, 200, 200);
  hand_graph g(100, 100, 100, 100);
  const transition_shift s = transition_shift_of(&g.ctx);
  // The box moves, its only node stays: the box alone does not count.
  plexa_node *box = g.subgraph(PLEXA_SUBGRAPH_BOXED, 0, 0, 40, 0, 80, 80);
  plexa_node *inner = g.node(&box->graph_attributes->node_list, 50, 20, 50, 20);
  EXPECT_FALSE(node_moves_visibly(box, s, 1.0f, view));
  inner->x_loc = 60;
  EXPECT_TRUE(node_moves_visibly(box, s, 1.0f, view));
  // Out of the view before and after: nothing inside is asked.
  plexa_graph_attrib *a = box->graph_attributes;
  a->old_box_x = a->box_x = 500;
  EXPECT_FALSE(node_moves_visibly(box, s, 1.0f, view));
}

// With a focus subgraph only its nodes are looked at.
TEST(RelayoutAnimationMath, FocusSubgraphListOnly) {
  const graph_area view = graph_area_of(0, 0, 200, 200);
  hand_graph g(100, 100, 100, 100);
  const transition_shift s = transition_shift_of(&g.ctx);
  g.node(10, 10, 90, 10);  // moves, but outside the focus
  plexa_node *focus = g.subgraph(PLEXA_SUBGRAPH_UNFOLDED, 0, 0, 0, 0, 100, 100);
  g.ctx.focus_subgraph = focus;
  plexa_node *inner = g.node(&focus->graph_attributes->node_list, 20, 20, 20, 20);
  EXPECT_FALSE(graph_moves_visibly(&g.ctx, s, 1.0f, view));
  inner->y_loc = 40;
  EXPECT_TRUE(graph_moves_visibly(&g.ctx, s, 1.0f, view));
}

TEST(RelayoutAnimationMath, TargetCentres) {
  const struct {
    const char *what;
    int graph_width;
    int x, w;
    visible_area va;
    int ocx, ncx;
  } cases[] = {
      {"in the middle", 1000, 500, 10, {100.2, 0, 301, 200}, 251, 505},
      {"near the left edge", 1000, 0, 10, {0, 0, 100, 100}, 50, 50},
      {"near the right edge", 1000, 990, 10, {0, 0, 100, 100}, 50, 950},
      {"graph narrower than the view: its middle", 89, 70, 10, {0, 0, 200, 100}, 100, 45},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    hand_graph g(1000, 1000, c.graph_width, 1000);
    plexa_node *t = g.node(0, 0, c.x, 500, c.w, 10);
    const transition_centres tc = transition_centres_for(t, c.va, &g.ctx);
    EXPECT_EQ(tc.ocx, c.ocx);
    EXPECT_EQ(tc.ncx, c.ncx);
  }
  // No target: only the start centre.
  hand_graph g(100, 100, 100, 100);
  const transition_centres tc = transition_centres_for(nullptr, {10, 20, 30, 40}, &g.ctx);
  EXPECT_EQ(tc.ocx, 25);
  EXPECT_EQ(tc.ocy, 40);
}

TEST(RelayoutAnimationMath, ScrollStepsTowardsTheTarget) {
  transition_centres c;
  c.ocx = 100;
  c.ncx = 300;
  c.ocy = c.ncy = 200;
  const transition_shift none;
  const view_bounds b = {0, 200, 400, 400};
  double sx = -1, sy = -1;
  EXPECT_FALSE(transition_scroll_origin(c, none, 0.0f, 2.0f, b, &sx, &sy));  // already there
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 200);
  EXPECT_TRUE(transition_scroll_origin(c, none, 0.5f, 2.0f, b, &sx, &sy));
  EXPECT_EQ(sx, 200);
  EXPECT_TRUE(transition_scroll_origin(c, none, 1.0f, 2.0f, b, &sx, &sy));
  EXPECT_EQ(sx, 400);
  // One point off is close enough.
  EXPECT_FALSE(transition_scroll_origin(c, none, 0.0f, 2.0f, {1, 201, 400, 400}, &sx, &sy));
  // 11 units narrower: from the start's drawn place (100) to the target's (300 + 5).
  transition_shift narrower;
  narrower.dx = -5;
  narrower.ax = 5;
  transition_scroll_origin(c, narrower, 0.0f, 1.0f, b, &sx, &sy);
  EXPECT_EQ(sx, 100 - 200);
  transition_scroll_origin(c, narrower, 1.0f, 1.0f, b, &sx, &sy);
  EXPECT_EQ(sx, 305 - 200);
}

TEST(RelayoutAnimationMath, EndWithoutTargetKeepsTheContentInPlace) {
  transition_shift narrower;
  narrower.dx = -5;
  narrower.ax = 5;
  double ox = 0, oy = 0;
  transition_end_origin(narrower, 2.0f, 120.6, 33.2, &ox, &oy);
  EXPECT_EQ(ox, 110);  // 5 x scale left
  EXPECT_EQ(oy, 33);
  transition_shift wider;
  wider.dx = 5;
  transition_end_origin(wider, 2.0f, 120.6, 33.2, &ox, &oy);
  EXPECT_EQ(ox, 120);
}

TEST(FollowEdgePath, PointIndexAndDuration) {
  const struct {
    size_t floats;
    float p;
    size_t index;
  } cases[] = {{8, 0.0f, 0}, {8, 0.5f, 2}, {8, 1.0f, 3}, {6, 1.0f, 2},
               {6, 0.5f, 1}, {2, 1.0f, 0}, {0, 1.0f, 0}, {400, 1.0f, 199}};
  for (const auto &c : cases)
    EXPECT_EQ(follow_edge_point_index(c.floats, c.p), c.index) << c.floats << " " << c.p;

  EXPECT_FLOAT_EQ(follow_edge_duration(200, 50, 0.0f, 10.0f), 2.0f);
  EXPECT_FLOAT_EQ(follow_edge_duration(200, 1000, 0.5f, 10.0f), 0.5f);  // the minimum
  EXPECT_FLOAT_EQ(follow_edge_duration(200, 5, 0.0f, 4.0f), 4.0f);      // the maximum
  EXPECT_FLOAT_EQ(follow_edge_duration(200, 50, 3.0f, 1.0f), 1.0f);     // maximum wins
  EXPECT_FLOAT_EQ(follow_edge_duration(200, 0, 0.5f, 4.0f), 4.0f);      // no speed
}

// The view keeps its own copy: a path sampled later for another view leaves
// it alone.
TEST(FollowEdgePath, PointsAreCopied) {
  std::vector<float> shared = {0, 0, 10, 10, 20, 20, 30, 40};
  follow_edge_path path;
  path.assign(shared.data(), shared.size());
  std::fill(shared.begin(), shared.end(), -1.0f);
  EXPECT_EQ(path.size(), 4u);
  float x = 0, y = 0;
  ASSERT_TRUE(path.point_at(0.5f, &x, &y));
  EXPECT_EQ(x, 20);
  ASSERT_TRUE(path.point_at(1.0f, &x, &y));
  EXPECT_EQ(y, 40);
  path.clear();
  EXPECT_FALSE(path.point_at(1.0f, &x, &y));
}

// A layered graph laid out twice in one context: the library keeps the
// previous places and extent that the transition starts from.
TEST(RelayoutAnimationMath, RealRelayoutWithMoreSpace) {
  TestContext tc;
  ASSERT_EQ(tc.load("graph: { title: \"g\" xspace: 20\n"
                    "node: { title: \"a\" } node: { title: \"b\" } node: { title: \"c\" }\n"
                    "node: { title: \"d\" }\n"
                    "edge: { source: \"a\" target: \"b\" } edge: { source: \"a\" target: \"c\" }\n"
                    "edge: { source: \"a\" target: \"d\" } }"),
            1);
  ASSERT_EQ(plexa_layout(tc.ctx), 1);
  const int first_width = tc.ctx->graph_width;
  const graph_area everything = graph_area_of(-1000, -1000, 10000, 10000);

  // The same layout again: nothing moves, the skip test finds nothing to show.
  ASSERT_EQ(plexa_layout(tc.ctx), 1);
  transition_shift s = transition_shift_of(tc.ctx);
  EXPECT_EQ(s.dx, 0);
  EXPECT_FALSE(graph_moves_visibly(tc.ctx, s, 1.0f, everything));

  // More space between the nodes of a level: the graph grows, its nodes move.
  tc.ctx->top_graph->xspace = 120;
  tc.ctx->relayout_all = 1;
  ASSERT_EQ(plexa_layout(tc.ctx), 1);
  EXPECT_EQ(tc.ctx->previous_graph_width, first_width);
  ASSERT_GT(tc.ctx->graph_width, first_width);
  s = transition_shift_of(tc.ctx);
  EXPECT_EQ(s.dx, (tc.ctx->graph_width - first_width) / 2);
  EXPECT_EQ(s.ax, 0);
  EXPECT_TRUE(graph_moves_visibly(tc.ctx, s, 1.0f, everything));
  // Seen through an area beside the graph, nothing moves.
  EXPECT_FALSE(graph_moves_visibly(tc.ctx, s, 1.0f, graph_area_of(5000, 5000, 100, 100)));
  // The outer nodes of the wide level move; the previous drawn place of each
  // node is its previous place shifted by dx.
  int moving = 0;
  for (plexa_node *n = tc.ctx->node_list; n; n = n->next)
    moving += node_moves_visibly(n, s, 1.0f, everything);
  EXPECT_GE(moving, 2);
}

}  // namespace
