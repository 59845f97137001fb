// Layout of located nodes: every node has a location in the GDL text.
#include <gtest/gtest.h>

#include <string>

#include "layout/check_coords.h"
#include "lib/layout/layout_test_util.h"

using plexa_layout_test::find_node;
using plexa_layout_test::loaded;

namespace {

const char *const kLocated = R"(graph: { title: "located"
  node: { title: "a" loc: { x: 100 y: 10 } width: 40 height: 20 }
  node: { title: "left" loc: { x: 10 y: 100 } width: 40 height: 20 }
  node: { title: "below" loc: { x: 100 y: 100 } width: 40 height: 20 }
  node: { title: "right" loc: { x: 200 y: 100 } width: 40 height: 20 }
  node: { title: "side" loc: { x: 300 y: 10 } width: 40 height: 20 }
  node: { title: "over" loc: { x: 110 y: 15 } width: 40 height: 20 }
  node: { title: "up" loc: { x: 100 y: 200 } width: 40 height: 20 }
  edge: { source: "a" target: "right" }
  edge: { source: "a" target: "below" }
  edge: { source: "a" target: "left" }
  edge: { source: "a" target: "side" }
  edge: { source: "a" target: "over" }
  edge: { source: "up" target: "below" }
}
)";

plexa_edge *edge_between(plexa_node *s, plexa_node *t) {
  for (plexa_adjacency_edge *c = s->succ; c; c = c->next)
    if (c->edge->end == t)
      return c->edge;
  return nullptr;
}

struct located_layout {
  loaded in;
  int ok = 0;
  // Lays out up to the finished edges (the drawing preparation after them
  // turns reversed edges back).
  explicit located_layout(const std::string &gdl) : in(gdl) {
    plexa_layout_observer stop{PLEXA_STAGE_EDGES, nullptr, nullptr};
    if (in.ok)
      ok = plexa_layout_observed(in.ctx, &stop);
  }
};

TEST(LocatedNodes, KeepTheirPlacesAndGetFinishedEdges) {
  located_layout run(kLocated);
  ASSERT_TRUE(run.in.ok);
  ASSERT_EQ(run.ok, 1);
  plexa_context *ctx = run.in.ctx;
  EXPECT_EQ(ctx->top_graph->nodes_located, 1u);
  plexa_node *a = find_node(ctx, "a"), *below = find_node(ctx, "below");
  plexa_node *left = find_node(ctx, "left"), *right = find_node(ctx, "right");
  plexa_node *side = find_node(ctx, "side"), *over = find_node(ctx, "over"), *up = find_node(ctx, "up");
  ASSERT_TRUE(a && below && left && right && side && over && up);
  EXPECT_EQ(a->x_loc, 100);
  EXPECT_EQ(a->y_loc, 10);
  EXPECT_EQ(up->x_loc, 100);
  EXPECT_EQ(up->y_loc, 200);

  // The successors of a are ordered left, below, right; the side edge last.
  ASSERT_TRUE(a->succ && a->succ->next && a->succ->next->next && a->succ->next->next->next);
  EXPECT_EQ(a->succ->edge->end, left);
  EXPECT_EQ(a->succ->next->edge->end, below);
  EXPECT_EQ(a->succ->next->next->edge->end, right);
  EXPECT_EQ(a->succ->next->next->next->edge->end, side);
  EXPECT_EQ(a->succ_left->end, left);
  EXPECT_EQ(a->succ_right->end, side);

  // The straight-down edge leaves from the middle of three slots.
  plexa_edge *down = edge_between(a, below);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->start_x_loc, 120);
  EXPECT_EQ(down->start_y_loc, 30);
  EXPECT_EQ(down->end_x_loc, 120);
  EXPECT_EQ(down->end_y_loc, 100);
  EXPECT_EQ(down->orientation[1], PLEXA_DIR_DOWN);

  // The target wholly right of the source: an 'r' edge between the sides.
  plexa_edge *r = edge_between(a, side);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->edge_type, 'r');
  EXPECT_EQ(r->start_x_loc, 140);
  EXPECT_EQ(r->start_y_loc, 20);
  EXPECT_EQ(r->end_x_loc, 300);
  EXPECT_EQ(r->end_y_loc, 20);
  EXPECT_EQ(r->orientation[0], PLEXA_DIR_LEFT);
  EXPECT_EQ(r->orientation[1], PLEXA_DIR_RIGHT);

  // Overlapping boxes lose their edge; a source below its target is reversed.
  EXPECT_FALSE(edge_between(a, over));
  plexa_edge *rev = edge_between(below, up);
  ASSERT_TRUE(rev);
  EXPECT_EQ(rev->edge_type, 'R');
  EXPECT_EQ(rev->start_y_loc, 120);
  EXPECT_EQ(rev->end_y_loc, 200);

  EXPECT_EQ(ctx->graph_width, 340 + 5);
  EXPECT_EQ(ctx->graph_height, 220 + 5);
  plexa_vector_char_t *why = plexa_vector_char_new(64);
  EXPECT_EQ(plexa_check_edges(ctx, why), 1) << plexa_vector_char_cstr(why);
  plexa_vector_char_delete(why);
}

TEST(LocatedNodes, GraphWithoutEdges) {
  located_layout run(R"(graph: { node: { title: "a" loc: { x: 7 y: 9 } } node: { title: "b" loc: { x: 90 y: 9 } } })");
  ASSERT_TRUE(run.in.ok);
  EXPECT_EQ(run.ok, 1);
  EXPECT_EQ(find_node(run.in.ctx, "a")->x_loc, 7);
}

// Far-apart locations: the direction keys and centres are formed in 64 bits.
TEST(LocatedNodes, LargeCoordinatesDoNotOverflow) {
  located_layout run(R"(graph: {
    node: { title: "a" loc: { x: 2147480000 y: 0 } width: 3000 height: 20 }
    node: { title: "b" loc: { x: 0 y: 2147480000 } width: 20 height: 3000 }
    node: { title: "c" loc: { x: 0 y: 100 } width: 20 height: 20 }
    edge: { source: "a" target: "b" }
    edge: { source: "a" target: "c" }
    edge: { source: "c" target: "b" }
  })");
  ASSERT_TRUE(run.in.ok);
  EXPECT_EQ(run.ok, 1);
  plexa_context *ctx = run.in.ctx;
  plexa_node *a = find_node(ctx, "a");
  ASSERT_TRUE(a && a->succ && a->succ->next);
  // c lies farther left per unit down than b: it comes first.
  EXPECT_EQ(a->succ->edge->end, find_node(ctx, "c"));
  EXPECT_EQ(ctx->graph_width, 2147483000 + 5);
}

} // namespace
