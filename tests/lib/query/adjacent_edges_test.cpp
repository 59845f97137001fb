// A node's adjacent edges in angle order, their count, edge end points and
// the records of picked edges around a shared node.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/query/query_fixture.h"

using plexa_query_test::laid_out;

namespace {

// N in the middle with T above, R to the right, D below and L to the left;
// N -> T, N -> R, N -> D leave it, L -> N comes in.
const char *kStar = R"(graph: { title: "g"
  node: { title: "N" loc: { x: 200 y: 200 } width: 20 height: 20 }
  node: { title: "T" loc: { x: 200 y: 0 } width: 20 height: 20 }
  node: { title: "R" loc: { x: 400 y: 200 } width: 20 height: 20 }
  node: { title: "D" loc: { x: 200 y: 400 } width: 20 height: 20 }
  node: { title: "L" loc: { x: 0 y: 200 } width: 20 height: 20 }
  edge: { source: "N" target: "T" }
  edge: { source: "N" target: "R" }
  edge: { source: "N" target: "D" }
  edge: { source: "L" target: "N" }
})";

// "out|in SRC->DST" per record, in order.
std::vector<std::string> describe(plexa_vedata_t_t *v) {
  std::vector<std::string> out;
  for (int i = 0; v && i < plexa_vedata_size(v); ++i) {
    const plexa_edge_data *d = plexa_vedata_get_ptr(v, i);
    out.push_back(std::string(d->near_factor >= 0 ? "out " : "in ") +
                  laid_out::title(d->source_node) + "->" + laid_out::title(d->target_node));
  }
  plexa_vedata_delete(v);
  return out;
}

using S = std::vector<std::string>;

} // namespace

TEST(AdjacentEdges, ClockwiseFromTheReference) {
  laid_out g(kStar);
  ASSERT_TRUE(g.ok);
  plexa_node *n = g.node("N");
  struct Case {
    const char *what;
    plexa_edge *reference;
    int orientation;
    S expected;
  } cases[] = {
      {"down first (top to bottom)", nullptr, PLEXA_ORIENT_TOP_TO_BOTTOM,
       S{"out N->D", "in L->N", "out N->T", "out N->R"}},
      {"up first (bottom to top)", nullptr, PLEXA_ORIENT_BOTTOM_TO_TOP,
       S{"out N->T", "out N->R", "out N->D", "in L->N"}},
      {"right first (left to right)", nullptr, PLEXA_ORIENT_LEFT_TO_RIGHT,
       S{"out N->R", "out N->D", "in L->N", "out N->T"}},
      {"left first (right to left)", nullptr, PLEXA_ORIENT_RIGHT_TO_LEFT,
       S{"in L->N", "out N->T", "out N->R", "out N->D"}},
      {"the reference first", g.edge("N", "T"), PLEXA_ORIENT_TOP_TO_BOTTOM,
       S{"out N->T", "out N->R", "out N->D", "in L->N"}},
      {"an unknown reference: by orientation", g.edge("T", "N"), PLEXA_ORIENT_TOP_TO_BOTTOM,
       S{"out N->D", "in L->N", "out N->T", "out N->R"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(describe(plexa_adjacent_edge_data(n, c.reference, c.orientation)), c.expected)
        << c.what;
  // The reference record keeps angles 0 and the rest lie in (0, 2 pi).
  plexa_vedata_t_t *v = plexa_adjacent_edge_data(n, g.edge("N", "T"), 0);
  ASSERT_EQ(plexa_vedata_size(v), 4);
  EXPECT_EQ(plexa_vedata_get_ptr(v, 0)->angle_mid, 0.0f);
  EXPECT_EQ(plexa_vedata_get_ptr(v, 0)->angle_start, 0.0f);
  for (int i = 1; i < 4; ++i) {
    EXPECT_GT(plexa_vedata_get_ptr(v, i)->angle_mid, 0.0f);
    EXPECT_LT(plexa_vedata_get_ptr(v, i)->angle_mid, 6.2832f);
  }
  plexa_vedata_delete(v);
  EXPECT_EQ(plexa_count_visible_edges(n), 4);
}

TEST(AdjacentEdges, ReversedPredecessorIsOutgoingAndInvisibleEdgesDrop) {
  laid_out g(kStar);
  ASSERT_TRUE(g.ok);
  plexa_node *n = g.node("N");
  plexa_edge *ln = g.edge("L", "N");
  ln->edge_type = 'R';
  EXPECT_EQ(describe(plexa_adjacent_edge_data(n, nullptr, 0)),
            (S{"out N->D", "out N->L", "out N->T", "out N->R"}));
  g.edge("N", "D")->is_invisible = PLEXA_EDGE_NOT_DRAWN;
  EXPECT_EQ(plexa_count_visible_edges(n), 3);
  EXPECT_EQ(describe(plexa_adjacent_edge_data(n, nullptr, 0)).size(), 3u);
}

TEST(AdjacentEdges, AngleOfAPointAtTheCentreIsZero) {
  EXPECT_EQ(plexa_edge_angle(5, 5, 5, 5, 0, 1), 0.0f);
  EXPECT_NEAR(plexa_edge_angle(5, 15, 5, 5, 0, 1), 0.0f, 1e-6);
  EXPECT_NEAR(plexa_edge_angle(-5, 5, 5, 5, 0, 1), 1.5707964f, 1e-5); // left of a downward ref
  EXPECT_NEAR(plexa_edge_angle(5, -5, 5, 5, 0, 1), 3.1415927f, 1e-3);
  EXPECT_NEAR(plexa_edge_angle(15, 5, 5, 5, 0, 1), 4.712389f, 1e-5);
  // Rounding may lift |r - d| / 2 above 1 for opposite directions: no NaN.
  EXPECT_FALSE(std::isnan(plexa_edge_angle(0, -1e-3f, 0, 0, 1e-7f, 1)));
}

TEST(AdjacentEdges, EdgeEndPoint) {
  laid_out g(kStar);
  ASSERT_TRUE(g.ok);
  plexa_node *n = g.node("N");
  plexa_node *t = g.node("T");
  plexa_vedata_t_t *v = plexa_adjacent_edge_data(n, g.edge("N", "T"), 0);
  const plexa_edge_data *d = plexa_vedata_get_ptr(v, 0);
  ASSERT_EQ(d->target_node, t);
  plexa_edge *e = d->start_segment;
  // T's centre at (210, 10).
  t->x_loc = 200, t->y_loc = 0, t->width = 20, t->height = 20;
  struct Case {
    int end_y;
    int32_t x, y;
  } cases[] = {
      {15, 210, 12}, // 5 from the centre: the midpoint (12.5 rounds to even)
      {30, 210, 23}, // 20 from it: 7 toward it
      {10, 210, 10}, // at the centre
  };
  for (const Case &c : cases) {
    e->end_x_loc = 210;
    e->end_y_loc = c.end_y;
    int32_t x = 0, y = 0;
    plexa_edge_end_point(d, t, &x, &y);
    EXPECT_EQ(x, c.x) << c.end_y;
    EXPECT_EQ(y, c.y) << c.end_y;
  }
  // At the source: from the start point toward the source's centre.
  int32_t x = 0, y = 0;
  plexa_edge_end_point(d, n, &x, &y);
  const float cx = n->x_loc + n->width * 0.5f, cy = n->y_loc + n->height * 0.5f;
  const float dist = std::hypot(cx - e->start_x_loc, cy - e->start_y_loc);
  EXPECT_NEAR(std::hypot(x - e->start_x_loc, y - e->start_y_loc), dist <= 7 ? dist / 2 : 7, 0.8);
  plexa_vedata_delete(v);
}

TEST(AdjacentEdges, PickedEdgesAroundASharedNode) {
  // N is tiny: a click on it is near all four edges, which come back around
  // N in angle order. M has two edges: they keep their distance order.
  laid_out g(R"(graph: { title: "g"
  node: { title: "N" loc: { x: 200 y: 200 } width: 4 height: 4 }
  node: { title: "T" loc: { x: 200 y: 0 } width: 4 height: 4 }
  node: { title: "R" loc: { x: 400 y: 200 } width: 4 height: 4 }
  node: { title: "D" loc: { x: 200 y: 400 } width: 4 height: 4 }
  node: { title: "L" loc: { x: 0 y: 200 } width: 4 height: 4 }
  node: { title: "M" loc: { x: 600 y: 600 } width: 4 height: 4 }
  node: { title: "U" loc: { x: 600 y: 300 } width: 4 height: 4 }
  node: { title: "V" loc: { x: 900 y: 600 } width: 4 height: 4 }
  edge: { source: "N" target: "T" }
  edge: { source: "N" target: "R" }
  edge: { source: "N" target: "D" }
  edge: { source: "L" target: "N" }
  edge: { source: "M" target: "U" }
  edge: { source: "M" target: "V" }
})");
  ASSERT_TRUE(g.ok);
  auto records_at = [&](float x, float y) {
    return describe(plexa_edge_data_at_point(plexa_edges_at_point(x, y, 0, 1, g.ctx), x, y, 0, 0,
                                             1000, 1000, 0, 1, g.ctx));
  };
  S around = records_at(202, 202);
  for (std::string &s : around)
    s = s.substr(s.find(' ') + 1); // the follow direction depends on the view
  EXPECT_EQ(around, (S{"N->D", "L->N", "N->T", "N->R"}));
  S two = records_at(603, 602); // nearer M -> V (to the right)
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NE(two[0].find("M->V"), std::string::npos);
  EXPECT_NE(two[1].find("M->U"), std::string::npos);
  EXPECT_EQ(plexa_edge_data_at_point(nullptr, 0, 0, 0, 0, 1, 1, 0, 1, g.ctx), nullptr);
}

TEST(AdjacentEdges, PickedEdgeIsFollowedFromTheEndInView) {
  laid_out g(kStar);
  ASSERT_TRUE(g.ok);
  plexa_edge *nt = g.edge("N", "T");
  const float x = nt->start_x_loc + 1.0f, y = 0.5f * (nt->start_y_loc + nt->end_y_loc);
  // A view around T: followed from T (the target), score below 0.
  plexa_vedata_t_t *v = plexa_edge_data_at_point(plexa_edges_at_point(x, y, 0, 1, g.ctx), x, 40, 150,
                                                 -50, 120, 120, 0, 1, g.ctx);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(plexa_vedata_size(v), 1);
  EXPECT_LT(plexa_vedata_get_ptr(v, 0)->near_factor, 0.0f);
  plexa_vedata_delete(v);
  // A view around N: followed from N.
  v = plexa_edge_data_at_point(plexa_edges_at_point(x, y, 0, 1, g.ctx), x, 190, 150, 150, 120, 120,
                               0, 1, g.ctx);
  ASSERT_NE(v, nullptr);
  EXPECT_GT(plexa_vedata_get_ptr(v, 0)->near_factor, 0.0f);
  plexa_vedata_delete(v);
}
