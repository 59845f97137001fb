// The wrap pass: bands along member outlines and along edges inside a
// wrapped subgraph, their pens and rejections.

#include "render_fixture.h"

using render_test::on_records;

namespace {

struct group : on_records {
  plexa_node root_node;
  plexa_node *a, *b;
  plexa_edge *e;
  group() : root_node{} {
    root_node.color = PLEXA_GREEN;
    a = r.node(0, 0, 40, 20);
    b = r.node(0, 100, 40, 20);
    a->wrap_root = b->wrap_root = &root_node;
    e = r.edge(a, b, 20, 20, 20, 100);
    e->thickness = 2;
  }
  void run(float scale) { render_wrapped_node(st, a, &r.graph, r.ctx.get(), scale); }
};

} // namespace

TEST(RenderWrap, PensAtSmallScales) {
  struct row {
    float scale;
    bool outline;
  } rows[] = {{0.25f, true}, {0.2f, false}};
  for (const row &rw : rows) {
    group g;
    g.run(rw.scale);
    EXPECT_EQ(g.out.first("strokecolor"), "strokecolor 0 1 0 1");
    EXPECT_EQ(g.out.count("strokerect"), rw.outline ? 1 : 0) << rw.scale;
    // The edge of thickness 2 keeps its band: rintf(9 x 0.2) = 2.
    EXPECT_EQ(g.out.count_exact("stroke"), 1) << rw.scale;
    EXPECT_EQ(g.out.count("strokecolor"), 1); // the band colour only, no edge colours
  }
}

TEST(RenderWrap, MembersAndTheirEdges) {
  group hidden;
  hidden.a->hidden = 1;
  hidden.e->is_invisible = PLEXA_EDGE_NOT_DRAWN; // banded all the same
  hidden.run(1);
  EXPECT_EQ(hidden.out.count("strokerect"), 0);
  EXPECT_EQ(hidden.out.count_exact("stroke"), 1);

  group outside;
  outside.b->wrap_root = nullptr;
  outside.run(1);
  EXPECT_EQ(outside.out.count("strokerect"), 1);
  EXPECT_EQ(outside.out.count_exact("stroke"), 0);

  group boxed;
  boxed.r.subgraph(boxed.a, PLEXA_SUBGRAPH_BOXED, -10, -10, 80, 60);
  boxed.a->shape.kind = PLEXA_SHAPE_ELLIPSE;
  boxed.run(1);
  EXPECT_EQ(boxed.out.first("strokerect"), "strokerect -10 -10 80 60");

  group odd;
  odd.a->shape.kind = 11;
  odd.run(1);
  EXPECT_EQ(odd.out.count("strokerect") + odd.out.count("curve"), 0);
  EXPECT_EQ(odd.out.count_exact("stroke"), 1);
}

TEST(RenderWrap, RoundedBoxBand) {
  group g;
  g.a->shape.kind = PLEXA_SHAPE_RBOX;
  g.a->shape.roundness = 5;
  g.run(2);
  EXPECT_EQ(g.out.first("width"), "width 14");
  // Inset 7, corner radius 10: the path starts at the top side's end.
  EXPECT_EQ(g.out.first("move"), "move 63 7");
  EXPECT_EQ(g.out.first("curve"), "curve 68.5229 7 73 11.4772 73 17");
}

TEST(RenderWrap, ChainBandStopsWhereItLeavesTheGroup) {
  group g;
  plexa_node *d = g.r.node(20, 100, 0, 0);
  d->dummy_node = 1;
  d->wrap_root = g.a->wrap_root;
  plexa_node *far = g.r.node(0, 300, 40, 20);
  g.e->end = d;
  plexa_edge *second = g.r.edge(d, far, 20, 100, 20, 300);
  d->succ_right = second;
  g.run(1);
  EXPECT_EQ(g.out.count_exact("stroke"), 1);
  EXPECT_EQ(g.out.count("line 20.5 300.5"), 0);
}
