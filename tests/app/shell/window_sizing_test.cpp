// The standard frame of a document window: the size for the graph, the
// minimum size, the edges each kind of sizing keeps, and the cut into the
// work area.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/window_sizing.h"

namespace {

// A window whose content is 600 x 400 at (400, 50), of which the scrolling
// container takes 600 x 340 (toolbar and status bar take 60), on a work area
// of 1600 x 1000 at the origin, with 15-point scrollbars.
PlexaStandardFrameInput window_in_mode(int mode) {
  PlexaStandardFrameInput in;
  in.displayMode = mode;
  in.defaultFrame = {0, 0, 1600, 1000};
  in.contentRect = {400, 50, 600, 400};
  in.scrollFrameHeight = 340;
  in.scrollChrome = {15, 15};
  in.wantedSize = {900, 500};
  return in;
}

TEST(StandardFrame, OutsideModesOneAndThreeIsTheDefaultFrame) {
  for (int mode : {0, 2}) {
    PlexaStandardFrameInput in = window_in_mode(mode);
    EXPECT_EQ(PlexaStandardFrame(in), in.defaultFrame) << mode;
  }
}

TEST(StandardFrame, CommandKeepsLeftAndTopEdgesAutomaticKeepsTheCentre) {
  PlexaStandardFrameInput in = window_in_mode(1);
  // 915 x 515 for the container; the window keeps its other 60 points.
  PlexaRect command = PlexaStandardFrame(in);
  EXPECT_EQ(command, (PlexaRect{400, 50, 915, 575}));

  in.automatic = true;
  PlexaRect automatic = PlexaStandardFrame(in);
  // The centre at 700 stays: x = 400 - floor((915 - 600) / 2).
  EXPECT_EQ(automatic, (PlexaRect{400 - 157, 50, 915, 575}));
  // Cut into the work area's left edge when that would leave it.
  in.contentRect.x = 20;
  EXPECT_EQ(PlexaStandardFrame(in).x, 0);
}

TEST(StandardFrame, GivenWidthIsTheContainersContentWidth) {
  PlexaStandardFrameInput in = window_in_mode(1);
  in.specifiedWidth = 800;
  PlexaRect f = PlexaStandardFrame(in);
  EXPECT_EQ(f.width - in.scrollChrome.width, 800);
  EXPECT_EQ(f.height, 515 + 60); // the graph's own height stays

  in.specifiedWidth = NAN;
  in.specifiedHeight = 300;
  f = PlexaStandardFrame(in);
  EXPECT_EQ(f.width, 915);
  EXPECT_EQ(f.height, 315 + 60);
}

TEST(StandardFrame, MinimumSizeOutsideTheErrorDisplay) {
  PlexaStandardFrameInput in = window_in_mode(1);
  in.wantedSize = {101, 50}; // a frame of 116 x 125
  PlexaRect f = PlexaStandardFrame(in);
  // The width grows about the centre, the height downwards.
  EXPECT_EQ(f, (PlexaRect{400 + (116 - 640) * 0.5, 50, 640, 256}));

  // The error display takes the panel's size unchanged: no chrome, no minimum.
  in.displayMode = 3;
  in.specifiedWidth = 800;
  f = PlexaStandardFrame(in);
  EXPECT_EQ(f, (PlexaRect{400, 50, 101, 50 + 60}));
}

TEST(StandardFrame, CutIntoTheDefaultFrame) {
  struct Case {
    PlexaRect work;
    PlexaSize wanted;
    PlexaRect expected;
  };
  const Case cases[] = {
      // Too big both ways: the work area itself.
      {{0, 0, 1600, 1000}, {3000, 3000}, {0, 0, 1600, 1000}},
      // Fits but would stick out on the right: moved left.
      {{0, 0, 1000, 1000}, {935, 300}, {50, 50, 950, 375}},
      // A work area right of and below the window: moved in.
      {{500, 100, 1100, 900}, {401, 300}, {500, 100, 640, 375}},
      // A work area smaller than the minimum: the minimum gives way.
      {{0, 0, 500, 200}, {100, 50}, {0, 0, 500, 200}},
  };
  for (const Case &c : cases) {
    PlexaStandardFrameInput in = window_in_mode(1);
    in.defaultFrame = c.work;
    in.wantedSize = c.wanted;
    EXPECT_EQ(PlexaStandardFrame(in), c.expected) << c.work.width << " " << c.wanted.width;
  }
}

TEST(StandardFrame, DecorationsAndFractionsGiveAnIntegralFrame) {
  PlexaStandardFrameInput in = window_in_mode(1);
  in.insets = {2, 30, 2, 2};
  in.wantedSize = {700.4, 400.6};
  PlexaRect f = PlexaStandardFrame(in);
  // Content (400, 50, 715.4, 475.6) -> frame (398, 20, 719.4, 507.6), made integral.
  EXPECT_EQ(f, (PlexaRect{398, 20, 720, 508}));
  PlexaRect c = in.insets.contentForFrame(in.insets.frameForContent(in.contentRect));
  EXPECT_EQ(c, in.contentRect);
}

} // namespace
