// Drawing preparation (see drawing_prep.h).
#include "layout/drawing_prep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gdl/node_shape.h"
#include "gdl/services.h"

namespace {

// Anchor dummies and cluster ends are excluded because chains start or end at them; only a plain
// dummy lets the spline run and the polyline phase continue into the next segment.
bool is_plain_dummy(const plexa_node *n) {
  return n->dummy_node && !n->anchor_dummy && !n->cluster_end;
}

// A node a chain runs through.
bool is_chain_link(const plexa_node *n) { return is_plain_dummy(n) || n->label_node; }

// A node without graph_attributes matches no state, so the callers can test ordinary nodes too.
bool is_state(const plexa_node *n, unsigned state) {
  return n->graph_attributes && n->graph_attributes->state == state;
}

bool drawn(const plexa_edge *e) { return e->is_invisible != PLEXA_EDGE_NOT_DRAWN; }

// For a self loop both ends are prev and prev itself is returned; the callers compare the result
// with the chain's start to stop there.
plexa_node *far_end(const plexa_edge *e, const plexa_node *prev) {
  return e->start == prev ? e->end : e->start;
}

// The next segment of a chain at one of its intermediate nodes: the last
// edge other than e among the reversed predecessor edges, the other
// successor edges and the near edges of the node.
plexa_edge *next_segment(const plexa_node *far, const plexa_edge *e) {
  // Later matches overwrite earlier ones, so a near edge wins over a successor edge and that over
  // a reversed predecessor edge. NULL means that e was the only candidate and the chain ends at
  // this node.
  plexa_edge *next = nullptr;
  for (const plexa_adjacency_edge *a = far->pred; a; a = a->next)
    if (a->edge != e && a->edge->edge_type == 'R')
      next = a->edge;
  for (const plexa_adjacency_edge *a = far->succ; a; a = a->next)
    if (a->edge != e && a->edge->edge_type != 'R')
      next = a->edge;
  if (const plexa_connection *c = far->connection) {
    if (c->left_edge && c->left_edge != e)
      next = c->left_edge;
    if (c->right_edge && c->right_edge != e)
      next = c->right_edge;
  }
  return next;
}

// The chain's next segment after e (whose far end is far), as linked by the
// chain preparation; NULL when the chain ends at far.
plexa_edge *linked_segment(const plexa_node *far) {
  // On chain links succ_right is reused as the pointer to the next segment, written by
  // plexa_prepare_edge_chain. On other nodes the preparation does not set it, so it must not be
  // followed there.
  return is_chain_link(far) ? far->succ_right : nullptr;
}

void swap_ints(int &a, int &b) {
  int t = a;
  a = b;
  b = t;
}

// A reversed segment runs from the chain's start towards its end.
void flip(plexa_edge *e) {
  // is_flipped makes the call idempotent: plexa_edge_paths flips a segment once as the successor
  // of a joint and meets it again on its own turn, where a second swap would turn it back.
  if (e->edge_type != 'R' || e->is_flipped)
    return;
  swap_ints(e->start_x_loc, e->end_x_loc);
  swap_ints(e->start_y_loc, e->end_y_loc);
  swap_ints(e->bend_top_x_loc, e->bend_bot_x_loc);
  swap_ints(e->bend_top_y_loc, e->bend_bot_y_loc);
  unsigned top = e->top_bended;
  e->top_bended = e->bot_bended;
  e->bot_bended = top;
  e->is_flipped = 1;
  // Index 0 belongs to the end point and index 1 to the start point, as the clearing at dummies in
  // plexa_prepare_edge_chain shows, so the arrow data must change places together with the points.
  swap_ints(e->arrow_size[0], e->arrow_size[1]);
  swap_ints(e->arrow_style[0], e->arrow_style[1]);
  swap_ints(e->arrow_color[0], e->arrow_color[1]);
  swap_ints(e->orientation[0], e->orientation[1]);
}

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// Length of a segment along its bends, in drawing order.
double segment_length(const plexa_edge *e) {
  double length = 0;
  double x = e->start_x_loc, y = e->start_y_loc;
  if (e->top_bended) {
    length += distance(x, y, e->bend_top_x_loc, e->bend_top_y_loc);
    x = e->bend_top_x_loc;
    y = e->bend_top_y_loc;
  }
  // Without a lower bend bend_bot equals the end point, so this leg already reaches the end. Start
  // (0,0), upper bend (0,10) and end (30,50) give 10 + 50 = 60.
  length += distance(x, y, e->bend_bot_x_loc, e->bend_bot_y_loc);
  if (e->bot_bended)
    length += distance(e->bend_bot_x_loc, e->bend_bot_y_loc, e->end_x_loc, e->end_y_loc);
  return length;
}

// The point that follows a segment's start in drawing order.
void first_leg_point(const plexa_edge *f, int *x, int *y) {
  if (f->top_bended) {
    *x = f->bend_top_x_loc;
    *y = f->bend_top_y_loc;
  } else if (f->bot_bended) {
    *x = f->bend_bot_x_loc;
    *y = f->bend_bot_y_loc;
  } else {
    *x = f->end_x_loc;
    *y = f->end_y_loc;
  }
}

// At the plain dummy between e and f: when e's lower bend lines up with the
// joint and f leaves the joint along that line, the joint moves onto the
// bend, so that the spline does not kink there.
void straighten_joint(plexa_edge *e, plexa_edge *f) {
  if (!e->bot_bended)
    return;
  const int bx = e->bend_bot_x_loc, by = e->bend_bot_y_loc;
  int nx, ny;
  first_leg_point(f, &nx, &ny);
  // Vertical case: with e's lower bend at (40,80), the joint at (40,100) and f going on to
  // (40,150), the joint moves up to (40,80). Both segments get the new coordinate, so they still
  // meet.
  if (bx == e->end_x_loc && nx == f->start_x_loc) {
    e->end_y_loc = f->start_y_loc = by;
    // An unbent f must keep its upper bend equal to its start point, so the bend follows the moved
    // joint.
    if (!f->top_bended)
      f->bend_top_y_loc = by;
    // The bend now coincides with the end point; left set, the flag would put the same point twice
    // into the spline window and create a leg of length 0.
    e->bot_bended = 0;
  } else if (by == e->end_y_loc && ny == f->start_y_loc) {
    // Horizontal case, the same with x and y exchanged.
    e->end_x_loc = f->start_x_loc = bx;
    if (!f->top_bended)
      f->bend_top_x_loc = bx;
    e->bot_bended = 0;
  }
}

// The points of a run of spline segments not yet used (at most 5 are held:
// two kept from the last segment and up to four new ones).
struct point_ring {
  float x[8], y[8];
  int first = 0, count = 0;

  void push(int px, int py) {
    // The slot wraps around: with first = 6 and count = 3 the new point goes to slot 9 % 8 = 1.
    // Nothing checks for a full ring; spline_pass keeps it small by draining it to two points
    // after each segment.
    int i = (first + count) % 8;
    x[i] = static_cast<float>(px);
    y[i] = static_cast<float>(py);
    count++;
  }
  // k counts from the oldest point still held, not from slot 0.
  float px(int k) const { return x[(first + k) % 8]; }
  float py(int k) const { return y[(first + k) % 8]; }
  void drop_first() {
    first = (first + 1) % 8;
    count--;
  }
  void clear() { first = count = 0; }
};

// The spline factors of the legs at the middle point of the window, before
// the fit: with Manhattan edges the corners are rounded by a fixed amount,
// otherwise a leg much longer than the other is shortened to match it.
void leg_factors(float d1, float d2, const plexa_graph_attrib *g, float *f1, float *f2) {
  if (g->manhattan) {
    // The cut q is limited by the shorter leg, so no factor becomes negative. Legs of 100 and 40
    // with roundness 10 give q = 20 and the factors 0.8 and 0.5.
    float q = std::min(std::min(d1, d2), 2.0f * static_cast<float>(g->manhattan_roundness));
    // A leg of length 0 has nothing to round.
    *f1 = d1 > 0 ? 1 - q / d1 : 0;
    *f2 = d2 > 0 ? 1 - q / d2 : 0;
  } else {
    *f1 = 2 * d1 > 3 * d2 ? 1 - d2 / d1 : 0;
    *f2 = 2 * d2 > 3 * d1 ? 1 - d1 / d2 : 0;
  }
}

// Slides a window of three points along each run and appends two factors per window to the graph's
// shared vector; the segments refer to them by index. Needs segments that are linked, flipped and
// straightened. Answers 0 when an append fails.
int spline_pass(plexa_edge *first, plexa_node *start, plexa_graph_attrib *g, plexa_context *ctx) {
  plexa_vector_float_t *factors = g->spline_points;
  point_ring ring;
  float phase = 0.0f;
  int k = 0;
  plexa_node *prev = start;
  for (plexa_edge *e = first; e;) {
    plexa_node *far = far_end(e, prev);
    e->phase = phase;
    // Only the first segment of a run adds its start point; later ones start at the joint that the
    // previous segment pushed as its end.
    if (k == 0)
      ring.push(e->start_x_loc, e->start_y_loc);
    if (e->top_bended)
      ring.push(e->bend_top_x_loc, e->bend_top_y_loc);
    if (e->bot_bended)
      ring.push(e->bend_bot_x_loc, e->bend_bot_y_loc);
    ring.push(e->end_x_loc, e->end_y_loc);
    // e->phase is stored already, so this half of the first leg counts only for the segments that
    // follow.
    if (k == 0)
      phase += static_cast<float>(distance(ring.px(0), ring.py(0), ring.px(1), ring.py(1)) / 2);
    const bool last_of_run = !is_plain_dummy(far);
    // A single straight segment has two points and so no window: -1 marks that it has no factors.
    // For a later segment of a run the next window begins with the leg before the joint, whose
    // factor comes first, so the segment's own data starts one place further. With an empty vector
    // and two straight segments, the first gets index 0 and the second index 1.
    if (last_of_run && k == 0 && !e->top_bended && !e->bot_bended)
      e->spline_data_idx = -1;
    else
      e->spline_data_idx = (k > 0 ? 1 : 0) + plexa_vector_float_size(factors);
    // Two points stay behind, the last leg of this segment, because the first window of the next
    // segment needs them to round the joint.
    while (ring.count >= 3) {
      const float x0 = ring.px(0), y0 = ring.py(0), x1 = ring.px(1), y1 = ring.py(1);
      const float x2 = ring.px(2), y2 = ring.py(2);
      const float d1 = std::hypot(x1 - x0, y1 - y0), d2 = std::hypot(x2 - x1, y2 - y1);
      float f1, f2;
      leg_factors(d1, d2, g, &f1, &f2);
      // The factors are passed by address, so what is appended below is what the fit leaves in
      // them.
      phase += plexa_fit_spline_segment(x0, y0, x1, y1, x2, y2, &f1, &f2, g, ctx);
      if (plexa_vector_float_append(factors, f1) != VAKTA_OK ||
          plexa_vector_float_append(factors, f2) != VAKTA_OK)
        return 0;
      ring.drop_first();
    }
    k++;
    // A label node ends the spline run but not the chain; another node that is not a plain dummy
    // ends both.
    if (last_of_run) {
      if (!far->label_node)
        break;
      ring.clear(); // a new run after the label node
      k = 0;
    }
    plexa_edge *next = linked_segment(far);
    prev = far;
    e = next;
  }
  return 1;
}

// Comparing instead of subtracting cannot overflow.
int signum_compare(int a, int b) { return (a > b) - (a < b); }

} // namespace

// The elements are node pointers, hence the double indirection. The swapped arguments sort the
// largest marked first.
int plexa_compare_marked_desc(const void *a, const void *b) {
  const plexa_node *x = *static_cast<plexa_node *const *>(a);
  const plexa_node *y = *static_cast<plexa_node *const *>(b);
  return signum_compare(y->marked, x->marked);
}

// Finds the wrapped subgraph that hides n: the nearest wrapped ancestor reached through unfolded
// ones only. Otherwise wrap_root stays NULL. The flag is only ever set here, so the caller must
// clear it beforehand.
void plexa_find_wrap_root(plexa_node *n, int *has_wrapped_nodes) {
  n->wrap_root = nullptr;
  const plexa_node *from = n;
  // An anchor dummy is judged by the place of the node it is connected to, not by its own root.
  if (n->anchor_dummy && n->connection && n->connection->left_node)
    from = n->connection->left_node;
  for (plexa_node *a = from->root; a; a = a->root) {
    if (!a->graph_attributes)
      return;
    const unsigned state = a->graph_attributes->state;
    if (state == PLEXA_SUBGRAPH_WRAPPED) {
      n->wrap_root = a;
      *has_wrapped_nodes = 1;
      return;
    }
    if (state != PLEXA_SUBGRAPH_UNFOLDED)
      return;
  }
}

// Moves x0, a point on the side of n, to the outline at height y. xt matters only for the
// direction in which the side faces. The products are formed in 64 bits so that large sizes do not
// overflow an int.
int plexa_shape_border_x(const plexa_node *n, int x0, int xt, int y) {
  const int64_t y0 = n->y_loc, w = n->width, h = n->height, dy = y - y0, h2 = h / 2;
  const bool towards_right = x0 < xt; // the side faces right: inward is leftward
  auto inward = [&](int64_t d) {
    int64_t x = towards_right ? static_cast<int64_t>(x0) - d : static_cast<int64_t>(x0) + d;
    return static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
  };
  const unsigned kind = n->shape.kind;
  // A height below 1 must leave here, because the formulas below divide by h.
  if (h < 1 || kind > PLEXA_SHAPE_RPARALLELOGRAM)
    return x0;
  switch (kind) {
  case PLEXA_SHAPE_RBOX: {
    const int64_t r = n->shape.roundness;
    if (y0 + r <= y && y <= y0 + h - r)
      return x0;
    // f is the vertical distance from the centre of the corner arc. With y0 = 0, h = 100, r = 20
    // and y = 4, f is 46 - 30 = 16, root is 12 and the outline lies 8 inward.
    const double f = static_cast<double>(std::llabs(y0 + h / 2 - y) - (h / 2 - r));
    const double root = std::sqrt(std::max(0.0, static_cast<double>(r * r) - f * f));
    return inward(std::lround(static_cast<double>(r) - root));
  }
  case PLEXA_SHAPE_RHOMB:
  case PLEXA_SHAPE_HEXAGON: {
    // The offset is 0 at half height and grows towards top and bottom. With w = 80, h = 40 and dy
    // = 10 the numerator is 800: 20 inward for a rhomb, half of that for a hexagon.
    const int64_t numerator = dy >= h2 ? w * (dy - h2) : w * (h2 - dy);
    return inward(numerator / (kind == PLEXA_SHAPE_RHOMB ? h : 2 * h));
  }
  case PLEXA_SHAPE_CIRCLE:
  case PLEXA_SHAPE_ELLIPSE: {
    const double c = static_cast<double>(h / 2 + y0 - y);
    const double ratio = static_cast<double>(w) * static_cast<double>(w) /
                         (static_cast<double>(h) * static_cast<double>(h));
    // Half the chord at height y follows from the ellipse equation. With w = 100, h = 50 and dy =
    // 10, c is 15, the ratio 4 and the radicand 2500 - 900 = 1600, so the outline lies 50 - 40 =
    // 10 inward. A y outside the shape gives a negative radicand, which is cut to 0.
    const double radicand = static_cast<double>(w * w / 4) - c * ratio * c;
    return inward(std::lround(static_cast<double>(w / 2) - std::sqrt(std::max(0.0, radicand))));
  }
  case PLEXA_SHAPE_TRIANGLE:
  case PLEXA_SHAPE_TRAPEZE:
  case PLEXA_SHAPE_UPTRAPEZE: {
    int64_t d;
    if (kind == PLEXA_SHAPE_TRIANGLE)
      d = (y0 + h - y) * w / (2 * h);
    else if (kind == PLEXA_SHAPE_TRAPEZE)
      d = (y0 + h - y) * w / (4 * h);
    else
      d = dy * w / (4 * h);
    // The offset can be negative and then moves outward. A triangle with w = 80 and h = 40 gives
    // 40 - 20 = 20 inward at its top, 0 at half height and 20 outward at its bottom.
    return inward(d - w / 4);
  }
  case PLEXA_SHAPE_LPARALLELOGRAM:
    // Both sides slant the same way, so one measures its offset from the bottom and the other from
    // the top.
    return towards_right ? inward(w * (y0 + h - y) / (4 * h)) : inward(w * dy / (4 * h));
  case PLEXA_SHAPE_RPARALLELOGRAM:
    return towards_right ? inward(w * dy / (4 * h)) : inward(w * (y0 + h - y) / (4 * h));
  default:
    return x0;
  }
}

// Sets the point where e visually leaves the node behind the anchor dummy d. at_end tells that d
// is the end of e, not its start. Without a complete left connection the anchor fields stay
// untouched.
void plexa_anchor_point(plexa_node *d, plexa_edge *e, int at_end) {
  const plexa_connection *c = d->connection;
  if (!c || !c->left_node || !c->left_edge)
    return;
  const plexa_node *a = c->left_node;
  const int x0 = c->left_edge->start_x_loc;
  // With y_label_offset 60, y_loc 200 and anchor 2 this is 60 + 200 - 32 - 10 = 218.
  int64_t y = std::lround(a->y_label_offset) + static_cast<int64_t>(a->y_loc) -
              16 * static_cast<int64_t>(e->anchor) - 10;
  // An anchor below (or above) the node would give the outline no height to
  // follow: it is kept on the node.
  y = std::clamp<int64_t>(y, a->y_loc, static_cast<int64_t>(a->y_loc) + std::max(a->height, 0));
  e->anchor_x_loc =
      plexa_shape_border_x(a, x0, at_end ? e->end_x_loc : e->start_x_loc, static_cast<int>(y));
  e->anchor_y_loc = static_cast<int>(y);
}

// Length of the way from the anchor point to the chain's first segment, used as its start phase.
// It has to be called after plexa_prepare_edge_chain, which sets the anchor point, and before the
// segment is flipped, since it takes the joint of a reversed edge from the end fields.
float plexa_anchor_path_length(const plexa_node *d, const plexa_edge *e, int manhattan) {
  const float ax = static_cast<float>(e->anchor_x_loc), ay = static_cast<float>(e->anchor_y_loc);
  const bool reversed = e->edge_type == 'R';
  const float px = static_cast<float>(reversed ? e->end_x_loc : e->start_x_loc);
  const float py = static_cast<float>(reversed ? e->end_y_loc : e->start_y_loc);
  if (manhattan)
    return std::fabs(px - ax) + std::fabs(py - ay);
  const plexa_connection *c = d->connection;
  const float cx = c && c->left_edge ? static_cast<float>(c->left_edge->end_x_loc) : ax;
  // The way runs horizontally to cx and then straight to the joint: anchor (100,50), cx = 120 and
  // joint (150,90) give 20 + 50 = 70. With Manhattan edges the same points give 50 + 40 = 90.
  return std::fabs(cx - ax) + std::hypot(px - cx, py - ay);
}

// Walks the chain from s, normalises each segment's bends and arrows and links the intermediate
// nodes through succ_right. plexa_edge_paths follows these links, so this must run first for the
// same chain.
void plexa_prepare_edge_chain(plexa_edge *f, plexa_node *s, int *has_wrapped_nodes,
                              plexa_context *ctx) {
  plexa_node *prev = s;
  plexa_node *far = s;
  int links = 0;
  for (plexa_edge *e = f; e;) {
    far = far_end(e, prev);
    if (e->label) {
      measure_label(ctx, e->label, e->font, &e->label_width, &e->label_height, 1);
    } else {
      e->label_width = e->label_height = 0;
    }
    const bool same_bends =
        e->bend_top_x_loc == e->bend_bot_x_loc && e->bend_top_y_loc == e->bend_bot_y_loc;
    auto upper_at_end = [e] {
      return e->bend_top_x_loc == e->end_x_loc && e->bend_top_y_loc == e->end_y_loc;
    };
    // Two bends at one point are a single bend: it stays as the upper one and the lower moves to
    // the end. With start (0,0), end (50,100) and both bends at (0,40), only top_bended gets set.
    if (same_bends) {
      e->bend_bot_x_loc = e->end_x_loc;
      e->bend_bot_y_loc = e->end_y_loc;
    }
    // An upper bend on the end point is no bend, so it goes back to the start.
    if (upper_at_end()) {
      e->bend_top_x_loc = e->start_x_loc;
      e->bend_top_y_loc = e->start_y_loc;
    }
    // From here on a clear flag means that the bend equals its end point, which segment_length and
    // straighten_joint rely on.
    e->top_bended = e->bend_top_x_loc != e->start_x_loc || e->bend_top_y_loc != e->start_y_loc;
    e->bot_bended = e->bend_bot_x_loc != e->end_x_loc || e->bend_bot_y_loc != e->end_y_loc;
    for (int &style : e->arrow_style)
      if (style == PLEXA_ARROW_UNSET)
        style = PLEXA_ARROW_NONE;
    e->anchor_arrow_style = 0;
    if (e->start->dummy_node) {
      plexa_node *d = e->start;
      // The connection's left_edge is the link to the anchored node itself. For another edge the
      // arrow belongs at that node, so its style is saved before the arrow at the dummy is cleared
      // below.
      if (d->anchor_dummy && (!d->connection || d->connection->left_edge != e)) {
        e->anchor_arrow_style = e->arrow_style[1];
        plexa_anchor_point(d, e, 0);
      }
      e->arrow_style[1] = PLEXA_ARROW_NONE;
    }
    if (e->end->dummy_node) {
      plexa_node *d = e->end;
      if (d->anchor_dummy && (!d->connection || d->connection->left_edge != e)) {
        e->anchor_arrow_style = e->arrow_style[0];
        plexa_anchor_point(d, e, 1);
      }
      e->arrow_style[0] = PLEXA_ARROW_NONE;
    }
    if (e->line_style == PLEXA_LINE_INVISIBLE)
      e->is_invisible = PLEXA_EDGE_NOT_DRAWN;
    // The second test stops a chain that comes back to its start.
    if (!is_chain_link(far) || far == s)
      break;
    // Clears a value from an earlier preparation; it is set again below only when both chain ends
    // share a wrap root.
    far->wrap_root = nullptr;
    plexa_edge *next = next_segment(far, e);
    far->succ_right = next;
    links++;
    prev = far;
    e = next;
  }
  plexa_find_wrap_root(s, has_wrapped_nodes);
  plexa_find_wrap_root(far, has_wrapped_nodes);
  // Both ends lie in the same wrapped subgraph, so the nodes between them are given its root too.
  // links bounds the walk to the nodes linked above.
  if (s->wrap_root && far->wrap_root == s->wrap_root) {
    plexa_node *p = s;
    plexa_edge *e = f;
    for (int i = 0; i < links && e; i++) {
      plexa_node *m = far_end(e, p);
      m->wrap_root = s->wrap_root;
      p = m;
      e = m->succ_right;
    }
  }
}

// Puts the segments into drawing order and gives each its phase, the length already covered along
// the chain. Answers 0 only when the spline factors cannot be stored.
int plexa_edge_paths(plexa_edge *f, plexa_node *s, plexa_graph_attrib *g, plexa_context *ctx,
                     float start_phase) {
  if (!g->draw_as_spline) {
    float phase = start_phase;
    plexa_node *prev = s;
    for (plexa_edge *e = f; e;) {
      plexa_node *far = far_end(e, prev);
      flip(e);
      e->phase = phase;
      // Segments of length 60 and 40 joined by plain dummies, starting at 0, get the phases 0 and
      // 60, and the next one 100.
      if (is_plain_dummy(far))
        phase = static_cast<float>(phase + segment_length(e));
      else if (!far->label_node)
        break;
      if (far == s)
        break;
      prev = far;
      e = linked_segment(far);
    }
    return 1;
  }
  // Joints first: every segment in drawing order, then the joints at plain
  // dummies straightened.
  plexa_node *prev = s;
  for (plexa_edge *e = f; e;) {
    plexa_node *far = far_end(e, prev);
    flip(e);
    if (!is_chain_link(far) || far == s)
      break;
    plexa_edge *next = linked_segment(far);
    if (next && is_plain_dummy(far)) {
      // next must be in drawing order before its start and upper bend are compared with the joint.
      flip(next);
      straighten_joint(e, next);
    }
    prev = far;
    e = next;
  }
  // Runs after the whole chain is straightened, because a window also looks at the points of the
  // following segment.
  return spline_pass(f, s, g, ctx);
}

// Reorders the node list, prepares the chains that start at nodes and then those that start at
// dummies, and finally recurses into boxed subgraphs. Answers 0 as soon as a step fails.
int plexa_prepare_drawing(plexa_node **head, plexa_node **tail, plexa_node *dummies,
                          int *has_wrapped_nodes, plexa_graph_attrib *g, plexa_context *ctx) {
  // Clustered subgraphs to the front, outermost first, so that outer frames
  // are drawn below inner ones.
  plexa_vnode_tp_t *clusters = ctx->work_nodes;
  plexa_vnode_tp_clear_noshrink(clusters);
  for (plexa_node *n = *head; n;) {
    // Taken before n is unlinked, which clears n->next.
    plexa_node *next = n->next;
    if (is_state(n, PLEXA_SUBGRAPH_CLUSTERED)) {
      if (plexa_vnode_tp_append(clusters, n) != VAKTA_OK)
        return 0;
      if (n->before)
        n->before->next = n->next;
      else
        *head = n->next;
      if (n->next)
        n->next->before = n->before;
      else
        *tail = n->before;
      n->next = n->before = nullptr;
      // marked becomes the nesting depth, the number of ancestors along root.
      n->marked = 0;
      for (const plexa_node *a = n->root; a; a = a->root)
        n->marked++;
    }
    n = next;
  }
  const int cluster_count = plexa_vnode_tp_size(clusters);
  if (cluster_count > 0) {
    // Deepest first, because each is then put before the previous one: depths 3, 2, 1 end up in
    // the list as 1, 2, 3.
    plexa_vnode_tp_qsort(clusters, plexa_compare_marked_desc);
    for (int i = 0; i < cluster_count; i++) {
      plexa_node *n = plexa_vnode_tp_get(clusters, i);
      n->before = nullptr;
      n->next = *head;
      if (*head)
        (*head)->before = n;
      else
        *tail = n;
      *head = n;
    }
  }
  // The vector belongs to the context and the recursive calls below use it again, so it is left
  // empty.
  plexa_vnode_tp_clear_noshrink(clusters);

  *has_wrapped_nodes = 0;
  if (!g->spline_points) {
    g->spline_points = plexa_vector_float_new_default();
    if (!g->spline_points)
      return 0;
  } else {
    // The old factors go, so the indices of this graph start at 0 again.
    plexa_vector_float_clear(g->spline_points);
  }

  // Calls start_chain for the drawn edges that leave n in drawing order: reversed ones among the
  // predecessors, the others among the successors, and near edges that end at the neighbour. A 0
  // from start_chain ends the search and is passed on.
  auto chains = [&](plexa_node *n, bool from_dummy, auto start_chain) -> int {
    for (plexa_adjacency_edge *a = n->pred; a; a = a->next)
      if (a->edge->edge_type == 'R' && drawn(a->edge) && !start_chain(a->edge))
        return 0;
    for (plexa_adjacency_edge *a = n->succ; a; a = a->next)
      if (a->edge->edge_type != 'R' && drawn(a->edge) && !start_chain(a->edge))
        return 0;
    if (const plexa_connection *c = n->connection) {
      plexa_edge *left = c->left_edge, *right = c->right_edge;
      // From a dummy the left near edge is skipped, being its link to the anchored node; from a
      // node, near edges to an anchor dummy are no chains of their own.
      if (!from_dummy && left && left->end == c->left_node && !c->left_node->anchor_dummy &&
          left->edge_type != 'R' && drawn(left) && !start_chain(left))
        return 0;
      if (right && right->end == c->right_node && (from_dummy || !c->right_node->anchor_dummy) &&
          right->edge_type != 'R' && drawn(right) && !start_chain(right))
        return 0;
    }
    return 1;
  };

  for (plexa_node *n = *head; n; n = n->next) {
    plexa_find_wrap_root(n, has_wrapped_nodes);
    if (!chains(n, false, [&](plexa_edge *e) {
          plexa_prepare_edge_chain(e, n, has_wrapped_nodes, ctx);
          return plexa_edge_paths(e, n, g, ctx, 0.0f);
        }))
      return 0;
  }
  // Plain dummies are passed over, since they are reached as links of a chain that starts
  // elsewhere.
  for (plexa_node *d = dummies; d; d = d->next) {
    if (!d->anchor_dummy && !d->cluster_end)
      continue;
    if (!chains(d, true, [&](plexa_edge *e) {
          plexa_prepare_edge_chain(e, d, has_wrapped_nodes, ctx);
          const float phase = d->anchor_dummy ? plexa_anchor_path_length(d, e, g->manhattan) : 0.0f;
          return plexa_edge_paths(e, d, g, ctx, phase);
        }))
      return 0;
  }
  for (plexa_node *n = *head; n; n = n->next) {
    if (!is_state(n, PLEXA_SUBGRAPH_BOXED) || n->graph_attributes->prepared)
      continue;
    plexa_graph_attrib *inner = n->graph_attributes;
    // Set before the recursion, so that a graph is prepared once even if it is met again.
    inner->prepared = 1;
    int wrapped = 0;
    // The inner graph uses its own node list, dummies and factors, and its wrapped flag is kept
    // apart from the outer one.
    if (!plexa_prepare_drawing(&inner->node_list, &inner->node_list_tail, inner->saved_dummy_nodes,
                               &wrapped, inner, ctx))
      return 0;
    inner->has_wrapped_nodes = wrapped ? 1 : 0;
  }
  return 1;
}
