// Graph building: the syntax tree of a parsed GDL text becomes the graph of
// the context.
//
// Reads the context's syntax tree (tree_root) and writes: graph nodes,
// subgraph summary nodes with their graph-attribute records and member lists,
// graph edges of all eight kinds (near and back edges also in their own
// vectors), the folding records of regions and edge-class foldings, the fold
// requests of subgraphs that start folded, boxed, wrapped or clustered, the
// edge-class tables and the foldnode and foldedge templates. Every attribute
// is evaluated on the way, node and edge defaults apply in source order, and
// the levels of nodes joined by near edges are reconciled. All nodes of the
// whole file are built before any edge, so an edge may name a node defined
// further down. A successful build frees the syntax tree and the title map.
#pragma once

#include "gdl/context.h"
#include "gdl/stree.h"

// 1 built; 0 failed (a fatal message was reported, or memory ran out). A
// failed build leaves the tree and the title map for the context's
// destruction; the context must not be laid out then.
int plexa_build_graph(plexa_context *ctx);

// Builds the nodes and subgraphs of one graph level. enclosing is the
// subgraph's summary node (NULL at top level), parent_defaults the enclosing
// level's node defaults (a node with its own attribute and graph-attribute
// records), depth the nesting depth (0 at top level). 1 or 0.
int gdl_build_nodes(plexa_context *ctx, gdl_stree_node *graph, plexa_node *enclosing,
                    const plexa_node *parent_defaults, int depth);

// Builds the edges and regions of one graph level from the enclosing level's
// edge defaults. 1 or 0.
int gdl_build_edges(plexa_context *ctx, gdl_stree_node *graph, const plexa_edge *parent_defaults,
                    int depth);

// Evaluates the attribute list of a new edge and links it to its ends. 1 or 0.
int gdl_build_edge(plexa_context *ctx, gdl_stree_node *attributes, plexa_edge *edge);

// The number of characters of text before the first ';' or the end.
int gdl_html_value_length(const char *text);
