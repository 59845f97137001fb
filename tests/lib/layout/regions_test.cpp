// Regions: growing to end nodes, by a path length and from `folding`
// attributes; the second pass that collapses the new subgraphs; records
// without a visible start node; classes beyond 32.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/regions.h"
#include "layout_test_util.h"

namespace {

using plexa_layout_test::checked_run;
using plexa_layout_test::layout_checked;
using plexa_layout_test::loaded;
using plexa_layout_test::title;

// The region subgraphs after a layout to the levels, with their members'
// titles in live-list order.
struct region_seen {
  std::string title;
  int state;
  // Sorted by title before being returned, so a test's expected list is alphabetical and does not
  // depend on the order in which a region gathered its nodes.
  std::vector<std::string> members;
};

// Walks the top node list after the layout and keeps the nodes that stand for a region. If the
// text does not load, the result is empty and *passes keeps the caller's value.
std::vector<region_seen> regions_after_layout(const std::string &gdl, int *passes = nullptr) {
  std::vector<region_seen> out;
  loaded l(gdl);
  EXPECT_TRUE(l.ok) << gdl;
  if (!l.ok)
    return out;
  checked_run run;
  int pass_count = 0;
  // The callback holds pass_count by reference and runs inside layout_checked, so both run and the
  // counter must outlive that call.
  run.inspect = [&](plexa_context *, int stage, plexa_node *) {
    if (stage == PLEXA_STAGE_PASS)
      pass_count++;
  };
  // Cleared after loading and before the layout, so a test that counts messages afterwards sees
  // only those of this layout.
  plexa_test::clear_messages();
  EXPECT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
  for (plexa_node *n = l.ctx->node_list; n; n = n->next) {
    // Plain nodes have no graph attributes. Subgraphs written as graph: in the text have them but
    // are no regions, so the flag is needed as well.
    if (!n->graph_attributes || !n->graph_attributes->region)
      continue;
    region_seen r{title(n), static_cast<int>(n->graph_attributes->state), {}};
    for (plexa_node *m = n->graph_attributes->node_list; m; m = m->next)
      r.members.push_back(title(m));
    std::sort(r.members.begin(), r.members.end());
    out.push_back(r);
  }
  if (passes)
    *passes = pass_count;
  return out;
}

// The edges without a class form the path a, b, c, d, e and are followed by regions of class 1.
// The class 2 edge from b to e is a shortcut that such regions must not take. The text leaves the
// graph open: each test adds its region records and the closing brace.
const char *chain = "node: { title: \"a\" } node: { title: \"b\" } node: { title: \"c\" }"
                    " node: { title: \"d\" } node: { title: \"e\" }"
                    " edge: { source: \"a\" target: \"b\" } edge: { source: \"b\" target: \"c\" }"
                    " edge: { source: \"c\" target: \"d\" } edge: { source: \"d\" target: \"e\" }"
                    " edge: { source: \"b\" target: \"e\" class: 2 } ";

// The end node stops the growth and stays outside: from b the region takes c and halts at d.
// Following the class 2 shortcut would bring in e as well.
TEST(Regions, ARegionToItsEndNodesIsBoxedInTheSecondPass) {
  int passes = 0;
  std::vector<region_seen> r = regions_after_layout(
      std::string("graph: { ") + chain +
          "region: { sourcename: \"b\" targetname: \"d\" class: 1 status: boxed } }",
      &passes);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(r[0].title, "b");
  EXPECT_EQ(r[0].state, PLEXA_SUBGRAPH_BOXED);
  EXPECT_EQ(r[0].members, std::vector<std::string>({"b", "c"}));
}

// The attribute's number is the highest class followed. With 2, the edges of class 1 and 2 lead
// from s to x and y, while the class 3 edge keeps z out. No range is given, so y is reached
// although it is two steps away.
TEST(Regions, AFoldingAttributeFoldsWhatIsReachableOverItsClasses) {
  std::vector<region_seen> r = regions_after_layout(
      "graph: { node: { title: \"s\" folding: 2 } node: { title: \"x\" } node: { title: \"y\" }"
      " node: { title: \"z\" } edge: { source: \"s\" target: \"x\" class: 1 }"
      " edge: { source: \"x\" target: \"y\" class: 2 } edge: { source: \"y\" target: \"z\" class: 3 } }");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].title, "s");
  EXPECT_EQ(r[0].state, PLEXA_SUBGRAPH_FOLDED);
  EXPECT_EQ(r[0].members, std::vector<std::string>({"s", "x", "y"}));
}

// From c, one step reaches d along an edge and b against one. Range 0 takes no step but still
// makes a region, holding the start node alone.
TEST(Regions, APathLengthTakesNeighboursInBothDirections) {
  std::vector<region_seen> r = regions_after_layout(
      std::string("graph: { ") + chain + "region: { sourcename: \"c\" range: 1 class: 1 status: folded } }");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].members, std::vector<std::string>({"b", "c", "d"}));
  std::vector<region_seen> zero = regions_after_layout(
      std::string("graph: { ") + chain + "region: { sourcename: \"c\" range: 0 class: 1 status: folded } }");
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].members, std::vector<std::string>({"c"}));
}

TEST(Regions, ANodeBelongsToTheFirstRegionThatReachesIt) {
  std::vector<region_seen> r = regions_after_layout(
      std::string("graph: { ") + chain +
      "region: { sourcename: \"a\" range: 2 class: 1 status: folded }"
      " region: { sourcename: \"d\" range: 2 class: 1 status: folded } }");
  ASSERT_EQ(r.size(), 2u);
  // The member lists are joined without removing duplicates, so a node held by two regions would
  // appear twice and fail the comparison. Both ranges reach b and c: with a first, its region
  // takes a, b and c, and d and e are left for the other.
  std::vector<std::string> all;
  for (const region_seen &x : r)
    all.insert(all.end(), x.members.begin(), x.members.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, std::vector<std::string>({"a", "b", "c", "d", "e"}));
}

TEST(Regions, ARecordWithoutVisibleStartNodeIsSkippedWithOneWarning) {
  // The start node lies in a folded subgraph; the boxed subgraph laid out
  // first does not hold it either. The pass goes on and warns once.
  std::vector<region_seen> r = regions_after_layout(
      "graph: { node: { title: \"a\" }"
      " graph: { title: \"F\" status: folded node: { title: \"hidden\" } }"
      " graph: { title: \"B\" status: boxed node: { title: \"b\" } }"
      " region: { sourcename: \"hidden\" range: 1 status: boxed } }");
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(plexa_test::messages_containing("Region of node 'hidden' ignored").size(), 1u);
}

// Modulo 32, class 33 equals class 1, the class this region follows. A test on a 32-bit mask that
// wrapped round would therefore pull in t; only u may join s.
TEST(Regions, ClassesAbove32AreNeverFollowed) {
  std::vector<region_seen> r = regions_after_layout(
      "graph: { node: { title: \"s\" } node: { title: \"t\" } node: { title: \"u\" }"
      " edge: { source: \"s\" target: \"t\" class: 33 } edge: { source: \"s\" target: \"u\" class: 1 }"
      " region: { sourcename: \"s\" class: 1 status: folded } }");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].members, std::vector<std::string>({"s", "u"}));
}

} // namespace
