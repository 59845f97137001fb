/*
 * Runs one-shot timers either on GLib timeouts or on a time that moves only through advance().
 * Both clocks keep unfired timers in a map under increasing ids and drop the entry before its
 * action runs, so an action may schedule or cancel timers, its own included. shared() hands out
 * the override when one is set, otherwise a main-loop clock made on first use.
 */
#include "base/clock.h"

#include <glib.h>

#include <cmath>

namespace {
PlexaClock *g_override = nullptr;
} // namespace

PlexaClock &PlexaClock::shared() {
  static PlexaMainLoopClock *main_loop = new PlexaMainLoopClock; // lives until the process ends
  return g_override ? *g_override : *main_loop;
}

void PlexaClock::setShared(PlexaClock *clock) { g_override = clock; }

struct PlexaMainLoopClock::Pending {
  PlexaMainLoopClock *clock;
  TimerId id;
  guint source;
  std::function<void()> action;
};

PlexaMainLoopClock::~PlexaMainLoopClock() {
  for (auto &[id, p] : pending_) {
    g_source_remove(p->source);
    delete p;
  }
}

double PlexaMainLoopClock::now() const { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

int PlexaMainLoopClock::fire(void *data) {
  Pending *p = static_cast<Pending *>(data);
  // Once the entry is gone, a cancel() of this id from the action finds nothing and leaves the
  // source to G_SOURCE_REMOVE.
  p->clock->pending_.erase(p->id);
  std::function<void()> action = std::move(p->action);
  delete p;
  action();
  return G_SOURCE_REMOVE;
}

PlexaClock::TimerId PlexaMainLoopClock::schedule(double seconds, std::function<void()> action) {
  TimerId id = next_++;
  Pending *p = new Pending{this, id, 0, std::move(action)};
  guint ms = seconds <= 0 ? 0 : static_cast<guint>(std::lround(seconds * 1000));
  p->source = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &PlexaMainLoopClock::fire, p, nullptr);
  pending_[id] = p;
  return id;
}

void PlexaMainLoopClock::cancel(TimerId id) {
  auto it = pending_.find(id);
  if (it == pending_.end())
    return;
  g_source_remove(it->second->source);
  delete it->second;
  pending_.erase(it);
}

PlexaClock::TimerId PlexaManualClock::schedule(double seconds, std::function<void()> action) {
  TimerId id = next_++;
  timers_[id] = Timer{now_ + std::max(0.0, seconds), std::move(action)};
  return id;
}

void PlexaManualClock::cancel(TimerId id) { timers_.erase(id); }

void PlexaManualClock::advance(double seconds) {
  double end = now_ + seconds;
  for (;;) {
    auto next = timers_.end();
    // The search starts over after each action, which may have changed the map. Strict < lets the
    // lower id win a tie. With now_ at 1000, advance(5) fires a timer due at 1002, and also one it
    // schedules for 1004.
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due))
        next = it;
    if (next == timers_.end())
      break;
    now_ = std::max(now_, next->second.due);
    std::function<void()> action = std::move(next->second.action);
    timers_.erase(next);
    action();
  }
  now_ = end;
}
