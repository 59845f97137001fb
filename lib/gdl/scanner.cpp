// The scanner: tokens, comments, line markers, numbers, strings and label
// markup, with line and column counting.
#include "gdl/scanner.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "gdl/context.h"
#include "gdl/decoder.h"
#include "gdl/grammar.hpp"
#include "gdl/keywords.h"
#include "gdl/services.h"
#include "vakta/unicode.h"

namespace {

// Line markers are obeyed unless the parse running on this thread was started
// with them switched off.
thread_local int ignore_line_markers = 0;

bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(int c) {
  if (is_digit(c))
    return c - '0';
  return (c | 0x20) - 'a' + 10;
}
int ascii_lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Moves the position past the character c. Lines and columns saturate
// instead of wrapping on absurdly long texts.
void advance(plexa_context *ctx, int c) {
  int &column = ctx->source_column;
  switch (c) {
  case '\n':
    if (ctx->source_line < INT_MAX)
      ctx->source_line += 1;
    column = 0;
    break;
  case '\r':
    column = 0;
    break;
  case '\t':
    column = column <= INT_MAX - 8 ? column - column % 8 + 8 : INT_MAX;
    break;
  default:
    if (column < INT_MAX)
      column += 1;
    break;
  }
}

// Takes the next character: the look-ahead if there is one, else a direct
// read (whose failure, end of input or a malformed character, is answered as
// false). Then decodes the following character into the look-ahead (-1 when
// that fails: a malformed character there is reported and skipped).
//
// In the 8-bit, UTF-8 and automatic encodings a byte below 0x80 is the
// character of that code, whatever follows; such a byte is taken straight
// from the buffer, as the decoder would take it.
bool take(plexa_context *ctx, int *c) {
  int ch = ctx->lookahead;
  if (ch < 0 && !gdl_read_char(ctx, &ch))
    return false;
  const int at = ctx->buffer_position;
  if (ctx->buffer && at < ctx->buffer_length && ctx->buffer[at] < 0x80 &&
      ctx->encoding < PLEXA_ENCODING_UTF16BE) {
    ctx->lookahead = ctx->buffer[at];
    ctx->buffer_position = at + 1;
  } else {
    int next;
    ctx->lookahead = gdl_read_char(ctx, &next) ? next : -1;
  }
  advance(ctx, ch);
  *c = ch;
  return true;
}

// Comment bodies are read without look-ahead.
bool take_direct(plexa_context *ctx, int *c) {
  int ch;
  if (!gdl_read_char(ctx, &ch))
    return false;
  advance(ctx, ch);
  *c = ch;
  return true;
}

// Takes the look-ahead character without reading another one.
void consume_lookahead(plexa_context *ctx) {
  advance(ctx, ctx->lookahead);
  ctx->lookahead = -1;
}

int error_here(plexa_context *ctx, gdl_location *location) {
  location->first_line = location->last_line = ctx->source_line;
  location->first_column = location->last_column = ctx->source_column;
  return T_ERROR;
}

void mark_end(const plexa_context *ctx, gdl_location *location) {
  location->last_line = ctx->source_line;
  location->last_column = ctx->source_column;
}

void append_ascii(plexa_context *ctx, int c) {
  plexa_vector_char_append(ctx->token_text, static_cast<char>(c));
}

// Skips a block comment (after "/*") or a line comment (after "//").
bool skip_comment(plexa_context *ctx, bool block) {
  consume_lookahead(ctx);
  bool star = false;
  for (;;) {
    int c;
    if (!take_direct(ctx, &c))
      return false;
    if (block) {
      if (star && c == '/')
        return true;
      star = c == '*';
    } else if (c == '\n') {
      return true;
    }
  }
}

int scan_word(plexa_context *ctx, int first, gdl_location *location) {
  // The key: lower case, underscores dropped. Only ASCII letters continue a
  // word, and every keyword is ASCII. A key is gathered on the stack; one
  // longer than that goes on in the token text.
  char key[64];
  int length = 0;
  auto add = [&](int c) {
    if (length < static_cast<int>(sizeof key)) {
      key[length++] = static_cast<char>(c);
      return;
    }
    if (length == static_cast<int>(sizeof key)) {
      for (char k : key)
        append_ascii(ctx, k);
      length++;
    }
    append_ascii(ctx, c);
  };
  if (first != '_')
    add(ascii_lower(first));
  while (is_ascii_letter(ctx->lookahead) || ctx->lookahead == '_') {
    int c;
    take(ctx, &c);
    if (c != '_')
      add(ascii_lower(c));
  }
  mark_end(ctx, location);
  const bool on_stack = length <= static_cast<int>(sizeof key);
  const gdl_keyword *keyword =
      gdl_keyword_lookup(on_stack ? key : plexa_vector_char_table(ctx->token_text),
                         on_stack ? length : plexa_vector_char_size(ctx->token_text));
  if (keyword == nullptr)
    return error_here(ctx, location);
  return keyword->token;
}

void take_digits(plexa_context *ctx) {
  while (is_digit(ctx->lookahead)) {
    int c;
    take(ctx, &c);
    append_ascii(ctx, c);
  }
}

int scan_number(plexa_context *ctx, int first, gdl_token_value *value, gdl_location *location) {
  append_ascii(ctx, first);
  take_digits(ctx);
  bool fraction = false;
  if (ctx->lookahead == '.') {
    fraction = true;
    int c;
    take(ctx, &c);
    append_ascii(ctx, c);
    take_digits(ctx);
    // An exponent has no sign: "1.5e-3" is "1.5e" and "-3".
    if (ctx->lookahead == 'e' || ctx->lookahead == 'E') {
      take(ctx, &c);
      append_ascii(ctx, c);
      take_digits(ctx);
    }
  }
  mark_end(ctx, location);
  const char *text = plexa_vector_char_cstr(ctx->token_text);
  if (text == nullptr)
    text = "";
  const bool negative = first == '-';
  if (!fraction) {
    value->int_value = gdl_parse_int(ctx, text, 0);
    return negative && value->int_value == 0 ? T_NEGATIVE_INT_ZERO : T_INT;
  }
  value->double_value = gdl_parse_float(ctx, text);
  if (negative && value->double_value == 0) {
    value->double_value = 0.0;
    return T_NEGATIVE_FLOAT_ZERO;
  }
  return T_FLOAT;
}

int scan_string(plexa_context *ctx, gdl_token_value *value, gdl_location *location) {
  // A string of ASCII characters without markup is its own label text: its
  // characters go straight to the token text. At the first other character
  // those before it move to the code points, and the string is converted
  // when it ends.
  bool plain = true;
  for (;;) {
    int c;
    if (!take(ctx, &c))
      return error_here(ctx, location);
    if (c == '"')
      break;
    if (c == '\r')
      continue;
    if (c == '\\') {
      if (!take(ctx, &c))
        return error_here(ctx, location);
      switch (c) {
      case 'a':
        c = 0x07;
        break;
      case 'b':
        c = 0x08;
        break;
      case 'f':
        c = 0x0C;
        break;
      case 'n':
        c = 0x0A;
        break;
      case 't':
        c = 0x09;
        break;
      case 'v':
        c = 0x0B;
        break;
      case 'r':
      case '\r':
        continue;
      default:
        break;
      }
    }
    if (plain) {
      if (c < 0x80 && c != GDL_MARKUP) {
        append_ascii(ctx, c);
        continue;
      }
      const char *before = plexa_vector_char_table(ctx->token_text);
      const int count = plexa_vector_char_size(ctx->token_text);
      for (int i = 0; i < count; i++)
        plexa_vector_int_append(ctx->string_chars, static_cast<unsigned char>(before[i]));
      plexa_vector_char_clear_noshrink(ctx->token_text);
      plain = false;
    }
    plexa_vector_int_append(ctx->string_chars, c);
  }
  mark_end(ctx, location);
  if (!plain)
    gdl_string_to_label(ctx->token_text, plexa_vector_int_table(ctx->string_chars),
                        plexa_vector_int_size(ctx->string_chars));
  const char *text = plexa_vector_char_cstr(ctx->token_text);
  // A null value (no memory) makes the grammar stop the parse.
  value->text_value = text != nullptr ? plexa_symtab_intern(ctx, text) : nullptr;
  return T_STRING;
}

int scan_color(plexa_context *ctx, gdl_token_value *value, gdl_location *location) {
  for (int i = 0; i < 6; ++i) {
    if (!is_hex_digit(ctx->lookahead))
      return error_here(ctx, location);
    int c;
    take(ctx, &c);
    append_ascii(ctx, c);
  }
  mark_end(ctx, location);
  const char *digits = plexa_vector_char_cstr(ctx->token_text);
  value->int_value = digits != nullptr ? gdl_parse_int(ctx, digits, 16) : 0;
  return T_RGB_VAL;
}

// A line that begins with '#' (and is no colour literal): collected up to the
// line feed and handed to the line-marker interpretation.
bool scan_hash_line(plexa_context *ctx) {
  append_ascii(ctx, '#');
  for (;;) {
    int c;
    if (!take(ctx, &c))
      return false;
    if (c == '\n')
      break;
    plexa_utf8_append(ctx->token_text, c);
  }
  const char *text = plexa_vector_char_cstr(ctx->token_text);
  if (text != nullptr)
    gdl_line_marker(ctx, text);
  return true;
}

locale_t c_numeric_locale() {
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

} // namespace

void gdl_set_ignore_line_markers(int ignore) { ignore_line_markers = ignore != 0; }

int yylex(gdl_token_value *value, gdl_location *location, plexa_context *ctx) {
  for (;;) {
    plexa_vector_char_clear_noshrink(ctx->token_text);
    plexa_vector_int_clear_noshrink(ctx->string_chars);
    // Blanks between tokens are passed over here; a token's place is that of
    // its first character.
    int c;
    do {
      if (!take(ctx, &c))
        return error_here(ctx, location);
    } while (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == 0xFEFF);
    location->first_line = location->last_line = ctx->source_line;
    location->first_column = location->last_column = ctx->source_column;
    switch (c) {
    case '\n':
    case '\r':
    case '\t':
    case ' ':
    case 0xFEFF:
      continue;
    case '/':
      if (ctx->lookahead == '*' || ctx->lookahead == '/') {
        if (!skip_comment(ctx, ctx->lookahead == '*'))
          return error_here(ctx, location);
        continue;
      }
      return error_here(ctx, location);
    case ':':
    case '{':
    case '}':
    case '[':
    case ']':
    case '.':
    case '%':
    case '*':
      return c;
    case '"':
      return scan_string(ctx, value, location);
    case '#':
      if (is_hex_digit(ctx->lookahead))
        return scan_color(ctx, value, location);
      if (!scan_hash_line(ctx))
        return error_here(ctx, location);
      continue;
    case '-':
      if (!is_digit(ctx->lookahead))
        return '-';
      return scan_number(ctx, c, value, location);
    case '+':
      return scan_number(ctx, c, value, location);
    default:
      break;
    }
    if (is_digit(c))
      return scan_number(ctx, c, value, location);
    if (is_ascii_letter(c) || c == '_')
      return scan_word(ctx, c, location);
    report_message(ctx, PLEXA_MSG_FATAL, ctx->source_line, "Illegal character U+%04X.",
                   static_cast<unsigned>(c));
    return error_here(ctx, location);
  }
}

void gdl_string_to_label(plexa_vector_char_t *out, const int *cp, int count) {
  int i = 0;
  auto at = [&](int k) { return k < count ? cp[k] : -1; };
  while (i < count) {
    const int c = cp[i++];
    if (c != GDL_MARKUP) {
      plexa_utf8_append(out, c);
      continue;
    }
    const int next = at(i);
    if (next == 'i') {
      // A character by its decimal code: "\fi065" is "A".
      ++i;
      int n = 0;
      for (int digits = 0; digits < 3 && is_digit(at(i)); ++digits)
        n = n * 10 + (cp[i++] - '0');
      int ch;
      if (n == 142)
        ch = 0x22A5;
      else if (n == 143)
        ch = 0x22A4;
      else if (n == 0 || n == GDL_MARKUP)
        // A form feed written this way would introduce markup that is not
        // there; it reads as a blank like code 0.
        ch = 0x20;
      else
        ch = n;
      plexa_utf8_append(out, ch);
    } else if (next > 0 && next < 0x80 && strchr("nNubBI-", next) != nullptr) {
      // Style letter or rule: the letter follows as an ordinary character.
      plexa_utf8_append(out, GDL_MARKUP);
    } else if (next == '#') {
      ++i;
      unsigned v = 0;
      for (int digits = 0; digits < 6 && is_hex_digit(at(i)); ++digits)
        v = (v << 4) | static_cast<unsigned>(hex_value(cp[i++]));
      plexa_utf8_append(out, GDL_MARKUP);
      plexa_utf8_append(out, GDL_MARKUP_RGB_BASE + static_cast<int>(v >> 12));
      plexa_utf8_append(out, GDL_MARKUP_RGB_BASE + static_cast<int>(v & 0xFFF));
    } else {
      // A palette colour 0 to 99 (0 when no digit follows).
      int n = 0;
      for (int digits = 0; digits < 2 && is_digit(at(i)); ++digits)
        n = n * 10 + (cp[i++] - '0');
      plexa_utf8_append(out, GDL_MARKUP);
      plexa_utf8_append(out, GDL_MARKUP_COLOR_BASE + n);
    }
  }
}

int gdl_line_marker(plexa_context *ctx, const char *text) {
  const char *p = text;
  if (*p == '#')
    ++p;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\f' || *p == '\v')
    ++p;
  if (strncmp(p, "pragma", 6) == 0)
    return 1;
  if (ignore_line_markers)
    return 1;
  const char *quote = strchr(text, '"');
  const char *digit = text;
  while (*digit != '\0' && !is_digit(*digit))
    ++digit;
  if (*digit != '\0' && (quote == nullptr || digit < quote)) {
    // The number of the next line, kept below INT_MAX so that counting the
    // following lines cannot overflow.
    errno = 0;
    long line = strtol(digit, nullptr, 10);
    if (line > INT_MAX - 1 || errno == ERANGE)
      line = INT_MAX - 1;
    ctx->source_line = static_cast<int>(line);
    ctx->source_column = 0;
  }
  if (quote != nullptr) {
    const char *name = quote + 1;
    const char *end = strchr(name, '"');
    const size_t length = end != nullptr ? static_cast<size_t>(end - name) : strlen(name);
    char *copy = static_cast<char *>(malloc(length + 1));
    if (copy != nullptr) {
      memcpy(copy, name, length);
      copy[length] = '\0';
      const char *file = plexa_symtab_intern_owned(ctx, copy);
      if (file != nullptr)
        ctx->current_file = file;
    }
  }
  return 1;
}

int32_t gdl_parse_int(plexa_context *ctx, const char *text, int base) {
  const int bases[2] = {base == 0 ? 10 : base, 16};
  const int tries = base == 0 ? 2 : 1;
  for (int t = 0; t < tries; ++t) {
    char *end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, bases[t]);
    if (end != text && *end == '\0') {
      if (v > INT32_MAX)
        return INT32_MAX;
      if (v < INT32_MIN)
        return INT32_MIN;
      return static_cast<int32_t>(v);
    }
  }
  report_message(ctx, PLEXA_MSG_ERROR, ctx->source_line, "Error in integer number convertion '%s'.",
                 text);
  return 0;
}

double gdl_parse_float(plexa_context *ctx, const char *text) {
  char *end = nullptr;
  const locale_t c_locale = c_numeric_locale();
  const double v =
      c_locale != static_cast<locale_t>(0) ? strtod_l(text, &end, c_locale) : strtod(text, &end);
  if (end == text || *end != '\0')
    report_message(ctx, PLEXA_MSG_ERROR, ctx->source_line,
                   "Error in floating-point number convertion '%s'.", text);
  return v;
}
