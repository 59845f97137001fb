// Node sizes per shape group, size rules, scaling, icons (their own and those
// of decorations), the label offsets, degrees and the listing of sizes.

#include "gdl/node_size.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "gdl/containers.h"
#include "gdl/context.h"
#include "gdl/records.h"
#include "support/services.h"
#include "vakta/vakta.h"

namespace {

class NodeSize : public ::testing::Test {
protected:
  // Runs once, before any test creates a context; the defaults set up here are shared by the whole
  // suite.
  static void SetUpTestSuite() {
    vakta_init(nullptr, nullptr);
    plexa_init_zero_elements();
    ASSERT_EQ(plexa_init_defaults(), 1);
  }
  void SetUp() override {
    // The registered bitmaps and recorded messages outlive a test, so they are cleared on both
    // sides. The reset in TearDown also drops pointers to bitmaps that were local to the test
    // body.
    plexa_test::reset_services();
    ctx = plexa_context_create();
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override {
    plexa_context_destroy(ctx);
    plexa_test::reset_services();
  }

  // A node as attribute evaluation leaves it: nothing given but the shape.
  plexa_node &node(int kind, const char *label = nullptr, int border = 2) {
    // Node and attributes are members that each call overwrites, so a test can size several nodes
    // in turn but must set sizes, icon or scaling after this call and before size().
    attr = plexa_node_attrib{};
    attr.title = "n";
    attr.label = label;
    attr.decoration = -1;
    attr.s_x_loc = attr.s_y_loc = -1;
    attr.shrink = attr.stretch = 1;
    n = plexa_node{};
    n.node_attributes = &attr;
    // -1 stands for "not given", so the size is computed from the content. Shrink and stretch of 1
    // leave the scale alone.
    n.width = n.height = -1;
    n.frame_width = -1;
    n.border_width = border;
    n.text_mode = PLEXA_TEXT_CENTER;
    n.shape.kind = static_cast<uint16_t>(kind);
    n.shape.roundness = 3;
    return n;
  }
  void size() { plexa_node_size(&n, ctx); }

  plexa_context *ctx = nullptr;
  plexa_node n{};
  plexa_node_attrib attr{};
};

TEST_F(NodeSize, BoxFromBorderAndMarginAlone) {
  node(PLEXA_SHAPE_BOX);
  size();
  EXPECT_EQ(n.width, 10); // t(2 x (2 + 3))
  EXPECT_EQ(n.height, 10);
  // The label is empty, so its offset is the middle of the node: 10 / 2 - 0.
  EXPECT_FLOAT_EQ(n.x_label_offset, 5);
  EXPECT_FLOAT_EQ(n.y_label_offset, 5);
}

TEST_F(NodeSize, StretchScalesContentAndInsets) {
  // Five characters of 8 units each make 40; one line is 16 high.
  node(PLEXA_SHAPE_BOX, "abcde"); // 40 x 16
  attr.stretch = 2;
  size();
  EXPECT_EQ(n.width, 100);                           // 80 + t(2 x 10)
  EXPECT_EQ(n.height, 52);                           // 32 + 20
  EXPECT_FLOAT_EQ(n.x_label_offset, 50.0f / 2 - 20); // in label units: W' = 50
  EXPECT_FLOAT_EQ(n.y_label_offset, 26.0f / 2 - 8);
  // Left aligned: the inset of 10 units is 5 label units.
  node(PLEXA_SHAPE_BOX, "abcde");
  attr.stretch = 2;
  n.text_mode = PLEXA_TEXT_LEFT;
  size();
  EXPECT_FLOAT_EQ(n.x_label_offset, 5);
}

TEST_F(NodeSize, ShrinkScalesDown) {
  node(PLEXA_SHAPE_BOX, "abcde");
  attr.shrink = 2;
  size();
  // The scale is 1/2: the content shrinks to 20 x 8 and the inset of 5 to 2.5 on each side. For
  // the label offset the width is scaled back, 25 x 2 = 50.
  EXPECT_EQ(n.width, 25);  // 20 + t(2 x 2.5)
  EXPECT_EQ(n.height, 13); // 8 + 5
  EXPECT_FLOAT_EQ(n.x_label_offset, 50.0f / 2 - 20);
}

TEST_F(NodeSize, SizeRules) {
  struct Case {
    const char *name;
    int width_value;
    int want_width;
  };
  // A plain value is the final width. The tag 0x9 gives a minimum and 0xA a multiple for the
  // content, and the insets of 10 come on top: max(40, 100) + 10 = 110, and 40 rounded up to 64 +
  // 10 = 74. A content of 40 is already a multiple of 8 and stays. Other tags count as not given.
  const Case cases[] = {
      {"exact", 77, 77},
      {"min above the content", static_cast<int>(0x90000000u | 100), 110},
      {"min below the content", static_cast<int>(0x90000000u | 20), 50},
      {"mod", static_cast<int>(0xA0000000u | 32), 74},
      {"mod of a multiple", static_cast<int>(0xA0000000u | 8), 50},
      {"unknown tag", static_cast<int>(0xB0000000u | 500), 50},
      {"unset", -1, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    node(PLEXA_SHAPE_BOX, "abcde"); // content 40 wide, insets 2 x 5
    n.width = c.width_value;
    size();
    EXPECT_EQ(n.width, c.want_width);
    // Only the width carries a rule, so the height stays 16 + 10.
    EXPECT_EQ(n.height, 26);
  }
}

TEST_F(NodeSize, ShapeGroups) {
  struct Case {
    const char *name;
    int kind;
    int orientation;
    int width, height;
  };
  // Label 40 x 16, border 2, margin 3.
  const int oval_inset = static_cast<int>(std::trunc(2.0 * double(float(4 * 1.4142135624))));
  // Rhombs and triangles double the label and add 2 x 4: 88 x 40. An upright slanted shape doubles
  // the width only: 2 x 40 + 2 and 16 + 8. Sideways it doubles the height instead: 40 + 8 and 2 x
  // 16 + 2. Ovals scale the label by sqrt 2, so 56.57 + 11 gives 67, and a circle takes the larger
  // extent both ways.
  const Case cases[] = {
      {"box", PLEXA_SHAPE_BOX, 0, 50, 26},
      {"rhomb", PLEXA_SHAPE_RHOMB, 0, 88, 40},
      {"triangle", PLEXA_SHAPE_TRIANGLE, 2, 88, 40},
      {"ellipse", PLEXA_SHAPE_ELLIPSE, 0, int(40 * 1.4142135624 + oval_inset),
       int(oval_inset + 16 * 1.4142135624)},
      {"circle", PLEXA_SHAPE_CIRCLE, 0, int(40 * 1.4142135624 + oval_inset),
       int(40 * 1.4142135624 + oval_inset)},
      {"hexagon upright", PLEXA_SHAPE_HEXAGON, 0, 82, 24},
      {"hexagon upright, rotated 180", PLEXA_SHAPE_HEXAGON, 5, 82, 24},
      {"trapeze sideways", PLEXA_SHAPE_TRAPEZE, 2, 48, 34},
      {"parallelogram sideways", PLEXA_SHAPE_RPARALLELOGRAM, 4, 48, 34},
      {"unset kind sizes as a box", PLEXA_SHAPE_UNSET, 0, 50, 26},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The orientation belongs to the top graph and not to the node, so it must be set before
    // size().
    ctx->top_graph->orientation = c.orientation;
    node(c.kind, "abcde");
    size();
    EXPECT_EQ(n.width, c.width);
    EXPECT_EQ(n.height, c.height);
  }
}

TEST_F(NodeSize, RoundedBoxRadius) {
  node(PLEXA_SHAPE_RBOX);
  n.width = n.height = 20;
  n.shape.roundness = 30;
  size();
  // The radius is limited to half the side, 20 / 2 = 10. A square rounded that far is a circle,
  // and sizing rewrites the node's kind accordingly; a radius of 0 turns it into a box.
  EXPECT_EQ(n.shape.roundness, 10);
  EXPECT_EQ(n.shape.kind, PLEXA_SHAPE_CIRCLE);

  node(PLEXA_SHAPE_RBOX);
  n.width = n.height = 20;
  n.shape.roundness = 0;
  size();
  EXPECT_EQ(n.shape.kind, PLEXA_SHAPE_BOX);

  node(PLEXA_SHAPE_RBOX, "abcde");
  n.shape.roundness = 5;
  size();
  EXPECT_EQ(n.shape.kind, PLEXA_SHAPE_RBOX);
  EXPECT_EQ(n.shape.roundness, 5);
}

TEST_F(NodeSize, RulesCountForBoxesOnly) {
  // measure_label mode 0 (rules add height) for boxes and slightly rounded
  // boxes, 1 for every other shape.
  node(PLEXA_SHAPE_BOX, "a\f-b", 0);
  size();
  // Two text lines give 32 and the rule adds 14. With border 0 only the margin is left as inset, 2
  // x 3 = 6.
  EXPECT_EQ(n.height, 32 + 14 + 6);
  node(PLEXA_SHAPE_RBOX, "a\f-b", 0);
  // 7 is the largest roundness that still counts the rule; at 8 the 14 units are gone.
  n.shape.roundness = 7;
  size();
  EXPECT_EQ(n.height, 32 + 14 + 6);
  node(PLEXA_SHAPE_RBOX, "a\f-b", 0);
  n.shape.roundness = 8;
  size();
  EXPECT_EQ(n.height, 32 + 6);
}

TEST_F(NodeSize, GivenSizesStayUnderScaling) {
  node(PLEXA_SHAPE_BOX, "ab");
  n.width = 90;
  n.height = 30;
  attr.stretch = 3;
  size();
  EXPECT_EQ(n.width, 90);
  EXPECT_EQ(n.height, 30);
  EXPECT_FLOAT_EQ(n.x_label_offset, 30.0f / 2 - 8); // W' = 90 / 3
  // The label is taller than the scaled-back height of 30 / 3 = 10, so the offset is negative (-3)
  // and the label sticks out evenly at top and bottom.
  EXPECT_FLOAT_EQ(n.y_label_offset, 10.0f / 2 - 8);
}

TEST_F(NodeSize, LargeScalingIsClamped) {
  node(PLEXA_SHAPE_BOX, "abcde");
  attr.stretch = 1 << 30; // 40 x 2^30 does not fit in 32 bits
  size();
  EXPECT_EQ(n.width, plexa_node_size_max);
  EXPECT_EQ(n.height, plexa_node_size_max);
  node(PLEXA_SHAPE_ELLIPSE, "abcde");
  attr.stretch = INT_MAX;
  // The rounding up to a multiple must not overflow either, so the largest multiple is combined
  // with the largest stretch.
  n.width = static_cast<int>(0xA0000000u | 0xFFFFFF); // mod of the largest size
  size();
  EXPECT_EQ(n.width, plexa_node_size_max);
  EXPECT_EQ(n.height, plexa_node_size_max);
  // A tiny scale: content and insets vanish, the label units stay finite.
  node(PLEXA_SHAPE_HEXAGON, "abcde");
  // The size truncates to 0, and the label offset is found by dividing by a scale of about 1 /
  // 2^31; the result must not become infinite or NaN.
  attr.shrink = INT_MAX;
  size();
  EXPECT_EQ(n.width, 0);
  EXPECT_EQ(n.height, 0);
  EXPECT_TRUE(std::isfinite(n.x_label_offset));
}

TEST_F(NodeSize, IconSharesTheContentWithTheLabel) {
  plexa_bitmap icon{"i.png", nullptr, 50, 30};
  plexa_test::set_bitmap("i.png", &icon);
  node(PLEXA_SHAPE_BOX, "ab"); // 16 x 16
  attr.icon = "i.png";
  size();
  // The attribute refers to the registered bitmap itself, so the bitmap has to live at least as
  // long as the node uses it.
  EXPECT_EQ(attr.icon_bitmap, &icon);
  // The content is the larger of icon and label in each direction, 50 x 30, plus insets of 10.
  // They overlap and do not stand side by side.
  EXPECT_EQ(n.width, 60);
  EXPECT_EQ(n.height, 40);
  EXPECT_FLOAT_EQ(n.x_icon_offset, 5);
  EXPECT_FLOAT_EQ(n.y_icon_offset, 5);
  EXPECT_FLOAT_EQ(n.x_label_offset, 30 - 8); // the label is centred on its own size
  EXPECT_TRUE(plexa_test::messages().empty());
}

TEST_F(NodeSize, IconsThatCannotBeUsed) {
  node(PLEXA_SHAPE_BOX, "ab");
  attr.icon = "missing.png";
  size();
  // The name is cleared after a failure, so the node is treated from then on as one without an
  // icon.
  EXPECT_EQ(attr.icon, nullptr);
  EXPECT_EQ(n.width, 26); // from the label only
  auto m = plexa_test::messages();
  ASSERT_EQ(m.size(), 1u);
  // An icon that cannot be loaded is reported with level 2, one that loads with an unusable size
  // with level 1.
  EXPECT_EQ(m[0].level, 2);
  EXPECT_EQ(m[0].line, -1);
  EXPECT_EQ(m[0].text, "Cannot load icon 'missing.png'.");

  plexa_bitmap empty{"e.png", nullptr, 0, 10};
  plexa_test::set_bitmap("e.png", &empty);
  plexa_test::clear_messages();
  node(PLEXA_SHAPE_BOX, "ab");
  attr.icon = "e.png";
  size();
  EXPECT_EQ(attr.icon, nullptr);
  EXPECT_EQ(attr.icon_bitmap, nullptr);
  m = plexa_test::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].level, 1);
  EXPECT_EQ(m[0].text, "Illegal size of icon 'e.png'.");

  // Long names are cut in the message.
  plexa_test::clear_messages();
  node(PLEXA_SHAPE_BOX, "ab");
  const std::string long_name(60, 'x');
  // The attribute only borrows the characters, so long_name must stay alive until size() has
  // returned.
  attr.icon = long_name.c_str();
  size();
  m = plexa_test::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text, "Cannot load icon '" + std::string(42, 'x') + "'.");
}

plexa_deco_cmd icon_command(const char *file) {
  plexa_deco_cmd c{};
  c.code = PLEXA_DECO_ICON_RECT;
  // Parameter 4 carries the file name; sizing stores the loaded bitmap in parameter 5 of the same
  // command, or leaves null there on failure.
  c.param[4].text = file;
  return c;
}

TEST_F(NodeSize, DecorationIcons) {
  plexa_bitmap good{"d.png", nullptr, 8, 8};
  plexa_bitmap bad{"z.png", nullptr, 8, -1};
  plexa_test::set_bitmap("d.png", &good);
  plexa_test::set_bitmap("z.png", &bad);
  // A zeroed command ends a decoration. All decorations share one vector and are addressed by the
  // index of their first command.
  plexa_deco_cmd end{};
  plexa_deco_cmd move{};
  move.code = PLEXA_DECO_MOVE_TO;
  plexa_vdecocmd_append(ctx->decorations, move); // 0
  plexa_vdecocmd_append(ctx->decorations, end);  // 1: a decoration of its own
  const int start = 2;
  plexa_vdecocmd_append(ctx->decorations, icon_command("d.png"));     // 2
  plexa_vdecocmd_append(ctx->decorations, icon_command("gone.png"));  // 3
  plexa_vdecocmd_append(ctx->decorations, icon_command("z.png"));     // 4
  plexa_vdecocmd_append(ctx->decorations, end);                       // 5
  // after.png is not registered either, so reading past the end at 5 would show up as a third
  // message.
  plexa_vdecocmd_append(ctx->decorations, icon_command("after.png")); // 6: not reached

  node(PLEXA_SHAPE_BOX, "ab");
  attr.decoration = start;
  size();
  EXPECT_EQ(plexa_vdecocmd_get_ptr(ctx->decorations, 2)->param[5].bitmap, &good);
  EXPECT_EQ(plexa_vdecocmd_get_ptr(ctx->decorations, 3)->param[5].bitmap, nullptr);
  EXPECT_EQ(plexa_vdecocmd_get_ptr(ctx->decorations, 4)->param[5].bitmap, nullptr);
  auto m = plexa_test::messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].text, "Cannot load icon 'gone.png'.");
  EXPECT_EQ(m[0].level, 2);
  EXPECT_EQ(m[1].text, "Illegal size of icon 'z.png'.");
  EXPECT_EQ(m[1].level, 1);

  // The failed ones are tried again at the next sizing; a subgraph's
  // decoration is loaded too.
  plexa_test::clear_messages();
  plexa_graph_attrib g{};
  // Starting at 3 skips the good icon and covers exactly the two failing commands. The node's own
  // decoration is switched off so that both messages must come from the subgraph.
  g.decoration = 3;
  n.graph_attributes = &g;
  attr.decoration = -1;
  size();
  EXPECT_EQ(plexa_test::messages().size(), 2u);
}

TEST_F(NodeSize, LabelOffsets) {
  // Given size 100 x 60, label "ab" (16 x 16), border 2, margin 3: insets 4
  // (ovals 4 x sqrt 2; slanted shapes 4 across and 1 along, or the other way
  // round sideways). cx = 42, cy = 22.
  struct Case {
    int mode, kind, orientation;
    float x, y;
  };
  // Short names keep each row of the table on one line.
  const int L = PLEXA_TEXT_LEFT, R = PLEXA_TEXT_RIGHT, C = PLEXA_TEXT_CENTER,
            CL = PLEXA_TEXT_CENTER_LEFT;
  // Left labels in tapering shapes start at a quarter of the width (25), right ones end at three
  // quarters (75). In a triangle the label moves towards the base: apex up, a left or right label
  // is centred on 3/4 of the height less the inset, 45 - 8 - 4 = 33, and a centred one sits on the
  // base at 60 - 4 - 16 = 40.
  const Case cases[] = {
      {L, PLEXA_SHAPE_BOX, 0, 4, 22},
      {L, PLEXA_SHAPE_RBOX, 0, 4, 22},
      {L, PLEXA_SHAPE_RHOMB, 0, 25, 22},
      {L, PLEXA_SHAPE_CIRCLE, 0, 25, 22},
      {L, PLEXA_SHAPE_ELLIPSE, 2, 25, 22},
      {L, PLEXA_SHAPE_HEXAGON, 0, 25, 22},
      {L, PLEXA_SHAPE_TRAPEZE, 2, 4, 22},
      {L, PLEXA_SHAPE_TRIANGLE, 0, 25, 45 - 8 - 4},
      {L, PLEXA_SHAPE_TRIANGLE, 1, 25, 15 - 8 + 4},
      {L, PLEXA_SHAPE_TRIANGLE, 5, 25, 15 - 8 + 4},
      {L, PLEXA_SHAPE_TRIANGLE, 2, 50 - 4, 22},
      {L, PLEXA_SHAPE_TRIANGLE, 4, 50 - 4, 22},
      {L, PLEXA_SHAPE_TRIANGLE, 3, 4, 22},
      {R, PLEXA_SHAPE_BOX, 0, 100 - 4 - 16, 22},
      {R, PLEXA_SHAPE_ELLIPSE, 0, 75 - 16, 22},
      {R, PLEXA_SHAPE_LPARALLELOGRAM, 1, 75 - 16, 22},
      {R, PLEXA_SHAPE_UPTRAPEZE, 3, 100 - 4 - 16, 22},
      {R, PLEXA_SHAPE_TRIANGLE, 0, 75 - 16, 45 - 8 - 4},
      {R, PLEXA_SHAPE_TRIANGLE, 5, 75 - 16, 15 - 8 + 4},
      {R, PLEXA_SHAPE_TRIANGLE, 4, 100 - 4 - 16, 22},
      {R, PLEXA_SHAPE_TRIANGLE, 3, 50 + 4 - 16, 22},
      {C, PLEXA_SHAPE_TRIANGLE, 0, 42, 60 - 4 - 16},
      {CL, PLEXA_SHAPE_TRIANGLE, 1, 42, 4},
      {C, PLEXA_SHAPE_TRIANGLE, 2, 100 - 4 - 16, 22},
      {C, PLEXA_SHAPE_TRIANGLE, 3, 4, 22},
      {C, PLEXA_SHAPE_BOX, 0, 42, 22},
      {CL, PLEXA_SHAPE_CIRCLE, 3, 42, 22},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " kind " << c.kind << " orientation " << c.orientation);
    ctx->top_graph->orientation = c.orientation;
    node(c.kind, "ab");
    // The size is given exactly, so each expected offset depends on shape, mode and orientation
    // alone.
    n.width = 100;
    n.height = 60;
    n.text_mode = c.mode;
    size();
    EXPECT_FLOAT_EQ(n.x_label_offset, c.x);
    EXPECT_FLOAT_EQ(n.y_label_offset, c.y);
  }
  // Without a border there is no inset.
  ctx->top_graph->orientation = 0;
  node(PLEXA_SHAPE_TRIANGLE, "ab");
  n.width = 100;
  n.height = 60;
  n.text_mode = PLEXA_TEXT_CENTER;
  n.border_width = 0;
  size();
  // The margin of 3 is dropped together with the border, so the label sits directly on the base.
  EXPECT_FLOAT_EQ(n.y_label_offset, 60 - 16);
  node(PLEXA_SHAPE_ELLIPSE, "ab");
  n.width = 100;
  n.height = 60;
  n.text_mode = PLEXA_TEXT_LEFT;
  size();
  EXPECT_FLOAT_EQ(n.x_label_offset, 25); // ovals place left labels at W'/4 ...
  node(PLEXA_SHAPE_TRIANGLE, "ab");
  ctx->top_graph->orientation = 3;
  n.width = 100;
  n.height = 60;
  n.border_width = 4;
  size();
  EXPECT_FLOAT_EQ(n.x_label_offset, 2 + 3); // ... and triangles at their inset b/2 + m
}

TEST_F(NodeSize, Degrees) {
  plexa_node a{}, b{}, c{};
  plexa_edge e1{}, e2{};
  // An adjacency entry holds its edge and the next entry, so the tail a_succ2 has to be declared
  // before a_succ1 links to it.
  plexa_adjacency_edge a_succ2{&e2, nullptr}, a_succ1{&e1, &a_succ2};
  plexa_adjacency_edge b_pred{&e1, nullptr}, c_pred{&e2, nullptr};
  a.succ = &a_succ1;
  b.pred = &b_pred;
  c.pred = &c_pred;
  ctx->node_list = &a;
  a.next = &b;
  // c is reachable only through the list of dummy nodes, so its degree shows that both lists are
  // counted.
  ctx->dummy_nodes = &c;
  ctx->max_in_degree = 5; // raised, never lowered
  plexa_count_degrees(ctx);
  EXPECT_EQ(a.out_degree, 2);
  EXPECT_EQ(a.in_degree, 0);
  EXPECT_EQ(b.in_degree, 1);
  EXPECT_EQ(c.in_degree, 1);
  EXPECT_EQ(ctx->max_out_degree, 2);
  EXPECT_EQ(ctx->max_in_degree, 5);
  // The nodes live on this function's stack. The list heads are cleared so that
  // plexa_context_destroy in TearDown does not meet pointers to them.
  ctx->node_list = nullptr;
  ctx->dummy_nodes = nullptr;
}

TEST_F(NodeSize, DescribeLine) {
  plexa_vector_char_t *out = plexa_vector_char_new_default();
  node(PLEXA_SHAPE_BOX, "abcde");
  // No size() call comes first: describing sizes the node itself. A node without an icon is
  // written with "-", and the line ends with a newline.
  plexa_node_size_describe(&n, ctx, out);
  EXPECT_STREQ(plexa_vector_char_cstr(out), "n: width 50 height 26 label 5.00 5.00 icon -\n");
  plexa_vector_char_delete(out);
}

} // namespace
