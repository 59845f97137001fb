// Node hit testing, rectangle search and the selection sets.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/query/query_fixture.h"

using plexa_query_test::laid_out;

namespace {

// Writes the geometry straight into the node after the layout, so the tests know it exactly. A
// box-shaped node covers x up to but not including x + w, and y likewise.
void place(plexa_node *n, int x, int y, int w, int h) {
  n->x_loc = x;
  n->y_loc = y;
  n->width = w;
  n->height = h;
}

// A subgraph's frame is held in graph_attributes, not in x_loc and width, so n has to be a
// subgraph node; the pointer is used without a check.
void place_box(plexa_node *n, int x, int y, int w, int h) {
  n->graph_attributes->box_x = x;
  n->graph_attributes->box_y = y;
  n->graph_attributes->box_width = w;
  n->graph_attributes->box_height = h;
}

// Makes the list hold exactly these nodes, in drawing order (last on top).
void relink(plexa_node **head, plexa_node **tail, std::vector<plexa_node *> order) {
  *head = order.empty() ? nullptr : order.front();
  *tail = order.empty() ? nullptr : order.back();
  // Both links of each listed node are rewritten, so nothing of the old order remains among them.
  // A node left out keeps its old links but is no longer reached from head or tail.
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->before = i ? order[i - 1] : nullptr;
    order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
  }
}

// Takes over the vector and frees it, so a query result can be passed in directly but not used
// afterwards. A null v gives an empty list.
std::vector<std::string> titles(plexa_vnode_tp_t *v) {
  std::vector<std::string> out;
  for (int i = 0; v && i < plexa_vnode_tp_size(v); ++i)
    out.push_back(laid_out::title(plexa_vnode_tp_get(v, i)));
  plexa_vnode_tp_delete(v);
  return out;
}

} // namespace

TEST(NodeQuery, PointInPolygonCountsBoundaryAsInside) {
  // The square and the rhomb share the bounding box 0 to 10, so a point such as (9, 9) tells them
  // apart: it is in the square but outside the rhomb.
  const float sx[] = {0, 10, 10, 0}, sy[] = {0, 0, 10, 10};
  const float rx[] = {5, 10, 5, 0}, ry[] = {0, 5, 10, 5};
  struct Case {
    const char *what;
    const float *xs, *ys;
    float x, y;
    int expected;
  } cases[] = {
      {"square inside", sx, sy, 5, 5, 1},
      {"square outside right", sx, sy, 15, 5, 0},
      {"square outside above", sx, sy, 5, -0.5f, 0},
      {"square left edge", sx, sy, 0, 5, 1},
      {"square top edge", sx, sy, 5, 0, 1},
      {"square right edge", sx, sy, 10, 5, 1},
      {"square bottom edge", sx, sy, 5, 10, 1},
      {"square vertex 0", sx, sy, 0, 0, 1},
      {"square vertex 1", sx, sy, 10, 0, 1},
      {"square vertex 2", sx, sy, 10, 10, 1},
      {"square vertex 3", sx, sy, 0, 10, 1},
      {"rhomb centre", rx, ry, 5, 5, 1},
      {"rhomb corner of its box", rx, ry, 9, 9, 0},
      {"rhomb upper right edge", rx, ry, 7.5f, 2.5f, 1},
      {"rhomb lower right edge", rx, ry, 7.5f, 7.5f, 1},
      {"rhomb lower left edge", rx, ry, 2.5f, 7.5f, 1},
      {"rhomb upper left edge", rx, ry, 2.5f, 2.5f, 1},
      {"rhomb right vertex", rx, ry, 10, 5, 1},
      {"rhomb bottom vertex", rx, ry, 5, 10, 1},
      {"rhomb just outside an edge", rx, ry, 7.6f, 7.6f, 0},
  };
  // The rhomb's lower right edge is x + y = 15. The point (7.5, 7.5) lies on it and counts as
  // inside, while (7.6, 7.6) sums to 15.2 and is outside.
  for (const Case &c : cases)
    EXPECT_EQ(plexa_point_in_polygon(c.x, c.y, 4, c.xs, c.ys), c.expected) << c.what;
  EXPECT_EQ(plexa_point_in_polygon(5, 5, 0, sx, sy), 0);
  EXPECT_EQ(plexa_point_in_polygon(0, 0, 1, sx, sy), 1); // the single vertex itself
}

namespace {

const char *kShapes = R"(graph: { title: "g"
  node: { title: "box" shape: box }
  node: { title: "rbox" shape: rhomb }
  node: { title: "rhomb" shape: rhomb }
  node: { title: "hexagon" shape: hexagon }
  node: { title: "circle" shape: circle }
  node: { title: "ellipse" shape: ellipse }
  node: { title: "triangle" shape: triangle }
  node: { title: "trapeze" shape: trapeze }
  node: { title: "uptrapeze" shape: uptrapeze }
  node: { title: "lpar" shape: lparallelogram }
  node: { title: "rpar" shape: rparallelogram }
})";

} // namespace

TEST(NodeQuery, PointInNodeByShape) {
  laid_out g(kShapes);
  ASSERT_TRUE(g.ok);
  plexa_node *rbox = g.node("rbox");
  // The graph text declares this node as a rhomb, so its kind is switched by hand. The query reads
  // kind and roundness when it is called, so no new layout is needed.
  rbox->shape.kind = PLEXA_SHAPE_RBOX;
  rbox->shape.roundness = 10;
  // Every node at (100, 100), 41 x 21 (outline from 100 to 140 by 100 to 120).
  struct Case {
    const char *node;
    float x, y;
    int expected;
  } cases[] = {
      {"box", 120, 110, 1},       {"box", 100, 100, 1},      {"box", 140.9f, 120.9f, 1},
      {"box", 141, 110, 0},       {"box", 120, 121, 0},      {"box", 99.9f, 110, 0},
      {"rhomb", 120, 110, 1},     {"rhomb", 101, 101, 0},    {"rhomb", 100, 110, 1},
      {"rhomb", 120, 100, 1},     {"rhomb", 130, 105, 1},    {"rhomb", 138, 118, 0},
      {"hexagon", 120, 110, 1},   {"hexagon", 100.5f, 100.5f, 0},
      {"circle", 120, 110, 1},    {"circle", 101, 101, 0},   {"circle", 102, 110, 1},
      {"ellipse", 120, 110, 1},   {"ellipse", 139, 119, 0},
      {"triangle", 120, 115, 1},  {"triangle", 101, 101, 0}, {"triangle", 139, 101, 0},
      {"trapeze", 120, 110, 1},   {"trapeze", 101, 101, 0},  {"trapeze", 101, 119, 1},
      {"uptrapeze", 120, 110, 1}, {"uptrapeze", 101, 101, 1}, {"uptrapeze", 101, 119, 0},
      {"lpar", 120, 110, 1},      {"lpar", 139, 101, 0},     {"lpar", 101, 119, 0},
      {"rpar", 120, 110, 1},      {"rpar", 101, 101, 0},     {"rpar", 139, 119, 0},
      // Rounded corners: the corner centre lies 10 in from each side.
      {"rbox", 120, 110, 1},      {"rbox", 110, 110, 1},     {"rbox", 100.5f, 100.5f, 0},
      {"rbox", 101.5f, 101.5f, 0}, {"rbox", 103, 103, 1},     {"rbox", 120, 100.5f, 1},
  };
  // The rhomb's centre is (120, 110), so (130, 105) gives 10/20 + 5/10 = 1, just on the edge and
  // inside. For the rounded box, (103, 103) is 9.9 from the corner centre (110, 110), within the
  // radius of 10, and (101.5, 101.5) is 12.0 away.
  for (const Case &c : cases) {
    plexa_node *n = g.node(c.node);
    ASSERT_NE(n, nullptr) << c.node;
    place(n, 100, 100, 41, 21);
    EXPECT_EQ(plexa_point_in_node(c.x, c.y, n, g.ctx), c.expected)
        << c.node << " at " << c.x << "," << c.y;
  }
}

TEST(NodeQuery, TurnedShapesFollowTheOrientation) {
  laid_out g(kShapes);
  ASSERT_TRUE(g.ok);
  plexa_node *t = g.node("triangle");
  place(t, 0, 0, 41, 41);
  // Corners near (1, 1) top left, (39, 1) top right, (1, 39) bottom left.
  struct Case {
    int orientation;
    int top_left, top_right, bottom_left;
  } cases[] = {
      {PLEXA_ORIENT_TOP_TO_BOTTOM, 0, 0, 1}, // apex up
      {PLEXA_ORIENT_BOTTOM_TO_TOP, 1, 1, 0}, // apex down
      {PLEXA_ORIENT_ROTATE_180, 1, 1, 0},
      {PLEXA_ORIENT_LEFT_TO_RIGHT, 0, 1, 0}, // apex left
      {PLEXA_ORIENT_ROTATE_90, 0, 1, 0},
      {PLEXA_ORIENT_RIGHT_TO_LEFT, 1, 0, 1}, // apex right
  };
  for (const Case &c : cases) {
    // The orientation is read at query time, so setting it turns the outline without a new layout.
    // With the apex up at (20, 0) the triangle is about 2 wide at y 2, so both top corners miss
    // it, and about 38 wide at y 38, which takes in x 2.
    g.ctx->top_graph->orientation = c.orientation;
    EXPECT_EQ(plexa_point_in_node(2, 2, t, g.ctx), c.top_left) << c.orientation;
    EXPECT_EQ(plexa_point_in_node(38, 2, t, g.ctx), c.top_right) << c.orientation;
    EXPECT_EQ(plexa_point_in_node(2, 38, t, g.ctx), c.bottom_left) << c.orientation;
  }
}

TEST(NodeQuery, RectangleMeetsNode) {
  laid_out g(kShapes);
  ASSERT_TRUE(g.ok);
  plexa_node *rhomb = g.node("rhomb");
  plexa_node *circle = g.node("circle");
  plexa_node *box = g.node("box");
  place(rhomb, 0, 0, 41, 21);
  place(circle, 0, 0, 41, 41);
  place(box, 0, 0, 41, 21);
  struct Case {
    // Touching the bounding box is not enough for a shape that does not fill it. The rhomb's
    // centre is (20, 10), and (3, 3) gives 17/20 + 7/10 = 1.55, beyond the edge at 1. The circle's
    // radius is 20, and (4, 4) is 22.6 from its centre. The rectangle's own edges belong to it, so
    // one ending at (0, 0) still meets the box.
    const char *what;
    plexa_node *n;
    float x0, y0, x1, y1;
    int expected;
  } cases[] = {
      {"box corner", box, -5, -5, 0, 0, 1},
      {"box right edge is exclusive", box, 41, 0, 50, 10, 0},
      {"box left of it", box, -10, 0, -0.5f, 10, 0},
      {"rhomb: its box corner only", rhomb, 0, 0, 3, 3, 0},
      {"rhomb: a vertex inside the rectangle", rhomb, 35, 8, 45, 12, 1},
      {"rhomb: rectangle inside", rhomb, 18, 8, 22, 12, 1},
      {"rhomb: spans it horizontally", rhomb, -1, 0, 50, 1, 1},
      {"rhomb: a side crosses an edge", rhomb, 5, 0, 15, 6, 1},
      {"circle: box corner only", circle, 0, 0, 4, 4, 0},
      {"circle: corner inside", circle, 15, 15, 60, 60, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(plexa_rect_meets_node(c.n, g.ctx, c.x0, c.y0, c.x1, c.y1), c.expected) << c.what;
}

namespace {

// A plain node P under a boxed frame S holding M, drawn in that order.
struct framed : laid_out {
  framed()
      : laid_out(R"(graph: { title: "g"
  node: { title: "P" }
  node: { title: "Q" }
  graph: { title: "S" status: boxed label: "" 
    node: { title: "M" }
  }
})") {
    P = node("P");
    Q = node("Q");
    S = node("S");
    M = node("M");
    // P reaches under the whole frame, so a search that passes over S or M still has a node to
    // find below them. Q lies apart from both.
    place(P, 0, 0, 400, 400);
    place(Q, 500, 0, 10, 10);
    place_box(S, 100, 100, 100, 100);
    place(M, 110, 110, 20, 20);
    // S stands last and is therefore on top. M goes into S's own list and not this one, so a
    // search reaches it by looking into the frame.
    relink(&ctx->node_list, &ctx->node_list_tail, {P, Q, S});
    relink(&S->graph_attributes->node_list, &S->graph_attributes->node_list_tail, {M});
  }
  plexa_node *P, *Q, *S, *M;
};

} // namespace

TEST(NodeQuery, NodeAtPointOverAFrame) {
  framed g;
  ASSERT_TRUE(g.ok);
  struct Case {
    const char *what;
    float x, y, zoom;
    // Mode 1 finds plain nodes, mode 2 subgraphs and mode 3 both. A boxed frame is looked into
    // from 8 pixels up: its 100 units are 8 pixels at zoom 0.08 but 7.9 at 0.079. In mode 3 an
    // invisible frame with an empty label is not returned, yet it still hides P below it.
    int mode;
    int border_style;
    const char *label;
    const char *expected;
  } cases[] = {
      {"member, zoom 1", 115, 115, 1, 3, 0, "s", "M"},
      {"member, mode 2 skips it", 115, 115, 1, 2, 0, "s", "S"},
      {"frame away from members", 180, 180, 1, 3, 0, "s", "S"},
      {"frame, mode 1 goes below", 180, 180, 1, 1, 0, "s", "P"},
      {"8 pixels: looked into", 115, 115, 0.08f, 3, 0, "s", "M"},
      {"under 8 pixels: the frame", 115, 115, 0.079f, 3, 0, "s", "S"},
      {"under 8 pixels, mode 1: the node below", 115, 115, 0.079f, 1, 0, "s", "P"},
      {"invisible empty frame, mode 3", 180, 180, 1, 3, 6, "", "(none)"},
      {"invisible empty frame, mode 1", 180, 180, 1, 1, 6, "", "P"},
      {"invisible empty frame, mode 2", 180, 180, 1, 2, 6, "", "S"},
      {"invisible labelled frame", 180, 180, 1, 3, 6, "s", "S"},
      {"invisible empty frame, member still found", 115, 115, 1, 3, 6, "", "M"},
      {"outside the frame", 50, 50, 1, 3, 6, "", "P"},
      {"nothing", 600, 600, 1, 3, 0, "s", "(none)"},
  };
  for (const Case &c : cases) {
    g.S->border_style = c.border_style;
    g.S->node_attributes->label = c.label;
    EXPECT_EQ(laid_out::title(plexa_node_at_point(c.x, c.y, 0, c.zoom, c.mode, g.ctx)), c.expected)
        << c.what;
  }
  // The divide flag takes view pixels.
  g.S->border_style = 0;
  // At zoom 2 the pixel 230 divides to 115, a point on M.
  EXPECT_EQ(laid_out::title(plexa_node_at_point(230, 230, 1, 2, 3, g.ctx)), "M");
  EXPECT_EQ(titles(plexa_node_at_point_vector(600, 600, 0, 1, 3, g.ctx)), std::vector<std::string>{});
  EXPECT_EQ(titles(plexa_node_at_point_vector(115, 115, 0, 1, 3, g.ctx)),
            std::vector<std::string>{"M"});
}

TEST(NodeQuery, NodesInRectangle) {
  framed g;
  ASSERT_TRUE(g.ok);
  using V = std::vector<std::string>;
  struct Case {
    const char *what;
    float x0, y0, x1, y1, zoom;
    int mode;
    // Results come topmost first, the reverse of the drawing order, with a frame ahead of its
    // members: S, M, Q, P. A rectangle lying wholly within a frame, as 105 to 150 does within 100
    // to 200, does not take the frame itself. At zoom 0.07 the frame is 7 pixels and stands in for
    // its members.
    V expected;
  } cases[] = {
      {"inside the frame: members only", 105, 105, 150, 150, 1, 3, V{"M", "P"}},
      {"across the frame's border: frame first", 50, 50, 150, 150, 1, 3, V{"S", "M", "P"}},
      {"mode 1 never takes the frame", 50, 50, 150, 150, 1, 1, V{"M", "P"}},
      {"mode 2 takes subgraphs only", 50, 50, 150, 150, 1, 2, V{"S"}},
      {"small boxed frame not looked into", 50, 50, 150, 150, 0.07f, 3, V{"S", "P"}},
      {"everything", -10, -10, 600, 600, 1, 3, V{"S", "M", "Q", "P"}},
      {"nothing", 700, 700, 800, 800, 1, 3, V{}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(titles(plexa_nodes_in_rect(c.x0, c.y0, c.x1, c.y1, 0, c.zoom, c.mode, g.ctx)),
              c.expected)
        << c.what;
  // A clustered frame is looked into whatever its size.
  g.S->graph_attributes->state = PLEXA_SUBGRAPH_CLUSTERED;
  EXPECT_EQ(titles(plexa_nodes_in_rect(50, 50, 150, 150, 0, 0.01f, 3, g.ctx)), (V{"S", "M", "P"}));
  // The point search differs from the rectangle search here: with the frame 1 pixel wide it gives
  // S itself, even though S is clustered.
  EXPECT_EQ(laid_out::title(plexa_node_at_point(115, 115, 0, 0.01f, 3, g.ctx)), "S");
}

TEST(NodeQuery, EmptyStartList) {
  framed g;
  ASSERT_TRUE(g.ok);
  relink(&g.ctx->node_list, &g.ctx->node_list_tail, {});
  EXPECT_EQ(plexa_node_at_point(10, 10, 0, 1, 3, g.ctx), nullptr);
  EXPECT_EQ(titles(plexa_nodes_in_rect(0, 0, 1000, 1000, 0, 1, 3, g.ctx)), std::vector<std::string>{});
}

TEST(NodeQuery, FocusSubgraphIsTheStartList) {
  framed g;
  ASSERT_TRUE(g.ok);
  // The search now starts from the members of S, so P is no longer found at (50, 50) although it
  // is still in the context's own list.
  g.ctx->focus_subgraph = g.S;
  EXPECT_EQ(laid_out::title(plexa_node_at_point(50, 50, 0, 1, 3, g.ctx)), "(none)");
  EXPECT_EQ(laid_out::title(plexa_node_at_point(115, 115, 0, 1, 3, g.ctx)), "M");
}

namespace {

// Going through a set drops the order, so the tests do not depend on the order in which selected
// nodes are listed.
std::set<std::string> selected(plexa_context *ctx) {
  std::vector<std::string> v = titles(plexa_selected_nodes(ctx));
  return {v.begin(), v.end()};
}

struct three : laid_out {
  three()
      : laid_out(R"(graph: { title: "g"
  node: { title: "A" } node: { title: "B" } node: { title: "C" }
  graph: { title: "S" status: boxed node: { title: "M" } }
})") {}
  // The caller owns the returned vector and has to delete it. It keeps the order of the names.
  plexa_vnode_tp_t *set(std::vector<const char *> names) {
    plexa_vnode_tp_t *v = plexa_vnode_tp_new_default();
    for (const char *n : names)
      plexa_vnode_tp_append(v, node(n));
    return v;
  }
};

} // namespace

TEST(Selection, TogglesKeepCountersAndCurrentNode) {
  three g;
  ASSERT_TRUE(g.ok);
  plexa_context *ctx = g.ctx;
  EXPECT_EQ(plexa_toggle_node_selection(nullptr, ctx), 0);
  ctx->current_node = g.node("C"); // stale: an empty selection makes the next node current
  EXPECT_EQ(plexa_toggle_node_selection(g.node("A"), ctx), 1);
  EXPECT_EQ(ctx->current_node, g.node("A"));
  // In these tests the mark 1 stands for selected, 2 for highlighted and 0 for neither.
  EXPECT_EQ(g.node("A")->revert, 1);
  plexa_toggle_node_selection(g.node("S"), ctx);
  plexa_toggle_node_selection(g.node("M"), ctx);
  // A and M are the leaves and S is the subgraph. The counters sum to 4 for three selected nodes,
  // so they overlap: a node can count as nested as well as by its kind.
  EXPECT_EQ(ctx->selected_leaf_count, 2);
  EXPECT_EQ(ctx->selected_subgraph_count, 1);
  EXPECT_EQ(ctx->selected_nested_count, 1);
  EXPECT_EQ(ctx->current_node, g.node("A"));
  plexa_toggle_node_selection(g.node("A"), ctx);
  EXPECT_EQ(g.node("A")->revert, 0);
  // Which of the remaining nodes becomes current is left open, so either is accepted.
  EXPECT_TRUE(ctx->current_node == g.node("S") || ctx->current_node == g.node("M"));
  plexa_toggle_node_selection(g.node("S"), ctx);
  plexa_toggle_node_selection(g.node("M"), ctx);
  EXPECT_EQ(ctx->current_node, nullptr);
  EXPECT_EQ(ctx->selected_leaf_count + ctx->selected_subgraph_count + ctx->selected_nested_count,
            0);
}

TEST(Selection, ToggleSetsChangesOnlyTheDifference) {
  three g;
  ASSERT_TRUE(g.ok);
  plexa_vnode_tp_t *ab = g.set({"A", "B"});
  plexa_vnode_tp_t *bc = g.set({"B", "C"});
  plexa_vnode_tp_t *out = plexa_vnode_tp_new_default();
  // A null first set counts as empty, so both nodes of ab are toggled on.
  EXPECT_EQ(plexa_toggle_selection_sets(nullptr, ab, out, g.ctx), 2);
  EXPECT_EQ(selected(g.ctx), (std::set<std::string>{"A", "B"}));
  // A is in the old set alone and goes off, C is in the new set alone and goes on, and B is in
  // both and is not touched. That makes two changes.
  EXPECT_EQ(plexa_toggle_selection_sets(ab, bc, out, g.ctx), 2);
  EXPECT_EQ(selected(g.ctx), (std::set<std::string>{"B", "C"}));
  std::vector<std::string> changed;
  for (int i = 0; i < plexa_vnode_tp_size(out); ++i)
    changed.push_back(laid_out::title(plexa_vnode_tp_get(out, i)));
  // The vector holds the changes of the latest call, dropped nodes before added ones. What the
  // first call put there is gone, so out can be reused without clearing it.
  EXPECT_EQ(changed, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(g.node("B")->revert, 1);
  EXPECT_EQ(g.ctx->selected_leaf_count, 2);
  EXPECT_EQ(plexa_toggle_selection_sets_any(bc, bc, g.ctx), 0);
  plexa_vnode_tp_delete(ab);
  plexa_vnode_tp_delete(bc);
  plexa_vnode_tp_delete(out);
}

TEST(Selection, ClearsWithAndWithoutKeep) {
  three g;
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(plexa_clear_selection(0, g.ctx), 0);
  EXPECT_EQ(g.ctx->selected_leaf_count, 0);
  plexa_toggle_node_selection(g.node("A"), g.ctx);
  plexa_toggle_node_selection(g.node("B"), g.ctx);
  // With keep set, the marks and counters are cleared but the two map entries stay. That is why
  // the next clear, without keep, still finds something to do and returns 1.
  EXPECT_EQ(plexa_clear_selection(1, g.ctx), 1);
  EXPECT_EQ(g.node("A")->revert, 0);
  EXPECT_EQ(plexa_map_size(g.ctx->selection), 2);
  EXPECT_EQ(g.ctx->selected_leaf_count, 0);
  EXPECT_EQ(plexa_clear_selection(0, g.ctx), 1);
  EXPECT_EQ(plexa_map_size(g.ctx->selection), 0);
  EXPECT_NE(g.ctx->current_node, nullptr); // a clear leaves the current node alone

  plexa_vnode_tp_t *bc = g.set({"B", "C"});
  EXPECT_EQ(plexa_highlight_nodes(bc, g.ctx), 1);
  EXPECT_EQ(g.node("C")->revert, 2);
  EXPECT_EQ(titles(plexa_highlighted_nodes(g.ctx)).size(), 2u);
  EXPECT_EQ(plexa_clear_highlight(0, g.ctx), 1);
  EXPECT_EQ(g.node("C")->revert, 0);
  EXPECT_EQ(plexa_clear_highlight(0, g.ctx), 0);
  plexa_vnode_tp_clear(bc);
  EXPECT_EQ(plexa_highlight_nodes(bc, g.ctx), 0);
  EXPECT_EQ(plexa_highlight_nodes(nullptr, g.ctx), 0);
  plexa_vnode_tp_delete(bc);
}

TEST(Selection, SurvivesARelayout) {
  three g;
  ASSERT_TRUE(g.ok);
  plexa_node *a = g.node("A");
  plexa_toggle_node_selection(a, g.ctx);
  plexa_highlight_node(g.node("B"), g.ctx);
  ASSERT_EQ(plexa_layout(g.ctx), 1);
  // This call has to follow the layout: it puts the marks back on the nodes from the selection and
  // highlights that the context still holds.
  plexa_restore_selection_marks(g.ctx);
  EXPECT_EQ(a->revert, 1); // drawn selected after the relayout
  EXPECT_EQ(g.node("B")->revert, 2);
  // A toggle right after a relayout (whatever the marks) deselects.
  a->revert = 0;
  // The toggle goes by the selection map and not by the mark. Although revert was set to 0, A is
  // still in the map, so it is taken out and not counted a second time.
  plexa_toggle_node_selection(a, g.ctx);
  EXPECT_EQ(plexa_map_size(g.ctx->selection), 0);
  EXPECT_EQ(g.ctx->selected_leaf_count, 0);
  EXPECT_EQ(a->revert, 0);
}
