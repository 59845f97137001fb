// Label text through the text system (see render_label_text.h).

#include "view/render/render_label_text.h"

#include <pango/pangocairo.h>

#include <cstring>

#include "document/user_data.h"
#include "gdl/records.h"

// Draws the visible lines of a laid-out label from top to bottom, each at its baseline, with a
// rule below where one is asked for. render_label_text gets the text storage from the calling
// thread's cache and passes its layout, font size and rule test in here. The running y is the
// origin of the whole text; each rule adds one font size to it, which moves every later line down.
// All positions are label units, as the caller has already scaled cr.
void render_layout_lines(const render_label_request &rq, cairo_t *cr, PangoLayout *layout,
                         double font_size, bool (*has_rule)(int index, void *data),
                         void *rule_data) {
  if (!layout)
    return;
  PangoLayoutIter *iter = pango_layout_get_iter(layout);
  if (!iter)
    return;
  const float fs = (float)font_size;
  const char *text = pango_layout_get_text(layout);
  const int text_length = text ? (int)strlen(text) : 0;
  float y = rq.y;
  // Text without a colour attribute takes the label colour.
  cairo_set_source_rgb(cr, ((rq.color >> 24) & 255) / 255.0, ((rq.color >> 16) & 255) / 255.0,
                       ((rq.color >> 8) & 255) / 255.0);
  do {
    PangoLayoutLine *line = pango_layout_iter_get_line_readonly(iter);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    float fy = (float)logical.y / PANGO_SCALE, fh = (float)logical.height / PANGO_SCALE;
    // Lines run downwards, so once one starts below the clip the rest do too.
    if (y + fy > rq.clip_bottom)
      break;
    float bottom = y + fy + fh;
    // A line above the clip is not drawn but still reaches the rule test below, because its rule
    // moves the lines after it.
    if (bottom >= rq.clip_top && line) {
      float baseline = (float)pango_layout_iter_get_baseline(iter) / PANGO_SCALE;
      cairo_move_to(cr, rq.x + (float)logical.x / PANGO_SCALE, y + baseline);
      pango_cairo_show_layout_line(cr, line);
      cairo_new_path(cr);
    }
    // The line's last character: Pango keeps a paragraph's line feed out of
    // the line's range, so it is the byte just after it when there is one.
    int last = -1;
    if (line) {
      // In "ab\ncd" the first line ends at byte 2, the line feed, so last is 2; the second ends at
      // 5, the text's end, so last is 4. An empty text gives -1 and no rule.
      int end = line->start_index + line->length;
      last = end < text_length && text[end] == '\n' ? end : end - 1;
    }
    if (!rq.no_rules && rq.node && last >= 0 && has_rule && has_rule(last, rule_data)) {
      // Uses the bottom from before y grows, so the rule falls in the gap it opens: a bottom of 20
      // and a font size of 12 put it at 25.5.
      float r = (float)(bottom + fs * 0.5 - 0.5);
      y += fs;
      const plexa_node *n = rq.node;
      cairo_save(cr);
      cairo_set_source_rgba(cr, rq.rule_rgba[0], rq.rule_rgba[1], rq.rule_rgba[2],
                            rq.rule_rgba[3]);
      cairo_set_line_width(cr, 1.0);
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_new_path(cr);
      // The node's position is in graph units; rule_scale turns it into the label units of cr.
      cairo_move_to(cr, (float)(n->x_loc + n->border_width) * rq.rule_scale, r);
      cairo_line_to(cr, (float)(n->x_loc + n->width - n->border_width) * rq.rule_scale, r);
      cairo_stroke(cr);
      cairo_restore(cr);
    }
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
}

namespace {

bool storage_rule_at(int byte_index, void *data) {
  const PlexaTextStorage *ts = static_cast<const PlexaTextStorage *>(data);
  // The layout counts in UTF-8 bytes and the storage in UTF-16 units, so the index is converted
  // before the lookup.
  return ts->hlineAt(ts->utf16Index(byte_index));
}

} // namespace

void render_label_text(const render_label_request &rq, cairo_t *cr) {
  PlexaUserData *ud = plexa_user_data(rq.ctx);
  if (!ud || !rq.label || !cr)
    return;
  // The calling thread's cache: the storage stays valid until its next call.
  PlexaTextStorage *ts = ud->labelCache().tsForLabel(
      rq.label, rq.font, (plexa_color)rq.color, rq.text_mode, (char)(rq.ignore_colors ? 1 : 0),
      rq.ctx, rq.first_line_only ? PLEXA_LABEL_FIRST_LINE : 0u);
  if (!ts)
    return;
  render_layout_lines(rq, cr, ts->layout(), ts->fontsize(), storage_rule_at, ts);
}
