// plexa-cli layout: loads a GDL file, lays it out up to a stage and prints a
// canonical dump of every graph laid out and of the result.
//
//   plexa-cli layout FILE [--stop=fold|visible|levels|crossings|coords|edges|full]
//                         [--check] [--json]
//
// The dump has one section per graph laid out in the last layout pass (the
// boxed subgraphs first, innermost first, then the top graph), as the last
// stage reached left it, then the node lists after the layout and the
// reported messages. With --check the structural invariants of every stage
// reached are verified for every graph; the first violation is printed as
// "check failed after STAGE in GRAPH: WHAT" and the exit status is 1. With
// --json (from --stop=coords on) only the laid-out graph is printed as JSON.
// Exit status 1 also when loading or the layout fails.

#include "cli.h"
#include "cli_input.h"
#include "cli_services.h"
#include "layout_dump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/check.h"
#include "layout/driver.h"
#if __has_include("layout/check_crossings.h")
#include "layout/check_crossings.h"
#define PLEXA_CLI_HAVE_CROSSING_CHECK 1
#endif
#include "layout/check_coords.h"
#include "layout/check_final.h"

namespace {

struct stage_name {
  const char *name;
  int stage;
};

constexpr stage_name stages[] = {
    {"fold", PLEXA_STAGE_FOLD},       {"visible", PLEXA_STAGE_VISIBLE},
    {"levels", PLEXA_STAGE_LEVELS},   {"crossings", PLEXA_STAGE_CROSSINGS},
    {"coords", PLEXA_STAGE_COORDS},   {"edges", PLEXA_STAGE_EDGES},
    {"full", PLEXA_STAGE_FULL},
};

const char *name_of_stage(int stage) {
  for (const stage_name &s : stages)
    if (s.stage == stage)
      return s.name;
  return "pass";
}

// The checks of one stage: 1 when they hold, else 0 with the violation in why.
using stage_check = int (*)(plexa_context *ctx, plexa_vector_char_t *why);

#ifdef PLEXA_CLI_HAVE_CROSSING_CHECK
int check_crossings(plexa_context *ctx, plexa_vector_char_t *why) {
  char text[512];
  if (plexa_check_crossings(ctx, text, sizeof text))
    return 1;
  plexa_vector_char_append_cstr(why, text);
  return 0;
}
#endif

struct check_entry {
  int stage;
  stage_check check;
};

// Later stages add their checks here.
const check_entry checks[] = {
    {PLEXA_STAGE_FOLD, plexa_check_fold},
    {PLEXA_STAGE_VISIBLE, plexa_check_visible},
    {PLEXA_STAGE_LEVELS, plexa_check_levels},
    {PLEXA_STAGE_LEVELS, plexa_check_tree},
#ifdef PLEXA_CLI_HAVE_CROSSING_CHECK
    {PLEXA_STAGE_CROSSINGS, check_crossings},
#endif
    {PLEXA_STAGE_COORDS, plexa_check_coords},
    {PLEXA_STAGE_EDGES, plexa_check_edges},
    {PLEXA_STAGE_FULL, plexa_check_final},
};

struct watch {
  int stop = PLEXA_STAGE_FULL;
  bool check = false;
  // The section of every graph of the current pass, in the order the graphs
  // were first reached; a later stage of the same graph replaces its text.
  std::vector<const plexa_node *> graphs;
  std::vector<std::string> sections;
  std::string failure;
};

int after_stage(plexa_context *ctx, int stage, plexa_node *summary, void *data) {
  auto *w = static_cast<watch *>(data);
  if (stage == PLEXA_STAGE_PASS) {
    w->graphs.clear();
    w->sections.clear();
    return 1;
  }
  if (w->check) {
    for (const check_entry &c : checks) {
      if (c.stage != stage)
        continue;
      plexa_vector_char_t *why = plexa_vector_char_new(128);
      if (!why)
        return 0;
      if (!c.check(ctx, why)) {
        w->failure = std::string("check failed after ") + name_of_stage(stage) + " in " +
                     (summary ? plexa_cli_node_name(ctx, summary) : std::string("top graph")) +
                     ": " + plexa_vector_char_cstr(why);
        plexa_vector_char_delete(why);
        return 0;
      }
      plexa_vector_char_delete(why);
    }
  }
  if (stage == PLEXA_STAGE_FOLD || stage == PLEXA_STAGE_FULL)
    return 1;
  std::string text = plexa_cli_dump_graph(ctx, stage, summary);
  for (size_t i = 0; i < w->graphs.size(); i++)
    if (w->graphs[i] == summary) {
      w->sections[i] = text;
      return 1;
    }
  w->graphs.push_back(summary);
  w->sections.push_back(text);
  return 1;
}

int usage() {
  std::fprintf(stderr, "usage: plexa-cli layout FILE "
                       "[--stop=fold|visible|levels|crossings|coords|edges|full] [--check] "
                       "[--json]\n");
  return 2;
}

int run_layout(int argc, char **argv) {
  if (!plexa_init(&argc, &argv)) {
    std::fprintf(stderr, "plexa-cli: the library failed to start\n");
    return 1;
  }
  const char *path = nullptr;
  watch w;
  bool json = false;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (!std::strncmp(a, "--stop=", 7)) {
      int stage = -1;
      for (const stage_name &s : stages)
        if (!std::strcmp(a + 7, s.name))
          stage = s.stage;
      if (stage < 0)
        return usage();
      w.stop = stage;
    } else if (!std::strcmp(a, "--check")) {
      w.check = true;
    } else if (!std::strcmp(a, "--json")) {
      json = true;
    } else if (a[0] == '-' || path) {
      return usage();
    } else {
      path = a;
    }
  }
  if (!path)
    return usage();
  if (json && w.stop < PLEXA_STAGE_COORDS) {
    std::fprintf(stderr, "plexa-cli: --json needs coordinates (--stop=coords or later)\n");
    return 2;
  }
  plexa_cli_input in;
  if (!plexa_cli_open(&argc, &argv, path, &in))
    return 1;
  plexa_context *ctx = in.ctx;
  int status = 0;
  if (!plexa_load_buffer(ctx, path, in.data, in.size, 0)) {
    std::printf("load failed\n");
    plexa_cli_print_messages(stdout);
    status = 1;
  } else {
    plexa_layout_observer observer{w.stop, after_stage, &w};
    int ok = plexa_layout_observed(ctx, &observer);
    if (!w.failure.empty()) {
      std::printf("%s\n", w.failure.c_str());
      status = 1;
    } else if (!ok) {
      std::printf("layout failed\n");
      plexa_cli_print_messages(stdout);
      status = 1;
    } else if (json) {
      std::fputs(plexa_cli_layout_json(ctx).c_str(), stdout);
    } else {
      for (const std::string &s : w.sections)
        std::fputs(s.c_str(), stdout);
      std::fputs(plexa_cli_dump_result(ctx, w.stop).c_str(), stdout);
      if (!plexa_cli_messages().empty()) {
        std::printf("== messages\n");
        plexa_cli_print_messages(stdout);
      }
    }
  }
  return status;
}

} // namespace

PLEXA_CLI_COMMAND("layout",
                  "layout FILE [--stop=fold|visible|levels|crossings|coords|edges|full] [--check] "
                  "[--json]",
                  run_layout)
