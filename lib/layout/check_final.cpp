// Invariants of the tree layout and of the finished drawing (see
// check_final.h).
#include "layout/check_final.h"

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "layout/check.h"
#include "vakta/format.h"

namespace {

int fail(plexa_vector_char_t *why, const char *text) {
  plexa_vector_char_append_cstr(why, text);
  return 0;
}

void name(const plexa_context *ctx, const plexa_node *n, plexa_vector_char_t *why) {
  plexa_check_node_name(ctx, n, why);
}

int64_t centre_x(const plexa_node *n) { return static_cast<int64_t>(n->x_loc) + n->width / 2; }

int raster_of(const plexa_node *n, const plexa_graph_attrib *g) {
  int r = n->dummy_node ? g->xlraster : g->xraster;
  return r < 1 ? 1 : r;
}

} // namespace

int plexa_check_tree(plexa_context *ctx, plexa_vector_char_t *why) {
  const plexa_graph_attrib *g = ctx->top_graph;
  if (!ctx->levels || ctx->last_level < 0)
    return 1;
  const bool spaced = g->treefactor <= 0.5;
  for (int l = 0; l <= ctx->last_level && l < ctx->levels_capacity; l++) {
    const plexa_node *prev = nullptr;
    int position = 0;
    for (const plexa_node_list *c = ctx->levels[l].order; c; c = c->next, position++) {
      const plexa_node *n = c->node;
      if (n->position != position) {
        name(ctx, n, why);
        plexa_vector_char_printf(why, " has position %d but stands at %d on level %d", n->position,
                                 position, l);
        return 0;
      }
      if (prev) {
        int64_t room =
            static_cast<int64_t>(n->x_loc) - (static_cast<int64_t>(prev->x_loc) + prev->width);
        if (room < (spaced ? g->xspace : 0)) {
          name(ctx, prev, why);
          plexa_vector_char_append_cstr(why, " and ");
          name(ctx, n, why);
          plexa_vector_char_printf(why, " on level %d are %lld apart (xspace %d)", l,
                                   static_cast<long long>(room), g->xspace);
          return 0;
        }
      }
      prev = n;
    }
  }
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (const plexa_node *n = list; n; n = n->next) {
      if (n->pred && n->pred->next) {
        name(ctx, n, why);
        return fail(why, " has two parents in a tree layout");
      }
      if (!n->succ)
        continue;
      int64_t lo = INT64_MAX, hi = INT64_MIN;
      int slack = raster_of(n, g);
      for (const plexa_adjacency_edge *a = n->succ; a; a = a->next) {
        const plexa_node *child = a->edge->end;
        if (static_cast<int64_t>(child->y_loc) < static_cast<int64_t>(n->y_loc) + n->height) {
          name(ctx, child, why);
          plexa_vector_char_append_cstr(why, " does not lie below its parent ");
          name(ctx, n, why);
          return 0;
        }
        int64_t c = centre_x(child);
        lo = c < lo ? c : lo;
        hi = c > hi ? c : hi;
        int r = raster_of(child, g);
        slack = r > slack ? r : slack;
      }
      int64_t x = centre_x(n);
      if (x < lo - slack || x > hi + slack) {
        name(ctx, n, why);
        plexa_vector_char_printf(
            why, " (centre %lld) is not centred over its children (%lld..%lld)",
            static_cast<long long>(x), static_cast<long long>(lo), static_cast<long long>(hi));
        return 0;
      }
    }
  return 1;
}

int plexa_check_final(plexa_context *, plexa_vector_char_t *) { return 1; }
