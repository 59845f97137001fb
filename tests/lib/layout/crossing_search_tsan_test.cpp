// The crossing search with its second lane (the steps above and below a
// rotated level on their own thread): the same orders as in one lane, for
// every crossing weight, with and without fast phase 2 and horizontal
// orders, whether the threads hand over by spinning or by blocking. Also
// run in the ThreadSanitizer build.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crossing_fixture.h"
#include "layout/crossing_search.h"
#include "layout/crossings.h"

namespace {

using crossing_fixture::Graph;

// Levels of 20 to 40 nodes with edges mostly to the next level and some
// long ones, so that phase 2 rotates many levels in the middle of the table.
std::unique_ptr<Graph> layered(unsigned seed, int crossing_weight, int fast_phase2) {
  std::mt19937 random(seed);
  const int levels = 10 + static_cast<int>(random() % 4);
  auto g = std::make_unique<Graph>(levels);
  std::vector<std::vector<plexa_node *>> nodes(static_cast<size_t>(levels));
  int id = 0;
  for (int l = 0; l < levels; l++) {
    const int width = 20 + static_cast<int>(random() % 21);
    for (int i = 0; i < width; i++) {
      plexa_node *n = g->node(l, "n" + std::to_string(id++));
      if (random() % 16 == 0) {
        n->horizontal_order = static_cast<int>(random() % 5);
      }
      nodes[static_cast<size_t>(l)].push_back(n);
    }
  }
  for (int l = 0; l + 1 < levels; l++) {
    for (plexa_node *from : nodes[static_cast<size_t>(l)]) {
      const int out = 1 + static_cast<int>(random() % 2);
      for (int k = 0; k < out; k++) {
        const int span = random() % 5 == 0 ? 2 : 1;
        const int to = l + span < levels ? l + span : levels - 1;
        auto &low = nodes[static_cast<size_t>(to)];
        g->long_edge(from, low[random() % low.size()]);
      }
    }
  }
  g->ctx->top_graph->crossing_weight = crossing_weight;
  g->ctx->top_graph->fast_crossing_phase2 = fast_phase2;
  return g;
}

std::vector<std::vector<std::string>> orders_after_search(unsigned seed, int crossing_weight,
                                                          int fast_phase2, int lanes) {
  const int before = plexa_crossing_search_lanes(lanes, 0);
  auto g = layered(seed, crossing_weight, fast_phase2);
  g->finish();
  EXPECT_EQ(plexa_reduce_crossings(g->ctx), 1);
  plexa_crossing_search_lanes(before, -1);
  std::vector<std::vector<std::string>> orders;
  for (int l = 0; l <= g->ctx->last_level; l++) {
    orders.push_back(g->order(l));
  }
  return orders;
}

TEST(CrossingSearchLanes, TwoLanesGiveTheOrdersOfOne) {
  for (unsigned seed = 1; seed <= 6; seed++) {
    for (int weight = 0; weight < 4; weight++) {
      const int fast = seed % 3 == 0;
      SCOPED_TRACE(testing::Message() << "seed " << seed << " weight " << weight);
      EXPECT_EQ(orders_after_search(seed, weight, fast, 2),
                orders_after_search(seed, weight, fast, 1));
    }
  }
}

// With no spinning every hand-over blocks on the condition variables: a
// lost wake-up would hang here, a missing order between the threads shows
// in the ThreadSanitizer build.
TEST(CrossingSearchLanes, BlockingHandOversGiveTheOrdersOfOne) {
  const int spin = plexa_crossing_search_spin(0);
  for (unsigned seed = 7; seed <= 9; seed++) {
    for (int weight = 0; weight < 4; weight++) {
      const int fast = seed % 3 == 0;
      SCOPED_TRACE(testing::Message() << "seed " << seed << " weight " << weight);
      EXPECT_EQ(orders_after_search(seed, weight, fast, 2),
                orders_after_search(seed, weight, fast, 1));
    }
  }
  plexa_crossing_search_spin(spin);
}

} // namespace
