// Points, sizes and rectangles of the platform layer, in points (1/72 inch).
//
// Screen rectangles are in GDK's global coordinates: the origin is at the top
// left and y grows downwards. Code that speaks of a window's "top edge" means
// its smallest y.
#pragma once

#include <cmath>

struct PlexaPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const PlexaPoint &, const PlexaPoint &) = default;
};

struct PlexaSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const PlexaSize &, const PlexaSize &) = default;
};

struct PlexaRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  // Half-open on the far edges, as a pixel grid is.
  bool contains(PlexaPoint p) const { return p.x >= x && p.y >= y && p.x < maxX() && p.y < maxY(); }
  bool isEmpty() const { return !(width > 0) || !(height > 0); }
  friend bool operator==(const PlexaRect &, const PlexaRect &) = default;
};

// The smallest rectangle with whole-number edges that holds r (an empty r
// stays empty at its integral origin).
inline PlexaRect plexa_integral_rect(PlexaRect r) {
  if (r.isEmpty())
    return PlexaRect{std::floor(r.x), std::floor(r.y), 0, 0};
  double x0 = std::floor(r.x), y0 = std::floor(r.y);
  double x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
  return PlexaRect{x0, y0, x1 - x0, y1 - y0};
}
