// Library entry points: start-up, loading (byte-order marks, progress,
// failure), and the viewer's queries: orientation, colours, the focus node,
// the view centre and the hidden edge class of a node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/gdl/load_fixture.h"
#include "plexa.h" // the public header stands on its own

namespace {

using plexa_test::loaded_graph;

// Makes sure the library is started first, whichever test runs before this one, then calls
// plexa_init again. The repeated call has to return 1 and still remove its own option from the
// arguments, so argc drops from 3 to 2 and "x" moves up to index 1.
TEST(Init, SecondCallAnswersTheFirstResultAndStillTakesOptions) {
  ASSERT_TRUE(plexa_test::init_library());
  char prog[] = "prog", opt[] = "--plexa_vakta:assertion_failure=continue", arg[] = "x";
  // Ends with a null pointer, as the argv of main does.
  char *args[] = {prog, opt, arg, nullptr};
  char **argv = args;
  int argc = 3;
  EXPECT_EQ(plexa_init(&argc, &argv), 1);
  ASSERT_EQ(argc, 2);
  EXPECT_STREQ(argv[1], "x");
  // Both pointers may be null when there are no arguments to process.
  EXPECT_EQ(plexa_init(nullptr, nullptr), 1);
}

TEST(Load, EncodingFromByteOrderMark) {
  // The marks overlap, so the longer one has to win: FF FE 00 00 is UTF-32LE although it begins
  // with the UTF-16LE mark FF FE, while FE FF 00 00 stays UTF-16BE. Rows with zero bytes give
  // their length explicitly, since a literal alone would be cut at the first zero. The value -7 is
  // no encoding and shows that the caller's default came back.
  struct {
    std::string bytes;
    int expected;
  } cases[] = {
      {"\xEF\xBB\xBFgraph", PLEXA_ENCODING_UTF8},
      {std::string("\xFF\xFE\x00\x00", 4), PLEXA_ENCODING_UTF32LE},
      {std::string("\xFF\xFE\x41\x00", 4), PLEXA_ENCODING_UTF16LE},
      {"\xFF\xFE", PLEXA_ENCODING_UTF16LE},
      {std::string("\xFE\xFF\x00\x00", 4), PLEXA_ENCODING_UTF16BE},
      {std::string("\x00\x00\xFE\xFF", 4), PLEXA_ENCODING_UTF32BE},
      {std::string("\x00\x00\xFE", 3), -7},
      {"\xEF\xBB", -7},
      {"\xFF", -7},
      {"", -7},
      {"graph: {}", -7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(plexa_detect_encoding(c.bytes.data(), c.bytes.size(), -7), c.expected);
  }
  // Null data with length 0 counts as text without a mark, so the default 3 is returned.
  EXPECT_EQ(plexa_detect_encoding(nullptr, 0, 3), 3);
}

// Widens a UTF-8 text to UTF-16LE by hand and loads it with Latin-1 as the default, which the
// byte-order mark must override.
TEST(Load, Utf16TextWithMarkLoadsInAnyDefaultEncoding) {
  const std::string text = "graph: { node: { title: \"\xC3\xA4\" } }";
  std::string utf16("\xFF\xFE", 2);
  for (size_t i = 0; i < text.size(); i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned cp = c;
    if (c == 0xC3) { // the one two-byte character of the text
      // C3 A4 becomes (0x03 << 6) | 0x24 = 0xE4. The ++i consumes the second byte, which would
      // otherwise be written as a character of its own.
      cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
    }
    // Low byte first, to agree with the mark FF FE at the start.
    utf16 += static_cast<char>(cp & 0xFF);
    utf16 += static_cast<char>(cp >> 8);
  }
  loaded_graph g(utf16, "t.gdl", PLEXA_ENCODING_LATIN1);
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_EQ(g.ctx->encoding, PLEXA_ENCODING_UTF16LE);
  // The title is looked up by its UTF-8 bytes although the input was UTF-16, so names are kept in
  // UTF-8 whatever the file used.
  EXPECT_NE(g.node("\xC3\xA4"), nullptr);
}

TEST(Load, ReportsLoadingAndBuildingProgress) {
  loaded_graph g("graph: { node: { title: \"a\" } }");
  ASSERT_EQ(g.ok, 1);
  std::vector<int> phases;
  // The record of reports is shared, so reports of other contexts are filtered out, and so are
  // negative phases.
  for (const plexa_test::progress_report &p : plexa_test::progress_reports())
    if (p.ctx == g.ctx && p.phase >= 0)
      phases.push_back(p.phase);
  EXPECT_EQ(phases, (std::vector<int>{0, 1}));
}

TEST(Load, StopsWhenProgressAsksToStop) {
  // Has to come before the graph is constructed, because the constructor already runs the load.
  plexa_test::set_progress_answer(0);
  loaded_graph g("graph: { node: { title: \"a\" } }");
  // The answer is shared by all tests, so it goes back to 1 before any check is made; otherwise
  // later loads would stop too.
  plexa_test::set_progress_answer(1);
  EXPECT_EQ(g.ok, 0);
  EXPECT_EQ(g.node_count(), 0);
}

TEST(Load, ParseErrorFailsTheLoad) {
  loaded_graph g("", "f.gdl");
  EXPECT_EQ(g.ok, 0);
  EXPECT_TRUE(g.has_message(3, "Parse error in file 'f.gdl' around line/column 1/0."))
      << g.all_messages();
}

TEST(Load, ArtificialNodesOnlyForEmptySubgraphs) {
  // The counter outlives a single load, and earlier tests may have advanced it, so the expected
  // name is built from its present value and not from a fixed number.
  const int first = plexa_artificial_node_counter_peek();
  loaded_graph g("graph: { title: \"t\" graph: { title: \"e\" } graph: { label: \"L\" } }");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  // One artificial node for each of the two empty subgraphs. The outer graph gets none, and
  // neither does the empty top-level graph loaded at the end.
  EXPECT_EQ(g.node_count(), 2);
  const std::string name = "_artificial_node_" + std::to_string(first) + "_";
  plexa_node *a = g.node(name);
  ASSERT_NE(a, nullptr) << name;
  EXPECT_EQ(a->root, g.subgraph("e"));
  EXPECT_TRUE(g.has_message(1, "Adding an artifical node to empty graph 'e'.")) << g.all_messages();
  loaded_graph empty_top("graph: { node.icon_height: 3 }");
  ASSERT_EQ(empty_top.ok, 1);
  EXPECT_EQ(empty_top.node_count(), 0);
}

// --- queries ------------------------------------------------------------------------------

TEST(Queries, OrientationOfANode) {
  loaded_graph g("graph: { orientation: bottom_to_top graph: { title: \"w\" status: wrapped "
                 "orientation: left_to_right node: { title: \"in\" } } node: { title: \"out\" } }");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  plexa_node *in = g.node("in");
  // Until wrap_root is set the node follows the top-level graph (1, bottom to top), although its
  // own subgraph asks for left to right; once it is set the wrapped subgraph's 2 applies.
  EXPECT_EQ(plexa_graph_orientation(in, g.ctx), 1);
  in->wrap_root = g.subgraph("w"); // as drawing preparation sets it
  EXPECT_EQ(plexa_graph_orientation(in, g.ctx), 2);
  EXPECT_EQ(plexa_graph_orientation(g.node("out"), g.ctx), 1);
  // The force-directed layout overrides the orientation: the graph still holds bottom to top, yet
  // the answer is 6.
  g.ctx->top_graph->layoutalgorithm = PLEXA_LAYOUT_FORCEDIR;
  EXPECT_EQ(plexa_graph_orientation(g.node("out"), g.ctx), 6);
}

// A colour value is either a palette index or a packed RGB colour. Packed ones, such as the
// literal (9, 8, 7), come back unchanged, while a bare number like 100000 is taken as an index out
// of range.
TEST(Queries, ResolveColor) {
  loaded_graph g("graph: { colorentry 40: 1 2 3 node: { title: \"a\" } }");
  ASSERT_EQ(g.ok, 1);
  const plexa_color black = plexa_color_rgb(0, 0, 0);
  EXPECT_EQ(plexa_resolve_color(PLEXA_RED, g.ctx), plexa_color_rgb(255, 0, 0));
  EXPECT_EQ(plexa_resolve_color(40, g.ctx), plexa_color_rgb(1, 2, 3));
  EXPECT_EQ(plexa_resolve_color(41, g.ctx), black); // undefined entries are black
  EXPECT_EQ(plexa_resolve_color(254, g.ctx), black);
  const plexa_color literal = plexa_color_rgb(9, 8, 7);
  EXPECT_EQ(plexa_resolve_color(literal, g.ctx), literal);
  // The fold templates hold -1; indices past the palette answer black.
  EXPECT_EQ(plexa_resolve_color(-1, g.ctx), black);
  EXPECT_EQ(plexa_resolve_color(255, g.ctx), black);
  EXPECT_EQ(plexa_resolve_color(100000, g.ctx), black);
}

// Marks every node of the context's node list as shown, with a size.
void show_all(plexa_context *ctx, int w, int h) {
  // Walks only the context's own list. The members of a boxed subgraph are held in that subgraph's
  // list and have to be prepared separately.
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    // Both flags are needed: the focus test below clears visible_edge alone, and this is enough to
    // rule the node out.
    n->visible_fold = 1;
    n->visible_edge = 1;
    n->width = w;
    n->height = h;
    n->depth = 0;
  }
}

TEST(Queries, FocusNodeIsTheFocusAttributeUnlessHidden) {
  loaded_graph g(R"(graph: { node: { title: "f" focus } node: { title: "hub" }
    node: { title: "x" } edge: { source: "hub" target: "x" } edge: { source: "hub" target: "f" } })");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  show_all(g.ctx, 10, 10);
  EXPECT_EQ(plexa_focus_node(nullptr, g.ctx), g.node("f"));
  g.node("f")->hidden = 1;
  // With "f" hidden, "hub" and "x" remain, equal in size and depth; "hub" has two edges and "x"
  // has one.
  EXPECT_EQ(plexa_focus_node(nullptr, g.ctx), g.node("hub"));
  g.node("hub")->visible_edge = 0;
  EXPECT_EQ(plexa_focus_node(nullptr, g.ctx), g.node("x"));
}

TEST(Queries, FocusNodeDeeperLevelsNeedAClearlyBetterScore) {
  loaded_graph g(R"(graph: { node: { title: "a" } node: { title: "b" } })");
  ASSERT_EQ(g.ok, 1);
  // Both nodes start with the same size and depth, and from here on only "b" changes.
  show_all(g.ctx, 10, 10);
  g.node("b")->width = 12; // score 12 against 10, but one level deeper: needs > sqrt(2) * 10
  g.node("b")->depth = 1;
  EXPECT_EQ(plexa_focus_node(nullptr, g.ctx), g.node("a"));
  g.node("b")->width = 21; // sqrt(21 * 10) = 14.5 > 14.14
  EXPECT_EQ(plexa_focus_node(nullptr, g.ctx), g.node("b"));
}

TEST(Queries, FocusNodeDescendsIntoALargeBoxedSubgraph) {
  loaded_graph g(R"(graph: { node: { title: "small" }
    graph: { title: "box" node: { title: "inside" } node: { title: "inside2" } } })");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  plexa_node *box = g.subgraph("box");
  plexa_node *inside2 = g.node("inside2");
  // Boxing moves the members out of the context's node list, so it has to happen before the sizes
  // are handed out.
  ASSERT_EQ(plexa_subgraph_collapse_boxed(box, g.ctx), 1);
  show_all(g.ctx, 10, 10);
  for (plexa_node *n = box->graph_attributes->node_list; n; n = n->next) {
    n->visible_fold = n->visible_edge = 1;
    n->width = n->height = 5;
    n->depth = 0;
  }
  // Makes inside2 (9 x 5) larger than inside (5 x 5), so the choice within the box is clear.
  inside2->width = 9;
  // The box has its own dimensions here, apart from the summary node's width and height. At 100 x
  // 50 the box itself is the focus; one more unit of width makes the search go on to its members.
  box->graph_attributes->box_width = 100;
  box->graph_attributes->box_height = 50;
  EXPECT_EQ(plexa_focus_node(nullptr, g.ctx), box);
  box->graph_attributes->box_width = 101;
  EXPECT_EQ(plexa_focus_node(nullptr, g.ctx), inside2);
  EXPECT_EQ(plexa_focus_node(box, g.ctx), inside2);
  // A folded subgraph has no members on show, so the search stops at the subgraph itself.
  box->graph_attributes->state = PLEXA_SUBGRAPH_FOLDED;
  EXPECT_EQ(plexa_focus_node(box, g.ctx), box);
  EXPECT_EQ(plexa_focus_node(g.node("small"), g.ctx), nullptr); // not a subgraph
}

TEST(Queries, ViewCenter) {
  loaded_graph g("graph: { node: { title: \"a\" } }");
  ASSERT_EQ(g.ok, 1);
  plexa_node *a = g.node("a");
  a->x_loc = 0;
  a->y_loc = 0;
  a->width = 20;
  a->height = 10;
  int x = -1, y = -1;
  // The node fits into the view, so the answer is its plain centre: 0 + 20 / 2 = 10 and 0 + 10 / 2
  // = 5.
  plexa_node_view_center(a, 0, 0, 100, 100, g.ctx, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 5);
  // Taller than the view, top to bottom: the upper part is shown.
  a->width = 50;
  a->height = 300;
  plexa_node_view_center(a, 0, 0, 100, 100, g.ctx, &x, &y);
  EXPECT_EQ(x, 25);
  EXPECT_EQ(y, 40);
  // Bottom to top: the lower part, which lies outside the view at (0, 0), so
  // the point moves to the centre of the visible part (ties to even).
  g.ctx->top_graph->orientation = PLEXA_ORIENT_BOTTOM_TO_TOP;
  plexa_node_view_center(a, 0, 0, 100, 100, g.ctx, &x, &y);
  // These fit a visible part that spans 0..49 across and 0..99 down: 24.5 rounds to the even 24,
  // and 49.5 to the even 50.
  EXPECT_EQ(x, 24);
  EXPECT_EQ(y, 50);
  // A view position below 0 skips that correction.
  plexa_node_view_center(a, -1, 0, 100, 100, g.ctx, &x, &y);
  // 300 - 40 = 260, the mirror image of the 40 found for top to bottom.
  EXPECT_EQ(y, 260);
}

TEST(Queries, MinHiddenEdgeClass) {
  loaded_graph g(R"(graph: { node: { title: "a" } node: { title: "b" } node: { title: "lone" }
    edge: { source: "a" target: "b" class: 3 } edge: { source: "b" target: "a" class: 2 }
    edge: { source: "a" target: "b" class: 1 } })");
  ASSERT_EQ(g.ok, 1);
  EXPECT_EQ(plexa_node_min_hidden_edge_class(g.node("a"), g.ctx), 0);
  // The answer 2 fits slots counted from class 1: slot 2 hides class 3 and slot 1 hides class 2,
  // while class 1 stays shown. The smallest hidden class at "a" is then 2. Incoming edges count
  // too, since the class 2 edge runs from "b" to "a".
  g.ctx->hidden_edge_classes[2] = 1;
  g.ctx->hidden_edge_classes[1] = 1;
  EXPECT_EQ(plexa_node_min_hidden_edge_class(g.node("a"), g.ctx), 2);
  // 0 stands for no hidden edge, here because the node has no edges.
  EXPECT_EQ(plexa_node_min_hidden_edge_class(g.node("lone"), g.ctx), 0);
}

} // namespace
