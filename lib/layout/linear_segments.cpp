// Linear segments, components and compaction.
#include "layout/linear_segments.h"

#include <cmath>
#include <cstdlib>

#include "gdl/context.h"
#include "layout/coords.h"
#include "layout/visible_graph.h"

namespace {

// A pair of value cells of two touching segments.
struct cell_pair {
  // These are the segments' own cells, not their block roots. Merging links cells under new
  // parents, so merge_blocks looks up both roots afresh each time it visits a pair.
  plexa_coord_cell *left;
  plexa_coord_cell *right;
};

} // namespace

VAKTA_VECTOR_DECLARE_RECORD(plexa_vcellpair_t, plexa_vcellpair, cell_pair, (cell_pair{nullptr, nullptr}))

namespace {

int is_cluster_node(const plexa_node *n) {
  return n && n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
}

// The innermost clustered subgraph on the node's root chain, the node itself
// included.
plexa_node *cluster_of(plexa_node *n) {
  // The test starts with n itself, so a caller that wants the next outer cluster must go on from
  // the root of the cluster it has, as the border loops do with cluster_of(c->root).
  for (plexa_node *m = n; m; m = m->root)
    if (is_cluster_node(m))
      return m;
  return nullptr;
}

// Reads graph_attributes without a test, so the argument must come from cluster_of, which answers
// only nodes that have them.
int border_rank(const plexa_node *cluster) { return cluster->graph_attributes->cluster_first_level; }

// Per-level integer scratch of the walks below (cursors, largest positions,
// free gaps), one allocation per call.
struct level_ints {
  // Both arrays start at zero, which the callers use directly as "cursor at the first node of each
  // level". Values with another start, such as largest = -1 or free_gap = xbase, must be filled in
  // after ok().
  int *a = nullptr;
  int *b = nullptr;
  int levels = 0;
  // Call it once per object, since a second call would drop the first two arrays unfreed. The one
  // spare element keeps the request above zero bytes when there are no levels, so a null pointer
  // means that memory ran out. The destructor copes with a half-finished allocation, because free
  // accepts null.
  int ok(plexa_context *ctx) {
    levels = plexa_level_total(ctx);
    a = static_cast<int *>(std::calloc(levels + 1, sizeof(int)));
    b = static_cast<int *>(std::calloc(levels + 1, sizeof(int)));
    return a && b;
  }
  ~level_ints() {
    std::free(a);
    std::free(b);
  }
};

} // namespace

// ---------------------------------------------------------------------------
// Cluster border dummies.

plexa_node *plexa_insert_dummy_node(int level, plexa_node *before, plexa_context *ctx) {
  // Both list cells and the node are obtained before anything is linked, so a null answer leaves
  // the level's order, leaders and count as they were.
  plexa_node_list *order_cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->level_cell_pool));
  if (!order_cell)
    return nullptr;
  plexa_node_list *leader_cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->level_cell_pool));
  if (!leader_cell)
    return nullptr;
  const plexa_color c = ctx->graph_color;
  plexa_node *n = plexa_layout_node_create(ctx, 0, 0, 0, 0, c, c, c, -1);
  if (!n)
    return nullptr;
  n->dummy_node = 1;
  // A border dummy has no edges. Its link to the next level is the border_mark that the caller
  // sets, which continuation and border_partner search for.
  n->in_degree = n->out_degree = 0;
  n->depth = level;
  plexa_node_list_append(&ctx->dummy_nodes, &ctx->dummy_nodes_tail, n);
  ctx->dummy_node_count++;

  plexa_depth_entry *entry = &ctx->levels[level];
  order_cell->node = n;
  // The walk holds the address of the link to change, so inserting at the head needs no special
  // case. A null `before` matches no cell and the walk ends at the tail: in the order a, b,
  // inserting before b gives a, n, b, and with null it gives a, b, n.
  plexa_node_list **link = &entry->order;
  while (*link && (*link)->node != before)
    link = &(*link)->next;
  order_cell->next = *link;
  *link = order_cell;
  entry->count++;
  if (entry->count > ctx->max_level_width)
    ctx->max_level_width = entry->count;
  // Everything right of the new node has moved by one, so the whole level is numbered again. Later
  // code relies on position being the index in the level's row.
  int position = 0;
  for (plexa_node_list *cell = entry->order; cell; cell = cell->next)
    cell->node->position = position++;

  // In the leaders list the node goes directly behind `before`, not in front of it: q, before, r
  // becomes q, before, n, r. When `before` is null or is no leader, the node becomes the head of
  // the list.
  leader_cell->node = n;
  plexa_node_list *after = nullptr;
  if (before)
    for (plexa_node_list *cell = entry->leaders; cell; cell = cell->next)
      if (cell->node == before) {
        after = cell;
        break;
      }
  if (after) {
    leader_cell->next = after->next;
    after->next = leader_cell;
  } else {
    leader_cell->next = entry->leaders;
    entry->leaders = leader_cell;
  }
  return n;
}

namespace {

// Right borders, innermost first, for the clusters of from's chain below
// stop, each inserted before `before`.
int close_clusters(plexa_node *from, plexa_node *stop, int level, plexa_node *before,
                   plexa_context *ctx) {
  for (plexa_node *c = cluster_of(from); c && c != stop; c = cluster_of(c->root)) {
    plexa_node *d = plexa_insert_dummy_node(level, before, ctx);
    if (!d)
      return 0;
    // Right borders get odd marks and left borders the even mark below: rank 0 gives 3 and 2, rank
    // 1 gives 5 and 4. The same cluster gets the same mark on every level, which is how its
    // borders are joined into one vertical segment. The +1 keeps rank 0 away from mark 0, which
    // means "no border".
    d->border_mark = 2 * (border_rank(c) + 1) + 1;
  }
  return 1;
}

// Left borders for the clusters of to's chain below stop: outer ones stand
// left of inner ones.
int open_clusters(plexa_node *to, plexa_node *stop, int level, plexa_node *before,
                  plexa_context *ctx) {
  for (plexa_node *c = cluster_of(to); c && c != stop; c = cluster_of(c->root)) {
    plexa_node *d = plexa_insert_dummy_node(level, before, ctx);
    if (!d)
      return 0;
    d->border_mark = 2 * (border_rank(c) + 1);
    before = d;
  }
  return 1;
}

} // namespace

// Walks each level from left to right and inserts borders wherever the innermost cluster changes
// between neighbours. Answers 1, or 0 when memory runs out, in which case the borders inserted so
// far stay in the levels.
int plexa_insert_cluster_borders(plexa_context *ctx) {
  plexa_vnode_tp_t *nodes = ctx->work_nodes;
  for (int l = 0; l < plexa_level_total(ctx); l++) {
    // The level's nodes are copied first, because the insertions below change the very list they
    // are read from. The new border dummies are therefore not visited themselves.
    plexa_vnode_tp_clear_noshrink(nodes);
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
      if (plexa_vnode_tp_append(nodes, c->node) != VAKTA_OK) {
        plexa_vnode_tp_clear_noshrink(nodes);
        return 0;
      }
    plexa_node *previous = nullptr;
    const int count = plexa_vnode_tp_size(nodes);
    for (int i = 0; i < count; i++) {
      plexa_node *current = plexa_vnode_tp_get(nodes, i);
      // For the first node of a level the comparison is with null, so a leading node outside every
      // cluster needs no border, while a clustered one opens its whole chain.
      if (cluster_of(current) == (previous ? cluster_of(previous) : nullptr)) {
        previous = current;
        continue;
      }
      plexa_node *common = previous ? plexa_common_ancestor(previous, current, nullptr, nullptr) : nullptr;
      // Closing comes before opening, and both insert in front of current, so the right borders of
      // the old clusters stand left of the left borders of the new ones. With a in A and b in B,
      // the order becomes a, right border of A, left border of B, b.
      if ((previous && !close_clusters(previous, common, l, current, ctx)) ||
          !open_clusters(current, common, l, current, ctx)) {
        plexa_vnode_tp_clear_noshrink(nodes);
        return 0;
      }
      previous = current;
    }
    // The clusters still open at the end of the level are closed here. The null `before` makes
    // each border the new last node.
    if (previous && !close_clusters(previous, nullptr, l, nullptr, ctx)) {
      plexa_vnode_tp_clear_noshrink(nodes);
      return 0;
    }
  }
  plexa_vnode_tp_clear_noshrink(nodes);
  return 1;
}

// ---------------------------------------------------------------------------
// Segments.

namespace {

// The node that would continue n's segment, starting a segment or not.
plexa_node *continuation(plexa_node *n, plexa_context *ctx) {
  // Border dummies go on by mark and have no edge to follow. This happens before the
  // linear_segments test, so cluster borders form segments even when that option is off.
  if (n->border_mark != 0) {
    const int next = n->depth + 1;
    // This bound must hold before ctx->levels[next] is read. The level after last_level is still
    // searched.
    if (next > ctx->last_level + 1)
      return nullptr;
    for (plexa_node_list *c = ctx->levels[next].order; c; c = c->next)
      if (c->node->border_mark == n->border_mark)
        return c->node;
    return nullptr;
  }
  if (!ctx->top_graph->linear_segments)
    return nullptr;
  // Other nodes continue only along an edge that is the sole successor edge of one end and the
  // sole predecessor edge of the other. A node with two successors, or a target with two
  // predecessors, therefore ends the chain.
  if (!n->succ || n->succ->next)
    return nullptr;
  plexa_node *t = n->succ->edge->end;
  if (!t->pred || t->pred->next)
    return nullptr;
  return t;
}

// While the segment methods run: coord_shift holds every level node's
// continuation (index or -1), coord_weight its segment successor.
plexa_node *cont_of(const plexa_node *n, plexa_context *ctx) {
  // The index is stored once for each node at the start of plexa_place_linear_segments, so that
  // following a chain does not search a level for a border mark at every step.
  const int k = ctx->coord_shift[plexa_level_flat(ctx, n)];
  return k < 0 ? nullptr : ctx->coord_nodes[k];
}

// A chain stops in front of a node that starts a segment. Setting l_seg_start on a node is thus
// enough to cut the chain there, with no change to coord_shift.
plexa_node *fast_next(const plexa_node *n, plexa_context *ctx) {
  plexa_node *m = cont_of(n, ctx);
  return m && !m->l_seg_start ? m : nullptr;
}

// These links are final only after the crossing cuts and may still be cut during placing.
// Compaction and snapping walk segments through them, so coord_weight must not be reused or
// refilled in between.
plexa_node *member_next(const plexa_node *n, const plexa_context *ctx) {
  const int k = ctx->coord_weight[plexa_level_flat(ctx, n)];
  return k < 0 ? nullptr : ctx->coord_nodes[k];
}

// Makes n the head of a new segment and hands it the rest of the chain, also when that rest
// belonged to another segment until now. The first build passes flag 1 to note nodes as taken; the
// crossing cuts pass 0 and leave the marks alone.
plexa_lin_segment *build_fast(plexa_node *n, int flag, plexa_context *ctx) {
  plexa_lin_segment *s = plexa_lin_segment_create(n, ctx);
  if (!s)
    return nullptr;
  n->l_seg_start = 1;
  for (plexa_node *m = n; m; m = fast_next(m, ctx)) {
    m->linear_segment = s;
    m->marked |= flag;
  }
  return s;
}

// The last node of a level has no neighbour to measure against, so its own kind decides between
// xlspace and xspace.
int spacing_after(const plexa_node *n, const plexa_node *right, const plexa_context *ctx) {
  if (right)
    return plexa_node_spacing(n, right, ctx);
  return plexa_is_dummy(n) ? ctx->top_graph->xlspace : ctx->top_graph->xspace;
}

} // namespace

// Gives the same answer as fast_next but works out the continuation from the node itself, so it
// does not depend on the contents of coord_shift.
plexa_node *plexa_segment_next(plexa_node *n, plexa_context *ctx) {
  plexa_node *m = continuation(n, ctx);
  return m && !m->l_seg_start ? m : nullptr;
}

// The counterpart of build_fast for use without the coord arrays. The head flag is set before the
// walk, which still includes n because only later nodes are tested for it.
plexa_lin_segment *plexa_segment_build(plexa_node *n, int flag, plexa_context *ctx) {
  plexa_lin_segment *s = plexa_lin_segment_create(n, ctx);
  if (!s)
    return nullptr;
  n->l_seg_start = 1;
  for (plexa_node *m = n; m; m = plexa_segment_next(m, ctx)) {
    m->linear_segment = s;
    m->marked |= flag;
  }
  return s;
}

// Works in fixed stages: store continuations, build the longest chains, cut those that cross,
// store the final successors, then place. It sets x_loc on the level nodes and links the segments
// by segment_order and segment_order_reverse. Answers 0 when memory runs out, with both order
// lists still null.
int plexa_place_linear_segments(plexa_context *ctx) {
  const int levels = plexa_level_total(ctx);
  plexa_lin_segments_clear(ctx);
  ctx->segment_order = ctx->segment_order_reverse = nullptr;
  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  for (plexa_node *first : lists)
    for (plexa_node *n = first; n; n = n->next) {
      n->l_seg_start = 0;
      n->marked = 0;
    }
  // The continuations must be complete before the first build_fast, since that walk reads
  // coord_shift on the deeper levels too.
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    for (int i = 0; i < plexa_level_count(ctx, l); i++) {
      plexa_node *m = continuation(row[i], ctx);
      ctx->coord_shift[plexa_level_flat(ctx, row[i])] = m ? plexa_level_flat(ctx, m) : -1;
    }
  }
  // Going from the top down, a node that is still unmarked was not taken in by a chain from above,
  // so it must head its own segment.
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    for (int i = 0; i < plexa_level_count(ctx, l); i++)
      if (!row[i]->marked && !build_fast(row[i], 1, ctx))
        return 0;
  }

  // Crossing cuts: two segments whose continuations cross are cut; the
  // border of a cluster and the edge of higher priority keep going.
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    const int n = plexa_level_count(ctx, l);
    for (int i = 0; i < n; i++) {
      plexa_node *A = row[i];
      for (int j = i + 1; j < n; j++) {
        plexa_node *a = fast_next(A, ctx);
        if (!a)
          break;
        plexa_node *B = row[j];
        plexa_node *b = fast_next(B, ctx);
        // B stands right of A, so the two cross when A's continuation does not stand left of B's.
        // With A at 0 going to 3 and B at 1 going to 2, the test 3 < 2 fails and one of them is
        // cut.
        if (!b || a->position < b->position)
          continue;
        // A is kept when it is a border, or when neither is a border and A's edge has at least B's
        // priority, so a tie goes to the left one. Reading succ is possible because a node without
        // a border mark has a continuation only through its single successor edge.
        if (A->border_mark != 0 ||
            (B->border_mark == 0 && A->succ->edge->priority >= B->succ->edge->priority)) {
          if (!build_fast(b, 0, ctx))
            return 0;
        } else {
          if (!build_fast(a, 0, ctx))
            return 0;
          // A has no continuation any more, so comparing it with nodes further right is pointless.
          break;
        }
      }
    }
  }
  // From here on the walks use member_next. The successor is stored with the cuts already applied,
  // so l_seg_start need not be tested again.
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    for (int i = 0; i < plexa_level_count(ctx, l); i++) {
      plexa_node *m = fast_next(row[i], ctx);
      ctx->coord_weight[plexa_level_flat(ctx, row[i])] = m ? plexa_level_flat(ctx, m) : -1;
    }
  }

  // Order and place: a segment is placed when each of its nodes is the next
  // unplaced node of its level.
  level_ints scratch;
  if (!scratch.ok(ctx))
    return 0;
  int *cursor = scratch.a;
  int *free_x = scratch.b;
  int64_t remaining = 0;
  for (int l = 0; l < levels; l++) {
    free_x[l] = ctx->top_graph->xbase;
    remaining += plexa_level_count(ctx, l);
  }
  plexa_lin_segment *right_to_left = nullptr;
  // Cursors hold the position of the first unplaced node on each level. All members at their
  // cursors means that everything left of the segment has been placed.
  auto at_cursor = [&](const plexa_node *m) { return cursor[m->depth] == m->position; };
  while (remaining > 0) {
    int placed = 0;
    for (int l = levels - 1; l >= 0; l--) {
      if (cursor[l] >= plexa_level_count(ctx, l))
        continue;
      plexa_node *head = plexa_level_row(ctx, l)[cursor[l]];
      if (!head->l_seg_start)
        continue;
      int ready = 1;
      for (const plexa_node *m = head; m && ready; m = member_next(m, ctx))
        ready = at_cursor(m);
      if (!ready)
        continue;
      // The segment must clear the free position on every level it crosses, so it takes the
      // largest one, and it is as wide as its widest member.
      int64_t x0 = INT_MIN;
      int w = 0;
      for (const plexa_node *m = head; m; m = member_next(m, ctx)) {
        if (free_x[m->depth] > x0)
          x0 = free_x[m->depth];
        if (m->width > w)
          w = m->width;
      }
      for (plexa_node *m = head; m; m = member_next(m, ctx)) {
        // Members are centred on a common vertical line. With free positions 100 and 120 and
        // widths 40 and 0, x0 is 120 and w is 40: the wide node gets x 120 and the dummy gets 140,
        // which is the middle of the first.
        m->x_loc = plexa_clamp_int(x0 + (w - m->width) / 2);
        cursor[m->depth]++;
        remaining--;
        plexa_node *right = plexa_right_neighbor(ctx, m);
        free_x[m->depth] =
            plexa_clamp_int(static_cast<int64_t>(m->x_loc) + m->width + spacing_after(m, right, ctx));
      }
      plexa_lin_segment *s = head->linear_segment;
      // Each placed segment is put in front, so the list runs from the last placed to the first.
      // Because a segment is placed after its left neighbours on all its levels, the list meets
      // right neighbours before left ones.
      s->reverse_next = right_to_left;
      right_to_left = s;
      placed = 1;
    }
    if (placed || remaining <= 0)
      continue;
    // No segment could be placed: cut the segment at the top unfinished
    // level where it leaves the cursors, so that the sweep goes on.
    for (int l = 0; l < levels; l++) {
      if (cursor[l] >= plexa_level_count(ctx, l))
        continue;
      plexa_node *m = plexa_level_row(ctx, l)[cursor[l]];
      plexa_node *next = member_next(m, ctx);
      // Example: the segment at the top level is at its cursor on levels 0 and 1 but has an
      // unplaced node to its left on level 2. The loop stops with m on level 1 and next on level
      // 2. Cutting between them makes the upper part placeable in the next sweep, so each failed
      // sweep is followed by progress.
      while (next && at_cursor(next)) {
        m = next;
        next = member_next(m, ctx);
      }
      if (!next)
        break; // placeable after all
      // This cut changes coord_weight, not just the head flag, because member_next looks at
      // nothing else. The tail gets its own segment so that it is placed, and later moved,
      // independently.
      ctx->coord_weight[plexa_level_flat(ctx, m)] = -1;
      plexa_lin_segment *s = plexa_lin_segment_create(next, ctx);
      if (!s)
        return 0;
      next->l_seg_start = 1;
      for (plexa_node *k = next; k; k = member_next(k, ctx))
        k->linear_segment = s;
      break;
    }
  }
  ctx->segment_order_reverse = right_to_left;
  // Reversing the list gives the placing order, in which a segment comes after its left
  // neighbours. Compaction and snapping depend on this.
  plexa_lin_segment *left_to_right = nullptr;
  for (plexa_lin_segment *s = right_to_left; s; s = s->reverse_next) {
    s->order_next = left_to_right;
    left_to_right = s;
  }
  ctx->segment_order = left_to_right;
  return 1;
}

// ---------------------------------------------------------------------------
// Compaction.

plexa_coord_cell *plexa_cell_root(plexa_coord_cell *cell) {
  // The first loop finds the cell without a link, which is the root and may be the cell itself.
  // The second hangs every cell on the way directly under it, so that later lookups on long merge
  // chains take one step.
  plexa_coord_cell *root = cell;
  while (root->link)
    root = root->link;
  while (cell != root) {
    plexa_coord_cell *next = cell->link;
    cell->link = root;
    cell = next;
  }
  return root;
}

// Joins two blocks under a new parent whose wishes are the plain mean of both, whatever the number
// of segments in each: down values 4 and -2 give 1. Both arguments must be roots, as an existing
// link would be overwritten and its block split. On null neither cell has changed.
plexa_coord_cell *plexa_cell_merge(plexa_coord_cell *a, plexa_coord_cell *b, plexa_context *ctx) {
  plexa_coord_cell *c = plexa_coord_cell_alloc(ctx);
  if (!c)
    return nullptr;
  c->link = nullptr;
  c->down = (a->down + b->down) / 2;
  c->up = (a->up + b->up) / 2;
  a->link = b->link = c;
  return c;
}

// lrintf rounds to the nearest integer in the default mode, with halves going to the even one. A
// wish of 0.4 or 0.5 thus becomes 0 and causes no move.
int plexa_cell_down_value(const plexa_coord_cell *cell) { return static_cast<int>(lrintf(cell->down)); }
int plexa_cell_up_value(const plexa_coord_cell *cell) { return static_cast<int>(lrintf(cell->up)); }

namespace {

// Moves all members by the same amount, which keeps the segment straight. Gaps stored in marked_2
// and marked_3 are not updated.
void move_segment(plexa_lin_segment *s, int dx, plexa_context *ctx) {
  for (plexa_node *m = s->node; m; m = member_next(m, ctx))
    m->x_loc = plexa_clamp_int(static_cast<int64_t>(m->x_loc) + dx);
}

// Gives the room beyond the required spacing: left at 0 with width 40, right at 70 and spacing 20
// leave 10. Zero means the nodes just touch and a negative value that they are too close. The
// 64-bit sum keeps extreme coordinates from overflowing.
int64_t gap_between(const plexa_node *left, const plexa_node *right, const plexa_context *ctx) {
  return static_cast<int64_t>(right->x_loc) - left->x_loc - left->width - plexa_node_spacing(left, right, ctx);
}

// Merges the roots of touching segments until no pair would push into each
// other. 0 when out of memory.
int merge_blocks(plexa_vcellpair_t *pairs, plexa_cell_value_fn f, plexa_context *ctx) {
  // Passes alternate in direction because a merge changes the value of a whole block and can upset
  // pairs already looked at. The loop ends since each merge leaves one root fewer.
  for (int forward = 1;; forward = !forward) {
    int merged = 0;
    int n = plexa_vcellpair_size(pairs);
    for (int k = forward ? 0 : n - 1; forward ? k < n : k >= 0;) {
      cell_pair *p = plexa_vcellpair_get_ptr(pairs, k);
      plexa_coord_cell *ra = plexa_cell_root(p->left);
      plexa_coord_cell *rb = plexa_cell_root(p->right);
      // Blocks are not split again within a step, so a pair inside one block has nothing more to
      // say and is dropped. The order of the pairs is free, which allows the cheap removal by
      // swapping.
      if (ra == rb) {
        // The last pair takes its place and is looked at next.
        *p = plexa_vcellpair_last(pairs);
        plexa_vcellpair_remove_last(pairs, 1);
        n--;
        // Going backward, removing the final pair leaves k past the end, so it steps back to the
        // new last one. With no pairs left k becomes -1 and the loop ends.
        if (!forward && k >= n)
          k = n - 1;
        continue;
      }
      // The left block wants to go further right than the right one, so they would collide. With
      // left 6 and right -2 they merge and both want 2. With left -2 and right 6 they part and
      // stay separate.
      if (f(ra) > f(rb)) {
        if (!plexa_cell_merge(ra, rb, ctx))
          return 0;
        merged = 1;
      }
      k += forward ? 1 : -1;
    }
    if (forward && !merged)
      return 1;
  }
}

} // namespace

// One balancing step, with f choosing between the down and the up wish. Touching segments are
// joined into blocks, then segments move left in one sweep and right in another, each limited by
// its free room. Answers 1 when something moved, 0 when nothing did and -1 when memory ran out. It
// needs the segment lists and successors from plexa_place_linear_segments.
int plexa_compact_segments_step(plexa_cell_value_fn f, plexa_context *ctx) {
  plexa_coord_cells_clear(ctx);
  // The old cells were just released, so every segment needs a new one before the sums below are
  // taken through linear_segment->cell.
  for (plexa_lin_segment *s = ctx->segments; s; s = s->next) {
    s->cell = plexa_coord_cell_alloc(ctx);
    if (!s->cell)
      return -1;
    s->cell->link = nullptr;
    s->cell->down = s->cell->up = 0.0f;
  }
  const int levels = plexa_level_total(ctx);
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    for (int i = 0; i < plexa_level_count(ctx, l); i++) {
      plexa_coord_cell *c = row[i]->linear_segment->cell;
      // The wish of a segment is the sum over its members, not their mean. A long segment
      // therefore pulls with the weight of all its nodes.
      c->down += static_cast<float>(plexa_down_shift(row[i], ctx));
      c->up += static_cast<float>(plexa_up_shift(row[i], ctx));
    }
  }
  plexa_vcellpair_t *pairs = plexa_vcellpair_new(64);
  if (!pairs)
    return -1;
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    for (int i = 0; i < plexa_level_count(ctx, l); i++) {
      if (i == 0) {
        // The first node of a level has nothing to its left, so it puts no limit on a move in that
        // direction.
        row[i]->marked_2 = INT_MAX;
        continue;
      }
      const int gap = plexa_clamp_int(gap_between(row[i - 1], row[i], ctx));
      row[i]->marked_2 = gap;
      // Only neighbours without spare room can push each other at once, so pairs with a positive
      // gap are left out. Their moves are limited by the stored gap instead.
      if (gap <= 0 &&
          plexa_vcellpair_append(pairs, cell_pair{row[i - 1]->linear_segment->cell, row[i]->linear_segment->cell}) !=
              VAKTA_OK) {
        plexa_vcellpair_delete(pairs);
        return -1;
      }
    }
  }
  if (!merge_blocks(pairs, f, ctx)) {
    plexa_vcellpair_delete(pairs);
    return -1;
  }
  plexa_vcellpair_delete(pairs);

  int moved = 0;
  // Every move in this sweep goes left, so a gap measured beforehand can only have grown on the
  // left side by the time it is used, and moving by at most that gap keeps the spacing.
  for (plexa_lin_segment *s = ctx->segment_order; s; s = s->order_next) {
    const int v = f(plexa_cell_root(s->cell));
    if (v >= 0)
      continue;
    int64_t room = INT_MAX;
    for (const plexa_node *m = s->node; m; m = member_next(m, ctx))
      if (m->marked_2 < room)
        room = m->marked_2;
    if (room < 0)
      room = 0;
    // Takes the smaller of wish and room: a wish of -7 with gaps of 4 and 10 moves the segment 4
    // to the left. The negation is done in 64 bits because the smallest int has no positive
    // counterpart.
    const int64_t d = -static_cast<int64_t>(v) < room ? -static_cast<int64_t>(v) : room;
    if (d > 0) {
      move_segment(s, plexa_clamp_int(-d), ctx);
      moved = 1;
    }
  }
  // The left sweep changed the distances, so the room towards the right neighbour is measured
  // afresh before the right sweep.
  for (int l = 0; l < levels; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    const int n = plexa_level_count(ctx, l);
    for (int i = 0; i < n; i++)
      row[i]->marked_3 = i + 1 < n ? plexa_clamp_int(gap_between(row[i], row[i + 1], ctx)) : INT_MAX;
  }
  // The mirror image of the sweep above: all moves go right, each limited by the smallest gap
  // behind a member.
  for (plexa_lin_segment *s = ctx->segment_order_reverse; s; s = s->reverse_next) {
    const int v = f(plexa_cell_root(s->cell));
    if (v <= 0)
      continue;
    int64_t room = INT_MAX;
    for (const plexa_node *m = s->node; m; m = member_next(m, ctx))
      if (m->marked_3 < room)
        room = m->marked_3;
    if (room < 0)
      room = 0;
    const int64_t d = v < room ? v : room;
    if (d > 0) {
      move_segment(s, plexa_clamp_int(d), ctx);
      moved = 1;
    }
  }
  return moved;
}

// Repeats down and up steps until nothing moves, progress stalls, time is up or pendel_max rounds
// are done. Each of these ends still leads to the snapping. Only lack of memory answers 0, and
// then the positions remain unsnapped.
int plexa_compact_segments(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  // At least one step is made in each direction, also when balance_repeats is zero or negative.
  const int repeats = ctx->balance_repeats < 1 ? 1 : ctx->balance_repeats;
  int patience = 2;
  for (int r = 1; r - 1 < g->pendel_max; r++) {
    if (r % 50 == 0)
      plexa_normalize_positions(ctx);
    int moved = 0;
    for (int k = 0; k < repeats; k++) {
      const int s = plexa_compact_segments_step(plexa_cell_down_value, ctx);
      if (s < 0)
        return 0;
      moved |= s;
    }
    for (int k = 0; k < repeats; k++) {
      const int s = plexa_compact_segments_step(plexa_cell_up_value, ctx);
      if (s < 0)
        return 0;
      moved |= s;
    }
    if (plexa_time_limit_reached(85, ctx))
      break;
    // The stop tests start at round pendel_min, so earlier rounds go on even when nothing moved.
    if (r >= g->pendel_min) {
      if (!moved)
        break;
      // Two rounds in a row without improvement end the loop: the first finds patience at 2 and
      // lowers it to 1, the second finds 1 and breaks. Any improvement in between sets it back to
      // 2.
      if (plexa_deviation_improved(ctx))
        patience = 2;
      else if (patience-- <= 1)
        break;
    }
  }
  plexa_snap_segments(ctx);
  return 1;
}

// Shifts whole segments to the right until the centre of each head node lies on the raster. Going
// from left to right, it also clears overlaps that the shift of an earlier segment caused. Without
// memory for `last` the positions simply stay as they are.
void plexa_snap_segments(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int xraster = plexa_raster_value(g->xraster), xlraster = plexa_raster_value(g->xlraster);
  if (xraster < 2 || xraster < xlraster)
    return;
  const int levels = plexa_level_total(ctx);
  plexa_node **last = static_cast<plexa_node **>(std::calloc(levels + 1, sizeof(plexa_node *)));
  if (!last)
    return;
  for (plexa_lin_segment *s = ctx->segment_order; s; s = s->order_next) {
    const int64_t c = static_cast<int64_t>(s->node->x_loc) + s->node->width / 2;
    // Only negative gaps count, so overlap ends as zero or as the worst intrusion into a left
    // neighbour that has already been snapped.
    int64_t overlap = 0;
    int real = 0;
    for (const plexa_node *m = s->node; m; m = member_next(m, ctx)) {
      if (const plexa_node *p = last[m->depth]) {
        const int64_t gap = gap_between(p, m, ctx);
        if (gap < overlap)
          overlap = gap;
      }
      if (!plexa_is_dummy(m))
        real = 1;
    }
    // One real node is enough to put the whole segment on xraster; segments made of dummies alone
    // use xlraster.
    const int raster = real ? xraster : xlraster;
    // With the centre at 47, an overlap of -5 and a raster of 10, the target is 52 rounded up to
    // 60, so the segment moves by 13. Subtracting c again turns the target into a shift that is
    // valid for every member, including those of other widths.
    const int64_t dx = plexa_round_up(c - overlap, raster) - c;
    for (plexa_node *m = s->node; m; m = member_next(m, ctx)) {
      m->x_loc = plexa_clamp_int(m->x_loc + dx);
      last[m->depth] = m;
    }
  }
  std::free(last);
}

// ---------------------------------------------------------------------------
// Components.

namespace {

// Pushes every unmarked neighbour of u (near-edge neighbours, successor
// targets, predecessor sources) on the work stack, marking it. 0 when out of
// memory.
template <typename Visit> int walk_connected(plexa_node *start, plexa_context *ctx, Visit visit) {
  // The stack is the shared ctx->work_nodes, so a caller must not keep its own data there during a
  // walk. visit runs once for each node reached, and the marks remain afterwards: callers use them
  // to tell reached nodes from others.
  plexa_vnode_tp_t *stack = ctx->work_nodes;
  plexa_vnode_tp_clear_noshrink(stack);
  start->marked = 1;
  if (plexa_vnode_tp_append(stack, start) != VAKTA_OK)
    return 0;
  auto push = [&](plexa_node *m) {
    if (!m || m->marked)
      return 1;
    // Marking on entry rather than on removal keeps a node with several reached neighbours from
    // being stacked more than once.
    m->marked = 1;
    return plexa_vnode_tp_append(stack, m) == VAKTA_OK ? 1 : 0;
  };
  while (plexa_vnode_tp_size(stack) > 0) {
    plexa_node *u = plexa_vnode_tp_last(stack);
    plexa_vnode_tp_remove_last(stack, 1);
    visit(u);
    int ok = 1;
    // Either near-edge neighbour may be null, which push accepts as nothing to do. Its 0 means
    // only that the stack could not grow.
    if (u->connection)
      ok = push(u->connection->left_node) && push(u->connection->right_node);
    for (plexa_adjacency_edge *c = u->succ; ok && c; c = c->next)
      ok = push(c->edge->end);
    for (plexa_adjacency_edge *c = u->pred; ok && c; c = c->next)
      ok = push(c->edge->start);
    if (!ok) {
      plexa_vnode_tp_clear_noshrink(stack);
      return 0;
    }
  }
  return 1;
}

} // namespace

// Collects components from left to right. Each starts at the leftmost node under any level's
// cursor, takes what is connected to it, and then takes in the nodes standing between its members.
// component_next links only the nodes from which a walk was started; the rest are found again by
// walking from those.
int plexa_find_components(plexa_context *ctx) {
  plexa_mark_all_nodes(ctx, 0);
  plexa_vcomponent_clear(ctx->components);
  level_ints scratch;
  if (!scratch.ok(ctx))
    return 0;
  const int levels = scratch.levels;
  int *cursor = scratch.a;
  int *largest = scratch.b;
  // -1 stands for "nothing reached on this level". The values are not reset between components,
  // since the cursors have then already passed them.
  for (int l = 0; l < levels; l++)
    largest[l] = -1;
  for (;;) {
    int start_level = -1;
    for (int l = 0; l < levels; l++) {
      if (cursor[l] >= plexa_level_count(ctx, l))
        continue;
      // The strict comparison lets the upper level win when two cursor nodes have the same x.
      if (start_level < 0 ||
          plexa_level_row(ctx, l)[cursor[l]]->x_loc < plexa_level_row(ctx, start_level)[cursor[start_level]]->x_loc)
        start_level = l;
    }
    if (start_level < 0)
      return 1;
    plexa_component record{plexa_level_row(ctx, start_level)[cursor[start_level]], start_level, start_level};
    auto reach = [&](plexa_node *u) {
      if (u->position > largest[u->depth])
        largest[u->depth] = u->position;
      if (u->depth < record.first_level)
        record.first_level = u->depth;
      if (u->depth > record.last_level)
        record.last_level = u->depth;
    };
    plexa_node *previous = record.first_node;
    previous->component_next = nullptr;
    if (!walk_connected(previous, ctx, reach))
      return 0;
    // A walk for an added node can reach further right or onto new levels, so the levels are
    // scanned again until a whole scan adds nothing. Both reach and this loop work on record, so
    // its level range grows while the loop runs.
    for (int added = 1; added;) {
      added = 0;
      for (int l = record.first_level; l <= record.last_level; l++) {
        plexa_node **row = plexa_level_row(ctx, l);
        const int n = plexa_level_count(ctx, l);
        // If positions 0 and 3 of a level were reached, the cursor runs over 0 to 3, and the
        // unmarked nodes at 1 and 2 join the chain with everything connected to them. Without
        // this, components would interlock and could not be moved past each other.
        while (cursor[l] < n && cursor[l] <= largest[l]) {
          plexa_node *m = row[cursor[l]++];
          if (m->marked)
            continue;
          previous->component_next = m;
          m->component_next = nullptr;
          previous = m;
          if (!walk_connected(m, ctx, reach))
            return 0;
          added = 1;
        }
      }
    }
    // The record is copied only now because its first and last level are not final before the loop
    // above ends.
    if (plexa_vcomponent_append(ctx->components, record) != VAKTA_OK)
      return 0;
  }
}

// The same search on the flat record of the coordinate rounds: a walk
// reaches the same nodes in whatever order it takes them, and the cursors,
// starts, chains and records follow from the reached sets and x alone. Its
// marks stay in an array (the separation after it marks the records anew).
int plexa_find_components_flat(const plexa_coord_flat_nodes &v, plexa_context *ctx) {
  plexa_vcomponent_clear(ctx->components);
  level_ints scratch;
  unsigned char *reached = static_cast<unsigned char *>(std::calloc(v.total + 1, 1));
  int *stack = static_cast<int *>(std::malloc((v.total + 1) * sizeof(int)));
  auto done = [&](int answer) {
    std::free(reached);
    std::free(stack);
    return answer;
  };
  // Without memory for the arrays the search runs on the node records instead, which needs less
  // scratch space.
  if (!scratch.ok(ctx) || !reached || !stack)
    return done(plexa_find_components(ctx));
  const int levels = scratch.levels;
  int *cursor = scratch.a;
  int *largest = scratch.b;
  for (int l = 0; l < levels; l++)
    largest[l] = -1;
  for (;;) {
    int start_level = -1;
    for (int l = 0; l < levels; l++) {
      if (cursor[l] >= plexa_level_count(ctx, l))
        continue;
      // A flat index is the level's work_a plus the position in the level, so the cursor node's x
      // is read without touching the node record.
      if (start_level < 0 || v.xs[ctx->levels[l].work_a + cursor[l]] <
                                 v.xs[ctx->levels[start_level].work_a + cursor[start_level]])
        start_level = l;
    }
    if (start_level < 0)
      return done(1);
    const int start = ctx->levels[start_level].work_a + cursor[start_level];
    plexa_component record{ctx->coord_nodes[start], start_level, start_level};
    auto walk = [&](int from) {
      int top = 0;
      // A node is flagged before it is stacked, so each index enters the stack at most once and an
      // array of v.total + 1 entries cannot overflow.
      reached[from] = 1;
      stack[top++] = from;
      while (top > 0) {
        const int u = stack[--top];
        const int l = v.level_of[u], p = u - ctx->levels[l].work_a;
        if (p > largest[l])
          largest[l] = p;
        if (l < record.first_level)
          record.first_level = l;
        if (l > record.last_level)
          record.last_level = l;
        for (int i = v.first[u]; i < v.first[u + 1]; i++)
          if (const int m = v.around[i]; !reached[m]) {
            reached[m] = 1;
            stack[top++] = m;
          }
      }
    };
    plexa_node *previous = record.first_node;
    previous->component_next = nullptr;
    walk(start);
    for (int added = 1; added;) {
      added = 0;
      for (int l = record.first_level; l <= record.last_level; l++) {
        const int base = ctx->levels[l].work_a, n = plexa_level_count(ctx, l);
        while (cursor[l] < n && cursor[l] <= largest[l]) {
          const int f = base + cursor[l]++;
          if (reached[f])
            continue;
          plexa_node *m = ctx->coord_nodes[f];
          previous->component_next = m;
          m->component_next = nullptr;
          previous = m;
          walk(f);
          added = 1;
        }
      }
    }
    if (plexa_vcomponent_append(ctx->components, record) != VAKTA_OK)
      return done(0);
  }
}

int plexa_shift_connected(plexa_node *n, int dx, plexa_context *ctx) {
  // A marked node was already moved by an earlier walk, and this test keeps it from moving twice.
  // The marks must therefore be cleared before a new round of shifts.
  if (n->marked)
    return 1;
  return walk_connected(n, ctx, [&](plexa_node *u) {
    // dx is subtracted: a positive value moves the nodes to the left and a negative one to the
    // right. Separation passes values of at most zero, packing values of at least zero.
    u->x_loc = plexa_clamp_int(static_cast<int64_t>(u->x_loc) - dx);
    if (dx != 0)
      plexa_coord_moved(u, ctx);
    plexa_coord_component_node(u, ctx);
  });
}

namespace {

// Advances the cursors of the component's levels over the marked nodes;
// answers the largest right edge of the last marked node of those levels.
int64_t advance_cursors(const plexa_component &c, int *cursor, int *free_gap, plexa_context *ctx) {
  // The answer stays INT64_MIN when no level has a node behind its cursor. The callers then keep
  // the border they had.
  int64_t border = INT64_MIN;
  for (int l = c.first_level; l <= c.last_level; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    const int n = plexa_level_count(ctx, l);
    while (cursor[l] < n && row[cursor[l]]->marked)
      cursor[l]++;
    // Nothing has been passed on this level, so there is no right edge to read and its free_gap
    // keeps its former value.
    if (cursor[l] == 0)
      continue;
    const plexa_node *last = row[cursor[l] - 1];
    const int64_t right = static_cast<int64_t>(last->x_loc) + last->width;
    if (right > border)
      border = right;
    // The room between the last node passed and the first one still waiting. A level with no
    // waiting node is given INT_MAX and so limits nothing.
    if (free_gap)
      free_gap[l] = cursor[l] < n ? plexa_clamp_int(row[cursor[l]]->x_loc - right) : INT_MAX;
  }
  return border;
}

// Looks only at the next waiting node of each level, which must be read before the cursors
// advance. INT64_MAX means that all these levels are used up, and callers then plan no shift.
int64_t leftmost_cursor_x(const plexa_component &c, const int *cursor, const plexa_context *ctx) {
  int64_t left = INT64_MAX;
  for (int l = c.first_level; l <= c.last_level; l++)
    if (cursor[l] < plexa_level_count(ctx, l) && plexa_level_row(ctx, l)[cursor[l]]->x_loc < left)
      left = plexa_level_row(ctx, l)[cursor[l]]->x_loc;
  return left;
}

// The distance kept between components: xspace, or xlspace when that is
// larger (the nodes that meet may be dummy nodes).
int component_space(const plexa_graph_attrib *g) { return g->xlspace > g->xspace ? g->xlspace : g->xspace; }

// The chain holds the start nodes of the walks, and plexa_shift_connected moves all that hangs on
// each of them.
int shift_chain(const plexa_component &c, int dx, plexa_context *ctx) {
  for (plexa_node *n = c.first_node; n; n = n->component_next)
    if (!plexa_shift_connected(n, dx, ctx))
      return 0;
  return 1;
}

} // namespace

namespace {

// The separation while the coordinate rounds run, from their record of the
// components: the same cursor positions, lefts, borders and moves as the
// walk below, without marking (the marks are already as it leaves them),
// on the rounds' own x positions.
void separate_from_plan(const plexa_coord_component_plan &p, int64_t border, int64_t d, int xraster,
                        plexa_context *ctx) {
  for (int k = 0; k < p.count; k++) {
    int64_t left = INT64_MAX;
    // The plan has one entry for each level that component k covers. `before` and `after` are the
    // cursor positions on either side of the component, which saves finding them through marks.
    for (int e = p.entry_from[k]; e < p.entry_from[k + 1]; e++) {
      const int l = p.level[e];
      if (p.before[e] < plexa_level_count(ctx, l)) {
        const int x = p.xs[ctx->levels[l].work_a + p.before[e]];
        if (x < left)
          left = x;
      }
    }
    // Only a component that is too close moves. With left 100, border 80, d 60 and a raster of 10,
    // t is -40, and subtracting it puts the component at 140, exactly border plus d. A positive t
    // would mean spare room, which is left for packing to remove.
    int64_t t = left == INT64_MAX ? 0 : plexa_round_down(left - border - d, xraster);
    if (t > 0)
      t = 0;
    if (const int dx = plexa_clamp_int(t); dx != 0)
      plexa_coord_move_by(ctx, p.members + p.member_from[k], p.member_from[k + 1] - p.member_from[k], dx);
    // The border is read after the component has moved, so the next one is kept clear of its new
    // place. The last component needs no such step.
    if (k + 1 < p.count) {
      int64_t b = INT64_MIN;
      for (int e = p.entry_from[k]; e < p.entry_from[k + 1]; e++) {
        if (p.after[e] == 0)
          continue;
        const int last = ctx->levels[p.level[e]].work_a + p.after[e] - 1;
        const int64_t right = static_cast<int64_t>(p.xs[last]) + p.ws[last];
        if (right > b)
          b = right;
      }
      if (b != INT64_MIN)
        border = b;
    }
  }
}

} // namespace

namespace {

// The separation that records the components in the coordinate rounds, on
// their flat record: the same cursors, lefts, borders and moves as the walk
// below, each component's nodes reached through the neighbour index (a walk
// reaches the same nodes in any order), x read from and moved in the rounds'
// arrays; the records get the marks the walk leaves. 0 when it cannot run
// (then nothing changed).
int separate_recording_flat(const plexa_coord_flat_nodes &v, int64_t border, int64_t d, int xraster,
                            plexa_context *ctx) {
  const int count = plexa_vcomponent_size(ctx->components);
  // Every chain node must be where the flat arrays say it is. This is checked before anything is
  // written, so that the caller can still take the slower way from an unchanged state.
  for (int k = 0; k < count; k++)
    for (const plexa_node *n = plexa_vcomponent_get(ctx->components, k).first_node; n; n = n->component_next)
      if (n->depth < 0 || n->depth >= plexa_level_total(ctx) || n->position < 0 ||
          n->position >= plexa_level_count(ctx, n->depth) || ctx->coord_nodes[plexa_level_flat(ctx, n)] != n)
        return 0;
  level_ints scratch;
  unsigned char *reached = static_cast<unsigned char *>(std::calloc(v.total + 1, 1));
  int *stack = static_cast<int *>(std::malloc((v.total + 1) * sizeof(int)));
  auto done = [&](int answer) {
    std::free(reached);
    std::free(stack);
    return answer;
  };
  if (!scratch.ok(ctx) || !reached || !stack)
    return done(0);
  int *cursor = scratch.a;
  // All allocations succeeded above, so from here on the recording runs to its end and is closed
  // with 1.
  plexa_coord_components_begin(ctx, count);
  for (int k = 0; k < count; k++) {
    const plexa_component c = plexa_vcomponent_get(ctx->components, k);
    int64_t left = INT64_MAX;
    for (int l = c.first_level; l <= c.last_level; l++)
      if (cursor[l] < plexa_level_count(ctx, l) && v.xs[ctx->levels[l].work_a + cursor[l]] < left)
        left = v.xs[ctx->levels[l].work_a + cursor[l]];
    int64_t t = left == INT64_MAX ? 0 : plexa_round_down(left - border - d, xraster);
    if (t > 0)
      t = 0;
    const int dx = plexa_clamp_int(t);
    plexa_coord_component_start(ctx, k);
    for (const plexa_node *n = c.first_node; n; n = n->component_next) {
      const int from = plexa_level_flat(ctx, n);
      if (reached[from])
        continue;
      int top = 0;
      reached[from] = 1;
      stack[top++] = from;
      while (top > 0) {
        const int u = stack[--top];
        // Each index leaves the stack once and so moves once. It is recorded whether or not it
        // moves, because the record must list the whole component.
        if (dx != 0)
          plexa_coord_move_to(ctx, u, plexa_clamp_int(static_cast<int64_t>(v.xs[u]) - dx));
        plexa_coord_component_index(ctx, u);
        for (int i = v.first[u]; i < v.first[u + 1]; i++)
          if (const int m = v.around[i]; !reached[m]) {
            reached[m] = 1;
            stack[top++] = m;
          }
      }
    }
    if (k + 1 < count) {
      int64_t b = INT64_MIN;
      for (int l = c.first_level; l <= c.last_level; l++) {
        const int base = ctx->levels[l].work_a, n = plexa_level_count(ctx, l);
        // Here the reached flags do the work that marks do in advance_cursors: the cursor passes
        // this component's nodes and stops at the first one of a later component.
        while (cursor[l] < n && reached[base + cursor[l]])
          cursor[l]++;
        if (cursor[l] == 0)
          continue;
        const int last = base + cursor[l] - 1;
        const int64_t right = static_cast<int64_t>(v.xs[last]) + v.ws[last];
        if (right > b)
          b = right;
      }
      if (b != INT64_MIN)
        border = b;
    }
  }
  plexa_coord_components_end(ctx, 1);
  // The rest of the program sees marks only in the node records, so they are set there in a single
  // pass.
  plexa_mark_all_nodes(ctx, 0);
  for (int f = 0; f < v.total; f++)
    if (reached[f])
      ctx->coord_nodes[f]->marked = 1;
  return done(1);
}

} // namespace

// Pushes components to the right until each keeps the distance d from the one before. Three ways
// lead to the same moves: a finished plan of the components, a walk on the flat arrays that
// records them, and a walk on the node records. With clustered subgraphs nothing is done and the
// answer is 1.
int plexa_separate_components(plexa_context *ctx) {
  if (ctx->has_clustered_subgraphs)
    return 1;
  const plexa_graph_attrib *g = ctx->top_graph;
  const int xraster = plexa_raster_value(g->xraster);
  // A plan made for a different number of components does not match the present list, so the count
  // is compared before it is used.
  if (const plexa_coord_component_plan *p = plexa_coord_settled_components(ctx);
      p && p->count == plexa_vcomponent_size(ctx->components)) {
    separate_from_plan(*p, g->xbase, component_space(g) + 10LL * xraster, xraster, ctx);
    return 1;
  }
  if (plexa_coord_flat_nodes v; plexa_coord_recording_nodes(ctx, &v) &&
                                separate_recording_flat(v, g->xbase, component_space(g) + 10LL * xraster, xraster, ctx))
    return 1;
  // The walk below reads and changes x_loc in the node records, so positions held by the
  // coordinate rounds must be written there first.
  plexa_coord_write_back(ctx);
  plexa_mark_all_nodes(ctx, 0);
  level_ints scratch;
  if (!scratch.ok(ctx))
    return 0;
  int *cursor = scratch.a;
  int64_t border = g->xbase;
  // With xspace 20, xlspace 10 and a raster of 5, the distance is 20 + 50 = 70. The LL makes the
  // product 64 bits wide.
  const int64_t d = component_space(g) + 10LL * xraster;
  const int count = plexa_vcomponent_size(ctx->components);
  // In the coordinate rounds, the nodes a component's walk reaches are
  // recorded once and then marked and moved from the record (the same nodes:
  // components do not change while the rounds run).
  plexa_coord_components_begin(ctx, count);
  for (int k = 0; k < count; k++) {
    const plexa_component c = plexa_vcomponent_get(ctx->components, k);
    const int64_t left = leftmost_cursor_x(c, cursor, ctx);
    int64_t t = left == INT64_MAX ? 0 : plexa_round_down(left - border - d, xraster);
    if (t > 0)
      t = 0;
    const int *nodes;
    int members;
    // A recorded component is marked and moved straight from its list. Otherwise the walk runs,
    // and plexa_shift_connected records the nodes as it goes.
    if (plexa_coord_component_nodes(ctx, k, &nodes, &members)) {
      const int dx = plexa_clamp_int(t);
      for (int i = 0; i < members; i++) {
        plexa_node *u = ctx->coord_nodes[nodes[i]];
        u->marked = 1;
        if (dx != 0) {
          u->x_loc = plexa_clamp_int(static_cast<int64_t>(u->x_loc) - dx);
          plexa_coord_moved(u, ctx);
        }
      }
    } else {
      plexa_coord_component_start(ctx, k);
      if (!shift_chain(c, plexa_clamp_int(t), ctx)) {
        plexa_coord_components_end(ctx, 0);
        return 0;
      }
    }
    if (k + 1 < count) {
      const int64_t b = advance_cursors(c, cursor, nullptr, ctx);
      if (b != INT64_MIN)
        border = b;
    }
  }
  plexa_coord_components_end(ctx, 1);
  return 1;
}

// The reverse of the separation: it moves components left to close needless room and does not move
// any to the right. It works from left to right, so each component is fitted against those already
// packed. Answers 0 when memory runs out.
int plexa_pack_components(plexa_context *ctx) {
  if (ctx->has_clustered_subgraphs)
    return 1;
  const plexa_graph_attrib *g = ctx->top_graph;
  const int xraster = plexa_raster_value(g->xraster);
  plexa_mark_all_nodes(ctx, 0);
  level_ints scratch;
  if (!scratch.ok(ctx))
    return 0;
  int *cursor = scratch.a;
  int *free_gap = scratch.b;
  for (int l = 0; l < scratch.levels; l++)
    free_gap[l] = g->xbase;
  const int space = component_space(g);
  // Example without interleaving: with xbase 0 and space 20, right starts at 25. A first component
  // at 130 has a gap of 130 - 25 - 20 - 5 = 80, and on a raster of 10 it moves to 50.
  int64_t right = static_cast<int64_t>(g->xbase) + space + 5;
  const int count = plexa_vcomponent_size(ctx->components);
  for (int k = 0; k < count; k++) {
    const plexa_component c = plexa_vcomponent_get(ctx->components, k);
    int64_t gap;
    // Without interleaving, a component stays right of everything packed so far, even on levels
    // the others do not use. With interleaving, only the free gaps on its own levels count, so
    // components may share a range of x.
    if (!g->interleaving) {
      const int64_t left = leftmost_cursor_x(c, cursor, ctx);
      gap = left == INT64_MAX ? 0 : left - right - space - 5;
    } else {
      int64_t smallest = INT64_MAX;
      for (int l = c.first_level; l <= c.last_level; l++)
        if (free_gap[l] < smallest)
          smallest = free_gap[l];
      gap = smallest == INT64_MAX ? 0 : smallest - space - 5;
    }
    int64_t t = plexa_round_down(gap, xraster);
    if (t < 0)
      t = 0;
    if (!shift_chain(c, plexa_clamp_int(t), ctx))
      return 0;
    if (k + 1 < count) {
      const int64_t b = advance_cursors(c, cursor, free_gap, ctx);
      // The right edge only grows. A short component behind a wide one must not pull the limit
      // back to the left.
      if (b > right)
        right = b;
    }
  }
  return 1;
}

// Packing after the coordinate rounds, from their record of the components:
// the same cursor positions, lefts, free gaps, right edges and moves as the
// walk above, each component's nodes taken from the record (the walks reach
// the same nodes: nothing since changed an edge), x read from and written to
// xs and the records; the marks end as the walks leave them.
int plexa_pack_components_flat(const plexa_coord_component_plan &p, int *xs, plexa_context *ctx) {
  if (ctx->has_clustered_subgraphs)
    return 1;
  // The plan's entries belong to one particular list of components. When the counts differ, the
  // walking version does the packing.
  if (p.count != plexa_vcomponent_size(ctx->components))
    return plexa_pack_components(ctx);
  level_ints scratch;
  if (!scratch.ok(ctx))
    return plexa_pack_components(ctx);
  const plexa_graph_attrib *g = ctx->top_graph;
  const int xraster = plexa_raster_value(g->xraster);
  plexa_mark_all_nodes(ctx, 0);
  int *free_gap = scratch.b;
  for (int l = 0; l < scratch.levels; l++)
    free_gap[l] = g->xbase;
  const int space = component_space(g);
  int64_t right = static_cast<int64_t>(g->xbase) + space + 5;
  for (int k = 0; k < p.count; k++) {
    int64_t gap;
    if (!g->interleaving) {
      // p.before takes the place of the cursor, so this is leftmost_cursor_x read from the plan
      // and from xs.
      int64_t left = INT64_MAX;
      for (int e = p.entry_from[k]; e < p.entry_from[k + 1]; e++)
        if (p.before[e] < plexa_level_count(ctx, p.level[e])) {
          const int x = xs[ctx->levels[p.level[e]].work_a + p.before[e]];
          if (x < left)
            left = x;
        }
      gap = left == INT64_MAX ? 0 : left - right - space - 5;
    } else {
      int64_t smallest = INT64_MAX;
      for (int e = p.entry_from[k]; e < p.entry_from[k + 1]; e++)
        if (free_gap[p.level[e]] < smallest)
          smallest = free_gap[p.level[e]];
      gap = smallest == INT64_MAX ? 0 : smallest - space - 5;
    }
    int64_t t = plexa_round_down(gap, xraster);
    if (t < 0)
      t = 0;
    const int dx = plexa_clamp_int(t);
    for (int i = p.member_from[k]; i < p.member_from[k + 1]; i++) {
      const int f = p.members[i];
      plexa_node *u = ctx->coord_nodes[f];
      u->marked = 1;
      if (dx != 0)
        u->x_loc = xs[f] = plexa_clamp_int(static_cast<int64_t>(xs[f]) - dx);
    }
    if (k + 1 < p.count) {
      int64_t b = INT64_MIN;
      for (int e = p.entry_from[k]; e < p.entry_from[k + 1]; e++) {
        if (p.after[e] == 0)
          continue;
        const int l = p.level[e], base = ctx->levels[l].work_a, n = plexa_level_count(ctx, l);
        const int last = base + p.after[e] - 1;
        const int64_t edge = static_cast<int64_t>(xs[last]) + p.ws[last];
        if (edge > b)
          b = edge;
        // Uses the edge after the move, so the gap that this component opened counts for the next
        // one on the level. p.after is also the position of the first waiting node.
        free_gap[l] = p.after[e] < n ? plexa_clamp_int(xs[base + p.after[e]] - edge) : INT_MAX;
      }
      if (b > right)
        right = b;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Near-edge alignment.

namespace {

// The narrow line spacing applies only between two dummies; one real node is enough to ask for
// xspace.
int near_spacing(const plexa_node *a, const plexa_node *b, const plexa_context *ctx) {
  return plexa_is_dummy(a) && plexa_is_dummy(b) ? ctx->top_graph->xlspace : ctx->top_graph->xspace;
}

// The opposite choice to near_spacing: a single dummy is enough to use xlraster.
int gap_raster(const plexa_node *a, const plexa_node *b, const plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  return plexa_raster_value(!plexa_is_dummy(a) && !plexa_is_dummy(b) ? g->xraster : g->xlraster);
}

// The node of the neighbour level with the same border mark.
plexa_node *border_partner(const plexa_node *n, int level, plexa_context *ctx) {
  // The range test lets callers ask for the level above the first or below the last and get null.
  if (level < 0 || level >= plexa_level_total(ctx))
    return nullptr;
  plexa_node **row = plexa_level_row(ctx, level);
  for (int i = 0; i < plexa_level_count(ctx, level); i++)
    if (row[i]->border_mark == n->border_mark)
      return row[i];
  return nullptr;
}

} // namespace

// Gathers the nodes that must move together with n, takes the weighted mean of the near-edge pulls
// on its outer nodes, and shifts the group as far as its neighbours allow. *changed is set when it
// moved and is otherwise left alone. Answers 0 only when memory runs out.
int plexa_align_near_group(plexa_node *n, int *changed, plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  plexa_vnode_tp_t *queue = ctx->work_nodes;
  plexa_vnode_tp_clear_noshrink(queue);
  level_ints scratch;
  if (!scratch.ok(ctx))
    return 0;
  int *lo = scratch.a, *hi = scratch.b;
  int first_level = n->depth, last_level = n->depth;
  for (int l = 0; l < scratch.levels; l++)
    lo[l] = hi[l] = -1;

  int ok = 1;
  // Adds a member; on its level the non-members between the outermost
  // members join too.
  auto add = [&](plexa_node *m, auto &self) -> void {
    if (!ok || m->marked)
      return;
    // marked means "in the present group" and is cleared by finish. marked_2 stays set, so the
    // running sweep does not start from this node again.
    m->marked = m->marked_2 = 1;
    if (plexa_vnode_tp_append(queue, m) != VAKTA_OK) {
      ok = 0;
      return;
    }
    const int l = m->depth, p = m->position;
    if (l < first_level)
      first_level = l;
    if (l > last_level)
      last_level = l;
    plexa_node **row = plexa_level_row(ctx, l);
    // lo and hi are the outermost member positions on a level, with -1 for none. Keeping the nodes
    // between them in the group makes it one unbroken block on each level.
    if (lo[l] < 0) {
      lo[l] = hi[l] = p;
      return;
    }
    if (p < lo[l]) {
      const int old = lo[l];
      lo[l] = p;
      for (int k = p + 1; k < old; k++)
        self(row[k], self);
    }
    // With a member at 2, adding 5 sets hi to 5 and brings in 3 and 4. Since hi is raised first,
    // those calls find their positions inside the range and go no deeper.
    if (p > hi[l]) {
      const int old = hi[l];
      hi[l] = p;
      for (int k = old + 1; k < p; k++)
        self(row[k], self);
    }
  };
  add(n, add);
  // The queue grows while it is read, so its size is asked again on every turn. It later serves as
  // the list of members to move and to unmark.
  for (int head = 0; ok && head < plexa_vnode_tp_size(queue); head++) {
    plexa_node *u = plexa_vnode_tp_get(queue, head);
    for (plexa_adjacency_edge *c = u->succ; c; c = c->next)
      add(c->edge->end, add);
    for (plexa_adjacency_edge *c = u->pred; c; c = c->next)
      add(c->edge->start, add);
    // Border dummies have no edges to follow, so the same border on the levels above and below is
    // added by mark. Otherwise one level's border would leave its line.
    if (u->border_mark != 0) {
      if (plexa_node *m = border_partner(u, u->depth - 1, ctx))
        add(m, add);
      if (plexa_node *m = border_partner(u, u->depth + 1, ctx))
        add(m, add);
    }
  }
  auto finish = [&](int answer) {
    for (int k = 0; k < plexa_vnode_tp_size(queue); k++)
      plexa_vnode_tp_get(queue, k)->marked = 0;
    plexa_vnode_tp_clear_noshrink(queue);
    return answer;
  };
  if (!ok)
    return finish(0);

  // Pull of the near-edge neighbours outside the group.
  int64_t value = 0, weight = 0;
  for (int l = first_level; l <= last_level; l++) {
    if (lo[l] < 0)
      continue;
    plexa_node **row = plexa_level_row(ctx, l);
    const plexa_node *left = row[lo[l]], *right = row[hi[l]];
    auto pull = [&](const plexa_node *member, const plexa_node *nb, const plexa_edge *e, int leftward) {
      if (!nb || !e)
        return;
      const int64_t w = static_cast<int64_t>(g->nearfactor) * e->priority;
      const int sp = near_spacing(member, nb, ctx);
      // With the member at 100, a neighbour at 30 of width 40 and spacing 10, the distance to
      // close is 20. A weight of 2 adds -40 to value, so alone it asks for a shift of -20. The x
      // test skips a neighbour on the other side.
      if (leftward && nb->x_loc < member->x_loc) {
        value += -(static_cast<int64_t>(member->x_loc) - nb->x_loc - nb->width - sp) * w;
        weight += w;
      } else if (!leftward && nb->x_loc > member->x_loc) {
        value += (static_cast<int64_t>(nb->x_loc) - member->x_loc - member->width - sp) * w;
        weight += w;
      }
    };
    if (const plexa_connection *c = left->connection) {
      pull(left, c->left_node, c->left_edge, 1);
      pull(left, c->right_node, c->right_edge, 1);
    }
    if (const plexa_connection *c = right->connection) {
      pull(right, c->left_node, c->left_edge, 0);
      pull(right, c->right_node, c->right_edge, 0);
    }
  }
  if (weight > 0 && value == 0)
    return finish(1);
  // Without any outside pull the wish is a very large move to the left, which the limits below cut
  // down to the room there is. The earlier test keeps groups whose pulls cancel out in place.
  const int64_t desired = weight == 0 ? -1000000 : value / weight;

  // Room on both sides.
  const int64_t unbounded = INT64_MAX;
  int64_t left_room = unbounded, right_room = unbounded, first_x = unbounded;
  for (int l = first_level; l <= last_level; l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    const int count = plexa_level_count(ctx, l);
    for (int i = 0; i < count; i++) {
      const plexa_node *cur = row[i];
      // A member at the start of a level has no left neighbour. Its distance to xbase limits the
      // move instead, through first_x.
      if (i == 0) {
        if (cur->marked && cur->x_loc < first_x)
          first_x = cur->x_loc;
        continue;
      }
      const plexa_node *prev = row[i - 1];
      // Room matters only where a member meets a non-member. Distances inside the group do not
      // change when it moves.
      if (prev->marked == cur->marked)
        continue;
      const int64_t gap = plexa_round_down(static_cast<int64_t>(cur->x_loc) - prev->x_loc - prev->width -
                                               plexa_node_spacing(prev, cur, ctx),
                                           gap_raster(prev, cur, ctx));
      if (cur->marked) {
        if (gap < left_room)
          left_room = gap;
      } else {
        if (gap < right_room)
          right_room = gap;
        // The group is one block on the level, so there is no second boundary to the right of this
        // one.
        break;
      }
    }
  }
  int64_t shift = plexa_round_down(desired, plexa_raster_value(g->xraster));
  if (shift < 0) {
    // With no neighbour on the left on any level, the group stays where it is rather than running
    // to xbase.
    if (left_room == unbounded)
      return finish(1);
    int64_t limit = left_room;
    if (first_x != unbounded && first_x - g->xbase < limit)
      limit = first_x - g->xbase;
    if (limit < 0)
      return finish(1);
    if (-shift > limit)
      shift = -limit;
  } else if (shift > 0) {
    // A negative room means the right neighbour is already too close, so the group does not move
    // towards it.
    if (right_room == unbounded || right_room < 0)
      return finish(1);
    if (shift > right_room)
      shift = right_room;
  }
  // The rooms are rounded to xlraster beside a dummy node and the room to
  // xbase not at all; the group moves by a multiple of the raster of its
  // members (xraster when it holds a real node), so that every member stays
  // on its raster.
  if (shift != 0) {
    int real = 0;
    for (int k = 0; k < plexa_vnode_tp_size(queue) && !real; k++)
      real = !plexa_is_dummy(plexa_vnode_tp_get(queue, k));
    shift = plexa_round_down(shift, plexa_raster_value(real ? g->xraster : g->xlraster));
  }
  if (shift != 0) {
    for (int k = 0; k < plexa_vnode_tp_size(queue); k++) {
      plexa_node *m = plexa_vnode_tp_get(queue, k);
      m->x_loc = plexa_clamp_int(m->x_loc + shift);
    }
    *changed = 1;
  }
  return finish(1);
}

int plexa_align_near_edges(plexa_context *ctx) {
  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  for (plexa_node *first : lists)
    for (plexa_node *n = first; n; n = n->next)
      n->marked = n->marked_2 = 0;
  const int levels = plexa_level_total(ctx);
  auto sweep = [&](int downward, int *changed) {
    // Each sweep starts with no node handled. Within it, a node that was gathered into an earlier
    // group is skipped, so a group is not shifted again for each of its near edges.
    for (plexa_node *first : lists)
      for (plexa_node *n = first; n; n = n->next)
        n->marked_2 = 0;
    for (int k = 0; k < levels; k++) {
      const int l = downward ? k : levels - 1 - k;
      plexa_node **row = plexa_level_row(ctx, l);
      for (int i = 0; i < plexa_level_count(ctx, l); i++)
        if (!row[i]->marked_2 && plexa_has_near_neighbors(row[i]) &&
            !plexa_align_near_group(row[i], changed, ctx))
          return 0;
    }
    return 1;
  };
  for (int rounds = ctx->near_alignment_rounds; rounds > 0; rounds--) {
    int changed = 0;
    if (!sweep(1, &changed))
      return 0;
    // The upward sweep runs only when the downward one moved something. changed keeps its value
    // across both, so the rounds end after a downward sweep without a move or when their number is
    // used up.
    if (changed && !sweep(0, &changed))
      return 0;
    if (!changed)
      break;
  }
  return 1;
}

// On the flat record the group of a node is gathered as above. The order of
// gathering does not matter: a group is the smallest node set that holds its
// first node, the other ends of its members' edges and, on every level, the
// nodes between its members, and pull, room and move depend only on that set.
// Marks, x and the queue live in arrays; the records get the moved x at the
// end, with the marks the record walk leaves (marked clear, marked_2 set on
// the members of the groups of the last sweep).
namespace {

// Used in the order construct, ok, sweeps, finish. Between two groups member is all zero and lo
// and hi are all -1, and group restores this before it returns. Until finish, the moves exist only
// in v.xs.
struct flat_alignment {
  const plexa_coord_flat_nodes &v;
  plexa_context *ctx;
  const plexa_graph_attrib *g;
  int levels;
  unsigned char *member = nullptr; // marked
  unsigned char *swept = nullptr;  // marked_2
  unsigned char *moved = nullptr;
  int *queue = nullptr;
  int *lo = nullptr, *hi = nullptr;
  int used = 0, first_level = 0, last_level = 0;

  flat_alignment(const plexa_coord_flat_nodes &nodes, plexa_context *c)
      : v(nodes), ctx(c), g(c->top_graph), levels(plexa_level_total(c)) {
    member = static_cast<unsigned char *>(std::calloc(v.total + 1, 1));
    swept = static_cast<unsigned char *>(std::calloc(v.total + 1, 1));
    moved = static_cast<unsigned char *>(std::calloc(v.total + 1, 1));
    queue = static_cast<int *>(std::malloc((v.total + 1) * sizeof(int)));
    lo = static_cast<int *>(std::malloc((levels + 1) * sizeof(int)));
    hi = static_cast<int *>(std::malloc((levels + 1) * sizeof(int)));
    if (lo && hi)
      for (int l = 0; l < levels; l++)
        lo[l] = hi[l] = -1;
  }
  ~flat_alignment() {
    std::free(member);
    std::free(swept);
    std::free(moved);
    std::free(queue);
    std::free(lo);
    std::free(hi);
  }
  // The object owns its raw arrays, and a copy would free them a second time.
  flat_alignment(const flat_alignment &) = delete;
  flat_alignment &operator=(const flat_alignment &) = delete;
  int ok() const { return member && swept && moved && queue && lo && hi; }

  int dummy(int f) const { return v.kind[f] & plexa_coord_flat_nodes::DUMMY; }
  int base(int l) const { return ctx->levels[l].work_a; }

  // Makes no test of its own, so the caller must know that f is not yet a member. This keeps each
  // index in the queue once and the queue within its v.total + 1 entries.
  void add_one(int f) {
    member[f] = swept[f] = 1;
    queue[used++] = f;
  }
  void add(int f) {
    if (member[f])
      return;
    add_one(f);
    const int l = v.level_of[f], p = f - base(l);
    if (l < first_level)
      first_level = l;
    if (l > last_level)
      last_level = l;
    if (lo[l] < 0) {
      lo[l] = hi[l] = p;
      return;
    }
    if (p < lo[l]) {
      const int old = lo[l];
      lo[l] = p;
      // Nodes between the members lie inside the new range, so they need no update of lo and hi
      // and go straight into the queue, where their edges are followed later.
      for (int k = p + 1; k < old; k++)
        if (!member[base(l) + k])
          add_one(base(l) + k);
    }
    if (p > hi[l]) {
      const int old = hi[l];
      hi[l] = p;
      for (int k = old + 1; k < p; k++)
        if (!member[base(l) + k])
          add_one(base(l) + k);
    }
  }

  void group(int start, int *changed) {
    used = 0;
    first_level = last_level = v.level_of[start];
    add(start);
    for (int head = 0; head < used; head++) {
      const int u = queue[head];
      // The neighbours of u lie in v.around as predecessors, successors and near-edge neighbours,
      // in that order. The last part, from near_from on, is not added: near neighbours pull on the
      // group but do not join it.
      for (int i = v.succ_from[u]; i < v.near_from[u]; i++)
        add(v.around[i]);
      for (int i = v.first[u]; i < v.succ_from[u]; i++)
        add(v.around[i]);
    }
    place(changed);
    // Only the entries this group touched are reset, so many small groups do not cost a pass over
    // all nodes each.
    for (int k = 0; k < used; k++)
      member[queue[k]] = 0;
    for (int l = first_level; l <= last_level; l++)
      lo[l] = hi[l] = -1;
  }

  void place(int *changed) {
    int64_t value = 0, weight = 0;
    auto pull = [&](int m, int nb, const plexa_edge *e, int leftward) {
      if (nb < 0 || !e)
        return;
      const int64_t w = static_cast<int64_t>(g->nearfactor) * e->priority;
      const int sp = dummy(m) && dummy(nb) ? g->xlspace : g->xspace;
      if (leftward && v.xs[nb] < v.xs[m]) {
        value += -(static_cast<int64_t>(v.xs[m]) - v.xs[nb] - v.ws[nb] - sp) * w;
        weight += w;
      } else if (!leftward && v.xs[nb] > v.xs[m]) {
        value += (static_cast<int64_t>(v.xs[nb]) - v.xs[m] - v.ws[m] - sp) * w;
        weight += w;
      }
    };
    auto pulls = [&](int m, int leftward) {
      const plexa_connection *c = ctx->coord_nodes[m]->connection;
      if (!c)
        return;
      // The near neighbours are stored without gaps. If only a right one exists, it stands at
      // near_from[m] itself, so i advances only when there is a left one. A missing neighbour
      // becomes -1, which pull ignores.
      int i = v.near_from[m];
      const int left = c->left_node ? v.around[i++] : -1;
      const int right = c->right_node ? v.around[i] : -1;
      pull(m, left, c->left_edge, leftward);
      pull(m, right, c->right_edge, leftward);
    };
    for (int l = first_level; l <= last_level; l++) {
      if (lo[l] < 0)
        continue;
      pulls(base(l) + lo[l], 1);
      pulls(base(l) + hi[l], 0);
    }
    if (weight > 0 && value == 0)
      return;
    const int64_t desired = weight == 0 ? -1000000 : value / weight;

    const int64_t unbounded = INT64_MAX;
    int64_t left_room = unbounded, right_room = unbounded, first_x = unbounded;
    for (int l = first_level; l <= last_level; l++) {
      const int b = base(l), count = plexa_level_count(ctx, l);
      for (int i = 0; i < count; i++) {
        const int cur = b + i;
        if (i == 0) {
          if (member[cur] && v.xs[cur] < first_x)
            first_x = v.xs[cur];
          continue;
        }
        const int prev = cur - 1;
        if (member[prev] == member[cur])
          continue;
        // One dummy is enough here for the line spacing and its raster, whereas the pull above
        // uses xlspace only between two dummies.
        const int either_dummy = dummy(prev) || dummy(cur);
        const int64_t gap =
            plexa_round_down(static_cast<int64_t>(v.xs[cur]) - v.xs[prev] - v.ws[prev] -
                                 (either_dummy ? g->xlspace : g->xspace),
                             plexa_raster_value(either_dummy ? g->xlraster : g->xraster));
        if (member[cur]) {
          if (gap < left_room)
            left_room = gap;
        } else {
          if (gap < right_room)
            right_room = gap;
          break;
        }
      }
    }
    int64_t shift = plexa_round_down(desired, plexa_raster_value(g->xraster));
    if (shift < 0) {
      if (left_room == unbounded)
        return;
      int64_t limit = left_room;
      if (first_x != unbounded && first_x - g->xbase < limit)
        limit = first_x - g->xbase;
      if (limit < 0)
        return;
      if (-shift > limit)
        shift = -limit;
    } else if (shift > 0) {
      if (right_room == unbounded || right_room < 0)
        return;
      if (shift > right_room)
        shift = right_room;
    }
    if (shift != 0) {
      int real = 0;
      for (int k = 0; k < used && !real; k++)
        real = !dummy(queue[k]);
      shift = plexa_round_down(shift, plexa_raster_value(real ? g->xraster : g->xlraster));
    }
    if (shift != 0) {
      for (int k = 0; k < used; k++) {
        const int m = queue[k];
        v.xs[m] = plexa_clamp_int(v.xs[m] + shift);
        // Remembered across all sweeps, so that finish writes x only to the records of nodes that
        // were shifted.
        moved[m] = 1;
      }
      *changed = 1;
    }
  }

  void sweep(int downward, int *changed) {
    for (int f = 0; f < v.total; f++)
      swept[f] = 0;
    for (int k = 0; k < levels; k++) {
      const int l = downward ? k : levels - 1 - k;
      const int b = base(l), count = plexa_level_count(ctx, l);
      for (int f = b; f < b + count; f++)
        if (!swept[f] && (v.kind[f] & plexa_coord_flat_nodes::NEAR))
          group(f, changed);
    }
  }

  void finish() {
    plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
    for (plexa_node *first : lists)
      for (plexa_node *n = first; n; n = n->next)
        n->marked = n->marked_2 = 0;
    // Must come after the clearing above, which would otherwise wipe the marked_2 values set here.
    for (int f = 0; f < v.total; f++) {
      plexa_node *n = ctx->coord_nodes[f];
      if (moved[f])
        n->x_loc = v.xs[f];
      if (swept[f])
        n->marked_2 = 1;
    }
  }
};

} // namespace

int plexa_align_near_edges_flat(const plexa_coord_flat_nodes &nodes, plexa_context *ctx) {
  flat_alignment a(nodes, ctx);
  // When an array is missing, the version on the node records does the work. Its x values are then
  // copied into nodes.xs, so that both places agree just as after finish.
  if (!a.ok()) {
    const int done = plexa_align_near_edges(ctx);
    for (int f = 0; f < nodes.total; f++)
      nodes.xs[f] = ctx->coord_nodes[f]->x_loc;
    return done;
  }
  // Unlike the record version, the sweeps cannot run out of memory, because every array was
  // allocated at full size beforehand.
  for (int rounds = ctx->near_alignment_rounds; rounds > 0; rounds--) {
    int changed = 0;
    a.sweep(1, &changed);
    if (changed)
      a.sweep(0, &changed);
    if (!changed)
      break;
  }
  a.finish();
  return 1;
}
