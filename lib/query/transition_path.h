#pragma once
// The route the view's centre takes when the user follows an edge: the
// edge's drawn path (the band the wrap pass draws along it) sampled at a
// fixed spacing, smoothed, turned to run in the direction of travel, cut so
// that it starts at the centre of the visible area, kept where the view's
// centre can go, smoothed further in proportion to the view's size, and
// resampled at the caller's spacing.
//
// The answer is x, y pairs in graph units in a vector that belongs to the
// library and is emptied and refilled by the next call. Process-wide state;
// main thread only.

#include "vakta/vector.h"

struct plexa_context;
struct plexa_edge_data;

// R is the visible area (graph units, or view pixels divided by the zoom
// when the divide flag is set). reverse: the route runs from the record's
// target end. trim: cut the route to start at R's centre. step: the final
// spacing; 5.0, or a step that is not positive and finite, keeps the walk's
// spacing of 5. NULL when a vector cannot be made.
plexa_vector_float_t *plexa_edge_transition_path(const plexa_edge_data *record, int reverse,
                                                 int trim, float step, float rx, float ry,
                                                 float rw, float rh, int divide, float zoom,
                                                 plexa_context *ctx);

// The sampler and the smoothing of the route, on the library's path vector
// (for tests and tools): start a route with a spacing, feed it lines and
// curves, smooth it, read it.
plexa_vector_float_t *plexa_path_begin(float step);
void plexa_path_emit_line(float ax, float ay, float bx, float by);
void plexa_path_emit_curve(float p0x, float p0y, float c1x, float c1y, float c2x, float c2y,
                           float p3x, float p3y);
void plexa_path_smooth(void);
// The number of smoothing passes for a visible area: min(w, h) / 20, 1 to 20.
int plexa_path_passes(float rw, float rh);
