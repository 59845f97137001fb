// The attributed text of smart tooltips: the smart font over the text, dark
// blue from the line feed on, and the walk from the text pick's character
// index to the word.
#include <gtest/gtest.h>
#include <pango/pango.h>

#include <cstring>
#include <string>

#include "app/document/document_test_support.h"
#include "layout/driver.h"
#include "query/text_pick.h"
#include "view/glyph_hit_test.h"
#include "view/smart_tooltip_text.h"
#include "view/smart_tooltips.h"

namespace {

class SmartTooltipsText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(smart_tooltips_init(0, nullptr), 1);
    smart_tooltips_set_order(3, 0, 1, 2);
  }
};

struct attribute_run {
  guint start, end;
  std::string font; // empty: no font
  bool blue;
};

// The runs of an attribute list, with the font and foreground set over each.
std::vector<attribute_run> runs_of(PangoAttrList *list) {
  std::vector<attribute_run> out;
  PangoAttrIterator *it = pango_attr_list_get_iterator(list);
  do {
    gint start, end;
    pango_attr_iterator_range(it, &start, &end);
    attribute_run run{static_cast<guint>(start), static_cast<guint>(end), "", false};
    if (auto *f = reinterpret_cast<PangoAttrFontDesc *>(
            pango_attr_iterator_get(it, PANGO_ATTR_FONT_DESC))) {
      char *s = pango_font_description_to_string(f->desc);
      run.font = s;
      g_free(s);
    }
    if (auto *c =
            reinterpret_cast<PangoAttrColor *>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND)))
      run.blue = c->color.red == 0 && c->color.green == 0 && c->color.blue == 0x8000;
    if (start < end && end != G_MAXINT) out.push_back(run);
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  return out;
}

TEST_F(SmartTooltipsText, InstructionNameInTheSmartFontOperationInDarkBlue) {
  smart_tooltip_text t = smart_tooltip_for_text("  bsr loop", 7, "Monaco", 11.0);
  ASSERT_TRUE(t);
  const std::string name = "Branch to Subroutine";
  EXPECT_EQ(t.text.substr(0, name.size() + 1), name + "\n");
  const auto runs = runs_of(t.attributes);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].start, 0u);
  EXPECT_EQ(runs[0].end, name.size());
  EXPECT_EQ(runs[0].font, "Monaco 11");
  EXPECT_FALSE(runs[0].blue);
  EXPECT_EQ(runs[1].start, name.size());
  EXPECT_EQ(runs[1].end, t.text.size());
  EXPECT_EQ(runs[1].font, "");
  EXPECT_TRUE(runs[1].blue);
}

TEST_F(SmartTooltipsText, NumberIsOneRunInTheSmartFont) {
  smart_tooltip_text t = smart_tooltip_for_text("x = 42", 5, "DejaVu Sans Mono", 9.5);
  ASSERT_TRUE(t);
  EXPECT_EQ(t.text.find("decimal       +42\n"), 0u);
  const auto runs = runs_of(t.attributes);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].end, t.text.size());
  EXPECT_EQ(runs[0].font, "DejaVu Sans Mono 9.5");
}

TEST_F(SmartTooltipsText, UnusableFontSettingsFallBack) {
  const struct {
    const char *family;
    double size;
    const char *font;
  } cases[] = {{"", 11.0, "Monospace 11"},
               {nullptr, 11.0, "Monospace 11"},
               {"Monaco", 0.0, "Monospace 11"},
               {"Monaco", -3.0, "Monospace 11"},
               {"No Such Family 123", 12.0, "No Such Family 123 12"}};
  for (const auto &c : cases) {
    PangoFontDescription *f = smart_tooltip_font(c.family, c.size);
    char *s = pango_font_description_to_string(f);
    EXPECT_STREQ(s, c.font);
    g_free(s);
    pango_font_description_free(f);
  }
}

// The character index counts code points; the word found is the one under
// that character, also after characters of several bytes.
TEST_F(SmartTooltipsText, CharacterIndexCountsCodePoints) {
  // "é" decomposed (e, U+0301), then "€", then the number.
  const char *text = "e\xcc\x81\xe2\x82\xac 255 x";
  smart_tooltip_text t = smart_tooltip_for_text(text, 5, "Monaco", 11.0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t.text.find("decimal       +255\n"), 0u);
  // Past the end of the text and negative indices find nothing.
  EXPECT_FALSE(smart_tooltip_for_text(text, 99, "Monaco", 11.0));
  EXPECT_FALSE(smart_tooltip_for_text(text, -1, "Monaco", 11.0));
  EXPECT_FALSE(smart_tooltip_for_text("unknown", 2, "Monaco", 11.0));
  EXPECT_EQ(smart_tooltip_for_text("unknown", 2, "Monaco", 11.0).attributes, nullptr);
}

// A laid-out graph: the tooltip under points of its labels, with a font and
// with the stroke font. The points are found by asking the text pick itself
// where each character lies.
class SmartTooltipsAtPoint : public SmartTooltipsText {
 protected:
  TestContext tc;

  void load(const std::string &gdl) {
    const int loaded = tc.load(gdl);
    for (const auto &m : tc.ud->messages.current()) ADD_FAILURE() << m.line << ": " << m.message;
    ASSERT_EQ(loaded, 1);
    ASSERT_EQ(plexa_layout(tc.ctx), 1);
  }
  // A point of the graph whose pick lands on the character `index` of the
  // label of the node titled `title`.
  bool point_on(const char *title, int index, float *px, float *py) {
    for (plexa_node *n = tc.ctx->node_list; n; n = n->next) {
      if (!n->node_attributes || std::strcmp(n->node_attributes->title, title) != 0) continue;
      for (int y = n->y_loc; y < n->y_loc + n->height; y++)
        for (int x = n->x_loc; x < n->x_loc + n->width; x++) {
          const plexa_text_pick_result *r = plexa_text_at_point(
              static_cast<float>(x), static_cast<float>(y), 0, 1.0f, glyph_hit_test, tc.ctx);
          if (r && r->node == n && r->index == index) {
            *px = static_cast<float>(x);
            *py = static_cast<float>(y);
            return true;
          }
        }
    }
    return false;
  }
};

TEST_F(SmartTooltipsAtPoint, FontAndStrokeFontLabels) {
  load("graph: { title: \"g\"\n"
       "node: { title: \"f\" label: \"bsr loop\" fontname: \"DejaVu Sans\" }\n"
       "node: { title: \"s\" label: \"x 42\" }\n"
       "node: { title: \"u\" label: \"hello\" fontname: \"DejaVu Sans\" }\n"
       "edge: { source: \"f\" target: \"s\" } }");
  float x = 0, y = 0;
  ASSERT_TRUE(point_on("f", 5, &x, &y));  // on "loop"
  smart_tooltip_text t = smart_tooltip_for_point(tc.ctx, x, y, 1.0f, "Monaco", 11.0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t.text.find("Branch to Subroutine\n"), 0u);
  const auto runs = runs_of(t.attributes);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].font, "Monaco 11");
  EXPECT_TRUE(runs[1].blue);

  ASSERT_TRUE(point_on("s", 3, &x, &y));  // the 2 of 42, a stroke-font label
  t = smart_tooltip_for_point(tc.ctx, x, y, 1.0f, "Monaco", 11.0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t.text.find("decimal       +42\n"), 0u);

  ASSERT_TRUE(point_on("u", 1, &x, &y));  // a word nobody explains
  EXPECT_FALSE(smart_tooltip_for_point(tc.ctx, x, y, 1.0f, "Monaco", 11.0));
  // Far from every label.
  EXPECT_FALSE(smart_tooltip_for_point(tc.ctx, -500, -500, 1.0f, "Monaco", 11.0));
}

}  // namespace
