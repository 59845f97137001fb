// The real document window in-process: files opened through the document
// controller with the application's document factory and window
// controllers, the real worker, the main loop run until a result is shown;
// pointer and key events synthesised on the graph view and the window.
#pragma once

#include <gtest/gtest.h>

#include <gtkmm.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/document/document_test_support.h"
#include "app/document/document_test_window.h"
#include "base/notification_center.h"
#include "base/registered_defaults.h"
#include "document/document.h"
#include "gdl/context.h"
#include "gdl/records.h"
#include "document/worker.h"
#include "shell/document_controller.h"
#include "shell/window_controller.h"
#include "view/graph_view.h"

namespace window_test {

inline GBytes *read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  return g_bytes_new(text.data(), text.size());
}

inline std::string fixture(const char *name) {
  return std::string(PLEXA_TEST_DATA_DIR) + "/fixtures/shell/" + name;
}
inline std::string example(const char *name) {
  return std::string(PLEXA_TEST_DATA_DIR) + "/../examples/" + name;
}

// Runs the main loop for a while (pending events and timers).
inline void settle(int ms = 50) {
  const gint64 end = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(1000);
  }
}

class WindowTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    start_library();
    // The registered defaults, with no settings file of the user's.
    static gchar *config = g_dir_make_tmp("plexa-window-config-XXXXXX", nullptr);
    g_setenv("XDG_CONFIG_HOME", config, TRUE);
    PlexaRegisterApplicationDefaults();
    g_setenv("GDK_GL", "disable", TRUE);
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    Gtk::Main::init_gtkmm_internals();
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    PlexaInstallDocumentEnvironment();
  }
  void SetUp() override {
    settings.iconPath = "/nonexistent-plexa-icons";
    PlexaWorker::setSettingsForTesting(&settings);
    PlexaNotificationCenter::defaultCenter().addObserver(
        this, PlexaRelayoutFinishedNotification, nullptr, [this](const PlexaNotification &) { ++finished; });
  }
  void TearDown() override {
    PlexaNotificationCenter::defaultCenter().removeObserver(this);
    for (PlexaDocumentBase *d : controller.documents())
      controller.closeDocument(d); // its window controllers and windows go with it
    spin_until([] { return PlexaDOServer::runningServerThreads() == 0; });
    PlexaWorker::setSettingsForTesting(nullptr);
  }

  // Opens the file as the command line does and waits for the mode.
  PlexaWindowController *open(const std::string &path, int mode = 1) {
    GFile *file = g_file_new_for_path(path.c_str());
    GBytes *bytes = read_bytes(path);
    std::string error;
    document = dynamic_cast<PlexaDocument *>(controller.makeDocument(file, bytes, error));
    g_bytes_unref(bytes);
    g_object_unref(file);
    if (!document)
      return nullptr;
    if (!spin_until([&] { return wc() && wc()->displayMode() == mode; }))
      return nullptr;
    settle(100);
    return wc();
  }
  PlexaWindowController *wc() const {
    return document ? dynamic_cast<PlexaWindowController *>(document->initialController()) : nullptr;
  }
  PlexaView *view() const { return wc()->graphView(); }
  plexa_context *ctx() const { return wc()->graph(); }

  // The node (or a subgraph's summary node) of a title.
  plexa_node *node(const char *title) const {
    plexa_context *c = ctx();
    for (plexa_node *n = c->node_list; n; n = n->next)
      if (n->node_attributes && n->node_attributes->title && !std::strcmp(n->node_attributes->title, title))
        return n;
    for (plexa_graph_attrib *g = c->graph_records; g; g = g->next_record)
      for (plexa_node *n = g->node_list; n; n = n->next)
        if (n->node_attributes && n->node_attributes->title && !std::strcmp(n->node_attributes->title, title))
          return n;
    // A hidden node is in no drawn list: the subgraphs' member lists hold it.
    for (plexa_graph_attrib *g = c->graph_records; g; g = g->next_record)
      for (plexa_node_list *m = g->members; m; m = m->next)
        if (plexa_node *n = m->node; n && n->node_attributes && n->node_attributes->title &&
                                     !std::strcmp(n->node_attributes->title, title))
          return n;
    return nullptr;
  }

  // The view point dx, dy graph units inside a node's top left corner (its
  // fill, clear of its border, its label and the edges at its sides' middles).
  PlexaPoint inside(const plexa_node *n, double dx, double dy) const {
    return view()->model().contextToScreen(PlexaPoint{n->x_loc + dx, n->y_loc + dy}, false);
  }

  // A point dx, dy units inside the top left corner of a node, or of the
  // frame of a boxed or clustered subgraph.
  PlexaPoint insideFrame(const plexa_node *n, double dx, double dy) const {
    const plexa_graph_attrib *ga = n->graph_attributes;
    if (ga && (ga->state == PLEXA_SUBGRAPH_BOXED || ga->state == PLEXA_SUBGRAPH_CLUSTERED))
      return view()->model().contextToScreen(PlexaPoint{ga->box_x + dx, ga->box_y + dy}, false);
    return inside(n, dx, dy);
  }

  // Button and motion events at canvas points (window-relative, as GTK
  // delivers them to the graph view's drawing area).
  void canvasButton(GdkEventType type, double x, double y, guint button = 1, guint state = 0) {
    GdkEvent *ev = gdk_event_new(type);
    ev->button.window = GDK_WINDOW(g_object_ref(view()->canvas().get_window()->gobj()));
    ev->button.x = x;
    ev->button.y = y;
    ev->button.button = button;
    ev->button.state = state;
    ev->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(view()->canvas().gobj()), ev);
    gdk_event_free(ev);
  }
  void canvasMotion(double x, double y, guint state) {
    GdkEvent *ev = gdk_event_new(GDK_MOTION_NOTIFY);
    ev->motion.window = GDK_WINDOW(g_object_ref(view()->canvas().get_window()->gobj()));
    ev->motion.x = x;
    ev->motion.y = y;
    ev->motion.state = state;
    gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(view()->canvas().gobj()), ev);
    gdk_event_free(ev);
  }
  // One wheel step over the canvas point (up: away from the user).
  void wheel(double x, double y, bool up, guint state = 0) {
    GdkEvent *ev = gdk_event_new(GDK_SCROLL);
    ev->scroll.window = GDK_WINDOW(g_object_ref(view()->canvas().get_window()->gobj()));
    ev->scroll.x = x;
    ev->scroll.y = y;
    ev->scroll.direction = up ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
    ev->scroll.state = state;
    gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(view()->canvas().gobj()), ev);
    gdk_event_free(ev);
  }
  // The graph point at the middle of the visible area.
  PlexaPoint visibleCentre() const {
    const PlexaRect v = view()->model().visibleRect();
    return view()->model().screenToContext(PlexaPoint{v.x + v.width / 2, v.y + v.height / 2}, false);
  }

  // The same at view points (scroll offsets included).
  void button(GdkEventType type, PlexaPoint p, guint button = 1, guint state = 0) {
    const PlexaPoint s = view()->model().scrollOrigin();
    canvasButton(type, p.x - s.x, p.y - s.y, button, state);
  }
  void click(PlexaPoint p, guint state = 0) {
    button(GDK_BUTTON_PRESS, p, 1, state);
    button(GDK_BUTTON_RELEASE, p, 1, state | GDK_BUTTON1_MASK);
  }
  void doubleClick(PlexaPoint p, guint state = 0) {
    button(GDK_BUTTON_PRESS, p, 1, state);
    button(GDK_BUTTON_RELEASE, p, 1, state | GDK_BUTTON1_MASK);
    button(GDK_2BUTTON_PRESS, p, 1, state);
    button(GDK_BUTTON_RELEASE, p, 1, state | GDK_BUTTON1_MASK);
  }
  void motion(PlexaPoint p, guint state) {
    const PlexaPoint s = view()->model().scrollOrigin();
    canvasMotion(p.x - s.x, p.y - s.y, state);
  }
  // Press at from, move to to in steps, release there (view points).
  void drag(PlexaPoint from, PlexaPoint to, guint state = 0, int steps = 4) {
    button(GDK_BUTTON_PRESS, from, 1, state);
    for (int i = 1; i <= steps; ++i)
      motion(PlexaPoint{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps},
             state | GDK_BUTTON1_MASK);
    button(GDK_BUTTON_RELEASE, to, 1, state | GDK_BUTTON1_MASK);
  }
  // A key event delivered to the toplevel as GTK delivers it.
  bool key(GdkEventType type, guint keyval, guint state = 0) {
    GdkEvent *ev = gdk_event_new(type);
    GdkWindow *w = gtk_widget_get_window(GTK_WIDGET(wc()->window()));
    ev->key.window = GDK_WINDOW(g_object_ref(w));
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
        n > 0)
      ev->key.hardware_keycode = keys[0].keycode;
    g_free(keys);
    const gboolean handled = gtk_widget_event(GTK_WIDGET(wc()->window()), ev);
    gdk_event_free(ev);
    return handled;
  }
  bool press(guint keyval, guint state = 0) { return key(GDK_KEY_PRESS, keyval, state); }
  bool release(guint keyval, guint state = 0) { return key(GDK_KEY_RELEASE, keyval, state); }
  bool type(guint keyval, guint state = 0) {
    const bool handled = press(keyval, state);
    release(keyval, state);
    return handled;
  }

  // The window drawn into an image of its size.
  struct Image {
    cairo_surface_t *surface = nullptr;
    int width = 0, height = 0;
    ~Image() {
      if (surface)
        cairo_surface_destroy(surface);
    }
    unsigned rgb(int x, int y) const {
      if (x < 0 || y < 0 || x >= width || y >= height)
        return 0xdeadbe;
      const unsigned char *row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
      return reinterpret_cast<const uint32_t *>(row)[x] & 0xFFFFFF;
    }
  };
  void draw(GtkWidget *widget, Image &img) {
    img.width = gtk_widget_get_allocated_width(widget);
    img.height = gtk_widget_get_allocated_height(widget);
    img.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width, img.height);
    cairo_t *cr = cairo_create(img.surface);
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_paint(cr);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(img.surface);
  }

  PlexaWorkerSettings settings;
  PlexaDocumentController &controller = PlexaDocumentController::sharedDocumentController();
  PlexaDocument *document = nullptr;
  int finished = 0;
};

} // namespace window_test
