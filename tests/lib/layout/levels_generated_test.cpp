// Level assignment on families of generated graphs: every level algorithm
// 0-12 with the options that change the level phase's path, on random DAGs
// with long edges, cyclic graphs, deep trees and nested subgraphs in every
// state. The structural checks of fold execution, the visible graph and the
// levels run on every graph laid out (boxed subgraphs included).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graph_gen.h"
#include "layout/levels.h"
#include "layout_test_util.h"

namespace {

using plexa_gen::options;
using plexa_gen::shape;
using plexa_layout_test::checked_run;
using plexa_layout_test::layout_checked;
using plexa_layout_test::loaded;

struct family {
  const char *name;
  options base;
};

std::vector<family> families() {
  std::vector<family> f;
  auto add = [&](const char *name, shape kind, int nodes, int edges, auto tweak) {
    options o;
    o.kind = kind;
    o.nodes = nodes;
    o.edges = edges;
    tweak(o);
    f.push_back({name, o});
  };
  add("dag", shape::dag, 60, 120, [](options &) {});
  add("dag-labels", shape::dag, 40, 80, [](options &o) { o.labels = true; });
  add("dag-late-labels", shape::dag, 40, 80, [](options &o) {
    o.labels = true;
    o.late_labels = true;
  });
  add("cyclic", shape::cyclic, 40, 100, [](options &) {});
  add("cyclic-near", shape::cyclic, 40, 80, [](options &o) {
    o.near_edges = true;
    o.anchors = true;
    o.back_edges = true;
  });
  add("cyclic-levels", shape::cyclic, 40, 80, [](options &o) {
    o.given_levels = true;
    o.near_edges = true;
  });
  add("cyclic-sharing", shape::cyclic, 30, 90, [](options &o) {
    o.port_sharing = true;
    o.labels = true;
  });
  add("cyclic-summarize", shape::cyclic, 30, 90, [](options &o) { o.summarize = true; });
  add("cyclic-no-near", shape::cyclic, 30, 60, [](options &o) {
    o.no_near_edges = true;
    o.near_edges = true;
    o.no_fine_tuning = true;
  });
  add("tree", shape::tree, 400, 0, [](options &) {});
  add("nested", shape::nested, 50, 90, [](options &o) { o.classes = true; });
  add("nested-near", shape::nested, 40, 70, [](options &o) {
    o.near_edges = true;
    o.anchors = true;
    o.given_levels = true;
  });
  add("nested-labels", shape::nested, 40, 70, [](options &o) {
    o.labels = true;
    o.hide_singles = true;
  });
  add("regions", shape::dag, 40, 70, [](options &o) {
    o.regions = true;
    o.classes = true;
  });
  return f;
}

// PLEXA_GEN_SEEDS=N runs N seeds per family and algorithm (3 by default).
uint64_t seed_count() {
  const char *v = std::getenv("PLEXA_GEN_SEEDS");
  long n = v ? std::strtol(v, nullptr, 10) : 0;
  return n > 0 ? static_cast<uint64_t>(n) : 3;
}

TEST(LevelsGenerated, EveryAlgorithmKeepsTheLevelInvariants) {
  const uint64_t seeds = seed_count();
  for (const family &fam : families()) {
    for (int algorithm = 0; algorithm <= 12; algorithm++) {
      for (uint64_t seed = 1; seed <= seeds; seed++) {
        options o = fam.base;
        o.algorithm = algorithm;
        o.seed = seed * 7919 + static_cast<uint64_t>(algorithm);
        std::string gdl = plexa_gen::make_graph(o);
        loaded l(gdl);
        ASSERT_TRUE(l.ok) << fam.name << " " << algorithm << "\n" << gdl;
        checked_run run;
        int ok = layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run);
        ASSERT_TRUE(run.failure.empty())
            << fam.name << " algorithm " << algorithm << " seed " << seed << ": " << run.failure
            << "\n" << gdl;
        ASSERT_EQ(ok, 1) << fam.name << " algorithm " << algorithm;
      }
    }
  }
}

// The same layouts run to the end with the later phases (stand-ins where a
// phase is not written yet) and then again in the same context, as a
// relayout does.
TEST(LevelsGenerated, RelayoutKeepsTheInvariants) {
  for (const family &fam : families()) {
    options o = fam.base;
    o.algorithm = 0;
    o.seed = 99;
    loaded l(plexa_gen::make_graph(o));
    ASSERT_TRUE(l.ok) << fam.name;
    for (int round = 0; round < 3; round++) {
      checked_run run;
      ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_FULL, &run), 1) << fam.name;
      ASSERT_TRUE(run.failure.empty()) << fam.name << " round " << round << ": " << run.failure;
    }
  }
}

TEST(LevelsGenerated, DeepChainsNeedNoDeepRecursion) {
  options o;
  o.kind = shape::tree;
  // The depth keys of algorithm 6 cost a walk per node; a shorter spine
  // keeps that quadratic step small.
  for (int algorithm : {0, 1, 2, 6}) {
    o.algorithm = algorithm;
    o.nodes = algorithm == 6 ? 3000 : 30000;
    loaded l(plexa_gen::make_graph(o));
    ASSERT_TRUE(l.ok);
    checked_run run;
    EXPECT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1) << algorithm;
    EXPECT_TRUE(run.failure.empty()) << run.failure;
  }
}

// Fine tuning that looks only at the nodes near a moved node gives every
// node the level the rounds over every node give.
TEST(LevelsGenerated, FineTuningOnChangesGivesTheLevelsOfFullRounds) {
  auto depths = [](const std::string &gdl, bool track) {
    plexa_level_tuning_track_changes(track ? 1 : 0);
    std::vector<int> d;
    loaded l(gdl);
    EXPECT_TRUE(l.ok);
    if (l.ok) {
      checked_run run;
      run.inspect = [&](plexa_context *ctx, int stage, plexa_node *summary) {
        if (stage != PLEXA_STAGE_LEVELS || summary)
          return;
        d.push_back(ctx->last_level);
        for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
          for (plexa_node *n = list; n; n = n->next)
            d.push_back(n->depth);
      };
      EXPECT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
      EXPECT_TRUE(run.failure.empty()) << run.failure;
    }
    plexa_level_tuning_track_changes(1);
    return d;
  };
  int tuned = 0;
  for (const family &fam : families())
    for (int algorithm : {0, 1, 2, 7})
      // Seed 10 of the nested-labels family has a move refused for a node two
      // edges away (its neighbour's own neighbours on the target level).
      for (uint64_t seed : {1, 2, 10}) {
        options o = fam.base;
        o.algorithm = algorithm;
        o.seed = seed * 104729 + static_cast<uint64_t>(algorithm);
        if (fam.base.kind == shape::dag) {
          o.nodes *= 3;
          o.edges *= 3;
        }
        const std::string gdl = plexa_gen::make_graph(o);
        const std::vector<int> tracked = depths(gdl, true);
        EXPECT_EQ(tracked, depths(gdl, false))
            << fam.name << " algorithm " << algorithm << " seed " << seed;
        o.no_fine_tuning = true;
        tuned += tracked != depths(plexa_gen::make_graph(o), true);
      }
  EXPECT_GT(tuned, 10); // the tuning moved nodes in many of the graphs
}

} // namespace
