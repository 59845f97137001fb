// Bend limits of edge finishing: the walk over a level's obstacles and the
// index that answers the same without visiting every node.
#include "layout/bend_index.h"

#include <climits>
#include <cstdlib>

#include "gdl/context.h"
#include "gdl/node_shape.h"
#include "layout/coords.h"
#include "layout/edge_finish.h"

namespace {

// 1 when the edges e and f of one gap cross, judged by the positions of their
// ends.
int edges_cross(const plexa_edge *e, const plexa_edge *f) {
  const int64_t ds = static_cast<int64_t>(e->start->position) - f->start->position;
  const int64_t de = static_cast<int64_t>(e->end->position) - f->end->position;
  return (ds < 0 && de > 0) || (ds > 0 && de < 0);
}

struct bend_limit {
  int64_t x1, x2, y2, m;
  int lowest; // 1: upper bend (largest y wins), 0: lower bend (smallest wins)
  int64_t best;
  int any;
  // The bend height that keeps the line through (x2, y2) clear of (c, yc),
  // the clearance growing from 0 at x1 to clearance at x2.
  void at(int64_t c, int64_t yc, int64_t clearance) {
    if (!((c > x1 && c < x2) || (c < x1 && c > x2)))
      return;
    const int64_t grown = clearance * (c - x1) / (x2 - x1);
    const int64_t y1 = (x1 - x2) * ((lowest ? grown : -grown) + yc - y2) / (c - x2) + y2;
    if (!any || (lowest ? y1 > best : y1 < best))
      best = y1;
    any = 1;
  }
};

// The limit of an edge: leaving the level of its start (upper) with its
// lower bend fixed, or entering the level of its end with its upper bend
// fixed. *plain is set when the edge asks for nothing (a vertical piece).
bend_limit limit_of(const plexa_edge *e, int upper) {
  if (upper)
    return bend_limit{e->start_x_loc, e->bend_bot_x_loc, e->bend_bot_y_loc,
                      e->arrow_size[1] * 7 / 10 + 2, 1, 0, 0};
  return bend_limit{e->end_x_loc, e->bend_top_x_loc, e->bend_top_y_loc,
                    e->arrow_size[0] * 7 / 10 + 2, 0, 0, 0};
}

int answer_of(const bend_limit &lim) {
  if (!lim.any)
    return lim.lowest ? INT_MIN : INT_MAX;
  return plexa_clamp_int(lim.best);
}

// Calls point(c, yc, with_clearance, f) for every point of the level node k
// that a slanted piece walking past it (rightward or leftward) must clear:
// the near corners of its box (the side and the tip of a rhomb, the bottom
// corner and the apex of a triangle, moved 3 units toward the walk's start)
// and the bend of its outermost edge toward the walk, f, when that bend
// lies off its end. Anchor nodes have none.
template <typename Point>
void obstacle_points(const plexa_node *k, int right, int upper, int xlspace, Point point) {
  if (k->anchor_dummy)
    return;
  const int toward = right ? -3 : 3;
  const int64_t kx = k->x_loc, kr = kx + k->width;
  const int kind = k->shape.kind;
  if (upper) {
    const int64_t bottom = static_cast<int64_t>(k->y_loc) + k->height;
    if (kind == PLEXA_SHAPE_RHOMB) {
      point((right ? kx : kr) + toward, k->y_loc + k->height / 2, 1, nullptr);
      point(kx + k->width / 2 + toward, bottom, 1, nullptr);
    } else {
      point(right ? kx : kr, bottom, 1, nullptr);
    }
    const plexa_edge *f = right ? k->succ_left : k->succ_right;
    if (f && f->bend_top_y_loc > f->start_y_loc)
      point(static_cast<int64_t>(f->bend_top_x_loc) + (right ? -(xlspace - 3) : xlspace - 3),
            f->bend_top_y_loc, 0, f);
    return;
  }
  const int64_t top = k->y_loc;
  if (kind == PLEXA_SHAPE_RHOMB) {
    point((right ? kx : kr) + toward, k->y_loc + k->height / 2, 1, nullptr);
    point(kx + k->width / 2 + toward, top, 1, nullptr);
  } else if (kind == PLEXA_SHAPE_TRIANGLE) {
    point((right ? kx : kr) + toward, top + k->height, 1, nullptr);
    point(kx + k->width / 2 + toward, top, 1, nullptr);
  } else {
    point(right ? kx : kr, top, 1, nullptr);
  }
  const plexa_edge *f = right ? k->pred_left : k->pred_right;
  if (f && f->bend_bot_y_loc < f->end_y_loc)
    point(static_cast<int64_t>(f->bend_bot_x_loc) + (right ? -(xlspace - 3) : xlspace - 3),
          f->bend_bot_y_loc, 0, f);
}

// The points of k that the edge e must clear, into the limit.
void clear_node(bend_limit *lim, const plexa_edge *e, const plexa_node *k, int right, int upper,
                int xlspace) {
  obstacle_points(k, right, upper, xlspace,
                  [&](int64_t c, int64_t yc, int with_clearance, const plexa_edge *f) {
                    if (f && (f == e || edges_cross(e, f)))
                      return;
                    lim->at(c, yc, with_clearance ? lim->m : 0);
                  });
}

// The node whose level the edge's slanted piece passes: its start for an
// upper bend, its end for a lower one.
const plexa_node *walk_node(const plexa_edge *e, int upper) { return upper ? e->start : e->end; }

int walk_ends(const plexa_node *k, int right, int64_t x2) {
  const int64_t kx = k->x_loc, kr = kx + k->width;
  return right ? kx >= x2 : kr <= x2;
}

} // namespace

int plexa_bend_walk(const plexa_edge *e, int upper, plexa_context *ctx) {
  bend_limit lim = limit_of(e, upper);
  if (lim.x1 == lim.x2)
    return answer_of(lim);
  const int right = lim.x2 > lim.x1;
  const plexa_node *s = walk_node(e, upper);
  plexa_node **row = plexa_level_row(ctx, s->depth);
  const int count = plexa_level_count(ctx, s->depth);
  const int xlspace = ctx->top_graph->xlspace;
  for (int i = s->position + (right ? 1 : -1); i >= 0 && i < count; i += right ? 1 : -1) {
    const plexa_node *k = row[i];
    if (k->anchor_dummy)
      continue;
    if (walk_ends(k, right, lim.x2))
      break;
    clear_node(&lim, e, k, right, upper, xlspace);
  }
  return answer_of(lim);
}

// ---------------------------------------------------------------------------
// The index.

namespace {

constexpr int box_words = 4; // cmin, cmax, ymin, ymax

int64_t *box_at(const plexa_bend_index *index, int node, int right) {
  return index->box + (static_cast<int64_t>(node) * 2 + right) * box_words;
}

void box_empty(int64_t *b) {
  b[0] = b[2] = INT64_MAX;
  b[1] = b[3] = INT64_MIN;
}

void box_join(int64_t *b, const int64_t *a) {
  if (a[0] < b[0])
    b[0] = a[0];
  if (a[1] > b[1])
    b[1] = a[1];
  if (a[2] < b[2])
    b[2] = a[2];
  if (a[3] > b[3])
    b[3] = a[3];
}

void leaf_boxes(plexa_bend_index *index, int position, plexa_context *ctx) {
  const plexa_node *k = plexa_level_row(ctx, index->level)[position];
  const int xlspace = ctx->top_graph->xlspace;
  for (int right = 0; right < 2; right++) {
    int64_t *b = box_at(index, index->leaves + position, right);
    box_empty(b);
    obstacle_points(k, right, index->upper, xlspace, [&](int64_t c, int64_t yc, int, const plexa_edge *) {
      const int64_t p[box_words] = {c, c, yc, yc};
      box_join(b, p);
    });
  }
}

void join_children(plexa_bend_index *index, int node) {
  for (int right = 0; right < 2; right++) {
    int64_t *b = box_at(index, node, right);
    box_empty(b);
    box_join(b, box_at(index, 2 * node, right));
    box_join(b, box_at(index, 2 * node + 1, right));
  }
}

// 1 when the row is in position order with non-decreasing sides; takes the
// sides into the index as it goes.
int row_is_ordered(plexa_bend_index *index, plexa_node **row, int count) {
  for (int i = 0; i < count; i++) {
    if (i + 16 < count) {
      __builtin_prefetch(&row[i + 16]->width);
      __builtin_prefetch(&row[i + 16]->x_loc);
      __builtin_prefetch(&row[i + 16]->position);
    }
    if (row[i]->position != i)
      return 0;
    index->left[i] = row[i]->x_loc;
    index->right[i] = static_cast<int64_t>(row[i]->x_loc) + row[i]->width;
    if (i > 0 && (index->left[i] < index->left[i - 1] || index->right[i] < index->right[i - 1]))
      return 0;
  }
  return 1;
}

// 0 when no point in the box can move the limit past its best so far: the
// points whose x lies strictly between x1 and x2 ask for
// y2 + trunc((x1 - x2) * B / (c - x2)) with B = +-grown + yc - y2 and grown
// between 0 and the clearance; over the box that is largest and smallest at
// its corners. A corner passes the best when y2 + ceil(n / d) > best (upper
// bends; floor and < for lower ones); with t = best - y2 an integer that is
// n / d > t (n / d < t), compared as n against t * d with the sign of d, so
// the test needs no division.
int may_improve(const bend_limit &lim, const int64_t *b) {
  if (b[0] > b[1])
    return 0;
  const int64_t lo = lim.x1 < lim.x2 ? lim.x1 : lim.x2, hi = lim.x1 < lim.x2 ? lim.x2 : lim.x1;
  const int64_t clo = b[0] > lo + 1 ? b[0] : lo + 1, chi = b[1] < hi - 1 ? b[1] : hi - 1;
  if (clo > chi)
    return 0;
  if (!lim.any)
    return 1;
  const int64_t mlo = lim.m < 0 ? lim.m : 0, mhi = lim.m > 0 ? lim.m : 0;
  const __int128 ylo = static_cast<__int128>(b[2]) - lim.y2, yhi = static_cast<__int128>(b[3]) - lim.y2;
  const __int128 bs[2] = {lim.lowest ? ylo + mlo : ylo - mhi, lim.lowest ? yhi + mhi : yhi - mlo};
  const int64_t cs[2] = {clo, chi};
  const __int128 k = static_cast<__int128>(lim.x1) - lim.x2;
  const __int128 t = static_cast<__int128>(lim.best) - lim.y2;
  for (int64_t c : cs) {
    // c lies strictly between x1 and x2: d is never 0.
    const __int128 d = static_cast<__int128>(c) - lim.x2, td = t * d;
    for (__int128 B : bs) {
      const __int128 n = k * B;
      // n / d beyond t, for either sign of d.
      if (lim.lowest == (d > 0) ? n > td : n < td)
        return 1;
    }
  }
  return 0;
}

struct query {
  const plexa_bend_index *index;
  const plexa_edge *e;
  plexa_node **row;
  int right, xlspace;
  int from, to; // positions [from, to)
  bend_limit lim;

  void visit(int node, int lo, int hi) {
    if (hi <= from || lo >= to)
      return;
    if (!may_improve(lim, box_at(index, node, right)))
      return;
    if (node >= index->leaves) {
      clear_node(&lim, e, row[lo], right, index->upper, xlspace);
      return;
    }
    const int mid = lo + (hi - lo) / 2;
    if (right) {
      visit(2 * node, lo, mid);
      visit(2 * node + 1, mid, hi);
    } else {
      visit(2 * node + 1, mid, hi);
      visit(2 * node, lo, mid);
    }
  }
};

} // namespace

int plexa_bend_index_build(plexa_bend_index *index, int level, int upper, plexa_context *ctx) {
  index->level = level;
  index->upper = upper;
  index->count = plexa_level_count(ctx, level);
  index->leaves = 0;
  plexa_node **row = plexa_level_row(ctx, level);
  if (index->count < plexa_bend_index_min_width)
    return 1;
  if (index->count > index->row_capacity) {
    const size_t n = static_cast<size_t>(index->count);
    auto *left = static_cast<int *>(std::realloc(index->left, n * sizeof(int)));
    if (left)
      index->left = left;
    auto *right = static_cast<int64_t *>(std::realloc(index->right, n * sizeof(int64_t)));
    if (right)
      index->right = right;
    if (!left || !right)
      return 0;
    index->row_capacity = index->count;
  }
  if (!row_is_ordered(index, row, index->count))
    return 1;
  int leaves = 1;
  while (leaves < index->count)
    leaves *= 2;
  if (2 * leaves > index->capacity) {
    auto *box = static_cast<int64_t *>(
        std::realloc(index->box, static_cast<size_t>(2 * leaves) * 2 * box_words * sizeof(int64_t)));
    if (!box)
      return 0;
    index->box = box;
    index->capacity = 2 * leaves;
  }
  index->leaves = leaves;
  for (int i = 0; i < leaves; i++) {
    if (i + 16 < index->count) {
      // Asked for ahead: the records and outermost edges leaf_boxes reads.
      const plexa_node *v = row[i + 16];
      __builtin_prefetch(&v->width);
      __builtin_prefetch(&v->x_loc);
      __builtin_prefetch(&v->border_mark);
      __builtin_prefetch(&v->succ_left);
    }
    if (i + 8 < index->count) {
      const plexa_node *v = row[i + 8];
      const plexa_edge *a = upper ? v->succ_left : v->pred_left, *b = upper ? v->succ_right : v->pred_right;
      if (a)
        __builtin_prefetch(a);
      if (b && b != a)
        __builtin_prefetch(b);
    }
    if (i < index->count) {
      leaf_boxes(index, i, ctx);
    } else {
      box_empty(box_at(index, leaves + i, 0));
      box_empty(box_at(index, leaves + i, 1));
    }
  }
  for (int node = leaves - 1; node >= 1; node--)
    join_children(index, node);
  return 1;
}

void plexa_bend_index_update(plexa_bend_index *index, const plexa_node *n, plexa_context *ctx) {
  if (index->leaves == 0 || n->depth != index->level)
    return;
  leaf_boxes(index, n->position, ctx);
  for (int node = (index->leaves + n->position) / 2; node >= 1; node /= 2)
    join_children(index, node);
}

namespace {

// The limit; with a bound (bounded), the one beyond it or the bound.
int query_limit(const plexa_bend_index *index, const plexa_edge *e, int bounded, int bound, plexa_context *ctx) {
  const plexa_node *s = walk_node(e, index->upper);
  if (index->leaves == 0 || s->depth != index->level) {
    const int walked = plexa_bend_walk(e, index->upper, ctx);
    if (!bounded)
      return walked;
    return index->upper ? (walked > bound ? walked : bound) : (walked < bound ? walked : bound);
  }
  query q{index, e, plexa_level_row(ctx, index->level), 0, ctx->top_graph->xlspace, 0, 0,
          limit_of(e, index->upper)};
  if (bounded) {
    // The bound stands for a point found already: what cannot pass it is
    // left out, and the answer is the bound unless a point passes it.
    q.lim.best = bound;
    q.lim.any = 1;
  }
  if (q.lim.x1 == q.lim.x2)
    return answer_of(q.lim);
  q.right = q.lim.x2 > q.lim.x1;
  // The walk ends at the first node (anchor nodes aside) that begins at or
  // beyond x2; the sides of the row's nodes do not decrease, so that is the
  // first position whose node does.
  if (q.right) {
    q.from = s->position + 1;
    q.to = plexa_first_up(q.from, index->count, [&](int i) { return index->left[i] >= q.lim.x2; });
  } else {
    q.from = plexa_first_down(0, s->position, [&](int i) { return index->right[i] > q.lim.x2; });
    q.to = s->position;
  }
  q.visit(1, 0, index->leaves);
  return answer_of(q.lim);
}

} // namespace

int plexa_bend_index_query(const plexa_bend_index *index, const plexa_edge *e, plexa_context *ctx) {
  return query_limit(index, e, 0, 0, ctx);
}

int plexa_bend_index_query_beyond(const plexa_bend_index *index, const plexa_edge *e, int bound,
                                  plexa_context *ctx) {
  return query_limit(index, e, 1, bound, ctx);
}

void plexa_bend_index_free(plexa_bend_index *index) {
  std::free(index->box);
  std::free(index->left);
  std::free(index->right);
  *index = plexa_bend_index{};
}
