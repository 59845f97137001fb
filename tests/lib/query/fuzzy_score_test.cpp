// The fuzzy view score of two nodes.

#include <gtest/gtest.h>

#include <cmath>

#include "lib/query/query_fixture.h"

using plexa_query_test::laid_out;

namespace {

// A at (0, 0) and B 500 units to its right, both 20 x 20, in a graph of about
// 1000 x 1000 units.
const char *kPair = R"(graph: { title: "g"
  node: { title: "A" loc: { x: 0 y: 0 } width: 20 height: 20 }
  node: { title: "B" loc: { x: 500 y: 0 } width: 20 height: 20 }
  node: { title: "far" loc: { x: 980 y: 980 } width: 20 height: 20 }
})";

} // namespace

TEST(FuzzyScore, DistanceWeight) {
  struct Case {
    float d, w;
  } cases[] = {{0, 1}, {10, 1}, {210, 0.5f}, {410, 0}, {1000, 0}, {NAN, 0}};
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(plexa_fuzzy_distance_weight(c.d), c.w) << c.d;
}

TEST(FuzzyScore, ANodeInViewAgainstOneFarOutside) {
  laid_out g(kPair);
  ASSERT_TRUE(g.ok);
  plexa_node *a = g.node("A"), *b = g.node("B");
  // The view (0, 0, 40, 40) holds A and its centre lies on A; B is 480 units
  // away: fA 1, fB 0, gA = hA = 1, gB = hB = 0. A's slack is 10 - 20 on each
  // axis (not below -42): the normal weights, 1 + 0.9 + 1.1.
  EXPECT_FLOAT_EQ(plexa_node_visible_fraction(a, g.ctx, 0, 0, 40, 40), 1.0f);
  EXPECT_FLOAT_EQ(plexa_node_visible_fraction(b, g.ctx, 0, 0, 40, 40), 0.0f);
  EXPECT_FLOAT_EQ(plexa_fuzzy_view_node(a, b, 0, 0, 40, 40, 0, 1, g.ctx), 3.0f);
  EXPECT_FLOAT_EQ(plexa_fuzzy_view_node(b, a, 0, 0, 40, 40, 0, 1, g.ctx), -3.0f);
  // View pixels at zoom 2 give the same score.
  EXPECT_FLOAT_EQ(plexa_fuzzy_view_node(a, b, 0, 0, 80, 80, 1, 2, g.ctx), 3.0f);
  EXPECT_EQ(plexa_fuzzy_view_node(a, a, 0, 0, 40, 40, 0, 1, g.ctx), 0.0f);
  b->hidden = 1;
  EXPECT_EQ(plexa_fuzzy_view_node(a, b, 0, 0, 40, 40, 0, 1, g.ctx), 0.0f);
  b->hidden = 0;
  b->visible_fold = 0;
  EXPECT_EQ(plexa_fuzzy_view_node(a, b, 0, 0, 40, 40, 0, 1, g.ctx), 0.0f);
  b->visible_fold = 1;
  b->visible_edge = 0;
  EXPECT_EQ(plexa_fuzzy_view_node(b, a, 0, 0, 40, 40, 0, 1, g.ctx), 0.0f);
}

TEST(FuzzyScore, AViewFarBeyondTheGraphWeighsThePoint) {
  laid_out g(kPair);
  ASSERT_TRUE(g.ok);
  plexa_node *a = g.node("A"), *b = g.node("B");
  // A view of 400 x 400 on A: A's slack is 10 - 200 < -42, weights 0.4 and
  // 2.2. Both nodes in view (fractions 1 and, for B at x 500, 0), the centre
  // (200, 200) 190 x 190 from A's border and ~360 from B's; P on B.
  const float s = plexa_fuzzy_node_score(a, b, 0, 510, 10, 0, 0, 400, 400, 1, g.ctx);
  const double da = std::hypot(200.0 - 19, 200.0 - 19), db = std::hypot(200.0 - 500, 200.0 - 19);
  const double ga = plexa_fuzzy_distance_weight(static_cast<float>(da));
  const double gb = plexa_fuzzy_distance_weight(static_cast<float>(db));
  const double ha = plexa_fuzzy_distance_weight(static_cast<float>(std::hypot(510.0 - 19, 0.0)));
  const double expected = (1 + 0.4 * std::max(ga, 1 - gb) + 2.2 * std::max(ha, 1 - 1.0)) -
                          (0 + 0.4 * std::max(gb, 1 - ga) + 2.2 * std::max(1.0, 1 - ha));
  EXPECT_NEAR(s, expected, 0.02);
  EXPECT_NEAR(plexa_node_border_slack(a, 0, g.ctx), 10.0f, 1e-6);
}

TEST(FuzzyScore, ADummyCountsByItsCentre) {
  laid_out g(R"(graph: { title: "g"
  node: { title: "A" } node: { title: "B" } node: { title: "C" }
  edge: { source: "A" target: "B" } edge: { source: "B" target: "C" } edge: { source: "A" target: "C" }
})");
  ASSERT_TRUE(g.ok);
  plexa_node *dummy = nullptr;
  for (plexa_node *n = g.ctx->dummy_nodes; n && !dummy; n = n->next)
    if (n->dummy_node && !n->anchor_dummy)
      dummy = n;
  ASSERT_NE(dummy, nullptr);
  const float cx = dummy->x_loc + dummy->width * 0.5f, cy = dummy->y_loc + dummy->height * 0.5f;
  EXPECT_EQ(plexa_node_visible_fraction(dummy, g.ctx, cx - 1, cy - 1, 2, 2), 1.0f);
  EXPECT_EQ(plexa_node_visible_fraction(dummy, g.ctx, cx + 1, cy + 1, 2, 2), 0.0f);
  EXPECT_NEAR(plexa_node_border_distance(dummy, g.ctx, cx + 3, cy + 4), 5.0f, 1e-4);
}
