// The application object: start-up of the window system, the menu bar, the
// document machinery's opening of files, the first look at every event (idle
// detection, the help key, deactivation), activity and quitting.
#pragma once

#include <gtkmm/application.h>

#include <memory>
#include <optional>
#include <string>

#include "base/geometry.h"
#include "shell/delegate.h"
#include "shell/idle_events.h"
#include "document/user_data.h"

// The messages of a layout as the messages dialog lists them, one a line:
// "error line 3: text" (no line part when the message has none).
std::string PlexaMessageListText(const PlexaMessageList &messages);

// A point of a GDK window in its toplevel's coordinates (events over a widget
// with a window of its own, such as the graph's canvas, come in that
// window's).
PlexaPoint PlexaToplevelPoint(GdkWindow *window, double x, double y);

class PlexaApplication : public Gtk::Application, public PlexaIdleEvents::Host, public PlexaDelegateHost {
public:
  static Glib::RefPtr<PlexaApplication> create(Gio::ApplicationFlags extraFlags = Gio::APPLICATION_FLAGS_NONE);
  static PlexaApplication *current();
  ~PlexaApplication() override;

  PlexaDelegate &delegate() { return *delegate_; }

  // The floating panels: utility windows kept above (PlexaSetFloatingPanel).
  bool pointHitsFloatingPanel(PlexaPoint point) override;
  // User attention is the urgency hint, cleared when the window becomes active.
  void requestUserAttention(GtkWindow *window);

  // Opens the file: brings its window to the front when it is open already,
  // else reads it (a failure shows a dialog with its name and the reason).
  void openFile(const Glib::RefPtr<Gio::File> &file);
  void showOpenDialog();
  // The messages of the current document: the messages panel when there is
  // one, else a dialog that lists them.
  void showErrorPanel();
  // Quit as the menu does: every document closes (its server is told to
  // terminate), then the main loop ends.
  void quitApplication();

  // PlexaIdleEvents::Host
  GtkWindow *activeWindow() override;
  std::optional<PlexaPoint> pointerPosition() override;
  std::optional<PlexaRect> windowFrame(GtkWindow *window) override;
  void deliver(const PlexaApplicationEvent &event) override;
  void openHelpAnchor(const std::string &anchor) override;
  // PlexaDelegateHost
  bool hasActiveWindow() override;
  std::vector<PlexaGraphWindowMethods *> graphWindows() override;
  void launchURI(const std::string &uri) override;

  // Events: the application's own first look (public for tests).
  bool handleEvent(GdkEvent *event); // true: consumed

protected:
  explicit PlexaApplication(Gio::ApplicationFlags flags);
  void on_startup() override;
  void on_activate() override;
  void on_open(const type_vec_files &files, const Glib::ustring &hint) override;

private:
  void windowAdded(Gtk::Window *window);
  void activeChanged();
  void showOpenFailure(const std::string &name, const std::string &reason);
  PlexaColor themeColor(const char *name, PlexaColor fallback);

  std::unique_ptr<PlexaDelegate> delegate_;
  std::unique_ptr<PlexaIdleEvents> idle_;
  bool active_ = false;
  GtkWindow *lastActive_ = nullptr;
  bool dialogOpen_ = false;
};

// Marks a window as a floating panel (a utility window kept above).
void PlexaSetFloatingPanel(GtkWindow *window, bool floating);
bool PlexaIsFloatingPanel(GtkWindow *window);
// Whether a visible floating panel's frame holds the global point (NO where
// the platform has no global coordinates).
bool PlexaPointHitsFloatingPanel(PlexaPoint point);

// Starts the window system and runs the application; answers the exit
// status. Without a display it prints one line and answers 1.
int PlexaApplicationMain(int argc, char **argv);
