// Orientation transforms.
#include "layout/orientation.h"

#include "gdl/context.h"
#include "layout/coords.h"

// Maps a finished drawing onto the graph's orientation. plexa_orient_layout measures the extents
// the chosen transform needs, then runs one point_map, or two in a row, over the three node lists;
// nodes carry their incoming edges along, so points and direction codes change together with the
// boxes. In the table here the third row equals the second followed by the first: code 2 becomes
// 6, then 3. Codes outside 0 to 8 come back unchanged, while transform is used as an index
// directly and must be 0 to 3.
int plexa_transform_direction(int code, int transform) {
  //                      code: 0  1  2  3  4  5  6  7  8
  static const int map[4][9] = {{0, 4, 5, 6, 1, 2, 3, 7, 8},  // mirror y
                                {0, 8, 6, 3, 7, 5, 2, 4, 1},  // transpose
                                {0, 8, 3, 6, 7, 2, 5, 1, 4},  // rotate 90
                                {0, 4, 6, 5, 1, 3, 2, 8, 7}}; // rotate 180
  if (code < 0 || code > 8)
    return code;
  return map[transform][code];
}

namespace {

// The values are the row numbers of the table in plexa_transform_direction, so both must keep the
// same order.
enum { MIRROR_Y = 0, TRANSPOSE = 1, ROTATE_90 = 2, ROTATE_180 = 3 };

// An extent matters only where an axis is reversed: MIRROR_Y reads h, ROTATE_90 reads w,
// ROTATE_180 reads both and TRANSPOSE neither. Callers pass 0 for the others.
struct point_map {
  int transform;
  int w, h;
  void apply(int *x, int *y) const {
    // Both coordinates are copied first because the swapping cases overwrite one before the other
    // is used. The 64-bit copies keep the subtractions from overflowing before the clamp.
    const int64_t px = *x, py = *y;
    switch (transform) {
    case MIRROR_Y:
      *y = plexa_clamp_int(h - py);
      break;
    case TRANSPOSE:
      *x = static_cast<int>(py);
      *y = static_cast<int>(px);
      break;
    case ROTATE_90:
      *x = static_cast<int>(py);
      *y = plexa_clamp_int(w - px);
      break;
    default:
      *x = plexa_clamp_int(w - px);
      *y = plexa_clamp_int(h - py);
      break;
    }
  }
};

void transform_edge(plexa_edge *e, const point_map &m) {
  m.apply(&e->start_x_loc, &e->start_y_loc);
  m.apply(&e->bend_top_x_loc, &e->bend_top_y_loc);
  m.apply(&e->bend_bot_x_loc, &e->bend_bot_y_loc);
  m.apply(&e->end_x_loc, &e->end_y_loc);
  e->orientation[0] = plexa_transform_direction(e->orientation[0], m.transform);
  e->orientation[1] = plexa_transform_direction(e->orientation[1], m.transform);
}

// A node is stored by its smallest x and y, so on a reversed axis its size is subtracted too: with
// h 100, a node at y 10 with height 20 lands at 100 - 10 - 20 = 70.
void transform_node(plexa_node *n, const point_map &m) {
  const int64_t x = n->x_loc, y = n->y_loc, w = n->width, h = n->height;
  switch (m.transform) {
  case MIRROR_Y:
    n->y_loc = plexa_clamp_int(m.h - y - h);
    break;
  case TRANSPOSE:
    n->x_loc = static_cast<int>(y);
    n->y_loc = static_cast<int>(x);
    n->width = static_cast<int>(h);
    n->height = static_cast<int>(w);
    break;
  case ROTATE_90:
    n->x_loc = static_cast<int>(y);
    n->y_loc = plexa_clamp_int(m.w - x - w);
    n->width = static_cast<int>(h);
    n->height = static_cast<int>(w);
    break;
  default:
    n->x_loc = plexa_clamp_int(m.w - x - w);
    n->y_loc = plexa_clamp_int(m.h - y - h);
    break;
  }
  // Edges move with the node they end at. A second mapping would undo a mirror, so a connection
  // edge is taken only when it ends here, and one that is both left and right edge is mapped once.
  for (plexa_adjacency_edge *c = n->pred; c; c = c->next)
    transform_edge(c->edge, m);
  if (const plexa_connection *conn = n->connection) {
    if (conn->left_edge && conn->left_edge->end == n)
      transform_edge(conn->left_edge, m);
    if (conn->right_edge && conn->right_edge->end == n && conn->right_edge != conn->left_edge)
      transform_edge(conn->right_edge, m);
  }
}

void transform_list(plexa_node *list, const point_map &m) {
  for (plexa_node *n = list; n; n = n->next)
    transform_node(n, m);
}

// H: the bottom of the last non-empty level plus ybase (ybase when every
// level is empty).
int extent_h(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  for (int l = ctx->last_level + 1; l >= 0; l--) {
    int64_t bottom = INT64_MIN;
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
      if (static_cast<int64_t>(c->node->y_loc) + c->node->height > bottom)
        bottom = static_cast<int64_t>(c->node->y_loc) + c->node->height;
    if (bottom != INT64_MIN)
      return plexa_clamp_int(bottom + g->ybase);
  }
  return g->ybase;
}

// W: the largest right edge of the rightmost node of every level plus xbase
// (0 when every level is empty).
int extent_w(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  int64_t right = INT64_MIN;
  for (int l = 0; l <= ctx->last_level + 1; l++) {
    const plexa_node_list *c = ctx->levels[l].leaders;
    if (c && static_cast<int64_t>(c->node->x_loc) + c->node->width > right)
      right = static_cast<int64_t>(c->node->x_loc) + c->node->width;
  }
  return right == INT64_MIN ? 0 : plexa_clamp_int(right + g->xbase);
}

void apply(plexa_context *ctx, const point_map &m) {
  transform_list(ctx->node_list, m);
  transform_list(ctx->layout_nodes, m);
  transform_list(ctx->dummy_nodes, m);
}

} // namespace

void plexa_mirror_y(plexa_node *list, int h) { transform_list(list, point_map{MIRROR_Y, 0, h}); }
void plexa_transpose(plexa_node *list) { transform_list(list, point_map{TRANSPOSE, 0, 0}); }
void plexa_rotate_90(plexa_node *list, int w) { transform_list(list, point_map{ROTATE_90, w, 0}); }
void plexa_rotate_180(plexa_node *list, int w, int h) {
  transform_list(list, point_map{ROTATE_180, w, h});
}

void plexa_orient_layout(plexa_context *ctx) {
  switch (ctx->top_graph->orientation) {
  case PLEXA_ORIENT_BOTTOM_TO_TOP:
    apply(ctx, point_map{MIRROR_Y, 0, extent_h(ctx)});
    break;
  case PLEXA_ORIENT_LEFT_TO_RIGHT:
    apply(ctx, point_map{TRANSPOSE, 0, 0});
    break;
  case PLEXA_ORIENT_RIGHT_TO_LEFT:
    // The height is measured and mirrored before the axes are swapped: (x, y) becomes (x, h - y)
    // and then (h - y, x). In the other order h would have to be a width.
    apply(ctx, point_map{MIRROR_Y, 0, extent_h(ctx)});
    apply(ctx, point_map{TRANSPOSE, 0, 0});
    break;
  case PLEXA_ORIENT_ROTATE_90:
    apply(ctx, point_map{ROTATE_90, extent_w(ctx), 0});
    break;
  case PLEXA_ORIENT_ROTATE_180: {
    // Both extents are taken before any node moves, since the transform changes the positions they
    // are read from.
    const int w = extent_w(ctx), h = extent_h(ctx);
    apply(ctx, point_map{ROTATE_180, w, h});
    break;
  }
  default:
    break;
  }
}
