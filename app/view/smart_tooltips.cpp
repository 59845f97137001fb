// Smart tooltip providers: the word under the pointer as a decimal or
// hexadecimal number, or as a 68HC12 / HCS12X instruction mnemonic.
//
// The number forms are checked with anchored Oniguruma matches that must cover
// the whole word; the conversions are done in 64 bits and checked against the
// 32-bit ranges, so that a value too large for 32 bits gives no tooltip rather
// than a truncated one.
#include "view/smart_tooltips.h"

#include <oniguruma.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Finds the word at a byte position and lets the providers try it in the configured order until
// one gives a record of a kind other than SMART_TOOLTIP_NONE. smart_tooltip_at takes the order
// from the shared module state; each provider then locates its own word and builds a heap record
// with make_record. smart_tooltips_init must run first, since number words match nothing without
// the compiled patterns, and with no order set no provider is asked. Every failure ends in the
// shared no_smart_tooltip rather than NULL, so kind can be read without a check.
constexpr smart_tooltip no_tooltip_record = {SMART_TOOLTIP_NONE, {0, -1, -1}, nullptr, nullptr,
                                             nullptr};

// The longest word a number provider takes.
constexpr long max_number_length = 10;
// Words the instruction provider looks at: the pointer's and five before it.
constexpr int instruction_attempts = 6;

// The order is a heap array of order_count ints, managed by set_int_list. The patterns and the
// region stay NULL until the start-up creates them.
struct module_state {
  bool initialised = false;
  int order_count = 0;
  int *order = nullptr;
  regex_t *decimal_pattern = nullptr;
  regex_t *hexadecimal_pattern = nullptr;
  OnigRegion *region = nullptr;
};

module_state &state() {
  static module_state s;
  return s;
}

// The C locale's space class, on the byte as unsigned: bytes from 0x80 up
// belong to words, so UTF-8 characters never split one.
bool is_space(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u == ' ' || (u >= '\t' && u <= '\r');
}

// Answers 1 or 0. A failure leaves *out NULL, which marks the pattern as still to be compiled.
int compile_pattern(const char *source, regex_t **out) {
  OnigErrorInfo einfo;
  const auto *begin = reinterpret_cast<const OnigUChar *>(source);
  const int r = onig_new(out, begin, begin + std::strlen(source), ONIG_OPTION_NONE,
                         ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT, &einfo);
  if (r != ONIG_NORMAL) {
    *out = nullptr;
    return 0;
  }
  return 1;
}

// Skips what already exists, so a start-up repeated after a partial failure only makes the missing
// pieces.
int compile_number_patterns() {
  module_state &s = state();
  if (!s.decimal_pattern && !compile_pattern("#?[+-]?[0-9]+", &s.decimal_pattern)) return 0;
  if (!s.hexadecimal_pattern && !compile_pattern("#?(0x)?[0-9a-fA-F]+", &s.hexadecimal_pattern))
    return 0;
  if (!s.region) s.region = onig_region_new();
  return s.region != nullptr;
}

int instruction_table_init() { return 1; }

// Whether the pattern, matched at the word's first byte with its end as the
// subject's end, covers the whole word.
bool pattern_covers(regex_t *pattern, const char *text, long start, long end) {
  module_state &s = state();
  if (!pattern || !s.region) return false;
  const auto *subject = reinterpret_cast<const OnigUChar *>(text);
  const long length = end - start + 1;
  const int r = onig_match(pattern, subject + start, subject + end + 1, subject + start, s.region,
                           ONIG_OPTION_NONE);
  onig_region_clear(s.region);
  // onig_match answers the matched length in bytes or a negative code. The decimal pattern matches
  // 2 of the 4 bytes of "12ab", so that word is refused.
  return r == length;
}

smart_tooltip *make_record(int kind, const std::string &text, const char *detail) {
  auto *r = static_cast<smart_tooltip *>(std::calloc(1, sizeof(smart_tooltip)));
  if (!r) return nullptr;
  r->kind = kind;
  r->reserved[0] = 0;
  r->reserved[1] = -1;
  r->reserved[2] = -1;
  r->text = strdup(text.c_str());
  r->detail = detail ? strdup(detail) : nullptr;
  // calloc left the unset pointers NULL, so a half-built record can go through the normal free.
  if (!r->text || (detail && !r->detail)) {
    smart_tooltip_free(r);
    return nullptr;
  }
  return r;
}

void append_format(std::string &out, const char *format, ...) {
  char buf[128];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  // vsnprintf answers the length the full output would have had; a longer result is cut to the 127
  // bytes that fit.
  if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1);
}

// The binary digits of v under heading: n bits (32 above 27 bits, else b
// rounded up to whole groups of four), the sign bit repeated to the left as
// "0..." or "1..." when n < 32, a "." between groups of four.
void append_binary(std::string &out, uint32_t v, int b, const char *heading) {
  out += heading;
  // b = 5 gives 8 digits and b = 28 gives 32; b = 0 would give none without the minimum of 4.
  int n = b > 27 ? 32 : (b + 3) / 4 * 4;
  if (n < 4) n = 4;
  if (n < 32) append_format(out, "%d...", static_cast<int>(v >> 31));
  for (int bit = n - 1; bit >= 0; bit--) {
    if (bit != n - 1 && bit % 4 == 3) out += '.';
    out += ((v >> bit) & 1u) ? '1' : '0';
  }
}

void append_bit_lines(std::string &out, uint32_t v) {
  // Both lines use the same width so that their digits line up. For 5, b is 3 and the lines end in
  // 0...0101 and 1...1011.
  const int b = bits_for_value(static_cast<int32_t>(v));
  append_binary(out, v, b, "\nbinary         ");
  // Unsigned subtraction negates modulo 2^32, so the lowest 32-bit value does not overflow.
  append_binary(out, 0u - v, b, "\n2th-complement ");
}

// The word near position, when it is at most max_number_length bytes long
// and the pattern covers it.
bool number_word(const char *text, size_t length, long position, regex_t *pattern, long *start,
                 long *end) {
  if (!find_word_near(text, length, position, start, end)) return false;
  // The limit counts the prefix and any "#" or sign as well; 0xffffffff just fits with 10 bytes.
  if (*end - *start + 1 > max_number_length) return false;
  return pattern_covers(pattern, text, *start, *end);
}

const smart_tooltip *decimal_tooltip(const char *text, size_t length, long position) {
  long start, end;
  if (!number_word(text, length, position, state().decimal_pattern, &start, &end))
    return no_smart_tooltip;
  // The pattern allows a leading "#", but strtoll would stop at it.
  if (text[start] == '#') start++;
  const std::string word(text + start, text + end + 1);
  errno = 0;
  char *stop = nullptr;
  const long long value = std::strtoll(word.c_str(), &stop, 10);
  // Zero is refused too, which leaves the word to the next provider in the order.
  if (errno == ERANGE || stop == word.c_str() || value < INT32_MIN || value > INT32_MAX ||
      value == 0)
    return no_smart_tooltip;
  const int32_t v = static_cast<int32_t>(value);
  std::string out;
  append_format(out, "decimal       %+d\nhexadecimal    0x%x", v, static_cast<uint32_t>(v));
  append_bit_lines(out, static_cast<uint32_t>(v));
  const smart_tooltip *r = make_record(SMART_TOOLTIP_DECIMAL, out, nullptr);
  return r ? r : no_smart_tooltip;
}

// A word such as 10 fits both number patterns, so the provider order decides whether it is read as
// ten or sixteen.
const smart_tooltip *hexadecimal_tooltip(const char *text, size_t length, long position) {
  long start, end;
  if (!number_word(text, length, position, state().hexadecimal_pattern, &start, &end))
    return no_smart_tooltip;
  if (text[start] == '#') start++;
  // The length test comes first so that text[start + 1] is read only inside the word. For 0xff
  // this leaves 2 digits.
  const bool prefixed = end - start + 1 > 2 && text[start] == '0' && text[start + 1] == 'x';
  const long digits = end - start + 1 - (prefixed ? 2 : 0);
  const std::string word(text + start, text + end + 1);
  errno = 0;
  char *stop = nullptr;
  const unsigned long long value = std::strtoull(word.c_str(), &stop, 16);
  if (errno == ERANGE || stop == word.c_str() || value > UINT32_MAX || value == 0)
    return no_smart_tooltip;
  const uint32_t v = static_cast<uint32_t>(value);
  std::string out;
  append_format(out, "hexadecimal    0x%x\ndecimal       %+d", v, static_cast<int32_t>(v));
  // The written width chooses the signed reading, shown only when its top bit is set: 0xff adds -1
  // and 0xfffe adds -2, while 0x7f and 0x00ff add nothing.
  if (prefixed && digits == 2 && v > 127)
    append_format(out, "\n8bit decimal  %d", static_cast<int>(static_cast<int8_t>(v)));
  else if (prefixed && digits == 4 && v > 32767)
    append_format(out, "\n16bit decimal %d", static_cast<int>(static_cast<int16_t>(v)));
  append_bit_lines(out, v);
  const smart_tooltip *r = make_record(SMART_TOOLTIP_HEXADECIMAL, out, nullptr);
  return r ? r : no_smart_tooltip;
}

// Searches backwards from the pointer, so that pointing at an operand can explain the instruction
// before it. In "ldaa #5" with the pointer on the 5, "#5" is looked up first and then "ldaa".
const smart_tooltip *instruction_tooltip(const char *text, size_t length, long position) {
  long start, end;
  int number = -1;
  for (int attempt = 0; attempt < instruction_attempts && number < 0; attempt++) {
    if (!find_word_near(text, length, position, &start, &end)) return no_smart_tooltip;
    number = lookup_mnemonic(text + start, static_cast<size_t>(end - start + 1));
    // Steps to the byte before the word. At the start of the text this is -1, and after a line
    // feed it is that line feed; find_word_near refuses both, so the search stays on one line.
    position = start - 1;
  }
  // Also ends the case where no attempt found a mnemonic, as number is then still -1 and has no
  // name.
  const char *name = instruction_name(number);
  if (!name) return no_smart_tooltip;
  const smart_tooltip *r =
      make_record(SMART_TOOLTIP_INSTRUCTION, name, instruction_operation(number));
  return r ? r : no_smart_tooltip;
}

}  // namespace

const smart_tooltip *const no_smart_tooltip = &no_tooltip_record;

// Both indices are inclusive, so a word's length is end - start + 1: position 4 in "ab cd" gives 3
// and 4. On failure *start and *end are left unset.
int find_word_at(const char *text, size_t length, long position, long *start, long *end) {
  if (!text || position < 0 || static_cast<size_t>(position) >= length) return 0;
  if (text[position] == '\0' || is_space(text[position])) return 0;
  long s = position;
  while (s > 0 && !is_space(text[s - 1])) s--;
  long e = position;
  while (static_cast<size_t>(e + 1) < length && text[e + 1] != '\0' && !is_space(text[e + 1]))
    e++;
  *start = s;
  *end = e;
  return 1;
}

int find_word_near(const char *text, size_t length, long position, long *start, long *end) {
  if (!text || position < 0 || static_cast<size_t>(position) >= length) return 0;
  while (position > 0 && is_space(text[position])) {
    // Stops at a line feed, so a position on one, or in the indentation after it, finds no word.
    if (text[position] == '\n') return 0;
    position--;
  }
  return find_word_at(text, length, position, start, end);
}

int signed_bit_length(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  if (u == 0 || u == UINT32_MAX) return 0;
  const uint32_t sign = u >> 31;
  int same = 0;
  // Counts the bits below the sign bit that merely repeat it. For -128 these are bits 30 to 7, 24
  // in all, which leaves 32 - 25 = 7.
  for (int bit = 30; bit >= 0 && ((u >> bit) & 1u) == sign; bit--) same++;
  return 32 - (1 + same);
}

// Considers both signs because append_bit_lines prints both. -16 needs 4 bits but 16 needs 5; with
// 4, the line for 16 would show only 0...0000.
int bits_for_value(int32_t v) {
  const int a = signed_bit_length(v);
  const int b = signed_bit_length(static_cast<int32_t>(0u - static_cast<uint32_t>(v)));
  return a > b ? a : b;
}

// For "aé1" with a two-byte é, index 2 gives byte 3. An index past the last character gives
// length, where find_word_near finds nothing.
long utf8_offset_of_code_point(const char *text, size_t length, long code_points) {
  if (!text || code_points <= 0) return 0;
  size_t i = 0;
  while (i < length && code_points > 0) {
    i++;
    // Continuation bytes (10xxxxxx) belong to the code point before them.
    while (i < length && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) i++;
    code_points--;
  }
  return static_cast<long>(i);
}

int set_int_list(int *count, int **array, int n, const int *values) {
  if (n < 1) return 0;
  if (*count != n || !*array) {
    // The result goes to a separate pointer so that a failed realloc leaves the old list and its
    // count in force.
    int *grown = static_cast<int *>(std::realloc(*array, sizeof(int) * static_cast<size_t>(n)));
    if (!grown) return 0;
    *array = grown;
  }
  *count = n;
  std::memcpy(*array, values, sizeof(int) * static_cast<size_t>(n));
  return n;
}

const smart_tooltip *call_tooltip_provider(const char *text, size_t length, long position,
                                           int kind) {
  switch (kind) {
    case SMART_TOOLTIP_DECIMAL:
      return decimal_tooltip(text, length, position);
    case SMART_TOOLTIP_HEXADECIMAL:
      return hexadecimal_tooltip(text, length, position);
    case SMART_TOOLTIP_INSTRUCTION:
      return instruction_tooltip(text, length, position);
    // An unknown kind in the order is passed over like a provider without an answer.
    default:
      return no_smart_tooltip;
  }
}

const smart_tooltip *tooltip_for_position(const char *text, size_t length, long position,
                                          int count, const int *kinds) {
  if (!text || count < 1 || !kinds) return no_smart_tooltip;
  for (int i = 0; i < count; i++) {
    const smart_tooltip *r = call_tooltip_provider(text, length, position, kinds[i]);
    // A record of kind NONE is the shared constant, so passing over it leaks nothing.
    if (r->kind != SMART_TOOLTIP_NONE) return r;
  }
  return no_smart_tooltip;
}

int smart_tooltips_init(int, char **) {
  module_state &s = state();
  if (s.initialised) return 1;
  OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
  // The library must be initialised before onig_new compiles the patterns.
  if (onig_initialize(encodings, 1) != ONIG_NORMAL) return 0;
  if (!compile_number_patterns()) return 0;
  if (!instruction_table_init()) return 0;
  // Set only after every step has succeeded, so a failed start-up can be tried again.
  s.initialised = true;
  return 1;
}

// The caller must pass exactly n ints after n. Their values are not checked here.
int smart_tooltips_set_order(int n, ...) {
  if (n < 1) return 0;
  std::vector<int> kinds(static_cast<size_t>(n));
  va_list ap;
  va_start(ap, n);
  for (int i = 0; i < n; i++) kinds[static_cast<size_t>(i)] = va_arg(ap, int);
  va_end(ap);
  module_state &s = state();
  return set_int_list(&s.order_count, &s.order, n, kinds.data());
}

std::vector<int> smart_tooltips_order() {
  const module_state &s = state();
  // Before the first set this is an empty range from NULL to NULL.
  return std::vector<int>(s.order, s.order + s.order_count);
}

const smart_tooltip *smart_tooltip_at(const char *text, long position) {
  if (!text) return no_smart_tooltip;
  const module_state &s = state();
  // text must end in a NUL, since its length is measured here.
  return tooltip_for_position(text, std::strlen(text), position, s.order_count, s.order);
}

void smart_tooltip_free(const smart_tooltip *record) {
  // The shared record is static and must never reach free, so it is recognised by its address.
  if (!record || record == no_smart_tooltip) return;
  auto *r = const_cast<smart_tooltip *>(record);
  std::free(r->extra);
  std::free(r->text);
  std::free(r->detail);
  std::free(r);
}
