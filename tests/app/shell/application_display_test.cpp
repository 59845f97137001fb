// The application in this process on a virtual display: a window for the
// file with the menu bar, the urgency hint, and Ctrl+Q quitting with status 0.
#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtkmm.h>

#include <fstream>

#include "display_environment.h"
#include "shell/application.h"
#include "shell/delegate.h"
#include "shell/document_controller.h"

namespace {

// A key press put in GDK's queue for the window, as the X server would
// deliver it: it passes the application's event handler and the window's
// accelerators.
void send_key(GtkWidget *widget, guint keyval, GdkModifierType state) {
  GdkWindow *window = gtk_widget_get_window(widget);
  GdkEvent *event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = state;
  event->key.keyval = keyval;
  GdkKeymapKey *keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)), keyval, &keys,
                                        &n) &&
      n > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(window))));
  gdk_event_put(event);
  gdk_event_free(event);
}

TEST(Application, OpensTheFileWithItsMenusAndCtrlQQuits) {
  gchar *dir = g_dir_make_tmp("plexa-application-XXXXXX", nullptr);
  std::string config = dir;
  g_free(dir);
  g_mkdir_with_parents((config + "/plexa").c_str(), 0700);
  std::ofstream(config + "/plexa/defaults.ini") << "[defaults]\nRevision=" << kPlexaBundleRevision << "\n";
  g_setenv("XDG_CONFIG_HOME", config.c_str(), TRUE);
  plexa_test::set_display_test_environment();

  auto app = PlexaApplication::create(Gio::APPLICATION_NON_UNIQUE);
  bool sawWindow = false, sawMenu = false, timedOut = false, keySent = false;
  std::string title;
  Glib::signal_timeout().connect(
      [&] {
        for (Gtk::Window *w : app->get_windows()) {
          if (w->get_title().find("in-process.gdl") != 0 || !w->get_mapped())
            continue;
          sawWindow = true;
          title = w->get_title();
          sawMenu = static_cast<bool>(app->get_menubar());
          if (!keySent) {
            keySent = true;
            PlexaApplication::current()->requestUserAttention(w->gobj());
            gtk_window_present(w->gobj());
            send_key(GTK_WIDGET(w->gobj()), GDK_KEY_q, GDK_CONTROL_MASK);
          }
        }
        return true;
      },
      50);
  Glib::signal_timeout().connect_once(
      [&] {
        timedOut = true;
        app->quit();
      },
      20000);
  // A copy under a name of its own: the program's lifecycle test watches the
  // display for a window named hello.gdl.
  std::string file = config + "/in-process.gdl";
  {
    std::ifstream in(std::string(PLEXA_TEST_DATA_DIR) + "/../examples/hello.gdl");
    std::ofstream(file) << in.rdbuf();
  }
  char arg0[] = "plexa";
  char *argv[] = {arg0, file.data(), nullptr};
  int status = app->run(2, argv);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(sawWindow);
  EXPECT_EQ(title.find("in-process.gdl"), 0u) << title;
  EXPECT_TRUE(sawMenu);
  EXPECT_TRUE(keySent);
  EXPECT_FALSE(timedOut) << "Ctrl+Q did not quit";
  EXPECT_TRUE(PlexaDocumentController::sharedDocumentController().documents().empty());
  EXPECT_EQ(app->get_accels_for_action("app.quit"), std::vector<Glib::ustring>{"<Primary>q"});
  g_remove(file.c_str());
  g_remove((config + "/plexa/defaults.ini").c_str());
  g_rmdir((config + "/plexa").c_str());
  g_rmdir(config.c_str());
}

} // namespace
