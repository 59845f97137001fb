// The document window on real files: title, sizing, status bar, the first
// result drawn, the failure mode and reload.
#include "app/view/slider_share.h"
#include "window_test_support.h"

#include <cmath>

#include <glib/gstdio.h>

#include "base/localization.h"
#include "gdl/context.h"
#include "gdl/entry.h"
#include "gdl/records.h"
#include "shell/graph_statistics.h"

using window_test::WindowTest;

namespace {

struct DocumentWindow : WindowTest {};

TEST_F(DocumentWindow, HelloOpensTitledAndSizedWithStatisticsAndScale) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(gtk_window_get_title(w->window()), "hello.gdl - hello");
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(w->toolbarShown());

  // The counts of what is drawn: the 6 nodes and the 3 in the boxed "io",
  // its summary node; the text joins the non-zero counts.
  const PlexaWindowController::Statistics &s = w->statistics();
  EXPECT_EQ(s.subgraphs, 1);
  EXPECT_EQ(s.nodes, 9);
  EXPECT_GT(s.edges, 1);
  auto item = [](int n, const char *one, const char *more) {
    if (n == 1)
      return PlexaLocalizedString(one);
    std::string f = PlexaLocalizedString(more);
    const size_t at = f.find("%d");
    return at == std::string::npos ? f : f.replace(at, 2, std::to_string(n));
  };
  std::vector<std::string> items;
  if (s.subgraphs)
    items.push_back(item(s.subgraphs, "STATS_G1", "STATS_GN"));
  items.push_back(item(s.nodes, "STATS_N1", "STATS_NN"));
  if (s.labels)
    items.push_back(item(s.labels, "STATS_L1", "STATS_LN"));
  if (s.dummies)
    items.push_back(item(s.dummies, "STATS_D1", "STATS_DN"));
  items.push_back(item(s.edges, "STATS_E1", "STATS_EN"));
  std::string expected = PlexaLocalizedString("STATS_PRE");
  for (size_t i = 0; i < items.size(); ++i) {
    expected += items[i];
    if (i + 2 < items.size())
      expected += PlexaLocalizedString("STATS_SEP");
    else if (i + 2 == items.size())
      expected += PlexaLocalizedString("STATS_AND");
  }
  EXPECT_EQ(w->statusText(), expected);
  EXPECT_EQ(w->statusClearAfter(), 42.0);
  EXPECT_EQ(ctx()->layout_done, 2);

  // The scale text: the view's scale in percent.
  const long percent = std::lrint(view()->currentScaleFactor() * 100);
  EXPECT_NE(w->scaleText().find(std::to_string(percent) + "%"), std::string::npos) << w->scaleText();

  // The window lies within the work area and shows the graph.
  const PlexaRect work = w->visibleFrame();
  int x, y, width, height;
  gtk_window_get_position(w->window(), &x, &y);
  gtk_window_get_size(w->window(), &width, &height);
  EXPECT_GE(x, work.x);
  EXPECT_GE(y, work.y);
  EXPECT_LE(x + width, work.x + work.width);
  EXPECT_LE(y + height, work.y + work.height);
  EXPECT_GE(width, 640);
  EXPECT_GE(height, 256);
}

TEST_F(DocumentWindow, ClickSelectsThenDeselectingLeavesNothing) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  plexa_node *parse = node("parse");
  ASSERT_NE(parse, nullptr);
  click(inside(parse, 4, 4));
  EXPECT_EQ(parse->revert, 1);
  EXPECT_EQ(ctx()->selected_leaf_count, 1);
  EXPECT_EQ(w->statusText(), PlexaLocalizedString("SELECT_N1"));
  EXPECT_EQ(w->statusClearAfter(), 0);
  // Ctrl-click toggles it off again; the statistics are not offered again.
  click(inside(parse, 4, 4), GDK_CONTROL_MASK);
  EXPECT_EQ(parse->revert, 0);
  EXPECT_EQ(ctx()->selected_leaf_count, 0);
  EXPECT_EQ(w->statusText(), "");
}

// A graph wider than the minimum window and smaller than the screen: the
// window is sized so that its canvas holds the graph exactly, the scrollbars
// counted beside it, and both sliders fill their troughs.
TEST_F(DocumentWindow, AWideGraphGetsACanvasOfItsSizeWithFullSliders) {
  PlexaWindowController *w = open(window_test::example("tree.gdl"));
  ASSERT_NE(w, nullptr);
  const PlexaSize graph = view()->model().frameSize();
  const PlexaRect work = w->visibleFrame();
  ASSERT_GT(graph.width, 700);
  if (graph.width + 40 > work.width || graph.height + 200 > work.height)
    GTEST_SKIP() << "the screen is too small for the graph";
  auto filled = [this](int x, int y) { return slider_share(*view(), x, y); };
  auto canvasWidth = [this] { return view()->canvas().get_allocated_width(); };
  spin_until([&] {
    return canvasWidth() == int(std::lrint(graph.width)) && filled(1, 0) >= 0.99 && filled(0, 1) >= 0.99;
  });
  EXPECT_EQ(canvasWidth(), int(std::lrint(graph.width)));
  EXPECT_GE(view()->canvas().get_allocated_height(), int(std::floor(graph.height)));
  EXPECT_GE(view()->hadjustment()->get_page_size(), view()->hadjustment()->get_upper());
  EXPECT_GE(filled(1, 0), 0.99) << "vertical";
  EXPECT_GE(filled(0, 1), 0.99) << "horizontal";
}

TEST_F(DocumentWindow, RequestedWidthGivesThatContentWidth) {
  PlexaWindowController *w = open(window_test::fixture("width800.gdl"));
  ASSERT_NE(w, nullptr);
  // The window takes the size once the display server has applied it.
  spin_until([&] { return view()->canvas().get_allocated_width() == 800; });
  EXPECT_EQ(view()->canvas().get_allocated_width(), 800);
}

TEST_F(DocumentWindow, SyntaxErrorGivesTheFailureModeThenReloadShowsTheFixedFile) {
  // A copy of the broken file, fixed in place later as in an editor.
  gchar *dir = g_dir_make_tmp("plexa-window-XXXXXX", nullptr);
  ASSERT_NE(dir, nullptr);
  const std::string path = std::string(dir) + "/broken.gdl";
  {
    GBytes *b = window_test::read_bytes(window_test::fixture("syntax_error.gdl"));
    ASSERT_TRUE(g_file_set_contents(path.c_str(), static_cast<const char *>(g_bytes_get_data(b, nullptr)),
                                    g_bytes_get_size(b), nullptr));
    g_bytes_unref(b);
  }
  PlexaWindowController *w = open(path, 3);
  ASSERT_NE(w, nullptr);
  bool found = false;
  // The ']' closing the node on line 3 stands in column 22.
  const std::string want = "Parse error in file '" + path + "' around line/column 3/22.";
  for (const PlexaLayoutMessage &m : *document->messages())
    found = found || m.message == want;
  EXPECT_TRUE(found);
  EXPECT_FALSE(w->toolbarShown());
  EXPECT_FALSE(gtk_window_get_resizable(w->window()));
  // The window fits the error panel (narrower than a graph's 640 minimum),
  // once the display server has applied the size.
  const PlexaSize panel = view()->optimumSizeForErrorMode();
  ASSERT_LT(panel.width, 639);
  EXPECT_TRUE(spin_until([&] {
    int width = 0, height = 0;
    gtk_window_get_size(w->window(), &width, &height);
    return std::fabs(width - panel.width) <= 1;
  }));
  EXPECT_FALSE(gtk_widget_get_visible(w->errorButton()));
  GList *children = gtk_container_get_children(GTK_CONTAINER(view()->gobj()));
  for (GList *l = children; l; l = l->next)
    if (GTK_IS_SCROLLBAR(l->data)) {
      EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(l->data)));
    }
  g_list_free(children);
  for (int tag : {1, 2, 4, 10, 20, 40, 50, 52, 8003, 8004, 10150})
    EXPECT_FALSE(w->validateTag(tag)) << tag;
  EXPECT_TRUE(w->validateTag(54));
  EXPECT_TRUE(w->validateTag(55));
  EXPECT_EQ(finished, 1);

  GBytes *fixed = window_test::read_bytes(window_test::fixture("syntax_fixed.gdl"));
  ASSERT_TRUE(g_file_set_contents(path.c_str(), static_cast<const char *>(g_bytes_get_data(fixed, nullptr)),
                                  g_bytes_get_size(fixed), nullptr));
  g_bytes_unref(fixed);
  EXPECT_TRUE(w->performCommand(55)); // no question in the failure mode
  // The document is closed and the file opened anew (its new document may
  // take the old one's address, so the new one is known by its mode).
  ASSERT_TRUE(spin_until([&] {
    auto docs = controller.documents();
    auto *d = docs.size() == 1 ? dynamic_cast<PlexaDocument *>(docs.front()) : nullptr;
    auto *c = d ? dynamic_cast<PlexaWindowController *>(d->initialController()) : nullptr;
    return c && c->displayMode() == 1;
  }));
  document = dynamic_cast<PlexaDocument *>(controller.documents().front());
  EXPECT_TRUE(wc()->toolbarShown());
  g_unlink(path.c_str());
  g_rmdir(dir);
  g_free(dir);
}

} // namespace

namespace {

// The first result drawn into an image of the whole window: every shown
// plain node's fill where the layout and the view's scale and origin put
// it, the toolbar above the graph and the status bar below it.
TEST_F(DocumentWindow, PixelsOfTheFirstResult) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  window_test::settle(100);
  Image img;
  GtkWidget *top = GTK_WIDGET(w->window());
  draw(top, img);
  GtkWidget *canvas = GTK_WIDGET(view()->canvas().gobj());
  int cx = 0, cy = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(canvas, top, 0, 0, &cx, &cy));
  const PlexaPoint s = view()->model().scrollOrigin();
  int checked = 0;
  for (const char *title : {"main", "parse", "load", "draw", "open", "read", "close"}) {
    plexa_node *n = node(title);
    ASSERT_NE(n, nullptr) << title;
    const PlexaPoint p = inside(n, 4, 4);
    const int x = int(p.x - s.x) + cx, y = int(p.y - s.y) + cy;
    if (p.x - s.x < 0 || p.y - s.y < 0 || p.x - s.x >= view()->canvas().get_allocated_width() ||
        p.y - s.y >= view()->canvas().get_allocated_height())
      continue; // scrolled out of sight
    const plexa_color c = plexa_resolve_color(n->color, ctx());
    const unsigned want = (unsigned(plexa_color_red(c)) << 16) | (unsigned(plexa_color_green(c)) << 8) |
                          unsigned(plexa_color_blue(c));
    EXPECT_EQ(img.rgb(x, y), want) << title;
    ++checked;
  }
  EXPECT_GE(checked, 5);
  // The toolbar lies above the graph, the status bar below it.
  int tx = 0, ty = 0, sx = 0, sy = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(w->toolbar(), top, 0, 0, &tx, &ty));
  ASSERT_TRUE(gtk_widget_translate_coordinates(w->statusBar(), top, 0, 0, &sx, &sy));
  EXPECT_LE(ty + gtk_widget_get_allocated_height(w->toolbar()), cy);
  EXPECT_GE(sy, cy + gtk_widget_get_allocated_height(canvas));
  EXPECT_GT(gtk_widget_get_allocated_height(w->toolbar()), 10);
  EXPECT_GT(gtk_widget_get_allocated_height(w->statusBar()), 10);
}

} // namespace

namespace {

// A file whose reading reported a warning (level 1) or an error (level 2)
// still opens in mode 1, with the status bar's button to the messages.
TEST_F(DocumentWindow, AMessageOfTheReadingShowsTheErrorButton) {
  const struct {
    const char *fixture;
    int level;
  } cases[] = {{"warning.gdl", 1}, {"undefined_node.gdl", 2}};
  for (const auto &c : cases) {
    PlexaWindowController *w = open(window_test::fixture(c.fixture));
    ASSERT_NE(w, nullptr) << c.fixture;
    ASSERT_FALSE(document->messages()->empty()) << c.fixture;
    EXPECT_EQ(document->messages()->front().level, c.level) << c.fixture;
    EXPECT_EQ(w->displayMode(), 1) << c.fixture;
    EXPECT_TRUE(gtk_widget_get_visible(w->errorButton())) << c.fixture;
    EXPECT_TRUE(w->toolbarShown()) << c.fixture;
  }
}

TEST_F(DocumentWindow, NoMessagesNoErrorButton) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(gtk_widget_get_visible(w->errorButton()));
}

} // namespace
