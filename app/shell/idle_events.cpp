/*
 * Turns pointer motion into idle events through a chain of timers. motion() arms the short wait,
 * beginIdle() checks the pointer and arms the long one, and endIdle() closes the period. One timer
 * slot and one stored motion serve the whole chain, so a new motion replaces whatever was pending.
 */
#include "shell/idle_events.h"

#include <gdk/gdkkeysyms.h>

PlexaIdleEvents::PlexaIdleEvents(Host &host, PlexaClock &clock) : host_(host), clock_(clock) {}

// The pending callback holds this object's pointer and must not outlive it.
PlexaIdleEvents::~PlexaIdleEvents() { cancel(); }

void PlexaIdleEvents::send(int subtype, const PlexaModelEvent &model, double timestamp, GtkWindow *window) {
  PlexaApplicationEvent e;
  e.subtype = subtype;
  e.window = window;
  e.x = model.x;
  e.y = model.y;
  e.modifiers = model.modifiers;
  e.timestamp = timestamp;
  host_.deliver(e);
}

void PlexaIdleEvents::arm(double seconds, void (PlexaIdleEvents::*action)()) {
  cancel();
  pendingLength_ = seconds;
  timer_ = clock_.schedule(seconds, [this, action] {
    // Cleared before the action runs, because beginIdle() arms the next timer from here and a
    // later reset would lose its id.
    timer_ = 0;
    pendingLength_ = 0;
    (this->*action)();
  });
}

void PlexaIdleEvents::cancel() {
  if (timer_)
    clock_.cancel(timer_);
  timer_ = 0;
  pendingLength_ = 0;
}

void PlexaIdleEvents::motion(const PlexaModelEvent &event, bool buttonHeld) {
  if (buttonHeld)
    return;
  send(1, event, event.timestamp, event.window);
  model_ = event;
  arm(0.8, &PlexaIdleEvents::beginIdle);
}

void PlexaIdleEvents::beginIdle() {
  if (!model_.window)
    return;
  std::optional<PlexaPoint> pointer = host_.pointerPosition();
  std::optional<PlexaRect> frame = host_.windowFrame(model_.window);
  // An unknown pointer or frame also ends the chain; only another motion starts it again.
  if (!pointer || !frame || !frame->contains(*pointer) || host_.pointHitsFloatingPanel(*pointer))
    return;
  arm(6.0, &PlexaIdleEvents::endIdle);
  send(0, model_, model_.timestamp + 0.8, model_.window);
}

// Times derive from the stored motion, not the clock: a motion at 10.0 gives idle from 10.8 to
// 16.8.
void PlexaIdleEvents::endIdle() { send(1, model_, model_.timestamp + 6.8, model_.window); }

bool PlexaIdleEvents::keyPressed(unsigned keyval) {
  if (keyval == GDK_KEY_Help || keyval == GDK_KEY_F1) {
    host_.openHelpAnchor("access");
    return true;
  }
  return false;
}

void PlexaIdleEvents::deactivated(GtkWindow *lastActive) {
  if (!lastActive)
    return;
  PlexaModelEvent model;
  model.window = lastActive;
  model.timestamp = clock_.now();
  send(2, model, model.timestamp, lastActive);
}

void PlexaIdleEvents::grabBroken() {
  GtkWindow *w = host_.activeWindow();
  if (!w)
    return;
  PlexaModelEvent model;
  model.window = w;
  model.timestamp = clock_.now();
  send(2, model, model.timestamp, w);
}
