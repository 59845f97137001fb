#pragma once
// The obstacles of one level for the bend placement of edge finishing, kept
// so that the lowest upper bend (or highest lower bend) of an edge is found
// without walking every node between the edge's end and the x its slanted
// piece runs to.
//
// A bend limit is the extremum, over the nodes the slanted piece passes, of
// the bend height each node's corners (and its outermost edge's bend) ask
// for. The index is a binary tree over the level's positions; every tree
// node keeps, for a walk to the right and one to the left, the range of the
// corner xs and ys below it. A query descends nearest first and leaves out a
// subtree whose ranges cannot give a value beyond the one found so far, then
// evaluates the remaining nodes exactly as the walk does, so that its answer
// is the walk's answer. A node's own bends are refreshed with
// plexa_bend_index_update after they change.
//
// The index needs the level's nodes in position order with their left and
// right sides non-decreasing (as coordinate assignment leaves them), and no
// node of the level moving sideways while it is used; for any other row,
// and for short rows, the query is the plain walk.
#include <cstdint>

struct plexa_context;
struct plexa_node;
struct plexa_edge;

struct plexa_bend_index {
  int level = -1;
  int upper = 1;     // 1: upper bends of edges leaving the level, 0: lower bends of entering ones
  int count = 0;     // nodes of the level
  int leaves = 0;    // leaves of the tree, a power of two >= count (0: plain walk)
  int64_t *box = nullptr; // per tree node and walking direction: cmin, cmax, ymin, ymax
  int capacity = 0;  // tree nodes allocated
  int *left = nullptr;      // by position: the node's x as built
  int64_t *right = nullptr; // by position: its x + width
  int row_capacity = 0;     // positions allocated in left and right
};

// The bend limit by walking the level's nodes from the edge's end toward the
// x its slanted piece runs to: plexa_lowest_upper_bend (upper 1) and
// plexa_highest_lower_bend (upper 0).
int plexa_bend_walk(const plexa_edge *e, int upper, plexa_context *ctx);

// Rows shorter than this are walked.
constexpr int plexa_bend_index_min_width = 48;

// The first position of [a, b) at which `holds` is true (b for none), by
// halving; the two searches below narrow the range to it first.
template <typename Holds> int plexa_first_between(int64_t a, int64_t b, Holds holds) {
  while (a < b) {
    const int64_t mid = a + (b - a) / 2;
    if (holds(static_cast<int>(mid)))
      b = mid;
    else
      a = mid + 1;
  }
  return static_cast<int>(a);
}

// The first position of [lo, hi) at which `holds` is true (hi for none),
// for a test that is false up to some position and true from there on (the
// sides of an ordered row against an x). A walk's range is mostly a few
// nodes long, so the search starts at the end it lies next to and doubles
// its steps away from it before halving: from lo upward (plexa_first_up),
// or from hi downward (plexa_first_down). Either gives what halving the
// whole range gives.
template <typename Holds> int plexa_first_up(int lo, int hi, Holds holds) {
  int64_t a = lo, b = lo, step = 1;
  while (b < hi && !holds(static_cast<int>(b))) {
    a = b + 1;
    b = a + step;
    step *= 2;
  }
  if (b > hi)
    b = hi;
  return plexa_first_between(a, b, holds);
}

template <typename Holds> int plexa_first_down(int lo, int hi, Holds holds) {
  int64_t a = lo, b = hi, step = 1;
  for (;;) {
    const int64_t c = b - step;
    if (c < lo)
      break;
    if (!holds(static_cast<int>(c))) {
      a = c + 1;
      break;
    }
    b = c;
    step *= 2;
  }
  return plexa_first_between(a, b, holds);
}

// Prepares the index of a level (upper: for plexa_lowest_upper_bend over the
// edges leaving it, else plexa_highest_lower_bend over the edges entering
// it). Needs the level index of coords.h. 0 when out of memory (the index
// then answers by walking).
int plexa_bend_index_build(plexa_bend_index *index, int level, int upper, plexa_context *ctx);
// The node's bends (those of its outermost successor edges for an upper
// index, predecessor edges for a lower one) changed.
void plexa_bend_index_update(plexa_bend_index *index, const plexa_node *n, plexa_context *ctx);
// plexa_lowest_upper_bend (upper index) or plexa_highest_lower_bend (lower
// index) of an edge leaving (entering) the index's level.
int plexa_bend_index_query(const plexa_bend_index *index, const plexa_edge *e, plexa_context *ctx);
// The same limit where it lies beyond `bound` (below it for an upper index,
// whose largest value wins; above it for a lower one), else bound itself:
// the larger of bound and the limit for an upper index, the smaller for a
// lower one. Leaves out the obstacles that cannot pass bound.
int plexa_bend_index_query_beyond(const plexa_bend_index *index, const plexa_edge *e, int bound,
                                  plexa_context *ctx);
void plexa_bend_index_free(plexa_bend_index *index);
