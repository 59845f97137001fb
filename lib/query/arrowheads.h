#pragma once
// Arrowhead geometry and dash patterns shared by every drawing of edges: the
// viewer's renderer, the geometry queries and the exporters.
//
// An arrowhead is four points: wing 1, wing 2, the tip and the midpoint of
// its base. Coordinates come in graph units and leave multiplied by a zoom,
// rounded to whole device units (rintf, ties to even) when `snap` is set and
// unrounded otherwise. Pure functions, no allocation, safe on any thread.

struct plexa_edge;
struct plexa_graph_attrib;
struct plexa_context;

// Indices of the four arrowhead points.
enum { PLEXA_ARROW_WING1 = 0, PLEXA_ARROW_WING2 = 1, PLEXA_ARROW_TIP = 2, PLEXA_ARROW_BASE = 3 };

// The shortest segment (graph units) and the smallest zoomed arrowhead size
// that get an arrowhead in the graph view.
constexpr float plexa_min_arrow_length = 2.5f;

// Arrowhead whose wings lie size - 1 graph units from the tip (tx, ty), 30
// degrees to either side of the segment towards the neighbour (nx, ny). 0 (no
// points written) for a size below 2 or a segment not longer than
// min_length; else 1. On an axis-parallel segment the base keeps the tip's x
// (vertical) or y (horizontal) exactly.
int plexa_arrowhead_along(int tx, int ty, int nx, int ny, int size, float *xs, float *ys,
                          float zoom, int snap, float min_length);

// Arrowhead by the direction code at an edge end (1 to 8, see
// plexa_edge_direction): wings size - 1 units from the tip, 45 degrees to
// either side. 0 for a size below 2 and for a code outside 1 to 8, whose
// arrowhead has no direction to point in.
int plexa_arrowhead_by_direction(int code, int tx, int ty, int size, float *xs, float *ys,
                                 float zoom, int snap);

// The query forms: zoomed, never rounded, with the graph view's shortest
// segment.
int plexa_arrowhead_along_segment(int tx, int ty, int nx, int ny, int size, float *xs, float *ys,
                                  float zoom);
int plexa_arrowhead_by_direction_code(int code, int tx, int ty, int size, float *xs, float *ys,
                                      float zoom);

// 1 when the edge's arrowheads follow their line (the context's arrow mode 1,
// or a force-directed graph), 0 when they go by direction code.
int plexa_arrowheads_follow_line(const plexa_graph_attrib *graph, const plexa_context *ctx);

// Dash pattern of a line style for the unrounded pen width w and a phase p
// (device units):
//   dashed   w, 2w                       phase fmodf(p, 3w)
//   dotted   0.001w, 1.499w              phase fmodf(p, 1.5w)
//   dashdot  w, 1.5w, 0.001w, 1.499w     phase fmodf(p, 4w)
// (with round caps a dash of 0.001w is a dot w wide). Answers the number of
// lengths written (2 or 4); 0 for the styles that clear the dash (double,
// triple, invisible and unknown codes); -1 for solid, which needs no dash
// call at all. The phase keeps the sign of p.
int plexa_dash_pattern(int line_style, float w, float p, float lengths[4], float *phase);
