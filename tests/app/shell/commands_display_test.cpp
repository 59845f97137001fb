// The window's commands on the real window: folding by tag, showing a
// subgraph alone and the whole graph again, smart select, copy, reload,
// the context menu and the node's command.
#include "window_test_support.h"

#include <glib/gstdio.h>

#include "base/localization.h"
#include "gdl/label_text.h"
#include "shell/user_action.h"
#include "view/tooltip_window.h"

using window_test::WindowTest;

namespace {

// Adds two helpers to the shared window fixture: one selects nodes by title, the other waits until
// a given layout is in place and the window takes commands again.
struct Commands : WindowTest {
  // Titles within one call add up: {"a", "f"} gives a total of two selected items. The status
  // update comes once, after the last title, so it sees the finished selection.
  void select(std::initializer_list<const char *> titles) {
    for (const char *t : titles)
      plexa_toggle_node_selection(node(t), ctx());
    wc()->updateSelectionStatus();
  }
  // The counter is an absolute number, not an increment. Opening a file is layout 1, so the first
  // relayout is awaited as 2 and the next as 3. Mode 1 and a finished animation are needed too,
  // because commands are refused outside that state.
  bool relayoutDone(int counter) {
    return spin_until([&] {
      return document->layoutCounter() == counter && wc()->displayMode() == 1 && !view()->animationIsRunning();
    });
  }
};

TEST_F(Commands, FoldOnAPlainNodeAndAFoldedSubgraphQueuesNothingButRelayouts) {
  PlexaWindowController *w = open(window_test::fixture("commands.gdl"));
  ASSERT_NE(w, nullptr);
  // Checks the premise: if the fixture had "f" unfolded, tag 10 would have something to fold and
  // the refusal below would be wrong.
  ASSERT_EQ(node("f")->graph_attributes->state, PLEXA_SUBGRAPH_FOLDED);
  select({"a", "f"});
  ASSERT_EQ(ctx()->selected_leaf_count + ctx()->selected_subgraph_count, 2);
  // Validation says no (nothing to fold); the command itself still runs.
  EXPECT_FALSE(w->validateTag(10));
  // This entry point skips the validation that has just refused the tag, so the command's own
  // handling of a selection with nothing to fold is exercised.
  w->performCommandUnchecked(10);
  // Checked before waiting for the layout, so the command itself has to empty the selection.
  EXPECT_EQ(plexa_map_size(ctx()->selection), 0);
  // A second layout is expected even though no subgraph changed its state.
  ASSERT_TRUE(relayoutDone(2));
  EXPECT_EQ(node("f")->graph_attributes->state, PLEXA_SUBGRAPH_FOLDED);
}

TEST_F(Commands, ShowAloneThenShowAllLaysEverythingOutAgain) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  select({"io"});
  ASSERT_TRUE(w->validateTag(20));
  EXPECT_TRUE(w->performCommand(20));
  ASSERT_TRUE(relayoutDone(2));
  // The node is looked up again after the relayout and compared by pointer with the current focus.
  EXPECT_EQ(ctx()->focus_subgraph, node("io"));
  // Only the 3 nodes of the subgraph are counted while it is shown alone; the count returns to 9
  // once the focus is gone.
  EXPECT_EQ(w->statistics().nodes, 3);
  ASSERT_TRUE(w->validateTag(21));
  EXPECT_TRUE(w->performCommand(21));
  ASSERT_TRUE(relayoutDone(3));
  EXPECT_EQ(ctx()->focus_subgraph, nullptr);
  EXPECT_EQ(w->statistics().nodes, 9);
}

TEST_F(Commands, SmartSelectInTheFoldToolGivesTheJointBoxPlusFourCutToTheGraph) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  plexa_node *main = node("main"), *parse = node("parse");
  select({"main", "parse"});
  EXPECT_TRUE(w->performCommand(93));
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_SELECT);
  ASSERT_TRUE(view()->selection().hasSelectedArea());
  const PlexaRect a = view()->selection().selectedArea(true);
  // The expected box is the union of both nodes, widened by 4 on each side and clamped to the
  // graph. A leftmost node at 2 gives max(0, 2 - 4) = 0, not -2.
  const double x0 = std::max(0, std::min(main->x_loc, parse->x_loc) - 4);
  const double y0 = std::max(0, std::min(main->y_loc, parse->y_loc) - 4);
  const double x1 = std::min(ctx()->graph_width, std::max(main->x_loc + main->width, parse->x_loc + parse->width) + 4);
  const double y1 =
      std::min(ctx()->graph_height, std::max(main->y_loc + main->height, parse->y_loc + parse->height) + 4);
  EXPECT_NEAR(a.x, x0, 1);
  EXPECT_NEAR(a.y, y0, 1);
  // The size counts both end positions, hence the extra 1: an area from 10 to 20 is 11 wide. The
  // last argument is the allowed difference.
  EXPECT_NEAR(a.width, x1 - x0 + 1, 1);
  EXPECT_NEAR(a.height, y1 - y0 + 1, 1);
  // With an area selected, fitting now refers to the selection, and the image name follows.
  EXPECT_EQ(w->scaleToFitImage(), "ScaleToSelection");
}

TEST_F(Commands, CopyPutsTheWholeLabelOnTheClipboard) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  select({"parse"});
  EXPECT_TRUE(w->performCommand(52));
  // This call runs the main loop until the clipboard answers. The string belongs to the caller,
  // who has to free it.
  gchar *text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(text, nullptr);
  // The copied text is the node's label, not the title "parse" used to select it.
  EXPECT_STREQ(text, "parse_args(argc, argv)");
  g_free(text);
  // The same copy must also offer rich text, so the clipboard is asked a second time for that
  // target.
  GtkSelectionData *rtf =
      gtk_clipboard_wait_for_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern("text/rtf", FALSE));
  ASSERT_NE(rtf, nullptr);
  int length = 0;
  const guchar *bytes = gtk_selection_data_get_data_with_length(rtf, &length);
  // GTK reports a negative length when the retrieval failed; it becomes an empty string here, so
  // the checks below fail with a readable message.
  const std::string body(reinterpret_cast<const char *>(bytes), length > 0 ? length : 0);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(body.rfind("{\\rtf", 0), 0u) << body;
  EXPECT_NE(body.find("parse_args(argc, argv)"), std::string::npos) << body;
  gtk_selection_data_free(rtf);
}

TEST_F(Commands, ReloadAsksOnlyAfterARelayout) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  // A reopened file is known by the finished layout of its new document
  // (which may take the old one's address).
  auto reopened = [&](int before) {
    // The wait needs exactly one open document, a layout finished since the caller's count, and a
    // window in mode 1 without animation. Between closing and reopening there may be no document
    // or no controller, so both are checked before use.
    return spin_until([&] {
      auto docs = controller.documents();
      auto *d = docs.size() == 1 ? dynamic_cast<PlexaDocument *>(docs.front()) : nullptr;
      auto *c = d ? dynamic_cast<PlexaWindowController *>(d->initialController()) : nullptr;
      if (finished <= before || !c || c->displayMode() != 1 || c->graphView()->animationIsRunning())
        return false;
      // The fixture's pointer has to move to the new document, because relayoutDone and the
      // counter checks read through it.
      document = d;
      return true;
    });
  };
  // Read before the command is given; read afterwards, a layout that had already finished would be
  // missed and the wait could not succeed.
  int before = finished;
  EXPECT_TRUE(w->performCommand(55));
  EXPECT_EQ(w->pendingAlert(), nullptr); // one layout: nothing is lost
  ASSERT_TRUE(reopened(before));
  EXPECT_EQ(document->layoutCounter(), 1);
  // Raises the counter to 2, the condition under which reloading asks first. The test uses wc()
  // from here on, since w was obtained from the document that has been replaced.
  wc()->PlexaPerformRelayout(false);
  ASSERT_TRUE(relayoutDone(2));
  EXPECT_TRUE(wc()->performCommand(55));
  ASSERT_NE(wc()->pendingAlert(), nullptr);
  gtk_dialog_response(GTK_DIALOG(wc()->pendingAlert()), GTK_RESPONSE_CANCEL);
  // Gives the main loop time to act on the answer. A reload started by mistake would bring in a
  // document whose counter is not 2.
  window_test::settle(50);
  EXPECT_EQ(document->layoutCounter(), 2); // still the same document
  // Taken again so that layouts finished since the first reload do not satisfy the wait at once.
  before = finished;
  EXPECT_TRUE(wc()->performCommand(55));
  ASSERT_NE(wc()->pendingAlert(), nullptr);
  gtk_dialog_response(GTK_DIALOG(wc()->pendingAlert()), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(reopened(before));
  EXPECT_EQ(document->layoutCounter(), 1);
}

TEST_F(Commands, RightClickOpensTheComposedContextMenuAndShiftPicksTheAlternate) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  plexa_node *parse = node("parse");
  // The left click selects the node first, because the follow entry activated below starts from
  // the selection.
  click(inside(parse, 4, 4));
  button(GDK_BUTTON_PRESS, inside(parse, 4, 4), 3);
  button(GDK_BUTTON_RELEASE, inside(parse, 4, 4), 3, GDK_BUTTON3_MASK);
  ASSERT_NE(w->contextMenu(), nullptr);
  const auto &entries = w->contextMenuEntries();
  // The entry count serves as "not found", and the assertion further down rejects it before it is
  // used as an index.
  size_t primaries = 0, follow = entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    primaries += !entries[i].alternate;
    // Takes the first primary entry with this key. Its alternate is not looked up, as the modifier
    // state passed on activation chooses between them.
    if (entries[i].key == "ctxFollowEdge" && !entries[i].alternate && follow == entries.size())
      follow = i;
  }
  GList *items = gtk_container_get_children(GTK_CONTAINER(w->contextMenu()));
  // Alternates get no item of their own, so the menu has as many children as there are primary
  // entries.
  EXPECT_EQ(g_list_length(items), primaries);
  g_list_free(items);
  ASSERT_LT(follow, entries.size());
  // Following from the selected node selects its edges.
  w->activateContextMenuEntry(follow, GDK_SHIFT_MASK);
  EXPECT_TRUE(view()->selection().hasSelectedEdge());
  gtk_menu_popdown(GTK_MENU(w->contextMenu()));

  // With an edge selected the menu follows it: with Shift the view glides
  // along the edge, without it centres the far end at once.
  for (guint state : {guint(GDK_SHIFT_MASK), 0u}) {
    // The menu is composed anew in each round, since its entries depend on what is selected at
    // that moment.
    ASSERT_TRUE(w->scheduleContextMenu()) << state;
    ASSERT_EQ(w->contextMenuEntries().size(), 2u);
    EXPECT_EQ(w->contextMenuEntries()[0].key, "ctxFollowEdge");
    w->activateContextMenuEntry(0, state);
    gtk_menu_popdown(GTK_MENU(w->contextMenu()));
    // Mode 2 is the glide along the edge and 0 means no animation was started.
    EXPECT_EQ(view()->model().animationMode(), state ? 2 : 0) << state;
    EXPECT_TRUE(view()->selection().hasSelectedEdge());
    // Ends the glide of the Shift round, so that the next round starts from a view at rest.
    view()->finishAnimationNow();
  }
}

TEST_F(Commands, TheNodesCommandRunsAfterItsConfirmationWithoutBlockingTheWindow) {
  gchar *dir = g_dir_make_tmp("plexa-action-XXXXXX", nullptr);
  ASSERT_NE(dir, nullptr);
  // The graph is copied into a folder of its own because the command creates "marker" by a
  // relative name, and the test expects it beside the graph.
  const std::string path = std::string(dir) + "/commands.gdl";
  GBytes *b = window_test::read_bytes(window_test::fixture("commands.gdl"));
  ASSERT_TRUE(g_file_set_contents(path.c_str(), static_cast<const char *>(g_bytes_get_data(b, nullptr)),
                                  g_bytes_get_size(b), nullptr));
  g_bytes_unref(b);
  PlexaWindowController *w = open(path);
  ASSERT_NE(w, nullptr);
  select({"act"});
  ASSERT_TRUE(w->validateTag(56));
  EXPECT_TRUE(w->performCommand(56));
  ASSERT_NE(w->pendingAlert(), nullptr);
  // The dialog's label texts are joined, so the check does not depend on which label holds the
  // command. The list is freed afterwards, but the widgets still belong to the dialog.
  GtkWidget *area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(w->pendingAlert()));
  std::string shown;
  GList *labels = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList *l = labels; l; l = l->next)
    if (GTK_IS_LABEL(l->data))
      shown += gtk_label_get_text(GTK_LABEL(l->data));
  g_list_free(labels);
  EXPECT_NE(shown.find("sleep 1; touch marker"), std::string::npos) << shown;
  int ticks = 0;
  // The plus sign turns the lambda into the plain function pointer that GLib takes. The timer
  // writes to a local variable through its address, so it has to be removed before the test
  // returns.
  const guint timer = g_timeout_add(100, +[](gpointer t) -> gboolean {
    ++*static_cast<int *>(t);
    return G_SOURCE_CONTINUE;
  }, &ticks);
  gtk_dialog_response(GTK_DIALOG(w->pendingAlert()), GTK_RESPONSE_ACCEPT);
  const std::string marker = std::string(dir) + "/marker";
  ASSERT_TRUE(spin_until([&] { return g_file_test(marker.c_str(), G_FILE_TEST_EXISTS); }));
  // A free loop gives about ten ticks of 100 ms during the one second of sleep. Five leaves room
  // for a slow machine, while a blocked loop would give hardly any.
  EXPECT_GE(ticks, 5); // the main loop ran while the command slept
  g_source_remove(timer);
  // The same command again runs without asking; a failing one reports its status.
  select({"fail"});
  EXPECT_TRUE(w->performCommand(56));
  ASSERT_NE(w->pendingAlert(), nullptr);
  gtk_dialog_response(GTK_DIALOG(w->pendingAlert()), GTK_RESPONSE_ACCEPT);
  // The expected text comes from the program's own formatter, so the test fixes the kind, status
  // and command but not the wording.
  PlexaUserActionResult three;
  three.kind = PlexaUserActionResult::Exited;
  three.status = 3;
  three.command = "exit 3";
  ASSERT_TRUE(spin_until([&] { return w->statusText() == PlexaUserActionStatusText(three); })) << w->statusText();
  // The files go first, because g_rmdir removes only an empty folder.
  g_unlink(marker.c_str());
  g_unlink(path.c_str());
  g_rmdir(dir);
  g_free(dir);
}

} // namespace

namespace {

// Walks the menu depth first and appends each action name to out. Sections and submenus are both
// links of an item, so one recursion reaches them all.
void collect_actions(GMenuModel *model, std::vector<std::string> &out) {
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    gchar *action = nullptr;
    // Items without an action, such as those that only hold a submenu, yield false and are
    // skipped. The name is a newly allocated copy.
    if (g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
      out.push_back(action);
      g_free(action);
    }
    GMenuLinkIter *links = g_menu_model_iterate_item_links(model, i);
    GMenuModel *child = nullptr;
    // Each child arrives with a reference of its own, which is given back after the recursion.
    while (g_menu_link_iter_get_next(links, nullptr, &child)) {
      collect_actions(child, out);
      g_object_unref(child);
    }
    g_object_unref(links);
  }
}

// Every window item of the menu bar names one of the window's actions, and
// the tool items follow the current tool.
TEST_F(Commands, TheMenuBarsWindowItemsNameTheWindowsActions) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  // The menu is read from the resource and not from the window. The builder owns it, so it must
  // stay alive while the menu is walked.
  GtkBuilder *builder = gtk_builder_new_from_resource("/org/plexa/Plexa/MainMenu.ui");
  GMenuModel *bar = G_MENU_MODEL(gtk_builder_get_object(builder, "menubar"));
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> actions;
  collect_actions(bar, actions);
  int windowItems = 0;
  for (const std::string &a : actions) {
    if (a.rfind("win.", 0) != 0)
      continue;
    ++windowItems;
    // The group knows its actions without the prefix, so four characters are skipped: "win.tag-42"
    // is looked up as "tag-42".
    EXPECT_TRUE(g_action_group_has_action(G_ACTION_GROUP(w->gobj()), a.c_str() + 4)) << a;
  }
  // Keeps the loop from passing on an empty or badly read menu, where no action would have been
  // checked.
  EXPECT_GT(windowItems, 20);
  g_object_unref(builder);
  g_action_group_activate_action(G_ACTION_GROUP(w->gobj()), "tag-42", nullptr);
  EXPECT_EQ(w->toolMode(), PLEXA_TOOL_SELECT);
  GVariant *state = g_action_group_get_action_state(G_ACTION_GROUP(w->gobj()), "tag-42");
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(g_variant_get_boolean(state));
  g_variant_unref(state);
  // The select tool is now current without a selected area, a state in which tag 2 has nothing to
  // fit.
  EXPECT_FALSE(g_action_group_get_action_enabled(G_ACTION_GROUP(w->gobj()), "tag-2")); // no area yet
}

} // namespace

namespace {

// A node inside a boxed subgraph, hidden only because its one edge's class
// is hidden: makeVisible shows the class again with a relayout of every
// subgraph (the boxed one included) and selects the node.
TEST_F(Commands, MakeVisibleShowsANodeHiddenByItsEdgeClassInABoxedSubgraph) {
  PlexaWindowController *w = open(window_test::fixture("hidden_class.gdl"));
  ASSERT_NE(w, nullptr);
  plexa_node *lonely = node("lonely");
  ASSERT_NE(lonely, nullptr);
  // A node counts as shown only if all three conditions hold, so hiding by its edge class is
  // enough to make this false.
  const bool shownBefore = !lonely->hidden && lonely->visible_edge && lonely->visible_fold;
  ASSERT_FALSE(shownBefore);
  w->makeVisible(lonely);
  ASSERT_TRUE(relayoutDone(2));
  // Looked up again after the relayout instead of relying on the earlier pointer.
  lonely = node("lonely");
  EXPECT_TRUE(!lonely->hidden && lonely->visible_edge && lonely->visible_fold);
  EXPECT_EQ(lonely->revert, 1);
  EXPECT_EQ(ctx()->selected_leaf_count, 1);
  EXPECT_EQ(ctx()->hidden_edge_classes[1], 0);
}

} // namespace

namespace {

// An idle rest over a node shows its label as the tooltip, cut at 64
// characters with "...".
TEST_F(Commands, AnIdleRestOverANodeShowsItsLabelCutAtSixtyFour) {
  PlexaWindowController *w = open(window_test::fixture("long_label.gdl"));
  ASSERT_NE(w, nullptr);
  plexa_node *n = node("n");
  const PlexaPoint p = inside(n, 6, 6);
  // The point is in graph view coordinates; subtracting the scroll origin gives the place on the
  // canvas, which is then translated to the window, as the event expects.
  const PlexaPoint s = view()->model().scrollOrigin();
  int x = 0, y = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(GTK_WIDGET(view()->canvas().gobj()), GTK_WIDGET(w->window()),
                                               int(p.x - s.x), int(p.y - s.y), &x, &y));
  PlexaApplicationEvent idle;
  // The event is passed in directly, without waiting for a real idle period. Subtype 0 shows the
  // tooltip and subtype 1, sent below, removes it.
  idle.subtype = 0;
  idle.window = w->window();
  idle.x = x;
  idle.y = y;
  w->handleApplicationEvent(idle);
  ASSERT_NE(PlexaToolTip::shared(), nullptr);
  const std::string shown = PlexaToolTip::shared()->label().get_text();
  // The dots come on top of the limit: 64 characters of the label and 3 dots make 67.
  EXPECT_EQ(shown, std::string("a label of a node that goes on and on for well over sixty-four c") + "...");
  idle.subtype = 1;
  w->handleApplicationEvent(idle);
  EXPECT_EQ(PlexaToolTip::shared(), nullptr);
}

} // namespace

namespace {

// The toolbar's scale field and stepper.
TEST_F(Commands, TheScaleFieldAndStepperScaleTheView) {
  PlexaWindowController *w = open(window_test::example("hello.gdl"));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->scaleEntry(), nullptr);
  gtk_entry_set_text(GTK_ENTRY(w->scaleEntry()), "250");
  // Setting the text alone does not apply it; this signal stands for pressing Enter. The field
  // then shows the value in its own form, so "250" becomes "250%".
  g_signal_emit_by_name(w->scaleEntry(), "activate");
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), 2.5f);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w->scaleEntry())), "250%");
  gtk_entry_set_text(GTK_ENTRY(w->scaleEntry()), "100000");
  g_signal_emit_by_name(w->scaleEntry(), "activate");
  // 100000 % would be a factor of 1000, so the view stops at its maximum instead of ignoring the
  // entry.
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), view()->model().maxScaleFactor());
  gtk_entry_set_text(GTK_ENTRY(w->scaleEntry()), "nonsense");
  g_signal_emit_by_name(w->scaleEntry(), "activate");
  // Text that is not a number resets the scale to 100 % and does not keep the maximum set just
  // before.
  EXPECT_FLOAT_EQ(view()->currentScaleFactor(), 1.0f);
  // At 47 % the stepper goes by 5 and snaps: one step up gives 50 %.
  if (view()->model().scalePossibleToFactor(0.47f)) {
    view()->performScaleToFactor(0.47f);
    // The scale was changed on the view directly, so the toolbar's status is brought up to date
    // before the stepper is used. From there, 47 + 5 = 52 snaps to 50.
    w->updateScaleStatus();
    gtk_button_clicked(GTK_BUTTON(w->scaleStepperButton(true)));
    EXPECT_FLOAT_EQ(view()->currentScaleFactor(), 0.5f);
  }
}

} // namespace
