// The document toolbar on the real window: its items, their links to the
// window as they come and go, the search field's types and recents, the
// Scale To Fit and editor images, and the Action item.
#include "window_test_support.h"

#include "base/user_defaults.h"
#include "shell/document_toolbar.h"

using window_test::settle;
using window_test::WindowTest;

namespace {

struct ToolbarCommands : WindowTest {
  void TearDown() override {
    PlexaUserDefaults::standard().removeObject("MainDocument");
    PlexaUserDefaults::standard().removeObject("searchToolbarRecent");
    WindowTest::TearDown();
  }
  PlexaDocumentToolbar *toolbar() const { return wc()->documentToolbar(); }
  static GtkToolItem *item(PlexaWindowController *w, const char *id) {
    PlexaDocumentToolbar *t = w->documentToolbar();
    return t->itemAtIndex(t->indexOfItemWithItemIdentifier(id));
  }
  // The button inside a tool button, which carries its action.
  static GtkWidget *button(PlexaWindowController *w, const char *id) { return gtk_bin_get_child(GTK_BIN(item(w, id))); }
  static std::string iconOf(PlexaWindowController *w, const char *id) {
    const char *name = gtk_tool_button_get_icon_name(GTK_TOOL_BUTTON(item(w, id)));
    return name ? name : "";
  }
  static bool checked(GtkWidget *menuItem) {
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(menuItem));
  }
};

TEST_F(ToolbarCommands, TheDefaultToolbarHoldsItsItemsInOrder) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(toolbar()->itemIdentifiers(), PlexaToolbarDefaultItemIdentifiers());
  // The items carry the window's controls, linked as they were added.
  ASSERT_NE(toolbar()->toolControl(), nullptr);
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(item(w, "PlexaToolMode"))), toolbar()->toolControl());
  for (int t = 0; t < 5; ++t)
    EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toolbar()->toolButton(t))), t == 0) << t;
  ASSERT_NE(w->scaleEntry(), nullptr);
  EXPECT_TRUE(gtk_widget_is_ancestor(w->scaleEntry(), GTK_WIDGET(item(w, "PlexaScale"))));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w->scaleEntry())), "100%");
  ASSERT_NE(w->searchField(), nullptr);
  EXPECT_TRUE(gtk_widget_is_ancestor(w->searchField(), GTK_WIDGET(item(w, "PlexaSearch"))));
  // The default set fits the window's smallest width: nothing overflows,
  // the items lie left to right (once the window has its size).
  auto laidOutInOrder = [&] {
    int lastX = -1;
    for (int i = 0; GtkToolItem *ti = toolbar()->itemAtIndex(i); ++i) {
      GtkAllocation a;
      gtk_widget_get_allocation(GTK_WIDGET(ti), &a);
      if (!gtk_widget_get_child_visible(GTK_WIDGET(ti)) || a.x < lastX)
        return false;
      lastX = a.x;
    }
    return lastX > gtk_widget_get_allocated_width(w->toolbar()) / 2;
  };
  EXPECT_TRUE(spin_until(laidOutInOrder));
  // The buttons send the window's commands and are enabled as those are.
  struct Button {
    const char *id, *action;
  };
  const Button buttons[] = {{"PlexaScaleUp", "win.tag-8004"}, {"PlexaScaleDown", "win.tag-8003"},
                            {"PlexaActualSize", "win.tag-1"},   {"PlexaScaleToFit", "win.tag-2"},
                            {"PlexaPanner", "win.tag-4"}};
  for (const Button &b : buttons)
    EXPECT_STREQ(gtk_actionable_get_action_name(GTK_ACTIONABLE(item(w, b.id))), b.action) << b.id;
  EXPECT_FALSE(gtk_widget_is_sensitive(button(w, "PlexaActualSize"))); // at exactly 100 %
  gtk_button_clicked(GTK_BUTTON(button(w, "PlexaScaleUp")));
  EXPECT_NEAR(view()->currentScaleFactor(), 1.4142135, 1e-4);
  EXPECT_TRUE(gtk_widget_is_sensitive(button(w, "PlexaActualSize")));
  // A tool chosen by its button is the window's tool, and the buttons follow a
  // tool chosen elsewhere.
  gtk_button_clicked(GTK_BUTTON(toolbar()->toolButton(PLEXA_TOOL_SCROLL)));
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_SCROLL);
  w->selectTool(PLEXA_TOOL_ZOOM);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toolbar()->toolButton(PLEXA_TOOL_ZOOM))));
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toolbar()->toolButton(PLEXA_TOOL_SCROLL))));
}

TEST_F(ToolbarCommands, TheUsersListGivesTheItemsAndAbsentControlsAreLeftAlone) {
  PlexaUserDefaults::standard().setStringList(
      "MainDocument", {"PlexaSearch", "NoSuchItem", "PlexaEditor", "PlexaInspector", "Separator", "PlexaSearch"});
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(toolbar()->itemIdentifiers(),
            (std::vector<std::string>{"PlexaSearch", "PlexaEditor", "PlexaInspector", "Separator"}));
  EXPECT_EQ(toolbar()->toolControl(), nullptr);
  EXPECT_EQ(w->scaleEntry(), nullptr);
  // Tools and scale still work without their controls; the status shows the scale.
  w->selectTool(PLEXA_TOOL_SELECT);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_SELECT);
  ASSERT_TRUE(w->performCommand(8004));
  EXPECT_NEAR(view()->currentScaleFactor(), 1.4142135, 1e-4);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(w->scaleLabel())), PlexaScaleStatusFor(view()->currentScaleFactor(),
      view()->model().minScaleFactor(), view()->model().maxScaleFactor()).statusText.c_str());
}

TEST_F(ToolbarCommands, RemovingAnItemAndAddingItBackLinksAndFillsTheNewControls) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  const int scaleAt = toolbar()->indexOfItemWithItemIdentifier("PlexaScale");
  toolbar()->removeItemAtIndex(scaleAt);
  EXPECT_EQ(w->scaleEntry(), nullptr);
  EXPECT_EQ(w->scaleStepperButton(true), nullptr);
  ASSERT_TRUE(w->performCommand(8004)); // scaling with no field to fill
  ASSERT_TRUE(toolbar()->insertItemWithItemIdentifier("PlexaScale", scaleAt));
  ASSERT_NE(w->scaleEntry(), nullptr);
  EXPECT_EQ(toolbar()->itemIdentifiers(), PlexaToolbarDefaultItemIdentifiers());
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w->scaleEntry())), "141.4%"); // filled at once
  gtk_entry_set_text(GTK_ENTRY(w->scaleEntry()), "250");
  g_signal_emit_by_name(w->scaleEntry(), "activate");
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), 2.5f);
  gtk_button_clicked(GTK_BUTTON(w->scaleStepperButton(false)));
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), 2.4f);

  // The tool control: a tool chosen while it is away shows when it is back.
  const int toolsAt = toolbar()->indexOfItemWithItemIdentifier("PlexaToolMode");
  toolbar()->removeItemAtIndex(toolsAt);
  EXPECT_EQ(toolbar()->toolControl(), nullptr);
  w->selectTool(PLEXA_TOOL_SELECT);
  ASSERT_TRUE(toolbar()->insertItemWithItemIdentifier("PlexaToolMode", toolsAt));
  ASSERT_NE(toolbar()->toolControl(), nullptr);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toolbar()->toolButton(PLEXA_TOOL_SELECT))));
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_SELECT);

  // The search field: the type stays with the window, the new field searches.
  toolbar()->PlexaSetToolbarSearchType(PLEXA_SEARCH_TEXT);
  const int searchAt = toolbar()->indexOfItemWithItemIdentifier("PlexaSearch");
  toolbar()->removeItemAtIndex(searchAt);
  EXPECT_EQ(w->searchField(), nullptr);
  toolbar()->PlexaToolbarSearch(true); // no field: nothing
  EXPECT_EQ(w->lastSearch().count, 0);
  ASSERT_TRUE(toolbar()->insertItemWithItemIdentifier("PlexaSearch", searchAt));
  EXPECT_EQ(toolbar()->searchType(), PLEXA_SEARCH_TEXT);
  EXPECT_TRUE(checked(toolbar()->searchMenuItem(PLEXA_SEARCH_TEXT)));
  gtk_entry_set_text(GTK_ENTRY(w->searchField()), "parse");
  g_signal_emit_by_name(w->searchField(), "activate");
  EXPECT_EQ(w->lastSearch().text, "parse");
}

TEST_F(ToolbarCommands, TheSearchTypeMenuMovesItsMarkAndChoosesWhenTheFieldSearches) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  GtkWidget *field = w->searchField();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(gtk_widget_is_sensitive(field)); // the document has its index
  GtkWidget *index = toolbar()->searchMenuItem(PLEXA_SEARCH_INDEX);
  GtkWidget *text = toolbar()->searchMenuItem(PLEXA_SEARCH_TEXT);
  EXPECT_EQ(toolbar()->searchType(), PLEXA_SEARCH_INDEX);
  EXPECT_TRUE(checked(index));
  EXPECT_FALSE(checked(text));

  // The index search follows the typing.
  gtk_entry_set_text(GTK_ENTRY(field), "pars");
  ASSERT_TRUE(spin_until([&] { return w->lastSearch().count == 1; }));
  EXPECT_EQ(w->lastSearch().text, "pars");
  EXPECT_TRUE(w->lastSearch().inIndex);
  gtk_entry_set_text(GTK_ENTRY(field), ""); // an empty text searches nothing
  settle(400);
  EXPECT_EQ(w->lastSearch().count, 1);

  // The text search waits for Return.
  gtk_menu_item_activate(GTK_MENU_ITEM(text));
  EXPECT_EQ(toolbar()->searchType(), PLEXA_SEARCH_TEXT);
  EXPECT_FALSE(checked(index));
  EXPECT_TRUE(checked(text));
  gtk_entry_set_text(GTK_ENTRY(field), "layout");
  settle(400);
  EXPECT_EQ(w->lastSearch().count, 1);
  g_signal_emit_by_name(field, "activate");
  EXPECT_EQ(w->lastSearch().count, 2);
  EXPECT_EQ(w->lastSearch().text, "layout");
  EXPECT_FALSE(w->lastSearch().inIndex);
  // Choosing the checked type again keeps its mark.
  gtk_menu_item_activate(GTK_MENU_ITEM(text));
  EXPECT_TRUE(checked(text));
  EXPECT_EQ(toolbar()->searchType(), PLEXA_SEARCH_TEXT);

  // Searches sent on Return are the recents, kept for every window, with
  // their separators intact.
  gtk_entry_set_text(GTK_ENTRY(field), "a;b, c");
  g_signal_emit_by_name(field, "activate");
  const std::vector<std::string> recents = {"a;b, c", "layout"};
  EXPECT_EQ(toolbar()->recentSearches(), recents);
  EXPECT_EQ(PlexaUserDefaults::standard().stringListForKey("searchToolbarRecent"), recents);
  GtkTreeModel *model = gtk_entry_completion_get_model(gtk_entry_get_completion(GTK_ENTRY(field)));
  EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 2);
  // The type menu offers them and searches one again.
  toolbar()->popUpSearchMenu(nullptr);
  auto menuItemLabelled = [&](const char *label) {
    GtkWidget *found = nullptr;
    GList *items = gtk_container_get_children(GTK_CONTAINER(toolbar()->searchMenu()));
    for (GList *l = items; l; l = l->next)
      if (GTK_IS_MENU_ITEM(l->data) && !g_strcmp0(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)), label))
        found = GTK_WIDGET(l->data);
    g_list_free(items);
    return found;
  };
  GtkWidget *again = menuItemLabelled("layout");
  gtk_menu_popdown(GTK_MENU(toolbar()->searchMenu()));
  ASSERT_NE(again, nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(again));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(field)), "layout");
  EXPECT_EQ(w->lastSearch().text, "layout");
  EXPECT_EQ(toolbar()->recentSearches(), (std::vector<std::string>{"layout", "a;b, c"}));
  // ... and forgets them.
  toolbar()->popUpSearchMenu(nullptr);
  GtkWidget *clear = menuItemLabelled("Clear Recent Searches");
  gtk_menu_popdown(GTK_MENU(toolbar()->searchMenu()));
  ASSERT_NE(clear, nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(clear));
  EXPECT_TRUE(toolbar()->recentSearches().empty());
  EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 0);

  // Without a search index the field is disabled.
  document->setSearchIndexes(nullptr);
  EXPECT_FALSE(gtk_widget_is_sensitive(field));
  EXPECT_TRUE(gtk_widget_is_sensitive(toolbar()->toolControl()));
}

TEST_F(ToolbarCommands, TheSelectToolChangesTheScaleToFitImageOfItsWindowOnly) {
  // Both windows also show the editor item.
  std::vector<std::string> ids = PlexaToolbarDefaultItemIdentifiers();
  ids.push_back("PlexaEditor");
  PlexaUserDefaults::standard().setStringList("MainDocument", ids);
  PlexaWindowController *a = open(window_test::example("hello.gdl"));
  ASSERT_NE(a, nullptr);
  PlexaWindowController *b = open(window_test::fixture("commands.gdl"));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  const std::string fit = PlexaToolbarIconForImage("ScaleToFit");
  const std::string area = PlexaToolbarIconForImage("ScaleToSelection");
  ASSERT_NE(fit, area);
  // Whichever window is the current one.
  for (PlexaWindowController *current : {a, b}) {
    controller.windowBecameActive(current->window());
    a->selectTool(PLEXA_TOOL_SELECT);
    EXPECT_EQ(iconOf(a, "PlexaScaleToFit"), area);
    EXPECT_EQ(iconOf(b, "PlexaScaleToFit"), fit);
    a->selectTool(PLEXA_TOOL_FOLD);
    EXPECT_EQ(iconOf(a, "PlexaScaleToFit"), fit);
  }
  // A new editor's icon shows in every window; none gives the default image.
  GIcon *icon = g_themed_icon_new("text-x-generic");
  PlexaNotificationCenter::defaultCenter().post(PlexaDidChangeEditorNotification, icon);
  for (PlexaWindowController *w : {a, b}) {
    GtkWidget *image = gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(item(w, "PlexaEditor")));
    ASSERT_TRUE(GTK_IS_IMAGE(image));
    GIcon *shown = nullptr;
    gtk_image_get_gicon(GTK_IMAGE(image), &shown, nullptr);
    EXPECT_TRUE(shown && g_icon_equal(shown, icon));
  }
  PlexaNotificationCenter::defaultCenter().post(PlexaDidChangeEditorNotification, nullptr);
  EXPECT_EQ(gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(item(a, "PlexaEditor"))), nullptr);
  EXPECT_EQ(iconOf(a, "PlexaEditor"), "accessories-text-editor-symbolic");
  g_object_unref(icon);
}

TEST_F(ToolbarCommands, TheActionItemShowsTheContextMenuOfTheMoment) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  GtkToolItem *action = item(w, "PlexaAction");
  // A menu pops up only when it gets the seat's grab, which another program
  // on the same display may hold for a moment: click again until it shows.
  GtkWidget *menu = nullptr;
  bool mapped = false;
  for (int attempt = 0; attempt < 40 && !mapped; ++attempt) {
    g_signal_emit_by_name(action, "clicked");
    menu = w->contextMenu();
    ASSERT_NE(menu, nullptr);
    gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
    while (!(mapped = gtk_widget_get_mapped(menu)) && g_get_monotonic_time() < until) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(200);
    }
  }
  EXPECT_EQ(gtk_menu_get_attach_widget(GTK_MENU(menu)), GTK_WIDGET(action));
  EXPECT_TRUE(mapped);
  EXPECT_FALSE(w->contextMenuEntries().empty());
  gtk_menu_popdown(GTK_MENU(menu));
  // Its menu form is made anew with the menu as its submenu.
  gboolean made = FALSE;
  g_signal_emit_by_name(action, "create-menu-proxy", &made);
  EXPECT_TRUE(made);
  GtkWidget *proxy = gtk_tool_item_get_proxy_menu_item(action, "plexa-action");
  ASSERT_NE(proxy, nullptr);
  EXPECT_TRUE(gtk_widget_get_sensitive(proxy));
  EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(proxy)), w->contextMenu());
}

TEST_F(ToolbarCommands, TheActionItemOfAWindowWithoutAGraphOpensNoMenu) {
  PlexaWindowController *w = open(window_test::fixture("syntax_error.gdl"), 3);
  ASSERT_NE(w, nullptr);
  GtkToolItem *action = item(w, "PlexaAction");
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(toolbar()->popUpActionMenu(GTK_WIDGET(action)));
  EXPECT_EQ(w->contextMenu(), nullptr);
  gboolean made = FALSE;
  g_signal_emit_by_name(action, "create-menu-proxy", &made);
  GtkWidget *proxy = gtk_tool_item_get_proxy_menu_item(action, "plexa-action");
  ASSERT_NE(proxy, nullptr);
  EXPECT_FALSE(gtk_widget_get_sensitive(proxy));
  EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(proxy)), nullptr);
}

} // namespace
