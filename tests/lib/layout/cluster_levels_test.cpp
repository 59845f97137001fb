// Cluster levels: the worked example, cycles and given levels, the cluster
// end node and its width, gap dummies, and bands that hold hidden members,
// given levels and maxlevel nodes.

#include <gtest/gtest.h>

#include <string>

#include "layout/cluster_levels.h"
#include "layout_test_util.h"

namespace {

using plexa_layout_test::checked_run;
using plexa_layout_test::find_node;
using plexa_layout_test::layout_checked;
using plexa_layout_test::loaded;
using plexa_layout_test::title;

// Runs the layout on small graph descriptions up to the level stage and looks at the depths that
// clusters, their members and their dummies received. The helper here loads the text, hangs the
// caller's check into the run as an inspection callback, and afterwards demands that the run
// reported no failure and that the callback really fired. The callback acts only on the level
// stage of a run without a summary node. A cluster's band reaches from the depth of its own node
// down to its end node, a dummy that the tests look up by its root.
template <typename F> void levelled(const std::string &gdl, F look) {
  loaded l(gdl);
  ASSERT_TRUE(l.ok) << gdl;
  checked_run run;
  bool seen = false;
  run.inspect = [&](plexa_context *ctx, int stage, plexa_node *summary) {
    if (stage == PLEXA_STAGE_LEVELS && !summary) {
      EXPECT_EQ(ctx->has_clustered_subgraphs, 1);
      look(ctx);
      seen = true;
    }
  };
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
  EXPECT_TRUE(seen);
}

// Walks the context's dummy list for the end node whose root is the given cluster. The answer is
// null if there is none, so tests that read more than its presence check it first or rely on the
// cluster having one.
plexa_node *end_node(plexa_context *ctx, const plexa_node *cluster) {
  for (plexa_node *d = ctx->dummy_nodes; d; d = d->next)
    if (d->cluster_end && d->root == cluster)
      return d;
  return nullptr;
}

TEST(ClusterLevels, TheWorkedExample) {
  // k = 1 (one nesting level): a on 3, b on 6, the band 0..7 pushed down to
  // 2..7, compacted to 0..3.
  levelled("graph: { graph: { title: \"C\" status: clustered node: { title: \"a\" }"
           " node: { title: \"b\" } edge: { source: \"a\" target: \"b\" } } }",
           [](plexa_context *ctx) {
             plexa_node *c = find_node(ctx, "C");
             // The levels in use before compaction are 2, 3, 6 and 7. Closing the holes turns them
             // into 0 for the cluster, 1 for a, 2 for b and 3 for the end node.
             EXPECT_EQ(c->depth, 0);
             EXPECT_EQ(find_node(ctx, "a")->depth, 1);
             EXPECT_EQ(find_node(ctx, "b")->depth, 2);
             plexa_node *x = end_node(ctx, c);
             ASSERT_NE(x, nullptr);
             EXPECT_EQ(x->depth, 3);
             EXPECT_EQ(ctx->last_level, 3);
             EXPECT_TRUE(c->graph_attributes->consistent);
           });
}

TEST(ClusterLevels, TheClosingEdgeOfACycleIsRejected) {
  levelled("graph: { graph: { title: \"C\" status: clustered node: { title: \"a\" }"
           " node: { title: \"b\" } edge: { source: \"a\" target: \"b\" }"
           " edge: { source: \"b\" target: \"a\" } } }",
           [](plexa_context *ctx) {
             // Edge a to b comes first and is kept, so a stays above b. The edge back from b
             // closes the cycle and must not turn the order round. Only the order is checked, not
             // the depths themselves.
             EXPECT_LT(find_node(ctx, "a")->depth, find_node(ctx, "b")->depth);
           });
}

TEST(ClusterLevels, AnEdgeIntoAGivenLevelIsNeverAccepted) {
  levelled("graph: { graph: { title: \"C\" status: clustered node: { title: \"a\" }"
           " node: { title: \"b\" level: 0 } edge: { source: \"a\" target: \"b\" } } }",
           [](plexa_context *ctx) {
             // b does not wait for a: both get the first level inside the band.
             EXPECT_EQ(find_node(ctx, "a")->depth, find_node(ctx, "b")->depth);
             // The given level 0 does not lift b to the top of the graph: it still lies below the
             // cluster's own node, which opens the band.
             EXPECT_GT(find_node(ctx, "b")->depth, find_node(ctx, "C")->depth);
           });
}

TEST(ClusterLevels, EdgesLeavingAtTheBottomWidenTheEndNode) {
  // Runs the same graph with and without port sharing, as only the width per edge should differ.
  for (bool sharing : {false, true}) {
    std::string gdl = std::string("graph: { ") +
                      (sharing ? "portsharing: yes inportsharing: yes outportsharing: yes " : "") +
                      "graph: { title: \"C\" status: clustered node: { title: \"a\" }"
                      " node: { title: \"b\" } }"
                      " node: { title: \"below\" } node: { title: \"under\" }"
                      " edge: { source: \"C\" target: \"below\" }"
                      " edge: { source: \"C\" target: \"under\" } }";
    levelled(gdl, [&](plexa_context *ctx) {
      plexa_node *x = end_node(ctx, find_node(ctx, "C"));
      ASSERT_NE(x, nullptr);
      // Two edges leave the cluster, and each adds its share to the end node: 2 * 12 = 24 without
      // port sharing, 2 * 3 = 6 with it. They start at the bottom of the band, so the cluster's
      // own node keeps width 0.
      EXPECT_EQ(x->width, 2 * (sharing ? 3 : 12)) << sharing;
      EXPECT_EQ(find_node(ctx, "C")->width, 0);
    });
  }
}

TEST(ClusterLevels, LevelsOfABandWithoutMembersGetGapDummies) {
  // The chain t, u, v holds the two members apart: c1 only has to follow t, while c2 has to follow
  // v. The levels between them lie in the band but have no member.
  levelled("graph: { node: { title: \"t\" } node: { title: \"u\" } node: { title: \"v\" }"
           " edge: { source: \"t\" target: \"u\" } edge: { source: \"u\" target: \"v\" }"
           " graph: { title: \"C\" status: clustered node: { title: \"c1\" }"
           " node: { title: \"c2\" } }"
           " edge: { source: \"t\" target: \"c1\" } edge: { source: \"v\" target: \"c2\" } }",
           [](plexa_context *ctx) {
             plexa_node *c = find_node(ctx, "C");
             plexa_node *x = end_node(ctx, c);
             ASSERT_NE(x, nullptr);
             int gaps = 0;
             // A gap dummy belongs to the cluster, is not its end node and has no edges on either
             // side. The edge test keeps dummies that carry an edge through a level out of the
             // count.
             for (plexa_node *d = ctx->dummy_nodes; d; d = d->next)
               if (d->root == c && !d->cluster_end && !d->succ && !d->pred)
                 gaps++;
             EXPECT_GT(gaps, 0);
             EXPECT_EQ(c->graph_attributes->nesting_depth, 1);
           });
}

TEST(ClusterLevels, NestedClustersLieInsideTheirParents) {
  levelled("graph: { graph: { title: \"P\" status: clustered node: { title: \"p\" }"
           " graph: { title: \"Q\" status: clustered node: { title: \"q\" } }"
           " edge: { source: \"p\" target: \"q\" } } }",
           [](plexa_context *ctx) {
             plexa_node *p = find_node(ctx, "P"), *q = find_node(ctx, "Q");
             EXPECT_LT(p->depth, q->depth);
             // Both comparisons are strict: the inner band starts below the outer one's first
             // level and ends above its last, so the two never share a border level.
             EXPECT_LT(end_node(ctx, q)->depth, end_node(ctx, p)->depth);
             // Nesting depth counts from 1 at the outermost cluster, so Q inside P has 2.
             EXPECT_EQ(p->graph_attributes->nesting_depth, 1);
             EXPECT_EQ(q->graph_attributes->nesting_depth, 2);
           });
}

TEST(ClusterLevels, BandsHoldGivenLevelsAndMaxlevelMembers) {
  // A given level above the cluster's first level and a maxlevel member
  // stay inside the band; the checks of the level phase verify the bands.
  levelled("graph: { node: { title: \"t1\" } node: { title: \"t2\" } node: { title: \"t3\" }"
           " edge: { source: \"t1\" target: \"t2\" } edge: { source: \"t2\" target: \"t3\" }"
           " graph: { title: \"C\" status: clustered node: { title: \"early\" level: 0 }"
           " node: { title: \"last\" level: maxlevel } node: { title: \"m\" } }"
           " edge: { source: \"t3\" target: \"C\" } edge: { source: \"last\" target: \"t1\" } }",
           [](plexa_context *ctx) {
             plexa_node *c = find_node(ctx, "C");
             EXPECT_GT(find_node(ctx, "early")->depth, c->depth);
             // Even maxlevel ends above the end node, which keeps the last level of the band for
             // itself.
             EXPECT_LT(find_node(ctx, "last")->depth, end_node(ctx, c)->depth);
           });
}

TEST(ClusterLevels, HiddenMembersLeaveTheBandWhereItIs) {
  // The cluster's only member hangs on an edge of the hidden class 2, while the edge from x to C
  // stays visible and still needs the cluster to have a place.
  levelled("graph: { hidden: 2 graph: { title: \"C\" status: clustered node: { title: \"gone\" } }"
           " node: { title: \"x\" } edge: { source: \"x\" target: \"gone\" class: 2 }"
           " edge: { source: \"x\" target: \"C\" } }",
           [](plexa_context *ctx) {
             plexa_node *c = find_node(ctx, "C");
             plexa_node *e = end_node(ctx, c);
             // The end node must exist even with no visible member left.
             ASSERT_NE(e, nullptr);
             // Equality is allowed here, unlike in the tests with members, since nothing has to
             // fit between the two nodes.
             EXPECT_LE(c->depth, e->depth);
           });
}

} // namespace
