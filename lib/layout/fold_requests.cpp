// Subgraph states, fold requests, folding records and artificial nodes.
//
// Reads and writes: the state word and lists of subgraph records, the
// context's node list, list of detached subgraph nodes, the five request
// queues, the folding records and the member cell pool. Fold execution
// (the layout's first step) calls the transitions below; graph building
// and loading call the request, record and artificial-node operations.
#include "layout/fold_requests.h"

#include <atomic>
#include <cstring>

#include "gdl/services.h"
#include "vakta/pool.h"

// Serves only as a distinct frame value: plexa_node_move_to_frame compares against it and never
// links it into a list.
plexa_node plexa_detach_only_marker;

namespace {

// Numbers the artificial nodes of every document of the process.
std::atomic<int> artificial_node_counter{1};

// Answers null for a null node as well as for a node without a record, so callers can test a frame
// root directly.
plexa_graph_attrib *ga(plexa_node *node) { return node ? node->graph_attributes : nullptr; }

int state_of(plexa_node *node) { return node->graph_attributes->state; }

// Plain nodes and null answer false, so member lists can be tested without a check beforehand. The
// default -1 fills the unused places.
bool is_subgraph_in(plexa_node *node, int a, int b = -1, int c = -1) {
  plexa_graph_attrib *g = ga(node);
  if (!g)
    return false;
  int s = g->state;
  return s == a || s == b || s == c;
}

// Doubly linked list helpers over `next` / `before`.
void list_unlink(plexa_node **head, plexa_node **tail, plexa_node *node) {
  if (node->before)
    node->before->next = node->next;
  else if (*head == node)
    *head = node->next;
  if (node->next)
    node->next->before = node->before;
  else if (*tail == node)
    *tail = node->before;
  node->next = nullptr;
  node->before = nullptr;
}

// Overwrites both links, so the node must have left its former list, or the walker must have saved
// the successor.
void list_append(plexa_node **head, plexa_node **tail, plexa_node *node) {
  node->next = nullptr;
  node->before = *tail;
  if (*tail)
    (*tail)->next = node;
  else
    *head = node;
  *tail = node;
}

// Gives back the cells only; the nodes they point to are left alone. The successor is read before
// its cell returns to the pool.
void release_cells(plexa_context *ctx, plexa_node_list *cell) {
  while (cell) {
    plexa_node_list *next = cell->next;
    plexa_cluster_release(ctx->member_cell_pool, cell, nullptr);
    cell = next;
  }
}

// Puts the cell in front of `next` and answers the new head. When the pool is exhausted the answer
// is null and the old list is unchanged.
plexa_node_list *new_cell(plexa_context *ctx, plexa_node *node, plexa_node_list *next) {
  auto *cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->member_cell_pool));
  if (!cell)
    return nullptr;
  cell->node = node;
  cell->next = next;
  return cell;
}

int request(plexa_node *node, plexa_vnode_tp_t *queue) { return plexa_queue_fold_request(node, queue); }

// Post-order walk of the recursive requests: the nested subgraphs whose
// state is `nested_a` or `nested_b` (each with its own nested ones first),
// then the node, skipped at every depth when its state is already `skip`.
int request_recursive(plexa_node *node, plexa_vnode_tp_t *queue, int nested_a, int nested_b,
                      int skip) {
  plexa_graph_attrib *g = ga(node);
  if (!g)
    return 0;
  for (plexa_node *m = g->node_list; m; m = m->next)
    if (is_subgraph_in(m, nested_a, nested_b))
      if (!request_recursive(m, queue, nested_a, nested_b, skip))
        return 0;
  // Skips only this node's own request; those of its nested subgraphs are already queued.
  if (static_cast<int>(g->state) == skip)
    return 1;
  return request(node, queue);
}

} // namespace

// --- request queues ---------------------------------------------------------

int plexa_queue_fold_request(plexa_node *node, plexa_vnode_tp_t *queue) {
  // Only marks and queues; the state changes when plexa_perform_folding reads the queue. Clearing
  // `consistent` makes it bring back the hidden nodes of a boxed subgraph first. Duplicates are
  // not filtered, so a node requested twice gets two entries.
  if (!node || !node->graph_attributes || !queue)
    return 0;
  node->graph_attributes->consistent = 0;
  return plexa_vnode_tp_append(queue, node) == VAKTA_OK;
}

int plexa_request_fold(plexa_node *node, plexa_context *ctx) {
  return request(node, ctx->fold_requests);
}
int plexa_request_box(plexa_node *node, plexa_context *ctx) {
  return request(node, ctx->box_requests);
}
int plexa_request_unfold(plexa_node *node, plexa_context *ctx) {
  return request(node, ctx->unfold_requests);
}
int plexa_request_wrap(plexa_node *node, plexa_context *ctx) {
  return request(node, ctx->wrap_requests);
}
int plexa_request_cluster(plexa_node *node, plexa_context *ctx) {
  return request(node, ctx->cluster_requests);
}

int plexa_request_box_recursive(plexa_node *node, plexa_context *ctx) {
  // Nested boxed subgraphs are entered but not queued themselves, so folded ones further down are
  // still found.
  return request_recursive(node, ctx->box_requests, PLEXA_SUBGRAPH_BOXED, PLEXA_SUBGRAPH_FOLDED,
                           PLEXA_SUBGRAPH_BOXED);
}
int plexa_request_unfold_recursive(plexa_node *node, plexa_context *ctx) {
  // With a folded C inside a folded B inside A, the queue receives C, B, A. C's contents thus move
  // into B first and then leave together with the rest of B's.
  return request_recursive(node, ctx->unfold_requests, PLEXA_SUBGRAPH_FOLDED, -1,
                           PLEXA_SUBGRAPH_UNFOLDED);
}
int plexa_request_cluster_recursive(plexa_node *node, plexa_context *ctx) {
  return request_recursive(node, ctx->cluster_requests, PLEXA_SUBGRAPH_FOLDED, -1,
                           PLEXA_SUBGRAPH_CLUSTERED);
}

// --- queries and batch operations ---------------------------------------------

int plexa_any_folded_subgraph(plexa_node *first, plexa_context *ctx) {
  // The first folded subgraph ends the search. Unfolded ones are not entered, because opening has
  // moved their contents into the surrounding frame's list.
  for (plexa_node *n = first; n; n = n->next) {
    if (!n->graph_attributes)
      continue;
    if (state_of(n) == PLEXA_SUBGRAPH_FOLDED)
      return 1;
    if (is_subgraph_in(n, PLEXA_SUBGRAPH_BOXED, PLEXA_SUBGRAPH_WRAPPED, PLEXA_SUBGRAPH_CLUSTERED) &&
        plexa_any_folded_subgraph(n->graph_attributes->node_list, ctx))
      return 1;
  }
  return 0;
}

int plexa_any_boxed_subgraph(plexa_node *first, plexa_context *ctx) {
  for (plexa_node *n = first; n; n = n->next) {
    if (!n->graph_attributes)
      continue;
    // A boxed subgraph with an invisible border does not count itself, but its contents are still
    // searched below.
    if (state_of(n) == PLEXA_SUBGRAPH_BOXED && n->border_style != PLEXA_LINE_INVISIBLE)
      return 1;
    if (is_subgraph_in(n, PLEXA_SUBGRAPH_BOXED, PLEXA_SUBGRAPH_WRAPPED, PLEXA_SUBGRAPH_CLUSTERED) &&
        plexa_any_boxed_subgraph(n->graph_attributes->node_list, ctx))
      return 1;
  }
  return 0;
}

int plexa_box_all_folded(plexa_node *first, plexa_context *ctx) {
  for (plexa_node *n = first; n; n = n->next) {
    if (!n->graph_attributes)
      continue;
    if (state_of(n) == PLEXA_SUBGRAPH_FOLDED) {
      if (!plexa_subgraph_folded_to_boxed(n))
        return 0;
      n->graph_attributes->consistent = 0;
    }
    // The state is read again after the change above, so a subgraph that has just been boxed is
    // entered too and the folded ones inside it follow. The change leaves the lists alone, which
    // keeps this walk valid.
    if (state_of(n) != PLEXA_SUBGRAPH_UNFOLDED)
      if (!plexa_box_all_folded(n->graph_attributes->node_list, ctx))
        return 0;
  }
  return 1;
}

int plexa_fold_all_boxed(plexa_node *first, plexa_context *ctx) {
  for (plexa_node *n = first; n; n = n->next) {
    if (!is_subgraph_in(n, PLEXA_SUBGRAPH_BOXED, PLEXA_SUBGRAPH_WRAPPED, PLEXA_SUBGRAPH_CLUSTERED))
      continue;
    // The contents come first: once this subgraph is folded, the state test above would keep a
    // later call from entering it.
    if (!plexa_fold_all_boxed(n->graph_attributes->node_list, ctx))
      return 0;
    if (state_of(n) == PLEXA_SUBGRAPH_BOXED && n->border_style != PLEXA_LINE_INVISIBLE) {
      if (!plexa_subgraph_boxed_to_folded(n))
        return 0;
      // The surrounding subgraph must be laid out anew, since one of its nodes now shows in
      // another form.
      if (ga(n->frame_root))
        n->frame_root->graph_attributes->consistent = 0;
    }
  }
  return 1;
}

// --- folding records ----------------------------------------------------------

plexa_folding_t *plexa_add_folding_record(int code, plexa_context *ctx) {
  // The new record starts with empty lists and becomes the current one, which the start and end
  // node toggles below edit.
  plexa_folding_t record{code, nullptr, nullptr, 0, 0};
  if (plexa_vfolding_append(ctx->foldings, record) != VAKTA_OK)
    return nullptr;
  ctx->current_folding = plexa_vfolding_size(ctx->foldings) - 1;
  return plexa_vfolding_get_ptr(ctx->foldings, ctx->current_folding);
}

int plexa_folding_toggle_node(plexa_node *node, plexa_node_list **list, int mark,
                              plexa_context *ctx) {
  // A second call with the same mark takes the node out again. If the mark matches but the node is
  // not in this list, the code goes on and adds it.
  if (node->revert == mark && *list) {
    // Walking the links rather than the cells lets the first cell be taken out like any other.
    for (plexa_node_list **link = list; *link; link = &(*link)->next) {
      plexa_node_list *cell = *link;
      if (cell->node != node)
        continue;
      *link = cell->next;
      plexa_cluster_release(ctx->member_cell_pool, cell, nullptr);
      node->revert = 0;
      return 1;
    }
  }
  // Allocated before anything is changed, so a failure leaves the mark, the frame and the list as
  // they were.
  plexa_node_list *cell = new_cell(ctx, node, *list);
  if (!cell)
    return 0;
  if (ga(node->frame_root))
    node->frame_root->graph_attributes->consistent = 0;
  node->revert = mark;
  *list = cell;
  return 1;
}

int plexa_folding_toggle_start_node(plexa_node *node, plexa_context *ctx) {
  plexa_folding_t *record = plexa_vfolding_get_ptr(ctx->foldings, ctx->current_folding);
  if (!record || !node)
    return 0;
  // Start nodes carry mark 2 and end nodes mark 1; `revert` holds one mark at a time.
  return plexa_folding_toggle_node(node, &record->start_nodes, 2, ctx);
}

int plexa_folding_toggle_end_node(plexa_node *node, plexa_context *ctx) {
  plexa_folding_t *record = plexa_vfolding_get_ptr(ctx->foldings, ctx->current_folding);
  if (!record || !node)
    return 0;
  return plexa_folding_toggle_node(node, &record->end_nodes, 1, ctx);
}

void plexa_clear_fold_requests(plexa_context *ctx) {
  int it;
  plexa_folding_t *record;
  plexa_vfolding_iter_init(ctx->foldings, &it);
  // The records hold only pointers to pool cells, so the cells must go back before the vector is
  // cleared.
  while (plexa_vfolding_iter_next(ctx->foldings, &it, &record)) {
    release_cells(ctx, record->start_nodes);
    release_cells(ctx, record->end_nodes);
    record->start_nodes = nullptr;
    record->end_nodes = nullptr;
  }
  plexa_vfolding_clear(ctx->foldings);
  // No record is current until plexa_add_folding_record appends the next one.
  ctx->current_folding = -1;
  plexa_vnode_tp_t *queues[] = {ctx->fold_requests, ctx->box_requests, ctx->unfold_requests,
                                ctx->wrap_requests, ctx->cluster_requests};
  for (plexa_vnode_tp_t *q : queues)
    if (q)
      plexa_vnode_tp_clear(q);
}

// --- loading ----------------------------------------------------------------------

int plexa_add_artificial_nodes(plexa_context *ctx) {
  for (plexa_node *s = ctx->detached_subgraphs; s; s = s->next) {
    plexa_graph_attrib *g = s->graph_attributes;
    // Only subgraphs without members get a node, so a second call adds nothing to those already
    // filled.
    if (!g || g->members)
      continue;
    // Takes the old value and advances in one step, so two threads never get the same number. The
    // first title is _artificial_node_1_.
    int n = artificial_node_counter.fetch_add(1);
    const char *title = plexa_symtab_printf(ctx, "_artificial_node_%d_", n);
    if (!title)
      return 0;
    const plexa_node_attrib *a = s->node_attributes;
    // The title is preferred and the label is the fallback; with neither, the warning names no
    // graph.
    const char *name = a ? (a->title ? a->title : a->label) : nullptr;
    if (name)
      report_message(ctx, PLEXA_MSG_WARNING, -1, "Adding an artifical node to empty graph '%s'.",
                     name);
    else
      report_message(ctx, PLEXA_MSG_WARNING, -1, "Adding an artifical node to empty graph.");
    plexa_node *node = plexa_graph_node_create(ctx, s);
    if (!node)
      return 0;
    node->node_attributes->title = title;
    node->root = s;
    plexa_node_list *cell = new_cell(ctx, node, nullptr);
    if (!cell)
      return 0;
    // Attached last, so a failure above leaves the subgraph still without members.
    g->members = cell;
  }
  return 1;
}

// Answers the number the next artificial node will get, without using it up.
int plexa_artificial_node_counter_peek(void) { return artificial_node_counter.load(); }

void plexa_show_all_edge_classes(plexa_context *ctx) {
  // The array holds one int per class and zero means shown. Without an array or classes there is
  // nothing to reset.
  if (ctx->hidden_edge_classes && ctx->class_count > 0)
    memset(ctx->hidden_edge_classes, 0, sizeof(int) * static_cast<size_t>(ctx->class_count));
}

// --- transitions ------------------------------------------------------------------

void plexa_subgraph_invalidate(plexa_node *node) {
  // Follows the frame chain by recursion and the root chain by the loop. Stopping at a flag that
  // is already clear also ends the walk where the two chains meet, so shared ancestors are handled
  // once.
  while (node && node->graph_attributes && node->graph_attributes->consistent) {
    node->graph_attributes->consistent = 0;
    plexa_subgraph_invalidate(node->frame_root);
    node = node->root;
  }
}

int plexa_node_move_to_frame(plexa_node *node, plexa_node *frame, plexa_context *ctx) {
  plexa_node *from = node->frame_root;
  // The node's state tells which list holds it: open subgraphs stand on the detached list, others
  // in their frame's list or, without one, in the context's. Callers must therefore change the
  // state only after the move.
  if (is_subgraph_in(node, PLEXA_SUBGRAPH_UNFOLDED, PLEXA_SUBGRAPH_WRAPPED)) {
    list_unlink(&ctx->detached_subgraphs, &ctx->detached_subgraphs_tail, node);
  } else if (ga(from)) {
    plexa_graph_attrib *f = from->graph_attributes;
    list_unlink(&f->node_list, &f->node_list_tail, node);
    plexa_subgraph_invalidate(from);
    // A region disappears with its last node: it leaves its own frame and gives up its member
    // cells. If that empties an enclosing region, the same happens there through the recursion.
    if (!f->node_list && f->region) {
      if (!plexa_node_move_to_frame(from, plexa_detach_only, ctx))
        return 0;
      release_cells(ctx, f->members);
      f->members = nullptr;
    }
  } else {
    list_unlink(&ctx->node_list, &ctx->node_list_tail, node);
  }
  node->next = nullptr;
  node->before = nullptr;
  // `frame_root` still names the old frame here; a caller that wants it cleared does so itself.
  if (frame == plexa_detach_only)
    return 1;

  node->frame_root = frame;
  // A null frame means the top level, so the node goes to the context's own list.
  if (!frame) {
    list_append(&ctx->node_list, &ctx->node_list_tail, node);
  } else if (frame->graph_attributes) {
    plexa_graph_attrib *f = frame->graph_attributes;
    list_append(&f->node_list, &f->node_list_tail, node);
    plexa_subgraph_invalidate(frame);
  }
  return 1;
}

int plexa_subgraph_gather_members(plexa_node *subgraph, plexa_node *summary, plexa_context *ctx) {
  if (!ga(subgraph))
    return 1;
  // Walks the member cells rather than a node list, because each move rewrites the nodes' `next`.
  for (plexa_node_list *cell = subgraph->graph_attributes->members; cell; cell = cell->next) {
    plexa_node *m = cell->node;
    // An open or clustered member is replaced by its own members, at any depth. Plain, boxed and
    // folded members move as one node, and a boxed or folded one keeps its contents.
    if (is_subgraph_in(m, PLEXA_SUBGRAPH_UNFOLDED, PLEXA_SUBGRAPH_WRAPPED,
                       PLEXA_SUBGRAPH_CLUSTERED)) {
      if (!plexa_subgraph_gather_members(m, summary, ctx))
        return 0;
    } else if (!plexa_node_move_to_frame(m, summary, ctx)) {
      return 0;
    }
  }
  return 1;
}

void plexa_node_list_readd(plexa_node *node, plexa_context *ctx) {
  // Guards against a second append, which would overwrite the links of a node already in the list.
  if (node->in_nodelist)
    return;
  node->in_nodelist = 1;
  list_append(&ctx->node_list, &ctx->node_list_tail, node);
}

void plexa_node_copy_old_geometry(plexa_node *source, plexa_node *node) {
  node->old_x_loc = source->old_x_loc;
  node->old_y_loc = source->old_y_loc;
  node->old_width = source->old_width;
  node->old_height = source->old_height;
  plexa_graph_attrib *g = node->graph_attributes;
  if (!g)
    return;
  // A subgraph carries the geometry twice, as a node and as a box, and both get the same values.
  g->old_box_width = source->old_width;
  g->old_box_height = source->old_height;
  g->old_box_x = source->old_x_loc;
  g->old_box_y = source->old_y_loc;
  // The source is passed on unchanged, so everything nested gets the outermost rectangle: from a
  // source of 40 by 20 at 100, 50, every inner node starts at exactly that place and size.
  for (plexa_node *m = g->node_list; m; m = m->next)
    plexa_node_copy_old_geometry(source, m);
}

int plexa_subgraph_folded_to_boxed(plexa_node *node) {
  plexa_graph_attrib *g = node->graph_attributes;
  // The folded node's last rectangle becomes the old box, so the box and its contents both start
  // from where the summary node stood. No list changes, since the contents are in `node_list` in
  // both states.
  g->old_box_width = node->old_width;
  g->old_box_height = node->old_height;
  g->old_box_x = node->old_x_loc;
  g->old_box_y = node->old_y_loc;
  for (plexa_node *m = g->node_list; m; m = m->next)
    plexa_node_copy_old_geometry(node, m);
  g->state = PLEXA_SUBGRAPH_BOXED;
  return 1;
}

int plexa_subgraph_boxed_to_folded(plexa_node *node) {
  plexa_graph_attrib *g = node->graph_attributes;
  // The reverse of boxing: the box's current rectangle becomes the node's old geometry. The
  // contents stay in `node_list`, and only the state tells them apart.
  node->old_x_loc = g->box_x;
  node->old_y_loc = g->box_y;
  node->old_width = g->box_width;
  node->old_height = g->box_height;
  g->state = PLEXA_SUBGRAPH_FOLDED;
  return 1;
}

namespace {

int expand(plexa_node *node, bool copy_geometry, plexa_context *ctx) {
  plexa_graph_attrib *g = node->graph_attributes;
  plexa_node *frame = node->frame_root;
  plexa_node *next;
  // The successor is read before the move, which links the node into the frame's list.
  for (plexa_node *m = g->node_list; m; m = next) {
    next = m->next;
    if (copy_geometry)
      plexa_node_copy_old_geometry(node, m);
    if (!plexa_node_move_to_frame(m, frame, ctx))
      return 0;
  }
  // A region keeps its state and gets no entry on the detached list. When its last node left in
  // the loop, plexa_node_move_to_frame already took it out of its frame.
  if (g->region)
    return 1;
  // Must come before the state change below: with the unfolded state already set, the move would
  // search the detached list and leave the node in its frame's list.
  if (!plexa_node_move_to_frame(node, plexa_detach_only, ctx))
    return 0;
  list_append(&ctx->detached_subgraphs, &ctx->detached_subgraphs_tail, node);
  g->state = PLEXA_SUBGRAPH_UNFOLDED;
  node->frame_root = nullptr;
  // The value -1 says that the node has no nesting interval, so fold execution locates edge ends
  // here through the members.
  node->visible_min = -1;
  node->visible_max = -1;
  return 1;
}

// The frame chain of a node: its frame root, that node's frame root, and so
// on while the node is a subgraph.
int append_frame_chain(plexa_vnode_tp_t *v, plexa_node *m) {
  // The innermost frame comes first and the outermost last, so common_frame_walk compares two
  // chains from their ends.
  for (plexa_node *f = m->frame_root; f && f->graph_attributes; f = f->frame_root)
    if (plexa_vnode_tp_append(v, f) != VAKTA_OK)
      return 0;
  return 1;
}

// Walks the members; answers -1 on failure, 0 when there is no common frame
// (the walk stops), 1 to go on.
int common_frame_walk(plexa_node *subgraph, plexa_vnode_tp_t *a, plexa_vnode_tp_t *b,
                      bool *first) {
  for (plexa_node_list *cell = subgraph->graph_attributes->members; cell; cell = cell->next) {
    plexa_node *m = cell->node;
    if (is_subgraph_in(m, PLEXA_SUBGRAPH_UNFOLDED, PLEXA_SUBGRAPH_WRAPPED,
                       PLEXA_SUBGRAPH_CLUSTERED)) {
      int r = common_frame_walk(m, a, b, first);
      if (r != 1)
        return r;
      continue;
    }
    // The flag is shared through the recursion, so just one member, at whatever depth, fills `a`;
    // every later one can only shorten it.
    if (*first) {
      *first = false;
      if (!append_frame_chain(a, m))
        return -1;
      continue;
    }
    if (!append_frame_chain(b, m))
      return -1;
    // The shared part is counted from the outermost frame inward. With a = C, B, A and b = D, B,
    // A, two frames match, one entry is dropped from the front of a, and B, the innermost shared
    // frame, ends up first.
    int na = plexa_vnode_tp_size(a), nb = plexa_vnode_tp_size(b), common = 0;
    while (common < na && common < nb &&
           plexa_vnode_tp_get(a, na - 1 - common) == plexa_vnode_tp_get(b, nb - 1 - common))
      common++;
    plexa_vnode_tp_clear_noshrink(b);
    plexa_vnode_tp_remove_range(a, 0, na - common);
    // Nothing shared means that the top level is the only common place, and further members cannot
    // change that.
    if (common == 0)
      return 0;
  }
  return 1;
}

} // namespace

int plexa_subgraph_expand_folded(plexa_node *node, plexa_context *ctx) {
  return expand(node, true, ctx);
}

int plexa_subgraph_expand(plexa_node *node, plexa_context *ctx) { return expand(node, false, ctx); }

int plexa_subgraph_common_frame(plexa_node *subgraph, plexa_node **out, plexa_context *ctx) {
  (void)ctx;
  *out = nullptr;
  // A null result with answer 1 means the top level; it is also what a node without a subgraph
  // record gets.
  if (!ga(subgraph))
    return 1;
  plexa_vnode_tp_t *a = plexa_vnode_tp_new(256);
  plexa_vnode_tp_t *b = plexa_vnode_tp_new(256);
  int ok = 0;
  if (a && b) {
    bool first = true;
    int r = common_frame_walk(subgraph, a, b, &first);
    // Zero is a valid outcome, with `a` empty and a null frame. Only -1, a failed append, counts
    // as an error.
    if (r >= 0) {
      ok = 1;
      *out = plexa_vnode_tp_size(a) > 0 ? plexa_vnode_tp_get(a, 0) : nullptr;
    }
  }
  plexa_vnode_tp_delete(a);
  plexa_vnode_tp_delete(b);
  return ok;
}

int plexa_subgraph_collapse(plexa_node *node, int state, plexa_context *ctx) {
  plexa_node *frame = nullptr;
  // Must be found before the members are gathered, since gathering makes this node their frame and
  // the old chains are lost.
  if (!plexa_subgraph_common_frame(node, &frame, ctx))
    return 0;
  // The old state is still set, so an open subgraph is taken off the detached list.
  if (!plexa_node_move_to_frame(node, frame, ctx))
    return 0;
  plexa_graph_attrib *g = node->graph_attributes;
  // The summary node was not shown before, so it starts from an empty rectangle.
  node->old_x_loc = node->old_y_loc = node->old_width = node->old_height = 0;
  g->old_box_width = g->old_box_height = g->old_box_x = g->old_box_y = 0;
  if (!plexa_subgraph_gather_members(node, node, ctx))
    return 0;
  // Set last, after both steps that depend on the old state and frames. A failure above leaves the
  // state unchanged, though nodes may already have moved.
  g->state = static_cast<unsigned>(state) & 0xffu;
  return 1;
}

int plexa_subgraph_collapse_folded(plexa_node *node, plexa_context *ctx) {
  return plexa_subgraph_collapse(node, PLEXA_SUBGRAPH_FOLDED, ctx);
}

int plexa_subgraph_collapse_boxed(plexa_node *node, plexa_context *ctx) {
  return plexa_subgraph_collapse(node, PLEXA_SUBGRAPH_BOXED, ctx);
}
