// The pan view on the real window: the whole graph with a frame for the
// visible area, moved by relative motion under a seat grab; a click takes the
// frame, Escape and the loss of focus or of the grab give the old view back.
// And the 3D mouse's records applied to the current document's window.
#include "window_test_support.h"

#include <gdk/gdkkeysyms.h>

#include <cmath>

#include "base/space_mouse.h"
#include "shell/document_controller.h"
#include "shell/pan_view.h"

using window_test::WindowTest;

namespace {

struct PanView : WindowTest {
  void SetUp() override {
    WindowTest::SetUp();
    w = open(window_test::example("hello.gdl"));
    ASSERT_NE(w, nullptr);
    // Zoomed in, somewhere in the middle: the graph is not all visible.
    view()->performScaleToFactor(4.0f);
    view()->hadjustment()->set_value(500);
    view()->vadjustment()->set_value(300);
    w->updateActionStates();
  }

  GdkDisplay *display() const { return gdk_display_get_default(); }
  GdkDevice *pointer() const { return gdk_seat_get_pointer(gdk_display_get_default_seat(display())); }
  bool pointerGrabbed() const { return gdk_display_device_is_grabbed(display(), pointer()); }

  // Enters through the command; another client's grab (a menu of a test
  // running beside this one) may refuse the seat for a moment.
  bool enter() {
    w->performCommand(4);
    return w->panViewActive() || spin_until([&] { return w->doPannerViewLoop(); });
  }

  // A pointer event as the grab delivers it: to the toplevel, in root points.
  void rootMotion(double dx, double dy) {
    const PlexaPoint g = w->panView()->grabPoint();
    GdkEvent *ev = gdk_event_new(GDK_MOTION_NOTIFY);
    ev->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(w->window()))));
    ev->motion.x_root = g.x + dx;
    ev->motion.y_root = g.y + dy;
    gdk_event_set_device(ev, pointer());
    gtk_widget_event(GTK_WIDGET(w->window()), ev);
    gdk_event_free(ev);
  }
  void rootClick() {
    GdkEvent *ev = gdk_event_new(GDK_BUTTON_PRESS);
    ev->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(w->window()))));
    ev->button.button = 1;
    gdk_event_set_device(ev, pointer());
    gtk_widget_event(GTK_WIDGET(w->window()), ev);
    gdk_event_free(ev);
  }
  void windowEvent(GdkEventType type) {
    GdkEvent *ev = gdk_event_new(type);
    ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(w->window()))));
    if (type == GDK_FOCUS_CHANGE)
      ev->focus_change.in = FALSE;
    gdk_event_set_device(ev, pointer());
    gtk_widget_event(GTK_WIDGET(w->window()), ev);
    gdk_event_free(ev);
  }

  // The view is back as it was: scale, centre, no frame, no snapshot, no grab.
  void expectRestored(float scale, PlexaPoint centre) {
    EXPECT_FALSE(w->panViewActive());
    EXPECT_FLOAT_EQ(view()->currentScaleFactor(), scale);
    const PlexaPoint c = visibleCentre();
    EXPECT_NEAR(c.x, centre.x, 1.0);
    EXPECT_NEAR(c.y, centre.y, 1.0);
    EXPECT_EQ(view()->selection().selection_type(), PLEXA_SELECTION_NONE);
    EXPECT_FALSE(view()->backdropActive());
    // The server confirms the ungrab later.
    EXPECT_TRUE(spin_until([&] { return !pointerGrabbed(); }));
  }

  PlexaWindowController *w = nullptr;
};

TEST_F(PanView, EscapeRestoresTheScaleAndCentre) {
  const float scale = view()->currentScaleFactor();
  const PlexaPoint centre = visibleCentre();
  ASSERT_TRUE(w->validateTag(4));
  ASSERT_TRUE(enter());

  // The whole graph at its best fit, the old visible area as the frame.
  EXPECT_TRUE(pointerGrabbed());
  EXPECT_TRUE(view()->model().scaleIsMaxpect());
  EXPECT_LT(view()->currentScaleFactor(), scale);
  EXPECT_TRUE(view()->backdropActive());
  EXPECT_EQ(view()->selection().selection_type(), PLEXA_SELECTION_PANNER);
  const PlexaRect f0 = w->panView()->frame();
  const float fit = view()->currentScaleFactor();
  EXPECT_NEAR(f0.width, view()->model().clipSize().width * fit / scale, 2.0);

  // The first motion is the pointer's way to the grab point: ignored.
  rootMotion(40, 40);
  EXPECT_EQ(w->panView()->frame().x, f0.x);
  rootMotion(3, -2);
  EXPECT_EQ(w->panView()->frame().x, f0.x + 3);
  EXPECT_EQ(w->panView()->frame().y, f0.y - 2);
  // Far past the graph's edge the frame stays on the graph.
  rootMotion(-5000, 0);
  EXPECT_EQ(w->panView()->frame().x, view()->model().currentGraphOrigin().x);

  // Other keys are swallowed; Escape cancels.
  EXPECT_TRUE(press(GDK_KEY_Right));
  release(GDK_KEY_Right);
  EXPECT_TRUE(press(GDK_KEY_z));
  release(GDK_KEY_z);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_FOLD);
  EXPECT_TRUE(w->panViewActive());
  press(GDK_KEY_Escape);
  release(GDK_KEY_Escape);
  expectRestored(scale, centre);
}

TEST_F(PanView, AClickCentresOnTheMovedFrame) {
  const float scale = view()->currentScaleFactor();
  const PlexaPoint centre = visibleCentre();
  ASSERT_TRUE(enter());
  const float fit = view()->currentScaleFactor();
  rootMotion(0, 0);
  rootMotion(10, 0);
  rootMotion(6, 4); // each offset is from the grab point: the pointer was warped back
  const PlexaRect moved = view()->selection().selectedArea(true);
  rootClick();

  // The old scale, centred on the moved frame: 16 x 4 view points further at
  // the best-fit scale.
  PlexaPoint want{std::rint(moved.x + 0.5 * moved.width), std::rint(moved.y + 0.5 * moved.height)};
  expectRestored(scale, want);
  EXPECT_NEAR(want.x, centre.x + 16 / fit, 1.5);
  EXPECT_NEAR(want.y, centre.y + 4 / fit, 1.5);
  // The next click is the graph's again.
  EXPECT_FALSE(w->panView()->buttonPress());
}

TEST_F(PanView, LosingTheFocusOrTheGrabCancels) {
  const float scale = view()->currentScaleFactor();
  const PlexaPoint centre = visibleCentre();
  for (GdkEventType type : {GDK_FOCUS_CHANGE, GDK_GRAB_BROKEN}) {
    ASSERT_TRUE(enter()) << type;
    rootMotion(0, 0);
    rootMotion(20, 20);
    windowEvent(type);
    expectRestored(scale, centre);
  }
  // The application's deactivation too.
  ASSERT_TRUE(enter());
  rootMotion(0, 0);
  rootMotion(20, 20);
  w->handleApplicationEvent(2);
  expectRestored(scale, centre);
  // A relayout ends it before the worker takes the graph.
  ASSERT_TRUE(enter());
  w->PlexaPerformRelayout(false);
  EXPECT_FALSE(w->panViewActive());
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), scale);
  ASSERT_TRUE(spin_until([&] { return w->displayMode() == 1 && !view()->animationIsRunning(); }));
  EXPECT_TRUE(spin_until([&] { return !pointerGrabbed(); }));
}

TEST_F(PanView, NeedsAGraphLargerThanTheWindow) {
  view()->performScaleToMaxpect();
  w->updateActionStates();
  EXPECT_FALSE(w->validateTag(4));
  EXPECT_FALSE(w->performCommand(4));
  EXPECT_FALSE(w->panViewActive());
}

// The records of the 3D-mouse thread, as the main loop gets them.
TEST_F(PanView, SpaceMouseRecordsPanAndScaleTheCurrentWindow) {
  PlexaDocumentController::sharedDocumentController().windowBecameActive(w->window());
  auto record = [](int32_t x, int32_t y, int32_t z, double age = 0) {
    Plexa3DxRecord r;
    r.timestamp = double(g_get_monotonic_time()) / 1e6 - age;
    r.axis[0] = x;
    r.axis[1] = y;
    r.axis[2] = z;
    return r;
  };
  const PlexaPoint s0 = view()->model().scrollOrigin();
  const float scale = view()->currentScaleFactor();
  // Pan by axis / 500 x 256 view points.
  PlexaApply3DxRecord(record(250, -125, 0));
  EXPECT_DOUBLE_EQ(view()->model().scrollOrigin().x, s0.x + 128);
  EXPECT_DOUBLE_EQ(view()->model().scrollOrigin().y, s0.y - 64);
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), scale);
  // |axis2| 40 does not scale, 41 does, by 2^-1/4 (pulled) or 2^1/4.
  PlexaApply3DxRecord(record(0, 0, 40));
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), scale);
  PlexaApply3DxRecord(record(0, 0, 41));
  EXPECT_NEAR(view()->currentScaleFactor(), scale * 0.8408964f, 1e-4);
  PlexaApply3DxRecord(record(0, 0, -41));
  EXPECT_NEAR(view()->currentScaleFactor(), scale, 1e-4);
  EXPECT_NE(w->scaleText().find(std::to_string(std::lrint(scale * 100)) + "%"), std::string::npos);
  // A record past the 0.2 s limit does nothing at all (well past it: the
  // two clock readings may fall in one microsecond, and the age then comes
  // out a rounding step under 0.2).
  const PlexaPoint s1 = view()->model().scrollOrigin();
  const float s2 = view()->currentScaleFactor();
  PlexaApply3DxRecord(record(500, 500, 100, 0.3));
  EXPECT_EQ(view()->model().scrollOrigin().x, s1.x);
  EXPECT_EQ(view()->model().scrollOrigin().y, s1.y);
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), s2);
  // Nor does one while the pan view runs, or for a closed document (closed
  // here in the middle of the pan view, which gives the grab back).
  ASSERT_TRUE(enter());
  const float fit = view()->currentScaleFactor();
  PlexaApply3DxRecord(record(0, 0, 100));
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), fit);
  controller.closeDocument(document);
  document = nullptr;
  EXPECT_TRUE(spin_until([&] { return !pointerGrabbed(); }));
  PlexaApply3DxRecord(record(500, 500, 100));
}

} // namespace
