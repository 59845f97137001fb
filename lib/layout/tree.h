#pragma once
// Tree layout (layout algorithm 13).
//
// Runs at the end of the level phase, in place of crossing reduction and
// coordinate assignment; edge finishing follows as for the layered layouts.
//
// Reads:  the level table `levels` (`order` per level), the adjacency lists
//         and near-edge connections of the three node lists, node sizes, the
//         top graph's treefactor, spreadlevel, xbase, ybase, xspace, yspace,
//         xlspace, the rasters, node_alignment and draw_as_spline.
// Writes: every node's `x_loc`, `y_loc`, `in_degree` (0 or 1), `out_degree`,
//         `position`; per level `order` (sorted by x), `leaders` (the order
//         reversed), `count`, `next_x`; successor lists sorted by target
//         position, predecessor lists by source position, with
//         pred_left/pred_right/succ_left/succ_right; port numbers;
//         `max_in_degree` (1), `max_out_degree`, `max_level_width`,
//         `best_crossings` (0). The settings treefactor (made positive),
//         yspace and xspace (at least 5) and xlspace (0 replaced).
//         Scratch: node `marked` (placement state), level `crossings` (the
//         leftmost x of a subtree during the gap check), `tmp_adj`, the
//         context's node and edge vectors.
// Holds afterwards: every parent is centred over its children (a single
//         child right below it), children follow their horizontal order, a
//         tree placed after another one keeps at least xspace from it on every
//         level they share, every level starts at a multiple of yraster.
//
// When the graph is not a forest (a node with two predecessors, a node
// reachable twice, or a node no root reaches), it warns, sets the graph's
// layout algorithm to 0 and leaves the graph to the normal layered layout.

#include "gdl/context.h"

// One frame of the placement machine's stack.
struct plexa_tree_frame {
  plexa_node *node;                 // the node this frame places
  int min_x;                        // lower bound for the node's centre
  int x;                            // the node's centre
  int first_child_x;                // centre of the first child
  int last_child_x;                 // centre of the last child placed so far
  plexa_node *left_neighbor;        // near-edge neighbour still to place on the left
  plexa_node *right_neighbor;       // near-edge neighbour still to place on the right
  int child_index;                  // children started
  plexa_adjacency_edge *next_child; // next cell of the successor list
  int kind;                         // how the frame reports (plexa_tree_frame_kind)
};

// How a finished frame reports to the frame below it.
enum plexa_tree_frame_kind {
  PLEXA_TREE_ROOT = 0,        // a root or a right neighbour: no report
  PLEXA_TREE_LEFT = 1,        // left near-edge neighbour
  PLEXA_TREE_ONLY_CHILD = 2,  // only child
  PLEXA_TREE_FIRST_CHILD = 3, // first of several children
  PLEXA_TREE_LATER_CHILD = 4  // second or later child
};

VAKTA_VECTOR_DECLARE_RECORD(plexa_vector_rec40_t, plexa_vector_rec40, plexa_tree_frame,
                            (plexa_tree_frame{nullptr, -1, -1, -1, -1, nullptr, nullptr, -1,
                                              nullptr, -1}))

// The layout. 1 done (also when the graph is no forest: its layout algorithm
// is then 0), 0 on a refused progress report or exhausted memory.
int plexa_tree_layout(plexa_context *ctx);

// Comparators: node pointers by `x_loc` ascending; edge pointers by the
// `horizontal_order` of their targets ascending.
int plexa_compare_x_loc(const void *a, const void *b);
int plexa_compare_edge_target_order(const void *a, const void *b);
