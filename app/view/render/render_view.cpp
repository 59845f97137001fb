// The graph view's drawing entry (see render_view.h).

#include "view/render/render_view.h"

#include <cmath>

#include <pango/pangocairo.h>

#include "base/shadow.h"
#include "view/render/cairo_output.h"
#include "view/render/render_wireframe.h"

// Repaints the damaged area of a graph view with cairo. The clip's rectangles are collected and
// handed to render_view_draw, which paints an error panel, an empty view with the emblem, a stored
// backdrop, or a fresh background with the graph or its wireframe. The selection overlay goes on
// top of the last two. The render_state carries the output, colours and clip to the node and edge
// code, so these are set before a graph is walked.
const float *render_current_shadow() {
  return PlexaShadowCurrent() ? PlexaShadowCGColor() : nullptr;
}

// Turns a view rectangle into graph units, rounding outwards so that partly covered nodes are
// still drawn. With origin 10, scale 2, x 105 and width 50, left is 47.5, taken to 47, and right
// is 72.5, taken to 73. The scale must not be zero.
void render_view_set_clip(render_state &st, const render_rect &r, double origin_x,
                          double origin_y, float scale) {
  clip_left(st) = (int)floorf((float)(r.x - origin_x) / scale);
  clip_top(st) = (int)floorf((float)(r.y - origin_y) / scale);
  clip_right(st) = (int)ceilf((float)(r.x - origin_x + r.width) / scale);
  clip_bottom(st) = (int)ceilf((float)(r.y - origin_y + r.height) / scale);
}

namespace {

void fill(cairo_t *cr, const render_rect &r) {
  // Drops any path left on the context, which would otherwise be filled too.
  cairo_new_path(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_fill(cr);
}

void paint_image(cairo_t *cr, cairo_surface_t *image, double x, double y) {
  if (!image)
    return;
  cairo_save(cr);
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, w, h);
  // The SOURCE operator also replaces pixels where the image has none, so without this clip the
  // paint would erase what surrounds it.
  cairo_clip(cr);
  cairo_set_source_surface(cr, image, x, y);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
}

void error_panel(cairo_t *cr, const render_view_fields &v, const render_rect &d) {
  // The panel has margin 16 and corner radius 10; c is 26 - 0.5522848 * 10, the control point that
  // rounds a corner.
  const double bw = v.bounds_width, bh = v.bounds_height, c = 20.477152;
  cairo_set_source_rgba(cr, 0.929, 0.929, 0.929, 1.0);
  // Only the damaged area is filled, but the panel is laid out from the full bounds, so a partial
  // repaint puts it in the same place.
  fill(cr, d);
  cairo_new_path(cr);
  cairo_move_to(cr, 26, 16);
  cairo_line_to(cr, bw - 26, 16);
  cairo_curve_to(cr, bw - c, 16, bw - 16, c, bw - 16, 26);
  cairo_line_to(cr, bw - 16, bh - 26);
  cairo_curve_to(cr, bw - 16, bh - c, bw - c, bh - 16, bw - 26, bh - 16);
  cairo_line_to(cr, 26, bh - 16);
  cairo_curve_to(cr, c, bh - 16, 16, bh - c, 16, bh - 26);
  cairo_line_to(cr, 16, 26);
  cairo_curve_to(cr, 16, c, c, 16, 26, 16);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  // Keeps the path for the border stroke below.
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 2.0);
  cairo_set_source_rgba(cr, 0.882, 0.882, 0.882, 1.0);
  cairo_stroke(cr);
  if (v.emblem) {
    int iw = cairo_image_surface_get_width(v.emblem), ih = cairo_image_surface_get_height(v.emblem);
    // Centred and floored to a whole pixel: bounds 400 wide and an emblem of 101 give 149.5, so x
    // is 149.
    paint_image(cr, v.emblem, std::floor((bw - iw) * 0.5), bh - 26 - ih);
  }
  if (v.error_text && *v.error_text) {
    PangoLayout *layout = pango_cairo_create_layout(cr);
    PangoFontDescription *font =
        pango_font_description_from_string(v.font_name && *v.font_name ? v.font_name : "Sans 10");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, v.error_text, -1);
    // Leaves 36 on each side. In a narrower view the width would be zero or negative, so the text
    // is left unwrapped.
    if (bw > 72)
      pango_layout_set_width(layout, (int)((bw - 72) * PANGO_SCALE));
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 36, 36);
    pango_cairo_show_layout(cr, layout);
    // The layout holds its own copy of the description, so both are released separately.
    pango_font_description_free(font);
    g_object_unref(layout);
  }
}

// Reads rects[0] unconditionally, so count must be at least 1; render_view_draw checks that first.
render_rect union_of(const render_rect *rects, int count) {
  double x0 = rects[0].x, y0 = rects[0].y;
  double x1 = x0 + rects[0].width, y1 = y0 + rects[0].height;
  for (int i = 1; i < count; i++) {
    x0 = std::fmin(x0, rects[i].x);
    y0 = std::fmin(y0, rects[i].y);
    x1 = std::fmax(x1, rects[i].x + rects[i].width);
    y1 = std::fmax(y1, rects[i].y + rects[i].height);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

void render_view_draw(render_state &st, cairo_t *cr, const render_view_fields &v,
                      const render_rect *rects, int count) {
  if (v.no_redraw || count <= 0 || !rects)
    return;
  const render_rect d = union_of(rects, count);
  // Tested before the context, so an error shows even when there is no graph.
  if (v.display_mode == 3) {
    error_panel(cr, v, d);
    return;
  }
  if (!v.ctx) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    fill(cr, d);
    paint_image(cr, v.emblem, v.origin_x, v.origin_y);
    return;
  }
  // Two or three rectangles are painted one by one, each with its own walk of the graph. From four
  // on, a single pass over their bounding box replaces the many walks.
  const bool apart = count == 2 || count == 3;
  const render_rect *parts = apart ? rects : &d;
  const int n = apart ? count : 1;

  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_new_path(cr);
  cairo_rectangle(cr, d.x, d.y, d.width, d.height);
  cairo_clip(cr);

  plexa_context *ctx = v.ctx;
  if (v.backdrop_active && v.backdrop) {
    for (int i = 0; i < n; i++) {
      const render_rect &r = parts[i];
      cairo_save(cr);
      cairo_new_path(cr);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      cairo_clip(cr);
      // The backdrop is placed at the view's corner, not at the graph origin, and takes the place
      // of both background and graph.
      cairo_set_source_surface(cr, v.backdrop, 0, 0);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_restore(cr);
    }
  } else {
    plexa_color bg = plexa_resolve_color(
        ctx->focus_subgraph ? ctx->focus_subgraph->color : ctx->graph_color, ctx);
    cairo_output out(cr);
    st.out = &out;
    st.colors = v.colors;
    st.shadow_rgba = v.shadow_rgba;
    for (int i = 0; i < n; i++) {
      const render_rect &r = parts[i];
      if (apart) {
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
      }
      cairo_set_source_rgb(cr, plexa_color_red(bg) / 255.0, plexa_color_green(bg) / 255.0,
                           plexa_color_blue(bg) / 255.0);
      fill(cr, r);
      // In any other mode reaching this point, only the background is painted.
      if (v.display_mode == 1) {
        cairo_translate(cr, v.origin_x, v.origin_y);
        // Set for each part, so the graph code can skip nodes outside it.
        render_view_set_clip(st, r, v.origin_x, v.origin_y, v.scale);
        if (v.anim_mode == 1) {
          // One-pixel outlines in slot 31 without antialiasing.
          static const float black[4] = {0, 0, 0, 1};
          // Keeps the antialiasing, dash and pen changes from reaching the parts painted next.
          cairo_save(cr);
          cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
          cairo_set_dash(cr, nullptr, 0, 0);
          out.set_line_width(1.0f);
          out.set_stroke_color(v.colors ? v.colors[31] : black);
          if (v.wire_frame)
            v.wire_frame(v.wire_frame_data, cr, st);
          else
            render_graph_wireframe(st, v.anim_dx, v.anim_dy, v.scale, v.anim_progress, ctx);
          cairo_restore(cr);
        } else if (ctx->layout_done) {
          plexa_node *focus = ctx->focus_subgraph;
          plexa_graph_attrib *ga = focus ? focus->graph_attributes : nullptr;
          // A focus subgraph without graph attributes falls through to the whole graph.
          if (ga)
            render_graph_lists(st, ga->node_list, ga->saved_layout_nodes, ga->saved_dummy_nodes,
                               v.scale, ga->has_wrapped_nodes, ga, ctx);
          else
            render_graph_lists(st, ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes, v.scale,
                               ctx->has_wrapped_nodes, ctx->top_graph, ctx);
        }
        // A single part has no save and restore around it, so the shift is undone by hand; the
        // overlay below expects view coordinates.
        cairo_translate(cr, -v.origin_x, -v.origin_y);
      }
      if (apart)
        cairo_restore(cr);
    }
    // out is destroyed at the end of this block, so the state must not keep its address.
    st.out = nullptr;
  }
  if (v.draw_selections && v.selection_overlay) {
    for (int i = 0; i < n; i++) {
      // Each part gets the overlay once: its shading is translucent, so a
      // part painted again by a neighbour's pass would come out darker.
      if (apart) {
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, parts[i].x, parts[i].y, parts[i].width, parts[i].height);
        cairo_clip(cr);
      }
      // Needed again: the loop above left the last part's clip, and the backdrop branch sets none.
      render_view_set_clip(st, parts[i], v.origin_x, v.origin_y, v.scale);
      v.selection_overlay(v.selection_data, cr, parts[i], v.origin_x, v.origin_y, st);
      if (apart)
        cairo_restore(cr);
    }
  }
  cairo_restore(cr);
}

void render_view_draw_clip(render_state &st, cairo_t *cr, const render_view_fields &view) {
  cairo_rectangle_list_t *list = cairo_copy_clip_rectangle_list(cr);
  // Cairo reports an error status when the clip is not made of plain rectangles; the extents then
  // serve as one rectangle.
  if (list && list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles > 0) {
    const int count = list->num_rectangles;
    render_rect stack_rects[8];
    // Up to eight rectangles need no heap allocation; the pointer comparison after drawing tells
    // which case applied.
    render_rect *rects = count <= 8 ? stack_rects : new render_rect[count];
    for (int i = 0; i < count; i++)
      rects[i] = {list->rectangles[i].x, list->rectangles[i].y, list->rectangles[i].width,
                  list->rectangles[i].height};
    render_view_draw(st, cr, view, rects, count);
    if (rects != stack_rects)
      delete[] rects;
  } else {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    render_rect r{x0, y0, x1 - x0, y1 - y0};
    render_view_draw(st, cr, view, &r, 1);
  }
  // The list belongs to this function and is released on both branches.
  cairo_rectangle_list_destroy(list);
}
