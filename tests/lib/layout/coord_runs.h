#pragma once
// Layouts of GDL text up to the finished edges with the checks of every
// stage (layout/check.h up to the levels, check_coords.h), for the tests of
// coordinate assignment and edge finishing on loaded and generated graphs.

#include <gtest/gtest.h>

#include <string>

#include "layout/check_coords.h"
#include "lib/layout/graph_gen.h"
#include "lib/layout/layout_test_util.h"

namespace coord_test {

struct stage_checks {
  std::string failure;
};

inline int check_all(plexa_context *ctx, int stage, plexa_node *summary, void *data) {
  auto *run = static_cast<stage_checks *>(data);
  plexa_layout_test::checked_run earlier;
  if (!plexa_layout_test::check_stage(ctx, stage, summary, &earlier)) {
    run->failure = earlier.failure;
    return 0;
  }
  plexa_vector_char_t *why = plexa_vector_char_new(64);
  int ok = 1;
  const char *what = "";
  if (stage == PLEXA_STAGE_COORDS) {
    ok = plexa_check_coords(ctx, why);
    what = "coords";
  } else if (stage == PLEXA_STAGE_EDGES) {
    ok = plexa_check_edges(ctx, why);
    what = "edges";
  }
  if (!ok)
    run->failure = std::string("after ") + what + ": " + plexa_vector_char_cstr(why);
  plexa_vector_char_delete(why);
  return ok;
}

// Inserts graph attributes after the first opening brace of the text.
inline std::string with_settings(const std::string &gdl, const std::string &settings) {
  const size_t at = gdl.find('{');
  return gdl.substr(0, at + 1) + "\n  " + settings + "\n" + gdl.substr(at + 1);
}

// Loads the text and lays it out up to the finished edges; empty when the
// layout succeeded and every check held, else what went wrong.
inline std::string layout_and_check(const std::string &gdl) {
  plexa_layout_test::loaded in(gdl);
  if (!in.ok)
    return "load failed";
  stage_checks run;
  plexa_layout_observer observer{PLEXA_STAGE_EDGES, check_all, &run};
  const int ok = plexa_layout_observed(in.ctx, &observer);
  if (!run.failure.empty())
    return run.failure;
  return ok ? "" : "layout failed";
}

} // namespace coord_test
