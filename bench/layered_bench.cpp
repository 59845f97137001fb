// The whole layered pipeline on generated layered graphs of 1,000 and 10,000
// nodes with long edges, loaded from GDL text: the time of the layout and
// each phase's share of it (visible graph, levels, crossing reduction,
// coordinates, edge finishing, drawing preparation), for the default
// settings, Manhattan edges and linear segments.
//
// PLEXA_BENCH_GRAPH_ATTRIBUTES adds graph attributes to every graph.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/driver.h"

namespace {

// Rows of about `width` nodes, listed shuffled; every node gets one to
// three edges down, most to the next row, one in four two to five rows
// further, each near its own place.
std::string layered_gdl(int nodes, unsigned seed, const std::string &settings) {
  std::mt19937 random(seed);
  const int width = nodes <= 1000 ? 40 : 120;
  const int rows = (nodes + width - 1) / width;
  auto title = [](int row, int place) { return "n" + std::to_string(row) + "_" + std::to_string(place); };
  std::vector<std::pair<int, int>> order;
  for (int row = 0; row < rows; row++)
    for (int place = 0; place < std::min(width, nodes - row * width); place++)
      order.push_back({row, place});
  std::shuffle(order.begin(), order.end(), random);
  std::string text = "graph: { title: \"layered\"\n" + settings + "\n";
  if (const char *extra = std::getenv("PLEXA_BENCH_GRAPH_ATTRIBUTES"))
    text += std::string(extra) + "\n";
  for (auto [row, place] : order)
    text += "node: { title: \"" + title(row, place) + "\" }\n";
  for (int row = 0; row + 1 < rows; row++) {
    const int count = std::min(width, nodes - row * width);
    for (int place = 0; place < count; place++) {
      const int out = 1 + static_cast<int>(random() % 3);
      for (int k = 0; k < out; k++) {
        const int span = random() % 4 == 0 ? 2 + static_cast<int>(random() % 4) : 1;
        const int to_row = std::min(rows - 1, row + span);
        const int to_count = std::min(width, nodes - to_row * width);
        const long near = static_cast<long>(place) * to_count / count + static_cast<long>(random() % 9) - 4;
        const long to = std::clamp(near, 0L, static_cast<long>(to_count) - 1);
        text += "edge: { source: \"" + title(row, place) + "\" target: \"" +
                title(to_row, static_cast<int>(to)) + "\" }\n";
      }
    }
  }
  return text + "}\n";
}

using clock_type = std::chrono::steady_clock;

// Seconds spent in each stage of the pipeline: the time from the previous
// observer call (or the start of the pass) to the call after the stage.
struct stage_times {
  double seconds[PLEXA_STAGE_FULL + 1] = {};
  clock_type::time_point last;
  int64_t level_nodes = 0;
};

int record(plexa_context *ctx, int stage, plexa_node *, void *data) {
  auto *t = static_cast<stage_times *>(data);
  const clock_type::time_point now = clock_type::now();
  if (stage > PLEXA_STAGE_PASS && stage <= PLEXA_STAGE_FULL)
    t->seconds[stage] += std::chrono::duration<double>(now - t->last).count();
  if (stage == PLEXA_STAGE_LEVELS) {
    t->level_nodes = 0;
    for (int l = 0; l <= ctx->last_level + 1; l++)
      t->level_nodes += ctx->levels[l].count;
  }
  t->last = clock_type::now();
  return 1;
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void layered_pipeline(benchmark::State &state, const char *settings) {
  static const bool started = plexa_init(nullptr, nullptr) == 1;
  if (!started) {
    state.SkipWithError("the library failed to start");
    return;
  }
  const int nodes = static_cast<int>(state.range(0));
  const std::string text = layered_gdl(nodes, 77, settings);
  stage_times times;
  for (auto _ : state) {
    state.PauseTiming();
    plexa_context *ctx = plexa_context_create();
    if (!ctx || !plexa_load_buffer(ctx, "layered.gdl", text.data(), static_cast<long>(text.size()), 0)) {
      state.SkipWithError("loading failed");
      break;
    }
    plexa_layout_observer observer{PLEXA_STAGE_FULL, record, &times};
    state.ResumeTiming();
    times.last = clock_type::now();
    const int ok = plexa_layout_observed(ctx, &observer);
    state.PauseTiming();
    plexa_context_destroy(ctx);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("layout failed");
      break;
    }
  }
  static const char *const names[] = {"", "fold", "visible", "levels", "crossings", "coords", "edges", "drawing"};
  double total = 0;
  for (int s = PLEXA_STAGE_FOLD; s <= PLEXA_STAGE_FULL; s++)
    total += times.seconds[s];
  for (int s = PLEXA_STAGE_VISIBLE; s <= PLEXA_STAGE_FULL; s++) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters[std::string(names[s]) + "_ms"] = times.seconds[s] * 1000.0 / iterations;
    state.counters[std::string(names[s]) + "_%"] = total > 0 ? 100.0 * times.seconds[s] / total : 0.0;
  }
  state.counters["level_nodes"] = static_cast<double>(times.level_nodes);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}

void BM_LayeredPipeline(benchmark::State &state) { layered_pipeline(state, ""); }
void BM_LayeredPipelineManhattan(benchmark::State &state) { layered_pipeline(state, "manhattanedges: yes"); }
void BM_LayeredPipelineLinearSegments(benchmark::State &state) {
  layered_pipeline(state, "linearsegments: yes");
}

BENCHMARK(BM_LayeredPipeline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LayeredPipelineManhattan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LayeredPipelineLinearSegments)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
