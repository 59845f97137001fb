// Load throughput: a generated GDL call graph (20,000 functions in 200
// modules, 100,000 calls) read, parsed and built into a new context per
// iteration. Reports bytes per second of GDL text, the heap a loaded
// context holds, and the process's peak resident size.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "support/services.h"

namespace {

// A fixed linear congruential sequence, so that every run reads the same text.
struct sequence {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
};

// A call graph as a compiler's call-graph dump writes it: one node per
// function with a label and information text, module colours, and calls
// that mostly stay near their caller.
std::string call_graph(int functions, int calls) {
  sequence rnd{12345};
  std::string text;
  text.reserve(static_cast<size_t>(functions) * 120 + static_cast<size_t>(calls) * 60);
  text += "graph: {\n  title: \"call graph\"\n  layoutalgorithm: mindepth\n"
          "  node.shape: box\n  node.color: lightyellow\n  edge.color: darkgrey\n"
          "  classname 1: \"call\" classname 2: \"tail call\"\n";
  char line[256];
  for (int f = 0; f < functions; f++) {
    const int module = f / 100;
    std::snprintf(line, sizeof line,
                  "  node: { title: \"m%d::f%d\" label: \"f%d(int, const char *)\" "
                  "info1: \"module %d\" color: %d }\n",
                  module, f, f, module, 16 + module % 12);
    text += line;
  }
  for (int c = 0; c < calls; c++) {
    const int from = static_cast<int>(rnd.next() % static_cast<uint32_t>(functions));
    int to;
    if (rnd.next() % 4 != 0)
      to = (from + 1 + static_cast<int>(rnd.next() % 200)) % functions;
    else
      to = static_cast<int>(rnd.next() % static_cast<uint32_t>(functions));
    const bool tail = rnd.next() % 10 == 0;
    std::snprintf(line, sizeof line,
                  "  edge: { sourcename: \"m%d::f%d\" targetname: \"m%d::f%d\"%s }\n", from / 100,
                  from, to / 100, to, tail ? " class: 2 linestyle: dashed" : "");
    text += line;
  }
  text += "}\n";
  return text;
}

const std::string &bench_text() {
  static const std::string text = call_graph(20000, 100000);
  return text;
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_LoadCallGraph(benchmark::State &state) {
  if (!plexa_init(nullptr, nullptr)) {
    state.SkipWithError("library start-up failed");
    return;
  }
  const std::string &text = bench_text();
  size_t context_bytes = 0;
  for (auto _ : state) {
    plexa_test::clear_messages();
    const size_t heap_before = mallinfo2().uordblks;
    plexa_context *ctx = plexa_context_create();
    const int ok = plexa_load_buffer(ctx, "callgraph.gdl", text.data(), text.size(), 0);
    context_bytes = mallinfo2().uordblks - heap_before;
    if (!ok || ctx->node_count != 20000 || plexa_vedge_tp_size(ctx->edges) != 100000)
      state.SkipWithError("the call graph did not load");
    state.PauseTiming();
    plexa_context_destroy(ctx);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["context_MB"] = static_cast<double>(context_bytes) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
}
BENCHMARK(BM_LoadCallGraph)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
