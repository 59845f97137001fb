// Manhattan edges and edge channels.
#include "layout/manhattan.h"

#include <climits>
#include <cstdlib>

#include "gdl/context.h"
#include "layout/coords.h"
#include "layout/edge_finish.h"

// ---------------------------------------------------------------------------
// Conflicts and obstacles.

namespace {

thread_local plexa_row_sides *active_sides = nullptr;

const plexa_row_sides *sides_of(const plexa_context *ctx) {
  const plexa_row_sides *s = active_sides;
  return s && s->ctx == ctx ? s : nullptr;
}

// A level node's x changed: its sides follow (a node outside the level index
// is in no row the tests search).
void sides_moved(const plexa_node *u, const plexa_context *ctx) {
  const plexa_row_sides *s = sides_of(ctx);
  if (!s || u->depth < 0 || u->depth >= plexa_level_total(ctx) || u->position < 0 ||
      u->position >= plexa_level_count(ctx, u->depth))
    return;
  const int i = plexa_level_flat(ctx, u);
  if (ctx->coord_nodes[i] != u)
    return;
  s->left[i] = u->x_loc;
  s->right[i] = static_cast<int64_t>(u->x_loc) + u->width;
}

// Calls visit(node) for the nodes of a level whose box may hold the x (the
// nodes of a level stand left to right without overlapping). Answers 1 as
// soon as visit does.
template <typename Visit> int nodes_at_x(plexa_context *ctx, int level, int64_t x, Visit visit) {
  plexa_node **row = plexa_level_row(ctx, level);
  const int n = plexa_level_count(ctx, level);
  int lo = 0, hi = n;
  if (const plexa_row_sides *s = sides_of(ctx)) {
    const int base = ctx->levels[level].work_a;
    const int *left = s->left + base;
    const int64_t *right = s->right + base;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (right[mid] < x)
        lo = mid + 1;
      else
        hi = mid;
    }
    for (int i = lo; i < n && left[i] <= x; i++)
      if (visit(row[i]))
        return 1;
    return 0;
  }
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (static_cast<int64_t>(row[mid]->x_loc) + row[mid]->width < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  for (int i = lo; i < n && row[i]->x_loc <= x; i++)
    if (visit(row[i]))
      return 1;
  return 0;
}

} // namespace

int plexa_row_sides_begin(plexa_row_sides *sides, plexa_context *ctx) {
  *sides = plexa_row_sides{};
  const int levels = plexa_level_total(ctx);
  if (levels < 1)
    return 0;
  const int all = ctx->levels[levels - 1].work_a + plexa_level_count(ctx, levels - 1);
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    for (int i = 0; i < plexa_level_count(ctx, l); i++)
      if (row[i]->depth != l || row[i]->position != i)
        return 0;
  }
  const size_t n = static_cast<size_t>(all > 0 ? all : 1);
  sides->left = static_cast<int *>(std::malloc(n * sizeof(int)));
  sides->right = static_cast<int64_t *>(std::malloc(n * sizeof(int64_t)));
  if (!sides->left || !sides->right) {
    plexa_row_sides_end(sides);
    return 0;
  }
  for (int i = 0; i < all; i++) {
    const plexa_node *k = ctx->coord_nodes[i];
    sides->left[i] = k->x_loc;
    sides->right[i] = static_cast<int64_t>(k->x_loc) + k->width;
  }
  sides->ctx = ctx;
  sides->count = all;
  sides->outer = active_sides;
  sides->active = 1;
  active_sides = sides;
  return 1;
}

void plexa_row_sides_end(plexa_row_sides *sides) {
  if (sides->active)
    active_sides = sides->outer;
  std::free(sides->left);
  std::free(sides->right);
  *sides = plexa_row_sides{};
}

int plexa_port_conflict(const plexa_edge *e, int level, int side, plexa_context *ctx) {
  if (side == 1) {
    if (!(e->start_x_loc < e->end_x_loc) || level + 1 > ctx->last_level + 1)
      return 0;
    return nodes_at_x(ctx, level + 1, e->start_x_loc, [&](const plexa_node *m) {
      for (const plexa_adjacency_edge *c = m->pred; c; c = c->next) {
        const plexa_edge *f = c->edge;
        if (f != e && f->start_x_loc > f->end_x_loc && f->end_x_loc == e->start_x_loc)
          return 1;
      }
      return 0;
    });
  }
  if (!(e->start_x_loc > e->end_x_loc) || level < 1)
    return 0;
  return nodes_at_x(ctx, level - 1, e->end_x_loc, [&](const plexa_node *m) {
    for (const plexa_adjacency_edge *c = m->succ; c; c = c->next) {
      const plexa_edge *f = c->edge;
      if (f != e && f->start_x_loc < f->end_x_loc && f->start_x_loc == e->end_x_loc)
        return 1;
    }
    return 0;
  });
}

namespace {

int stops_moves(const plexa_node *n, int in_straighten) {
  const int cluster = n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
  if (n->node_attributes && !(in_straighten && cluster))
    return 1;
  return n->anchor_dummy || n->border_mark != 0 || plexa_node_first_neighbor(n) != nullptr;
}

} // namespace

const plexa_node *plexa_left_obstacle(const plexa_node *u, int in_straighten, plexa_context *ctx) {
  plexa_node **row = plexa_level_row(ctx, u->depth);
  for (int i = u->position - 1; i >= 0; i--)
    if (stops_moves(row[i], in_straighten))
      return row[i];
  return nullptr;
}

const plexa_node *plexa_right_obstacle(const plexa_node *u, int in_straighten, plexa_context *ctx) {
  plexa_node **row = plexa_level_row(ctx, u->depth);
  const int n = plexa_level_count(ctx, u->depth);
  for (int i = u->position + 1; i < n; i++)
    if (stops_moves(row[i], in_straighten))
      return row[i];
  return u->position + 1 < n ? row[n - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Moves.

namespace {

// The edge beside e in the list (the next one, or the previous one).
const plexa_edge *list_neighbour(const plexa_adjacency_edge *list, const plexa_edge *e, int next) {
  const plexa_edge *previous = nullptr;
  for (const plexa_adjacency_edge *c = list; c; c = c->next) {
    if (c->edge == e)
      return next ? (c->next ? c->next->edge : nullptr) : previous;
    previous = c->edge;
  }
  return nullptr;
}

// 1 when an edge of u has a port conflict at u. `clear` (or NULL) is an
// edge of u already found free of one with its points as they are.
int node_conflicts(const plexa_node *u, const plexa_edge *clear, plexa_context *ctx) {
  for (const plexa_adjacency_edge *c = u->succ; c; c = c->next)
    if (c->edge != clear && plexa_port_conflict(c->edge, u->depth, 1, ctx))
      return 1;
  for (const plexa_adjacency_edge *c = u->pred; c; c = c->next)
    if (c->edge != clear && plexa_port_conflict(c->edge, u->depth, 0, ctx))
      return 1;
  return 0;
}

// obstacle_at: the obstacle's coord_nodes index when the caller knows it
// (its sides are then read from the row sides, if kept), else -1.
int move_end(plexa_edge *e, const plexa_node *obstacle, int obstacle_at, int d, int strict, int raster,
             int at_start, int right, plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int xl = plexa_raster_value(g->xlraster);
  int64_t dist = d;
  if (raster)
    dist = plexa_round_down(dist, xl);
  if (dist < 1)
    return 0;
  plexa_node *u = at_start ? e->start : e->end;
  int *end_x = at_start ? &e->start_x_loc : &e->end_x_loc;
  const int64_t x0 = *end_x;
  const int sign = right ? 1 : -1;
  int64_t x1 = x0 + sign * dist;
  // A dummy's record is not asked for its attributes (another line of it).
  const int node_moves = !u->anchor_dummy && (u->dummy_node || !u->node_attributes);
  if (node_moves) {
    if (obstacle) {
      const plexa_row_sides *sides = obstacle_at >= 0 ? sides_of(ctx) : nullptr;
      const int64_t obstacle_left = sides ? sides->left[obstacle_at] : obstacle->x_loc;
      const int64_t obstacle_right =
          sides ? sides->right[obstacle_at] : static_cast<int64_t>(obstacle->x_loc) + obstacle->width;
      if (!strict) {
        const int64_t room = right ? obstacle_left - u->x_loc - g->xlspace : u->x_loc - obstacle_right - g->xlspace;
        if (dist > room)
          dist = room;
        if (raster)
          dist = plexa_round_down(dist, xl);
        if (dist < 1)
          return 0;
        x1 = x0 + sign * dist;
      } else if (right ? x1 > obstacle_left - g->xlspace : x1 < obstacle_right + g->xlspace) {
        return 0;
      }
    }
  } else {
    if (right ? !(x1 < static_cast<int64_t>(u->x_loc) + u->width - 3) : !(x1 >= static_cast<int64_t>(u->x_loc) + 3))
      return 0;
    if (!g->f_straight)
      return 0;
    const plexa_edge *f = list_neighbour(at_start ? u->succ : u->pred, e, right);
    if (f) {
      const int64_t fx = at_start ? f->start_x_loc : f->end_x_loc;
      const int share = plexa_edges_share_port(u, e, f, !at_start, ctx);
      if (!strict) {
        if (!(x1 == fx && share)) {
          const int64_t limit = right ? fx - x0 - 6 : x0 - fx - 6;
          if (dist > limit)
            dist = limit;
          if (raster)
            dist = plexa_round_down(dist, xl);
          if (dist < 1)
            return 0;
          x1 = x0 + sign * dist;
        }
      } else if (right ? x1 > fx : x1 < fx) {
        return 0;
      } else if (x1 == fx) {
        if (!share)
          return 0;
      } else if (right ? !(x1 < fx - 6) : !(x1 > fx + 6)) {
        return 0;
      }
    }
  }
  *end_x = plexa_clamp_int(x1);
  if (plexa_port_conflict(e, u->depth, at_start ? 1 : 0, ctx)) {
    *end_x = static_cast<int>(x0);
    return 0;
  }
  const int tested_x = *end_x;
  if (at_start)
    e->bend_top_x_loc = *end_x;
  else
    e->bend_bot_x_loc = *end_x;
  if (node_moves) {
    const int old_x = u->x_loc;
    u->x_loc = plexa_clamp_int(u->x_loc + sign * dist);
    sides_moved(u, ctx);
    plexa_place_node_ports(u, 1, 0, ctx);
    // When e is u's only edge on its side and its end stayed where it was
    // tested, its test would answer as above: the ports moved are u's own,
    // and no other edge at the neighbouring level is one of them.
    const plexa_adjacency_edge *own = at_start ? u->succ : u->pred;
    const plexa_edge *clear =
        own && own->edge == e && !own->next && e->start != e->end && *end_x == tested_x ? e : nullptr;
    if (node_conflicts(u, clear, ctx)) {
      u->x_loc = old_x;
      sides_moved(u, ctx);
      plexa_place_node_ports(u, 1, 0, ctx);
      return 0;
    }
  }
  return 1;
}

} // namespace

int plexa_move_start_right(plexa_edge *e, const plexa_node *obstacle, int d, int strict, int raster,
                           plexa_context *ctx) {
  return move_end(e, obstacle, -1, d, strict, raster, 1, 1, ctx);
}

int plexa_move_start_left(plexa_edge *e, const plexa_node *obstacle, int d, int strict, int raster,
                          plexa_context *ctx) {
  return move_end(e, obstacle, -1, d, strict, raster, 1, 0, ctx);
}

int plexa_move_end_right(plexa_edge *e, const plexa_node *obstacle, int d, int strict, int raster,
                         plexa_context *ctx) {
  return move_end(e, obstacle, -1, d, strict, raster, 0, 1, ctx);
}

int plexa_move_end_left(plexa_edge *e, const plexa_node *obstacle, int d, int strict, int raster,
                        plexa_context *ctx) {
  return move_end(e, obstacle, -1, d, strict, raster, 0, 0, ctx);
}

// ---------------------------------------------------------------------------
// Sideways passes.

void plexa_separate_ports(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  if (!g->manhattan)
    return;
  const int step = g->xlraster > 3 ? g->xlraster : 3;
  int64_t previous = INT64_MAX;
  for (;;) {
    int64_t count = 0;
    for (int l = 0; l < plexa_level_total(ctx); l++) {
      plexa_node **row = plexa_level_row(ctx, l);
      for (int i = 0; i < plexa_level_count(ctx, l); i++) {
        plexa_node *u = row[i];
        for (plexa_adjacency_edge *c = u->succ; c; c = c->next)
          if (plexa_port_conflict(c->edge, l, 1, ctx)) {
            count++;
            if (!plexa_move_start_right(c->edge, plexa_right_obstacle(u, 0, ctx), step, 1, 1, ctx))
              plexa_move_start_left(c->edge, plexa_left_obstacle(u, 0, ctx), step, 1, 1, ctx);
          }
        for (plexa_adjacency_edge *c = u->pred; c; c = c->next)
          if (plexa_port_conflict(c->edge, l, 0, ctx)) {
            count++;
            if (!plexa_move_end_right(c->edge, plexa_right_obstacle(u, 0, ctx), step, 1, 1, ctx))
              plexa_move_end_left(c->edge, plexa_left_obstacle(u, 0, ctx), step, 1, 1, ctx);
          }
      }
    }
    if (count == 0 || count >= previous)
      return;
    previous = count;
  }
}

namespace {

// The walks of plexa_straighten_edges over a row load each node's record,
// its first edge cell and that edge one after another; they are asked for
// ahead (each once the one before it has come).
void prefetch_row_ends(plexa_node *const *row, int i, int n, int preds) {
  if (i + 64 < n) {
    __builtin_prefetch(&row[i + 64]->x_loc);
    __builtin_prefetch(&row[i + 64]->border_mark);
    __builtin_prefetch(&row[i + 64]->pred);
  }
  if (i + 32 < n)
    if (const plexa_adjacency_edge *c = preds ? row[i + 32]->pred : row[i + 32]->succ)
      __builtin_prefetch(c);
  if (i + 16 < n)
    if (const plexa_adjacency_edge *c = preds ? row[i + 16]->pred : row[i + 16]->succ)
      __builtin_prefetch(c->edge);
}

// The obstacles of plexa_left_obstacle and plexa_right_obstacle (in
// straightening) for every level node, by coord_nodes index, taken once for
// a pass: whether a node stops moves depends on its kind and its edges,
// which a pass moving nodes sideways does not change. Each walk would load
// the records, first edge cells and edges of the nodes beside it again for
// every slanted edge of every round.
struct row_obstacles {
  int *left = nullptr, *right = nullptr; // coord_nodes index of the obstacle, -1 none
  int ok = 0;

  explicit row_obstacles(plexa_context *ctx) {
    const int levels = plexa_level_total(ctx);
    if (levels < 1)
      return;
    // Each node must stand at its own depth and position, as the walks
    // take its row and place from the node.
    for (int l = 0; l < levels; l++) {
      plexa_node **row = plexa_level_row(ctx, l);
      for (int i = 0; i < plexa_level_count(ctx, l); i++)
        if (row[i]->depth != l || row[i]->position != i)
          return;
    }
    const int all = ctx->levels[levels - 1].work_a + plexa_level_count(ctx, levels - 1);
    const size_t n = static_cast<size_t>(all > 0 ? all : 1);
    left = static_cast<int *>(std::malloc(n * sizeof(int)));
    right = static_cast<int *>(std::malloc(n * sizeof(int)));
    if (!left || !right)
      return;
    for (int l = 0; l < levels; l++) {
      const int base = ctx->levels[l].work_a, count = plexa_level_count(ctx, l);
      plexa_node **row = plexa_level_row(ctx, l);
      int last = -1;
      for (int i = 0; i < count; i++) {
        if (i + 16 < count) {
          __builtin_prefetch(&row[i + 16]->node_attributes);
          __builtin_prefetch(&row[i + 16]->succ);
        }
        if (i + 8 < count)
          if (const plexa_adjacency_edge *c = row[i + 8]->succ)
            __builtin_prefetch(c);
        if (i + 4 < count)
          if (const plexa_adjacency_edge *c = row[i + 4]->succ)
            __builtin_prefetch(c->edge);
        left[base + i] = last;
        right[base + i] = stops_moves(row[i], 1);
        if (right[base + i])
          last = base + i;
      }
      // Nothing stopping on the right: the row's last node, as the walk
      // answers (none for the last node itself). right holds the stops
      // until it is overwritten.
      int next = -1;
      for (int i = count - 1; i >= 0; i--) {
        const int stops = right[base + i];
        right[base + i] = i + 1 < count ? (next >= 0 ? next : base + count - 1) : -1;
        if (stops)
          next = base + i;
      }
    }
    ok = 1;
  }
  ~row_obstacles() {
    std::free(left);
    std::free(right);
  }
  row_obstacles(const row_obstacles &) = delete;
  row_obstacles &operator=(const row_obstacles &) = delete;

  // Moves e's end at u (its start when at_start) by up to d, strict and
  // rastered, toward the obstacle on that side, as plexa_move_*_left and
  // plexa_move_*_right do.
  void move(plexa_edge *e, const plexa_node *u, int d, int at_start, int right, plexa_context *ctx) const {
    if (!ok) {
      move_end(e, right ? plexa_right_obstacle(u, 1, ctx) : plexa_left_obstacle(u, 1, ctx), -1, d, 1, 1, at_start,
               right, ctx);
      return;
    }
    const int at = (right ? this->right : left)[plexa_level_flat(ctx, u)];
    move_end(e, at < 0 ? nullptr : ctx->coord_nodes[at], at, d, 1, 1, at_start, right, ctx);
  }
};

} // namespace

void plexa_straighten_edges(plexa_context *ctx) {
  const row_obstacles obstacles(ctx);
  int64_t previous = INT64_MAX;
  for (int pass = 1;; pass++) {
    int64_t count = 0;
    auto handled = [&](const plexa_node *u) { return pass > 2 || (u->dummy_node && !u->anchor_dummy); };
    for (int l = 1; l < plexa_level_total(ctx); l++) {
      plexa_node **row = plexa_level_row(ctx, l);
      for (int i = 0; i < plexa_level_count(ctx, l); i++) {
        prefetch_row_ends(row, i, plexa_level_count(ctx, l), 1);
        plexa_node *u = row[i];
        if (!handled(u))
          continue;
        for (plexa_adjacency_edge *c = u->pred; c; c = c->next) {
          plexa_edge *e = c->edge;
          const int64_t d = static_cast<int64_t>(e->start_x_loc) - e->end_x_loc;
          if (d == 0)
            continue;
          count++;
          if (d < 0)
            obstacles.move(e, u, plexa_clamp_int(-d), 0, 0, ctx);
          else
            obstacles.move(e, u, plexa_clamp_int(d), 0, 1, ctx);
        }
      }
    }
    for (int l = ctx->last_level; l >= 0; l--) {
      plexa_node **row = plexa_level_row(ctx, l);
      for (int i = 0; i < plexa_level_count(ctx, l); i++) {
        prefetch_row_ends(row, i, plexa_level_count(ctx, l), 0);
        plexa_node *u = row[i];
        if (!handled(u))
          continue;
        for (plexa_adjacency_edge *c = u->succ; c; c = c->next) {
          plexa_edge *e = c->edge;
          const int64_t d = static_cast<int64_t>(e->start_x_loc) - e->end_x_loc;
          if (d == 0)
            continue;
          count++;
          if (d < 0)
            obstacles.move(e, u, plexa_clamp_int(-d), 1, 1, ctx);
          else
            obstacles.move(e, u, plexa_clamp_int(d), 1, 0, ctx);
        }
      }
    }
    if (pass > 2 && (count == 0 || count >= previous))
      return;
    previous = count;
  }
}

// ---------------------------------------------------------------------------
// Channels.

namespace {

int update_max_tracks(plexa_context *ctx) {
  const int in_use = ctx->left_track_max + ctx->right_track_max;
  if (in_use > ctx->max_tracks)
    ctx->max_tracks = in_use;
  return 1;
}

// The open tracks of one side of the channel sweep of a gap, kept beside
// the track list so that closing the tracks that end before an x takes the
// closed ones only (not a scan of every open track: a node with thousands of
// edges opens thousands): a heap of the cells by the x they run until, and
// the number of open cells of every track number.
struct track_heap {
  plexa_dllist **cells = nullptr; // heap by until_x
  int size = 0, capacity = 0;
  int *open = nullptr; // open cells by track number
  int open_capacity = 0;
};

// Both sides of the sweep running on a context (at most one a thread).
// Without it, or after it ran out of memory, the lists are scanned.
struct track_sweep {
  const plexa_context *ctx = nullptr;
  int ok = 1;
  track_heap right, left;
};

thread_local track_sweep *active_sweep = nullptr;

track_heap *heap_of(plexa_dllist **head, const plexa_context *ctx) {
  track_sweep *s = active_sweep;
  if (!s || s->ctx != ctx || !s->ok)
    return nullptr;
  return head == &ctx->right_tracks ? &s->right : head == &ctx->left_tracks ? &s->left : nullptr;
}

void heap_free(track_heap *h) {
  std::free(h->cells);
  std::free(h->open);
  *h = track_heap{};
}

int heap_less(const plexa_dllist *a, const plexa_dllist *b) { return a->until_x < b->until_x; }

int heap_push(track_heap *h, plexa_dllist *cell) {
  if (h->size == h->capacity) {
    const int capacity = h->capacity < 64 ? 64 : 2 * h->capacity;
    auto *cells = static_cast<plexa_dllist **>(std::realloc(h->cells, capacity * sizeof(plexa_dllist *)));
    if (!cells)
      return 0;
    h->cells = cells;
    h->capacity = capacity;
  }
  if (cell->track >= h->open_capacity) {
    int capacity = h->open_capacity < 64 ? 64 : h->open_capacity;
    while (capacity <= cell->track)
      capacity *= 2;
    auto *open = static_cast<int *>(std::realloc(h->open, capacity * sizeof(int)));
    if (!open)
      return 0;
    for (int t = h->open_capacity; t < capacity; t++)
      open[t] = 0;
    h->open = open;
    h->open_capacity = capacity;
  }
  h->open[cell->track]++;
  int i = h->size++;
  while (i > 0 && heap_less(cell, h->cells[(i - 1) / 2])) {
    h->cells[i] = h->cells[(i - 1) / 2];
    i = (i - 1) / 2;
  }
  h->cells[i] = cell;
  return 1;
}

plexa_dllist *heap_pop(track_heap *h) {
  plexa_dllist *top = h->cells[0];
  plexa_dllist *last = h->cells[--h->size];
  int i = 0;
  for (;;) {
    int child = 2 * i + 1;
    if (child >= h->size)
      break;
    if (child + 1 < h->size && heap_less(h->cells[child + 1], h->cells[child]))
      child++;
    if (!heap_less(h->cells[child], last))
      break;
    h->cells[i] = h->cells[child];
    i = child;
  }
  if (h->size > 0)
    h->cells[i] = last;
  h->open[top->track]--;
  return top;
}

int append_track(plexa_dllist **head, plexa_dllist **tail, int *count, plexa_node *node, int track,
                 int until_x, plexa_context *ctx) {
  plexa_dllist *cell = static_cast<plexa_dllist *>(plexa_cluster_alloc(ctx->manhattan_pool));
  if (!cell)
    return 0;
  cell->node = node;
  cell->track = track;
  cell->until_x = until_x;
  cell->next = nullptr;
  cell->prev = *tail;
  if (*tail)
    (*tail)->next = cell;
  else
    *head = cell;
  *tail = cell;
  (*count)++;
  if (track_heap *h = heap_of(head, ctx))
    if (!heap_push(h, cell))
      active_sweep->ok = 0;
  return 1;
}

int expire_list(plexa_dllist **head, plexa_dllist **tail, int *count, int *max, int x,
                plexa_context *ctx) {
  if (track_heap *h = heap_of(head, ctx)) {
    // The cells that run until before x leave the list; the largest open
    // track is the current largest or, when that closed, the next one below
    // it still open (a new track is always the largest plus one).
    while (h->size > 0 && h->cells[0]->until_x < x) {
      plexa_dllist *cell = heap_pop(h);
      if (cell->prev)
        cell->prev->next = cell->next;
      else
        *head = cell->next;
      if (cell->next)
        cell->next->prev = cell->prev;
      else
        *tail = cell->prev;
      (*count)--;
      if (!plexa_cluster_release(ctx->manhattan_pool, cell, nullptr))
        return 0;
    }
    int largest = *max < h->open_capacity ? *max : h->open_capacity - 1;
    while (largest > 0 && h->open[largest] == 0)
      largest--;
    *max = largest < 0 ? 0 : largest;
    return 1;
  }
  int largest = 0;
  for (plexa_dllist *cell = *head; cell;) {
    plexa_dllist *next = cell->next;
    if (cell->until_x < x) {
      if (cell->prev)
        cell->prev->next = cell->next;
      else
        *head = cell->next;
      if (cell->next)
        cell->next->prev = cell->prev;
      else
        *tail = cell->prev;
      (*count)--;
      if (!plexa_cluster_release(ctx->manhattan_pool, cell, nullptr))
        return 0;
    } else if (cell->track > largest) {
      largest = cell->track;
    }
    cell = next;
  }
  *max = largest;
  return 1;
}

} // namespace

int plexa_tracks_expire(int x, plexa_context *ctx) {
  return expire_list(&ctx->right_tracks, &ctx->right_tracks_tail, &ctx->right_track_count,
                     &ctx->right_track_max, x, ctx) &&
         expire_list(&ctx->left_tracks, &ctx->left_tracks_tail, &ctx->left_track_count,
                     &ctx->left_track_max, x, ctx);
}

int plexa_tracks_open_right(plexa_node *u, int x, plexa_context *ctx) {
  update_max_tracks(ctx);
  if (x <= ctx->last_start_x)
    return 1;
  ctx->last_start_x = x;
  if (!plexa_tracks_expire(x, ctx))
    return 0;
  for (plexa_adjacency_edge *c = u->succ; c; c = c->next) {
    plexa_edge *e = c->edge;
    if (e->start_x_loc != x || !(x < e->end_x_loc))
      continue;
    const int track = ctx->right_track_max + 1;
    if (!append_track(&ctx->right_tracks, &ctx->right_tracks_tail, &ctx->right_track_count, e->end,
                      track, plexa_clamp_int(static_cast<int64_t>(e->end_x_loc) + 4), ctx))
      return 0;
    ctx->right_track_max = track;
    e->bend_top_y_loc = track;
  }
  return update_max_tracks(ctx);
}

int plexa_tracks_open_left(plexa_node *w, int x, plexa_context *ctx) {
  update_max_tracks(ctx);
  if (x <= ctx->last_end_x)
    return 1;
  ctx->last_end_x = x;
  if (!plexa_tracks_expire(x, ctx))
    return 0;
  for (plexa_adjacency_edge *c = w->pred; c; c = c->next) {
    plexa_edge *e = c->edge;
    if (e->end_x_loc != x)
      continue;
    if (x < e->start_x_loc) {
      const int track = ctx->left_track_max + 1;
      if (!append_track(&ctx->left_tracks, &ctx->left_tracks_tail, &ctx->left_track_count, e->start,
                        track, plexa_clamp_int(static_cast<int64_t>(e->start_x_loc) + 4), ctx))
        return 0;
      ctx->left_track_max = track;
      e->bend_top_y_loc = track;
    } else if (x == e->start_x_loc) {
      e->bend_top_y_loc = -1;
    }
  }
  return update_max_tracks(ctx);
}

void plexa_near_edge_bends(plexa_edge *e) {
  if (e->start_y_loc == e->end_y_loc)
    return;
  const int x = plexa_clamp_int(e->start_x_loc + (static_cast<int64_t>(e->end_x_loc) - e->start_x_loc) / 2);
  e->bend_top_x_loc = e->bend_bot_x_loc = x;
  e->bend_top_y_loc = e->start_y_loc;
  e->bend_bot_y_loc = e->end_y_loc;
}

namespace {

struct gap_leg {
  plexa_edge *edge;
  int x;
};

int compare_leg_x(const void *a, const void *b) {
  const int p = static_cast<const gap_leg *>(a)->x, q = static_cast<const gap_leg *>(b)->x;
  return (p > q) - (p < q);
}

// Raises e's horizontal piece to the top of f's last leg when e's first leg
// (leaving a port at x) and f's last leg (entering a port at the same x)
// overlap; true when e moved. An edge going right out of x above one going
// left into x is the port conflict that the port separation deals with.
bool raise_onto(plexa_edge *e, const plexa_edge *f) {
  if (e == f || (e->start_x_loc < e->end_x_loc && f->start_x_loc > f->end_x_loc))
    return false;
  const int from = e->start_y_loc > f->bend_bot_y_loc ? e->start_y_loc : f->bend_bot_y_loc;
  const int to = e->bend_top_y_loc < f->end_y_loc ? e->bend_top_y_loc : f->end_y_loc;
  if (to <= from)
    return false;
  e->bend_top_y_loc = e->bend_bot_y_loc = from;
  return true;
}

// Vertical legs of one gap must not lie on each other. The segment heights
// of the directional S-shaped edges put every reversed edge's horizontal
// piece below every other one's, so a reversed edge leaving a port at x and
// another edge entering a port at x run down the same line for a while.
// Such a first leg is shortened: its edge's horizontal piece rises to where
// the other edge's last leg starts, and the two meet at one point; rising
// lengthens the edge's own last leg, so the pass repeats until nothing
// moves (every move raises a piece, so it ends).
void separate_coinciding_legs(int level, plexa_context *ctx) {
  plexa_node **row = plexa_level_row(ctx, level);
  const int count = plexa_level_count(ctx, level);
  int edges = 0;
  for (int i = 0; i < count; i++)
    edges += plexa_adjacency_length(row[i]->succ);
  if (edges < 2)
    return;
  auto *legs = static_cast<gap_leg *>(std::malloc(2 * sizeof(gap_leg) * edges));
  if (!legs)
    return; // out of memory: the legs stay as they are
  gap_leg *first = legs, *last = legs + edges;
  for (bool moved = true; moved;) {
    moved = false;
    int nf = 0, nl = 0;
    for (int i = 0; i < count; i++)
      for (plexa_adjacency_edge *c = row[i]->succ; c; c = c->next) {
        plexa_edge *e = c->edge;
        if (e->bend_top_y_loc > e->start_y_loc)
          first[nf++] = {e, e->start_x_loc};
        if (e->end_y_loc > e->bend_bot_y_loc)
          last[nl++] = {e, e->end_x_loc};
      }
    std::qsort(first, nf, sizeof(gap_leg), compare_leg_x);
    std::qsort(last, nl, sizeof(gap_leg), compare_leg_x);
    for (int i = 0, j = 0; i < nf && j < nl;) {
      if (first[i].x < last[j].x) {
        i++;
      } else if (first[i].x > last[j].x) {
        j++;
      } else {
        const int x = first[i].x;
        int j_end = j;
        while (j_end < nl && last[j_end].x == x)
          j_end++;
        for (; i < nf && first[i].x == x; i++)
          for (int k = j; k < j_end; k++)
            if (raise_onto(first[i].edge, last[k].edge))
              moved = true;
        j = j_end;
      }
    }
  }
  std::free(legs);
}

} // namespace

void plexa_tracks_to_y(int level, int n, int ytop, int ybot, plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  plexa_node **row = plexa_level_row(ctx, level);
  const int count = plexa_level_count(ctx, level);
  const int64_t band = static_cast<int64_t>(ybot) - ytop;
  for (int i = 0; i < count; i++) {
    for (plexa_adjacency_edge *c = row[i]->succ; c; c = c->next) {
      plexa_edge *e = c->edge;
      const int t = e->bend_top_y_loc;
      if (t < 1) {
        e->bend_top_y_loc = e->start_y_loc;
        e->bend_bot_y_loc = e->end_y_loc;
        continue;
      }
      int64_t y;
      if (g->s_manhattan == 1) {
        y = ybot - band / 2;
        if (g->directional_s_manhattan == 1)
          y = e->edge_type == 'R' ? ybot - band / 3 : ytop + band / 3;
      } else if (e->start_x_loc < e->end_x_loc) {
        y = ytop + (static_cast<int64_t>(n - t + 1) * band) / (n + 1);
      } else {
        y = ybot - (static_cast<int64_t>(n - t + 1) * band) / (n + 1);
      }
      if ((y == e->start_y_loc || y == e->end_y_loc) && e->start_x_loc != e->end_x_loc &&
          e->start_y_loc != e->end_y_loc) {
        // A gap a pixel or two high leaves the channel no height between
        // the ends; the edge still runs across, strictly between its ends
        // where there is room, else at the height of one end.
        const int lo = e->start_y_loc < e->end_y_loc ? e->start_y_loc : e->end_y_loc;
        const int hi = e->start_y_loc < e->end_y_loc ? e->end_y_loc : e->start_y_loc;
        if (static_cast<int64_t>(hi) - lo >= 2)
          y = y <= lo ? lo + 1 : hi - 1;
        e->bend_top_y_loc = e->bend_bot_y_loc = plexa_clamp_int(y);
      } else if (y == e->start_y_loc || y == e->end_y_loc) {
        e->bend_top_y_loc = e->start_y_loc;
        e->bend_bot_y_loc = e->end_y_loc;
      } else {
        e->bend_top_y_loc = e->bend_bot_y_loc = plexa_clamp_int(y);
      }
    }
  }
  for (int i = 0; i < count; i++) {
    const plexa_connection *c = row[i]->connection;
    if (!c)
      continue;
    if (c->left_edge && c->left_node && c->left_edge->end == c->left_node)
      plexa_near_edge_bends(c->left_edge);
    if (c->right_edge && c->right_node && c->right_edge->end == c->right_node)
      plexa_near_edge_bends(c->right_edge);
  }
  for (int i = 0; i < count; i++) {
    plexa_node *d = row[i];
    if (!d->dummy_node || d->anchor_dummy)
      continue;
    const plexa_adjacency_edge *out = d->succ, *in = d->pred;
    if (!in && out && out->next && !out->next->next) {
      plexa_edge *a = out->edge, *b = out->next->edge;
      const int y = a->bend_top_y_loc < b->bend_top_y_loc ? a->bend_top_y_loc : b->bend_top_y_loc;
      d->y_loc = a->start_y_loc = b->start_y_loc = y;
    } else if (!out && in && in->next && !in->next->next) {
      plexa_edge *a = in->edge, *b = in->next->edge;
      const int y = a->bend_bot_y_loc > b->bend_bot_y_loc ? a->bend_bot_y_loc : b->bend_bot_y_loc;
      d->y_loc = a->end_y_loc = b->end_y_loc = y;
    }
  }
  separate_coinciding_legs(level, ctx);
}

namespace {

// One gap: the channel sweep, the gap sizing and (with heights) the segment
// heights. 0 when a cell cannot be taken or given back.
int space_gap(int level, int heights, plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int lower_level = level + 1;
  plexa_node **upper = plexa_level_row(ctx, level);
  plexa_node **lower = plexa_level_row(ctx, lower_level);
  const int nu = plexa_level_count(ctx, level), nl = plexa_level_count(ctx, lower_level);
  int i = 0;
  int64_t ytop = 0, ybot = INT_MAX;
  for (i = 0; i < nu; i++) {
    const int64_t b = static_cast<int64_t>(upper[i]->y_loc) + upper[i]->height;
    if (i == 0 || b > ytop)
      ytop = b;
  }
  for (i = 0; i < nl; i++)
    if (lower[i]->y_loc < ybot)
      ybot = lower[i]->y_loc;

  ctx->right_tracks = ctx->right_tracks_tail = nullptr;
  ctx->left_tracks = ctx->left_tracks_tail = nullptr;
  ctx->right_track_count = ctx->left_track_count = 0;
  ctx->right_track_max = ctx->left_track_max = 0;
  ctx->max_tracks = 0;
  // No x handled yet. Edge ends can lie left of 0 (a dummy node moved past
  // the base), so the mark lies below every x an end can take.
  ctx->last_start_x = ctx->last_end_x = INT_MIN;
  for (i = 0; i < nu; i++)
    for (plexa_adjacency_edge *c = upper[i]->succ; c; c = c->next)
      c->edge->bend_top_y_loc = -1;

  // The sweep over the edge starts of the upper level and the edge ends of
  // the lower level, by x.
  track_sweep sweep;
  sweep.ctx = ctx;
  track_sweep *outer_sweep = active_sweep;
  active_sweep = &sweep;
  int ui = 0, li = 0;
  plexa_adjacency_edge *uc = nullptr, *lc = nullptr;
  auto next_upper = [&]() {
    if (uc)
      uc = uc->next;
    while (!uc && ui < nu)
      uc = upper[ui++]->succ;
  };
  auto next_lower = [&]() {
    if (lc)
      lc = lc->next;
    while (!lc && li < nl)
      lc = lower[li++]->pred;
  };
  next_upper();
  next_lower();
  int ok = 1;
  while (ok && (uc || lc)) {
    if (uc && lc) {
      if (uc->edge->start_x_loc >= lc->edge->end_x_loc) {
        ok = plexa_tracks_open_left(lc->edge->end, lc->edge->end_x_loc, ctx);
        next_lower();
      } else {
        ok = plexa_tracks_open_right(uc->edge->start, uc->edge->start_x_loc, ctx);
        next_upper();
      }
    } else if (uc) {
      ok = plexa_tracks_open_right(uc->edge->start, uc->edge->start_x_loc, ctx);
      next_upper();
    } else {
      ok = plexa_tracks_open_left(lc->edge->end, lc->edge->end_x_loc, ctx);
      next_lower();
    }
  }
  active_sweep = outer_sweep;
  heap_free(&sweep.right);
  heap_free(&sweep.left);
  plexa_cluster_reset(ctx->manhattan_pool);
  ctx->right_tracks = ctx->right_tracks_tail = nullptr;
  ctx->left_tracks = ctx->left_tracks_tail = nullptr;
  if (!ok)
    return 0;

  const int n = ctx->max_tracks;
  if (g->equidistant_y != 1) {
    const int64_t top = ytop + (static_cast<int64_t>(n + 1) * g->yspace) / 5;
    if (nl > 0) {
      const int64_t dy = top - ybot;
      for (plexa_node_list *c = ctx->levels[lower_level].leaders; c; c = c->next) {
        plexa_node *m = c->node;
        if (dy != 0) {
          m->y_loc = plexa_clamp_int(m->y_loc + dy);
          plexa_place_node_ports(m, 0, 1, ctx);
          if (g->node_alignment == 1 && m->shape.kind == PLEXA_SHAPE_RHOMB && m->node_attributes)
            plexa_level_near_edge_ends(m);
        }
      }
    }
    ybot = top;
  } else if (ybot - ytop > 40) {
    ytop += 5;
    ybot -= 5;
  }
  if (heights)
    plexa_tracks_to_y(level, n, plexa_clamp_int(ytop), plexa_clamp_int(ybot), ctx);
  return 1;
}

} // namespace

int plexa_space_edge_channels(int heights, plexa_context *ctx) {
  for (int l = 0; l <= ctx->last_level; l++)
    if (!space_gap(l, heights, ctx))
      return 0;
  return 1;
}
