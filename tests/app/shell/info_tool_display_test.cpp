// The info tool of the real window: a click on a node with an information
// text opens and closes its sticky; the stickies leave with the tool and
// during relayouts, and come back at their nodes' new places; Escape closes
// them all; dragging one highlights its node in the status bar.
#include "window_test_support.h"

#include "display_environment.h"
#include "gdl/records.h"
#include "base/user_defaults.h"
#include "query/node_hit.h"
#include "view/sticky_window.h"

using window_test::WindowTest;

namespace {

struct InfoTool : WindowTest {
  void SetUp() override {
    if (!plexa_test::kWebKitUsable)
      GTEST_SKIP() << "WebKitGTK's EGL set-up hangs under AddressSanitizer";
    WindowTest::SetUp();
    w = open(window_test::example("notes.gdl"));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->stickies(), nullptr);
    w->selectTool(PLEXA_TOOL_INFO);
  }
  PlexaStickyManager &stickies() { return w->stickies()->manager(); }
  PlexaSticky *stickyOf(const char *title) {
    return static_cast<PlexaSticky *>(stickies().stickyForNode(node(title)));
  }
  bool relayoutDone(int counter) {
    return spin_until([&] {
      return document->layoutCounter() == counter && wc()->displayMode() == 1 && !view()->animationIsRunning();
    });
  }
  PlexaWindowController *w = nullptr;
};

} // namespace

TEST_F(InfoTool, AClickOnANodeWithInfoTogglesItsSticky) {
  const PlexaPoint p = inside(node("lexer"), 6, 5);
  click(p);
  PlexaSticky *s = stickyOf("lexer");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frame().x, std::rint(p.x));
  EXPECT_EQ(s->frame().y, std::rint(p.y));
  EXPECT_EQ(gtk_widget_get_parent(s->widget()), GTK_WIDGET(view()->overlay().gobj()));
  EXPECT_EQ(s->mode(), 0);
  click(p); // again: closed, kept for reopening
  EXPECT_EQ(stickyOf("lexer"), nullptr);
  EXPECT_TRUE(stickies().isCached(s));
  click(inside(node("driver"), 6, 5)); // no information text: nothing
  EXPECT_TRUE(stickies().shown().empty());
  click(inside(node("checker"), 6, 5));
  ASSERT_NE(stickyOf("checker"), nullptr);
  EXPECT_EQ(stickyOf("checker")->mode(), 1);
  // The pan view takes them out while it runs.
  ASSERT_TRUE(spin_until([&] { return w->doPannerViewLoop(); }));
  EXPECT_EQ(stickies().hideCounter(), 1);
  EXPECT_TRUE(stickies().shown().empty());
  w->cancelPanView();
  EXPECT_EQ(stickies().hideCounter(), 0);
  EXPECT_NE(stickyOf("checker"), nullptr);
  // Escape in the info tool closes them all.
  type(GDK_KEY_Escape);
  EXPECT_TRUE(stickies().shown().empty());
  EXPECT_EQ(stickies().cachedCount(), 0u);
}

TEST_F(InfoTool, StickiesLeaveWithTheToolAndComeBackAfterARelayout) {
  click(inside(node("lexer"), 6, 5));
  click(inside(node("gc"), 6, 5));
  PlexaSticky *lexer = stickyOf("lexer"), *gc = stickyOf("gc");
  ASSERT_TRUE(lexer && gc);
  const PlexaPoint offset = lexer->delta();
  w->selectTool(PLEXA_TOOL_FOLD);
  EXPECT_EQ(stickies().hideCounter(), 1);
  EXPECT_TRUE(stickies().shown().empty());
  EXPECT_EQ(gtk_widget_get_parent(lexer->widget()), nullptr);
  // Folding the runtime in the fold tool: the depth goes 2, then 1.
  plexa_toggle_node_selection(node("runtime"), ctx());
  int deepest = 0;
  PlexaNotificationCenter::defaultCenter().addObserver(
      &deepest, PlexaRelayoutStartedNotification, nullptr,
      [&](const PlexaNotification &) { deepest = std::max(deepest, stickies().hideCounter()); });
  ASSERT_TRUE(w->performCommand(10));
  ASSERT_TRUE(relayoutDone(2));
  PlexaNotificationCenter::defaultCenter().removeObserver(&deepest);
  EXPECT_EQ(deepest, 2);
  EXPECT_EQ(stickies().hideCounter(), 1);
  ASSERT_EQ(node("runtime")->graph_attributes->state, PLEXA_SUBGRAPH_FOLDED);
  // Back in the info tool: the lexer's sticky at its node, the collector's
  // (folded away) in the cache.
  w->selectTool(PLEXA_TOOL_INFO);
  EXPECT_EQ(stickies().hideCounter(), 0);
  EXPECT_EQ(stickies().shown(), std::vector<PlexaStickyNote *>{lexer});
  EXPECT_TRUE(stickies().isCached(gc));
  EXPECT_EQ(lexer->delta(), offset);
  const PlexaPoint at = view()->model().contextToScreen(
      PlexaPoint{node("lexer")->x_loc + offset.x, node("lexer")->y_loc + offset.y}, true);
  // (kept at most 5 points outside the view, which may have shrunk with the graph)
  const PlexaSize f = view()->model().frameSize();
  const PlexaRect r = lexer->frame();
  EXPECT_EQ(r.x, std::min(std::max(at.x, -5.0), f.width + 5 - r.width));
  EXPECT_EQ(r.y, std::min(std::max(at.y, -5.0), f.height + 5 - r.height));
}

TEST_F(InfoTool, DraggingAStickyHighlightsItsNodeUntilTheMouseUp) {
  click(inside(node("parser"), 6, 5));
  PlexaSticky *s = stickyOf("parser");
  ASSERT_NE(s, nullptr);
  const PlexaRect before = s->frame();
  s->pointerPressed(500, 400, 20, 8, 1000);
  s->pointerMoved(530, 420);
  EXPECT_EQ(node("parser")->revert, 2);
  EXPECT_NE(w->statusText().find("parser"), std::string::npos) << w->statusText();
  s->pointerMoved(540, 440); // the same press: 10 and 20 further
  EXPECT_EQ(s->frame().x, before.x + 40);
  EXPECT_EQ(s->frame().y, before.y + 40);
  s->pointerReleased();
  EXPECT_EQ(node("parser")->revert, 0);
  EXPECT_EQ(w->statusText(), "");
  // A double click on the title bar folds the sticky.
  s->pointerPressed(500, 400, 20, 8, 5000);
  s->pointerReleased();
  s->pointerPressed(500, 400, 20, 8, 5100);
  s->pointerReleased();
  EXPECT_TRUE(s->fold());
  EXPECT_EQ(s->frame().height, 24);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(s->webView())));
}

namespace {

// A button event on the sticky's own window at a point of the sticky, as
// GTK delivers it.
void stickyButton(PlexaSticky *s, GdkEventType type, double x, double y) {
  GdkEvent *ev = gdk_event_new(type);
  ev->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(s->widget())));
  ev->button.x = x;
  ev->button.y = y;
  ev->button.button = 1;
  ev->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  ev->button.time = GDK_CURRENT_TIME;
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(s->widget(), ev);
  gdk_event_free(ev);
}

} // namespace

TEST_F(InfoTool, TheMarginPassesClicksToTheViewAndAPressInsideBringsTheStickyToTheFront) {
  click(inside(node("lexer"), 6, 5));
  click(inside(node("parser"), 6, 5));
  PlexaSticky *lexer = stickyOf("lexer"), *parser = stickyOf("parser");
  ASSERT_TRUE(lexer && parser);
  // GTK drops presses on a window that is not on screen yet.
  ASSERT_TRUE(spin_until([&] {
    GdkWindow *a = gtk_widget_get_window(lexer->widget()), *b = gtk_widget_get_window(parser->widget());
    return a && b && gdk_window_is_viewable(a) && gdk_window_is_viewable(b);
  }));
  EXPECT_EQ(stickies().topSticky(), parser);
  // A press on the lexer's title bar: on top, the others in their order.
  stickyButton(lexer, GDK_BUTTON_PRESS, 40, 10);
  stickyButton(lexer, GDK_BUTTON_RELEASE, 40, 10);
  EXPECT_EQ(stickies().topSticky(), lexer);
  EXPECT_EQ(stickies().shown(), (std::vector<PlexaStickyNote *>{parser, lexer}));
  // Two points into the margin lies the lexer node itself: the click
  // reaches the view, which closes the lexer's sticky.
  stickyButton(lexer, GDK_BUTTON_PRESS, 2, 2);
  stickyButton(lexer, GDK_BUTTON_RELEASE, 2, 2);
  EXPECT_EQ(stickyOf("lexer"), nullptr);
  EXPECT_TRUE(stickies().isCached(lexer));
  EXPECT_EQ(stickyOf("parser"), parser);
}

TEST_F(InfoTool, ARelayoutStartedDuringTheTransitionLeavesTheStickiesShown) {
  click(inside(node("lexer"), 6, 5));
  PlexaSticky *lexer = stickyOf("lexer");
  ASSERT_NE(lexer, nullptr);
  // An unchanged relayout animates too (no skip test), for two seconds.
  PlexaUserDefaults &defaults = PlexaUserDefaults::standard();
  defaults.setBool("animationSkipTest", false);
  defaults.setFloat("animationLength", 2.0);
  struct Restore {
    PlexaUserDefaults &d;
    ~Restore() {
      d.removeObject("animationSkipTest");
      d.removeObject("animationLength");
    }
  } restore{defaults};
  w->PlexaPerformRelayout(true);
  // The transition of the first relayout runs when the second starts.
  ASSERT_TRUE(spin_until([&] { return wc()->displayMode() == 1 && view()->animationIsRunning(); }));
  EXPECT_EQ(stickies().hideCounter(), 1);
  w->PlexaPerformRelayout(true);
  ASSERT_TRUE(relayoutDone(3));
  EXPECT_EQ(stickies().hideCounter(), 0);
  EXPECT_EQ(stickies().shown(), std::vector<PlexaStickyNote *>{lexer});
  EXPECT_EQ(gtk_widget_get_parent(lexer->widget()), GTK_WIDGET(view()->overlay().gobj()));
}
