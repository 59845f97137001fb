// The whole pipeline, from GDL text to a drawing ready for a renderer: load,
// then every stage of the layout, on
//   - generated layered graphs with long edges (BM_Layered, 1,000 to 50,000
//     nodes with five edges a node: 50,000 nodes have 250,000 edges; the
//     sizes between show how the time grows),
//   - a generated call graph (BM_CallGraph, 15,000 functions and 80,000
//     calls, many of them repeated, some recursive, many long), with two
//     smaller ones and one twice as large of the same shape to show how the
//     time grows; once
//     without cycles but the recursive calls (cyclic:0), once with callbacks
//     to callers (cyclic:1),
//   - one node of degree 50,000 and nothing else (BM_HighDegree, its
//     edges all in or all out),
//   - the example graphs of the repository (BM_Example/NAME, every
//     examples/*.gdl), and any other graph named on the command line
//     (BM_File/NAME).
//
// Per case the counters give the time of each stage in milliseconds (load,
// fold, visible, levels, crossings, coords, edges, drawing; a stage's time is
// summed over every graph laid out: boxed subgraphs, passes), the layout's
// figures (nodes, edges, levels, dummy nodes, layout-time nodes, crossings of the
// layered layout after crossing reduction, summed over the graphs laid out),
// the heap peak of load and layout (heap_peak_MB, above what was held
// before loading) and what the laid-out context keeps (heap_kept_MB), and
// the process's peak resident size so far (rss_peak_MB: meaningful for the
// largest case run in a process). The time column is load + layout, measured
// by the benchmark itself; counting the crossings is left out of it.
//
//   bench_pipeline_bench --benchmark_filter=Layered/nodes:10000/
//   bench_pipeline_bench --benchmark_filter=-nodes:50000     (all but the largest)
//   bench_pipeline_bench --gdl_dir=DIR --gdl_file=FILE --benchmark_filter=File
//
// --examples_dir=DIR reads the example graphs from DIR instead of the
// source tree's examples/ folder; --dump_gdl=DIR writes the generated graphs
// there as their cases run; --write_gdl=DIR writes every generated graph
// there and runs nothing; --trace_stages writes the end of every stage to stderr;
// --stop_at=STAGE ends every layout after that stage;
// --search_lanes=1 keeps the crossing search on one thread (2, the default,
// lets its phase 2 use a second one on large graphs); --search_min_ids=N
// gives the second one to graphs of N level nodes and more (the library's
// default otherwise). Cases of 10,000 nodes and more run one iteration. The
// library's messages go to the recording services of the tests (messages
// counter).

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/crossing_count.h"
#include "layout/crossing_search.h"
#include "call_graphs.h"
#include "layout/driver.h"
#include "support/services.h"

#include "heap_counter.h"

namespace {

// ---------------------------------------------------------------------------
// Generated graphs.

// The fixed generator and the line writer of the call graphs, so that every
// run and every standard library writes the same text.
using call_graphs::append;
using call_graphs::generator;

// PLEXA_BENCH_GRAPH_ATTRIBUTES adds graph attributes to every generated
// graph ("layoutalgorithm: minbackward", "crossingphase2: no", ...).
std::string extra_graph_attributes() {
  const char *extra = std::getenv("PLEXA_BENCH_GRAPH_ATTRIBUTES");
  return extra ? "  " + std::string(extra) + "\n" : std::string();
}

// Rows of about 1.2 sqrt(nodes) nodes, declared in shuffled order. Every node
// outside the last row has an edge to the row below near its own place;
// the other edges start anywhere: 70% go one row down, 18% two to four rows,
// 10% five to twelve rows (long edges), 2% one to three rows up, declared as
// back edges (so the graph stays acyclic and its levels are its rows). Every
// edge ends near the place of its source, so a good order without many
// crossings exists; the declaration order hides it.
std::string layered_text(int nodes, int edges, uint64_t seed) {
  generator rnd{seed};
  const int width = std::max(8, static_cast<int>(std::lround(std::sqrt(nodes) * 1.2)));
  const int rows = (nodes + width - 1) / width;
  auto row_size = [&](int row) { return std::min(width, nodes - row * width); };
  std::vector<int> order(static_cast<size_t>(nodes));
  for (int i = 0; i < nodes; i++)
    order[static_cast<size_t>(i)] = i;
  for (int i = nodes - 1; i > 0; i--)
    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(rnd.below(i + 1))]);

  std::string text;
  text.reserve(static_cast<size_t>(nodes) * 24 + static_cast<size_t>(edges) * 40 + 64);
  append(text, "graph: {\n  title: \"layered %d\"\n", nodes);
  text += extra_graph_attributes();
  for (int id : order)
    append(text, "  node: { title: \"r%d_%d\" }\n", id / width, id % width);

  auto edge = [&](int row, int place, int to_row) {
    const int count = row_size(row), to_count = row_size(to_row);
    const long near = static_cast<long>(place) * to_count / count + rnd.between(-5, 5);
    const int to = static_cast<int>(std::clamp(near, 0L, static_cast<long>(to_count) - 1));
    append(text, "  %s: { source: \"r%d_%d\" target: \"r%d_%d\" }\n",
           to_row < row ? "backedge" : "edge", row, place, to_row, to);
  };
  int written = 0;
  for (int row = 0; row + 1 < rows && written < edges; row++)
    for (int place = 0; place < row_size(row) && written < edges; place++, written++)
      edge(row, place, row + 1);
  for (; written < edges && rows > 1; written++) {
    const int row = rnd.below(rows - 1);
    const int place = rnd.below(row_size(row));
    const int kind = rnd.below(100);
    int to_row;
    if (kind < 70)
      to_row = row + 1;
    else if (kind < 88)
      to_row = row + rnd.between(2, 4);
    else if (kind < 98)
      to_row = row + rnd.between(5, 12);
    else
      to_row = row > 0 ? std::max(0, row - rnd.between(1, 3)) : 1;
    edge(row, place, std::min(rows - 1, to_row));
  }
  text += "}\n";
  return text;
}

// The call graphs (bench/call_graphs.h), with the extra graph attributes of
// the environment.
std::string call_graph_text(int functions, int calls, bool cyclic, uint64_t seed) {
  return call_graphs::call_graph_text(functions, calls, cyclic, seed, extra_graph_attributes());
}

// ---------------------------------------------------------------------------
// One load and layout.

using clock_type = std::chrono::steady_clock;

const char *const stage_names[] = {"pass",   "fold",  "visible", "levels",
                                   "crossings", "coords", "edges", "drawing"};
constexpr int stage_count = PLEXA_STAGE_FULL + 1;

// What the observer sees of one layout.
struct watch {
  clock_type::time_point last;
  double seconds[stage_count] = {};
  double not_timed = 0; // counting crossings
  // The crossings each graph's layered layout left, by summary node (NULL
  // for the top graph); a later pass replaces a graph's count.
  std::map<const plexa_node *, int64_t> crossings;
  bool crossings_failed = false;
  int levels = 0; // of the top graph
};

double since(clock_type::time_point &last) {
  const clock_type::time_point now = clock_type::now();
  const double s = std::chrono::duration<double>(now - last).count();
  last = now;
  return s;
}

// --trace_stages: every stage's end is written to stderr as it happens, so
// that a case stopped from outside shows how far it came.
bool trace_stages = false;
// --stop_at=STAGE (a stage name): the layout ends after that stage, so that
// the time and heap of the early stages of a large case can be had alone.
int stop_stage = PLEXA_STAGE_FULL;

// The element pools that grow with the graph: elements handed out, those
// live, and the megabytes of the blocks behind them.
void trace_pools(plexa_context *ctx) {
  const struct {
    const char *name;
    plexa_cluster *pool;
  } pools[] = {{"nodes", ctx->node_pool},
               {"layout nodes", ctx->layout_node_pool},
               {"edges", ctx->edge_pool},
               {"layout edges", ctx->layout_edge_pool},
               {"adjacency cells", ctx->adjacency_pool},
               {"level cells", ctx->level_cell_pool},
               {"level work cells", ctx->level_work_pool},
               {"connections", ctx->connection_pool},
               {"layout node attributes", ctx->layout_node_attrib_pool},
               {"segments", ctx->segment_pool},
               {"coordinate cells", ctx->coord_cell_pool}};
  for (const auto &p : pools) {
    if (!p.pool)
      continue;
    const int handed = plexa_cluster_count(p.pool, 0);
    const int live = plexa_cluster_count(p.pool, 1);
    const int blocks = plexa_vector_charp_size(p.pool->blocks);
    std::fprintf(stderr, "    %-24s %9d handed out, %9d live, %4d B each, %8.1f MB in blocks\n", p.name,
                 handed, live, p.pool->element_size,
                 static_cast<double>(blocks) * p.pool->block_size * p.pool->element_size /
                     (1024.0 * 1024.0));
  }
}

int after_stage(plexa_context *ctx, int stage, plexa_node *summary, void *data) {
  auto *w = static_cast<watch *>(data);
  const double s = since(w->last);
  if (stage < 0 || stage >= stage_count)
    return 1;
  if (trace_stages) {
    std::fprintf(stderr, "  stage %d (%s) of %s: %.3f s, heap %.1f MB (peak %.1f MB)\n", stage,
                 stage_names[stage], summary ? "a subgraph" : "the top graph", s,
                 static_cast<double>(heap::held.load()) / (1024.0 * 1024.0),
                 static_cast<double>(heap::peak.load()) / (1024.0 * 1024.0));
    if (stage == PLEXA_STAGE_LEVELS || stage == PLEXA_STAGE_CROSSINGS)
      trace_pools(ctx);
    w->last = clock_type::now();
  }
  // Starting a pass (resetting the layout nodes) is counted with folding.
  w->seconds[stage == PLEXA_STAGE_PASS ? PLEXA_STAGE_FOLD : stage] += s;
  if (stage == PLEXA_STAGE_LEVELS && !summary)
    w->levels = ctx->last_level + 1;
  if (stage == PLEXA_STAGE_CROSSINGS) {
    int64_t total = 0;
    for (int l = 0; ctx->levels && l < ctx->last_level; l++) {
      const int64_t c = plexa_count_table_crossings(ctx->levels, l, -1, 0, ctx);
      if (c < 0) {
        w->crossings_failed = true;
        break;
      }
      total += c;
    }
    w->crossings[summary] = total;
    w->not_timed += since(w->last);
  }
  return 1;
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void run_pipeline(benchmark::State &state, const std::string &name, const std::string &text) {
  double load_seconds = 0, total_seconds = 0;
  double stage_seconds[stage_count] = {};
  long long heap_peak = 0, heap_kept = 0;
  int64_t crossings = -1;
  int nodes = 0, edges = 0, dummies = 0, layout_nodes = 0, levels = 0;
  size_t messages = 0;
  for (auto _ : state) {
    plexa_test::reset_services();
    const long long heap_before = heap::restart_peak();
    const clock_type::time_point start = clock_type::now();
    plexa_context *ctx = plexa_context_create();
    if (!ctx) {
      state.SkipWithError("out of memory");
      break;
    }
    watch w;
    w.last = start;
    const int loaded = plexa_load_buffer(ctx, name.c_str(), text.data(), static_cast<long>(text.size()), 0);
    const double load = since(w.last);
    if (!loaded) {
      const auto m = plexa_test::messages();
      const std::string why = "loading failed" + (m.empty() ? std::string() : ": " + m.front().text);
      plexa_context_destroy(ctx);
      state.SkipWithError(why.c_str());
      break;
    }
    plexa_layout_observer observer{stop_stage, after_stage, &w};
    const int laid_out = plexa_layout_observed(ctx, &observer);
    w.seconds[PLEXA_STAGE_FULL] += since(w.last); // the end-of-layout hook
    const double total = std::chrono::duration<double>(clock_type::now() - start).count() - w.not_timed;
    state.SetIterationTime(total);
    if (!laid_out) {
      plexa_context_destroy(ctx);
      state.SkipWithError("layout failed");
      break;
    }
    heap_peak = heap::peak.load() - heap_before;
    heap_kept = heap::held.load() - heap_before;
    load_seconds += load;
    total_seconds += total;
    for (int s = 0; s < stage_count; s++)
      stage_seconds[s] += w.seconds[s];
    crossings = -1;
    if (!w.crossings.empty() && !w.crossings_failed) {
      crossings = 0;
      for (const auto &[graph, c] : w.crossings)
        crossings += c;
    }
    nodes = ctx->node_count;
    edges = static_cast<int>(ctx->edges ? ctx->edges->m_nentries : 0);
    dummies = ctx->dummy_node_count;
    layout_nodes = ctx->layout_node_count;
    levels = w.levels;
    messages = plexa_test::messages().size();
    plexa_context_destroy(ctx);
  }
  const double n = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["load_ms"] = load_seconds * 1000 / n;
  for (int s = PLEXA_STAGE_FOLD; s < stage_count; s++)
    state.counters[std::string(stage_names[s]) + "_ms"] = stage_seconds[s] * 1000 / n;
  state.counters["total_ms"] = total_seconds * 1000 / n;
  state.counters["nodes"] = nodes;
  state.counters["edges"] = edges;
  state.counters["dummies"] = dummies;
  state.counters["layout_nodes"] = layout_nodes;
  if (levels > 0)
    state.counters["levels"] = levels;
  state.counters["messages"] = static_cast<double>(messages);
  if (crossings >= 0)
    state.counters["crossings"] = static_cast<double>(crossings);
  if (heap::tracked) {
    state.counters["heap_peak_MB"] = static_cast<double>(heap_peak) / (1024.0 * 1024.0);
    state.counters["heap_kept_MB"] = static_cast<double>(heap_kept) / (1024.0 * 1024.0);
  }
  state.counters["rss_peak_MB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
}

// --dump_gdl=DIR: every generated graph is also written to DIR, named after
// its case, for a closer look with plexa-cli.
std::string dump_dir;

void dump(const std::string &name, const std::string &text) {
  if (dump_dir.empty())
    return;
  const std::string path = dump_dir + "/" + name;
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

// The sizes of the generated graphs (nodes, edges). Cases of 10,000 nodes
// and more run once: one run takes seconds to minutes.
constexpr std::pair<int, int> small_layered[] = {{1000, 5000}, {2000, 10000}, {5000, 25000}};
constexpr std::pair<int, int> large_layered[] = {{10000, 50000}, {20000, 100000}, {50000, 250000}};
constexpr std::pair<int, int> call_graphs[] = {
    {3750, 20000}, {7500, 40000}, {15000, 80000}, {30000, 160000}};

std::string layered_name(int nodes) { return "layered-" + std::to_string(nodes) + ".gdl"; }
std::string layered_graph(int nodes, int edges) { return layered_text(nodes, edges, 0x1a7e4ed); }

std::string call_graph_name(int nodes, bool cyclic) {
  return std::string(cyclic ? "callgraph-cyclic-" : "callgraph-") + std::to_string(nodes) + ".gdl";
}
std::string call_graph(int nodes, int edges, bool cyclic) {
  return call_graph_text(nodes, edges, cyclic, 0xca11);
}

void BM_Layered(benchmark::State &state) {
  const int nodes = static_cast<int>(state.range(0)), edges = static_cast<int>(state.range(1));
  const std::string name = layered_name(nodes);
  const std::string text = layered_graph(nodes, edges);
  dump(name, text);
  run_pipeline(state, name, text);
}

void BM_CallGraph(benchmark::State &state) {
  const int nodes = static_cast<int>(state.range(0)), edges = static_cast<int>(state.range(1));
  const bool cyclic = state.range(2) != 0;
  const std::string name = call_graph_name(nodes, cyclic);
  const std::string text = call_graph(nodes, edges, cyclic);
  dump(name, text);
  run_pipeline(state, name, text);
}

template <size_t N>
void sizes(benchmark::internal::Benchmark *b, const std::pair<int, int> (&cases)[N]) {
  b->ArgNames({"nodes", "edges"})->Unit(benchmark::kMillisecond)->UseManualTime();
  for (auto [nodes, edges] : cases)
    b->Args({nodes, edges});
}

BENCHMARK(BM_Layered)->Apply([](benchmark::internal::Benchmark *b) { sizes(b, small_layered); });
BENCHMARK(BM_Layered)->Iterations(1)->Apply([](benchmark::internal::Benchmark *b) {
  sizes(b, large_layered);
});
// Call graphs without cycles but recursion, then with callbacks.
BENCHMARK(BM_CallGraph)->Iterations(1)->Apply([](benchmark::internal::Benchmark *b) {
  b->ArgNames({"nodes", "edges", "cyclic"})->Unit(benchmark::kMillisecond)->UseManualTime();
  for (int cyclic = 0; cyclic <= 1; cyclic++)
    for (auto [nodes, edges] : call_graphs)
      b->Args({nodes, edges, cyclic});
});

// High degree: one function that 50,000 others call (hub:0, its callers on
// the level above it) or that calls 50,000 (hub:1), and nothing else. No
// step may be quadratic in one node's degree.
std::string high_degree_text(int degree, bool calls_out) {
  std::string text;
  text.reserve(static_cast<size_t>(degree) * 60 + 64);
  text += "graph: {\n  title: \"high degree\"\n  node: { title: \"hub\" }\n";
  for (int i = 0; i < degree; i++)
    append(text, "  node: { title: \"f%d\" }\n", i);
  for (int i = 0; i < degree; i++)
    append(text, calls_out ? "  edge: { source: \"hub\" target: \"f%d\" }\n"
                           : "  edge: { source: \"f%d\" target: \"hub\" }\n",
           i);
  text += "}\n";
  return text;
}

void BM_HighDegree(benchmark::State &state) {
  const int degree = static_cast<int>(state.range(0));
  const bool calls_out = state.range(1) != 0;
  const std::string name = std::string(calls_out ? "fan-out-" : "fan-in-") + std::to_string(degree) + ".gdl";
  const std::string text = high_degree_text(degree, calls_out);
  dump(name, text);
  run_pipeline(state, name, text);
}

BENCHMARK(BM_HighDegree)->Iterations(1)->Apply([](benchmark::internal::Benchmark *b) {
  b->ArgNames({"degree", "out"})->Unit(benchmark::kMillisecond)->UseManualTime();
  for (int out = 0; out <= 1; out++)
    b->Args({50000, out});
});

// --write_gdl=DIR: writes every generated graph to DIR, named as its case,
// and runs nothing (the layout digests of tools/layout-digests use them).
bool write_generated(const std::string &dir) {
  bool ok = true;
  auto write = [&](const std::string &name, const std::string &text) {
    const std::string path = dir + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
      std::fprintf(stderr, "bench_pipeline_bench: cannot write %s\n", path.c_str());
      ok = false;
    }
    if (f && std::fclose(f) != 0)
      ok = false;
  };
  for (auto [nodes, edges] : small_layered)
    write(layered_name(nodes), layered_graph(nodes, edges));
  for (auto [nodes, edges] : large_layered)
    write(layered_name(nodes), layered_graph(nodes, edges));
  for (int cyclic = 0; cyclic <= 1; cyclic++)
    for (auto [nodes, edges] : call_graphs)
      write(call_graph_name(nodes, cyclic != 0), call_graph(nodes, edges, cyclic != 0));
  return ok;
}

// ---------------------------------------------------------------------------
// Graphs from files.

bool read_text(const std::string &path, std::string *text) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

std::string base_name(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gdl") == 0)
    name.resize(name.size() - 4);
  return name;
}

// The .gdl files of a folder, sorted by name.
std::vector<std::string> gdl_files(const std::string &dir) {
  std::vector<std::string> files;
  if (DIR *d = opendir(dir.c_str())) {
    while (const dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gdl") == 0)
        files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void register_file(const std::string &family, const std::string &path) {
  benchmark::RegisterBenchmark((family + "/" + base_name(path)).c_str(),
                               [path](benchmark::State &state) {
                                 std::string text;
                                 if (!read_text(path, &text)) {
                                   state.SkipWithError(("cannot read " + path).c_str());
                                   return;
                                 }
                                 run_pipeline(state, path, text);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
}

// The examples folder of the source tree this file was compiled from.
std::string default_examples_dir() {
  std::string here = __FILE__;
  const size_t slash = here.find_last_of('/');
  if (slash == std::string::npos)
    return "examples";
  here.resize(slash); // .../bench
  const size_t up = here.find_last_of('/');
  return up == std::string::npos ? "examples" : here.substr(0, up) + "/examples";
}

// Takes the options of this program out of the arguments.
bool take_option(const char *arg, const char *option, std::string *value) {
  const size_t n = std::strlen(option);
  if (std::strncmp(arg, option, n) != 0 || arg[n] != '=')
    return false;
  *value = arg + n + 1;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  std::string examples_dir = default_examples_dir();
  std::vector<std::string> dirs, files;
  int kept = 1;
  int search_lanes = 0, search_min_ids = -1; // as the library has them
  for (int i = 1; i < argc; i++) {
    std::string value;
    if (take_option(argv[i], "--examples_dir", &value))
      examples_dir = value;
    else if (take_option(argv[i], "--gdl_dir", &value))
      dirs.push_back(value);
    else if (take_option(argv[i], "--gdl_file", &value))
      files.push_back(value);
    else if (take_option(argv[i], "--dump_gdl", &value))
      dump_dir = value;
    else if (take_option(argv[i], "--write_gdl", &value))
      return write_generated(value) ? 0 : 1;
    else if (std::strcmp(argv[i], "--trace_stages") == 0)
      trace_stages = true;
    else if (take_option(argv[i], "--stop_at", &value)) {
      stop_stage = -1;
      for (int s = PLEXA_STAGE_FOLD; s < stage_count; s++)
        if (value == stage_names[s])
          stop_stage = s;
      if (stop_stage < 0) {
        std::fprintf(stderr, "bench_pipeline_bench: unknown stage %s\n", value.c_str());
        return 2;
      }
    }
    else if (take_option(argv[i], "--search_lanes", &value))
      search_lanes = std::atoi(value.c_str());
    else if (take_option(argv[i], "--search_min_ids", &value))
      search_min_ids = std::atoi(value.c_str());
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  if (search_lanes > 0 || search_min_ids >= 0)
    plexa_crossing_search_lanes(search_lanes > 0 ? search_lanes : 2, search_min_ids);
  if (!plexa_init(&argc, &argv)) {
    std::fprintf(stderr, "bench_pipeline_bench: the library failed to start\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  for (const std::string &path : gdl_files(examples_dir))
    register_file("BM_Example", path);
  for (const std::string &dir : dirs)
    for (const std::string &path : gdl_files(dir))
      register_file("BM_File", path);
  for (const std::string &path : files)
    register_file("BM_File", path);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
