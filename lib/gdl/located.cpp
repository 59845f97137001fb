// Layout of located nodes.
#include "gdl/located.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "gdl/context.h"
#include "gdl/node_size.h"
#include "layout/edge_finish.h"
#include "layout/level_prep.h"
#include "layout/ports.h"
#include "layout/visible_graph.h"

namespace {

// Lays out nodes whose places are already given. plexa_prepare_nodes drives the work: it sizes the
// nodes, puts anchor nodes beside the nodes they belong to, orients the edges by the boxes of
// their ends, sorts the adjacency lists by the keys orient_edge stored, and then numbers ports and
// finishes the edges. The order matters, since placing and orienting read the sizes and sorting
// reads the keys. Sums of coordinates are formed in 64 bits, and clamp brings results back to int,
// stopping at its limits.
int clamp(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

int64_t centre_x(const plexa_node *n) { return static_cast<int64_t>(n->x_loc) + n->width / 2; }
int64_t centre_y(const plexa_node *n) { return static_cast<int64_t>(n->y_loc) + n->height / 2; }

// An anchor node stands beside its anchored node, on the side where the
// other ends of its edges lie on average.
void place_anchor(plexa_node *d, const plexa_context *ctx) {
  if (!d->connection || !d->connection->left_node)
    return;
  const plexa_node *a = d->connection->left_node;
  const int xspace = ctx->top_graph->xspace;
  int in = 0, out = 0;
  int64_t sum = 0;
  // The sum takes the left borders of the other ends, not their centres.
  for (const plexa_adjacency_edge *c = d->pred; c; c = c->next, in++)
    sum += c->edge->start->x_loc;
  for (const plexa_adjacency_edge *c = d->succ; c; c = c->next, out++)
    sum += c->edge->end->x_loc;
  d->y_loc = a->y_loc;
  d->height = a->height;
  // The busier side sets the width, with one xspace more than it has edges: 3 in, 1 out and an
  // xspace of 20 give 80.
  const int n = in > out ? in : out;
  d->width = clamp(static_cast<int64_t>(n + 1) * xspace);
  const int64_t right = static_cast<int64_t>(a->x_loc) + a->width;
  // Without edges there is no side to prefer; the node goes to the left.
  const int64_t mean = in + out > 0 ? sum / (in + out) : INT64_MIN;
  // For an anchored node at x 100 with width 50, a mean of 200 is past the right border 150, so
  // with xspace 20 the anchor goes to 170. Otherwise an anchor 80 wide goes to 100 - 80 - 20 = 0.
  if (mean >= right)
    d->x_loc = clamp(right + xspace);
  else
    d->x_loc = clamp(static_cast<int64_t>(a->x_loc) - d->width - xspace);
}

// Sort key of an edge by the direction from its source to its target.
int direction_key(int64_t dx, int64_t dy, int sign) {
  if (dy == 0)
    return sign > 0 ? INT_MIN : INT_MAX;
  // The factor 1000 keeps three decimals of the slope in an integer. A target 50 to the right and
  // 100 below has dx -50 and dy -100: key 500 at the source, and -500 with sign -1 at the target.
  return clamp(dx * 1000 * sign / dy);
}

// Orients one edge by the boxes of its ends. 0 when a reversal fails.
int orient_edge(plexa_edge *e, plexa_context *ctx) {
  const plexa_node *s = e->start, *t = e->end;
  const int64_t dx = centre_x(s) - centre_x(t), dy = centre_y(s) - centre_y(t);
  const int64_t s_bottom = static_cast<int64_t>(s->y_loc) + s->height;
  const int64_t t_bottom = static_cast<int64_t>(t->y_loc) + t->height;
  // The comparisons are strict: boxes that just touch vertically go on to the side tests. A
  // reversal negates both dx and dy, so their quotient, and with it the keys below, still holds.
  if (s->y_loc > t_bottom || t->y_loc > s_bottom) {
    if (s->y_loc > t_bottom && !plexa_edge_reverse(e, ctx))
      return 0;
    e->weight_successor = direction_key(dx, dy, 1);
    e->weight_predecessor = direction_key(dx, dy, -1);
  } else if (s->x_loc > static_cast<int64_t>(t->x_loc) + t->width) {
    // A target wholly to the left sorts first among the source's successors, while the source,
    // lying to the right, sorts last among the target's predecessors.
    e->weight_successor = INT_MIN;
    e->weight_predecessor = INT_MAX;
    e->edge_type = 'l';
  } else if (t->x_loc > static_cast<int64_t>(s->x_loc) + s->width) {
    e->weight_successor = INT_MAX;
    e->weight_predecessor = INT_MIN;
    e->edge_type = 'r';
  } else {
    plexa_edge_unlink(e, ctx);
  }
  return 1;
}

// Compares instead of subtracting, because the keys reach INT_MIN and INT_MAX and a difference
// could overflow.
int compare_by_weight_successor(const void *a, const void *b) {
  const int x = (*static_cast<plexa_edge *const *>(a))->weight_successor;
  const int y = (*static_cast<plexa_edge *const *>(b))->weight_successor;
  return (x > y) - (x < y);
}

int compare_by_weight_predecessor(const void *a, const void *b) {
  const int x = (*static_cast<plexa_edge *const *>(a))->weight_predecessor;
  const int y = (*static_cast<plexa_edge *const *>(b))->weight_predecessor;
  return (x > y) - (x < y);
}

// Sorts the edges of an adjacency list in place (stable); answers the last
// edge, NULL for an empty list.
plexa_edge *sort_list(plexa_adjacency_edge *list, plexa_edge **scratch, vakta_compare_fn cmp) {
  // scratch must hold the whole list. The list cells stay linked as they are; only their edge
  // pointers change places.
  int n = 0;
  for (plexa_adjacency_edge *c = list; c; c = c->next)
    scratch[n++] = c->edge;
  if (n == 0)
    return nullptr;
  vakta_merge_sort(scratch, n, static_cast<int>(sizeof(plexa_edge *)), cmp);
  n = 0;
  for (plexa_adjacency_edge *c = list; c; c = c->next)
    c->edge = scratch[n++];
  return scratch[n - 1];
}

} // namespace

int plexa_prepare_nodes(plexa_context *ctx) {
  ctx->max_in_degree = ctx->max_out_degree = 0;
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    plexa_node_size(n, ctx);
  for (plexa_node *n = ctx->layout_nodes; n; n = n->next)
    plexa_node_size(n, ctx);
  if (!plexa_reverse_back_edges(ctx) || !plexa_prepare_anchor_edges(ctx))
    return 0;
  for (plexa_node *d = ctx->dummy_nodes; d; d = d->next)
    if (d->anchor_dummy)
      place_anchor(d, ctx);

  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  for (plexa_node *first : lists)
    for (plexa_node *n = first; n; n = n->next)
      for (plexa_adjacency_edge *c = n->succ, *next = nullptr; c; c = next) {
        // Read ahead, since orient_edge may unlink or reverse the edge and so change this list.
        next = c->next;
        if (!orient_edge(c->edge, ctx))
          return 0;
      }

  // Reversals and dropped edges change the degrees, so they are counted again before they size the
  // scratch array.
  ctx->max_in_degree = ctx->max_out_degree = 0;
  plexa_count_degrees(ctx);
  const int most = ctx->max_in_degree > ctx->max_out_degree ? ctx->max_in_degree : ctx->max_out_degree;
  // A graph without edges needs no scratch array (and malloc(0) may answer
  // NULL).
  plexa_edge **scratch = nullptr;
  if (most > 0) {
    scratch = static_cast<plexa_edge **>(std::malloc(static_cast<size_t>(most) * sizeof(plexa_edge *)));
    if (!scratch)
      return 0;
    for (plexa_node *first : lists)
      for (plexa_node *n = first; n; n = n->next) {
        // A node with an empty list keeps its left and right edge fields as they were.
        if (plexa_edge *last = sort_list(n->pred, scratch, compare_by_weight_predecessor)) {
          n->pred_left = n->pred->edge;
          n->pred_right = last;
        }
        if (plexa_edge *last = sort_list(n->succ, scratch, compare_by_weight_successor)) {
          n->succ_left = n->succ->edge;
          n->succ_right = last;
        }
      }
    std::free(scratch);
  }
  // Must follow the sorting, because port numbers replace the sort keys in the edge weights.
  plexa_number_ports(1, ctx);
  plexa_place_edge_ends(ctx);
  plexa_compute_edge_orientations(ctx);
  plexa_compute_graph_size(ctx);
  return 1;
}
