// Edge records: the real ends of a picked piece, a node's adjacent edges in
// angular order, edge end points, and the records of picked edges.

#include "query/edge_data.h"

#include <cmath>
#include <cstring>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "query/fuzzy_score.h"

namespace {

// Turns pieces of drawn edges into plexa_edge_data records and orders them around a node. A layout
// edge may be split at dummy and label nodes, so the code follows succ_right forwards and
// plexa_other_adjacent_edge backwards until it meets a real node at either end. The records then
// get angles from their start and mid points, and two stable sorts put them in order.
// plexa_adjacent_edge_data gathers around one node, while plexa_edge_data_at_point starts from
// picked pieces and regroups runs that share a node. Both hand the caller a vector to free.
constexpr double kTwoPi = 6.283185307179586;
// Bounds every walk along a chain, so that a damaged chain cannot loop.
constexpr int kMaxChainSteps = 1 << 22;

bool visible(const plexa_edge *e) { return e && e->is_invisible != PLEXA_EDGE_NOT_DRAWN; }
bool reversed(const plexa_edge *e) { return e->edge_type == 'R'; }

plexa_node *left_node_of(plexa_node *n) {
  // Without a connection or a left node, an anchor dummy stands for itself; a null node comes back
  // as null.
  if (n && n->anchor_dummy && n->connection && n->connection->left_node)
    return n->connection->left_node;
  return n;
}

// The other end of the piece seen from the node; an anchor dummy counts as
// the node its connection leads to.
plexa_node *other_end(const plexa_edge *e, const plexa_node *n) {
  // The start is also compared after resolving anchors, because records hold resolved nodes:
  // other_end(s, d->source_node) must work although s->start may be the anchor dummy. A node that
  // matches neither way is taken to be the end, so callers must pass a node that the piece
  // touches.
  if (e->start == n || left_node_of(e->start) == n)
    return e->end;
  return e->start;
}

// Tells whether the piece leaves y in the edge's own direction. A piece of type 'R' is stored
// against that direction, so it leaves y when it hangs in the pred list, and an ordinary one when
// it hangs in the succ list. Connection edges carry no such list and are judged by whether they
// end at the neighbouring node.
bool is_outgoing_piece(const plexa_node *y, const plexa_edge *e) {
  for (const plexa_adjacency_edge *a = y->pred; a; a = a->next)
    if (a->edge == e && visible(e) && reversed(e))
      return true;
  for (const plexa_adjacency_edge *a = y->succ; a; a = a->next)
    if (a->edge == e && visible(e) && !reversed(e))
      return true;
  if (const plexa_connection *c = y->connection) {
    if (e == c->left_edge && visible(e) && c->left_node && e->end == c->left_node &&
        !c->left_node->anchor_dummy)
      return true;
    if (e == c->right_edge && visible(e) && c->right_node && e->end == c->right_node &&
        !c->right_node->anchor_dummy)
      return true;
  }
  return false;
}

// Walks back from x while it is a pass-through node; e is the piece at x.
void walk_back(plexa_node **x, plexa_edge **e) {
  for (int steps = 0; plexa_is_pass_through(*x) && steps < kMaxChainSteps; ++steps) {
    // The piece and the node must advance together: the next lookup needs the piece that touches
    // the new *x. With no further piece both stay at the last place reached.
    plexa_edge *prev = plexa_other_adjacent_edge(*x, *e, 0);
    if (!prev)
      break;
    *e = prev;
    *x = other_end(prev, *x);
  }
}

// The angular sort passes 0 for clustered_too and the end point calculation passes 1, so for a
// clustered subgraph the first uses the node's own rectangle and the second the subgraph's box.
void node_centre(const plexa_node *n, bool clustered_too, float *cx, float *cy) {
  const plexa_graph_attrib *g = n->graph_attributes;
  if (g && (g->state == PLEXA_SUBGRAPH_BOXED ||
            (clustered_too && g->state == PLEXA_SUBGRAPH_CLUSTERED))) {
    *cx = g->box_x + g->box_width * 0.5f;
    *cy = g->box_y + g->box_height * 0.5f;
  } else {
    *cx = n->x_loc + n->width * 0.5f;
    *cy = n->y_loc + n->height * 0.5f;
  }
}

// Unit vector in which the layout grows, with y pointing down, so top to bottom is (0, 1). Codes
// without a case of their own share (-1, 0).
void direction_of(int orientation, float *rx, float *ry) {
  switch (orientation) {
  case PLEXA_ORIENT_TOP_TO_BOTTOM:
    *rx = 0, *ry = 1;
    break;
  case PLEXA_ORIENT_BOTTOM_TO_TOP:
  case PLEXA_ORIENT_ROTATE_180:
    *rx = 0, *ry = -1;
    break;
  case PLEXA_ORIENT_LEFT_TO_RIGHT:
  case PLEXA_ORIENT_ROTATE_90:
    *rx = 1, *ry = 0;
    break;
  default:
    *rx = -1, *ry = 0;
    break;
  }
}

// Equality here is not transitive: 0.00 equals 0.02 and 0.02 equals 0.04, yet 0.00 sorts before
// 0.04.
int compare_angles(float a, float b) {
  const float d = a - b;
  if (d < -0.025f)
    return -1;
  if (d > 0.025f)
    return 1;
  return 0;
}

int compare_start(const void *a, const void *b) {
  return compare_angles(static_cast<const plexa_edge_data *>(a)->angle_start,
                        static_cast<const plexa_edge_data *>(b)->angle_start);
}

int compare_mid(const void *a, const void *b) {
  return compare_angles(static_cast<const plexa_edge_data *>(a)->angle_mid,
                        static_cast<const plexa_edge_data *>(b)->angle_mid);
}

// The outgoing flag flips with the list: a pred entry leaves the node when its edge is reversed, a
// succ entry when it is not. Returns 0 as soon as an append fails, leaving the records added so
// far for the caller to drop.
int add_pred_succ(plexa_vedata_t_t *v, plexa_node *n) {
  for (plexa_adjacency_edge *a = n->pred; a; a = a->next)
    if (visible(a->edge) && plexa_add_edge_data(v, n, a->edge, reversed(a->edge)) != VAKTA_OK)
      return 0;
  for (plexa_adjacency_edge *a = n->succ; a; a = a->next)
    if (visible(a->edge) && plexa_add_edge_data(v, n, a->edge, !reversed(a->edge)) != VAKTA_OK)
      return 0;
  return 1;
}

// Has to filter exactly as add_pred_succ does, or the count and the number of records drift apart.
int count_pred_succ(const plexa_node *n) {
  int k = 0;
  for (const plexa_adjacency_edge *a = n->pred; a; a = a->next)
    k += visible(a->edge);
  for (const plexa_adjacency_edge *a = n->succ; a; a = a->next)
    k += visible(a->edge);
  return k;
}

// The anchor dummy reached by a connection edge: gathered around it are the
// right edge of its own connection and its own pred and succ pieces.
int add_anchor_side(plexa_vedata_t_t *v, plexa_edge *edge, plexa_node *side) {
  // Having nothing to gather counts as success; 0 is kept for a failed append, which makes the
  // caller discard the whole vector.
  if (!edge || !side || edge->end != side || !side->anchor_dummy)
    return 1;
  if (const plexa_connection *own = side->connection)
    if (own->right_edge &&
        plexa_add_edge_data(v, side, own->right_edge, own->right_edge->end == own->right_node) !=
            VAKTA_OK)
      return 0;
  return add_pred_succ(v, side);
}

} // namespace

int plexa_is_pass_through(const plexa_node *n) {
  if (!n)
    return 0;
  // A label node passes through whatever its other flags say, so this test has to come before the
  // dummy test.
  if (n->label_node)
    return 1;
  return n->dummy_node && !n->anchor_dummy && !n->cluster_end;
}

void plexa_edge_chain_ends(plexa_edge **piece, plexa_node **source, plexa_node **target) {
  plexa_edge *e = *piece;
  // y starts at the pass-through end if the piece has one there, otherwise at the start. For A to
  // dummy D, y is D and x is A; for a direct A to B, y is A and x is B until the swap below.
  plexa_node *y = plexa_is_pass_through(e->end) ? e->end : e->start;
  plexa_node *x = other_end(e, y);
  // Walking back is needed just when the piece is the one leaving a label node, since the edge
  // then began on the label's far side.
  if (x && x->label_node && x->succ_right == e)
    walk_back(&x, &e);
  if (y && y->label_node && y->succ_right == e)
    walk_back(&y, &e);
  // From here on x must be the source side and y the target side. In the direct A to B case the
  // piece leaves y = A, so the two change places.
  if (y && is_outgoing_piece(y, e)) {
    plexa_node *t = x;
    x = y;
    y = t;
  }
  // Walks on to the real target. The piece itself stays put, because the caller wants the one at
  // the source.
  for (int steps = 0; plexa_is_pass_through(y) && y->succ_right && steps < kMaxChainSteps; ++steps)
    y = other_end(y->succ_right, y);
  *piece = e;
  *source = left_node_of(x);
  *target = left_node_of(y);
}

int plexa_add_edge_data(plexa_vedata_t_t *records, plexa_node *n, plexa_edge *e, int outgoing) {
  plexa_edge_data d{};
  if (outgoing) {
    plexa_node *m = other_end(e, n);
    // A walk to the far end to name the target; the coordinates below still come from e, the piece
    // that touches n.
    for (int steps = 0; plexa_is_pass_through(m) && m->succ_right && steps < kMaxChainSteps;
         ++steps)
      m = other_end(m->succ_right, m);
    d.start_segment = e;
    d.source_node = left_node_of(n);
    d.target_node = left_node_of(m);
    d.near_factor = 1.0f;
    d.start_x = e->start_x_loc;
    d.start_y = e->start_y_loc;
    // On an anchor dummy the edge bends at its anchor point, so that is the next point seen from
    // the node rather than the piece's far end.
    d.mid_x = n->anchor_dummy ? e->anchor_x_loc : e->end_x_loc;
    d.mid_y = n->anchor_dummy ? e->anchor_y_loc : e->end_y_loc;
  } else {
    plexa_edge *cur = e;
    plexa_node *m = other_end(e, n);
    for (int steps = 0; plexa_is_pass_through(m) && steps < kMaxChainSteps; ++steps) {
      // Seen from the target side, m->succ_right is the piece just walked, so asking for the other
      // one leads towards the source.
      plexa_edge *prev = plexa_other_adjacent_edge(m, m->succ_right, 0);
      if (!prev)
        break;
      cur = prev;
      m = other_end(cur, m);
    }
    // The start piece may lie several dummies away, whereas the points below are taken from e with
    // start and end exchanged, since the edge arrives at n by its end.
    d.start_segment = cur;
    d.source_node = left_node_of(m);
    d.target_node = left_node_of(n);
    d.near_factor = -1.0f;
    d.start_x = e->end_x_loc;
    d.start_y = e->end_y_loc;
    d.mid_x = n->anchor_dummy ? e->anchor_x_loc : e->start_x_loc;
    d.mid_y = n->anchor_dummy ? e->anchor_y_loc : e->start_y_loc;
  }
  return plexa_vedata_append(records, d);
}

plexa_vedata_t_t *plexa_adjacent_edge_data(plexa_node *node, plexa_edge *reference,
                                           int orientation) {
  plexa_vedata_t_t *v = plexa_vedata_new_default();
  // A missing node gives an empty vector, which callers can tell from the NULL of a failed
  // allocation.
  if (!v || !node)
    return v;
  bool ok = add_pred_succ(v, node);
  if (ok && node->connection) {
    plexa_connection *c = node->connection;
    ok = add_anchor_side(v, c->left_edge, c->left_node) &&
         add_anchor_side(v, c->right_edge, c->right_node);
    // Connection edges ending in an anchor dummy were gathered by add_anchor_side through the
    // dummy's own lists; the test on the end keeps them from being added again here.
    if (ok && visible(c->left_edge) && c->left_edge->end && !c->left_edge->end->anchor_dummy)
      ok = plexa_add_edge_data(v, node, c->left_edge, c->left_edge->end == c->left_node) ==
           VAKTA_OK;
    if (ok && visible(c->right_edge) && c->right_edge->end && !c->right_edge->end->anchor_dummy)
      ok = plexa_add_edge_data(v, node, c->right_edge, c->right_edge->end == c->right_node) ==
           VAKTA_OK;
  }
  if (!ok) {
    plexa_vedata_delete(v);
    return nullptr;
  }
  plexa_sort_edge_data_by_angle(v, node, reference, orientation);
  return v;
}

int plexa_count_visible_edges(const plexa_node *node) {
  if (!node)
    return 0;
  int k = count_pred_succ(node);
  if (const plexa_connection *c = node->connection) {
    const plexa_edge *edges[2] = {c->left_edge, c->right_edge};
    const plexa_node *sides[2] = {c->left_node, c->right_node};
    for (int i = 0; i < 2; ++i) {
      const plexa_node *side = sides[i];
      if (edges[i] && side && edges[i]->end == side && side->anchor_dummy) {
        // Counted without a visibility test because add_anchor_side appends this edge without one;
        // the two have to change together.
        if (side->connection && side->connection->right_edge)
          k += 1;
        k += count_pred_succ(side);
      }
    }
    for (int i = 0; i < 2; ++i)
      if (visible(edges[i]) && edges[i]->end && !edges[i]->end->anchor_dummy)
        k += 1;
  }
  return k;
}

float plexa_edge_angle(float px, float py, float cx, float cy, float rx, float ry) {
  const float vx = px - cx;
  const float vy = py - cy;
  const float len = std::sqrt(vx * vx + vy * vy);
  // A point at the centre has no direction; NaN here would compare equal to
  // every angle and scramble the order.
  if (!(len >= 1e-6f))
    return 0.0f;
  const float dx = vx / len;
  const float dy = vy / len;
  // The chord between two unit vectors is 2 sin(a / 2), so half the chord gives the angle through
  // asin. Rounding can push the half chord just above 1 for opposite directions, where asin would
  // give NaN, hence the clamp.
  float arg = std::hypot(rx - dx, ry - dy) * 0.5f;
  if (arg > 1.0f)
    arg = 1.0f;
  float a = 2.0f * std::asin(arg);
  if (a < 0)
    a += static_cast<float>(kTwoPi);
  // The chord gives the same angle on both sides, so the reference is turned by a to see which
  // side the point is on. With reference (0, 1), a point to the right, (1, 0), first gets pi / 2;
  // the turned reference is (1, 0) too, so the answer becomes 3 pi / 2. A point to the left, (-1,
  // 0), does not match and keeps pi / 2.
  if (std::fabs(dx - (rx * std::cos(a) + ry * std::sin(a))) <= 0.01f &&
      std::fabs(dy - (ry * std::cos(a) - rx * std::sin(a))) <= 0.01f)
    a = static_cast<float>(kTwoPi) - a;
  // A point exactly on the reference matches the test above with a = 0 and comes out as 2 pi;
  // without this step it would sort last instead of first.
  if (std::fabs(a) <= 0.001f || std::fabs(a - static_cast<float>(kTwoPi)) <= 0.001f)
    a = 0.0f;
  return a;
}

void plexa_sort_edge_data_by_angle(plexa_vedata_t_t *records, plexa_node *node,
                                   plexa_edge *reference, int orientation) {
  if (!records || !node)
    return;
  float cx, cy;
  node_centre(node, false, &cx, &cy);
  float rx, ry;
  direction_of(orientation, &rx, &ry);
  int ref_index = -1;
  const int count = plexa_vedata_size(records);
  if (reference) {
    for (int i = 0; i < count; ++i) {
      const plexa_edge_data *d = plexa_vedata_get_ptr(records, i);
      if (d->start_segment != reference)
        continue;
      const float vx = d->mid_x - cx;
      const float vy = d->mid_y - cy;
      const float len = std::sqrt(vx * vx + vy * vy);
      ref_index = i;
      // If the reference piece's mid point lies on the centre, the orientation's direction stays
      // in force, but the record still gets angle 0.
      if (len >= 1e-6f) {
        rx = vx / len;
        ry = vy / len;
      }
      break;
    }
  }
  for (int i = 0; i < count; ++i) {
    plexa_edge_data *d = plexa_vedata_get_ptr(records, i);
    // Set rather than computed, because the start point may lie off the direction taken from the
    // mid point and would give the reference a start angle other than 0.
    if (i == ref_index) {
      d->angle_start = 0.0f;
      d->angle_mid = 0.0f;
      continue;
    }
    d->angle_start = plexa_edge_angle(static_cast<float>(d->start_x), static_cast<float>(d->start_y),
                                      cx, cy, rx, ry);
    d->angle_mid = plexa_edge_angle(static_cast<float>(d->mid_x), static_cast<float>(d->mid_y), cx,
                                    cy, rx, ry);
  }
  // The comparators have a tolerance and are no strict weak order; only the
  // stable merge sort is defined for them.
  plexa_vedata_sort(records, compare_start);
  // The later sort decides and the earlier one breaks its ties, so swapping the calls would make
  // the start angle the main key. Mid angles 1.00 and 1.02 tie, and start angles 0.5 and 0.3 then
  // put the second record first.
  plexa_vedata_sort(records, compare_mid);
}

void plexa_edge_end_point(const plexa_edge_data *d, const plexa_node *n, int32_t *x, int32_t *y) {
  const plexa_edge *s = d->start_segment;
  float px, py;
  // The centre used below is that of the node the last piece really touches, which can be an
  // anchor dummy instead of the n that stands for it.
  const plexa_node *reached = n;
  if (n == d->source_node) {
    px = static_cast<float>(s->anchor ? s->anchor_x_loc : s->start_x_loc);
    py = static_cast<float>(s->anchor ? s->anchor_y_loc : s->start_y_loc);
  } else {
    const plexa_edge *last = s;
    plexa_node *m = other_end(s, d->source_node);
    for (int steps = 0; plexa_is_pass_through(m) && m->succ_right && steps < kMaxChainSteps;
         ++steps) {
      last = m->succ_right;
      m = other_end(last, m);
    }
    px = static_cast<float>(last->end_x_loc);
    py = static_cast<float>(last->end_y_loc);
    if (m)
      reached = m;
  }
  float cx, cy;
  node_centre(reached, true, &cx, &cy);
  const float dx = cx - px;
  const float dy = cy - py;
  const float len = std::sqrt(dx * dx + dy * dy);
  float qx, qy;
  // Also covers a length of 0, which would otherwise be divided by. An end 20 units from the
  // centre moves 7 units inwards; one 4 units away moves 2.
  if (len <= 7.0f) {
    qx = (px + cx) * 0.5f;
    qy = (py + cy) * 0.5f;
  } else {
    qx = px + dx / len * 7.0f;
    qy = py + dy / len * 7.0f;
  }
  *x = static_cast<int32_t>(std::lrint(qx));
  *y = static_cast<int32_t>(std::lrint(qy));
}

namespace {

// Counts neighbouring records from index from on that have shared at either end, stopping at the
// first that does not. Callers pass an end of the first record, so the result is at least 1.
int run_length(const plexa_vedata_t_t *v, int from, const plexa_node *shared) {
  int k = 0;
  for (int j = from; j < plexa_vedata_size(v); ++j) {
    const plexa_edge_data *d = plexa_vedata_get_ptr(const_cast<plexa_vedata_t_t *>(v), j);
    if (d->source_node != shared && d->target_node != shared)
      break;
    k++;
  }
  return k;
}

// Start and mid point of a grouped record around the shared node c.
void place_around(plexa_edge_data *d, const plexa_node *c) {
  const plexa_edge *s = d->start_segment;
  if (d->source_node == c) {
    d->start_x = s->start_x_loc;
    d->start_y = s->start_y_loc;
    d->mid_x = s->anchor ? s->anchor_x_loc : s->end_x_loc;
    d->mid_y = s->anchor ? s->anchor_y_loc : s->end_y_loc;
    return;
  }
  const plexa_edge *last = s;
  plexa_node *m = other_end(s, d->source_node);
  // This walk goes through any dummy or label node that has a succ_right, including the anchor
  // dummies and cluster ends at which plexa_is_pass_through stops.
  for (int steps = 0; m && (m->dummy_node || m->label_node) && m->succ_right &&
                      steps < kMaxChainSteps;
       ++steps) {
    last = m->succ_right;
    m = other_end(last, m);
  }
  d->start_x = last->end_x_loc;
  d->start_y = last->end_y_loc;
  d->mid_x = last->start_x_loc;
  d->mid_y = last->start_y_loc;
}

} // namespace

plexa_vedata_t_t *plexa_edge_data_at_point(plexa_vedge_tp_t *picked, float px, float py, float rx,
                                           float ry, float rw, float rh, int divide, float zoom,
                                           plexa_context *ctx) {
  if (!picked)
    return nullptr;
  plexa_vedata_t_t *v = plexa_vedata_new_default();
  bool ok = v != nullptr;
  for (int i = 0; ok && i < plexa_vedge_tp_size(picked); ++i) {
    plexa_edge *s = plexa_vedge_tp_get(picked, i);
    if (!s)
      continue;
    plexa_node *a = nullptr, *b = nullptr;
    plexa_edge_chain_ends(&s, &a, &b);
    if (!a || !b)
      continue;
    // Points and angles stay 0 unless the record ends up in a group below.
    plexa_edge_data d{};
    d.start_segment = s;
    d.source_node = a;
    d.target_node = b;
    d.near_factor = plexa_fuzzy_node_score(a, b, divide, px, py, rx, ry, rw, rh, zoom, ctx);
    ok = plexa_vedata_append(v, d) == VAKTA_OK;
  }
  // Freed here for success and failure alike, so the caller must not touch the vector after the
  // call.
  plexa_vedge_tp_delete(picked);
  if (!ok) {
    plexa_vedata_delete(v);
    return nullptr;
  }
  for (int i = 0; i < plexa_vedata_size(v) - 1;) {
    const plexa_edge_data r = *plexa_vedata_get_ptr(v, i);
    // Tries both ends of the first record and keeps the longer run, the source winning a tie. For
    // A to B, A to C, D to A, E to F the run around A is 3 and around B is 1, so the first three
    // are grouped around A.
    const int k1 = run_length(v, i, r.source_node);
    const int k2 = run_length(v, i, r.target_node);
    int k = k1;
    plexa_node *c = r.source_node;
    if (k2 > k1) {
      k = k2;
      c = r.target_node;
    }
    // A short run advances by one record, so the next record can still open a longer run of its
    // own.
    if (k <= 2) {
      i += 1;
      continue;
    }
    plexa_vedata_t_t *group = plexa_vedata_slice(v, i, k, 0);
    if (!group) {
      plexa_vedata_delete(v);
      return nullptr;
    }
    for (int j = 0; j < k; ++j)
      place_around(plexa_vedata_get_ptr(group, j), c);
    plexa_sort_edge_data_by_angle(group, c, nullptr, plexa_graph_orientation(c, ctx));
    // Sorting only reorders the group's k records, so they fit back into the same k slots and the
    // records around them keep their places.
    memcpy(plexa_vedata_get_ptr(v, i), plexa_vedata_get_ptr(group, 0),
           sizeof(plexa_edge_data) * static_cast<size_t>(k));
    plexa_vedata_delete(group);
    // The record right behind a group neither starts nor joins one.
    i += k + 1;
  }
  return v;
}
