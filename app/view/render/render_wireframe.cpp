// The relayout wire frame (see render_wireframe.h).
#include "view/render/render_wireframe.h"

#include <algorithm>
#include <cmath>

namespace {

// The handle length of a quarter circle drawn as one cubic Bezier curve.
constexpr float kappa = 0.5522848f;

// A node of zero width still passes when it has a subgraph record, because a boxed or clustered
// subgraph takes its size from the record's box, not from the node.
bool counts(const plexa_node *n) { return n->width > 0 || n->graph_attributes; }

// A box meets the clip rectangle (graph units, inclusive).
bool visible(render_state &st, int x, int y, int w, int h) {
  // The last column of a box is x + w - 1: with x = 10 and w = 5 it covers 10 to 14, so it meets a
  // clip that starts at 14 and misses one that starts at 15.
  return x <= clip_right(st) && x + w - 1 >= clip_left(st) && y <= clip_bottom(st) &&
         y + h - 1 >= clip_top(st);
}

// Orientation groups of the polygon table: 0 top_to_bottom; 1 bottom_to_top
// and rotate 180; 2 left_to_right and rotate 90; 3 right_to_left and the rest.
int group_of(int o) {
  // The result indexes the four-entry tables below, so it has to stay within 0 to 3; unknown
  // values land in group 3.
  switch (o) {
  case PLEXA_ORIENT_TOP_TO_BOTTOM: return 0;
  case PLEXA_ORIENT_BOTTOM_TO_TOP:
  case PLEXA_ORIENT_ROTATE_180: return 1;
  case PLEXA_ORIENT_LEFT_TO_RIGHT:
  case PLEXA_ORIENT_ROTATE_90: return 2;
  default: return 3;
  }
}

// A corner as fractions of the box, a of the width and b of the height, so that one table serves
// every size.
struct vertex {
  float a, b;
};

// Only the first count entries of v are corners; the rest are zero and must not be drawn, or the
// outline would run to the box's origin.
struct polygon {
  int count;
  vertex v[6];
};

constexpr float q = 0.25f, h = 0.5f, t = 0.75f;

// Vertices in drawing order, per shape kind (2, 3, 6..10) and group.
const polygon rhomb = {4, {{0, h}, {h, 0}, {1, h}, {h, 1}}};
// The flat form has its points at the left and right ends, the tall form at the two ends of the
// height.
const polygon hexagon_flat = {6, {{0, h}, {q, 0}, {t, 0}, {1, h}, {t, 1}, {q, 1}}};
const polygon hexagon_tall = {6, {{0, q}, {h, 0}, {1, q}, {1, t}, {h, 1}, {0, t}}};
// Indexed by group_of(). The tip lies at b = 0 in group 0, at b = 1 in group 1, at a = 0 in group
// 2 and at a = 1 in group 3.
const polygon triangle[4] = {{3, {{0, 1}, {h, 0}, {1, 1}}},
                             {3, {{0, 0}, {1, 0}, {h, 1}}},
                             {3, {{0, h}, {1, 0}, {1, 1}}},
                             {3, {{1, h}, {0, 1}, {0, 0}}}};
// The narrow side lies where the triangle of the same group has its tip, and runs from a quarter
// to three quarters of the box.
const polygon trapeze[4] = {{4, {{q, 0}, {t, 0}, {1, 1}, {0, 1}}},
                            {4, {{0, 0}, {1, 0}, {t, 1}, {q, 1}}},
                            {4, {{0, q}, {1, 0}, {1, 1}, {0, t}}},
                            {4, {{0, 0}, {1, q}, {1, t}, {0, 1}}}};
// The same four outlines as trapeze with groups 0 and 1 exchanged, and 2 and 3 likewise; a change
// to one table needs the matching change in the other.
const polygon uptrapeze[4] = {{4, {{0, 0}, {1, 0}, {t, 1}, {q, 1}}},
                              {4, {{q, 0}, {t, 0}, {1, 1}, {0, 1}}},
                              {4, {{0, 0}, {1, q}, {1, t}, {0, 1}}},
                              {4, {{0, q}, {1, 0}, {1, 1}, {0, t}}}};
// The parallelograms look alike for left_to_right and right_to_left, as the
// node renderer draws them.
const polygon lparallelogram[4] = {{4, {{0, 0}, {t, 0}, {1, 1}, {q, 1}}},
                                   {4, {{q, 0}, {1, 0}, {t, 1}, {0, 1}}},
                                   {4, {{0, q}, {1, 0}, {1, t}, {0, 1}}},
                                   {4, {{0, q}, {1, 0}, {1, t}, {0, 1}}}};
// Groups 0 and 1 are those of lparallelogram exchanged; groups 2 and 3 slant the opposite way.
const polygon rparallelogram[4] = {{4, {{q, 0}, {1, 0}, {t, 1}, {0, 1}}},
                                   {4, {{0, 0}, {t, 0}, {1, 1}, {q, 1}}},
                                   {4, {{0, 0}, {1, q}, {1, 1}, {0, t}}},
                                   {4, {{0, 0}, {1, q}, {1, 1}, {0, t}}}};

// Returns a pointer into the constant tables, which the caller must not free, or null for a kind
// that has no polygon.
const polygon *polygon_for(int kind, int orientation) {
  const int g = group_of(orientation);
  switch (kind) {
  case PLEXA_SHAPE_RHOMB: return &rhomb;
  case PLEXA_SHAPE_HEXAGON:
    // A hexagon has only two forms, so this test stands in for the group: groups 0 and 1 get the
    // flat one, groups 2 and 3 the tall one.
    return orientation == PLEXA_ORIENT_TOP_TO_BOTTOM || orientation == PLEXA_ORIENT_BOTTOM_TO_TOP ||
                   orientation == PLEXA_ORIENT_ROTATE_180
               ? &hexagon_flat
               : &hexagon_tall;
  case PLEXA_SHAPE_TRIANGLE: return &triangle[g];
  case PLEXA_SHAPE_TRAPEZE: return &trapeze[g];
  case PLEXA_SHAPE_UPTRAPEZE: return &uptrapeze[g];
  case PLEXA_SHAPE_LPARALLELOGRAM: return &lparallelogram[g];
  case PLEXA_SHAPE_RPARALLELOGRAM: return &rparallelogram[g];
  default: return nullptr;
  }
}

// The rounded outline half a point inside the box; W and H before rounding
// limit the radius.
void rounded(render_output &out, float rX, float rY, float rW, float rH, float W, float H,
             float scale, int roundness) {
  // The radius stops at half the shorter side, where two corners meet: W = 40, H = 20 and a scaled
  // roundness of 15 give 10. A negative result is raised to 0, which leaves square corners.
  float r = std::min(std::min(W, H) * 0.5f, scale * (float)roundness);
  if (r < 0)
    r = 0;
  // The inset centres a pen of width 1 on whole pixels: for rX = 10 and rW = 20 the sides run at
  // 10.5 and 29.5, so the stroke covers exactly 10 to 30.
  const float L = rX + 0.5f, T = rY + 0.5f, R = rX + rW - 0.5f, B = rY + rH - 0.5f;
  const float k = r * kappa;
  out.begin_path();
  // The path starts at the right end of the T edge and goes round to its left end; close_path()
  // then draws that edge, which has no line_to of its own.
  out.move_to(R - r, T);
  out.curve_to(R - r + k, T, R, T + r - k, R, T + r);
  out.line_to(R, B - r);
  out.curve_to(R, B - r + k, R - r + k, B, R - r, B);
  out.line_to(L + r, B);
  out.curve_to(L + r - k, B, L, B - r + k, L, B - r);
  out.line_to(L, T + r);
  out.curve_to(L, T + r - k, L + r - k, T, L + r, T);
  out.close_path();
  out.stroke_path();
}

// Four cubic curves, one per quarter, joined at the middles of the box's sides. The circle kind
// comes here too, so it is round only when rW equals rH.
void ellipse(render_output &out, float rX, float rY, float rW, float rH) {
  const float cx = rX + rW * 0.5f, cy = rY + rH * 0.5f;
  const float hx = rW * 0.5f * kappa, hy = rH * 0.5f * kappa;
  const float L = rX, T = rY, R = rX + rW, B = rY + rH;
  out.begin_path();
  out.move_to(cx, T);
  out.curve_to(cx + hx, T, R, cy - hy, R, cy);
  out.curve_to(R, cy + hy, cx + hx, B, cx, B);
  out.curve_to(cx - hx, B, L, cy + hy, L, cy);
  out.curve_to(L, cy - hy, cx - hx, T, cx, T);
  out.close_path();
  out.stroke_path();
}

// The outline of a shape kind in the interpolated box (view points).
void outline(render_state &st, int kind, int roundness, int orientation, float X, float Y,
             float W, float H, float scale) {
  render_output &out = *st.out;
  // Position and size are each rounded to whole view points. The unrounded W and H still go to
  // rounded(), so that the corner radius does not jump with the rounding.
  const float rX = rintf(X), rY = rintf(Y), rW = rintf(W), rH = rintf(H);
  switch (kind) {
  case PLEXA_SHAPE_BOX: out.stroke_rect(rX, rY, rW, rH); return;
  case PLEXA_SHAPE_RBOX: rounded(out, rX, rY, rW, rH, W, H, scale, roundness); return;
  case PLEXA_SHAPE_CIRCLE:
  case PLEXA_SHAPE_ELLIPSE: ellipse(out, rX, rY, rW, rH); return;
  default: break;
  }
  const polygon *p = polygon_for(kind, orientation);
  // A kind handled neither by the switch nor by a table draws nothing.
  if (!p)
    return;
  out.begin_path();
  // Fractions become view points here: rX = 10, rW = 40 and a = 0.25 give 20.
  out.move_to(rX + p->v[0].a * rW, rY + p->v[0].b * rH);
  for (int i = 1; i < p->count; i++)
    out.line_to(rX + p->v[i].a * rW, rY + p->v[i].b * rH);
  out.close_path();
  out.stroke_path();
}

// A subgraph's summary box: previous (px, py, pw, ph), new (x, y, w, h).
void frame(render_state &st, const plexa_node *node, int dx, int dy, int ax, int ay, float scale,
           float p, const plexa_context *ctx) {
  // The record must exist; render_node_wireframe() tests it before calling. Both boxes come from
  // the record, not from the node's own location and size.
  const plexa_graph_attrib *g = node->graph_attributes;
  const int x = g->box_x, y = g->box_y, w = g->box_width, hh = g->box_height;
  const int px = g->old_box_x, py = g->old_box_y, pw = g->old_box_width, ph = g->old_box_height;
  // A frame outside the clip in both layouts ends the call here, so its contents are skipped with
  // it.
  if (!visible(st, x + ax, y + ay, w, hh) && !visible(st, px + ax + dx, py + ay + dy, pw, ph))
    return;
  // Linear from the previous place at p = 0 to the new one at p = 1. With scale 1, px = 100, x =
  // 160, dx = -20 and ax = 20, X starts at 100, is 140 halfway and ends at 180, which is x + ax.
  const float X = scale * ((float)(px + ax + dx) + (float)(x - px - dx) * p);
  const float Y = scale * ((float)(py + ay + dy) + (float)(y - py - dy) * p);
  const float W = scale * ((float)pw + (float)(w - pw) * p);
  const float H = scale * ((float)ph + (float)(hh - ph) * p);
  if (node->shape.kind == PLEXA_SHAPE_RBOX)
    rounded(*st.out, rintf(X), rintf(Y), rintf(W), rintf(H), W, H, scale, node->shape.roundness);
  else
    st.out->stroke_rect(rintf(X), rintf(Y), rintf(W), rintf(H));
  // Contents appear only while the interpolated frame is more than 8 view points in both
  // directions. The children get this record for their orientation and no extra offset, so their
  // coordinates must be in the same system as the frame's. Nested subgraphs come back to frame()
  // through this call.
  if (W > 8 && H > 8 && g->state == PLEXA_SUBGRAPH_BOXED)
    for (const plexa_node *n = g->node_list; n; n = n->next)
      if (counts(n))
        render_node_wireframe(st, n, dx, dy, scale, p, g, ctx);
}

} // namespace

void render_node_wireframe(render_state &st, const plexa_node *node, int anim_dx, int anim_dy,
                           float scale, float p, const plexa_graph_attrib *record,
                           const plexa_context *ctx) {
  if (!node || !st.out)
    return;
  const int ax = anim_dx < 0 ? -anim_dx : 0, ay = anim_dy < 0 ? -anim_dy : 0;
  const plexa_graph_attrib *g = node->graph_attributes;
  // A record in any other state falls through, and its node is drawn by its own shape like a plain
  // one.
  if (g && (g->state == PLEXA_SUBGRAPH_BOXED || g->state == PLEXA_SUBGRAPH_CLUSTERED)) {
    frame(st, node, anim_dx, anim_dy, ax, ay, scale, p, ctx);
    return;
  }
  const int w = node->width, h = node->height;
  if (!visible(st, node->x_loc + ax, node->y_loc + ay, w, h) &&
      !visible(st, node->old_x_loc + ax + anim_dx, node->old_y_loc + ay + anim_dy, w, h))
    return;
  const int px = node->old_x_loc, py = node->old_y_loc;
  const float X = ((float)(px + ax + anim_dx) + (float)(node->x_loc - px - anim_dx) * p) * scale;
  const float Y = ((float)(py + ay + anim_dy) + (float)(node->y_loc - py - anim_dy) * p) * scale;
  // Sizes are interpolated like positions: from 40 to 80 at p = 0.25 gives 50, then multiplied by
  // the scale.
  const float W = scale * ((float)node->old_width + (float)(w - node->old_width) * p);
  const float H = scale * ((float)node->old_height + (float)(h - node->old_height) * p);
  // Without a record the orientation passed is 0.
  outline(st, node->shape.kind, node->shape.roundness, record ? record->orientation : 0, X, Y, W,
          H, scale);
}

// Progress is used as given, without a limit: 0 draws the previous layout, 1 the new one.
void render_graph_wireframe(render_state &st, int anim_dx, int anim_dy, float scale,
                            float progress, const plexa_context *ctx) {
  if (!ctx)
    return;
  const plexa_node *focus = ctx->focus_subgraph;
  // The record and the list below are chosen by the same test, so the orientation belongs to the
  // nodes drawn. A focus node without a record falls back to the whole graph.
  const plexa_graph_attrib *record =
      focus && focus->graph_attributes ? focus->graph_attributes : ctx->top_graph;
  const plexa_node *first = focus && focus->graph_attributes ? focus->graph_attributes->node_list
                                                             : ctx->node_list;
  for (const plexa_node *n = first; n; n = n->next)
    if (counts(n))
      render_node_wireframe(st, n, anim_dx, anim_dy, scale, progress, record, ctx);
}
