// Level preparation (see level_prep.h).
#include "layout/level_prep.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "gdl/services.h"
#include "layout/coords.h"
#include "layout/same_end_groups.h"
#include "layout/visible_graph.h"
#include "vakta/pool.h"

namespace {

// Prepares a graph for drawing in levels by rewriting its edges until those left in the adjacency
// lists can be drawn between neighbouring levels. Before depths are known, back edges are turned
// round, anchored edges are moved to helper nodes, and near edges leave the lists to become
// left/right partners in node connections. Once nodes have depths, splitting replaces long edges,
// self-loops and edges within a level by chains of dummy nodes, and parallel edges are then merged
// or given separate ends. The context carries the shared state: edge vectors, layout-time nodes
// and edges, and the level table. Anchors have to be handled before near edges, because both use
// the same two connection slots.
plexa_graph_attrib *top(plexa_context *ctx) { return ctx->top_graph; }

// The smaller of the two counts keeps every index below it valid for the edge vector, even when
// pass_edge_count is larger than the vector.
int pass_edges(const plexa_context *ctx) {
  int n = plexa_vedge_tp_size(ctx->edges);
  return ctx->pass_edge_count < n ? ctx->pass_edge_count : n;
}

void swap_ints(int &a, int &b) {
  int t = a;
  a = b;
  b = t;
}

// Index 0 is the arrow at the target end and index 1 the one at the source end, as the clearing in
// plexa_edge_copy_segment shows. Swapping them keeps each arrow at its own node when the edge is
// turned round.
void exchange_arrows(plexa_edge *e) {
  swap_ints(e->arrow_size[0], e->arrow_size[1]);
  swap_ints(e->arrow_style[0], e->arrow_style[1]);
  plexa_color c = e->arrow_color[0];
  e->arrow_color[0] = e->arrow_color[1];
  e->arrow_color[1] = c;
}

bool is_cluster(const plexa_node *n) {
  return n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
}

// The edge that stands for `edge` at the end of its substitution chain, and
// whether a link was followed. An edge that does not belong to the graph
// being laid out (an end without visible representative) answers NULL: its
// substitution pointer may name an edge of an earlier layout.
plexa_edge *substitution_end(plexa_edge *edge, bool *followed) {
  *followed = false;
  plexa_node *s = plexa_visible_representative(edge->start);
  plexa_node *t = plexa_visible_representative(edge->end);
  if (!s || !t)
    return nullptr;
  // The walk has no step limit, so substitution chains must end in an edge without a substitute.
  while (edge->substitution_edge) {
    edge = edge->substitution_edge;
    *followed = true;
  }
  return edge;
}

bool ends_visible(const plexa_edge *e) { return e->start->in_nodelist && e->end->in_nodelist; }

// A node has at most two partners on its level. One without a connection counts as free because
// fill_slot creates the connection on demand.
bool has_free_slot(const plexa_node *n) {
  return !n->connection || !n->connection->left_node || !n->connection->right_node;
}

plexa_connection *ensure_connection(plexa_node *n, plexa_context *ctx) {
  return n->connection ? n->connection : plexa_connection_create(n, ctx);
}

// Fills the first free slot of the node's connection.
int fill_slot(plexa_node *n, plexa_node *other, plexa_edge *e, int side, plexa_context *ctx) {
  // The right slot is written without a look at what it holds, so callers must have checked
  // has_free_slot first or an existing partner is overwritten. The result is 0 only when no
  // connection could be created.
  plexa_connection *k = ensure_connection(n, ctx);
  if (!k)
    return 0;
  if (!k->left_node) {
    k->left_node = other;
    k->left_edge = e;
    k->left_side = side;
  } else {
    k->right_node = other;
    k->right_edge = e;
    k->right_side = side;
  }
  return 1;
}

// Given levels of two nodes to be joined on one level: an unset level takes
// the other's.
bool levels_agree(plexa_node *s, plexa_node *t) {
  // This check also writes: with levels -1 and 3 both nodes end at 3, with 2 and 3 nothing changes
  // and the answer is false. If both are -1 they stay unset and count as agreeing.
  if (s->level == -1) {
    s->level = t->level;
    return true;
  }
  if (t->level == -1) {
    t->level = s->level;
    return true;
  }
  return s->level == t->level;
}

// The first half (from_label false: the half into the label node) of an edge
// split at its label node.
plexa_edge *label_half(const plexa_node *label, bool from_label) {
  // Takes only the head of the list, which relies on the label node having a single edge on each
  // side. A half already joined as a near edge has left the list and gives NULL.
  const plexa_adjacency_edge *c = from_label ? label->succ : label->pred;
  return c ? c->edge : nullptr;
}

const char *const near_ignored = "Nearedge connection ('%s' -> '%s') ignored.";
const char *const near_direction_ignored = "Direction of nearedge connection ('%s' -> '%s') ignored.";
const char *const bent_ignored = "Bent-nearedge connection ('%s' -> '%s') ignored.";
const char *const bent_direction_ignored =
    "Direction of bent-nearedge connection ('%s' -> '%s') ignored.";

// Joins s and t through the placed edge x on one level, when that is possible.
// 1 joined, 0 left an ordinary edge (warned), -1 out of memory.
int join(plexa_edge *x, plexa_node *s, plexa_node *t, int d, const char *ignored,
         const char *direction_ignored, plexa_context *ctx) {
  // levels_agree stands last because it may set a level. A pair refused for a full slot or a
  // conflict therefore keeps its levels untouched.
  if (!has_free_slot(s) || !has_free_slot(t) || plexa_connection_conflict(t, nullptr, s, ctx) ||
      !levels_agree(s, t)) {
    report_message(ctx, PLEXA_MSG_WARNING, -1, ignored, plexa_node_title_or_unknown(s),
                   plexa_node_title_or_unknown(t));
    return 0;
  }
  bool stored = true;
  if (d != 0) {
    const plexa_connection *ks = s->connection, *kt = t->connection;
    // A side can be recorded once per node. If s already has its left partner on side d, or t has
    // its own on the opposite side, the pair is still joined, but with side 0 and a warning about
    // the lost direction.
    if ((ks && ks->left_node && ks->left_side == d) ||
        (kt && kt->left_node && kt->left_side == plexa_opposite_side(d)))
      stored = false;
  }
  int ds = stored ? d : 0;
  if (!fill_slot(s, t, x, ds, ctx) || !fill_slot(t, s, x, plexa_opposite_side(ds), ctx))
    return -1;
  // The edge now lives in the two connections and must no longer count as an edge between levels.
  // It is marked placed all the same, so that state alone does not tell whether an edge is still
  // in the adjacency lists.
  plexa_edge_unlink(x, ctx);
  x->is_invisible = PLEXA_EDGE_PLACED;
  if (!stored)
    report_message(ctx, PLEXA_MSG_WARNING, -1, direction_ignored, plexa_node_title_or_unknown(s),
                   plexa_node_title_or_unknown(t));
  return 1;
}

// --- anchors ---------------------------------------------------------------------------

plexa_node *make_anchor_node(plexa_node *s, plexa_edge *e, plexa_context *ctx) {
  // The connection of s is created first because its slots are filled below without another check.
  // The anchor node has level -1 at this point, so it gets no entry in the level table and simply
  // shares the level and horizontal order of s.
  if (!ensure_connection(s, ctx))
    return nullptr;
  plexa_node *a = plexa_dummy_node_create(-1, e, ctx);
  if (!a)
    return nullptr;
  a->level = s->level;
  a->horizontal_order = s->horizontal_order;
  a->anchor_dummy = 1;
  if (!plexa_connection_create(a, ctx))
    return nullptr;
  // The link carries only the source arrow of the edge; the target arrow is given size and style 0
  // here and stays on the copy that anchor_edge makes.
  plexa_edge *link = plexa_layout_edge_create(ctx, e->line_style, e->thickness, e->edge_class, 200,
                                              e->color, e->label_color, 0, e->arrow_size[1], 0,
                                              e->arrow_style[1], e->arrow_color[0],
                                              e->arrow_color[1], e->horizontal_order);
  if (!link)
    return nullptr;
  link->start = s;
  link->end = a;
  // The value lies outside the range 1 to 255 that anchored() accepts, so the link is not itself
  // taken for an anchored edge when the layout edges are walked.
  link->anchor = 256;
  int side = static_cast<int>(e->anchor_direction);
  plexa_connection *ks = s->connection;
  if (!ks->left_node) {
    ks->left_node = a;
    ks->left_edge = link;
    ks->left_side = side;
  } else {
    ks->right_node = a;
    ks->right_edge = link;
    ks->right_side = side;
  }
  plexa_connection *ka = a->connection;
  ka->left_node = s;
  ka->left_edge = link;
  ka->left_side = plexa_opposite_side(side);
  return a;
}

// Moves an anchored edge to the anchor node of its source. 0 when out of memory.
int anchor_edge(plexa_edge *e, plexa_context *ctx) {
  // Edges of one source that leave in the same direction share an anchor node. For example, a
  // first edge with direction 3 creates the node in the left slot, a second with 3 finds left_side
  // equal to 3 and reuses it, and one with 4 gets the right slot. The slots are read without
  // testing anchor_dummy, so they must not hold near-edge partners yet.
  plexa_node *s = e->start;
  int dir = static_cast<int>(e->anchor_direction);
  plexa_node *a = nullptr;
  plexa_connection *k = s->connection;
  if (!k) {
    a = make_anchor_node(s, e, ctx);
  } else if (dir == 0) {
    a = k->left_node;
  } else if (k->left_side == 0) {
    // A left partner without a side takes the direction of this edge. If the slot is still empty,
    // make_anchor_node fills it below and sets the side again.
    k->left_side = dir;
    a = k->left_node;
  } else if (k->left_side == dir) {
    a = k->left_node;
  } else {
    a = k->right_node;
  }
  if (!a)
    a = make_anchor_node(s, e, ctx);
  if (!a)
    return 0;
  plexa_adjacency_edge *cell = plexa_edge_copy_segment(a, e->end, e, PLEXA_SEGMENT_WHOLE, ctx);
  if (!cell)
    return 0;
  // The negative sign marks the copy as already moved: anchor 5 becomes -5, which anchored()
  // rejects, so the copy is not anchored a second time.
  cell->edge->anchor = -e->anchor;
  plexa_edge_unlink(e, ctx);
  e->is_invisible = PLEXA_EDGE_PLACED;
  return 1;
}

// The edge replaced by anchor_edge keeps its positive anchor and its placed state and so still
// passes this test. The anchor pass should therefore run once per layout.
bool anchored(const plexa_edge *e) {
  return e->is_invisible == PLEXA_EDGE_PLACED && e->anchor >= 1 && e->anchor <= 255 &&
         e->start->in_nodelist;
}

// --- bent near edges ---------------------------------------------------------------------

int connect_bent_near_edge(plexa_edge *edge, plexa_context *ctx) {
  bool followed = false;
  plexa_edge *x = substitution_end(edge, &followed);
  // Edges that cannot be handled are left alone and reported as success; 0 is kept for running out
  // of memory.
  if (!x || (followed && x->is_invisible != PLEXA_EDGE_NEVER_PLACED) || !ends_visible(x))
    return 1;
  int d = static_cast<int>(edge->bent_near_direction);
  plexa_node *s = x->start, *t = x->end, *b = nullptr;
  plexa_edge *half = nullptr;
  if (!x->label_node) {
    if (x->is_invisible != PLEXA_EDGE_PLACED)
      return 1;
    if (top(ctx)->display_edge_labels && x->label && x->label[0]) {
      b = plexa_edge_label_node(x, ctx);
    } else {
      // Testing before the dummy exists leaves a refused edge whole. On the label path there is no
      // such test: the edge is divided anyway, and if join refuses, both halves stay ordinary
      // edges through the label node.
      if (!has_free_slot(s) || plexa_connection_conflict(t, nullptr, s, ctx) ||
          !levels_agree(s, t)) {
        report_message(ctx, PLEXA_MSG_WARNING, -1, bent_ignored, plexa_node_title_or_unknown(s),
                       plexa_node_title_or_unknown(t));
        return 1;
      }
      b = plexa_dummy_node_create(-1, x, ctx);
    }
    if (!b)
      return 0;
    b->level = s->level;
    b->horizontal_order = s->horizontal_order;
    // Only the half from s to b becomes a level connection. The half from b to t stays an ordinary
    // edge, which is what puts the bend at b.
    if (!plexa_edge_copy_segment(b, t, x, PLEXA_SEGMENT_LAST, ctx))
      return 0;
    plexa_adjacency_edge *cell = plexa_edge_copy_segment(s, b, x, PLEXA_SEGMENT_FIRST, ctx);
    if (!cell)
      return 0;
    half = cell->edge;
    plexa_edge_unlink(x, ctx);
    x->is_invisible = PLEXA_EDGE_PLACED;
  } else {
    b = x->label_node;
    half = label_half(b, false);
    plexa_edge *second = label_half(b, true);
    if (!half || !second || half->is_invisible != PLEXA_EDGE_PLACED ||
        second->is_invisible != PLEXA_EDGE_PLACED)
      return 1;
    // The half is found through the label node's predecessor list. If both halves were reversed
    // earlier, that list holds the half coming from the edge's former target, so s has to be read
    // from the half and not from x.
    s = half->start;
  }
  int joined = join(half, s, b, d, bent_ignored, bent_direction_ignored, ctx);
  if (joined < 0)
    return 0;
  if (joined) {
    b->bent_near_node = 1;
    half->priority = 0;
  }
  return 1;
}

// Walks a near-edge chain away from `from`, starting at `node`; calls visit on
// every node until it answers false.
template <typename F> void walk_chain(plexa_node *from, plexa_node *node, F visit) {
  // A chain that closes into a ring without passing `from` again would never run out of nodes, so
  // the number of steps is capped at 2 to the power 26.
  for (long steps = 0; node && steps < (1L << 26); steps++) {
    if (!visit(node))
      return;
    plexa_connection *k = node->connection;
    if (!k)
      return;
    // Each node knows its two neighbours but not the direction of the walk, so the next one is the
    // neighbour that is not `from`. In a chain A-B-C entered at B from A, the left slot holding A
    // is skipped and C follows. If both slots name `from`, the walk ends.
    plexa_node *next = k->left_node != from ? k->left_node : k->right_node;
    if (next == from)
      return;
    from = node;
    node = next;
  }
}

// The cell at the head of `node`'s successor list right after a copy.
int split_new(plexa_node *source, plexa_adjacency_edge *cell, int level, plexa_context *ctx) {
  return cell && plexa_split_edge(source, cell, level, ctx);
}

// Thickness and priority are left out on purpose: plexa_adjacent_double_edges compares them itself
// with "at most", to decide which of two equal-looking edges may go.
bool same_drawing(const plexa_edge *a, const plexa_edge *b) {
  return a->line_style == b->line_style && a->horizontal_order == b->horizontal_order &&
         a->edge_class == b->edge_class && a->anchor == b->anchor && a->color == b->color &&
         a->arrow_size[0] == b->arrow_size[0] && a->arrow_size[1] == b->arrow_size[1] &&
         a->arrow_style[0] == b->arrow_style[0] && a->arrow_style[1] == b->arrow_style[1] &&
         a->arrow_color[0] == b->arrow_color[0] && a->arrow_color[1] == b->arrow_color[1];
}

void init_entry(plexa_depth_entry *e) {
  std::memset(e, 0, sizeof *e);
  e->has_horizontal_order = 1;
}

} // namespace

// --- reversal and copies -------------------------------------------------------------------

plexa_adjacency_edge *plexa_edge_reverse(plexa_edge *edge, plexa_context *ctx) {
  // Unlinking comes before the ends are swapped because the cells stand in the lists of the
  // present start and end. After the swap they would be looked for in the wrong lists.
  plexa_edge_unlink(edge, ctx);
  plexa_node *s = edge->start;
  edge->start = edge->end;
  edge->end = s;
  exchange_arrows(edge);
  // 'R' marks a reversed edge, so reversing it again gives 'U', while a self-loop stays 'S'.
  // plexa_split_edge relies on this change to turn an 'R' edge within one level only once.
  if (edge->edge_type == 'R')
    edge->edge_type = 'U';
  else if (edge->edge_type != 'S')
    edge->edge_type = 'R';
  if (!plexa_edge_link(edge, 0, ctx))
    return nullptr;
  return edge->start->succ;
}

// Makes a new linked edge that looks like t and returns its cell, which linking has put at the
// head of the source's successor list. The edge t is only read, so callers unlink it after all
// copies have been made.
plexa_adjacency_edge *plexa_edge_copy_segment(plexa_node *source, plexa_node *target,
                                              const plexa_edge *t, int mode, plexa_context *ctx) {
  plexa_edge *e = plexa_layout_edge_create(ctx, t->line_style, t->thickness, t->edge_class,
                                           t->priority, t->color, t->label_color, t->arrow_size[0],
                                           t->arrow_size[1], t->arrow_style[0], t->arrow_style[1],
                                           t->arrow_color[0], t->arrow_color[1],
                                           t->horizontal_order);
  if (!e)
    return nullptr;
  e->label = t->label;
  e->font = t->font;
  e->html_attributes = t->html_attributes;
  e->anchor = t->anchor;
  e->anchor_direction = t->anchor_direction;
  // A segment that does not reach the target loses the target arrow, and below, one that does not
  // leave the source loses the source arrow. A chain of FIRST, MIDDLE and LAST thus shows each
  // arrow once.
  if (mode == PLEXA_SEGMENT_FIRST || mode == PLEXA_SEGMENT_MIDDLE) {
    e->arrow_size[0] = 0;
    e->arrow_style[0] = 0;
  }
  if (mode == PLEXA_SEGMENT_LAST || mode == PLEXA_SEGMENT_MIDDLE) {
    e->arrow_size[1] = 0;
    e->arrow_style[1] = 0;
  }
  // Parts start without a label so that it is not drawn several times. The caller puts it back on
  // the one part that should show it.
  if (mode != PLEXA_SEGMENT_WHOLE)
    e->label = nullptr;
  e->start = source;
  e->end = target;
  // The type follows the new ends: a part of a self-loop between two different nodes becomes 'U'.
  // A part of a reversed edge stays 'R', so its reversal is still known later.
  if (source == target)
    e->edge_type = 'S';
  else
    e->edge_type = t->edge_type == 'S' ? 'U' : t->edge_type;
  if (!plexa_edge_link(e, 0, ctx))
    return nullptr;
  return source->succ;
}

// --- back edges, anchors, near edges ---------------------------------------------------------

int plexa_reverse_back_edges(plexa_context *ctx) {
  auto reverse_one = [ctx](plexa_edge *edge) -> int {
    bool followed = false;
    plexa_edge *e = substitution_end(edge, &followed);
    if (!e || !ends_visible(e))
      return 1;
    if (e->is_invisible == PLEXA_EDGE_PLACED)
      return plexa_edge_reverse(e, ctx) != nullptr;
    if (plexa_node *l = e->label_node) {
      // Both halves are fetched before either is turned. Reversing the outgoing half moves it into
      // the label node's predecessor list, and a later lookup there could return it again instead
      // of the incoming half.
      plexa_edge *out = label_half(l, true), *in = label_half(l, false);
      if (out && out->is_invisible == PLEXA_EDGE_PLACED && !plexa_edge_reverse(out, ctx))
        return 0;
      if (in && in->is_invisible == PLEXA_EDGE_PLACED && !plexa_edge_reverse(in, ctx))
        return 0;
    }
    return 1;
  };
  int all = plexa_vedge_tp_size(ctx->edges);
  // The separate list is used as long as it is no longer than the edge vector. Otherwise the edges
  // of this pass are scanned for their flag, which visits each position once.
  if (plexa_vedge_tp_size(ctx->back_edges) <= all) {
    int n = plexa_vedge_tp_size(ctx->back_edges);
    for (int i = 0; i < n; i++)
      if (!reverse_one(plexa_vedge_tp_get(ctx->back_edges, i)))
        return 0;
  } else {
    int n = pass_edges(ctx);
    for (int i = 0; i < n; i++) {
      plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
      if (e->is_back_edge && !reverse_one(e))
        return 0;
    }
  }
  return 1;
}

int plexa_prepare_anchor_edges(plexa_context *ctx) {
  bool replaced = false;
  int n = pass_edges(ctx);
  for (int i = 0; i < n; i++) {
    plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
    if (!anchored(e))
      continue;
    if (!anchor_edge(e, ctx))
      return 0;
    replaced = true;
  }
  // New layout-time edges are pushed at the head of the list, before the
  // walk, and carry negative anchors.
  for (plexa_edge *e = ctx->layout_edges; e; e = e->intern) {
    if (!anchored(e))
      continue;
    if (!anchor_edge(e, ctx))
      return 0;
    replaced = true;
  }
  plexa_graph_attrib *g = top(ctx);
  // The orientation is changed only if at least one edge was moved, and it is changed in the graph
  // attributes themselves, so everything that reads them afterwards sees top to bottom.
  if (replaced && (g->orientation == PLEXA_ORIENT_LEFT_TO_RIGHT ||
                   g->orientation == PLEXA_ORIENT_RIGHT_TO_LEFT ||
                   g->orientation == PLEXA_ORIENT_ROTATE_90)) {
    report_message(ctx, PLEXA_MSG_WARNING, -1,
                   "Left/right edge orientation ignored, because of 'anchor' attribute.");
    g->orientation = PLEXA_ORIENT_TOP_TO_BOTTOM;
  }
  return 1;
}

// The search starts at the node itself, so a cluster node answers with itself. To get the
// enclosing cluster, pass the node's root; NULL gives NULL.
plexa_node *plexa_innermost_cluster(plexa_node *node) {
  for (plexa_node *n = node; n; n = n->root)
    if (is_cluster(n))
      return n;
  return nullptr;
}

// Answers 1 when the two nodes must not become neighbours on a level. Besides the plain
// exclusions, `other` is searched in the near-edge chain of `node` in both directions, because
// joining two nodes of one chain would close it into a ring. The direction that begins with
// `previous` is skipped.
int plexa_connection_conflict(plexa_node *node, plexa_node *previous, plexa_node *other,
                              plexa_context *ctx) {
  if (!top(ctx)->near_edges)
    return 1;
  if (ctx->has_clustered_subgraphs &&
      plexa_innermost_cluster(node) != plexa_innermost_cluster(other))
    return 1;
  if (is_cluster(node) || is_cluster(other) || node == other)
    return 1;
  plexa_connection *k = node->connection;
  // Connections are always filled at both ends, so a node without one cannot belong to the chain
  // of another.
  if (!k)
    return 0;
  bool found = false;
  for (plexa_node *first : {k->left_node, k->right_node}) {
    if (!first || first == previous)
      continue;
    walk_chain(node, first, [&](plexa_node *m) {
      if (m == other)
        found = true;
      return !found;
    });
  }
  return found ? 1 : 0;
}

// Returns 2 when the edge is skipped, 1 when it was handled, including the case where join only
// warned, and 0 when memory ran out. The callers test for 0 alone.
int plexa_connect_near_edge(plexa_edge *edge, int direction, plexa_context *ctx) {
  bool followed = false;
  plexa_edge *e = substitution_end(edge, &followed);
  if (!e || (followed && e->is_invisible != PLEXA_EDGE_NEVER_PLACED) || !ends_visible(e))
    return 2;
  plexa_edge *halves[2] = {e, nullptr};
  int dirs[2] = {direction, 0};
  if (plexa_node *l = e->label_node) {
    halves[0] = label_half(l, true);
    halves[1] = label_half(l, false);
    dirs[1] = plexa_opposite_side(direction);
  }
  for (int i = 0; i < 2; i++) {
    plexa_edge *x = halves[i];
    if (!x || x->is_invisible != PLEXA_EDGE_PLACED)
      continue;
    if (join(x, x->start, x->end, dirs[i], near_ignored, near_direction_ignored, ctx) < 0)
      return 0;
  }
  return 1;
}

int plexa_connect_near_edges(plexa_context *ctx) {
  int all = plexa_vedge_tp_size(ctx->edges);
  if (plexa_vedge_tp_size(ctx->near_edges) <= all) {
    int n = plexa_vedge_tp_size(ctx->near_edges);
    for (int i = 0; i < n; i++) {
      plexa_edge *e = plexa_vedge_tp_get(ctx->near_edges, i);
      if (!plexa_connect_near_edge(e, static_cast<int>(e->near_direction), ctx))
        return 0;
    }
    return 1;
  }
  int n = pass_edges(ctx);
  for (int i = 0; i < n; i++) {
    plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
    if (e->is_near_edge && !plexa_connect_near_edge(e, static_cast<int>(e->near_direction), ctx))
      return 0;
  }
  return 1;
}

int plexa_connect_bent_near_edges(plexa_context *ctx) {
  int n = pass_edges(ctx);
  for (int i = 0; i < n; i++) {
    plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
    if (e->is_bent_near_edge && !connect_bent_near_edge(e, ctx))
      return 0;
  }
  return 1;
}

int plexa_collect_connection_chain(plexa_node *node, plexa_context *ctx) {
  bool ok = true;
  // The visitor answers false at the first failed append, which stops the walk. Nodes appended up
  // to then stay in work_nodes.
  plexa_for_each_chain_node(node, [&](plexa_node *m) {
    ok = plexa_vnode_tp_append(ctx->work_nodes, m) == VAKTA_OK;
    return ok;
  });
  return ok ? 1 : 0;
}

// --- level table and dummy nodes -----------------------------------------------------------

int plexa_levels_reserve(int level, plexa_context *ctx) {
  // One entry past the requested level is kept ready as well, so level 5 needs 7 entries, 0 to 6.
  // Callers must not hold pointers into the table across this call, since growing may move it.
  int needed = level + 2;
  if (needed > ctx->levels_capacity) {
    int capacity = ctx->levels_capacity > 0 ? ctx->levels_capacity : 8;
    // Above 2 to the power 29 doubling could overflow an int, so the capacity jumps straight to
    // what is needed.
    while (capacity < needed)
      capacity = capacity > (1 << 29) ? needed : capacity * 2;
    auto *grown = static_cast<plexa_depth_entry *>(
        std::realloc(ctx->levels, static_cast<size_t>(capacity) * sizeof(plexa_depth_entry)));
    if (!grown)
      return 0;
    ctx->levels = grown;
    ctx->levels_capacity = capacity;
  }
  // Entries up to last_level + 1 count as initialised. With last_level 3 and level 5 only entries
  // 5 and 6 are cleared, and the node lists of the lower levels survive.
  for (int i = ctx->last_level + 2; i < needed; i++)
    init_entry(&ctx->levels[i]);
  if (level > ctx->last_level)
    ctx->last_level = level;
  return 1;
}

int plexa_cell_push(plexa_node *node, plexa_node_list **list, plexa_context *ctx) {
  auto *cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->level_cell_pool));
  if (!cell)
    return 0;
  cell->node = node;
  cell->next = *list;
  *list = cell;
  return 1;
}

// A level of -1 creates a node that is in the dummy list but not in the level table. Without an
// edge the node gets neither importance nor cluster from here. On failure after the node was made
// it stays in the dummy list, so a NULL result has to end the layout step.
plexa_node *plexa_dummy_node_create(int level, const plexa_edge *edge, plexa_context *ctx) {
  plexa_color c = ctx->graph_color;
  plexa_node *d = plexa_layout_node_create(ctx, PLEXA_TEXT_CENTER_LEFT, 0, 0, 0, c, c, c, -1);
  if (!d)
    return nullptr;
  d->dummy_node = 1;
  d->depth = level;
  if (edge) {
    d->importance = edge->start->importance;
    // A node made before levels exist (an anchor or bend node) stays beside
    // the edge's source, in the source's cluster.
    if (ctx->has_clustered_subgraphs)
      d->root = level < 0 ? plexa_innermost_cluster(edge->start)
                          : plexa_dummy_cluster_frame(edge, level, ctx);
  }
  plexa_layout_list_append(ctx, d, 1);
  if (level >= 0) {
    // The reserve has to run first: it may move the table, and the address of the level's list is
    // taken only afterwards.
    if (!plexa_levels_reserve(level, ctx) || !plexa_cell_push(d, &ctx->levels[level].order, ctx))
      return nullptr;
    ctx->levels[level].count++;
  }
  return d;
}

namespace {

// 1 when the cluster's band reaches `level` from `end_level` (the level of
// the edge end inside it): some node inside the cluster lies on `level` or
// beyond it, seen from that end.
bool band_reaches(plexa_node *cluster, int level, int end_level, plexa_context *ctx) {
  // The direction decides what "beyond" means. From end level 2 to level 4, a cluster with nodes
  // on 2 and 3 does not reach, and one with a node on 5 does. Upward, nodes with a negative depth
  // must be excluded explicitly, as they would pass the "at most" test.
  bool down = level >= end_level;
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next)
      if ((down ? n->depth >= level : (n->depth >= 0 && n->depth <= level)) &&
          plexa_is_ancestor(n, cluster))
        return true;
  return false;
}

plexa_node *frame_from(plexa_node *start, plexa_node *stop, int level, int end_level,
                       plexa_context *ctx) {
  // Goes outward from the inner cluster and stops before `stop`, so the common ancestor itself is
  // never returned from here.
  for (plexa_node *x = start; x && x != stop; x = plexa_innermost_cluster(x->root))
    if (band_reaches(x, level, end_level, ctx))
      return x;
  return nullptr;
}

} // namespace

namespace {

// The band of levels of a cluster: from its summary node to its end node.
void cluster_band(plexa_node *cluster, int *top, int *bottom, plexa_context *ctx) {
  *top = cluster->depth;
  *bottom = cluster->graph_attributes->cluster_last_level;
  // When the cluster has an end node, its depth replaces the last level stored in the attributes.
  for (plexa_node *d = ctx->dummy_nodes; d; d = d->next)
    if (d->cluster_end && d->root == cluster) {
      *bottom = d->depth;
      return;
    }
}

// The innermost cluster, from `cluster` outward, whose band holds the level.
plexa_node *containing_cluster(plexa_node *cluster, int level, plexa_context *ctx) {
  for (; cluster; cluster = plexa_innermost_cluster(cluster->root)) {
    int top = 0, bottom = 0;
    cluster_band(cluster, &top, &bottom, ctx);
    if (level >= top && level <= bottom)
      return cluster;
  }
  return nullptr;
}

} // namespace

plexa_node *plexa_cluster_frame_between(plexa_node *s, plexa_node *t, int level,
                                        plexa_context *ctx) {
  plexa_node *a = plexa_innermost_cluster(s);
  plexa_node *b = plexa_innermost_cluster(t);
  plexa_node *frame = a;
  // With ends in different clusters, the clusters around s are tried first, then those around t,
  // and the common ancestor comes last. Both ends need their depths already, since the reach is
  // measured from them.
  if (a != b) {
    plexa_node *common = plexa_common_ancestor(s, t, nullptr, nullptr);
    frame = frame_from(a, common, level, s->depth, ctx);
    if (!frame)
      frame = frame_from(b, common, level, t->depth, ctx);
    if (!frame)
      frame = common;
  }
  // A node outside the band of the cluster found belongs to an enclosing
  // cluster, so that every cluster's nodes stay within its band.
  return containing_cluster(frame, level, ctx);
}

plexa_node *plexa_dummy_cluster_frame(const plexa_edge *edge, int level, plexa_context *ctx) {
  return plexa_cluster_frame_between(edge->start, edge->end, level, ctx);
}

// --- splitting -----------------------------------------------------------------------------

namespace {

// The upper half of the product is used because the low bits of aligned pointers hardly differ.
// The mask works as a remainder only for a power of two, which holds as tables start at 1024 and
// double.
size_t pointer_slot(const void *p, int capacity) {
  auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32) & static_cast<size_t>(capacity - 1);
}

// Adds the edge to the batch; false when the table cannot grow.
bool batch_add(plexa_split_batch *b, plexa_edge *e) {
  if (b->failed)
    return false;
  // The table stays at most half full, which guarantees an empty slot to end each probe. With 1024
  // slots, the 513th edge triggers growth to 2048. Entries are put in again because their slot
  // depends on the capacity.
  if ((b->count + 1) * 2 > b->capacity) {
    int capacity = b->capacity ? b->capacity * 2 : 1024;
    auto *table = static_cast<plexa_edge **>(std::calloc(static_cast<size_t>(capacity),
                                                         sizeof(plexa_edge *)));
    if (!table || capacity <= 0) {
      std::free(table);
      // The failure sticks, so later calls decline at once and plexa_split_edge unlinks directly.
      // Edges already in the table remain there and are still swept.
      b->failed = true;
      return false;
    }
    for (int i = 0; i < b->capacity; i++)
      if (plexa_edge *x = b->edges[i]) {
        size_t k = pointer_slot(x, capacity);
        while (table[k])
          k = (k + 1) & static_cast<size_t>(capacity - 1);
        table[k] = x;
      }
    std::free(b->edges);
    b->edges = table;
    b->capacity = capacity;
  }
  size_t k = pointer_slot(e, b->capacity);
  while (b->edges[k])
    k = (k + 1) & static_cast<size_t>(b->capacity - 1);
  b->edges[k] = e;
  b->count++;
  return true;
}

// Takes every cell of a batch edge out of one list.
void sweep_list(plexa_adjacency_edge **head, const plexa_split_batch *b, plexa_context *ctx) {
  // Walking by the address of the link lets a cell be removed at the head and in the middle in the
  // same way. Only the cell goes back to the pool; the edge object is kept.
  for (plexa_adjacency_edge **link = head; *link;) {
    plexa_adjacency_edge *cell = *link;
    if (plexa_split_batch_holds(b, cell->edge)) {
      *link = cell->next;
      plexa_cluster_release(ctx->adjacency_pool, cell, nullptr);
    } else {
      link = &cell->next;
    }
  }
}

// The link to the edge's first cell in a list when that cell is among the
// first `limit` cells, else NULL.
plexa_adjacency_edge **link_near_front(plexa_adjacency_edge **head, const plexa_edge *e, int limit) {
  plexa_adjacency_edge **link = head;
  for (int steps = 0; *link && steps < limit; steps++, link = &(*link)->next)
    if ((*link)->edge == e)
      return link;
  return nullptr;
}

// A replaced edge whose two cells stand near the front of their lists (the
// lists of most nodes are short) is unlinked at once: that is cheaper than
// sweeping its end nodes' lists at the end. False, with nothing changed, when
// a cell lies further in (a node of high degree): the edge then waits in the
// batch.
constexpr int unlinked_at_once_within = 32;

bool unlink_near_front(plexa_edge *e, plexa_context *ctx) {
  if (!link_near_front(&e->start->succ, e, unlinked_at_once_within) ||
      !link_near_front(&e->end->pred, e, unlinked_at_once_within))
    return false;
  plexa_edge_unlink(e, ctx);
  return true;
}

} // namespace

bool plexa_split_batch_holds(const plexa_split_batch *b, const plexa_edge *e) {
  // Only an unlinked edge can be waiting; the rest never reach the table.
  if (!b || !b->count || e->is_invisible != PLEXA_EDGE_NOT_IN_GRAPH)
    return false;
  // Linear probing has to continue up to an empty slot, since a colliding edge may have been
  // stored further on.
  for (size_t k = pointer_slot(e, b->capacity);; k = (k + 1) & static_cast<size_t>(b->capacity - 1)) {
    if (!b->edges[k])
      return false;
    if (b->edges[k] == e)
      return true;
  }
}

// Must run after a series of splits with a batch. Until then the lists of some nodes still contain
// cells of edges that have already been replaced. The batch is empty afterwards and can be used
// again.
void plexa_split_batch_finish(plexa_split_batch *b, plexa_context *ctx) {
  if (b->count) {
    // Each end node's lists are walked once: the node's first batch edge in
    // table order walks them and the node is then marked as done by keeping
    // it in a second table.
    plexa_split_batch done = {};
    for (int i = 0; i < b->capacity; i++) {
      plexa_edge *e = b->edges[i];
      if (!e)
        continue;
      for (int side = 0; side < 2; side++) {
        plexa_node *n = side == 0 ? e->start : e->end;
        if (!n)
          continue;
        // The done table holds nodes under the edge pointer type: it is only
        // compared, never followed.
        auto *key = reinterpret_cast<plexa_edge *>(n);
        bool seen = false;
        // The lookup is written out because plexa_split_batch_holds would read an edge field
        // through the key, which is really a node. If the second table cannot grow, nodes are
        // swept repeatedly, which costs time but finds nothing more to remove.
        if (done.count && !done.failed) {
          for (size_t k = pointer_slot(key, done.capacity);;
               k = (k + 1) & static_cast<size_t>(done.capacity - 1)) {
            if (!done.edges[k])
              break;
            if (done.edges[k] == key) {
              seen = true;
              break;
            }
          }
        }
        if (seen)
          continue;
        sweep_list(&n->succ, b, ctx);
        sweep_list(&n->pred, b, ctx);
        batch_add(&done, key);
      }
    }
    std::free(done.edges);
  }
  std::free(b->edges);
  *b = plexa_split_batch{};
}

// Here `level` is the depth of s, and the difference to the depth of the target selects the case:
// negative turns the edge round, 1 needs nothing, 2 or more gives a chain, and 0 is a self-loop or
// an edge within one level. The cell is used only to get the edge, because reversing replaces it.
int plexa_split_edge(plexa_node *s, plexa_adjacency_edge *cell, int level, plexa_context *ctx,
                     plexa_split_batch *batch) {
  plexa_edge *e = cell->edge;
  for (;;) {
    plexa_node *t = e->end;
    int d = t->depth - level;
    // A reversed edge within one level gets its own direction back first. It then has type 'U', so
    // the next round does not turn it again.
    if (d < 0 || (d == 0 && e->edge_type == 'R' && s != t)) {
      if (!plexa_edge_reverse(e, ctx))
        return 0;
      s = e->start;
      level = s->depth;
      continue;
    }
    if (d == 1)
      return 1;
    if (d >= 2) {
      plexa_node *prev = s;
      // The label goes to the middle of the chain. From level 2 to 5, d is 3, dummies are made on
      // levels 3 and 4, and the second of the three segments carries the label; for d equal to 2
      // it is the first.
      int label_at = (d + 1) / 2;
      for (int k = 1; k <= d; k++) {
        plexa_node *next = t;
        if (k < d) {
          next = plexa_dummy_node_create(level + k, e, ctx);
          if (!next)
            return 0;
          next->horizontal_order = e->horizontal_order;
        }
        int mode = k == 1 ? PLEXA_SEGMENT_FIRST : k == d ? PLEXA_SEGMENT_LAST : PLEXA_SEGMENT_MIDDLE;
        plexa_adjacency_edge *c = plexa_edge_copy_segment(prev, next, e, mode, ctx);
        if (!c)
          return 0;
        if (k == label_at)
          c->edge->label = e->label;
        prev = next;
      }
      // The edge is dropped only now because the copies were read from it. If its cells lie deep
      // in long lists it is marked and left to the batch, and if the batch cannot take it, it is
      // unlinked directly.
      if (!batch || !unlink_near_front(e, ctx)) {
        if (batch && batch_add(batch, e))
          e->is_invisible = PLEXA_EDGE_NOT_IN_GRAPH;
        else
          plexa_edge_unlink(e, ctx);
      }
      return 1;
    }
    if (s == t) {
      // A self-loop: two dummies one level below, joined by the middle
      // segment as a near-edge connection.
      plexa_node *d1 = plexa_dummy_node_create(level + 1, e, ctx);
      plexa_node *d2 = d1 ? plexa_dummy_node_create(level + 1, e, ctx) : nullptr;
      if (!d2)
        return 0;
      d1->horizontal_order = d2->horizontal_order = e->horizontal_order;
      // Both arrows of the loop survive at s: the first segment keeps the source arrow, the last
      // one the target arrow, and the middle one has neither.
      plexa_adjacency_edge *c1 = plexa_edge_copy_segment(s, d1, e, PLEXA_SEGMENT_FIRST, ctx);
      plexa_adjacency_edge *c2 = c1 ? plexa_edge_copy_segment(d1, d2, e, PLEXA_SEGMENT_MIDDLE, ctx)
                                    : nullptr;
      if (!c2)
        return 0;
      plexa_edge *middle = c2->edge;
      middle->label = e->label;
      plexa_adjacency_edge *c3 = plexa_edge_copy_segment(d2, s, e, PLEXA_SEGMENT_LAST, ctx);
      if (!c3)
        return 0;
      if (!fill_slot(d1, d2, middle, 0, ctx) || !fill_slot(d2, d1, middle, 0, ctx))
        return 0;
      plexa_edge_unlink(middle, ctx);
      middle->is_invisible = PLEXA_EDGE_PLACED;
      plexa_edge_unlink(e, ctx);
      // The last segment points upward; splitting turns it round.
      return plexa_split_edge(d2, c3, level + 1, ctx, batch);
    }
    // Two nodes of one level: a near-edge connection, or a detour through a
    // dummy node on the next level (the level above from the last level).
    if (has_free_slot(s) && has_free_slot(t) && !plexa_connection_conflict(t, nullptr, s, ctx)) {
      if (!fill_slot(s, t, e, 0, ctx) || !fill_slot(t, s, e, 0, ctx))
        return 0;
      plexa_edge_unlink(e, ctx);
      e->is_invisible = PLEXA_EDGE_PLACED;
      return 1;
    }
    // On last level 4, an edge within level 4 goes through level 3, so no level is added at the
    // bottom. If level 0 is the only one, the dummy goes to level 1 and the table grows.
    int dummy_level = (level >= ctx->last_level && level > 0) ? level - 1 : level + 1;
    plexa_node *dummy = plexa_dummy_node_create(dummy_level, e, ctx);
    if (!dummy)
      return 0;
    dummy->horizontal_order = e->horizontal_order;
    plexa_adjacency_edge *c1 = plexa_edge_copy_segment(s, dummy, e, PLEXA_SEGMENT_FIRST, ctx);
    plexa_adjacency_edge *c2 = c1 ? plexa_edge_copy_segment(dummy, t, e, PLEXA_SEGMENT_LAST, ctx)
                                  : nullptr;
    if (!c2)
      return 0;
    c2->edge->label = e->label;
    plexa_edge_unlink(e, ctx);
    // Each part spans one level, so the calls end quickly: one part already points downward and
    // the other is turned round once.
    return plexa_split_edge(s, c1, level, ctx, batch) &&
           plexa_split_edge(dummy, c2, dummy_level, ctx, batch);
  }
}

namespace {

// The setting belongs to the calling thread. When it is off, partners are found by searching the
// successor list for each edge.
thread_local bool double_edges_grouped = true;

} // namespace

void plexa_double_edges_grouped(int on) { double_edges_grouped = on != 0; }

// Expects a filled level table and edges that are already split. For each edge it looks for
// another one from the same node to the same target, then either removes it as a duplicate or
// leads it to the target through a dummy of its own.
int plexa_adjacent_double_edges(plexa_context *ctx) {
  plexa_graph_attrib *g = top(ctx);
  if (!g->summarize_double_edges && !g->port_sharing)
    return 1;
  plexa_same_end_groups groups;
  for (int level = 0; level <= ctx->last_level; level++) {
    for (plexa_node_list *cell = ctx->levels[level].order; cell; cell = cell->next) {
      plexa_node *n = cell->node;
      const int length = double_edges_grouped ? plexa_adjacency_length(n->succ) : 0;
      // If the groups cannot be built, the search below does the same work, at a cost that grows
      // with the square of the list length.
      const bool grouped = length >= plexa_same_end_groups_from && groups.build(n->succ, length);
      plexa_adjacency_edge *next = nullptr;
      int place = 0;
      for (plexa_adjacency_edge *a = n->succ; a; a = next, place++) {
        // Saved first because the edge may be unlinked, and its cell with it. New copies enter at
        // the head of the list, behind this walk, so `place` keeps matching the positions the
        // groups were built from.
        next = a->next;
        plexa_edge *e = a->edge;
        plexa_edge *f = nullptr;
        if (grouped)
          f = groups.other(place);
        else
          for (plexa_adjacency_edge *b = n->succ; b && !f; b = b->next)
            if (b->edge != e && b->edge->end == e->end)
              f = b->edge;
        if (!f)
          continue;
        // The weaker edge goes. With thickness 1 and 3 the thin one is removed, and the thick one
        // stays whichever comes first. Of two equal edges the first is removed, and the second
        // then has no partner left and remains.
        if (g->summarize_double_edges && same_drawing(e, f) && e->thickness <= f->thickness &&
            e->priority <= f->priority) {
          plexa_edge_unlink(e, ctx);
          if (grouped)
            groups.gone(place);
          continue;
        }
        if (!g->port_sharing)
          continue;
        plexa_node *target = e->end;
        // The dummy lies on the target's own level, so the second part is an edge within a level
        // and plexa_split_edge makes it a connection or a detour. Of three parallel edges two are
        // led this way, and the last one, without a partner by then, keeps its direct path.
        plexa_node *dummy = plexa_dummy_node_create(target->depth, e, ctx);
        if (!dummy)
          return 0;
        plexa_adjacency_edge *c1 = plexa_edge_copy_segment(n, dummy, e, PLEXA_SEGMENT_FIRST, ctx);
        plexa_adjacency_edge *c2 =
            c1 ? plexa_edge_copy_segment(dummy, target, e, PLEXA_SEGMENT_LAST, ctx) : nullptr;
        if (!c2)
          return 0;
        c2->edge->label = e->label;
        plexa_edge_unlink(e, ctx);
        if (grouped)
          groups.gone(place);
        if (!split_new(n, c1, level, ctx) || !split_new(dummy, c2, dummy->depth, ctx))
          return 0;
      }
    }
  }
  return 1;
}
