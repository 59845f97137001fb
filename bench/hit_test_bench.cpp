// Geometry queries on a large laid-out graph: queries per second of the node
// hit test, the rectangle search (small and large rectangles), edge picking
// with the picked edges' records, the adjacent-edge records of high-degree
// nodes and the label-text pick, at random points over the graph.
//
// The graph: 15,000 nodes and 80,000 edges shaped like a compiler's call
// graph (ten call depths, modules of 40, utilities everybody calls, repeated
// calls), its nodes placed on a grid by depth so that the layout is quick and
// the benchmark measures the queries; every edge is drawn straight between
// its ends. --gdl_file=FILE runs on a file instead, laid out by the library
// (a layered layout of 15,000 nodes takes minutes).
//
// Counters: queries_per_s, and rss_peak_MB (the process's peak resident size
// after the graph is laid out).
//
//   bench_hit_test_bench
//   bench_hit_test_bench --gdl_file=graph.gdl --benchmark_filter=EdgesAtPoint

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "call_graphs.h"
#include "plexa.h"
#include "support/services.h"

namespace {

using call_graphs::generator;

std::string grid_call_graph(int functions, int calls) {
  generator rnd{0x417};
  constexpr int depths = 10;
  const int per_row = 150;
  std::string text = "graph: { title: \"calls\" node.shape: box\n";
  char line[200];
  std::vector<int> depth_of(static_cast<size_t>(functions));
  for (int f = 0; f < functions; ++f) {
    const int d = std::min(depths - 1, static_cast<int>(depths * f / functions));
    depth_of[static_cast<size_t>(f)] = d;
    const int x = (f % per_row) * 110, y = (f / per_row) * 70;
    std::snprintf(line, sizeof line,
                  "node: { title: \"f%d\" label: \"m%d::fn_%d()\" loc: { x: %d y: %d } }\n", f,
                  f / 40, f, x, y);
    text += line;
  }
  const int utilities = std::max(1, functions / 50);
  std::vector<std::pair<int, int>> written;
  while (static_cast<int>(written.size()) < calls) {
    int from = rnd.below(functions - utilities), to;
    const int kind = rnd.below(100);
    if (kind < 30 && !written.empty()) {
      std::tie(from, to) = written[static_cast<size_t>(rnd.below(static_cast<int>(written.size())))];
    } else if (kind < 75) {
      to = std::min(functions - 1, from + per_row + rnd.below(2 * per_row) - per_row / 2);
    } else if (kind < 90) {
      to = functions - utilities + rnd.below(utilities);
    } else {
      to = rnd.below(functions);
    }
    written.emplace_back(from, to);
    std::snprintf(line, sizeof line, "edge: { source: \"f%d\" target: \"f%d\" }\n", from, to);
    text += line;
  }
  return text + "}\n";
}

std::string file_option;

struct laid_out_graph {
  plexa_context *ctx = nullptr;
  std::vector<plexa_node *> busy; // the nodes with the most edges
  std::string failure;

  laid_out_graph() {
    if (plexa_init(nullptr, nullptr) != 1) {
      failure = "library start failed";
      return;
    }
    std::string text;
    if (!file_option.empty()) {
      std::ifstream in(file_option, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      text = s.str();
    } else {
      text = grid_call_graph(15000, 80000);
    }
    ctx = plexa_context_create();
    if (!ctx || !plexa_load_buffer(ctx, "bench.gdl", text.data(), text.size(), 0) ||
        !plexa_layout(ctx)) {
      failure = "load or layout failed";
      return;
    }
    std::vector<std::pair<int, plexa_node *>> degree;
    for (plexa_node *n = ctx->node_list; n; n = n->next)
      degree.emplace_back(plexa_count_visible_edges(n), n);
    std::sort(degree.begin(), degree.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    for (size_t i = 0; i < degree.size() && i < 100; ++i)
      busy.push_back(degree[i].second);
  }
};

laid_out_graph &graph() {
  static laid_out_graph g;
  return g;
}

// Random points over the graph, the same for every benchmark.
std::vector<std::pair<float, float>> points(const plexa_context *ctx) {
  generator rnd{0x9017};
  std::vector<std::pair<float, float>> out(4096);
  for (auto &p : out)
    p = {rnd.unit() * ctx->graph_width, rnd.unit() * ctx->graph_height};
  return out;
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

template <typename F> void run(benchmark::State &state, F &&query) {
  laid_out_graph &g = graph();
  if (!g.failure.empty()) {
    state.SkipWithError(g.failure.c_str());
    return;
  }
  const auto pts = points(g.ctx);
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    const auto &p = pts[i++ % pts.size()];
    hits += query(g, p.first, p.second);
  }
  state.counters["queries_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.counters["rss_peak_MB"] = peak_rss_mb();
}

void BM_NodeAtPoint(benchmark::State &state) {
  run(state, [](laid_out_graph &g, float x, float y) {
    return plexa_node_at_point(x, y, 0, 1.0f, 3, g.ctx) != nullptr;
  });
}

void BM_NodesInRect(benchmark::State &state) {
  const float side = static_cast<float>(state.range(0));
  run(state, [side](laid_out_graph &g, float x, float y) {
    plexa_vnode_tp_t *v = plexa_nodes_in_rect(x, y, x + side, y + side, 0, 1.0f, 3, g.ctx);
    const bool hit = v && plexa_vnode_tp_size(v) > 0;
    plexa_vnode_tp_delete(v);
    return hit;
  });
}

void BM_EdgesAtPoint(benchmark::State &state) {
  run(state, [](laid_out_graph &g, float x, float y) {
    const float w = static_cast<float>(g.ctx->graph_width), h = static_cast<float>(g.ctx->graph_height);
    plexa_vedata_t_t *v = plexa_edge_data_at_point(plexa_edges_at_point(x, y, 0, 1.0f, g.ctx), x,
                                                   y, 0, 0, w, h, 0, 1.0f, g.ctx);
    const bool hit = v != nullptr;
    plexa_vedata_delete(v);
    return hit;
  });
}

void BM_AdjacentEdgeData(benchmark::State &state) {
  size_t k = 0;
  run(state, [&k](laid_out_graph &g, float, float) {
    plexa_node *n = g.busy[k++ % g.busy.size()];
    plexa_vedata_t_t *v = plexa_adjacent_edge_data(n, nullptr, 0);
    const bool hit = v && plexa_vedata_size(v) > 0;
    plexa_vedata_delete(v);
    return hit;
  });
}

void BM_TextAtPoint(benchmark::State &state) {
  run(state, [](laid_out_graph &g, float x, float y) {
    return plexa_text_at_point(x, y, 0, 1.0f, nullptr, g.ctx) != nullptr;
  });
}

BENCHMARK(BM_NodeAtPoint);
BENCHMARK(BM_NodesInRect)->ArgName("side")->Arg(50)->Arg(2000);
BENCHMARK(BM_EdgesAtPoint);
BENCHMARK(BM_AdjacentEdgeData);
BENCHMARK(BM_TextAtPoint);

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gdl_file=", 11) == 0) {
      file_option = argv[i] + 11;
      for (int j = i; j + 1 < argc; ++j)
        argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
