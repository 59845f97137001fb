// The visible graph: substitution edges, edges to open subgraphs, label
// nodes, located graphs, hidden singles, node order by algorithm, and
// self-loops that stay visible over relayouts. The fixtures' golden dumps
// (layout_cli_test) show folded subgraphs, hidden classes, label nodes and
// double edges as a whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdl/services.h"
#include "layout/fold_requests.h"
#include "layout/visible_graph.h"
#include "layout_test_util.h"

namespace {

using plexa_layout_test::checked_run;
using plexa_layout_test::find_node;
using plexa_layout_test::layout_checked;
using plexa_layout_test::loaded;
using plexa_layout_test::title;

// Lays the top graph out to the visible graph and calls look with it.
template <typename F> void at_visible_graph(const std::string &gdl, F look) {
  // The assertions here return from this helper alone, so a calling test goes on after a failed
  // load, without look having run.
  loaded l(gdl);
  ASSERT_TRUE(l.ok) << gdl;
  checked_run run;
  // Shows that the callback was reached. Without it, a layout that never reported the stage would
  // pass with none of the expectations in look checked.
  bool seen = false;
  run.inspect = [&](plexa_context *ctx, int stage, plexa_node *summary) {
    // A stage can also be reported with a summary node; those calls are skipped, so that look gets
    // the top graph only.
    if (stage == PLEXA_STAGE_VISIBLE && !summary) {
      look(ctx);
      seen = true;
    }
  };
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_VISIBLE, &run), 1);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
  EXPECT_TRUE(seen);
}

// Keeps the order of the adjacency list. The edges still belong to the graph, so the pointers are
// for use inside the callback, not after the context is gone.
std::vector<plexa_edge *> successors(const plexa_node *n) {
  std::vector<plexa_edge *> out;
  for (const plexa_adjacency_edge *c = n->succ; c; c = c->next)
    out.push_back(c->edge);
  return out;
}

// Both edges end inside F, so they become one edge from a to F. It carries the second edge's
// colour, not the first one's #101010, and a thickness of 4 rather than the 1 written in the text.
TEST(VisibleGraph, EdgesIntoAFoldedSubgraphShareOneSubstitutionEdge) {
  at_visible_graph("graph: { node: { title: \"a\" }"
                   " graph: { title: \"F\" status: folded node: { title: \"f1\" }"
                   "  node: { title: \"f2\" } edge: { source: \"f1\" target: \"f2\" } }"
                   " edge: { source: \"a\" target: \"f1\" color: #101010 }"
                   " edge: { source: \"a\" target: \"f2\" color: #e0e0e0 thickness: 1 } }",
                   [](plexa_context *ctx) {
                     plexa_node *a = find_node(ctx, "a");
                     std::vector<plexa_edge *> out = successors(a);
                     ASSERT_EQ(out.size(), 1u);
                     plexa_edge *d = out[0];
                     EXPECT_STREQ(title(d->end), "F");
                     EXPECT_STREQ(d->label, "...");
                     EXPECT_EQ(d->thickness, 4);
                     EXPECT_EQ(d->color, plexa_color_rgb(0xe0, 0xe0, 0xe0));
                     // The edge inside F is not part of the graph.
                     EXPECT_EQ(find_node(ctx, "f1"), nullptr);
                     // The edge from f1 to f2 has both ends in F. It must vanish, not turn into a
                     // self-loop of F.
                     EXPECT_EQ(successors(d->end).size(), 0u);
                   });
}

TEST(VisibleGraph, AnEdgeToAnOpenSubgraphAttachesToItsFirstMember) {
  at_visible_graph("graph: { node: { title: \"a\" }"
                   " graph: { title: \"U\" node: { title: \"u1\" } node: { title: \"u2\" } }"
                   " edge: { source: \"a\" target: \"U\" } }",
                   [](plexa_context *ctx) {
                     // U is open, so it has no node of its own to end at; the edge goes to u1, the
                     // member declared first.
                     std::vector<plexa_edge *> out = successors(find_node(ctx, "a"));
                     ASSERT_EQ(out.size(), 1u);
                     EXPECT_STREQ(title(out[0]->end), "u1");
                   });
}

TEST(VisibleGraph, LabelledEdgesRunThroughLabelNodesSizedToTheLabel) {
  at_visible_graph(
      "graph: { displayedgelabels: yes node: { title: \"a\" } node: { title: \"b\" }"
      " edge: { source: \"a\" target: \"b\" label: \"abc\" backarrowstyle: line } }",
      [](plexa_context *ctx) {
        // The single labelled edge is split in two, from a to the label node and from there to b.
        ASSERT_EQ(plexa_layout_test::count_list(ctx->layout_nodes), 1);
        plexa_node *l = ctx->layout_nodes;
        EXPECT_TRUE(l->label_node);
        int w = 0, h = 0;
        // The expected size is measured in the same context as the layout, so the test holds no
        // font measures of its own.
        measure_label(ctx, "abc", nullptr, &w, &h, 1);
        EXPECT_EQ(l->width, w);
        EXPECT_EQ(l->height, h);
        std::vector<plexa_edge *> first = successors(find_node(ctx, "a"));
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0]->end, l);
        // Index 0 is the arrowhead at the target, index 1 the one at the source. Each half keeps
        // only the head at its real node: the line style at a, the solid one at b. The ends that
        // meet the label node have none.
        EXPECT_EQ(first[0]->arrow_style[0], 0);
        EXPECT_EQ(first[0]->arrow_style[1], PLEXA_ARROW_LINE);
        // The label now belongs to the label node; left on the edge too, it would be there twice.
        EXPECT_EQ(first[0]->label, nullptr);
        std::vector<plexa_edge *> second = successors(l);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_STREQ(title(second[0]->end), "b");
        EXPECT_EQ(second[0]->arrow_style[0], PLEXA_ARROW_SOLID);
        EXPECT_EQ(second[0]->arrow_style[1], 0);
      });
}

TEST(VisibleGraph, LocatedGraphsGetNoLabelNodes) {
  loaded l("graph: { displayedgelabels: yes node: { title: \"a\" loc: { x: 10 y: 20 } }"
           " node: { title: \"b\" loc: { x: 50 y: 90 } }"
           " edge: { source: \"a\" target: \"b\" label: \"x\" } }");
  ASSERT_TRUE(l.ok);
  // The same context is laid out twice, so the second round shows that the first neither moved the
  // nodes nor lost the located state.
  for (int round = 0; round < 2; round++) {
    checked_run run;
    // Start values that no expectation accepts, so a stage that is never reported fails the test.
    int labels = -1, located = -1;
    run.inspect = [&](plexa_context *ctx, int stage, plexa_node *) {
      if (stage == PLEXA_STAGE_VISIBLE) {
        labels = plexa_layout_test::count_list(ctx->layout_nodes);
        located = ctx->top_graph->nodes_located;
        EXPECT_EQ(find_node(ctx, "a")->x_loc, 10);
        EXPECT_EQ(find_node(ctx, "b")->y_loc, 90);
      }
    };
    ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_VISIBLE, &run), 1);
    EXPECT_EQ(labels, 0) << round;
    EXPECT_EQ(located, 1) << round;
    EXPECT_EQ(l.ctx->top_graph->dirty_edge_labels, 1u) << round;
  }
}

TEST(VisibleGraph, AnEmptyGraphCountsAsLocated) {
  at_visible_graph("graph: { title: \"empty\" }", [](plexa_context *ctx) {
    EXPECT_EQ(ctx->node_list, nullptr);
    // No node lacks a position, so the condition holds for an empty list.
    EXPECT_EQ(ctx->top_graph->nodes_located, 1u);
  });
}

// The node has no edge and would count as a single, but it is the whole graph, so hiding it would
// leave nothing to show.
TEST(VisibleGraph, HideSinglesLeavesASingleNodeAlone) {
  at_visible_graph("graph: { hidesingles: yes node: { title: \"only\" } }", [](plexa_context *ctx) {
    EXPECT_NE(find_node(ctx, "only"), nullptr);
    EXPECT_EQ(ctx->hidden_nodes, nullptr);
  });
}

// Node order: maxdegree puts the nodes of highest degree last, mindegree
// first; normal keeps creation order.
TEST(VisibleGraph, TheLayoutAlgorithmOrdersTheNodes) {
  // The hub has degree 3, two edges out and one in; x, y and z have degree 1 each. By outgoing
  // edges alone the hub has 2, z has 1, and x and y have none. The text also closes the graph that
  // order opens.
  const std::string body = " node: { title: \"hub\" } node: { title: \"x\" } node: { title: \"y\" }"
                           " node: { title: \"z\" } edge: { source: \"hub\" target: \"x\" }"
                           " edge: { source: \"hub\" target: \"y\" }"
                           " edge: { source: \"z\" target: \"hub\" } }";
  // Each title is followed by a space, the last one too, which is why the expected strings end in
  // one.
  auto order = [&](const char *algorithm) {
    std::string titles;
    at_visible_graph(std::string("graph: { layoutalgorithm: ") + algorithm + body,
                     [&](plexa_context *ctx) {
                       for (plexa_node *n = ctx->node_list; n; n = n->next)
                         titles += std::string(title(n)) + " ";
                     });
    return titles;
  };
  EXPECT_EQ(order("normal"), "hub x y z ");
  EXPECT_EQ(order("maxdegree"), "x y z hub ");
  // Equal to the normal order because the hub is created first; the three nodes of equal degree
  // keep their creation order.
  EXPECT_EQ(order("mindegree"), "hub x y z ");
  // Here z moves ahead of x and y, as its edge to the hub is an outgoing one.
  EXPECT_EQ(order("minoutdegree"), "hub z x y ");
}

// A visible node's self-loop stays in the visible graph at every relayout
// (splitting takes the loop out of the adjacency lists each time).
TEST(VisibleGraph, SelfLoopsStayVisibleOverRelayouts) {
  loaded l("graph: { node: { title: \"a\" } node: { title: \"b\" }"
           " edge: { source: \"a\" target: \"a\" } edge: { source: \"a\" target: \"b\" } }");
  ASSERT_TRUE(l.ok);
  for (int round = 0; round < 3; round++) {
    checked_run run;
    int loops = -1;
    run.inspect = [&](plexa_context *ctx, int stage, plexa_node *) {
      if (stage != PLEXA_STAGE_VISIBLE)
        return;
      loops = 0;
      for (plexa_edge *e : successors(find_node(ctx, "a")))
        loops += e->end == e->start;
    };
    // The run goes on beyond the stage that is inspected, so the next round starts from a graph
    // the later steps have already worked on.
    ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
    EXPECT_TRUE(run.failure.empty()) << run.failure;
    EXPECT_EQ(loops, 1) << "round " << round;
  }
}

// The substitution pointer of an edge does not survive into the next layout,
// where the edge it named is gone: folding a subgraph around both ends leaves
// the edge out of the graph, and the back-edge step must not follow the old
// pointer to a recycled edge.
TEST(VisibleGraph, SubstitutionPointersAreClearedForTheNextLayout) {
  // In the first layout G is open and F folded, so the back edge from f1 to a needs a substitute
  // that starts at F. Once G is folded too, both of its ends lie inside G and no substitute is
  // made.
  loaded l("graph: { node: { title: \"top\" }"
           " graph: { title: \"G\" node: { title: \"a\" }"
           "  graph: { title: \"F\" status: folded node: { title: \"f1\" } } }"
           " edge: { source: \"top\" target: \"a\" }"
           " backedge: { source: \"f1\" target: \"a\" } }");
  ASSERT_TRUE(l.ok);
  checked_run first;
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &first), 1);
  plexa_edge *back = nullptr;
  // The text has one back edge, so the search finds exactly that one. The pointer is used again
  // after the second layout: the edge itself lives on, only its substitute goes.
  for (int i = 0; i < plexa_vedge_tp_size(l.ctx->edges); i++)
    if (plexa_vedge_tp_get(l.ctx->edges, i)->is_back_edge)
      back = plexa_vedge_tp_get(l.ctx->edges, i);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->substitution_edge, nullptr);
  plexa_node *g = nullptr;
  // An open subgraph is not in the node list; its node is kept among the detached ones.
  for (plexa_node *n = l.ctx->detached_subgraphs; n; n = n->next)
    if (!std::strcmp(title(n), "G"))
      g = n;
  ASSERT_NE(g, nullptr);
  // The request only prepares the fold; the layout below carries it out.
  ASSERT_EQ(plexa_request_fold(g, l.ctx), 1);
  checked_run again;
  again.inspect = [&](plexa_context *, int stage, plexa_node *summary) {
    // Checked at the visible graph, before the run goes on to the levels, since the pointer has to
    // be cleared by then.
    if (stage == PLEXA_STAGE_VISIBLE && !summary) {
      EXPECT_EQ(back->substitution_edge, nullptr);
    }
  };
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &again), 1);
  EXPECT_TRUE(again.failure.empty()) << again.failure;
  EXPECT_EQ(back->edge_type, 'U');
}

// Every node's successors at the visible graph: the place of each end among
// all nodes (label nodes included), and the edge's colour and label.
std::vector<std::vector<long long>> successor_lists(const std::string &gdl) {
  // One list for each node, with three numbers per edge: the end's place, the colour, and 1 or 0
  // for having a label. Places stand in for pointers because every call loads the text anew, and
  // addresses from two loads cannot be compared.
  std::vector<std::vector<long long>> lists;
  at_visible_graph(gdl, [&](plexa_context *ctx) {
    std::vector<plexa_node *> all;
    for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
      for (plexa_node *v = list; v; v = v->next)
        all.push_back(v);
    auto place = [&](const plexa_node *v) {
      for (size_t i = 0; i < all.size(); i++)
        if (all[i] == v)
          return static_cast<long long>(i);
      // An end that is in none of the three lists shows as -1.
      return -1LL;
    };
    for (plexa_node *v : all) {
      std::vector<long long> l;
      for (plexa_adjacency_edge *c = v->succ; c; c = c->next)
        l.insert(l.end(), {place(c->edge->end), c->edge->color, c->edge->label != nullptr});
      lists.push_back(l);
    }
  });
  return lists;
}

TEST(VisibleGraph, PortSharingSplitsAHubsParallelEdgesAsByWalkingItsList) {
  // Hubs calling a few or many targets several times, with self-loops and
  // labels between them; the last edge to each end stays whole.
  for (unsigned seed = 1; seed <= 6; seed++) {
    std::string gdl = "graph: { portsharing: yes";
    for (int i = 0; i < 12; i++)
      gdl += " node: { title: \"t" + std::to_string(i) + "\" }";
    gdl += " node: { title: \"h\" } node: { title: \"g\" }";
    // A small generator with a fixed seed and unsigned wrap-around, so the seed named in a failure
    // gives the same sequence again. The low 16 bits are dropped because they vary least in such a
    // generator.
    unsigned r = seed;
    auto next = [&](unsigned n) {
      r = r * 1103515245u + 12345u;
      return (r >> 16) % n;
    };
    for (int k = 0; k < 70; k++) {
      const std::string hub = next(3) == 0 ? "g" : "h";
      // Seeds 1 and 2 draw from t0 to t3 only, which piles up many parallel edges. The others draw
      // 0 to 12, where 12 stands for the hub itself and makes a self-loop.
      const int pick = static_cast<int>(next(seed <= 2 ? 4 : 13));
      const std::string t = pick == 12 ? hub : "t" + std::to_string(pick);
      gdl += " edge: { source: \"" + hub + "\" target: \"" + t + "\" color: " +
             std::to_string(next(4)) + (next(5) == 0 ? " label: \"l\"" : "") + " }";
    }
    gdl += " }";
    // The switch is global. It is set before each layout and left at 1, so the layouts that follow
    // use the grouped way.
    plexa_parallel_ends_grouped(0);
    const auto walked = successor_lists(gdl);
    plexa_parallel_ends_grouped(1);
    const auto grouped = successor_lists(gdl);
    EXPECT_EQ(grouped, walked) << "seed " << seed;
    std::string off = gdl;
    // 16 is the length of the text replaced; the first match is the setting at the head of the
    // graph.
    off.replace(off.find("portsharing: yes"), 16, "portsharing: no");
    // Without port sharing the result must differ. Otherwise the two ways could agree merely
    // because no edge was split.
    EXPECT_NE(successor_lists(off), walked) << "seed " << seed;
  }
}

} // namespace
