// Coordinate assignment: initial placement, pendulum, rubberband and the
// whole phase on hand-built levelled graphs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "layout/check_coords.h"
#include "lib/layout/coord_fixture.h"
#include "lib/layout/coord_runs.h"
#include "layout/coords.h"
#include "layout/ports.h"

using coord_test::level_graph;

namespace {

std::string coords_violation(plexa_context *ctx) {
  plexa_vector_char_t *why = plexa_vector_char_new(64);
  std::string text = plexa_check_coords(ctx, why) ? "" : plexa_vector_char_cstr(why);
  plexa_vector_char_delete(why);
  return text;
}

TEST(InitialPositions, LevelsOfHeightZeroAreNotRastered) {
  level_graph lg(3);
  plexa_node *a = lg.node(0, 20, 26);
  plexa_node *d = lg.dummy(1);
  plexa_node *c = lg.node(2, 20, 26);
  lg.finish();
  lg.g->yraster = 10;
  lg.g->xraster = 10;
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  plexa_initial_positions(lg.ctx);
  EXPECT_EQ(a->y_loc, 10);         // ybase 5 rounded up to yraster
  EXPECT_EQ(d->y_loc, 36 + 70 / 3); // the bottom of level 0 plus yspace / 3
  EXPECT_EQ(c->y_loc, 130);        // 59 + yspace rounded up
  EXPECT_EQ(a->x_loc + a->width / 2, 40); // xbase + xspace + half the width, on xraster
  EXPECT_EQ(d->x_loc, 5 + 20);
}

TEST(InitialPositions, NodeAlignment) {
  struct row {
    int alignment;
    int small_y, bent_y;
  } rows[] = {
      {1, 3, 10}, // centre: the even height 10 is made odd first; bent-near nodes too
      {2, 6, 0},  // bottom: bent-near nodes follow their neighbour
      {0, 0, 0},  // top
  };
  for (const row &r : rows) {
    level_graph lg(1);
    plexa_node *big = lg.node(0, 20, 10);
    plexa_node *small = lg.node(0, 20, 4);
    plexa_node *bent = lg.node(0, 10, 0);
    bent->bent_near_node = 1;
    lg.near_edge(small, bent);
    lg.finish();
    lg.g->node_alignment = r.alignment;
    ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
    plexa_initial_positions(lg.ctx);
    const int top = big->y_loc;
    EXPECT_EQ(small->y_loc - top, r.small_y) << r.alignment;
    if (r.alignment == 1)
      EXPECT_EQ(bent->y_loc - top, 5) << r.alignment;
    else
      EXPECT_EQ(bent->y_loc, small->y_loc + 2) << r.alignment; // (4 - 0 + 1) / 2
  }
}

// Level rows far down (settings the layout driver would bound) are clamped
// to the int range where they are stored, not wrapped around.
TEST(InitialPositions, RowsBeyondTheIntRangeAreClamped) {
  for (int alignment : {0, 1, 2}) {
    level_graph lg(2);
    plexa_node *a = lg.node(0, 20, 10);
    plexa_node *b = lg.node(1, 20, 30), *c = lg.node(1, 20, 4);
    lg.finish();
    lg.g->yspace = INT_MAX;
    lg.g->ybase = INT_MAX - 5;
    lg.g->node_alignment = alignment;
    ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
    plexa_initial_positions(lg.ctx);
    EXPECT_EQ(a->y_loc, INT_MAX - 5) << alignment;
    EXPECT_EQ(b->y_loc, INT_MAX) << alignment;
    EXPECT_EQ(c->y_loc, INT_MAX) << alignment;
  }
}

TEST(AssignCoordinates, SmallSpacingsAreRaised) {
  struct row {
    int xspace, xlspace, spline, want_xspace, want_xlspace;
  } rows[] = {{20, 0, 0, 20, 10}, {20, 0, 1, 20, 16}, {3, -4, 0, 5, 2}, {20, 7, 0, 20, 7}};
  for (const row &r : rows) {
    level_graph lg(2);
    plexa_node *a = lg.node(0, 20, 20);
    lg.edge(a, lg.node(1, 20, 20));
    lg.finish();
    lg.g->xspace = r.xspace;
    lg.g->xlspace = r.xlspace;
    lg.g->yspace = 1;
    lg.g->draw_as_spline = r.spline;
    ASSERT_EQ(plexa_assign_coordinates(lg.ctx), 1);
    EXPECT_EQ(lg.g->xspace, r.want_xspace);
    EXPECT_EQ(lg.g->xlspace, r.want_xlspace);
    EXPECT_EQ(lg.g->yspace, 5);
    plexa_assign_coordinates_free(lg.ctx);
  }
}

TEST(AssignCoordinates, ParentIsCentredOverItsChildren) {
  for (int raster : {1, 4, 10}) {
    level_graph lg(2);
    plexa_node *r = lg.node(0, 40, 20);
    plexa_node *c[3];
    for (plexa_node *&child : c) {
      child = lg.node(1, 20, 20);
      lg.edge(r, child);
    }
    lg.finish();
    lg.g->xraster = lg.g->yraster = lg.g->xlraster = raster;
    ASSERT_EQ(plexa_assign_coordinates(lg.ctx), 1);
    const int middle = c[1]->x_loc + c[1]->width / 2;
    EXPECT_LE(std::abs(r->x_loc + r->width / 2 - middle), raster) << raster;
    EXPECT_EQ(coords_violation(lg.ctx), "") << raster;
    plexa_assign_coordinates_free(lg.ctx);
  }
}

// A long edge whose ends stand far apart: with equal downfactor and upfactor
// the rubberband pulls its dummies onto the line between the two ports.
TEST(Rubberband, PullsADummyChainOntoTheStraightLine) {
  level_graph lg(4);
  plexa_node *a = lg.node(0, 20, 20);
  plexa_node *d1 = lg.dummy(1), *d2 = lg.dummy(2);
  plexa_node *b = lg.node(3, 20, 20);
  lg.edge(a, d1);
  lg.edge(d1, d2);
  lg.edge(d2, b);
  lg.finish();
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  plexa_number_ports(0, lg.ctx);
  plexa_initial_positions(lg.ctx);
  a->x_loc = 0;
  b->x_loc = 300;
  for (int round = 0; round < 60; round++)
    for (int l = 1; l <= 2; l++)
      plexa_rubberband_level(l, lg.ctx);
  const double x0 = 10, y0 = a->y_loc + 10, x1 = 310, y1 = b->y_loc + 10;
  for (plexa_node *d : {d1, d2}) {
    const double on_line = x0 + (x1 - x0) * (d->y_loc - y0) / (y1 - y0);
    EXPECT_NEAR(d->x_loc, on_line, 2.0); // each step truncates
  }
}

TEST(Pendulum, DeviationBookkeeping) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 20, 20);
  plexa_node *b = lg.node(1, 20, 20);
  lg.edge(a, b);
  lg.finish();
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  plexa_number_ports(0, lg.ctx);
  a->x_loc = 0;
  b->x_loc = 50;
  lg.ctx->best_deviation = lg.ctx->last_deviation = INT_MAX;
  lg.ctx->deviation_stalled = 0;
  EXPECT_TRUE(plexa_deviation_improved(lg.ctx)); // a new best
  EXPECT_EQ(lg.ctx->best_deviation, 100);        // |50| at a and at b
  EXPECT_FALSE(plexa_deviation_improved(lg.ctx)); // stalls once
  EXPECT_EQ(lg.ctx->deviation_stalled, 1);
  b->x_loc = 40;
  EXPECT_TRUE(plexa_deviation_improved(lg.ctx));
  EXPECT_FALSE(plexa_deviation_improved(lg.ctx)); // stalled already
}

TEST(Pendulum, RoundsAlignAChainAndKeepTheSpacing) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 20, 20), *b = lg.node(0, 20, 20);
  plexa_node *c = lg.node(1, 20, 20), *d = lg.node(1, 20, 20);
  lg.edge(a, d); // both upper nodes want to go right, b is in a's way
  lg.edge(b, d);
  lg.edge(a, c);
  lg.finish();
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  plexa_number_ports(0, lg.ctx);
  plexa_initial_positions(lg.ctx);
  for (int r = 0; r < 10 && (plexa_pendulum_round(0, lg.ctx) | plexa_pendulum_round(1, lg.ctx)); r++) {
  }
  EXPECT_GE(b->x_loc, a->x_loc + a->width + lg.g->xspace);
  EXPECT_GE(d->x_loc, c->x_loc + c->width + lg.g->xspace);
  EXPECT_EQ(coords_violation(lg.ctx), "");
}

// The last step of the phase moves a node that stands closer to its left
// neighbour than their spacing right, onto its raster, and the nodes after
// it follow; a level that keeps the spacing stays as it is.
TEST(AssignCoordinates, NodesTooCloseToTheirLeftNeighbourMoveRight) {
  struct row {
    const char *what;
    int a, b, c;  // x of the three nodes of the level
    int b_dummy;  // b is a dummy node (width 0, xlspace to both)
    int want_b, want_c, moved;
  };
  const row rows[] = {
      {"too close, centre onto xraster", 0, 30, 1000, 0, 46, 1000, 1},
      // at -196 already on xlraster: exactly there, not one raster further
      {"a dummy at a negative place", -226, -200, 1000, 1, -196, 1000, 1},
      {"the next node follows", 0, 30, 70, 0, 46, 86, 2},
      {"spacing kept, off raster: untouched", 0, 40, 85, 0, 40, 85, 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    level_graph lg(1);
    lg.g->xspace = 20;
    lg.g->xlspace = 10;
    lg.g->xraster = 8;
    lg.g->xlraster = 4;
    plexa_node *a = lg.node(0, 20, 20);
    plexa_node *b = r.b_dummy ? lg.dummy(0) : lg.node(0, 20, 20);
    plexa_node *c = lg.node(0, 20, 20);
    lg.finish();
    ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
    a->x_loc = r.a;
    b->x_loc = r.b;
    c->x_loc = r.c;
    EXPECT_EQ(plexa_restore_spacing(lg.ctx), r.moved);
    EXPECT_EQ(a->x_loc, r.a);
    EXPECT_EQ(b->x_loc, r.want_b);
    EXPECT_EQ(c->x_loc, r.want_c);
  }
}

// Without pendulum and rubberband rounds the levels stay as the start
// placement centred them; with them an edge to the second node of a level
// is pulled straight.
TEST(AssignCoordinates, PendelMaxZeroRunsNoPendulumRound) {
  struct row {
    int pendel_max, rubber_max;
    bool straight;
  } rows[] = {{0, 0, false}, {0, 1, false}, {100, 0, true}, {100, 100, true}};
  for (const row &r : rows) {
    level_graph lg(2);
    plexa_node *a = lg.node(0, 20, 20);
    lg.node(1, 20, 20);
    plexa_node *b = lg.node(1, 20, 20);
    lg.edge(a, b);
    lg.finish();
    lg.g->pendel_max = r.pendel_max;
    lg.g->rubber_max = r.rubber_max;
    ASSERT_EQ(plexa_assign_coordinates(lg.ctx), 1);
    EXPECT_EQ(a->x_loc == b->x_loc, r.straight) << r.pendel_max << " " << r.rubber_max;
    plexa_assign_coordinates_free(lg.ctx);
  }
}

TEST(AssignCoordinates, RasterBelowOneDividesNothing) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 20, 20);
  lg.edge(a, lg.node(1, 20, 20));
  lg.finish();
  lg.g->yraster = 0;
  lg.g->xraster = -2;
  lg.g->xlraster = 0;
  ASSERT_EQ(plexa_assign_coordinates(lg.ctx), 1);
  EXPECT_EQ(coords_violation(lg.ctx), "");
  plexa_assign_coordinates_free(lg.ctx);
}

TEST(AssignCoordinates, SidewaysOrientationsSwapSizes) {
  for (int orientation : {0, 1, 2, 3, 4, 5}) {
    level_graph lg(1);
    plexa_node *a = lg.node(0, 40, 20);
    lg.finish();
    lg.g->orientation = orientation;
    ASSERT_EQ(plexa_assign_coordinates(lg.ctx), 1);
    const bool sideways = orientation >= 2 && orientation <= 4;
    EXPECT_EQ(a->width, sideways ? 20 : 40) << orientation;
    plexa_assign_coordinates_free(lg.ctx);
  }
}

// Every node's place, size and marks after the coordinate phase of the text.
std::vector<long long> placed(const std::string &gdl) {
  std::vector<long long> out;
  plexa_layout_test::loaded in(gdl);
  EXPECT_TRUE(in.ok);
  if (!in.ok)
    return out;
  plexa_layout_observer observer{PLEXA_STAGE_COORDS, nullptr, nullptr};
  EXPECT_EQ(plexa_layout_observed(in.ctx, &observer), 1);
  for (plexa_node *list : {in.ctx->node_list, in.ctx->layout_nodes, in.ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next)
      out.insert(out.end(), {n->x_loc, n->y_loc, n->width, n->height, n->marked, n->marked_2});
  return out;
}

// The pendulum and rubberband rounds keep positions, shifts, deviation
// terms and component moves in arrays of their own and write the nodes when
// they end, and the near-edge alignment and the packing after them work on
// what the rounds knew; run as defined, from the node records, they place
// (and mark) every node the same. Graphs with long edges (dummy nodes between real ones), near
// edges and anchors, cycles, and components of their own; settings that
// take the priority phase, rasters and spacings, unequal factors, enough
// rounds to normalise in between, sideways sizes, and bottom alignment.
TEST(AssignCoordinates, RoundsOnTheirOwnArraysPlaceEveryNodeAsTheDefinedRounds) {
  const char *const settings[] = {
      "",
      "priorityphase: yes",
      "xraster: 7 xlraster: 3 xspace: 9 xlspace: 4",
      "layoutdownfactor: 3 layoutupfactor: 1 layoutnearfactor: 5",
      "pmin: 55 pmax: 60 rmin: 5 rmax: 20",
      "orientation: lefttoright xbase: 40",
      "nodealignment: bottom yspace: 13 xlraster: 8",
  };
  struct family {
    plexa_gen::shape kind;
    int nodes, edges;
    bool near_edges, anchors, labels;
    bool unit_priorities; // every edge of priority 1, as by default
  };
  const family families[] = {
      {plexa_gen::shape::dag, 150, 380, true, true, false, false},
      {plexa_gen::shape::cyclic, 90, 240, false, false, false, false},
      {plexa_gen::shape::dag, 70, 160, false, false, true, false},
      {plexa_gen::shape::dag, 120, 300, true, false, false, true},
  };
  // Chains and single nodes apart from the rest: components of their own.
  std::string apart;
  for (int k = 0; k < 12; k++) {
    apart += "  node: { title: \"apart" + std::to_string(k) + "\" width: " + std::to_string(10 + 9 * k) + " }\n";
    if (k % 3 != 0 && k < 9)
      apart += "  edge: { source: \"apart" + std::to_string(k - 1) + "\" target: \"apart" + std::to_string(k) + "\" }\n";
  }
  for (const family &f : families) {
    plexa_gen::options o;
    o.kind = f.kind;
    o.seed = 7;
    o.nodes = f.nodes;
    o.edges = f.edges;
    o.near_edges = f.near_edges;
    o.anchors = f.anchors;
    o.labels = f.labels;
    std::string text = plexa_gen::generator(o).text();
    if (f.unit_priorities)
      for (size_t at; (at = text.find(" priority: ")) != std::string::npos;)
        text.erase(at, text.find(' ', at + 11) - at);
    text.insert(text.rfind('}'), apart);
    for (const char *s : settings) {
      const std::string gdl = coord_test::with_settings(text, s);
      const std::vector<long long> own = placed(gdl);
      plexa_coord_remember_rounds(0);
      const std::vector<long long> defined = placed(gdl);
      plexa_coord_remember_rounds(1);
      EXPECT_FALSE(own.empty());
      EXPECT_TRUE(own == defined) << "shape " << static_cast<int>(f.kind) << " settings '" << s << "'";
      // The move count starting again every few moves forgets what was
      // remembered, and nothing else.
      if (s == settings[0] || s == settings[4]) {
        plexa_coord_count_limit(37);
        const std::vector<long long> recounted = placed(gdl);
        plexa_coord_count_limit(INT_MAX);
        EXPECT_TRUE(recounted == defined) << "recounted, shape " << static_cast<int>(f.kind) << " settings '" << s
                                          << "'";
      }
    }
  }
}

} // namespace
