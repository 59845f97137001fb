// Renderer primitives: pens, colours, dashes, arrowheads at the drawing
// scale and the node outline of every shape kind in every orientation.

#include "render_fixture.h"

#include "query/arrowheads.h"

using render_test::on_records;

namespace {

// The move and line points of the recorded path as "x,y" texts.
std::string vertices(const recording_output &out) {
  // Curve, begin and close calls leave no trace in the result, so a test that cares about them has
  // to look at out.calls itself.
  std::string s;
  for (const std::string &c : out.calls) {
    if (c.rfind("move ", 0) == 0 || c.rfind("line ", 0) == 0) {
      std::string xy = c.substr(5);
      xy[xy.find(' ')] = ',';
      s += (s.empty() ? "" : " ") + xy;
    }
  }
  return s;
}

} // namespace

TEST(RenderPrimitives, PenParity) {
  struct row {
    // Parity and width round differently: 2.6 counts as 3, which is odd and gives the half pixel,
    // while the width set is cut to 2. In the same way 1.5 counts as 2, so there is no half pixel,
    // yet the width set is 1.
    float w, half, set;
  } rows[] = {{1.5f, 0, 1}, {3.0f, 0.5f, 3}, {2.6f, 0.5f, 2}, {1.0f, 0.5f, 1}, {2.0f, 0, 2}};
  for (const row &r : rows) {
    on_records t;
    render_set_pen(t.st, r.w);
    EXPECT_EQ(t.st.walk.half_pixel, r.half) << r.w;
    EXPECT_EQ(t.out.first("width"), "width " + recording_output::calls_number(r.set)) << r.w;
  }
}

TEST(RenderPrimitives, Colours) {
  const float shadow[4] = {0.2f, 0.4f, 0.6f, 0.75f};
  struct row {
    plexa_color c;
    const float *shadow;
    const char *want;
  } rows[] = {
      {plexa_color_rgb(255, 0, 0), nullptr, "strokecolor 1 0 0 1"},
      {31, nullptr, "strokecolor 0 0 0 1"},
      {4, nullptr, "strokecolor 1 1 0 1"},
      {256, nullptr, "strokecolor 0 0 0 0.75"}, // the overlay's first pass before a shadow colour
      {256, shadow, "strokecolor 0.2 0.4 0.6 0.75"},
      {300, nullptr, "strokecolor 0 0 0 1"},
      {-1, nullptr, "strokecolor 0 0 0 1"},
  };
  for (const row &r : rows) {
    on_records t;
    // The state holds a pointer to the caller's four floats, so the array has to outlive the
    // drawing calls; here it lives as long as the test.
    t.st.shadow_rgba = r.shadow;
    render_set_stroke_color(t.st, r.c);
    EXPECT_EQ(t.out.first("strokecolor"), r.want) << r.c;
  }
  on_records t;
  // Setting a fill colour also leaves its components in scratch_rgba, red first and alpha last.
  render_set_fill_color(t.st, plexa_color_rgb(255, 0, 0));
  EXPECT_EQ(t.st.scratch_rgba[0], 1.0f);
  EXPECT_EQ(t.st.scratch_rgba[3], 1.0f);
}

TEST(RenderPrimitives, BlackAndWhiteRoles) {
  render_policy bw;
  bw.black_and_white = 1;
  on_records t(bw);
  // The role decides what black and white does to a colour: an edge turns black, a node fill turns
  // white, and RENDER_ROLE_OTHER keeps its yellow.
  render_set_stroke_color(t.st, PLEXA_RED, RENDER_ROLE_EDGE);
  render_set_fill_color(t.st, PLEXA_YELLOW, RENDER_ROLE_NODE_FILL);
  render_set_fill_color(t.st, PLEXA_YELLOW, RENDER_ROLE_OTHER);
  auto calls = t.out.calls;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "strokecolor 0 0 0 1");
  EXPECT_EQ(calls[1], "fillcolor 1 1 1 1");
  EXPECT_EQ(calls[2], "fillcolor 1 1 0 1");
}

TEST(RenderPrimitives, DashesThroughTheOutput) {
  on_records t;
  // The solid case has to come first, while the recorder is still empty, or the check for no calls
  // would see the later dash calls.
  EXPECT_EQ(render_set_dash(t.st, PLEXA_LINE_SOLID, 2, 0), PLEXA_LINE_SOLID);
  EXPECT_TRUE(t.out.calls.empty()); // solid: no dash call
  render_set_dash(t.st, PLEXA_LINE_DOTTED, 2, -4);
  // The pattern is 0.002 + 2.998 = 3 long, so the offset -4 is reduced by one whole period to -1
  // and keeps its sign.
  EXPECT_EQ(t.out.calls.back(), "dash 2 0.002 2.998 phase -1");
  render_set_dash(t.st, PLEXA_LINE_DOUBLE, 2, 0);
  // A double line is drawn undashed, so the dotted pattern set just before has to be cleared by an
  // explicit empty dash.
  EXPECT_EQ(t.out.calls.back(), "dash 0");
}

TEST(RenderPrimitives, ArrowheadsAtTheDrawingScale) {
  on_records t;
  float xs[4], ys[4];
  // Size 10 at 0.24 is below 2.5 device units, at 0.25 it is drawn.
  plexa_edge *e = t.r.edge(t.r.node(0, 0, 10, 10), t.r.node(0, 90, 10, 10), 0, 0, 0, 100);
  e->arrow_style[0] = PLEXA_ARROW_SOLID;
  e->arrow_size[0] = 10;
  render_edge_arrows(t.st, e, &t.r.graph, t.r.ctx.get(), 0.24f);
  // 10 x 0.24 = 2.4 falls short of the limit, so the walk state holds style 0 although the edge
  // asks for a solid head.
  EXPECT_EQ(t.st.walk.edge_arrow_style, 0);
  render_edge_arrows(t.st, e, &t.r.graph, t.r.ctx.get(), 0.25f);
  EXPECT_EQ(t.st.walk.edge_arrow_style, PLEXA_ARROW_SOLID);
  // Device points are whole numbers.
  ASSERT_EQ(render_arrow_along(t.st, 0, 100, 0, 0, 10, xs, ys, 1.7f), 1);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(xs[i], rintf(xs[i]));
  // The line runs from (0,100) to (0,0), so the middle of the arrow's base must stay on x = 0
  // after rounding.
  EXPECT_EQ(xs[PLEXA_ARROW_BASE], 0.0f);
  // A direction code that is not accepted is reported by the return value 0.
  EXPECT_EQ(render_arrow_direction(t.st, 9, 0, 0, 10, xs, ys, 1), 0);
}

TEST(RenderPrimitives, OutlineOfEveryShape) {
  // Orientations listed in one row share one outline. Slanted sides start a quarter of the box in:
  // 10 of the width 40, or 5 of the height 20 when the shape lies on its side.
  struct row {
    int kind;
    std::vector<int> orientations;
    const char *want;
  } rows[] = {
      {PLEXA_SHAPE_BOX, {0, 2}, "0,0 40,0 40,20 0,20"},
      {PLEXA_SHAPE_RHOMB, {0, 3}, "0,10 20,0 40,10 20,20"},
      {PLEXA_SHAPE_HEXAGON, {2, 3, 4, 6}, "0,5 20,0 40,5 40,15 20,20 0,15"},
      {PLEXA_SHAPE_HEXAGON, {0, 1, 5}, "0,10 10,0 30,0 40,10 30,20 10,20"},
      {PLEXA_SHAPE_TRIANGLE, {0}, "0,20 20,0 40,20"},
      {PLEXA_SHAPE_TRIANGLE, {1, 5}, "0,0 40,0 20,20"},
      {PLEXA_SHAPE_TRIANGLE, {2, 4}, "0,10 40,0 40,20"},
      {PLEXA_SHAPE_TRIANGLE, {3, 6}, "40,10 0,20 0,0"},
      {PLEXA_SHAPE_TRAPEZE, {0}, "10,0 30,0 40,20 0,20"},
      {PLEXA_SHAPE_TRAPEZE, {1, 5}, "0,0 40,0 30,20 10,20"},
      {PLEXA_SHAPE_TRAPEZE, {2, 4}, "0,5 40,0 40,20 0,15"},
      {PLEXA_SHAPE_TRAPEZE, {3, 6}, "0,0 40,5 40,15 0,20"},
      {PLEXA_SHAPE_UPTRAPEZE, {0}, "0,0 40,0 30,20 10,20"},
      {PLEXA_SHAPE_UPTRAPEZE, {1, 5}, "10,0 30,0 40,20 0,20"},
      {PLEXA_SHAPE_UPTRAPEZE, {2, 4}, "0,0 40,5 40,15 0,20"},
      {PLEXA_SHAPE_UPTRAPEZE, {3, 6}, "0,5 40,0 40,20 0,15"},
      {PLEXA_SHAPE_LPARALLELOGRAM, {0}, "0,0 30,0 40,20 10,20"},
      {PLEXA_SHAPE_LPARALLELOGRAM, {1, 5}, "10,0 40,0 30,20 0,20"},
      {PLEXA_SHAPE_LPARALLELOGRAM, {2, 3, 4, 6}, "0,5 40,0 40,15 0,20"},
      {PLEXA_SHAPE_RPARALLELOGRAM, {0}, "10,0 40,0 30,20 0,20"},
      {PLEXA_SHAPE_RPARALLELOGRAM, {1, 5}, "0,0 30,0 40,20 10,20"},
      {PLEXA_SHAPE_RPARALLELOGRAM, {2, 3, 4, 6}, "0,0 40,5 40,20 0,15"},
  };
  for (const row &r : rows) {
    for (int o : r.orientations) {
      // Each orientation needs a fresh recorder, because vertices() joins the points of everything
      // recorded so far.
      on_records t;
      ASSERT_EQ(render_outline_path(t.st, r.kind, o, 0, 0, 40, 20, 0, 0, 0), 1);
      EXPECT_EQ(vertices(t.out), r.want) << "kind " << r.kind << " orientation " << o;
      // The path ends closed but unpainted; stroking or filling it is left to the caller.
      EXPECT_EQ(t.out.calls.back(), "close");
    }
  }
  // Curved outlines: the ellipse from its top centre clockwise with control
  // points 0.5522848 of the half axes out; the rounded box from the end of
  // its top side.
  on_records e;
  render_outline_path(e.st, PLEXA_SHAPE_ELLIPSE, 0, 0, 0, 40, 20, 0, 0, 0);
  EXPECT_EQ(e.out.calls[1], "move 20 0");
  // The centre is (20,10) and the half axes are 20 and 10, so the control points are 20 + 11.0457
  // and 10 - 5.52285.
  EXPECT_EQ(e.out.calls[2], "curve 31.0457 0 40 4.47715 40 10");
  on_records rb;
  render_outline_path(rb.st, PLEXA_SHAPE_RBOX, 0, 0, 0, 40, 20, 5, 1, 0);
  // Inset 1 puts the right side at 39, and radius 5 ends the top side at 34. The corner then runs
  // down to y = 1 + 5 = 6.
  EXPECT_EQ(rb.out.calls[1], "move 34 1");
  EXPECT_EQ(rb.out.calls[2], "curve 36.7614 1 39 3.23858 39 6");
  // An unknown kind is turned down before anything reaches the output, so no half-begun path is
  // left behind.
  for (int kind : {11, 12, 0xffff, -1}) {
    on_records t;
    EXPECT_EQ(render_outline_path(t.st, kind, 0, 0, 0, 40, 20, 0, 0, 0), 0) << kind;
    EXPECT_TRUE(t.out.calls.empty());
  }
}

// The inset moves the vertices of the full outline; it does not recompute the shape for the
// smaller box. The trapeze's top corners go from 10 and 30 to 12 and 28, where a 36 wide box would
// give 11 and 29. The hexagon's quarter points keep x = 10 and 30 and move in y alone.
TEST(RenderPrimitives, FilledOutlineInsets) {
  struct row {
    int kind, orientation;
    const char *want;
  } rows[] = {
      {PLEXA_SHAPE_RHOMB, 0, "2,10 20,2 38,10 20,18"},
      {PLEXA_SHAPE_TRAPEZE, 0, "12,2 28,2 38,18 2,18"},
      {PLEXA_SHAPE_HEXAGON, 0, "2,10 10,2 30,2 38,10 30,18 10,18"},
      {PLEXA_SHAPE_RPARALLELOGRAM, 2, "2,2 38,7 38,18 2,13"},
  };
  for (const row &r : rows) {
    on_records t;
    render_outline_path(t.st, r.kind, r.orientation, 0, 0, 40, 20, 0, 2, 1);
    EXPECT_EQ(vertices(t.out), r.want) << r.kind;
  }
}
