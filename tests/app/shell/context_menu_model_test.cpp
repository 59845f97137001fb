// The context menu's entries for each kind of selection and tool, as exact
// lists.
#include <gtest/gtest.h>

#include "shell/context_menu_model.h"

namespace {

// "key:tag" per entry, "-" for a separator, "|alt" before an alternate,
// "+shift" / "+ctrlalt" for its modifiers.
std::string render(const std::vector<PlexaContextMenuEntry> &entries) {
  // A space goes in before each entry but the first. Each entry adds at least one character, so an
  // empty string here means that nothing has been rendered yet.
  std::string out;
  for (const PlexaContextMenuEntry &e : entries) {
    if (!out.empty())
      out += ' ';
    // A separator ends its round here, so whatever key, tag or modifiers it carries stay out of
    // the compared text.
    if (e.separator) {
      out += '-';
      continue;
    }
    if (e.alternate)
      out += "|alt ";
    out += e.key + ":" + std::to_string(e.tag);
    // The modifiers are compared as a whole. Any value other than these two constants prints
    // nothing and then reads like an entry without modifiers.
    if (e.modifiers == kPlexaAlternateShift)
      out += "+shift";
    else if (e.modifiers == kPlexaAlternateCtrlAlt)
      out += "+ctrlalt";
  }
  return out;
}

// The starting point for the cases: one edge class, which keeps ctxClasses out of the list. The
// cases with two or three classes and nothing selected get it.
PlexaContextMenuState graph() {
  PlexaContextMenuState s;
  s.hasContext = true;
  s.edgeClassCount = 1;
  return s;
}

// The count and the list of states describe the same selection, so a case that changes one has to
// change the other. State 2 leads to unfold entries alone, state 0 to fold and unfold.
PlexaContextMenuState subgraph(int state) {
  PlexaContextMenuState s = graph();
  s.selectedSubgraphs = 1;
  s.selectedSubgraphStates = {state};
  return s;
}

TEST(ContextMenu, TheCasesAsExactLists) {
  struct Case {
    const char *what;
    PlexaContextMenuState state;
    const char *entries;
  };
  std::vector<Case> cases;
  cases.push_back({"no context", PlexaContextMenuState{}, ""});
  {
    PlexaContextMenuState s = graph();
    s.edgeSelected = true;
    s.selectedNodes = 1; // node items are left out with an edge
    // The selected edge also drops the layout entry, which the same tool shows for a lone node.
    cases.push_back({"an edge in the fold tool", s, "ctxFollowEdge:50 |alt ctxFollowEdge:50+shift"});
  }
  {
    PlexaContextMenuState s = graph();
    s.selectedNodes = 1;
    cases.push_back({"a lone plain node", s, "ctxBookmark:53 ctxSmartN:93 - ctxLayout:30"});
  }
  cases.push_back({"a folded subgraph", subgraph(2),
                   "ctxUnfold:11 |alt ctxUnfoldRec:12+ctrlalt - ctxBookmark:53 - ctxExclusive:20 "
                   "ctxSmartN:93 - ctxLayout:30"});
  cases.push_back({"an unfolded subgraph", subgraph(0),
                   "ctxFoldSubgraph:10 ctxUnfold:11 |alt ctxUnfoldRec:12+ctrlalt - ctxBookmark:53 - "
                   "ctxExclusive:20 ctxSmartN:93 - ctxLayout:30"});
  {
    PlexaContextMenuState s = graph();
    s.focusSubgraph = true;
    // With three classes and nothing selected, ctxClasses joins the layout entry. ctxRevExclusive
    // carries ctrl-alt without being an alternate, so render prints its suffix with no "|alt"
    // before it.
    s.edgeClassCount = 3;
    cases.push_back({"shown alone, nothing selected", s,
                     "ctxRevExclusive:21+ctrlalt - ctxLayout:30 ctxClasses:31"});
  }
  {
    PlexaContextMenuState s = graph();
    s.toolMode = 2;
    s.areaSelected = true;
    cases.push_back({"select tool with an area", s, "ctxExport:90 ctxPrint:92 - ctxSmartA:93"});
    // The table holds a copy of the state, so changing s from here on leaves the case already
    // pushed as it was.
    s.areaSelected = false;
    cases.push_back({"select tool without an area", s, "ctxSmartA:93"});
  }
  {
    PlexaContextMenuState s = graph();
    s.selectedNodes = 1;
    s.singleVisibleEdges = 2;
    s.singleHasFileEdges = true;
    s.singleHasUserAction = true;
    s.edgeClassCount = 2;
    s.toolMode = 2;
    s.areaSelected = true;
    cases.push_back({"a node with everything, select tool, area", s,
                     "ctxFollowEdge:50 ctxGDLNeighbors:51 ctxAdjacentEdges:57 ctxUseraction:56 "
                     "ctxBookmark:53 - ctxExport:90 ctxPrint:92 - ctxSmartA:93"});
    // The area is still selected, but in this tool it adds no entries. The selected node hides
    // ctxClasses although there are two classes.
    s.toolMode = 4;
    cases.push_back({"the same in the info tool: layout, no classes while selected", s,
                     "ctxFollowEdge:50 ctxGDLNeighbors:51 ctxAdjacentEdges:57 ctxUseraction:56 "
                     "ctxBookmark:53 - ctxLayout:30"});
  }
  {
    PlexaContextMenuState s = graph();
    s.edgeSelected = true;
    s.toolMode = 1;
    cases.push_back({"an edge in the scroll tool: nothing more", s,
                     "ctxFollowEdge:50 |alt ctxFollowEdge:50+shift"});
    s.toolMode = 2;
    cases.push_back({"an edge in the select tool", s,
                     "ctxFollowEdge:50 |alt ctxFollowEdge:50+shift - ctxSmartA:93"});
  }
  {
    PlexaContextMenuState s = graph();
    s.selectedSubgraphs = 3;
    // Mixed states add up: the 1 brings in the fold entry and the 2s bring in the unfold entries.
    // With state 1 alone, as in the next case, unfold is gone.
    s.selectedSubgraphStates = {2, 2, 1};
    s.selectedNodes = 2;
    cases.push_back({"several nodes and subgraphs", s,
                     "ctxFoldSubgraph:10 ctxUnfold:11 |alt ctxUnfoldRec:12+ctrlalt ctxSmartN:93 - ctxLayout:30"});
    s.selectedSubgraphStates = {1, 1, 1};
    cases.push_back({"boxed subgraphs fold only", s, "ctxFoldSubgraph:10 ctxSmartN:93 - ctxLayout:30"});
  }
  {
    PlexaContextMenuState s = graph();
    s.edgeClassCount = 2;
    cases.push_back({"nothing selected, two classes", s, "ctxLayout:30 ctxClasses:31"});
    s.edgeClassCount = 1;
    cases.push_back({"nothing selected, one class", s, "ctxLayout:30"});
  }
  // EXPECT lets the loop go on after a mismatch, so one run reports all the cases that differ, by
  // name.
  for (const Case &c : cases)
    EXPECT_EQ(render(PlexaContextMenuEntries(c.state)), c.entries) << c.what;
}

TEST(ContextMenu, ActivationWithTheAlternatesModifiersRunsTheAlternate) {
  std::vector<PlexaContextMenuEntry> m = PlexaContextMenuEntries(subgraph(2));
  ASSERT_EQ(m[0].key, "ctxUnfold");
  // The answer is an index into the list. Entry 1 is the ctrl-alt alternate of entry 0, so Control
  // alone stays at 0 and Control with Alt moves to 1.
  EXPECT_EQ(PlexaContextMenuActivated(m, 0, 0), 0u);
  EXPECT_EQ(PlexaContextMenuActivated(m, 0, GDK_CONTROL_MASK), 0u);
  EXPECT_EQ(PlexaContextMenuActivated(m, 0, GDK_CONTROL_MASK | GDK_MOD1_MASK), 1u);
  EXPECT_EQ(m[1].key, "ctxUnfoldRec");
  EXPECT_EQ(m[1].action, "PlexaPerformFolding");
  // The last entry has no alternate after it.
  EXPECT_EQ(PlexaContextMenuActivated(m, m.size() - 1, GDK_SHIFT_MASK), m.size() - 1);

  PlexaContextMenuState edge = graph();
  edge.edgeSelected = true;
  std::vector<PlexaContextMenuEntry> e = PlexaContextMenuEntries(edge);
  EXPECT_EQ(PlexaContextMenuActivated(e, 0, GDK_SHIFT_MASK), 1u);
}

} // namespace
