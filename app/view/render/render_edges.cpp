// Edge rendering: the library's edge walk drives the output; this file picks
// the colours of arrowheads and label boxes and draws the label box.

#include <cmath>

#include "view/render/render_internal.h"

// Turns the events of the library's edge walk into output calls. Each drawing function below sets
// the walk's rule for its scale, builds a sink on the stack and starts one walk, which calls back
// into the sink. Path events pass through with the coordinates the walk gives, while colours,
// dashes, arrowheads and label boxes also use the shared render_state. The rule has to be set
// before every walk, because the scale comes with each call and may differ from the last one.
void render_walk_sink::begin_path() { st_.out->begin_path(); }
void render_walk_sink::move_to(float x, float y) { st_.out->move_to(x, y); }
void render_walk_sink::line_to(float x, float y) { st_.out->line_to(x, y); }
void render_walk_sink::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  st_.out->curve_to(c1x, c1y, c2x, c2y, x, y);
}
void render_walk_sink::stroke() { st_.out->stroke_path(); }
void render_walk_sink::stroke_color(plexa_color c) {
  render_set_stroke_color(st_, c, RENDER_ROLE_EDGE);
}
// The walk gives the width to set as its second value, and only that one reaches the output.
void render_walk_sink::pen(float /*w*/, float width_set) { st_.out->set_line_width(width_set); }
// The lengths are copied into the state, so the pointer given to the output does not depend on the
// walk's own array. A count of 0 passes no array.
void render_walk_sink::dash(const float *lengths, int count, float phase) {
  for (int i = 0; i < count && i < 4; i++)
    st_.dash_lengths[i] = lengths[i];
  st_.out->set_dash(phase, count ? st_.dash_lengths : nullptr, count);
}

void render_walk_sink::arrowhead(int which, int style, plexa_color color, const float *xs,
                                 const float *ys) {
  render_output *o = st_.out;
  int leg = which == PLEXA_WALK_START_LEG_ARROW || which == PLEXA_WALK_END_LEG_ARROW;
  // A leg's arrowhead sets only the colour it is drawn with, so a solid one leaves the current
  // stroke colour alone. The other arrowheads set both colours.
  if (!leg) {
    render_set_fill_color(st_, color, RENDER_ROLE_EDGE);
    render_set_stroke_color(st_, color, RENDER_ROLE_EDGE);
  } else if (style == PLEXA_ARROW_SOLID) {
    render_set_fill_color(st_, color, RENDER_ROLE_EDGE);
  } else {
    render_set_stroke_color(st_, color, RENDER_ROLE_EDGE);
  }
  o->begin_path();
  o->move_to(xs[0], ys[0]);
  o->line_to(xs[1], ys[1]);
  o->line_to(xs[2], ys[2]);
  // A solid head is the closed triangle. An open one is just the two segments that meet at point
  // 1, without the third side.
  if (style == PLEXA_ARROW_SOLID) {
    o->close_path();
    o->fill_path();
  } else {
    o->stroke_path();
  }
}

void render_walk_sink::label_box(const plexa_edge *piece, float x, float y, float w, float h) {
  render_draw_label_box(st_, piece, x, y, w, h, ctx_, scale_);
}

void render_draw_label_box(render_state &st, const plexa_edge *piece, float x, float y, float w,
                           float h, plexa_context *ctx, float scale) {
  plexa_color fill;
  // The fill comes from the first of these that exists: the frame around the piece's start node,
  // the focus subgraph, the whole graph. A piece without a start node goes straight to the last
  // two.
  const plexa_node *fr = piece->start ? piece->start->frame_root : nullptr;
  if (fr)
    fill = fr->color;
  else if (ctx->focus_subgraph)
    fill = ctx->focus_subgraph->color;
  else
    fill = ctx->graph_color;
  render_set_fill_color(st, fill, RENDER_ROLE_LABEL_BOX);
  st.out->set_line_width(0);
  float X = render_round(st, x * scale), Y = render_round(st, y * scale);
  float W = render_round(st, w * scale), H = render_round(st, h * scale);
  st.out->fill_rect(X, Y, W, H);
  st.out->stroke_rect(X, Y, W, H);
  // The text comes last, since the fill would cover it. It works out its own origin from the
  // piece's bend points and not from the box passed in here.
  render_label_block(st, nullptr, piece, ctx, scale);
}

// Centres the box on the middle of the two bend points and draws it if it touches the clip: bends
// at x 100 and 140 with a label width of 30 put the left edge at 120 - 15 = 105.
void render_label_box(render_state &st, const plexa_edge *edge, plexa_context *ctx, float scale) {
  float w = (float)edge->label_width, h = (float)edge->label_height;
  float x = (float)(edge->bend_top_x_loc + edge->bend_bot_x_loc) / 2 - w / 2;
  float y = (float)(edge->bend_top_y_loc + edge->bend_bot_y_loc) / 2 - h / 2;
  // Only the clip test uses whole units, with inclusive bounds: a box at 105 of width 30 covers
  // 105 to 134 and is rejected once the clip starts at 135. The drawing takes the unrounded
  // position.
  long lx = lrintf(x), ly = lrintf(y);
  if (lx > clip_right(st) || lx + edge->label_width - 1 < clip_left(st) ||
      ly > clip_bottom(st) || ly + edge->label_height - 1 < clip_top(st))
    return;
  render_draw_label_box(st, edge, x, y, w, h, ctx, scale);
}

void render_node_edges(render_state &st, plexa_node *node, const plexa_graph_attrib *graph,
                       plexa_context *ctx, float scale) {
  render_walk_rule(st, scale);
  render_walk_sink sink(st, ctx, scale);
  plexa_walk_node_edges(&st.walk, &sink, node, graph, ctx);
}

// Answers the node the walk ended at, or null. render_highlighted_edge relies on this to go on
// past an edge-label node and to find the end node it redraws.
plexa_node *render_edge(render_state &st, plexa_node *node, plexa_edge *edge,
                        const plexa_graph_attrib *graph, plexa_context *ctx, float scale) {
  render_walk_rule(st, scale);
  render_walk_sink sink(st, ctx, scale);
  return plexa_walk_edge(&st.walk, &sink, node, edge, graph, ctx);
}

plexa_node *render_edge_path(render_state &st, plexa_node *node, plexa_edge *edge, int wrap,
                             const plexa_graph_attrib *graph, plexa_context *ctx, float scale) {
  render_walk_rule(st, scale);
  render_walk_sink sink(st, ctx, scale);
  return plexa_walk_spline(&st.walk, &sink, node, edge, wrap, graph, ctx);
}

void render_styled_line(render_state &st, plexa_node *node, plexa_edge *edge, int leg,
                        const plexa_graph_attrib *graph, plexa_context *ctx, float scale) {
  render_walk_rule(st, scale);
  render_walk_sink sink(st, ctx, scale);
  plexa_walk_anchor_leg(&st.walk, &sink, node, edge, leg, graph, ctx);
}

plexa_node *render_wrapped_edge(render_state &st, plexa_node *node, plexa_edge *edge,
                                const plexa_graph_attrib *graph, plexa_context *ctx, float scale) {
  render_walk_rule(st, scale);
  render_walk_sink sink(st, ctx, scale);
  return plexa_walk_wrapped_edge(&st.walk, &sink, node, edge, graph, ctx);
}

void render_polyline(render_state &st, plexa_node *node, plexa_edge *edge, int leg,
                     const plexa_graph_attrib *graph, plexa_context *ctx, float scale) {
  render_walk_rule(st, scale);
  render_walk_sink sink(st, ctx, scale);
  plexa_walk_band_leg(&st.walk, &sink, node, edge, leg, graph, ctx);
}
