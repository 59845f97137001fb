// Node decorations: coordinates relative to the inner box, pens, colours,
// clip rectangles, rectangles and icons, read in place from the context's
// decoration vector.

#include "render_fixture.h"

#include <vector>

using render_test::on_records;

namespace {

// One node with a decoration list on recorded output. Append commands with cmd or cmd_int, then
// call run and look at the calls in out.
struct deco : on_records {
  plexa_node *n;
  // The arguments give the inner box and the node is grown around it by the border: (2, 2, 36, 16)
  // with border 2 makes a node at (0, 0) of 40 x 20.
  deco(int x = 10, int y = 20, int w = 100, int h = 50, int border = 0) {
    render_test::library_ready();
    r.ctx->decorations = plexa_vdecocmd_new(16);
    n = r.node(x - border, y - border, w + 2 * border, h + 2 * border);
    n->border_width = border;
    // The index of the list's first command in the context's vector. The fixture's nodes start
    // with -1, so without this the list would not be attached.
    n->node_attributes->decoration = 0;
  }
  ~deco() { plexa_vdecocmd_delete(r.ctx->decorations); }
  // Parameters not given stay zero and values past the sixth are dropped.
  void cmd(int code, std::vector<float> p = {}) {
    plexa_deco_cmd c{};
    c.code = code;
    for (size_t i = 0; i < p.size() && i < 6; i++)
      c.param[i].f = p[i];
    plexa_vdecocmd_append(r.ctx->decorations, c);
  }
  // Stores the value through the slot's int member; cmd would store a float there.
  void cmd_int(int code, int v) {
    plexa_deco_cmd c{};
    c.code = code;
    c.param[0].i = v;
    plexa_vdecocmd_append(r.ctx->decorations, c);
  }
  void run(float scale = 1) {
    render_node_decorations(st, n, RENDER_DECO_NODE, r.ctx.get(), scale);
  }
};

} // namespace

TEST(RenderDecorations, CoordinatesOnTheInnerBox) {
  // Percentages count from 1: 51 is 50 % of the width 100, so 10 + 50 = 60, plus half a pixel for
  // the pen of width 1. Negative values count back from the right or bottom edge. 1005 means 5
  // units rather than a percentage: 10 + 5 = 15 across, and -1005 gives 70 - 5 = 65 down. 0 lies
  // one per cent outside the box.
  struct row {
    float x, y;
    const char *want;
  } rows[] = {
      {1, 1, "move 10.5 20.5"},       {101, 101, "move 110.5 70.5"},
      {-1, -1, "move 110.5 70.5"},    {51, 26, "move 60.5 32.5"}, // 32.5 rounds to the even 32
      {1005, -1005, "move 15.5 65.5"}, {0, 0, "move 9.5 20.5"}, // 19.5 to the even 20
  };
  for (const row &rw : rows) {
    deco d;
    d.cmd(PLEXA_DECO_MOVE_TO, {rw.x, rw.y});
    d.cmd(PLEXA_DECO_END);
    d.run();
    EXPECT_EQ(d.out.first("move"), rw.want) << rw.x << " " << rw.y;
  }
}

TEST(RenderDecorations, StartStateClipAndEnd) {
  deco d(2, 2, 36, 16, 2); // a node with border 2 at (0, 0), 40 x 20
  d.cmd(PLEXA_DECO_END);
  d.run();
  auto c = d.out.calls;
  // Stops the test before the fixed indexes below could run past the end.
  ASSERT_GE(c.size(), 6u);
  EXPECT_EQ(c[0], "fillcolor 1 1 1 1");    // slot 0
  EXPECT_EQ(c[1], "strokecolor 0 0 0 1");  // slot 31
  EXPECT_EQ(c[2], "dash 0");
  EXPECT_EQ(c[3], "width 1");
  EXPECT_EQ(c[4], "save");
  EXPECT_EQ(c[5], "clip 2 2 36 16");
  EXPECT_EQ(c.back(), "restore");
  EXPECT_EQ(d.out.depth, 0);
}

TEST(RenderDecorations, LabelScaleThreshold) {
  deco d;
  d.n->node_attributes->shrink = 5;
  d.cmd(PLEXA_DECO_MOVE_TO, {1, 1});
  d.cmd(PLEXA_DECO_END);
  // Shrink 5 at scale 1 gives a label scale of 0.2, where not even the start state is sent. As the
  // recorder is not cleared between the runs, this also means that the first calls found later
  // belong to the second run.
  d.run(1); // ls 0.2
  EXPECT_TRUE(d.out.calls.empty());
  d.run(2); // ls 0.4: pen floorf 0.4 = 0, no half pixel
  EXPECT_EQ(d.out.first("width"), "width 0");
  // Positions follow the drawing scale, not the label scale: 10 x 2 and 20 x 2.
  EXPECT_EQ(d.out.first("move"), "move 20 40");
}

TEST(RenderDecorations, RectanglesPensAndIcons) {
  // The address 1 cannot be read, so this works only while neither the renderer nor the recorder
  // follows the pointer.
  plexa_bitmap bm{nullptr, reinterpret_cast<void *>(1), 4, 4};
  deco d;
  // Corners given in reverse order, which must yield the same rectangle as the next command.
  d.cmd(PLEXA_DECO_FILL_RECT, {101, 101, 1, 1});
  d.cmd(PLEXA_DECO_FILL_RECT, {1, 1, 101, 101});
  d.cmd_int(PLEXA_DECO_STROKE_WIDTH, 3);
  d.cmd(PLEXA_DECO_STROKE_RECT, {1, 1, 101, 101});
  d.cmd(PLEXA_DECO_ICON_RECT, {1, 1, 11, 11}); // no bitmap: skipped
  plexa_deco_cmd icon{};
  icon.code = PLEXA_DECO_ICON_RECT;
  icon.param[0].f = icon.param[1].f = 1;
  icon.param[2].f = icon.param[3].f = 11;
  // The bitmap sits in the sixth slot as a pointer, which cmd cannot store, so this command is
  // built by hand.
  icon.param[5].bitmap = &bm;
  plexa_vdecocmd_append(d.r.ctx->decorations, icon);
  d.cmd(42); // unknown codes are passed over
  d.cmd(PLEXA_DECO_FILL_STROKE_RECT, {1, 1, 101, 101});
  d.cmd(PLEXA_DECO_END);
  d.run();
  auto fills = d.out.all("fillrect");
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0], "fillrect 10 20 100 50");
  EXPECT_EQ(fills[1], fills[0]);
  EXPECT_EQ(d.st.walk.half_pixel, 0.5f);
  // A stroked rectangle is inset by half the pen so that the line stays inside the box: 10 + 1.5 =
  // 11.5 and 100 - 3 = 97. The combined fill and stroke uses the same inset, the plain fill none.
  EXPECT_EQ(d.out.first("strokerect"), "strokerect 11.5 21.5 97 47");
  EXPECT_EQ(d.out.count("image"), 1);
  EXPECT_EQ(d.out.first("image"), "image 4x4 10 20 10 5");
  EXPECT_EQ(fills[2], "fillrect 11.5 21.5 97 47");
  // Counted back from the closing restore, so a command added at the end of the list shifts this
  // index.
  EXPECT_EQ(d.out.calls[d.out.calls.size() - 4], "width 3");
}

TEST(RenderDecorations, ClipRectReplacesTheClipAndRestoresColours) {
  deco d;
  plexa_deco_cmd red{};
  red.code = PLEXA_DECO_FILL_COLOR;
  red.param[0].color = plexa_color_rgb(255, 0, 0);
  plexa_vdecocmd_append(d.r.ctx->decorations, red);
  d.cmd(PLEXA_DECO_CLIP_RECT, {-106, -106, 106, 106}); // 5 % wider on every side
  d.cmd(PLEXA_DECO_FILL_RECT, {1, 1, 101, 101});
  d.cmd(PLEXA_DECO_END);
  d.run();
  auto c = d.out.calls;
  auto it = std::find(c.begin(), c.end(), "fillcolor 1 0 0 1");
  ASSERT_NE(it, c.end());
  // Clips in cairo only ever shrink, so a wider one needs the old state restored and a new one
  // saved. No fillcolor follows, so the red set before is not carried over.
  EXPECT_EQ(*(it + 1), "restore");
  EXPECT_EQ(*(it + 2), "save");
  // 105 % of the height 50 is 52.5: the top is 70 - 52.5 = 17.5, rounded to 18, and the bottom 20
  // + 52.5 = 72.5, rounded to 72. The clip keeps the full height of 55, while the fill below spans
  // the rounded corners, 72 - 18 = 54.
  EXPECT_EQ(*(it + 3), "clip 5 18 110 55");
  // The reference box is now the clip rectangle.
  EXPECT_EQ(*(it + 4), "fillrect 5 18 110 54");
  EXPECT_EQ(d.out.depth, 0);
}

TEST(RenderDecorations, ListWithoutEndStopsAtTheVectorsEnd) {
  deco d;
  d.cmd(PLEXA_DECO_MOVE_TO, {1, 1});
  d.cmd(PLEXA_DECO_LINE_TO, {101, 101});
  d.cmd(PLEXA_DECO_STROKE_PATH);
  d.run();
  // The exact count leaves out strokecolor, which the start state records.
  EXPECT_EQ(d.out.count_exact("stroke"), 1);
  EXPECT_EQ(d.out.depth, 0);
  EXPECT_EQ(d.out.calls.back(), "restore");
}
