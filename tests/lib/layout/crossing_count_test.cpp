// Crossing counts between two levels against a pair-by-pair recount.

#include <gtest/gtest.h>

#include <random>

#include "crossing_fixture.h"
#include "layout/check_crossings.h"
#include "layout/crossing_count.h"

namespace {

using crossing_fixture::Graph;

// A level pair given by its two widths and its edges as index pairs, with the number of edge pairs
// expected to cross. Two edges cross only when their upper and lower indices run in strictly
// opposite directions, so edges sharing an end add nothing.
struct PairCase {
  const char *name;
  int upper, lower;                      // level widths
  std::vector<std::pair<int, int>> edges; // (upper index, lower index)
  int64_t crossings;
};

// The fixture appends each node to the right of its level, so entry i of the result is the i-th
// node from the left. Edges can therefore be given by index.
std::vector<plexa_node *> fill_level(Graph &g, int level, int width, const char *prefix) {
  std::vector<plexa_node *> nodes;
  for (int i = 0; i < width; i++) {
    nodes.push_back(g.node(level, prefix + std::to_string(i)));
  }
  return nodes;
}

// Needs the level table that finish() builds. With the default bound of -1 the tests expect the
// full count.
int64_t count_levels(Graph &g, int level, int64_t bound = -1, int skip_invisible = 0) {
  return plexa_count_table_crossings(g.ctx->levels, level, bound, skip_invisible, g.ctx);
}

TEST(CrossingCount, SmallPairs) {
  // In "wide upper", for example, each of the edges (0,1) and (2,1) crosses both (3,0) and (4,0),
  // which makes 4. The complete 3x3 graph has 3 pairs of upper nodes times 3 pairs of lower nodes,
  // so 9.
  const PairCase cases[] = {
      {"crossed pair", 2, 2, {{0, 1}, {1, 0}}, 1},
      {"shared source", 1, 3, {{0, 0}, {0, 2}, {0, 1}}, 0},
      {"shared target", 3, 1, {{0, 0}, {1, 0}, {2, 0}}, 0},
      {"parallel multi-edges", 2, 2, {{0, 1}, {0, 1}, {0, 1}}, 0},
      {"multi-edge crossed", 2, 2, {{0, 1}, {0, 1}, {1, 0}}, 2},
      {"empty lower level", 3, 0, {}, 0},
      {"complete 3x3", 3, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}, 9},
      {"reversed 4", 4, 4, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}, 6},
      {"wide upper", 5, 2, {{0, 1}, {4, 0}, {2, 1}, {3, 0}}, 4},
  };
  for (const PairCase &c : cases) {
    SCOPED_TRACE(c.name);
    Graph g(2);
    auto upper = fill_level(g, 0, c.upper, "u");
    auto lower = fill_level(g, 1, c.lower, "w");
    for (auto [u, w] : c.edges) {
      g.edge(upper[u], lower[w]);
    }
    g.finish();
    EXPECT_EQ(count_levels(g, 0), c.crossings);
    EXPECT_EQ(plexa_crossings_recount(g.ctx->levels, 0), c.crossings);
    // The table holds one zeroed entry past the last level, so counting from level 1 finds no
    // lower nodes.
    EXPECT_EQ(count_levels(g, 1), 0); // against the empty sentinel
  }
}

TEST(CrossingCount, RandomPairsMatchTheRecount) {
  // The fixed seed repeats the same graphs on every run, so a reported round can be reproduced.
  std::mt19937 random(12345);
  for (int round = 0; round < 300; round++) {
    const int k1 = 1 + static_cast<int>(random() % 12);
    const int k2 = 1 + static_cast<int>(random() % 12);
    const int edges = static_cast<int>(random() % 40);
    Graph g(2);
    auto upper = fill_level(g, 0, k1, "u");
    auto lower = fill_level(g, 1, k2, "w");
    for (int i = 0; i < edges; i++) {
      // Ends are drawn independently, so parallel edges occur too.
      plexa_edge *e = g.edge(upper[random() % k1], lower[random() % k2]);
      if (random() % 5 == 0) {
        e->line_style = PLEXA_LINE_INVISIBLE;
      }
    }
    g.finish();
    // The brute force ignores line styles, so this number includes the invisible edges.
    const int64_t expected = crossing_fixture::brute_force(g.ctx->levels, 0);
    ASSERT_EQ(count_levels(g, 0), expected) << "round " << round;
    ASSERT_EQ(plexa_crossings_recount(g.ctx->levels, 0), expected);

    // Without invisible edges: the same count over a graph without them.
    int64_t visible = 0;
    {
      std::vector<std::pair<int, int>> pairs;
      int i = 0;
      for (plexa_node_list *c = g.ctx->levels[0].order; c; c = c->next, i++) {
        for (plexa_adjacency_edge *a = c->node->succ; a; a = a->next) {
          if (a->edge->line_style != PLEXA_LINE_INVISIBLE) {
            // The fixture never sets position; this relies on the count above having left each
            // lower node's index there.
            pairs.push_back({i, a->edge->end->position});
          }
        }
      }
      for (size_t x = 0; x < pairs.size(); x++) {
        for (size_t y = x + 1; y < pairs.size(); y++) {
          const int du = pairs[x].first - pairs[y].first, dl = pairs[x].second - pairs[y].second;
          // Edges (0,2) and (1,0) give du = -1 and dl = 2, one crossing. A difference of 0 means a
          // shared end and adds nothing.
          visible += (du < 0 && dl > 0) || (du > 0 && dl < 0);
        }
      }
    }
    ASSERT_EQ(count_levels(g, 0, -1, 1), visible);
  }
}

TEST(CrossingCount, LeavesPositionsAndSortedAdjacency) {
  Graph g(2);
  auto upper = fill_level(g, 0, 3, "u");
  auto lower = fill_level(g, 1, 3, "w");
  plexa_edge *a = g.edge(upper[0], lower[2]);
  plexa_edge *b = g.edge(upper[0], lower[0]);
  plexa_edge *c = g.edge(upper[2], lower[0]);
  plexa_edge *d = g.edge(upper[1], lower[0]);
  g.finish();
  // Edge a, going to position 2, crosses c and d, which both go to position 0 from further right.
  EXPECT_EQ(count_levels(g, 0), 2);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(upper[i]->position, i);
    EXPECT_EQ(lower[i]->position, i);
  }
  // upper[0]'s edges by target position; lower[0]'s by source position.
  EXPECT_EQ(upper[0]->succ->edge, b);
  // Edge a was added before b, so this order shows that the count sorted the list.
  EXPECT_EQ(upper[0]->succ->next->edge, a);
  EXPECT_EQ(lower[0]->pred->edge, b);
  EXPECT_EQ(lower[0]->pred->next->edge, d);
  // The edges were added as b, c, d; sorting by source position puts d, from upper[1], before c,
  // from upper[2].
  EXPECT_EQ(lower[0]->pred->next->next->edge, c);
}

TEST(CrossingCount, BoundStopsEarlyAndInvisibleEdgesDoNotCount) {
  Graph g(2);
  auto upper = fill_level(g, 0, 4, "u");
  auto lower = fill_level(g, 1, 4, "w");
  for (int i = 0; i < 4; i++) {
    g.edge(upper[i], lower[3 - i]); // 6 crossings
  }
  g.finish();
  EXPECT_EQ(count_levels(g, 0, 100), 6);
  // Bound 0: the scan stops after the first node that adds a crossing; its
  // count is above 0 and at most the full count.
  const int64_t early = count_levels(g, 0, 0);
  EXPECT_GT(early, 0);
  // A complete scan would return 6, so a smaller result shows that it ended early.
  EXPECT_LT(early, 6);
  upper[1]->succ->edge->line_style = PLEXA_LINE_INVISIBLE;
  // The hidden edge crossed each of the other three; those still cross one another, leaving 6 - 3
  // = 3.
  EXPECT_EQ(count_levels(g, 0, 100, 1), 3);
  EXPECT_EQ(count_levels(g, 0), 6); // the full count keeps invisible edges
}

TEST(CrossingCount, DensePairPassesThirtyOneBits) {
  // Complete bipartite 310 x 310 with one edge per pair: C(310,2)^2 crossings.
  const int n = 310;
  Graph g(2);
  auto upper = fill_level(g, 0, n, "u");
  auto lower = fill_level(g, 1, n, "w");
  for (plexa_node *u : upper) {
    for (plexa_node *w : lower) {
      g.edge(u, w);
    }
  }
  g.finish();
  const int64_t pairs = static_cast<int64_t>(n) * (n - 1) / 2;
  // Here pairs is 47,895 and its square 2,293,931,025, just past the 32-bit limit of
  // 2,147,483,647. A smaller n could leave the test passing without reaching that range.
  EXPECT_GT(pairs * pairs, INT32_MAX);
  EXPECT_EQ(count_levels(g, 0), pairs * pairs);
  EXPECT_EQ(plexa_crossings_recount(g.ctx->levels, 0), pairs * pairs);
}

} // namespace
