// Cluster levels (see cluster_levels.h).
#include "layout/cluster_levels.h"

#include <climits>
#include <cstdlib>
#include <initializer_list>

#include "layout/level_prep.h"
#include "layout/levels.h"
#include "layout/visible_graph.h"

namespace {

// Edge states while levels are searched (kept in `is_invisible`).
enum : unsigned { edge_accepted = 1, edge_untried = 2, edge_rejected = 4 };

// Levels are computed in long long and cut to this value just before the cast, so the sums cannot
// overflow an int.
constexpr long long level_limit = 0x7ffffff0;

// Null is accepted because callers pass the result of enclosing() straight in, and that is null
// for a node that nothing visible encloses.
bool is_cluster(const plexa_node *n) {
  return n && n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
}

// During a level pass a set marker means that the cluster has its first level and now waits for
// its last one. Reads graph_attributes without a test, so ask is_cluster first.
bool has_marker(const plexa_node *c) { return c->graph_attributes->consistent != 0; }

template <typename F> void for_all_nodes(plexa_context *ctx, F f) {
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next)
      f(n);
}

template <typename F> void for_clusters(plexa_context *ctx, F f) {
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    if (is_cluster(n))
      f(n);
}

// The visible node (or cluster) that encloses n: the first visible node up
// its root chain, else up its frame_root chain.
plexa_node *enclosing(const plexa_node *n) {
  for (plexa_node *x = n->root; x; x = x->root)
    if (x->in_nodelist)
      return x;
  for (plexa_node *x = n->frame_root; x; x = x->frame_root)
    if (x->in_nodelist)
      return x;
  return nullptr;
}

// A cluster has two levels, so the three helpers here differ in which one they give. Whatever a
// cluster encloses must lie below its first level.
int level_as_enclosing(const plexa_node *n) {
  return is_cluster(n) ? n->graph_attributes->cluster_first_level : n->depth;
}
// Edges leave a cluster at the bottom of its band, so a successor has to lie below the last level,
// not below the summary node.
int level_as_source(const plexa_node *n) {
  return is_cluster(n) ? n->graph_attributes->cluster_last_level : n->depth;
}
int level_as_target(const plexa_node *n) {
  return is_cluster(n) ? n->graph_attributes->cluster_first_level : n->depth;
}

// Self-loops never constrain a level; counted here, one would block its own node forever.
bool accepted(const plexa_edge *e) { return e->is_invisible == edge_accepted && e->start != e->end; }

// Calls f(m) for every member m of the cluster: members of nested unfolded or
// wrapped subgraphs stand for themselves, a hidden member for the first
// visible node above it. The cluster itself never counts as its own member.
template <typename F> void each_member_of(plexa_node *cluster, plexa_node *sub, F &f) {
  for (plexa_node_list *c = sub->graph_attributes->members; c; c = c->next) {
    plexa_node *m = c->node;
    const plexa_graph_attrib *g = m->graph_attributes;
    if (g && !m->in_nodelist &&
        (g->state == PLEXA_SUBGRAPH_UNFOLDED || g->state == PLEXA_SUBGRAPH_WRAPPED)) {
      // The outermost cluster is passed on unchanged, so that a hidden member found deep in the
      // recursion is still not reported as that cluster itself.
      each_member_of(cluster, m, f);
      continue;
    }
    // Several hidden members can resolve to the same visible node, so f may see a node more than
    // once and has to tolerate that.
    plexa_node *v = m->in_nodelist ? m : enclosing(m);
    if (v && v != cluster)
      f(v);
  }
}

template <typename F> void for_members(plexa_node *cluster, F f) {
  each_member_of(cluster, cluster, f);
}

// Tells whether n still waits for a level it depends on. A cluster that has started waits for the
// last levels of its members, so nested clusters close before the one around them. Any other node,
// and a cluster not yet started, waits for the first level of what encloses it and for the sources
// of its accepted edges, over its whole chain.
bool node_blocked(plexa_node *n) {
  if (is_cluster(n) && has_marker(n)) {
    bool open = false;
    for_members(n, [&](plexa_node *m) {
      if (level_as_source(m) == -1)
        open = true;
    });
    return open;
  }
  bool blocked = false;
  plexa_for_each_chain_node(n, [&](plexa_node *m) {
    plexa_node *e = enclosing(m);
    if (e && level_as_enclosing(e) == -1)
      blocked = true;
    for (plexa_adjacency_edge *c = m->pred; c && !blocked; c = c->next)
      if (accepted(c->edge) && level_as_source(c->edge->start) == -1)
        blocked = true;
    return !blocked;
  });
  return blocked;
}

// The last level for a cluster: one below its lowest member, but never above its first level.
// Members at 5 and 10 give 11. Levels from PLEXA_LEVEL_SKIP on do not count.
long long members_bottom(plexa_node *c) {
  long long best = -1;
  bool any = false;
  for_members(c, [&](plexa_node *m) {
    any = true;
    int l = level_as_source(m);
    if (l < PLEXA_LEVEL_SKIP && l > best)
      best = l;
  });
  // A cluster whose members are all hidden keeps a band of one level.
  long long first = c->graph_attributes->cluster_first_level;
  long long bottom = any ? best + 1 : first;
  return bottom < first ? first : bottom;
}

// The smallest level that lies below everything n depends on, or 0 when it depends on nothing.
// With an enclosing cluster starting at 6 and an accepted edge from level 10 the result is 11.
// Expects node_blocked(n) to be false; a level still at -1 would simply be passed over.
long long node_min_level(plexa_node *n) {
  if (is_cluster(n) && has_marker(n))
    return members_bottom(n);
  long long best = 0;
  plexa_for_each_chain_node(n, [&](plexa_node *m) {
    if (plexa_node *e = enclosing(m)) {
      int l = level_as_enclosing(e);
      if (l >= 0 && l < PLEXA_LEVEL_SKIP && l + 1LL > best)
        best = l + 1LL;
    }
    for (plexa_adjacency_edge *c = m->pred; c; c = c->next) {
      if (!accepted(c->edge))
        continue;
      int l = level_as_source(c->edge->start);
      if (l >= 0 && l < PLEXA_LEVEL_SKIP && l + 1LL > best)
        best = l + 1LL;
    }
    return true;
  });
  return best;
}

// A cluster comes here twice in a pass: without the marker it takes its first level, with the
// marker its last one. Its depth stays at the first level. For other nodes the whole chain shares
// one level.
void set_chain_level(plexa_node *n, int level) {
  if (is_cluster(n)) {
    plexa_graph_attrib *g = n->graph_attributes;
    if (!has_marker(n)) {
      n->depth = level;
      g->cluster_first_level = level;
    } else {
      g->cluster_last_level = level;
    }
    return;
  }
  plexa_for_each_chain_node(n, [&](plexa_node *m) {
    m->depth = level;
    return true;
  });
}

bool push(plexa_vnode_tp_t *stack, plexa_node *n) {
  return plexa_vnode_tp_append(stack, n) == VAKTA_OK;
}

// -1 when out of memory; else the number of released members of a cluster
// that starts, or 1.
int release_successors(plexa_node *n, plexa_vnode_tp_t *stack) {
  // A starting cluster releases its members. They are counted even when they are still blocked or
  // already placed, because the caller reads 0 as a cluster without members.
  if (is_cluster(n) && !has_marker(n)) {
    int members = 0;
    bool ok = true;
    for_members(n, [&](plexa_node *m) {
      members++;
      if (ok && level_as_target(m) == -1 && !node_blocked(m))
        ok = push(stack, m);
    });
    return ok ? members : -1;
  }
  bool ok = true;
  plexa_for_each_chain_node(n, [&](plexa_node *m) {
    plexa_node *e = enclosing(m);
    // The node just placed may have been the last one its cluster was waiting for; then the
    // cluster goes on the stack again to get its last level.
    if (is_cluster(e) && e->graph_attributes->cluster_last_level == -1 && !node_blocked(e))
      ok = push(stack, e);
    for (plexa_adjacency_edge *c = m->succ; c && ok; c = c->next) {
      plexa_node *t = c->edge->end;
      // Tested for each edge, so the target is pushed when its last open source gets a level.
      // Parallel edges can push it twice, and the second visit computes the same level again.
      if (accepted(c->edge) && level_as_target(t) == -1 && !node_blocked(t))
        ok = push(stack, t);
    }
    return ok;
  });
  return ok ? 1 : -1;
}

void set_edge_states(plexa_context *ctx, unsigned state) {
  for_all_nodes(ctx, [&](plexa_node *n) {
    for (plexa_adjacency_edge *c = n->succ; c; c = c->next)
      c->edge->is_invisible = state;
    for (plexa_adjacency_edge *c = n->pred; c; c = c->next)
      c->edge->is_invisible = state;
  });
}

// Searches from the start on each call. The caller's loop ends because it moves the returned edge
// out of the untried state before asking again.
plexa_edge *first_open_edge(plexa_context *ctx) {
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next) {
      for (plexa_adjacency_edge *c = n->succ; c; c = c->next)
        if (c->edge->is_invisible == edge_untried)
          return c->edge;
      for (plexa_adjacency_edge *c = n->pred; c; c = c->next)
        if (c->edge->is_invisible == edge_untried)
          return c->edge;
    }
  return nullptr;
}

// The cluster end node of c and the edges that leave or enter c's band at
// its bottom. 0 when out of memory.
int make_cluster_end(plexa_node *c, plexa_context *ctx) {
  // Needs the final band of c, since the levels decide which edges move. The end node has c as its
  // root and stands on the last level, while c itself keeps the first.
  plexa_graph_attrib *g = c->graph_attributes;
  plexa_color colour = ctx->graph_color;
  plexa_node *x = plexa_layout_node_create(ctx, PLEXA_TEXT_CENTER_LEFT, 0, 0, 0, colour, colour,
                                           colour, -1);
  if (!x)
    return 0;
  x->dummy_node = 1;
  x->cluster_end = 1;
  x->root = c;
  x->depth = g->cluster_last_level;
  x->importance = c->importance;
  plexa_layout_list_append(ctx, x, 1);
  int moved = 0, stayed = 0;
  plexa_adjacency_edge *next = nullptr;
  for (plexa_adjacency_edge *a = c->pred; a; a = next) {
    // Taken before the edge is unlinked, which removes the cell the loop stands on.
    next = a->next;
    plexa_edge *e = a->edge;
    if (e->start == c) {
      // A self-loop of the cluster moves to the end node (its cell in the
      // successor list goes with it).
      if (!plexa_edge_copy_segment(x, x, e, PLEXA_SEGMENT_WHOLE, ctx))
        return 0;
      plexa_edge_unlink(e, ctx);
      moved++;
      continue;
    }
    // The source lies below the top of the band, so the edge enters at the bottom. For a band from
    // 7 to 11, an edge from level 15 moves to the end node and one from level 5 stays at c.
    if (level_as_enclosing(e->start) > g->cluster_first_level) {
      if (!plexa_edge_copy_segment(e->start, x, e, PLEXA_SEGMENT_WHOLE, ctx))
        return 0;
      plexa_edge_unlink(e, ctx);
      moved++;
    } else {
      stayed++;
    }
  }
  for (plexa_adjacency_edge *a = c->succ; a; a = next) {
    next = a->next;
    plexa_edge *e = a->edge;
    // Edges to targets below the band start at the end node; those that lead upward stay at the
    // summary node.
    if (level_as_source(e->end) > g->cluster_last_level) {
      if (!plexa_edge_copy_segment(x, e->end, e, PLEXA_SEGMENT_WHOLE, ctx))
        return 0;
      plexa_edge_unlink(e, ctx);
      moved++;
    } else {
      stayed++;
    }
  }
  const plexa_graph_attrib *t = ctx->top_graph;
  // Width reserved per edge: 3 when ports are shared in all three settings, else xlraster but at
  // least 12. Three moved edges at an xlraster of 16 make the end node 48 wide; one edge or none
  // needs no width.
  int unit = (t->port_sharing && t->inport_sharing && t->outport_sharing) ? 3
             : t->xlraster > 12                                            ? t->xlraster
                                                                           : 12;
  x->width = x->height = 0;
  if (moved > 1)
    x->width = moved * unit;
  c->width = c->height = 0;
  if (stayed > 1)
    c->width = stayed * unit;
  return 1;
}

int cluster_rank(const plexa_node *n) { return n->graph_attributes->nesting_depth; }

} // namespace

int plexa_cluster_level_pass(plexa_edge *edge, plexa_vnode_tp_t *stack, plexa_context *ctx) {
  // Leaves before any level is reset, so the levels of the previous pass are still in place after
  // this return.
  if (edge && edge->end->level != -1)
    return 0;
  // Each pass starts from nothing: -1 stands for "no level yet" in every test below, and a marker
  // left from an earlier pass would make a cluster close before it has started.
  for_all_nodes(ctx, [](plexa_node *n) {
    n->depth = -1;
    if (is_cluster(n)) {
      n->graph_attributes->consistent = 0;
      n->graph_attributes->cluster_first_level = n->graph_attributes->cluster_last_level = -1;
    }
  });
  plexa_vnode_tp_clear_noshrink(stack);
  bool ok = true;
  for_all_nodes(ctx, [&](plexa_node *n) {
    if (ok && !node_blocked(n))
      ok = push(stack, n);
  });
  if (!ok)
    return -1;
  // With a max_nesting_depth of 2 the spread is 5: ordinary nodes take 0, 5, 10, and the four
  // levels between two of them are left for the first and last levels of clusters.
  long long spread = 2LL * ctx->max_nesting_depth + 1;
  // Nodes with the level "maxlevel" wait below everything else: far enough
  // down that every chain of other nodes fits above, near enough that the
  // levels below them stay in range (they go to the last level afterwards).
  long long nodes = 0, highest = 0;
  for_all_nodes(ctx, [&](plexa_node *n) {
    nodes++;
    if (n->level != -1 && n->level != PLEXA_LEVEL_LAST && n->level > highest)
      highest = n->level;
  });
  // Along any chain of dependencies a node adds at most one spread step and
  // a cluster two (its first and its last level).
  long long bottom_level = spread * (highest + 3 * nodes + 4);
  if (bottom_level > level_limit / 2)
    bottom_level = level_limit / 2 / spread * spread;
  while (plexa_vnode_tp_size(stack) > 0) {
    plexa_node *n = plexa_vnode_tp_last(stack);
    // The stack holds nodes that were not blocked when pushed. Placing one can unblock others,
    // which release_successors pushes, so the levels spread along the dependencies.
    plexa_vnode_tp_remove_last(stack, 1);
    // A cluster may stand on the stack twice (released as a member and as an
    // edge target); its band may only close once all its members have levels.
    if (is_cluster(n) && has_marker(n) && node_blocked(n))
      continue;
    long long l = node_min_level(n);
    if (!is_cluster(n)) {
      // A given level replaces the minimum just computed, whatever the sources of its edges ask
      // for. Without one the minimum is rounded up to the next multiple: 6 becomes 10 at a spread
      // of 5, and 5 stays 5.
      if (n->level == PLEXA_LEVEL_LAST)
        l = bottom_level;
      else if (n->level != -1)
        l = spread * n->level;
      else
        l = (l + spread - 1) / spread * spread;
      // A given level never lifts a node above the band of its cluster.
      plexa_node *e = n->level != -1 ? enclosing(n) : nullptr;
      if (is_cluster(e)) {
        // For a cluster that starts at 7 and a spread of 5, the first allowed level is 8, rounded
        // up to 10; a node with given level 1, so 5, is moved down to 10.
        long long below = e->graph_attributes->cluster_first_level + 1LL;
        below = (below + spread - 1) / spread * spread;
        if (l < below)
          l = below;
      }
    }
    if (l > level_limit)
      l = level_limit;
    set_chain_level(n, static_cast<int>(l));
    int r = release_successors(n, stack);
    if (r < 0)
      return -1;
    // Set only after the level and the release, since both tell the first visit from the second by
    // this marker.
    if (is_cluster(n) && !has_marker(n))
      n->graph_attributes->consistent = 1;
    // No member will ever release an empty cluster, so it goes back on the stack here to get its
    // last level on the next visit.
    if (r == 0 && !push(stack, n))
      return -1;
  }
  int result = 1;
  // Nodes on a cycle of dependencies are never released and keep -1, which is how an edge that
  // closes a cycle shows up. A cluster also fails when its band started but could not close.
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    if (n->depth == -1)
      result = 0;
    if (is_cluster(n) && (n->graph_attributes->cluster_first_level == -1 ||
                          n->graph_attributes->cluster_last_level == -1))
      result = 0;
  }
  for (plexa_node *list : {ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next)
      if (n->depth < 0)
        result = 0;
  return result;
}

// Uses the first level of nested clusters, since that is where they begin: members starting at 10
// and 15 give 9.
int plexa_cluster_top_bound(plexa_node *cluster, plexa_context *) {
  long long best = LLONG_MAX;
  for_members(cluster, [&](plexa_node *m) {
    long long l = level_as_target(m);
    if (l < best)
      best = l;
  });
  // Without members the band stays where it is.
  if (best == LLONG_MAX)
    return cluster->graph_attributes->cluster_first_level;
  best -= 1;
  return static_cast<int>(best < 0 ? 0 : best);
}

// Greedy: each edge is tried together with those accepted before it, and stays accepted if a full
// pass finds levels for everything. So there is one pass per edge, and the order of the node and
// adjacency lists decides which edge of a cycle is rejected.
int plexa_assign_cluster_levels(plexa_context *ctx) {
  plexa_vnode_tp_t *stack = plexa_vnode_tp_new(256);
  if (!stack)
    return 0;
  set_edge_states(ctx, edge_untried);
  for (plexa_edge *e = first_open_edge(ctx); e; e = first_open_edge(ctx)) {
    // Has to be set before the pass, which takes only accepted edges into account.
    e->is_invisible = edge_accepted;
    int r = plexa_cluster_level_pass(e, stack, ctx);
    if (r < 0) {
      plexa_vnode_tp_delete(stack);
      return 0;
    }
    if (r == 0)
      e->is_invisible = edge_rejected;
  }
  // The last edge tried may have been rejected and left incomplete levels behind, so the levels
  // are computed once more from the accepted edges alone.
  int r = plexa_cluster_level_pass(nullptr, stack, ctx);
  plexa_vnode_tp_delete(stack);
  if (r < 0)
    return 0;
  // Moves the top of each band down to just above its first member. Moving a nested cluster can
  // make room for the one around it, hence the repetition: if the inner top goes from 2 to 9, an
  // outer cluster holding nothing else can go to 8. Levels only grow and stay above the members,
  // so the loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    for_clusters(ctx, [&](plexa_node *c) {
      int t = plexa_cluster_top_bound(c, ctx);
      plexa_graph_attrib *g = c->graph_attributes;
      if (g->cluster_first_level < t) {
        g->cluster_first_level = c->depth = t;
        changed = true;
      }
    });
  }
  set_edge_states(ctx, PLEXA_EDGE_PLACED);
  bool ok = true;
  for_clusters(ctx, [&](plexa_node *c) {
    if (ok)
      ok = make_cluster_end(c, ctx);
  });
  if (!ok)
    return 0;
  int last = 0;
  // Runs after the end nodes are made: the depth of a cluster is just its first level, and the
  // bottom of its band is found through its end node.
  for_all_nodes(ctx, [&](plexa_node *n) {
    if (n->depth > last)
      last = n->depth;
  });
  ctx->last_level = last;
  for_clusters(ctx, [](plexa_node *c) { c->graph_attributes->consistent = 1; });
  return 1;
}

int plexa_place_label_nodes_in_clusters(plexa_context *ctx) {
  for (plexa_node *l = ctx->layout_nodes; l; l = l->next) {
    if (l->root)
      continue;
    // The cluster is found from the two nodes the label connects and the level of the label.
    // Labels that already have a root, or have no neighbour, are left alone.
    plexa_node *a = plexa_node_first_neighbor(l);
    plexa_node *b = a ? plexa_node_other_neighbor(l, a) : nullptr;
    if (!a)
      continue;
    // A label on a self-loop has one neighbour only.
    l->root = plexa_cluster_frame_between(a, b ? b : a, l->depth, ctx);
  }
  return 1;
}

// For sorting an array of node pointers, so each argument points to a pointer. Ranks 3 and 1 give
// -1, which puts the deeper cluster first. The nesting_depth values must be set before.
int plexa_compare_cluster_nesting(const void *a, const void *b) {
  const plexa_node *x = *static_cast<plexa_node *const *>(a);
  const plexa_node *y = *static_cast<plexa_node *const *>(b);
  // Deepest first.
  return (cluster_rank(x) < cluster_rank(y)) - (cluster_rank(x) > cluster_rank(y));
}

// Needs the node order of the levels and last_level to be set already.
int plexa_cluster_gap_dummies(plexa_context *ctx) {
  plexa_vnode_tp_t *clusters = plexa_vnode_tp_new(16);
  if (!clusters)
    return 0;
  // Cleared first, because the walk below takes any value above 0 as a finished rank.
  for_clusters(ctx, [](plexa_node *c) { c->graph_attributes->nesting_depth = 0; });
  bool ok = true;
  for_clusters(ctx, [&](plexa_node *c) {
    int rank = 0;
    // Only the clusters of the graph being laid out count.
    for (plexa_node *x = c; x; x = x->root) {
      if (!is_cluster(x) || !x->in_nodelist)
        continue;
      // Stops at the first cluster whose rank is known and adds it: a cluster directly inside one
      // of rank 2 gets 1 + 2 = 3.
      if (x->graph_attributes->nesting_depth > 0) {
        rank += x->graph_attributes->nesting_depth;
        break;
      }
      rank++;
    }
    c->graph_attributes->nesting_depth = rank;
    if (ok)
      ok = plexa_vnode_tp_append(clusters, c) == VAKTA_OK;
  });
  int levels = ctx->last_level + 1;
  char *marks = ok ? static_cast<char *>(std::calloc(static_cast<size_t>(levels) + 1, 1)) : nullptr;
  if (!marks) {
    plexa_vnode_tp_delete(clusters);
    return 0;
  }
  // With the deepest clusters first, the gaps of a nested cluster are filled before the levels of
  // the cluster around it are examined.
  plexa_vnode_tp_sort(clusters, plexa_compare_cluster_nesting);
  int count = plexa_vnode_tp_size(clusters);
  for (int i = 0; i < count && ok; i++) {
    plexa_node *c = plexa_vnode_tp_get(clusters, i);
    int first = -1, last = -1;
    for (int l = 0; l < levels; l++) {
      marks[l] = 0;
      for (plexa_node_list *cell = ctx->levels[l].order; cell; cell = cell->next)
        if (plexa_is_ancestor(cell->node, c)) {
          marks[l] = 1;
          break;
        }
      if (marks[l]) {
        if (first < 0)
          first = l;
        last = l;
      }
    }
    // Just the levels strictly between the first and the last occupied one: nodes on 2, 3 and 6
    // give dummy nodes on 4 and 5. For a cluster found on no level both bounds are -1 and nothing
    // is made.
    for (int l = first + 1; l < last && ok; l++) {
      if (marks[l])
        continue;
      plexa_node *d = plexa_dummy_node_create(l, nullptr, ctx);
      if (!d)
        ok = false;
      else
        d->root = c;
    }
  }
  std::free(marks);
  plexa_vnode_tp_delete(clusters);
  return ok ? 1 : 0;
}
