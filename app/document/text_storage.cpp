/*
 * Turns label markup into a measured Pango layout. A build picks fonts from the text system, scans
 * the label into UTF-16 text, UTF-8 bytes and runs, flattens the runs into spans that do not
 * overlap, and hands those to Pango as attributes. The offset table made by the scan ties the two
 * encodings together, and the later position queries read it and the spans. Font descriptions are
 * borrowed from the text system, so that system must outlive every storage built on it.
 */
#include "document/text_storage.h"

#include <algorithm>
#include <cmath>

#include "document/text_system.h"
#include "document/user_data.h"
#include "gdl/entry.h"
#include "gdl/label_size.h"

namespace {

constexpr int kNotOpen = -1;

// The markup scan's output: UTF-16 text, the UTF-8 form Pango gets, and the
// runs in the order written.
struct ScanResult {
  std::u16string text;
  std::string utf8;
  std::vector<int> byte_of_unit;
  std::vector<PlexaTextRun> runs;
  int hlines = 0;
};

// Text, UTF-8 and the offset table grow together here, so each UTF-16 unit has exactly one entry
// in byte_of_unit. U+1F600, for instance, becomes the units 0xD83D and 0xDE00, both pointing at
// the first of its four bytes.
void append_code_point(ScanResult &out, int cp) {
  // Sequences the reader never writes can decode to no character (a NUL, a
  // surrogate, beyond U+10FFFF); they stand as a replacement character, so
  // that the text stays valid for the text system.
  if (cp <= 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    cp = 0xFFFD;
  const int byte = static_cast<int>(out.utf8.size());
  if (cp >= 0x10000) {
    out.text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    out.byte_of_unit.push_back(byte);
    out.byte_of_unit.push_back(byte);
  } else {
    out.text.push_back(static_cast<char16_t>(cp));
    out.byte_of_unit.push_back(byte);
  }
  char buf[6];
  int n = g_unichar_to_utf8(static_cast<gunichar>(cp), buf);
  out.utf8.append(buf, static_cast<size_t>(n));
}

// Writes a run from start up to the current end of the text and marks the attribute as not open. A
// run that would cover no characters is dropped, which keeps every stored length at 1 or more.
void close_run(ScanResult &out, int kind, int &start, plexa_color color) {
  const int pos = static_cast<int>(out.text.size());
  if (start != kNotOpen && start < pos)
    out.runs.push_back(PlexaTextRun{kind, start, pos - start, kind == PLEXA_RUN_COLOR ? color : 0});
  start = kNotOpen;
}

plexa_color black() { return plexa_color_rgb(0, 0, 0); }

// The literal colour of a palette index; indices outside the palette are
// black.
plexa_color palette_color(int index, const plexa_context *ctx) {
  if (index < 0 || index >= PLEXA_PALETTE_SIZE || !ctx)
    return black();
  return plexa_resolve_color(index, ctx);
}

// The colour an escape names (p at its form feed, length its byte count), or
// false for an escape the reader does not write.
bool escape_color(const char *p, int length, const plexa_context *ctx, plexa_color *color) {
  // Form feed plus one two-byte character: the palette index is the code point less 128, so code
  // point 131 names entry 3.
  if (length == 3) {
    int cp = 0;
    if (plexa_label_decode_char(p + 1, &cp) != 2)
      return false;
    *color = palette_color(cp - 128, ctx);
    return true;
  }
  // Seven bytes are a form feed and two three-byte characters. Both lead bytes are checked before
  // anything is decoded, so other escapes of that length are turned away.
  const auto three_byte_lead = [](char c) { return (static_cast<unsigned char>(c) & 0xF0) == 0xE0; };
  if (length != 7 || !three_byte_lead(p[1]) || !three_byte_lead(p[4]))
    return false;
  int hi = 0, lo = 0;
  if (plexa_label_decode_char(p + 1, &hi) != 3 || plexa_label_decode_char(p + 4, &lo) != 3)
    return false;
  // Each character carries 12 bits above an offset of 0x800. 0x923 and 0xC56 give 0x123 and 0x456,
  // joined to 0x123456: red 0x12, green 0x34, blue 0x56.
  const uint32_t rgb = (static_cast<uint32_t>((hi - 0x800) & 0xFFF) << 12) |
                       static_cast<uint32_t>((lo - 0x800) & 0xFFF);
  *color = plexa_color_rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

// Walks the label once, remembering where each attribute was opened; a run is written only when it
// closes, so runs are ordered by their closing and not by their start. However the loop ends, the
// code at done closes what is still open and completes the offset table.
void scan_markup(const char *label, plexa_color label_color, const plexa_context *ctx,
                 bool first_line, ScanResult &out) {
  int bold = kNotOpen, italic = kNotOpen, underline = kNotOpen, colour = kNotOpen;
  plexa_color current = label_color;
  const char *p = label ? label : "";
  while (*p) {
    if (*p != plexa_label_escape_char) {
      int cp = 0;
      int n = plexa_label_decode_char(p, &cp);
      if (n == 0)
        break; // the NUL cuts a sequence short
      if (first_line && cp == '\n')
        break;
      append_code_point(out, cp);
      p += n;
      continue;
    }
    const int length = plexa_label_escape_length(p);
    if (length == 0)
      break; // the NUL comes inside the escape
    const int pos = static_cast<int>(out.text.size());
    switch (p[1]) {
    case 'B':
    case 'b':
      // A repeated escape keeps the earlier start, so nested openings give one run and a single
      // 'n' ends it.
      if (bold == kNotOpen)
        bold = pos;
      break;
    case 'I':
      if (italic == kNotOpen)
        italic = pos;
      break;
    case 'u':
      if (underline == kNotOpen)
        underline = pos;
      break;
    case 'n':
      // Bold is closed before italic, and build lets the later run win, so the order of these
      // calls decides the font where both apply. Colour is left alone; it has its own ending
      // escape.
      close_run(out, PLEXA_RUN_BOLD, bold, 0);
      close_run(out, PLEXA_RUN_ITALIC, italic, 0);
      close_run(out, PLEXA_RUN_UNDERLINE, underline, 0);
      break;
    case 'N':
      // A run opened in the label's own colour is not closed here. It goes on until a different
      // colour or the end of the text.
      if (current != label_color) {
        close_run(out, PLEXA_RUN_COLOR, colour, current);
        current = label_color;
      }
      break;
    case '-':
      if (first_line)
        goto done;
      // The rule takes up one real character, so pos, read before the append, is the position of
      // its line feed. Open attributes carry on across it.
      append_code_point(out, '\n');
      out.runs.push_back(PlexaTextRun{PLEXA_RUN_RULE, pos, 1, 0});
      ++out.hlines;
      break;
    default: {
      plexa_color c;
      if (!escape_color(p, length, ctx, &c))
        break; // skipped without effect
      // Naming the colour already in force leaves its run whole. If no colour run is open, one is
      // started even for the label's own colour.
      if (colour != kNotOpen && c == current)
        break;
      close_run(out, PLEXA_RUN_COLOR, colour, current);
      current = c;
      colour = pos;
      break;
    }
    }
    p += length;
  }
done:
  close_run(out, PLEXA_RUN_BOLD, bold, 0);
  close_run(out, PLEXA_RUN_ITALIC, italic, 0);
  close_run(out, PLEXA_RUN_UNDERLINE, underline, 0);
  close_run(out, PLEXA_RUN_COLOR, colour, current);
  // One extra entry holds the total byte count, so the end position of the text can be converted
  // like any other.
  out.byte_of_unit.push_back(static_cast<int>(out.utf8.size()));
}

bool is_black(plexa_color c) {
  return plexa_color_red(c) == 0 && plexa_color_green(c) == 0 && plexa_color_blue(c) == 0;
}

// Multiplying by 257 spreads 8 bits over Pango's 16-bit range exactly: 255 becomes 65535 and 0
// stays 0. The caller owns the attribute until a list takes it.
PangoAttribute *color_attribute(plexa_color c) {
  return pango_attr_foreground_new(static_cast<guint16>(plexa_color_red(c) * 257),
                                   static_cast<guint16>(plexa_color_green(c) * 257),
                                   static_cast<guint16>(plexa_color_blue(c) * 257));
}

// Prefers the stops already stored in the user data and reads the context's integers only when
// there is no such record. Returns null when there are no stops; otherwise the caller frees the
// array. Positions are in Pango units, so a stop at 36 points is stored as 36 * PANGO_SCALE.
PangoTabArray *tab_array(const plexa_context *ctx) {
  if (!ctx || !ctx->tab_stops)
    return nullptr;
  std::vector<float> stops;
  if (const PlexaUserData *ud = plexa_user_data(ctx))
    stops = ud->tabstops;
  else {
    plexa_vector_int_t *v = ctx->tab_stops;
    for (int i = 0; i < plexa_vector_int_size(v); ++i)
      stops.push_back(static_cast<float>(plexa_vector_int_table(v)[i]));
  }
  if (stops.empty())
    return nullptr;
  PangoTabArray *tabs = pango_tab_array_new(static_cast<int>(stops.size()), FALSE);
  for (size_t i = 0; i < stops.size(); ++i)
    pango_tab_array_set_tab(tabs, static_cast<int>(i), PANGO_TAB_LEFT,
                            static_cast<int>(std::lround(stops[i] * PANGO_SCALE)));
  return tabs;
}

} // namespace

// The offset table starts with its single end entry, so position queries work on the empty text
// before the first build.
PlexaTextStorage::PlexaTextStorage(PlexaTextSystem &system)
    : m_system(system), m_layout(pango_layout_new(system.pangoContext())),
      m_byteOfUnit{0}, m_fontsize(system.settings().normalFontSize) {}

PlexaTextStorage::~PlexaTextStorage() { g_object_unref(m_layout); }

// A storage passed in stays tied to the text system it was constructed with; system is used only
// when a new one is allocated. The caller owns the result.
PlexaTextStorage *PlexaTextStorage::configure(PlexaTextSystem &system, PlexaTextStorage *storage,
                                              const char *label, const char *font,
                                              plexa_color color, int mode, char ignore_colors,
                                              plexa_context *ctx, unsigned options) {
  if (!storage)
    storage = new PlexaTextStorage(system);
  storage->build(label, font, color, mode, ignore_colors, ctx, options);
  return storage;
}

void PlexaTextStorage::build(const char *label, const char *font, plexa_color color, int mode,
                             char ignore_colors, plexa_context *ctx, unsigned options) {
  const PlexaFontChoice &choice = m_system.chooseFont(font, ctx);
  m_fonts[0] = choice.base;
  m_fonts[1] = choice.bold;
  m_fonts[2] = choice.italic;
  m_labelColor = ctx ? plexa_resolve_color(color, ctx) : black();
  // Whatever does not resolve to a literal colour is drawn black, so the span colours below can be
  // compared and split into channels directly.
  if ((m_labelColor & 0xFF) != PLEXA_COLOR_LITERAL_TAG)
    m_labelColor = black();
  m_mode = mode;

  ScanResult scan;
  scan_markup(label, m_labelColor, ctx, (options & PLEXA_LABEL_FIRST_LINE) != 0, scan);
  m_text = std::move(scan.text);
  m_utf8 = std::move(scan.utf8);
  m_byteOfUnit = std::move(scan.byte_of_unit);
  m_runs = std::move(scan.runs);
  m_hlines = scan.hlines;
  m_fontsize = choice.size;

  // Runs are applied in the order written, each replacing what an earlier
  // one set over its range (so italic wins over bold where both are open).
  // Resolving them per character first gives spans that do not overlap,
  // which is what Pango's attribute list needs to show the same result.
  const size_t n = m_text.size();
  std::vector<unsigned char> font_of(n, 0), underline_of(n, 0), hline_of(n, 0), colored(n, 0);
  std::vector<plexa_color> color_of(n, m_labelColor);
  // A black label leaves its characters without a colour attribute, while any other label colour
  // marks them all.
  if (!is_black(m_labelColor))
    std::fill(colored.begin(), colored.end(), 1);
  for (const PlexaTextRun &r : m_runs) {
    for (int i = r.start; i < r.start + r.length; ++i) {
      switch (r.kind) {
      case PLEXA_RUN_BOLD: font_of[i] = 1; break;
      case PLEXA_RUN_ITALIC: font_of[i] = 2; break;
      case PLEXA_RUN_UNDERLINE: underline_of[i] = 1; break;
      case PLEXA_RUN_COLOR:
        // The colour runs remain in m_runs even when they are not applied here.
        if (!ignore_colors) {
          color_of[i] = r.color;
          colored[i] = 1;
        }
        break;
      case PLEXA_RUN_RULE: hline_of[i] = 1; break;
      }
    }
  }
  m_spans.clear();
  for (size_t i = 0; i < n; ++i) {
    // Uncoloured characters store colour 0, so neighbours compare equal and merge. The spans end
    // up sorted and cover the text without gaps, which attributesAt depends on.
    Span s{static_cast<int>(i),   static_cast<int>(i) + 1, font_of[i], colored[i] != 0,
           colored[i] ? color_of[i] : 0, underline_of[i] != 0, hline_of[i] != 0};
    if (!m_spans.empty()) {
      Span &last = m_spans.back();
      if (last.font == s.font && last.has_color == s.has_color && last.color == s.color &&
          last.underline == s.underline && last.hline == s.hline) {
        last.end = s.end;
        continue;
      }
    }
    m_spans.push_back(s);
  }

  PangoAttrList *attrs = pango_attr_list_new();
  const auto add = [&](PangoAttribute *a, int start, int end) {
    a->start_index = static_cast<guint>(m_byteOfUnit[start]);
    a->end_index = static_cast<guint>(m_byteOfUnit[end]);
    // The list takes ownership of the attribute, so it is not freed here.
    pango_attr_list_insert(attrs, a);
  };
  for (const Span &s : m_spans) {
    add(pango_attr_font_desc_new(m_fonts[s.font]), s.start, s.end);
    if (s.has_color)
      add(color_attribute(s.color), s.start, s.end);
    if (s.underline)
      add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), s.start, s.end);
  }

  // A rebuild may find the width and alignment of an earlier centred or right-aligned label. They
  // are reset first, so that the measurement below sees lines that are not wrapped.
  pango_layout_set_width(m_layout, -1);
  pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT);
  pango_layout_set_font_description(m_layout, choice.base);
  pango_layout_set_text(m_layout, m_utf8.c_str(), static_cast<int>(m_utf8.size()));
  pango_layout_set_attributes(m_layout, attrs);
  pango_attr_list_unref(attrs);
  PangoTabArray *tabs = tab_array(ctx);
  pango_layout_set_tabs(m_layout, tabs); // NULL restores the default tabs
  if (tabs)
    pango_tab_array_free(tabs);

  if (mode == PLEXA_TEXT_CENTER || mode == PLEXA_TEXT_RIGHT) {
    double x, y, w, h;
    usedRect(&x, &y, &w, &h);
    // Alignment needs a width to work within. Rounding outwards keeps the widest line from
    // wrapping: x = 0 and w = 40.3 give 41.
    const double width = std::ceil(x + w) - std::floor(x);
    pango_layout_set_width(m_layout, static_cast<int>(width) * PANGO_SCALE);
    pango_layout_set_alignment(m_layout,
                               mode == PLEXA_TEXT_CENTER ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
  }
}

const PangoFontDescription *PlexaTextStorage::baseFont() const { return m_fonts[0]; }

bool PlexaTextStorage::hlineAt(int index) const {
  if (index < 0 || index >= static_cast<int>(m_text.size()))
    return false;
  return attributesAt(index).hline;
}

PlexaTextAttributes PlexaTextStorage::attributesAt(int index) const {
  PlexaTextAttributes a;
  a.font = m_fonts[0];
  // Finds the first span ending after index: with spans 0-3 and 3-5, index 3 lands in the second.
  // A negative index would match the first span, hence the check below; outside the text the
  // answer is the base font with length 0.
  auto it = std::upper_bound(m_spans.begin(), m_spans.end(), index,
                             [](int i, const Span &s) { return i < s.end; });
  if (index < 0 || it == m_spans.end())
    return a;
  a.font = m_fonts[it->font];
  a.has_color = it->has_color;
  a.color = it->color;
  a.underline = it->underline;
  a.hline = it->hline;
  a.start = it->start;
  a.length = it->end - it->start;
  return a;
}

int PlexaTextStorage::byteIndex(int utf16_index) const {
  utf16_index = std::clamp(utf16_index, 0, static_cast<int>(m_text.size()));
  return m_byteOfUnit[utf16_index];
}

int PlexaTextStorage::utf16Index(int byte_index) const {
  // Takes the last unit whose offset is not beyond the byte. With offsets 0, 2, 2, 6, byte 4 first
  // gives unit 2, and the loop steps back to unit 1, the start of the pair.
  auto it = std::upper_bound(m_byteOfUnit.begin(), m_byteOfUnit.end(), byte_index);
  int i = static_cast<int>(it - m_byteOfUnit.begin()) - 1;
  if (i < 0)
    return 0;
  // Both units of a surrogate pair share one byte offset: the first is meant.
  while (i > 0 && m_byteOfUnit[i - 1] == m_byteOfUnit[i])
    --i;
  return i;
}

void PlexaTextStorage::usedRect(double *x, double *y, double *width, double *height) const {
  PangoRectangle logical;
  pango_layout_get_extents(m_layout, nullptr, &logical);
  *x = static_cast<double>(logical.x) / PANGO_SCALE;
  *y = static_cast<double>(logical.y) / PANGO_SCALE;
  *width = static_cast<double>(logical.width) / PANGO_SCALE;
  *height = static_cast<double>(logical.height) / PANGO_SCALE;
}
