// Refinements after the crossing search: neighbour and pair exchanges,
// near-edge groups, chain uncrossing, cluster order, same-level edges.

#include "layout/crossing_refine.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gdl/context.h"
#include "layout/cross_tree.h"
#include "layout/crossing_count.h"
#include "layout/crossings.h"
#include "layout/visible_graph.h"

namespace {

// Sorts a run of entries by their edge, so that the entries of one pair's two
// sides can be matched edge by edge; runs are mostly a few entries long.
template <typename Entry> void sort_by_edge(Entry *run, int m) {
  if (m <= 16) {
    for (int i = 1; i < m; i++) {
      const Entry x = run[i];
      int j = i;
      while (j > 0 && x.edge < run[j - 1].edge) {
        run[j] = run[j - 1];
        j--;
      }
      run[j] = x;
    }
  } else {
    std::sort(run, run + m, [](const Entry &x, const Entry &y) { return x.edge < y.edge; });
  }
}

constexpr int kTimeCheckpoint = 60;
// The anchor balance can make a swap and its reverse both look like a gain
// when several levels move against each other; the exchange stops after this
// many rounds whatever happens.
constexpr int kMaxExchangeRounds = 100;

int time_is_up(plexa_context *ctx) { return plexa_time_limit_reached(kTimeCheckpoint, ctx); }

int shape_kind(const plexa_node *node) { return static_cast<int16_t>(node->shape.kind); }

int one_edge(const plexa_adjacency_edge *list) { return list && !list->next; }

// Sorts a few ints in place: most runs here are a node's one to three edge
// ends, where an insertion sort is cheaper than std::sort's set-up. Sorted
// ints are the same whichever sort puts them in order.
inline void sort_ints(int *a, int n) {
  if (n > 16) {
    std::sort(a, a + n);
    return;
  }
  for (int i = 1; i < n; i++) {
    const int x = a[i];
    int j = i;
    while (j > 0 && x < a[j - 1]) {
      a[j] = a[j - 1];
      j--;
    }
    a[j] = x;
  }
}

int list_length(const plexa_adjacency_edge *list) {
  int n = 0;
  for (; list; list = list->next) {
    n++;
  }
  return n;
}

int is_cluster(const plexa_node *node) {
  return node && node->graph_attributes &&
         node->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
}

plexa_node_list *new_cell(plexa_context *ctx, plexa_node *node) {
  plexa_node_list *cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->level_cell_pool));
  if (cell) {
    cell->node = node;
    cell->next = nullptr;
  }
  return cell;
}

void swap_cells(plexa_node_list *a, plexa_node_list *b) {
  plexa_node *t = a->node;
  a->node = b->node;
  b->node = t;
  const int p = a->node->position;
  a->node->position = b->node->position;
  b->node->position = p;
}

// ---------------------------------------------------------------------------
// Neighbour exchange.

// u (left) goes right of v: isolated nodes right of connected ones, leaves of
// one parent right of their siblings with further edges, leaves by shape.
int leaf_swap_wanted(const plexa_node *u, const plexa_node *v) {
  if (!u->pred && !u->succ) {
    return (v->pred || v->succ) ? 1 : shape_kind(u) > shape_kind(v);
  }
  if (one_edge(u->pred) && !u->succ) {
    if (one_edge(v->pred) && v->pred->edge->start == u->pred->edge->start) {
      return v->succ ? 1 : shape_kind(u) > shape_kind(v);
    }
    return 0;
  }
  if (one_edge(u->succ) && !u->pred) {
    if (one_edge(v->succ) && v->succ->edge->end == u->succ->edge->end) {
      return v->pred ? 1 : shape_kind(u) > shape_kind(v);
    }
  }
  return 0;
}

int leaf_pass(plexa_node_list *order) {
  if (!order) {
    return 0;
  }
  int swapped = 0;
  for (plexa_node_list *prev = order, *c = order->next; c; prev = c, c = c->next) {
    plexa_node *u = prev->node, *v = c->node;
    if (u->connection || v->connection || u->horizontal_order > 0 || v->horizontal_order > 0) {
      continue;
    }
    if (leaf_swap_wanted(u, v)) {
      prev->node = v;
      c->node = u; // u goes on with the next pair
      swapped = 1;
    }
  }
  return swapped;
}

// ---------------------------------------------------------------------------
// Pair exchange.

int has_title(const plexa_node *node) {
  const plexa_node_attrib *a = node->node_attributes;
  return a && a->title && a->title[0];
}

int touches_anchor_dummy(const plexa_edge *e) {
  return e && ((e->start && e->start->anchor_dummy) || (e->end && e->end->anchor_dummy));
}

// Crossings removed minus crossings made by swapping neighbours u and v.
int64_t pair_gain(const plexa_node *u, const plexa_node *v) {
  int64_t c1 = 0, c2 = 0;
  for (const plexa_adjacency_edge *a = u->pred; a; a = a->next) {
    const int p = a->edge->start->position;
    for (const plexa_adjacency_edge *b = v->pred; b; b = b->next) {
      const int q = b->edge->start->position;
      c1 += p > q;
      c2 += p < q;
    }
  }
  for (const plexa_adjacency_edge *a = u->succ; a; a = a->next) {
    const int p = a->edge->end->position;
    for (const plexa_adjacency_edge *b = v->succ; b; b = b->next) {
      const int q = b->edge->end->position;
      c1 += p > q;
      c2 += p < q;
    }
  }
  return c1 - c2;
}

// Scratch of the pair exchange: one level as an array, the pairs a pass
// looks at (two lists, this pass's and the next one's), and the sorted
// positions of the gains of high degrees.
struct exchange_scratch {
  plexa_node **nodes = nullptr;
  int *look = nullptr, *next_look = nullptr;
  int width_capacity = 0;
  // The level's neighbour positions (see level_ends).
  int *slot = nullptr, *first_pred = nullptr, *first_succ = nullptr;
  unsigned char *anchored = nullptr;
  int slot_capacity = 0;
  int *ends = nullptr;
  size_t ends_capacity = 0;

  exchange_scratch() = default;
  exchange_scratch(const exchange_scratch &) = delete;
  exchange_scratch &operator=(const exchange_scratch &) = delete;
  ~exchange_scratch() {
    free(nodes);
    free(look);
    free(next_look);
    free(slot);
    free(first_pred);
    free(first_succ);
    free(anchored);
    free(ends);
  }

  int reserve_slots(int n, size_t edges) {
    if (n > slot_capacity) {
      free(slot);
      free(first_pred);
      free(first_succ);
      free(anchored);
      slot = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(n)));
      first_pred = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(n + 1)));
      first_succ = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(n)));
      anchored = static_cast<unsigned char *>(malloc(static_cast<size_t>(n)));
      slot_capacity = slot && first_pred && first_succ && anchored ? n : 0;
      if (!slot_capacity) {
        return 0;
      }
    }
    if (edges > ends_capacity) {
      free(ends);
      ends = static_cast<int *>(malloc(sizeof(int) * edges));
      ends_capacity = ends ? edges : 0;
      if (!ends) {
        return 0;
      }
    }
    return 1;
  }

  int reserve_width(int n) {
    if (n <= width_capacity) {
      return 1;
    }
    free(nodes);
    free(look);
    free(next_look);
    nodes = static_cast<plexa_node **>(malloc(sizeof(plexa_node *) * static_cast<size_t>(n)));
    look = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(n)));
    next_look = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(n)));
    width_capacity = nodes && look && next_look ? n : 0;
    return width_capacity > 0;
  }
};

// The positions of the other ends of every node's edges in the level
// array a, sorted, pred ends of node i at ends[first_pred[i] ..
// first_succ[i]), succ ends at ends[first_succ[i] .. first_pred[i + 1]);
// anchored[i] bit 1 / 2: an incoming / outgoing edge carries an anchor,
// bit 4: the node has a horizontal order above 0;
// slot[p] is the node at place p (its index here), swapped with the nodes.
// The neighbour levels stay put while a level is settled, so these stay
// true. Answers 0 when out of memory.
int level_ends(plexa_node **a, int n, exchange_scratch &s) {
  size_t edges = 0;
  for (int i = 0; i < n; i++) {
    edges += static_cast<size_t>(list_length(a[i]->pred) + list_length(a[i]->succ));
  }
  if (!s.reserve_slots(n, edges ? edges : 1)) {
    return 0;
  }
  int k = 0;
  for (int i = 0; i < n; i++) {
    unsigned char anchored = 0;
    s.slot[i] = i;
    s.first_pred[i] = k;
    for (const plexa_adjacency_edge *e = a[i]->pred; e; e = e->next) {
      s.ends[k++] = e->edge->start->position;
      anchored |= e->edge->anchor ? 1 : 0;
    }
    sort_ints(s.ends + s.first_pred[i], k - s.first_pred[i]);
    s.first_succ[i] = k;
    for (const plexa_adjacency_edge *e = a[i]->succ; e; e = e->next) {
      s.ends[k++] = e->edge->end->position;
      anchored |= e->edge->anchor ? 2 : 0;
    }
    sort_ints(s.ends + s.first_succ[i], k - s.first_succ[i]);
    s.anchored[i] = static_cast<unsigned char>(anchored | (a[i]->horizontal_order > 0 ? 4 : 0));
  }
  s.first_pred[n] = k;
  return 1;
}

// c1 - c2 of pair_gain over one side, from the sorted end positions p[0..m)
// of u and q[0..k) of v: each end of u counts the ends of v below it (c1)
// and above it (c2).
int64_t sorted_gain(const int *p, int m, const int *q, int k) {
  int64_t c1 = 0, c2 = 0;
  int below = 0, at_most = 0;
  for (int i = 0; i < m; i++) {
    while (below < k && q[below] < p[i]) {
      below++;
    }
    while (at_most < k && q[at_most] <= p[i]) {
      at_most++;
    }
    c1 += below;
    c2 += k - at_most;
  }
  return c1 - c2;
}

// pair_gain of the nodes at slots x (left) and y.
int64_t slot_gain(const exchange_scratch &s, int x, int y) {
  const int *e = s.ends;
  return sorted_gain(e + s.first_pred[x], s.first_succ[x] - s.first_pred[x], e + s.first_pred[y],
                     s.first_succ[y] - s.first_pred[y]) +
         sorted_gain(e + s.first_succ[x], s.first_pred[x + 1] - s.first_succ[x],
                     e + s.first_succ[y], s.first_pred[y + 1] - s.first_succ[y]);
}

// How many pairs of anchored edges of u and v that share a connected end
// already lie in the order of their anchors (+1) or not (-1). Two edges with
// the same anchor have no order between them and count for neither; counting
// them would make a swap and its reverse both look like a gain.
int64_t anchor_balance(const plexa_node *u, const plexa_node *v, int incoming) {
  int64_t balance = 0;
  for (const plexa_adjacency_edge *a = incoming ? u->pred : u->succ; a; a = a->next) {
    const plexa_edge *e1 = a->edge;
    const plexa_node *s = incoming ? e1->start : e1->end;
    if (!e1->anchor || !s->connection) {
      continue;
    }
    for (const plexa_adjacency_edge *b = incoming ? v->pred : v->succ; b; b = b->next) {
      const plexa_edge *e2 = b->edge;
      if (!e2->anchor || (incoming ? e2->start : e2->end) != s || e1->anchor == e2->anchor) {
        continue;
      }
      int t = u->position < v->position;
      const plexa_node *left = s->connection->left_node;
      if (left && left->position >= s->position) {
        t = !t;
      }
      const int in_order = incoming ? e1->anchor < e2->anchor : e1->anchor > e2->anchor;
      balance += t == in_order ? 1 : -1;
    }
  }
  return balance;
}

// Threshold for the pair in this mode, or -1 when the pair is not examined.
int pair_threshold(const plexa_node *u, const plexa_node *v, int mode) {
  if (mode == 0) {
    return 0;
  }
  const int uc = u->connection != nullptr, vc = v->connection != nullptr;
  if (!uc && !vc) {
    return 0;
  }
  if (uc && vc) {
    return -1;
  }
  const plexa_node *x = uc ? u : v;
  if (has_title(x) || !x->pred || !x->succ || touches_anchor_dummy(x->connection->left_edge) ||
      touches_anchor_dummy(x->connection->right_edge)) {
    return -1;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Near-edge groups.

int leads_to(const plexa_edge *edge, const plexa_node *node) {
  return edge && node && edge->end == node;
}

void give_back_edges(plexa_node *node) {
  for (plexa_adjacency_edge *a = node->succ; a; a = a->next) {
    a->edge->start = node;
  }
  for (plexa_adjacency_edge *a = node->pred; a; a = a->next) {
    a->edge->end = node;
  }
}

int build_arrangement(plexa_node *v, int mirrored, plexa_context *ctx) {
  ctx->expand_left_head = ctx->expand_left_tail = nullptr;
  ctx->expand_right_head = ctx->expand_right_tail = nullptr;
  plexa_connection *c = v->connection;
  if (leads_to(c->left_edge, c->left_node) &&
      !plexa_connection_walk(v, c->left_node, mirrored ? plexa_collect_right : plexa_collect_left,
                             ctx)) {
    return 0;
  }
  if (leads_to(c->right_edge, c->right_node) &&
      !plexa_connection_walk(v, c->right_node,
                             mirrored ? plexa_collect_left : plexa_collect_right, ctx)) {
    return 0;
  }
  return 1;
}

// Crossings on both sides of level L; -1 on failure.
int64_t crossings_around(int level, plexa_context *ctx) {
  int64_t total = 0;
  if (level > 0) {
    const int64_t c = plexa_count_crossings(level - 1, ctx);
    if (c < 0) {
      return -1;
    }
    total += c;
  }
  if (level <= ctx->last_level) {
    const int64_t c = plexa_count_crossings(level, ctx);
    if (c < 0) {
      return -1;
    }
    total += c;
  }
  return total;
}

// The levels around a level whose groups are expanded, numbered from 0 as
// the crossing count numbers them, with their nodes by position; built when
// the first group of the level needs a choice by crossings.
struct around_level {
  int level = -1;
  plexa_node **nodes[2] = {nullptr, nullptr}; // above, below
  int count[2] = {0, 0};
  int capacity[2] = {0, 0};
  // (place in the group, position at the other end) of the group's edges.
  int64_t *ends = nullptr, *merge = nullptr;
  int ends_capacity = 0;

  around_level() = default;
  around_level(const around_level &) = delete;
  around_level &operator=(const around_level &) = delete;
  ~around_level() {
    free(nodes[0]);
    free(nodes[1]);
    free(ends);
    free(merge);
  }
};

int index_around(int level, around_level &a, plexa_context *ctx) {
  if (a.level == level) {
    return 1;
  }
  a.level = -1;
  for (int side = 0; side < 2; side++) {
    const int l = side == 0 ? level - 1 : level + 1;
    plexa_node_list *order = l >= 0 && l <= ctx->last_level + 1 ? ctx->work_levels[l].order : nullptr;
    const int n = plexa_level_length(order);
    if (n > a.capacity[side]) {
      free(a.nodes[side]);
      a.nodes[side] = static_cast<plexa_node **>(malloc(sizeof(plexa_node *) * static_cast<size_t>(n)));
      a.capacity[side] = a.nodes[side] ? n : 0;
      if (!a.nodes[side]) {
        return 0;
      }
    }
    plexa_number_level(order, 0);
    plexa_level_to_array(order, a.nodes[side]);
    a.count[side] = n;
  }
  a.level = level;
  return 1;
}

// Pairs i < j of v[0..n) with v[i] > v[j], by merge sort (v is sorted after).
int64_t inversions(int64_t *v, int64_t *buffer, int n) {
  int64_t count = 0;
  for (int width = 1; width < n; width *= 2) {
    for (int lo = 0; lo < n - width; lo += 2 * width) {
      const int mid = lo + width, hi = mid + width < n ? mid + width : n;
      int i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        if (v[j] < v[i]) {
          count += mid - i;
          buffer[k++] = v[j++];
        } else {
          buffer[k++] = v[i++];
        }
      }
      while (i < mid) {
        buffer[k++] = v[i++];
      }
      while (j < hi) {
        buffer[k++] = v[j++];
      }
      for (k = lo; k < hi; k++) {
        v[k] = buffer[k];
      }
    }
  }
  return count;
}

// Crossings between edges of the spliced group (the cells from the splice
// link up to the cell that followed the leader) on both sides of the level.
// Crossings of an edge of the group with any other edge are the same in
// every arrangement of the group, since the group's nodes stand side by
// side; so two arrangements compare as their counts around the level do.
// -1 when an end of a group edge is not where the count would find it (then
// only the full count can tell), -2 when out of memory.
int64_t group_crossings(int level, around_level &a, plexa_context *ctx) {
  if (!ctx->splice_link || !ctx->splice_cell || !index_around(level, a, ctx)) {
    return ctx->splice_link && ctx->splice_cell ? -2 : -1;
  }
  int edges = 0;
  for (plexa_node_list *c = *ctx->splice_link; c && c != ctx->splice_next; c = c->next) {
    edges += list_length(c->node->pred) + list_length(c->node->succ);
  }
  if (edges > a.ends_capacity) {
    free(a.ends);
    free(a.merge);
    a.ends = static_cast<int64_t *>(malloc(sizeof(int64_t) * static_cast<size_t>(edges)));
    a.merge = static_cast<int64_t *>(malloc(sizeof(int64_t) * static_cast<size_t>(edges)));
    a.ends_capacity = a.ends && a.merge ? edges : 0;
    if (!a.ends_capacity) {
      return -2;
    }
  }
  int64_t total = 0;
  for (int side = 0; side < 2; side++) {
    const int other_level = side == 0 ? level - 1 : level + 1;
    if (side == 0 ? level == 0 : level > ctx->last_level) {
      continue;
    }
    int m = 0, place = 0;
    for (plexa_node_list *c = *ctx->splice_link; c && c != ctx->splice_next; c = c->next, place++) {
      for (const plexa_adjacency_edge *e = side == 0 ? c->node->pred : c->node->succ; e;
           e = e->next) {
        const plexa_node *other = side == 0 ? e->edge->start : e->edge->end;
        if (other->depth != other_level) {
          continue;
        }
        if (other->position < 0 || other->position >= a.count[side] ||
            a.nodes[side][other->position] != other) {
          return -1;
        }
        // Sorted by place, then by the other end: pairs out of order in the
        // other end are the crossings (equal places or ends never cross).
        a.ends[m++] = static_cast<int64_t>(place) << 32 | static_cast<int64_t>(other->position);
      }
    }
    std::sort(a.ends, a.ends + m);
    for (int i = 0; i < m; i++) {
      a.ends[i] &= 0xffffffff;
    }
    total += inversions(a.ends, a.merge, m);
  }
  return total;
}

// Where a leader's group goes in: the link that points at the leader's cell
// and the level's length without the group. The expansion walks the level
// anyway, so the splices need neither search the cell nor count the level
// again (each would be a walk of the whole level per group). Both
// arrangements collect the same members, so they are counted once.
struct group_place {
  plexa_node_list **link;
  int length;
  int members = -1;
};

int list_cells(const plexa_node_list *head) {
  int n = 0;
  for (; head; head = head->next) {
    n++;
  }
  return n;
}

// plexa_splice_group with the leader's cell known.
void splice_at(int level, const group_place &at, plexa_context *ctx) {
  plexa_depth_entry *entry = &ctx->work_levels[level];
  plexa_node_list *cell = *at.link;
  ctx->splice_link = at.link;
  ctx->splice_cell = cell;
  ctx->splice_next = cell->next;
  if (ctx->expand_left_head) {
    *at.link = ctx->expand_left_head;
    ctx->expand_left_tail->next = cell;
  }
  if (ctx->expand_right_head) {
    cell->next = ctx->expand_right_head;
    ctx->expand_right_tail->next = ctx->splice_next;
  }
  entry->count = at.length + at.members;
}

// plexa_unsplice_group after splice_at.
void unsplice_at(int level, const group_place &at, plexa_context *ctx) {
  *ctx->splice_link = ctx->splice_cell;
  ctx->splice_cell->next = ctx->splice_next;
  ctx->work_levels[level].count = at.length;
}

int expand_group(int level, plexa_node *v, group_place at, around_level &around,
                 plexa_context *ctx) {
  auto arrange = [&](int mirrored_arrangement) {
    if (!build_arrangement(v, mirrored_arrangement, ctx)) {
      return 0;
    }
    if (at.members < 0) {
      at.members = list_cells(ctx->expand_left_head) + list_cells(ctx->expand_right_head);
    }
    return 1;
  };
  v->succ = v->save_succ;
  v->pred = v->save_pred;
  v->out_degree = list_length(v->succ);
  v->in_degree = list_length(v->pred);
  const plexa_connection *c = v->connection;
  int mirrored;
  if (c->left_side == 1) {
    mirrored = 0;
  } else if (c->left_side == 2 || c->right_side == 1) {
    mirrored = 1;
  } else if (c->right_side == 2) {
    mirrored = 0;
  } else {
    // Free sides: the arrangement with fewer crossings, the mirrored one on a tie.
    // The crossings of the group's own edges decide as the crossings
    // around the level would; the full count only where they cannot tell.
    if (!arrange(0)) {
      return 0;
    }
    splice_at(level, at, ctx);
    int64_t normal = group_crossings(level, around, ctx);
    const int full = normal == -1;
    if (full) {
      normal = crossings_around(level, ctx);
    }
    unsplice_at(level, at, ctx);
    if (normal < 0 || !arrange(1)) {
      return 0;
    }
    splice_at(level, at, ctx);
    int64_t mirror = full ? crossings_around(level, ctx) : group_crossings(level, around, ctx);
    if (mirror == -1 && !full) {
      // Cannot happen: both arrangements have the same ends.
      unsplice_at(level, at, ctx);
      if (!arrange(0)) {
        return 0;
      }
      splice_at(level, at, ctx);
      normal = crossings_around(level, ctx);
      unsplice_at(level, at, ctx);
      if (normal < 0 || !arrange(1)) {
        return 0;
      }
      splice_at(level, at, ctx);
      mirror = crossings_around(level, ctx);
    }
    if (mirror < 0) {
      return 0;
    }
    if (normal < mirror) {
      unsplice_at(level, at, ctx);
      if (!arrange(0)) {
        return 0;
      }
      splice_at(level, at, ctx);
    }
    return 1;
  }
  if (!arrange(mirrored)) {
    return 0;
  }
  splice_at(level, at, ctx);
  return 1;
}

// ---------------------------------------------------------------------------
// Chains.

plexa_node *chain_step(const plexa_node *node, int direction) {
  return direction == PLEXA_CHAIN_FORWARD ? node->succ->edge->end : node->pred->edge->start;
}

// A chain moves one level on with every step; anything else ends it (and so
// every walk along chains ends).
int moves_on(const plexa_node *from, const plexa_node *to, int direction) {
  return direction == PLEXA_CHAIN_FORWARD ? to->depth > from->depth : to->depth < from->depth;
}

int adjacent_links(const plexa_node *a, const plexa_node *b) {
  return plexa_is_chain_link(a) && plexa_is_chain_link(b) &&
         (a->position - b->position == 1 || b->position - a->position == 1);
}

int opposite(const plexa_node *a, const plexa_node *b, const plexa_node *na, const plexa_node *nb) {
  return (a->position < b->position && na->position > nb->position) ||
         (a->position > b->position && na->position < nb->position);
}

plexa_node_list *find_cell(plexa_node_list *order, const plexa_node *node) {
  for (; order; order = order->next) {
    if (order->node == node) {
      return order;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Clusters.

plexa_node *innermost_cluster(plexa_node *node) {
  if (is_cluster(node)) {
    return node;
  }
  for (plexa_node *x = node->root; x; x = x->root) {
    if (is_cluster(x)) {
      return x;
    }
  }
  return nullptr;
}

void add_to_clusters(plexa_node *v, plexa_vnode_tp_t *clusters, int64_t *sum, int64_t *cnt) {
  const int k_count = plexa_vnode_tp_size(clusters);
  for (plexa_node *x = v->root; x; x = x->root) {
    if (x == v || !is_cluster(x)) {
      continue;
    }
    const int k = x->marked_2;
    if (k >= 0 && k < k_count && plexa_vnode_tp_get(clusters, k) == x) {
      sum[k] += v->position;
      cnt[k] += 1;
    }
  }
}

// ---------------------------------------------------------------------------
// Same-level edges.

int passable_between(const plexa_node *node, int manhattan) {
  if (!node->dummy_node || node->anchor_dummy || node->connection) {
    return 0;
  }
  const int in = list_length(node->pred), out = list_length(node->succ);
  if ((in == 0 && out == 0) || (in == 1 && out == 1)) {
    return 1;
  }
  return manhattan == 1 && ((in == 2 && out == 0) || (in == 0 && out == 2));
}

int connection_free_for(const plexa_node *node, const plexa_node *other) {
  const plexa_connection *c = node->connection;
  return !c || (c->left_node != other && !c->right_node);
}

// s and t share a level and only passable dummies lie between them.
int only_dummies_between(const plexa_node_list *order, const plexa_node *s, const plexa_node *t,
                         int manhattan) {
  const plexa_node *second = nullptr;
  for (; order; order = order->next) {
    if (!second) {
      if (order->node == s) {
        second = t;
      } else if (order->node == t) {
        second = s;
      }
      continue;
    }
    if (order->node == second) {
      return 1;
    }
    if (!passable_between(order->node, manhattan)) {
      return 0;
    }
  }
  return 0;
}

int connect_near(plexa_node *node, plexa_node *other, plexa_edge *edge, plexa_context *ctx) {
  if (node->connection) {
    node->connection->right_node = other;
    node->connection->right_edge = edge;
    return 1;
  }
  plexa_connection *c = plexa_connection_create(node, ctx);
  if (!c) {
    return 0;
  }
  c->left_node = other;
  c->left_edge = edge;
  return 1;
}

// 1 merged, 0 not mergeable, -1 failure.
int merge_into_near_edge(plexa_node *v, plexa_context *ctx) {
  if (v->anchor_dummy || v->connection || v->succ || !v->pred || !v->pred->next ||
      v->pred->next->next) {
    return 0;
  }
  plexa_edge *e1 = v->pred->edge, *e2 = v->pred->next->edge;
  if (e1->arrow_style[0] != 0 || e2->arrow_style[0] != 0) {
    return 0;
  }
  plexa_node *s1 = e1->start, *s2 = e2->start;
  if (s1 == s2 || s1->depth != s2->depth || s1->depth < 0 || s1->depth > ctx->last_level + 1) {
    return 0;
  }
  if (!only_dummies_between(ctx->levels[s1->depth].order, s1, s2, ctx->top_graph->manhattan)) {
    return 0;
  }
  if (!connection_free_for(s1, s2) || !connection_free_for(s2, s1)) {
    return 0;
  }
  plexa_edge_unlink(e1, ctx);
  plexa_edge_unlink(e2, ctx);
  e1->is_invisible = PLEXA_EDGE_PLACED;
  e2->is_invisible = PLEXA_EDGE_PLACED;
  s1->out_degree--;
  s2->out_degree--;
  e1->end = s2;
  e1->arrow_style[0] = e2->arrow_style[1];
  e1->arrow_size[0] = e2->arrow_size[1];
  if (!connect_near(s1, s2, e1, ctx) || !connect_near(s2, s1, e1, ctx)) {
    return -1;
  }
  v->in_degree = v->out_degree = 0;
  v->width = v->height = 0;
  v->x_loc = v->y_loc = 0;
  v->root = nullptr;
  if (v->depth >= 0 && v->depth <= ctx->last_level + 1) {
    plexa_depth_entry *entry = &ctx->levels[v->depth];
    for (plexa_node_list **link = &entry->order; *link; link = &(*link)->next) {
      if ((*link)->node == v) {
        *link = (*link)->next;
        entry->count--;
        break;
      }
    }
  }
  return 1;
}

int cascade_on_arrays = 1;

// ---------------------------------------------------------------------------
// The down steps after an expanded level, on arrays.
//
// After the groups of level L are expanded, down steps run from L on while
// they answer 1. Each step weighs level l + 1 against level l, sorts it,
// and counts the pair l / l + 1 (bounded, without invisible edges) and,
// when it keeps the order, the pair l + 1 / l + 2. On the lists every count
// also sorts the pair's adjacency lists by the positions it counted with;
// a later count of the same pair gives the same lists as if it had been the
// only one, since the edges between one pair of nodes keep their order
// through every count (their order in the source's successor list). So the
// steps here run on copies of the levels and pairs, remember for every pair
// the orders of its last count (a rejected order too), and at the end sort
// each such pair's lists once by those orders and write the new level
// orders into the cells. The weights read the predecessor lists in the
// order the last count of their pair left them: by the position of the
// source in the level above, then by the edge's place in its source's
// successor list.
//
// The copy holds when every edge of a pair is in the successor list of its
// source on the upper level and in the predecessor list of its target on
// the lower one, once each; otherwise, and for levels with horizontal
// orders, the steps from there on run on the lists (after the copy is
// written back), as they would have.
//
// The copy outlives one expanded level. The cascades of a graph with many
// levels of groups run far down, and each would otherwise load the same
// pairs again. Expanding the groups of level L changes only level L and
// the pairs L - 1 and L (their edges move from the leaders to the members);
// it reads the orders of L - 1 .. L + 1 and the lists of those two pairs.
// So before the expansion of L the copy writes exactly those back; after
// it the copy drops the levels up to L and their pairs (none is read
// again: the cascades only go down) and keeps the rest, whose lists change
// only by the copy's own write-backs. A kept pair written back still
// describes its lists: writing back permutes the edges within each list,
// and the edges between one pair of nodes keep their order, which is all
// the ties tell apart. The rest is written back at the end, or before the
// lists take over.
struct cascade_pair {
  bool loaded = false, owed = false;
  // Entries of the lower level's predecessor lists, by lower id, in list
  // order at load: pred_first[w] .. pred_first[w + 1].
  int *pred_first = nullptr;
  int *pred_src = nullptr; // upper id
  int *pred_tie = nullptr; // the edge's place in its source's successor list
  int *pred_anchor = nullptr;
  unsigned char *pred_visible = nullptr;
  plexa_edge **pred_edge = nullptr;
  plexa_adjacency_edge **pred_cell = nullptr;
  // The upper level's successor lists, by upper id.
  int *succ_first = nullptr;
  int *succ_tgt = nullptr; // lower id
  int *succ_tie = nullptr;
  plexa_edge **succ_edge = nullptr;
  plexa_adjacency_edge **succ_cell = nullptr;
  int entries = 0;
  // The orders (ids by place) of the pair's last count.
  int *owed_upper = nullptr, *owed_lower = nullptr;

  void release() {
    free(pred_first);
    free(pred_src);
    free(pred_tie);
    free(pred_anchor);
    free(pred_visible);
    free(pred_edge);
    free(pred_cell);
    free(succ_first);
    free(succ_tgt);
    free(succ_tie);
    free(succ_edge);
    free(succ_cell);
    free(owed_upper);
    free(owed_lower);
    *this = cascade_pair();
  }
};

struct cascade_level {
  bool loaded = false, moved = false;
  // `position` of the level's nodes holds their ids (what loading a pair
  // looks nodes up by); written backs and the expansion number them else.
  bool ids = false;
  int n = 0;
  plexa_node **node = nullptr; // by id (the place at load)
  int *order = nullptr;        // ids by place
  int *place = nullptr;        // places by id
  int *in_degree = nullptr, *component = nullptr;

  void release() {
    free(node);
    free(order);
    free(place);
    free(in_degree);
    free(component);
    *this = cascade_level();
  }
};

struct weight_item {
  int component;
  float weight;
  int id;
};

// plexa_compare_weight on items.
inline int compare_items(const weight_item *a, const weight_item *b) {
  if (a->component != b->component) {
    return a->component < b->component ? -1 : 1;
  }
  if (a->weight == 0.0f || b->weight == 0.0f) {
    return 0;
  }
  if (a->weight < b->weight) {
    return -1;
  }
  return a->weight > b->weight ? 1 : 0;
}

// A predecessor entry by its place in the sorted list: (place above, tie)
// and the entry.
struct end_key {
  int64_t key;
  int entry;
};

inline bool operator<(const end_key &a, const end_key &b) { return a.key < b.key; }

struct cascade {
  plexa_context *ctx;
  int levels;
  cascade_level *level = nullptr;
  cascade_pair *pair = nullptr; // pair p: levels p and p + 1
  // Scratch: items, keys of one node's entries, the new order.
  weight_item *items = nullptr, *item_buffer = nullptr;
  int *new_order = nullptr;
  int width_capacity = 0;
  end_key *keys = nullptr;
  int key_capacity = 0;

  explicit cascade(plexa_context *c) : ctx(c), levels(c->last_level + 2) {}
  cascade(const cascade &) = delete;
  cascade &operator=(const cascade &) = delete;
  ~cascade() {
    if (level) {
      for (int l = 0; l < levels; l++) {
        level[l].release();
      }
    }
    if (pair) {
      for (int p = 0; p < levels; p++) {
        pair[p].release();
      }
    }
    free(level);
    free(pair);
    free(items);
    free(item_buffer);
    free(new_order);
    free(keys);
  }

  int start() {
    level = static_cast<cascade_level *>(calloc(static_cast<size_t>(levels), sizeof(cascade_level)));
    pair = static_cast<cascade_pair *>(calloc(static_cast<size_t>(levels), sizeof(cascade_pair)));
    return level && pair;
  }

  int reserve_keys(int n) {
    if (n <= key_capacity) {
      return 1;
    }
    free(keys);
    keys = static_cast<end_key *>(malloc(sizeof(end_key) * static_cast<size_t>(n)));
    key_capacity = keys ? n : 0;
    return keys != nullptr;
  }

  // Numbers the level's nodes by their ids in `position` (the steps on the
  // lists renumber whatever they read, so nothing reads these).
  int load_level(int l) {
    cascade_level &lv = level[l];
    if (lv.loaded) {
      if (!lv.ids) {
        for (int i = 0; i < lv.n; i++) {
          lv.node[i]->position = i;
        }
        lv.ids = true;
      }
      return 1;
    }
    plexa_node_list *order = ctx->work_levels[l].order;
    const int n = plexa_level_length(order);
    const size_t m = static_cast<size_t>(n ? n : 1);
    lv.node = static_cast<plexa_node **>(malloc(sizeof(plexa_node *) * m));
    lv.order = static_cast<int *>(malloc(sizeof(int) * m));
    lv.place = static_cast<int *>(malloc(sizeof(int) * m));
    lv.in_degree = static_cast<int *>(malloc(sizeof(int) * m));
    lv.component = static_cast<int *>(malloc(sizeof(int) * m));
    if (!lv.node || !lv.order || !lv.place || !lv.in_degree || !lv.component) {
      return 0;
    }
    int i = 0;
    for (plexa_node_list *c = order; c; c = c->next, i++) {
      plexa_node *node = c->node;
      lv.node[i] = node;
      lv.order[i] = i;
      lv.place[i] = i;
      lv.in_degree[i] = node->in_degree;
      lv.component[i] = node->marked_2;
      node->position = i;
    }
    lv.n = n;
    lv.loaded = true;
    lv.ids = true;
    if (n > width_capacity) {
      free(items);
      free(item_buffer);
      free(new_order);
      items = static_cast<weight_item *>(malloc(sizeof(weight_item) * m));
      item_buffer = static_cast<weight_item *>(malloc(sizeof(weight_item) * m));
      new_order = static_cast<int *>(malloc(sizeof(int) * m));
      width_capacity = items && item_buffer && new_order ? n : 0;
      if (!width_capacity) {
        return 0;
      }
    }
    return 1;
  }

  // The id of a node of a loaded level, or -1.
  int id_in(int l, const plexa_node *node) const {
    const cascade_level &lv = level[l];
    if (node->depth != l || node->position < 0 || node->position >= lv.n ||
        lv.node[node->position] != node) {
      return -1;
    }
    return node->position;
  }

  // 1 loaded, 0 the pair does not fit the copy, -1 out of memory.
  //
  // The successor lists of the upper level are read with their edges (the
  // edge's ends, anchor and line style); the predecessor lists of the lower
  // level only for their cells and edge pointers. Matching the two sides by
  // edge, node by node (the successor entries grouped by their target),
  // then checks that every edge is in both once and ends at the node whose
  // predecessor list holds it, and the matched successor entry tells the
  // predecessor entry its source: no edge record is read twice.
  int load_pair(int p) {
    cascade_pair &pr = pair[p];
    if (pr.loaded) {
      return 1;
    }
    if (!load_level(p) || !load_level(p + 1)) {
      return -1;
    }
    const cascade_level &up = level[p], &low = level[p + 1];
    // (edge, entry, id of the node whose list holds it) of both sides.
    struct edge_entry {
      const plexa_edge *edge;
      int index;
      int owner;
    };
    edge_entry *by_pred = nullptr, *by_succ = nullptr, *by_target = nullptr;
    int *succ_anchor = nullptr, *bucket_first = nullptr;
    unsigned char *succ_visible = nullptr;
    auto done = [&](int r) {
      free(by_pred);
      free(by_succ);
      free(by_target);
      free(bucket_first);
      free(succ_anchor);
      free(succ_visible);
      if (r != 1) {
        pr.release();
      }
      return r;
    };
    // The predecessor side, sized by the in-degrees; a list longer than its
    // node's degree sends the walk round again with the lists' lengths.
    int64_t room = 0;
    for (int i = 0; i < low.n; i++) {
      room += low.in_degree[i] > 0 ? low.in_degree[i] : 0;
    }
    pr.pred_first = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(low.n + 1)));
    if (!pr.pred_first) {
      return done(-1);
    }
    int entries = -1;
    for (int round = 0; round < 2 && entries < 0; round++) {
      if (round == 1) {
        room = 0;
        for (int i = 0; i < low.n; i++) {
          room += list_length(low.node[i]->pred);
        }
      }
      if (room > INT32_MAX - 1) {
        return done(0);
      }
      const size_t e = static_cast<size_t>(room ? room : 1);
      free(pr.pred_edge);
      free(pr.pred_cell);
      free(by_pred);
      pr.pred_edge = static_cast<plexa_edge **>(malloc(sizeof(plexa_edge *) * e));
      pr.pred_cell = static_cast<plexa_adjacency_edge **>(malloc(sizeof(plexa_adjacency_edge *) * e));
      by_pred = static_cast<edge_entry *>(malloc(sizeof(edge_entry) * e));
      if (!pr.pred_edge || !pr.pred_cell || !by_pred) {
        return done(-1);
      }
      int k = 0;
      bool fits = true;
      for (int i = 0; i < low.n && fits; i++) {
        pr.pred_first[i] = k;
        for (plexa_adjacency_edge *a = low.node[i]->pred; a; a = a->next, k++) {
          if (k == room) {
            fits = false;
            break;
          }
          pr.pred_edge[k] = a->edge;
          pr.pred_cell[k] = a;
          by_pred[k] = edge_entry{a->edge, k, i};
        }
      }
      if (fits) {
        pr.pred_first[low.n] = k;
        entries = k;
      }
    }
    if (entries < 0) {
      return done(0); // cannot happen: the second round had the lengths
    }
    const size_t e = static_cast<size_t>(entries ? entries : 1);
    pr.pred_src = static_cast<int *>(malloc(sizeof(int) * e));
    pr.pred_tie = static_cast<int *>(malloc(sizeof(int) * e));
    pr.pred_anchor = static_cast<int *>(malloc(sizeof(int) * e));
    pr.pred_visible = static_cast<unsigned char *>(malloc(e));
    pr.succ_first = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(up.n + 1)));
    pr.succ_tgt = static_cast<int *>(malloc(sizeof(int) * e));
    pr.succ_tie = static_cast<int *>(malloc(sizeof(int) * e));
    pr.succ_edge = static_cast<plexa_edge **>(malloc(sizeof(plexa_edge *) * e));
    pr.succ_cell = static_cast<plexa_adjacency_edge **>(malloc(sizeof(plexa_adjacency_edge *) * e));
    pr.owed_upper = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(up.n ? up.n : 1)));
    pr.owed_lower = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(low.n ? low.n : 1)));
    by_succ = static_cast<edge_entry *>(malloc(sizeof(edge_entry) * e));
    succ_anchor = static_cast<int *>(malloc(sizeof(int) * e));
    succ_visible = static_cast<unsigned char *>(malloc(e));
    if (!pr.pred_src || !pr.pred_tie || !pr.pred_anchor || !pr.pred_visible || !pr.succ_first ||
        !pr.succ_tgt || !pr.succ_tie || !pr.succ_edge || !pr.succ_cell || !pr.owed_upper ||
        !pr.owed_lower || !by_succ || !succ_anchor || !succ_visible) {
      return done(-1);
    }
    int k = 0;
    for (int i = 0; i < up.n; i++) {
      pr.succ_first[i] = k;
      int place = 0;
      for (plexa_adjacency_edge *a = up.node[i]->succ; a; a = a->next, k++, place++) {
        if (k == entries) {
          return done(0); // more edges on this side
        }
        plexa_edge *edge = a->edge;
        const int t = edge->start == up.node[i] ? id_in(p + 1, edge->end) : -1;
        if (t < 0) {
          return done(0);
        }
        pr.succ_tgt[k] = t;
        pr.succ_tie[k] = place;
        pr.succ_edge[k] = edge;
        pr.succ_cell[k] = a;
        succ_anchor[k] = edge->anchor;
        succ_visible[k] = edge->line_style != PLEXA_LINE_INVISIBLE;
        by_succ[k] = edge_entry{edge, k, i};
      }
    }
    if (k != entries) {
      return done(0);
    }
    pr.succ_first[up.n] = k;
    // The successor entries by their target (in entry order within one
    // target); then the edges into each lower node must be the same on
    // both sides, each once.
    bucket_first = static_cast<int *>(calloc(static_cast<size_t>(low.n) + 1, sizeof(int)));
    by_target = static_cast<edge_entry *>(malloc(sizeof(edge_entry) * e));
    if (!bucket_first || !by_target) {
      return done(-1);
    }
    for (int j = 0; j < entries; j++) {
      bucket_first[pr.succ_tgt[j] + 1]++;
    }
    for (int w = 0; w < low.n; w++) {
      bucket_first[w + 1] += bucket_first[w];
    }
    for (int j = 0; j < entries; j++) {
      by_target[bucket_first[pr.succ_tgt[j]]++] = by_succ[j];
    }
    for (int w = low.n; w > 0; w--) {
      bucket_first[w] = bucket_first[w - 1];
    }
    bucket_first[0] = 0;
    for (int w = 0; w < low.n; w++) {
      const int lo = pr.pred_first[w], m = pr.pred_first[w + 1] - lo;
      if (bucket_first[w + 1] - bucket_first[w] != m) {
        return done(0); // an edge on one side only
      }
      edge_entry *d = by_pred + lo, *u = by_target + bucket_first[w];
      if (m > 1) {
        sort_by_edge(d, m);
        sort_by_edge(u, m);
      }
      for (int i = 0; i < m; i++) {
        if (d[i].edge != u[i].edge || (i > 0 && d[i].edge == d[i - 1].edge)) {
          return done(0); // an edge on one side only, or twice
        }
        pr.pred_src[d[i].index] = u[i].owner;
        pr.pred_tie[d[i].index] = pr.succ_tie[u[i].index];
        pr.pred_anchor[d[i].index] = succ_anchor[u[i].index];
        pr.pred_visible[d[i].index] = succ_visible[u[i].index];
      }
    }
    pr.entries = entries;
    pr.loaded = true;
    return done(1);
  }

  // The positions (at `place`) of the ends of the lower node w's entries,
  // in list order (by the upper place, then the tie), as keys place << 32 |
  // tie, into keys[0 .. count). visible_only leaves out invisible edges.
  int sorted_ends(const cascade_pair &pr, const int *upper_place, int w, bool visible_only) {
    int m = 0;
    for (int k = pr.pred_first[w]; k < pr.pred_first[w + 1]; k++) {
      if (visible_only && !pr.pred_visible[k]) {
        continue;
      }
      keys[m++] = end_key{static_cast<int64_t>(upper_place[pr.pred_src[k]]) << 32 |
                              static_cast<int64_t>(pr.pred_tie[k]),
                          k};
    }
    sort_keys(m);
    return m;
  }

  // Crossings of pair p with the lower level in `lower_order` and the upper
  // level in its current order.
  int64_t count(int p, const int *lower_order, bool visible_only) {
    const cascade_pair &pr = pair[p];
    const cascade_level &up = level[p], &low = level[p + 1];
    if (up.n == 0 || low.n == 0) {
      return 0;
    }
    return plexa_cross_tree::run(ctx->cross_tree, up.n, pr.entries, [&](auto &walk) -> int64_t {
      int64_t crossings = 0;
      for (int i = 0; i < low.n; i++) {
        const int m = sorted_ends(pr, up.place, lower_order[i], visible_only);
        for (int j = 0; j < m; j++) {
          crossings += walk.insert(static_cast<unsigned>(keys[j].key >> 32));
        }
      }
      return crossings;
    });
  }

  // The weight of lower node w from its predecessors (plexa_set_level_weights
  // for a down step): the level above numbered from 1, w's own level from 0.
  float weight(int p, int w, int crossing_weight) {
    const cascade_pair &pr = pair[p];
    const cascade_level &up = level[p], &low = level[p + 1];
    const int m = sorted_ends(pr, up.place, w, false);
    const int in_degree = low.in_degree[w];
    auto position = [this](int j) { return static_cast<int>(keys[j].key >> 32) + 1; };
    auto bary = [&]() -> float {
      if (in_degree == 0) {
        return 0.0f;
      }
      float sum = 0.0f;
      for (int j = 0; j < m; j++) {
        sum = static_cast<float>(sum + (512.0 * position(j) - pr.pred_anchor[keys[j].entry]));
      }
      return static_cast<float>(sum / (in_degree * 512.0));
    };
    auto median = [&]() -> float {
      if (in_degree <= 0 || m == 0) {
        return static_cast<float>(low.place[w]);
      }
      if (in_degree == 1) {
        return static_cast<float>(position(0)) +
               static_cast<float>(pr.pred_anchor[keys[0].entry]) / 512.0f;
      }
      if (m == 2 || (in_degree == 2 && m >= 2)) {
        return static_cast<float>(position(0) + position(1)) * 0.5f;
      }
      if (m == 1) {
        return static_cast<float>(position(0));
      }
      if (m & 1) {
        return static_cast<float>(position(m / 2));
      }
      const int h = m / 2;
      const float lo = static_cast<float>(position(h - 1));
      const float hi = static_cast<float>(position(h));
      const float left = lo - static_cast<float>(position(0));
      const float right = static_cast<float>(position(m - 1)) - hi;
      if (left + right == 0.0f) {
        return (lo + hi) / 2.0f;
      }
      return (lo * right + hi * left) / (left + right);
    };
    switch (crossing_weight) {
    case 1:
      return median();
    case 2: {
      const double b = bary();
      const double md = median();
      return static_cast<float>(b + md / 10000.0);
    }
    case 3: {
      const double b = bary();
      const double md = median();
      return static_cast<float>(md + b / 10000.0);
    }
    default:
      return bary();
    }
  }

  void owe(int p, const int *upper_order, const int *lower_order) {
    cascade_pair &pr = pair[p];
    memcpy(pr.owed_upper, upper_order, sizeof(int) * static_cast<size_t>(level[p].n));
    memcpy(pr.owed_lower, lower_order, sizeof(int) * static_cast<size_t>(level[p + 1].n));
    pr.owed = true;
  }

  // Room to count pair p: keys for the longest predecessor list of its
  // lower level and the tree for its upper level. 0 when out of memory.
  int prepare_count(int p) {
    const cascade_pair &pr = pair[p];
    int widest = 1;
    for (int w = 0; w < level[p + 1].n; w++) {
      const int d = pr.pred_first[w + 1] - pr.pred_first[w];
      widest = d > widest ? d : widest;
    }
    return reserve_keys(widest) && plexa_cross_tree_reserve(ctx, level[p].n);
  }

  // The full counts of the pairs around an expanded level L, stored as the
  // lists' counts would store them: 1 done, 0 the copy does not hold there
  // or memory ran out (nothing counted; the lists count).
  int recount_around(int l) {
    const int above = l > 0, below = l <= ctx->last_level;
    if ((above && load_pair(l - 1) != 1) || (below && load_pair(l) != 1) ||
        (above && !prepare_count(l - 1)) || (below && !prepare_count(l))) {
      return 0;
    }
    plexa_depth_entry *work = ctx->work_levels;
    if (above) {
      work[l - 1].crossings = count(l - 1, level[l].order, false);
      owe(l - 1, level[l - 1].order, level[l].order);
    }
    if (below) {
      work[l].crossings = count(l, level[l + 1].order, false);
      owe(l, level[l].order, level[l + 1].order);
    }
    return 1;
  }

  // plexa_reorder_level_down(l) on the copy: 1 changed, 0 unchanged or
  // rejected, -1 out of memory, -2 the copy does not hold here.
  int step(int l) {
    if (ctx->work_levels[l + 1].has_horizontal_order) {
      return -2;
    }
    int r = load_pair(l);
    if (r <= 0) {
      return r < 0 ? -1 : -2;
    }
    const int below = l + 1 <= ctx->last_level;
    if (below && (r = load_pair(l + 1)) <= 0) {
      return r < 0 ? -1 : -2;
    }
    cascade_level &moved = level[l + 1];
    const int n = moved.n;
    if (!prepare_count(l) || (below && !prepare_count(l + 1))) {
      return -1;
    }
    const int crossing_weight = ctx->top_graph->crossing_weight;
    for (int i = 0; i < n; i++) {
      const int w = moved.order[i];
      items[i] = weight_item{moved.component[w], weight(l, w, crossing_weight), w};
    }
    int ordered = 1;
    for (int i = 0; i + 1 < n; i++) {
      if (compare_items(&items[i], &items[i + 1]) > 0) {
        ordered = 0;
        break;
      }
    }
    if (ordered) {
      return 0;
    }
    plexa_sort_array(items, n, item_buffer, compare_items);
    for (int i = 0; i < n; i++) {
      new_order[i] = items[i].id;
    }
    plexa_depth_entry *work = ctx->work_levels;
    const int64_t stored = work[l].crossings;
    const int64_t c = count(l, new_order, true);
    owe(l, level[l].order, new_order);
    if (c > stored) {
      return 0;
    }
    memcpy(moved.order, new_order, sizeof(int) * static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
      moved.place[moved.order[i]] = i;
    }
    moved.moved = true;
    int changed = c != stored || !ctx->top_graph->fast_crossing_phase2;
    work[l].crossings = c;
    if (below) {
      const int64_t c2 = count(l + 1, level[l + 2].order, false);
      owe(l + 1, moved.order, level[l + 2].order);
      if (c2 != work[l + 1].crossings) {
        changed = 1;
      }
      work[l + 1].crossings = c2;
    }
    return changed;
  }

  // Sorts the lists of pair p by the orders of its last count and numbers
  // its levels as that count did, when it was counted since it was last
  // written. 1, or 0 when out of memory.
  int write_pair(int p) {
    cascade_pair &pr = pair[p];
    if (!pr.owed) {
      return 1;
    }
    cascade_level &up = level[p], &low = level[p + 1];
    int *upper_place = up.place, *lower_place = low.place;
    // The places of the owed orders, in the levels' scratch of places
    // (rebuilt from the current orders below).
    for (int i = 0; i < up.n; i++) {
      upper_place[pr.owed_upper[i]] = i;
    }
    for (int i = 0; i < low.n; i++) {
      lower_place[pr.owed_lower[i]] = i;
    }
    int widest = 1;
    for (int i = 0; i < up.n; i++) {
      const int d = pr.succ_first[i + 1] - pr.succ_first[i];
      widest = d > widest ? d : widest;
    }
    for (int i = 0; i < low.n; i++) {
      const int d = pr.pred_first[i + 1] - pr.pred_first[i];
      widest = d > widest ? d : widest;
    }
    if (!reserve_keys(widest)) {
      return 0;
    }
    for (int w = 0; w < low.n; w++) {
      const int first = pr.pred_first[w], m = pr.pred_first[w + 1] - first;
      for (int j = 0; j < m; j++) {
        keys[j] = end_key{static_cast<int64_t>(upper_place[pr.pred_src[first + j]]) << 32 |
                              static_cast<int64_t>(pr.pred_tie[first + j]),
                          first + j};
      }
      sort_keys(m);
      for (int j = 0; j < m; j++) {
        pr.pred_cell[first + j]->edge = pr.pred_edge[keys[j].entry];
      }
    }
    for (int u = 0; u < up.n; u++) {
      const int first = pr.succ_first[u], m = pr.succ_first[u + 1] - first;
      for (int j = 0; j < m; j++) {
        keys[j] = end_key{static_cast<int64_t>(lower_place[pr.succ_tgt[first + j]]) << 32 |
                              static_cast<int64_t>(pr.succ_tie[first + j]),
                          first + j};
      }
      sort_keys(m);
      for (int j = 0; j < m; j++) {
        pr.succ_cell[first + j]->edge = pr.succ_edge[keys[j].entry];
      }
    }
    for (int i = 0; i < up.n; i++) {
      up.node[pr.owed_upper[i]]->position = i;
    }
    for (int i = 0; i < low.n; i++) {
      low.node[pr.owed_lower[i]]->position = i;
    }
    for (int i = 0; i < up.n; i++) {
      upper_place[up.order[i]] = i;
    }
    for (int i = 0; i < low.n; i++) {
      lower_place[low.order[i]] = i;
    }
    pr.owed = false;
    up.ids = low.ids = false;
    return 1;
  }

  // Writes level l's order into its cells when a step moved it.
  void write_level(int l) {
    cascade_level &lv = level[l];
    if (!lv.moved) {
      return;
    }
    int i = 0;
    for (plexa_node_list *c = ctx->work_levels[l].order; c; c = c->next) {
      c->node = lv.node[lv.order[i++]];
    }
    lv.moved = false;
  }

  // Everything counted or moved on the copy, into the lists.
  int write_back() {
    for (int p = 0; p < levels; p++) {
      if (!write_pair(p)) {
        return 0;
      }
    }
    for (int l = 0; l < levels; l++) {
      write_level(l);
    }
    return 1;
  }

  // What the expansion of level l reads: the orders of l - 1 .. l + 1 and
  // the lists of the pairs l - 1 and l.
  int write_around(int l) {
    for (int p = l - 1; p <= l; p++) {
      if (p >= 0 && p < levels - 1 && !write_pair(p)) {
        return 0;
      }
    }
    for (int k = l - 1; k <= l + 1; k++) {
      if (k >= 0 && k < levels) {
        write_level(k);
      }
    }
    return 1;
  }

  // Writes back and drops the levels 0 .. l and the pairs 0 .. l (the
  // expansion of level l changed l and the pairs l - 1 and l; the others
  // are not read again).
  int drop_through(int l) {
    for (int p = 0; p <= l && p < levels; p++) {
      if (!write_pair(p)) {
        return 0;
      }
      pair[p].release();
    }
    for (int k = 0; k <= l && k < levels; k++) {
      write_level(k);
      level[k].release();
    }
    return 1;
  }

  // Writes everything back and drops the whole copy (before the lists take
  // over).
  int drop_all() {
    if (!write_back()) {
      return 0;
    }
    for (int p = 0; p < levels; p++) {
      pair[p].release();
      level[p].release();
    }
    return 1;
  }

  // A new cascade: the expansion may have numbered any kept level.
  void begin() {
    for (int l = 0; l < levels; l++) {
      level[l].ids = false;
    }
  }

  void sort_keys(int m) {
    if (m <= 16) {
      for (int i = 1; i < m; i++) {
        const end_key x = keys[i];
        int j = i;
        while (j > 0 && x < keys[j - 1]) {
          keys[j] = keys[j - 1];
          j--;
        }
        keys[j] = x;
      }
    } else {
      std::sort(keys, keys + m);
    }
  }
};

} // namespace

// ---------------------------------------------------------------------------

int plexa_exchange_leaf_neighbors(plexa_context *ctx) {
  int any;
  do {
    any = 0;
    for (int level = 0; level <= ctx->last_level + 1; level++) {
      while (leaf_pass(ctx->work_levels[level].order)) {
        any = 1;
      }
    }
  } while (any);
  return 1;
}

int plexa_exchange_neighbors(int level, int mode, plexa_context *ctx) {
  plexa_depth_entry *work = ctx->work_levels;
  if (level >= 1) {
    plexa_number_level(work[level - 1].order, 1);
  }
  if (level <= ctx->last_level) {
    plexa_number_level(work[level + 1].order, 1);
  }
  // The level's own positions as well: the anchor balance compares them, and
  // an earlier refinement or a restored order may have left them stale.
  plexa_number_level(work[level].order, 1);
  plexa_node_list *prev = work[level].order;
  if (!prev) {
    return 0;
  }
  const int anchors = ctx->top_graph->crossing_anchors;
  int changed = 0;
  for (plexa_node_list *c = prev->next; c; prev = c, c = c->next) {
    plexa_node *u = prev->node, *v = c->node;
    if (u->horizontal_order > 0 || v->horizontal_order > 0) {
      continue;
    }
    const int threshold = pair_threshold(u, v, mode);
    if (threshold < 0) {
      continue;
    }
    int64_t gain = pair_gain(u, v);
    if (anchors) {
      gain -= anchor_balance(u, v, 1) + anchor_balance(u, v, 0);
    }
    if (gain > threshold) {
      swap_cells(prev, c); // u is now in c and goes on with the next pair
      changed = 1;
    }
  }
  return changed;
}

namespace {

// Whether a swap in level L can change what another pair of L decides: only
// when an edge of L's nodes, or the left neighbour of such an edge's
// connected end, lies in L itself (the level phase never leaves one).
int level_reads_itself(int level, plexa_node_list *order) {
  for (plexa_node_list *c = order; c; c = c->next) {
    for (int incoming = 1; incoming >= 0; incoming--) {
      for (const plexa_adjacency_edge *a = incoming ? c->node->pred : c->node->succ; a;
           a = a->next) {
        const plexa_node *other = incoming ? a->edge->start : a->edge->end;
        if (other->depth == level ||
            (other->connection && other->connection->left_node &&
             other->connection->left_node->depth == level)) {
          return 1;
        }
      }
    }
  }
  return 0;
}

// Level L passed again and again until a pass swaps nothing, which is what
// calling plexa_exchange_neighbors until it answers 0 does. Whether a pair
// swaps depends only on its two nodes and on the positions of the levels
// around, which stay put meanwhile; so a pass looks only at the pairs that
// changed since they were last looked at (the ones a swap touched, and the
// pair that the moving node meets next), and finds the same swaps in the
// same order. 1 something swapped, 0 nothing, -1 failure.
int settle_level(int level, int mode, exchange_scratch &s, signed char *reads_itself,
                 plexa_context *ctx) {
  plexa_depth_entry *work = ctx->work_levels;
  plexa_node_list *order = work[level].order;
  // Swaps move nodes within their levels only, so what a level's edges
  // reach stays as it is through the exchange.
  if (reads_itself[level] < 0) {
    reads_itself[level] = static_cast<signed char>(level_reads_itself(level, order));
  }
  if (reads_itself[level]) {
    int r, changed = 0;
    while ((r = plexa_exchange_neighbors(level, mode, ctx)) == 1) {
      changed = 1;
    }
    return r < 0 ? -1 : changed;
  }
  if (level >= 1) {
    plexa_number_level(work[level - 1].order, 1);
  }
  if (level <= ctx->last_level) {
    plexa_number_level(work[level + 1].order, 1);
  }
  const int n = plexa_number_level(order, 1);
  if (n < 2) {
    return 0;
  }
  if (!s.reserve_width(n)) {
    return -1;
  }
  plexa_node **a = s.nodes;
  plexa_level_to_array(order, a);
  if (!level_ends(a, n, s)) {
    return -1;
  }
  const int anchors = ctx->top_graph->crossing_anchors;
  int looks = n - 1;
  for (int i = 0; i < looks; i++) {
    s.look[i] = i;
  }
  int changed = 0;
  while (looks > 0) {
    int next_looks = 0, swapped = 0, k = 0, i = -1, carry = 0;
    for (;;) {
      if (carry) {
        i++;
      } else {
        while (k < looks && s.look[k] <= i) {
          k++;
        }
        if (k == looks) {
          break;
        }
        i = s.look[k];
      }
      carry = 0;
      if (i > n - 2) {
        break;
      }
      const int x = s.slot[i], y = s.slot[i + 1];
      if ((s.anchored[x] | s.anchored[y]) & 4) {
        continue; // a horizontal order above 0
      }
      plexa_node *u = a[i], *v = a[i + 1];
      const int threshold = pair_threshold(u, v, mode);
      if (threshold < 0) {
        continue;
      }
      int64_t gain = slot_gain(s, x, y);
      if (anchors) {
        // Pairs of anchored edges only; without any on a side its balance is 0.
        const unsigned char both = s.anchored[x] & s.anchored[y];
        if (both & 1) {
          gain -= anchor_balance(u, v, 1);
        }
        if (both & 2) {
          gain -= anchor_balance(u, v, 0);
        }
      }
      if (gain > threshold) {
        a[i] = v;
        a[i + 1] = u; // u goes on with the next pair
        s.slot[i] = y;
        s.slot[i + 1] = x;
        const int p = u->position;
        u->position = v->position;
        v->position = p;
        if (i > 0 && (next_looks == 0 || s.next_look[next_looks - 1] != i - 1)) {
          s.next_look[next_looks++] = i - 1;
        }
        if (next_looks == 0 || s.next_look[next_looks - 1] != i) {
          s.next_look[next_looks++] = i;
        }
        carry = 1;
        swapped = 1;
      }
    }
    if (!swapped) {
      break;
    }
    changed = 1;
    int *t = s.look;
    s.look = s.next_look;
    s.next_look = t;
    looks = next_looks;
  }
  if (changed) {
    plexa_array_to_level(a, order);
  }
  return changed;
}

// The pair exchange over all levels at once, on arrays: every level node
// gets an id (levels one after another, in their order at the start), and
// for each id the ids of its edges' other ends, pred ends first. Swaps keep
// the positions of the nodes (their place + 1, as each settling numbers the
// levels around) up to date, in the nodes and in `pos`; so a level's sorted
// end positions only need gathering again where a neighbour level had a swap
// that reaches them, which each level's log of swaps tells.
//
// A level that was settled and whose neighbours then had swaps can only
// have new swaps at pairs whose gain changed: both nodes of such a pair
// have an edge to a node that took part in one of those swaps (a swap of
// neighbours flips the order of just those two; the anchor balance reads
// the order of a common end and its left neighbour in the same level, which
// again only a swap of those two flips). So after the first settling, the
// first pass over a level looks only at such pairs; the passes after look
// at the pairs that the previous pass changed, as before.
//
// The index holds only when every edge of a level node ends on the level
// above (pred) or below (succ) at its place there, and every connected end
// of an anchored edge has its left neighbour in its own level; the level
// phase leaves nothing else, and otherwise the exchange settles the levels
// from the lists (settle_level).
struct pair_index {
  int levels = 0;
  int *start = nullptr;            // first id of level l; start[levels] = all ids
  plexa_node **node_of = nullptr;  // by id
  plexa_node_list **cell_at = nullptr; // by place (start[l] + index in l)
  int *id_at = nullptr;            // by place
  int *pos = nullptr;              // by id: index in its level + 1
  uint32_t *first_end = nullptr;   // by 2 id (pred), 2 id + 1 (succ); 2 ids + 1 entries
  int *end_id = nullptr;           // the other end of each edge
  // The reverse: by 2 id, the ids that have this id as a succ end (the
  // level above reads it), by 2 id + 1 those that have it as a pred end.
  uint32_t *first_reader = nullptr;
  int *reader = nullptr;
  int *end_pos = nullptr;          // sorted positions per side, valid when not dirty
  unsigned char *flags = nullptr;  // by id, see the kFlag constants
  signed char *threshold_kind = nullptr; // by id, for mode 1 (see pair_threshold)
  unsigned *touched = nullptr;     // by id: stamp of the last settling that marked it
  unsigned stamp = 0;
  // Swaps of each level as id pairs, and how far each level has read the
  // logs of the levels above and below.
  int **log = nullptr;
  size_t *log_size = nullptr, *log_capacity = nullptr;
  size_t *seen_above = nullptr, *seen_below = nullptr;
  unsigned char *settled_once = nullptr;
  int has_connection = 0; // a level node has a near-edge connection
  // The last call ended on a pass that swapped nothing (not on the cap of
  // rounds): no neighbours of any level swap under its thresholds.
  int settled_all = 0;

  static constexpr unsigned char kAnchoredIn = 1, kAnchoredOut = 2, kOrdered = 4,
                                 kDirtyIn = 8, kDirtyOut = 16;

  pair_index() = default;
  pair_index(const pair_index &) = delete;
  pair_index &operator=(const pair_index &) = delete;
  ~pair_index() {
    free(start);
    free(node_of);
    free(cell_at);
    free(id_at);
    free(pos);
    free(first_end);
    free(end_id);
    free(first_reader);
    free(reader);
    free(end_pos);
    free(flags);
    free(threshold_kind);
    free(touched);
    if (log) {
      for (int l = 0; l < levels; l++) {
        free(log[l]);
      }
    }
    free(log);
    free(log_size);
    free(log_capacity);
    free(seen_above);
    free(seen_below);
    free(settled_once);
  }

  // The id of a node that stands at its position in its level, or -1.
  int id_of(const plexa_node *node) const {
    const int l = node->depth;
    if (l < 0 || l >= levels) {
      return -1;
    }
    const int i = node->position - 1;
    if (i < 0 || i >= start[l + 1] - start[l]) {
      return -1;
    }
    const int id = start[l] + i;
    return node_of[id] == node ? id : -1;
  }

  // 1 built, 0 the graph does not fit the index, -1 out of memory. Numbers
  // every level from 1, as the settlings would.
  //
  // Each edge record is read once, from its source's successor list: that
  // gives the succ end of the source and, matched by edge against the cells
  // of the target's predecessor list, the pred end of the target. The index
  // takes a graph only where both lists of every edge agree (each edge in
  // its source's successor list and its target's predecessor list, once),
  // which is what the level phase leaves; elsewhere the lists are read.
  int build(int mode, plexa_context *ctx) {
    levels = ctx->last_level + 2;
    start = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(levels + 1)));
    log = static_cast<int **>(calloc(static_cast<size_t>(levels), sizeof(int *)));
    log_size = static_cast<size_t *>(calloc(static_cast<size_t>(levels), sizeof(size_t)));
    log_capacity = static_cast<size_t *>(calloc(static_cast<size_t>(levels), sizeof(size_t)));
    seen_above = static_cast<size_t *>(calloc(static_cast<size_t>(levels), sizeof(size_t)));
    seen_below = static_cast<size_t *>(calloc(static_cast<size_t>(levels), sizeof(size_t)));
    settled_once = static_cast<unsigned char *>(calloc(static_cast<size_t>(levels), 1));
    if (!start || !log || !log_size || !log_capacity || !seen_above || !seen_below ||
        !settled_once) {
      return -1;
    }
    int n = 0;
    for (int l = 0; l < levels; l++) {
      start[l] = n;
      n += plexa_number_level(ctx->work_levels[l].order, 1);
    }
    start[levels] = n;
    const size_t ids = static_cast<size_t>(n ? n : 1);
    node_of = static_cast<plexa_node **>(malloc(sizeof(plexa_node *) * ids));
    cell_at = static_cast<plexa_node_list **>(malloc(sizeof(plexa_node_list *) * ids));
    id_at = static_cast<int *>(malloc(sizeof(int) * ids));
    pos = static_cast<int *>(malloc(sizeof(int) * ids));
    first_end = static_cast<uint32_t *>(malloc(sizeof(uint32_t) * (2 * ids + 1)));
    flags = static_cast<unsigned char *>(malloc(ids));
    threshold_kind = static_cast<signed char *>(malloc(ids));
    touched = static_cast<unsigned *>(calloc(ids, sizeof(unsigned)));
    if (!node_of || !cell_at || !id_at || !pos || !first_end || !flags || !threshold_kind ||
        !touched) {
      return -1;
    }
    size_t room = 0;
    for (int l = 0; l < levels; l++) {
      int id = start[l];
      for (plexa_node_list *c = ctx->work_levels[l].order; c; c = c->next, id++) {
        plexa_node *node = c->node;
        node_of[id] = node;
        cell_at[id] = c;
        id_at[id] = id;
        pos[id] = id - start[l] + 1;
        flags[id] = static_cast<unsigned char>(kDirtyIn | kDirtyOut |
                                               (node->horizontal_order > 0 ? kOrdered : 0));
        threshold_kind[id] = static_cast<signed char>(threshold_class(node, mode));
        room += static_cast<size_t>(node->out_degree > 0 ? node->out_degree : 0);
        has_connection |= node->connection != nullptr;
      }
    }
    // The edges by source: (edge, source id, target id), in the order of the
    // successor lists; first_end[2 id + 1] holds where each source's begin
    // until the ends are laid out.
    struct edge_end {
      const plexa_edge *edge;
      int from, to;
    };
    edge_end *out = nullptr, *by_target = nullptr, *run = nullptr;
    uint32_t *into = nullptr; // per id: first edge into it in by_target
    int run_capacity = 0;
    auto done = [&](int r) {
      free(out);
      free(by_target);
      free(run);
      free(into);
      return r;
    };
    size_t edges = 0;
    const int anchors = ctx->top_graph->crossing_anchors;
    auto left_in_place = [&](const plexa_node *x) {
      const plexa_node *left = x->connection ? x->connection->left_node : nullptr;
      return !anchors || !left || (left->depth == x->depth && id_of(left) >= 0);
    };
    for (int round = 0; round < 2; round++) {
      if (round == 1) {
        room = 0;
        for (int id = 0; id < n; id++) {
          room += static_cast<size_t>(list_length(node_of[id]->succ));
        }
      }
      if (room > UINT32_MAX / 4) {
        return done(0); // offsets of 32 bits
      }
      free(out);
      out = static_cast<edge_end *>(malloc(sizeof(edge_end) * (room ? room : 1)));
      if (!out) {
        return done(-1);
      }
      edges = 0;
      bool fits = true;
      for (int l = 0; l < levels && fits; l++) {
        for (int id = start[l]; id < start[l + 1] && fits; id++) {
          const plexa_node *node = node_of[id];
          first_end[2 * id + 1] = static_cast<uint32_t>(edges); // its succ ends, for now
          for (const plexa_adjacency_edge *a = node->succ; a; a = a->next) {
            if (edges == room) {
              fits = false;
              break;
            }
            const plexa_edge *e = a->edge;
            const plexa_node *other = e->end;
            const int other_id = id_of(other);
            if (e->start != node || other_id < 0 || other->depth != l + 1) {
              return done(0);
            }
            if (e->anchor) {
              // Both ends' anchor checks: the target's for this succ end,
              // the source's for the target's pred end.
              if (!left_in_place(other) || !left_in_place(node)) {
                return done(0);
              }
              flags[id] = static_cast<unsigned char>(flags[id] | kAnchoredOut);
              flags[other_id] = static_cast<unsigned char>(flags[other_id] | kAnchoredIn);
            }
            out[edges++] = edge_end{e, id, other_id};
          }
        }
      }
      if (fits) {
        break;
      }
      if (round == 1) {
        return done(0); // cannot happen: the second round had the lengths
      }
      for (int id = 0; id < n; id++) {
        flags[id] = static_cast<unsigned char>(flags[id] & ~(kAnchoredIn | kAnchoredOut));
      }
    }
    // The edges into each id, in the order of their sources' lists.
    into = static_cast<uint32_t *>(calloc(ids + 1, sizeof(uint32_t)));
    by_target = static_cast<edge_end *>(malloc(sizeof(edge_end) * (edges ? edges : 1)));
    if (!into || !by_target) {
      return done(-1);
    }
    for (size_t j = 0; j < edges; j++) {
      into[out[j].to + 1]++;
    }
    for (int id = 0; id < n; id++) {
      into[id + 1] += into[id];
    }
    {
      // Filled from the front of each slot; the slot starts move on by one
      // slot, and are moved back after.
      for (size_t j = 0; j < edges; j++) {
        by_target[into[out[j].to]++] = out[j];
      }
      for (int id = n; id > 0; id--) {
        into[id] = into[id - 1];
      }
      into[0] = 0;
    }
    end_id = static_cast<int *>(malloc(sizeof(int) * (edges ? 2 * edges : 1)));
    end_pos = static_cast<int *>(malloc(sizeof(int) * (edges ? 2 * edges : 1)));
    if (!end_id || !end_pos) {
      return done(-1);
    }
    // Per id its pred ends (the sources of the edges into it, which must be
    // the edges of its predecessor cells), then its succ ends.
    size_t ends = 0;
    for (int id = 0; id < n; id++) {
      const plexa_node *node = node_of[id];
      const int m = static_cast<int>(into[id + 1] - into[id]);
      first_end[2 * id] = static_cast<uint32_t>(ends);
      edge_end *in = by_target + into[id];
      int cells = 0;
      for (const plexa_adjacency_edge *a = node->pred; a; a = a->next, cells++) {
        if (cells == m) {
          return done(0); // an edge on this side only
        }
        if (cells >= run_capacity) {
          run_capacity = run_capacity ? 2 * run_capacity : 64;
          edge_end *grown = static_cast<edge_end *>(realloc(run, sizeof(edge_end) * static_cast<size_t>(run_capacity)));
          if (!grown) {
            return done(-1);
          }
          run = grown;
        }
        run[cells] = edge_end{a->edge, -1, id};
      }
      if (cells != m) {
        return done(0); // an edge on the other side only
      }
      if (m > 1) {
        sort_by_edge(run, m);
        sort_by_edge(in, m);
      }
      for (int i = 0; i < m; i++) {
        if (run[i].edge != in[i].edge || (i > 0 && run[i].edge == run[i - 1].edge)) {
          return done(0); // an edge on one side only, or twice
        }
        end_id[ends++] = in[i].from;
      }
      // The succ ends, from where the source walk put them.
      const uint32_t first = first_end[2 * id + 1];
      const uint32_t last = id + 1 < n ? first_end[2 * id + 3] : static_cast<uint32_t>(edges);
      first_end[2 * id + 1] = static_cast<uint32_t>(ends);
      for (uint32_t j = first; j < last; j++) {
        end_id[ends++] = out[j].to;
      }
    }
    first_end[2 * static_cast<size_t>(n)] = static_cast<uint32_t>(ends);
    return done(build_readers(n, ends) ? 1 : -1);
  }

  // Whether the work table's level orders are those the index was left
  // with (the same cells holding the same nodes), numbering every level
  // from 1 as a new index would (also where they are not, up to the first
  // place that differs).
  int still_fits(plexa_context *ctx) {
    if (levels != ctx->last_level + 2) {
      return 0;
    }
    for (int l = 0; l < levels; l++) {
      plexa_node_list *c = ctx->work_levels[l].order;
      for (int place = start[l]; place < start[l + 1]; place++, c = c->next) {
        if (c != cell_at[place] || c->node != node_of[id_at[place]]) {
          return 0;
        }
        c->node->position = place - start[l] + 1;
      }
      if (c) {
        return 0;
      }
    }
    return 1;
  }

  // The readers from the ends, so that they hold whatever the lists of the
  // other ends say.
  int build_readers(int n, size_t ends) {
    first_reader = static_cast<uint32_t *>(calloc(2 * static_cast<size_t>(n) + 1, sizeof(uint32_t)));
    reader = static_cast<int *>(malloc(sizeof(int) * (ends ? ends : 1)));
    if (!first_reader || !reader) {
      return 0;
    }
    // An end on side 0 (pred) of x is read from below: slot 2 y + 1.
    for (int x = 0; x < n; x++) {
      for (int side = 0; side < 2; side++) {
        for (size_t k = first_end[2 * static_cast<size_t>(x) + side];
             k < first_end[2 * static_cast<size_t>(x) + side + 1]; k++) {
          first_reader[2 * static_cast<size_t>(end_id[k]) + (side == 0 ? 1 : 0)]++;
        }
      }
    }
    size_t sum = 0;
    for (size_t i = 0; i < 2 * static_cast<size_t>(n); i++) {
      const size_t c = first_reader[i];
      first_reader[i] = static_cast<uint32_t>(sum);
      sum += c;
    }
    first_reader[2 * static_cast<size_t>(n)] = static_cast<uint32_t>(sum);
    // Filled from the back of each slot, then the starts are right again.
    size_t *fill = static_cast<size_t *>(malloc(sizeof(size_t) * (2 * static_cast<size_t>(n) + 1)));
    if (!fill) {
      return 0;
    }
    for (size_t i = 0; i <= 2 * static_cast<size_t>(n); i++) {
      fill[i] = first_reader[i];
    }
    for (int x = 0; x < n; x++) {
      for (int side = 0; side < 2; side++) {
        for (size_t k = first_end[2 * static_cast<size_t>(x) + side];
             k < first_end[2 * static_cast<size_t>(x) + side + 1]; k++) {
          reader[fill[2 * static_cast<size_t>(end_id[k]) + (side == 0 ? 1 : 0)]++] = x;
        }
      }
    }
    free(fill);
    return 1;
  }

  // pair_threshold by classes: 0 no connection, 1 a connected node that may
  // be exchanged with threshold 1, 2 one that may not.
  static int threshold_class(const plexa_node *x, int mode) {
    if (mode == 0 || !x->connection) {
      return 0;
    }
    if (has_title(x) || !x->pred || !x->succ || touches_anchor_dummy(x->connection->left_edge) ||
        touches_anchor_dummy(x->connection->right_edge)) {
      return 2;
    }
    return 1;
  }

  int threshold(int x, int y) const {
    const int a = threshold_kind[x], b = threshold_kind[y];
    if (a == 0 && b == 0) {
      return 0;
    }
    if (a != 0 && b != 0) {
      return -1;
    }
    return (a | b) == 1 ? 1 : -1;
  }

  // The sorted positions of one side of an id (0 pred, 1 succ).
  const int *ends_of(int id, int side, int *count) {
    const size_t lo = first_end[2 * static_cast<size_t>(id) + side];
    const size_t hi = first_end[2 * static_cast<size_t>(id) + side + 1];
    *count = static_cast<int>(hi - lo);
    const unsigned char dirty = side == 0 ? kDirtyIn : kDirtyOut;
    if (flags[id] & dirty) {
      for (size_t k = lo; k < hi; k++) {
        end_pos[k] = pos[end_id[k]];
      }
      sort_ints(end_pos + lo, static_cast<int>(hi - lo));
      flags[id] = static_cast<unsigned char>(flags[id] & ~dirty);
    }
    return end_pos + lo;
  }

  int64_t gain(int x, int y) {
    int64_t g = 0;
    for (int side = 0; side < 2; side++) {
      int m, k;
      const int *p = ends_of(x, side, &m);
      const int *q = ends_of(y, side, &k);
      g += sorted_gain(p, m, q, k);
    }
    return g;
  }

  int push_swap(int level, int x, int y) {
    if (log_size[level] + 2 > log_capacity[level]) {
      const size_t capacity = log_capacity[level] ? 2 * log_capacity[level] : 64;
      int *grown = static_cast<int *>(realloc(log[level], sizeof(int) * capacity));
      if (!grown) {
        return 0;
      }
      log[level] = grown;
      log_capacity[level] = capacity;
    }
    log[level][log_size[level]++] = x;
    log[level][log_size[level]++] = y;
    return 1;
  }

  // Marks the nodes of `level` that have an edge to a node swapped in the
  // neighbour level `other` since `*seen`, and makes their ends on that
  // side gather again.
  void mark_from(int level, int other, size_t *seen) {
    if (other < 0 || other >= levels) {
      return;
    }
    const int below = other < level ? 1 : 0; // `level` reads the other one from below
    const unsigned char dirty = other < level ? kDirtyIn : kDirtyOut;
    for (size_t k = *seen; k < log_size[other]; k++) {
      const int a = log[other][k];
      const size_t lo = first_reader[2 * static_cast<size_t>(a) + below];
      const size_t hi = first_reader[2 * static_cast<size_t>(a) + below + 1];
      for (size_t e = lo; e < hi; e++) {
        const int x = reader[e];
        touched[x] = stamp;
        flags[x] = static_cast<unsigned char>(flags[x] | dirty);
      }
    }
    *seen = log_size[other];
  }
};

// settle_level on the index. 1 something swapped, 0 nothing, -1 failure.
int settle_indexed(int level, int mode, pair_index &x, exchange_scratch &s, plexa_context *ctx) {
  (void)mode;
  const int first = x.start[level], n = x.start[level + 1] - first;
  x.stamp++;
  x.mark_from(level, level - 1, &x.seen_above[level]);
  x.mark_from(level, level + 1, &x.seen_below[level]);
  if (n < 2) {
    x.settled_once[level] = 1;
    return 0;
  }
  if (!s.reserve_width(n)) {
    return -1;
  }
  int looks = 0;
  if (!x.settled_once[level]) {
    for (int i = 0; i < n - 1; i++) {
      s.look[looks++] = i;
    }
    x.settled_once[level] = 1;
  } else {
    const int *ids = x.id_at + first;
    for (int i = 0; i < n - 1; i++) {
      if (x.touched[ids[i]] == x.stamp && x.touched[ids[i + 1]] == x.stamp) {
        s.look[looks++] = i;
      }
    }
  }
  int *ids = x.id_at + first;
  const int anchors = ctx->top_graph->crossing_anchors;
  int changed = 0;
  while (looks > 0) {
    int next_looks = 0, swapped = 0, k = 0, i = -1, carry = 0;
    for (;;) {
      if (carry) {
        i++;
      } else {
        while (k < looks && s.look[k] <= i) {
          k++;
        }
        if (k == looks) {
          break;
        }
        i = s.look[k];
      }
      carry = 0;
      if (i > n - 2) {
        break;
      }
      const int a = ids[i], b = ids[i + 1];
      if ((x.flags[a] | x.flags[b]) & pair_index::kOrdered) {
        continue; // a horizontal order above 0
      }
      const int threshold = x.threshold(a, b);
      if (threshold < 0) {
        continue;
      }
      int64_t gain = x.gain(a, b);
      plexa_node *u = x.node_of[a], *v = x.node_of[b];
      if (anchors) {
        const unsigned char both = x.flags[a] & x.flags[b];
        if (both & pair_index::kAnchoredIn) {
          gain -= anchor_balance(u, v, 1);
        }
        if (both & pair_index::kAnchoredOut) {
          gain -= anchor_balance(u, v, 0);
        }
      }
      if (gain > threshold) {
        ids[i] = b;
        ids[i + 1] = a; // u goes on with the next pair
        x.cell_at[first + i]->node = v;
        x.cell_at[first + i + 1]->node = u;
        const int p = u->position;
        u->position = v->position;
        v->position = p;
        x.pos[a] = u->position;
        x.pos[b] = v->position;
        if (!x.push_swap(level, a, b)) {
          return -1;
        }
        if (i > 0 && (next_looks == 0 || s.next_look[next_looks - 1] != i - 1)) {
          s.next_look[next_looks++] = i - 1;
        }
        if (next_looks == 0 || s.next_look[next_looks - 1] != i) {
          s.next_look[next_looks++] = i;
        }
        carry = 1;
        swapped = 1;
      }
    }
    if (!swapped) {
      break;
    }
    changed = 1;
    int *t = s.look;
    s.look = s.next_look;
    s.next_look = t;
    looks = next_looks;
  }
  return changed;
}

} // namespace

namespace {

int exchange_pairs(int mode, plexa_pair_exchange_keep *keep, plexa_context *ctx) {
  if (!ctx->top_graph->crossing_opt || time_is_up(ctx)) {
    return 1;
  }
  const int last = ctx->last_level + 1;
  // settled[L]: a pass over L would swap nothing, since neither L nor its
  // neighbour levels changed after L was last settled; such a level is left
  // out of the passes, which would leave it as it is.
  unsigned char *settled = static_cast<unsigned char *>(calloc(static_cast<size_t>(last + 1), 1));
  signed char *reads_itself = static_cast<signed char *>(malloc(static_cast<size_t>(last + 1)));
  if (!settled || !reads_itself) {
    free(settled);
    free(reads_itself);
    return 0;
  }
  memset(reads_itself, -1, static_cast<size_t>(last + 1));
  exchange_scratch scratch;
  // The index the call before kept: where it settled every level of the
  // table as it still stands, and no level node has a connection (so every
  // pair has the same threshold in both modes), a pass over any level swaps
  // nothing, and the call only numbers the levels as a new index would.
  pair_index *kept = keep ? static_cast<pair_index *>(keep->index) : nullptr;
  if (keep) {
    keep->index = nullptr;
  }
  if (kept && kept->settled_all && !kept->has_connection && kept->still_fits(ctx)) {
    free(settled);
    free(reads_itself);
    delete kept;
    return 1;
  }
  delete kept;
  // Out of memory for the index or a graph it does not fit: the lists.
  pair_index *index = new (std::nothrow) pair_index();
  const int indexed = index && index->build(mode, ctx) == 1;
  int ok = 1, settled_all = 0;
  for (int round = 0; ok && round < kMaxExchangeRounds; round++) {
    int done = 0;
    for (int pass = 0; pass < 2; pass++) {
      int changed = 0;
      for (int i = 0; i <= last; i++) {
        const int level = pass == 0 ? i : last - i;
        if (settled[level]) {
          continue;
        }
        const int r = indexed ? settle_indexed(level, mode, *index, scratch, ctx)
                              : settle_level(level, mode, scratch, reads_itself, ctx);
        if (r < 0) {
          ok = 0;
          break;
        }
        settled[level] = 1;
        if (r == 1) {
          changed = 1;
          if (level > 0) {
            settled[level - 1] = 0;
          }
          if (level < last) {
            settled[level + 1] = 0;
          }
        }
      }
      if (!ok || !changed) {
        done = 1;
        settled_all = ok;
        break;
      }
    }
    if (done) {
      break;
    }
  }
  free(settled);
  free(reads_itself);
  // The index goes on to the next call when it settled every level and no
  // level node has a connection: then the expansion of near-edge groups
  // between the two exchanges changes no list.
  if (keep && indexed && settled_all && !index->has_connection) {
    index->settled_all = 1;
    keep->index = index;
    index = nullptr;
  }
  delete index;
  return ok;
}

} // namespace

plexa_pair_exchange_keep::~plexa_pair_exchange_keep() { delete static_cast<pair_index *>(index); }

int plexa_exchange_pairs(int mode, plexa_context *ctx) { return exchange_pairs(mode, nullptr, ctx); }

int plexa_exchange_pairs_kept(int mode, plexa_pair_exchange_keep *keep, plexa_context *ctx) {
  return exchange_pairs(mode, keep, ctx);
}

int plexa_collect_left(plexa_node *start, plexa_node *node, plexa_context *ctx) {
  (void)start;
  give_back_edges(node);
  plexa_node_list *cell = new_cell(ctx, node);
  if (!cell) {
    return 0;
  }
  cell->next = ctx->expand_left_head;
  ctx->expand_left_head = cell;
  if (!ctx->expand_left_tail) {
    ctx->expand_left_tail = cell;
  }
  return 1;
}

int plexa_collect_right(plexa_node *start, plexa_node *node, plexa_context *ctx) {
  (void)start;
  give_back_edges(node);
  plexa_node_list *cell = new_cell(ctx, node);
  if (!cell) {
    return 0;
  }
  if (ctx->expand_right_tail) {
    ctx->expand_right_tail->next = cell;
  } else {
    ctx->expand_right_head = cell;
  }
  ctx->expand_right_tail = cell;
  return 1;
}

void plexa_splice_group(int level, plexa_node *leader, plexa_context *ctx) {
  plexa_depth_entry *entry = &ctx->work_levels[level];
  plexa_node_list **link = &entry->order;
  while (*link && (*link)->node != leader) {
    link = &(*link)->next;
  }
  ctx->splice_link = link;
  ctx->splice_cell = *link;
  if (!*link) {
    return; // not in this level
  }
  plexa_node_list *cell = *link;
  ctx->splice_next = cell->next;
  if (ctx->expand_left_head) {
    *link = ctx->expand_left_head;
    ctx->expand_left_tail->next = cell;
  }
  if (ctx->expand_right_head) {
    cell->next = ctx->expand_right_head;
    ctx->expand_right_tail->next = ctx->splice_next;
  }
  entry->count = plexa_level_length(entry->order);
}

void plexa_unsplice_group(int level, plexa_context *ctx) {
  if (!ctx->splice_link || !ctx->splice_cell) {
    return;
  }
  *ctx->splice_link = ctx->splice_cell;
  ctx->splice_cell->next = ctx->splice_next;
  plexa_depth_entry *entry = &ctx->work_levels[level];
  entry->count = plexa_level_length(entry->order);
}

int plexa_near_group_steps_on_arrays(int on) {
  const int before = cascade_on_arrays;
  cascade_on_arrays = on;
  return before;
}

int plexa_expand_near_groups(plexa_context *ctx) {
  around_level around;
  // The copy of the down steps, kept from one expanded level to the next.
  cascade steps(ctx);
  int copy = cascade_on_arrays && steps.start();
  for (int level = 0; level <= ctx->last_level + 1; level++) {
    if (copy && !steps.write_around(level)) {
      return 0;
    }
    int expanded = 0;
    plexa_depth_entry *entry = &ctx->work_levels[level];
    // The walk keeps the link to the current cell and the level's length.
    group_place at{&entry->order, -1};
    plexa_node_list *next;
    for (plexa_node_list *c = entry->order; c; c = next) {
      next = c->next;
      plexa_node *v = c->node;
      const plexa_connection *cn = v->connection;
      if (v->marked != 0 || !cn ||
          !(leads_to(cn->left_edge, cn->left_node) || leads_to(cn->right_edge, cn->right_node))) {
        at.link = &c->next;
        continue;
      }
      if (at.length < 0) {
        at.length = list_cells(entry->order);
      }
      if (!expand_group(level, v, at, around, ctx)) {
        return 0;
      }
      // The group's cells now stand from *at.link to the leader's right
      // members; the next cell follows the last of them.
      at.length = entry->count;
      plexa_node_list *last = c;
      while (last->next != next) {
        last = last->next;
      }
      at.link = &last->next;
      expanded = 1;
    }
    if (!expanded) {
      continue;
    }
    // Both pairs around the level changed; the one above is stored too, so
    // that the total stays exact.
    // On the copy when it holds for both pairs, else on the lists.
    int on_arrays = 0;
    if (copy) {
      if (!steps.drop_through(level)) {
        return 0;
      }
      steps.begin();
      on_arrays = steps.recount_around(level) == 1;
      if (!on_arrays) {
        if (!steps.drop_all()) {
          return 0;
        }
      }
    }
    if (!on_arrays) {
      if (level > 0) {
        const int64_t above = plexa_count_crossings(level - 1, ctx);
        if (above < 0) {
          return 0;
        }
        ctx->work_levels[level - 1].crossings = above;
      }
      if (level <= ctx->last_level) {
        const int64_t c = plexa_count_crossings(level, ctx);
        if (c < 0) {
          return 0;
        }
        ctx->work_levels[level].crossings = c;
      }
    }
    // The steps on arrays while the copy holds, then (if it stopped holding)
    // on the lists from where it stopped.
    int l = level;
    if (on_arrays) {
      int stopped = 0;
      for (; l <= ctx->last_level; l++) {
        const int r = steps.step(l);
        if (r < 0) {
          break; // the lists take over at l
        }
        if (r != 1) {
          stopped = 1;
          break;
        }
      }
      if (stopped || l > ctx->last_level) {
        continue;
      }
      if (!steps.drop_all()) {
        return 0;
      }
    }
    for (; l <= ctx->last_level; l++) {
      const int r = plexa_reorder_level_down(l, ctx);
      if (r < 0) {
        return 0;
      }
      if (r != 1) {
        break;
      }
    }
  }
  return !copy || steps.write_back();
}

int plexa_is_chain_link(const plexa_node *node) {
  return node->horizontal_order <= 0 && !node->connection && one_edge(node->pred) &&
         one_edge(node->succ);
}

int plexa_chains_cross(plexa_node *a, plexa_node *b, int direction) {
  for (;;) {
    if (!adjacent_links(a, b)) {
      return 0;
    }
    plexa_node *na = chain_step(a, direction), *nb = chain_step(b, direction);
    if (opposite(a, b, na, nb)) {
      return 1;
    }
    if (!moves_on(a, na, direction) || !moves_on(b, nb, direction)) {
      return 0;
    }
    a = na;
    b = nb;
  }
}

int plexa_uncross_chains(plexa_node *a, plexa_node *b, int direction, plexa_context *ctx) {
  int swapped = 0;
  while (adjacent_links(a, b) && a->depth == b->depth && a->depth >= 0 &&
         a->depth <= ctx->last_level + 1) {
    plexa_node_list *order = ctx->work_levels[a->depth].order;
    plexa_node_list *ca = find_cell(order, a), *cb = find_cell(order, b);
    if (!ca || !cb) {
      break;
    }
    const int a_before = a->position, b_before = b->position;
    ca->node = b;
    cb->node = a;
    a->position = b_before;
    b->position = a_before;
    plexa_node *na = chain_step(a, direction), *nb = chain_step(b, direction);
    if ((a_before < b_before && na->position > nb->position) ||
        (a_before > b_before && na->position < nb->position)) {
      return 1;
    }
    swapped = 1;
    if (!moves_on(a, na, direction) || !moves_on(b, nb, direction)) {
      break;
    }
    a = na;
    b = nb;
  }
  return swapped;
}

namespace {

// What chain uncrossing reads of the nodes in the levels, kept by place
// (level and position) so that the walks along chains read small arrays
// instead of node records and adjacency cells: the cell and the node at
// each place, whether that node is a chain link, and for a link its
// neighbours along the chain and its one edge in each direction (none of
// which changes while chains are uncrossed). A swap of two nodes swaps the
// entries of their places. When each level last had a swap is kept on a
// clock that every swap and every finished look at an edge advance.
struct chain_index {
  int *start = nullptr; // first place of level l
  int levels = 0;
  plexa_node_list **cells = nullptr;
  plexa_node **node_at = nullptr;
  unsigned char *link_at = nullptr;
  plexa_node **step_at[2] = {nullptr, nullptr};      // by direction, for links
  const plexa_edge **back_at[2] = {nullptr, nullptr}; // forward: the incoming edge
  // By place: the level, and for a link the place of its next node along
  // the chain each way. Kept through swaps when `by_place` (every next node
  // of a link has a place, and a link that is the next node of a link has
  // that link as its next node the other way, so the one entry that names a
  // moved link is its neighbour's); the walks then read only these arrays.
  struct walk_entry {
    int level, link, step[2];
  };
  walk_entry *walk_at = nullptr;
  bool by_place = false;
  // With by_place: by place and direction the look (of the sweeps) whose
  // edge ends at the node there, or -1; the looks' end places are kept in
  // look_place, by look.
  int *look_at[2] = {nullptr, nullptr};
  int *look_place = nullptr;
  // With by_place: by place the chain of the link there (the links joined
  // by their steps), -1 for other nodes; by chain the clock of the last swap
  // of one of its links. A look that uncrossed nothing read only the nodes
  // beside its end and the chains of those and of the end (whatever else it
  // reached stands still), so it finds the same while none of those chains
  // had a swap.
  int *chain_at = nullptr;
  long long *chain_clock = nullptr;
  long long clock = 0;
  long long *changed_at = nullptr;

  chain_index() = default;
  chain_index(const chain_index &) = delete;
  chain_index &operator=(const chain_index &) = delete;
  ~chain_index() {
    free(start);
    free(cells);
    free(node_at);
    free(link_at);
    for (int d = 0; d < 2; d++) {
      free(step_at[d]);
      free(back_at[d]);
    }
    free(walk_at);
    free(look_at[0]);
    free(look_at[1]);
    free(look_place);
    free(chain_at);
    free(chain_clock);
    free(changed_at);
  }

  void swapped_in(int level) {
    if (level >= 0 && level < levels) {
      changed_at[level] = ++clock;
    }
  }

  int build(plexa_context *ctx) {
    levels = ctx->last_level + 2;
    start = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(levels + 1)));
    if (!start) {
      return 0;
    }
    int n = 0;
    for (int l = 0; l < levels; l++) {
      start[l] = n;
      n += plexa_level_length(ctx->work_levels[l].order);
    }
    start[levels] = n;
    changed_at = static_cast<long long *>(calloc(static_cast<size_t>(levels), sizeof(long long)));
    const size_t places = static_cast<size_t>(n ? n : 1);
    cells = static_cast<plexa_node_list **>(malloc(sizeof(plexa_node_list *) * places));
    node_at = static_cast<plexa_node **>(malloc(sizeof(plexa_node *) * places));
    link_at = static_cast<unsigned char *>(malloc(places));
    walk_at = static_cast<walk_entry *>(malloc(sizeof(walk_entry) * places));
    for (int d = 0; d < 2; d++) {
      step_at[d] = static_cast<plexa_node **>(malloc(sizeof(plexa_node *) * places));
      back_at[d] = static_cast<const plexa_edge **>(malloc(sizeof(plexa_edge *) * places));
    }
    if (!changed_at || !cells || !node_at || !link_at || !step_at[0] || !step_at[1] ||
        !back_at[0] || !back_at[1] || !walk_at) {
      return 0;
    }
    for (int l = 0; l < levels; l++) {
      int i = start[l];
      for (plexa_node_list *c = ctx->work_levels[l].order; c; c = c->next, i++) {
        plexa_node *node = c->node;
        cells[i] = c;
        node_at[i] = node;
        link_at[i] = plexa_is_chain_link(node) ? 1 : 0;
        step_at[PLEXA_CHAIN_FORWARD][i] = link_at[i] ? chain_step(node, PLEXA_CHAIN_FORWARD) : nullptr;
        step_at[PLEXA_CHAIN_BACKWARD][i] = link_at[i] ? chain_step(node, PLEXA_CHAIN_BACKWARD) : nullptr;
        back_at[PLEXA_CHAIN_FORWARD][i] = link_at[i] ? node->pred->edge : nullptr;
        back_at[PLEXA_CHAIN_BACKWARD][i] = link_at[i] ? node->succ->edge : nullptr;
        walk_at[i].level = l;
        walk_at[i].link = link_at[i];
      }
    }
    by_place = true;
    for (int i = 0; i < n; i++) {
      for (int d = 0; d < 2; d++) {
        walk_at[i].step[d] = -1;
        if (!link_at[i]) {
          continue;
        }
        const int j = place_of(step_at[d][i]);
        walk_at[i].step[d] = j;
        if (j < 0 || (link_at[j] && step_at[1 - d][j] != node_at[i])) {
          by_place = false;
        }
      }
    }
    return 1;
  }

  int position_at(int place) const { return place - start[walk_at[place].level]; }

  // Numbers the chains. 0 when out of memory.
  int number_chains() {
    const int n = start[levels];
    const size_t places = static_cast<size_t>(n ? n : 1);
    chain_at = static_cast<int *>(malloc(sizeof(int) * places));
    if (!chain_at) {
      return 0;
    }
    for (int i = 0; i < n; i++) {
      chain_at[i] = -1;
    }
    int chains = 0;
    for (int i = 0; i < n; i++) {
      if (!link_at[i] || chain_at[i] >= 0) {
        continue;
      }
      chain_at[i] = chains;
      for (int d = 0; d < 2; d++) {
        for (int p = walk_at[i].step[d]; p >= 0 && link_at[p] && chain_at[p] < 0;
             p = walk_at[p].step[d]) {
          chain_at[p] = chains;
        }
      }
      chains++;
    }
    chain_clock = static_cast<long long *>(calloc(static_cast<size_t>(chains ? chains : 1), sizeof(long long)));
    return chain_clock != nullptr;
  }

  int chain_near(int place, int side) const {
    const int p = place + side;
    const int level = walk_at[place].level;
    return p >= start[level] && p < start[level + 1] ? chain_at[p] : -1;
  }

  // Fills look_at and look_place for the lists in place; by_place is
  // cleared when two looks end at one node. 0 when out of memory.
  template <class Swept, class Look> int place_looks(const Swept *swept, int lists, const Look *looks, int count) {
    const size_t places = static_cast<size_t>(start[levels] ? start[levels] : 1);
    for (int d = 0; d < 2; d++) {
      look_at[d] = static_cast<int *>(malloc(sizeof(int) * places));
    }
    look_place = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(count ? count : 1)));
    if (!look_at[0] || !look_at[1] || !look_place) {
      free(look_place);
      look_place = nullptr;
      return 0;
    }
    for (int d = 0; d < 2; d++) {
      for (size_t i = 0; i < places; i++) {
        look_at[d][i] = -1;
      }
    }
    for (int l = 0; l < lists; l++) {
      const Swept &sl = swept[l];
      if (!sl.in_place) {
        continue;
      }
      for (int k = sl.first; k < sl.first + sl.count; k++) {
        if (!looks[k].link) {
          continue;
        }
        const int p = place_of(looks[k].end);
        if (p < 0 || look_at[sl.direction][p] >= 0) {
          by_place = false;
          return 1;
        }
        look_at[sl.direction][p] = k;
        look_place[k] = p;
      }
    }
    return 1;
  }

  // The place at a position of a level, or -1.
  int place_at(int level, int position) const {
    if (level < 0 || level >= levels || position < 0 || position >= start[level + 1] - start[level]) {
      return -1;
    }
    return start[level] + position;
  }

  // The node's place, when its position is its place in its level, or -1.
  int place_of(const plexa_node *node) const {
    const int i = place_at(node->depth, node->position);
    return i >= 0 && node_at[i] == node ? i : -1;
  }

  int is_link(const plexa_node *node) const {
    const int i = place_of(node);
    return i >= 0 ? link_at[i] : plexa_is_chain_link(node);
  }

  // The next node along the chain of a link.
  plexa_node *step(const plexa_node *node, int direction) const {
    const int i = place_of(node);
    return i >= 0 && link_at[i] ? step_at[direction][i] : chain_step(node, direction);
  }

  int adjacent_links(const plexa_node *a, const plexa_node *b) const {
    return is_link(a) && is_link(b) &&
           (a->position - b->position == 1 || b->position - a->position == 1);
  }

  // Swaps the nodes of places i and j of one level (cells, entries and
  // positions).
  void swap_places(int i, int j) {
    plexa_node *a = node_at[i], *b = node_at[j];
    cells[i]->node = b;
    cells[j]->node = a;
    const int pa = a->position;
    a->position = b->position;
    b->position = pa;
    std::swap(node_at[i], node_at[j]);
    std::swap(link_at[i], link_at[j]);
    for (int d = 0; d < 2; d++) {
      std::swap(step_at[d][i], step_at[d][j]);
      std::swap(back_at[d][i], back_at[d][j]);
    }
    std::swap(walk_at[i], walk_at[j]);
    if (!by_place) {
      return;
    }
    std::swap(chain_at[i], chain_at[j]);
    clock++;
    for (int p : {i, j}) {
      if (chain_at[p] >= 0) {
        chain_clock[chain_at[p]] = clock;
      }
    }
    for (int d = 0; d < 2; d++) {
      std::swap(look_at[d][i], look_at[d][j]);
      for (int p : {i, j}) {
        if (look_at[d][p] >= 0) {
          look_place[look_at[d][p]] = p;
        }
      }
    }
    // The moved nodes' next places, where they named each other, and the
    // neighbours that name them.
    for (int p : {i, j}) {
      for (int d = 0; d < 2; d++) {
        int &q = walk_at[p].step[d];
        q = q == i ? j : (q == j ? i : q);
      }
    }
    for (int p : {i, j}) {
      if (!link_at[p]) {
        continue;
      }
      for (int d = 0; d < 2; d++) {
        const int q = walk_at[p].step[d];
        if (q >= 0 && link_at[q] && step_at[1 - d][q] == node_at[p]) {
          walk_at[q].step[1 - d] = p;
        }
      }
    }
  }

  // The place of a cell of a level, -1 when it is not in it.
  int place_of_cell(int level, const plexa_node_list *cell) const {
    for (int i = start[level]; i < start[level + 1]; i++) {
      if (cells[i] == cell) {
        return i;
      }
    }
    return -1;
  }
};

// The edges of one adjacency list by address with their places in the
// list: chain uncrossing looks up the neighbours of a node in its level and
// the place of their edge in the list of the node they leave, instead of
// trying every pair of the list's edges.
struct edge_place {
  const plexa_edge *edge;
  int index;
};

// The place of an edge among n sorted entries, -1 when it is not there.
int edge_index(const edge_place *places, int n, const plexa_edge *edge) {
  const edge_place *p = std::lower_bound(
      places, places + n, edge, [](const edge_place &x, const plexa_edge *e) { return x.edge < e; });
  return p != places + n && p->edge == edge ? p->index : -1;
}

// plexa_uncross_chains through the index.
int uncross_indexed(plexa_node *a, plexa_node *b, int direction, chain_index &index,
                    plexa_context *ctx) {
  int swapped = 0;
  while (index.adjacent_links(a, b) && a->depth == b->depth && a->depth >= 0 &&
         a->depth <= ctx->last_level + 1) {
    int ia = index.place_of(a), ib = index.place_of(b);
    if (ia < 0 || ib < 0) {
      plexa_node_list *order = ctx->work_levels[a->depth].order;
      plexa_node_list *ca = find_cell(order, a), *cb = find_cell(order, b);
      if (!ca || !cb) {
        break;
      }
      ia = index.place_of_cell(a->depth, ca);
      ib = index.place_of_cell(a->depth, cb);
      if (ia < 0 || ib < 0) {
        break; // the level's cells changed under the index; cannot happen
      }
    }
    const int a_before = a->position, b_before = b->position;
    index.swap_places(ia, ib);
    index.swapped_in(a->depth);
    plexa_node *na = index.step(a, direction), *nb = index.step(b, direction);
    if ((a_before < b_before && na->position > nb->position) ||
        (a_before > b_before && na->position < nb->position)) {
      return 1;
    }
    swapped = 1;
    if (!moves_on(a, na, direction) || !moves_on(b, nb, direction)) {
      break;
    }
    a = na;
    b = nb;
  }
  return swapped;
}

// uncross_indexed between the nodes at places pa and pb, on the places.
int uncross_places(int pa, int pb, int direction, chain_index &index) {
  int swapped = 0;
  const chain_index::walk_entry *w = index.walk_at;
  while (w[pa].link && w[pb].link && w[pa].level == w[pb].level &&
         (pa - pb == 1 || pb - pa == 1)) {
    const int a_before = index.position_at(pa), b_before = index.position_at(pb);
    index.swap_places(pa, pb);
    index.swapped_in(w[pa].level);
    // a stands at pb now, b at pa.
    const int na = w[pb].step[direction], nb = w[pa].step[direction];
    const int pna = index.position_at(na), pnb = index.position_at(nb);
    if ((a_before < b_before && pna > pnb) || (a_before > b_before && pna < pnb)) {
      return 1;
    }
    swapped = 1;
    const int forward = direction == PLEXA_CHAIN_FORWARD;
    if (forward ? !(w[na].level > w[pb].level && w[nb].level > w[pa].level)
                : !(w[na].level < w[pb].level && w[nb].level < w[pa].level)) {
      break;
    }
    pa = na;
    pb = nb;
  }
  return swapped;
}

// chains_cross_reading on the places.
int chains_cross_places(int pa, int pb, int direction, const chain_index &index, int *lo, int *hi) {
  const chain_index::walk_entry *w = index.walk_at;
  const int forward = direction == PLEXA_CHAIN_FORWARD;
  for (;;) {
    const int la = w[pa].level, lb = w[pb].level;
    *lo = std::min(*lo, std::min(la, lb));
    *hi = std::max(*hi, std::max(la, lb));
    const int a = index.position_at(pa), b = index.position_at(pb);
    if (!w[pa].link || !w[pb].link || (a - b != 1 && b - a != 1)) {
      return 0;
    }
    const int na = w[pa].step[direction], nb = w[pb].step[direction];
    const int lna = w[na].level, lnb = w[nb].level;
    *lo = std::min(*lo, std::min(lna, lnb));
    *hi = std::max(*hi, std::max(lna, lnb));
    const int pna = index.position_at(na), pnb = index.position_at(nb);
    if ((a < b && pna > pnb) || (a > b && pna < pnb)) {
      return 1;
    }
    if (forward ? !(lna > la && lnb > lb) : !(lna < la && lnb < lb)) {
      return 0;
    }
    pa = na;
    pb = nb;
  }
}

// plexa_chains_cross, noting the levels whose positions it reads.
int chains_cross_reading(plexa_node *a, plexa_node *b, int direction, const chain_index &index,
                         int *lo, int *hi) {
  auto note = [lo, hi](const plexa_node *x) {
    *lo = x->depth < *lo ? x->depth : *lo;
    *hi = x->depth > *hi ? x->depth : *hi;
  };
  for (;;) {
    note(a);
    note(b);
    if (!index.adjacent_links(a, b)) {
      return 0;
    }
    plexa_node *na = index.step(a, direction), *nb = index.step(b, direction);
    note(na);
    note(nb);
    if (opposite(a, b, na, nb)) {
      return 1;
    }
    if (!moves_on(a, na, direction) || !moves_on(b, nb, direction)) {
      return 0;
    }
    a = na;
    b = nb;
  }
}

// One edge of a list in the sweeps: its end, whether that end is a chain
// link (nothing else can start crossing chains), and what the last look at
// it read: the clock when it ended (-1: look again) and the levels whose
// positions it read.
struct look {
  plexa_node *end = nullptr;
  bool link = false;
  long long at = -1;
  int lo = 0, hi = 0;
  // By place: the chains of the end and of its two neighbours then.
  int chain[3] = {-1, -1, -1};
};

// One adjacency list of a graph node, in the order of the sweeps: its
// looks are looks[first .. first + count), and for a list in place its
// edges sorted by address are places[first .. first + count). in_place:
// every end is in its place in its level, and every end that is a chain
// link is reached back by this very edge.
struct swept_list {
  plexa_adjacency_edge *list;
  int direction;
  int first, count;
  bool in_place;
};

// Every pair (e, f) of one adjacency list, e before f, whose ends are tried
// for crossing chains, in the order of the pairs. Only the ends in the
// places beside e's end can pass the first test (neighbours in their
// level), and a chain link has one edge back, so for each e the pairs to
// try are those with an end beside e's end: the next one is found among the
// (at most two) current neighbours, by the place of their edge in the list,
// after every uncrossing again. A look at e that uncrossed nothing reads
// only the positions of its levels; while none of them had a swap since, it
// would find the same, and e is passed over. With ends out of place, every
// pair is tried. Answers the uncrossed pairs.
int uncross_list(const swept_list &sl, chain_index &index, look *looks,
                 const edge_place *places, plexa_context *ctx) {
  const int direction = sl.direction;
  const int forward = direction == PLEXA_CHAIN_FORWARD;
  auto end_of = [forward](const plexa_adjacency_edge *a) {
    return forward ? a->edge->end : a->edge->start;
  };
  int uncrossed = 0;
  if (!sl.in_place) {
    for (plexa_adjacency_edge *e = sl.list; e; e = e->next) {
      for (plexa_adjacency_edge *f = e->next; f; f = f->next) {
        if (plexa_chains_cross(end_of(e), end_of(f), direction)) {
          uncrossed += uncross_indexed(end_of(e), end_of(f), direction, index, ctx);
        }
      }
    }
    return uncrossed;
  }
  const edge_place *sorted = places + sl.first;
  for (int i = 0; i < sl.count; i++) {
    look &last = looks[sl.first + i];
    if (!last.link) {
      continue; // no pair of e passes the first test
    }
    if (last.at >= 0) {
      bool same = true;
      if (index.by_place) {
        for (int c : last.chain) {
          same = same && (c < 0 || index.chain_clock[c] <= last.at);
        }
      } else {
        for (int l = last.lo; same && l <= last.hi; l++) {
          same = index.changed_at[l] <= last.at;
        }
      }
      if (same) {
        continue;
      }
    }
    if (index.by_place) {
      const int pa = index.look_place[sl.first + i];
      last.chain[0] = index.chain_at[pa];
      last.chain[1] = index.chain_near(pa, -1);
      last.chain[2] = index.chain_near(pa, 1);
    }
    int lo, hi, uncrossed_here = 0;
    int after = i;
    if (index.by_place) {
      int pa = index.look_place[sl.first + i];
      const int level = index.walk_at[pa].level;
      const int first = index.start[level], end = index.start[level + 1];
      lo = hi = level;
      for (;;) {
        int pn = -1, next_index = -1;
        for (int p = pa - 1; p <= pa + 1; p += 2) {
          if (p < first || p >= end || !index.link_at[p]) {
            continue;
          }
          const int k = edge_index(sorted, sl.count, index.back_at[direction][p]);
          if (k > after && (next_index < 0 || k < next_index)) {
            pn = p;
            next_index = k;
          }
        }
        if (pn < 0) {
          break;
        }
        after = next_index;
        if (chains_cross_places(pa, pn, direction, index, &lo, &hi)) {
          const plexa_node *a = index.node_at[pa];
          uncrossed_here += uncross_places(pa, pn, direction, index);
          pa = index.node_at[pa] == a ? pa : pn;
        }
      }
    } else {
    plexa_node *a = last.end;
    lo = a->depth;
    hi = a->depth;
    for (;;) {
      plexa_node *next = nullptr;
      int next_index = -1;
      for (int side = -1; side <= 1; side += 2) {
        const int p = index.place_at(a->depth, a->position + side);
        if (p < 0 || !index.link_at[p]) {
          continue;
        }
        const int k = edge_index(sorted, sl.count, index.back_at[direction][p]);
        if (k > after && (next_index < 0 || k < next_index)) {
          next = index.node_at[p];
          next_index = k;
        }
      }
      if (!next) {
        break;
      }
      after = next_index;
      if (chains_cross_reading(a, next, direction, index, &lo, &hi)) {
        uncrossed_here += uncross_indexed(a, next, direction, index, ctx);
      }
    }
    }
    uncrossed += uncrossed_here;
    if (uncrossed_here || lo < 0 || hi >= index.levels) {
      last.at = -1;
    } else {
      last.at = index.clock;
      last.lo = lo;
      last.hi = hi;
    }
  }
  return uncrossed;
}

} // namespace

int plexa_uncross_all_chains(plexa_context *ctx) {
  for (int level = 0; level <= ctx->last_level + 1; level++) {
    plexa_number_level(ctx->work_levels[level].order, 0);
  }
  chain_index index;
  if (!index.build(ctx)) {
    return 0;
  }
  // The lists of two or more edges in the order of the sweeps, with one look
  // per edge. Uncrossing moves nodes between the cells of a level only, so
  // the lists, their ends and whether the ends are in place stay as they are.
  int lists = 0, edges = 0;
  for (plexa_node *v = ctx->node_list; v; v = v->next) {
    for (plexa_adjacency_edge *list : {v->succ, v->pred}) {
      if (list && list->next) {
        lists++;
        edges += list_length(list);
      }
    }
  }
  swept_list *swept = static_cast<swept_list *>(malloc(sizeof(swept_list) * static_cast<size_t>(lists ? lists : 1)));
  look *looks = static_cast<look *>(malloc(sizeof(look) * static_cast<size_t>(edges ? edges : 1)));
  edge_place *places = static_cast<edge_place *>(malloc(sizeof(edge_place) * static_cast<size_t>(edges ? edges : 1)));
  if (!swept || !looks || !places) {
    free(swept);
    free(looks);
    free(places);
    return 0;
  }
  int l = 0, slot = 0;
  for (plexa_node *v = ctx->node_list; v; v = v->next) {
    for (int direction : {PLEXA_CHAIN_FORWARD, PLEXA_CHAIN_BACKWARD}) {
      const int forward = direction == PLEXA_CHAIN_FORWARD;
      plexa_adjacency_edge *list = forward ? v->succ : v->pred;
      if (!list || !list->next) {
        continue;
      }
      swept_list &sl = swept[l++];
      sl = swept_list{list, direction, slot, 0, true};
      for (const plexa_adjacency_edge *a = list; a; a = a->next) {
        plexa_node *x = forward ? a->edge->end : a->edge->start;
        const bool link = plexa_is_chain_link(x) != 0;
        if (index.place_of(x) < 0 || (link && (forward ? x->pred : x->succ)->edge != a->edge)) {
          sl.in_place = false;
        }
        look &k = looks[slot];
        k = look{};
        k.end = x;
        k.link = link;
        places[slot] = edge_place{a->edge, sl.count};
        slot++;
        sl.count++;
      }
      std::sort(places + sl.first, places + sl.first + sl.count,
                [](const edge_place &x, const edge_place &y) { return x.edge < y.edge; });
    }
  }
  if (index.by_place && (!index.place_looks(swept, lists, looks, edges) || !index.number_chains())) {
    free(swept);
    free(looks);
    free(places);
    return 0;
  }
  int uncrossed;
  do {
    uncrossed = 0;
    for (int i = 0; i < lists; i++) {
      uncrossed += uncross_list(swept[i], index, looks, places, ctx);
    }
  } while (uncrossed);
  free(swept);
  free(looks);
  free(places);
  return 1;
}

int plexa_uncross_all_chains_by_pairs(plexa_context *ctx) {
  for (int level = 0; level <= ctx->last_level + 1; level++) {
    plexa_number_level(ctx->work_levels[level].order, 0);
  }
  int uncrossed;
  do {
    uncrossed = 0;
    for (plexa_node *v = ctx->node_list; v; v = v->next) {
      for (plexa_adjacency_edge *e = v->succ; e; e = e->next) {
        for (plexa_adjacency_edge *f = e->next; f; f = f->next) {
          if (plexa_chains_cross(e->edge->end, f->edge->end, PLEXA_CHAIN_FORWARD)) {
            uncrossed +=
                plexa_uncross_chains(e->edge->end, f->edge->end, PLEXA_CHAIN_FORWARD, ctx);
          }
        }
      }
      for (plexa_adjacency_edge *e = v->pred; e; e = e->next) {
        for (plexa_adjacency_edge *f = e->next; f; f = f->next) {
          if (plexa_chains_cross(e->edge->start, f->edge->start, PLEXA_CHAIN_BACKWARD)) {
            uncrossed +=
                plexa_uncross_chains(e->edge->start, f->edge->start, PLEXA_CHAIN_BACKWARD, ctx);
          }
        }
      }
    }
  } while (uncrossed);
  return 1;
}

int plexa_compare_cluster_rank(const void *pa, const void *pb) {
  const plexa_node *a = *static_cast<plexa_node *const *>(pa);
  const plexa_node *b = *static_cast<plexa_node *const *>(pb);
  const int x = a->graph_attributes->cluster_first_level;
  const int y = b->graph_attributes->cluster_first_level;
  return y > x ? 1 : (y < x ? -1 : 0);
}

int plexa_compare_cluster_members(const void *pa, const void *pb) {
  plexa_node *a = *static_cast<plexa_node *const *>(pa);
  plexa_node *b = *static_cast<plexa_node *const *>(pb);
  plexa_node *ca = innermost_cluster(a), *cb = innermost_cluster(b);
  if (ca == cb) {
    return 0;
  }
  plexa_node *side_a = nullptr, *side_b = nullptr;
  plexa_node *common = plexa_common_ancestor(a, b, &side_a, &side_b);
  if (common == ca) {
    return 0;
  }
  if (common == cb) {
    return 1;
  }
  if (!side_a || !side_b) {
    return 0;
  }
  const int x = side_a->graph_attributes->cluster_first_level;
  const int y = side_b->graph_attributes->cluster_first_level;
  return x > y ? 1 : (x < y ? -1 : 0);
}

int plexa_order_clusters(plexa_context *ctx) {
  plexa_depth_entry *work = ctx->work_levels;
  const int entries = ctx->last_level + 2;
  for (int level = 0; level < entries; level++) {
    plexa_number_level(work[level].order, 0);
  }
  plexa_vnode_tp_t *clusters = ctx->work_nodes;
  plexa_vnode_tp_clear_noshrink(clusters);
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    if (is_cluster(n)) {
      n->marked_2 = plexa_vnode_tp_size(clusters);
      if (plexa_vnode_tp_append(clusters, n) != VAKTA_OK) {
        plexa_vnode_tp_clear_noshrink(clusters);
        return 0;
      }
    }
  }
  const int k_count = plexa_vnode_tp_size(clusters);
  if (k_count > 0) {
    // 64-bit sums: a wide level times many members passes 2^31.
    int64_t *sum = static_cast<int64_t *>(calloc(static_cast<size_t>(k_count), sizeof(int64_t)));
    int64_t *cnt = static_cast<int64_t *>(calloc(static_cast<size_t>(k_count), sizeof(int64_t)));
    if (!sum || !cnt) {
      free(sum);
      free(cnt);
      plexa_vnode_tp_clear_noshrink(clusters);
      return 0;
    }
    for (plexa_node *v = ctx->node_list; v; v = v->next) {
      add_to_clusters(v, clusters, sum, cnt);
    }
    for (plexa_node *v = ctx->layout_nodes; v; v = v->next) {
      add_to_clusters(v, clusters, sum, cnt);
    }
    for (plexa_node *v = ctx->dummy_nodes; v; v = v->next) {
      if (v->pred || v->succ || v->connection) {
        add_to_clusters(v, clusters, sum, cnt);
      }
    }
    for (int k = 0; k < k_count; k++) {
      plexa_node *c = plexa_vnode_tp_get(clusters, k);
      if (c->pred || c->succ) {
        sum[k] += c->position;
        cnt[k] += 1;
      }
      int64_t rank = cnt[k] ? (sum[k] * -100) / cnt[k] : 0;
      if (rank < INT_MIN) {
        rank = INT_MIN;
      } else if (rank > INT_MAX) {
        rank = INT_MAX;
      }
      c->graph_attributes->cluster_first_level = static_cast<int>(rank);
    }
    free(sum);
    free(cnt);
    plexa_vnode_tp_sort(clusters, plexa_compare_cluster_rank);
    for (int i = 0; i < k_count; i++) {
      plexa_node *c = plexa_vnode_tp_get(clusters, i);
      c->graph_attributes->cluster_first_level = i + 1;
      c->marked_2 = i;
    }
  }
  plexa_vnode_tp_clear_noshrink(clusters);
  for (int level = 0; level < entries; level++) {
    plexa_depth_entry *entry = &work[level];
    const int n = plexa_level_length(entry->order);
    if (!plexa_crossing_reserve_nodes(ctx, n)) {
      return 0;
    }
    plexa_level_to_array(entry->order, ctx->node_scratch_a);
    plexa_sort_nodes(ctx->node_scratch_a, n, ctx->node_scratch_b, plexa_compare_cluster_members);
    plexa_array_to_level(ctx->node_scratch_a, entry->order);
    plexa_number_level(entry->order, 0);
  }
  if (!plexa_count_all_crossings(ctx)) {
    return 0;
  }
  ctx->best_crossings = plexa_total_crossings(ctx);
  return 1;
}

int plexa_merge_same_level_edges(plexa_context *ctx) {
  int merged = 0;
  for (plexa_node *v = ctx->dummy_nodes; v; v = v->next) {
    const int r = merge_into_near_edge(v, ctx);
    if (r < 0) {
      return 0;
    }
    merged |= r;
  }
  if (!merged) {
    return 1;
  }
  // The saved counts included the merged edges: count the result again.
  int64_t total = 0;
  for (int level = 0; level <= ctx->last_level; level++) {
    const int64_t c = plexa_count_table_crossings(ctx->levels, level, -1, 0, ctx);
    if (c < 0) {
      return 0;
    }
    ctx->levels[level].crossings = c;
    total += c;
  }
  ctx->best_crossings = total;
  return 1;
}
