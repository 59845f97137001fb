#pragma once
// Node sizes: each node's width and height from its label (measured by the
// application), its icon (loaded by the application), border, margin, shape
// and scaling, honouring the sizes the GDL text gave ("width", "height" and
// their "min" and "mod" forms); the placement of the label and the icon
// inside the node; the icons of decoration commands; in- and out-degrees.
//
// Reads the node's size attributes, shape, border, margin, text mode and its
// attribute record; writes width and height (when unset or tagged), the shape
// (roundness of a rounded box, which may become a box or a circle), the label
// and icon offsets (in label units, before scaling), the icon bitmap, and the
// icon text when its file cannot be used. Sizes never exceed 0xFFFFFF units.

#include "vakta/vector.h"

struct plexa_node;
struct plexa_context;

// Largest width or height a node gets from sizing.
constexpr int plexa_node_size_max = 0xFFFFFF;

void plexa_node_size(plexa_node *node, plexa_context *ctx);

// For every node of the context's node list and both layout-time lists:
// in_degree and out_degree from the pred and succ lists; raises the context's
// max_in_degree and max_out_degree to them.
void plexa_count_degrees(plexa_context *ctx);

// Sizes the node and appends one line to out:
// "TITLE: width W height H label X Y icon X Y\n" (offsets with two decimals;
// "icon -" without an icon). For the developer tool's listing of sizes.
void plexa_node_size_describe(plexa_node *node, plexa_context *ctx, plexa_vector_char_t *out);

// plexa_node_size_describe for every node of the context's node list, then
// for every summary node of a subgraph not in that list, in list order.
void plexa_node_sizes_describe(plexa_context *ctx, plexa_vector_char_t *out);
