// The layout driver: passes and graph layouts, boxed subgraphs innermost
// first, the focus subgraph, the settings step, visibility flags, and
// failures of progress reporting and of the end-of-layout hook.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/check_coords.h"
#include "layout/check_final.h"
#include "layout/driver.h"
#include "layout_test_util.h"

namespace {

using plexa_layout_test::checked_run;
using plexa_layout_test::find_node;
using plexa_layout_test::layout_checked;
using plexa_layout_test::loaded;
using plexa_layout_test::title;

// The graphs whose visible graph was built, in order ("top" for the top
// graph), and the number of passes.
struct trace {
  std::vector<std::string> graphs;
  int passes = 0;
};

// Runs one checked layout up to the given stage and records what the inspector sees. A null
// summary node at the visible stage stands for the top graph. The checks here don't stop the test,
// so after a failed layout the caller still gets the entries gathered so far.
trace traced_layout(plexa_context *ctx, int stop = PLEXA_STAGE_LEVELS) {
  trace t;
  checked_run run;
  run.inspect = [&](plexa_context *, int stage, plexa_node *summary) {
    if (stage == PLEXA_STAGE_PASS)
      t.passes++;
    if (stage == PLEXA_STAGE_VISIBLE)
      t.graphs.push_back(summary ? title(summary) : "top");
  };
  EXPECT_EQ(layout_checked(ctx, stop, &run), 1);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
  return t;
}

// Inner lies in Outer and Outer in the top graph, both boxed. One edge runs from Outer's own node
// into Inner and one from the top graph into Outer, so each box is tied to something around it.
const char *nested_boxes = "graph: { node: { title: \"a\" }"
                           " graph: { title: \"Outer\" status: boxed node: { title: \"o\" }"
                           "  graph: { title: \"Inner\" status: boxed node: { title: \"i\" } }"
                           "  edge: { source: \"o\" target: \"i\" } }"
                           " edge: { source: \"a\" target: \"o\" } }";

TEST(Driver, APlainGraphIsOnePassWithOneLayout) {
  loaded l("graph: { node: { title: \"a\" } node: { title: \"b\" } edge: { source: \"a\" target: \"b\" } }");
  EXPECT_EQ(plexa_count_layouts(l.ctx->node_list, l.ctx), 0); // no pass has set layout_top_graph
  // Sets by hand what a pass would set. With no boxed subgraph in the list, the count is then the
  // top graph alone.
  l.ctx->layout_top_graph = 1;
  EXPECT_EQ(plexa_count_layouts(l.ctx->node_list, l.ctx), 1);
  trace t = traced_layout(l.ctx);
  EXPECT_EQ(t.passes, 1);
  EXPECT_EQ(t.graphs, std::vector<std::string>({"top"}));
}

TEST(Driver, BoxedSubgraphsAreLaidOutInnermostFirstAndKeptWhileValid) {
  loaded l(nested_boxes);
  ASSERT_TRUE(l.ok);
  // The default stop is the levels stage, so this run ends before a full layout and the boxes
  // aren't marked up to date. That is why the second run lays out all three graphs again.
  trace first = traced_layout(l.ctx);
  // The first pass runs the requests of the GDL text; the boxes are laid out
  // before the graph around them.
  EXPECT_EQ(first.graphs, std::vector<std::string>({"Inner", "Outer", "top"}));
  trace again = traced_layout(l.ctx, PLEXA_STAGE_FULL);
  EXPECT_EQ(again.graphs, std::vector<std::string>({"Inner", "Outer", "top"}));
  // A full layout marks the boxes up to date: the next layout keeps them.
  trace third = traced_layout(l.ctx, PLEXA_STAGE_FULL);
  EXPECT_EQ(third.graphs, std::vector<std::string>({"top"}));
  // Overrides the up-to-date marks: the boxes that the third run kept are laid out once more, in
  // the same order.
  l.ctx->relayout_all = 1;
  trace all = traced_layout(l.ctx, PLEXA_STAGE_FULL);
  EXPECT_EQ(all.graphs, std::vector<std::string>({"Inner", "Outer", "top"}));
}

TEST(Driver, WithAFocusSubgraphOnlyItAndItsBoxesAreLaidOut) {
  loaded l(nested_boxes);
  ASSERT_TRUE(l.ok);
  traced_layout(l.ctx, PLEXA_STAGE_FULL);
  l.ctx->focus_subgraph = find_node(l.ctx, "Outer");
  ASSERT_NE(l.ctx->focus_subgraph, nullptr);
  // The full layout above left both boxes up to date, and a box in that state can be kept and so
  // be absent from the trace. The flag makes Inner and Outer appear, so the missing "top" is the
  // effect of the focus.
  l.ctx->relayout_all = 1;
  trace t = traced_layout(l.ctx, PLEXA_STAGE_FULL);
  EXPECT_EQ(t.graphs, std::vector<std::string>({"Inner", "Outer"}));
  // Nodes outside the focus are not visible by fold.
  EXPECT_EQ(find_node(l.ctx, "a")->visible_fold, 0u);
}

TEST(Driver, TheSettingsStepMakesRastersAndPhasesConsistent) {
  struct raster_case {
    int xraster, xlraster, expected;
  };
  // The expected xraster is a multiple of xlraster and at least 1: 10 with 4 gives 8, 3 with 4
  // gives 4, 0 with 0 gives 1, and 12 with 3 stays 12.
  for (raster_case c : {raster_case{10, 4, 8}, raster_case{3, 4, 4}, raster_case{0, 0, 1},
                        raster_case{12, 3, 12}}) {
    loaded l(std::string("graph: { xraster: ") + std::to_string(c.xraster < 1 ? 1 : c.xraster) +
             " xlraster: " + std::to_string(c.xlraster < 1 ? 1 : c.xlraster) +
             " manhattanedges: yes node: { title: \"a\" } }");
    ASSERT_TRUE(l.ok);
    // The text above carries values of at least 1; the row's real values, zeros included, are
    // written after loading. The settings step thus meets them directly, whatever the parser does
    // with a zero.
    l.ctx->top_graph->xraster = c.xraster;
    l.ctx->top_graph->xlraster = c.xlraster;
    l.ctx->top_graph->yraster = 0;
    checked_run run;
    // No expectation below accepts -1, so an inspector that never reached the visible stage fails
    // the test.
    int xraster = -1, yraster = -1, straight = -1, rubber = -1;
    // The visible stage comes after the settings step, so the attributes read here are the
    // adjusted ones.
    run.inspect = [&](plexa_context *ctx, int stage, plexa_node *) {
      if (stage != PLEXA_STAGE_VISIBLE)
        return;
      xraster = ctx->top_graph->xraster;
      yraster = ctx->top_graph->yraster;
      straight = ctx->top_graph->straight_phase;
      rubber = ctx->top_graph->rubber_max;
    };
    ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_VISIBLE, &run), 1);
    EXPECT_EQ(xraster, c.expected) << c.xraster << "/" << c.xlraster;
    EXPECT_EQ(yraster, 1);
    EXPECT_EQ(straight, 1); // manhattan -> priority phase -> straight phase
    EXPECT_EQ(rubber, 0);
  }
}

TEST(Driver, TheSettingsStepReplacesAnXlspaceBelowOne) {
  struct space_case {
    const char *settings;
    int xlspace, expected;
  };
  // An xspace of 30 gives an xlspace of 15, or 24 with splines. An xspace of 2 gives 2, not the
  // half that the first row might suggest, and an xlspace of 9 is already valid and is kept.
  for (space_case c : {space_case{"xspace: 30", -7, 15}, space_case{"xspace: 30 splines: yes", 0, 24},
                       space_case{"xspace: 2", -1, 2}, space_case{"xspace: 30", 9, 9}}) {
    loaded l(std::string("graph: { ") + c.settings + " node: { title: \"a\" } }");
    ASSERT_TRUE(l.ok) << c.settings;
    l.ctx->top_graph->xlspace = c.xlspace;
    checked_run run;
    // No row expects 0, so a value that was never read can't pass.
    int xlspace = 0;
    run.inspect = [&](plexa_context *ctx, int stage, plexa_node *) {
      if (stage == PLEXA_STAGE_VISIBLE)
        xlspace = ctx->top_graph->xlspace;
    };
    ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_FULL, &run), 1) << c.settings;
    EXPECT_EQ(xlspace, c.expected) << c.settings << " xlspace " << c.xlspace;
  }
}

// Settings that make coordinates are bounded, with a warning, so that their
// sums stay inside the int range and the bases are margins; the drawing then
// keeps every invariant.
TEST(Driver, CoordinateSettingsAtTheIntLimitAreBoundedWithAWarning) {
  struct bound_case {
    const char *name;
    long long value;
    int expected;
  };
  // The last row sits exactly on the bound: it must stay 65536 and give no warning, while the
  // other rows are changed and must warn.
  for (bound_case c : {bound_case{"xbase", 2147483647, 65536}, bound_case{"ybase", 2147483647, 65536},
                       // A negative base would put nodes outside the graph's size.
                       bound_case{"xbase", -2147483648LL, 0}, bound_case{"ybase", -1, 0},
                       bound_case{"xspace", 2147483647, 65536}, bound_case{"yspace", 2147483647, 65536},
                       bound_case{"xlspace", 2147483647, 65536}, bound_case{"xraster", 2147483647, 65536},
                       bound_case{"yraster", 2147483647, 65536}, bound_case{"xlraster", 2147483647, 65536},
                       bound_case{"yspace", 65536, 65536}}) {
    const std::string setting = std::string(c.name) + ": " + std::to_string(c.value);
    // Must come before loading, so that messages of the previous row aren't counted and those
    // given while loading or laying out this row are.
    plexa_test::clear_messages();
    // Node d has the largest int as its height in each row, so the bounded setting is added to an
    // extreme size. The edge from a to d passes the level of b and c, and the near edge joins two
    // nodes of one level.
    loaded l("graph: { " + setting + " nodealignment: center"
             " node: { title: \"a\" } node: { title: \"b\" } node: { title: \"c\" }"
             " node: { title: \"d\" height: 2147483647 }"
             " edge: { source: \"a\" target: \"b\" } edge: { source: \"a\" target: \"c\" }"
             " edge: { source: \"b\" target: \"d\" } edge: { source: \"a\" target: \"d\" }"
             " nearedge: { source: \"b\" target: \"c\" } }");
    ASSERT_TRUE(l.ok) << setting;
    checked_run run;
    int value = 0;
    run.inspect = [&](plexa_context *ctx, int stage, plexa_node *) {
      const plexa_graph_attrib *g = ctx->top_graph;
      const std::string name = c.name;
      // A name not listed in this chain falls through to xlraster, so a row for another setting
      // needs its own branch.
      if (stage == PLEXA_STAGE_VISIBLE)
        value = name == "xbase"     ? g->xbase
                : name == "ybase"   ? g->ybase
                : name == "xspace"  ? g->xspace
                : name == "yspace"  ? g->yspace
                : name == "xlspace" ? g->xlspace
                : name == "xraster" ? g->xraster
                : name == "yraster" ? g->yraster
                                    : g->xlraster;
      // Each of the three later stages has its own invariant check; at other stages the pointer is
      // null and the inspector returns.
      int (*check)(plexa_context *, plexa_vector_char_t *) =
          stage == PLEXA_STAGE_COORDS  ? plexa_check_coords
          : stage == PLEXA_STAGE_EDGES ? plexa_check_edges
          : stage == PLEXA_STAGE_FULL  ? plexa_check_final
                                       : nullptr;
      if (!check)
        return;
      plexa_vector_char_t *why = plexa_vector_char_new(64);
      // The check runs at each of its stages, but only the first failure is kept, since a later
      // one may just follow from it.
      if (!check(ctx, why) && run.failure.empty())
        run.failure = plexa_vector_char_cstr(why);
      plexa_vector_char_delete(why);
    };
    ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_FULL, &run), 1) << setting;
    EXPECT_TRUE(run.failure.empty()) << setting << ": " << run.failure;
    EXPECT_EQ(value, c.expected) << setting;
    int warned = 0;
    // None of the setting names is contained in another ("xspace" isn't part of "xlspace"), so a
    // plain text search tells their warnings apart.
    for (const plexa_test::message &m : plexa_test::messages())
      warned += m.text.find(c.name) != std::string::npos;
    EXPECT_EQ(warned, c.value == c.expected ? 0 : 1) << setting;
  }
}

// Class 2 is hidden, so only-hidden loses its single edge and counts as not visible by edge. A
// node that never had an edge, lonely, still counts as visible, and the node inside the folded
// graph is not visible by fold.
TEST(Driver, VisibilityFlagsFollowEdgesClassesAndFolding) {
  loaded l("graph: { hidden: 2 node: { title: \"a\" } node: { title: \"b\" }"
           " node: { title: \"only-hidden\" } node: { title: \"lonely\" }"
           " graph: { title: \"F\" status: folded node: { title: \"inside\" } }"
           " edge: { source: \"a\" target: \"b\" } edge: { source: \"a\" target: \"only-hidden\" class: 2 }"
           " edge: { source: \"a\" target: \"inside\" } }");
  ASSERT_TRUE(l.ok);
  traced_layout(l.ctx, PLEXA_STAGE_FULL);
  // Looks in the node list, then the hidden nodes, then the list kept by the folded graph F,
  // because a layout can leave a node in a list other than the main one.
  auto node = [&](const char *t) {
    for (plexa_node *list : {l.ctx->node_list, l.ctx->hidden_nodes})
      for (plexa_node *n = list; n; n = n->next)
        if (!std::strcmp(title(n), t))
          return n;
    plexa_node *f = find_node(l.ctx, "F");
    for (plexa_node *n = f ? f->graph_attributes->node_list : nullptr; n; n = n->next)
      if (!std::strcmp(title(n), t))
        return n;
    // The cast gives this return the same type as the others; a bare nullptr would break the
    // deduction of the lambda's return type.
    return static_cast<plexa_node *>(nullptr);
  };
  ASSERT_NE(node("only-hidden"), nullptr);
  EXPECT_EQ(node("only-hidden")->visible_edge, 0u);
  EXPECT_EQ(node("lonely")->visible_edge, 1u);
  EXPECT_EQ(node("a")->visible_edge, 1u);
  ASSERT_NE(node("inside"), nullptr);
  EXPECT_EQ(node("inside")->visible_fold, 0u);
  EXPECT_EQ(node("a")->visible_fold, 1u);
  EXPECT_EQ(l.ctx->layout_done, 1);
}

TEST(Driver, RefusedProgressAndARefusingHookFailTheLayout) {
  loaded l("graph: { node: { title: \"a\" } node: { title: \"b\" } edge: { source: \"a\" target: \"b\" } }");
  ASSERT_TRUE(l.ok);
  plexa_test::set_progress_answer(0);
  EXPECT_EQ(plexa_layout(l.ctx), 0);
  EXPECT_EQ(l.ctx->layout_done, 0);
  // Progress is accepted again, so the next failure can come only from the end-of-layout hook.
  plexa_test::set_progress_answer(1);
  plexa_test::set_layout_finished_answer(0);
  EXPECT_EQ(plexa_layout(l.ctx), 0);
  EXPECT_EQ(l.ctx->layout_done, 0);
  plexa_test::set_layout_finished_answer(1);
  // The same context lays out successfully after two failed runs, so a failure must not leave it
  // unusable.
  EXPECT_EQ(plexa_layout(l.ctx), 1);
  EXPECT_EQ(l.ctx->layout_done, 1);
  // The answers are shared with other tests. The checks after the first change of an answer don't
  // end the test early, so this line is reached even when one fails.
  plexa_test::reset_services();
}

TEST(Driver, ANodeTranslatesWithTheEdgesThatEndAtIt) {
  loaded l("graph: { node: { title: \"a\" } node: { title: \"b\" } edge: { source: \"a\" target: \"b\" } }");
  ASSERT_TRUE(l.ok);
  traced_layout(l.ctx, PLEXA_STAGE_LEVELS);
  plexa_node *b = find_node(l.ctx, "b");
  // The edge starts with zeros, so after the move each of its coordinates equals the shift itself:
  // 7 across and -3 down. Its start point is expected to move too, not just the end at the node.
  plexa_edge e{};
  plexa_adjacency_edge cell{&e, nullptr};
  plexa_adjacency_edge *saved = b->pred;
  // Swaps in a one-cell list, so the translation meets this edge as the node's only predecessor
  // edge.
  b->pred = &cell;
  int x = b->x_loc;
  plexa_node_translate(b, 7, -3);
  EXPECT_EQ(b->x_loc, x + 7);
  EXPECT_EQ(e.start_x_loc, 7);
  EXPECT_EQ(e.bend_bot_y_loc, -3);
  EXPECT_EQ(e.anchor_x_loc, 7);
  // The cell and the edge live on the stack and are gone before the loaded graph is destroyed, so
  // the node must get its own list back first.
  b->pred = saved;
}

} // namespace
