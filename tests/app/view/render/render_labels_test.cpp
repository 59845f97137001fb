// The label block: scale limits, placement, colours and the stroke-font
// markup (pens, tabs, rules, underline, first lines), labels cut short inside
// an escape or a character, and the text path's clips and requests.

#include "render_fixture.h"

#include <cstdlib>
#include <cstring>

#include "gdl/stroke_font.h"

using render_test::on_records;

namespace {

struct label_case : on_records {
  plexa_node *n;
  explicit label_case(const char *text, int kind = PLEXA_SHAPE_BOX, int mode = PLEXA_TEXT_LEFT) {
    render_test::library_ready();
    n = r.node(0, 0, 400, 200, kind);
    n->node_attributes->label = text;
    n->text_mode = mode;
  }
  void run(float scale = 1) { render_label_block(st, n, nullptr, r.ctx.get(), scale); }
  // The first point of every glyph drawn.
  std::vector<std::pair<float, float>> glyphs() const {
    std::vector<std::pair<float, float>> g;
    for (size_t i = 0; i + 1 < out.calls.size(); i++)
      if (out.calls[i] == "begin" && out.calls[i + 1].rfind("move ", 0) == 0) {
        float x, y;
        std::sscanf(out.calls[i + 1].c_str(), "move %f %f", &x, &y);
        g.push_back({x, y});
      }
    return g;
  }
};

} // namespace

TEST(RenderLabels, LabelScaleLimit) {
  struct row {
    int shrink;
    bool drawn;
  } rows[] = {{4, false}, {3, true}};
  for (const row &rw : rows) {
    label_case t("A");
    t.n->node_attributes->shrink = rw.shrink;
    t.run();
    EXPECT_EQ(t.out.count_exact("stroke") > 0, rw.drawn) << rw.shrink;
  }
}

TEST(RenderLabels, SelectedNodeLabelInItsFillColour) {
  label_case t("A");
  t.n->color = PLEXA_YELLOW;
  t.n->text_color = PLEXA_BLUE;
  t.n->revert = 1;
  t.run();
  EXPECT_EQ(t.out.first("strokecolor"), "strokecolor 1 1 0 1");
  label_case u("A");
  u.n->text_color = PLEXA_BLUE;
  u.run();
  EXPECT_EQ(u.out.first("strokecolor"), "strokecolor 0 0 1 1");
}

TEST(RenderLabels, CentredLinesAndTabs) {
  label_case c("AB\nABCD", PLEXA_SHAPE_BOX, PLEXA_TEXT_CENTER);
  c.run();
  auto g = c.glyphs();
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(g[0].first - g[2].first, 8); // 2 columns short x 4 units
  EXPECT_EQ(g[2].second - g[0].second, 16);
  label_case r("AB\nABCD", PLEXA_SHAPE_BOX, PLEXA_TEXT_RIGHT);
  r.run();
  g = r.glyphs();
  EXPECT_EQ(g[0].first - g[2].first, 16);
  // A tab after 3 characters goes to column 64, one at 64 to 128.
  label_case t("AAA\tA\tA");
  t.run();
  g = t.glyphs();
  ASSERT_EQ(g.size(), 5u);
  EXPECT_EQ(g[3].first - g[0].first, 64);
  EXPECT_EQ(g[4].first - g[0].first, 128);
}

TEST(RenderLabels, RulesInBoxesOnly) {
  label_case box("A\f-A");
  box.n->border_width = 2;
  box.run();
  auto g = box.glyphs(); // the first glyph, the rule, the second glyph
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[2].second - g[0].second, 30);
  // The rule: 23 units below the line top, across the node less its border.
  EXPECT_EQ(box.out.count("move 2.5 23.5"), 1);
  EXPECT_EQ(box.out.count("line 398.5 23.5"), 1);
  label_case ellipse("A\f-A", PLEXA_SHAPE_ELLIPSE);
  ellipse.run();
  g = ellipse.glyphs();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[1].second - g[0].second, 16);
  EXPECT_EQ(ellipse.out.count_exact("stroke"), 2); // the glyphs only
  // Centred with two rules: the third line is centred by its own length.
  label_case c("AAAA\f-AA\f-A", PLEXA_SHAPE_BOX, PLEXA_TEXT_CENTER);
  c.run();
  g = c.glyphs(); // four glyphs, a rule, two glyphs, a rule, one glyph
  ASSERT_EQ(g.size(), 9u);
  EXPECT_EQ(g[8].first - g[0].first, 12);
}

TEST(RenderLabels, PenEscapesAndUnderline) {
  label_case t("\fbA\fnA\fBA");
  t.run(2);
  auto widths = t.out.all("width");
  ASSERT_EQ(widths.size(), 4u);
  EXPECT_EQ(widths[0], "width 2"); // max(1, ls)
  EXPECT_EQ(widths[1], "width 4"); // b: 2 ls
  EXPECT_EQ(widths[2], "width 2"); // n
  EXPECT_EQ(widths[3], "width 6"); // B: 3 ls
  // Underline of a blank: a stroke 15 units below the line top, 8 wide.
  label_case u("\fu ");
  u.run();
  EXPECT_EQ(u.out.count_exact("stroke"), 1);
  EXPECT_EQ(u.out.first("move"), "move 0.5 15.5");
  EXPECT_EQ(u.out.first("line"), "line 8.5 15.5");
}

TEST(RenderLabels, ColourEscapes) {
  // A palette index (red, 2 + 128 as one character) and a literal colour
  // (two characters 2048 + the high and low 12 bits of the RGB value).
  label_case t("\f\xc2\x82" "A\f\xe0\xa0\x8f\xe1\x9f\xbf" "A\fNA");
  t.n->text_color = PLEXA_BLUE;
  t.run();
  auto colors = t.out.all("strokecolor");
  ASSERT_EQ(colors.size(), 4u);
  EXPECT_EQ(colors[1], "strokecolor 1 0 0 1");
  EXPECT_EQ(colors[2], "strokecolor 0 1 1 1"); // 0x00ffff: 2048 + 0x00f, 2048 + 0xfff
  EXPECT_EQ(colors[3], "strokecolor 0 0 1 1");
}

TEST(RenderLabels, LabelsCutShortStopAtTheirEnd) {
  // Each text is copied into a buffer of its exact size, so that a read past
  // its end shows under the address sanitizer.
  const char *texts[] = {"AB\f", "AB\f\xc2", "AB\f\xe0\xa0\x80", "AB\f\xe0\xa0\x80\xef\xbf",
                         "AB\xe2\x82", "AB\xf0"};
  for (const char *text : texts) {
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    std::memcpy(copy, text, n);
    label_case t(copy);
    t.run();
    EXPECT_EQ(t.glyphs().size(), 2u) << n;
    std::free(copy);
  }
}

TEST(RenderLabels, FrameLabelFirstLineAndRightEdge) {
  label_case t("ABCDEFGHIJ\nXYZ");
  t.r.subgraph(t.n, PLEXA_SUBGRAPH_BOXED, 0, 0, 60, 100);
  t.run();
  // Visible while x <= right = 60 - 8; the walk stops once x reaches it.
  auto g = t.glyphs();
  EXPECT_EQ(g.size(), 7u);
  for (auto &p : g)
    EXPECT_LT(p.second, 16);
}

TEST(RenderLabels, FontLabelsGoToTheTextSystem) {
  struct row {
    int kind;
    bool frame;
    const char *clip;
  } rows[] = {
      {PLEXA_SHAPE_BOX, false, "clip 0 0 400 200"},
      {PLEXA_SHAPE_CIRCLE, false, "clip 4 4 392 192"}, // margin 3, half the border 1
      {PLEXA_SHAPE_BOX, true, "clip 1 1 58 98"},
  };
  for (const row &rw : rows) {
    label_case t("title\nsecond", rw.kind);
    t.n->node_attributes->font = "Sans";
    t.n->frame_width = 3;
    t.n->border_width = 2;
    if (rw.frame)
      t.r.subgraph(t.n, PLEXA_SUBGRAPH_BOXED, 0, 0, 60, 100);
    const char *before = t.n->node_attributes->label;
    t.run(2);
    EXPECT_EQ(t.out.calls[1], std::string(rw.clip).replace(5, std::string::npos, [&] {
      // the clip is in device units: scale 2
      float x, y, w, h;
      std::sscanf(rw.clip, "clip %f %f %f %f", &x, &y, &w, &h);
      return recording_output::calls_number(2 * x) + " " + recording_output::calls_number(2 * y) +
             " " + recording_output::calls_number(2 * w) + " " +
             recording_output::calls_number(2 * h);
    }())) << rw.kind;
    EXPECT_EQ(t.out.calls[2], "scale 2 2");
    ASSERT_EQ(t.out.labels.size(), 1u);
    const render_label_request &rq = t.out.labels[0];
    EXPECT_EQ(rq.first_line_only, rw.frame ? 1 : 0);
    EXPECT_EQ(rq.label, before); // the whole label: nothing interned
    EXPECT_EQ(rq.no_rules, rw.kind != PLEXA_SHAPE_BOX || rw.frame ? 1 : 0);
    EXPECT_EQ(rq.rule_scale, 1.0f);
    EXPECT_EQ(t.out.calls.back(), "restore");
  }
}

TEST(RenderLabels, FirstLineLength) {
  EXPECT_EQ(render_label_first_line_length("abc\ndef"), 3);
  EXPECT_EQ(render_label_first_line_length("ab\f-cd"), 2);
  EXPECT_EQ(render_label_first_line_length("abc"), 3);
  EXPECT_EQ(render_label_first_line_length(nullptr), 0);
}
