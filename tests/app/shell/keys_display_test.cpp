// Keys, the wheel and the selected edges across a relayout on the real window.
#include "window_test_support.h"

#include <gdk/gdkkeysyms.h>

#include "query/edge_data.h"
#include "query/node_hit.h"

using window_test::WindowTest;

namespace {

struct Keys : WindowTest {
  void SetUp() override {
    WindowTest::SetUp();
    w = open(window_test::example("hello.gdl"));
    ASSERT_NE(w, nullptr);
  }
  void zoomIn() {
    view()->performScaleToFactor(4.0f);
    view()->hadjustment()->set_value(600);
    view()->vadjustment()->set_value(400);
  }
  PlexaPoint scroll() const { return view()->model().scrollOrigin(); }
  PlexaWindowController *w = nullptr;
};

TEST_F(Keys, SpaceAndZGiveTemporaryTools) {
  press(GDK_KEY_space);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_SCROLL);
  press(GDK_KEY_space); // a repeat of the held key
  press(GDK_KEY_z);     // z while Space is held
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_SCROLL);
  release(GDK_KEY_z);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_SCROLL);
  release(GDK_KEY_space);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_FOLD);
  EXPECT_EQ(w->originalToolMode(), -1);

  press(GDK_KEY_z);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_ZOOM);
  release(GDK_KEY_z);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_FOLD);

  // In the select tool Space does nothing.
  w->selectTool(PLEXA_TOOL_SELECT);
  type(GDK_KEY_space);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_SELECT);
  // Alt+Space goes back to the tool before it.
  EXPECT_TRUE(type(GDK_KEY_space, GDK_MOD1_MASK));
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_FOLD);
}

TEST_F(Keys, ArrowsScrollAndPassOnAtTheEdge) {
  zoomIn();
  const PlexaPoint s0 = scroll();
  EXPECT_TRUE(press(GDK_KEY_Right));
  release(GDK_KEY_Right);
  EXPECT_DOUBLE_EQ(scroll().x, s0.x + 256);
  EXPECT_TRUE(press(GDK_KEY_Down, GDK_MOD1_MASK));
  release(GDK_KEY_Down, GDK_MOD1_MASK);
  EXPECT_DOUBLE_EQ(scroll().y, s0.y + 64);
  view()->hadjustment()->set_value(0);
  // At the edge the controller lets the key go on to the window.
  GdkEventKey left{};
  left.type = GDK_KEY_PRESS;
  left.keyval = GDK_KEY_Left;
  EXPECT_FALSE(w->keyPress(&left));
  left.type = GDK_KEY_RELEASE;
  w->keyRelease(&left);
}

TEST_F(Keys, KeysDuringAGestureAreSwallowedAndEscapeEndsIt) {
  zoomIn();
  const PlexaPoint s0 = scroll();
  // A rubber band under way in the fold tool.
  const PlexaPoint from{s0.x + 20, s0.y + 20};
  button(GDK_BUTTON_PRESS, from);
  motion(PlexaPoint{from.x + 30, from.y + 30}, GDK_BUTTON1_MASK);
  ASSERT_TRUE(w->inMouseMode());
  for (guint key : {guint(GDK_KEY_Right), guint(GDK_KEY_space), guint(GDK_KEY_z)}) {
    EXPECT_TRUE(press(key)) << key;
    release(key);
  }
  EXPECT_EQ(scroll().x, s0.x);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_FOLD);
  EXPECT_TRUE(w->inMouseMode());
  type(GDK_KEY_Escape);
  EXPECT_FALSE(w->inMouseMode());
  button(GDK_BUTTON_RELEASE, PlexaPoint{from.x + 30, from.y + 30}, 1, GDK_BUTTON1_MASK);
}

TEST_F(Keys, EscapeClearsTheSelectionThenTheHighlight) {
  plexa_node *parse = node("parse");
  click(inside(parse, 4, 4));
  ASSERT_EQ(ctx()->selected_leaf_count, 1);
  // With Ctrl held Escape leaves the selection alone.
  type(GDK_KEY_Escape, GDK_CONTROL_MASK);
  EXPECT_EQ(ctx()->selected_leaf_count, 1);
  type(GDK_KEY_Escape);
  EXPECT_EQ(ctx()->selected_leaf_count, 0);
  EXPECT_EQ(parse->revert, 0);
  EXPECT_EQ(w->statusText(), "");
  // A highlight alone: Escape takes it, and the status bar follows.
  plexa_node *load = node("load");
  plexa_highlight_node(load, ctx());
  w->updateSelectionStatus();
  ASSERT_NE(w->statusText(), "");
  type(GDK_KEY_Escape);
  EXPECT_FALSE(view()->selection().hasHighlightedNode());
  EXPECT_EQ(load->revert, 0);
  EXPECT_EQ(w->statusText(), "");
}

TEST_F(Keys, CtrlWheelKeepsTheFirstPointedGraphPointCentred) {
  zoomIn();
  const float s0 = view()->currentScaleFactor();
  const PlexaPoint first = view()->model().screenToContext(
      PlexaPoint{scroll().x + 100, scroll().y + 80}, false);
  wheel(100, 80, true, GDK_CONTROL_MASK);
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), s0 * 1.4142135f);
  EXPECT_NEAR(visibleCentre().x, first.x, 1.0);
  EXPECT_NEAR(visibleCentre().y, first.y, 1.0);
  // A step elsewhere keeps that point until Ctrl is released.
  wheel(400, 300, false, GDK_CONTROL_MASK | GDK_MOD1_MASK);
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), s0 * 1.4142135f / 1.1892071f);
  EXPECT_NEAR(visibleCentre().x, first.x, 1.0);
  EXPECT_NEAR(visibleCentre().y, first.y, 1.0);
  release(GDK_KEY_Control_L, GDK_CONTROL_MASK);
  const PlexaPoint second = view()->model().screenToContext(
      PlexaPoint{scroll().x + 50, scroll().y + 60}, false);
  wheel(50, 60, false, GDK_CONTROL_MASK);
  EXPECT_NEAR(visibleCentre().x, second.x, 1.0);
  EXPECT_NEAR(visibleCentre().y, second.y, 1.0);
  // Ctrl+Shift scales without centring on the pointer.
  const PlexaPoint pointed = view()->model().screenToContext(PlexaPoint{scroll().x + 10, scroll().y + 10}, false);
  const float s1 = view()->currentScaleFactor();
  wheel(10, 10, true, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), s1 * 1.4142135f);
  EXPECT_GT(std::fabs(visibleCentre().x - pointed.x), 20.0);
}

TEST_F(Keys, WheelAndTabStepThroughTheSelectedEdges) {
  // main has five drawn edges: select them around the node.
  plexa_node *main = node("main");
  view()->selection().setSelectionEdges(plexa_adjacent_edge_data(main, nullptr, 0));
  w->updateSelectionStatus();
  ASSERT_TRUE(view()->selection().hasSelectedEdge());
  const int n = plexa_vedata_size(view()->selection().selectionEdges());
  ASSERT_GE(n, 2);
  const int i0 = view()->selection().edgeSelectionIndex();
  type(GDK_KEY_Tab);
  EXPECT_EQ(view()->selection().edgeSelectionIndex(), (i0 + 1) % n);
  wheel(100, 100, true);
  const int after = view()->selection().edgeSelectionIndex();
  EXPECT_NE(after, (i0 + 1) % n);
  EXPECT_TRUE(view()->selection().hasSelectedEdge());
}

// The selected edges point into the pieces of the last layout, which a
// relayout frees: the switch to a running layout drops them, and Tab, the
// wheel and follow-edge then find none.
TEST_F(Keys, SelectedEdgesAreDroppedWhenARelayoutStarts) {
  plexa_node *main = node("main");
  view()->selection().setSelectionEdges(plexa_adjacent_edge_data(main, nullptr, 0));
  w->updateSelectionStatus();
  ASSERT_TRUE(view()->selection().hasSelectedEdge());
  w->PlexaPerformRelayout(false);
  EXPECT_EQ(w->displayMode(), 2);
  EXPECT_FALSE(view()->selection().hasSelectedEdge());
  ASSERT_TRUE(spin_until([&] { return w->displayMode() == 1 && !view()->animationIsRunning(); }));
  EXPECT_EQ(document->layoutCounter(), 2);
  type(GDK_KEY_Tab);
  wheel(100, 100, true);
  w->followEdge(true);
  EXPECT_FALSE(w->performCommand(50)); // nothing selected: disabled
  EXPECT_FALSE(view()->selection().hasSelectedEdge());
}

} // namespace

namespace {

// Pinch steps: small ratios below the threshold change nothing, larger ones
// scale and snap to the whole scale.
TEST_F(Keys, PinchScalesAndSnaps) {
  view()->performScaleToFactor(1.0f);
  w->pinchStep(1.0002); // |d| below 0.3
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), 1.0f);
  view()->performScaleToFactor(0.995f);
  w->pinchStep(1.003); // lands within the snap of 1.0
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), 1.0f);
  w->pinchStep(1.3);
  EXPECT_NEAR(view()->currentScaleFactor(), 1.3, 0.02);
  EXPECT_NE(w->scaleText().find("130%"), std::string::npos) << w->scaleText();
}

} // namespace

namespace {

// The window sees keys before the focus widget: Escape typed in the search
// field still clears the graph's selection, while other keys go to the field.
TEST_F(Keys, EscapeInTheSearchFieldReachesTheWindow) {
  ASSERT_NE(w->searchField(), nullptr);
  click(inside(node("parse"), 4, 4));
  ASSERT_EQ(ctx()->selected_leaf_count, 1);
  gtk_widget_grab_focus(w->searchField());
  ASSERT_EQ(gtk_window_get_focus(w->window()), w->searchField());
  GdkEventKey space{};
  space.type = GDK_KEY_PRESS;
  space.keyval = GDK_KEY_space;
  EXPECT_FALSE(w->keyPress(&space)); // an editable has the focus: Space is text
  space.type = GDK_KEY_RELEASE;
  w->keyRelease(&space);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_FOLD);
  type(GDK_KEY_Escape);
  EXPECT_EQ(ctx()->selected_leaf_count, 0);
}

} // namespace
