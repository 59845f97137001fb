#pragma once
// Linear segments, components and compaction: the parts of coordinate
// assignment that work on groups of nodes.
//
// - Cluster border dummies frame every clustered subgraph on every level it
//   spans (node `border_mark` 2 (k + 1) left, 2 (k + 1) + 1 right, k the
//   cluster's rank).
// - Linear segments are vertical runs of nodes placed on one x: a border
//   dummy continues to the border dummy of the next level with the same mark,
//   and under `linear_segments` a node with one successor continues to it
//   when that has one predecessor. Segments are cut where they would cross,
//   placed left to right in a sweep, compacted by their summed pendulum
//   shifts (union-find blocks of touching segments) and snapped to the
//   rasters. While the segment methods run, `coord_weight` holds for every
//   level node (by its index, coords.h) the index of the next node of its
//   segment, or -1.
// - Components are the connected parts of the level graph (edges and near
//   edges); they are kept apart by xspace + 10 xraster while the pendulum
//   runs and packed together at the end.
// - Near-edge alignment moves the groups of nodes connected to a near-edge
//   pair so that the pair comes to its ideal distance.
//
// Reads and keeps the coordinate invariants of coords.h. Scratch: node
// `marked`, `marked_2`, `marked_3`, `component_next`, `linear_segment`,
// `l_seg_start`; the context's segment list and pools, component vector and
// node vector.

struct plexa_context;
struct plexa_node;
struct plexa_lin_segment;
struct plexa_coord_cell;
struct plexa_coord_flat_nodes;
struct plexa_coord_component_plan;

// Cluster border dummies on every level (only with clustered subgraphs). 1,
// or 0 when out of memory. Rebuilds nothing else: the caller makes the level
// index afterwards.
int plexa_insert_cluster_borders(plexa_context *ctx);
// A new dummy node on the level, before `before` (at the end when NULL) in
// its order and after it in its leaders list. NULL when out of memory.
plexa_node *plexa_insert_dummy_node(int level, plexa_node *before, plexa_context *ctx);

// The next node of n's segment, NULL at its end or when that node starts a
// segment already.
plexa_node *plexa_segment_next(plexa_node *n, plexa_context *ctx);
// A new segment starting at n and running along plexa_segment_next; every
// node of it gets `linear_segment` and `marked` |= flag. NULL when out of
// memory.
plexa_lin_segment *plexa_segment_build(plexa_node *n, int flag, plexa_context *ctx);
// Builds, cuts, orders and places the segments. 1, or 0 when out of memory.
int plexa_place_linear_segments(plexa_context *ctx);

// The improvement loop of the segment methods. 1, or 0 on failure.
int plexa_compact_segments(plexa_context *ctx);
using plexa_cell_value_fn = int (*)(const plexa_coord_cell *cell);
// One compaction step: 1 moved, 0 nothing moved, -1 failure.
int plexa_compact_segments_step(plexa_cell_value_fn value, plexa_context *ctx);
plexa_coord_cell *plexa_cell_root(plexa_coord_cell *cell);
plexa_coord_cell *plexa_cell_merge(plexa_coord_cell *a, plexa_coord_cell *b, plexa_context *ctx);
int plexa_cell_down_value(const plexa_coord_cell *cell);
int plexa_cell_up_value(const plexa_coord_cell *cell);
// Puts the segments on the rasters (only when xraster >= 2 and xraster >=
// xlraster).
void plexa_snap_segments(plexa_context *ctx);

// Components of the level graph, in the order of their leftmost nodes. 1,
// or 0 when out of memory.
int plexa_find_components(plexa_context *ctx);
// The same on the flat record of the coordinate rounds (x in nodes.xs); the
// node marks are left alone.
int plexa_find_components_flat(const plexa_coord_flat_nodes &nodes, plexa_context *ctx);
// Keeps every component xspace + 10 xraster right of the ones before it.
int plexa_separate_components(plexa_context *ctx);
// Moves every component left toward the ones before it.
int plexa_pack_components(plexa_context *ctx);
// The same after the coordinate rounds, from their record of the components
// (x by coord_nodes index in xs, kept equal to the records).
int plexa_pack_components_flat(const plexa_coord_component_plan &plan, int *xs, plexa_context *ctx);
// Moves every node connected to n and not marked yet left by dx (marking
// them). 1, or 0 when out of memory.
int plexa_shift_connected(plexa_node *n, int dx, plexa_context *ctx);

// Near-edge group alignment. 1, or 0 when out of memory.
int plexa_align_near_edges(plexa_context *ctx);
int plexa_align_near_group(plexa_node *n, int *changed, plexa_context *ctx);
// The same alignment on the flat record of the coordinate rounds (the same
// groups, pulls, rooms and moves); the records get the moved x and the marks
// plexa_align_near_edges leaves.
int plexa_align_near_edges_flat(const plexa_coord_flat_nodes &nodes, plexa_context *ctx);
