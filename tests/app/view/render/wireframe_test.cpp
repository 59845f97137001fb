// The relayout wire frame: outlines of every shape at interpolated places,
// subgraph frames with and without their contents, the visibility of either
// box, and the drawing entry's one-pixel black outlines without antialiasing.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "view/render/recording_output.h"
#include "render_fixture.h"
#include "view/render/render.h"
#include "view/render/render_view.h"
#include "view/render/render_wireframe.h"

namespace {

struct wire {
  recording_output out;
  render_state st;
  wire(int left = -100000, int top = -100000, int right = 100000, int bottom = 100000) {
    render_state_init(st);
    st.out = &out;
    clip_left(st) = left;
    clip_top(st) = top;
    clip_right(st) = right;
    clip_bottom(st) = bottom;
  }
};

plexa_node box_node(int kind, int x, int y, int w, int h) {
  plexa_node n{};
  n.shape.kind = (uint16_t)kind;
  n.x_loc = n.old_x_loc = x;
  n.y_loc = n.old_y_loc = y;
  n.width = n.old_width = w;
  n.height = n.old_height = h;
  return n;
}

std::string pt(float x, float y) {
  return recording_output::calls_number(x) + " " + recording_output::calls_number(y);
}

struct frac {
  float a, b;
};

} // namespace

// Each polygon kind in each orientation group, a box (10, 20, 40, 20): the
// vertex (a, b) lies at (10 + 40a, 20 + 20b), in drawing order.
TEST(WireFrame, PolygonVertexTable) {
  const float q = 0.25f, h = 0.5f, t = 0.75f;
  struct row {
    int kind, orientation;
    std::vector<frac> v;
  } rows[] = {
      {PLEXA_SHAPE_RHOMB, 0, {{0, h}, {h, 0}, {1, h}, {h, 1}}},
      {PLEXA_SHAPE_RHOMB, 3, {{0, h}, {h, 0}, {1, h}, {h, 1}}},
      {PLEXA_SHAPE_HEXAGON, 0, {{0, h}, {q, 0}, {t, 0}, {1, h}, {t, 1}, {q, 1}}},
      {PLEXA_SHAPE_HEXAGON, 5, {{0, h}, {q, 0}, {t, 0}, {1, h}, {t, 1}, {q, 1}}},
      {PLEXA_SHAPE_HEXAGON, 2, {{0, q}, {h, 0}, {1, q}, {1, t}, {h, 1}, {0, t}}},
      {PLEXA_SHAPE_TRIANGLE, 0, {{0, 1}, {h, 0}, {1, 1}}},
      {PLEXA_SHAPE_TRIANGLE, 1, {{0, 0}, {1, 0}, {h, 1}}},
      {PLEXA_SHAPE_TRIANGLE, 5, {{0, 0}, {1, 0}, {h, 1}}},
      // left_to_right points left, right_to_left points right
      {PLEXA_SHAPE_TRIANGLE, 2, {{0, h}, {1, 0}, {1, 1}}},
      {PLEXA_SHAPE_TRIANGLE, 4, {{0, h}, {1, 0}, {1, 1}}},
      {PLEXA_SHAPE_TRIANGLE, 3, {{1, h}, {0, 1}, {0, 0}}},
      {PLEXA_SHAPE_TRIANGLE, 6, {{1, h}, {0, 1}, {0, 0}}},
      {PLEXA_SHAPE_TRAPEZE, 0, {{q, 0}, {t, 0}, {1, 1}, {0, 1}}},
      {PLEXA_SHAPE_TRAPEZE, 1, {{0, 0}, {1, 0}, {t, 1}, {q, 1}}},
      {PLEXA_SHAPE_TRAPEZE, 2, {{0, q}, {1, 0}, {1, 1}, {0, t}}},
      {PLEXA_SHAPE_TRAPEZE, 3, {{0, 0}, {1, q}, {1, t}, {0, 1}}},
      {PLEXA_SHAPE_UPTRAPEZE, 0, {{0, 0}, {1, 0}, {t, 1}, {q, 1}}},
      {PLEXA_SHAPE_UPTRAPEZE, 1, {{q, 0}, {t, 0}, {1, 1}, {0, 1}}},
      {PLEXA_SHAPE_UPTRAPEZE, 2, {{0, 0}, {1, q}, {1, t}, {0, 1}}},
      {PLEXA_SHAPE_UPTRAPEZE, 3, {{0, q}, {1, 0}, {1, 1}, {0, t}}},
      {PLEXA_SHAPE_LPARALLELOGRAM, 0, {{0, 0}, {t, 0}, {1, 1}, {q, 1}}},
      {PLEXA_SHAPE_LPARALLELOGRAM, 1, {{q, 0}, {1, 0}, {t, 1}, {0, 1}}},
      {PLEXA_SHAPE_LPARALLELOGRAM, 2, {{0, q}, {1, 0}, {1, t}, {0, 1}}},
      {PLEXA_SHAPE_LPARALLELOGRAM, 3, {{0, q}, {1, 0}, {1, t}, {0, 1}}},
      {PLEXA_SHAPE_RPARALLELOGRAM, 0, {{q, 0}, {1, 0}, {t, 1}, {0, 1}}},
      {PLEXA_SHAPE_RPARALLELOGRAM, 1, {{0, 0}, {t, 0}, {1, 1}, {q, 1}}},
      {PLEXA_SHAPE_RPARALLELOGRAM, 2, {{0, 0}, {1, q}, {1, 1}, {0, t}}},
      {PLEXA_SHAPE_RPARALLELOGRAM, 3, {{0, 0}, {1, q}, {1, 1}, {0, t}}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE("kind " + std::to_string(r.kind) + " orientation " +
                 std::to_string(r.orientation));
    wire w;
    plexa_graph_attrib record{};
    record.orientation = r.orientation;
    plexa_node n = box_node(r.kind, 10, 20, 40, 20);
    render_node_wireframe(w.st, &n, 0, 0, 1.0f, 1.0f, &record, nullptr);
    std::vector<std::string> want = {"begin"};
    for (size_t i = 0; i < r.v.size(); i++)
      want.push_back((i ? "line " : "move ") + pt(10 + 40 * r.v[i].a, 20 + 20 * r.v[i].b));
    want.push_back("close");
    want.push_back("stroke");
    EXPECT_EQ(w.out.calls, want);
  }
}

TEST(WireFrame, BoxesRoundedBoxesAndEllipses) {
  {
    wire w;
    plexa_node n = box_node(PLEXA_SHAPE_BOX, 10, 20, 40, 20);
    render_node_wireframe(w.st, &n, 0, 0, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(w.out.calls, (std::vector<std::string>{"strokerect 10 20 40 20"}));
  }
  {
    // roundness 0: a rectangle half a point inside the box
    wire w;
    plexa_node n = box_node(PLEXA_SHAPE_RBOX, 10, 20, 40, 20);
    n.shape.roundness = 0;
    render_node_wireframe(w.st, &n, 0, 0, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(w.out.calls,
              (std::vector<std::string>{
                  "begin", "move 49.5 20.5", "curve 49.5 20.5 49.5 20.5 49.5 20.5",
                  "line 49.5 39.5", "curve 49.5 39.5 49.5 39.5 49.5 39.5", "line 10.5 39.5",
                  "curve 10.5 39.5 10.5 39.5 10.5 39.5", "line 10.5 20.5",
                  "curve 10.5 20.5 10.5 20.5 10.5 20.5", "close", "stroke"}));
  }
  {
    // roundness 4 at scale 2 gives r = 8, below half the height (10)
    wire w;
    plexa_node n = box_node(PLEXA_SHAPE_RBOX, 5, 10, 20, 10);
    n.shape.roundness = 4;
    render_node_wireframe(w.st, &n, 0, 0, 2.0f, 1.0f, nullptr, nullptr);
    const float k = 8 * 0.5522848f;
    ASSERT_GE(w.out.calls.size(), 3u);
    EXPECT_EQ(w.out.calls[1], "move " + pt(49.5f - 8, 20.5f));
    EXPECT_EQ(w.out.calls[2], "curve " + pt(49.5f - 8 + k, 20.5f) + " " +
                                  pt(49.5f, 20.5f + 8 - k) + " " + pt(49.5f, 28.5f));
    // a large roundness is limited by half the smaller side
    wire big;
    n.shape.roundness = 32;
    render_node_wireframe(big.st, &n, 0, 0, 2.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(big.out.calls[1], "move " + pt(49.5f - 10, 20.5f));
  }
  for (int kind : {PLEXA_SHAPE_CIRCLE, PLEXA_SHAPE_ELLIPSE}) {
    wire w;
    plexa_node n = box_node(kind, 10, 20, 40, 20);
    render_node_wireframe(w.st, &n, 0, 0, 1.0f, 1.0f, nullptr, nullptr);
    const float hx = 20 * 0.5522848f, hy = 10 * 0.5522848f;
    EXPECT_EQ(w.out.calls,
              (std::vector<std::string>{
                  "begin", "move 30 20",
                  "curve " + pt(30 + hx, 20) + " " + pt(50, 30 - hy) + " 50 30",
                  "curve " + pt(50, 30 + hy) + " " + pt(30 + hx, 40) + " 30 40",
                  "curve " + pt(30 - hx, 40) + " " + pt(10, 30 + hy) + " 10 30",
                  "curve " + pt(10, 30 - hy) + " " + pt(30 - hx, 20) + " 30 20", "close",
                  "stroke"}));
  }
  {
    wire w;
    plexa_node n = box_node(11, 10, 20, 40, 20);
    render_node_wireframe(w.st, &n, 0, 0, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_TRUE(w.out.calls.empty());
  }
}

// Progress 0 draws the previous box shifted by ax + anim_dx, 1 the new box
// shifted by ax, between them the interpolation; all in view points.
TEST(WireFrame, ProgressInterpolatesPlaceAndSize) {
  plexa_node n = box_node(PLEXA_SHAPE_BOX, 40, 20, 30, 16);
  n.old_x_loc = 0;
  n.old_y_loc = 4;
  n.old_width = 20;
  n.old_height = 10;
  struct row {
    float p;
    int dx, dy;
    std::string want;
  } rows[] = {
      // narrower by 11 (dx -5, ax 5): previous at 0 + 5 - 5, new at 40 + 5
      {0.0f, -5, 0, "strokerect 0 8 40 20"},
      {1.0f, -5, 0, "strokerect 90 40 60 32"},
      {0.5f, -5, 0, "strokerect 45 24 50 26"},
      // wider by 6 (dx 3, ax 0): previous at 0 + 3
      {0.0f, 3, 2, "strokerect 6 12 40 20"},
      {1.0f, 3, 2, "strokerect 80 40 60 32"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.want);
    wire w;
    render_node_wireframe(w.st, &n, r.dx, r.dy, 2.0f, r.p, nullptr, nullptr);
    EXPECT_EQ(w.out.calls, (std::vector<std::string>{r.want}));
  }
}

// A node moving into the drawn area is drawn from the first step (either box
// passing is enough); one outside in both layouts never, even when its path
// crosses the area.
TEST(WireFrame, EitherBoxInTheClip) {
  plexa_node in = box_node(PLEXA_SHAPE_BOX, 100, 100, 10, 10);
  in.old_x_loc = 500;
  plexa_node across = box_node(PLEXA_SHAPE_BOX, 300, 100, 10, 10);
  across.old_x_loc = 0;
  for (float p : {0.0f, 0.5f, 1.0f}) {
    wire w(90, 90, 200, 200);
    render_node_wireframe(w.st, &in, 0, 0, 1.0f, p, nullptr, nullptr);
    EXPECT_EQ(w.out.calls.size(), 1u) << p;
    wire none(90, 90, 200, 200);
    render_node_wireframe(none.st, &across, 0, 0, 1.0f, p, nullptr, nullptr);
    EXPECT_TRUE(none.out.calls.empty()) << p;
  }
  // the inclusive edges: a box ending at the clip's left column is drawn
  wire edge(110, 0, 200, 200);
  plexa_node touching = box_node(PLEXA_SHAPE_BOX, 101, 10, 10, 10);
  render_node_wireframe(edge.st, &touching, 0, 0, 1.0f, 1.0f, nullptr, nullptr);
  EXPECT_EQ(edge.out.calls.size(), 1u);
  touching.x_loc = touching.old_x_loc = 100;
  wire past(110, 0, 200, 200);
  render_node_wireframe(past.st, &touching, 0, 0, 1.0f, 1.0f, nullptr, nullptr);
  EXPECT_TRUE(past.out.calls.empty());
}

// A boxed subgraph: its frame, and its contents when the frame is more than
// 8 points on both sides; a clustered one only its frame; a frame outside the
// clip in both layouts skips the contents too.
TEST(WireFrame, SubgraphFrames) {
  plexa_node inner = box_node(PLEXA_SHAPE_TRIANGLE, 2, 2, 2, 2);
  plexa_graph_attrib g{};
  g.state = PLEXA_SUBGRAPH_BOXED;
  g.orientation = PLEXA_ORIENT_LEFT_TO_RIGHT;
  g.node_list = &inner;
  plexa_node summary{};
  summary.graph_attributes = &g;
  summary.shape.kind = PLEXA_SHAPE_BOX;
  auto draw = [&](int w, int h, wire &out) {
    g.box_x = g.old_box_x = 0;
    g.box_y = g.old_box_y = 0;
    g.box_width = g.old_box_width = w;
    g.box_height = g.old_box_height = h;
    render_node_wireframe(out.st, &summary, 0, 0, 1.0f, 1.0f, nullptr, nullptr);
  };
  wire eight;
  draw(8, 40, eight);
  EXPECT_EQ(eight.out.calls, (std::vector<std::string>{"strokerect 0 0 8 40"}));
  wire nine;
  draw(9, 40, nine);
  ASSERT_EQ(nine.out.calls.size(), 7u);
  EXPECT_EQ(nine.out.calls[0], "strokerect 0 0 9 40");
  // the contents take the subgraph's orientation: the triangle points left
  EXPECT_EQ(nine.out.calls[2], "move 2 3");
  g.state = PLEXA_SUBGRAPH_CLUSTERED;
  wire clustered;
  draw(90, 90, clustered);
  EXPECT_EQ(clustered.out.calls, (std::vector<std::string>{"strokerect 0 0 90 90"}));
  g.state = PLEXA_SUBGRAPH_BOXED;
  wire outside(1000, 1000, 2000, 2000);
  inner.x_loc = inner.old_x_loc = 1500;
  inner.y_loc = inner.old_y_loc = 1500;
  draw(90, 90, outside);
  EXPECT_TRUE(outside.out.calls.empty());
  // a rounded frame follows its own outline
  summary.shape.kind = PLEXA_SHAPE_RBOX;
  summary.shape.roundness = 0;
  g.state = PLEXA_SUBGRAPH_CLUSTERED;
  wire rounded;
  draw(20, 20, rounded);
  ASSERT_FALSE(rounded.out.calls.empty());
  EXPECT_EQ(rounded.out.calls[1], "move 19.5 0.5");
}

// The drawing entry in anim_mode 1 draws the outlines of the graph's nodes,
// black, one pixel wide, without antialiasing: only background and black
// pixels, on the rectangles' edges.
TEST(WireFrame, DrawingEntryDrawsHardOutlines) {
  render_test::graph g("graph: { node: { title: \"a\" loc: { x: 10 y: 10 } width: 30 height: 20 } "
                       "node: { title: \"b\" shape: ellipse loc: { x: 60 y: 40 } width: 30 "
                       "height: 20 } }");
  ASSERT_TRUE(g.ok);
  for (plexa_node *n = g.ctx->node_list; n; n = n->next) {
    n->old_x_loc = n->x_loc;
    n->old_y_loc = n->y_loc;
    n->old_width = n->width;
    n->old_height = n->height;
  }
  plexa_node *a = g.node("a");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->x_loc, 10);
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 100);
  cairo_t *cr = cairo_create(s);
  render_view_fields v;
  v.ctx = g.ctx;
  v.display_mode = 1;
  v.anim_mode = 1;
  v.anim_progress = 1.0f;
  v.scale = 1.0f;
  v.colors = g.ud->color;
  render_state st;
  render_state_init(st);
  render_rect r{0, 0, 120, 100};
  render_view_draw(st, cr, v, &r, 1);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const unsigned char *data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int black = 0, other = 0, black_off_outline = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 120; x++) {
      uint32_t px = *reinterpret_cast<const uint32_t *>(data + y * stride + x * 4) & 0xffffff;
      if (px == 0) {
        black++;
        const bool on_a = (std::abs(x - 10) <= 1 || std::abs(x - 40) <= 1 ||
                           std::abs(y - 10) <= 1 || std::abs(y - 30) <= 1) &&
                          x >= 9 && x <= 41 && y >= 9 && y <= 31;
        const bool in_b = x >= 59 && x <= 91 && y >= 39 && y <= 61;
        if (!on_a && !in_b)
          black_off_outline++;
      } else if (px != 0xffffff) {
        other++;
      }
    }
  cairo_surface_destroy(s);
  EXPECT_GT(black, 100);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(black_off_outline, 0);
}
