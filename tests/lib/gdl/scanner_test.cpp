// The scanner: tokens with their positions and values, comments, numbers,
// strings with escapes and label markup, colour literals and '#' lines.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "lib/gdl/reader_test_util.h"

namespace {

using tokens = std::vector<std::string>;

// One row gives a text and the complete result of scanning it. The end of the text is also
// delivered as T_ERROR, at the position of the last character read, so even a valid text has one:
// "x // y" and "007" both finish that way.
struct scan_case {
  const char *name;
  // A std::string rather than a char pointer, so that a row can hold a NUL: std::string("x\0", 2)
  // keeps both bytes, where a plain literal would end after the x.
  std::string text;
  tokens expected;                   // ends with the T_ERROR that stops the scan
  std::vector<std::string> messages; // "level:line text"
};

class ScannerTest : public ::testing::TestWithParam<scan_case> {
protected:
  // Messages are recorded outside the fixture, so without this reset the ones from an earlier row
  // would show up in the exact comparison with c.messages.
  void SetUp() override { plexa_test::reset_services(); }
};

TEST_P(ScannerTest, Tokens) {
  const scan_case &c = GetParam();
  reader_test::context holder;
  // The scan has to come before message_texts(), which only lists what has been recorded so far.
  EXPECT_EQ(reader_test::scan(holder.ctx, c.text), c.expected);
  EXPECT_EQ(reader_test::message_texts(), c.messages);
}

// Columns start at 1 and a tab fills up to a multiple of 8, so a tab at the start of a line puts
// the next character in column 9. Colours are one number: #ff8000 is 255 * 65536 + 128 * 256 =
// 16744448. Line numbers stop at INT_MAX, so after the huge marker the lines go 2147483646,
// 2147483647 and then stay there.
const scan_case kCases[] = {
    {"empty_text_is_an_error_at_1_0", "", {"1:0 T_ERROR"}, {}},
    {"punctuation",
     "graph: { } [ ] . % *",
     {"1:1 T_GRAPH", "1:6 ':'", "1:8 '{'", "1:10 '}'", "1:12 '['", "1:14 ']'", "1:16 '.'",
      "1:18 '%'", "1:20 '*'", "1:20 T_ERROR"},
     {}},
    {"keywords_fold_case_and_underscores",
     "Node_Alignment nodealignment NODE_ALIGNMENT _node_",
     {"1:1 T_NODE_ALIGN", "1:16 T_NODE_ALIGN", "1:30 T_NODE_ALIGN", "1:45 T_NODE", "1:50 T_ERROR"},
     {}},
    {"word_ends_at_digit",
     "info1 crossingphase2",
     {"1:1 T_INFO", "1:5 T_INT 1", "1:7 T_CROSSING_P", "1:20 T_INT 2", "1:20 T_ERROR"},
     {}},
    {"unknown_word_is_an_error_at_its_end", "graph grph", {"1:1 T_GRAPH", "1:10 T_ERROR"}, {}},
    {"tab_moves_to_next_multiple_of_8",
     "\tgraph\n   x\r\ty",
     {"1:9 T_GRAPH", "2:4 T_X", "2:9 T_Y", "2:9 T_ERROR"},
     {}},
    {"columns_count_characters_not_bytes",
     "\"\xC3\xA9\xC3\xA9\" x",
     {"1:1 T_STRING \"\xC3\xA9\xC3\xA9\"", "1:6 T_X", "1:6 T_ERROR"},
     {}},
    {"byte_order_mark_is_skipped", "\xEF\xBB\xBFgraph", {"1:2 T_GRAPH", "1:6 T_ERROR"}, {}},
    // Comments.
    {"comments",
     "/* a\n * b */ x // line ** /*\ny/**/x",
     {"2:9 T_X", "3:1 T_Y", "3:6 T_X", "3:6 T_ERROR"},
     {}},
    {"block_comment_needs_its_own_star", "/*/ x */ y", {"1:10 T_Y", "1:10 T_ERROR"}, {}},
    {"unterminated_block_comment", "x /* y", {"1:1 T_X", "1:6 T_ERROR"}, {}},
    {"unterminated_line_comment", "x // y", {"1:1 T_X", "1:6 T_ERROR"}, {}},
    {"lone_slash", "x / y", {"1:1 T_X", "1:3 T_ERROR"}, {}},
    {"malformed_character_in_comment_ends_the_scan",
     "/* \x80 */ x",
     {"1:3 T_ERROR"},
     {"3:1 Illegal UTF-8 encoding <80>."}},
    // Illegal characters.
    {"illegal_punctuation", "x, y", {"1:1 T_X", "1:2 T_ERROR"}, {"3:1 Illegal character U+002C."}},
    {"nul_is_illegal",
     std::string("x\0", 2),
     {"1:1 T_X", "1:2 T_ERROR"},
     {"3:1 Illegal character U+0000."}},
    {"letters_above_ascii_are_no_word_characters",
     "node\xC3\xA9",
     {"1:1 T_NODE", "1:5 T_ERROR"},
     {"3:1 Illegal character U+00E9."}},
    {"malformed_lookahead_ends_a_word_and_is_skipped",
     "x\xC0\x80y",
     {"1:1 T_X", "1:2 T_Y", "1:2 T_ERROR"},
     {"3:1 Overlong UTF-8 encoding <C0 80>."}},
    // Numbers.
    {"integers_and_signs",
     "12 +7 -3 0 +0 -0 007",
     {"1:1 T_INT 12", "1:4 T_INT 7", "1:7 T_INT -3", "1:10 T_INT 0", "1:12 T_INT 0",
      "1:15 T_NEGATIVE_INT_ZERO 0", "1:18 T_INT 7", "1:20 T_ERROR"},
     {}},
    {"floats",
     "1.5 -0.0 -0.25 3. 2.5E3",
     {"1:1 T_FLOAT 1.5", "1:5 T_NEGATIVE_FLOAT_ZERO 0", "1:10 T_FLOAT -0.25", "1:16 T_FLOAT 3",
      "1:19 T_FLOAT 2500", "1:23 T_ERROR"},
     {}},
    {"exponent_has_no_sign",
     "1.5e-3",
     {"1:1 T_FLOAT 1.5", "1:5 T_INT -3", "1:6 T_ERROR"},
     {"2:1 Error in floating-point number convertion '1.5e'."}},
    {"number_without_point_has_no_exponent", "1e5", {"1:1 T_INT 1", "1:2 T_ERROR"}, {}},
    {"minus_without_digit",
     "-x - 1",
     {"1:1 '-'", "1:2 T_X", "1:4 '-'", "1:6 T_INT 1", "1:6 T_ERROR"},
     {}},
    {"lone_plus_is_zero",
     "+x",
     {"1:1 T_INT 0", "1:2 T_X", "1:2 T_ERROR"},
     {"2:1 Error in integer number convertion '+'."}},
    {"integers_saturate",
     "99999999999 -99999999999 2147483647 -2147483648",
     {"1:1 T_INT 2147483647", "1:13 T_INT -2147483648", "1:26 T_INT 2147483647",
      "1:37 T_INT -2147483648", "1:47 T_ERROR"},
     {}},
    {"float_overflow_is_infinite", "1.0e999", {"1:1 T_FLOAT inf", "1:7 T_ERROR"}, {}},
    // Colour literals.
    {"rgb",
     "#ff8000 #FFFFFF",
     {"1:1 T_RGB_VAL 16744448", "1:9 T_RGB_VAL 16777215", "1:15 T_ERROR"},
     {}},
    {"rgb_five_digits", "#ff000 x", {"1:6 T_ERROR"}, {}},
    {"rgb_seventh_character_starts_next_token",
     "#ff00001",
     {"1:1 T_RGB_VAL 16711680", "1:8 T_INT 1", "1:8 T_ERROR"},
     {}},
    // '#' lines.
    {"line_marker_sets_next_line",
     "x\n# 40 \"inc.gdl\"\ny\nx",
     {"1:1 T_X", "40:1 T_Y", "41:1 T_X", "41:1 T_ERROR"},
     {}},
    {"hash_line_directive", "#line 12\nx", {"12:1 T_X", "12:1 T_ERROR"}, {}},
    {"pragma_is_ignored", "#  pragma 99\nx", {"2:1 T_X", "2:1 T_ERROR"}, {}},
    {"digit_after_quote_is_no_line", "# \"a 7.gdl\"\nx", {"2:1 T_X", "2:1 T_ERROR"}, {}},
    {"hash_line_needs_its_line_feed", "# 5", {"1:3 T_ERROR"}, {}},
    {"huge_line_marker_is_clamped",
     "# 99999999999\nx\ny\n\nx",
     {"2147483646:1 T_X", "2147483647:1 T_Y", "2147483647:1 T_X", "2147483647:1 T_ERROR"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Texts, ScannerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<scan_case> &info) {
                           // The row's name replaces the default index in the test name, so names
                           // must be unique within the table and use only letters, digits and
                           // underscores.
                           return std::string(info.param.name);
                         });

// --- Strings --------------------------------------------------------------

struct string_case {
  const char *name;
  std::string text;  // the GDL text of one string, quotes included
  std::string label; // the interned label text
};

class StringTest : public ::testing::TestWithParam<string_case> {};

TEST_P(StringTest, LabelText) {
  plexa_test::reset_services();
  const string_case &c = GetParam();
  reader_test::context holder;
  const tokens got = reader_test::scan(holder.ctx, c.text);
  // Exactly the string and the closing T_ERROR. It is an ASSERT because got[0] is read next and
  // scan() returns an empty list when the scan can't start.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "1:1 T_STRING \"" + c.label + "\"");
  EXPECT_TRUE(plexa_test::messages().empty());
}

// A palette colour n is stored as the character U+0080 + n: 12 gives U+008C, the bytes C2 8C. An
// RGB colour becomes two characters of 12 bits each, both offset by 0x800: ff8000 splits into ff8
// and 000, giving U+17F8 and U+0800. Missing digits count as 0. Some literals are split in two
// because a C++ hex escape would swallow a following digit.
const string_case kStrings[] = {
    {"plain", "\"a b\"", "a b"},
    {"empty", "\"\"", ""},
    {"escapes", "\"\\a\\b\\t\\v\\n\\\\\\\"\\q\"", "\a\b\t\v\n\\\"q"},
    {"carriage_returns_dropped", "\"a\r\\rb\\\r\"", "ab"},
    {"line_feed_kept", "\"a\nb\"", "a\nb"},
    {"escaped_line_feed_kept", "\"a\\\nb\"", "a\nb"},
    {"utf8_kept", "\"\xE2\x82\xAC\"", "\xE2\x82\xAC"},
    // Label markup.
    {"style_letter", "\"a\\fbc\"", "a\fbc"},
    {"rule", "\"\\f-\"", "\f-"},
    {"character_by_code", "\"\\fi065x\"", "Ax"},
    {"character_by_code_three_digits_at_most", "\"\\fi0651\"", "A1"},
    {"character_142_and_143", "\"\\fi142\\fi143\"", "\xE2\x8A\xA5\xE2\x8A\xA4"},
    {"character_0_is_blank", "\"\\fi\\fi000\"", "  "},
    {"form_feed_by_code_is_blank", "\"\\fi012\"", " "},
    {"palette_colour", "\"\\f12x\"",
     "\f\xC2\x8C"
     "x"},
    {"palette_colour_two_digits_at_most", "\"\\f123\"",
     "\f\xC2\x8C"
     "3"},
    {"palette_colour_without_digits", "\"\\fx\"", "\f\xC2\x80x"},
    {"form_feed_at_end", "\"a\\f\"", "a\f\xC2\x80"},
    {"rgb_colour", "\"\\f#ff8000\"", "\f\xE1\x9F\xB8\xE0\xA0\x80"},
    {"rgb_colour_without_digits", "\"\\f#x\"", "\f\xE0\xA0\x80\xE0\xA0\x80x"},
};

INSTANTIATE_TEST_SUITE_P(Strings, StringTest, ::testing::ValuesIn(kStrings),
                         [](const ::testing::TestParamInfo<string_case> &info) {
                           return std::string(info.param.name);
                         });

// Every form feed that the scanner writes is followed by a style letter, a
// rule, a palette colour below 100, or two RGB characters, whatever follows
// the escape in the text.
TEST(StringMarkup, AlwaysWellFormed) {
  reader_test::context holder;
  // Complete, shortened and missing arguments of the escape. All 121 ordered pairs are tried, so
  // that each kind is cut off once by another escape and once by the closing quote.
  const char *tails[] = {"", "i", "i012", "i12", "#", "#1", "99", "9", "\\f", "x", "\\n"};
  for (const char *a : tails) {
    for (const char *b : tails) {
      const std::string text = std::string("\"\\f") + a + "\\f" + b + "\"";
      plexa_test::reset_services();
      std::string label;
      holder.ctx->encoding = PLEXA_ENCODING_UTF8;
      ASSERT_TRUE(gdl_scan_start(holder.ctx, "f.gdl", text.data(), text.size()));
      gdl_token_value value{};
      gdl_location at{};
      ASSERT_EQ(std::string(gdl_token_name(yylex(&value, &at, holder.ctx))), "T_STRING") << text;
      // Copied before gdl_scan_finish, so the checks below don't depend on how long the scanner
      // keeps the token's text.
      label = value.text_value;
      gdl_scan_finish(holder.ctx);
      // Decode the UTF-8 label and check what follows each form feed.
      std::vector<int> cps;
      for (size_t i = 0; i < label.size();) {
        const unsigned char c = static_cast<unsigned char>(label[i]);
        // The lead byte gives the sequence length, and the mask on the next line keeps its payload
        // bits. For C2 8C, n is 2 and the mask 0x1F, leaving 2; the continuation byte then makes 2
        // * 64 + 12 = 0x8C.
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        int cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k)
          cp = (cp << 6) | (static_cast<unsigned char>(label[i + k]) & 0x3F);
        cps.push_back(cp);
        i += n;
      }
      for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] != 0x0C)
          continue;
        // A form feed at the very end has nothing to style. Stopping here also keeps the read of
        // cps[i + 1] in range.
        ASSERT_LT(i + 1, cps.size()) << text;
        const int next = cps[i + 1];
        // The cast to char can drop high bits, so U+016E would pass for 'n' (0x6E) without the
        // test against 0x80.
        const bool style =
            std::string("nNubBI-").find(static_cast<char>(next)) != std::string::npos &&
            next < 0x80;
        // 0x80 + 99 = 0xE3, the highest two-digit palette colour.
        const bool palette = next >= 0x80 && next <= 0xE3;
        // Twelve bits above 0x800 end at 0x17FF. Both halves must be in that range, and the size
        // is tested before the second one is read.
        const bool rgb = next >= 0x800 && next <= 0x17FF && i + 2 < cps.size() &&
                         cps[i + 2] >= 0x800 && cps[i + 2] <= 0x17FF;
        EXPECT_TRUE(style || palette || rgb) << text << " at " << i;
        // Steps over the argument just checked, two characters for RGB and one otherwise; the
        // loop's own ++i then passes the form feed.
        i += rgb ? 2 : 1;
      }
    }
  }
}

// The error is placed where the text ran out, not at the opening quote, and no T_STRING is
// delivered first. The second text ends in the middle of an escape.
TEST(StringErrors, UnterminatedStringIsAnError) {
  plexa_test::reset_services();
  reader_test::context holder;
  EXPECT_EQ(reader_test::scan(holder.ctx, "x \"abc"), (tokens{"1:1 T_X", "1:6 T_ERROR"}));
  EXPECT_EQ(reader_test::scan(holder.ctx, "\"a\\"), (tokens{"1:3 T_ERROR"}));
}

// The bad bytes take no column: the quote, a, b and the closing quote fill columns 1 to 4. Inside
// a comment, by contrast, a malformed character ends the scan.
TEST(StringErrors, MalformedCharacterIsSkipped) {
  plexa_test::reset_services();
  reader_test::context holder;
  EXPECT_EQ(reader_test::scan(holder.ctx, "\"a\xC0\x80"
                                          "b\""),
            (tokens{"1:1 T_STRING \"ab\"", "1:4 T_ERROR"}));
  EXPECT_EQ(reader_test::message_texts(),
            (std::vector<std::string>{"3:1 Overlong UTF-8 encoding <C0 80>."}));
}

TEST(StringLines, LineFeedsInStringsCount) {
  plexa_test::reset_services();
  reader_test::context holder;
  EXPECT_EQ(reader_test::scan(holder.ctx, "\"a\nb\" x"),
            (tokens{"1:1 T_STRING \"a\nb\"", "2:4 T_X", "2:4 T_ERROR"}));
}

// --- '#' lines ------------------------------------------------------------

TEST(LineMarkers, NameTheCurrentFile) {
  plexa_test::reset_services();
  reader_test::context holder;
  plexa_context *ctx = holder.ctx;
  // The tokens are ignored here. Both file names are read after scan() has finished the scanner,
  // so they have to outlast it.
  reader_test::scan(ctx, "# 40 \"inc.gdl\"\nx");
  EXPECT_STREQ(ctx->current_file, "inc.gdl");
  EXPECT_STREQ(ctx->main_file, "f.gdl");
  reader_test::scan(ctx, "#line 3 \"open.gdl\r\nx");
  EXPECT_STREQ(ctx->current_file, "open.gdl\r") << "a missing quote runs to the line's end";
}

TEST(LineMarkers, CanBeSwitchedOff) {
  plexa_test::reset_services();
  reader_test::context holder;
  // The switch takes no context, so it outlives this test's holder and has to be turned off again
  // below. The check in between is an EXPECT, so that a failure still reaches that call.
  gdl_set_ignore_line_markers(1);
  EXPECT_EQ(reader_test::scan(holder.ctx, "# 40 \"inc.gdl\"\nx"),
            (tokens{"2:1 T_X", "2:1 T_ERROR"}));
  gdl_set_ignore_line_markers(0);
  // EXPECT_EQ compares the pointers, not the characters: with markers ignored, both fields must be
  // the very same string.
  EXPECT_EQ(holder.ctx->current_file, holder.ctx->main_file);
}

// --- Number conversions ------------------------------------------------------

TEST(NumberConversion, BasesAndSaturation) {
  plexa_test::reset_services();
  reader_test::context holder;
  plexa_context *ctx = holder.ctx;
  EXPECT_EQ(gdl_parse_int(ctx, "ff", 0), 255) << "base 0 falls back to hexadecimal";
  EXPECT_EQ(gdl_parse_int(ctx, "10", 16), 16);
  EXPECT_EQ(gdl_parse_int(ctx, "ffffffffff", 16), INT_MAX);
  // Checked before the failing calls, which shows that saturation is silent and that the two
  // messages counted below come from "12x" and the empty text.
  EXPECT_TRUE(plexa_test::messages().empty());
  EXPECT_EQ(gdl_parse_int(ctx, "12x", 0), 0);
  EXPECT_EQ(gdl_parse_int(ctx, "", 10), 0);
  EXPECT_EQ(plexa_test::messages().size(), 2u);
  // Trailing characters are reported as well, but a float keeps the value of its valid start,
  // whereas gdl_parse_int gives 0 for "12x".
  EXPECT_EQ(gdl_parse_float(ctx, "2.5x"), 2.5);
  EXPECT_EQ(plexa_test::messages_containing("'2.5x'").size(), 1u);
}

} // namespace
