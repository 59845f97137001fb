// Which window commands are enabled: the validation of menu items, toolbar
// items and actions by command tag, as a pure function of a snapshot of the
// window's state. The window fills a PlexaCommandState after each change (of
// selection, status, scale, tool, display mode, animation) and asks for every
// tag it shows.
//
// Tags: 1 actual size, 2 scale to fit / to the area, 3 show messages, 4 pan
// view, 5 info panel, 6 tool control, 7 scale field, 8 search field, 9 Action
// pop-up, 10-18 folding, 20 show alone, 21 show all, 30 layout dialog, 31
// edge classes, 40-44 the tools, 45/46 search types, 50 follow edge, 51 file
// neighbours, 52 copy, 53 bookmark, 54 open in editor, 55 reload, 56 user
// action, 57 adjacent edges, 90/91 export, 92 print, 93 smart select,
// 8001-8004 scale steps, 101-10000 ratios (tag div 100 : tag mod 100),
// above 10000 absolute scales of (tag - 10000) percent.
#pragma once

struct PlexaCommandState {
  int displayMode = 0;    // 0 none, 1 graph shown, 2 layout running, 3 failure
  bool animating = false; // the view runs a transition
  int toolMode = 0;       // 0 fold, 1 scroll, 2 select, 3 zoom, 4 info

  // Selection (N plain nodes, G subgraph nodes; "one node": N + G = 1).
  long selectedNodes = 0;
  long selectedSubgraphs = 0;
  bool edgeSelected = false;
  bool areaSelected = false;
  // Over the selected subgraphs: some is not in the state named.
  bool someSelectedNotFolded = false;    // state != 2
  bool someSelectedNotBoxed = false;     // state != 1
  bool someSelectedNotClustered = false; // state != 5
  bool someSelectedNotUnfolded = false;  // state != 0
  // Of the one selected node (when N + G = 1):
  int singleVisibleEdges = 0;      // plexa_count_visible_edges
  bool singleCanBookmark = false;  // the bookmark manager can add it
  bool singleHasUserAction = false;

  // Graph.
  bool anyFoldedShown = false; // the shown node list holds a folded subgraph
  bool anyBoxedShown = false;  // ... a boxed subgraph with a visible border
  bool focusSubgraph = false;  // a subgraph is shown alone
  int edgeClassCount = 0;
  bool someInfoShown = false;  // some visible node has an information text
  double graphWidth = 0;
  double graphHeight = 0;
  bool hasSearchIndex = false;

  // View scale (factors, 1.0 = 100 %).
  double scale = 1;
  double minScale = 0;
  double maxScale = 0;
  bool scaleIsMaxpect = false;     // the best fit is shown
  bool showsCompleteGraph = false; // the whole graph is visible

  // Accumulates one selected subgraph's state (0 unfolded, 1 boxed, 2
  // folded, 5 clustered, ...) into the four flags above.
  void addSelectedSubgraphState(int state) {
    someSelectedNotFolded |= state != 2;
    someSelectedNotBoxed |= state != 1;
    someSelectedNotClustered |= state != 5;
    someSelectedNotUnfolded |= state != 0;
  }
};

// The view's scale rules: minScale <= scale * f <= maxScale, and
// minScale <= s <= maxScale.
bool PlexaScalePossibleWithFactor(const PlexaCommandState &s, double f);
bool PlexaScalePossibleToFactor(const PlexaCommandState &s, double target);

// Whether the menu item (or action) with the tag is enabled. `checked`, when
// given, receives whether the item shows its check mark (the tools 40-44 for
// the current tool; false for every other tag).
bool PlexaValidateMenuItem(const PlexaCommandState &s, int tag, bool *checked = nullptr);

// Whether the toolbar item with the tag is enabled: only in mode 1 without
// animation; 1, 2, 4, 54, 8001-8004 as their menu items; 5, 6, 7, 9 always; 8
// with a search index; every other tag never.
bool PlexaValidateToolbarItem(const PlexaCommandState &s, int tag);
