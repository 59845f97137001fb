// Scale tags, the scale field and stepper, pinch snapping and 3D-mouse records.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/scale_commands.h"

namespace {

// Checks how a menu tag encodes a scale. The plain tags read as a quotient, tag / 100 over tag %
// 100: 150 is 1/50 and 201 is 2/1. Above 10000 the rest is an absolute percentage: 10150 gives
// 1.5. A zero on either side of the quotient, as in 200 or 50, gives None.
TEST(ScaleTag, RequestsByTag) {
  using K = PlexaScaleRequest;
  struct Case {
    int tag;
    K::Kind kind;
    double value;
  };
  // Tags 8001 to 8004 would give 80/1 to 80/4 as quotients, but they stand for steps by the fourth
  // root and the square root of 2, so they must be told apart before the quotient rule.
  const Case cases[] = {
      {150, K::ByFactor, 1.0 / 50}, {201, K::ByFactor, 2.0},   {200, K::None, 0},
      {100, K::None, 0},            {10150, K::ToFactor, 1.5}, {10001, K::ToFactor, 0.01},
      {10000, K::None, 0},          {9999, K::ByFactor, 99.0 / 99}, {1, K::ToFactor, 1.0},
      {2, K::ToFit, 0},             {0, K::None, 0},           {50, K::None, 0},
      {8001, K::ByFactor, 0.8408964}, {8002, K::ByFactor, 1.1892071},
      {8003, K::ByFactor, 0.70710677}, {8004, K::ByFactor, 1.4142135},
  };
  for (const Case &c : cases) {
    PlexaScaleRequest r = PlexaScaleRequestForTag(c.tag);
    EXPECT_EQ(r.kind, c.kind) << c.tag;
    EXPECT_NEAR(r.value, c.value, 1e-6) << c.tag;
  }
  EXPECT_FLOAT_EQ(PlexaWheelScaleFactor(true, true), 1.4142135f);
  EXPECT_FLOAT_EQ(PlexaWheelScaleFactor(false, false), 1.0f / 1.1892071f);
}

TEST(ToolbarScale, FieldAndStepper) {
  // The parser returns the percentage as typed, not a factor. Spaces, the thousands comma and a
  // percent sign are dropped, and text that is not wholly a number gives NaN.
  EXPECT_EQ(PlexaParseScaleField("250"), 250);
  EXPECT_EQ(PlexaParseScaleField(" 1,250.5 % "), 1250.5);
  EXPECT_EQ(PlexaParseScaleField("33.3%"), 33.3);
  EXPECT_TRUE(std::isnan(PlexaParseScaleField("")));
  EXPECT_TRUE(std::isnan(PlexaParseScaleField("12x")));

  // Percent becomes a factor, 250 / 100 = 2.5, and is then held between the minimum and maximum.
  EXPECT_DOUBLE_EQ(PlexaScaleFromField(250, 0.1, 4), 2.5);
  EXPECT_DOUBLE_EQ(PlexaScaleFromField(900, 0.1, 4), 4);   // above the maximum
  EXPECT_DOUBLE_EQ(PlexaScaleFromField(0, 0.1, 4), 0.1);   // 0 is clamped too
  EXPECT_DOUBLE_EQ(PlexaScaleFromField(-5, 0.1, 4), 0.1);
  EXPECT_DOUBLE_EQ(PlexaScaleFromField(NAN, 0.1, 4), 1.0); // not a number: 1.0
  EXPECT_DOUBLE_EQ(PlexaScaleFromField(NAN, 2, 4), 2);     // ... then clamped

  // The stepper at 47 % with increment 5, one click up: 52 % snaps to 50 %.
  EXPECT_DOUBLE_EQ(PlexaScaleFromStepper(47 + 5, 5, 0.1, 4), 0.5);
  // 173 snaps to 170, a multiple of the increment 10. Snapping comes on top of the click, so the
  // result is 1.7 and not 1.73.
  EXPECT_DOUBLE_EQ(PlexaScaleFromStepper(163 + 10, 10, 0.1, 4), 1.7);
  EXPECT_DOUBLE_EQ(PlexaScaleFromStepper(500, 10, 0.1, 4), 4);
}

TEST(PinchSnap, ThresholdWholeScalesAndTheLadder) {
  // The snapping tolerance works in proportion to the scale: 2.8 x 1.005 = 2.814 is 0.0144 away
  // from 2 sqrt 2, more than 0.01, yet only about 0.5 % of it, so it snaps.
  const double k = 0.01;
  // Below |d| 0.3 nothing happens.
  EXPECT_FALSE(PlexaPinchScale(1.0, 0.29, k).has_value());
  EXPECT_FALSE(PlexaPinchScale(1.0, -0.29, k).has_value());
  EXPECT_FALSE(PlexaPinchScale(1.0, NAN, k).has_value());

  struct Case {
    double from, ratio, expected;
  };
  const Case cases[] = {
      {0.995, 1.003, 1.0},                  // near a whole scale
      {0.7, 1.01, 0.70710678118654757},     // near 1/sqrt 2
      {2.8, 1.005, 2.8284271247461903},     // near 2 sqrt 2
      {0.36, 0.99, 0.35355339059327379},    // the ladder's bottom, shrinking
      {0.85, 1.0588235294117647, 0.9},      // 0.9: nothing near, stays
      {3.0, 1.2, 3.6},                      // 3.6: stays
  };
  for (const Case &c : cases) {
    // The table holds ratios, which are easier to read; the function under test takes the
    // gesture's delta. Each one must pass the 0.3 threshold or the assertion below stops the test
    // before the empty optional is read.
    double d = PlexaPinchDeltaForRatio(c.ratio);
    std::optional<double> s = PlexaPinchScale(c.from, d, k);
    ASSERT_TRUE(s.has_value()) << c.from << " x " << c.ratio;
    EXPECT_NEAR(*s, c.expected, 1e-9) << c.from << " x " << c.ratio;
  }
}

TEST(PinchSnap, DeltaForRatioGivesTheRatioBothWays) {
  for (double r : {1.01, 1.5, 0.99, 0.5}) {
    // A tolerance of 0 switches snapping off, so dividing by the starting scale gives back the
    // bare ratio.
    std::optional<double> s = PlexaPinchScale(0.123, PlexaPinchDeltaForRatio(r), 0.0);
    ASSERT_TRUE(s.has_value());
    EXPECT_NEAR(*s / 0.123, r, 1e-12) << r;
  }
}

TEST(Record3D, PanScaleAndAge) {
  Plexa3DxRecord r;
  r.timestamp = 100.0;
  r.axis[0] = 500;
  r.axis[1] = -250;
  r.axis[2] = 40;
  // The second argument is the current time, here 0.1 s after the record.
  Plexa3DxAction a = Plexa3DxActionFor(r, 100.1);
  EXPECT_FALSE(a.dropped);
  // 500 gives 256 and -250 gives -128: a factor of 0.512 that keeps the sign.
  EXPECT_DOUBLE_EQ(a.panX, 256);
  EXPECT_DOUBLE_EQ(a.panY, -128);
  EXPECT_EQ(a.scaleFactor, 0); // exactly 40: no scaling

  r.axis[2] = 41;
  // Just past the dead zone, a positive axis shrinks by the fourth root of 2 and a negative one
  // enlarges by it. A factor of 0 means no scaling, so callers must not multiply by it.
  EXPECT_FLOAT_EQ(Plexa3DxActionFor(r, 100.1).scaleFactor, 0.8408964f);
  r.axis[2] = -41;
  EXPECT_FLOAT_EQ(Plexa3DxActionFor(r, 100.1).scaleFactor, 1.1892071f);
  r.axis[2] = -40;
  EXPECT_EQ(Plexa3DxActionFor(r, 100.1).scaleFactor, 0);

  // 0.2 s or more old: dropped, nothing at all.
  r.axis[2] = 41;
  Plexa3DxAction old = Plexa3DxActionFor(r, 100.2);
  EXPECT_TRUE(old.dropped);
  // The axes still hold 500, -250 and 41, so the zeros come from the age check alone.
  EXPECT_EQ(old.panX, 0);
  EXPECT_EQ(old.scaleFactor, 0);
  EXPECT_FALSE(Plexa3DxActionFor(r, 100.19).dropped);
}

} // namespace
