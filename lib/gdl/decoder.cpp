// The character decoder: bytes of the context's buffer to code points.
#include "gdl/decoder.h"

#include "gdl/context.h"
#include "gdl/services.h"

namespace {

// The readers below answer with one of these. gdl_read_char returns 0 for both kEnd and kBad, but
// writes -1 to *out only for kEnd; with kBad the message is already reported and *out stays
// untouched. Every reader moves buffer_position forward before it answers, so a caller that goes
// on after a bad character still makes progress.
enum read_result { kChar, kEnd, kBad };

constexpr unsigned kMaxCodePoint = 0x10FFFF;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The number of continuation bytes a UTF-8 lead byte announces, -1 for a
// byte that leads no sequence.
int continuation_count(unsigned char b) {
  if (b <= 0x7F)
    return 0;
  if ((b & 0xE0) == 0xC0)
    return 1;
  if ((b & 0xF0) == 0xE0)
    return 2;
  if ((b & 0xF8) == 0xF0)
    return 3;
  // Reached by 0x80 to 0xBF, which can only continue a sequence, and by 0xF8 to 0xFF.
  return -1;
}

// The value of a UTF-8 sequence of 2 to 4 bytes (lead byte and continuation
// bytes already checked or not: only their payload bits are taken).
unsigned sequence_value(const unsigned char *s, int length) {
  // Indexed by length; entries 0 and 1 are fillers, since callers handle single bytes themselves.
  // For C3 A9 the lead gives 0x03, shifted to 0xC0, and the second byte adds 0x29, which makes
  // 0xE9.
  static const unsigned char lead_mask[] = {0, 0, 0x1F, 0x0F, 0x07};
  unsigned v = s[0] & lead_mask[length];
  for (int i = 1; i < length; ++i)
    v = (v << 6) | (s[i] & 0x3Fu);
  return v;
}

// Below this value a sequence of the given length is overlong.
unsigned sequence_minimum(int length) {
  static const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  return minimum[length];
}

void report_sequence(plexa_context *ctx, const char *what, const unsigned char *s, int length) {
  const int line = ctx->source_line;
  // The format string fixes the number of arguments, so each length needs a call of its own. The
  // caller must have made sure that all length bytes lie inside the buffer.
  switch (length) {
  case 1:
    report_message(ctx, PLEXA_MSG_FATAL, line, "%s UTF-8 encoding <%02X>.", what, s[0]);
    break;
  case 2:
    report_message(ctx, PLEXA_MSG_FATAL, line, "%s UTF-8 encoding <%02X %02X>.", what, s[0], s[1]);
    break;
  case 3:
    report_message(ctx, PLEXA_MSG_FATAL, line, "%s UTF-8 encoding <%02X %02X %02X>.", what, s[0],
                   s[1], s[2]);
    break;
  default:
    report_message(ctx, PLEXA_MSG_FATAL, line, "%s UTF-8 encoding <%02X %02X %02X %02X>.", what,
                   s[0], s[1], s[2], s[3]);
    break;
  }
}

read_result read_utf8(plexa_context *ctx, unsigned *out) {
  const unsigned char *s = ctx->buffer + ctx->buffer_position;
  const int more = continuation_count(s[0]);
  if (more == 0) {
    ctx->buffer_position += 1;
    *out = s[0];
    return kChar;
  }
  // Only this one byte is dropped, so decoding resumes at the very next byte.
  if (more < 0) {
    ctx->buffer_position += 1;
    report_sequence(ctx, "Illegal", s, 1);
    return kBad;
  }
  const int length = more + 1;
  // This test must come before the loop, which reads up to s[length - 1]. Moving to the end of the
  // buffer makes the next call answer end of input as well.
  if (ctx->buffer_length - ctx->buffer_position < length) {
    ctx->buffer_position = ctx->buffer_length;
    return kEnd;
  }
  // The whole announced length is consumed before its bytes are checked: E2 41 42 is reported as
  // one illegal sequence and both letters go with it. The pointer s still marks the start of the
  // sequence for the message.
  ctx->buffer_position += length;
  for (int i = 1; i < length; ++i) {
    if (!is_continuation(s[i])) {
      report_sequence(ctx, "Illegal", s, length);
      return kBad;
    }
  }
  const unsigned v = sequence_value(s, length);
  if (v < sequence_minimum(length)) {
    report_sequence(ctx, "Overlong", s, length);
    return kBad;
  }
  *out = v;
  return kChar;
}

// Automatic mode: ASCII as it is; the first byte above 0x7F decides for good.
read_result read_automatic(plexa_context *ctx, unsigned *out) {
  const unsigned char *s = ctx->buffer + ctx->buffer_position;
  if (s[0] <= 0x7F) {
    ctx->buffer_position += 1;
    *out = s[0];
    return kChar;
  }
  const int more = continuation_count(s[0]);
  const int length = more + 1;
  // The length test guards the look-ahead in the loop. A sequence cut short by the end of the
  // buffer therefore counts as 8-bit here, whereas read_utf8 drops it.
  bool utf8 = more > 0 && ctx->buffer_length - ctx->buffer_position >= length;
  for (int i = 1; utf8 && i < length; ++i)
    utf8 = is_continuation(s[i]);
  // An overlong form does not count as UTF-8. A surrogate does: ED A0 80 switches the context to
  // UTF-8, and gdl_read_char then rejects the value.
  if (utf8 && sequence_value(s, length) >= sequence_minimum(length)) {
    ctx->encoding = PLEXA_ENCODING_UTF8;
    ctx->buffer_position += length;
    *out = sequence_value(s, length);
    return kChar;
  }
  // Only the first byte is consumed; the bytes looked at ahead are read again, one by one, by
  // later calls.
  ctx->encoding = PLEXA_ENCODING_LATIN1;
  ctx->buffer_position += 1;
  *out = s[0];
  return kChar;
}

// Reads `count` bytes as one unit in the given byte order; false (and the
// rest of the buffer consumed) when fewer are left.
bool read_unit(plexa_context *ctx, int count, bool big_endian, unsigned *unit) {
  if (ctx->buffer_length - ctx->buffer_position < count) {
    ctx->buffer_position = ctx->buffer_length;
    return false;
  }
  const unsigned char *s = ctx->buffer + ctx->buffer_position;
  unsigned v = 0;
  for (int i = 0; i < count; ++i) {
    // The most significant byte is taken first in either order: for 3D D8 in little-endian, s[1]
    // and then s[0] give 0xD83D.
    const unsigned byte = s[big_endian ? i : count - 1 - i];
    v = (v << 8) | byte;
  }
  ctx->buffer_position += count;
  *unit = v;
  return true;
}

read_result read_utf16(plexa_context *ctx, bool big_endian, unsigned *out) {
  unsigned first;
  if (!read_unit(ctx, 2, big_endian, &first))
    return kEnd;
  if (first < 0xD800 || first > 0xDFFF) {
    *out = first;
    return kChar;
  }
  unsigned second;
  if (!read_unit(ctx, 2, big_endian, &second))
    return kEnd;
  // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A low surrogate in first place, or a high
  // one without a low one after it, falls through to the message with both units consumed.
  if (first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF) {
    *out = 0x10000 + ((first & 0x3FF) << 10) + (second & 0x3FF);
    return kChar;
  }
  report_message(ctx, PLEXA_MSG_FATAL, ctx->source_line, "Illegal UTF-16 encoding U+%04X U+%04X.",
                 first, second);
  return kBad;
}

} // namespace

int gdl_read_char(plexa_context *ctx, int *out) {
  // The readers look at s[0] without a test of their own and rely on at least one byte being left.
  if (ctx->buffer == nullptr || ctx->buffer_position >= ctx->buffer_length) {
    *out = -1;
    return 0;
  }
  unsigned v = 0;
  read_result r;
  switch (ctx->encoding) {
  case PLEXA_ENCODING_AUTOMATIC:
    r = read_automatic(ctx, &v);
    break;
  case PLEXA_ENCODING_UTF8:
    r = read_utf8(ctx, &v);
    break;
  case PLEXA_ENCODING_UTF16BE:
  case PLEXA_ENCODING_UTF16LE:
    r = read_utf16(ctx, ctx->encoding == PLEXA_ENCODING_UTF16BE, &v);
    break;
  case PLEXA_ENCODING_UTF32BE:
  case PLEXA_ENCODING_UTF32LE:
    r = read_unit(ctx, 4, ctx->encoding == PLEXA_ENCODING_UTF32BE, &v) ? kChar : kEnd;
    break;
  default: // 8-bit, and every code not listed
    v = ctx->buffer[ctx->buffer_position++];
    r = kChar;
    break;
  }
  if (r == kEnd) {
    *out = -1;
    return 0;
  }
  if (r == kBad)
    return 0;
  // Compared while still unsigned, because a UTF-32 unit can exceed the range of int.
  if (v > kMaxCodePoint) {
    report_message(ctx, PLEXA_MSG_FATAL, ctx->source_line, "Illegal Unicode character code U+%04X.",
                   v);
    return 0;
  }
  // Catches surrogates from UTF-8 and UTF-32; read_utf16 has already paired or rejected its own.
  if (v >= 0xD800 && v <= 0xDFFF) {
    report_message(ctx, PLEXA_MSG_FATAL, ctx->source_line, "Illegal Unicode surrogate U+%04X.", v);
    return 0;
  }
  *out = static_cast<int>(v);
  return 1;
}
