// The edge transition path: sampler, smoothing, walk and the main steps.

#include "query/transition_path.h"

#include <cmath>

#include "gdl/context.h"
#include "query/edge_data.h"
#include "query/edge_geometry.h"

namespace {

// Turns the drawn course of an edge into evenly spaced points for the centre of a moving view. The
// edge walk sends its lines and curves through a sink to the sampler, which appends a point at
// each full step. The main function then smooths the points, reverses and trims them on request,
// clamps them to the graph and alternates thinning with smoothing. All stages work on one shared
// path of x, y pairs, which is also what the caller gets, so the next call overwrites it. The
// vectors must exist and the spacing must be set before anything is emitted.
struct path_state {
  plexa_vector_float_t *path = nullptr;
  plexa_vector_float_t *scratch = nullptr;
  float step = 5.0f;
  float next = 5.0f;
};

path_state state;

int point_count() { return plexa_vector_float_size(state.path) / 2; }
float px(int i) { return plexa_vector_float_get(state.path, 2 * i); }
float py(int i) { return plexa_vector_float_get(state.path, 2 * i + 1); }

void append(float x, float y) {
  plexa_vector_float_append(state.path, x);
  plexa_vector_float_append(state.path, y);
}

// The vectors stay allocated between calls and are only emptied. If one allocation fails, the
// other is kept for the next attempt.
bool make_vectors() {
  if (!state.path)
    state.path = plexa_vector_float_new_default();
  if (!state.scratch)
    state.scratch = plexa_vector_float_new_default();
  if (!state.path || !state.scratch)
    return false;
  plexa_vector_float_clear(state.path);
  plexa_vector_float_clear(state.scratch);
  return true;
}

// Hands every line and curve of the walk to the sampler.
class path_sink : public plexa_edge_walk_sink {
public:
  // Only moves the current position; a gap in the walk therefore adds no points of its own.
  void move_to(float x, float y) override {
    cx = x;
    cy = y;
  }
  void line_to(float x, float y) override {
    plexa_path_emit_line(cx, cy, x, y);
    cx = x;
    cy = y;
  }
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    plexa_path_emit_curve(cx, cy, c1x, c1y, c2x, c2y, x, y);
    cx = x;
    cy = y;
  }
  // Current position, also read by walk_edge after the walk to find where the first part ended.
  float cx = 0, cy = 0;
};

void walk_edge(const plexa_edge_data *record, plexa_context *ctx) {
  plexa_edge *e = record->start_segment;
  plexa_node *from = record->source_node;
  if (e->anchor)
    from = (e->start && e->start->anchor_dummy) ? e->start : e->end;
  const plexa_node *src = record->source_node;
  const plexa_graph_attrib *graph = src && src->wrap_root && src->wrap_root->graph_attributes
                                        ? src->wrap_root->graph_attributes
                                        : ctx->top_graph;
  plexa_edge_probe *probe = plexa_path_probe();
  plexa_probe_begin(probe, 1.0f);
  // The box is the whole graph and not the view, because the path also has to cover parts that are
  // off screen.
  probe->walk.box_left = 0;
  probe->walk.box_right = ctx->graph_width;
  probe->walk.box_top = 0;
  probe->walk.box_bottom = ctx->graph_height;
  path_sink sink;
  plexa_node *end = plexa_walk_wrapped_edge(&probe->walk, &sink, from, e, graph, ctx);
  // When the walk stops at a label node, a straight line bridges it to the start of the next
  // piece. The sink's position is then set to that start, so the second walk goes on without a
  // jump.
  if (end && end->label_node && end->succ_right) {
    plexa_edge *on = end->succ_right;
    plexa_path_emit_line(sink.cx, sink.cy, static_cast<float>(on->start_x_loc),
                         static_cast<float>(on->start_y_loc));
    sink.cx = static_cast<float>(on->start_x_loc);
    sink.cy = static_cast<float>(on->start_y_loc);
    plexa_walk_wrapped_edge(&probe->walk, &sink, end, on, graph, ctx);
  }
}

void reverse_points() {
  const int n = point_count();
  float *t = plexa_vector_float_table(state.path);
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    std::swap(t[2 * i], t[2 * j]);
    std::swap(t[2 * i + 1], t[2 * j + 1]);
  }
}

void drop_before(int first) {
  if (first > 0)
    plexa_vector_float_remove_range(state.path, 0, 2 * first);
}

// Cuts the front of the path so that it leaves from inside the view. It looks for the first run of
// points in the middle 40 percent of the rectangle (30 to 70 for a width of 100 at 0), else takes
// the first run inside the whole rectangle, and starts at the middle of that run.
void trim_to(double rx, double ry, double rw, double rh) {
  if (point_count() > 0) {
    const double ix0 = rx + 0.3 * rw, ix1 = rx + 0.7 * rw;
    const double iy0 = ry + 0.3 * rh, iy1 = ry + 0.7 * rh;
    int rf = -1, rl = -1, inf = -1, inl = -1;
    for (int i = 0; i < point_count(); ++i) {
      const double x = px(i), y = py(i);
      const bool in_r = x >= rx && x <= rx + rw && y >= ry && y <= ry + rh;
      const bool in_inner = x >= ix0 && x <= ix1 && y >= iy0 && y <= iy1;
      if (inf >= 0) {
        if (in_inner && inl == i - 1) {
          inl = i;
          continue;
        }
        break;
      }
      if (rf >= 0 && !in_r)
        break;
      if (in_r) {
        if (rf < 0)
          rf = i;
        rl = i;
      }
      if (in_inner)
        inf = inl = i;
    }
    // A run from 4 to 8 drops the first 6 points. A run that begins at 0 drops nothing, as the
    // path already starts in the middle of the view.
    if (inf > 0)
      drop_before((inf + inl) / 2);
    else if (inf < 0 && rf >= 0)
      drop_before((rf + rl) / 2);
  }
  // The route starts at the view's centre.
  plexa_vector_float_insert(state.path, 0, static_cast<float>(ry + rh * 0.5));
  // Both values go in at index 0, so y has to be inserted before x for the pair to end up in
  // order.
  plexa_vector_float_insert(state.path, 0, static_cast<float>(rx + rw * 0.5));
  plexa_path_smooth();
}

void clamp_to_centre_range(float rw, float rh, const plexa_context *ctx) {
  // Centres that keep the view within the graph: a graph 1000 wide and a view 200 wide give 100 to
  // 900. If the view is wider than the graph the limits cross, and both become the graph's middle.
  float lo_x = std::floor(rw * 0.5f), hi_x = std::ceil(ctx->graph_width - 0.5f * rw);
  if (lo_x > hi_x)
    lo_x = hi_x = std::rint(ctx->graph_width * 0.5f);
  float lo_y = std::floor(rh * 0.5f), hi_y = std::ceil(ctx->graph_height - 0.5f * rh);
  if (lo_y > hi_y)
    lo_y = hi_y = std::rint(ctx->graph_height * 0.5f);
  float *t = plexa_vector_float_table(state.path);
  for (int i = 0; i < point_count(); ++i) {
    t[2 * i] = std::fmin(std::fmax(t[2 * i], lo_x), hi_x);
    t[2 * i + 1] = std::fmin(std::fmax(t[2 * i + 1], lo_y), hi_y);
  }
  // Clamped points can coincide on a limit; sampling again restores the even spacing, since lines
  // of zero length add nothing.
  plexa_path_smooth();
}

void thin_out() {
  if (plexa_vector_float_size(state.path) <= 19)
    return;
  const int n = point_count();
  float *t = plexa_vector_float_table(state.path);
  int k = 0;
  // Keeps every tenth point in place; the write position never passes the read position. With 25
  // points, 0, 10 and 20 stay, and the last one, 24, is added below so the route keeps its end.
  for (int i = 0; i < n; i += 10, ++k) {
    t[2 * k] = t[2 * i];
    t[2 * k + 1] = t[2 * i + 1];
  }
  if ((n - 1) % 10 != 0) {
    t[2 * k] = t[2 * (n - 1)];
    t[2 * k + 1] = t[2 * (n - 1) + 1];
    ++k;
  }
  plexa_vector_float_remove_range(state.path, 2 * k, 2 * (n - k));
}

} // namespace

plexa_vector_float_t *plexa_path_begin(float step) {
  if (!make_vectors())
    return nullptr;
  // Setting both makes the first point after the start lie one full step along.
  state.step = state.next = step;
  return state.path;
}

void plexa_path_emit_line(float ax, float ay, float bx, float by) {
  if (point_count() == 0)
    append(ax, ay);
  float len = std::hypot(bx - ax, by - ay);
  if (!(len > 0.0f))
    return;
  const float ux = (bx - ax) / len, uy = (by - ay) / len;
  float x = ax, y = ay;
  // The spacing is positive here: the internal 5, or a caller's step that
  // passed the check of the main entry.
  while (len >= state.next) {
    x += state.next * ux;
    y += state.next * uy;
    append(x, y);
    len -= state.next;
    state.next = state.step;
  }
  // The unused distance carries over to the next line, so spacing runs on across joints. With step
  // 5, a line of 12 yields points at 5 and 10, and the next line's first point comes after 3.
  state.next -= len;
}

void plexa_path_emit_curve(float p0x, float p0y, float c1x, float c1y, float c2x, float c2y,
                           float p3x, float p3y) {
  // Polynomial coefficients of the cubic, evaluated below at 128 steps; the short chords go to the
  // line sampler, which carries its spacing along them.
  const float cx = 3 * (c1x - p0x), cy = 3 * (c1y - p0y);
  const float bx = 3 * (c2x - c1x) - cx, by = 3 * (c2y - c1y) - cy;
  const float ax = p3x - p0x - cx - bx, ay = p3y - p0y - cy - by;
  float qx = p0x, qy = p0y;
  for (int i = 1; i <= 128; ++i) {
    const float t = i / 128.0f;
    const float sx = ((ax * t + bx) * t + cx) * t + p0x;
    const float sy = ((ay * t + by) * t + cy) * t + p0y;
    plexa_path_emit_line(qx, qy, sx, sy);
    qx = sx;
    qy = sy;
  }
}

int plexa_path_passes(float rw, float rh) {
  // One pass per 20 units of the shorter side, kept within 1 to 20: a view of 300 by 200 gets 10.
  const float n = std::trunc(std::fmin(rw, rh) / 20.0f);
  if (!(n >= 1.0f))
    return 1;
  return n > 20.0f ? 20 : static_cast<int>(n);
}

void plexa_path_smooth(void) {
  const int n = point_count();
  if (n < 3)
    return;
  // The sampler appends to the path, so the old points have to be moved to scratch before the path
  // is emptied.
  plexa_vector_float_clear(state.scratch);
  plexa_vector_float_append_array(state.scratch, plexa_vector_float_table(state.path), 2 * n);
  plexa_vector_float_clear(state.path);
  const float *s = plexa_vector_float_table(state.scratch);
  float m2x = 0, m2y = 0;
  for (int i = 0; i + 2 < n; ++i) {
    const float ax = s[2 * i], ay = s[2 * i + 1];
    const float bx = s[2 * i + 2], by = s[2 * i + 3];
    const float cx = s[2 * i + 4], cy = s[2 * i + 5];
    const float m1x = (ax + bx) * 0.5f, m1y = (ay + by) * 0.5f;
    // True for the first triple only, since emitting a line into an empty path adds its start even
    // when the line has no length.
    if (point_count() == 0)
      plexa_path_emit_line(ax, ay, m1x, m1y);
    m2x = (bx + cx) * 0.5f;
    m2y = (by + cy) * 0.5f;
    // Curves run between segment midpoints with controls just past them: from 0 to 10 the curve
    // leaves at 5 with its control at 6. At a joint both controls lie on the same segment at equal
    // distances, so the direction does not break.
    plexa_path_emit_curve(m1x, m1y, ax + 0.6f * (bx - ax), ay + 0.6f * (by - ay),
                          cx + 0.6f * (bx - cx), cy + 0.6f * (by - cy), m2x, m2y);
  }
  // The sampler alone could stop short of the end; adding the exact last point keeps repeated
  // smoothing from shortening the route.
  const float lx = s[2 * (n - 1)], ly = s[2 * (n - 1) + 1];
  plexa_path_emit_line(m2x, m2y, lx, ly);
  if (state.next < 2.5f && point_count() > 1)
    plexa_vector_float_remove_last(state.path, 2);
  append(lx, ly);
  plexa_vector_float_clear(state.scratch);
}

plexa_vector_float_t *plexa_edge_transition_path(const plexa_edge_data *record, int reverse,
                                                 int trim, float step, float rx, float ry,
                                                 float rw, float rh, int divide, float zoom,
                                                 plexa_context *ctx) {
  if (!make_vectors())
    return nullptr;
  // A missing argument gives an empty vector; NULL is left to mean that memory ran out.
  if (!record || !record->start_segment || !ctx)
    return state.path;
  if (divide) {
    rx = std::rint(rx / zoom);
    ry = std::rint(ry / zoom);
    rw = std::rint(rw / zoom);
    rh = std::rint(rh / zoom);
  }
  state.step = state.next = 5.0f;
  // The walk reads the context only: the label box has no part in the path,
  // and the wrap form draws none.
  walk_edge(record, ctx);
  plexa_path_smooth();
  // Reversal has to precede the trim, which cuts at the front and puts the view's centre there.
  if (reverse && point_count() >= 2)
    reverse_points();
  if (trim)
    trim_to(rx, ry, rw, rh);
  clamp_to_centre_range(rw, rh, ctx);
  const int passes = plexa_path_passes(rw, rh);
  for (int i = 0; i < passes; ++i) {
    // Thinning leaves points about 50 units apart, and smoothing fills them in again at 5, so each
    // pass rounds the bends further.
    thin_out();
    plexa_path_smooth();
  }
  // A step of 0 or less (or not a number) would never end the sampler.
  if (step != 5.0f && step > 0.0f && std::isfinite(step)) {
    // The caller's spacing is applied last because the thinning counts points and so depends on
    // the internal 5.
    state.step = state.next = step;
    plexa_path_smooth();
  }
  return state.path;
}
