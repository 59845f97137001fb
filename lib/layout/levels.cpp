// The level phase (see levels.h): the pipeline around the level algorithms,
// compaction, the level table, splitting and the crossing preparation. The
// algorithms themselves are in level_algorithms.cpp.
#include "layout/levels.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "gdl/services.h"
#include "layout/cluster_levels.h"
#include "layout/level_prep.h"
#include "layout/node_numbers.h"
#include "layout/phases.h"
#include "layout/visible_graph.h"
#include "vakta/pool.h"

namespace {

plexa_graph_attrib *top(plexa_context *ctx) { return ctx->top_graph; }

template <typename F> void for_all_nodes(plexa_context *ctx, F f) {
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next)
      f(n);
}

// --- given levels for the duration of the phase ------------------------------------------
//
// The phase may change given levels (an unset level takes the level of its
// near-edge neighbour) and works on a normalised copy of them: a level below
// -1 counts as 0, and when a level above `dense_bound` is given, the given
// levels are mapped, in their order, onto values whose gaps are at most the
// node count + 1 (no placement between two given levels needs more), so that
// the arithmetic of late labels and cluster spreading stays in range. The
// graph's own levels come back at the end of the phase.

struct saved_level {
  plexa_node *node;
  int level;
};
VAKTA_VECTOR_DECLARE_RECORD(saved_levels_t, saved_levels, saved_level, (saved_level{nullptr, 0}))

constexpr int dense_bound = 1 << 20;

int compare_ints(const void *a, const void *b) {
  int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  return (x > y) - (x < y);
}

// Index of value in the sorted array of count distinct values.
int find_sorted(const int *values, int count, int value) {
  int lo = 0, hi = count - 1;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (values[mid] < value)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool given(int level) { return level != -1 && level != PLEXA_LEVEL_LAST; }

int normalise_given_levels(plexa_context *ctx, saved_levels_t *saved) {
  int max_given = -1;
  long long nodes = 0;
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    if (saved_levels_append(saved, saved_level{n, n->level}) != VAKTA_OK)
      return 0;
    if (n->level < -1)
      n->level = 0;
    if (given(n->level) && n->level > max_given)
      max_given = n->level;
  }
  for_all_nodes(ctx, [&](plexa_node *) { nodes++; });
  if (max_given <= dense_bound)
    return 1;
  plexa_vector_int_t *values = plexa_vector_int_new(64);
  if (!values)
    return 0;
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    if (given(n->level) && plexa_vector_int_append(values, n->level) != VAKTA_OK) {
      plexa_vector_int_delete(values);
      return 0;
    }
  int *v = plexa_vector_int_table(values);
  int count = plexa_vector_int_size(values);
  vakta_merge_sort(v, count, sizeof(int), compare_ints);
  int distinct = 0;
  for (int i = 0; i < count; i++)
    if (distinct == 0 || v[distinct - 1] != v[i])
      v[distinct++] = v[i];
  long long gap = nodes + 1;
  if (gap * distinct > dense_bound)
    gap = dense_bound / distinct > 1 ? dense_bound / distinct : 1;
  // mapped[i] replaces v[i]; computed into a second array of the same size.
  int *mapped = static_cast<int *>(std::malloc(static_cast<size_t>(distinct) * sizeof(int) + 1));
  if (!mapped) {
    plexa_vector_int_delete(values);
    return 0;
  }
  long long m = 0;
  for (int i = 0; i < distinct; i++) {
    long long step = i == 0 ? v[0] : static_cast<long long>(v[i]) - v[i - 1];
    m += step < gap ? step : gap;
    mapped[i] = static_cast<int>(m);
  }
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    if (given(n->level))
      n->level = mapped[find_sorted(v, distinct, n->level)];
  std::free(mapped);
  plexa_vector_int_delete(values);
  return 1;
}

void restore_given_levels(saved_levels_t *saved) {
  int count = saved_levels_size(saved);
  for (int i = 0; i < count; i++) {
    saved_level *s = saved_levels_get_ptr(saved, i);
    s->node->level = s->level;
  }
}

// --- pre-order ---------------------------------------------------------------------------

int preorder(plexa_context *ctx) {
  if (top(ctx)->topsort_pre_sorting)
    return plexa_topological_presort(ctx);
  plexa_vnode_tp_t *front = plexa_vnode_tp_new(64), *middle = plexa_vnode_tp_new(64),
                   *back = plexa_vnode_tp_new(64);
  int ok = front && middle && back;
  for (plexa_node *n = ctx->node_list; n && ok; n = n->next) {
    plexa_vnode_tp_t *v = !n->pred ? front : !n->succ ? back : middle;
    ok = plexa_vnode_tp_append(v, n) == VAKTA_OK;
  }
  if (ok) {
    plexa_vnode_tp_sort(front, plexa_compare_reference_number);
    plexa_vnode_tp_sort(back, plexa_compare_reference_number);
    ok = plexa_vnode_tp_insert_vector(front, plexa_vnode_tp_size(front), middle) == VAKTA_OK &&
         plexa_vnode_tp_insert_vector(front, plexa_vnode_tp_size(front), back) == VAKTA_OK;
  }
  if (ok)
    plexa_node_list_relink(ctx, front);
  plexa_vnode_tp_delete(front);
  plexa_vnode_tp_delete(middle);
  plexa_vnode_tp_delete(back);
  return ok;
}

// --- late labels -----------------------------------------------------------------------------

int late_labels(plexa_context *ctx) {
  plexa_mark_all_nodes(ctx, 0);
  auto twice = [](int v) {
    long long d = 2LL * v;
    return static_cast<int>(d > INT_MAX ? INT_MAX : d < INT_MIN ? INT_MIN : d);
  };
  ctx->last_level = twice(ctx->last_level);
  for_all_nodes(ctx, [&](plexa_node *n) { n->depth = twice(n->depth); });
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    plexa_adjacency_edge *next = nullptr;
    for (plexa_adjacency_edge *a = n->succ; a; a = next) {
      next = a->next;
      plexa_edge *e = a->edge;
      if (!e->label || !e->label[0])
        continue;
      plexa_node *l = plexa_edge_label_node(e, ctx);
      if (!l)
        return 0;
      l->depth = static_cast<int>((static_cast<long long>(e->start->depth) + e->end->depth) / 2);
      if (!plexa_edge_copy_segment(e->start, l, e, PLEXA_SEGMENT_FIRST, ctx) ||
          !plexa_edge_copy_segment(l, e->end, e, PLEXA_SEGMENT_LAST, ctx))
        return 0;
      plexa_edge_unlink(e, ctx);
    }
  }
  return 1;
}

// --- fine tuning ---------------------------------------------------------------------------

thread_local bool tuning_tracks_changes = true;

// The rounds as defined: every node in every round.
int fine_tuning_rounds(plexa_context *ctx) {
  for (int round = 0; round < 50; round++) {
    if (plexa_time_limit_reached(30, ctx))
      break;
    int moves = 0;
    for (plexa_node *n = ctx->node_list; n; n = n->next)
      if (!n->connection)
        moves += plexa_balance_node(n, 0, ctx);
    for (plexa_node *n = ctx->layout_nodes; n; n = n->next)
      if (!n->connection)
        moves += plexa_balance_node(n, 1, ctx);
    if (moves == 0)
      break;
  }
  return 1;
}

// What a node's balancing reads is its own depth, the depths of its
// neighbours and those of their neighbours (the nodes at distance two at
// most); everything else it reads (lists, priorities, given levels,
// connections, the settings) stays as it is while the rounds run. So a node
// whose balancing moved nothing answers the same again until a node within
// two edges of it moves, and a round looks only at the nodes marked since
// their last look: every node in the first round, afterwards those within
// two edges of a moved node. A mark behind the current node is taken in the
// next round, one ahead of it in this round, so the moves, their order and
// the round that ends the tuning are those of the rounds over every node.
struct tuning_plan {
  int n = 0;
  int *start = nullptr; // neighbours of node i: near[start[i] .. start[i + 1])
  int *near = nullptr;
  int *rstart = nullptr; // nodes with node j among their neighbours: from[rstart[j] ..]
  int *from = nullptr;
  unsigned char *marked = nullptr;

  ~tuning_plan() {
    for (void *p : {static_cast<void *>(start), static_cast<void *>(near),
                    static_cast<void *>(rstart), static_cast<void *>(from),
                    static_cast<void *>(marked)})
      std::free(p);
  }

  // 1 ready, 0 out of memory, -1 an edge leads outside the node lists (or a
  // node is in two of them). The nodes are numbered through their dfs_num
  // while the plan is built (nothing else reads it meanwhile), and *order
  // gets the nodes by number.
  int build(plexa_context *ctx, plexa_node ***order) {
    plexa_node_numbers numbers{&plexa_node::dfs_num};
    const int numbered = numbers.number(ctx);
    if (numbered <= 0)
      return numbered;
    n = numbers.n;
    const size_t un = static_cast<size_t>(n) + 1;
    start = static_cast<int *>(std::malloc(un * sizeof(int)));
    marked = static_cast<unsigned char *>(std::malloc(un));
    // The neighbour array grows as the lists are read (one walk of each).
    size_t capacity = 8 * un;
    near = static_cast<int *>(std::malloc(capacity * sizeof(int)));
    if (!start || !near || !marked)
      return 0;
    size_t k = 0;
    auto add = [&](const plexa_node *x) {
      if (k == capacity) {
        if (capacity > INT_MAX / 2)
          return -1;
        auto *grown = static_cast<int *>(std::realloc(near, 2 * capacity * sizeof(int)));
        if (!grown)
          return 0;
        near = grown;
        capacity *= 2;
      }
      return (near[k++] = numbers.of(x)) < 0 ? -1 : 1;
    };
    for (int i = 0; i < n; i++) {
      start[i] = static_cast<int>(k);
      plexa_node *x = numbers.node[i];
      for (plexa_adjacency_edge *c = x->pred; c; c = c->next)
        if (const int added = add(c->edge->start); added <= 0)
          return added;
      for (plexa_adjacency_edge *c = x->succ; c; c = c->next)
        if (const int added = add(c->edge->end); added <= 0)
          return added;
    }
    const int total = static_cast<int>(k);
    start[n] = total;
    numbers.restore();
    *order = numbers.node; // the numbering's node array, taken over
    numbers.node = nullptr;
    // The other way round: the nodes whose lists lead to node j.
    rstart = static_cast<int *>(std::calloc(un + 1, sizeof(int)));
    from = static_cast<int *>(std::malloc((k + 1) * sizeof(int)));
    if (!rstart || !from)
      return 0;
    for (int a = 0; a < total; a++)
      rstart[near[a] + 2]++;
    for (int j = 0; j < n; j++)
      rstart[j + 2] += rstart[j + 1];
    for (int i = 0; i < n; i++)
      for (int a = start[i]; a < start[i + 1]; a++)
        from[rstart[near[a] + 1]++] = i;
    std::memset(marked, 1, static_cast<size_t>(n));
    return 1;
  }

  // Node u moved: marks the nodes whose balancing reads its depth.
  void moved(int u) {
    marked[u] = 1;
    for (int a = rstart[u]; a < rstart[u + 1]; a++) {
      const int m = from[a];
      marked[m] = 1;
      for (int b = rstart[m]; b < rstart[m + 1]; b++)
        marked[from[b]] = 1;
    }
  }
};

int fine_tuning(plexa_context *ctx) {
  if (!tuning_tracks_changes)
    return fine_tuning_rounds(ctx);
  tuning_plan plan;
  plexa_node **order = nullptr;
  const int ready = plan.build(ctx, &order);
  if (ready <= 0) {
    std::free(order);
    return ready < 0 ? fine_tuning_rounds(ctx) : 0;
  }
  // order holds the node list, then the first layout-time list, then the
  // second; the rounds look at the first two.
  int graph_nodes = 0, layout_nodes = 0;
  for (plexa_node *x = ctx->node_list; x; x = x->next)
    graph_nodes++;
  for (plexa_node *x = ctx->layout_nodes; x; x = x->next)
    layout_nodes++;
  const int looked_at = graph_nodes + layout_nodes;
  for (int round = 0; round < 50; round++) {
    if (plexa_time_limit_reached(30, ctx))
      break;
    int moves = 0;
    for (int i = 0; i < looked_at; i++) {
      plexa_node *x = order[i];
      if (!plan.marked[i] || x->connection)
        continue;
      plan.marked[i] = 0;
      if (plexa_balance_node(x, i >= graph_nodes ? 1 : 0, ctx)) {
        moves++;
        plan.moved(i);
      }
    }
    if (moves == 0)
      break;
  }
  std::free(order);
  return 1;
}

// --- compaction and the level table ------------------------------------------------------------

// Levels that hold a node keep their order and are numbered from 0. Depths
// within a few times the node count (the usual case) are ranked through a
// table indexed by depth; others through a sort of all depths.
int compact_levels(plexa_context *ctx) {
  long long count = 0;
  int deepest = 0;
  for_all_nodes(ctx, [&](plexa_node *n) {
    if (n->depth < 0)
      n->depth = 0;
    if (n->depth > deepest)
      deepest = n->depth;
    count++;
  });
  if (deepest <= 4 * count + 1024) {
    const size_t size = static_cast<size_t>(deepest) + 1;
    int *rank = static_cast<int *>(std::calloc(size, sizeof(int)));
    if (!rank)
      return 0;
    for_all_nodes(ctx, [&](plexa_node *n) { rank[n->depth] = 1; });
    int distinct = 0;
    for (size_t d = 0; d < size; d++)
      if (rank[d])
        rank[d] = distinct++;
    for_all_nodes(ctx, [&](plexa_node *n) { n->depth = rank[n->depth]; });
    std::free(rank);
    ctx->last_level = distinct > 0 ? distinct - 1 : 0;
    return 1;
  }
  plexa_vector_int_t *depths = plexa_vector_int_new(256);
  if (!depths)
    return 0;
  bool ok = true;
  for_all_nodes(ctx, [&](plexa_node *n) {
    if (ok)
      ok = plexa_vector_int_append(depths, n->depth) == VAKTA_OK;
  });
  if (!ok) {
    plexa_vector_int_delete(depths);
    return 0;
  }
  int *v = plexa_vector_int_table(depths);
  int count_sorted = plexa_vector_int_size(depths);
  vakta_merge_sort(v, count_sorted, sizeof(int), compare_ints);
  int distinct = 0;
  for (int i = 0; i < count_sorted; i++)
    if (distinct == 0 || v[distinct - 1] != v[i])
      v[distinct++] = v[i];
  for_all_nodes(ctx, [&](plexa_node *n) { n->depth = find_sorted(v, distinct, n->depth); });
  ctx->last_level = distinct > 0 ? distinct - 1 : 0;
  plexa_vector_int_delete(depths);
  return 1;
}

int build_level_table(plexa_context *ctx) {
  int entries = ctx->last_level + 2;
  if (ctx->levels_capacity < entries) {
    auto *grown = static_cast<plexa_depth_entry *>(
        std::realloc(ctx->levels, static_cast<size_t>(entries) * sizeof(plexa_depth_entry)));
    if (!grown)
      return 0;
    ctx->levels = grown;
    ctx->levels_capacity = entries;
  }
  for (int i = 0; i < entries; i++) {
    std::memset(&ctx->levels[i], 0, sizeof(plexa_depth_entry));
    ctx->levels[i].has_horizontal_order = 1;
  }
  bool ok = true;
  for_all_nodes(ctx, [&](plexa_node *n) {
    if (ok && !plexa_cell_push(n, &ctx->levels[n->depth].order, ctx))
      ok = false;
    if (ok)
      ctx->levels[n->depth].count++;
  });
  return ok;
}

int split_all_edges(plexa_context *ctx) {
  // Every node made here is a dummy whose segments are split as soon as it
  // is made: when the walk reaches its level, each of its successor edges
  // spans exactly one level and splitting it again would change nothing. New
  // nodes are pushed at the front of their level's list, so the walk of a
  // level starts at the first node the list held before splitting began and
  // passes over the dummies without reading them (on graphs whose long edges
  // make millions of dummies, reading each one again is most of the work).
  const int levels = ctx->last_level + 1;
  auto *first = static_cast<plexa_node_list **>(
      std::malloc(static_cast<size_t>(levels) * sizeof(plexa_node_list *)));
  if (!first)
    return 0;
  for (int level = 0; level < levels; level++)
    first[level] = ctx->levels[level].order;
  // A level that splitting adds below the last one (self-loops and detours)
  // holds only such dummies.
  // Replaced edges leave their cells to the batch (a hub's lists would
  // otherwise be walked once per long edge); the walk skips them as if they
  // were gone.
  plexa_split_batch batch = {};
  int ok = 1;
  for (int level = 0; ok && level < levels; level++) {
    for (plexa_node_list *cell = first[level]; ok && cell; cell = cell->next) {
      plexa_node *n = cell->node;
      plexa_adjacency_edge *next = nullptr;
      for (plexa_adjacency_edge *a = n->succ; a; a = next) {
        next = a->next;
        if (plexa_split_batch_holds(&batch, a->edge))
          continue;
        if (!plexa_split_edge(n, a, level, ctx, &batch)) {
          ok = 0;
          break;
        }
      }
    }
  }
  plexa_split_batch_finish(&batch, ctx);
  std::free(first);
  return ok;
}

// A label node with two successors (or two predecessors) after reversals:
// each of the first two edges is moved to a dummy node beside it.
int fork_label_node(plexa_node *l, bool successors, plexa_context *ctx) {
  plexa_edge *e[2] = {nullptr, nullptr};
  plexa_adjacency_edge *c = successors ? l->succ : l->pred;
  if (!c || !c->next)
    return 1;
  e[0] = c->edge;
  e[1] = c->next->edge;
  int level = l->depth;
  for (plexa_edge *x : e) {
    plexa_node *d = plexa_dummy_node_create(level, x, ctx);
    if (!d)
      return 0;
    plexa_adjacency_edge *near_cell = nullptr, *far_cell = nullptr;
    plexa_node *far_source = nullptr;
    int far_level = level;
    if (successors) {
      near_cell = plexa_edge_copy_segment(l, d, x, PLEXA_SEGMENT_FIRST, ctx);
      far_cell = near_cell ? plexa_edge_copy_segment(d, x->end, x, PLEXA_SEGMENT_LAST, ctx)
                           : nullptr;
      far_source = d;
    } else {
      near_cell = plexa_edge_copy_segment(d, l, x, PLEXA_SEGMENT_LAST, ctx);
      far_cell = near_cell ? plexa_edge_copy_segment(x->start, d, x, PLEXA_SEGMENT_FIRST, ctx)
                           : nullptr;
      far_source = x->start;
      far_level = level - 1;
    }
    if (!far_cell)
      return 0;
    plexa_node *near_source = successors ? l : d;
    plexa_edge_unlink(x, ctx);
    if (!plexa_split_edge(near_source, near_cell, level, ctx) ||
        !plexa_split_edge(far_source, far_cell, far_level, ctx))
      return 0;
  }
  return 1;
}

int fork_label_nodes(plexa_context *ctx) {
  for (plexa_node *l = ctx->layout_nodes; l; l = l->next) {
    if (!l->label_node)
      continue;
    if (!fork_label_node(l, true, ctx) || !fork_label_node(l, false, ctx))
      return 0;
  }
  return 1;
}

// --- crossing preparation --------------------------------------------------------------------

bool points_into(const plexa_node *n) {
  const plexa_connection *k = n->connection;
  if (!k)
    return false;
  return (k->left_edge && k->left_edge->end != k->left_node) ||
         (k->right_edge && k->right_edge->end != k->right_node);
}

bool points_out_of(const plexa_node *n) {
  const plexa_connection *k = n->connection;
  if (!k)
    return false;
  return (k->left_edge && k->left_edge->end == k->left_node) ||
         (k->right_edge && k->right_edge->end == k->right_node);
}

int list_length(const plexa_adjacency_edge *c) {
  int n = 0;
  for (; c; c = c->next)
    n++;
  return n;
}

void note_degrees(plexa_node *n, plexa_context *ctx) {
  n->out_degree = list_length(n->succ);
  n->in_degree = list_length(n->pred);
  if (n->out_degree > ctx->max_out_degree)
    ctx->max_out_degree = n->out_degree;
  if (n->in_degree > ctx->max_in_degree)
    ctx->max_in_degree = n->in_degree;
}

// The nodes of the order lists of a group of levels, gathered side by side.
// A list's cells lie scattered in memory (a level's dummies are made all
// through splitting), and following one list waits on each cell in turn;
// stepping through the lists of several levels at once keeps a cell of each
// in flight. Level first + i has its nodes at nodes[start[i] ..], got[i] of
// them. A list longer than its level's count is left to be walked on its
// own (got[i] is then -1); the level phase counts every node it puts on a
// level.
struct gathered_levels {
  static constexpr int group = 16;
  plexa_node **nodes = nullptr;
  size_t capacity = 0;
  size_t start[group] = {};
  int got[group] = {};

  ~gathered_levels() { std::free(nodes); }

  // Levels first .. first + group - 1 (those up to the last level); 0 when
  // out of memory.
  int gather(plexa_context *ctx, int first) {
    const int levels = std::min(group, ctx->last_level + 1 - first);
    size_t total = 0;
    for (int i = 0; i < levels; i++) {
      start[i] = total;
      got[i] = 0;
      const int count = ctx->levels[first + i].count;
      total += count > 0 ? static_cast<size_t>(count) : 0;
    }
    if (total > capacity || !nodes) {
      std::free(nodes);
      capacity = total > 0 ? total : 1;
      nodes = static_cast<plexa_node **>(std::malloc(capacity * sizeof(plexa_node *)));
      if (!nodes) {
        capacity = 0;
        return 0;
      }
    }
    plexa_node_list *cells[group];
    int active[group], live = 0;
    for (int i = 0; i < levels; i++) {
      cells[i] = ctx->levels[first + i].order;
      if (cells[i])
        active[live++] = i;
    }
    while (live > 0) {
      int kept = 0;
      for (int k = 0; k < live; k++) {
        const int i = active[k];
        const plexa_node_list *c = cells[i];
        if (got[i] >= ctx->levels[first + i].count) {
          got[i] = -1;
          continue;
        }
        nodes[start[i] + static_cast<size_t>(got[i]++)] = c->node;
        cells[i] = c->next;
        if (c->next)
          active[kept++] = i;
      }
      live = kept;
    }
    return 1;
  }
};

int prepare_crossings(plexa_context *ctx) {
  ctx->max_in_degree = ctx->max_out_degree = 0;
  gathered_levels gathered;
  // Only a node with a near-edge connection can lead a chain (and so have
  // its lists merged), and only a chain's merge marks nodes. So the first
  // walk of a level counts the degrees of the nodes without a connection and
  // notes every node; the second takes the noted nodes and reads again only
  // those with a connection, and every node once a merge has happened on the
  // level. A node not read again is a leader, as it would be when read.
  plexa_vnode_tp_t *nodes = plexa_vnode_tp_new(1024);
  plexa_vector_char_t *chained = plexa_vector_char_new(1024);
  auto failed = [&]() {
    plexa_vnode_tp_delete(nodes);
    plexa_vector_char_delete(chained);
    return 0;
  };
  if (!nodes || !chained)
    return failed();
  for (int level = 0; level <= ctx->last_level; level++) {
    plexa_depth_entry *entry = &ctx->levels[level];
    plexa_vnode_tp_clear_noshrink(nodes);
    plexa_vector_char_clear_noshrink(chained);
    // The level's nodes first, then their records: the records (and their
    // first cells) of the nodes a few places ahead are fetched early, since
    // each is a cache miss.
    const int in_group = level % gathered_levels::group;
    if (in_group == 0 && !gathered.gather(ctx, level))
      return failed();
    int count = gathered.got[in_group];
    plexa_node **v = gathered.nodes + gathered.start[in_group];
    if (count < 0) {
      for (plexa_node_list *c = entry->order; c; c = c->next)
        if (plexa_vnode_tp_append(nodes, c->node) != VAKTA_OK)
          return failed();
      count = plexa_vnode_tp_size(nodes);
      v = plexa_vnode_tp_table(nodes);
    }
    for (int i = 0; i < count; i++) {
      if (i + 16 < count) {
        // What is read here lies on the cache lines of marked, pred and
        // connection (and between them).
        __builtin_prefetch(&v[i + 16]->marked);
        __builtin_prefetch(&v[i + 16]->pred);
        __builtin_prefetch(&v[i + 16]->connection);
      }
      if (i + 8 < count) {
        if (v[i + 8]->pred)
          __builtin_prefetch(v[i + 8]->pred);
        if (v[i + 8]->succ)
          __builtin_prefetch(v[i + 8]->succ);
      }
      plexa_node *n = v[i];
      n->marked = 0;
      const char has_connection = n->connection ? 1 : 0;
      if (!has_connection)
        note_degrees(n, ctx);
      if (plexa_vector_char_append(chained, has_connection) != VAKTA_OK)
        return failed();
    }
    const char *with_connection = plexa_vector_char_table(chained);
    bool merged = false;
    for (int i = 0; i < count; i++) {
      plexa_node *n = v[i];
      if (!with_connection[i] && !merged) {
        if (!plexa_cell_push(n, &entry->leaders, ctx))
          return failed();
        continue;
      }
      bool candidate = !points_into(n);
      if (candidate && points_out_of(n) && !n->marked) {
        merged = true;
        if (!plexa_connection_chain_foreach(n, plexa_merge_chain_edges, ctx))
          return failed();
      }
      if (candidate && !n->marked && !plexa_cell_push(n, &entry->leaders, ctx))
        return failed();
      note_degrees(n, ctx);
    }
  }
  plexa_vnode_tp_delete(nodes);
  plexa_vector_char_delete(chained);
  return 1;
}

// A copy of an adjacency list in the same order; NULL with *ok cleared when
// out of memory (an empty list gives NULL with *ok untouched).
plexa_adjacency_edge *copy_list(const plexa_adjacency_edge *list, bool *ok, plexa_context *ctx) {
  plexa_adjacency_edge *copy = nullptr;
  for (const plexa_adjacency_edge *c = list; c; c = c->next)
    if (!plexa_adjacency_push(c->edge, &copy, ctx)) {
      *ok = false;
      return copy;
    }
  plexa_adjacency_edge *reversed = nullptr;
  while (copy) {
    plexa_adjacency_edge *next = copy->next;
    copy->next = reversed;
    reversed = copy;
    copy = next;
  }
  return reversed;
}

int assign(plexa_context *ctx) {
  plexa_graph_attrib *g = top(ctx);
  if (!plexa_progress(ctx, PLEXA_PHASE_GRAPHS, -1))
    return 0;
  if (plexa_graph_has_clusters(ctx))
    g->hide_singles = 0;
  if (!plexa_reverse_back_edges(ctx) || !preorder(ctx))
    return 0;
  if (!plexa_prepare_anchor_edges(ctx) || !plexa_connect_near_edges(ctx) ||
      !plexa_connect_bent_near_edges(ctx))
    return 0;

  int ok = 1;
  if (ctx->has_clustered_subgraphs) {
    g->straight_phase = 1;
    ok = plexa_assign_cluster_levels(ctx);
  } else if (g->layoutalgorithm == PLEXA_LAYOUT_NORMAL) {
    ok = plexa_levels_normal(ctx);
  } else if (g->layoutalgorithm == PLEXA_LAYOUT_MINBACKWARD) {
    ok = plexa_levels_minbackwards(ctx);
  } else {
    ok = plexa_levels_dfs(ctx);
  }
  if (!ok)
    return 0;
  if (!ctx->has_clustered_subgraphs)
    plexa_unify_chain_levels(ctx);
  // "maxlevel" is the last level; inside a cluster the last level of the
  // cluster's members, where the cluster levels already put the node.
  // The node's near-edge chain goes with it, since a chain shares a level.
  for_all_nodes(ctx, [&](plexa_node *n) {
    if ((n->level == PLEXA_LEVEL_LAST || n->depth == PLEXA_LEVEL_LAST) &&
        !(ctx->has_clustered_subgraphs && plexa_innermost_cluster(n->root)))
      plexa_for_each_chain_node(n, [&](plexa_node *m) {
        m->depth = ctx->last_level;
        return true;
      });
  });
  if (g->late_labels == 1 && !late_labels(ctx))
    return 0;
  if (ctx->has_clustered_subgraphs && !plexa_place_label_nodes_in_clusters(ctx))
    return 0;
  if (!plexa_progress(ctx, PLEXA_PHASE_LEVELS, -1))
    return 0;
  if (!ctx->has_clustered_subgraphs && g->fine_tuning && !fine_tuning(ctx))
    return 0;
  if (!compact_levels(ctx) || !build_level_table(ctx) || !split_all_edges(ctx) ||
      !fork_label_nodes(ctx) || !plexa_adjacent_double_edges(ctx))
    return 0;
  if (ctx->has_clustered_subgraphs && !plexa_cluster_gap_dummies(ctx))
    return 0;
  if (g->layoutalgorithm == PLEXA_LAYOUT_TREE) {
    int tree = plexa_tree_layout(ctx);
    if (!tree || g->layoutalgorithm == PLEXA_LAYOUT_TREE)
      return tree;
  }
  return prepare_crossings(ctx);
}

} // namespace

int plexa_assign_levels(plexa_context *ctx) {
  saved_levels_t *saved = saved_levels_new(64);
  if (!saved)
    return 0;
  int ok = normalise_given_levels(ctx, saved) && assign(ctx);
  restore_given_levels(saved);
  saved_levels_delete(saved);
  return ok;
}

void plexa_level_tuning_track_changes(int on) { tuning_tracks_changes = on != 0; }

int plexa_merge_chain_edges(plexa_node *leader, plexa_node *member, plexa_context *ctx) {
  if (member == leader) {
    bool ok = true;
    leader->save_pred = leader->pred;
    leader->save_succ = leader->succ;
    leader->pred = copy_list(leader->save_pred, &ok, ctx);
    leader->succ = ok ? copy_list(leader->save_succ, &ok, ctx) : nullptr;
    return ok ? 1 : 0;
  }
  member->marked = 1;
  for (plexa_adjacency_edge *c = member->pred; c; c = c->next) {
    c->edge->end = leader;
    if (!plexa_adjacency_push(c->edge, &leader->pred, ctx))
      return 0;
  }
  for (plexa_adjacency_edge *c = member->succ; c; c = c->next) {
    c->edge->start = leader;
    if (!plexa_adjacency_push(c->edge, &leader->succ, ctx))
      return 0;
  }
  return 1;
}

int plexa_compare_reference_number(const void *a, const void *b) {
  const plexa_node *x = *static_cast<plexa_node *const *>(a);
  const plexa_node *y = *static_cast<plexa_node *const *>(b);
  return (x->reference_number > y->reference_number) - (x->reference_number < y->reference_number);
}

int plexa_compare_presort_keys(const void *a, const void *b) {
  const plexa_node *x = *static_cast<plexa_node *const *>(a);
  const plexa_node *y = *static_cast<plexa_node *const *>(b);
  if (x->marked != y->marked)
    return x->marked < y->marked ? -1 : 1;
  if (x->marked_2 != y->marked_2)
    return x->marked_2 > y->marked_2 ? -1 : 1;
  if (x->marked_3 != y->marked_3)
    return x->marked_3 > y->marked_3 ? -1 : 1;
  return 0;
}

int plexa_compare_edge_priority(const void *a, const void *b) {
  const plexa_edge *x = *static_cast<plexa_edge *const *>(a);
  const plexa_edge *y = *static_cast<plexa_edge *const *>(b);
  return (x->priority > y->priority) - (x->priority < y->priority);
}
