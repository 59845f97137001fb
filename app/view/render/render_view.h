#pragma once
// The drawing entry of the graph view: for the rectangles a window asks for,
// the error panel, the empty view, the backdrop snapshot, or the background
// and the graph, then the selection overlay. A plain function over the view's
// drawing fields, so that plexa-cli and headless tests call it too.

#include <cairo.h>

#include "view/render/render.h"

struct render_rect {
  double x, y, width, height;
};

struct render_view_fields {
  plexa_context *ctx = nullptr;
  int display_mode = 0; // 0 waiting, 1 graph, 2 layout running, 3 failure
  int no_redraw = 0;
  double origin_x = 0, origin_y = 0; // where the graph's (0, 0) lies in the view
  float scale = 1.0f;
  double bounds_width = 0, bounds_height = 0; // the view's size
  int backdrop_active = 0;
  cairo_surface_t *backdrop = nullptr; // a snapshot of the view, in view pixels
  int draw_selections = 0;
  // The selection overlay, drawn last per rectangle with the clip fields set.
  void (*selection_overlay)(void *data, cairo_t *cr, const render_rect &r, double origin_x,
                            double origin_y, render_state &st) = nullptr;
  void *selection_data = nullptr;
  // The relayout wire frame (anim_mode 1), drawn in place of the graph at
  // the transition's progress with the view's half growth (anim_dx, anim_dy);
  // wire_frame, when set, draws instead of the built-in outlines.
  int anim_mode = 0;
  int anim_dx = 0, anim_dy = 0;
  float anim_progress = 0;
  void (*wire_frame)(void *data, cairo_t *cr, render_state &st) = nullptr;
  void *wire_frame_data = nullptr;
  // Resources: the emblem of the empty view and the error panel, the error
  // panel's text and its font (the desktop font).
  cairo_surface_t *emblem = nullptr;
  const char *error_text = nullptr;
  const char *font_name = nullptr;
  // The colour table of the context's user data (256 RGBA slots) and the
  // shadow colour of the glow (NULL: none; the graph view passes
  // render_current_shadow()).
  const float (*colors)[4] = nullptr;
  const float *shadow_rgba = nullptr;
};

// Draws the view for the rectangles (view coordinates). 2 or 3 rectangles are
// drawn one by one, each clipped; 1 or 4 and more once for their union.
void render_view_draw(render_state &st, cairo_t *cr, const render_view_fields &view,
                      const render_rect *rects, int count);

// The same for the rectangles of cr's clip (its extents when the clip is not
// a list of rectangles).
void render_view_draw_clip(render_state &st, cairo_t *cr, const render_view_fields &view);

// The application's shadow colour for the glow (red, green, blue, alpha
// 0.75), or NULL while none has been set: the glow is then black with alpha
// 0.75 and casts no shadow.
const float *render_current_shadow();

// The clip fields of the state for a view rectangle at an origin and scale.
void render_view_set_clip(render_state &st, const render_rect &r, double origin_x,
                          double origin_y, float scale);
