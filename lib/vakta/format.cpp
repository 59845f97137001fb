// The formatter: a printf engine that appends to character vectors.
//
// Each conversion sizes its whole field first and grows the vector at most
// once for it; integer digits are written straight into their final places,
// right to left. Floating-point text comes from the C library's snprintf,
// under a "C" numeric locale for this thread only, so that the decimal point is
// always '.' (the PostScript and SVG writers depend on it) even when the
// program around the library has set a locale. Sizes are worked in 64 bits, so
// that no width or precision, however large, overflows.
#include "vakta/format.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>

#include "vakta/vakta.h"

namespace {

enum length_modifier { len_none, len_hh, len_h, len_l, len_ll, len_j, len_z, len_t };

// What the engine keeps while one specification is processed.
struct conversion_spec {
  vakta_format_flags flags = 0;
  int width = 0;
  bool has_width = false;
  int precision = 0;
  bool has_precision = false;
  bool zero_precision = false;
  length_modifier length = len_none;
  int radix = 10;
  bool is_unsigned = false;
  bool upper = false;
  int group_size = 3;
  char group_separator = ',';
};

constexpr int float_area_size = 256;
constexpr int errno_area_size = 200;
constexpr int multibyte_area_size = 256;

int set_status(int code) {
  *vakta_vector_status() = code;
  return code;
}

int count_of(const plexa_vector_char_t *v) { return static_cast<int>(v->m_nentries); }

// The one-step growth of a field: room for `extra` more characters. On failure
// the status word tells why and the vector is unchanged.
void reserve_field(plexa_vector_char_t *v, int64_t extra) {
  const int code = vakta::vector_reserve(v, static_cast<int64_t>(count_of(v)) + extra);
  if (code != VAKTA_OK) set_status(code);
}

// n copies of c at the end; a run too long for any vector is a size overflow.
void append_copies(plexa_vector_char_t *v, char c, int64_t n) {
  if (n <= 0) return;
  if (n > INT_MAX) {
    set_status(VAKTA_EOVERFLOW);
    return;
  }
  plexa_vector_char_insert_copies(v, count_of(v), c, static_cast<int>(n));
}

// Accumulates one decimal digit, saturating at INT_MAX.
int add_digit(int value, char digit) {
  const int d = digit - '0';
  if (value > (INT_MAX - d) / 10) return INT_MAX;
  return value * 10 + d;
}

int clamp_to_int(int64_t x) { return x > INT_MAX ? INT_MAX : static_cast<int>(x); }

// ---------------------------------------------------------------------------
// Integers.

void format_integer(plexa_vector_char_t *v, conversion_spec s, uint64_t magnitude, bool negative) {
  if (s.is_unsigned) s.flags &= ~(VAKTA_FORMAT_PLUS | VAKTA_FORMAT_SPACE);
  if (s.has_precision) s.flags &= ~VAKTA_FORMAT_ZERO;

  int64_t digits = 0;
  for (uint64_t m = magnitude; m != 0; m /= static_cast<uint64_t>(s.radix)) digits++;
  int64_t length = digits;

  int prefix = 0;
  if (s.flags & VAKTA_FORMAT_ALT) {
    if (s.radix == 16 && magnitude != 0) {
      prefix = 2;
      length += 2;
    } else if (s.radix == 8) {
      digits++;
      length++;
    }
  }
  char sign = 0;
  if (negative)
    sign = '-';
  else if (s.flags & VAKTA_FORMAT_PLUS)
    sign = '+';
  else if (s.flags & VAKTA_FORMAT_SPACE)
    sign = ' ';
  if (sign) length++;
  if (digits == 0 && !s.zero_precision) {
    digits = 1;
    length++;
  }
  if (s.has_precision && s.precision > digits) {
    length += s.precision - digits;
    digits = s.precision;
  }
  const bool grouping = (s.flags & VAKTA_FORMAT_GROUP) != 0;
  if (grouping) {
    const int64_t separators = digits > 0 ? (digits - 1) / 3 : 0;
    digits += separators;
    length += separators;
  }
  int64_t zeros = 0;
  if ((s.flags & VAKTA_FORMAT_ZERO) && !(s.flags & VAKTA_FORMAT_LEFT) && s.has_width &&
      s.width > length) {
    zeros = s.width - length;
    length = s.width;
  }
  int left = 0, right = 0;
  if (s.width > length)
    vakta_split_padding(static_cast<int>(length), s.width, s.flags, &left, &right);

  reserve_field(v, length + left + right);
  append_copies(v, ' ', left);
  if (sign) plexa_vector_char_append(v, sign);
  if (prefix) {
    plexa_vector_char_append(v, '0');
    plexa_vector_char_append(v, s.upper ? 'X' : 'x');
  }
  const int64_t start = count_of(v);
  append_copies(v, '0', zeros + digits);
  // The digits only go in when their zeros did: otherwise the positions would
  // name text that was there before the field.
  if (count_of(v) == start + zeros + digits) {
    const char *digit_chars = s.upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const int group = grouping ? s.group_size : clamp_to_int(digits + 2);
    int counter = group;
    for (int64_t pos = start + zeros + digits - 1; pos >= start + zeros; pos--) {
      if (counter == 0) {
        plexa_vector_char_set(v, static_cast<int>(pos), s.group_separator);
        counter = group;
        continue;
      }
      // Positions left once the magnitude is used up stay '0'; only the
      // separators among them still need writing.
      if (magnitude == 0 && !grouping) break;
      plexa_vector_char_set(v, static_cast<int>(pos),
                            digit_chars[magnitude % static_cast<uint64_t>(s.radix)]);
      magnitude /= static_cast<uint64_t>(s.radix);
      counter--;
    }
  }
  append_copies(v, ' ', right);
}

// Fetches the argument of an integer conversion as a magnitude and a sign.
void fetch_integer(conversion_spec &s, va_list *ap, uint64_t *magnitude, bool *negative) {
  *negative = false;
  if (s.is_unsigned) {
    uint64_t u;
    switch (s.length) {
    case len_hh: u = static_cast<unsigned char>(va_arg(*ap, unsigned int)); break;
    case len_h: u = static_cast<unsigned short>(va_arg(*ap, unsigned int)); break;
    case len_l: u = va_arg(*ap, unsigned long); break;
    case len_ll: u = va_arg(*ap, unsigned long long); break;
    case len_j: u = va_arg(*ap, uintmax_t); break;
    case len_z: u = va_arg(*ap, size_t); break;
    case len_t: u = static_cast<uint64_t>(va_arg(*ap, ptrdiff_t)); break;
    default: u = va_arg(*ap, unsigned int); break;
    }
    *magnitude = u;
    return;
  }
  int64_t x;
  switch (s.length) {
  case len_hh: x = static_cast<signed char>(va_arg(*ap, int)); break;
  case len_h: x = static_cast<short>(va_arg(*ap, int)); break;
  case len_l: x = va_arg(*ap, long); break;
  case len_ll: x = va_arg(*ap, long long); break;
  case len_j: x = va_arg(*ap, intmax_t); break;
  case len_z: x = static_cast<int64_t>(va_arg(*ap, size_t)); break;
  case len_t: x = va_arg(*ap, ptrdiff_t); break;
  default: x = va_arg(*ap, int); break;
  }
  // The most negative value keeps its bit pattern: its magnitude is exact in
  // unsigned arithmetic.
  *negative = x < 0;
  *magnitude = x < 0 ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
}

// ---------------------------------------------------------------------------
// Floating point.

// A "C" locale for the numeric conversions, made once for the process and
// installed per thread around each snprintf (uselocale touches only the
// calling thread).
locale_t c_numeric_locale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c_locale;
}

// Puts '.' in place of a single-byte decimal point of the thread's locale; the
// fallback for when no "C" locale object could be made.
void fix_decimal_point(char *text, int n) {
  const char *radix = nl_langinfo(RADIXCHAR);
  if (!radix || radix[0] == '\0' || radix[1] != '\0' || radix[0] == '.') return;
  for (int i = 0; i < n; i++) {
    if (text[i] == radix[0]) {
      text[i] = '.';
      return;
    }
  }
}

template <typename Real>
int print_real(char *area, size_t size, const char *fmt, int width, int precision, Real value) {
  const locale_t c_locale = c_numeric_locale();
  const locale_t previous = c_locale ? uselocale(c_locale) : static_cast<locale_t>(0);
  const int n = std::snprintf(area, size, fmt, width, precision, value);
  if (c_locale)
    uselocale(previous);
  else if (n > 0)
    fix_decimal_point(area, static_cast<int>(static_cast<size_t>(n) < size ? n : size - 1));
  return n;
}

template <typename Real>
void format_real(plexa_vector_char_t *v, const conversion_spec &s, char conversion, Real value) {
  char fmt[16];
  int k = 0;
  fmt[k++] = '%';
  if (s.flags & VAKTA_FORMAT_ALT) fmt[k++] = '#';
  if (s.flags & VAKTA_FORMAT_ZERO) fmt[k++] = '0';
  if (s.flags & VAKTA_FORMAT_LEFT) fmt[k++] = '-';
  if (s.flags & VAKTA_FORMAT_SPACE) fmt[k++] = ' ';
  if (s.flags & VAKTA_FORMAT_PLUS) fmt[k++] = '+';
  fmt[k++] = '*';
  fmt[k++] = '.';
  fmt[k++] = '*';
  if constexpr (sizeof(Real) > sizeof(double)) fmt[k++] = 'L';
  fmt[k++] = conversion;
  fmt[k] = '\0';
  const int width = s.has_width ? s.width : 0;
  const int precision = s.has_precision ? s.precision : 6;

  char area[float_area_size];
  const int n = print_real(area, sizeof area, fmt, width, precision, value);
  if (n < 0) {
    // The C library could not produce the text (it would pass INT_MAX).
    set_status(VAKTA_EOVERFLOW);
    return;
  }
  if (n < float_area_size) {
    plexa_vector_char_append_cstr(v, area);
    return;
  }
  // A longer text (a wide field, 'f' of a huge value) is printed again straight
  // into the vector's table, which is first grown to hold it and the NUL that
  // snprintf writes behind it (not counted).
  const int start = count_of(v);
  const int code = vakta::vector_reserve(v, static_cast<int64_t>(start) + n + 1);
  if (code != VAKTA_OK) {
    set_status(code);
    return;
  }
  if (plexa_vector_char_insert_space(v, start, n) != VAKTA_OK) return;
  print_real(v->m_table + start, static_cast<size_t>(n) + 1, fmt, width, precision, value);
}

// ---------------------------------------------------------------------------
// The specification parser.

bool is_flag(char c, vakta_format_flags *flag) {
  switch (c) {
  case ' ': *flag = VAKTA_FORMAT_SPACE; return true;
  case '#': *flag = VAKTA_FORMAT_ALT; return true;
  case '\'': *flag = VAKTA_FORMAT_GROUP; return true;
  case '+': *flag = VAKTA_FORMAT_PLUS; return true;
  case '-': *flag = VAKTA_FORMAT_LEFT; return true;
  case '0': *flag = VAKTA_FORMAT_ZERO; return true;
  case 'I': *flag = VAKTA_FORMAT_IGNORED; return true;
  default: return false;
  }
}

// Reads flags, width, precision and length modifier from p (just behind the
// '%'); answers the position of the conversion character.
const char *parse_spec(const char *p, conversion_spec &s, va_list *ap) {
  vakta_format_flags flag;
  while (is_flag(*p, &flag)) {
    s.flags |= flag;
    if (flag == VAKTA_FORMAT_GROUP) s.group_size = 3;
    p++;
  }
  if (*p == '*') {
    const int w = va_arg(*ap, int);
    if (w < 0) {
      s.flags |= VAKTA_FORMAT_LEFT;
      s.width = w == INT_MIN ? INT_MAX : -w;
    } else {
      s.width = w;
    }
    s.has_width = true;
    p++;
  } else if (vakta_is_digit(*p)) {
    while (vakta_is_digit(*p)) s.width = add_digit(s.width, *p++);
    s.has_width = true;
  }
  if (*p == '.') {
    p++;
    if (*p == '*') {
      const int prec = va_arg(*ap, int);
      if (prec >= 0) {
        s.precision = prec;
        s.has_precision = true;
      }
      p++;
    } else {
      s.precision = 0;
      while (vakta_is_digit(*p)) s.precision = add_digit(s.precision, *p++);
      s.has_precision = true;
    }
    if (s.has_precision && s.precision == 0) s.zero_precision = true;
  }
  switch (*p) {
  case 'h':
    p++;
    s.length = len_h;
    if (*p == 'h') {
      p++;
      s.length = len_hh;
    }
    break;
  case 'l':
    p++;
    s.length = len_l;
    if (*p == 'l') {
      p++;
      s.length = len_ll;
    }
    break;
  case 'L':
  case 'q': p++; s.length = len_ll; break;
  case 'j': p++; s.length = len_j; break;
  case 'z':
  case 'Z': p++; s.length = len_z; break;
  case 't': p++; s.length = len_t; break;
  default: break;
  }
  return p;
}

// 'C': the multibyte form of a wide character as a string field. Answers false
// when the call must end (the C library's multibyte characters do not fit the
// scratch area).
bool format_wide_char(plexa_vector_char_t *v, const conversion_spec &s, wint_t wc) {
  if (MB_CUR_MAX > multibyte_area_size - 1) {
    set_status(VAKTA_ERANGE);
    return false;
  }
  char area[multibyte_area_size];
  std::mbstate_t state{};
  size_t n = std::wcrtomb(area, static_cast<wchar_t>(wc), &state);
  // A character without a multibyte form in this locale gives an empty field.
  if (n == static_cast<size_t>(-1)) n = 0;
  vakta_format_string_arg(v, area, static_cast<int>(n), s.flags, s.width,
                          s.has_precision ? s.precision : -1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

bool vakta_is_digit(char c) { return c >= '0' && c <= '9'; }

void vakta_split_padding(int length, int width, vakta_format_flags flags, int *left, int *right) {
  *left = 0;
  *right = 0;
  if (flags & VAKTA_FORMAT_LEFT)
    *right = width - length;
  else
    *left = width - length;
}

void vakta_format_string_arg(plexa_vector_char_t *v, const char *text, int length,
                             vakta_format_flags flags, int width, int precision) {
  if (!text) text = "(null)";
  const bool has_precision = precision >= 0;
  if (length < 0) {
    // Read no further than the precision: the text need not be terminated
    // within it.
    length = has_precision ? static_cast<int>(strnlen(text, static_cast<size_t>(precision)))
                           : clamp_to_int(static_cast<int64_t>(strlen(text)));
  } else if (has_precision && precision <= length) {
    length = precision;
  }
  int left = 0, right = 0;
  if (width > length) vakta_split_padding(length, width, flags, &left, &right);
  reserve_field(v, static_cast<int64_t>(length) + left + right + 1);
  append_copies(v, ' ', left);
  if (length > 0) plexa_vector_char_append_bytes(v, text, length);
  append_copies(v, ' ', right);
}

void vakta_vformat(plexa_vector_char_t *v, const char *format, va_list args) {
  if (!format) {
    set_status(VAKTA_ERANGE);
    return;
  }
  // 'm' reports the errno of the caller, not one left by a reallocation of
  // this call.
  const int caller_errno = errno;
  va_list ap;
  va_copy(ap, args);
  const char *p = format;
  while (*p) {
    if (*p != '%') {
      plexa_vector_char_append(v, *p++);
      continue;
    }
    const char *percent = p;
    conversion_spec s;
    p = parse_spec(p + 1, s, &ap);
    const char conversion = *p;
    if (conversion == '\0') break;  // the format ends inside a specification
    p++;
    switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
      s.radix = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
      s.is_unsigned = conversion != 'd' && conversion != 'i';
      s.upper = conversion == 'X';
      uint64_t magnitude;
      bool negative;
      fetch_integer(s, &ap, &magnitude, &negative);
      format_integer(v, s, magnitude, negative);
      break;
    }
    case 'p':
    case 'P': {
      const void *ptr = va_arg(ap, void *);
      if (!ptr) {
        plexa_vector_char_append_cstr(v, "(nil)");
        break;
      }
      s.radix = 16;
      s.is_unsigned = true;
      s.upper = conversion == 'P';
      s.flags |= VAKTA_FORMAT_ALT;
      format_integer(v, s, reinterpret_cast<uintptr_t>(ptr), false);
      break;
    }
    case 'c':
      if (s.length == len_l) {
        if (!format_wide_char(v, s, va_arg(ap, wint_t))) {
          va_end(ap);
          return;
        }
      } else {
        const char c = static_cast<char>(va_arg(ap, int));
        vakta_format_string_arg(v, &c, 1, s.flags, s.width, s.has_precision ? s.precision : -1);
      }
      break;
    case 'C':
      if (!format_wide_char(v, s, va_arg(ap, wint_t))) {
        va_end(ap);
        return;
      }
      break;
    case 's':
      vakta_format_string_arg(v, va_arg(ap, const char *), -1, s.flags, s.width,
                              s.has_precision ? s.precision : -1);
      break;
    case 'm': {
      char area[errno_area_size];
      const char *text = strerror_r(caller_errno, area, sizeof area);
      vakta_format_string_arg(v, text, static_cast<int>(strnlen(text, errno_area_size - 1)),
                              s.flags, s.width, s.has_precision ? s.precision : -1);
      break;
    }
    case 'a':
    case 'A':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
      if (s.length == len_ll)
        format_real(v, s, conversion, va_arg(ap, long double));
      else
        format_real(v, s, conversion, va_arg(ap, double));
      break;
    case '%': plexa_vector_char_append(v, '%'); break;
    default:
      // No conversion: the '%' and everything behind it are ordinary text.
      plexa_vector_char_append(v, '%');
      p = percent + 1;
      break;
    }
  }
  va_end(ap);
}

void plexa_vector_char_vprintf(plexa_vector_char_t *v, const char *format, va_list args) {
  vakta_vformat(v, format, args);
}

void plexa_vector_char_printf(plexa_vector_char_t *v, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vakta_vformat(v, format, args);
  va_end(args);
}
