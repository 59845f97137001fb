// The crossing search over a compact copy of the work table.

#include "layout/crossing_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <pthread.h>
#include <sched.h>

#include "gdl/context.h"
#include "layout/cross_tree.h"
#include "layout/crossing_count.h"
#include "layout/crossings.h"
#include "layout/weight_sort.h"

namespace {

// Ascending order of a few ints in place.
void insertion_sort(int *v, int m) {
  for (int i = 1; i < m; i++) {
    const int x = v[i];
    int j = i;
    while (j > 0 && v[j - 1] > x) {
      v[j] = v[j - 1];
      j--;
    }
    v[j] = x;
  }
}

constexpr int kTimeCheckpoint = 60;

int time_is_up(plexa_context *ctx) { return plexa_time_limit_reached(kTimeCheckpoint, ctx); }

// A sort key: weights are sorted as copies beside their ids, so that a
// comparison reads no other memory.
struct Item {
  int comp;
  float weight;
  int id;
};

// The key of a level whose nodes all lie in one component: the weight as
// an unsigned number of the same order, 0 for a weight of 0.0.
using plexa_weight_sort::Weight;

// The compact copy. Ids run level by level in the order of the work table;
// level l holds order[start[l] .. start[l + 1]). Edges between level l and
// l + 1 appear twice: in the down arrays of their source and the up arrays
// of their target, in adjacency-list order.
struct Space {
  plexa_context *ctx = nullptr;
  int levels = 0; // last_level + 2
  int n = 0;      // ids
  int *start = nullptr;
  int *order = nullptr;
  int *best = nullptr;
  int *pos = nullptr; // 0-based index of an id in its level
  plexa_node **node = nullptr;
  int *comp = nullptr;
  int *horizontal = nullptr;
  float *weight = nullptr;
  int *down_start = nullptr, *down_to = nullptr, *down_anchor = nullptr;
  int *up_start = nullptr, *up_from = nullptr, *up_anchor = nullptr;
  unsigned char *down_hidden = nullptr, *up_hidden = nullptr;
  unsigned char *has_order = nullptr; // level has horizontal orders
  // level's edges to the level below / above carry an anchor
  unsigned char *down_anchored = nullptr, *up_anchored = nullptr;
  unsigned char *single = nullptr;    // level's nodes lie in one component
  int64_t *cr = nullptr, *best_cr = nullptr;
  // stale[l]: cr[l] is not counted yet; it is the full count of the pair's
  // orders as they stand (every step that moves one of its levels either
  // counts it first or puts the level back).
  unsigned char *stale = nullptr;
  int *a = nullptr, *b = nullptr, *old = nullptr; // level-wide scratch
  struct Item *items = nullptr, *item_buffer = nullptr; // level-wide sort keys
  Weight *weights = nullptr, *weight_buffer = nullptr;  // the same for one component
  unsigned *radix = nullptr;                            // 4 level-wide: bucket counters
  int one_component = 0; // of the level last weighed: one component
  int zero_free = 0;     // and no weight of 0.0
  unsigned key_lo = 0, key_hi = 0; // its keys' range, when zero-free
  int *ints = nullptr;                            // degree- or level-wide scratch
  int *zeros = nullptr;                           // level-wide + 1
  int *tree = nullptr; // the counts' accumulator tree, 2P counters for the widest level
  int *seq = nullptr;  // the ends of one level's edges, in scan order
  int *seq_rising = nullptr; // per end of seq: ends of the rising run before it
  int *below = nullptr;      // level-wide + 1: rising-run ends below each position
  // The positions of a level's ends on one side, each node's ascending, at
  // the offsets of its edges in the side's arrays (less the level's first);
  // gathered with the weights, read by the counts of the step.
  int *ends = nullptr;
  // Per id of the level last weighed, less its first: the position of the
  // node's one end on the side read, or -1 for a node without or with more;
  // one_ends counts the nodes with one end.
  int *one_end = nullptr;
  int one_ends = 0;
  // direct[l]: the pair l / l + 1 has no invisible edge and every edge
  // between them is in both arrays, so a count may scan either level.
  unsigned char *direct = nullptr;
  int crossing_weight = 0;
  int fast_phase2 = 0;
  size_t widest = 1, scratch = 1, level_edges = 1; // sizes of the scratch arrays
  struct Side *side = nullptr; // the second lane of phase 2, or none
  int side_wanted = 0;         // 1: phase 2 may start it

  int size(int level) const { return start[level + 1] - start[level]; }
  int *level_ids(int level) const { return order + start[level]; }
};

// Ends beyond the last that the scratch arrays of ends hold.
constexpr size_t kSlack = 4;

template <class T> int take(T **out, size_t count) {
  *out = static_cast<T *>(malloc(sizeof(T) * (count ? count : 1)));
  return *out != nullptr;
}

// The scratch arrays of one lane (steps and counts of one level at a time).
int take_scratch(Space &s) {
  const size_t w = s.widest;
  if (!take(&s.a, w) || !take(&s.b, w) || !take(&s.old, w) || !take(&s.ints, s.scratch) ||
      !take(&s.items, w) || !take(&s.item_buffer, w) ||
      !take(&s.tree, plexa_cross_tree::bytes_for(static_cast<int>(w)) / sizeof(int)) ||
      !take(&s.weights, w) ||
      !take(&s.weight_buffer, w) || !take(&s.radix, 4 * w) ||
      !take(&s.seq, s.level_edges + kSlack) || !take(&s.ends, s.level_edges + kSlack) ||
      !take(&s.seq_rising, s.level_edges) || !take(&s.below, w + 1) || !take(&s.one_end, w) ||
      !take(&s.zeros, w + 1)) {
    return 0;
  }
  // Short blocks are read and written kSlack ends at a time (see
  // flatten_ends and sort_short_block), past their end: the slack keeps
  // that inside the arrays, and clearing them keeps every value read a
  // defined one.
  memset(s.seq, 0, sizeof(int) * (s.level_edges + kSlack));
  memset(s.ends, 0, sizeof(int) * (s.level_edges + kSlack));
  return 1;
}

void release_scratch(Space &s) {
  void *blocks[] = {s.a,       s.b,           s.old,         s.ints,  s.items, s.item_buffer,
                    s.tree,    s.weights,     s.weight_buffer, s.radix, s.seq, s.ends, s.zeros,
                    s.seq_rising, s.below, s.one_end};
  for (void *p : blocks) {
    free(p);
  }
  s.a = s.b = s.old = s.ints = s.tree = s.seq = s.ends = s.zeros = nullptr;
  s.seq_rising = s.below = s.one_end = nullptr;
  s.items = s.item_buffer = nullptr;
  s.weights = s.weight_buffer = nullptr;
  s.radix = nullptr;
}

void stop_side(Space &s);
void want_side(Space &s);

void release(Space &s) {
  stop_side(s);
  release_scratch(s);
  void *blocks[] = {s.start,     s.order,      s.best,       s.pos,          s.node,
                    s.comp,      s.horizontal, s.weight,     s.down_start,   s.down_to,
                    s.down_anchor, s.up_start, s.up_from,    s.up_anchor,    s.down_hidden,
                    s.up_hidden, s.has_order,  s.cr,         s.best_cr,      s.stale,
                    s.direct,    s.single,     s.down_anchored, s.up_anchored};
  for (void *p : blocks) {
    free(p);
  }
  s = Space{};
}

int adjacency_length(const plexa_adjacency_edge *a) {
  int n = 0;
  for (; a; a = a->next) {
    n++;
  }
  return n;
}

// Marks the pairs whose count may scan either level: no invisible edge, and
// the edges in the lower level's up arrays are those in the upper level's
// down arrays (as pairs of ids, with their multiplicities). Per id of the
// lower level, its up array's sources sorted are compared with the sources
// the down arrays give it, which come in rising order when the upper level
// is read id by id. 1, or 0 when memory ran out.
int mark_direct_pairs(Space &s) {
  int *fill = nullptr, *given = nullptr, *listed = nullptr;
  if (!take(&fill, s.widest) || !take(&given, s.level_edges) || !take(&listed, s.level_edges)) {
    free(fill);
    free(given);
    return 0;
  }
  for (int l = 0; l < s.levels; l++) {
    s.direct[l] = 0;
    if (l + 1 >= s.levels) {
      continue;
    }
    const int down_first = s.down_start[s.start[l]], down_last = s.down_start[s.start[l + 1]];
    const int up_first = s.up_start[s.start[l + 1]], up_last = s.up_start[s.start[l + 2]];
    if (down_last - down_first != up_last - up_first) {
      continue;
    }
    int hidden = 0;
    for (int e = down_first; e < down_last; e++) {
      hidden |= s.down_hidden[e];
    }
    for (int e = up_first; e < up_last; e++) {
      hidden |= s.up_hidden[e];
    }
    if (hidden) {
      continue;
    }
    // listed: each lower id's sources from its up array, sorted, at the
    // offsets of that array; fill: where the next given source goes.
    const int lower = s.start[l + 1];
    for (int t = lower; t < s.start[l + 2]; t++) {
      const int from = s.up_start[t] - up_first, k = s.up_start[t + 1] - s.up_start[t];
      int *v = listed + from;
      memcpy(v, s.up_from + s.up_start[t], sizeof(int) * static_cast<size_t>(k));
      if (k > 16) {
        std::sort(v, v + k);
      } else {
        insertion_sort(v, k);
      }
      fill[t - lower] = from;
    }
    // The totals are equal, so when no id is given more sources than its up
    // array lists, every id is given as many.
    int fits = 1;
    for (int v = s.start[l]; v < s.start[l + 1] && fits; v++) {
      for (int e = s.down_start[v]; e < s.down_start[v + 1]; e++) {
        const int t = s.down_to[e];
        const int at = fill[t - lower]++;
        if (at >= s.up_start[t + 1] - up_first) {
          fits = 0;
          break;
        }
        given[at] = v;
      }
    }
    const size_t m = static_cast<size_t>(up_last - up_first);
    s.direct[l] = fits && memcmp(given, listed, sizeof(int) * m) == 0 ? 1 : 0;
  }
  free(fill);
  free(given);
  free(listed);
  return 1;
}

// Builds the copy from the work table; `levels` must hold the same orders.
int build(Space &s, plexa_context *ctx) {
  s.ctx = ctx;
  s.levels = ctx->last_level + 2;
  s.crossing_weight = ctx->top_graph->crossing_weight;
  s.fast_phase2 = ctx->top_graph->fast_crossing_phase2;
  const plexa_depth_entry *work = ctx->work_levels;
  int n = 0, widest = 1, degree = 1;
  int64_t down_edges = 0, up_edges = 0, level_edges = 1;
  for (int l = 0; l < s.levels; l++) {
    int width = 0;
    int64_t level_down = 0, level_up = 0;
    for (const plexa_node_list *c = work[l].order; c; c = c->next, width++) {
      const int out = adjacency_length(c->node->succ), in = adjacency_length(c->node->pred);
      down_edges += out;
      up_edges += in;
      level_down += out;
      level_up += in;
      degree = out > degree ? out : degree;
      degree = in > degree ? in : degree;
    }
    n += width;
    widest = width > widest ? width : widest;
    level_edges = level_down > level_edges ? level_down : level_edges;
    level_edges = level_up > level_edges ? level_up : level_edges;
  }
  if (down_edges > INT32_MAX || up_edges > INT32_MAX) {
    return 0;
  }
  s.n = n;
  const size_t un = static_cast<size_t>(n), ul = static_cast<size_t>(s.levels);
  s.widest = static_cast<size_t>(widest);
  s.scratch = static_cast<size_t>(widest > degree ? widest : degree);
  s.level_edges = static_cast<size_t>(level_edges);
  if (!take(&s.start, ul + 1) || !take(&s.order, un) || !take(&s.best, un) || !take(&s.pos, un) ||
      !take(&s.node, un) || !take(&s.comp, un) || !take(&s.horizontal, un) ||
      !take(&s.weight, un) || !take(&s.down_start, un + 1) ||
      !take(&s.down_to, static_cast<size_t>(down_edges)) ||
      !take(&s.down_anchor, static_cast<size_t>(down_edges)) ||
      !take(&s.down_hidden, static_cast<size_t>(down_edges)) || !take(&s.up_start, un + 1) ||
      !take(&s.up_from, static_cast<size_t>(up_edges)) ||
      !take(&s.up_anchor, static_cast<size_t>(up_edges)) ||
      !take(&s.up_hidden, static_cast<size_t>(up_edges)) || !take(&s.has_order, ul) ||
      !take(&s.single, ul) || !take(&s.down_anchored, ul) || !take(&s.up_anchored, ul) ||
      !take(&s.cr, ul) || !take(&s.stale, ul) || !take(&s.best_cr, ul) || !take(&s.direct, ul) ||
      !take_scratch(s)) {
    release(s);
    return 0;
  }
  // Ids, positions; the node's `position` holds its id while edges are read.
  int id = 0;
  for (int l = 0; l < s.levels; l++) {
    s.start[l] = id;
    s.has_order[l] = work[l].has_horizontal_order ? 1 : 0;
    s.cr[l] = work[l].crossings;
    s.stale[l] = 0;
    s.best_cr[l] = ctx->levels[l].crossings;
    int index = 0;
    for (const plexa_node_list *c = work[l].order; c; c = c->next, id++, index++) {
      plexa_node *node = c->node;
      s.order[id] = id;
      s.pos[id] = index;
      s.node[id] = node;
      s.comp[id] = node->marked_2;
      s.horizontal[id] = node->horizontal_order;
      node->position = id;
    }
  }
  s.start[s.levels] = id;
  // Components do not change during the search.
  for (int l = 0; l < s.levels; l++) {
    int single = 1;
    for (int i = s.start[l]; i < s.start[l + 1]; i++) {
      single &= s.comp[i] == s.comp[s.start[l]];
    }
    s.single[l] = static_cast<unsigned char>(single);
  }
  memcpy(s.best, s.order, sizeof(int) * un);
  auto id_in_level = [&](const plexa_node *node, int level) -> int {
    if (level < 0 || level >= s.levels) {
      return -1;
    }
    const int i = node->position;
    return i >= s.start[level] && i < s.start[level + 1] && s.node[i] == node ? i : -1;
  };
  int down = 0, up = 0;
  for (int l = 0; l < s.levels; l++) {
    for (int i = s.start[l]; i < s.start[l + 1]; i++) {
      const plexa_node *node = s.node[i];
      s.down_start[i] = down;
      for (const plexa_adjacency_edge *a = node->succ; a; a = a->next) {
        const int t = id_in_level(a->edge->end, l + 1);
        if (t >= 0) {
          s.down_to[down] = t;
          s.down_anchor[down] = a->edge->anchor;
          s.down_hidden[down] = a->edge->line_style == PLEXA_LINE_INVISIBLE;
          down++;
        }
      }
      s.up_start[i] = up;
      for (const plexa_adjacency_edge *a = node->pred; a; a = a->next) {
        const int f = id_in_level(a->edge->start, l - 1);
        if (f >= 0) {
          s.up_from[up] = f;
          s.up_anchor[up] = a->edge->anchor;
          s.up_hidden[up] = a->edge->line_style == PLEXA_LINE_INVISIBLE;
          up++;
        }
      }
    }
  }
  s.down_start[n] = down;
  s.up_start[n] = up;
  for (int l = 0; l < s.levels; l++) {
    int down_any = 0, up_any = 0;
    for (int e = s.down_start[s.start[l]]; e < s.down_start[s.start[l + 1]]; e++) {
      down_any |= s.down_anchor[e];
    }
    for (int e = s.up_start[s.start[l]]; e < s.up_start[s.start[l + 1]]; e++) {
      up_any |= s.up_anchor[e];
    }
    s.down_anchored[l] = down_any != 0;
    s.up_anchored[l] = up_any != 0;
  }
  for (int i = 0; i < n; i++) {
    s.node[i]->position = s.pos[i];
  }
  if (!mark_direct_pairs(s)) {
    release(s);
    return 0;
  }
  want_side(s);
  return 1;
}

// Writes both orders back into the tables' cells (the lists keep their
// lengths during the search) with their counts; positions follow the work
// order.
int64_t total(Space &s);

void write_back(Space &s) {
  plexa_context *ctx = s.ctx;
  total(s); // no pair left uncounted
  for (int l = 0; l < s.levels; l++) {
    const int *ids = s.level_ids(l);
    int i = 0;
    for (plexa_node_list *c = ctx->work_levels[l].order; c; c = c->next, i++) {
      c->node = s.node[ids[i]];
      c->node->position = i;
    }
    const int *best = s.best + s.start[l];
    i = 0;
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next, i++) {
      c->node = s.node[best[i]];
    }
    ctx->work_levels[l].crossings = s.cr[l];
    ctx->levels[l].crossings = s.best_cr[l];
  }
}

void set_positions(Space &s, int level) {
  const int *ids = s.level_ids(level);
  for (int i = 0, w = s.size(level); i < w; i++) {
    s.pos[ids[i]] = i;
  }
}

// ---------------------------------------------------------------------------
// Counting (the accumulator tree of crossing_count.cpp, over the arrays).

// Sorts m >= 1 positions (not negative) through buf, least significant
// byte first, as many passes as the greatest position has bytes.
void radix_sort_positions(int *v, int *buf, int m) {
  unsigned all = 0;
  for (int i = 0; i < m; i++) {
    all |= static_cast<unsigned>(v[i]);
  }
  int passes = 0;
  while (passes < 4 && (all >> (8 * passes)) != 0) {
    passes++;
  }
  unsigned counts[4][256];
  memset(counts, 0, sizeof(unsigned) * 256 * static_cast<size_t>(passes));
  for (int i = 0; i < m; i++) {
    const unsigned x = static_cast<unsigned>(v[i]);
    for (int pass = 0; pass < passes; pass++) {
      counts[pass][(x >> (8 * pass)) & 255u]++;
    }
  }
  int *from = v, *to = buf;
  for (int pass = 0; pass < passes; pass++) {
    unsigned *count = counts[pass];
    unsigned sum = 0;
    for (int b = 0; b < 256; b++) {
      const unsigned c = count[b];
      count[b] = sum;
      sum += c;
    }
    const int shift = 8 * pass;
    for (int i = 0; i < m; i++) {
      to[count[(static_cast<unsigned>(from[i]) >> shift) & 255u]++] = from[i];
    }
    int *t = from;
    from = to;
    to = t;
  }
  if (from != v) {
    memcpy(v, from, sizeof(int) * static_cast<size_t>(m));
  }
}

// Sorts m positions; buf holds m ints. Ints have one sorted order, so any
// sort gives the same result.
void sort_ints(int *v, int m, int *buf) {
  if (m >= 64) {
    radix_sort_positions(v, buf, m);
    return;
  }
  if (m <= 16) {
    insertion_sort(v, m);
    return;
  }
  std::sort(v, v + m);
}

// Puts v[i] and v[j] in order without a branch.
inline void order_two(int *v, int i, int j) {
  const int x = v[i], y = v[j];
  v[i] = x < y ? x : y;
  v[j] = x < y ? y : x;
}

// Sorting networks for 4 to 8 ints (checked on every 0/1 input): pairs
// (i, j) put in order one after the other, without a branch.
constexpr unsigned char kNet4[][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}};
constexpr unsigned char kNet5[][2] = {{0, 1}, {3, 4}, {2, 4}, {2, 3}, {0, 3},
                                      {0, 2}, {1, 4}, {1, 3}, {1, 2}};
constexpr unsigned char kNet6[][2] = {{1, 2}, {4, 5}, {0, 2}, {3, 5}, {0, 1}, {3, 4},
                                      {2, 5}, {0, 3}, {1, 4}, {2, 4}, {1, 3}, {2, 3}};
constexpr unsigned char kNet7[][2] = {{1, 2}, {3, 4}, {5, 6}, {0, 2}, {3, 5}, {4, 6},
                                      {0, 1}, {4, 5}, {2, 6}, {0, 4}, {1, 5}, {0, 3},
                                      {2, 5}, {1, 3}, {2, 4}, {2, 3}};
constexpr unsigned char kNet8[][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6},
                                      {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7}, {2, 4}, {3, 5},
                                      {1, 4}, {3, 6}, {1, 2}, {3, 4}, {5, 6}};

// The K ints are held in locals while the network runs (the loop unrolled,
// so that they stay in registers): through the array, every pair would wait
// for the stores of the pair before it.
template <size_t K, size_t N> inline void run_network(int *v, const unsigned char (&net)[N][2]) {
  int x[K];
  memcpy(x, v, sizeof x);
#pragma GCC unroll 32
  for (size_t i = 0; i < N; i++) {
    const int p = x[net[i][0]], q = x[net[i][1]];
    x[net[i][0]] = p < q ? p : q;
    x[net[i][1]] = p < q ? q : p;
  }
  memcpy(v, x, sizeof x);
}

// Sorts the ends of one node; buf holds k ints.
inline void sort_block(int *v, int k, int *buf) {
  switch (k) {
  case 0:
  case 1:
    return;
  case 2:
    order_two(v, 0, 1);
    return;
  case 3:
    order_two(v, 0, 1);
    order_two(v, 1, 2);
    order_two(v, 0, 1);
    return;
  case 4:
    run_network<4>(v, kNet4);
    return;
  case 5:
    run_network<5>(v, kNet5);
    return;
  case 6:
    run_network<6>(v, kNet6);
    return;
  case 7:
    run_network<7>(v, kNet7);
    return;
  case 8:
    run_network<8>(v, kNet8);
    return;
  default:
    sort_ints(v, k, buf);
  }
}

// Sorts a block of 2 or 3 ends without a branch on which: a block of 2
// reads the int after it (the arrays of ends have slack) and writes it back
// as it was.
inline void sort_short_block(int *v, int k) {
  const int x0 = v[0], x1 = v[1], after = v[2];
  const int x2 = k == 3 ? after : INT_MAX;
  const int lo = x0 < x1 ? x0 : x1, hi = x0 < x1 ? x1 : x0;
  const int mid = hi < x2 ? hi : x2, top = hi < x2 ? x2 : hi;
  v[0] = lo < mid ? lo : mid;
  v[1] = lo < mid ? mid : lo;
  v[2] = k == 3 ? top : after;
}

// The accumulator tree (cross_tree.h) spans the positions of the narrower
// level. The ends of the scanned level's edges are gathered first, in scan
// order, each node's ends ascending, so that the crossings are the
// inversions of that sequence (equal ends and ends of one node never
// count). Same counts as crossing_count.cpp.
int64_t count_pair(Space &s, int level, int64_t bound, int skip_hidden) {
  const int k1 = s.size(level), k2 = s.size(level + 1);
  const int scan_lower = k2 > k1;
  const int n = scan_lower ? k1 : k2;
  if (n == 0) {
    return 0;
  }
  const int scanned = scan_lower ? level + 1 : level;
  const int *ids = s.level_ids(scanned);
  const int width = s.size(scanned);
  const int *first = scan_lower ? s.up_start : s.down_start;
  const int *other = scan_lower ? s.up_from : s.down_to;
  const unsigned char *hidden = scan_lower ? s.up_hidden : s.down_hidden;
  const int *pos = s.pos;
  int *seq = s.seq;
  int m = 0;
  for (int k = 0; k < width; k++) {
    const int v = ids[k];
    const int from = m;
    for (int e = first[v], end = first[v + 1]; e < end; e++) {
      if (!(skip_hidden && hidden[e])) {
        seq[m++] = pos[other[e]];
      }
    }
    sort_block(seq + from, m - from, s.ints);
  }
  const int64_t limit = bound >= 0 ? bound : INT64_MAX;
  return plexa_cross_tree::count_sequence(s.tree, n, seq, m, 0, limit);
}

// The gathered ends of the level `ids` belongs to, in the order `ids`,
// into s.seq; `first` are the side's edge offsets and `base` the level's
// first one. A block of up to kSlack ends is copied as kSlack ends (the
// slack of both arrays takes the excess, which the next block overwrites),
// so the copy does not branch on the length of each block.
void flatten_ends(const Space &s, const int *ids, int width, const int *first, int base) {
  const int *ends = s.ends;
  int *out = s.seq;
  for (int k = 0; k < width; k++) {
    const int v = ids[k];
    const int from = first[v] - base, m = first[v + 1] - first[v];
    if (m <= static_cast<int>(kSlack)) {
      memcpy(out, ends + from, sizeof(int) * kSlack);
    } else {
      memcpy(out, ends + from, sizeof(int) * static_cast<size_t>(m));
    }
    out += m;
  }
}

// The crossings between the level `ids` belongs to (in the order `ids`)
// and its neighbour on the side the last weighing read (`fixed`, of
// fixed_width nodes), from the ends that weighing gathered; `first` are
// that side's edge offsets, `base` the level's first one, `edges` the
// level's number of them and `first_id` its first id. A direct pair only:
// there the count is the same whichever level is scanned. Answers the count
// when it is at most bound (bound < 0: no bound), otherwise some number
// above bound.
//
// The crossings are the inversions of the ends in scan order. When the
// order was just sorted by the weights (`sorted`), most of the ends belong to
// nodes with one end (dummy nodes of long edges) and come in rising order:
// they split into a rising run R (the ends of one-end nodes that are not
// below the run's last one so far) and the rest. Two ends of R never cross.
// An end x of the rest with r ends of R before it crosses the
// max(0, r - #{R <= x}) greater ends of R before it and the
// max(0, #{R < x} - r) smaller ones after it, which a count of R's ends per
// position answers; only the rest goes through the accumulator tree. In
// another order the run would be short, and on levels where fewer than
// three ends in four belong to one-end nodes the split would not pay: there
// every end goes through the tree. The count stops soon after the sum
// passes the bound (count_sequence).
int64_t count_gathered(const Space &s, const int *ids, int width, int fixed_width,
                       const int *first, int base, int edges, int first_id, int64_t bound,
                       int sorted) {
  if (fixed_width == 0 || edges == 0) {
    return 0;
  }
  const int *ends = s.ends;
  const int *one_end = s.one_end;
  int *rest = s.seq, *rising_before = s.seq_rising;
  int m = 0;
  int64_t crossings = 0;
  const int mostly_one = 4 * static_cast<int64_t>(s.one_ends) >= 3 * static_cast<int64_t>(edges);
  if (!mostly_one) {
    flatten_ends(s, ids, width, first, base);
    m = edges;
  } else if (!sorted) {
    // Mostly one-end nodes: their ends without reading the edge offsets.
    for (int k = 0; k < width; k++) {
      const int v = ids[k];
      const int x = one_end[v - first_id];
      if (x >= 0) {
        rest[m++] = x;
        continue;
      }
      const int from = first[v] - base, n = first[v + 1] - first[v];
      for (int j = 0; j < n; j++) {
        rest[m + j] = ends[from + j];
      }
      m += n;
    }
  } else {
    // below[x + 1] counts the ends of R at x, then, summed, below[x] the
    // ends of R under x.
    int *below = s.below;
    memset(below, 0, sizeof(int) * (static_cast<size_t>(fixed_width) + 1));
    int rising = 0, last = 0;
    for (int k = 0; k < width; k++) {
      const int v = ids[k];
      const int x = one_end[v - first_id];
      if (x >= 0) {
        // Without a branch on joining the run.
        const int join = x >= last;
        below[x + 1] += join;
        last = join ? x : last;
        rest[m] = x;
        rising_before[m] = rising;
        m += 1 - join;
        rising += join;
        continue;
      }
      const int from = first[v] - base, n = first[v + 1] - first[v];
      for (int j = 0; j < n; j++) {
        rest[m + j] = ends[from + j];
        rising_before[m + j] = rising;
      }
      m += n;
    }
    for (int x = 1; x <= fixed_width; x++) {
      below[x] += below[x - 1];
    }
    for (int j = 0; j < m; j++) {
      const int x = rest[j], r = rising_before[j];
      const int greater_before = r - below[x + 1], smaller_after = below[x] - r;
      crossings += greater_before > 0 ? greater_before : (smaller_after > 0 ? smaller_after : 0);
    }
  }
  const int64_t limit = bound >= 0 ? bound : INT64_MAX;
  if (crossings > limit || m < 2) {
    return crossings;
  }
  return plexa_cross_tree::count_sequence(s.tree, fixed_width, rest, m, crossings, limit);
}

// Counts a pair whose count was left for later.
void settle(Space &s, int level) {
  if (s.stale[level]) {
    s.cr[level] = count_pair(s, level, -1, 0);
    s.stale[level] = 0;
  }
}

int64_t total(Space &s) {
  int64_t t = 0;
  for (int l = 0; l < s.levels; l++) {
    settle(s, l);
    t += s.cr[l];
  }
  return t;
}

// ---------------------------------------------------------------------------
// Weights.

// The median of k >= 3 neighbour positions p (0-based, ascending).
float median_of_sorted(const int *p, int k) {
  if (k & 1) {
    return static_cast<float>(p[k / 2] + 1);
  }
  const int m = k / 2;
  const float lo = static_cast<float>(p[m - 1] + 1), hi = static_cast<float>(p[m] + 1);
  const float left = lo - static_cast<float>(p[0] + 1);
  const float right = static_cast<float>(p[k - 1] + 1) - hi;
  if (left + right == 0.0f) {
    return (lo + hi) / 2.0f;
  }
  return (lo * right + hi * left) / (left + right);
}

// The weight order of plexa_compare_weight: component first; a weight of
// exactly 0.0 compares equal to every node of its component.
inline int compare_items(const Item *x, const Item *y) {
  if (x->comp != y->comp) {
    return x->comp < y->comp ? -1 : 1;
  }
  if (x->weight == 0.0f || y->weight == 0.0f) {
    return 0;
  }
  return x->weight < y->weight ? -1 : (x->weight > y->weight ? 1 : 0);
}

// A float's bits as an unsigned key of the same order (no NaN, no zero).
inline unsigned float_key(float f) {
  unsigned u;
  memcpy(&u, &f, sizeof u);
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// The keys of a level of one component, in the level's order ids, from the
// weights just computed: 0 for a weight of 0.0, otherwise the weight's key.
// Without a weight of 0.0 the key range is kept for the bucket sort; with
// one, the running count of zeros for the merge sort. Answers 1 when no
// neighbour goes after the next one (plexa_compare_weight within one
// component: neither weight 0.0 and the first greater).
int weight_keys(Space &s, const int *ids, int n) {
  Weight *keys = s.weights;
  unsigned previous = 0, disorder = 0;
  if (s.zero_free) {
    unsigned lo = ~0u, hi = 0;
    for (int i = 0; i < n; i++) {
      const int v = ids[i];
      const unsigned key = float_key(s.weight[v]);
      keys[i] = Weight{key, v};
      disorder |= static_cast<unsigned>(previous > key);
      previous = key;
      lo = key < lo ? key : lo;
      hi = key > hi ? key : hi;
    }
    s.key_lo = lo;
    s.key_hi = hi;
    return !disorder;
  }
  int *zeros = s.zeros;
  zeros[0] = 0;
  for (int i = 0; i < n; i++) {
    const int v = ids[i];
    const float w = s.weight[v];
    const unsigned key = w == 0.0f ? 0u : float_key(w);
    keys[i] = Weight{key, v};
    zeros[i + 1] = zeros[i] + (key == 0u);
    disorder |= static_cast<unsigned>(previous > key) & static_cast<unsigned>(key != 0u);
    previous = key;
  }
  return !disorder;
}

// Weights of a level's ids into the sort keys; answers 1 when the keys are
// in order already. The positions of each node's ends on the side read are
// gathered into s.ends (each node's ascending) for the counts of the step.
//
// Barycentre: without anchors every term 512 * (p + 1) is a multiple of 512,
// so while the sum of the p + 1 stays below 2^24 every partial sum in single
// precision is exact, and the quotient is that of the integer sum: the same
// value as the sum term by term, whatever the order. With anchors the terms
// are summed in the order of the edges.
//
// Anchors: without any on the level's side read, every anchor term is 0 and
// the anchor arrays are not read.
template <bool Anchors> int weigh_nodes(Space &s, int level, int from_pred) {
  const int *ids = s.level_ids(level);
  const int n = s.size(level);
  const int *first = from_pred ? s.up_start : s.down_start;
  const int *other = from_pred ? s.up_from : s.down_to;
  const int *anchor = from_pred ? s.up_anchor : s.down_anchor;
  const int *pos = s.pos;
  const int mode = s.crossing_weight >= 1 && s.crossing_weight <= 3 ? s.crossing_weight : 0;
  const int base = first[s.start[level]];
  const int one_component = s.single[level];
  const int first_id = s.start[level];
  int *one_end = s.one_end, *ends = s.ends;
  float *weight = s.weight;
  int *ints = s.ints;
  int zero_free = 1, one_ends = 0;
  // The weights in the order of the ids, which is that of the arrays.
  for (int v = first_id, end = s.start[level + 1]; v < end; v++) {
    const int f = first[v], k = first[v + 1] - f;
    int *block = ends + (f - base);
    float w;
    if (k == 1 && mode <= 1 && (!Anchors || anchor[f] == 0)) {
      // One end without an anchor: the barycentre (512 (p + 1)) / 512
      // and the median p + 1 + 0 / 512 are both p + 1 rounded to single
      // precision (scaling by 512 is exact).
      const int p = pos[other[f]];
      one_end[v - first_id] = p;
      one_ends++;
      block[0] = p;
      w = static_cast<float>(p + 1); // never 0.0
    } else {
      int64_t sum = 0;
      int anchored = 0;
      for (int j = 0; j < k; j++) {
        const int p = pos[other[f + j]];
        block[j] = p;
        sum += p;
        if (Anchors) {
          anchored |= anchor[f + j];
        }
      }
      one_end[v - first_id] = k == 1 ? block[0] : -1;
      one_ends += k == 1;
      float bary = 0.0f;
      if (mode != 1 && k > 0) {
        if (!anchored && sum + k < (int64_t{1} << 24)) {
          bary = static_cast<float>(static_cast<double>(sum + k) / k);
        } else {
          float chain = 0.0f;
          for (int j = 0; j < k; j++) {
            const int a = Anchors ? anchor[f + j] : 0;
            chain = static_cast<float>(chain + (512.0 * (block[j] + 1) - a));
          }
          bary = static_cast<float>(chain / (k * 512.0));
        }
      }
      if (k == 2 || k == 3) {
        sort_short_block(block, k);
      } else if (k > 3) {
        sort_block(block, k, ints);
      }
      w = bary;
      if (mode != 0) {
        float med;
        if (k == 0) {
          med = static_cast<float>(pos[v]);
        } else if (k == 1) {
          const float a = static_cast<float>(Anchors ? anchor[f] : 0) / 512.0f;
          const float p = static_cast<float>(block[0] + 1);
          med = from_pred ? p + a : p - a;
        } else if (k == 2) {
          med = static_cast<float>(block[0] + 1 + block[1] + 1) * 0.5f;
        } else {
          med = median_of_sorted(block, k);
        }
        if (mode == 1) {
          w = med;
        } else if (mode == 2) {
          w = static_cast<float>(static_cast<double>(bary) + static_cast<double>(med) / 10000.0);
        } else {
          w = static_cast<float>(static_cast<double>(med) + static_cast<double>(bary) / 10000.0);
        }
      }
      zero_free &= w != 0.0f;
    }
    weight[v] = w;
  }
  s.one_ends = one_ends;
  s.one_component = one_component;
  s.zero_free = one_component && zero_free;
  // The sort keys in the level's order.
  if (one_component) {
    return weight_keys(s, ids, n);
  }
  int ordered = 1;
  for (int i = 0; i < n; i++) {
    const int v = ids[i];
    s.items[i] = Item{s.comp[v], s.weight[v], v};
    if (i > 0 && ordered && compare_items(&s.items[i - 1], &s.items[i]) > 0) {
      ordered = 0;
    }
  }
  return ordered;
}

int weigh_level(Space &s, int level, int from_pred) {
  const unsigned char *anchored = from_pred ? s.up_anchored : s.down_anchored;
  return anchored[level] ? weigh_nodes<true>(s, level, from_pred)
                         : weigh_nodes<false>(s, level, from_pred);
}

// Sorts the keys of the level last weighed into ids. In one component
// without a weight of 0.0 the weight order is a strict weak order, so every
// stable sort gives what the merge sort gives. The merge sort decides where
// weights of 0.0 compare equal to their neighbours (no strict weak order
// then, so its exact steps matter): weight_sort.h finds its result from the
// groups the 0.0s make. A level of one component sorts fewer than 64 keys
// with the merge sort itself.
//
// With `place`, the ids' positions are set to their places in the same
// pass (ids is then the level's own order).
template <class Sorted> void write_ids(Space &s, int *ids, const Sorted *sorted, int n, int place) {
  if (!place) {
    for (int i = 0; i < n; i++) {
      ids[i] = sorted[i].id;
    }
    return;
  }
  int *pos = s.pos;
  for (int i = 0; i < n; i++) {
    const int v = sorted[i].id;
    ids[i] = v;
    pos[v] = i;
  }
}

void sort_items(Space &s, int *ids, int n, int place) {
  if (s.zero_free && n >= 64) {
    // Four buckets a key (s.radix holds four counters a node of the widest
    // level): fewer moves of the insertion sort on the levels' weights.
    plexa_weight_sort::sort_keys_between(s.weights, s.weight_buffer, n, s.radix, s.key_lo,
                                         s.key_hi, 4);
    write_ids(s, ids, s.weights, n, place);
    return;
  }
  if (s.one_component) {
    if (s.zero_free) {
      if (n >= 2) {
        plexa_sort_detail::merge_buffered(s.weights, s.weight_buffer, 0, n - 1,
                                          plexa_weight_sort::weight_after);
      }
    } else {
      // Scratch that the step holds nothing in while it sorts: s.a is
      // written with the sorted ids afterwards, s.b and s.ints serve the
      // horizontal orders and the counts later.
      plexa_weight_sort::sort_keys_with_zeros(s.weights, s.weight_buffer, n, s.zeros, s.b,
                                              reinterpret_cast<unsigned *>(s.ints),
                                              reinterpret_cast<unsigned *>(s.a), s.radix);
    }
    write_ids(s, ids, s.weights, n, place);
    return;
  }
  // Several components. The level's nodes come by component, rising (the
  // search keeps them so); then each component is a block of its own.
  int by_component = 1;
  for (int i = 1; i < n; i++) {
    by_component &= s.items[i - 1].comp <= s.items[i].comp;
  }
  if (by_component && n >= 2) {
    Weight *keys = s.weights;
    int *zeros = s.zeros;
    zeros[0] = 0;
    for (int i = 0; i < n; i++) {
      const float w = s.items[i].weight;
      const unsigned key = w == 0.0f ? 0u : float_key(w);
      keys[i] = Weight{key, s.items[i].id};
      zeros[i + 1] = zeros[i] + (key == 0u);
    }
    for (int b0 = 0; b0 < n;) {
      int b1 = b0;
      while (b1 + 1 < n && s.items[b1 + 1].comp == s.items[b0].comp) {
        b1++;
      }
      if (zeros[b1 + 1] == zeros[b0]) {
        // No 0.0: a strict weak order within the block.
        plexa_weight_sort::sort_keys(keys + b0, s.weight_buffer + b0, b1 - b0 + 1, s.radix);
      } else {
        plexa_weight_sort::sort_block_with_zeros(keys, s.weight_buffer, n, b0, b1, zeros, s.b,
                                                 reinterpret_cast<unsigned *>(s.ints),
                                                 reinterpret_cast<unsigned *>(s.a), s.radix);
      }
      b0 = b1 + 1;
    }
    write_ids(s, ids, keys, n, place);
    return;
  }
  // A lambda, so that the comparison is inlined into the sort.
  plexa_sort_array(s.items, n, s.item_buffer,
                   [](const Item *x, const Item *y) { return compare_items(x, y); });
  write_ids(s, ids, s.items, n, place);
}

// Nodes with a horizontal order of one level into that order (by component,
// then order), within the slots they hold.
void apply_horizontal_order(Space &s, int level) {
  int *ids = s.level_ids(level);
  const int width = s.size(level);
  int *held = s.b;
  int m = 0, ordered = 1;
  for (int i = 0; i < width; i++) {
    const int v = ids[i];
    if (s.horizontal[v] >= 0) {
      if (m > 0 && s.horizontal[held[m - 1]] > s.horizontal[v]) {
        ordered = 0;
      }
      held[m++] = v;
    }
  }
  if (ordered) {
    return;
  }
  plexa_sort_array(held, m, static_cast<int *>(nullptr), [&s](const int *x, const int *y) {
    if (s.comp[*x] != s.comp[*y]) {
      return s.comp[*x] < s.comp[*y] ? -1 : 1;
    }
    return s.horizontal[*x] < s.horizontal[*y] ? -1 : (s.horizontal[*x] > s.horizontal[*y] ? 1 : 0);
  });
  for (int i = 0, j = 0; i < width; i++) {
    if (s.horizontal[ids[i]] >= 0) {
      ids[i] = held[j++];
    }
  }
  set_positions(s, level);
}

// ---------------------------------------------------------------------------
// Level steps: `moved` is sorted against `fixed`; `pair` is the level pair
// between them (its upper level). 1 changed, 0 not.

// The count of `pair` with the moved level in the order `ids`, from the
// ends its weighing gathered (a direct pair) or through the arrays; `sorted`:
// ids is the order sorted by those weights (see count_gathered).
int64_t count_step(Space &s, int moved, int fixed, int pair, int down, const int *ids,
                   int64_t bound, int skip_hidden, int sorted) {
  if (!s.direct[pair]) {
    return count_pair(s, pair, bound, skip_hidden);
  }
  const int *first = down ? s.up_start : s.down_start;
  const int base = first[s.start[moved]];
  const int edges = first[s.start[moved + 1]] - base;
  return count_gathered(s, ids, s.size(moved), s.size(fixed), first, base, edges, s.start[moved],
                        bound, sorted);
}

int reorder(Space &s, int moved, int fixed, int pair, int down) {
  const int width = s.size(moved);
  int *ids = s.level_ids(moved);
  if (weigh_level(s, moved, down)) {
    return 0;
  }
  // The positions of the new order are set as the sort writes it: nearly
  // every step keeps its order, and one that does not puts the old
  // positions back. (A direct pair's counts read the gathered ends, not
  // the moved level's positions.)
  const int direct = s.direct[pair];
  memcpy(s.old, ids, sizeof(int) * static_cast<size_t>(width));
  sort_items(s, ids, width, 1);
  if (s.has_order[moved]) {
    apply_horizontal_order(s, moved);
  }
  auto put_back = [&]() {
    memcpy(ids, s.old, sizeof(int) * static_cast<size_t>(width));
    set_positions(s, moved);
  };
  int64_t c;
  if (!s.stale[pair]) {
    const int64_t stored = s.cr[pair];
    c = count_step(s, moved, fixed, pair, down, ids, stored < 0 ? 0 : stored, 1, 1);
    if (c > stored) {
      put_back();
      return 0;
    }
  } else {
    // The pair's count before the step was left for later: count the new
    // order first, then the old one only as far as it takes to reach that
    // count (the step is taken when the old count is at least as large).
    c = count_step(s, moved, fixed, pair, down, ids, -1, 1, 1);
    if (c > 0) {
      int64_t old;
      if (direct) {
        old = count_step(s, moved, fixed, pair, down, s.old, c - 1, 0, 0);
      } else {
        memcpy(s.a, ids, sizeof(int) * static_cast<size_t>(width));
        memcpy(ids, s.old, sizeof(int) * static_cast<size_t>(width));
        set_positions(s, moved);
        old = count_pair(s, pair, c - 1, 0);
        memcpy(ids, s.a, sizeof(int) * static_cast<size_t>(width));
        set_positions(s, moved);
      }
      if (old < c) {
        put_back();
        s.cr[pair] = old; // counted to the end
        s.stale[pair] = 0;
        return 0;
      }
    }
  }
  const int64_t stored = s.cr[pair];
  s.cr[pair] = c;
  s.stale[pair] = 0;
  const int other = down ? moved : moved - 1;
  if (!s.fast_phase2) {
    // Without fast_phase2 an accepted step answers 1 whatever the counts,
    // so the other pair is counted only when a later step or the total
    // needs it.
    if (other >= 0 && other <= s.ctx->last_level) {
      s.stale[other] = 1;
    }
    return 1;
  }
  int changed = c != stored;
  if (other >= 0 && other <= s.ctx->last_level) {
    const int64_t c2 = count_pair(s, other, -1, 0);
    if (c2 != s.cr[other]) {
      changed = 1;
    }
    s.cr[other] = c2;
  }
  return changed;
}

int step_down(Space &s, int level) { return reorder(s, level + 1, level, level, 1); }
int step_up(Space &s, int level) { return reorder(s, level, level + 1, level, 0); }

void down_sweep(Space &s) {
  for (int l = 0; l <= s.ctx->last_level; l++) {
    step_down(s, l);
  }
}

void up_sweep(Space &s) {
  for (int l = s.ctx->last_level; l >= 0; l--) {
    step_up(s, l);
  }
}

void up_steps_from(Space &s, int from) {
  for (int l = from; l >= 0 && step_up(s, l) == 1; l--) {
  }
}

void down_steps_from(Space &s, int from) {
  for (int l = from; l <= s.ctx->last_level && step_down(s, l) == 1; l++) {
  }
}

// ---------------------------------------------------------------------------
// Phase 2's second lane. After a rotation at level L, the up steps from
// L - 1 and the down steps from L read level L and write only the levels
// above it and below it, their positions and weights, and the counts of
// the pairs above and below (up steps: pairs L - 1 down to 0; down steps:
// pairs L on): nothing one of them writes is read or written by the other,
// so they run at once, the up steps on a thread of their own with scratch
// arrays of their own, and the result is the same as one after the other.
//
// A rotation's two chains of steps take tens of microseconds on levels of
// a few hundred nodes, and waking a thread blocked in the kernel takes as
// long, so the hand-over is an atomic counter each way that the waiting
// thread spins on for a while; only a thread that has waited longer than
// that blocks on a condition variable (the other side signals it after
// every store, which costs no system call while nobody waits). The side
// thread claims each job before it starts it; a main thread done with its
// own chain before the side thread has claimed the job takes the job back
// and runs it itself, so a side thread that is slow to be scheduled costs
// the search nothing. The thread is made at the first rotation that hands
// over, so a search that never gets there makes none, and only where the
// process may run on two cores.

// Below this many ids, making the thread (100 to 200 microseconds) and the
// hand-overs cost more than the steps that run at once save: chains there
// are a few steps of a microsecond or less.
constexpr int kSideMinIds = 4000;

std::atomic<int> lanes_wanted{2};
std::atomic<int> side_min_ids{kSideMinIds};

// How long a waiting thread spins before it blocks. Either thread waits for
// the rest of the other's chain, which can be longer than its own by a few
// milliseconds on wide levels; the side thread then waits for the next
// rotation as well (the main thread weighs and sorts the levels that do not
// rotate in between, 10 to 60 microseconds on levels of a few hundred
// nodes, up to a millisecond on wide ones).
constexpr int kSpinMicroseconds = 2000;
constexpr std::chrono::microseconds kYieldEvery{50};
std::atomic<int> spin_microseconds{kSpinMicroseconds};

constexpr int kQuit = -2; // `from` of the job that ends the side thread

struct Side {
  Space lane; // the search's arrays, its own scratch
  pthread_t thread{};
  pthread_mutex_t lock{};
  pthread_cond_t wake{}, finished{};
  int from = -1; // the up steps' first level, written before `posted`
  int main_core = -1;  // where the main thread posted it from, or -1
  int maker_core = -1; // where the main thread made the side thread
  // Jobs posted by the main thread, claimed by one of the two (the side
  // thread to run it, or the main thread to take it back) and finished by
  // the side thread, each on a cache line of its own.
  alignas(64) std::atomic<unsigned> posted{0};
  alignas(64) std::atomic<unsigned> claimed{0};
  alignas(64) std::atomic<unsigned> done{0};
};

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until `reached`(counter) holds, spinning for a while, then blocking
// on `cond` (whose signaller takes `lock` after storing). Answers the value
// that reached it.
template <class Reached>
unsigned await_counter(std::atomic<unsigned> &counter, Reached reached, pthread_mutex_t *lock,
                       pthread_cond_t *cond) {
  unsigned value = counter.load(std::memory_order_acquire);
  if (reached(value)) {
    return value;
  }
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto deadline = start + std::chrono::microseconds(spin_microseconds.load());
  auto next_yield = start + kYieldEvery;
  for (unsigned i = 1;; i++) {
    relax();
    value = counter.load(std::memory_order_acquire);
    if (reached(value)) {
      return value;
    }
    if (i % 64 == 0) {
      const auto now = clock::now();
      if (now >= deadline) {
        break;
      }
      // The other thread may be waiting for this core (a thread just made
      // starts on its maker's): let it run now and then.
      if (now >= next_yield) {
        sched_yield();
        next_yield = now + kYieldEvery;
      }
    }
  }
  pthread_mutex_lock(lock);
  while (!reached(value = counter.load(std::memory_order_acquire))) {
    pthread_cond_wait(cond, lock);
  }
  pthread_mutex_unlock(lock);
  return value;
}

// Stores `value` into `counter` and wakes its waiter if it blocked.
void publish(std::atomic<unsigned> &counter, unsigned value, pthread_mutex_t *lock,
             pthread_cond_t *cond) {
  counter.store(value, std::memory_order_release);
  pthread_mutex_lock(lock);
  pthread_cond_signal(cond);
  pthread_mutex_unlock(lock);
}

// The core this thread runs on, or -1.
int current_core() {
#ifdef __linux__
  return sched_getcpu();
#else
  return -1;
#endif
}

// A thread starts on the core of its maker, and the two can keep sharing it
// for tens of milliseconds when each spins while the other works, yielding
// to it; so the side thread, found on the main thread's core when it starts
// or takes a job, moves to another of the cores the process may use (the
// scheduler may bring it back later).
void leave_core(int core) {
#ifdef __linux__
  cpu_set_t allowed;
  if (core < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(core, &allowed) ||
      CPU_COUNT(&allowed) < 2) {
    return;
  }
  cpu_set_t others = allowed;
  CPU_CLR(core, &others);
  if (sched_setaffinity(0, sizeof others, &others) == 0) {
    sched_setaffinity(0, sizeof allowed, &allowed);
  }
#else
  (void)core;
#endif
}

// Frees the side thread's state: the side thread does, after its last job.
void free_side(Side *d) {
  pthread_cond_destroy(&d->finished);
  pthread_cond_destroy(&d->wake);
  pthread_mutex_destroy(&d->lock);
  release_scratch(d->lane);
  d->~Side();
  free(d);
}

void *side_main(void *data) {
  Side *d = static_cast<Side *>(data);
  if (current_core() == d->maker_core) {
    leave_core(d->maker_core);
  }
  unsigned seen = 0;
  for (;;) {
    seen = await_counter(d->posted, [seen](unsigned v) { return v != seen; }, &d->lock, &d->wake);
    // Jobs are claimed in turn; a job the main thread took back leaves
    // `claimed` at its number, so this fails and the thread waits again.
    unsigned last = seen - 1;
    if (!d->claimed.compare_exchange_strong(last, seen, std::memory_order_acq_rel)) {
      continue;
    }
    if (d->from == kQuit) {
      // The main thread posted this under the lock and touches nothing of
      // the side after unlocking it: once this thread has held the lock,
      // the state is its own to free.
      pthread_mutex_lock(&d->lock);
      pthread_mutex_unlock(&d->lock);
      free_side(d);
      return nullptr;
    }
    if (d->main_core >= 0 && current_core() == d->main_core) {
      leave_core(d->main_core);
    }
    up_steps_from(d->lane, d->from);
    publish(d->done, seen, &d->lock, &d->finished);
  }
}

// Whether the process may run on two cores at once.
int two_cores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return CPU_COUNT(&set) >= 2;
  }
#endif
  return 1;
}

// Decides when the copy is built whether phase 2 may take a second lane.
void want_side(Space &s) {
  s.side_wanted = lanes_wanted >= 2 && s.n >= side_min_ids && s.levels >= 4 && two_cores();
}

// Makes the side thread; without it (or without memory for its scratch)
// the search goes on in one lane.
void start_side(Space &s) {
  s.side_wanted = 0; // one attempt per search
  void *memory = nullptr;
  if (posix_memalign(&memory, alignof(Side), sizeof(Side)) != 0) {
    return;
  }
  Side *d = new (memory) Side();
  d->lane = s;
  d->lane.side = nullptr;
  d->lane.a = d->lane.b = d->lane.old = d->lane.ints = d->lane.tree = d->lane.seq = nullptr;
  d->lane.ends = d->lane.zeros = nullptr;
  d->lane.seq_rising = d->lane.below = d->lane.one_end = nullptr;
  d->lane.items = d->lane.item_buffer = nullptr;
  d->lane.weights = d->lane.weight_buffer = nullptr;
  d->lane.radix = nullptr;
  int made = 0;
  if (take_scratch(d->lane) && pthread_mutex_init(&d->lock, nullptr) == 0) {
    made = 1;
    if (pthread_cond_init(&d->wake, nullptr) == 0) {
      made = 2;
      if (pthread_cond_init(&d->finished, nullptr) == 0) {
        made = 3;
        d->maker_core = current_core();
        if (pthread_create(&d->thread, nullptr, side_main, d) == 0) {
          // Nobody joins it: a side thread the system is slow to schedule
          // would hold up the end of every search.
          pthread_detach(d->thread);
          s.side = d;
          return;
        }
      }
    }
  }
  if (made >= 3) {
    pthread_cond_destroy(&d->finished);
  }
  if (made >= 2) {
    pthread_cond_destroy(&d->wake);
  }
  if (made >= 1) {
    pthread_mutex_destroy(&d->lock);
  }
  release_scratch(d->lane);
  d->~Side();
  free(memory);
}

void stop_side(Space &s) {
  Side *d = s.side;
  if (!d) {
    return;
  }
  // The side thread ends and frees its state itself (side_main); every job
  // posted before has been finished or taken back.
  d->from = kQuit;
  pthread_mutex_lock(&d->lock);
  d->posted.store(d->posted.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  pthread_cond_signal(&d->wake);
  pthread_mutex_unlock(&d->lock);
  s.side = nullptr;
}

// The up steps from level - 1 and the down steps from level: on two lanes
// when both chains have a step to take.
void steps_around(Space &s, int level) {
  if (level < 1 || level > s.ctx->last_level) {
    up_steps_from(s, level - 1);
    down_steps_from(s, level);
    return;
  }
  if (!s.side && s.side_wanted) {
    start_side(s);
  }
  Side *d = s.side;
  if (!d) {
    up_steps_from(s, level - 1);
    down_steps_from(s, level);
    return;
  }
  const unsigned job = d->posted.load(std::memory_order_relaxed) + 1;
  d->from = level - 1;
  d->main_core = current_core();
  publish(d->posted, job, &d->lock, &d->wake);
  down_steps_from(s, level);
  unsigned last = job - 1;
  if (d->claimed.compare_exchange_strong(last, job, std::memory_order_acq_rel)) {
    up_steps_from(s, level - 1); // not started yet: taken back
    return;
  }
  await_counter(d->done, [job](unsigned v) { return v == job; }, &d->lock, &d->finished);
}

// Rotates every maximal run of two or more neighbours of one component whose
// weights differ by less than 0.01 by one place. 1 when a run was rotated.
int rotate_runs(const Space &s, int *ids, int n) {
  int rotated = 0;
  for (int first = 0; first < n;) {
    int end = first + 1;
    while (end < n && s.comp[ids[end]] == s.comp[ids[end - 1]] &&
           std::fabs(static_cast<double>(s.weight[ids[end]]) -
                     static_cast<double>(s.weight[ids[end - 1]])) < 0.01) {
      end++;
    }
    if (end - first >= 2) {
      const int last = ids[end - 1];
      memmove(&ids[first + 1], &ids[first], sizeof(int) * static_cast<size_t>(end - 1 - first));
      ids[first] = last;
      rotated = 1;
    }
    first = end;
  }
  return rotated;
}

// Sorts a level by its weights and rotates equal runs; when a run was
// rotated, writes the level and recounts the pairs around it. 1 rotated.
int rotate_level(Space &s, int level, int from_pred) {
  const int width = s.size(level);
  int *ids = s.level_ids(level);
  // An array whose neighbours are in order comes out of the sort unchanged.
  if (weigh_level(s, level, from_pred)) {
    memcpy(s.a, ids, sizeof(int) * static_cast<size_t>(width));
  } else {
    sort_items(s, s.a, width, 0);
  }
  if (!rotate_runs(s, s.a, width)) {
    return 0;
  }
  memcpy(ids, s.a, sizeof(int) * static_cast<size_t>(width));
  set_positions(s, level);
  if (s.has_order[level]) {
    apply_horizontal_order(s, level);
  }
  // The pair on the side the weights came from can use the gathered ends.
  if (level > 0) {
    s.cr[level - 1] = from_pred ? count_step(s, level, level - 1, level - 1, 1, ids, -1, 0, 1)
                                : count_pair(s, level - 1, -1, 0);
    s.stale[level - 1] = 0;
  }
  if (level <= s.ctx->last_level) {
    s.cr[level] = from_pred ? count_pair(s, level, -1, 0)
                            : count_step(s, level, level + 1, level, 0, ids, -1, 0, 1);
    s.stale[level] = 0;
  }
  return 1;
}

void pass_down(Space &s) {
  plexa_context *ctx = s.ctx;
  const int last = ctx->last_level;
  int first = ctx->cross_phase2_level;
  if (first < 0 || first > last) {
    first = 0;
  }
  // first .. last, then 0 .. first - 1.
  for (int i = 0; i <= last; i++) {
    const int level = (first + i) % (last + 1);
    if (time_is_up(ctx)) {
      return;
    }
    if (!rotate_level(s, level, 0)) {
      continue;
    }
    steps_around(s, level);
    if (total(s) < ctx->best_crossings) {
      ctx->cross_phase2_level = level + 1;
      return;
    }
  }
}

void pass_up(Space &s) {
  plexa_context *ctx = s.ctx;
  const int last = ctx->last_level;
  int first = ctx->cross_phase2_level;
  if (first < 1 || first > last + 1) {
    first = last + 1;
  }
  // first down to 1, then last + 1 down to first + 1.
  for (int i = 0; i <= last; i++) {
    int level = first - i;
    if (level < 1) {
      level += last + 1;
    }
    if (time_is_up(ctx)) {
      return;
    }
    if (!rotate_level(s, level, 1)) {
      continue;
    }
    steps_around(s, level);
    if (total(s) < ctx->best_crossings) {
      ctx->cross_phase2_level = level + 1;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// The best order.

void save(Space &s, int64_t c) {
  total(s); // no pair left uncounted
  memcpy(s.best, s.order, sizeof(int) * static_cast<size_t>(s.n));
  memcpy(s.best_cr, s.cr, sizeof(int64_t) * static_cast<size_t>(s.levels));
  s.ctx->best_crossings = c;
  s.ctx->cross_equal_step = 0;
}

void restore(Space &s) {
  memset(s.stale, 0, static_cast<size_t>(s.levels));
  memcpy(s.order, s.best, sizeof(int) * static_cast<size_t>(s.n));
  memcpy(s.cr, s.best_cr, sizeof(int64_t) * static_cast<size_t>(s.levels));
  for (int l = 0; l < s.levels; l++) {
    set_positions(s, l);
  }
}

// The judgement after a sweep: 1 accepted as the new best, 0 not. `again`
// repeats the sweep from the best order when the last one ended equal.
template <class Step> int judge(Space &s, Step again, int accept_any) {
  plexa_context *ctx = s.ctx;
  int64_t c = total(s);
  if (c < ctx->best_crossings || accept_any) {
    save(s, c);
    return 1;
  }
  if (!ctx->cross_equal_step) {
    if (c == ctx->best_crossings) {
      ctx->cross_equal_step = 1; // keep this order
    } else {
      restore(s);
    }
    return 0;
  }
  restore(s);
  again();
  c = total(s);
  if (c < ctx->best_crossings) {
    save(s, c);
    return 1;
  }
  if (c == ctx->best_crossings) {
    ctx->cross_equal_step = 1;
    return 0;
  }
  restore(s);
  ctx->cross_equal_step = 0;
  return 0;
}

int may_iterate(plexa_context *ctx) {
  return ++ctx->cross_iterations < ctx->top_graph->cross_max && !time_is_up(ctx);
}

// Phase 2a (down passes) or 2b (up passes); answers 1 when the search is over.
int phase2(Space &s, int down) {
  plexa_context *ctx = s.ctx;
  const int last = ctx->last_level;
  auto next_start = [&]() {
    const int next = ctx->cross_phase2_level;
    return down ? (next <= last ? next : 0) : (next >= 0 ? next : last);
  };
  auto pass = [&]() { down ? pass_down(s) : pass_up(s); };
  int start = down ? 0 : last + 1;
  int best_start = start;
  while (may_iterate(ctx)) {
    ctx->cross_phase2_level = start;
    pass();
    start = next_start();
    int64_t c = total(s);
    int improved = 0;
    if (c < ctx->best_crossings) {
      save(s, c);
      best_start = start;
      improved = 1;
    } else if (ctx->cross_equal_step) {
      restore(s);
      ctx->cross_phase2_level = best_start;
      pass();
      c = total(s);
      if (c < ctx->best_crossings) {
        save(s, c);
        start = best_start = next_start();
        improved = 1;
      } else if (c == ctx->best_crossings) {
        ctx->cross_equal_step = 1;
      } else {
        restore(s);
        ctx->cross_equal_step = 0;
        start = best_start;
      }
    } else if (c == ctx->best_crossings) {
      ctx->cross_equal_step = 1;
    } else {
      restore(s);
      ctx->cross_equal_step = 0;
      start = best_start;
    }
    if (ctx->best_crossings == 0) {
      return 1;
    }
    if (!improved) {
      return !down; // phase 2a ends, phase 2b ends the search
    }
  }
  return 1; // iteration limit or time budget
}

void search(Space &s) {
  plexa_context *ctx = s.ctx;
  const plexa_graph_attrib *g = ctx->top_graph;
  int changed = 1;
  while (ctx->cross_phase1_active == 1 && changed && may_iterate(ctx)) {
    const int accept_any = ctx->cross_iterations < g->cross_min;
    down_sweep(s);
    changed = judge(s, [&s]() { down_sweep(s); }, accept_any);
    up_sweep(s);
    changed |= judge(s, [&s]() { up_sweep(s); }, accept_any);
    if (ctx->best_crossings == 0) {
      return;
    }
  }
  if (ctx->best_crossings == 0 || g->crossing_phase2) {
    return;
  }
  ctx->cross_phase1_active = 0;
  if (!phase2(s, 1)) {
    phase2(s, 0);
  }
}

} // namespace

int plexa_crossing_search_lanes(int lanes, int min_ids) {
  side_min_ids = min_ids < 0 ? kSideMinIds : min_ids;
  return lanes_wanted.exchange(lanes < 2 ? 1 : 2);
}

int plexa_crossing_search_spin(int microseconds) {
  return spin_microseconds.exchange(microseconds < 0 ? kSpinMicroseconds : microseconds);
}

int plexa_crossing_search(plexa_context *ctx) {
  Space s;
  if (!build(s, ctx)) {
    return 0;
  }
  search(s);
  write_back(s);
  release(s);
  return 1;
}

int plexa_search_crossings(plexa_context *ctx) {
  if (ctx->best_crossings <= 0) {
    return 1;
  }
  const plexa_graph_attrib *g = ctx->top_graph;
  Space s;
  int built = 0;
  int64_t previous = -1;
  while (previous != ctx->best_crossings) {
    if (ctx->cross_iterations >= g->cross_max || time_is_up(ctx)) {
      break;
    }
    if (!built) {
      if (!build(s, ctx)) {
        return 0;
      }
      built = 1;
    }
    previous = ctx->best_crossings;
    search(s);
    ctx->cross_iterations++;
    if (ctx->cross_iterations < g->cross_min) {
      // Within cross_min the next call accepts its first result.
      ctx->best_crossings = previous + 1;
    }
  }
  if (built) {
    write_back(s);
    release(s);
  }
  return 1;
}
