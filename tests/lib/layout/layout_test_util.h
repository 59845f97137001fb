#pragma once
// Helpers of the layout tests: loading GDL text into a fresh context, laying
// it out to a stage with the stage checks of layout/check.h run on every
// graph, and reading back what the level phase left.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/check.h"
#include "layout/driver.h"
#include "support/services.h"
#include "vakta/format.h"

namespace plexa_layout_test {

// A loaded context, destroyed with the object.
struct loaded {
  plexa_context *ctx = nullptr;
  bool ok = false;
  explicit loaded(const std::string &gdl) {
    static const bool started = plexa_init(nullptr, nullptr) == 1;
    if (!started)
      return;
    ctx = plexa_context_create();
    if (!ctx)
      return;
    ok = plexa_load_buffer(ctx, "test.gdl", gdl.data(), static_cast<long>(gdl.size()), 0) == 1;
  }
  ~loaded() {
    if (ctx)
      plexa_context_destroy(ctx);
  }
  loaded(const loaded &) = delete;
  loaded &operator=(const loaded &) = delete;
};

// What a checked layout saw.
struct checked_run {
  std::string failure; // the first violated invariant, empty when none
  int graphs_levelled = 0;
  // Called at every stage with the context (for tests that look inside).
  std::function<void(plexa_context *, int, plexa_node *)> inspect;
};

inline int check_stage(plexa_context *ctx, int stage, plexa_node *summary, void *data) {
  auto *run = static_cast<checked_run *>(data);
  if (run->inspect)
    run->inspect(ctx, stage, summary);
  int (*check)(plexa_context *, plexa_vector_char_t *) = nullptr;
  switch (stage) {
  case PLEXA_STAGE_FOLD: check = plexa_check_fold; break;
  case PLEXA_STAGE_VISIBLE: check = plexa_check_visible; break;
  case PLEXA_STAGE_LEVELS:
    check = plexa_check_levels;
    run->graphs_levelled++;
    break;
  default: return 1;
  }
  plexa_vector_char_t *why = plexa_vector_char_new(64);
  int ok = check(ctx, why);
  if (!ok && run->failure.empty()) {
    const char *names[] = {"pass", "fold", "visible", "levels"};
    run->failure = std::string("after ") + names[stage] + ": " + plexa_vector_char_cstr(why);
  }
  plexa_vector_char_delete(why);
  return ok;
}

// Lays the context out up to `stop` with the checks; answers the layout's
// answer.
inline int layout_checked(plexa_context *ctx, int stop, checked_run *run) {
  plexa_layout_observer observer{stop, check_stage, run};
  return plexa_layout_observed(ctx, &observer);
}

inline const char *title(const plexa_node *n) {
  return n && n->node_attributes && n->node_attributes->title ? n->node_attributes->title : "";
}

// The node of the context's node list with the title, or NULL.
inline plexa_node *find_node(plexa_context *ctx, const char *t) {
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next)
      if (!std::strcmp(title(n), t))
        return n;
  return nullptr;
}

inline int count_list(const plexa_node *n) {
  int k = 0;
  for (; n; n = n->next)
    k++;
  return k;
}

} // namespace plexa_layout_test
