// The animation driver with a fake clock: progress along the curve, one last
// step at exactly 1.0, frame rates, stopping, and a view that ends the
// animation from inside a step.
#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "view/animation.h"

namespace {

struct recording_view : PlexaAnimationMethods {
  std::vector<float> steps;
  std::function<void(float)> on_step;
  void setAnimationProgress(float p) override {
    steps.push_back(p);
    if (on_step) on_step(p);
  }
};

struct fake_clock {
  int64_t now = 1'000'000;
  PlexaAnimationClock clock() {
    return [this] { return now; };
  }
};

TEST(AnimationDriver, StepsFollowTheCurveAndEndAtOne) {
  recording_view view;
  fake_clock clock;
  PlexaAnimation a(&view, 2.0, PLEXA_ANIMATION_EASE_IN_OUT, clock.clock());
  a.startAnimation();
  ASSERT_TRUE(a.isAnimating());
  const double times[] = {0.0, 0.5, 1.0, 1.5};
  for (double t : times) {
    clock.now = 1'000'000 + static_cast<int64_t>(t * 1e6);
    EXPECT_TRUE(a.step());
  }
  clock.now = 1'000'000 + 2'500'000;  // past the end: one last step at 1.0
  EXPECT_FALSE(a.step());
  EXPECT_FALSE(a.step());
  EXPECT_FALSE(a.isAnimating());
  ASSERT_EQ(view.steps.size(), 5u);
  for (size_t i = 0; i < 4; i++) {
    const double t = times[i] / 2.0;
    EXPECT_FLOAT_EQ(view.steps[i], static_cast<float>((1 - std::cos(M_PI * t)) / 2)) << i;
  }
  EXPECT_EQ(view.steps[4], 1.0f);
  EXPECT_EQ(a.currentProgress(), 1.0f);
}

TEST(AnimationDriver, CurvesAtTheirEnds) {
  for (int curve : {0, 1, 2, 3, 17}) {
    SCOPED_TRACE(curve);
    EXPECT_EQ(PlexaAnimation::curveValue(curve, -1), 0);
    EXPECT_EQ(PlexaAnimation::curveValue(curve, 0), 0);
    EXPECT_EQ(PlexaAnimation::curveValue(curve, 1), 1);
    EXPECT_EQ(PlexaAnimation::curveValue(curve, 2), 1);
    EXPECT_GT(PlexaAnimation::curveValue(curve, 0.5), 0);
    EXPECT_LT(PlexaAnimation::curveValue(curve, 0.5), 1);
  }
  EXPECT_DOUBLE_EQ(PlexaAnimation::curveValue(0, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(PlexaAnimation::curveValue(3, 0.25), 0.25);
}

// Only the last step hands 1.0, however close to the end a frame comes: the
// view ends its animation on 1.0 and must not end it twice.
TEST(AnimationDriver, OnlyTheLastStepHandsOne) {
  recording_view view;
  fake_clock clock;
  PlexaAnimation a(&view, 1.0, PLEXA_ANIMATION_EASE_IN_OUT, clock.clock());
  a.startAnimation();
  clock.now += 999'999;
  EXPECT_TRUE(a.step());
  ASSERT_EQ(view.steps.size(), 1u);
  EXPECT_LT(view.steps[0], 1.0f);
  clock.now += 1;
  EXPECT_FALSE(a.step());
  EXPECT_EQ(view.steps.back(), 1.0f);
}

TEST(AnimationDriver, NoDurationEndsAtTheFirstStep) {
  for (double duration : {0.0, -1.0}) {
    recording_view view;
    fake_clock clock;
    PlexaAnimation a(&view, duration, PLEXA_ANIMATION_EASE_IN_OUT, clock.clock());
    a.startAnimation();
    EXPECT_FALSE(a.step());
    EXPECT_EQ(view.steps, std::vector<float>{1.0f});
  }
}

TEST(AnimationDriver, FrameRates) {
  recording_view view;
  PlexaAnimation a(&view, 1.0, 0);
  const struct {
    float fps;
    bool frame_clock;
    unsigned interval;
  } cases[] = {{30, false, 33}, {0, true, 0},    {-1, true, 0},
               {60, false, 16}, {2000, false, 1}, {NAN, true, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fps);
    a.setFrameRate(c.fps);
    EXPECT_EQ(a.usesFrameClock(), c.frame_clock);
    EXPECT_EQ(a.timerInterval(), c.interval);
  }
}

TEST(AnimationDriver, StopGivesNoFurtherStep) {
  recording_view view;
  fake_clock clock;
  PlexaAnimation a(&view, 1.0, 0, clock.clock());
  a.startAnimation();
  clock.now += 100'000;
  a.step();
  a.stopAnimation();
  clock.now += 5'000'000;
  EXPECT_FALSE(a.step());
  EXPECT_EQ(view.steps.size(), 1u);
  EXPECT_FALSE(a.isAnimating());
}

// Finishing now hands the last step at once, exactly once.
TEST(AnimationDriver, FinishHandsTheLastStepNow) {
  recording_view view;
  fake_clock clock;
  PlexaAnimation a(&view, 10.0, 0, clock.clock());
  a.finishAnimation();  // not running: nothing
  EXPECT_TRUE(view.steps.empty());
  a.startAnimation();
  clock.now += 1'000'000;
  a.step();
  a.finishAnimation();
  a.finishAnimation();
  clock.now += 20'000'000;
  EXPECT_FALSE(a.step());
  ASSERT_EQ(view.steps.size(), 2u);
  EXPECT_LT(view.steps[0], 1.0f);
  EXPECT_EQ(view.steps[1], 1.0f);
  EXPECT_FALSE(a.isAnimating());
}

// The view may destroy its animation from a step, the last one or any other.
TEST(AnimationDriver, ViewDestroysTheAnimationFromAStep) {
  for (bool at_end : {false, true}) {
    SCOPED_TRACE(at_end);
    recording_view view;
    fake_clock clock;
    auto a = std::make_unique<PlexaAnimation>(&view, 1.0, 0, clock.clock());
    view.on_step = [&](float) { a.reset(); };
    a->startAnimation();
    clock.now += at_end ? 2'000'000 : 100'000;
    PlexaAnimation *raw = a.get();
    EXPECT_FALSE(raw->step());
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(view.steps.size(), 1u);
  }
}

// Timer frames on the thread's own main context; the fake clock moves a
// quarter of the duration per frame, so the steps are known.
TEST(AnimationDriver, TimerFramesOnTheThreadDefaultContext) {
  GMainContext *context = g_main_context_new();
  g_main_context_push_thread_default(context);
  recording_view view;
  fake_clock clock;
  PlexaAnimation a(&view, 1.0, PLEXA_ANIMATION_LINEAR, clock.clock());
  view.on_step = [&](float) { clock.now += 250'000; };
  a.setFrameRate(500);
  a.startAnimation();
  clock.now += 250'000;
  for (int i = 0; i < 100 && a.isAnimating(); i++) g_main_context_iteration(context, TRUE);
  EXPECT_FALSE(a.isAnimating());
  EXPECT_EQ(view.steps, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  // Nothing is left attached to the context.
  EXPECT_FALSE(g_main_context_pending(context));
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace
