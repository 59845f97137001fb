// Crossing counting between neighbouring levels (accumulator tree).

#include "layout/crossing_count.h"

#include <cstdlib>
#include <cstring>

#include "gdl/context.h"
#include "layout/cross_tree.h"

namespace {

int tree_leaves_for(int width) {
  int p = 1;
  while (p < width) {
    p <<= 1;
  }
  return p;
}

// Counters for a level of `width` nodes: at least 2P - 1, P the smallest
// power of two >= width, and at least what the eight-way tree takes.
int tree_ints_for(int width) {
  const int w = width < 1 ? 1 : width;
  const int binary = 2 * tree_leaves_for(w) - 1;
  const int eight_way = static_cast<int>(plexa_cross_tree::bytes_for(w) / sizeof(int));
  return binary > eight_way ? binary : eight_way;
}

// Numbers the nodes of one level 0, 1, ... and points each node's cursor at
// its successor list (upper level) or predecessor list (lower level).
// Answers the number of nodes.
int number_with_cursor(plexa_node_list *cell, int upper) {
  int n = 0;
  for (; cell; cell = cell->next) {
    plexa_node *node = cell->node;
    node->position = n++;
    node->tmp_adj = upper ? node->succ : node->pred;
  }
  return n;
}

// Sorts the adjacency lists between the two levels by the position of the
// other end, by rewriting the edge pointers of the cells in place. An edge
// whose other end is not a node of the neighbouring level (which the level
// phase never leaves) is passed over rather than written into a cursor that
// belongs to another list.
// The first half: every predecessor list of the lower level.
void sort_predecessors(plexa_node_list *upper, int upper_level) {
  const int lower_level = upper_level + 1;
  for (plexa_node_list *c = upper; c; c = c->next) {
    for (plexa_adjacency_edge *a = c->node->succ; a; a = a->next) {
      plexa_node *target = a->edge->end;
      if (target->depth == lower_level && target->tmp_adj) {
        target->tmp_adj->edge = a->edge;
        target->tmp_adj = target->tmp_adj->next;
      }
    }
  }
}

// The second half: every successor list of the upper level, from the
// sorted predecessor lists.
inline void sort_successor_edge(plexa_adjacency_edge *a, int upper_level) {
  plexa_node *source = a->edge->start;
  if (source->depth == upper_level && source->tmp_adj) {
    source->tmp_adj->edge = a->edge;
    source->tmp_adj = source->tmp_adj->next;
  }
}

void sort_successors(plexa_node_list *lower, int upper_level) {
  for (plexa_node_list *c = lower; c; c = c->next) {
    for (plexa_adjacency_edge *a = c->node->pred; a; a = a->next) {
      sort_successor_edge(a, upper_level);
    }
  }
}

void sort_adjacency(plexa_node_list *upper, plexa_node_list *lower, int upper_level) {
  sort_predecessors(upper, upper_level);
  sort_successors(lower, upper_level);
}

} // namespace

int plexa_cross_tree_reserve(plexa_context *ctx, int width) {
  const int needed = tree_ints_for(width);
  if (ctx->cross_tree && ctx->cross_tree_size >= needed) {
    return 1;
  }
  int *tree = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(needed)));
  if (!tree) {
    return 0;
  }
  free(ctx->cross_tree);
  ctx->cross_tree = tree;
  ctx->cross_tree_size = needed;
  return 1;
}

int64_t plexa_count_table_crossings(plexa_depth_entry *table, int level, int64_t bound,
                                    int skip_invisible, plexa_context *ctx) {
  plexa_node_list *upper = table[level].order;
  plexa_node_list *lower = table[level + 1].order;
  const int k1 = number_with_cursor(upper, 1);
  const int k2 = number_with_cursor(lower, 0);

  // The tree spans the narrower level; the other one is scanned.
  const int scan_lower = k2 > k1;
  const int n = scan_lower ? k1 : k2;
  if (n == 0) {
    sort_adjacency(upper, lower, level);
    return 0;
  }
  if (!ctx->cross_tree || ctx->cross_tree_size < tree_ints_for(n)) {
    if (!plexa_cross_tree_reserve(ctx, n)) {
      sort_adjacency(upper, lower, level);
      return -1;
    }
  }
  const int tree_level = scan_lower ? level : level + 1;

  // Each end is inserted into the accumulator tree (cross_tree.h), which
  // answers the ends inserted before it further right. A node's ends come
  // in ascending order, so none of them counts another. The number of ends
  // is not known before the scan, so the counters are 32 bits wide.
  return plexa_cross_tree::run(ctx->cross_tree, n, INT64_MAX, [&](auto &walk) -> int64_t {
    int64_t crossings = 0;
    auto count_end = [&](const plexa_edge *e) {
      if (skip_invisible && e->line_style == PLEXA_LINE_INVISIBLE) {
        return;
      }
      const plexa_node *other = scan_lower ? e->start : e->end;
      if (other->depth != tree_level ||
          static_cast<unsigned>(other->position) >= static_cast<unsigned>(n)) {
        return;
      }
      crossings += walk.insert(static_cast<unsigned>(other->position));
    };
    sort_predecessors(upper, level);
    if (scan_lower) {
      // The lower level's predecessor lists are sorted now; the pass that
      // sorts the successor lists from them reads the same edges, so the
      // count goes along (and stops counting where a bound is passed).
      bool counting = true;
      for (plexa_node_list *c = lower; c; c = c->next) {
        for (plexa_adjacency_edge *a = c->node->pred; a; a = a->next) {
          sort_successor_edge(a, level);
          if (counting) {
            count_end(a->edge);
          }
        }
        if (counting && bound >= 0 && crossings > bound) {
          counting = false;
        }
      }
      return crossings;
    }
    sort_successors(lower, level);
    for (plexa_node_list *c = upper; c; c = c->next) {
      for (plexa_adjacency_edge *a = c->node->succ; a; a = a->next) {
        count_end(a->edge);
      }
      if (bound >= 0 && crossings > bound) {
        return crossings;
      }
    }
    return crossings;
  });
}

int64_t plexa_count_crossings(int level, plexa_context *ctx) {
  return plexa_count_table_crossings(ctx->work_levels, level, -1, 0, ctx);
}

int64_t plexa_count_crossings_bounded(int level, int64_t bound, plexa_context *ctx) {
  // A negative bound would mean "no bound" below; any count exceeds it.
  return plexa_count_table_crossings(ctx->work_levels, level, bound < 0 ? 0 : bound, 1, ctx);
}

int64_t plexa_total_crossings(plexa_context *ctx) {
  int64_t total = 0;
  for (int i = 0; i <= ctx->last_level + 1; i++) {
    total += ctx->work_levels[i].crossings;
  }
  return total;
}

int plexa_count_all_crossings(plexa_context *ctx) {
  for (int level = 0; level <= ctx->last_level; level++) {
    const int64_t c = plexa_count_crossings(level, ctx);
    if (c < 0) {
      return 0;
    }
    ctx->work_levels[level].crossings = c;
  }
  return 1;
}
