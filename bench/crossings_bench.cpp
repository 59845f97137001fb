// Crossing reduction on generated layered graphs of 1,000, 10,000 and 50,000
// nodes with long edges (split into dummy chains, as the level phase leaves
// them). Reports the time of the phase, the peak resident memory of the
// process, and the crossings before the search and after the phase.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "gdl/entry.h"
#include "layout/cross_tree.h"
#include "layout/crossings.h"
#include "layout/driver.h"
#include "lib/layout/crossing_fixture.h"

namespace {

// Levels of about `width` nodes; every node gets one to three edges down,
// most to the next level, one in four two to five levels further (long
// edges), each to a node near its own place in a hidden good order. The
// levels are handed over shuffled, so the phase has to find that order.
std::unique_ptr<crossing_fixture::Graph> layered_graph(int nodes, unsigned seed) {
  std::mt19937 random(seed);
  const int width = nodes <= 1000 ? 40 : (nodes <= 10000 ? 120 : 250);
  const int levels = (nodes + width - 1) / width;
  auto g = std::make_unique<crossing_fixture::Graph>(levels);
  // level_nodes[l][i]: the node at place i of the hidden order.
  std::vector<std::vector<plexa_node *>> level_nodes(static_cast<size_t>(levels));
  for (int level = 0; level < levels; level++) {
    const int count = std::min(width, nodes - level * width);
    std::vector<int> places(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
      places[static_cast<size_t>(i)] = i;
    }
    std::shuffle(places.begin(), places.end(), random);
    auto &row = level_nodes[static_cast<size_t>(level)];
    row.resize(static_cast<size_t>(count));
    for (int place : places) {
      row[static_cast<size_t>(place)] =
          g->node(level, "n" + std::to_string(level) + "_" + std::to_string(place));
    }
  }
  for (int level = 0; level + 1 < levels; level++) {
    const auto &row = level_nodes[static_cast<size_t>(level)];
    for (size_t i = 0; i < row.size(); i++) {
      const int out = 1 + static_cast<int>(random() % 3);
      for (int k = 0; k < out; k++) {
        const int span = random() % 4 == 0 ? 2 + static_cast<int>(random() % 4) : 1;
        const auto &targets = level_nodes[static_cast<size_t>(std::min(levels - 1, level + span))];
        const long near = static_cast<long>(i * targets.size() / row.size()) +
                          static_cast<long>(random() % 9) - 4;
        const long index = std::clamp(near, 0L, static_cast<long>(targets.size()) - 1);
        g->long_edge(row[i], targets[static_cast<size_t>(index)]);
      }
    }
  }
  g->finish();
  return g;
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ReduceCrossings(benchmark::State &state) {
  const int nodes = static_cast<int>(state.range(0));
  int64_t before = 0, after = 0, level_nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = layered_graph(nodes, 2024);
    level_nodes = 0;
    for (int l = 0; l <= g->ctx->last_level; l++) {
      level_nodes += g->ctx->levels[l].count;
    }
    state.ResumeTiming();
    if (!plexa_reduce_crossings(g->ctx)) {
      state.SkipWithError("crossing reduction failed");
      break;
    }
    state.PauseTiming();
    before = g->ctx->cross_search_crossings; // after the search, before refinements
    after = g->total_stored();
    g.reset();
    state.ResumeTiming();
  }
  state.counters["level_nodes"] = static_cast<double>(level_nodes);
  state.counters["crossings"] = static_cast<double>(after);
  state.counters["after_search"] = static_cast<double>(before);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}

BENCHMARK(BM_ReduceCrossings)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same kind of graph as GDL text, loaded and laid out by the whole
// pipeline up to the level phase, and up to crossing reduction: the
// difference is the phase with the level phase's own table (its dummy chains,
// near-edge groups and leaders).
std::string layered_gdl(int nodes, unsigned seed) {
  std::mt19937 random(seed);
  const int width = nodes <= 1000 ? 40 : (nodes <= 10000 ? 120 : 250);
  const int rows = (nodes + width - 1) / width;
  auto title = [](int row, int place) {
    return "n" + std::to_string(row) + "_" + std::to_string(place);
  };
  std::vector<std::pair<int, int>> order;
  for (int row = 0; row < rows; row++) {
    for (int place = 0; place < std::min(width, nodes - row * width); place++) {
      order.push_back({row, place});
    }
  }
  std::shuffle(order.begin(), order.end(), random);
  std::string text = "graph: { title: \"layered\"\n";
  // PLEXA_BENCH_GRAPH_ATTRIBUTES adds graph attributes, for comparing the
  // settings that bound the search ("fastcrossingphase2: yes" and others).
  if (const char *extra = std::getenv("PLEXA_BENCH_GRAPH_ATTRIBUTES")) {
    text += extra;
    text += "\n";
  }
  for (auto [row, place] : order) {
    text += "node: { title: \"" + title(row, place) + "\" }\n";
  }
  for (int row = 0; row + 1 < rows; row++) {
    const int count = std::min(width, nodes - row * width);
    for (int place = 0; place < count; place++) {
      const int out = 1 + static_cast<int>(random() % 3);
      for (int k = 0; k < out; k++) {
        const int span = random() % 4 == 0 ? 2 + static_cast<int>(random() % 4) : 1;
        const int to_row = std::min(rows - 1, row + span);
        const int to_count = std::min(width, nodes - to_row * width);
        const long near = static_cast<long>(place) * to_count / count +
                          static_cast<long>(random() % 9) - 4;
        const long to = std::clamp(near, 0L, static_cast<long>(to_count) - 1);
        text += "edge: { source: \"" + title(row, place) + "\" target: \"" +
                title(to_row, static_cast<int>(to)) + "\" }\n";
      }
    }
  }
  return text + "}\n";
}

struct CrossingStage {
  int64_t crossings = 0;
  int64_t level_nodes = 0;
};

int record_crossings(plexa_context *ctx, int stage, plexa_node *, void *data) {
  auto *seen = static_cast<CrossingStage *>(data);
  if (stage == PLEXA_STAGE_LEVELS || stage == PLEXA_STAGE_CROSSINGS) {
    seen->crossings = 0;
    seen->level_nodes = 0;
    for (int l = 0; l <= ctx->last_level; l++) {
      seen->crossings += stage == PLEXA_STAGE_CROSSINGS ? ctx->levels[l].crossings : 0;
      seen->level_nodes += ctx->levels[l].count;
    }
  }
  return 1;
}

void loaded_layout(benchmark::State &state, int stop) {
  crossing_fixture::init_library();
  const int nodes = static_cast<int>(state.range(0));
  const std::string text = layered_gdl(nodes, 77);
  CrossingStage seen;
  for (auto _ : state) {
    state.PauseTiming();
    plexa_context *ctx = plexa_context_create();
    if (!ctx ||
        !plexa_load_buffer(ctx, "layered.gdl", text.data(), static_cast<long>(text.size()), 0)) {
      state.SkipWithError("loading failed");
      break;
    }
    plexa_layout_observer observer{stop, record_crossings, &seen};
    state.ResumeTiming();
    const int ok = plexa_layout_observed(ctx, &observer);
    state.PauseTiming();
    plexa_context_destroy(ctx);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("layout failed");
      break;
    }
  }
  state.counters["level_nodes"] = static_cast<double>(seen.level_nodes);
  if (stop == PLEXA_STAGE_CROSSINGS) {
    state.counters["crossings"] = static_cast<double>(seen.crossings);
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}

void BM_LoadedToLevels(benchmark::State &state) { loaded_layout(state, PLEXA_STAGE_LEVELS); }
void BM_LoadedToCrossings(benchmark::State &state) {
  loaded_layout(state, PLEXA_STAGE_CROSSINGS);
}

BENCHMARK(BM_LoadedToLevels)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LoadedToCrossings)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One count of a sequence of ends as the crossing search's steps make them:
// about 1.7 ends per node of a level `width` wide, either nearly in order
// (a level just sorted by its weights: each end near its place, within
// nine) or in no order (the old order of an owed count, against a moved
// neighbour). Arguments: width, in order (1) or not (0), register-topped
// tree allowed (1) or the eight-way one (0); the time is per end.
void BM_CountSequence(benchmark::State &state) {
  const int width = static_cast<int>(state.range(0));
  const bool in_order = state.range(1) != 0;
  const int m = width * 17 / 10;
  std::mt19937 random(11);
  std::vector<int> ends(static_cast<size_t>(m));
  for (int i = 0; i < m; i++) {
    const long place = static_cast<long>(i) * width / m + static_cast<long>(random() % 9) - 4;
    ends[static_cast<size_t>(i)] = in_order ? static_cast<int>(std::clamp(place, 0L, long{width} - 1))
                                            : static_cast<int>(random() % static_cast<unsigned>(width));
  }
  std::vector<unsigned char> memory(plexa_cross_tree::bytes_for(width));
  const int before = plexa_cross_tree::allow_topped(static_cast<int>(state.range(2)));
  int64_t crossings = 0;
  for (auto _ : state) {
    crossings = plexa_cross_tree::count_sequence(memory.data(), width, ends.data(), m, 0, INT64_MAX);
    benchmark::DoNotOptimize(crossings);
  }
  plexa_cross_tree::allow_topped(before);
  state.SetItemsProcessed(state.iterations() * m);
  state.counters["crossings"] = static_cast<double>(crossings);
}

BENCHMARK(BM_CountSequence)->ArgsProduct({{700, 15000}, {1, 0}, {1, 0}});

} // namespace

BENCHMARK_MAIN();
