#include "shell/application.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtkmm.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "base/do_server.h"
#include "base/localization.h"
#include "base/notification_center.h"
#include "base/space_mouse.h"
#include "shell/document_controller.h"
#include "document/document.h"
#include "shell/window_controller.h"
#include "shell/help_window.h"
#include "shell/nib_loader.h"
#include "shell/web_views.h"

namespace {

PlexaApplication *g_current = nullptr;

constexpr const char *kFloatingKey = "plexa-floating-panel";

bool is_x11() {
  GdkDisplay *d = gdk_display_get_default();
  return d && GDK_IS_X11_DISPLAY(d);
}

GtkWindow *toplevel_of(GdkWindow *gdk_window) {
  if (!gdk_window)
    return nullptr;
  gpointer widget = nullptr;
  gdk_window_get_user_data(gdk_window_get_toplevel(gdk_window), &widget);
  if (!widget || !GTK_IS_WIDGET(widget))
    return nullptr;
  GtkWidget *top = gtk_widget_get_toplevel(GTK_WIDGET(widget));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void event_handler(GdkEvent *event, gpointer data) {
  auto *app = static_cast<PlexaApplication *>(data);
  if (!app->handleEvent(event))
    gtk_main_do_event(event);
}

std::string replace_name(std::string text, const std::string &name) {
  size_t at = text.find("%s");
  if (at != std::string::npos)
    text.replace(at, 2, name);
  return text;
}

gboolean on_quit_signal(gpointer data) {
  static_cast<PlexaApplication *>(data)->quitApplication();
  return G_SOURCE_CONTINUE;
}

} // namespace

PlexaPoint PlexaToplevelPoint(GdkWindow *gdk_window, double x, double y) {
  GdkWindow *top = gdk_window ? gdk_window_get_toplevel(gdk_window) : nullptr;
  for (GdkWindow *w = gdk_window; w && w != top; w = gdk_window_get_parent(w))
    gdk_window_coords_to_parent(w, x, y, &x, &y);
  return PlexaPoint{x, y};
}

void PlexaSetFloatingPanel(GtkWindow *window, bool floating) {
  g_object_set_data(G_OBJECT(window), kFloatingKey, GINT_TO_POINTER(floating ? 1 : 0));
  gtk_window_set_type_hint(window, floating ? GDK_WINDOW_TYPE_HINT_UTILITY : GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_window_set_keep_above(window, floating);
}

bool PlexaIsFloatingPanel(GtkWindow *window) {
  return g_object_get_data(G_OBJECT(window), kFloatingKey) != nullptr;
}

Glib::RefPtr<PlexaApplication> PlexaApplication::create(Gio::ApplicationFlags extraFlags) {
  return Glib::RefPtr<PlexaApplication>(new PlexaApplication(Gio::APPLICATION_HANDLES_OPEN | extraFlags));
}

PlexaApplication *PlexaApplication::current() { return g_current; }

PlexaApplication::PlexaApplication(Gio::ApplicationFlags flags) : Gtk::Application("org.plexa.Plexa", flags) {
  g_current = this;
}

PlexaApplication::~PlexaApplication() {
  PlexaSpaceMouse::stop();
  if (g_current == this)
    g_current = nullptr;
}

void PlexaApplication::on_startup() {
  Gtk::Application::on_startup();
  // The defaults are registered before anything else reads them.
  PlexaDelegate::initialize();
  delegate_ = std::make_unique<PlexaDelegate>(*this);
  idle_ = std::make_unique<PlexaIdleEvents>(*this, PlexaClock::shared());
  delegate_->setFileOpener([this](const std::string &uri) {
    openFile(Gio::File::create_for_uri(uri));
    return true;
  });

  add_action("open", [this] { showOpenDialog(); });
  add_action("close", [this] {
    if (Gtk::Window *w = get_active_window())
      w->close();
  });
  add_action("page-setup", [this] {
    static Glib::RefPtr<Gtk::PageSetup> setup = Gtk::PageSetup::create();
    static Glib::RefPtr<Gtk::PrintSettings> settings = Gtk::PrintSettings::create();
    setup = Gtk::run_page_setup_dialog(*get_active_window(), setup, settings);
  });
  add_action("quit", [this] { quitApplication(); });
  add_action("showErrorPanel", [this] { showErrorPanel(); });
  add_action("showInfoPanel", [this] { delegate_->showInfoPanel(); });
  add_action("showSearchPanel", [this] { delegate_->showSearchPanel(); });
  add_action("about", [this] {
    Gtk::AboutDialog about;
    about.set_program_name("Plexa");
    about.set_version(PlexaLocalizedString("ApplicationName"));
    about.set_logo_icon_name("org.plexa.Plexa");
    if (Gtk::Window *w = get_active_window())
      about.set_transient_for(*w);
    about.run();
  });
  auto help = Gio::SimpleAction::create("help", Glib::VARIANT_TYPE_STRING);
  help->signal_activate().connect([this](const Glib::VariantBase &v) {
    std::string anchor = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(v).get();
    if (anchor == "ReleaseNotes")
      delegate_->showReleaseNotes(false);
    else
      openHelpAnchor(anchor);
  });
  add_action(help);
  set_accel_for_action("app.open", "<Primary>o");
  set_accel_for_action("app.close", "<Primary>w");
  set_accel_for_action("app.quit", "<Primary>q");

  std::optional<std::string> menu = PlexaNibLoader::resourceText("/org/plexa/Plexa/MainMenu.ui");
  if (menu) {
    auto builder = Gtk::Builder::create_from_string(*menu);
    auto bar = Glib::RefPtr<Gio::Menu>::cast_dynamic(builder->get_object("menubar"));
    if (bar) {
      std::string home = PlexaDelegate::homePageAddress();
      if (!home.empty()) {
        add_action("home-page", [this] { delegate_->openHomePage(); });
        auto help_menu = Glib::RefPtr<Gio::Menu>::cast_dynamic(builder->get_object("help-menu"));
        if (help_menu)
          help_menu->append(PlexaLocalizedString("menuHomePage"), "app.home-page");
      }
      set_menubar(bar);
    }
  }

  // The documents' windows: each document makes its window controller and
  // shows it; a window that closes closes its document (after the close
  // signal has returned, since the document frees its controllers).
  PlexaDocumentEnvironment &env = PlexaDocumentEnvironment::shared();
  env.makeWindowController = [this](PlexaDocument &document) -> std::unique_ptr<PlexaDocumentWindow> {
    auto controller = std::make_unique<PlexaWindowController>(document);
    add_window(*controller);
    PlexaWindowController *c = controller.get();
    c->signal_delete_event().connect([this, c](GdkEventAny *) {
      GtkWindow *w = c->window();
      remove_window(*c);
      c->hide();
      Glib::signal_idle().connect_once(
          [w] { PlexaDocumentController::sharedDocumentController().windowClosed(w); });
      return true;
    });
    return controller;
  };
  env.showWindows = [](PlexaDocument &document) {
    for (const auto &c : document.windowControllers())
      gtk_window_present(c->window());
  };
  env.beepAfterLayout = [this] { return delegate_->beepAfterLayout(); };
  env.beep = [] {
    if (GdkDisplay *d = gdk_display_get_default())
      gdk_display_beep(d);
  };
  env.requestAttention = [this](PlexaDocument &document) { requestUserAttention(document.mainWindow()); };
  PlexaDocumentController::sharedDocumentController().setWindowMaker([](PlexaDocumentBase &document) {
    auto *d = dynamic_cast<PlexaDocument *>(&document);
    return d ? d->mainWindow() : nullptr;
  });
  signal_window_added().connect([this](Gtk::Window *w) { windowAdded(w); });

  gdk_event_handler_set(event_handler, this, nullptr);
  g_unix_signal_add(SIGINT, on_quit_signal, this);
  g_unix_signal_add(SIGTERM, on_quit_signal, this);

  delegate_->applicationWillFinishLaunching();
  Glib::signal_idle().connect_once([this] {
    delegate_->applicationDidFinishLaunching();
    // The 3D mouse pans and scales the current document's window.
    PlexaSpaceMouse::start(PlexaApply3DxRecord);
  });
}

void PlexaApplication::on_activate() {
  if (get_windows().empty())
    showOpenDialog();
}

void PlexaApplication::on_open(const type_vec_files &files, const Glib::ustring &) {
  for (const auto &file : files)
    openFile(file);
}

void PlexaApplication::openFile(const Glib::RefPtr<Gio::File> &file) {
  PlexaDocumentController &controller = PlexaDocumentController::sharedDocumentController();
  if (PlexaDocumentBase *open = controller.documentForFile(file->gobj())) {
    std::vector<GtkWindow *> windows = controller.windowsOfDocument(open);
    if (!windows.empty())
      gtk_window_present(windows.front());
    return;
  }
  hold(); // the application stays while the file is read
  Glib::RefPtr<Gio::File> keep = file;
  file->load_contents_async([this, keep](Glib::RefPtr<Gio::AsyncResult> &result) {
    char *contents = nullptr;
    gsize length = 0;
    GError *error = nullptr;
    std::string name = keep->get_parse_name();
    gchar *base = g_file_get_basename(keep->gobj());
    gchar *shown = base ? g_filename_display_name(base) : g_strdup(name.c_str());
    name = shown;
    g_free(shown);
    g_free(base);
    if (!g_file_load_contents_finish(keep->gobj(), result->gobj(), &contents, &length, nullptr, &error)) {
      showOpenFailure(name, error->message);
      g_error_free(error);
    } else {
      GBytes *bytes = g_bytes_new_take(contents, length);
      std::string reason;
      PlexaDocumentController &controller = PlexaDocumentController::sharedDocumentController();
      if (!controller.documentForFile(keep->gobj()) && !controller.makeDocument(keep->gobj(), bytes, reason))
        showOpenFailure(name, reason);
      g_bytes_unref(bytes);
    }
    release();
  });
}

void PlexaApplication::showOpenFailure(const std::string &name, const std::string &reason) {
  std::string title = replace_name(PlexaLocalizedString("openFailedTitle"), name);
  auto *dialog = new Gtk::MessageDialog(title, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_CLOSE, false);
  dialog->set_title(title);
  dialog->set_secondary_text(reason);
  add_window(*dialog);
  dialog->signal_response().connect([this, dialog](int) {
    dialog->hide();
    remove_window(*dialog);
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
  });
  dialog->show();
}

std::string PlexaMessageListText(const PlexaMessageList &messages) {
  std::string text;
  for (const PlexaLayoutMessage &m : messages) {
    const char *key = m.level >= PLEXA_MSG_FATAL   ? "msgLevelFatal"
                      : m.level == PLEXA_MSG_ERROR ? "msgLevelError"
                      : m.level == PLEXA_MSG_WARNING ? "msgLevelWarning"
                                                     : "msgLevelMessage";
    text += PlexaLocalizedString(key);
    if (m.hasLine())
      text += " " + PlexaLocalizedString("msgLine") + " " + std::to_string(m.line);
    text += ": " + m.message + "\n";
  }
  return text;
}

void PlexaApplication::showErrorPanel() {
  if (delegate_->showErrorPanel())
    return;
  auto *document =
      dynamic_cast<PlexaDocument *>(PlexaDocumentController::sharedDocumentController().currentDocument());
  if (!document)
    return;
  std::shared_ptr<const PlexaMessageList> messages = document->messages();
  std::string text = messages ? PlexaMessageListText(*messages) : std::string();
  if (text.empty())
    text = PlexaLocalizedString("msgNone");
  // Not modal and not run in a nested loop: the windows stay usable while it is open.
  auto *dialog = new Gtk::MessageDialog(PlexaLocalizedString("msgTitle"), false, Gtk::MESSAGE_INFO,
                                        Gtk::BUTTONS_CLOSE, false);
  if (Gtk::Window *w = get_active_window())
    dialog->set_transient_for(*w);
  dialog->set_secondary_text(text, false);
  dialog->signal_response().connect([dialog](int) { delete dialog; });
  dialog->show();
}

void PlexaApplication::showOpenDialog() {
  auto chooser = Gtk::FileChooserNative::create(PlexaLocalizedString("openDialogTitle"),
                                                Gtk::FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  chooser->set_select_multiple(true);
  auto filter = Gtk::FileFilter::create();
  filter->set_name(PlexaLocalizedString("gdlFilterName"));
  filter->add_pattern("*.gdl");
  filter->add_pattern("*.GDL");
  chooser->add_filter(filter);
  if (Gtk::Window *w = get_active_window())
    chooser->set_transient_for(*w);
  hold(); // cancelling with no window open ends the application
  chooser->signal_response().connect([this, chooser](int response) {
    if (response == Gtk::RESPONSE_ACCEPT)
      for (const auto &file : chooser->get_files())
        openFile(file);
    release();
  });
  chooser->show();
}

void PlexaApplication::quitApplication() {
  delegate_->applicationShouldTerminate();
  PlexaSpaceMouse::stop();
  PlexaDocumentController::sharedDocumentController().closeAllDocuments();
  for (Gtk::Window *w : get_windows()) {
    remove_window(*w);
    w->hide();
  }
  quit();
}

void PlexaApplication::windowAdded(Gtk::Window *w) {
  w->property_is_active().signal_changed().connect([this, w] {
    if (w->is_active()) {
      lastActive_ = w->gobj();
      gtk_window_set_urgency_hint(w->gobj(), FALSE);
      PlexaDocumentController::sharedDocumentController().windowBecameActive(w->gobj());
    }
    // Focus moving between two of our windows passes through "none active":
    // decide once GTK has settled.
    Glib::signal_idle().connect_once([this] { activeChanged(); }, Glib::PRIORITY_HIGH_IDLE);
  });
  w->signal_hide().connect([this, w] {
    if (lastActive_ == w->gobj())
      lastActive_ = nullptr;
  });
}

void PlexaApplication::activeChanged() {
  bool active = hasActiveWindow();
  if (active == active_)
    return;
  active_ = active;
  PlexaNotificationCenter &center = PlexaNotificationCenter::defaultCenter();
  if (active) {
    center.post(NSApplicationWillBecomeActiveNotification);
    delegate_->prepareActiveStatus(themeColor("theme_selected_bg_color", PlexaColor{0.21, 0.52, 0.89, 1}));
  } else {
    idle_->deactivated(lastActive_);
    center.post(NSApplicationWillResignActiveNotification);
    delegate_->prepareInactiveStatus(
        themeColor("theme_unfocused_selected_bg_color", PlexaColor{0.55, 0.55, 0.55, 1}));
  }
}

PlexaColor PlexaApplication::themeColor(const char *name, PlexaColor fallback) {
  std::vector<Gtk::Window *> windows = get_windows();
  if (windows.empty())
    return fallback;
  GdkRGBA rgba;
  if (!gtk_style_context_lookup_color(gtk_widget_get_style_context(GTK_WIDGET(windows.front()->gobj())), name, &rgba))
    return fallback;
  return PlexaColor{rgba.red, rgba.green, rgba.blue, rgba.alpha};
}

bool PlexaApplication::handleEvent(GdkEvent *event) {
  if (!idle_)
    return false;
  switch (event->type) {
  case GDK_MOTION_NOTIFY: {
    const GdkEventMotion &m = event->motion;
    PlexaModelEvent model;
    model.window = toplevel_of(m.window);
    const PlexaPoint p = PlexaToplevelPoint(m.window, m.x, m.y);
    model.x = p.x;
    model.y = p.y;
    model.rootX = m.x_root;
    model.rootY = m.y_root;
    model.modifiers = m.state;
    model.timestamp = m.time / 1000.0;
    unsigned buttons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK;
    idle_->motion(model, (m.state & buttons) != 0);
    return false;
  }
  case GDK_KEY_PRESS: return idle_->keyPressed(event->key.keyval);
  case GDK_GRAB_BROKEN: idle_->grabBroken(); return false;
  default: return false;
  }
}

GtkWindow *PlexaApplication::activeWindow() {
  Gtk::Window *w = get_active_window();
  return w && w->is_active() ? w->gobj() : nullptr;
}

std::optional<PlexaPoint> PlexaApplication::pointerPosition() {
  if (!is_x11())
    return std::nullopt;
  GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice *pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer)
    return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return PlexaPoint{static_cast<double>(x), static_cast<double>(y)};
}

std::optional<PlexaRect> PlexaApplication::windowFrame(GtkWindow *window) {
  GdkWindow *gdk_window = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  if (!gdk_window || !is_x11())
    return std::nullopt;
  GdkRectangle r;
  gdk_window_get_frame_extents(gdk_window, &r);
  return PlexaRect{static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                   static_cast<double>(r.height)};
}

bool PlexaApplication::pointHitsFloatingPanel(PlexaPoint point) { return PlexaPointHitsFloatingPanel(point); }

bool PlexaPointHitsFloatingPanel(PlexaPoint point) {
  if (!is_x11())
    return false;
  bool hit = false;
  GList *toplevels = gtk_window_list_toplevels();
  for (GList *l = toplevels; l && !hit; l = l->next) {
    GtkWindow *w = GTK_WINDOW(l->data);
    GdkWindow *gdk_window = gtk_widget_get_window(GTK_WIDGET(w));
    if (!PlexaIsFloatingPanel(w) || !gtk_widget_get_visible(GTK_WIDGET(w)) || !gdk_window)
      continue;
    GdkRectangle r;
    gdk_window_get_frame_extents(gdk_window, &r);
    hit = PlexaRect{double(r.x), double(r.y), double(r.width), double(r.height)}.contains(point);
  }
  g_list_free(toplevels);
  return hit;
}

void PlexaApplication::requestUserAttention(GtkWindow *window) {
  if (window && !gtk_window_is_active(window))
    gtk_window_set_urgency_hint(window, TRUE);
}

void PlexaApplication::deliver(const PlexaApplicationEvent &event) {
  if (!event.window)
    return;
  Gtk::Window *w = Glib::wrap(event.window, false);
  if (auto *receiver = dynamic_cast<PlexaApplicationEventReceiver *>(w))
    receiver->handleApplicationEvent(event);
}

void PlexaApplication::openHelpAnchor(const std::string &anchor) {
  PlexaHelpWindow &help = PlexaHelpWindow::shared();
  add_window(help);
  help.openHelpAnchor(anchor);
}

bool PlexaApplication::hasActiveWindow() {
  for (Gtk::Window *w : get_windows())
    if (w->is_active())
      return true;
  return false;
}

std::vector<PlexaGraphWindowMethods *> PlexaApplication::graphWindows() {
  std::vector<PlexaGraphWindowMethods *> out;
  for (Gtk::Window *w : get_windows())
    if (auto *g = dynamic_cast<PlexaGraphWindowMethods *>(w))
      out.push_back(g);
  return out;
}

void PlexaApplication::launchURI(const std::string &uri) { PlexaLaunchURI(uri); }

int PlexaApplicationMain(int argc, char **argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "plexa: cannot open a display (set DISPLAY or run under xvfb-run)\n");
    return 1;
  }
  int status = 0;
  {
    Glib::RefPtr<PlexaApplication> app = PlexaApplication::create();
    status = app->run(argc, argv);
  }
  // A layout may run for minutes without looking at its terminate flag; no
  // static destructor may run beside it, so the process ends here.
  if (PlexaDOServer::runningServerThreads() > 0) {
    std::fflush(nullptr);
    _exit(status);
  }
  return status;
}
