// The magnifier: the panel's place for a pointer, the size codes, the drawing
// at scale 1 with the plain policy (own fills for selected nodes, no glow),
// white without a graph or area, the clip fields, and clicks passing through.

#include <gtest/gtest.h>

#include <gtkmm.h>

#include "app/shell/display_environment.h"
#include "app/view/render/render_fixture.h"
#include "view/graph_view.h"
#include "view/magnifier.h"
#include "view/render/render_zoom.h"

namespace {

const char *kGraph = R"(graph: { title: "g" color: yellow
  node: { title: "A" loc: { x: 100 y: 100 } width: 40 height: 40 color: red }
  node: { title: "B" loc: { x: 180 y: 100 } width: 40 height: 40 color: blue }
  node: { title: "C" loc: { x: 100 y: 200 } width: 40 height: 40 color: green }
  node: { title: "D" loc: { x: 180 y: 200 } width: 40 height: 40 color: white }
  edge: { source: "A" target: "B" }
})";

class Magnifier : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(plexa_test::init_gtk_for_display_test());
  }
  static void settle() {
    for (int i = 0; i < 200 && Gtk::Main::events_pending(); ++i)
      Gtk::Main::iteration(false);
  }
  static render_rect workarea_at(int x, int y) {
    GdkRectangle r;
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_point(gdk_display_get_default(), x, y),
                             &r);
    return render_rect{(double)r.x, (double)r.y, (double)r.width, (double)r.height};
  }
  // The zoom view's drawing of its whole panel.
  static void draw(PlexaZoomWindow &z, render_test::image &img) {
    cairo_t *cr = cairo_create(img.surface);
    z.zoomView().drawInto(cr, render_rect{0, 0, (double)img.width, (double)img.height});
    cairo_destroy(cr);
    cairo_surface_flush(img.surface);
  }
};

constexpr unsigned kRed = 0xff0000, kBlue = 0x0000ff, kWhite = 0xffffff, kYellow = 0xffff00;

} // namespace

TEST_F(Magnifier, PlaceAndDrawingAtScaleOne) {
  render_test::graph g(kGraph);
  ASSERT_TRUE(g.ok);
  plexa_toggle_node_selection(g.node("C"), g.ctx);
  g.node("D")->revert = 2; // highlighted
  Gtk::Window doc;
  doc.set_default_size(400, 300);
  PlexaView view;
  doc.add(view);
  doc.show_all();
  settle();
  view.setDisplayMode(1, false);
  view.setGraph(g.ctx);
  view.performScaleToFactor(0.25f);

  PlexaZoomWindow z;
  z.set_transient_for(doc);
  // White without a graph.
  render_test::image img(480, 360);
  draw(z, img);
  EXPECT_EQ(img.rgb(240, 180), kWhite);
  z.zoomView().setGraph(g.ctx);
  draw(z, img);
  EXPECT_EQ(img.rgb(240, 180), kWhite) << "no inspected area yet";

  z.setZoomSize(0);
  const render_rect wa = workarea_at(640, 512);
  ASSERT_GE(wa.width, 1280);
  z.updateForPoint(120, 120, 640, 512);
  z.show();
  settle();
  EXPECT_EQ(z.frame().x, 400);
  EXPECT_EQ(z.frame().y, 332);
  EXPECT_EQ(z.frame().width, 480);
  EXPECT_EQ(z.frame().height, 360);
  int x = 0, y = 0;
  z.get_position(x, y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 332);
  const render_rect a = z.zoomView().graphRect();
  EXPECT_EQ(a.x, 120 - 240);
  EXPECT_EQ(a.y, 120 - 180);
  float cx = 0, cy = 0;
  z.zoomView().inspectionCenter(&cx, &cy);
  EXPECT_EQ(cx, 120);
  EXPECT_EQ(cy, 120);

  draw(z, img);
  EXPECT_EQ(img.rgb(240 - 12, 180 - 12), kRed); // A at the centre (beside its label)
  EXPECT_EQ(img.rgb(240 + 80, 180), kBlue);   // B 80 pixels right: scale 1
  EXPECT_EQ(img.rgb(240, 280), 0x00ff00u);    // C selected, in its own fill
  EXPECT_EQ(img.rgb(240 + 80, 280), kWhite);  // D's fill
  EXPECT_EQ(img.rgb(240 + 57, 280), kYellow); // no glow just left of D
  EXPECT_EQ(img.rgb(240 + 80, 280 - 23), kYellow);
  EXPECT_EQ(img.rgb(5, 5), kYellow);          // the background beyond the graph

  // Another graph: white again until the next update.
  z.zoomView().setGraph(g.ctx);
  draw(z, img);
  EXPECT_EQ(img.rgb(240, 180), kWhite);

  // At the screen's corner the panel sits in the work area's corner; the
  // area stays centred on the graph point.
  z.updateForPoint(120, 120, (float)wa.x + 5, (float)wa.y + 5);
  EXPECT_EQ(z.frame().x, wa.x);
  EXPECT_EQ(z.frame().y, wa.y);
  EXPECT_EQ(z.zoomView().graphRect().x, 120 - 240);
  draw(z, img);
  EXPECT_EQ(img.rgb(240 - 12, 180 - 12), kRed);

  // Size codes; the current width again changes nothing.
  z.setZoomSize(1);
  EXPECT_EQ(z.frame().width, 800);
  EXPECT_EQ(z.frame().height, 600);
  z.setZoomSize(2);
  EXPECT_EQ(z.frame().width, 640);
  EXPECT_EQ(z.frame().height, 480);
  z.updateForPoint(120, 120, 640, 512);
  const render_rect before = z.frame();
  z.setZoomSize(2);
  EXPECT_EQ(z.frame().x, before.x);
  EXPECT_EQ(z.frame().width, before.width);
}

TEST_F(Magnifier, ClipFieldsAndClickThrough) {
  render_state st;
  render_state_init(st);
  render_zoom_set_clip(st, render_rect{0, 0, 480, 360}, render_rect{100, 50, 480, 360});
  EXPECT_EQ(clip_left(st), 100);
  EXPECT_EQ(clip_right(st), 579);
  EXPECT_EQ(clip_top(st), 50);
  EXPECT_EQ(clip_bottom(st), 409);
  render_zoom_set_clip(st, render_rect{0, 0, 10, 10}, render_rect{-0.5, -0.5, 10, 10});
  EXPECT_EQ(clip_left(st), 0);
  EXPECT_EQ(clip_top(st), 0);

  PlexaZoomWindow z;
  z.show();
  settle();
  EXPECT_FALSE(z.get_accept_focus());
  EXPECT_NEAR(z.get_opacity(), 0.95, 0.01);
  // An empty input region: no point of the panel takes a click.
  GdkWindow *w = gtk_widget_get_window(GTK_WIDGET(z.gobj()));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gdk_window_get_type_hint(w), GDK_WINDOW_TYPE_HINT_UTILITY);
}
