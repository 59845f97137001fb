// Sticky notes in a real graph view with real web views: the page's scripts
// never run, a refresh does not move the view, links go to the browser (a
// test double of the launcher), the page is measured and fitted, and the
// stickies sit in the view's overlay at their frame minus the scroll.

#include <gtest/gtest.h>

#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "app/shell/display_environment.h"
#include "app/view/render/render_fixture.h"
#include "shell/sticky_web.h"
#include "shell/web_views.h"
#include "view/graph_view.h"
#include "view/sticky_window.h"

namespace {

// The first information text: static text, scripts that would change the
// title and paint the page red, a refresh, a form and four links at known
// places of the page.
const char *kGraph = R"(graph: { title: "g"
  node: { title: "A" loc: { x: 100 y: 100 } width: 40 height: 40
          info1: "<p>static</p><script>document.title='script';document.body.style.background='red'</script><img src=x onerror=\"document.title='handler';document.body.style.background='red'\"><meta http-equiv=\"refresh\" content=\"0; url=https://example.invalid/\"><form action=\"https://example.invalid/submit\"><input type=submit value=go></form><a href=\"https://example.org/x\">web</a><a href=\"javascript:document.title='js'\">js</a><a href=\"notes.html\">local</a>"
          info2: "<p>second</p>" }
  node: { title: "B" loc: { x: 900 y: 700 } width: 40 height: 40 info1: "b" }
})";

const std::string kBase = "file:///plexa-test/notes/graph.gdl";

class StickyWeb : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    plexa_test::set_display_test_environment();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    Gtk::Main::init_gtkmm_internals();
  }
  void SetUp() override {
    if (!plexa_test::kWebKitUsable)
      GTEST_SKIP() << "WebKitGTK's EGL set-up hangs under AddressSanitizer";
    ASSERT_TRUE(g.ok);
    window.set_default_size(500, 400);
    window.add(view);
    window.show_all();
    spin([] { return false; }, 100);
    view.setDisplayMode(1, false);
    view.setGraph(g.ctx);
    view.performScaleToFactor(1.0f);
    layer = std::make_unique<PlexaStickyLayer>(view, &document, kBase, PlexaStickyWeb());
    PlexaSetURILauncher([this](const std::string &uri) { launched.push_back(uri); });
  }
  void TearDown() override {
    PlexaSetURILauncher(nullptr);
    layer.reset();
  }
  // Runs the main loop until pred holds or ms pass.
  template <class P> bool spin(P pred, int ms = 30000) {
    const gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
    while (!pred() && g_get_monotonic_time() < end)
      g_main_context_iteration(nullptr, FALSE) || (g_usleep(1000), true);
    return pred();
  }
  PlexaSticky *open(const char *title, PlexaPoint p) {
    layer->manager().toggleStickyForNode(g.node(title), &document, p);
    return static_cast<PlexaSticky *>(layer->manager().stickyForNode(g.node(title)));
  }
  std::string title(WebKitWebView *v) {
    const char *t = webkit_web_view_get_title(v);
    return t ? t : "";
  }
  // Runs a script of the test's own (a script world of its own, which the
  // page's scripts never see) and answers its value as text.
  std::string script(WebKitWebView *v, const char *code) {
    struct Out {
      std::string text;
      bool done = false;
    } out;
    webkit_web_view_evaluate_javascript(
        v, code, -1, "plexa-test", nullptr, nullptr,
        +[](GObject *src, GAsyncResult *res, gpointer data) {
          auto *o = static_cast<Out *>(data);
          JSCValue *value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
          if (value) {
            char *t = jsc_value_to_string(value);
            o->text = t ? t : "";
            g_free(t);
            g_object_unref(value);
          }
          o->done = true;
        },
        &out);
    spin([&] { return out.done; });
    return out.text;
  }
  // A click on the page's element, as a user's click activates it.
  void clickLink(WebKitWebView *v, const std::string &selector) {
    script(v, ("document.querySelector(\"" + selector + "\").click(); 1").c_str());
  }
  // Counts the red pixels and the dark (text) pixels of the view's snapshot.
  bool snapshot(WebKitWebView *v, int *red, int *dark) {
    cairo_surface_t *shot = nullptr;
    bool done = false;
    struct Out {
      cairo_surface_t **shot;
      bool *done;
    } out{&shot, &done};
    webkit_web_view_get_snapshot(
        v, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject *src, GAsyncResult *res, gpointer data) {
          auto *o = static_cast<Out *>(data);
          *o->shot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
          *o->done = true;
        },
        &out);
    if (!spin([&] { return done; }) || !shot)
      return false;
    cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(shot),
                                                      cairo_image_surface_get_height(shot));
    cairo_t *cr = cairo_create(img);
    cairo_set_source_surface(cr, shot, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(img);
    *red = *dark = 0;
    const int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
    const int stride = cairo_image_surface_get_stride(img);
    const unsigned char *data = cairo_image_surface_get_data(img);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t px = *reinterpret_cast<const uint32_t *>(data + y * stride + 4 * x);
        const unsigned a = px >> 24, r = (px >> 16) & 255, gr = (px >> 8) & 255, b = px & 255;
        if (a > 128 && r > 180 && gr < 80 && b < 80)
          ++*red;
        if (a > 128 && r < 90 && gr < 90 && b < 90)
          ++*dark;
      }
    cairo_surface_destroy(img);
    cairo_surface_destroy(shot);
    return true;
  }

  render_test::graph g{kGraph};
  Gtk::Window window;
  PlexaView view;
  int document = 0;
  std::unique_ptr<PlexaStickyLayer> layer;
  std::vector<std::string> launched;
};

} // namespace

TEST_F(StickyWeb, ThePageRunsNoScriptAndItsLinksGoToTheBrowser) {
  PlexaSticky *s = open("A", {110, 110});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frame().width, 62);
  WebKitWebView *web = s->webView();
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(spin([&] { return s->measuredLoads() >= 1; }));
  // Fitted to the page: six lines and more.
  EXPECT_GT(s->frame().height, 100);
  EXPECT_GT(s->frame().width, 62);
  EXPECT_EQ(webkit_web_view_get_uri(web), kBase);
  // A refresh time later the page is still the program's own.
  spin([] { return false; }, 1200);
  EXPECT_EQ(title(web), "");
  EXPECT_EQ(webkit_web_view_get_uri(web), kBase);
  int red = 0, dark = 0;
  ASSERT_TRUE(snapshot(web, &red, &dark));
  EXPECT_EQ(red, 0);
  EXPECT_GT(dark, 10) << "the text is drawn";

  // The parser left no script and no javascript: link behind.
  EXPECT_EQ(script(web, "document.querySelectorAll('script').length + ' ' + "
                        "document.querySelectorAll('[onerror]').length + ' ' + "
                        "document.querySelectorAll('a[href^=\"javascript\"]').length"),
            "0 0 0");

  // The https link, clicked: to the browser, and the page stays.
  clickLink(web, "a[href^='https']");
  ASSERT_TRUE(spin([&] { return !launched.empty(); }, 10000));
  EXPECT_EQ(launched, std::vector<std::string>{"https://example.org/x"});
  // The relative link: the file beside the graph file.
  clickLink(web, "a[href='notes.html']");
  ASSERT_TRUE(spin([&] { return launched.size() >= 2; }, 10000));
  EXPECT_EQ(launched[1], "file:///plexa-test/notes/notes.html");
  // The link that was a javascript: link, and the form: nothing opens or loads.
  clickLink(web, "a:not([href])");
  clickLink(web, "input[type=submit]");
  spin([] { return false; }, 1000);
  EXPECT_EQ(launched.size(), 2u);
  EXPECT_EQ(title(web), "");
  EXPECT_EQ(webkit_web_view_get_uri(web), kBase);
  EXPECT_EQ(s->measuredLoads(), 1) << "no other load finished";
}

TEST_F(StickyWeb, StickiesSitInTheOverlayAtTheirFrameMinusTheScroll) {
  PlexaSticky *a = open("A", {110, 110});
  PlexaSticky *b = open("B", {905, 705});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(gtk_widget_get_parent(a->widget()), GTK_WIDGET(view.overlay().gobj()));
  // The overlay moves the sticky's own window there.
  auto place = [&](PlexaSticky *s) {
    GdkRectangle r{0, 0, 0, 0};
    if (GdkWindow *win = gtk_widget_get_parent_window(s->widget()))
      gdk_window_get_geometry(win, &r.x, &r.y, &r.width, &r.height);
    return r;
  };
  auto placed = [&](PlexaSticky *s) {
    const GdkRectangle r = place(s), want = layer->placeOf(s);
    return r.x == want.x && r.y == want.y && r.width == want.width && r.height == want.height;
  };
  ASSERT_TRUE(spin([&] { return placed(a) && placed(b); }, 5000));
  // Scrolling carries the stickies with their nodes; their frames stay.
  const PlexaRect before = a->frame();
  view.vadjustment()->set_value(view.vadjustment()->get_value() + 100);
  view.hadjustment()->set_value(view.hadjustment()->get_value() + 60);
  EXPECT_EQ(a->frame(), before);
  ASSERT_TRUE(spin([&] { return placed(a) && placed(b); }, 5000));
  EXPECT_EQ(place(a).x, int(before.x - view.model().scrollOrigin().x));
  EXPECT_EQ(place(a).y, int(before.y - view.model().scrollOrigin().y));

  // The wheel over a sticky scrolls nothing.
  const double v0 = view.vadjustment()->get_value();
  GdkEvent *ev = gdk_event_new(GDK_SCROLL);
  ev->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(a->widget())));
  ev->scroll.x = 20;
  ev->scroll.y = 20;
  ev->scroll.direction = GDK_SCROLL_DOWN;
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  EXPECT_TRUE(gtk_widget_event(a->widget(), ev));
  gdk_event_free(ev);
  EXPECT_EQ(view.vadjustment()->get_value(), v0);

  // To the front: the overlay's last child. Closing keeps the widget.
  layer->manager().orderFrontStickyForNode(g.node("A"));
  GList *children = gtk_container_get_children(GTK_CONTAINER(view.overlay().gobj()));
  EXPECT_EQ(g_list_last(children)->data, a->widget());
  g_list_free(children);
  a->closeSticky();
  EXPECT_EQ(gtk_widget_get_parent(a->widget()), nullptr);
  EXPECT_TRUE(layer->manager().isCached(a));
  EXPECT_TRUE(GTK_IS_WIDGET(a->widget()));

  // The mode buttons: the current one and those with a text are enabled.
  PlexaSticky *again = open("A", {110, 110});
  ASSERT_EQ(again, a);
  EXPECT_TRUE(gtk_widget_is_sensitive(a->modeButton(1)));
  EXPECT_FALSE(gtk_widget_is_sensitive(a->modeButton(2)));
}
