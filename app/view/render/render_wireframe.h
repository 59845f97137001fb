#pragma once
// The relayout wire frame: while the view animates a relayout, every node is
// drawn as a one-pixel outline of its shape at a place and size between its
// previous and its new layout. Boxed subgraphs are drawn as their frame with
// their contents inside, clustered ones as their frame alone.
//
// Placement: the view spans the larger of the two graphs, the smaller drawn
// centred. With ax = -anim_dx when anim_dx < 0, else 0 (ay likewise), a new
// position x is drawn at x + ax, a previous one at x + ax + anim_dx. A node is
// drawn when its new box or its previous box meets the state's clip rectangle
// (graph units); one outside in both layouts is never drawn.
//
// Everything goes through st.out: closed paths and rectangles stroked with
// the pen in force. The caller sets the pen (width 1, slot 31, antialiasing
// off), the translation by the graph origin and the clip rectangle.

#include "view/render/render.h"

// One node (with the contents of a boxed subgraph). `record` is the graph
// record whose orientation applies to the polygon shapes.
void render_node_wireframe(render_state &st, const plexa_node *node, int anim_dx, int anim_dy,
                           float scale, float progress, const plexa_graph_attrib *record,
                           const plexa_context *ctx);

// Every node of the context's node list (or of the focus subgraph's list)
// that has a width or a subgraph record.
void render_graph_wireframe(render_state &st, int anim_dx, int anim_dy, float scale,
                            float progress, const plexa_context *ctx);
