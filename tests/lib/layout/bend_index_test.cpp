// The bend index of edge finishing answers every bend limit exactly as the
// walk over the level's nodes, on wide rows of boxes, rhombs, triangles and
// anchor nodes with edges in every direction, before and after bends change.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "layout/bend_index.h"
#include "layout/coords.h"
#include "lib/layout/coord_fixture.h"

using coord_test::level_graph;

namespace {

// Compares the bend index with the plain walk on generated graphs of two levels. A seeded
// generator drives the construction of a row of nodes above and one below, with edges between them
// and bends on the edges. Each test then builds the level index, builds one bend index for the
// upper row and one for the lower, and asks both for the limit of every edge, with the walk's
// answer as the reference. The bend indexes are plain structs that the tests free themselves,
// while the graph goes with its fixture.
struct random_source {
  uint64_t state;
  int below(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Takes the high 31 bits, since the low bits of such a generator repeat after short periods.
    // The result lies in 0 to n - 1, and n must be positive.
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

struct wide_gap {
  level_graph lg{2};
  std::vector<plexa_edge *> edges;

  wide_gap(uint64_t seed, int width) {
    random_source r{seed};
    // The box stands twice, so about half of the nodes are boxes and a quarter each are rhombs and
    // triangles.
    const int kinds[] = {PLEXA_SHAPE_BOX, PLEXA_SHAPE_BOX, PLEXA_SHAPE_RHOMB, PLEXA_SHAPE_TRIANGLE};
    for (int level = 0; level < 2; level++)
      for (int i = 0; i < width; i++) {
        plexa_node *n = lg.node(level, 2 + r.below(40), 2 + r.below(50), kinds[r.below(4)]);
        if (r.below(12) == 0)
          n->anchor_dummy = 1;
      }
    // A hub on each level with many edges, and random edges.
    for (int i = 0; i < width; i++) {
      // Upper node width / 2 reaches each lower node, and lower node width / 3 is reached from
      // each upper one. The two hubs are therefore joined at least twice, which brings parallel
      // edges into the test.
      edges.push_back(lg.edge(lg.rows[0][width / 2], lg.rows[1][i]));
      edges.push_back(lg.edge(lg.rows[0][i], lg.rows[1][width / 3]));
      if (r.below(2))
        edges.push_back(lg.edge(lg.rows[0][r.below(width)], lg.rows[1][r.below(width)]));
    }
    // Must follow the last edge, because the outermost edges of each node are read from the
    // finished adjacency lists.
    lg.finish();
    for (int level = 0; level < 2; level++) {
      int x = r.below(30);
      for (plexa_node *n : lg.rows[level]) {
        n->x_loc = x;
        n->y_loc = level * 200 + r.below(20);
        // The gap is 0 to 24, so nodes may touch but never overlap, and x grows along the row.
        x += n->width + r.below(25);
      }
    }
    for (plexa_edge *e : edges) {
      e->start_x_loc = e->start->x_loc + r.below(e->start->width + 1);
      e->start_y_loc = e->start->y_loc + e->start->height;
      e->end_x_loc = e->end->x_loc + r.below(e->end->width + 1);
      e->end_y_loc = e->end->y_loc;
      e->bend_top_x_loc = e->start_x_loc;
      e->bend_bot_x_loc = e->end_x_loc;
      // About two thirds of the bends stay at the node. Upper nodes end at y 70 at the latest, so
      // a top bend reaches 129 at most, while a bottom bend starts at 200 - 59 = 141 or lower
      // down.
      e->bend_top_y_loc = e->start_y_loc + (r.below(3) ? 0 : r.below(60));
      e->bend_bot_y_loc = e->end_y_loc - (r.below(3) ? 0 : r.below(60));
      e->arrow_size[0] = r.below(20);
      e->arrow_size[1] = r.below(20);
    }
  }
};

void expect_same_limits(wide_gap &g, plexa_bend_index *upper, plexa_bend_index *lower,
                        const char *when) {
  for (const plexa_edge *e : g.edges) {
    EXPECT_EQ(plexa_bend_index_query(upper, e, g.lg.ctx), plexa_bend_walk(e, 1, g.lg.ctx)) << when;
    EXPECT_EQ(plexa_bend_index_query(lower, e, g.lg.ctx), plexa_bend_walk(e, 0, g.lg.ctx)) << when;
  }
}

TEST(BendIndex, AnswersAsTheWalkOnWideRows) {
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u})
    for (int width : {plexa_bend_index_min_width, 150, 400}) {
      wide_gap g(seed, width);
      ASSERT_TRUE(plexa_level_index_build(g.lg.ctx));
      // Set before the bend indexes are built and left alone afterwards, so index and walk see the
      // same spacing, 5 to 9 over the seeds.
      g.lg.g->xlspace = 4 + static_cast<int>(seed);
      plexa_bend_index upper, lower;
      ASSERT_TRUE(plexa_bend_index_build(&upper, 0, 1, g.lg.ctx));
      ASSERT_TRUE(plexa_bend_index_build(&lower, 1, 0, g.lg.ctx));
      // Without leaves the queries would fall back to the walk, and the comparison would prove
      // nothing.
      EXPECT_GT(upper.leaves, 0);
      expect_same_limits(g, &upper, &lower, "as built");
      // Bends of the outermost edges move; the index follows its updates.
      random_source r{seed * 77};
      for (plexa_edge *e : g.edges)
        if (r.below(3) == 0) {
          e->bend_top_y_loc = e->start_y_loc + r.below(80);
          e->bend_bot_y_loc = e->end_y_loc - r.below(80);
          // The new bends are written first, then each index is told of the node in its own row:
          // the start for the upper, the end for the lower.
          plexa_bend_index_update(&upper, e->start, g.lg.ctx);
          plexa_bend_index_update(&lower, e->end, g.lg.ctx);
        }
      expect_same_limits(g, &upper, &lower, "after updates");
      plexa_bend_index_free(&upper);
      plexa_bend_index_free(&lower);
    }
}

// Bounded, the index answers the walk's limit where it passes the bound and
// the bound elsewhere, on either side of every limit, indexed or walked.
TEST(BendIndex, ABoundedQueryAnswersTheLimitBeyondTheBound) {
  for (uint64_t seed : {11u, 12u})
    for (int width : {10, 150}) {
      wide_gap g(seed, width);
      ASSERT_TRUE(plexa_level_index_build(g.lg.ctx));
      plexa_bend_index upper, lower;
      ASSERT_TRUE(plexa_bend_index_build(&upper, 0, 1, g.lg.ctx));
      ASSERT_TRUE(plexa_bend_index_build(&lower, 1, 0, g.lg.ctx));
      EXPECT_EQ(upper.leaves > 0, width >= plexa_bend_index_min_width);
      random_source r{seed};
      for (const plexa_edge *e : g.edges) {
        const int up = plexa_bend_walk(e, 1, g.lg.ctx), down = plexa_bend_walk(e, 0, g.lg.ctx);
        // Both limits serve as the base, so each index also meets bounds near the other side's
        // limit.
        for (int64_t d : {-1000, -1, 0, 1, 1000})
          for (int walked : {up, down}) {
            // The sum is formed in 64 bits because a limit may lie near the ends of int. The
            // random part spreads d = 0 over -1 to 1.
            const int bound = plexa_clamp_int(static_cast<int64_t>(walked) + d + r.below(3) - 1);
            // The upper limit is a maximum, the lower a minimum. With up = 120, bound 119 gives
            // 120 and bound 121 gives 121; with down = 80, bound 81 gives 80 and bound 79 gives
            // 79.
            EXPECT_EQ(plexa_bend_index_query_beyond(&upper, e, bound, g.lg.ctx), std::max(up, bound));
            EXPECT_EQ(plexa_bend_index_query_beyond(&lower, e, bound, g.lg.ctx), std::min(down, bound));
          }
        for (int bound : {INT_MIN, INT_MAX}) {
          EXPECT_EQ(plexa_bend_index_query_beyond(&upper, e, bound, g.lg.ctx), std::max(up, bound));
          EXPECT_EQ(plexa_bend_index_query_beyond(&lower, e, bound, g.lg.ctx), std::min(down, bound));
        }
      }
      plexa_bend_index_free(&upper);
      plexa_bend_index_free(&lower);
    }
}

// A row whose nodes overlap out of order (which coordinate assignment never
// leaves) is walked.
TEST(BendIndex, AnUnorderedRowIsWalked) {
  wide_gap g(9, 100);
  ASSERT_TRUE(plexa_level_index_build(g.lg.ctx));
  // Node 10 now lies to the right of nodes 11 to 59. Only the lower row is disturbed, so the upper
  // one must still get its leaves.
  g.lg.rows[1][10]->x_loc = g.lg.rows[1][60]->x_loc;
  plexa_bend_index upper, lower;
  ASSERT_TRUE(plexa_bend_index_build(&upper, 0, 1, g.lg.ctx));
  ASSERT_TRUE(plexa_bend_index_build(&lower, 1, 0, g.lg.ctx));
  EXPECT_GT(upper.leaves, 0);
  EXPECT_EQ(lower.leaves, 0);
  expect_same_limits(g, &upper, &lower, "unordered");
  plexa_bend_index_free(&upper);
  plexa_bend_index_free(&lower);
}

} // namespace
