// The pan view of a document window: the whole graph at its best fit, with
// a frame standing for the area that was visible, moved by the mouse. A
// click takes the moved frame (the view returns to its scale, centred on the
// frame); Escape, the loss of focus, a broken grab or the application's
// deactivation give the old scale and centre back.
//
// There is no nested event loop: the pan view is a mode of the window. It
// grabs the seat (pointer and keyboard, blank cursor) on the toplevel, so
// every pointer and key event of the application reaches the toplevel while
// it runs. The mouse moves the frame by relative motion: each motion's
// offset from the grab point moves the frame, and the pointer is warped
// back to the grab point (X11), so the frame keeps moving where the pointer
// would leave the screen. Where the pointer cannot be warped, the offset
// from the previous motion is used instead. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "base/geometry.h"

class PlexaView;

class PlexaPanView {
public:
  // The window whose toplevel is grabbed and the graph view it shows.
  PlexaPanView(GtkWindow *window, PlexaView *view);
  ~PlexaPanView();
  PlexaPanView(const PlexaPanView &) = delete;
  PlexaPanView &operator=(const PlexaPanView &) = delete;

  // Called once the pan view shows (willBegin: before the view changes,
  // e.g. to hide the stickies) and once it has ended and the view is back
  // in its normal state (accepted or not).
  std::function<void()> willBegin;
  std::function<void(bool accepted)> didEnd;

  // Enters the pan view; false when the view shows no graph, the pan view
  // runs already, or the seat grab is refused (another client holds one).
  bool begin();
  bool active() const { return m_active; }
  // The root point the pointer is held at (and warped back to).
  PlexaPoint grabPoint() const { return m_grabPoint; }
  // The frame in view points, as it stands now.
  PlexaRect frame() const { return m_frame; }

  // Ends it, taking the moved frame, or cancelling.
  void accept() { end(true); }
  void cancel() { end(false); }

  // The toplevel's events while it runs (true: consumed).
  bool motion(double rootX, double rootY);
  bool buttonPress();
  bool keyPress(guint keyval);

  // Moves the frame by view points (kept on the graph).
  void moveFrameBy(double dx, double dy);

private:
  static gboolean onMotion(GtkWidget *, GdkEventMotion *e, gpointer self);
  static gboolean onButton(GtkWidget *, GdkEventButton *e, gpointer self);
  static gboolean onGrabBroken(GtkWidget *, GdkEventGrabBroken *e, gpointer self);
  void end(bool accepted);
  bool grabSeat();
  void releaseSeat();

  GtkWindow *m_window;
  PlexaView *m_view;
  bool m_active = false;
  bool m_grabbed = false;
  bool m_canWarp = false;
  bool m_firstMotion = true;
  float m_savedScale = 1;
  PlexaRect m_saved;           // the visible area in graph units at the start
  PlexaRect m_frame;           // the frame in view points
  PlexaPoint m_grabPoint;      // root coordinates the pointer is held at
  PlexaPoint m_pointerStart;   // where the pointer was: it returns there
  PlexaPoint m_last;           // the root point the next offset is taken from
  gulong m_handlers[3] = {0, 0, 0};
};
