#pragma once
// Smart tooltips: explain the word of a label under the pointer.
//
// Given the plain text of a label (UTF-8) and a byte position in it, the
// providers find the word there and explain it: decimal numbers, hexadecimal
// numbers (both in decimal, hexadecimal, binary and two's-complement form) and
// the instruction mnemonics of the 68HC12 / HCS12X (CPU12 and CPU12X)
// microcontrollers. The providers are tried in an order set at start-up; the
// first that recognises the word answers.
//
// Module state (compiled patterns, one match region, the order) is
// process-wide and not locked: the start-up sets it before any window exists,
// afterwards only the main thread asks.

#include <cstddef>
#include <cstdint>
#include <vector>

// Provider kinds.
enum {
  SMART_TOOLTIP_NONE = -1,
  SMART_TOOLTIP_DECIMAL = 0,
  SMART_TOOLTIP_HEXADECIMAL = 1,
  SMART_TOOLTIP_INSTRUCTION = 2,
};

// The answer of a provider. Records made by a provider own their texts and
// are freed with smart_tooltip_free; `no_smart_tooltip` is shared and constant.
struct smart_tooltip {
  int32_t kind;        // SMART_TOOLTIP_*, -1 for no result
  int32_t reserved[3]; // 0, -1, -1 in every record; not read
  char *extra;         // NULL in every record a provider makes
  char *text;          // the main text (several lines for numbers)
  char *detail;        // second part (an instruction's operation), may be NULL
};

extern const smart_tooltip *const no_smart_tooltip;

// One-time start-up: the regular-expression library, the number patterns and
// the instruction table. 1 on success (and on every later call once it has
// succeeded), 0 when a step failed. Neither argument is read.
int smart_tooltips_init(int argc, char **argv);

// Replaces the order in which providers are tried by the n kinds that follow;
// n < 1 changes nothing and answers 0. Answers n.
int smart_tooltips_set_order(int n, ...);

// The order last set (empty before the first set).
std::vector<int> smart_tooltips_order();

// The first answer of the providers in the current order for the word at the
// byte position of text, or no_smart_tooltip. A negative position, one at or
// past the end of text and a NULL text find no word.
const smart_tooltip *smart_tooltip_at(const char *text, long position);

// Frees a record made by a provider; NULL and no_smart_tooltip are ignored.
void smart_tooltip_free(const smart_tooltip *record);

// ---------------------------------------------------------------------------
// The pieces, for tests and for the tool that prints answers.

// Copies the n ints into *array (reallocated when *count differs from n) and
// sets *count = n; n < 1 changes nothing and answers 0. Answers n.
int set_int_list(int *count, int **array, int n, const int *values);

// The providers of kinds[0..count) in order until one answers; no_smart_tooltip
// for count < 1. text_length is the length of text in bytes.
const smart_tooltip *tooltip_for_position(const char *text, size_t text_length, long position,
                                          int count, const int *kinds);

// One provider's answer; no_smart_tooltip for a kind outside 0 to 2.
const smart_tooltip *call_tooltip_provider(const char *text, size_t text_length, long position,
                                           int kind);

// The word around position: 1 with the indices of its first and last byte,
// 0 for a negative position, one at the end of the text or on white space.
int find_word_at(const char *text, size_t text_length, long position, long *start, long *end);

// The word at position or, on white space, the one before it on the same line.
int find_word_near(const char *text, size_t text_length, long position, long *start, long *end);

// Bits a 32-bit two's-complement value needs below its sign bit (0 for 0 and -1).
int signed_bit_length(int32_t v);
// The larger of signed_bit_length(v) and signed_bit_length(-v) (negated modulo 2^32).
int bits_for_value(int32_t v);

// The number of a lower-case mnemonic of the instruction table (0 to 270), -1
// when the bytes are none. Exact and case-sensitive.
int lookup_mnemonic(const char *word, size_t length);
// The mnemonic with that number, NULL outside 0 to 270.
const char *mnemonic_name(int number);
// Number of mnemonics and of those with descriptions (the first ones).
int mnemonic_count();
int described_mnemonic_count();
// The instruction's name and operation; NULL for numbers without descriptions.
const char *instruction_name(int number);
const char *instruction_operation(int number);

// Byte offset of the code point with index `code_points` in the UTF-8 text,
// stopping at the end of the text (which is then the answer). The text pick
// counts characters, the providers take bytes.
long utf8_offset_of_code_point(const char *text, size_t text_length, long code_points);
