// Structural invariant checks of the layout stages (see check.h).
#include "layout/check.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "vakta/format.h"

namespace {

// The nodes of the three lists, sorted by address, for membership tests and
// per-node counts. Only the answers (member or not, a count) are used, so
// the address order never reaches a result.
struct node_set {
  plexa_node **nodes = nullptr;
  // Runs parallel to nodes after the sort: counts[i] belongs to nodes[i], so an index from find
  // serves for both arrays. It starts at zero, and plexa_check_levels tallies in it how often a
  // node is listed.
  int *counts = nullptr;
  int size = 0;
  bool ok = true;

  // Since free accepts null, the destructor also works after a failed or partial build, and the
  // checks can return from the middle of a loop without cleaning up. A copy of the set would free
  // the same arrays again, so keep it a local and do not pass it by value.
  ~node_set() {
    std::free(nodes);
    std::free(counts);
  }

  // The addresses are compared as integers because ordering pointers to unrelated objects with <
  // has no specified result. Subtracting the two truth values gives -1, 0 or 1, where a difference
  // of addresses might not fit the int that qsort expects.
  static int compare(const void *a, const void *b) {
    auto x = reinterpret_cast<uintptr_t>(*static_cast<plexa_node *const *>(a));
    auto y = reinterpret_cast<uintptr_t>(*static_cast<plexa_node *const *>(b));
    return (x > y) - (x < y);
  }

  // Walks the lists twice, once to size the arrays and once to fill them, so the lists must not
  // change in between. Duplicates are kept: a node standing in two lists gets two entries, of
  // which find reports one, so plexa_check_levels sees the other with a count of 0 and fails.
  void build(std::initializer_list<plexa_node *> lists) {
    int n = 0;
    for (plexa_node *l : lists)
      for (plexa_node *x = l; x; x = x->next)
        n++;
    // The extra element keeps both requests above zero bytes. For an empty graph malloc(0) may
    // return null, which would be taken for an allocation failure.
    nodes = static_cast<plexa_node **>(std::malloc(sizeof(plexa_node *) * (n + 1)));
    counts = static_cast<int *>(std::calloc(static_cast<size_t>(n) + 1, sizeof(int)));
    if (!nodes || !counts) {
      ok = false;
      return;
    }
    for (plexa_node *l : lists)
      for (plexa_node *x = l; x; x = x->next)
        nodes[size++] = x;
    std::qsort(nodes, static_cast<size_t>(size), sizeof(plexa_node *), compare);
  }

  // Index of the node, -1 when it is not in the set.
  int find(const plexa_node *node) const {
    // An empty set gives hi = -1, so the loop is skipped and the answer is -1.
    int lo = 0, hi = size - 1;
    auto key = reinterpret_cast<uintptr_t>(node);
    while (lo <= hi) {
      int mid = lo + (hi - lo) / 2;
      auto v = reinterpret_cast<uintptr_t>(nodes[mid]);
      if (v == key)
        return mid;
      if (v < key)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return -1;
  }
};

bool is_state(const plexa_node *n, unsigned state) {
  return n->graph_attributes && n->graph_attributes->state == state;
}

// Returns 0 so that a check can end with return fail(...). The text is appended, not assigned, so
// a node name written just before it becomes the beginning of the same message.
int fail(plexa_vector_char_t *why, const char *text) {
  plexa_vector_char_append_cstr(why, text);
  return 0;
}

void name(const plexa_context *ctx, const plexa_node *n, plexa_vector_char_t *why) {
  plexa_check_node_name(ctx, n, why);
}

// A doubly linked list from head to tail; answers 0 with a message when the
// links disagree.
int check_list(const plexa_context *ctx, plexa_node *head, plexa_node *tail, const char *what,
               plexa_vector_char_t *why) {
  // The predecessor is carried along the walk and compared with each back link. An empty list
  // leaves it null, so it passes only when its tail is null too.
  plexa_node *prev = nullptr;
  long steps = 0;
  for (plexa_node *n = head; n; prev = n, n = n->next) {
    if (n->before != prev) {
      plexa_vector_char_printf(why, "%s: the node before ", what);
      name(ctx, n, why);
      return fail(why, " is not the node that links to it");
    }
    // A link back to an earlier node already fails the test above, as that node's before names the
    // predecessor it was first reached from. The cap of 2^28 steps bounds the walk whatever the
    // links hold.
    if (++steps > (1L << 28))
      return fail(why, "a node list has a cycle");
  }
  if (prev != tail) {
    plexa_vector_char_printf(why, "%s: the tail is not the last node", what);
    return 0;
  }
  return 1;
}

// Scans the whole dummy list for the first end node whose root is the cluster, so each call costs
// one pass over that list. The answer is null when there is none, which the band check reports for
// the cluster itself.
plexa_node *end_node_of(plexa_context *ctx, const plexa_node *cluster) {
  for (plexa_node *d = ctx->dummy_nodes; d; d = d->next)
    if (d->cluster_end && d->root == cluster)
      return d;
  return nullptr;
}

} // namespace

// Tries the title first, then the position in the label list, then the one in the dummy list, both
// counted from 1, and falls back to the reference number. The positions are found by walking the
// current lists, so the same node can be named differently once a list changes.
void plexa_check_node_name(const plexa_context *ctx, const plexa_node *node,
                           plexa_vector_char_t *out) {
  if (!node) {
    plexa_vector_char_append_cstr(out, "(none)");
    return;
  }
  if (node->node_attributes && node->node_attributes->title && node->node_attributes->title[0]) {
    plexa_vector_char_printf(out, "'%s'", node->node_attributes->title);
    return;
  }
  int i = 1;
  for (const plexa_node *n = ctx->layout_nodes; n; n = n->next, i++)
    if (n == node) {
      plexa_vector_char_printf(out, "label#%d", i);
      return;
    }
  i = 1;
  for (const plexa_node *n = ctx->dummy_nodes; n; n = n->next, i++)
    if (n == node) {
      plexa_vector_char_printf(out, "dummy#%d", i);
      return;
    }
  plexa_vector_char_printf(out, "node#%d", node->reference_number);
}

// Links are verified before contents, because the loops that follow walk the same lists by next
// and need them to end. The subgraph states are tested in both directions: an open subgraph must
// not stand in the node list, and a detached one must be open.
int plexa_check_fold(plexa_context *ctx, plexa_vector_char_t *why) {
  if (!check_list(ctx, ctx->node_list, ctx->node_list_tail, "node list", why) ||
      !check_list(ctx, ctx->detached_subgraphs, ctx->detached_subgraphs_tail, "detached subgraphs",
                  why))
    return 0;
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    if (n->frame_root) {
      name(ctx, n, why);
      return fail(why, " stands in the node list but has a frame root");
    }
    if (is_state(n, PLEXA_SUBGRAPH_UNFOLDED) || is_state(n, PLEXA_SUBGRAPH_WRAPPED)) {
      name(ctx, n, why);
      return fail(why, " is an open subgraph but stands in the node list");
    }
  }
  for (plexa_node *n = ctx->detached_subgraphs; n; n = n->next)
    if (!(is_state(n, PLEXA_SUBGRAPH_UNFOLDED) || is_state(n, PLEXA_SUBGRAPH_WRAPPED))) {
      name(ctx, n, why);
      return fail(why, " is detached but neither unfolded nor wrapped");
    }
  for (plexa_graph_attrib *g = ctx->graph_records; g; g = g->next_record) {
    if (!check_list(ctx, g->node_list, g->node_list_tail, "live list", why))
      return 0;
    // The first node decides who owns the live list, and the loop below holds the others to the
    // same frame root. With an empty list the owner is null and the remaining tests do not apply.
    plexa_node *owner = g->node_list ? g->node_list->frame_root : nullptr;
    if (g->node_list && (!owner || owner->graph_attributes != g)) {
      name(ctx, g->node_list, why);
      return fail(why, " is in a live list but its frame root does not own that list");
    }
    for (plexa_node *n = g->node_list; n; n = n->next)
      if (n->frame_root != owner) {
        name(ctx, n, why);
        return fail(why, " shares a live list with nodes of another frame root");
      }
    // The owner cannot be null here, as a list with nodes but no matching owner has returned
    // above.
    if (g->node_list && g->state != PLEXA_SUBGRAPH_BOXED && g->state != PLEXA_SUBGRAPH_FOLDED) {
      name(ctx, owner, why);
      return fail(why, " has a live list but is neither boxed nor folded");
    }
  }
  return 1;
}

int plexa_check_visible(plexa_context *ctx, plexa_vector_char_t *why) {
  node_set set;
  set.build({ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes});
  if (!set.ok)
    return fail(why, "out of memory");
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next) {
      // Side 0 takes the successor list, where the node must be the edge's start, and side 1 the
      // predecessor list, where it must be the end.
      for (int side = 0; side < 2; side++)
        for (plexa_adjacency_edge *c = side ? n->pred : n->succ; c; c = c->next) {
          plexa_edge *e = c->edge;
          if (e->is_invisible != PLEXA_EDGE_PLACED) {
            name(ctx, n, why);
            return fail(why, " has an edge in its adjacency lists that is not placed");
          }
          // This has to come before the search of the other end's list below: find only compares
          // addresses, so an end outside the graph is reported without being read.
          if (set.find(e->start) < 0 || set.find(e->end) < 0) {
            name(ctx, n, why);
            return fail(why, " has an edge to a node outside the graph");
          }
          if ((side ? e->end : e->start) != n) {
            name(ctx, n, why);
            return fail(why, " holds an edge in the wrong adjacency list");
          }
          // A successor edge is looked up among the predecessors of its target, a predecessor edge
          // among the successors of its source. Doing it from both sides finds an edge missing
          // from either list.
          plexa_adjacency_edge *other = side ? e->start->succ : e->end->pred;
          bool found = false;
          for (; other && !found; other = other->next)
            found = other->edge == e;
          if (!found) {
            name(ctx, n, why);
            return fail(why, " has an edge that the other end does not list");
          }
        }
    }
  // Regions take their nodes out of the graph (the pass then repeats).
  for (plexa_node *n = ctx->node_list; n && !ctx->relayout_pending; n = n->next)
    if (!n->in_nodelist) {
      name(ctx, n, why);
      return fail(why, " stands in the node list without being marked visible");
    }
  return 1;
}

// The steps build on each other: the table's size, then each node's single place in it, then the
// edges and near-edge neighbours, and last the cluster bands, which use depths as table indices.
int plexa_check_levels(plexa_context *ctx, plexa_vector_char_t *why) {
  node_set set;
  set.build({ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes});
  if (!set.ok)
    return fail(why, "out of memory");
  const int last = ctx->last_level;
  // With last_level 3 the loop below reads entries 0 to 4, so the capacity must be at least 5.
  if (last < 0 || !ctx->levels || ctx->levels_capacity < last + 2)
    return fail(why, "the level table does not cover last_level + 2 entries");
  for (int l = 0; l <= last + 1; l++) {
    int count = 0;
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next) {
      count++;
      // Membership is settled first, so that the depth of a node outside the graph is not read.
      int i = set.find(c->node);
      if (i < 0) {
        plexa_vector_char_printf(why, "level %d lists a node outside the graph", l);
        return 0;
      }
      if (l == last + 1) {
        plexa_vector_char_printf(why, "the entry behind the last level (%d) is not empty", l);
        return 0;
      }
      if (c->node->depth != l) {
        name(ctx, c->node, why);
        plexa_vector_char_printf(why, " is listed on level %d but has depth %d", l,
                                 c->node->depth);
        return 0;
      }
      set.counts[i]++;
    }
    if (count != ctx->levels[l].count) {
      plexa_vector_char_printf(why, "level %d counts %d nodes but lists %d", l,
                               ctx->levels[l].count, count);
      return 0;
    }
    // Leaders are tested for depth and membership but not tallied, so a node that also leads its
    // level still counts once.
    for (plexa_node_list *c = ctx->levels[l].leaders; c; c = c->next)
      if (c->node->depth != l || set.find(c->node) < 0) {
        plexa_vector_char_printf(why, "a leader of level %d is not a node of that level", l);
        return 0;
      }
  }
  // A count of 0 means that the node is missing from the table, 2 or more that it is listed
  // repeatedly.
  for (int i = 0; i < set.size; i++)
    if (set.counts[i] != 1) {
      name(ctx, set.nodes[i], why);
      plexa_vector_char_printf(why, " is listed %d times in the level table", set.counts[i]);
      return 0;
    }
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next) {
      for (plexa_adjacency_edge *c = n->succ; c; c = c->next) {
        plexa_edge *e = c->edge;
        if (e->is_invisible != PLEXA_EDGE_PLACED) {
          name(ctx, n, why);
          return fail(why, " has a successor edge that is not placed");
        }
        if (set.find(e->start) < 0 || set.find(e->end) < 0) {
          name(ctx, n, why);
          return fail(why, " has a successor edge to a node outside the graph");
        }
        // An edge from level 2 must end on level 3; ending on level 2 or 4 fails, and so does
        // running upward.
        if (e->end->depth != e->start->depth + 1) {
          plexa_vector_char_append_cstr(why, "the edge ");
          name(ctx, e->start, why);
          plexa_vector_char_append_cstr(why, " -> ");
          name(ctx, e->end, why);
          plexa_vector_char_printf(why, " goes from level %d to level %d", e->start->depth,
                                   e->end->depth);
          return 0;
        }
      }
      if (plexa_connection *k = n->connection) {
        for (plexa_node *m : {k->left_node, k->right_node}) {
          if (!m)
            continue;
          if (m->depth != n->depth) {
            plexa_vector_char_append_cstr(why, "the near-edge neighbours ");
            name(ctx, n, why);
            plexa_vector_char_append_cstr(why, " and ");
            name(ctx, m, why);
            plexa_vector_char_printf(why, " lie on levels %d and %d", n->depth, m->depth);
            return 0;
          }
          // The link may come back on either side: if n names m as its left node, m passes whether
          // it holds n on its right or on its left.
          if (!m->connection || (m->connection->left_node != n && m->connection->right_node != n)) {
            name(ctx, n, why);
            plexa_vector_char_append_cstr(why, " names ");
            name(ctx, m, why);
            return fail(why, " as near-edge neighbour, but not the other way round");
          }
        }
      }
    }
  // Cluster bands: from the summary node's level to its end node's level,
  // every level holds a node of the cluster, everything inside lies in the
  // band, and the bands of nested clusters lie strictly inside.
  for (plexa_node *c = ctx->node_list; c; c = c->next) {
    if (!is_state(c, PLEXA_SUBGRAPH_CLUSTERED) || !ctx->has_clustered_subgraphs)
      continue;
    plexa_node *x = end_node_of(ctx, c);
    if (!x) {
      name(ctx, c, why);
      return fail(why, " is a cluster without end node");
    }
    // Both depths are valid table indices by now, since each of the two nodes was found exactly
    // once, on the level of its depth. A band of a single level, with top equal to bottom, is
    // allowed.
    int top = c->depth, bottom = x->depth;
    if (bottom < top) {
      name(ctx, c, why);
      return fail(why, " has its end node above its summary node");
    }
    for (int l = top; l <= bottom; l++) {
      bool held = false;
      for (plexa_node_list *cell = ctx->levels[l].order; cell && !held; cell = cell->next)
        held = plexa_is_ancestor(cell->node, c);
      if (!held) {
        name(ctx, c, why);
        plexa_vector_char_printf(why, " has no node on level %d of its band %d..%d", l, top,
                                 bottom);
        return 0;
      }
    }
    for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
      for (plexa_node *n = list; n; n = n->next) {
        if (n == c || !plexa_is_ancestor(n, c))
          continue;
        if (n->depth < top || n->depth > bottom) {
          name(ctx, n, why);
          plexa_vector_char_printf(why, " lies on level %d, outside the band %d..%d of ", n->depth,
                                   top, bottom);
          name(ctx, c, why);
          return 0;
        }
        // For an outer band 2..7 an inner cluster may start at level 3 at the earliest and end at
        // level 6 at the latest. An inner cluster without end node is passed over here; if it
        // stands in the node list, it fails on its own turn of the outer loop.
        if (n != x && is_state(n, PLEXA_SUBGRAPH_CLUSTERED)) {
          plexa_node *y = end_node_of(ctx, n);
          if (y && (n->depth <= top || y->depth >= bottom)) {
            plexa_vector_char_append_cstr(why, "the band of ");
            name(ctx, n, why);
            plexa_vector_char_append_cstr(why, " is not strictly inside the band of ");
            name(ctx, c, why);
            return 0;
          }
        }
      }
  }
  return 1;
}
