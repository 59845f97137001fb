#include "shell/window_sizing.h"

#include <algorithm>

namespace {

// Moves and cuts one axis of the frame into [lo, lo + span).
void fit_axis(double &pos, double &len, double lo, double span) {
  if (len > span) {
    pos = lo;
    len = span;
  } else if (lo > pos) {
    pos = lo;
  } else {
    pos = std::min(lo + span - len, pos);
  }
}

} // namespace

PlexaRect PlexaStandardFrame(const PlexaStandardFrameInput &in) {
  const PlexaRect &d = in.defaultFrame;
  if (in.displayMode != 1 && in.displayMode != 3)
    return d;

  const PlexaRect &c = in.contentRect;
  PlexaSize wanted = in.wantedSize;
  if (in.displayMode != 3) {
    if (!std::isnan(in.specifiedWidth))
      wanted.width = in.specifiedWidth;
    if (!std::isnan(in.specifiedHeight))
      wanted.height = in.specifiedHeight;
    wanted = plexa_scroll_frame_size(wanted, in.scrollChrome);
  }

  // Everything in the window besides the scrolling container keeps its
  // height; the top edge stays where it is.
  double new_height = c.height - in.scrollFrameHeight + wanted.height;
  double x = c.x;
  if (in.automatic)
    x -= std::floor((wanted.width - c.width) * 0.5);
  PlexaRect f = in.insets.frameForContent(PlexaRect{x, c.y, wanted.width, new_height});

  if (in.displayMode != 3) {
    if (f.width < kPlexaMinimumWindowWidth) {
      f.x += (f.width - kPlexaMinimumWindowWidth) * 0.5;
      f.width = kPlexaMinimumWindowWidth;
    }
    if (f.height < kPlexaMinimumWindowHeight)
      f.height = kPlexaMinimumWindowHeight;
  }

  fit_axis(f.x, f.width, d.x, d.width);
  fit_axis(f.y, f.height, d.y, d.height);
  return plexa_integral_rect(f);
}
