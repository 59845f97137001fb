// Port numbering and the straight phase.
#include <gtest/gtest.h>

#include "lib/layout/coord_fixture.h"
#include "layout/coords.h"
#include "layout/ports.h"

using coord_test::level_graph;

namespace {

TEST(PortNumbering, SingleEdgeTakesTheMiddleSlotWithAndWithoutSpreading) {
  for (int kind : {PLEXA_SHAPE_BOX, PLEXA_SHAPE_CIRCLE, PLEXA_SHAPE_RHOMB}) {
    level_graph lg(2);
    plexa_node *a = lg.node(0, 40, 20, kind);
    plexa_node *b = lg.node(1, 40, 20);
    plexa_edge *e = lg.edge(a, b);
    lg.finish();
    for (int spread : {0, 1}) {
      plexa_number_node_ports(a, spread, lg.ctx);
      EXPECT_EQ(e->weight_successor, 1) << kind << " " << spread;
      EXPECT_EQ(a->weight_successor, 1) << kind << " " << spread;
    }
    a->x_loc = 100;
    EXPECT_EQ(plexa_out_port_x(e), 120); // the centre
  }
}

TEST(PortNumbering, EdgesThatMayShareAPortGetOneSlot) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 40, 20);
  plexa_node *b = lg.node(1, 40, 20), *c = lg.node(1, 40, 20);
  plexa_edge *e1 = lg.edge(a, b), *e2 = lg.edge(a, c);
  lg.finish();
  plexa_number_node_ports(a, 0, lg.ctx);
  EXPECT_EQ(e1->weight_successor, 1);
  EXPECT_EQ(e2->weight_successor, 2);
  EXPECT_EQ(a->weight_successor, 2);

  lg.g->port_sharing = lg.g->outport_sharing = 1;
  plexa_number_node_ports(a, 0, lg.ctx);
  EXPECT_EQ(e1->weight_successor, 1);
  EXPECT_EQ(e2->weight_successor, 1);
  EXPECT_EQ(a->weight_successor, 1);

  e2->color = PLEXA_RED; // a different colour never shares
  plexa_number_node_ports(a, 0, lg.ctx);
  EXPECT_EQ(e2->weight_successor, 2);
}

// Three targets below a round or pointed node: the pivot is the middle edge,
// which gets the middle of five slots.
TEST(PortNumbering, RoundShapesPutTheStraightDownEdgeInTheMiddle) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 60, 20, PLEXA_SHAPE_ELLIPSE);
  plexa_node *b[3];
  plexa_edge *e[3];
  for (int i = 0; i < 3; i++) {
    b[i] = lg.node(1, 20, 20);
    e[i] = lg.edge(a, b[i]);
  }
  lg.finish();
  a->x_loc = 0;
  for (int i = 0; i < 3; i++)
    b[i]->x_loc = 20 * i; // all below the ellipse
  plexa_number_node_ports(a, 1, lg.ctx);
  EXPECT_EQ(a->weight_successor, 5);
  EXPECT_EQ(e[0]->weight_successor, 2);
  EXPECT_EQ(e[1]->weight_successor, 3);
  EXPECT_EQ(e[2]->weight_successor, 4);

  // Two targets wholly left of the node: the pivot moves to the second edge.
  b[0]->x_loc = -100;
  b[1]->x_loc = -60;
  b[2]->x_loc = 100;
  plexa_number_node_ports(a, 1, lg.ctx);
  EXPECT_EQ(a->weight_successor, 5);
  EXPECT_EQ(e[1]->weight_successor, 3);
}

TEST(PortNumbering, SlantedShapesMoveTheirSlotsInward) {
  struct row {
    int kind, edges, out_slots, first_out, in_spread;
  } rows[] = {
      {PLEXA_SHAPE_HEXAGON, 3, 7, 3, 1},   {PLEXA_SHAPE_HEXAGON, 2, 4, 2, 1},
      {PLEXA_SHAPE_UPTRAPEZE, 1, 3, 2, 0}, {PLEXA_SHAPE_TRAPEZE, 1, 1, 1, 1},
      {PLEXA_SHAPE_BOX, 2, 2, 1, 0},
  };
  for (const row &r : rows) {
    level_graph lg(3);
    plexa_node *top = lg.node(0, 20, 20);
    plexa_node *a = lg.node(1, 60, 20, r.kind);
    plexa_edge *in = lg.edge(top, a);
    plexa_edge *first = nullptr;
    for (int i = 0; i < r.edges; i++) {
      plexa_edge *e = lg.edge(a, lg.node(2, 20, 20));
      if (!first)
        first = e;
    }
    lg.finish();
    plexa_number_node_ports(a, 1, lg.ctx);
    EXPECT_EQ(a->weight_successor, r.out_slots) << r.kind;
    EXPECT_EQ(first->weight_successor, r.first_out) << r.kind;
    EXPECT_EQ(a->weight_predecessor, r.in_spread ? 3 : 1) << r.kind;
    EXPECT_EQ(in->weight_predecessor, r.in_spread ? 2 : 1) << r.kind;
  }
}

TEST(PortNumbering, SideEdgesGetNoSlot) {
  level_graph lg(1);
  plexa_node *a = lg.node(0, 40, 20), *b = lg.node(0, 40, 20);
  plexa_edge *e = lg.edge(a, b);
  e->edge_type = 'r';
  e->weight_successor = 2147483647; // the sort key of a located graph
  lg.finish();
  plexa_number_node_ports(a, 1, lg.ctx);
  EXPECT_EQ(a->weight_successor, 0);
  EXPECT_EQ(e->weight_successor, 2147483647);
}

// A chain of three real nodes whose middle node cannot reach the top or the
// bottom node's centre (a node blocks it on the right) moves to the centre of
// its leftmost node.
TEST(StraightPhase, ChainBlockedAtTopAndBottomMovesToItsLeftmostCentre) {
  level_graph lg(3);
  plexa_node *t = lg.node(0, 20, 20);
  plexa_node *m = lg.node(1, 20, 20);
  plexa_node *blocker = lg.node(1, 20, 20);
  plexa_node *b = lg.node(2, 20, 20);
  lg.edge(t, m);
  lg.edge(m, b);
  lg.finish();
  t->x_loc = 90;  // centre 100
  m->x_loc = 40;  // centre 50
  blocker->x_loc = 75;
  b->x_loc = 140; // centre 150
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  ASSERT_EQ(plexa_straight_phase(lg.ctx), 1);
  EXPECT_EQ(t->x_loc, 40);
  EXPECT_EQ(m->x_loc, 40);
  EXPECT_EQ(b->x_loc, 40);
  EXPECT_EQ(blocker->x_loc, 75);
}

// A free chain goes to its top node's centre, on the rasters of its nodes.
TEST(StraightPhase, FreeChainGoesToItsTopCentreOnTheRasters) {
  level_graph lg(3);
  plexa_node *t = lg.node(0, 20, 20);
  plexa_node *d = lg.dummy(1);
  plexa_node *b = lg.node(2, 30, 20);
  lg.edge(t, d);
  lg.edge(d, b);
  lg.finish();
  lg.g->xraster = 4;
  lg.g->xlraster = 2;
  t->x_loc = 10; // centre 20
  d->x_loc = 60;
  b->x_loc = 200;
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  ASSERT_EQ(plexa_straight_phase(lg.ctx), 1);
  EXPECT_EQ(d->x_loc, 20);
  EXPECT_EQ(b->x_loc + b->width / 2, 20);
}

TEST(StraightPhase, StraightMaxZeroStillRunsOneRound) {
  level_graph lg(2);
  plexa_node *t = lg.node(0, 20, 20);
  plexa_node *b = lg.node(1, 20, 20);
  lg.edge(t, b);
  lg.finish();
  lg.g->straight_max = 0;
  t->x_loc = 0;
  b->x_loc = 100;
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  ASSERT_EQ(plexa_straight_phase(lg.ctx), 1);
  EXPECT_EQ(b->x_loc, 0);
}

} // namespace
