// The selection model of the graph view, headless: rectangles and their
// invalidation, the selected area, constraining, cursor rectangles, selected
// edges, the put-aside sets and the overlay on an image.

#include <gtest/gtest.h>

#include <vector>

#include "app/view/render/render_fixture.h"
#include "view/selection.h"

namespace {

struct fake_view : PlexaSelectionView {
  plexa_context *ctx = nullptr;
  int mode = 1;
  PlexaPoint origin{0, 0};
  float scale = 1.0f;
  PlexaSize bounds{200, 200};
  int full_redraws = 0;
  std::vector<PlexaRect> rects;
  int cursor_invalidations = 0;
  cairo_surface_t *handle = nullptr;

  plexa_context *graph() override { return ctx; }
  int displayMode() override { return mode; }
  PlexaPoint currentGraphOrigin() override { return origin; }
  float currentScaleFactor() override { return scale; }
  PlexaSize boundsSize() override { return bounds; }
  void setNeedsDisplay() override { full_redraws++; }
  void setNeedsDisplayInRect(const PlexaRect &r) override { rects.push_back(r); }
  void invalidateCursorRects() override { cursor_invalidations++; }
  cairo_surface_t *resizeImage() override { return handle; }
  void reset() {
    full_redraws = cursor_invalidations = 0;
    rects.clear();
  }
};

// A vertical edge A -> B down from A's bottom, and C -> A into A's top.
const char *kGraph = R"(graph: { title: "g"
  node: { title: "A" loc: { x: 40 y: 60 } width: 20 height: 20 color: red }
  node: { title: "B" loc: { x: 40 y: 170 } width: 20 height: 20 color: red }
  node: { title: "C" loc: { x: 140 y: 0 } width: 20 height: 20 color: red }
  edge: { source: "A" target: "B" thickness: 1 color: blue }
  edge: { source: "C" target: "A" thickness: 1 color: blue }
})";

plexa_vedata_t_t *records_of(plexa_node *n) { return plexa_adjacent_edge_data(n, nullptr, 0); }

} // namespace

TEST(Selection, RectangleTypesAndInvalidation) {
  fake_view v;
  PlexaSelection s(&v);
  s.setSelectionRectangle(PlexaRect{}, 0);
  EXPECT_EQ(v.full_redraws + static_cast<int>(v.rects.size()), 0); // 0 to 0: nothing at all

  v.origin = {10, 20};
  v.scale = 2;
  s.setSelectionRectangle(PlexaRect{30, 40, 50, 60}, 2);
  EXPECT_EQ(v.full_redraws, 1); // from none to an area: the whole view
  ASSERT_EQ(v.rects.size(), 1u);
  EXPECT_EQ(v.rects[0], (PlexaRect{26, 36, 58, 68})); // the new one grown by 4
  EXPECT_EQ(s.selection_rect_ctx(), (PlexaRect{10, 10, 25, 30}));
  EXPECT_TRUE(s.selection_ongoing());
  EXPECT_FALSE(s.hasSelectedArea());
  s.finishSelection();
  EXPECT_TRUE(s.hasSelectedArea());
  EXPECT_EQ(v.cursor_invalidations, 1);

  v.reset();
  s.setSelectionRectangle(PlexaRect{0, 0, 10, 10}, 1); // area to band: the whole view
  EXPECT_EQ(v.full_redraws, 1);
  ASSERT_EQ(v.rects.size(), 1u);
  EXPECT_EQ(v.rects[0], (PlexaRect{0, 0, 10, 10})); // a band is not grown
  v.reset();
  s.setSelectionRectangle(PlexaRect{5, 5, 10, 10}, 1); // band to band: the old one grown
  EXPECT_EQ(v.full_redraws, 0);
  ASSERT_EQ(v.rects.size(), 2u);
  EXPECT_EQ(v.rects[0], (PlexaRect{-4, -4, 18, 18}));
  s.setSelectionRectangle(PlexaRect{}, 0);
  EXPECT_EQ(s.selection_type(), 0);
  EXPECT_FALSE(s.selection_ongoing());
}

TEST(Selection, SelectedAreaIsAtLeastOneUnit) {
  fake_view v;
  PlexaSelection s(&v);
  v.scale = 10;
  s.setSelectionRectangle(PlexaRect{13, 27, 3, 2}, 2);
  EXPECT_EQ(s.selectedArea(true), (PlexaRect{1, 3, 1, 1}));
  EXPECT_EQ(s.selectedArea(false), (PlexaRect{13, 27, 3, 2}));
  v.scale = 1;
  s.setSelectionRectangle(PlexaRect{10.4, 20.6, 30.2, 9.8}, 2);
  EXPECT_EQ(s.selectedArea(true), (PlexaRect{10, 21, 31, 9}));
}

TEST(Selection, ConstrainToTheGraph) {
  render_test::graph g(kGraph, false);
  ASSERT_TRUE(g.ok);
  fake_view v;
  v.ctx = g.ctx;
  v.origin = {5, 5};
  v.scale = 1;
  PlexaSelection s(&v);
  const double W = g.ctx->graph_width + 1.0, H = g.ctx->graph_height + 1.0;
  // Wider than the graph: centred, starting left of the origin.
  PlexaRect wide = s.constrainToVisibleArea(PlexaRect{50, 5, W + 40, 10});
  EXPECT_EQ(wide.x, std::rint((W - (W + 40)) * 0.5) + 5);
  EXPECT_LT(wide.x, 5);
  // Over the right border: pulled back to end at the graph's right edge.
  PlexaRect right = s.constrainToVisibleArea(PlexaRect{5 + W - 10, 5, 30, 30});
  EXPECT_EQ(right.x + right.width, std::rint(W) + 5);
  // Left of the origin: starts at 0.
  PlexaRect left = s.constrainToVisibleArea(PlexaRect{-50, 5 + H - 5, 20, 20});
  EXPECT_EQ(left.x, 5);
  EXPECT_EQ(left.y + left.height, std::rint(H) + 5);
}

TEST(Selection, CursorRectanglesOfASelectedArea) {
  fake_view v;
  PlexaSelection s(&v);
  s.setSelectionRectangle(PlexaRect{50, 50, 100, 80}, 2);
  s.addCursorRectsForVisibleRect(PlexaRect{0, 0, 1000, 1000});
  EXPECT_TRUE(s.cursorRects().empty()); // not while the drag goes on
  s.finishSelection();
  s.addCursorRectsForVisibleRect(PlexaRect{0, 0, 1000, 1000});
  ASSERT_EQ(s.cursorRects().size(), 7u);
  // L 50, R 149, T 50, B 129: a = 60, b = 139, c = 60, d = 119.
  EXPECT_EQ(s.cursorRects()[0].rect, (PlexaRect{40, 40, 21, 21}));
  EXPECT_EQ(s.cursorRects()[3].rect, (PlexaRect{139, 119, 21, 21}));
  struct Case {
    double x, y;
    int cursor;
  } cases[] = {{45, 45, PLEXA_CURSOR_OL}, {155, 45, PLEXA_CURSOR_OR}, {45, 135, PLEXA_CURSOR_UL},
               {155, 135, PLEXA_CURSOR_UR}, {100, 90, PLEXA_CURSOR_MOVE}, {55, 90, PLEXA_CURSOR_MOVE},
               {300, 300, PLEXA_CURSOR_NONE}};
  for (const Case &c : cases)
    EXPECT_EQ(s.cursorAt(PlexaPoint{c.x, c.y}), c.cursor) << c.x << "," << c.y;
  s.noteCursorSet(s.cursorAt(PlexaPoint{155, 45}));
  EXPECT_EQ(s.modeForReselection(), PLEXA_CURSOR_OR);
  // 20 x 20 or less: the handles split at the middle; clipped to the visible.
  s.setSelectionRectangle(PlexaRect{50, 50, 20, 20}, 2);
  s.finishSelection();
  s.addCursorRectsForVisibleRect(PlexaRect{0, 0, 1000, 1000});
  // a = floor((50 + 69) / 2) = 59.
  EXPECT_EQ(s.cursorRects()[0].rect, (PlexaRect{40, 40, 20, 20}));
  s.addCursorRectsForVisibleRect(PlexaRect{60, 60, 1000, 1000});
  for (const PlexaCursorRect &k : s.cursorRects())
    EXPECT_GE(k.rect.x, 60);
}

TEST(Selection, ScrollAndScaleFollowTheGraph) {
  fake_view v;
  PlexaSelection s(&v);
  s.applyScreenDelta(5, 5); // no rectangle: nothing
  EXPECT_EQ(s.selection_rect_screen(), PlexaRect{});
  s.setSelectionRectangle(PlexaRect{10, 10, 20, 20}, 2);
  s.applyScreenDelta(3, -2);
  EXPECT_EQ(s.selection_rect_screen(), (PlexaRect{13, 8, 20, 20}));
  EXPECT_EQ(s.selection_rect_ctx(), (PlexaRect{10, 10, 20, 20}));
  s.applyScreenScale(2, PlexaPoint{1, 1});
  EXPECT_EQ(s.selection_rect_screen(), (PlexaRect{21, 21, 39, 39}));
}

TEST(Selection, SelectedEdgesRotateAndHighlightTheirSource) {
  render_test::graph g(kGraph, false);
  ASSERT_TRUE(g.ok);
  fake_view v;
  v.ctx = g.ctx;
  PlexaSelection s(&v);
  plexa_node *a = g.node("A"), *b = g.node("B");
  EXPECT_FALSE(s.rotateSelectionEdges(true));
  EXPECT_EQ(s.selectedEdgeData(), nullptr);
  plexa_vedata_t_t *one = records_of(b);
  s.setSelectionEdges(one);
  EXPECT_FALSE(s.rotateSelectionEdges(true)); // one record
  // B's record is incoming (-1): followed from its target, B.
  EXPECT_EQ(s.singleHighlightedNode(), b);
  // Three records: A's two, and B's one.
  plexa_vedata_t_t *three = records_of(a);
  plexa_vedata_insert_subvector(three, 2, one, 0, 1, 0);
  s.setSelectionEdges(three);
  EXPECT_EQ(s.edgeSelectionIndex(), 0);
  EXPECT_EQ(s.singleHighlightedNode(), a);
  ASSERT_TRUE(s.setEdgeSelectionIndex(2));
  EXPECT_EQ(s.singleHighlightedNode(), b);
  EXPECT_TRUE(s.rotateSelectionEdges(true));
  EXPECT_EQ(s.edgeSelectionIndex(), 0);
  EXPECT_TRUE(s.rotateSelectionEdges(false));
  EXPECT_EQ(s.edgeSelectionIndex(), 2);
  EXPECT_FALSE(s.setEdgeSelectionIndex(3));
  EXPECT_FALSE(s.setEdgeSelectionIndex(-1));
  EXPECT_TRUE(s.hasSelectedEdge());
  EXPECT_EQ(s.selectedEdge(), plexa_vedata_get_ptr(three, 2)->start_segment);
}

TEST(Selection, HideAndShowRestoreTheSameSets) {
  render_test::graph g(kGraph, false);
  ASSERT_TRUE(g.ok);
  fake_view v;
  v.ctx = g.ctx;
  PlexaSelection s(&v);
  plexa_node *a = g.node("A"), *c = g.node("C");
  plexa_toggle_node_selection(c, g.ctx);
  s.setSelectionEdges(records_of(a)); // highlights A
  ASSERT_TRUE(s.hasSelectedEdge());
  EXPECT_TRUE(s.hideSelectedNodesAndEdges());
  EXPECT_FALSE(s.hasSelectedEdge());
  EXPECT_EQ(s.selectedEdge(), nullptr);
  EXPECT_EQ(plexa_map_size(g.ctx->selection), 0);
  EXPECT_FALSE(s.hasHighlightedNode());
  EXPECT_EQ(c->revert, 0);
  EXPECT_TRUE(s.showSelectedNodesAndEdges());
  EXPECT_TRUE(s.hasSelectedEdge());
  EXPECT_EQ(c->revert, 1);
  EXPECT_EQ(plexa_map_size(g.ctx->selection), 1);
  EXPECT_EQ(s.singleHighlightedNode(), a);
  EXPECT_EQ(a->revert, 2);
  // unsetSelection empties the highlight too.
  EXPECT_TRUE(s.unsetSelection());
  EXPECT_FALSE(s.hasHighlightedNode());
  EXPECT_EQ(plexa_map_size(g.ctx->selection), 0);
  EXPECT_EQ(s.selectionEdges(), nullptr);
  EXPECT_FALSE(s.unsetSelection());
  EXPECT_FALSE(s.hideSelectedNodesAndEdges());
  EXPECT_FALSE(s.showSelectedNodesAndEdges());
  EXPECT_FALSE(s.unsetHighlight());
}

namespace {

// Draws the graph with the selection's overlay in a display mode, as one
// repaint of the parts (the whole image when none are given).
void draw_with(render_test::image &img, render_test::graph &g, PlexaSelection &s, int mode,
               std::vector<render_rect> parts = {}) {
  cairo_t *cr = cairo_create(img.surface);
  render_view_fields v;
  v.ctx = g.ctx;
  v.display_mode = mode;
  v.scale = 1;
  v.bounds_width = img.width;
  v.bounds_height = img.height;
  v.colors = g.ud->color;
  v.draw_selections = 1;
  v.selection_overlay = plexa_selection_overlay;
  v.selection_data = &s;
  render_state st;
  render_state_init(st);
  if (parts.empty())
    parts.push_back(render_rect{0, 0, (double)img.width, (double)img.height});
  render_view_draw(st, cr, v, parts.data(), int(parts.size()));
  cairo_destroy(cr);
  cairo_surface_flush(img.surface);
}

unsigned channel(unsigned rgb, int shift) { return (rgb >> shift) & 0xff; }

} // namespace

TEST(Selection, OverlayDarkensOutsideTheAreaAndWidensTheSelectedEdge) {
  render_test::graph g(kGraph, false);
  ASSERT_TRUE(g.ok);
  fake_view v;
  v.ctx = g.ctx;
  v.bounds = {220, 200};
  PlexaSelection s(&v);
  render_test::image plain(220, 200), area(220, 200);
  draw_with(plain, g, s, 1);
  s.setSelectionRectangle(PlexaRect{100, 50, 60, 60}, 2);
  s.finishSelection();
  draw_with(area, g, s, 1);
  // Outside: the background under black at 0.45; inside: unchanged.
  const unsigned bg = plain.rgb(200, 150);
  EXPECT_NEAR(channel(area.rgb(200, 150), 16), channel(bg, 16) * 0.55, 2);
  EXPECT_EQ(area.rgb(130, 80), plain.rgb(130, 80));
  // Repainted in two or three parts (a frame moved: its old and new place),
  // each pixel is shaded once.
  for (const std::vector<render_rect> &parts :
       {std::vector<render_rect>{{0, 0, 220, 100}, {0, 100, 220, 100}},
        std::vector<render_rect>{{0, 0, 220, 60}, {0, 60, 220, 60}, {0, 120, 220, 80}}}) {
    render_test::image split(220, 200);
    draw_with(split, g, s, 1, parts);
    for (int y : {10, 99, 100, 150, 199})
      EXPECT_EQ(split.rgb(200, y), area.rgb(200, y)) << parts.size() << " parts, y " << y;
    EXPECT_EQ(split.rgb(130, 80), plain.rgb(130, 80));
  }

  // The selected edge A -> B (along x = 50) is drawn wider in display mode 1.
  s.unsetSelection();
  plexa_vedata_t_t *rec = records_of(g.node("A"));
  int ab = 0;
  for (int i = 0; i < plexa_vedata_size(rec); ++i)
    if (plexa_vedata_get_ptr(rec, i)->target_node == g.node("B"))
      ab = i;
  s.setSelectionEdges(rec);
  s.setEdgeSelectionIndex(ab);
  const plexa_edge *e = plexa_vedata_get_ptr(rec, ab)->start_segment;
  ASSERT_EQ(e->start_x_loc, e->end_x_loc);
  const int x = e->start_x_loc; // the one-pixel line covers pixel x
  render_test::image edge(220, 200), relayout(220, 200), relayout_plain(220, 200);
  draw_with(edge, g, s, 1);
  EXPECT_NE(plain.rgb(x, 130), bg);
  EXPECT_EQ(plain.rgb(x + 1, 130), bg); // one pixel wide before
  EXPECT_NE(edge.rgb(x + 1, 130), bg);  // wider when selected
  EXPECT_EQ(edge.rgb(x + 10, 130), bg);
  // During a relayout (display mode 2) the overlay draws no edge.
  v.mode = 2;
  draw_with(relayout, g, s, 2);
  s.setSelectionEdges(nullptr);
  draw_with(relayout_plain, g, s, 2);
  for (int k = x - 5; k <= x + 5; ++k)
    EXPECT_EQ(relayout.rgb(k, 130), relayout_plain.rgb(k, 130)) << k;
}
