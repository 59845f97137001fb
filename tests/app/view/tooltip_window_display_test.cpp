// The shared tooltip window: shown beside the pointer with the text's size
// plus 10 x 1, placed inside the monitor, hidden by an empty string and shown
// again in the same window, released and made anew; a smart tooltip's
// attributes and the pale yellow background.

#include <gtest/gtest.h>

#include <gtkmm.h>

#include <string>

#include "app/shell/display_environment.h"
#include "app/view/render/render_fixture.h"
#include "view/smart_tooltip_text.h"
#include "view/smart_tooltips.h"
#include "view/tooltip_placement.h"
#include "view/tooltip_window.h"

namespace {

class ToolTipWindow : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(plexa_test::init_gtk_for_display_test());
  }
  void TearDown() override { PlexaToolTip::release(); }
  static void settle() {
    for (int i = 0; i < 200 && Gtk::Main::events_pending(); ++i)
      Gtk::Main::iteration(false);
  }
  // A move reaches the window's position only with the X server's configure
  // event, which may come after the queue is empty: wait for the position (at
  // most 5 s) and answer the last one seen.
  static void position_when(PlexaToolTip *t, int want_x, int &x, int &y) {
    const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    for (;;) {
      settle();
      t->window().get_position(x, y);
      if (x == want_x || g_get_monotonic_time() > end)
        return;
      g_usleep(10000);
    }
  }
  static GdkRectangle monitor_at(int x, int y) {
    GdkRectangle g{0, 0, 0, 0};
    GdkDisplay *d = gdk_display_get_default();
    gdk_monitor_get_geometry(gdk_display_get_monitor_at_point(d, x, y), &g);
    return g;
  }
  static tooltip_origin expected(double x, double y, const PlexaToolTip *t) {
    const GdkRectangle g = monitor_at((int)x, (int)y);
    return tooltip_place(x, y, t->contentWidth(), t->contentHeight(),
                         tooltip_rect{(double)g.x, (double)g.y, (double)g.width, (double)g.height});
  }
};

} // namespace

TEST_F(ToolTipWindow, ShowsBesideThePointerWithItsTextSize) {
  EXPECT_EQ(PlexaToolTip::shared(), nullptr);
  PlexaToolTip::updateLocationForEvent(100, 100); // nothing to move yet
  PlexaToolTip::setString("node title", 300, 200, PlexaToolTip::alignCenter);
  PlexaToolTip *t = PlexaToolTip::shared();
  ASSERT_NE(t, nullptr);
  settle();
  EXPECT_TRUE(t->window().get_visible());
  EXPECT_EQ(t->label().get_text(), "node title");
  EXPECT_EQ(t->label().get_justify(), Gtk::JUSTIFY_CENTER);
  int tw = 0, th = 0;
  t->label().get_layout()->get_pixel_size(tw, th);
  EXPECT_EQ(t->contentWidth(), tw + 10);
  EXPECT_EQ(t->contentHeight(), th + 1);
  int x = 0, y = 0;
  const tooltip_origin o = expected(300, 200, t);
  position_when(t, static_cast<int>(o.x), x, y);
  EXPECT_EQ(x, o.x);
  EXPECT_EQ(y, o.y);
  EXPECT_EQ(o.x, 305); // right of the pointer

  // Near the right edge it goes left of the pointer and stays inside.
  const GdkRectangle m = monitor_at(300, 200);
  const double px = m.x + m.width - 30;
  PlexaToolTip::updateLocationForEvent(px, 200);
  position_when(t, static_cast<int>(expected(px, 200, t).x), x, y);
  EXPECT_LT(x + t->contentWidth(), px);
  EXPECT_EQ(x, expected(px, 200, t).x);
  // Near the left edge: 20 pixels inside.
  PlexaToolTip::updateLocationForEvent(m.x + 2, 200);
  position_when(t, m.x + 20, x, y);
  EXPECT_EQ(x, m.x + 20);
}

TEST_F(ToolTipWindow, EmptyHidesReleaseMakesANewWindow) {
  PlexaToolTip::setString("one", 200, 200, PlexaToolTip::alignLeft);
  PlexaToolTip *t = PlexaToolTip::shared();
  ASSERT_NE(t, nullptr);
  Gtk::Window *w = &t->window();
  PlexaToolTip::setString("", 200, 200, PlexaToolTip::alignLeft);
  EXPECT_FALSE(t->window().get_visible());
  EXPECT_EQ(PlexaToolTip::shared(), t);
  // A hidden tooltip does not move.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  t->window().get_position(x0, y0);
  PlexaToolTip::updateLocationForEvent(600, 600);
  t->window().get_position(x1, y1);
  EXPECT_EQ(x0, x1);
  PlexaToolTip::setString("two", 200, 200, PlexaToolTip::alignLeft);
  EXPECT_TRUE(t->window().get_visible());
  EXPECT_EQ(&PlexaToolTip::shared()->window(), w);
  PlexaToolTip::release();
  EXPECT_EQ(PlexaToolTip::shared(), nullptr);
  PlexaToolTip::updateLocationForEvent(100, 100);
  EXPECT_EQ(PlexaToolTip::shared(), nullptr);
  PlexaToolTip::setString("three", 200, 200, PlexaToolTip::alignLeft);
  ASSERT_NE(PlexaToolTip::shared(), nullptr);
  EXPECT_TRUE(PlexaToolTip::shared()->window().get_visible());
}

// A decimal number's smart tooltip: its lines in the label with the smart
// font's attributes; the window drawn on its pale yellow background.
TEST_F(ToolTipWindow, SmartTooltipOnAPaleYellowBackground) {
  ASSERT_EQ(smart_tooltips_init(0, nullptr), 1);
  smart_tooltips_set_order(3, 0, 1, 2);
  smart_tooltip_text s = smart_tooltip_for_text("42", 0, "Monospace", 11);
  ASSERT_TRUE(s);
  PlexaToolTip::setAttributedString(s.text, s.attributes, 400, 300, PlexaToolTip::alignLeft);
  PlexaToolTip *t = PlexaToolTip::shared();
  ASSERT_NE(t, nullptr);
  settle();
  EXPECT_EQ(t->label().get_text(), s.text);
  EXPECT_NE(gtk_label_get_attributes(t->label().gobj()), nullptr);
  EXPECT_GE(t->label().get_layout()->get_line_count(), 4);
  const int w = t->contentWidth(), h = t->contentHeight();
  render_test::image img(w, h);
  cairo_t *cr = cairo_create(img.surface);
  gtk_widget_draw(GTK_WIDGET(t->window().gobj()), cr);
  cairo_destroy(cr);
  cairo_surface_flush(img.surface);
  EXPECT_EQ(img.rgb(1, h - 1), 0xffffcau);
  EXPECT_EQ(img.rgb(w - 2, 0), 0xffffcau);
  // The text is drawn: some dark pixel.
  bool dark = false;
  for (int y = 0; y < h && !dark; y++)
    for (int x = 0; x < w && !dark; x++)
      dark = (img.rgb(x, y) & 0xff) < 0x40;
  EXPECT_TRUE(dark);
}
