// Paint order (clustered frames, wrap bands, edges, nodes), the wrap pass's
// node bands, and the drawing of one highlighted edge for the selection.

#include <cmath>

#include "view/render/render_internal.h"

// Paints a graph from back to front, so that each step may cover the one before: leading clustered
// frames, wrap bands, edges, then nodes. A wrap band is a wide outline around the node in its wrap
// root's colour, followed by the bands of its edges, which the library walk draws. A single
// highlighted edge uses the same edge and node drawing, with overrides placed in the shared walk
// state for the time of the call and taken out again before its end nodes are redrawn.
void render_wrapped_node(render_state &st, plexa_node *node, const plexa_graph_attrib *graph,
                         plexa_context *ctx, float scale) {
  if (!node->wrap_root)
    return;
  render_set_stroke_color(st, node->wrap_root->color, RENDER_ROLE_BAND);
  // Dummy, hidden and zero-width nodes get no outline, but their edge bands are still walked
  // below.
  if (!node->dummy_node && !node->hidden && node->width >= 1) {
    const plexa_graph_attrib *ga = node->graph_attributes;
    int x, y, w, h, kind, roundness;
    // A boxed or clustered subgraph shows its frame, so the band follows the frame's box as a
    // plain rectangle and ignores the node's own shape.
    if (ga && (ga->state == PLEXA_SUBGRAPH_BOXED || ga->state == PLEXA_SUBGRAPH_CLUSTERED)) {
      x = ga->box_x, y = ga->box_y, w = ga->box_width, h = ga->box_height;
      kind = PLEXA_SHAPE_BOX;
      roundness = 0;
    } else {
      x = node->x_loc, y = node->y_loc, w = node->width, h = node->height;
      kind = node->shape.kind;
      roundness = node->shape.roundness;
    }
    // The test allows a margin of 7 units on each side: x 100 with width 50 counts as 93 to 156.
    bool rejected = x - 7 > clip_right(st) || x + w + 6 < clip_left(st) ||
                    y - 7 > clip_bottom(st) || y + h + 6 < clip_top(st);
    // Bands too thin to tell from a line are left out. With snapping and a minimum width of 1,
    // scale 0.25 gives 1.75, rounded to 2, and draws; scale 0.2 gives 1.4, rounded to 1, and does
    // not.
    float pw = render_round(st, 7 * scale);
    if (!rejected && pw >= 2 * st.policy.min_line_width && (float)w * scale > 0.5f &&
        (float)h * scale > 0.5f && kind <= 10) {
      float X = render_round(st, (float)x * scale), Y = render_round(st, (float)y * scale);
      float W = render_round(st, (float)w * scale), H = render_round(st, (float)h * scale);
      st.out->set_line_width(pw);
      if (kind == PLEXA_SHAPE_BOX) {
        st.out->stroke_rect(X, Y, W, H);
      } else if (render_outline_path(st, kind, graph ? graph->orientation : 0, X, Y, W, H,
                                     (float)roundness * scale, pw / 2, 0)) {
        st.out->stroke_path();
      }
    }
  }
  render_walk_rule(st, scale);
  render_walk_sink sink(st, ctx, scale);
  plexa_walk_wrapped_node_edges(&st.walk, &sink, node, graph, ctx);
}

// Chooses the nodes of list three that take part. The wrap pass and the edge pass must use the
// same test, or bands and edges would no longer match.
static bool starts_drawn_edges(const plexa_node *n) { return n->anchor_dummy || n->cluster_end; }

static bool is_clustered_frame(const plexa_node *n) {
  return n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_CLUSTERED;
}

void render_graph_lists(render_state &st, plexa_node *list_one, plexa_node *list_two,
                        plexa_node *list_three, float scale, int wrap_pass,
                        const plexa_graph_attrib *graph, plexa_context *ctx) {
  plexa_node *rest = list_one;
  // Only the unbroken run of clustered frames at the head is drawn here, beneath everything else.
  // The loop leaves rest at the first other node, so the node pass does not draw these frames
  // again over their contents.
  for (; rest && is_clustered_frame(rest); rest = rest->next)
    render_node(st, rest, graph, ctx, scale);
  if (wrap_pass) {
    for (plexa_node *n = list_one; n; n = n->next)
      if (n->wrap_root)
        render_wrapped_node(st, n, graph, ctx, scale);
    for (plexa_node *n = list_two; n; n = n->next)
      if (n->wrap_root)
        render_wrapped_node(st, n, graph, ctx, scale);
    for (plexa_node *n = list_three; n; n = n->next)
      if (n->wrap_root && starts_drawn_edges(n))
        render_wrapped_node(st, n, graph, ctx, scale);
  }
  // Starts from list_one and not from rest, because the frames already drawn may have edges too.
  for (plexa_node *n = list_one; n; n = n->next)
    render_node_edges(st, n, graph, ctx, scale);
  for (plexa_node *n = list_two; n; n = n->next)
    render_node_edges(st, n, graph, ctx, scale);
  for (plexa_node *n = list_three; n; n = n->next)
    if (starts_drawn_edges(n))
      render_node_edges(st, n, graph, ctx, scale);
  for (plexa_node *n = rest; n; n = n->next)
    render_node(st, n, graph, ctx, scale);
  // A node of list two without width is drawn only if it carries graph attributes. List three
  // gives edges and bands but no nodes.
  for (plexa_node *n = list_two; n; n = n->next)
    if (n->width > 0 || n->graph_attributes)
      render_node(st, n, graph, ctx, scale);
}

void render_highlighted_edge(render_state &st, plexa_node *node, plexa_edge *edge, float scale,
                             float width_factor, plexa_color color, int line_style,
                             int edge_only, plexa_context *ctx) {
  // The attributes of the surrounding frame apply when the node lies in one, else those of the top
  // graph.
  const plexa_graph_attrib *graph = node->frame_root && node->frame_root->graph_attributes
                                        ? node->frame_root->graph_attributes
                                        : ctx->top_graph;
  plexa_edge_walk &w = st.walk;
  w.highlight_width = width_factor;
  w.highlight_color = color;
  w.highlight_style = line_style;
  // The graph's edge-label flag is the document's; an edge-only drawing asks
  // the walk for no label boxes instead of clearing the flag.
  int saved_no_boxes = w.no_label_boxes;
  if (edge_only)
    w.no_label_boxes = 1;
  plexa_node *start = node;
  // An anchored edge is walked from its anchor dummy, which may be at either end: the start node
  // if it is one, else the end node.
  if (edge->anchor != 0)
    start = edge->start && edge->start->anchor_dummy ? edge->start : edge->end;
  plexa_node *far = render_edge(st, start, edge, graph, ctx, scale);
  // A label node splits an edge in two. The second half is drawn with the same overrides, and far
  // moves on to the true end.
  if (far && far->label_node && far->succ_right)
    far = render_edge(st, far, far->succ_right, graph, ctx, scale);
  // The overrides go back to their off values before the nodes are drawn, since they live in the
  // state and would affect the next walk. The label-box flag returns to what the caller had.
  w.highlight_width = 1.0f;
  w.highlight_color = -1;
  w.highlight_style = -1;
  w.no_label_boxes = saved_no_boxes;
  if (edge_only)
    return;
  // The end nodes over the edge, plain: drawn as unselected without writing
  // their selection marks.
  st.plain_nodes = 1;
  render_node(st, node, graph, ctx, scale);
  if (far)
    render_node(st, far, graph, ctx, scale);
  st.plain_nodes = 0;
}
