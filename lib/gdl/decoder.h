// The character decoder of the GDL reader.
//
// Decodes one character (a Unicode code point) at a time from the context's
// buffer in the context's text encoding (plexa_text_encoding, gdl/records.h):
// 8-bit, UTF-8, UTF-16 and UTF-32 in both byte orders, and the automatic mode
// that reads 8-bit until the first byte above 0x7F and then settles on UTF-8
// when that byte starts a well-formed sequence, else on 8-bit. Malformed input
// is reported at level 3 and skipped whole; a character cut short by the end
// of the buffer is dropped silently.
#pragma once

#include <cstddef>

struct plexa_context;

// Decodes the character at buffer_position into *out and advances past it.
// Answers 1 with the code point; 0 at the end of the buffer (*out = -1, also
// when the buffer ends inside a character); 0 after reporting a malformed or
// illegal character (*out not written, its bytes consumed).
int gdl_read_char(plexa_context *ctx, int *out);

// The encoding that a byte-order mark at the start of the bytes selects, or
// default_encoding when there is none: EF BB BF UTF-8, FF FE 00 00 UTF-32LE,
// FF FE UTF-16LE, FE FF UTF-16BE, 00 00 FE FF UTF-32BE. The mark stays in the
// text; the scanner skips U+FEFF.
int gdl_encoding_from_bom(const unsigned char *bytes, size_t length, int default_encoding);
