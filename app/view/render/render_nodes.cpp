// Node rendering: plain nodes by shape, frames of boxed and clustered
// subgraphs with their nested graphs, the glow of a highlighted node, icons.

#include <cmath>

#include "view/render/render_internal.h"

namespace {

constexpr double pi = 3.141592653589793;

bool is_frame(const plexa_node *node) {
  const plexa_graph_attrib *ga = node->graph_attributes;
  return ga && (ga->state == PLEXA_SUBGRAPH_BOXED || ga->state == PLEXA_SUBGRAPH_CLUSTERED);
}

int effective_revert(const render_state &st, const plexa_node *node) {
  if (st.plain_nodes || !st.policy.selection_looks)
    return 0;
  return node->revert;
}

// Border pen of a node or frame: no half pixel, not rounded.
struct node_pen {
  float bw, lw, inset;
};

node_pen pen_of(const render_state &st, const plexa_node *node, float w, float h, float scale) {
  node_pen p{0, 1, 0};
  if (node->border_width != 0 && node->border_style != PLEXA_LINE_INVISIBLE) {
    p.bw = (float)node->border_width * scale;
    if (p.bw < st.policy.min_line_width)
      p.bw = st.policy.min_line_width;
    if (2 * p.bw >= h || 2 * p.bw >= w)
      p.bw = 0;
  }
  p.lw = p.bw > 1.0f ? p.bw : 1.0f;
  p.inset = p.bw / 2;
  return p;
}

// Fill and stroke colours by the selection mark: a selected node shows its
// border colour (its text colour when both are equal) inside its fill colour.
plexa_color set_node_colors(render_state &st, const plexa_node *node, int revert,
                            const plexa_context *ctx) {
  plexa_color fill = node->color, stroke = node->border_color;
  if (revert == 1) {
    fill = node->border_color == node->color ? node->text_color : node->border_color;
    stroke = node->color;
  }
  plexa_color rf = plexa_resolve_color(fill, ctx);
  render_set_fill_color(st, rf, RENDER_ROLE_NODE_FILL);
  render_set_stroke_color(st, plexa_resolve_color(stroke, ctx), RENDER_ROLE_NODE_BORDER);
  return rf;
}

void glow(render_state &st, int kind, int orientation, float X, float Y, float W, float H, float r,
          float lw) {
  if (kind < 0 || kind > 10)
    return;
  static const float black_glow[4] = {0, 0, 0, 0.75f};
  render_output *o = st.out;
  o->save();
  o->set_line_width((float)(pi * lw));
  o->set_stroke_color(st.shadow_rgba ? st.shadow_rgba : black_glow);
  render_outline_path(st, kind, orientation, X, Y, W, H, r, 0, 0);
  o->glow_stroke(st.shadow_rgba, (float)(2 * pi));
  o->restore();
}

void draw_icon(render_state &st, const plexa_node *node, const plexa_graph_attrib *graph,
               float scale) {
  const plexa_node_attrib *attr = node->node_attributes;
  const plexa_bitmap *bm = attr->icon_bitmap;
  if (!bm || !bm->data || !graph || !graph->draw_icons)
    return;
  int shrink = attr->shrink > 0 ? attr->shrink : 1;
  float ls = scale * (float)attr->stretch / (float)shrink;
  if (ls < 0.125f)
    return;
  st.out->draw_image(bm->data, bm->width, bm->height,
                     render_round(st, (float)node->x_loc * scale + ls * node->x_icon_offset),
                     render_round(st, (float)node->y_loc * scale + ls * node->y_icon_offset),
                     render_round(st, ls * (float)bm->width),
                     render_round(st, ls * (float)bm->height));
}

// The background a borderless node lies on, or -1 when it lies in a selected
// frame (which never matches).
long background_of(const render_state &st, const plexa_node *node, const plexa_context *ctx) {
  const plexa_node *fr = node->frame_root;
  if (!fr) {
    plexa_color c = ctx->focus_subgraph ? ctx->focus_subgraph->color : ctx->graph_color;
    return (uint32_t)plexa_resolve_color(c, ctx);
  }
  if (effective_revert(st, fr) == 0)
    return (uint32_t)plexa_resolve_color(fr->color, ctx);
  return -1;
}

void render_frame(render_state &st, plexa_node *node, const plexa_graph_attrib * /*graph*/,
                  plexa_context *ctx, float scale) {
  plexa_graph_attrib *ga = node->graph_attributes;
  if (ga->box_x > clip_right(st) || ga->box_x + ga->box_width - 1 < clip_left(st) ||
      ga->box_y > clip_bottom(st) || ga->box_y + ga->box_height - 1 < clip_top(st))
    return;
  float x = (float)ga->box_x * scale, y = (float)ga->box_y * scale;
  float w = (float)ga->box_width * scale, h = (float)ga->box_height * scale;
  float r = (float)node->shape.roundness * scale;
  node_pen p = pen_of(st, node, w, h, scale);
  float X = render_round(st, x), Y = render_round(st, y), W = render_round(st, w),
        H = render_round(st, h);
  int revert = effective_revert(st, node);
  set_node_colors(st, node, revert, ctx);
  render_output *o = st.out;
  if (w > 0.5f && h > 0.5f) {
    int dashed = p.bw > 0 && node->border_style != PLEXA_LINE_SOLID;
    if (dashed)
      render_set_dash(st, node->border_style, p.bw, 0);
    int kind = node->shape.kind == PLEXA_SHAPE_RBOX ? PLEXA_SHAPE_RBOX : PLEXA_SHAPE_BOX;
    if (revert == 2)
      glow(st, kind, 0, X, Y, W, H, r, p.lw);
    if (kind == PLEXA_SHAPE_RBOX) {
      render_outline_path(st, PLEXA_SHAPE_RBOX, 0, X, Y, W, H, r, p.inset, 1);
      o->set_line_width(p.bw);
      o->fill_stroke_path();
    } else {
      o->set_line_width(p.bw);
      o->fill_rect(X + p.inset, Y + p.inset, W - p.bw, H - p.bw);
      o->stroke_rect(X + p.inset, Y + p.inset, W - p.bw, H - p.bw);
    }
    if (dashed)
      render_clear_dash(st);
  }
  if (ga->decoration != -1)
    render_node_decorations(st, node, RENDER_DECO_GRAPH, ctx, scale);
  if (node->node_attributes && node->node_attributes->label && ga->draw_subgraphlabel)
    render_label_block(st, node, nullptr, ctx, scale);
  if (ga->state == PLEXA_SUBGRAPH_BOXED && w > st.policy.min_box_size &&
      h > st.policy.min_box_size)
    render_graph_lists(st, ga->node_list, ga->saved_layout_nodes, ga->saved_dummy_nodes, scale,
                       ga->has_wrapped_nodes, ga, ctx);
}

} // namespace

void render_node(render_state &st, plexa_node *node, const plexa_graph_attrib *graph,
                 plexa_context *ctx, float scale) {
  if (is_frame(node)) {
    render_frame(st, node, graph, ctx, scale);
    return;
  }
  if (node->hidden)
    return;
  int revert = effective_revert(st, node);
  int m = revert == 2 ? 6 : 0;
  if (node->x_loc - m > clip_right(st) || node->x_loc + node->width + m - 1 < clip_left(st) ||
      node->y_loc - m > clip_bottom(st) || node->y_loc + node->height + m - 1 < clip_top(st))
    return;
  float x = (float)node->x_loc * scale, y = (float)node->y_loc * scale;
  float w = (float)node->width * scale, h = (float)node->height * scale;
  float r = (float)node->shape.roundness * scale;
  node_pen p = pen_of(st, node, w, h, scale);
  float X = render_round(st, x), Y = render_round(st, y), W = render_round(st, w),
        H = render_round(st, h);
  plexa_color fill = set_node_colors(st, node, revert, ctx);

  // A node without a border of its own that has the colour of what lies
  // behind it costs no outline. An edge-label node takes its edge's colour
  // as fill and its label colour as text colour (both black by default), so
  // its box would hide its text: it shows only its label, on the background
  // it lies on, as a label box does.
  int invisible = node->label_node;
  if (!invisible && !node->wrap_root &&
      (node->border_width == 0 || node->border_style == PLEXA_LINE_INVISIBLE))
    invisible = background_of(st, node, ctx) == (long)(uint32_t)fill;
  int orientation = graph ? graph->orientation : 0;
  int kind = node->shape.kind;
  if (!invisible && w > 0.5f && h > 0.5f) {
    int dashed = p.bw > 0 && node->border_style != PLEXA_LINE_SOLID;
    if (dashed)
      render_set_dash(st, node->border_style, p.bw, 0);
    if (revert == 2)
      glow(st, kind, orientation, X, Y, W, H, r, p.lw);
    render_output *o = st.out;
    if (kind == PLEXA_SHAPE_BOX) {
      o->set_line_width(p.bw);
      o->fill_rect(X + p.inset, Y + p.inset, W - p.bw, H - p.bw);
      o->stroke_rect(X + p.inset, Y + p.inset, W - p.bw, H - p.bw);
    } else if (render_outline_path(st, kind, orientation, X, Y, W, H, r, p.inset, 1)) {
      o->set_line_width(p.bw);
      o->fill_stroke_path();
    }
    if (dashed)
      render_clear_dash(st);
  }
  // A node without an attribute record has no decorations, icon or label.
  const plexa_node_attrib *attr = node->node_attributes;
  if (!attr)
    return;
  if (attr->decoration != -1)
    render_node_decorations(st, node, RENDER_DECO_NODE, ctx, scale);
  draw_icon(st, node, graph, scale);
  if (attr->label)
    render_label_block(st, node, nullptr, ctx, scale);
}
