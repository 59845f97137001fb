/*
 * Builds the context menu as a flat list by testing the selection snapshot section by section, and
 * later tells which of two neighbouring entries an activation runs. The builder appends at the
 * end, so the order of the tests is the order of the menu. An alternate has to be added directly
 * after the entry it replaces, because the activation looks at the next index and nowhere else.
 * Both functions work from their arguments alone and keep no state between calls.
 */
#include "shell/context_menu_model.h"

namespace {

class Builder {
public:
  void item(const char *key, const char *action, int tag) {
    entries_.push_back({false, key, action, tag, false, 0});
  }
  void alternate(const char *key, const char *action, int tag, unsigned modifiers) {
    entries_.push_back({false, key, action, tag, true, modifiers});
  }
  void separator() {
    // Dropped while the list is empty, so callers need not know whether an earlier section
    // produced anything. Each caller adds at least one entry right afterwards, which keeps
    // separators from doubling or ending the menu.
    if (!entries_.empty())
      entries_.push_back({true, "", "", 0, false, 0});
  }
  std::vector<PlexaContextMenuEntry> take() { return std::move(entries_); }
  std::vector<PlexaContextMenuEntry> &entries() { return entries_; }

private:
  std::vector<PlexaContextMenuEntry> entries_;
};

} // namespace

std::vector<PlexaContextMenuEntry> PlexaContextMenuEntries(const PlexaContextMenuState &s) {
  Builder m;
  if (!s.hasContext)
    return m.take();
  long n = s.selectedNodes, g = s.selectedSubgraphs;

  if (s.edgeSelected) {
    m.item("ctxFollowEdge", "PlexaPerformFollowEdge", 50);
    m.alternate("ctxFollowEdge", "PlexaPerformFollowEdge", 50, kPlexaAlternateShift);
  } else {
    if (g > 0) {
      bool can_fold = false, can_unfold = false;
      // State 1 can be folded, state 2 can be unfolded, and the remaining states count as both. So
      // {1, 1} offers folding alone, {2} unfolding alone, and {1, 2} or {5} both. An empty list
      // offers neither, even with g above 0.
      for (int state : s.selectedSubgraphStates) {
        if (state == 2) {
          can_unfold = true;
        } else if (state == 1) {
          can_fold = true;
        } else {
          can_fold = can_unfold = true;
        }
        if (can_fold && can_unfold)
          break;
      }
      if (can_fold)
        m.item("ctxFoldSubgraph", "PlexaPerformFolding", 10);
      if (can_unfold) {
        m.item("ctxUnfold", "PlexaPerformFolding", 11);
        m.alternate("ctxUnfoldRec", "PlexaPerformFolding", 12, kPlexaAlternateCtrlAlt);
      }
    }
    if (n + g == 1) {
      m.separator();
      if (s.singleVisibleEdges > 0)
        m.item("ctxFollowEdge", "PlexaPerformFollowEdge", 50);
      if (s.singleHasFileEdges)
        m.item("ctxGDLNeighbors", "PlexaPerformShowGDLNeighbors", 51);
      if (s.singleVisibleEdges > 0)
        m.item("ctxAdjacentEdges", "PlexaPerformShowAdjacentEdges", 57);
      if (s.singleHasUserAction)
        m.item("ctxUseraction", "PlexaPerformUserAction", 56);
      m.item("ctxBookmark", "PlexaPerformAddBookmark", 53);
    }
    if ((n == 0 && g == 1) || s.focusSubgraph) {
      m.separator();
      if (n == 0 && g == 1)
        m.item("ctxExclusive", "PlexaPerformFolding", 20);
      if (s.focusSubgraph) {
        m.item("ctxRevExclusive", "PlexaPerformFolding", 21);
        // The mask sits on an ordinary entry here: alternate stays false, so
        // PlexaContextMenuActivated does not treat it as a replacement for the entry before it.
        m.entries().back().modifiers = kPlexaAlternateCtrlAlt;
      }
    }
    if (s.toolMode == 0 && (n > 0 || g > 0))
      m.item("ctxSmartN", "PlexaPerformSmartSelect", 93);
  }

  // Tested outside the edge branch, so the select tool adds its section below the edge commands
  // too. Tag 93 still appears once at most, since the entry above needs tool 0 and this one tool
  // 2.
  if (s.toolMode == 2) {
    if (s.areaSelected) {
      m.separator();
      m.item("ctxExport", "PlexaPerformExport", 90);
      m.item("ctxPrint", "PlexaPerformPrint", 92);
    }
    m.separator();
    m.item("ctxSmartA", "PlexaPerformSmartSelect", 93);
  } else if (!s.edgeSelected) {
    m.separator();
    m.item("ctxLayout", "PlexaPerformChangeLayout", 30);
    if (n == 0 && g == 0 && s.edgeClassCount > 1)
      m.item("ctxClasses", "PlexaPerformExposeHide", 31);
  }
  return m.take();
}

size_t PlexaContextMenuActivated(const std::vector<PlexaContextMenuEntry> &entries, size_t index,
                                 unsigned state) {
  size_t next = index + 1;
  // The whole mask must be held: with Ctrl+Alt required, Ctrl alone keeps the entry itself, while
  // Ctrl+Alt+Shift still picks the alternate. The bounds test covers the last entry, which has no
  // successor.
  if (next < entries.size() && entries[next].alternate &&
      (state & entries[next].modifiers) == entries[next].modifiers)
    return next;
  return index;
}
