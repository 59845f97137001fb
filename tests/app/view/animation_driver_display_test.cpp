// The animation driver on a real widget: frames from its frame clock, and a
// window closed mid-animation ends it without a further or a last step.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <vector>

#include "view/animation.h"

namespace {

struct recording_view : PlexaAnimationMethods {
  std::vector<float> steps;
  int64_t *clock = nullptr;
  void setAnimationProgress(float p) override {
    steps.push_back(p);
    *clock += 250'000;  // a quarter of the duration per frame
  }
};

class AnimationDriverDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Nothing here draws with GL or needs the accessibility bus; under the
    // sanitizers Mesa's driver set-up can hang and the bus client leaks.
    g_setenv("GDK_GL", "disable", FALSE);
    g_setenv("NO_AT_BRIDGE", "1", FALSE);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  void SetUp() override {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);
    gtk_widget_show(window);
    view.clock = &now;
  }
  void TearDown() override {
    if (window) gtk_widget_destroy(window);
  }
  // Runs the main loop until the animation ends or `limit` steps were seen.
  void run_until(PlexaAnimation &a, size_t limit) {
    for (int i = 0; i < 100000 && a.isAnimating() && view.steps.size() < limit; i++)
      g_main_context_iteration(nullptr, TRUE);
  }

  GtkWidget *window = nullptr;
  int64_t now = 5'000'000;
  recording_view view;
};

TEST_F(AnimationDriverDisplay, FrameClockDrivesTheSteps) {
  PlexaAnimation a(&view, 1.0, PLEXA_ANIMATION_LINEAR, [this] { return now; });
  a.setFrameRate(0);
  a.startAnimation(window);
  now += 250'000;
  run_until(a, 10);
  EXPECT_FALSE(a.isAnimating());
  EXPECT_EQ(view.steps, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(AnimationDriverDisplay, ClosingTheWindowStopsTheAnimation) {
  for (float fps : {0.0f, 200.0f}) {
    SCOPED_TRACE(fps);
    if (!window) SetUp();
    view.steps.clear();
    PlexaAnimation a(&view, 100.0, PLEXA_ANIMATION_LINEAR, [this] { return now; });
    a.setFrameRate(fps);
    a.startAnimation(window);
    run_until(a, 2);
    ASSERT_EQ(view.steps.size(), 2u);
    gtk_widget_destroy(window);
    window = nullptr;
    EXPECT_FALSE(a.isAnimating());
    for (int i = 0; i < 20; i++) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(view.steps.size(), 2u);  // neither a further nor a last step
  }
}

TEST_F(AnimationDriverDisplay, UnrealizingTheWidgetStopsTheAnimation) {
  GtkWidget *area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  gtk_widget_show(area);
  PlexaAnimation a(&view, 100.0, PLEXA_ANIMATION_LINEAR, [this] { return now; });
  a.startAnimation(area);
  run_until(a, 1);
  ASSERT_EQ(view.steps.size(), 1u);
  gtk_widget_unrealize(area);
  EXPECT_FALSE(a.isAnimating());
  EXPECT_EQ(view.steps.size(), 1u);
}

}  // namespace
