// The entries of the graph's context menu (right click, long press in the
// fold tool, the toolbar's Action item), composed from the selection state.
//
// An entry is a command (its action name and tag), a separator, or the
// alternate of the entry before it: shown in its place while its modifiers
// are held (in GTK: the item runs the alternate when activated with them).
#pragma once

#include <gdk/gdk.h>

#include <string>
#include <vector>

// Modifier masks of alternates (Shift; Ctrl+Alt for the Mac's Command+Option).
inline constexpr unsigned kPlexaAlternateShift = GDK_SHIFT_MASK;
inline constexpr unsigned kPlexaAlternateCtrlAlt = GDK_CONTROL_MASK | GDK_MOD1_MASK;

struct PlexaContextMenuEntry {
  bool separator = false;
  std::string key;      // localisation key of the title ("ctxFollowEdge")
  std::string action;   // the controller's command ("PlexaPerformFollowEdge")
  int tag = 0;          // the command's tag
  bool alternate = false;  // the alternate of the previous entry
  unsigned modifiers = 0;  // its modifier mask (also kept on "ctxRevExclusive", no alternate)

  friend bool operator==(const PlexaContextMenuEntry &, const PlexaContextMenuEntry &) = default;
};

struct PlexaContextMenuState {
  bool hasContext = false; // no context (before the first result): no menu
  int toolMode = 0;        // 0 fold, 1 scroll, 2 select, 3 zoom, 4 info
  long selectedNodes = 0;     // N
  long selectedSubgraphs = 0; // G
  // The states of the selected subgraphs (0 unfolded, 1 boxed, 2 folded,
  // 4 wrapped, 5 clustered), any order.
  std::vector<int> selectedSubgraphStates;
  bool edgeSelected = false;
  bool areaSelected = false;
  bool focusSubgraph = false; // a subgraph is shown alone
  int edgeClassCount = 0;
  // Of the one selected node when N + G = 1:
  int singleVisibleEdges = 0;    // plexa_count_visible_edges
  bool singleHasFileEdges = false; // edges in or out in the file
  bool singleHasUserAction = false;
};

// The entries in menu order; empty without a context. A separator is never
// first.
std::vector<PlexaContextMenuEntry> PlexaContextMenuEntries(const PlexaContextMenuState &s);

// The entry an activation runs: the alternate following `index` when its
// modifiers are all held in `state`, else the entry itself. Gives the index.
size_t PlexaContextMenuActivated(const std::vector<PlexaContextMenuEntry> &entries, size_t index,
                                 unsigned state);
