// The layout driver (see driver.h).
//
// Reads and writes the context's pass state (`relayout_pending`,
// `layout_top_graph`, `pass_edge_count`, `current_summary`), the node lists,
// the boxes of boxed and clustered subgraphs and the `consistent` and
// `prepared` bits of the graph records. The phases it calls say what they
// read and write themselves.
#include "layout/driver.h"

#include <climits>
#include <initializer_list>

#include "gdl/services.h"
#include "layout/fold_execution.h"
#include "layout/fold_requests.h"
#include "layout/levels.h"
#include "layout/phases.h"
#include "layout/regions.h"
#include "layout/visible_graph.h"
#include "vakta/pool.h"

namespace {

// How far this layout goes and who watches it.
struct run_state {
  // Borrowed for the length of the run; it may have no callback, and notify() then lets the layout
  // go on.
  const plexa_layout_observer *observer;
  // The last stage that still runs. The comparison relies on the stage constants rising in
  // pipeline order.
  int stop;
};

bool stopped_before(const run_state &run, int stage) { return run.stop < stage; }

// A 0 from the callback travels up as the layout's own 0, so the callers treat an observer's
// refusal like a phase that failed. Reaching the stop stage is different: that sets *stopped and
// still returns 1.
int notify(const run_state &run, plexa_context *ctx, int stage) {
  if (!run.observer || !run.observer->after_stage)
    return 1;
  return run.observer->after_stage(ctx, stage, ctx->current_summary, run.observer->data);
}

bool is_state(const plexa_node *n, int state) {
  return n->graph_attributes && n->graph_attributes->state == static_cast<unsigned>(state);
}

bool is_boxed_or_clustered(const plexa_node *n) {
  return is_state(n, PLEXA_SUBGRAPH_BOXED) || is_state(n, PLEXA_SUBGRAPH_CLUSTERED);
}

void swap_ints(int &a, int &b) {
  int t = a;
  a = b;
  b = t;
}

void set_in_nodelist(plexa_node *first, unsigned value) {
  for (plexa_node *n = first; n; n = n->next)
    n->in_nodelist = value;
}

// The summary node stands in its parent's layout with the size of its box,
// at 0, 0; its own location waits in the box record.
void enter_box(plexa_node *n) {
  // Works as a pair with leave_box. A node of 40 by 20 with a box of 300 by 200 stands in the
  // layout as 300 by 200 while the record keeps 40 by 20. Entering twice without leaving would
  // swap the sizes back.
  plexa_graph_attrib *g = n->graph_attributes;
  swap_ints(n->width, g->box_width);
  swap_ints(n->height, g->box_height);
  g->box_x = n->x_loc;
  g->box_y = n->y_loc;
  n->x_loc = n->y_loc = 0;
}

// After the parent's layout: the summary node gets its own size and old
// location back; the box record gets the box's new place.
void leave_box(plexa_node *n) {
  // If the parent's layout put the node at x 50 and its old x was 7, the node gets 7 back and
  // box_x becomes 50. For a clustered subgraph this also carries the size found by cluster_boxes
  // into the record.
  plexa_graph_attrib *g = n->graph_attributes;
  swap_ints(n->width, g->box_width);
  swap_ints(n->height, g->box_height);
  swap_ints(n->x_loc, g->box_x);
  swap_ints(n->y_loc, g->box_y);
}

// Declared ahead because it and layout_nested call each other, one round per nesting depth.
int layout_subgraph(plexa_node *s, plexa_context *ctx, const run_state &run);

// Lays out the boxed subgraphs of a list (focus handling included) and lets
// every boxed and clustered one enter the list's layout as its box.
int layout_nested(plexa_node *first, plexa_context *ctx, const run_state &run) {
  for (plexa_node *n = first; n; n = n->next) {
    if (!n->graph_attributes)
      continue;
    if (is_state(n, PLEXA_SUBGRAPH_BOXED)) {
      // With a focus subgraph the flag is 0 outside it, so its surroundings are walked without
      // being laid out. It is 1 just while the focus subgraph and whatever is nested in it are
      // worked on.
      bool focus = n == ctx->focus_subgraph;
      if (focus)
        ctx->layout_top_graph = 1;
      if (!layout_subgraph(n, ctx, run))
        return 0;
      if (focus)
        ctx->layout_top_graph = 0;
    }
    // Must follow layout_subgraph, which computes the box size that is swapped in here. A subgraph
    // that was already consistent enters with the box it kept.
    if (is_boxed_or_clustered(n))
      enter_box(n);
  }
  return 1;
}

// The largest value of a setting that makes coordinates (the bases,
// spacings and rasters). Positions are ints: with every such setting at most
// this, a drawing of up to about 30,000 nodes in a row or levels stays inside
// the int range, and the sums of two or three settings never overflow.
constexpr int max_coordinate_setting = 65536;

// Bounds one coordinate setting to [low, max_coordinate_setting], with a
// warning naming it.
void bound_coordinate_setting(int *value, int low, const char *name, plexa_context *ctx) {
  // With low 0, a value of 70000 becomes 65536 and -3 becomes 0. A low of INT_MIN leaves the lower
  // side open.
  const int bounded = *value > max_coordinate_setting ? max_coordinate_setting
                      : *value < low                  ? low
                                                      : *value;
  if (bounded == *value)
    return;
  report_message(ctx, PLEXA_MSG_WARNING, -1, "The value %d of %s is out of range; using %d.", *value,
                 name, bounded);
  *value = bounded;
}

// The settings the phases rely on, made consistent.
void consistent_settings(plexa_context *ctx) {
  // While a subgraph is laid out, top_graph holds a copy of that subgraph's settings, so these
  // rules apply to each graph separately.
  plexa_graph_attrib *g = ctx->top_graph;
  // The bases are the margins of the drawing: below 0 they would put nodes
  // outside the graph's measured size. Spacings and rasters below their
  // least useful value are raised by the phases themselves.
  const struct {
    int *value;
    int low;
    const char *name;
  } coordinate_settings[] = {
      {&g->xbase, 0, "xbase"},
      {&g->ybase, 0, "ybase"},
      {&g->xspace, INT_MIN, "xspace"},
      {&g->yspace, INT_MIN, "yspace"},
      {&g->xlspace, INT_MIN, "xlspace"},
      {&g->xraster, INT_MIN, "xraster"},
      {&g->yraster, INT_MIN, "yraster"},
      {&g->xlraster, INT_MIN, "xlraster"},
  };
  for (const auto &s : coordinate_settings)
    bound_coordinate_setting(s.value, s.low, s.name, ctx);
  if (g->pendel_max < g->pendel_min)
    g->pendel_max = g->pendel_min;
  if (g->rubber_max < g->rubber_min)
    g->rubber_max = g->rubber_min;
  if (g->cross_max < g->cross_min)
    g->cross_max = g->cross_min;
  // The order matters from here on, as each rule feeds the next: s_manhattan turns on manhattan,
  // that turns on the priority phase, and that turns on the straight phase.
  if (g->s_manhattan == 1)
    g->manhattan = 1;
  if (g->manhattan == 1 && g->priority_phase == 0)
    g->priority_phase = 1;
  if (g->priority_phase == 1 && g->straight_phase == 0)
    g->straight_phase = 1;
  // Covers a graph that asks for the straight phase alone. It has to come before the rubber limits
  // are cleared, because they depend on priority_phase.
  if (g->straight_phase == 1 && g->priority_phase == 0)
    g->priority_phase = 1;
  if (g->priority_phase == 1 || g->linear_segments == 1)
    g->rubber_min = g->rubber_max = 0;
  if (ctx->balance_repeats < 1)
    ctx->balance_repeats = 1;
  // Raised before the xraster rule below, which divides by it.
  if (g->xlraster < 1)
    g->xlraster = 1;
  if (g->xraster < 1)
    g->xraster = 1;
  // Levels are placed on multiples of yraster; a raster below 1 would divide
  // by zero there.
  if (g->yraster < 1)
    g->yraster = 1;
  // Every layout algorithm (not only the coordinate phase) spaces dummy nodes
  // by xlspace; a value below 1 takes the coordinate phase's replacement.
  if (g->xlspace < 1) {
    // An xspace of 20 gives 16 for splines and 10 otherwise. The least xs of 5 gives 4 or 2, so
    // the replacement is at least 1.
    const int xs = g->xspace < 5 ? 5 : g->xspace;
    g->xlspace = g->draw_as_spline == 1 ? xs * 4 / 5 : xs / 2;
  }
  // Makes xraster a multiple of xlraster by rounding down, but not to zero: 10 with an xlraster of
  // 4 becomes 8, while 3 with 4 would round to 0 and becomes 4.
  if (g->xraster % g->xlraster != 0) {
    int x = (g->xraster / g->xlraster) * g->xlraster;
    g->xraster = x < g->xlraster ? g->xlraster : x;
  }
}

// Boxes of clustered subgraphs, deepest first, around everything inside them.
void cluster_boxes(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  plexa_node *lists[3] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  // An inner cluster's box is wider than its contents, so it has to be final before the cluster
  // around it is measured; the other order would measure an outdated inner box.
  for (int d = ctx->max_nesting_depth; d >= 0; d--) {
    for (plexa_node *s = ctx->node_list; s; s = s->next) {
      if (!is_state(s, PLEXA_SUBGRAPH_CLUSTERED) || s->graph_attributes->nesting_depth != d)
        continue;
      long long min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
      for (plexa_node *list : lists)
        for (plexa_node *n = list; n; n = n->next) {
          if (!plexa_is_ancestor(n, s))
            continue;
          if (n->x_loc < min_x)
            min_x = n->x_loc;
          if (n->y_loc < min_y)
            min_y = n->y_loc;
          // Widened before the addition so that a node near the int limit cannot overflow the sum.
          if (static_cast<long long>(n->x_loc) + n->width > max_x)
            max_x = static_cast<long long>(n->x_loc) + n->width;
          if (static_cast<long long>(n->y_loc) + n->height > max_y)
            max_y = static_cast<long long>(n->y_loc) + n->height;
        }
      // The margin is added on the left and right but not above or below. Contents from x 100 to
      // 180 with an xlspace of 10 give an x_loc of 90 and a width of 100.
      s->x_loc = static_cast<int>(min_x - g->xlspace);
      s->y_loc = static_cast<int>(min_y);
      s->width = static_cast<int>((max_x - min_x) + 2LL * g->xlspace);
      s->height = static_cast<int>(max_y - min_y);
    }
  }
}

// The phases of one graph after its visible graph. *stopped is set when the
// observer's stop came before the end of the pipeline.
int run_phases(plexa_context *ctx, const run_state &run, bool *stopped) {
  plexa_graph_attrib *g = ctx->top_graph;
  if (stopped_before(run, PLEXA_STAGE_LEVELS)) {
    *stopped = true;
    return 1;
  }
  // Node positions are already given, so levels, crossings and coordinates are skipped and the
  // observer hears next of the edge stage.
  if (g->nodes_located == 1) {
    return plexa_prepare_nodes(ctx) && notify(run, ctx, PLEXA_STAGE_EDGES);
  }
  if (g->layoutalgorithm == PLEXA_LAYOUT_FORCEDIR)
    return plexa_forcedir_layout(ctx) && notify(run, ctx, PLEXA_STAGE_EDGES);
  if (!plexa_assign_levels(ctx) || !notify(run, ctx, PLEXA_STAGE_LEVELS))
    return 0;
  // A tree layout goes from the levels straight to the edges, so its observer gets no crossing or
  // coordinate stage.
  if (g->layoutalgorithm != PLEXA_LAYOUT_TREE) {
    if (stopped_before(run, PLEXA_STAGE_CROSSINGS)) {
      *stopped = true;
      return 1;
    }
    if (!plexa_reduce_crossings(ctx) || !plexa_reduce_crossings_free(ctx) ||
        !notify(run, ctx, PLEXA_STAGE_CROSSINGS))
      return 0;
    if (stopped_before(run, PLEXA_STAGE_COORDS)) {
      *stopped = true;
      return 1;
    }
    // The result is kept aside so that the phase's memory is released on failure too, before the
    // result is tested. The edge phase below follows the same pattern.
    int ok = plexa_assign_coordinates(ctx);
    plexa_assign_coordinates_free(ctx);
    if (!ok || !notify(run, ctx, PLEXA_STAGE_COORDS))
      return 0;
  }
  if (stopped_before(run, PLEXA_STAGE_EDGES)) {
    *stopped = true;
    return 1;
  }
  int ok = plexa_finish_edges(ctx);
  plexa_finish_edges_free(ctx);
  return ok && notify(run, ctx, PLEXA_STAGE_EDGES);
}

int layout_graph(plexa_context *ctx, const run_state &run, bool *stopped) {
  plexa_graph_attrib *g = ctx->top_graph;
  // The mark is set for the whole layout of this graph and taken off again at the end;
  // layout_subgraph sets it just around its edge partition.
  set_in_nodelist(ctx->node_list, 1);
  if (!plexa_prepare_visible_graph(ctx))
    return 0;
  consistent_settings(ctx);
  if (!notify(run, ctx, PLEXA_STAGE_VISIBLE))
    return 0;
  // A relayout asked for by now means that layout() will run another pass, so the phases are
  // skipped for this graph and its positions are left to that pass.
  if (!ctx->relayout_pending && !run_phases(ctx, run, stopped))
    return 0;
  cluster_boxes(ctx);
  set_in_nodelist(ctx->node_list, 0);
  plexa_cluster_reset(ctx->level_cell_pool);
  // A run stopped early must not mark the graph consistent, or a later run would skip the phases
  // still owed. Clearing prepared makes the drawing preparation run again on the new geometry.
  if (!*stopped && !stopped_before(run, PLEXA_STAGE_FULL)) {
    g->consistent = 1;
    g->prepared = 0;
  }
  return 1;
}

int layout_subgraph(plexa_node *s, plexa_context *ctx, const run_state &run) {
  plexa_graph_attrib *g = s->graph_attributes;
  // Nothing inside changed, so the stored box and inner positions are reused. Whoever changes a
  // subgraph has to clear this bit for the change to show.
  if (g->consistent)
    return 1;
  plexa_graph_attrib_reset_layout(g, ctx);
  // The partition below replaces the count for this subgraph, so it is restored at the end for the
  // next subgraph in the parent's list. After the focus subgraph the new count stays.
  int saved_edge_count = ctx->pass_edge_count;
  if (ctx->layout_top_graph) {
    ctx->node_list = g->node_list;
    ctx->node_list_tail = g->node_list_tail;
    ctx->hidden_nodes = g->hidden_nodes;
    if (ctx->has_nested_lists) {
      set_in_nodelist(ctx->node_list, 1);
      // The two numbers come from plexa_number_nesting and span the subgraph with everything
      // nested in it, so the numbering must have been done earlier in the pass.
      ctx->pass_edge_count = plexa_partition_subgraph_edges(ctx, s->visible_min, s->visible_max);
      set_in_nodelist(ctx->node_list, 0);
    }
  }
  if (!layout_nested(g->node_list, ctx, run))
    return 0;
  // Set again because the nested layouts have left the context pointing at the lists of an inner
  // subgraph.
  ctx->node_list = g->node_list;
  ctx->node_list_tail = g->node_list_tail;
  ctx->hidden_nodes = g->hidden_nodes;
  ctx->current_summary = s;
  bool stopped = false;
  if (ctx->layout_top_graph) {
    // layout_graph works on the context's top graph, so the record's settings are copied in first
    // and the resulting lists are taken back afterwards. Copying before layout_nested would not
    // do, as nested layouts overwrite the same top graph.
    plexa_graph_attrib_copy_to_top(g, ctx);
    if (!layout_graph(ctx, run, &stopped))
      return 0;
    plexa_graph_attrib_take_lists(g, ctx);
    // The extent is measured from 0, not from the leftmost node. A node at x 200 with a width of
    // 50 and an xbase of 20 gives a box width of 270.
    long long w = 0, h = 0;
    bool skip_clusters = g->layoutalgorithm == PLEXA_LAYOUT_TREE ||
                         g->layoutalgorithm == PLEXA_LAYOUT_FORCEDIR;
    plexa_node *lists[3] = {g->node_list, g->saved_layout_nodes, g->saved_dummy_nodes};
    for (int i = 0; i < 3; i++)
      for (plexa_node *n = lists[i]; n; n = n->next) {
        // For tree and force-directed layouts, cluster frames in the node and dummy lists do not
        // enlarge the box; the list of layout nodes is measured in full.
        if (skip_clusters && i != 1 && is_state(n, PLEXA_SUBGRAPH_CLUSTERED))
          continue;
        if (static_cast<long long>(n->x_loc) + n->width > w)
          w = static_cast<long long>(n->x_loc) + n->width;
        if (static_cast<long long>(n->y_loc) + n->height > h)
          h = static_cast<long long>(n->y_loc) + n->height;
      }
    const plexa_graph_attrib *t = ctx->top_graph;
    // In the sideways orientations the two base margins trade places: ybase goes to the width and
    // xbase to the height.
    bool sideways = t->orientation == PLEXA_ORIENT_LEFT_TO_RIGHT ||
                    t->orientation == PLEXA_ORIENT_RIGHT_TO_LEFT ||
                    t->orientation == PLEXA_ORIENT_ROTATE_90;
    g->box_width = static_cast<int>(w + (sideways ? t->ybase : t->xbase));
    g->box_height = static_cast<int>(h + (sideways ? t->xbase : t->ybase));
  }
  // Must come after the measuring above, which needs the children at box size. It also runs when
  // this graph was not laid out itself, because layout_nested let them enter regardless.
  for (plexa_node *n = g->node_list; n; n = n->next)
    if (is_boxed_or_clustered(n))
      leave_box(n);
  if (s != ctx->focus_subgraph)
    ctx->pass_edge_count = saved_edge_count;
  if (!stopped && !stopped_before(run, PLEXA_STAGE_FULL)) {
    g->consistent = 1;
    g->prepared = 0;
  }
  return 1;
}

// Steps 5 to 15 of a pass: everything between fold execution and the end.
int lay_out_pass(plexa_context *ctx, const run_state &run) {
  int n = plexa_count_layouts(ctx->node_list, ctx);
  if (!plexa_progress(ctx, PLEXA_PHASE_GRAPHS, n))
    return 0;
  int counter = 0;
  // Numbered before any layout of the pass, since layout_subgraph uses both the flag and the
  // number ranges.
  ctx->has_nested_lists = plexa_number_nesting(ctx->node_list, &counter);
  // From here to plexa_to_absolute, the contents of a boxed subgraph count from the corner of its
  // box, so a box can be moved without touching what is in it.
  plexa_to_relative(ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes, 0, 0);

  // Nested layouts overwrite the context's lists and top graph settings. Both are saved here and
  // put back before the result is tested, so the context has its own lists again even after a
  // failure.
  plexa_node *list = ctx->node_list, *tail = ctx->node_list_tail, *hidden = ctx->hidden_nodes;
  plexa_graph_attrib settings{};
  plexa_graph_attrib_copy_from_top(&settings, ctx);
  int ok = layout_nested(list, ctx, run);
  ctx->node_list = list;
  ctx->node_list_tail = tail;
  ctx->hidden_nodes = hidden;
  ctx->current_summary = nullptr;
  plexa_graph_attrib_copy_to_top(&settings, ctx);
  if (!ok)
    return 0;

  // Still 0 when there is a focus subgraph: its layout has then been done inside layout_nested and
  // the graph around it is left as it was.
  if (ctx->layout_top_graph) {
    bool stopped = false;
    if (!layout_graph(ctx, run, &stopped))
      return 0;
  }
  // Must precede plexa_to_absolute, which takes the box places from the records as offsets for the
  // contents; leave_box is what writes them there.
  for (plexa_node *m = ctx->node_list; m; m = m->next)
    if (is_boxed_or_clustered(m))
      leave_box(m);
  plexa_to_absolute(ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes, 0, 0);
  return 1;
}

void set_visibility_flags(plexa_context *ctx) {
  ctx->some_info_shown = 0;
  plexa_cluster *pool = ctx->node_pool;
  int count = plexa_cluster_count(pool, 0);
  // Walks the node pool instead of the lists, so nodes that are in none of the current lists get
  // their flags too. Slots without a live node are skipped.
  for (int i = 0; i < count; i++) {
    auto *n = static_cast<plexa_node *>(plexa_cluster_is_live(pool, i));
    if (!n)
      continue;
    n->visible_edge = plexa_test_visible_edge(n, ctx) ? 1 : 0;
    n->visible_fold = plexa_test_visible_fold(n, ctx) ? 1 : 0;
    // One flag for the whole graph: a single node that passes both visibility tests and has a
    // non-empty info text sets it, and the later nodes are then not searched.
    if (!ctx->some_info_shown && n->hidden == 0 && n->visible_edge && n->visible_fold &&
        n->node_attributes) {
      for (const char *info : n->node_attributes->info)
        if (info && info[0])
          ctx->some_info_shown = 1;
    }
  }
}

int prepare_drawing(plexa_context *ctx) {
  // With a focus subgraph, its own lists and record are prepared in place of the context's; the
  // prepared bit and the wrapped flag are kept in the record that was used.
  plexa_node *f = ctx->focus_subgraph;
  if (f && f->graph_attributes) {
    plexa_graph_attrib *g = f->graph_attributes;
    if (g->prepared)
      return 1;
    g->prepared = 1;
    int wrapped = 0;
    if (!plexa_prepare_drawing(&g->node_list, &g->node_list_tail, g->saved_dummy_nodes, &wrapped,
                               g, ctx))
      return 0;
    g->has_wrapped_nodes = wrapped ? 1 : 0;
    return 1;
  }
  plexa_graph_attrib *g = ctx->top_graph;
  if (g->prepared)
    return 1;
  g->prepared = 1;
  int wrapped = 0;
  if (!plexa_prepare_drawing(&ctx->node_list, &ctx->node_list_tail, ctx->dummy_nodes, &wrapped, g,
                             ctx))
    return 0;
  ctx->has_wrapped_nodes = wrapped;
  return 1;
}

// Reverses the start lists of the folding records and the order of the
// records, so that they are worked in the order the GDL text gave them.
void reverse_folding_records(plexa_context *ctx) {
  // Works in place, so a second call would restore the old order. That is why it is called ahead
  // of the pass loop and not inside it.
  int count = plexa_vfolding_size(ctx->foldings);
  for (int i = 0; i < count; i++) {
    plexa_folding_t *r = plexa_vfolding_get_ptr(ctx->foldings, i);
    plexa_node_list *reversed = nullptr;
    for (plexa_node_list *c = r->start_nodes; c;) {
      plexa_node_list *next = c->next;
      c->next = reversed;
      reversed = c;
      c = next;
    }
    r->start_nodes = reversed;
  }
  // Swaps from both ends inward: of five records, 0 and 4 then 1 and 3 change places and 2 stays.
  // An empty vector gives j = -1 and no swap.
  for (int i = 0, j = count - 1; i < j; i++, j--)
    plexa_vfolding_swap(ctx->foldings, i, j);
}

int layout(plexa_context *ctx, const run_state &run) {
  ctx->layout_done = 0;
  reverse_folding_records(ctx);
  // Makes the loop run at least once. Each pass clears it first, and it has to be set again during
  // the pass for another one to follow.
  ctx->relayout_pending = 1;
  plexa_vnode_tp_clear(ctx->next_fold_requests);
  plexa_vnode_tp_clear(ctx->next_box_requests);
  ctx->previous_graph_width = ctx->graph_width;
  ctx->previous_graph_height = ctx->graph_height;
  // Taken once ahead of the passes, so the old geometry is that from before this run however many
  // passes follow.
  plexa_save_old_geometry(ctx->node_list, ctx);

  while (ctx->relayout_pending) {
    plexa_time_limit_start(ctx->time_limit, ctx);
    ctx->relayout_pending = 0;
    // Requests collected during the last pass become the current ones by exchanging the vectors.
    // In the first pass the next vectors have just been cleared, so the requests already in place
    // are used.
    if (plexa_vnode_tp_size(ctx->next_fold_requests) > 0) {
      plexa_vnode_tp_t *t = ctx->fold_requests;
      ctx->fold_requests = ctx->next_fold_requests;
      ctx->next_fold_requests = t;
    }
    if (plexa_vnode_tp_size(ctx->next_box_requests) > 0) {
      plexa_vnode_tp_t *t = ctx->box_requests;
      ctx->box_requests = ctx->next_box_requests;
      ctx->next_box_requests = t;
    }
    // Has to come after the exchange: a next vector that was swapped now holds the requests of the
    // previous pass, which must not come back.
    plexa_vnode_tp_clear(ctx->next_fold_requests);
    plexa_vnode_tp_clear(ctx->next_box_requests);
    plexa_reset_layout_nodes(ctx);
    ctx->layout_top_graph = ctx->focus_subgraph ? 0 : 1;
    ctx->pass_edge_count = plexa_vedge_tp_size(ctx->edges);
    if (!notify(run, ctx, PLEXA_STAGE_PASS))
      return 0;

    // A changed subgraph can change the size of its box, so the subgraph around it has to be laid
    // out again as well. The first node's frame_root leads to the subgraph, and that one's
    // frame_root to its surroundings; an empty subgraph has no node to start from and is passed
    // over.
    if (ctx->relayout_all == 0) {
      for (plexa_graph_attrib *g = ctx->graph_records; g; g = g->next_record)
        if (g->node_list && !g->consistent && g->node_list->frame_root)
          plexa_subgraph_invalidate(g->node_list->frame_root->frame_root);
    } else {
      for (plexa_graph_attrib *g = ctx->graph_records; g; g = g->next_record)
        g->consistent = 0;
      // Good for one pass: further passes of the same run redo just what has become inconsistent.
      ctx->relayout_all = 0;
    }

    // Folding comes first because it decides which nodes and subgraph states the layout will see.
    if (!plexa_perform_folding(ctx) || !notify(run, ctx, PLEXA_STAGE_FOLD))
      return 0;
    if (!stopped_before(run, PLEXA_STAGE_VISIBLE) && !lay_out_pass(ctx, run))
      return 0;
    if (!stopped_before(run, PLEXA_STAGE_VISIBLE))
      plexa_report_unused_regions(ctx);
    plexa_clear_fold_requests(ctx);
    plexa_time_limit_start(0, ctx);
  }
  plexa_cluster_reset(ctx->level_cell_pool);
  if (!plexa_progress(ctx, PLEXA_PHASE_DONE, -1))
    return 0;
  set_visibility_flags(ctx);
  // A run stopped early succeeds but leaves layout_done at 0, which tells it apart from a complete
  // layout.
  if (stopped_before(run, PLEXA_STAGE_FULL))
    return 1;
  if (!prepare_drawing(ctx) || !notify(run, ctx, PLEXA_STAGE_FULL))
    return 0;
  if (!layout_finished_hook(ctx))
    return 0;
  ctx->layout_done = 1;
  return 1;
}

const plexa_layout_observer full_layout = {PLEXA_STAGE_FULL, nullptr, nullptr};

} // namespace

int plexa_layout(plexa_context *ctx) { return plexa_layout_observed(ctx, nullptr); }

int plexa_layout_observed(plexa_context *ctx, const plexa_layout_observer *observer) {
  if (!observer)
    observer = &full_layout;
  run_state run{observer, observer->stop};
  return layout(ctx, run);
}

// Lays out the graph the context holds at the moment, without folding, nested subgraphs or further
// passes; the caller sets up the context's lists and top graph first.
int plexa_layout_graph(plexa_context *ctx) {
  run_state run{&full_layout, PLEXA_STAGE_FULL};
  bool stopped = false;
  return layout_graph(ctx, run, &stopped);
}

// Returns 1 at once for a consistent subgraph. Otherwise it leaves the context's lists and top
// graph changed, so a caller that needs them saves them, as lay_out_pass does.
int plexa_layout_subgraph(plexa_node *summary, plexa_context *ctx) {
  run_state run{&full_layout, PLEXA_STAGE_FULL};
  return layout_subgraph(summary, ctx, run);
}

void plexa_save_old_geometry(plexa_node *first, plexa_context *ctx) {
  for (plexa_node *n = first; n; n = n->next) {
    if (is_boxed_or_clustered(n)) {
      // Between layouts the box is described by the record and not by the summary node, so the
      // record's values are saved. The contents of a cluster are in the same list and are met by
      // this loop, so recursion is needed for boxed ones alone.
      plexa_graph_attrib *g = n->graph_attributes;
      g->old_box_x = g->box_x;
      g->old_box_y = g->box_y;
      g->old_box_width = g->box_width;
      g->old_box_height = g->box_height;
      if (is_state(n, PLEXA_SUBGRAPH_BOXED))
        plexa_save_old_geometry(g->node_list, ctx);
      continue;
    }
    n->old_x_loc = n->x_loc;
    n->old_y_loc = n->y_loc;
    n->old_width = n->width;
    n->old_height = n->height;
  }
}

int plexa_count_layouts(plexa_node *first, plexa_context *ctx) {
  // Follows the same focus rule as layout_nested, so that the progress total matches the layouts
  // to come. Two changed boxed subgraphs without further nesting give 3 with the top graph; with
  // the focus on one of them the count is 1.
  int count = 0;
  int top = ctx->layout_top_graph;
  for (plexa_node *n = first; n; n = n->next) {
    if (!is_state(n, PLEXA_SUBGRAPH_BOXED) || n->graph_attributes->consistent)
      continue;
    bool focus = n == ctx->focus_subgraph;
    if (focus)
      ctx->layout_top_graph = 1;
    count += plexa_count_layouts(n->graph_attributes->node_list, ctx);
    if (focus)
      ctx->layout_top_graph = 0;
  }
  if (ctx->layout_top_graph)
    count++;
  ctx->layout_top_graph = top;
  return count;
}

int plexa_number_nesting(plexa_node *first, int *counter) {
  int nested = 0;
  for (plexa_node *n = first; n; n = n->next) {
    // A node's range covers the numbers of everything inside it. For a list a, S holding b and c,
    // then d, counted from 0: a is 0 to 0, S is 1 to 4, b is 2, c is 3 and d is 5. Whether a node
    // lies in S is then a comparison of numbers.
    n->visible_min = *counter;
    if (n->graph_attributes && n->graph_attributes->node_list) {
      *counter += 1;
      plexa_number_nesting(n->graph_attributes->node_list, counter);
      nested = 1;
    }
    n->visible_max = *counter;
    *counter += 1;
  }
  return nested;
}

void plexa_node_translate(plexa_node *node, int dx, int dy) {
  node->x_loc += dx;
  node->y_loc += dy;
  auto move = [dx, dy](plexa_edge *e) {
    e->start_x_loc += dx;
    e->start_y_loc += dy;
    e->end_x_loc += dx;
    e->end_y_loc += dy;
    e->anchor_x_loc += dx;
    e->anchor_y_loc += dy;
    e->bend_top_x_loc += dx;
    e->bend_top_y_loc += dy;
    e->bend_bot_x_loc += dx;
    e->bend_bot_y_loc += dy;
  };
  // Edges move with the node whose pred list they are in. Going through succ as well would move an
  // edge twice when both of its nodes are shifted.
  for (plexa_adjacency_edge *c = node->pred; c; c = c->next)
    move(c->edge);
  if (plexa_connection *k = node->connection) {
    // Edges to the left and right neighbours follow the same rule: one that ends at the neighbour
    // is not moved with this node.
    if (k->left_edge && k->left_edge->end != k->left_node)
      move(k->left_edge);
    if (k->right_edge && k->right_edge->end != k->right_node)
      move(k->right_edge);
  }
}

void plexa_to_relative(plexa_node *list, plexa_node *layout_list, plexa_node *dummy_list, int dx,
                       int dy) {
  for (plexa_node *l : {list, layout_list, dummy_list})
    for (plexa_node *n = l; n; n = n->next)
      plexa_node_translate(n, -dx, -dy);
  for (plexa_node *n = list; n; n = n->next) {
    plexa_graph_attrib *g = n->graph_attributes;
    if (is_state(n, PLEXA_SUBGRAPH_CLUSTERED)) {
      g->box_x -= dx;
      g->box_y -= dy;
    } else if (is_state(n, PLEXA_SUBGRAPH_BOXED)) {
      // The contents are shifted by the box's absolute place, so the recursion must come before
      // box_x and box_y are made relative. With S at 100, T in S at 130 and a node in T at 150,
      // the node becomes 20 and T becomes 30.
      plexa_to_relative(g->node_list, g->saved_layout_nodes, g->saved_dummy_nodes, g->box_x,
                        g->box_y);
      g->box_x -= dx;
      g->box_y -= dy;
    }
  }
}

void plexa_to_absolute(plexa_node *list, plexa_node *layout_list, plexa_node *dummy_list, int dx,
                       int dy) {
  for (plexa_node *l : {list, layout_list, dummy_list})
    for (plexa_node *n = l; n; n = n->next)
      plexa_node_translate(n, dx, dy);
  for (plexa_node *n = list; n; n = n->next) {
    plexa_graph_attrib *g = n->graph_attributes;
    if (is_state(n, PLEXA_SUBGRAPH_CLUSTERED)) {
      g->box_x += dx;
      g->box_y += dy;
    } else if (is_state(n, PLEXA_SUBGRAPH_BOXED)) {
      // The reverse order of plexa_to_relative: the box becomes absolute first and is then the
      // offset for its contents. T at 30 within S at 100 becomes 130, and its node at 20 becomes
      // 150.
      g->box_x += dx;
      g->box_y += dy;
      plexa_to_absolute(g->node_list, g->saved_layout_nodes, g->saved_dummy_nodes, g->box_x,
                        g->box_y);
    }
  }
}

int plexa_test_visible_edge(plexa_node *node, plexa_context *ctx) {
  // hide_singles is taken from the innermost subgraph around the node, or from the top graph when
  // the node has none.
  const plexa_graph_attrib *g = node->frame_root && node->frame_root->graph_attributes
                                    ? node->frame_root->graph_attributes
                                    : ctx->top_graph;
  return plexa_node_has_visible_edges(node, g->hide_singles, ctx);
}

int plexa_node_has_visible_edges(plexa_node *node, int hide_singles, plexa_context *ctx) {
  if (is_state(node, PLEXA_SUBGRAPH_CLUSTERED))
    return 1;
  if (node->pred || node->succ)
    return 1;
  // Reached by nodes without laid out edges. A boxed subgraph is exempt from hide_singles but
  // still has to pass the edge class test below.
  if (!is_state(node, PLEXA_SUBGRAPH_BOXED) && hide_singles)
    return 0;
  // A node that has no edges at all stays visible, whereas one whose edges all belong to hidden
  // classes does not.
  if (node->edge_source_list_length == 0 && node->edge_target_list_length == 0)
    return 1;
  for (const plexa_edge *e = node->edge_source_list; e; e = e->source_sibling)
    if (!plexa_edge_class_hidden(e, ctx))
      return 1;
  for (const plexa_edge *e = node->edge_target_list; e; e = e->target_sibling)
    if (!plexa_edge_class_hidden(e, ctx))
      return 1;
  return 0;
}

int plexa_test_visible_fold(plexa_node *node, plexa_context *ctx) {
  if (!node)
    return 0;
  // The focus test comes first, so a focus subgraph that is itself folded still shows its
  // contents.
  for (plexa_node *n = node; n; n = n->root) {
    if (n == ctx->focus_subgraph)
      return 1;
    // The node itself is exempt: the summary of a folded subgraph is drawn, and what lies inside
    // it is not.
    if (n != node && is_state(n, PLEXA_SUBGRAPH_FOLDED))
      return 0;
  }
  // The walk ended at the top without meeting the focus, so the node is visible just when no focus
  // is set.
  return ctx->focus_subgraph ? 0 : 1;
}
