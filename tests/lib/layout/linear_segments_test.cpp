// Linear segments, components, compaction and near-edge group alignment.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "layout/coords.h"
#include "layout/linear_segments.h"
#include "layout/ports.h"
#include "lib/layout/coord_fixture.h"

using coord_test::level_graph;

namespace {

// Walks the order list of one level from its head and returns its nodes in list order, left to
// right. The vector holds plain pointers taken at the time of the call, so a row read before nodes
// are inserted doesn't show them. A level with a null order gives an empty vector, and the level
// number isn't range checked.
std::vector<plexa_node *> level_nodes(plexa_context *ctx, int level) {
  std::vector<plexa_node *> out;
  for (plexa_node_list *c = ctx->levels[level].order; c; c = c->next)
    out.push_back(c->node);
  return out;
}

TEST(LinearSegments, AChainOfSingleEdgesIsOneSegmentOnOneLine) {
  level_graph lg(3);
  plexa_node *a = lg.node(0, 40, 20), *b = lg.node(1, 20, 20), *c = lg.node(2, 30, 20);
  lg.edge(a, b);
  lg.edge(b, c);
  lg.finish();
  lg.g->linear_segments = 1;
  // ASSERT rather than EXPECT, since placement works on what this step sets up and a failure has
  // to end the test here.
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  ASSERT_EQ(plexa_place_linear_segments(lg.ctx), 1);
  EXPECT_EQ(a->linear_segment, b->linear_segment);
  EXPECT_EQ(b->linear_segment, c->linear_segment);
  // l_seg_start is 1 on the topmost node of a segment and 0 on the nodes that continue it.
  EXPECT_EQ(a->l_seg_start, 1);
  EXPECT_EQ(b->l_seg_start, 0);
  // Placed at xbase, each node centred in the widest node's width.
  EXPECT_EQ(a->x_loc, 5);
  // The widest node is 40, so b is inset by (40 - 20) / 2 = 10 and c by (40 - 30) / 2 = 5, which
  // puts all three centres at x 25.
  EXPECT_EQ(b->x_loc, 5 + 10);
  EXPECT_EQ(c->x_loc, 5 + 5);
}

TEST(LinearSegments, NodesWithoutEdgesAreSegmentsOfTheirOwnAndCompactionKeepsThem) {
  level_graph lg(1);
  plexa_node *n[3] = {lg.node(0, 20, 20), lg.node(0, 20, 20), lg.node(0, 20, 20)};
  lg.finish();
  lg.g->linear_segments = 1;
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  ASSERT_EQ(plexa_place_linear_segments(lg.ctx), 1);
  // The set drops duplicates, so a size of 3 proves that no two nodes share a segment.
  std::set<plexa_lin_segment *> segments;
  for (plexa_node *m : n)
    segments.insert(m->linear_segment);
  EXPECT_EQ(segments.size(), 3u);
  const int x0 = n[0]->x_loc, x2 = n[2]->x_loc;
  // The same step runs once with each cell value function. Placement has already packed the row,
  // so both runs return 0 and the outer nodes keep their x.
  EXPECT_EQ(plexa_compact_segments_step(plexa_cell_down_value, lg.ctx), 0);
  EXPECT_EQ(plexa_compact_segments_step(plexa_cell_up_value, lg.ctx), 0);
  EXPECT_EQ(n[0]->x_loc, x0);
  EXPECT_EQ(n[2]->x_loc, x2);
}

// Two segments whose continuations cross are cut: at equal priority the
// left one goes on and the right one's lower part starts a segment.
TEST(LinearSegments, CrossingSegmentsAreCut) {
  level_graph lg(2);
  plexa_node *A = lg.node(0, 20, 20), *B = lg.node(0, 20, 20);
  // b is created before a and so stands left of it, which makes A-a and B-b cross. Uncut, A left
  // of B and b left of a would ask each segment to lie left of the other.
  plexa_node *b = lg.node(1, 20, 20), *a = lg.node(1, 20, 20);
  lg.edge(A, a);
  lg.edge(B, b);
  lg.finish();
  lg.g->linear_segments = 1;
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  ASSERT_EQ(plexa_place_linear_segments(lg.ctx), 1);
  EXPECT_EQ(A->linear_segment, a->linear_segment);
  EXPECT_NE(B->linear_segment, b->linear_segment);
  EXPECT_EQ(b->l_seg_start, 1);
  // Every level keeps its order and its spacing.
  EXPECT_GE(B->x_loc, A->x_loc + 20 + lg.g->xspace);
  EXPECT_GE(a->x_loc, b->x_loc + 20 + lg.g->xspace);
}

TEST(LinearSegments, SnappingPutsEverySegmentOnItsRaster) {
  level_graph lg(2);
  // d has no edge and so forms a segment of its own, made of a dummy node only.
  plexa_node *a = lg.node(0, 30, 20), *b = lg.node(1, 30, 20), *d = lg.dummy(1);
  lg.edge(a, b);
  lg.finish();
  lg.g->linear_segments = 1;
  lg.g->xraster = 10;
  lg.g->xlraster = 5;
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  ASSERT_EQ(plexa_place_linear_segments(lg.ctx), 1);
  plexa_snap_segments(lg.ctx);
  // A segment of real nodes is snapped by its centre, x + 30 / 2, to xraster, while the dummy is
  // snapped by its x to the finer xlraster.
  EXPECT_EQ((a->x_loc + 15) % 10, 0);
  EXPECT_EQ(a->x_loc, b->x_loc);
  EXPECT_EQ(d->x_loc % 5, 0);
  EXPECT_GE(d->x_loc, b->x_loc + 30 + lg.g->xlspace);
}

TEST(Components, SeparationMovesOnlyComponentsThatComeTooClose) {
  level_graph lg(1);
  plexa_node *p = lg.node(0, 20, 20), *q = lg.node(0, 20, 20), *far = lg.node(0, 20, 20);
  lg.finish();
  // xraster counts twice here: it widens the distance kept between components and is the unit
  // their moves are rounded to.
  lg.g->xraster = 10;
  p->x_loc = 0;
  q->x_loc = 40;
  far->x_loc = 900;
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  ASSERT_EQ(plexa_find_components(lg.ctx), 1);
  ASSERT_EQ(plexa_vcomponent_size(lg.ctx->components), 3);
  ASSERT_EQ(plexa_separate_components(lg.ctx), 1);
  // d = xspace + 10 xraster = 120; the first border is xbase.
  EXPECT_EQ(p->x_loc, 120);             // short by 125, rounded toward zero
  EXPECT_EQ(q->x_loc, 40 + 220);        // short by 140 + 120 - 40
  // q now ends at 280, so far would need only 280 + 120 = 400.
  EXPECT_EQ(far->x_loc, 900);           // far enough already
}

TEST(Components, ConnectedNodesFormOneComponentWalkedFromItsLeftmostNode) {
  level_graph lg(2);
  plexa_node *a = lg.node(0, 20, 20), *b = lg.node(0, 20, 20);
  plexa_node *c = lg.node(1, 20, 20), *d = lg.node(1, 20, 20);
  lg.edge(a, d);
  // The near edge counts as a connection: c reaches a only through d.
  lg.near_edge(c, d);
  (void)b;
  lg.finish();
  a->x_loc = 50;
  b->x_loc = 90;
  c->x_loc = 0;
  d->x_loc = 40;
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  ASSERT_EQ(plexa_find_components(lg.ctx), 1);
  ASSERT_EQ(plexa_vcomponent_size(lg.ctx->components), 2);
  const plexa_component first = plexa_vcomponent_get(lg.ctx->components, 0);
  EXPECT_EQ(first.first_node, c);
  // The level range covers the whole component: c stands on level 1, yet the range starts at 0
  // because a belongs to it.
  EXPECT_EQ(first.first_level, 0);
  EXPECT_EQ(first.last_level, 1);
  EXPECT_EQ(plexa_vcomponent_get(lg.ctx->components, 1).first_node, b);
}

TEST(NearAlignment, AGroupWithoutOutsideNeighboursMovesAsFarLeftAsItsRoom) {
  level_graph lg(1);
  plexa_node *x = lg.node(0, 20, 20), *g = lg.node(0, 20, 20);
  lg.finish();
  x->x_loc = 0;
  g->x_loc = 100;
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  int changed = 0;
  ASSERT_EQ(plexa_align_near_group(g, &changed, lg.ctx), 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(g->x_loc, 20 + 20); // right of x by xspace
  // The mark used while collecting the group has to be cleared again, or it would still be set for
  // a later walk.
  EXPECT_EQ(g->marked, 0);
}

// The room beside a dummy node is rounded to xlraster only; a group with a
// real node still moves by a multiple of xraster, keeping its centre there.
TEST(NearAlignment, AGroupWithARealNodeStaysOnXraster) {
  level_graph lg(1);
  plexa_node *d = lg.dummy(0), *g = lg.node(0, 20, 20);
  lg.finish();
  lg.g->xraster = 40;
  lg.g->xlraster = 1;
  // g may go no further left than 0 + 10, which leaves 110 - 10 = 100 of room. Only two whole
  // steps of 40 fit into that, so the centre goes from 120 to 40.
  lg.g->xlspace = 10;
  lg.g->xbase = 0;
  d->x_loc = 0;
  g->x_loc = 110; // centre 120
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  int changed = 0;
  ASSERT_EQ(plexa_align_near_group(g, &changed, lg.ctx), 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(g->x_loc + g->width / 2, 40); // the room of 100 taken as 80
}

TEST(NearAlignment, NearNeighboursPullTheirGroupsTogether) {
  level_graph lg(1);
  plexa_node *a = lg.node(0, 20, 20), *b = lg.node(0, 20, 20);
  lg.near_edge(a, b);
  lg.finish();
  a->x_loc = 0;
  b->x_loc = 200;
  ASSERT_TRUE(plexa_coord_prepare(lg.ctx));
  ASSERT_EQ(plexa_align_near_edges(lg.ctx), 1);
  // Only the gap between the two is checked, not where the pair ends up. It shrinks from 200 - 0 -
  // 20 = 180 to xspace.
  EXPECT_EQ(b->x_loc - a->x_loc - a->width, lg.g->xspace);
}

TEST(ClusterBorders, FrameTheClusterOnItsLevel) {
  level_graph lg(1);
  plexa_node *cluster = plexa_subgraph_node_create(lg.ctx, nullptr);
  cluster->graph_attributes->state = PLEXA_SUBGRAPH_CLUSTERED;
  cluster->graph_attributes->cluster_first_level = 3; // its rank
  plexa_node *o1 = lg.node(0, 20, 20), *m1 = lg.node(0, 20, 20), *m2 = lg.node(0, 20, 20);
  plexa_node *o2 = lg.node(0, 20, 20);
  // Membership comes from root alone. The cluster node itself isn't put in the row, and o1 and o2
  // stay outside, so the borders must fall between them and the members.
  m1->root = m2->root = cluster;
  lg.finish();
  lg.ctx->has_clustered_subgraphs = 1;
  ASSERT_EQ(plexa_insert_cluster_borders(lg.ctx), 1);
  std::vector<plexa_node *> row = level_nodes(lg.ctx, 0);
  ASSERT_EQ(row.size(), 6u);
  EXPECT_EQ(row[0], o1);
  // A border mark holds both rank and side: 2 * (rank + 1) on the left and one more on the right,
  // here 8 and 9.
  EXPECT_EQ(row[1]->border_mark, 2 * (3 + 1));
  EXPECT_EQ(row[2], m1);
  EXPECT_EQ(row[3], m2);
  EXPECT_EQ(row[4]->border_mark, 2 * (3 + 1) + 1);
  EXPECT_EQ(row[5], o2);
  EXPECT_TRUE(row[1]->dummy_node);
  // The stored count and the positions must follow the two inserted nodes, 4 + 2 = 6, or they
  // would disagree with the list.
  EXPECT_EQ(lg.ctx->levels[0].count, 6);
  for (size_t i = 0; i < row.size(); i++)
    EXPECT_EQ(row[i]->position, static_cast<int>(i));
  // leaders is the order reversed
  std::vector<plexa_node *> leaders;
  // Inserting each node at the front undoes the reversal, so the result can be compared with row
  // directly. This shows that the borders were linked into both lists.
  for (plexa_node_list *c = lg.ctx->levels[0].leaders; c; c = c->next)
    leaders.insert(leaders.begin(), c->node);
  EXPECT_EQ(leaders, row);
}

} // namespace
