// Which commands are enabled, by tag, for snapshots of a window's state.
#include <gtest/gtest.h>

#include "shell/command_validation.h"

namespace {

// Mode 1, fold tool, nothing selected, scale 0.5 within [0.1, 4].
PlexaCommandState shown() {
  // Members not set here keep their defaults, and rows below rely on those being off: "fold,
  // nothing selected", "show all without focus" and "info tool without info" all pass this state
  // unchanged and expect a refusal.
  PlexaCommandState s;
  s.displayMode = 1;
  s.scale = 0.5;
  // The two limits decide the zoom rows. Tag 10150 asks for 1.5 and fits within them, while 10500
  // asks for 5 and exceeds the maximum of 4.
  s.minScale = 0.1;
  s.maxScale = 4;
  // Both sides have to be positive for the export rows; the "empty graph" row sets only the height
  // to 0 and expects tag 91 to be refused.
  s.graphWidth = 300;
  s.graphHeight = 200;
  // One class is the boundary for tag 31, which is refused here and allowed once a row raises the
  // count to 2.
  s.edgeClassCount = 1;
  return s;
}

// The default of no visible edges matters: tags 50 and 57 are refused for such a node and allowed
// once the count is positive, as with 3 and 1 in the rows below.
PlexaCommandState one_node(int visible_edges = 0) {
  PlexaCommandState s = shown();
  s.selectedNodes = 1;
  s.singleVisibleEdges = visible_edges;
  return s;
}

// Kept by hand and looped over by the first test only. A new tag is not covered there until it is
// added here.
const int kAllTags[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,   12,   13,   14,   15,   16,   17,
                        18, 19, 20, 21, 30, 31, 40, 41, 42, 43, 44, 45,   46,   50,   51,   52,   53,   54,
                        55, 56, 57, 90, 91, 92, 93, 99, 150, 200, 201, 8001, 8002, 8003, 8004, 10150};

TEST(Validation, OutsideModeOneOnlyEditorAndReloadInModeThree) {
  for (int mode : {0, 2, 3}) {
    // A selected node with two edges would enable tags such as 50, 51, 52 and 57 in mode 1, so a
    // refusal here comes from the mode and not from an empty selection.
    PlexaCommandState s = one_node(2);
    s.displayMode = mode;
    for (int tag : kAllTags) {
      bool expected = mode == 3 && (tag == 54 || tag == 55);
      EXPECT_EQ(PlexaValidateMenuItem(s, tag), expected) << mode << " " << tag;
      // This holds for tag 54 in mode 3 as well: the menu item stays enabled there while the
      // toolbar item with the same tag does not.
      EXPECT_FALSE(PlexaValidateToolbarItem(s, tag)) << mode << " " << tag;
    }
  }
  // The mode stays 1, so the flag alone has to turn everything off, including tags 54 and 55,
  // which survive even mode 3.
  PlexaCommandState animating = one_node(2);
  animating.animating = true;
  for (int tag : kAllTags) {
    EXPECT_FALSE(PlexaValidateMenuItem(animating, tag)) << tag;
    EXPECT_FALSE(PlexaValidateToolbarItem(animating, tag)) << tag;
  }
}

// Rows are filled by position, so the order of these members must match the table. Each row holds
// its own copy of the state, and the text identifies the row when an expectation fails.
struct Row {
  const char *what;
  PlexaCommandState state;
  int tag;
  bool enabled;
};

// The state is taken by value, so a change affects one row only. The plain function pointer
// accepts lambdas without captures, which keeps a row from depending on outside variables.
PlexaCommandState with(PlexaCommandState s, void (*change)(PlexaCommandState &)) {
  change(s);
  return s;
}

TEST(Validation, ModeOneByTag) {
  // Numbers given to addSelectedSubgraphState are 0 for unfolded, 1 for boxed, 2 for folded and 5
  // for clustered. A command is refused when the whole selection already has its target state:
  // unfolding {0} is refused, but {0, 2} is allowed because one subgraph would change. The ratio
  // tags fit a factor applied to the current scale: 201 takes 0.5 to 1, but 3 to 6, which is above
  // 4.
  const Row rows[] = {
      {"actual size at 0.5", shown(), 1, true},
      {"actual size at 1", with(shown(), [](PlexaCommandState &s) { s.scale = 1; }), 1, false},
      {"actual size beyond limits", with(shown(), [](PlexaCommandState &s) { s.minScale = 2; s.scale = 3; }), 1, false},
      {"fit, not best fit", shown(), 2, true},
      {"fit, best fit shown", with(shown(), [](PlexaCommandState &s) { s.scaleIsMaxpect = true; }), 2, false},
      {"select tool without area", with(shown(), [](PlexaCommandState &s) { s.toolMode = 2; }), 2, false},
      {"select tool with area",
       with(shown(), [](PlexaCommandState &s) { s.toolMode = 2; s.areaSelected = true; s.scaleIsMaxpect = true; }), 2, true},
      {"show messages", shown(), 3, true},
      {"pan view, part visible", shown(), 4, true},
      {"pan view, all visible", with(shown(), [](PlexaCommandState &s) { s.showsCompleteGraph = true; }), 4, false},
      {"fold, nothing selected", shown(), 10, false},
      {"fold, a plain node", one_node(), 10, false},
      {"fold, a folded subgraph", with(shown(), [](PlexaCommandState &s) { s.selectedSubgraphs = 1; s.addSelectedSubgraphState(2); }), 10, false},
      {"box, a folded subgraph", with(shown(), [](PlexaCommandState &s) { s.selectedSubgraphs = 1; s.addSelectedSubgraphState(2); }), 11, true},
      {"box rec, a boxed subgraph", with(shown(), [](PlexaCommandState &s) { s.selectedSubgraphs = 1; s.addSelectedSubgraphState(1); }), 12, false},
      {"cluster, a boxed one", with(shown(), [](PlexaCommandState &s) { s.selectedSubgraphs = 1; s.addSelectedSubgraphState(1); }), 13, true},
      {"cluster rec, a clustered one", with(shown(), [](PlexaCommandState &s) { s.selectedSubgraphs = 1; s.addSelectedSubgraphState(5); }), 14, false},
      {"unfold, an unfolded one", with(shown(), [](PlexaCommandState &s) { s.selectedSubgraphs = 1; s.addSelectedSubgraphState(0); }), 15, false},
      {"unfold rec, one of two folded", with(shown(), [](PlexaCommandState &s) { s.selectedSubgraphs = 2; s.addSelectedSubgraphState(0); s.addSelectedSubgraphState(2); }), 16, true},
      {"box all folded", with(shown(), [](PlexaCommandState &s) { s.anyFoldedShown = true; }), 17, true},
      {"box all folded, a node selected", with(one_node(), [](PlexaCommandState &s) { s.anyFoldedShown = true; }), 17, false},
      {"fold all boxed, none", shown(), 18, false},
      {"fold all boxed", with(shown(), [](PlexaCommandState &s) { s.anyBoxedShown = true; }), 18, true},
      {"show alone, one subgraph", with(shown(), [](PlexaCommandState &s) { s.selectedSubgraphs = 1; }), 20, true},
      {"show alone, and a node", with(one_node(), [](PlexaCommandState &s) { s.selectedSubgraphs = 1; }), 20, false},
      {"show all without focus", shown(), 21, false},
      {"show all with focus", with(shown(), [](PlexaCommandState &s) { s.focusSubgraph = true; }), 21, true},
      {"edge classes, one", shown(), 31, false},
      {"edge classes, two", with(shown(), [](PlexaCommandState &s) { s.edgeClassCount = 2; }), 31, true},
      {"info tool without info", shown(), 44, false},
      {"info tool with info", with(shown(), [](PlexaCommandState &s) { s.someInfoShown = true; }), 44, true},
      {"follow edge, nothing", shown(), 50, false},
      {"follow edge, an edge", with(shown(), [](PlexaCommandState &s) { s.edgeSelected = true; }), 50, true},
      {"follow edge, node without edges", one_node(0), 50, false},
      {"follow edge, node with edges", one_node(3), 50, true},
      {"neighbours, one node", one_node(), 51, true},
      {"neighbours, two nodes", with(one_node(), [](PlexaCommandState &s) { s.selectedNodes = 2; }), 51, false},
      {"copy, nothing", shown(), 52, false},
      {"copy, one node", one_node(), 52, true},
      {"copy, an area", with(shown(), [](PlexaCommandState &s) { s.areaSelected = true; }), 52, true},
      {"bookmark, not addable", one_node(), 53, false},
      {"bookmark", with(one_node(), [](PlexaCommandState &s) { s.singleCanBookmark = true; }), 53, true},
      {"editor", shown(), 54, true},
      {"reload", shown(), 55, true},
      {"user action, none", one_node(), 56, false},
      {"user action", with(one_node(), [](PlexaCommandState &s) { s.singleHasUserAction = true; }), 56, true},
      {"user action, two nodes",
       with(one_node(), [](PlexaCommandState &s) { s.singleHasUserAction = true; s.selectedSubgraphs = 1; }), 56, false},
      {"adjacent edges, none", one_node(0), 57, false},
      {"adjacent edges", one_node(1), 57, true},
      {"export", shown(), 90, true},
      {"export, empty graph", with(shown(), [](PlexaCommandState &s) { s.graphHeight = 0; }), 91, false},
      {"print", shown(), 92, true},
      {"smart select, nothing", shown(), 93, false},
      {"smart select, a node", one_node(), 93, true},
      {"smart select, select tool", with(shown(), [](PlexaCommandState &s) { s.toolMode = 2; }), 93, true},
      {"scale down", shown(), 8001, true},
      {"scale up", shown(), 8002, true},
      {"scale down 2, at the minimum", with(shown(), [](PlexaCommandState &s) { s.scale = 0.1; }), 8003, false},
      {"scale up 2, at the maximum", with(shown(), [](PlexaCommandState &s) { s.scale = 4; }), 8004, false},
      {"scale up 2, just below the maximum", with(shown(), [](PlexaCommandState &s) { s.scale = 2.8; }), 8004, true},
      {"absolute 150 %", shown(), 10150, true},
      {"absolute 500 %", shown(), 10500, false},
      {"ratio 1:50 from 0.5", shown(), 150, false},
      {"ratio 2:1", shown(), 201, true},
      {"ratio 2:1 at the maximum", with(shown(), [](PlexaCommandState &s) { s.scale = 3; }), 201, false},
      {"ratio 2:0", shown(), 200, true},
      {"tag 0", shown(), 0, false},
      {"tag 99", shown(), 99, true},
  };
  // A failed expectation does not end the loop, so one run reports all the rows that are wrong.
  for (const Row &r : rows)
    EXPECT_EQ(PlexaValidateMenuItem(r.state, r.tag), r.enabled) << r.what;
}

TEST(Validation, ToolItemsCheckTheCurrentTool) {
  PlexaCommandState s = shown();
  s.toolMode = 3;
  // Without this, tag 44 would be disabled and the loop's first expectation would fail on its last
  // round.
  s.someInfoShown = true;
  for (int tag = 40; tag <= 44; ++tag) {
    // Starting from true proves that the call writes false for the other tools instead of leaving
    // the variable alone. With tool 3 the checked tag is 40 + 3 = 43.
    bool checked = true;
    EXPECT_TRUE(PlexaValidateMenuItem(s, tag, &checked));
    EXPECT_EQ(checked, tag == 43) << tag;
  }
  // Tag 1 is not a tool item, yet the call must still clear the mark; otherwise a caller would
  // keep a stale one.
  bool checked = true;
  PlexaValidateMenuItem(s, 1, &checked);
  EXPECT_FALSE(checked);
}

TEST(Validation, ToolbarItems) {
  PlexaCommandState s = shown();
  EXPECT_TRUE(PlexaValidateToolbarItem(s, 1));
  // Only the scale changes, from 0.5 to 1, which leaves the actual size command nothing to do.
  s.scale = 1;
  EXPECT_FALSE(PlexaValidateToolbarItem(s, 1)); // as its menu item
  // The scale is still 1 here, so 8004 has room to step up below the maximum of 4.
  for (int tag : {5, 6, 7, 9, 54, 8004})
    EXPECT_TRUE(PlexaValidateToolbarItem(s, tag)) << tag;
  // Menu-only tags are never enabled as toolbar items.
  for (int tag : {3, 10, 52, 55, 90, 150})
    EXPECT_FALSE(PlexaValidateToolbarItem(s, tag)) << tag;
  // Tag 8 is tested on both sides of hasSearchIndex, with the rest of the state unchanged, so the
  // index alone decides.
  EXPECT_FALSE(PlexaValidateToolbarItem(s, 8));
  s.hasSearchIndex = true;
  EXPECT_TRUE(PlexaValidateToolbarItem(s, 8));
}

} // namespace
