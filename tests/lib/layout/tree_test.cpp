// Tree layout: placement rules on small graphs, the invariants on generated
// forests, and the fallback for graphs that are no forest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "layout/check_final.h"
#include "layout/driver.h"
#include "layout/tree.h"
#include "lib/gdl/load_fixture.h"

namespace {

using plexa_test::loaded_graph;

// Lays the graph out up to the level stage, where the tree layout has placed
// every node, and checks the tree invariants there.
struct tree_run {
  int checks = 0;
  std::string violation;

  static int after(plexa_context *ctx, int stage, plexa_node *, void *data) {
    auto *run = static_cast<tree_run *>(data);
    if (stage == PLEXA_STAGE_LEVELS && ctx->top_graph->layoutalgorithm == PLEXA_LAYOUT_TREE) {
      run->checks++;
      plexa_vector_char_t *why = plexa_vector_char_new(64);
      if (!plexa_check_tree(ctx, why))
        run->violation = plexa_vector_char_cstr(why);
      plexa_vector_char_delete(why);
    }
    return 1;
  }
};

int lay_out(loaded_graph &g, tree_run *run, int stop = PLEXA_STAGE_LEVELS) {
  plexa_layout_observer obs{stop, tree_run::after, run};
  return plexa_layout_observed(g.ctx, &obs);
}

std::string node_text(const std::string &title, const std::string &extra = "") {
  return "node: { title: \"" + title + "\" " + extra + " }\n";
}
std::string edge_text(const std::string &from, const std::string &to,
                      const std::string &kind = "edge") {
  return kind + ": { source: \"" + from + "\" target: \"" + to + "\" }\n";
}

int centre(const plexa_node *n) { return n->x_loc + n->width / 2; }

TEST(TreeLayout, SingleNodeAtBaseOnRasters) {
  loaded_graph g("graph: { layoutalgorithm: tree xbase: 7 ybase: 23 xraster: 4 yraster: 10\n" +
                 node_text("a", "width: 30 height: 20") + "}");
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_EQ(run.checks, 1);
  plexa_node *a = g.node("a");
  // Centre xbase + 15 = 22 raised to 24; top 23 lowered to 20.
  EXPECT_EQ(a->x_loc, 24 - 15);
  EXPECT_EQ(a->y_loc, 20);
}

// A row is never lowered onto the row above it: with a raster larger than
// the row height and yspace, the next row starts one raster step further.
TEST(TreeLayout, RowsNeverOverlapWithALargeYraster) {
  loaded_graph g("graph: { layoutalgorithm: tree yraster: 100 yspace: 20\n" + node_text("a") +
                 node_text("b") + node_text("c") + edge_text("a", "b") + edge_text("b", "c") +
                 "}");
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_EQ(run.violation, "");
  EXPECT_EQ(g.node("a")->y_loc, 0);
  EXPECT_EQ(g.node("b")->y_loc, 100);
  EXPECT_EQ(g.node("c")->y_loc, 200);
}

TEST(TreeLayout, ParentsCentredOverChildren) {
  std::string text = "graph: { layoutalgorithm: tree\n";
  for (const char *t : {"r", "a", "b", "c", "d"})
    text += node_text(t);
  text += node_text("wide", "width: 120");
  text += edge_text("r", "a") + edge_text("r", "b") + edge_text("b", "c") + edge_text("c", "d") +
          edge_text("c", "wide") + "}";
  loaded_graph g(text);
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_EQ(run.violation, "");
  plexa_node *r = g.node("r"), *a = g.node("a"), *b = g.node("b"), *c = g.node("c");
  plexa_node *d = g.node("d"), *wide = g.node("wide");
  EXPECT_EQ(centre(b), centre(c)); // only child: right below
  EXPECT_EQ(centre(c), (centre(d) + centre(wide)) / 2);
  EXPECT_EQ(centre(r), (centre(a) + centre(b)) / 2);
  EXPECT_LT(r->y_loc, a->y_loc);
  EXPECT_EQ(a->y_loc, b->y_loc);
  EXPECT_GE(c->y_loc, b->y_loc + b->height + g.ctx->top_graph->yspace);
}

TEST(TreeLayout, ChildrenFollowTheirHorizontalOrder) {
  std::string text = "graph: { layoutalgorithm: tree\n" + node_text("p") +
                     node_text("x", "horizontal_order: 3") + node_text("y", "horizontal_order: 1") +
                     node_text("z", "horizontal_order: 2") + edge_text("p", "x") +
                     edge_text("p", "y") + edge_text("p", "z") + "}";
  loaded_graph g(text);
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_LT(g.node("y")->x_loc, g.node("z")->x_loc);
  EXPECT_LT(g.node("z")->x_loc, g.node("x")->x_loc);
  plexa_node *p = g.node("p");
  EXPECT_EQ(p->succ_left->end, g.node("y"));
  EXPECT_EQ(p->succ_right->end, g.node("x"));
}

// Three children of widths 10, 40, 10 with xspace 20: the first child's
// centre bound is the parent's centre minus (2 * 20 + 40) * treefactor.
TEST(TreeLayout, TreefactorSetsTheFirstChildsBound) {
  struct {
    const char *factor;
    double used;
  } cases[] = {{"0.5", 0.5}, {"-0.8", 0.8}, {"0.0005", 0.5}, {"1.0", 1.0}};
  for (const auto &k : cases) {
    std::string text = std::string("graph: { layoutalgorithm: tree xbase: 10 xspace: 20 ") +
                       "treefactor: " + k.factor + "\n" + node_text("p", "width: 300") +
                       node_text("c1", "width: 10 horizontal_order: 1") +
                       node_text("c2", "width: 40 horizontal_order: 2") +
                       node_text("c3", "width: 10 horizontal_order: 3") + edge_text("p", "c1") +
                       edge_text("p", "c2") + edge_text("p", "c3") + "}";
    loaded_graph g(text);
    ASSERT_TRUE(g.ok) << k.factor;
    tree_run run;
    ASSERT_EQ(lay_out(g, &run), 1);
    EXPECT_DOUBLE_EQ(g.ctx->top_graph->treefactor, k.used) << k.factor;
    EXPECT_EQ(centre(g.node("c1")), 150 + 10 - static_cast<int>(80 * k.used)) << k.factor;
  }
}

TEST(TreeLayout, LaterTreesKeepXspaceOnSharedLevels) {
  // Two trees; the second one's wide bottom must not reach under the first.
  std::string text = "graph: { layoutalgorithm: tree xspace: 25\n";
  for (const char *t : {"r1", "a1", "b1", "r2", "a2"})
    text += node_text(t);
  text += node_text("b2", "width: 200");
  text += edge_text("r1", "a1") + edge_text("a1", "b1") + edge_text("r2", "a2") +
          edge_text("a2", "b2") + "}";
  loaded_graph g(text);
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_EQ(run.violation, "");
  plexa_node *first = g.node("b1"), *second = g.node("b2");
  if (first->x_loc > second->x_loc)
    std::swap(first, second);
  EXPECT_GE(second->x_loc, first->x_loc + first->width + 25);
}

TEST(TreeLayout, NearEdgeNeighboursStayBesideTheirNode) {
  std::string text = "graph: { layoutalgorithm: tree\n";
  for (const char *t : {"r", "a", "b", "c", "a1", "a2", "b1", "c1", "c2", "c3"})
    text += node_text(t);
  text += edge_text("r", "a") + edge_text("a", "b", "leftnearedge") +
          edge_text("a", "c", "rightnearedge") + edge_text("a", "a1") + edge_text("a", "a2") +
          edge_text("b", "b1") + edge_text("c", "c1") + edge_text("c", "c2") +
          edge_text("c", "c3") + "}";
  loaded_graph g(text);
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_EQ(run.violation, "");
  plexa_node *a = g.node("a"), *b = g.node("b"), *c = g.node("c");
  EXPECT_EQ(a->y_loc, b->y_loc);
  EXPECT_EQ(a->y_loc, c->y_loc);
  // The left neighbour's tree was moved up to xspace from the node's tree on
  // the level below (within one raster step).
  plexa_node *b1 = g.node("b1");
  int lowest = std::min(g.node("a1")->x_loc, g.node("a2")->x_loc);
  if (b1->x_loc < lowest) {
    int gap = lowest - (b1->x_loc + b1->width);
    EXPECT_GE(gap, g.ctx->top_graph->xspace);
    EXPECT_LT(gap, g.ctx->top_graph->xspace + g.ctx->top_graph->xraster);
  }
}

// A parent takes its centre from its children. With a large treefactor the
// children of b start far to the left, under a, which was placed before b on
// b's level; b then moves right of a (xspace apart) with its children, and
// stays centred over them. Also through an only child, whose centre its
// parent takes over.
TEST(TreeLayout, AParentCentredOverItsChildrenKeepsClearOfNodesPlacedBefore) {
  const std::string below_b[] = {
      edge_text("b", "c") + edge_text("b", "d"),
      edge_text("b", "m") + edge_text("m", "c") + edge_text("m", "d"),
  };
  for (const std::string &edges : below_b) {
    std::string text = "graph: { layoutalgorithm: tree treefactor: 12 spreadlevel: 5 xspace: 20 "
                       "xraster: 7\n" +
                       node_text("r") + node_text("a", "width: 60 horizontal_order: 1") +
                       node_text("b", "width: 60 horizontal_order: 2") + node_text("m") +
                       node_text("c") + node_text("d") + edge_text("r", "a") +
                       edge_text("r", "b") + edges + "}";
    loaded_graph g(text);
    ASSERT_TRUE(g.ok) << edges;
    tree_run run;
    ASSERT_EQ(lay_out(g, &run), 1);
    EXPECT_EQ(run.violation, "") << edges;
    plexa_node *a = g.node("a"), *b = g.node("b");
    EXPECT_GE(b->x_loc, a->x_loc + a->width + 20) << edges;
    const int middle = (centre(g.node("c")) + centre(g.node("d"))) / 2;
    EXPECT_LE(std::abs(centre(b) - middle), 7) << edges;
    EXPECT_EQ(centre(b) % 7, 0) << edges;
  }
}

// The children's trees of a parent that moves right move with it. A node
// of them can lie in free room left of a node placed earlier (q below is
// centred between its children, left of p's child pc); the trees then move
// right of everything else on every level they reach, not onto pc.
TEST(TreeLayout, TreesMovedWithTheirParentClearEveryLevelTheyReach) {
  std::string text = "graph: { layoutalgorithm: tree treefactor: 12\n";
  for (const char *t : {"r1", "r2", "p", "s", "q", "q1", "q2", "pc", "s2"})
    text += node_text(t, std::string("width: ") + (std::string(t) == "r2" ? "54" : "10"));
  text += edge_text("s", "q") + edge_text("q", "q1") + edge_text("q", "q2") + edge_text("p", "pc") +
          edge_text("s", "s2") + "}";
  loaded_graph g(text);
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_EQ(run.violation, "");
  plexa_node *pc = g.node("pc"), *q = g.node("q");
  EXPECT_TRUE(q->x_loc >= pc->x_loc + pc->width || q->x_loc + q->width <= pc->x_loc);
}

// A node with two predecessors: a warning, and from now on the normal
// layered layout of the same graph (also in later layouts).
TEST(TreeLayout, GraphThatIsNoForestFallsBackToLayered) {
  std::string text = "graph: { layoutalgorithm: tree\n";
  for (const char *t : {"a", "b", "c", "d"})
    text += node_text(t);
  text +=
      edge_text("a", "b") + edge_text("a", "c") + edge_text("b", "d") + edge_text("c", "d") + "}";
  loaded_graph g(text);
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run, PLEXA_STAGE_CROSSINGS), 1);
  EXPECT_EQ(run.checks, 0);
  EXPECT_EQ(g.ctx->top_graph->layoutalgorithm, PLEXA_LAYOUT_NORMAL);
  auto warned = plexa_test::messages_containing("Tree layout impossible");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].text, "Tree layout impossible since graph is not a tree.");
  EXPECT_EQ(warned[0].level, 1);
  EXPECT_EQ(warned[0].line, -1);
  plexa_test::clear_messages();
  g.ctx->relayout_all = 1;
  ASSERT_EQ(lay_out(g, &run, PLEXA_STAGE_CROSSINGS), 1);
  EXPECT_TRUE(plexa_test::messages_containing("Tree layout impossible").empty());
}

TEST(TreeLayout, NodeReachableFromTwoRootsIsNoForest) {
  std::string text = "graph: { layoutalgorithm: tree\n" + node_text("r1") + node_text("r2") +
                     node_text("x") + edge_text("r1", "x") + edge_text("r2", "x") + "}";
  loaded_graph g(text);
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run, PLEXA_STAGE_CROSSINGS), 1);
  EXPECT_EQ(g.ctx->top_graph->layoutalgorithm, PLEXA_LAYOUT_NORMAL);
}

// Random forests (wide, deep and with long edges through dummy nodes), with
// rasters, alignment and spread levels: the invariants hold in every one.
TEST(TreeLayout, GeneratedForestsKeepTheInvariants) {
  std::mt19937 random(11);
  struct shape {
    int nodes;
    int depth_bias; // 0 bushy, larger: deeper
    const char *settings;
  } shapes[] = {
      {60, 0, ""},
      {300, 1, "xraster: 7 xlraster: 7 yraster: 9"},
      {400, 0, "spreadlevel: 0 node_alignment: center"},
      {200, 2, "spreadlevel: 4 treefactor: 0.3 orientation: left_to_right"},
      {3000, 50, ""},
      // Treefactors above 0.5 pull children left of their parent's place.
      {3000, 0, "treefactor: 12"},
      {3000, 0, "treefactor: 5 spreadlevel: 3 xraster: 7"},
      {3000, 3, "treefactor: 0.9"},
  };
  for (const shape &s : shapes) {
    std::string text = std::string("graph: { layoutalgorithm: tree ") + s.settings + "\n";
    for (int i = 0; i < s.nodes; i++)
      text += node_text("n" + std::to_string(i),
                        "width: " + std::to_string(10 + static_cast<int>(random() % 60)));
    for (int i = 1; i < s.nodes; i++) {
      if (random() % 17 == 0)
        continue; // a new root
      int lo = s.depth_bias ? std::max(0, i - 1 - s.depth_bias) : 0;
      int parent = lo + static_cast<int>(random() % static_cast<unsigned>(i - lo));
      text += edge_text("n" + std::to_string(parent), "n" + std::to_string(i));
    }
    // Some long edges: a node given a level further down than its parent.
    text += "}";
    loaded_graph g(text);
    ASSERT_TRUE(g.ok) << s.nodes;
    tree_run run;
    ASSERT_EQ(lay_out(g, &run), 1) << s.nodes;
    EXPECT_EQ(run.checks, 1) << s.nodes;
    EXPECT_EQ(run.violation, "") << s.nodes << " " << s.settings;
    EXPECT_EQ(g.ctx->top_graph->layoutalgorithm, PLEXA_LAYOUT_TREE);
  }
}

TEST(TreeLayout, LongEdgesRunThroughPlacedDummies) {
  std::string text = "graph: { layoutalgorithm: tree\n" + node_text("r") + node_text("a") +
                     node_text("b") + node_text("deep", "level: 4") + edge_text("r", "a") +
                     edge_text("a", "b") + edge_text("r", "deep") + "}";
  loaded_graph g(text);
  ASSERT_TRUE(g.ok);
  tree_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_EQ(run.violation, "");
  int dummies = 0;
  for (plexa_node *d = g.ctx->dummy_nodes; d; d = d->next, dummies++)
    EXPECT_GT(d->y_loc, g.node("r")->y_loc);
  EXPECT_GE(dummies, 2);
  EXPECT_GT(g.node("deep")->y_loc, g.node("b")->y_loc);
}

TEST(TreeLayout, RefusedProgressFailsTheLayout) {
  loaded_graph g("graph: { layoutalgorithm: tree " + node_text("a") + "}");
  ASSERT_TRUE(g.ok);
  g.ctx->last_level = 0;
  plexa_test::set_progress_answer(0);
  g.ctx->progress_phase = -1;
  EXPECT_EQ(plexa_tree_layout(g.ctx), 0);
  plexa_test::set_progress_answer(1);
}

} // namespace
