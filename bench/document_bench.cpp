// Opening a generated call graph as the viewer does: the file read from
// disk, a PlexaDocument with its worker thread, headless, the library's
// services of the application (labels with a font measured through Pango),
// until the laid-out context has reached the document on the main loop.
//
// Cases: call graphs of 3,750, 7,500 and 15,000 functions with 20,000,
// 40,000 and 80,000 calls (bench/call_graphs.h, as the pipeline benchmark
// makes them), each without a node font (fixed-cell measuring) and with
// "Helvetica" as every node's font.
//
// Counters, in milliseconds: read (the file), load, each library phase that
// ran (phase_N, from the worker's progress reports), measure (time in the
// label measuring callback, with the number of labels measured), index (the
// search index), handover (from the worker's last report until the document
// holds the context), total (from making the document to the result); and
// rss_peak_MB (the process's peak so far) and heap_peak_MB (the heap's peak
// during the case, above what was held before).
//
//   bench_document_bench --benchmark_filter=nodes:3750
#include <benchmark/benchmark.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "call_graphs.h"
#include "document/document.h"
#include "document/layout_job.h"
#include "document/worker.h"
#include "init/init.h"

#include "heap_counter.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

double rss_peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// What the worker's reports show: the time of each phase, and the stage
// times and measuring counters of the job when it ends.
struct JobWatch {
  std::mutex mutex;
  std::map<int, double> phase_ms;
  int phase = -1;
  clock_type::time_point phase_start;
  PlexaJobTimes times;
  double measure_ms = 0;
  long measured = 0;
  clock_type::time_point ended;
  bool done = false;

  void report(PlexaLayoutWorkerCore &core, int step) {
    std::lock_guard<std::mutex> l(mutex);
    const auto now = clock_type::now();
    if (step < 0 || step == phase)
      return;
    if (phase >= 0 && phase <= 12)
      phase_ms[phase] += std::chrono::duration<double, std::milli>(now - phase_start).count();
    phase = step;
    phase_start = now;
    if (step == PLEXA_STEP_FINISHED || step == PLEXA_STEP_FAILED) {
      times = core.lastTimes();
      measure_ms = static_cast<double>(core.userData().measureNanos.load()) / 1e6;
      measured = core.userData().measureCalls.load();
      ended = now;
      done = true;
    }
  }
};

void BM_OpenCallGraph(benchmark::State &state) {
  const int nodes = static_cast<int>(state.range(0));
  const int edges = static_cast<int>(state.range(1));
  const bool font = state.range(2) != 0;
  plexa_init(nullptr, nullptr);
  PlexaWorkerSettings settings;
  settings.iconPath = "/nonexistent-plexa-icons";
  PlexaWorker::setSettingsForTesting(&settings);
  PlexaDocumentEnvironment env; // headless: no windows

  const std::string text = call_graphs::call_graph_text(
      nodes, edges, false, 0xca11, font ? "  node.fontname: \"Helvetica\"\n" : "");
  gchar *folder = g_dir_make_tmp("plexa-document-bench-XXXXXX", nullptr);
  const std::string path = std::string(folder) + "/callgraph-" + std::to_string(nodes) + ".gdl";
  g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);

  for (auto _ : state) {
    JobWatch watch;
    PlexaLayoutWorkerCore::setReportHook(
        [&watch](PlexaLayoutWorkerCore &core, int, int step) { watch.report(core, step); });
    const long long heap_before = heap::restart_peak();
    const auto start = clock_type::now();

    gchar *contents = nullptr;
    gsize length = 0;
    g_file_get_contents(path.c_str(), &contents, &length, nullptr);
    GBytes *bytes = g_bytes_new_take(contents, length);
    const double read_ms = ms_since(start);

    GFile *file = g_file_new_for_path(path.c_str());
    auto document = std::make_unique<PlexaDocument>(file, env);
    document->loadDataRepresentation(bytes);
    g_bytes_unref(bytes);
    while (!document->hasResult() && !document->isClosed())
      g_main_context_iteration(nullptr, TRUE);
    const auto received = clock_type::now();
    const double total_ms = ms_since(start);
    const double heap_peak = static_cast<double>(heap::peak.load() - heap_before) / (1 << 20);

    if (!document->layoutOK())
      state.SkipWithError("the call graph was not laid out");
    PlexaDOConnection *connection = document->serverConnection();
    document->close();
    while (!connection->threadHasEnded())
      g_main_context_iteration(nullptr, FALSE);
    document.reset();
    g_object_unref(file);
    PlexaLayoutWorkerCore::setReportHook(nullptr);

    std::lock_guard<std::mutex> l(watch.mutex);
    state.SetIterationTime(total_ms / 1000.0);
    state.counters["read_ms"] = read_ms;
    state.counters["load_ms"] = watch.times.load * 1000;
    state.counters["layout_ms"] = watch.times.layout * 1000;
    for (const auto &[phase, ms] : watch.phase_ms)
      state.counters["phase_" + std::to_string(phase) + "_ms"] = ms;
    state.counters["measure_ms"] = watch.measure_ms;
    state.counters["measured"] = static_cast<double>(watch.measured);
    state.counters["index_ms"] = watch.times.index * 1000;
    state.counters["handover_ms"] =
        std::chrono::duration<double, std::milli>(received - watch.ended).count();
    state.counters["total_ms"] = total_ms;
    state.counters["rss_peak_MB"] = rss_peak_mb();
    state.counters["heap_peak_MB"] = heap_peak;
  }
  g_unlink(path.c_str());
  g_rmdir(folder);
  g_free(folder);
  PlexaWorker::setSettingsForTesting(nullptr);
}

BENCHMARK(BM_OpenCallGraph)
    ->ArgNames({"nodes", "edges", "font"})
    ->Args({3750, 20000, 0})
    ->Args({3750, 20000, 1})
    ->Args({7500, 40000, 0})
    ->Args({7500, 40000, 1})
    ->Args({15000, 80000, 0})
    ->Args({15000, 80000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
