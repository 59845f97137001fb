// The built-in stroke font: table layout, index entries, shared and empty
// glyphs, the special glyphs, the telling glyphs and the slanted copy.

#include "gdl/stroke_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// Checks the built-in stroke font against known counts, positions and drawings. The font is one
// flat array of steps: 'S' lifts the pen to a point, 'M' draws on to a point, and a step with code
// 0 ends a glyph. An index table maps the 256 codes to the first step of their glyphs, and the
// slanted copy keeps the same step numbers. One helper cuts a glyph out of either array and
// another compares it with a hand-written list. The y axis grows downwards.
struct Step {
  char code;
  float x;
  float y;
};

// Copies steps from first up to the end step, which is left out, so step 0 gives an empty list.
// Nothing else bounds the walk: first must lie inside the table with an end step at or after it.
std::vector<Step> glyph(const plexa_stroke_step *font, int first) {
  std::vector<Step> steps;
  for (int i = first; font[i].code != plexa_stroke_end_code; ++i)
    steps.push_back({static_cast<char>(font[i].code), font[i].x, font[i].y});
  return steps;
}

void expect_glyph(const plexa_stroke_step *font, int first, const std::vector<Step> &want) {
  std::vector<Step> got = glyph(font, first);
  // The sizes must agree before got[i] is read below. A fatal failure leaves only this helper, and
  // the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << "glyph at step " << first;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].code, want[i].code) << "step " << first + i;
    EXPECT_EQ(got[i].x, want[i].x) << "step " << first + i;
    EXPECT_EQ(got[i].y, want[i].y) << "step " << first + i;
  }
}

class StrokeFont : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(plexa_init_stroke_font(), 1); }
};

TEST_F(StrokeFont, TableLayoutAndCounts) {
  int s = 0, m = 0, end = 0;
  for (int i = 0; i < plexa_stroke_font_steps; ++i) {
    const plexa_stroke_step &st = plexa_stroke_font[i];
    if (st.code == 'S')
      ++s;
    else if (st.code == 'M')
      ++m;
    else {
      ASSERT_EQ(st.code, 0u) << "step " << i;
      EXPECT_EQ(st.x, 0.0f);
      EXPECT_EQ(st.y, 0.0f);
      ++end;
      // The empty glyph at step 0 leaves the loop body here, so the look back at step i - 1 starts
      // with i = 1.
      continue;
    }
    // Every glyph lies in the 8 x 16 cell, on whole or half units.
    EXPECT_TRUE(st.x >= 0 && st.x <= 7 && st.y >= 0 && st.y <= 15) << "step " << i;
    // Doubling makes half units whole: 6.5 gives 13 and passes, 6.25 gives 12.5 against 12 and
    // fails.
    EXPECT_EQ(st.x * 2, std::floor(st.x * 2)) << "step " << i;
    EXPECT_EQ(st.y * 2, std::floor(st.y * 2)) << "step " << i;
    // A glyph starts with a pen lift.
    if (plexa_stroke_font[i - 1].code == 0) {
      EXPECT_EQ(st.code, static_cast<unsigned>('S')) << "step " << i;
    }
  }
  EXPECT_EQ(s, 415);
  EXPECT_EQ(m, 1332);
  // A glyph has exactly one end step, so counting ends counts glyphs, the empty one included.
  EXPECT_EQ(end, plexa_stroke_font_glyphs);
  EXPECT_EQ(plexa_stroke_font[0].code, 0u);                           // the empty glyph
  EXPECT_EQ(plexa_stroke_font[plexa_stroke_font_steps - 1].code, 0u); // the last glyph ends
}

TEST_F(StrokeFont, IndexEntries) {
  std::set<int> empty_codes;
  for (int c = 0; c <= 32; ++c)
    empty_codes.insert(c);
  for (int c = 127; c <= 141; ++c)
    empty_codes.insert(c);
  empty_codes.insert({153, 156, 160});
  const std::set<std::pair<int, int>> shared = {
      {0x92, 0xB4}, {0x95, 0xAF}, {0x98, 0xA8}, {0x9A, 0xB0}, {0x9B, 0xB8}};

  // Collects the distinct starts. The 205 codes with a glyph must shrink to 200, and the five
  // shared pairs account for the whole loss, so no other two codes may share.
  std::set<int> firsts;
  for (int c = 0; c < 256; ++c) {
    const int first = plexa_stroke_font_index[c];
    if (empty_codes.count(c)) {
      EXPECT_EQ(first, 0) << "code " << c;
      continue;
    }
    // Fatal, because first - 1 and first are used as table positions below.
    ASSERT_GT(first, 0) << "code " << c;
    ASSERT_LT(first, plexa_stroke_font_steps) << "code " << c;
    // Entries point at the start of a glyph.
    EXPECT_EQ(plexa_stroke_font[first - 1].code, 0u) << "code " << c;
    EXPECT_FALSE(glyph(plexa_stroke_font, first).empty()) << "code " << c;
    firsts.insert(first);
  }
  for (const auto &[a, b] : shared)
    EXPECT_EQ(plexa_stroke_font_index[a], plexa_stroke_font_index[b]);
  // Every other code has a glyph of its own: 256 - 51 empty - 5 shared.
  EXPECT_EQ(firsts.size(), 200u);
  // 200 glyphs with an entry, the empty glyph and the euro sign.
  EXPECT_EQ(firsts.count(1934), 0u);
}

TEST_F(StrokeFont, SpecialGlyphs) {
  EXPECT_EQ(plexa_special_glyph_index(0x22A4), 815);
  EXPECT_EQ(plexa_special_glyph_index(0x22A5), 810);
  EXPECT_EQ(plexa_special_glyph_index(0x20AC), 1934);
  EXPECT_EQ(plexa_stroke_font_index[0x8E], 810);
  EXPECT_EQ(plexa_stroke_font_index[0x8F], 815);
  // Direct neighbours of the three known code points, 0 and -1 answer 0, and so does 0x41,
  // although the index table has a glyph for it.
  for (int cp : {0x2603, 0x22A3, 0x22A6, 0x20AB, 0x100, 0, -1, 0x41})
    EXPECT_EQ(plexa_special_glyph_index(cp), 0) << cp;
}

TEST_F(StrokeFont, TellingGlyphs) {
  expect_glyph(plexa_stroke_font, plexa_stroke_font_index['A'],
               {{'S', 1, 11},
                {'M', 1, 8},
                {'M', 3, 2},
                {'M', 4, 2},
                {'M', 6, 8},
                {'M', 6, 11},
                {'S', 1, 8},
                {'M', 6, 8}});
  // Four steps and the end step fill 810 to 814, so the next glyph starts at 815.
  expect_glyph(plexa_stroke_font, 810, {{'S', 0, 10}, {'M', 6, 10}, {'S', 3, 2}, {'M', 3, 10}});
  expect_glyph(plexa_stroke_font, 815, {{'S', 0, 2}, {'M', 6, 2}, {'S', 3, 2}, {'M', 3, 10}});
  expect_glyph(plexa_stroke_font, plexa_stroke_font_index['_'], {{'S', 0, 12}, {'M', 6, 12}});
  expect_glyph(plexa_stroke_font, 1934,
               {{'S', 6.5f, 4.5f},
                {'M', 6.5f, 4},
                {'M', 5.5f, 3},
                {'M', 2.5f, 3},
                {'M', 1.5f, 4},
                {'M', 1.5f, 10},
                {'M', 2.5f, 11},
                {'M', 5.5f, 11},
                {'M', 6.5f, 10},
                {'M', 6.5f, 9.5f},
                {'S', 1, 6},
                {'M', 5, 6},
                {'S', 0.5f, 8},
                {'M', 4.5f, 8}});
}

TEST_F(StrokeFont, AccentsLieInTheirBands) {
  for (int c = 0x91; c <= 0x9F; ++c) {
    const int first = plexa_stroke_font_index[c];
    if (first == 0)
      continue;
    const bool below = (c == 0x9B || c == 0x9E); // cedilla, ogonek
    for (const Step &s : glyph(plexa_stroke_font, first)) {
      if (below)
        EXPECT_TRUE(s.y >= 11 && s.y <= 15) << "code " << c;
      else
        EXPECT_TRUE(s.y >= 1 && s.y <= 4) << "code " << c;
    }
  }
}

TEST_F(StrokeFont, SlantedCopy) {
  // The slanted 'A' starts at S 1 11 (floor(1 + 0.25)) and its apex 3,2 moves to 5,2.
  const int a = plexa_stroke_font_index['A'];
  EXPECT_EQ(plexa_stroke_font_slanted[a].code, static_cast<unsigned>('S'));
  EXPECT_EQ(plexa_stroke_font_slanted[a].x, 1.0f);
  EXPECT_EQ(plexa_stroke_font_slanted[a].y, 11.0f);
  // Step a + 2 is the apex 3,2 of the upright list: 3 + (12 - 2) * 0.25 = 5.5, rounded down to 5.
  EXPECT_EQ(plexa_stroke_font_slanted[a + 2].x, 5.0f);
  EXPECT_EQ(plexa_stroke_font_slanted[a + 2].y, 2.0f);
  for (int i = 0; i < plexa_stroke_font_steps; ++i) {
    const plexa_stroke_step &up = plexa_stroke_font[i];
    const plexa_stroke_step &sl = plexa_stroke_font_slanted[i];
    ASSERT_EQ(sl.code, up.code) << "step " << i;
    EXPECT_EQ(sl.y, up.y) << "step " << i;
    // End steps stay at 0,0; the formula below would move them to x 3.
    if (up.code == 0) {
      EXPECT_EQ(sl.x, 0.0f);
      continue;
    }
    EXPECT_EQ(sl.x, static_cast<float>(std::floor(double(up.x) + (12.0 - double(up.y)) * 0.25)))
        << "step " << i;
  }
  // Below y 12 points move left: the descender of 'p' at y 15.
  const int p = plexa_stroke_font_index['p'];
  EXPECT_EQ(plexa_stroke_font[p].y, 15.0f);
  // At y 15 the shift is (12 - 15) * 0.25 = -0.75, so after rounding down a whole x lands one unit
  // further left.
  EXPECT_EQ(plexa_stroke_font_slanted[p].x, std::floor(plexa_stroke_font[p].x - 0.75f));
}

} // namespace
