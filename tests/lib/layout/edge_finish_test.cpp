// Edge finishing: edge ends, shape fits, bends, straight dummy runs,
// direction codes, graph size; and the coordinate and edge invariants on
// generated graphs under the settings that change the phases' paths.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "layout/coords.h"
#include "layout/edge_finish.h"
#include "layout/ports.h"
#include "lib/layout/coord_fixture.h"
#include "lib/layout/coord_runs.h"

using coord_test::level_graph;

namespace {

void place(plexa_node *n, int x, int y) {
  n->x_loc = x;
  n->y_loc = y;
}

TEST(EdgeEnds, PortsAtTheBottomAndTopOnTheDummyRaster) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 30, 20);
  plexa_node *b = lg.node(1, 20, 20), *c = lg.node(1, 20, 20);
  plexa_edge *e1 = lg.edge(a, b), *e2 = lg.edge(a, c);
  lg.finish();
  place(a, 0, 0);
  place(b, 0, 100);
  place(c, 40, 100);
  plexa_number_ports(0, lg.ctx);
  plexa_place_node_ports(a, 1, 1, lg.ctx);
  plexa_place_node_ports(b, 1, 1, lg.ctx);
  EXPECT_EQ(e1->start_x_loc, 10);
  EXPECT_EQ(e2->start_x_loc, 20);
  EXPECT_EQ(e1->start_y_loc, 20);
  EXPECT_EQ(e1->bend_top_y_loc, 20);
  EXPECT_EQ(e1->end_x_loc, 10);
  EXPECT_EQ(e1->end_y_loc, 100);
  EXPECT_EQ(e1->bend_bot_x_loc, 10);

  // On xlraster 4 a slot moves to the nearer multiple inside the node (the
  // higher one on a tie); a multiple already stays.
  lg.g->xlraster = 4;
  plexa_place_node_ports(a, 1, 0, lg.ctx);
  EXPECT_EQ(e1->start_x_loc, 12);
  EXPECT_EQ(e2->start_x_loc, 20);
  EXPECT_EQ(e1->start_y_loc, 20);
}

TEST(EdgeEnds, FittedToRoundAndPointedOutlines) {
  struct row {
    int kind, dx, in_y, out_y;
  } rows[] = {
      {PLEXA_SHAPE_ELLIPSE, 20, 0, 20}, // straight through the middle
      {PLEXA_SHAPE_ELLIPSE, 0, 10, 10}, // at the side: mid height
      {PLEXA_SHAPE_RHOMB, 0, 10, 10},   {PLEXA_SHAPE_RHOMB, 20, 0, 20},
      {PLEXA_SHAPE_TRIANGLE, 0, 20, 20}, // the flat bottom keeps its y
      {PLEXA_SHAPE_TRIANGLE, 20, 0, 20}, {PLEXA_SHAPE_BOX, 0, 0, 20},
  };
  for (const row &r : rows) {
    level_graph lg(3);
    plexa_node *top = lg.node(0, 10, 10), *n = lg.node(1, 40, 20, r.kind), *bottom = lg.node(2, 10, 10);
    plexa_edge *in = lg.edge(top, n), *out = lg.edge(n, bottom);
    lg.finish();
    in->end_x_loc = out->start_x_loc = r.dx;
    in->end_y_loc = out->start_y_loc = -1;
    plexa_fit_ports_to_shape(n, 0, 0, 40, 20);
    if (r.kind == PLEXA_SHAPE_BOX) {
      EXPECT_EQ(in->end_y_loc, -1); // not a fitted shape
      continue;
    }
    EXPECT_EQ(in->end_y_loc, r.in_y) << r.kind << " " << r.dx;
    EXPECT_EQ(in->bend_bot_y_loc, r.in_y) << r.kind << " " << r.dx;
    if (r.kind != PLEXA_SHAPE_TRIANGLE) {
      EXPECT_EQ(out->start_y_loc, r.out_y) << r.kind << " " << r.dx;
    }
  }
}

// At the middle of an odd width the end sits on the tip, not above it
// (a tall triangle or rhomb would put it 2 * h / w outside the outline).
TEST(EdgeEnds, TheMiddleOfAnOddWidthIsTheTip) {
  for (int kind : {PLEXA_SHAPE_TRIANGLE, PLEXA_SHAPE_RHOMB}) {
    level_graph lg(3);
    plexa_node *top = lg.node(0, 10, 10), *n = lg.node(1, 21, 43, kind), *bottom = lg.node(2, 10, 10);
    plexa_edge *in = lg.edge(top, n), *out = lg.edge(n, bottom);
    lg.finish();
    in->end_x_loc = out->start_x_loc = 110;
    plexa_fit_ports_to_shape(n, 100, 200, 21, 43);
    EXPECT_EQ(in->end_y_loc, 200) << kind;
    if (kind == PLEXA_SHAPE_RHOMB) {
      EXPECT_EQ(out->start_y_loc, 243);
    }
  }
}

// An end at the left corner of a triangle lies on its base, however narrow
// and tall the triangle (of width 3 and height 40 it ended 12 below the
// node); a corner of an even width and a rhomb's side corner keep their y.
TEST(EdgeEnds, TheCornerOfANarrowTriangleIsOnItsBase) {
  struct row {
    int kind, w, h, y;
  } rows[] = {
      {PLEXA_SHAPE_TRIANGLE, 3, 40, 40}, {PLEXA_SHAPE_TRIANGLE, 3, 3, 3},
      {PLEXA_SHAPE_TRIANGLE, 5, 7, 7},   {PLEXA_SHAPE_TRIANGLE, 4, 40, 40},
      {PLEXA_SHAPE_RHOMB, 4, 40, 20},
  };
  for (const row &r : rows) {
    level_graph lg(2);
    plexa_node *top = lg.node(0, 10, 10), *n = lg.node(1, r.w, r.h, r.kind);
    plexa_edge *in = lg.edge(top, n);
    lg.finish();
    in->end_x_loc = 100;
    plexa_fit_ports_to_shape(n, 100, 200, r.w, r.h);
    EXPECT_EQ(in->end_y_loc, 200 + r.y) << r.kind << " " << r.w << "x" << r.h;
    EXPECT_EQ(in->bend_bot_y_loc, 200 + r.y) << r.kind << " " << r.w << "x" << r.h;
  }
}

// A node of width or height 0 keeps its ends where they are (no division by
// its width, no NaN from an oval).
TEST(EdgeEnds, ShapesWithoutExtentAreNotFitted) {
  for (int kind : {PLEXA_SHAPE_RHOMB, PLEXA_SHAPE_TRIANGLE, PLEXA_SHAPE_CIRCLE, PLEXA_SHAPE_ELLIPSE})
    for (int w : {0, 40}) {
      level_graph lg(2);
      plexa_node *n = lg.node(0, w, 40 - w, kind), *b = lg.node(1, 10, 10);
      plexa_edge *e = lg.edge(n, b);
      lg.finish();
      e->start_x_loc = 3;
      e->start_y_loc = 7;
      plexa_fit_ports_to_shape(n, 0, 0, w, 40 - w);
      EXPECT_EQ(e->start_y_loc, 7) << kind << " " << w;
    }
}

TEST(Bends, UnconstrainedAndBlockedLines) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 20, 20), *b = lg.node(1, 20, 20);
  plexa_edge *e = lg.edge(a, b);
  lg.finish();
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  place(a, 0, 0);
  place(b, 0, 100);
  plexa_place_edge_ends(lg.ctx);
  EXPECT_EQ(plexa_lowest_upper_bend(e, lg.ctx), INT_MIN);
  EXPECT_EQ(plexa_highest_lower_bend(e, lg.ctx), INT_MAX);
  // A vertical line passes between the nodes of any level.
  EXPECT_EQ(plexa_segment_blocked(b, 10, 0, 100, 10, 1, 1, lg.ctx), 0);
}

// The clearance of 2 around a node or a bend is added in 64 bits: a node at
// the bottom of the int range still blocks a line that passes through it.
TEST(Bends, BlockedLinesAtTheEndsOfTheIntRange) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 20, 20), *k = lg.node(0, 20, 20), *b = lg.node(1, 20, 20);
  lg.edge(a, b);
  plexa_edge *f = lg.edge(k, b);
  lg.finish();
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  place(a, 0, INT_MIN);
  place(k, 100, INT_MIN);
  place(b, 0, INT_MAX - 20);
  // Walking leftward from k toward x1 = 50; over = 1: the node's top - 2 lies
  // above the level line at INT_MIN + 10.
  EXPECT_EQ(plexa_segment_blocked(k, 50, INT_MIN + 10, INT_MIN + 10, 300, 1, 0, lg.ctx), 1);
  // over = 0 with a successor bend at the top of the range.
  f->start_x_loc = 110;
  f->start_y_loc = INT_MAX - 40;
  f->bend_top_x_loc = 115;
  f->bend_top_y_loc = INT_MAX - 1;
  place(k, 100, INT_MAX - 60);
  EXPECT_EQ(plexa_segment_blocked(k, 50, INT_MAX - 1, INT_MAX - 1, 300, 0, 0, lg.ctx), 1);
}

struct gap_graph {
  level_graph lg{2};
  plexa_node *a, *tall, *c;
  plexa_edge *e;
  gap_graph() {
    a = lg.node(0, 20, 20);
    tall = lg.node(0, 20, 40);
    c = lg.node(1, 20, 20);
    e = lg.edge(a, c);
    lg.finish();
    place(a, 0, 0);
    place(tall, 100, 0);
    place(c, 200, 100);
    lg.g->equidistant_y = 1;
    plexa_number_ports(1, lg.ctx);
  }
};

TEST(Bends, BendMaxOneSendsEveryBendToTheLevelBorders) {
  gap_graph gg;
  gg.lg.g->bend_max = 1;
  ASSERT_EQ(plexa_finish_edges(gg.lg.ctx), 1);
  EXPECT_EQ(gg.e->bend_top_y_loc, 40); // the bottom of the tall node's level
  EXPECT_EQ(gg.e->bend_bot_y_loc, 100);
  plexa_finish_edges_free(gg.lg.ctx);
}

TEST(Bends, ASlantedLineThatClearsTheLevelKeepsItsBendsAtItsEnds) {
  gap_graph gg;
  ASSERT_EQ(plexa_finish_edges(gg.lg.ctx), 1);
  EXPECT_EQ(gg.e->bend_top_y_loc, gg.e->start_y_loc);
  EXPECT_EQ(gg.e->bend_bot_y_loc, gg.e->end_y_loc);
  // Moved under the tall node's corner, the line must start lower.
  place(gg.c, 110, 100);
  place(gg.tall, 20 + 5, 0);
  ASSERT_EQ(plexa_finish_edges(gg.lg.ctx), 1);
  EXPECT_GT(gg.e->bend_top_y_loc, gg.e->start_y_loc);
  EXPECT_LE(gg.e->bend_top_y_loc, gg.e->bend_bot_y_loc);
  plexa_finish_edges_free(gg.lg.ctx);
}

// Levels closer than the clearance of a slanted line: the bend rounds would
// lower an upper bend past its edge's lower bend (and on to the end of the
// int range); each bend stops at the other one. A negative xspace gives
// anchor nodes no negative width.
TEST(Bends, CloseLevelsKeepEveryBendBetweenItsEnds) {
  const std::string text = "graph: { title: \"close\""
                           " node: { title: \"a\" } node: { title: \"b\" } node: { title: \"c\" }"
                           " node: { title: \"d\" } node: { title: \"g\" } node: { title: \"f\" level: 3 }"
                           " edge: { source: \"a\" target: \"d\" } edge: { source: \"c\" target: \"g\" }"
                           " nearedge: { source: \"a\" target: \"b\" }"
                           " leftnearedge: { source: \"b\" target: \"c\" }"
                           " bentnearedge: { source: \"d\" target: \"g\" }"
                           " edge: { source: \"a\" target: \"f\" anchor: 2 } }";
  for (const char *s : {"yspace: 5", "yspace: 0", "yspace: -1 nodealignment: center", "xspace: -1",
                        "yspace: 5 splines: yes", "yspace: 5 priorityphase: yes"})
    EXPECT_EQ(coord_test::layout_and_check(coord_test::with_settings(text, s)), "") << s;
}

TEST(DummyRuns, AStraightRunBecomesOneEdge) {
  level_graph lg(4);
  plexa_node *a = lg.node(0, 20, 20), *d1 = lg.dummy(1), *d2 = lg.dummy(2), *b = lg.node(3, 20, 20);
  plexa_edge *e = lg.edge(a, d1), *m = lg.edge(d1, d2), *f = lg.edge(d2, b);
  e->arrow_style[0] = m->arrow_style[0] = 0; // no arrowheads at the dummies
  lg.finish();
  place(a, 0, 0);
  place(d1, 11, 50); // within 3 units of the line
  place(d2, 10, 100);
  place(b, 0, 150);
  lg.g->equidistant_y = 1;
  plexa_number_ports(1, lg.ctx);
  ASSERT_EQ(plexa_finish_edges(lg.ctx), 1);
  EXPECT_EQ(e->end, b);
  EXPECT_EQ(e->end_y_loc, 150);
  EXPECT_EQ(e->end_x_loc, 10);
  EXPECT_EQ(b->pred->edge, e);
  EXPECT_EQ(m->is_invisible, PLEXA_EDGE_NOT_DRAWN);
  EXPECT_EQ(f->is_invisible, PLEXA_EDGE_NOT_DRAWN);
  EXPECT_EQ(d1->x_loc, 0);
  EXPECT_EQ(d1->y_loc, 0);
  EXPECT_EQ(d2->x_loc, 0);
  plexa_finish_edges_free(lg.ctx);
}

// A dummy whose predecessor stands on no level (depth -1) is straightened
// as any other: its neighbours are looked up in the level table only where
// they stand on a level.
TEST(Straightening, ADummyBesideANodeOutsideTheLevelsMovesOntoItsLine) {
  level_graph lg(3);
  plexa_node *a = lg.node(0, 20, 20), *d = lg.dummy(1), *b = lg.node(2, 20, 20);
  plexa_edge *e = lg.edge(a, d), *f = lg.edge(d, b);
  e->arrow_style[0] = f->arrow_style[1] = 0; // no arrowheads at the dummy
  lg.finish();
  place(a, 0, 0);
  place(d, 40, 50);
  place(b, 0, 100);
  plexa_number_ports(0, lg.ctx);
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  plexa_place_edge_ends(lg.ctx);
  a->depth = -1;
  EXPECT_EQ(plexa_straighten_bends(lg.ctx), 1);
  EXPECT_EQ(d->x_loc, 10); // on the line between the two ports at x 10
  EXPECT_EQ(e->end_x_loc, 10);
  EXPECT_EQ(f->start_x_loc, 10);
}

TEST(DirectionCodes, NearEdgesAndSlantedRuns) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 20, 20), *b = lg.node(0, 20, 20);
  plexa_node *c = lg.node(1, 20, 20), *d = lg.node(1, 20, 20);
  plexa_edge *near = lg.near_edge(a, b);
  plexa_edge *down = lg.edge(a, c), *slant = lg.edge(b, d);
  lg.finish();
  near->start_x_loc = 20;
  near->end_x_loc = 100;
  near->start_y_loc = near->end_y_loc = 10;
  auto set = [](plexa_edge *e, int x0, int y0, int x1, int y1) {
    e->start_x_loc = e->bend_top_x_loc = x0;
    e->start_y_loc = e->bend_top_y_loc = y0;
    e->end_x_loc = e->bend_bot_x_loc = x1;
    e->end_y_loc = e->bend_bot_y_loc = y1;
  };
  set(down, 10, 20, 12, 100);  // steep: straight down
  set(slant, 110, 20, 300, 100); // slope 2.4 to the right
  plexa_compute_edge_orientations(lg.ctx);
  EXPECT_EQ(near->orientation[0], PLEXA_DIR_LEFT);
  EXPECT_EQ(near->orientation[1], PLEXA_DIR_RIGHT);
  EXPECT_EQ(down->orientation[1], PLEXA_DIR_DOWN);
  EXPECT_EQ(down->orientation[0], PLEXA_DIR_UP);
  EXPECT_EQ(slant->orientation[1], PLEXA_DIR_DOWN_RIGHT);
  EXPECT_EQ(slant->orientation[0], PLEXA_DIR_UP_LEFT);
}

struct points {
  int sx, sy, tx, ty, bx, by, ex, ey; // start, upper bend, lower bend, end
  bool operator==(const points &) const = default;
};

void set_points(plexa_edge *e, const points &p) {
  e->start_x_loc = p.sx;
  e->start_y_loc = p.sy;
  e->bend_top_x_loc = p.tx;
  e->bend_top_y_loc = p.ty;
  e->bend_bot_x_loc = p.bx;
  e->bend_bot_y_loc = p.by;
  e->end_x_loc = p.ex;
  e->end_y_loc = p.ey;
}

points points_of(const plexa_edge *e) {
  return {e->start_x_loc,    e->start_y_loc,    e->bend_top_x_loc, e->bend_top_y_loc,
          e->bend_bot_x_loc, e->bend_bot_y_loc, e->end_x_loc,      e->end_y_loc};
}

std::ostream &operator<<(std::ostream &out, const points &p) {
  return out << p.sx << "," << p.sy << " " << p.tx << "," << p.ty << " " << p.bx << "," << p.by << " " << p.ex
             << "," << p.ey;
}

// Two halves a -> d and c -> d meet at a dummy below (levels at y 0..20 and
// 60). Across at c's channel (50), a's first leg would run down from its
// own channel (30) over the last leg of b -> n, which enters n at a's x
// from its channel at 40: the turn goes the other way, c across at 30 to
// a. When that way's piece collides with another edge's at 30 (k -> m), the
// halves stay on their channels.
TEST(UTurns, AFirstLegIsNotLengthenedOntoAnotherEdgesLastLeg) {
  for (int blocked : {0, 1}) {
    level_graph lg(2);
    plexa_node *b = lg.node(0, 10, 20), *a = lg.node(0, 20, 20), *k = lg.node(0, 10, 20);
    plexa_node *c = lg.node(0, 20, 20);
    plexa_node *n = lg.node(1, 20, 20), *d = lg.dummy(1), *m = lg.node(1, 20, 20);
    plexa_edge *e1 = lg.edge(a, d), *f = lg.edge(b, n), *g = lg.edge(k, m), *e2 = lg.edge(c, d);
    lg.finish();
    ASSERT_TRUE(plexa_level_index_build(lg.ctx));
    place(b, 0, 0);
    place(a, 20, 0);
    place(k, 65, 0);
    place(c, 80, 0);
    place(n, 20, 60);
    place(d, 60, 50);
    place(m, 100, 60);
    set_points(e1, {30, 20, 30, 30, 60, 30, 60, 50});
    set_points(e2, {90, 20, 90, 50, 60, 50, 60, 50});
    set_points(f, {5, 20, 5, 40, 30, 40, 30, 60});
    // k -> m runs across at 30 from 70 (between d and c) or at 35 (clear).
    set_points(g, {70, 20, 70, blocked ? 30 : 35, 110, blocked ? 30 : 35, 110, 60});
    const points before_f = points_of(f);
    plexa_place_uturn_dummies(lg.ctx);
    if (blocked) {
      EXPECT_EQ(points_of(e1), (points{30, 20, 30, 30, 60, 30, 60, 50}));
      EXPECT_EQ(points_of(e2), (points{90, 20, 90, 50, 60, 50, 60, 50}));
      EXPECT_EQ(d->x_loc, 60);
      EXPECT_EQ(d->y_loc, 50);
    } else {
      EXPECT_EQ(points_of(e1), (points{30, 20, 30, 30, 30, 30, 30, 30}));
      EXPECT_EQ(points_of(e2), (points{90, 20, 90, 30, 30, 30, 30, 30}));
      EXPECT_EQ(d->x_loc, 30);
      EXPECT_EQ(d->y_loc, 30);
    }
    EXPECT_EQ(points_of(f), before_f);
  }
}

// The mirror: two halves leave a dummy above (levels at y 0..20 and 60).
// Across at e2's channel (30), e1's last leg would run up from its own
// channel (50) over the first leg of b -> p, which leaves b at e1's end x
// down to its channel at 40: e2 runs across at 50 from e1 instead.
TEST(UTurns, ALastLegIsNotLengthenedOntoAnotherEdgesFirstLeg) {
  level_graph lg(2);
  plexa_node *b = lg.node(0, 20, 20), *d = lg.dummy(0);
  plexa_node *p = lg.node(1, 10, 20), *n1 = lg.node(1, 20, 20), *n2 = lg.node(1, 20, 20);
  plexa_edge *f = lg.edge(b, p), *e1 = lg.edge(d, n1), *e2 = lg.edge(d, n2);
  lg.finish();
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  place(b, 20, 0);
  place(d, 60, 30);
  place(p, 0, 60);
  place(n1, 20, 60);
  place(n2, 80, 60);
  set_points(e1, {60, 30, 60, 50, 30, 50, 30, 60});
  set_points(e2, {60, 30, 60, 30, 90, 30, 90, 60});
  set_points(f, {30, 20, 30, 40, 5, 40, 5, 60});
  plexa_place_uturn_dummies(lg.ctx);
  EXPECT_EQ(points_of(e1), (points{30, 50, 30, 50, 30, 50, 30, 60}));
  EXPECT_EQ(points_of(e2), (points{30, 50, 30, 50, 90, 50, 90, 60}));
  EXPECT_EQ(d->x_loc, 30);
  EXPECT_EQ(d->y_loc, 50);
  EXPECT_EQ(points_of(f), (points{30, 20, 30, 40, 5, 40, 5, 60}));
}

// A turn is judged by the legs the other turns leave: a1 across at a2's
// height (40) lengthens its first leg at x 100 over b1's last leg into the
// dummy of the next turn (35..45), but that turn then runs b1 across at 45
// to b2, and nothing lies on a1's leg any more: both turns stay as placed.
TEST(UTurns, ATurnIsJudgedByTheLegsOfTheTurnsPlacedAfterIt) {
  level_graph lg(2);
  plexa_node *q = lg.node(0, 20, 20), *p = lg.node(0, 20, 20), *r = lg.node(0, 20, 20);
  plexa_node *s = lg.node(0, 20, 20), *da = lg.dummy(1), *db = lg.dummy(1);
  plexa_edge *a1 = lg.edge(p, da), *a2 = lg.edge(q, da), *b1 = lg.edge(r, db), *b2 = lg.edge(s, db);
  lg.finish();
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  place(q, 10, 0);
  place(p, 90, 0);
  place(r, 130, 0);
  place(s, 170, 0);
  place(da, 60, 40);
  place(db, 100, 45);
  set_points(a1, {100, 20, 100, 30, 60, 30, 60, 40});
  set_points(a2, {20, 20, 20, 40, 60, 40, 60, 40});
  set_points(b1, {140, 20, 140, 35, 100, 35, 100, 45});
  set_points(b2, {180, 20, 180, 45, 100, 45, 100, 45});
  plexa_place_uturn_dummies(lg.ctx);
  EXPECT_EQ(points_of(a1), (points{100, 20, 100, 40, 20, 40, 20, 40}));
  EXPECT_EQ(points_of(a2), (points{20, 20, 20, 40, 20, 40, 20, 40}));
  EXPECT_EQ(points_of(b1), (points{140, 20, 140, 45, 180, 45, 180, 45}));
  EXPECT_EQ(points_of(b2), (points{180, 20, 180, 45, 180, 45, 180, 45}));
  EXPECT_EQ(da->x_loc, 20);
  EXPECT_EQ(db->x_loc, 180);
}

TEST(GraphSize, EmptyGraphMeasuresTheBorders) {
  level_graph lg(1);
  lg.finish();
  lg.g->xbase = 7;
  lg.g->ybase = 9;
  plexa_compute_graph_size(lg.ctx);
  EXPECT_EQ(lg.ctx->graph_width, 5 + 7);
  EXPECT_EQ(lg.ctx->graph_height, 5 + 9);
}

// The coordinate and edge invariants on generated graphs, under the
// settings that change the paths of coordinate assignment and edge
// finishing.
TEST(GeneratedGraphs, KeepTheCoordinateAndEdgeInvariants) {
  const char *const settings[] = {
      "",
      "nodealignment: top",
      "nodealignment: bottom",
      "xraster: 4 yraster: 4 xlraster: 4",
      "xraster: 10 yraster: 10 xlraster: 5",
      "linearsegments: yes",
      "linearsegments: yes xraster: 10 xlraster: 5",
      "manhattanedges: yes",
      "smanhattanedges: yes",
      "manhattanedges: yes xraster: 8 xlraster: 4",
      "orientation: bottomtotop",
      "orientation: lefttoright",
      "orientation: righttoleft",
      "orientation: rotate 90",
      "orientation: rotate 180",
      "yraster: 0 xlspace: -3",
      "priorityphase: yes",
      "splines: yes",
      "cedges: yes",
      "equalydist: yes",
      "xlspace: 40",
      "interleave: yes portsharing: yes",
  };
  const plexa_gen::shape shapes[] = {plexa_gen::shape::dag, plexa_gen::shape::cyclic,
                                     plexa_gen::shape::tree, plexa_gen::shape::nested};
  for (plexa_gen::shape kind : shapes)
    for (uint64_t seed : {1u, 2u}) {
      plexa_gen::options o;
      o.kind = kind;
      o.seed = seed;
      o.nodes = 30;
      o.edges = 45;
      o.labels = seed == 2;
      o.near_edges = true;
      o.anchors = seed == 1;
      const std::string text = plexa_gen::generator(o).text();
      for (const char *s : settings)
        EXPECT_EQ(coord_test::layout_and_check(coord_test::with_settings(text, s)), "")
            << "shape " << static_cast<int>(kind) << " seed " << seed << " settings '" << s << "'";
    }
}

// Every node's place and every edge's points after edge finishing, in list
// order (nodes of the three lists, then each node's successor edges).
std::vector<long long> finished_geometry(const std::string &gdl) {
  std::vector<long long> out;
  plexa_layout_test::loaded in(gdl);
  EXPECT_TRUE(in.ok);
  if (!in.ok)
    return out;
  plexa_layout_observer observer{PLEXA_STAGE_EDGES, nullptr, nullptr};
  EXPECT_EQ(plexa_layout_observed(in.ctx, &observer), 1);
  plexa_context *ctx = in.ctx;
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next) {
      out.insert(out.end(), {n->x_loc, n->y_loc, -1});
      for (plexa_adjacency_edge *c = n->succ; c; c = c->next) {
        const plexa_edge *e = c->edge;
        out.insert(out.end(), {e->start_x_loc, e->start_y_loc, e->bend_top_x_loc, e->bend_top_y_loc,
                               e->bend_bot_x_loc, e->bend_bot_y_loc, e->end_x_loc, e->end_y_loc,
                               e->is_invisible});
      }
    }
  return out;
}

// The bend rounds and the straightening rounds look again only at what a
// change can concern; laying out with every node looked at in every round
// gives the same drawing. Graphs with long edges through wide levels (many
// plain dummies, bend limits over long slanted pieces, rows that the bend
// index serves), cycles, near edges, anchors and labels, pointed shapes,
// settings that bound the rounds or move the obstacles, and levels so close
// that the straightening between two bend calls moves dummies of gaps the
// first call settled (which the second must look at again where a moved
// dummy's edges end and where walks pass it, or just reach it).
TEST(GeneratedGraphs, TrackingChangesInTheRoundsGivesTheSameDrawing) {
  const char *const settings[] = {
      "",
      "bmax: 3",
      "node.shape: rhomb xlspace: 2",
      "node.shape: triangle yspace: 12 xspace: 4",
      "node.shape: ellipse edge.arrowsize: 20",
      "xlraster: 6 xlspace: 9",
      "splines: yes",
      "smax: 0 straightphase: yes",
      "yspace: 5",
      "yspace: 8 xlspace: 3",
      "yspace: 5 xlspace: 1",
  };
  struct family {
    plexa_gen::shape kind;
    int nodes, edges;
    bool labels, near_edges, anchors;
  };
  const family families[] = {
      {plexa_gen::shape::dag, 120, 320, false, false, false},
      {plexa_gen::shape::dag, 80, 180, true, true, true},
      {plexa_gen::shape::cyclic, 80, 200, false, true, false},
      {plexa_gen::shape::nested, 50, 100, true, false, true},
  };
  for (const family &f : families)
    for (uint64_t seed : {3u, 5u}) {
      plexa_gen::options o;
      o.kind = f.kind;
      o.seed = seed;
      o.nodes = f.nodes;
      o.edges = f.edges;
      o.labels = f.labels;
      o.near_edges = f.near_edges;
      o.anchors = f.anchors;
      const std::string text = plexa_gen::generator(o).text();
      for (const char *s : settings) {
        const std::string gdl = coord_test::with_settings(text, s);
        const std::vector<long long> tracked = finished_geometry(gdl);
        plexa_edge_finish_track_changes(0);
        const std::vector<long long> every = finished_geometry(gdl);
        plexa_edge_finish_track_changes(1);
        EXPECT_FALSE(tracked.empty());
        EXPECT_TRUE(tracked == every)
            << "shape " << static_cast<int>(f.kind) << " seed " << seed << " settings '" << s << "'";
      }
    }
}

// A level whose kink pass found nothing to move is passed over while no
// height changed; here a later bend call moves bends of such a level's
// gaps, and its next kink pass must look again.
TEST(GeneratedGraphs, KinksAreLookedForAgainAfterTheBendsMove) {
  plexa_gen::options o;
  o.seed = 1323;
  o.nodes = 126;
  o.edges = 315;
  o.port_sharing = true;
  o.no_fine_tuning = true;
  const std::string gdl = coord_test::with_settings(
      plexa_gen::generator(o).text(), "xlspace: 17 linearsegments: yes nodealignment: bottom node.shape: ellipse");
  const std::vector<long long> tracked = finished_geometry(gdl);
  plexa_edge_finish_track_changes(0);
  const std::vector<long long> every = finished_geometry(gdl);
  plexa_edge_finish_track_changes(1);
  EXPECT_FALSE(tracked.empty());
  EXPECT_TRUE(tracked == every);
}

} // namespace
