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

struct plexa_context;

// Decodes the character at buffer_position into *out and advances past it.
// Answers 1 with the code point; 0 at the end of the buffer (*out = -1, also
// when the buffer ends inside a character); 0 after reporting a malformed or
// illegal character (*out not written, its bytes consumed).
int gdl_read_char(plexa_context *ctx, int *out);
