// The edge-chain walk on hand-made chains: which edges a node draws, runs of
// visible pieces, arrowheads, spline corners, anchor legs and label boxes,
// under the snapped device-point rule and the unrounded zoom rule.

#include "query/edge_walk.h"

#include <gtest/gtest.h>

#include "query/arrowheads.h"
#include "walk_fixture.h"

using walk_test::chain_fixture;
using walk_test::recorder;

namespace {

// Switches the fixture's walk to unrounded device points, so recorded coordinates are chain
// coordinates times the zoom, without the half-pixel shift of the snapped rule. A test that needs
// a narrower view sets its box after this call.
void unrounded(chain_fixture &f, float zoom = 1.0f) {
  plexa_walk_rule rule;
  rule.snap = 0;
  rule.scale = zoom;
  plexa_walk_reset(&f.walk, rule);
  plexa_walk_set_box(&f.walk, -1000, -1000, 1000, 1000);
}

} // namespace

TEST(EdgeWalk, EachEdgeOnceReversedFromPredSide) {
  chain_fixture f;
  plexa_node *a = f.node(0, 0), *b = f.node(0, 100);
  plexa_edge *plain = f.piece(a, b, {{10, 20}, {10, 100}});
  plexa_edge *reversed = f.piece(a, b, {{15, 20}, {15, 100}});
  // A reversed edge is left to the walk over its pred side, here b, yet its path still begins at
  // its first point (15, 20) on a's side.
  reversed->edge_type = 'R';
  plexa_edge *hidden = f.piece(a, b, {{18, 20}, {18, 100}});
  hidden->is_invisible = PLEXA_EDGE_NOT_DRAWN;
  hidden->label = "x";
  f.graph.display_edge_labels = f.graph.dirty_edge_labels = 1;
  (void)plain;
  recorder from_a, from_b;
  plexa_walk_node_edges(&f.walk, &from_a, a, &f.graph, f.ctx.get());
  plexa_walk_node_edges(&f.walk, &from_b, b, &f.graph, f.ctx.get());
  EXPECT_EQ(from_a.count("stroke"), 1);
  EXPECT_EQ(from_a.first("move"), "move 10.5 20.5");
  EXPECT_EQ(from_b.count("stroke"), 1);
  EXPECT_EQ(from_b.first("move"), "move 15.5 20.5");
  EXPECT_EQ(from_a.count("labelbox") + from_b.count("labelbox"), 0);
}

TEST(EdgeWalk, HiddenMiddlePieceSplitsTheStroke) {
  chain_fixture f;
  plexa_walk_set_box(&f.walk, 0, 0, 100, 100);
  plexa_node *a = f.node(0, 0), *d1 = f.node(200, 10, true), *d2 = f.node(200, 300, true);
  plexa_node *b = f.node(0, 90);
  // Against the box of 0 to 100, p1 has its first end inside and p3 its last, while p2 runs down x
  // 200 wholly outside. The walk has to end one path after p1 and open another at p3's own first
  // point.
  plexa_edge *p1 = f.piece(a, d1, {{10, 10}, {200, 10}});
  plexa_edge *p2 = f.piece(d1, d2, {{200, 10}, {200, 300}});
  plexa_edge *p3 = f.piece(d2, b, {{200, 300}, {10, 90}});
  for (plexa_edge *p : {p1, p2, p3})
    p->line_style = PLEXA_LINE_DASHED;
  // The phases are the chain length before each piece: p1 is 190 long and p2 is 290, which makes
  // 480 for p3. The extra 0.5 leaves a remainder when taken modulo the dash period of 1 + 2.
  p2->phase = 190;
  p3->phase = 480.5f;
  recorder r;
  EXPECT_EQ(plexa_walk_edge(&f.walk, &r, a, p1, &f.graph, f.ctx.get()), b);
  EXPECT_EQ(r.count("stroke"), 2);
  EXPECT_EQ(r.count("begin"), 2);
  auto dashes = r.all("dash 2");
  ASSERT_EQ(dashes.size(), 2u);
  EXPECT_EQ(dashes[0], "dash 2 1 2 phase 0");
  EXPECT_EQ(dashes[1], "dash 2 1 2 phase 0.5"); // fmodf(480.5, 3)
  EXPECT_EQ(r.events.back(), "dash 0");          // cleared at the end
  auto moves = r.all("move");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1], "move 200.5 300.5");
}

TEST(EdgeWalk, PieceWithEndsOutsideIsSkippedEvenWhenItsBendsCross) {
  chain_fixture f;
  plexa_walk_set_box(&f.walk, 0, 0, 100, 100);
  plexa_node *a = f.node(-500, 0), *b = f.node(-500, 300);
  // The bends run down x 50 right through the box, but both ends lie at x -500. Visibility is
  // judged from the span between the ends, so not even an empty path is begun.
  plexa_edge *e = f.piece(a, b, {{-500, 0}, {50, 0}, {50, 300}, {-500, 300}});
  recorder r;
  plexa_walk_edge(&f.walk, &r, a, e, &f.graph, f.ctx.get());
  EXPECT_EQ(r.count("begin"), 0);
  EXPECT_EQ(r.count("stroke"), 0);
}

TEST(EdgeWalk, SourceArrowheadStartsTheLine) {
  // Solid: the line starts at the arrowhead's base; line: at the node and
  // through the base.
  for (int style : {PLEXA_ARROW_SOLID, PLEXA_ARROW_LINE}) {
    chain_fixture f;
    plexa_node *a = f.node(0, 0), *b = f.node(0, 100);
    plexa_edge *e = f.piece(a, b, {{0, 0}, {0, 100}});
    // Index 1 of the arrow arrays is the source end, index 0 the target end. Size 10 gives an
    // arrowhead 9 x 0.866 = 7.79 long, which snaps to 8, and the half-pixel shift makes the base
    // 8.5.
    e->arrow_style[1] = style;
    e->arrow_size[1] = 10;
    e->arrow_color[1] = 2;
    recorder r;
    plexa_walk_edge(&f.walk, &r, a, e, &f.graph, f.ctx.get());
    auto path = r.all("");
    if (style == PLEXA_ARROW_SOLID) {
      EXPECT_EQ(r.first("move"), "move 0.5 8.5");
    } else {
      EXPECT_EQ(r.first("move"), "move 0.5 0.5");
      EXPECT_EQ(r.first("line"), "line 0.5 8.5");
    }
    // The arrowhead is drawn after the stroke, unshifted, in its colour.
    std::string arrow = r.first("arrow");
    EXPECT_EQ(arrow, "arrow 1 style " + std::to_string(style) + " color 2 -4,8 0,0 4,8");
    EXPECT_FLOAT_EQ(f.walk.backarrow_inset, 9 * 0.8660254f);
  }
}

TEST(EdgeWalk, PendingArrowheadIsFixedByTheFirstPiece) {
  chain_fixture f;
  plexa_node *a = f.node(0, 0), *d = f.node(0, 100, true), *b = f.node(0, 200);
  plexa_edge *p1 = f.piece(a, d, {{0, 0}, {0, 100}});
  plexa_edge *p2 = f.piece(d, b, {{0, 100}, {0, 200}});
  // Both pieces carry a target arrowhead, but with different sizes and with ends at y 100 and y
  // 200. If the second call computed it afresh, the tip would move.
  p1->arrow_style[0] = p2->arrow_style[0] = PLEXA_ARROW_SOLID;
  p1->arrow_size[0] = 5;
  p2->arrow_size[0] = 9;
  plexa_walk_edge_arrows(&f.walk, p1, &f.graph, f.ctx.get());
  float tip = f.walk.arrow_y[PLEXA_ARROW_TIP];
  plexa_walk_edge_arrows(&f.walk, p2, &f.graph, f.ctx.get());
  EXPECT_EQ(f.walk.arrow_y[PLEXA_ARROW_TIP], tip);
  EXPECT_EQ(f.walk.pending_arrow_style, PLEXA_ARROW_SOLID);
}

TEST(EdgeWalk, ArrowheadThresholdsAndModes) {
  // The first two rows pin the smallest scale that still gets an arrowhead: 0.24 gives style 0,
  // none, and 0.25 gives style 2, solid. The last two differ in the layout algorithm, which
  // decides whether the direction code is followed when arrow_mode is 0.
  struct row {
    float scale;
    int arrow_mode, algorithm, size;
    int expect_style;
    bool along;
  } rows[] = {
      {0.24f, 1, 0, 10, 0, true},
      {0.25f, 1, 0, 10, 2, true},
      {1.0f, 0, PLEXA_LAYOUT_FORCEDIR, 10, 2, true}, // fixed mode, force-directed: along
      {1.0f, 0, 0, 10, 2, false},                    // fixed mode: by direction code
  };
  for (const row &r : rows) {
    chain_fixture f;
    plexa_walk_rule rule;
    rule.scale = r.scale;
    rule.snap = 0;
    plexa_walk_reset(&f.walk, rule);
    f.ctx->arrow_mode = r.arrow_mode;
    f.graph.layoutalgorithm = r.algorithm;
    plexa_node *a = f.node(0, 0), *b = f.node(100, 100);
    // The piece runs at 45 degrees while its direction code says down, so the two ways of turning
    // the arrowhead give different points.
    plexa_edge *e = f.piece(a, b, {{0, 0}, {100, 100}});
    e->arrow_style[0] = PLEXA_ARROW_SOLID;
    e->arrow_size[0] = r.size;
    e->orientation[0] = PLEXA_DIR_DOWN; // by code: wings straight above the tip
    plexa_walk_edge_arrows(&f.walk, e, &f.graph, f.ctx.get());
    EXPECT_EQ(f.walk.edge_arrow_style, r.expect_style) << r.scale;
    if (r.expect_style) {
      float dy = f.walk.arrow_y[0] - f.walk.arrow_y[1];
      if (r.along)
        EXPECT_NE(dy, 0.0f);
      else
        EXPECT_EQ(dy, 0.0f);
    }
  }
}

TEST(EdgeWalk, UnroundedRuleGivesZoomedPoints) {
  chain_fixture f;
  unrounded(f, 1.5f);
  plexa_node *a = f.node(0, 0), *b = f.node(0, 100);
  plexa_edge *e = f.piece(a, b, {{3, 5}, {7, 5}, {7, 101}});
  recorder r;
  plexa_walk_edge(&f.walk, &r, a, e, &f.graph, f.ctx.get());
  // At zoom 1.5 the point (3, 5) becomes (4.5, 7.5), and the line width of 1 grows by the same
  // factor.
  EXPECT_EQ(r.first("move"), "move 4.5 7.5");
  auto lines = r.all("line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "line 10.5 7.5");
  EXPECT_EQ(lines[1], "line 10.5 151.5");
  EXPECT_EQ(r.first("pen"), "pen 1.5 1.5");
}

namespace {

// One spline piece with a bend at (100, 0), factors f1 f2.
recorder spline_corner(chain_fixture &f, float f1, float f2, int manhattan, float splinefactor) {
  unrounded(f);
  f.graph.draw_as_spline = 1;
  f.graph.manhattan = manhattan;
  f.graph.splinefactor = splinefactor;
  f.graph.spline_points = plexa_vector_float_new(4);
  plexa_vector_float_append(f.graph.spline_points, f1);
  plexa_vector_float_append(f.graph.spline_points, f2);
  plexa_node *a = f.node(0, 0), *b = f.node(100, 100);
  plexa_edge *e = f.piece(a, b, {{0, 0}, {100, 0}, {100, 100}});
  e->spline_data_idx = 0;
  recorder r;
  plexa_walk_edge(&f.walk, &r, a, e, &f.graph, f.ctx.get());
  // The vector belongs to this function, so it is freed once the walk has read it, and the graph's
  // pointer is cleared so that the fixture keeps no dangling one.
  plexa_vector_float_delete(f.graph.spline_points);
  f.graph.spline_points = nullptr;
  return r;
}

} // namespace

TEST(EdgeWalk, SplineFactorDefaults) {
  chain_fixture f1, f2, f3;
  // S = (75, 0), E = (100, 25); the control points lie f of the way from S
  // and E to the bend.
  EXPECT_EQ(spline_corner(f1, 0.5f, 0.5f, 1, 0).first("curve"),
            "curve " + recorder::num(75 + 25 * 0.5522848f) + " 0 100 " +
                recorder::num(25 - 25 * 0.5522848f) + " 100 25");
  EXPECT_EQ(spline_corner(f2, 0.5f, 0.5f, 0, 0).first("curve"), "curve 92.5 0 100 7.5 100 25");
  EXPECT_EQ(spline_corner(f3, 0.5f, 0.5f, 1, 0.2f).first("curve"), "curve 80 0 100 20 100 25");
}

TEST(EdgeWalk, ZeroSplineValuesCutAtTheMidpoints) {
  chain_fixture f;
  // Factors of 0 leave the curve's ends at the leg middles (50, 0) and (100, 50). The default 0.7
  // then puts the control points at 50 + 35 = 85 and 50 - 35 = 15.
  recorder r = spline_corner(f, 0, 0, 0, 0);
  std::vector<std::string> want = {"move 0 0", "line 50 0", "curve 85 0 100 15 100 50",
                                   "line 100 100", "stroke"};
  std::vector<std::string> got;
  for (auto &e : r.events)
    if (e.rfind("move", 0) == 0 || e.rfind("line", 0) == 0 || e.rfind("curve", 0) == 0 ||
        e == "stroke")
      got.push_back(e);
  EXPECT_EQ(got, want);
}

TEST(EdgeWalk, SymmetricCornerIsAStraightLine) {
  chain_fixture f;
  unrounded(f);
  f.graph.draw_as_spline = 1;
  plexa_node *a = f.node(0, 0), *b = f.node(100, 0);
  // The bend lies on the line between the leg middles 25 and 75, so a curve there would be flat.
  // The path is three lines, ending at x 25, 75 and 100.
  plexa_edge *e = f.piece(a, b, {{0, 0}, {50, 0}, {100, 0}});
  e->spline_data_idx = 0; // no values: both read as 0
  recorder r;
  plexa_walk_edge(&f.walk, &r, a, e, &f.graph, f.ctx.get());
  EXPECT_EQ(r.count("curve"), 0);
  auto lines = r.all("line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "line 75 0");
}

TEST(EdgeWalk, SplineWithOnlyItsMiddlePieceVisible) {
  chain_fixture f;
  unrounded(f);
  plexa_walk_set_box(&f.walk, 0, 0, 100, 100);
  f.graph.draw_as_spline = 1;
  plexa_node *a = f.node(-500, 0), *d1 = f.node(-100, 0, true), *d2 = f.node(200, 0, true);
  plexa_node *b = f.node(600, 0);
  plexa_edge *p1 = f.piece(a, d1, {{-500, 0}, {-100, 0}});
  plexa_edge *p2 = f.piece(d1, d2, {{-100, 0}, {50, 50}, {200, 0}});
  plexa_edge *p3 = f.piece(d2, b, {{200, 0}, {600, 0}});
  // The length of p1 is 400, so the pattern goes on as if p1 had been drawn. The dotted period is
  // 0.001 + 1.499 = 1.5, and 400 modulo 1.5 is the phase 1 expected below.
  p2->phase = 400;
  p2->line_style = PLEXA_LINE_DASHED;
  p3->line_style = PLEXA_LINE_DOTTED;
  (void)p3;
  recorder r;
  plexa_walk_edge(&f.walk, &r, a, p1, &f.graph, f.ctx.get());
  // The path starts halfway along p1, between -500 and -100, although p1 is outside the box: the
  // corner into the visible piece needs the leg before it.
  EXPECT_EQ(r.first("move"), "move -300 0");
  EXPECT_EQ(r.count("stroke"), 1);
  // The path ends one corner into the third piece, at its first midpoint.
  std::string last_path;
  for (auto &e : r.events)
    if (e.rfind("line", 0) == 0 || e.rfind("curve", 0) == 0)
      last_path = e;
  EXPECT_TRUE(last_path.size() > 6 && last_path.substr(last_path.size() - 6) == " 400 0")
      << last_path;
  // Dashed from the style of the piece it stopped at, with the middle piece's phase.
  EXPECT_EQ(r.first("dash 2"), "dash 2 0.001 1.499 phase 1");
}

TEST(EdgeWalk, StartLegWithSolidArrowhead) {
  chain_fixture f;
  unrounded(f);
  f.graph.manhattan = 1;
  plexa_node *anchor = f.node(100, 50, true), *b = f.node(0, 100);
  anchor->anchor_dummy = 1;
  plexa_edge *e = f.piece(anchor, b, {{0, 0}, {0, 100}});
  e->anchor_x_loc = 100;
  e->anchor_y_loc = 50;
  e->anchor_arrow_style = PLEXA_ARROW_SOLID;
  e->arrow_size[1] = 10;
  e->arrow_color[1] = 5;
  e->line_style = PLEXA_LINE_DASHED;
  recorder r;
  plexa_walk_edge(&f.walk, &r, anchor, e, &f.graph, f.ctx.get());
  float inset = 9 * 0.8660254f;
  // Three set-up events come first, hence index 3. The leg starts 7.79 short of the anchor point,
  // at the arrowhead's base, runs level to the piece's x and then up to (0, 0), where the piece
  // begins.
  EXPECT_EQ(r.events[3], "move " + recorder::num(100 - inset) + " 50");
  EXPECT_EQ(r.events[4], "line 0 50");
  EXPECT_EQ(r.events[5], "line 0 0");
  // fmodf keeps the sign of its first argument, so the inset of 7.79 gives a phase of about -1.79
  // and not a positive remainder.
  EXPECT_EQ(r.events[6], "dash 2 1 2 phase " + recorder::num(fmodf(-inset, 3)));
  EXPECT_EQ(r.first("arrow").substr(0, 22), "arrow 2 style 2 color ");
}

TEST(EdgeWalk, LabelBoxNeedsBothFlagsAndTheBox) {
  struct row {
    int display, dirty, no_boxes;
    bool inside;
    int expect;
  } rows[] = {{1, 1, 0, true, 1}, {1, 0, 0, true, 0}, {0, 1, 0, true, 0},
              {1, 1, 1, true, 0}, {1, 1, 0, false, 0}};
  for (const row &rw : rows) {
    chain_fixture f;
    if (!rw.inside)
      plexa_walk_set_box(&f.walk, 500, 500, 600, 600);
    f.graph.display_edge_labels = rw.display;
    f.graph.dirty_edge_labels = rw.dirty;
    f.walk.no_label_boxes = rw.no_boxes;
    plexa_node *a = f.node(0, 0), *b = f.node(0, 100);
    // The label is centred between the two bends, at (0, 50). Taking off half of 16 and half of 10
    // gives the corner (-8, 45) expected below.
    plexa_edge *e = f.piece(a, b, {{0, 0}, {0, 40}, {0, 60}, {0, 100}});
    e->label = "L";
    e->label_width = 16;
    e->label_height = 10;
    recorder r;
    plexa_walk_edge(&f.walk, &r, a, e, &f.graph, f.ctx.get());
    EXPECT_EQ(r.count("labelbox"), rw.expect) << rw.display << rw.dirty << rw.no_boxes;
    if (rw.expect) {
      EXPECT_EQ(r.first("labelbox"), "labelbox -8 45 16 10");
    }
  }
}

TEST(EdgeWalk, HighlightOverridesChainButNotLegArrowheads) {
  chain_fixture f;
  f.walk.highlight_color = 17;
  f.walk.highlight_style = PLEXA_LINE_DOTTED;
  f.walk.highlight_width = 3;
  f.graph.manhattan = 1;
  plexa_node *anchor = f.node(100, 50, true), *b = f.node(0, 100);
  anchor->anchor_dummy = 1;
  plexa_edge *e = f.piece(anchor, b, {{0, 0}, {0, 100}});
  e->anchor_x_loc = 100;
  e->anchor_y_loc = 50;
  e->anchor_arrow_style = PLEXA_ARROW_LINE;
  e->arrow_style[0] = PLEXA_ARROW_SOLID;
  e->arrow_size[0] = e->arrow_size[1] = 10;
  e->arrow_color[0] = e->arrow_color[1] = 5;
  recorder r;
  // The leg is drawn before the chain, so its arrowhead is recorded first, and the highlight
  // colour shows up as the second colour event.
  plexa_walk_edge(&f.walk, &r, anchor, e, &f.graph, f.ctx.get());
  auto arrows = r.all("arrow");
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0].substr(0, 24), "arrow 2 style 1 color 5 "); // the leg keeps its own
  EXPECT_EQ(arrows[1].substr(0, 25), "arrow 0 style 2 color 17 ");
  EXPECT_EQ(r.count("dash 2 0.003"), 1); // the chain dotted at pen 3, the leg solid
  EXPECT_EQ(r.all("color")[1], "color 17");
}

TEST(EdgeWalk, WrapBandStopsWhereThePieceLeavesTheGroup) {
  chain_fixture f;
  plexa_node root{};
  plexa_node *a = f.node(0, 0), *d = f.node(0, 100, true), *b = f.node(0, 200);
  // The nodes a and d share a wrap root, while b has none. The band therefore covers p1 alone, and
  // the walk returns d, the last node still in the group.
  a->wrap_root = d->wrap_root = &root;
  plexa_edge *p1 = f.piece(a, d, {{0, 0}, {0, 100}});
  plexa_edge *p2 = f.piece(d, b, {{0, 100}, {0, 200}});
  (void)p2;
  recorder r;
  EXPECT_EQ(plexa_walk_wrapped_edge(&f.walk, &r, a, p1, &f.graph, f.ctx.get()), d);
  EXPECT_EQ(r.count("stroke"), 1);
  EXPECT_EQ(r.first("pen"), "pen 8 8");
  EXPECT_EQ(r.count("color"), 0);
  EXPECT_EQ(r.count("arrow"), 0);
  // Scale 0.2: (1 + 7) x 0.2 rounds to 2, still a band; scale 0.18 gives 1: none.
  f.walk.rule.scale = 0.18f;
  recorder none;
  EXPECT_EQ(plexa_walk_wrapped_edge(&f.walk, &none, a, p1, &f.graph, f.ctx.get()), nullptr);
  EXPECT_TRUE(none.events.empty());
}

TEST(EdgeWalk, StraightPieceBesideTheBoxIsRejected) {
  chain_fixture f;
  plexa_walk_set_box(&f.walk, 0, 0, 100, 100);
  plexa_node *a = f.node(-1000, -900), *b = f.node(1000, 1100);
  struct row {
    // With the margin the box reaches from -20 to 120. At its corner (-20, 120) y - x is 140, so
    // the line y = x + 130 still cuts it and y = x + 150 misses it, although the spans of both
    // lines cover the box.
    std::vector<std::pair<int, int>> pts;
    int rejected;
  } rows[] = {
      {{{-1000, -900}, {1000, 1100}}, 0},  // the diagonal through the box
      {{{-1000, -870}, {1000, 1130}}, 0},  // beside it, within the margin of 20
      {{{-1000, -850}, {1000, 1150}}, 1},  // beside it: nothing to draw there
      {{{-1000, -850}, {50, 50}, {1000, 1150}}, 0}, // with a bend: the span alone decides
      {{{-1000, 50}, {1000, 50}}, 0},      // horizontal through the box
      {{{-1000, 130}, {1000, 130}}, 1},    // horizontal below it
  };
  for (const row &r : rows) {
    plexa_edge *e = f.piece(a, b, r.pts);
    EXPECT_EQ(plexa_walk_rejects(&f.walk, e, plexa_walk_edge_margin), r.rejected)
        << r.pts.front().second;
  }
}

TEST(EdgeWalk, SplineWithNoVisiblePieceStillHasItsLabelBoxAndEndLeg) {
  chain_fixture f;
  plexa_walk_set_box(&f.walk, 0, 0, 100, 100);
  f.graph.draw_as_spline = 1;
  f.graph.manhattan = 1;
  f.graph.display_edge_labels = f.graph.dirty_edge_labels = 1;
  plexa_node *a = f.node(-500, 0), *anchor = f.node(-500, 50, true);
  anchor->anchor_dummy = 1;
  plexa_edge *e = f.piece(a, anchor, {{-500, 0}, {-400, 0}});
  e->label = "L";
  e->label_width = 300; // a box reaching into the view
  e->label_height = 20;
  // Both bends at x -100 put the label's centre there, so its box of width 300 spans -250 to 50
  // and enters the view, while the piece itself ends at x -400.
  e->bend_top_x_loc = e->bend_bot_x_loc = -100;
  e->anchor_x_loc = 50;
  e->anchor_y_loc = 50;
  recorder r;
  plexa_walk_edge(&f.walk, &r, a, e, &f.graph, f.ctx.get());
  EXPECT_EQ(r.count("curve"), 0);
  EXPECT_EQ(r.count("labelbox"), 1);
  // The end leg from the piece's end (-400, 0) to the anchor point (50, 50).
  EXPECT_EQ(r.count("stroke"), 1);
  EXPECT_EQ(r.events.back(), "stroke");
}
