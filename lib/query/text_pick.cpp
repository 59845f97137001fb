// The label-text pick: node, frame and edge-chain tests, and the stroke-font
// layout of one label measured against the pointer.

#include "query/text_pick.h"

#include <cmath>
#include <cstring>
#include <string>

#include "gdl/context.h"
#include "gdl/label_size.h"
#include "gdl/stroke_font.h"
#include "query/edge_data.h"
#include "query/edge_geometry.h"
#include "query/edge_pick.h"
#include "query/node_hit.h"

namespace {

// Finds the label character closest to the pointer by testing the node and edges around it and
// keeping the smallest distance met. The entry point fills the shared state and the probe box
// first, because the helpers read both without taking them as arguments. Control then goes from
// the node and edge-chain tests to the two label tests, which place a label in view pixels and
// record whose it is in the candidate. Either the stroke measurement or the callback supplies a
// distance, and a nearer candidate is copied over the best record. The caller receives a pointer
// to that shared record.
constexpr float kNoHit = 1000.0f;

struct pick_state {
  float px = 0, py = 0; // pointer, view pixels
  float zoom = 1;
  plexa_text_pick_callback callback = nullptr;
  // Identity of the label under test plus its running character index; it is copied whole into
  // best, so its index must be right at the moment a distance is offered.
  plexa_text_pick_result candidate{};
  plexa_text_pick_result best{};
  plexa_context *ctx = nullptr;
};

pick_state state;

// The starting distance doubles as the limit: a hit has to come in below 1000 to replace it.
void clear_result(plexa_text_pick_result *r) { *r = plexa_text_pick_result{kNoHit, nullptr, nullptr, nullptr, 0}; }

// Takes graph units, unlike the pointer in the state, and compares them with the box that
// plexa_text_at_point put into the probe.
bool overlaps(int x, int y, int w, int h) {
  return plexa_search_box_overlaps(plexa_text_probe(), x, y, w, h) != 0;
}

// A node with graph attributes in another state is no frame here and goes through the plain node
// test.
bool is_frame(const plexa_node *n) {
  const plexa_graph_attrib *g = n->graph_attributes;
  return g && (g->state == PLEXA_SUBGRAPH_BOXED || g->state == PLEXA_SUBGRAPH_CLUSTERED);
}

// Decodes one UTF-8 character as the label drawing does; advances p.
int decode(const unsigned char *&p) {
  int c = *p++;
  int more = 0;
  if ((c & 0xe0) == 0xc0) {
    c &= 0x1f;
    more = 1;
  } else if ((c & 0xf0) == 0xe0) {
    c &= 0x0f;
    more = 2;
  } else if ((c & 0xf8) == 0xf0) {
    c &= 0x07;
    more = 3;
  }
  // Stopping at the terminating zero keeps a cut-off sequence from running past the label. For the
  // bytes e2 82 ac, c goes 0x02, 0x82, 0x20ac.
  for (; more > 0 && *p; --more)
    c = (c << 6) | (*p++ & 0x3f);
  return c;
}

void offer_segment(float ax, float ay, float bx, float by, float tolerance) {
  const float d = plexa_point_segment_distance(state.px, state.py, ax, ay, bx, by);
  // The strict comparison lets the first of two equally near strokes win. With a pen of 1 the
  // tolerance is 0.55, so strokes up to but not including 5.55 view pixels away count.
  if (d < state.best.distance && d < tolerance + 5.0f) {
    state.best = state.candidate;
    state.best.distance = d;
  }
}

struct label_frame {
  float x0, y0;                         // origin, view pixels
  float ls;                             // label scale
  bool has_box;                         // visibility box present (node labels)
  float left, top, right, bottom;       // visibility box
  bool first_line_only;                 // a frame's label
  bool box_shaped;                      // rules move the next line down
  int mode;                             // text mode
};

// The stroke-font layout of the label, measured against the pointer.
void measure_stroke_label(const char *label, const label_frame &f) {
  const float ls = f.ls;
  plexa_vector_int_t *lengths = nullptr;
  int longest = 0;
  // Half of the 8-unit cell width for centred text, all of it for right-aligned text, zero for the
  // rest.
  const float per_column = f.mode == PLEXA_TEXT_CENTER ? 4.0f : (f.mode == PLEXA_TEXT_RIGHT ? 8.0f : 0.0f);
  if (per_column > 0) {
    lengths = plexa_vector_int_new_default();
    if (lengths)
      longest = plexa_label_line_lengths(label, lengths);
  }
  // Shifts a line by the cells it is shorter than the longest. Centred, at scale 1, a line of 6
  // beside a longest of 10 moves 16 pixels right. Without the vector, lines stay at the left.
  auto offset = [&](int line) {
    if (!lengths)
      return 0.0f;
    return ls * static_cast<float>(longest - plexa_vector_int_get(lengths, line)) * per_column;
  };
  float pen = ls;
  bool italic = false, underline = false;
  int line = 0;
  float t = 0, c = 0;
  state.candidate.index = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(label);
  auto cell_x = [&] { return f.x0 + offset(line) + c * ls; };
  auto cell_y = [&] { return f.y0 + t * ls; };
  auto new_line = [&] {
    t += 16;
    c = 0;
    line += 1;
  };
  while (*p) {
    const int b = *p;
    // Byte 12 opens an escape. Escapes take no cell and leave the index alone, so the index counts
    // characters rather than bytes of the stored label.
    if (b == 12) {
      ++p;
      const int code = *p;
      if (code == 0)
        break; // a bare escape at the end
      // A code outside ASCII is consumed as a whole character, and from 2048 up the character
      // after it goes too, so neither is measured as text.
      if (code >= 0x80) {
        const int c1 = decode(p);
        if (c1 >= 2048 && *p)
          decode(p);
        continue;
      }
      ++p;
      switch (code) {
      // The pen width matters only through the tolerance: a thicker stroke can be hit from further
      // away.
      case 'B': pen = 3 * ls; break;
      case 'b': pen = 2 * ls; break;
      case 'I': italic = true; break;
      case 'u': underline = true; break;
      case 'n':
        pen = ls;
        italic = underline = false;
        break;
      case '-':
        // The jump leaves both the switch and the loop yet still reaches the release of the line
        // lengths; a break would only end the switch.
        if (f.first_line_only)
          goto done;
        // The rule adds 14 units to the usual 16, so the next line starts 30 lower in a box-shaped
        // node.
        if (f.box_shaped)
          t += 14;
        new_line();
        break;
      default: break;
      }
      continue;
    }
    if (b == 10) {
      ++p;
      // A line feed counts as one character although it has no cell.
      state.candidate.index += 1;
      if (f.first_line_only)
        break;
      new_line();
      continue;
    }
    if (b == 9) {
      ++p;
      const float x_old = cell_x();
      // Moves to the next multiple of 64, that is 8 cells: column 16 goes to 64, and 64 itself to
      // 128. The gap is then tested as a horizontal line at half the cell height, so a tab can be
      // hit.
      c = std::floor((c + 64) / 64) * 64;
      const float y_mid = cell_y() + 8 * ls;
      offer_segment(x_old, y_mid, cell_x(), y_mid, 0.55f * std::fmax(1.0f, pen));
      state.candidate.index += 1;
      continue;
    }
    if (b == 13 || b == 11 || b == 7 || b == 8) {
      ++p;
      continue;
    }
    const int ch = decode(p);
    const plexa_stroke_step *steps = italic ? plexa_stroke_font_slanted : plexa_stroke_font;
    int first = ch < 256 ? plexa_stroke_font_index[ch] : plexa_special_glyph_index(ch);
    if (steps[first].code == plexa_stroke_end_code)
      first = plexa_stroke_font_index['0']; // blanks can be hit through the digit's cell
    const float x = cell_x(), y = cell_y();
    // Only the cell's origin is tested; the right and bottom limits were already moved in by one
    // cell in label_test_node.
    const bool inside = !f.has_box || (f.left <= x && x <= f.right && f.top <= y && y <= f.bottom);
    if (inside) {
      const float tol = 0.55f * std::fmax(1.0f, pen);
      float qx = x, qy = y;
      // Follows the glyph as a pen path: only line steps are measured, while other steps just move
      // the start of the next stroke. The table size bounds the walk besides the end code.
      for (int k = first; k < plexa_stroke_font_steps && steps[k].code != plexa_stroke_end_code; ++k) {
        const float sx = x + ls * steps[k].x, sy = y + ls * steps[k].y;
        if (steps[k].code == plexa_stroke_line_code)
          offer_segment(qx, qy, sx, sy, tol);
        qx = sx;
        qy = sy;
      }
      if (underline)
        offer_segment(x, y + 15 * ls, x + 8 * ls, y + 15 * ls, tol);
    }
    // Cell and index advance after the strokes were offered, so a hit records the index of this
    // character and not of the next.
    c += 8;
    state.candidate.index += 1;
    if (f.first_line_only && cell_x() >= f.right)
      break;
  }
done:
  plexa_vector_int_delete(lengths);
}

// Hands a label with a font to the callback, when the pointer lies in the
// box (if one is given).
void text_run_hit(const char *label, const char *font, const label_frame &f, bool has_box,
                  float bx, float by, float bw, float bh) {
  if (!state.callback)
    return;
  // The last pixel is excluded by the 1: a box at 0 with width 10 accepts pointers from 0 to 9.
  if (has_box &&
      !(bx <= state.px && state.px <= bx + bw - 1 && by <= state.py && state.py <= by + bh - 1))
    return;
  // The pointer is turned into label units: at 130 with origin 100 and scale 2 it is 15. A
  // callback that answers a hit but leaves the distance at 1000 changes nothing.
  if (state.callback(label, font, (state.px - f.x0) / f.ls, (state.py - f.y0) / f.ls,
                     &state.candidate, state.ctx) &&
      state.candidate.distance < state.best.distance)
    state.best = state.candidate;
}

void label_test_node(plexa_node *n, bool frame) {
  const plexa_node_attrib *a = n->node_attributes;
  if (!a || !a->label)
    return;
  const float s = state.zoom;
  // Zoom times the label's own ratio, a shrink of 0 or less counting as 1: zoom 0.6 with stretch 1
  // and shrink 2 gives 0.3, which is below the limit and skipped. The limit also keeps a zero
  // scale out of the later division.
  const float ls = s * static_cast<float>(a->stretch) / static_cast<float>(a->shrink > 0 ? a->shrink : 1);
  if (ls < 0.3333f)
    return;
  label_frame f{};
  f.ls = ls;
  f.mode = n->text_mode;
  f.has_box = true;
  float bx, by, bw, bh;
  if (frame) {
    const plexa_graph_attrib *g = n->graph_attributes;
    bx = g->box_x, by = g->box_y, bw = g->box_width, bh = g->box_height;
    f.x0 = bx * s + 3 * ls;
    f.y0 = by * s + 3 * ls;
    f.first_line_only = true;
  } else {
    bx = n->x_loc, by = n->y_loc, bw = n->width, bh = n->height;
    f.x0 = bx * s + ls * n->x_label_offset;
    f.y0 = by * s + ls * n->y_label_offset;
  }
  f.left = std::floor(bx * s);
  f.top = std::floor(by * s);
  // Taking off one cell, 8 by 16 label units, makes the box hold valid glyph origins. A node at 10
  // with width 50, all at scale 1, gets 52, where the last full cell spans 52 to 60.
  f.right = std::ceil((bx + bw) * s - 8 * ls);
  f.bottom = std::ceil((by + bh) * s - 16 * ls);
  f.box_shaped = !frame && n->shape.kind == PLEXA_SHAPE_BOX;

  // The whole label is recorded even when the callback sees only a frame's first line; both begin
  // at the same character, so the index fits either.
  state.candidate = plexa_text_pick_result{kNoHit, n, nullptr, a->label, 0};
  if (a->font) {
    const float half = n->border_width / 2.0f;
    if (frame) {
      // The first line, without touching the context's string table.
      const char *end = std::strchr(a->label, '\n');
      const std::string first = end ? std::string(a->label, end) : std::string(a->label);
      text_run_hit(first.c_str(), a->font, f, true, (bx + half) * s, (by + half) * s,
                   (bw - n->border_width) * s, (bh - n->border_width) * s);
    } else if (n->shape.kind == PLEXA_SHAPE_BOX) {
      text_run_hit(a->label, a->font, f, true, bx * s, by * s, bw * s, bh * s);
    } else {
      // Other shapes lose the frame width and half the border on each side, hence twice the inset
      // from width and height.
      const float in = (n->frame_width > 0 ? n->frame_width : 0) + half;
      text_run_hit(a->label, a->font, f, true, (bx + in) * s, (by + in) * s, (bw - 2 * in) * s,
                   (bh - 2 * in) * s);
    }
  } else {
    measure_stroke_label(a->label, f);
  }
  clear_result(&state.candidate);
}

void label_test_edge(plexa_edge *e) {
  const float s = state.zoom;
  if (s < 0.3333f)
    return;
  label_frame f{};
  f.ls = s;
  f.mode = PLEXA_TEXT_CENTER;
  // Centres the label between the two bend points: bends at 40 and 60 with width 30 give 35 before
  // scaling. No visibility box is set, so every glyph is measured.
  f.x0 = 0.5f * (e->bend_top_x_loc + e->bend_bot_x_loc - e->label_width) * s;
  f.y0 = 0.5f * (e->bend_top_y_loc + e->bend_bot_y_loc - e->label_height) * s;
  state.candidate = plexa_text_pick_result{kNoHit, nullptr, e, e->label, 0};
  if (e->font)
    text_run_hit(e->label, e->font, f, false, 0, 0, 0, 0);
  else
    measure_stroke_label(e->label, f);
  clear_result(&state.candidate);
}

// Follows the chain from the node to its end; tests the label box of its
// labelled piece. Answers the node where the chain ended.
plexa_node *edge_chain_test(plexa_node *from, plexa_edge *piece, const plexa_graph_attrib *graph) {
  plexa_edge *labelled = nullptr;
  plexa_node *end = nullptr;
  // The step limit ends the walk if the chain's links form a loop. When several pieces carry
  // labels, the last one met is tested.
  for (int steps = 0; piece && steps < (1 << 22); ++steps) {
    if (piece->label)
      labelled = piece;
    end = plexa_chain_next_node(piece, from);
    if (!plexa_chain_continues(end))
      break;
    from = end;
    piece = end->succ_right;
  }
  // Without a graph, or with either flag off, the label is left out, but the end node is still
  // answered since plexa_text_at_point continues from it.
  if (labelled && graph && graph->display_edge_labels && graph->dirty_edge_labels) {
    const float mx = 0.5f * (labelled->bend_top_x_loc + labelled->bend_bot_x_loc);
    const float my = 0.5f * (labelled->bend_top_y_loc + labelled->bend_bot_y_loc);
    const int x = static_cast<int>(std::lrint(mx - 0.5f * labelled->label_width));
    const int y = static_cast<int>(std::lrint(my - 0.5f * labelled->label_height));
    if (overlaps(x, y, static_cast<int>(std::lrint(static_cast<float>(labelled->label_width))),
                 static_cast<int>(std::lrint(static_cast<float>(labelled->label_height)))))
      label_test_edge(labelled);
  }
  return end;
}

bool drawn(const plexa_edge *e) { return e && e->is_invisible != PLEXA_EDGE_NOT_DRAWN; }

void node_edges_test(plexa_node *node, const plexa_graph_attrib *graph) {
  // The type test divides the work between the lists: 'R' edges are followed from pred and the
  // others from succ, so an edge listed at both its ends is walked once.
  for (plexa_adjacency_edge *a = node->pred; a; a = a->next)
    if (drawn(a->edge) && a->edge->edge_type == 'R')
      edge_chain_test(node, a->edge, graph);
  for (plexa_adjacency_edge *a = node->succ; a; a = a->next)
    if (drawn(a->edge) && a->edge->edge_type != 'R')
      edge_chain_test(node, a->edge, graph);
  if (const plexa_connection *c = node->connection) {
    // A connection counts only if its edge ends at the neighbour, so the walk leads away from this
    // node.
    if (drawn(c->left_edge) && c->left_node && c->left_edge->end == c->left_node &&
        !c->left_node->anchor_dummy)
      edge_chain_test(node, c->left_edge, graph);
    if (drawn(c->right_edge) && c->right_node && c->right_edge->end == c->right_node &&
        !c->right_node->anchor_dummy)
      edge_chain_test(node, c->right_edge, graph);
  }
}

void node_test(plexa_node *n, int depth) {
  // The depth limit bounds the recursion through nested frames.
  if (!n || depth > 64)
    return;
  if (is_frame(n)) {
    const plexa_graph_attrib *g = n->graph_attributes;
    if (!overlaps(g->box_x, g->box_y, g->box_width, g->box_height))
      return;
    if (n->node_attributes && n->node_attributes->label && g->draw_subgraphlabel)
      label_test_node(n, true);
    // Past this point only boxed frames more than 8 view pixels wide and high go on; a clustered
    // frame has just its own label tested.
    if (g->state != PLEXA_SUBGRAPH_BOXED || !(g->box_width * state.zoom > 8.0f) ||
        !(g->box_height * state.zoom > 8.0f))
      return;
    plexa_node *m = g->node_list;
    // Handles the clustered frames at the head of the list; the first other member ends the loop
    // and becomes the start of the later pass, so no member is tested twice.
    for (; m && m->graph_attributes && m->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
         m = m->next)
      node_test(m, depth + 1);
    plexa_node *rest = m;
    for (plexa_node *k = g->node_list; k; k = k->next)
      node_edges_test(k, g);
    for (plexa_node *k = g->saved_layout_nodes; k; k = k->next)
      node_edges_test(k, g);
    for (plexa_node *k = g->saved_dummy_nodes; k; k = k->next)
      if (k->anchor_dummy || k->cluster_end)
        node_edges_test(k, g);
    for (plexa_node *k = rest; k; k = k->next)
      if (k->width > 0 || k->graph_attributes)
        node_test(k, depth + 1);
    for (plexa_node *k = g->saved_layout_nodes; k; k = k->next)
      if (k->width > 0 || k->graph_attributes)
        node_test(k, depth + 1);
    return;
  }
  if (n->hidden)
    return;
  // A node marked 2 is tested with 6 more units on each side, so a width of 40 becomes 52. Only
  // this overlap test grows, not the label's box.
  const int grow = n->revert == 2 ? 6 : 0;
  if (!overlaps(n->x_loc - grow, n->y_loc - grow, n->width + 2 * grow, n->height + 2 * grow))
    return;
  if (n->node_attributes && n->node_attributes->label)
    label_test_node(n, false);
}

} // namespace

const plexa_text_pick_result *plexa_text_at_point(float x, float y, int view_pixels, float zoom,
                                                  plexa_text_pick_callback callback,
                                                  plexa_context *ctx) {
  // Clearing comes before the argument checks, so even a refused call leaves no earlier hit in the
  // record.
  clear_result(&state.candidate);
  clear_result(&state.best);
  if (!ctx || !(zoom > 0.0f))
    return nullptr;
  // Both forms of the pointer are needed: graph units for the searches, view pixels for the
  // distances. At zoom 2, view position 300 and graph position 150 give the same pair.
  float gx = x, gy = y;
  if (view_pixels) {
    gx = x / zoom;
    gy = y / zoom;
    state.px = x;
    state.py = y;
  } else {
    state.px = zoom * x;
    state.py = zoom * y;
  }
  state.zoom = zoom;
  state.callback = callback;
  state.ctx = ctx;
  plexa_edge_probe *probe = plexa_text_probe();
  plexa_probe_begin(probe, zoom);
  // A margin of 7 graph units around the pointer, rounded outwards: 100.4 gives 93 to 108.
  probe->walk.box_left = static_cast<int>(std::floor(gx)) - 7;
  probe->walk.box_right = static_cast<int>(std::ceil(gx)) + 7;
  probe->walk.box_top = static_cast<int>(std::floor(gy)) - 7;
  probe->walk.box_bottom = static_cast<int>(std::ceil(gy)) + 7;

  plexa_node *node = plexa_node_at_point(gx, gy, 0, zoom, 3, ctx);
  plexa_vedge_tp_t *edges = plexa_edges_at_point(gx, gy, 0, zoom, ctx);
  if (node)
    node_test(node, 0);
  if (edges) {
    plexa_vedata_t_t *records =
        plexa_edge_data_at_point(edges, gx, gy, 0, 0, static_cast<float>(ctx->graph_width),
                                 static_cast<float>(ctx->graph_height), 0, zoom, ctx);
    for (int i = 0; records && i < plexa_vedata_size(records); ++i) {
      const plexa_edge_data *d = plexa_vedata_get_ptr(records, i);
      const plexa_node *src = d->source_node;
      const plexa_graph_attrib *graph = src && src->frame_root && src->frame_root->graph_attributes
                                            ? src->frame_root->graph_attributes
                                            : ctx->top_graph;
      plexa_edge *first = d->start_segment;
      plexa_node *from = d->source_node;
      // An anchored first piece is followed from its anchor dummy, not from the source node, so
      // that the next node is found on the far side.
      if (first->anchor)
        from = (first->start && first->start->anchor_dummy) ? first->start : first->end;
      plexa_node *end = edge_chain_test(from, first, graph);
      // The chain can stop at a node that stands for the edge's label; that node is tested as a
      // node, then the rest of the edge beyond it is followed.
      if (end && end->label_node) {
        node_test(end, 0);
        if (end->succ_right)
          edge_chain_test(end, end->succ_right, graph);
      }
    }
    plexa_vedata_delete(records);
  }
  return state.best.distance < kNoHit ? &state.best : nullptr;
}
