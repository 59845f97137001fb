// The character decoder over all seven encodings: byte-order marks, the
// automatic mode's decision, malformed and truncated input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdl/decoder.h"
#include "lib/gdl/reader_test_util.h"

namespace {

// Negative so that it can't clash with a code point, and not -1, which gdl_read_char itself stores
// to signal the end of the input.
constexpr int kBad = -2; // a read that reported a malformed character

// One row of the table: bytes go in, and the characters, message texts and encoding that come out
// are compared separately. In the rows below each kBad in chars has one text in messages, while a
// truncated tail leaves a trace in neither.
struct decode_case {
  const char *name;
  int encoding;
  std::string bytes;
  std::vector<int> chars;            // code points, kBad for reported ones
  std::vector<std::string> messages; // level-3 texts, in order
  // 0 is the automatic mode and a real expectation, as in auto_ascii_stays_automatic, so the
  // default has to be a value that no encoding uses.
  int final_encoding = -1;           // the encoding afterwards, -1: unchanged
};

// Takes the bytes as numbers so that zero bytes survive; a plain literal turned into a std::string
// would end at the first one.
std::string b(std::initializer_list<int> bytes) {
  std::string s;
  for (int x : bytes)
    s.push_back(static_cast<char>(x));
  return s;
}

class DecoderTest : public ::testing::TestWithParam<decode_case> {
protected:
  // Each case compares the complete message list, so messages left over from the case before would
  // make it fail.
  void SetUp() override { plexa_test::reset_services(); }
};

// Drains the input through gdl_read_char and tells three results apart: nonzero is a character,
// zero with cp set to -1 is the end, and zero with cp untouched is a malformed sequence that was
// reported.
TEST_P(DecoderTest, DecodesAndReports) {
  const decode_case &c = GetParam();
  reader_test::context holder;
  plexa_context *ctx = holder.ctx;
  ctx->encoding = c.encoding;
  ASSERT_TRUE(gdl_scan_start(ctx, "f.gdl", c.bytes.data(), c.bytes.size()));
  std::vector<int> got;
  // The bound keeps a decoder that stops advancing from hanging the test; no row holds even 100
  // bytes.
  for (int guard = 0; guard < 100; ++guard) {
    // A preset that no row expects as a character, so an untouched cp can be recognised after a
    // failed read.
    int cp = 12345;
    if (gdl_read_char(ctx, &cp)) {
      got.push_back(cp);
      continue;
    }
    if (cp == -1)
      break;
    EXPECT_EQ(cp, 12345) << "a failed read must not write the character";
    got.push_back(kBad);
  }
  EXPECT_EQ(got, c.chars);
  // Holds for silent tails too: in utf8_truncated_tail_is_silent the three bytes F0 9F 98 yield no
  // character and no message, yet the position still reaches the end.
  EXPECT_EQ(ctx->buffer_position, ctx->buffer_length) << "every byte consumed";
  std::vector<std::string> texts;
  for (const plexa_test::message &m : plexa_test::messages()) {
    EXPECT_EQ(m.level, 3);
    EXPECT_EQ(m.line, 1);
    texts.push_back(m.text);
  }
  EXPECT_EQ(texts, c.messages);
  // Rows that fix the encoding must leave it alone; in automatic rows this shows which way the
  // decision went.
  EXPECT_EQ(ctx->encoding, c.final_encoding < 0 ? c.encoding : c.final_encoding);
  gdl_scan_finish(ctx);
}

// A few rows traced. In auto_decision_is_final C3 A9 is well-formed UTF-8, so the mode becomes 2;
// E9 then announces three bytes, 41 is no continuation, and all of E9 41 42 goes as one bad
// character. In utf16be_pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. ED A0 80
// has the shape of UTF-8, so automatic mode picks UTF-8 first and rejects the surrogate D800
// afterwards.
const decode_case kCases[] = {
    // 8-bit, and codes that are no encoding.
    {"latin1", 1, "caf\xE9", {'c', 'a', 'f', 0xE9}, {}},
    {"unknown_code_is_latin1", 9, b({0x41, 0xFF}), {0x41, 0xFF}, {}},
    // Automatic: 8-bit until the first byte above 0x7F decides.
    {"auto_ascii_stays_automatic", 0, "graph", {'g', 'r', 'a', 'p', 'h'}, {}, 0},
    {"auto_to_latin1", 0, "caf\xE9", {'c', 'a', 'f', 0xE9}, {}, 1},
    {"auto_to_utf8", 0, "caf\xC3\xA9", {'c', 'a', 'f', 0xE9}, {}, 2},
    {"auto_overlong_is_latin1", 0, b({0xC0, 0x80}), {0xC0, 0x80}, {}, 1},
    {"auto_truncated_is_latin1", 0, b({0x41, 0xE2, 0x82}), {0x41, 0xE2, 0x82}, {}, 1},
    {"auto_decision_is_final",
     0,
     b({0xC3, 0xA9, 0xE9, 0x41, 0x42}),
     {0xE9, kBad},
     {"Illegal UTF-8 encoding <E9 41 42>."},
     2},
    {"auto_utf8_surrogate_still_checked",
     0,
     b({0xED, 0xA0, 0x80}),
     {kBad},
     {"Illegal Unicode surrogate U+D800."},
     2},
    // UTF-8.
    {"utf8_bom", 2, b({0xEF, 0xBB, 0xBF, 0x41}), {0xFEFF, 0x41}, {}},
    {"utf8_all_lengths",
     2,
     b({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}),
     {0x41, 0xE9, 0x20AC, 0x1F600},
     {}},
    {"utf8_bad_continuation_skips_sequence",
     2,
     b({0xC3, 0x41, 0x42}),
     {kBad, 0x42},
     {"Illegal UTF-8 encoding <C3 41>."}},
    {"utf8_bad_continuation_3",
     2,
     b({0xE2, 0x82, 0x41}),
     {kBad},
     {"Illegal UTF-8 encoding <E2 82 41>."}},
    {"utf8_bad_continuation_4",
     2,
     b({0xF0, 0x9F, 0x41, 0x80, 0x42}),
     {kBad, 0x42},
     {"Illegal UTF-8 encoding <F0 9F 41 80>."}},
    {"utf8_overlong_2",
     2,
     b({0xC0, 0x80, 0x41}),
     {kBad, 0x41},
     {"Overlong UTF-8 encoding <C0 80>."}},
    {"utf8_overlong_3", 2, b({0xE0, 0x9F, 0xBF}), {kBad}, {"Overlong UTF-8 encoding <E0 9F BF>."}},
    {"utf8_overlong_4",
     2,
     b({0xF0, 0x8F, 0xBF, 0xBF}),
     {kBad},
     {"Overlong UTF-8 encoding <F0 8F BF BF>."}},
    {"utf8_stray_continuation", 2, b({0x80, 0x41}), {kBad, 0x41}, {"Illegal UTF-8 encoding <80>."}},
    {"utf8_lead_f8",
     2,
     b({0xF8, 0xFF}),
     {kBad, kBad},
     {"Illegal UTF-8 encoding <F8>.", "Illegal UTF-8 encoding <FF>."}},
    {"utf8_above_10ffff",
     2,
     b({0xF4, 0x90, 0x80, 0x80}),
     {kBad},
     {"Illegal Unicode character code U+110000."}},
    {"utf8_surrogate", 2, b({0xED, 0xBF, 0xBF}), {kBad}, {"Illegal Unicode surrogate U+DFFF."}},
    {"utf8_truncated_tail_is_silent", 2, b({0x41, 0xF0, 0x9F, 0x98}), {0x41}, {}},
    // UTF-16.
    {"utf16le_bom", 4, b({0xFF, 0xFE, 0x41, 0x00}), {0xFEFF, 0x41}, {}},
    {"utf16be_bom", 3, b({0xFE, 0xFF, 0x00, 0x41}), {0xFEFF, 0x41}, {}},
    {"utf16be_pair", 3, b({0xD8, 0x3D, 0xDE, 0x00}), {0x1F600}, {}},
    {"utf16le_pair", 4, b({0x3D, 0xD8, 0x00, 0xDE}), {0x1F600}, {}},
    {"utf16le_unpaired_low_takes_next_unit",
     4,
     b({0x41, 0x00, 0x00, 0xDC, 0x42, 0x00}),
     {0x41, kBad},
     {"Illegal UTF-16 encoding U+DC00 U+0042."}},
    {"utf16be_two_high_surrogates",
     3,
     b({0xD8, 0x00, 0xD8, 0x00}),
     {kBad},
     {"Illegal UTF-16 encoding U+D800 U+D800."}},
    {"utf16le_odd_trailing_byte", 4, b({0x41, 0x00, 0x42}), {0x41}, {}},
    {"utf16le_pair_cut_short", 4, b({0x41, 0x00, 0x3D, 0xD8, 0x00}), {0x41}, {}},
    // UTF-32.
    {"utf32le", 6, b({0x41, 0x00, 0x00, 0x00, 0x00, 0xF6, 0x01, 0x00}), {0x41, 0x1F600}, {}},
    {"utf32be_bom", 5, b({0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41}), {0xFEFF, 0x41}, {}},
    {"utf32be_above_10ffff",
     5,
     b({0x00, 0x11, 0x00, 0x00}),
     {kBad},
     {"Illegal Unicode character code U+110000."}},
    {"utf32le_all_bits",
     6,
     b({0xFF, 0xFF, 0xFF, 0xFF}),
     {kBad},
     {"Illegal Unicode character code U+FFFFFFFF."}},
    {"utf32be_surrogate",
     5,
     b({0x00, 0x00, 0xD8, 0x00}),
     {kBad},
     {"Illegal Unicode surrogate U+D800."}},
    {"utf32le_truncated_tail", 6, b({0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00}), {0x41}, {}},
};

INSTANTIATE_TEST_SUITE_P(Encodings, DecoderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<decode_case> &info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and use only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(DecoderLines, MessagesCarryTheCurrentLine) {
  plexa_test::reset_services();
  reader_test::context holder;
  holder.ctx->encoding = PLEXA_ENCODING_UTF8;
  const std::string text = "\x80";
  ASSERT_TRUE(gdl_scan_start(holder.ctx, "f.gdl", text.data(), text.size()));
  holder.ctx->source_line = 7;
  int cp;
  EXPECT_EQ(gdl_read_char(holder.ctx, &cp), 0);
  // An ASSERT, because the next line indexes the list and must not run when it is empty.
  ASSERT_EQ(plexa_test::messages().size(), 1u);
  EXPECT_EQ(plexa_test::messages()[0].line, 7);
  gdl_scan_finish(holder.ctx);
}

} // namespace
