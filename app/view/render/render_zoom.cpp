// The magnifier's drawing (see render_zoom.h).
#include "view/render/render_zoom.h"

#include "view/render/cairo_output.h"

void render_zoom_set_clip(render_state &st, const render_rect &r, const render_rect &a) {
  // The cast truncates toward zero, and the far edges are built from the truncated value: 10.7
  // with a width of 20 gives left 10 and right 29.
  clip_left(st) = (int)(float)(r.x + a.x);
  clip_top(st) = (int)(float)(r.y + a.y);
  clip_right(st) = (int)((float)clip_left(st) + (float)r.width - 1);
  clip_bottom(st) = (int)((float)clip_top(st) + (float)r.height - 1);
}

void render_zoom_view(render_state &st, cairo_t *cr, plexa_context *ctx, const render_rect &a,
                      const render_rect &r, const float (*colors)[4]) {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  // The fill uses the rectangle already on the path, and this early return needs its own
  // cairo_restore to balance the save.
  if (!ctx || a.width <= 0 || a.height <= 0) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Inside a focus subgraph its colour replaces the graph's as background.
  const plexa_color bg = plexa_resolve_color(
      ctx->focus_subgraph ? ctx->focus_subgraph->color : ctx->graph_color, ctx);
  cairo_set_source_rgb(cr, plexa_color_red(bg) / 255.0, plexa_color_green(bg) / 255.0,
                       plexa_color_blue(bg) / 255.0);
  cairo_new_path(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_fill(cr);
  // The translation has to follow the background fill: r is in view points, while everything drawn
  // from here on is in graph units.
  cairo_translate(cr, -a.x, -a.y);
  render_zoom_set_clip(st, r, a);
  // Plain: every node and edge in its own colours, no glow, no overlay.
  st.policy.selection_looks = 0;
  // Until a layout is finished, only the background is painted.
  if (ctx->layout_done) {
    cairo_output out(cr);
    st.out = &out;
    st.colors = colors;
    st.shadow_rgba = nullptr;
    plexa_node *focus = ctx->focus_subgraph;
    plexa_graph_attrib *ga = focus ? focus->graph_attributes : nullptr;
    if (ga)
      render_graph_lists(st, ga->node_list, ga->saved_layout_nodes, ga->saved_dummy_nodes, 1.0f,
                         ga->has_wrapped_nodes, ga, ctx);
    else
      render_graph_lists(st, ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes, 1.0f,
                         ctx->has_wrapped_nodes, ctx->top_graph, ctx);
    // The output object ends with this block, so the state must not keep its address.
    st.out = nullptr;
  }
  cairo_restore(cr);
}
