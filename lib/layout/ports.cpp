// Port numbering and the straight phase.
#include "layout/ports.h"

#include "gdl/context.h"
#include "layout/coords.h"

namespace {

// Gives edge ends numbered slots on the sides of their nodes, and pulls chains of nodes onto one
// vertical line. Numbering counts the slots of a side first; for some shapes a second step shifts
// the numbers and enlarges the slot count, so it relies on fresh numbers from the first. The
// straight phase works on the level index: marked_2 tells which nodes belong to chains, marked_3
// which still wait in the current round, and fullprio_next links them in level order. Chain moves
// stop where a level neighbour would come too close.
int is_side_edge(const plexa_edge *e) { return e->edge_type == 'l' || e->edge_type == 'r'; }

// Numbers one side of a node; answers the slot count.
int number_side(plexa_node *n, int at_target, plexa_context *ctx) {
  // An edge is compared only with the one before it in the list, so edges share a slot only when
  // they are neighbours there. If a and b may share and c may not, they get 1, 1 and 2, and the
  // answer is 2. Side edges are passed over and keep their old field values.
  int counter = 0;
  plexa_edge *previous = nullptr;
  for (plexa_adjacency_edge *c = at_target ? n->pred : n->succ; c; c = c->next) {
    plexa_edge *e = c->edge;
    if (is_side_edge(e))
      continue;
    if (!previous || !plexa_edges_share_port(n, previous, e, at_target, ctx))
      counter++;
    if (at_target)
      e->weight_predecessor = counter;
    else
      e->weight_successor = counter;
    previous = e;
  }
  return counter;
}

int &port_of(plexa_edge *e, int at_target) {
  return at_target ? e->weight_predecessor : e->weight_successor;
}

// Round and pointed shapes: the edge that goes straight down (or comes
// straight from above) becomes the middle slot.
void spread_around_pivot(plexa_node *n, int at_target, int count) {
  // The pivot is the port that ends up in the middle. A neighbour wholly to the left moves the
  // pivot to its port, and one wholly to the right leaves it alone. For neighbours overlapping the
  // node in x, it is halfway between the first such port and the latest: ports 2, 3 and 4 give 2,
  // 2 and then 3.
  int pivot = 1;
  int marker = 0;
  for (plexa_adjacency_edge *c = at_target ? n->pred : n->succ; c; c = c->next) {
    plexa_edge *e = c->edge;
    if (is_side_edge(e))
      continue;
    const plexa_node *other = at_target ? e->start : e->end;
    const int port = port_of(e, at_target);
    if (static_cast<int64_t>(other->x_loc) + other->width < n->x_loc) {
      pivot = port;
    } else if (other->x_loc > static_cast<int64_t>(n->x_loc) + n->width) {
      marker = 0;
    } else if (marker != 0) {
      pivot = (marker + port) / 2;
    } else {
      pivot = port;
      marker = pivot;
    }
  }
  // left is the number of free slots put before the first port. It is chosen so that the busier
  // side of the pivot has as many free slots beyond it as it has ports. With 5 ports and pivot 2,
  // left becomes 10 - 6 + 1 = 5 and slots 13: the ports take 6 to 10, the pivot stands at 7, the
  // exact middle, and 3 slots stay free on the right.
  int left = pivot - 1;
  if (left < count - pivot)
    left = 2 * count - 3 * pivot + 1;
  const int slots = (left + pivot) * 2 - 1;
  if (at_target)
    n->weight_predecessor = slots;
  else
    n->weight_successor = slots;
  for (plexa_adjacency_edge *c = at_target ? n->pred : n->succ; c; c = c->next)
    if (!is_side_edge(c->edge))
      port_of(c->edge, at_target) += left;
}

// Slanted shapes: the slots move inward by half their number.
void spread_by_offset(plexa_node *n, int at_target, int count) {
  // The same number of free slots goes on both sides, and the second term of slots is twice the
  // offset. Three ports give offset 2 and 7 slots, with ports at 3 to 5; four give offset 2 and 8
  // slots, with ports at 3 to 6.
  const int offset = (count + 1) / 2;
  const int slots = count + ((count + 1) & ~1);
  if (at_target)
    n->weight_predecessor = slots;
  else
    n->weight_successor = slots;
  for (plexa_adjacency_edge *c = at_target ? n->pred : n->succ; c; c = c->next)
    if (!is_side_edge(c->edge))
      port_of(c->edge, at_target) += offset;
}

// 1 for the shapes whose ports spread_side moves.
int shape_spreads(int kind) {
  // This list has to match the cases of spread_side: a shape missing here would keep its unspread
  // numbers in plexa_spread_numbered_ports. The trapezes belong here although only one of their
  // sides moves.
  switch (kind) {
  case PLEXA_SHAPE_RHOMB:
  case PLEXA_SHAPE_CIRCLE:
  case PLEXA_SHAPE_ELLIPSE:
  case PLEXA_SHAPE_HEXAGON:
  case PLEXA_SHAPE_LPARALLELOGRAM:
  case PLEXA_SHAPE_RPARALLELOGRAM:
  case PLEXA_SHAPE_UPTRAPEZE:
  case PLEXA_SHAPE_TRAPEZE:
    return 1;
  default:
    return 0;
  }
}

void spread_side(plexa_node *n, int at_target, int count) {
  const int kind = n->shape.kind;
  if (kind >= 11)
    return;
  switch (kind) {
  case PLEXA_SHAPE_RHOMB:
  case PLEXA_SHAPE_CIRCLE:
  case PLEXA_SHAPE_ELLIPSE:
    spread_around_pivot(n, at_target, count);
    break;
  case PLEXA_SHAPE_HEXAGON:
  case PLEXA_SHAPE_LPARALLELOGRAM:
  case PLEXA_SHAPE_RPARALLELOGRAM:
    spread_by_offset(n, at_target, count);
    break;
  case PLEXA_SHAPE_UPTRAPEZE: // narrow at the bottom: the out-ports move in
    if (!at_target)
      spread_by_offset(n, at_target, count);
    break;
  case PLEXA_SHAPE_TRAPEZE: // narrow at the top: the in-ports move in
    if (at_target)
      spread_by_offset(n, at_target, count);
    break;
  default:
    break;
  }
}

// --- straight phase --------------------------------------------------------------

int centre(const plexa_node *n) { return plexa_clamp_int(static_cast<int64_t>(n->x_loc) + n->width / 2); }

// The x that puts the node's centre on c, rounded away from the current
// position to the node's raster.
int centred_x(const plexa_node *n, int c, const plexa_context *ctx) {
  // The raster is applied to the centre, not to the left edge, so the centre can land beyond c:
  // moving right to c 133 on a raster of 10 gives centre 140. A node already centred on c stays
  // where it is, on the raster or not.
  const int raster = plexa_node_raster(n, ctx);
  const int64_t d = static_cast<int64_t>(c) - n->x_loc - n->width / 2;
  if (d < 0)
    return plexa_clamp_int(plexa_round_down(c, raster) - n->width / 2);
  if (d > 0)
    return plexa_clamp_int(plexa_round_up(c, raster) - n->width / 2);
  return n->x_loc;
}

// The next chain node upward (single predecessor) or downward (single
// successor), NULL at the chain's end.
plexa_node *chain_step(const plexa_node *n, int up) {
  // A branching node has no single way on and ends the chain. The neighbour must also carry
  // marked_2, so the marks of plexa_straight_phase have to be set before any chain is walked.
  const plexa_adjacency_edge *list = up ? n->pred : n->succ;
  if (!list || list->next)
    return nullptr;
  plexa_node *next = up ? list->edge->start : list->edge->end;
  return next->marked_2 ? next : nullptr;
}

// 1 when the node may stand at x without coming closer to its neighbour on
// the side it moves to than their spacing.
int fits_at(const plexa_node *n, int x, const plexa_context *ctx) {
  // Only the gap on the side moved towards can shrink, so the other neighbour is not checked. A
  // node without a neighbour there may move freely.
  if (x < n->x_loc) {
    const plexa_node *left = plexa_left_neighbor(ctx, n);
    if (left && static_cast<int64_t>(left->x_loc) + left->width + plexa_node_spacing(left, n, ctx) > x)
      return 0;
  } else if (x > n->x_loc) {
    const plexa_node *right = plexa_right_neighbor(ctx, n);
    if (right && static_cast<int64_t>(x) + n->width + plexa_node_spacing(n, right, ctx) > right->x_loc)
      return 0;
  }
  return 1;
}

int can_move_both(plexa_node *n, int c, plexa_context *ctx) {
  return plexa_chain_can_move(n, c, 0, ctx) && plexa_chain_can_move(n, c, 1, ctx);
}

// Both directions run before the results are joined; a direct || between the calls would skip the
// upward half whenever the downward one moved something.
int move_both(plexa_node *n, int c, plexa_context *ctx) {
  const int down = plexa_chain_move(n, c, 0, ctx);
  const int up = plexa_chain_move(n, c, 1, ctx);
  return down || up;
}

// One chain of the round, from a chain node not handled yet. 1 when a node
// moved.
int straighten_chain(plexa_node *start, plexa_context *ctx) {
  // Clearing marked_3 along the whole chain keeps the round from handling it again from another of
  // its nodes.
  plexa_node *top = start;
  plexa_node *bottom = start;
  start->marked_3 = 0;
  for (plexa_node *m = chain_step(start, 1); m; m = chain_step(m, 1)) {
    m->marked_3 = 0;
    top = m;
  }
  for (plexa_node *m = chain_step(start, 0); m; m = chain_step(m, 0)) {
    m->marked_3 = 0;
    bottom = m;
  }
  if (top == bottom)
    return 0;
  plexa_node *lo_node = top;
  plexa_node *hi_node = top;
  for (plexa_node *m = top; m; m = chain_step(m, 0)) {
    if (centre(m) < centre(lo_node))
      lo_node = m;
    if (centre(m) > centre(hi_node))
      hi_node = m;
  }
  const int t = centre(top), b = centre(bottom);
  const int lo = centre(lo_node), hi = centre(hi_node);

  // A line that the whole chain can take is preferred, tried in the order top, bottom, leftmost,
  // rightmost centre. Centres 100, 140, 120 from the top try 100, then 120, then 140; the leftmost
  // equals the top and is not tried twice. A chain already straight passes the first test, moves
  // nothing and answers 0.
  if (can_move_both(top, t, ctx))
    return move_both(top, t, ctx);
  if (t != b && can_move_both(bottom, b, ctx))
    return move_both(bottom, b, ctx);
  if (t != lo && lo != b && can_move_both(lo_node, lo, ctx))
    return move_both(lo_node, lo, ctx);

  int moved = 0;
  // No centre tried so far suits the whole chain. If the rightmost one does not either, partial
  // moves follow, each running outward from its node until one does not fit. Later moves override
  // earlier ones where they reach, so the top's centre comes last and has the final word.
  if (hi == b || t == hi || lo == hi) {
    if (lo != t && lo != b)
      moved |= move_both(lo_node, lo, ctx);
  } else if (!can_move_both(hi_node, hi, ctx)) {
    moved |= move_both(hi_node, hi, ctx);
    if (lo != t && lo != b)
      moved |= move_both(lo_node, lo, ctx);
  } else {
    return move_both(hi_node, hi, ctx);
  }
  moved |= move_both(bottom, b, ctx);
  moved |= move_both(top, t, ctx);
  return moved;
}

} // namespace

// number_side restarts the slots at 1, so repeated calls do not add the spreading offset twice.
// The plain count is stored first, and spreading replaces it with the larger slot count when the
// shape calls for it.
void plexa_number_node_ports(plexa_node *n, int spread, plexa_context *ctx) {
  const int out = number_side(n, 0, ctx);
  n->weight_successor = out;
  if (spread)
    spread_side(n, 0, out);
  const int in = number_side(n, 1, ctx);
  n->weight_predecessor = in;
  if (spread)
    spread_side(n, 1, in);
}

void plexa_number_ports(int spread, plexa_context *ctx) {
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    plexa_number_node_ports(n, spread, ctx);
  for (plexa_node *n = ctx->layout_nodes; n; n = n->next)
    plexa_number_node_ports(n, spread, ctx);
  for (plexa_node *n = ctx->dummy_nodes; n; n = n->next)
    plexa_number_node_ports(n, spread, ctx);
}

void plexa_spread_numbered_ports(plexa_context *ctx) {
  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  for (plexa_node *first : lists)
    for (plexa_node *n = first; n; n = n->next)
      if (shape_spreads(n->shape.kind))
        plexa_number_node_ports(n, 1, ctx);
}

// Tests against current positions and moves nothing. A node outside the chains leaves nothing to
// test and gives 1.
int plexa_chain_can_move(plexa_node *n, int c, int up, plexa_context *ctx) {
  for (plexa_node *m = n->marked_2 ? n : nullptr; m; m = chain_step(m, up)) {
    if (centre(m) == c)
      continue;
    if (!fits_at(m, centred_x(m, c, ctx), ctx))
      return 0;
  }
  return 1;
}

int plexa_chain_move(plexa_node *n, int c, int up, plexa_context *ctx) {
  int moved = 0;
  for (plexa_node *m = n->marked_2 ? n : nullptr; m; m = chain_step(m, up)) {
    const int x = centred_x(m, c, ctx);
    if (x == m->x_loc)
      continue;
    // The nodes already moved stay on the new line, so an answer of 1 does not mean the whole
    // chain arrived.
    if (!fits_at(m, x, ctx))
      break;
    m->x_loc = x;
    moved = 1;
  }
  return moved;
}

int plexa_straight_phase(plexa_context *ctx) {
  if (!ctx->coord_nodes && !plexa_level_index_build(ctx))
    return 0;
  plexa_graph_attrib *g = ctx->top_graph;
  plexa_node *first = nullptr;
  plexa_node **tail = &first;
  for (int l = 0; l < plexa_level_total(ctx); l++) {
    plexa_node **row = plexa_level_row(ctx, l);
    for (int i = 0; i < plexa_level_count(ctx, l); i++) {
      plexa_node *n = row[i];
      // Chain nodes are appended through tail, so the rounds visit them from the top level down.
      // Both marks are written for the other nodes as well, which clears leftovers.
      const int chain = plexa_adjacency_length(n->succ) <= 1 && plexa_adjacency_length(n->pred) <= 1;
      n->marked_2 = n->marked_3 = chain;
      n->fullprio_next = nullptr;
      if (chain) {
        *tail = n;
        tail = &n->fullprio_next;
      }
    }
  }
  if (!first)
    return 1;
  // Moving one chain can make room for another, so rounds repeat until nothing moves or
  // straight_max is reached. The limit is tested after a round, so one round runs even when it is
  // 0, unless the time limit has already been reached.
  for (int rounds = 0;;) {
    if (plexa_time_limit_reached(90, ctx))
      break;
    int changed = 0;
    for (plexa_node *n = first; n; n = n->fullprio_next)
      if (n->marked_3)
        changed |= straighten_chain(n, ctx);
    rounds++;
    // Makes the chains pending again for the next round.
    for (plexa_node *n = first; n; n = n->fullprio_next)
      n->marked_3 = n->marked_2;
    if (rounds >= g->straight_max || !changed)
      break;
  }
  return 1;
}
