// Refinements after the crossing search, each on a table that shows it.

#include <gtest/gtest.h>

#include <map>

#include "crossing_fixture.h"
#include "graph_gen.h"
#include "layout_test_util.h"
#include "layout/check_crossings.h"
#include "layout/crossing_count.h"
#include "layout/crossing_refine.h"
#include "layout/crossings.h"

namespace {

using crossing_fixture::Graph;
using Order = std::vector<std::string>;

int64_t work_count(Graph &g, int level) { return plexa_count_crossings(level, g.ctx); }

// ---------------------------------------------------------------------------
// Neighbour exchange.

TEST(LeafExchange, IsolatedNodesGoRightAndByShape) {
  Graph g(2);
  plexa_node *circle = g.node(0, "circle");
  plexa_node *rbox = g.node(0, "rbox");
  plexa_node *lone = g.node(0, "lone");
  plexa_node *hub = g.node(0, "hub");
  plexa_node *x = g.node(1, "x");
  circle->shape.kind = PLEXA_SHAPE_CIRCLE;
  rbox->shape.kind = PLEXA_SHAPE_RBOX;
  lone->shape.kind = PLEXA_SHAPE_ELLIPSE;
  g.edge(hub, x);
  g.finish();
  g.make_work_table();
  plexa_exchange_leaf_neighbors(g.ctx);
  // The connected node first, then the isolated ones by shape kind.
  EXPECT_EQ(g.work_order(0), (Order{"hub", "rbox", "circle", "lone"}));
}

TEST(LeafExchange, LeavesGoRightOfSiblingsWithFurtherEdges) {
  Graph g(3);
  plexa_node *p = g.node(0, "p");
  plexa_node *leaf = g.node(1, "leaf");
  plexa_node *inner = g.node(1, "inner");
  plexa_node *below = g.node(2, "below");
  g.edge(p, leaf);
  g.edge(p, inner);
  g.edge(inner, below);
  g.finish();
  g.make_work_table();
  plexa_exchange_leaf_neighbors(g.ctx);
  EXPECT_EQ(g.work_order(1), (Order{"inner", "leaf"}));
}

// ---------------------------------------------------------------------------
// Pair exchange.

TEST(PairExchange, SwapsWhileTheExactGainIsPositive) {
  Graph g(2);
  plexa_node *a = g.node(0, "a"), *b = g.node(0, "b"), *c = g.node(0, "c");
  plexa_node *x = g.node(1, "x"), *y = g.node(1, "y"), *z = g.node(1, "z");
  g.edge(a, z);
  g.edge(b, y);
  g.edge(c, x);
  g.finish();
  g.make_work_table();
  ASSERT_EQ(plexa_exchange_pairs(0, g.ctx), 1);
  EXPECT_EQ(work_count(g, 0), 0);
}

TEST(PairExchange, ModeOneLeavesTitledConnectedNodes) {
  for (int titled : {0, 1}) {
    Graph g(3);
    plexa_node *a = g.node(0, "a"), *b = g.node(0, "b");
    a->horizontal_order = 1; // keeps level 0 as it is
    b->horizontal_order = 2;
    plexa_node *u = g.node(1, "u");
    plexa_node *x = g.dummy(1, "x"); // the connected node of the pair
    plexa_node *partner = g.dummy(1, "partner");
    plexa_node *below = g.node(2, "below");
    g.edge(b, u);
    g.edge(a, x);
    g.edge(a, x);
    g.edge(x, below);
    g.near(x, partner);
    if (titled) {
      plexa_node_attrib_create(g.ctx, x, 1);
      x->node_attributes->title = "x";
    }
    g.finish();
    g.make_work_table(false);
    ASSERT_EQ(plexa_exchange_pairs(1, g.ctx), 1);
    // The swap gains 2 crossings, above the threshold 1 of a connected node;
    // a titled one stays all the same.
    EXPECT_EQ(g.work_order(1)[0], titled ? "u" : "x") << "titled " << titled;
  }
}

TEST(PairExchange, EqualAnchorsDoNotSwapForever) {
  // Two edges from one anchor line: with the anchor node left of its node,
  // counting the equal pair against the order would make u and v trade
  // places for ever.
  Graph g(2);
  plexa_node *anchor = g.dummy(0, "anchor");
  anchor->anchor_dummy = 1;
  plexa_node *s = g.node(0, "s");
  plexa_node *u = g.node(1, "u"), *v = g.node(1, "v");
  g.near(s, anchor);
  g.edge(anchor, u, 1, -3);
  g.edge(anchor, v, 1, -3);
  g.finish();
  g.make_work_table();
  ASSERT_EQ(plexa_exchange_pairs(0, g.ctx), 1);
  EXPECT_EQ(g.work_order(1), (Order{"u", "v"}));
}

// Wide random levels for the pair exchange: edges between neighbouring
// levels (some parallel, some anchored), anchor dummies beside connected
// nodes, connected pairs with and without titles, a few horizontal orders
// (unless left out); the connected pairs only on the first group_levels
// levels when given.
void exchange_table(Graph &g, uint64_t seed, int levels, bool orders = true, int group_levels = -1) {
  uint64_t state = seed * 0x9e3779b97f4a7c15ull + 7;
  auto below = [&state](int n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<int>(state % static_cast<uint64_t>(n));
  };
  std::vector<std::vector<plexa_node *>> at(static_cast<size_t>(levels));
  for (int l = 0; l < levels; l++) {
    for (int i = 20 + below(40); i > 0; i--) {
      const std::string name = "n" + std::to_string(l) + "_" + std::to_string(i);
      plexa_node *n = below(3) == 0 ? g.dummy(l, name) : g.node(l, name);
      if (below(25) == 0 && orders) {
        n->horizontal_order = 1 + below(3);
      }
      at[static_cast<size_t>(l)].push_back(n);
      if (below(8) == 0 && (group_levels < 0 || l < group_levels)) {
        // A connected pair: an anchor dummy whose edges carry anchors, or a
        // plain partner.
        plexa_node *partner = g.dummy(l, name + "p");
        partner->anchor_dummy = below(2);
        g.near(n, partner);
        if (below(2) == 0 && n->node_attributes) {
          n->node_attributes->title = nullptr;
        }
        at[static_cast<size_t>(l)].push_back(partner);
      }
    }
  }
  for (int l = 0; l + 1 < levels; l++) {
    const auto &up = at[static_cast<size_t>(l)], &down = at[static_cast<size_t>(l + 1)];
    const int edges = static_cast<int>(up.size() + down.size()) * (1 + below(2));
    for (int k = 0; k < edges; k++) {
      plexa_node *a = up[static_cast<size_t>(below(static_cast<int>(up.size())))];
      plexa_node *b = down[static_cast<size_t>(below(static_cast<int>(down.size())))];
      const int anchor = a->anchor_dummy || b->anchor_dummy || below(6) == 0 ? -(1 + below(3)) : 0;
      g.edge(a, b, 1, anchor);
      if (below(12) == 0) {
        g.edge(a, b, 2, anchor); // parallel, apart by its priority
      }
    }
  }
}

// The exchange as the passes over the levels state it: every level passed
// again while a pass swaps something, down and up until a pass changes
// nothing (with the same cap on the rounds).
void exchange_by_passes(int mode, plexa_context *ctx) {
  const int last = ctx->last_level + 1;
  for (int round = 0; round < 100; round++) {
    for (int pass = 0; pass < 2; pass++) {
      bool changed = false;
      for (int i = 0; i <= last; i++) {
        const int level = pass == 0 ? i : last - i;
        while (plexa_exchange_neighbors(level, mode, ctx) == 1) {
          changed = true;
        }
      }
      if (!changed) {
        return;
      }
    }
  }
}

TEST(PairExchange, SettlesAsPassingEveryLevelAgain) {
  int swapped = 0;
  for (uint64_t seed = 1; seed <= 24; seed++) {
    const int mode = static_cast<int>(seed % 2), anchors = static_cast<int>(seed / 2 % 2);
    const bool expanded = seed % 3 == 0;
    Graph fast(4), passes(4);
    for (Graph *g : {&fast, &passes}) {
      exchange_table(*g, seed, 4);
      g->finish();
      g->make_work_table(!expanded);
      g->ctx->top_graph->crossing_anchors = anchors;
    }
    std::vector<Order> before;
    for (int l = 0; l < 4; l++) {
      before.push_back(fast.work_order(l));
    }
    ASSERT_EQ(plexa_exchange_pairs(mode, fast.ctx), 1);
    exchange_by_passes(mode, passes.ctx);
    for (int l = 0; l < 4; l++) {
      EXPECT_EQ(fast.work_order(l), passes.work_order(l)) << "seed " << seed << " level " << l;
      swapped += fast.work_order(l) != before[static_cast<size_t>(l)];
    }
    // Positions as the passes leave them (each level numbered from 1).
    for (int l = 0; l < 4; l++) {
      int p = 1;
      for (plexa_node_list *c = fast.ctx->work_levels[l].order; c; c = c->next) {
        EXPECT_EQ(c->node->position, p++) << "seed " << seed << " level " << l;
      }
    }
  }
  EXPECT_GT(swapped, 20);
}

// The phase's two exchanges with a keep between them, the near-edge groups
// expanded in between, leave what two exchanges without one leave (orders
// and positions): tables without connections (the keep holds the index)
// and with groups, with anchors or not; in some, a level's order is also
// changed between the calls, so that the second has swaps to make.
TEST(PairExchange, TheSecondCallWithTheKeepSwapsAsWithout) {
  int second_swaps = 0;
  for (uint64_t seed = 1; seed <= 24; seed++) {
    const int anchors = static_cast<int>(seed % 2);
    const bool changed_between = seed / 2 % 2 == 1, groups = seed % 3 == 0;
    Graph kept(4), fresh(4);
    for (Graph *g : {&kept, &fresh}) {
      exchange_table(*g, seed, 4, true, groups ? -1 : 0);
      g->finish();
      g->make_work_table();
      g->ctx->top_graph->crossing_anchors = anchors;
    }
    plexa_pair_exchange_keep keep;
    ASSERT_EQ(plexa_exchange_pairs_kept(0, &keep, kept.ctx), 1);
    ASSERT_EQ(plexa_exchange_pairs(0, fresh.ctx), 1);
    std::vector<Order> before;
    for (Graph *g : {&kept, &fresh}) {
      ASSERT_EQ(plexa_expand_near_groups(g->ctx), 1);
      if (changed_between) {
        plexa_node_list *c = g->ctx->work_levels[1 + seed % 3].order;
        std::swap(c->node, c->next->next->node);
      }
    }
    for (int l = 0; l < 4; l++) {
      before.push_back(fresh.work_order(l));
    }
    ASSERT_EQ(plexa_exchange_pairs_kept(1, &keep, kept.ctx), 1);
    ASSERT_EQ(plexa_exchange_pairs(1, fresh.ctx), 1);
    for (int l = 0; l < 4; l++) {
      EXPECT_EQ(kept.work_order(l), fresh.work_order(l)) << "seed " << seed << " level " << l;
      second_swaps += fresh.work_order(l) != before[static_cast<size_t>(l)];
      int p = 1;
      for (plexa_node_list *c = kept.ctx->work_levels[l].order; c; c = c->next) {
        EXPECT_EQ(c->node->position, p++) << "seed " << seed << " level " << l;
      }
    }
  }
  EXPECT_GT(second_swaps, 0);
}

// ---------------------------------------------------------------------------
// Near-edge groups.

struct GroupTable {
  Graph g{2};
  plexa_node *left_top, *right_top, *l, *v, *r;
  // Level 0: left_top right_top; level 1: the group l - v - r (v the leader,
  // both near edges leave v). The right node hangs below left_top and the
  // left node below right_top, so the mirrored arrangement has fewer
  // crossings.
  explicit GroupTable(int left_side) {
    left_top = g.node(0, "left_top");
    right_top = g.node(0, "right_top");
    v = g.node(1, "v");
    l = g.node(1, "l");
    r = g.node(1, "r");
    g.near(v, l, left_side);
    g.near(v, r);
    g.edge(right_top, l);
    g.edge(left_top, r);
    g.edge(left_top, v);
    g.finish();
    g.make_work_table();
  }
};

TEST(NearGroups, FewerCrossingsChooseTheArrangement) {
  GroupTable t(0);
  ASSERT_EQ(plexa_expand_near_groups(t.g.ctx), 1);
  EXPECT_EQ(t.g.work_order(1), (Order{"r", "v", "l"}));
  EXPECT_EQ(t.l->pred->edge->end, t.l); // the member has its edges back
}

TEST(NearGroups, RequestedSideWinsOverCrossings) {
  GroupTable t(1);
  ASSERT_EQ(plexa_expand_near_groups(t.g.ctx), 1);
  EXPECT_EQ(t.g.work_order(1), (Order{"l", "v", "r"}));
}

TEST(NearGroups, EqualCountsKeepTheMirroredArrangement) {
  Graph g(1);
  plexa_node *v = g.node(0, "v"), *l = g.node(0, "l"), *r = g.node(0, "r");
  g.near(v, l);
  g.near(v, r);
  g.finish();
  g.make_work_table();
  ASSERT_EQ(plexa_expand_near_groups(g.ctx), 1);
  EXPECT_EQ(g.work_order(0), (Order{"r", "v", "l"}));
}

// The phase's result as text: every level's order, and every node's edge
// lists in their order, nodes named by their place in the node lists.
struct PhaseResult {
  int steps_setting = 1;
  int crossing_weight = 0;
  std::string text;
};

int record_result(plexa_context *ctx, int stage, plexa_node *, void *data) {
  auto *r = static_cast<PhaseResult *>(data);
  if (stage == PLEXA_STAGE_VISIBLE) {
    ctx->top_graph->crossing_weight = r->crossing_weight;
  }
  if (stage != PLEXA_STAGE_CROSSINGS) {
    return 1;
  }
  std::map<const plexa_node *, int> id;
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes}) {
    for (plexa_node *n = list; n; n = n->next) {
      id.emplace(n, static_cast<int>(id.size()));
    }
  }
  auto name = [&id](const plexa_node *n) {
    auto it = id.find(n);
    return it == id.end() ? std::string("?") : std::to_string(it->second);
  };
  // Parallel edges apart by what they carry.
  auto edge = [&name](const plexa_edge *e, const plexa_node *end) {
    return name(end) + "/" + std::to_string(e->anchor) + "/" + std::to_string(e->priority) + "/" +
           (e->label ? e->label : "");
  };
  std::string &t = r->text;
  for (int l = 0; l <= ctx->last_level + 1; l++) {
    t += "level " + std::to_string(l) + ":";
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next) {
      const plexa_node *n = c->node;
      t += " " + name(n) + "@" + std::to_string(n->position) + " (";
      for (const plexa_adjacency_edge *a = n->pred; a; a = a->next) {
        t += edge(a->edge, a->edge->start) + " ";
      }
      t += "|";
      for (const plexa_adjacency_edge *a = n->succ; a; a = a->next) {
        t += " " + edge(a->edge, a->edge->end);
      }
      t += ")";
    }
    t += " crossings " + std::to_string(ctx->levels[l].crossings) + "\n";
  }
  return 1;
}

TEST(NearGroups, StepsOnArraysGiveTheStepsOnLists) {
  using plexa_gen::shape;
  struct Family {
    shape kind;
    int nodes, edges;
  };
  const Family families[] = {{shape::dag, 60, 140}, {shape::cyclic, 50, 110}, {shape::nested, 50, 90}};
  int differs_from_search = 0;
  for (const Family &f : families) {
    for (uint64_t seed = 1; seed <= 16; seed++) {
      plexa_gen::options o;
      o.kind = f.kind;
      o.nodes = f.nodes;
      o.edges = f.edges;
      o.seed = 900 + seed;
      o.near_edges = true;
      o.anchors = seed % 2 == 0;
      o.back_edges = seed % 3 == 0;
      const std::string gdl = plexa_gen::make_graph(o);
      PhaseResult results[2];
      for (int on = 0; on < 2; on++) {
        PhaseResult &r = results[on];
        r.crossing_weight = static_cast<int>(seed % 4);
        plexa_layout_test::loaded l(gdl);
        ASSERT_TRUE(l.ok);
        const int before = plexa_near_group_steps_on_arrays(on);
        plexa_layout_observer observer{PLEXA_STAGE_CROSSINGS, record_result, &r};
        const int ok = plexa_layout_observed(l.ctx, &observer);
        plexa_near_group_steps_on_arrays(before);
        ASSERT_EQ(ok, 1);
        differs_from_search += on && l.ctx->cross_search_crossings != l.ctx->best_crossings;
      }
      EXPECT_EQ(results[1].text, results[0].text) << "seed " << seed << "\n" << gdl;
    }
  }
  // The refinements changed something in many of the graphs.
  EXPECT_GT(differs_from_search, 10);
}

// The table right after the expansion: orders, stored counts and every
// node's lists in their order, with parallel edges apart by priority.
std::string expansion_result(Graph &g) {
  std::string t;
  plexa_context *ctx = g.ctx;
  for (int l = 0; l <= ctx->last_level + 1; l++) {
    t += "level " + std::to_string(l) + " crossings " +
         std::to_string(ctx->work_levels[l].crossings) + ":";
    for (plexa_node_list *c = ctx->work_levels[l].order; c; c = c->next) {
      t += " " + g.name(c->node) + " (";
      for (const plexa_adjacency_edge *a = c->node->pred; a; a = a->next) {
        t += g.name(a->edge->start) + "/" + std::to_string(a->edge->priority) + " ";
      }
      t += "|";
      for (const plexa_adjacency_edge *a = c->node->succ; a; a = a->next) {
        t += " " + g.name(a->edge->end) + "/" + std::to_string(a->edge->priority);
      }
      t += ")";
    }
    t += "\n";
  }
  return t;
}

TEST(NearGroups, StepsOnArraysLeaveTheTableOfTheStepsOnLists) {
  int cascades = 0;
  for (uint64_t seed = 1; seed <= 30; seed++) {
    std::string results[2];
    for (int on = 0; on < 2; on++) {
      Graph g(5);
      exchange_table(g, seed, 5, seed % 5 != 0, 1 + static_cast<int>(seed % 3));
      g.finish();
      g.make_work_table();
      for (int l = 0; l <= g.ctx->last_level + 1; l++) {
        plexa_depth_entry &e = g.ctx->work_levels[l];
        e.has_horizontal_order = 0;
        for (plexa_node_list *c = e.order; c; c = c->next) {
          e.has_horizontal_order |= c->node->horizontal_order >= 0;
        }
      }
      g.ctx->top_graph->crossing_weight = static_cast<int>(seed % 4);
      ASSERT_EQ(plexa_count_all_crossings(g.ctx), 1);
      const std::string before = expansion_result(g);
      const int setting = plexa_near_group_steps_on_arrays(on);
      ASSERT_EQ(plexa_expand_near_groups(g.ctx), 1);
      plexa_near_group_steps_on_arrays(setting);
      results[on] = expansion_result(g);
      cascades += on && results[on] != before;
    }
    EXPECT_EQ(results[1], results[0]) << "seed " << seed;
  }
  EXPECT_GT(cascades, 20);
}

// ---------------------------------------------------------------------------
// Chain uncrossing.

TEST(ChainUncrossing, ParallelChainsCrossingFurtherDownAreExchanged) {
  Graph g(4);
  plexa_node *v = g.node(0, "v");
  plexa_node *a1 = g.dummy(1, "a1"), *b1 = g.dummy(1, "b1");
  plexa_node *a2 = g.dummy(2, "a2"), *b2 = g.dummy(2, "b2");
  plexa_node *y = g.node(3, "y"), *x = g.node(3, "x");
  g.edge(v, a1);
  g.edge(v, b1);
  g.edge(a1, a2);
  g.edge(b1, b2);
  g.edge(a2, x);
  g.edge(b2, y);
  g.finish();
  g.make_work_table();
  int64_t before = 0;
  for (int l = 0; l < 3; l++) {
    before += work_count(g, l);
  }
  ASSERT_EQ(before, 1);
  ASSERT_EQ(plexa_uncross_all_chains(g.ctx), 1);
  EXPECT_EQ(g.work_order(1), (Order{"b1", "a1"}));
  EXPECT_EQ(g.work_order(2), (Order{"b2", "a2"}));
  int64_t after = 0;
  for (int l = 0; l < 3; l++) {
    after += work_count(g, l);
  }
  EXPECT_EQ(after, 0);
}

// Fans of dummy chains from a few hubs down to a few targets, the chains of
// each level in a lightly shuffled order (so that many chains leave a hub
// side by side and cross further down, and many meet at a target), with
// some chains broken by a dummy of two edges. Built from a seed, the same
// in every Graph.
void chain_fans(Graph &g, uint64_t seed) {
  uint64_t state = seed * 0x9e3779b97f4a7c15ull + 1;
  auto below = [&state](int n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<int>(state % static_cast<uint64_t>(n));
  };
  constexpr int kLevels = 5;
  const int hubs = 1 + below(3), targets = 2 + below(6);
  struct chain {
    int hub, target;
  };
  std::vector<chain> chains;
  for (int h = 0; h < hubs; h++) {
    for (int k = 5 + below(40); k > 0; k--) {
      chains.push_back({h, below(targets)});
    }
  }
  const int n = static_cast<int>(chains.size());
  std::vector<plexa_node *> top, bottom;
  for (int h = 0; h < hubs; h++) {
    top.push_back(g.node(0, "h" + std::to_string(h)));
  }
  // Level l holds one dummy per chain, in hub order with neighbours swapped
  // now and then.
  std::vector<std::vector<plexa_node *>> at(static_cast<size_t>(n));
  for (int l = 1; l < kLevels - 1; l++) {
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
      order[static_cast<size_t>(i)] = i;
    }
    for (int i = 0; i + 1 < n; i++) {
      if (below(3) == 0) {
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(i + 1)]);
      }
    }
    std::vector<plexa_node *> level(static_cast<size_t>(n));
    for (int i : order) {
      level[static_cast<size_t>(i)] = g.dummy(l, "c" + std::to_string(i) + "_" + std::to_string(l));
    }
    for (int i = 0; i < n; i++) {
      at[static_cast<size_t>(i)].push_back(level[static_cast<size_t>(i)]);
    }
  }
  for (int t = 0; t < targets; t++) {
    bottom.push_back(g.node(kLevels - 1, "t" + std::to_string(t)));
  }
  for (int i = 0; i < n; i++) {
    const chain &c = chains[static_cast<size_t>(i)];
    const auto &d = at[static_cast<size_t>(i)];
    g.edge(top[static_cast<size_t>(c.hub)], d[0]);
    for (size_t l = 0; l + 1 < d.size(); l++) {
      g.edge(d[l], d[l + 1]);
    }
    g.edge(d.back(), bottom[static_cast<size_t>(c.target)]);
    if (below(8) == 0) {
      g.edge(d[1], bottom[static_cast<size_t>(below(targets))]); // not a chain link any more
    }
  }
}

TEST(ChainUncrossing, LookingUpNeighboursUncrossesAsTryingEveryPair) {
  int uncrossed_somewhere = 0;
  for (uint64_t seed = 1; seed <= 40; seed++) {
    Graph indexed(5), by_pairs(5);
    chain_fans(indexed, seed);
    chain_fans(by_pairs, seed);
    for (Graph *g : {&indexed, &by_pairs}) {
      g->finish();
      g->make_work_table();
    }
    std::vector<Order> before;
    for (int l = 0; l < 5; l++) {
      before.push_back(indexed.work_order(l));
    }
    ASSERT_EQ(plexa_uncross_all_chains(indexed.ctx), 1);
    ASSERT_EQ(plexa_uncross_all_chains_by_pairs(by_pairs.ctx), 1);
    for (int l = 0; l < 5; l++) {
      EXPECT_EQ(indexed.work_order(l), by_pairs.work_order(l)) << "seed " << seed << " level " << l;
      uncrossed_somewhere |= indexed.work_order(l) != before[static_cast<size_t>(l)];
    }
  }
  EXPECT_TRUE(uncrossed_somewhere);
}

// ---------------------------------------------------------------------------
// Cluster order.

plexa_node *cluster(Graph &g, int level, const std::string &title) {
  plexa_node *c = g.node(level, title);
  c->graph_attributes = static_cast<plexa_graph_attrib *>(plexa_cluster_alloc(g.ctx->graph_attrib_pool));
  memset(c->graph_attributes, 0, sizeof(plexa_graph_attrib));
  c->graph_attributes->state = PLEXA_SUBGRAPH_CLUSTERED;
  return c;
}

TEST(ClusterOrder, MembersSideBySideAndUnclusteredLevelsUnchanged) {
  Graph g(3);
  plexa_node *ca = cluster(g, 0, "A");
  plexa_node *cb = cluster(g, 0, "B");
  plexa_node *b1 = g.node(1, "b1"), *a1 = g.node(1, "a1"), *b2 = g.node(1, "b2"),
             *a2 = g.node(1, "a2");
  g.node(2, "q");
  g.node(2, "p");
  a1->root = a2->root = ca;
  b1->root = b2->root = cb;
  g.ctx->has_clustered_subgraphs = 1;
  g.finish();
  g.make_work_table();
  ASSERT_EQ(plexa_order_clusters(g.ctx), 1);
  // B's members stand further left on average (positions 0 and 2 against 1
  // and 3): B first, members of one cluster together, in their old order.
  EXPECT_EQ(g.work_order(1), (Order{"b1", "b2", "a1", "a2"}));
  EXPECT_EQ(cb->graph_attributes->cluster_first_level, 1);
  EXPECT_EQ(ca->graph_attributes->cluster_first_level, 2);
  EXPECT_EQ(g.work_order(2), (Order{"q", "p"}));
}

TEST(ClusterOrder, AveragesOfLargeClustersDoNotOverflow) {
  // Cluster A's 20000 members stand right of cluster B's 20000: the sums of
  // their positions times 100 pass 2^31.
  const int n = 20000;
  Graph g(2);
  plexa_node *ca = cluster(g, 0, "A");
  plexa_node *cb = cluster(g, 0, "B");
  for (int i = 0; i < n; i++) {
    g.node(1, "b" + std::to_string(i))->root = cb;
  }
  for (int i = 0; i < n; i++) {
    g.node(1, "a" + std::to_string(i))->root = ca;
  }
  g.ctx->has_clustered_subgraphs = 1;
  g.finish();
  g.make_work_table();
  ASSERT_EQ(plexa_order_clusters(g.ctx), 1);
  EXPECT_EQ(cb->graph_attributes->cluster_first_level, 1);
  EXPECT_EQ(ca->graph_attributes->cluster_first_level, 2);
}

// ---------------------------------------------------------------------------
// Same-level edges.

TEST(SameLevelEdges, PairIntoADummyBecomesANearConnection) {
  Graph g(2);
  plexa_node *s1 = g.node(0, "s1");
  plexa_node *gap = g.dummy(0, "gap");
  plexa_node *s2 = g.node(0, "s2");
  plexa_node *v = g.dummy(1, "v");
  plexa_edge *e1 = g.edge(s1, v);
  plexa_edge *e2 = g.edge(s2, v);
  e1->arrow_style[0] = e2->arrow_style[0] = PLEXA_ARROW_NONE;
  e2->arrow_style[1] = PLEXA_ARROW_SOLID;
  e2->arrow_size[1] = 7;
  g.ctx->has_clustered_subgraphs = 1;
  g.finish();
  g.make_work_table();
  ASSERT_EQ(plexa_crossing_save(g.ctx), 1);
  ASSERT_EQ(plexa_merge_same_level_edges(g.ctx), 1);
  EXPECT_EQ(g.order(1), Order{});
  EXPECT_EQ(g.ctx->levels[1].count, 0);
  ASSERT_NE(s1->connection, nullptr);
  ASSERT_NE(s2->connection, nullptr);
  EXPECT_EQ(s1->connection->left_node, s2);
  EXPECT_EQ(s2->connection->left_node, s1);
  EXPECT_EQ(e1->end, s2);
  EXPECT_EQ(e1->arrow_style[0], PLEXA_ARROW_SOLID);
  EXPECT_EQ(e1->arrow_size[0], 7);
  EXPECT_EQ(s1->succ, nullptr);
  EXPECT_EQ(v->pred, nullptr);
  (void)gap;
}

TEST(SameLevelEdges, ARealNodeBetweenKeepsTheEdges) {
  Graph g(2);
  plexa_node *s1 = g.node(0, "s1");
  g.node(0, "between");
  plexa_node *s2 = g.node(0, "s2");
  plexa_node *v = g.dummy(1, "v");
  g.edge(s1, v)->arrow_style[0] = PLEXA_ARROW_NONE;
  g.edge(s2, v)->arrow_style[0] = PLEXA_ARROW_NONE;
  g.ctx->has_clustered_subgraphs = 1;
  g.finish();
  g.make_work_table();
  ASSERT_EQ(plexa_crossing_save(g.ctx), 1);
  ASSERT_EQ(plexa_merge_same_level_edges(g.ctx), 1);
  EXPECT_EQ(g.order(1), Order{"v"});
  EXPECT_EQ(s1->connection, nullptr);
}

} // namespace
