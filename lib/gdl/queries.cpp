// Small questions about the graph that several layout phases and the viewer
// ask: neighbours, ancestry in the subgraph tree, the common clustered
// subgraph of two nodes, port sharing, walks along chains of near-edge
// neighbours, the other edge at a node, connectivity. They read the records
// and keep no state of their own (connectivity uses the context's node stack).
#include "gdl/context.h"

namespace {

// Answers questions about the graph by following links already in the node records: `root` upward
// through subgraphs, `pred` and `succ` for ordinary edges, and `connection` for near-edge
// neighbours. The cluster helpers skip subgraphs in other states, so the common-ancestor search
// compares clustered ones only. Chain walks pass nodes to a callback that can stop them by
// returning 0. The connectivity test overwrites `marked` on the context's three node lists, so
// marks a caller still needs must not be kept there across it.
void mark_list(plexa_node *first, int value) {
  for (plexa_node *n = first; n; n = n->next)
    n->marked = value;
}

// An empty list counts as fully marked, so a missing layout or dummy list cannot make a graph look
// disconnected.
bool all_marked(const plexa_node *first) {
  for (const plexa_node *n = first; n; n = n->next)
    if (n->marked == 0)
      return false;
  return true;
}

bool is_cluster(const plexa_node *n) {
  return n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
}

// The first clustered subgraph on the way up from n (n itself included).
plexa_node *cluster_at_or_above(plexa_node *n) {
  while (n && !is_cluster(n))
    n = n->root;
  return n;
}

// Starts at the root, because starting at the cluster itself would return it again and the upward
// loops would not advance.
plexa_node *next_cluster(plexa_node *cluster) { return cluster_at_or_above(cluster->root); }

plexa_node *outermost_cluster(plexa_node *n) {
  plexa_node *last = nullptr;
  for (plexa_node *c = cluster_at_or_above(n); c; c = next_cluster(c))
    last = c;
  return last;
}

// Next node of a near-edge chain from m, coming from prev: m's left
// neighbour, or its right one when the left is missing or is prev.
plexa_node *chain_step(const plexa_node *prev, const plexa_node *m) {
  const plexa_connection *c = m->connection;
  if (!c)
    return nullptr;
  plexa_node *next = c->left_node;
  if (!next || next == prev)
    next = c->right_node;
  // Reached when the only neighbour is the node just left: the chain ends here instead of turning
  // back.
  if (next == prev)
    return nullptr;
  return next;
}

} // namespace

void plexa_mark_all_nodes(plexa_context *ctx, int value) {
  mark_list(ctx->node_list, value);
  mark_list(ctx->layout_nodes, value);
  mark_list(ctx->dummy_nodes, value);
}

plexa_node *plexa_node_first_neighbor(const plexa_node *n) {
  return plexa_node_other_neighbor(n, nullptr);
}

// Near-edge neighbours come first, then successors, then predecessors. A connection side counts
// only if its edge ends at that neighbour, so a near edge pointing the other way is passed over
// here. With x null nothing is excluded, which is how the first-neighbour query uses it.
plexa_node *plexa_node_other_neighbor(const plexa_node *n, const plexa_node *x) {
  if (const plexa_connection *c = n->connection) {
    if (c->left_edge && c->left_edge->end == c->left_node && c->left_node && c->left_node != x)
      return c->left_node;
    if (c->right_edge && c->right_edge->end == c->right_node && c->right_node && c->right_node != x)
      return c->right_node;
  }
  for (const plexa_adjacency_edge *a = n->succ; a; a = a->next)
    if (a->edge && a->edge->end != x)
      return a->edge->end;
  for (const plexa_adjacency_edge *a = n->pred; a; a = a->next)
    if (a->edge && a->edge->start != x)
      return a->edge->start;
  return nullptr;
}

// The climb begins at n, so a node counts as its own ancestor; subgraphs of every state count, not
// just clustered ones.
int plexa_is_ancestor(const plexa_node *n, const plexa_node *a) {
  if (!n || !a)
    return 0;
  for (const plexa_node *p = n; p; p = p->root)
    if (p == a)
      return 1;
  return 0;
}

// Climbs b's clusters for each cluster of a, innermost first, so the first match is the innermost
// common one. sa and sb receive the clusters directly below it on each side, or null where that
// side's first cluster is the answer itself. With a in C2, b in C3 and both clusters inside C1, x
// = C2 finds no match, then x = C1 matches y = C1, giving C1 with sides C2 and C3. Either output
// pointer may be null.
plexa_node *plexa_common_ancestor(plexa_node *a, plexa_node *b, plexa_node **sa, plexa_node **sb) {
  plexa_node *first_a = cluster_at_or_above(a);
  plexa_node *first_b = cluster_at_or_above(b);
  plexa_node *answer = nullptr, *side_a = nullptr, *side_b = nullptr;
  bool found = false;
  if (!first_a) {
    side_b = outermost_cluster(b);
    found = true;
  }
  for (plexa_node *x = first_a, *below_x = nullptr; !found && x; below_x = x, x = next_cluster(x)) {
    for (plexa_node *y = first_b, *below_y = nullptr; y; below_y = y, y = next_cluster(y)) {
      if (y == x) {
        answer = x;
        side_a = below_x;
        side_b = below_y;
        found = true;
        break;
      }
    }
  }
  // Without a common cluster the sides are the outermost clusters, and a node in no cluster gets
  // null.
  if (!found) {
    side_a = outermost_cluster(a);
    side_b = outermost_cluster(b);
  }
  if (sa)
    *sa = side_a;
  if (sb)
    *sb = side_b;
  return answer;
}

int plexa_edges_share_port(const plexa_node *n, const plexa_edge *e1, const plexa_edge *e2,
                           int at_target, plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  if (!g || !g->port_sharing || !e1 || !e2)
    return 0;
  // Edges at an anchor dummy keep separate ports whatever the graph settings say.
  if (n && n->anchor_dummy)
    return 0;
  const int end = at_target ? 0 : 1;
  // An unset style compares equal to an explicit none, so the two do not prevent sharing.
  auto style = [end](const plexa_edge *e) {
    return e->arrow_style[end] == PLEXA_ARROW_UNSET ? PLEXA_ARROW_NONE : e->arrow_style[end];
  };
  if (e1->arrow_size[end] != e2->arrow_size[end] || style(e1) != style(e2) ||
      e1->arrow_color[end] != e2->arrow_color[end] || e1->color != e2->color)
    return 0;
  return (at_target ? g->inport_sharing : g->outport_sharing) ? 1 : 0;
}

// Answers 0 only when the callback stops it; a null m gives 1 with no call. The next node is read
// after the callback, so changes to m's connection redirect the walk. Meeting s again ends it,
// which is what stops a closed chain.
int plexa_connection_walk(plexa_node *s, plexa_node *m, plexa_chain_fn cb, plexa_context *ctx) {
  plexa_node *prev = s;
  while (m && m != s) {
    if (!cb(s, m, ctx))
      return 0;
    plexa_node *next = chain_step(prev, m);
    prev = m;
    m = next;
  }
  return 1;
}

// Calls n first, then the left side, then the right. On a closed chain each walk goes all the way
// round: with a left and b right of n, the calls are n, a, b, b, a, so the callback must accept
// repeats.
int plexa_connection_chain_foreach(plexa_node *n, plexa_chain_fn cb, plexa_context *ctx) {
  if (!cb(n, n, ctx))
    return 0;
  const plexa_connection *c = n->connection;
  if (!c)
    return 1;
  plexa_node *right = c->right_node; // read before the callbacks may change the record
  if (!plexa_connection_walk(n, c->left_node, cb, ctx))
    return 0;
  return plexa_connection_walk(n, right, cb, ctx);
}

// Later finds replace earlier ones, so the right near edge wins over the left, then the last
// successor edge, then the last predecessor edge. unmarked_only filters near edges alone, by the
// mark of the neighbour.
plexa_edge *plexa_other_adjacent_edge(const plexa_node *n, const plexa_edge *x, int unmarked_only) {
  plexa_edge *found = nullptr;
  for (const plexa_adjacency_edge *a = n->pred; a; a = a->next)
    if (a->edge && a->edge != x)
      found = a->edge;
  for (const plexa_adjacency_edge *a = n->succ; a; a = a->next)
    if (a->edge && a->edge != x)
      found = a->edge;
  if (const plexa_connection *c = n->connection) {
    if (c->left_edge && c->left_edge != x &&
        (!unmarked_only || (c->left_node && c->left_node->marked == 0)))
      found = c->left_edge;
    if (c->right_edge && c->right_edge != x &&
        (!unmarked_only || (c->right_node && c->right_node->marked == 0)))
      found = c->right_edge;
  }
  return found;
}

int plexa_graph_is_connected(plexa_context *ctx) {
  if (!ctx->node_list)
    return 1;
  plexa_mark_all_nodes(ctx, 0);
  plexa_vnode_tp_t *stack = ctx->work_nodes;
  bool failed = false;
  auto push = [&](plexa_node *m) {
    if (!m || m->marked != 0)
      return;
    // Marked when pushed, not when popped, so a node reached over several edges enters the stack
    // once. 0 is unseen, 1 waiting, 2 taken off.
    m->marked = 1;
    if (plexa_vnode_tp_append(stack, m) != VAKTA_OK)
      failed = true;
  };
  push(ctx->node_list);
  while (!failed && plexa_vnode_tp_size(stack) > 0) {
    plexa_node *u = plexa_vnode_tp_last(stack);
    plexa_vnode_tp_remove_last(stack, 1);
    u->marked = 2;
    for (const plexa_adjacency_edge *a = u->pred; a; a = a->next)
      if (a->edge)
        push(a->edge->start);
    for (const plexa_adjacency_edge *a = u->succ; a; a = a->next)
      if (a->edge)
        push(a->edge->end);
    if (const plexa_connection *c = u->connection) {
      if (c->left_edge && c->left_edge->end == c->left_node)
        push(c->left_node);
      if (c->right_edge && c->right_edge->end == c->right_node)
        push(c->right_node);
    }
  }
  // After a failed append nodes are still waiting; they must not leak into the next use of this
  // shared stack.
  plexa_vnode_tp_clear(stack);
  if (failed)
    return 0;
  return all_marked(ctx->node_list) && all_marked(ctx->layout_nodes) && all_marked(ctx->dummy_nodes)
             ? 1
             : 0;
}
