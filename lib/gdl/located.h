#pragma once
// Layout of located nodes: the whole layout of a graph whose nodes all have
// a location given in the GDL text.
//
// The nodes keep their given places and get their sizes; anchor nodes are
// put beside the node they belong to; every edge is oriented by the places
// of its ends (reversed when its source lies below its target, marked 'l' or
// 'r' when the target lies wholly left or right, dropped when the two boxes
// overlap), every node's edges are ordered by the direction to the other end
// (the edge weights are the sort keys), the ports are numbered with
// spreading, and the edges are finished: end points, direction codes, graph
// size.
//
// Reads: the node list's given places (x_loc, y_loc set by the visible
// graph), sizes, shapes, the adjacency lists, the top graph's xspace.
// Writes: node sizes, anchor node places, pred_left / pred_right /
// succ_left / succ_right, edge weight_successor / weight_predecessor (sort
// keys, then port numbers), edge_type, the edge points and direction codes,
// graph_width and graph_height.

struct plexa_context;

// 1, or 0 when an edge reversal fails or memory runs out.
int plexa_prepare_nodes(plexa_context *ctx);
