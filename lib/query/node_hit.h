#pragma once
// Node hit testing and the viewer's node sets: which node lies under a point,
// which nodes a rectangle meets, and the selection and highlight kept in the
// context (the `selection` map with its counters and current node, and the
// `highlight` map), with the `revert` mark that the renderer draws.
//
// Coordinates are graph units. Where an operation takes a divide flag and a
// zoom, a set flag means the coordinates are view pixels, divided by the zoom
// first; the zoom also sets the 8-pixel threshold below which a frame is not
// looked into. Mode 1 accepts plain nodes only, 2 subgraph nodes only, any
// other value both. Nothing here keeps state of its own; everything lives in
// the context and its nodes. Main thread, between layouts.

#include "gdl/containers.h"

struct plexa_context;
struct plexa_node;

// 1 when (x, y) lies inside the polygon or on its boundary, else 0; 0 for
// n < 1.
int plexa_point_in_polygon(float x, float y, int n, const float *xs, const float *ys);

// 1 when the point lies in the node's shape (a boxed or clustered frame by
// its summary box).
int plexa_point_in_node(float x, float y, const plexa_node *node, const plexa_context *ctx);

// 1 when the closed rectangle [x0, x1] x [y0, y1] meets the node's shape.
int plexa_rect_meets_node(const plexa_node *node, const plexa_context *ctx, float x0, float y0,
                          float x1, float y1);

// The topmost node under the point, or NULL.
plexa_node *plexa_node_at_point(float x, float y, int divide, float zoom, int mode,
                                plexa_context *ctx);
// The same as a new vector: empty when nothing is hit; NULL when memory runs
// out. The caller frees it.
plexa_vnode_tp_t *plexa_node_at_point_vector(float x, float y, int divide, float zoom, int mode,
                                             plexa_context *ctx);
// The nodes the rectangle meets, topmost first, a frame before its members;
// NULL when memory runs out. The caller frees it.
plexa_vnode_tp_t *plexa_nodes_in_rect(float x0, float y0, float x1, float y1, int divide,
                                      float zoom, int mode, plexa_context *ctx);

// The recursive steps of the two searches, from the last node of a list
// (graph units). The point search sets *stop when a boxed frame with an
// invisible border and no label ends the search of that list without a node.
plexa_node *plexa_node_at_point_in_frame(int mode, plexa_context *ctx, plexa_node *last, float x,
                                         float y, float zoom, int *stop);
int plexa_nodes_in_rect_in_frame(int mode, plexa_context *ctx, plexa_node *last, float x0,
                                 float y0, float x1, float y1, float zoom, plexa_vnode_tp_t *out);

// Selects a node that is not in the selection, deselects one that is; 1, or
// 0 for a NULL node. Membership in `selection` decides, so marks reset by a
// relayout cannot make a node count twice.
int plexa_toggle_node_selection(plexa_node *node, plexa_context *ctx);
// Toggles the nodes that are in exactly one of a (the previous set, may be
// NULL) and b; appends them to out when given (emptied first). Answers how
// many were toggled.
int plexa_toggle_selection_sets(plexa_vnode_tp_t *a, plexa_vnode_tp_t *b, plexa_vnode_tp_t *out,
                                plexa_context *ctx);
// 1 when any node was toggled.
int plexa_toggle_selection_sets_any(plexa_vnode_tp_t *a, plexa_vnode_tp_t *b, plexa_context *ctx);

int plexa_highlight_node(plexa_node *node, plexa_context *ctx);
// 1, or 0 for a NULL or empty vector.
int plexa_highlight_nodes(plexa_vnode_tp_t *nodes, plexa_context *ctx);

// Sets `revert` to 0 on every selected (highlighted) node and, unless keep is
// set, empties the map; 1 when the map held nodes. The selection clear also
// zeroes the three counters, whatever keep says; neither touches current_node.
int plexa_clear_selection(int keep, plexa_context *ctx);
int plexa_clear_highlight(int keep, plexa_context *ctx);
int plexa_reset_marked_nodes(int keep, plexa_mnode_tp_int_t *map, int value);

// A layout resets every node's `revert`; this draws the sets again: 1 on the
// selected nodes, then 2 on the highlighted ones. The graph view calls it when
// a finished layout is shown.
void plexa_restore_selection_marks(plexa_context *ctx);

// New vectors of a map's keys (in the map's order); NULL when memory runs out.
plexa_vnode_tp_t *plexa_map_keys(plexa_mnode_tp_int_t *map);
plexa_vnode_tp_t *plexa_selected_nodes(plexa_context *ctx);
plexa_vnode_tp_t *plexa_highlighted_nodes(plexa_context *ctx);
