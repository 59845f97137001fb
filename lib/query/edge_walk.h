#pragma once
// The edge-chain walk: how an edge is followed from node to node through the
// layout's dummy nodes and turned into a drawn path, once for every consumer.
// The viewer's renderer strokes what the walk hands out; the geometry queries
// measure it; the exporters write it.
//
// The walk produces path events (begin, move, line, cubic curve, stroke),
// the points where the drawer picks its colour, pen and dash, the pending
// arrowheads of a chain, the label box of its labelled piece and the two
// anchor legs of anchored edges. Points are graph coordinates under a
// coordinate rule given by the caller: either device points (graph unit x
// scale rounded with rintf plus the half-pixel offset of the current pen) or
// plain zoomed points, unrounded. Every piece is tested against a box in graph
// units (the area being drawn, or a search box) before it emits anything.
//
// Chains: a long edge is a run of pieces joined at plain dummy nodes (dummy,
// neither anchor dummy nor cluster end); a piece's next node is its end when
// the walk came from its start, else its start, and the chain goes on with
// the piece in that dummy's `succ_right`. Reads the records only; the walk's
// own state lives in plexa_edge_walk, which the caller owns.

#include "gdl/records.h"

struct plexa_context;

// How walk coordinates are made and which thresholds apply.
struct plexa_walk_rule {
  float scale = 1.0f;          // device units (or view pixels) per graph unit
  int snap = 1;                // 1: device points (rintf + half pixel, pen parity); 0: unrounded
  float min_arrow_length = 2.5f; // shortest segment and smallest zoomed size with an arrowhead
  float min_line_width = 1.0f; // thinnest edge pen; wrap bands need twice as much
  int selection_looks = 1;     // the frame-root colour of selected frames and the highlight overrides
};

// Which arrowhead an arrowhead event draws.
enum plexa_walk_arrow_end {
  PLEXA_WALK_TARGET_ARROW = 0, // pending arrowhead at the chain's end
  PLEXA_WALK_SOURCE_ARROW = 1, // pending arrowhead at the chain's start
  PLEXA_WALK_START_LEG_ARROW = 2,
  PLEXA_WALK_END_LEG_ARROW = 3
};

// Anchor legs.
enum { PLEXA_WALK_END_LEG = 0, PLEXA_WALK_START_LEG = 1 };

// What a walk hands out. Every function has an empty default so that a
// consumer overrides only what it uses.
class plexa_edge_walk_sink {
public:
  virtual ~plexa_edge_walk_sink() = default;
  // Path events, in walk coordinates.
  virtual void begin_path() {}
  virtual void move_to(float /*x*/, float /*y*/) {}
  virtual void line_to(float /*x*/, float /*y*/) {}
  virtual void curve_to(float /*c1x*/, float /*c1y*/, float /*c2x*/, float /*c2y*/, float /*x*/,
                        float /*y*/) {}
  // The path so far is stroked; the next piece starts with a new path.
  virtual void stroke() {}
  // The drawer's choice points: the stroke colour of the chain or leg (an
  // unresolved plexa_color); the pen, unrounded and as set (rounded down when
  // snapping); the dash (count 0 clears it; never called for solid lines).
  virtual void stroke_color(plexa_color /*c*/) {}
  virtual void pen(float /*w*/, float /*width_set*/) {}
  virtual void dash(const float * /*lengths*/, int /*count*/, float /*phase*/) {}
  // One arrowhead: wing 1, tip, wing 2 in walk coordinates. style 2 is a
  // filled triangle, 1 two strokes from the tip; color is its plexa_color.
  virtual void arrowhead(int /*which*/, int /*style*/, plexa_color /*color*/, const float * /*xs*/,
                         const float * /*ys*/) {}
  // The label box of a chain's labelled piece, in graph units (x, y the top
  // left, lrintf-rounded box already found inside the walk's box).
  virtual void label_box(const plexa_edge * /*piece*/, float /*x*/, float /*y*/, float /*w*/,
                         float /*h*/) {}
};

// The walk's state: the box, the pen offset, the pending arrowheads of the
// chain being walked and the highlight overrides.
struct plexa_edge_walk {
  plexa_walk_rule rule;
  // The box in graph units, inclusive: the area being drawn or searched.
  int box_left = 0, box_right = 0, box_top = 0, box_bottom = 0;
  float half_pixel = 0;       // 0 or 0.5, added to every snapped coordinate
  float saved_half_pixel = 0; // keeps half_pixel while a solid arrowhead is drawn
  float arrow_x[4] = {}, arrow_y[4] = {};         // target end: wings, tip, base
  float backarrow_x[4] = {}, backarrow_y[4] = {}; // source end (and anchor legs)
  int edge_arrow_style = 0;     // arrow_style[0] of the piece examined last, 0 when too small
  int edge_backarrow_style = 0; // the same for arrow_style[1]
  int pending_arrow_style = 0;  // 0 none, 1 line, 2 solid
  int pending_backarrow_style = 0;
  plexa_color pending_arrow_color = -1;
  plexa_color pending_backarrow_color = -1;
  float backarrow_inset = 0; // graph units from the source tip to its base
  // Highlight overrides (honoured when rule.selection_looks is set).
  float highlight_width = 1.0f;    // factor on edge pens
  plexa_color highlight_color = -1; // replaces the chain's and its arrowheads' colour
  int highlight_style = -1;         // replaces the chain's line style
  // No label boxes at all (a drawing of one highlighted edge over the graph).
  int no_label_boxes = 0;
};

// Initial values with the given rule.
void plexa_walk_reset(plexa_edge_walk *walk, const plexa_walk_rule &rule);

// The box from a rectangle given in graph units as floats: left and top
// rounded down, right and bottom up.
void plexa_walk_set_box(plexa_edge_walk *walk, float left, float top, float right, float bottom);

// A graph coordinate under the rule: rintf(v x scale) + half_pixel, or v x
// scale; and a value already in walk units (an arrowhead point).
float plexa_walk_point(const plexa_edge_walk *walk, float v);
float plexa_walk_device(const plexa_edge_walk *walk, float p);

// Chooses a pen of unrounded width w: sets half_pixel by the parity of
// lrintf(w) when snapping and tells the sink (width set = floorf(w)).
void plexa_walk_pen(plexa_edge_walk *walk, plexa_edge_walk_sink *sink, float w);

// Dash of a line style for pen w and phase (device units) through the sink;
// nothing for solid. Answers the style (so that the caller knows to clear).
int plexa_walk_dash(plexa_edge_walk_sink *sink, int line_style, float w, float phase);
void plexa_walk_clear_dash(plexa_edge_walk_sink *sink);

// 1 when the piece's span (start and end only), widened by margin, misses
// the walk's box, or when the piece is straight (no bends) and its line
// passes beside the widened box.
int plexa_walk_rejects(const plexa_edge_walk *walk, const plexa_edge *piece, int margin);

// The next node of a piece walked from `from`; whether the chain goes on
// there (a plain dummy with a piece in succ_right).
plexa_node *plexa_chain_next_node(const plexa_edge *piece, const plexa_node *from);
int plexa_chain_continues(const plexa_node *node);

// Pending arrowheads of one piece (edge_arrow_style, edge_backarrow_style and,
// for ends not pending yet, the pending styles, colours, points and inset).
void plexa_walk_edge_arrows(plexa_edge_walk *walk, const plexa_edge *piece,
                            const plexa_graph_attrib *graph, const plexa_context *ctx);

// The edges a node draws, each chain once from its source (a reversed edge
// from the node where it now ends), as polylines or splines by the graph's
// draw_as_spline.
void plexa_walk_node_edges(plexa_edge_walk *walk, plexa_edge_walk_sink *sink, plexa_node *node,
                           const plexa_graph_attrib *graph, const plexa_context *ctx);

// One chain from the node; answers the node where it ended.
plexa_node *plexa_walk_edge(plexa_edge_walk *walk, plexa_edge_walk_sink *sink, plexa_node *node,
                            plexa_edge *edge, const plexa_graph_attrib *graph,
                            const plexa_context *ctx);

// The polyline form of a chain.
plexa_node *plexa_walk_polyline(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                                plexa_node *node, plexa_edge *edge,
                                const plexa_graph_attrib *graph, const plexa_context *ctx);

// The spline form of a chain; wrap 1 is the wide band of the wrap pass (no
// colour, dash, arrowheads or label box; NULL when the band is too thin).
plexa_node *plexa_walk_spline(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                              plexa_node *node, plexa_edge *edge, int wrap,
                              const plexa_graph_attrib *graph, const plexa_context *ctx);

// An anchor leg from the anchor dummy node (leg PLEXA_WALK_START_LEG from
// the anchor point to the piece's start, PLEXA_WALK_END_LEG from its end to
// the anchor point), with its own colour, dash and arrowhead.
void plexa_walk_anchor_leg(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                           const plexa_node *node, const plexa_edge *edge, int leg,
                           const plexa_graph_attrib *graph, const plexa_context *ctx);

// The wrap pass: the band along every edge of a member node whose two ends
// share the node's wrapped subgraph; a polyline (or spline) chain's band; an
// anchor leg's band. The drawer sets the band colour before.
void plexa_walk_wrapped_node_edges(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                                   plexa_node *node, const plexa_graph_attrib *graph,
                                   const plexa_context *ctx);
plexa_node *plexa_walk_wrapped_edge(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                                    plexa_node *node, plexa_edge *edge,
                                    const plexa_graph_attrib *graph, const plexa_context *ctx);
void plexa_walk_band_leg(plexa_edge_walk *walk, plexa_edge_walk_sink *sink, const plexa_node *node,
                         const plexa_edge *edge, int leg, const plexa_graph_attrib *graph,
                         const plexa_context *ctx);

// Quick-rejection margins of drawn edges and of wrap bands.
constexpr int plexa_walk_edge_margin = 20;
inline int plexa_walk_band_margin(const plexa_edge *e) { return (e->thickness + 7) / 2 + 21; }
