// Level preparation: back edges, anchor nodes, near edges and their
// warnings, and how splitting turns edges between nodes of one level into
// near-edge connections or detours.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/level_prep.h"
#include "layout_test_util.h"

namespace {

using plexa_layout_test::checked_run;
using plexa_layout_test::find_node;
using plexa_layout_test::layout_checked;
using plexa_layout_test::loaded;
using plexa_layout_test::title;

// Runs the level phase with `before` called on the top graph's visible graph
// (to set up what the GDL text cannot) and `after` on its levels.
template <typename Before, typename After>
void level_phase(const std::string &gdl, Before before, After after) {
  loaded l(gdl);
  ASSERT_TRUE(l.ok) << gdl;
  checked_run run;
  run.inspect = [&](plexa_context *ctx, int stage, plexa_node *summary) {
    if (summary)
      return;
    if (stage == PLEXA_STAGE_VISIBLE)
      before(ctx);
    if (stage == PLEXA_STAGE_LEVELS)
      after(ctx);
  };
  plexa_test::clear_messages();
  ASSERT_EQ(layout_checked(l.ctx, PLEXA_STAGE_LEVELS, &run), 1);
  EXPECT_TRUE(run.failure.empty()) << run.failure;
}

void nothing(plexa_context *) {}

bool joined(const plexa_node *a, const plexa_node *b) {
  return a->connection && (a->connection->left_node == b || a->connection->right_node == b);
}

TEST(LevelPrep, BackEdgesAreReversedThroughTheirSubstitution) {
  level_phase("graph: { node: { title: \"a\" } node: { title: \"b\" }"
              " backedge: { source: \"a\" target: \"b\" } }",
              nothing, [](plexa_context *ctx) {
                // The back edge points up: b above a.
                EXPECT_LT(find_node(ctx, "b")->depth, find_node(ctx, "a")->depth);
              });
  level_phase("graph: { node: { title: \"a\" }"
              " graph: { title: \"F\" status: folded node: { title: \"f\" } }"
              " backedge: { source: \"a\" target: \"f\" } }",
              nothing, [](plexa_context *ctx) {
                // The substitution edge a -> F stands for the back edge.
                EXPECT_LT(find_node(ctx, "F")->depth, find_node(ctx, "a")->depth);
              });
  // A back edge inside a folded subgraph has nothing to stand for it.
  level_phase("graph: { node: { title: \"a\" } edge: { source: \"a\" target: \"f\" }"
              " graph: { title: \"F\" status: folded node: { title: \"f\" } node: { title: \"g\" }"
              "  backedge: { source: \"f\" target: \"g\" } } }",
              nothing, [](plexa_context *ctx) {
                EXPECT_LT(find_node(ctx, "a")->depth, find_node(ctx, "F")->depth);
              });
}

TEST(LevelPrep, ALabelledBackEdgeIsReversedHalfByHalf) {
  level_phase("graph: { displayedgelabels: yes node: { title: \"a\" } node: { title: \"b\" }"
              " backedge: { source: \"a\" target: \"b\" label: \"back\" } }",
              nothing, [](plexa_context *ctx) {
                plexa_node *l = ctx->layout_nodes;
                ASSERT_NE(l, nullptr);
                plexa_node *a = find_node(ctx, "a"), *b = find_node(ctx, "b");
                // b above the label node above a.
                EXPECT_LT(b->depth, l->depth);
                EXPECT_LT(l->depth, a->depth);
              });
}

TEST(LevelPrep, AnchorNodesTakeOneSlotPerSide) {
  // Anchored edges of three sides from one node: a plain and a left anchor
  // share the left anchor node, the right anchor gets a second one in the
  // right slot, a second right anchor reuses it.
  level_phase("graph: { node: { title: \"s\" } node: { title: \"t1\" } node: { title: \"t2\" }"
              " node: { title: \"t3\" } node: { title: \"t4\" }"
              " edge: { source: \"s\" target: \"t1\" anchor: 1 }"
              " edge: { source: \"s\" target: \"t2\" leftanchor: 2 }"
              " edge: { source: \"s\" target: \"t3\" rightanchor: 3 }"
              " edge: { source: \"s\" target: \"t4\" rightanchor: 4 } }",
              nothing, [](plexa_context *ctx) {
                plexa_node *s = find_node(ctx, "s");
                ASSERT_NE(s->connection, nullptr);
                plexa_node *left = s->connection->left_node, *right = s->connection->right_node;
                ASSERT_NE(left, nullptr);
                ASSERT_NE(right, nullptr);
                EXPECT_TRUE(left->anchor_dummy);
                EXPECT_TRUE(right->anchor_dummy);
                EXPECT_EQ(s->connection->right_side, 2);
                EXPECT_EQ(left->depth, s->depth);
                EXPECT_EQ(right->depth, s->depth);
                int anchors = 0;
                for (plexa_node *d = ctx->dummy_nodes; d; d = d->next)
                  anchors += d->anchor_dummy;
                EXPECT_EQ(anchors, 2);
              });
}

TEST(LevelPrep, AnchoredEdgesTurnSidewaysGraphsUpright) {
  level_phase("graph: { orientation: lefttoright node: { title: \"s\" } node: { title: \"t\" }"
              " node: { title: \"u\" } edge: { source: \"s\" target: \"t\" anchor: 1 }"
              " edge: { source: \"s\" target: \"u\" anchor: 2 } }",
              nothing, [](plexa_context *ctx) {
                EXPECT_EQ(ctx->top_graph->orientation, PLEXA_ORIENT_TOP_TO_BOTTOM);
              });
  EXPECT_EQ(plexa_test::messages_containing(
                "Left/right edge orientation ignored, because of 'anchor' attribute.")
                .size(),
            1u);
}

TEST(LevelPrep, NearEdgesBetweenDifferentGivenLevelsAreIgnored) {
  level_phase("graph: { node: { title: \"e\" } node: { title: \"f\" }"
              " nearedge: { source: \"e\" target: \"f\" } }",
              [](plexa_context *ctx) {
                // Graph building makes the levels agree; here they differ.
                find_node(ctx, "e")->level = 1;
                find_node(ctx, "f")->level = 3;
              },
              [](plexa_context *ctx) {
                EXPECT_FALSE(joined(find_node(ctx, "e"), find_node(ctx, "f")));
              });
  EXPECT_EQ(plexa_test::messages_containing("Nearedge connection ('e' -> 'f') ignored.").size(),
            1u);
}

TEST(LevelPrep, ASecondLeftNearEdgeLosesItsDirection) {
  level_phase("graph: { node: { title: \"a\" } node: { title: \"b\" } node: { title: \"c\" }"
              " leftnearedge: { source: \"a\" target: \"b\" }"
              " leftnearedge: { source: \"a\" target: \"c\" } }",
              nothing, [](plexa_context *ctx) {
                plexa_node *a = find_node(ctx, "a");
                EXPECT_TRUE(joined(a, find_node(ctx, "b")));
                EXPECT_TRUE(joined(a, find_node(ctx, "c")));
                EXPECT_EQ(a->connection->left_side, 1);
                EXPECT_EQ(a->connection->right_side, 0);
              });
  EXPECT_EQ(plexa_test::messages_containing(
                "Direction of nearedge connection ('a' -> 'c') ignored.")
                .size(),
            1u);
}

TEST(LevelPrep, BentNearEdgesBendAtANodeBesideTheirSource) {
  level_phase("graph: { node: { title: \"s\" } node: { title: \"t\" }"
              " bentnearedge: { source: \"s\" target: \"t\" } }",
              nothing, [](plexa_context *ctx) {
                plexa_node *s = find_node(ctx, "s"), *t = find_node(ctx, "t");
                ASSERT_NE(s->connection, nullptr);
                plexa_node *b = s->connection->left_node;
                ASSERT_NE(b, nullptr);
                EXPECT_TRUE(b->bent_near_node);
                EXPECT_EQ(b->depth, s->depth);
                EXPECT_EQ(t->depth, s->depth + 1);
              });
}

TEST(LevelPrep, SameLevelEdgesBecomeNearConnectionsOrDetours) {
  // Given one level, a and b are joined; c and d, whose slots are full,
  // meet through a dummy node on the next level.
  level_phase("graph: { node: { title: \"a\" level: 0 } node: { title: \"b\" level: 0 }"
              " edge: { source: \"a\" target: \"b\" } }",
              nothing, [](plexa_context *ctx) {
                EXPECT_TRUE(joined(find_node(ctx, "a"), find_node(ctx, "b")));
                EXPECT_EQ(ctx->dummy_nodes, nullptr);
              });
  level_phase("graph: { node: { title: \"c\" level: 0 } node: { title: \"d\" level: 0 }"
              " node: { title: \"x\" level: 0 } node: { title: \"y\" level: 0 }"
              " node: { title: \"z\" level: 0 } node: { title: \"w\" level: 0 }"
              " nearedge: { source: \"x\" target: \"c\" } nearedge: { source: \"c\" target: \"y\" }"
              " nearedge: { source: \"z\" target: \"d\" } nearedge: { source: \"d\" target: \"w\" }"
              " edge: { source: \"c\" target: \"d\" } }",
              nothing, [](plexa_context *ctx) {
                EXPECT_FALSE(joined(find_node(ctx, "c"), find_node(ctx, "d")));
                ASSERT_NE(ctx->dummy_nodes, nullptr);
                EXPECT_EQ(ctx->dummy_nodes->depth, 1);
                EXPECT_EQ(ctx->last_level, 1);
              });
}

TEST(LevelPrep, WithoutNearEdgesSameLevelEdgesAlwaysDetour) {
  level_phase("graph: { nearedges: no node: { title: \"a\" level: 0 } node: { title: \"b\" level: 0 }"
              " edge: { source: \"a\" target: \"b\" } nearedge: { source: \"a\" target: \"b\" } }",
              nothing, [](plexa_context *ctx) {
                EXPECT_EQ(find_node(ctx, "a")->connection, nullptr);
                int dummies = plexa_layout_test::count_list(ctx->dummy_nodes);
                EXPECT_EQ(dummies, 2);
              });
}

TEST(LevelPrep, AnEdgeOverFourLevelsGetsThreeDummiesWithTheLabelInTheMiddle) {
  level_phase("graph: { node: { title: \"a\" level: 1 } node: { title: \"b\" level: 5 }"
              " node: { title: \"l0\" level: 0 } node: { title: \"l2\" level: 2 }"
              " node: { title: \"l3\" level: 3 } node: { title: \"l4\" level: 4 }"
              " edge: { source: \"a\" target: \"b\" label: \"mid\" } }",
              nothing, [](plexa_context *ctx) {
                int dummies = plexa_layout_test::count_list(ctx->dummy_nodes);
                EXPECT_EQ(dummies, 3);
                // The label rides on the segment that ends at the second dummy.
                plexa_node *first = find_node(ctx, "a")->succ->edge->end;
                ASSERT_TRUE(first->dummy_node);
                plexa_edge *second_segment = first->succ->edge;
                EXPECT_STREQ(second_segment->label, "mid");
                EXPECT_EQ(second_segment->end->depth, 3);
              });
}

// A node whose long edges are split one after another: its lists end with
// one live segment per edge, in the order of the splits, also where edges
// are turned round first or detour on their level, and no cell of a
// replaced edge stays behind.
TEST(LevelPrep, ManyLongEdgesOfOneNodeLeaveOnlyTheirSegmentsInOrder) {
  std::string gdl = "graph: { node: { title: \"h\" level: 0 } node: { title: \"x\" level: 0 }";
  for (int i = 1; i <= 3; i++)
    gdl += " node: { title: \"c" + std::to_string(i) + "\" level: " + std::to_string(i) + " }";
  // More edges than a replaced edge's cell may stand in from the front of
  // its list to be unlinked at once: the first edges are, the later ones
  // wait for the sweep at the end.
  const int n = 80;
  for (int i = 0; i < n; i++) {
    std::string t = "t" + std::to_string(i);
    gdl += " node: { title: \"" + t + "\" level: 4 } edge: { source: \"h\" target: \"" + t + "\" }";
    // Edges into h from below span four levels after their turn.
    if (i % 7 == 3)
      gdl += " edge: { source: \"" + t + "\" target: \"h\" }";
  }
  gdl += " edge: { source: \"h\" target: \"x\" } }";
  level_phase(gdl, nothing, [&](plexa_context *ctx) {
    for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
      for (plexa_node *v = list; v; v = v->next) {
        for (plexa_adjacency_edge *c = v->succ; c; c = c->next) {
          EXPECT_NE(c->edge->is_invisible, PLEXA_EDGE_NOT_IN_GRAPH) << title(v);
          EXPECT_EQ(c->edge->start, v);
          EXPECT_EQ(c->edge->end->depth, v->depth + 1) << title(v);
        }
        for (plexa_adjacency_edge *c = v->pred; c; c = c->next) {
          EXPECT_NE(c->edge->is_invisible, PLEXA_EDGE_NOT_IN_GRAPH) << title(v);
          EXPECT_EQ(c->edge->end, v) << title(v);
        }
      }
    // h's first segments, front to back. Each split pushes its first segment
    // at the front: h's own edges are split first, from the back of its list
    // (the edges read last) to its front, so their chains run t0 .. t29; the
    // edges from below are turned round and split when the walk reaches
    // level 4 (whose list also holds the nodes read last first), so theirs
    // come before, t3, t10, ...
    std::vector<int> ends;
    for (plexa_adjacency_edge *c = find_node(ctx, "h")->succ; c; c = c->next) {
      plexa_node *v = c->edge->end;
      while (v->dummy_node && v->succ && !v->succ->next)
        v = v->succ->edge->end;
      std::string end = title(v);
      if (!end.empty() && end[0] == 't')
        ends.push_back(std::stoi(end.substr(1)));
    }
    std::vector<int> expected;
    for (int i = 3; i < n; i += 7)
      expected.push_back(i);
    for (int i = 0; i < n; i++)
      expected.push_back(i);
    EXPECT_EQ(ends, expected);
  });
}

// What the level phase leaves of the successor lists: for every node, in
// list order, its successors' ends with the attributes summarising compares,
// ends named by their place in the three node lists.
std::vector<std::vector<long long>> successor_lists(const std::string &gdl) {
  std::vector<std::vector<long long>> lists;
  level_phase(gdl, nothing, [&](plexa_context *ctx) {
    std::vector<plexa_node *> all;
    for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
      for (plexa_node *v = list; v; v = v->next)
        all.push_back(v);
    auto place = [&](const plexa_node *v) {
      for (size_t i = 0; i < all.size(); i++)
        if (all[i] == v)
          return static_cast<long long>(i);
      return -1LL;
    };
    for (plexa_node *v : all) {
      std::vector<long long> l = {v->depth, v->connection != nullptr};
      for (plexa_adjacency_edge *c = v->succ; c; c = c->next)
        l.insert(l.end(), {place(c->edge->end), c->edge->color, c->edge->thickness,
                           c->edge->priority, c->edge->label != nullptr});
      lists.push_back(l);
    }
  });
  return lists;
}

TEST(LevelPrep, ParallelEdgesOfAHubAreFoundAsByWalkingItsList) {
  // Hubs with parallel edges in and out, of two colours and of several
  // thicknesses and priorities, so that summarising keeps some and drops
  // others, and port sharing routes the rest through dummies.
  for (const char *settings : {"summarizeedges: yes portsharing: no",
                               "summarizeedges: no portsharing: yes",
                               "summarizeedges: yes portsharing: yes"})
    for (unsigned seed = 1; seed <= 4; seed++) {
      std::string gdl = std::string("graph: { ") + settings;
      for (int i = 0; i < 12; i++)
        gdl += " node: { title: \"t" + std::to_string(i) + "\" }";
      gdl += " node: { title: \"h\" } node: { title: \"g\" }";
      unsigned r = seed;
      auto next = [&](unsigned n) {
        r = r * 1103515245u + 12345u;
        return (r >> 16) % n;
      };
      for (int k = 0; k < 60; k++) {
        const std::string hub = next(3) == 0 ? "g" : "h";
        const std::string t = "t" + std::to_string(next(seed == 1 ? 3 : 12));
        const bool in = next(5) == 0;
        gdl += " edge: { source: \"" + (in ? t : hub) + "\" target: \"" + (in ? hub : t) +
               "\" color: " + std::to_string(next(2)) +
               " thickness: " + std::to_string(1 + next(3)) +
               " priority: " + std::to_string(1 + next(3)) +
               (next(6) == 0 ? " label: \"l\"" : "") + " }";
      }
      gdl += " }";
      plexa_double_edges_grouped(0);
      const auto walked = successor_lists(gdl);
      plexa_double_edges_grouped(1);
      const auto grouped = successor_lists(gdl);
      EXPECT_EQ(grouped, walked) << settings << " seed " << seed;
      // The parallel edges were there to find: without summarising and port
      // sharing the lists come out otherwise.
      std::string off = gdl;
      off.replace(off.find(settings), std::string(settings).size(),
                  "summarizeedges: no portsharing: no");
      EXPECT_NE(successor_lists(off), walked) << settings << " seed " << seed;
    }
}

} // namespace
