// Node and edge attributes, colours, line styles, scaling and decorations.
//
// Graph building hands every attribute of a node, an edge, the node and edge
// defaults and the fold templates to the two evaluators here, which write it
// into the plexa_node (with its plexa_node_attrib) or the plexa_edge. The
// graph attributes share the small translators: colour values, line styles,
// the scaling fraction and the decoration command lists.
//
// Messages go to report_message with the attribute's source line. A level-3
// message makes the evaluator answer 0, and graph building stops there.
#pragma once

#include <cstdint>

#include "gdl/context.h"
#include "gdl/stree.h"

// Largest edge class a graph may use. Class arrays are sized by the largest
// class in the text, so a larger number is refused before anything is
// allocated.
inline constexpr int PLEXA_MAX_EDGE_CLASS = 65535;

// Largest stretch or shrink factor kept from a scaling value or a product of
// nested factors.
inline constexpr int PLEXA_MAX_SCALE_FACTOR = 1 << 24;

// Evaluates one node attribute for a graph node, a subgraph's summary node,
// a level's node defaults or the foldnode template. shrink and stretch are
// the enclosing subgraph's factors (1 at top level), multiplied into the
// node's own; border_color_given is the caller's flag that keeps a given
// border colour from being replaced by the label colour. 1, or 0 after a
// fatal error.
int gdl_eval_node_attribute(plexa_context *ctx, gdl_stree_node *attr, plexa_node *node,
                            int shrink, int stretch, int *border_color_given);

// Evaluates one edge attribute for a graph edge, a level's edge defaults or
// the foldedge template. The three flags record which of the label, arrow
// and back-arrow colours were given, so that a later "color" leaves them. 1,
// or 0 after a fatal error or when an error node cannot be made.
int gdl_eval_edge_attribute(plexa_context *ctx, gdl_stree_node *attr, plexa_edge *edge,
                            int *label_color_given, int *arrow_color_given,
                            int *backarrow_color_given);

// The colour of a colour node: a named colour's palette index, a literal
// colour, or a palette index 0..253 (any other number warns and gives black).
plexa_color gdl_color_value(plexa_context *ctx, const gdl_stree_node *color);

// The line style code of a line-style node (solid for anything unknown).
int gdl_line_style(const gdl_stree_node *style);

// The fraction stretch/shrink nearest to a scaling value s (its sign is
// ignored; below 0.001 it counts as 1). 0, leaving both outputs alone, when s
// is not a finite number; both results lie in 1..PLEXA_MAX_SCALE_FACTOR.
int gdl_scaling_fraction(double s, int *stretch, int *shrink);

// A node's scale factor times the enclosing subgraph's, as graph building
// keeps it: a value of 0 or less counts as 1, the product is clamped to
// 1..PLEXA_MAX_SCALE_FACTOR.
int gdl_scale_product(int64_t multiplier, int64_t value);

// Appends the commands of a decoration list node to the context's decoration
// vector, then an end command. A command the evaluator does not take is a
// fatal error (no end command is appended then). 1, or 0 after a fatal error
// or when memory runs out. The caller takes the vector's length before the
// call as the decoration's start index.
int gdl_build_decorations(gdl_stree_node *list, plexa_context *ctx);

// The node with the title, or the error node made for a title that names
// none (reported at line); NULL when the title map cannot take it.
plexa_node *gdl_node_of_title(plexa_context *ctx, int line, const char *title);

// The HTML record of a node or edge, made (all fields NULL) on first use;
// NULL when the pool cannot grow.
plexa_html_attrib *gdl_html_record(plexa_context *ctx, plexa_html_attrib **slot);

// Gives *slot its own copy of the record it points at (objects made from
// defaults share the defaults' record otherwise). 0 when the pool cannot
// grow; a NULL record stays NULL.
int gdl_html_own_copy(plexa_context *ctx, plexa_html_attrib **slot);

// --- syntax-tree access shared by the evaluators ------------------------------

// The i-th child of a tree node, NULL when it has no such child.
gdl_stree_node *gdl_tree_child(plexa_context *ctx, const gdl_stree_node *node, int i);
// The integer value of a tree node (0 for a NULL node).
int gdl_tree_int(const gdl_stree_node *node);
// The floating-point value of a tree node (0 for a NULL node).
double gdl_tree_double(const gdl_stree_node *node);
// The interned text of a tree node (NULL for a NULL node).
const char *gdl_tree_text(const gdl_stree_node *node);
// The source line of a tree node (-1 for a NULL node).
int gdl_tree_line(const gdl_stree_node *node);
// The constructor of a tree node (-1 for a NULL node).
int gdl_tree_constructor(const gdl_stree_node *node);
// A yes/no answer: a T_Co_yes or T_Co_no leaf, or an attribute whose value
// holds one of those constructor numbers (or another integer, 0 meaning no).
int gdl_tree_yes(const gdl_stree_node *node);
