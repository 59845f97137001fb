// Smart tooltip providers: words of label texts against the answers the
// tooltip shows, the word finding rules, the bit formatting and the
// instruction table.
#include <glib.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "view/smart_tooltips.h"

namespace {

// The order of the providers outlives a single test, so SetUp puts it back before each one.
// Without that, a test that narrows the order, as OrderDecidesWhoAnswers does, would change the
// answers of later tests in the same process.
class SmartTooltips : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(smart_tooltips_init(0, nullptr), 1);
    // The first argument is the number of kinds that follow and is also what comes back. The kinds
    // are asked in the listed sequence.
    ASSERT_EQ(smart_tooltips_set_order(3, 0, 1, 2), 3);
  }
};

// One row of the answer table. The position is a byte index into the text, and kind -1 stands for
// no answer, in which case both strings are NULL.
struct answer_case {
  const char *text;
  long position;
  int kind;
  const char *answer; // NULL: no text
  const char *detail; // NULL: no detail
};

const char *const bsr_operation =
    "Push address of instruction after BSR on stack, then transfer control to subroutine.";

// The binary lines are cut to whole groups of four digits behind one repeated sign digit. 42 needs
// 6 bits, so two groups remain, 0010.1010, and its negation shows the same width, 1101.0110. With
// the 0x prefix, 0xff also gets its signed reading at that width, 255 - 256 = -1; the bare word ff
// gets no such line.
TEST_F(SmartTooltips, WordsGiveTheirAnswers) {
  const answer_case cases[] = {
      {"42", 0, 0,
       "decimal       +42\nhexadecimal    0x2a\nbinary         0...0010.1010\n"
       "2th-complement 1...1101.0110",
       nullptr},
      {"0xff", 2, 1,
       "hexadecimal    0xff\ndecimal       +255\n8bit decimal  -1\n"
       "binary         0...1111.1111\n2th-complement 1...0000.0001",
       nullptr},
      {"0x8000", 0, 1,
       "hexadecimal    0x8000\ndecimal       +32768\n16bit decimal -32768\n"
       "binary         0...1000.0000.0000.0000\n2th-complement 1...1000.0000.0000.0000",
       nullptr},
      {"-5", 1, 0,
       "decimal       -5\nhexadecimal    0xfffffffb\nbinary         1...1011\n"
       "2th-complement 0...0101",
       nullptr},
      // 28 bits: all 32 digits, no repeated sign.
      {"200000000", 3, 0,
       "decimal       +200000000\nhexadecimal    0xbebc200\n"
       "binary         0000.1011.1110.1011.1100.0010.0000.0000\n"
       "2th-complement 1111.0100.0001.0100.0011.1110.0000.0000",
       nullptr},
      // The most negative 32-bit value: its negation is itself.
      {"0x80000000", 0, 1,
       "hexadecimal    0x80000000\ndecimal       -2147483648\n"
       "binary         1000.0000.0000.0000.0000.0000.0000.0000\n"
       "2th-complement 1000.0000.0000.0000.0000.0000.0000.0000",
       nullptr},
      {"#7", 0, 0,
       "decimal       +7\nhexadecimal    0x7\nbinary         0...0111\n2th-complement 1...1001",
       nullptr},
      {"ff", 0, 1,
       "hexadecimal    0xff\ndecimal       +255\nbinary         0...1111.1111\n"
       "2th-complement 1...0000.0001",
       nullptr},
      {"0", 0, -1, nullptr, nullptr},
      {"#0", 1, -1, nullptr, nullptr},
      {"0x0", 2, -1, nullptr, nullptr},
      {"12345678901", 0, -1, nullptr, nullptr},
      {"9999999999", 0, -1, nullptr, nullptr},  // too large for both conversions
      {"ffffffffff", 0, -1, nullptr, nullptr},
      {"4294967296", 0, -1, nullptr, nullptr},  // not cut to 32 bits
      {"BEQ", 1, -1, nullptr, nullptr},
      {"ldaa var1", 6, -1, nullptr, nullptr},   // ldaa has no description
      {"bsr loop", 6, 2, "Branch to Subroutine", bsr_operation},
      {"bsr loop", 0, 2, "Branch to Subroutine", bsr_operation},
      {"bsr p q r s t", 12, 2, "Branch to Subroutine", bsr_operation},  // five words back
      {"bsr p q r s t u", 14, -1, nullptr, nullptr},                    // six words back
      {"x bsr\nloop", 7, -1, nullptr, nullptr},  // never a word of an earlier line
      {"beq   next", 4, 2, "Branch if Equal", "Status Bit Z = 1"},  // blank after the word
      {"42\n   x", 4, -1, nullptr, nullptr},  // blanks after a line feed
      {"42", -1, -1, nullptr, nullptr},
      {"42", 2, -1, nullptr, nullptr},  // at the end
      {"42", 99, -1, nullptr, nullptr},
      {"", 0, -1, nullptr, nullptr},
      {"gsty", 0, 2, "Store Index Register Y to Global Memory", "Y => G(M : M+1)"},
  };
  for (const answer_case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.position));
    const smart_tooltip *t = smart_tooltip_at(c.text, c.position);
    // Even a text without an answer yields an object, never NULL, so callers may read kind at
    // once. The check is fatal because the next lines dereference the pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, c.kind);
    // EXPECT_STREQ takes two NULL pointers as equal and NULL as different from an empty string, so
    // the nullptr rows really demand an absent text.
    EXPECT_STREQ(t->text, c.answer);
    EXPECT_STREQ(t->detail, c.detail);
    EXPECT_EQ(t->extra, nullptr);
    // Each result is freed, the no-answer one included; smart_tooltip_free accepts that shared
    // object.
    smart_tooltip_free(t);
  }
}

// Words of hexadecimal digits answer as numbers before the instructions are
// asked; the first line is enough to tell.
TEST_F(SmartTooltips, HexadecimalDigitWordsAreNumbers) {
  // "aba" is also entry 0 of the instruction table, so the result depends on kind 1 standing
  // before kind 2 in the order of the fixture. The "ABA" row also shows that the value is printed
  // in lower case.
  const struct {
    const char *word;
    const char *first_line;
  } cases[] = {{"add", "hexadecimal    0xadd\n"}, {"ABA", "hexadecimal    0xaba\n"},
               {"aba", "hexadecimal    0xaba\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    const smart_tooltip *t = smart_tooltip_at(c.word, 0);
    EXPECT_EQ(t->kind, SMART_TOOLTIP_HEXADECIMAL);
    ASSERT_NE(t->text, nullptr);
    // Only the prefix is compared, but it includes the line feed, so a longer value such as 0xadd0
    // could not pass for 0xadd.
    EXPECT_EQ(std::strncmp(t->text, c.first_line, std::strlen(c.first_line)), 0) << t->text;
    smart_tooltip_free(t);
  }
}

// Every position of many generated texts, including just outside them: the
// providers answer something sound and never read past the text (ASan).
TEST_F(SmartTooltips, AnyTextAnyPosition) {
  // The bytes are drawn one at a time, so two-byte characters get split and stray bytes that are
  // not valid UTF-8 turn up as well.
  const char alphabet[] = "0123456789abcdefxABX#+- \n\t\r\xc3\xa9\x80\xff";
  // A fixed seed gives the same texts on every run, so a failure can be repeated. The product
  // wraps at 32 bits, and the upper half is returned because the low bits of such a generator
  // repeat after short periods.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 400; round++) {
    const size_t length = next() % 24;
    // An exact-size heap copy, so that a read past the end is caught.
    std::unique_ptr<char[]> text(new char[length + 1]);
    // The - 1 leaves out the terminating zero of the alphabet; drawing it would end the text
    // before its intended length.
    for (size_t i = 0; i < length; i++) text[i] = alphabet[next() % (sizeof alphabet - 1)];
    text[length] = '\0';
    // The cast keeps the comparison signed. Against an unsigned length, -2 would turn into a huge
    // number and the loop would end before its first pass.
    for (long pos = -2; pos <= static_cast<long>(length) + 2; pos++) {
      const smart_tooltip *t = smart_tooltip_at(text.get(), pos);
      if (t->kind == SMART_TOOLTIP_NONE) {
        EXPECT_EQ(t->text, nullptr);
      } else {
        ASSERT_NE(t->text, nullptr) << text.get();
        EXPECT_GT(std::strlen(t->text), 0u);
      }
      smart_tooltip_free(t);
    }
  }
  EXPECT_EQ(smart_tooltip_at(nullptr, 0), no_smart_tooltip);
}

TEST_F(SmartTooltips, ValuesStartInTheSixteenthColumn) {
  // Byte 5 is the 4 of "42", so the decimal provider answers although a hexadecimal word comes
  // first.
  const smart_tooltip *t = smart_tooltip_at("0x2a 42", 5);
  ASSERT_NE(t->text, nullptr);
  std::string text = t->text;
  smart_tooltip_free(t);
  size_t begin = 0;
  while (begin < text.size()) {
    // The last line has no line feed, so it ends with the text; begin then moves past the size and
    // the loop stops.
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    SCOPED_TRACE(line);
    // This must be fatal, since the checks below index columns 14 and 15. In "decimal       +42"
    // the sign is at 14 and the 4 at 15.
    ASSERT_GT(line.size(), 15u);
    EXPECT_NE(std::string(" +-").find(line[14]), std::string::npos);  // blank or sign
    EXPECT_NE(line[15], ' ');                                        // the value
    // No blank may follow within the value, which is why groups of binary digits are joined by
    // dots.
    EXPECT_EQ(line.find(' ', 15), std::string::npos);
    begin = end + 1;
  }
}

TEST_F(SmartTooltips, OrderDecidesWhoAnswers) {
  EXPECT_EQ(smart_tooltips_order(), (std::vector<int>{0, 1, 2}));
  // With only kind 2 left, "aba" is no longer taken for a hexadecimal number and reaches the
  // instruction table.
  EXPECT_EQ(smart_tooltips_set_order(1, 2), 1);
  EXPECT_EQ(smart_tooltips_order(), std::vector<int>{2});
  const smart_tooltip *t = smart_tooltip_at("aba", 1);
  EXPECT_EQ(t->kind, SMART_TOOLTIP_INSTRUCTION);
  EXPECT_STREQ(t->text, "Add Accumulator B to Accumulator A");
  EXPECT_STREQ(t->detail, "(A) + (B) => A");
  smart_tooltip_free(t);

  // A count below 1 keeps the order; unknown kinds answer nothing.
  EXPECT_EQ(smart_tooltips_set_order(0), 0);
  t = smart_tooltip_at("aba", 1);
  EXPECT_EQ(t->kind, SMART_TOOLTIP_INSTRUCTION);
  smart_tooltip_free(t);
  // The count is returned although neither kind exists: unknown kinds are stored without complaint
  // and simply never answer.
  EXPECT_EQ(smart_tooltips_set_order(2, 7, -1), 2);
  EXPECT_EQ(smart_tooltip_at("42", 0), no_smart_tooltip);
  EXPECT_EQ(tooltip_for_position("42", 2, 0, 0, nullptr), no_smart_tooltip);
}

TEST_F(SmartTooltips, InitialisesOnce) {
  // SetUp has already initialised the providers, so this is a repeated call, and it must still
  // report 1.
  EXPECT_EQ(smart_tooltips_init(0, nullptr), 1);
  // Freeing NULL or the shared no-answer object must do nothing. The two reads that follow would
  // fail or touch freed memory if the shared object had been released.
  smart_tooltip_free(nullptr);
  smart_tooltip_free(no_smart_tooltip);
  EXPECT_EQ(no_smart_tooltip->kind, -1);
  EXPECT_EQ(no_smart_tooltip->reserved[1], -1);
}

TEST(SmartTooltipsWords, FindWordNear) {
  // Start and end are byte offsets, both inclusive: "ldaa" is 0 to 3. A blank belongs to the word
  // before it on the same line, so position 4 still finds "ldaa", but the search does not cross a
  // line feed. The row with accents starts inside a two-byte character and still gets the whole
  // word, 0 to 4.
  const struct {
    const char *text;
    long position;
    int found;
    long start, end;
  } cases[] = {
      {"ldaa var1", 0, 1, 0, 3},  {"ldaa var1", 3, 1, 0, 3}, {"ldaa var1", 4, 1, 0, 3},
      {"ldaa var1", 8, 1, 5, 8},  {"ldaa  \t x", 6, 1, 0, 3}, {"a\n  b", 3, 0, 0, 0},
      {"a\nb", 1, 0, 0, 0},       {"  a", 1, 0, 0, 0},        {"\xc3\xa9t\xc3\xa9 x", 1, 1, 0, 4},
      {"x", -1, 0, 0, 0},         {"x", 1, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.position));
    // No row expects -7, so an offset that was never written cannot pass by chance.
    long start = -7, end = -7;
    const int found = find_word_near(c.text, std::strlen(c.text), c.position, &start, &end);
    EXPECT_EQ(found, c.found);
    if (found) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(end, c.end);
    }
  }
  // A word stops at the end of the given length, whatever follows it.
  long start = 0, end = 0;
  // With length 3 only "abc" is visible, so the word ends at byte 2.
  ASSERT_EQ(find_word_at("abcdef", 3, 1, &start, &end), 1);
  EXPECT_EQ(end, 2);
}

TEST(SmartTooltipsBits, SignedBitLength) {
  // The second column counts the bits that differ from the sign: -5 is ...1011, which leaves 3.
  // The third is wide enough for the value and its negation: -128 needs 7, but 128 needs 8, so the
  // result is 8. INT32_MIN stays at 31 because its negation is itself.
  const struct {
    int32_t v;
    int bits, both;
  } cases[] = {{0, 0, 0},     {-1, 0, 1},           {1, 1, 1},          {42, 6, 6},
               {-42, 6, 6},   {-5, 3, 3},           {255, 8, 8},        {-128, 7, 8},
               {INT32_MAX, 31, 31}, {INT32_MIN, 31, 31}, {1 << 27, 28, 28}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(signed_bit_length(c.v), c.bits);
    EXPECT_EQ(bits_for_value(c.v), c.both);
  }
}

TEST(SmartTooltipsInstructions, TableIsSortedAndComplete) {
  // Both counts bound the loop below. Entries 0 to 126 have a name and an operation, while 127 to
  // 270 are known only as mnemonics; a new entry shifts the indices expected here.
  ASSERT_EQ(mnemonic_count(), 271);
  ASSERT_EQ(described_mnemonic_count(), 127);
  EXPECT_STREQ(mnemonic_name(0), "aba");
  EXPECT_STREQ(mnemonic_name(126), "gsty");
  EXPECT_STREQ(mnemonic_name(127), "ibeq");
  EXPECT_STREQ(mnemonic_name(270), "xgdy");
  EXPECT_EQ(mnemonic_name(271), nullptr);
  for (int i = 0; i < mnemonic_count(); i++) {
    const char *m = mnemonic_name(i);
    SCOPED_TRACE(m);
    if (i > 0) {
      // Strictly less, so duplicates fail as well as a wrong order. The order runs on across the
      // border between described and undescribed entries.
      EXPECT_LT(std::strcmp(mnemonic_name(i - 1), m), 0);
    }
    EXPECT_EQ(lookup_mnemonic(m, std::strlen(m)), i);
    if (i < described_mnemonic_count()) {
      ASSERT_NE(instruction_name(i), nullptr);
      ASSERT_NE(instruction_operation(i), nullptr);
      EXPECT_GT(std::strlen(instruction_name(i)), 3u);
      EXPECT_GT(std::strlen(instruction_operation(i)), 3u);
    } else {
      EXPECT_EQ(instruction_name(i), nullptr);
    }
  }
  // Near misses: a prefix, a word with a letter too many, upper case, and lengths that cut a real
  // mnemonic short, such as 3 bytes of "addd".
  const struct {
    const char *word;
    size_t length;
  } misses[] = {{"ab", 2}, {"abax", 4}, {"BEQ", 3}, {"cpdxyz", 6}, {"addd", 3}, {"gst", 3}};
  for (const auto &m : misses) EXPECT_EQ(lookup_mnemonic(m.word, m.length), -1) << m.word;
  EXPECT_EQ(lookup_mnemonic("adddd", 4), 7);  // only the given bytes count
}

TEST(SmartTooltipsWords, IntList) {
  int count = 0;
  int *array = nullptr;
  const int three[] = {2, 0, 1};
  // The function allocates the array and the caller owns it, hence the single free at the end. The
  // pointer starts out NULL for the first call.
  EXPECT_EQ(set_int_list(&count, &array, 3, three), 3);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(array[0], 2);
  // A count of 0 changes nothing and returns 0; the earlier three values stay in place.
  EXPECT_EQ(set_int_list(&count, &array, 0, three), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(set_int_list(&count, &array, 1, three + 2), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(array[0], 1);
  std::free(array);
}

TEST(SmartTooltipsWords, CodePointOffsets) {
  // "é" decomposed: e + U+0301 (two code points, three bytes).
  const char text[] = "e\xcc\x81 42\xe2\x82\xac";
  const size_t n = std::strlen(text);
  // Index 1 is the combining accent at byte 1, and its two bytes put the blank at 3. The euro sign
  // starts at 6 and takes three bytes, so every index from 6 on is clamped to the length, 9.
  const long expected[] = {0, 1, 3, 4, 5, 6, 9, 9, 9};
  for (long i = 0; i < 9; i++) EXPECT_EQ(utf8_offset_of_code_point(text, n, i), expected[i]) << i;
  EXPECT_EQ(utf8_offset_of_code_point(text, n, -3), 0);
}

// The developer tool prints the same answers: text, then detail, or "none".
std::string cli_output(const char *text, const char *position) {
  const char *argv[] = {PLEXA_CLI_PATH, "smart-tooltip", text, position, nullptr};
  gchar *out = nullptr;
  gint status = -1;
  // If the tool cannot be started, the returned marker matches no expected output, so the test
  // fails with a readable reason.
  if (!g_spawn_sync(nullptr, const_cast<gchar **>(argv), nullptr, G_SPAWN_STDERR_TO_DEV_NULL,
                    nullptr, nullptr, &out, nullptr, &status, nullptr))
    return "(not run)";
  std::string s = out ? out : "";
  g_free(out);
  // A bad exit status is appended to the output, so correct text from a failing run does not pass.
  if (!g_spawn_check_wait_status(status, nullptr)) s += "(failed)";
  return s;
}

TEST(SmartTooltipsCli, PrintsTheAnswer) {
  // Text and detail each end in a line feed; the number below has no detail, so nothing follows
  // its last line.
  EXPECT_EQ(cli_output("bsr loop", "6"), std::string("Branch to Subroutine\n") + bsr_operation + "\n");
  EXPECT_EQ(cli_output("42", "0"),
            "decimal       +42\nhexadecimal    0x2a\nbinary         0...0010.1010\n"
            "2th-complement 1...1101.0110\n");
  EXPECT_EQ(cli_output("ldaa var1", "6"), "none\n");
}

}  // namespace
