// Tooltip placement: a pure function, so that every edge of a monitor can be
// checked without a display.
#include "view/tooltip_placement.h"

#include <cmath>

namespace {

constexpr double pointer_gap_x = 5;  // between the pointer and the tooltip's side
constexpr double below_gap = 20;     // from the pointer down to the tooltip's top
constexpr double above_gap = 10;     // from the tooltip's bottom up to the pointer
constexpr double margin = 20;        // kept free at every monitor edge

}  // namespace

tooltip_origin tooltip_place(double px, double py, double w, double h,
                             const tooltip_rect &monitor) {
  const double left = monitor.x, top = monitor.y;
  const double right = monitor.x + monitor.width, bottom = monitor.y + monitor.height;

  // Right of the pointer unless that runs into the monitor's right margin.
  double x = px + pointer_gap_x;
  if (px + pointer_gap_x + margin > right - w) x = px - (pointer_gap_x + w);
  if (x < left + margin) x = left + margin;
  if (x + w + margin > right) x = right - w - margin;

  // Below the pointer when there is room for it and the margin, else above.
  double y = py + below_gap;
  if (py + above_gap + below_gap + h > bottom) y = py - above_gap - h;
  if (y < top + margin) y = top + margin;
  if (y + h + margin > bottom) y = bottom - h - margin;

  return {static_cast<int>(std::rint(x)), static_cast<int>(std::rint(y))};
}
