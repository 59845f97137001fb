// The formatter: conversions, flags, widths and precisions, length modifiers,
// text copied for unknown conversions, and the vector it appends to.
#include "vakta/format.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The tables below feed the formatter exactly the formats that printf checking
// warns about: flags the C library calls useless, conversions it does not
// know, NULL strings, an empty format.
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-zero-length"
#pragma GCC diagnostic ignored "-Wformat-overflow"

namespace {

std::string text_of(const plexa_vector_char_t *v) {
  return std::string(v->m_table, v->m_nentries);
}

struct FormatCase {
  std::string expected;
  void (*run)(plexa_vector_char_t *v);
  int line;
};

// One row: the expected text (a literal, NULs included) and the printf call.
#define ROW(expected, ...)                                                                    \
  FormatCase {                                                                                \
    std::string(expected, sizeof(expected) - 1),                                              \
        [](plexa_vector_char_t *v) { plexa_vector_char_printf(v, __VA_ARGS__); }, __LINE__    \
  }

void run_table(const std::vector<FormatCase> &rows) {
  for (const FormatCase &row : rows) {
    SCOPED_TRACE(testing::Message() << "row at line " << row.line);
    plexa_vector_char_t *v = plexa_vector_char_new(0);
    row.run(v);
    EXPECT_EQ(text_of(v), row.expected);
    plexa_vector_char_delete(v);
  }
}

std::string libc_format(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(s.data(), s.size(), fmt, again);
  s.resize(static_cast<size_t>(n));
  va_end(again);
  va_end(args);
  return s;
}

TEST(Format, Integers) {
  run_table({
      ROW("42", "%d", 42),
      ROW("-42", "%i", -42),
      ROW("4294967295", "%u", 0xFFFFFFFFu),
      ROW("17", "%o", 15),
      ROW("ff FF", "%x %X", 255, 255),
      ROW("0", "%d", 0),
      ROW("-2147483648", "%d", INT32_MIN),
      // Flags.
      ROW("+5 -5", "%+d %+d", 5, -5),
      ROW(" 5 -5", "% d % d", 5, -5),
      ROW("+5", "%+ d", 5),
      ROW("7 7", "%+u % x", 7u, 7u),
      ROW("0x1f 0X1F", "%#x %#X", 31, 31),
      ROW("0", "%#x", 0),
      ROW("010", "%#o", 8),
      ROW("0", "%#o", 0),
      ROW("0", "%#.0o", 0),
      ROW("00012", "%05d", 12),
      ROW("-0012", "%05d", -12),
      ROW("0x001f", "%#06x", 31),
      ROW("-12   |", "%-6d|", -12),
      ROW("12   |", "%-05d|", 12),
      ROW("   42", "%I5d", 42),
      // Precision.
      ROW("", "%.0d", 0),
      ROW("+", "%+.0d", 0),
      ROW("   ", "%3.0d", 0),
      ROW("00042", "%.5d", 42),
      ROW("-00042", "%.5d", -42),
      ROW("    05", "%06.2d", 5),
      ROW("7", "%.d", 7),
      ROW("0x0000ff", "%#.6x", 255),
      // Grouping, in any radix.
      ROW("1,234,567", "%'d", 1234567),
      ROW("-1,234,567", "%'d", -1234567),
      ROW("123", "%'d", 123),
      ROW("1,000", "%'d", 1000),
      ROW("0,000,005", "%'.7d", 5),
      ROW("0001,234", "%'08d", 1234),
      ROW("f,fff", "%'x", 65535),
      ROW("1,777", "%'o", 1023),
      ROW(" 1,234", "%'6d", 1234),
      ROW("0", "%'d", 0),
      ROW("", "%'.0d", 0),
      ROW("18,446,744,073,709,551,615", "%'llu", UINT64_MAX),
  });
}

TEST(Format, WidthAndPrecisionFromArguments) {
  run_table({
      ROW("   42", "%*d", 5, 42),
      ROW("42   ", "%*d", -5, 42),
      ROW("00042", "%.*d", 5, 42),
      ROW("7", "%.*d", -1, 7),
      ROW("  007", "%*.*d", 5, 3, 7),
      ROW("ab   |", "%*s|", -5, "ab"),
      ROW("abc", "%.*s", 3, "abcdef"),
      ROW("abcdef", "%.*s", -2, "abcdef"),
      ROW("", "%.*s", 0, "abcdef"),
  });
}

TEST(Format, LengthModifiers) {
  run_table({
      ROW("-56", "%hhd", 200),
      ROW("200", "%hhu", 200),
      ROW("4464", "%hu", 70000),
      ROW("-1", "%hd", 65535),
      ROW("-9223372036854775808", "%lld", INT64_MIN),
      ROW("9223372036854775807", "%ld", INT64_MAX),
      ROW("18446744073709551615", "%lu", UINT64_MAX),
      ROW("ffffffffffffffff", "%llx", UINT64_MAX),
      ROW("-3", "%qd", -3LL),
      ROW("-3", "%Ld", -3LL),
      ROW("12345678901", "%jd", static_cast<intmax_t>(12345678901LL)),
      ROW("18446744073709551615", "%zu", SIZE_MAX),
      ROW("18446744073709551615", "%Zu", SIZE_MAX),
      ROW("-1", "%zd", SIZE_MAX),
      ROW("-9", "%td", static_cast<ptrdiff_t>(-9)),
      ROW("4294967296", "%lu", 4294967296UL),
      ROW("abc", "%ls", "abc"),  // 's' ignores the modifier
  });
}

TEST(Format, StringsAndCharacters) {
  run_table({
      ROW("hello", "%s", "hello"),
      ROW("(null)", "%s", static_cast<const char *>(nullptr)),
      ROW("(nu", "%.3s", static_cast<const char *>(nullptr)),
      ROW("  (null)", "%8s", static_cast<const char *>(nullptr)),
      ROW("   ab", "%5s", "ab"),
      ROW("ab   ", "%-5s", "ab"),
      ROW("   ab", "%05s", "ab"),
      ROW("he", "%.2s", "hello"),
      ROW("   he", "%5.2s", "hello"),
      ROW("", "%s", ""),
      ROW("x", "%c", 'x'),
      ROW("\0", "%c", 0),
      ROW("", "%.0c", 'x'),
      ROW("  x", "%3c", 'x'),
      ROW("x  ", "%-3c", 'x'),
      ROW("A", "%c", 0x141),  // the low byte
      ROW("A", "%lc", L'A'),
      ROW("  A", "%3C", L'A'),
  });
}

TEST(Format, PercentAndUnknownConversions) {
  run_table({
      ROW("%", "%%"),
      ROW("%", "%5%"),
      ROW("100%", "%d%%", 100),
      ROW("abc", "abc%"),
      ROW("x", "x%-5"),
      ROW("x", "x%'#.*", 3),
      ROW("%b", "%b"),
      ROW("%n", "%n"),
      ROW("%y", "%y"),
      ROW("%5y", "%5y"),
      ROW("%5.2w", "%5.2w"),
      ROW("%lb", "%lb"),
      ROW("%S", "%S"),
      ROW("%*b7", "%*b%d", 7, 7),  // the 7 taken by '*' stays taken
      ROW("%n 3", "%n %d", 3),
  });
}

TEST(Format, Pointers) {
  const auto p = reinterpret_cast<void *>(static_cast<uintptr_t>(0x123456789ABCDEF0ULL));
  plexa_vector_char_t *v = plexa_vector_char_new_default();
  plexa_vector_char_printf(v, "%p|%P|%20p|%-20p|%lp|%p|%20P", p, p, p, p, p,
                           static_cast<void *>(nullptr), static_cast<void *>(nullptr));
  EXPECT_EQ(text_of(v), "0x123456789abcdef0|0X123456789ABCDEF0|  0x123456789abcdef0|"
                        "0x123456789abcdef0  |0x123456789abcdef0|(nil)|(nil)");
  plexa_vector_char_delete(v);

  // Any address: as the C library prints it.
  int local = 0;
  v = plexa_vector_char_new_default();
  plexa_vector_char_printf(v, "%p", static_cast<void *>(&local));
  EXPECT_EQ(text_of(v), libc_format("%p", static_cast<void *>(&local)));
  plexa_vector_char_delete(v);
}

TEST(Format, FloatingPoint) {
  run_table({
      ROW("  3.1", "%5.1f", 3.14159),
      ROW("0.0001", "%g", 0.0001),
      ROW("1.500000", "%f", 1.5),
      ROW("-1.500000e+00", "%e", -1.5),
      ROW("1.5E+10", "%.1E", 1.5e10),
      ROW("1E+10", "%G", 1e10),
      ROW("+2", "%+.0f", 2.0),
      ROW(" 2.0", "% .1f", 2.0),
      ROW("002.50", "%06.2f", 2.5),
      ROW("2.50  |", "%-6.2f|", 2.5),
      ROW("3.", "%#.0f", 3.0),
      ROW("1234567.0", "%'.1f", 1234567.0),  // no grouping for floating point
      ROW("0x1.800000p+0", "%a", 1.5),
      ROW("2.25", "%.2Lf", 2.25L),
      ROW("inf -INF nan", "%f %F %f", INFINITY, -INFINITY, NAN),
      ROW("  1.000", "%*.*f", 7, 3, 1.0),
  });
}

// Texts longer than the 256-byte scratch area come out whole, under ASan too.
TEST(Format, LongFloatingPointTexts) {
  struct {
    const char *fmt;
    double x;
  } rows[] = {{"%f", 1e300}, {"%.3f", -1e300}, {"%400.2f", 1.0}, {"%-300e", 2.5},
              {"%.300f", 1.0 / 3}, {"%f", DBL_MAX}, {"%.250f", 1e-5}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.fmt);
    plexa_vector_char_t *v = plexa_vector_char_new(0);
    plexa_vector_char_append_cstr(v, "<");
    plexa_vector_char_printf(v, r.fmt, r.x);
    plexa_vector_char_append(v, '>');
    EXPECT_EQ(*vakta_vector_status(), 1);
    EXPECT_EQ(text_of(v), "<" + libc_format(r.fmt, r.x) + ">");
    plexa_vector_char_delete(v);
  }
  plexa_vector_char_t *v = plexa_vector_char_new(0);
  plexa_vector_char_printf(v, "%Lf", 1e4000L);
  EXPECT_EQ(text_of(v), libc_format("%Lf", 1e4000L));
  EXPECT_GT(v->m_nentries, 4000u);
  plexa_vector_char_delete(v);
}

// The decimal point is '.' whatever the locale (skipped where no locale with
// another decimal point is installed).
TEST(Format, DecimalPointIgnoresLocale) {
  const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR",
                              "ru_RU.UTF-8", "nl_NL.UTF-8"};
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char *found = nullptr;
  for (const char *name : candidates) {
    if (std::setlocale(LC_ALL, name) && libc_format("%.1f", 1.5) != "1.5") {
      found = name;
      break;
    }
  }
  if (!found) {
    std::setlocale(LC_ALL, saved.c_str());
    GTEST_SKIP() << "no locale with a decimal point other than '.' is installed";
  }
  plexa_vector_char_t *v = plexa_vector_char_new(0);
  plexa_vector_char_printf(v, "%.2f %g %e|%300.1f", 2.5, 0.25, 1.0, 7.5);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(text_of(v), "2.50 0.25 1.000000e+00|" + std::string(297, ' ') + "7.5") << found;
  plexa_vector_char_delete(v);
}

TEST(Format, ErrnoText) {
  plexa_vector_char_t *v = plexa_vector_char_new(0);
  errno = ENOENT;
  plexa_vector_char_printf(v, "%m|%.2m|%-27m|", 0);
  EXPECT_EQ(text_of(v), "No such file or directory|No|No such file or directory  |");
  EXPECT_EQ(errno, ENOENT);
  plexa_vector_char_delete(v);
}

TEST(Format, WideCharacters) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  plexa_vector_char_t *v = plexa_vector_char_new(0);
  // In the "C" locale U+00E9 has no multibyte form: an empty field.
  std::setlocale(LC_CTYPE, "C");
  plexa_vector_char_printf(v, "[%C][%3lc]", static_cast<wint_t>(0xE9), static_cast<wint_t>(0xE9));
  EXPECT_EQ(text_of(v), "[][   ]");
  if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
    plexa_vector_char_clear(v);
    plexa_vector_char_printf(v, "[%C][%-4lc]", static_cast<wint_t>(0xE9),
                             static_cast<wint_t>(0x20AC));
    EXPECT_EQ(text_of(v), "[\xC3\xA9][\xE2\x82\xAC ]");
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  plexa_vector_char_delete(v);
}

// ---------------------------------------------------------------------------
// The vector and the status word.

TEST(Format, AppendsToExistingTextWithoutNul) {
  plexa_vector_char_t *v = plexa_vector_char_new(0);
  plexa_vector_char_append_cstr(v, "key=");
  plexa_vector_char_printf(v, "%d", 7);
  plexa_vector_char_printf(v, ", %s", "x");
  EXPECT_EQ(text_of(v), "key=7, x");
  EXPECT_EQ(v->m_nentries, 8u);  // no NUL counted
  EXPECT_STREQ(plexa_vector_char_cstr(v), "key=7, x");
  EXPECT_EQ(v->m_nentries, 8u);
  EXPECT_EQ(*vakta_vector_status(), 1);
  plexa_vector_char_delete(v);
}

TEST(Format, NullAndEmptyFormat) {
  plexa_vector_char_t *v = plexa_vector_char_new(0);
  plexa_vector_char_append_cstr(v, "kept");
  plexa_vector_char_printf(v, nullptr);
  EXPECT_EQ(*vakta_vector_status(), -4);
  EXPECT_EQ(text_of(v), "kept");
  // A format that appends nothing leaves the status word as it was.
  plexa_vector_char_printf(v, "");
  EXPECT_EQ(*vakta_vector_status(), -4);
  plexa_vector_char_printf(v, "%");
  EXPECT_EQ(*vakta_vector_status(), -4);
  EXPECT_EQ(text_of(v), "kept");
  plexa_vector_char_printf(v, "!");
  EXPECT_EQ(*vakta_vector_status(), 1);
  EXPECT_EQ(text_of(v), "kept!");
  plexa_vector_char_delete(v);
}

void vprintf_through(plexa_vector_char_t *v, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  plexa_vector_char_vprintf(v, fmt, args);
  va_end(args);
}

TEST(Format, ArgumentListForm) {
  plexa_vector_char_t *v = plexa_vector_char_new(0);
  vprintf_through(v, "%s=%05.1f%c", "x", 2.25, ';');
  EXPECT_EQ(text_of(v), "x=002.2;");
  plexa_vector_char_delete(v);
}

// Fields too large for any vector fail with a size overflow instead of
// allocating or overflowing; what can still be written is.
TEST(Format, FieldsTooLargeForAVector) {
  plexa_vector_char_t *v = plexa_vector_char_new(0);
  plexa_vector_char_printf(v, "%.2147483647d", 1);
  EXPECT_EQ(*vakta_vector_status(), -8);
  EXPECT_EQ(text_of(v), "");
  plexa_vector_char_printf(v, "%'.2147483647x", 1);
  EXPECT_EQ(*vakta_vector_status(), -8);
  EXPECT_EQ(text_of(v), "");
  // Digits beyond INT_MAX saturate rather than wrap.
  plexa_vector_char_printf(v, "%99999999999999s", "a");
  EXPECT_EQ(text_of(v), "a");
  plexa_vector_char_delete(v);
}

// A string field reads at most precision bytes: an unterminated buffer of that
// size is safe (the address sanitizer checks it).
TEST(Format, PrecisionBoundsTheStringRead) {
  std::unique_ptr<char[]> bytes(new char[3]{'a', 'b', 'c'});
  plexa_vector_char_t *v = plexa_vector_char_new(0);
  plexa_vector_char_printf(v, "%.3s|%.*s", bytes.get(), 2, bytes.get());
  EXPECT_EQ(text_of(v), "abc|ab");
  vakta_format_string_arg(v, bytes.get(), 3, 0, 5, -1);
  EXPECT_EQ(text_of(v), "abc|ab  abc");
  plexa_vector_char_delete(v);
}

TEST(Format, Helpers) {
  int left = -1, right = -1;
  vakta_split_padding(2, 6, 0, &left, &right);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 0);
  vakta_split_padding(2, 6, VAKTA_FORMAT_LEFT, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 4);
  EXPECT_TRUE(vakta_is_digit('0'));
  EXPECT_TRUE(vakta_is_digit('9'));
  EXPECT_FALSE(vakta_is_digit('a'));
  EXPECT_FALSE(vakta_is_digit(static_cast<char>(0xB9)));  // superscript one in Latin-1
}

}  // namespace
