#pragma once
// Geometry of node outlines: the outline polygon of every shape in every
// orientation, the point where a ray from a node's centre leaves the node,
// clipping of edge ends at that border, the fit of a spline piece's control
// points so that the curve keeps clear of node outlines, and a segment
// crossing test.
//
// Reads node geometry (x_loc, y_loc, width, height, shape, and the frame of a
// boxed or clustered subgraph); writes only edge end points (clipping) and the
// caller's outputs. All in layout units with y growing downward; no
// allocation, fixed local storage only. The viewer's geometry queries use the
// outline, the border point, the outline walk and the segment test.

struct plexa_node;
struct plexa_edge;
struct plexa_graph_attrib;
struct plexa_context;

// Room the caller provides for an outline: the rounded box has 12 points.
constexpr int plexa_outline_max_points = 12;

// Fills xs and ys with the node's closed outline polygon and answers its
// number of points (3 triangle; 4 box, rhomb, trapezes, parallelograms; 6
// hexagon; 8 circle, ellipse; 12 rounded box; 0 for an unset or unknown
// kind). The polygon spans width - 1 by height - 1 from the top-left corner.
// With own_geometry 0 a boxed or clustered subgraph's summary node is taken
// as its frame (a box, or a rounded box when the node's kind is rbox).
int plexa_node_outline(const plexa_node *node, int orientation, float *xs, float *ys,
                       int own_geometry);

// The point where the ray from the node's centre through (px, py) meets the
// node's border (the inscribed ellipse for circles and ellipses, the corner
// circles and the outline for a rounded box, the outline otherwise), computed
// on the full width and height. Answers 1 with the point in the outputs; 0
// with the centre in the outputs for a node narrower or lower than 1, for a
// point at the centre and for a point inside the node. A node without outline
// answers 1 with its centre.
int plexa_node_border_point(const plexa_node *node, int orientation, float px, float py,
                            float *out_x, float *out_y, int own_geometry);

// Moves the start (at_start non-zero) or the end of the edge onto its node's
// border, on the line joining the two node centres; the neighbouring bend
// point moves with it. A failed border point leaves the end at the centre.
void plexa_clip_edge_end(plexa_edge *edge, int at_start);

// Clips the start of every edge of the node's succ list, then the end of every
// edge of its pred list.
void plexa_clip_node_edges(plexa_node *node);

// Called for every outline point with the point's x rounded to a whole unit
// and y as computed; answers 1 to go on, 0 to report a stop.
using plexa_outline_callback = int (*)(void *arg, float x, float y);

// Walks the node's outline (own_geometry 0) and answers the AND of the
// callback's answers; every point is visited. Dummy and anchor-dummy nodes,
// and nodes without outline, answer 1 without a call.
int plexa_node_outline_foreach(const plexa_node *node, int orientation,
                               plexa_outline_callback callback, void *arg);

// 1 when the segment from p0 along d0 and the segment from p1 along d1 cross
// strictly inside both (touching ends do not count; parallel segments never
// cross).
int plexa_segments_intersect(float p0x, float p0y, float d0x, float d0y, float p1x, float p1y,
                             float d1x, float d1y);

// Fits the spline piece around the bend (x1, y1) between the legs from
// (x0, y0) and to (x2, y2): shrinks the control triangle (its corners on the
// legs at the factors *f1 and *f2) until no node outline of the graph lies
// inside it, writes the factors back and answers the length of the drawn
// piece: from the middle of the first leg straight to the first corner, along
// the curve to the second corner and straight to the middle of the second leg.
float plexa_fit_spline_segment(float x0, float y0, float x1, float y1, float x2, float y2,
                               float *f1, float *f2, plexa_graph_attrib *graph, plexa_context *ctx);

// The outline callback of the spline fit. triangle: six floats c1.x, c1.y,
// P1.x, P1.y, c2.x, c2.y (two corners and the bend between them). A point
// inside the triangle moves its base onto the point; answers 0 when the
// triangle has become degenerate, else 1.
int spline_triangle_test(void *triangle, float x, float y);
