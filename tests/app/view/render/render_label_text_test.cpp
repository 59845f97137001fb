// Label text through the text system: the lines of a label's layout are
// drawn where the measurement put them, at every scale, and a rule's room and
// line are where the markup asks for them.

#include "render_fixture.h"

#include <pango/pangocairo.h>

#include "view/render/render_label_text.h"

using render_test::graph;
using render_test::image;

namespace {

struct text_case {
  graph g{"graph: { node: { title: \"n\" } }"};
  plexa_node node{};

  render_label_request request(const char *label, float scale) {
    render_label_request rq{};
    rq.node = &node;
    rq.label = g.ctx ? plexa_symtab_intern(g.ctx, label) : label;
    rq.font = "Sans 12";
    rq.rule_scale = 1;
    rq.color = (unsigned)plexa_color_rgb(0, 0, 0);
    rq.text_mode = PLEXA_TEXT_LEFT;
    rq.x = 10;
    rq.y = 10;
    rq.clip_top = -1e6f;
    rq.clip_bottom = 1e6f;
    rq.ctx = g.ctx;
    rq.rule_rgba[0] = 1;
    rq.rule_rgba[3] = 1;
    (void)scale;
    return rq;
  }
  // The line rectangles (label units) of the label's storage.
  std::vector<PangoRectangle> lines(const render_label_request &rq) {
    PlexaTextStorage *ts = g.ud->labelCache().tsForLabel(rq.label, rq.font, (plexa_color)rq.color,
                                                          rq.text_mode, 0, g.ctx);
    std::vector<PangoRectangle> out;
    PangoLayoutIter *it = pango_layout_get_iter(ts->layout());
    do {
      PangoRectangle r;
      pango_layout_iter_get_line_extents(it, nullptr, &r);
      out.push_back(r);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return out;
  }
};

// Rows of the image that hold ink darker than the threshold, per colour.
std::vector<int> ink_rows(const image &img, unsigned channel_mask) {
  std::vector<int> rows;
  for (int y = 0; y < img.height; y++)
    for (int x = 0; x < img.width; x++) {
      unsigned p = img.rgb(x, y);
      if (img.alpha(x, y) > 128 && (p & channel_mask) == 0) {
        rows.push_back(y);
        break;
      }
    }
  return rows;
}

void draw(image &img, const render_label_request &rq, float scale) {
  cairo_t *cr = cairo_create(img.surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  render_label_text(rq, cr);
  cairo_destroy(cr);
  cairo_surface_flush(img.surface);
}

} // namespace

TEST(RenderLabelText, LinesWhereTheMeasurementPutThem) {
  for (float scale : {1.0f, 3.0f}) {
    text_case t;
    ASSERT_TRUE(t.g.ok);
    render_label_request rq = t.request("Hxy\nHxy", scale);
    auto lines = t.lines(rq);
    ASSERT_EQ(lines.size(), 2u);
    image img((int)(120 * scale), (int)(80 * scale));
    draw(img, rq, scale);
    auto rows = ink_rows(img, 0xffffff);
    ASSERT_FALSE(rows.empty()) << scale;
    // Ink of the first line inside its fragment, of the second inside its own.
    const float top0 = (10 + lines[0].y / (float)PANGO_SCALE) * scale;
    const float bottom0 = top0 + lines[0].height / (float)PANGO_SCALE * scale;
    const float top1 = (10 + lines[1].y / (float)PANGO_SCALE) * scale;
    const float bottom1 = top1 + lines[1].height / (float)PANGO_SCALE * scale;
    int in0 = 0, in1 = 0, outside = 0;
    for (int y : rows) {
      if (y >= top0 - 1 && y < bottom0 + 1 && y < top1)
        in0++;
      else if (y >= top1 - 1 && y < bottom1 + 1)
        in1++;
      else
        outside++;
    }
    EXPECT_GT(in0, 0) << scale;
    EXPECT_GT(in1, 0) << scale;
    EXPECT_EQ(outside, 0) << scale;
  }
}

TEST(RenderLabelText, RuleLineAndItsRoom) {
  text_case t;
  ASSERT_TRUE(t.g.ok);
  t.node.x_loc = 0;
  t.node.width = 100;
  t.node.border_width = 2;
  render_label_request rq = t.request("Hxy\f-Hxy\nHxy", 1);
  auto lines = t.lines(rq);
  ASSERT_EQ(lines.size(), 3u);
  image img(120, 120);
  draw(img, rq, 1);
  PlexaTextStorage *ts = t.g.ud->labelCache().tsForLabel(rq.label, rq.font, (plexa_color)rq.color,
                                                          rq.text_mode, 0, t.g.ctx);
  const float fs = ts->fontsize();
  const float bottom0 = 10 + (lines[0].y + lines[0].height) / (float)PANGO_SCALE;
  const int rule_y = (int)std::floor(bottom0 + fs * 0.5f - 0.5f);
  // The rule in the stroke colour (red here), across the node less its
  // border, and nowhere else red.
  auto red = [&](int x, int y) {
    unsigned p = img.rgb(x, y);
    return (p >> 16) > 0xc0 && ((p >> 8) & 0xff) < 0x80 && (p & 0xff) < 0x80;
  };
  EXPECT_TRUE(red(50, rule_y) || red(50, rule_y + 1));
  EXPECT_TRUE(red(3, rule_y) || red(3, rule_y + 1));
  EXPECT_FALSE(red(1, rule_y) && red(1, rule_y + 1));
  EXPECT_FALSE(red(99, rule_y) && red(99, rule_y + 1));
  // The second line moved down by one font size: no ink between the rule
  // and its new top.
  const float top1 = 10 + lines[1].y / (float)PANGO_SCALE + fs;
  auto rows = ink_rows(img, 0xffffff);
  for (int y : rows)
    EXPECT_FALSE(y > rule_y + 2 && y < top1 - 1) << y;

  // With rules off nothing is drawn for them and the lines keep their places.
  rq.no_rules = 1;
  image plain(120, 120);
  draw(plain, rq, 1);
  for (int x = 0; x < 120; x++)
    EXPECT_NE(plain.rgb(x, rule_y), 0xff0000u);
}

TEST(RenderLabelText, ClipEndsTheWalk) {
  text_case t;
  ASSERT_TRUE(t.g.ok);
  render_label_request rq = t.request("Hxy\nHxy", 1);
  rq.clip_bottom = 5; // above the first line's top
  image img(120, 80);
  draw(img, rq, 1);
  EXPECT_TRUE(ink_rows(img, 0xffffff).empty());
  rq.clip_bottom = 1e6f;
  rq.clip_top = 1e5f; // below every line
  image below(120, 80);
  draw(below, rq, 1);
  EXPECT_TRUE(ink_rows(below, 0xffffff).empty());
}
