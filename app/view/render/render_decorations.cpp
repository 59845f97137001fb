// Node decorations: the small drawing programs of nodes and subgraph frames,
// interpreted in place from the context's decoration vector, placed relative
// to the node's inner box.

#include <cmath>

#include "view/render/render_internal.h"

namespace {

// A decoration coordinate along one axis of the reference box (start s0,
// size sz): percentages 1..101 from the start, -1..-101 from the far edge,
// 1000 + d and -1000 - d in graph units from either edge.
float position(float v, float s0, float sz) {
  // The absolute forms must be tested before the percentages, because 1000 and above also
  // satisfies v >= 0. With s0 = 10 and sz = 200, 1005 gives 15 and -1005 gives 10 + 200 - 5 = 205.
  if (v >= 1000)
    return s0 + (v - 1000);
  if (v <= -1000)
    return s0 + sz + (v + 1000);
  // Percentages count from 1, so 1 is the start itself and 101 the far edge. With s0 = 10 and sz =
  // 200, 51 gives 10 + 50 * 2 = 110; from the other side -51 gives 210 - 50 * 2 = 110.
  if (v >= 0)
    return s0 + (float)((double)(v - 1) * ((double)sz / 100.0));
  return s0 + sz + (float)((double)(v + 1) * ((double)sz / 100.0));
}

struct box {
  float x, y, w, h;
};

// Origin and size are rounded separately, so the far edge is a sum of two roundings: x 1.4 and
// width 1.4 end at 1 + 1 = 2.
void clip_to(render_state &st, const box &b, float scale) {
  st.out->clip_rect(render_round(st, b.x * scale), render_round(st, b.y * scale),
                    render_round(st, b.w * scale), render_round(st, b.h * scale));
}

// Keeps the half-pixel offset in step with the width: 3.2 sets a pen of 3 and an offset of 0.5.
// Without snapping the offset is left as it was.
void set_pen(render_state &st, float lw) {
  if (st.policy.snap_points) {
    st.walk.half_pixel = (lrintf(lw) & 1) ? 0.5f : 0.0f;
    st.out->set_line_width(floorf(lw));
  } else {
    st.out->set_line_width(lw);
  }
}

} // namespace

void render_node_decorations(render_state &st, const plexa_node *node, int mode,
                             plexa_context *ctx, float scale) {
  const plexa_node_attrib *attr = node->node_attributes;
  if (!attr || !ctx->decorations)
    return;
  // A shrink of zero or less counts as 1, which keeps the division below defined.
  int shrink = attr->shrink > 0 ? attr->shrink : 1;
  float ls = scale * (float)attr->stretch / (float)shrink;
  // Returns before anything is set or saved, so a decoration too small to draw leaves the output
  // as it was.
  if (ls < 0.25f)
    return;
  const plexa_graph_attrib *ga = node->graph_attributes;
  // A frame without graph attributes gets -1 and leaves at the next test; the reads of ga->box_x
  // and its neighbours below depend on that.
  int first = mode == RENDER_DECO_GRAPH ? (ga ? ga->decoration : -1) : attr->decoration;
  if (first < 0)
    return;
  float b = (float)node->border_width;
  box ref;
  if (mode == RENDER_DECO_GRAPH)
    ref = {(float)ga->box_x + b, (float)ga->box_y + b, (float)ga->box_width - 2 * b,
           (float)ga->box_height - 2 * b};
  else
    ref = {(float)node->x_loc + b, (float)node->y_loc + b, (float)node->width - 2 * b,
           (float)node->height - 2 * b};

  render_output *o = st.out;
  // Colours, dash and pen are set before the save, so that a restore comes back to these start
  // values and not to those of the previous drawing.
  render_set_fill_color(st, 0, RENDER_ROLE_DECO_FILL);
  render_set_stroke_color(st, 31, RENDER_ROLE_DECO_STROKE);
  render_clear_dash(st);
  float lw = ls;
  set_pen(st, lw);
  o->save();
  clip_to(st, ref, scale);
  // Set while no path is open. The first move or line then begins one, and each command that fills
  // or strokes the path sets it again.
  int new_path = 1;

  auto point = [&](const plexa_deco_cmd *c, float *x, float *y) {
    *x = render_point(st, position(c->param[0].f, ref.x, ref.w), scale);
    *y = render_point(st, position(c->param[1].f, ref.y, ref.h), scale);
  };
  // The two corners may come in any order. They are rounded before the size is taken, so
  // rectangles that share a coordinate share a device edge: 10.4 and 14.6 at scale 1 become 10 and
  // 15, width 5.
  auto rect = [&](const plexa_deco_cmd *c, float r[4]) {
    float x1 = render_round(st, position(c->param[0].f, ref.x, ref.w) * scale);
    float y1 = render_round(st, position(c->param[1].f, ref.y, ref.h) * scale);
    float x2 = render_round(st, position(c->param[2].f, ref.x, ref.w) * scale);
    float y2 = render_round(st, position(c->param[3].f, ref.y, ref.h) * scale);
    r[0] = fminf(x1, x2);
    r[1] = fminf(y1, y2);
    r[2] = fabsf(x2 - x1);
    r[3] = fabsf(y2 - y1);
  };

  uint32_t n = ctx->decorations->m_nentries;
  for (uint32_t i = (uint32_t)first; i < n; i++) {
    const plexa_deco_cmd *c = &ctx->decorations->m_table[i];
    float x, y, r[4];
    switch (c->code) {
    case PLEXA_DECO_END:
      o->restore();
      return;
    case PLEXA_DECO_MOVE_TO:
    case PLEXA_DECO_LINE_TO:
      if (new_path) {
        o->begin_path();
        new_path = 0;
      }
      point(c, &x, &y);
      if (c->code == PLEXA_DECO_MOVE_TO)
        o->move_to(x, y);
      else
        o->line_to(x, y);
      break;
    case PLEXA_DECO_FILL_COLOR:
      render_set_fill_color(st, c->param[0].color, RENDER_ROLE_DECO_FILL);
      break;
    case PLEXA_DECO_STROKE_COLOR:
      render_set_stroke_color(st, c->param[0].color, RENDER_ROLE_DECO_STROKE);
      break;
    case PLEXA_DECO_STROKE_STYLE: {
      int style = c->param[0].i;
      // The dash is made for the pen width of this moment. A later width command does not renew
      // it, so the order of the two commands matters.
      if (style == PLEXA_LINE_DASHDOT || style == PLEXA_LINE_DASHED || style == PLEXA_LINE_DOTTED)
        render_set_dash(st, style, lw, 0);
      else
        render_clear_dash(st);
      break;
    }
    case PLEXA_DECO_STROKE_WIDTH:
      lw = ls * (float)c->param[0].i;
      set_pen(st, lw);
      break;
    case PLEXA_DECO_FILL_PATH:
      o->close_path();
      o->fill_path();
      new_path = 1;
      break;
    case PLEXA_DECO_FILL_STROKE_PATH:
      o->close_path();
      o->fill_stroke_path();
      new_path = 1;
      break;
    case PLEXA_DECO_STROKE_PATH:
      o->stroke_path();
      new_path = 1;
      break;
    case PLEXA_DECO_CLOSE_STROKE_PATH:
      o->close_path();
      o->stroke_path();
      new_path = 1;
      break;
    // The corners are resolved against the current reference box, and the result becomes the
    // reference of all later commands. From a box 0 to 200, the pair 26 and 76 gives 50 to 150; a
    // following 1 and 51 then gives 50 to 100. The old clip is dropped by the restore, not
    // intersected with the new one.
    case PLEXA_DECO_CLIP_RECT: {
      float x1 = position(c->param[0].f, ref.x, ref.w), y1 = position(c->param[1].f, ref.y, ref.h);
      float x2 = position(c->param[2].f, ref.x, ref.w), y2 = position(c->param[3].f, ref.y, ref.h);
      ref = {fminf(x1, x2), fminf(y1, y2), fabsf(x2 - x1), fabsf(y2 - y1)};
      // The restore brings back the start colours, dash and pen.
      o->restore();
      o->save();
      clip_to(st, ref, scale);
      break;
    }
    case PLEXA_DECO_FILL_RECT:
      rect(c, r);
      o->fill_rect(r[0], r[1], r[2], r[3]);
      break;
    case PLEXA_DECO_STROKE_RECT:
      rect(c, r);
      // Moved in by half the pen, so that the stroke's outer edge lies on the rectangle: 0 to 20
      // with a pen of 2 is stroked from 1 to 19.
      o->stroke_rect(r[0] + lw / 2, r[1] + lw / 2, r[2] - lw, r[3] - lw);
      break;
    case PLEXA_DECO_FILL_STROKE_RECT:
      rect(c, r);
      o->set_line_width(lw);
      o->fill_rect(r[0] + lw / 2, r[1] + lw / 2, r[2] - lw, r[3] - lw);
      o->stroke_rect(r[0] + lw / 2, r[1] + lw / 2, r[2] - lw, r[3] - lw);
      break;
    case PLEXA_DECO_ICON_RECT: {
      const plexa_bitmap *bm = c->param[5].bitmap;
      // Without image data only this command is skipped; the rest of the program still runs.
      if (!bm || !bm->data)
        break;
      rect(c, r);
      o->draw_image(bm->data, bm->width, bm->height, r[0], r[1], r[2], r[3]);
      break;
    }
    default:
      break;
    }
  }
  // A list that runs to the vector's end without an end command.
  o->restore();
}
