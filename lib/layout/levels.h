// Level assignment: the level phase of the layered layouts.
//
// Every node of the visible graph gets a level (`depth`, 0 at the top) by the
// graph's layout algorithm: 0 normal (strongly connected components, cycles
// broken at the cheapest near-edge chain), 1 minbackward (placing nodes whose
// predecessors are placed), 2-13 depth-first search from the nodes in the
// order the visible graph prepared. Graphs with clustered subgraphs take the
// cluster levels of cluster_levels.h instead. Around the assignment the edges
// are reshaped (level_prep.h); afterwards the levels are compacted, the level
// table is built, every edge is split to span one level, and near-edge groups
// are gathered on their leaders for crossing reduction. For algorithm 13 the
// tree layout runs at the end.
//
// Reads: the visible graph, given levels (`level`: -1 none, 0x7ffffffe the
// last level), edge priorities, the top graph's settings.
// Writes: node `depth`, the level table `levels` (levels 0..last_level with
// their `order` and `leaders` lists, plus an empty entry behind them),
// `last_level`, `max_in_degree`, `max_out_degree`, node `in_degree`,
// `out_degree`, `save_pred`, `save_succ`.
// Holds afterwards: every edge in an adjacency list goes from a node on level
// d to a node on level d + 1; every node of the three node lists is on
// exactly one level's order list, the one of its depth; nodes joined by
// near-edge connections share a level.
#pragma once

#include "gdl/context.h"

// The level phase (progress phases 4 and 5). 1, or 0 when out of memory, when
// progress reporting fails or a step fails.
int plexa_assign_levels(plexa_context *ctx);

// The level algorithms, each 1 or 0 (out of memory).
int plexa_levels_normal(plexa_context *ctx);
// Algorithm 0 on the node fields and adjacency lists themselves, one search
// per frame; plexa_levels_normal gives the same result over arrays and
// falls back to this form for a graph whose edges leave the node lists.
int plexa_levels_normal_by_frames(plexa_context *ctx);
int plexa_levels_minbackwards(plexa_context *ctx);
int plexa_levels_dfs(plexa_context *ctx);
int plexa_levels_dfs_from(plexa_node *root, int reversed_order, plexa_context *ctx);
int plexa_topological_presort(plexa_context *ctx);
// Moves a node towards the mean level of its neighbours (fine tuning); 1
// when it moved.
int plexa_balance_node(plexa_node *node, int from_layout_list, plexa_context *ctx);
// Fine tuning looks in each round only at the nodes within two edges of a
// node that moved since their last look (1, the default), or at every node
// in every round, as the rounds are defined (0). Both give the same levels;
// the setting is the calling thread's, for tests.
void plexa_level_tuning_track_changes(int on);

// Puts every near-edge chain on one level, the deepest any of its nodes got.
// The depth-first search places a chain node by node and may reach it from
// two sides at different depths, and algorithm 0 gives given levels to the
// nodes that have them; a chain shares one level all the same.
void plexa_unify_chain_levels(plexa_context *ctx);

// Comparators for the stable vector sort.
int plexa_compare_reference_number(const void *a, const void *b);
int plexa_compare_presort_keys(const void *a, const void *b);
int plexa_compare_edge_priority(const void *a, const void *b);

// Gathers the edges of a near-edge chain member on the chain's leader
// (callback of plexa_connection_chain_foreach).
int plexa_merge_chain_edges(plexa_node *leader, plexa_node *member, plexa_context *ctx);
// 1 when a predecessor edge of the node or of its near-edge chain comes from
// a node that is not placed yet (`marked` below 2).
int plexa_chain_has_open_predecessor(plexa_node *node, plexa_context *ctx);

// The marker values of `depth` and `level` the level algorithms use.
enum : int {
  PLEXA_LEVEL_SKIP = 0x7ffffffd, // depths from here up are not counted as predecessors
  PLEXA_LEVEL_LAST = 0x7ffffffe, // "maxlevel": placed on the last level
  PLEXA_LEVEL_OPEN = 0x7fffffff  // algorithm 0: node of a cycle being broken
};
