#pragma once
// Picking the edges under the pointer: every drawn piece near the point is
// measured in view pixels as the renderer draws it (lines, curves, pending
// arrowheads, anchor legs, label boxes and label nodes), and the pieces
// within the acceptance radius (4 pixels, or 0.55 of a wider drawn line) come
// back nearest first. Process-wide state (the pick probe and the result map);
// main thread only, between layouts.

#include "gdl/containers.h"

struct plexa_context;

// The picked pieces, nearest first (candidates within 0.001 of each other in
// the result map's order, which differs between runs); NULL when nothing is
// near, when the context holds no finished layout, or when memory runs out.
// The caller frees the vector (or hands it to plexa_edge_data_at_point).
plexa_vedge_tp_t *plexa_edges_at_point(float x, float y, int divide, float zoom,
                                       plexa_context *ctx);

// The distance in view pixels that the last pick kept for the piece (the key
// of a picked edge), -1 when it kept none.
float plexa_pick_distance(const plexa_edge *piece);
