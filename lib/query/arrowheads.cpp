// Arrowhead geometry and dash patterns (see arrowheads.h).

#include "query/arrowheads.h"

#include <cmath>

#include "gdl/context.h"
#include "gdl/records.h"

namespace {

// With snap set, rintf rounds to the nearest whole number, halves to the even one in the default
// rounding mode: 2.5 becomes 2, 3.5 becomes 4.
inline float zoomed(float v, float zoom, int snap) {
  float z = v * zoom;
  return snap ? rintf(z) : z;
}

// Runs last in both arrowhead functions, so sizes and minimum lengths count in unzoomed units.
void finish(float *xs, float *ys, float zoom, int snap) {
  for (int i = 0; i < 4; i++) {
    xs[i] = zoomed(xs[i], zoom, snap);
    ys[i] = zoomed(ys[i], zoom, snap);
  }
}

} // namespace

// Builds an equilateral triangle of side size - 1: each wing is the vector from the tip towards
// (nx, ny), cut to that length and turned 30 degrees to one side. Tip (0, 0), (nx, ny) = (10, 0)
// and size 11 give wings (8.66, 5) and (8.66, -5) and base (8.66, 0). On a 0 return xs and ys are
// untouched.
int plexa_arrowhead_along(int tx, int ty, int nx, int ny, int size, float *xs, float *ys,
                          float zoom, int snap, float min_length) {
  if (size < 2)
    return 0;
  float dx = (float)nx - (float)tx;
  float dy = (float)ny - (float)ty;
  float len = sqrtf(dx * dx + dy * dy);
  // With a min_length of 0 or more this also turns away coinciding points, which would make the
  // divisions below divide by 0.
  if (!(len > min_length))
    return 0;
  float ax = dx / len * (float)(size - 1);
  float ay = dy / len * (float)(size - 1);
  float x = (float)tx, y = (float)ty;
  xs[PLEXA_ARROW_WING1] = x + 0.8660254f * ax - 0.5f * ay;
  ys[PLEXA_ARROW_WING1] = y + 0.8660254f * ay + 0.5f * ax;
  xs[PLEXA_ARROW_WING2] = x + 0.8660254f * ax + 0.5f * ay;
  ys[PLEXA_ARROW_WING2] = y + 0.8660254f * ay - 0.5f * ax;
  xs[PLEXA_ARROW_TIP] = x;
  ys[PLEXA_ARROW_TIP] = y;
  // On a vertical or horizontal line the base takes the tip's own coordinate, so rounding in the
  // wings can't push it off the line.
  xs[PLEXA_ARROW_BASE] = nx == tx ? x : (xs[0] + xs[1]) * 0.5f;
  ys[PLEXA_ARROW_BASE] = ny == ty ? y : (ys[0] + ys[1]) * 0.5f;
  finish(xs, ys, zoom, snap);
  return 1;
}

// The wings lie size - 1 from the tip at a right angle to each other, wider than the 60 degrees of
// plexa_arrowhead_along. Code 2 with tip (20, 20) and size 11 gives wings (10, 20) and (20, 30)
// and base (15, 25).
int plexa_arrowhead_by_direction(int code, int tx, int ty, int size, float *xs, float *ys,
                                 float zoom, int snap) {
  if (size < 2 || code < 1 || code > 8)
    return 0;
  int l = size - 1;
  float d = (float)l / 1.4142135f;
  float x = (float)tx, y = (float)ty, L = (float)l;
  float w1x = x, w1y = y, w2x = x, w2y = y;
  switch (code) {
  case 1: w1x = x - d; w1y = y + d; w2x = x + d; w2y = y + d; break;
  case 2: w1x = x - L; w1y = y; w2x = x; w2y = y + L; break;
  case 3: w1x = x + L; w1y = y; w2x = x; w2y = y + L; break;
  case 4: w1x = x - d; w1y = y - d; w2x = x + d; w2y = y - d; break;
  case 5: w1x = x - L; w1y = y; w2x = x; w2y = y - L; break;
  case 6: w1x = x + L; w1y = y; w2x = x; w2y = y - L; break;
  case 7: w1x = x - d; w1y = y - d; w2x = x - d; w2y = y + d; break;
  default: w1x = x + d; w1y = y - d; w2x = x + d; w2y = y + d; break;
  }
  xs[PLEXA_ARROW_WING1] = w1x;
  ys[PLEXA_ARROW_WING1] = w1y;
  xs[PLEXA_ARROW_WING2] = w2x;
  ys[PLEXA_ARROW_WING2] = w2y;
  xs[PLEXA_ARROW_TIP] = x;
  ys[PLEXA_ARROW_TIP] = y;
  xs[PLEXA_ARROW_BASE] = (w1x + w2x) * 0.5f;
  ys[PLEXA_ARROW_BASE] = (w1y + w2y) * 0.5f;
  finish(xs, ys, zoom, snap);
  return 1;
}

int plexa_arrowhead_along_segment(int tx, int ty, int nx, int ny, int size, float *xs, float *ys,
                                  float zoom) {
  return plexa_arrowhead_along(tx, ty, nx, ny, size, xs, ys, zoom, 0, plexa_min_arrow_length);
}

int plexa_arrowhead_by_direction_code(int code, int tx, int ty, int size, float *xs, float *ys,
                                      float zoom) {
  return plexa_arrowhead_by_direction(code, tx, ty, size, xs, ys, zoom, 0);
}

// graph may be null, in which case arrow_mode alone decides; ctx must not be.
int plexa_arrowheads_follow_line(const plexa_graph_attrib *graph, const plexa_context *ctx) {
  return ctx->arrow_mode == 1 || (graph && graph->layoutalgorithm == PLEXA_LAYOUT_FORCEDIR);
}

// Returns how many lengths were set, or -1 for a solid line, which leaves the outputs unwritten.
// The phase is p reduced to one period, the sum of the lengths: dashed with w = 2 and p = 7 gives
// 2, 4 and phase 1. fmodf keeps the sign of p, and w must not be 0.
int plexa_dash_pattern(int line_style, float w, float p, float lengths[4], float *phase) {
  switch (line_style) {
  case PLEXA_LINE_SOLID:
    return -1;
  case PLEXA_LINE_DASHED:
    lengths[0] = w;
    lengths[1] = 2 * w;
    *phase = fmodf(p, 3 * w);
    return 2;
  case PLEXA_LINE_DOTTED:
    lengths[0] = 0.001f * w;
    lengths[1] = 1.499f * w;
    *phase = fmodf(p, 1.5f * w);
    return 2;
  case PLEXA_LINE_DASHDOT:
    lengths[0] = w;
    lengths[1] = 1.5f * w;
    lengths[2] = 0.001f * w;
    lengths[3] = 1.499f * w;
    *phase = fmodf(p, 4 * w);
    return 4;
  default:
    *phase = 0;
    return 0;
  }
}
