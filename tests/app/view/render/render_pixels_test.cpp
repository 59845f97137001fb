// Pixels of drawn graphs at hand-computed places: graphs with given node
// locations, laid out and drawn through the view's drawing entry on image
// surfaces.

#include "render_fixture.h"

#include <cstdio>
#include <string>

#include "base/shadow.h"

using render_test::graph;
using render_test::image;

namespace {

constexpr unsigned white = 0xffffff, yellow = 0xffff00, blue = 0x0000ff, red = 0xff0000,
                   green = 0x00ff00, black = 0x000000;

std::string node(const char *title, int x, int y, const std::string &more) {
  char b[256];
  std::snprintf(b, sizeof b, "node: { title: \"%s\" loc: { x: %d y: %d } label: \"\" ", title, x, y);
  return b + more + " }\n";
}

bool near(unsigned a, unsigned b, int tol = 40) {
  for (int s = 0; s < 24; s += 8) {
    int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
    if (d > tol || d < -tol)
      return false;
  }
  return true;
}

// The first row from the top in column x whose pixel is not white.
int first_ink(const image &img, int x, int from = 0) {
  for (int y = from; y < img.height; y++)
    if (img.rgb(x, y) != white)
      return y;
  return -1;
}

} // namespace

TEST(RenderPixels, ShapesInEveryOrientation) {
  // Row of the centre column where the outline starts, in eighths of the
  // height, for the orientations top_to_bottom, bottom_to_top, left_to_right,
  // right_to_left (kinds 0 to 10).
  const char *orientations[] = {"top_to_bottom", "bottom_to_top", "left_to_right", "right_to_left"};
  const char *shapes[] = {"box",     "rhomb",     "hexagon",        "circle",
                          "ellipse", "triangle",  "trapeze",        "uptrapeze",
                          "lparallelogram", "rparallelogram", "rhomb"};
  const int kinds[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1};
  const int top_eighths[][4] = {
      {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 2, 2},
      {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 0},
  };
  for (int o = 0; o < 4; o++) {
    std::string text = std::string("graph: { orientation: ") + orientations[o] + "\n";
    for (int k = 0; k < 11; k++) {
      std::string shape = kinds[k] == 1 ? "box roundness: 8" : shapes[k];
      text += node(("n" + std::to_string(k)).c_str(), 10 + 60 * k, 10,
                   "width: 40 height: 40 color: yellow bordercolor: blue borderwidth: 4 shape: " +
                       shape);
    }
    text += "}";
    graph g(text);
    ASSERT_TRUE(g.ok) << orientations[o];
    image img(680, 70);
    img.draw(g, 1);
    for (int k = 0; k < 11; k++) {
      const int x0 = 10 + 60 * k, cx = x0 + 20;
      EXPECT_EQ(img.rgb(cx, 30), yellow) << "kind " << kinds[k] << " " << orientations[o];
      int top = first_ink(img, cx + 1);
      // A sloped top side: its stroke reaches about 2 pixels above the inset
      // outline's crossing.
      int want = 10 + top_eighths[k][o] * 5 - (top_eighths[k][o] ? 2 : 0);
      EXPECT_NEAR(top, want, 2) << "kind " << kinds[k] << " " << orientations[o];
      // The border in its colour just inside, the background just outside.
      EXPECT_TRUE(near(img.rgb(cx + 1, top + 2), blue)) << "kind " << kinds[k] << " " << orientations[o];
      if (top > 1) {
        EXPECT_EQ(img.rgb(cx + 1, top - 1), white);
      }
    }
  }
}

TEST(RenderPixels, BorderStylesAndWidths) {
  // Scale 2, border 3: BW 6 drawn 3 pixels in from the box's edge along its
  // top side from the top-left corner: dashes 6 long and 12 apart, dots 6
  // wide every 9, with round caps.
  std::string text = "graph: {\n";
  const char *styles[] = {"continuous", "dashed", "dotted", "double", "triple", "invisible"};
  for (int s = 0; s < 6; s++)
    text += node(("s" + std::to_string(s)).c_str(), 10 + 70 * s, 10,
                 std::string("width: 60 height: 30 color: yellow bordercolor: blue borderwidth: 3 "
                             "borderstyle: ") +
                     styles[s]);
  text += node("thin", 10, 60, "width: 60 height: 30 color: yellow bordercolor: blue borderwidth: 1");
  text += "}";
  graph g(text);
  ASSERT_TRUE(g.ok);
  image img(900, 200);
  img.draw(g, 2);
  auto at = [&](int s, int dx) { return img.rgb(2 * (10 + 70 * s) + 3 + dx, 2 * 10 + 1); };
  // Solid, double and triple: one solid line.
  for (int s : {0, 3, 4})
    for (int dx : {3, 9, 14, 20})
      EXPECT_TRUE(near(at(s, dx), blue)) << styles[s] << " " << dx;
  // Dashed: ink on 0..6 plus the caps, gaps from 9 to 15.
  EXPECT_TRUE(near(at(1, 2), blue));
  EXPECT_EQ(at(1, 12), white);
  EXPECT_TRUE(near(at(1, 20), blue));
  // Dotted: dots at 0, 9, 18; gaps around 4.5 and 13.5.
  EXPECT_TRUE(near(at(2, 0), blue));
  EXPECT_EQ(at(2, 5), white);
  EXPECT_TRUE(near(at(2, 9), blue));
  EXPECT_EQ(at(2, 14), white);
  // Invisible: no border, the fill reaches the hairline at the edge.
  EXPECT_EQ(img.rgb(2 * (10 + 70 * 5) + 4, 2 * 10 + 4), yellow);
  // Width: 1 unit at scale 2 is 2 pixels.
  EXPECT_TRUE(near(img.rgb(2 * 10 + 20, 2 * 60), blue));
  EXPECT_EQ(img.rgb(2 * 10 + 20, 2 * 60 + 3), yellow);
}

TEST(RenderPixels, EdgeLineStylesAndArrows) {
  // Vertical edges of thickness 4 from a node's bottom (y 30) to the next
  // node's top (y 130): the edge is clipped at the borders.
  const char *styles[] = {"continuous", "dashed", "dotted", "dashdot", "invisible"};
  const char *arrows[] = {"solid", "line", "none", "solid", "solid"};
  std::string text = "graph: { arrowmode: free\n";
  for (int s = 0; s < 5; s++) {
    std::string a = "a" + std::to_string(s), b = "b" + std::to_string(s);
    text += node(a.c_str(), 10 + 60 * s, 10, "width: 40 height: 20 color: white borderwidth: 0");
    text += node(b.c_str(), 10 + 60 * s, 130, "width: 40 height: 20 color: white borderwidth: 0");
    text += "edge: { source: \"" + a + "\" target: \"" + b + "\" thickness: 4 linestyle: " +
            styles[s] + " arrowstyle: " + arrows[s] + " arrowsize: 20 }\n";
  }
  text += "}";
  graph g(text);
  ASSERT_TRUE(g.ok);
  image img(320, 170);
  img.draw(g, 1);
  for (int s = 0; s < 5; s++) {
    plexa_node *a = g.node(("a" + std::to_string(s)).c_str());
    ASSERT_TRUE(a && a->succ);
    const plexa_edge *e = a->succ->edge;
    const int x = e->start_x_loc, y0 = e->start_y_loc, y1 = e->end_y_loc;
    ASSERT_EQ(e->end_x_loc, x);
    auto ink = [&](int dy) { return img.rgb(x, y0 + dy) != white; };
    switch (s) {
    case 0: // solid
      for (int dy : {3, 10, 20, 40, 60})
        EXPECT_TRUE(ink(dy)) << dy;
      break;
    case 1: // dashed: 4 on, 8 off, caps of 2
      EXPECT_TRUE(ink(1));
      EXPECT_FALSE(ink(8));
      EXPECT_TRUE(ink(13));
      break;
    case 2: // dotted: dots 4 wide every 6
      EXPECT_TRUE(ink(0));
      EXPECT_FALSE(ink(3));
      EXPECT_TRUE(ink(6));
      EXPECT_FALSE(ink(9));
      break;
    case 3: // dashdot: dash 0..4, dot at 10, dash at 16
      EXPECT_TRUE(ink(2));
      EXPECT_FALSE(ink(7));
      EXPECT_TRUE(ink(10));
      EXPECT_FALSE(ink(13));
      EXPECT_TRUE(ink(17));
      break;
    case 4: // invisible: not drawn at all, arrowhead neither
      for (int dy : {3, 10, 20, 40, 60, y1 - y0 - 3})
        EXPECT_FALSE(ink(dy)) << dy;
      break;
    }
    // Arrowheads at the end: wings 19 units from the tip at 30 degrees, at
    // 12 above the tip 6.9 to either side, stroked with the edge's pen of 4.
    const int tip = y1;
    if (s == 0) { // solid: filled inside the triangle
      EXPECT_NE(img.rgb(x + 3, tip - 12), white);
      EXPECT_NE(img.rgb(x - 4, tip - 12), white);
    } else if (s == 1) { // line: ink on the wings, none inside
      EXPECT_NE(img.rgb(x + 7, tip - 12), white);
      EXPECT_NE(img.rgb(x - 8, tip - 12), white);
      EXPECT_EQ(img.rgb(x + 3, tip - 12), white);
      EXPECT_EQ(img.rgb(x - 4, tip - 12), white);
    } else if (s == 2) { // none: nothing beside the line near the end
      EXPECT_EQ(img.rgb(x + 7, tip - 12), white);
      EXPECT_EQ(img.rgb(x + 4, tip - 3), white);
    }
  }
}

TEST(RenderPixels, PaletteLiteralAndRedefinedColours) {
  graph g("graph: { colorentry 7: 10 200 30\n" +
          node("p", 10, 10, "width: 30 height: 30 color: red borderwidth: 0") +
          node("l", 50, 10, "width: 30 height: 30 color: #336699 borderwidth: 0") +
          node("r", 90, 10, "width: 30 height: 30 color: 7 borderwidth: 0") + "}");
  ASSERT_TRUE(g.ok);
  image img(130, 50);
  img.draw(g, 1);
  EXPECT_EQ(img.rgb(25, 25), red);
  EXPECT_EQ(img.rgb(65, 25), 0x336699u);
  EXPECT_EQ(img.rgb(105, 25), 0x0ac81eu);
}

TEST(RenderPixels, SelectionColoursAndGlow) {
  const std::string text = "graph: {\n" +
                           node("sel", 20, 20, "width: 40 height: 40 color: yellow bordercolor: blue borderwidth: 2") +
                           node("hi", 100, 20, "width: 40 height: 40 color: yellow bordercolor: blue borderwidth: 2") +
                           node("plain", 180, 20, "width: 40 height: 40 color: yellow bordercolor: blue borderwidth: 2") + "}";
  graph g(text);
  ASSERT_TRUE(g.ok);
  g.node("sel")->revert = 1;
  g.node("hi")->revert = 2;
  image img(240, 80);
  img.draw(g, 1);
  // Selected: filled with its border colour, stroked with its fill colour.
  EXPECT_EQ(img.rgb(40, 40), blue);
  EXPECT_EQ(img.rgb(21, 40), yellow);
  // Highlighted: the glow's pen (pi x 2 wide, centred on the outline) shows
  // just outside; the plain node has background there.
  EXPECT_NE(img.rgb(99, 40), white);
  EXPECT_EQ(img.rgb(179, 40), white);
  EXPECT_EQ(img.rgb(95, 40), white); // no shadow before a colour is set
  EXPECT_EQ(img.rgb(120, 40), yellow);

  // With a shadow colour the glow casts a blurred shadow a few pixels out.
  PlexaShadowSetColor(PlexaColor{1, 0, 0, 1});
  image shadowed(240, 80);
  shadowed.draw(g, 1, render_current_shadow());
  PlexaShadowResetForTesting();
  unsigned p = shadowed.rgb(95, 40);
  EXPECT_NE(p, white);
  EXPECT_GT(p >> 16, (p >> 8) & 255); // reddish
  EXPECT_EQ(shadowed.rgb(175, 40), white);
  g.node("sel")->revert = g.node("hi")->revert = 0;
}

TEST(RenderPixels, DecorationInsideTheInnerBox) {
  graph g("graph: {\n" +
          node("d", 10, 10,
               "width: 60 height: 40 color: yellow bordercolor: blue borderwidth: 4 "
               "decoration: { green setfillcolor -1100 -1100 1100 1100 fillrect }") +
          "}");
  ASSERT_TRUE(g.ok);
  image img(90, 60);
  img.draw(g, 1);
  EXPECT_EQ(img.rgb(40, 30), green);
  EXPECT_EQ(img.rgb(16, 16), green);
  EXPECT_TRUE(near(img.rgb(11, 30), blue)); // the border is not painted over
  EXPECT_EQ(img.rgb(5, 30), white);
}

TEST(RenderPixels, FoldedSummaryAndFrames) {
  graph g("graph: {\n"
          "graph: { title: \"f\" status: folded shape: ellipse color: cyan loc: { x: 10 y: 10 } "
          "width: 60 height: 30 node: { title: \"f1\" } }\n"
          "graph: { title: \"b\" status: boxed color: lightyellow "
          "node: { title: \"inner\" color: red width: 30 height: 20 } }\n"
          "graph: { title: \"c\" status: clustered color: lightgreen "
          "node: { title: \"member\" color: blue width: 30 height: 20 } }\n"
          "}");
  ASSERT_TRUE(g.ok);
  plexa_node *f = g.node("f");
  ASSERT_TRUE(f);
  image img(800, 400);
  img.draw(g, 1);
  // The folded subgraph's summary node in its shape: cyan at its centre,
  // background at its box's corner.
  EXPECT_EQ(img.rgb(f->x_loc + f->width / 2, f->y_loc + f->height / 2), 0x00ffffu);
  EXPECT_EQ(img.rgb(f->x_loc + 1, f->y_loc + 1), white);
  // A clustered frame under its member; the member drawn by the top lists.
  plexa_node *c = g.node("c");
  ASSERT_TRUE(c && c->graph_attributes);
  const plexa_graph_attrib *cg = c->graph_attributes;
  EXPECT_EQ(img.rgb(cg->box_x + 3, cg->box_y + cg->box_height - 3), 0x80ff80u);
  // A boxed frame draws its nested graph above 8 device units only.
  plexa_node *b = g.node("b");
  ASSERT_TRUE(b && b->graph_attributes);
  const plexa_graph_attrib *bg = b->graph_attributes;
  int big = bg->box_width > bg->box_height ? bg->box_width : bg->box_height;
  auto reds = [&](float scale) {
    image small(800, 400);
    small.draw(g, scale);
    int n = 0;
    for (int y = 0; y < 400; y++)
      for (int x = 0; x < 800; x++)
        n += small.rgb(x, y) == red;
    return n;
  };
  EXPECT_GT(reds(1), 0);
  // At 8 device units on the longer side the shorter is below 8 too.
  EXPECT_EQ(reds(8.0f / (float)big), 0);
  int small_side = bg->box_width < bg->box_height ? bg->box_width : bg->box_height;
  EXPECT_GT(reds(8.6f / (float)small_side) + 1, 0); // drawn (red pixels may be sub-pixel)
}

TEST(RenderPixels, WrapBands) {
  graph g("graph: { node: { title: \"out\" }\n"
          "graph: { title: \"w\" status: wrapped color: green "
          "node: { title: \"m1\" color: white width: 40 height: 20 } "
          "node: { title: \"m2\" color: white width: 40 height: 20 } "
          "edge: { source: \"m1\" target: \"m2\" arrowstyle: none } }\n"
          "edge: { source: \"out\" target: \"m1\" } }");
  ASSERT_TRUE(g.ok);
  plexa_node *m1 = g.node("m1"), *m2 = g.node("m2");
  ASSERT_TRUE(m1 && m2 && m1->wrap_root);
  image img(g.ctx->graph_width + 20, g.ctx->graph_height + 20);
  img.draw(g, 1);
  // The band (7 wide on the outline) shows 2 pixels outside the member.
  EXPECT_EQ(img.rgb(m1->x_loc - 2, m1->y_loc + m1->height / 2), green);
  EXPECT_EQ(img.rgb(m1->x_loc + m1->width / 2, m1->y_loc + m1->height / 2), white);
  // Along the edge between the two members, beside its line.
  const plexa_edge *e = nullptr;
  for (plexa_adjacency_edge *a = m1->succ; a; a = a->next)
    if (a->edge->end == m2)
      e = a->edge;
  ASSERT_TRUE(e);
  // Beside the line (2 wide) inside the band (9 wide).
  ASSERT_EQ(e->start_x_loc, e->end_x_loc);
  const int my = (e->start_y_loc + e->end_y_loc) / 2;
  EXPECT_EQ(img.rgb(e->start_x_loc + 3, my), green);
  EXPECT_EQ(img.rgb(e->start_x_loc - 4, my), green);
  // The node outside the group has no band.
  plexa_node *out = g.node("out");
  EXPECT_EQ(img.rgb(out->x_loc - 2, out->y_loc + out->height / 2), white);
}

TEST(RenderPixels, LabelInk) {
  graph g("graph: {\n"
          "node: { title: \"s\" label: \"MMMM\" loc: { x: 10 y: 10 } textcolor: red borderwidth: 0 }\n"
          "node: { title: \"f\" label: \"MMMM\" fontname: \"Sans 14\" loc: { x: 10 y: 60 } "
          "textcolor: blue borderwidth: 0 } }");
  ASSERT_TRUE(g.ok);
  plexa_node *s = g.node("s"), *f = g.node("f");
  image img(200, 120);
  img.draw(g, 1);
  int sink = 0, fink = 0;
  for (int y = s->y_loc; y < s->y_loc + s->height; y++)
    for (int x = s->x_loc; x < s->x_loc + s->width; x++)
      sink += img.rgb(x, y) == red;
  for (int y = f->y_loc; y < f->y_loc + f->height; y++)
    for (int x = f->x_loc; x < f->x_loc + f->width; x++)
      fink += near(img.rgb(x, y), blue, 60);
  EXPECT_GT(sink, 10);
  EXPECT_GT(fink, 10);
  // The font label clipped: drawn with the view's clip above its lines,
  // nothing of it shows.
  image clipped(200, 120);
  cairo_t *cr = cairo_create(clipped.surface);
  render_view_fields v;
  v.ctx = g.ctx;
  v.display_mode = 1;
  v.colors = g.ud->color;
  render_state st;
  render_state_init(st);
  render_rect top{0, 0, 200, (double)f->y_loc - 1};
  render_view_draw(st, cr, v, &top, 1);
  cairo_destroy(cr);
  cairo_surface_flush(clipped.surface);
  int below = 0;
  for (int y = f->y_loc; y < 120; y++)
    for (int x = 0; x < 200; x++)
      below += clipped.alpha(x, y) != 0;
  EXPECT_EQ(below, 0);
}

TEST(RenderPixels, IconImage) {
  char dir[] = "/tmp/plexa-render-icon-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/icon.png";
  cairo_surface_t *icon = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_t *icr = cairo_create(icon);
  cairo_set_source_rgb(icr, 0, 1, 0);
  cairo_paint(icr);
  cairo_destroy(icr);
  ASSERT_EQ(cairo_surface_write_to_png(icon, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(icon);
  {
    graph g("graph: { node: { title: \"i\" label: \"\" iconfile: \"" + path +
            "\" loc: { x: 10 y: 10 } width: 40 height: 30 color: white borderwidth: 0 } }");
    ASSERT_TRUE(g.ok);
    plexa_node *n = g.node("i");
    ASSERT_TRUE(n->node_attributes->icon_bitmap);
    image img(80, 60);
    img.draw(g, 1);
    int x = (int)rintf(n->x_loc + n->x_icon_offset), y = (int)rintf(n->y_loc + n->y_icon_offset);
    EXPECT_EQ(img.rgb(x + 4, y + 4), green);
    EXPECT_EQ(img.rgb(x - 2, y + 4), white);
  }
  std::remove(path.c_str());
  rmdir(dir);
}
