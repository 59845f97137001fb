// The visible graph of the graph being laid out (see visible_graph.h).
#include "layout/visible_graph.h"

#include <initializer_list>

#include "gdl/entry.h"
#include "gdl/services.h"
#include "layout/coords.h"
#include "layout/driver.h"
#include "layout/regions.h"
#include "layout/same_end_groups.h"
#include "vakta/pool.h"

namespace {

plexa_graph_attrib *top(plexa_context *ctx) { return ctx->top_graph; }

// Bounds each walk over `edges` by the smaller of the recorded count and the vector's real size.
// With a `pass_edge_count` of 10 and 7 stored edges it answers 7, so no index goes past the end.
int pass_edges(const plexa_context *ctx) {
  int n = plexa_vedge_tp_size(ctx->edges);
  return ctx->pass_edge_count < n ? ctx->pass_edge_count : n;
}

bool is_subgraph_in_state(const plexa_node *n, int a, int b) {
  return n->graph_attributes && (n->graph_attributes->state == a || n->graph_attributes->state == b);
}

void swap_ints(int &a, int &b) {
  int t = a;
  a = b;
  b = t;
}

// Exchanges the arrowheads of both ends.
void exchange_arrows(plexa_edge *e) {
  swap_ints(e->arrow_size[0], e->arrow_size[1]);
  swap_ints(e->arrow_style[0], e->arrow_style[1]);
  plexa_color c = e->arrow_color[0];
  e->arrow_color[0] = e->arrow_color[1];
  e->arrow_color[1] = c;
}

// Removes the cell of `edge` from an adjacency list; answers the cell or NULL.
plexa_adjacency_edge *take_cell(plexa_adjacency_edge **head, const plexa_edge *edge) {
  // `link` points at the pointer that leads to the cell, so the first cell is removed in the same
  // way as a later one. The cell is only taken out of the chain; giving it back to the pool is
  // left to the caller.
  for (plexa_adjacency_edge **link = head; *link; link = &(*link)->next) {
    if ((*link)->edge == edge) {
      plexa_adjacency_edge *cell = *link;
      *link = cell->next;
      return cell;
    }
  }
  return nullptr;
}

bool in_list(const plexa_adjacency_edge *cell, const plexa_edge *edge) {
  for (; cell; cell = cell->next)
    if (cell->edge == edge)
      return true;
  return false;
}

void release_cells(plexa_adjacency_edge *cell, plexa_context *ctx) {
  while (cell) {
    // The successor is read before the release, because the cell must not be touched once it is
    // back in the pool.
    plexa_adjacency_edge *next = cell->next;
    plexa_cluster_release(ctx->adjacency_pool, cell, nullptr);
    cell = next;
  }
}

int luminance(plexa_color c, plexa_context *ctx) {
  plexa_color rgb = plexa_resolve_color(c, ctx);
  int r = static_cast<int>(plexa_color_red(rgb));
  int g = static_cast<int>(plexa_color_green(rgb));
  int b = static_cast<int>(plexa_color_blue(rgb));
  // Integer weights of three, six and one tenth, each rounded down separately. White (255, 255,
  // 255) gives 76 + 153 + 25 = 254 and black gives 0. Only the order of two results matters here,
  // not their scale.
  return 3 * r / 10 + 6 * g / 10 + b / 10;
}

// "e's colour is larger" than the colour of the substitution edge d.
bool colour_wins(const plexa_edge *e, const plexa_edge *d, plexa_context *ctx) {
  // Only e's colour decides which comparison is used. A literal colour is compared by brightness,
  // any other by its plain number. Both tests are strict, so on a tie the substitution edge keeps
  // its present colour.
  if (plexa_color_is_literal(e->color))
    return luminance(e->color, ctx) > luminance(d->color, ctx);
  return e->color > d->color;
}

// A layout-time edge between two nodes with the line attributes of x (no
// label, no anchor), arrows as given.
plexa_edge *make_half(plexa_node *from, plexa_node *to, const plexa_edge *x, int size0, int style0,
                      int size1, int style1, plexa_context *ctx) {
  plexa_edge *h = plexa_layout_edge_create(ctx, x->line_style, x->thickness, x->edge_class,
                                           x->priority, x->color, x->label_color, size0, size1,
                                           style0, style1, x->arrow_color[0], x->arrow_color[1],
                                           x->horizontal_order);
  if (!h)
    return nullptr;
  // The ends are set here but no adjacency cell is made; the half joins the graph only when the
  // caller passes it to plexa_edge_link.
  h->start = from;
  h->end = to;
  return h;
}

// Splits x between s and t at a new label node: s -> L carries x's
// source-end arrow, L -> t its target-end arrow; both are linked.
int split_at_label(plexa_edge *x, plexa_node *s, plexa_node *t, plexa_context *ctx) {
  // Making the label node also marks x as not in the graph, so the two halves take its place. x
  // itself is not unlinked here: label_pass calls this for edges that have not been linked yet.
  plexa_node *l = plexa_edge_label_node(x, ctx);
  if (!l)
    return 0;
  plexa_edge *first = make_half(s, l, x, 0, 0, x->arrow_size[1], x->arrow_style[1], ctx);
  plexa_edge *second = make_half(l, t, x, x->arrow_size[0], x->arrow_style[0], 0, 0, ctx);
  if (!first || !second)
    return 0;
  // Both halves get the anchor of x, since make_half does not copy it. They are new and in no
  // list, so they are linked without the duplicate check.
  first->anchor = second->anchor = x->anchor;
  first->anchor_direction = second->anchor_direction = x->anchor_direction;
  return plexa_edge_link(first, 0, ctx) && plexa_edge_link(second, 0, ctx);
}

int link_result(plexa_edge *edge, plexa_edge *result, int relink, plexa_context *ctx) {
  // An existing substitution edge may be linked already; the edge itself and a
  // new substitution edge are not.
  int check = (result != edge && relink) ? 1 : 0;
  return plexa_edge_link(result, check, ctx);
}

// Walk state of plexa_node_depth.
struct depth_frame {
  // `cursor` is the next successor cell to look at. `best` is the largest depth reported by a
  // child so far, with -1 meaning that no child has been seen.
  plexa_node *node;
  plexa_adjacency_edge *cursor;
  int best;
};
VAKTA_VECTOR_DECLARE_RECORD(depth_stack_t, depth_stack, depth_frame, (depth_frame{nullptr, nullptr, 0}))

// --- node order ------------------------------------------------------------------

int order_nodes(plexa_context *ctx) {
  plexa_vnode_tp_t *v = plexa_vnode_tp_new(64);
  if (!v)
    return 0;
  // Each node first gets its reference number as sort key. That order stands when the algorithm
  // has no key of its own or the first time limit has already been reached.
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    n->dfs_num = n->reference_number;
    if (plexa_vnode_tp_append(v, n) != VAKTA_OK) {
      plexa_vnode_tp_delete(v);
      return 0;
    }
  }
  int count = plexa_vnode_tp_size(v);
  if (count < 2) {
    plexa_vnode_tp_delete(v);
    return 1;
  }
  plexa_vnode_tp_sort(v, plexa_compare_dfs_num);
  int algorithm = top(ctx)->layoutalgorithm;
  // For the "min" degree variants the key is negated, so one ascending sort serves both
  // directions: degrees 1, 4 and 2 become -1, -4 and -2, and the node of degree 4 comes first. For
  // the depth variants it is the other way round, and MAXDEPTHSLOW is the negated one.
  if (!plexa_time_limit_reached(10, ctx)) {
    bool keyed = true;
    for (int i = 0; i < count; i++) {
      plexa_node *n = plexa_vnode_tp_get(v, i);
      switch (algorithm) {
      case PLEXA_LAYOUT_MAXDEGREE: n->dfs_num = plexa_node_degree(n); break;
      case PLEXA_LAYOUT_MAXINDEGREE: n->dfs_num = plexa_node_indegree(n); break;
      case PLEXA_LAYOUT_MAXOUTDEGREE: n->dfs_num = plexa_node_outdegree(n); break;
      case PLEXA_LAYOUT_MINDEGREE: n->dfs_num = -plexa_node_degree(n); break;
      case PLEXA_LAYOUT_MININDEGREE: n->dfs_num = -plexa_node_indegree(n); break;
      case PLEXA_LAYOUT_MINOUTDEGREE: n->dfs_num = -plexa_node_outdegree(n); break;
      case PLEXA_LAYOUT_MINDEPTHSLOW:
      case PLEXA_LAYOUT_MAXDEPTHSLOW: {
        if (plexa_time_limit_reached(15, ctx)) {
          // The `break` leaves only the switch; setting `i` to `count` is what ends the loop.
          // `keyed` stays true, so the list is still sorted by the keys it has at that point.
          i = count; // the remaining nodes keep their reference number
          break;
        }
        int depth = plexa_node_depth(n, ctx);
        if (depth < 0) {
          plexa_vnode_tp_delete(v);
          return 0;
        }
        n->dfs_num = algorithm == PLEXA_LAYOUT_MINDEPTHSLOW ? depth : -depth;
        // plexa_node_depth leaves its marks behind and answers 0 for a marked start node, so they
        // are cleared before the next node is measured.
        for (plexa_node *m = ctx->node_list; m; m = m->next)
          m->marked = 0;
        break;
      }
      default: keyed = false; i = count; break;
      }
    }
    if (keyed)
      plexa_vnode_tp_sort(v, plexa_compare_dfs_num);
  }
  plexa_node_list_relink(ctx, v);
  plexa_vnode_tp_delete(v);
  // `dfs_num` and `marked` served only as scratch for the sort and go back to 0 for the steps that
  // follow.
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    n->dfs_num = 0;
    n->marked = 0;
  }
  return 1;
}

// --- label pass -------------------------------------------------------------------

bool has_label(const plexa_edge *e) { return e->label && e->label[0]; }

int label_pass(plexa_context *ctx) {
  int n = pass_edges(ctx);
  for (int i = 0; i < n; i++) {
    plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
    plexa_edge *r = nullptr;
    plexa_node *s = nullptr, *t = nullptr;
    int relink = 1;
    // Passing `s` and `t` asks plexa_edge_substitute to report NEEDED instead of creating a plain
    // substitution edge. A labelled edge between folded ends can so be split at a label node
    // between the visible representatives. Unlabelled edges pass null and get the substitution
    // edge directly.
    int code = has_label(e) ? plexa_edge_substitute(e, &r, &relink, &s, &t, ctx)
                            : plexa_edge_substitute(e, &r, &relink, nullptr, nullptr, ctx);
    switch (code) {
    case PLEXA_SUBSTITUTE_FAILED: return 0;
    case PLEXA_SUBSTITUTE_NONE: break;
    case PLEXA_SUBSTITUTE_EDGE:
      if (!has_label(r)) {
        if (!link_result(e, r, relink, ctx))
          return 0;
      } else if (!split_at_label(r, r->start, r->end, ctx)) {
        return 0;
      }
      break;
    case PLEXA_SUBSTITUTE_NEEDED:
      if (!split_at_label(e, s, t, ctx))
        return 0;
      break;
    }
  }
  return 1;
}

// --- located nodes ------------------------------------------------------------------

int detect_located_nodes(plexa_context *ctx) {
  plexa_graph_attrib *g = top(ctx);
  // Starts as located and is cleared by the first node that lacks a coordinate, where -1 stands
  // for "not given". An empty node list therefore counts as located.
  g->nodes_located = 1;
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    plexa_node_attrib *a = n->node_attributes;
    int sx = a ? a->s_x_loc : -1, sy = a ? a->s_y_loc : -1;
    if (sx == -1 || sy == -1)
      g->nodes_located = 0;
    if (sx >= 0)
      n->x_loc = sx;
    if (sy >= 0)
      n->y_loc = sy;
  }
  // With all positions given, the graph is built again with the edges linked whole, without label
  // nodes. The layout nodes go first, then the reset empties the adjacency lists and takes over
  // the given locations. As the reset also marks edges of hidden classes as placed again, the
  // hiding step has to be repeated.
  if (g->nodes_located && g->display_edge_labels) {
    plexa_reset_layout_nodes(ctx);
    plexa_visible_graph_reset(0, 1, ctx);
    if (!plexa_substitute_all_edges(ctx))
      return 0;
    g->dirty_edge_labels = 1;
    if (!plexa_hide_invisible_parts(ctx))
      return 0;
  }
  return 1;
}

// --- double and parallel edges ----------------------------------------------------

bool same_drawing(const plexa_edge *a, const plexa_edge *b) {
  return a->line_style == b->line_style && a->horizontal_order == b->horizontal_order &&
         a->edge_class == b->edge_class && a->anchor == b->anchor && a->color == b->color &&
         a->arrow_size[0] == b->arrow_size[0] && a->arrow_size[1] == b->arrow_size[1] &&
         a->arrow_style[0] == b->arrow_style[0] && a->arrow_style[1] == b->arrow_style[1] &&
         a->arrow_color[0] == b->arrow_color[0] && a->arrow_color[1] == b->arrow_color[1];
}

int summarize_double_edges(plexa_context *ctx) {
  plexa_vedge_tp_t *v = plexa_vedge_tp_new(1024);
  if (!v)
    return 0;
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    // The edges are copied to a vector because plexa_edge_unlink below changes the successor list.
    // All of them start at n, so the sort brings edges with the same target next to each other.
    plexa_vedge_tp_clear_noshrink(v);
    for (plexa_adjacency_edge *c = n->succ; c; c = c->next)
      if (plexa_vedge_tp_append(v, c->edge) != VAKTA_OK) {
        plexa_vedge_tp_delete(v);
        return 0;
      }
    plexa_vedge_tp_sort(v, plexa_compare_edge_ends);
    int count = plexa_vedge_tp_size(v);
    for (int i = 0; i < count; i++) {
      plexa_edge *a = plexa_vedge_tp_get(v, i);
      for (int j = i + 1; j < count; j++) {
        plexa_edge *b = plexa_vedge_tp_get(v, j);
        // Targets are grouped by the sort, so the first different target ends the search for a.
        if (b->end != a->end)
          break;
        // An edge is dropped only in favour of a later one that looks the same and is at least as
        // thick and as high in priority. Of three identical edges, the first yields to the second
        // and the second to the third, which stays. Dropping a only when a later b exists means a
        // group never loses its last edge.
        if (same_drawing(a, b) && a->thickness <= b->thickness && a->priority <= b->priority) {
          plexa_edge_unlink(a, ctx);
          break;
        }
      }
    }
  }
  plexa_vedge_tp_delete(v);
  return 1;
}

bool has_parallel(const plexa_node *n, const plexa_edge *e) {
  for (const plexa_adjacency_edge *c = n->succ; c; c = c->next)
    if (c->edge != e && c->edge->end == e->end)
      return true;
  return false;
}

// Chooses how split_parallel_edges searches: on, long successor lists use the grouping; off, the
// length is taken as 0 and the list is scanned for each edge. The setting belongs to the calling
// thread.
thread_local bool parallel_ends_grouped = true;

int split_parallel_edges(plexa_context *ctx) {
  const char *empty = plexa_symtab_intern(ctx, "");
  if (!empty)
    return 0;
  // Long lists find a parallel edge among their edges grouped by end.
  plexa_same_end_groups groups;
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    const int length = parallel_ends_grouped ? plexa_adjacency_length(n->succ) : 0;
    // When the list is short or the groups cannot be built, has_parallel does the same test by
    // scanning, so a failed build is no error here.
    const bool grouped = length >= plexa_same_end_groups_from && groups.build(n->succ, length);
    plexa_adjacency_edge *next = nullptr;
    int place = 0;
    // `place` counts cells in the order the groups were built from. The halves added on the way go
    // to the front, behind the walk, and so do not shift it.
    for (plexa_adjacency_edge *c = n->succ; c; c = next, place++) {
      next = c->next;
      plexa_edge *e = c->edge;
      if (e->end == n)
        continue;
      // Edges already split no longer count, so the last edge of a group stays direct. With three
      // edges from n to the same target, the first sees two others and is split, the second sees
      // one and is split, and the third finds none.
      if (grouped ? !groups.other(place) : !has_parallel(n, e))
        continue;
      plexa_node *target = e->end;
      plexa_node *l = plexa_edge_label_node(e, ctx);
      if (!l)
        return 0;
      // The label node shrinks to an empty point that only gives the edge a separate route. The
      // label text moves to the first half instead, together with its font and html attributes.
      l->node_attributes->label = empty;
      l->width = l->height = 0;
      plexa_edge *first = make_half(n, l, e, 0, 0, e->arrow_size[1], e->arrow_style[1], ctx);
      plexa_edge *second = make_half(l, target, e, e->arrow_size[0], e->arrow_style[0], 0, 0, ctx);
      if (!first || !second)
        return 0;
      first->label = e->label;
      first->font = e->font;
      first->html_attributes = e->html_attributes;
      first->anchor = e->anchor;
      first->anchor_direction = e->anchor_direction;
      // The cell of e is removed by the unlink; `next` stays valid because the
      // new first half is pushed at the front of n's list.
      if (!plexa_edge_link(first, 0, ctx) || !plexa_edge_link(second, 0, ctx))
        return 0;
      plexa_edge_unlink(e, ctx);
      // Keeps the groups in step with the list; without it the last edge of a group would still
      // find a partner and be split too.
      if (grouped)
        groups.gone(place);
    }
  }
  return 1;
}

} // namespace

void plexa_parallel_ends_grouped(int on) { parallel_ends_grouped = on != 0; }

// --- shared helpers ---------------------------------------------------------------

void plexa_layout_list_append(plexa_context *ctx, plexa_node *node, int second_list) {
  if (second_list) {
    plexa_node_list_append(&ctx->dummy_nodes, &ctx->dummy_nodes_tail, node);
    ctx->dummy_node_count++;
  } else {
    plexa_node_list_append(&ctx->layout_nodes, &ctx->layout_nodes_tail, node);
    ctx->layout_node_count++;
  }
}

void plexa_node_list_relink(plexa_context *ctx, plexa_vnode_tp_t *order) {
  int count = plexa_vnode_tp_size(order);
  plexa_node *prev = nullptr;
  for (int i = 0; i < count; i++) {
    plexa_node *n = plexa_vnode_tp_get(order, i);
    // Both directions of the list are rebuilt from the vector alone, so a node absent from `order`
    // drops out of the list. The vector must therefore hold every node that is to stay.
    n->before = prev;
    n->next = nullptr;
    if (prev)
      prev->next = n;
    else
      ctx->node_list = n;
    prev = n;
  }
  if (count == 0)
    ctx->node_list = nullptr;
  ctx->node_list_tail = prev;
}

int plexa_edge_class_hidden(const plexa_edge *edge, const plexa_context *ctx) {
  // Classes count from 1 while the table counts from 0, so class 3 reads entry 2. A class outside
  // 1 to `class_count`, or a missing table, means the edge is not hidden.
  int c = edge->edge_class;
  return ctx->hidden_edge_classes && c >= 1 && c <= ctx->class_count &&
         ctx->hidden_edge_classes[c - 1] != 0;
}

const char *plexa_node_title_or_unknown(const plexa_node *node) {
  if (node && node->node_attributes && node->node_attributes->title)
    return node->node_attributes->title;
  return "?";
}

// --- adjacency ------------------------------------------------------------------------

int plexa_edge_link(plexa_edge *edge, int check, plexa_context *ctx) {
  edge->is_invisible = PLEXA_EDGE_PLACED;
  // A substitution edge stands for several edges and may be offered more than once. With `check`
  // set, a second call finds its cell and succeeds without adding another.
  if (check && (in_list(edge->start->succ, edge) || in_list(edge->end->pred, edge)))
    return 1;
  if (!plexa_adjacency_push(edge, &edge->end->pred, ctx))
    return 0;
  if (!plexa_adjacency_push(edge, &edge->start->succ, ctx)) {
    // An edge must be in both lists or in neither, so the predecessor cell just pushed is taken
    // back when the successor cell cannot be made.
    plexa_cluster_release(ctx->adjacency_pool, take_cell(&edge->end->pred, edge), nullptr);
    return 0;
  }
  return 1;
}

void plexa_edge_unlink(plexa_edge *edge, plexa_context *ctx) {
  // Each list is searched separately and a missing cell or end is passed over, so the call does no
  // harm for an edge that was never linked.
  edge->is_invisible = PLEXA_EDGE_NOT_IN_GRAPH;
  if (edge->start)
    if (plexa_adjacency_edge *c = take_cell(&edge->start->succ, edge))
      plexa_cluster_release(ctx->adjacency_pool, c, nullptr);
  if (edge->end)
    if (plexa_adjacency_edge *c = take_cell(&edge->end->pred, edge))
      plexa_cluster_release(ctx->adjacency_pool, c, nullptr);
}

int plexa_node_indegree(const plexa_node *node) {
  int n = 0;
  for (const plexa_adjacency_edge *c = node->pred; c; c = c->next)
    n++;
  return n;
}

int plexa_node_outdegree(const plexa_node *node) {
  int n = 0;
  for (const plexa_adjacency_edge *c = node->succ; c; c = c->next)
    n++;
  return n;
}

int plexa_node_degree(const plexa_node *node) {
  // A self-loop has a cell in both lists and so adds 2.
  return plexa_node_indegree(node) + plexa_node_outdegree(node);
}

// Depth below a node, found by a depth-first walk with its own stack instead of recursion. A node
// without successors has depth 0, and a chain a -> b -> c gives 2 for a. Each node is entered
// once, which also ends the walk on cycles. The result is -1 when memory runs out, and the marks
// are left for the caller to clear.
int plexa_node_depth(plexa_node *node, plexa_context *) {
  if (node->marked)
    return 0;
  depth_stack_t *stack = depth_stack_new(64);
  if (!stack)
    return -1;
  node->marked = 1;
  int result = 0;
  if (depth_stack_append(stack, depth_frame{node, node->succ, -1}) != VAKTA_OK) {
    depth_stack_delete(stack);
    return -1;
  }
  while (depth_stack_size(stack) > 0) {
    depth_frame *f = depth_stack_last_ptr(stack);
    if (f->cursor) {
      plexa_node *child = f->cursor->edge->end;
      // The cursor moves on before the child's frame is pushed, so the parent resumes at the
      // following cell and `f` is not needed after the stack has grown.
      f->cursor = f->cursor->next;
      // A marked child is not entered again and counts as depth 0. It still raises `best` from -1
      // to 0, so the parent gets depth 1 at least.
      if (child->marked) {
        if (f->best < 0)
          f->best = 0;
        continue;
      }
      child->marked = 1;
      if (depth_stack_append(stack, depth_frame{child, child->succ, -1}) != VAKTA_OK) {
        depth_stack_delete(stack);
        return -1;
      }
      continue;
    }
    // All successors are done: `best` of -1 means there were none and gives 0, otherwise the node
    // lies one above its deepest child. The value goes to the frame below, or becomes the result
    // when the stack is empty.
    int value = f->best < 0 ? 0 : f->best + 1;
    depth_stack_remove_last(stack, 1);
    if (depth_stack_size(stack) == 0) {
      result = value;
      break;
    }
    depth_frame *parent = depth_stack_last_ptr(stack);
    if (value > parent->best)
      parent->best = value;
  }
  depth_stack_delete(stack);
  return result;
}

int plexa_compare_dfs_num(const void *a, const void *b) {
  const plexa_node *x = *static_cast<plexa_node *const *>(a);
  const plexa_node *y = *static_cast<plexa_node *const *>(b);
  // Comparing instead of subtracting keeps the sign right for keys far apart, where a difference
  // could overflow.
  return (x->dfs_num > y->dfs_num) - (x->dfs_num < y->dfs_num);
}

int plexa_compare_edge_ends(const void *a, const void *b) {
  const plexa_edge *x = *static_cast<plexa_edge *const *>(a);
  const plexa_edge *y = *static_cast<plexa_edge *const *>(b);
  // Orders by start first and end second, so edges with the same two ends become neighbours, which
  // summarize_double_edges relies on.
  int xs = x->start->reference_number, ys = y->start->reference_number;
  if (xs != ys)
    return (xs > ys) - (xs < ys);
  int xt = x->end->reference_number, yt = y->end->reference_number;
  return (xt > yt) - (xt < yt);
}

// --- visibility ------------------------------------------------------------------------

plexa_node *plexa_visible_representative(plexa_node *node) {
  // Climbs from a node to the one that stands for it in the node list. A frame root is tried
  // before the subgraph state; an unfolded or wrapped subgraph is represented by its first member.
  // Each replacement is tested again from the top, and null means that nothing visible stands for
  // the node.
  while (node) {
    if (node->in_nodelist)
      return node;
    if (node->frame_root) {
      node = node->frame_root;
      continue;
    }
    if (is_subgraph_in_state(node, PLEXA_SUBGRAPH_UNFOLDED, PLEXA_SUBGRAPH_WRAPPED)) {
      plexa_node_list *m = node->graph_attributes->members;
      node = m ? m->node : nullptr;
      continue;
    }
    return nullptr;
  }
  return nullptr;
}

int plexa_graph_has_clusters(plexa_context *ctx) {
  // The flag is cleared first, so for the tree and force-directed layouts it stays 0 even when
  // clustered subgraphs exist.
  ctx->has_clustered_subgraphs = 0;
  int algorithm = top(ctx)->layoutalgorithm;
  if (algorithm == PLEXA_LAYOUT_TREE || algorithm == PLEXA_LAYOUT_FORCEDIR)
    return 0;
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    if (n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED) {
      ctx->has_clustered_subgraphs = 1;
      return 1;
    }
  return 0;
}

void plexa_node_list_reset_layout(plexa_node *first, int use_locations, plexa_context *ctx) {
  for (plexa_node *n = first; n; n = n->next) {
    n->depth = -1;
    n->position = -1;
    n->marked = n->marked_2 = n->marked_3 = 0;
    n->revert = 0;
    n->dfs_num = 0;
    n->in_degree = n->out_degree = 0;
    plexa_node_attrib *a = n->node_attributes;
    n->x_loc = (use_locations && a && a->s_x_loc != -1) ? a->s_x_loc : 0;
    n->y_loc = (use_locations && a && a->s_y_loc != -1) ? a->s_y_loc : 0;
    if (n->connection) {
      plexa_cluster_release(ctx->connection_pool, n->connection, nullptr);
      n->connection = nullptr;
    }
    // The cells go back to their pool here: a pool reset would also take the
    // cells of boxed subgraphs that keep their last layout.
    release_cells(n->pred, ctx);
    release_cells(n->succ, ctx);
    n->pred = n->succ = nullptr;
    n->pred_left = n->pred_right = n->succ_left = n->succ_right = nullptr;
  }
}

void plexa_visible_graph_reset(int reset_substitutions, int use_locations, plexa_context *ctx) {
  plexa_node_list_reset_layout(ctx->node_list, use_locations, ctx);
  plexa_node_list_reset_layout(ctx->hidden_nodes, 0, ctx);
  int n = pass_edges(ctx);
  for (int i = 0; i < n; i++) {
    // The lists were emptied above; this loop only resets the state of each edge and links
    // nothing. Edges come back into the lists through plexa_edge_link.
    plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
    plexa_node *s = plexa_visible_representative(e->start);
    plexa_node *t = plexa_visible_representative(e->end);
    // A visible node's own self-loop is part of the visible graph again;
    // other edges that fall into one node (or have no visible end) are left
    // as they are, except that a substitution edge of an earlier layout is no
    // longer valid.
    bool visible_loop = s && s == t && e->start == e->end && e->start->in_nodelist;
    if (!s || !t || (s == t && !visible_loop)) {
      if (reset_substitutions)
        e->substitution_edge = nullptr;
      continue;
    }
    // Undoes what an earlier layout did to the edge. A flip is undone by exchanging the arrows
    // alone, type 'R' by exchanging ends and arrows. For an edge with both, the two arrow
    // exchanges cancel out and only the ends change places. Clearing both marks keeps a second
    // reset from turning the edge again.
    if (e->is_flipped) {
      e->is_flipped = 0;
      exchange_arrows(e);
    }
    if (e->edge_type == 'R') {
      plexa_node *x = e->start;
      e->start = e->end;
      e->end = x;
      exchange_arrows(e);
    }
    e->edge_type = 'U';
    e->is_invisible = PLEXA_EDGE_PLACED;
    e->label_node = nullptr;
    if (reset_substitutions)
      e->substitution_edge = nullptr;
    e->orientation[0] = e->orientation[1] = 0;
  }
}

// --- substitution ----------------------------------------------------------------------

int plexa_edge_substitute(plexa_edge *e, plexa_edge **result, int *relink, plexa_node **source,
                          plexa_node **target, plexa_context *ctx) {
  *relink = 1;
  *result = nullptr;
  if (e->is_invisible != PLEXA_EDGE_PLACED || plexa_edge_class_hidden(e, ctx))
    return PLEXA_SUBSTITUTE_NONE;
  if (e->start->in_nodelist && e->end->in_nodelist) {
    *result = e;
    return PLEXA_SUBSTITUTE_EDGE;
  }
  // The edge itself is not drawn from here on, whatever the outcome; only its substitute can be
  // linked. An edge whose ends fall into the same representative gets none.
  e->is_invisible = PLEXA_EDGE_NOT_IN_GRAPH;
  plexa_node *s = plexa_visible_representative(e->start);
  plexa_node *t = plexa_visible_representative(e->end);
  if (!s || !t || s == t)
    return PLEXA_SUBSTITUTE_NONE;
  // One substitution edge is kept for each pair of representatives, so several edges between the
  // same folded parts share it.
  plexa_edge *d = plexa_mnodetuple_t_edge_tp_get(ctx->node_pair_edges, s, t);
  if (!d) {
    if (source && target) {
      *source = s;
      *target = t;
      return PLEXA_SUBSTITUTE_NEEDED;
    }
    d = plexa_layout_edge_create(ctx, e->line_style, e->thickness, e->edge_class, e->priority,
                                 e->color, e->label_color, e->arrow_size[0], e->arrow_size[1],
                                 e->arrow_style[0], e->arrow_style[1], e->arrow_color[0],
                                 e->arrow_color[1], e->horizontal_order);
    if (!d)
      return PLEXA_SUBSTITUTE_FAILED;
    // The anchor is taken over only when e starts at the visible node itself, not when its source
    // was replaced by a representative.
    if (s == e->start) {
      d->anchor = e->anchor;
      d->anchor_direction = e->anchor_direction;
    }
    plexa_edge_inherit(&ctx->foldedge, d);
    e->substitution_edge = d;
    d->start = s;
    d->end = t;
    // Registering the pair lets the next edge between s and t find d. `relink` is 0 because d is
    // new and cannot be in a list yet.
    if (plexa_mnodetuple_t_edge_tp_insert(ctx->node_pair_edges, s, t, d) != VAKTA_MAP_OK)
      return PLEXA_SUBSTITUTE_FAILED;
    *relink = 0;
    *result = d;
    return PLEXA_SUBSTITUTE_EDGE;
  }
  // A further edge for the same pair can change only the colour, class, line style and arrow
  // colours of d. Thickness, priority and arrow sizes stay those of the edge that created it.
  if (colour_wins(e, d, ctx)) {
    d->color = e->color;
    d->edge_class = e->edge_class;
    d->line_style = e->line_style;
    d->arrow_color[0] = e->arrow_color[0];
    d->arrow_color[1] = e->arrow_color[1];
  }
  *result = d;
  return PLEXA_SUBSTITUTE_EDGE;
}

int plexa_substitute_all_edges(plexa_context *ctx) {
  int n = pass_edges(ctx);
  for (int i = 0; i < n; i++) {
    plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
    plexa_edge *r = nullptr;
    int relink = 1;
    int code = plexa_edge_substitute(e, &r, &relink, nullptr, nullptr, ctx);
    if (code == PLEXA_SUBSTITUTE_FAILED)
      return 0;
    if (code == PLEXA_SUBSTITUTE_EDGE && !link_result(e, r, relink, ctx))
      return 0;
  }
  return 1;
}

// Creates the node that carries e's label and takes e out of the graph. The new node is appended
// to the layout nodes but has no edges; the callers create and link the two halves.
plexa_node *plexa_edge_label_node(plexa_edge *e, plexa_context *ctx) {
  plexa_node *l = plexa_layout_node_create(ctx, PLEXA_TEXT_CENTER_LEFT, -1, -1, 0, e->color,
                                           e->label_color, e->label_color, -1);
  if (!l)
    return nullptr;
  plexa_node_attrib *a = plexa_node_attrib_create(ctx, l, 1);
  const char *empty = plexa_symtab_intern(ctx, "");
  if (!a || !empty)
    return nullptr;
  a->title = empty;
  a->label = e->label;
  a->font = e->font;
  a->shrink = a->stretch = 1;
  l->html_attributes = e->html_attributes;
  l->shape.kind = PLEXA_SHAPE_BOX;
  l->root = nullptr;
  l->importance = e->start->importance;
  l->label_node = 1;
  // In a tree layout children follow their horizontal order, so the label node takes over the
  // order of the child it leads to.
  if (top(ctx)->layoutalgorithm == PLEXA_LAYOUT_TREE)
    l->horizontal_order = e->end->horizontal_order;
  const plexa_node_attrib *sa = e->start->node_attributes, *ta = e->end->node_attributes;
  int sx = sa ? sa->s_x_loc : -1, sy = sa ? sa->s_y_loc : -1;
  int tx = ta ? ta->s_x_loc : -1, ty = ta ? ta->s_y_loc : -1;
  // The midpoint is computed in a wider type so that the sum cannot overflow. Then the label is
  // centred on it: ends at 10 and 21 give 15, and a width of 8 moves the left edge to 11.
  a->s_x_loc = static_cast<int>((static_cast<long long>(sx) + tx) / 2);
  a->s_y_loc = static_cast<int>((static_cast<long long>(sy) + ty) / 2);
  if (has_label(e)) {
    int w = 0, h = 0;
    measure_label(ctx, e->label, e->font, &w, &h, 1);
    l->width = w;
    l->height = h;
    a->s_x_loc -= w / 2;
    a->s_y_loc -= h / 2;
  }
  plexa_layout_list_append(ctx, l, 0);
  e->label_node = l;
  e->is_invisible = PLEXA_EDGE_NOT_IN_GRAPH;
  return l;
}

void plexa_node_hide(plexa_node *node, plexa_node **hidden_list, int from_layout_list,
                     plexa_context *ctx) {
  if (from_layout_list) {
    // A layout node is only taken off its list and does not go to `hidden_list`.
    plexa_node_list_unlink(&ctx->layout_nodes, &ctx->layout_nodes_tail, node);
    ctx->layout_node_count--;
    return;
  }
  plexa_node_list_unlink(&ctx->node_list, &ctx->node_list_tail, node);
  // With this mark gone, plexa_visible_representative no longer accepts the node. The line after
  // it reuses `next` for the hidden list, so a caller walking the node list must have read the
  // successor beforehand.
  node->in_nodelist = 0;
  node->next = *hidden_list;
  *hidden_list = node;
}

int plexa_hide_invisible_parts(plexa_context *ctx) {
  plexa_graph_attrib *g = top(ctx);
  // With at most one node there is nothing to connect it to, and hiding singles would leave the
  // graph empty, so the setting is switched off.
  if (g->hide_singles && (!ctx->node_list || !ctx->node_list->next))
    g->hide_singles = 0;
  bool classes_hidden = false;
  if (ctx->hidden_edge_classes)
    for (int c = 0; c < ctx->class_count; c++)
      if (ctx->hidden_edge_classes[c])
        classes_hidden = true;
  if (!g->hide_singles && !classes_hidden)
    return 1;
  plexa_node *next = nullptr;
  // Nodes are tested while edges of hidden classes are still in the adjacency lists; those edges
  // are unlinked only after both node lists are done.
  for (plexa_node *n = ctx->node_list; n; n = next) {
    next = n->next;
    if (!plexa_node_has_visible_edges(n, g->hide_singles, ctx))
      plexa_node_hide(n, &ctx->hidden_nodes, 0, ctx);
  }
  for (plexa_node *n = ctx->layout_nodes; n; n = next) {
    next = n->next;
    if (!plexa_node_has_visible_edges(n, g->hide_singles, ctx))
      plexa_node_hide(n, &ctx->hidden_nodes, 1, ctx);
  }
  int count = pass_edges(ctx);
  for (int i = 0; i < count; i++) {
    plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
    if (!plexa_edge_class_hidden(e, ctx))
      continue;
    if (e->is_invisible == PLEXA_EDGE_PLACED)
      plexa_edge_unlink(e, ctx);
    e->is_invisible = PLEXA_EDGE_NOT_IN_GRAPH;
  }
  // Edges made for the layout, such as label halves and substitution edges, are chained through
  // `intern` and need the same treatment as the graph's own.
  for (plexa_edge *e = ctx->layout_edges; e; e = e->intern) {
    if (!plexa_edge_class_hidden(e, ctx))
      continue;
    if (e->is_invisible == PLEXA_EDGE_PLACED)
      plexa_edge_unlink(e, ctx);
    e->is_invisible = PLEXA_EDGE_NOT_IN_GRAPH;
  }
  return 1;
}

// --- the pass -----------------------------------------------------------------------------

int plexa_prepare_visible_graph(plexa_context *ctx) {
  plexa_graph_attrib *g = top(ctx);
  if (!plexa_progress(ctx, PLEXA_PHASE_VISIBLE_GRAPH, -1))
    return 0;
  if (!(g->display_edge_labels && g->dirty_edge_labels != 1))
    g->late_labels = 0;
  // Starts from empty adjacency lists and drops the substitution edges of an earlier layout;
  // nothing below may rely on links made before this call.
  plexa_visible_graph_reset(1, 0, ctx);
  if (plexa_graph_has_clusters(ctx))
    g->hide_singles = 0;
  // Regions are grown on a linked graph, so the edges are substituted and hidden once just for
  // that. The second reset clears these links again but keeps the substitution edges, which the
  // final pass can find by their node pair and link anew.
  if (plexa_vfolding_size(ctx->foldings) > 0) {
    if (!plexa_substitute_all_edges(ctx) || !plexa_hide_invisible_parts(ctx) ||
        !plexa_grow_regions(ctx))
      return 0;
    plexa_visible_graph_reset(0, 0, ctx);
  }
  if (g->display_edge_labels && g->dirty_edge_labels == 0 && g->late_labels == 0) {
    if (!label_pass(ctx))
      return 0;
  } else if (!plexa_substitute_all_edges(ctx)) {
    return 0;
  }
  // Ordering comes after linking and hiding because its degree and depth keys are read from the
  // adjacency lists. Located nodes are detected before the two steps below, since that may rebuild
  // all lists and would undo their work.
  if (!plexa_hide_invisible_parts(ctx) || !order_nodes(ctx) || !detect_located_nodes(ctx))
    return 0;
  if (g->summarize_double_edges && !summarize_double_edges(ctx))
    return 0;
  // Parallel edges are split only when positions still have to be computed and double edges were
  // not summarized.
  if (!g->nodes_located && !g->summarize_double_edges && g->port_sharing &&
      !split_parallel_edges(ctx))
    return 0;
  return 1;
}
