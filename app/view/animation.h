#pragma once
// PlexaAnimation: the driver of the graph view's animations (the relayout
// transition and following an edge). It turns the time since its start into
// a progress from 0 to 1 along a curve and hands each step to its view; the
// last step hands exactly 1.0.
//
// Frames come from the widget's frame clock (a tick callback) when the frame
// rate is 0 or below, else from a GLib timer every 1000 / fps milliseconds.
// The clock is a parameter, so that tests step the animation by hand.
//
// The view owns the animation. The animation stops, without further steps and
// without its last one, when the watched widget is unrealized or destroyed,
// when stopAnimation() is called and when it is destroyed: a closed window's
// view never sees a step after its graph has gone.

#include <cstdint>
#include <functional>
#include <memory>

typedef struct _GtkWidget GtkWidget;

// What the animation drives.
class PlexaAnimationMethods {
 public:
  virtual ~PlexaAnimationMethods() = default;
  virtual void setAnimationProgress(float progress) = 0;
};

// Animation curves (the numbering of the platform the design comes from).
enum {
  PLEXA_ANIMATION_EASE_IN_OUT = 0,
  PLEXA_ANIMATION_EASE_IN = 1,
  PLEXA_ANIMATION_EASE_OUT = 2,
  PLEXA_ANIMATION_LINEAR = 3,
};

// A monotonic clock in microseconds (as g_get_monotonic_time).
using PlexaAnimationClock = std::function<int64_t()>;

class PlexaAnimation {
 public:
  // duration in seconds; a duration of 0 or less ends at the first step. An
  // empty clock uses the frame clock's time for ticks and GLib's monotonic
  // time otherwise.
  PlexaAnimation(PlexaAnimationMethods *view, double duration, int curve,
                 PlexaAnimationClock clock = {});
  ~PlexaAnimation();
  PlexaAnimation(const PlexaAnimation &) = delete;
  PlexaAnimation &operator=(const PlexaAnimation &) = delete;

  // The curve's value at t in [0, 1] (t is clamped).
  static double curveValue(int curve, double t);

  // Frames per second; 0 or below: the widget's frame clock.
  void setFrameRate(float fps);
  float frameRate() const { return fps_; }
  bool usesFrameClock() const { return fps_ <= 0; }
  // Milliseconds between timer frames; 0 when the frame clock drives.
  unsigned timerInterval() const;

  double duration() const { return duration_; }
  int curve() const { return curve_; }

  // Starts the animation: records the start time and attaches the frame
  // source (the widget's tick callback, or a timer on the thread-default main
  // context; without a widget the frame clock cannot drive, and a 60 fps timer
  // stands in). The widget, when given, is watched: its unrealize or
  // destruction stops the animation.
  void startAnimation(GtkWidget *widget = nullptr);

  // One frame at the clock's current time, or at `now` (microseconds):
  // hands the progress to the view. Answers whether the animation still runs
  // afterwards. The view may destroy the animation from its step; step then
  // answers false and touches nothing.
  bool step();
  bool stepAt(int64_t now);

  // Stops at once: no further step and no last step.
  void stopAnimation();

  // Ends at once with the last step (1.0), as if the time were up: what the
  // view does at the end (a relayout transition's end steps) happens now.
  // Nothing when the animation does not run.
  void finishAnimation();

  bool isAnimating() const { return running_; }
  // The last progress handed to the view.
  float currentProgress() const { return progress_; }

 private:
  friend struct PlexaAnimationCallbacks;
  void detach();
  int64_t now() const;

  PlexaAnimationMethods *view_;
  double duration_;
  int curve_;
  PlexaAnimationClock clock_;
  float fps_ = 0;
  bool running_ = false;
  float progress_ = 0;
  int64_t start_ = 0;
  GtkWidget *widget_ = nullptr; // weak
  unsigned tick_id_ = 0;
  struct _GSource *timer_ = nullptr;
  unsigned long unrealize_handler_ = 0;
  unsigned long destroy_handler_ = 0;
  std::shared_ptr<bool> alive_;
};
