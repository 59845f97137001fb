#pragma once
// Label text through the text system: the label cache's Pango layout of a
// label, its visible lines drawn at their baselines and the horizontal rules
// its markup asks for. Shared by every drawing on cairo (the view, the
// magnifier, the exporters); it never writes the context or its user data.

#include <cairo.h>
#include <pango/pango.h>

#include "view/render/render_output.h"

// Draws the label of the request on cr, which the caller has scaled by the
// label's scale (so that origin, clip bounds and font sizes are label units).
void render_label_text(const render_label_request &request, cairo_t *cr);

// The walk over a laid-out text: lines above clip_top are skipped, a line
// below clip_bottom ends the walk. has_rule(index, data) answers whether the
// character at that byte index carries a horizontal rule; font_size is the
// text's font size (the room a rule takes).
void render_layout_lines(const render_label_request &request, cairo_t *cr, PangoLayout *layout,
                         double font_size, bool (*has_rule)(int index, void *data),
                         void *rule_data);
