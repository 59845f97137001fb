// Time and one-shot timers behind a seam, so that idle detection, delayed
// reopening and other timed behaviour can be driven by tests.
//
// PlexaMainLoopClock runs timers on the default GMainContext (they fire
// between events, not inside modal loops of their own); PlexaManualClock only
// moves when a test advances it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

class PlexaClock {
public:
  using TimerId = uint64_t; // 0 is never a timer

  virtual ~PlexaClock() = default;
  // Seconds on a monotonic scale.
  virtual double now() const = 0;
  virtual TimerId schedule(double seconds, std::function<void()> action) = 0;
  // Cancelling a timer that fired or was cancelled does nothing.
  virtual void cancel(TimerId id) = 0;

  // The clock the application uses (the main-loop clock unless replaced).
  static PlexaClock &shared();
  // Tests: use this clock (nullptr: the main-loop clock again). Not owned.
  static void setShared(PlexaClock *clock);
};

class PlexaMainLoopClock : public PlexaClock {
public:
  ~PlexaMainLoopClock() override;
  double now() const override;
  TimerId schedule(double seconds, std::function<void()> action) override;
  void cancel(TimerId id) override;

private:
  struct Pending;
  static int fire(void *data);
  std::map<TimerId, Pending *> pending_;
  TimerId next_ = 1;
};

class PlexaManualClock : public PlexaClock {
public:
  double now() const override { return now_; }
  TimerId schedule(double seconds, std::function<void()> action) override;
  void cancel(TimerId id) override;
  // Moves time on, firing every timer that falls due, in order of due time
  // (and of scheduling for equal times); timers scheduled by a firing one fire
  // too when they fall due within the step.
  void advance(double seconds);
  size_t pendingCount() const { return timers_.size(); }

private:
  struct Timer {
    double due;
    std::function<void()> action;
  };
  double now_ = 1000.0;
  TimerId next_ = 1;
  std::map<TimerId, Timer> timers_;
};
