#pragma once
// Force-directed layout (layout algorithm 14).
//
// A spring embedder in place of levels, crossing reduction and coordinates:
// every node has a temperature that bounds its step; each iteration moves a
// random share of the nodes along the sum of gravity towards the centroid,
// random impulses, repulsion between all nodes, attraction along edges and a
// magnetic force that turns edges towards a field direction. Temperatures
// adapt per node from the angle between successive moves (schemes 1 and 2) or
// follow a cooling schedule (the other schemes). The energy model
// (force_energy.h) may veto moves. One phase runs per magnetic field, at most
// two.
//
// Reads:  the context's force-directed parameters (attraction, repulsion,
//         fdmax, temperatures and scheme, rand_factor, rand_rounds, gravity,
//         rand_impulse, magnetic fields and forces, energetic and the energy
//         weights), the top graph's xbase and ybase, the visible graph's
//         node list and first layout-time list with their adjacency lists,
//         given locations (s_x_loc, s_y_loc), edge priorities and classes.
// Writes: every node's size, `x_loc`, `y_loc` (the centre during the layout,
//         the top-left corner afterwards), degrees; every edge's end points
//         (clipped at the node borders); graph_width, graph_height;
//         max_in_degree, max_out_degree; the corrected parameters (tempfactor,
//         rand_factor, rand_impulse, gravity, fdmax, exborder, eyborder) and
//         the fd_* working fields; `random_value`.
//         Scratch: node `depth` (temperature), `position` (skew),
//         `weight_successor` / `weight_predecessor` (last displacement).
// Holds afterwards: the smallest node x is xbase and the smallest y ybase;
//         every node lies inside graph_width x graph_height.
//
// Determinism: the context's random generator is reset at the start; only
// the first start coordinate depends on the `random_value` the previous
// force-directed layout of the context left (0 in a new context), so the
// first layout of a graph in a new context is the same in every run.
//
// Forces are summed in 64 bits from terms formed in 128 bits (saturating at
// the 64-bit range), so large graphs and large parameters cannot overflow;
// the halving to -256..256 that follows keeps the results of small graphs
// exactly those of 32-bit arithmetic.

#include "gdl/context.h"

// A field direction; (0, 0) is none.
struct plexa_fd_direction {
  int x, y;
};

// The whole layout; answers 1 (it cannot fail).
int plexa_forcedir_layout(plexa_context *ctx);

// Side of the square the start positions are drawn from (and the box of the
// energy model): 133 x the rounded cube root of the node count, within
// 20..5000.
int plexa_forcedir_box_side(int node_count);

// One node's move in one iteration: 1 when the node moved, else 0. Its
// temperature changes by the running scheme either way (unless the random
// draw made it skip the iteration).
int plexa_forcedir_move_node(plexa_node *node, int impulse_iterations, plexa_context *ctx);

// The turning force of the field on an edge with vector (dx, dy); result in
// fd_magnetic_fx and fd_magnetic_fy.
void plexa_forcedir_magnetic_force(int64_t dx, int64_t dy, plexa_fd_direction first,
                                   plexa_fd_direction second, plexa_context *ctx);

// The directions of a field kind for an edge whose midpoint lies at (mx, my)
// from the centroid; 1 when the kind has a second direction.
int plexa_forcedir_field_directions(int kind, int64_t mx, int64_t my, plexa_fd_direction *first,
                                    plexa_fd_direction *second);

// The iteration temperature of the running scheme for iteration r (before
// the lower limit of 1).
int plexa_forcedir_scheme_temperature(int r, plexa_context *ctx);

// Shifts every node so that the smallest centre coordinates are xbase and
// ybase, recomputes the sums and sets graph_width and graph_height to the
// spread of the centres plus xbase (ybase).
void plexa_forcedir_normalize(plexa_context *ctx);
