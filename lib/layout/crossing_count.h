#pragma once
// Crossing counting between two neighbouring levels.
//
// Reads:  the work table `work_levels` (levels L and L + 1, their `order`
//         lists) and the adjacency lists of their nodes; `cross_tree`.
// Writes: `position` of the nodes of both levels (0, 1, ... along `order`),
//         `tmp_adj`, and the edge pointers of the adjacency cells between the
//         two levels: afterwards every predecessor list of level L + 1 is
//         sorted by source position and every successor list of level L by
//         target position (edges of one pair of nodes keep their order).
//
// Counting is the accumulator-tree method: the tree is built over the
// positions of the narrower level and the edges of the other level are
// inserted in order; each insertion adds the number of edges already in the
// tree whose end lies further right. Time O(E log V), no allocation once the
// tree is reserved for the widest level. Counts are 64-bit: a dense pair of
// wide levels passes 2^31 crossings.

#include <cstdint>

struct plexa_context;
struct plexa_depth_entry;

// Crossings between levels L and L + 1 of the work table; -1 only when the
// accumulator tree had to grow and memory ran out.
int64_t plexa_count_crossings(int level, plexa_context *ctx);

// The same without invisible edges (line style 6), neither as crossing
// partners; stops as soon as the count exceeds bound and answers the count
// reached then (greater than bound).
int64_t plexa_count_crossings_bounded(int level, int64_t bound, plexa_context *ctx);

// Sum of `crossings` over the work table (levels 0 to last_level + 1).
int64_t plexa_total_crossings(plexa_context *ctx);

// Stores plexa_count_crossings(L) in every work entry, L = 0..last_level.
// 1, or 0 when memory ran out.
int plexa_count_all_crossings(plexa_context *ctx);

// The counts over any level table with last_level + 2 entries (the saved
// table `levels` after a refinement changed its edges, a check's table).
// bound < 0 means no bound; skip_invisible leaves out invisible edges.
int64_t plexa_count_table_crossings(plexa_depth_entry *table, int level, int64_t bound,
                                    int skip_invisible, plexa_context *ctx);

// Makes `cross_tree` hold the counters of a level of `width` nodes (at least
// 2P - 1 counters, P the smallest power of two >= width, and as many as the
// eight-way tree of cross_tree.h takes). 1, or 0 when out of memory (the old
// tree stays).
int plexa_cross_tree_reserve(plexa_context *ctx, int width);
