// The graph view's animations in a real view in a 640 x 480 window, stepped
// by a fake clock: the relayout transition's wire frame at computed
// progresses, its end (size, notification, scroll), the skip test, the
// defaults, following an edge, and what a relayout or a closed window does to
// a running animation.

#include <gtest/gtest.h>

#include <gtkmm.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/shell/display_environment.h"
#include "app/view/render/render_fixture.h"
#include "base/notification_center.h"
#include "base/registered_defaults.h"
#include "base/user_defaults.h"
#include "query/edge_data.h"
#include "view/graph_view.h"

namespace {

// A layered graph; laid out a second time with a larger xspace, every node
// moves and the graph grows wider.
const char *kLayered = R"(graph: { title: "layered"
  node: { title: "a" width: 40 height: 20 }
  node: { title: "b" width: 40 height: 20 }
  node: { title: "c" width: 40 height: 20 }
  node: { title: "d" width: 40 height: 20 }
  node: { title: "e" width: 40 height: 20 }
  edge: { source: "a" target: "b" }
  edge: { source: "a" target: "c" }
  edge: { source: "a" target: "e" }
  edge: { source: "b" target: "d" }
  edge: { source: "c" target: "d" }
})";

// Given places: A and B on screen, Z far off it.
const char *kLocated = R"(graph: { title: "located"
  node: { title: "A" loc: { x: 100 y: 100 } width: 40 height: 40 color: red }
  node: { title: "B" loc: { x: 300 y: 150 } width: 40 height: 40 color: green }
  node: { title: "Z" loc: { x: 3000 y: 3000 } width: 40 height: 40 }
  edge: { source: "A" target: "B" }
})";

// The previous layout equal to the present one: nothing moves.
void same_as_before(plexa_context *ctx) {
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    n->old_x_loc = n->x_loc;
    n->old_y_loc = n->y_loc;
    n->old_width = n->width;
    n->old_height = n->height;
  }
  ctx->previous_graph_width = ctx->graph_width;
  ctx->previous_graph_height = ctx->graph_height;
}

class RelayoutAnimation : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(plexa_test::init_gtk_for_display_test());
    PlexaRegisterApplicationDefaults();
  }
  void SetUp() override {
    PlexaUserDefaults &d = PlexaUserDefaults::standard();
    d.setBool("animationEnabled", true);
    d.setBool("animationSkipTest", false);
    d.setFloat("animationLength", 2.0);
    d.setFloat("animationFPS", -1.0);
    d.setFloat("animationPPS", 200.0);
    d.setFloat("animationPathMinLength", 1.0);
    d.setFloat("animationPathMaxLength", 3.0);
    finished = 0;
    PlexaNotificationCenter::defaultCenter().addObserver(
        this, PlexaRelayoutFinishedNotification, nullptr,
        [this](const PlexaNotification &n) {
          finished++;
          objects.push_back(n.object);
        });
  }
  void TearDown() override {
    PlexaNotificationCenter::defaultCenter().removeObserver(this);
    for (Gtk::Window *w : windows)
      delete w;
    for (PlexaView *v : views)
      delete v;
  }
  PlexaView *make_view(plexa_context *ctx) {
    auto *window = new Gtk::Window();
    window->set_default_size(640, 480);
    auto *view = new PlexaView();
    window->add(*view);
    window->show_all();
    settle();
    view->setDisplayMode(1, false);
    view->setGraph(ctx);
    view->setAnimationClock([this] { return now; });
    view->setNotificationObject(this);
    settle();
    windows.push_back(window);
    views.push_back(view);
    return view;
  }
  static void settle() {
    for (int i = 0; i < 200 && Gtk::Main::events_pending(); ++i)
      Gtk::Main::iteration(false);
  }
  // Relays the graph out as a relayout does: xspace larger, every node laid
  // out again; the view shows the background meanwhile.
  static void relayout(PlexaView *view, plexa_context *ctx, int xspace) {
    view->finishAnimationNow();
    view->setDisplayMode(2, false);
    ctx->top_graph->xspace = xspace;
    ctx->top_graph->xbase = xspace / 2;
    ctx->relayout_all = 1;
    ASSERT_NE(plexa_layout(ctx), 0);
    view->setDisplayMode(1, false);
  }

  int64_t now = 0;
  int finished = 0;
  std::vector<const void *> objects;
  std::vector<Gtk::Window *> windows;
  std::vector<PlexaView *> views;
};

// The view drawn into an image of its frame, as the window would show it
// scrolled to the top left.
struct frame_image {
  render_test::image img;
  explicit frame_image(PlexaView *view)
      : img(static_cast<int>(view->model().frameSize().width),
            static_cast<int>(view->model().frameSize().height)) {
    cairo_t *cr = cairo_create(img.surface);
    view->drawInto(cr);
    cairo_destroy(cr);
    cairo_surface_flush(img.surface);
  }
  unsigned at(int x, int y) { return img.rgb(x, y); }
};

} // namespace

TEST_F(RelayoutAnimation, ComputedFramesOfTheWireFrame) {
  render_test::graph g(kLayered);
  ASSERT_TRUE(g.ok);
  PlexaView *view = make_view(g.ctx);
  view->performScaleToFactor(1.0f);
  relayout(view, g.ctx, 120);
  ASSERT_GT(g.ctx->graph_width, g.ctx->previous_graph_width);
  for (plexa_node *n = g.ctx->node_list; n; n = n->next) {
    if (n->width > 0) {
      EXPECT_NE(n->x_loc, n->old_x_loc) << n->node_attributes->title;
    }
  }

  view->animateGraphTransitionToTarget(nullptr);
  ASSERT_TRUE(view->animationIsRunning());
  const float scale = view->currentScaleFactor();
  const transition_shift s = view->animationShift();
  EXPECT_EQ(s.dx, (g.ctx->graph_width - g.ctx->previous_graph_width) / 2);
  // The view spans the larger graph during the transition.
  const int larger = std::max(g.ctx->graph_width, g.ctx->previous_graph_width) + 1;
  EXPECT_EQ(view->model().graphRect().width, std::floor(larger * scale));

  for (float p : {0.0f, 0.5f}) {
    SCOPED_TRACE(p);
    view->setAnimationProgress(p);
    frame_image f(view);
    const PlexaPoint o = view->model().currentGraphOrigin();
    int black = 0, other = 0;
    for (int y = 0; y < f.img.height; y++)
      for (int x = 0; x < f.img.width; x++) {
        const unsigned c = f.at(x, y);
        if (c == 0)
          black++;
        else if (c != 0xffffff)
          other++;
      }
    EXPECT_EQ(other, 0) << "only background and slot-31 black";
    EXPECT_GT(black, 0);
    for (plexa_node *n = g.ctx->node_list; n; n = n->next) {
      if (n->width <= 0)
        continue;
      const float X = ((float)(n->old_x_loc + s.ax + s.dx) +
                       (float)(n->x_loc - n->old_x_loc - s.dx) * p) *
                      scale;
      const float Y = ((float)(n->old_y_loc + s.ay + s.dy) +
                       (float)(n->y_loc - n->old_y_loc - s.dy) * p) *
                      scale;
      const int left = static_cast<int>(rintf(X) + o.x), top = static_cast<int>(rintf(Y) + o.y);
      const int mid = top + static_cast<int>(rintf(n->height * scale * 0.5f));
      // The left edge of the outline at the node's computed place, and
      // nothing drawn just inside it.
      EXPECT_TRUE(f.at(left, mid) == 0 || f.at(left - 1, mid) == 0) << n->node_attributes->title;
      EXPECT_EQ(f.at(left + 3, mid), 0xffffffu) << n->node_attributes->title;
    }
  }
  view->setAnimationProgress(1.0f);
  EXPECT_FALSE(view->animationIsRunning());
  EXPECT_EQ(view->model().graphRect().width, std::floor((g.ctx->graph_width + 1) * scale));
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0], this);
}

// The fake clock: steps follow the ease-in-out curve, the time's end gives
// one last step of exactly 1.0 and the notification once; the frame rate
// default picks the timer or the frame clock.
TEST_F(RelayoutAnimation, FakeClockStepsAndTheDefaults) {
  render_test::graph g(kLayered);
  ASSERT_TRUE(g.ok);
  PlexaView *view = make_view(g.ctx);
  relayout(view, g.ctx, 120);
  view->animateGraphTransitionToTarget(nullptr);
  PlexaAnimation *a = view->animation();
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->usesFrameClock());
  EXPECT_DOUBLE_EQ(a->duration(), 2.0);
  a->stepAt(500000);
  EXPECT_FLOAT_EQ(view->animationProgress(), (float)((1 - std::cos(M_PI * 0.25)) / 2));
  a->stepAt(1000000);
  EXPECT_FLOAT_EQ(view->animationProgress(), 0.5f);
  EXPECT_EQ(finished, 0);
  a->stepAt(2000000);
  EXPECT_EQ(view->animationProgress(), 1.0f);
  EXPECT_FALSE(view->animationIsRunning());
  EXPECT_EQ(view->animation(), nullptr);
  EXPECT_EQ(finished, 1);

  struct row {
    double fps;
    bool frame_clock;
    unsigned interval;
  } rows[] = {{30, false, 33}, {0, true, 0}, {-1, true, 0}};
  for (const row &r : rows) {
    PlexaUserDefaults::standard().setFloat("animationFPS", r.fps);
    relayout(view, g.ctx, r.fps > 0 ? 40 : 120);
    view->animateGraphTransitionToTarget(nullptr);
    ASSERT_TRUE(view->animation());
    EXPECT_EQ(view->animation()->usesFrameClock(), r.frame_clock) << r.fps;
    EXPECT_EQ(view->animation()->timerInterval(), r.interval) << r.fps;
  }
}

TEST_F(RelayoutAnimation, EndsAtOnceWithoutAnimationOrVisibleMoves) {
  render_test::graph g(kLocated);
  ASSERT_TRUE(g.ok);
  PlexaView *view = make_view(g.ctx);
  view->performScaleToFactor(1.0f);
  PlexaUserDefaults &d = PlexaUserDefaults::standard();

  // "animationEnabled" NO: the end at once.
  d.setBool("animationEnabled", false);
  same_as_before(g.ctx);
  g.node("A")->old_x_loc = 10;
  view->animateGraphTransitionToTarget(nullptr);
  EXPECT_FALSE(view->animationIsRunning());
  EXPECT_EQ(finished, 1);
  d.setBool("animationEnabled", true);

  // Only Z moves, off screen in both layouts: skipped with the skip test,
  // the view sized for the new graph at once.
  d.setBool("animationSkipTest", true);
  same_as_before(g.ctx);
  g.node("Z")->old_x_loc = 3100;
  view->animateGraphTransitionToTarget(nullptr);
  EXPECT_FALSE(view->animationIsRunning());
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(view->model().graphRect().width, std::floor(g.ctx->graph_width + 1.0));

  // A small rectangle drawn last elsewhere does not hide A's visible move.
  same_as_before(g.ctx);
  g.node("A")->old_x_loc = 160;
  {
    render_test::image img(640, 480);
    cairo_t *cr = cairo_create(img.surface);
    cairo_rectangle(cr, 600, 440, 10, 10);
    cairo_clip(cr);
    view->drawInto(cr);
    cairo_destroy(cr);
  }
  view->animateGraphTransitionToTarget(nullptr);
  EXPECT_TRUE(view->animationIsRunning());
  view->finishAnimationNow();
  EXPECT_EQ(finished, 3);

  // With the skip test off, an unchanged relayout runs the whole length.
  d.setBool("animationSkipTest", false);
  same_as_before(g.ctx);
  now = 0;
  view->animateGraphTransitionToTarget(nullptr);
  ASSERT_TRUE(view->animation());
  view->animation()->stepAt(1999999);
  EXPECT_TRUE(view->animationIsRunning());
  view->animation()->stepAt(2000000);
  EXPECT_FALSE(view->animationIsRunning());
  EXPECT_EQ(finished, 4);
}

// 11 units narrower: anim_dx -5, and the target-less end keeps what was on
// screen in place by moving the scroll origin 5 x scale left.
TEST_F(RelayoutAnimation, NarrowerGraphEndKeepsTheContentInPlace) {
  render_test::graph g(kLocated);
  ASSERT_TRUE(g.ok);
  PlexaView *view = make_view(g.ctx);
  view->performScaleToFactor(2.0f);
  same_as_before(g.ctx);
  g.ctx->previous_graph_width = g.ctx->graph_width + 11;
  g.node("A")->old_x_loc = 50;
  view->model().scrollPoint(PlexaPoint{1000, 1000});
  view->animateGraphTransitionToTarget(nullptr);
  EXPECT_EQ(view->animationShift().dx, -5);
  const PlexaRect before = view->model().visibleRect();
  view->finishAnimationNow();
  EXPECT_EQ(view->model().scrollOrigin().x, std::floor(before.x) - 10);
  EXPECT_EQ(finished, 1);
}

// Following an edge: a path of points copied at the start, a second request
// refused while it runs, the progress giving points along the path; a second
// window's follow edge leaves the first's path alone.
TEST_F(RelayoutAnimation, FollowEdgeAlongItsCopiedPath) {
  render_test::graph g(kLocated), g2(kLocated);
  ASSERT_TRUE(g.ok && g2.ok);
  PlexaView *view = make_view(g.ctx);
  PlexaView *other = make_view(g2.ctx);
  plexa_node *a = g.node("A");
  plexa_vedata_t_t *records = plexa_adjacent_edge_data(a, nullptr, 0);
  ASSERT_TRUE(records && plexa_vedata_size(records) > 0);
  plexa_edge_data e = *plexa_vedata_get_ptr(records, 0);
  plexa_vedata_delete(records);
  ASSERT_TRUE(view->animateEdgeTransition(&e, g.node("B")));
  EXPECT_TRUE(view->animationIsRunning());
  EXPECT_FALSE(view->animateEdgeTransition(&e, g.node("B")));
  ASSERT_GE(view->animationPath().size(), 2u);
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  view->animationPath().point_at(0, &x0, &y0);
  view->animationPath().point_at(1, &x1, &y1);
  // From A towards B.
  EXPECT_LT(x0, x1);

  plexa_node *a2 = g2.node("A");
  plexa_vedata_t_t *r2 = plexa_adjacent_edge_data(a2, nullptr, 0);
  plexa_edge_data e2 = *plexa_vedata_get_ptr(r2, 0);
  plexa_vedata_delete(r2);
  // The other way round in the other window.
  ASSERT_TRUE(other->animateEdgeTransition(&e2, g2.node("A")));
  float ax = 0, ay = 0;
  view->animationPath().point_at(0, &ax, &ay);
  EXPECT_EQ(ax, x0);
  EXPECT_EQ(ay, y0);

  // The last step ends it, centred on the path's last point.
  view->animation()->stepAt(10000000);
  EXPECT_FALSE(view->animationIsRunning());
  EXPECT_EQ(view->animationProgress(), 1.0f);
  EXPECT_EQ(finished, 0);
  // Outside display mode 1 there is nothing to follow.
  view->setDisplayMode(2, false);
  EXPECT_FALSE(view->animateEdgeTransition(&e, g.node("B")));
}

// A relayout during an animation: a follow edge stops, a transition ends
// with its notification before the next one starts; each transition posts
// exactly one.
TEST_F(RelayoutAnimation, RelayoutDuringAnAnimation) {
  render_test::graph g(kLayered);
  ASSERT_TRUE(g.ok);
  PlexaView *view = make_view(g.ctx);
  relayout(view, g.ctx, 120);
  view->animateGraphTransitionToTarget(nullptr);
  ASSERT_TRUE(view->animationIsRunning());
  // The next relayout comes while it runs.
  relayout(view, g.ctx, 40);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(view->animationIsRunning());
  view->animateGraphTransitionToTarget(nullptr);
  ASSERT_TRUE(view->animationIsRunning());
  // A result arriving while a transition runs ends that one first.
  view->animateGraphTransitionToTarget(nullptr);
  EXPECT_EQ(finished, 2);
  view->finishAnimationNow();
  EXPECT_EQ(finished, 3);
  view->finishAnimationNow();
  EXPECT_EQ(finished, 3);

  plexa_node *a = g.node("a");
  plexa_vedata_t_t *records = plexa_adjacent_edge_data(a, nullptr, 0);
  ASSERT_TRUE(records && plexa_vedata_size(records) > 0);
  plexa_edge_data e = *plexa_vedata_get_ptr(records, 0);
  plexa_vedata_delete(records);
  ASSERT_TRUE(view->animateEdgeTransition(&e, e.target_node));
  relayout(view, g.ctx, 120);
  EXPECT_FALSE(view->animationIsRunning());
  EXPECT_EQ(view->animation(), nullptr);
  EXPECT_EQ(finished, 3);
}

// Closing the window mid-animation: no later step, no end step.
TEST_F(RelayoutAnimation, ClosingMidAnimationLeavesNoStep) {
  auto *g = new render_test::graph(kLayered);
  ASSERT_TRUE(g->ok);
  PlexaView *view = make_view(g->ctx);
  relayout(view, g->ctx, 120);
  PlexaUserDefaults::standard().setFloat("animationFPS", 60);
  view->animateGraphTransitionToTarget(nullptr);
  ASSERT_TRUE(view->animationIsRunning());
  // The document closes: the view stops, then the context goes.
  view->stopAnimation();
  EXPECT_FALSE(view->animationIsRunning());
  view->setGraph(nullptr);
  delete g;
  now = 5000000;
  for (int i = 0; i < 5; i++) {
    g_usleep(20000);
    settle();
  }
  EXPECT_EQ(finished, 0);
  // An unrealized view: the animation ends without its end steps and the
  // view takes the mouse again.
  render_test::graph g3(kLayered);
  PlexaView *v3 = make_view(g3.ctx);
  relayout(v3, g3.ctx, 120);
  v3->animateGraphTransitionToTarget(nullptr);
  ASSERT_TRUE(v3->animationIsRunning());
  windows.back()->hide();
  gtk_widget_unrealize(GTK_WIDGET(windows.back()->gobj()));
  EXPECT_FALSE(v3->animationIsRunning());
  EXPECT_EQ(v3->animation(), nullptr);
  EXPECT_EQ(finished, 0);
  // A window closed while the timer runs.
  render_test::graph g2(kLayered);
  PlexaView *v2 = make_view(g2.ctx);
  relayout(v2, g2.ctx, 120);
  v2->animateGraphTransitionToTarget(nullptr);
  ASSERT_TRUE(v2->animationIsRunning());
  delete windows.back();
  windows.pop_back();
  for (int i = 0; i < 5; i++) {
    g_usleep(20000);
    settle();
  }
  EXPECT_EQ(finished, 0);
}
