// Paint order and the drawing entry: frames, bands, edges and nodes in their
// order, the rectangles drawn apart or together, the clip fields, the display
// modes, and the highlighted edge drawn without touching the context.

#include "render_fixture.h"

#include <vector>

using render_test::graph;
using render_test::image;
using render_test::on_records;
using render_test::recorded;
using render_test::records;

// Each item has its own colour, so the sequence of colours set shows the paint order. The frames
// that lead list one come first, then the edges of all three lists, then the rest of list one from
// its first ordinary node on.
TEST(RenderPaintOrder, FramesBandsEdgesNodes) {
  on_records t;
  records &r = t.r;
  plexa_node *f1 = r.node(0, 0, 10, 10), *f2 = r.node(0, 0, 10, 10), *f3 = r.node(0, 0, 10, 10);
  r.subgraph(f1, PLEXA_SUBGRAPH_CLUSTERED, 0, 0, 300, 300);
  r.subgraph(f2, PLEXA_SUBGRAPH_CLUSTERED, 10, 10, 200, 200);
  // This third frame stands after an ordinary node in the list, so it is painted with the nodes,
  // after the edges, and not with the first two frames.
  r.subgraph(f3, PLEXA_SUBGRAPH_CLUSTERED, 20, 20, 100, 100);
  f1->color = PLEXA_RED;
  f2->color = PLEXA_GREEN;
  f3->color = PLEXA_BLUE;
  plexa_node *n = r.node(30, 30, 20, 20);
  n->color = PLEXA_YELLOW;
  plexa_node *m = r.node(30, 130, 20, 20);
  m->color = PLEXA_CYAN;
  plexa_edge *e = r.edge(n, m, 40, 50, 40, 130);
  e->color = PLEXA_MAGENTA;
  // List two: an edge-label-like node of width 0 with an edge of its own.
  plexa_node *zero = r.node(100, 100, 0, 0);
  plexa_edge *ze = r.edge(zero, m, 100, 100, 40, 130);
  ze->color = PLEXA_DARKGREEN;
  // List three: an anchor dummy starts its edges, a plain dummy nothing.
  plexa_node *anchor = r.node(200, 200, 0, 0), *plain = r.node(220, 220, 0, 0);
  anchor->dummy_node = anchor->anchor_dummy = 1;
  plain->dummy_node = 1;
  plexa_edge *ae = r.edge(anchor, m, 200, 200, 40, 130);
  ae->color = PLEXA_ORANGE;
  plexa_edge *pe = r.edge(plain, m, 220, 220, 40, 130);
  pe->color = PLEXA_PINK;
  render_graph_lists(t.st, records::list({f1, f2, n, f3, m}), records::list({zero}),
                     records::list({anchor, plain}), 1, 0, &r.graph, r.ctx.get());

  // Builds the colour text from the palette with the recorder's own number format, so that it can
  // be compared with the calls as a whole string.
  auto rgb = [](int i) {
    return recording_output::calls_number(plexa_named_color_red[i] / 255.0f) + " " +
           recording_output::calls_number(plexa_named_color_green[i] / 255.0f) + " " +
           recording_output::calls_number(plexa_named_color_blue[i] / 255.0f) + " 1";
  };
  // Repeats in a row are merged, since one item may set its colour for both fill and stroke. A
  // colour that returns after another one is listed again and fails the comparison. Colours
  // outside the nine, such as default borders, are ignored.
  std::vector<int> order;
  for (const std::string &c : t.out.calls)
    for (int i : {PLEXA_RED, PLEXA_GREEN, PLEXA_BLUE, PLEXA_YELLOW, PLEXA_CYAN, PLEXA_MAGENTA,
                  PLEXA_DARKGREEN, PLEXA_ORANGE, PLEXA_PINK})
      if (c == "fillcolor " + rgb(i) || c == "strokecolor " + rgb(i))
        if (order.empty() || order.back() != i)
          order.push_back(i);
  // Blue, the late frame, comes between the two nodes as it does in the list. Pink is missing
  // because the plain dummy's edge is not started from it.
  std::vector<int> want = {PLEXA_RED,       PLEXA_GREEN,  PLEXA_MAGENTA, PLEXA_DARKGREEN,
                           PLEXA_ORANGE,    PLEXA_YELLOW, PLEXA_BLUE,    PLEXA_CYAN};
  EXPECT_EQ(order, want);
}

// The band is stroked in the wrap root's colour, green here, and only if the flag is passed. The
// flag doubles as the expected count: no green stroke colour for 0, exactly one for 1.
TEST(RenderPaintOrder, WrapPassOnlyWhenAsked) {
  for (int flag : {0, 1}) {
    on_records t;
    // The root is in none of the lists, so green can reach the output only through the node's
    // wrap_root.
    plexa_node root{};
    root.color = PLEXA_GREEN;
    plexa_node *n = t.r.node(0, 0, 40, 20);
    n->wrap_root = &root;
    render_graph_lists(t.st, n, nullptr, nullptr, 1, flag, &t.r.graph, t.r.ctx.get());
    EXPECT_EQ(t.out.count("strokecolor 0 1 0 1"), flag) << flag;
  }
}

namespace {

// The clip fields of the state at one moment of a drawing, in graph units. The order is left,
// right, top, bottom, which the braced values in the tests must follow.
struct clip_seen {
  int left, right, top, bottom;
  bool operator==(const clip_seen &) const = default;
};

// Installed as the view's wire_frame hook, it runs during the drawing and stores the clip then in
// force. The data pointer must be a vector of clip_seen that outlives the draw call, because the
// cast is unchecked.
void note_clip(void *data, cairo_t *, render_state &st) {
  static_cast<std::vector<clip_seen> *>(data)->push_back(
      {clip_left(st), clip_right(st), clip_top(st), clip_bottom(st)});
}

// Draws the given rectangles and returns one entry for each pass the drawing made, so the length
// of the result tells whether rectangles were handled apart or merged.
std::vector<clip_seen> clips_for(const std::vector<render_rect> &rects, float scale, double ox) {
  // Being static, the graph is loaded once and shared by all calls, while the image and state are
  // new each time.
  static graph g("graph: { node: { title: \"a\" } }");
  image img(100, 100);
  cairo_t *cr = cairo_create(img.surface);
  std::vector<clip_seen> seen;
  render_view_fields v;
  v.ctx = g.ctx;
  v.display_mode = 1;
  v.scale = scale;
  v.origin_x = ox;
  // With anim_mode set, the drawing goes through the hook below, which is what makes the clip
  // observable.
  v.anim_mode = 1;
  v.wire_frame = note_clip;
  v.wire_frame_data = &seen;
  v.colors = g.ud->color;
  render_state st;
  render_state_init(st);
  render_view_draw(st, cr, v, rects.data(), (int)rects.size());
  cairo_destroy(cr);
  return seen;
}

} // namespace

TEST(RenderPaintOrder, RectanglesApartOrTogether) {
  auto one = clips_for({{15, 0, 10, 10}}, 2, 10);
  ASSERT_EQ(one.size(), 1u);
  // Device to graph units is (x - origin) / scale, rounded outwards so that no partly covered unit
  // is lost: (15 - 10) / 2 = 2.5 becomes 2, and (25 - 10) / 2 = 7.5 becomes 8.
  EXPECT_EQ(one[0], (clip_seen{2, 8, 0, 5}));
  std::vector<render_rect> three = {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}};
  auto apart = clips_for(three, 1, 0);
  ASSERT_EQ(apart.size(), 3u);
  EXPECT_EQ(apart[1], (clip_seen{20, 30, 0, 10}));
  // Three rectangles are drawn one by one, but the fourth makes the drawing use a single pass over
  // their bounding box, 0 to 70 across and 0 to 60 down.
  three.push_back({60, 50, 10, 10});
  auto together = clips_for(three, 1, 0);
  ASSERT_EQ(together.size(), 1u);
  EXPECT_EQ(together[0], (clip_seen{0, 70, 0, 60}));
}

// Two pixels are enough to tell the modes apart: one in the corner outside the node, and one
// inside the node's 10 to 40 square near its lower left, away from the label.
TEST(RenderPaintOrder, DisplayModes) {
  graph g("graph: { color: yellow node: { title: \"a\" loc: { x: 10 y: 10 } color: red "
          "width: 30 height: 30 } }");
  ASSERT_TRUE(g.ok);
  struct row {
    int mode, no_redraw, layout_done;
    unsigned corner, node;
  } rows[] = {
      {1, 0, 1, 0xffff00, 0xff0000},
      {1, 0, 0, 0xffff00, 0xffff00}, // layout not valid: background only
      {2, 0, 1, 0xffff00, 0xffff00},
      {3, 0, 1, 0xededed, 0xffffff}, // the error panel: grey edge, white panel
  };
  for (const row &r : rows) {
    image img(80, 80);
    cairo_t *cr = cairo_create(img.surface);
    render_view_fields v;
    v.ctx = g.ctx;
    v.display_mode = r.mode;
    v.no_redraw = r.no_redraw;
    v.bounds_width = v.bounds_height = 80;
    v.colors = g.ud->color;
    v.error_text = "x";
    // The graph is shared by all rows, so the flag is put back right after the drawing; otherwise
    // a row would pass its layout state on to the next.
    int saved = g.ctx->layout_done;
    g.ctx->layout_done = r.layout_done;
    render_state st;
    render_state_init(st);
    render_rect all{0, 0, 80, 80};
    render_view_draw(st, cr, v, &all, 1);
    g.ctx->layout_done = saved;
    cairo_destroy(cr);
    // Cairo may hold back drawing, so the surface must be flushed before its pixels are read
    // directly.
    cairo_surface_flush(img.surface);
    EXPECT_EQ(img.rgb(2, 2), r.corner) << r.mode;
    // Inside the node; for the error panel inside its rounded rectangle.
    if (r.mode == 3)
      EXPECT_EQ(img.rgb(30, 60), r.node);
    else
      EXPECT_EQ(img.rgb(14, 36), r.node) << r.mode << " " << r.layout_done;
  }
  // noRedraw: not even the background.
  image img(80, 80);
  cairo_t *cr = cairo_create(img.surface);
  render_view_fields v;
  v.ctx = g.ctx;
  v.display_mode = 1;
  v.no_redraw = 1;
  render_state st;
  render_state_init(st);
  render_rect all{0, 0, 80, 80};
  render_view_draw(st, cr, v, &all, 1);
  cairo_destroy(cr);
  cairo_surface_flush(img.surface);
  // Alpha is checked instead of a colour: painting the yellow background would make the pixel
  // opaque, so 0 shows that nothing was drawn there.
  EXPECT_EQ(img.alpha(2, 2), 0u);
}

namespace {

// Every byte of the records a drawing could touch.
std::string snapshot(const plexa_context *ctx) {
  // Copies the raw bytes, pointers included, so a relinked list shows up as well as a changed
  // value. Records reached only through pointers, such as a node's attributes, are not followed,
  // except the edges in succ.
  std::string s;
  auto add = [&](const void *p, size_t n) { s.append(static_cast<const char *>(p), n); };
  for (const plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (const plexa_node *n = list; n; n = n->next) {
      add(n, sizeof *n);
      for (const plexa_adjacency_edge *a = n->succ; a; a = a->next)
        add(a->edge, sizeof *a->edge);
    }
  add(ctx->top_graph, sizeof *ctx->top_graph);
  add(ctx, sizeof *ctx);
  return s;
}

} // namespace

// The label splits the edge in two: a to the label node, then on to b. Given only the first piece,
// the drawing must follow it to b, and it must pass its colour, width and style through the render
// state instead of writing them into the records.
TEST(RenderPaintOrder, HighlightedEdgePastItsLabelWithoutTouchingTheContext) {
  graph g("graph: { display_edge_labels: yes "
          "node: { title: \"a\" color: yellow bordercolor: blue } "
          "node: { title: \"b\" color: lightgreen bordercolor: blue } "
          "edge: { source: \"a\" target: \"b\" label: \"via\" } }");
  ASSERT_TRUE(g.ok);
  plexa_node *a = g.node("a"), *b = g.node("b");
  ASSERT_TRUE(a && b && a->succ);
  plexa_edge *first = a->succ->edge;
  ASSERT_TRUE(first->end->label_node);
  // Both end nodes get selection looks beforehand, so that the checks below can tell whether they
  // are redrawn plain.
  a->revert = 1;
  b->revert = 2;
  // The flag is raised before the snapshot, so a drawing that refreshed the labels and cleared it
  // would be noticed.
  g.ctx->top_graph->dirty_edge_labels = 1;
  const std::string before = snapshot(g.ctx);
  for (int edge_only : {1, 0}) {
    recorded r(&g);
    render_highlighted_edge(r.st, a, first, 1, 3, PLEXA_RED, PLEXA_LINE_DOTTED, edge_only, g.ctx);
    EXPECT_EQ(snapshot(g.ctx), before) << edge_only;
    // Both pieces, in the override's colour and style, up to b.
    EXPECT_EQ(r.out.count_exact("stroke") >= 2, true);
    EXPECT_EQ(r.out.count("dash 2 0.006"), 2); // dotted at thickness 2 x 3
    EXPECT_GT(r.out.count("strokecolor 1 0 0 1"), 0);
    if (edge_only) {
      // Equal counts mean that every fill colour set was red: with edge_only no node is painted.
      EXPECT_EQ(r.out.count("fillcolor"), r.out.count("fillcolor 1 0 0 1")); // the arrowhead
    } else {
      // The end nodes again in their own colours (a is selected, b has a glow).
      EXPECT_GT(r.out.count("fillcolor 1 1 0 1"), 0);
      EXPECT_EQ(r.out.count("glow"), 0);
    }
    // The overrides must be back at their neutral values afterwards, or the next ordinary drawing
    // with this state would still be red, three times as thick, or without selection looks.
    EXPECT_EQ(r.st.walk.highlight_color, -1);
    EXPECT_EQ(r.st.walk.highlight_width, 1.0f);
    EXPECT_EQ(r.st.plain_nodes, 0);
  }
}

// Here the rectangles are not passed in but taken from the clip of the cairo context. Scale and
// origin keep their defaults, so the recorded fields equal the clip's own coordinates.
TEST(RenderPaintOrder, RectanglesFromTheClip) {
  graph g("graph: { node: { title: \"a\" } }");
  ASSERT_TRUE(g.ok);
  image img(100, 100);
  cairo_t *cr = cairo_create(img.surface);
  cairo_rectangle(cr, 0, 0, 10, 10);
  cairo_rectangle(cr, 50, 50, 20, 10);
  // Both rectangles are in one path, so the clip is their union. Clipping to them one after the
  // other would intersect them and leave nothing.
  cairo_clip(cr);
  std::vector<clip_seen> seen;
  render_view_fields v;
  v.ctx = g.ctx;
  v.display_mode = 1;
  v.anim_mode = 1;
  v.wire_frame = note_clip;
  v.wire_frame_data = &seen;
  render_state st;
  render_state_init(st);
  render_view_draw_clip(st, cr, v);
  cairo_destroy(cr);
  ASSERT_EQ(seen.size(), 2u);
  // The entry reads left, right, top, bottom: x 50 with width 20 ends at 70, y 50 with height 10
  // ends at 60.
  EXPECT_EQ(seen[1], (clip_seen{50, 70, 50, 60}));
}
