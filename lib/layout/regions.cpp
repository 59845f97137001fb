// Regions grown into new subgraphs (see regions.h).
#include "layout/regions.h"

#include <initializer_list>

#include "gdl/services.h"
#include "layout/visible_graph.h"
#include "vakta/pool.h"

namespace {

// Record codes: 1-3 grow to the end nodes, 4-6 by a path length; 1 and 4
// boxed, 2 and 5 folded, 3 and 6 boxed and made the focus.
bool grows_by_path(int code) { return code >= 4 && code <= 6; }

// A consumed record keeps code 0 until the records are cleared.
constexpr int consumed_code = 0;

// Edges of classes above 32 (or below 1) are never followed.
bool class_followed(const plexa_edge *e, uint32_t mask) {
  int c = e->edge_class;
  // The range check comes before the shift, since shifting a 32-bit value by 32 or more is
  // undefined. Class 3 tests bit 2, so a mask of 4 follows that class alone.
  return c >= 1 && c <= 32 && (mask >> (c - 1)) & 1u;
}

bool in_cells(const plexa_node_list *cell, const plexa_node *node) {
  for (; cell; cell = cell->next)
    if (cell->node == node)
      return true;
  return false;
}

// Cells go in at the front, so the members stand in the reverse of the order in which they were
// added. Answers 0 when the pool gives no cell.
int push_member(plexa_node *region, plexa_node *node, plexa_context *ctx) {
  auto *cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->member_cell_pool));
  if (!cell)
    return 0;
  plexa_graph_attrib *g = region->graph_attributes;
  cell->node = node;
  cell->next = g->members;
  g->members = cell;
  return 1;
}

// Takes a visible node into the region being grown.
void take(plexa_node *node, int index) {
  // Clearing in_nodelist keeps this region and later ones from taking the node again. The mark is
  // index + 1 so that record 0 differs from a marked_2 of 0; reroute_list compares these marks to
  // find the edges that cross a border.
  node->in_nodelist = 0;
  node->marked_2 = index + 1;
}

// Follows successor edges depth first from the start nodes. An end node met on the way is neither
// taken nor passed, so it stays outside unless it is also a start node; without end nodes the
// region takes all it can reach over followed classes.
int grow_to_end_nodes(plexa_folding_t *record, int index, plexa_node *region,
                      plexa_context *ctx) {
  plexa_vnode_tp_t *stack = ctx->work_nodes;
  plexa_vnode_tp_clear_noshrink(stack);
  for (plexa_node_list *c = record->start_nodes; c; c = c->next) {
    if (!c->node->in_nodelist)
      continue;
    if (plexa_vnode_tp_append(stack, c->node) != VAKTA_OK)
      return 0;
    // Nodes are taken when they are pushed, not when they are popped, so two edges leading to the
    // same node do not put it on the stack twice.
    take(c->node, index);
  }
  while (plexa_vnode_tp_size(stack) > 0) {
    plexa_node *n = plexa_vnode_tp_last(stack);
    plexa_vnode_tp_remove_last(stack, 1);
    if (!in_cells(region->graph_attributes->members, n) && !push_member(region, n, ctx))
      return 0;
    for (plexa_adjacency_edge *a = n->succ; a; a = a->next) {
      plexa_edge *e = a->edge;
      if (!class_followed(e, record->class_mask) || in_cells(record->end_nodes, e->end))
        continue;
      if (!e->end->in_nodelist)
        continue;
      if (plexa_vnode_tp_append(stack, e->end) != VAKTA_OK)
        return 0;
      take(e->end, index);
    }
  }
  return 1;
}

// Grows breadth first over successors and predecessors alike, one edge per step. For edges a to b
// and b to c, starting at b with path length 1 takes all three nodes; with length 0 only the start
// nodes are taken.
int grow_by_path(plexa_folding_t *record, int index, plexa_node *region, plexa_context *ctx) {
  plexa_vnode_tp_t *frontier = ctx->work_nodes;
  plexa_vnode_tp_clear_noshrink(frontier);
  for (plexa_node_list *c = record->start_nodes; c; c = c->next) {
    if (!c->node->in_nodelist)
      continue;
    if (plexa_vnode_tp_append(frontier, c->node) != VAKTA_OK)
      return 0;
    take(c->node, index);
    if (!push_member(region, c->node, ctx))
      return 0;
  }
  // The next ring needs a vector of its own because the current one is still being read. It
  // belongs to this function and is deleted on each way out from here on.
  plexa_vnode_tp_t *next = plexa_vnode_tp_new(64);
  if (!next)
    return 0;
  for (int step = 0; step < record->path_length; step++) {
    plexa_vnode_tp_clear_noshrink(next);
    int count = plexa_vnode_tp_size(frontier);
    for (int i = 0; i < count; i++) {
      plexa_node *n = plexa_vnode_tp_get(frontier, i);
      for (int side = 0; side < 2; side++) {
        for (plexa_adjacency_edge *a = side == 0 ? n->succ : n->pred; a; a = a->next) {
          plexa_edge *e = a->edge;
          plexa_node *m = side == 0 ? e->end : e->start;
          if (!class_followed(e, record->class_mask) || !m->in_nodelist)
            continue;
          if (plexa_vnode_tp_append(next, m) != VAKTA_OK || !push_member(region, m, ctx)) {
            plexa_vnode_tp_delete(next);
            return 0;
          }
          // Taken at once, so a parallel edge later in the same step finds in_nodelist cleared and
          // adds no second member cell.
          take(m, index);
        }
      }
    }
    // The new ring is copied rather than swapped in: frontier is the context's shared vector and
    // must outlive next. An empty ring leaves the remaining steps with nothing to do.
    plexa_vnode_tp_clear_noshrink(frontier);
    int n = plexa_vnode_tp_size(next);
    for (int i = 0; i < n; i++)
      if (plexa_vnode_tp_append(frontier, plexa_vnode_tp_get(next, i)) != VAKTA_OK) {
        plexa_vnode_tp_delete(next);
        return 0;
      }
  }
  plexa_vnode_tp_delete(next);
  plexa_vnode_tp_clear_noshrink(frontier);
  return 1;
}

void release_adjacency(plexa_adjacency_edge *cell, plexa_context *ctx) {
  while (cell) {
    plexa_adjacency_edge *next = cell->next;
    plexa_cluster_release(ctx->adjacency_pool, cell, nullptr);
    cell = next;
  }
}

// One side of plexa_region_reroute_member_edges: the edges of `list` that
// cross the border; a substitution is linked unless it touches the region.
int reroute_list(plexa_node *member, plexa_node *region, bool predecessors, plexa_context *ctx) {
  plexa_adjacency_edge *next = nullptr;
  for (plexa_adjacency_edge *a = predecessors ? member->pred : member->succ; a; a = next) {
    next = a->next;
    plexa_edge *e = a->edge;
    // Equal marks mean that both ends lie in the same region. Such an edge is left in the lists
    // for the caller to release.
    if (e->start->marked_2 == e->end->marked_2)
      continue;
    plexa_edge *d = nullptr;
    int relink = 1;
    int code = plexa_edge_substitute(e, &d, &relink, nullptr, nullptr, ctx);
    if (code == PLEXA_SUBSTITUTE_FAILED)
      return 0;
    // The edge stands for itself and stays linked.
    if (code == PLEXA_SUBSTITUTE_EDGE && d == e)
      continue;
    // Unlinking e frees its cell, so `next` is taken first.
    plexa_edge_unlink(e, ctx);
    // The other codes supply no edge to draw instead, so e is simply gone from the visible graph.
    if (code != PLEXA_SUBSTITUTE_EDGE)
      continue;
    // This is the end away from the member: the start for a predecessor edge, the end for a
    // successor edge. If it is the region itself, the substitute is not linked.
    plexa_node *touching = predecessors ? d->start : d->end;
    if (touching != region && !plexa_edge_link(d, relink, ctx))
      return 0;
  }
  return 1;
}

} // namespace

// The first start node still in the node list serves as the model for the region's title, label
// and icon. NULL with *failed 0 means that no start node is available here, while NULL with
// *failed 1 means that the subgraph node could not be made; callers must tell the two apart.
plexa_node *plexa_region_create(plexa_folding_t *record, int *failed, plexa_context *ctx) {
  *failed = 0;
  plexa_node *t = nullptr;
  for (plexa_node_list *c = record->start_nodes; c && !t; c = c->next)
    if (c->node->in_nodelist)
      t = c->node;
  if (!t)
    return nullptr;
  plexa_node *r = plexa_subgraph_node_create(ctx, t);
  if (!r) {
    *failed = 1;
    return nullptr;
  }
  plexa_graph_attrib *g = r->graph_attributes;
  g->state = PLEXA_SUBGRAPH_UNFOLDED;
  g->consistent = g->prepared = g->nodes_located = 0;
  if (r->node_attributes && t->node_attributes) {
    r->node_attributes->title = t->node_attributes->title;
    r->node_attributes->label = t->node_attributes->label;
    r->node_attributes->icon_bitmap = t->node_attributes->icon_bitmap;
    r->node_attributes->s_x_loc = r->node_attributes->s_y_loc = -1;
  }
  r->width = r->height = -1;
  r->root = nullptr;
  plexa_node_inherit(&ctx->foldnode, r);
  g->region = 1;
  plexa_graph_attrib_copy_from_top(g, ctx);
  return r;
}

// Call this only after the region has finished growing: a member not yet marked would look like an
// outside node, and the edge to it would be rerouted. An inner edge has a cell at both of its
// ends, and each cell is released when the member owning that list is handled.
int plexa_region_reroute_member_edges(plexa_node *member, plexa_node *region, plexa_context *ctx) {
  if (!reroute_list(member, region, true, ctx) || !reroute_list(member, region, false, ctx))
    return 0;
  // The edges left inside the region leave the visible graph with the
  // member's lists; their cells go back to the pool.
  release_adjacency(member->pred, ctx);
  release_adjacency(member->succ, ctx);
  member->pred = member->succ = nullptr;
  return 1;
}

// Records run in order and taken nodes are no longer available, so where two regions could claim a
// node, the earlier record gets it. Answers 0 on the first failure.
int plexa_grow_regions(plexa_context *ctx) {
  int count = plexa_vfolding_size(ctx->foldings);
  for (int i = 0; i < count; i++) {
    plexa_folding_t *record = plexa_vfolding_get_ptr(ctx->foldings, i);
    ctx->current_folding = i;
    if (record->code < 1 || record->code > 6)
      continue;
    int failed = 0;
    plexa_node *r = plexa_region_create(record, &failed, ctx);
    if (failed)
      return 0;
    if (!r)
      continue; // no start node in this graph; another graph of the pass may hold them
    int code = record->code;
    if (!(grows_by_path(code) ? grow_by_path(record, i, r, ctx)
                              : grow_to_end_nodes(record, i, r, ctx)))
      return 0;
    // Rerouting waits until growth is complete, because it depends on the marks of all members.
    for (plexa_node_list *m = r->graph_attributes->members; m; m = m->next)
      if (!plexa_region_reroute_member_edges(m->node, r, ctx))
        return 0;
    r->graph_attributes->consistent = 0;
    // Folded regions (codes 2 and 5) and boxed ones wait in separate queues. Codes 3 and 6 go to
    // the box queue too and also set the focus, so the last such record decides it.
    plexa_vnode_tp_t *queue = (code == 2 || code == 5) ? ctx->next_fold_requests
                                                       : ctx->next_box_requests;
    if (plexa_vnode_tp_append(queue, r) != VAKTA_OK)
      return 0;
    if (code == 3 || code == 6)
      ctx->focus_subgraph = r;
    ctx->relayout_pending = 1;
    // Set last, after all steps that can fail. The record is then skipped by later calls and by
    // plexa_report_unused_regions.
    record->code = consumed_code;
  }
  return 1;
}

// Run this after plexa_grow_regions has seen all graphs of the pass; earlier, a record still
// waiting for its graph would be reported as ignored. A code still between 1 and 6 marks a record
// that made no region.
void plexa_report_unused_regions(plexa_context *ctx) {
  int count = plexa_vfolding_size(ctx->foldings);
  for (int i = 0; i < count; i++) {
    plexa_folding_t *record = plexa_vfolding_get_ptr(ctx->foldings, i);
    if (record->code < 1 || record->code > 6)
      continue;
    // Only the first start node is named, and a record without any shows a question mark.
    const char *title = record->start_nodes ? plexa_node_title_or_unknown(record->start_nodes->node)
                                            : "?";
    report_message(ctx, PLEXA_MSG_WARNING, -1,
                   "Region of node '%s' ignored, because none of its start nodes is visible.",
                   title);
  }
}
