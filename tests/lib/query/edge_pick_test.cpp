// Edge picking, the drawn-edge distances and candidate order, edge records
// of picked edges and a node's adjacent edges.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "lib/query/query_fixture.h"

using plexa_query_test::laid_out;

namespace {

// A vertical edge A -> B along x = 110 from y = 21 to its arrowhead's tip at
// (110, 200), and a horizontal edge P -> Q along y = 197 from x = 61 to 160
// that passes just above that tip. Arrowheads are solid, size 10.
const char *kCross = R"(graph: { title: "g"
  node: { title: "A" loc: { x: 100 y: 0 } width: 21 height: 21 }
  node: { title: "B" loc: { x: 100 y: 200 } width: 21 height: 21 }
  node: { title: "P" loc: { x: 40 y: 187 } width: 21 height: 21 }
  node: { title: "Q" loc: { x: 160 y: 187 } width: 21 height: 21 }
  edge: { source: "A" target: "B" thickness: 1 }
  edge: { source: "P" target: "Q" thickness: 1 }
})";

struct pick {
  std::vector<plexa_edge *> pieces;
  std::vector<float> distances;
};

pick pick_at(plexa_context *ctx, float x, float y, float zoom, int divide = 0) {
  pick p;
  plexa_vedge_tp_t *v = plexa_edges_at_point(x, y, divide, zoom, ctx);
  for (int i = 0; v && i < plexa_vedge_tp_size(v); ++i) {
    p.pieces.push_back(plexa_vedge_tp_get(v, i));
    p.distances.push_back(plexa_pick_distance(p.pieces.back()));
  }
  plexa_vedge_tp_delete(v);
  return p;
}

} // namespace

TEST(EdgeGeometry, Distances) {
  struct Case {
    float px, py, ax, ay, bx, by, expected;
  } cases[] = {
      {1, 1, 0, 0, 2, 0, std::sqrt(2.0f)}, // a segment of 2.0 measures by its ends
      {5, 3, 0, 0, 10, 0, 3},              // perpendicular
      {15, 0, 0, 0, 10, 0, 5},             // on the extension: the nearer end
      {-3, 4, 0, 0, 10, 0, 5},
      {5, 0, 0, 0, 10, 0, 0},
      {1, 1, 0, 0, 0, 0, std::sqrt(2.0f)}, // a point segment
  };
  for (const Case &c : cases)
    EXPECT_NEAR(plexa_point_segment_distance(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.expected, 1e-5)
        << c.px << "," << c.py;
  // Controls on the chord: the curve measures like the chord.
  EXPECT_NEAR(plexa_point_bezier_distance(5, 3, 0, 0, 3, 0, 7, 0, 10, 0), 3.0f, 1e-3);
  EXPECT_NEAR(plexa_point_bezier_distance(12, 0, 0, 0, 3, 0, 7, 0, 10, 0), 2.0f, 1e-3);
  // A real curve: its top (t = 0.5) lies at y = 7.5 for controls at y = 10.
  EXPECT_NEAR(plexa_point_bezier_distance(5, 7.5f, 0, 0, 0, 10, 10, 10, 10, 0), 0.0f, 0.01);
}

TEST(EdgeGeometry, CandidateOrderHasATolerance) {
  plexa_pick_candidate a{nullptr, 1.0f, 1}, b{nullptr, 1.0005f, 0}, c{nullptr, 1.002f, 0};
  EXPECT_EQ(plexa_pick_candidate_compare(&a, &b), 1); // within 0.001: by index
  EXPECT_EQ(plexa_pick_candidate_compare(&b, &a), -1);
  EXPECT_EQ(plexa_pick_candidate_compare(&a, &c), -1);
  EXPECT_EQ(plexa_pick_candidate_compare(&c, &a), 1);
  EXPECT_EQ(plexa_pick_candidate_compare(&a, &a), 0);
}

TEST(EdgeGeometry, ArrowheadsBelowTwoAndAHalfPixelsAreIgnored) {
  laid_out g(kCross);
  ASSERT_TRUE(g.ok);
  plexa_edge *ab = g.edge("A", "B");
  ASSERT_NE(ab, nullptr);
  ab->arrow_size[0] = 10;
  ab->arrow_style[0] = PLEXA_ARROW_SOLID;
  plexa_edge_probe *probe = plexa_pick_probe();
  for (float zoom : {0.24f, 0.25f}) {
    plexa_probe_begin(probe, zoom);
    plexa_edge_arrowheads(probe, ab, g.ctx->top_graph, g.ctx);
    EXPECT_EQ(probe->walk.edge_arrow_style, zoom < 0.245f ? 0 : PLEXA_ARROW_SOLID) << zoom;
    EXPECT_EQ(probe->walk.pending_arrow_style, zoom < 0.245f ? 0 : PLEXA_ARROW_SOLID) << zoom;
  }
  // Unrounded view pixels: the tip is the end point times the zoom.
  EXPECT_FLOAT_EQ(probe->walk.arrow_x[PLEXA_ARROW_TIP], ab->end_x_loc * 0.25f);
  EXPECT_FLOAT_EQ(probe->walk.arrow_y[PLEXA_ARROW_TIP], ab->end_y_loc * 0.25f);
  EXPECT_EQ(plexa_search_box_overlaps(probe, probe->walk.box_right, probe->walk.box_bottom, 1, 1),
            1);
  EXPECT_EQ(plexa_search_box_overlaps(probe, probe->walk.box_right + 1, probe->walk.box_top, 5, 5),
            0);
}

TEST(EdgePick, AcceptanceRadiusAndLineWidth) {
  laid_out g(kCross);
  ASSERT_TRUE(g.ok);
  plexa_edge *ab = g.edge("A", "B");
  ASSERT_EQ(ab->start_x_loc, 110);
  ASSERT_EQ(ab->end_x_loc, 110);
  struct Case {
    float zoom, pixels; // distance from the line, view pixels
    bool picked;
  } cases[] = {
      {1, 3.9f, true}, {1, 4.1f, false}, {8, 4.3f, true}, {8, 4.5f, false},
      {0.5f, 3.9f, true}, {0.5f, 4.1f, false},
  };
  for (const Case &c : cases) {
    pick p = pick_at(g.ctx, 110 + c.pixels / c.zoom, 100, c.zoom);
    EXPECT_EQ(!p.pieces.empty() && p.pieces[0] == ab, c.picked) << c.zoom << " " << c.pixels;
    if (c.picked) {
      EXPECT_NEAR(p.distances[0], c.pixels, 1e-3);
    }
  }
  // View pixels with the divide flag.
  pick p = pick_at(g.ctx, (110 + 0.3f) * 2, 200, 2, 1);
  ASSERT_FALSE(p.pieces.empty());
  EXPECT_EQ(p.pieces[0], ab);
  // Nothing near: NULL, not an empty vector.
  EXPECT_EQ(plexa_edges_at_point(400, 400, 0, 1, g.ctx), nullptr);
}

TEST(EdgePick, InsideASolidArrowheadComesFirst) {
  laid_out g(kCross);
  ASSERT_TRUE(g.ok);
  plexa_edge *ab = g.edge("A", "B");
  plexa_edge *pq = g.edge("P", "Q");
  ASSERT_EQ(pq->start_y_loc, 197);
  // 0.5 units below P -> Q, inside A -> B's arrowhead (tip at y 200, base at
  // 192.2) and 4.3 units from where its line ends.
  pick p = pick_at(g.ctx, 110, 197.5f, 1);
  ASSERT_EQ(p.pieces.size(), 2u);
  EXPECT_EQ(p.pieces[0], ab);
  EXPECT_EQ(p.distances[0], 0.0f);
  EXPECT_EQ(p.pieces[1], pq);
  EXPECT_NEAR(p.distances[1], 0.5f, 1e-4);
}

TEST(EdgePick, NoLayoutPicksNothing) {
  laid_out g(kCross);
  ASSERT_TRUE(g.ok);
  g.ctx->layout_done = 0;
  EXPECT_EQ(plexa_edges_at_point(110, 100, 0, 1, g.ctx), nullptr);
}

TEST(EdgePick, OverlappingEdgesTieAsASet) {
  laid_out g(R"(graph: { title: "g"
  node: { title: "A" loc: { x: 100 y: 0 } width: 21 height: 21 }
  node: { title: "B" loc: { x: 100 y: 200 } width: 21 height: 21 }
  node: { title: "A2" loc: { x: 100 y: 0 } width: 21 height: 21 }
  node: { title: "B2" loc: { x: 100 y: 200 } width: 21 height: 21 }
  node: { title: "E" loc: { x: 104 y: 0 } width: 21 height: 21 }
  node: { title: "F" loc: { x: 104 y: 200 } width: 21 height: 21 }
  edge: { source: "A" target: "B" }
  edge: { source: "A2" target: "B2" }
  edge: { source: "E" target: "F" }
})");
  ASSERT_TRUE(g.ok);
  plexa_edge *ab = g.edge("A", "B");
  plexa_edge *ab2 = g.edge("A2", "B2");
  plexa_edge *ac = g.edge("E", "F");
  pick p = pick_at(g.ctx, 111, 60, 1);
  ASSERT_EQ(p.pieces.size(), 3u);
  EXPECT_EQ((std::set<plexa_edge *>{p.pieces[0], p.pieces[1]}), (std::set<plexa_edge *>{ab, ab2}));
  EXPECT_EQ(p.pieces[2], ac);
  EXPECT_NEAR(p.distances[0], p.distances[1], 1e-6);
}

TEST(EdgePick, LongEdgePickedOnceAsItsStartPiece) {
  laid_out g(R"(graph: { title: "g"
  node: { title: "A" } node: { title: "B" } node: { title: "C" } node: { title: "D" }
  edge: { source: "A" target: "B" } edge: { source: "B" target: "C" }
  edge: { source: "C" target: "D" } edge: { source: "A" target: "D" }
})");
  ASSERT_TRUE(g.ok);
  plexa_edge *ad = g.edge("A", "D");
  ASSERT_NE(ad, nullptr);
  // The middle piece of A -> D, beyond the first dummy.
  plexa_node *dummy = ad->end->dummy_node ? ad->end : ad->start;
  ASSERT_TRUE(dummy->dummy_node);
  plexa_edge *middle = dummy->succ_right;
  ASSERT_NE(middle, nullptr);
  const float mx = 0.5f * (middle->start_x_loc + middle->end_x_loc);
  const float my = 0.5f * (middle->start_y_loc + middle->end_y_loc);
  pick p = pick_at(g.ctx, mx, my, 1);
  ASSERT_FALSE(p.pieces.empty());
  int ad_count = 0;
  for (plexa_edge *e : p.pieces)
    ad_count += e == ad;
  EXPECT_EQ(ad_count, 1);
  EXPECT_EQ(p.pieces[0], ad);
  plexa_vedata_t_t *records = plexa_edge_data_at_point(plexa_edges_at_point(mx, my, 0, 1, g.ctx),
                                                       mx, my, 0, 0, 500, 500, 0, 1, g.ctx);
  ASSERT_NE(records, nullptr);
  plexa_edge_data *r = plexa_vedata_get_ptr(records, 0);
  EXPECT_EQ(laid_out::title(r->source_node), "A");
  EXPECT_EQ(laid_out::title(r->target_node), "D");
  EXPECT_EQ(r->start_segment, ad);
  plexa_vedata_delete(records);
}

TEST(EdgePick, LabelNodeAndLabelBoxPickAtRadiusLessAHundredth) {
  laid_out g(R"(graph: { title: "g" displayedgelabels: yes
  node: { title: "A" } node: { title: "B" }
  edge: { source: "A" target: "B" label: "a long edge label" }
})");
  ASSERT_TRUE(g.ok);
  plexa_node *label = g.ctx->layout_nodes;
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->label_node);
  // Inside the label node, away from its edge's line.
  const float x = label->x_loc + 2.0f, y = label->y_loc + 2.0f;
  pick p = pick_at(g.ctx, x, y, 1);
  ASSERT_EQ(p.pieces.size(), 1u);
  EXPECT_FLOAT_EQ(p.distances[0], 3.99f);
  // The label node's own piece not drawn: nothing is picked there.
  for (plexa_adjacency_edge *a = label->succ; a; a = a->next)
    a->edge->is_invisible = PLEXA_EDGE_NOT_DRAWN;
  for (plexa_adjacency_edge *a = label->pred; a; a = a->next)
    a->edge->is_invisible = PLEXA_EDGE_NOT_DRAWN;
  EXPECT_EQ(plexa_edges_at_point(x, y, 0, 1, g.ctx), nullptr);
}

TEST(EdgePick, EdgeLabelBoxOfAStraightLabelledEdge) {
  laid_out g(kCross);
  ASSERT_TRUE(g.ok);
  plexa_edge *ab = g.edge("A", "B");
  // A label box on A -> B: 60 x 16 around the bend points' midpoint.
  ab->label = "lab";
  ab->label_width = 60;
  ab->label_height = 16;
  ab->bend_top_x_loc = ab->bend_bot_x_loc = 110;
  ab->bend_top_y_loc = ab->bend_bot_y_loc = 100;
  g.ctx->top_graph->display_edge_labels = 1;
  g.ctx->top_graph->dirty_edge_labels = 1;
  pick p = pick_at(g.ctx, 135, 105, 1);
  ASSERT_EQ(p.pieces.size(), 1u);
  EXPECT_FLOAT_EQ(p.distances[0], 3.99f);
  g.ctx->top_graph->dirty_edge_labels = 0;
  EXPECT_EQ(plexa_edges_at_point(135, 105, 0, 1, g.ctx), nullptr);
}

TEST(EdgePick, EdgesInASmallBoxedSubgraphAreNotPicked) {
  laid_out g(R"(graph: { title: "g"
  graph: { title: "S" status: boxed
    node: { title: "A" } node: { title: "B" }
    edge: { source: "A" target: "B" }
  }
})");
  ASSERT_TRUE(g.ok);
  plexa_edge *ab = g.edge("A", "B");
  ASSERT_NE(ab, nullptr);
  const plexa_graph_attrib *box = g.node("S")->graph_attributes;
  const float x = 0.5f * (ab->start_x_loc + ab->end_x_loc);
  const float y = 0.5f * (ab->start_y_loc + ab->end_y_loc);
  pick big = pick_at(g.ctx, x, y, 1);
  ASSERT_EQ(big.pieces.size(), 1u);
  EXPECT_EQ(big.pieces[0], ab);
  const float small = 8.0f / static_cast<float>(std::max(box->box_width, box->box_height));
  EXPECT_EQ(plexa_edges_at_point(x, y, 0, small, g.ctx), nullptr);
}
