// Node and edge attributes, colours, line styles, scaling fractions and
// decorations: GDL snippets against the fields they set.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "gdl/attributes.h"
#include "lib/gdl/load_fixture.h"

namespace {

using plexa_test::loaded_graph;

// Loads small GDL texts and compares the resulting nodes, edges, decorations and messages with
// expected values. The table tests wrap each attribute snippet in a minimal graph, load it afresh
// and read one integer through the row's accessor. Cases the grammar does not let through are
// built by hand as syntax tree nodes and passed straight to the evaluators, after clearing the
// message log they are checked against. The last tests call the scaling and line style translators
// directly.
std::string with_node(const std::string &attributes) {
  return "graph: { title: \"g\" node: { title: \"n\" " + attributes + " } }";
}

// Both end nodes are defined first, so the load has no reason to create an error node, and the
// edge under test is edge 0.
std::string with_edge(const std::string &attributes) {
  return "graph: { title: \"g\" node: { title: \"a\" } node: { title: \"b\" }\n"
         "edge: { source: \"a\" target: \"b\" " +
         attributes + " } }";
}

// The accessor returns a plain int, so enums, bit fields and values packed from two fields can
// share one table.
struct node_case {
  const char *attributes;
  std::function<int(const plexa_node *)> field;
  int expected;
};

TEST(NodeAttributes, SnippetSetsField) {
  // Captured by reference in the rows below; both live in this test body, so the reference stays
  // valid for the loop.
  auto attrib = [](const plexa_node *n) { return n->node_attributes; };
  // Out-of-range numbers are corrected, not rejected, and each attribute has its own rule:
  // borderwidth 40 becomes 32 but -1 becomes 2, margin -2 becomes -1, and roundness -5 becomes 5.
  // A size with min or mod keeps its number in the low bits (0x28 = 40) under a marker in the top
  // four. A text colour also becomes the border colour unless a border colour is given, whichever
  // comes first.
  const node_case cases[] = {
      {"borderwidth: 40", [](const plexa_node *n) { return n->border_width; }, 32},
      {"borderwidth: 7", [](const plexa_node *n) { return n->border_width; }, 7},
      {"borderwidth: -1", [](const plexa_node *n) { return n->border_width; }, 2},
      {"margin: 33", [](const plexa_node *n) { return n->frame_width; }, 32},
      {"margin: -2", [](const plexa_node *n) { return n->frame_width; }, -1},
      {"roundness: 0", [](const plexa_node *n) { return static_cast<int>(n->shape.roundness); }, 1},
      {"roundness: 99", [](const plexa_node *n) { return static_cast<int>(n->shape.roundness); }, 32},
      {"roundness: -5", [](const plexa_node *n) { return static_cast<int>(n->shape.roundness); }, 5},
      {"shape: uptrapeze", [](const plexa_node *n) { return static_cast<int>(n->shape.kind); }, 8},
      {"textmode: center", [](const plexa_node *n) { return n->text_mode; }, 1},
      {"textmode: align_left", [](const plexa_node *n) { return n->text_mode; }, 2},
      {"width: min 40", [](const plexa_node *n) { return n->width; }, static_cast<int>(0x90000028u)},
      {"height: mod 8", [](const plexa_node *n) { return n->height; }, static_cast<int>(0xA0000008u)},
      {"height: 0", [](const plexa_node *n) { return n->height; }, -1},
      {"level: maxlevel", [](const plexa_node *n) { return n->level; }, 2147483646},
      {"verticalorder: 4", [](const plexa_node *n) { return n->level; }, 4},
      {"horizontalorder: 9", [](const plexa_node *n) { return n->horizontal_order; }, 9},
      {"invisible: yes", [](const plexa_node *n) { return n->hidden; }, 1},
      {"invisible: 0", [](const plexa_node *n) { return n->hidden; }, 0},
      {"borderstyle: triple", [](const plexa_node *n) { return n->border_style; }, 5},
      {"color: 253", [](const plexa_node *n) { return n->color; }, 253},
      {"color: 300", [](const plexa_node *n) { return n->color; }, PLEXA_BLACK},
      {"color: #ff8000", [](const plexa_node *n) { return n->color; },
       static_cast<int>(0xff8000feu)},
      {"textcolor: red", [](const plexa_node *n) { return n->border_color; }, PLEXA_RED},
      {"bordercolor: green textcolor: red", [](const plexa_node *n) { return n->border_color; },
       PLEXA_GREEN},
      {"textcolor: red bordercolor: green", [](const plexa_node *n) { return n->border_color; },
       PLEXA_GREEN},
      {"shrink: 3", [&](const plexa_node *n) { return attrib(n)->shrink; }, 3},
      {"shrink: 0", [&](const plexa_node *n) { return attrib(n)->shrink; }, 1},
      {"stretch: -7", [&](const plexa_node *n) { return attrib(n)->stretch; }, 1},
      {"stretch: 99999999", [&](const plexa_node *n) { return attrib(n)->stretch; }, 1 << 24},
      {"scaling: 1.5", [&](const plexa_node *n) { return attrib(n)->stretch * 100 + attrib(n)->shrink; }, 302},
      {"scaling: 0.5", [&](const plexa_node *n) { return attrib(n)->stretch * 100 + attrib(n)->shrink; }, 102},
      {"scaling: 0", [&](const plexa_node *n) { return attrib(n)->stretch * 100 + attrib(n)->shrink; }, 101},
      {"scaling: -2", [&](const plexa_node *n) { return attrib(n)->stretch * 100 + attrib(n)->shrink; }, 201},
      {"scaling: 1.33333", [&](const plexa_node *n) { return attrib(n)->stretch * 100 + attrib(n)->shrink; }, 403},
      {"loc: { x: 5 y: -6 }", [&](const plexa_node *n) { return attrib(n)->s_x_loc * 100 + attrib(n)->s_y_loc; }, 494},
      {"folding: 2", [](const plexa_node *) { return 0; }, 0},
  };
  for (const node_case &c : cases) {
    SCOPED_TRACE(c.attributes);
    // A new graph for each row, so no attribute carries over to the next.
    loaded_graph g(with_node(c.attributes));
    // A failed ASSERT leaves the whole test, so later rows do not run; the trace names the row
    // that stopped it.
    ASSERT_EQ(g.ok, 1) << g.all_messages();
    // Rows reading two fields pack them: scaling 1.5 is 3/2, so 3 * 100 + 2 = 302, and loc 5, -6
    // gives 500 - 6 = 494. The folding row reads nothing and only requires that the text loads.
    EXPECT_EQ(c.field(g.node("n")), c.expected);
  }
}

TEST(NodeAttributes, TextsInfoItemsAndUserActions) {
  loaded_graph g(with_node("label: \"L\" info1: \"one\" info3: \"three\" info4: \"x\" fontname: "
                           "\"F\" iconfile: \"i.png\" useractioncmd 5: \"no\" useractioncmd 2: "
                           "\"yes\" importance: 4"));
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  const plexa_node *n = g.node("n");
  EXPECT_STREQ(n->node_attributes->label, "L");
  EXPECT_STREQ(n->node_attributes->info[0], "one");
  EXPECT_STREQ(n->node_attributes->info[1], ""); // never NULL
  EXPECT_STREQ(n->node_attributes->info[2], "three");
  EXPECT_STREQ(n->node_attributes->font, "F");
  EXPECT_STREQ(n->node_attributes->icon, "i.png");
  // Command number 2 is stored in the field numbered 3. Number 5, given earlier with another text,
  // leaves no trace there.
  EXPECT_STREQ(n->useractioncmd3, "yes");
  EXPECT_EQ(n->importance, 4);
  // The surplus info4 and command 5 are dropped without a message.
  EXPECT_TRUE(g.messages().empty()) << g.all_messages();
}

TEST(NodeAttributes, IllegalColorIndexWarnsWithItsLine) {
  loaded_graph g("graph: { node: { title: \"n\"\n color: 300 } }");
  // The load still succeeds: a bad colour index is only a warning, level 1.
  ASSERT_EQ(g.ok, 1);
  ASSERT_EQ(g.messages().size(), 1u);
  EXPECT_EQ(g.messages()[0].level, 1);
  EXPECT_EQ(g.messages()[0].line, 2);
  EXPECT_EQ(g.messages()[0].text, "Illegal color index '300'. Reverting to black color.");
}

TEST(NodeAttributes, ScalingInsideSubgraphMultipliesTheFactors) {
  loaded_graph g("graph: { graph: { title: \"s\" shrink: 2 node: { title: \"n\" scaling: 1.5 } "
                 "node: { title: \"m\" stretch: 5 } } }");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  // The node's 3/2 is multiplied by the subgraph's 1/2, each part on its own: 3 * 1 over 2 * 2.
  // The fraction is not reduced or turned into a decimal.
  EXPECT_EQ(g.node("n")->node_attributes->stretch, 3);
  EXPECT_EQ(g.node("n")->node_attributes->shrink, 4);
  EXPECT_EQ(g.node("m")->node_attributes->stretch, 5);
  // The subgraph's shrink of 2 reaches a node only through a factor the node sets itself; this one
  // sets stretch alone.
  EXPECT_EQ(g.node("m")->node_attributes->shrink, 1); // not given: not multiplied
}

TEST(NodeAttributes, InfiniteScalingIsIgnoredWithAWarning) {
  loaded_graph g("graph: { scaling: 1.0e999 node: { title: \"n\" shrink: 3\n scaling: 1.0e999 } }");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  // The shrink given before the refused scaling survives; a refused value does not reset the pair
  // to 1/1.
  EXPECT_EQ(g.node("n")->node_attributes->shrink, 3);
  EXPECT_EQ(g.node("n")->node_attributes->stretch, 1);
  EXPECT_EQ(g.ctx->scale_stretch, 1);
  EXPECT_EQ(g.ctx->scale_shrink, 1);
  const auto found = g.messages_with("Ignoring scaling value that is not a finite number.");
  // One warning for the graph's scaling and one for the node's, in the order of the text.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].line, 2);
  EXPECT_EQ(found[1].level, 1);
}

TEST(NodeAttributes, HtmlAttributesMadeOnFirstUse) {
  loaded_graph g(with_node("onclick: \"c()\" onmouseup: \"u()\""));
  ASSERT_EQ(g.ok, 1);
  const plexa_html_attrib *h = g.node("n")->html_attributes;
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->onclick, "c()");
  EXPECT_STREQ(h->onmouseup, "u()");
  // An HTML text that was not given is null, unlike the info texts, which are empty strings.
  // Readers have to test for it.
  EXPECT_EQ(h->href, nullptr);
  loaded_graph none(with_node("label: \"x\""));
  // A node with no HTML attribute has no such structure at all, so the pointer needs a test before
  // its fields are read.
  EXPECT_EQ(none.node("n")->html_attributes, nullptr);
}

// The edge counterpart of node_case, with the same convention of reducing what is checked to one
// int.
struct edge_case {
  const char *attributes;
  std::function<int(const plexa_edge *)> field;
  int expected;
};

TEST(EdgeAttributes, SnippetSetsField) {
  // Class and priority differ at zero: class 0 is raised to 1, priority 0 is kept, and -5 becomes
  // 1 for both. The edge colour also fills the label and arrow colours, but not those set
  // explicitly: a text colour holds in either order, and an arrow colour given first is not
  // overwritten. Index 0 is the forward arrow, index 1 the back arrow.
  const edge_case cases[] = {
      {"class: -5", [](const plexa_edge *e) { return e->edge_class; }, 1},
      {"class: 0", [](const plexa_edge *e) { return e->edge_class; }, 1},
      {"class: 4", [](const plexa_edge *e) { return e->edge_class; }, 4},
      {"priority: -5", [](const plexa_edge *e) { return e->priority; }, 1},
      {"priority: 0", [](const plexa_edge *e) { return e->priority; }, 0},
      {"leftanchor: 3", [](const plexa_edge *e) { return e->anchor * 10 + static_cast<int>(e->anchor_direction); }, 31},
      {"rightanchor: 255", [](const plexa_edge *e) { return e->anchor * 10 + static_cast<int>(e->anchor_direction); }, 2552},
      {"anchor: 1", [](const plexa_edge *e) { return e->anchor * 10 + static_cast<int>(e->anchor_direction); }, 10},
      {"textcolor: red color: blue", [](const plexa_edge *e) { return e->label_color; }, PLEXA_RED},
      {"color: blue textcolor: red", [](const plexa_edge *e) { return e->label_color; }, PLEXA_RED},
      {"textcolor: red color: blue", [](const plexa_edge *e) { return e->arrow_color[0]; }, PLEXA_BLUE},
      {"color: blue", [](const plexa_edge *e) { return e->arrow_color[1]; }, PLEXA_BLUE},
      {"arrowcolor: green color: blue", [](const plexa_edge *e) { return e->arrow_color[0]; }, PLEXA_GREEN},
      {"backarrowcolor: green color: blue", [](const plexa_edge *e) { return e->arrow_color[1]; }, PLEXA_GREEN},
      {"backarrowcolor: green color: blue", [](const plexa_edge *e) { return e->arrow_color[0]; }, PLEXA_BLUE},
      {"arrowstyle: none", [](const plexa_edge *e) { return e->arrow_style[0]; }, 0},
      {"backarrowstyle: line", [](const plexa_edge *e) { return e->arrow_style[1]; }, 1},
      {"linestyle: dashed", [](const plexa_edge *e) { return e->line_style; }, 2},
      {"linestyle: solid", [](const plexa_edge *e) { return e->line_style; }, 0},
      {"arrowsize: 4 backarrowsize: 6", [](const plexa_edge *e) { return e->arrow_size[0] * 10 + e->arrow_size[1]; }, 46},
      {"thickness: 9", [](const plexa_edge *e) { return e->thickness; }, 9},
      {"horizontal_order: 3", [](const plexa_edge *e) { return e->horizontal_order; }, 3},
  };
  for (const edge_case &c : cases) {
    SCOPED_TRACE(c.attributes);
    loaded_graph g(with_edge(c.attributes));
    ASSERT_EQ(g.ok, 1) << g.all_messages();
    // Anchor rows pack the anchor times 10 plus the direction: leftanchor 3 gives 31, rightanchor
    // 255 gives 2552, and a plain anchor has direction 0.
    EXPECT_EQ(c.field(g.edge(0)), c.expected);
  }
}

TEST(EdgeAttributes, AnchorOutsideOneTo255IsFatal) {
  // Just below and just above the range, plus a negative value through leftanchor, which shares
  // the check.
  for (const char *a : {"anchor: 0", "anchor: 256", "leftanchor: -1"}) {
    SCOPED_TRACE(a);
    loaded_graph g(with_edge(a));
    // Unlike most numbers in these tables, an anchor is not pulled into range; the load fails with
    // a level 3 message.
    EXPECT_EQ(g.ok, 0);
    EXPECT_TRUE(g.has_message(3, "Illegal anchorpoint: only 1-255 are allowed.")) << g.all_messages();
  }
}

TEST(EdgeAttributes, UndefinedEndsBecomeOneErrorNodeWithTheMessageLine) {
  loaded_graph g("graph: { node: { title: \"a\" }\n edge: { source: \"a\" target: \"x\" }\n"
                 " edge: { source: \"x\" target: \"a\" } }");
  ASSERT_EQ(g.ok, 1);
  const plexa_node *x = g.node("x");
  ASSERT_NE(x, nullptr);
  // The artificial node is marked as such, so it can be told from one the text defines; its label
  // carries the explanation.
  EXPECT_EQ(x->error_node, 1u);
  EXPECT_STREQ(x->node_attributes->label, "undefined node 'x'");
  // Both edges share the one artificial node; the second use finds it instead of making another.
  EXPECT_EQ(g.edge(0)->end, x);
  EXPECT_EQ(g.edge(1)->start, x);
  const auto found = g.messages_with("Node 'x' is undefined. Creating an artificial error node.");
  // One message for two uses, with the line of the first.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].level, 2);
  EXPECT_EQ(found[0].line, 2);
}

TEST(Attributes, NodeAttributeInEdgeIsNotImplemented) {
  // The grammar keeps node attributes out of edges, so build the case directly:
  // a node-only constructor handed to the edge evaluator.
  ASSERT_TRUE(plexa_test::init_library());
  plexa_context *ctx = plexa_context_create();
  ASSERT_NE(ctx, nullptr);
  // Cleared after the context is made, so the messages indexed below come from the two evaluator
  // calls alone.
  plexa_test::clear_messages();
  // The first number is the line that the message has to report.
  gdl_location loc{7, 1, 7, 5};
  gdl_stree_node *attr = gdl_make_node(ctx, T_Co_shape, 0, nullptr, &loc);
  ASSERT_NE(attr, nullptr);
  plexa_edge edge{};
  int f1 = 0, f2 = 0, f3 = 0;
  EXPECT_EQ(gdl_eval_edge_attribute(ctx, attr, &edge, &f1, &f2, &f3), 0);
  plexa_node node{};
  plexa_node_attrib attributes{};
  // The attributes live in a separate structure, linked by hand here because this node does not
  // come from a load.
  node.node_attributes = &attributes;
  gdl_stree_node *edge_only = gdl_make_node(ctx, T_Co_thickness, 0, nullptr, &loc);
  // The reverse case, an edge-only constructor given to the node evaluator. It is refused in the
  // same way, with 0 and a message.
  EXPECT_EQ(gdl_eval_node_attribute(ctx, edge_only, &node, 1, 1, &f1), 0);
  const auto messages = plexa_test::messages();
  // Exactly one message from each call, in the order of the calls.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "Attribute 'T_Co_shape' is currently not implemented.");
  EXPECT_EQ(messages[0].line, 7);
  EXPECT_EQ(messages[1].text, "Attribute 'T_Co_thickness' is currently not implemented.");
  plexa_context_destroy(ctx);
}

// --- decorations -----------------------------------------------------------------------------

TEST(Decorations, OnlyFillPathGivesOneCommandAndAnEnd) {
  loaded_graph g(with_node("decoration: { fillpath }"));
  ASSERT_EQ(g.ok, 1);
  // The field is an index into the context's command table, not a count; the first decoration
  // loaded starts at 0.
  EXPECT_EQ(g.node("n")->node_attributes->decoration, 0);
  ASSERT_EQ(plexa_vdecocmd_size(g.ctx->decorations), 2);
  EXPECT_EQ(plexa_vdecocmd_get_ptr(g.ctx->decorations, 0)->code, PLEXA_DECO_FILL_PATH);
  // The end command closes the run. A reader starts at the node's index and goes on until it meets
  // this code, so the length is stored nowhere else.
  EXPECT_EQ(plexa_vdecocmd_get_ptr(g.ctx->decorations, 1)->code, PLEXA_DECO_END);
}

TEST(Decorations, CoordinatesKeepTheirEncodingAndIconsTheirFileName) {
  // Operands come before their command: two coordinates each for m and l, then four coordinates
  // and a file name for ir.
  loaded_graph g(with_node("decoration: { 10 -0 m 50% -0% l 0 0 20 20 \"a.png\" ir }"));
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  plexa_vdecocmd_t_t *d = g.ctx->decorations;
  // Three commands and the end command.
  ASSERT_EQ(plexa_vdecocmd_size(d), 4);
  // Absolute coordinates are moved away from zero by 1000, so 10 is stored as 1010.
  EXPECT_EQ(plexa_vdecocmd_get_ptr(d, 0)->param[0].f, 1010.0f);
  // The offset takes the sign as written, which keeps -0 apart from 0: they become -1000 and 1000.
  EXPECT_EQ(plexa_vdecocmd_get_ptr(d, 0)->param[1].f, -1000.0f);
  // Percentages are moved by 1 instead of 1000: 50% is stored as 51 and -0% as -1. The size of the
  // number thus tells the two kinds apart.
  EXPECT_EQ(plexa_vdecocmd_get_ptr(d, 1)->param[0].f, 51.0f);
  EXPECT_EQ(plexa_vdecocmd_get_ptr(d, 1)->param[1].f, -1.0f);
  const plexa_deco_cmd *icon = plexa_vdecocmd_get_ptr(d, 2);
  EXPECT_EQ(icon->code, PLEXA_DECO_ICON_RECT);
  EXPECT_EQ(icon->param[3].f, 1020.0f);
  // The file name takes the slot after the four coordinates, so the same parameter array holds
  // floats, a text and a bitmap pointer.
  EXPECT_STREQ(icon->param[4].text, "a.png");
  // Loading the text records only the name; the bitmap slot is still null.
  EXPECT_EQ(icon->param[5].bitmap, nullptr);
}

TEST(Decorations, UnknownCommandFailsWithoutAnEndCommand) {
  ASSERT_TRUE(plexa_test::init_library());
  plexa_context *ctx = plexa_context_create();
  ASSERT_NE(ctx, nullptr);
  plexa_test::clear_messages();
  gdl_location loc{3, 1, 3, 9};
  gdl_stree_node *fill = gdl_make_node(ctx, T_Co_fill_path, 0, nullptr, &loc);
  // A label constructor is a valid tree node but no decoration command, which the grammar would
  // not produce inside a list.
  gdl_stree_node *bad = gdl_make_node(ctx, T_Co_label, 0, nullptr, &loc);
  gdl_stree_node *list = gdl_make_node(ctx, T_Co_decoration, 2, nullptr, &loc, fill, bad);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(gdl_build_decorations(list, ctx), 0);
  // The fill command before the bad one stays in the table, and no end command follows it.
  ASSERT_EQ(plexa_vdecocmd_size(ctx->decorations), 1);
  EXPECT_EQ(plexa_vdecocmd_get_ptr(ctx->decorations, 0)->code, PLEXA_DECO_FILL_PATH);
  ASSERT_EQ(plexa_test::messages().size(), 1u);
  EXPECT_EQ(plexa_test::messages()[0].text, "Decoration command 'T_Co_label' is currently not implemented.");
  // Level 3, the level of the illegal anchor, where an illegal colour index is level 1.
  EXPECT_EQ(plexa_test::messages()[0].level, 3);
  plexa_context_destroy(ctx);
}

// --- translators --------------------------------------------------------------------------------

TEST(ScalingFraction, WorkedValues) {
  // Negative factors count by their size, so -2.0 gives 2/1. Values too close to zero to express,
  // such as -0.0005 and 1e-300, fall back to 1/1, while 0.001 still gives 1/1000. Huge values stop
  // at 1 << 24.
  struct {
    double s;
    int stretch, shrink;
  } cases[] = {{1.5, 3, 2},   {0.5, 1, 2},       {0.0, 1, 1},         {-0.0005, 1, 1},
               {-2.0, 2, 1},  {1.0, 1, 1},       {0.001, 1, 1000},    {4.0 / 3.0, 4, 3},
               {1e300, 1 << 24, 1}, {-1e300, 1 << 24, 1}, {1e-300, 1, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.s);
    // Neither start value is a possible result, so an output left unwritten shows up.
    int stretch = -9, shrink = -9;
    EXPECT_EQ(gdl_scaling_fraction(c.s, &stretch, &shrink), 1);
    EXPECT_EQ(stretch, c.stretch);
    EXPECT_EQ(shrink, c.shrink);
  }
}

TEST(ScalingFraction, NonFiniteValuesAreRefusedAndLeaveTheOutputs) {
  for (double s : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    // Two different start values, so that an exchange of the outputs would be noticed as well as
    // an overwrite.
    int stretch = 7, shrink = 8;
    EXPECT_EQ(gdl_scaling_fraction(s, &stretch, &shrink), 0);
    EXPECT_EQ(stretch, 7);
    EXPECT_EQ(shrink, 8);
  }
}

TEST(ScaleProduct, NonPositiveCountsAsOneAndProductsAreClamped) {
  EXPECT_EQ(gdl_scale_product(2, 3), 6);
  // A factor of zero or less leaves the other one unchanged instead of wiping out the product.
  EXPECT_EQ(gdl_scale_product(2, 0), 2);
  EXPECT_EQ(gdl_scale_product(2, -5), 2);
  EXPECT_EQ(gdl_scale_product(-1, 4), 4);
  // The true product is 1 << 40; it is cut to the same limit as a single factor.
  EXPECT_EQ(gdl_scale_product(1 << 20, 1 << 20), 1 << 24);
  // This product does not fit in 64 bits, and signed overflow is undefined, so the limit has to
  // take effect without computing it there.
  EXPECT_EQ(gdl_scale_product(INT64_MAX, INT64_MAX), 1 << 24);
}

TEST(LineStyle, Codes) {
  ASSERT_TRUE(plexa_test::init_library());
  plexa_context *ctx = plexa_context_create();
  gdl_location loc{1, 1, 1, 1};
  // Solid and continuous share code 0. The last row passes a constructor that is no line style and
  // expects 0 as well.
  struct {
    int constructor, code;
  } cases[] = {{T_Co_continuous, 0}, {T_Co_solid, 0},  {T_Co_dashdot, 1}, {T_Co_dashed, 2},
               {T_Co_dotted, 3},     {T_Co_double, 4}, {T_Co_triple, 5},  {T_Co_invisible, 6},
               {T_Co_red, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(gdl_line_style(gdl_make_node(ctx, c.constructor, 0, nullptr, &loc)), c.code);
  // A missing style counts as a continuous line, so callers need no test for null.
  EXPECT_EQ(gdl_line_style(nullptr), 0);
  plexa_context_destroy(ctx);
}

} // namespace
