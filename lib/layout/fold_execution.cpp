// Fold execution and the edges of a boxed subgraph (see fold_execution.h).
#include "layout/fold_execution.h"

#include <initializer_list>

#include "layout/fold_requests.h"
#include "layout/visible_graph.h"

namespace {

// The node must carry a subgraph record. run_queue checks this before it starts a transition.
int state_of(const plexa_node *node) { return node->graph_attributes->state; }

// A node put back from a hidden-node list starts its animation from nothing
// and waits for the driver to mark it visible again.
void restored(plexa_node *node) {
  node->old_x_loc = node->old_y_loc = 0;
  node->old_width = node->old_height = 0;
  // Takes back the 1 that plexa_node_list_readd has just set, so the node stands in the list again
  // without counting as visible.
  node->in_nodelist = 0;
}

// A boxed subgraph already holds its contents and only changes its state, while an open or
// clustered one must first gather its members. One that is already folded succeeds unchanged, so a
// repeated request does no harm.
int fold(plexa_node *node, plexa_context *ctx) {
  switch (state_of(node)) {
  case PLEXA_SUBGRAPH_BOXED: return plexa_subgraph_boxed_to_folded(node);
  case PLEXA_SUBGRAPH_UNFOLDED:
  case PLEXA_SUBGRAPH_WRAPPED:
  case PLEXA_SUBGRAPH_CLUSTERED: return plexa_subgraph_collapse_folded(node, ctx);
  default: return 1;
  }
}

int box(plexa_node *node, plexa_context *ctx) {
  switch (state_of(node)) {
  case PLEXA_SUBGRAPH_FOLDED: return plexa_subgraph_folded_to_boxed(node);
  case PLEXA_SUBGRAPH_UNFOLDED:
  case PLEXA_SUBGRAPH_WRAPPED:
  case PLEXA_SUBGRAPH_CLUSTERED: return plexa_subgraph_collapse_boxed(node, ctx);
  default: return 1;
  }
}

// Opens a boxed, folded or clustered subgraph into its frame.
int expand(plexa_node *node, plexa_context *ctx) {
  switch (state_of(node)) {
  // A folded subgraph hands its own old geometry down to its contents. The contents of a boxed or
  // clustered one keep theirs.
  case PLEXA_SUBGRAPH_FOLDED: return plexa_subgraph_expand_folded(node, ctx);
  case PLEXA_SUBGRAPH_BOXED:
  case PLEXA_SUBGRAPH_CLUSTERED: return plexa_subgraph_expand(node, ctx);
  default: return 1;
  }
}

// Unfold (state 0) and wrap (state 4).
int open_as(plexa_node *node, int state, plexa_context *ctx) {
  bool region = node->graph_attributes->region;
  if (!expand(node, ctx))
    return 0;
  // An open subgraph passes through expand unchanged, so switching between unfolded and wrapped is
  // only this assignment. A region keeps its state.
  if (!region)
    node->graph_attributes->state = static_cast<unsigned>(state);
  return 1;
}

int cluster(plexa_node *node, plexa_context *ctx) {
  bool region = node->graph_attributes->region;
  int s = state_of(node);
  // Opening first puts the contents back into the surrounding frame and leaves the node on the
  // detached list in the unfolded state, which is where plexa_node_move_to_frame then looks for
  // it.
  if (s == PLEXA_SUBGRAPH_BOXED || s == PLEXA_SUBGRAPH_FOLDED)
    if (!expand(node, ctx))
      return 0;
  if (region)
    return 1;
  plexa_node *frame = nullptr;
  // The members are not gathered. They stay in their frames, and the summary node joins them in
  // the innermost frame they share.
  if (!plexa_subgraph_common_frame(node, &frame, ctx) ||
      !plexa_node_move_to_frame(node, frame, ctx))
    return 0;
  // Set only after the move, because plexa_node_move_to_frame picks the list to unlink from by the
  // old state.
  node->graph_attributes->state = PLEXA_SUBGRAPH_CLUSTERED;
  return 1;
}

int run_queue(plexa_vnode_tp_t *queue, int kind, plexa_context *ctx) {
  int count = plexa_vnode_tp_size(queue);
  for (int i = 0; i < count; i++) {
    plexa_node *node = plexa_vnode_tp_get(queue, i);
    if (node && node->graph_attributes) {
      int ok = 1;
      switch (kind) {
      case 0: ok = fold(node, ctx); break;
      case 1: ok = box(node, ctx); break;
      case 2: ok = open_as(node, PLEXA_SUBGRAPH_UNFOLDED, ctx); break;
      case 3: ok = open_as(node, PLEXA_SUBGRAPH_WRAPPED, ctx); break;
      default: ok = cluster(node, ctx); break;
      }
      if (!ok)
        return 0;
    }
    // Reported for skipped entries too, so the steps add up to the total announced by
    // plexa_perform_folding.
    if (!plexa_progress(ctx, PLEXA_PHASE_FOLDING, -1))
      return 0;
  }
  return 1;
}

// Where an edge end lies for plexa_partition_subgraph_edges.
bool end_inside(const plexa_node *node, int low, int high) {
  // The comparison is strict: with low 3 and high 10, a node spanning 4 to 9 is inside, but one
  // spanning 3 to 10 is not.
  if (node->visible_min != -1)
    return node->visible_min > low && node->visible_max < high;
  while (node) {
    if (node->in_nodelist)
      return true;
    if (node->frame_root) {
      node = node->frame_root;
      continue;
    }
    const plexa_graph_attrib *g = node->graph_attributes;
    // An open subgraph has no frame of its own, so its first member stands in for it. Without
    // members the end counts as outside.
    if (g && (g->state == PLEXA_SUBGRAPH_UNFOLDED || g->state == PLEXA_SUBGRAPH_WRAPPED)) {
      node = g->members ? g->members->node : nullptr;
      continue;
    }
    return false;
  }
  return false;
}

} // namespace

int plexa_perform_folding(plexa_context *ctx) {
  // The position in this array is the `kind` that run_queue switches on, so both must keep the
  // same order.
  plexa_vnode_tp_t *queues[5] = {ctx->fold_requests, ctx->box_requests, ctx->unfold_requests,
                                 ctx->wrap_requests, ctx->cluster_requests};
  int total = 0;
  for (plexa_vnode_tp_t *q : queues)
    total += plexa_vnode_tp_size(q);
  if (!plexa_progress(ctx, PLEXA_PHASE_FOLDING, total))
    return 0;

  plexa_node *next = nullptr;
  // Hidden nodes return before any request runs, since the transitions walk and relink these
  // lists. The successor is read first because appending overwrites `next`.
  for (plexa_node *n = ctx->hidden_nodes; n; n = next) {
    next = n->next;
    plexa_node_list_readd(n, ctx);
    restored(n);
  }
  ctx->hidden_nodes = nullptr;

  for (plexa_graph_attrib *g = ctx->graph_records; g; g = g->next_record) {
    // A boxed subgraph that is still consistent keeps its nodes hidden. Queuing a request clears
    // the flag.
    if (g->state != PLEXA_SUBGRAPH_BOXED || g->consistent)
      continue;
    for (plexa_node *n = g->hidden_nodes; n; n = next) {
      next = n->next;
      plexa_node_list_append(&g->node_list, &g->node_list_tail, n);
      restored(n);
    }
    g->hidden_nodes = nullptr;
  }

  // A node in several queues takes each transition in turn: a boxed one queued for both fold and
  // unfold is folded first and then opened from the folded state.
  for (int kind = 0; kind < 5; kind++)
    if (!run_queue(queues[kind], kind, ctx))
      return 0;

  int algorithm = ctx->top_graph->layoutalgorithm;
  if (algorithm == PLEXA_LAYOUT_TREE || algorithm == PLEXA_LAYOUT_FORCEDIR) {
    for (plexa_node *n = ctx->node_list; n; n = next) {
      next = n->next;
      // Expanding takes the summary node out of the list; its members
      // already stand in the list.
      if (n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED &&
          !plexa_subgraph_expand(n, ctx))
        return 0;
    }
  }
  return 1;
}

int plexa_partition_subgraph_edges(plexa_context *ctx, int low, int high) {
  int count = plexa_vedge_tp_size(ctx->edges);
  int marked = 0;
  for (int i = 0; i < count; i++) {
    plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
    bool inside = end_inside(e->start, low, high) && end_inside(e->end, low, high);
    e->is_marked = inside ? 1 : 0;
    if (inside)
      marked++;
  }
  int lo = 0, hi = count - 1;
  // Marks 0 1 0 1 become 1 1 0 0 with one swap of the first and last edge. The edges do not keep
  // their relative order, and an empty vector never enters the inner loops.
  while (true) {
    while (lo < hi && plexa_vedge_tp_get(ctx->edges, lo)->is_marked)
      lo++;
    while (hi > lo && !plexa_vedge_tp_get(ctx->edges, hi)->is_marked)
      hi--;
    if (lo >= hi)
      break;
    plexa_vedge_tp_swap(ctx->edges, lo, hi);
    lo++;
    hi--;
  }
  return marked;
}
