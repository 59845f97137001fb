// Opening files the way the application does: the document controller with
// the application's document factory, a window per document, the real
// worker. The window reaches its shown or failed state, and the progress
// overlay appears for a slow job and goes at its end.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/clock.h"
#include "base/localization.h"
#include "base/notification_center.h"
#include "document/document.h"
#include "document/layout_job.h"
#include "document/worker.h"
#include "document_test_support.h"
#include "document_test_window.h"
#include "shell/document_controller.h"
#include "shell/window_controller.h"

namespace {

GBytes *read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  return g_bytes_new(text.data(), text.size());
}

struct DocumentWindow : ::testing::Test {
  static void SetUpTestSuite() {
    start_library();
    // No OpenGL: the window draws with cairo alone, and loading the GL
    // drivers under a virtual display only slows the test down.
    g_setenv("GDK_GL", "disable", TRUE);
    gtk_init(nullptr, nullptr);
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
  }
  void SetUp() override {
    PlexaWorkerSettings settings;
    settings.iconPath = "/nonexistent-plexa-icons";
    PlexaWorker::setSettingsForTesting(&settings);
    // The application's window maker in its least form: a window titled
    // with the document's display name.
    controller.setWindowMaker([](PlexaDocumentBase &document) {
      GtkWidget *w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_title(GTK_WINDOW(w), document.displayName().c_str());
      gtk_window_set_default_size(GTK_WINDOW(w), 480, 360);
      gtk_widget_show_all(w);
      return GTK_WINDOW(w);
    });
    PlexaNotificationCenter::defaultCenter().addObserver(
        this, PlexaRelayoutFinishedNotification, nullptr,
        [this](const PlexaNotification &) { ++finished; });
  }
  void TearDown() override {
    PlexaNotificationCenter::defaultCenter().removeObserver(this);
    for (PlexaDocumentBase *d : controller.documents()) {
      std::vector<GtkWindow *> windows = controller.windowsOfDocument(d);
      controller.closeDocument(d);
      for (GtkWindow *w : windows)
        gtk_widget_destroy(GTK_WIDGET(w));
    }
    spin_until([] { return PlexaDOServer::runningServerThreads() == 0; });
    PlexaLayoutWorkerCore::setReportHook(nullptr);
    PlexaWorker::setSettingsForTesting(nullptr);
  }
  PlexaDocument *open(const std::string &path) {
    GFile *file = g_file_new_for_path(path.c_str());
    GBytes *bytes = read_bytes(path);
    std::string error;
    auto *d = dynamic_cast<PlexaDocument *>(controller.makeDocument(file, bytes, error));
    g_bytes_unref(bytes);
    g_object_unref(file);
    return d;
  }
  static PlexaWindowController *controllerOf(PlexaDocument *d) {
    return d ? dynamic_cast<PlexaWindowController *>(d->initialController()) : nullptr;
  }

  PlexaDocumentController &controller = PlexaDocumentController::sharedDocumentController();
  int finished = 0;
};

TEST_F(DocumentWindow, OpensAndLaysOut) {
  PlexaDocument *d = open(PLEXA_TEST_DATA_DIR "/../examples/hello.gdl");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(spin_until([&] { return controllerOf(d) && controllerOf(d)->displayMode() == 1; }));
  PlexaWindowController *wc = controllerOf(d);
  EXPECT_STREQ(gtk_window_get_title(wc->window()), "hello.gdl");
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(wc->progressOverlayShown());
  EXPECT_EQ(wc->graph(), d->serverContext());
  ASSERT_NE(d->serverContext(), nullptr);
  EXPECT_EQ(d->serverContext()->layout_done, 1);
  EXPECT_EQ(d->layoutCounter(), 1);
  EXPECT_NE(d->getSearchIndexes(), nullptr);
}

TEST_F(DocumentWindow, SyntaxErrorShowsTheFailure) {
  PlexaDocument *d = open(PLEXA_TEST_DATA_DIR "/app/document/fixtures/syntax_error_line3.gdl");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(spin_until([&] { return controllerOf(d) && controllerOf(d)->displayMode() == 3; }));
  EXPECT_EQ(finished, 1);
  bool line3 = false;
  for (const PlexaLayoutMessage &m : *d->messages())
    line3 = line3 || m.line == 3;
  EXPECT_TRUE(line3);
  EXPECT_EQ(d->layoutCounter(), 0);
}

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
  const unsigned char *row = cairo_image_surface_get_data(surface) +
                             (h / 2) * cairo_image_surface_get_stride(surface);
  const uint32_t pixel = reinterpret_cast<const uint32_t *>(row)[w / 2] & 0xFFFFFF;
  cairo_surface_destroy(surface);
  return pixel;
}

TEST_F(DocumentWindow, SlowJobShowsTheProgressOverlay) {
  PlexaManualClock clock;
  PlexaClock::setShared(&clock);
  std::mutex m;
  std::condition_variable cv;
  bool reached = false, released = false;
  PlexaLayoutWorkerCore::setReportHook([&](PlexaLayoutWorkerCore &, int, int step) {
    if (step != 0)
      return;
    std::unique_lock<std::mutex> l(m);
    if (reached)
      return;
    reached = true;
    cv.wait(l, [&] { return released; });
  });
  PlexaDocument *d = open(PLEXA_TEST_DATA_DIR "/../examples/hello.gdl");
  ASSERT_TRUE(spin_until([&] {
    std::lock_guard<std::mutex> l(m);
    return reached && controllerOf(d) && clock.pendingCount() == 1;
  }));
  PlexaWindowController *wc = controllerOf(d);
  GtkWidget *content = gtk_bin_get_child(GTK_BIN(wc->window()));
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_allocated_width(content) > 100; }));
  const uint32_t before = centre_pixel(content);
  EXPECT_FALSE(wc->progressOverlayShown());
  clock.advance(0.2);
  EXPECT_TRUE(wc->progressOverlayShown());
  EXPECT_EQ(wc->progressText(), PlexaLocalizedString("STEP_INI"));
  for (int i = 0; i < 50; ++i)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_NE(centre_pixel(content), before); // the overlay is drawn over the background
  {
    std::lock_guard<std::mutex> l(m);
    released = true;
  }
  cv.notify_all();
  ASSERT_TRUE(spin_until([&] { return wc->displayMode() == 1; }));
  EXPECT_FALSE(wc->progressOverlayShown());
  EXPECT_FALSE(wc->progressPulsing());
  PlexaClock::setShared(nullptr);
}

TEST(WindowControllerSteps, KeysOfTheSteps) {
  const std::pair<int, const char *> cases[] = {
      {0, "STEP_100"}, {3, "STEP_250"}, {4, "STEP_300"}, {5, "STEP_300"}, {6, "STEP_400"},
      {9, "STEP_650"}, {12, "STEP_900"}, {14, "STEP_IDX"}, {13, ""},        {15, ""}};
  for (auto [step, key] : cases)
    EXPECT_STREQ(PlexaWindowController::stepKey(step), key) << step;
}

} // namespace
