// Glyph hit test on the label's Pango layout.
#include "view/glyph_hit_test.h"

#include <glib.h>
#include <pango/pango.h>

#include <cmath>

#include "document/label_cache.h"
#include "document/text_storage.h"
#include "document/user_data.h"
#include "gdl/records.h"
#include "query/text_pick.h"

// Lays the label out through the label cache and asks Pango which character lies under the point.
// The record is written on a hit only.
int glyph_hit_test(const char *label, const char *font, float x, float y,
                   plexa_text_pick_result *record, plexa_context *ctx) {
  PlexaUserData *ud = plexa_user_data(ctx);
  if (!ud || !record || !std::isfinite(x) || !std::isfinite(y)) return 0;
  // The mode the label is drawn in: edge labels centre their lines.
  int mode = PLEXA_TEXT_CENTER_LEFT;
  if (record->edge)
    mode = PLEXA_TEXT_CENTER;
  else if (record->node)
    mode = record->node->text_mode;
  PlexaTextStorage *ts = ud->labelCache().tsForLabel(label, font, 0, mode, 0, ctx);
  if (!ts || !ts->layout()) return 0;

  const double px = static_cast<double>(x) * PANGO_SCALE, py = static_cast<double>(y) * PANGO_SCALE;
  // Keeps the casts to int below in range. With PANGO_SCALE at 1024, a point more than about
  // 1048576 units out is a miss.
  if (std::fabs(px) > G_MAXINT / 2 || std::fabs(py) > G_MAXINT / 2) return 0;
  int index = 0, trailing = 0;
  pango_layout_xy_to_index(ts->layout(), static_cast<int>(std::lround(px)),
                           static_cast<int>(std::lround(py)), &index, &trailing);
  PangoRectangle r;
  pango_layout_index_to_pos(ts->layout(), index, &r);
  if (r.width < 0) {  // right-to-left glyphs
    r.x += r.width;
    r.width = -r.width;
  }
  // Pango answers the nearest character even for a point outside the text, so the glyph's own
  // rectangle decides.
  if (!(px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height)) return 0;
  const std::string &text = ts->utf8();
  if (index < 0 || static_cast<size_t>(index) > text.size()) return 0;
  record->distance = 1.0f;
  // Pango's index counts UTF-8 bytes, the record's counts characters: byte index 2 after "é"
  // becomes 1.
  record->index = static_cast<int32_t>(g_utf8_strlen(text.data(), index));
  return 1;
}
