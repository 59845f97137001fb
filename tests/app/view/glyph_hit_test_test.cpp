// The glyph test of labels with a font: the character under the point, in
// the layout the label is drawn with.
#include <gtest/gtest.h>
#include <pango/pango.h>

#include <cmath>
#include <string>

#include "app/document/document_test_support.h"
#include "document/text_storage.h"
#include "query/text_pick.h"
#include "view/glyph_hit_test.h"

namespace {

class GlyphHitTest : public ::testing::Test {
 protected:
  TestContext tc;
  plexa_edge edge{};
  plexa_node node{};

  // The middle of the glyph at byte `index` of the label laid out in `mode`.
  void glyph_centre(const std::string &label, int mode, int index, float *x, float *y) {
    PlexaTextSystem system(tc.ud->labelCaches.settings());
    std::unique_ptr<PlexaTextStorage> ts(PlexaTextStorage::configure(
        system, nullptr, label.c_str(), "DejaVu Sans", 0, mode, 0, tc.ctx));
    PangoRectangle r;
    pango_layout_index_to_pos(ts->layout(), index, &r);
    *x = static_cast<float>(r.x + r.width / 2) / PANGO_SCALE;
    *y = static_cast<float>(r.y + r.height / 2) / PANGO_SCALE;
  }

  plexa_text_pick_result edge_record() {
    plexa_text_pick_result r{};
    r.distance = 1000;
    r.edge = &edge;
    return r;
  }
};

// The shorter line of a centred two-line edge label starts right of the
// label's left side: the test lays it out centred, as it is drawn.
TEST_F(GlyphHitTest, CentredEdgeLabelShorterLine) {
  const std::string label = "ab\nsomewhat longer line";
  float x, y;
  glyph_centre(label, PLEXA_TEXT_CENTER, 1, &x, &y);  // the b
  plexa_text_pick_result r = edge_record();
  ASSERT_EQ(glyph_hit_test(label.c_str(), "DejaVu Sans", x, y, &r, tc.ctx), 1);
  EXPECT_EQ(r.distance, 1.0f);
  EXPECT_EQ(r.index, 1);

  // A node label in the left-aligned mode has no glyph there.
  plexa_text_pick_result n{};
  n.distance = 1000;
  n.node = &node;
  node.text_mode = PLEXA_TEXT_CENTER_LEFT;
  EXPECT_EQ(glyph_hit_test(label.c_str(), "DejaVu Sans", x, y, &n, tc.ctx), 0);
  EXPECT_EQ(n.distance, 1000.0f);
  // A centred node label is laid out like the edge label.
  node.text_mode = PLEXA_TEXT_CENTER;
  EXPECT_EQ(glyph_hit_test(label.c_str(), "DejaVu Sans", x, y, &n, tc.ctx), 1);
  EXPECT_EQ(n.index, 1);
}

TEST_F(GlyphHitTest, SecondLineAndCharactersOfSeveralBytes) {
  // "é" is two bytes but one character; the line feed counts as one.
  const std::string label = "\xc3\xa9" "1\nxyz";
  float x, y;
  glyph_centre(label, PLEXA_TEXT_CENTER, 2, &x, &y);  // the 1
  plexa_text_pick_result r = edge_record();
  ASSERT_EQ(glyph_hit_test(label.c_str(), "DejaVu Sans", x, y, &r, tc.ctx), 1);
  EXPECT_EQ(r.index, 1);
  glyph_centre(label, PLEXA_TEXT_CENTER, 6, &x, &y);  // the z
  r = edge_record();
  ASSERT_EQ(glyph_hit_test(label.c_str(), "DejaVu Sans", x, y, &r, tc.ctx), 1);
  EXPECT_EQ(r.index, 5);
}

TEST_F(GlyphHitTest, MissesBesideTheGlyphs) {
  const std::string label = "ab";
  plexa_text_pick_result r = edge_record();
  const struct {
    float x, y;
  } misses[] = {{-5, 5}, {500, 5}, {5, -20}, {5, 500}, {1e30f, 5}, {NAN, 5}};
  for (const auto &m : misses) {
    EXPECT_EQ(glyph_hit_test(label.c_str(), "DejaVu Sans", m.x, m.y, &r, tc.ctx), 0)
        << m.x << "," << m.y;
    EXPECT_EQ(r.distance, 1000.0f);
  }
  // A context without the application's record answers no hit.
  plexa_context *bare = plexa_context_create();
  EXPECT_EQ(glyph_hit_test(label.c_str(), "DejaVu Sans", 3, 5, &r, bare), 0);
  plexa_context_destroy(bare);
}

}  // namespace
