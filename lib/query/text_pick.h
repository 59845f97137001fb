#pragma once
// The label character under the pointer: the labels the renderer would draw
// near the point (the node under it, frames and their contents, the labels of
// the edges near it) laid out where the renderer puts them and measured
// against the pointer. Stroke-font labels are measured here stroke by stroke;
// a label with a font is handed to the application's callback, which lays it
// out with the text system. Reads the context only. Process-wide state (the
// result record); main thread only, between layouts.

#include <cstdint>

struct plexa_context;
struct plexa_node;
struct plexa_edge;

struct plexa_text_pick_result {
  float distance;   // view pixels from the pointer to the hit; 1000 means none
  plexa_node *node; // the node whose label was hit, NULL for an edge label
  plexa_edge *edge; // the edge piece whose label was hit, NULL for a node label
  const char *text; // the label as stored (a frame's whole label)
  int32_t index;    // the character under the pointer from the label's start
};

// The application's test of a label with a font: the label (a frame's first
// line only), its font, the pointer relative to the label's origin in label
// units, the candidate record and the context. On a hit it writes the
// record's distance and index and answers non-zero.
using plexa_text_pick_callback = int (*)(const char *label, const char *font, float x, float y,
                                         plexa_text_pick_result *candidate, plexa_context *ctx);

// The best hit at the point (view pixels when view_pixels is set, else graph
// units), or NULL when no label lies under it. The record stays valid until
// the next call. Without a callback labels with a font are never hit.
const plexa_text_pick_result *plexa_text_at_point(float x, float y, int view_pixels, float zoom,
                                                  plexa_text_pick_callback callback,
                                                  plexa_context *ctx);
