// The scanner of the GDL reader: characters to tokens.
//
// yylex takes characters from the decoder (gdl/decoder.h) with one character
// of look-ahead in the context, skips white space, comments and lines that
// begin with '#' (line markers and pragmas), counts lines and columns, and
// answers punctuation, keywords (gdl/keywords.h), numbers, strings and colour
// literals. Strings are converted to the library's label text: UTF-8 with
// form-feed label markup. Whenever the scanner cannot go on it answers
// T_ERROR, which no production accepts, so the parse ends with its one
// parse-error message at the position the scanner stopped at.
#pragma once

#include <cstdint>

#include "gdl/stree.h"
#include "vakta/vector.h"

struct plexa_context;

// The next token: its number (a character code for punctuation, else the
// parser's token number), *value for valued tokens, *location always.
int yylex(gdl_token_value *value, gdl_location *location, plexa_context *ctx);

// Interprets the text of a line that begins with '#': a C-preprocessor line
// marker ("# 12 \"parts.gdl\"", "#line 12") sets the number of the next line
// and the file named in messages; "#pragma" lines, and every line while line
// markers are switched off, are ignored. Answers 1.
int gdl_line_marker(plexa_context *ctx, const char *text);

// Whether line markers are obeyed in the parses of the calling thread: the
// parse entry sets it for the duration of one parse.
void gdl_set_ignore_line_markers(int ignore);

// The 32-bit value of a number text: base 0 tries decimal, then hexadecimal;
// other bases as given. Values beyond the 32-bit range saturate. A text that
// is not consumed whole reports "Error in integer number convertion" (level
// 2) and gives 0.
int32_t gdl_parse_int(plexa_context *ctx, const char *text, int base);

// The value of a floating-point number text, '.' being the decimal point
// whatever the locale. A text that is not consumed whole reports "Error in
// floating-point number convertion" (level 2) and gives what was converted.
double gdl_parse_float(plexa_context *ctx, const char *text);

// Label markup (the form feed and what follows it, as written by the scanner):
//   FF, then 'n' 'N' 'u' 'b' 'B' 'I'   a style letter
//   FF, then '-'                       a horizontal rule
//   FF, then U+0080 + n                palette colour n, 0 to 99
//   FF, then U+0800 + (rgb >> 12), U+0800 + (rgb & 0xFFF)   RGB colour
// A form feed in the text is always followed by one of these.
enum : int {
  GDL_MARKUP = 0x0C,
  GDL_MARKUP_COLOR_BASE = 0x80,
  GDL_MARKUP_RGB_BASE = 0x800,
};

// Appends the label text of a GDL string's code points (escapes already
// resolved) to out: UTF-8, with every form feed and what follows it rewritten
// as label markup.
void gdl_string_to_label(plexa_vector_char_t *out, const int *code_points, int count);
