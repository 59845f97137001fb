// Object allocation, defaults, fold templates, inheritance, layout-time
// objects and the error nodes of undefined and redefined titles.
#include <gtest/gtest.h>

#include <string>

#include "gdl/context.h"
#include "gdl/services.h"
#include "support/library.h"
#include "support/services.h"

namespace {

// Checks how a context hands out nodes, edges, attribute records and small cells, and what state
// they start in. The fixture creates one context per test and destroys it afterwards; the tests
// then look straight at that context's lists, counters and pools. Create functions take an
// optional template, default functions fill a record in place, and inherit functions copy set
// fields over an existing object. Layout-time objects live on lists that are either reset into the
// pools or moved into a subgraph's record. The last tests send titles through plexa_redefined_node
// and plexa_undefined_node and read the recorded messages.
class ObjectsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(plexa_test::init_contexts());
    // The error tests expect an exact number of messages, so whatever an earlier test recorded has
    // to be gone before the context is used.
    plexa_test::reset_services();
    ctx = plexa_context_create();
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override { EXPECT_EQ(plexa_context_destroy(ctx), 1); }

  // A node with a title registered in the title map, as graph building makes
  // it.
  plexa_node *titled_node(const char *title) {
    plexa_node *n = plexa_graph_node_create(ctx, nullptr);
    plexa_node_defaults(ctx, n);
    // This sets the attribute alone. A test that needs the title to be found passes the node to
    // plexa_redefined_node, which enters it on first sight.
    n->node_attributes->title = plexa_symtab_intern(ctx, title);
    return n;
  }

  // Follows the next links from the head, so comparing the result checks membership and order in
  // one step. The before links and the tail pointer are not covered here; tests that change the
  // list check those separately.
  std::vector<plexa_node *> node_list() {
    std::vector<plexa_node *> nodes;
    for (plexa_node *n = ctx->node_list; n; n = n->next)
      nodes.push_back(n);
    return nodes;
  }

  // Created in SetUp and handed back in TearDown, so every object a test takes from it must not be
  // used after the test.
  plexa_context *ctx = nullptr;
};

TEST_F(ObjectsTest, NodeAllocationPresetsEveryCounterAndMark) {
  // The second argument chooses the pool: 1 takes a layout-time node, as the reuse test below
  // shows. Reference numbers run on across both kinds, hence b is one above a.
  plexa_node *a = plexa_node_alloc(ctx, 0);
  plexa_node *b = plexa_node_alloc(ctx, 1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->reference_number, a->reference_number + 1);
  for (plexa_node *n : {a, b}) {
    EXPECT_EQ(n->level, -1);
    EXPECT_EQ(n->horizontal_order, -1);
    EXPECT_EQ(n->depth, -1);
    EXPECT_EQ(n->position, -1);
    EXPECT_EQ(n->visible_min, -1);
    EXPECT_EQ(n->dfs_num, -1);
    EXPECT_EQ(n->importance, 0);
    EXPECT_EQ(n->shape.kind, PLEXA_SHAPE_BOX);
    EXPECT_EQ(n->shape.roundness, PLEXA_SHAPE_UNSET);
    EXPECT_FLOAT_EQ(n->bary_weight, -1.0f);
    // A bare allocation has no attribute records. Code that reads a title or label needs a node
    // from one of the create functions, or must attach a record first.
    EXPECT_EQ(n->node_attributes, nullptr);
    EXPECT_EQ(n->graph_attributes, nullptr);
    // The flags are OR-ed so that one comparison fails if a single one of them is set.
    EXPECT_EQ(n->in_nodelist | n->error_node | n->dummy_node | n->visible_fold, 0u);
  }
}

TEST_F(ObjectsTest, GraphNodesAreAppendedToTheNodeList) {
  plexa_node *a = plexa_graph_node_create(ctx, nullptr);
  plexa_node_defaults(ctx, a);
  a->node_attributes->label = plexa_symtab_intern(ctx, "template label");
  a->width = 40;
  a->shape.kind = PLEXA_SHAPE_CIRCLE;
  plexa_node *b = plexa_graph_node_create(ctx, a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(node_list(), (std::vector<plexa_node *>{a, b}));
  EXPECT_EQ(ctx->node_list_tail, b);
  EXPECT_EQ(b->before, a);
  EXPECT_EQ(ctx->node_count, 2);
  // The new node gets its own attribute record, so changing b later does not alter the template.
  // The label inside is an interned string, and both records point to the same one.
  EXPECT_NE(b->node_attributes, a->node_attributes);
  EXPECT_EQ(b->node_attributes->label, a->node_attributes->label);
  EXPECT_EQ(b->width, 40);
  EXPECT_EQ(b->shape.kind, PLEXA_SHAPE_CIRCLE);
}

TEST_F(ObjectsTest, NodeDefaultsGiveThreeEmptyInfoTexts) {
  ctx->graph_color = PLEXA_LIGHTBLUE;
  plexa_node *n = plexa_graph_node_create(ctx, nullptr);
  plexa_node_defaults(ctx, n);
  const plexa_node_attrib *a = n->node_attributes;
  // Checked before the string comparison, which needs a real pointer. The three info slots share
  // one string, so a slot is changed by replacing its pointer and not by writing into the text.
  ASSERT_NE(a->info[0], nullptr);
  EXPECT_STREQ(a->info[0], "");
  EXPECT_EQ(a->info[1], a->info[0]);
  EXPECT_EQ(a->info[2], a->info[0]);
  // Unlike the info texts, an unset label is a null pointer. Inheritance relies on this to tell
  // that a template has no label to pass on.
  EXPECT_EQ(a->label, nullptr);
  EXPECT_EQ(a->decoration, -1);
  EXPECT_EQ(a->shrink, 1);
  EXPECT_EQ(n->color, PLEXA_LIGHTBLUE); // nodes take the graph's colour
  EXPECT_EQ(n->text_color, PLEXA_BLACK);
  EXPECT_EQ(n->border_width, 2);
  EXPECT_EQ(n->shape.roundness, 5);
  EXPECT_EQ(n->width, -1);
}

TEST_F(ObjectsTest, SubgraphNodesCarryDefaultGraphAttributes) {
  plexa_node *templ = plexa_subgraph_node_create(ctx, nullptr);
  ASSERT_NE(templ, nullptr);
  // Each value differs from the default, so a field that is copied can be told from one that is
  // reset. With xspace 33 in the template, 33 in the new record proves the copy, while box_width
  // 77 must turn back into -1.
  templ->graph_attributes->xspace = 33;
  templ->graph_attributes->manhattan = 1;
  templ->graph_attributes->state = PLEXA_SUBGRAPH_CLUSTERED;
  templ->graph_attributes->region = 1;
  templ->graph_attributes->box_width = 77;
  plexa_node *sub = plexa_subgraph_node_create(ctx, templ);
  ASSERT_NE(sub, nullptr);
  const plexa_graph_attrib *g = sub->graph_attributes;
  // The two lists grow at opposite ends. Records are pushed at the front, so the newest one leads
  // to the template's; detached subgraphs are appended, so the template stays the head and the new
  // one becomes the tail.
  EXPECT_EQ(ctx->graph_records, g);
  EXPECT_EQ(g->next_record, templ->graph_attributes);
  EXPECT_EQ(ctx->detached_subgraphs, templ);
  EXPECT_EQ(ctx->detached_subgraphs_tail, sub);
  EXPECT_EQ(ctx->node_list, nullptr); // not in the node list
  // A plain allocation leaves dfs_num at -1, so the subgraph constructor has to set this itself.
  EXPECT_EQ(sub->dfs_num, 0);
  // Settings and the state come from the template; region and box do not.
  EXPECT_EQ(g->xspace, 33);
  EXPECT_EQ(g->manhattan, 1u);
  EXPECT_EQ(g->state, static_cast<unsigned>(PLEXA_SUBGRAPH_CLUSTERED));
  EXPECT_EQ(g->region, 0u);
  EXPECT_EQ(g->box_width, -1);
  // Never set on the template, so this is the default spacing.
  EXPECT_EQ(g->yspace, 70);
  EXPECT_EQ(g->node_list, nullptr);
  EXPECT_EQ(g->saved_layout_edges, nullptr);
}

TEST_F(ObjectsTest, GraphAttributeDefaultsKeepWrapAndLayoutMarks) {
  // The record starts zeroed and gets every mark by hand, because the defaults are applied over
  // existing contents. The first three marks must survive the call, the next three must drop to 0,
  // and the two flags left at 0 here must come out as 1.
  plexa_graph_attrib g{};
  g.has_wrapped_nodes = 1;
  g.prepared = 1;
  g.nodes_located = 1;
  g.consistent = 1;
  g.state = PLEXA_SUBGRAPH_FOLDED;
  g.manhattan = 1;
  plexa_graph_attrib_defaults(ctx, &g);
  EXPECT_EQ(g.has_wrapped_nodes, 1u);
  EXPECT_EQ(g.prepared, 1u);
  EXPECT_EQ(g.nodes_located, 1u);
  EXPECT_EQ(g.consistent, 0u);
  EXPECT_EQ(g.state, 0u);
  EXPECT_EQ(g.manhattan, 0u);
  EXPECT_EQ(g.crossing_anchors, 1u);
  EXPECT_EQ(g.near_edges, 1u);
  EXPECT_DOUBLE_EQ(g.treefactor, 0.5);
}

TEST_F(ObjectsTest, InheritanceCopiesOnlySetFields) {
  plexa_node *n = plexa_graph_node_create(ctx, nullptr);
  plexa_node_defaults(ctx, n);
  n->node_attributes->title = plexa_symtab_intern(ctx, "own title");
  n->node_attributes->label = plexa_symtab_intern(ctx, "own label");
  n->shape.kind = PLEXA_SHAPE_ELLIPSE;
  n->color = PLEXA_GREEN;
  n->hidden = 0;

  // The template lives on the stack and belongs to no list or pool, so its attribute record is
  // linked by hand before the defaults are filled in.
  plexa_node_attrib ta{};
  plexa_node t{};
  t.node_attributes = &ta;
  plexa_foldnode_defaults(ctx, &t); // everything unset but a box of roundness 5
  // The fold defaults count as a set shape. Left as they are, the first inherit call would turn
  // the ellipse into a box, because kind 0 is a real value and cannot mean unset.
  t.shape.kind = PLEXA_SHAPE_UNSET;
  t.shape.roundness = PLEXA_SHAPE_UNSET;
  ta.title = plexa_symtab_intern(ctx, "template title");
  // Set to the opposite of the node's value, so that a copied field would show up in the check
  // below.
  t.hidden = 1;
  t.border_width = 7;

  plexa_node_inherit(&t, n);
  EXPECT_STREQ(n->node_attributes->label, "own label"); // NULL in the template
  EXPECT_STREQ(n->node_attributes->title, "own title"); // never inherited
  EXPECT_EQ(n->shape.kind, PLEXA_SHAPE_ELLIPSE);        // 0xffff leaves the shape
  EXPECT_EQ(n->color, PLEXA_GREEN);                     // -1 leaves the colour
  EXPECT_EQ(n->hidden, 0);                              // not inherited
  EXPECT_EQ(n->border_width, 7);
  EXPECT_EQ(n->node_attributes->shrink, 1);

  t.shape.kind = PLEXA_SHAPE_BOX; // kind 0 is set: the node becomes a box
  ta.info[1] = plexa_symtab_intern(ctx, "second info");
  // Inheriting again adds to what the first call left. Each info slot is decided by itself: slot 1
  // is replaced, while slot 0 is null in the template and keeps the node's text.
  plexa_node_inherit(&t, n);
  EXPECT_EQ(n->shape.kind, PLEXA_SHAPE_BOX);
  EXPECT_STREQ(n->node_attributes->info[1], "second info");
  EXPECT_STREQ(n->node_attributes->info[0], "");
}

TEST_F(ObjectsTest, EdgeDefaultsFoldTemplateAndInheritance) {
  plexa_edge *e = plexa_graph_edge_create(ctx, nullptr);
  ASSERT_NE(e, nullptr);
  plexa_edge_defaults(ctx, e);
  // Creating the edge is what enters it in the context's edge vector; no separate call does that.
  EXPECT_EQ(plexa_vedge_tp_size(ctx->edges), 1);
  EXPECT_EQ(e->thickness, 2);
  EXPECT_EQ(e->arrow_style[0], PLEXA_ARROW_SOLID);
  EXPECT_EQ(e->arrow_style[1], PLEXA_ARROW_UNSET);
  EXPECT_EQ(e->edge_class, 1);

  plexa_edge t{};
  // The fold template's label is returned as well as stored. It is interned, so the checks can
  // compare pointers as well as text.
  const char *dots = plexa_foldedge_defaults(ctx, &t);
  EXPECT_STREQ(dots, "...");
  EXPECT_EQ(dots, plexa_symtab_intern(ctx, "..."));
  EXPECT_EQ(t.thickness, 4);
  EXPECT_EQ(t.color, -1);
  EXPECT_EQ(t.arrow_style[1], -1);

  // The two ends of an edge are inherited separately. Setting the colour at index 1 changes that
  // entry, while the style at index 0 stays solid. Likewise thickness goes from 2 to 4, but colour
  // -1 leaves black in place.
  t.arrow_color[1] = PLEXA_RED;
  plexa_edge_inherit(&t, e);
  EXPECT_EQ(e->label, dots);
  EXPECT_EQ(e->thickness, 4);
  EXPECT_EQ(e->color, PLEXA_BLACK);
  EXPECT_EQ(e->arrow_color[1], PLEXA_RED);
  EXPECT_EQ(e->arrow_style[0], PLEXA_ARROW_SOLID);
}

// Pool elements come back with their old contents; a new record must not
// carry any of them.
TEST_F(ObjectsTest, ReusedLayoutRecordsStartClean) {
  plexa_edge *e = plexa_layout_edge_create(ctx, 1, 3, 2, 4, PLEXA_RED, PLEXA_BLUE, 5, 6, 1, 0,
                                           PLEXA_GREEN, PLEXA_CYAN, 7);
  ASSERT_NE(e, nullptr);
  // A layout edge is linked into the context's list by its create function. Layout nodes are not,
  // which is why the tests link those themselves.
  EXPECT_EQ(ctx->layout_edges, e);
  EXPECT_EQ(e->arrow_size[1], 6);
  EXPECT_EQ(e->arrow_color[1], PLEXA_CYAN);
  EXPECT_EQ(e->horizontal_order, 7);
  // Dirties fields that the create call does not take as arguments. If the allocator missed one,
  // the old value would reappear in the reused edge.
  e->is_back_edge = 1;
  e->is_near_edge = 2;
  e->top_bended = 1;
  e->is_invisible = 4;
  e->edge_type = 'R';
  // Any non-null pointer serves here; the point is that it must be gone after reuse.
  e->label_node = reinterpret_cast<plexa_node *>(e);

  plexa_node *n =
      plexa_layout_node_create(ctx, 1, 10, 20, 3, PLEXA_RED, PLEXA_BLUE, PLEXA_GREEN, 4);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->frame_width, -1);
  EXPECT_EQ(n->dfs_num, 0);
  EXPECT_EQ(n->border_color, PLEXA_GREEN);
  n->dummy_node = 1;
  n->wrap_root = n;
  n->marked_3 = 9;
  n->next = nullptr;
  // The reset finds the nodes to release by walking the context's lists, so the node has to be on
  // one, with its next link ended, before the call.
  ctx->dummy_nodes = ctx->dummy_nodes_tail = n;
  ctx->dummy_node_count = 1;
  plexa_reset_layout_nodes(ctx);

  plexa_edge *again = plexa_edge_alloc(ctx, 1);
  // Getting the same address back matters: on a record that was never used, the checks below would
  // prove nothing about clearing.
  EXPECT_EQ(again, e); // the released edge
  // A clean edge is not all zero. It starts with is_invisible at 1 and type 'U', so the allocator
  // has to write these values and not merely wipe the memory.
  EXPECT_EQ(again->is_invisible, 1u);
  EXPECT_EQ(again->edge_type, static_cast<unsigned>('U'));
  EXPECT_EQ(again->is_back_edge | again->is_near_edge | again->top_bended | again->is_marked, 0u);
  EXPECT_EQ(again->label_color, PLEXA_BLACK);
  EXPECT_EQ(again->label_node, nullptr);

  plexa_node *m = plexa_node_alloc(ctx, 1);
  EXPECT_EQ(m, n);
  EXPECT_EQ(m->dummy_node, 0u);
  EXPECT_EQ(m->wrap_root, nullptr);
  EXPECT_EQ(m->marked_3, 0);
}

TEST_F(ObjectsTest, ResettingLayoutReturnsNodesEdgesAttributesAndConnections) {
  for (int i = 0; i < 3; i++) {
    plexa_node *n = plexa_layout_node_create(ctx, 0, 1, 1, 0, 0, 31, 31, -1);
    ASSERT_NE(n, nullptr);
    // The last argument 1 takes the record from the layout pool, which is the one counted after
    // the reset.
    plexa_node_attrib_create(ctx, n, 1);
    plexa_connection_create(n, ctx);
    n->next = ctx->layout_nodes;
    ctx->layout_nodes = n;
    ctx->layout_node_count++;
    plexa_layout_edge_create(ctx, 0, 1, 1, 1, 31, 31, 10, 10, 2, -1, 31, 31, -1);
  }
  plexa_node *a = plexa_graph_node_create(ctx, nullptr);
  plexa_node *b = plexa_graph_node_create(ctx, nullptr);
  // The table holds pointers to layout edges, keyed by a pair of nodes. It has to be emptied
  // together with the edge pool, or it would lead to edges already handed back.
  plexa_mnodetuple_t_edge_tp_insert(ctx->node_pair_edges, a, b, ctx->layout_edges);

  plexa_reset_layout_nodes(ctx);
  EXPECT_EQ(ctx->layout_nodes, nullptr);
  EXPECT_EQ(ctx->layout_node_count, 0);
  EXPECT_EQ(ctx->layout_edges, nullptr);
  EXPECT_EQ(plexa_cluster_count(ctx->layout_node_pool, 1), 0);
  EXPECT_EQ(plexa_cluster_count(ctx->layout_node_attrib_pool, 1), 0);
  EXPECT_EQ(plexa_cluster_count(ctx->connection_pool, 1), 0);
  EXPECT_EQ(plexa_cluster_count(ctx->layout_edge_pool, 1), 0);
  EXPECT_EQ(plexa_mnodetuple_t_edge_tp_size(ctx->node_pair_edges), 0);
  EXPECT_EQ(plexa_cluster_count(ctx->node_pool, 1), 2); // graph nodes stay
}

// Every fold click lays a subgraph out again. The layout-time objects its
// previous layout left in its record go back to the pools, so the pools do
// not grow with the number of layouts.
TEST_F(ObjectsTest, RelayingOutASubgraphReturnsItsPreviousLayoutObjects) {
  plexa_node *sub = plexa_subgraph_node_create(ctx, nullptr);
  plexa_graph_attrib *g = sub->graph_attributes;
  g->spline_points = plexa_vector_float_new_default();
  for (int layout = 0; layout < 50; layout++) {
    // Resetting comes before each layout, so in the first round it meets a record that holds
    // nothing yet and must cope with that.
    plexa_graph_attrib_reset_layout(g, ctx);
    EXPECT_EQ(g->saved_layout_nodes, nullptr);
    EXPECT_EQ(g->saved_layout_edges, nullptr);
    EXPECT_EQ(plexa_vector_float_size(g->spline_points), 0);
    for (int i = 0; i < 4; i++) {
      plexa_node *n = plexa_layout_node_create(ctx, 0, 1, 1, 0, 0, 31, 31, -1);
      plexa_node_attrib_create(ctx, n, 1);
      // Even rounds go to the dummy list and odd ones to the layout list, two nodes each, so the
      // release of both saved lists is covered.
      n->next = i % 2 ? ctx->layout_nodes : ctx->dummy_nodes;
      (i % 2 ? ctx->layout_nodes : ctx->dummy_nodes) = n;
      plexa_layout_edge_create(ctx, 0, 1, 1, 1, 31, 31, 10, 10, 2, -1, 31, 31, -1);
    }
    plexa_vector_float_append(g->spline_points, 1.0f);
    // Without this move the next reset would find nothing in the record, and the objects of every
    // round would pile up.
    plexa_graph_attrib_take_lists(g, ctx);
    EXPECT_EQ(ctx->layout_nodes, nullptr);
    EXPECT_EQ(ctx->dummy_nodes, nullptr);
    EXPECT_EQ(ctx->layout_edges, nullptr);
    ASSERT_NE(g->saved_layout_nodes, nullptr);
    ASSERT_NE(g->saved_dummy_nodes, nullptr);
  }
  // Fifty rounds make 200 nodes in all, yet the count equals what one round needs, so each round
  // was served from the elements the one before gave back.
  EXPECT_EQ(plexa_cluster_count(ctx->layout_node_pool, 0), 4);
  EXPECT_EQ(plexa_cluster_count(ctx->layout_node_attrib_pool, 0), 4);
  EXPECT_EQ(plexa_cluster_count(ctx->layout_edge_pool, 0), 4);
  plexa_graph_attrib_reset_layout(g, ctx);
  EXPECT_EQ(plexa_cluster_count(ctx->layout_node_pool, 1), 0);
  EXPECT_EQ(plexa_cluster_count(ctx->layout_edge_pool, 1), 0);
}

TEST_F(ObjectsTest, TakingListsMovesTheLiveListIntoTheRecord) {
  plexa_node *a = plexa_graph_node_create(ctx, nullptr);
  plexa_node *sub = plexa_subgraph_node_create(ctx, nullptr);
  plexa_node *label = plexa_layout_node_create(ctx, 0, 1, 1, 0, 0, 31, 31, -1);
  // Head and tail are both set by hand, since the record takes over both pointers.
  ctx->layout_nodes = ctx->layout_nodes_tail = label;
  ctx->layout_node_count = 1;
  plexa_graph_attrib_take_lists(sub->graph_attributes, ctx);
  const plexa_graph_attrib *g = sub->graph_attributes;
  EXPECT_EQ(g->node_list, a);
  EXPECT_EQ(g->node_list_tail, a);
  EXPECT_EQ(g->saved_layout_nodes, label);
  EXPECT_EQ(g->saved_layout_nodes_tail, label);
  EXPECT_EQ(ctx->layout_nodes, nullptr);
  // A count above zero therefore does not show that the matching list still has entries. The
  // caller has to deal with the counters itself.
  EXPECT_EQ(ctx->layout_node_count, 1); // counts are left
  // The graph's own nodes are now reachable from the record and the context alike, whereas the
  // layout nodes have moved and belong to the record.
  EXPECT_EQ(ctx->node_list, a);         // the context keeps its node list
}

TEST_F(ObjectsTest, SmallCellsAndSegments) {
  plexa_node *n = plexa_graph_node_create(ctx, nullptr);
  plexa_edge *e = plexa_graph_edge_create(ctx, nullptr);
  plexa_edge *f = plexa_graph_edge_create(ctx, nullptr);
  // The function gets the address of the list head and puts the new cell in front, so pushing e
  // and then f reads back as f, e.
  ASSERT_NE(plexa_adjacency_push(e, &n->succ, ctx), nullptr);
  ASSERT_NE(plexa_adjacency_push(f, &n->succ, ctx), nullptr);
  EXPECT_EQ(n->succ->edge, f);
  EXPECT_EQ(n->succ->next->edge, e);
  EXPECT_EQ(n->succ->next->next, nullptr);

  plexa_connection *c = plexa_connection_create(n, ctx);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(n->connection, c);
  EXPECT_EQ(c->left_node, nullptr);
  EXPECT_EQ(c->right_side, 0);

  plexa_lin_segment *s1 = plexa_lin_segment_create(n, ctx);
  plexa_lin_segment *s2 = plexa_lin_segment_create(n, ctx);
  EXPECT_EQ(ctx->segments, s2);
  EXPECT_EQ(s2->next, s1);
  EXPECT_EQ(s1->cell, nullptr);
  // Returns the whole pool and drops the list head with it, so s1 and s2 must not be used from
  // here on.
  plexa_lin_segments_clear(ctx);
  EXPECT_EQ(ctx->segments, nullptr);
  EXPECT_EQ(plexa_cluster_count(ctx->segment_pool, 0), 0);

  plexa_coord_cell *cell = plexa_coord_cell_alloc(ctx);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->link, nullptr);
  plexa_coord_cells_clear(ctx);
  EXPECT_EQ(plexa_cluster_count(ctx->coord_cell_pool, 0), 0);
}

TEST_F(ObjectsTest, TwoReferencesToAnUndefinedTitleMakeOneErrorNode) {
  const char *title = plexa_symtab_intern(ctx, "ghost");
  plexa_node *first = plexa_undefined_node(ctx, 12, title);
  // The second reference passes a plain literal instead of the interned pointer: a title is looked
  // up by its text.
  plexa_node *second = plexa_undefined_node(ctx, 30, "ghost");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->error_node, 1u);
  EXPECT_EQ(first->node_attributes->title, title);
  EXPECT_STREQ(first->node_attributes->label, "undefined node 'ghost'");
  EXPECT_EQ(first->color, PLEXA_RED);
  EXPECT_EQ(first->text_color, PLEXA_YELLOW);
  EXPECT_EQ(first->border_color, PLEXA_BLACK);
  EXPECT_EQ(ctx->node_count, 1);
  EXPECT_EQ(plexa_map_charp_plexa_node_tp_get(ctx->title_map, title), first);

  std::vector<plexa_test::message> msgs = plexa_test::messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].ctx, ctx);
  EXPECT_EQ(msgs[0].level, 2);
  EXPECT_EQ(msgs[0].line, 12);
  EXPECT_EQ(msgs[0].text, "Node 'ghost' is undefined. Creating an artificial error node.");
}

TEST_F(ObjectsTest, AnExistingTitleIsNotAnError) {
  plexa_node *n = titled_node("here");
  // Returns 1 when the title is new and registers it, which is why the lookup that follows finds
  // this node. A duplicate node gives 2, and a clash with a graph gives 0.
  EXPECT_EQ(plexa_redefined_node(ctx, 3, n), 1);
  EXPECT_EQ(plexa_undefined_node(ctx, 4, "here"), n);
  EXPECT_EQ(n->error_node, 0u);
  EXPECT_TRUE(plexa_test::messages().empty());
}

TEST_F(ObjectsTest, ARedefinedNodeTurnsTheFirstIntoAnErrorNodeOnce) {
  plexa_node *first = titled_node("twice");
  ASSERT_EQ(plexa_redefined_node(ctx, 1, first), 1);
  plexa_node *middle = titled_node("other");
  ASSERT_EQ(plexa_redefined_node(ctx, 2, middle), 1);

  plexa_node *second = titled_node("twice");
  // The first definition stays and becomes the error node; the newcomer is taken off the list and
  // returned to the pool with its attributes, so second must not be used after this.
  EXPECT_EQ(plexa_redefined_node(ctx, 5, second), 2);
  EXPECT_EQ(first->error_node, 1u);
  EXPECT_STREQ(first->node_attributes->label, "multiply defined node 'twice'");
  EXPECT_EQ(first->color, PLEXA_RED);
  EXPECT_EQ(node_list(), (std::vector<plexa_node *>{first, middle})); // the tail is dropped
  EXPECT_EQ(ctx->node_list_tail, middle);
  EXPECT_EQ(ctx->node_count, 2);
  EXPECT_EQ(plexa_cluster_count(ctx->node_pool, 1), 2);
  EXPECT_EQ(plexa_cluster_count(ctx->node_attrib_pool, 1), 2);

  // A third definition, this time not at the tail: dropped without a message.
  plexa_node *third = titled_node("twice");
  // Placed behind third so that the removal has to join both neighbours: middle's next and last's
  // before, with the tail left alone.
  plexa_node *last = titled_node("last");
  EXPECT_EQ(plexa_redefined_node(ctx, 9, third), 2);
  EXPECT_EQ(node_list(), (std::vector<plexa_node *>{first, middle, last}));
  EXPECT_EQ(last->before, middle);
  EXPECT_EQ(middle->next, last);

  std::vector<plexa_test::message> msgs = plexa_test::messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].level, 2);
  EXPECT_EQ(msgs[0].line, 5);
  EXPECT_EQ(msgs[0].text, "Node 'twice' is redefined. Creating an artificial error node.");
}

TEST_F(ObjectsTest, ARedefinedGraphIsFatal) {
  plexa_node *sub = plexa_subgraph_node_create(ctx, nullptr);
  sub->node_attributes->title = plexa_symtab_intern(ctx, "g");
  ASSERT_EQ(plexa_redefined_node(ctx, 1, sub), 1);
  plexa_node *node = titled_node("g");
  // What counts is who holds the title already. Here it is a subgraph, so no error node is made
  // and the result is 0, with level 3 instead of 2.
  EXPECT_EQ(plexa_redefined_node(ctx, 8, node), 0);
  std::vector<plexa_test::message> msgs = plexa_test::messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].level, 3);
  EXPECT_EQ(msgs[0].line, 8);
  EXPECT_EQ(msgs[0].text, "Graph 'g' is redefined.");
}

// The title in an error label is cut to 42 bytes, but never inside a UTF-8
// character or a label escape.
TEST_F(ObjectsTest, ErrorLabelsCutLongTitlesAtBoundaries) {
  // The prefixes place a sequence right at the limit. After 41 letters a two-byte character would
  // end at byte 43 and is dropped, leaving 41; after 40 letters it ends at 42 and stays. A
  // three-byte character after 40 letters would reach 43, so 40 remain.
  const std::string a40(40, 'a'), a41(41, 'a');
  struct cut_case {
    std::string title;
    // An escape is kept or dropped as a whole. In the RGB case 38 letters, the \f and one
    // three-byte character make exactly 42, a character boundary, but the escape goes on, so the
    // cut falls back to 38. The colour index escape ends at 33 and leaves room for 9 more letters.
    std::string shown;
  } const cases[] = {
      {std::string(42, 'x'), std::string(42, 'x')},
      {std::string(50, 'x'), std::string(42, 'x')},
      {a41 + "\xc3\xa9" + "tail", a41},              // two-byte character at 41..42
      {a40 + "\xc3\xa9" + "tail", a40 + "\xc3\xa9"}, // ends exactly at 42
      {a40 + "\xe2\x8a\xa4" + "tail", a40},          // three-byte character
      {a41 + "\fBbold", a41},                        // style escape at 41..42
      {a40 + "\fB" + "rest", a40 + "\fB"},           // escape ending at 42
      {std::string(38, 'a') + "\f\xe0\xa0\x80\xe0\xa0\x80z", std::string(38, 'a')}, // RGB
      {std::string(30, 'a') + "\f\xc2\x85" + std::string(20, 'b'),
       std::string(30, 'a') + "\f\xc2\x85" + std::string(9, 'b')}, // colour index escape
  };
  int line = 1;
  for (const cut_case &c : cases) {
    SCOPED_TRACE(line);
    plexa_node *n = plexa_undefined_node(ctx, line++, c.title.c_str());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(std::string(n->node_attributes->label), "undefined node '" + c.shown + "'");
    // Shortening affects the label alone. The title keeps its full length, so two long titles with
    // the same first 42 bytes remain different nodes.
    EXPECT_EQ(std::string(n->node_attributes->title), c.title);
  }
}

} // namespace
