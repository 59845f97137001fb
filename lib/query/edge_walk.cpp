// The edge-chain walk (see edge_walk.h): polyline and spline chains, anchor
// legs, pending arrowheads and label boxes, and the wide bands of the wrap
// pass, emitted as path events under the caller's coordinate rule.

#include "query/edge_walk.h"

#include <cmath>

#include "gdl/context.h"
#include "query/arrowheads.h"
#include "vakta/vector.h"

// Clears the whole walk first and stores the rule after it, so the rule survives the clearing. The
// box goes back to its default too, so plexa_walk_set_box has to run after this call. The rule
// passed in must not be the walk's own field, which the first statement overwrites.
void plexa_walk_reset(plexa_edge_walk *walk, const plexa_walk_rule &rule) {
  *walk = plexa_edge_walk{};
  walk->rule = rule;
}

void plexa_walk_set_box(plexa_edge_walk *walk, float left, float top, float right, float bottom) {
  walk->box_left = (int)floorf(left);
  walk->box_top = (int)floorf(top);
  walk->box_right = (int)ceilf(right);
  walk->box_bottom = (int)ceilf(bottom);
}

float plexa_walk_point(const plexa_edge_walk *walk, float v) {
  float z = v * walk->rule.scale;
  return walk->rule.snap ? rintf(z) + walk->half_pixel : z;
}

// For values that are already scaled, such as the arrowhead points computed with the rule's scale.
// Sending those through plexa_walk_point would apply the scale twice.
float plexa_walk_device(const plexa_edge_walk *walk, float p) {
  return walk->rule.snap ? rintf(p) + walk->half_pixel : p;
}

// Has to run before any point of the path is computed, because it sets the half_pixel that the
// point functions add. A width of 3.2 rounds to 3, which is odd, so lines are centred on pixel
// middles with 0.5; an even width gets 0.
void plexa_walk_pen(plexa_edge_walk *walk, plexa_edge_walk_sink *sink, float w) {
  if (walk->rule.snap) {
    walk->half_pixel = (lrintf(w) & 1) ? 0.5f : 0.0f;
    sink->pen(w, floorf(w));
  } else {
    sink->pen(w, w);
  }
}

int plexa_walk_dash(plexa_edge_walk_sink *sink, int line_style, float w, float phase) {
  float lengths[4];
  float p = 0;
  int n = plexa_dash_pattern(line_style, w, phase, lengths, &p);
  // A negative count leaves the sink's dash as it was, zero asks for a solid line with a null
  // array, and a positive count passes the lengths. The style comes back to the caller, which uses
  // a nonzero value as the signal to clear the dash after stroking.
  if (n >= 0)
    sink->dash(n > 0 ? lengths : nullptr, n, p);
  return line_style;
}

void plexa_walk_clear_dash(plexa_edge_walk_sink *sink) { sink->dash(nullptr, 0, 0); }

// Compares the span between two points with the box widened by m on all four sides; the points may
// come in either order. Touching the widened border still counts as visible: with box_right 100
// and m 5, a span starting at 105 is kept and one starting at 106 is rejected.
static int rejects_span(const plexa_edge_walk *walk, int x0, int x1, int y0, int y1, int m) {
  int min_x = x0 < x1 ? x0 : x1, max_x = x0 < x1 ? x1 : x0;
  int min_y = y0 < y1 ? y0 : y1, max_y = y0 < y1 ? y1 : y0;
  return min_x > walk->box_right + m || max_x < walk->box_left - m ||
         min_y > walk->box_bottom + m || max_y < walk->box_top - m;
}

// Whether the segment from (x0, y0) to (x1, y1) misses the rectangle
// (Liang-Barsky clipping of the segment's parameter range).
static int segment_misses(double x0, double y0, double x1, double y1, double left, double top,
                          double right, double bottom) {
  // t0 and t1 bound the part of the segment still inside the borders tested so far. For (0,0) to
  // (10,10) against left 6, top 0, right 10, bottom 4, the left border raises t0 to 0.6, then the
  // bottom border yields 0.4, which is below t0, so the segment misses although its span covers
  // the rectangle.
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
  for (int i = 0; i < 4; i++) {
    // The segment runs parallel to this border, so there is no crossing to compute and the
    // division must be avoided. It misses if it lies on the outer side. A zero-length segment
    // takes this branch for all four borders and so becomes a plain point-in-rectangle test.
    if (p[i] == 0) {
      if (q[i] < 0)
        return 1;
    } else {
      double t = q[i] / p[i];
      // A negative p means the segment enters across this border and can only raise t0; a positive
      // p means it leaves and can only lower t1. Once the entry lies beyond the exit nothing is
      // left inside.
      if (p[i] < 0) {
        if (t > t1)
          return 1;
        if (t > t0)
          t0 = t;
      } else {
        if (t < t0)
          return 1;
        if (t < t1)
          t1 = t;
      }
    }
  }
  return 0;
}

// Returns nonzero when the piece can be skipped. The cheap integer span test runs first and
// settles the pieces far away; the exact test then sees only what is left. The margin is in graph
// units and widens the box equally in both tests.
int plexa_walk_rejects(const plexa_edge_walk *walk, const plexa_edge *piece, int margin) {
  if (rejects_span(walk, piece->start_x_loc, piece->end_x_loc, piece->start_y_loc,
                   piece->end_y_loc, margin))
    return 1;
  // A straight piece is drawn along the line between its ends: one whose line
  // passes beside the box (a long diagonal edge whose span holds the box)
  // draws nothing there either. Pieces with bends keep the span test alone.
  if (piece->top_bended || piece->bot_bended)
    return 0;
  return segment_misses(piece->start_x_loc, piece->start_y_loc, piece->end_x_loc,
                        piece->end_y_loc, (double)walk->box_left - margin,
                        (double)walk->box_top - margin, (double)walk->box_right + margin,
                        (double)walk->box_bottom + margin);
}

// A piece may be stored against the direction of the walk, so the far end is found by comparing
// with the node just left, not by taking the end field. The caller must pass one of the piece's
// two ends; any other node yields start.
plexa_node *plexa_chain_next_node(const plexa_edge *piece, const plexa_node *from) {
  return piece->start == from ? piece->end : piece->start;
}

// Accepts null. A true result guarantees that succ_right is set, and the walks rely on that when
// they step to the next piece without a check. An anchor dummy stops the chain here so that the
// caller can draw its leg separately.
int plexa_chain_continues(const plexa_node *node) {
  return node && node->dummy_node && !node->anchor_dummy && !node->cluster_end &&
         node->succ_right;
}

// --- Arrowheads ----------------------------------------------------------------

void plexa_walk_edge_arrows(plexa_edge_walk *walk, const plexa_edge *e,
                            const plexa_graph_attrib *graph, const plexa_context *ctx) {
  const plexa_walk_rule &r = walk->rule;
  // Index 0 of the arrow arrays belongs to the end of the piece and index 1 to its start. The
  // edge_ styles describe this piece alone and are rewritten at each call, while the pending_
  // fields gather the heads of the whole chain until they are emitted.
  walk->edge_arrow_style = e->arrow_style[0];
  // A head that scales to less than the minimum length is dropped here, before any geometry, so
  // the line runs on to the node. Size 8 at scale 0.25 is 2 and is dropped when the minimum is 3.
  if (walk->edge_arrow_style != 0 && (float)e->arrow_size[0] * r.scale < r.min_arrow_length)
    walk->edge_arrow_style = 0;
  walk->edge_backarrow_style = e->arrow_style[1];
  if (walk->edge_backarrow_style != 0 && (float)e->arrow_size[1] * r.scale < r.min_arrow_length)
    walk->edge_backarrow_style = 0;
  int follow = plexa_arrowheads_follow_line(graph, ctx);

  if (walk->edge_arrow_style != 0 && walk->pending_arrow_style == 0) {
    walk->pending_arrow_style = walk->edge_arrow_style;
    // Colour -1 means not chosen yet. The test matters for heads on later pieces: chain_color may
    // already have stored a frame or highlight colour at the first visible piece, and that one has
    // to win over the piece's own.
    if (walk->pending_arrow_color == -1)
      walk->pending_arrow_color = e->arrow_color[0];
    int ok;
    if (follow) {
      // The head points along the last stretch of the piece, so the reference is the bend nearest
      // the end. Without a bottom bend the top bend location is read, and top_bended is not
      // consulted.
      int nx = e->bot_bended ? e->bend_bot_x_loc : e->bend_top_x_loc;
      int ny = e->bot_bended ? e->bend_bot_y_loc : e->bend_top_y_loc;
      ok = plexa_arrowhead_along(e->end_x_loc, e->end_y_loc, nx, ny, e->arrow_size[0],
                                 walk->arrow_x, walk->arrow_y, r.scale, r.snap,
                                 r.min_arrow_length);
    } else {
      ok = plexa_arrowhead_by_direction(e->orientation[0], e->end_x_loc, e->end_y_loc,
                                        e->arrow_size[0], walk->arrow_x, walk->arrow_y, r.scale,
                                        r.snap);
    }
    // When no head could be computed both styles are cleared, because the callers would otherwise
    // take the line to base points that were not produced.
    if (!ok)
      walk->pending_arrow_style = walk->edge_arrow_style = 0;
  }

  if (walk->edge_backarrow_style != 0 && walk->pending_backarrow_style == 0) {
    walk->pending_backarrow_style = walk->edge_backarrow_style;
    if (walk->pending_backarrow_color == -1)
      walk->pending_backarrow_color = e->arrow_color[1];
    int ok;
    double inset;
    if (follow) {
      int nx = e->top_bended ? e->bend_top_x_loc : e->bend_bot_x_loc;
      int ny = e->top_bended ? e->bend_top_y_loc : e->bend_bot_y_loc;
      ok = plexa_arrowhead_along(e->start_x_loc, e->start_y_loc, nx, ny, e->arrow_size[1],
                                 walk->backarrow_x, walk->backarrow_y, r.scale, r.snap,
                                 r.min_arrow_length);
      // The inset is the length of line covered by the head, in graph units; size 11 gives 8.66
      // here and 7.07 in the by-direction branch. The walks use it as the dash phase of a chain
      // drawn from its start.
      inset = (e->arrow_size[1] - 1) * 0.8660254037844386;
    } else {
      ok = plexa_arrowhead_by_direction(e->orientation[1], e->start_x_loc, e->start_y_loc,
                                        e->arrow_size[1], walk->backarrow_x, walk->backarrow_y,
                                        r.scale, r.snap);
      inset = (e->arrow_size[1] - 1) / 1.4142135623730951;
    }
    if (ok)
      walk->backarrow_inset = (float)inset;
    else
      walk->pending_backarrow_style = walk->edge_backarrow_style = 0;
  }
}

// Must run once per chain before the first call of plexa_walk_edge_arrows. A style left over from
// the previous chain would keep this chain's head from being computed, and a leftover colour would
// be used for it.
static void reset_pending(plexa_edge_walk *walk) {
  walk->pending_arrow_style = walk->pending_backarrow_style = 0;
  walk->pending_arrow_color = walk->pending_backarrow_color = -1;
  walk->backarrow_inset = 0;
}

// Draws one arrowhead through the sink: wing 1, tip, wing 2 of the point
// arrays (already in walk units), with half_pixel 0 for the pending pair.
static void emit_arrowhead(plexa_edge_walk *walk, plexa_edge_walk_sink *sink, int which,
                           int style, plexa_color color, const float *px, const float *py) {
  float xs[3] = {plexa_walk_device(walk, px[PLEXA_ARROW_WING1]),
                 plexa_walk_device(walk, px[PLEXA_ARROW_TIP]),
                 plexa_walk_device(walk, px[PLEXA_ARROW_WING2])};
  float ys[3] = {plexa_walk_device(walk, py[PLEXA_ARROW_WING1]),
                 plexa_walk_device(walk, py[PLEXA_ARROW_TIP]),
                 plexa_walk_device(walk, py[PLEXA_ARROW_WING2])};
  sink->arrowhead(which, style, color, xs, ys);
}

// The pending arrowheads of a chain, the target end first.
static void emit_pending_arrowheads(plexa_edge_walk *walk, plexa_edge_walk_sink *sink) {
  // With half_pixel at 0 snapped heads land on whole pixels, whatever the width of the line just
  // stroked. It stays 0 afterwards, until the next plexa_walk_pen call.
  walk->half_pixel = walk->saved_half_pixel = 0;
  if (walk->pending_arrow_style != 0)
    emit_arrowhead(walk, sink, PLEXA_WALK_TARGET_ARROW, walk->pending_arrow_style,
                   walk->pending_arrow_color, walk->arrow_x, walk->arrow_y);
  if (walk->pending_backarrow_style != 0)
    emit_arrowhead(walk, sink, PLEXA_WALK_SOURCE_ARROW, walk->pending_backarrow_style,
                   walk->pending_backarrow_color, walk->backarrow_x, walk->backarrow_y);
  walk->half_pixel = walk->saved_half_pixel;
}

// --- Colour, label box ---------------------------------------------------------

// The stroke colour of a chain from its first drawn piece: the piece's own,
// that of a selected frame holding both its ends, the highlight colour. The
// last two also recolour the pending arrowheads.
static plexa_color chain_color(plexa_edge_walk *walk, const plexa_edge *piece) {
  plexa_color c = piece->color;
  // Without selection looks the pending heads keep the colours that plexa_walk_edge_arrows took
  // from the piece.
  if (!walk->rule.selection_looks)
    return c;
  const plexa_node *fr = piece->start ? piece->start->frame_root : nullptr;
  if (fr && fr->revert == 1 && piece->end && piece->end->frame_root == fr) {
    c = walk->pending_arrow_color = walk->pending_backarrow_color = fr->color;
  }
  // Tested last so that a highlight overrides the frame colour; -1 means no highlight is set.
  if (walk->highlight_color != -1)
    c = walk->pending_arrow_color = walk->pending_backarrow_color = walk->highlight_color;
  return c;
}

// The minimum applies before the highlight factor, so a highlighted thin line still stands out
// from its neighbours: thickness 1 at scale 0.25 is raised to a minimum of 0.5, and a highlight
// width of 2 makes it 1.
static float edge_pen(const plexa_edge_walk *walk, const plexa_edge *e) {
  float w = (float)e->thickness * walk->rule.scale;
  if (w < walk->rule.min_line_width)
    w = walk->rule.min_line_width;
  return w * (walk->rule.selection_looks ? walk->highlight_width : 1.0f);
}

static int chain_line_style(const plexa_edge_walk *walk, const plexa_edge *e) {
  if (walk->rule.selection_looks && walk->highlight_style != -1)
    return walk->highlight_style;
  return e->line_style;
}

// Accepts a null piece, since a chain may carry no label. The box is centred between the two bend
// points and handed to the sink in unscaled graph units: bends at x 10 and 31 with width 8 give a
// centre of 20.5 and a left side of 16.5.
static void emit_label_box(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                           const plexa_edge *piece, const plexa_graph_attrib *graph) {
  if (!piece || walk->no_label_boxes || !graph || !graph->display_edge_labels ||
      !graph->dirty_edge_labels)
    return;
  float w = (float)piece->label_width, h = (float)piece->label_height;
  float x = (float)(piece->bend_top_x_loc + piece->bend_bot_x_loc) / 2 - w / 2;
  float y = (float)(piece->bend_top_y_loc + piece->bend_bot_y_loc) / 2 - h / 2;
  // Visibility is judged on the rounded position with the last covered unit included, hence the
  // minus 1: a box at 16 with width 8 covers 16 to 23.
  long lx = lrintf(x), ly = lrintf(y);
  if (lx > walk->box_right || lx + piece->label_width - 1 < walk->box_left ||
      ly > walk->box_bottom || ly + piece->label_height - 1 < walk->box_top)
    return;
  sink->label_box(piece, x, y, w, h);
}

// --- Which edges a node draws --------------------------------------------------

template <typename F> static void each_drawn_edge(plexa_node *node, F &&draw) {
  // Edges of type R are taken from the pred list and the others from the succ list. An edge listed
  // in succ at one end and in pred at the other is therefore handed on by one of its two nodes,
  // not by both.
  for (plexa_adjacency_edge *a = node->pred; a; a = a->next)
    if (a->edge && a->edge->edge_type == 'R')
      draw(a->edge);
  for (plexa_adjacency_edge *a = node->succ; a; a = a->next)
    if (a->edge && a->edge->edge_type != 'R')
      draw(a->edge);
  // Connection edges are handed on only by the node whose neighbour is the end of the edge, so the
  // other side does not draw them again. Neighbours that are anchor dummies are left out.
  if (const plexa_connection *c = node->connection) {
    if (c->left_edge && c->left_node && c->left_edge->end == c->left_node &&
        !c->left_node->anchor_dummy)
      draw(c->left_edge);
    if (c->right_edge && c->right_node && c->right_edge->end == c->right_node &&
        !c->right_node->anchor_dummy)
      draw(c->right_edge);
  }
}

void plexa_walk_node_edges(plexa_edge_walk *walk, plexa_edge_walk_sink *sink, plexa_node *node,
                           const plexa_graph_attrib *graph, const plexa_context *ctx) {
  // The flag is read on the first piece alone; the walk then follows the chain without looking at
  // it again.
  each_drawn_edge(node, [&](plexa_edge *e) {
    if (e->is_invisible != PLEXA_EDGE_NOT_DRAWN)
      plexa_walk_edge(walk, sink, node, e, graph, ctx);
  });
}

// Returns the node at which the chain ends. A null graph falls back to the polyline form.
plexa_node *plexa_walk_edge(plexa_edge_walk *walk, plexa_edge_walk_sink *sink, plexa_node *node,
                            plexa_edge *edge, const plexa_graph_attrib *graph,
                            const plexa_context *ctx) {
  if (graph && graph->draw_as_spline)
    return plexa_walk_spline(walk, sink, node, edge, 0, graph, ctx);
  return plexa_walk_polyline(walk, sink, node, edge, graph, ctx);
}

// --- Polyline chains -----------------------------------------------------------

plexa_node *plexa_walk_polyline(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                                plexa_node *node, plexa_edge *edge,
                                const plexa_graph_attrib *graph, const plexa_context *ctx) {
  walk->half_pixel = walk->saved_half_pixel = 0;
  // The start leg comes before the chain collects its own heads, because plexa_walk_anchor_leg
  // uses the backarrow point arrays as its work space.
  if (node->anchor_dummy)
    plexa_walk_anchor_leg(walk, sink, node, edge, PLEXA_WALK_START_LEG, graph, ctx);
  reset_pending(walk);
  // open says that a path has been begun and not yet stroked, colored that colour and pen are
  // chosen, and k counts the pieces passed, rejected ones included.
  int k = 0, open = 0, colored = 0, style = 0;
  float w = 1.0f;
  const plexa_edge *labelled = nullptr;
  plexa_node *from = node;
  plexa_edge *p = edge;
  plexa_edge *last = edge;
  plexa_node *end = nullptr;
  while (p) {
    last = p;
    // Noted before the visibility test, so a label can still be emitted when its piece is
    // rejected; emit_label_box does its own test. If several pieces carry a label the last one
    // wins.
    if (p->label)
      labelled = p;
    int rejected = plexa_walk_rejects(walk, p, plexa_walk_edge_margin);
    if (!rejected) {
      // Runs before chain_color, which may replace the head colours stored here. The first visible
      // piece then settles colour and width for the whole chain.
      plexa_walk_edge_arrows(walk, p, graph, ctx);
      if (!colored) {
        sink->stroke_color(chain_color(walk, p));
        w = edge_pen(walk, p);
        plexa_walk_pen(walk, sink, w);
        colored = 1;
      }
      if (!open) {
        sink->begin_path();
        // With source style 2 the line starts at the base of the head and leaves the head's area
        // free. With style 1 it starts at the node and passes through the base.
        if (walk->edge_backarrow_style == 2)
          sink->move_to(plexa_walk_device(walk, walk->backarrow_x[PLEXA_ARROW_BASE]),
                        plexa_walk_device(walk, walk->backarrow_y[PLEXA_ARROW_BASE]));
        else
          sink->move_to(plexa_walk_point(walk, (float)p->start_x_loc),
                        plexa_walk_point(walk, (float)p->start_y_loc));
        style = chain_line_style(walk, p);
        // The dash phase begins past the source head on the first piece. After a gap of rejected
        // pieces the piece's own phase is used, so the pattern does not restart at the point where
        // the chain comes back into view.
        float phase = (k == 0 && walk->backarrow_inset > 0) ? walk->backarrow_inset : p->phase;
        plexa_walk_dash(sink, style, w, phase * walk->rule.scale);
      }
      if (walk->edge_backarrow_style == 1)
        sink->line_to(plexa_walk_device(walk, walk->backarrow_x[PLEXA_ARROW_BASE]),
                      plexa_walk_device(walk, walk->backarrow_y[PLEXA_ARROW_BASE]));
      if (p->top_bended)
        sink->line_to(plexa_walk_point(walk, (float)p->bend_top_x_loc),
                      plexa_walk_point(walk, (float)p->bend_top_y_loc));
      if (p->bot_bended)
        sink->line_to(plexa_walk_point(walk, (float)p->bend_bot_x_loc),
                      plexa_walk_point(walk, (float)p->bend_bot_y_loc));
      // Style 1 goes through the base and on to the end point; style 2 stops at the base. With
      // style 0 the line simply runs to the end point.
      if (walk->edge_arrow_style != 0)
        sink->line_to(plexa_walk_device(walk, walk->arrow_x[PLEXA_ARROW_BASE]),
                      plexa_walk_device(walk, walk->arrow_y[PLEXA_ARROW_BASE]));
      if (walk->edge_arrow_style != 2)
        sink->line_to(plexa_walk_point(walk, (float)p->end_x_loc),
                      plexa_walk_point(walk, (float)p->end_y_loc));
      open = 1;
    }
    plexa_node *next = plexa_chain_next_node(p, from);
    int goes_on = plexa_chain_continues(next);
    // A rejected piece breaks the path: visible, rejected, visible gives two strokes that share
    // one colour and pen. The path is also closed when the chain ends.
    if (open && (rejected || !goes_on)) {
      sink->stroke();
      open = 0;
    }
    k++;
    if (!goes_on) {
      end = next;
      break;
    }
    from = next;
    p = next->succ_right;
  }
  if (style != 0)
    plexa_walk_clear_dash(sink);
  emit_pending_arrowheads(walk, sink);
  emit_label_box(walk, sink, labelled, graph);
  // Has to follow the pending heads, since the leg overwrites the backarrow points they are drawn
  // from.
  if (end && end->anchor_dummy)
    plexa_walk_anchor_leg(walk, sink, end, last, PLEXA_WALK_END_LEG, graph, ctx);
  return end;
}

// --- Spline chains -------------------------------------------------------------

namespace {

// The corner ring of the spline walk: at most 8 points in graph units.
struct point_ring {
  float x[8], y[8];
  int head = 0, count = 0;
  // The index wraps with the mask and fullness is not checked. The spline walk stays within 8
  // because it works the ring down to two points after each piece and a piece adds at most three,
  // so the count peaks at 5.
  void push(float px, float py) {
    int i = (head + count) & 7;
    x[i] = px;
    y[i] = py;
    count++;
  }
  float ax(int k) const { return x[(head + k) & 7]; }
  float ay(int k) const { return y[(head + k) & 7]; }
  void pop() {
    head = (head + 1) & 7;
    count--;
  }
};

// A missing table or an index outside it gives 0, which puts the start or end of a curve at the
// midpoint of its segment, so a chain without stored values is still drawn.
float spline_value(const plexa_vector_float_t *v, int j) {
  if (!v || j < 0 || (uint32_t)j >= v->m_nentries)
    return 0.0f;
  return v->m_table[j];
}

} // namespace

plexa_node *plexa_walk_spline(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                              plexa_node *node, plexa_edge *edge, int wrap,
                              const plexa_graph_attrib *graph, const plexa_context *ctx) {
  const plexa_walk_rule &r = walk->rule;
  walk->half_pixel = walk->saved_half_pixel = 0;
  if (node->anchor_dummy) {
    if (wrap)
      plexa_walk_band_leg(walk, sink, node, edge, PLEXA_WALK_START_LEG, graph, ctx);
    else
      plexa_walk_anchor_leg(walk, sink, node, edge, PLEXA_WALK_START_LEG, graph, ctx);
  }
  float w;
  int margin;
  if (wrap) {
    // A wrap band is 7 units wider than the line. If it scales to less than twice the minimum line
    // width nothing is drawn and null is returned: thickness 1 at scale 0.1 rounds to 1, which
    // fails against a minimum of 1.
    w = rintf((float)(edge->thickness + 7) * r.scale);
    if (w < 2 * r.min_line_width)
      return nullptr;
    margin = plexa_walk_band_margin(edge);
    w *= r.selection_looks ? walk->highlight_width : 1.0f;
  } else {
    w = edge_pen(walk, edge);
    margin = plexa_walk_edge_margin;
  }
  reset_pending(walk);

  // First pass: the labelled piece, the first visible piece with the one
  // before it, and the piece after the last visible one (the stop piece).
  const plexa_edge *labelled = nullptr;
  plexa_edge *first = nullptr, *before_first = nullptr, *stop = nullptr;
  plexa_node *first_from = nullptr;
  plexa_edge *prev = nullptr, *last = edge;
  plexa_node *from = node, *end = nullptr;
  for (plexa_edge *p = edge; p;) {
    last = p;
    if (p->label)
      labelled = p;
    plexa_node *next = plexa_chain_next_node(p, from);
    int goes_on = plexa_chain_continues(next);
    if (!plexa_walk_rejects(walk, p, margin)) {
      if (!wrap)
        plexa_walk_edge_arrows(walk, p, graph, ctx);
      if (!first) {
        first = p;
        before_first = prev;
        first_from = from;
      }
      // Overwritten at each visible piece, so it ends up as the piece after the last visible one,
      // or null if the chain ends there. Rejected pieces between two visible ones are still drawn,
      // which keeps the curve one unbroken path.
      stop = goes_on ? next->succ_right : nullptr;
    }
    if (!goes_on) {
      end = next;
      break;
    }
    prev = p;
    from = next;
    p = next->succ_right;
  }

  if (first) {
    float f = graph ? graph->splinefactor : 0.0f;
    // The factor says how far the control points move from the curve's ends towards the corner; 0
    // counts as not set.
    if (f == 0.0f)
      f = (graph && graph->manhattan) ? 0.5522848f : 0.7f;
    const plexa_vector_float_t *values = graph ? graph->spline_points : nullptr;
    if (!wrap)
      sink->stroke_color(chain_color(walk, first));
    sink->begin_path();
    plexa_walk_pen(walk, sink, w);

    point_ring ring;
    float phase_base;
    int counter;
    if (first == edge) {
      if (walk->pending_backarrow_style == 2) {
        sink->move_to(plexa_walk_device(walk, walk->backarrow_x[PLEXA_ARROW_BASE]),
                      plexa_walk_device(walk, walk->backarrow_y[PLEXA_ARROW_BASE]));
      } else {
        sink->move_to(plexa_walk_point(walk, (float)first->start_x_loc),
                      plexa_walk_point(walk, (float)first->start_y_loc));
        if (walk->pending_backarrow_style == 1)
          sink->line_to(plexa_walk_device(walk, walk->backarrow_x[PLEXA_ARROW_BASE]),
                        plexa_walk_device(walk, walk->backarrow_y[PLEXA_ARROW_BASE]));
      }
      phase_base = walk->backarrow_inset > 0 ? walk->backarrow_inset : 0;
      ring.push((float)first->start_x_loc, (float)first->start_y_loc);
      counter = 0;
    } else {
      // The walk joins the chain midway, so before_first is set. The path starts at the midpoint
      // of the preceding piece's last segment, where the curve around the join begins: from (0,0)
      // to (0,10) that is (0,5). Pushing both points makes the join the first corner to be drawn.
      const plexa_edge *b = before_first;
      float qx = (float)(b->bot_bended ? b->bend_bot_x_loc : b->bend_top_x_loc);
      float qy = (float)(b->bot_bended ? b->bend_bot_y_loc : b->bend_top_y_loc);
      sink->move_to(plexa_walk_point(walk, (qx + (float)b->end_x_loc) / 2),
                    plexa_walk_point(walk, (qy + (float)b->end_y_loc) / 2));
      ring.push(qx, qy);
      ring.push((float)first->start_x_loc, (float)first->start_y_loc);
      phase_base = first->phase;
      counter = 1;
    }

    int first_corner = 1;
    const plexa_edge *stopped_at = first;
    from = first_from;
    for (plexa_edge *p = first; p;) {
      stopped_at = p;
      if (p->top_bended)
        ring.push((float)p->bend_top_x_loc, (float)p->bend_top_y_loc);
      if (p->bot_bended)
        ring.push((float)p->bend_bot_x_loc, (float)p->bend_bot_y_loc);
      ring.push((float)p->end_x_loc, (float)p->end_y_loc);
      // Each corner uses two values. A piece with another before it first draws the join corner,
      // whose first value sits one place before the piece's own index: index 6 reads 5 and 6 for
      // the join, then 7 and 8 for the next corner.
      int j = p->spline_data_idx - (counter > 0 ? 1 : 0);
      int ended = 0;
      // Three points a, b and c describe the corner at b. The last two stay in the ring for the
      // next piece, whose first new point turns the join between the pieces into a corner.
      while (ring.count > 2) {
        float ax = ring.ax(0), ay = ring.ay(0);
        float bx = ring.ax(1), by = ring.ay(1);
        float cx = ring.ax(2), cy = ring.ay(2);
        float f1 = spline_value(values, j), f2 = spline_value(values, j + 1);
        j += 2;
        float m1x = (ax + bx) / 2, m1y = (ay + by) / 2;
        // The value slides the curve's start from the segment midpoint towards the corner. With a
        // (0,0), b (0,10) and f1 0.5 the midpoint is (0,5) and the curve starts at (0,7.5); the
        // end is found likewise on the second segment.
        float sx = m1x + f1 * (bx - m1x), sy = m1y + f1 * (by - m1y);
        float m2x = (bx + cx) / 2, m2y = (by + cy) / 2;
        float ex = m2x + f2 * (bx - m2x), ey = m2y + f2 * (by - m2y);
        // Later corners find the path already at this midpoint, so a line is needed only if the
        // curve starts beyond it. The first corner draws it regardless, to join the path's
        // starting point.
        if (f1 >= 0.001f || first_corner)
          sink->line_to(plexa_walk_point(walk, sx), plexa_walk_point(walk, sy));
        first_corner = 0;
        // If b lies halfway between start and end the corner is straight or has shrunk to a point,
        // and a plain line does the same job as a curve.
        if (fabsf((sx + ex) / 2 - bx) > 0.001f || fabsf((sy + ey) / 2 - by) > 0.001f)
          sink->curve_to(plexa_walk_point(walk, sx + f * (bx - sx)),
                         plexa_walk_point(walk, sy + f * (by - sy)),
                         plexa_walk_point(walk, ex + f * (bx - ex)),
                         plexa_walk_point(walk, ey + f * (by - ey)), plexa_walk_point(walk, ex),
                         plexa_walk_point(walk, ey));
        else
          sink->line_to(plexa_walk_point(walk, ex), plexa_walk_point(walk, ey));
        // Brings the path up to the segment midpoint, where the next corner expects it to be.
        if (f2 >= 0.001f)
          sink->line_to(plexa_walk_point(walk, m2x), plexa_walk_point(walk, m2y));
        // Only the first corner of the stop piece is drawn. It completes the curve that begins on
        // the last visible piece, and the path then ends halfway along the next segment.
        if (p == stop) {
          ended = 1;
          break;
        }
        ring.pop();
      }
      if (ended)
        break;
      plexa_node *next = plexa_chain_next_node(p, from);
      int goes_on = plexa_chain_continues(next);
      if (!goes_on) {
        if (walk->pending_arrow_style != 0)
          sink->line_to(plexa_walk_device(walk, walk->arrow_x[PLEXA_ARROW_BASE]),
                        plexa_walk_device(walk, walk->arrow_y[PLEXA_ARROW_BASE]));
        if (walk->pending_arrow_style != 2)
          sink->line_to(plexa_walk_point(walk, (float)p->end_x_loc),
                        plexa_walk_point(walk, (float)p->end_y_loc));
        break;
      }
      counter++;
      from = next;
      p = next->succ_right;
    }

    if (!wrap) {
      // The dash is set just before the single stroke, with the style of the piece the walk
      // stopped at and the phase chosen where the path began.
      int style = chain_line_style(walk, stopped_at);
      plexa_walk_dash(sink, style, w, phase_base * r.scale);
      sink->stroke();
      if (style != 0)
        plexa_walk_clear_dash(sink);
      emit_pending_arrowheads(walk, sink);
    } else {
      sink->stroke();
    }
  }

  if (!wrap)
    emit_label_box(walk, sink, labelled, graph);
  if (end && end->anchor_dummy) {
    if (wrap)
      plexa_walk_band_leg(walk, sink, end, last, PLEXA_WALK_END_LEG, graph, ctx);
    else
      plexa_walk_anchor_leg(walk, sink, end, last, PLEXA_WALK_END_LEG, graph, ctx);
  }
  return end;
}

// --- Anchor legs ---------------------------------------------------------------

namespace {

struct leg_points {
  int x[3], y[3];
};

// Orders the points along the chain: anchor, corner, chain start for a start leg, and chain end,
// corner, anchor for an end leg. The corner takes its y from the anchor: anchor (40,20) and chain
// start (50,35) give (50,20).
leg_points anchor_leg_points(const plexa_node *node, const plexa_edge *e, int leg,
                             const plexa_graph_attrib *graph) {
  leg_points p;
  if (leg == PLEXA_WALK_START_LEG) {
    p.x[0] = e->anchor_x_loc;
    p.y[0] = e->anchor_y_loc;
    p.x[2] = e->start_x_loc;
    p.y[2] = e->start_y_loc;
    p.x[1] = e->start_x_loc;
  } else {
    p.x[0] = e->end_x_loc;
    p.y[0] = e->end_y_loc;
    p.x[2] = e->anchor_x_loc;
    p.y[2] = e->anchor_y_loc;
    p.x[1] = e->end_x_loc;
  }
  p.y[1] = e->anchor_y_loc;
  // Outside manhattan layouts the corner moves to the x of the connection's left edge, if there is
  // one, so the stretch between corner and chain may slant.
  if (!(graph && graph->manhattan) && node->connection && node->connection->left_edge)
    p.x[1] = node->connection->left_edge->end_x_loc;
  return p;
}

} // namespace

void plexa_walk_anchor_leg(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                           const plexa_node *node, const plexa_edge *e, int leg,
                           const plexa_graph_attrib *graph, const plexa_context *ctx) {
  const plexa_walk_rule &r = walk->rule;
  walk->half_pixel = walk->saved_half_pixel = 0;
  leg_points p = anchor_leg_points(node, e, leg, graph);
  if (rejects_span(walk, p.x[0], p.x[2], p.y[0], p.y[2], plexa_walk_edge_margin))
    return;

  // A start leg has its head at the source side, index 1 of the arrow arrays, and an end leg at
  // the target side, index 0.
  int i = leg == PLEXA_WALK_START_LEG ? 1 : 0;
  int style = e->anchor_arrow_style;
  float inset = 0;
  if (style != 0 && (float)e->arrow_size[i] * r.scale >= r.min_arrow_length) {
    int ok;
    int ax = e->anchor_x_loc, ay = e->anchor_y_loc;
    if (plexa_arrowheads_follow_line(graph, ctx)) {
      // Both kinds of leg store their head in the backarrow arrays, aimed from the corner to the
      // anchor. The inset is kept for a start leg only, where the head sits at the beginning of
      // the path.
      ok = plexa_arrowhead_along(ax, ay, p.x[1], p.y[1], e->arrow_size[i], walk->backarrow_x,
                                 walk->backarrow_y, r.scale, r.snap, r.min_arrow_length);
      if (ok && i == 1)
        inset = (float)((e->arrow_size[i] - 1) * 0.8660254);
    } else {
      ok = plexa_arrowhead_by_direction(e->orientation[i], ax, ay, e->arrow_size[i],
                                        walk->backarrow_x, walk->backarrow_y, r.scale, r.snap);
      if (ok && i == 1)
        inset = (float)((e->arrow_size[i] - 1) / 1.4142135);
    }
    if (!ok) {
      style = 0;
      inset = 0;
    }
  } else {
    style = 0;
  }

  plexa_color c = e->color;
  // Unlike chain_color this looks at the frame of the start node only and leaves the pending head
  // colours alone.
  if (r.selection_looks) {
    const plexa_node *fr = e->start ? e->start->frame_root : nullptr;
    if (fr && fr->revert == 1)
      c = fr->color;
    if (walk->highlight_color != -1)
      c = walk->highlight_color;
  }
  sink->stroke_color(c);
  float w = edge_pen(walk, e);
  plexa_walk_pen(walk, sink, w);

  sink->begin_path();
  if (leg == PLEXA_WALK_START_LEG && style == 2)
    sink->move_to(plexa_walk_device(walk, walk->backarrow_x[PLEXA_ARROW_BASE]),
                  plexa_walk_device(walk, walk->backarrow_y[PLEXA_ARROW_BASE]));
  else
    sink->move_to(plexa_walk_point(walk, (float)p.x[0]), plexa_walk_point(walk, (float)p.y[0]));
  sink->line_to(plexa_walk_point(walk, (float)p.x[1]), plexa_walk_point(walk, (float)p.y[1]));
  if (leg == PLEXA_WALK_END_LEG && style == 2)
    sink->line_to(plexa_walk_device(walk, walk->backarrow_x[PLEXA_ARROW_BASE]),
                  plexa_walk_device(walk, walk->backarrow_y[PLEXA_ARROW_BASE]));
  else
    sink->line_to(plexa_walk_point(walk, (float)p.x[2]), plexa_walk_point(walk, (float)p.y[2]));
  int line_style = plexa_walk_dash(sink, e->line_style, w, -inset);
  sink->stroke();
  if (line_style != 0)
    plexa_walk_clear_dash(sink);

  if (style != 0) {
    // A style 2 head is placed on whole pixels, while other styles keep the line's half pixel so
    // that they meet the stroke. The line's value is put back once the points are computed.
    walk->saved_half_pixel = walk->half_pixel;
    if (style == 2)
      walk->half_pixel = 0;
    // The tip is the anchor point itself, placed by the graph-point rule.
    float xs[3], ys[3];
    int tip = leg == PLEXA_WALK_START_LEG ? 0 : 2;
    xs[0] = plexa_walk_device(walk, walk->backarrow_x[PLEXA_ARROW_WING1]);
    ys[0] = plexa_walk_device(walk, walk->backarrow_y[PLEXA_ARROW_WING1]);
    xs[1] = plexa_walk_point(walk, (float)p.x[tip]);
    ys[1] = plexa_walk_point(walk, (float)p.y[tip]);
    xs[2] = plexa_walk_device(walk, walk->backarrow_x[PLEXA_ARROW_WING2]);
    ys[2] = plexa_walk_device(walk, walk->backarrow_y[PLEXA_ARROW_WING2]);
    walk->half_pixel = walk->saved_half_pixel;
    sink->arrowhead(leg == PLEXA_WALK_START_LEG ? PLEXA_WALK_START_LEG_ARROW
                                                : PLEXA_WALK_END_LEG_ARROW,
                    style, e->arrow_color[i], xs, ys);
  }
}

// --- Wrap bands ----------------------------------------------------------------

void plexa_walk_wrapped_node_edges(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                                   plexa_node *node, const plexa_graph_attrib *graph,
                                   const plexa_context *ctx) {
  // Bands are drawn only for edges with both ends under the same wrap root; is_invisible plays no
  // part here.
  each_drawn_edge(node, [&](plexa_edge *e) {
    if (e->start && e->end && e->start->wrap_root == e->end->wrap_root)
      plexa_walk_wrapped_edge(walk, sink, node, e, graph, ctx);
  });
}

plexa_node *plexa_walk_wrapped_edge(plexa_edge_walk *walk, plexa_edge_walk_sink *sink,
                                    plexa_node *node, plexa_edge *edge,
                                    const plexa_graph_attrib *graph, const plexa_context *ctx) {
  if (graph && graph->draw_as_spline)
    return plexa_walk_spline(walk, sink, node, edge, 1, graph, ctx);
  const plexa_walk_rule &r = walk->rule;
  walk->half_pixel = walk->saved_half_pixel = 0;
  // Tested before the leg and the chain, so a band too thin to show costs no walk at all.
  float w = rintf((float)(edge->thickness + 7) * r.scale);
  if (w < 2 * r.min_line_width)
    return nullptr;
  if (node->anchor_dummy)
    plexa_walk_band_leg(walk, sink, node, edge, PLEXA_WALK_START_LEG, graph, ctx);
  int margin = plexa_walk_band_margin(edge);
  int open = 0, pen_set = 0;
  plexa_node *from = node, *end = nullptr;
  plexa_edge *last = edge;
  for (plexa_edge *p = edge; p;) {
    last = p;
    int rejected = plexa_walk_rejects(walk, p, margin);
    if (!rejected) {
      if (!pen_set) {
        // The pen is set once, at the first visible piece. The band walk sends no stroke colour,
        // so the sink's current one applies.
        plexa_walk_pen(walk, sink, w);
        pen_set = 1;
      }
      if (!open) {
        sink->begin_path();
        sink->move_to(plexa_walk_point(walk, (float)p->start_x_loc),
                      plexa_walk_point(walk, (float)p->start_y_loc));
      }
      if (p->top_bended)
        sink->line_to(plexa_walk_point(walk, (float)p->bend_top_x_loc),
                      plexa_walk_point(walk, (float)p->bend_top_y_loc));
      if (p->bot_bended)
        sink->line_to(plexa_walk_point(walk, (float)p->bend_bot_x_loc),
                      plexa_walk_point(walk, (float)p->bend_bot_y_loc));
      sink->line_to(plexa_walk_point(walk, (float)p->end_x_loc),
                    plexa_walk_point(walk, (float)p->end_y_loc));
      open = 1;
    }
    plexa_node *next = plexa_chain_next_node(p, from);
    int goes_on = plexa_chain_continues(next);
    // The band also ends where the next piece joins two different wrap roots or lacks an end. The
    // node returned is then an inner one of the chain, and since it is no anchor dummy no end leg
    // follows.
    if (goes_on) {
      const plexa_edge *n = next->succ_right;
      goes_on = n->start && n->end && n->start->wrap_root == n->end->wrap_root;
    }
    if (open && (rejected || !goes_on)) {
      sink->stroke();
      open = 0;
    }
    if (!goes_on) {
      end = next;
      break;
    }
    from = next;
    p = next->succ_right;
  }
  if (end && end->anchor_dummy)
    plexa_walk_band_leg(walk, sink, end, last, PLEXA_WALK_END_LEG, graph, ctx);
  return end;
}

void plexa_walk_band_leg(plexa_edge_walk *walk, plexa_edge_walk_sink *sink, const plexa_node *node,
                         const plexa_edge *e, int leg, const plexa_graph_attrib *graph,
                         const plexa_context * /*ctx*/) {
  walk->half_pixel = walk->saved_half_pixel = 0;
  // The leg repeats the root and width tests itself because the spline walk calls it for the start
  // leg before its own width test.
  if (!e->start || !e->end || e->start->wrap_root != e->end->wrap_root)
    return;
  leg_points p = anchor_leg_points(node, e, leg, graph);
  if (rejects_span(walk, p.x[0], p.x[2], p.y[0], p.y[2], plexa_walk_band_margin(e)))
    return;
  float w = rintf((float)(e->thickness + 7) * walk->rule.scale);
  if (w < 2 * walk->rule.min_line_width)
    return;
  // The same width formula as for the chain's band. The three points form one path without dash or
  // arrowhead.
  plexa_walk_pen(walk, sink, w);
  sink->begin_path();
  sink->move_to(plexa_walk_point(walk, (float)p.x[0]), plexa_walk_point(walk, (float)p.y[0]));
  sink->line_to(plexa_walk_point(walk, (float)p.x[1]), plexa_walk_point(walk, (float)p.y[1]));
  sink->line_to(plexa_walk_point(walk, (float)p.x[2]), plexa_walk_point(walk, (float)p.y[2]));
  sink->stroke();
}
