#pragma once
// Orientation transforms of a finished layered drawing.
//
// The layered layout always draws top to bottom. At the end of edge
// finishing the drawing is mirrored, transposed or rotated by the graph's
// `orientation` (0 top to bottom, 1 bottom to top, 2 left to right, 3 right
// to left, 4 rotated by 90, 5 rotated by 180): every node of the three node
// lists and every edge point (at the edge's end node, so each edge once) is
// mapped, and the edges' direction codes follow. Coordinate assignment has
// swapped the width and height of every node for 2, 3 and 4, so the
// transposed nodes come out with their own size. Anchor points are not
// transformed.

struct plexa_context;
struct plexa_node;

// Applies the graph's orientation to the context's three node lists.
void plexa_orient_layout(plexa_context *ctx);

// The four transforms over one node list; H and W are the drawing's extents.
void plexa_mirror_y(plexa_node *list, int h);
void plexa_transpose(plexa_node *list);
void plexa_rotate_90(plexa_node *list, int w);
void plexa_rotate_180(plexa_node *list, int w, int h);

// The direction code an edge end gets from a transform (0 mirror y,
// 1 transpose, 2 rotate 90, 3 rotate 180); 0 and codes above 8 stay.
int plexa_transform_direction(int code, int transform);
