// Node hit testing, rectangle search and the selection and highlight sets.

#include "query/node_hit.h"

#include <cmath>
#include <cstdint>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "gdl/node_shape.h"

namespace {

// Answers which nodes lie under a point or in a rectangle, and maintains the selection and
// highlight maps. Searches start at the tail of a node list and follow the before links, so of
// overlapping siblings the later one is found first; frames are entered recursively through their
// own lists. A cheap extent test precedes the exact shape tests. Selection state is spread over
// the map, the context's counters, the current node and each node's revert mark, so changes should
// go through the functions here to keep them in step.
bool is_frame(const plexa_node *n) {
  const plexa_graph_attrib *g = n->graph_attributes;
  return g && (g->state == PLEXA_SUBGRAPH_BOXED || g->state == PLEXA_SUBGRAPH_CLUSTERED);
}

struct Extent {
  float left, top, width, height;
};

Extent extent_of(const plexa_node *n) {
  if (is_frame(n)) {
    const plexa_graph_attrib *g = n->graph_attributes;
    return {static_cast<float>(g->box_x), static_cast<float>(g->box_y),
            static_cast<float>(g->box_width), static_cast<float>(g->box_height)};
  }
  return {static_cast<float>(n->x_loc), static_cast<float>(n->y_loc),
          static_cast<float>(n->width), static_cast<float>(n->height)};
}

// Quadrants are numbered around the point in turning order, with y growing downwards: 0 upper
// left, 1 upper right, 2 lower right, 3 lower left. The polygon test relies on neighbours
// differing by one modulo 4.
int quadrant(float vx, float vy, float x, float y) {
  if (vy <= y)
    return vx <= x ? 0 : 1;
  return vx > x ? 2 : 3;
}

// 1 when the point lies on the segment from (ax, ay) to (bx, by).
bool on_segment(double x, double y, double ax, double ay, double bx, double by) {
  // The comparison with zero is exact, without tolerance. For an edge of zero length the cross
  // product is 0 and the range test below accepts just that one point.
  const double cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
  if (cross != 0.0)
    return false;
  return x >= std::fmin(ax, bx) && x <= std::fmax(ax, bx) && y >= std::fmin(ay, by) &&
         y <= std::fmax(ay, by);
}

bool label_is_empty(const plexa_node *n) {
  const plexa_node_attrib *a = n->node_attributes;
  return !a || !a->label || a->label[0] == '\0';
}

// Mode 1 takes plain nodes, mode 2 takes subgraph nodes, other values take both. Having graph
// attributes is what counts here, so a subgraph that is not drawn as a frame is still a subgraph.
bool mode_accepts(const plexa_node *n, int mode) {
  if (n->graph_attributes)
    return mode != 1;
  return mode != 2;
}

// With a focused subgraph the search is confined to its contents; otherwise it covers the
// context's own list.
plexa_node *start_list_last(const plexa_context *ctx) {
  if (ctx->focus_subgraph && ctx->focus_subgraph->graph_attributes)
    return ctx->focus_subgraph->graph_attributes->node_list_tail;
  return ctx->node_list_tail;
}

bool inside_ellipse(float x, float y, const plexa_node *node, const plexa_context *ctx) {
  float bx = 0, by = 0;
  return plexa_node_border_point(node, plexa_graph_orientation(node, ctx), x, y, &bx, &by, 0) ==
         0;
}

bool in_selection(const plexa_context *ctx, plexa_node *node) {
  return plexa_mnode_tp_int_get(ctx->selection, node) != 0;
}

// The nested count is kept in addition to the leaf or subgraph count, so one node can change two
// counters. Removal must see the same attributes and root as insertion did for the counters to
// balance.
void count_selection(plexa_node *node, plexa_context *ctx, int delta) {
  if (node->graph_attributes)
    ctx->selected_subgraph_count += delta;
  else
    ctx->selected_leaf_count += delta;
  if (node->root)
    ctx->selected_nested_count += delta;
}

} // namespace

// Sums the quarter turns the outline makes around the point; a total other than 0 means inside. A
// square around the point passes quadrants 0, 1, 2, 3 and back to 0, giving 4, while the turns
// cancel out for a point outside.
int plexa_point_in_polygon(float x, float y, int n, const float *xs, const float *ys) {
  if (n < 1)
    return 0;
  // The quadrant count below misses points on the right and lower edges, so a
  // point on any edge is answered first.
  for (int i = 0, prev = n - 1; i < n; prev = i++)
    if (on_segment(x, y, xs[prev], ys[prev], xs[i], ys[i]))
      return 1;
  int count = 0;
  int prev = n - 1;
  int qprev = quadrant(xs[prev], ys[prev], x, y);
  for (int i = 0; i < n; ++i) {
    const int q = quadrant(xs[i], ys[i], x, y);
    // The extra + 4 is needed because the C++ remainder can be negative: going from quadrant 3 to
    // 0 gives -3, which becomes 1, a single forward step.
    const int d = ((q - qprev) % 4 + 4) % 4;
    if (d == 1) {
      count += 1;
    } else if (d == 3) {
      count -= 1;
    } else if (d == 2) {
      // A jump to the opposite quadrant leaves the direction of turning open, so it is decided by
      // where the edge crosses the point's horizontal line. Opposite quadrants lie on different
      // sides of that line, so the divisor cannot be 0. For the point (1, 1) and an edge from (0,
      // 0) to (5, 3) the crossing is at x = 1.67; the edge passes down on the right, hence +2.
      const float xc = (xs[i] - xs[prev]) * (y - ys[prev]) / (ys[i] - ys[prev]) + xs[prev];
      if (xc == x)
        return 1;
      if ((x <= xc) == (ys[i] > ys[prev]))
        count += 2;
      else
        count -= 2;
    }
    prev = i;
    qprev = q;
  }
  return count != 0 ? 1 : 0;
}

int plexa_point_in_node(float x, float y, const plexa_node *node, const plexa_context *ctx) {
  if (!node)
    return 0;
  const Extent e = extent_of(node);
  // The right and bottom edges are excluded, so two nodes that share a border do not both claim a
  // point on it.
  if (x < e.left || x >= e.left + e.width || y < e.top || y >= e.top + e.height)
    return 0;
  const int kind = node->shape.kind;
  // For these shapes the extent is the shape itself. A frame with rounded corners still needs the
  // tests below.
  if (kind == PLEXA_SHAPE_BOX || (is_frame(node) && kind != PLEXA_SHAPE_RBOX))
    return 1;
  if (kind == PLEXA_SHAPE_CIRCLE || kind == PLEXA_SHAPE_ELLIPSE)
    return inside_ellipse(x, y, node, ctx) ? 1 : 0;
  if (kind == PLEXA_SHAPE_RBOX) {
    // The radius is narrowed to a signed 16-bit value, and zero or a negative result skips the
    // corner circles.
    const float r = static_cast<float>(static_cast<int16_t>(node->shape.roundness));
    if (r > 0) {
      const float right = e.left + e.width;
      const float bottom = e.top + e.height;
      const float cx[4] = {e.left + r, right - r, e.left + r, right - r};
      const float cy[4] = {e.top + r, e.top + r, bottom - r, bottom - r};
      // Points near a rounded corner are accepted by the circle that forms it, before the polygon
      // is tried. For a 40 by 20 node at the origin with radius 5, (2, 2) is 4.24 from the centre
      // (5, 5) and hits, while (1, 1) is 5.66 away and is left to the outline.
      for (int k = 0; k < 4; ++k) {
        const float dx = x - cx[k];
        const float dy = y - cy[k];
        if (std::sqrt(dx * dx + dy * dy) < r)
          return 1;
      }
    }
  }
  float xs[plexa_outline_max_points];
  float ys[plexa_outline_max_points];
  const int n = plexa_node_outline(node, plexa_graph_orientation(node, ctx), xs, ys, 0);
  return plexa_point_in_polygon(x, y, n, xs, ys);
}

// Expects x0 <= x1 and y0 <= y1; with swapped corners the extent test can reject a node that lies
// between them. The tests run from cheap to costly, and the first one that succeeds decides.
int plexa_rect_meets_node(const plexa_node *node, const plexa_context *ctx, float x0, float y0,
                          float x1, float y1) {
  if (!node)
    return 0;
  const Extent e = extent_of(node);
  const float right = e.left + e.width;
  const float bottom = e.top + e.height;
  if (e.left > x1 || x0 >= right || e.top > y1 || y0 >= bottom)
    return 0;
  // The extents overlap at this point, so a rectangle spanning the node's whole width or height is
  // taken to meet it without consulting the outline.
  if ((e.left >= x0 && x1 >= right) || (e.top >= y0 && y1 >= bottom))
    return 1;
  const int kind = node->shape.kind;
  if (kind == PLEXA_SHAPE_BOX || (is_frame(node) && kind != PLEXA_SHAPE_RBOX))
    return 1;
  float xs[plexa_outline_max_points];
  float ys[plexa_outline_max_points];
  const int n = plexa_node_outline(node, plexa_graph_orientation(node, ctx), xs, ys, 0);
  const float rx[4] = {x0, x1, x1, x0};
  const float ry[4] = {y0, y0, y1, y1};
  for (int j = 0; j < n; ++j)
    if (plexa_point_in_polygon(xs[j], ys[j], 4, rx, ry))
      return 1;
  const bool ellipse = kind == PLEXA_SHAPE_CIRCLE || kind == PLEXA_SHAPE_ELLIPSE;
  // Needed for a rectangle wholly inside the node, where no outline point is in the rectangle and
  // no edges cross.
  for (int i = 0; i < 4; ++i) {
    if (ellipse ? inside_ellipse(rx[i], ry[i], node, ctx)
                : plexa_point_in_polygon(rx[i], ry[i], n, xs, ys) != 0)
      return 1;
  }
  // Catches the remaining case, edges that cross although neither shape holds a corner of the
  // other. The intersection call takes each segment as a start point and a direction vector, not
  // as two end points.
  for (int i = 0; i < 4; ++i) {
    const int i1 = (i + 1) % 4;
    for (int j = 0; j < n; ++j) {
      const int jp = (j + n - 1) % n;
      if (plexa_segments_intersect(rx[i], ry[i], rx[i1] - rx[i], ry[i1] - ry[i], xs[jp], ys[jp],
                                   xs[j] - xs[jp], ys[j] - ys[jp]))
        return 1;
    }
  }
  return 0;
}

plexa_node *plexa_node_at_point_in_frame(int mode, plexa_context *ctx, plexa_node *last, float x,
                                         float y, float zoom, int *stop) {
  for (plexa_node *n = last; n; n = n->before) {
    if (!plexa_point_in_node(x, y, n, ctx))
      continue;
    if (is_frame(n)) {
      const plexa_graph_attrib *g = n->graph_attributes;
      // A frame is entered only if both sides reach 8 units after zooming: a width of 100 at zoom
      // 0.05 is 5, so its contents are passed over and the frame itself is considered.
      if (g->box_width * zoom >= 8.0f && g->box_height * zoom >= 8.0f && g->node_list_tail) {
        // The inner stop flag is not handed on. When the inner search comes back empty, for
        // whatever reason, this frame is still examined as a candidate.
        int inner_stop = 0;
        if (plexa_node *found =
                plexa_node_at_point_in_frame(mode, ctx, g->node_list_tail, x, y, zoom, &inner_stop))
          return found;
      }
      // Mode 1 never answers a frame, so the search goes on with the nodes before it in the list.
      if (mode == 1)
        continue;
      if (g->state == PLEXA_SUBGRAPH_CLUSTERED || n->border_style != PLEXA_LINE_INVISIBLE)
        return n;
      if (mode == 2 || !label_is_empty(n))
        return n;
      // An unlabelled boxed frame with an invisible border swallows the hit when both kinds are
      // wanted: nothing is answered, and nodes earlier in this list are not tried.
      if (stop)
        *stop = 1;
      return nullptr;
    }
    if (mode_accepts(n, mode))
      return n;
  }
  return nullptr;
}

plexa_node *plexa_node_at_point(float x, float y, int divide, float zoom, int mode,
                                plexa_context *ctx) {
  if (!ctx)
    return nullptr;
  if (divide) {
    x /= zoom;
    y /= zoom;
  }
  int stop = 0;
  return plexa_node_at_point_in_frame(mode, ctx, start_list_last(ctx), x, y, zoom, &stop);
}

// A miss gives an empty vector; null means that creating or filling the vector failed. The caller
// owns the result.
plexa_vnode_tp_t *plexa_node_at_point_vector(float x, float y, int divide, float zoom, int mode,
                                             plexa_context *ctx) {
  plexa_vnode_tp_t *v = plexa_vnode_tp_new_default();
  if (!v)
    return nullptr;
  if (plexa_node *n = plexa_node_at_point(x, y, divide, zoom, mode, ctx)) {
    if (plexa_vnode_tp_append(v, n) != VAKTA_OK) {
      plexa_vnode_tp_delete(v);
      return nullptr;
    }
  }
  return v;
}

// Returns 0 only when an append fails, which ends the recursion at every level. A frame is listed
// before its contents.
int plexa_nodes_in_rect_in_frame(int mode, plexa_context *ctx, plexa_node *last, float x0,
                                 float y0, float x1, float y1, float zoom, plexa_vnode_tp_t *out) {
  for (plexa_node *n = last; n; n = n->before) {
    if (!plexa_rect_meets_node(n, ctx, x0, y0, x1, y1))
      continue;
    if (!is_frame(n)) {
      if (mode_accepts(n, mode) && plexa_vnode_tp_append(out, n) != VAKTA_OK)
        return 0;
      continue;
    }
    const plexa_graph_attrib *g = n->graph_attributes;
    // Such a frame is left out of the result, but its contents are still searched below.
    const bool hidden_frame = g->state == PLEXA_SUBGRAPH_BOXED &&
                              n->border_style == PLEXA_LINE_INVISIBLE && label_is_empty(n) &&
                              mode != 2;
    // A rectangle lying wholly inside a frame picks contents, not the frame around them. For a
    // frame from 0 to 100, a rectangle from 10 to 50 leaves the frame out, while one that reaches
    // 100 lists it.
    const bool rect_inside = g->box_x <= x0 && g->box_y <= y0 && x1 < g->box_x + g->box_width &&
                             y1 < g->box_y + g->box_height;
    if (mode != 1 && !hidden_frame && !rect_inside && plexa_vnode_tp_append(out, n) != VAKTA_OK)
      return 0;
    // Clusters are entered at any size, unlike in the point search, which applies the size limit
    // to them too.
    const bool look_inside = g->state == PLEXA_SUBGRAPH_CLUSTERED ||
                             (g->box_width * zoom >= 8.0f && g->box_height * zoom >= 8.0f);
    if (look_inside &&
        !plexa_nodes_in_rect_in_frame(mode, ctx, g->node_list_tail, x0, y0, x1, y1, zoom, out))
      return 0;
  }
  return 1;
}

plexa_vnode_tp_t *plexa_nodes_in_rect(float x0, float y0, float x1, float y1, int divide,
                                      float zoom, int mode, plexa_context *ctx) {
  plexa_vnode_tp_t *v = plexa_vnode_tp_new_default();
  if (!v)
    return nullptr;
  if (!ctx)
    return v;
  if (divide) {
    x0 /= zoom;
    y0 /= zoom;
    x1 /= zoom;
    y1 /= zoom;
  }
  // A partly filled vector is not handed out: after a failed append it is deleted and null is
  // returned. A null context, in contrast, gives an empty vector.
  if (!plexa_nodes_in_rect_in_frame(mode, ctx, start_list_last(ctx), x0, y0, x1, y1, zoom, v)) {
    plexa_vnode_tp_delete(v);
    return nullptr;
  }
  return v;
}

int plexa_toggle_node_selection(plexa_node *node, plexa_context *ctx) {
  if (!node || !ctx)
    return 0;
  if (!in_selection(ctx, node)) {
    count_selection(node, ctx, +1);
    // The size test has to come before the insertion. With an empty selection the node becomes the
    // current one even if an older current node is still recorded.
    if (!ctx->current_node || plexa_map_size(ctx->selection) == 0)
      ctx->current_node = node;
    plexa_mnode_tp_int_insert(ctx->selection, node, 1);
    node->revert = 1;
  } else {
    count_selection(node, ctx, -1);
    plexa_mnode_tp_int_remove(ctx->selection, node);
    // The node is already out of the map here, so the first remaining key takes over as current
    // node.
    if (ctx->current_node == node)
      ctx->current_node = static_cast<plexa_node *>(plexa_map_first_key(ctx->selection));
    node->revert = 0;
  }
  return 1;
}

// Toggles the nodes that are in exactly one of the two lists and returns their number. With a =
// {1, 2} and b = {2, 3}, nodes 1 and 3 are toggled and the result is 2. The output list is emptied
// before a and b are read, so it must not be the same vector as either.
int plexa_toggle_selection_sets(plexa_vnode_tp_t *a, plexa_vnode_tp_t *b, plexa_vnode_tp_t *out,
                                plexa_context *ctx) {
  if (out)
    plexa_vnode_tp_clear(out);
  const int na = a ? plexa_vnode_tp_size(a) : 0;
  const int nb = b ? plexa_vnode_tp_size(b) : 0;
  for (int i = 0; i < na; ++i)
    if (plexa_node *n = plexa_vnode_tp_get(a, i))
      n->marked_2 = 1;
  for (int i = 0; i < nb; ++i)
    if (plexa_node *n = plexa_vnode_tp_get(b, i)) {
      // Withdraws the mark set for list a, so a node in both lists is not toggled by the first
      // loop below.
      n->marked_2 = 0;
      n->marked_3 = 1;
    }
  int count = 0;
  for (int i = 0; i < na; ++i) {
    plexa_node *n = plexa_vnode_tp_get(a, i);
    if (!n)
      continue;
    if (n->marked_2 == 1) {
      n->marked_2 = 0; // a node listed twice toggles once
      plexa_toggle_node_selection(n, ctx);
      if (out)
        plexa_vnode_tp_append(out, n);
      count++;
    }
    // Also clears the b mark of a shared node, which makes the second loop skip it.
    n->marked_3 = 0;
  }
  for (int i = 0; i < nb; ++i) {
    plexa_node *n = plexa_vnode_tp_get(b, i);
    if (!n || n->marked_3 != 1)
      continue;
    // Clearing the mark before toggling makes a node repeated in b count once.
    n->marked_3 = 0;
    plexa_toggle_node_selection(n, ctx);
    if (out)
      plexa_vnode_tp_append(out, n);
    count++;
  }
  return count;
}

int plexa_toggle_selection_sets_any(plexa_vnode_tp_t *a, plexa_vnode_tp_t *b, plexa_context *ctx) {
  return plexa_toggle_selection_sets(a, b, nullptr, ctx) > 0 ? 1 : 0;
}

int plexa_highlight_node(plexa_node *node, plexa_context *ctx) {
  if (!node || !ctx)
    return 0;
  plexa_mnode_tp_int_insert(ctx->highlight, node, 2);
  node->revert = 2;
  return 1;
}

// Returns 1 for any list that is not empty, even if it holds null entries, which are ignored one
// by one.
int plexa_highlight_nodes(plexa_vnode_tp_t *nodes, plexa_context *ctx) {
  if (!nodes || plexa_vnode_tp_size(nodes) == 0)
    return 0;
  for (int i = 0; i < plexa_vnode_tp_size(nodes); ++i)
    plexa_highlight_node(plexa_vnode_tp_get(nodes, i), ctx);
  return 1;
}

// Writes the value into the revert mark of every node in the map. This has to happen before the
// map is cleared, since its keys are the only way to reach the nodes. With keep set the entries
// stay, so the marks can be set again from the maps later.
int plexa_reset_marked_nodes(int keep, plexa_mnode_tp_int_t *map, int value) {
  if (!map || plexa_map_size(map) == 0)
    return 0;
  vakta_map_iter<plexa_mnode_tp_int_t> it;
  void *key = nullptr;
  plexa_map_iter_init(map, &it);
  while (plexa_map_iter_next(map, &it, &key))
    static_cast<plexa_node *>(key)->revert = value;
  if (!keep)
    plexa_mnode_tp_int_clear(map);
  return 1;
}

// The result is 0 when the selection was already empty. The counters are reset in either case, and
// the context must not be null.
int plexa_clear_selection(int keep, plexa_context *ctx) {
  ctx->selected_leaf_count = 0;
  ctx->selected_subgraph_count = 0;
  ctx->selected_nested_count = 0;
  return plexa_reset_marked_nodes(keep, ctx->selection, 0);
}

int plexa_clear_highlight(int keep, plexa_context *ctx) {
  return plexa_reset_marked_nodes(keep, ctx->highlight, 0);
}

// Rebuilds the revert marks from the two maps. The highlight pass runs second, so a node in both
// maps ends up with 2.
void plexa_restore_selection_marks(plexa_context *ctx) {
  if (!ctx)
    return;
  vakta_map_iter<plexa_mnode_tp_int_t> it;
  void *key = nullptr;
  plexa_map_iter_init(ctx->selection, &it);
  while (plexa_map_iter_next(ctx->selection, &it, &key))
    static_cast<plexa_node *>(key)->revert = 1;
  plexa_map_iter_init(ctx->highlight, &it);
  while (plexa_map_iter_next(ctx->highlight, &it, &key))
    static_cast<plexa_node *>(key)->revert = 2;
}

// A null map gives an empty vector, while null is returned when the vector cannot be created or
// filled. The caller owns the result.
plexa_vnode_tp_t *plexa_map_keys(plexa_mnode_tp_int_t *map) {
  plexa_vnode_tp_t *v = plexa_vnode_tp_new_default();
  if (!v || !map)
    return v;
  vakta_map_iter<plexa_mnode_tp_int_t> it;
  void *key = nullptr;
  plexa_map_iter_init(map, &it);
  while (plexa_map_iter_next(map, &it, &key)) {
    if (plexa_vnode_tp_append(v, static_cast<plexa_node *>(key)) != VAKTA_OK) {
      plexa_vnode_tp_delete(v);
      return nullptr;
    }
  }
  return v;
}

// The vector is separate from the map, so a caller can toggle nodes while going through it.
plexa_vnode_tp_t *plexa_selected_nodes(plexa_context *ctx) { return plexa_map_keys(ctx->selection); }

plexa_vnode_tp_t *plexa_highlighted_nodes(plexa_context *ctx) {
  return plexa_map_keys(ctx->highlight);
}
