// Tooltip placement against the edges of a monitor.
#include <gtest/gtest.h>

#include "view/tooltip_placement.h"

namespace {

TEST(ToolTipPlacement, StaysBesideThePointerAndInsideTheMonitor) {
  const tooltip_rect monitor = {0, 0, 1920, 1080};
  const struct {
    const char *what;
    double px, py;
    int x, y;
  } cases[] = {
      {"open space: right of and below the pointer", 500, 500, 505, 520},
      {"30 pixels from the right edge: left of the pointer", 1890, 500, 1785, 520},
      {"near the left edge: 20 pixels inside", 3, 500, 20, 520},
      {"20 pixels above the bottom: above the pointer", 500, 1060, 505, 1010},
      {"room below, but kept 20 pixels above the bottom", 500, 1010, 505, 1020},
      {"one pixel short of room below", 500, 1011, 505, 961},
      {"top edge", 500, 0, 505, 20},
      {"bottom-right corner", 1919, 1079, 1800, 1020},
      {"fractions round to the nearest pixel", 100.4, 100.6, 105, 121},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const tooltip_origin o = tooltip_place(c.px, c.py, 100, 40, monitor);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
  }
}

// A monitor right of the first one, not at the origin.
TEST(ToolTipPlacement, UsesTheMonitorsOwnEdges) {
  const tooltip_rect second = {1920, 200, 1280, 1024};
  tooltip_origin o = tooltip_place(1925, 210, 100, 40, second);
  EXPECT_EQ(o.x, 1940);
  EXPECT_EQ(o.y, 230);
  o = tooltip_place(3190, 1214, 100, 40, second);
  EXPECT_EQ(o.x, 3080);
  EXPECT_EQ(o.y, 1164);
}

// A tooltip wider than the monitor: the right margin is applied last.
TEST(ToolTipPlacement, WiderThanTheMonitor) {
  const tooltip_origin o = tooltip_place(100, 100, 2000, 40, {0, 0, 1920, 1080});
  EXPECT_EQ(o.x, -100);
}

}  // namespace
