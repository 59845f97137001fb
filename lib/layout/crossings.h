#pragma once
// Crossing reduction: the left-to-right order of the nodes of every level.
//
// Reads:  the level table `levels` of the level phase (`leaders`, `order`,
//         `has_horizontal_order`), `last_level`, `max_in_degree`,
//         `max_out_degree`, the adjacency lists and near-edge connections,
//         the settings cross_min, cross_max, crossing_weight,
//         crossing_phase2, fast_crossing_phase2, crossing_opt,
//         crossing_anchors, near_edges; the time budget (60 % checkpoint).
// Writes: `levels`: per level the final `order`, `leaders` (the order
//         reversed), `count` and `crossings` (64-bit); every level node's
//         `position` (0-based index in its level), its adjacency lists sorted
//         by the position of the other end with pred_left/pred_right and
//         succ_left/succ_right set; near-edge groups expanded in place.
//         Scratch: `work_levels`, node_scratch_a/b, edge_scratch,
//         cross_tree, node fields marked_2 (component), marked_3,
//         bary_weight, edge field weight_successor (priority-chain mark).
// Holds afterwards: each level's stored crossing count is exact; the nodes of
//         one connected component stay side by side in every level (without
//         clustered subgraphs); nodes with horizontal orders keep them.
//
// The search keeps the best order in `levels` and works on `work_levels`:
// phase 1 alternates down and up sweeps of barycentre or median sorting,
// phase 2 rotates runs of equal weights to leave local minima. The
// refinements that follow are in crossing_refine.h, the counts in
// crossing_count.h.

#include <cstdint>

struct plexa_context;
struct plexa_node;
struct plexa_node_list;
struct plexa_depth_entry;

// The phase. 1 success, 0 failure (a refused progress report or exhausted
// memory).
int plexa_reduce_crossings(plexa_context *ctx);
// Frees the work table, the node and edge arrays and the accumulator tree and
// resets the channel-cell pool (its first block kept). Answers 1.
int plexa_reduce_crossings_free(plexa_context *ctx);

// Sort weights from the neighbour level (numbered from 1).
float plexa_barycenter_pred(plexa_node *node);
float plexa_barycenter_succ(plexa_node *node);
float plexa_median_pred(plexa_node *node, plexa_context *ctx);
float plexa_median_succ(plexa_node *node, plexa_context *ctx);

// Level steps: reorder level + 1 against level (down) or level against
// level + 1 (up). 1 changed, 0 unchanged or rejected, -1 failure.
int plexa_reorder_level_down(int level, plexa_context *ctx);
int plexa_reorder_level_up(int level, plexa_context *ctx);

// The weights of the nodes of one level against the neighbour level, which is
// numbered from 1 first (down: from predecessors).
void plexa_set_level_weights(plexa_node **nodes, int n, int from_predecessors,
                             plexa_context *ctx);
// Rotates every maximal run of two or more neighbours of one component whose
// weights differ by less than 0.01 by one place (its last node first).
// 1 when a run was rotated.
int plexa_rotate_equal_runs(plexa_node **nodes, int n);
// Puts the nodes of a work level that have a horizontal order into that
// order, within the cells that hold them. 1, or 0 when out of memory.
int plexa_apply_horizontal_order(int level, plexa_context *ctx);

// Table copies: orders, count and crossings of levels 0..last_level + 1,
// reusing the target's cells. 1, or 0 when out of memory.
int plexa_crossing_save(plexa_context *ctx);
int plexa_crossing_restore(plexa_context *ctx);

// Comparators over arrays of node or edge pointers, qsort style.
int plexa_compare_weight(const void *a, const void *b);
int plexa_compare_position(const void *a, const void *b);
int plexa_compare_edge_source(const void *a, const void *b);
int plexa_compare_edge_target(const void *a, const void *b);
int plexa_compare_component(const void *a, const void *b);

// ---------------------------------------------------------------------------
// Helpers shared with the refinements.

// Makes node_scratch_a/b hold at least n nodes. 1, or 0 when out of memory.
int plexa_crossing_reserve_nodes(plexa_context *ctx, int n);

// Numbers the nodes of a list first, first + 1, ...; answers their number.
inline int plexa_number_level(plexa_node_list *cell, int first);
// Copies the nodes of a list into an array of at least the list's length.
inline int plexa_level_to_array(const plexa_node_list *cell, plexa_node **nodes);
// Writes an array back into the cells of a list of the same length.
inline void plexa_array_to_level(plexa_node *const *nodes, plexa_node_list *cell);
// Number of cells of a list.
inline int plexa_level_length(const plexa_node_list *cell);

using plexa_compare_fn = int (*)(const void *, const void *);

// Sorts n elements with a merge sort that is safe for comparisons that are not
// a strict weak ordering (plexa_compare_weight with its 0.0 rule): it never
// leaves the array, always ends, and takes the right element first only when
// cmp(left, right) > 0, so equal elements keep their order and the result is
// the same in every run. buffer holds n elements; without one the merge works
// in place by rotations (O(n log^2 n)). cmp receives pointers to elements
// (a qsort-style function or any callable).
template <class T, class Cmp> void plexa_sort_array(T *items, int n, T *buffer, Cmp cmp);

inline void plexa_sort_nodes(plexa_node **nodes, int n, plexa_node **buffer,
                             plexa_compare_fn cmp) {
  plexa_sort_array(nodes, n, buffer, cmp);
}

// ---------------------------------------------------------------------------

#include "gdl/records.h"

inline int plexa_number_level(plexa_node_list *cell, int first) {
  int n = 0;
  for (; cell; cell = cell->next) {
    cell->node->position = first + n++;
  }
  return n;
}

inline int plexa_level_to_array(const plexa_node_list *cell, plexa_node **nodes) {
  int n = 0;
  for (; cell; cell = cell->next) {
    nodes[n++] = cell->node;
  }
  return n;
}

inline void plexa_array_to_level(plexa_node *const *nodes, plexa_node_list *cell) {
  for (int i = 0; cell; cell = cell->next) {
    cell->node = nodes[i++];
  }
}

inline int plexa_level_length(const plexa_node_list *cell) {
  int n = 0;
  for (; cell; cell = cell->next) {
    n++;
  }
  return n;
}

// ---------------------------------------------------------------------------
// The fixed sort.

namespace plexa_sort_detail {

template <class T, class Cmp> void insertion(T *a, int lo, int hi, Cmp cmp) {
  for (int i = lo + 1; i <= hi; i++) {
    T x = a[i];
    int j = i;
    while (j > lo && cmp(&a[j - 1], &x) > 0) {
      a[j] = a[j - 1];
      j--;
    }
    a[j] = x;
  }
}

// Merges the sorted runs a[lo..mid] and a[mid+1..hi] stably through buf:
// the merge step of merge_buffered, shared by the sorts that must take
// exactly its steps.
template <class T, class Cmp> void merge_runs(T *a, T *buf, int lo, int mid, int hi, Cmp cmp) {
  if (cmp(&a[mid], &a[mid + 1]) <= 0) {
    return; // the two runs are in order already
  }
  int i = lo, j = mid + 1, k = lo;
  while (i <= mid && j <= hi) {
    // Without a branch on the comparison: its answer is unpredictable.
    const int right = cmp(&a[i], &a[j]) > 0;
    buf[k++] = a[right ? j : i];
    j += right;
    i += 1 - right;
  }
  while (i <= mid) {
    buf[k++] = a[i++];
  }
  while (j <= hi) {
    buf[k++] = a[j++];
  }
  for (k = lo; k <= hi; k++) {
    a[k] = buf[k];
  }
}

template <class T, class Cmp> void merge_buffered(T *a, T *buf, int lo, int hi, Cmp cmp) {
  if (hi - lo < 8) {
    insertion(a, lo, hi, cmp);
    return;
  }
  const int mid = lo + (hi - lo) / 2;
  merge_buffered(a, buf, lo, mid, cmp);
  merge_buffered(a, buf, mid + 1, hi, cmp);
  merge_runs(a, buf, lo, mid, hi, cmp);
}

template <class T> void reverse(T *a, int lo, int hi) { // [lo, hi)
  for (hi--; lo < hi; lo++, hi--) {
    T t = a[lo];
    a[lo] = a[hi];
    a[hi] = t;
  }
}

// Rotates [first, middle) and [middle, last) so that the second comes first.
template <class T> void rotate(T *a, int first, int middle, int last) {
  reverse(a, first, middle);
  reverse(a, middle, last);
  reverse(a, first, last);
}

// Merges the sorted runs [first, middle) and [middle, last) without a
// buffer. Each step halves one run, so it ends for any comparison answers.
template <class T, class Cmp> void merge_in_place(T *a, int first, int middle, int last, Cmp cmp) {
  int len1 = middle - first;
  int len2 = last - middle;
  if (len1 == 0 || len2 == 0) {
    return;
  }
  if (len1 + len2 == 2) {
    if (cmp(&a[first], &a[middle]) > 0) {
      T t = a[first];
      a[first] = a[middle];
      a[middle] = t;
    }
    return;
  }
  int first_cut, second_cut;
  if (len1 > len2) {
    first_cut = first + len1 / 2;
    // First element of the right run that does not go before a[first_cut].
    int lo = middle, hi = last;
    while (lo < hi) {
      const int m = lo + (hi - lo) / 2;
      if (cmp(&a[first_cut], &a[m]) > 0) {
        lo = m + 1;
      } else {
        hi = m;
      }
    }
    second_cut = lo;
  } else {
    second_cut = middle + len2 / 2;
    // First element of the left run that goes after a[second_cut].
    int lo = first, hi = middle;
    while (lo < hi) {
      const int m = lo + (hi - lo) / 2;
      if (cmp(&a[m], &a[second_cut]) > 0) {
        hi = m;
      } else {
        lo = m + 1;
      }
    }
    first_cut = lo;
  }
  rotate(a, first_cut, middle, second_cut);
  const int new_middle = first_cut + (second_cut - middle);
  merge_in_place(a, first, first_cut, new_middle, cmp);
  merge_in_place(a, new_middle, second_cut, last, cmp);
}

template <class T, class Cmp> void sort_in_place(T *a, int lo, int hi, Cmp cmp) { // [lo, hi)
  if (hi - lo <= 12) {
    insertion(a, lo, hi - 1, cmp);
    return;
  }
  const int mid = lo + (hi - lo) / 2;
  sort_in_place(a, lo, mid, cmp);
  sort_in_place(a, mid, hi, cmp);
  merge_in_place(a, lo, mid, hi, cmp);
}

} // namespace plexa_sort_detail

template <class T, class Cmp> void plexa_sort_array(T *items, int n, T *buffer, Cmp cmp) {
  if (n < 2) {
    return;
  }
  if (buffer) {
    plexa_sort_detail::merge_buffered(items, buffer, 0, n - 1, cmp);
  } else {
    plexa_sort_detail::sort_in_place(items, 0, n, cmp);
  }
}
