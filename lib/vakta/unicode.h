#pragma once
// Unicode text: UTF-8 and UTF-16 encoding, a lax UTF-8 decoder, canonical
// combining classes, compatibility decomposition (NFKD) and full case folding.
//
// Code points are signed 32-bit integers and are never validated: surrogates
// and values above 0x10FFFF encode like any other value. All character data are
// those of Unicode 4.1.0 (generated into unicode_tables.inc by
// tools/gen_unicode_tables.py). There is no composition step: normalised text
// stays decomposed.

#include <cstdint>

#include "vakta/vector.h"

// Appends the UTF-8 form of cp, one byte at a time (values up to 0x7F, negative
// ones included, as their low byte).
void plexa_utf8_append(plexa_vector_char_t *out, int cp);

// Appends cp as one 16-bit unit, or as a surrogate pair above 0xFFFF.
void plexa_utf16_append(plexa_vector_ushort_t *out, int cp);

// Canonical combining class, 0 to 255 (0 for starters and negative values).
int plexa_combining_class(int cp);
bool plexa_is_combining_mark(int cp);

// Comparator of the canonical reordering: class(*a) - class(*b) when both
// classes are non-zero, else 0.
int plexa_combining_class_compare(const int *a, const int *b);

// Normalises the code points of cps, up to the first one that is 0 or
// negative: full compatibility decomposition, canonical reordering, then (fold
// non-zero) full case folding. Afterwards cps holds the result; the UTF-8 form
// of every result code point is appended to out, which is emptied first when
// clear is non-zero. out gets no terminating NUL.
void plexa_normalize_codepoints(plexa_vector_char_t *out, plexa_vector_int_t *cps, int clear,
                                int fold);

// Decodes the NUL-terminated UTF-8 text (laxly: a byte that starts no sequence
// is the code point of its own value, continuation bytes give their low six
// bits unchecked) and normalises it as plexa_normalize_codepoints does. A
// sequence that the terminating NUL cuts short ends the text; nothing behind
// the NUL is read. A NULL text is an empty one.
void plexa_normalize_utf8(plexa_vector_char_t *out, const char *text, int clear, int fold);

// The decoder on its own: appends the code points of the NUL-terminated text
// to cps (same rules as above). Answers the vector operations' last status.
int plexa_utf8_decode(plexa_vector_int_t *cps, const char *text);

// ---------------------------------------------------------------------------
// Decomposition tables (constant data, Unicode 4.1.0).
//
// Every block of 128 code points that holds a decomposable code point (Hangul
// syllables excepted: they decompose by arithmetic) has its entry in
// plexa_decomp_blocks at (block * 5) mod 191, without probing; an unused entry
// is all zeros. The index entry of a code point is at
// first + (cp & 0x7F) - low for low <= (cp & 0x7F) <= high. Its bits 0 to 14
// are an offset (0: no decomposition) into plexa_decomp_seq16, or, from
// plexa_decomp_seq16_length on, into plexa_decomp_seq32; bit 15 set means the
// mapping is the one value at the offset, otherwise it runs to a terminating 0.
// Mappings with a code point above 0xFFFF lie in plexa_decomp_seq32. Every
// mapping is a complete decomposition, already in canonical order.

struct plexa_decomp_block {
  uint16_t block;  // code point >> 7
  uint16_t first;  // index of the block's first entry in plexa_decomp_index
  uint8_t low;     // smallest low-7-bit value with an entry
  uint8_t high;    // largest low-7-bit value with an entry
};

constexpr int plexa_decomp_bucket_count = 191;

extern const plexa_decomp_block plexa_decomp_blocks[plexa_decomp_bucket_count];
extern const uint16_t plexa_decomp_index[];
extern const uint16_t plexa_decomp_seq16[];
extern const uint32_t plexa_decomp_seq32[];
extern const int plexa_decomp_index_length;
extern const int plexa_decomp_seq16_length;
extern const int plexa_decomp_seq32_length;

// The longest complete decomposition (U+FDFA) has 18 code points.
constexpr int plexa_decomp_max_length = 18;

// The complete decomposition of cp, Hangul syllables included: writes it to
// out and answers its length; a code point that does not decompose is written
// as itself (length 1). Negative values and 0 stand for themselves.
int plexa_decompose(int cp, int out[plexa_decomp_max_length]);

// Full case folding of cp (status C and F of Unicode 4.1.0): writes one to
// three code points to out and answers their number, or 0 when cp has no
// folding.
int plexa_case_fold(int cp, int out[3]);
