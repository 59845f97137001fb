#pragma once
// Manhattan edges and edge channels.
//
// Orthogonal edges run down from their source, cross horizontally in a
// channel of their own between the two levels, and run down into their
// target. The operations here straighten edges by moving ports and dummy
// nodes, keep vertical pieces of one gap apart, count the channels each gap
// needs (a sweep over the edge ends by x: an edge going right holds its
// channel from its start to its end), open the gap below a level so that the
// channels fit, and give every edge the height of its horizontal piece. The
// channel count and gap sizing also serve edges that are not orthogonal.
//
// Reads and writes the edge points and the node x (dummy nodes move with
// their edge ends; the ports of other nodes move along their side only with
// `f_straight`); the level below a gap moves down. During the channel sweep
// an edge's `bend_top_y_loc` holds its channel number (below 1: none). Needs
// the level index of coords.h.

#include <cstdint>

struct plexa_context;
struct plexa_node;
struct plexa_edge;

// The sides of every level node by coord_nodes index (the level index of
// coords.h), kept while a pass moves level nodes sideways only through the
// moving routines below (which update them): the port-conflict tests then
// search a neighbouring row in these arrays instead of loading its nodes.
struct plexa_row_sides {
  const plexa_context *ctx = nullptr;
  int count = 0;
  int *left = nullptr;      // x_loc
  int64_t *right = nullptr; // x_loc + width
  plexa_row_sides *outer = nullptr;
  int active = 0;
};
// Takes the sides of the level nodes and makes them the calling thread's for
// ctx until plexa_row_sides_end. 0 when out of memory or when a node of the
// level index does not stand at its own depth and position (the tests then
// read the nodes, as without the arrays).
int plexa_row_sides_begin(plexa_row_sides *sides, plexa_context *ctx);
void plexa_row_sides_end(plexa_row_sides *sides);

// Channel allocation for every gap; heights: also set the segment heights.
// 1, or 0 when a channel cell cannot be taken or given back.
int plexa_space_edge_channels(int heights, plexa_context *ctx);
// Moves the ends of edges whose vertical pieces coincide (manhattan only).
void plexa_separate_ports(plexa_context *ctx);
// Moves edge ends and dummy nodes so that edges run straight down.
void plexa_straighten_edges(plexa_context *ctx);
// 1 when a vertical piece of e at the level would coincide with another
// edge's: side 1 at e's start (e leaves a node of the level), 0 at its end.
int plexa_port_conflict(const plexa_edge *e, int level, int side, plexa_context *ctx);

// Moves one end of an edge (with its dummy node, or along its node's side) by
// up to d, not past the obstacle; strict: the whole move or none; raster: d
// rounded down to xlraster. 1 when it moved.
int plexa_move_start_right(plexa_edge *e, const plexa_node *obstacle, int d, int strict,
                           int raster, plexa_context *ctx);
int plexa_move_start_left(plexa_edge *e, const plexa_node *obstacle, int d, int strict,
                          int raster, plexa_context *ctx);
int plexa_move_end_right(plexa_edge *e, const plexa_node *obstacle, int d, int strict,
                         int raster, plexa_context *ctx);
int plexa_move_end_left(plexa_edge *e, const plexa_node *obstacle, int d, int strict, int raster,
                        plexa_context *ctx);

// The nodes that stop a move left or right of u in its level (NULL: none);
// in_straighten: a clustered subgraph does not stop by its record alone.
const plexa_node *plexa_left_obstacle(const plexa_node *u, int in_straighten, plexa_context *ctx);
const plexa_node *plexa_right_obstacle(const plexa_node *u, int in_straighten, plexa_context *ctx);

// Steps of the channel sweep.
int plexa_tracks_expire(int x, plexa_context *ctx);
int plexa_tracks_open_right(plexa_node *u, int x, plexa_context *ctx);
int plexa_tracks_open_left(plexa_node *w, int x, plexa_context *ctx);
void plexa_tracks_to_y(int level, int n, int ytop, int ybot, plexa_context *ctx);
void plexa_near_edge_bends(plexa_edge *e);
