// The phases the layout driver calls that live in other parts of the layout
// engine: crossing reduction, coordinates, edge finishing, the tree and
// force-directed layouts, the layout of located nodes and the drawing
// preparation.
//
// Each answers 1 on success and 0 on failure (out of memory, a refused
// progress report). Until a phase is written, lib/layout/phase_stubs.cpp
// holds a weak stand-in that answers 1 and changes nothing; whoever writes a
// phase deletes its stand-in (a weak definition in a static library can be
// linked in place of the real one when nothing else pulls the real object
// file in) and may move its declaration to the phase's own header, keeping
// this one as an include.
#pragma once

#include "gdl/context.h"

// Crossing reduction and the release of its work tables.
int plexa_reduce_crossings(plexa_context *ctx);
int plexa_reduce_crossings_free(plexa_context *ctx);

// Coordinate assignment and the release of its work arrays.
int plexa_assign_coordinates(plexa_context *ctx);
int plexa_assign_coordinates_free(plexa_context *ctx);

// Edge finishing (ports, bends, Manhattan edges, orientation, graph size) and
// the release of its work arrays.
int plexa_finish_edges(plexa_context *ctx);
int plexa_finish_edges_free(plexa_context *ctx);

// Tree layout: run by the level phase for layout algorithm 13 once levels and
// dummy nodes exist. When the graph is no forest it sets the algorithm to 0
// and the level phase goes on as for a layered layout.
int plexa_tree_layout(plexa_context *ctx);

// Force-directed layout (algorithm 14), in place of levels, crossings and
// coordinates.
int plexa_forcedir_layout(plexa_context *ctx);

// The whole layout of a graph whose nodes all have given locations.
int plexa_prepare_nodes(plexa_context *ctx);

// Drawing preparation of one graph (label geometry, edge paths, splines):
// its node list (head and tail, in/out), its second layout-time list, the
// found-a-wrapped-subgraph flag (out) and the graph's record.
int plexa_prepare_drawing(plexa_node **head, plexa_node **tail, plexa_node *dummies,
                          int *has_wrapped_nodes, plexa_graph_attrib *graph, plexa_context *ctx);
