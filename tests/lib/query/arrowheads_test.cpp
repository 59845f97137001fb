// Arrowhead geometry and dash patterns.

#include "query/arrowheads.h"

#include "gdl/records.h"

#include <gtest/gtest.h>

#include <cmath>

// The segment runs from the tip at (0, 0) to a neighbour point. The 2.5f passed last lies between
// the lengths of the two diagonal rows, sqrt(5) = 2.24 and sqrt(8) = 2.83, so these rows pin the
// shortest segment that still gets a head.
TEST(Arrowheads, AlongSegmentSizeAndLength) {
  struct row {
    int nx, ny, size;
    float zoom;
    int expect;
  } rows[] = {
      {20, 0, 1, 1, 0},    // size 1: none
      {20, 0, 2, 1, 1},    // size 2: wings one unit from the tip
      {2, 1, 10, 1, 0},    // neighbour at 2.24: none
      {2, 2, 10, 1, 1},    // neighbour at 2.83: drawn
  };
  for (const row &r : rows) {
    float xs[4] = {}, ys[4] = {};
    EXPECT_EQ(plexa_arrowhead_along(0, 0, r.nx, r.ny, r.size, xs, ys, r.zoom, 0, 2.5f), r.expect)
        << r.nx << "," << r.ny << " size " << r.size;
  }
  // At size 2 the wings are size - 1 = 1 unit long. Half a unit to each side of the segment then
  // means an angle of 30 degrees, as sin 30 = 0.5.
  float xs[4], ys[4];
  ASSERT_EQ(plexa_arrowhead_along(0, 0, 20, 0, 2, xs, ys, 1, 0, 2.5f), 1);
  EXPECT_NEAR(std::hypot(xs[0], ys[0]), 1.0f, 1e-5);
  EXPECT_NEAR(std::hypot(xs[1], ys[1]), 1.0f, 1e-5);
  EXPECT_FLOAT_EQ(ys[0], 0.5f);
  EXPECT_FLOAT_EQ(ys[1], -0.5f);
  EXPECT_EQ(ys[3], 0.0f); // horizontal segment: base keeps the tip's y
}

TEST(Arrowheads, VerticalBaseKeepsTipX) {
  float xs[4], ys[4];
  // The zoom 1.3 puts the tip at x = 9.1, which is no whole number, so the snapped call below has
  // something to round.
  ASSERT_EQ(plexa_arrowhead_along(7, 50, 7, 10, 11, xs, ys, 1.3f, 0, 2.5f), 1);
  EXPECT_EQ(xs[PLEXA_ARROW_BASE], 7 * 1.3f);
  EXPECT_EQ(xs[PLEXA_ARROW_TIP], 7 * 1.3f);
  // Snapped: every point a whole device unit.
  ASSERT_EQ(plexa_arrowhead_along(7, 50, 7, 10, 11, xs, ys, 1.3f, 1, 2.5f), 1);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(xs[i], rintf(xs[i]));
    EXPECT_EQ(ys[i], rintf(ys[i]));
  }
}

TEST(Arrowheads, ByDirectionCode) {
  // Size 10 gives wings of length 9; a diagonal wing has 9 / sqrt(2) = 6.36 along each axis.
  const float d = 9 / 1.4142135f;
  struct row {
    int code;
    float w1x, w1y, w2x, w2y;
  } rows[] = {
      {1, -d, d, d, d},   {2, -9, 0, 0, 9},   {3, 9, 0, 0, 9},   {4, -d, -d, d, -d},
      {5, -9, 0, 0, -9},  {6, 9, 0, 0, -9},   {7, -d, -d, -d, d}, {8, d, -d, d, d},
  };
  for (const row &r : rows) {
    float xs[4], ys[4];
    ASSERT_EQ(plexa_arrowhead_by_direction(r.code, 100, 200, 10, xs, ys, 1, 0), 1) << r.code;
    EXPECT_FLOAT_EQ(xs[0], 100 + r.w1x) << r.code;
    EXPECT_FLOAT_EQ(ys[0], 200 + r.w1y) << r.code;
    EXPECT_FLOAT_EQ(xs[1], 100 + r.w2x) << r.code;
    EXPECT_FLOAT_EQ(ys[1], 200 + r.w2y) << r.code;
    EXPECT_FLOAT_EQ(xs[2], 100);
    EXPECT_FLOAT_EQ(xs[3], (xs[0] + xs[1]) / 2);
  }
  // The -7 marks the array, so that a rejected call can be seen to leave it alone. Codes 0 and 9
  // are the neighbours of the valid range 1 to 8.
  float xs[4] = {-7, -7, -7, -7}, ys[4] = {};
  EXPECT_EQ(plexa_arrowhead_by_direction(9, 0, 0, 10, xs, ys, 1, 0), 0);
  EXPECT_EQ(plexa_arrowhead_by_direction(0, 0, 0, 10, xs, ys, 1, 0), 0);
  EXPECT_EQ(plexa_arrowhead_by_direction(1, 0, 0, 1, xs, ys, 1, 0), 0);
  EXPECT_EQ(xs[0], -7.0f); // nothing written
}

TEST(Arrowheads, DashPatterns) {
  float l[4], phase;
  // The result is the number of lengths written; -1 keeps solid apart from the styles that give 0.
  EXPECT_EQ(plexa_dash_pattern(PLEXA_LINE_SOLID, 2, 0, l, &phase), -1);
  ASSERT_EQ(plexa_dash_pattern(PLEXA_LINE_DOTTED, 2, 4, l, &phase), 2);
  EXPECT_FLOAT_EQ(l[0], 0.002f);
  EXPECT_FLOAT_EQ(l[1], 2.998f);
  EXPECT_FLOAT_EQ(phase, 1.0f); // period 3
  // Lengths 2 and 4 make a period of 6, so an offset of -7 leaves -1, not 5.
  ASSERT_EQ(plexa_dash_pattern(PLEXA_LINE_DASHED, 2, -7, l, &phase), 2);
  EXPECT_FLOAT_EQ(l[0], 2);
  EXPECT_FLOAT_EQ(l[1], 4);
  EXPECT_FLOAT_EQ(phase, -1.0f); // keeps the sign
  ASSERT_EQ(plexa_dash_pattern(PLEXA_LINE_DASHDOT, 1, 9, l, &phase), 4);
  EXPECT_FLOAT_EQ(l[1], 1.5f);
  EXPECT_FLOAT_EQ(l[3], 1.499f);
  EXPECT_FLOAT_EQ(phase, 1.0f);
  for (int style : std::initializer_list<int>{PLEXA_LINE_DOUBLE, PLEXA_LINE_TRIPLE, PLEXA_LINE_INVISIBLE, 42})
    EXPECT_EQ(plexa_dash_pattern(style, 2, 0, l, &phase), 0) << style;
}
