// Idle detection and the other application-defined events, without the
// window system: the application feeds it its events, and the host answers
// the questions about windows and the pointer and delivers the events.
//
// A motion with no button held ("mouse moved") first ends any idle period
// (subtype 1, the movement's own timestamp), then arms a 0.8 s timer. When it
// fires with the pointer inside the window the movement happened in and not
// over a floating panel, idle begins (subtype 0, timestamp + 0.8 s) and a
// 6.0 s timer is armed, whose end sends subtype 1 (timestamp + 6.8 s).
// Deactivation and a broken grab send subtype 2 to the active window.
#pragma once

#include <optional>
#include <string>

#include "base/clock.h"
#include "base/geometry.h"
#include "shell/application_event.h"

class PlexaIdleEvents {
public:
  class Host {
  public:
    virtual ~Host() = default;
    virtual GtkWindow *activeWindow() = 0;
    // Global pointer position; nothing where the platform has none.
    virtual std::optional<PlexaPoint> pointerPosition() = 0;
    // The window's frame in global coordinates; nothing when unknown.
    virtual std::optional<PlexaRect> windowFrame(GtkWindow *window) = 0;
    virtual bool pointHitsFloatingPanel(PlexaPoint point) = 0;
    virtual void deliver(const PlexaApplicationEvent &event) = 0;
    virtual void openHelpAnchor(const std::string &anchor) = 0;
  };

  PlexaIdleEvents(Host &host, PlexaClock &clock);
  ~PlexaIdleEvents();

  // A motion event; buttonHeld: any mouse button is down (a drag, which
  // passes unchanged and arms nothing).
  void motion(const PlexaModelEvent &event, bool buttonHeld);
  // A key press: true when the event is consumed (the help key and F1 open
  // the help anchor "access").
  bool keyPressed(unsigned keyval);
  // No window of the application is active any more / a grab was broken.
  void deactivated(GtkWindow *lastActive);
  void grabBroken();

  // For tests: whether a timer is pending and which one (0.8 or 6.0).
  double pendingTimer() const { return pendingLength_; }

private:
  void arm(double seconds, void (PlexaIdleEvents::*action)());
  void cancel();
  void beginIdle();
  void endIdle();
  void send(int subtype, const PlexaModelEvent &model, double timestamp, GtkWindow *window);

  Host &host_;
  PlexaClock &clock_;
  PlexaClock::TimerId timer_ = 0;
  double pendingLength_ = 0;
  PlexaModelEvent model_;
};
