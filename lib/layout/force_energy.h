#pragma once
// Energy model of the force-directed layout.
//
// With the context's `energetic` set, the force-directed layout keeps a move
// of a node when the node's energy does not rise, else only with a
// probability that falls with the rise and with the node's temperature. The
// energy of a node placed at a trial centre, all other nodes where they are,
// is a weighted sum of gravity towards the centroid, repulsion from every
// other node, springs along its edges, a border term for the box
// exborder x eyborder, an overlap term and an edge-crossing term.
//
// Reads: the weights egravity, erepulsion, eattraction, eborder (each counted
// when above 0), elapping, ecrossing (counted when not 0), the box, the sums
// fd_sum_x, fd_sum_y and fd_node_count, node centres (x_loc, y_loc during
// the layout), sizes, degrees and adjacency lists of the node list and of the
// first layout-time list, edge priorities. Writes nothing.
//
// Products of coordinates are formed in 128 bits, so no graph size
// overflows them; squared distances become doubles.

#include "gdl/context.h"

// The energy of v with its centre at (x, y).
double plexa_forcedir_energy(plexa_node *v, int x, int y, plexa_context *ctx);

// 1 when the segment (x, y)-(px, py) crosses the segment (ux, uy)-(wx, wy) by
// the energy model's test: segments that touch count, parallel segments
// cross only when they lie on one line with overlapping ranges.
int plexa_forcedir_segments_cross(int x, int y, int px, int py, int ux, int uy, int wx, int wy);
