// Energy model of the force-directed layout: each term on nodes placed by
// hand, and the crossing test's cases.
#include <gtest/gtest.h>

#include "gdl/context.h"
#include "init/init.h"
#include "layout/force_energy.h"

namespace {

// Places nodes and edges by hand and compares the energy of one node at a trial position with a
// value worked out in the test. A fresh context starts with all weights at zero, and the tests
// raise one weight at a time, so the result is that term alone. The trial position is an argument,
// separate from the place stored in the node. The crossing cases at the end need no graph and call
// the segment test directly.
class EnergyGraph : public ::testing::Test {
protected:
  plexa_context *ctx = nullptr;

  void SetUp() override {
    // A function-local static runs the library setup once per process, however many tests use the
    // fixture.
    static const bool ready = plexa_init(nullptr, nullptr) == 1;
    ASSERT_TRUE(ready);
    ctx = plexa_context_create();
    ASSERT_NE(ctx, nullptr);
    ctx->egravity = ctx->erepulsion = ctx->eattraction = ctx->eborder = 0;
    ctx->elapping = ctx->ecrossing = 0;
    ctx->exborder = ctx->eyborder = 1000;
  }
  void TearDown() override { plexa_context_destroy(ctx); }

  // A node centred at (x, y), counted in the centroid sums.
  plexa_node *node(int x, int y, int w = 10, int h = 10) {
    plexa_node *n = plexa_graph_node_create(ctx, nullptr);
    n->x_loc = x;
    n->y_loc = y;
    n->width = w;
    n->height = h;
    ctx->fd_node_count++;
    ctx->fd_sum_x += x;
    ctx->fd_sum_y += y;
    return n;
  }
  // Enters the edge in the adjacency lists and degrees of both ends, so that a node's energy also
  // takes in its incoming edges.
  plexa_edge *edge(plexa_node *from, plexa_node *to, int priority = 1) {
    plexa_edge *e = plexa_layout_edge_create(ctx, PLEXA_LINE_SOLID, 1, 1, priority, PLEXA_BLACK,
                                             PLEXA_BLACK, 10, 0, PLEXA_ARROW_SOLID,
                                             PLEXA_ARROW_NONE, PLEXA_BLACK, PLEXA_BLACK, -1);
    e->start = from;
    e->end = to;
    plexa_adjacency_push(e, &from->succ, ctx);
    plexa_adjacency_push(e, &to->pred, ctx);
    from->out_degree++;
    to->in_degree++;
    return e;
  }
};

TEST_F(EnergyGraph, AllWeightsZeroGiveZero) {
  plexa_node *a = node(100, 100), *b = node(110, 100);
  edge(a, b);
  EXPECT_EQ(plexa_forcedir_energy(a, 105, 100, ctx), 0.0);
  EXPECT_EQ(plexa_forcedir_energy(a, 0, 0, ctx), 0.0);
}

TEST_F(EnergyGraph, GravityRepulsionAndSprings) {
  plexa_node *a = node(100, 100), *b = node(200, 100), *c = node(100, 400);
  edge(a, b, 3);
  edge(c, a, 0);
  // The centroid comes from integer division, 400 / 3 = 133 and 600 / 3 = 200, and still counts a
  // at its stored (100, 100), not at the trial position.
  ctx->egravity = 0.5;
  // Centroid (133, 200); a has degree 2, so deg = 2.
  EXPECT_DOUBLE_EQ(plexa_forcedir_energy(a, 110, 120, ctx), 2 * 0.5 * (23.0 * 23 + 80.0 * 80));
  ctx->egravity = 0;
  ctx->erepulsion = 70;
  EXPECT_DOUBLE_EQ(plexa_forcedir_energy(a, 200, 150, ctx),
                   70 / (50.0 * 50) + 70 / (100.0 * 100 + 250.0 * 250));
  // A node on top of another adds nothing for that pair.
  EXPECT_DOUBLE_EQ(plexa_forcedir_energy(a, 200, 100, ctx), 70 / (100.0 * 100 + 300.0 * 300));
  ctx->erepulsion = 0;
  ctx->eattraction = 70;
  // Priority 3 on the edge to b; priority 0 counts as 1 on the edge from c.
  EXPECT_DOUBLE_EQ(plexa_forcedir_energy(a, 100, 100, ctx),
                   3 * (100.0 * 100) / 70 + 1 * (300.0 * 300) / 70);
}

TEST_F(EnergyGraph, BorderTermsNeverDivideByZero) {
  plexa_node *a = node(500, 500);
  ctx->eborder = 70;
  const double w = 1000;
  // The side at distance 0 adds a flat 1000 in place of 70 / 0; the others add 70 over their
  // squared distance.
  EXPECT_DOUBLE_EQ(plexa_forcedir_energy(a, 0, 500, ctx),
                   1000 + 70 / 250000.0 + 70 / (w * w) + 70 / 250000.0);
  EXPECT_DOUBLE_EQ(plexa_forcedir_energy(a, 1000, 1000, ctx), 70 / 1e6 + 70 / 1e6 + 1000 + 1000);
  // Positions beyond a side cost the same flat 1000: x = -5 is past the left and y = 1200 past the
  // bottom at 1000.
  EXPECT_DOUBLE_EQ(plexa_forcedir_energy(a, -5, 1200, ctx),
                   1000 + 70 / (1200.0 * 1200) + 70 / (1005.0 * 1005) + 1000);
}

TEST_F(EnergyGraph, TouchingBoxesOverlap) {
  plexa_node *a = node(0, 0, 20, 10);
  node(100, 0, 30, 10);
  ctx->elapping = 80;
  // a's right side at x + 10, the other's left side at 100 - 15 = 85.
  EXPECT_EQ(plexa_forcedir_energy(a, 75, 0, ctx), 80);
  EXPECT_EQ(plexa_forcedir_energy(a, 74, 0, ctx), 0);
  // The half heights are 5 and 5, so the boxes still touch at a centre distance of 10 and part at
  // 11.
  EXPECT_EQ(plexa_forcedir_energy(a, 100, 10, ctx), 80);
  EXPECT_EQ(plexa_forcedir_energy(a, 100, 11, ctx), 0);
}

TEST_F(EnergyGraph, CrossingsWithOtherNodesEdges) {
  plexa_node *v = node(0, 0), *t = node(100, 100);
  plexa_node *u = node(0, 100), *w = node(100, 0);
  edge(v, t);
  edge(u, w);
  ctx->ecrossing = 80;
  EXPECT_EQ(plexa_forcedir_energy(v, 0, 0, ctx), 80);
  // From (0, 200) the edge to t runs parallel to u-w, so they never meet.
  EXPECT_EQ(plexa_forcedir_energy(v, 0, 200, ctx), 0);
  // An edge that ends at v is never tested against v's edges.
  plexa_node *x = node(-50, 50);
  edge(x, v);
  EXPECT_EQ(plexa_forcedir_energy(v, 0, 0, ctx), 80);
  // Predecessor edges are v's segments too: from (0, 40) to t, to x and to p,
  // against u-w and the vertical s-y; the segment to x crosses neither.
  plexa_node *s = node(50, -50), *y = node(50, 200);
  edge(s, y);
  plexa_node *p = node(100, 50);
  edge(p, v);
  // At x = 50 the segments to t and p have y = 70 and 45, both within s-y; they also meet u-w,
  // near x = 37.5 and 54.5, which makes four crossings.
  EXPECT_EQ(plexa_forcedir_energy(v, 0, 40, ctx), 80 * 4);
}

TEST(ForceCrossingTest, Cases) {
  struct {
    // One segment runs from (x, y) to (px, py), the other from (ux, uy) to (wx, wy). In the last
    // row the differences reach 4000000000, beyond 32 bits, and their products about 1.6e19,
    // beyond a signed 64-bit integer. Its final -1999999999 puts the meeting point near x = 0.25,
    // off the x = 0 of the first row.
    int x, y, px, py, ux, uy, wx, wy;
    int expected;
    const char *what;
  } cases[] = {
      {-10, -10, 10, 10, -10, 10, 10, -10, 0,
       "meeting at x = 0 counts only when collinear (N = 0)"},
      {0, 0, 10, 10, 0, 10, 10, 0, 1, "diagonals crossing at 5, 5"},
      {1, 0, 11, 10, 1, 10, 11, 0, 1, "diagonals crossing"},
      {1, 0, 11, 10, 20, 10, 30, 0, 0, "apart"},
      {0, 0, 0, 10, 0, 10, 0, 20, 1, "vertical, sharing one point"},
      {0, 0, 0, 10, 0, 11, 0, 20, 0, "vertical, one above the other"},
      {0, 0, 0, 10, 1, 0, 1, 10, 0, "vertical on different x"},
      {0, 5, 10, 5, 5, 5, 20, 5, 1, "horizontal, overlapping"},
      {0, 5, 10, 5, 11, 5, 20, 5, 0, "horizontal, apart"},
      {0, 5, 10, 5, 0, 6, 10, 6, 0, "horizontal on different y"},
      {1, 1, 11, 6, 3, 2, 21, 11, 1, "parallel on one line, overlapping (D = 0)"},
      {1, 1, 11, 6, 13, 7, 21, 11, 0, "parallel on one line, apart"},
      {1, 1, 11, 6, 1, 2, 11, 7, 0, "parallel, different lines"},
      {5, 0, 5, 10, 0, 0, 10, 10, 1, "own vertical through a diagonal"},
      {5, 0, 5, 10, 6, 0, 16, 10, 0, "own vertical beside a diagonal"},
      {100, 0, 100, 10, 0, 5, 50, 5, 0, "vertical and a horizontal that stops short"},
      {100, 0, 100, 10, 0, 5, 150, 5, 1, "vertical and a horizontal across it"},
      {0, 5, 50, 5, 100, 0, 100, 10, 0, "horizontal that stops short of a vertical"},
      {0, 5, 150, 5, 100, 0, 100, 10, 1, "horizontal across a vertical"},
      {0, 0, 2000000, 1000000, 0, 1000000, 2000000, 0, 1, "large diagonals (64-bit products)"},
      {-2000000000, -2000000000, 2000000000, 2000000000, -2000000000, 2000000000, 2000000000,
       -1999999999, 1, "coordinates near the 32-bit limits"},
  };
  // A failed expectation doesn't stop the loop, so one run reports every failing row by its
  // description.
  for (const auto &k : cases)
    EXPECT_EQ(plexa_forcedir_segments_cross(k.x, k.y, k.px, k.py, k.ux, k.uy, k.wx, k.wy),
              k.expected)
        << k.what;
}

} // namespace
