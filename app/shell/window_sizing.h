// Sizing a document window to its graph: the standard frame that the
// automatic sizing at the first display and the "Fit Window to Graph" command
// (the maximise button) give the window.
//
// All rectangles are in GDK's screen coordinates (points, y downward), so
// "keeping the top edge" keeps y. The caller measures the window and the
// graph view; this file only does the arithmetic.
#pragma once

#include <cmath>

#include "base/geometry.h"

// The space a window's decorations (frame) add around its content.
struct PlexaFrameInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  PlexaRect frameForContent(const PlexaRect &content) const {
    return {content.x - left, content.y - top, content.width + left + right,
            content.height + top + bottom};
  }
  PlexaRect contentForFrame(const PlexaRect &frame) const {
    return {frame.x + left, frame.y + top, frame.width - left - right,
            frame.height - top - bottom};
  }
};

// The frame size of a scrolling container whose content (the graph view) is
// `content`: chrome is what its scrollbars and border add (0 x 0 with overlay
// scrollbars).
inline PlexaSize plexa_scroll_frame_size(PlexaSize content, PlexaSize chrome) {
  return {content.width + chrome.width, content.height + chrome.height};
}

// The smallest window frame outside the error display.
inline constexpr double kPlexaMinimumWindowWidth = 640;
inline constexpr double kPlexaMinimumWindowHeight = 256;

struct PlexaStandardFrameInput {
  int displayMode = 0;      // 0 none, 1 graph shown, 2 layout running, 3 failure
  PlexaRect defaultFrame;   // D: the work area of the window's monitor
  PlexaRect contentRect;    // C: the window's current content rectangle
  PlexaFrameInsets insets;  // the window's decorations around its content
  // The wanted content size of the scrolling container: the graph view's
  // current graph size, or its best-fit size when the graph asks for best fit
  // ("maxspect"); in mode 3 the error panel's size, used as it is (neither
  // the given sizes nor the chrome apply then).
  PlexaSize wantedSize;
  double specifiedWidth = NAN;  // the graph's width attribute, NaN when not given
  double specifiedHeight = NAN; // the graph's height attribute, NaN when not given
  PlexaSize scrollChrome;       // what the scrolling container adds (plexa_scroll_frame_size)
  double scrollFrameHeight = 0; // the scrolling container's current frame height
  // true for the sizing at the first display (keeps the horizontal centre),
  // false for the command (keeps the left edge). Both keep the top edge.
  bool automatic = false;
};

// The window frame for the input: D unchanged outside modes 1 and 3; else
// the frame whose scrolling container holds the wanted size, at least
// 640 x 256 outside mode 3 (growing about the centre and downwards), moved
// and cut to lie within D, made integral.
PlexaRect PlexaStandardFrame(const PlexaStandardFrameInput &in);
