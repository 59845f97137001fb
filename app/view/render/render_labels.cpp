// The label block: node, frame and edge labels, through the text system when
// the label names a font, else with the library's stroke font honouring the
// label markup (colours, pen weight, italic, underline, rules, tabs).

#include <cmath>

#include "gdl/label_size.h"
#include "gdl/stroke_font.h"
#include "view/render/render_internal.h"

// Places a label and draws it in one of two ways. The label block first settles scale, origin,
// colour and clip for an edge, a frame or a node; a label with a font then goes out as one request
// in label units, while one without is read byte by byte, its markup changing pen, colour and
// slant between stroke-font glyphs. That loop keeps line and column in label units and derives the
// device position from them each time, so rounding does not add up. The length measured here stops
// at the line feed or rule escape that also ends a line in the loop.
int render_label_first_line_length(const char *label) {
  if (!label)
    return 0;
  int n = 0;
  while (label[n] && label[n] != '\n') {
    if (label[n] == plexa_label_escape_char && label[n + 1] == plexa_label_rule_letter)
      break;
    n++;
  }
  return n;
}

namespace {

bool is_frame(const plexa_node *node) {
  const plexa_graph_attrib *ga = node ? node->graph_attributes : nullptr;
  return ga && (ga->state == PLEXA_SUBGRAPH_BOXED || ga->state == PLEXA_SUBGRAPH_CLUSTERED);
}

// The line-length vector of centred and right-aligned labels, kept by the
// drawing thread so that a frame allocates nothing once it has grown.
plexa_vector_int_t *line_lengths() {
  // One vector for each thread, so drawings on different threads do not share it. Its contents
  // hold until the same thread asks again, and it is freed when the thread ends.
  thread_local struct holder {
    plexa_vector_int_t *v = nullptr;
    ~holder() { plexa_vector_int_delete(v); }
  } h;
  if (!h.v)
    h.v = plexa_vector_int_new(16);
  else
    plexa_vector_int_clear_noshrink(h.v);
  return h.v;
}

// What the stroke-font loop needs at each glyph. Origin and bounds are device values. It is filled
// by position in render_label_block, so the order of the members matters.
struct stroke_text {
  render_state &st;
  const plexa_node *node;
  plexa_context *ctx;
  float s, ls, x0, y0;
  bool has_box;
  float left, top, right, bottom;
  bool first_line_only, box_node;
  int mode;
  plexa_vector_int_t *lengths = nullptr;
  int longest = 0;

  float offset(int i) const {
    if (!lengths)
      return 0;
    int len = i >= 0 && (uint32_t)i < lengths->m_nentries ? lengths->m_table[i] : 0;
    // A glyph cell is 8 units wide, and centring takes half of the missing width. With a longest
    // line of 10 and this one of 6, the shift is 4 * 4 = 16 units when centred and 32 when
    // right-aligned, times ls.
    return ls * (float)(longest - len) * (mode == PLEXA_TEXT_CENTER ? 4.0f : 8.0f);
  }
  // Also renews the half-pixel offset that px adds, so it must run before the points drawn with
  // that pen are computed.
  void pen(float factor) {
    float w = factor * ls;
    render_set_pen(st, w < st.policy.min_line_width ? st.policy.min_line_width : w);
  }
  float px(float v) const { return render_round(st, v) + st.walk.half_pixel; }
};

} // namespace

void render_label_block(render_state &st, const plexa_node *node, const plexa_edge *edge,
                        plexa_context *ctx, float scale) {
  st.walk.half_pixel = 0;
  const float s = scale;
  float ls;
  const plexa_node_attrib *attr = nullptr;
  if (edge) {
    // An edge label has no stretch or shrink of its own and follows the drawing scale alone.
    ls = s;
  } else {
    attr = node ? node->node_attributes : nullptr;
    if (!attr)
      return;
    int shrink = attr->shrink > 0 ? attr->shrink : 1;
    ls = s * (float)attr->stretch / (float)shrink;
  }
  if (ls < st.policy.min_label_scale)
    return;

  const bool frame = !edge && is_frame(node);
  float ox, oy;
  bool has_box = !edge;
  float bx = 0, by = 0, bw = 0, bh = 0;
  if (edge) {
    ox = ls * (float)(edge->bend_top_x_loc + edge->bend_bot_x_loc - edge->label_width) * 0.5f;
    oy = ls * (float)(edge->bend_top_y_loc + edge->bend_bot_y_loc - edge->label_height) * 0.5f;
  } else if (frame) {
    const plexa_graph_attrib *ga = node->graph_attributes;
    bx = (float)ga->box_x, by = (float)ga->box_y, bw = (float)ga->box_width,
    bh = (float)ga->box_height;
    ox = bx * s + 3 * ls;
    oy = by * s + 3 * ls;
  } else {
    bx = (float)node->x_loc, by = (float)node->y_loc, bw = (float)node->width,
    bh = (float)node->height;
    // The node's position scales with the drawing, but the offset inside it is in label units and
    // takes the label's scale. Mixing them up would shift stretched or shrunk labels.
    ox = bx * s + ls * node->x_label_offset;
    oy = by * s + ls * node->y_label_offset;
  }
  float x0 = rintf(ox), y0 = rintf(oy);

  unsigned color;
  int mode;
  const char *text, *font;
  if (edge) {
    color = (uint32_t)plexa_resolve_color(edge->label_color, ctx);
    mode = PLEXA_TEXT_CENTER;
    text = edge->label;
    font = edge->font;
  } else {
    // A revert of 1 swaps the colours, so the text takes the node's own colour. Plain drawing and
    // policies without selection looks treat the node as unselected.
    int revert = (st.plain_nodes || !st.policy.selection_looks) ? 0 : node->revert;
    color = (uint32_t)plexa_resolve_color(revert == 1 ? node->color : node->text_color, ctx);
    mode = node->text_mode;
    text = attr->label;
    font = attr->font;
  }
  if (!text)
    return;
  if (st.policy.black_and_white)
    color = (uint32_t)plexa_resolve_color(PLEXA_BLACK, ctx); // entry 31, escapes ignored
  const bool box_node = !edge && !frame && node->shape.kind == PLEXA_SHAPE_BOX;
  // Rules span a node from border to border, so only box-shaped nodes get them, not frames, edges
  // or other shapes.
  const bool no_rules = !box_node;
  render_output *o = st.out;

  if (font) {
    // The clip is set before the scaling and so in device units. Frames clip at the middle of
    // their border, box nodes at the whole box, and other shapes also leave out their frame width.
    // An edge label adds no clip of its own.
    float bwd = edge ? 0 : (float)node->border_width;
    o->save();
    if (frame) {
      o->clip_rect((bx + bwd / 2) * s, (by + bwd / 2) * s, (bw - bwd) * s, (bh - bwd) * s);
    } else if (box_node) {
      o->clip_rect(bx * s, by * s, bw * s, bh * s);
    } else if (!edge) {
      float fw = node->frame_width > 0 ? (float)node->frame_width : 0;
      o->clip_rect((bx + fw + bwd / 2) * s, (by + fw + bwd / 2) * s, (bw - 2 * fw - bwd) * s,
                   (bh - 2 * fw - bwd) * s);
    }
    o->scale(ls, ls);
    render_label_request rq;
    rq.node = edge ? nullptr : node;
    rq.label = text;
    rq.first_line_only = frame;
    rq.font = font;
    rq.rule_scale = s / ls;
    rq.color = color;
    rq.text_mode = mode;
    // From here the output is scaled by ls, so device values are divided by it: with s = 2 and ls
    // = 1, a clip top of 50 graph units becomes 100.
    rq.x = x0 / ls;
    rq.y = y0 / ls;
    rq.no_rules = no_rules;
    rq.ignore_colors = st.policy.black_and_white;
    rq.clip_top = (float)clip_top(st) * s / ls;
    rq.clip_bottom = (float)clip_bottom(st) * s / ls;
    rq.ctx = ctx;
    o->label_text(rq);
    o->restore();
    return;
  }

  stroke_text t{st, node, ctx, s, ls, x0, y0, has_box, 0, 0, 0, 0, frame, box_node, mode};
  if (has_box) {
    t.left = floorf(bx * s);
    t.top = floorf(by * s);
    // Right and bottom are taken in by one cell of 8 by 16 units, because the visibility test
    // below compares a glyph's top left corner.
    t.right = ceilf((bx + bw) * s - 8 * ls);
    t.bottom = ceilf((by + bh) * s - 16 * ls);
  }
  // Left-aligned text leaves lengths null, and offset then answers 0.
  if (mode == PLEXA_TEXT_CENTER || mode == PLEXA_TEXT_RIGHT) {
    t.lengths = line_lengths();
    t.longest = plexa_label_line_lengths(text, t.lengths);
  }
  t.pen(1.0f);
  const plexa_color label_color = (plexa_color)color;
  render_set_stroke_color(st, label_color, RENDER_ROLE_TEXT);

  int line = 0;
  float top_units = 0, column = 0;
  float x = t.offset(0) + x0, y = y0;
  bool italic = false, underline = false;
  const unsigned char *p = (const unsigned char *)text;

  // Moves to the next line, or answers false when only the first is wanted, which ends the loop. y
  // comes from the running total: at ls 0.7 and origin 0 the lines start at 0, 11, 22 and 33 (from
  // 33.6).
  auto line_end = [&]() -> bool {
    if (t.first_line_only)
      return false;
    top_units += 16;
    line++;
    x = t.offset(line) + x0;
    y = floorf(top_units * ls + y0);
    column = 0;
    return true;
  };

  while (*p) {
    unsigned c = *p;
    if (c == (unsigned char)plexa_label_escape_char) {
      unsigned code = p[1];
      if (code == 0)
        break; // the label ends inside the escape
      if (code == 'N') {
        render_set_stroke_color(st, label_color, RENDER_ROLE_TEXT);
      } else if (code == 'B') {
        t.pen(3.0f);
      } else if (code == 'b') {
        t.pen(2.0f);
      } else if (code == 'n') {
        // Goes back to the normal pen and ends italic and underline, but keeps the colour; only N
        // brings back the label's colour.
        t.pen(1.0f);
        italic = underline = false;
      } else if (code == 'I') {
        italic = true;
      } else if (code == 'u') {
        underline = true;
      } else if (code == (unsigned char)plexa_label_rule_letter) {
        if (box_node) {
          // The rule sits in the middle of the room it opens. On the first line the text takes 0
          // to 16 and the next line starts at 14 + 16 = 30, so the rule is at 23.
          float ry = render_round(st, (top_units + 23) * ls + y0) + st.walk.half_pixel;
          o->begin_path();
          o->move_to(t.px((float)(node->x_loc + node->border_width) * s), ry);
          o->line_to(t.px((float)(node->x_loc + node->width - node->border_width) * s), ry);
          o->stroke_path();
          top_units += 14;
        }
        // The rule escape ends the line even where no rule is drawn.
        p += 2;
        if (!line_end())
          break;
        continue;
      } else {
        // An encoded colour: a palette index in one character, or a literal
        // RGB value in two. A label cut short inside it ends here.
        int c1 = 0, c2 = 0;
        int n1 = plexa_label_decode_char((const char *)p + 1, &c1);
        if (n1 == 0)
          break;
        plexa_color col;
        int used = 1 + n1;
        // Below 2048 the character is a palette index raised by 128, so 130 means slot 2.
        if (c1 < 2048) {
          col = plexa_resolve_color(c1 - 128, ctx);
        } else {
          int n2 = p[used] ? plexa_label_decode_char((const char *)p + used, &c2) : 0;
          if (n2 == 0)
            break;
          used += n2;
          // Each character carries 12 bits above 2048: 6136 and 2048 give 4088 * 4096 + 0 =
          // 0xFF8000, which becomes 0xFF8000FE in the next line.
          uint32_t rgb = (uint32_t)((c1 - 2048) * 4096 + (c2 - 2048));
          col = (plexa_color)(((rgb & 0xffffffu) << 8) | 254u);
        }
        render_set_stroke_color(st, col, RENDER_ROLE_TEXT);
        p += used;
        continue;
      }
      p += 2;
      continue;
    }
    if (c == '\n') {
      p++;
      if (!line_end())
        break;
      continue;
    }
    if (c == '\t') {
      p++;
      // Tab stops lie every 64 units, eight cells apart. Column 8 goes to 64, and column 64,
      // already on a stop, goes on to 128.
      column = floorf((column + 64) / 64) * 64;
      x = floorf(t.offset(line) + x0 + column * ls);
      continue;
    }
    // These control characters are skipped and take no room.
    if (c == 13 || c == 11 || c == 7 || c == 8) {
      p++;
      continue;
    }
    int cp = 0;
    int n = plexa_label_decode_char((const char *)p, &cp);
    if (n == 0)
      break; // a UTF-8 sequence cut short by the end of the label
    p += n;
    int index = cp >= 0 && cp < 256 ? plexa_stroke_font_index[cp] : plexa_special_glyph_index(cp);
    const plexa_stroke_step *steps = italic ? plexa_stroke_font_slanted : plexa_stroke_font;
    const plexa_stroke_step *step = &steps[index];
    // A glyph outside the box is not drawn but still advances the column below. Edge labels have
    // no box and skip this test.
    bool visible = !has_box || (t.left <= x && x <= t.right && t.top <= y && y <= t.bottom);
    // A glyph without strokes makes no path unless it is underlined, so an underline runs on
    // through blanks.
    if (visible && (underline || step->code != plexa_stroke_end_code)) {
      o->begin_path();
      for (; step->code != plexa_stroke_end_code; step++) {
        float gx = t.px(ls * step->x + x), gy = t.px(ls * step->y + y);
        if (step->code == plexa_stroke_move_code)
          o->move_to(gx, gy);
        else
          o->line_to(gx, gy);
      }
      if (underline) {
        float uy = t.px(y + 15 * ls);
        // The underline spans the full cell of 8 units, so those of neighbouring glyphs join into
        // one line.
        o->move_to(t.px(x), uy);
        o->line_to(t.px(x + 8 * ls), uy);
      }
      o->stroke_path();
    }
    column += 8;
    x = floorf(t.offset(line) + x0 + column * ls);
    // Past the right bound no later glyph of a frame's single line could be visible, so the rest
    // of the label need not be read.
    if (t.first_line_only && x >= t.right)
      break;
  }
}
