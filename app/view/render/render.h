#pragma once
// Drawing a laid-out graph: the renderer's state and its drawing functions.
//
// One drawing algorithm walks a graph's node lists and draws clustered frames,
// wrap bands, edges with their arrowheads, anchor legs and label boxes, and
// nodes with their outlines, glows, decorations, icons and labels, through a
// render_output. The graph view, the magnifier and the exporters each keep a
// render_state of their own; a render_policy holds what the back ends draw
// differently (thresholds, point snapping, black and white, the looks of the
// selection), with the graph view's values by default.
//
// Coordinates: graph units times the drawing scale are device units, each
// rounded with rintf and offset by half a pixel when the pen's width rounds
// to an odd number. The edge-chain walk of the library (query/edge_walk.h)
// makes every edge path; this renderer chooses colours and pens and draws.
//
// A drawing never writes the context: what a drawing of one highlighted edge
// changes (no label boxes, end nodes in plain colours) are fields of the
// state, so that export jobs may read the context on their threads while the
// view draws.

#include "gdl/context.h"
#include "gdl/entry.h"
#include "query/edge_walk.h"
#include "view/render/render_output.h"

// What differs between back ends; the defaults are the graph view's.
struct render_policy {
  float min_arrow_length = 2.5f;   // shortest arrowhead segment and smallest zoomed size
  float min_label_scale = 0.3333f; // smallest label scale that draws a label
  float min_box_size = 8.0f;       // a boxed subgraph's contents need more than this
  float min_line_width = 1.0f;     // thinnest edge, border and stroke-font pen
  int snap_points = 1;             // round to device points with the half-pixel offset
  int black_and_white = 0;         // black lines on white (slots 31 and 0)
  int selection_looks = 1;         // reverse colours, glow, selected-frame colour, overlay
};

// Colour roles, for the black-and-white form.
enum render_color_role {
  RENDER_ROLE_EDGE = 0,       // edge lines, legs, arrowheads: slot 31
  RENDER_ROLE_NODE_FILL,      // node and frame fills: slot 0
  RENDER_ROLE_NODE_BORDER,    // node and frame borders: slot 31
  RENDER_ROLE_LABEL_BOX,      // label box fills: slot 0
  RENDER_ROLE_DECO_FILL,      // decoration fill colours: slot 0
  RENDER_ROLE_DECO_STROKE,    // decoration stroke colours: slot 31
  RENDER_ROLE_BAND,           // wrap bands: slot 0
  RENDER_ROLE_TEXT,           // stroke-font text: slot 31
  RENDER_ROLE_OTHER           // unchanged
};

struct render_state {
  // Clip rectangle (walk.box_*), half-pixel offset, pending arrowheads and
  // the highlight overrides live in the walk's state.
  plexa_edge_walk walk;
  render_policy policy;
  float dash_lengths[4] = {};
  float scratch_rgba[4] = {0, 0, 0, 1};
  // Per drawing: where it goes and the colour table (256 slots of RGBA).
  render_output *out = nullptr;
  const float (*colors)[4] = nullptr;
  // The shadow colour of the glow (alpha 0.75), NULL when no shadow colour
  // has been set: the glow is then black with alpha 0.75 and casts nothing.
  const float *shadow_rgba = nullptr;
  // Nodes drawn now are drawn as plain (revert 0): the end nodes redrawn
  // over a highlighted edge.
  int plain_nodes = 0;
};

// A fresh state for a policy (clip empty, highlight off).
void render_state_init(render_state &st, const render_policy &policy = render_policy());
// The clip rectangle in graph units.
inline int &clip_left(render_state &st) { return st.walk.box_left; }
inline int &clip_right(render_state &st) { return st.walk.box_right; }
inline int &clip_top(render_state &st) { return st.walk.box_top; }
inline int &clip_bottom(render_state &st) { return st.walk.box_bottom; }

// --- Primitives ---------------------------------------------------------------

// Device point of a graph coordinate at scale s, and of a device value.
float render_point(const render_state &st, float v, float s);
float render_device(const render_state &st, float p);
// rintf of a device value when snapping, the value itself otherwise.
float render_round(const render_state &st, float v);

// Pen of unrounded width w: half_pixel by its parity, width floorf(w).
void render_set_pen(render_state &st, float w);
// Dash of a line style (no call for solid; cleared for double, triple,
// invisible); answers the style. render_clear_dash sets count 0.
int render_set_dash(render_state &st, int line_style, float w, float phase);
void render_clear_dash(render_state &st);

// Colour of a plexa_color: a literal through scratch_rgba, slots 0 to 255
// of the colour table, 256 (the selection overlay's first pass) the shadow
// colour, anything else black.
void render_color_rgba(render_state &st, plexa_color c, float rgba[4]);
void render_set_stroke_color(render_state &st, plexa_color c, int role = RENDER_ROLE_OTHER);
void render_set_fill_color(render_state &st, plexa_color c, int role = RENDER_ROLE_OTHER);

// A node box's outline as a closed path in device values X, Y, W, H (each
// already rounded), corner radius r (rounded boxes), inset i. With
// inset_vertices the outline is the filled node's (every edge vertex moved
// in by i, quarter points of the trapezes and parallelograms too); without,
// only the rounded box is inset. Answers 0 (no path) for kinds outside 0..10.
int render_outline_path(render_state &st, int kind, int orientation, float X, float Y, float W,
                        float H, float r, float i, int inset_vertices);

// Arrowheads (graph units in, device units out).
int render_arrow_along(render_state &st, int tx, int ty, int nx, int ny, int size, float *xs,
                       float *ys, float scale);
int render_arrow_direction(render_state &st, int code, int tx, int ty, int size, float *xs,
                           float *ys, float scale);
void render_edge_arrows(render_state &st, const plexa_edge *edge, const plexa_graph_attrib *graph,
                        const plexa_context *ctx, float scale);
void render_polygon(render_state &st, const plexa_context *ctx);

// --- Edges --------------------------------------------------------------------

void render_node_edges(render_state &st, plexa_node *node, const plexa_graph_attrib *graph,
                       plexa_context *ctx, float scale);
plexa_node *render_edge(render_state &st, plexa_node *node, plexa_edge *edge,
                        const plexa_graph_attrib *graph, plexa_context *ctx, float scale);
plexa_node *render_edge_path(render_state &st, plexa_node *node, plexa_edge *edge, int wrap,
                             const plexa_graph_attrib *graph, plexa_context *ctx, float scale);
void render_styled_line(render_state &st, plexa_node *node, plexa_edge *edge, int leg,
                        const plexa_graph_attrib *graph, plexa_context *ctx, float scale);
// The label box of a labelled piece (the walk has tested it against the clip).
void render_label_box(render_state &st, const plexa_edge *edge, plexa_context *ctx, float scale);

// --- Nodes, decorations, labels, wrap bands ----------------------------------

void render_node(render_state &st, plexa_node *node, const plexa_graph_attrib *graph,
                 plexa_context *ctx, float scale);
enum { RENDER_DECO_NODE = 0, RENDER_DECO_GRAPH = 1 };
void render_node_decorations(render_state &st, const plexa_node *node, int mode,
                             plexa_context *ctx, float scale);
void render_label_block(render_state &st, const plexa_node *node, const plexa_edge *edge,
                        plexa_context *ctx, float scale);
void render_wrapped_node(render_state &st, plexa_node *node, const plexa_graph_attrib *graph,
                         plexa_context *ctx, float scale);
plexa_node *render_wrapped_edge(render_state &st, plexa_node *node, plexa_edge *edge,
                                const plexa_graph_attrib *graph, plexa_context *ctx, float scale);
void render_polyline(render_state &st, plexa_node *node, plexa_edge *edge, int leg,
                     const plexa_graph_attrib *graph, plexa_context *ctx, float scale);

// Length in bytes of a label's first line (up to its first line end or rule,
// or the whole label), read without writing anything.
int render_label_first_line_length(const char *label);

// --- Paint order --------------------------------------------------------------

// Clustered frames at the head of list one, the wrap pass, all edges, all
// nodes.
void render_graph_lists(render_state &st, plexa_node *list_one, plexa_node *list_two,
                        plexa_node *list_three, float scale, int wrap_pass,
                        const plexa_graph_attrib *graph, plexa_context *ctx);

// One edge with the highlight overrides, past an edge-label node to its true
// end; unless edge_only, its two end nodes again over it in plain colours.
// Changes nothing in the context.
void render_highlighted_edge(render_state &st, plexa_node *node, plexa_edge *edge, float scale,
                             float width_factor, plexa_color color, int line_style,
                             int edge_only, plexa_context *ctx);
