#pragma once
// How well a node is in view, as a score of one node against another: the
// share of each node inside the visible area R, its closeness to R's centre
// and to a point of interest P, with weights that move from the centre to the
// point when the view reaches far beyond the graph around a node. A positive
// score means the first node is the better one; the score is antisymmetric.
//
// R is (x, y, width, height); all values are graph units, or view pixels
// divided by the zoom when the divide flag is set. No state; main thread.

struct plexa_context;
struct plexa_node;

// The score of a against b with P = the centre of R; 0 when a is b or when
// either node is hidden or not shown after folding and edge-class hiding.
float plexa_fuzzy_view_node(const plexa_node *a, const plexa_node *b, float rx, float ry, float rw,
                            float rh, int divide, float zoom, const plexa_context *ctx);

float plexa_fuzzy_node_score(const plexa_node *a, const plexa_node *b, int divide, float px,
                             float py, float rx, float ry, float rw, float rh, float zoom,
                             const plexa_context *ctx);

// The share of the node's outline points and centre that lie in R, in [0, 1].
float plexa_node_visible_fraction(const plexa_node *node, const plexa_context *ctx, float rx,
                                  float ry, float rw, float rh);
// The distance from the point to the node's border; 0 inside.
float plexa_node_border_distance(const plexa_node *node, const plexa_context *ctx, float px,
                                 float py);
// The distance of the node's centre from the nearer graph border along the
// axis (0 x, 1 y).
float plexa_node_border_slack(const plexa_node *node, int axis, const plexa_context *ctx);
// 1 up to 10, falling linearly to 0 at 410; 0 beyond and for NaN.
float plexa_fuzzy_distance_weight(float distance);
