// Level algorithm 0 over arrays against the frame-by-frame form on the node
// fields: on generated cyclic graphs (large components broken chain by
// chain, near-edge chains, anchors, given levels) both leave every node
// with the same depth and search fields and every adjacency list with the
// same edges in the same order, the reversed ones included.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graph_gen.h"
#include "layout/level_prep.h"
#include "layout/levels.h"
#include "layout_test_util.h"

namespace {

using plexa_gen::options;
using plexa_gen::shape;
using plexa_layout_test::checked_run;
using plexa_layout_test::layout_checked;
using plexa_layout_test::loaded;

// Everything algorithm 0 leaves, with nodes named by their place in the
// three node lists.
struct result {
  int last_level = -1;
  std::vector<std::vector<long long>> nodes;
  bool ok = false;
};

// With `detach_first`, the first node is taken out of the node list before
// the algorithm runs, so that edges lead outside the lists; every search
// field starts at -7 there, so that a field left as it was shows.
result levels_by(const std::string &gdl, int (*algorithm)(plexa_context *),
                 bool detach_first = false) {
  result r;
  loaded l(gdl);
  EXPECT_TRUE(l.ok);
  if (!l.ok)
    return r;
  checked_run run;
  EXPECT_EQ(layout_checked(l.ctx, PLEXA_STAGE_VISIBLE, &run), 1) << run.failure;
  plexa_context *ctx = l.ctx;
  EXPECT_EQ(plexa_reverse_back_edges(ctx), 1);
  EXPECT_EQ(plexa_prepare_anchor_edges(ctx), 1);
  EXPECT_EQ(plexa_connect_near_edges(ctx), 1);
  EXPECT_EQ(plexa_connect_bent_near_edges(ctx), 1);
  if (detach_first && ctx->node_list && ctx->node_list->next) {
    ctx->node_list = ctx->node_list->next;
    ctx->node_list->before = nullptr;
    for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
      for (plexa_node *n = list; n; n = n->next)
        n->dfs_num = n->weight_predecessor = n->weight_successor = -7;
  }
  r.ok = algorithm(ctx) == 1;
  r.last_level = ctx->last_level;
  std::map<const plexa_node *, long long> place;
  std::vector<plexa_node *> all;
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next) {
      place[n] = static_cast<long long>(all.size());
      all.push_back(n);
    }
  auto name = [&](const plexa_node *n) {
    auto it = place.find(n);
    return it == place.end() ? -1LL : it->second;
  };
  for (plexa_node *n : all) {
    std::vector<long long> f = {n->depth,          n->marked,   n->dfs_num,
                                n->weight_predecessor, n->marked_2, n->marked_3,
                                n->tmp_adj != nullptr, n->weight_successor};
    f.push_back(-2); // successors
    for (plexa_adjacency_edge *a = n->succ; a; a = a->next) {
      f.push_back(name(a->edge->end));
      f.push_back(a->edge->edge_type);
    }
    f.push_back(-3); // predecessors
    for (plexa_adjacency_edge *a = n->pred; a; a = a->next) {
      f.push_back(name(a->edge->start));
      f.push_back(a->edge->edge_type);
    }
    r.nodes.push_back(f);
  }
  return r;
}

TEST(LevelsNormal, ArraysLeaveWhatTheFramesLeave) {
  struct family {
    const char *name;
    int nodes, edges;
    bool near_edges, anchors, given_levels;
  };
  const family families[] = {
      {"cyclic", 40, 100, false, false, false},
      {"dense", 150, 700, false, false, false}, // one large component, many breaks
      {"near", 60, 150, true, true, false},
      {"levels", 60, 150, true, false, true},
  };
  int broken = 0;
  for (const family &fam : families)
    for (uint64_t seed = 1; seed <= 12; seed++) {
      options o;
      o.kind = shape::cyclic;
      o.nodes = fam.nodes;
      o.edges = fam.edges;
      o.seed = seed;
      o.near_edges = fam.near_edges;
      o.anchors = fam.anchors;
      o.given_levels = fam.given_levels;
      const std::string gdl = plexa_gen::make_graph(o);
      const result arrays = levels_by(gdl, plexa_levels_normal);
      const result frames = levels_by(gdl, plexa_levels_normal_by_frames);
      ASSERT_TRUE(arrays.ok && frames.ok) << fam.name << " " << seed;
      EXPECT_EQ(arrays.last_level, frames.last_level) << fam.name << " " << seed;
      ASSERT_EQ(arrays.nodes.size(), frames.nodes.size()) << fam.name << " " << seed;
      for (size_t i = 0; i < arrays.nodes.size(); i++)
        EXPECT_EQ(arrays.nodes[i], frames.nodes[i]) << fam.name << " " << seed << " node " << i;
      for (const auto &n : frames.nodes)
        for (size_t k = 9; k < n.size(); k++)
          broken += n[k] == 'R' || n[k] == 'U';
    }
  EXPECT_GT(broken, 0); // cycles were broken
}

// An edge from a node outside the node lists sends the arrays back to the
// frame-by-frame form, which must find the fields as they were.
TEST(LevelsNormal, AnEdgeFromOutsideTheListsLeavesWhatTheFramesLeave) {
  for (uint64_t seed = 1; seed <= 4; seed++) {
    options o;
    o.kind = shape::cyclic;
    o.nodes = 40;
    o.edges = 100;
    o.seed = seed;
    const std::string gdl = plexa_gen::make_graph(o);
    const result arrays = levels_by(gdl, plexa_levels_normal, true);
    const result frames = levels_by(gdl, plexa_levels_normal_by_frames, true);
    ASSERT_TRUE(arrays.ok && frames.ok) << seed;
    ASSERT_EQ(arrays.nodes.size(), frames.nodes.size()) << seed;
    for (size_t i = 0; i < arrays.nodes.size(); i++)
      EXPECT_EQ(arrays.nodes[i], frames.nodes[i]) << seed << " node " << i;
  }
}

} // namespace
