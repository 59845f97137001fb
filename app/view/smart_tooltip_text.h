#pragma once
// The text the tooltip window shows for a smart tooltip: the provider's text
// in the smart font, and the detail (an instruction's operation) on the next
// line in dark blue in the tooltip's own font.

#include <pango/pango.h>

#include <string>

struct smart_tooltip;
struct plexa_context;

struct smart_tooltip_text {
  std::string text;                // UTF-8; empty when there is nothing to show
  PangoAttrList *attributes = nullptr; // owned; NULL when text is empty

  smart_tooltip_text() = default;
  smart_tooltip_text(const smart_tooltip_text &) = delete;
  smart_tooltip_text &operator=(const smart_tooltip_text &) = delete;
  smart_tooltip_text(smart_tooltip_text &&other) noexcept;
  smart_tooltip_text &operator=(smart_tooltip_text &&other) noexcept;
  ~smart_tooltip_text();

  explicit operator bool() const { return !text.empty(); }
};

// The font description of the smart font: the family at the size in points;
// an empty family or a size of 0 or less gives "Monospace 11". Pango
// substitutes a family that names no installed font, so this never fails.
PangoFontDescription *smart_tooltip_font(const char *family, double size);

// The shown text of a provider's answer (text, or text, line feed, detail)
// with its attributes; empty for a record without text.
smart_tooltip_text smart_tooltip_attributed(const smart_tooltip *tip, const char *font_family,
                                            double font_size);

// The smart tooltip for a label's plain text (UTF-8, canonically decomposed)
// and the character index of the text pick: the index counts code points and
// is walked into the text, stopping at its end (where no word is found).
smart_tooltip_text smart_tooltip_for_text(const char *plain_text, long character_index,
                                          const char *font_family, double font_size);

// The smart tooltip for the label text under a point (graph units) of a
// laid-out graph drawn at the scale: the text pick (labels with a font tested
// by glyph_hit_test), the label as plain text, and its word at the pick's
// character. Empty when no label text lies there or no provider explains it.
// Main thread only (the pick and the label caches are the main thread's).
smart_tooltip_text smart_tooltip_for_point(plexa_context *ctx, float x, float y, float scale,
                                           const char *font_family, double font_size);
