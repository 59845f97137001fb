// Renderer state and primitives: device points, pens, dashes, colours, node
// outlines and the arrowhead wrappers over the library's geometry.

#include <cmath>

#include "query/arrowheads.h"
#include "view/render/render_internal.h"

// Turns the drawing code's requests into calls on the current render_output: scaled and snapped
// coordinates, pens, dashes, resolved colours and closed node outlines. The setup resets the whole
// state, so an output or colour table must be set after it, and it stores the policy before
// render_walk_rule copies from it. The pen setter leaves a half-pixel offset in st.walk that the
// point functions add later, so a pen has to be set before the points drawn with it. Arrowhead
// geometry comes from the library, with the same policy and walk state applied.
void render_state_init(render_state &st, const render_policy &policy) {
  st = render_state{};
  st.policy = policy;
  render_walk_rule(st, 1.0f);
}

// Copies the policy into the rule the edge walk reads, so a changed policy takes effect there only
// after another call. render_polygon takes its scale from this rule too.
void render_walk_rule(render_state &st, float scale) {
  plexa_walk_rule &r = st.walk.rule;
  r.scale = scale;
  r.snap = st.policy.snap_points;
  r.min_arrow_length = st.policy.min_arrow_length;
  r.min_line_width = st.policy.min_line_width;
  r.selection_looks = st.policy.selection_looks;
}

// With snapping, 7 at scale 1.5 gives 10.5, which rintf takes to the even 10; an odd pen then adds
// its half pixel, giving 10.5.
float render_point(const render_state &st, float v, float s) {
  float z = v * s;
  return st.policy.snap_points ? rintf(z) + st.walk.half_pixel : z;
}

// Same rule as render_point for a coordinate that is already scaled.
float render_device(const render_state &st, float p) {
  return st.policy.snap_points ? rintf(p) + st.walk.half_pixel : p;
}

// Leaves out the half pixel, so the result does not depend on the pen set last.
float render_round(const render_state &st, float v) {
  return st.policy.snap_points ? rintf(v) : v;
}

void render_set_pen(render_state &st, float w) {
  if (st.policy.snap_points) {
    // A stroke lies half on each side of its path: width 1 at 10.5 covers 10 to 11, while width 2
    // at 10 covers 9 to 11. Hence only odd widths shift by half a pixel.
    st.walk.half_pixel = (lrintf(w) & 1) ? 0.5f : 0.0f;
    st.out->set_line_width(floorf(w));
  } else {
    // The half pixel stays as it was here, which does no harm because the point functions ignore
    // it without snapping.
    st.out->set_line_width(w);
  }
}

int render_set_dash(render_state &st, int line_style, float w, float phase) {
  float p = 0;
  int n = plexa_dash_pattern(line_style, w, phase, st.dash_lengths, &p);
  // A negative count leaves the output's present dash in force; zero clears it, and a positive
  // count passes the lengths just written to st.dash_lengths.
  if (n >= 0)
    st.out->set_dash(p, n > 0 ? st.dash_lengths : nullptr, n);
  return line_style;
}

void render_clear_dash(render_state &st) { st.out->set_dash(0, nullptr, 0); }

// Literal colours are scaled from bytes, so a component of 51 becomes 0.2. Values 0 to 255 index
// the colour table, 256 is the shadow colour, and anything else comes out opaque black. The result
// is copied to the caller's array, so the shared scratch buffer may be overwritten by the next
// call.
void render_color_rgba(render_state &st, plexa_color c, float rgba[4]) {
  static const float black[4] = {0, 0, 0, 1};
  static const float black_shadow[4] = {0, 0, 0, 0.75f};
  const float *src = black;
  if (plexa_color_is_literal(c)) {
    st.scratch_rgba[0] = (float)(plexa_color_red(c) / 255.0);
    st.scratch_rgba[1] = (float)(plexa_color_green(c) / 255.0);
    st.scratch_rgba[2] = (float)(plexa_color_blue(c) / 255.0);
    st.scratch_rgba[3] = 1.0f;
    src = st.scratch_rgba;
  } else if (c >= 0 && c <= 255) {
    // Without a table, src keeps pointing at black.
    if (st.colors)
      src = st.colors[c];
  } else if (c == 256) {
    src = st.shadow_rgba ? st.shadow_rgba : black_shadow;
  }
  for (int i = 0; i < 4; i++)
    rgba[i] = src[i];
}

// In black and white mode strokes and text turn black and fills turn white, so text stays readable
// on its box. A role not listed keeps its colour.
static plexa_color role_color(const render_state &st, plexa_color c, int role) {
  if (!st.policy.black_and_white)
    return c;
  switch (role) {
  case RENDER_ROLE_EDGE:
  case RENDER_ROLE_NODE_BORDER:
  case RENDER_ROLE_DECO_STROKE:
  case RENDER_ROLE_TEXT:
    return PLEXA_BLACK;
  case RENDER_ROLE_NODE_FILL:
  case RENDER_ROLE_LABEL_BOX:
  case RENDER_ROLE_DECO_FILL:
  case RENDER_ROLE_BAND:
    return PLEXA_WHITE;
  default:
    return c;
  }
}

void render_set_stroke_color(render_state &st, plexa_color c, int role) {
  float rgba[4];
  render_color_rgba(st, role_color(st, c, role), rgba);
  st.out->set_stroke_color(rgba);
}

void render_set_fill_color(render_state &st, plexa_color c, int role) {
  float rgba[4];
  render_color_rgba(st, role_color(st, c, role), rgba);
  st.out->set_fill_color(rgba);
}

// --- Outlines -------------------------------------------------------------------

namespace {

// Vertex coordinates of the polygon outlines as fifths of the box: 0 the
// start edge, 1 a quarter, 2 the half, 3 three quarters, 4 the far edge.
struct polygon {
  int n;
  // Pairs of x and y codes, with room for six vertices, which the hexagons use up.
  unsigned char xy[12];
};

// Read as pairs: left middle, top middle, right middle, bottom middle, since y grows downwards.
const polygon rhomb = {4, {0, 2, 2, 0, 4, 2, 2, 4}};
const polygon hexagon_upright = {6, {0, 1, 2, 0, 4, 1, 4, 3, 2, 4, 0, 3}};
const polygon hexagon_flat = {6, {0, 2, 1, 0, 3, 0, 4, 2, 3, 4, 1, 4}};
// The rows point up, down, left and right.
const polygon triangle[4] = {{3, {0, 4, 2, 0, 4, 4}},
                             {3, {0, 0, 4, 0, 2, 4}},
                             {3, {0, 2, 4, 0, 4, 4}},
                             {3, {4, 2, 0, 4, 0, 0}}};
// The narrow side is at the top, bottom, left and right in turn.
const polygon trapeze[4] = {{4, {1, 0, 3, 0, 4, 4, 0, 4}},
                            {4, {0, 0, 4, 0, 3, 4, 1, 4}},
                            {4, {0, 1, 4, 0, 4, 4, 0, 3}},
                            {4, {0, 0, 4, 1, 4, 3, 0, 4}}};
// The trapeze rows swapped in pairs, so the narrow side is opposite for the same orientation.
const polygon uptrapeze[4] = {{4, {0, 0, 4, 0, 3, 4, 1, 4}},
                              {4, {1, 0, 3, 0, 4, 4, 0, 4}},
                              {4, {0, 0, 4, 1, 4, 3, 0, 4}},
                              {4, {0, 1, 4, 0, 4, 4, 0, 3}}};
const polygon lparallelogram[3] = {{4, {0, 0, 3, 0, 4, 4, 1, 4}},
                                   {4, {1, 0, 4, 0, 3, 4, 0, 4}},
                                   {4, {0, 1, 4, 0, 4, 3, 0, 4}}};
// The first two rows are those of lparallelogram exchanged; the third slopes the other way.
const polygon rparallelogram[3] = {{4, {1, 0, 4, 0, 3, 4, 0, 4}},
                                   {4, {0, 0, 3, 0, 4, 4, 1, 4}},
                                   {4, {0, 0, 4, 1, 4, 4, 0, 3}}};

// Row of the four-row tables: 0 | 1, 5 | 2, 4 | 3 and every other value.
int four_row(int orientation) {
  switch (orientation) {
  case 0: return 0;
  case 1: case 5: return 1;
  case 2: case 4: return 2;
  // Catching every other value here keeps the index inside the four rows.
  default: return 3;
  }
}

// Row of the parallelograms: 0 | 1, 5 | everything else.
int three_row(int orientation) {
  if (orientation == 0)
    return 0;
  if (orientation == 1 || orientation == 5)
    return 1;
  return 2;
}

const polygon *polygon_of(int kind, int orientation) {
  switch (kind) {
  case PLEXA_SHAPE_RHOMB: return &rhomb;
  case PLEXA_SHAPE_HEXAGON:
    return (orientation == 0 || orientation == 1 || orientation == 5) ? &hexagon_flat
                                                                      : &hexagon_upright;
  case PLEXA_SHAPE_TRIANGLE: return &triangle[four_row(orientation)];
  case PLEXA_SHAPE_TRAPEZE: return &trapeze[four_row(orientation)];
  case PLEXA_SHAPE_UPTRAPEZE: return &uptrapeze[four_row(orientation)];
  case PLEXA_SHAPE_LPARALLELOGRAM: return &lparallelogram[three_row(orientation)];
  case PLEXA_SHAPE_RPARALLELOGRAM: return &rparallelogram[three_row(orientation)];
  default: return nullptr;
  }
}

// One coordinate of a polygon vertex: start S, size Z, fifth code k, inset i
// on the edges and (for kinds 7 to 10) on the quarters.
float coord(float s, float z, int k, float i, int quarters) {
  switch (k) {
  case 0: return s + i;
  // For s 100, z 80 and i 1 this gives 121 with quarters set and 120 without; the three-quarter
  // point gives 159 or 160.
  case 1: return s + z * 0.25f + (quarters ? i : 0);
  case 2: return s + z * 0.5f;
  case 3: return s + z * 0.75f - (quarters ? i : 0);
  default: return s + z - i;
  }
}

} // namespace

// Only builds the path; the caller strokes or fills it. An inset of half the border width keeps
// the stroke inside the box.
int render_outline_path(render_state &st, int kind, int orientation, float X, float Y, float W,
                        float H, float r, float i, int inset_vertices) {
  render_output *o = st.out;
  float e = inset_vertices ? i : 0; // inset of the edge coordinates
  switch (kind) {
  case PLEXA_SHAPE_BOX:
    o->begin_path();
    o->move_to(X + e, Y + e);
    o->line_to(X + W - e, Y + e);
    o->line_to(X + W - e, Y + H - e);
    o->line_to(X + e, Y + H - e);
    o->close_path();
    return 1;
  case PLEXA_SHAPE_RBOX: {
    // Control points this far from the arc's ends make each cubic follow a quarter circle closely;
    // r 10 gives about 5.52.
    const float k = 0.5522848f * r;
    // Uses i directly, so inset_vertices makes no difference to a rounded box.
    float l = X + i, t = Y + i, rt = X + W - i, b = Y + H - i;
    o->begin_path();
    o->move_to(rt - r, t);
    o->curve_to(rt - r + k, t, rt, t + r - k, rt, t + r);
    o->line_to(rt, b - r);
    o->curve_to(rt, b - r + k, rt - r + k, b, rt - r, b);
    o->line_to(l + r, b);
    o->curve_to(l + r - k, b, l, b - r + k, l, b - r);
    o->line_to(l, t + r);
    o->curve_to(l, t + r - k, l + r - k, t, l + r, t);
    // The last curve ends at the left end of the top edge, so closing the path draws that edge.
    o->close_path();
    return 1;
  }
  case PLEXA_SHAPE_CIRCLE:
  case PLEXA_SHAPE_ELLIPSE: {
    const float kx = 0.5522848f * W * 0.5f, ky = 0.5522848f * H * 0.5f;
    float cx = X + W * 0.5f, cy = Y + H * 0.5f;
    float l = X + e, t = Y + e, rt = X + W - e, b = Y + H - e;
    o->begin_path();
    o->move_to(cx, t);
    o->curve_to(cx + kx, t, rt, cy - ky, rt, cy);
    o->curve_to(rt, cy + ky, cx + kx, b, cx, b);
    o->curve_to(cx - kx, b, l, cy + ky, l, cy);
    o->curve_to(l, cy - ky, cx - kx, t, cx, t);
    o->close_path();
    return 1;
  }
  default:
    break;
  }
  const polygon *p = polygon_of(kind, orientation);
  // Returns before begin_path, so on 0 the caller has no new path to paint.
  if (!p)
    return 0;
  // Depends on the numeric order of the shape constants: a kind numbered above the trapeze gets
  // its quarter points inset as well.
  int quarters = inset_vertices && kind >= PLEXA_SHAPE_TRAPEZE;
  o->begin_path();
  for (int v = 0; v < p->n; v++) {
    float x = coord(X, W, p->xy[2 * v], e, quarters);
    float y = coord(Y, H, p->xy[2 * v + 1], e, quarters);
    if (v == 0)
      o->move_to(x, y);
    else
      o->line_to(x, y);
  }
  o->close_path();
  return 1;
}

// --- Arrowheads -----------------------------------------------------------------

int render_arrow_along(render_state &st, int tx, int ty, int nx, int ny, int size, float *xs,
                       float *ys, float scale) {
  return plexa_arrowhead_along(tx, ty, nx, ny, size, xs, ys, scale, st.policy.snap_points,
                               st.policy.min_arrow_length);
}

int render_arrow_direction(render_state &st, int code, int tx, int ty, int size, float *xs,
                           float *ys, float scale) {
  return plexa_arrowhead_by_direction(code, tx, ty, size, xs, ys, scale, st.policy.snap_points);
}

void render_edge_arrows(render_state &st, const plexa_edge *edge, const plexa_graph_attrib *graph,
                        const plexa_context *ctx, float scale) {
  // The walk reads its scale from st.walk, so the rule has to be updated first.
  render_walk_rule(st, scale);
  plexa_walk_edge_arrows(&st.walk, edge, graph, ctx);
}

void render_polygon(render_state &st, const plexa_context *ctx) {
  render_walk_sink sink(st, const_cast<plexa_context *>(ctx), st.walk.rule.scale);
  plexa_edge_walk &w = st.walk;
  // Must come before the points below, as render_device adds half_pixel: with snapping, a tip at
  // 10.3 lands on 10 whatever pen the edge used.
  w.half_pixel = w.saved_half_pixel = 0;
  struct end {
    int style;
    plexa_color color;
    const float *x, *y;
    int which;
  } ends[2] = {{w.pending_arrow_style, w.pending_arrow_color, w.arrow_x, w.arrow_y,
                PLEXA_WALK_TARGET_ARROW},
               {w.pending_backarrow_style, w.pending_backarrow_color, w.backarrow_x,
                w.backarrow_y, PLEXA_WALK_SOURCE_ARROW}};
  for (const end &e : ends) {
    // Style 0 means no arrowhead is pending at this end.
    if (!e.style)
      continue;
    // The second and third points change places; x and y must use the same order or the vertices
    // get mixed up.
    float xs[3] = {render_device(st, e.x[0]), render_device(st, e.x[2]), render_device(st, e.x[1])};
    float ys[3] = {render_device(st, e.y[0]), render_device(st, e.y[2]), render_device(st, e.y[1])};
    sink.arrowhead(e.which, e.style, e.color, xs, ys);
  }
  w.half_pixel = w.saved_half_pixel;
}
