// The graph view's two animations: the relayout transition (the wire frame
// gliding from the previous to the new layout while the view scrolls to a
// target node) and following an edge (the view scrolls along its path).
#include "view/graph_view.h"

#include "base/notification_center.h"
#include "base/user_defaults.h"
#include "gdl/context.h"
#include "query/edge_data.h"
#include "query/transition_path.h"
#include "vakta/vector.h"

namespace {

float float_default(const char *key) {
  return static_cast<float>(PlexaUserDefaults::standard().floatForKey(key));
}

} // namespace

void PlexaView::animateGraphTransitionToTarget(plexa_node *target) {
  plexa_context *ctx = graph();
  if (!ctx)
    return;
  // A transition or a followed edge still running ends first: its own end
  // (and notification) comes before this one starts.
  if (model_.animationMode() != 0)
    finishAnimationNow();
  const PlexaRect vis = model_.visibleRect();
  const PlexaRect va = model_.visibleArea(true, false);
  model_.setAnimationMode(1);
  anim_target_ = target;
  anim_progress_ = 0;
  disposeBackdrop(true);
  anim_shift_ = transition_shift_of(ctx);
  anim_centres_ = transition_centres_for(target, visible_area{va.x, va.y, va.width, va.height}, ctx);
  float fx = 1, fy = 1;
  transition_growth(ctx, &fx, &fy);
  model_.scaleWithSX(fx, fy, &vis);
  sync_adjustments();
  PlexaUserDefaults &defaults = PlexaUserDefaults::standard();
  // The skip test looks at what the user saw when the relayout came: the
  // visible area of the previous layout, not what some drawing left last.
  if (defaults.boolForKey("animationSkipTest") &&
      !graph_moves_visibly(ctx, anim_shift_, model_.currentScaleFactor(),
                           graph_area_of(va.x, va.y, va.width, va.height))) {
    setAnimationProgress(1.0f);
    return;
  }
  if (!defaults.boolForKey("animationEnabled")) {
    setAnimationProgress(1.0f);
    return;
  }
  animation_ = std::make_unique<PlexaAnimation>(this, float_default("animationLength"),
                                                PLEXA_ANIMATION_EASE_IN_OUT, animation_clock_);
  animation_->setFrameRate(float_default("animationFPS"));
  setNeedsDisplay();
  animation_->startAnimation(GTK_WIDGET(canvas_.gobj()));
}

bool PlexaView::animateEdgeTransition(const plexa_edge_data *edge, const plexa_node *node) {
  plexa_context *ctx = graph();
  if (model_.animationMode() != 0 || display_mode_ != 1 || !ctx || !edge || !ctx->layout_done)
    return false;
  const PlexaRect v = model_.visibleArea(true, true);
  model_.setAnimationMode(2);
  // The library's vector is overwritten by the next sampling (in any view):
  // the animation runs on a copy of its own.
  plexa_vector_float_t *path = plexa_edge_transition_path(
      edge, node == edge->source_node ? 1 : 0, 1, 0.5f, static_cast<float>(v.x),
      static_cast<float>(v.y), static_cast<float>(v.width), static_cast<float>(v.height), 0, 1.0f,
      ctx);
  const int floats = path ? plexa_vector_float_size(path) : 0;
  if (floats <= 2) {
    model_.setAnimationMode(0);
    anim_path_.clear();
    return false;
  }
  anim_path_.assign(plexa_vector_float_table(path), static_cast<size_t>(floats));
  anim_progress_ = 0;
  const float d =
      follow_edge_duration(anim_path_.size(), float_default("animationPPS"),
                           float_default("animationPathMinLength"),
                           float_default("animationPathMaxLength"));
  animation_ = std::make_unique<PlexaAnimation>(this, d, PLEXA_ANIMATION_EASE_IN_OUT,
                                                animation_clock_);
  animation_->setFrameRate(float_default("animationFPS"));
  animation_->startAnimation(GTK_WIDGET(canvas_.gobj()));
  return true;
}

void PlexaView::setAnimationProgress(float p) {
  anim_progress_ = p;
  plexa_context *ctx = graph();
  const int mode = model_.animationMode();
  if (mode == 1 && p < 1.0f) {
    if (anim_target_ && ctx) {
      const PlexaRect vis = model_.visibleRect();
      double sx = 0, sy = 0;
      if (transition_scroll_origin(anim_centres_, anim_shift_, p, model_.currentScaleFactor(),
                                   view_bounds{vis.x, vis.y, vis.width, vis.height}, &sx, &sy)) {
        model_.scrollPoint(PlexaPoint{sx, sy});
        scrolled(model_.scrollOrigin(), true);
      }
    }
    setNeedsDisplay();
  } else if (mode == 1) {
    model_.setAnimationMode(0);
    if (animation_ && !animation_->isAnimating())
      animation_.reset(); // this step is its last; the driver allows it
    if (ctx) {
      if (anim_target_) {
        model_.performCenterNode(anim_target_, false);
      } else if (ctx->graph_width != ctx->previous_graph_width ||
                 ctx->graph_height != ctx->previous_graph_height) {
        const PlexaRect vis = model_.visibleRect();
        double ox = 0, oy = 0;
        transition_end_origin(anim_shift_, model_.currentScaleFactor(), vis.x, vis.y, &ox, &oy);
        model_.scaleWithSX(1, 1, nullptr);
        model_.scrollPoint(PlexaPoint{ox, oy});
        scrolled(model_.scrollOrigin(), true);
      }
      model_.updateScaleConstraints();
      model_.performScaleToFactor(model_.currentScaleFactor());
    }
    sync_adjustments();
    canvas_.queue_draw();
    PlexaNotificationCenter::defaultCenter().post(PlexaRelayoutFinishedNotification,
                                                  notification_object_);
  } else if (mode == 2) {
    float x = 0, y = 0;
    if (ctx && anim_path_.point_at(p, &x, &y))
      model_.performCenterPoint(PlexaPoint{x, y}, false);
    sync_adjustments();
    if (p >= 1.0f) {
      model_.setAnimationMode(0);
      if (animation_ && !animation_->isAnimating())
        animation_.reset();
    }
    canvas_.queue_draw();
  }
}

void PlexaView::finishAnimationNow() {
  const int mode = model_.animationMode();
  if (mode == 2) {
    stopAnimation();
    canvas_.queue_draw();
  } else if (mode == 1) {
    if (animation_ && animation_->isAnimating())
      animation_->finishAnimation(); // the end steps, through setAnimationProgress
    else
      setAnimationProgress(1.0f);
  }
}

void PlexaView::stopAnimation() {
  if (animation_)
    animation_->stopAnimation();
  animation_.reset();
  model_.setAnimationMode(0);
}
