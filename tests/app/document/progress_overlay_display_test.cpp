// The progress overlay of a real document window: a job that lasts longer
// than 0.2 s shows it over the window with the step texts, its end hides it.
// The worker is held at its first library phase; the document's timer runs
// on a manual clock.
#include "app/shell/window_test_support.h"

#include <condition_variable>
#include <mutex>

#include "base/clock.h"
#include "base/localization.h"
#include "document/layout_job.h"

namespace {

// The centre pixel of a widget drawn onto an image surface, as 0xRRGGBB.
uint32_t centre_pixel(GtkWidget *widget) {
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t *cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char *row =
      cairo_image_surface_get_data(surface) + (h / 2) * cairo_image_surface_get_stride(surface);
  const uint32_t pixel = reinterpret_cast<const uint32_t *>(row)[w / 2] & 0xFFFFFF;
  cairo_surface_destroy(surface);
  return pixel;
}

struct ProgressOverlay : window_test::WindowTest {
  void SetUp() override {
    WindowTest::SetUp();
    PlexaClock::setShared(&clock);
  }
  void TearDown() override {
    release();
    WindowTest::TearDown();
    PlexaLayoutWorkerCore::setReportHook(nullptr);
    PlexaClock::setShared(nullptr);
  }
  // Holds the worker at the first report of the first library phase.
  void holdAtFirstPhase() {
    PlexaLayoutWorkerCore::setReportHook([this](PlexaLayoutWorkerCore &, int, int step) {
      if (step != 0)
        return;
      std::unique_lock<std::mutex> l(mutex);
      if (reached)
        return;
      reached = true;
      cv.wait(l, [this] { return released; });
    });
  }
  bool held() {
    std::lock_guard<std::mutex> l(mutex);
    return reached;
  }
  void release() {
    std::lock_guard<std::mutex> l(mutex);
    released = true;
    cv.notify_all();
  }

  PlexaManualClock clock;
  std::mutex mutex;
  std::condition_variable cv;
  bool reached = false, released = false;
};

TEST_F(ProgressOverlay, SlowJobShowsItAndItsEndHidesIt) {
  holdAtFirstPhase();
  const std::string path = window_test::example("hello.gdl");
  GFile *file = g_file_new_for_path(path.c_str());
  GBytes *bytes = window_test::read_bytes(path);
  std::string error;
  document = dynamic_cast<PlexaDocument *>(controller.makeDocument(file, bytes, error));
  g_bytes_unref(bytes);
  g_object_unref(file);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(spin_until([&] { return held() && wc() && clock.pendingCount() >= 1; }));
  window_test::settle(100);
  PlexaWindowController *w = wc();
  GtkWidget *content = gtk_bin_get_child(GTK_BIN(w->window()));
  ASSERT_NE(content, nullptr);
  const uint32_t before = centre_pixel(content);

  EXPECT_FALSE(w->progressOverlayShown());
  clock.advance(0.19);
  EXPECT_FALSE(w->progressOverlayShown());
  clock.advance(0.01);
  EXPECT_TRUE(w->progressOverlayShown());
  EXPECT_EQ(w->progressText(), PlexaLocalizedString("STEP_INI"));
  window_test::settle(100);
  EXPECT_NE(centre_pixel(content), before); // drawn over the window's content

  release();
  ASSERT_TRUE(spin_until([&] { return w->displayMode() == 1; }));
  EXPECT_FALSE(w->progressOverlayShown());
  EXPECT_FALSE(w->progressPulsing());
  EXPECT_EQ(finished, 1);
}

} // namespace
