// Node rendering on the recording output: what is drawn, with which pen and
// colours, and what is skipped.

#include "render_fixture.h"

using render_test::on_records;

namespace {

// Draws one node with the fixture's own graph and context, so a test sets up t.r.graph, the node
// or the state's clip first and then reads the recorded calls from t.out. The scale turns graph
// units into the device units that the expected strings use.
void draw(on_records &t, plexa_node *n, float scale = 1) {
  render_node(t.st, n, &t.r.graph, t.r.ctx.get(), scale);
}

} // namespace

TEST(RenderNodes, HiddenNodesDrawNothingFramesIgnoreHidden) {
  on_records t;
  plexa_node *n = t.r.node(0, 0, 40, 20);
  n->hidden = 1;
  n->node_attributes->label = "x";
  draw(t, n);
  EXPECT_TRUE(t.out.calls.empty());
  // The same hidden flag is set on a node that then becomes a boxed frame. Its box must still come
  // out, as exactly one filled rectangle.
  plexa_node *f = t.r.node(0, 0, 40, 20);
  f->hidden = 1;
  t.r.subgraph(f, PLEXA_SUBGRAPH_BOXED, 0, 0, 100, 100);
  draw(t, f);
  EXPECT_EQ(t.out.count("fillrect"), 1);
}

// A node left of the clip is skipped, but one with revert 2 has a glow reaching past its box, so
// it gets a margin. A gap of 5 is still drawn and 7 is not, while an ordinary node is already
// dropped at gap 1.
TEST(RenderNodes, QuickRejectionMargin) {
  struct row {
    int revert, gap;
    bool drawn;
  } rows[] = {{2, 5, true}, {2, 7, false}, {0, 1, false}, {0, 0, true}};
  for (const row &r : rows) {
    on_records t;
    clip_left(t.st) = 100;
    // The last unit covered is x + width - 1. A gap of 5 gives width 96 and a right edge at 95,
    // five short of the clip.
    plexa_node *n = t.r.node(0, 0, 100 - r.gap + 1, 20); // right edge at clip_left - gap
    n->revert = r.revert;
    draw(t, n);
    EXPECT_EQ(!t.out.calls.empty(), r.drawn) << r.revert << " " << r.gap;
  }
}

// The outline is inset by half the pen so that the stroke stays within the node's box. At scale
// 0.2 a border of 3 would be 0.6 and is raised to 1, so the 20 unit box becomes 19 at offset 0.5.
// At scale 2 the pen is 6, and the 24 unit box becomes 18 at offset 3.
TEST(RenderNodes, BorderPen) {
  struct row {
    int w, h, border;
    float scale;
    const char *width, *rect;
  } rows[] = {
      {100, 100, 3, 0.2f, "width 1", "fillrect 0.5 0.5 19 19"},
      {12, 12, 3, 2, "width 6", "fillrect 3 3 18 18"},
      {10, 10, 5, 1, "width 0", "fillrect 0 0 10 10"}, // 2 x BW >= 10: thinnest pen
  };
  for (const row &r : rows) {
    on_records t;
    plexa_node *n = t.r.node(0, 0, r.w, r.h);
    n->border_width = r.border;
    draw(t, n, r.scale);
    EXPECT_EQ(t.out.first("width"), r.width) << r.border << " at " << r.scale;
    EXPECT_EQ(t.out.first("fillrect"), r.rect);
  }
  for (int style : {PLEXA_LINE_DOUBLE, PLEXA_LINE_TRIPLE, PLEXA_LINE_INVISIBLE}) {
    on_records t;
    plexa_node *n = t.r.node(0, 0, 40, 20, PLEXA_SHAPE_RHOMB);
    n->border_width = 2;
    n->border_style = style;
    n->color = PLEXA_YELLOW; // not the background: the outline is drawn
    draw(t, n);
    // Double and triple borders use the plain border width of 2, while the invisible style falls
    // back to the thinnest pen, 0.
    EXPECT_EQ(t.out.first("width"), style == PLEXA_LINE_INVISIBLE ? "width 0" : "width 2");
    // One solid line: the dash is cleared, never set.
    EXPECT_EQ(t.out.count("dash 2"), 0);
  }
}

// A selected node swaps its colours: the fill takes the border colour and the stroke takes the
// fill colour. When both are the same, as in the second row, the swap would show nothing, so the
// text colour fills instead: red under a yellow stroke.
TEST(RenderNodes, ReverseColoursOfASelectedNode) {
  struct row {
    plexa_color color, border, text;
    const char *fill, *stroke;
  } rows[] = {
      {PLEXA_YELLOW, PLEXA_BLUE, PLEXA_BLACK, "fillcolor 0 0 1 1", "strokecolor 1 1 0 1"},
      {PLEXA_YELLOW, PLEXA_YELLOW, PLEXA_RED, "fillcolor 1 0 0 1", "strokecolor 1 1 0 1"},
  };
  for (const row &r : rows) {
    on_records t;
    plexa_node *n = t.r.node(0, 0, 40, 20);
    n->color = r.color;
    n->border_color = r.border;
    n->text_color = r.text;
    n->revert = 1;
    draw(t, n);
    // Checking calls 0 and 1 by index fixes the order too: the fill colour is set first, then the
    // stroke colour.
    EXPECT_EQ(t.out.calls[0], r.fill);
    EXPECT_EQ(t.out.calls[1], r.stroke);
  }
  // Without selection looks (the magnifier, the exporters): own colours.
  render_policy plain;
  plain.selection_looks = 0;
  on_records t(plain);
  plexa_node *n = t.r.node(0, 0, 40, 20);
  n->color = PLEXA_YELLOW;
  n->revert = 1;
  draw(t, n);
  EXPECT_EQ(t.out.calls[0], "fillcolor 1 1 0 1");
}

// With border width 0, an outline whose fill equals what lies behind it is left out. What lies
// behind is the frame root's colour if the node has one, otherwise the graph's.
TEST(RenderNodes, InvisibleOutlineAgainstTheBackground) {
  struct row {
    int frame_revert; // -1 no frame root
    plexa_color fill, frame_color;
    bool outline;
  } rows[] = {
      {-1, PLEXA_WHITE, 0, false}, // the graph's colour
      {-1, PLEXA_YELLOW, 0, true},
      {0, PLEXA_GREEN, PLEXA_GREEN, false},
      {1, PLEXA_GREEN, PLEXA_GREEN, true}, // a selected frame never matches
  };
  for (const row &r : rows) {
    on_records t;
    plexa_node *n = t.r.node(0, 0, 40, 20);
    n->border_width = 0;
    n->color = r.fill;
    n->node_attributes->label = "x";
    if (r.frame_revert >= 0) {
      plexa_node *f = t.r.node(0, 0, 100, 100);
      f->color = r.frame_color;
      f->revert = r.frame_revert;
      n->frame_root = f;
    }
    draw(t, n);
    EXPECT_EQ(t.out.count("fillrect"), r.outline ? 1 : 0) << r.frame_revert << " " << r.fill;
    // The label may be recorded as strokes or as text, so either kind of call counts.
    EXPECT_GT(t.out.count("move") + t.out.count("text"), 0); // the label all the same
  }
}

TEST(RenderNodes, GlowOfAHighlightedNode) {
  on_records t;
  plexa_node *n = t.r.node(10, 10, 40, 20, PLEXA_SHAPE_ELLIPSE);
  n->border_width = 2;
  n->border_style = PLEXA_LINE_DASHED;
  n->revert = 2;
  draw(t, n);
  // One copy of the calls serves all the searches below, since the iterators compared must belong
  // to the same vector.
  auto c = t.out.calls;
  auto save = std::find(c.begin(), c.end(), "save");
  ASSERT_NE(save, c.end());
  // The border's dash is set before the glow (lengths of BW, not of the glow's pen).
  auto dash = std::find(c.begin(), save, "dash 2 2 4 phase 0");
  // The search ends at the save, so getting save back means that no dash was set before it.
  EXPECT_NE(dash, save);
  // The glow's pen is pi times the border width, here about 6.28 for a border of 2.
  EXPECT_EQ(*(save + 1), "width " + recording_output::calls_number((float)(3.141592653589793 * 2)));
  EXPECT_EQ(*(save + 2), "strokecolor 0 0 0 0.75");
  EXPECT_EQ(t.out.count("glow noshadow"), 1);
  EXPECT_EQ(t.out.depth, 0);
  // A kind without outline has no glow either.
  on_records k;
  // Kind 11 is drawn without an outline, so the strokes counted below can come only from the
  // label.
  plexa_node *m = k.r.node(10, 10, 40, 20, 11);
  m->revert = 2;
  m->node_attributes->label = "x";
  draw(k, m);
  EXPECT_EQ(k.out.count("glow"), 0);
  EXPECT_EQ(k.out.count("fillstroke"), 0);
  EXPECT_GT(k.out.count("stroke"), 0); // the label
}

TEST(RenderNodes, FramesAndTheirContents) {
  struct row {
    int state;
    float scale;
    bool contents;
  } rows[] = {{PLEXA_SUBGRAPH_BOXED, 0.08f, false}, // 8 device units
              {PLEXA_SUBGRAPH_BOXED, 0.085f, true},
              {PLEXA_SUBGRAPH_CLUSTERED, 1, false}};
  for (const row &r : rows) {
    on_records t;
    plexa_node *f = t.r.node(0, 0, 40, 20);
    plexa_graph_attrib *ga = t.r.subgraph(f, r.state, 0, 0, 100, 100);
    plexa_node *inner = t.r.node(10, 10, 50, 50);
    // Red is used for the inner node alone, so a red fill colour in the output shows that the
    // nested list was drawn.
    inner->color = PLEXA_RED;
    ga->node_list = inner;
    draw(t, f, r.scale);
    EXPECT_EQ(t.out.count("fillcolor 1 0 0 1") > 0, r.contents) << r.state << " " << r.scale;
  }
  // A rounded frame keeps its rounded box; any other kind is a rectangle.
  on_records t;
  plexa_node *f = t.r.node(0, 0, 40, 20, PLEXA_SHAPE_ELLIPSE);
  t.r.subgraph(f, PLEXA_SUBGRAPH_BOXED, 0, 0, 100, 100);
  draw(t, f);
  EXPECT_EQ(t.out.count("curve"), 0);
  EXPECT_EQ(t.out.count("fillrect"), 1);
}

// An icon is drawn at stretch / shrink of its size. The 8 unit bitmap at 1/8 is exactly 1 unit and
// is drawn; at 124/1000 it is 0.992 and is skipped.
TEST(RenderNodes, IconThreshold) {
  // The image pointer is only a non-null marker, not a real image, so nothing on this path may
  // dereference it.
  plexa_bitmap bm{nullptr, reinterpret_cast<void *>(1), 8, 8};
  struct row {
    int stretch, shrink;
    bool drawn;
  } rows[] = {{1, 8, true}, {124, 1000, false}};
  for (const row &r : rows) {
    on_records t;
    t.r.graph.draw_icons = 1;
    plexa_node *n = t.r.node(0, 0, 40, 20);
    n->node_attributes->icon_bitmap = &bm;
    n->node_attributes->stretch = r.stretch;
    n->node_attributes->shrink = r.shrink;
    draw(t, n);
    EXPECT_EQ(t.out.count("image"), r.drawn ? 1 : 0) << r.stretch << "/" << r.shrink;
  }
  on_records t;
  plexa_node *n = t.r.node(0, 0, 40, 20);
  n->node_attributes->icon_bitmap = &bm;
  draw(t, n); // draw_icons off
  EXPECT_EQ(t.out.count("image"), 0);
}

TEST(RenderNodes, TinyScaleAndMissingAttributes) {
  on_records t;
  plexa_node *n = t.r.node(0, 0, 40, 20);
  n->node_attributes->label = "x";
  // The label scale is stretch x scale, 1000 x 0.001 = 1, while the node itself shrinks to 40 x
  // 0.001 = 0.04 wide. Outline and label are therefore tested against separate limits.
  n->node_attributes->stretch = 1000; // ls = 1 at the tiny scale
  draw(t, n, 0.001f);
  EXPECT_EQ(t.out.count("fillrect"), 0); // w <= 0.5: no outline
  EXPECT_GT(t.out.count("stroke"), 0);   // the label still
  on_records u;
  plexa_node *m = u.r.node(0, 0, 40, 20);
  // A node without an attribute record must still get its outline, so drawing has to check the
  // pointer before looking for a label or icon.
  m->node_attributes = nullptr;
  draw(u, m);
  EXPECT_EQ(u.out.count("fillrect"), 1);
}
