// Fixed-cell label measuring and line lengths, including labels that end
// inside an escape or a multi-byte character.

#include "gdl/label_size.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A copy of the label in a heap block of exactly its size, so that a read
// past the NUL is caught by the address sanitizer.
struct ExactLabel {
  explicit ExactLabel(const std::string &s) : p(static_cast<char *>(std::malloc(s.size() + 1))) {
    std::memcpy(p, s.c_str(), s.size() + 1);
  }
  ~ExactLabel() { std::free(p); }
  ExactLabel(const ExactLabel &) = delete;
  ExactLabel &operator=(const ExactLabel &) = delete;
  char *p;
};

struct Size {
  int width, height;
};

Size measure(const std::string &label, int ignore_rules = 0) {
  ExactLabel copy(label);
  Size s{-1, -1};
  plexa_label_size(copy.p, &s.width, &s.height, ignore_rules);
  return s;
}

std::vector<int> line_lengths(const std::string &label, int *longest) {
  ExactLabel copy(label);
  plexa_vector_int_t *v = plexa_vector_int_new_default();
  *longest = plexa_label_line_lengths(copy.p, v);
  std::vector<int> out(v->m_table, v->m_table + v->m_nentries);
  plexa_vector_int_delete(v);
  return out;
}

// Markup pieces as the scanner writes them.
const std::string kBold = "\fB";
const std::string kRule = "\f-";
const std::string kColorIndex = "\f\xc2\x8c";               // U+008C, colour 12
const std::string kColorRgb = "\f\xe1\x9f\xb8\xe0\xa0\x80"; // U+17F8 U+0800
const std::string kCombiningAcute = "\xcc\x81";             // U+0301

struct SizeCase {
  const char *name;
  std::string label;
  int width, height, height_without_rules;
  std::vector<int> lengths;
  int longest;
};

TEST(LabelSize, TableOfLabels) {
  const SizeCase cases[] = {
      {"empty", "", 0, 16, 16, {0}, 0},
      {"two letters", "AB", 16, 16, 16, {2}, 2},
      {"tab to 64", "A\tB", 72, 16, 16, {9}, 9},
      {"tab at a multiple", std::string(8, 'x') + "\t", 128, 16, 16, {16}, 16},
      {"two lines", "AB\nC", 16, 32, 32, {2, 1}, 2},
      {"trailing line feed", "ab\n", 16, 32, 32, {2, 0}, 2},
      {"tab on the second line", "ab\n\tc", 72, 32, 32, {2, 9}, 9},
      {"rule between lines", "ab" + kRule + "cde", 24, 46, 32, {2, 3}, 3},
      {"two rules", kRule + kRule, 0, 48 + 28, 48, {0, 0, 0}, 0},
      {"combining mark", "e" + kCombiningAcute, 8, 16, 16, {1}, 1},
      {"escapes take no room",
       kBold + "a" + kColorIndex + "b" + kColorRgb + "c",
       24,
       16,
       16,
       {3},
       3},
      {"skipped controls", "a\a\b\v\rb", 16, 16, 16, {2}, 2},
      {"multi-byte characters", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 24, 16, 16, {3}, 3},
      {"stray continuation byte", "\xa9x", 16, 16, 16, {2}, 2},
      {"lead byte takes what follows", "\xe2\n\nx", 16, 16, 16, {2}, 2},
  };
  for (const SizeCase &c : cases) {
    SCOPED_TRACE(c.name);
    Size s = measure(c.label);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(measure(c.label, 1).height, c.height_without_rules);
    int longest = -1;
    EXPECT_EQ(line_lengths(c.label, &longest), c.lengths);
    EXPECT_EQ(longest, c.longest);
  }
}

TEST(LabelSize, NullLabelIsEmpty) {
  int w = -1, h = -1;
  plexa_label_size(nullptr, &w, &h, 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 16);
  plexa_vector_int_t *v = plexa_vector_int_new_default();
  EXPECT_EQ(plexa_label_line_lengths(nullptr, v), 0);
  ASSERT_EQ(v->m_nentries, 1u);
  EXPECT_EQ(v->m_table[0], 0);
  plexa_vector_int_delete(v);
}

TEST(LabelSize, LineLengthsAppendBehindWhatTheVectorHolds) {
  plexa_vector_int_t *v = plexa_vector_int_new_default();
  plexa_vector_int_append(v, 42);
  EXPECT_EQ(plexa_label_line_lengths("a\nbcd", v), 3);
  ASSERT_EQ(v->m_nentries, 3u);
  EXPECT_EQ(v->m_table[0], 42);
  EXPECT_EQ(v->m_table[1], 1);
  EXPECT_EQ(v->m_table[2], 3);
  plexa_vector_int_delete(v);
}

// A label cut to a byte count (as messages do with "%.42s") may end inside an
// escape or inside a character: the walk ends at the NUL and what was cut
// short adds nothing.
TEST(LabelSize, LabelsCutShortEndAtTheirTerminator) {
  struct Cut {
    std::string label;
    int width, height;
    std::vector<int> lengths;
  };
  const Cut cuts[] = {
      {"ab\f", 16, 16, {2}},
      {"ab" + kColorIndex.substr(0, 2), 16, 16, {2}},
      {"ab" + kColorRgb.substr(0, 1), 16, 16, {2}},
      {"ab" + kColorRgb.substr(0, 4), 16, 16, {2}},
      {"ab" + kColorRgb.substr(0, 6), 16, 16, {2}},
      {"ab\xc3", 16, 16, {2}},
      {"ab\xe2\x82", 16, 16, {2}},
      {"ab\xf0\x9f\x98", 16, 16, {2}},
      {"a\nb\xf0", 8, 32, {1, 1}},
  };
  for (const Cut &c : cuts) {
    SCOPED_TRACE(testing::PrintToString(c.label));
    Size s = measure(c.label);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    int longest = -1;
    EXPECT_EQ(line_lengths(c.label, &longest), c.lengths);
  }
}

TEST(LabelSize, EscapeAndCharacterReaders) {
  EXPECT_EQ(plexa_label_escape_length("\fB"), 2);
  EXPECT_EQ(plexa_label_escape_length("\f-x"), 2);
  EXPECT_EQ(plexa_label_escape_length(kColorIndex.c_str()), 3);
  EXPECT_EQ(plexa_label_escape_length(kColorRgb.c_str()), 7);
  EXPECT_EQ(plexa_label_escape_length("\f"), 0);
  EXPECT_EQ(plexa_label_escape_length("\f\xe1\x9f"), 0);
  int cp = 0;
  EXPECT_EQ(plexa_label_decode_char("\xe2\x82\xac", &cp), 3);
  EXPECT_EQ(cp, 0x20AC);
  EXPECT_EQ(plexa_label_decode_char("\xe2\x82", &cp), 0);
  EXPECT_EQ(plexa_label_decode_char("\xff", &cp), 1);
  EXPECT_EQ(cp, 0xFF);
}

// Random markup: escapes, their cut-short forms, lead bytes without their
// continuation bytes, controls. Every label sits in a block of exactly its
// size; the sanitizer build catches any read past it.
TEST(LabelSize, RandomMarkupStaysInsideItsString) {
  std::mt19937 rng(20240613);
  const std::vector<std::string> pieces = {
      "a",         "Z",       " ",        "\t",     "\n",           "\a",
      "\r",        "\v",      "\b",       kBold,    "\fu",          kRule,
      kColorIndex, kColorRgb, "\f",       "\f\xc2", "\f\xe1",       "\f\xe1\x9f\xb8",
      "\xc3",      "\xe2",    "\xe2\x82", "\xf0",   "\xf0\x9f\x98", "\xcc\x81",
      "\xc3\xa9",  "\xff",    "\x80"};
  for (int round = 0; round < 5000; ++round) {
    std::string label;
    const int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i)
      label += pieces[rng() % pieces.size()];
    Size s = measure(label);
    EXPECT_GE(s.width, 0);
    EXPECT_GE(s.height, 16);
    int longest = -1;
    std::vector<int> lengths = line_lengths(label, &longest);
    ASSERT_FALSE(lengths.empty());
    // Line count agrees between the two walks: 16 units a line.
    EXPECT_EQ(static_cast<int>(lengths.size()) * 16, measure(label, 1).height);
  }
}

} // namespace
