// Level assignment: the worked examples of the level algorithms, late
// labels, compaction, the level table, near-edge group leaders, and given
// levels far outside the node count.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "layout/levels.h"
#include "layout_test_util.h"

namespace {

using plexa_layout_test::checked_run;
using plexa_layout_test::find_node;
using plexa_layout_test::layout_checked;
using plexa_layout_test::loaded;
using plexa_layout_test::title;

// What the level phase of the top graph left: the depth of every titled node,
// last_level, and the number of nodes of each level.
struct levels_seen {
  // Keyed by title, so nodes without one (dummies, labels) are left out here; they show only in
  // counts, leaders and dummies.
  std::map<std::string, int> depth;
  // Stays -1 when the graph did not load or the level stage was never inspected, which no expected
  // value in these tests matches.
  int last_level = -1;
  std::vector<int> counts;
  // One string per level, each name followed by a space and "~" for a node without a title: a
  // level led by a and an untitled node reads "a ~ ". A level without leaders gives an empty
  // string, so the index is still the level.
  std::vector<std::string> leaders; // titles of the leaders, level by level
  int dummies = 0;
};

// Lays the graph out up to the level stage and copies the result into plain values from within the
// inspect callback, because the loaded graph is local and gone once the function returns.
levels_seen levels_of(const std::string &gdl) {
  levels_seen seen;
  loaded l(gdl);
  EXPECT_TRUE(l.ok) << gdl;
  // EXPECT_TRUE only records the failure, and the ASSERT forms cannot be used in a function that
  // returns a value, so leaving early needs its own test.
  if (!l.ok)
    return seen;
  checked_run run;
  // Calls for other stages and calls with a summary node are skipped: counts and leaders are
  // appended to, so a second graph would mix its levels with those of the top one.
  run.inspect = [&](plexa_context *ctx, int stage, plexa_node *summary) {
    if (stage != PLEXA_STAGE_LEVELS || summary)
      return;
    // The nodes are spread over three lists, and a dummy is counted in whichever of them it
    // stands.
    for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
      for (plexa_node *n = list; n; n = n->next) {
        if (title(n)[0])
          seen.depth[title(n)] = n->depth;
        if (n->dummy_node)
          seen.dummies++;
      }
    seen.last_level = ctx->last_level;
    for (int i = 0; i <= ctx->last_level; i++) {
      seen.counts.push_back(ctx->levels[i].count);
      std::string names;
      for (plexa_node_list *c = ctx->levels[i].leaders; c; c = c->next)
        names += std::string(title(c->node)[0] ? title(c->node) : "~") + " ";
      seen.leaders.push_back(names);
    }
    // The level table has one more entry after the last level, and its order must be null. For
    // last_level 2 that is entry 3.
    EXPECT_EQ(ctx->levels[ctx->last_level + 1].order, nullptr);
  };
  EXPECT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
  return seen;
}

// Puts the algorithm ahead of the body, so one body can be run under several algorithms: "dfs"
// gives "graph: { layoutalgorithm: dfs ... }".
std::string with(const char *algorithm, const std::string &body) {
  return std::string("graph: { layoutalgorithm: ") + algorithm + " " + body + " }";
}

TEST(Levels, AGraphWithoutEdgesHasOneLevel) {
  levels_seen s = levels_of(with("normal", "node: { title: \"a\" } node: { title: \"b\" }"));
  EXPECT_EQ(s.last_level, 0);
  EXPECT_EQ(s.depth["a"], 0);
  EXPECT_EQ(s.depth["b"], 0);
  EXPECT_EQ(s.counts, std::vector<int>({2}));
}

TEST(Levels, AThreeCycleBecomesThreeConsecutiveLevels) {
  for (const char *algorithm : {"normal", "minbackward", "dfs", "maxdepth"}) {
    levels_seen s = levels_of(with(algorithm, "node: { title: \"a\" } node: { title: \"b\" }"
                                              " node: { title: \"c\" }"
                                              " edge: { source: \"a\" target: \"b\" }"
                                              " edge: { source: \"b\" target: \"c\" }"
                                              " edge: { source: \"c\" target: \"a\" }"));
    EXPECT_EQ(s.last_level, 2) << algorithm;
    // The algorithms may open the cycle at different nodes, so only the set of depths is compared.
    // The normal algorithm gives a=1, b=2, c=0, which sorts to 0, 1, 2.
    std::vector<int> got = {s.depth["a"], s.depth["b"], s.depth["c"]};
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, std::vector<int>({0, 1, 2})) << algorithm;
    EXPECT_EQ(s.dummies, 1) << algorithm; // the reversed edge spans two levels
  }
}

TEST(Levels, NormalLevelsBreakTheCycleAtTheCheapestChain) {
  // The worked example: b's edge into the cycle is reversed, so c is first.
  levels_seen s = levels_of(with("normal", "node: { title: \"a\" } node: { title: \"b\" }"
                                           " node: { title: \"c\" }"
                                           " edge: { source: \"a\" target: \"b\" }"
                                           " edge: { source: \"b\" target: \"c\" }"
                                           " edge: { source: \"c\" target: \"a\" }"));
  // With b to c turned round, the edges run c to a, a to b and c to b. That puts c on 0, a on 1
  // and b on 2, with the reversed edge passing level 1.
  EXPECT_EQ(s.depth["c"], 0);
  EXPECT_EQ(s.depth["a"], 1);
  EXPECT_EQ(s.depth["b"], 2);
}

TEST(Levels, MaxlevelNodesEndOnTheLastLevel) {
  for (const char *algorithm : {"normal", "minbackward", "dfs"}) {
    levels_seen s = levels_of(with(algorithm, "node: { title: \"a\" } node: { title: \"b\" }"
                                              " node: { title: \"c\" }"
                                              " node: { title: \"last\" level: maxlevel }"
                                              " edge: { source: \"a\" target: \"b\" }"
                                              " edge: { source: \"b\" target: \"c\" }"));
    // The node has no edges, so nothing but its maxlevel attribute can bring it down to the end of
    // the chain.
    EXPECT_EQ(s.depth["last"], s.last_level) << algorithm;
    // The chain a, b, c alone fills levels 0 to 2; a maxlevel node joins the last of them and does
    // not open a level 3.
    EXPECT_EQ(s.last_level, 2) << algorithm;
  }
}

TEST(Levels, MinbackwardPlacesTheFirstNodeOfACycleFirst) {
  levels_seen s = levels_of(with("minbackward", "node: { title: \"x\" } node: { title: \"y\" }"
                                                " edge: { source: \"x\" target: \"y\" }"
                                                " edge: { source: \"y\" target: \"x\" }"));
  EXPECT_EQ(s.depth["x"], 0);
  EXPECT_EQ(s.depth["y"], 1);
}

// The edge to lo is written before the edge to hi, so the order in the text cannot be what makes
// hi the first child visited.
TEST(Levels, DepthFirstVisitsChildrenByPriority) {
  // From r, the child of higher priority is visited first and its subtree
  // placed; the other child keeps the depth of its last parent.
  levels_seen s = levels_of(with("dfs", "node: { title: \"r\" } node: { title: \"hi\" }"
                                        " node: { title: \"lo\" } node: { title: \"deep\" }"
                                        " edge: { source: \"r\" target: \"lo\" priority: 1 }"
                                        " edge: { source: \"r\" target: \"hi\" priority: 5 }"
                                        " edge: { source: \"hi\" target: \"deep\" }"
                                        " edge: { source: \"deep\" target: \"lo\" }"));
  EXPECT_EQ(s.depth["r"], 0);
  EXPECT_EQ(s.depth["hi"], 1);
  EXPECT_EQ(s.depth["deep"], 2);
  // One below deep, which is on 2, and not one below r: the edge from r to lo therefore spans
  // three levels.
  EXPECT_EQ(s.depth["lo"], 3);
}

// The edge would span levels 0 and 1; doubling the depths moves b to 2 and frees level 1 for the
// label. The text names no layoutalgorithm, so the default one runs.
TEST(Levels, LateLabelsDoubleTheLevels) {
  levels_seen s = levels_of("graph: { displayedgelabels: yes lateedgelabels: yes"
                            " node: { title: \"a\" } node: { title: \"b\" }"
                            " edge: { source: \"a\" target: \"b\" label: \"x\" } }");
  EXPECT_EQ(s.depth["a"], 0);
  EXPECT_EQ(s.depth["b"], 2);
  EXPECT_EQ(s.last_level, 2);
  EXPECT_EQ(s.counts, std::vector<int>({1, 1, 1})); // the label node on level 1
}

TEST(Levels, ASourceWithASelfLoopMovesUpOnlyWhenNothingElseIsAbove) {
  levels_seen alone = levels_of(with("normal", "node: { title: \"s\" }"
                                               " edge: { source: \"s\" target: \"s\" }"));
  EXPECT_EQ(alone.depth["s"], 0);
  EXPECT_EQ(alone.last_level, 1); // the loop's two dummy nodes
  // Here t takes level 0, so s has something above it and stays on level 1 instead of moving up as
  // it does alone.
  levels_seen beside = levels_of(with("normal", "node: { title: \"s\" } node: { title: \"t\" }"
                                                " edge: { source: \"s\" target: \"s\" }"));
  EXPECT_EQ(beside.depth["t"], 0);
  EXPECT_EQ(beside.depth["s"], 1);
}

TEST(Levels, ANearEdgeGroupHasOneLeader) {
  levels_seen s = levels_of(with("normal", "node: { title: \"a\" } node: { title: \"b\" }"
                                           " node: { title: \"c\" } node: { title: \"d\" }"
                                           " edge: { source: \"a\" target: \"c\" }"
                                           " edge: { source: \"b\" target: \"d\" }"
                                           " nearedge: { source: \"a\" target: \"b\" }"));
  EXPECT_EQ(s.depth["a"], s.depth["b"]);
  // The whole string is compared, so b must not be listed as a second leader of the level. The
  // space at the end comes from the way levels_of joins the names.
  EXPECT_EQ(s.leaders[0], "a ");
}

TEST(Levels, ALeaderCarriesTheEdgesOfItsGroup) {
  loaded l(with("normal", "node: { title: \"a\" } node: { title: \"b\" } node: { title: \"c\" }"
                          " node: { title: \"d\" } edge: { source: \"a\" target: \"c\" }"
                          " edge: { source: \"b\" target: \"d\" }"
                          " nearedge: { source: \"a\" target: \"b\" }"));
  ASSERT_TRUE(l.ok);
  checked_run run;
  run.inspect = [&](plexa_context *ctx, int stage, plexa_node *) {
    if (stage != PLEXA_STAGE_LEVELS)
      return;
    plexa_node *a = find_node(ctx, "a");
    // One edge is a's own (to c) and one is b's (to d), counted at a because a leads the group.
    EXPECT_EQ(a->out_degree, 2);
    // No node has more than one ordinary outgoing edge by itself, so a maximum of 2 shows that it
    // is taken after the group's edges are gathered at the leader.
    EXPECT_EQ(ctx->max_out_degree, 2);
    int own = 0;
    // save_succ keeps the list a had before the gathering, so it still holds just the edge to c.
    for (plexa_adjacency_edge *c = a->save_succ; c; c = c->next)
      own++;
    EXPECT_EQ(own, 1);
    // Edges taken over from the group must look like the leader's own: code that walks succ can
    // rely on start being the node whose list it is.
    for (plexa_adjacency_edge *c = a->succ; c; c = c->next)
      EXPECT_EQ(c->edge->start, a);
  };
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
}

TEST(Levels, GivenLevelsFarApartAndBelowZeroStayInOrder) {
  // Given levels below -1 count as 0; levels far beyond the node count are
  // brought together in their order, so that the level table stays small.
  for (const char *algorithm : {"normal", "minbackward", "dfs"}) {
    levels_seen s = levels_of(with(algorithm, "node: { title: \"neg\" level: -7 }"
                                              " node: { title: \"mid\" level: 2000000000 }"
                                              " node: { title: \"low\" level: 5 }"
                                              " node: { title: \"free\" }"
                                              " edge: { source: \"low\" target: \"free\" }"));
    EXPECT_EQ(s.depth["neg"], 0) << algorithm;
    // Only the order is checked, as the exact depths may differ between the algorithms. The edge
    // likewise asks only that free comes after low, which has a given level.
    EXPECT_LT(s.depth["low"], s.depth["mid"]) << algorithm;
    EXPECT_LT(s.depth["low"], s.depth["free"]) << algorithm;
    // Four nodes need few levels; without bringing the levels together, mid alone would stretch
    // the table to two thousand million entries.
    EXPECT_LE(s.last_level, 4) << algorithm;
  }
  // The graph's own levels are left as given.
  loaded l(with("normal", "node: { title: \"x\" level: -7 } node: { title: \"y\" level: 2000000000 }"));
  checked_run run;
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  // The phase writes its result to depth, so the level fields must still hold the given numbers
  // after the layout, both the negative and the huge one.
  EXPECT_EQ(find_node(l.ctx, "x")->level, -7);
  EXPECT_EQ(find_node(l.ctx, "y")->level, 2000000000);
}

TEST(Levels, CompactionNumbersTheUsedLevelsInOrder) {
  // Given levels close together, and one far beyond the node count (within
  // the range the levels keep as they are): the levels without a node go.
  struct row {
    // The level given to c; a and d have 3 and b has 5 in every row. mid_depth is then the depth
    // expected for b and far_depth the one for c.
    int far_level;
    int mid_depth, far_depth, last_level;
  };
  // With 9 the used levels 3, 5, 9 become 0, 1, 2, and 100000 gives the same, since the size of a
  // gap does not count. With 5, c shares b's level, so only 3 and 5 remain and become 0 and 1.
  for (const row &r : {row{9, 1, 2, 2}, row{100000, 1, 2, 2}, row{5, 1, 1, 1}}) {
    levels_seen s = levels_of(with("normal", "node: { title: \"a\" level: 3 }"
                                             " node: { title: \"b\" level: 5 }"
                                             " node: { title: \"c\" level: " +
                                                 std::to_string(r.far_level) +
                                                 " } node: { title: \"d\" level: 3 }"));
    EXPECT_EQ(s.depth["a"], 0) << r.far_level;
    EXPECT_EQ(s.depth["d"], 0) << r.far_level;
    EXPECT_EQ(s.depth["b"], r.mid_depth) << r.far_level;
    EXPECT_EQ(s.depth["c"], r.far_depth) << r.far_level;
    EXPECT_EQ(s.last_level, r.last_level) << r.far_level;
    // levels_of appends one count per level, so this also shows that the top graph was inspected
    // exactly once.
    EXPECT_EQ(s.counts.size(), static_cast<size_t>(r.last_level + 1)) << r.far_level;
  }
}

TEST(Levels, AllAlgorithmsGiveTheSameResultTwice) {
  // Two cycles, a-b-c and a-d-c, share the edge from c to a, so each algorithm has a choice of
  // where to break them.
  const std::string body = "node: { title: \"a\" } node: { title: \"b\" } node: { title: \"c\" }"
                           " node: { title: \"d\" } edge: { source: \"a\" target: \"b\" }"
                           " edge: { source: \"b\" target: \"c\" } edge: { source: \"c\" target: \"a\" }"
                           " edge: { source: \"a\" target: \"d\" } edge: { source: \"d\" target: \"c\" }";
  for (const char *algorithm : {"normal", "minbackward", "dfs", "maxdegree", "maxindegree",
                                "maxoutdegree", "mindepthslow", "mindepth", "mindegree",
                                "minindegree", "minoutdegree", "maxdepthslow", "maxdepth"}) {
    // Each call loads the text anew, so a difference would come from state kept between layouts or
    // from an order that is not fixed, such as one by address.
    levels_seen first = levels_of(with(algorithm, body));
    levels_seen second = levels_of(with(algorithm, body));
    EXPECT_EQ(first.depth, second.depth) << algorithm;
  }
}

} // namespace
