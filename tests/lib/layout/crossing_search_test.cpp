// The crossing search's own counts: every count the search stores for a
// level pair, in the current and in the best table, is the exact number of
// crossings of that table's orders, on
// tables of long edges (many one-end dummy nodes in rising order, fans of
// edges from one node, so that ends share positions) for every crossing
// weight, with and without fast phase 2.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crossing_fixture.h"
#include "layout/crossing_count.h"
#include "layout/crossing_search.h"
#include "layout/crossings.h"

namespace {

using crossing_fixture::Graph;

// Levels of 10 to 40 nodes. Most edges are long (a chain of dummies per
// level between); some nodes send a fan of several edges, to the same node
// or to nodes near each other.
std::unique_ptr<Graph> long_edges(unsigned seed) {
  std::mt19937 random(seed);
  const int levels = 5 + static_cast<int>(random() % 5);
  auto g = std::make_unique<Graph>(levels);
  std::vector<std::vector<plexa_node *>> nodes(static_cast<size_t>(levels));
  int id = 0;
  for (int l = 0; l < levels; l++) {
    const int width = 10 + static_cast<int>(random() % 31);
    for (int i = 0; i < width; i++) {
      nodes[static_cast<size_t>(l)].push_back(g->node(l, "n" + std::to_string(id++)));
    }
  }
  for (int l = 0; l + 1 < levels; l++) {
    for (plexa_node *from : nodes[static_cast<size_t>(l)]) {
      const int fan = random() % 6 == 0 ? 2 + static_cast<int>(random() % 4) : 1;
      const int span = 1 + static_cast<int>(random() % static_cast<unsigned>(levels - 1 - l));
      auto &low = nodes[static_cast<size_t>(l + span)];
      const size_t at = random() % low.size();
      for (int k = 0; k < fan; k++) {
        g->long_edge(from, low[(at + random() % 3) % low.size()]);
      }
    }
  }
  return g;
}

// The table as the phase hands it to the search: work and best orders
// equal, every pair counted.
void prepare(Graph &g, int crossing_weight, int fast_phase2) {
  g.finish();
  g.make_work_table(false);
  plexa_context *ctx = g.ctx;
  for (int l = 0; l <= ctx->last_level + 1; l++) {
    plexa_node_list *best = ctx->levels[l].order;
    for (plexa_node_list *c = ctx->work_levels[l].order; c; c = c->next, best = best->next) {
      best->node = c->node;
      best->node->horizontal_order = -1;
    }
  }
  ctx->top_graph->crossing_weight = crossing_weight;
  ctx->top_graph->fast_crossing_phase2 = fast_phase2;
  ASSERT_EQ(plexa_count_all_crossings(ctx), 1);
  for (int l = 0; l <= ctx->last_level + 1; l++) {
    ctx->levels[l].crossings = ctx->work_levels[l].crossings;
  }
  ctx->best_crossings = plexa_total_crossings(ctx);
  ctx->cross_equal_step = 0;
  ctx->cross_iterations = 0;
  ctx->cross_phase1_active = 1;
}

TEST(CrossingSearch, StoredCountsAreTheCrossingsOfTheOrdersLeft) {
  const int before = plexa_crossing_search_lanes(1, 0);
  for (unsigned seed = 1; seed <= 40; seed++) {
    const int weight = static_cast<int>(seed % 4), fast = seed % 5 == 0;
    SCOPED_TRACE(testing::Message() << "seed " << seed << " weight " << weight);
    auto g = long_edges(seed);
    prepare(*g, weight, fast);
    plexa_context *ctx = g->ctx;
    const int64_t start = ctx->best_crossings;
    ASSERT_EQ(plexa_crossing_search(ctx), 1);
    auto expect_counted = [ctx](const char *table) {
      for (int l = 0; l <= ctx->last_level; l++) {
        const int64_t stored = ctx->work_levels[l].crossings;
        EXPECT_EQ(stored, plexa_count_crossings(l, ctx)) << table << " pair " << l;
      }
    };
    expect_counted("work");
    EXPECT_LE(ctx->best_crossings, start);
    ASSERT_EQ(plexa_crossing_restore(ctx), 1); // the best order into the work table
    expect_counted("best");
    EXPECT_EQ(plexa_total_crossings(ctx), ctx->best_crossings);
  }
  plexa_crossing_search_lanes(before, -1);
}

} // namespace
