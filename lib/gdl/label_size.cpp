// Fixed-cell label measuring and the markup reading it shares with the label
// text forms.

#include "gdl/label_size.h"

#include "vakta/unicode.h"

namespace {

constexpr int kCellWidth = 8;
constexpr int kLineHeight = 16;
constexpr int kRuleHeight = 14;
constexpr int kTabWidth = 64;  // units
constexpr int kTabColumns = 8; // columns

// Bytes that take no room: bell, backspace, vertical tab, carriage return.
bool is_skipped_control(unsigned char b) { return b == 7 || b == 8 || b == 11 || b == 13; }

// The walk both measurements share. on_line_end(width) closes a line (at a
// line feed or a rule), on_char(cp) reports a character, on_tab() a tab;
// the walk ends at the NUL or at a sequence it cuts short.
template <typename Tab, typename Char, typename LineEnd>
void walk_label(const char *label, Tab on_tab, Char on_char, LineEnd on_line_end) {
  if (label == nullptr)
    return;
  const char *p = label;
  while (*p != '\0') {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (is_skipped_control(b)) {
      ++p;
    } else if (b == '\t') {
      on_tab();
      ++p;
    } else if (b == '\n') {
      on_line_end(false);
      ++p;
    } else if (b == static_cast<unsigned char>(plexa_label_escape_char)) {
      const int n = plexa_label_escape_length(p);
      if (n == 0)
        return;
      if (p[1] == plexa_label_rule_letter)
        on_line_end(true);
      p += n;
    } else {
      int cp = 0;
      const int n = plexa_label_decode_char(p, &cp);
      if (n == 0)
        return;
      on_char(cp);
      p += n;
    }
  }
}

} // namespace

bool plexa_label_is_style_letter(char c) {
  return c == 'n' || c == 'N' || c == 'u' || c == 'b' || c == 'B' || c == 'I';
}

int plexa_label_escape_length(const char *p) {
  const char next = p[1];
  int n;
  if (plexa_label_is_style_letter(next) || next == plexa_label_rule_letter)
    n = 2;
  else if ((static_cast<unsigned char>(next) & 0xE0) == 0xC0)
    n = 3;
  else
    n = 7;
  // A label may end inside an escape (a text cut to a byte count, say): the
  // escape must not run past the terminating NUL.
  for (int i = 1; i < n; ++i)
    if (p[i] == '\0')
      return 0;
  return n;
}

int plexa_label_decode_char(const char *p, int *code_point) {
  const unsigned char b = static_cast<unsigned char>(p[0]);
  int n;
  int cp;
  if ((b & 0xE0) == 0xC0) {
    n = 2;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4;
    cp = b & 0x07;
  } else {
    *code_point = b;
    return 1;
  }
  for (int i = 1; i < n; ++i) {
    if (p[i] == '\0')
      return 0;
    cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
  }
  *code_point = cp;
  return n;
}

void plexa_label_size(const char *label, int *width, int *height, int ignore_rules) {
  int w = 0;
  int widest = 0;
  int lines = 1;
  int rules = 0;
  walk_label(
      label, [&] { w = (w + kTabWidth) / kTabWidth * kTabWidth; },
      [&](int cp) {
        if (!plexa_is_combining_mark(cp))
          w += kCellWidth;
      },
      [&](bool is_rule) {
        if (is_rule)
          ++rules;
        if (w > widest)
          widest = w;
        w = 0;
        ++lines;
      });
  if (w > widest)
    widest = w;
  *width = widest;
  *height = lines * kLineHeight + (ignore_rules != 0 ? 0 : rules * kRuleHeight);
}

int plexa_label_line_lengths(const char *label, plexa_vector_int_t *lengths) {
  int w = 0;
  int longest = 0;
  auto end_line = [&](bool) {
    plexa_vector_int_append(lengths, w);
    if (w > longest)
      longest = w;
    w = 0;
  };
  walk_label(
      label, [&] { w = (w + kTabColumns) / kTabColumns * kTabColumns; },
      [&](int cp) {
        if (!plexa_is_combining_mark(cp))
          ++w;
      },
      end_line);
  end_line(false);
  return longest;
}
