// Graph queries on small hand-made graphs.
#include <gtest/gtest.h>

#include <vector>

#include "gdl/context.h"
#include "support/library.h"

namespace {

class QueriesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(plexa_test::init_contexts());
    ctx = plexa_context_create();
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override { plexa_context_destroy(ctx); }

  plexa_node *node() {
    plexa_node *n = plexa_graph_node_create(ctx, nullptr);
    plexa_node_defaults(ctx, n);
    return n;
  }

  // An edge placed in the visible graph: in the source's succ and the
  // target's pred lists.
  plexa_edge *edge(plexa_node *from, plexa_node *to) {
    plexa_edge *e = plexa_graph_edge_create(ctx, nullptr);
    plexa_edge_defaults(ctx, e);
    e->start = from;
    e->end = to;
    plexa_adjacency_push(e, &from->succ, ctx);
    plexa_adjacency_push(e, &to->pred, ctx);
    return e;
  }

  // A near edge from `from` to its right neighbour `to`.
  plexa_edge *near_right(plexa_node *from, plexa_node *to) {
    plexa_edge *e = plexa_graph_edge_create(ctx, nullptr);
    plexa_edge_defaults(ctx, e);
    e->start = from;
    e->end = to;
    e->is_near_edge = 1;
    connection(from)->right_node = to;
    connection(from)->right_edge = e;
    connection(to)->left_node = from;
    return e;
  }

  plexa_connection *connection(plexa_node *n) {
    return n->connection ? n->connection : plexa_connection_create(n, ctx);
  }

  // A subgraph summary node in the given state, with the nodes as members
  // (their root).
  plexa_node *subgraph(int state, std::vector<plexa_node *> members, plexa_node *root = nullptr) {
    plexa_node *s = plexa_subgraph_node_create(ctx, nullptr);
    s->graph_attributes->state = static_cast<unsigned>(state);
    s->root = root;
    for (plexa_node *m : members)
      m->root = s;
    return s;
  }

  plexa_context *ctx = nullptr;
};

TEST_F(QueriesTest, MarkingCoversAllThreeNodeLists) {
  plexa_node *a = node();
  plexa_node *label = plexa_layout_node_create(ctx, 0, 1, 1, 0, 0, 31, 31, -1);
  plexa_node *dummy = plexa_layout_node_create(ctx, 0, 1, 1, 0, 0, 31, 31, -1);
  ctx->layout_nodes = label;
  ctx->dummy_nodes = dummy;
  plexa_mark_all_nodes(ctx, 7);
  EXPECT_EQ(a->marked, 7);
  EXPECT_EQ(label->marked, 7);
  EXPECT_EQ(dummy->marked, 7);
}

TEST_F(QueriesTest, ANearEdgeNeighbourComesFirst) {
  plexa_node *a = node(), *b = node(), *c = node(), *p = node();
  edge(a, c);
  edge(p, a);
  EXPECT_EQ(plexa_node_first_neighbor(a), c);
  near_right(a, b);
  EXPECT_EQ(plexa_node_first_neighbor(a), b);
  // b's left link is a, but b's connection holds no edge that ends at a.
  EXPECT_EQ(plexa_node_first_neighbor(b), nullptr);
  EXPECT_EQ(plexa_node_first_neighbor(c), a); // predecessor
  EXPECT_EQ(plexa_node_first_neighbor(node()), nullptr);

  EXPECT_EQ(plexa_node_other_neighbor(a, b), c);
  EXPECT_EQ(plexa_node_other_neighbor(a, c), b);
  plexa_node *d = node();
  edge(a, d); // succ cells: d first, then c
  EXPECT_EQ(plexa_node_other_neighbor(c, a), nullptr);
  a->connection->right_node = nullptr;
  a->connection->right_edge = nullptr;
  EXPECT_EQ(plexa_node_other_neighbor(a, d), c);
  EXPECT_EQ(plexa_node_other_neighbor(a, c), d);
}

TEST_F(QueriesTest, AncestryFollowsTheRootChain) {
  plexa_node *n = node(), *stranger = node();
  plexa_node *inner = subgraph(PLEXA_SUBGRAPH_UNFOLDED, {n});
  plexa_node *outer = subgraph(PLEXA_SUBGRAPH_BOXED, {inner});
  EXPECT_EQ(plexa_is_ancestor(n, n), 1);
  EXPECT_EQ(plexa_is_ancestor(n, inner), 1);
  EXPECT_EQ(plexa_is_ancestor(n, outer), 1);
  EXPECT_EQ(plexa_is_ancestor(inner, n), 0);
  EXPECT_EQ(plexa_is_ancestor(stranger, outer), 0);
  EXPECT_EQ(plexa_is_ancestor(nullptr, outer), 0);
  EXPECT_EQ(plexa_is_ancestor(n, nullptr), 0);
}

TEST_F(QueriesTest, CommonClusteredAncestorAndItsSides) {
  // P (clustered) holds C1 and C2 (clustered); C2 holds an unfolded U
  // holding y. C holds u and v. z is outside every cluster.
  plexa_node *x = node(), *y = node(), *u = node(), *v = node(), *z = node(), *w = node();
  plexa_node *c1 = subgraph(PLEXA_SUBGRAPH_CLUSTERED, {x, w});
  plexa_node *plain = subgraph(PLEXA_SUBGRAPH_UNFOLDED, {y});
  plexa_node *c2 = subgraph(PLEXA_SUBGRAPH_CLUSTERED, {plain});
  plexa_node *p = subgraph(PLEXA_SUBGRAPH_CLUSTERED, {c1, c2});
  plexa_node *c = subgraph(PLEXA_SUBGRAPH_CLUSTERED, {u, v});
  plexa_node *dummy = reinterpret_cast<plexa_node *>(&ctx);

  plexa_node *sa = dummy, *sb = dummy;
  EXPECT_EQ(plexa_common_ancestor(u, v, &sa, &sb), c);
  EXPECT_EQ(sa, nullptr);
  EXPECT_EQ(sb, nullptr);

  EXPECT_EQ(plexa_common_ancestor(x, y, &sa, &sb), p);
  EXPECT_EQ(sa, c1);
  EXPECT_EQ(sb, c2);

  EXPECT_EQ(plexa_common_ancestor(x, w, &sa, &sb), c1);
  EXPECT_EQ(plexa_common_ancestor(c1, y, &sa, &sb), p); // a cluster starts its own chain
  EXPECT_EQ(sa, c1);
  EXPECT_EQ(sb, c2);

  EXPECT_EQ(plexa_common_ancestor(z, y, &sa, &sb), nullptr);
  EXPECT_EQ(sa, nullptr);
  EXPECT_EQ(sb, p); // the outermost cluster of y

  EXPECT_EQ(plexa_common_ancestor(u, x, &sa, &sb), nullptr); // no cluster in common
  EXPECT_EQ(sa, c);
  EXPECT_EQ(sb, p);

  EXPECT_EQ(plexa_common_ancestor(y, z, nullptr, nullptr), nullptr); // sides optional
}

TEST_F(QueriesTest, EdgesSharePortsOnlyWhenArrowsMatchAndSharingIsOn) {
  plexa_node *n = node(), *a = node(), *b = node();
  plexa_edge *e1 = edge(a, n), *e2 = edge(b, n);
  plexa_graph_attrib *g = ctx->top_graph;
  e1->arrow_style[0] = -1; // unset counts as none
  e2->arrow_style[0] = PLEXA_ARROW_NONE;
  e1->arrow_style[1] = e2->arrow_style[1] = PLEXA_ARROW_SOLID;

  struct share_case {
    unsigned port, in, out;
    int at_target, answer;
  } const cases[] = {
      {0, 1, 1, 1, 0}, // port sharing off
      {1, 1, 0, 1, 1}, {1, 0, 1, 1, 0}, {1, 0, 1, 0, 1}, {1, 1, 0, 0, 0},
  };
  for (const share_case &c : cases) {
    SCOPED_TRACE(c.port * 100 + c.in * 10 + c.out);
    g->port_sharing = c.port;
    g->inport_sharing = c.in;
    g->outport_sharing = c.out;
    EXPECT_EQ(plexa_edges_share_port(n, e1, e2, c.at_target, ctx), c.answer);
  }
  g->port_sharing = g->inport_sharing = g->outport_sharing = 1;
  EXPECT_EQ(plexa_edges_share_port(n, e1, nullptr, 1, ctx), 0);
  e2->arrow_size[0] = 12;
  EXPECT_EQ(plexa_edges_share_port(n, e1, e2, 1, ctx), 0);
  EXPECT_EQ(plexa_edges_share_port(n, e1, e2, 0, ctx), 1); // the other end still matches
  e2->color = PLEXA_RED;
  EXPECT_EQ(plexa_edges_share_port(n, e1, e2, 0, ctx), 0);
  e2->color = e1->color;
  n->anchor_dummy = 1;
  EXPECT_EQ(plexa_edges_share_port(n, e1, e2, 0, ctx), 0);
}

std::vector<std::pair<plexa_node *, plexa_node *>> visits;
int stop_after = 1000;

int record_visit(plexa_node *start, plexa_node *node, plexa_context *) {
  visits.emplace_back(start, node);
  return static_cast<int>(visits.size()) < stop_after;
}

TEST_F(QueriesTest, ChainWalksGoLeftThenRight) {
  // Chain l2 - l1 - n - r1 - r2, near edges pointing right.
  plexa_node *l2 = node(), *l1 = node(), *n = node(), *r1 = node(), *r2 = node();
  near_right(l2, l1);
  near_right(l1, n);
  near_right(n, r1);
  near_right(r1, r2);
  visits.clear();
  stop_after = 1000;
  EXPECT_EQ(plexa_connection_chain_foreach(n, record_visit, ctx), 1);
  std::vector<std::pair<plexa_node *, plexa_node *>> expected = {
      {n, n}, {n, l1}, {n, l2}, {n, r1}, {n, r2}};
  EXPECT_EQ(visits, expected);

  visits.clear();
  stop_after = 2;
  EXPECT_EQ(plexa_connection_chain_foreach(n, record_visit, ctx), 0);
  EXPECT_EQ(visits.size(), 2u);

  visits.clear();
  stop_after = 1000;
  EXPECT_EQ(plexa_connection_walk(l1, n, record_visit, ctx), 1); // away from l1
  expected = {{l1, n}, {l1, r1}, {l1, r2}};
  EXPECT_EQ(visits, expected);
  visits.clear();
  EXPECT_EQ(plexa_connection_walk(n, nullptr, record_visit, ctx), 1);
  EXPECT_EQ(plexa_connection_walk(n, n, record_visit, ctx), 1);
  EXPECT_TRUE(visits.empty());

  plexa_node *alone = node();
  EXPECT_EQ(plexa_connection_chain_foreach(alone, record_visit, ctx), 1);
  EXPECT_EQ(visits.size(), 1u);
}

TEST_F(QueriesTest, ARingOfNeighboursEndsBackAtTheStart) {
  plexa_node *a = node(), *b = node(), *c = node();
  near_right(a, b);
  near_right(b, c);
  near_right(c, a); // a's left neighbour is c
  visits.clear();
  stop_after = 1000;
  EXPECT_EQ(plexa_connection_chain_foreach(a, record_visit, ctx), 1);
  // Left: c, then b (c's left); b's left is a: the walk is home. Right: b, c.
  std::vector<std::pair<plexa_node *, plexa_node *>> expected = {
      {a, a}, {a, c}, {a, b}, {a, b}, {a, c}};
  EXPECT_EQ(visits, expected);
}

TEST_F(QueriesTest, TheOtherAdjacentEdgeIsTheLastOneMet) {
  plexa_node *n = node(), *p = node(), *s = node(), *right = node();
  plexa_edge *in = edge(p, n);
  plexa_edge *out = edge(n, s);
  EXPECT_EQ(plexa_other_adjacent_edge(n, in, 0), out);
  EXPECT_EQ(plexa_other_adjacent_edge(n, out, 0), in);
  plexa_edge *near = near_right(n, right);
  EXPECT_EQ(plexa_other_adjacent_edge(n, in, 0), near);
  right->marked = 1;
  EXPECT_EQ(plexa_other_adjacent_edge(n, in, 1), out); // marked neighbour skipped
  EXPECT_EQ(plexa_other_adjacent_edge(n, near, 0), out);
  plexa_node *lonely = node();
  EXPECT_EQ(plexa_other_adjacent_edge(lonely, nullptr, 0), nullptr);
  plexa_node *single = node();
  plexa_edge *only = edge(single, s);
  EXPECT_EQ(plexa_other_adjacent_edge(single, only, 0), nullptr);
}

TEST_F(QueriesTest, ConnectivityCountsNearEdgesAndLayoutNodes) {
  EXPECT_EQ(plexa_graph_is_connected(ctx), 1); // empty

  plexa_node *a = node(), *b = node(), *c = node(), *d = node();
  edge(a, b);
  edge(c, d);
  EXPECT_EQ(plexa_graph_is_connected(ctx), 0);
  near_right(b, c); // the only link between the two parts
  EXPECT_EQ(plexa_graph_is_connected(ctx), 1);
  EXPECT_EQ(plexa_vnode_tp_size(ctx->work_nodes), 0);

  // A dummy node on an edge chain counts; one without edges does not.
  plexa_node *dummy = plexa_layout_node_create(ctx, 0, 1, 1, 0, 0, 31, 31, -1);
  ctx->dummy_nodes = dummy;
  EXPECT_EQ(plexa_graph_is_connected(ctx), 0);
  edge(d, dummy);
  EXPECT_EQ(plexa_graph_is_connected(ctx), 1);

  // Edges are followed against their direction too.
  plexa_node *e = node();
  edge(e, a);
  EXPECT_EQ(plexa_graph_is_connected(ctx), 1);
}

} // namespace
