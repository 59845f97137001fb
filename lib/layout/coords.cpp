// Coordinate assignment: initial placement, the pendulum method and the
// rubberband method, and the measures the other coordinate parts share.
#include "layout/coords.h"

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>

#include "gdl/node_size.h"
#include "layout/linear_segments.h"
#include "layout/ports.h"

// ---------------------------------------------------------------------------
// Measures.

namespace {

// a / b truncated toward zero, by a 32-bit division where a and b fit and
// b > 0 (the same quotient: the 64-bit division costs several times more).
inline int64_t quotient(int64_t a, int64_t b) {
  if (b > 0 && b <= INT32_MAX && a >= INT32_MIN && a <= INT32_MAX)
    return static_cast<int32_t>(a) / static_cast<int32_t>(b);
  return a / b;
}

} // namespace

int plexa_node_spacing(const plexa_node *a, const plexa_node *b, const plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  return plexa_is_dummy(a) || plexa_is_dummy(b) ? g->xlspace : g->xspace;
}

int plexa_node_raster(const plexa_node *n, const plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  return plexa_raster_value(plexa_is_dummy(n) ? g->xlraster : g->xraster);
}

int plexa_adjacency_length(const plexa_adjacency_edge *list) {
  int n = 0;
  for (; list; list = list->next)
    n++;
  return n;
}

int plexa_has_near_neighbors(const plexa_node *n) {
  return n->connection && (n->connection->left_node || n->connection->right_node);
}

int64_t plexa_out_port_x(const plexa_edge *e) {
  const plexa_node *s = e->start;
  const int64_t slots = static_cast<int64_t>(s->weight_successor) + 1;
  return s->x_loc + quotient(static_cast<int64_t>(s->width) * e->weight_successor, slots < 1 ? 1 : slots);
}

int64_t plexa_in_port_x(const plexa_edge *e) {
  const plexa_node *t = e->end;
  const int64_t slots = static_cast<int64_t>(t->weight_predecessor) + 1;
  return t->x_loc + quotient(static_cast<int64_t>(t->width) * e->weight_predecessor, slots < 1 ? 1 : slots);
}

int64_t plexa_edge_port_dx(const plexa_edge *e) { return plexa_in_port_x(e) - plexa_out_port_x(e); }

int64_t plexa_near_edge_dx(const plexa_node *a, const plexa_node *b, const plexa_context *ctx) {
  const int xs = plexa_node_spacing(a, b, ctx);
  if (a->x_loc <= b->x_loc)
    return static_cast<int64_t>(b->x_loc) - (static_cast<int64_t>(a->x_loc) + a->width + xs);
  return static_cast<int64_t>(b->x_loc) + b->width + xs - a->x_loc;
}

namespace {

// The near-edge terms of a shift: each neighbour pulls with nearfactor times
// the priority of the near edge that joins it.
void add_near_terms(const plexa_node *n, const plexa_context *ctx, int64_t *value, int64_t *weight) {
  const plexa_connection *c = n->connection;
  const int64_t nearfactor = ctx->top_graph->nearfactor;
  if (!c || nearfactor == 0)
    return;
  if (c->left_node && c->left_edge) {
    const int64_t w = nearfactor * c->left_edge->priority;
    *value += w * plexa_near_edge_dx(n, c->left_node, ctx);
    *weight += w;
  }
  if (c->right_node && c->right_edge) {
    const int64_t w = nearfactor * c->right_edge->priority;
    *value += w * plexa_near_edge_dx(n, c->right_node, ctx);
    *weight += w;
  }
}

// Truncating divisions by the small divisors of the pendulum (a node's
// weight, a block's length, a run's number of blocks) and of the
// rubberband's straight lines (the height between a node's ends) as a
// multiplication: for 0 <= n < 2^32 and 2 <= d < 2^32, with
// c = ceil(2^64 / d), n / d is the high 64 bits of n * c (Lemire, Kaser and
// Kurz, "Faster remainder by direct computation", theorem 1, at N = L = 32).
// A dividend of 2^32 or more in size or a divisor beyond the table divides as
// usual.
struct divisions {
  // [d] = ceil(2^64 / d) for 2 <= d < limit; 0 at 0 and 1 (a divisor of 1
  // takes the dividend itself, below).
  uint64_t *inverse = nullptr;
  int limit = 0;
  // -2^32 < a < 2^32, in one comparison.
  static int in_span(int64_t a) {
    constexpr uint64_t span = uint64_t{1} << 32;
    return static_cast<uint64_t>(a) + (span - 1) < 2 * span - 1;
  }
  void fill() {
    inverse[0] = inverse[1] = 0;
    for (int d = 2; d < limit; d++)
      inverse[d] = ~uint64_t{0} / static_cast<uint64_t>(d) + 1;
  }
  // a / b, b != 0 (a / -d is -(a / d): both truncate toward zero). Without
  // branches on the divisor or the signs, which follow the data (most
  // divisors of the pendulum are 1, the rest small).
  int64_t operator()(int64_t a, int64_t b) const {
    const uint64_t b_sign = static_cast<uint64_t>(b >> 63); // all ones when b < 0
    const uint64_t d = (static_cast<uint64_t>(b) ^ b_sign) - b_sign;
    if ((d < static_cast<uint64_t>(limit)) & in_span(a)) {
      const uint64_t a_sign = static_cast<uint64_t>(a >> 63);
      const uint64_t magnitude = (static_cast<uint64_t>(a) ^ a_sign) - a_sign;
      const uint64_t q = static_cast<uint64_t>((static_cast<unsigned __int128>(magnitude) * inverse[d]) >> 64) +
                         (magnitude & (uint64_t{0} - (d == 1)));
      const uint64_t sign = a_sign ^ b_sign;
      return static_cast<int64_t>((q ^ sign) - sign);
    }
    return quotient(a, b);
  }
  // a / d for d >= 1 (the pendulum's weights, lengths and counts): the same
  // without the divisor's sign.
  int64_t positive(int64_t a, int64_t d) const {
    if ((static_cast<uint64_t>(d) < static_cast<uint64_t>(limit)) & in_span(a)) {
      const uint64_t sign = static_cast<uint64_t>(a >> 63);
      const uint64_t magnitude = (static_cast<uint64_t>(a) ^ sign) - sign;
      const uint64_t q = static_cast<uint64_t>((static_cast<unsigned __int128>(magnitude) * inverse[d]) >> 64) +
                         (magnitude & (uint64_t{0} - (d == 1)));
      return static_cast<int64_t>((q ^ sign) - sign);
    }
    return quotient(a, d);
  }
};

// c ? a : b without a branch (for choices that follow the data).
template <typename T> inline T choose(int c, T a, T b) {
  using U = std::make_unsigned_t<T>;
  const U mask = U{0} - static_cast<U>(c != 0);
  return static_cast<T>((static_cast<U>(a) & mask) | (static_cast<U>(b) & ~mask));
}

// (Weight 1, a single edge of priority 1 at factor 1, without a division.)
int64_t mean(int64_t value, int64_t weight) { return weight == 1 ? value : weight == 0 ? 0 : quotient(value, weight); }

} // namespace

int64_t plexa_down_shift(const plexa_node *n, const plexa_context *ctx) {
  int64_t value = 0, weight = 0;
  const int64_t factor = ctx->top_graph->downfactor;
  if (factor != 0)
    for (const plexa_adjacency_edge *c = n->succ; c; c = c->next) {
      const int64_t w = factor * c->edge->priority;
      value += w * plexa_edge_port_dx(c->edge);
      weight += w;
    }
  add_near_terms(n, ctx, &value, &weight);
  return mean(value, weight);
}

int64_t plexa_up_shift(const plexa_node *n, const plexa_context *ctx) {
  int64_t value = 0, weight = 0;
  const int64_t factor = ctx->top_graph->upfactor;
  if (factor != 0)
    for (const plexa_adjacency_edge *c = n->pred; c; c = c->next) {
      const int64_t w = factor * c->edge->priority;
      value -= w * plexa_edge_port_dx(c->edge);
      weight += w;
    }
  add_near_terms(n, ctx, &value, &weight);
  return mean(value, weight);
}

// ---------------------------------------------------------------------------
// The level index.

int plexa_level_index_build(plexa_context *ctx) {
  const int levels = plexa_level_total(ctx);
  int64_t total = 0;
  for (int l = 0; l < levels; l++) {
    int count = 0;
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
      count++;
    ctx->levels[l].count = count;
    ctx->levels[l].work_a = static_cast<int>(total);
    total += count;
  }
  if (total > INT_MAX - 2)
    return 0;
  std::free(ctx->coord_nodes);
  ctx->coord_nodes = static_cast<plexa_node **>(std::malloc((total + 2) * sizeof(plexa_node *)));
  if (!ctx->coord_nodes)
    return 0;
  int width = 0;
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    int i = 0;
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next, i++) {
      row[i] = c->node;
      c->node->depth = l;
      c->node->position = i;
    }
    if (i > width)
      width = i;
  }
  if (width > ctx->max_level_width)
    ctx->max_level_width = width;
  return 1;
}

plexa_node *plexa_left_neighbor(const plexa_context *ctx, const plexa_node *n) {
  if (n->position <= 0)
    return nullptr;
  return plexa_level_row(ctx, n->depth)[n->position - 1];
}

plexa_node *plexa_right_neighbor(const plexa_context *ctx, const plexa_node *n) {
  if (n->position + 1 >= plexa_level_count(ctx, n->depth))
    return nullptr;
  return plexa_level_row(ctx, n->depth)[n->position + 1];
}

// ---------------------------------------------------------------------------
// Remembered shifts.
//
// The pendulum and rubberband rounds ask every level node for its shift
// again and again, while later rounds move fewer and fewer nodes. A shift
// depends only on the x of the node, of the nodes at the other ends of its
// edges and near edges, and (for a dummy node of the rubberband) of the
// nearest real nodes beside it; sizes, ports, priorities and ys do not change
// in these rounds. So while the rounds run, every change of a level node's x
// gets the next number of a move count, every computed shift keeps the count
// it was computed at, and a shift none of whose nodes moved since is taken
// as it is. The pendulum does so where a shift is dear to compute (from the
// node records, or in the priority phase); the rubberband marks the nodes
// whose shifts a move changed instead (its worklist, below).

namespace {

// Fetches the lines of a node record that the rounds' arrays are made from
// (size, place, level fields and lists, near-edge connection) ahead of use:
// the records of a level lie far apart, so each is a cache miss.
inline void prefetch_node(const plexa_node *n) {
  __builtin_prefetch(&n->width);
  __builtin_prefetch(&n->x_loc);
  __builtin_prefetch(&n->depth);
  __builtin_prefetch(&n->connection);
}

// The move count at which the rounds forget every remembered shift and
// count from the start again (a test lowers it).
thread_local int count_limit = INT_MAX;

struct shift_memory {
  const plexa_context *ctx = nullptr;
  int total = 0;
  // The move count. It stays below 2^31: when it would pass count_limit,
  // every remembered shift is forgotten (a count of 0 means "compute") and
  // the counting starts again (forget_counts).
  int clock = 1;
  int *moved_at = nullptr; // by coord_nodes index, while shifts are remembered
  int *first = nullptr;    // by coord_nodes index: its neighbours in `around`
  int *around = nullptr;
  enum { DOWN, UP, KINDS };
  // A remembered shift that does not fit into an int is not remembered.
  int *value[KINDS] = {};
  int *at[KINDS] = {}; // the count a value was computed at, 0 none
  int ok = 0;

  explicit shift_memory(plexa_context *c) : ctx(c) {
    const int levels = plexa_level_total(c);
    total = c->levels[levels - 1].work_a + plexa_level_count(c, levels - 1);
    if (total <= 0)
      return;
    // The walk that counts the cells also takes every node's x, width and
    // kind for the flat arrays (prepare_places), while its record is at
    // hand: the records of a level lie far apart.
    xs = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
    ws = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
    node_kind = static_cast<unsigned char *>(std::malloc(total + 1));
    const int with_places = xs && ws && node_kind;
    int64_t cells = 0;
    for (int f = 0; f < total; f++) {
      if (f + 16 < total) {
        const plexa_node *p = c->coord_nodes[f + 16];
        prefetch_node(p);
        __builtin_prefetch(&p->pred);
        __builtin_prefetch(&p->marked_3); // beside the flags word of the kind
      }
      if (f + 8 < total) {
        const plexa_node *p = c->coord_nodes[f + 8];
        if (p->pred)
          __builtin_prefetch(p->pred);
        if (p->succ)
          __builtin_prefetch(p->succ);
      }
      const plexa_node *n = c->coord_nodes[f];
      if (with_places) {
        xs[f] = n->x_loc;
        ws[f] = n->width;
        node_kind[f] = kind_of(n);
      }
      cells += plexa_adjacency_length(n->pred) + plexa_adjacency_length(n->succ);
      if (const plexa_connection *cn = n->connection)
        cells += (cn->left_node != nullptr) + (cn->right_node != nullptr);
    }
    if (cells > INT_MAX)
      return;
    first = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
    around = static_cast<int *>(std::malloc((cells + 1) * sizeof(int)));
    if (!first || !around)
      return;
    cell_c = static_cast<int *>(std::malloc((cells + 1) * sizeof(int)));
    cell_w = static_cast<int *>(std::malloc((cells + 1) * sizeof(int)));
    succ_from = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
    near_from = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
    // The neighbours and the edge cells come from one walk over every
    // adjacency list: a cell's edge and the node at its other end are read
    // once for both.
    int with_cells = cell_c && cell_w && succ_from && near_from;
    int used = 0;
    auto add = [&](const plexa_node *m) {
      const int i = index_of(m);
      around[used++] = i;
      return i >= 0;
    };
    auto add_cell = [&](const plexa_edge *e, const plexa_node *n, const plexa_node *at_n) {
      if (!with_cells)
        return;
      const int64_t constant = in_offset(e) - out_offset(e);
      if (at_n != n || constant < INT_MIN || constant > INT_MAX) {
        with_cells = 0;
        return;
      }
      cell_c[used] = static_cast<int>(constant);
      cell_w[used] = e->priority;
      if (e->priority != 1)
        unit_weights = 0;
    };
    // The walk follows pointers from node to cell to edge to node, each a
    // likely cache miss: the records of the nodes a few places ahead, their
    // first cells and those cells' edges are fetched early.
    constexpr int ahead = 8;
    for (int f = 0; f < total; f++) {
      if (f + 2 * ahead < total)
        prefetch_node(c->coord_nodes[f + 2 * ahead]);
      if (f + ahead < total) {
        const plexa_node *p = c->coord_nodes[f + ahead];
        if (p->pred)
          __builtin_prefetch(p->pred);
        if (p->succ)
          __builtin_prefetch(p->succ);
      }
      if (f + ahead / 2 < total) {
        const plexa_node *p = c->coord_nodes[f + ahead / 2];
        if (p->pred)
          __builtin_prefetch(p->pred->edge);
        if (p->succ)
          __builtin_prefetch(p->succ->edge);
      }
      const plexa_node *n = c->coord_nodes[f];
      if (index_of(n) != f)
        return;
      first[f] = used;
      for (const plexa_adjacency_edge *a = n->pred; a; a = a->next) {
        const plexa_edge *e = a->edge;
        add_cell(e, n, e->end);
        if (!add(e->start))
          return;
      }
      if (with_cells)
        succ_from[f] = used;
      for (const plexa_adjacency_edge *a = n->succ; a; a = a->next) {
        const plexa_edge *e = a->edge;
        add_cell(e, n, e->start);
        if (!add(e->end))
          return;
      }
      if (with_cells)
        near_from[f] = used;
      if (const plexa_connection *cn = n->connection) {
        if (cn->left_node && !add(cn->left_node))
          return;
        if (cn->right_node && !add(cn->right_node))
          return;
      }
    }
    first[total] = used;
    ok = 1;
    if (with_cells)
      prepare_places();
    // Remembered shifts pay only where a shift is dear to compute: from the
    // node records, or in the priority phase, whose chain ends ask for both
    // shifts of a node again. From the cells a shift costs about what
    // checking its neighbours' move counts does, and of the pendulum's
    // shifts only 0.5-2 % still held when asked for again.
    if (!fast || ctx->top_graph->priority_phase)
      remember_shifts();
  }

  // Starts the move counts and the remembered shifts; without memory for
  // them every shift is computed each time.
  void remember_shifts() {
    moved_at = static_cast<int *>(std::calloc(total, sizeof(int)));
    if (!moved_at)
      return;
    for (int k = 0; k < KINDS; k++)
      if (!remember_kind(k)) {
        for (int j = 0; j < KINDS; j++)
          forget_kind(j);
        std::free(moved_at);
        moved_at = nullptr;
        return;
      }
  }

  // The edges of every node as cells beside `around`: for the edge of a
  // cell, its priority and the constant part of its port distance (in-port
  // offset at the end minus out-port offset at the start: sizes and port
  // numbers do not change in the rounds), so that the edge's port distance
  // is x(end) - x(start) + that constant. succ_from[f] is the first successor
  // cell of node f, near_from[f] its first near-edge cell. Without them
  // (out of memory, an edge not at the node whose list holds it, a constant
  // beyond an int) the shifts are computed from the edges.
  int *cell_c = nullptr;
  int *cell_w = nullptr;
  int *succ_from = nullptr;
  int *near_from = nullptr;
  int fast = 0;
  int unit_weights = 1; // every cell's priority is 1

  static int64_t out_offset(const plexa_edge *e) {
    const plexa_node *s = e->start;
    const int64_t slots = static_cast<int64_t>(s->weight_successor) + 1;
    return quotient(static_cast<int64_t>(s->width) * e->weight_successor, slots < 1 ? 1 : slots);
  }
  static int64_t in_offset(const plexa_edge *e) {
    const plexa_node *t = e->end;
    const int64_t slots = static_cast<int64_t>(t->weight_predecessor) + 1;
    return quotient(static_cast<int64_t>(t->width) * e->weight_predecessor, slots < 1 ? 1 : slots);
  }

  static unsigned char kind_of(const plexa_node *n) {
    return static_cast<unsigned char>((plexa_is_dummy(n) ? K_DUMMY : 0) | (anchors_the_line(n) ? K_ANCHOR : 0) |
                                      (plexa_has_near_neighbors(n) ? K_NEAR : 0) | (n->connection ? K_CONNECTION : 0));
  }

  // The flat arrays of the nodes' places and kinds, once the cells are made
  // (x, width and kind were taken with the count of the cells).
  void prepare_places() {
    level_of = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
    x_pending = static_cast<uint64_t *>(std::calloc(words() + 1, sizeof(uint64_t)));
    int widest = 0;
    for (int l = 0; l < plexa_level_total(ctx); l++)
      if (plexa_level_count(ctx, l) > widest)
        widest = plexa_level_count(ctx, l);
    block_sums = static_cast<int64_t *>(std::malloc((widest + 1) * sizeof(int64_t)));
    block_starts = static_cast<int *>(std::malloc((widest + 1) * sizeof(int)));
    block_kept = static_cast<int *>(std::malloc((widest + 1) * sizeof(int)));
    block_next = static_cast<int *>(std::malloc((widest + 2) * sizeof(int)));
    block_todo = static_cast<int *>(std::malloc((widest + 2) * sizeof(int)));
    block_prev = static_cast<int *>(std::malloc((widest + 2) * sizeof(int)));
    block_stamp = static_cast<int *>(std::malloc((widest + 2) * sizeof(int)));
    block_value = static_cast<int64_t *>(std::malloc((widest + 2) * sizeof(int64_t)));
    ends_sum = static_cast<int64_t *>(std::malloc((widest + 1) * sizeof(int64_t)));
    ends_count = static_cast<int *>(std::malloc((widest + 1) * sizeof(int)));
    ends_own_level = static_cast<char *>(std::calloc(2 * static_cast<size_t>(plexa_level_total(ctx)), 1));
    flags_cleared = static_cast<char *>(std::calloc(plexa_level_total(ctx), 1));
    divide.limit = widest + 2 > 258 ? widest + 2 : 258;
    divide.inverse = static_cast<uint64_t *>(std::malloc(divide.limit * sizeof(uint64_t)));
    if (!xs || !ws || !node_kind || !level_of || !x_pending || !flags_cleared || !block_sums ||
        !block_starts || !block_kept || !block_next || !block_todo || !block_prev || !block_stamp ||
        !block_value || !divide.inverse || !ends_sum || !ends_count || !ends_own_level)
      return;
    divide.fill();
    for (int l = 0; l < plexa_level_total(ctx); l++)
      for (int i = 0; i < plexa_level_count(ctx, l); i++)
        level_of[ctx->levels[l].work_a + i] = l;
    fast = 1;
  }

  // Copies every level node's x, y, width and height into the flat arrays.
  void take_places() {
    ends_level = -1;
    for (int f = 0; f < total; f++) {
      if (f + 8 < total)
        prefetch_node(ctx->coord_nodes[f + 8]);
      const plexa_node *n = ctx->coord_nodes[f];
      xs[f] = n->x_loc;
      ws[f] = n->width;
    }
    if (ys && hs)
      take_heights();
  }
  // The same for y and height (the rubberband's only), and the centre ys
  // (centres_fit 0 when one does not fit into an int: then they are taken
  // from ys and hs).
  void take_heights() {
    int fit = 1;
    for (int f = 0; f < total; f++) {
      if (f + 8 < total)
        prefetch_node(ctx->coord_nodes[f + 8]);
      const plexa_node *n = ctx->coord_nodes[f];
      ys[f] = n->y_loc;
      hs[f] = n->height;
      const int64_t centre = static_cast<int64_t>(n->y_loc) + n->height / 2;
      if (centre < INT_MIN || centre > INT_MAX)
        fit = 0;
      else if (cys)
        cys[f] = static_cast<int>(centre);
    }
    centres_fit = fit && cys;
  }

  // Every level node's x, by coord_nodes index, as the moves report it, its
  // width, and, from the start of the rubberband on, its y (changed only by
  // normalising) and height (sizes do not change in the rounds); its kind: a dummy node, an end of the lines the
  // rubberband keeps dummy nodes beside (real or anchor), with near-edge
  // neighbours, with a near-edge connection record.
  int *xs = nullptr;
  int *ws = nullptr;
  int *ys = nullptr;
  int *hs = nullptr;
  int *cys = nullptr; // y + height / 2
  int centres_fit = 0;
  enum { K_DUMMY = 1, K_ANCHOR = 2, K_NEAR = 4, K_CONNECTION = 8 };
  unsigned char *node_kind = nullptr;
  int *level_of = nullptr; // the node's level
  // While the rounds move nodes, their x is kept here only: a bit per node
  // whose record's x_loc is behind xs (pending 1 when any is), written by
  // write_back before anything reads or moves the records themselves and
  // when the rounds end.
  uint64_t *x_pending = nullptr;
  int pending = 0;
  // Scratch of the pendulum's block forming, one entry per position of the
  // widest level (+ 1): prefix sums of the shifts, the block starts (two
  // lists, the second also the blocks' shifts).
  int64_t *block_sums = nullptr;
  int *block_starts = nullptr;
  int *block_kept = nullptr;
  // The blocks while they merge, by their index in block_starts: the live
  // ones linked left to right (the end is the index past the last), the
  // value of each, and the pass that last made it by merging.
  int *block_next = nullptr;
  int *block_prev = nullptr;
  int *block_todo = nullptr; // with block_kept: the blocks a pass made
  int *block_stamp = nullptr;
  int64_t *block_value = nullptr;
  // The pendulum's sums over a node's edge ends on the level beside it, with
  // every weight 1: the x plus port constant of each end (the shift is then
  // that sum minus the node's x times the count, over the count), by
  // position in the level whose step took them, and the count. A level's
  // repeated steps of one pass move only that level, so the repeats after
  // the first take the sums again as they are: ends_level and ends_down
  // name the level and direction they hold (-1 none). ends_own_level, per
  // direction and level: 1 when an end of those edges lies on the level
  // itself (then every step takes the sums anew), 2 when none does, 0 not
  // yet known.
  int64_t *ends_sum = nullptr;
  int *ends_count = nullptr;
  char *ends_own_level = nullptr;
  int ends_level = -1, ends_down = 0;
  divisions divide;
  // Per level: 1 once a pendulum step outside the priority phase has
  // cleared its nodes' work flags (nothing sets them again in the rounds).
  char *flags_cleared = nullptr;
  int64_t x_of(int f) const { return xs[f]; }

  ~shift_memory() {
    std::free(ys);
    std::free(hs);
    std::free(cys);
    std::free(node_kind);
    std::free(level_of);
    std::free(x_pending);
    std::free(block_sums);
    std::free(block_starts);
    std::free(block_kept);
    std::free(block_next);
    std::free(block_todo);
    std::free(block_prev);
    std::free(block_stamp);
    std::free(block_value);
    std::free(ends_sum);
    std::free(ends_count);
    std::free(ends_own_level);
    std::free(divide.inverse);
    std::free(ws);
    std::free(flags_cleared);
    std::free(xs);
    std::free(cell_c);
    std::free(cell_w);
    std::free(succ_from);
    std::free(near_from);
    std::free(dep_first);
    std::free(deps);
    for (int k = 0; k < SUMS; k++) {
      std::free(sum_dirty[k]);
      std::free(sum_value[k]);
    }
    std::free(sum_spread);
    std::free(rub_dirty);
    std::free(rub_pending);
    std::free(prev_anchor);
    std::free(next_anchor);
    std::free(level_sum);
    std::free(plan_entry_from);
    std::free(plan_cells);
    std::free(component_first);
    std::free(component_nodes);
    std::free(moved_at);
    std::free(first);
    std::free(around);
    for (int k = 0; k < KINDS; k++) {
      std::free(value[k]);
      std::free(at[k]);
    }
  }
  shift_memory(const shift_memory &) = delete;
  shift_memory &operator=(const shift_memory &) = delete;

  // Frees what only the rounds use, once they ended: the steps after them
  // read the neighbours, places, kinds and components.
  void release_round_state() {
    auto drop = [](auto *&p) {
      std::free(p);
      p = nullptr;
    };
    drop(moved_at);
    drop(x_pending);
    drop(block_sums);
    drop(block_starts);
    drop(block_kept);
    drop(block_next);
    drop(block_todo);
    drop(block_prev);
    drop(block_stamp);
    drop(block_value);
    drop(ends_sum);
    drop(ends_count);
    drop(ends_own_level);
    ends_level = -1;
    drop(divide.inverse);
    divide.limit = 0;
    drop(flags_cleared);
    drop(cell_c);
    drop(cell_w);
    drop(dep_first);
    drop(deps);
    for (int k = 0; k < SUMS; k++) {
      drop(sum_dirty[k]);
      drop(sum_value[k]);
    }
    drop(sum_spread);
    drop(rub_dirty);
    drop(rub_pending);
    rub_shift = nullptr;
    drop(prev_anchor);
    drop(next_anchor);
    drop(level_sum);
    drop(ys);
    drop(hs);
    drop(cys);
    centres_fit = 0;
    for (int k = 0; k < KINDS; k++) {
      drop(value[k]);
      drop(at[k]);
    }
  }

  // The coord_nodes index of a level node; -1 for a node that is none
  // (then nothing is remembered: see ok).
  int index_of(const plexa_node *n) const {
    if (n->depth < 0 || n->depth >= plexa_level_total(ctx) || n->position < 0 ||
        n->position >= plexa_level_count(ctx, n->depth))
      return -1;
    const int f = plexa_level_flat(ctx, n);
    return ctx->coord_nodes[f] == n ? f : -1;
  }

  // Starts remembering shifts of one kind; 0 when out of memory.
  int remember_kind(int k) {
    value[k] = static_cast<int *>(std::malloc(total * sizeof(int)));
    at[k] = static_cast<int *>(std::calloc(total, sizeof(int)));
    if (value[k] && at[k])
      return 1;
    forget_kind(k);
    return 0;
  }
  // Stops remembering shifts of one kind: they are computed each time again.
  void forget_kind(int k) {
    std::free(value[k]);
    std::free(at[k]);
    value[k] = nullptr;
    at[k] = nullptr;
  }

  int still_valid(int kind, int f) const {
    const int since = at[kind][f];
    if (since == 0 || moved_at[f] > since)
      return 0;
    for (int i = first[f]; i < first[f + 1]; i++)
      if (moved_at[around[i]] > since)
        return 0;
    return 1;
  }

  // The next move count.
  int tick() {
    if (clock >= count_limit)
      forget_counts();
    return ++clock;
  }
  // Forgets every remembered shift and starts counting again: from now on
  // every shift is computed once before it is remembered anew.
  void forget_counts() {
    clock = 0;
    if (moved_at)
      for (int f = 0; f < total; f++)
        moved_at[f] = 0;
    for (int k = 0; k < KINDS; k++)
      if (at[k])
        for (int f = 0; f < total; f++)
          at[k][f] = 0;
  }

  // The nodes of every component, by coord_nodes index, as the first
  // separation in the rounds walked them: components do not change while the
  // rounds run (a later separation walks exactly these nodes again).
  int *component_first = nullptr; // [component, component + 1) in component_nodes
  int *component_nodes = nullptr;
  int component_count = 0, component_used = 0;
  int components = 0; // 0 not yet, 1 recording, 2 known, -1 given up

  // The separation's cursors, read from the record (see
  // plexa_coord_settled_components); plan_ready 1 when made, -1 none.
  int *plan_entry_from = nullptr;
  int *plan_cells = nullptr; // level, before, after: three blocks of plan_entries
  int plan_entries = 0;
  int plan_ready = 0;
  plexa_coord_component_plan plan{};

  // Replays the cursors of a separation over the recorded components: a
  // level's cursor passes the nodes marked so far, i.e. those of the
  // components up to the current one; the last component does not advance.
  void make_plan() {
    plan_ready = -1;
    if (!fast || components != 2 || plexa_vcomponent_size(ctx->components) != component_count)
      return;
    const int levels = plexa_level_total(ctx);
    int64_t entries = 0;
    for (int k = 0; k < component_count; k++) {
      const plexa_component c = plexa_vcomponent_get(ctx->components, k);
      if (c.first_level < 0 || c.last_level >= levels || c.first_level > c.last_level)
        return;
      entries += c.last_level - c.first_level + 1;
    }
    if (entries > INT_MAX / 3)
      return;
    int *owner = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
    int *cursor = static_cast<int *>(std::calloc(levels + 1, sizeof(int)));
    plan_entry_from = static_cast<int *>(std::malloc((component_count + 1) * sizeof(int)));
    plan_cells = static_cast<int *>(std::malloc((3 * entries + 1) * sizeof(int)));
    if (!owner || !cursor || !plan_entry_from || !plan_cells) {
      std::free(owner);
      std::free(cursor);
      return;
    }
    for (int f = 0; f < total; f++)
      owner[f] = INT_MAX; // in no component: never marked
    for (int k = 0; k < component_count; k++)
      for (int i = component_first[k]; i < component_first[k + 1]; i++)
        owner[component_nodes[i]] = k;
    plan_entries = static_cast<int>(entries);
    int *level = plan_cells, *before = plan_cells + plan_entries, *after = plan_cells + 2 * plan_entries;
    int e = 0;
    for (int k = 0; k < component_count; k++) {
      plan_entry_from[k] = e;
      const plexa_component c = plexa_vcomponent_get(ctx->components, k);
      for (int l = c.first_level; l <= c.last_level; l++, e++) {
        const int base = ctx->levels[l].work_a, n = plexa_level_count(ctx, l);
        level[e] = l;
        before[e] = cursor[l];
        if (k + 1 < component_count)
          while (cursor[l] < n && owner[base + cursor[l]] <= k)
            cursor[l]++;
        after[e] = cursor[l];
      }
    }
    plan_entry_from[component_count] = e;
    std::free(owner);
    std::free(cursor);
    plan = {component_count, plan_entry_from, level, before, after, component_first, component_nodes, xs, ws};
    plan_ready = 1;
  }

  // Who depends on a node: the nodes whose `around` holds it (so whose
  // shifts and deviation terms change when it moves).
  int *dep_first = nullptr; // [f, f + 1) in deps
  int *deps = nullptr;
  int dependents_known = 0; // 1 built, -1 out of memory

  // The two deviation sums, kept up to date: every node's term, the sum, and
  // a bit per node that moved since the sum was last taken (its term and
  // those of the nodes that depend on it may have changed; they are found
  // when the sum is taken, once however often it moved). The terms are
  // integers, so the order of the additions does not matter.
  enum { SUM_DEVIATION, SUM_PORT_DEVIATION, SUMS };
  uint64_t *sum_dirty[SUMS] = {};
  uint64_t *sum_spread = nullptr; // scratch: the terms to take again
  // A term beyond an int ends the keeping of that sum for good (sum_off):
  // it is summed term by term from then on.
  int *sum_value[SUMS] = {};
  int sum_off[SUMS] = {};
  int64_t sum_total[SUMS] = {};
  int sum_ready[SUMS] = {}; // 1 when sum_total and sum_value hold every term

  // The rubberband's worklist (active from the first rubberband round): a bit
  // per node whose shift, x or neighbours changed since its level's last
  // step (rub_dirty), the positions a running level step looks at
  // (rub_pending), every node's last shift, each level's sum of shifts, and
  // per position the nearest real or anchor node left and right of it.
  int rubber = 0;
  int rubber_level = -1; // the level whose step runs, -1 none
  uint64_t *rub_dirty = nullptr;
  uint64_t *rub_pending = nullptr;
  int *rub_shift = nullptr; // in the context's coord_shift, not used by the worklist's steps
  int *prev_anchor = nullptr; // coord_nodes index, -1 none
  int *next_anchor = nullptr;
  int64_t *level_sum = nullptr;

  static void set_bit(uint64_t *bits, int f) { bits[f >> 6] |= uint64_t{1} << (f & 63); }
  static int test_bit(const uint64_t *bits, int f) { return (bits[f >> 6] >> (f & 63)) & 1; }
  static void clear_bit(uint64_t *bits, int f) { bits[f >> 6] &= ~(uint64_t{1} << (f & 63)); }
  // Bits [from, to).
  static void set_range(uint64_t *bits, int from, int to) {
    if (from >= to)
      return;
    const int a = from >> 6, b = (to - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (from & 63), tail = ~uint64_t{0} >> (63 - ((to - 1) & 63));
    if (a == b) {
      bits[a] |= head & tail;
      return;
    }
    bits[a] |= head;
    for (int w = a + 1; w < b; w++)
      bits[w] = ~uint64_t{0};
    bits[b] |= tail;
  }
  // The first set bit in [f, end), else end; the last set bit in
  // [begin, f], else begin - 1.
  static int next_bit(const uint64_t *bits, int f, int end) {
    while (f < end) {
      const uint64_t w = bits[f >> 6] >> (f & 63);
      if (w) {
        const int r = f + __builtin_ctzll(w);
        return r < end ? r : end;
      }
      f = (f | 63) + 1;
    }
    return end;
  }
  static int prev_bit(const uint64_t *bits, int f, int begin) {
    while (f >= begin) {
      const uint64_t w = bits[f >> 6] << (63 - (f & 63));
      if (w) {
        const int r = f - __builtin_clzll(w);
        return r >= begin ? r : begin - 1;
      }
      f = (f & ~63) - 1;
    }
    return begin - 1;
  }
  int words() const { return (total + 63) / 64; }
  // The bits of word w that lie in [from, to) (from < to).
  static uint64_t range_mask(int w, int from, int to) {
    const int lo = w * 64;
    uint64_t mask = ~uint64_t{0};
    if (from > lo)
      mask &= ~uint64_t{0} << (from - lo);
    if (to < lo + 64)
      mask &= ~uint64_t{0} >> (lo + 64 - to);
    return mask;
  }

  // The reverse of `around`, built on first use; 0 when out of memory.
  int need_dependents() {
    if (dependents_known)
      return dependents_known > 0;
    dependents_known = -1;
    const int cells = first[total];
    dep_first = static_cast<int *>(std::calloc(total + 1, sizeof(int)));
    deps = static_cast<int *>(std::malloc((cells + 1) * sizeof(int)));
    if (!dep_first || !deps)
      return 0;
    for (int i = 0; i < cells; i++)
      dep_first[around[i] + 1]++;
    for (int f = 0; f < total; f++)
      dep_first[f + 1] += dep_first[f];
    int *fill = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
    if (!fill)
      return 0;
    for (int f = 0; f < total; f++)
      fill[f] = dep_first[f];
    for (int g = 0; g < total; g++)
      for (int i = first[g]; i < first[g + 1]; i++)
        deps[fill[around[i]]++] = g;
    std::free(fill);
    dependents_known = 1;
    return 1;
  }

  // Starts keeping a deviation sum; 0 when out of memory (then it is summed
  // term by term).
  int start_sum(int k) {
    if (sum_dirty[k])
      return 1;
    if (sum_off[k] || !need_dependents())
      return 0;
    if (!sum_spread)
      sum_spread = static_cast<uint64_t *>(std::calloc(words() + 1, sizeof(uint64_t)));
    sum_dirty[k] = static_cast<uint64_t *>(std::calloc(words() + 1, sizeof(uint64_t)));
    sum_value[k] = static_cast<int *>(std::calloc(total, sizeof(int)));
    if (!sum_spread || !sum_dirty[k] || !sum_value[k]) {
      forget_sum(k);
      return 0;
    }
    sum_ready[k] = 0;
    return 1;
  }
  // Stops keeping a deviation sum (start_sum starts it again from scratch).
  void forget_sum(int k) {
    std::free(sum_dirty[k]);
    std::free(sum_value[k]);
    sum_dirty[k] = nullptr;
    sum_value[k] = nullptr;
    sum_ready[k] = 0;
  }

  // Starts the rubberband's worklist with every node to be looked at; 0 when
  // out of memory (then every level step looks at every node).
  int start_rubber() {
    if (rubber)
      return 1;
    if (!need_dependents())
      return 0;
    // The pendulum's shifts, their move counts and its deviation sum are
    // not asked for again once the rubberband runs (a shift or sum asked for
    // all the same is computed, or summed again from scratch): their memory
    // goes to the rubberband's. The rubberband does not remember shifts: its
    // worklist marks a node only when something its shift depends on moved,
    // so a remembered shift would hardly ever still hold.
    forget_kind(DOWN);
    forget_kind(UP);
    forget_sum(SUM_DEVIATION);
    std::free(moved_at);
    moved_at = nullptr;
    const int levels = plexa_level_total(ctx);
    rub_dirty = static_cast<uint64_t *>(std::calloc(words() + 1, sizeof(uint64_t)));
    rub_pending = static_cast<uint64_t *>(std::calloc(words() + 1, sizeof(uint64_t)));
    prev_anchor = static_cast<int *>(std::malloc(total * sizeof(int)));
    next_anchor = static_cast<int *>(std::malloc(total * sizeof(int)));
    level_sum = static_cast<int64_t *>(std::calloc(levels, sizeof(int64_t)));
    if (fast) {
      ys = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
      hs = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
      cys = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
      if (!ys || !hs)
        return 0;
      take_heights();
    }
    if (!rub_dirty || !rub_pending || !ctx->coord_shift || !prev_anchor || !next_anchor || !level_sum)
      return 0;
    rub_shift = ctx->coord_shift;
    for (int f = 0; f < total; f++)
      rub_shift[f] = 0;
    for (int l = 0; l < levels; l++) {
      const int base = ctx->levels[l].work_a, n = plexa_level_count(ctx, l);
      for (int i = 0, last = -1; i < n; i++) {
        prev_anchor[base + i] = last;
        if (anchors_the_line(ctx->coord_nodes[base + i]))
          last = base + i;
      }
      for (int i = n - 1, last = -1; i >= 0; i--) {
        next_anchor[base + i] = last;
        if (anchors_the_line(ctx->coord_nodes[base + i]))
          last = base + i;
      }
    }
    set_range(rub_dirty, 0, total);
    rubber = 1;
    return 1;
  }

  // Real nodes and anchor dummies are the ends of the lines a dummy node of
  // the rubberband is kept beside.
  static int anchors_the_line(const plexa_node *m) { return !plexa_is_dummy(m) || m->anchor_dummy; }

  void moved(const plexa_node *n) { moved(n, plexa_level_flat(ctx, n)); }
  // f: the node's coord_nodes index.
  void moved(const plexa_node *n, int f) {
    if (fast)
      moved_to(f, n->x_loc);
    else
      note_move(f, n->depth, anchors_the_line(n));
  }
  // A move to x, in the flat arrays (fast): the node's x_loc follows at the
  // next write_back.
  void moved_to(int f, int x) {
    ends_level = -1;
    xs[f] = x;
    set_bit(x_pending, f);
    pending = 1;
    note_move(f, level_of[f], node_kind[f] & K_ANCHOR);
  }
  // centre_levels on the flat arrays: every node's record is behind until
  // write_back.
  void centre_levels_flat() {
    const int xraster = plexa_raster_value(ctx->top_graph->xraster);
    ends_level = -1;
    for (int l = 0; l < plexa_level_total(ctx); l++) {
      const int count = plexa_level_count(ctx, l);
      if (count == 0)
        continue;
      const int base = ctx->levels[l].work_a, r = base + count - 1;
      const int64_t shift = plexa_round_down((static_cast<int64_t>(xs[r]) + ws[r]) / 2, xraster);
      for (int f = base; f <= r; f++)
        xs[f] = plexa_clamp_int(xs[f] - shift);
    }
    set_range(x_pending, 0, total);
    pending = 1;
  }
  // Writes the x of every node moved since the last write into its record.
  void write_back() {
    if (!pending)
      return;
    // The records lie scattered: each word's records are fetched for
    // writing while the word before is written.
    for (int w = 0; w < words(); w++) {
      if (w + 1 < words())
        for (uint64_t bits = x_pending[w + 1]; bits; bits &= bits - 1)
          __builtin_prefetch(&ctx->coord_nodes[(w + 1) * 64 + __builtin_ctzll(bits)]->x_loc, 1);
      for (uint64_t bits = x_pending[w]; bits; bits &= bits - 1) {
        const int f = w * 64 + __builtin_ctzll(bits);
        ctx->coord_nodes[f]->x_loc = xs[f];
      }
    }
    for (int w = 0; w < words(); w++)
      x_pending[w] = 0;
    pending = 0;
  }
  // f moved; level its level, line_end 1 for a real or anchor node.
  void note_move(int f, int level, int line_end) {
    if (moved_at)
      moved_at[f] = tick();
    if (dependents_known <= 0)
      return;
    for (int k = 0; k < SUMS; k++)
      if (sum_dirty[k])
        set_bit(sum_dirty[k], f);
    if (!rubber)
      return;
    const int base = ctx->levels[level].work_a, end = base + plexa_level_count(ctx, level);
    for (int i = dep_first[f]; i < dep_first[f + 1]; i++)
      set_bit(rub_dirty, deps[i]);
    // Itself and its neighbours (their room changed); for a real or anchor
    // node also the dummy nodes that lie beside it up to the next such
    // nodes (it is their NL or NR).
    int from = f - 1, to = f + 2;
    if (line_end) {
      const int left = prev_anchor[f] < 0 ? base : prev_anchor[f] + 1;
      const int right = next_anchor[f] < 0 ? end : next_anchor[f];
      if (left < from)
        from = left;
      if (right > to)
        to = right;
    }
    if (from < base)
      from = base;
    if (to > end)
      to = end;
    set_range(rub_dirty, from, to);
    if (level == rubber_level) {
      if (f > base)
        set_bit(rub_pending, f - 1);
      if (f + 1 < end)
        set_bit(rub_pending, f + 1);
    }
  }
  // Every node moved (positions normalised).
  void all_moved() {
    ends_level = -1;
    tick();
    if (fast)
      take_places();
    for (int k = 0; k < KINDS; k++)
      if (at[k])
        for (int f = 0; f < total; f++)
          at[k][f] = 0;
    for (int k = 0; k < SUMS; k++)
      sum_ready[k] = 0;
    if (rubber)
      set_range(rub_dirty, 0, total);
  }
};

// The memory of the rounds running on this thread, if any.
thread_local shift_memory *active_memory = nullptr;

shift_memory *memory_of(const plexa_context *ctx) {
  shift_memory *m = active_memory;
  return m && m->ctx == ctx && m->ok ? m : nullptr;
}

// f: the node's coord_nodes index, -1 not known.
template <typename Compute>
int64_t remembered(int kind, const plexa_node *n, const plexa_context *ctx, Compute compute, int f = -1) {
  shift_memory *m = memory_of(ctx);
  if (!m)
    return compute();
  if (!m->at[kind])
    return compute();
  if (f < 0)
    f = plexa_level_flat(ctx, n);
  if (m->still_valid(kind, f))
    return m->value[kind][f];
  const int64_t v = compute();
  const int fits = v >= INT_MIN && v <= INT_MAX;
  m->value[kind][f] = fits ? static_cast<int>(v) : 0;
  m->at[kind][f] = fits ? m->clock : 0;
  return v;
}

// plexa_near_edge_dx from the flat arrays: a and b coord_nodes indexes.
int64_t flat_near_dx(const shift_memory *m, int a, int b, const plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int xs = (m->node_kind[a] | m->node_kind[b]) & shift_memory::K_DUMMY ? g->xlspace : g->xspace;
  const int64_t xa = m->xs[a], xb = m->xs[b];
  if (xa <= xb)
    return xb - (xa + m->ws[a] + xs);
  return xb + m->ws[b] + xs - xa;
}

// Calls visit(neighbour index, near edge) for the near-edge neighbours of the
// node f (left, then right) that are joined by an edge; their indexes are
// the node's near-edge cells.
template <typename Visit> void flat_near_neighbours(const shift_memory *m, const plexa_node *n, int f, Visit visit) {
  const plexa_connection *c = n->connection;
  if (!c)
    return;
  int i = m->near_from[f];
  if (c->left_node) {
    const int left = m->around[i++];
    if (c->left_edge)
      visit(left, c->left_edge);
  }
  if (c->right_node && c->right_edge)
    visit(m->around[i], c->right_edge);
}

// add_near_terms from the flat arrays.
void flat_near_terms(const shift_memory *m, const plexa_node *n, int f, const plexa_context *ctx, int64_t *value,
                     int64_t *weight) {
  const int64_t nearfactor = ctx->top_graph->nearfactor;
  if (nearfactor == 0)
    return;
  flat_near_neighbours(m, n, f, [&](int other, const plexa_edge *e) {
    const int64_t w = nearfactor * e->priority;
    *value += w * flat_near_dx(m, f, other, ctx);
    *weight += w;
  });
}

// plexa_down_shift and plexa_up_shift from the cells: the same terms.
int64_t cell_down_shift(const shift_memory *m, const plexa_node *n, int f, const plexa_context *ctx) {
  int64_t value = 0, weight = 0;
  const int64_t factor = ctx->top_graph->downfactor;
  if (factor != 0) {
    const int64_t x = m->x_of(f);
    for (int i = m->succ_from[f]; i < m->near_from[f]; i++) {
      const int64_t w = factor * m->cell_w[i];
      value += w * (m->x_of(m->around[i]) - x + m->cell_c[i]);
      weight += w;
    }
  }
  if (m->near_from[f] < m->first[f + 1])
    flat_near_terms(m, n, f, ctx, &value, &weight);
  return mean(value, weight);
}

int64_t cell_up_shift(const shift_memory *m, const plexa_node *n, int f, const plexa_context *ctx) {
  int64_t value = 0, weight = 0;
  const int64_t factor = ctx->top_graph->upfactor;
  if (factor != 0) {
    const int64_t x = m->x_of(f);
    for (int i = m->first[f]; i < m->succ_from[f]; i++) {
      const int64_t w = factor * m->cell_w[i];
      value -= w * (x - m->x_of(m->around[i]) + m->cell_c[i]);
      weight += w;
    }
  }
  if (m->near_from[f] < m->first[f + 1])
    flat_near_terms(m, n, f, ctx, &value, &weight);
  return mean(value, weight);
}

// f: the node's coord_nodes index, -1 not known.
int64_t remembered_down(const plexa_node *n, const plexa_context *ctx, int f = -1) {
  return remembered(
      shift_memory::DOWN, n, ctx,
      [&] {
        const shift_memory *m = memory_of(ctx);
        return m && m->fast ? cell_down_shift(m, n, f < 0 ? plexa_level_flat(ctx, n) : f, ctx)
                            : plexa_down_shift(n, ctx);
      },
      f);
}

int64_t remembered_up(const plexa_node *n, const plexa_context *ctx, int f = -1) {
  return remembered(
      shift_memory::UP, n, ctx,
      [&] {
        const shift_memory *m = memory_of(ctx);
        return m && m->fast ? cell_up_shift(m, n, f < 0 ? plexa_level_flat(ctx, n) : f, ctx)
                            : plexa_up_shift(n, ctx);
      },
      f);
}

// Starts remembering for the rounds of this call, until end() or its end;
// what it knew of the level nodes stays readable after end().
struct remembering {
  shift_memory memory;
  shift_memory *outer;
  int active = 1;
  explicit remembering(plexa_context *ctx) : memory(ctx), outer(active_memory) { active_memory = &memory; }
  void end() {
    if (!active)
      return;
    if (memory.fast)
      memory.write_back();
    memory.release_round_state();
    active_memory = outer;
    active = 0;
  }
  ~remembering() { end(); }
  remembering(const remembering &) = delete;
  remembering &operator=(const remembering &) = delete;

  // The flat record of the level nodes, x taken from the records again
  // unless just made; 0 when the rounds have none.
  int flat_nodes(plexa_coord_flat_nodes *view, int just_made = 0) {
    shift_memory &m = memory;
    if (!m.ok || !m.fast)
      return 0;
    if (!just_made)
      m.take_places();
    *view = {m.total, m.first, m.succ_from, m.near_from, m.around, m.xs, m.ws, m.node_kind, m.level_of};
    return 1;
  }

  // The record of the components the rounds made, for packing after them:
  // x in the xs of flat_nodes. NULL when there is none.
  const plexa_coord_component_plan *plan() {
    shift_memory &m = memory;
    if (active || !m.ok || !m.fast || m.components != 2)
      return nullptr;
    if (m.plan_ready == 0)
      m.make_plan();
    return m.plan_ready > 0 ? &m.plan : nullptr;
  }
};
static_assert(int{plexa_coord_flat_nodes::DUMMY} == int{shift_memory::K_DUMMY} &&
              int{plexa_coord_flat_nodes::NEAR} == int{shift_memory::K_NEAR});

} // namespace

void plexa_coord_moved(const plexa_node *n, const plexa_context *ctx) {
  if (shift_memory *m = memory_of(ctx))
    m->moved(n);
}

void plexa_coord_write_back(const plexa_context *ctx) {
  if (shift_memory *m = memory_of(ctx); m && m->fast)
    m->write_back();
}

void plexa_coord_move_to(const plexa_context *ctx, int f, int x) {
  if (shift_memory *m = memory_of(ctx); m && m->fast)
    m->moved_to(f, x);
}

void plexa_coord_move_by(const plexa_context *ctx, const int *nodes, int count, int dx) {
  if (shift_memory *m = memory_of(ctx); m && m->fast)
    for (int i = 0; i < count; i++)
      m->moved_to(nodes[i], plexa_clamp_int(static_cast<int64_t>(m->xs[nodes[i]]) - dx));
}

int plexa_coord_component_nodes(const plexa_context *ctx, int component, const int **nodes, int *count) {
  shift_memory *m = memory_of(ctx);
  if (!m || m->components != 2 || component < 0 || component >= m->component_count)
    return 0;
  *nodes = m->component_nodes + m->component_first[component];
  *count = m->component_first[component + 1] - m->component_first[component];
  return 1;
}

void plexa_coord_components_begin(const plexa_context *ctx, int components) {
  shift_memory *m = memory_of(ctx);
  if (!m || m->components != 0)
    return;
  m->component_first = static_cast<int *>(std::malloc((components + 1) * sizeof(int)));
  m->component_nodes = static_cast<int *>(std::malloc((m->total + 1) * sizeof(int)));
  if (!m->component_first || !m->component_nodes) {
    m->components = -1;
    return;
  }
  m->component_count = components;
  m->component_used = 0;
  m->components = 1;
}

void plexa_coord_component_start(const plexa_context *ctx, int component) {
  shift_memory *m = memory_of(ctx);
  if (m && m->components == 1)
    m->component_first[component] = m->component_used;
}

void plexa_coord_component_node(const plexa_node *n, const plexa_context *ctx) {
  shift_memory *m = memory_of(ctx);
  if (!m || m->components != 1)
    return;
  const int f = m->index_of(n);
  if (f < 0 || m->component_used >= m->total) {
    m->components = -1;
    return;
  }
  m->component_nodes[m->component_used++] = f;
}

int plexa_coord_recording_nodes(const plexa_context *ctx, plexa_coord_flat_nodes *view) {
  shift_memory *m = memory_of(ctx);
  if (!m || !m->fast || m->components != 0)
    return 0;
  *view = {m->total, m->first, m->succ_from, m->near_from, m->around, m->xs, m->ws, m->node_kind, m->level_of};
  return 1;
}

void plexa_coord_component_index(const plexa_context *ctx, int f) {
  shift_memory *m = memory_of(ctx);
  if (!m || m->components != 1)
    return;
  if (f < 0 || f >= m->total || m->component_used >= m->total) {
    m->components = -1;
    return;
  }
  m->component_nodes[m->component_used++] = f;
}

const plexa_coord_component_plan *plexa_coord_settled_components(const plexa_context *ctx) {
  shift_memory *m = memory_of(ctx);
  if (!m || m->components != 2)
    return nullptr;
  if (m->plan_ready == 0)
    m->make_plan();
  return m->plan_ready > 0 ? &m->plan : nullptr;
}

void plexa_coord_components_end(const plexa_context *ctx, int complete) {
  shift_memory *m = memory_of(ctx);
  if (!m || m->components != 1)
    return;
  if (!complete) {
    m->components = -1;
    return;
  }
  m->component_first[m->component_count] = m->component_used;
  m->components = 2;
}

// ---------------------------------------------------------------------------
// Sizes and initial positions.

void plexa_place_bent_near_nodes(plexa_node *n) {
  const plexa_connection *c = n->connection;
  if (!c)
    return;
  plexa_node *sides[2] = {c->left_node, c->right_node};
  for (plexa_node *m : sides)
    if (m && m->bent_near_node)
      m->y_loc = plexa_clamp_int(static_cast<int64_t>(n->y_loc) + (static_cast<int64_t>(n->height) - m->height + 1) / 2);
}

void plexa_coord_node_sizes(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    n->l_seg_start = 0;
    plexa_node_size(n, ctx);
  }
  for (plexa_node *n = ctx->layout_nodes; n; n = n->next) {
    n->l_seg_start = 0;
    plexa_node_size(n, ctx);
  }
  for (plexa_node *n = ctx->dummy_nodes; n; n = n->next) {
    n->l_seg_start = 0;
    if (!n->anchor_dummy)
      continue;
    const int in = plexa_adjacency_length(n->pred), out = plexa_adjacency_length(n->succ);
    const int k = in > out ? in : out;
    // (An xspace below 0, raised only after the sizes, gives no negative width.)
    n->width = (k < 2 && g->manhattan) || g->xspace < 0
                   ? 0
                   : plexa_clamp_int(static_cast<int64_t>(k + 1) * g->xspace);
    if (n->connection && n->connection->left_node)
      n->height = n->connection->left_node->height;
  }
  if (g->orientation == PLEXA_ORIENT_LEFT_TO_RIGHT || g->orientation == PLEXA_ORIENT_RIGHT_TO_LEFT ||
      g->orientation == PLEXA_ORIENT_ROTATE_90) {
    plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
    for (plexa_node *first : lists)
      for (plexa_node *n = first; n; n = n->next) {
        const int w = n->width;
        n->width = n->height;
        n->height = w;
      }
  }
}

namespace {

int is_cluster_node(const plexa_node *n) {
  return n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
}

} // namespace

void plexa_initial_positions(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int xraster = plexa_raster_value(g->xraster);
  const int xlraster = plexa_raster_value(g->xlraster);
  const int yraster = plexa_raster_value(g->yraster);
  int64_t bottom = 0;
  int previous_cluster = 0;
  for (int l = 0; l < plexa_level_total(ctx); l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    const int count = plexa_level_count(ctx, l);
    int64_t x = g->xbase;
    int height = 0;
    int cluster = 0;
    for (int i = 0; i < count; i++) {
      plexa_node *n = row[i];
      // Nodes start xspace apart; the larger xlspace beside a dummy node is
      // kept from the start, since no later step makes room for it.
      int space = g->xspace;
      if (i > 0 && plexa_node_spacing(row[i - 1], n, ctx) > space)
        space = plexa_node_spacing(row[i - 1], n, ctx);
      const int64_t t = x + space;
      if (plexa_is_dummy(n))
        n->x_loc = plexa_clamp_int(plexa_round_up(t, xlraster));
      else
        n->x_loc = plexa_clamp_int(plexa_round_up(t + n->width / 2, xraster) - n->width / 2);
      x = static_cast<int64_t>(n->x_loc) + n->width;
      if (n->height > height)
        height = n->height;
      if (is_cluster_node(n))
        cluster = 1;
    }
    int64_t y;
    if (l == 0)
      y = plexa_round_up(g->ybase, yraster);
    else if ((!cluster && height == 0) || previous_cluster)
      y = bottom + g->yspace / 3;
    else
      y = plexa_round_up(bottom + g->yspace, yraster);
    const int level_y = plexa_clamp_int(y);
    bottom = static_cast<int64_t>(level_y) + height;
    previous_cluster = cluster;

    if (g->node_alignment == 1) {
      for (int i = 0; i < count; i++)
        row[i]->y_loc = plexa_clamp_int(level_y + ((static_cast<int64_t>(height) | 1) - row[i]->height) / 2);
      continue;
    }
    for (int i = 0; i < count; i++) {
      plexa_node *n = row[i];
      if (n->bent_near_node)
        continue;
      n->y_loc = g->node_alignment == 2
                     ? plexa_clamp_int(static_cast<int64_t>(level_y) + height - n->height)
                     : level_y;
      plexa_place_bent_near_nodes(n);
    }
  }
}

void plexa_normalize_positions(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  if (shift_memory *memory = memory_of(ctx); memory && memory->fast)
    memory->write_back();
  const int levels = plexa_level_total(ctx);
  int64_t m = INT64_MAX;
  for (int l = 0; l < levels; l++)
    if (plexa_level_count(ctx, l) > 0 && plexa_level_row(ctx, l)[0]->x_loc < m)
      m = plexa_level_row(ctx, l)[0]->x_loc;
  if (m == INT64_MAX)
    return;
  int64_t t = INT_MAX;
  for (int i = 0; i < plexa_level_count(ctx, 0); i++)
    if (plexa_level_row(ctx, 0)[i]->y_loc < t)
      t = plexa_level_row(ctx, 0)[i]->y_loc;
  const int64_t dx = plexa_round_down(m - g->xbase, plexa_raster_value(g->xraster));
  const int64_t dy = plexa_round_down(t - g->ybase, plexa_raster_value(g->yraster));
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    for (int i = 0; i < plexa_level_count(ctx, l); i++) {
      row[i]->x_loc = plexa_clamp_int(row[i]->x_loc - dx);
      row[i]->y_loc = plexa_clamp_int(row[i]->y_loc - dy);
    }
  }
  if (shift_memory *memory = memory_of(ctx))
    memory->all_moved();
}

namespace {

// raster * ceil(v / raster) at either sign (plexa_round_up truncates the
// quotient toward zero, which for a negative v is one raster too far).
int64_t ceil_to_raster(int64_t v, int raster) {
  return static_cast<int64_t>(raster) * (v / raster + (v % raster > 0));
}

} // namespace

int plexa_restore_spacing(plexa_context *ctx) {
  int moved = 0;
  for (int l = 0; l < plexa_level_total(ctx); l++) {
    const plexa_node *prev = nullptr;
    for (plexa_node_list *c = ctx->levels[l].order; c; prev = c->node, c = c->next) {
      plexa_node *n = c->node;
      if (!prev)
        continue;
      const int64_t need = static_cast<int64_t>(prev->x_loc) + prev->width + plexa_node_spacing(prev, n, ctx);
      if (n->x_loc >= need)
        continue;
      const int half = n->width / 2;
      n->x_loc = plexa_clamp_int(ceil_to_raster(need + half, plexa_node_raster(n, ctx)) - half);
      moved++;
    }
  }
  return moved;
}

namespace {

void centre_levels(plexa_context *ctx) {
  const int xraster = plexa_raster_value(ctx->top_graph->xraster);
  for (int l = 0; l < plexa_level_total(ctx); l++) {
    const int count = plexa_level_count(ctx, l);
    if (count == 0)
      continue;
    plexa_node **row = plexa_level_row(ctx, l);
    const plexa_node *r = row[count - 1];
    const int64_t shift = plexa_round_down((static_cast<int64_t>(r->x_loc) + r->width) / 2, xraster);
    for (int i = 0; i < count; i++)
      row[i]->x_loc = plexa_clamp_int(row[i]->x_loc - shift);
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Applying shifts.

namespace {

int shift_at(const plexa_context *ctx, int flat) {
  const int w = ctx->coord_weight[flat];
  // Weight 1 (every block shift) without a division.
  return w == 1 ? ctx->coord_shift[flat] : w == 0 ? 0 : ctx->coord_shift[flat] / w;
}

} // namespace

namespace {

// Moves the i-th node of a level row by a negative shift, not closer to its
// left neighbour than their spacing, its centre rounded up to its raster.
// 1 when its x changed.
int shift_node_left(plexa_node **row, int i, int shift, plexa_context *ctx) {
  plexa_node *n = row[i];
  int64_t target = static_cast<int64_t>(n->x_loc) + shift;
  if (i > 0) {
    const plexa_node *left = row[i - 1];
    const int64_t bound = static_cast<int64_t>(left->x_loc) + left->width + plexa_node_spacing(left, n, ctx);
    if (target < bound)
      target = bound;
  }
  if (target >= n->x_loc)
    return 0;
  const int raster = plexa_node_raster(n, ctx);
  const int x = plexa_clamp_int(plexa_round_up(n->width / 2 + target, raster) - n->width / 2);
  if (x == n->x_loc)
    return 0;
  n->x_loc = x;
  plexa_coord_moved(n, ctx);
  return 1;
}

// The mirror: a positive shift, bound by the right neighbour (count nodes in
// the row), the centre rounded down.
int shift_node_right(plexa_node **row, int i, int count, int shift, plexa_context *ctx) {
  plexa_node *n = row[i];
  int64_t target = static_cast<int64_t>(n->x_loc) + shift;
  if (i + 1 < count) {
    const plexa_node *right = row[i + 1];
    const int64_t bound = static_cast<int64_t>(right->x_loc) - plexa_node_spacing(n, right, ctx) - n->width;
    if (target > bound)
      target = bound;
  }
  if (target <= n->x_loc)
    return 0;
  const int raster = plexa_node_raster(n, ctx);
  const int x = plexa_clamp_int(plexa_round_down(n->width / 2 + target, raster) - n->width / 2);
  if (x == n->x_loc)
    return 0;
  n->x_loc = x;
  plexa_coord_moved(n, ctx);
  return 1;
}

// The same two moves while the rounds run, from their flat arrays (m->fast):
// f is the node's coord_nodes index, [base, end) its level's.
int flat_spacing(const shift_memory *m, int a, int b, const plexa_graph_attrib *g) {
  return (m->node_kind[a] | m->node_kind[b]) & shift_memory::K_DUMMY ? g->xlspace : g->xspace;
}

int flat_raster(const shift_memory *m, int f, const plexa_graph_attrib *g) {
  return plexa_raster_value(m->node_kind[f] & shift_memory::K_DUMMY ? g->xlraster : g->xraster);
}

int flat_shift_left(shift_memory *m, int f, int base, int shift, plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int x0 = m->xs[f];
  int64_t target = static_cast<int64_t>(x0) + shift;
  if (f > base) {
    const int64_t bound = static_cast<int64_t>(m->xs[f - 1]) + m->ws[f - 1] + flat_spacing(m, f - 1, f, g);
    if (target < bound)
      target = bound;
  }
  if (target >= x0)
    return 0;
  const int half = m->ws[f] / 2;
  const int x = plexa_clamp_int(plexa_round_up(half + target, flat_raster(m, f, g)) - half);
  if (x == x0)
    return 0;
  m->moved_to(f, x);
  return 1;
}

int flat_shift_right(shift_memory *m, int f, int end, int shift, plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int x0 = m->xs[f];
  int64_t target = static_cast<int64_t>(x0) + shift;
  if (f + 1 < end) {
    const int64_t bound = static_cast<int64_t>(m->xs[f + 1]) - flat_spacing(m, f, f + 1, g) - m->ws[f];
    if (target > bound)
      target = bound;
  }
  if (target <= x0)
    return 0;
  const int half = m->ws[f] / 2;
  const int x = plexa_clamp_int(plexa_round_down(half + target, flat_raster(m, f, g)) - half);
  if (x == x0)
    return 0;
  m->moved_to(f, x);
  return 1;
}

} // namespace

int plexa_apply_shifts_left(int level, plexa_context *ctx) {
  plexa_node **row = plexa_level_row(ctx, level);
  const int base = ctx->levels[level].work_a;
  const int count = plexa_level_count(ctx, level);
  int moved = 0;
  if (shift_memory *m = memory_of(ctx); m && m->fast) {
    for (int f = base; f < base + count; f++) {
      const int shift = shift_at(ctx, f);
      if (shift < 0 && flat_shift_left(m, f, base, shift, ctx))
        moved = 1;
    }
    return moved;
  }
  for (int i = 0; i < count; i++) {
    const int shift = shift_at(ctx, base + i);
    if (shift < 0 && shift_node_left(row, i, shift, ctx))
      moved = 1;
  }
  return moved;
}

int plexa_apply_shifts_right(int level, plexa_context *ctx) {
  plexa_node **row = plexa_level_row(ctx, level);
  const int base = ctx->levels[level].work_a;
  const int count = plexa_level_count(ctx, level);
  int moved = 0;
  if (shift_memory *m = memory_of(ctx); m && m->fast) {
    for (int f = base + count - 1; f >= base; f--) {
      const int shift = shift_at(ctx, f);
      if (shift > 0 && flat_shift_right(m, f, base + count, shift, ctx))
        moved = 1;
    }
    return moved;
  }
  for (int i = count - 1; i >= 0; i--) {
    const int shift = shift_at(ctx, base + i);
    if (shift > 0 && shift_node_right(row, i, count, shift, ctx))
      moved = 1;
  }
  return moved;
}

namespace {

int apply_both(int level, int right_first, plexa_context *ctx) {
  int moved;
  if (right_first) {
    moved = plexa_apply_shifts_right(level, ctx);
    moved |= plexa_apply_shifts_left(level, ctx);
  } else {
    moved = plexa_apply_shifts_left(level, ctx);
    moved |= plexa_apply_shifts_right(level, ctx);
  }
  return moved;
}


// ---------------------------------------------------------------------------
// Block shifts of the pendulum method.
//
// While the blocks of a level are formed, coord_shift holds each node's
// desired shift and coord_weight a few marks per position; afterwards every
// position holds its block's shift with weight 1.

enum { BLOCK_START = 1, BLOCK_GAP = 2, BLOCK_FORCED = 4, BLOCK_FLAG = 8 };

// The sign rule of the blocks: a run of zeros joins the following negative
// run and the preceding positive run. state is 0 before the first shift and
// after zeros that follow no positive shift, 1 in a positive run, -1 in a
// negative one; returns 1 when shift v starts a new run. The rule is a
// table, read without branches (the signs follow the data): entry
// 3 * (state + 1) + (sign of v + 1) holds, in 3 bits, whether v starts a run
// (bit 2) and the next state + 1.
inline int sign_rule_starts(int v, int &state) {
  constexpr uint32_t rule = (0u << 0) | (5u << 3) | (6u << 6) |  // state -1: v < 0, v = 0, v > 0
                            (0u << 9) | (1u << 12) | (6u << 15) | // state 0
                            (4u << 18) | (2u << 21) | (2u << 24); // state 1
  const int entry = 3 * (state + 1) + (v > 0) - (v < 0) + 1;
  const uint32_t cell = (rule >> (3 * entry)) & 7;
  state = static_cast<int>(cell & 3) - 1;
  return static_cast<int>(cell >> 2);
}

// The value of the block [from, to) of a level slice: the mean of its shifts,
// or, when it holds flagged nodes (priority phase), the last flagged shift
// when their sum is at most 0, else the first non-zero flagged shift.
int64_t block_value(const int *shift, const int *mark, int from, int to) {
  int64_t sum = 0, flagged_sum = 0, last_flagged = 0, first_nonzero = 0;
  int flagged = 0, have_nonzero = 0;
  for (int i = from; i < to; i++) {
    sum += shift[i];
    if (mark[i] & BLOCK_FLAG) {
      flagged = 1;
      flagged_sum += shift[i];
      last_flagged = shift[i];
      if (!have_nonzero && shift[i] != 0) {
        first_nonzero = shift[i];
        have_nonzero = 1;
      }
    }
  }
  if (flagged)
    return flagged_sum <= 0 ? last_flagged : first_nonzero;
  return sum / (to - from);
}

int block_end(const int *mark, int from, int n) {
  int to = from + 1;
  while (to < n && !(mark[to] & BLOCK_START))
    to++;
  return to;
}

// The moves of a pendulum step on the rounds' arrays, with the settings
// they read held apart (a store into xs could otherwise be one into them):
// flat_shift_left and flat_shift_right, and the bookkeeping of moved_to
// while no move count runs and the rubberband has not started. Then a step
// that moved a node marks its whole level [base, end) as behind in the
// records and in the deviation sums, once: most nodes of a level move in
// each step, and a node marked that did not move has its record's x and
// the sums' term for its place already (write_back and the sums take them
// again unchanged).
struct flat_mover {
  shift_memory *m;
  int *xs;
  const int *ws;
  const unsigned char *kind;
  int xspace, xlspace, xraster, xlraster;
  int base, end;
  int plain; // 0: every move goes through moved_to
  int moved = 0;

  flat_mover(shift_memory *memory, const plexa_graph_attrib *g, int from, int to)
      : m(memory), xs(memory->xs), ws(memory->ws), kind(memory->node_kind), xspace(g->xspace), xlspace(g->xlspace),
        xraster(plexa_raster_value(g->xraster)), xlraster(plexa_raster_value(g->xlraster)), base(from), end(to),
        plain(!memory->moved_at && !memory->rubber) {}
  ~flat_mover() {
    if (!moved)
      return;
    m->pending = 1;
    if (!plain)
      return;
    shift_memory::set_range(m->x_pending, base, end);
    if (m->dependents_known > 0)
      for (uint64_t *bits : m->sum_dirty)
        if (bits)
          shift_memory::set_range(bits, base, end);
  }
  flat_mover(const flat_mover &) = delete;
  flat_mover &operator=(const flat_mover &) = delete;

  int spacing(int a, int b) const { return (kind[a] | kind[b]) & shift_memory::K_DUMMY ? xlspace : xspace; }
  int raster(int f) const { return kind[f] & shift_memory::K_DUMMY ? xlraster : xraster; }
  void move(int f, int x) {
    moved = 1;
    if (!plain) {
      m->moved_to(f, x);
      return;
    }
    xs[f] = x;
  }
  int left(int f, int base, int shift) {
    const int x0 = xs[f];
    int64_t target = static_cast<int64_t>(x0) + shift;
    if (f > base) {
      const int64_t bound = static_cast<int64_t>(xs[f - 1]) + ws[f - 1] + spacing(f - 1, f);
      if (target < bound)
        target = bound;
    }
    if (target >= x0)
      return 0;
    const int half = ws[f] / 2;
    const int x = plexa_clamp_int(plexa_round_up(half + target, raster(f)) - half);
    if (x == x0)
      return 0;
    move(f, x);
    return 1;
  }
  int right(int f, int end, int shift) {
    const int x0 = xs[f];
    int64_t target = static_cast<int64_t>(x0) + shift;
    if (f + 1 < end) {
      const int64_t bound = static_cast<int64_t>(xs[f + 1]) - spacing(f, f + 1) - ws[f];
      if (target > bound)
        target = bound;
    }
    if (target <= x0)
      return 0;
    const int half = ws[f] / 2;
    const int x = plexa_clamp_int(plexa_round_down(half + target, raster(f)) - half);
    if (x == x0)
      return 0;
    move(f, x);
    return 1;
  }
};

// cell_down_shift (down 1) or cell_up_shift (down 0) of node f, dividing
// with the rounds' table.
template <int down>
int64_t flat_pendulum_shift(const shift_memory *m, int f, int64_t factor, const plexa_context *ctx) {
  int64_t value = 0, weight = 0;
  const int *xs = m->xs, *around = m->around, *cell_c = m->cell_c, *cell_w = m->cell_w;
  if (factor == 1 && m->unit_weights) {
    // Every term has weight 1 (the default factors and priorities).
    const int64_t x = xs[f];
    const int from = down ? m->succ_from[f] : m->first[f], to = down ? m->near_from[f] : m->succ_from[f];
    for (int i = from; i < to; i++) {
      if (down)
        value += xs[around[i]] - x + cell_c[i];
      else
        value -= x - xs[around[i]] + cell_c[i];
    }
    weight = to - from;
  } else if (factor != 0) {
    const int64_t x = xs[f];
    if (down) {
      for (int i = m->succ_from[f], to = m->near_from[f]; i < to; i++) {
        const int64_t w = factor * cell_w[i];
        value += w * (xs[around[i]] - x + cell_c[i]);
        weight += w;
      }
    } else {
      for (int i = m->first[f], to = m->succ_from[f]; i < to; i++) {
        const int64_t w = factor * cell_w[i];
        value -= w * (x - xs[around[i]] + cell_c[i]);
        weight += w;
      }
    }
  }
  // (Near-edge cells exist exactly for a node with near-edge neighbours.)
  if (m->node_kind[f] & shift_memory::K_NEAR)
    flat_near_terms(m, ctx->coord_nodes[f], f, ctx, &value, &weight);
  return weight == 0 ? 0 : m->divide(value, weight);
}

// One level step of a pendulum pass outside the priority phase, on the
// rounds' arrays (m->fast). One walk takes the shifts, the block starts of
// the sign rule and of the gaps, and the prefix sums; then the blocks merge,
// and the moves go block by block. Every node of a block has the block's
// shift, so the rightward moves (right to left) visit only the blocks whose
// shift is positive and the leftward moves (left to right) only those whose
// shift is negative, each node in the order the passes over the whole level
// take it. The merging works on a list of the blocks: a block's value is
// the mean of its shifts (from prefix sums), a pass joins a block to the run
// left of it on the rule of form_blocks, and the passes repeat until one
// joins nothing. 1 when a node moved.
template <int down>
int flat_pendulum_level(int level, int right_first, int repeat, plexa_context *ctx, shift_memory *m) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int n = plexa_level_count(ctx, level);
  const int base = ctx->levels[level].work_a, end = base + n;
  if (!m->flags_cleared[level]) {
    // No node has a work flag outside the priority phase.
    plexa_node **row = plexa_level_row(ctx, level);
    for (int i = 0; i < n; i++)
      row[i]->dfs_num = 0;
    m->flags_cleared[level] = 1;
  }
  int64_t *sums = m->block_sums;
  int *starts = m->block_starts, *kept = m->block_kept;
  // At the positions that start a block: 1 when a gap starts it.
  int *gap = ctx->coord_weight + base;
  const int *xs = m->xs, *ws = m->ws;
  const int64_t xspace = g->xspace, twice_raster = 2 * static_cast<int64_t>(plexa_raster_value(g->xraster));
  const int64_t factor = down ? g->downfactor : g->upfactor;
  const divisions &divide = m->divide;
  // With every weight 1 the shifts come from the sums over the ends (see
  // ends_sum), taken here unless the step before was this level's in this
  // direction and they still hold.
  const int unit = factor == 1 && m->unit_weights;
  if (unit && !(repeat > 0 && m->ends_level == level && m->ends_down == down)) {
    const int *around = m->around, *cell_c = m->cell_c;
    const int *from = down ? m->succ_from : m->first, *to = down ? m->near_from : m->succ_from;
    char &own = m->ends_own_level[2 * level + down];
    if (own == 0) {
      own = 2;
      for (int f = base; f < end; f++)
        for (int i = from[f]; i < to[f]; i++)
          if (m->level_of[around[i]] == level)
            own = 1;
    }
    for (int f = base; f < end; f++) {
      int64_t sum = 0;
      for (int i = from[f]; i < to[f]; i++)
        sum += down ? static_cast<int64_t>(xs[around[i]]) + cell_c[i] : static_cast<int64_t>(xs[around[i]]) - cell_c[i];
      m->ends_sum[f - base] = sum;
      m->ends_count[f - base] = to[f] - from[f];
    }
    m->ends_level = own == 2 ? level : -1;
    m->ends_down = down;
  }
  const int64_t *ends_sum = m->ends_sum;
  const int *ends_count = m->ends_count;
  int count = 0, state = 0;
  sums[0] = 0;
  for (int i = 0; i < n; i++) {
    const int f = base + i;
    int v;
    if (unit) {
      // (Near-edge cells exist exactly for a node with near-edge neighbours.)
      int64_t value = ends_sum[i] - static_cast<int64_t>(ends_count[i]) * xs[f], weight = ends_count[i];
      if (m->node_kind[f] & shift_memory::K_NEAR)
        flat_near_terms(m, ctx->coord_nodes[f], f, ctx, &value, &weight);
      v = plexa_clamp_int(weight == 0 ? 0 : divide.positive(value, weight));
    } else {
      v = plexa_clamp_int(flat_pendulum_shift<down>(m, f, factor, ctx));
    }
    const int starts_here = sign_rule_starts(v, state) | (i == 0);
    int gapped = 0;
    if (i > 0) {
      const int64_t right_edge = static_cast<int64_t>(xs[f - 1]) + ws[f - 1];
      gapped = (right_edge + xspace < xs[f]) & (xs[f] - right_edge > twice_raster);
    }
    // Written at every position, kept where a block starts (gap is read
    // only there): without a branch on the data.
    gap[i] = gapped;
    starts[count] = i;
    count += starts_here | gapped;
    sums[i + 1] = sums[i] + v;
  }
  starts[count] = n;
  auto value_of = [&](int from, int to) { return divide.positive(sums[to] - sums[from], to - from); };
  // Merging. A pass over the blocks joins a block to the run left of it when
  // no gap starts it and its value is at most the run's (the mean of the
  // run's block values); a run of several blocks becomes one block, valued
  // by the mean of its positions' shifts. The passes repeat until one joins
  // nothing. A block that a pass left alone starts a run again in the next
  // pass when it is reached with nothing joined since a block the previous
  // pass left alone; then the block after it, if also left alone, meets the
  // same value as in the previous pass, which did not take it, and starts a
  // run too. So after the first pass only the stretches from each block a
  // pass made, up to the first block left alone that starts a run, can
  // join: a pass walks those and keeps the rest as they are.
  int *next = m->block_next, *prev = m->block_prev, *stamp = m->block_stamp;
  int64_t *val = m->block_value;
  for (int b = 0; b < count; b++) {
    next[b] = b + 1;
    prev[b] = b - 1;
    stamp[b] = 0;
    val[b] = value_of(starts[b], starts[b + 1]);
  }
  prev[count] = count - 1;
  // The first pass walks every block, left to right, and decides once per
  // block whether it joins the run and whether a run ends: both follow the
  // data, so they are taken without branches (a run that does not end keeps
  // its value and its link, a block that does not join starts a run).
  int *todo = kept, todo_count = 0;
  int *made = m->block_todo;
  int first_merged = 0;
  {
    // A block joins when its value r is at most the run's, sum / blocks
    // truncated toward zero: r * blocks <= sum for sum >= 0, and
    // r * blocks <= sum + blocks - 1 for sum < 0 (block values are ints, so
    // the products fit).
    int run = 0, made_count = 0;
    int64_t sum = val[0], blocks = 1;
    for (int b = 1; b < count; b++) {
      const int64_t r = val[b];
      const int join = !gap[starts[b]] & (r * blocks <= sum + ((blocks - 1) & (sum >> 63)));
      const int ends = !join & (blocks > 1);
      const int64_t closed = value_of(starts[run], starts[b]);
      val[run] = choose(ends, closed, val[run]);
      stamp[run] |= ends;
      made[made_count] = run;
      made_count += ends;
      next[run] = choose(join, b + 1, next[run]);
      prev[b + 1] = choose(join, run, prev[b + 1]);
      first_merged |= join;
      sum = choose(join, sum + r, r);
      blocks = choose(join, blocks + 1, int64_t{1});
      run = choose(join, run, b);
    }
    if (blocks > 1) {
      val[run] = value_of(starts[run], starts[count]);
      stamp[run] = 1;
      made[made_count++] = run;
    }
    std::swap(todo, made);
    todo_count = made_count;
  }
  // The later passes walk from each block the pass before made (todo).
  for (int pass = 2; first_merged; pass++) {
    int merged = 0, made_count = 0, t = 0, last = -1;
    int b = -1, run = -1;
    int64_t sum = 0, blocks = 0, value = 0;
    auto close = [&] {
      if (run >= 0 && blocks > 1) {
        val[run] = value_of(starts[run], starts[next[run]]);
        stamp[run] = pass;
        made[made_count++] = run;
      }
    };
    for (;;) {
      if (b < 0) {
        // The next block the previous pass made that this walk has not
        // passed; the block before it started a run of its own.
        while (t < todo_count && starts[todo[t]] <= last)
          t++;
        if (t == todo_count)
          break;
        b = todo[t++];
        run = prev[b];
        blocks = run >= 0;
        sum = value = run >= 0 ? val[run] : 0;
      }
      const int from = starts[b];
      const int64_t r = val[b];
      const int after = next[b];
      last = from;
      int joined = 0;
      if (from > 0 && !gap[from] && r <= value) {
        sum += r;
        blocks++;
        value = divide.positive(sum, blocks);
        next[run] = after;
        prev[after] = run;
        merged = joined = 1;
      } else {
        close();
        run = b;
        sum = value = r;
        blocks = 1;
      }
      if (after == count) {
        close();
        b = -1;
        last = n;
      } else if (!joined && stamp[b] != pass - 1) {
        b = -1; // a block left alone starts a run: the rest stays as it is
      } else {
        b = after;
      }
    }
    if (!merged)
      break;
    std::swap(todo, made);
    todo_count = made_count;
  }
  // The blocks' shifts, and the blocks of each sign left to right (the
  // merging's lists are free again): the passes take only those, without a
  // branch on each block's sign.
  int *positive = m->block_kept, *negative = m->block_todo, positives = 0, negatives = 0;
  for (int b = 0; b < count; b = next[b]) {
    const int v = plexa_clamp_int(val[b]);
    val[b] = v;
    positive[positives] = b;
    positives += v > 0;
    negative[negatives] = b;
    negatives += v < 0;
  }
  flat_mover mover(m, g, base, end);
  auto right_pass = [&] {
    int moved = 0;
    for (int k = positives - 1; k >= 0; k--) {
      const int b = positive[k], v = static_cast<int>(val[b]);
      for (int f = base + starts[next[b]] - 1; f >= base + starts[b]; f--)
        moved |= mover.right(f, end, v);
    }
    return moved;
  };
  auto left_pass = [&] {
    int moved = 0;
    for (int k = 0; k < negatives; k++) {
      const int b = negative[k], v = static_cast<int>(val[b]);
      for (int f = base + starts[b]; f < base + starts[next[b]]; f++)
        moved |= mover.left(f, base, v);
    }
    return moved;
  };
  int moved;
  if (right_first) {
    moved = right_pass();
    moved |= left_pass();
  } else {
    moved = left_pass();
    moved |= right_pass();
  }
  return moved;
}

// Forms the blocks of one level from the desired shifts in coord_shift
// (and work flags in coord_weight) and gives every node its block's shift.
void form_blocks(int level, int priority, plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  plexa_node **row = plexa_level_row(ctx, level);
  const int n = plexa_level_count(ctx, level);
  int *shift = ctx->coord_shift + ctx->levels[level].work_a;
  int *mark = ctx->coord_weight + ctx->levels[level].work_a;

  int state = 0;
  for (int i = 0; i < n; i++) {
    if (sign_rule_starts(shift[i], state) || i == 0)
      mark[i] |= BLOCK_START;
  }
  const int64_t xraster = plexa_raster_value(g->xraster);
  if (const shift_memory *m = memory_of(ctx); m && m->fast) {
    // The same from the flat arrays of x and width.
    const int *xs = m->xs + ctx->levels[level].work_a, *ws = m->ws + ctx->levels[level].work_a;
    for (int i = 1; i < n; i++) {
      const int64_t right_edge = static_cast<int64_t>(xs[i - 1]) + ws[i - 1];
      if (right_edge + g->xspace < xs[i] && xs[i] - right_edge > 2 * xraster)
        mark[i] |= BLOCK_GAP | BLOCK_START;
    }
  } else {
    for (int i = 1; i < n; i++) {
      const plexa_node *a = row[i - 1], *b = row[i];
      const int64_t right_edge = static_cast<int64_t>(a->x_loc) + a->width;
      if (right_edge + g->xspace < b->x_loc && b->x_loc - right_edge > 2 * xraster)
        mark[i] |= BLOCK_GAP | BLOCK_START;
    }
  }
  if (priority)
    for (int i = 0; i < n; i++)
      if ((mark[i] & BLOCK_FLAG) && shift[i] == 0) {
        mark[i] |= BLOCK_FORCED | BLOCK_START;
        if (i + 1 < n)
          mark[i + 1] |= BLOCK_FORCED | BLOCK_START;
      }

  // Merge neighbour blocks whose shifts would run into each other, until no
  // pair merges.
  for (;;) {
    int merged = 0;
    int64_t sum = 0, blocks = 0, value = 0;
    for (int from = 0; from < n;) {
      const int to = block_end(mark, from, n);
      const int64_t r = block_value(shift, mark, from, to);
      int join = from > 0 && !(mark[from] & BLOCK_GAP) && r <= value;
      if (join && priority &&
          ((mark[from] & BLOCK_FORCED) || (mark[from - 1] & BLOCK_FLAG) || (mark[from] & BLOCK_FLAG)))
        join = 0;
      if (join) {
        mark[from] &= ~BLOCK_START;
        sum += r;
        blocks++;
        value = sum / blocks;
        merged = 1;
      } else {
        sum = value = r;
        blocks = 1;
      }
      from = to;
    }
    if (!merged)
      break;
  }
  for (int from = 0; from < n;) {
    const int to = block_end(mark, from, n);
    const int value = plexa_clamp_int(block_value(shift, mark, from, to));
    for (int i = from; i < to; i++) {
      shift[i] = value;
      mark[i] = 1;
    }
    from = to;
  }
}

// One level step of a pendulum pass. 1 when a node moved.
// repeat: 0 for the first of a level's repeated steps in a pass.
int shift_level(int level, int down, int right_first, int repeat, plexa_context *ctx) {
  const int n = plexa_level_count(ctx, level);
  if (n == 0)
    return 0;
  const int priority = ctx->top_graph->priority_phase != 0;
  shift_memory *m = memory_of(ctx);
  if (!priority && m && m->fast)
    return down ? flat_pendulum_level<1>(level, right_first, repeat, ctx, m)
                : flat_pendulum_level<0>(level, right_first, repeat, ctx, m);
  plexa_node **row = plexa_level_row(ctx, level);
  int *shift = ctx->coord_shift + ctx->levels[level].work_a;
  int *mark = ctx->coord_weight + ctx->levels[level].work_a;
  const int base = ctx->levels[level].work_a;
  for (int i = 0; i < n; i++) {
    plexa_node *node = row[i];
    shift[i] = plexa_clamp_int(down ? remembered_down(node, ctx, base + i) : remembered_up(node, ctx, base + i));
    const int flagged = priority && plexa_adjacency_length(down ? node->succ : node->pred) == 1;
    node->dfs_num = flagged;
    mark[i] = flagged ? BLOCK_FLAG : 0;
  }
  form_blocks(level, priority, ctx);
  return apply_both(level, right_first, ctx);
}

int repeats(const plexa_context *ctx) { return ctx->balance_repeats < 1 ? 1 : ctx->balance_repeats; }

int balance_all(plexa_context *ctx) {
  if (!ctx->top_graph->priority_phase)
    return 0;
  for (int l = 0; l < plexa_level_total(ctx); l++)
    plexa_balance_chain_ends(l, ctx);
  return 0;
}

int up_pass(plexa_context *ctx) {
  int moved = 0;
  for (int l = 1; l < plexa_level_total(ctx); l++) {
    int flag = 1;
    for (int r = 0; r < repeats(ctx); r++, flag = !flag)
      moved |= shift_level(l, 0, flag, r, ctx);
  }
  return moved;
}

int down_pass(plexa_context *ctx) {
  int moved = 0;
  for (int l = ctx->last_level; l >= 0; l--) {
    int flag = 1;
    for (int r = 0; r < repeats(ctx); r++, flag = !flag)
      moved |= shift_level(l, 1, flag, r, ctx);
  }
  return moved;
}

int64_t room_right(const plexa_context *ctx, plexa_node **row, int i, int n) {
  if (i + 1 >= n)
    return INT_MAX;
  const plexa_node *a = row[i], *b = row[i + 1];
  return static_cast<int64_t>(b->x_loc) - (static_cast<int64_t>(a->x_loc) + a->width + plexa_node_spacing(a, b, ctx));
}

int64_t room_left(const plexa_context *ctx, plexa_node **row, int i) {
  if (i == 0)
    return INT_MAX;
  const plexa_node *a = row[i - 1], *b = row[i];
  return static_cast<int64_t>(b->x_loc) - (static_cast<int64_t>(a->x_loc) + a->width + plexa_node_spacing(a, b, ctx));
}

// The shift of a node with one edge at each end, or at one end only, that
// fits into the room beside it; 0 when none does.
int64_t chain_end_shift(const plexa_node *n, int64_t left, int64_t right, const plexa_context *ctx) {
  const int out = plexa_adjacency_length(n->succ), in = plexa_adjacency_length(n->pred);
  const int64_t d = remembered_down(n, ctx), u = remembered_up(n, ctx);
  auto fits = [&](int64_t v) { return (v >= 1 && v <= right) || (v < 0 && -v <= left); };
  if (out == 1 && in == 1) {
    if (d != 0 && u >= 1 && u <= right)
      return u;
    if (u < 0 && d != 0 && -u <= left)
      return u;
    if ((u != 0 && d > 0 && d <= right) || (d < 0 && u != 0 && -d <= left))
      return d;
    return 0;
  }
  if (out == 1 && in == 0)
    return fits(d) ? d : 0;
  if (in == 1 && out == 0)
    return fits(u) ? u : 0;
  return 0;
}

} // namespace

int plexa_pendulum_round(int dir, plexa_context *ctx) {
  int moved = 0;
  if (dir == 1) {
    moved |= up_pass(ctx);
    balance_all(ctx);
  }
  moved |= down_pass(ctx);
  balance_all(ctx);
  if (dir == 0) {
    moved |= up_pass(ctx);
    balance_all(ctx);
  }
  return moved;
}

void plexa_balance_chain_ends(int level, plexa_context *ctx) {
  const int n = plexa_level_count(ctx, level);
  plexa_node **row = plexa_level_row(ctx, level);
  const int base = ctx->levels[level].work_a;
  const shift_memory *m = memory_of(ctx);
  const int flat = m && m->fast;
  const plexa_graph_attrib *g = ctx->top_graph;
  // The room between the nodes f and f + 1 of the level, from the flat arrays.
  auto flat_room = [&](int f) {
    return static_cast<int64_t>(m->xs[f + 1]) - (static_cast<int64_t>(m->xs[f]) + m->ws[f] + flat_spacing(m, f, f + 1, g));
  };
  for (int round = 0; round < 5; round++) {
    for (int i = 0; i < n; i++) {
      const int f = base + i;
      const int64_t left = !flat ? room_left(ctx, row, i) : i == 0 ? INT_MAX : flat_room(f - 1);
      const int64_t right = !flat ? room_right(ctx, row, i, n) : i + 1 >= n ? INT_MAX : flat_room(f);
      const int64_t s = chain_end_shift(row[i], left, right, ctx);
      ctx->coord_shift[base + i] = plexa_clamp_int(s);
      ctx->coord_weight[base + i] = 1;
    }
    if (!apply_both(level, 1, ctx))
      break;
  }
}

namespace {

// A node's deviation term from the cells (m->fast): f its coord_nodes index.
[[gnu::always_inline]] inline int64_t flat_node_deviation(const shift_memory *m, int f, const plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  int64_t down = 0, up = 0, near = 0;
  const int *xs = m->xs, *around = m->around, *cell_w = m->cell_w, *cell_c = m->cell_c;
  const int64_t x = xs[f];
  const int in_from = m->first[f], out_from = m->succ_from[f], out_to = m->near_from[f];
  for (int i = out_from; i < out_to; i++)
    down += cell_w[i] * (xs[around[i]] - x + cell_c[i]);
  for (int i = in_from; i < out_from; i++)
    up += cell_w[i] * (x - xs[around[i]] + cell_c[i]);
  if (out_to < m->first[f + 1])
    flat_near_neighbours(m, ctx->coord_nodes[f], f,
                         [&](int other, const plexa_edge *e) { near += e->priority * flat_near_dx(m, f, other, ctx); });
  const int64_t d = g->downfactor * down - g->upfactor * up + g->nearfactor * near;
  return d < 0 ? -d : d;
}

// A node's deviation term, from the cells when f >= 0 and they exist.
int64_t node_deviation(const plexa_node *n, int f, const plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  int64_t down = 0, up = 0, near = 0;
  if (const shift_memory *m = f >= 0 ? memory_of(ctx) : nullptr; m && m->fast) {
    return flat_node_deviation(m, f, ctx);
  } else {
    for (const plexa_adjacency_edge *c = n->succ; c; c = c->next)
      down += c->edge->priority * plexa_edge_port_dx(c->edge);
    for (const plexa_adjacency_edge *c = n->pred; c; c = c->next)
      up += c->edge->priority * plexa_edge_port_dx(c->edge);
    if (const plexa_connection *c = n->connection) {
      if (c->left_node && c->left_edge)
        near += c->left_edge->priority * plexa_near_edge_dx(n, c->left_node, ctx);
      if (c->right_node && c->right_edge)
        near += c->right_edge->priority * plexa_near_edge_dx(n, c->right_node, ctx);
    }
  }
  const int64_t d = g->downfactor * down - g->upfactor * up + g->nearfactor * near;
  return d < 0 ? -d : d;
}

} // namespace

namespace {

// The sum of a term over every level node. While the rounds run it is kept
// up to date: only the terms of nodes that moved or whose neighbours moved
// are taken again (integers: the sum does not depend on their order). When
// more than a quarter of the nodes moved, every term is taken again, which
// costs less than finding the ones that depend on them. flat_term(f) is
// term(node f, f) from the rounds' arrays, used when they exist.
template <typename Term, typename FlatTerm>
int64_t sum_of_terms(int k, const plexa_context *ctx, Term term, FlatTerm flat_term) {
  shift_memory *m = memory_of(ctx);
  auto term_by_term = [&] {
    if (m && m->fast)
      m->write_back(); // the terms read the node records
    int64_t total = 0;
    for (int l = 0; l < plexa_level_total(ctx); l++) {
      plexa_node **row = plexa_level_row(ctx, l);
      for (int i = 0; i < plexa_level_count(ctx, l); i++)
        total += term(row[i], -1);
    }
    return total;
  };
  if (!m || !m->start_sum(k))
    return term_by_term();
  uint64_t *dirty = m->sum_dirty[k];
  int *value = m->sum_value[k];
  // A term beyond an int: the sum is no longer kept.
  auto give_up = [&] {
    m->forget_sum(k);
    m->sum_off[k] = 1;
    return term_by_term();
  };
  int dense = !m->sum_ready[k];
  if (!dense) {
    int64_t moved = 0;
    for (int w = 0; w < m->words(); w++)
      moved += __builtin_popcountll(dirty[w]);
    dense = moved > m->total / 4;
  }
  if (dense) {
    int64_t total = 0;
    for (int f = 0; f < m->total; f++) {
      const int64_t v = m->fast ? flat_term(f) : term(ctx->coord_nodes[f], f);
      if (v > INT_MAX || v < INT_MIN)
        return give_up();
      value[f] = static_cast<int>(v);
      total += v;
    }
    for (int w = 0; w < m->words(); w++)
      dirty[w] = 0;
    m->sum_total[k] = total;
    m->sum_ready[k] = 1;
    return total;
  }
  // The nodes that moved and those that depend on them.
  uint64_t *spread = m->sum_spread;
  for (int w = 0; w < m->words(); w++) {
    for (uint64_t bits = dirty[w]; bits; bits &= bits - 1) {
      const int f = w * 64 + __builtin_ctzll(bits);
      shift_memory::set_bit(spread, f);
      for (int i = m->dep_first[f]; i < m->dep_first[f + 1]; i++)
        shift_memory::set_bit(spread, m->deps[i]);
    }
    dirty[w] = 0;
  }
  int64_t total = m->sum_total[k];
  for (int w = 0; w < m->words(); w++) {
    for (uint64_t bits = spread[w]; bits; bits &= bits - 1) {
      const int f = w * 64 + __builtin_ctzll(bits);
      const int64_t v = m->fast ? flat_term(f) : term(ctx->coord_nodes[f], f);
      if (v > INT_MAX || v < INT_MIN) {
        for (int u = 0; u < m->words(); u++)
          spread[u] = 0;
        return give_up();
      }
      total += v - value[f];
      value[f] = static_cast<int>(v);
    }
    spread[w] = 0;
  }
  m->sum_total[k] = total;
  return total;
}

// A node's port deviation term from the cells (m->fast).
[[gnu::always_inline]] inline int64_t flat_port_term(const shift_memory *m, int f) {
  const int64_t x = m->x_of(f);
  int64_t d = 0;
  for (int i = m->succ_from[f]; i < m->near_from[f]; i++)
    d += m->x_of(m->around[i]) - x + m->cell_c[i];
  for (int i = m->first[f]; i < m->succ_from[f]; i++)
    d -= x - m->x_of(m->around[i]) + m->cell_c[i];
  return d < 0 ? -d : d;
}

// The terms from the cells (f >= 0), else from the edges.
int64_t port_term(const plexa_node *n, int f, const plexa_context *ctx) {
  if (const shift_memory *m = f >= 0 ? memory_of(ctx) : nullptr; m && m->fast)
    return flat_port_term(m, f);
  int64_t d = 0;
  for (const plexa_adjacency_edge *c = n->succ; c; c = c->next)
    d += plexa_edge_port_dx(c->edge);
  for (const plexa_adjacency_edge *c = n->pred; c; c = c->next)
    d -= plexa_edge_port_dx(c->edge);
  return d < 0 ? -d : d;
}

} // namespace

int plexa_deviation_improved(plexa_context *ctx) {
  const shift_memory *m = memory_of(ctx);
  const int64_t total =
      sum_of_terms(shift_memory::SUM_DEVIATION, ctx, [&](const plexa_node *n, int f) { return node_deviation(n, f, ctx); },
                   [&](int f) { return flat_node_deviation(m, f, ctx); });
  const int d = plexa_clamp_int(total);
  if (d < ctx->best_deviation) {
    ctx->best_deviation = ctx->last_deviation = d;
    ctx->deviation_stalled = 0;
    return 1;
  }
  if (d < ctx->last_deviation) {
    ctx->last_deviation = d;
    return 1;
  }
  if (ctx->deviation_stalled)
    return 0;
  ctx->deviation_stalled = 1;
  ctx->last_deviation = d;
  return 0;
}

// ---------------------------------------------------------------------------
// Rubberband.

int64_t plexa_port_deviation(const plexa_context *ctx) {
  const shift_memory *m = memory_of(ctx);
  return sum_of_terms(shift_memory::SUM_PORT_DEVIATION, ctx,
                      [&](const plexa_node *n, int f) { return port_term(n, f, ctx); },
                      [&](int f) { return flat_port_term(m, f); });
}

namespace {

// The near-edge terms of the rubberband's mean (xspace for any node kind).
void add_rubber_near_terms(const plexa_node *n, const plexa_context *ctx, int64_t *value, int64_t *weight) {
  const plexa_graph_attrib *g = ctx->top_graph;
  if (const plexa_connection *c = n->connection) {
    const plexa_node *sides[2] = {c->left_node, c->right_node};
    const plexa_edge *edges[2] = {c->left_edge, c->right_edge};
    for (int k = 0; k < 2; k++) {
      const plexa_node *m = sides[k];
      if (!m || !edges[k])
        continue;
      const int64_t w = static_cast<int64_t>(g->nearfactor) * edges[k]->priority;
      int64_t term;
      if (m->x_loc < n->x_loc)
        term = -(static_cast<int64_t>(n->x_loc) - (static_cast<int64_t>(m->x_loc) + m->width + g->xspace));
      else
        term = static_cast<int64_t>(m->x_loc) - (static_cast<int64_t>(n->x_loc) + n->width + g->xspace);
      *value += w * term;
      *weight += w;
    }
  }
}

// The same from the flat arrays (f the node's coord_nodes index).
void flat_rubber_near_terms(const shift_memory *m, const plexa_node *n, int f, const plexa_context *ctx,
                            int64_t *value, int64_t *weight) {
  const plexa_graph_attrib *g = ctx->top_graph;
  flat_near_neighbours(m, n, f, [&](int other, const plexa_edge *e) {
    const int64_t w = static_cast<int64_t>(g->nearfactor) * e->priority;
    const int64_t x = m->xs[f], mx = m->xs[other];
    const int64_t term = mx < x ? -(x - (mx + m->ws[other] + g->xspace)) : mx - (x + m->ws[f] + g->xspace);
    *value += w * term;
    *weight += w;
  });
}

// The straight-line case: n between its one predecessor p and one
// successor s; dx_in and dx_out are the port distances of its two edges.
// *ok 0 when the drawing is degenerate (then the mean applies).
int64_t centre_y(int y, int height) { return static_cast<int64_t>(y) + height / 2; }

// cn, cp, cs: the centre ys of n, p and s.
int64_t rubber_line_shift(int64_t cn, int64_t cp, int64_t cs, int64_t dx_in, int64_t dx_out, int *ok) {
  const int64_t cy = cn;
  const int64_t dy1 = cy - cp;
  const int64_t dy2 = cs - cy;
  // Levels lie strictly below each other, so dy1 + dy2 > 0; a degenerate
  // drawing falls back to the weighted mean.
  *ok = dy1 + dy2 != 0;
  return *ok ? (dx_out * dy1 - dx_in * dy2) / (dy1 + dy2) : 0;
}

// plexa_rubber_shift from the cells: the same terms.
int64_t cell_rubber_shift(const shift_memory *m, const plexa_node *n, int f, const plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int64_t x = m->x_of(f);
  const int in_from = m->first[f], out_from = m->succ_from[f], out_to = m->near_from[f];
  if (!(m->node_kind[f] & shift_memory::K_NEAR) && out_from - in_from == 1 && out_to - out_from == 1 &&
      m->cell_w[in_from] == m->cell_w[out_from] && g->downfactor == g->upfactor) {
    const int p = m->around[in_from], s = m->around[out_from];
    int64_t cn, cp, cs;
    if (m->centres_fit) {
      cn = m->cys[f];
      cp = m->cys[p];
      cs = m->cys[s];
    } else {
      cn = centre_y(m->ys[f], m->hs[f]);
      cp = centre_y(m->ys[p], m->hs[p]);
      cs = centre_y(m->ys[s], m->hs[s]);
    }
    // rubber_line_shift, dividing with the rounds' table.
    const int64_t dx_in = x - m->x_of(p) + m->cell_c[in_from], dx_out = m->x_of(s) - x + m->cell_c[out_from];
    const int64_t dy1 = cn - cp, dy2 = cs - cn;
    if (dy1 + dy2 != 0)
      return m->divide(dx_out * dy1 - dx_in * dy2, dy1 + dy2);
  }
  int64_t value = 0, weight = 0;
  for (int i = out_from; i < out_to; i++) {
    const int64_t w = static_cast<int64_t>(g->downfactor) * m->cell_w[i];
    value += w * (m->x_of(m->around[i]) - x + m->cell_c[i]);
    weight += w;
  }
  for (int i = in_from; i < out_from; i++) {
    const int64_t w = static_cast<int64_t>(g->upfactor) * m->cell_w[i];
    value -= w * (x - m->x_of(m->around[i]) + m->cell_c[i]);
    weight += w;
  }
  if (m->node_kind[f] & shift_memory::K_CONNECTION)
    flat_rubber_near_terms(m, n, f, ctx, &value, &weight);
  return mean(value, weight);
}

} // namespace

int64_t plexa_rubber_shift(const plexa_node *n, const plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const plexa_adjacency_edge *in = n->pred, *out = n->succ;
  if (!plexa_has_near_neighbors(n) && in && !in->next && out && !out->next &&
      in->edge->priority == out->edge->priority && g->downfactor == g->upfactor) {
    const plexa_edge *e1 = in->edge, *e2 = out->edge;
    int ok;
    const int64_t v = rubber_line_shift(centre_y(n->y_loc, n->height), centre_y(e1->start->y_loc, e1->start->height),
                                        centre_y(e2->end->y_loc, e2->end->height),
                                        plexa_in_port_x(e1) - plexa_out_port_x(e1),
                                        plexa_in_port_x(e2) - plexa_out_port_x(e2), &ok);
    if (ok)
      return v;
  }
  int64_t value = 0, weight = 0;
  for (const plexa_adjacency_edge *c = out; c; c = c->next) {
    const int64_t w = static_cast<int64_t>(g->downfactor) * c->edge->priority;
    value += w * plexa_edge_port_dx(c->edge);
    weight += w;
  }
  for (const plexa_adjacency_edge *c = in; c; c = c->next) {
    const int64_t w = static_cast<int64_t>(g->upfactor) * c->edge->priority;
    value -= w * plexa_edge_port_dx(c->edge);
    weight += w;
  }
  add_rubber_near_terms(n, ctx, &value, &weight);
  return mean(value, weight);
}

namespace {

// A node's place: x, y, width, height.
struct place {
  int64_t x, y, w, h;
};

place place_of(const plexa_node *n) { return {n->x_loc, n->y_loc, n->width, n->height}; }

// The shift that puts n on the line from the end e through the corner
// (cx, cy); 0 (and *ok 0) when the line is level with e.
// divide(a, b) is a / b, b != 0.
template <typename Divide>
inline int64_t line_limit(const place &n, const place &e, int64_t cx, int64_t cy, int *ok, const Divide &divide) {
  const int64_t ey = e.y, ex = e.x, ny = n.y;
  if (cy == ey) {
    *ok = 0;
    return 0;
  }
  *ok = 1;
  return divide((cy - ny) * ex - cx * (ey - ny), cy - ey) - n.x;
}

// The dummy node's shift b limited by the lines from its ends p and s past
// its neighbours nl and nr (either may be missing).
// (Inlined into each caller, so that the flat one reads only the parts of
// the places that the limits use.)
template <typename Divide>
[[gnu::always_inline]] inline int64_t dummy_limit(int64_t b, const place &n, const place &p, const place &s,
                                                  const place *nl, const place *nr, const Divide &divide) {
  const int64_t nx = n.x;
  int ok = 1;
  // Corners of the neighbours: top-right and bottom-right of the left one,
  // bottom-left and top-left of the right one.
  auto tr = [&](const place &e) { return line_limit(n, e, nl->x + nl->w, nl->y, &ok, divide); };
  auto br = [&](const place &e) { return line_limit(n, e, nl->x + nl->w, nl->y + nl->h, &ok, divide); };
  auto bl = [&](const place &e) { return line_limit(n, e, nr->x, nr->y + nr->h, &ok, divide); };
  auto tl = [&](const place &e) { return line_limit(n, e, nr->x, nr->y, &ok, divide); };
  const int64_t px = p.x, sx = s.x;

  if (px <= nx && sx <= nx) {
    if (!nl || b >= 0)
      return b;
    const int64_t near = (px > sx ? px : sx) - nx;
    const int64_t l = tr(p);
    if (!ok)
      return b;
    if (b <= l)
      b = l > 0 ? (b > near ? b : near) : l;
    if (b >= 0)
      return b;
    const int64_t l2 = br(s);
    if (!ok)
      return b;
    if (b > l2)
      return b;
    if (l2 < 1)
      return l2;
    return b > near ? b : near;
  }
  if (px >= nx && sx >= nx) {
    if (!nr || b <= 0)
      return b;
    const int64_t near = (px < sx ? px : sx) - nx;
    const int64_t r = bl(s);
    if (!ok)
      return b;
    if (b >= r)
      b = r < 0 ? (b < near ? b : near) : r;
    if (b < 1)
      return b;
    const int64_t r2 = tl(p);
    if (!ok)
      return b;
    if (b < r2)
      return b;
    if (r2 >= 0)
      return r2;
    return b < near ? b : near;
  }
  if (px < sx) {
    if (b >= 1 && nr) {
      const int64_t r = bl(s);
      if (!ok || b < r)
        return b;
      if (r >= 0)
        return r;
      return r > px - nx ? r : px - nx;
    }
    if (b < 0 && nl) {
      const int64_t l = tr(p);
      if (!ok || b > l)
        return b;
      if (l > 0)
        return l < sx - nx ? l : sx - nx;
      return l;
    }
    return b;
  }
  if (b < 0 && nl) {
    const int64_t l = br(s);
    if (!ok || b > l)
      return b;
    if (l < 1)
      return l;
    return l < px - nx ? l : px - nx;
  }
  if (b >= 1 && nr) {
    const int64_t r = tl(p);
    if (!ok || b < r)
      return b;
    if (r >= 0)
      return r;
    return r > px - nx ? r : px - nx;
  }
  return b;
}

int64_t rubber_dummy_limit(int64_t b, const plexa_node *n, const plexa_node *nl, const plexa_node *nr) {
  if (!n->pred || !n->succ)
    return b;
  const place left = nl ? place_of(nl) : place{}, right = nr ? place_of(nr) : place{};
  auto divide = [](int64_t a, int64_t d) { return a / d; };
  return dummy_limit(b, place_of(n), place_of(n->pred->edge->start), place_of(n->succ->edge->end), nl ? &left : nullptr,
                     nr ? &right : nullptr, divide);
}

// The same from the flat arrays of the rounds: f the dummy node's
// coord_nodes index, nl and nr its neighbours' (-1 none). Its first
// predecessor and successor cells hold the ends of its first edges.
place flat_place(const shift_memory *m, int f) { return {m->xs[f], m->ys[f], m->ws[f], m->hs[f]}; }

int64_t flat_dummy_limit(int64_t b, const shift_memory *m, int f, int nl, int nr) {
  // A shift of 0 stays 0, a shift left is limited only past the left
  // neighbour, one right only past the right one: only that one's place is
  // read.
  if (b == 0 || m->first[f] == m->succ_from[f] || m->succ_from[f] == m->near_from[f])
    return b;
  const place left = nl >= 0 && b < 0 ? flat_place(m, nl) : place{};
  const place right = nr >= 0 && b > 0 ? flat_place(m, nr) : place{};
  return dummy_limit(b, flat_place(m, f), flat_place(m, m->around[m->first[f]]),
                     flat_place(m, m->around[m->succ_from[f]]), nl >= 0 ? &left : nullptr, nr >= 0 ? &right : nullptr,
                     m->divide);
}

} // namespace

int64_t plexa_rubber_shift_dummy(const plexa_node *n, const plexa_node *nl, const plexa_node *nr,
                                 const plexa_context *ctx) {
  return rubber_dummy_limit(plexa_rubber_shift(n, ctx), n, nl, nr);
}

namespace {

// The rubberband's level step from its worklist: the shifts are taken again
// only where a node, a node it depends on or its NL or NR moved since the
// level's last step, and the passes look only at those positions and at the
// neighbours of the nodes they move. Every other node stands where that
// step left it, with the same shift and the same neighbours, so the same
// pass would leave it there again: the moves are those of the full step.
int rubberband_level_worklist(int level, plexa_context *ctx, shift_memory *m) {
  const int n = plexa_level_count(ctx, level);
  if (n == 0)
    return 0;
  plexa_node **row = plexa_level_row(ctx, level);
  const int base = ctx->levels[level].work_a, end = base + n;
  auto take_shift = [&](int f) {
    plexa_node *node = ctx->coord_nodes[f];
    int64_t s;
    if (m->fast) {
      // From the flat arrays: the node record is not read.
      s = cell_rubber_shift(m, node, f, ctx);
      if (!(m->node_kind[f] & shift_memory::K_ANCHOR))
        s = flat_dummy_limit(s, m, f, m->prev_anchor[f], m->next_anchor[f]);
    } else if (shift_memory::anchors_the_line(node)) {
      s = plexa_rubber_shift(node, ctx);
    } else {
      const plexa_node *nl = m->prev_anchor[f] < 0 ? nullptr : ctx->coord_nodes[m->prev_anchor[f]];
      const plexa_node *nr = m->next_anchor[f] < 0 ? nullptr : ctx->coord_nodes[m->next_anchor[f]];
      s = plexa_rubber_shift_dummy(node, nl, nr, ctx);
    }
    const int shift = plexa_clamp_int(s);
    m->level_sum[level] += static_cast<int64_t>(shift) - m->rub_shift[f];
    m->rub_shift[f] = shift;
  };
  // The marked nodes of the level, a word of marks at a time; taking a
  // shift reads and writes no mark.
  for (int w = base >> 6, last = (end - 1) >> 6; w <= last; w++) {
    uint64_t bits = m->rub_dirty[w] & shift_memory::range_mask(w, base, end);
    if (!bits)
      continue;
    m->rub_dirty[w] &= ~bits;
    m->rub_pending[w] |= bits;
    for (; bits; bits &= bits - 1)
      take_shift(w * 64 + __builtin_ctzll(bits));
  }
  m->rubber_level = level;
  auto left_pass = [&] {
    int moved = 0;
    for (int f = shift_memory::next_bit(m->rub_pending, base, end); f < end;
         f = shift_memory::next_bit(m->rub_pending, f + 1, end))
      if (m->rub_shift[f] < 0 &&
          (m->fast ? flat_shift_left(m, f, base, m->rub_shift[f], ctx)
                   : shift_node_left(row, f - base, m->rub_shift[f], ctx)))
        moved = 1;
    return moved;
  };
  auto right_pass = [&] {
    int moved = 0;
    for (int f = shift_memory::prev_bit(m->rub_pending, end - 1, base); f >= base;
         f = shift_memory::prev_bit(m->rub_pending, f - 1, base))
      if (m->rub_shift[f] > 0 &&
          (m->fast ? flat_shift_right(m, f, end, m->rub_shift[f], ctx)
                   : shift_node_right(row, f - base, n, m->rub_shift[f], ctx)))
        moved = 1;
    return moved;
  };
  int passes;
  if (m->level_sum[level] < 0) {
    passes = left_pass();
    passes += right_pass();
  } else {
    passes = right_pass();
    passes += left_pass();
  }
  m->rubber_level = -1;
  // Only the running level has pending marks.
  for (int w = base >> 6, last = (end - 1) >> 6; w <= last; w++)
    m->rub_pending[w] = 0;
  return passes;
}

} // namespace

int plexa_rubberband_level(int level, plexa_context *ctx) {
  if (shift_memory *m = memory_of(ctx); m && m->rubber)
    return rubberband_level_worklist(level, ctx, m);
  else if (m && m->fast)
    m->write_back(); // the shifts below read the node records
  const int n = plexa_level_count(ctx, level);
  if (n == 0)
    return 0;
  plexa_node **row = plexa_level_row(ctx, level);
  const int base = ctx->levels[level].work_a;
  int *shift = ctx->coord_shift + base;
  int *weight = ctx->coord_weight + base;
  auto anchors_the_line = [](const plexa_node *m) { return !plexa_is_dummy(m) || m->anchor_dummy; };
  // The nearest real node (or anchor node) right of every position, kept in
  // the weight slots until the shift of the position is set.
  for (int i = n - 1, right = -1; i >= 0; i--) {
    weight[i] = right;
    if (anchors_the_line(row[i]))
      right = i;
  }
  int64_t sum = 0;
  for (int i = 0, left = -1; i < n; i++) {
    plexa_node *node = row[i];
    int64_t s;
    if (anchors_the_line(node)) {
      s = plexa_rubber_shift(node, ctx);
    } else {
      const plexa_node *nl = left < 0 ? nullptr : row[left], *nr = weight[i] < 0 ? nullptr : row[weight[i]];
      s = plexa_rubber_shift_dummy(node, nl, nr, ctx);
    }
    if (anchors_the_line(node))
      left = i;
    shift[i] = plexa_clamp_int(s);
    weight[i] = 1;
    sum += shift[i];
  }
  int passes;
  if (sum < 0) {
    passes = plexa_apply_shifts_left(level, ctx);
    passes += plexa_apply_shifts_right(level, ctx);
  } else {
    passes = plexa_apply_shifts_right(level, ctx);
    passes += plexa_apply_shifts_left(level, ctx);
  }
  return passes;
}

// ---------------------------------------------------------------------------
// The phase.

namespace {

void clamp_spacings(plexa_graph_attrib *g) {
  if (g->yspace < 5)
    g->yspace = 5;
  if (g->xspace < 5)
    g->xspace = 5;
  if (g->xlspace < 1)
    g->xlspace = g->draw_as_spline ? g->xspace * 4 / 5 : g->xspace / 2;
}

int allocate_arrays(plexa_context *ctx) {
  int64_t total = 2;
  for (int l = 0; l < plexa_level_total(ctx); l++)
    total += plexa_level_count(ctx, l);
  std::free(ctx->coord_shift);
  std::free(ctx->coord_weight);
  ctx->coord_shift = static_cast<int *>(std::calloc(total, sizeof(int)));
  ctx->coord_weight = static_cast<int *>(std::calloc(total, sizeof(int)));
  return ctx->coord_shift && ctx->coord_weight;
}

} // namespace

int plexa_coord_prepare(plexa_context *ctx) {
  return plexa_level_index_build(ctx) && allocate_arrays(ctx);
}

namespace {

int pendulum(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  int patience = 2;
  for (int r = 1;; r++) {
    if (r - 1 >= g->pendel_max)
      break;
    if (r % 50 == 0)
      plexa_normalize_positions(ctx);
    const int moved = plexa_pendulum_round(0, ctx) | plexa_pendulum_round(1, ctx);
    if (moved && !plexa_separate_components(ctx))
      return 0;
    if (plexa_time_limit_reached(85, ctx))
      break;
    if (r >= g->pendel_min) {
      if (!moved)
        break;
      if (plexa_deviation_improved(ctx))
        patience = 2;
      else if (patience-- <= 1)
        break;
    }
  }
  return 1;
}

int rubberband(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  if (shift_memory *m = memory_of(ctx))
    m->start_rubber();
  int64_t best = plexa_port_deviation(ctx);
  int patience = 2;
  for (int r = 1;; r++) {
    if (r >= g->rubber_max)
      break;
    if (plexa_time_limit_reached(90, ctx))
      break;
    for (int l = 0; l < plexa_level_total(ctx); l++)
      plexa_rubberband_level(l, ctx);
    if (!plexa_separate_components(ctx))
      return 0;
    for (int l = plexa_level_total(ctx) - 1; l >= 0; l--)
      plexa_rubberband_level(l, ctx);
    const int64_t d = plexa_port_deviation(ctx);
    if (r < g->rubber_min)
      continue;
    if (d < best) {
      best = d;
      patience = 2;
    } else {
      patience--;
      if (d != best || patience < 1)
        break;
    }
  }
  return 1;
}

int rounds(plexa_context *ctx) { return pendulum(ctx) && (ctx->top_graph->priority_phase || rubberband(ctx)); }

thread_local int remember_rounds = 1;

} // namespace

void plexa_coord_remember_rounds(int on) { remember_rounds = on; }

void plexa_coord_count_limit(int limit) { count_limit = limit < 1 ? 1 : limit; }

int plexa_assign_coordinates(plexa_context *ctx) {
  plexa_graph_attrib *g = ctx->top_graph;
  if (!plexa_progress(ctx, PLEXA_PHASE_COORDINATES, 0))
    return 0;
  if (ctx->has_clustered_subgraphs && !plexa_insert_cluster_borders(ctx))
    return 0;
  if (!plexa_level_index_build(ctx))
    return 0;
  plexa_number_ports(0, ctx);
  plexa_coord_node_sizes(ctx);
  if (!allocate_arrays(ctx))
    return 0;
  clamp_spacings(g);
  plexa_initial_positions(ctx);

  // The rounds' memory starts before the components are found, which then
  // walks its neighbour index, and before the first separation, which then
  // records the components for every later one (and for packing): their
  // nodes are walked through the records once.
  const int segments = g->linear_segments || ctx->has_clustered_subgraphs;
  std::optional<remembering> shifts;
  if (!segments && remember_rounds)
    shifts.emplace(ctx);
  plexa_coord_flat_nodes early;
  const int have_early = shifts && shifts->flat_nodes(&early, 1);
  if (!(have_early ? plexa_find_components_flat(early, ctx) : plexa_find_components(ctx)))
    return 0;
  if (segments) {
    if (!plexa_place_linear_segments(ctx))
      return 0;
  } else {
    // With the rounds' arrays the levels are centred there, and the
    // records take x when the rounds end.
    if (have_early)
      shifts->memory.centre_levels_flat();
    else
      centre_levels(ctx);
    if (!plexa_separate_components(ctx))
      return 0;
  }
  ctx->last_deviation = ctx->best_deviation = INT_MAX;
  ctx->deviation_stalled = 0;
  if (segments) {
    if (!plexa_compact_segments(ctx))
      return 0;
  } else if (remember_rounds) {
    if (!rounds(ctx))
      return 0;
    shifts->end();
  } else if (!rounds(ctx)) {
    return 0;
  }
  if (g->straight_phase && !plexa_straight_phase(ctx))
    return 0;
  plexa_normalize_positions(ctx);
  // Alignment and packing read what the rounds knew of the level nodes
  // instead of walking their records.
  plexa_coord_flat_nodes flat;
  const int have_flat = shifts && shifts->flat_nodes(&flat);
  if (ctx->near_alignment && !(have_flat ? plexa_align_near_edges_flat(flat, ctx) : plexa_align_near_edges(ctx)))
    return 0;
  const plexa_coord_component_plan *plan = have_flat ? shifts->plan() : nullptr;
  if (!(plan ? plexa_pack_components_flat(*plan, flat.xs, ctx) : plexa_pack_components(ctx)))
    return 0;
  shifts.reset();
  if (segments)
    plexa_snap_segments(ctx);
  plexa_restore_spacing(ctx);
  plexa_spread_numbered_ports(ctx);
  return 1;
}

int plexa_assign_coordinates_free(plexa_context *ctx) {
  std::free(ctx->coord_shift);
  std::free(ctx->coord_weight);
  std::free(ctx->coord_nodes);
  ctx->coord_shift = ctx->coord_weight = nullptr;
  ctx->coord_nodes = nullptr;
  if (ctx->components)
    plexa_vcomponent_clear(ctx->components);
  return 1;
}
