// Turning a smart tooltip's answer into the tooltip window's attributed text.
#include "view/smart_tooltip_text.h"

#include <cstring>
#include <utility>

#include "gdl/label_text.h"
#include "query/text_pick.h"
#include "vakta/vector.h"
#include "view/glyph_hit_test.h"
#include "view/smart_tooltips.h"

// Turns a point or a character index in a label into a string with Pango attributes.
// smart_tooltip_for_point picks the label and flattens it to plain text, smart_tooltip_for_text
// turns the index into a byte offset and asks the providers, and smart_tooltip_attributed formats
// the answer. The result copies the record's strings, so the record can be freed as soon as it is
// formatted. Moves hand over the one attribute-list reference and leave the source NULL, so that
// it is released once.
smart_tooltip_text::smart_tooltip_text(smart_tooltip_text &&other) noexcept
    : text(std::move(other.text)), attributes(std::exchange(other.attributes, nullptr)) {}

smart_tooltip_text &smart_tooltip_text::operator=(smart_tooltip_text &&other) noexcept {
  // Without this test a self-move would release the list and then keep the pointer to it.
  if (this != &other) {
    if (attributes) pango_attr_list_unref(attributes);
    text = std::move(other.text);
    attributes = std::exchange(other.attributes, nullptr);
  }
  return *this;
}

smart_tooltip_text::~smart_tooltip_text() {
  if (attributes) pango_attr_list_unref(attributes);
}

PangoFontDescription *smart_tooltip_font(const char *family, double size) {
  // Written as !(size > 0) so that a NaN size also takes the fallback.
  if (!family || !*family || !(size > 0)) return pango_font_description_from_string("Monospace 11");
  PangoFontDescription *font = pango_font_description_new();
  pango_font_description_set_family(font, family);
  // Pango takes the size in 1/PANGO_SCALE points; 0.5 rounds to the nearest unit, so 10.7 gives
  // 10957 rather than 10956.
  pango_font_description_set_size(font, static_cast<gint>(size * PANGO_SCALE + 0.5));
  return font;
}

smart_tooltip_text smart_tooltip_attributed(const smart_tooltip *tip, const char *font_family,
                                            double font_size) {
  smart_tooltip_text out;
  if (!tip || !tip->text) return out;
  out.text = tip->text;
  // Attribute ranges count bytes, and this end must be taken before the detail is appended: "ab"
  // with detail "c" puts the font on 0 to 2 and the blue on 2 to 4.
  const guint text_end = static_cast<guint>(out.text.size());
  if (tip->detail) {
    out.text += '\n';
    out.text += tip->detail;
  }
  out.attributes = pango_attr_list_new();
  PangoFontDescription *font = smart_tooltip_font(font_family, font_size);
  PangoAttribute *font_attr = pango_attr_font_desc_new(font);
  // The attribute holds its own copy of the description.
  pango_font_description_free(font);
  font_attr->start_index = 0;
  font_attr->end_index = text_end;
  // The list takes ownership of the attribute, so it is not freed here.
  pango_attr_list_insert(out.attributes, font_attr);
  if (tip->detail) {
    // Dark blue: red 0, green 0, blue 0.5 (Pango colours are 16-bit).
    PangoAttribute *blue = pango_attr_foreground_new(0, 0, 0x8000);
    blue->start_index = text_end;
    blue->end_index = static_cast<guint>(out.text.size());
    pango_attr_list_insert(out.attributes, blue);
  }
  return out;
}

smart_tooltip_text smart_tooltip_for_text(const char *plain_text, long character_index,
                                          const char *font_family, double font_size) {
  if (!plain_text || character_index < 0) return {};
  const size_t length = std::strlen(plain_text);
  const long position = utf8_offset_of_code_point(plain_text, length, character_index);
  const smart_tooltip *tip = smart_tooltip_at(plain_text, position);
  smart_tooltip_text out = smart_tooltip_attributed(tip, font_family, font_size);
  smart_tooltip_free(tip);
  return out;
}

smart_tooltip_text smart_tooltip_for_point(plexa_context *ctx, float x, float y, float scale,
                                           const char *font_family, double font_size) {
  if (!ctx) return {};
  const plexa_text_pick_result *pick = plexa_text_at_point(x, y, 0, scale, glyph_hit_test, ctx);
  if (!pick || !pick->text) return {};
  // The label as plain text: escapes removed, rules as line feeds, control
  // codes kept, no length limit.
  static plexa_vector_char_t *plain = plexa_vector_char_new(256);
  if (!plain) return {};
  plexa_label_to_text(pick->text, -1, 0, 0, 0, 0, 0, PLEXA_LABEL_ESCAPE_NONE, plain);
  smart_tooltip_text out = smart_tooltip_for_text(plexa_vector_char_cstr(plain), pick->index,
                                                  font_family, font_size);
  // The buffer is static and serves the next call too; out already has its own copy of the text.
  plexa_vector_char_clear_noshrink(plain);
  return out;
}
