// Edge finishing: edge ends, bends, kinks, straight dummy runs, direction
// codes and the graph's size.
#include "layout/edge_finish.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gdl/context.h"
#include "gdl/node_shape.h"
#include "layout/bend_index.h"
#include "layout/coords.h"
#include "layout/manhattan.h"
#include "layout/orientation.h"

namespace {

int is_side_edge(const plexa_edge *e) { return e->edge_type == 'l' || e->edge_type == 'r'; }

int is_cluster_node(const plexa_node *n) {
  return n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
}

int kind_of(const plexa_node *n) { return n->shape.kind; }

// The port x of slot `port` of `slots`, moved onto the dummy raster when
// that stays strictly inside the node.
int64_t port_x(int64_t x, int64_t w, int port, int slots, int xlraster) {
  const int64_t denominator = static_cast<int64_t>(slots) + 1;
  int64_t px = x + w * port / (denominator < 1 ? 1 : denominator);
  if (xlraster > 1 && px % xlraster != 0) {
    int64_t low = px - ((px % xlraster) + xlraster) % xlraster;
    int64_t high = low + xlraster;
    const int64_t nearer = px - low < high - px ? low : high;
    const int64_t other = nearer == low ? high : low;
    if (nearer > x && nearer < x + w)
      px = nearer;
    else if (other > x && other < x + w)
      px = other;
  }
  return px;
}

} // namespace

// ---------------------------------------------------------------------------
// Edge ends.

void plexa_fit_ports_to_shape(plexa_node *n, int x, int y, int w, int h) {
  const int kind = kind_of(n);
  const int oval = kind == PLEXA_SHAPE_CIRCLE || kind == PLEXA_SHAPE_ELLIPSE;
  const int pointed = kind == PLEXA_SHAPE_RHOMB || kind == PLEXA_SHAPE_TRIANGLE;
  // A shape without extent has no outline to fit to.
  if ((!oval && !pointed) || w < 1 || h < 1)
    return;
  auto oval_offset = [&](int64_t dx) {
    const double hh = static_cast<double>(h) * h;
    const double off = static_cast<double>(dx - w / 2);
    double arg = hh / 4 - hh / (static_cast<double>(w) * w) * off * off;
    if (arg < 0)
      arg = 0;
    return static_cast<int64_t>(std::sqrt(arg));
  };
  // The distance of dx from the tip. At dx = w / 2 of an odd width the
  // second form gives -1, which would put the end outside the outline (by
  // 2 * h / w); the tip itself is the nearest point there.
  auto pointed_d = [&](int64_t dx) -> int64_t {
    const int64_t d = dx < w / 2 ? (w + 1) / 2 - dx : dx + (-w - 1) / 2;
    return d < 0 ? 0 : d;
  };
  for (plexa_adjacency_edge *c = n->pred; c; c = c->next) {
    plexa_edge *e = c->edge;
    if (is_side_edge(e))
      continue;
    const int64_t dx = static_cast<int64_t>(e->end_x_loc) - x;
    int64_t ey;
    if (oval)
      ey = static_cast<int64_t>(y) + h / 2 - oval_offset(dx);
    else {
      const int64_t t = pointed_d(dx) * h / w;
      // At the left corner of an odd width d is half a unit more than the
      // distance from the tip, and a triangle's 2t reaches past its base by
      // about h / w: the corner on the base is the outline there.
      ey = kind == PLEXA_SHAPE_RHOMB ? y + t : y + std::min<int64_t>(2 * t, h);
    }
    e->end_y_loc = e->bend_bot_y_loc = plexa_clamp_int(ey);
  }
  if (kind == PLEXA_SHAPE_TRIANGLE)
    return;
  for (plexa_adjacency_edge *c = n->succ; c; c = c->next) {
    plexa_edge *e = c->edge;
    if (is_side_edge(e))
      continue;
    const int64_t dx = static_cast<int64_t>(e->start_x_loc) - x;
    int64_t sy;
    if (oval)
      sy = static_cast<int64_t>(y) + h - (h / 2 - oval_offset(dx));
    else
      sy = static_cast<int64_t>(y) + h - pointed_d(dx) * h / w;
    e->start_y_loc = e->bend_top_y_loc = plexa_clamp_int(sy);
  }
}

void plexa_place_node_ports(plexa_node *n, int set_x, int set_y, plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int plain = n->dummy_node && !n->anchor_dummy;
  const int64_t x = n->x_loc, y = n->y_loc;
  const int w = plain ? 0 : n->width, h = plain ? 0 : n->height;
  if (plain && !n->connection) {
    // A bend point without extent: every port, side ports and rastered
    // ones alike, is the point itself (a slot strictly inside a width of 0
    // does not exist), and there is no outline to fit.
    for (plexa_adjacency_edge *c = n->succ; c; c = c->next) {
      plexa_edge *e = c->edge;
      if (set_x)
        e->start_x_loc = e->bend_top_x_loc = n->x_loc;
      if (set_y)
        e->start_y_loc = e->bend_top_y_loc = n->y_loc;
    }
    for (plexa_adjacency_edge *c = n->pred; c; c = c->next) {
      plexa_edge *e = c->edge;
      if (set_x)
        e->end_x_loc = e->bend_bot_x_loc = n->x_loc;
      if (set_y)
        e->end_y_loc = e->bend_bot_y_loc = n->y_loc;
    }
    return;
  }
  const int kind = kind_of(n);
  const int inset =
      kind == PLEXA_SHAPE_TRIANGLE || kind == PLEXA_SHAPE_TRAPEZE || kind == PLEXA_SHAPE_UPTRAPEZE ? w / 4 : 0;
  const int xl = plexa_raster_value(g->xlraster);
  for (plexa_adjacency_edge *c = n->succ; c; c = c->next) {
    plexa_edge *e = c->edge;
    if (set_x) {
      int64_t px;
      if (e->edge_type == 'l')
        px = x + inset;
      else if (e->edge_type == 'r')
        px = x + w - inset;
      else
        px = port_x(x, w, e->weight_successor, n->weight_successor, xl);
      e->start_x_loc = e->bend_top_x_loc = plexa_clamp_int(px);
    }
    if (set_y)
      e->start_y_loc = e->bend_top_y_loc = plexa_clamp_int(is_side_edge(e) ? y + h / 2 : y + h);
  }
  for (plexa_adjacency_edge *c = n->pred; c; c = c->next) {
    plexa_edge *e = c->edge;
    if (set_x) {
      int64_t px;
      if (e->edge_type == 'l')
        px = x + w - inset;
      else if (e->edge_type == 'r')
        px = x + inset;
      else
        px = port_x(x, w, e->weight_predecessor, n->weight_predecessor, xl);
      e->end_x_loc = e->bend_bot_x_loc = plexa_clamp_int(px);
    }
    if (set_y)
      e->end_y_loc = e->bend_bot_y_loc = plexa_clamp_int(is_side_edge(e) ? y + h / 2 : y);
  }
  if (const plexa_connection *conn = n->connection) {
    plexa_edge *edges[2] = {conn->left_edge, conn->right_edge};
    for (plexa_edge *e : edges) {
      if (!e)
        continue;
      const int ends_here = e->end == n;
      const plexa_node *other = ends_here ? e->start : e->end;
      const int mx = plexa_clamp_int(n->x_loc > other->x_loc ? x + inset : x + w - inset);
      const int my = plexa_clamp_int(y + h / 2);
      if (ends_here) {
        if (set_x)
          e->end_x_loc = e->bend_bot_x_loc = mx;
        if (set_y)
          e->end_y_loc = e->bend_bot_y_loc = my;
      } else {
        if (set_x)
          e->start_x_loc = e->bend_top_x_loc = mx;
        if (set_y)
          e->start_y_loc = e->bend_top_y_loc = my;
      }
      if (plain && set_y) {
        if (plexa_edge *o = plexa_other_adjacent_edge(n, e, 0)) {
          if (o->end == n)
            o->end_y_loc = o->bend_bot_y_loc = my;
          else
            o->start_y_loc = o->bend_top_y_loc = my;
        }
      }
    }
  }
  if (!is_cluster_node(n))
    plexa_fit_ports_to_shape(n, n->x_loc, n->y_loc, w, h);
}

void plexa_level_near_edge_ends(plexa_node *n) {
  const plexa_connection *conn = n->connection;
  if (!conn)
    return;
  plexa_edge *edges[2] = {conn->left_edge, conn->right_edge};
  const int64_t top = n->y_loc, bottom = static_cast<int64_t>(n->y_loc) + n->height;
  for (plexa_edge *e : edges) {
    if (!e || e->start_y_loc == e->end_y_loc)
      continue;
    if (e->start == n && e->end_y_loc > top && e->end_y_loc < bottom)
      e->start_y_loc = e->bend_top_y_loc = e->end_y_loc;
    else if (e->end == n && e->start_y_loc > top && e->start_y_loc < bottom)
      e->end_y_loc = e->bend_bot_y_loc = e->start_y_loc;
  }
}

void plexa_place_edge_ends(plexa_context *ctx) {
  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  if (ctx->exact_clipping) {
    for (plexa_node *first : lists)
      for (plexa_node *n = first; n; n = n->next) {
        if (const plexa_connection *conn = n->connection) {
          plexa_edge *edges[2] = {conn->left_edge, conn->right_edge};
          for (plexa_edge *e : edges)
            if (e)
              plexa_clip_edge_end(e, e->start == n);
        }
        plexa_clip_node_edges(n);
      }
    return;
  }
  for (plexa_node *first : lists)
    for (plexa_node *n = first; n; n = n->next)
      plexa_place_node_ports(n, 1, 1, ctx);
  if (ctx->top_graph->node_alignment == 1)
    for (plexa_node *n = ctx->node_list; n; n = n->next)
      if (kind_of(n) == PLEXA_SHAPE_RHOMB)
        plexa_level_near_edge_ends(n);
}

// ---------------------------------------------------------------------------
// Bends.

int plexa_lowest_upper_bend(const plexa_edge *e, plexa_context *ctx) { return plexa_bend_walk(e, 1, ctx); }

int plexa_highest_lower_bend(const plexa_edge *e, plexa_context *ctx) { return plexa_bend_walk(e, 0, ctx); }

namespace {

// The walks over a whole row load the row's node records and their
// outermost edges one after another, each a miss of its own; these ask for
// them ahead, in two steps (a node's edges are known once its record has
// come): the records of the node `row_ahead` positions on, the edges of the
// one half as far.
constexpr int row_ahead = 16;

void prefetch_node(plexa_node *const *row, int j, int n) {
  if (j >= n)
    return;
  const plexa_node *v = row[j];
  __builtin_prefetch(&v->width);
  __builtin_prefetch(&v->x_loc);
  __builtin_prefetch(&v->border_mark);
  __builtin_prefetch(&v->succ);
}

// upper: the edges toward the level below (successors), else above.
void prefetch_edges(plexa_node *const *row, int j, int n, int upper) {
  if (j >= n)
    return;
  const plexa_node *v = row[j];
  const plexa_edge *a = upper ? v->succ_left : v->pred_left, *b = upper ? v->succ_right : v->pred_right;
  const plexa_adjacency_edge *c = upper ? v->succ : v->pred;
  // An edge's points and, in another line, its arrow sizes (the clearance
  // of its bend limit).
  if (a) {
    __builtin_prefetch(a);
    __builtin_prefetch(&a->arrow_size);
  }
  if (b && b != a) {
    __builtin_prefetch(b);
    __builtin_prefetch(&b->arrow_size);
  }
  if (c)
    __builtin_prefetch(c);
}

void prefetch_row(plexa_node *const *row, int i, int n, int upper) {
  prefetch_node(row, i + row_ahead, n);
  prefetch_edges(row, i + row_ahead / 2, n, upper);
}

// A dummy that two edges leave, or two edges enter, and nothing else: the
// meeting point of a detour.
int is_detour_dummy(const plexa_node *d) {
  if (!d->dummy_node || d->anchor_dummy)
    return 0;
  const plexa_adjacency_edge *out = d->succ, *in = d->pred;
  return (!in && out && out->next && !out->next->next) || (!out && in && in->next && !in->next->next);
}

// Detour dummies of a level: the meeting point of two edges that leave (or
// enter) the dummy goes to the level's bottom (or top). 1 when a y changed.
// at (or NULL): the positions of the level's detour dummies in row order,
// count of them, where the caller keeps them.
int place_detour_dummies(plexa_context *ctx, int level, int64_t top, int64_t bottom, const int *at = nullptr,
                         int count = 0) {
  plexa_node **row = plexa_level_row(ctx, level);
  int changed = 0;
  const int n = at ? count : plexa_level_count(ctx, level);
  for (int k = 0; k < n; k++) {
    plexa_node *d = row[at ? at[k] : k];
    if (!d->dummy_node || d->anchor_dummy)
      continue;
    const plexa_adjacency_edge *out = d->succ, *in = d->pred;
    if (!in && out && out->next && !out->next->next) {
      const int y = plexa_clamp_int(bottom);
      changed |= d->y_loc != y;
      d->y_loc = y;
      for (const plexa_adjacency_edge *c = out; c; c = c->next) {
        changed |= c->edge->start_y_loc != y || c->edge->bend_top_y_loc != y;
        c->edge->start_y_loc = c->edge->bend_top_y_loc = y;
      }
    } else if (!out && in && in->next && !in->next->next) {
      const int y = plexa_clamp_int(top);
      changed |= d->y_loc != y;
      d->y_loc = y;
      for (const plexa_adjacency_edge *c = in; c; c = c->next) {
        changed |= c->edge->end_y_loc != y || c->edge->bend_bot_y_loc != y;
        c->edge->end_y_loc = c->edge->bend_bot_y_loc = y;
      }
    }
  }
  return changed;
}

// The top and bottom of a level's nodes, and in the same walk those of its
// nodes that are drawn as boxes (not the bend points of long edges); INT_MAX
// and INT_MIN without such nodes.
void row_extents(plexa_context *ctx, int level, int64_t *top, int64_t *bottom, int *box_top, int *box_bottom) {
  plexa_node **row = plexa_level_row(ctx, level);
  *top = INT_MAX;
  *bottom = INT_MIN;
  *box_top = INT_MAX;
  *box_bottom = INT_MIN;
  const int count = plexa_level_count(ctx, level);
  for (int i = 0; i < count; i++) {
    prefetch_node(row, i + row_ahead, count);
    const plexa_node *k = row[i];
    const int64_t end = static_cast<int64_t>(k->y_loc) + k->height;
    if (k->y_loc < *top)
      *top = k->y_loc;
    if (end > *bottom)
      *bottom = end;
    if (!k->dummy_node || k->anchor_dummy) {
      *box_bottom = plexa_clamp_int(std::max<int64_t>(*box_bottom, end));
      *box_top = std::min(*box_top, k->y_loc);
    }
  }
}

// Bit arrays: a bit per coord_nodes index.
inline int bit_of(const uint64_t *bits, size_t i) { return static_cast<int>((bits[i >> 6] >> (i & 63)) & 1); }
inline void bit_set(uint64_t *bits, size_t i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }
inline void bit_put(uint64_t *bits, size_t i, int on) {
  const uint64_t mask = uint64_t{1} << (i & 63);
  bits[i >> 6] = (bits[i >> 6] & ~mask) | ((uint64_t{0} - static_cast<uint64_t>(on != 0)) & mask);
}
// Clears bits from to from + n - 1.
void bits_clear(uint64_t *bits, size_t from, size_t n) {
  if (n == 0)
    return;
  const size_t end = from + n, first = from >> 6, last = (end - 1) >> 6;
  const uint64_t head = ~uint64_t{0} << (from & 63), tail = ~uint64_t{0} >> (63 - ((end - 1) & 63));
  if (first == last) {
    bits[first] &= ~(head & tail);
    return;
  }
  bits[first] &= ~head;
  for (size_t w = first + 1; w < last; w++)
    bits[w] = 0;
  bits[last] &= ~tail;
}

// Whether the bend and straightening rounds of this thread's layouts keep
// track of what changed (plexa_edge_finish_track_changes).
thread_local int track_changes = 1;


// What a bend round of a gap must look at again. A node's visit sets the
// bends of its edges from the bend limits of its outermost edges and from
// the other bends of its edges; a bend limit depends on the edge's ends and
// other bend (whose x stays, whose y the other level's half of a round may
// move) and on the bends of the outermost edges of the nodes its slanted
// piece passes: a range of positions of the node's level, fixed while the
// rounds run (no x changes). A visit whose inputs did not change since the
// node's last visit changes nothing, so the node is left out. Every change
// of a node's bends takes the next number of a clock into the node's stamp;
// a node is visited again when a stamp in the ranges of its outermost edges,
// or a stamp of a node at the other end of one of its edges, is newer than
// its last visit.
// What the bend rounds of one plexa_finish_edges keep from one
// plexa_place_bends call to the next. Levels, positions and edge lists do not
// change while the edges are finished (until dummy runs merge, after the last
// call), nor do the xs between two straightening calls.
//
// - The positions of the other ends of the level nodes' edges, as the
//   revisit test below reads them (-1 for an end outside the gap's other
//   row): taken at a node's first visit. Side 0 holds a node's successor
//   ends, side 1 its predecessor ends, by coord_nodes index; ends_ok 0 when
//   they could not be kept (the test then reads the edges).
// - By coord_nodes index: the node's sides and, for each side of the gaps
//   (0: as the upper level, 1: as the lower), whether it has edges into the
//   gap and the ranges of its outermost edges, as the rounds took them.
// - A gap whose rounds settled is a fixed point of every visit: a node whose
//   inputs are the same when the next call reaches the gap changes nothing
//   in its first round, as in a later round of one call. So that call visits
//   at first only the nodes marked as changed since (kink removal, detour
//   placement: `changed`), the nodes whose ranges hold one, and the nodes
//   with an end outside the other row; the others count as visited before
//   the round. A gap is forgotten (`valid` 0) when a node of its rows may
//   have moved sideways (the straightening), when its detour dummies moved,
//   when its rounds did not settle, or when its limits of the level boxes
//   differ.
struct bend_memory {
  int *from[2] = {nullptr, nullptr}, *count[2] = {nullptr, nullptr}; // count -1: not taken yet
  int *ends = nullptr;
  int used = 0, capacity = 0, ends_ok = 0;
  int all = 0, gaps = 0;
  int *range[2] = {nullptr, nullptr}; // two by coord_nodes index (walk_code)
  int *left = nullptr;
  int64_t *right = nullptr;
  // By coord_nodes index and side: the node's own edges into the gap
  // changed (changed), or the points other edges' slanted pieces must clear
  // at it (passed).
  uint64_t *has[2] = {nullptr, nullptr}, *changed[2] = {nullptr, nullptr}, *passed[2] = {nullptr, nullptr}; // bits
  struct gap {
    int valid = 0, box_bottom = 0, box_next_top = 0, sorted[2] = {0, 0};
  };
  gap *gap_of = nullptr; // by upper level
  // Every change of a height of an edge point (bend rounds, detour dummies,
  // kinks) counts one; between the calls of the phase only these move
  // heights, the straightening moves xs only. A level whose kink pass found
  // no dummy whose heights ask for a move keeps the count it saw
  // (kinks_quiet, else -1): while the count stays, its next pass would find
  // none again, and is left out.
  int64_t height_changes = 0;
  int64_t *kinks_quiet = nullptr; // by level
  // By level: the extents of row_extents as last taken (node heights and
  // ys do not change between the calls but by the detour dummies, which
  // drop a level's extents when they move), and the positions of the
  // level's detour dummies (in `detours`, from detour_from; -1 not taken).
  struct extent {
    int64_t top, bottom;
    int box_top, box_bottom, valid;
  };
  extent *extents = nullptr;
  int *detour_from = nullptr, *detour_count = nullptr;
  int *detours = nullptr;
  int detours_used = 0, detours_capacity = 0;
  int ok = 0;
  const plexa_context *ctx = nullptr;

  explicit bend_memory(const plexa_context *c) : ctx(c) {
    const int levels = plexa_level_total(ctx);
    if (!track_changes || levels < 1)
      return;
    all = ctx->levels[levels - 1].work_a + plexa_level_count(ctx, levels - 1);
    gaps = levels;
    const size_t n = static_cast<size_t>(all > 0 ? all : 1);
    left = static_cast<int *>(std::malloc(n * sizeof(int)));
    right = static_cast<int64_t *>(std::malloc(n * sizeof(int64_t)));
    gap_of = static_cast<gap *>(std::calloc(static_cast<size_t>(gaps), sizeof(gap)));
    kinks_quiet = static_cast<int64_t *>(std::malloc(static_cast<size_t>(gaps) * sizeof(int64_t)));
    extents = static_cast<extent *>(std::calloc(static_cast<size_t>(gaps), sizeof(extent)));
    detour_from = static_cast<int *>(std::malloc(static_cast<size_t>(gaps) * sizeof(int)));
    detour_count = static_cast<int *>(std::malloc(static_cast<size_t>(gaps) * sizeof(int)));
    if (!left || !right || !gap_of || !kinks_quiet || !extents || !detour_from || !detour_count)
      return;
    std::fill_n(kinks_quiet, gaps, int64_t{-1});
    std::fill_n(detour_from, gaps, -1);
    for (int s = 0; s < 2; s++) {
      from[s] = static_cast<int *>(std::malloc(n * sizeof(int)));
      count[s] = static_cast<int *>(std::malloc(n * sizeof(int)));
      range[s] = static_cast<int *>(std::malloc(2 * n * sizeof(int)));
      const size_t words = (n + 63) / 64;
      has[s] = static_cast<uint64_t *>(std::calloc(words, sizeof(uint64_t)));
      changed[s] = static_cast<uint64_t *>(std::calloc(words, sizeof(uint64_t)));
      passed[s] = static_cast<uint64_t *>(std::calloc(words, sizeof(uint64_t)));
      if (!from[s] || !count[s] || !range[s] || !has[s] || !changed[s] || !passed[s])
        return;
      for (size_t i = 0; i < n; i++)
        count[s][i] = -1;
    }
    ok = ends_ok = 1;
  }
  ~bend_memory() {
    for (int s = 0; s < 2; s++) {
      std::free(from[s]);
      std::free(count[s]);
      std::free(range[s]);
      std::free(has[s]);
      std::free(changed[s]);
      std::free(passed[s]);
    }
    std::free(ends);
    std::free(left);
    std::free(right);
    std::free(gap_of);
    std::free(kinks_quiet);
    std::free(extents);
    std::free(detour_from);
    std::free(detour_count);
    std::free(detours);
  }
  // The extents of a level, kept from the last time they were taken.
  void extents_of(plexa_context *c, int level, int64_t *top, int64_t *bottom, int *box_top, int *box_bottom) {
    extent &x = extents[level];
    if (!x.valid) {
      row_extents(c, level, &x.top, &x.bottom, &x.box_top, &x.box_bottom);
      x.valid = 1;
    }
    *top = x.top;
    *bottom = x.bottom;
    *box_top = x.box_top;
    *box_bottom = x.box_bottom;
  }
  // The positions of the level's detour dummies, taken at the first call;
  // NULL when they could not be kept.
  const int *detours_of(const plexa_context *c, int level, int *n) {
    if (detour_from[level] < 0) {
      plexa_node **row = plexa_level_row(c, level);
      const int from = detours_used;
      for (int i = 0; i < plexa_level_count(c, level); i++) {
        if (!is_detour_dummy(row[i]))
          continue;
        if (detours_used == detours_capacity) {
          const int grown_capacity = detours_capacity ? 2 * detours_capacity : 256;
          int *grown = static_cast<int *>(std::realloc(detours, static_cast<size_t>(grown_capacity) * sizeof(int)));
          if (!grown) {
            detours_used = from;
            return nullptr;
          }
          detours = grown;
          detours_capacity = grown_capacity;
        }
        detours[detours_used++] = i;
      }
      detour_from[level] = from;
      detour_count[level] = detours_used - from;
    }
    *n = detour_count[level];
    return detours + detour_from[level];
  }
  bend_memory(const bend_memory &) = delete;
  bend_memory &operator=(const bend_memory &) = delete;

  // Room for `size` ends before the first is taken (the number of cells
  // of the level nodes' lists, when known).
  void reserve(int64_t size) {
    if (!ok || ends || size <= 0 || size > INT_MAX)
      return;
    ends = static_cast<int *>(std::malloc(static_cast<size_t>(size) * sizeof(int)));
    capacity = ends ? static_cast<int>(size) : 0;
  }
  int add(int position) {
    if (used == capacity) {
      if (capacity > INT_MAX / 2) {
        ends_ok = 0;
        return 0;
      }
      const int grown_capacity = capacity ? 2 * capacity : 1024;
      int *grown = static_cast<int *>(std::realloc(ends, static_cast<size_t>(grown_capacity) * sizeof(int)));
      if (!grown) {
        ends_ok = 0;
        return 0;
      }
      ends = grown;
      capacity = grown_capacity;
    }
    ends[used++] = position;
    return 1;
  }

  void forget(int l) {
    if (ok && l >= 0 && l < gaps)
      gap_of[l].valid = 0;
  }
  void forget_all() {
    if (ok)
      for (int l = 0; l < gaps; l++)
        gap_of[l].valid = 0;
  }
  // The coord_nodes index of a level node, -1 for one outside the level
  // index (whose gaps are all forgotten: no mark could reach them).
  int index_of(const plexa_node *v) {
    if (v->depth < 0 || v->depth >= plexa_level_total(ctx) || v->position < 0 ||
        v->position >= plexa_level_count(ctx, v->depth) || ctx->coord_nodes[plexa_level_flat(ctx, v)] != v) {
      forget_all();
      return -1;
    }
    return plexa_level_flat(ctx, v);
  }
  // The points of e changed: its start's edges into the gap below it and
  // its end's edges into the gap above it.
  void edge_changed(const plexa_edge *e) {
    if (!ok)
      return;
    const int a = index_of(e->start), b = index_of(e->end);
    if (a >= 0)
      bit_set(changed[0], static_cast<size_t>(a));
    if (b >= 0)
      bit_set(changed[1], static_cast<size_t>(b));
  }
  // What a slanted piece passing v must clear besides v's box (which the
  // kink removal does not move): the bend of its outermost edge on each
  // side (side 0: successor edges, as the upper level of a gap; 1:
  // predecessor edges), as plexa_bend_walk reads it.
  struct clearance {
    int v[6];
    bool operator!=(const clearance &o) const {
      for (int k = 0; k < 6; k++)
        if (v[k] != o.v[k])
          return true;
      return false;
    }
  };
  static clearance clearance_of(const plexa_node *n, int s) {
    clearance c{};
    const plexa_edge *outer[2] = {s == 0 ? n->succ_left : n->pred_left, s == 0 ? n->succ_right : n->pred_right};
    for (int k = 0; k < 2; k++) {
      const plexa_edge *f = outer[k];
      if (!f)
        continue;
      c.v[3 * k] = s == 0 ? f->bend_top_x_loc : f->bend_bot_x_loc;
      c.v[3 * k + 1] = s == 0 ? f->bend_top_y_loc : f->bend_bot_y_loc;
      c.v[3 * k + 2] = s == 0 ? f->start_y_loc : f->end_y_loc;
    }
    return c;
  }
  void passed_changed(const plexa_node *v, int s) {
    if (!ok)
      return;
    const int i = index_of(v);
    if (i >= 0)
      bit_set(passed[s], static_cast<size_t>(i));
  }
  // A plain dummy of the level, at coord_nodes index `at`, moved sideways
  // (or its edges' inner ends changed): its box now runs from x to
  // right_side. Its edges' points changed, and every point of it that a
  // slanted piece passing it clears, in both its gaps; its sides are taken
  // into the rows the gaps kept. The walk ranges of the other nodes of its
  // row are those kept unless it stood in one or just beyond its end (the
  // first node a walk stops at): while the row stands left to right the
  // searches give the same positions otherwise. A gap whose row no longer
  // stands left to right around it is forgotten.
  void moved_sideways(int at, int level, const plexa_edge *e1, const plexa_edge *e2, int x, int64_t right_side) {
    if (!ok)
      return;
    edge_changed(e1);
    edge_changed(e2);
    bit_set(passed[0], static_cast<size_t>(at));
    bit_set(passed[1], static_cast<size_t>(at));
    left[at] = x;
    right[at] = right_side;
    const int first = ctx->levels[level].work_a, last = first + plexa_level_count(ctx, level) - 1;
    const int ordered = (at == first || (left[at - 1] <= left[at] && right[at - 1] <= right[at])) &&
                        (at == last || (left[at] <= left[at + 1] && right[at] <= right[at + 1]));
    if (!ordered) {
      forget(level - 1);
      forget(level);
    }
  }
};

struct gap_side {
  int count = 0, leaves = 0;
  int64_t *stamp = nullptr;   // by position: clock of the node's last change, 0 none
  int64_t *tree = nullptr;    // maxima of stamp over ranges of positions (2 * leaves)
  int64_t *visited = nullptr; // by position: clock at the node's last visit, -1 none
  int *range = nullptr;       // by position: the ranges of its two outermost edges (walk_code)
  int sorted = 0;             // positions run left to right (both sides): ranges by binary search
  int *left = nullptr;        // by position: the node's x (no x changes while the rounds run)
  int64_t *right = nullptr;   // by position: its x + width
  uint64_t *has = nullptr; // bits by coord_nodes index (from base on): the node has edges into the gap
                           // (successors above, predecessors below)
  // The other ends of the nodes' edges, from their first visit: the row's
  // nodes are those of `store` from coord_nodes index `base` on.
  bend_memory *store = nullptr;
  int base = 0;
  int *changed_before = nullptr; // by position, count + 1: nodes marked changed before it

  void clear(int n) {
    count = n;
    leaves = 1;
    while (leaves < n)
      leaves *= 2;
    for (int i = 0; i < n; i++) {
      stamp[i] = 0;
      visited[i] = -1;
    }
    for (int i = 0; i < 2 * leaves; i++)
      tree[i] = 0;
  }
  void touch(int i, int64_t clock) {
    stamp[i] = clock;
    for (int t = i + leaves; t >= 1; t /= 2)
      tree[t] = clock;
  }
  // The newest stamp of the row (0 for none): no range holds a newer one.
  int64_t newest_of_all() const { return tree[1]; }
  // The newest stamp of positions lo to hi (0 for an empty range).
  int64_t newest(int lo, int hi) const {
    int64_t m = 0;
    if (lo < 0)
      lo = 0;
    if (hi > count - 1)
      hi = count - 1;
    if (lo > hi)
      return 0;
    for (int a = lo + leaves, b = hi + leaves + 1; a < b; a /= 2, b /= 2) {
      if (a & 1)
        m = std::max(m, tree[a++]);
      if (b & 1)
        m = std::max(m, tree[--b]);
    }
    return m;
  }
};

struct gap_plan {
  gap_side side[2]; // 0: the gap's upper level, 1: its lower level
  int width = 0;
  int64_t clock = 0;
  int ok = 0;

  explicit gap_plan(int w) : width(w) {
    if (!track_changes)
      return;
    int leaves = 1;
    while (leaves < w)
      leaves *= 2;
    const size_t n = static_cast<size_t>(w > 0 ? w : 1);
    ok = 1;
    for (gap_side &g : side) {
      g.stamp = static_cast<int64_t *>(std::malloc(n * sizeof(int64_t)));
      g.tree = static_cast<int64_t *>(std::malloc(2 * static_cast<size_t>(leaves) * sizeof(int64_t)));
      g.visited = static_cast<int64_t *>(std::malloc(n * sizeof(int64_t)));
      g.changed_before = static_cast<int *>(std::malloc((n + 1) * sizeof(int)));
      if (!g.stamp || !g.tree || !g.visited || !g.changed_before)
        ok = 0;
    }
  }
  ~gap_plan() {
    for (gap_side &g : side) {
      std::free(g.stamp);
      std::free(g.tree);
      std::free(g.visited);
      std::free(g.changed_before);
    }
  }
  gap_plan(const gap_plan &) = delete;
  gap_plan &operator=(const gap_plan &) = delete;
};

// The bend indexes of the two levels of a gap, and what its rounds revisit.
struct gap_indexes {
  plexa_bend_index upper, lower;
  gap_plan *plan = nullptr;
  bend_memory *ends = nullptr;
};

// Takes the sides of the row's nodes into g, and whether they have edges
// into the gap (upper: successors); 1 when they run left to right: left and
// right sides both non-decreasing by position.
int row_sorted(plexa_node *const *row, int n, int upper, gap_side *g) {
  int sorted = 1;
  for (int i = 0; i < n; i++) {
    prefetch_node(row, i + row_ahead, n);
    bit_put(g->has, static_cast<size_t>(g->base + i), (upper ? row[i]->succ : row[i]->pred) != nullptr);
    g->left[i] = row[i]->x_loc;
    g->right[i] = static_cast<int64_t>(row[i]->x_loc) + row[i]->width;
    if (i > 0 && (g->left[i] < g->left[i - 1] || g->right[i] < g->right[i - 1]))
      sorted = 0;
  }
  return sorted;
}

// A walk range of the node at position p of a row of n in one int: every
// range walk_range gives either runs from p + 1 rightward or ends at p - 1,
// or is one of two fixed ones, so its length and direction say it all.
// Codes: -1 the empty range 1..0, -2 the whole row, 2 * length for p + 1 to
// p + length, 2 * length + 1 for p - length to p - 1. A range that is none
// of these (its node not at its own position) is kept as the whole row,
// which holds it: a wider range only adds visits that change nothing.
int walk_code(int p, int n, int from, int lo, int hi) {
  if (lo == 1 && hi == 0)
    return -1;
  if (lo == 0 && hi == n - 1)
    return -2;
  if (p == from && hi - lo < INT_MAX / 2 - 1) {
    if (lo == p + 1 && hi >= p)
      return 2 * (hi - lo + 1);
    if (hi == p - 1 && lo <= p)
      return 2 * (hi - lo + 1) + 1;
  }
  return -2;
}
void walk_uncode(int code, int p, int n, int *lo, int *hi) {
  if (code == -1) {
    *lo = 1;
    *hi = 0;
  } else if (code == -2) {
    *lo = 0;
    *hi = n - 1;
  } else if ((code & 1) == 0) {
    *lo = p + 1;
    *hi = p + code / 2;
  } else {
    *lo = p - code / 2;
    *hi = p - 1;
  }
}

// The positions of the row that the bend walk of e may look at (the walk
// starts beside `from`, toward x2, and stops at the first node other than an
// anchor that begins at or beyond x2); lo > hi for none. The row's sides are
// those of g.
void walk_range(const gap_side *g, int n, int sorted, const plexa_node *from, int64_t x1, int64_t x2, int *lo,
                int *hi) {
  const int p = from->position;
  if (x1 == x2) {
    *lo = 1;
    *hi = 0;
    return;
  }
  if (!sorted) {
    *lo = 0;
    *hi = n - 1;
    return;
  }
  if (x2 > x1) {
    // The first position after p whose node begins at or beyond x2 (left
    // sides grow with the position); every node beyond it ends the walk
    // too, or is an anchor, which the walk passes without looking at it.
    *lo = p + 1;
    *hi = plexa_first_up(p + 1, n, [&](int i) { return g->left[i] >= x2; }) - 1;
  } else {
    // Walking left: the last position before p whose node ends at or
    // before x2 (right sides grow with the position): the first position
    // in [0, p) whose right side lies beyond x2.
    *lo = plexa_first_down(0, p, [&](int i) { return g->right[i] > x2; });
    *hi = p - 1;
  }
}

// The walk ranges of a node's two outermost edges (upper: its successor
// edges' limits over its own level, else its predecessor edges').
void node_ranges(gap_side *g, plexa_node *const *row, int i, int upper) {
  const plexa_node *n = row[i];
  const plexa_edge *outer[2] = {upper ? n->succ_left : n->pred_left, upper ? n->succ_right : n->pred_right};
  for (int k = 0; k < 2; k++) {
    const plexa_edge *e = outer[k];
    if (k == 1 && e == outer[0]) {
      // One edge on both sides (a dummy's): the same range.
      g->range[2 * i + 1] = g->range[2 * i];
      break;
    }
    int lo = 1, hi = 0;
    if (e) {
      const int64_t x1 = upper ? e->start_x_loc : e->end_x_loc;
      const int64_t x2 = upper ? e->bend_bot_x_loc : e->bend_top_x_loc;
      walk_range(g, g->count, g->sorted, n, x1, x2, &lo, &hi);
    }
    g->range[2 * i + k] = walk_code(i, g->count, n->position, lo, hi);
  }
}

// Keeps the positions in the other level's row of the other ends of the
// edges that must_visit looks at for the node at position i (at its first
// visit; positions and levels do not change while the rounds run).
void node_ends(gap_side *g, const gap_side &o, plexa_node *const *row, int i, int s, int other_level) {
  bend_memory *store = g->store;
  if (!store->ends_ok || store->count[s][g->base + i] >= 0)
    return;
  const plexa_node *n = row[i];
  const plexa_edge *outer[2] = {s == 0 ? n->succ_left : n->pred_left, s == 0 ? n->succ_right : n->pred_right};
  const int from = store->used;
  auto add = [&](const plexa_node *m) {
    const int inside = m->depth == other_level && m->position >= 0 && m->position < o.count;
    return store->add(inside ? m->position : -1);
  };
  // must_visit asks whether any of these ends changed, so an outermost edge
  // that is in the list too is kept once.
  int listed[2] = {0, 0};
  for (const plexa_adjacency_edge *c = s == 0 ? n->succ : n->pred; c; c = c->next) {
    listed[0] |= c->edge == outer[0];
    listed[1] |= c->edge == outer[1];
    if (!add(s == 0 ? c->edge->end : c->edge->start))
      return;
  }
  for (int k = 0; k < 2; k++)
    if (outer[k] && !listed[k] && !add(s == 0 ? outer[k]->end : outer[k]->start))
      return;
  store->from[s][g->base + i] = from;
  store->count[s][g->base + i] = store->used - from;
}

// 1 when the node at position i of the side must be visited this round:
// never visited, or something it reads changed since its last visit.
int must_visit(const gap_plan &plan, int s, plexa_node *const *row, int i, int other_level) {
  const gap_side &g = plan.side[s];
  const int64_t since = g.visited[i];
  if (since < 0)
    return 1;
  // Most of these tests come after the row's last change (every node of a
  // kept gap's first round, a settling gap's last round): no stamp of its
  // ranges, nor of the other row, can be newer then.
  if (g.newest_of_all() > since) {
    int r[4];
    walk_uncode(g.range[2 * i], i, g.count, &r[0], &r[1]);
    walk_uncode(g.range[2 * i + 1], i, g.count, &r[2], &r[3]);
    if (g.newest(r[0], r[1]) > since || g.newest(r[2], r[3]) > since)
      return 1;
  }
  const gap_side &o = plan.side[1 - s];
  if (g.store->ends_ok) {
    const int at = g.base + i;
    const int *p = g.store->ends + g.store->from[s][at];
    const int count = g.store->count[s][at];
    const int other_changed = o.newest_of_all() > since;
    for (int k = 0; k < count; k++)
      if (p[k] < 0 || (other_changed && o.stamp[p[k]] > since))
        return 1;
    return 0;
  }
  const plexa_node *n = row[i];
  const plexa_edge *outer[2] = {s == 0 ? n->succ_left : n->pred_left, s == 0 ? n->succ_right : n->pred_right};
  for (const plexa_edge *e : outer)
    if (e) {
      const plexa_node *m = s == 0 ? e->end : e->start;
      if (m->depth != other_level || m->position < 0 || m->position >= o.count || o.stamp[m->position] > since)
        return 1;
    }
  for (const plexa_adjacency_edge *c = s == 0 ? n->succ : n->pred; c; c = c->next) {
    const plexa_node *m = s == 0 ? c->edge->end : c->edge->start;
    if (m->depth != other_level || m->position < 0 || m->position >= o.count || o.stamp[m->position] > since)
      return 1;
  }
  return 0;
}

int place_gap_bends(plexa_context *ctx, int l, gap_indexes *index) {
  const plexa_graph_attrib *g = ctx->top_graph;
  int64_t top, bottom, next_top, next_bottom;
  // Where levels lie closer than the clearance of a slanted line, the
  // rounds would lower an upper bend past the next level (or past its edge's
  // lower bend) and on to the end of the int range: each bend stops there.
  int box_bottom, box_next_top, box_top_unused, box_bottom_unused;
  bend_memory *memory = index->ends && index->ends->ok ? index->ends : nullptr;
  auto extents = [&](int level, int64_t *t, int64_t *b, int *bt, int *bb) {
    if (memory)
      memory->extents_of(ctx, level, t, b, bt, bb);
    else
      row_extents(ctx, level, t, b, bt, bb);
  };
  extents(l, &top, &bottom, &box_top_unused, &box_bottom);
  int detour_count = 0;
  const int *detours = memory ? memory->detours_of(ctx, l, &detour_count) : nullptr;
  if (plexa_level_count(ctx, l) > 0 && place_detour_dummies(ctx, l, top, bottom, detours, detour_count)) {
    if (index->ends)
      index->ends->height_changes++;
    if (memory) {
      // The level's nodes are in this gap and the one above it.
      memory->forget(l);
      memory->forget(l - 1);
      memory->extents[l].valid = 0;
    }
    extents(l, &top, &bottom, &box_top_unused, &box_bottom);
  }
  extents(l + 1, &next_top, &next_bottom, &box_next_top, &box_bottom_unused);
  plexa_node **upper = plexa_level_row(ctx, l), **lower = plexa_level_row(ctx, l + 1);
  const int nu = plexa_level_count(ctx, l), nl = plexa_level_count(ctx, l + 1);

  int moved = 0;
  int settled = 0;
  // Each index is built at its first query (a gap without rounds, or whose
  // rounds ask nothing of a level, needs none): until then no bend it holds
  // has changed, since a bend moves only by a limit asked for, and an index
  // holds the bends of its own level's side only (upper bends above, lower
  // ones below). Out of memory the indexes walk.
  int indexed[2] = {0, 0};
  auto need_index = [&](int s) {
    if (!indexed[s]) {
      plexa_bend_index_build(s == 0 ? &index->upper : &index->lower, s == 0 ? l : l + 1, s == 0, ctx);
      indexed[s] = 1;
    }
  };
  // A bounded limit answers as the walk over the edge's range does (the
  // index gives the walk's answer). Until a level has walked about as many
  // nodes as its index would take in, its limits are walked: a kept gap
  // asks few of them, and builds no index then.
  int64_t walk_budget[2] = {nu, nl};
  auto limit_beyond = [&](int s, const plexa_edge *e, const int *range, int bound) {
    if (!indexed[s] && range) {
      const int64_t cost = std::max(range[1] - range[0], 0) + 2;
      if (walk_budget[s] >= cost) {
        walk_budget[s] -= cost;
        const int walked = plexa_bend_walk(e, s == 0, ctx);
        return s == 0 ? std::max(walked, bound) : std::min(walked, bound);
      }
    }
    need_index(s);
    return plexa_bend_index_query_beyond(s == 0 ? &index->upper : &index->lower, e, bound, ctx);
  };
  gap_plan *plan = memory && index->plan && index->plan->ok && index->plan->width >= std::max(nu, nl)
                       ? index->plan
                       : nullptr;
  bend_memory::gap *kept = plan ? &memory->gap_of[l] : nullptr;
  int was_kept = 0;
  if (memory && !plan)
    memory->forget(l);
  if (plan) {
    const int base[2] = {ctx->levels[l].work_a, ctx->levels[l + 1].work_a};
    plan->side[0].clear(nu);
    plan->side[1].clear(nl);
    for (int s = 0; s < 2; s++) {
      gap_side &gs = plan->side[s];
      gs.store = memory;
      gs.base = base[s];
      gs.range = memory->range[s] + 2 * static_cast<size_t>(base[s]);
      gs.left = memory->left + base[s];
      gs.right = memory->right + base[s];
      gs.has = memory->has[s];
    }
    if (kept->valid && (kept->box_bottom != box_bottom || kept->box_next_top != box_next_top || !memory->ends_ok))
      kept->valid = 0;
    was_kept = kept->valid;
    if (kept->valid) {
      // The rows are as the gap's last rounds left them but for the nodes
      // marked as changed: only those and the nodes whose ranges hold one
      // (or that have an end outside the other row) are visited first.
      for (int s = 0; s < 2; s++) {
        gap_side &gs = plan->side[s];
        gs.sorted = kept->sorted[s];
        const uint64_t *marked = memory->changed[s], *passed = memory->passed[s];
        const size_t b = static_cast<size_t>(base[s]);
        gs.changed_before[0] = 0;
        for (int i = 0; i < gs.count; i++)
          gs.changed_before[i + 1] = gs.changed_before[i] + bit_of(passed, b + i);
        // A range, with the position just beyond each end (a node moved
        // sideways there may lengthen it).
        auto any_in = [&](int lo, int hi) {
          lo = std::max(lo - 1, 0);
          hi = std::min(hi + 1, gs.count - 1);
          return lo <= hi && gs.changed_before[hi + 1] > gs.changed_before[lo];
        };
        for (int i = 0; i < gs.count; i++) {
          if (!bit_of(gs.has, b + i))
            continue;
          const int at = base[s] + i;
          int first = bit_of(marked, b + i) || memory->count[s][at] < 0;
          if (!first) {
            int r[4];
            walk_uncode(gs.range[2 * i], i, gs.count, &r[0], &r[1]);
            walk_uncode(gs.range[2 * i + 1], i, gs.count, &r[2], &r[3]);
            first = any_in(r[0], r[1]) || any_in(r[2], r[3]);
          }
          if (!first) {
            const int *p = memory->ends + memory->from[s][at];
            for (int k = 0; k < memory->count[s][at] && !first; k++)
              first = p[k] < 0;
          }
          gs.visited[i] = first ? -1 : 0;
        }
      }
    } else {
      plan->side[0].sorted = row_sorted(upper, nu, 1, &plan->side[0]);
      plan->side[1].sorted = row_sorted(lower, nl, 0, &plan->side[1]);
    }
    for (int s = 0; s < 2; s++) {
      bits_clear(memory->changed[s], static_cast<size_t>(base[s]), static_cast<size_t>(plan->side[s].count));
      bits_clear(memory->passed[s], static_cast<size_t>(base[s]), static_cast<size_t>(plan->side[s].count));
    }
    kept->valid = 0;
  }
  for (int r = 2; r <= g->bend_max && !plexa_time_limit_reached(100, ctx); r++) {
    int changed = 0;
    // A round that looks at every node (the first of a gap not kept, or
    // every round without tracking) asks for the records ahead.
    const int sweep = !plan || (r == 2 && !was_kept);
    for (int i = 0; i < nu; i++) {
      if (sweep)
        prefetch_row(upper, i, nu, 1);
      if (plan) {
        if (!bit_of(plan->side[0].has, static_cast<size_t>(plan->side[0].base + i)) ||
            !must_visit(*plan, 0, upper, i, l + 1))
          continue;
        if (plan->side[0].visited[i] < 0) {
          node_ranges(&plan->side[0], upper, i, 1);
          node_ends(&plan->side[0], plan->side[1], upper, i, 0, l + 1);
        }
      }
      const plexa_node *n = upper[i];
      if (!n->succ)
        continue;
      int y_top = INT_MIN;
      const plexa_edge *outer[2] = {n->succ_left, n->succ_right};
      if (track_changes) {
        // Only an edge whose bend lies above its other caps can be lowered,
        // and only to a limit beyond the highest such bend: limits up to it
        // change nothing, and none is asked for when no edge can move.
        int bound = INT_MAX, any = 0;
        for (const plexa_adjacency_edge *c = n->succ; c; c = c->next) {
          const plexa_edge *e = c->edge;
          if (e->bend_top_y_loc < std::min(e->bend_bot_y_loc, box_next_top)) {
            bound = std::min(bound, e->bend_top_y_loc);
            any = 1;
          }
        }
        if (any)
          for (int k = 0; k < 2; k++)
            if (const plexa_edge *e = outer[k]) {
              int walk[2];
              const int *range = nullptr;
              if (plan) {
                walk_uncode(plan->side[0].range[2 * i + k], i, plan->side[0].count, &walk[0], &walk[1]);
                range = walk;
              }
              const int y = limit_beyond(0, e, range, std::max(bound, y_top));
              if (y > y_top)
                y_top = y;
            }
      } else {
        for (const plexa_edge *e : outer)
          if (e) {
            need_index(0);
            const int y = plexa_bend_index_query(&index->upper, e, ctx);
            if (y > y_top)
              y_top = y;
          }
      }
      int lowered = 0;
      for (plexa_adjacency_edge *c = n->succ; c; c = c->next) {
        plexa_edge *e = c->edge;
        const int y = std::min({y_top, e->bend_bot_y_loc, box_next_top});
        if (e->bend_top_y_loc < y) {
          e->bend_top_y_loc = y;
          lowered = 1;
          if (memory && e->end->depth != l + 1)
            memory->forget_all(); // an edge that is in another gap too
        }
      }
      if (lowered) {
        if (indexed[0])
          plexa_bend_index_update(&index->upper, n, ctx);
        changed = 1;
        if (plan)
          plan->side[0].touch(i, ++plan->clock);
      }
      if (plan)
        plan->side[0].visited[i] = plan->clock;
    }
    for (int i = 0; i < nl; i++) {
      if (sweep)
        prefetch_row(lower, i, nl, 0);
      if (plan) {
        if (!bit_of(plan->side[1].has, static_cast<size_t>(plan->side[1].base + i)) ||
            !must_visit(*plan, 1, lower, i, l))
          continue;
        if (plan->side[1].visited[i] < 0) {
          node_ranges(&plan->side[1], lower, i, 0);
          node_ends(&plan->side[1], plan->side[0], lower, i, 1, l);
        }
      }
      const plexa_node *n = lower[i];
      if (!n->pred)
        continue;
      int y_bot = INT_MAX;
      const plexa_edge *outer[2] = {n->pred_left, n->pred_right};
      if (track_changes) {
        // As above: only a bend below its other caps can be raised, and
        // only by a limit beyond the lowest such bend.
        int bound = INT_MIN, any = 0;
        for (const plexa_adjacency_edge *c = n->pred; c; c = c->next) {
          const plexa_edge *e = c->edge;
          if (e->bend_bot_y_loc > std::max(e->bend_top_y_loc, box_bottom)) {
            bound = std::max(bound, e->bend_bot_y_loc);
            any = 1;
          }
        }
        if (any)
          for (int k = 0; k < 2; k++)
            if (const plexa_edge *e = outer[k]) {
              int walk[2];
              const int *range = nullptr;
              if (plan) {
                walk_uncode(plan->side[1].range[2 * i + k], i, plan->side[1].count, &walk[0], &walk[1]);
                range = walk;
              }
              const int y = limit_beyond(1, e, range, std::min(bound, y_bot));
              if (y < y_bot)
                y_bot = y;
            }
      } else {
        for (const plexa_edge *e : outer)
          if (e) {
            need_index(1);
            const int y = plexa_bend_index_query(&index->lower, e, ctx);
            if (y < y_bot)
              y_bot = y;
          }
      }
      int raised = 0;
      for (plexa_adjacency_edge *c = n->pred; c; c = c->next) {
        plexa_edge *e = c->edge;
        const int y = std::max({y_bot, e->bend_top_y_loc, box_bottom});
        if (e->bend_bot_y_loc > y) {
          e->bend_bot_y_loc = y;
          raised = 1;
          if (memory && e->start->depth != l)
            memory->forget_all();
        }
      }
      if (raised) {
        if (indexed[1])
          plexa_bend_index_update(&index->lower, n, ctx);
        changed = 1;
        if (plan)
          plan->side[1].touch(i, ++plan->clock);
      }
      if (plan)
        plan->side[1].visited[i] = plan->clock;
    }
    moved |= changed;
    if (!changed) {
      settled = 1;
      break;
    }
  }
  if (settled && kept) {
    kept->valid = 1;
    kept->box_bottom = box_bottom;
    kept->box_next_top = box_next_top;
    kept->sorted[0] = plan->side[0].sorted;
    kept->sorted[1] = plan->side[1].sorted;
  }
  if (!settled) {
    if (memory)
      memory->forget_all();
    // The rounds ran out: every bend goes to its level's border.
    for (int i = 0; i < nu; i++)
      for (plexa_adjacency_edge *c = upper[i]->succ; c; c = c->next)
        if (c->edge->bend_top_y_loc < bottom) {
          c->edge->bend_top_y_loc = plexa_clamp_int(bottom);
          moved = 1;
        }
    for (int i = 0; i < nl; i++)
      for (plexa_adjacency_edge *c = lower[i]->pred; c; c = c->next)
        if (c->edge->bend_bot_y_loc > next_top) {
          c->edge->bend_bot_y_loc = plexa_clamp_int(next_top);
          moved = 1;
        }
  }
  if (moved && index->ends)
    index->ends->height_changes++;
  return moved;
}

} // namespace

namespace {

int place_bends(plexa_context *ctx, bend_memory *ends) {
  int moved = 0;
  gap_indexes index;
  int width = 0;
  for (int l = 0; l < plexa_level_total(ctx); l++)
    width = std::max(width, plexa_level_count(ctx, l));
  gap_plan plan(width);
  index.plan = &plan;
  index.ends = ends;
  for (int l = 0; l <= ctx->last_level; l++)
    moved |= place_gap_bends(ctx, l, &index);
  plexa_bend_index_free(&index.upper);
  plexa_bend_index_free(&index.lower);
  return moved;
}

} // namespace

int plexa_place_bends(plexa_context *ctx) {
  bend_memory ends(ctx);
  return place_bends(ctx, &ends);
}

// ---------------------------------------------------------------------------
// Kinks.

int plexa_segment_blocked(const plexa_node *from, int x1, int y1, int y2, int x2, int over,
                          int rightward, plexa_context *ctx) {
  // A vertical line passes between the nodes of the level.
  if (x1 == x2 || !from)
    return 0;
  const plexa_graph_attrib *g = ctx->top_graph;
  const int64_t gap = (g->xspace < g->xlspace ? g->xspace : g->xlspace) - 2;
  const int64_t shift = gap > 0 ? gap : 0;
  auto line_y = [&](int64_t s) {
    return static_cast<int64_t>(y2) + (static_cast<int64_t>(x2) - s) * (static_cast<int64_t>(y1) - y2) /
                                          (static_cast<int64_t>(x2) - x1);
  };
  auto beyond = [&](int64_t s, int64_t limit) { return rightward ? s >= limit : s <= limit; };
  plexa_node **row = plexa_level_row(ctx, from->depth);
  const int count = plexa_level_count(ctx, from->depth);
  for (int i = from->position; i >= 0 && i < count; i += rightward ? 1 : -1) {
    const plexa_node *k = row[i];
    if (k->anchor_dummy || k->hidden == 1)
      continue;
    int64_t s;
    if (k->dummy_node)
      s = rightward ? k->x_loc - shift : k->x_loc + shift;
    else
      s = rightward ? k->x_loc : static_cast<int64_t>(k->x_loc) + k->width;
    if (beyond(s, x1))
      return 0;
    if (beyond(s, x2)) {
      const int64_t y = line_y(s);
      if (over ? static_cast<int64_t>(k->y_loc) - 2 <= y
               : static_cast<int64_t>(k->y_loc) + k->height + 2 >= y)
        return 1;
    }
    const plexa_edge *f = over ? (rightward ? k->pred_left : k->pred_right)
                               : (rightward ? k->succ_left : k->succ_right);
    if (!f)
      continue;
    const int64_t bx = over ? f->bend_bot_x_loc : f->bend_top_x_loc;
    const int64_t by = over ? f->bend_bot_y_loc : f->bend_top_y_loc;
    const int differs = over ? (bx != f->end_x_loc || by != f->end_y_loc)
                             : (bx != f->start_x_loc || by != f->start_y_loc);
    if (!differs)
      continue;
    const int64_t sb = rightward ? bx - shift : bx + shift;
    if (beyond(sb, x2) && !beyond(sb, x1)) {
      const int64_t y = line_y(sb);
      if (over ? by - 2 <= y : by + 2 >= y)
        return 1;
    }
  }
  return 0;
}

namespace {

void remove_kinks(int level, plexa_context *ctx, bend_memory *memory) {
  int64_t *quiet_at =
      memory && memory->ok && level >= 0 && level < memory->gaps ? &memory->kinks_quiet[level] : nullptr;
  if (quiet_at && *quiet_at == memory->height_changes)
    return;
  int quiet = 1;
  const int spline = ctx->top_graph->draw_as_spline != 0;
  plexa_node **row = plexa_level_row(ctx, level);
  const int count = plexa_level_count(ctx, level);
  for (int i = 0; i < count; i++) {
    // The records, their edge cells and the edges are asked for ahead.
    if (i + 16 < count) {
      __builtin_prefetch(&row[i + 16]->pred);
      __builtin_prefetch(&row[i + 16]->succ);
    }
    if (i + 8 < count) {
      const plexa_node *v = row[i + 8];
      if (v->pred)
        __builtin_prefetch(v->pred);
      if (v->succ)
        __builtin_prefetch(v->succ);
    }
    if (i + 4 < count) {
      const plexa_node *v = row[i + 4];
      if (v->pred)
        __builtin_prefetch(v->pred->edge);
      if (v->succ)
        __builtin_prefetch(v->succ->edge);
    }
    plexa_node *n = row[i];
    if (!n->dummy_node || n->anchor_dummy || !n->pred || n->pred->next || !n->succ || n->succ->next)
      continue;
    plexa_edge *e1 = n->pred->edge, *e2 = n->succ->edge;
    const plexa_node *left = plexa_left_neighbor(ctx, n), *right = plexa_right_neighbor(ctx, n);
    // The nodes whose clearance points the moved point may change, as
    // (node, side) pairs, and those points before the move.
    const plexa_node *around[4] = {e1->start, n, n, e2->end};
    const int sides[4] = {0, 0, 1, 1};
    bend_memory::clearance before[4];
    auto keep = [&]() {
      if (memory && memory->ok)
        for (int k = 0; k < 4; k++)
          before[k] = bend_memory::clearance_of(around[k], sides[k]);
    };
    auto note = [&]() {
      if (!memory || !memory->ok)
        return;
      memory->edge_changed(e1);
      memory->edge_changed(e2);
      for (int k = 0; k < 4; k++)
        if (bend_memory::clearance_of(around[k], sides[k]) != before[k])
          memory->passed_changed(around[k], sides[k]);
    };
    if (e1->end_y_loc == e1->bend_bot_y_loc && e2->bend_top_y_loc > e2->start_y_loc &&
        e1->bend_top_y_loc < e2->bend_top_y_loc) {
      quiet = 0;
      const int x1 = e1->bend_top_x_loc, y1 = e1->bend_top_y_loc;
      const int x2 = e2->start_x_loc, y2 = e2->bend_top_y_loc;
      int blocked = 0;
      if (x1 < x2)
        blocked = (!spline && !(e2->bend_bot_x_loc > e2->start_x_loc)) ||
                  plexa_segment_blocked(left, x1, y1, y2, x2, 1, 0, ctx);
      else if (x1 > x2)
        blocked = (!spline && !(e2->bend_bot_x_loc < e2->start_x_loc)) ||
                  plexa_segment_blocked(right, x1, y1, y2, x2, 1, 1, ctx);
      if (!blocked) {
        keep();
        e1->end_y_loc = e1->bend_bot_y_loc = e2->start_y_loc = y2;
        note();
        if (memory)
          memory->height_changes++;
      }
    } else if (e2->start_y_loc == e2->bend_top_y_loc && e1->bend_bot_y_loc < e1->end_y_loc &&
               e2->bend_bot_y_loc > e1->bend_bot_y_loc) {
      quiet = 0;
      const int x1 = e2->bend_bot_x_loc, y1 = e2->bend_bot_y_loc;
      const int x2 = e2->start_x_loc, y2 = e1->bend_bot_y_loc;
      int blocked = 0;
      if (x1 < x2)
        blocked = (!spline && !(e2->start_x_loc < e1->bend_top_x_loc)) ||
                  plexa_segment_blocked(left, x1, y1, y2, x2, 0, 0, ctx);
      else if (x1 > x2)
        blocked = (!spline && !(e2->start_x_loc > e1->bend_top_x_loc)) ||
                  plexa_segment_blocked(right, x1, y1, y2, x2, 0, 1, ctx);
      if (!blocked) {
        keep();
        e1->end_y_loc = e2->start_y_loc = e2->bend_top_y_loc = y2;
        note();
        if (memory)
          memory->height_changes++;
      }
    }
  }
  if (quiet_at)
    *quiet_at = quiet ? memory->height_changes : -1;
}

} // namespace

void plexa_remove_kinks(int level, plexa_context *ctx) { remove_kinks(level, ctx, nullptr); }

// ---------------------------------------------------------------------------
// Straight dummy runs.

int plexa_is_plain_dummy(const plexa_node *n) {
  if (!n->dummy_node || n->node_attributes || n->anchor_dummy)
    return 0;
  if (!n->pred || n->pred->next || !n->succ || n->succ->next)
    return 0;
  const plexa_edge *e1 = n->pred->edge, *e2 = n->succ->edge;
  return !e1->label && !e2->label && e1->arrow_style[0] <= 0 && e2->arrow_style[1] <= 0 &&
         e1->color == e2->color && e1->bend_bot_x_loc == e1->end_x_loc &&
         e1->bend_bot_y_loc == e1->end_y_loc && e2->bend_top_x_loc == e2->start_x_loc &&
         e2->bend_top_y_loc == e2->start_y_loc && e1->is_invisible != PLEXA_EDGE_NOT_DRAWN &&
         e2->is_invisible != PLEXA_EDGE_NOT_DRAWN;
}

namespace {

// Horizontal distance of the point (px, py) from the line through a and b.
int64_t line_deviation(int64_t px, int64_t py, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  if (ay == by)
    return px - ax;
  return (px - ax) + (ay - py) * (ax - bx) / (ay - by);
}

const plexa_node *bend_obstacle(const plexa_node *n, int right, plexa_context *ctx) {
  plexa_node **row = plexa_level_row(ctx, n->depth);
  const int count = plexa_level_count(ctx, n->depth);
  for (int i = n->position + (right ? 1 : -1); i >= 0 && i < count; i += right ? 1 : -1) {
    const plexa_node *k = row[i];
    const int cluster = k->graph_attributes && k->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
    if ((!k->dummy_node && !cluster) || k->anchor_dummy || k->border_mark != 0 ||
        plexa_node_first_neighbor(k))
      return k;
  }
  return nullptr;
}

} // namespace

namespace {

// What a round of plexa_straighten_bends looks at, gathered once: nothing of
// it changes while dummies move sideways. The plain dummies of levels 1 to
// last_level in level order (whether a node is one depends on its edges'
// kinds and on its bends lying on its point, which moves keep), and for
// every position of those levels the next obstacle to the right and to the
// left (its coord_nodes index, -1 for none).
//
// A round visits every plain dummy, adds its deviation to the round's sum
// and moves it toward the line through its neighbouring bends as far as the
// obstacle on that side allows. Only plain dummies move, and a deviation
// depends on the dummy's x and on those of its predecessor and successor;
// the room toward the obstacle on the dummy's x and the obstacle's. So a
// dummy that stood on its line, or had no room toward its obstacle, at its
// last visit does the same again (adding the same deviation, moving nothing)
// until one of those four nodes moves. Such a quiet dummy is left out of the
// rounds until then: a round walks the set of dummies marked for a visit
// (a bit per dummy, taken in dummy order), and a move marks the dummies that
// depend on the moved node (itself, the dummies whose predecessor or
// successor it is, the dummies watching it as their obstacle). A mark at a
// dummy after the one moving is taken in the same round, one before it in
// the next, as the order of visits in a round has it. A dummy that is not
// quiet stays marked. The round's sum is the sum of the deviations at every
// dummy's last visit, kept as a running total.
// A node that stops a plain dummy's move toward it.
int straighten_is_obstacle(const plexa_node *k) {
  const int cluster = k->graph_attributes && k->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
  return (!k->dummy_node && !cluster) || k->anchor_dummy || k->border_mark != 0 || plexa_node_first_neighbor(k);
}

// The part of the plan that stays the same from one plexa_straighten_bends
// call of the phase to the next (levels, positions, edge lists, node kinds
// and edge kinds do not change meanwhile): the dummies that are plain by
// everything but their bends (a plain dummy's bends lie on its point; the
// bend placement between the calls can take them off it), in level order,
// with their edges, the obstacles by position, and the dummies by their
// neighbours.
struct straighten_layout {
  plexa_node **dummies = nullptr;
  plexa_edge **edges = nullptr; // by dummy: its predecessor edge and its successor edge
  int count = 0, all = 0;
  int *right = nullptr, *left = nullptr; // by coord_nodes index: the obstacle's coord_nodes index
  // By dummy: coord_nodes index of it, its predecessor, its successor (-1
  // for one outside the level index); with the copies only the last two.
  int *around = nullptr;
  // Dummies by the coord_nodes index of their predecessor or successor.
  int *depend_start = nullptr, *depend = nullptr;
  int built = 0, ok = 0;
  // Copies of what the port-conflict tests of a plain dummy's move read
  // (move_plain below): the successor and the predecessor edges of every
  // level node, in list order, each as its start x and end x, so that a
  // test searches these instead of loading the nodes, cells and edges of
  // the neighbouring level. Only plain dummies move while they are read, and
  // every such move writes its two edges' xs here as on the records. They
  // stay true from one call to the next: between the calls only heights
  // change (bends, kinks, detour dummies).
  int *succ_at = nullptr, *pred_at = nullptr; // by coord_nodes index (all + 1): first slot
  int *succ_x = nullptr, *pred_x = nullptr;   // by slot: start x, end x
  // By dummy: the slot of its predecessor edge among its start's successors
  // and of its successor edge among its end's predecessors; its level.
  int *slot_of = nullptr, *level_of = nullptr;
  int copies = 0; // the copies are there, and every plain dummy moves by move_plain
  // By dummy, what its visits and moves read and write, in one line: the xs
  // of its two edges (taken from the records at the start of each call,
  // written back at its end), the heights the deviation reads, and where
  // it and its obstacles stand. An edge between two dummies is in both
  // their lines.
  struct alignas(64) plain_row {
    int e1[4]; // predecessor edge: start x, upper bend x, lower bend x, end x
    int e2[4]; // successor edge: the same
    int e1_top_y, e1_bottom_y, e2_bottom_y;
    int at;          // coord_nodes index of the dummy
    int right, left; // coord_nodes index of its obstacles, -1 none
    int up, down;    // the dummy whose successor edge is e1 (whose predecessor edge is e2), -1 none
  };
  plain_row *rows = nullptr;
  uint64_t *drawn = nullptr; // a bit per dummy: neither of its edges is merged away

  // A plain dummy as plexa_is_plain_dummy has it, but for its bends and for
  // its edges being merged away.
  static int may_be_plain(const plexa_node *n) {
    if (!n->dummy_node || n->node_attributes || n->anchor_dummy)
      return 0;
    if (!n->pred || n->pred->next || !n->succ || n->succ->next)
      return 0;
    const plexa_edge *e1 = n->pred->edge, *e2 = n->succ->edge;
    return !e1->label && !e2->label && e1->arrow_style[0] <= 0 && e2->arrow_style[1] <= 0 &&
           e1->color == e2->color;
  }
  // The rest of plexa_is_plain_dummy for dummy k. Whether its edges are
  // drawn is taken with the layout: only the merging of the dummy runs,
  // after the phase's last call, hides edges.
  int plain_now(int k) const {
    const plexa_edge *e1 = edges[2 * k], *e2 = edges[2 * k + 1];
    return e1->bend_bot_x_loc == e1->end_x_loc && e1->bend_bot_y_loc == e1->end_y_loc &&
           e2->bend_top_x_loc == e2->start_x_loc && e2->bend_top_y_loc == e2->start_y_loc &&
           bit_of(drawn, static_cast<size_t>(k));
  }

  void build(plexa_context *ctx) {
    built = 1;
    const int levels = plexa_level_total(ctx);
    if (ctx->last_level < 1 || levels < 2)
      return;
    const int first = ctx->levels[1].work_a;
    const int last = ctx->levels[ctx->last_level].work_a + plexa_level_count(ctx, ctx->last_level);
    all = ctx->levels[levels - 1].work_a + plexa_level_count(ctx, levels - 1);
    const int size = last - first;
    if (size <= 0) {
      ok = 1;
      return;
    }
    const size_t us = static_cast<size_t>(size), ua = static_cast<size_t>(all);
    dummies = static_cast<plexa_node **>(std::malloc(us * sizeof(plexa_node *)));
    edges = static_cast<plexa_edge **>(std::malloc(us * 2 * sizeof(plexa_edge *)));
    right = static_cast<int *>(std::malloc(static_cast<size_t>(last) * sizeof(int)));
    left = static_cast<int *>(std::malloc(static_cast<size_t>(last) * sizeof(int)));
    around = static_cast<int *>(std::malloc(us * 3 * sizeof(int)));
    depend_start = static_cast<int *>(std::calloc(ua + 1, sizeof(int)));
    depend = static_cast<int *>(std::malloc(us * 2 * sizeof(int)));
    drawn = static_cast<uint64_t *>(std::calloc((us + 63) / 64, sizeof(uint64_t)));
    if (!dummies || !edges || !right || !left || !around || !depend_start || !depend || !drawn)
      return;
    int width = 0;
    for (int l = 1; l <= ctx->last_level; l++)
      width = std::max(width, plexa_level_count(ctx, l));
    unsigned char *stops = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(width > 0 ? width : 1)));
    if (!stops)
      return;
    for (int l = 1; l <= ctx->last_level; l++) {
      plexa_node **row = plexa_level_row(ctx, l);
      const int n = plexa_level_count(ctx, l), base = ctx->levels[l].work_a;
      for (int i = 0; i < n; i++) {
        if (may_be_plain(row[i])) {
          around[3 * count] = base + i;
          around[3 * count + 1] = level_index(ctx, row[i]->pred->edge->start);
          around[3 * count + 2] = level_index(ctx, row[i]->succ->edge->end);
          edges[2 * count] = row[i]->pred->edge;
          edges[2 * count + 1] = row[i]->succ->edge;
          if (row[i]->pred->edge->is_invisible != PLEXA_EDGE_NOT_DRAWN &&
              row[i]->succ->edge->is_invisible != PLEXA_EDGE_NOT_DRAWN)
            bit_set(drawn, static_cast<size_t>(count));
          dummies[count++] = row[i];
          // A node with an edge is an obstacle (its first neighbour is the
          // end of its successor edge at the latest).
          stops[i] = row[i]->succ->edge->end ? 1 : static_cast<unsigned char>(straighten_is_obstacle(row[i]));
        } else {
          stops[i] = static_cast<unsigned char>(straighten_is_obstacle(row[i]));
        }
      }
      int next = -1;
      for (int i = n - 1; i >= 0; i--) {
        right[base + i] = next;
        if (stops[i])
          next = base + i;
      }
      next = -1;
      for (int i = 0; i < n; i++) {
        left[base + i] = next;
        if (stops[i])
          next = base + i;
      }
    }
    std::free(stops);
    // A neighbour outside the level index never moves (only plain dummies
    // of the levels do), so no dummy depends on it.
    for (int k = 0; k < count; k++)
      for (int j = 1; j <= 2; j++)
        if (around[3 * k + j] >= 0)
          depend_start[around[3 * k + j] + 1]++;
    for (int i = 0; i < all; i++)
      depend_start[i + 1] += depend_start[i];
    for (int k = 0; k < count; k++)
      for (int j = 1; j <= 2; j++)
        if (around[3 * k + j] >= 0)
          depend[depend_start[around[3 * k + j]]++] = k;
    for (int i = all; i > 0; i--)
      depend_start[i] = depend_start[i - 1];
    depend_start[0] = 0;
    ok = 1;
    copies = build_copies(ctx);
    if (copies) {
      // Moves by the copies read the rows, which hold where each dummy and
      // its obstacles stand and the dummies beside it (the dummies whose
      // predecessor or successor a dummy is: the lists hold every edge at
      // both its ends); the records are reached through coord_nodes.
      std::free(dummies);
      std::free(right);
      std::free(left);
      std::free(depend_start);
      std::free(depend);
      dummies = nullptr;
      right = left = nullptr;
      depend_start = depend = nullptr;
      // Of `around` they read the neighbours only (the dummy's own index is
      // in its row): two by dummy from here on.
      for (int k = 0; k < count; k++) {
        around[2 * k] = around[3 * k + 1];
        around[2 * k + 1] = around[3 * k + 2];
      }
      if (int *fit = static_cast<int *>(std::realloc(around, static_cast<size_t>(count) * 2 * sizeof(int))))
        around = fit;
    }
  }

  // The coord_nodes index of a level node standing at its depth and
  // position, else -1.
  static int level_index(const plexa_context *ctx, const plexa_node *v) {
    if (v->depth < 0 || v->depth >= plexa_level_total(ctx) || v->position < 0 ||
        v->position >= plexa_level_count(ctx, v->depth))
      return -1;
    const int i = plexa_level_flat(ctx, v);
    return ctx->coord_nodes[i] == v ? i : -1;
  }

  // 1 when the copies are taken. They are left out (every move then takes
  // the moving routine) where a list holds an edge that does not start (or
  // end) at its node, or a plain dummy's edges are not one of each list of
  // their ends, or the dummy has near-edge connections (whose edges its
  // ports move too).
  int build_copies(const plexa_context *ctx) {
    if (count == 0)
      return 0;
    const size_t ua = static_cast<size_t>(all);
    succ_at = static_cast<int *>(std::malloc((ua + 1) * sizeof(int)));
    pred_at = static_cast<int *>(std::malloc((ua + 1) * sizeof(int)));
    slot_of = static_cast<int *>(std::malloc(static_cast<size_t>(count) * 2 * sizeof(int)));
    level_of = static_cast<int *>(std::malloc(static_cast<size_t>(count) * sizeof(int)));
    int *dummy_of = static_cast<int *>(std::malloc(ua * sizeof(int)));
    auto done = [&](int result) {
      std::free(dummy_of);
      return result;
    };
    if (!succ_at || !pred_at || !slot_of || !level_of || !dummy_of)
      return done(0);
    int64_t succs = 0, preds = 0;
    for (int i = 0; i < all; i++) {
      const plexa_node *v = ctx->coord_nodes[i];
      succ_at[i] = static_cast<int>(succs);
      pred_at[i] = static_cast<int>(preds);
      for (const plexa_adjacency_edge *c = v->succ; c; c = c->next, succs++)
        if (c->edge->start != v)
          return done(0);
      for (const plexa_adjacency_edge *c = v->pred; c; c = c->next, preds++)
        if (c->edge->end != v)
          return done(0);
      if (succs > INT_MAX / 2 || preds > INT_MAX / 2)
        return done(0);
    }
    succ_at[all] = static_cast<int>(succs);
    pred_at[all] = static_cast<int>(preds);
    succ_x = static_cast<int *>(std::malloc(static_cast<size_t>(succs > 0 ? succs : 1) * 2 * sizeof(int)));
    pred_x = static_cast<int *>(std::malloc(static_cast<size_t>(preds > 0 ? preds : 1) * 2 * sizeof(int)));
    if (!succ_x || !pred_x)
      return done(0);
    for (int i = 0; i < all; i++)
      dummy_of[i] = -1;
    for (int k = 0; k < count; k++) {
      dummy_of[around[3 * k]] = k;
      slot_of[2 * k] = slot_of[2 * k + 1] = -1;
      level_of[k] = dummies[k]->depth;
    }
    // Slot of e among the lists, for the dummy whose edge on `side` it is.
    auto note = [&](const plexa_node *v, const plexa_edge *e, int side, int slot) {
      const int at = level_index(ctx, v);
      const int k = at < 0 ? -1 : dummy_of[at];
      if (k < 0 || edges[2 * k + side] != e)
        return 1;
      if (slot_of[2 * k + side] >= 0)
        return 0;
      slot_of[2 * k + side] = slot;
      return 1;
    };
    for (int i = 0; i < all; i++) {
      const plexa_node *v = ctx->coord_nodes[i];
      int slot = succ_at[i];
      for (const plexa_adjacency_edge *c = v->succ; c; c = c->next, slot++) {
        succ_x[2 * slot] = c->edge->start_x_loc;
        succ_x[2 * slot + 1] = c->edge->end_x_loc;
        if (!note(c->edge->end, c->edge, 0, slot))
          return done(0);
      }
      slot = pred_at[i];
      for (const plexa_adjacency_edge *c = v->pred; c; c = c->next, slot++) {
        pred_x[2 * slot] = c->edge->start_x_loc;
        pred_x[2 * slot + 1] = c->edge->end_x_loc;
        if (!note(c->edge->start, c->edge, 1, slot))
          return done(0);
      }
    }
    for (int k = 0; k < count; k++) {
      const plexa_node *n = dummies[k];
      const plexa_edge *e1 = edges[2 * k], *e2 = edges[2 * k + 1];
      if (slot_of[2 * k] < 0 || slot_of[2 * k + 1] < 0 || n->connection || e1->end != n || e2->start != n ||
          e1 == e2 || e1->start == n || e2->end == n)
        return done(0);
    }
    rows = static_cast<plain_row *>(std::aligned_alloc(64, static_cast<size_t>(count) * sizeof(plain_row)));
    if (!rows)
      return done(0);
    for (int k = 0; k < count; k++) {
      plain_row &w = rows[k];
      w.at = around[3 * k];
      w.right = right[w.at];
      w.left = left[w.at];
      const int above = around[3 * k + 1], below = around[3 * k + 2];
      w.up = above < 0 ? -1 : dummy_of[above];
      if (w.up >= 0 && edges[2 * w.up + 1] != edges[2 * k])
        w.up = -1;
      w.down = below < 0 ? -1 : dummy_of[below];
      if (w.down >= 0 && edges[2 * w.down] != edges[2 * k + 1])
        w.down = -1;
    }
    return done(1);
  }
  straighten_layout() = default;
  ~straighten_layout() {
    std::free(dummies);
    std::free(edges);
    std::free(right);
    std::free(left);
    std::free(around);
    std::free(depend_start);
    std::free(depend);
    std::free(succ_at);
    std::free(pred_at);
    std::free(succ_x);
    std::free(pred_x);
    std::free(slot_of);
    std::free(level_of);
    std::free(rows);
    std::free(drawn);
  }
  straighten_layout(const straighten_layout &) = delete;
  straighten_layout &operator=(const straighten_layout &) = delete;
};

struct straighten_plan {
  plexa_node **dummies = nullptr;
  plexa_edge **edges = nullptr; // by dummy: its predecessor edge and its successor edge
  int count = 0;
  int *right = nullptr, *left = nullptr; // by coord_nodes index: the obstacle's coord_nodes index
  int64_t *deviation = nullptr;          // |deviation| at the last visit, by dummy
  int *watched = nullptr;                // the obstacle looked at then (coord_nodes index, -1 none), by dummy
  // By dummy: coord_nodes index of it, its predecessor, its successor (-1 none).
  int *around = nullptr;
  // Dummies by the coord_nodes index of their predecessor or successor.
  int *depend_start = nullptr, *depend = nullptr;
  // Dummies watching an obstacle: a doubly linked list per coord_nodes index.
  int *watch_head = nullptr, *watch_next = nullptr, *watch_prev = nullptr;
  uint64_t *plain = nullptr; // a bit per dummy: plain in this call
  uint64_t *marks = nullptr; // a bit per dummy: visit it (a plain one only)
  int64_t total = 0;         // sum of deviation[]
  int ok = 0;
  straighten_layout *layout = nullptr;

  straighten_layout own; // the layout when the caller keeps none

  // layout: kept by the caller for the phase's later calls, or NULL.
  straighten_plan(plexa_context *ctx, straighten_layout *layout) {
    if (!track_changes)
      return;
    if (!layout)
      layout = &own;
    if (!layout->built)
      layout->build(ctx);
    if (!layout->ok)
      return;
    this->layout = layout;
    dummies = layout->dummies;
    edges = layout->edges;
    count = layout->count;
    right = layout->right;
    left = layout->left;
    around = layout->around;
    depend_start = layout->depend_start;
    depend = layout->depend;
    if (count == 0) {
      ok = 1;
      return;
    }
    const size_t us = static_cast<size_t>(count), ua = static_cast<size_t>(layout->all);
    const size_t words = (us + 63) / 64;
    deviation = static_cast<int64_t *>(std::calloc(us, sizeof(int64_t)));
    watched = static_cast<int *>(std::malloc(us * sizeof(int)));
    watch_head = static_cast<int *>(std::malloc(ua * sizeof(int)));
    watch_next = static_cast<int *>(std::malloc(us * sizeof(int)));
    watch_prev = static_cast<int *>(std::malloc(us * sizeof(int)));
    plain = static_cast<uint64_t *>(std::calloc(words, sizeof(uint64_t)));
    marks = static_cast<uint64_t *>(std::malloc(words * sizeof(uint64_t)));
    if (!deviation || !watched || !watch_head || !watch_next || !watch_prev || !plain || !marks)
      return;
    for (size_t i = 0; i < ua; i++)
      watch_head[i] = -1;
    for (int k = 0; k < count; k++) {
      watched[k] = -1;
      if (layout->plain_now(k))
        plain[k >> 6] |= uint64_t{1} << (k & 63);
      if (layout->copies) {
        straighten_layout::plain_row &w = layout->rows[k];
        const plexa_edge *e1 = edges[2 * k], *e2 = edges[2 * k + 1];
        w.e1[0] = e1->start_x_loc;
        w.e1[1] = e1->bend_top_x_loc;
        w.e1[2] = e1->bend_bot_x_loc;
        w.e1[3] = e1->end_x_loc;
        w.e2[0] = e2->start_x_loc;
        w.e2[1] = e2->bend_top_x_loc;
        w.e2[2] = e2->bend_bot_x_loc;
        w.e2[3] = e2->end_x_loc;
        w.e1_top_y = e1->bend_top_y_loc;
        w.e1_bottom_y = e1->bend_bot_y_loc;
        w.e2_bottom_y = e2->bend_bot_y_loc;
      }
    }
    for (size_t w = 0; w < words; w++)
      marks[w] = plain[w];
    ok = 1;
  }
  ~straighten_plan() {
    std::free(deviation);
    std::free(watched);
    std::free(watch_head);
    std::free(watch_next);
    std::free(watch_prev);
    std::free(plain);
    std::free(marks);
  }
  straighten_plan(const straighten_plan &) = delete;
  straighten_plan &operator=(const straighten_plan &) = delete;


  // The coord_nodes index of dummy k's obstacle, -1 for none.
  int obstacle_at(int k, int toward_right) const { return (toward_right ? right : left)[around[3 * k]]; }

  void mark(int k) { marks[k >> 6] |= plain[k >> 6] & (uint64_t{1} << (k & 63)); }

  // Asks for the parts of dummy k, its edges and its obstacles that a visit
  // reads.
  void prefetch(int k, plexa_node *const *nodes) const {
    for (int at : {right[around[3 * k]], left[around[3 * k]]})
      if (at >= 0)
        __builtin_prefetch(&nodes[at]->x_loc);
    const plexa_node *n = dummies[k];
    __builtin_prefetch(&n->node_attributes);
    __builtin_prefetch(&n->x_loc);
    __builtin_prefetch(&n->depth);
    __builtin_prefetch(&n->pred);
    __builtin_prefetch(&n->connection);
    __builtin_prefetch(edges[2 * k]);
    __builtin_prefetch(edges[2 * k + 1]);
  }

  // The first marked dummy at or after k; count for none.
  int find_from(int k) const {
    if (k >= count)
      return count;
    size_t w = static_cast<size_t>(k) >> 6;
    uint64_t bits = marks[w] & (~uint64_t{0} << (k & 63));
    const size_t words = (static_cast<size_t>(count) + 63) / 64;
    while (!bits) {
      if (++w >= words)
        return count;
      bits = marks[w];
    }
    return static_cast<int>(w * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
  }
  // The same, taking its mark.
  int take_from(int k) {
    const int found = find_from(k);
    if (found < count)
      marks[found >> 6] &= ~(uint64_t{1} << (found & 63));
    return found;
  }

  // Dummy k watches the obstacle at coord_nodes index p (-1 none).
  void watch(int k, int p) {
    const int old = watched[k];
    if (old == p)
      return;
    if (old >= 0) {
      if (watch_prev[k] >= 0)
        watch_next[watch_prev[k]] = watch_next[k];
      else
        watch_head[old] = watch_next[k];
      if (watch_next[k] >= 0)
        watch_prev[watch_next[k]] = watch_prev[k];
    }
    watched[k] = p;
    if (p >= 0) {
      watch_prev[k] = -1;
      watch_next[k] = watch_head[p];
      if (watch_head[p] >= 0)
        watch_prev[watch_head[p]] = k;
      watch_head[p] = k;
    }
  }

  // Dummy k, moving by the copies, moved: the same by its row.
  void moved_plain(int k, const straighten_layout::plain_row &w) {
    mark(k);
    if (w.up >= 0)
      mark(w.up);
    if (w.down >= 0)
      mark(w.down);
    for (int j = watch_head[w.at]; j >= 0; j = watch_next[j])
      mark(j);
  }
  // Dummy k moved: every dummy that depends on its place is visited again.
  void moved(int k) {
    const int p = around[3 * k];
    mark(k);
    for (int i = depend_start[p]; i < depend_start[p + 1]; i++)
      mark(depend[i]);
    for (int j = watch_head[p]; j >= 0; j = watch_next[j])
      mark(j);
  }
};

// The room of a plain dummy toward its obstacle, as plexa_move_end_right and
// plexa_move_end_left measure it.
int64_t room_toward(const plexa_node *u, const plexa_node *obstacle, int toward_right, int xlspace) {
  return toward_right ? static_cast<int64_t>(obstacle->x_loc) - u->x_loc - xlspace
                      : static_cast<int64_t>(u->x_loc) - obstacle->x_loc - obstacle->width - xlspace;
}

// The row sides of manhattan.h for the passes that move nodes only through
// its moving routines, while tracking changes.
struct row_sides_scope {
  plexa_row_sides sides;
  explicit row_sides_scope(plexa_context *ctx) {
    if (track_changes)
      plexa_row_sides_begin(&sides, ctx);
  }
  ~row_sides_scope() { plexa_row_sides_end(&sides); }
  // room_toward from the sides of the nodes at coord_nodes indexes u and
  // obstacle.
  int64_t room(int u, int obstacle, int toward_right, int xlspace) const {
    return toward_right ? static_cast<int64_t>(sides.left[obstacle]) - sides.left[u] - xlspace
                        : static_cast<int64_t>(sides.left[u]) - sides.right[obstacle] - xlspace;
  }
  row_sides_scope(const row_sides_scope &) = delete;
  row_sides_scope &operator=(const row_sides_scope &) = delete;
};

void straighten_edges(plexa_context *ctx) {
  row_sides_scope sides(ctx);
  plexa_straighten_edges(ctx);
}

// The moves of plain dummies by the layout's copies and rows
// (straighten_layout) and the row sides: what plexa_move_end_right and
// plexa_move_end_left do for the predecessor edge of a plain dummy, not
// strict and not rastered, step by step, on the copies. For such a dummy
// every port is its point (no extent, no connection), so placing its ports
// sets its two edges' inner ends and bends to its x, and the port-conflict
// tests of the move look at its edges only. While a round runs only these
// moves change xs, and nothing reads the records they stand for; the
// records of the dummies touched take the copies' values at the end
// (write_back).
struct plain_moves {
  straighten_layout &layout;
  plexa_row_sides &sides;
  const plexa_context *ctx;
  int xlspace;
  uint64_t *touched = nullptr; // a bit per dummy: its row may differ from its records
  // By level: the places where a node's right side lies beyond the next
  // one's (NULL: not counted, every search halves the whole row).
  int *descents = nullptr;
  int ok = 0;

  plain_moves(straighten_layout &l, plexa_row_sides &s, const plexa_context *c, int on)
      : layout(l), sides(s), ctx(c), xlspace(c->top_graph->xlspace) {
    if (!on)
      return;
    touched = static_cast<uint64_t *>(std::calloc((static_cast<size_t>(l.count) + 63) / 64, sizeof(uint64_t)));
    ok = touched != nullptr;
    const int levels = plexa_level_total(c);
    descents = ok ? static_cast<int *>(std::calloc(static_cast<size_t>(levels), sizeof(int))) : nullptr;
    if (descents)
      for (int level = 0; level < levels; level++) {
        const int base = c->levels[level].work_a, n = plexa_level_count(c, level);
        for (int i = base; i + 1 < base + n; i++)
          descents[level] += s.right[i] > s.right[i + 1];
      }
  }
  ~plain_moves() {
    std::free(touched);
    std::free(descents);
  }
  // The descents next to coord_nodes index at of the level.
  int descents_at(int level, int at) const {
    const int base = ctx->levels[level].work_a, last = base + plexa_level_count(ctx, level) - 1;
    return (at > base && sides.right[at - 1] > sides.right[at]) + (at < last && sides.right[at] > sides.right[at + 1]);
  }
  plain_moves(const plain_moves &) = delete;
  plain_moves &operator=(const plain_moves &) = delete;

  // Calls visit(coord_nodes index) for the nodes of the level whose box may
  // hold x, as the moving routines search a row: 1 as soon as visit does.
  // hint: the coord_nodes index of a node of the level likely near x.
  template <typename Visit> int nodes_at(int level, int64_t x, int hint, Visit visit) const {
    const int base = ctx->levels[level].work_a, n = plexa_level_count(ctx, level);
    const int *left = sides.left + base;
    const int64_t *right = sides.right + base;
    int lo = 0, hi = n;
    if (descents && descents[level] == 0 && n > 0) {
      // The right sides do not decrease along the row: the first position
      // whose right side reaches x is one place, found from the hint by
      // doubling steps and then halving between the last two.
      const int h = hint < base ? 0 : hint - base >= n ? n - 1 : hint - base;
      if (right[h] < x) {
        int a = h, step = 1, b = h + 1;
        while (b < n && right[b] < x) {
          a = b;
          step *= 2;
          b = a + step;
        }
        lo = a + 1;
        hi = b < n ? b : n;
      } else {
        int b = h, step = 1, a = h - 1;
        while (a >= 0 && right[a] >= x) {
          b = a;
          step *= 2;
          a = b - step;
        }
        lo = a < 0 ? 0 : a + 1;
        hi = b;
      }
    }
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (right[mid] < x)
        lo = mid + 1;
      else
        hi = mid;
    }
    for (int i = lo; i < n && left[i] <= x; i++)
      if (visit(base + i))
        return 1;
    return 0;
  }
  // plexa_port_conflict of dummy k's predecessor edge at its end (start x
  // sx, end x ex): another edge leaving the level above at ex that runs
  // right.
  int end_conflict(int k, int64_t sx, int64_t ex) const {
    const int level = layout.level_of[k];
    if (!(sx > ex) || level < 1)
      return 0;
    const int own = layout.slot_of[2 * k];
    return nodes_at(level - 1, ex, layout.around[2 * k], [&](int m) {
      for (int t = layout.succ_at[m]; t < layout.succ_at[m + 1]; t++) {
        const int *p = layout.succ_x + 2 * t;
        if (t != own && p[0] < p[1] && p[0] == ex)
          return 1;
      }
      return 0;
    });
  }
  // The same for its successor edge at its start: another edge entering the
  // level below at sx that comes from the right.
  int start_conflict(int k, int64_t sx, int64_t ex) const {
    const int level = layout.level_of[k];
    if (!(sx < ex) || level + 1 > ctx->last_level + 1)
      return 0;
    const int own = layout.slot_of[2 * k + 1];
    return nodes_at(level + 1, sx, layout.around[2 * k + 1], [&](int m) {
      for (int t = layout.pred_at[m]; t < layout.pred_at[m + 1]; t++) {
        const int *p = layout.pred_x + 2 * t;
        if (t != own && p[0] > p[1] && p[1] == sx)
          return 1;
      }
      return 0;
    });
  }
  // The end x (and lower bend x) of dummy k's predecessor edge.
  void set_end(int k, int x) {
    straighten_layout::plain_row &w = layout.rows[k];
    w.e1[3] = x;
    if (w.up >= 0)
      layout.rows[w.up].e2[3] = x;
    layout.pred_x[2 * layout.pred_at[w.at] + 1] = x;
    layout.succ_x[2 * layout.slot_of[2 * k] + 1] = x;
  }
  void set_lower_bend(int k, int x) {
    straighten_layout::plain_row &w = layout.rows[k];
    w.e1[2] = x;
    if (w.up >= 0)
      layout.rows[w.up].e2[2] = x;
  }
  // The dummy at x, with its ports.
  void place(int k, int x) {
    straighten_layout::plain_row &w = layout.rows[k];
    const int64_t width = sides.right[w.at] - sides.left[w.at];
    const int level = layout.level_of[k];
    if (descents)
      descents[level] -= descents_at(level, w.at);
    sides.left[w.at] = x;
    sides.right[w.at] = static_cast<int64_t>(x) + width;
    if (descents)
      descents[level] += descents_at(level, w.at);
    w.e2[0] = w.e2[1] = x;
    if (w.down >= 0)
      layout.rows[w.down].e1[0] = layout.rows[w.down].e1[1] = x;
    layout.succ_x[2 * layout.succ_at[w.at]] = x;
    layout.pred_x[2 * layout.slot_of[2 * k + 1]] = x;
    set_end(k, x);
    set_lower_bend(k, x);
  }
  // Moves dummy k right (or left) by up to d, not past the obstacle at
  // coord_nodes index `obstacle` (-1 none). 1 when it moved.
  int move(int k, int right, int obstacle, int d) {
    const straighten_layout::plain_row &w = layout.rows[k];
    int64_t dist = d;
    if (dist < 1)
      return 0;
    const int sign = right ? 1 : -1;
    const int64_t x0 = w.e1[3];
    int64_t x1 = x0 + sign * dist;
    if (obstacle >= 0) {
      const int64_t room = right ? static_cast<int64_t>(sides.left[obstacle]) - sides.left[w.at] - xlspace
                                 : static_cast<int64_t>(sides.left[w.at]) - sides.right[obstacle] - xlspace;
      if (dist > room)
        dist = room;
      if (dist < 1)
        return 0;
      x1 = x0 + sign * dist;
    }
    touched[k >> 6] |= uint64_t{1} << (k & 63);
    const int end = plexa_clamp_int(x1);
    set_end(k, end);
    if (end_conflict(k, w.e1[0], end)) {
      set_end(k, static_cast<int>(x0));
      return 0;
    }
    set_lower_bend(k, end);
    const int old_x = sides.left[w.at];
    const int x = plexa_clamp_int(static_cast<int64_t>(old_x) + sign * dist);
    place(k, x);
    // The predecessor edge was tested above where it ends now unless the
    // clamping of the two xs differs.
    if (start_conflict(k, x, w.e2[3]) || (x != end && end_conflict(k, w.e1[0], x))) {
      place(k, old_x);
      return 0;
    }
    return 1;
  }
  // The records of every dummy touched take its row: its x and the xs of
  // its two edges (an edge between two dummies has the same xs in both
  // rows).
  void write_back() {
    if (!ok)
      return;
    const size_t words = (static_cast<size_t>(layout.count) + 63) / 64;
    for (size_t i = 0; i < words; i++)
      for (uint64_t bits = touched[i]; bits; bits &= bits - 1) {
        const int k = static_cast<int>(i * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
        const straighten_layout::plain_row &w = layout.rows[k];
        plexa_edge *e1 = layout.edges[2 * k], *e2 = layout.edges[2 * k + 1];
        ctx->coord_nodes[w.at]->x_loc = sides.left[w.at];
        e1->start_x_loc = w.e1[0];
        e1->bend_top_x_loc = w.e1[1];
        e1->bend_bot_x_loc = w.e1[2];
        e1->end_x_loc = w.e1[3];
        e2->start_x_loc = w.e2[0];
        e2->bend_top_x_loc = w.e2[1];
        e2->bend_bot_x_loc = w.e2[2];
        e2->end_x_loc = w.e2[3];
      }
    std::fill_n(touched, words, uint64_t{0});
  }
};

} // namespace

void plexa_edge_finish_track_changes(int on) { track_changes = on ? 1 : 0; }

namespace {

// The xs a move of a plain dummy changes: its own and those of its edges'
// points. A refused move leaves them as they were.
struct sideways_points {
  int v[9];
  // x: the dummy's x.
  sideways_points(int x, const plexa_edge *e1, const plexa_edge *e2)
      : v{x,               e1->start_x_loc,    e1->bend_top_x_loc, e1->bend_bot_x_loc, e1->end_x_loc,
          e2->start_x_loc, e2->bend_top_x_loc, e2->bend_bot_x_loc, e2->end_x_loc} {}
  int differ(int x, const plexa_edge *e1, const plexa_edge *e2) const {
    const sideways_points now(x, e1, e2);
    for (int k = 0; k < 9; k++)
      if (now.v[k] != v[k])
        return 1;
    return 0;
  }
};

// plexa_straighten_bends; memory (or NULL) forgets the gaps of every level
// in which a dummy moved; layout (or NULL) is the plan's part kept for the
// phase's later calls.
int straighten_bends(plexa_context *ctx, bend_memory *memory, straighten_layout *layout) {
  int moved = 0;
  int64_t previous = INT64_MAX;
  straighten_plan plan(ctx, layout);
  row_sides_scope sides(ctx);
  const int xlspace = ctx->top_graph->xlspace;
  // Plain dummies move by the layout's copies where it has them.
  plain_moves plain_move(plan.layout ? *plan.layout : plan.own, sides.sides, ctx,
                         plan.ok && plan.layout && plan.layout->copies && sides.sides.active);
  const int plain = plain_move.ok;
  for (;;) {
    int64_t sum = 0;
    if (plain) {
      for (int k = plan.take_from(0); k < plan.count; k = plan.take_from(k + 1)) {
        // The row of a dummy some visits on, and what its visit keeps, are
        // asked for while this one runs.
        int later = plan.find_from(k + 1);
        for (int ahead = 0; ahead < 3 && later < plan.count; ahead++)
          later = plan.find_from(later + 1);
        if (later < plan.count) {
          __builtin_prefetch(&plan.layout->rows[later]);
          __builtin_prefetch(&plan.deviation[later], 1);
          __builtin_prefetch(&plan.watched[later], 1);
        }
        const straighten_layout::plain_row &w = plan.layout->rows[k];
        const int64_t dev = line_deviation(w.e1[3], w.e1_bottom_y, w.e1[1], w.e1_top_y, w.e2[2], w.e2_bottom_y);
        const int64_t size = dev < 0 ? -dev : dev;
        plan.total += size - plan.deviation[k];
        plan.deviation[k] = size;
        const int toward_right = dev < 0;
        const int at = dev == 0 ? -1 : toward_right ? w.right : w.left;
        // The obstacle it watches now (where in the obstacle's list does
        // not matter: a move marks every dummy of the list).
        plan.watch(k, at);
        if (dev == 0)
          continue;
        const int distance = plexa_clamp_int(size);
        if (at >= 0) {
          // No room: the move would answer 0 before changing anything.
          const int64_t room = sides.room(w.at, at, toward_right, xlspace);
          if ((distance < room ? distance : room) < 1)
            continue;
        }
        const int was[9] = {sides.sides.left[w.at], w.e1[0], w.e1[1], w.e1[2], w.e1[3], w.e2[0], w.e2[1], w.e2[2], w.e2[3]};
        const int done = plain_move.move(k, toward_right, at, distance);
        if (memory) {
          const int now[9] = {sides.sides.left[w.at], w.e1[0], w.e1[1], w.e1[2], w.e1[3],
                              w.e2[0],                w.e2[1], w.e2[2], w.e2[3]};
          if (!std::equal(was, was + 9, now))
            memory->moved_sideways(w.at, plan.layout->level_of[k], plan.layout->edges[2 * k],
                                   plan.layout->edges[2 * k + 1], sides.sides.left[w.at], sides.sides.right[w.at]);
        }
        if (done) {
          plan.moved_plain(k, w);
          moved = 1;
        } else {
          plan.mark(k); // not quiet: what kept it may change elsewhere
        }
      }
      sum = plan.total;
    } else if (plan.ok && (plan.dummies || plan.count == 0)) {
      for (int k = plan.take_from(0); k < plan.count; k = plan.take_from(k + 1)) {
        // What the visits after this one read is loaded while it runs: the
        // next dummy's adjacency cells, the one after it and its edges.
        const int next = plan.find_from(k + 1);
        if (next < plan.count) {
          __builtin_prefetch(plan.dummies[next]->pred);
          __builtin_prefetch(plan.dummies[next]->succ);
          const int later = plan.find_from(next + 1);
          if (later < plan.count)
            plan.prefetch(later, ctx->coord_nodes);
        }
        plexa_node *n = plan.dummies[k];
        plexa_edge *e1 = plan.edges[2 * k], *e2 = plan.edges[2 * k + 1];
        const int64_t dev = line_deviation(e1->end_x_loc, e1->bend_bot_y_loc, e1->bend_top_x_loc,
                                           e1->bend_top_y_loc, e2->bend_bot_x_loc, e2->bend_bot_y_loc);
        const int64_t size = dev < 0 ? -dev : dev;
        plan.total += size - plan.deviation[k];
        plan.deviation[k] = size;
        plan.watch(k, -1);
        if (dev == 0)
          continue;
        const int toward_right = dev < 0;
        const int at = plan.obstacle_at(k, toward_right);
        const plexa_node *obstacle = at < 0 ? nullptr : ctx->coord_nodes[at];
        const int distance = plexa_clamp_int(size);
        if (at >= 0) {
          plan.watch(k, at);
          // No room: the move would answer 0 before changing anything.
          const int64_t room = sides.sides.active ? sides.room(plan.around[3 * k], at, toward_right, xlspace)
                                                  : room_toward(n, obstacle, toward_right, xlspace);
          if ((distance < room ? distance : room) < 1)
            continue;
        }
        const sideways_points was(n->x_loc, e1, e2);
        const int done = toward_right ? plexa_move_end_right(e1, obstacle, distance, 0, 0, ctx)
                                      : plexa_move_end_left(e1, obstacle, distance, 0, 0, ctx);
        if (memory && (n->connection || was.differ(n->x_loc, e1, e2))) {
          // The rows of both gaps of the level may have moved.
          memory->forget(n->depth - 1);
          memory->forget(n->depth);
          if (n->connection)
            memory->forget_all();
        }
        if (done) {
          plan.moved(k);
          moved = 1;
        } else {
          plan.mark(k); // not quiet: what kept it may change elsewhere
        }
      }
      sum = plan.total;
    } else {
      // Out of memory for the plan (or for the row sides, where the plan
      // kept only what the moves by the copies read): the same round,
      // walking.
      for (int l = 1; l <= ctx->last_level; l++) {
        plexa_node **row = plexa_level_row(ctx, l);
        for (int i = 0; i < plexa_level_count(ctx, l); i++) {
          plexa_node *n = row[i];
          if (!plexa_is_plain_dummy(n))
            continue;
          plexa_edge *e1 = n->pred->edge, *e2 = n->succ->edge;
          const int64_t dev = line_deviation(e1->end_x_loc, e1->bend_bot_y_loc, e1->bend_top_x_loc,
                                             e1->bend_top_y_loc, e2->bend_bot_x_loc, e2->bend_bot_y_loc);
          sum += dev < 0 ? -dev : dev;
          if (dev != 0 && memory) {
            memory->forget(l - 1);
            memory->forget(l);
          }
          if (dev < 0)
            moved |= plexa_move_end_right(e1, bend_obstacle(n, 1, ctx), plexa_clamp_int(-dev), 0, 0, ctx);
          else if (dev > 0)
            moved |= plexa_move_end_left(e1, bend_obstacle(n, 0, ctx), plexa_clamp_int(dev), 0, 0, ctx);
        }
      }
    }
    if (sum == 0 || sum >= previous) {
      plain_move.write_back();
      // Moves by the records leave the copies behind: later calls move by
      // the records too.
      if (!plain && moved && plan.layout)
        plan.layout->copies = 0;
      return moved;
    }
    previous = sum;
  }
}

} // namespace

int plexa_straighten_bends(plexa_context *ctx) { return straighten_bends(ctx, nullptr, nullptr); }

void plexa_merge_dummy_runs(plexa_context *ctx) {
  for (int l = 1; l <= ctx->last_level; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    for (int i = 0; i < plexa_level_count(ctx, l); i++) {
      plexa_node *n = row[i];
      if (!plexa_is_plain_dummy(n))
        continue;
      plexa_edge *e = n->pred->edge;
      const int64_t ax = e->bend_top_x_loc, ay = e->bend_top_y_loc;
      plexa_node *last = nullptr;
      for (plexa_node *d = n; d && plexa_is_plain_dummy(d); d = d->succ->edge->end) {
        const plexa_edge *out = d->succ->edge;
        int straight = 1;
        for (plexa_node *k = n;; k = k->succ->edge->end) {
          const plexa_edge *in = k->pred->edge;
          const int64_t dev = line_deviation(in->end_x_loc, in->end_y_loc, ax, ay, out->bend_bot_x_loc,
                                             out->bend_bot_y_loc);
          if (dev < -3 || dev > 3) {
            straight = 0;
            break;
          }
          if (k == d)
            break;
        }
        if (!straight)
          break;
        last = d;
      }
      if (!last)
        continue;
      plexa_edge *f = last->succ->edge;
      plexa_node *target = f->end;
      for (plexa_node *k = n;;) {
        plexa_node *next = k->succ->edge->end;
        k->succ->edge->is_invisible = PLEXA_EDGE_NOT_DRAWN;
        k->x_loc = k->y_loc = 0;
        k->root = nullptr;
        if (k == last)
          break;
        k = next;
      }
      e->end_x_loc = f->end_x_loc;
      e->end_y_loc = f->end_y_loc;
      e->bend_bot_x_loc = f->bend_bot_x_loc;
      e->bend_bot_y_loc = f->bend_bot_y_loc;
      e->arrow_size[0] = f->arrow_size[0];
      e->arrow_style[0] = f->arrow_style[0];
      e->arrow_color[0] = f->arrow_color[0];
      e->weight_predecessor = f->weight_predecessor;
      for (plexa_adjacency_edge *c = target->pred; c; c = c->next)
        if (c->edge == f)
          c->edge = e;
      n->pred->edge = f;
      if (target->pred_left == f)
        target->pred_left = e;
      if (target->pred_right == f)
        target->pred_right = e;
      e->end = target;
      f->end = n;
    }
  }
}

// ---------------------------------------------------------------------------
// Manhattan detours.

int plexa_horizontal_collides(int level, const plexa_edge *e, const plexa_edge *other, int y,
                              plexa_context *ctx) {
  if (e->bend_top_x_loc == e->bend_bot_x_loc || level < 0 || level >= plexa_level_total(ctx))
    return 0;
  const int lo = e->bend_top_x_loc < e->bend_bot_x_loc ? e->bend_top_x_loc : e->bend_bot_x_loc;
  const int hi = e->bend_top_x_loc < e->bend_bot_x_loc ? e->bend_bot_x_loc : e->bend_top_x_loc;
  plexa_node **row = plexa_level_row(ctx, level);
  for (int i = 0; i < plexa_level_count(ctx, level); i++)
    for (const plexa_adjacency_edge *c = row[i]->succ; c; c = c->next) {
      const plexa_edge *f = c->edge;
      if (f == e || f == other || f->bend_top_y_loc != y)
        continue;
      if ((f->bend_top_x_loc > lo && f->bend_top_x_loc < hi) || (f->bend_bot_x_loc > lo && f->bend_bot_x_loc < hi))
        return 1;
    }
  return 0;
}

namespace {

int middle_vertical(const plexa_edge *e) { return e->bend_top_x_loc == e->bend_bot_x_loc; }

int x_direction(int from_x, int to_x) { return (to_x > from_x) - (to_x < from_x); }

// A vertical piece of an edge in a level gap: its x, its extent from..to
// (top to bottom), the node it leaves (first leg) or enters (last leg), and
// which way its edge runs across.
struct gap_leg {
  int x;
  int64_t from, to;
  const plexa_node *node;
  int first;
  int direction;
};

// The first and the last leg of an edge, those of some length; the count.
int legs_of(const plexa_edge *e, gap_leg legs[2]) {
  if (e->is_invisible == PLEXA_EDGE_NOT_DRAWN)
    return 0;
  const int direction = x_direction(e->start_x_loc, e->end_x_loc);
  int k = 0;
  if (e->bend_top_y_loc > e->start_y_loc)
    legs[k++] = {e->start_x_loc, e->start_y_loc, e->bend_top_y_loc, e->start, 1, direction};
  if (e->end_y_loc > e->bend_bot_y_loc)
    legs[k++] = {e->end_x_loc, e->bend_bot_y_loc, e->end_y_loc, e->end, 0, direction};
  return k;
}

// 1 when two legs lie on each other over some length. Legs at one node share
// a port there; an edge going right from a port x above one going left into
// x is the port conflict the port separation deals with.
int legs_coincide(const gap_leg &a, const gap_leg &b) {
  if (a.x != b.x || a.node == b.node)
    return 0;
  const gap_leg &up = a.first ? a : b, &down = a.first ? b : a;
  if (up.first && !down.first && up.direction > 0 && down.direction < 0)
    return 0;
  return std::min(a.to, b.to) > std::max(a.from, b.from);
}

// 1 when a leg of e1 or e2 lies on a leg of another edge of the gap below
// `level`, or the two on each other.
int legs_lie_on_others(int level, const plexa_edge *e1, const plexa_edge *e2, plexa_context *ctx) {
  gap_leg own[4];
  const int n1 = legs_of(e1, own);
  const int n = n1 + legs_of(e2, own + n1);
  for (int i = 0; i < n1; i++)
    for (int j = n1; j < n; j++)
      if (legs_coincide(own[i], own[j]))
        return 1;
  if (n == 0 || level < 0 || level >= plexa_level_total(ctx))
    return 0;
  plexa_node **row = plexa_level_row(ctx, level);
  for (int i = 0; i < plexa_level_count(ctx, level); i++)
    for (const plexa_adjacency_edge *c = row[i]->succ; c; c = c->next) {
      if (c->edge == e1 || c->edge == e2)
        continue;
      gap_leg other[2];
      const int m = legs_of(c->edge, other);
      for (int j = 0; j < m; j++)
        for (int k = 0; k < n; k++)
          if (legs_coincide(own[k], other[j]))
            return 1;
    }
  return 0;
}

struct edge_points {
  int sx, sy, tx, ty, bx, by, ex, ey;
};

edge_points points_of(const plexa_edge *e) {
  return {e->start_x_loc,    e->start_y_loc,    e->bend_top_x_loc, e->bend_top_y_loc,
          e->bend_bot_x_loc, e->bend_bot_y_loc, e->end_x_loc,      e->end_y_loc};
}

void set_points(plexa_edge *e, const edge_points &p) {
  e->start_x_loc = p.sx;
  e->start_y_loc = p.sy;
  e->bend_top_x_loc = p.tx;
  e->bend_top_y_loc = p.ty;
  e->bend_bot_x_loc = p.bx;
  e->bend_bot_y_loc = p.by;
  e->end_x_loc = p.ex;
  e->end_y_loc = p.ey;
}

// 1 for a dummy where two halves of an edge meet from above (it has two
// incoming edges and no outgoing one), 2 from below, else 0.
int turn_kind(const plexa_node *d) {
  if (!d->dummy_node || d->anchor_dummy || plexa_has_near_neighbors(d) || d->depth < 0)
    return 0;
  const plexa_adjacency_edge *in = d->pred, *out = d->succ;
  if (!out && in && in->next && !in->next->next)
    return 1;
  if (!in && out && out->next && !out->next->next)
    return 2;
  return 0;
}

// A U-turn of two halves that both run across: its dummy, the halves, the
// gap they cross, the way taken (1: e1 across at e2's height, 2: e2 across
// at e1's, 0: both stay on their channels) and the places the channels gave
// them.
struct uturn {
  plexa_node *d;
  plexa_edge *e1, *e2;
  int level, from_above, way;
  int shared; // a half that is also a half of another turn
  int dx, dy;
  edge_points p1, p2;
};

// One edge comes straight to the turn, the other runs along its channel to
// it. From above the halves end at the turn, from below they start there.
void take_way(uturn &t, int way) {
  t.way = way;
  plexa_edge *vertical = way == 1 ? t.e2 : t.e1, *horizontal = way == 1 ? t.e1 : t.e2;
  plexa_node *d = t.d;
  if (t.from_above) {
    const int y = way == 1 ? t.p2.by : t.p1.by;
    d->x_loc = vertical->bend_top_x_loc;
    d->y_loc = y;
    vertical->bend_bot_x_loc = vertical->end_x_loc = vertical->start_x_loc;
    vertical->bend_top_x_loc = vertical->start_x_loc;
    vertical->bend_top_y_loc = vertical->bend_bot_y_loc = vertical->end_y_loc = y;
    horizontal->bend_bot_x_loc = horizontal->end_x_loc = d->x_loc;
    horizontal->bend_top_y_loc = horizontal->bend_bot_y_loc = horizontal->end_y_loc = y;
  } else {
    const int y = way == 1 ? t.p2.ty : t.p1.ty;
    d->x_loc = vertical->bend_bot_x_loc;
    d->y_loc = y;
    vertical->bend_top_x_loc = vertical->start_x_loc = vertical->end_x_loc;
    vertical->bend_bot_x_loc = vertical->end_x_loc;
    vertical->bend_top_y_loc = vertical->bend_bot_y_loc = vertical->start_y_loc = y;
    horizontal->bend_top_x_loc = horizontal->start_x_loc = d->x_loc;
    horizontal->bend_top_y_loc = horizontal->bend_bot_y_loc = horizontal->start_y_loc = y;
  }
}

void keep_channels(uturn &t) {
  t.way = 0;
  t.d->x_loc = t.dx;
  t.d->y_loc = t.dy;
  set_points(t.e1, t.p1);
  set_points(t.e2, t.p2);
}

// A dummy where two edges arrive from above (into) or leave downward (from).
// The turn of two halves that both run across is taken the first way unless
// e1's piece at e2's height collides with another edge's, else the second
// way; it is noted in *turn for the check of its legs.
int join_from_above(plexa_node *d, plexa_edge *e1, plexa_edge *e2, uturn *turn, plexa_context *ctx) {
  const int y1 = e1->bend_bot_y_loc, y2 = e2->bend_bot_y_loc;
  auto meet = [&](int y) { d->y_loc = e1->end_y_loc = e2->end_y_loc = y; };
  int turned = 0;
  if (middle_vertical(e1)) {
    meet(y2);
    e1->bend_top_y_loc = e1->bend_bot_y_loc = y2;
  } else if (!middle_vertical(e2)) {
    meet(y1 > y2 ? y1 : y2);
    const int shared = turn_kind(e1->start) || turn_kind(e2->start);
    *turn = {d, e1, e2, d->depth - 1, 1, 0, shared, d->x_loc, d->y_loc, points_of(e1), points_of(e2)};
    take_way(*turn, plexa_horizontal_collides(d->depth - 1, e1, e2, y2, ctx) ? 2 : 1);
    turned = 1;
  } else {
    // e2 comes straight down: it ends at e1's height, and so do its bends
    // (as e1's do in the first case), so that it does not run past the
    // meeting point.
    meet(y1);
    e2->bend_top_y_loc = e2->bend_bot_y_loc = y1;
  }
  d->root = nullptr;
  return turned;
}

int join_from_below(plexa_node *d, plexa_edge *e1, plexa_edge *e2, uturn *turn, plexa_context *ctx) {
  const int y1 = e1->bend_top_y_loc, y2 = e2->bend_top_y_loc;
  auto meet = [&](int y) { d->y_loc = e1->start_y_loc = e2->start_y_loc = y; };
  int turned = 0;
  if (middle_vertical(e1)) {
    meet(y2);
    e1->bend_top_y_loc = e1->bend_bot_y_loc = y2;
  } else if (!middle_vertical(e2)) {
    meet(y1 < y2 ? y1 : y2);
    const int shared = turn_kind(e1->end) || turn_kind(e2->end);
    *turn = {d, e1, e2, d->depth, 0, 0, shared, d->x_loc, d->y_loc, points_of(e1), points_of(e2)};
    take_way(*turn, plexa_horizontal_collides(d->depth, e1, e2, y2, ctx) ? 2 : 1);
    turned = 1;
  } else {
    meet(y1);
    e2->bend_top_y_loc = e2->bend_bot_y_loc = y1;
  }
  d->root = nullptr;
  return turned;
}

// A turn runs one half across at the other's height; when that height lies
// below the half's own channel (above it from below), the half's leg grows
// and can run down (up) a leg of another edge at that x. Such a turn goes
// the other way when that is clear, else its halves stay on their channels.
// Turns are looked at when all are placed, since a later turn moves the
// legs an earlier one would be judged by; going back restores legs, so the
// look repeats until no turn changes (each changes at most twice). A turn
// that shares a half with another one stays as placed.
void separate_turn_legs(uturn *turns, int count, plexa_context *ctx) {
  for (int changed = 1; changed;) {
    changed = 0;
    for (int i = 0; i < count; i++) {
      uturn &t = turns[i];
      if (t.way == 0 || t.shared || !legs_lie_on_others(t.level, t.e1, t.e2, ctx))
        continue;
      changed = 1;
      const int first = t.way == 1;
      keep_channels(t);
      if (!first || plexa_horizontal_collides(t.level, t.e2, t.e1, t.from_above ? t.p1.by : t.p1.ty, ctx))
        continue;
      take_way(t, 2);
      if (legs_lie_on_others(t.level, t.e1, t.e2, ctx))
        keep_channels(t);
    }
  }
}

} // namespace

void plexa_place_uturn_dummies(plexa_context *ctx) {
  uturn *turns = nullptr;
  int count = 0, capacity = 0;
  for (plexa_node *d = ctx->dummy_nodes; d; d = d->next) {
    const int kind = turn_kind(d);
    if (!kind)
      continue;
    if (count == capacity) {
      const int grown = capacity ? 2 * capacity : 16;
      auto *more = static_cast<uturn *>(std::realloc(turns, sizeof(uturn) * grown));
      if (more) {
        turns = more;
        capacity = grown;
      }
    }
    // Out of memory: the turn is placed and not looked at again.
    uturn scratch{};
    uturn *slot = count < capacity ? &turns[count] : &scratch;
    if (kind == 1 ? join_from_above(d, d->pred->edge, d->pred->next->edge, slot, ctx)
                  : join_from_below(d, d->succ->edge, d->succ->next->edge, slot, ctx))
      count += slot != &scratch;
  }
  separate_turn_legs(turns, count, ctx);
  std::free(turns);
}

// ---------------------------------------------------------------------------
// Direction codes and size.

namespace {

int opposite_code(int code) {
  switch (code) {
  case PLEXA_DIR_DOWN_LEFT:
    return PLEXA_DIR_UP_RIGHT;
  case PLEXA_DIR_UP_RIGHT:
    return PLEXA_DIR_DOWN_LEFT;
  case PLEXA_DIR_DOWN_RIGHT:
    return PLEXA_DIR_UP_LEFT;
  case PLEXA_DIR_UP_LEFT:
    return PLEXA_DIR_DOWN_RIGHT;
  case PLEXA_DIR_LEFT:
    return PLEXA_DIR_RIGHT;
  case PLEXA_DIR_RIGHT:
    return PLEXA_DIR_LEFT;
  default:
    return code;
  }
}

// Codes of an edge that leaves its node sideways (near edges, 'l' and 'r').
void side_codes(plexa_edge *e) {
  const int64_t dx = static_cast<int64_t>(e->end_x_loc) - e->start_x_loc;
  const int64_t dy = static_cast<int64_t>(e->end_y_loc) - e->start_y_loc;
  int code;
  if (dx != 0) {
    const double s = static_cast<double>(dy) / static_cast<double>(dx);
    if (dx > 0)
      code = s >= 0.5 ? PLEXA_DIR_UP_LEFT : s > -0.5 ? PLEXA_DIR_LEFT : PLEXA_DIR_DOWN_LEFT;
    else
      code = s >= 0.5 ? PLEXA_DIR_DOWN_RIGHT : s > -0.5 ? PLEXA_DIR_RIGHT : PLEXA_DIR_UP_RIGHT;
  } else {
    code = dy > 0 ? PLEXA_DIR_DOWN_RIGHT : dy < 0 ? PLEXA_DIR_UP_RIGHT : PLEXA_DIR_RIGHT;
  }
  e->orientation[0] = code;
  e->orientation[1] = opposite_code(code);
}

// The slope of an edge at one end: the x change per y change toward the
// first point (from the end) that lies at another height; 0 (and *has 0)
// when all four points are level.
double end_slope(const plexa_edge *e, int at_start, int *has) {
  const int ex = at_start ? e->start_x_loc : e->end_x_loc;
  const int ey = at_start ? e->start_y_loc : e->end_y_loc;
  const int xs[3] = {at_start ? e->bend_top_x_loc : e->bend_bot_x_loc,
                     at_start ? e->bend_bot_x_loc : e->bend_top_x_loc,
                     at_start ? e->end_x_loc : e->start_x_loc};
  const int ys[3] = {at_start ? e->bend_top_y_loc : e->bend_bot_y_loc,
                     at_start ? e->bend_bot_y_loc : e->bend_top_y_loc,
                     at_start ? e->end_y_loc : e->start_y_loc};
  for (int k = 0; k < 3; k++)
    if (ys[k] != ey) {
      *has = 1;
      if (at_start)
        return static_cast<double>(static_cast<int64_t>(xs[k]) - ex) / static_cast<double>(static_cast<int64_t>(ys[k]) - ey);
      return static_cast<double>(static_cast<int64_t>(ex) - xs[k]) / static_cast<double>(static_cast<int64_t>(ey) - ys[k]);
    }
  *has = 0;
  return 0.0;
}

// Codes of the runs of edges with one port at one side of a node.
void port_run_codes(plexa_adjacency_edge *list, int at_start) {
  for (plexa_adjacency_edge *c = list; c;) {
    if (is_side_edge(c->edge)) {
      c = c->next;
      continue;
    }
    const int port = at_start ? c->edge->weight_successor : c->edge->weight_predecessor;
    plexa_adjacency_edge *end = c;
    int steep = 1, all_right = 1, all_left = 1;
    while (end && !is_side_edge(end->edge) &&
           (at_start ? end->edge->weight_successor : end->edge->weight_predecessor) == port) {
      int has;
      const double s = end_slope(end->edge, at_start, &has);
      if (has) {
        if (!(s > -0.5 && s < 0.5))
          steep = 0;
        if (!(s > 0.1))
          all_right = 0;
        if (!(s < -0.1))
          all_left = 0;
      } else {
        all_right = all_left = 0;
      }
      end = end->next;
    }
    int code;
    if (at_start)
      code = !steep && all_right ? PLEXA_DIR_DOWN_RIGHT : !steep && all_left ? PLEXA_DIR_DOWN_LEFT : PLEXA_DIR_DOWN;
    else
      code = !steep && all_right ? PLEXA_DIR_UP_LEFT : !steep && all_left ? PLEXA_DIR_UP_RIGHT : PLEXA_DIR_UP;
    for (plexa_adjacency_edge *k = c; k != end; k = k->next)
      k->edge->orientation[at_start ? 1 : 0] = code;
    c = end;
  }
}

} // namespace

void plexa_compute_edge_orientations(plexa_context *ctx) {
  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  for (plexa_node *first : lists)
    for (plexa_node *n = first; n; n = n->next) {
      if (const plexa_connection *conn = n->connection) {
        if (conn->left_edge && conn->left_edge->end == n)
          side_codes(conn->left_edge);
        if (conn->right_edge && conn->right_edge->end == n)
          side_codes(conn->right_edge);
      }
      for (plexa_adjacency_edge *c = n->pred; c; c = c->next)
        if (is_side_edge(c->edge))
          side_codes(c->edge);
      port_run_codes(n->succ, 1);
      port_run_codes(n->pred, 0);
      if (n->anchor_dummy && n->connection) {
        const plexa_edge *left = n->connection->left_edge;
        const int code = left && left->start_x_loc < left->end_x_loc ? PLEXA_DIR_RIGHT : PLEXA_DIR_LEFT;
        for (plexa_adjacency_edge *c = n->succ; c; c = c->next)
          c->edge->orientation[1] = code;
        for (plexa_adjacency_edge *c = n->pred; c; c = c->next)
          c->edge->orientation[0] = code;
        if (n->connection->right_edge)
          n->connection->right_edge->orientation[1] = code;
      }
    }
}

void plexa_compute_graph_size(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int skip_clusters =
      g->layoutalgorithm == PLEXA_LAYOUT_TREE || g->layoutalgorithm == PLEXA_LAYOUT_FORCEDIR;
  int64_t w = 5, h = 5;
  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  for (int k = 0; k < 3; k++)
    for (const plexa_node *n = lists[k]; n; n = n->next) {
      if (skip_clusters && k != 1 && is_cluster_node(n))
        continue;
      if (static_cast<int64_t>(n->x_loc) + n->width > w)
        w = static_cast<int64_t>(n->x_loc) + n->width;
      if (static_cast<int64_t>(n->y_loc) + n->height > h)
        h = static_cast<int64_t>(n->y_loc) + n->height;
    }
  ctx->graph_width = plexa_clamp_int(w + g->xbase);
  ctx->graph_height = plexa_clamp_int(h + g->ybase);
}

// ---------------------------------------------------------------------------
// The phase.

int plexa_finish_edges(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  if (!plexa_progress(ctx, PLEXA_PHASE_EDGES, 0))
    return 0;
  if (!plexa_level_index_build(ctx))
    return 0;
  int width = 0;
  for (int l = 0; l < plexa_level_total(ctx); l++)
    if (plexa_level_count(ctx, l) > width)
      width = plexa_level_count(ctx, l);
  // The context's two position-to-cell arrays of the level pair in work.
  // The walks of this phase and of the channels take a level's nodes from
  // the level index, so the arrays stay empty.
  std::free(ctx->upper_cells);
  std::free(ctx->lower_cells);
  ctx->upper_cells = static_cast<plexa_node_list **>(std::calloc(width + 2, sizeof(plexa_node_list *)));
  ctx->lower_cells = static_cast<plexa_node_list **>(std::calloc(width + 2, sizeof(plexa_node_list *)));
  if (!ctx->upper_cells || !ctx->lower_cells)
    return 0;

  plexa_place_edge_ends(ctx);
  if (g->manhattan) {
    plexa_separate_ports(ctx);
    straighten_edges(ctx);
    if (!plexa_space_edge_channels(1, ctx))
      return 0;
    plexa_place_uturn_dummies(ctx);
  } else {
    straighten_edges(ctx);
    if (!g->equidistant_y) {
      if (!plexa_space_edge_channels(0, ctx))
        return 0;
      plexa_place_edge_ends(ctx);
    }
    if (g->priority_phase) {
      plexa_separate_ports(ctx);
      straighten_edges(ctx);
    }
    // What the bend rounds keep from one call to the next; the kink removal
    // and the straightening mark what they change in it. The straightening
    // keeps the unchanging part of its plan.
    bend_memory memory(ctx);
    straighten_layout layout;
    if (!g->priority_phase)
      straighten_bends(ctx, nullptr, &layout);
    // Without outermost edges missing from their lists, the bend rounds
    // keep one end per list cell.
    if (layout.copies)
      memory.reserve(static_cast<int64_t>(layout.succ_at[layout.all]) + layout.pred_at[layout.all]);
    for (int round = 1; round <= 6; round++) {
      place_bends(ctx, &memory);
      for (int l = 0; l < plexa_level_total(ctx); l++)
        remove_kinks(l, ctx, &memory);
      if (round == 6)
        break;
      if (g->priority_phase) {
        plexa_separate_ports(ctx);
        straighten_edges(ctx);
        break;
      }
      if (!straighten_bends(ctx, &memory, &layout))
        break;
    }
    for (plexa_node *n = ctx->node_list; n; n = n->next) {
      const int kind = kind_of(n);
      if (kind == PLEXA_SHAPE_RHOMB || kind == PLEXA_SHAPE_CIRCLE || kind == PLEXA_SHAPE_ELLIPSE ||
          kind == PLEXA_SHAPE_TRIANGLE)
        plexa_fit_ports_to_shape(n, n->x_loc, n->y_loc, n->width, n->height);
    }
    plexa_merge_dummy_runs(ctx);
  }
  plexa_compute_edge_orientations(ctx);
  plexa_orient_layout(ctx);
  plexa_compute_graph_size(ctx);
  return 1;
}

int plexa_finish_edges_free(plexa_context *ctx) {
  std::free(ctx->upper_cells);
  std::free(ctx->lower_cells);
  std::free(ctx->coord_nodes);
  ctx->upper_cells = ctx->lower_cells = nullptr;
  ctx->coord_nodes = nullptr;
  if (ctx->manhattan_pool)
    plexa_cluster_clear(ctx->manhattan_pool);
  return 1;
}
