// A label's text made ready for measuring and drawing: the label markup of
// the library (form-feed escapes for bold, italic, underline, colours and
// horizontal rules) read into plain text with attribute runs, laid out in one
// unbounded PangoLayout.
//
// Positions in the runs and queries count UTF-16 units of the text, as the
// label's character positions do everywhere in the viewer; Pango itself is
// given UTF-8 byte offsets.
#pragma once

#include <pango/pango.h>

#include <string>
#include <vector>

#include "gdl/records.h"

struct plexa_context;
class PlexaTextSystem;

// Kinds of the attribute runs the markup scan writes.
enum PlexaTextRunKind {
  PLEXA_RUN_BOLD = 0,
  PLEXA_RUN_ITALIC = 1,
  PLEXA_RUN_UNDERLINE = 2,
  PLEXA_RUN_COLOR = 4,
  PLEXA_RUN_RULE = 5, // the line feed of a horizontal rule (the PlexaHLine attribute)
};

struct PlexaTextRun {
  int kind;          // PlexaTextRunKind
  int start;         // UTF-16 position
  int length;        // UTF-16 units, at least 1
  plexa_color color; // literal colour of a PLEXA_RUN_COLOR run, else 0
};

// Options of a build beside the text mode and the colour switch.
enum : unsigned {
  // Build only up to the first line end (a line feed or a rule), leaving it
  // out: the label's first line without interning it.
  PLEXA_LABEL_FIRST_LINE = 0x100,
};

// The attributes in force at one position, and the range over which they
// stay the same.
struct PlexaTextAttributes {
  const PangoFontDescription *font = nullptr; // base, bold or italic font
  bool has_color = false;                     // false: the default (black)
  plexa_color color = 0;                      // literal colour when has_color
  bool underline = false;
  bool hline = false;
  int start = 0; // effective range, UTF-16 positions
  int length = 0;
};

class PlexaTextStorage {
public:
  explicit PlexaTextStorage(PlexaTextSystem &system);
  ~PlexaTextStorage();
  PlexaTextStorage(const PlexaTextStorage &) = delete;
  PlexaTextStorage &operator=(const PlexaTextStorage &) = delete;

  // Builds a storage for the label, or rebuilds the given one in place.
  // label: label markup (NULL reads as empty); font: the font text, NULL for
  // the default font; color: a plexa_color (palette index or literal);
  // mode: plexa_text_mode (1 centres and 3 right-aligns the lines within the
  // widest line); ignore_colors: the colour escapes are left unapplied (the
  // label's own colour still applies); options: PLEXA_LABEL_FIRST_LINE.
  // ctx gives the palette, the tab stops and the message list of an unknown
  // font; it may be NULL (black palette, no tab stops, no warning).
  static PlexaTextStorage *configure(PlexaTextSystem &system, PlexaTextStorage *storage,
                                     const char *label, const char *font, plexa_color color,
                                     int mode, char ignore_colors, plexa_context *ctx,
                                     unsigned options = 0);

  PangoLayout *layout() const { return m_layout; }
  const std::u16string &string() const { return m_text; }
  const std::string &utf8() const { return m_utf8; }
  const std::vector<PlexaTextRun> &runs() const { return m_runs; }
  float fontsize() const { return m_fontsize; }
  int hlines() const { return m_hlines; }
  int textMode() const { return m_mode; }
  // The label's own colour (resolved to a literal colour).
  plexa_color labelColor() const { return m_labelColor; }
  const PangoFontDescription *baseFont() const;

  // Whether the character at the UTF-16 position is a rule's line feed.
  bool hlineAt(int index) const;
  PlexaTextAttributes attributesAt(int index) const;

  // Byte offset in utf8() of a UTF-16 position (0 ... length), and back (a
  // byte inside a character gives that character's position).
  int byteIndex(int utf16_index) const;
  int utf16Index(int byte_index) const;

  // The laid-out text's logical rectangle in points.
  void usedRect(double *x, double *y, double *width, double *height) const;

private:
  struct Span {
    int start, end; // UTF-16
    int font;       // 0 base, 1 bold, 2 italic
    bool has_color;
    plexa_color color;
    bool underline;
    bool hline;
  };

  void build(const char *label, const char *font, plexa_color color, int mode, char ignore_colors,
             plexa_context *ctx, unsigned options);

  PlexaTextSystem &m_system;
  PangoLayout *m_layout;
  std::u16string m_text;
  std::string m_utf8;
  std::vector<int> m_byteOfUnit; // m_text.size() + 1 entries
  std::vector<PlexaTextRun> m_runs;
  std::vector<Span> m_spans;
  const PangoFontDescription *m_fonts[3] = {nullptr, nullptr, nullptr};
  float m_fontsize;
  int m_hlines = 0;
  int m_mode = 0;
  plexa_color m_labelColor = 0;
};
