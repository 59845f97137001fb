// The level algorithms of the level phase (see levels.h): normal (0),
// minbackward (1), the depth-first family (2-13), the topological pre-sort
// and fine tuning.
#include "layout/levels.h"

#include <initializer_list>

#include "gdl/services.h"
#include "layout/level_prep.h"
#include "layout/visible_graph.h"

namespace {

plexa_graph_attrib *top(plexa_context *ctx) { return ctx->top_graph; }

// The successor is read after f returns, so f must leave n's next link intact.
template <typename F> void for_all_nodes(plexa_context *ctx, F f) {
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next)
      f(n);
}

// A level of -1 means that the node has no level specification.
bool given(const plexa_node *n) { return n->level != -1; }

// PLEXA_LEVEL_LAST is a marker rather than a real level; letting it through would inflate
// last_level.
int grow_last_level(plexa_context *ctx, int level) {
  if (level != PLEXA_LEVEL_LAST && level > ctx->last_level)
    ctx->last_level = level;
  return level;
}

// 1 + the largest counted depth among the sources of the nodes' predecessor
// edges; 0 without any. `counts` says which sources count.
template <typename Nodes, typename Counts>
int level_below_predecessors(const Nodes &nodes, Counts counts) {
  long long best = -1;
  nodes([&](plexa_node *n) {
    for (plexa_adjacency_edge *c = n->pred; c; c = c->next) {
      plexa_node *s = c->edge->start;
      // Depths from PLEXA_LEVEL_SKIP upwards do not count as levels, so they must not push a node
      // below them.
      if (s->depth >= PLEXA_LEVEL_SKIP || !counts(s, c->edge, n))
        continue;
      if (s->depth > best)
        best = s->depth;
    }
  });
  return static_cast<int>(best + 1);
}

// --- algorithm 0: components of the predecessor graph ------------------------------------
//
// Node fields while a frame runs: marked (visited), dfs_num (index),
// weight_predecessor (low value), marked_3 (on the component stack),
// marked_2 (which neighbour comes next: 0 left, 1 right, 2 predecessors),
// tmp_adj (the next predecessor cell), weight_successor (chain examined).

struct frame {
  plexa_vnode_tp_t *nodes;      // the frame's node list
  int cursor;                   // next index of nodes to start from
  plexa_vnode_tp_t *stack;      // depth-first path
  plexa_vnode_tp_t *component;  // nodes of the components being built
  // The level_dfs_counter from before this frame, put back when the frame is dropped, because
  // push_frame restarts the count at 0.
  int saved_counter;
};
VAKTA_VECTOR_DECLARE_RECORD(frame_stack_t, frame_stack, frame, (frame{}))

void free_frame(frame *f) {
  plexa_vnode_tp_delete(f->nodes);
  plexa_vnode_tp_delete(f->stack);
  plexa_vnode_tp_delete(f->component);
}

// Takes over `nodes`.
int push_frame(frame_stack_t *frames, plexa_vnode_tp_t *nodes, plexa_context *ctx) {
  // Ownership of the vector passes even when this fails: free_frame then deletes it too, so the
  // caller must not touch it again.
  frame f{nodes, 0, plexa_vnode_tp_new(64), plexa_vnode_tp_new(64), ctx->level_dfs_counter};
  if (!f.stack || !f.component || frame_stack_append(frames, f) != VAKTA_OK) {
    free_frame(&f);
    return 0;
  }
  int count = plexa_vnode_tp_size(nodes);
  for (int i = 0; i < count; i++) {
    plexa_node *n = plexa_vnode_tp_get(nodes, i);
    // In a frame made by break_component the nodes have been visited before. Clearing their marks
    // lets the search run over them again, and depth 0 replaces the PLEXA_LEVEL_OPEN they carry.
    n->marked = 0;
    n->depth = 0;
    n->weight_predecessor = 0;
    n->marked_3 = 0;
  }
  ctx->level_dfs_counter = 0;
  return 1;
}

// Puts n on both the path and the component list. The path shrinks as the search backs up, while
// the component list keeps n until its component closes. The low value starts at n's own number
// and can only fall from there.
int visit(frame *f, plexa_node *n, plexa_context *ctx) {
  n->marked = 1;
  n->dfs_num = n->weight_predecessor = ctx->level_dfs_counter++;
  n->marked_3 = 1;
  // Rewinds the neighbour iterator that next_neighbor keeps in the node.
  n->marked_2 = 0;
  n->tmp_adj = nullptr;
  return plexa_vnode_tp_append(f->component, n) == VAKTA_OK &&
         plexa_vnode_tp_append(f->stack, n) == VAKTA_OK;
}

// The next neighbour of n, or NULL when all were seen.
plexa_node *next_neighbor(plexa_node *n) {
  // The position is stored in the node between calls, which lets the main loop do without
  // recursion however long a path gets. Chain links are followed to the left and to the right, so
  // nodes joined by connections end up in one component.
  for (;;) {
    if (n->marked_2 == 0) {
      n->marked_2 = 1;
      if (n->connection && n->connection->left_node)
        return n->connection->left_node;
      continue;
    }
    if (n->marked_2 == 1) {
      n->marked_2 = 2;
      n->tmp_adj = n->pred;
      if (n->connection && n->connection->right_node)
        return n->connection->right_node;
      continue;
    }
    if (!n->tmp_adj)
      return nullptr;
    plexa_node *s = n->tmp_adj->edge->start;
    // Stepped on before s is handed out, so the next call continues behind this edge.
    n->tmp_adj = n->tmp_adj->next;
    return s;
  }
}

// Looks for every later node on the chain of the first. A range of one node is trivially one
// chain.
bool one_chain(plexa_vnode_tp_t *nodes, int from, int to) {
  plexa_node *first = plexa_vnode_tp_get(nodes, from);
  for (int i = from + 1; i < to; i++) {
    plexa_node *m = plexa_vnode_tp_get(nodes, i);
    bool found = false;
    plexa_for_each_chain_node(first, [&](plexa_node *x) {
      found = x == m;
      return !found;
    });
    if (!found)
      return false;
  }
  return true;
}

// The common level is worked out before any member's depth changes. Since the search runs along
// predecessor edges, sources outside the component were closed earlier and have their final depth.
// Sources at 2 and 4 put the members at 5; a member with a given level takes that one instead.
void level_component(plexa_vnode_tp_t *comp, int from, int to, plexa_context *ctx) {
  int l = level_below_predecessors(
      [&](auto visit_node) {
        for (int i = from; i < to; i++)
          visit_node(plexa_vnode_tp_get(comp, i));
      },
      [](plexa_node *, plexa_edge *, plexa_node *) { return true; });
  for (int i = from; i < to; i++) {
    plexa_node *n = plexa_vnode_tp_get(comp, i);
    n->depth = given(n) ? n->level : l;
    grow_last_level(ctx, n->depth);
  }
}

// What break_component weighs for a chain: s1 is the priority sum of its edges into the component,
// s2 the number of edges it receives from the component, s3 the square of the number of edges
// counted in s1.
struct chain_keys {
  long long s1, s2, s3;
};

// Relies on break_component having set the members' depth to PLEXA_LEVEL_OPEN, which is how an
// edge inside the component is told from one that leaves it.
chain_keys keys_of_chain(plexa_node *n) {
  chain_keys k{0, 0, 0};
  long long out_open = 0;
  plexa_for_each_chain_node(n, [&](plexa_node *m) {
    for (plexa_adjacency_edge *c = m->succ; c; c = c->next)
      if (c->edge->end->depth == PLEXA_LEVEL_OPEN) {
        k.s1 += c->edge->priority;
        out_open++;
      }
    for (plexa_adjacency_edge *c = m->pred; c; c = c->next)
      if (c->edge->start->depth == PLEXA_LEVEL_OPEN)
        k.s2++;
    return true;
  });
  k.s3 = out_open * out_open;
  return k;
}

// True when nothing of the frame is left to visit: its path is empty and
// every node from its cursor on is visited.
bool frame_done(frame *f) {
  if (plexa_vnode_tp_size(f->stack) > 0)
    return false;
  int count = plexa_vnode_tp_size(f->nodes);
  // The cursor only moves forward. Nodes that were unmarked for an inner frame are marked again by
  // the time this frame resumes.
  while (f->cursor < count && plexa_vnode_tp_get(f->nodes, f->cursor)->marked)
    f->cursor++;
  return f->cursor >= count;
}

// Breaks the cycles of a component: the cheapest near-edge chain loses its
// edges into the component (they are reversed), and the component is worked
// again in a frame of its own, which takes the node vector over. A frame
// with nothing left after the component makes room for it first, so that
// breaking a large component link by link keeps one frame, not one per link.
int break_component(frame_stack_t *frames, plexa_vnode_tp_t *comp, plexa_context *ctx) {
  const int count = plexa_vnode_tp_size(comp);
  for (int i = 0; i < count; i++) {
    plexa_node *n = plexa_vnode_tp_get(comp, i);
    // The open depth marks membership for the key computation and for the reversal below.
    n->depth = PLEXA_LEVEL_OPEN;
    n->weight_successor = 0;
  }
  plexa_node *choice = nullptr;
  long long min_s1 = 0, best_s2 = 0, best_s3 = 0;
  for (int i = 0; i < count; i++) {
    plexa_node *n = plexa_vnode_tp_get(comp, i);
    // The flag makes each chain a candidate once, through its first member in the vector.
    if (n->weight_successor)
      continue;
    plexa_for_each_chain_node(n, [](plexa_node *m) {
      m->weight_successor = 1;
      return true;
    });
    chain_keys k = keys_of_chain(n);
    // The lowest s1 wins. With A to B of priority 3 and B to A of priority 1, the keys are 3 and
    // 1, so B is chosen and its edge is reversed; in the new frame A gets level 0 and B level 1.
    if (!choice) {
      choice = n;
      min_s1 = k.s1;
    } else if (k.s1 < min_s1) {
      choice = n;
      min_s1 = k.s1;
    } else if (k.s1 == min_s1) {
      if (k.s2 > best_s2) {
        choice = n;
        best_s2 = k.s2;
      } else if (k.s2 == best_s2 && k.s3 > best_s3) {
        choice = n;
        best_s3 = k.s3;
      }
    }
  }
  bool ok = true;
  plexa_for_each_chain_node(choice, [&](plexa_node *m) {
    plexa_adjacency_edge *next = nullptr;
    for (plexa_adjacency_edge *c = m->succ; c && ok; c = next) {
      // Fetched before the reversal, so the walk does not depend on what happens to the cell.
      next = c->next;
      if (c->edge->end->depth == PLEXA_LEVEL_OPEN && !plexa_edge_reverse(c->edge, ctx))
        ok = false;
    }
    return ok;
  });
  if (!ok) {
    // No frame owns the vector yet, so it has to be released here.
    plexa_vnode_tp_delete(comp);
    return 0;
  }
  frame *top_frame = frame_stack_last_ptr(frames);
  // This must come before push_frame, which clears the members' marks and would make the old frame
  // look unfinished. Restoring the counter first also lets the new frame save the value that
  // belongs to the frame below. The caller's frame pointer is invalid from here on.
  if (top_frame && frame_done(top_frame)) {
    ctx->level_dfs_counter = top_frame->saved_counter;
    free_frame(top_frame);
    frame_stack_remove_last(frames, 1);
  }
  return push_frame(frames, comp, ctx);
}

// Closes the component whose root is n: levels it, or breaks its cycles.
int close_component(frame_stack_t *frames, frame *f, plexa_node *root, plexa_context *ctx) {
  plexa_vnode_tp_t *comp = f->component;
  int to = plexa_vnode_tp_size(comp);
  int from = to - 1;
  // The members are the root and everything appended after it, so the search backwards from the
  // end stops at the start of the component.
  while (from > 0 && plexa_vnode_tp_get(comp, from) != root)
    from--;
  bool all_given = true;
  for (int i = from; i < to; i++) {
    plexa_node *n = plexa_vnode_tp_get(comp, i);
    // Off the component stack: later low values ignore this node, which is now a finished
    // predecessor or about to be worked in a frame of its own.
    n->marked_3 = 0;
    if (!given(n))
      all_given = false;
  }
  // The nodes leave the component list before a new frame may be pushed
  // (which can move the frame records).
  plexa_vnode_tp_t *taken = plexa_vnode_tp_slice(comp, from, to - from, 0);
  if (!taken)
    return 0;
  plexa_vnode_tp_remove_range_flags(comp, from, to - from, 0, 0);
  int count = to - from;
  // Nothing needs breaking when the levels are fixed anyway, when there is a single node, or when
  // one chain holds all the members and so shares one level.
  if (all_given || count == 1 || one_chain(taken, 0, count)) {
    level_component(taken, 0, count, ctx);
    plexa_vnode_tp_delete(taken);
    return 1;
  }
  return break_component(frames, taken, ctx);
}

} // namespace

// Finds the components with an explicit stack of frames. A component that contains cycles is
// reworked in a new frame on top, which is emptied before the frame below goes on, so nodes that
// depend on the component see its final depths.
int plexa_levels_normal_by_frames(plexa_context *ctx) {
  frame_stack_t *frames = frame_stack_new(16);
  plexa_vnode_tp_t *all = plexa_vnode_tp_new(256);
  if (!frames || !all) {
    frame_stack_delete(frames);
    plexa_vnode_tp_delete(all);
    return 0;
  }
  bool ok = true;
  for_all_nodes(ctx, [&](plexa_node *n) {
    // The walk cannot be stopped from inside, so after a failed append the remaining nodes are
    // just passed over.
    if (ok)
      ok = plexa_vnode_tp_append(all, n) == VAKTA_OK;
  });
  ctx->last_level = 1;
  ctx->level_dfs_counter = 0;
  if (!ok) {
    plexa_vnode_tp_delete(all);
    frame_stack_delete(frames);
    return 0;
  }
  if (!push_frame(frames, all, ctx)) { // the frame took the vector over
    frame_stack_delete(frames);
    return 0;
  }
  while (ok && frame_stack_size(frames) > 0) {
    // Fetched anew in each round, because closing a component can drop this frame or move the
    // records.
    frame *f = frame_stack_last_ptr(frames);
    if (plexa_vnode_tp_size(f->stack) == 0) {
      int count = plexa_vnode_tp_size(f->nodes);
      while (f->cursor < count && plexa_vnode_tp_get(f->nodes, f->cursor)->marked)
        f->cursor++;
      if (f->cursor >= count) {
        ctx->level_dfs_counter = f->saved_counter;
        free_frame(f);
        frame_stack_remove_last(frames, 1);
        continue;
      }
      // The path is empty, so an unvisited node starts a new search.
      ok = visit(f, plexa_vnode_tp_get(f->nodes, f->cursor), ctx);
      continue;
    }
    plexa_node *v = plexa_vnode_tp_last(f->stack);
    plexa_node *w = next_neighbor(v);
    if (w) {
      // A visited neighbour lowers v's value only while it is still on the component stack. One
      // that has left belongs to a closed component, and its numbers may come from another frame.
      if (!w->marked)
        ok = visit(f, w, ctx);
      else if (w->marked_3 && w->weight_predecessor < v->weight_predecessor)
        v->weight_predecessor = w->weight_predecessor;
      continue;
    }
    plexa_vnode_tp_remove_last(f->stack, 1);
    // The low value goes to the parent before v's component may close. If v turns out to be a root
    // this changes nothing, as the parent's value is already smaller.
    if (plexa_vnode_tp_size(f->stack) > 0) {
      plexa_node *parent = plexa_vnode_tp_last(f->stack);
      if (v->marked_3 && v->weight_predecessor < parent->weight_predecessor)
        parent->weight_predecessor = v->weight_predecessor;
    }
    // No open node visited before v can be reached, so v is the root. In a cycle of A and B, A
    // gets 0 and B gets 1; B meets A again and drops to 0, so B stays open and both close together
    // at A.
    if (v->weight_predecessor == v->dfs_num)
      ok = close_component(frames, f, v, ctx);
  }
  // Frames are left over after a failure; each still owns its three vectors.
  int count = frame_stack_size(frames);
  for (int i = 0; i < count; i++)
    free_frame(frame_stack_get_ptr(frames, i));
  frame_stack_delete(frames);
  return ok ? 1 : 0;
}

// --- algorithm 1 ---------------------------------------------------------------------------

int plexa_chain_has_open_predecessor(plexa_node *node, plexa_context *) {
  // The marks are 0 for unseen, 1 for waiting on the stack and 2 for placed, so a waiting source
  // still counts as open. So does a source on the chain itself until the chain is placed.
  bool open = false;
  plexa_for_each_chain_node(node, [&](plexa_node *m) {
    for (plexa_adjacency_edge *c = m->pred; c && !open; c = c->next)
      if (c->edge->start->marked < 2)
        open = true;
    return !open;
  });
  return open ? 1 : 0;
}

// Places chains whose predecessors are all placed, taken from a stack. When the stack runs dry
// while nodes are left, the next unseen node is placed regardless, and edges from its unplaced
// predecessors may then run backwards.
int plexa_levels_minbackwards(plexa_context *ctx) {
  plexa_vnode_tp_t *stack = plexa_vnode_tp_new(256);
  if (!stack)
    return 0;
  plexa_mark_all_nodes(ctx, 0);
  ctx->last_level = 0;
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    if (!plexa_chain_has_open_predecessor(n, ctx)) {
      n->marked = 1;
      if (plexa_vnode_tp_append(stack, n) != VAKTA_OK) {
        plexa_vnode_tp_delete(stack);
        return 0;
      }
    }
  // Where the search for the next unplaced node goes on.
  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  int list_index = 0;
  plexa_node *cursor = lists[0];
  plexa_vnode_tp_t *chain = ctx->work_nodes;
  for (;;) {
    if (plexa_vnode_tp_size(stack) == 0) {
      // Marks do not return to 0 during the run, so the cursor need not go back and the three
      // lists are scanned once in total. The inner loop steps over empty lists.
      while (list_index < 3 && (!cursor || cursor->marked != 0)) {
        if (cursor)
          cursor = cursor->next;
        while (!cursor && ++list_index < 3)
          cursor = lists[list_index];
      }
      if (list_index >= 3)
        break;
      cursor->marked = 1;
      if (plexa_vnode_tp_append(stack, cursor) != VAKTA_OK) {
        plexa_vnode_tp_delete(stack);
        return 0;
      }
    }
    plexa_node *n = plexa_vnode_tp_last(stack);
    plexa_vnode_tp_remove_last(stack, 1);
    // Another member of the chain may have placed this node while it waited.
    if (n->marked == 2)
      continue;
    plexa_vnode_tp_clear_noshrink(chain);
    if (!plexa_collect_connection_chain(n, ctx)) {
      plexa_vnode_tp_delete(stack);
      return 0;
    }
    int count = plexa_vnode_tp_size(chain);
    int l;
    if (n->level == -1) {
      for (int i = 0; i < count; i++) {
        plexa_node *m = plexa_vnode_tp_get(chain, i);
        // An edge from a node to itself is marked 'S'.
        for (plexa_adjacency_edge *c = m->pred; c; c = c->next)
          if (c->edge->start == m)
            c->edge->edge_type = 'S';
      }
      // Unplaced sources are left out: with placed sources at 0 and 3 and a third still open, the
      // chain goes to level 4.
      l = level_below_predecessors(
          [&](auto visit_node) {
            for (int i = 0; i < count; i++)
              visit_node(plexa_vnode_tp_get(chain, i));
          },
          [](plexa_node *s, plexa_edge *, plexa_node *) { return s->marked == 2; });
    } else {
      // The level given to the popped node holds for its whole chain; members with a different
      // level get the warning below.
      l = n->level;
    }
    grow_last_level(ctx, l);
    // The whole chain is marked as placed before any successor is examined, otherwise a successor
    // with edges from two members would still look blocked.
    for (int i = 0; i < count; i++) {
      plexa_node *m = plexa_vnode_tp_get(chain, i);
      m->depth = l;
      m->marked = 2;
      if (given(m) && m->level != l)
        report_message(ctx, PLEXA_MSG_WARNING, -1,
                       "Level specification ignored, because of nearedge connection.");
    }
    for (int i = 0; i < count; i++) {
      plexa_node *m = plexa_vnode_tp_get(chain, i);
      for (plexa_adjacency_edge *c = m->succ; c; c = c->next) {
        plexa_node *t = c->edge->end;
        if (t->marked != 0 || plexa_chain_has_open_predecessor(t, ctx))
          continue;
        t->marked = 1;
        if (plexa_vnode_tp_append(stack, t) != VAKTA_OK) {
          plexa_vnode_tp_delete(stack);
          return 0;
        }
      }
    }
  }
  plexa_vnode_tp_clear_noshrink(chain);
  plexa_vnode_tp_delete(stack);
  return 1;
}

// --- algorithms 2 to 13 ----------------------------------------------------------------------

int plexa_levels_dfs_from(plexa_node *root, int reversed_order, plexa_context *ctx) {
  plexa_vnode_tp_t *stack = plexa_vnode_tp_new(64);
  plexa_vedge_tp_t *edges = ctx->work_edges;
  if (!stack)
    return 0;
  root->marked = 1;
  // A root without a given level starts at 0.
  root->depth = root->level < 0 ? 0 : root->level;
  int ok = plexa_vnode_tp_append(stack, root) == VAKTA_OK;
  while (ok && plexa_vnode_tp_size(stack) > 0) {
    plexa_node *n = plexa_vnode_tp_last(stack);
    plexa_vnode_tp_remove_last(stack, 1);
    // Waiting nodes can be pushed again from another predecessor, each time with a new depth. The
    // newest entry is popped first, and older entries for the same node end here.
    if (n->marked == 2)
      continue;
    n->marked = 2;
    n->dfs_num = ctx->level_dfs_counter++;
    grow_last_level(ctx, n->depth);
    plexa_vedge_tp_clear_noshrink(edges);
    for (plexa_adjacency_edge *c = n->succ; c && ok; c = c->next)
      ok = plexa_vedge_tp_append(edges, c->edge) == VAKTA_OK;
    if (!ok)
      break;
    int count = plexa_vedge_tp_size(edges);
    // The edge pushed last is followed first, so turning the list round puts the first successor
    // at the end before the priority sort. Leaving it unturned gives the second pass a different
    // order to explore.
    if (!reversed_order)
      for (int i = 0, j = count - 1; i < j; i++, j--)
        plexa_vedge_tp_swap(edges, i, j);
    plexa_vedge_tp_sort(edges, plexa_compare_edge_priority);
    for (int i = 0; i < count && ok; i++) {
      plexa_edge *e = plexa_vedge_tp_get(edges, i);
      plexa_node *t = e->end;
      if (t->marked == 2)
        continue;
      if (t == n) {
        e->edge_type = 'S';
        continue;
      }
      plexa_node *placed = nullptr;
      if (plexa_connection *k = t->connection) {
        if (k->right_node && k->right_node->marked == 2)
          placed = k->right_node;
        else if (k->left_node && k->left_node->marked == 2)
          placed = k->left_node;
      }
      // A placed chain neighbour comes first so that both share a level, then a given level of 1
      // or more, then the level below n: depth 3 gives 4. From a node at PLEXA_LEVEL_LAST or
      // beyond, counting starts again at 1.
      if (placed)
        t->depth = placed->depth;
      else if (t->level >= 1)
        t->depth = t->level;
      else
        t->depth = n->depth >= PLEXA_LEVEL_LAST ? 1 : n->depth + 1;
      t->marked = 1;
      ok = plexa_vnode_tp_append(stack, t) == VAKTA_OK;
    }
    // Chain neighbours go on the stack after the successors and are therefore popped first, so
    // they settle at n's depth before the search descends.
    if (plexa_connection *k = n->connection)
      for (plexa_node *m : {k->right_node, k->left_node}) {
        if (!ok || !m || m->marked == 2)
          continue;
        m->depth = n->depth;
        m->marked = 1;
        ok = plexa_vnode_tp_append(stack, m) == VAKTA_OK;
      }
  }
  plexa_vedge_tp_clear_noshrink(edges);
  plexa_vnode_tp_delete(stack);
  return ok ? 1 : 0;
}

namespace {

// Expects cleared marks. Nodes reached from an earlier start are skipped, so the order of the node
// list decides which nodes become roots.
int dfs_pass(int reversed_order, plexa_context *ctx) {
  ctx->level_dfs_counter = 1;
  ctx->last_level = 0;
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    if (n->marked == 0 && !plexa_levels_dfs_from(n, reversed_order, ctx))
      return 0;
  return 1;
}

// For the minimum and maximum depth algorithms a second pass with the other edge order competes
// with the first. The first result stands when the time limit has been reached.
int dfs_passes(plexa_context *ctx) {
  plexa_mark_all_nodes(ctx, 0);
  if (!dfs_pass(0, ctx))
    return 0;
  int algorithm = top(ctx)->layoutalgorithm;
  if ((algorithm != PLEXA_LAYOUT_MINDEPTH && algorithm != PLEXA_LAYOUT_MAXDEPTH) ||
      plexa_time_limit_reached(30, ctx))
    return 1;
  int first = ctx->last_level;
  plexa_mark_all_nodes(ctx, 0);
  if (!dfs_pass(1, ctx))
    return 0;
  int second = ctx->last_level;
  // A tie keeps the second pass, whose depths are already in the nodes. For minimum depth, 7
  // followed by 9 is rejected.
  bool keep = algorithm == PLEXA_LAYOUT_MAXDEPTH ? second >= first : second <= first;
  if (keep)
    return 1;
  // The second pass has overwritten the depths, so the first one is simply run again.
  plexa_mark_all_nodes(ctx, 0);
  return dfs_pass(0, ctx);
}

} // namespace

int plexa_levels_dfs(plexa_context *ctx) { return dfs_passes(ctx); }

// Moves every chain to the depth of its deepest member: depths 2, 5 and 3 become 5.
// weight_successor serves as the flag that a chain is done.
void plexa_unify_chain_levels(plexa_context *ctx) {
  for_all_nodes(ctx, [](plexa_node *n) { n->weight_successor = 0; });
  for_all_nodes(ctx, [](plexa_node *n) {
    if (n->weight_successor || !n->connection)
      return;
    int deepest = n->depth;
    plexa_for_each_chain_node(n, [&](plexa_node *m) {
      if (m->depth > deepest)
        deepest = m->depth;
      return true;
    });
    plexa_for_each_chain_node(n, [&](plexa_node *m) {
      m->depth = deepest;
      m->weight_successor = 1;
      return true;
    });
  });
}



// --- pre-sort and fine tuning ------------------------------------------------------------------

int plexa_topological_presort(plexa_context *ctx) {
  // -1 means that no keys have been set; degree sums are not negative, so it cannot be mistaken
  // for a key.
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    n->marked = -1;
  plexa_vnode_tp_t *chain = ctx->work_nodes;
  plexa_vnode_tp_t *order = plexa_vnode_tp_new(256);
  if (!order)
    return 0;
  int ok = 1;
  for (plexa_node *n = ctx->node_list; n && ok; n = n->next) {
    // Each node enters the order vector, including those whose keys were already set through an
    // earlier chain member.
    ok = plexa_vnode_tp_append(order, n) == VAKTA_OK;
    if (!ok || n->marked != -1)
      continue;
    plexa_vnode_tp_clear_noshrink(chain);
    ok = plexa_collect_connection_chain(n, ctx);
    int count = plexa_vnode_tp_size(chain);
    int a = 0, b = 0;
    // Degrees are summed over the chain so that its members get equal keys: indegrees 1 and 2 give
    // 3 for both, and 9 as the square.
    for (int i = 0; i < count; i++) {
      plexa_node *m = plexa_vnode_tp_get(chain, i);
      a += plexa_node_indegree(m);
      b += plexa_node_outdegree(m);
    }
    long long c = static_cast<long long>(a) * a;
    for (int i = 0; i < count; i++) {
      plexa_node *m = plexa_vnode_tp_get(chain, i);
      m->marked = a;
      m->marked_2 = b;
      // From a sum of 46341 on, the square no longer fits an int and is capped.
      m->marked_3 = c > 0x7fffffff ? 0x7fffffff : static_cast<int>(c);
    }
  }
  plexa_vnode_tp_clear_noshrink(chain);
  // The list is relinked only with a full order vector; after a failure it keeps its old order.
  if (ok) {
    plexa_vnode_tp_sort(order, plexa_compare_presort_keys);
    plexa_node_list_relink(ctx, order);
  }
  plexa_vnode_tp_delete(order);
  // The sort keys sat in marked, which the level algorithms read as visit state.
  plexa_mark_all_nodes(ctx, 0);
  return ok;
}

// Moves n towards the priority-weighted mean of its neighbours' depths, and answers 1 when it
// moved. Given levels stay untouched.
int plexa_balance_node(plexa_node *n, int, plexa_context *ctx) {
  if (given(n))
    return 0;
  if (!n->pred && !n->succ) {
    n->depth = 0;
    return 0;
  }
  // With neighbours on one side only, the aim is one level below the predecessors or above the
  // successors. A node at 5 whose single predecessor is at 2, with priority 1, gets 2 - 5 + 1 = -2
  // and so aims for level 3.
  int s = (!n->pred || !n->succ) ? 1 : 0;
  long long w = 0, sum = 0;
  for (plexa_adjacency_edge *c = n->pred; c; c = c->next) {
    w += c->edge->priority;
    int d = c->edge->start->depth;
    // A neighbour on n's own level adds its weight but no pull, which damps the move.
    if (d != n->depth)
      sum += static_cast<long long>(c->edge->priority) * (d - static_cast<long long>(n->depth) + s);
  }
  for (plexa_adjacency_edge *c = n->succ; c; c = c->next) {
    w += c->edge->priority;
    int d = c->edge->end->depth;
    if (d != n->depth)
      sum += static_cast<long long>(c->edge->priority) * (d - static_cast<long long>(n->depth) - s);
  }
  // Without any weight there is no mean, and the division below would fail.
  if (w == 0)
    return 0;
  // The division cuts towards zero, so a mean pull of -1.5 becomes -1 and is dropped by the next
  // test, while a pull of +1 still moves the node.
  long long delta = sum / w;
  if (delta == 0 || delta == -1)
    return 0;
  long long t = n->depth + delta;
  int algorithm = top(ctx)->layoutalgorithm;
  // Each neighbour once: source of a predecessor edge, end of a successor edge.
  auto each_neighbor = [n](auto f) {
    for (plexa_adjacency_edge *c = n->pred; c; c = c->next)
      f(c->edge->start, c->edge, true);
    for (plexa_adjacency_edge *c = n->succ; c; c = c->next)
      f(c->edge->end, c->edge, false);
  };
  if (algorithm == PLEXA_LAYOUT_NORMAL || algorithm == PLEXA_LAYOUT_MINBACKWARD) {
    // g is the distance to keep from a neighbour in the direction of travel: one level, or none
    // when the graph has near edges.
    int g = top(ctx)->near_edges ? 0 : 1;
    bool down = delta > 0;
    // Shortens the move to stop before the nearest neighbour on the way. From 2 with delta 3 the
    // target is 5; a successor at 4 and g = 1 pull it back to 3. The target cannot end up on the
    // far side of n's own level.
    each_neighbor([&](plexa_node *m, plexa_edge *, bool) {
      if (down && m->depth > n->depth && m->depth - g < t)
        t = m->depth - g;
      if (!down && m->depth < n->depth && m->depth + g > t)
        t = m->depth + g;
    });
    if (t == n->depth)
      return 0;
    // This matters when g is 0, since the target may then fall on a neighbour's level. Edges of
    // type 'R' do not block the move.
    bool passes = false;
    each_neighbor([&](plexa_node *m, plexa_edge *e, bool predecessor) {
      if (e->edge_type == 'R')
        return;
      // Moving up must stay below every predecessor, moving down above every
      // successor.
      if (predecessor && !down && m->depth < n->depth && t <= m->depth)
        passes = true;
      if (!predecessor && down && m->depth > n->depth && t >= m->depth)
        passes = true;
    });
    if (passes)
      return 0;
  } else {
    // The other algorithms let a node pass its neighbours, but not share a level with one.
    bool taken = false;
    each_neighbor([&](plexa_node *m, plexa_edge *, bool) {
      if (m->depth == t)
        taken = true;
    });
    if (taken)
      return 0;
  }
  // Neighbours already on the target level would be joined to n by an edge within that level. The
  // move is refused if one of them has a connection, or has more than one edge to that level
  // already.
  int on_target = 0;
  bool refused = false;
  each_neighbor([&](plexa_node *m, plexa_edge *, bool) {
    if (m->depth != t)
      return;
    on_target++;
    if (m->connection)
      refused = true;
    int own = 0;
    for (plexa_adjacency_edge *c = m->pred; c; c = c->next)
      if (c->edge->start->depth == t)
        own++;
    for (plexa_adjacency_edge *c = m->succ; c; c = c->next)
      if (c->edge->end->depth == t)
        own++;
    if (own > 1)
      refused = true;
  });
  // The target must lie within 0 and last_level, so balancing adds no level and the cast below
  // loses nothing.
  if (refused || on_target > 2 || t < 0 || t > ctx->last_level || t == n->depth)
    return 0;
  n->depth = static_cast<int>(t);
  return 1;
}
