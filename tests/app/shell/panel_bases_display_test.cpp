// The panel bases on real windows: a two-page dialog takes each page's size,
// and the web-view panel's pointer-motion setting.
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "display_environment.h"
#include "shell/application.h"
#include "base/user_defaults.h"
#include "shell/panel_bases.h"

namespace {

// Before any test starts the window system.
// The settings go to a folder of the test's own.
const bool kEnvironmentSet = [] {
  // The initializer of a namespace-scope constant runs before main, so the environment is in place
  // before any test body opens a display.
  plexa_test::set_display_test_environment();
  // The Xs are replaced to give a fresh folder, so frames saved by an earlier run cannot leak in.
  gchar *dir = g_dir_make_tmp("plexa-panel-bases-XXXXXX", nullptr);
  // GLib remembers the user config folder after its first lookup, so the variable has to be set
  // this early. g_setenv copies the value, which is why dir can be freed next.
  g_setenv("XDG_CONFIG_HOME", dir, TRUE);
  g_free(dir);
  return true;
}();

// Moves and resizes are requests that the window system answers later. Fifty rounds drain the
// queue and sleep 2 ms each, so late answers get at least 100 ms to arrive before a test reads a
// size or position.
void settle() {
  for (int i = 0; i < 50; ++i) {
    while (Gtk::Main::events_pending())
      Gtk::Main::iteration(false);
    g_usleep(2000);
  }
}

// The pages are members declared after the stack and window, so they are destroyed before their
// containers. The base is wired up in the constructor body, once the members exist.
class TwoPageDialog : public PlexaResizingTabDialog {
public:
  explicit TwoPageDialog(std::string name = "") : name_(std::move(name)) {
    small.set_size_request(300, 200);
    large.set_size_request(500, 400);
    window.add(stack);
    // List order sets the page index: 0 is small, 1 is large.
    initializeTabView(stack, {&small, &large});
    window.move(200, 150);
    window.show_all();
  }
  Gtk::Window *dialogWindow() override { return &window; }
  std::string autosaveName() override { return name_; }

  std::string name_;
  Gtk::Window window;
  Gtk::Stack stack;
  Gtk::Label small{"small"}, large{"large"};
};

TEST(PanelBases, ATwoPageDialogTakesEachPagesSize) {
  auto app = Gtk::Application::create("org.plexa.PanelBasesTest", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  TwoPageDialog dialog;
  settle();
  ASSERT_EQ(dialog.numOfViews(), 2);
  EXPECT_EQ(dialog.viewSize(1).width, 500);
  EXPECT_EQ(dialog.viewSize(1).height, 400);
  // Starting with the larger page tests growing, then shrinking, then growing again from a size
  // the dialog itself had set.
  for (int page : {1, 0, 1}) {
    SCOPED_TRACE(page);
    dialog.tabViewDidSelectTabViewItem(page);
    settle();
    int w = 0, h = 0;
    dialog.window.get_size(w, h);
    EXPECT_EQ(w, page ? 500 : 300);
    EXPECT_EQ(h, page ? 400 : 200);
    EXPECT_EQ(dialog.stack.get_visible_child(), page ? static_cast<Gtk::Widget *>(&dialog.large)
                                                     : static_cast<Gtk::Widget *>(&dialog.small));
    int x = 0, y = 0;
    // x is read but not compared, because a width change moves the left edge.
    dialog.window.get_position(x, y);
    EXPECT_EQ(y, 150); // the top edge stays
  }
}

TEST(PanelBases, TheFrameIsSavedUnderItsNameAndRestoredOnTheScreen) {
  auto app = Gtk::Application::create("org.plexa.PanelBasesTest4", Gio::APPLICATION_NON_UNIQUE);
  {
    // The scope destroys the first dialog before the second is made, so the position can reach the
    // second through the stored text alone.
    TwoPageDialog first("PlexaTestDialog");
    first.window.move(320, 240);
    settle();
    first.saveFrame();
  }
  std::string saved = PlexaUserDefaults::standard().stringForKey("NSWindow Frame PlexaTestDialog");
  std::optional<PlexaRect> frame = PlexaFrameFromString(saved);
  ASSERT_TRUE(frame.has_value()) << saved;
  EXPECT_EQ(frame->x, 320);
  EXPECT_EQ(frame->y, 240);
  TwoPageDialog second("PlexaTestDialog");
  // The constructor put this window at 200, 150. Finding it at 320, 240 shows that awakeFromNib
  // applied the stored frame.
  second.awakeFromNib();
  settle();
  int x = 0, y = 0;
  second.window.get_position(x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  // A frame saved off the screen comes back inside its visible frame.
  PlexaUserDefaults::standard().setString("NSWindow Frame PlexaTestDialog", "5000 4000 300 200");
  TwoPageDialog third("PlexaTestDialog");
  third.awakeFromNib();
  settle();
  third.window.get_position(x, y);
  EXPECT_LE(x + 300, 1600);
  EXPECT_LE(y + 200, 1200);
}

TEST(PanelBases, SetAcceptsMouseMovedEventsPassesOnlyAChange) {
  auto app = Gtk::Application::create("org.plexa.PanelBasesTest2", Gio::APPLICATION_NON_UNIQUE);
  PlexaWebViewPanel panel;
  EXPECT_FALSE(panel.acceptsMouseMovedEvents());
  panel.awakeFromNib();
  EXPECT_TRUE(panel.acceptsMouseMovedEvents());
  // The count tells a forwarded setting from a skipped one, which the getter alone cannot show.
  EXPECT_EQ(panel.inheritedSettingCalls(), 1);
  panel.setAcceptsMouseMovedEvents(true); // already set: no call
  EXPECT_EQ(panel.inheritedSettingCalls(), 1);
  panel.setAcceptsMouseMovedEvents(false);
  EXPECT_FALSE(panel.acceptsMouseMovedEvents());
  EXPECT_EQ(panel.inheritedSettingCalls(), 2);
  EXPECT_EQ(panel.get_type_hint(), Gdk::WINDOW_TYPE_HINT_UTILITY);
}

} // namespace

namespace {

TEST(FloatingPanels, OnlyAVisibleFloatingPanelsFrameIsHit) {
  auto app = Gtk::Application::create("org.plexa.PanelBasesTest3", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window panel, plain;
  PlexaSetFloatingPanel(panel.gobj(), true);
  panel.set_default_size(200, 100);
  panel.move(100, 100);
  plain.set_default_size(200, 100);
  plain.move(400, 100);
  panel.show_all();
  plain.show_all();
  settle();
  EXPECT_TRUE(PlexaIsFloatingPanel(panel.gobj()));
  // The panel covers about x 100 to 300 and y 100 to 200, so 150, 150 lies inside and 50, 50
  // outside.
  EXPECT_TRUE(PlexaPointHitsFloatingPanel(PlexaPoint{150, 150}));
  EXPECT_FALSE(PlexaPointHitsFloatingPanel(PlexaPoint{50, 50}));
  EXPECT_FALSE(PlexaPointHitsFloatingPanel(PlexaPoint{450, 150})); // an ordinary window
  panel.hide();
  settle();
  // The same point hit before; hiding the panel is the one change.
  EXPECT_FALSE(PlexaPointHitsFloatingPanel(PlexaPoint{150, 150}));
}

} // namespace
