#pragma once
// Refinements after the crossing search, in the order the phase runs them:
//
//   neighbour exchange   leaves and isolated nodes move right of siblings with
//                        further edges, leaves ordered by shape; no count changes.
//   pair exchange        neighbours swap while the exact crossing gain (with
//                        the anchor balance) is positive; mode 0 on the group
//                        leaders, mode 1 after the groups are expanded.
//   near-edge groups     every group leader gives its members back their edges
//                        and they are spliced in beside it, in the requested
//                        arrangement or the one with fewer crossings.
//   chain uncrossing     two dummy chains that leave a node side by side and
//                        cross further on are exchanged level by level.
//   cluster order        members of a clustered subgraph side by side, nested
//                        clusters after the members, clusters by average place.
//   same-level merge     an edge pair into a dummy between two neighbours of
//                        one level becomes a near-edge connection.
//
// All work on the work table `work_levels`, except the merge, which works on
// the saved result `levels`. Each answers 1, or 0 when memory ran out.

struct plexa_context;
struct plexa_node;

int plexa_exchange_leaf_neighbors(plexa_context *ctx);

int plexa_exchange_pairs(int mode, plexa_context *ctx);
// What a pair exchange leaves for the next one. The phase exchanges in mode
// 0, expands the near-edge groups and exchanges in mode 1. Where no level
// node has a connection, no group is expanded, both modes give every pair
// the same threshold, and the first call leaves no pair that gains; so when
// it settled every level (did not stop at its cap of rounds), the second
// swaps nothing, and with the first call's index it learns so without
// reading every node's lists again: it checks that every level still holds
// the nodes the first one left there and numbers the levels as it would.
// Between two calls with one keep, nothing but the expansion may change the
// work table's lists; a changed level order is noticed and the second call
// runs in full.
struct plexa_pair_exchange_keep {
  void *index = nullptr;
  plexa_pair_exchange_keep() = default;
  plexa_pair_exchange_keep(const plexa_pair_exchange_keep &) = delete;
  plexa_pair_exchange_keep &operator=(const plexa_pair_exchange_keep &) = delete;
  ~plexa_pair_exchange_keep();
};
int plexa_exchange_pairs_kept(int mode, plexa_pair_exchange_keep *keep, plexa_context *ctx);
// One pass over level L: 1 something swapped, 0 nothing, -1 failure.
int plexa_exchange_neighbors(int level, int mode, plexa_context *ctx);

int plexa_expand_near_groups(plexa_context *ctx);
// Connection-walk callbacks: give the node its edges back and put it on the
// left list (in front) or the right list (at the end).
int plexa_collect_left(plexa_node *start, plexa_node *node, plexa_context *ctx);
int plexa_collect_right(plexa_node *start, plexa_node *node, plexa_context *ctx);
// Puts the collected lists around the leader's cell in level L, remembering
// how to take them out again.
void plexa_splice_group(int level, plexa_node *leader, plexa_context *ctx);
void plexa_unsplice_group(int level, plexa_context *ctx);
// The down steps after an expanded level run on copies of the levels (1,
// the default) or on the lists (0); the result is the same. Process-wide,
// for tests and measurements; answers the setting before.
int plexa_near_group_steps_on_arrays(int on);

enum { PLEXA_CHAIN_FORWARD = 0, PLEXA_CHAIN_BACKWARD = 1 };
// horizontal_order <= 0, no connection, exactly one incoming and one outgoing edge.
int plexa_is_chain_link(const plexa_node *node);
int plexa_chains_cross(plexa_node *a, plexa_node *b, int direction);
// Number of uncrossed chain pairs (0 or 1).
int plexa_uncross_chains(plexa_node *a, plexa_node *b, int direction, plexa_context *ctx);
int plexa_uncross_all_chains(plexa_context *ctx);
// The same by trying every pair of every adjacency list (time quadratic in a
// node's degree); the result is the same, which the tests check.
int plexa_uncross_all_chains_by_pairs(plexa_context *ctx);

int plexa_order_clusters(plexa_context *ctx);
int plexa_compare_cluster_members(const void *a, const void *b);
int plexa_compare_cluster_rank(const void *a, const void *b);

int plexa_merge_same_level_edges(plexa_context *ctx);
