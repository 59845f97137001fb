// Crossing reduction: the phase's steps (tables, priority chains, initial
// order, components, the search of crossing_search.cpp, the refinements of
// crossing_refine.cpp, the final order of levels and adjacency lists), the
// weights and comparisons, and the level steps over the work table's lists
// that the refinements run.

#include "layout/crossings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "gdl/context.h"
#include "layout/crossing_count.h"
#include "layout/crossing_refine.h"
#include "layout/crossing_search.h"

namespace {

constexpr int kTimeCheckpoint = 60; // percent of the time budget

// Level cells the phase has dropped, linked through their next fields: the
// level phase's order lists once the tables are built from the leaders, and
// the leaders lists once the final order gives new ones. New cells come from
// here before the pool, so that a layout with millions of dummy nodes does
// not hold two dead cells for each. Set only while the phase runs on this
// thread (the cells stay the pool's, and a reset of the pool comes only
// between layouts).
thread_local plexa_node_list *spare_cells = nullptr;

struct spare_cells_scope {
  spare_cells_scope() { spare_cells = nullptr; }
  ~spare_cells_scope() { spare_cells = nullptr; }
  spare_cells_scope(const spare_cells_scope &) = delete;
  spare_cells_scope &operator=(const spare_cells_scope &) = delete;
};

// Puts every cell of a list nothing refers to any more with the spare cells.
void give_back_cells(plexa_node_list *list) {
  while (list) {
    plexa_node_list *next = list->next;
    list->next = spare_cells;
    spare_cells = list;
    list = next;
  }
}

plexa_node_list *new_cell(plexa_context *ctx, plexa_node *node, plexa_node_list *next) {
  plexa_node_list *cell = spare_cells;
  if (cell)
    spare_cells = cell->next;
  else
    cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->level_cell_pool));
  if (cell) {
    cell->node = node;
    cell->next = next;
  }
  return cell;
}

int time_is_up(plexa_context *ctx) { return plexa_time_limit_reached(kTimeCheckpoint, ctx); }

int is_simple_dummy(const plexa_node *node) {
  return node->dummy_node && !node->anchor_dummy && !node->cluster_end;
}

int smallest_power_of_two_above(int n) {
  int p = 1;
  while (p <= n && p < (1 << 30)) {
    p <<= 1;
  }
  return p;
}

// Copies the orders, counts and crossings of one table into another, reusing
// the target's cells; surplus cells are dropped (they go back with the pool's
// reset after the layout).
int copy_table(plexa_context *ctx, plexa_depth_entry *dst, const plexa_depth_entry *src) {
  for (int i = 0; i <= ctx->last_level + 1; i++) {
    plexa_node_list **link = &dst[i].order;
    for (const plexa_node_list *s = src[i].order; s; s = s->next) {
      if (!*link) {
        *link = new_cell(ctx, s->node, nullptr);
        if (!*link) {
          return 0;
        }
      } else {
        (*link)->node = s->node;
      }
      link = &(*link)->next;
    }
    *link = nullptr;
    dst[i].count = src[i].count;
    dst[i].crossings = src[i].crossings;
  }
  return 1;
}

float weight_of(plexa_node *node, int from_predecessors, int crossing_weight,
                plexa_context *ctx) {
  switch (crossing_weight) {
  case 1:
    return from_predecessors ? plexa_median_pred(node, ctx) : plexa_median_succ(node, ctx);
  case 2: {
    const double bary = from_predecessors ? plexa_barycenter_pred(node) : plexa_barycenter_succ(node);
    const double median =
        from_predecessors ? plexa_median_pred(node, ctx) : plexa_median_succ(node, ctx);
    return static_cast<float>(bary + median / 10000.0);
  }
  case 3: {
    const double bary = from_predecessors ? plexa_barycenter_pred(node) : plexa_barycenter_succ(node);
    const double median =
        from_predecessors ? plexa_median_pred(node, ctx) : plexa_median_succ(node, ctx);
    return static_cast<float>(median + bary / 10000.0);
  }
  default:
    return from_predecessors ? plexa_barycenter_pred(node) : plexa_barycenter_succ(node);
  }
}

// plexa_compare_weight, for the sorts of the phase's own arrays, where the
// comparison can be inlined.
inline int weight_order(plexa_node *const *pa, plexa_node *const *pb) {
  const plexa_node *a = *pa;
  const plexa_node *b = *pb;
  if (a->marked_2 != b->marked_2) {
    return a->marked_2 < b->marked_2 ? -1 : 1;
  }
  if (a->bary_weight == 0.0f || b->bary_weight == 0.0f) {
    return 0;
  }
  if (a->bary_weight < b->bary_weight) {
    return -1;
  }
  return a->bary_weight > b->bary_weight ? 1 : 0;
}

// The same as a function object, so that the sorts inline it.
constexpr auto by_weight = [](plexa_node *const *a, plexa_node *const *b) {
  return weight_order(a, b);
};

int array_is_ordered(plexa_node *const *nodes, int n) {
  for (int i = 0; i + 1 < n; i++) {
    if (by_weight(&nodes[i], &nodes[i + 1]) > 0) {
      return 0;
    }
  }
  return 1;
}

// The weighted median of the positions of k >= 3 nodes sorted by position.
float weighted_median(plexa_node *const *p, int k) {
  if (k & 1) {
    return static_cast<float>(p[k / 2]->position);
  }
  const int m = k / 2;
  const float lo = static_cast<float>(p[m - 1]->position);
  const float hi = static_cast<float>(p[m]->position);
  const float left = lo - static_cast<float>(p[0]->position);
  const float right = static_cast<float>(p[k - 1]->position) - hi;
  if (left + right == 0.0f) {
    // Every end at the median comes from one neighbour: take the middle.
    return (lo + hi) / 2.0f;
  }
  return (lo * right + hi * left) / (left + right);
}

// Median of the positions of the other ends of an adjacency list of three or
// more edges, sorted by position in node_scratch_b.
float list_median(plexa_adjacency_edge *list, int sources, plexa_context *ctx) {
  plexa_node **others = ctx->node_scratch_b;
  int n = 0;
  for (plexa_adjacency_edge *a = list; a && n < ctx->node_scratch_capacity; a = a->next) {
    others[n++] = sources ? a->edge->start : a->edge->end;
  }
  plexa_sort_array(others, n, static_cast<plexa_node **>(nullptr), plexa_compare_position);
  if (n >= 3) {
    return weighted_median(others, n);
  }
  if (n == 2) {
    return static_cast<float>(others[0]->position + others[1]->position) * 0.5f;
  }
  return n == 1 ? static_cast<float>(others[0]->position) : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Comparators.

int plexa_compare_weight(const void *pa, const void *pb) {
  return weight_order(static_cast<plexa_node *const *>(pa), static_cast<plexa_node *const *>(pb));
}

int plexa_compare_position(const void *pa, const void *pb) {
  const plexa_node *a = *static_cast<plexa_node *const *>(pa);
  const plexa_node *b = *static_cast<plexa_node *const *>(pb);
  return a->position < b->position ? -1 : (a->position > b->position ? 1 : 0);
}

int plexa_compare_edge_source(const void *pa, const void *pb) {
  const plexa_edge *a = *static_cast<plexa_edge *const *>(pa);
  const plexa_edge *b = *static_cast<plexa_edge *const *>(pb);
  const int x = a->start->position, y = b->start->position;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int plexa_compare_edge_target(const void *pa, const void *pb) {
  const plexa_edge *a = *static_cast<plexa_edge *const *>(pa);
  const plexa_edge *b = *static_cast<plexa_edge *const *>(pb);
  const int x = a->end->position, y = b->end->position;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int plexa_compare_component(const void *pa, const void *pb) {
  const plexa_node *a = *static_cast<plexa_node *const *>(pa);
  const plexa_node *b = *static_cast<plexa_node *const *>(pb);
  if (a->marked_2 != b->marked_2) {
    return a->marked_2 < b->marked_2 ? -1 : 1;
  }
  if (a->horizontal_order >= 0 && b->horizontal_order >= 0 &&
      a->horizontal_order != b->horizontal_order) {
    return a->horizontal_order < b->horizontal_order ? -1 : 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Weights.

float plexa_barycenter_pred(plexa_node *node) {
  if (node->in_degree == 0) {
    return 0.0f;
  }
  float sum = 0.0f;
  for (plexa_adjacency_edge *a = node->pred; a; a = a->next) {
    sum = static_cast<float>(sum + (512.0 * a->edge->start->position - a->edge->anchor));
  }
  return static_cast<float>(sum / (node->in_degree * 512.0));
}

float plexa_barycenter_succ(plexa_node *node) {
  if (node->out_degree == 0) {
    return 0.0f;
  }
  float sum = 0.0f;
  for (plexa_adjacency_edge *a = node->succ; a; a = a->next) {
    sum = static_cast<float>(sum + (512.0 * a->edge->end->position - a->edge->anchor));
  }
  return static_cast<float>(sum / (node->out_degree * 512.0));
}

float plexa_median_pred(plexa_node *node, plexa_context *ctx) {
  const int k = node->in_degree;
  if (k <= 0 || !node->pred) {
    return static_cast<float>(node->position);
  }
  if (k == 1) {
    const plexa_edge *e = node->pred->edge;
    return static_cast<float>(e->start->position) + static_cast<float>(e->anchor) / 512.0f;
  }
  if (k == 2 && node->pred->next) {
    return static_cast<float>(node->pred->edge->start->position +
                              node->pred->next->edge->start->position) *
           0.5f;
  }
  return list_median(node->pred, 1, ctx);
}

float plexa_median_succ(plexa_node *node, plexa_context *ctx) {
  const int k = node->out_degree;
  if (k <= 0 || !node->succ) {
    return static_cast<float>(node->position);
  }
  if (k == 1) {
    const plexa_edge *e = node->succ->edge;
    return static_cast<float>(e->end->position) - static_cast<float>(e->anchor) / 512.0f;
  }
  if (k == 2 && node->succ->next) {
    return static_cast<float>(node->succ->edge->end->position +
                              node->succ->next->edge->end->position) *
           0.5f;
  }
  return list_median(node->succ, 0, ctx);
}

void plexa_set_level_weights(plexa_node **nodes, int n, int from_predecessors,
                             plexa_context *ctx) {
  const int crossing_weight = ctx->top_graph->crossing_weight;
  for (int i = 0; i < n; i++) {
    nodes[i]->bary_weight = weight_of(nodes[i], from_predecessors, crossing_weight, ctx);
  }
}

// ---------------------------------------------------------------------------
// Scratch arrays and table copies.

int plexa_crossing_reserve_nodes(plexa_context *ctx, int n) {
  if (ctx->node_scratch_a && ctx->node_scratch_b && ctx->node_scratch_capacity >= n) {
    return 1;
  }
  const int capacity = smallest_power_of_two_above(n < 1 ? 1 : n);
  plexa_node **a = static_cast<plexa_node **>(malloc(sizeof(plexa_node *) * capacity));
  plexa_node **b = static_cast<plexa_node **>(malloc(sizeof(plexa_node *) * capacity));
  if (!a || !b) {
    free(a);
    free(b);
    return 0;
  }
  free(ctx->node_scratch_a);
  free(ctx->node_scratch_b);
  ctx->node_scratch_a = a;
  ctx->node_scratch_b = b;
  ctx->node_scratch_capacity = capacity;
  return 1;
}

int plexa_crossing_save(plexa_context *ctx) { return copy_table(ctx, ctx->levels, ctx->work_levels); }

int plexa_crossing_restore(plexa_context *ctx) {
  return copy_table(ctx, ctx->work_levels, ctx->levels);
}

// ---------------------------------------------------------------------------
// Horizontal orders and equal runs.

int plexa_apply_horizontal_order(int level, plexa_context *ctx) {
  plexa_depth_entry *entry = &ctx->work_levels[level];
  if (!plexa_crossing_reserve_nodes(ctx, plexa_level_length(entry->order))) {
    return 0;
  }
  plexa_node **held = ctx->node_scratch_a;
  int n = 0;
  int ordered = 1;
  for (plexa_node_list *c = entry->order; c; c = c->next) {
    plexa_node *node = c->node;
    if (node->horizontal_order >= 0) {
      if (n > 0 && held[n - 1]->horizontal_order > node->horizontal_order) {
        ordered = 0;
      }
      // Shifted by one: a weight of exactly 0.0 would compare equal to every
      // node, and order 0 is a real order.
      node->bary_weight = static_cast<float>(node->horizontal_order) + 1.0f;
      held[n++] = node;
    }
  }
  if (ordered) {
    return 1;
  }
  // The other scratch array may hold a level's old order: sort in place.
  plexa_sort_array(held, n, static_cast<plexa_node **>(nullptr), by_weight);
  int i = 0;
  for (plexa_node_list *c = entry->order; c; c = c->next) {
    if (c->node->horizontal_order >= 0) {
      c->node = held[i++];
    }
  }
  return 1;
}

int plexa_rotate_equal_runs(plexa_node **nodes, int n) {
  int rotated = 0;
  int start = 0;
  while (start < n) {
    int end = start + 1;
    while (end < n && nodes[end]->marked_2 == nodes[end - 1]->marked_2 &&
           std::fabs(static_cast<double>(nodes[end]->bary_weight) -
                     static_cast<double>(nodes[end - 1]->bary_weight)) < 0.01) {
      end++;
    }
    if (end - start >= 2) {
      plexa_node *last = nodes[end - 1];
      memmove(&nodes[start + 1], &nodes[start], sizeof(plexa_node *) * (end - 1 - start));
      nodes[start] = last;
      rotated = 1;
    }
    start = end;
  }
  return rotated;
}

// ---------------------------------------------------------------------------
// Level steps.

namespace {

// Sorts the array of a level by weight into the level's cells, keeping the
// old order in node_scratch_b; applies the level's horizontal orders.
// 1 written, 0 the array was in order already (nothing written), -1 failure.
int sort_into_level(plexa_depth_entry *entry, int n, plexa_context *ctx) {
  plexa_node **a = ctx->node_scratch_a;
  plexa_node **b = ctx->node_scratch_b;
  if (array_is_ordered(a, n)) {
    return 0;
  }
  plexa_sort_array(a, n, b, by_weight);
  plexa_level_to_array(entry->order, b);
  plexa_array_to_level(a, entry->order);
  return 1;
}

// Shared part of both steps: the moved level `moved` against its fixed
// neighbour `fixed`; `pair` is the upper level of the pair between them.
int reorder_level(int moved, int fixed, int pair, int down, plexa_context *ctx) {
  plexa_depth_entry *work = ctx->work_levels;
  plexa_depth_entry *entry = &work[moved];
  const int n = plexa_level_length(entry->order);
  if (!plexa_crossing_reserve_nodes(ctx, n)) {
    return -1;
  }
  plexa_level_to_array(entry->order, ctx->node_scratch_a);
  plexa_number_level(entry->order, 0); // a median without neighbours keeps its place
  plexa_number_level(work[fixed].order, 1);
  plexa_set_level_weights(ctx->node_scratch_a, n, down, ctx);
  const int written = sort_into_level(entry, n, ctx);
  if (written <= 0) {
    return written;
  }
  if (entry->has_horizontal_order && !plexa_apply_horizontal_order(moved, ctx)) {
    return -1;
  }
  const int64_t stored = work[pair].crossings;
  const int64_t c = plexa_count_crossings_bounded(pair, stored, ctx);
  if (c < 0) {
    return -1;
  }
  if (c > stored) {
    plexa_array_to_level(ctx->node_scratch_b, entry->order);
    return 0;
  }
  int changed = c != stored || !ctx->top_graph->fast_crossing_phase2;
  work[pair].crossings = c;
  // The pair on the other side of the moved level.
  const int other = down ? moved : moved - 1;
  if (other >= 0 && other <= ctx->last_level) {
    const int64_t c2 = plexa_count_crossings(other, ctx);
    if (c2 < 0) {
      return -1;
    }
    if (c2 != work[other].crossings) {
      changed = 1;
    }
    work[other].crossings = c2;
  }
  return changed;
}

} // namespace

int plexa_reorder_level_down(int level, plexa_context *ctx) {
  return reorder_level(level + 1, level, level, 1, ctx);
}

int plexa_reorder_level_up(int level, plexa_context *ctx) {
  return reorder_level(level, level + 1, level, 0, ctx);
}

// ---------------------------------------------------------------------------
// The phase.

namespace {

int grow_work_table(plexa_context *ctx, int entries) {
  if (ctx->work_levels && ctx->work_levels_capacity >= entries) {
    return 1;
  }
  plexa_depth_entry *table = static_cast<plexa_depth_entry *>(
      realloc(ctx->work_levels, sizeof(plexa_depth_entry) * static_cast<size_t>(entries)));
  if (!table) {
    return 0;
  }
  memset(table + ctx->work_levels_capacity, 0,
         sizeof(plexa_depth_entry) * static_cast<size_t>(entries - ctx->work_levels_capacity));
  ctx->work_levels = table;
  ctx->work_levels_capacity = entries;
  return 1;
}

int reserve_edges(plexa_context *ctx, int n) {
  if (ctx->edge_scratch && ctx->edge_scratch_capacity >= n) {
    return 1;
  }
  plexa_edge **edges = static_cast<plexa_edge **>(malloc(sizeof(plexa_edge *) * static_cast<size_t>(n)));
  if (!edges) {
    return 0;
  }
  free(ctx->edge_scratch);
  ctx->edge_scratch = edges;
  ctx->edge_scratch_capacity = n;
  return 1;
}

// A growing array (malloc'd, no exceptions) of plain values.
template <class T> struct grow_array {
  T *items = nullptr;
  size_t count = 0, capacity = 0;

  grow_array() = default;
  grow_array(const grow_array &) = delete;
  grow_array &operator=(const grow_array &) = delete;
  ~grow_array() { free(items); }

  // 0 when out of memory.
  int push(T item) {
    if (count == capacity) {
      const size_t grown = capacity ? 2 * capacity : 1024;
      auto *more = static_cast<T *>(realloc(items, sizeof(T) * grown));
      if (!more) {
        return 0;
      }
      items = more;
      capacity = grown;
    }
    items[count++] = item;
    return 1;
  }
};

// Sorts pointers by address: a radix sort over the bits in which they
// differ (the result is the one order of the addresses, as std::sort gives
// it, for a fraction of its time on the million cells of a large graph).
template <class T> void sort_by_address(T **items, size_t n) {
  if (n < 2) {
    return;
  }
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  for (size_t i = 0; i < n; i++) {
    const auto v = reinterpret_cast<uintptr_t>(items[i]);
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  uintptr_t differ = 0;
  for (size_t i = 0; i < n; i++) {
    differ |= reinterpret_cast<uintptr_t>(items[i]) - lo;
  }
  // Low bits that no offset has set carry nothing.
  int shift = 0;
  while (shift < 63 && differ && !(differ >> shift & 1)) {
    shift++;
  }
  int bits = 0;
  while (bits < 64 && ((hi - lo) >> shift) >> bits) {
    bits++;
  }
  constexpr int kDigit = 11;
  const int passes = (bits + kDigit - 1) / kDigit;
  T **buffer = n >= 4096 && passes <= 4 ? static_cast<T **>(malloc(sizeof(T *) * n)) : nullptr;
  if (!buffer) {
    std::sort(items, items + n, std::less<T *>());
    return;
  }
  size_t counts[1 << kDigit];
  T **from = items, **to = buffer;
  for (int pass = 0; pass < passes; pass++) {
    const int at = shift + pass * kDigit;
    auto digit = [&](const T *p) {
      return ((reinterpret_cast<uintptr_t>(p) - lo) >> at) & ((1u << kDigit) - 1);
    };
    memset(counts, 0, sizeof(counts));
    for (size_t i = 0; i < n; i++) {
      counts[digit(from[i])]++;
    }
    size_t sum = 0;
    for (size_t &c : counts) {
      const size_t here = c;
      c = sum;
      sum += here;
    }
    for (size_t i = 0; i < n; i++) {
      to[counts[digit(from[i])]++] = from[i];
    }
    T **t = from;
    from = to;
    to = t;
  }
  if (from != items) {
    memcpy(items, from, sizeof(T *) * n);
  }
  free(buffer);
}

// Step 2: the work table and the best table start from the leaders, one node
// per near-edge group, in reverse order of the leaders list.
//
// The level phase made its order lists node by node while it assigned the
// levels, so their cells lie scattered, and every walk of such a level waits
// on each cell. The tables take those cells again in ascending order of
// their addresses (then new ones, which the pool hands out in a row), each
// list its cells in a row, so that a level lies forward in memory.
int build_tables(plexa_context *ctx) {
  const int entries = ctx->last_level + 2;
  if (!grow_work_table(ctx, entries)) {
    return 0;
  }
  ctx->max_level_width = 0;
  grow_array<plexa_node_list *> cells;
  grow_array<plexa_node *> leaders; // every level's leaders, level by level
  for (int i = 0; i < entries; i++) {
    plexa_depth_entry *work = &ctx->work_levels[i];
    plexa_depth_entry *best = &ctx->levels[i];
    work->crossings = 0;
    work->leaders = nullptr;
    work->order = nullptr;
    // The level phase's order is replaced below; its leaders list stays
    // until the final order (its cells are others: every cell of both
    // lists was made on its own).
    int width = 0;
    for (plexa_node_list *c = best->order; c; c = c->next, width++) {
      if (!cells.push(c)) {
        return 0;
      }
    }
    best->order = nullptr;
    if (width > ctx->max_level_width) {
      ctx->max_level_width = width;
    }
    int n = 0;
    for (plexa_node_list *c = best->leaders; c; c = c->next, n++) {
      if (!leaders.push(c->node)) {
        return 0;
      }
    }
    work->count = best->count = n;
    work->has_horizontal_order = best->has_horizontal_order;
  }
  sort_by_address(cells.items, cells.count);
  size_t next_cell = 0;
  auto take_cell = [&](plexa_node *node) {
    if (next_cell < cells.count) {
      plexa_node_list *c = cells.items[next_cell++];
      c->node = node;
      c->next = nullptr;
      return c;
    }
    return new_cell(ctx, node, nullptr);
  };
  // The list of a level's leaders reversed, in cells taken in a row.
  auto reversed = [&](plexa_node *const *nodes, int n, plexa_node_list **head) {
    plexa_node_list **link = head;
    for (int j = n - 1; j >= 0; j--) {
      plexa_node_list *cell = take_cell(nodes[j]);
      if (!cell) {
        return 0;
      }
      *link = cell;
      link = &cell->next;
    }
    return 1;
  };
  size_t first = 0;
  for (int i = 0; i < entries; i++) {
    const int n = ctx->levels[i].count;
    if (!reversed(leaders.items + first, n, &ctx->work_levels[i].order) ||
        !reversed(leaders.items + first, n, &ctx->levels[i].order)) {
      return 0;
    }
    first += static_cast<size_t>(n);
  }
  // Cells left over go with the spare cells.
  for (; next_cell < cells.count; next_cell++) {
    cells.items[next_cell]->next = spare_cells;
    spare_cells = cells.items[next_cell];
  }
  return 1;
}

// Lays the adjacency cells of the level nodes out again: the same lists,
// with the same edges in the same order, but each node's predecessor cells
// and then its successor cells in a row, the nodes level by level in their
// work order, on the cells that the lists hold, taken in ascending order of
// their addresses. The lists were made edge by edge as the graph was built
// and its long edges split, so their cells lie scattered, and every walk of
// a level's edges waited on each cell. No list changes and no cell is taken
// or given back: the cells only change lists. Lists that share cells (which
// nothing builds) are left as they are. 1, or 0 when out of memory.
int lay_out_adjacency(plexa_context *ctx) {
  const int entries = ctx->last_level + 2;
  grow_array<plexa_adjacency_edge *> cells;
  grow_array<plexa_edge *> edges;
  grow_array<int> lengths; // per node, its predecessor then successor list's
  for (int i = 0; i < entries; i++) {
    for (plexa_node_list *c = ctx->work_levels[i].order; c; c = c->next) {
      for (int side = 0; side < 2; side++) {
        int n = 0;
        for (plexa_adjacency_edge *a = side == 0 ? c->node->pred : c->node->succ; a;
             a = a->next, n++) {
          if (!cells.push(a) || !edges.push(a->edge)) {
            return 0;
          }
        }
        if (!lengths.push(n)) {
          return 0;
        }
      }
    }
  }
  const size_t total = cells.count;
  sort_by_address(cells.items, total);
  for (size_t j = 1; j < total; j++) {
    if (cells.items[j] == cells.items[j - 1]) {
      return 1;
    }
  }
  size_t k = 0, list = 0;
  for (int i = 0; i < entries; i++) {
    for (plexa_node_list *c = ctx->work_levels[i].order; c; c = c->next) {
      for (int side = 0; side < 2; side++) {
        const int n = lengths.items[list++];
        plexa_adjacency_edge *head = n > 0 ? cells.items[k] : nullptr;
        for (int j = 0; j < n; j++, k++) {
          cells.items[k]->edge = edges.items[k];
          cells.items[k]->next = j + 1 < n ? cells.items[k + 1] : nullptr;
        }
        (side == 0 ? c->node->pred : c->node->succ) = head;
      }
    }
  }
  return 1;
}

int allocate_scratch(plexa_context *ctx) {
  free(ctx->cross_tree);
  ctx->cross_tree = nullptr;
  ctx->cross_tree_size = 0;
  if (!plexa_cross_tree_reserve(ctx, ctx->max_level_width)) {
    return 0;
  }
  int widest = ctx->max_level_width;
  if (ctx->max_in_degree > widest) {
    widest = ctx->max_in_degree;
  }
  if (ctx->max_out_degree > widest) {
    widest = ctx->max_out_degree;
  }
  if (!plexa_crossing_reserve_nodes(ctx, smallest_power_of_two_above(1 + widest))) {
    return 0;
  }
  free(ctx->edge_scratch);
  ctx->edge_scratch = nullptr;
  ctx->edge_scratch_capacity = 0;
  const int degree =
      ctx->max_in_degree > ctx->max_out_degree ? ctx->max_in_degree : ctx->max_out_degree;
  return reserve_edges(ctx, degree + 2);
}

// Follows an edge through simple dummies to the first other node. Answers that
// node (NULL at a dead end) and the last edge of the chain in *last.
plexa_node *chain_end(plexa_edge *first, int limit, plexa_edge **last) {
  plexa_edge *edge = first;
  plexa_node *node = first->end;
  for (int steps = 0; node && is_simple_dummy(node); steps++) {
    if (steps > limit) {
      return nullptr;
    }
    plexa_edge *next = plexa_other_adjacent_edge(node, edge, 1);
    if (!next) {
      return nullptr;
    }
    node = next->start == node ? next->end : next->start;
    edge = next;
  }
  *last = edge;
  return node;
}

void mark_chain(plexa_edge *first, plexa_edge *last) {
  plexa_edge *edge = first;
  plexa_node *node = first->end;
  for (;;) {
    edge->weight_successor = 1;
    if (edge == last) {
      return;
    }
    plexa_edge *next = plexa_other_adjacent_edge(node, edge, 1);
    node = next->start == node ? next->end : next->start;
    edge = next;
  }
}

// Step 4: marks one chain of edges into every node that arrives with its
// highest incoming priority, so that the initial order draws it straight.
void mark_priority_chains(plexa_context *ctx) {
  const int entries = ctx->last_level + 2;
  for (int i = 0; i < entries; i++) {
    for (plexa_node_list *c = ctx->work_levels[i].order; c; c = c->next) {
      plexa_node *v = c->node;
      int highest = INT_MIN;
      for (plexa_adjacency_edge *a = v->pred; a; a = a->next) {
        a->edge->weight_successor = 0;
        if (a->edge->priority > highest) {
          highest = a->edge->priority;
        }
      }
      v->marked_3 = v->pred ? highest : INT_MAX;
    }
  }
  const int limit = 2 * entries + 16;
  for (int i = 0; i < entries; i++) {
    for (plexa_node_list *c = ctx->work_levels[i].order; c; c = c->next) {
      plexa_node *v = c->node;
      if (is_simple_dummy(v)) {
        continue;
      }
      for (plexa_adjacency_edge *a = v->succ; a; a = a->next) {
        plexa_edge *last = nullptr;
        plexa_node *target = chain_end(a->edge, limit, &last);
        if (target && last->priority >= target->marked_3) {
          mark_chain(a->edge, last);
          target->marked_3 = INT_MAX;
        }
      }
    }
  }
}

// Step 5: one top-down barycentre pass in which marked chains continue
// straight below their source.
int initial_order(plexa_context *ctx) {
  plexa_depth_entry *work = ctx->work_levels;
  for (int i = 1; i <= ctx->last_level + 1; i++) {
    plexa_depth_entry *entry = &work[i];
    const int n = plexa_level_length(entry->order);
    if (!plexa_crossing_reserve_nodes(ctx, n)) {
      return 0;
    }
    plexa_node **a = ctx->node_scratch_a;
    plexa_level_to_array(entry->order, a);
    plexa_number_level(work[i - 1].order, 1);
    double largest = 0.0;
    for (int j = 0; j < n; j++) {
      a[j]->marked_2 = 0;
      a[j]->bary_weight = plexa_barycenter_pred(a[j]);
      const double w = std::fabs(static_cast<double>(a[j]->bary_weight));
      if (w > largest) {
        largest = w;
      }
    }
    const double scale = (largest + 0.1) * 2.0;
    for (plexa_node_list *c = work[i - 1].order; c; c = c->next) {
      plexa_node *p = c->node;
      for (plexa_adjacency_edge *s = p->succ; s; s = s->next) {
        if (s->edge->weight_successor == 1) {
          plexa_node *t = s->edge->end;
          t->bary_weight = static_cast<float>(t->bary_weight / scale + p->position);
        }
      }
    }
    plexa_sort_array(a, n, ctx->node_scratch_b, by_weight);
    plexa_array_to_level(a, entry->order);
  }
  return 1;
}

int push_unvisited(plexa_node *node, plexa_context *ctx) {
  if (!node || node->marked_3 != 0) {
    return 1;
  }
  node->marked_3 = 1;
  return plexa_vnode_tp_append(ctx->work_nodes, node) == VAKTA_OK;
}

// Step 6: horizontal orders, then components numbered by a depth-first walk
// from the nodes of the saved order, top level first. Answers the number of
// components, -1 on failure.
int number_components(plexa_context *ctx) {
  const int entries = ctx->last_level + 2;
  ctx->max_horizontal_order = -1;
  for (int i = 0; i < entries; i++) {
    int has_order = 0;
    for (plexa_node_list *c = ctx->work_levels[i].order; c; c = c->next) {
      plexa_node *node = c->node;
      node->marked_2 = 0;
      node->marked_3 = 0;
      if (node->horizontal_order > ctx->max_horizontal_order) {
        ctx->max_horizontal_order = node->horizontal_order;
      }
      if (node->horizontal_order >= 0) {
        has_order = 1;
      }
    }
    ctx->work_levels[i].has_horizontal_order = has_order;
    ctx->levels[i].has_horizontal_order = has_order;
  }
  plexa_vnode_tp_t *stack = ctx->work_nodes;
  plexa_vnode_tp_clear_noshrink(stack);
  int components = 0;
  for (int i = 0; i < entries; i++) {
    for (plexa_node_list *c = ctx->levels[i].order; c; c = c->next) {
      if (c->node->marked_3 != 0) {
        continue;
      }
      const int k = components++;
      int ok = push_unvisited(c->node, ctx);
      while (ok && plexa_vnode_tp_size(stack) > 0) {
        const int top = plexa_vnode_tp_size(stack) - 1;
        plexa_node *u = plexa_vnode_tp_get(stack, top);
        plexa_vnode_tp_remove_range_flags(stack, top, 1, 0, 0);
        u->marked_3 = 2;
        u->marked_2 = k;
        for (plexa_adjacency_edge *a = u->succ; a && ok; a = a->next) {
          ok = push_unvisited(a->edge->end, ctx);
        }
        for (plexa_adjacency_edge *a = u->pred; a && ok; a = a->next) {
          ok = push_unvisited(a->edge->start, ctx);
        }
        if (ok && u->connection) {
          ok = push_unvisited(u->connection->left_node, ctx) &&
               push_unvisited(u->connection->right_node, ctx);
        }
      }
      if (!ok) {
        plexa_vnode_tp_clear_noshrink(stack);
        return -1;
      }
    }
  }
  return components;
}

// Step 7: nodes of one component side by side, components in the order of
// their numbers; horizontal orders within their slots.
int order_components(plexa_context *ctx, int components) {
  const int several = components > 1;
  for (int i = 0; i <= ctx->last_level + 1; i++) {
    plexa_depth_entry *entry = &ctx->work_levels[i];
    if (!several && !entry->has_horizontal_order) {
      continue;
    }
    const int n = plexa_level_length(entry->order);
    if (!plexa_crossing_reserve_nodes(ctx, n)) {
      return 0;
    }
    plexa_level_to_array(entry->order, ctx->node_scratch_a);
    plexa_sort_nodes(ctx->node_scratch_a, n, ctx->node_scratch_b, plexa_compare_component);
    plexa_array_to_level(ctx->node_scratch_a, entry->order);
    // The component sort leaves nodes with and without orders in any
    // mutual order; put the ordered ones into their order.
    if (entry->has_horizontal_order && !plexa_apply_horizontal_order(i, ctx)) {
      return 0;
    }
  }
  return 1;
}

int64_t full_total(plexa_context *ctx) {
  int64_t total = 0;
  for (int level = 0; level <= ctx->last_level; level++) {
    const int64_t c = plexa_count_crossings(level, ctx);
    if (c < 0) {
      return -1;
    }
    total += c;
  }
  return total;
}

// Sorts one adjacency list by the position of the edges' other ends (the
// sources for a predecessor list), with the phase's stable sort, and sets
// the first and last edge. A list in order already is left as it is, which
// is what the stable sort leaves of it.
int sort_edge_list(plexa_adjacency_edge *list, int sources, plexa_edge **first, plexa_edge **last,
                   plexa_context *ctx) {
  auto key = [sources](const plexa_edge *e) {
    return sources ? e->start->position : e->end->position;
  };
  int n = 0;
  int sorted = 1;
  const plexa_edge *previous = nullptr;
  for (plexa_adjacency_edge *a = list; a; a = a->next) {
    if (previous && key(previous) > key(a->edge)) {
      sorted = 0;
    }
    previous = a->edge;
    n++;
  }
  if (sorted) {
    *first = n ? list->edge : nullptr;
    *last = n ? const_cast<plexa_edge *>(previous) : nullptr;
    return 1;
  }
  if (!reserve_edges(ctx, n + 2)) {
    return 0;
  }
  plexa_edge **edges = ctx->edge_scratch;
  n = 0;
  for (plexa_adjacency_edge *a = list; a; a = a->next) {
    edges[n++] = a->edge;
  }
  plexa_sort_array(edges, n, static_cast<plexa_edge **>(nullptr),
                   sources ? plexa_compare_edge_source : plexa_compare_edge_target);
  int i = 0;
  for (plexa_adjacency_edge *a = list; a; a = a->next) {
    a->edge = edges[i++];
  }
  *first = n ? edges[0] : nullptr;
  *last = n ? edges[n - 1] : nullptr;
  return 1;
}

// Step 12: positions, leaders and the order of every node's edges.
int final_order(plexa_context *ctx) {
  const int entries = ctx->last_level + 2;
  for (int i = 0; i < entries; i++) {
    plexa_depth_entry *entry = &ctx->levels[i];
    give_back_cells(entry->leaders);
    entry->leaders = nullptr;
    plexa_node_list *leaders = nullptr;
    int n = 0;
    for (plexa_node_list *c = entry->order; c; c = c->next) {
      c->node->position = n++;
      leaders = new_cell(ctx, c->node, leaders);
      if (!leaders) {
        return 0;
      }
    }
    entry->leaders = leaders;
    entry->count = n;
  }
  for (int i = 0; i < entries; i++) {
    for (plexa_node_list *c = ctx->levels[i].order; c; c = c->next) {
      plexa_node *node = c->node;
      if (!sort_edge_list(node->pred, 1, &node->pred_left,
                          &node->pred_right, ctx) ||
          !sort_edge_list(node->succ, 0, &node->succ_left,
                          &node->succ_right, ctx)) {
        return 0;
      }
    }
  }
  return 1;
}

} // namespace

int plexa_reduce_crossings(plexa_context *ctx) {
  if (!plexa_progress(ctx, PLEXA_PHASE_CROSSINGS, -1)) {
    return 0;
  }
  if (ctx->last_level < 0 || !ctx->levels || ctx->levels_capacity < ctx->last_level + 2) {
    return 0;
  }
  const plexa_graph_attrib *g = ctx->top_graph;
  const spare_cells_scope spare;
  if (!build_tables(ctx) || !lay_out_adjacency(ctx) || !allocate_scratch(ctx)) {
    return 0;
  }
  mark_priority_chains(ctx);
  if (!initial_order(ctx)) {
    return 0;
  }
  const int components = number_components(ctx);
  if (components < 0) {
    return 0;
  }
  if ((components != 1 || ctx->max_horizontal_order >= 0) && !order_components(ctx, components)) {
    return 0;
  }

  // Step 8: the first best order.
  if (!plexa_count_all_crossings(ctx) || !plexa_crossing_save(ctx)) {
    return 0;
  }
  ctx->best_crossings = plexa_total_crossings(ctx);
  ctx->cross_equal_step = 0;
  ctx->cross_iterations = 0;
  ctx->cross_phase1_active = 1;

  // Step 9: the search.
  if (!plexa_search_crossings(ctx)) {
    return 0;
  }
  // The count the refinements start from, every edge counted.
  ctx->cross_search_crossings = full_total(ctx);
  if (ctx->cross_search_crossings < 0) {
    return 0;
  }

  // Step 10: refinements.
  int64_t guard = ctx->best_crossings;
  plexa_pair_exchange_keep keep;
  if (guard > 0) {
    if (g->crossing_opt && !time_is_up(ctx)) {
      plexa_exchange_leaf_neighbors(ctx);
    }
    if (!plexa_exchange_pairs_kept(0, &keep, ctx)) {
      return 0;
    }
  }
  if (!plexa_expand_near_groups(ctx)) {
    return 0;
  }
  if (g->crossing_anchors) {
    guard = plexa_total_crossings(ctx);
  }
  if (guard > 0 && !plexa_exchange_pairs_kept(1, &keep, ctx)) {
    return 0;
  }
  if (guard > 0 && g->crossing_opt && !time_is_up(ctx) && !plexa_uncross_all_chains(ctx)) {
    return 0;
  }
  if (ctx->has_clustered_subgraphs) {
    if (!plexa_order_clusters(ctx)) {
      return 0;
    }
  } else {
    if (!plexa_count_all_crossings(ctx)) {
      return 0;
    }
    ctx->best_crossings = plexa_total_crossings(ctx);
  }

  // Step 11: the result, with same-level edges merged.
  if (!plexa_crossing_save(ctx)) {
    return 0;
  }
  if (ctx->has_clustered_subgraphs && g->near_edges && !plexa_merge_same_level_edges(ctx)) {
    return 0;
  }
  return final_order(ctx);
}

int plexa_reduce_crossings_free(plexa_context *ctx) {
  free(ctx->work_levels);
  ctx->work_levels = nullptr;
  ctx->work_levels_capacity = 0;
  free(ctx->node_scratch_a);
  free(ctx->node_scratch_b);
  ctx->node_scratch_a = nullptr;
  ctx->node_scratch_b = nullptr;
  ctx->node_scratch_capacity = 0;
  free(ctx->edge_scratch);
  ctx->edge_scratch = nullptr;
  ctx->edge_scratch_capacity = 0;
  free(ctx->cross_tree);
  ctx->cross_tree = nullptr;
  ctx->cross_tree_size = 0;
  if (ctx->manhattan_pool) {
    plexa_cluster_reset(ctx->manhattan_pool);
  }
  return 1;
}
