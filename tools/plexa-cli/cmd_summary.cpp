// plexa-cli summary: loads a GDL file, lays it out completely and prints a
// short account: what the graph holds, how big the drawing is, how many
// crossings the layered layout left, where the time went, and the library's
// messages. While the file loads and the layout runs, the phase and its
// percent are shown on standard error when that is a terminal, so that a
// large graph's layout is seen running.
//
//   plexa-cli summary FILE
//
// Exit status 1 when loading or the layout fails.

#include "cli.h"
#include "cli_input.h"
#include "cli_services.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/crossing_count.h"
#include "layout/driver.h"

namespace {

using clock_type = std::chrono::steady_clock;

const char *const stage_names[] = {"pass", "fold", "visible graph", "levels", "crossings",
                                   "coordinates", "edges", "drawing"};
constexpr int stage_count = sizeof stage_names / sizeof stage_names[0];

struct account {
  clock_type::time_point last;
  double seconds[stage_count] = {};
  int passes = 0;
  int graphs = 0;
  int levels = -1;
  int64_t crossings = -1;
};

double since(clock_type::time_point &last) {
  const clock_type::time_point now = clock_type::now();
  const double s = std::chrono::duration<double>(now - last).count();
  last = now;
  return s;
}

int after_stage(plexa_context *ctx, int stage, plexa_node *summary, void *data) {
  auto *a = static_cast<account *>(data);
  const double s = since(a->last);
  if (stage < 0 || stage >= stage_count)
    return 1;
  // The time before a pass starts belongs to the previous drawing step.
  a->seconds[stage == PLEXA_STAGE_PASS ? PLEXA_STAGE_FULL : stage] += s;
  if (stage == PLEXA_STAGE_PASS)
    a->passes++;
  if (stage == PLEXA_STAGE_VISIBLE)
    a->graphs++;
  // The top graph's level table, while it is the context's.
  if (!summary && stage == PLEXA_STAGE_CROSSINGS) {
    a->levels = ctx->last_level + 1;
    a->crossings = 0;
    for (int l = 0; ctx->levels && l < ctx->last_level; l++) {
      const int64_t c = plexa_count_table_crossings(ctx->levels, l, -1, 0, ctx);
      if (c < 0) {
        a->crossings = -1;
        break;
      }
      a->crossings += c;
    }
  }
  return 1;
}

long peak_rss_kb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int run_summary(int argc, char **argv) {
  if (!plexa_init(&argc, &argv)) {
    std::fprintf(stderr, "plexa-cli: the library failed to start\n");
    return 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: plexa-cli summary FILE\n");
    return 2;
  }
  const char *path = argv[1];
  plexa_cli_input in;
  if (!plexa_cli_open(&argc, &argv, path, &in))
    return 1;
  plexa_context *ctx = in.ctx;
  int status = 0;
  account a;
  a.last = clock_type::now();
  if (isatty(STDERR_FILENO))
    plexa_cli_show_progress(stderr);
  const int loaded = plexa_load_buffer(ctx, path, in.data, in.size, 0);
  const double load_seconds = since(a.last);
  if (!loaded) {
    plexa_cli_end_progress();
    std::printf("file %s (%ld bytes)\n", path, in.size);
    std::printf("load failed\n");
    status = 1;
  } else {
    const int nodes = ctx->node_count;
    const int edges = static_cast<int>(ctx->edges ? ctx->edges->m_nentries : 0);
    plexa_layout_observer observer{PLEXA_STAGE_FULL, after_stage, &a};
    const int laid_out = plexa_layout_observed(ctx, &observer);
    plexa_cli_end_progress();
    std::printf("file %s (%ld bytes)\n", path, in.size);
    std::printf("graph: %d nodes, %d edges\n", nodes, edges);
    if (!laid_out) {
      std::printf("layout failed\n");
      status = 1;
    } else {
      a.seconds[PLEXA_STAGE_FULL] += since(a.last);
      std::printf("layout: %d pass(es), %d graph(s) laid out, drawing %d x %d\n", a.passes,
                  a.graphs, ctx->graph_width, ctx->graph_height);
      std::printf("layout-time nodes: %d, dummy nodes: %d\n", ctx->layout_node_count,
                  ctx->dummy_node_count);
      if (a.crossings >= 0)
        std::printf("levels: %d, crossings: %lld\n", a.levels,
                    static_cast<long long>(a.crossings));
      std::printf("time: load %.3f s", load_seconds);
      for (int s = PLEXA_STAGE_FOLD; s < stage_count; s++)
        std::printf(", %s %.3f s", stage_names[s], a.seconds[s]);
      std::printf("\npeak memory: %ld KiB\n", peak_rss_kb());
    }
  }
  if (!plexa_cli_messages().empty()) {
    std::printf("messages:\n");
    plexa_cli_print_messages(stdout);
  }
  return status;
}

} // namespace

PLEXA_CLI_COMMAND("summary", "summary FILE", run_summary)
