// The five tools on synthesised pointer events over the real window.
#include "window_test_support.h"

#include "base/delegate_utilities.h"
#include "base/localization.h"
#include "gdl/context.h"
#include "gdl/entry.h"
#include "gdl/records.h"
#include "query/edge_data.h"
#include "shell/application.h"
#include "shell/status_text.h"
#include "view/tooltip_window.h"

using window_test::WindowTest;

namespace {

struct Tools : WindowTest {
  void SetUp() override {
    WindowTest::SetUp();
    w = open(window_test::example("hello.gdl"));
    ASSERT_NE(w, nullptr);
  }
  // The record of the edge from one node to another, and its middle.
  const plexa_edge *edgeBetween(const char *from, const char *to) {
    plexa_vedata_t_t *rec = plexa_adjacent_edge_data(node(from), nullptr, 0);
    const plexa_edge *found = nullptr;
    for (int i = 0; rec && i < plexa_vedata_size(rec); ++i) {
      const plexa_edge_data *d = plexa_vedata_get_ptr(rec, i);
      if (d->target_node == node(to))
        found = d->start_segment;
    }
    if (rec)
      plexa_vedata_delete(rec);
    return found;
  }
  // The node centred and the window drawn: the pixel 4 units inside the
  // node's top left corner (in its fill, clear of border and label), and the
  // node's own colour. A window waiting for its allocation draws nothing
  // (the image's magenta stays): drawn again until it has drawn.
  unsigned drawnFill(const plexa_node *n) {
    view()->performCenterPoint(PlexaPoint{n->x_loc + n->width / 2.0, n->y_loc + n->height / 2.0}, false);
    unsigned pixel = 0;
    spin_until([&] {
      Image img;
      GtkWidget *top = GTK_WIDGET(w->window());
      draw(top, img);
      int cx = 0, cy = 0;
      gtk_widget_translate_coordinates(GTK_WIDGET(view()->canvas().gobj()), top, 0, 0, &cx, &cy);
      const PlexaPoint p = inside(n, 4, 4), s = view()->model().scrollOrigin();
      pixel = img.rgb(int(p.x - s.x) + cx, int(p.y - s.y) + cy);
      return pixel != 0xFF00FFu;
    });
    return pixel;
  }
  unsigned colourOf(const plexa_node *n) {
    const plexa_color c = plexa_resolve_color(n->color, ctx());
    return (unsigned(plexa_color_red(c)) << 16) | (unsigned(plexa_color_green(c)) << 8) |
           unsigned(plexa_color_blue(c));
  }
  PlexaPoint middleOf(const plexa_edge *e) {
    return view()->model().contextToScreen(
        PlexaPoint{0.5 * (e->start_x_loc + e->end_x_loc), 0.5 * (e->start_y_loc + e->end_y_loc)}, false);
  }
  PlexaPoint visibleCentre() {
    const PlexaRect v = view()->model().visibleRect();
    return PlexaPoint{v.x + v.width / 2, v.y + v.height / 2};
  }
  PlexaWindowController *w = nullptr;
};

TEST_F(Tools, FoldClickSelectsTogglesAndClears) {
  plexa_node *parse = node("parse"), *draw = node("draw");
  click(inside(parse, 4, 4));
  EXPECT_EQ(parse->revert, 1);
  click(inside(draw, 4, 4), GDK_CONTROL_MASK); // adds
  EXPECT_EQ(ctx()->selected_leaf_count, 2);
  EXPECT_EQ(w->statusText(), PlexaFormatText(PlexaLocalizedString("SELECT_N"), {"2"}));
  click(inside(draw, 4, 4), GDK_CONTROL_MASK); // and takes away
  EXPECT_EQ(draw->revert, 0);
  EXPECT_EQ(ctx()->selected_leaf_count, 1);
  click(view()->model().contextToScreen(PlexaPoint{1, 1}, false)); // empty space
  EXPECT_EQ(ctx()->selected_leaf_count, 0);
  EXPECT_EQ(parse->revert, 0);
  EXPECT_EQ(w->statusText(), "");
}

TEST_F(Tools, ClickOnAnEdgeShowsItsEndsAsLinksThatCentreThem) {
  view()->performScaleToFactor(4.0f); // larger than the window, so that centring scrolls
  const plexa_edge *e = edgeBetween("main", "parse");
  ASSERT_NE(e, nullptr);
  click(middleOf(e));
  ASSERT_TRUE(view()->selection().hasSelectedEdge());
  EXPECT_EQ(view()->selection().selectedEdge(), e);
  const std::string markup = w->statusMarkup();
  EXPECT_NE(markup.find(kPlexaFollowSourceLink), std::string::npos) << markup;
  EXPECT_NE(markup.find(kPlexaFollowTargetLink), std::string::npos) << markup;
  EXPECT_NE(w->statusText().find("main()"), std::string::npos);
  EXPECT_NE(w->statusText().find("parse_args(argc, argv)"), std::string::npos);
  // Clicking the target's name centres the edge's end there.
  gboolean handled = FALSE;
  g_signal_emit_by_name(w->statusLabel(), "activate-link", kPlexaFollowTargetLink, &handled);
  EXPECT_TRUE(handled);
  plexa_node *parse = node("parse");
  const PlexaPoint c = visibleCentre();
  const PlexaPoint g = view()->model().screenToContext(c, false);
  EXPECT_NEAR(g.x, parse->x_loc + parse->width / 2.0, parse->width / 2.0 + 2);
  EXPECT_NEAR(g.y, parse->y_loc, 12);
  // The selected edges are now those of the node reached.
  ASSERT_TRUE(view()->selection().hasSelectedEdge());
  const plexa_edge_data *d = view()->selection().selectedEdgeData();
  EXPECT_TRUE(d->source_node == parse || d->target_node == parse);
}

TEST_F(Tools, RubberBandSelectsTheNodesItMeetsAndDropsEdgesPastNinePixels) {
  const plexa_edge *e = edgeBetween("main", "parse");
  ASSERT_NE(e, nullptr);
  const PlexaPoint on = middleOf(e);
  // A band started on an edge first selects the edge; 9 pixels drop it.
  drag(on, PlexaPoint{on.x + 3, on.y + 3});
  EXPECT_TRUE(view()->selection().hasSelectedEdge());
  plexa_node *main = node("main");
  const PlexaPoint from = view()->model().contextToScreen(PlexaPoint{1, 1}, false);
  drag(from, inside(main, 6, 6));
  EXPECT_FALSE(view()->selection().hasSelectedEdge());
  EXPECT_EQ(main->revert, 1);
  EXPECT_GE(ctx()->selected_leaf_count, 1);
  EXPECT_EQ(view()->selection().selection_type(), 0); // the band is gone after the release
  EXPECT_FALSE(w->inMouseMode());
}

TEST_F(Tools, HoldingStillInTheFoldToolOpensTheContextMenu) {
  const PlexaPoint empty = view()->model().contextToScreen(PlexaPoint{1, 1}, false);
  button(GDK_BUTTON_PRESS, empty);
  EXPECT_TRUE(w->mouseModeTimerArmed());
  button(GDK_BUTTON_RELEASE, empty, 1, GDK_BUTTON1_MASK);
  EXPECT_FALSE(w->mouseModeTimerArmed());

  // Held still, the menu opens from the timer, which has no event to place
  // it by: it opens at the pointer over the view. (A menu that cannot grab
  // the seat, held by a test running beside this one, does not open: the
  // hold is tried again then.)
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    button(GDK_BUTTON_PRESS, empty);
    ASSERT_TRUE(spin_until([&] { return !w->mouseModeTimerArmed(); }));
    window_test::settle(50);
    shown = w->contextMenu() && gtk_widget_get_visible(w->contextMenu());
    if (w->contextMenu())
      gtk_menu_popdown(GTK_MENU(w->contextMenu()));
    button(GDK_BUTTON_RELEASE, empty, 1, GDK_BUTTON1_MASK);
  }
  EXPECT_TRUE(shown);
}

TEST_F(Tools, ScrollDragMovesTheAdjustmentsByTheDrag) {
  view()->performScaleToFactor(4.0f);
  view()->hadjustment()->set_value(400);
  view()->vadjustment()->set_value(300);
  w->selectTool(PLEXA_TOOL_SCROLL);
  const double h0 = view()->hadjustment()->get_value(), v0 = view()->vadjustment()->get_value();
  canvasButton(GDK_BUTTON_PRESS, 300, 300);
  for (int i = 1; i <= 5; ++i)
    canvasMotion(300 - 10 * i, 300 - 8 * i, GDK_BUTTON1_MASK);
  canvasButton(GDK_BUTTON_RELEASE, 250, 260, 1, GDK_BUTTON1_MASK);
  EXPECT_DOUBLE_EQ(view()->hadjustment()->get_value(), h0 + 50);
  EXPECT_DOUBLE_EQ(view()->vadjustment()->get_value(), v0 + 40);
}

TEST_F(Tools, SelectToolDrawsResizesAndMovesTheArea) {
  w->selectTool(PLEXA_TOOL_SELECT);
  // Pressing with no area and holding still starts no drag of the area.
  button(GDK_BUTTON_PRESS, PlexaPoint{100, 100});
  EXPECT_FALSE(w->mouseModeTimerArmed());
  for (int i = 1; i <= 4; ++i)
    motion(PlexaPoint{100 + 25.0 * i, 100 + 12.5 * i}, GDK_BUTTON1_MASK);
  button(GDK_BUTTON_RELEASE, PlexaPoint{200, 150}, 1, GDK_BUTTON1_MASK);
  PlexaSelection &sel = view()->selection();
  ASSERT_TRUE(sel.hasSelectedArea());
  PlexaRect r = sel.selectedArea(false);
  EXPECT_DOUBLE_EQ(r.x, 100);
  EXPECT_DOUBLE_EQ(r.width, 100);
  EXPECT_DOUBLE_EQ(r.height, 50);
  const PlexaRect g = sel.selectedArea(true);
  float factor = 1;
  std::string unit;
  PlexaLocalizedPointToUnitData(&factor, &unit);
  EXPECT_EQ(w->lastAreaText(),
            PlexaAreaStatusText(PlexaAreaSizeText(g.x, g.y, g.width, g.height, factor, unit, false)));
  EXPECT_EQ(w->statusText(), w->lastAreaText());

  // The bottom-right handle resizes from the top-left corner.
  const PlexaPoint corner{r.x + r.width - 1, r.y + r.height - 1};
  motion(corner, 0);
  ASSERT_EQ(sel.modeForReselection(), PLEXA_CURSOR_UR);
  drag(corner, PlexaPoint{corner.x + 60, corner.y + 40});
  r = sel.selectedArea(false);
  EXPECT_DOUBLE_EQ(r.x, 100);
  EXPECT_DOUBLE_EQ(r.y, 100);
  EXPECT_NEAR(r.width, 159, 1);
  EXPECT_NEAR(r.height, 89, 1);

  // A press inside the area moves it; holding still there arms its drag.
  const PlexaPoint middle{r.x + r.width / 2, r.y + r.height / 2};
  motion(middle, 0);
  ASSERT_EQ(sel.modeForReselection(), PLEXA_CURSOR_MOVE);
  const PlexaRect before = r;
  button(GDK_BUTTON_PRESS, middle);
  EXPECT_TRUE(w->mouseModeTimerArmed());
  for (int i = 1; i <= 4; ++i)
    motion(PlexaPoint{middle.x + 5.0 * i, middle.y + 2.5 * i}, GDK_BUTTON1_MASK);
  button(GDK_BUTTON_RELEASE, PlexaPoint{middle.x + 20, middle.y + 10}, 1, GDK_BUTTON1_MASK);
  r = sel.selectedArea(false);
  EXPECT_NEAR(r.x, before.x + 20, 0.5);
  EXPECT_NEAR(r.y, before.y + 10, 0.5);
  EXPECT_NEAR(r.width, before.width, 0.5);
  EXPECT_NEAR(r.height, before.height, 0.5);
}

TEST_F(Tools, AltDoubleClickOnABoxedSubgraphFoldsItAndDoubleClickBoxesItAgain) {
  plexa_node *io = node("io");
  ASSERT_NE(io, nullptr);
  ASSERT_EQ(io->graph_attributes->state, PLEXA_SUBGRAPH_BOXED);
  doubleClick(insideFrame(io, 3, 3), GDK_MOD1_MASK);
  ASSERT_TRUE(spin_until([&] { return document->layoutCounter() == 2 && w->displayMode() == 1 &&
                                   !w->graphView()->animationIsRunning(); }));
  io = node("io");
  EXPECT_EQ(io->graph_attributes->state, PLEXA_SUBGRAPH_FOLDED);
  EXPECT_EQ(w->statistics().subgraphs, 1);
  EXPECT_EQ(w->statistics().nodes, 6); // the members are not drawn
  // The folded subgraph is drawn as one node in its colour.
  EXPECT_EQ(drawnFill(io), colourOf(io));
  EXPECT_NE(colourOf(io), 0xFFFFFFu);
  // The transition's end enables again the scaling that it held back (the
  // toolbar's buttons follow the actions).
  for (const char *scale : {"tag-8001", "tag-8002"})
    EXPECT_TRUE(g_action_group_get_action_enabled(G_ACTION_GROUP(w->gobj()), scale)) << scale;
  window_test::settle(50);
  doubleClick(insideFrame(node("io"), 3, 3));
  ASSERT_TRUE(spin_until([&] { return document->layoutCounter() == 3 && w->displayMode() == 1 &&
                                   !w->graphView()->animationIsRunning(); }));
  EXPECT_EQ(node("io")->graph_attributes->state, PLEXA_SUBGRAPH_BOXED);
  EXPECT_EQ(w->statistics().nodes, 9);
  for (const char *member : {"open", "read", "close"})
    EXPECT_EQ(drawnFill(node(member)), colourOf(node(member))) << member;
}

} // namespace

namespace {

struct ZoomTool : Tools {};
struct IdleTooltip : Tools {};

} // namespace

// A left press in the zoom tool shows the magnifier over the pressed node at
// scale 1; Return gives 100 % centred there and the fold tool.
TEST_F(ZoomTool, PressShowsTheMagnifierReturnZoomsToIt) {
  view()->performScaleToFactor(0.5f);
  w->selectTool(PLEXA_TOOL_ZOOM);
  plexa_node *parse = node("parse");
  const PlexaPoint p = inside(parse, parse->width / 2.0, parse->height / 2.0);
  button(GDK_BUTTON_PRESS, p);
  PlexaZoomWindow *z = w->zoomWindow();
  ASSERT_NE(z, nullptr);
  window_test::settle();
  EXPECT_TRUE(z->get_visible());
  EXPECT_EQ(z->frame().width, 480);
  EXPECT_EQ(z->frame().height, 360);
  float cx = 0, cy = 0;
  z->zoomView().inspectionCenter(&cx, &cy);
  const PlexaPoint g = view()->model().screenToContext(p, true);
  EXPECT_NEAR(cx, g.x, 1);
  EXPECT_NEAR(cy, g.y, 1);
  EXPECT_EQ(z->zoomView().graphRect().width, 480);

  GdkEventKey key{};
  key.type = GDK_KEY_PRESS;
  key.keyval = GDK_KEY_Return;
  EXPECT_TRUE(w->keyPress(&key));
  key.type = GDK_KEY_RELEASE;
  w->keyRelease(&key);
  EXPECT_FALSE(z->get_visible());
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), 1.0f);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_FOLD);
  // Centred on the magnified spot (as far as the graph lets the view go).
  const PlexaPoint s = view()->model().scrollOrigin();
  view()->performCenterPoint(PlexaPoint{cx, cy}, false);
  EXPECT_EQ(view()->model().scrollOrigin().x, s.x);
  EXPECT_EQ(view()->model().scrollOrigin().y, s.y);

  // The right button gives the large magnifier; Escape puts it away.
  w->selectTool(PLEXA_TOOL_ZOOM);
  button(GDK_BUTTON_PRESS, p, 3);
  ASSERT_EQ(w->zoomWindow(), z);
  window_test::settle();
  EXPECT_TRUE(z->get_visible());
  EXPECT_EQ(z->frame().width, 800);
  EXPECT_EQ(z->frame().height, 600);
  type(GDK_KEY_Escape);
  EXPECT_FALSE(z->get_visible());
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_ZOOM);
}

// With Shift held, an idle rest over a word no provider explains shows the
// same node tooltip as without; over empty space the smart tooltip answers
// nothing.
TEST_F(IdleTooltip, ShiftFallsBackToTheNodeTooltip) {
  plexa_node *parse = node("parse");
  const PlexaPoint p = inside(parse, 3, 3);
  const PlexaPoint s = view()->model().scrollOrigin();
  int x = 0, y = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(GTK_WIDGET(view()->canvas().gobj()),
                                               GTK_WIDGET(w->window()), int(p.x - s.x),
                                               int(p.y - s.y), &x, &y));
  std::string plain;
  for (unsigned modifiers : {0u, unsigned(GDK_SHIFT_MASK)}) {
    PlexaApplicationEvent idle;
    idle.subtype = 0;
    idle.window = w->window();
    idle.x = x;
    idle.y = y;
    idle.modifiers = modifiers;
    w->handleApplicationEvent(idle);
    ASSERT_NE(PlexaToolTip::shared(), nullptr);
    const std::string shown = PlexaToolTip::shared()->label().get_text();
    EXPECT_FALSE(shown.empty());
    if (!modifiers)
      plain = shown;
    EXPECT_EQ(shown, plain);
    idle.subtype = 1;
    w->handleApplicationEvent(idle);
    EXPECT_EQ(PlexaToolTip::shared(), nullptr);
  }
  EXPECT_FALSE(w->showSmartTooltip(PlexaPoint{-50, -50}, 300, 300));
  EXPECT_EQ(PlexaToolTip::shared(), nullptr);
}

// The idle machinery sees motions in the window that received them, here
// the canvas's own: placed in the toplevel, the rest over a node shows that
// node's label (not the one a toolbar's height above it).
TEST_F(IdleTooltip, AMotionOverTheCanvasIsPlacedInTheWindow) {
  plexa_node *parse = node("parse");
  const PlexaPoint p = inside(parse, 3, 3), s = view()->model().scrollOrigin();
  GtkWidget *canvas = GTK_WIDGET(view()->canvas().gobj());
  int x = 0, y = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(canvas, GTK_WIDGET(w->window()), int(p.x - s.x), int(p.y - s.y),
                                               &x, &y));
  ASSERT_GT(y, int(p.y - s.y)); // the canvas lies below the toolbar
  const PlexaPoint top = PlexaToplevelPoint(gtk_widget_get_window(canvas), int(p.x - s.x), int(p.y - s.y));
  EXPECT_DOUBLE_EQ(top.x, x);
  EXPECT_DOUBLE_EQ(top.y, y);
  PlexaApplicationEvent idle;
  idle.window = w->window();
  idle.x = top.x;
  idle.y = top.y;
  w->handleApplicationEvent(idle);
  ASSERT_NE(PlexaToolTip::shared(), nullptr);
  EXPECT_EQ(std::string(PlexaToolTip::shared()->label().get_text()), "parse_args(argc, argv)");
  idle.subtype = 1;
  w->handleApplicationEvent(idle);
}

TEST_F(Tools, SelectDragShowsTheAreasSizeInTheTooltipUntilTheMouseUp) {
  w->selectTool(PLEXA_TOOL_SELECT);
  button(GDK_BUTTON_PRESS, PlexaPoint{100, 100});
  motion(PlexaPoint{160, 140}, GDK_BUTTON1_MASK);
  ASSERT_NE(PlexaToolTip::shared(), nullptr);
  const std::string first = PlexaToolTip::shared()->label().get_text();
  EXPECT_FALSE(first.empty());
  EXPECT_NE(w->lastAreaText().find(first), std::string::npos) << "the size of the status text";
  EXPECT_TRUE(PlexaToolTip::shared()->window().get_visible());
  motion(PlexaPoint{200, 180}, GDK_BUTTON1_MASK);
  EXPECT_NE(PlexaToolTip::shared()->label().get_text(), first) << "it follows the drag";
  button(GDK_BUTTON_RELEASE, PlexaPoint{200, 180}, 1, GDK_BUTTON1_MASK);
  EXPECT_FALSE(PlexaToolTip::shared() && PlexaToolTip::shared()->window().get_visible());
}
