// Manhattan edges and edge channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "layout/coords.h"
#include "layout/edge_finish.h"
#include "layout/manhattan.h"
#include "layout/ports.h"
#include "lib/layout/coord_fixture.h"
#include "lib/layout/coord_runs.h"

using coord_test::level_graph;

namespace {

void place(plexa_node *n, int x, int y) {
  n->x_loc = x;
  n->y_loc = y;
}

// Level 0 at y 0..20, level 1 starting at y 100; the edges of the gap are
// given by the x of their source and target nodes (20 wide).
struct gap {
  level_graph lg{2};
  std::vector<plexa_edge *> edges;
  gap(std::initializer_list<std::pair<int, int>> ends) {
    std::vector<std::pair<plexa_node *, plexa_node *>> pairs;
    for (auto [from, to] : ends) {
      plexa_node *s = lg.node(0, 20, 20), *t = lg.node(1, 20, 20);
      place(s, from, 0);
      place(t, to, 100);
      pairs.push_back({s, t});
    }
    // Levels left to right by x.
    for (auto &row : lg.rows)
      std::sort(row.begin(), row.end(), [](plexa_node *a, plexa_node *b) { return a->x_loc < b->x_loc; });
    for (auto [s, t] : pairs)
      edges.push_back(lg.edge(s, t));
    lg.finish();
    plexa_number_ports(0, lg.ctx);
    plexa_level_index_build(lg.ctx);
    lg.ctx->upper_cells = static_cast<plexa_node_list **>(std::calloc(8, sizeof(plexa_node_list *)));
    lg.ctx->lower_cells = static_cast<plexa_node_list **>(std::calloc(8, sizeof(plexa_node_list *)));
    plexa_place_edge_ends(lg.ctx);
  }
  int lower_top() const { return lg.rows[1][0]->y_loc; }
};

TEST(EdgeChannels, AVerticalEdgeGetsNoChannel) {
  gap g({{0, 0}});
  ASSERT_EQ(plexa_space_edge_channels(1, g.lg.ctx), 1);
  plexa_edge *e = g.edges[0];
  EXPECT_EQ(e->bend_top_y_loc, e->start_y_loc);
  EXPECT_EQ(e->bend_bot_y_loc, e->end_y_loc);
  EXPECT_EQ(g.lower_top(), 20 + 70 / 5); // one channel's worth of room
}

TEST(EdgeChannels, OverlappingRightGoingEdgesTakeTwoChannels) {
  gap g({{0, 100}, {40, 140}});
  ASSERT_EQ(plexa_space_edge_channels(1, g.lg.ctx), 1);
  EXPECT_EQ(g.lower_top(), 20 + 3 * 70 / 5);
  plexa_edge *first = g.edges[0], *second = g.edges[1];
  EXPECT_EQ(first->bend_top_y_loc, 20 + (2 * 42) / 3); // the first opened lies lower
  EXPECT_EQ(second->bend_top_y_loc, 20 + 42 / 3);
  for (plexa_edge *e : g.edges) {
    EXPECT_EQ(e->bend_top_y_loc, e->bend_bot_y_loc);
    EXPECT_EQ(e->bend_top_x_loc, e->start_x_loc);
    EXPECT_EQ(e->bend_bot_x_loc, e->end_x_loc);
    EXPECT_EQ(e->end_y_loc, g.lower_top());
  }
}

TEST(EdgeChannels, ThreeChannelsAtOnceOpenTheGapToFourFifthsOfYspace) {
  gap g({{0, 200}, {40, 240}, {80, 280}});
  ASSERT_EQ(plexa_space_edge_channels(0, g.lg.ctx), 1);
  EXPECT_EQ(g.lower_top() - 20, (4 * 70) / 5);
}

TEST(EdgeChannels, EquidistantLevelsStayAndKeepFiveFreeAtBothEnds) {
  gap g({{0, 100}, {40, 140}});
  g.lg.g->equidistant_y = 1;
  ASSERT_EQ(plexa_space_edge_channels(1, g.lg.ctx), 1);
  EXPECT_EQ(g.lower_top(), 100);
  // The band is 25 .. 95 (80 high less 5 at both ends), two channels.
  EXPECT_EQ(g.edges[0]->bend_top_y_loc, 25 + (2 * 70) / 3);
  EXPECT_EQ(g.edges[1]->bend_top_y_loc, 25 + 70 / 3);
}

TEST(EdgeChannels, SManhattanPutsEverySegmentInTheMiddle) {
  gap g({{0, 100}, {40, 140}, {200, 60}});
  g.lg.g->s_manhattan = g.lg.g->manhattan = 1;
  ASSERT_EQ(plexa_space_edge_channels(1, g.lg.ctx), 1);
  const int top = 20, bottom = g.lower_top();
  for (plexa_edge *e : g.edges)
    EXPECT_EQ(e->bend_top_y_loc, bottom - (bottom - top) / 2);
}

// Every edge whose ends differ in x crosses its gap horizontally, also
// where the gap leaves no height between the ends for the computed segment
// height: strictly between the ends where there is room, else at one end.
TEST(EdgeChannels, ALowGapStillGivesEveryCrossingEdgeAHorizontalPiece) {
  struct {
    int yspace;        // gap: ((channels + 1) * yspace) / 5
    int directional;   // 0 plain S-shaped: the middle; 1: thirds by direction
    bool reversed;
    int y;
  } cases[] = {
      {5, 1, false, 21}, // ytop + 2 / 3 is the start height
      {5, 1, true, 21},  // ybot - 2 / 3 is the end height
      {3, 1, false, 20}, // a gap of 1: the start height
      {3, 0, false, 21}, // the middle of a gap of 1 is the end height
  };
  for (const auto &k : cases) {
    gap g({{0, 100}});
    plexa_edge *e = g.edges[0];
    g.lg.g->yspace = k.yspace;
    g.lg.g->manhattan = g.lg.g->s_manhattan = 1;
    g.lg.g->directional_s_manhattan = k.directional;
    if (k.reversed)
      e->edge_type = 'R';
    ASSERT_EQ(plexa_space_edge_channels(1, g.lg.ctx), 1);
    EXPECT_EQ(e->start_y_loc, 20);
    EXPECT_EQ(e->end_y_loc, k.yspace == 5 ? 22 : 21);
    EXPECT_EQ(e->bend_top_x_loc, e->start_x_loc);
    EXPECT_EQ(e->bend_bot_x_loc, e->end_x_loc);
    EXPECT_EQ(e->bend_top_y_loc, k.y) << k.yspace << " " << k.directional << " " << k.reversed;
    EXPECT_EQ(e->bend_bot_y_loc, k.y) << k.yspace << " " << k.directional << " " << k.reversed;
  }
}

// Edge ends left of 0 (a dummy node moved past the base) take part in the
// channel sweep like any other.
TEST(EdgeChannels, EdgesAtNegativeXTakeChannels) {
  for (std::pair<int, int> ends : {std::pair{-200, 100}, std::pair{100, -200}}) {
    gap g({ends});
    ASSERT_EQ(plexa_space_edge_channels(1, g.lg.ctx), 1);
    plexa_edge *e = g.edges[0];
    EXPECT_EQ(g.lower_top(), 20 + 2 * 70 / 5) << ends.first;
    EXPECT_EQ(e->bend_top_y_loc, e->bend_bot_y_loc) << ends.first;
    EXPECT_GT(e->bend_top_y_loc, e->start_y_loc) << ends.first;
    EXPECT_LT(e->bend_top_y_loc, e->end_y_loc) << ends.first;
  }
}

// With directional S-shaped edges a reversed edge runs across in the lower
// third and a forward one in the upper third. A reversed edge leaving a port
// at the x where a forward one enters a node would run down the same line;
// its horizontal piece rises to the forward one's instead.
TEST(EdgeChannels, DirectionalHeightsDoNotPutTwoVerticalLegsOnOneLine) {
  // Sources at 100 and 200, targets at 0 and 100 (ports at x + 10): the
  // reversed edge leaves at 110, the forward one enters at 110.
  gap g({{100, 0}, {200, 100}});
  plexa_edge *reversed = g.edges[0], *forward = g.edges[1];
  ASSERT_EQ(reversed->start_x_loc, forward->end_x_loc);
  reversed->edge_type = 'R';
  g.lg.g->manhattan = g.lg.g->s_manhattan = g.lg.g->directional_s_manhattan = 1;
  ASSERT_EQ(plexa_space_edge_channels(1, g.lg.ctx), 1);
  const int top = 20, band = g.lower_top() - top;
  EXPECT_EQ(forward->bend_bot_y_loc, top + band / 3);
  EXPECT_EQ(reversed->bend_top_y_loc, forward->bend_bot_y_loc);
  EXPECT_EQ(reversed->bend_bot_y_loc, forward->bend_bot_y_loc);
}

TEST(Moves, PortsOfRealNodesMoveOnlyWithFStraightAndStayOffTheSides) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 40, 20), *b = lg.node(1, 20, 20);
  plexa_edge *e = lg.edge(a, b);
  lg.finish();
  place(a, 0, 0);
  place(b, 100, 100);
  plexa_number_ports(0, lg.ctx);
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  plexa_place_edge_ends(lg.ctx);
  ASSERT_EQ(e->start_x_loc, 20);
  EXPECT_EQ(plexa_move_start_right(e, nullptr, 10, 1, 0, lg.ctx), 0);
  EXPECT_EQ(e->start_x_loc, 20);
  lg.g->f_straight = 1;
  EXPECT_EQ(plexa_move_start_right(e, nullptr, 10, 1, 0, lg.ctx), 1);
  EXPECT_EQ(e->start_x_loc, 30);
  EXPECT_EQ(e->bend_top_x_loc, 30);
  EXPECT_EQ(a->x_loc, 0); // the node stays
  EXPECT_EQ(plexa_move_start_right(e, nullptr, 7, 1, 0, lg.ctx), 0); // 37 is within 3 of the side
  EXPECT_EQ(plexa_move_start_left(e, nullptr, 27, 1, 0, lg.ctx), 1);  // 3 is the leftmost
  EXPECT_EQ(e->start_x_loc, 3);
  EXPECT_EQ(plexa_move_start_left(e, nullptr, 1, 1, 0, lg.ctx), 0);
}

TEST(Moves, DummyNodesMoveWithTheirEdgeEndUpToTheObstacle) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 20, 20);
  plexa_node *d = lg.dummy(1), *wall = lg.node(1, 20, 20);
  plexa_edge *e = lg.edge(a, d);
  lg.finish();
  place(a, 0, 0);
  place(d, 10, 100);
  place(wall, 50, 100);
  plexa_number_ports(0, lg.ctx);
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  plexa_place_edge_ends(lg.ctx);
  // Strict: the whole move or nothing; 10 + 40 would pass wall - xlspace.
  EXPECT_EQ(plexa_move_end_right(e, wall, 40, 1, 0, lg.ctx), 0);
  EXPECT_EQ(d->x_loc, 10);
  // Not strict: as far as the obstacle allows.
  EXPECT_EQ(plexa_move_end_right(e, wall, 40, 0, 0, lg.ctx), 1);
  EXPECT_EQ(d->x_loc, 50 - 10);
  EXPECT_EQ(e->end_x_loc, 40);
}

// A node without edges or attributes does not stop a move toward it; with
// nothing stopping on its right, a move is stopped by the row's last node
// all the same, while on its left nothing stops it.
TEST(Moves, StraighteningStopsAtTheRowsLastNodeOnTheRightOnly) {
  struct {
    int source_x;          // the source's x (20 wide: its port is 10 further)
    std::vector<int> row;  // xs of the dummies of level 1; the first has the edge
    int dummy_x;           // where the edge's dummy ends
  } cases[] = {
      {100, {10, 40, 60}, 10}, // stopped by the last dummy, which stops nothing by itself
      {100, {10, 40}, 10},     // the last one is the only one beside it
      {100, {10}, 110},        // the dummy is the row's last node: nothing stops it
      {0, {100, 40, 60}, 10},  // leftward nothing stops it (positions by x below)
  };
  for (const auto &k : cases) {
    level_graph lg(2);
    plexa_node *a = lg.node(0, 20, 20);
    std::vector<plexa_node *> dummies;
    for (size_t i = 0; i < k.row.size(); i++)
      dummies.push_back(lg.dummy(1));
    plexa_node *d = dummies[0];
    lg.edge(a, d);
    for (size_t i = 0; i < k.row.size(); i++)
      place(dummies[i], k.row[i], 100);
    std::sort(lg.rows[1].begin(), lg.rows[1].end(),
              [](plexa_node *u, plexa_node *v) { return u->x_loc < v->x_loc; });
    lg.finish();
    place(a, k.source_x, 0);
    plexa_number_ports(0, lg.ctx);
    ASSERT_TRUE(plexa_level_index_build(lg.ctx));
    plexa_place_edge_ends(lg.ctx);
    plexa_straighten_edges(lg.ctx);
    EXPECT_EQ(d->x_loc, k.dummy_x) << "source at " << k.source_x << ", " << k.row.size() << " dummies";
    EXPECT_EQ(d->pred->edge->end_x_loc, k.dummy_x);
  }
}

TEST(Conflicts, RightGoingStartOverALeftGoingEnd) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 20, 20), *b = lg.node(0, 20, 20);
  plexa_node *c = lg.node(1, 20, 20), *d = lg.node(1, 20, 20);
  plexa_edge *right = lg.edge(a, d), *left = lg.edge(b, c);
  lg.finish();
  ASSERT_TRUE(plexa_level_index_build(lg.ctx));
  right->start_x_loc = 10;
  right->end_x_loc = 110;
  left->start_x_loc = 150;
  left->end_x_loc = 10;
  place(a, 0, 0);
  place(b, 140, 0);
  place(c, 0, 100);
  place(d, 100, 100);
  EXPECT_EQ(plexa_port_conflict(right, 0, 1, lg.ctx), 1);
  EXPECT_EQ(plexa_port_conflict(left, 1, 0, lg.ctx), 1);
  left->end_x_loc = 12;
  EXPECT_EQ(plexa_port_conflict(right, 0, 1, lg.ctx), 0);
  EXPECT_EQ(plexa_port_conflict(left, 1, 0, lg.ctx), 0);
}

} // namespace

namespace {

// A same-level edge becomes a detour through a dummy node below; under
// Manhattan routing the two halves meet at the dummy without running past
// the meeting point.
TEST(Detours, BothHalvesMeetAtTheDummy) {
  const char *const texts[] = {
      R"(graph: { nearedges: no manhattanedges: yes
           node: { title: "a" } node: { title: "b" } node: { title: "c" }
           edge: { source: "a" target: "b" } edge: { source: "a" target: "c" }
           edge: { source: "b" target: "c" } })",
      R"(graph: { nearedges: no manhattanedges: yes
           node: { title: "a" level: 0 } node: { title: "b" level: 0 } node: { title: "c" level: 0 }
           edge: { source: "a" target: "b" } edge: { source: "c" target: "a" } })",
  };
  for (const char *text : texts)
    EXPECT_EQ(coord_test::layout_and_check(text), "") << text;
}

} // namespace
