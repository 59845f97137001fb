// The animation driver: progress along a curve from a clock, frames from the
// widget's frame clock or from a timer, and a stop that no later frame
// outlives.
#include "view/animation.h"

#include <gtk/gtk.h>

#include <cmath>

struct PlexaAnimationCallbacks {
  static gboolean tick(GtkWidget *, GdkFrameClock *frame_clock, gpointer data) {
    auto *self = static_cast<PlexaAnimation *>(data);
    const int64_t now = self->clock_ ? self->clock_() : gdk_frame_clock_get_frame_time(frame_clock);
    self->stepAt(now);
    // The callback is always removed through gtk_widget_remove_tick_callback
    // (in detach), also when the step ended or destroyed the animation.
    return G_SOURCE_CONTINUE;
  }

  static gboolean timer(gpointer data) {
    static_cast<PlexaAnimation *>(data)->step();
    return G_SOURCE_CONTINUE;  // removed in detach, as above
  }

  static void widget_gone(GtkWidget *, gpointer data) {
    static_cast<PlexaAnimation *>(data)->stopAnimation();
  }
};

namespace {

// Without a widget there is no frame clock; a timer of this rate stands in.
constexpr float fallback_fps = 60.0f;

}  // namespace

PlexaAnimation::PlexaAnimation(PlexaAnimationMethods *view, double duration, int curve,
                               PlexaAnimationClock clock)
    : view_(view),
      duration_(duration),
      curve_(curve),
      clock_(std::move(clock)),
      alive_(std::make_shared<bool>(true)) {}

PlexaAnimation::~PlexaAnimation() {
  *alive_ = false;
  running_ = false;
  detach();
}

double PlexaAnimation::curveValue(int curve, double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (curve) {
    case PLEXA_ANIMATION_EASE_IN:
      return 1 - std::cos(t * M_PI * 0.5);
    case PLEXA_ANIMATION_EASE_OUT:
      return std::sin(t * M_PI * 0.5);
    case PLEXA_ANIMATION_LINEAR:
      return t;
    case PLEXA_ANIMATION_EASE_IN_OUT:
    default:
      return (1 - std::cos(M_PI * t)) * 0.5;
  }
}

void PlexaAnimation::setFrameRate(float fps) { fps_ = std::isfinite(fps) ? fps : 0; }

unsigned PlexaAnimation::timerInterval() const {
  if (fps_ <= 0) return 0;
  const double ms = 1000.0 / fps_;
  return ms < 1 ? 1u : static_cast<unsigned>(ms);
}

int64_t PlexaAnimation::now() const { return clock_ ? clock_() : g_get_monotonic_time(); }

void PlexaAnimation::startAnimation(GtkWidget *widget) {
  if (running_) return;
  running_ = true;
  progress_ = 0;
  start_ = now();
  if (widget) {
    widget_ = widget;
    g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer *>(&widget_));
    unrealize_handler_ = g_signal_connect(widget_, "unrealize",
                                          G_CALLBACK(PlexaAnimationCallbacks::widget_gone), this);
    destroy_handler_ = g_signal_connect(widget_, "destroy",
                                        G_CALLBACK(PlexaAnimationCallbacks::widget_gone), this);
  }
  if (usesFrameClock() && widget_) {
    tick_id_ = gtk_widget_add_tick_callback(widget_, PlexaAnimationCallbacks::tick, this, nullptr);
    return;
  }
  unsigned interval = timerInterval();
  if (interval == 0) interval = static_cast<unsigned>(1000.0f / fallback_fps);
  timer_ = g_timeout_source_new(interval);
  g_source_set_callback(timer_, PlexaAnimationCallbacks::timer, this, nullptr);
  g_source_attach(timer_, g_main_context_get_thread_default());
}

void PlexaAnimation::detach() {
  if (timer_) {
    g_source_destroy(timer_);
    g_source_unref(timer_);
    timer_ = nullptr;
  }
  if (widget_) {
    if (tick_id_) gtk_widget_remove_tick_callback(widget_, tick_id_);
    if (unrealize_handler_) g_signal_handler_disconnect(widget_, unrealize_handler_);
    if (destroy_handler_) g_signal_handler_disconnect(widget_, destroy_handler_);
    g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer *>(&widget_));
    widget_ = nullptr;
  }
  tick_id_ = 0;
  unrealize_handler_ = 0;
  destroy_handler_ = 0;
}

void PlexaAnimation::stopAnimation() {
  running_ = false;
  detach();
}

void PlexaAnimation::finishAnimation() {
  if (!running_) return;
  running_ = false;
  progress_ = 1.0f;
  detach();
  view_->setAnimationProgress(1.0f);
}

bool PlexaAnimation::step() { return stepAt(now()); }

bool PlexaAnimation::stepAt(int64_t now) {
  if (!running_) return false;
  const double t = duration_ > 0 ? static_cast<double>(now - start_) / (duration_ * 1e6) : 1.0;
  if (t >= 1.0) {
    // The last step: the animation is over before the view hears of it, so
    // that the view may start another one or destroy this one from its step.
    running_ = false;
    progress_ = 1.0f;
    detach();
    view_->setAnimationProgress(1.0f);
    return false;
  }
  float p = static_cast<float>(curveValue(curve_, t));
  // Only the last step may hand 1.0: the view ends the animation on it.
  if (p >= 1.0f) p = std::nextafter(1.0f, 0.0f);
  progress_ = p;
  const std::shared_ptr<bool> alive = alive_;
  view_->setAnimationProgress(p);
  return *alive && running_;
}
