// Invariants of the tree layout and of the finished drawing (see
// check_final.h).
#include "layout/check_final.h"

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "layout/check.h"
#include "vakta/format.h"

namespace {

// Appends to why without clearing it, so a node name written just before becomes the subject of
// the sentence. Returning 0 lets callers report and leave in one statement.
int fail(plexa_vector_char_t *why, const char *text) {
  plexa_vector_char_append_cstr(why, text);
  return 0;
}

void name(const plexa_context *ctx, const plexa_node *n, plexa_vector_char_t *why) {
  plexa_check_node_name(ctx, n, why);
}

// Widens before adding, so a large x cannot overflow int. Half the width is rounded down: x 10 and
// width 5 give 12.
int64_t centre_x(const plexa_node *n) { return static_cast<int64_t>(n->x_loc) + n->width / 2; }

// A raster below 1 is raised to 1, so the tolerance derived from it is at least one unit.
int raster_of(const plexa_node *n, const plexa_graph_attrib *g) {
  int r = n->dummy_node ? g->xlraster : g->xraster;
  return r < 1 ? 1 : r;
}

} // namespace

// Makes two passes: along each level for positions and spacing, then over the node lists for the
// relation of parents to children. Layouts other than the tree pass at once.
int plexa_check_tree(plexa_context *ctx, plexa_vector_char_t *why) {
  const plexa_graph_attrib *g = ctx->top_graph;
  if (g->layoutalgorithm != PLEXA_LAYOUT_TREE || !ctx->levels || ctx->last_level < 0)
    return 1;
  // With a treefactor above 0.5 the nodes of a level only have to be free of overlap; otherwise
  // the full xspace is required.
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
        // The gap from the right edge of prev to the left edge of n, negative when they overlap.
        // With prev at x 10, width 30, and n at x 60 it is 20.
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
      // The first predecessor is the parent, so a second list entry is enough to break the tree.
      if (n->pred && n->pred->next) {
        name(ctx, n, why);
        return fail(why, " has two parents in a tree layout");
      }
      if (!n->succ)
        continue;
      // The sentinels are replaced by the first child; nodes without successors have already been
      // skipped, so the range is never left empty.
      int64_t lo = INT64_MAX, hi = INT64_MIN;
      // Takes the coarsest raster among the node and its children, since placing any of them on
      // its raster can shift a centre.
      int slack = raster_of(n, g);
      for (const plexa_adjacency_edge *a = n->succ; a; a = a->next) {
        const plexa_node *child = a->edge->end;
        // The child's top may touch the parent's bottom but not lie above it.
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
      // Accepts any centre within the span of the child centres, widened by slack on both sides.
      // Child centres 40 and 100 with a slack of 10 allow 30 to 110.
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

namespace {

constexpr int64_t kFar = int64_t{1} << 30; // no drawing reaches this far

// A node without graph attributes is in no subgraph state, so the callers may read
// graph_attributes once this has returned true.
bool is_state(const plexa_node *n, unsigned state) {
  return n->graph_attributes && n->graph_attributes->state == state;
}

// Such a dummy is a joint within an edge chain, and segment ends there are compared with the next
// segment instead of a box. Anchor dummies and cluster ends are tested against their box like real
// nodes.
bool is_plain_dummy(const plexa_node *n) {
  return n->dummy_node && !n->anchor_dummy && !n->cluster_end;
}

// Corner coordinates with inclusive borders: a box that touches the frame from inside is still
// held by it.
struct box {
  int64_t x0, y0, x1, y1;
  bool holds(const box &b) const { return b.x0 >= x0 && b.y0 >= y0 && b.x1 <= x1 && b.y1 <= y1; }
};

box node_box(const plexa_node *n) {
  return {n->x_loc, n->y_loc, static_cast<int64_t>(n->x_loc) + n->width,
          static_cast<int64_t>(n->y_loc) + n->height};
}

// The frame a boxed or clustered subgraph is drawn in.
box frame_box(const plexa_node *n) {
  // Dereferences graph_attributes without a test, so it may only be called for nodes that is_state
  // has recognised.
  const plexa_graph_attrib *g = n->graph_attributes;
  return {g->box_x, g->box_y, static_cast<int64_t>(g->box_x) + g->box_width,
          static_cast<int64_t>(g->box_y) + g->box_height};
}

// What a node occupies in the drawing: its frame for a boxed or clustered
// subgraph, else its own box.
box drawn_box(const plexa_node *n) {
  return is_state(n, PLEXA_SUBGRAPH_BOXED) || is_state(n, PLEXA_SUBGRAPH_CLUSTERED) ? frame_box(n)
                                                                                    : node_box(n);
}

// The borders count as inside and slack widens all four sides: a box from 0 to 10 with a slack of
// 1 accepts -1 to 11.
bool near_box(const box &b, int64_t x, int64_t y, int64_t slack) {
  return x >= b.x0 - slack && x <= b.x1 + slack && y >= b.y0 - slack && y <= b.y1 + slack;
}

bool finite_point(int64_t x, int64_t y) { return x > -kFar && x < kFar && y > -kFar && y < kFar; }

// The node lists of one graph with the record that holds its spline settings. The order matters,
// because nested subgraphs are looked for in lists[0] alone.
struct graph_lists {
  plexa_node *lists[3];
  plexa_graph_attrib *record;
};

// Walks the drawing recursively. Every method returns 1 to go on or 0 after writing to why, and a
// 0 passes up through all nested graphs, so just the first violation is described.
class final_check {
public:
  final_check(plexa_context *ctx, plexa_vector_char_t *why) : ctx_(ctx), why_(why) {}

  // Checks all nodes and their edges before looking at subgraphs. top is true only for the whole
  // drawing and turns on the comparison with the graph size.
  int graph(const graph_lists &g, bool top) {
    for (plexa_node *list : g.lists)
      for (plexa_node *n = list; n; n = n->next)
        if (!node(n, top) || !edges_of(n, g.record))
          return 0;
    for (plexa_node *n = g.lists[0]; n; n = n->next) {
      // Members of a cluster stay in the lists of the surrounding graph, so those lists are passed
      // on and no recursion is needed.
      if (is_state(n, PLEXA_SUBGRAPH_CLUSTERED) && !cluster(n, g))
        return 0;
      if (is_state(n, PLEXA_SUBGRAPH_BOXED)) {
        plexa_graph_attrib *r = n->graph_attributes;
        // A boxed subgraph keeps its members in lists of its own, which the loops above do not
        // reach. They are first compared with the frame and then checked as a graph, including any
        // boxes nested in them.
        graph_lists inner{{r->node_list, r->saved_layout_nodes, r->saved_dummy_nodes}, r};
        if (!members_inside(n, inner) || !graph(inner, false))
          return 0;
      }
    }
    return 1;
  }

private:
  plexa_context *ctx_;
  plexa_vector_char_t *why_;

  int fail_at(const plexa_node *n, const char *text) {
    name(ctx_, n, why_);
    return fail(why_, text);
  }

  int node(const plexa_node *n, bool top) {
    if (n->hidden)
      return 1;
    const box b = drawn_box(n);
    // A width or height of 0 is allowed; only a negative extent fails.
    if (b.x1 < b.x0 || b.y1 < b.y0) {
      name(ctx_, n, why_);
      plexa_vector_char_printf(why_, " has no size (%lld x %lld)",
                               static_cast<long long>(b.x1 - b.x0),
                               static_cast<long long>(b.y1 - b.y0));
      return 0;
    }
    if (!finite_point(b.x0, b.y0) || !finite_point(b.x1, b.y1))
      return fail_at(n, " has no place in the drawing");
    // Compares the right and bottom edges with the graph size. This is skipped for nested graphs,
    // for cluster frames and while a focus subgraph is set.
    if (top && !ctx_->focus_subgraph && !is_state(n, PLEXA_SUBGRAPH_CLUSTERED) &&
        (b.x1 > ctx_->graph_width || b.y1 > ctx_->graph_height)) {
      name(ctx_, n, why_);
      plexa_vector_char_printf(why_, " reaches %lld, %lld outside the graph size %d x %d",
                               static_cast<long long>(b.x1), static_cast<long long>(b.y1),
                               ctx_->graph_width, ctx_->graph_height);
      return 0;
    }
    return 1;
  }

  int members_inside(const plexa_node *s, const graph_lists &inner) {
    const box frame = frame_box(s);
    for (plexa_node *list : inner.lists)
      for (const plexa_node *n = list; n; n = n->next) {
        if (n->hidden)
          continue;
        // A nested boxed subgraph is measured by its frame, so the frame of the inner box must fit
        // in the outer one.
        if (!frame.holds(drawn_box(n))) {
          name(ctx_, n, why_);
          plexa_vector_char_append_cstr(why_, " lies outside the box of ");
          name(ctx_, s, why_);
          return 0;
        }
      }
    return 1;
  }

  int cluster(const plexa_node *s, const graph_lists &g) {
    const box frame = frame_box(s);
    for (plexa_node *list : g.lists)
      for (const plexa_node *n = list; n; n = n->next) {
        // Membership is decided by plexa_is_ancestor, since the lists also hold nodes outside the
        // cluster. The cluster node itself sits in the same lists and is passed over.
        if (n == s || n->hidden || !plexa_is_ancestor(n, s))
          continue;
        if (!frame.holds(drawn_box(n))) {
          name(ctx_, n, why_);
          plexa_vector_char_append_cstr(why_, " lies outside the frame of the cluster ");
          name(ctx_, s, why_);
          return 0;
        }
      }
    return 1;
  }

  // The segments that leave n: its successor edges and the near edges whose
  // other end is its neighbour.
  template <typename Visit> static int for_each_segment(const plexa_node *n, Visit visit) {
    // The visitor returns 0 to stop the walk, and that 0 is handed on to the caller.
    for (const plexa_adjacency_edge *a = n->succ; a; a = a->next)
      if (!visit(a->edge))
        return 0;
    // Either near edge may be null. Requiring e->start == n means a near edge is visited from its
    // start node and not again from its other end.
    if (const plexa_connection *c = n->connection) {
      // The near edge to an anchor dummy is drawn as the anchored edges.
      for (const plexa_edge *e : {c->left_edge, c->right_edge})
        if (e && e->start == n && (e->end == c->left_node || e->end == c->right_node) &&
            !e->end->anchor_dummy && !visit(e))
          return 0;
    }
    return 1;
  }

  int edges_of(const plexa_node *n, const plexa_graph_attrib *g) {
    return for_each_segment(n, [&](const plexa_edge *e) { return segment(e, g); });
  }

  // Names the ends in stored direction, even for a flipped edge. An empty text leaves the sentence
  // open for a caller that adds coordinates with printf.
  int segment_fail(const plexa_edge *e, const char *text) {
    plexa_vector_char_append_cstr(why_, "the edge segment ");
    name(ctx_, e->start, why_);
    plexa_vector_char_append_cstr(why_, " -> ");
    name(ctx_, e->end, why_);
    return fail(why_, text);
  }

  int segment(const plexa_edge *e, const plexa_graph_attrib *g) {
    // An edge that is not drawn is passed before any of its coordinates are read.
    if (e->is_invisible == PLEXA_EDGE_NOT_DRAWN)
      return 1;
    // The start and end coordinates follow the drawn direction, so for a flipped edge the start
    // point belongs to e->end. Comparing without this swap would test each point against the wrong
    // node.
    const plexa_node *from = e->is_flipped ? e->end : e->start;
    const plexa_node *to = e->is_flipped ? e->start : e->end;
    if (e->label_width < 0 || e->label_height < 0)
      return segment_fail(e, " has a negative label size");
    // Covers the bend coordinates even when the segment has no bends, and widens each value to 64
    // bits for the comparison with kFar.
    for (int64_t v : {int64_t{e->start_x_loc}, int64_t{e->start_y_loc}, int64_t{e->end_x_loc},
                      int64_t{e->end_y_loc}, int64_t{e->bend_top_x_loc}, int64_t{e->bend_top_y_loc},
                      int64_t{e->bend_bot_x_loc}, int64_t{e->bend_bot_y_loc}})
      if (v <= -kFar || v >= kFar)
        return segment_fail(e, " has no geometry");
    // Ends at real nodes lie on them; at a plain dummy the chain goes on
    // from the same point (the joint may have moved off the dummy's place).
    const bool start_off =
        !is_plain_dummy(from) && !near_box(drawn_box(from), e->start_x_loc, e->start_y_loc, 1);
    const bool end_off =
        !is_plain_dummy(to) && !near_box(drawn_box(to), e->end_x_loc, e->end_y_loc, 1);
    if (start_off || end_off) {
      // The boxes are computed again only on failure, to show the places where the ends were
      // expected.
      const box a = drawn_box(from), b = drawn_box(to);
      segment_fail(e, "");
      plexa_vector_char_printf(
          why_,
          " runs from %d, %d to %d, %d, not from its start node (%lld, %lld)-(%lld, %lld)"
          " to its end node (%lld, %lld)-(%lld, %lld)",
          e->start_x_loc, e->start_y_loc, e->end_x_loc, e->end_y_loc, static_cast<long long>(a.x0),
          static_cast<long long>(a.y0), static_cast<long long>(a.x1), static_cast<long long>(a.y1),
          static_cast<long long>(b.x0), static_cast<long long>(b.y0), static_cast<long long>(b.x1),
          static_cast<long long>(b.y1));
      return 0;
    }
    // The chain goes on through succ_right. If that segment is drawn, it must start at exactly the
    // same point; the one unit of slack granted at boxes does not apply to a joint.
    if (is_plain_dummy(to)) {
      const plexa_edge *next = to->succ_right;
      if (!next)
        return segment_fail(e, " ends at a dummy node where its chain does not go on");
      if (next->is_invisible != PLEXA_EDGE_NOT_DRAWN &&
          (next->start_x_loc != e->end_x_loc || next->start_y_loc != e->end_y_loc))
        return segment_fail(e, " ends where the next segment of its chain does not start");
    }
    for (const plexa_node *d : {e->start, e->end}) {
      const plexa_connection *c = d->connection;
      // The near edge that ties the dummy to its node is skipped; the other edges at the dummy
      // must carry an anchor point on that node.
      if (!d->anchor_dummy || !c || !c->left_node || c->left_edge == e)
        continue;
      const plexa_node *a = c->left_node;
      // Only the vertical place is compared with the node, borders included: a node at y 100 with
      // height 40 accepts 100 to 140. The x coordinate just has to be within range.
      if (!finite_point(e->anchor_x_loc, e->anchor_y_loc) || e->anchor_y_loc < a->y_loc ||
          e->anchor_y_loc > static_cast<int64_t>(a->y_loc) + a->height)
        return segment_fail(e, " has its anchor point outside the height of its node");
    }
    if (g && g->draw_as_spline)
      return spline_index(e, g, from, to);
    return 1;
  }

  // The factors a segment reads: two per bend point, one for the joint at
  // each end that continues the spline.
  int spline_index(const plexa_edge *e, const plexa_graph_attrib *g, const plexa_node *from,
                   const plexa_node *to) {
    // A missing vector counts as size 0, so a segment that needs any factor fails below instead of
    // reading through null.
    const int size = g->spline_points ? plexa_vector_float_size(g->spline_points) : 0;
    const int bends = (e->top_bended ? 1 : 0) + (e->bot_bended ? 1 : 0);
    const int joint_before = is_plain_dummy(from) ? 1 : 0;
    const int joint_after = is_plain_dummy(to) ? 1 : 0;
    // Nothing is read for a straight segment between two ends that are not plain dummies, and its
    // index must be -1 to say so.
    if (bends == 0 && !joint_before && !joint_after) {
      if (e->spline_data_idx != -1)
        return segment_fail(e, " is a single straight segment but has spline data");
      return 1;
    }
    // The index of the last factor read, in 64 bits to avoid overflow. Index 4 with two bends and
    // a joint at the end gives 4 + 4 - 1 + 0 + 1 = 8, so at least nine factors must exist.
    const int64_t last =
        static_cast<int64_t>(e->spline_data_idx) + 2 * bends - 1 + joint_before + joint_after;
    // The negative test is needed on its own: index -1 with one bend and no joints gives a last
    // factor of 0, which could pass the size test.
    if (e->spline_data_idx < 0 || last >= size) {
      segment_fail(e, "");
      plexa_vector_char_printf(why_, " has spline index %d reading to %lld of %d factors",
                               e->spline_data_idx, static_cast<long long>(last), size);
      return 0;
    }
    return 1;
  }
};

} // namespace

// With a focus subgraph only the lists of that subgraph are checked, and not as the top graph. A
// focus node without graph attributes falls back to the lists of the whole context.
int plexa_check_final(plexa_context *ctx, plexa_vector_char_t *why) {
  final_check check(ctx, why);
  if (plexa_node *f = ctx->focus_subgraph; f && f->graph_attributes) {
    plexa_graph_attrib *r = f->graph_attributes;
    return check.graph({{r->node_list, r->saved_layout_nodes, r->saved_dummy_nodes}, r}, false);
  }
  return check.graph({{ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes}, ctx->top_graph}, true);
}
