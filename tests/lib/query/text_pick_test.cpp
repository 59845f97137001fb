// The label character under the pointer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/query/query_fixture.h"

using plexa_query_test::laid_out;

namespace {

// The midpoint of the first stroke longer than 2 units of a character's
// glyph, in glyph units (shorter ones measure by their end points).
bool first_stroke_mid(int ch, float *x, float *y) {
  const int first = plexa_stroke_font_index[ch];
  for (int k = first + 1; k < plexa_stroke_font_steps; ++k) {
    if (plexa_stroke_font[k].code == plexa_stroke_end_code)
      return false;
    const float dx = plexa_stroke_font[k].x - plexa_stroke_font[k - 1].x;
    const float dy = plexa_stroke_font[k].y - plexa_stroke_font[k - 1].y;
    if (plexa_stroke_font[k].code == plexa_stroke_line_code && dx * dx + dy * dy > 4.5f) {
      *x = 0.5f * (plexa_stroke_font[k - 1].x + plexa_stroke_font[k].x);
      *y = 0.5f * (plexa_stroke_font[k - 1].y + plexa_stroke_font[k].y);
      return true;
    }
  }
  return false;
}

// One box node N at (0, 0), 300 x 120, its label left-aligned with its origin
// at (10, 20): the cell of column k on a line with top t lies at
// (10 + 8 k, 20 + t) for label scale 1.
struct labelled : laid_out {
  explicit labelled(const std::string &label)
      : laid_out("graph: { title: \"g\" node: { title: \"N\" label: \"x\" } node: { title: \"far\" } }") {
    n = node("N");
    stored = label;
    n->node_attributes->label = stored.c_str();
    n->x_loc = n->y_loc = 0;
    n->width = 300;
    n->height = 120;
    n->x_label_offset = 10;
    n->y_label_offset = 20;
    n->text_mode = PLEXA_TEXT_LEFT;
    plexa_node *far = node("far");
    far->x_loc = far->y_loc = 1000;
    ctx->graph_width = ctx->graph_height = 1100;
  }
  // Where the first stroke of ch at column k of the line with top t lies.
  void at(int ch, int column, float top, float *x, float *y) const {
    float gx = 0, gy = 0;
    EXPECT_TRUE(first_stroke_mid(ch, &gx, &gy)) << ch;
    *x = 10 + 8 * column + gx;
    *y = 20 + top + gy;
  }
  plexa_node *n;
  std::string stored;
};

int index_at(const labelled &g, int ch, int column, float top, float zoom = 1) {
  float x, y;
  g.at(ch, column, top, &x, &y);
  const plexa_text_pick_result *r = plexa_text_at_point(x, y, 0, zoom, nullptr, g.ctx);
  if (!r)
    return -1;
  EXPECT_EQ(r->node, g.n);
  EXPECT_EQ(r->edge, nullptr);
  EXPECT_EQ(r->text, g.n->node_attributes->label);
  EXPECT_LT(r->distance, 0.01f) << g.n->node_attributes->label;
  return r->index;
}

} // namespace

TEST(TextPick, CharacterIndexCountsCharactersTabsAndLineEnds) {
  struct Case {
    const char *label;
    int ch, column;
    float top;
    int expected;
  } cases[] = {
      {"AB", 'A', 0, 0, 0},
      {"AB", 'B', 1, 0, 1},
      {"A\nB", 'B', 0, 16, 2},            // the line end counts
      {"a\f-b", 'b', 0, 30, 1},           // a rule neither counts nor is hit; 14 more in a box
      {"\fBa\fnb", 'b', 1, 0, 1},         // escapes do not count
      {"a\r\x0b\x07" "b", 'b', 1, 0, 1},  // neither do 13, 11 and 7
      {"\xc3\xa9z", 'z', 1, 0, 1},        // a two-byte character counts once
      {"a b", '0', 1, 0, 1},              // a blank is hit through the digit 0's cell
      {"\f\xc2\x81q", 'q', 0, 0, 0},      // a palette colour escape is skipped whole
  };
  for (const Case &c : cases) {
    labelled g(c.label);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(index_at(g, c.ch, c.column, c.top), c.expected) << c.label;
  }
}

TEST(TextPick, TabSpanIsHitAlongTheMiddleOfTheLine) {
  labelled g("a\tb");
  ASSERT_TRUE(g.ok);
  // The tab runs from column 8 to 64 at 8 units below the line top.
  const plexa_text_pick_result *r = plexa_text_at_point(10 + 30, 20 + 8, 0, 1, nullptr, g.ctx);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->index, 1);
  EXPECT_EQ(index_at(g, 'b', 8, 0), 2);
}

TEST(TextPick, LabelScaleBelowAThirdIsNotHit) {
  labelled g("AB");
  ASSERT_TRUE(g.ok);
  g.n->node_attributes->stretch = 1;
  g.n->node_attributes->shrink = 4; // 0.25
  float x, y;
  g.at('A', 0, 0, &x, &y);
  EXPECT_EQ(plexa_text_at_point(x, y, 0, 1, nullptr, g.ctx), nullptr);
  g.n->node_attributes->shrink = 3; // 0.3333...
  // At label scale 1/3 the cell of A lies at the origin, shrunk.
  float gx, gy;
  first_stroke_mid('A', &gx, &gy);
  const float ls = 1.0f / 3;
  const plexa_text_pick_result *r =
      plexa_text_at_point(10 * ls + gx * ls, 20 * ls + gy * ls, 0, 1, nullptr, g.ctx);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->index, 0);
}

TEST(TextPick, NothingNearAndBareFormFeedAtTheEnd) {
  labelled g("ab\f");
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(plexa_text_at_point(600, 600, 0, 1, nullptr, g.ctx), nullptr);
  EXPECT_EQ(index_at(g, 'b', 1, 0), 1);
  // Inside the node but away from every stroke (more than 5 pixels beyond
  // the tolerance): no hit.
  EXPECT_EQ(plexa_text_at_point(250, 100, 0, 1, nullptr, g.ctx), nullptr);
  // View pixels at zoom 2: label offsets are label units, 5 x 2 = 10 pixels,
  // and the glyph is twice as large; the same stroke lies at (10, 20) plus
  // twice its glyph offset.
  float x, y;
  g.at('a', 0, 0, &x, &y);
  g.n->x_label_offset = 5;
  g.n->y_label_offset = 10;
  const plexa_text_pick_result *r = plexa_text_at_point(2 * x, 2 * y, 1, 2, nullptr, g.ctx);
  ASSERT_EQ(r, nullptr); // 10 pixels off the stroke
  const float mx = 10 + 2 * (x - 10), my = 20 + 2 * (y - 20);
  r = plexa_text_at_point(mx, my, 1, 2, nullptr, g.ctx);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->index, 0);
}

namespace {

int callback_calls = 0;
int hit_at_index(const char *, const char *font, float, float, plexa_text_pick_result *r,
                 plexa_context *) {
  callback_calls++;
  if (std::string(font) != "hit")
    return 0;
  r->distance = 0.5f;
  r->index = 7;
  return 1;
}

} // namespace

TEST(TextPick, LabelsWithAFontGoToTheCallback) {
  labelled g("AB");
  ASSERT_TRUE(g.ok);
  g.n->node_attributes->font = "hit";
  EXPECT_EQ(plexa_text_at_point(50, 50, 0, 1, nullptr, g.ctx), nullptr); // no callback: no hit
  callback_calls = 0;
  const plexa_text_pick_result *r = plexa_text_at_point(50, 50, 0, 1, hit_at_index, g.ctx);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->index, 7);
  EXPECT_EQ(r->node, g.n);
  EXPECT_EQ(r->text, g.n->node_attributes->label);
  EXPECT_EQ(callback_calls, 1);
  g.n->node_attributes->font = "miss";
  EXPECT_EQ(plexa_text_at_point(50, 50, 0, 1, hit_at_index, g.ctx), nullptr);
}

TEST(TextPick, EdgeLabelIsHit) {
  laid_out g(R"(graph: { title: "g"
  node: { title: "A" loc: { x: 100 y: 0 } width: 20 height: 20 }
  node: { title: "B" loc: { x: 100 y: 300 } width: 20 height: 20 }
  edge: { source: "A" target: "B" }
})");
  ASSERT_TRUE(g.ok);
  plexa_edge *e = g.edge("A", "B");
  e->label = "Q";
  e->label_width = 8;
  e->label_height = 16;
  e->bend_top_x_loc = e->bend_bot_x_loc = 140;
  e->bend_top_y_loc = e->bend_bot_y_loc = 150;
  g.ctx->top_graph->display_edge_labels = 1;
  g.ctx->top_graph->dirty_edge_labels = 1;
  // Cell origin (136, 142); the edge line runs at x = 110, within the pick
  // radius only with the whole label near it: place the label beside it.
  e->bend_top_x_loc = e->bend_bot_x_loc = 114;
  float gx, gy;
  first_stroke_mid('Q', &gx, &gy);
  const plexa_text_pick_result *r = plexa_text_at_point(110 + gx, 142 + gy, 0, 1, nullptr, g.ctx);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->edge, e);
  EXPECT_EQ(r->node, nullptr);
  EXPECT_EQ(r->index, 0);
  g.ctx->top_graph->dirty_edge_labels = 0;
  EXPECT_EQ(plexa_text_at_point(110 + gx, 142 + gy, 0, 1, nullptr, g.ctx), nullptr);
}

TEST(TextPick, FrameLabelShowsItsFirstLineOnly) {
  laid_out g(R"(graph: { title: "g"
  graph: { title: "S" label: "AB\nCD" status: boxed node: { title: "M" } }
})");
  ASSERT_TRUE(g.ok);
  plexa_node *s = g.node("S");
  ASSERT_NE(s, nullptr);
  plexa_graph_attrib *ga = s->graph_attributes;
  ga->draw_subgraphlabel = 1;
  ga->box_x = 0, ga->box_y = 0, ga->box_width = 300, ga->box_height = 200;
  s->node_attributes->label = "AB\nCD";
  // Keep the member out of the way.
  plexa_node *m = g.node("M");
  m->x_loc = 200, m->y_loc = 150, m->width = 10, m->height = 10;
  float gx, gy;
  // The frame's label starts 3 units in: A at (3, 3), B at (11, 3).
  first_stroke_mid('B', &gx, &gy);
  const plexa_text_pick_result *r = plexa_text_at_point(11 + gx, 3 + gy, 0, 1, nullptr, g.ctx);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->node, s);
  EXPECT_EQ(r->index, 1);
  EXPECT_EQ(std::string(r->text), "AB\nCD"); // the whole label
  // The second line is not shown: C would lie at (3, 19).
  first_stroke_mid('C', &gx, &gy);
  r = plexa_text_at_point(3 + gx, 19 + gy, 0, 1, nullptr, g.ctx);
  EXPECT_EQ(r, nullptr);
  // Past the right edge of a narrow box: only A fits (B's cell starts at 11,
  // beyond ceil(12 - 8) = 4).
  ga->box_width = 12;
  first_stroke_mid('B', &gx, &gy);
  EXPECT_EQ(plexa_text_at_point(11 + gx, 3 + gy, 0, 1, nullptr, g.ctx), nullptr);
  first_stroke_mid('A', &gx, &gy);
  r = plexa_text_at_point(3 + gx, 3 + gy, 0, 1, nullptr, g.ctx);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->index, 0);
}
