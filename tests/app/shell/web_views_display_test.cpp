// The application's web views in a real WebKitGTK: page scripts stay off,
// the help pages load from the resources, and a page cannot move its view.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "display_environment.h"
#include "shell/help_window.h"
#include "shell/web_views.h"

namespace {

// Each test puts a web view into a small toplevel window, loads one page and runs the main loop by
// hand until the callback given to PlexaAttachWebView has raised the finished count. Only then are
// the title, the URI and the recorded launches compared. For the length of a test the URI launcher
// is replaced by one that only records, so launched lists what would have been handed to it.
class WebViews : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    plexa_test::set_display_test_environment();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  void SetUp() override {
    // The skip leaves SetUp before a window exists, but TearDown still runs, which is why it tests
    // window for null.
    if (!plexa_test::kWebKitUsable)
      GTEST_SKIP() << "WebKitGTK's EGL set-up hangs under AddressSanitizer";
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    view = PlexaNewWebView();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    PlexaAttachWebView(view, [this] { ++finished; });
    gtk_widget_show_all(window);
    PlexaSetURILauncher([this](const std::string &uri) { launched.push_back(uri); });
  }
  void TearDown() override {
    // The launcher's lambda holds this, so it must be gone before the fixture is.
    PlexaSetURILauncher(nullptr);
    if (window)
      gtk_widget_destroy(window);
  }
  // Runs the main loop until pred holds (about 30 s at most).
  template <class P> bool spin(P pred) {
    gint64 end = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (!pred() && g_get_monotonic_time() < end)
      g_main_context_iteration(nullptr, TRUE);
    // Asked again so that a condition met by the last iteration before the deadline still counts.
    return pred();
  }
  std::string title() {
    const char *t = webkit_web_view_get_title(view);
    // WebKit gives null while there is no title, and a std::string must not be built from null.
    return t ? t : "";
  }
  std::string uri() {
    const char *u = webkit_web_view_get_uri(view);
    return u ? u : "";
  }

  GtkWidget *window = nullptr;
  WebKitWebView *view = nullptr;
  int finished = 0;
  std::vector<std::string> launched;
};

class WebSettings : public WebViews {};

TEST_F(WebSettings, ScriptsOff) {
  EXPECT_FALSE(webkit_settings_get_enable_javascript_markup(PlexaWebSettings()));
  EXPECT_FALSE(webkit_settings_get_javascript_can_open_windows_automatically(PlexaWebSettings()));
  EXPECT_EQ(webkit_settings_get_default_font_size(PlexaWebSettings()), 12u);
  EXPECT_EQ(webkit_settings_get_default_monospace_font_size(PlexaWebSettings()), 11u);
  EXPECT_STREQ(webkit_settings_get_default_font_family(PlexaWebSettings()), "Sans");
  EXPECT_STREQ(webkit_settings_get_monospace_font_family(PlexaWebSettings()), "Monospace");
  // The script element and the onerror attribute are separate ways to run script from markup;
  // either one would replace the title.
  PlexaWebViewLoadHTML(view,
                       "<html><head><title>original</title></head><body>"
                       "<script>document.title = 'changed by a script';</script>"
                       "<img src=x onerror=\"document.title='changed by a handler'\"></body></html>",
                       "file:///tmp/");
  ASSERT_TRUE(spin([&] { return finished >= 1; }));
  // Give a script every chance to run before looking.
  for (int i = 0; i < 20; ++i)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(title(), "original");
}

TEST_F(WebViews, APageCannotRedirectItsView) {
  PlexaWebViewLoadHTML(view,
                       "<html><head><title>stays</title>"
                       "<meta http-equiv=\"refresh\" content=\"0; url=https://example.invalid/\"></head>"
                       "<body>text</body></html>",
                       "file:///tmp/");
  ASSERT_TRUE(spin([&] { return finished >= 1; }));
  // The refresh has a delay of 0, so a further second after loading gives it time to act. The
  // iterations don't block, so the loop ends even without events.
  gint64 end = g_get_monotonic_time() + G_USEC_PER_SEC;
  while (g_get_monotonic_time() < end)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(title(), "stays");
  EXPECT_EQ(uri().find("example.invalid"), std::string::npos) << uri();
  // The refused address must not reach the launcher either.
  EXPECT_TRUE(launched.empty());
}

TEST_F(WebViews, TheHelpPagesLoadFromTheResources) {
  std::string anchor;
  // The anchor comes back separately; the view's own URI, checked below, carries no fragment.
  ASSERT_TRUE(PlexaLoadHelpURI(view, PlexaHelpWindow::uriForAnchor("Keyboard"), &anchor));
  EXPECT_EQ(anchor, "Keyboard");
  ASSERT_TRUE(spin([&] { return finished >= 1 && !title().empty(); }));
  EXPECT_EQ(title(), "Plexa Help");
  EXPECT_EQ(uri(), "resource:///org/plexa/Plexa/help/index.html");
  // One address climbs out of the help folder with "..", the other uses another scheme; both must
  // yield no text.
  EXPECT_FALSE(PlexaHelpWindow::pageText("resource:///org/plexa/Plexa/help/../MainMenu.ui"));
  EXPECT_FALSE(PlexaHelpWindow::pageText("file:///etc/passwd"));
}

} // namespace
