// Invariants of coordinate assignment and edge finishing.
#include "layout/check_coords.h"

#include <cstdint>
#include <cstdlib>

#include "layout/check.h"
#include "vakta/format.h"

namespace {

// Accepts a null node, which is then named "(none)"; the out-of-memory message of
// plexa_check_edges relies on that.
int fail_at(const plexa_context *ctx, plexa_vector_char_t *why, const plexa_node *n, const char *what) {
  plexa_check_node_name(ctx, n, why);
  plexa_vector_char_printf(why, ": %s", what);
  return 0;
}

// The remainder in C++ takes the sign of the dividend, so m is added and reduced once more to land
// in 0..m-1: for v = -3 and m = 5 that is -3, then 2, then 2. The divisor must be at least 1,
// which raster() provides.
int64_t mod(int64_t v, int64_t m) { return ((v % m) + m) % m; }

// A raster of 0 or less becomes 1, which avoids a division by zero and lets any coordinate pass,
// as each integer is a multiple of 1.
int raster(int r) { return r < 1 ? 1 : r; }

int is_cluster(const plexa_node *n) {
  return n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
}

// A single dummy in the pair is enough to select the line spacing; the node spacing holds only
// between two real nodes.
int spacing(const plexa_node *a, const plexa_node *b, const plexa_graph_attrib *g) {
  return a->dummy_node || b->dummy_node ? g->xlspace : g->xspace;
}

int level_has_cluster(const plexa_depth_entry &e) {
  for (const plexa_node_list *c = e.order; c; c = c->next)
    if (is_cluster(c->node))
      return 1;
  return 0;
}

} // namespace

// Goes down the levels and carries the bottom and the cluster flag of the last level it could
// measure. It takes x as the position within a level and y as growing from level to level whatever
// the orientation is, so it needs the coordinates in their top-to-bottom form.
int plexa_check_coords(plexa_context *ctx, plexa_vector_char_t *why) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int xr = raster(g->xraster), xlr = raster(g->xlraster), yr = raster(g->yraster);
  const int segments = g->linear_segments || ctx->has_clustered_subgraphs;
  // The minimum value stands for "no level measured yet" and switches off the comparison with a
  // level above.
  int64_t previous_bottom = INT64_MIN;
  int previous_cluster = 0;
  for (int l = 0; l <= ctx->last_level + 1; l++) {
    const plexa_depth_entry &entry = ctx->levels[l];
    const plexa_node *prev = nullptr;
    int position = 0;
    int height = 0;
    const plexa_node *tallest = nullptr;
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    for (const plexa_node_list *c = entry.order; c; c = c->next, position++) {
      const plexa_node *n = c->node;
      if (n->depth != l || n->position != position)
        return fail_at(ctx, why, n, "level order changed");
      // With a left neighbour at x 10, width 30 and spacing 20, the node may start at 60 or later.
      // The cast makes the whole sum 64 bits wide, so large coordinates cannot wrap around and
      // hide an overlap.
      if (prev && static_cast<int64_t>(prev->x_loc) + prev->width + spacing(prev, n, g) > n->x_loc) {
        fail_at(ctx, why, n, "too close to its left neighbour ");
        plexa_check_node_name(ctx, prev, why);
        plexa_vector_char_printf(why, " (%d+%d, %d)", prev->x_loc, prev->width, n->x_loc);
        return 0;
      }
      const int64_t centre = static_cast<int64_t>(n->x_loc) + n->width / 2;
      if (segments) {
        // Only the first node of a segment is measured. An xraster of 1 skips the test altogether,
        // even where the segment would be held to xlraster.
        if (n->l_seg_start && xr >= 2) {
          int real = 0;
          // Follows the segment downward for as long as a node has exactly one successor and the
          // segment number stays the same. One real node on the way puts the segment on xraster; a
          // segment of dummies alone is held to xlraster.
          for (const plexa_node *m = n; m && m->linear_segment == n->linear_segment;) {
            real |= !m->dummy_node;
            const plexa_adjacency_edge *s = m->succ;
            m = s && !s->next ? s->edge->end : nullptr;
          }
          const int r = real || !n->dummy_node ? xr : xlr;
          if (mod(centre, r) != 0)
            return fail_at(ctx, why, n, "segment not on its raster");
        }
      } else if (!n->dummy_node) {
        if (mod(centre, xr) != 0)
          return fail_at(ctx, why, n, "centre not on xraster");
      } else if (n->anchor_dummy) {
        // Either the left side or the centre may sit on the raster: with xlraster 10, an anchor at
        // x 15 and width 10 passes because its centre is 20.
        if (mod(n->x_loc, xlr) != 0 && mod(centre, xlr) != 0)
          return fail_at(ctx, why, n, "anchor node not on xlraster");
      } else if (n->width == 0 && mod(n->x_loc, xlr) != 0) {
        return fail_at(ctx, why, n, "dummy node not on xlraster");
      }
      if (n->height > height)
        height = n->height;
      // The level's reference node is the first of the greatest height among those without bent
      // near edges, while height above counts all nodes of the level.
      if (!n->bent_near_node && (!tallest || n->height > tallest->height))
        tallest = n;
      if (n->y_loc < top)
        top = n->y_loc;
      if (static_cast<int64_t>(n->y_loc) + n->height > bottom)
        bottom = static_cast<int64_t>(n->y_loc) + n->height;
      prev = n;
    }
    // An empty level, or one holding only nodes with bent near edges, has no reference node. It
    // leaves the carried values alone, so the next level is compared with the last one measured.
    if (!tallest)
      continue;
    const int cluster = level_has_cluster(entry);
    const int64_t level_y = tallest->y_loc;
    // Touching is not enough: after a bottom of 80 the next level must begin at 81 or lower down.
    // A level of height 0 is exempt.
    if (previous_bottom != INT64_MIN && top <= previous_bottom && height > 0)
      return fail_at(ctx, why, tallest, "level does not lie below the level before it");
    // The first level has to be on the raster in any case. Later ones are excused when they have
    // no height and no cluster, or when they follow a level with a cluster.
    const int exempt = l > 0 && ((!cluster && height == 0) || previous_cluster);
    if (!exempt && mod(level_y, yr) != 0)
      return fail_at(ctx, why, tallest, "level not on yraster");
    for (const plexa_node_list *c = entry.order; c; c = c->next) {
      const plexa_node *n = c->node;
      int64_t want;
      // Setting the lowest bit makes the height odd, so an odd difference is rounded up when
      // halved: in a level of height 40 a node of height 25 sits (41 - 25) / 2 = 8 below the
      // level's y, not 7. This branch comes first, so centred levels also test the nodes with bent
      // near edges.
      if (g->node_alignment == 1)
        want = level_y + ((height | 1) - n->height) / 2;
      else if (n->bent_near_node)
        continue;
      else if (g->node_alignment == 2)
        want = level_y + height - n->height;
      else
        want = level_y;
      if (n->y_loc != want)
        return fail_at(ctx, why, n, "not aligned in its level");
    }
    previous_bottom = bottom;
    previous_cluster = cluster;
  }
  return 1;
}

namespace {

// The coordinate along the layout direction, growing from the first level
// to the last.
// The coordinate across it grows with the top-to-bottom drawing's x when
// across_sign is 1.
struct axis {
  int along_x;
  int sign;
  int across_sign;
  // The sign makes progress from level to level positive in any orientation: drawn bottom to top,
  // a step from y 300 to y 100 becomes -300 to -100, which grows. The cast comes before the
  // multiplication so that negating cannot overflow an int.
  int64_t of(int x, int y) const { return sign * static_cast<int64_t>(along_x ? x : y); }
  // The raw coordinate is enough for comparing positions for equality; direction_of applies
  // across_sign where left and right matter.
  int64_t across(int x, int y) const { return along_x ? y : x; }
};

axis axis_of(int orientation) {
  switch (orientation) {
  case PLEXA_ORIENT_BOTTOM_TO_TOP:
    return axis{0, -1, 1};
  case PLEXA_ORIENT_ROTATE_180:
    return axis{0, -1, -1};
  case PLEXA_ORIENT_LEFT_TO_RIGHT:
    return axis{1, 1, 1};
  case PLEXA_ORIENT_ROTATE_90:
    return axis{1, 1, -1};
  case PLEXA_ORIENT_RIGHT_TO_LEFT:
    return axis{1, -1, 1};
  default:
    return axis{0, 1, 1};
  }
}

// These outlines run inside the bounding box, so an edge fitted to one of them may end in the
// box's interior.
int fitted_kind(const plexa_node *n) {
  const int k = n->shape.kind;
  return k == PLEXA_SHAPE_RHOMB || k == PLEXA_SHAPE_CIRCLE || k == PLEXA_SHAPE_ELLIPSE ||
         k == PLEXA_SHAPE_TRIANGLE;
}

// 1 when the point lies on the node's box (on its border unless the end is
// fitted to the outline).
int on_box(const plexa_node *n, int x, int y, int exact) {
  const int64_t x0 = n->x_loc, y0 = n->y_loc, x1 = x0 + n->width, y1 = y0 + n->height;
  if (x < x0 || x > x1 || y < y0 || y > y1)
    return 0;
  if (exact || fitted_kind(n))
    return 1;
  return x == x0 || x == x1 || y == y0 || y == y1;
}

// Clusters, plain dummies and nodes without area are left out, so an edge end is tested only at
// real nodes and anchors that have a box to lie on.
int checked_end(const plexa_node *n) {
  return !is_cluster(n) && (!n->dummy_node || n->anchor_dummy) && n->width > 0 && n->height > 0;
}

// Prints the edge's four points in order: start, upper bend, lower bend, end. The text is
// appended, so two calls in a row put a pair of edges into one message.
int edge_fail(const plexa_context *ctx, plexa_vector_char_t *why, const plexa_edge *e, const char *what) {
  plexa_vector_char_append_cstr(why, "edge ");
  plexa_check_node_name(ctx, e->start, why);
  plexa_vector_char_append_cstr(why, " -> ");
  plexa_check_node_name(ctx, e->end, why);
  plexa_vector_char_printf(why, ": %s (%d,%d %d,%d %d,%d %d,%d)", what, e->start_x_loc, e->start_y_loc,
                           e->bend_top_x_loc, e->bend_top_y_loc, e->bend_bot_x_loc, e->bend_bot_y_loc,
                           e->end_x_loc, e->end_y_loc);
  return 0;
}

int leg_parallel(int x0, int y0, int x1, int y1) { return x0 == x1 || y0 == y1; }

struct vertical_piece {
  const plexa_edge *edge;
  int64_t at, from, to; // position across the layout direction, extent along it
  const plexa_node *node; // the node the piece leaves or enters
  int first;              // 1: the leg at the source, 0: the leg at the target
  int direction;          // +1 the edge goes right in the top-to-bottom drawing, -1 left, 0 straight
};

// With the drawing turned by 180 degrees, an edge from x 100 to x 40 gives -1 * (40 - 100) = 60
// and so counts as going right, as it does in the top-to-bottom drawing.
int direction_of(const plexa_edge *e, const axis &ax) {
  const int64_t d = ax.across_sign * (ax.across(e->end_x_loc, e->end_y_loc) - ax.across(e->start_x_loc, e->start_y_loc));
  return d > 0 ? 1 : d < 0 ? -1 : 0;
}

} // namespace

int plexa_check_edges(plexa_context *ctx, plexa_vector_char_t *why) {
  const plexa_graph_attrib *g = ctx->top_graph;
  // Clipped ends (exact clipping, and every end of a force-directed or
  // located layout) lie on the node's outline, anywhere inside its box.
  const int exact = ctx->exact_clipping != 0 || g->nodes_located == 1 ||
                    g->layoutalgorithm == PLEXA_LAYOUT_FORCEDIR;
  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  for (plexa_node *first : lists)
    for (plexa_node *n = first; n; n = n->next)
      for (const plexa_adjacency_edge *c = n->succ; c; c = c->next) {
        const plexa_edge *e = c->edge;
        if (e->is_invisible == PLEXA_EDGE_NOT_DRAWN)
          continue;
        if (checked_end(e->start) && !on_box(e->start, e->start_x_loc, e->start_y_loc, exact))
          return edge_fail(ctx, why, e, "does not start on its source");
        if (checked_end(e->end) && !on_box(e->end, e->end_x_loc, e->end_y_loc, exact))
          return edge_fail(ctx, why, e, "does not end on its target");
      }
  // The end test above walks the node lists, so it serves these layouts as well. What follows
  // relies on levels and bends between them and does not apply here.
  if (g->nodes_located == 1 || g->layoutalgorithm == PLEXA_LAYOUT_FORCEDIR)
    return 1;

  const axis ax = axis_of(g->orientation);
  for (int l = 0; l <= ctx->last_level; l++) {
    // Plain dummies do not count toward these limits. If no other node is found, the start values
    // remain and the matching bend test is skipped.
    int64_t bottom = INT64_MIN, next_top = INT64_MAX;
    for (const plexa_node_list *c = ctx->levels[l].order; c; c = c->next) {
      const plexa_node *n = c->node;
      if (n->dummy_node && !n->anchor_dummy)
        continue;
      if (static_cast<int64_t>(n->y_loc) + n->height > bottom)
        bottom = static_cast<int64_t>(n->y_loc) + n->height;
    }
    // For the last level this reads the entry behind it, which plexa_check_levels requires to
    // exist and to be empty.
    for (const plexa_node_list *c = ctx->levels[l + 1].order; c; c = c->next) {
      const plexa_node *n = c->node;
      if (n->dummy_node && !n->anchor_dummy)
        continue;
      if (n->y_loc < next_top)
        next_top = n->y_loc;
    }
    for (const plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
      for (const plexa_adjacency_edge *a = c->node->succ; a; a = a->next) {
        const plexa_edge *e = a->edge;
        if (e->is_invisible == PLEXA_EDGE_NOT_DRAWN)
          continue;
        const int64_t s = ax.of(e->start_x_loc, e->start_y_loc), t = ax.of(e->bend_top_x_loc, e->bend_top_y_loc);
        const int64_t b = ax.of(e->bend_bot_x_loc, e->bend_bot_y_loc), d = ax.of(e->end_x_loc, e->end_y_loc);
        // Equal values are allowed, so a bend may coincide with an end or with the other bend, as
        // on an edge without a slanted piece.
        if (!(s <= t && t <= b && b <= d))
          return edge_fail(ctx, why, e, "bends not between its ends");
        // The limits are raw y values, so they can be compared only in the unrotated drawing. A
        // bend at the height of its own end is no real bend and is exempt.
        if (g->orientation == PLEXA_ORIENT_TOP_TO_BOTTOM && !g->manhattan) {
          if (next_top != INT64_MAX && e->bend_top_y_loc > next_top && e->bend_top_y_loc != e->start_y_loc)
            return edge_fail(ctx, why, e, "upper bend below the next level");
          if (bottom != INT64_MIN && e->bend_bot_y_loc < bottom && e->bend_bot_y_loc != e->end_y_loc)
            return edge_fail(ctx, why, e, "lower bend above the level");
        }
        if (g->manhattan &&
            (!leg_parallel(e->start_x_loc, e->start_y_loc, e->bend_top_x_loc, e->bend_top_y_loc) ||
             !leg_parallel(e->bend_top_x_loc, e->bend_top_y_loc, e->bend_bot_x_loc, e->bend_bot_y_loc) ||
             !leg_parallel(e->bend_bot_x_loc, e->bend_bot_y_loc, e->end_x_loc, e->end_y_loc)))
          return edge_fail(ctx, why, e, "leg not axis-parallel");
      }
    if (!g->manhattan)
      continue;
    // Vertical pieces of the gap: the first leg at the source, the last leg
    // at the target (and a whole edge without a horizontal piece).
    int count = 0;
    // Two pieces per edge is an upper bound, since undrawn edges and legs without length add none;
    // k below holds the number really stored.
    for (const plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
      for (const plexa_adjacency_edge *a = c->node->succ; a; a = a->next)
        count += 2;
    if (count == 0)
      continue;
    vertical_piece *pieces = static_cast<vertical_piece *>(std::malloc(count * sizeof(vertical_piece)));
    if (!pieces)
      return fail_at(ctx, why, nullptr, "out of memory");
    int k = 0;
    for (const plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
      for (const plexa_adjacency_edge *a = c->node->succ; a; a = a->next) {
        const plexa_edge *e = a->edge;
        if (e->is_invisible == PLEXA_EDGE_NOT_DRAWN)
          continue;
        const int64_t s = ax.of(e->start_x_loc, e->start_y_loc), t = ax.of(e->bend_top_x_loc, e->bend_top_y_loc);
        const int64_t b = ax.of(e->bend_bot_x_loc, e->bend_bot_y_loc), d = ax.of(e->end_x_loc, e->end_y_loc);
        if (t > s)
          pieces[k++] = {e, ax.across(e->start_x_loc, e->start_y_loc), s, t, e->start, 1, direction_of(e, ax)};
        if (d > b)
          pieces[k++] = {e, ax.across(e->end_x_loc, e->end_y_loc), b, d, e->end, 0, direction_of(e, ax)};
      }
    for (int i = 0; i < k; i++)
      for (int j = i + 1; j < k; j++) {
        const vertical_piece &p = pieces[i], &q = pieces[j];
        // Pieces of one edge may lie on one line, as in a straight edge. For different edges only
        // an exactly equal position matters, because the distance between lines is not tested
        // here.
        if (p.edge == q.edge || p.at != q.at)
          continue;
        // Pieces that leave or enter one node at one point share a port
        // (port sharing, or two slots rounded onto one raster x).
        if (p.node == q.node)
          continue;
        // An edge going right from a port x and one going left into the same
        // x below is the conflict that the port separation moves apart where
        // the ends may move; ports of real nodes (without f_straight) and
        // dummies without room keep it.
        const vertical_piece &up = p.first ? p : q, &down = p.first ? q : p;
        if (up.first && !down.first && up.direction > 0 && down.direction < 0)
          continue;
        // The common stretch runs from the later start to the earlier end: 100..140 and 120..180
        // share 120..140 and fail, while 100..120 and 120..180 only touch and pass.
        const int64_t from = p.from > q.from ? p.from : q.from;
        const int64_t to = p.to < q.to ? p.to : q.to;
        if (to > from) {
          edge_fail(ctx, why, p.edge, "vertical piece coincides with that of ");
          edge_fail(ctx, why, q.edge, "");
          std::free(pieces);
          return 0;
        }
      }
    std::free(pieces);
  }
  return 1;
}
