// Subgraph states and fold requests: request queues and their recursive
// forms, folding records, the transitions between the node lists, the common
// frame, and artificial nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/fold_requests.h"
#include "lib/gdl/load_fixture.h"

namespace {

using plexa_test::loaded_graph;

// Keeps the list order, so a comparison checks where a node was inserted as well as whether it is
// there.
std::vector<std::string> titles(const plexa_node *first) {
  std::vector<std::string> out;
  for (const plexa_node *n = first; n; n = n->next)
    out.push_back(n->node_attributes->title);
  return out;
}

// Lists a queue from its first entry to its last and keeps repeated entries, so both the order and
// double requests show.
std::vector<std::string> queue_titles(const plexa_vnode_tp_t *q) {
  std::vector<std::string> out;
  for (int i = 0; i < plexa_vnode_tp_size(q); i++)
    out.push_back(plexa_vnode_tp_get(q, i)->node_attributes->title);
  return out;
}

// Two nested subgraphs and a third one beside them, all unfolded after loading.
const char *const kNested = R"(graph: { title: "g" node: { title: "top" }
  graph: { title: "outer" node: { title: "o1" }
    graph: { title: "inner" node: { title: "i1" } node: { title: "i2" } }
    graph: { title: "inner2" node: { title: "j1" } } }
  graph: { title: "side" node: { title: "s1" } } })";

// A request needs a node with graph attributes. For a null node or a plain one it returns 0 and
// leaves the queue as it was.
TEST(FoldRequests, QueueRefusesNodesWithoutGraphAttributes) {
  loaded_graph g(kNested);
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  plexa_clear_fold_requests(g.ctx);
  EXPECT_EQ(plexa_request_fold(nullptr, g.ctx), 0);
  EXPECT_EQ(plexa_request_fold(g.node("top"), g.ctx), 0);
  EXPECT_EQ(plexa_vnode_tp_size(g.ctx->fold_requests), 0);
  plexa_node *outer = g.subgraph("outer");
  // Set by hand so that the reset can be seen: queuing a request already marks the subgraph as out
  // of date, before any transition runs.
  outer->graph_attributes->consistent = 1;
  EXPECT_EQ(plexa_request_fold(outer, g.ctx), 1);
  EXPECT_EQ(plexa_request_fold(outer, g.ctx), 1); // the same node may be queued twice
  EXPECT_EQ(outer->graph_attributes->consistent, 0u);
  EXPECT_EQ(queue_titles(g.ctx->fold_requests), (std::vector<std::string>{"outer", "outer"}));
  // Puts one entry into each of the other queues, so the clear that follows has something to
  // remove from all five.
  EXPECT_EQ(plexa_request_unfold(outer, g.ctx), 1);
  EXPECT_EQ(plexa_request_wrap(outer, g.ctx), 1);
  EXPECT_EQ(plexa_request_cluster(outer, g.ctx), 1);
  EXPECT_EQ(plexa_request_box(outer, g.ctx), 1);
  plexa_clear_fold_requests(g.ctx);
  for (plexa_vnode_tp_t *q : {g.ctx->fold_requests, g.ctx->box_requests, g.ctx->unfold_requests,
                              g.ctx->wrap_requests, g.ctx->cluster_requests})
    EXPECT_EQ(plexa_vnode_tp_size(q), 0);
}

// The recursive forms walk the live list of a subgraph and queue what they find there before the
// subgraph itself, so inner content is dealt with before its container.
TEST(FoldRequests, RecursiveRequestsQueueNestedSubgraphsFirst) {
  loaded_graph g(kNested);
  ASSERT_EQ(g.ok, 1);
  plexa_clear_fold_requests(g.ctx);
  plexa_node *outer = g.subgraph("outer");
  plexa_node *inner = g.subgraph("inner");
  plexa_node *inner2 = g.subgraph("inner2");
  // An unfolded subgraph with an empty live list: only itself.
  EXPECT_EQ(plexa_request_box_recursive(outer, g.ctx), 1);
  EXPECT_EQ(queue_titles(g.ctx->box_requests), (std::vector<std::string>{"outer"}));
  plexa_clear_fold_requests(g.ctx);
  // outer folded holding inner folded and inner2 boxed.
  ASSERT_EQ(plexa_subgraph_collapse_folded(inner, g.ctx), 1);
  // The nested subgraphs are collapsed before outer. That way their summary nodes, and not their
  // separate members, end up in outer's live list, where the recursive forms look for them.
  ASSERT_EQ(plexa_subgraph_collapse_boxed(inner2, g.ctx), 1);
  ASSERT_EQ(plexa_subgraph_collapse_folded(outer, g.ctx), 1);
  EXPECT_EQ(titles(outer->graph_attributes->node_list),
            (std::vector<std::string>{"o1", "inner", "inner2"}));
  // The nested boxed subgraph is already boxed and is left out: only the
  // folded one and the node itself are queued.
  EXPECT_EQ(plexa_request_box_recursive(outer, g.ctx), 1);
  EXPECT_EQ(queue_titles(g.ctx->box_requests), (std::vector<std::string>{"inner", "outer"}));
  // The unfold form leaves out the boxed inner2 too, and so does the cluster form below: their
  // queues hold the folded inner and then outer.
  EXPECT_EQ(plexa_request_unfold_recursive(outer, g.ctx), 1);
  EXPECT_EQ(queue_titles(g.ctx->unfold_requests), (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(plexa_request_cluster_recursive(outer, g.ctx), 1);
  EXPECT_EQ(queue_titles(g.ctx->cluster_requests), (std::vector<std::string>{"inner", "outer"}));
  // A boxed node is skipped by the box form, at every depth.
  plexa_clear_fold_requests(g.ctx);
  ASSERT_EQ(plexa_subgraph_folded_to_boxed(outer), 1);
  // The return value is 1 although outer itself is not queued. Being boxed only keeps it out of
  // the queue; the walk still goes into it and finds inner.
  EXPECT_EQ(plexa_request_box_recursive(outer, g.ctx), 1);
  EXPECT_EQ(queue_titles(g.ctx->box_requests), (std::vector<std::string>{"inner"}));
  // A plain node is refused here just as it is by the simple request.
  EXPECT_EQ(plexa_request_box_recursive(g.node("top"), g.ctx), 0);
}

// The queries and batch operations start from a node list and also go down into collapsed
// subgraphs. The batch operations change states at once, without a queue or a pass.
TEST(FoldRequests, QueriesAndBatchOperations) {
  loaded_graph g(kNested);
  ASSERT_EQ(g.ok, 1);
  plexa_node *outer = g.subgraph("outer");
  plexa_node *inner = g.subgraph("inner");
  EXPECT_EQ(plexa_any_folded_subgraph(g.ctx->node_list, g.ctx), 0);
  // Inner is folded first and then enclosed by the boxed outer, so it can be found only by looking
  // inside outer.
  ASSERT_EQ(plexa_subgraph_collapse_folded(inner, g.ctx), 1);
  ASSERT_EQ(plexa_subgraph_collapse_boxed(outer, g.ctx), 1);
  EXPECT_EQ(plexa_any_folded_subgraph(g.ctx->node_list, g.ctx), 1); // inside the boxed one
  EXPECT_EQ(plexa_any_boxed_subgraph(g.ctx->node_list, g.ctx), 1);
  // A boxed subgraph with an invisible border does not count as boxed for the query. Inner is
  // folded at this point, so nothing else can make the answer 1.
  outer->border_style = PLEXA_LINE_INVISIBLE;
  EXPECT_EQ(plexa_any_boxed_subgraph(g.ctx->node_list, g.ctx), 0);
  outer->border_style = PLEXA_LINE_SOLID;

  EXPECT_EQ(plexa_box_all_folded(g.ctx->node_list, g.ctx), 1);
  EXPECT_EQ(inner->graph_attributes->state, PLEXA_SUBGRAPH_BOXED);
  EXPECT_EQ(plexa_any_folded_subgraph(g.ctx->node_list, g.ctx), 0);
  outer->graph_attributes->consistent = 1;
  // Both subgraphs are boxed by now, and both have to become folded, the nested one as well as its
  // frame.
  EXPECT_EQ(plexa_fold_all_boxed(g.ctx->node_list, g.ctx), 1);
  EXPECT_EQ(inner->graph_attributes->state, PLEXA_SUBGRAPH_FOLDED);
  EXPECT_EQ(outer->graph_attributes->state, PLEXA_SUBGRAPH_FOLDED);
  EXPECT_EQ(outer->graph_attributes->consistent, 0u); // inner's frame
}

TEST(FoldingRecords, ToggleTwiceRemovesAndAnotherRecordAddsAgain) {
  loaded_graph g("graph: { node: { title: \"a\" } node: { title: \"b\" } }");
  ASSERT_EQ(g.ok, 1);
  plexa_clear_fold_requests(g.ctx);
  plexa_node *a = g.node("a");
  plexa_folding_t *first = plexa_add_folding_record(1, g.ctx);
  ASSERT_NE(first, nullptr);
  // The new record becomes the current one, held as an index from 0; the toggles work on that
  // record.
  EXPECT_EQ(g.ctx->current_folding, 0);
  EXPECT_EQ(plexa_folding_toggle_start_node(a, g.ctx), 1);
  // A start node is marked with 2 and an end node with 1. The second toggle finds the node in the
  // current record, takes it out and sets the mark back to 0.
  EXPECT_EQ(a->revert, 2);
  EXPECT_EQ(plexa_folding_toggle_start_node(a, g.ctx), 1);
  EXPECT_EQ(a->revert, 0);
  EXPECT_EQ(plexa_vfolding_get_ptr(g.ctx->foldings, 0)->start_nodes, nullptr);
  // Marked 2 by the first record, then added to the second one's list.
  ASSERT_EQ(plexa_folding_toggle_start_node(a, g.ctx), 1);
  ASSERT_NE(plexa_add_folding_record(2, g.ctx), nullptr);
  // The mark of 2 alone does not mean that a is in the current record. If the toggle went by the
  // mark, this call would remove a instead of adding it to the second record.
  EXPECT_EQ(plexa_folding_toggle_start_node(a, g.ctx), 1);
  EXPECT_EQ(plexa_folding_toggle_end_node(g.node("b"), g.ctx), 1);
  const plexa_folding_t *second = plexa_vfolding_get_ptr(g.ctx->foldings, 1);
  ASSERT_NE(second->start_nodes, nullptr);
  EXPECT_EQ(second->start_nodes->node, a);
  EXPECT_EQ(second->end_nodes->node, g.node("b"));
  EXPECT_EQ(g.node("b")->revert, 1);
  plexa_clear_fold_requests(g.ctx);
  EXPECT_EQ(plexa_vfolding_size(g.ctx->foldings), 0);
  // An index of -1 stands for no current record, which makes the next toggle return 0.
  EXPECT_EQ(g.ctx->current_folding, -1);
  EXPECT_EQ(plexa_folding_toggle_start_node(a, g.ctx), 0); // no current record
}

// The common frame is the innermost collapsed subgraph whose content includes all members, and
// null when they have none in common. A collapse puts the summary node into that frame's live
// list, or into the context's node list when there is none.
TEST(Transitions, CollapseIntoTheInnermostCommonFrame) {
  loaded_graph g(kNested);
  ASSERT_EQ(g.ok, 1);
  plexa_node *outer = g.subgraph("outer");
  plexa_node *inner = g.subgraph("inner");
  plexa_node *inner2 = g.subgraph("inner2");
  // A pointer that is not null and is never followed, so the null expected below has to come from
  // the call.
  plexa_node *frame = reinterpret_cast<plexa_node *>(1);
  // All members in the context's node list: no common frame.
  ASSERT_EQ(plexa_subgraph_common_frame(outer, &frame, g.ctx), 1);
  EXPECT_EQ(frame, nullptr);
  // Box outer, then inner and inner2 inside it: each lies in outer's live list.
  ASSERT_EQ(plexa_subgraph_collapse_boxed(outer, g.ctx), 1);
  EXPECT_EQ(titles(g.ctx->node_list), (std::vector<std::string>{"top", "s1", "outer"}));
  EXPECT_EQ(titles(outer->graph_attributes->node_list),
            (std::vector<std::string>{"o1", "i1", "i2", "j1"}));
  ASSERT_EQ(plexa_subgraph_common_frame(inner, &frame, g.ctx), 1);
  EXPECT_EQ(frame, outer);
  ASSERT_EQ(plexa_subgraph_collapse_boxed(inner, g.ctx), 1);
  // Each collapse takes the members out of outer's list and puts the summary node at its end: o1,
  // i1, i2, j1 becomes o1, j1, inner and then o1, inner, inner2.
  ASSERT_EQ(plexa_subgraph_collapse_folded(inner2, g.ctx), 1);
  EXPECT_EQ(inner->frame_root, outer);
  EXPECT_EQ(titles(outer->graph_attributes->node_list),
            (std::vector<std::string>{"o1", "inner", "inner2"}));
  // The order is still top, s1, outer: collapsing inside outer leaves the context's own list
  // alone.
  EXPECT_EQ(g.node("top")->next->next, outer);
  // A subgraph whose members lie in two different boxed frames goes into the
  // innermost frame that holds both.
  plexa_context *ctx = g.ctx;
  plexa_node *i1 = inner->graph_attributes->node_list;
  plexa_node *j1 = inner2->graph_attributes->node_list;
  ASSERT_TRUE(i1 && j1);
  // A member list built by hand, since no subgraph in the text has one member in inner and one in
  // inner2. It hangs on copies of outer's node and record, so the real ones stay unchanged.
  plexa_node_list cells[2] = {{i1, &cells[1]}, {j1, nullptr}};
  plexa_graph_attrib pair_record = *outer->graph_attributes;
  pair_record.members = cells;
  pair_record.state = PLEXA_SUBGRAPH_UNFOLDED;
  plexa_node pair = *outer;
  pair.graph_attributes = &pair_record;
  ASSERT_EQ(plexa_subgraph_common_frame(&pair, &frame, ctx), 1);
  // The frames of i1 lead from inner to outer and those of j1 from inner2 to outer, so outer is
  // the first one they share.
  EXPECT_EQ(frame, outer);
  // One member in the context's node list: no common frame.
  cells[1].node = g.node("top");
  ASSERT_EQ(plexa_subgraph_common_frame(&pair, &frame, ctx), 1);
  EXPECT_EQ(frame, nullptr);
}

TEST(Transitions, ExpandingAFoldedSubgraphHandsOnItsOldGeometry) {
  loaded_graph g(kNested);
  ASSERT_EQ(g.ok, 1);
  plexa_node *outer = g.subgraph("outer");
  plexa_node *inner = g.subgraph("inner");
  // Inner is boxed before outer is folded, so outer holds a collapsed subgraph and the geometry
  // has to be handed down through two levels.
  ASSERT_EQ(plexa_subgraph_collapse_boxed(inner, g.ctx), 1);
  ASSERT_EQ(plexa_subgraph_collapse_folded(outer, g.ctx), 1);
  // Four different values, so that a mix-up between position and size, or between the two axes,
  // would show.
  outer->old_x_loc = 11;
  outer->old_y_loc = 12;
  outer->old_width = 13;
  outer->old_height = 14;
  ASSERT_EQ(plexa_subgraph_expand_folded(outer, g.ctx), 1);
  EXPECT_EQ(outer->graph_attributes->state, PLEXA_SUBGRAPH_UNFOLDED);
  EXPECT_EQ(outer->frame_root, nullptr);
  // An expanded summary node is no longer laid out: it has no frame and a visible_min of -1, is
  // last among the detached subgraphs, and has an empty live list.
  EXPECT_EQ(outer->visible_min, -1);
  EXPECT_EQ(g.ctx->detached_subgraphs_tail, outer);
  EXPECT_EQ(outer->graph_attributes->node_list, nullptr);
  // The members (and those of the nested boxed subgraph) start at the folded node.
  plexa_node *o1 = g.node("o1");
  ASSERT_NE(o1, nullptr);
  EXPECT_EQ(o1->old_x_loc, 11);
  EXPECT_EQ(o1->old_height, 14);
  // The nested box takes the old geometry in three places: its summary node, its old box fields,
  // and the members in its live list.
  EXPECT_EQ(inner->old_width, 13);
  EXPECT_EQ(inner->graph_attributes->old_box_x, 11);
  plexa_node *i1 = inner->graph_attributes->node_list;
  EXPECT_EQ(i1->old_y_loc, 12);
}

TEST(Transitions, BoxedAndFoldedExchangeGeometry) {
  loaded_graph g(kNested);
  ASSERT_EQ(g.ok, 1);
  plexa_node *side = g.subgraph("side");
  ASSERT_EQ(plexa_subgraph_collapse_boxed(side, g.ctx), 1);
  plexa_graph_attrib *r = side->graph_attributes;
  // The values are followed through both conversions. Folding copies the box to the node's old
  // geometry, and boxing copies that on to the old box and to the members. So x goes from box_x to
  // old_x_loc and then to the member's old_x_loc, and is 1 all the way.
  r->box_x = 1;
  r->box_y = 2;
  r->box_width = 3;
  r->box_height = 4;
  ASSERT_EQ(plexa_subgraph_boxed_to_folded(side), 1);
  EXPECT_EQ(r->state, PLEXA_SUBGRAPH_FOLDED);
  EXPECT_EQ(side->old_x_loc, 1);
  EXPECT_EQ(side->old_height, 4);
  ASSERT_EQ(plexa_subgraph_folded_to_boxed(side), 1);
  EXPECT_EQ(r->state, PLEXA_SUBGRAPH_BOXED);
  EXPECT_EQ(r->old_box_width, 3);
  EXPECT_EQ(r->old_box_y, 2);
  EXPECT_EQ(r->node_list->old_x_loc, 1);
  // This call also accepts a boxed subgraph. Its member goes to the end of the context's node
  // list, not back to its earlier place.
  ASSERT_EQ(plexa_subgraph_expand(side, g.ctx), 1);
  EXPECT_EQ(titles(g.ctx->node_list).back(), "s1");
}

TEST(Transitions, UnfoldingTheLastMemberOfARegionDetachesIt) {
  loaded_graph g(kNested);
  ASSERT_EQ(g.ok, 1);
  plexa_node *side = g.subgraph("side");
  ASSERT_EQ(plexa_subgraph_collapse_boxed(side, g.ctx), 1);
  // Turns an ordinary boxed subgraph into a region by hand, which saves running a layout to get
  // one.
  side->graph_attributes->region = 1;
  plexa_node *s1 = side->graph_attributes->node_list;
  // A null frame means the context's own node list. Since s1 is the only member, the region is
  // empty after this move and has to leave the node list as well.
  ASSERT_EQ(plexa_node_move_to_frame(s1, nullptr, g.ctx), 1);
  EXPECT_EQ(side->graph_attributes->members, nullptr);
  EXPECT_EQ(side->next, nullptr);
  EXPECT_EQ(side->before, nullptr);
  for (plexa_node *n = g.ctx->node_list; n; n = n->next)
    EXPECT_NE(n, side);
}

TEST(Transitions, InvalidationWalksFramesAndEnclosingSubgraphs) {
  loaded_graph g(kNested);
  ASSERT_EQ(g.ok, 1);
  plexa_node *outer = g.subgraph("outer");
  plexa_node *inner = g.subgraph("inner");
  inner->graph_attributes->consistent = 1;
  outer->graph_attributes->consistent = 1;
  // Both subgraphs are unfolded and lie in no frame, so the walk gets from inner to outer through
  // the nesting of the subgraphs.
  plexa_subgraph_invalidate(inner);
  EXPECT_EQ(inner->graph_attributes->consistent, 0u);
  EXPECT_EQ(outer->graph_attributes->consistent, 0u);
  // Stops at the first record that is already out of date.
  outer->graph_attributes->consistent = 1;
  // Inner is still out of date from the first call, so the walk ends there and outer keeps its 1.
  // This relies on the rule that whatever encloses an out-of-date subgraph is out of date too; the
  // test breaks that rule on purpose to make the early stop visible.
  plexa_subgraph_invalidate(inner);
  EXPECT_EQ(outer->graph_attributes->consistent, 1u);
}

TEST(Transitions, ReaddPutsANodeBackOnce) {
  loaded_graph g("graph: { node: { title: \"a\" } node: { title: \"b\" } }");
  ASSERT_EQ(g.ok, 1);
  plexa_node *a = g.node("a");
  // With plexa_detach_only in place of a frame the node is taken out of its list and put into no
  // other.
  ASSERT_EQ(plexa_node_move_to_frame(a, plexa_detach_only, g.ctx), 1);
  EXPECT_EQ(titles(g.ctx->node_list), (std::vector<std::string>{"b"}));
  // Clears the node's own mark of being listed, so that the first call below adds it at the end.
  // The second call must not link it again.
  a->in_nodelist = 0;
  plexa_node_list_readd(a, g.ctx);
  plexa_node_list_readd(a, g.ctx);
  EXPECT_EQ(titles(g.ctx->node_list), (std::vector<std::string>{"b", "a"}));
}

TEST(ArtificialNodes, NumberedAcrossDocuments) {
  // The counter is shared by all contexts in the process and may have been advanced by earlier
  // tests, so the expected names are worked out from its present value.
  const int first = plexa_artificial_node_counter_peek();
  loaded_graph one("graph: { graph: { title: \"e\" } }");
  loaded_graph two("graph: { graph: { label: \"only a label\" } }");
  ASSERT_EQ(one.ok, 1);
  ASSERT_EQ(two.ok, 1);
  EXPECT_NE(one.node("_artificial_node_" + std::to_string(first) + "_"), nullptr);
  EXPECT_NE(two.node("_artificial_node_" + std::to_string(first + 1) + "_"), nullptr);
  // Two empty subgraphs were loaded, so the counter moved by two: the first document used the
  // number read above and the second document the next one.
  EXPECT_EQ(plexa_artificial_node_counter_peek(), first + 2);
  plexa_node *e = one.subgraph("e");
  ASSERT_NE(e->graph_attributes->members, nullptr);
  EXPECT_EQ(e->graph_attributes->members->next, nullptr);
  // The artificial node is the subgraph's only member and has the subgraph as its root, like a
  // node written in the text.
  EXPECT_EQ(e->graph_attributes->members->node->root, e);
}

TEST(ArtificialNodes, WarningNamesTitleOrLabel) {
  ASSERT_TRUE(plexa_test::init_library());
  // Builds the context directly instead of loading text, so the three warnings are the only
  // messages and come in the order the subgraphs were created.
  plexa_context *ctx = plexa_context_create();
  ASSERT_NE(ctx, nullptr);
  plexa_test::clear_messages();
  plexa_node *defaults = plexa_graph_node_create(ctx, nullptr);
  plexa_node_defaults(ctx, defaults);
  plexa_node *named = plexa_subgraph_node_create(ctx, defaults);
  plexa_node *labelled = plexa_subgraph_node_create(ctx, defaults);
  plexa_node *anonymous = plexa_subgraph_node_create(ctx, defaults);
  ASSERT_TRUE(named && labelled && anonymous);
  named->node_attributes->title = plexa_symtab_intern(ctx, "T");
  labelled->node_attributes->label = plexa_symtab_intern(ctx, "L");
  ASSERT_EQ(plexa_add_artificial_nodes(ctx), 1);
  const auto m = plexa_test::messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].text, "Adding an artifical node to empty graph 'T'.");
  EXPECT_EQ(m[1].text, "Adding an artifical node to empty graph 'L'.");
  // With neither title nor label the quoted name is left out, not printed as an empty pair of
  // quotes.
  EXPECT_EQ(m[2].text, "Adding an artifical node to empty graph.");
  for (const auto &msg : m) {
    EXPECT_EQ(msg.level, 1);
    // These subgraphs come from no text, and the warning carries -1 as its line.
    EXPECT_EQ(msg.line, -1);
  }
  plexa_context_destroy(ctx);
}

TEST(EdgeClasses, ShowAllClearsTheHiddenClasses) {
  loaded_graph g("graph: { hidden: 1 node: { title: \"a\" } edge: { source: \"a\" target: \"a\" class: 2 } }");
  ASSERT_EQ(g.ok, 1);
  // Classes count from 1 and the array from 0: class 1, hidden by the text, is entry 0, and the
  // edge's class 2 is entry 1.
  EXPECT_EQ(g.ctx->hidden_edge_classes[0], 1);
  plexa_show_all_edge_classes(g.ctx);
  EXPECT_EQ(g.ctx->hidden_edge_classes[0], 0);
  EXPECT_EQ(g.ctx->hidden_edge_classes[1], 0);
}

} // namespace
