// Sticky notes without GTK: the note's modes, sizes, fold, place and drag,
// and the manager's shown, hidden and cached stickies across relayouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/view/render/render_fixture.h"
#include "base/notification_center.h"
#include "query/node_hit.h"
#include "view/sticky_manager.h"
#include "view/sticky_window.h"
#include "view/view_model.h"

namespace {

const char *kGraph = R"(graph: { title: "g"
  node: { title: "A" label: "first node" loc: { x: 100 y: 100 } width: 40 height: 40
          info1: "<b>one</b>" info2: "two" info3: "three" }
  node: { title: "B" loc: { x: 300 y: 100 } width: 40 height: 40 info2: "only two" }
  node: { title: "C" loc: { x: 100 y: 300 } width: 40 height: 40 info3: "only three" }
  node: { title: "D" label: "a label that is longer than thirty-two characters" loc: { x: 300 y: 300 }
          width: 40 height: 40 info1: "x\ay" }
  graph: { title: "box" status: boxed loc: { x: 500 y: 100 }
    node: { title: "E" loc: { x: 520 y: 140 } info1: "e" }
  }
})";

// A graph view of the model's geometry that records what the manager shows.
struct view_host : PlexaStickyManagerHost {
  PlexaViewModel model;
  std::vector<PlexaStickyNote *> children; // back to front, as the view has them
  int made = 0, highlights = 0;
  bool shows_graph = true;
  bool graphShown() const override { return shows_graph; }
  PlexaPoint contextToScreen(PlexaPoint p, bool integral) const override {
    return model.contextToScreen(p, integral);
  }
  PlexaPoint screenToContext(PlexaPoint p, bool integral) const override {
    return model.screenToContext(p, integral);
  }
  PlexaRect viewFrame() const override { return {0, 0, model.frameSize().width, model.frameSize().height}; }
  plexa_context *graph() const override { return model.graph(); }
  void highlightChanged() override { ++highlights; }
  std::unique_ptr<PlexaStickyNote> makeSticky(plexa_node *node, const void *document) override {
    ++made;
    return std::make_unique<PlexaStickyNote>(node, document, this);
  }
  void stickyAdded(PlexaStickyNote *s) override { children.push_back(s); }
  void stickyRemoved(PlexaStickyNote *s) override { std::erase(children, s); }
  void stickyToFront(PlexaStickyNote *s) override {
    std::erase(children, s);
    children.push_back(s);
  }
};

class Stickies : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(g.ok);
    host.model.setClipSize({800, 600});
    host.model.setGraph(g.ctx);
    host.model.performScaleToFactor(1.0f);
  }
  plexa_node *node(const char *title) { return g.node(title); }
  PlexaStickyNote *open(const char *title, PlexaPoint p) {
    manager.toggleStickyForNode(node(title), &document, p);
    return manager.stickyForNode(node(title));
  }
  PlexaPoint screen(PlexaPoint graphPoint) { return host.model.contextToScreen(graphPoint, true); }

  render_test::graph g{kGraph};
  view_host host;
  int document = 0;
  PlexaStickyManager manager{&host, &document};
};

} // namespace

TEST_F(Stickies, ANewStickyOpensAtTheClickInItsFirstNonEmptyMode) {
  PlexaStickyNote *a = open("A", {110.4, 120.6});
  ASSERT_NE(a, nullptr);
  const PlexaPoint p = screen({110.4, 120.6});
  EXPECT_EQ(a->frame(), (PlexaRect{p.x, p.y, 62, 55}));
  EXPECT_EQ(a->mode(), 0);
  EXPECT_EQ(a->title(), "first node");
  EXPECT_EQ(a->contentHTML(), "<pre><b>one</b></pre>") << "markup is kept";
  EXPECT_EQ(manager.topSticky(), a);

  PlexaStickyNote *b = open("B", {300, 100});
  EXPECT_EQ(b->mode(), 1);
  EXPECT_FALSE(b->hasInfo(0));
  EXPECT_TRUE(b->hasInfo(1));
  EXPECT_EQ(open("C", {100, 300})->mode(), 2);
  PlexaStickyNote *d = open("D", {300, 300});
  EXPECT_EQ(d->title(), "a label that is longer than thir...");
  EXPECT_EQ(d->contentHTML(), "<pre>x y</pre>");

  // At most 5 points outside the view's frame; a sticky larger than the
  // view is placed by the far edges.
  PlexaStickyNote *c = manager.stickyForNode(node("C"));
  c->setLocation(host.model.screenToContext({-40, -40}, false));
  c->computeNewPosition();
  EXPECT_EQ(c->frame().x, -5);
  EXPECT_EQ(c->frame().y, -5);
  const PlexaSize f = host.model.frameSize();
  c->setLocation(host.model.screenToContext({f.width + 100, f.height + 100}, false));
  c->computeNewPosition();
  EXPECT_EQ(c->frame().maxX(), f.width + 5);
  EXPECT_EQ(c->frame().maxY(), f.height + 5);
  c->resize(f.width + 100, 0, false);
  c->computeNewPosition();
  EXPECT_EQ(c->frame().maxX(), f.width + 5);
  EXPECT_LT(c->frame().x, -5);
}

TEST_F(Stickies, FitTableAndUserSizes) {
  PlexaStickyNote *a = open("A", {100, 100});
  struct Case {
    double page_w, page_h, w, h;
  } cases[] = {
      {10, 31, 62, 55},   {42, 31, 62, 55},     {43, 32, 63, 56},      {200, 326, 220, 350},
      {480, 327, 500, 350}, {481, 900, 500, 350}, {1e6, 1e6, 500, 350},
  };
  for (const Case &c : cases) {
    a->optimizeSize(c.page_w, c.page_h);
    EXPECT_EQ(a->frame().width, c.w) << c.page_w;
    EXPECT_EQ(a->frame().height, c.h) << c.page_h;
  }
  a->optimizeSize(NAN, 10); // a failed measurement keeps the size
  EXPECT_EQ(a->frame().width, 500);

  // A user size in mode 0; mode 1 starts at 62 x 55 and fits; back in mode
  // 0 the user size stays, also through a fit.
  a->resize(-1000, -1000, false);
  EXPECT_EQ(a->frame().width, 62) << "the floor";
  EXPECT_EQ(a->frame().height, 55);
  a->resize(38, 45, false);
  EXPECT_EQ(a->userSize(0), (PlexaSize{100, 100}));
  a->switchInfo(1);
  EXPECT_EQ(a->frame().width, 62);
  EXPECT_EQ(a->frame().height, 55);
  a->optimizeSize(200, 100);
  EXPECT_EQ(a->frame().width, 220);
  a->switchInfo(0);
  EXPECT_EQ(a->frame().width, 100);
  a->optimizeSize(300, 300);
  EXPECT_EQ(a->frame().height, 100);
  EXPECT_EQ(a->contentHTML(), "<pre><b>one</b></pre>");
  // No upper bound for a resize; with force every mode takes the size.
  a->resize(900, 0, true);
  for (int m = 0; m < 3; ++m)
    EXPECT_EQ(a->userSize(m), (PlexaSize{1000, 100}));
  a->switchInfo(2);
  EXPECT_EQ(a->frame().width, 1000);
}

TEST_F(Stickies, FoldByEvenClickCountsAndTheCloseButtonUnfolds) {
  PlexaStickyNote *a = open("A", {100, 100});
  a->resize(38, 45, false);
  const PlexaRect title = a->titleFrame();
  EXPECT_EQ(title, (PlexaRect{43, 5, 39, 12}));
  a->mouseUp(2);
  EXPECT_TRUE(a->fold());
  EXPECT_EQ(a->frame().height, 24);
  EXPECT_EQ(a->titleFrame(), (PlexaRect{7, 5, 75, 12})) << "36 wider, over the mode buttons";
  a->mouseUp(3); // a triple click folds like a double click
  EXPECT_TRUE(a->fold());
  a->mouseUp(4); // the fourth up of a fourfold click unfolds again
  EXPECT_FALSE(a->fold());
  EXPECT_EQ(a->frame().height, 100);
  EXPECT_EQ(a->titleFrame(), title);

  // Closed by a click on its node it keeps the fold; by its button it comes
  // back unfolded.
  a->toggleFold();
  manager.toggleStickyForNode(node("A"), &document, {100, 100});
  EXPECT_TRUE(manager.isCached(a));
  EXPECT_EQ(open("A", {100, 100}), a);
  EXPECT_TRUE(a->fold());
  a->closeSticky();
  EXPECT_TRUE(manager.isCached(a));
  EXPECT_EQ(open("A", {100, 100}), a);
  EXPECT_FALSE(a->fold());
  EXPECT_EQ(a->frame().height, 100);
}

TEST_F(Stickies, ClickCountsWithinTheDesktopsLimits) {
  // A fourfold click counts 1 to 4 (its second and fourth ups fold and
  // unfold); too late or too far starts again.
  PlexaClickCounter c;
  EXPECT_EQ(c.press(1000, 10, 10, 400, 5), 1);
  EXPECT_EQ(c.press(1300, 12, 9, 400, 5), 2);
  EXPECT_EQ(c.press(1600, 12, 9, 400, 5), 3);
  EXPECT_EQ(c.press(1900, 12, 9, 400, 5), 4);
  EXPECT_EQ(c.press(2301, 12, 9, 400, 5), 1);
  EXPECT_EQ(c.press(2400, 18, 9, 400, 5), 1);
}

TEST_F(Stickies, TheCacheKeepsSixteenClosedStickies) {
  PlexaStickyNote *a = open("A", {100, 100});
  a->switchInfo(2);
  a->resize(10, 10, false);
  manager.toggleStickyForNode(node("A"), &document, {});
  EXPECT_EQ(host.children.size(), 0u);
  // Reopened at a new point, with its mode and sizes.
  EXPECT_EQ(open("A", {120, 130}), a);
  EXPECT_EQ(host.made, 1);
  EXPECT_EQ(a->mode(), 2);
  EXPECT_EQ(a->frame().width, 72);
  EXPECT_EQ(a->frame().x, screen({120, 130}).x);
  manager.toggleStickyForNode(node("A"), &document, {});
  // Sixteen more closed stickies (of hand-made nodes) push it out.
  std::vector<plexa_node> others(16, *node("B"));
  for (plexa_node &n : others) {
    manager.toggleStickyForNode(&n, &document, {});
    manager.toggleStickyForNode(&n, &document, {});
  }
  EXPECT_EQ(manager.cachedCount(), 16u);
  EXPECT_FALSE(manager.isCached(a));
  PlexaStickyNote *again = open("A", {100, 100});
  EXPECT_EQ(again->mode(), 0) << "a new sticky in its first non-empty mode";
  EXPECT_EQ(host.made, 18);
  manager.closeAllStickies();
}

TEST_F(Stickies, ToTheFrontKeepsTheOthersInOrder) {
  PlexaStickyNote *a = open("A", {100, 100}), *b = open("B", {300, 100}), *c = open("C", {100, 300});
  manager.orderFrontStickyForNode(node("A"));
  EXPECT_EQ(host.children, (std::vector<PlexaStickyNote *>{b, c, a}));
  EXPECT_EQ(manager.shown(), host.children);
  EXPECT_EQ(manager.topSticky(), a);
  manager.orderFrontStickyForNode(node("D")); // no sticky: nothing moves
  EXPECT_EQ(manager.topSticky(), nullptr);
  EXPECT_EQ(host.children, (std::vector<PlexaStickyNote *>{b, c, a}));
}

TEST_F(Stickies, RelayoutsHideAndRestoreInStackingOrder) {
  PlexaStickyNote *a = open("A", {110, 110}), *b = open("B", {310, 110}), *c = open("C", {110, 310});
  manager.orderFrontStickyForNode(node("A"));
  auto &center = PlexaNotificationCenter::defaultCenter();
  int other = 0;
  center.post(PlexaRelayoutStartedNotification, &other); // another document's relayout
  EXPECT_EQ(manager.hideCounter(), 0);
  center.post(PlexaRelayoutStartedNotification, &document);
  EXPECT_EQ(manager.hideCounter(), 1);
  EXPECT_TRUE(host.children.empty());
  EXPECT_EQ(manager.topSticky(), nullptr);
  // The relayout moves A and folds C away.
  node("A")->x_loc += 50;
  node("A")->y_loc += 20;
  node("C")->visible_fold = 0;
  center.post(PlexaRelayoutFinishedNotification, &document);
  EXPECT_EQ(manager.hideCounter(), 0);
  EXPECT_EQ(host.children, (std::vector<PlexaStickyNote *>{b, a}));
  EXPECT_EQ(manager.topSticky(), a);
  EXPECT_TRUE(manager.isCached(c));
  EXPECT_EQ(a->frame().x, screen({160, 130}).x) << "at the node's new place";
  EXPECT_EQ(a->frame().y, screen({160, 130}).y);

  // In another tool: the relayout gives depth 1, 2, 1; the info tool brings
  // them back. A show at depth 0 does nothing.
  manager.hideAllStickies();
  center.post(PlexaRelayoutStartedNotification, &document);
  EXPECT_EQ(manager.hideCounter(), 2);
  center.post(PlexaRelayoutFinishedNotification, &document);
  EXPECT_EQ(manager.hideCounter(), 1);
  EXPECT_TRUE(host.children.empty());
  manager.showAllStickies();
  EXPECT_EQ(host.children, (std::vector<PlexaStickyNote *>{b, a}));
  manager.showAllStickies();
  EXPECT_EQ(manager.hideCounter(), 0);

  // A relayout that fails shows the failure: the stickies go to the cache.
  center.post(PlexaRelayoutStartedNotification, &document);
  host.shows_graph = false;
  center.post(PlexaRelayoutFinishedNotification, &document);
  EXPECT_TRUE(host.children.empty());
  EXPECT_TRUE(manager.isCached(a) && manager.isCached(b));
  host.shows_graph = true;

  // Closing all empties everything and resets the depth.
  open("A", {110, 110});
  manager.hideAllStickies();
  manager.closeAllStickies();
  EXPECT_EQ(manager.hideCounter(), 0);
  EXPECT_EQ(manager.hiddenCount(), 0u);
  EXPECT_EQ(manager.cachedCount(), 0u);
  EXPECT_TRUE(host.children.empty());
}

TEST_F(Stickies, StickiesFollowZoomAndBoxedSubgraphsByTheirBox) {
  PlexaStickyNote *a = open("A", {130, 120}); // 30, 20 units from A's anchor
  host.model.performScaleToFactor(2.0f);
  manager.applyScreenChange();
  const PlexaPoint anchor = screen({100, 100});
  EXPECT_EQ(a->frame().x - anchor.x, 60) << "twice the offset";
  EXPECT_EQ(a->frame().y - anchor.y, 40);
  EXPECT_EQ(a->frame().width, 62) << "the same size";

  plexa_node *box = nullptr;
  for (plexa_node *n = g.ctx->node_list; n; n = n->next)
    if (n->graph_attributes && n->graph_attributes->state == PLEXA_SUBGRAPH_BOXED)
      box = n;
  ASSERT_NE(box, nullptr);
  manager.toggleStickyForNode(box, &document, {double(box->graph_attributes->box_x) + 4,
                                               double(box->graph_attributes->box_y) + 6});
  PlexaStickyNote *s = manager.stickyForNode(box);
  EXPECT_EQ(s->delta(), (PlexaPoint{4, 6}));
  // A relayout that moves the box moves the sticky with it, whatever the
  // summary node's own location.
  box->graph_attributes->box_x += 10;
  box->x_loc += 500;
  manager.applyScreenChange();
  EXPECT_EQ(s->frame().x, screen({double(box->graph_attributes->box_x) + 4, 0}).x);
}

TEST_F(Stickies, ADragMovesTheStickyAndHighlightsItsNodeUntilTheMouseUp) {
  PlexaStickyNote *a = open("A", {110, 110});
  plexa_highlight_node(node("B"), g.ctx); // another highlight, cleared by the mouse up too
  const PlexaRect before = a->frame();
  a->mouseDown({20, 10});
  a->mouseDragged({27.4, 2.6});
  EXPECT_TRUE(a->highlight());
  EXPECT_EQ(node("A")->revert, 2);
  EXPECT_EQ(host.highlights, 1);
  EXPECT_EQ(a->frame().x, before.x + 7);
  EXPECT_EQ(a->frame().y, before.y - 7);
  // The sticky moved with the pointer: the same local point is no move.
  a->mouseDragged({20, 10});
  EXPECT_EQ(a->frame().x, before.x + 7);
  a->mouseUp(1);
  EXPECT_FALSE(a->highlight());
  EXPECT_FALSE(a->fold());
  EXPECT_EQ(node("A")->revert, 0);
  EXPECT_EQ(node("B")->revert, 0);
  EXPECT_EQ(host.highlights, 2);

  // The grow box: each drag carries the difference from its new place.
  a->resizerDown({5, 5});
  a->resizerDragged({15, 25}, false);
  EXPECT_EQ(a->frame().width, 72);
  EXPECT_EQ(a->frame().height, 75);
  EXPECT_EQ(a->userSize(1), (PlexaSize{}));

  // The body takes the pointer, the 5-point margin does not.
  const PlexaRect f = a->frame();
  EXPECT_TRUE(a->hitTest({f.x + 5, f.y + 5}));
  EXPECT_TRUE(a->hitTest({f.maxX() - 5, f.maxY() - 5}));
  EXPECT_FALSE(a->hitTest({f.x + 4, f.y + 20}));
  EXPECT_FALSE(a->hitTest({f.x + 20, f.maxY() - 4}));
}
