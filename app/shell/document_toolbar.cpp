/*
 * Builds a document window's toolbar from a list of identifiers and passes what the user does
 * there to the window controller. An item is made, marked with its identifier and tag, linked to
 * the member pointers, and then inserted and validated; removal clears those links before the
 * widget goes. State comes back from the controller through showTool, showScaleStatus and
 * validate, with flags that stop such updates from being taken for user input. Recent searches
 * travel through the user defaults: a search writes the list there, and the change handler reloads
 * it in the toolbars that listen.
 */
#include "shell/document_toolbar.h"

#include <algorithm>

#include "base/notification_center.h"
#include "base/user_defaults.h"
#include "shell/command_validation.h"
#include "shell/window_controller.h"

const char *const PlexaDidChangeModeNotification = "didChangeMode";
const char *const PlexaDidChangeEditorNotification = "didChangeEditor";

const char *const PlexaToolbarSeparatorItemIdentifier = "Separator";
const char *const PlexaToolbarSpaceItemIdentifier = "Space";
const char *const PlexaToolbarFlexibleSpaceItemIdentifier = "FlexibleSpace";
const char *const PlexaToolbarPrintItemIdentifier = "Print";

namespace {

// The stored list is read in populate; nothing in the toolbar writes it back.
const char *const kConfigurationKey = "MainDocument";
// Written after a search on Return and removed by the menu's clear item; m_recents is reloaded
// from it through the change handler.
const char *const kRecentsKey = "searchToolbarRecent";

// The item's identifier and tag, kept on the item.
const char *const kIdentifierData = "plexa-toolbar-identifier";
// One key serves several kinds of widget, with separate meanings: 1 to 9 and the command numbers
// on tool items, 40 to 44 on the tool buttons, 1 and 2 on the scale controls, 45 and 46 on the
// search types.
const char *const kTagData = "plexa-toolbar-tag";

// These three may occur more than once in a toolbar, so PlexaToolbarShownItemIdentifiers exempts
// them from its check for repeats.
bool isSpace(const std::string &identifier) {
  return identifier == PlexaToolbarSeparatorItemIdentifier || identifier == PlexaToolbarSpaceItemIdentifier ||
         identifier == PlexaToolbarFlexibleSpaceItemIdentifier;
}

// An item that mark has not touched gives an empty string, so callers can compare the result
// without testing for null.
std::string identifierOf(GtkToolItem *item) {
  const char *id = static_cast<const char *>(g_object_get_data(G_OBJECT(item), kIdentifierData));
  return id ? id : "";
}

// Missing data reads as a null pointer and so as tag 0, which lies outside the range that validate
// acts on.
int tagOf(GtkToolItem *item) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kTagData)); }

// The identifier is copied and freed along with the item, so the caller's string need not outlive
// the call. The tag is packed into the pointer itself and needs no cleanup.
void mark(GtkToolItem *item, const std::string &identifier, int tag) {
  g_object_set_data_full(G_OBJECT(item), kIdentifierData, g_strdup(identifier.c_str()), g_free);
  g_object_set_data(G_OBJECT(item), kTagData, GINT_TO_POINTER(tag));
}

// Drops every handler of the toolbar object on a widget and its children.
void disconnectAll(GtkWidget *widget, gpointer self) {
  // Handlers are found by their user data, so this reaches those connected with the toolbar object
  // as the last argument. Without it a widget that outlives the object would call into freed
  // memory.
  g_signal_handlers_disconnect_by_data(widget, self);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), disconnectAll, self);
}

} // namespace

// This list is the filter for a configured toolbar: an identifier missing here is dropped even if
// itemForItemIdentifier could make it. A new item must therefore be added in both places.
std::vector<std::string> PlexaToolbarAllowedItemIdentifiers() {
  return {PlexaToolbarSeparatorItemIdentifier,
          PlexaToolbarSpaceItemIdentifier,
          PlexaToolbarFlexibleSpaceItemIdentifier,
          PlexaToolbarPrintItemIdentifier,
          "PlexaScale",
          "PlexaToolMode",
          "PlexaSearch",
          "PlexaScaleUp",
          "PlexaScaleDown",
          "PlexaActualSize",
          "PlexaPanner",
          "PlexaScaleToFit",
          "PlexaEditor",
          "PlexaInspector",
          "PlexaAction"};
}

// Print, PlexaEditor and PlexaInspector are allowed but not in this set, so they appear only when
// configured or inserted by code. The two flexible spaces share the spare width and keep the
// middle group between the two ends.
std::vector<std::string> PlexaToolbarDefaultItemIdentifiers() {
  return {"PlexaToolMode",
          "PlexaAction",
          PlexaToolbarFlexibleSpaceItemIdentifier,
          "PlexaScaleUp",
          "PlexaScaleDown",
          "PlexaActualSize",
          "PlexaScaleToFit",
          "PlexaPanner",
          "PlexaScale",
          PlexaToolbarFlexibleSpaceItemIdentifier,
          "PlexaSearch"};
}

std::vector<std::string> PlexaToolbarShownItemIdentifiers(const std::vector<std::string> *configured) {
  // A null pointer means that nothing is stored and gives the default set. An empty list is a real
  // choice and gives an empty toolbar.
  if (!configured)
    return PlexaToolbarDefaultItemIdentifiers();
  const std::vector<std::string> allowed = PlexaToolbarAllowedItemIdentifiers();
  std::vector<std::string> shown;
  // For example, PlexaScale, Space, Bogus, PlexaScale, Space becomes PlexaScale, Space, Space: the
  // unknown name and the second scale item go, while the repeated space stays.
  for (const std::string &id : *configured) {
    if (std::find(allowed.begin(), allowed.end(), id) == allowed.end())
      continue;
    // One window has one tool control, one scale field, one search field:
    // a second item would leave the first one's controls unlinked.
    if (!isSpace(id) && std::find(shown.begin(), shown.end(), id) != shown.end())
      continue;
    shown.push_back(id);
  }
  return shown;
}

std::vector<std::string> PlexaRecentSearchesAfter(std::vector<std::string> recents, const std::string &text) {
  if (text.empty())
    return recents;
  // Erasing before inserting moves a known text to the front instead of listing it twice: a, b, c
  // after a search for b becomes b, a, c. A new text added to ten entries makes eleven, and the
  // resize drops the oldest. The comparison is exact, so texts that differ in case are separate
  // entries.
  std::erase(recents, text);
  recents.insert(recents.begin(), text);
  if (recents.size() > kPlexaMaximumRecentSearches)
    recents.resize(kPlexaMaximumRecentSearches);
  return recents;
}

const char *PlexaToolbarIconForImage(const std::string &image) {
  // Any name other than ScaleToSelection gets the fit icon, so the result is never null.
  return image == "ScaleToSelection" ? "plexa-scale-to-selection-symbolic" : "zoom-fit-best-symbolic";
}

// --- The toolbar ------------------------------------------------------------

PlexaDocumentToolbar::PlexaDocumentToolbar(PlexaWindowController &controller, GtkToolbar *toolbar)
    : m_controller(controller), m_toolbar(toolbar) {
  // The program's own images, found by name like the theme's.
  // Narrow buttons, so that the default set fits a window of the smallest
  // width.
  static const bool themed = [] {
    // The static initialiser runs once per process, at the first toolbar. The icon path and the
    // style provider apply to the whole application, so repeating this for each window would add
    // them again.
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(), "/org/plexa/Plexa/icons/toolbar");
    GtkCssProvider *css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, ".plexa-document-toolbar button { padding-left: 3px; padding-right: 3px; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so the local one can go.
    g_object_unref(css);
    return true;
  }();
  (void)themed;
  // The style rule above selects on this class, which keeps the narrow padding away from buttons
  // elsewhere.
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(toolbar)), "plexa-document-toolbar");
  // The destructor still walks the toolbar's widgets to disconnect handlers, so the toolbar must
  // stay valid until then even if the window has already let go of it.
  g_object_ref(m_toolbar);
  // The store must exist before refreshRecents fills it. It is the model of the completion, which
  // passes from field to field as search items come and go.
  m_recentStore = gtk_list_store_new(1, G_TYPE_STRING);
  m_completion = gtk_entry_completion_new();
  gtk_entry_completion_set_model(m_completion, GTK_TREE_MODEL(m_recentStore));
  gtk_entry_completion_set_text_column(m_completion, 0);
  gtk_entry_completion_set_minimum_key_length(m_completion, 1);
  refreshRecents();
  // The recents are shared by every window's field.
  m_recentsHandler =
      PlexaUserDefaults::standard().connectChanged(kRecentsKey, [this](const std::string &) { refreshRecents(); });
  buildSearchMenu();
  // The mode change of this window alone: another window's tool leaves this
  // window's Scale To Fit image alone, whichever document is current.
  PlexaNotificationCenter::defaultCenter().addObserver(
      this, PlexaDidChangeModeNotification, &m_controller, [this](const PlexaNotification &) {
        for (int i = 0; GtkToolItem *item = itemAtIndex(i); ++i)
          if (identifierOf(item) == "PlexaScaleToFit")
            gtk_tool_button_set_icon_name(GTK_TOOL_BUTTON(item),
                                          PlexaToolbarIconForImage(m_controller.scaleToFitImage()));
      });
  // The object of this notification is the icon and not a controller, so there is no sender to
  // filter on. A null object fails the G_IS_ICON test and clears the custom icon.
  PlexaNotificationCenter::defaultCenter().addObserver(
      this, PlexaDidChangeEditorNotification, nullptr, [this](const PlexaNotification &n) {
        setEditorIcon(G_IS_ICON(n.object) ? G_ICON(const_cast<void *>(n.object)) : nullptr);
      });
}

PlexaDocumentToolbar::~PlexaDocumentToolbar() {
  // The observers and the defaults handler capture this object, so they are removed first; a late
  // notification would otherwise reach members that are already released.
  PlexaNotificationCenter::defaultCenter().removeObserver(this);
  PlexaUserDefaults::standard().disconnect(m_recentsHandler);
  disconnectAll(GTK_WIDGET(m_toolbar), this);
  // The menu is not a child of the toolbar, so the walk above does not reach it. Destroying it
  // also destroys the recent-search items inside it, and the last line drops the reference taken
  // in buildSearchMenu.
  if (m_searchMenu) {
    disconnectAll(m_searchMenu, this);
    gtk_widget_destroy(m_searchMenu);
    g_object_unref(m_searchMenu);
  }
  // The field may live on with the toolbar widget, so it is detached from the completion before
  // the object gives up its own reference.
  if (m_searchField)
    gtk_entry_set_completion(GTK_ENTRY(m_searchField), nullptr);
  g_object_unref(m_completion);
  g_object_unref(m_recentStore);
  if (m_editorIcon)
    g_object_unref(m_editorIcon);
  g_object_unref(m_toolbar);
}

void PlexaDocumentToolbar::populate() {
  PlexaUserDefaults &defaults = PlexaUserDefaults::standard();
  std::vector<std::string> configured;
  // Asking whether a value is stored keeps a stored empty list apart from no list at all; the list
  // alone could not tell the two cases apart.
  const bool hasConfiguration = defaults.hasStoredValue(kConfigurationKey);
  if (hasConfiguration)
    configured = defaults.stringListForKey(kConfigurationKey);
  for (const std::string &id : PlexaToolbarShownItemIdentifiers(hasConfiguration ? &configured : nullptr))
    insertItemWithItemIdentifier(id);
}

// Picks the builder by identifier and marks the result, which the will-add and did-remove handlers
// rely on to recognise it. The item comes back with GTK's floating reference, which the toolbar
// takes over on insertion.
GtkToolItem *PlexaDocumentToolbar::itemForItemIdentifier(const std::string &id) {
  GtkToolItem *item = nullptr;
  // Separators and spaces keep tag 0, so validate leaves them alone.
  int tag = 0;
  if (id == PlexaToolbarSeparatorItemIdentifier) {
    item = gtk_separator_tool_item_new();
  } else if (id == PlexaToolbarSpaceItemIdentifier || id == PlexaToolbarFlexibleSpaceItemIdentifier) {
    item = gtk_separator_tool_item_new();
    // Both kinds of space are separators drawn without a line: the flexible one expands, the plain
    // one is 16 pixels wide.
    gtk_separator_tool_item_set_draw(GTK_SEPARATOR_TOOL_ITEM(item), FALSE);
    if (id == PlexaToolbarFlexibleSpaceItemIdentifier)
      gtk_tool_item_set_expand(item, TRUE);
    else
      gtk_widget_set_size_request(GTK_WIDGET(item), 16, -1);
  } else if (id == PlexaToolbarPrintItemIdentifier) {
    item = makeButton("document-print-symbolic", "Print", "Print", "win.tag-92");
    tag = 92;
  } else if (id == "PlexaToolMode") {
    item = makeToolControl();
    tag = 6;
  } else if (id == "PlexaScale") {
    item = makeScaleItem();
    tag = 7;
  } else if (id == "PlexaSearch") {
    item = makeSearchItem();
    tag = 8;
  } else if (id == "PlexaAction") {
    item = makeActionItem();
    tag = 9;
  } else {
    // The buttons of one command each: identifier, image, label, tool tip,
    // tag, action.
    struct Button {
      const char *id, *icon, *label, *tooltip;
      int tag;
      const char *action;
    };
    // Apart from PlexaInspector with tag 5, the tags here lie outside 5 to 9, so those buttons
    // take their sensitivity from the named action and not from validate. The null image of
    // PlexaScaleToFit is filled in below from the window's present tool.
    static const Button buttons[] = {
        {"PlexaScaleUp", "zoom-in-symbolic", "Scale Up", "Scale Up", 8004, "win.tag-8004"},
        {"PlexaScaleDown", "zoom-out-symbolic", "Scale Down", "Scale Down", 8003, "win.tag-8003"},
        {"PlexaActualSize", "zoom-original-symbolic", "Actual Size", "Actual Size", 1, "win.tag-1"},
        {"PlexaScaleToFit", nullptr, "Scale To Fit", "Scale To Fit", 2, "win.tag-2"},
        {"PlexaPanner", "find-location-symbolic", "Pan View", "Pan View", 4, "win.tag-4"},
        // The info panel is the application's, shared by the windows.
        {"PlexaInspector", "document-properties-symbolic", "Info Panel", "Info Panel", 5, "app.showInfoPanel"},
        {"PlexaEditor", "accessories-text-editor-symbolic", "View Source", "View Source in External Editor", 54,
         "win.tag-54"},
    };
    for (const Button &b : buttons)
      if (id == b.id) {
        const char *icon = b.icon ? b.icon : PlexaToolbarIconForImage(m_controller.scaleToFitImage());
        item = makeButton(icon, b.label, b.tooltip, b.action);
        tag = b.tag;
      }
    // The editor may have been chosen while the item was absent. The icon kept by setEditorIcon is
    // applied here, so an item added later shows it too.
    if (item && id == "PlexaEditor" && m_editorIcon) {
      GtkWidget *image = gtk_image_new_from_gicon(m_editorIcon, GTK_ICON_SIZE_SMALL_TOOLBAR);
      gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(item), image);
    }
  }
  if (item)
    mark(item, id, tag);
  return item;
}

GtkToolItem *PlexaDocumentToolbar::makeButton(const char *icon, const char *label, const char *tooltip,
                                              const std::string &action) {
  GtkToolItem *item = gtk_tool_button_new(nullptr, label);
  gtk_tool_button_set_icon_name(GTK_TOOL_BUTTON(item), icon);
  gtk_tool_item_set_tooltip_text(item, tooltip);
  // With an action name GTK itself triggers the action and follows its enabled state, so these
  // buttons need no click handler.
  gtk_actionable_set_action_name(GTK_ACTIONABLE(item), action.c_str());
  return item;
}

GtkWidget *PlexaDocumentToolbar::menuItem(const char *label, const std::string &action) {
  GtkWidget *item = gtk_menu_item_new_with_label(label);
  gtk_actionable_set_action_name(GTK_ACTIONABLE(item), action.c_str());
  return item;
}

GtkToolItem *PlexaDocumentToolbar::makeToolControl() {
  struct Tool {
    const char *icon, *tip, *menu;
  };
  // The position in this table is the tool number: it gives the tag 40 + i, the action win.tag-40
  // to win.tag-44 and the index in m_toolButtons. Reordering the rows would select the wrong
  // tools.
  static const Tool tools[] = {{"plexa-fold-tool-symbolic", "Fold: select nodes and edges, fold subgraphs", "Fold Tool"},
                               {"plexa-scroll-tool-symbolic", "Scroll: drag the graph", "Scroll Tool"},
                               {"plexa-select-tool-symbolic", "Select an area", "Select Tool"},
                               {"system-search-symbolic", "Magnify", "Zoom Tool"},
                               {"dialog-information-symbolic", "Inspect node information", "Info Tool"}};
  GtkToolItem *item = gtk_tool_item_new();
  gtk_tool_item_set_tooltip_text(item, "Change Tool Mode");
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "linked");
  GtkWidget *first = nullptr;
  for (int i = 0; i < 5; ++i) {
    // Later buttons join the group of the first one, so GTK keeps exactly one of them active.
    GtkWidget *b = first ? gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(first)) : gtk_radio_button_new(nullptr);
    if (!first)
      first = b;
    // Draws the radio button as a plain push button, without the round indicator.
    gtk_toggle_button_set_mode(GTK_TOGGLE_BUTTON(b), FALSE);
    gtk_button_set_image(GTK_BUTTON(b), gtk_image_new_from_icon_name(tools[i].icon, GTK_ICON_SIZE_SMALL_TOOLBAR));
    gtk_widget_set_tooltip_text(b, tools[i].tip);
    gtk_widget_set_focus_on_click(b, FALSE);
    g_object_set_data(G_OBJECT(b), kTagData, GINT_TO_POINTER(40 + i));
    g_signal_connect(b, "toggled", G_CALLBACK(+[](GtkToggleButton *button, gpointer self) {
                       auto *t = static_cast<PlexaDocumentToolbar *>(self);
                       // A change of tool emits this signal twice, for the button going off and
                       // for the one going on; only the latter counts. The flag is set while
                       // showTool moves the selection, so the controller is not told of its own
                       // change.
                       if (t->m_showingTool || !gtk_toggle_button_get_active(button))
                         return;
                       // Tag 42, for example, gives tool 2, the Select Tool.
                       t->m_controller.selectTool(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kTagData)) -
                                                  40);
                     }),
                     this);
    gtk_box_pack_start(GTK_BOX(box), b, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(item), box);
  // The menu form: the tools as check items of the window's tool actions.
  GtkWidget *proxy = gtk_menu_item_new_with_label("Tool Mode");
  GtkWidget *menu = gtk_menu_new();
  for (int i = 0; i < 5; ++i) {
    GtkWidget *mi = gtk_check_menu_item_new_with_label(tools[i].menu);
    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(mi), TRUE);
    gtk_actionable_set_action_name(GTK_ACTIONABLE(mi), ("win.tag-" + std::to_string(40 + i)).c_str());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(proxy), menu);
  gtk_widget_show_all(proxy);
  // GTK shows this item in the overflow menu when the toolbar is too narrow for the control.
  gtk_tool_item_set_proxy_menu_item(item, "plexa-tool-mode", proxy);
  return item;
}

GtkToolItem *PlexaDocumentToolbar::makeScaleItem() {
  GtkToolItem *item = gtk_tool_item_new();
  gtk_tool_item_set_tooltip_text(item, "Scalefactor");
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "linked");
  GtkWidget *entry = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 6);
  gtk_entry_set_max_width_chars(GTK_ENTRY(entry), 6);
  gtk_entry_set_alignment(GTK_ENTRY(entry), 1.0f);
  // Return in the field calls the controller with false, for a typed value; the two step buttons
  // call it with true and a direction.
  g_object_set_data(G_OBJECT(entry), kTagData, GINT_TO_POINTER(1));
  g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkEntry *, gpointer self) {
                     static_cast<PlexaDocumentToolbar *>(self)->m_controller.PlexaToolbarScale(false);
                   }),
                   this);
  GtkWidget *down = gtk_button_new_from_icon_name("list-remove-symbolic", GTK_ICON_SIZE_BUTTON);
  GtkWidget *up = gtk_button_new_from_icon_name("list-add-symbolic", GTK_ICON_SIZE_BUTTON);
  g_object_set_data(G_OBJECT(down), kTagData, GINT_TO_POINTER(2));
  g_object_set_data(G_OBJECT(up), kTagData, GINT_TO_POINTER(2));
  // Both step buttons carry tag 2, so this extra mark is what tells them apart, in the click
  // handler and again in toolbarWillAddItem.
  g_object_set_data(G_OBJECT(up), "plexa-step-up", GINT_TO_POINTER(1));
  // The leading plus turns the lambda into a plain function pointer, so one handler serves both
  // buttons: 1 for the marked button, -1 for the other.
  auto step = +[](GtkButton *b, gpointer self) {
    static_cast<PlexaDocumentToolbar *>(self)->m_controller.PlexaToolbarScale(
        true, g_object_get_data(G_OBJECT(b), "plexa-step-up") ? 1 : -1);
  };
  g_signal_connect(down, "clicked", G_CALLBACK(step), this);
  g_signal_connect(up, "clicked", G_CALLBACK(step), this);
  gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), down, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), up, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  // The menu form: the scale commands.
  GtkWidget *proxy = gtk_menu_item_new_with_label("Scalefactor");
  GtkWidget *menu = gtk_menu_new();
  struct Entry {
    const char *label;
    int tag;
  };
  // The tags of the fixed scales are 10000 plus the percentage, so 200% is 10200. The row with a
  // null label becomes a separator.
  static const Entry entries[] = {{"Scale Up", 8004}, {"Scale Down", 8003}, {"Actual Size", 1}, {"Scale To Fit", 2},
                                  {nullptr, 0},       {"50%", 10050},       {"100%", 10100},    {"200%", 10200},
                                  {"400%", 10400}};
  for (const Entry &e : entries)
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), e.label ? menuItem(e.label, "win.tag-" + std::to_string(e.tag))
                                                        : gtk_separator_menu_item_new());
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(proxy), menu);
  gtk_widget_show_all(proxy);
  gtk_tool_item_set_proxy_menu_item(item, "plexa-scale", proxy);
  return item;
}

GtkToolItem *PlexaDocumentToolbar::makeSearchItem() {
  GtkToolItem *item = gtk_tool_item_new();
  gtk_tool_item_set_tooltip_text(item, "Search");
  GtkWidget *field = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(field), "Search");
  gtk_entry_set_width_chars(GTK_ENTRY(field), 8);
  // The magnifier opens the type menu (a search entry's is inert by default).
  gtk_entry_set_icon_activatable(GTK_ENTRY(field), GTK_ENTRY_ICON_PRIMARY, TRUE);
  gtk_entry_set_icon_sensitive(GTK_ENTRY(field), GTK_ENTRY_ICON_PRIMARY, TRUE);
  gtk_entry_set_icon_tooltip_text(GTK_ENTRY(field), GTK_ENTRY_ICON_PRIMARY, "Search type and recent searches");
  // A search entry holds this signal back for a short moment after the last keystroke, so quick
  // typing does not start a search for each letter.
  g_signal_connect(field, "search-changed", G_CALLBACK(+[](GtkSearchEntry *, gpointer self) {
                     static_cast<PlexaDocumentToolbar *>(self)->PlexaToolbarSearch(false);
                   }),
                   this);
  g_signal_connect(field, "activate", G_CALLBACK(+[](GtkEntry *, gpointer self) {
                     static_cast<PlexaDocumentToolbar *>(self)->PlexaToolbarSearch(true);
                   }),
                   this);
  g_signal_connect(field, "icon-press",
                   G_CALLBACK(+[](GtkEntry *, GtkEntryIconPosition pos, GdkEvent *event, gpointer self) {
                     if (pos == GTK_ENTRY_ICON_PRIMARY)
                       static_cast<PlexaDocumentToolbar *>(self)->popUpSearchMenu(event);
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(item), field);
  // The menu form opens the search panel.
  GtkWidget *proxy = gtk_menu_item_new_with_label("Search");
  gtk_actionable_set_action_name(GTK_ACTIONABLE(proxy), "app.showSearchPanel");
  gtk_widget_show(proxy);
  gtk_tool_item_set_proxy_menu_item(item, "plexa-search", proxy);
  return item;
}

GtkToolItem *PlexaDocumentToolbar::makeActionItem() {
  GtkToolItem *item = gtk_tool_button_new(nullptr, "Action");
  gtk_tool_button_set_icon_name(GTK_TOOL_BUTTON(item), "emblem-system-symbolic");
  gtk_tool_item_set_tooltip_text(item, "Action");
  g_signal_connect(item, "clicked", G_CALLBACK(+[](GtkToolButton *b, gpointer self) {
                     static_cast<PlexaDocumentToolbar *>(self)->popUpActionMenu(GTK_WIDGET(b));
                   }),
                   this);
  // The menu form is made each time the overflow menu is: the context menu
  // of the moment as its submenu, disabled when there is none.
  g_signal_connect(item, "create-menu-proxy", G_CALLBACK(+[](GtkToolItem *ti, gpointer self) -> gboolean {
                     auto *t = static_cast<PlexaDocumentToolbar *>(self);
                     GtkWidget *proxy = gtk_menu_item_new_with_label("Action");
                     // There is no button to compose for here, hence the null argument. A null
                     // result leaves the entry visible but greyed out.
                     GtkWidget *menu = t->m_controller.composeContextMenu(nullptr);
                     if (menu)
                       gtk_menu_item_set_submenu(GTK_MENU_ITEM(proxy), menu);
                     gtk_widget_set_sensitive(proxy, menu != nullptr);
                     gtk_widget_show(proxy);
                     gtk_tool_item_set_proxy_menu_item(ti, "plexa-action", proxy);
                     // TRUE tells GTK that the handler has supplied the menu item, so it does not
                     // build one of its own.
                     return TRUE;
                   }),
                   this);
  return item;
}

bool PlexaDocumentToolbar::popUpActionMenu(GtkWidget *button) {
  GtkWidget *menu = m_controller.composeContextMenu(button);
  if (!menu)
    return false;
  // Places the menu's top left corner at the button's bottom left corner.
  gtk_menu_popup_at_widget(GTK_MENU(menu), button, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  return true;
}

// The links are set before insertion and validate runs after it, because validate finds the items
// by walking the toolbar. An unknown identifier returns false and leaves the toolbar as it was.
bool PlexaDocumentToolbar::insertItemWithItemIdentifier(const std::string &identifier, int index) {
  GtkToolItem *item = itemForItemIdentifier(identifier);
  if (!item)
    return false;
  toolbarWillAddItem(item);
  // New widgets start hidden, so the item and the controls inside it must be shown explicitly.
  gtk_widget_show_all(GTK_WIDGET(item));
  gtk_toolbar_insert(m_toolbar, item, index);
  validate();
  return true;
}

void PlexaDocumentToolbar::removeItemAtIndex(int index) {
  GtkToolItem *item = itemAtIndex(index);
  if (!item)
    return;
  // Despite its name this handler runs while the item is still in the toolbar: it needs the
  // identifier stored on the item, and the links must be gone before the container drops its
  // reference and the widgets may be destroyed.
  toolbarDidRemoveItem(item);
  disconnectAll(GTK_WIDGET(item), this);
  gtk_container_remove(GTK_CONTAINER(m_toolbar), GTK_WIDGET(item));
}

std::vector<std::string> PlexaDocumentToolbar::itemIdentifiers() const {
  std::vector<std::string> ids;
  // itemAtIndex returns null past the last item, which ends this loop and the others written like
  // it.
  for (int i = 0; GtkToolItem *item = itemAtIndex(i); ++i)
    ids.push_back(identifierOf(item));
  return ids;
}

int PlexaDocumentToolbar::indexOfItemWithItemIdentifier(const std::string &identifier) const {
  for (int i = 0; GtkToolItem *item = itemAtIndex(i); ++i)
    if (identifierOf(item) == identifier)
      return i;
  return -1;
}

GtkToolItem *PlexaDocumentToolbar::itemAtIndex(int index) const {
  // The range check also turns the -1 of indexOfItemWithItemIdentifier into null, so removing an
  // item that was not found does nothing.
  if (index < 0 || index >= gtk_toolbar_get_n_items(m_toolbar))
    return nullptr;
  return gtk_toolbar_get_nth_item(m_toolbar, index);
}

void PlexaDocumentToolbar::toolbarWillAddItem(GtkToolItem *item) {
  const std::string id = identifierOf(item);
  GtkWidget *child = gtk_bin_get_child(GTK_BIN(item));
  if (id == "PlexaToolMode") {
    m_toolControl = child;
    // The box returns its children in packing order, so entry i is the button of tool i. The list
    // belongs to the caller and is freed; the widgets are not.
    GList *buttons = gtk_container_get_children(GTK_CONTAINER(child));
    int i = 0;
    for (GList *l = buttons; l && i < 5; l = l->next)
      m_toolButtons[i++] = GTK_WIDGET(l->data);
    g_list_free(buttons);
    // A new group starts with its first button active, so the window's real tool has to be shown
    // at once.
    showTool(m_controller.toolMode());
  } else if (id == "PlexaScale") {
    GList *parts = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList *l = parts; l; l = l->next) {
      GtkWidget *w = GTK_WIDGET(l->data);
      if (GTK_IS_ENTRY(w))
        m_scaleEntry = w;
      else if (g_object_get_data(G_OBJECT(w), "plexa-step-up"))
        m_stepUp = w;
      else
        m_stepDown = w;
    }
    g_list_free(parts);
    // Must follow the loop: showScaleStatus returns early while m_scaleEntry is null, and it uses
    // both step buttons without testing them.
    m_controller.updateScaleStatus();
  } else if (id == "PlexaSearch") {
    m_searchField = child;
    gtk_entry_set_completion(GTK_ENTRY(m_searchField), m_completion);
    // The type menu's marks follow the type; the field's way of sending
    // (while typing or on Return) is read from the type as it sends.
    PlexaSetToolbarSearchType(m_searchType);
  }
}

void PlexaDocumentToolbar::toolbarDidRemoveItem(GtkToolItem *item) {
  const std::string id = identifierOf(item);
  if (id == "PlexaToolMode") {
    m_toolControl = nullptr;
    std::fill(std::begin(m_toolButtons), std::end(m_toolButtons), nullptr);
  } else if (id == "PlexaScale") {
    // The three pointers are cleared together, so a null m_scaleEntry is enough for
    // showScaleStatus to know that the step buttons are absent too.
    m_scaleEntry = m_stepDown = m_stepUp = nullptr;
  } else if (id == "PlexaSearch") {
    if (m_searchField)
      gtk_entry_set_completion(GTK_ENTRY(m_searchField), nullptr);
    m_searchField = nullptr;
  }
}

void PlexaDocumentToolbar::showTool(int tool) {
  // Activating a button emits its toggled signal before the call returns, so the flag covers
  // exactly that time. A tool outside 0 to 4, or an absent tool item, changes nothing.
  m_showingTool = true;
  if (tool >= 0 && tool < 5 && m_toolButtons[tool])
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_toolButtons[tool]), TRUE);
  m_showingTool = false;
}

void PlexaDocumentToolbar::showScaleStatus(const PlexaScaleStatus &st) {
  // Stored before the early return, so stepperIncrement is up to date even without a scale item.
  // Zero or a negative increment falls back to 10.
  m_stepperIncrement = st.stepperIncrement > 0 ? st.stepperIncrement : 10;
  if (!m_scaleEntry)
    return;
  gtk_entry_set_text(GTK_ENTRY(m_scaleEntry), st.fieldText.c_str());
  gtk_widget_set_sensitive(m_scaleEntry, st.enabled);
  // Each step button goes grey at its own end of the range: with a value equal to stepperMin, down
  // is disabled while up still works.
  gtk_widget_set_sensitive(m_stepDown, st.enabled && st.stepperValue > st.stepperMin);
  gtk_widget_set_sensitive(m_stepUp, st.enabled && st.stepperValue < st.stepperMax);
}

void PlexaDocumentToolbar::validate() {
  const PlexaCommandState state = m_controller.commandState();
  for (int i = 0; GtkToolItem *item = itemAtIndex(i); ++i) {
    // The buttons of window commands follow their actions; the items with
    // controls, and the info panel's, follow the toolbar's own rules.
    const int tag = tagOf(item);
    // Tags 5 to 9 are the info panel, tool mode, scale, search and action items, in that order.
    if (tag >= 5 && tag <= 9)
      gtk_widget_set_sensitive(GTK_WIDGET(item), PlexaValidateToolbarItem(state, tag));
  }
  // The Info Tool is checked separately as command 44, that is 40 + 4, so it can be disabled while
  // the other tools in the same item stay usable.
  if (m_toolButtons[4])
    gtk_widget_set_sensitive(m_toolButtons[4], PlexaValidateMenuItem(state, 44));
}

// --- Search -------------------------------------------------------------------

void PlexaDocumentToolbar::buildSearchMenu() {
  m_searchMenu = gtk_menu_new();
  // Takes ownership of the menu, which has no parent container to hold it; the destructor gives
  // this reference back.
  g_object_ref_sink(m_searchMenu);
  struct Type {
    const char *label;
    int tag;
  };
  static const Type types[] = {{"Index Search", PLEXA_SEARCH_INDEX}, {"Text Search", PLEXA_SEARCH_TEXT}};
  for (const Type &t : types) {
    GtkWidget *mi = gtk_check_menu_item_new_with_label(t.label);
    // These are check items that only look like radio items, so GTK does not make them exclusive.
    // PlexaSetToolbarSearchType does that by setting both marks.
    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(mi), TRUE);
    g_object_set_data(G_OBJECT(mi), kTagData, GINT_TO_POINTER(t.tag));
    g_signal_connect(mi, "toggled", G_CALLBACK(+[](GtkCheckMenuItem *item, gpointer self) {
                       auto *tb = static_cast<PlexaDocumentToolbar *>(self);
                       // Choosing the type already in use first removes its mark; the handler then
                       // sets the same type again, which puts the mark back.
                       if (!tb->m_settingSearchType)
                         tb->PlexaSetToolbarSearchType(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kTagData)));
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_searchMenu), mi);
  }
  gtk_widget_show_all(m_searchMenu);
  // Called once the items exist, to put the first mark on the initial type.
  PlexaSetToolbarSearchType(m_searchType);
}

GtkWidget *PlexaDocumentToolbar::searchMenuItem(int tag) const {
  GtkWidget *found = nullptr;
  GList *items = gtk_container_get_children(GTK_CONTAINER(m_searchMenu));
  for (GList *l = items; l && !found; l = l->next)
    if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(l->data), kTagData)) == tag)
      found = GTK_WIDGET(l->data);
  g_list_free(items);
  return found;
}

void PlexaDocumentToolbar::PlexaSetToolbarSearchType(int tag) {
  if (tag != PLEXA_SEARCH_INDEX && tag != PLEXA_SEARCH_TEXT)
    return;
  m_searchType = tag;
  // Setting the marks emits toggled on the items that change; without the flag the handler would
  // call this method again for the item being cleared and switch the type back.
  m_settingSearchType = true;
  for (int t : {PLEXA_SEARCH_INDEX, PLEXA_SEARCH_TEXT})
    if (GtkWidget *mi = searchMenuItem(t))
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(mi), t == m_searchType);
  m_settingSearchType = false;
}

void PlexaDocumentToolbar::PlexaToolbarSearch(bool wholeString) {
  if (!m_searchField)
    return;
  // Copies the text, since the pointer belongs to the entry and may not survive a later change to
  // it.
  const std::string text = gtk_entry_get_text(GTK_ENTRY(m_searchField));
  if (text.empty())
    return;
  // The index search follows the typing; the text search waits for Return.
  if (!wholeString && m_searchType != PLEXA_SEARCH_INDEX)
    return;
  // Only a search on Return is remembered; otherwise the partial words of an index search would
  // fill the list.
  if (wholeString) {
    std::vector<std::string> recents = PlexaRecentSearchesAfter(m_recents, text);
    // Repeating the search that is already first leaves the list equal, so nothing is written and
    // no change is announced.
    if (recents != m_recents)
      PlexaUserDefaults::standard().setStringList(kRecentsKey, recents); // every window's list follows
  }
  m_controller.search(text, m_searchType == PLEXA_SEARCH_INDEX);
}

void PlexaDocumentToolbar::refreshRecents() {
  m_recents = PlexaUserDefaults::standard().stringListForKey(kRecentsKey);
  // The stored list could be longer than the limit, so it is cut here as well as in
  // PlexaRecentSearchesAfter.
  if (m_recents.size() > kPlexaMaximumRecentSearches)
    m_recents.resize(kPlexaMaximumRecentSearches);
  // The store is rebuilt in the order of m_recents; the completion sees the change because it uses
  // the store as its model.
  gtk_list_store_clear(m_recentStore);
  for (const std::string &r : m_recents) {
    GtkTreeIter it;
    gtk_list_store_append(m_recentStore, &it);
    gtk_list_store_set(m_recentStore, &it, 0, r.c_str(), -1);
  }
}

void PlexaDocumentToolbar::popUpSearchMenu(const GdkEvent *event) {
  if (!m_searchField)
    return;
  // Below the types: the recent searches, each searching again, and a way
  // to forget them.
  for (GtkWidget *w : m_recentItems)
    gtk_widget_destroy(w);
  // Destroying the old items takes them out of the menu, and the pointers must go with them or the
  // next call would destroy them twice. The two type items are not in this list and stay at the
  // top.
  m_recentItems.clear();
  if (!m_recents.empty()) {
    m_recentItems.push_back(gtk_separator_menu_item_new());
    GtkWidget *title = gtk_menu_item_new_with_label("Recent Searches");
    gtk_widget_set_sensitive(title, FALSE);
    m_recentItems.push_back(title);
    for (const std::string &r : m_recents) {
      GtkWidget *mi = gtk_menu_item_new_with_label(r.c_str());
      // The item keeps its own copy of the text, because m_recents may be reloaded while the menu
      // still exists.
      g_object_set_data_full(G_OBJECT(mi), "plexa-recent", g_strdup(r.c_str()), g_free);
      g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem *item, gpointer self) {
                         auto *tb = static_cast<PlexaDocumentToolbar *>(self);
                         if (!tb->m_searchField)
                           return;
                         const char *text = static_cast<const char *>(g_object_get_data(G_OBJECT(item), "plexa-recent"));
                         // The field is filled first because PlexaToolbarSearch reads its text
                         // from there. Passing true runs the search for either type and moves the
                         // text to the front of the recents.
                         gtk_entry_set_text(GTK_ENTRY(tb->m_searchField), text);
                         tb->PlexaToolbarSearch(true);
                       }),
                       this);
      m_recentItems.push_back(mi);
    }
    m_recentItems.push_back(gtk_separator_menu_item_new());
    GtkWidget *clear = gtk_menu_item_new_with_label("Clear Recent Searches");
    g_signal_connect(clear, "activate", G_CALLBACK(+[](GtkMenuItem *, gpointer) {
                       // m_recents is not cleared here; that is left to the change handler, which
                       // runs refreshRecents.
                       PlexaUserDefaults::standard().removeObject(kRecentsKey);
                     }),
                     this);
    m_recentItems.push_back(clear);
  }
  for (GtkWidget *w : m_recentItems) {
    gtk_widget_show(w);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_searchMenu), w);
  }
  // GTK allows a menu one attach widget at a time, so it is attached only when it has none.
  if (!gtk_menu_get_attach_widget(GTK_MENU(m_searchMenu)))
    gtk_menu_attach_to_widget(GTK_MENU(m_searchMenu), m_searchField, nullptr);
  gtk_menu_popup_at_widget(GTK_MENU(m_searchMenu), m_searchField, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           event);
}

void PlexaDocumentToolbar::setEditorIcon(GIcon *icon) {
  // The new icon is referenced before the old one is released, so being given the same icon again
  // cannot free it in between.
  if (icon)
    g_object_ref(icon);
  if (m_editorIcon)
    g_object_unref(m_editorIcon);
  m_editorIcon = icon;
  for (int i = 0; GtkToolItem *item = itemAtIndex(i); ++i)
    if (identifierOf(item) == "PlexaEditor") {
      // A null widget makes the tool button fall back to the icon name set by makeButton, the
      // standard text editor image.
      GtkWidget *image = icon ? gtk_image_new_from_gicon(icon, GTK_ICON_SIZE_SMALL_TOOLBAR) : nullptr;
      // The item was shown when it was inserted, so an image added later must be shown by itself.
      if (image)
        gtk_widget_show(image);
      gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(item), image);
    }
}
