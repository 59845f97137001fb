// Edge picking: the measuring walk over a graph's lists and the candidates.

#include "query/edge_pick.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gdl/context.h"
#include "query/edge_geometry.h"
#include "query/node_hit.h"

namespace {

// Finds the edges near a pointer by replaying the drawing of the graph into a sink that measures
// instead of painting. plexa_edges_at_point sets up probe, search box and sink, and measure_lists
// sends the chains of the node lists through plexa_walk_edge, descending into boxed subgraphs. The
// sink keeps the smallest accepted distance under the chain's start piece in result_map, and the
// entries are then sorted into the result. The map lives on between calls, so plexa_pick_distance
// answers for the latest query.
plexa_medge_tp_float_t *result_map = nullptr;

// Measures what the walk hands out against the query point and keeps, per
// piece, the smallest accepted distance.
class pick_sink : public plexa_edge_walk_sink {
public:
  float qx = 0, qy = 0;  // the pointer, view pixels
  float radius = 4.0f;   // acceptance distance, view pixels
  float threshold = 0;   // 0.55 x the drawn line width of the current chain
  plexa_edge *current = nullptr;

  // Accepts a distance within the radius or within the half width of a thick line: a pen 20 wide
  // has threshold 11, so 9 counts even with a radius of 4. The test is written negated so that a
  // NaN distance is refused as well. A negative stored value means the piece has no entry yet.
  void offer(float d) {
    if (!current || !(d <= radius || d <= threshold))
      return;
    const float stored = plexa_medge_tp_float_get(result_map, current);
    if (stored < 0 || stored > d)
      plexa_medge_tp_float_set(result_map, current, d);
  }

  void move_to(float x, float y) override {
    cx = x;
    cy = y;
  }
  void line_to(float x, float y) override {
    offer(plexa_point_segment_distance(qx, qy, cx, cy, x, y));
    cx = x;
    cy = y;
  }
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    offer(plexa_point_bezier_distance(qx, qy, cx, cy, c1x, c1y, c2x, c2y, x, y));
    cx = x;
    cy = y;
  }
  // Follows pen changes within a chain; measure_chain supplies the value that holds before the
  // first one.
  void pen(float w, float) override { threshold = 0.55f * w; }
  // xs, ys: wing 1, tip, wing 2.
  void arrowhead(int which, int, plexa_color, const float *xs, const float *ys) override {
    // Measures the two sides that meet at the tip, not the base between the wings.
    offer(plexa_point_segment_distance(qx, qy, xs[0], ys[0], xs[1], ys[1]));
    offer(plexa_point_segment_distance(qx, qy, xs[1], ys[1], xs[2], ys[2]));
    const bool pending = which == PLEXA_WALK_TARGET_ARROW || which == PLEXA_WALK_SOURCE_ARROW;
    // Written straight to the map, past offer, so a click inside the head ranks as a direct hit.
    if (pending && current && plexa_point_in_polygon(qx, qy, 3, xs, ys))
      plexa_medge_tp_float_set(result_map, current, 0.0f);
  }
  void label_box(const plexa_edge *, float x, float y, float w, float h) override {
    const float z = zoom;
    // Being inside the label is worth just under the radius: with radius 4 it offers 3.99, which
    // is accepted but loses to a line that passes closer.
    if (qx > x * z && qx < (x + w) * z && qy > y * z && qy < (y + h) * z)
      offer(radius - 0.01f);
  }
  float zoom = 1.0f;

private:
  float cx = 0, cy = 0;
};

struct pick_run {
  plexa_edge_probe *probe;
  pick_sink sink;
  plexa_context *ctx;
  float zoom;
};

bool drawn(const plexa_edge *e) { return e && e->is_invisible != PLEXA_EDGE_NOT_DRAWN; }

void measure_chain(pick_run &run, plexa_node *node, plexa_edge *e,
                   const plexa_graph_attrib *graph) {
  // Must be set before the walk, since the sink books what it measures under current and would
  // credit the previous chain otherwise.
  run.sink.current = e;
  // Lines count as at least one pixel wide, so the threshold starts at 0.55; thickness 2 at zoom
  // 10 gives 11.
  run.sink.threshold = 0.55f * std::fmax(1.0f, e->thickness * run.zoom);
  plexa_walk_edge(&run.probe->walk, &run.sink, node, e, graph, run.ctx);
}

// The chains that start at the node, as the renderer draws them; answers the
// last piece measured from it (NULL when none).
plexa_edge *measure_node_edges(pick_run &run, plexa_node *node, const plexa_graph_attrib *graph) {
  plexa_edge *last = nullptr;
  // A reversed edge starts at the node that lists it in pred, an ordinary one at the node that
  // lists it in succ, so the two loops together pick the chains leaving this node.
  for (plexa_adjacency_edge *a = node->pred; a; a = a->next)
    if (drawn(a->edge) && a->edge->edge_type == 'R')
      measure_chain(run, node, last = a->edge, graph);
  for (plexa_adjacency_edge *a = node->succ; a; a = a->next)
    if (drawn(a->edge) && a->edge->edge_type != 'R')
      measure_chain(run, node, last = a->edge, graph);
  if (const plexa_connection *c = node->connection) {
    // Measured from this node when the edge ends at the neighbour. Neighbours that are anchor
    // dummies are left out here; dummies get their own turn in measure_lists.
    if (drawn(c->left_edge) && c->left_node && c->left_edge->end == c->left_node &&
        !c->left_node->anchor_dummy)
      measure_chain(run, node, last = c->left_edge, graph);
    if (drawn(c->right_edge) && c->right_node && c->right_edge->end == c->right_node &&
        !c->right_node->anchor_dummy)
      measure_chain(run, node, last = c->right_edge, graph);
  }
  return last;
}

bool point_inside_scaled(const pick_run &run, int x, int y, int w, int h) {
  const float z = run.zoom;
  const float qx = run.sink.qx, qy = run.sink.qy;
  return qx > x * z && qx < (x + w) * z && qy > y * z && qy < (y + h) * z;
}

void measure_lists(pick_run &run, plexa_node *nodes, plexa_node *layout_nodes,
                   plexa_node *dummies, const plexa_graph_attrib *graph);

void measure_frame(pick_run &run, plexa_node *n) {
  const plexa_graph_attrib *g = n->graph_attributes;
  if (!g || g->state != PLEXA_SUBGRAPH_BOXED)
    return;
  if (!plexa_search_box_overlaps(run.probe, g->box_x, g->box_y, g->box_width, g->box_height))
    return;
  // A frame of 8 view pixels or less in either direction is not entered: 40 units at zoom 0.2 make
  // 8 and are passed over.
  if (g->box_width * run.zoom > 8.0f && g->box_height * run.zoom > 8.0f)
    measure_lists(run, g->node_list, g->saved_layout_nodes, g->saved_dummy_nodes, g);
}

void measure_lists(pick_run &run, plexa_node *nodes, plexa_node *layout_nodes,
                   plexa_node *dummies, const plexa_graph_attrib *graph) {
  for (plexa_node *n = nodes; n; n = n->next)
    measure_node_edges(run, n, graph);
  for (plexa_node *n = layout_nodes; n; n = n->next) {
    plexa_edge *own = measure_node_edges(run, n, graph);
    // A click in a label node picks its own edge; a label node whose piece is
    // not drawn offers nothing.
    if (own && plexa_search_box_overlaps(run.probe, n->x_loc, n->y_loc, n->width, n->height) &&
        point_inside_scaled(run, n->x_loc, n->y_loc, n->width, n->height)) {
      run.sink.current = own;
      run.sink.offer(run.sink.radius - 0.01f);
    }
  }
  // Plain chain dummies are skipped because edges run through them; chains can begin at anchor
  // dummies and cluster ends.
  for (plexa_node *n = dummies; n; n = n->next)
    if (n->anchor_dummy || n->cluster_end)
      measure_node_edges(run, n, graph);
  for (plexa_node *n = nodes; n; n = n->next)
    if (n->width > 0 || n->graph_attributes)
      measure_frame(run, n);
  for (plexa_node *n = layout_nodes; n; n = n->next)
    if (n->width > 0 || n->graph_attributes)
      measure_frame(run, n);
}

} // namespace

plexa_vedge_tp_t *plexa_edges_at_point(float x, float y, int divide, float zoom,
                                       plexa_context *ctx) {
  if (!result_map) {
    result_map = plexa_medge_tp_float_new_zero(-1.0f);
    if (!result_map)
      return nullptr;
  }
  // Cleared before the arguments are checked, so that after a refused call plexa_pick_distance
  // does not answer from an older query.
  plexa_medge_tp_float_clear(result_map);
  // The negated comparison turns away a NaN zoom too.
  if (!ctx || !(zoom > 0.0f))
    return nullptr;

  pick_run run{plexa_pick_probe(), pick_sink{}, ctx, zoom};
  plexa_probe_begin(run.probe, zoom);
  plexa_edge_walk &w = run.probe->walk;
  // With divide set the point is in view pixels and the box is brought to graph units; otherwise
  // it is the other way round. At zoom 2 and x = 101 the box spans 50 to 51 and the pointer stays
  // at 101; without divide, x = 50.5 puts the pointer at 101 as well.
  if (divide) {
    w.box_left = static_cast<int>(std::floor(x / zoom));
    w.box_top = static_cast<int>(std::floor(y / zoom));
    w.box_right = static_cast<int>(std::ceil(x / zoom));
    w.box_bottom = static_cast<int>(std::ceil(y / zoom));
    run.sink.qx = x;
    run.sink.qy = y;
  } else {
    w.box_left = w.box_right = static_cast<int>(std::lrint(x));
    w.box_top = w.box_bottom = static_cast<int>(std::lrint(y));
    run.sink.qx = x * zoom;
    run.sink.qy = y * zoom;
  }
  // A margin of 5 graph units, so that pieces passing close to the point still overlap the box.
  w.box_left -= 5;
  w.box_right += 5;
  w.box_top -= 5;
  w.box_bottom += 5;
  // 4 / zoom held between 0.5 and 4: zoom 2 gives 2, zoom 0.5 would give 8 and is held at 4, zoom
  // 16 would give 0.25 and is raised to 0.5.
  run.sink.radius = std::fmax(std::fmin(4.0f / zoom, 4.0f), 0.5f);
  run.sink.zoom = zoom;

  if (ctx->layout_done) {
    // With a focused subgraph its lists alone are searched, so edges outside it cannot be picked.
    if (ctx->focus_subgraph && ctx->focus_subgraph->graph_attributes) {
      const plexa_graph_attrib *g = ctx->focus_subgraph->graph_attributes;
      measure_lists(run, g->node_list, g->saved_layout_nodes, g->saved_dummy_nodes, g);
    } else {
      measure_lists(run, ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes, ctx->top_graph);
    }
  }

  const int count = plexa_medge_tp_float_size(result_map);
  if (count == 0)
    return nullptr;
  plexa_pick_candidate *candidates =
      static_cast<plexa_pick_candidate *>(malloc(sizeof(plexa_pick_candidate) * count));
  if (!candidates)
    return nullptr;
  int k = 0;
  vakta_map_iter<plexa_medge_tp_float_t> it;
  plexa_edge *key = nullptr;
  float value = 0;
  plexa_medge_tp_float_iter_init(result_map, &it);
  while (k < count && plexa_medge_tp_float_iter_next(result_map, &it, &key, &value)) {
    // The index records the order in which the map hands out its entries, which settles near ties
    // in the comparator.
    candidates[k] = plexa_pick_candidate{key, value, k};
    k++;
  }
  // The comparator's tolerance makes it no strict weak order: stable merge
  // sort only.
  vakta_merge_sort(candidates, k, static_cast<int>(sizeof(plexa_pick_candidate)),
                   plexa_pick_candidate_compare);
  plexa_vedge_tp_t *out = plexa_vedge_tp_new(k);
  for (int i = 0; out && i < k; ++i)
    if (plexa_vedge_tp_append(out, candidates[i].edge) != VAKTA_OK) {
      plexa_vedge_tp_delete(out);
      // Clearing out also ends the loop, and control still reaches the free below.
      out = nullptr;
    }
  free(candidates);
  return out;
}

float plexa_pick_distance(const plexa_edge *piece) {
  if (!result_map)
    return -1.0f;
  // The key is the piece a chain was measured from, as returned by plexa_edges_at_point; asking
  // with a later piece of the same chain does not find its entry. The cast serves the map's key
  // type, and the piece is not changed here.
  return plexa_medge_tp_float_get(result_map, const_cast<plexa_edge *>(piece));
}
