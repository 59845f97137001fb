// The document window's toolbar: its items made from identifiers, in the
// order of the user's "MainDocument" list (the default set when there is
// none), and the window's links to the items that carry controls: the tool
// control, the scale field with its stepper and the search field.
//
// Every insertion and removal of an item goes through toolbarWillAddItem /
// toolbarDidRemoveItem, which keep those links in step: a scale item added
// later is filled at once, and while an item is absent the window's calls to
// its controls do nothing. The toolbar also owns the search type of the
// search field (index search while typing, or text search on Return) and the
// recent searches, kept under the "searchToolbarRecent" default and offered
// by the field's completion and its type menu. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/status_text.h"

class PlexaWindowController;

// Posted by a window controller when its tool changes (object: the
// controller); its Scale To Fit item shows the image of the new tool.
extern const char *const PlexaDidChangeModeNotification;
// Posted when the user chooses another external editor (object: the
// editor's GIcon, or nullptr for none); every window's editor item shows it.
extern const char *const PlexaDidChangeEditorNotification;

// The identifiers of the items that are not the program's own.
extern const char *const PlexaToolbarSeparatorItemIdentifier;
extern const char *const PlexaToolbarSpaceItemIdentifier;
extern const char *const PlexaToolbarFlexibleSpaceItemIdentifier;
extern const char *const PlexaToolbarPrintItemIdentifier;

// The search types of the search field.
enum { PLEXA_SEARCH_INDEX = 45, PLEXA_SEARCH_TEXT = 46 };

// Every identifier that gives an item, and the default set, in their orders.
std::vector<std::string> PlexaToolbarAllowedItemIdentifiers();
std::vector<std::string> PlexaToolbarDefaultItemIdentifiers();
// The items to show for a configured list: its allowed identifiers in its
// order, each of the program's own items once (spaces and separators may
// repeat); the default set when nothing is configured.
std::vector<std::string> PlexaToolbarShownItemIdentifiers(const std::vector<std::string> *configured);
// The recent searches after a search for text: text first, no repeats, at
// most kPlexaMaximumRecentSearches; an empty text changes nothing.
constexpr size_t kPlexaMaximumRecentSearches = 10;
std::vector<std::string> PlexaRecentSearchesAfter(std::vector<std::string> recents, const std::string &text);
// The icon-theme name of an image of the Scale To Fit item ("ScaleToFit",
// "ScaleToSelection").
const char *PlexaToolbarIconForImage(const std::string &image);

class PlexaDocumentToolbar {
public:
  PlexaDocumentToolbar(PlexaWindowController &controller, GtkToolbar *toolbar);
  ~PlexaDocumentToolbar();
  PlexaDocumentToolbar(const PlexaDocumentToolbar &) = delete;
  PlexaDocumentToolbar &operator=(const PlexaDocumentToolbar &) = delete;

  // Fills the empty toolbar with the items of the user's "MainDocument"
  // list, or of the default set.
  void populate();

  // A new item for the identifier, not yet in the toolbar (nullptr for an
  // identifier that gives none).
  GtkToolItem *itemForItemIdentifier(const std::string &identifier);
  // Adds a new item at the index (-1: at the end), or removes the item at
  // the index, through the will-add and did-remove handlers.
  bool insertItemWithItemIdentifier(const std::string &identifier, int index = -1);
  void removeItemAtIndex(int index);
  // The identifiers of the items in the toolbar, left to right.
  std::vector<std::string> itemIdentifiers() const;
  int indexOfItemWithItemIdentifier(const std::string &identifier) const;
  GtkToolItem *itemAtIndex(int index) const;

  void toolbarWillAddItem(GtkToolItem *item);
  void toolbarDidRemoveItem(GtkToolItem *item);

  // The controls of the items now in the toolbar (nullptr while absent).
  GtkWidget *toolControl() const { return m_toolControl; }
  GtkWidget *toolButton(int tool) const { return tool >= 0 && tool < 5 ? m_toolButtons[tool] : nullptr; }
  GtkWidget *scaleEntry() const { return m_scaleEntry; }
  GtkWidget *scaleStepperButton(bool up) const { return up ? m_stepUp : m_stepDown; }
  GtkWidget *searchField() const { return m_searchField; }

  // The window's state shown in the items.
  void showTool(int tool);
  void showScaleStatus(const PlexaScaleStatus &status);
  double stepperIncrement() const { return m_stepperIncrement; }
  // Enables the items by the window's toolbar validation.
  void validate();

  // The search field: the type (45 index search as the user types, 46 text
  // search on Return), its menu with the check mark on the current type, and
  // the field's action: nothing for an empty text, else the window's search.
  int searchType() const { return m_searchType; }
  void PlexaSetToolbarSearchType(int tag);
  GtkWidget *searchMenu() const { return m_searchMenu; }
  GtkWidget *searchMenuItem(int tag) const;
  // The field sent its text: while typing (wholeString false) or on Return.
  void PlexaToolbarSearch(bool wholeString);
  const std::vector<std::string> &recentSearches() const { return m_recents; }
  GtkEntryCompletion *searchCompletion() const { return m_completion; }
  // Pops the search menu up under the field (its primary icon's action).
  void popUpSearchMenu(const GdkEvent *event);

  // The Action item: the window's context menu under the item; false when
  // the window has none to show.
  bool popUpActionMenu(GtkWidget *button);

private:
  GtkToolItem *makeToolControl();
  GtkToolItem *makeScaleItem();
  GtkToolItem *makeSearchItem();
  GtkToolItem *makeActionItem();
  GtkToolItem *makeButton(const char *icon, const char *label, const char *tooltip, const std::string &action);
  GtkWidget *menuItem(const char *label, const std::string &action);
  void buildSearchMenu();
  void refreshRecents();
  void setEditorIcon(GIcon *icon);

  PlexaWindowController &m_controller;
  GtkToolbar *m_toolbar;
  GtkWidget *m_toolControl = nullptr;
  GtkWidget *m_toolButtons[5] = {};
  GtkWidget *m_scaleEntry = nullptr;
  GtkWidget *m_stepDown = nullptr, *m_stepUp = nullptr;
  GtkWidget *m_searchField = nullptr;
  double m_stepperIncrement = 10;
  bool m_showingTool = false;
  int m_searchType = PLEXA_SEARCH_INDEX;
  GtkWidget *m_searchMenu = nullptr;
  std::vector<GtkWidget *> m_recentItems;
  bool m_settingSearchType = false;
  std::vector<std::string> m_recents;
  GtkListStore *m_recentStore = nullptr;
  GtkEntryCompletion *m_completion = nullptr;
  GIcon *m_editorIcon = nullptr;
  uint64_t m_recentsHandler = 0;
};
