// The graph view widget in a 640 x 480 window: where nodes are drawn,
// centring and zooming through the adjustments, a click through a
// controller, the backdrop snapshot and the display modes.

#include <gtest/gtest.h>

#include <gtkmm.h>

#include "app/shell/display_environment.h"
#include "app/view/slider_share.h"
#include "app/view/render/render_fixture.h"
#include "view/graph_view.h"

namespace {

const char *kGraph = R"(graph: { title: "g"
  node: { title: "A" loc: { x: 100 y: 100 } width: 40 height: 40 color: red }
  node: { title: "B" loc: { x: 300 y: 150 } width: 40 height: 40 color: green }
  node: { title: "F" loc: { x: 1500 y: 1200 } width: 40 height: 40 color: blue }
  node: { title: "Z" loc: { x: 3000 y: 3000 } width: 40 height: 40 }
  edge: { source: "A" target: "B" }
})";

// The fold tool's plain click: clear, the node under the point, toggle it;
// with edges set, the edges under the point become the selected edges.
struct clicking_controller : PlexaViewController {
  PlexaView *view = nullptr;
  int clicks = 0;
  bool edges = false;
  void handleEnterSelectionWithEvent(const PlexaMouseEvent &e) override {
    clicks++;
    view->selection().unsetSelection();
    const PlexaPoint p = view->model().screenToContext(PlexaPoint{e.x, e.y}, false);
    if (edges) {
      const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
      const float zoom = view->currentScaleFactor();
      const PlexaRect r = view->model().visibleArea(true, false);
      view->selection().setSelectionEdges(plexa_edge_data_at_point(
          plexa_edges_at_point(x, y, 0, zoom, view->graph()), x, y, static_cast<float>(r.x),
          static_cast<float>(r.y), static_cast<float>(r.width), static_cast<float>(r.height), 0,
          zoom, view->graph()));
      return;
    }
    plexa_vnode_tp_t *hit = plexa_node_at_point_vector(static_cast<float>(p.x),
                                                       static_cast<float>(p.y), 0, 1, 3,
                                                       view->graph());
    plexa_toggle_selection_sets_any(nullptr, hit, view->graph());
    plexa_vnode_tp_delete(hit);
    view->setNeedsDisplay();
  }
};

class ViewGui : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(plexa_test::init_gtk_for_display_test());
  }
  void SetUp() override {
    ASSERT_TRUE(g.ok);
    window = new Gtk::Window();
    window->set_default_size(640, 480);
    view = new PlexaView();
    window->add(*view);
    window->show_all();
    settle();
    view->setDisplayMode(1, false);
    view->setGraph(g.ctx);
    controller.view = view;
    view->setController(&controller);
    settle();
  }
  void TearDown() override {
    delete window;
    delete view;
  }
  static void settle() {
    for (int i = 0; i < 200 && Gtk::Main::events_pending(); ++i)
      Gtk::Main::iteration(false);
  }
  // The canvas drawn into an image of its size, as the window shows it.
  unsigned pixel_at_view_point(PlexaPoint p) {
    Gtk::DrawingArea &c = view->canvas();
    const int w = c.get_allocated_width(), h = c.get_allocated_height();
    render_test::image img(w, h);
    cairo_t *cr = cairo_create(img.surface);
    gtk_widget_draw(GTK_WIDGET(c.gobj()), cr);
    cairo_destroy(cr);
    cairo_surface_flush(img.surface);
    const PlexaPoint s = view->model().scrollOrigin();
    const int x = static_cast<int>(p.x - s.x), y = static_cast<int>(p.y - s.y);
    if (x < 0 || y < 0 || x >= w || y >= h)
      return 0xdeadbe;
    return img.rgb(x, y);
  }
  // The fill of a node, 6 units inside its top left corner (clear of its
  // border and its label).
  unsigned fill_of(const char *title) {
    plexa_node *n = g.node(title);
    const PlexaPoint inside{n->x_loc + 6.0, n->y_loc + 6.0};
    return pixel_at_view_point(view->model().contextToScreen(inside, true));
  }

  render_test::graph g{kGraph};
  Gtk::Window *window = nullptr;
  PlexaView *view = nullptr;
  clicking_controller controller;
};

constexpr unsigned kRed = 0xff0000, kBlue = 0x0000ff;

} // namespace

TEST_F(ViewGui, NodesAreDrawnWhereTheConversionsPutThem) {
  EXPECT_GT(view->canvas().get_allocated_width(), 500);
  EXPECT_EQ(fill_of("A"), kRed);
  EXPECT_EQ(view->hadjustment()->get_upper(), view->model().frameSize().width);
  EXPECT_EQ(view->hadjustment()->get_page_size(), view->model().clipSize().width);
}

TEST_F(ViewGui, CentringOnAFarNodeScrollsTheAdjustments) {
  plexa_node *f = g.node("F");
  view->performCenterPoint(PlexaPoint{f->x_loc + 20.0, f->y_loc + 20.0}, false);
  settle();
  const PlexaPoint s = view->model().scrollOrigin();
  EXPECT_GT(s.x, 0);
  EXPECT_EQ(view->hadjustment()->get_value(), s.x);
  EXPECT_EQ(view->vadjustment()->get_value(), s.y);
  EXPECT_EQ(fill_of("F"), kBlue);
  // The node lies at the view's centre (6 units up and left of it: its fill).
  const PlexaSize c = view->model().clipSize();
  EXPECT_EQ(pixel_at_view_point(PlexaPoint{s.x + c.width / 2 - 12, s.y + c.height / 2 - 12}), kBlue);
}

TEST_F(ViewGui, ZoomKeepsTheCentre) {
  view->performScaleToFactor(1.0f);
  view->model().scrollPoint({200, 100});
  const PlexaRect before = view->model().visibleRect();
  const PlexaPoint centre_before = view->model().screenToContext(
      PlexaPoint{before.x + before.width / 2, before.y + before.height / 2}, false);
  view->performScaleToFactor(2.0f);
  settle();
  EXPECT_EQ(view->model().frameSize().width, std::floor((g.ctx->graph_width + 1) * 2.0));
  const PlexaRect after = view->model().visibleRect();
  EXPECT_NEAR(after.x + after.width / 2, 2 * (before.x + before.width / 2), 1.0);
  EXPECT_EQ(view->hadjustment()->get_value(), after.x);
  const PlexaPoint centre_after = view->model().screenToContext(
      PlexaPoint{after.x + after.width / 2, after.y + after.height / 2}, false);
  EXPECT_NEAR(centre_after.x, centre_before.x, 1.0);
  EXPECT_NEAR(centre_after.y, centre_before.y, 1.0);
  view->performScaleToMaxpect();
  EXPECT_TRUE(view->model().showsCompleteGraph());
}

namespace {

// A left click at a view point on the view's canvas.
void click(PlexaView *view, PlexaPoint p) {
  const PlexaPoint s = view->model().scrollOrigin();
  GdkEvent *ev = gdk_event_new(GDK_BUTTON_PRESS);
  ev->button.window = GDK_WINDOW(g_object_ref(view->canvas().get_window()->gobj()));
  ev->button.x = p.x - s.x;
  ev->button.y = p.y - s.y;
  ev->button.button = 1;
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(GTK_WIDGET(view->canvas().gobj()), ev);
  gdk_event_free(ev);
}

} // namespace

TEST_F(ViewGui, AClickSelectsTheNodeUnderIt) {
  plexa_node *a = g.node("A");
  click(view, view->model().contextToScreen(PlexaPoint{120, 120}, true));
  EXPECT_EQ(controller.clicks, 1);
  EXPECT_EQ(plexa_map_size(g.ctx->selection), 1);
  EXPECT_EQ(a->revert, 1);
  EXPECT_NE(fill_of("A"), kRed); // reverse colours
  // No clicks reach the controller during a relayout.
  view->setDisplayMode(2, true);
  EXPECT_FALSE(view->selectionIsPossible());
}

TEST_F(ViewGui, AClickOnAnEdgeSelectsItAndTheOverlayDrawsItWider) {
  plexa_vedata_t_t *rec = plexa_adjacent_edge_data(g.node("A"), nullptr, 0);
  ASSERT_EQ(plexa_vedata_size(rec), 1);
  const plexa_edge *e = plexa_vedata_get_ptr(rec, 0)->start_segment;
  plexa_vedata_delete(rec);
  const PlexaPoint mid{0.5 * (e->start_x_loc + e->end_x_loc), 0.5 * (e->start_y_loc + e->end_y_loc)};
  // Two pixels below the line's middle: background before.
  const PlexaPoint beside = view->model().contextToScreen(PlexaPoint{mid.x, mid.y + 2}, true);
  const unsigned before = pixel_at_view_point(beside);
  controller.edges = true;
  click(view, view->model().contextToScreen(mid, true));
  ASSERT_NE(view->selection().selectionEdges(), nullptr);
  EXPECT_EQ(view->selection().selectedEdge(), e);
  EXPECT_EQ(view->selection().singleHighlightedNode() != nullptr, true);
  EXPECT_NE(pixel_at_view_point(beside), before);
}

TEST_F(ViewGui, SelectedAreaDarkensOutsideAndShowsItsHandles) {
  const PlexaPoint s = view->model().scrollOrigin();
  const double x = s.x + 200, y = s.y + 100;
  const unsigned bg = pixel_at_view_point(PlexaPoint{x - 50, y - 50});
  view->selection().setSelectionRectangle(PlexaRect{x, y, 200, 150}, 2);
  view->selection().finishSelection();
  const unsigned outside = pixel_at_view_point(PlexaPoint{x - 50, y - 50});
  EXPECT_NEAR(static_cast<double>(outside & 0xff), (bg & 0xff) * 0.55, 2);
  EXPECT_EQ(pixel_at_view_point(PlexaPoint{x + 150, y + 130}), bg); // inside: unchanged
  // The corner handles cover the darkened band at the corners.
  EXPECT_EQ(pixel_at_view_point(PlexaPoint{x - 2, y - 2}), 0xffffffu);
  EXPECT_EQ(pixel_at_view_point(PlexaPoint{x + 200 + 1, y + 150 + 1}), 0xffffffu);
  // The pointer over the upper left handle shows its cursor.
  GdkEvent *ev = gdk_event_new(GDK_MOTION_NOTIFY);
  ev->motion.window = GDK_WINDOW(g_object_ref(view->canvas().get_window()->gobj()));
  ev->motion.x = x - 3 - s.x;
  ev->motion.y = y - 3 - s.y;
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(GTK_WIDGET(view->canvas().gobj()), ev);
  gdk_event_free(ev);
  EXPECT_EQ(view->selection().modeForReselection(), PLEXA_CURSOR_OL);
  EXPECT_NE(gdk_window_get_cursor(view->canvas().get_window()->gobj()), nullptr);
}

TEST_F(ViewGui, BackdropShowsTheSnapshotUntilDisposed) {
  view->prepareBackdrop();
  g.node("A")->color = PLEXA_BLUE;
  EXPECT_EQ(fill_of("A"), kRed);
  view->disposeBackdrop(false);
  EXPECT_EQ(fill_of("A"), kBlue);
}

TEST_F(ViewGui, DisplayModesTwoAndThree) {
  view->setDisplayMode(2, true);
  EXPECT_NE(fill_of("A"), kRed); // the background only
  view->setDisplayMode(3, true);
  settle();
  EXPECT_TRUE(view->moreInfoButton().get_visible());
  // Titled with the text of its key, not with the key.
  EXPECT_EQ(view->moreInfoButton().get_label(), "More Info…");
  for (auto [x, y] : {std::pair{1, 0}, std::pair{0, 1}})
    EXPECT_FALSE(view->get_child_at(x, y)->get_visible()) << "no scrollbars on the error display";
  const PlexaSize need = view->optimumSizeForErrorMode();
  EXPECT_GT(need.width, 72);
  EXPECT_GT(need.height, 36 + 20 + 32 + 10 + 16 + 10);
  view->setDisplayMode(1, true);
  EXPECT_FALSE(view->moreInfoButton().get_visible());
  EXPECT_TRUE(view->get_child_at(1, 0)->get_visible());
  EXPECT_EQ(fill_of("A"), kRed);
}

// The scrollbars follow a clip that the window's resizing changes: once the
// whole graph fits, each slider fills its trough (the adjustments change
// while the canvas is being allocated, and the bars must still show it).
TEST_F(ViewGui, SlidersFillTheirTroughsOnceTheGrownWindowHoldsTheGraph) {
  render_test::graph wide{R"(graph: { title: "w"
    node: { title: "A" loc: { x: 0 y: 0 } width: 700 height: 40 }
    node: { title: "B" loc: { x: 0 y: 500 } width: 40 height: 40 }
  })"};
  ASSERT_TRUE(wide.ok);
  view->setGraph(wide.ctx);
  settle();
  ASSERT_LT(view->model().clipSize().width, view->model().frameSize().width);
  window->resize(1000, 800);
  auto filled = [this](int x, int y) { return slider_share(*view, x, y); };
  auto done = [&] {
    return view->model().clipSize().width >= 701 && view->model().clipSize().height >= 541 &&
           filled(1, 0) >= 0.99 && filled(0, 1) >= 0.99;
  };
  // Up to 2 s for the window's frames to reach the new size and place the bars.
  for (int i = 0; i < 200 && !done(); ++i) {
    settle();
    g_usleep(10000);
  }
  EXPECT_GE(view->model().clipSize().width, 701);
  EXPECT_GE(view->model().clipSize().height, 541);
  EXPECT_GE(filled(1, 0), 0.99) << "vertical";
  EXPECT_GE(filled(0, 1), 0.99) << "horizontal";
  view->setGraph(g.ctx);
}
