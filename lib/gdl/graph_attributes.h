// Graph attributes: the layout settings of the top graph and of every
// subgraph, and the settings that hold for the whole document.
//
// Graph building hands every graph attribute, in source order, to
// gdl_eval_graph_attribute. It writes the setting into the graph-attribute
// record of the top graph or of the subgraph being built, or into the
// context when the setting is global (force-directed parameters, palette,
// edge-class, info and user-action names, tab stops, scaling, arrow mode).
// The grammar accepts every node attribute as a graph attribute too: in a
// subgraph those act on the subgraph's summary node exactly as on a node.
#pragma once

#include "gdl/context.h"
#include "gdl/stree.h"

// Evaluates one graph attribute. subgraph is the summary node of the
// subgraph being built, NULL for the top graph; shrink and stretch are the
// enclosing subgraph's factors and border_color_given the summary node's flag
// (both only passed on to node attribute evaluation); nesting is 0 for the
// top graph, the subgraph's nesting level otherwise. 1 = evaluated (also
// after a warning), 0 = a fatal error was reported.
int gdl_eval_graph_attribute(plexa_context *ctx, gdl_stree_node *attr, plexa_node *subgraph,
                             int shrink, int stretch, int *border_color_given, int nesting);
