#include "shell/pan_view.h"

#include <algorithm>
#include <cmath>

#include "view/graph_view.h"
#include "view/selection.h"

// After the gtkmm headers: Xlib's macros clash with theirs.
#include <gdk/gdkx.h>

namespace {

// The grab point keeps this far from the monitor's edges, so that motion
// in every direction reaches the window before the pointer is warped back.
constexpr int kGrabInset = 64;

GdkDevice *seat_pointer(GdkDisplay *display) {
  GdkSeat *seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

} // namespace

PlexaPanView::PlexaPanView(GtkWindow *window, PlexaView *view) : m_window(window), m_view(view) {}

PlexaPanView::~PlexaPanView() {
  // The window is going: give the grab back, leave the view as it is.
  for (gulong &h : m_handlers)
    if (h && m_window)
      g_signal_handler_disconnect(m_window, h);
  if (m_active)
    releaseSeat();
}

bool PlexaPanView::begin() {
  if (m_active || !m_window || !m_view || !m_view->graph() || m_view->displayMode() != 1 ||
      m_view->animationIsRunning())
    return false;
  // Without the grab the frame could not follow the mouse: nothing changes.
  if (!grabSeat())
    return false;
  m_active = true;
  m_firstMotion = true;
  if (willBegin)
    willBegin();

  // The visible area becomes the frame; the view then shows the whole graph.
  PlexaSelection &sel = m_view->selection();
  sel.setSelectionRectangle(m_view->model().visibleArea(false, false), PLEXA_SELECTION_PANNER);
  m_saved = sel.selection_rect_ctx();
  m_savedScale = m_view->currentScaleFactor();
  m_view->performScaleToMaxpect();
  m_frame = sel.selection_rect_screen();
  m_view->prepareBackdrop();

  // Every pointer and key event of the application comes to the toplevel.
  m_handlers[0] = g_signal_connect(m_window, "motion-notify-event", G_CALLBACK(onMotion), this);
  m_handlers[1] = g_signal_connect(m_window, "button-press-event", G_CALLBACK(onButton), this);
  m_handlers[2] = g_signal_connect(m_window, "grab-broken-event", G_CALLBACK(onGrabBroken), this);
  return true;
}

bool PlexaPanView::grabSeat() {
  GtkWidget *top = GTK_WIDGET(m_window);
  GdkWindow *gw = gtk_widget_get_window(top);
  GdkDisplay *display = gtk_widget_get_display(top);
  GdkDevice *pointer = seat_pointer(display);
  m_canWarp = display && GDK_IS_X11_DISPLAY(display);

  // The pointer is held where it is, moved inside its monitor's edges.
  int px = 0, py = 0;
  if (pointer)
    gdk_device_get_position(pointer, nullptr, &px, &py);
  m_pointerStart = PlexaPoint{double(px), double(py)};
  int gx = px, gy = py;
  if (GdkMonitor *monitor = display ? gdk_display_get_monitor_at_point(display, px, py) : nullptr) {
    GdkRectangle r;
    gdk_monitor_get_geometry(monitor, &r);
    const int ix = std::min(kGrabInset, r.width / 4), iy = std::min(kGrabInset, r.height / 4);
    gx = std::clamp(px, r.x + ix, r.x + r.width - 1 - ix);
    gy = std::clamp(py, r.y + iy, r.y + r.height - 1 - iy);
  }
  m_grabPoint = PlexaPoint{double(gx), double(gy)};
  m_last = m_grabPoint;

  m_grabbed = false;
  if (gw && display) {
    GdkCursor *blank = gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    const GdkGrabStatus status =
        gdk_seat_grab(gdk_display_get_default_seat(display), gw,
                      GdkSeatCapabilities(GDK_SEAT_CAPABILITY_ALL_POINTING | GDK_SEAT_CAPABILITY_KEYBOARD),
                      FALSE, blank, nullptr, nullptr, nullptr);
    if (blank)
      g_object_unref(blank);
    m_grabbed = status == GDK_GRAB_SUCCESS;
    if (!m_grabbed)
      g_debug("pan view: the seat grab was refused (%d)", int(status));
  }
  if (!m_grabbed)
    return false;
  if (m_canWarp && pointer && (gx != px || gy != py))
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), gx, gy);
  return true;
}

void PlexaPanView::releaseSeat() {
  GdkDisplay *display = m_window ? gtk_widget_get_display(GTK_WIDGET(m_window)) : gdk_display_get_default();
  if (m_grabbed && display)
    gdk_seat_ungrab(gdk_display_get_default_seat(display));
  m_grabbed = false;
  // The pointer comes back where it was before the pan view.
  GdkDevice *pointer = seat_pointer(display);
  if (m_canWarp && pointer)
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), int(m_pointerStart.x),
                    int(m_pointerStart.y));
}

void PlexaPanView::moveFrameBy(double dx, double dy) {
  if (!m_active || (dx == 0 && dy == 0))
    return;
  PlexaSelection &sel = m_view->selection();
  PlexaRect r = m_frame;
  r.x += dx;
  r.y += dy;
  m_frame = sel.constrainToVisibleArea(r);
  sel.setSelectionRectangle(m_frame, PLEXA_SELECTION_PANNER);
}

bool PlexaPanView::motion(double rootX, double rootY) {
  if (!m_active)
    return false;
  const double dx = std::rint(rootX - m_last.x), dy = std::rint(rootY - m_last.y);
  if (m_canWarp) {
    if (dx != 0 || dy != 0) {
      GtkWidget *top = GTK_WIDGET(m_window);
      GdkDisplay *display = gtk_widget_get_display(top);
      if (GdkDevice *pointer = seat_pointer(display))
        gdk_device_warp(pointer, gdk_display_get_default_screen(display), int(m_grabPoint.x),
                        int(m_grabPoint.y));
    }
  } else {
    m_last = PlexaPoint{rootX, rootY};
  }
  // The first motion may still be the pointer's way to the grab point.
  if (m_firstMotion) {
    m_firstMotion = false;
    return true;
  }
  moveFrameBy(dx, dy);
  return true;
}

bool PlexaPanView::buttonPress() {
  if (!m_active)
    return false;
  accept();
  return true;
}

bool PlexaPanView::keyPress(guint keyval) {
  if (!m_active)
    return false;
  if (keyval == GDK_KEY_Escape)
    cancel();
  return true; // every other key is swallowed
}

void PlexaPanView::end(bool accepted) {
  if (!m_active)
    return;
  m_active = false;
  for (gulong &h : m_handlers) {
    if (h)
      g_signal_handler_disconnect(m_window, h);
    h = 0;
  }
  releaseSeat();

  PlexaSelection &sel = m_view->selection();
  const PlexaRect target = accepted ? sel.selectedArea(true) : m_saved;
  m_view->disposeBackdrop(true);
  sel.setSelectionRectangle(PlexaRect{0, 0, 0, 0}, PLEXA_SELECTION_NONE);
  m_view->performScaleToFactor(m_savedScale);
  m_view->performCenterPoint(PlexaPoint{std::rint(target.x + 0.5 * target.width),
                                        std::rint(target.y + 0.5 * target.height)},
                             false);
  m_view->setNeedsDisplay();
  if (didEnd)
    didEnd(accepted);
}

gboolean PlexaPanView::onMotion(GtkWidget *, GdkEventMotion *e, gpointer self) {
  return static_cast<PlexaPanView *>(self)->motion(e->x_root, e->y_root);
}

gboolean PlexaPanView::onButton(GtkWidget *, GdkEventButton *e, gpointer self) {
  if (e->type != GDK_BUTTON_PRESS)
    return TRUE; // the double-click of a click that accepted already
  return static_cast<PlexaPanView *>(self)->buttonPress();
}

gboolean PlexaPanView::onGrabBroken(GtkWidget *, GdkEventGrabBroken *, gpointer self) {
  static_cast<PlexaPanView *>(self)->cancel();
  return FALSE;
}
