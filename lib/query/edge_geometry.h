#pragma once
// What the edge queries share: a probe (the walk state of one kind of query
// with its search box), the pieces of drawn geometry they measure, and the
// order of picking candidates.
//
// A query walks an edge as the renderer draws it (query/edge_walk.h), under
// the rule "graph point x zoom, unrounded" (view pixels), with its search box
// in place of the area being drawn. Each kind of query (picking, transition
// path, label text) has its own process-wide probe, used on the main thread
// only, so that the kinds do not disturb each other.

#include <cstdint>

#include "query/edge_walk.h"

struct plexa_context;

struct plexa_edge_probe {
  plexa_edge_walk walk; // search box (graph units, inclusive) and arrowhead state
};

// The probes of the three kinds of query.
plexa_edge_probe *plexa_pick_probe(void);
plexa_edge_probe *plexa_path_probe(void);
plexa_edge_probe *plexa_text_probe(void);

// Resets the probe for a query at the zoom: view pixels, unrounded, no
// selection colours or highlight overrides.
void plexa_probe_begin(plexa_edge_probe *probe, float zoom);

// 1 when the box (graph units) overlaps the probe's search box: x <= right,
// x + width - 1 >= left, y <= bottom and y + height - 1 >= top.
int plexa_search_box_overlaps(const plexa_edge_probe *probe, int x, int y, int width, int height);

// The probe's pending arrowheads of one piece, in view pixels.
void plexa_edge_arrowheads(plexa_edge_probe *probe, const plexa_edge *piece,
                           const plexa_graph_attrib *graph, const plexa_context *ctx);

// Distance from p to the segment a-b; a segment of 2.0 or less, or a
// projection outside it, measures to the nearer end point.
float plexa_point_segment_distance(float px, float py, float ax, float ay, float bx, float by);
// Distance from p to the cubic curve (start, controls, end) as 128 chords.
float plexa_point_bezier_distance(float px, float py, float p0x, float p0y, float c1x, float c1y,
                                  float c2x, float c2y, float p3x, float p3y);

// A picking candidate; candidates within 0.001 of each other keep the order
// of their indexes.
struct plexa_pick_candidate {
  plexa_edge *edge;
  float distance;
  int32_t index;
};
int plexa_pick_candidate_compare(const void *a, const void *b);
