#pragma once
// The magnifier's drawing: the graph at scale 1 around an inspected area, in
// one pass over the dirty rectangle, with the renderer's plain policy (no
// selection colours, no glow, no frame-root colour, no overlay) and a state
// of its own. With no graph or an empty inspected area: white.

#include <cairo.h>

#include "view/render/render.h"
#include "view/render/render_view.h"

// The clip fields for a dirty rectangle (view points) over the inspected
// area (graph units): left and top truncated toward zero, right and bottom
// one less than the far edge.
void render_zoom_set_clip(render_state &st, const render_rect &dirty, const render_rect &area);

// Draws the dirty rectangle (view points; the view's top left is the area's
// corner) into cr. st is the magnifier's own state; its policy is made plain.
// colors: the colour table of the context's user data (256 RGBA slots).
void render_zoom_view(render_state &st, cairo_t *cr, plexa_context *ctx, const render_rect &area,
                      const render_rect &dirty, const float (*colors)[4]);
