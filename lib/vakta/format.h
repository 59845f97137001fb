#pragma once
// The library's printf: appends formatted text to a character vector.
//
// Character vectors with this formatter are the text buffers of the whole
// program (interned texts, labels, messages, export output). The formatter only
// appends: it never clears the vector and writes no terminating NUL (take a C
// string with plexa_vector_char_cstr). The outcome is in the calling thread's
// vector status word (vakta_vector_status()): every append sets it as its
// vector operation does; a NULL format sets -4 and appends nothing; a format
// that appends nothing leaves the word alone.
//
// Conversion specifications: '%' [flags] [width] ['.' precision] [length] conv
//   flags   ' ' '#' ''' (group integer digits by three with ',') '+' '-' '0'
//           'I' (accepted, ignored)
//   width, precision  digits or '*' (an int argument; a negative width means
//           '-', a negative precision means none)
//   length  hh h l ll L q j z Z t (L, ll, q: long double for floating point;
//           'l' makes 'c' a wide character)
//   conv    d i u o x X, p P (NULL gives "(nil)"), c C s (NULL gives "(null)")
//           m (the text of errno), a A e E f F g G, %
// There is no 'n': "%n" is copied as text, and so is every specification whose
// conversion character is none of the above ("%b" appends "%b"). Floating-point
// text always has '.' as the decimal point, whatever the locale, and is never
// cut short. Pointers print all 64 bits.

#include <cstdarg>

#include "vakta/vector.h"

[[gnu::format(printf, 2, 3)]] void plexa_vector_char_printf(plexa_vector_char_t *v,
                                                             const char *format, ...);
[[gnu::format(printf, 2, 0)]] void plexa_vector_char_vprintf(plexa_vector_char_t *v,
                                                             const char *format, va_list args);

// The engine behind both.
void vakta_vformat(plexa_vector_char_t *v, const char *format, va_list args);

// Flags of one conversion specification.
enum : unsigned {
  VAKTA_FORMAT_SPACE = 1u << 0,   // ' '
  VAKTA_FORMAT_ALT = 1u << 1,     // '#'
  VAKTA_FORMAT_GROUP = 1u << 2,   // '''
  VAKTA_FORMAT_PLUS = 1u << 3,    // '+'
  VAKTA_FORMAT_LEFT = 1u << 4,    // '-'
  VAKTA_FORMAT_ZERO = 1u << 5,    // '0'
  VAKTA_FORMAT_IGNORED = 1u << 6, // 'I'
};
using vakta_format_flags = unsigned;

// Appends one string field: length bytes of text (-1: up to its NUL, reading
// no more than precision bytes when a precision is given), cut to the
// precision, padded with spaces to the width (on the right with '-'). A NULL
// text is "(null)". A negative precision means none was given.
void vakta_format_string_arg(plexa_vector_char_t *v, const char *text, int length,
                             vakta_format_flags flags, int width, int precision);

// Sets *left and *right to 0, then puts width - length into *right with '-',
// else into *left.
void vakta_split_padding(int length, int width, vakta_format_flags flags, int *left, int *right);

// True for the ASCII digits only (never for a byte above 127).
bool vakta_is_digit(char c);
