// The graph view's scale and scroll model, headless.

#include <gtest/gtest.h>

#include <vector>

#include "app/view/render/render_fixture.h"
#include "view/selection.h"
#include "view/view_model.h"

namespace {

// Checks the view model's scale, scroll and repaint arithmetic without a window. The tests load a
// two-node graph, overwrite its extent, hand the context to a model together with a clip size
// where one is needed, and read back scales, origins and rectangles. An extent of 99 spans 100
// units, which is why the inputs end in 9 and the expected values are round. The recording host
// serves the repaint test, where it counts full redraws and keeps the requested rectangles.
struct recording_host : PlexaViewModelHost {
  int full = 0;
  std::vector<PlexaRect> rects;
  void setNeedsDisplay() override { full++; }
  void setNeedsDisplayInRect(const PlexaRect &r) override { rects.push_back(r); }
};

// A context with the given graph extent (the layout's answer replaced).
struct extent_graph {
  render_test::graph g{R"(graph: { title: "g" node: { title: "A" } node: { title: "B" } })", false};
  extent_graph(int w, int h) {
    EXPECT_TRUE(g.ok);
    // Overwritten after the load, so the numbers in the tests do not depend on node sizes or
    // fonts.
    g.ctx->graph_width = w;
    g.ctx->graph_height = h;
  }
};

} // namespace

TEST(ViewModel, BestFitIsASimpleRatio) {
  extent_graph e(99, 49);
  PlexaViewModel m;
  m.setClipSize({641, 480});
  m.setGraph(e.g.ctx);
  // The height would allow 480/50 = 9.6, so the width decides.
  EXPECT_FLOAT_EQ(m.maxpectScale(641, 480), 6.4f); // 641/100 -> 32/5
  m.performScaleToMaxpect();
  EXPECT_FLOAT_EQ(m.currentScaleFactor(), 6.4f);
  EXPECT_TRUE(m.scaleIsMaxpect());
  EXPECT_TRUE(m.showsCompleteGraph());
  // 500/1001 comes out a hair above the exact fit.
  extent_graph f(1000, 1000);
  PlexaViewModel n;
  n.setGraph(f.g.ctx);
  // The size is passed in, so no clip size is set. At 0.5 the 1001 units take 500.5 points, half a
  // point more than asked for.
  EXPECT_FLOAT_EQ(n.maxpectScale(500, 500), 0.5f);
  // A visible area of no size keeps the scale.
  PlexaViewModel z;
  z.setGraph(e.g.ctx);
  const float before = z.currentScaleFactor();
  z.performScaleToMaxpect();
  EXPECT_EQ(z.currentScaleFactor(), before);
}

TEST(ViewModel, ScaleLimitsFollowTheExtent) {
  struct Case {
    int w, h;
    float min, max;
  } cases[] = {
      {7, 100, 1.0f, 16.0f},
      {799, 900, 0.01f, 16.0f},
      {1000, 1000, 1.0f / 125, 16.0f},
      {1048575, 2000, 1.0f / 250, 8388607.0f / 1048576.0f},
  };
  for (const Case &c : cases) {
    extent_graph e(c.w, c.h);
    PlexaViewModel m;
    m.setGraph(e.g.ctx);
    // The minimum leaves the shorter side about 8 points: 800 * 0.01 = 8, and 8 units give 1. For
    // 1001 units the simple ratio 1/125 stands in for 8/1001.
    EXPECT_FLOAT_EQ(m.minScaleFactor(), c.min) << c.w << "x" << c.h;
    // The maximum is 16 until the longer side would pass 8388607 points; 1048576 units reach that
    // just above scale 8.
    EXPECT_FLOAT_EQ(m.maxScaleFactor(), c.max) << c.w << "x" << c.h;
  }
  PlexaViewModel none;
  // Without a graph the scale is NaN, which compares unequal even to itself, hence isnan.
  EXPECT_TRUE(std::isnan(none.currentScaleFactor()));
  EXPECT_TRUE(std::isnan(none.minScaleFactor()));
}

TEST(ViewModel, ZoomSnapsToTenthsAndStaysInTheLimits) {
  extent_graph e(799, 799);
  PlexaViewModel m;
  m.setClipSize({400, 300});
  m.setGraph(e.g.ctx);
  struct Case {
    float asked, expected;
  } cases[] = {{0.49996f, 0.5f}, {0.4995f, 0.4995f}, {100.0f, 16.0f}, {0.0001f, 0.01f},
               {NAN, 0.01f}, {2.0f, 2.0f}};
  // One model runs through all rows, so each request starts from the scale the previous one left.
  // 0.49996 is close enough to 0.5 to snap, 0.4995 is not; NaN ends at the minimum.
  for (const Case &c : cases) {
    m.performScaleToFactor(c.asked);
    EXPECT_FLOAT_EQ(m.currentScaleFactor(), c.expected) << c.asked;
  }
  // The frame follows the scale; the visible centre stays.
  m.performScaleToFactor(1);
  // Shows 200..600 by 250..550, centre (400, 400), which scale 2 should move to about (800, 800).
  m.scrollPoint({200, 250});
  const PlexaRect before = m.visibleRect();
  m.performScaleToFactor(2);
  EXPECT_EQ(m.frameSize().width, std::floor(800 * 2.0));
  const PlexaRect after = m.visibleRect();
  EXPECT_NEAR(after.x + after.width / 2, 2 * (before.x + before.width / 2), 1.0);
  EXPECT_NEAR(after.y + after.height / 2, 2 * (before.y + before.height / 2), 1.0);
  // Zoom to a rectangle stops at the largest scale.
  m.performScaleToRect(PlexaRect{10, 10, 4, 3});
  EXPECT_FLOAT_EQ(m.currentScaleFactor(), 16.0f);
  m.performScaleToRect(PlexaRect{10, 10, 0.5, 3}); // under one unit: the scale stays
  EXPECT_FLOAT_EQ(m.currentScaleFactor(), 16.0f);
}

TEST(ViewModel, NarrowGraphIsCentred) {
  extent_graph e(99, 999);
  PlexaViewModel m;
  m.setClipSize({400, 300});
  m.setGraph(e.g.ctx); // scale 1: 100 x 1000 points
  // (400 - 100) / 2 = 150 points of margin on the left.
  EXPECT_EQ(m.graphRect(), (PlexaRect{150, 0, 100, 1000}));
  // The frame is widened to the clip view, although the graph takes only 100 points.
  EXPECT_EQ(m.frameSize().width, 400);
  EXPECT_EQ(m.visibleArea(false, false), (PlexaRect{150, 0, 100, 300}));
  // With both flags set, x counts from the graph's own left edge, so the margin of 150 is gone.
  EXPECT_EQ(m.visibleArea(true, true), (PlexaRect{0, 0, 100, 300}));
  m.performCenterPoint({50, 500}, false);
  EXPECT_EQ(m.scrollOrigin().x, 0);
  // 500 less half of the 300 points visible. The width fits already, so x cannot scroll.
  EXPECT_EQ(m.scrollOrigin().y, 350);
  // Only the margin is added: the scroll origin of 350 does not enter into y.
  EXPECT_EQ(m.contextToScreen({10, 10}, false), (PlexaPoint{160, 10}));
  EXPECT_EQ(m.screenToContext({160, 10}, false), (PlexaPoint{10, 10}));
  // The clip view grows: the graph stays in its middle.
  m.setClipSize({500, 300});
  EXPECT_EQ(m.graphRect().x, 200);
}

TEST(ViewModel, LazyCentringMovesOnlyOutsideTheMiddleBand) {
  extent_graph e(999, 999);
  PlexaViewModel m;
  m.setClipSize({100, 100});
  m.setGraph(e.g.ctx);
  m.scrollPoint({450, 450}); // visible 450..550, band 467..533
  PlexaPoint inside{500, 520};
  EXPECT_FALSE(m.lazyConstrainPoint(&inside));
  EXPECT_EQ(inside, (PlexaPoint{500, 520}));
  PlexaPoint left{457, 500}; // 10 left of the band
  // The point is rewritten to the new centre: the old centre 500 moved by the same 10, not the
  // point itself.
  EXPECT_TRUE(m.lazyConstrainPoint(&left));
  EXPECT_EQ(left, (PlexaPoint{490, 500}));
  m.performCenterPoint({457, 500}, true);
  // Centre 490 less half of 100; y was inside its band and stays.
  EXPECT_EQ(m.scrollOrigin(), (PlexaPoint{440, 450}));
  m.performCenterPoint({500, 500}, true); // now inside: nothing
  EXPECT_EQ(m.scrollOrigin(), (PlexaPoint{440, 450}));
  m.performCenterPoint({900, 100}, false);
  EXPECT_EQ(m.scrollOrigin(), (PlexaPoint{850, 50}));
}

TEST(ViewModel, RepaintNineNodesOneByOneAndTenAtOnce) {
  extent_graph e(999, 999);
  recording_host host;
  PlexaViewModel m(&host);
  m.setGraph(e.g.ctx);
  plexa_node *a = e.g.node("A");
  a->x_loc = 10, a->y_loc = 20, a->width = 30, a->height = 40, a->border_width = 2;
  plexa_vnode_tp_t *nine = plexa_vnode_tp_new_default();
  for (int i = 0; i < 9; ++i)
    plexa_vnode_tp_append(nine, a);
  // Redraws requested while the graph was being set do not count here.
  host.full = 0;
  m.repaintNodes(nine);
  // The same node nine times still gives nine rectangles; duplicates are not merged.
  EXPECT_EQ(host.rects.size(), 9u);
  EXPECT_EQ(host.full, 0);
  // The node's box grown by 1 on each side: 10 - 1 = 9 and 30 + 2 = 32.
  EXPECT_EQ(host.rects[0], (PlexaRect{9, 19, 32, 42}));
  plexa_vnode_tp_append(nine, a);
  host.rects.clear();
  m.repaintNodes(nine);
  EXPECT_EQ(host.rects.size(), 0u);
  EXPECT_EQ(host.full, 1);
  plexa_vnode_tp_delete(nine);
}

TEST(ViewModel, WindowSizeFitAndCentringTheSelection) {
  extent_graph e(199, 99);
  PlexaViewModel m;
  m.setClipSize({100, 100});
  m.setGraph(e.g.ctx);
  // Room for 400 x 300: the width decides, scale 2.
  EXPECT_EQ(m.optimumSizeFor({100, 100}, {100, 100}, {400, 300}), (PlexaSize{400, 200}));
  m.setMaxpectAutoLimits(0, 1.5f);
  // The upper limit 1.5 now wins over the fitting scale 2: 200 * 1.5 = 300.
  EXPECT_EQ(m.optimumSizeFor({100, 100}, {100, 100}, {400, 300}), (PlexaSize{300, 150}));
  // A selected area is centred on its middle.
  struct view : PlexaSelectionView {
    PlexaViewModel *m;
    plexa_context *graph() override { return m->graph(); }
    int displayMode() override { return 1; }
    PlexaPoint currentGraphOrigin() override { return m->currentGraphOrigin(); }
    float currentScaleFactor() override { return m->currentScaleFactor(); }
    PlexaSize boundsSize() override { return m->frameSize(); }
    void setNeedsDisplay() override {}
    void setNeedsDisplayInRect(const PlexaRect &) override {}
    void invalidateCursorRects() override {}
  } v;
  // The callbacks above go through this pointer, so it is set before a selection is built on the
  // view.
  v.m = &m;
  PlexaSelection s(&v);
  m.setSelection(&s);
  s.setSelectionRectangle(m.rectToArea(PlexaRect{100, 40, 20, 20}), 2);
  s.finishSelection();
  m.centerSelection();
  // The height fits exactly, so y stays 0. The 60 also shows that asking for the optimum size left
  // the scale at 1.
  EXPECT_EQ(m.scrollOrigin(), (PlexaPoint{60, 0})); // centre 110 less half of 100
  // Two selected nodes and no area: nothing.
  s.unsetSelection();
  m.scrollPoint({0, 0});
  plexa_toggle_node_selection(e.g.node("A"), e.g.ctx);
  plexa_toggle_node_selection(e.g.node("B"), e.g.ctx);
  m.centerSelection();
  EXPECT_EQ(m.scrollOrigin(), (PlexaPoint{0, 0}));
}
