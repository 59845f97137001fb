#pragma once
// Drawing preparation: what the renderers draw, made from the placed graph.
//
// Runs once per layout of a graph (its record's `prepared` bit) after the
// layout phases, and descends into boxed subgraphs not yet prepared.
//
// Reads:  node and edge geometry of the graph's node list and second
//         layout-time list, edge labels (measured by the program), line
//         styles, arrows, anchors, subgraph states and the root chains, the
//         graph's draw_as_spline, manhattan and manhattan_roundness.
// Writes: the node list order (clustered subgraphs first, outermost first),
//         every node's `wrap_root` (the wrapped subgraph whose orientation
//         governs it), the has-wrapped flag; per edge segment `label_width`,
//         `label_height`, tidied bend points with `top_bended` and
//         `bot_bended`, arrow styles (none at dummy ends, -1 made 0),
//         `anchor_arrow_style`, `anchor_x_loc` / `anchor_y_loc`,
//         `is_invisible` 4 for invisible lines, `phase`, `spline_data_idx`;
//         reversed segments flipped into drawing direction (`is_flipped`);
//         the graph's `spline_points`. Scratch: node `marked` (of clustered
//         subgraphs), `succ_right` of dummy and label nodes (the next segment
//         of a chain), the context's node vector.
// Holds afterwards: every chain of segments (a real node, anchor dummy or
//         cluster end, through plain dummies and label nodes, to the next
//         such node) runs in drawing order from its start; each segment's
//         phase is the length of the chain drawn before it; in a spline graph
//         each segment's spline index points at the factor of its own first
//         leg (-1 for a single straight segment), two factors per bend point.
//
// A "plain dummy" here is a dummy node that is neither an anchor dummy nor a
// cluster end.

#include "gdl/context.h"

// The drawing preparation of one graph: its node list (head and tail, in and
// out), its second layout-time list, the has-wrapped flag (out) and its
// record. 1, or 0 when memory runs out.
int plexa_prepare_drawing(plexa_node **head, plexa_node **tail, plexa_node *dummies,
                          int *has_wrapped_nodes, plexa_graph_attrib *graph, plexa_context *ctx);

// Labels, bends, arrows at dummy ends, anchor points and invisibility of the
// chain that starts with segment `first` at node `start`; links the chain
// through the intermediate nodes' succ_right and gives them the chain's
// wrapped subgraph when both ends share it.
void plexa_prepare_edge_chain(plexa_edge *first, plexa_node *start, int *has_wrapped_nodes,
                              plexa_context *ctx);

// Dash phases, the flips of reversed segments and, in a spline graph, the
// joints and spline factors of the chain. 1, or 0 when the spline vector
// cannot grow.
int plexa_edge_paths(plexa_edge *first, plexa_node *start, plexa_graph_attrib *graph,
                     plexa_context *ctx, float start_phase);

// The node's wrap_root: the nearest enclosing wrapped subgraph before any
// boxed, folded or clustered one (an anchor dummy asks for the node that
// carries its anchors); sets *has_wrapped_nodes when found.
void plexa_find_wrap_root(plexa_node *node, int *has_wrapped_nodes);

// The anchor point of a segment at an anchor dummy (at its end when at_end).
void plexa_anchor_point(plexa_node *anchor_dummy, plexa_edge *segment, int at_end);

// The x of the node's outline at height y on its side x0 facing xt.
int plexa_shape_border_x(const plexa_node *node, int x0, int xt, int y);

// Length of the anchored line from the node's side to the anchor point.
float plexa_anchor_path_length(const plexa_node *anchor_dummy, const plexa_edge *segment,
                               int manhattan);

// Node pointers by `marked`, larger first.
int plexa_compare_marked_desc(const void *a, const void *b);
