// Force-directed layout (see force.h).
#include "layout/force.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "gdl/node_shape.h"
#include "gdl/node_size.h"
#include "gdl/services.h"
#include "layout/edge_finish.h"
#include "layout/force_energy.h"

namespace {

using wide = __int128;

// Passed to plexa_time_limit_reached after each full iteration, so an iteration that has begun is
// always completed.
constexpr int kTimeCheckpoint = 95; // percent of the time budget
// Largest size of a force component. Staying within it keeps the squares and the products with the
// temperature in plexa_forcedir_move_node far from the 64-bit limit.
constexpr int kForceBound = 256;

// A plain cast would drop the upper bits and could turn a huge force into a small one of the
// opposite sign; clamping keeps its sign.
int64_t saturate(wide v) {
  if (v > INT64_MAX)
    return INT64_MAX;
  if (v < INT64_MIN)
    return INT64_MIN;
  return static_cast<int64_t>(v);
}

int to_int(int64_t v) {
  if (v > INT_MAX)
    return INT_MAX;
  if (v < INT_MIN)
    return INT_MIN;
  return static_cast<int>(v);
}

// Truncation toward zero of a double, limited to the 64-bit range (0 for NaN).
int64_t truncate(double v) {
  if (std::isnan(v))
    return 0;
  // A cast of a double outside the 64-bit range is undefined, so the limit sits a little below
  // 2^63, which is about 9.22e18.
  if (v >= 9.2e18)
    return INT64_MAX;
  if (v <= -9.2e18)
    return INT64_MIN;
  return static_cast<int64_t>(v);
}

// a + b, saturating at the 64-bit range.
int64_t add(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum))
    return sum;
  // Two numbers of opposite sign cannot overflow when added, so here both have the sign of b.
  return b > 0 ? INT64_MAX : INT64_MIN;
}

// The nodes the layout places: the node list, then the first layout-time list.
template <typename Visit> void for_each_node(plexa_context *ctx, Visit visit) {
  // Nodes are visited in the same order each time the lists are unchanged. That order decides
  // which node gets which random number and which nodes see already moved neighbours.
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes})
    for (plexa_node *n = list; n; n = n->next)
      visit(n);
}

int adjacency_length(const plexa_adjacency_edge *a) {
  int n = 0;
  for (; a; a = a->next)
    n++;
  return n;
}

int start_temperature(const plexa_context *ctx) {
  return to_int((static_cast<int64_t>(ctx->tempmax) + ctx->tempmin) / 2);
}

// Keeps the sums behind centroid() up to date in constant time. Each change of a centre between
// two normalizations has to pass its displacement here.
void move_sums(plexa_context *ctx, int64_t dx, int64_t dy) {
  ctx->fd_sum_x = to_int(add(ctx->fd_sum_x, dx));
  ctx->fd_sum_y = to_int(add(ctx->fd_sum_y, dy));
}

int64_t centroid(int sum, const plexa_context *ctx) {
  return ctx->fd_node_count > 0 ? sum / ctx->fd_node_count : 0;
}

// The sum of the magnetic force over the node's edges, added to (fx, fy).
void magnetic_forces(plexa_node *v, int64_t *fx, int64_t *fy, plexa_context *ctx) {
  // x_loc and y_loc hold node centres during the iterations; finish() turns them into corners at
  // the end.
  const int64_t x = v->x_loc, y = v->y_loc;
  const int64_t cx = centroid(ctx->fd_sum_x, ctx), cy = centroid(ctx->fd_sum_y, ctx);
  auto apply = [&](const plexa_edge *e, const plexa_node *other, bool outgoing) {
    const int64_t ox = other->x_loc, oy = other->y_loc;
    plexa_fd_direction first{0, 0}, second{0, 0};
    // The field is sampled at the middle of the edge, relative to the centroid of the drawing.
    // Both end nodes compute the same midpoint and therefore see the same field.
    const int has_second = plexa_forcedir_field_directions(ctx->fd_current_field, (x + ox) / 2 - cx,
                                                           (y + oy) / 2 - cy, &first, &second);
    // Edges of class 64 follow only the first direction. Edges of class 65 follow only the second
    // one, or the first when the field has just one. Other classes take whichever lies closer.
    if (e->edge_class == 64) {
      second = {0, 0};
    } else if (e->edge_class == 65) {
      if (has_second)
        first = second;
      second = {0, 0};
    }
    // In both cases the vector passed runs from the start to the end of the edge. The result is
    // added for the start node and subtracted for the end node, so the two ends are pushed
    // opposite ways and the edge turns.
    if (outgoing)
      plexa_forcedir_magnetic_force(ox - x, oy - y, first, second, ctx);
    else
      plexa_forcedir_magnetic_force(x - ox, y - oy, first, second, ctx);
    // The result comes back in two context fields that the next call overwrites, so it must be
    // read before the next edge.
    const int64_t mx = truncate(ctx->fd_current_force_sq * ctx->fd_magnetic_fx);
    const int64_t my = truncate(ctx->fd_current_force_sq * ctx->fd_magnetic_fy);
    *fx = outgoing ? add(*fx, mx) : saturate(static_cast<wide>(*fx) - mx);
    *fy = outgoing ? add(*fy, my) : saturate(static_cast<wide>(*fy) - my);
  };
  for (const plexa_adjacency_edge *a = v->succ; a; a = a->next)
    apply(a->edge, a->edge->end, true);
  for (const plexa_adjacency_edge *a = v->pred; a; a = a->next)
    apply(a->edge, a->edge->start, false);
}

// The force on the node (steps 2 to 6 of a move); d is this move's first draw.
void node_force(plexa_node *v, uint32_t d, int impulse_iterations, int64_t *out_x, int64_t *out_y,
                plexa_context *ctx) {
  const int64_t x = v->x_loc, y = v->y_loc;
  // Mean degree plus one, so it is at least 1 and can be a divisor below. With 3 incoming and 2
  // outgoing edges it is 5 / 2 + 1 = 3.
  const int64_t deg = (v->in_degree + v->out_degree) / 2 + 1;
  int64_t fx = 0, fy = 0;
  // Gravity pulls towards the centroid, more strongly with distance and with degree.
  if (ctx->gravity > 0) {
    const float gx = static_cast<float>((centroid(ctx->fd_sum_x, ctx) - x) * deg) * ctx->gravity;
    const float gy = static_cast<float>((centroid(ctx->fd_sum_y, ctx) - y) * deg) * ctx->gravity;
    fx = truncate(gx);
    fy = truncate(gy);
  }
  // fd_iteration starts at 1 and the test is strict, so a limit of 4 gives impulses in iterations
  // 1 to 3.
  if (ctx->rand_impulse > 0 && ctx->fd_iteration < impulse_iterations) {
    // Maps a draw to -rand_impulse..rand_impulse. An impulse of 5 gives range 11, and the
    // remainders 0..10 become -5..5.
    const uint64_t range = 2 * static_cast<uint64_t>(ctx->rand_impulse) + 1;
    // The x part reuses the draw that let the node move; only the y part takes a new one. Changing
    // the number of draws shifts the random sequence for the nodes that follow.
    fx = add(fx, static_cast<int64_t>(d % range) - ctx->rand_impulse);
    const uint32_t d2 = px_random_generator_next(ctx->random_generator);
    ctx->random_value = d2;
    fy = add(fy, static_cast<int64_t>(d2 % range) - ctx->rand_impulse);
    ctx->random_value = px_random_generator_next(ctx->random_generator);
  }
  if (ctx->repulsion > 0) {
    // The pairs dominate the running time: 64-bit arithmetic where the terms
    // cannot pass it (every realistic drawing), 128 bits otherwise.
    const int64_t r2 = static_cast<int64_t>(ctx->repulsion) * ctx->repulsion;
    // With these limits r2 * dx stays below 2^62 and q below 2^61, so neither can overflow.
    constexpr int64_t kNear = int64_t{1} << 30, kSmallNumerator = int64_t{1} << 32;
    for_each_node(ctx, [&](plexa_node *u) {
      if (u == v)
        return;
      const int64_t dx = x - u->x_loc, dy = y - u->y_loc;
      if (r2 < kSmallNumerator && dx > -kNear && dx < kNear && dy > -kNear && dy < kNear) {
        const int64_t q = dx * dx + dy * dy;
        // Two centres on the same spot give no direction to push in, and q would be a zero
        // divisor.
        if (q == 0)
          return;
        // The push has size repulsion² / distance. With repulsion 10 and a node 5 to the left it
        // is 100 * 5 / 25 = 20 to the right; far beyond 100 units the integer division gives 0.
        fx = add(fx, r2 * dx / q);
        fy = add(fy, r2 * dy / q);
        return;
      }
      const wide q = static_cast<wide>(dx) * dx + static_cast<wide>(dy) * dy;
      if (q == 0)
        return;
      fx = add(fx, saturate(static_cast<wide>(r2) * dx / q));
      fy = add(fy, saturate(static_cast<wide>(r2) * dy / q));
    });
  }
  if (ctx->attraction > 0) {
    const wide a2 = static_cast<wide>(ctx->attraction) * ctx->attraction;
    auto spring = [&](const plexa_edge *e, const plexa_node *other) {
      // Priority multiplies the pull of the edge; values below 1 count as 1, so no edge pushes its
      // ends apart or loses its pull.
      const int64_t w = e->priority < 1 ? 1 : e->priority;
      const wide dx = x - other->x_loc, dy = y - other->y_loc;
      const wide q = dx * dx + dy * dy;
      // The pull grows with the cube of the distance. With attraction 50, deg 1 and a neighbour
      // 100 away it is 100 * 10000 / 2500 = 400. Multiplying before dividing keeps short distances
      // from being rounded away early.
      const wide px = saturate(dx * q / a2 / deg), py = saturate(dy * q / a2 / deg);
      fx = saturate(static_cast<wide>(fx) - saturate(px * w));
      fy = saturate(static_cast<wide>(fy) - saturate(py * w));
    };
    for (const plexa_adjacency_edge *a = v->succ; a; a = a->next)
      spring(a->edge, a->edge->end);
    for (const plexa_adjacency_edge *a = v->pred; a; a = a->next)
      spring(a->edge, a->edge->start);
  }
  if (ctx->fd_current_force_sq > 0 && ctx->fd_current_field != 0)
    magnetic_forces(v, &fx, &fy, ctx);
  *out_x = fx;
  *out_y = fy;
}

// Under these schemes each node has its own temperature, driven by its moves; under the others all
// moved nodes take the temperature of the iteration.
bool adaptive_scheme(const plexa_context *ctx) {
  return ctx->tempscheme == 1 || ctx->tempscheme == 2;
}

// Ten times the length, nearly rounded up: (1, 1) gives 14.14 + 0.9, cut to 15. Any whole-number
// displacement other than zero gives at least 10, so 0 means that the node did not move.
int64_t tenths_length(int64_t dx, int64_t dy) {
  const double x = static_cast<double>(dx), y = static_cast<double>(dy);
  return truncate(10.0 * std::sqrt(x * x + y * y) + 0.9);
}

// Schemes 1 and 2: the new temperature from the angle between this move and
// the last one.
int64_t angle_rule(plexa_node *v, int64_t dx, int64_t dy, int64_t length, int64_t t,
                   plexa_context *ctx) {
  // Lengths are in tenths, so the factor 320 yields a direction of length about 32. A move of (3,
  // 4) has length 50 and becomes (19, 25).
  const int64_t ux = dx * 320 / length, uy = dy * 320 / length;
  // Without a last displacement the move is compared with the direction (32, 0).
  int64_t qx = 32, qy = 0;
  const int64_t last = tenths_length(v->weight_successor, v->weight_predecessor);
  if (last != 0) {
    qx = static_cast<int64_t>(v->weight_successor) * 320 / last;
    qy = static_cast<int64_t>(v->weight_predecessor) * 320 / last;
  }
  auto distance = [&](int64_t px, int64_t py) {
    return (ux - px) * (ux - px) + (uy - py) * (uy - py);
  };
  // The last direction, the same turned by a quarter one way, its opposite, and the quarter turn
  // the other way. The nearest wins, and a tie goes to the lower index.
  const int64_t d[4] = {distance(qx, qy), distance(-qy, qx), distance(-qx, -qy), distance(qy, -qx)};
  int best = 0;
  for (int i = 1; i < 4; i++)
    if (d[i] < d[best])
      best = i;
  const double nu = std::sqrt(static_cast<double>(ux * ux + uy * uy));
  const double nq = std::sqrt(static_cast<double>(qx * qx + qy * qy));
  const double cosine = nu > 0 && nq > 0 ? static_cast<double>(ux * qx + uy * qy) / (nu * nq) : 1.0;
  if (best == 0 || best == 3) {
    // Going straight on heats the node: with an adapt factor of 0.3, cosine 1 and temperature 50
    // it rises to 65, but not above tempmax.
    const int64_t raised = truncate((1 + cosine * ctx->fd_adapt_factor) * static_cast<double>(t));
    return raised < ctx->tempmax ? raised : ctx->tempmax;
  }
  // The factor sets how fast the skew builds up: 0.8 gives a step of 5, 0.3 a step of 1, and 0.1 a
  // step of 0.
  const int step = static_cast<int>(6.6 * ctx->fd_adapt_factor);
  int skew = v->position + (best == 1 ? step : -step);
  // The limit of 32 keeps the factor below from becoming negative. With skew 8 and temperature 40
  // the result is 24 * 40 / 32 = 30; at skew 32 it is 0, which the caller lifts to tempmin.
  skew = skew > 32 ? 32 : (skew < -32 ? -32 : skew);
  v->position = skew;
  return (32 - (skew < 0 ? -skew : skew)) * t / 32;
}

// The temperature of a node that did not move.
void cool_unmoved(plexa_node *v, plexa_context *ctx) {
  // During this layout `depth` holds the temperature of the node, `position` its skew, and
  // `weight_successor` and `weight_predecessor` its last displacement in x and y.
  int64_t t = v->depth;
  if (adaptive_scheme(ctx)) {
    if (t > 0)
      t -= 1;
  } else {
    t = ctx->fd_iteration_temperature;
  }
  if (t < ctx->tempmin)
    t = ctx->tempmin;
  v->depth = to_int(t);
}

void place_centre(plexa_node *v, int64_t x, int64_t y, plexa_context *ctx) {
  // The sums need the old centre, so they are updated before it is overwritten.
  move_sums(ctx, x - v->x_loc, y - v->y_loc);
  v->x_loc = to_int(x);
  v->y_loc = to_int(y);
}

// Every node of both lists back to the start temperature, no skew, no last
// displacement; the total is node count x T0.
int64_t reset_temperatures(plexa_context *ctx) {
  const int t0 = ctx->fd_start_temperature;
  int64_t total = 0;
  for_each_node(ctx, [&](plexa_node *n) {
    n->depth = t0;
    n->position = 0;
    n->weight_successor = n->weight_predecessor = 0;
    total += t0;
  });
  return total;
}

// One phase: iterations until the temperatures fall below the threshold, no
// node moves, the iteration limit or the time limit.
void run_phase(int64_t total, int64_t threshold, int impulse_iterations, plexa_context *ctx) {
  ctx->fd_total_temperature = to_int(total);
  if (threshold > total)
    return;
  // The totals of the last two iterations; scheme 1 reacts to their trend.
  int64_t before_previous = total, before = total;
  for (int r = 1;; r++) {
    ctx->fd_iteration = r;
    const int t = plexa_forcedir_scheme_temperature(r, ctx);
    ctx->fd_iteration_temperature = t < 1 ? 1 : t;
    int64_t sum = 0;
    int moved = 0;
    // Moves take effect at once, so later nodes already react to the new places of earlier ones. A
    // node that is skipped still adds its temperature to the sum.
    for_each_node(ctx, [&](plexa_node *n) {
      moved |= plexa_forcedir_move_node(n, impulse_iterations, ctx);
      sum += n->depth;
    });
    total = sum;
    if (ctx->tempscheme == 1) {
      // Two falls in a row raise the factor, anything else lowers it. Both older totals start
      // equal, so the first iteration always lowers it, from 0.3 to 0.25.
      if (before_previous > before && before > total)
        ctx->fd_adapt_factor *= 1.2;
      else
        ctx->fd_adapt_factor /= 1.2;
      if (ctx->fd_adapt_factor > 0.8)
        ctx->fd_adapt_factor = 0.8;
      if (ctx->fd_adapt_factor < 0.1)
        ctx->fd_adapt_factor = 0.1;
    }
    before_previous = before;
    before = total;
    ctx->fd_total_temperature = to_int(total);
    // Inside the box the nodes are clamped to fixed limits, and shifting the drawing would
    // interfere with them.
    if (!ctx->fd_keep_in_box)
      plexa_forcedir_normalize(ctx);
    // In energetic mode a round without any move is no reason to stop, because a move refused now
    // may be accepted with another draw.
    if ((!moved && ctx->energetic != 1) || plexa_time_limit_reached(kTimeCheckpoint, ctx))
      return;
    if (!adaptive_scheme(ctx)) {
      // The other schemes do not stop on the temperature sum: a total just above the threshold
      // leaves the iteration limit, the time limit and a round without moves to end the phase.
      total = threshold + 1;
      ctx->fd_total_temperature = to_int(total);
    }
    ctx->fd_cooling *= ctx->tempfactor;
    // The test comes after the iteration and is strict, so fdmax = 100 allows 101 iterations.
    if (threshold > total || r > ctx->fdmax)
      return;
  }
}

// Centres become top-left corners, the drawing moves to xbase, ybase, and
// the edges are clipped at the node borders.
void finish(plexa_context *ctx) {
  int64_t min_x = INT64_MAX, min_y = INT64_MAX;
  for_each_node(ctx, [&](plexa_node *n) {
    // The minimum is taken over the corners, not the centres, since a wide node may reach further
    // left than one whose centre lies further left.
    n->x_loc = to_int(static_cast<int64_t>(n->x_loc) - n->width / 2);
    n->y_loc = to_int(static_cast<int64_t>(n->y_loc) - n->height / 2);
    min_x = n->x_loc < min_x ? n->x_loc : min_x;
    min_y = n->y_loc < min_y ? n->y_loc : min_y;
  });
  const plexa_graph_attrib *g = ctx->top_graph;
  const int64_t dx = g->xbase - min_x, dy = g->ybase - min_y;
  for_each_node(ctx, [&](plexa_node *n) {
    n->x_loc = to_int(n->x_loc + dx);
    n->y_loc = to_int(n->y_loc + dy);
  });
  // From here on the positions are final; clipping earlier would leave the edge ends at old
  // places.
  plexa_count_degrees(ctx);
  for_each_node(ctx, [](plexa_node *n) { plexa_clip_node_edges(n); });
  plexa_compute_graph_size(ctx);
}

} // namespace

int plexa_forcedir_field_directions(int kind, int64_t mx, int64_t my, plexa_fd_direction *first,
                                    plexa_fd_direction *second) {
  *first = {0, 0};
  *second = {0, 0};
  // Computed in doubles, because the squares of large 64-bit coordinates would overflow.
  const double r = std::sqrt(static_cast<double>(mx) * static_cast<double>(mx) +
                             static_cast<double>(my) * static_cast<double>(my));
  // Directions are in hundredths. The point (3, 4) has r = 5 and gives (60, 80), pointing away
  // from the centroid; the circular direction there is (80, -60), at a right angle to it.
  auto polar = [&]() {
    return plexa_fd_direction{to_int(truncate(100.0 * static_cast<double>(mx) / r)),
                              to_int(truncate(100.0 * static_cast<double>(my) / r))};
  };
  auto circular = [&]() {
    return plexa_fd_direction{to_int(truncate(100.0 * static_cast<double>(my) / r)),
                              to_int(truncate(-100.0 * static_cast<double>(mx) / r))};
  };
  switch (kind) {
  case 1:
    *first = {-100, 0};
    return 0;
  case 2:
    *first = {100, 0};
    return 0;
  case 3:
    *first = {0, 100};
    return 0;
  case 4:
    *first = {0, -100};
    return 0;
  case 5:
    // At the centroid itself there is no direction. The zero vector stays, and
    // plexa_forcedir_magnetic_force then yields no force.
    if (r > 0)
      *first = polar();
    return 0;
  case 6:
    if (r > 0)
      *first = circular();
    return 0;
  case 7:
    *first = {100, 0};
    *second = {0, 100};
    return 1;
  case 8:
    if (r == 0)
      return 0;
    *first = polar();
    *second = circular();
    return 1;
  default:
    return 0;
  }
}

void plexa_forcedir_magnetic_force(int64_t dx, int64_t dy, plexa_fd_direction first,
                                   plexa_fd_direction second, plexa_context *ctx) {
  ctx->fd_magnetic_fx = ctx->fd_magnetic_fy = 0.0;
  const double fdx = static_cast<double>(dx), fdy = static_cast<double>(dy);
  const double l2 = fdx * fdx + fdy * fdy;
  // Squared length of the direction with the hundredths taken out, so (100, 0) gives 1.
  const double f1 =
      (static_cast<double>(first.x) * first.x + static_cast<double>(first.y) * first.y) / 10000;
  const double f2 =
      (static_cast<double>(second.x) * second.x + static_cast<double>(second.y) * second.y) / 10000;
  // Covers self-loops, edges whose ends coincide, and points without a field; each would divide by
  // zero below.
  if (l2 == 0 || f1 == 0)
    return;
  const int64_t cross =
      saturate((static_cast<wide>(dy) * first.x - static_cast<wide>(first.y) * dx) / 100);
  const int64_t dot =
      saturate((static_cast<wide>(dx) * first.x + static_cast<wide>(first.y) * dy) / 100);
  int64_t chosen_cross = cross, chosen_dot = dot;
  // The squared sine of the angle between edge and field, while k is the squared cosine with its
  // sign kept. Both orders of angles can be compared this way without a square root.
  double s = static_cast<double>(cross) * static_cast<double>(cross) / (l2 * f1);
  const double k =
      (dot < 0 ? -1.0 : 1.0) * static_cast<double>(dot) * static_cast<double>(dot) / (l2 * f1);
  if (f2 != 0) {
    const int64_t cross2 =
        saturate((static_cast<wide>(second.x) * dy - static_cast<wide>(second.y) * dx) / 100);
    const int64_t dot2 =
        saturate((static_cast<wide>(second.x) * dx + static_cast<wide>(second.y) * dy) / 100);
    const double k2 =
        (dot2 < 0 ? -1.0 : 1.0) * static_cast<double>(dot2) * static_cast<double>(dot2) / (f2 * l2);
    // The second direction replaces the first only when the edge points more nearly along it.
    if (k2 > k) {
      chosen_cross = cross2;
      chosen_dot = dot2;
      s = static_cast<double>(cross2) * static_cast<double>(cross2) / (f2 * l2);
    }
  }
  // The force is perpendicular to the edge, on the side that turns it towards the field. For an
  // edge (0, 10) in the field (100, 0) cross is 10, so the start is pushed to -x and the end to
  // +x.
  const double px = chosen_cross < 0 ? fdy : -fdy;
  const double py = chosen_cross < 0 ? -fdx : fdx;
  // Strength grows with the angle: 0 along the field, 1/2 at a right angle, 1 against it. The two
  // formulas meet at the right angle, so there is no jump.
  const double scale = chosen_dot < 0 ? 1 - s / 2 : s / 2;
  ctx->fd_magnetic_fx = px * scale;
  ctx->fd_magnetic_fy = py * scale;
}

int plexa_forcedir_scheme_temperature(int r, plexa_context *ctx) {
  const int64_t t0 = ctx->fd_start_temperature;
  const int64_t f = ctx->fdmax < 1 ? 1 : ctx->fdmax;
  const double c = ctx->fd_cooling, e = ctx->fd_cooling_end;
  double t;
  switch (ctx->tempscheme) {
  case 3:
    // Falls linearly from the start temperature to 1: with t0 = 51 and f = 100, iteration 50 gives
    // 51 - 25 = 26.
    return to_int(t0 - (static_cast<int64_t>(r) * (t0 - 1)) / f);
  case 4:
    t = static_cast<double>(t0 - 1) / (r * ctx->tempfactor / 100 + 1) + 1;
    break;
  case 5:
    // fd_cooling is 1 in the first iteration and is multiplied by tempfactor after each one, so
    // this starts at t0 and decays geometrically towards 1.
    t = static_cast<double>(t0 - 1) / c + 1;
    break;
  case 6:
    // Drops steeply at first and slowly later, reaching 1 at r = f.
    t = static_cast<double>(t0) -
        static_cast<double>(t0 - 1) * std::log(r + 1.0) / std::log(static_cast<double>(f) + 1);
    break;
  case 7: {
    // With a large fdmax the cooling end overflows to infinity: the fraction
    // then tends to 1.
    double fraction = (e + 1 - c) / e;
    if (!std::isfinite(fraction))
      fraction = 1;
    t = static_cast<double>(t0 - 1) * fraction + 1;
    break;
  }
  case 8:
    // run_phase does reach r = f + 1, where the logarithm below would be taken of 0.
    if (r > f)
      return 1;
    t = static_cast<double>(t0 - 1) * std::log(static_cast<double>(f - r + 1)) /
            std::log(static_cast<double>(f) + 1) +
        1;
    break;
  default:
    // Schemes 1 and 2 end here; their nodes get temperatures from angle_rule and cool_unmoved
    // instead.
    return 1;
  }
  return to_int(truncate(t));
}

void plexa_forcedir_normalize(plexa_context *ctx) {
  int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
  int count = 0;
  for_each_node(ctx, [&](plexa_node *n) {
    min_x = n->x_loc < min_x ? n->x_loc : min_x;
    min_y = n->y_loc < min_y ? n->y_loc : min_y;
    max_x = n->x_loc > max_x ? n->x_loc : max_x;
    max_y = n->y_loc > max_y ? n->y_loc : max_y;
    count++;
  });
  // With no nodes the extremes still hold their start values and must not be used.
  if (count == 0)
    return;
  const plexa_graph_attrib *g = ctx->top_graph;
  const int64_t dx = g->xbase - min_x, dy = g->ybase - min_y;
  int64_t sum_x = 0, sum_y = 0;
  for_each_node(ctx, [&](plexa_node *n) {
    n->x_loc = to_int(n->x_loc + dx);
    n->y_loc = to_int(n->y_loc + dy);
    sum_x += n->x_loc;
    sum_y += n->y_loc;
  });
  // Recomputing the sums from the shifted centres also removes any deviation left by saturated
  // updates.
  ctx->fd_sum_x = to_int(sum_x);
  ctx->fd_sum_y = to_int(sum_y);
  // The extent covers node centres only and ignores node sizes; finish() has the graph size
  // computed again at the end.
  ctx->graph_width = to_int(max_x - min_x + g->xbase);
  ctx->graph_height = to_int(max_y - min_y + g->ybase);
}

int plexa_forcedir_move_node(plexa_node *v, int impulse_iterations, plexa_context *ctx) {
  const uint32_t d = px_random_generator_next(ctx->random_generator);
  ctx->random_value = d;
  // rand_factor is the percentage of nodes that get to move: with 80, draws whose remainder is
  // below 20 skip the node and leave its temperature as it is.
  if (static_cast<int64_t>(d % 100) < 100 - static_cast<int64_t>(ctx->rand_factor))
    return 0;

  int64_t fx, fy;
  node_force(v, d, impulse_iterations, &fx, &fy, ctx);
  // Both components are halved together to keep the direction roughly. Division truncates, so a
  // small component can vanish: (1000, 3) becomes (500, 1), then (250, 0).
  while (fx < -kForceBound || fx > kForceBound || fy < -kForceBound || fy > kForceBound) {
    fx /= 2;
    fy /= 2;
  }
  // This must come before the doubling loop, which would never end for a zero force.
  if (fx == 0 && fy == 0) {
    cool_unmoved(v, ctx);
    return 0;
  }
  // Only the direction matters from here on. Doubling lifts the length to at least 3, which
  // reduces the rounding error of the integer length: (1, 0) becomes (4, 0).
  while (fx * fx + fy * fy <= 9) {
    fx *= 2;
    fy *= 2;
  }
  const int64_t len = truncate(std::sqrt(static_cast<double>(fx * fx + fy * fy)));
  const int64_t t = v->depth;
  int64_t sx, sy;
  if (ctx->fd_keep_in_box) {
    const int64_t t0x2 = 2 * static_cast<int64_t>(ctx->fd_start_temperature);
    const int64_t div = t0x2 > 0 ? t0x2 : 1;
    // In the box the step is a share of the side: at the start temperature it is up to half of it,
    // so a side of 266 allows 133.
    sx = saturate(static_cast<wide>((t * ctx->exborder) / div) * fx / len);
    sy = saturate(static_cast<wide>((t * ctx->eyborder) / div) * fy / len);
  } else {
    // The step has about the length of the temperature: force (30, 40) at temperature 10 gives (6,
    // 8).
    sx = fx * t / len;
    sy = fy * t / len;
  }
  // A step of at most one unit counts as standing still, so (1, 0) is dropped while (1, 1) is
  // carried out.
  if (static_cast<wide>(sx) * sx + static_cast<wide>(sy) * sy <= 1) {
    cool_unmoved(v, ctx);
    return 0;
  }

  const int old_x = v->x_loc, old_y = v->y_loc;
  int64_t nx = add(old_x, sx), ny = add(old_y, sy);
  if (ctx->fd_keep_in_box) {
    nx = nx < 0 ? 0 : (nx > ctx->exborder ? ctx->exborder : nx);
    ny = ny < 0 ? 0 : (ny > ctx->eyborder ? ctx->eyborder : ny);
  }
  place_centre(v, nx, ny, ctx);

  // The node is moved first and put back if refused; place_centre keeps the coordinate sums right
  // both ways.
  if (ctx->energetic == 1 && (v->x_loc != old_x || v->y_loc != old_y)) {
    const double before = plexa_forcedir_energy(v, old_x, old_y, ctx);
    const double after = plexa_forcedir_energy(v, v->x_loc, v->y_loc, ctx);
    if (after > before) {
      // A move to higher energy is kept with a chance that shrinks with the increase and with
      // cooling. An increase of 5 at temperature 6 gives exp(-1), so 36 percent; at temperature 1
      // or below it is never kept.
      const int64_t p = t <= 1 ? 0 : truncate(100.0 * std::exp((before - after) / (t - 1)));
      const uint32_t d3 = px_random_generator_next(ctx->random_generator);
      ctx->random_value = d3;
      if (p <= static_cast<int64_t>(d3 % 100))
        place_centre(v, old_x, old_y, ctx);
    }
  }

  // The displacement is measured from the actual place, since the box limits or the energy test
  // may have shortened or undone the move.
  const int64_t dx = static_cast<int64_t>(v->x_loc) - old_x;
  const int64_t dy = static_cast<int64_t>(v->y_loc) - old_y;
  const int64_t length = tenths_length(dx, dy);
  if (length == 0) {
    cool_unmoved(v, ctx);
    return 0;
  }
  int64_t temperature =
      adaptive_scheme(ctx) ? angle_rule(v, dx, dy, length, t, ctx) : ctx->fd_iteration_temperature;
  if (temperature > ctx->tempmax)
    temperature = ctx->tempmax;
  if (temperature < ctx->tempmin)
    temperature = ctx->tempmin;
  v->depth = to_int(temperature);
  // Stored only for real moves, so angle_rule compares with the last time the node actually moved.
  v->weight_successor = to_int(dx);
  v->weight_predecessor = to_int(dy);
  return 1;
}

int plexa_forcedir_box_side(int node_count) {
  const double root = std::cbrt(static_cast<double>(node_count > 0 ? node_count : 0));
  // The side grows with the cube root of the node count: 8 nodes give 133 * 2 = 266, 1000 nodes
  // give 1330.
  const int64_t side = 133 * static_cast<int64_t>(std::lround(root));
  return side < 20 ? 20 : (side > 5000 ? 5000 : static_cast<int>(side));
}

int plexa_forcedir_layout(plexa_context *ctx) {
  // This size stands when the graph turns out to have no nodes.
  ctx->graph_width = ctx->graph_height = 5;
  // A factor of 1 or less would keep fd_cooling from growing, and scheme 5 would never cool.
  if (ctx->tempfactor < 1.001)
    ctx->tempfactor = 1.001;
  ctx->fd_keep_in_box = ctx->energetic == 1 && ctx->eborder > 0 ? 1 : 0;
  if (!plexa_graph_is_connected(ctx))
    report_message(ctx, PLEXA_MSG_WARNING, -1,
                   "Graph is not connected => components will be divergent, fd-layout will be "
                   "very slow.");
  int count = 0;
  for_each_node(ctx, [&](plexa_node *) { count++; });
  if (count == 0)
    return 1;
  ctx->fd_node_count = count;

  const int side = plexa_forcedir_box_side(count);
  ctx->exborder = ctx->eyborder = side;
  ctx->fd_sum_x = ctx->fd_sum_y = 0;
  // Restarting the generator keeps earlier draws from influencing the sequence used by this
  // layout.
  px_random_generator_reset(ctx->random_generator);

  const int t0 = start_temperature(ctx);
  ctx->fd_start_temperature = t0;
  ctx->fd_total_temperature = 0;
  ctx->max_in_degree = ctx->max_out_degree = 0;
  int64_t total = 0, sum_x = 0, sum_y = 0;
  for_each_node(ctx, [&](plexa_node *n) {
    plexa_node_size(n, ctx);
    const plexa_node_attrib *a = n->node_attributes;
    auto start = [&](int given) {
      // -1 marks a coordinate as not given. Each coordinate is treated separately, and a given one
      // uses up no random number.
      if (given != -1)
        return given;
      const int value = static_cast<int>(ctx->random_value % static_cast<unsigned>(side));
      ctx->random_value = px_random_generator_next(ctx->random_generator);
      return value;
    };
    n->x_loc = start(a ? a->s_x_loc : -1);
    n->y_loc = start(a ? a->s_y_loc : -1);
    n->position = 0;
    n->weight_successor = n->weight_predecessor = 0;
    n->depth = t0;
    total += t0;
    sum_x += n->x_loc;
    sum_y += n->y_loc;
    n->out_degree = adjacency_length(n->succ);
    n->in_degree = adjacency_length(n->pred);
    if (n->out_degree > ctx->max_out_degree)
      ctx->max_out_degree = n->out_degree;
    if (n->in_degree > ctx->max_in_degree)
      ctx->max_in_degree = n->in_degree;
  });
  ctx->fd_sum_x = to_int(sum_x);
  ctx->fd_sum_y = to_int(sum_y);
  ctx->fd_total_temperature = to_int(total);
  // Runs before the first move so that the start positions, given or random, begin at xbase, ybase
  // and the sums match them.
  plexa_forcedir_normalize(ctx);

  if (ctx->rand_factor < 50)
    ctx->rand_factor = 50;
  if (ctx->rand_impulse < 0)
    ctx->rand_impulse = 0;
  if (ctx->gravity < 0)
    ctx->gravity = 0;
  // -1 selects a tenth of the node count: 45 nodes give 4. Below 20 nodes the result is at most 1,
  // which means no impulse at all.
  const int impulse_iterations = ctx->rand_rounds == -1 ? count / 10 : ctx->rand_rounds;

  ctx->fd_cooling = 1.0;
  ctx->fd_current_field = ctx->magnetic_field[0];
  ctx->fd_current_force_sq =
      to_int(static_cast<int64_t>(ctx->magnetic_force[0]) * ctx->magnetic_force[0]);
  // Has the same exponent as the number of iterations allowed, fdmax + 1, and is computed before
  // fdmax is raised to at least 1.
  ctx->fd_cooling_end = ctx->fdmax >= 0 ? std::pow(ctx->tempfactor, ctx->fdmax + 1.0) : 1.0;

  // Moves keep temperatures at tempmin or above, so temptresh is the margin over the coldest
  // state: 50 nodes with tempmin 3 and temptresh 10 give 160.
  const int64_t threshold = static_cast<int64_t>(count) * ctx->tempmin + ctx->temptresh;
  ctx->fd_adapt_factor = 0.3;
  if (ctx->fdmax < 1)
    ctx->fdmax = 1;
  ctx->fd_iteration = 0;

  run_phase(total, threshold, impulse_iterations, ctx);
  // The second phase starts from the positions reached in the first. It runs only for a field that
  // is set and differs from the first one.
  if (ctx->magnetic_field[1] != -1 && ctx->magnetic_field[1] != ctx->fd_current_field) {
    ctx->fd_current_field = ctx->magnetic_field[1];
    ctx->fd_cooling = 1.0;
    ctx->fd_adapt_factor = 0.3;
    ctx->fd_current_force_sq =
        to_int(static_cast<int64_t>(ctx->magnetic_force[1]) * ctx->magnetic_force[1]);
    // Without fresh temperatures the total would still be near or below the threshold, and
    // run_phase could return at once.
    total = reset_temperatures(ctx);
    ctx->fd_iteration = 0;
    run_phase(total, threshold, impulse_iterations, ctx);
  }
  finish(ctx);
  return 1;
}
