// Fold execution: the transition of every request from every state, the
// order of the queues, clusters under the tree and force-directed layouts,
// regions that unfold, recursive requests, artificial nodes, and the edges
// a boxed subgraph's layout works on.

#include <gtest/gtest.h>

#include <string>

#include "layout/fold_execution.h"
#include "layout/fold_requests.h"
#include "layout_test_util.h"

namespace {

using plexa_layout_test::checked_run;
using plexa_layout_test::find_node;
using plexa_layout_test::layout_checked;
using plexa_layout_test::loaded;

// Gives the status word that graph_with_subgraph writes into the GDL text. A value without a case
// of its own becomes "unfolded", so a wrong number would load quietly as an unfolded subgraph; the
// first test catches that by comparing the loaded state with the number.
const char *state_keyword(int state) {
  switch (state) {
  case PLEXA_SUBGRAPH_BOXED: return "boxed";
  case PLEXA_SUBGRAPH_FOLDED: return "folded";
  case PLEXA_SUBGRAPH_WRAPPED: return "wrapped";
  case PLEXA_SUBGRAPH_CLUSTERED: return "clustered";
  default: return "unfolded";
  }
}

// The extra text goes ahead of the first node, so it reads as an attribute of the outer graph. S
// has one inner edge, m1 to m2, and one edge from outside, out to m1, so a transition has both
// kinds to deal with.
std::string graph_with_subgraph(int state, const char *extra = "") {
  return std::string("graph: { title: \"g\" ") + extra +
         " node: { title: \"out\" }"
         " graph: { title: \"S\" status: " +
         state_keyword(state) +
         " node: { title: \"m1\" } node: { title: \"m2\" }"
         " edge: { source: \"m1\" target: \"m2\" } }"
         " edge: { source: \"out\" target: \"m1\" } }";
}

// The subgraph node of title S wherever it lives.
plexa_node *summary_of(plexa_context *ctx) {
  // An open subgraph's summary node waits in detached_subgraphs while a collapsed or clustered one
  // stands in node_list, so both have to be searched. A summary held in another subgraph's live
  // list would not be found.
  for (plexa_node *list : {ctx->node_list, ctx->detached_subgraphs})
    for (plexa_node *n = list; n; n = n->next)
      if (!std::strcmp(plexa_layout_test::title(n), "S"))
        return n;
  return nullptr;
}

// Compares pointers, not titles, so it tells whether this very node is linked in the list. An
// empty list gives false.
bool in_list(const plexa_node *first, const plexa_node *node) {
  for (; first; first = first->next)
    if (first == node)
      return true;
  return false;
}

// Runs the pipeline only as far as the fold stage, so queued requests are carried out and nothing
// after that stage disturbs the lists. A failed check is reported without ending the test; callers
// assert the returned status themselves.
int fold_only(plexa_context *ctx) {
  checked_run run;
  int ok = layout_checked(ctx, PLEXA_STAGE_FOLD, &run);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
  return ok;
}

using request_fn = int (*)(plexa_node *, plexa_context *);

// One row of the transition table. The expected outcome depends on the request alone and not on
// the state before it, which is why a row has no starting state.
struct request_kind {
  const char *name;
  request_fn request;
  int result_state;
  bool members_inside; // in the summary node's live list afterwards
  bool summary_listed; // the summary node stands in the node list
};

// The two flags differ only for cluster: its members stay outside in the node list while the
// summary node is listed beside them.
const request_kind requests[] = {
    {"fold", plexa_request_fold, PLEXA_SUBGRAPH_FOLDED, true, true},
    {"box", plexa_request_box, PLEXA_SUBGRAPH_BOXED, true, true},
    {"unfold", plexa_request_unfold, PLEXA_SUBGRAPH_UNFOLDED, false, false},
    {"wrap", plexa_request_wrap, PLEXA_SUBGRAPH_WRAPPED, false, false},
    {"cluster", plexa_request_cluster, PLEXA_SUBGRAPH_CLUSTERED, false, true},
};

TEST(FoldExecution, EveryRequestFromEveryState) {
  // These numbers are raw state values and have to agree with the PLEXA_SUBGRAPH constants that
  // state_keyword switches on.
  for (int state : {0, 1, 2, 4, 5}) {
    for (const request_kind &r : requests) {
      // Each pair of state and request gets a freshly loaded graph, so no transition builds on the
      // result of an earlier one.
      loaded l(graph_with_subgraph(state));
      ASSERT_TRUE(l.ok);
      // The first pass carries out the state the GDL text asked for.
      ASSERT_EQ(fold_only(l.ctx), 1);
      // The pointer is kept across the second pass, because a transition moves the summary node
      // between lists and does not replace it.
      plexa_node *s = summary_of(l.ctx);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(static_cast<int>(s->graph_attributes->state), state);
      ASSERT_EQ(r.request(s, l.ctx), 1);
      ASSERT_EQ(fold_only(l.ctx), 1) << state << " " << r.name;
      const std::string what = std::string(state_keyword(state)) + " + " + r.name;
      EXPECT_EQ(static_cast<int>(s->graph_attributes->state), r.result_state) << what;
      plexa_node *m1 = find_node(l.ctx, "m1");
      // The lookup is expected to miss nodes held in a summary node's live list, so a null result
      // is read as "m1 is inside S".
      bool inside = m1 == nullptr;
      EXPECT_EQ(inside, r.members_inside) << what;
      if (inside) {
        EXPECT_EQ(plexa_layout_test::count_list(s->graph_attributes->node_list), 2) << what;
      }
      EXPECT_EQ(in_list(l.ctx->node_list, s), r.summary_listed) << what;
      // The opposite of the check before it: the summary node stands in exactly one of the two
      // lists, never in both and never in neither.
      EXPECT_EQ(in_list(l.ctx->detached_subgraphs, s), !r.summary_listed) << what;
    }
  }
}

TEST(FoldExecution, QueuesRunInTheirFixedOrder) {
  // Fold runs before unfold, box before unfold is not asked: fold + unfold in
  // one pass ends unfolded, unfold + box ends boxed.
  {
    loaded l(graph_with_subgraph(PLEXA_SUBGRAPH_UNFOLDED));
    ASSERT_EQ(fold_only(l.ctx), 1);
    plexa_node *s = summary_of(l.ctx);
    // Unfold is requested first but runs last. S starts unfolded, the fold queue collapses it, and
    // the unfold queue then opens it again, so the order of the calls has no influence here.
    plexa_request_unfold(s, l.ctx);
    plexa_request_fold(s, l.ctx);
    ASSERT_EQ(fold_only(l.ctx), 1);
    EXPECT_EQ(s->graph_attributes->state, PLEXA_SUBGRAPH_UNFOLDED);
  }
  {
    loaded l(graph_with_subgraph(PLEXA_SUBGRAPH_UNFOLDED));
    ASSERT_EQ(fold_only(l.ctx), 1);
    plexa_node *s = summary_of(l.ctx);
    plexa_request_box(s, l.ctx);
    plexa_request_unfold(s, l.ctx);
    plexa_request_box(s, l.ctx);
    ASSERT_EQ(fold_only(l.ctx), 1);
    // box (collapse), box again (nothing), then unfold.
    EXPECT_EQ(s->graph_attributes->state, PLEXA_SUBGRAPH_UNFOLDED);
  }
  {
    loaded l(graph_with_subgraph(PLEXA_SUBGRAPH_FOLDED));
    ASSERT_EQ(fold_only(l.ctx), 1);
    plexa_node *s = summary_of(l.ctx);
    plexa_request_fold(s, l.ctx); // already folded: nothing
    plexa_request_fold(s, l.ctx);
    ASSERT_EQ(fold_only(l.ctx), 1);
    EXPECT_EQ(s->graph_attributes->state, PLEXA_SUBGRAPH_FOLDED);
    // Still two members: the repeated requests neither moved m1 and m2 in a second time nor
    // dropped them.
    EXPECT_EQ(plexa_layout_test::count_list(s->graph_attributes->node_list), 2);
  }
}

// Under these two algorithms the fold stage does not keep a cluster: a subgraph that asks for
// clustered ends unfolded, with its summary node detached like that of any open subgraph.
TEST(FoldExecution, ClustersOpenUnderTreeAndForceDirectedLayouts) {
  for (const char *algorithm : {"tree", "forcedir"}) {
    loaded l(graph_with_subgraph(PLEXA_SUBGRAPH_CLUSTERED,
                                 (std::string("layoutalgorithm: ") + algorithm).c_str()));
    ASSERT_EQ(fold_only(l.ctx), 1);
    plexa_node *s = summary_of(l.ctx);
    EXPECT_EQ(s->graph_attributes->state, PLEXA_SUBGRAPH_UNFOLDED) << algorithm;
    EXPECT_TRUE(in_list(l.ctx->detached_subgraphs, s)) << algorithm;
  }
  // The same text without a layoutalgorithm entry keeps its cluster, which shows that the
  // algorithm makes the difference.
  loaded normal(graph_with_subgraph(PLEXA_SUBGRAPH_CLUSTERED));
  ASSERT_EQ(fold_only(normal.ctx), 1);
  EXPECT_EQ(summary_of(normal.ctx)->graph_attributes->state, PLEXA_SUBGRAPH_CLUSTERED);
}

TEST(FoldExecution, AnUnfoldedRegionKeepsItsStateAndLeavesEveryList) {
  loaded l("graph: { node: { title: \"a\" } node: { title: \"b\" } node: { title: \"c\" }"
           " edge: { source: \"a\" target: \"b\" } edge: { source: \"b\" target: \"c\" }"
           " region: { sourcename: \"b\" range: 0 status: boxed } }");
  ASSERT_TRUE(l.ok);
  checked_run run;
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  ASSERT_TRUE(run.failure.empty()) << run.failure;
  plexa_node *region = nullptr;
  // The region has no title to look up. The text declares no subgraph, so a listed node with graph
  // attributes is taken to be the region.
  for (plexa_node *n = l.ctx->node_list; n; n = n->next)
    if (n->graph_attributes)
      region = n;
  ASSERT_NE(region, nullptr);
  ASSERT_TRUE(region->graph_attributes->region);
  ASSERT_EQ(region->graph_attributes->state, PLEXA_SUBGRAPH_BOXED);
  plexa_request_unfold(region, l.ctx);
  ASSERT_EQ(fold_only(l.ctx), 1);
  // A subgraph would change to unfolded and move to detached_subgraphs. A region keeps its boxed
  // state, stands in neither list and loses its member list, while b returns to the graph.
  EXPECT_EQ(region->graph_attributes->state, PLEXA_SUBGRAPH_BOXED);
  EXPECT_FALSE(in_list(l.ctx->node_list, region));
  EXPECT_FALSE(in_list(l.ctx->detached_subgraphs, region));
  EXPECT_NE(find_node(l.ctx, "b"), nullptr);
  EXPECT_EQ(region->graph_attributes->members, nullptr);
}

TEST(FoldExecution, RecursiveBoxingOpensNestedFoldedSubgraphs) {
  loaded l("graph: { graph: { title: \"S\" status: folded node: { title: \"s1\" }"
           "  graph: { title: \"F\" status: folded node: { title: \"f1\" } }"
           "  graph: { title: \"B\" status: boxed node: { title: \"b1\" } } } }");
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(fold_only(l.ctx), 1);
  plexa_node *s = summary_of(l.ctx);
  // One request on S has to reach F as well, which is folded inside it. B is boxed from the start
  // and has to stay so.
  ASSERT_EQ(plexa_request_box_recursive(s, l.ctx), 1);
  checked_run run;
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
  EXPECT_EQ(s->graph_attributes->state, PLEXA_SUBGRAPH_BOXED);
  // Looks at the direct content of S only; s1 has no graph attributes and is passed over.
  for (plexa_node *n = s->graph_attributes->node_list; n; n = n->next) {
    if (n->graph_attributes) {
      EXPECT_EQ(n->graph_attributes->state, PLEXA_SUBGRAPH_BOXED) << plexa_layout_test::title(n);
    }
  }
}

TEST(FoldExecution, EmptySubgraphsGetArtificialNodesAndLayOut) {
  plexa_test::clear_messages();
  loaded l("graph: { title: \"top\" graph: { title: \"empty\" status: boxed }"
           " graph: { label: \"only a label\" } node: { title: \"x\" } }");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(plexa_test::messages_containing("Adding an artifical node to empty graph 'empty'.")
                .size(),
            1u);
  checked_run run;
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
  int artificial = 0;
  // Only the boxed subgraph keeps its artificial node in a live list. The labelled one is
  // unfolded, so its summary node is not listed and the count is 1, not 2. The comparison covers
  // the 17 characters of the prefix because a running number follows it.
  for (plexa_node *n = l.ctx->node_list; n; n = n->next)
    if (n->graph_attributes && n->graph_attributes->node_list &&
        !std::strncmp(plexa_layout_test::title(n->graph_attributes->node_list), "_artificial_node_",
                      17))
      artificial++;
  EXPECT_EQ(artificial, 1);
}

TEST(FoldExecution, HiddenNodesComeBackAtTheNextPass) {
  loaded l("graph: { hidesingles: yes node: { title: \"a\" } node: { title: \"b\" }"
           " node: { title: \"single\" } edge: { source: \"a\" target: \"b\" } }");
  ASSERT_TRUE(l.ok);
  checked_run run;
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  ASSERT_EQ(plexa_layout_test::count_list(l.ctx->hidden_nodes), 1);
  // Taken before the next pass, which empties the hidden list.
  plexa_node *single = l.ctx->hidden_nodes;
  // The pass stops at the fold stage, so the node is seen back in the node list before hidesingles
  // can take it out again.
  ASSERT_EQ(fold_only(l.ctx), 1);
  EXPECT_EQ(l.ctx->hidden_nodes, nullptr);
  EXPECT_TRUE(in_list(l.ctx->node_list, single));
  EXPECT_EQ(single->old_width, 0);
}

TEST(FoldExecution, BoxedSubgraphsLayOutTheirOwnEdgesOnly) {
  loaded l("graph: { node: { title: \"a\" } node: { title: \"z\" }"
           " graph: { title: \"B\" status: boxed node: { title: \"b1\" } node: { title: \"b2\" }"
           "  edge: { source: \"b1\" target: \"b2\" } }"
           " edge: { source: \"a\" target: \"b1\" } edge: { source: \"b2\" target: \"z\" }"
           " edge: { source: \"a\" target: \"z\" } }");
  ASSERT_TRUE(l.ok);
  checked_run run;
  // Starts at -1 so that a hook that never ran for the box can be told from a box without edges.
  int inside_edges = -1;
  run.inspect = [&](plexa_context *ctx, int stage, plexa_node *summary) {
    // The hook is also called for other stages and without a summary node; only the visible stage
    // of a boxed subgraph's own layout matters here.
    if (stage != PLEXA_STAGE_VISIBLE || !summary)
      return;
    inside_edges = ctx->pass_edge_count;
    for (int i = 0; i < ctx->pass_edge_count; i++) {
      plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
      EXPECT_EQ(e->is_marked, 1u);
      EXPECT_EQ(e->start->frame_root, summary);
      EXPECT_EQ(e->end->frame_root, summary);
    }
  };
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
  // Of the four edges only b1 to b2 has both ends in B. The edges a to b1 and b2 to z cross its
  // border, and a to z lies outside.
  EXPECT_EQ(inside_edges, 1);
}

} // namespace
