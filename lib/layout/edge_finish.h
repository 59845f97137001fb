#pragma once
// Edge finishing: edge geometry from the node positions.
//
// Reads:  the node positions and sizes of coordinate assignment (or of the
//         tree layout), the level table, the port numbers, the adjacency
//         lists and near-edge connections, edge `edge_type`, arrows, colour
//         and label, the settings manhattan, priority_phase, equidistant_y,
//         bend_max, node_alignment, orientation, draw_as_spline, the
//         context's exact_clipping.
// Writes: every edge's start, upper bend, lower bend and end point and its
//         two direction codes (`orientation`: at the end node, at the start
//         node); `is_invisible` 4 on the halves of merged dummy runs (whose
//         dummies go to 0, 0 with root NULL); the orientation transform of
//         orientation.h; the context's graph_width and graph_height.
// Holds afterwards: an edge starts at its source and ends at its target (on
//         the port slot of its side, or on the outline of round and pointed
//         shapes); the upper bend lies between the start and the level gap
//         below, the lower bend between the gap and the end; with
//         `manhattan` every edge is start - vertical - horizontal - vertical
//         - end, and no two vertical pieces of one gap coincide.
//
// Needs the level index of coords.h (built at the start of the phase and
// freed by plexa_finish_edges_free).

struct plexa_context;
struct plexa_node;
struct plexa_edge;

// Phase 8 of the layered layout. 1, or 0 when progress is refused or memory
// runs out.
int plexa_finish_edges(plexa_context *ctx);
// Frees the work arrays and clears the channel-cell pool. Answers 1.
int plexa_finish_edges_free(plexa_context *ctx);

// End points of every edge: at the port slots, or on the outline with exact
// clipping.
void plexa_place_edge_ends(plexa_context *ctx);
// End points of the edges at one node; set_x and set_y choose the
// coordinates written.
void plexa_place_node_ports(plexa_node *n, int set_x, int set_y, plexa_context *ctx);
// Moves the edge ends of circles, ellipses, rhombs and triangles onto their
// outline (box x, y, w, h).
void plexa_fit_ports_to_shape(plexa_node *n, int x, int y, int w, int h);
// Near edges that end at different heights: n's end takes the other end's
// height when that lies strictly inside n.
void plexa_level_near_edge_ends(plexa_node *n);

// Bend placement, one pass over every level gap. 1 when a bend moved.
int plexa_place_bends(plexa_context *ctx);
// The lowest upper bend of an edge leaving a level that keeps its slanted
// piece clear of the level's nodes (INT_MIN without constraint), and the
// highest lower bend of an edge entering a level (INT_MAX without).
int plexa_lowest_upper_bend(const plexa_edge *e, plexa_context *ctx);
int plexa_highest_lower_bend(const plexa_edge *e, plexa_context *ctx);
// Kink removal at the dummy nodes of one level.
void plexa_remove_kinks(int level, plexa_context *ctx);
// 1 when the line from (x1, y1) to (x2, y2) hits a node of the level or one
// of its bends, walking from the node `from` (rightward or leftward); over:
// the line must pass above (1) or below (0) the nodes.
int plexa_segment_blocked(const plexa_node *from, int x1, int y1, int y2, int x2, int over,
                          int rightward, plexa_context *ctx);
// Moves plain dummies toward the line through their neighbouring bends. 1
// when a dummy moved.
int plexa_straighten_bends(plexa_context *ctx);
int plexa_is_plain_dummy(const plexa_node *n);
// The bend rounds of a gap and the straightening rounds keep track of what
// changed so that they look again only at the nodes it can concern. With 0
// (for the calling thread's layouts) every round looks at every node, as the
// rounds are defined; the result is the same. 1 by default.
void plexa_edge_finish_track_changes(int on);
// Turns runs of dummies that line up within 3 units into one edge.
void plexa_merge_dummy_runs(plexa_context *ctx);
// Manhattan: the meeting points of detours through a dummy below or above.
void plexa_place_uturn_dummies(plexa_context *ctx);
// 1 when another successor edge of a node of the level has its upper bend
// at y with a bend x between e's bend xs.
int plexa_horizontal_collides(int level, const plexa_edge *e, const plexa_edge *other, int y,
                              plexa_context *ctx);

// Direction codes of every edge.
void plexa_compute_edge_orientations(plexa_context *ctx);
// graph_width and graph_height.
void plexa_compute_graph_size(plexa_context *ctx);
