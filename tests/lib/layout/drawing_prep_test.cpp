// Drawing preparation: chains built by hand (labels, bends, flips, dash
// phases, spline factors, anchors, outline x), and whole layouts of loaded
// graphs checked with the final drawing invariants.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "gdl/services.h"
#include "layout/check_final.h"
#include "layout/drawing_prep.h"
#include "layout/driver.h"
#include "lib/gdl/load_fixture.h"

namespace {

using plexa_test::loaded_graph;

// A subgraph's summary node by title, wherever it stands.
plexa_node *summary(const loaded_graph &g, const std::string &title) {
  plexa_node *n = g.node(title);
  return n ? n : g.subgraph(title);
}

// A graph of real nodes, dummies and edges with given points.
class Chain : public ::testing::Test {
protected:
  plexa_context *ctx = nullptr;
  plexa_graph_attrib *g = nullptr;

  // A failed ASSERT here keeps the test body from running, so the tests use ctx and g without a
  // check of their own.
  void SetUp() override {
    ASSERT_TRUE(plexa_test::init_library());
    ctx = plexa_context_create();
    ASSERT_NE(ctx, nullptr);
    g = ctx->top_graph;
  }
  void TearDown() override { plexa_context_destroy(ctx); }

  // The point is the upper left corner and y grows downwards: a default node at (0, 0) covers 20
  // by 20, so edges leave it at (10, 20), the middle of its lower side.
  plexa_node *real(int x, int y, int w = 20, int h = 20, int shape = PLEXA_SHAPE_BOX) {
    plexa_node *n = plexa_graph_node_create(ctx, nullptr);
    n->x_loc = x;
    n->y_loc = y;
    n->width = w;
    n->height = h;
    n->shape.kind = static_cast<uint16_t>(shape);
    return n;
  }
  // The dummy is linked by hand to the tail of the context's dummy list, because prepare() hands
  // over that list. The before link has to be read from the old tail before the tail pointer moves
  // on.
  plexa_node *dummy(int x, int y, bool anchor = false) {
    plexa_node *n =
        plexa_layout_node_create(ctx, 0, 0, 0, 0, PLEXA_WHITE, PLEXA_BLACK, PLEXA_BLACK, -1);
    n->dummy_node = 1;
    n->anchor_dummy = anchor ? 1 : 0;
    n->x_loc = x;
    n->y_loc = y;
    n->next = nullptr;
    n->before = ctx->dummy_nodes_tail;
    if (ctx->dummy_nodes_tail)
      ctx->dummy_nodes_tail->next = n;
    else
      ctx->dummy_nodes = n;
    ctx->dummy_nodes_tail = n;
    return n;
  }
  // An edge with its four points; bends default to the end points.
  plexa_edge *edge(plexa_node *from, plexa_node *to, int x0, int y0, int x1, int y1) {
    plexa_edge *e =
        plexa_layout_edge_create(ctx, PLEXA_LINE_SOLID, 1, 1, 1, PLEXA_BLACK, PLEXA_BLACK, 10, 10,
                                 PLEXA_ARROW_SOLID, PLEXA_ARROW_UNSET, PLEXA_RED, PLEXA_BLUE, -1);
    e->start = from;
    e->end = to;
    e->edge_type = 'U';
    e->is_invisible = PLEXA_EDGE_PLACED;
    e->start_x_loc = e->bend_top_x_loc = x0;
    e->start_y_loc = e->bend_top_y_loc = y0;
    e->end_x_loc = e->bend_bot_x_loc = x1;
    e->end_y_loc = e->bend_bot_y_loc = y1;
    // -7 stands for an index nobody has written. It tells an edge whose index was left alone from
    // one that was given -1, the value for an edge without spline data.
    e->spline_data_idx = -7;
    plexa_adjacency_push(e, &from->succ, ctx);
    plexa_adjacency_push(e, &to->pred, ctx);
    return e;
  }
  int prepare() {
    // Starting at -1 shows that the 0 expected below was written by the call; a test with wrapped
    // nodes cannot use this helper. The list head and tail go in by address, since the preparation
    // may put other nodes first.
    int wrapped = -1;
    int ok = plexa_prepare_drawing(&ctx->node_list, &ctx->node_list_tail, ctx->dummy_nodes,
                                   &wrapped, g, ctx);
    EXPECT_EQ(wrapped, 0);
    return ok;
  }
  // -1 means that no vector was made, 0 that it was made and stayed empty; the straight edge test
  // expects the second.
  int factors() { return g->spline_points ? plexa_vector_float_size(g->spline_points) : -1; }
  float factor(int i) { return plexa_vector_float_get(g->spline_points, i); }
};

TEST_F(Chain, StraightEdgeBetweenRealNodesHasNoSplineData) {
  g->draw_as_spline = 1;
  plexa_node *a = real(0, 0), *b = real(0, 100);
  plexa_edge *e = edge(a, b, 10, 20, 10, 100);
  ASSERT_EQ(prepare(), 1);
  EXPECT_EQ(e->spline_data_idx, -1);
  EXPECT_EQ(factors(), 0);
  EXPECT_EQ(e->top_bended, 0u);
  EXPECT_EQ(e->bot_bended, 0u);
  EXPECT_EQ(e->phase, 0.0f);
  EXPECT_EQ(e->arrow_style[1], PLEXA_ARROW_NONE); // unset becomes none
}

// Two floats per dummy joint; the second segment's index points one past the
// first float of the joint, at the factor of its own first leg.
TEST_F(Chain, LongSplineEdgeThroughTwoDummies) {
  g->draw_as_spline = 1;
  plexa_node *a = real(0, 0), *b = real(100, 180);
  plexa_node *d1 = dummy(40, 60), *d2 = dummy(80, 120);
  plexa_edge *e1 = edge(a, d1, 10, 20, 40, 60);
  plexa_edge *e2 = edge(d1, d2, 40, 60, 80, 120);
  plexa_edge *e3 = edge(d2, b, 80, 120, 110, 180);
  ASSERT_EQ(prepare(), 1);
  // A hand-built chain has not been through a layout that gives the graph its size, so it is set
  // here for the final check; 300 leaves room for b, whose lower right corner is at (120, 200).
  ctx->graph_width = ctx->graph_height = 300;
  EXPECT_EQ(d1->succ_right, e2);
  EXPECT_EQ(d2->succ_right, e3);
  EXPECT_EQ(e1->spline_data_idx, 0);
  EXPECT_EQ(e2->spline_data_idx, 1);
  EXPECT_EQ(e3->spline_data_idx, 3);
  EXPECT_EQ(factors(), 4);
  EXPECT_EQ(e1->phase, 0.0f);
  EXPECT_FLOAT_EQ(e2->phase, 25.0f); // half the first leg
  // The first leg from (10, 20) to (40, 60) is 50 long, which gives the 25 above. The middle leg
  // is about 72 long, and only a lower bound is asked of the phase after it.
  EXPECT_GT(e3->phase, e2->phase + 30);
  // The arrowheads at the dummy ends are gone, the one at b stays.
  EXPECT_EQ(e1->arrow_style[0], PLEXA_ARROW_NONE);
  EXPECT_EQ(e3->arrow_style[0], PLEXA_ARROW_SOLID);
  vakta_vector<char> *why = plexa_vector_char_new(64);
  EXPECT_EQ(plexa_check_final(ctx, why), 1) << plexa_vector_char_cstr(why);
  plexa_vector_char_delete(why);
}

// The path runs (10, 20), (10, 40), (110, 80), (110, 100): each bend is a joint like a dummy, so
// two bends make 4 floats within a single edge.
TEST_F(Chain, BendsAddTwoFactorsEach) {
  g->draw_as_spline = 1;
  plexa_node *a = real(0, 0), *b = real(100, 100);
  plexa_edge *e = edge(a, b, 10, 20, 110, 100);
  e->bend_top_x_loc = 10;
  e->bend_top_y_loc = 40;
  e->bend_bot_x_loc = 110;
  e->bend_bot_y_loc = 80;
  ASSERT_EQ(prepare(), 1);
  EXPECT_EQ(e->top_bended, 1u);
  EXPECT_EQ(e->bot_bended, 1u);
  EXPECT_EQ(e->spline_data_idx, 0);
  EXPECT_EQ(factors(), 4);
}

// Two bends at one point would leave a leg of length 0 between them. For e the upper bend stays at
// (60, 50) and the lower goes back to the end, x = 110. For f both lie on the end point (112,
// 100), so the upper one returns to the start, x = 12, and no bend is left.
TEST_F(Chain, EqualBendsCollapse) {
  plexa_node *a = real(0, 0), *b = real(100, 100);
  plexa_edge *e = edge(a, b, 10, 20, 110, 100);
  e->bend_top_x_loc = e->bend_bot_x_loc = 60;
  e->bend_top_y_loc = e->bend_bot_y_loc = 50;
  plexa_edge *f = edge(a, b, 12, 20, 112, 100);
  f->bend_top_x_loc = 112; // the upper bend at the end point
  f->bend_top_y_loc = 100;
  ASSERT_EQ(prepare(), 1);
  EXPECT_EQ(e->top_bended, 1u);
  EXPECT_EQ(e->bot_bended, 0u);
  EXPECT_EQ(e->bend_bot_x_loc, 110);
  EXPECT_EQ(f->bend_top_x_loc, 12);
  EXPECT_EQ(f->top_bended, 0u);
  // Without splines the phase runs on over the bends: start of the chain 0.
  EXPECT_EQ(e->phase, 0.0f);
}

// Without splines the phase is the length already drawn: e1 runs from y 20 to 100, so e2 starts at
// 80. The bend of e2 at (40, 100) comes later and does not count.
TEST_F(Chain, DashPhaseRunsOnAcrossDummies) {
  plexa_node *a = real(0, 0), *b = real(0, 200);
  plexa_node *d = dummy(10, 100);
  plexa_edge *e1 = edge(a, d, 10, 20, 10, 100);
  e1->bend_top_x_loc = 10;
  e1->bend_top_y_loc = 20;
  plexa_edge *e2 = edge(d, b, 10, 100, 40, 200);
  e2->bend_top_x_loc = 40;
  e2->bend_top_y_loc = 100;
  ASSERT_EQ(prepare(), 1);
  EXPECT_EQ(e1->phase, 0.0f);
  EXPECT_FLOAT_EQ(e2->phase, 80.0f);
  EXPECT_EQ(e2->spline_data_idx, -7); // untouched without splines
}

// The layout runs a reversed edge downwards; drawn, it runs from the chain's
// start with the arrowhead at the target the text gave it.
TEST_F(Chain, ReversedSegmentIsFlipped) {
  plexa_node *a = real(0, 0), *b = real(0, 100);
  plexa_edge *e = edge(a, b, 10, 20, 10, 100); // text: b -> a, arrow at a
  e->edge_type = 'R';
  e->arrow_style[0] = PLEXA_ARROW_NONE;
  e->arrow_style[1] = PLEXA_ARROW_SOLID;
  e->orientation[0] = PLEXA_DIR_DOWN;
  e->orientation[1] = PLEXA_DIR_UP;
  // This bend lies on the straight line but differs from the end point, so it counts. The flip
  // makes it the upper bend at 90; the old upper bend, still on the old start point, becomes a
  // lower one that is no bend.
  e->bend_bot_y_loc = 90;
  ASSERT_EQ(prepare(), 1);
  // The flip swaps what belongs to the two ends: points, bends, arrow styles, arrow colours and
  // orientations. The edge type stays R, and is_flipped records the turn.
  EXPECT_EQ(e->is_flipped, 1u);
  EXPECT_EQ(e->edge_type, static_cast<unsigned>('R'));
  EXPECT_EQ(e->start_y_loc, 100);
  EXPECT_EQ(e->end_y_loc, 20);
  EXPECT_EQ(e->bend_top_y_loc, 90);
  EXPECT_EQ(e->top_bended, 1u);
  EXPECT_EQ(e->bot_bended, 0u);
  EXPECT_EQ(e->arrow_style[0], PLEXA_ARROW_SOLID);
  EXPECT_EQ(e->arrow_style[1], PLEXA_ARROW_NONE);
  EXPECT_EQ(e->arrow_color[0], PLEXA_BLUE);
  EXPECT_EQ(e->orientation[0], PLEXA_DIR_UP);
}

TEST_F(Chain, LabelsAndInvisibleLines) {
  plexa_node *a = real(0, 0), *b = real(0, 100), *c = real(50, 100);
  plexa_edge *labelled = edge(a, b, 10, 20, 10, 100);
  labelled->label = plexa_symtab_intern(ctx, "a label\nin two lines");
  plexa_edge *plain = edge(a, c, 12, 20, 60, 100);
  // Without a label both sizes must end at 0; the 99 makes a missed reset visible.
  plain->label_width = plain->label_height = 99;
  plexa_edge *hidden = edge(b, c, 20, 110, 50, 110);
  hidden->line_style = PLEXA_LINE_INVISIBLE;
  plexa_edge *gone = edge(c, a, 0, 0, 0, 0);
  // Already marked as not drawn, so the preparation passes it by, and its width stays -3 although
  // it has a label.
  gone->is_invisible = PLEXA_EDGE_NOT_DRAWN;
  gone->label = labelled->label;
  gone->label_width = -3;
  ASSERT_EQ(prepare(), 1);
  int w = 0, h = 0;
  // The expected size comes from the measuring function itself, so the test holds no numbers that
  // hang on a font; the check that w is above 0 rules out two zeros that merely agree.
  measure_label(ctx, labelled->label, nullptr, &w, &h, 1);
  EXPECT_EQ(labelled->label_width, w);
  EXPECT_EQ(labelled->label_height, h);
  EXPECT_GT(w, 0);
  EXPECT_EQ(plain->label_width, 0);
  EXPECT_EQ(plain->label_height, 0);
  EXPECT_EQ(hidden->is_invisible, static_cast<unsigned>(PLEXA_EDGE_NOT_DRAWN));
  EXPECT_EQ(gone->label_width, -3); // never reached by a chain
}

// e2 runs straight down x = 40, and the lower bend of e1 at (40, 50) already lies on that line.
// The joint therefore moves up from y 60 to 50, the upper bend of e2 follows, and e1 loses its
// bend because it now equals the end point.
TEST_F(Chain, SplineJointMovesOntoALinedUpBend) {
  g->draw_as_spline = 1;
  plexa_node *a = real(0, 0), *b = real(30, 200);
  plexa_node *d = dummy(40, 60);
  plexa_edge *e1 = edge(a, d, 10, 20, 40, 60);
  e1->bend_bot_x_loc = 40;
  e1->bend_bot_y_loc = 50;
  plexa_edge *e2 = edge(d, b, 40, 60, 40, 200);
  ASSERT_EQ(prepare(), 1);
  EXPECT_EQ(e1->end_y_loc, 50);
  EXPECT_EQ(e2->start_y_loc, 50);
  EXPECT_EQ(e2->bend_top_y_loc, 50);
  EXPECT_EQ(e1->bot_bended, 0u);
}

// A Manhattan spline over a leg of length 0 gets factor 0 there, not 0 / 0.
TEST_F(Chain, ManhattanZeroLengthLegGetsFactorZero) {
  g->draw_as_spline = 1;
  g->manhattan = 1;
  g->manhattan_roundness = 5;
  plexa_node *a = real(0, 0), *b = real(0, 60);
  plexa_node *d = dummy(10, 60);
  edge(a, d, 10, 20, 10, 60);
  // Start and end are the same point, so this leg has length 0. Its factor is the second of the
  // joint's two floats, the one that index 1 of e2 points at.
  plexa_edge *e2 = edge(d, b, 10, 60, 10, 60);
  ASSERT_EQ(prepare(), 1);
  ASSERT_EQ(factors(), 2);
  EXPECT_TRUE(std::isfinite(factor(0)));
  EXPECT_EQ(factor(1), 0.0f);
  EXPECT_EQ(e2->spline_data_idx, 1);
  EXPECT_TRUE(std::isfinite(e2->phase));
}

TEST_F(Chain, AnchorPointsStayOnTheirNode) {
  // The ellipse covers x 100 to 140 and y 100 to 120. Its right half faces the dummy, so the
  // anchor points below are expected between x 120, the middle, and 140.
  plexa_node *a = real(100, 100, 40, 20, PLEXA_SHAPE_ELLIPSE);
  plexa_node *d = dummy(200, 100, true);
  plexa_node *t = real(200, 200);
  plexa_connection *k = plexa_connection_create(d, ctx);
  ASSERT_NE(k, nullptr);
  plexa_edge *near =
      plexa_layout_edge_create(ctx, PLEXA_LINE_SOLID, 1, 1, 1, PLEXA_BLACK, PLEXA_BLACK, 0, 0, 0, 0,
                               PLEXA_BLACK, PLEXA_BLACK, -1);
  near->start = a;
  near->end = d;
  near->start_x_loc = 140;
  near->end_x_loc = 200;
  k->left_node = a;
  k->left_edge = near;
  plexa_edge *e = edge(d, t, 150, 110, 210, 200);
  e->anchor = -3; // anchor 3: 38 below the label's top, below this node
  ASSERT_EQ(prepare(), 1);
  // An anchor that falls below the node is pulled back to the lower edge, y 120, where the ellipse
  // has narrowed to its middle, x 120.
  EXPECT_EQ(e->anchor_y_loc, 120);
  EXPECT_EQ(e->anchor_x_loc, 120);
  EXPECT_EQ(e->anchor_arrow_style, PLEXA_ARROW_NONE); // from the unset source arrow
  EXPECT_EQ(e->arrow_style[1], PLEXA_ARROW_NONE);
  e->anchor = -1; // 6 below the top
  plexa_anchor_point(d, e, 0);
  EXPECT_EQ(e->anchor_y_loc, 106);
  EXPECT_GE(e->anchor_x_loc, 120);
  EXPECT_LE(e->anchor_x_loc, 140);
  // With 1 the length is measured along the axes between the edge's start (150, 110) and the
  // anchor point. With 0 it goes level from the anchor point to the dummy's x of 200, then
  // straight to the edge's start, a piece of about 50.2.
  EXPECT_FLOAT_EQ(plexa_anchor_path_length(d, e, 1),
                  std::fabs(150.0f - e->anchor_x_loc) + std::fabs(110.0f - 106));
  EXPECT_FLOAT_EQ(plexa_anchor_path_length(d, e, 0),
                  std::fabs(200.0f - e->anchor_x_loc) + std::hypot(150.0f - 200, 110.0f - 106));
}

TEST_F(Chain, ShapeBorderX) {
  // x0 is the side of the bounding box, and xt decides the direction: a target to the right takes
  // the inset off x0, one to the left adds it. At y 105 the rhomb is halfway from its top to its
  // middle, so the inset is half of 20, giving 130 on the right and 110 on the left.
  plexa_node *n = real(0, 100, 40, 20);
  struct {
    int shape, roundness, width, x0, xt, y, expected;
    const char *what;
  } cases[] = {
      {PLEXA_SHAPE_BOX, 0, 40, 140, 200, 105, 140, "box"},
      {PLEXA_SHAPE_RBOX, 5, 40, 140, 200, 110, 140, "rounded box, straight part"},
      {PLEXA_SHAPE_RBOX, 5, 40, 140, 200, 101, 138, "rounded box, corner"},
      {PLEXA_SHAPE_RBOX, 12, 40, 140, 200, 120, 128, "rounded box, radius above half the height"},
      {PLEXA_SHAPE_RHOMB, 0, 40, 140, 200, 105, 130, "rhomb"},
      {PLEXA_SHAPE_RHOMB, 0, 40, 100, 0, 105, 110, "rhomb, left side"},
      {PLEXA_SHAPE_HEXAGON, 0, 40, 140, 200, 105, 135, "hexagon"},
      {PLEXA_SHAPE_ELLIPSE, 0, 40, 140, 200, 105, 137, "ellipse 2:1"},
      {PLEXA_SHAPE_ELLIPSE, 0, 30, 140, 200, 101, 132, "ellipse 3:2 (ratio 2.25, not 2)"},
      {PLEXA_SHAPE_CIRCLE, 0, 30, 140, 200, 125, 125, "below an ellipse: its widest inset"},
      {PLEXA_SHAPE_TRIANGLE, 0, 40, 140, 200, 105, 135, "triangle"},
      {PLEXA_SHAPE_TRAPEZE, 0, 40, 140, 200, 105, 143, "trapeze"},
      {PLEXA_SHAPE_UPTRAPEZE, 0, 40, 140, 200, 105, 148, "uptrapeze"},
      {PLEXA_SHAPE_LPARALLELOGRAM, 0, 40, 140, 200, 105, 133, "lparallelogram, right side"},
      {PLEXA_SHAPE_LPARALLELOGRAM, 0, 40, 100, 0, 105, 102, "lparallelogram, left side"},
      {PLEXA_SHAPE_RPARALLELOGRAM, 0, 40, 140, 200, 105, 138, "rparallelogram, right side"},
      {PLEXA_SHAPE_RPARALLELOGRAM, 0, 40, 100, 0, 105, 107, "rparallelogram, left side"},
      {11, 0, 40, 140, 200, 105, 140, "unknown shape"},
  };
  // The cases share one node, so each sets shape, roundness and width itself. For the rounded
  // corner of radius 5 at y 101 the inset is 5 - sqrt(25 - 16) = 2, hence 138.
  for (const auto &k : cases) {
    n->shape.kind = static_cast<uint16_t>(k.shape);
    n->shape.roundness = static_cast<uint16_t>(k.roundness);
    n->width = k.width;
    EXPECT_EQ(plexa_shape_border_x(n, k.x0, k.xt, k.y), k.expected) << k.what;
  }
  n->height = 0;
  EXPECT_EQ(plexa_shape_border_x(n, 140, 200, 105), 140);
}

TEST_F(Chain, WrapRootsFollowTheSubgraphStates) {
  auto subgraph = [&](unsigned state, plexa_node *root) {
    plexa_node *s = plexa_subgraph_node_create(ctx, nullptr);
    s->graph_attributes->state = state;
    s->root = root;
    return s;
  };
  // Nested from outside in: unfolded, wrapped, boxed. The search climbs through root to a wrapped
  // subgraph, but a boxed one ends it, so deeper gets none although its box lies inside the
  // wrapped subgraph.
  plexa_node *unfolded = subgraph(PLEXA_SUBGRAPH_UNFOLDED, nullptr);
  plexa_node *wrapped = subgraph(PLEXA_SUBGRAPH_WRAPPED, unfolded);
  plexa_node *boxed = subgraph(PLEXA_SUBGRAPH_BOXED, wrapped);
  plexa_node *inside = real(0, 0), *deeper = real(0, 0), *top = real(0, 0);
  inside->root = wrapped;
  deeper->root = boxed;
  // The calls share this flag, so the two that must leave it at 0 come before the one that sets
  // it.
  int flag = 0;
  plexa_find_wrap_root(top, &flag);
  EXPECT_EQ(top->wrap_root, nullptr);
  EXPECT_EQ(flag, 0);
  plexa_find_wrap_root(deeper, &flag);
  EXPECT_EQ(deeper->wrap_root, nullptr);
  EXPECT_EQ(flag, 0);
  plexa_find_wrap_root(inside, &flag);
  EXPECT_EQ(inside->wrap_root, wrapped);
  EXPECT_EQ(flag, 1);
  // An anchor dummy asks for the node that carries its anchors.
  plexa_node *d = dummy(0, 0, true);
  plexa_connection_create(d, ctx)->left_node = inside;
  plexa_find_wrap_root(d, &flag);
  EXPECT_EQ(d->wrap_root, wrapped);
}

// --- whole layouts ---------------------------------------------------------

struct final_run {
  int finals = 0;
  std::string violation;
  // Checks the tree at the levels stage and the final drawing at the full stage. It answers 1 even
  // after a violation, so the result of lay_out tells only whether the layout itself succeeded.
  // The first violation is kept, as later ones may follow from it.
  static int after(plexa_context *ctx, int stage, plexa_node *, void *data) {
    auto *run = static_cast<final_run *>(data);
    plexa_vector_char_t *why = plexa_vector_char_new(64);
    int ok = 1;
    if (stage == PLEXA_STAGE_LEVELS)
      ok = plexa_check_tree(ctx, why);
    if (stage == PLEXA_STAGE_FULL) {
      run->finals++;
      ok = plexa_check_final(ctx, why);
    }
    if (!ok && run->violation.empty())
      run->violation = plexa_vector_char_cstr(why);
    plexa_vector_char_delete(why);
    return 1;
  }
};

int lay_out(loaded_graph &g, final_run *run) {
  plexa_layout_observer obs{PLEXA_STAGE_FULL, final_run::after, run};
  return plexa_layout_observed(g.ctx, &obs);
}

std::string node_text(const std::string &title, const std::string &extra = "") {
  return "node: { title: \"" + title + "\" " + extra + " }\n";
}
std::string edge_text(const std::string &from, const std::string &to,
                      const std::string &extra = "") {
  return "edge: { source: \"" + from + "\" target: \"" + to + "\" " + extra + " }\n";
}

TEST(DrawingPreparation, ClusteredSubgraphsComeFirstOutermostFirst) {
  loaded_graph g("graph: { " + node_text("a") + "graph: { title: \"outer\" status: clustered " +
                 node_text("b") + "graph: { title: \"inner\" status: clustered " + node_text("c") +
                 "} }\n" + edge_text("a", "b") + edge_text("b", "c") + "}");
  ASSERT_TRUE(g.ok);
  final_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_EQ(run.violation, "");
  ASSERT_NE(g.ctx->node_list, nullptr);
  EXPECT_EQ(g.ctx->node_list, summary(g, "outer"));
  ASSERT_NE(g.ctx->node_list->next, nullptr);
  EXPECT_EQ(g.ctx->node_list->next, summary(g, "inner"));
  // Putting nodes at the front must keep the ends of the list right as well: nothing before the
  // new head, nothing after the tail.
  EXPECT_EQ(g.ctx->node_list->before, nullptr);
  EXPECT_EQ(g.ctx->node_list_tail->next, nullptr);
}

TEST(DrawingPreparation, WrappedAndBoxedSubgraphs) {
  loaded_graph g("graph: { " + node_text("a") + "graph: { title: \"U\" " + node_text("u1") +
                 "graph: { title: \"W\" status: wrapped orientation: left_to_right " +
                 node_text("w1") + node_text("w2") +
                 "graph: { title: \"B\" status: boxed splines: yes " + node_text("b1") +
                 node_text("b2") + edge_text("b1", "b2") + "} } }\n" + edge_text("a", "u1") +
                 edge_text("u1", "w1") + edge_text("w1", "w2") + edge_text("w2", "B") + "}");
  ASSERT_TRUE(g.ok);
  final_run run;
  ASSERT_EQ(lay_out(g, &run), 1);
  EXPECT_EQ(run.violation, "");
  EXPECT_EQ(run.finals, 1);
  plexa_node *w = summary(g, "W"), *b = summary(g, "B");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(g.node("w1")->wrap_root, w);
  EXPECT_EQ(g.node("u1")->wrap_root, nullptr);
  EXPECT_EQ(g.ctx->has_wrapped_nodes, 1);
  // The boxed subgraph was prepared with its own record.
  plexa_graph_attrib *r = b->graph_attributes;
  // B is judged by its own record: its nodes have no wrap root and its flag is 0 although B lies
  // inside the wrapped W. The spline vector exists because B asks for splines itself; the outer
  // graph does not.
  EXPECT_EQ(r->prepared, 1u);
  EXPECT_EQ(r->has_wrapped_nodes, 0u);
  for (plexa_node *n = r->node_list; n; n = n->next)
    EXPECT_EQ(n->wrap_root, nullptr);
  ASSERT_NE(r->spline_points, nullptr);
}

// Generated graphs through the whole layout, with the settings that change
// the drawing preparation's paths; the final invariants hold in each.
TEST(DrawingPreparation, GeneratedLayoutsKeepTheFinalInvariants) {
  const char *settings[] = {
      "",
      "splines: yes",
      "splines: yes orientation: left_to_right",
      "orientation: bottom_to_top",
      "layoutalgorithm: tree splines: yes",
      "layoutalgorithm: forcedir fdmax: 20",
      "layoutalgorithm: mindepth splines: yes",
  };
  // One generator feeds all 21 graphs, so adding a setting or a draw changes the graphs that come
  // after it.
  std::mt19937 random(5);
  for (const char *s : settings) {
    for (int round = 0; round < 3; round++) {
      const int nodes = 20 + round * 25;
      std::string text = std::string("graph: { ") + s + "\n";
      for (int i = 0; i < nodes; i++) {
        const char *shapes[] = {"box", "rhomb", "ellipse", "circle", "triangle", "hexagon"};
        text += node_text("n" + std::to_string(i),
                          std::string("shape: ") + shapes[random() % 6] +
                              (random() % 4 == 0 ? " label: \"two\\nlines\"" : ""));
      }
      // For the tree algorithm the text describes a real tree: each node after the first gets one
      // edge from a lower number, and anchors and extra edges are left out.
      const bool tree = std::string(s).find("tree") != std::string::npos;
      for (int i = 1; i < nodes; i++) {
        const int from = static_cast<int>(random() % static_cast<unsigned>(i));
        std::string extra = random() % 5 == 0 ? "label: \"e\"" : "";
        if (random() % 7 == 0)
          extra += " linestyle: invisible";
        if (!tree && random() % 6 == 0)
          extra += " anchor: " + std::to_string(1 + random() % 3);
        text += edge_text("n" + std::to_string(from), "n" + std::to_string(i), extra);
      }
      // These edges take both ends at random, so they can close cycles, run against the numbering
      // or join a node to itself.
      if (!tree)
        for (int k = 0; k < nodes / 3; k++)
          text += edge_text("n" + std::to_string(random() % static_cast<unsigned>(nodes)),
                            "n" + std::to_string(random() % static_cast<unsigned>(nodes)));
      text += "}";
      loaded_graph g(text);
      ASSERT_TRUE(g.ok) << s;
      final_run run;
      ASSERT_EQ(lay_out(g, &run), 1) << s;
      EXPECT_EQ(run.finals, 1) << s;
      EXPECT_EQ(run.violation, "") << s << " round " << round;
    }
  }
}

} // namespace
