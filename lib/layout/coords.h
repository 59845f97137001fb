#pragma once
// Coordinate assignment: x and y positions of the levelled, ordered graph.
//
// Reads:  the level table `levels` after crossing reduction (levels 0 to
//         last_level + 1, each with `order` left to right and `leaders` right
//         to left), the adjacency lists and near-edge connections, edge
//         `priority` and the port numbers of ports.h, the top graph's
//         settings (spacings, rasters, pendulum and rubberband limits,
//         factors, node_alignment, orientation and the phase flags).
// Writes: every level node's `x_loc`, `y_loc`, `width`, `height` (swapped for
//         the sideways orientations 2, 3 and 4, which edge finishing turns
//         back), the port numbers, `l_seg_start`; the settings yspace and
//         xspace (at least 5) and xlspace (a value below 1 is replaced).
//         Scratch: `coord_shift`, `coord_weight`, `coord_nodes`, the
//         deviation fields, the component vector, node marks and `dfs_num`.
// Holds afterwards: in every level the nodes keep their order, neighbours
//         keep xspace between two real nodes and xlspace when either is a
//         dummy node; real nodes have their centres on xraster, dummies their
//         x on xlraster (outside the linear-segment methods, which snap the
//         segments at the end); every level starts on a multiple of yraster
//         unless it follows a cluster level or is a level of height 0.
//
// All arithmetic on positions is integer, every division truncates toward
// zero, and products of coordinates are formed in 64 bits.
//
// The level index. While a phase works on the level table it keeps every
// level node in one array (`coord_nodes`), level after level, each level in
// its left-to-right order; the entry word `work_a` of a level holds the index
// of its first node and `position` of a node its index within its level, so
// that a node's neighbours are found without walking the level lists.
#include <climits>
#include <cstdint>

#include "gdl/context.h"

// --- small measures shared by the coordinate and edge phases --------------

inline int plexa_clamp_int(int64_t v) {
  if (v > INT_MAX)
    return INT_MAX;
  if (v < INT_MIN)
    return INT_MIN;
  return static_cast<int>(v);
}

// A raster below 1 counts as 1 (the driver raises them; this keeps the
// divisions safe for every caller).
inline int plexa_raster_value(int raster) { return raster < 1 ? 1 : raster; }

inline int plexa_is_dummy(const plexa_node *n) { return n->dummy_node != 0; }

// xspace between two real nodes, else xlspace.
int plexa_node_spacing(const plexa_node *a, const plexa_node *b, const plexa_context *ctx);
// xraster for a real node, xlraster for a dummy node.
int plexa_node_raster(const plexa_node *n, const plexa_context *ctx);

// raster * ceil(v / raster) and raster * trunc(v / raster), in 64 bits
// (v itself on the raster 1, the default, without a division).
inline int64_t plexa_round_up(int64_t v, int raster) {
  if (raster == 1)
    return v;
  return static_cast<int64_t>(raster) * ((v + raster - 1) / raster);
}
inline int64_t plexa_round_down(int64_t v, int raster) {
  if (raster == 1)
    return v;
  return static_cast<int64_t>(raster) * (v / raster);
}

// Number of cells of an adjacency list.
int plexa_adjacency_length(const plexa_adjacency_edge *list);
// 1 when the node has a near-edge neighbour.
int plexa_has_near_neighbors(const plexa_node *n);

// Port x of an edge end: node.x + node.width * port / (port count + 1).
int64_t plexa_out_port_x(const plexa_edge *e);
int64_t plexa_in_port_x(const plexa_edge *e);
// In-port x at the end node minus out-port x at the start node.
int64_t plexa_edge_port_dx(const plexa_edge *e);
// Deviation of a near-edge pair from its ideal distance.
int64_t plexa_near_edge_dx(const plexa_node *a, const plexa_node *b, const plexa_context *ctx);
// Weighted mean shifts toward the successors (down) and predecessors (up),
// near-edge neighbours included; 0 without weight.
int64_t plexa_down_shift(const plexa_node *n, const plexa_context *ctx);
int64_t plexa_up_shift(const plexa_node *n, const plexa_context *ctx);

// --- the level index ----------------------------------------------------------

// Fills `coord_nodes` (grown as needed) with the nodes of levels 0 to
// last_level + 1, sets every level's `count` and `work_a` and every level
// node's `depth` and `position`. 1, or 0 when out of memory.
int plexa_level_index_build(plexa_context *ctx);
// Number of levels of the table (last_level + 2).
inline int plexa_level_total(const plexa_context *ctx) { return ctx->last_level + 2; }
inline int plexa_level_count(const plexa_context *ctx, int level) {
  return ctx->levels[level].count;
}
inline plexa_node **plexa_level_row(const plexa_context *ctx, int level) {
  return ctx->coord_nodes + ctx->levels[level].work_a;
}
// The node's index in coord_nodes.
inline int plexa_level_flat(const plexa_context *ctx, const plexa_node *n) {
  return ctx->levels[n->depth].work_a + n->position;
}
// Left and right neighbour of a level node, NULL at the level's ends.
plexa_node *plexa_left_neighbor(const plexa_context *ctx, const plexa_node *n);
plexa_node *plexa_right_neighbor(const plexa_context *ctx, const plexa_node *n);

// --- the phase -----------------------------------------------------------------

// Phase 7 of the layered layout. 1, or 0 on a refused progress report, out of
// memory or a failing sub-step.
int plexa_assign_coordinates(plexa_context *ctx);
// Frees the phase's arrays and clears the component vector. Answers 1.
int plexa_assign_coordinates_free(plexa_context *ctx);

// Node sizes of the phase: sizes of the graph and label nodes, anchor widths,
// swapped width and height for the sideways orientations.
void plexa_coord_node_sizes(plexa_context *ctx);
// Centres the bent-near neighbours of a placed node on it vertically.
void plexa_place_bent_near_nodes(plexa_node *n);

// Steps, exposed for the tests and the other coordinate parts.
// The level index and the shift arrays, as the phase makes them before its
// first step. 1, or 0 when out of memory.
int plexa_coord_prepare(plexa_context *ctx);
void plexa_initial_positions(plexa_context *ctx);
void plexa_normalize_positions(plexa_context *ctx);
// The last step: a node that stands closer to its left neighbour than their
// spacing moves right to the nearest place on its raster that keeps it, level
// by level from the left, so that later nodes follow. The rounding of the
// pendulum and rubberband moves can leave such a pair: it truncates toward
// zero, which rounds a negative place the other way, and a centre that was
// off its raster can round back past where the node stood. Answers the
// number of nodes moved (0 for every layout that keeps the spacing).
int plexa_restore_spacing(plexa_context *ctx);
// One pendulum round; 1 when a node moved.
int plexa_pendulum_round(int dir, plexa_context *ctx);
void plexa_balance_chain_ends(int level, plexa_context *ctx);
int plexa_deviation_improved(plexa_context *ctx);
int64_t plexa_port_deviation(const plexa_context *ctx);
int64_t plexa_rubber_shift(const plexa_node *n, const plexa_context *ctx);
int64_t plexa_rubber_shift_dummy(const plexa_node *n, const plexa_node *left,
                                 const plexa_node *right, const plexa_context *ctx);
// Number of the two shift passes that moved something.
int plexa_rubberband_level(int level, plexa_context *ctx);

// Tells the pendulum and rubberband rounds that a level node's x changed
// (every step that moves level nodes while they run calls it).
void plexa_coord_moved(const plexa_node *n, const plexa_context *ctx);
// While those rounds run, the x of the nodes they move is kept in their own
// arrays and written into the node records when they end: a step that reads
// or moves the records while they run writes them first with
// plexa_coord_write_back, or moves a node with plexa_coord_move_to (f its
// coord_nodes index). Without the rounds, both do nothing.
void plexa_coord_write_back(const plexa_context *ctx);
void plexa_coord_move_to(const plexa_context *ctx, int f, int x);
// plexa_coord_move_to for each of count nodes (coord_nodes indexes), to its
// x less dx.
void plexa_coord_move_by(const plexa_context *ctx, const int *nodes, int count, int dx);
// For the tests: 0 runs the pendulum and rubberband rounds of this thread's
// next phases without their own arrays, every shift taken from the node
// records, every node looked at, every separation walking its components
// (the rounds as defined); 1 (the default) with them.
void plexa_coord_remember_rounds(int on);
// For the tests: the move count at which the rounds of this thread forget
// every shift they remember and count from the start again (limit >= 1;
// INT_MAX, the default, is where the count would pass an int).
void plexa_coord_count_limit(int limit);

// While those rounds run, the component separation records the nodes each
// component's walk reaches (begin, start of every component, every node,
// end: complete 1 when every component was walked) and afterwards takes
// them from the record: 1 with the component's nodes (coord_nodes indexes),
// 0 when there is no record.
void plexa_coord_components_begin(const plexa_context *ctx, int components);
void plexa_coord_component_start(const plexa_context *ctx, int component);
void plexa_coord_component_node(const plexa_node *n, const plexa_context *ctx);
void plexa_coord_components_end(const plexa_context *ctx, int complete);
int plexa_coord_component_nodes(const plexa_context *ctx, int component, const int **nodes, int *count);

// Once that record is complete, what a later separation in the rounds reads,
// taken from the record: per component its entries [entry_from[k],
// entry_from[k + 1]), one per level of its range, with the level and the
// level positions of the separation's cursor before the component and after
// it passed the component's marked nodes (the marks of the components up to
// it), its nodes [member_from[k], member_from[k + 1]) in members (coord_nodes
// indexes), and every level node's x and width by coord_nodes index. The
// node marks stay as the recording separation left them: components marked,
// all else clear, as every later separation would leave them (nothing in the
// rounds changes marks). NULL when there is no such record.
struct plexa_coord_component_plan {
  int count;
  const int *entry_from, *level, *before, *after;
  const int *member_from, *members;
  const int *xs, *ws;
};
const plexa_coord_component_plan *plexa_coord_settled_components(const plexa_context *ctx);
// While the rounds run and before any separation recorded the components:
// their flat record of the level nodes (x current in xs; moves go through
// plexa_coord_move_to), so that the recording separation can walk it; 0
// otherwise. plexa_coord_component_index records a node by its index.
struct plexa_coord_flat_nodes;
int plexa_coord_recording_nodes(const plexa_context *ctx, plexa_coord_flat_nodes *view);
void plexa_coord_component_index(const plexa_context *ctx, int f);

// What the rounds knew of the level nodes, kept for the steps after them
// (near-edge alignment), by coord_nodes index: the neighbours of node f in
// around, [first[f], succ_from[f]) its predecessor sources, [succ_from[f],
// near_from[f]) its successor targets, [near_from[f], first[f + 1]) the left
// and then the right node of its near-edge connection, as far as there are
// any; every node's x (taken from the records when handed out: a step that
// moves nodes here writes them back itself), width, kind and level.
struct plexa_coord_flat_nodes {
  enum { DUMMY = 1, NEAR = 4 }; // kind bits: a dummy node; with near-edge neighbours
  int total;
  const int *first, *succ_from, *near_from, *around;
  int *xs;
  const int *ws;
  const unsigned char *kind;
  const int *level_of;
};

// Applies the shifts held in coord_shift / coord_weight to the nodes of a
// level: leftward moves (nodes left to right) or rightward moves (nodes right
// to left), each bounded by the neighbour's spacing and rounded to the node's
// raster. 1 when a node's x changed.
int plexa_apply_shifts_left(int level, plexa_context *ctx);
int plexa_apply_shifts_right(int level, plexa_context *ctx);
