// The application in this process on a virtual display, opening a good
// graph and one with a syntax error: each file becomes a document whose
// window (titled with the file's name first) reaches its shown or failed
// state, with one finished-relayout notification and the progress overlay
// hidden.
#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <gtkmm.h>

#include <fstream>
#include <map>

#include "base/notification_center.h"
#include "document/document.h"
#include "shell/application.h"
#include "shell/delegate.h"
#include "shell/document_controller.h"
#include "shell/startup.h"
#include "shell/window_controller.h"
#include "app/shell/display_environment.h"

namespace {

// Runs the whole application in the test process on two files and watches it from a timer inside
// its own main loop. The timer waits until both windows have left mode 0, copies what it sees into
// locals and quits the loop; the checks follow after run() has returned. The settings folder has
// to be in place before the start-up steps, and the notification observer before run(), so that no
// early relayout is missed.
PlexaWindowController *controller_titled(const Glib::RefPtr<PlexaApplication> &app,
                                         const std::string &title) {
  for (Gtk::Window *w : app->get_windows())
    if (auto *c = dynamic_cast<PlexaWindowController *>(w); c && c->get_title().substr(0, title.size()) == title)
      return c;
  return nullptr;
}

TEST(DocumentWindow, OpensAndLaysOut) {
  plexa_test::set_display_test_environment();
  // A fresh settings folder keeps the user's own defaults out of the result. GLib replaces the six
  // X's with a unique suffix and returns a string the caller frees.
  gchar *dir = g_dir_make_tmp("plexa-document-window-XXXXXX", nullptr);
  std::string config = dir;
  g_free(dir);
  g_mkdir_with_parents((config + "/plexa").c_str(), 0700);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before anything reads it.
  std::ofstream(config + "/plexa/defaults.ini") << "[defaults]\nRevision=" << kPlexaBundleRevision << "\n";
  // GLib remembers the config folder from its first look-up, so the variable is set ahead of the
  // start-up steps.
  g_setenv("XDG_CONFIG_HOME", config.c_str(), TRUE);

  // Counts per document address. A document that sent nothing reads as 0, because operator[]
  // inserts a zero.
  std::map<const void *, int> finished;
  // The address of the map serves as the observer's identity; the same address removes it after
  // run(), before the map goes out of scope.
  PlexaNotificationCenter::defaultCenter().addObserver(
      &finished, PlexaRelayoutFinishedNotification, nullptr,
      [&](const PlexaNotification &n) { ++finished[n.object]; });

  // The program's start-up steps (the library, regular expressions, smart
  // tooltips), then the application as main() runs it.
  int argc = 1;
  char name[] = "plexa";
  char *args[] = {name, nullptr};
  char **argp = args;
  PlexaRunStartup(PlexaStartupSteps(), &argc, &argp);
  // Without uniqueness the files are opened in this process and not handed to an instance that is
  // already running.
  auto app = PlexaApplication::create(Gio::APPLICATION_NON_UNIQUE);
  int good_mode = -1, bad_mode = -1, good_finished = 0, bad_finished = 0;
  bool overlay_shown = true, timed_out = false, good_laid_out = false;
  // The lambda captures locals by reference, which holds because run() returns before they go out
  // of scope. Returning true keeps the 50 ms timer going, false ends it.
  Glib::signal_timeout().connect(
      [&] {
        PlexaWindowController *good = controller_titled(app, "hello.gdl");
        PlexaWindowController *bad = controller_titled(app, "syntax_error_line3.gdl");
        // The windows appear and change state at different times, so both must exist and have left
        // mode 0 before anything is recorded.
        if (!good || !bad || good->displayMode() == 0 || bad->displayMode() == 0)
          return true;
        good_mode = good->displayMode();
        bad_mode = bad->displayMode();
        overlay_shown = good->progressOverlayShown() || bad->progressOverlayShown();
        auto *doc = dynamic_cast<PlexaDocument *>(
            PlexaDocumentController::sharedDocumentController().documentForWindow(good->window()));
        // Tests for null from left to right, then asks that the window shows the very context that
        // was laid out, not merely some graph.
        good_laid_out = doc && doc->serverContext() && doc->serverContext()->layout_done != 0 &&
                        good->graph() == doc->serverContext();
        // -1 cannot pass for a count, so a missing document is told apart from one that sent no
        // notification.
        good_finished = doc ? finished[doc] : -1;
        auto *bad_doc = dynamic_cast<PlexaDocument *>(
            PlexaDocumentController::sharedDocumentController().documentForWindow(bad->window()));
        bad_finished = bad_doc ? finished[bad_doc] : -1;
        // Everything needed has been copied by now, so nothing has to be read from the windows
        // once the loop has ended.
        app->quit();
        return false;
      },
      50);
  // Ends the run after 20 s if a window never reaches its state, so that the test fails instead of
  // hanging.
  Glib::signal_timeout().connect_once(
      [&] {
        timed_out = true;
        app->quit();
      },
      20000);
  std::string good = std::string(PLEXA_TEST_DATA_DIR) + "/../examples/hello.gdl";
  std::string bad = std::string(PLEXA_TEST_DATA_DIR) + "/app/document/fixtures/syntax_error_line3.gdl";
  char arg0[] = "plexa";
  // Both strings outlive run(). The closing null is not counted in the 3 passed below.
  char *argv[] = {arg0, good.data(), bad.data(), nullptr};
  app->run(3, argv);
  PlexaNotificationCenter::defaultCenter().removeObserver(&finished);

  EXPECT_FALSE(timed_out);
  // After a timeout the modes are still -1, so these checks fail along with timed_out.
  EXPECT_EQ(good_mode, 1);
  EXPECT_EQ(bad_mode, 3);
  EXPECT_TRUE(good_laid_out);
  EXPECT_EQ(good_finished, 1);
  EXPECT_EQ(bad_finished, 1);
  EXPECT_FALSE(overlay_shown);
  // Removed from the inside out, since g_rmdir takes only empty folders.
  g_remove((config + "/plexa/defaults.ini").c_str());
  g_rmdir((config + "/plexa").c_str());
  g_rmdir(config.c_str());
}

} // namespace
