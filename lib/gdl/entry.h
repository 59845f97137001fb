// Library entry points: loading a GDL text into a context, and the small
// queries the viewer asks after a layout (the orientation that governs a
// node, the RGB value of a colour, the node and point to centre on, the edge
// class that hides a node). Start-up is plexa_init (init/init.h).
//
// All of these run on the thread that owns the context.
#pragma once

#include <cstddef>

#include "gdl/context.h"

// Reads the text and builds the graph of a new context: progress phase 0,
// the encoding from a byte-order mark (else default_encoding, a
// plexa_text_encoding), decoding, scanning and parsing, graph building, and
// an artificial node in every empty subgraph. The bytes are borrowed for the
// call; the file name is interned and names the file in messages. 1 when the
// graph was built; 0 otherwise, after the messages were reported. A context
// whose load answered 0 must not be laid out.
int plexa_load_buffer(plexa_context *ctx, const char *file_name, const char *bytes, size_t length,
                      int default_encoding);

// The encoding a byte-order mark at the start of the bytes names, else
// default_encoding. The mark itself stays in the bytes.
int plexa_detect_encoding(const char *bytes, size_t length, int default_encoding);

// The orientation that governs the node: that of its nearest wrapped
// subgraph, else the top graph's; PLEXA_ORIENT_FORCEDIR (6) when that graph
// is laid out force-directed.
int plexa_graph_orientation(const plexa_node *node, const plexa_context *ctx);

// The RGB value of a colour: a literal colour unchanged, a palette index its
// palette entry; any other value (an unset -1, an index above 254) black.
plexa_color plexa_resolve_color(plexa_color color, const plexa_context *ctx);

// The node the view centres on after a layout: inside start when given,
// else the node with the "focus" attribute, else the best-connected large
// node of the focus subgraph or of the whole graph. NULL when there is none.
plexa_node *plexa_focus_node(plexa_node *start, plexa_context *ctx);

// The point (*x, *y) to centre the view on to show the node, for a view at
// (vx, vy) of size vw x vh; a view position below 0 skips the correction
// that keeps the point inside the visible part of the node.
void plexa_node_view_center(const plexa_node *node, int vx, int vy, int vw, int vh,
                            const plexa_context *ctx, int *x, int *y);

// The smallest hidden edge class among the node's edges, 0 when none of its
// edges is hidden (or it has none).
int plexa_node_min_hidden_edge_class(const plexa_node *node, const plexa_context *ctx);
