// The parser: the syntax tree of every kind of entry, attribute and value
// form, the single parse-error message, deep nesting and deprecated
// attributes.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "lib/gdl/reader_test_util.h"

namespace {

// Runs the parser over small texts and compares a printed form of the syntax tree, along with the
// messages in the order they were issued. Most tests go through parse, which uses a new context
// per call and returns plain strings, and entry_tree strips the enclosing graph so that a table
// can list one entry at a time. The parameterised suites cover syntax errors, deprecated
// attributes and value forms. Tests that need the context itself, such as the list stacks or
// parsing in several threads, call gdl_parse_buffer directly.
struct parse_result {
  int ok;
  std::string tree;
  std::vector<std::string> messages;
};

// Everything in the result is copied out before the local context goes away, so callers may keep
// it. On failure the tree stays empty, while the messages are collected either way, because a
// successful parse can warn too.
parse_result parse(const std::string &text, int encoding = PLEXA_ENCODING_UTF8,
                   const char *file = "f.gdl", int ignore_line_markers = 0) {
  // Has to come first: the messages read at the end must be those of this parse and not left over
  // from the previous one.
  plexa_test::reset_services();
  reader_test::context holder;
  holder.ctx->encoding = encoding;
  parse_result r;
  r.ok = gdl_parse_buffer(holder.ctx, file, text.data(), text.size(), ignore_line_markers);
  if (r.ok)
    r.tree = reader_test::tree_text(holder.ctx, holder.ctx->tree_root);
  r.messages = reader_test::message_texts();
  return r;
}

// The tree of the first entry of "graph: { <entry> }", without the graph.
std::string entry_tree(const std::string &entry) {
  const parse_result r = parse("graph: { " + entry + " }");
  EXPECT_TRUE(r.ok) << entry;
  // The first line of the printed tree is the graph. If nothing follows it, the entry left no
  // child and the result is empty.
  const size_t first = r.tree.find('\n');
  if (first == std::string::npos)
    return "";
  // Drop the graph's line and two spaces of indent.
  std::string out;
  size_t at = first + 1;
  while (at < r.tree.size()) {
    // Relies on every printed line ending in a newline, the last one included.
    const size_t end = r.tree.find('\n', at);
    // Skips two characters of indent and keeps the rest of the line. For "T_Co_graph 1\n
    // T_Co_node 1\n" at is 13 and end is 26, so 11 characters from position 15 are taken:
    // "T_Co_node 1".
    out += r.tree.substr(at + 2, end - at - 2) + "\n";
    at = end + 1;
  }
  return out;
}

const char kEveryEntry[] = R"(graph: {
  title: "top"
  xspace: 10 cedges: yes
  node.color: blue
  foldnode.label: "f"
  edge.thickness: 2
  foldedge.linestyle: dashed
  node: { title: "a" width: min 40
          decoration: { 10 -0 m 50% -0% l red fc fp } }
  node: { title: "b" loc: { x: 1 y: 2 } info2: "i" }
  edge: { source: "a" target: "b" label: "e" }
  nearedge: { sourcename: "a" targetname: "b" }
  leftnearedge: { class: 1 }
  rightnearedge: { class: 2 }
  bentnearedge: { class: 3 }
  leftbentnearedge: { class: 4 }
  rightbentnearedge: { class: 5 }
  backedge: { arrowstyle: solid }
  region: { sourcename: "a" "b" targetname: "b" range: 3 }
  tabstops: 8 16 32
  graph: { title: "in" }
}
)";

// Indent shows depth, the first number is the source line, and "-" ends a list. Node and edge
// attributes are siblings, but region attributes nest, each cell holding one attribute and the
// rest. Coordinates are shifted to keep the sign of zero: 10 becomes 1010 and -0 becomes -1000,
// while 50% becomes 51 and -0% becomes -1. "min 40" is 40 combined with 0x90000000, which prints
// as -1879048152.
const char kEveryEntryTree[] = R"(T_Co_graph 1
  T_Co_graph_attribute 2
    T_Co_title 2 "top"
  T_Co_graph_attribute 3
    T_Co_xspace 3 10
  T_Co_graph_attribute 3
    T_Co_cedges 3 294
  T_Co_node_defaults 4
    T_Co_color 4
      T_Co_blue 4
  T_Co_foldnode_defaults 5
    T_Co_label 5 "f"
  T_Co_edge_defaults 6
    T_Co_thickness 6 2
  T_Co_foldedge_defaults 7
    T_Co_linestyle 7
      T_Co_dashed 7
  T_Co_node 8
    T_Co_node_attribute 8
      T_Co_title 8 "a"
      T_Co_width 8 -1879048152
      T_Co_decoration 9
        T_Co_moveto 9
          T_Co_float 9 1010
          T_Co_float 9 -1000
        T_Co_lineto 9
          T_Co_float_percentage 9 51
          T_Co_float_percentage 9 -1
        T_Co_fill_color 9
          T_Co_red 9
        T_Co_fill_path 9
  T_Co_node 10
    T_Co_node_attribute 10
      T_Co_title 10 "b"
      T_Co_loc 10
        T_Co_integer 10 1
        T_Co_integer 10 2
      T_Co_info 10
        T_Co_integer 10 2
        T_Co_string 10 "i"
  T_Co_edge 11
    T_Co_edge_attribute 11
      T_Co_sourcename 11 "a"
      T_Co_targetname 11 "b"
      T_Co_label 11 "e"
  T_Co_near_edge 12
    T_Co_edge_attribute 12
      T_Co_sourcename 12 "a"
      T_Co_targetname 12 "b"
  T_Co_lnear_edge 13
    T_Co_edge_attribute 13
      T_Co_class 13 1
  T_Co_rnear_edge 14
    T_Co_edge_attribute 14
      T_Co_class 14 2
  T_Co_bent_near_edge 15
    T_Co_edge_attribute 15
      T_Co_class 15 3
  T_Co_lbent_near_edge 16
    T_Co_edge_attribute 16
      T_Co_class 16 4
  T_Co_rbent_near_edge 17
    T_Co_edge_attribute 17
      T_Co_class 17 5
  T_Co_back_edge 18
    T_Co_edge_attribute 18
      T_Co_arrowstyle 18
        T_Co_solid 18
  T_Co_region 19
    T_Co_region_attribute 19
      T_Co_startnodes 19
        T_Co_string_list 19
          T_Co_string 19 "a"
          T_Co_string_list 19
            T_Co_string 19 "b"
            -
      T_Co_region_attribute 19
        T_Co_endnodes 19
          T_Co_string_list 19
            T_Co_string 19 "b"
            -
        T_Co_region_attribute 19
          T_Co_pathlen 19
            T_Co_integer 19 3
          -
  T_Co_graph_attribute 20
    T_Co_tabstops 20
      T_Co_int_list 20
        T_Co_integer 20 8
        T_Co_int_list 20
          T_Co_integer 20 16
          T_Co_int_list 20
            T_Co_integer 20 32
            -
  T_Co_graph 21
    T_Co_graph 21
      T_Co_graph_attribute 21
        T_Co_title 21 "in"
)";

TEST(Parser, EveryKindOfEntry) {
  const parse_result r = parse(kEveryEntry);
  // Stops here on failure, since comparing against an empty tree would add a long and useless
  // difference.
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.tree, kEveryEntryTree);
  EXPECT_TRUE(r.messages.empty());
}

TEST(Parser, RootIsTheTopGraphAndTheListStacksAreEmpty) {
  plexa_test::reset_services();
  // The context is held here instead of going through parse, which would discard the stacks this
  // test looks at.
  reader_test::context holder;
  const std::string text = "graph: { graph: { title: \"in\" } node: { title: \"n\" } }";
  holder.ctx->encoding = PLEXA_ENCODING_UTF8;
  ASSERT_TRUE(gdl_parse_buffer(holder.ctx, "f.gdl", text.data(), text.size(), 0));
  const gdl_stree_node *root = holder.ctx->tree_root;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->constructor, T_Co_graph);
  // One child for the inner graph and one for the node.
  EXPECT_EQ(root->child_count, 2);
  // Lists are collected on these stacks while they are being read. An entry left behind would mean
  // that some list was opened and not taken off again, and it would still be there for a later
  // parse.
  EXPECT_EQ(plexa_vstreep_size(holder.ctx->list_stack), 0);
  EXPECT_EQ(plexa_vector_int_size(holder.ctx->list_counts), 0);
  EXPECT_EQ(holder.ctx->buffer, nullptr) << "the bytes are only borrowed";
}

// The same text in every encoding, with and without a byte-order mark.
TEST(Parser, EveryEncodingGivesTheSameTree) {
  const std::string text = "graph: { title: \"caf\xC3\xA9 \xF0\x9F\x98\x80\" }";
  const std::string expected = parse(text).tree;
  // Without this check a failed reference parse would give an empty string, and every other failed
  // parse would match it.
  ASSERT_FALSE(expected.empty());
  // Code points of the UTF-8 text.
  const std::vector<int> cps = {'g', 'r', 'a',  'p', 'h',     ':', ' ', '{', ' ',
                                't', 'i', 't',  'l', 'e',     ':', ' ', '"', 'c',
                                'a', 'f', 0xE9, ' ', 0x1F600, '"', ' ', '}'};
  // Writes the code points in the wanted encoding by hand, so the expected bytes do not depend on
  // any conversion routine of the library. The list above must spell the same text as the UTF-8
  // string.
  auto encode = [&](int encoding, bool mark) {
    std::string out;
    auto unit16 = [&](int u) {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      if (encoding == PLEXA_ENCODING_UTF16BE) {
        out += hi;
        out += lo;
      } else {
        out += lo;
        out += hi;
      }
    };
    std::vector<int> all = cps;
    // The mark is added as an ordinary code point, so it comes out in the byte order of the chosen
    // encoding without special handling.
    if (mark)
      all.insert(all.begin(), 0xFEFF);
    for (int cp : all) {
      if (encoding == PLEXA_ENCODING_UTF16BE || encoding == PLEXA_ENCODING_UTF16LE) {
        if (cp > 0xFFFF) {
          // Code points above 0xFFFF need a surrogate pair. For 0x1F600 the offset 0xF600 shifted
          // right by ten is 0x3D, giving 0xD83D.
          unit16(0xD800 | ((cp - 0x10000) >> 10));
          // Subtracting 0x10000 would not change the low ten bits, so they are taken from the code
          // point directly: 0x200 here, giving 0xDE00.
          unit16(0xDC00 | (cp & 0x3FF));
        } else {
          unit16(cp);
        }
      } else {
        for (int k = 0; k < 4; ++k) {
          // Big-endian starts with the top byte, shifts 24, 16, 8, 0; little-endian runs the other
          // way. 0xE9 becomes 00 00 00 E9 or E9 00 00 00.
          const int shift = encoding == PLEXA_ENCODING_UTF32BE ? 24 - 8 * k : 8 * k;
          out += static_cast<char>((cp >> shift) & 0xFF);
        }
      }
    }
    return out;
  };
  for (int encoding : {PLEXA_ENCODING_UTF16BE, PLEXA_ENCODING_UTF16LE, PLEXA_ENCODING_UTF32BE,
                       PLEXA_ENCODING_UTF32LE}) {
    for (bool mark : {false, true}) {
      const parse_result r = parse(encode(encoding, mark), encoding);
      EXPECT_TRUE(r.ok) << encoding;
      // The mark must neither appear in the title nor produce a message, so both variants are held
      // against the same tree.
      EXPECT_EQ(r.tree, expected) << encoding << " mark " << mark;
      EXPECT_TRUE(r.messages.empty());
    }
  }
  EXPECT_EQ(parse("\xEF\xBB\xBF" + text, PLEXA_ENCODING_UTF8).tree, expected);
  EXPECT_EQ(parse(text, PLEXA_ENCODING_AUTOMATIC).tree, expected);
  // Latin-1 has no code for the emoji, so this comparison uses a shorter text of its own.
  EXPECT_EQ(parse("graph: { title: \"caf\xE9 \" }", PLEXA_ENCODING_LATIN1).tree,
            parse("graph: { title: \"caf\xC3\xA9 \" }").tree);
}

TEST(Parser, NothingAfterTheTopGraphIsRead) {
  parse_result r = parse("graph: { title: \"a\" } trailing words");
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.messages.empty());
  // The character right behind the brace is decoded as look-ahead, nothing
  // after it.
  r = parse("graph: { title: \"a\" }x\xC0\x80");
  // The two bytes behind the x are not valid UTF-8, so a clean result shows that they were not
  // decoded.
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.messages.empty());
}

// --- Syntax errors ------------------------------------------------------------

struct error_case {
  // Becomes part of the test name through the generator below, so it must be unique and made of
  // letters, digits and underscores.
  const char *name;
  std::string text;
  // The complete list in order, each text led by the message level and the source line, as in
  // "3:2".
  std::vector<std::string> messages;
  // Placed last with a default, so that the cases which do not care about line markers can leave
  // it out.
  int ignore_line_markers = 0;
};

class ParseErrorTest : public ::testing::TestWithParam<error_case> {};

TEST_P(ParseErrorTest, ExactlyOneMessageAtTheLookahead) {
  const error_case &c = GetParam();
  const parse_result r = parse(c.text, PLEXA_ENCODING_UTF8, "f.gdl", c.ignore_line_markers);
  EXPECT_FALSE(r.ok);
  // Comparing whole vectors catches a missing message, an extra one and a wrong order alike.
  EXPECT_EQ(r.messages, c.messages);
}

const error_case kErrors[] = {
    {"empty_text", "", {"3:1 Parse error in file 'f.gdl' around line/column 1/0."}},
    {"graph_needs_an_entry",
     "graph: { }",
     {"3:1 Parse error in file 'f.gdl' around line/column 1/10."}},
    {"node_needs_an_attribute",
     "graph: { node: { } }",
     {"3:1 Parse error in file 'f.gdl' around line/column 1/18."}},
    {"wrong_value_form",
     "graph: {\n  title: 5 }",
     {"3:2 Parse error in file 'f.gdl' around line/column 2/10."}},
    {"end_of_input",
     "graph: {\n\ttitle: \"a\"",
     {"3:2 Parse error in file 'f.gdl' around line/column 2/18."}},
    {"text_before_the_graph",
     "title: \"a\" graph: { }",
     {"3:1 Parse error in file 'f.gdl' around line/column 1/1."}},
    {"unknown_word",
     "graph: { titel: \"a\" }",
     {"3:1 Parse error in file 'f.gdl' around line/column 1/14."}},
    {"minus_alone",
     "graph: { xspace: - }",
     {"3:1 Parse error in file 'f.gdl' around line/column 1/18."}},
    {"decoration_command_short_of_operands",
     "graph: { decoration: { 10 m } }",
     {"3:1 Parse error in file 'f.gdl' around line/column 1/27."}},
    {"error_inside_nested_graph",
     "graph: { graph: { graph: { x } } }",
     {"3:1 Parse error in file 'f.gdl' around line/column 1/30."}},
    {"illegal_character_then_parse_error",
     "graph: { xspace: 1; }",
     {"3:1 Illegal character U+003B.", "3:1 Parse error in file 'f.gdl' around line/column 1/19."}},
    {"warning_of_a_reduced_attribute_comes_first",
     "graph: { x: 5 ; }",
     {"1:1 Ignoring deprecated attribute 'x'. Feature no longer supported.",
      "3:1 Illegal character U+003B.", "3:1 Parse error in file 'f.gdl' around line/column 1/15."}},
    {"line_marker_names_another_file",
     "graph: {\n# 40 \"inc.gdl\"\n  title: 5 }",
     {"3:40 Parse error in file 'inc.gdl' (f.gdl) around line/column 40/10"}},
    {"line_markers_switched_off",
     "graph: {\n# 40 \"inc.gdl\"\n  title: 5 }",
     {"3:3 Parse error in file 'f.gdl' around line/column 3/10."},
     1},
    {"line_marker_back_to_the_main_file",
     "graph: {\n# 7 \"f.gdl\"\n  title: 5 }",
     {"3:7 Parse error in file 'f.gdl' around line/column 7/10."}},
};

// Names each test after its case, so a failure shows which text was parsed instead of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Texts, ParseErrorTest, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<error_case> &info) {
                           return std::string(info.param.name);
                         });

// --- Nesting ---------------------------------------------------------------------

std::string nested_graphs(int depth) {
  // Each graph opens on a line of its own, so the title ends up on line depth + 1. The closing
  // braces all follow on that same last line.
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += "graph: {\n";
  text += "title: \"deep\"";
  for (int i = 0; i < depth; ++i)
    text += " }";
  return text;
}

TEST(Parser, DeepNestingWithinTheStacksParses) {
  const parse_result r = parse(nested_graphs(2000));
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_NE(r.tree.find("T_Co_title 2001 \"deep\""), std::string::npos);
}

TEST(Parser, NestingBeyondTheStacksFailsWithOneFatalMessage) {
  // Together with the 2000 levels above, this brackets the limit without fixing it: the stacks may
  // change in size as long as they hold 2000 levels and refuse 3000.
  const parse_result r = parse(nested_graphs(3000));
  EXPECT_FALSE(r.ok);
  // Ends the test if there is no message, because the checks below index the first one.
  ASSERT_EQ(r.messages.size(), 1u);
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test. The line where the stacks run out is deliberately left open, as it depends on
  // their size.
  EXPECT_EQ(r.messages[0].rfind("3:", 0), 0u) << r.messages[0];
  EXPECT_NE(r.messages[0].find("Graph nested too deeply in file 'f.gdl' around line/column"),
            std::string::npos)
      << r.messages[0];
}

// --- Deprecated attributes -------------------------------------------------------

struct deprecated_case {
  const char *entry;
  // The text without its level and line, which the test puts in front.
  const char *message;
};

class DeprecatedTest : public ::testing::TestWithParam<deprecated_case> {};

TEST_P(DeprecatedTest, WarnedAndDropped) {
  const deprecated_case &c = GetParam();
  const parse_result r = parse(std::string("graph: {\n  ") + c.entry + "\n  title: \"t\" }");
  ASSERT_TRUE(r.ok) << c.entry;
  EXPECT_EQ(r.messages, std::vector<std::string>{std::string("1:2 ") + c.message});
  // The title is the graph's single child: the dropped attribute leaves no empty node or gap
  // behind.
  EXPECT_EQ(r.tree, "T_Co_graph 1\n  T_Co_graph_attribute 3\n    T_Co_title 3 \"t\"\n");
}

// The name in a message is not always the one written. Both amax and animmax are reported as
// 'amax', iconstyle as 'icon_style', and the node. and foldnode. prefixes are left out.
const deprecated_case kDeprecated[] = {
    {"amax: 5",
     "Ignoring deprecated attribute 'amax'. Animations can be configured in Plexa preferences."},
    {"animmax: 5",
     "Ignoring deprecated attribute 'amax'. Animations can be configured in Plexa preferences."},
    {"edges: yes", "Ignoring deprecated attribute 'edges'. Feature no longer supported."},
    {"fast_icons: no",
     "Ignoring deprecated attribute 'fast_icons'. Speed/quality tradeoff is no longer supported."},
    {"icon_colors: 32",
     "Ignoring deprecated attribute 'icon_colors'. Colortable allocation is no longer necessary."},
    {"nodes: 1", "Ignoring deprecated attribute 'nodes'. Feature no longer supported."},
    {"view: pfish", "Ignoring deprecated attribute 'view'. Fisheye views are no longer supported."},
    {"x: 1", "Ignoring deprecated attribute 'x'. Feature no longer supported."},
    {"xmax: 1", "Ignoring deprecated attribute 'xmax'. Feature no longer supported."},
    {"y: 1.5", "Ignoring deprecated attribute 'y'. Feature no longer supported."},
    {"ymax: 1", "Ignoring deprecated attribute 'ymax'. Feature no longer supported."},
    {"icon_height: 5", "Ignoring deprecated attribute 'icon_height'. Use decorations instead."},
    {"iconstyle: around", "Ignoring deprecated attribute 'icon_style'. Use decorations instead."},
    {"icon_width: 5", "Ignoring deprecated attribute 'icon_width'. Use decorations instead."},
    {"node.icon_height: 5",
     "Ignoring deprecated attribute 'icon_height'. Use decorations instead."},
    {"foldnode.iconstyle: top",
     "Ignoring deprecated attribute 'icon_style'. Use decorations instead."},
};

INSTANTIATE_TEST_SUITE_P(Attributes, DeprecatedTest, ::testing::ValuesIn(kDeprecated));

TEST(Parser, DeprecatedAttributeInANodeAddsNothingToItsList) {
  const parse_result r = parse("graph: { node: { icon_width: 3 title: \"n\" } }");
  ASSERT_TRUE(r.ok);
  // The dropped attribute came first in the node, so this also shows that a list can begin with an
  // entry that yields nothing.
  EXPECT_EQ(r.tree, "T_Co_graph 1\n  T_Co_node 1\n    T_Co_node_attribute 1\n"
                    "      T_Co_title 1 \"n\"\n");
  EXPECT_EQ(r.messages.size(), 1u);
  // A graph whose only entry is dropped has no children.
  EXPECT_EQ(parse("graph: { node.icon_height: 5 }").tree, "T_Co_graph 1\n");
}

// --- Attribute and value productions ---------------------------------------------

struct value_case {
  const char *entry;
  // The entry's own subtree, with the enclosing graph's line and indent already removed by
  // entry_tree.
  const char *tree;
};

class ValueTest : public ::testing::TestWithParam<value_case> {};

TEST_P(ValueTest, Tree) {
  const value_case &c = GetParam();
  // These cases are numbered and not named, so the entry is printed to identify the one that
  // failed.
  EXPECT_EQ(entry_tree(c.entry), c.tree) << c.entry;
}

// Colour entries pack to red * 65536 + green * 256 + blue, so 255 128 0 gives 16744448; each part
// keeps its low eight bits, so 300 counts as 44 and gives 2883584. Halves round to the even
// neighbour: 10.5 gives 10 and 11.5 gives 12. A size of 0 or of 16777216 (2^24) becomes -1.
// Decoration percentages are limited to 100 before the shift by one, so 300% gives 101 and -300%
// gives -101.
const value_case kValues[] = {
    {"cedges: 2", "T_Co_graph_attribute 1\n  T_Co_cedges 1 294\n"},
    {"cedges: 0", "T_Co_graph_attribute 1\n  T_Co_cedges 1 182\n"},
    {"cedges: -0", "T_Co_graph_attribute 1\n  T_Co_cedges 1 182\n"},
    {"topsort: yes", "T_Co_graph_attribute 1\n  T_Co_topsort 1\n    T_Co_yes 1\n"},
    {"height: min 40", "T_Co_graph_attribute 1\n  T_Co_height 1 -1879048152\n"},
    {"height: mod 40", "T_Co_graph_attribute 1\n  T_Co_height 1 -1610612696\n"},
    {"height: 0", "T_Co_graph_attribute 1\n  T_Co_height 1 -1\n"},
    {"height: mod 0", "T_Co_graph_attribute 1\n  T_Co_height 1 -1\n"},
    {"width: 16777216", "T_Co_graph_attribute 1\n  T_Co_width 1 -1\n"},
    {"width: 10.5", "T_Co_graph_attribute 1\n  T_Co_width 1 10\n"},
    {"width: 11.5", "T_Co_graph_attribute 1\n  T_Co_width 1 12\n"},
    {"colorentry 5: 255 128 0",
     "T_Co_graph_attribute 1\n  T_Co_colentry 1 16744448\n    T_Co_integer 1 5\n"},
    {"colorentry 5: 300 0 0",
     "T_Co_graph_attribute 1\n  T_Co_colentry 1 2883584\n    T_Co_integer 1 5\n"},
    {"colorentry[7]: #0000ff",
     "T_Co_graph_attribute 1\n  T_Co_colentry 1 255\n    T_Co_integer 1 7\n"},
    {"info 1: \"a\"",
     "T_Co_graph_attribute 1\n  T_Co_info 1\n    T_Co_integer 1 1\n    T_Co_string 1 \"a\"\n"},
    {"infoname[3]: \"a\"", "T_Co_graph_attribute 1\n  T_Co_infoname 1\n    T_Co_integer 1 3\n"
                           "    T_Co_string 1 \"a\"\n"},
    {"crossingphase2: no", "T_Co_graph_attribute 1\n  T_Co_crossing_phase 1\n"
                           "    T_Co_integer 1 2\n    T_Co_no 1\n"},
    {"useractioncmd1: \"ls\"", "T_Co_graph_attribute 1\n  T_Co_useractioncmd 1\n"
                               "    T_Co_integer 1 1\n    T_Co_string 1 \"ls\"\n"},
    {"decoration: { 10 -0 m 50% -0% l }",
     "T_Co_graph_attribute 1\n  T_Co_decoration 1\n    T_Co_moveto 1\n"
     "      T_Co_float 1 1010\n      T_Co_float 1 -1000\n    T_Co_lineto 1\n"
     "      T_Co_float_percentage 1 51\n      T_Co_float_percentage 1 -1\n"},
    {"graphdecoration: { 1.5 -2.5 300% -300% \"i.png\" ir }",
     "T_Co_graph_attribute 1\n  T_Co_graph_decoration 1\n    T_Co_icon_rect 1\n"
     "      T_Co_float 1 1001.5\n      T_Co_float 1 -1002.5\n"
     "      T_Co_float_percentage 1 101\n      T_Co_float_percentage 1 -101\n"
     "      T_Co_string 1 \"i.png\"\n"},
    {"decoration: { 3 fc #ff0000 sc dashed ss 2 sw csp }",
     "T_Co_graph_attribute 1\n  T_Co_decoration 1\n"
     "    T_Co_fill_color 1\n      T_Co_colindex 1\n        T_Co_integer 1 3\n"
     "    T_Co_stroke_color 1\n      T_Co_rgbvalue 1 16711680\n"
     "    T_Co_stroke_style 1\n      T_Co_dashed 1\n"
     "    T_Co_stroke_width 1\n      T_Co_integer 1 2\n"
     "    T_Co_close_stroke_path 1\n"},
    {"tabstops: 8 16 32",
     "T_Co_graph_attribute 1\n  T_Co_tabstops 1\n    T_Co_int_list 1\n      T_Co_integer 1 8\n"
     "      T_Co_int_list 1\n        T_Co_integer 1 16\n        T_Co_int_list 1\n"
     "          T_Co_integer 1 32\n          -\n"},
    {"scaling: maxspect", "T_Co_graph_attribute 1\n  T_Co_maxscaling 1\n"},
    {"scaling: 1.5", "T_Co_graph_attribute 1\n  T_Co_scaling 1 1.5\n"},
    {"gravity: 2", "T_Co_graph_attribute 1\n  T_Co_gravity 1 2\n"},
    {"orientation: rotate 90",
     "T_Co_graph_attribute 1\n  T_Co_orientation 1\n    T_Co_rotate 1 90\n"},
    {"status: boxed", "T_Co_graph_attribute 1\n  T_Co_status 1\n    T_Co_grey 1\n"},
    {"status: grey", "T_Co_graph_attribute 1\n  T_Co_status 1\n    T_Co_grey 1\n"},
    {"color: 3.6",
     "T_Co_graph_attribute 1\n  T_Co_color 1\n    T_Co_colindex 1\n      T_Co_integer 1 4\n"},
    {"color: #ff0000", "T_Co_graph_attribute 1\n  T_Co_color 1\n    T_Co_rgbvalue 1 16711680\n"},
    {"color: darkgray", "T_Co_graph_attribute 1\n  T_Co_color 1\n    T_Co_darkgrey 1\n"},
    {"node.borderstyle: solid",
     "T_Co_node_defaults 1\n  T_Co_borderstyle 1\n    T_Co_continuous 1\n"},
    {"edge.linestyle: continuous",
     "T_Co_edge_defaults 1\n  T_Co_linestyle 1\n    T_Co_continuous 1\n"},
    {"edge.arrowstyle: solid", "T_Co_edge_defaults 1\n  T_Co_arrowstyle 1\n    T_Co_solid 1\n"},
    {"nearedges: no", "T_Co_graph_attribute 1\n  T_Co_nonearedges 1\n"},
    {"nonearedges", "T_Co_graph_attribute 1\n  T_Co_nonearedges 1\n"},
    {"nearedges: yes", "T_Co_graph_attribute 1\n  T_Co_nearedges 1\n"},
    {"layoutalgorithm: dfs",
     "T_Co_graph_attribute 1\n  T_Co_layoutalgorithm 1\n    T_Co_depthfirst 1\n"},
    {"magnetic_field1: polar", "T_Co_graph_attribute 1\n  T_Co_magnetic_field 1\n"
                               "    T_Co_integer 1 1\n    T_Co_pol_mfield 1\n"},
    {"energetic attraction: 3", "T_Co_graph_attribute 1\n  T_Co_eattraction 1 3\n"},
    {"border x: 5", "T_Co_graph_attribute 1\n  T_Co_exborder 1 5\n"},
    {"level: maxlevel", "T_Co_graph_attribute 1\n  T_Co_maxlevel 1\n"},
    {"focus", "T_Co_graph_attribute 1\n  T_Co_focus 1\n"},
    {"textmode: left_justify",
     "T_Co_graph_attribute 1\n  T_Co_textmode 1\n    T_Co_align_left 1\n"},
    {"href: \"u\"", "T_Co_graph_attribute 1\n  T_Co_href 1 \"u\"\n"},
    {"region: { class: 1 2 status: black }",
     "T_Co_region 1\n  T_Co_region_attribute 1\n    T_Co_classlist 1\n      T_Co_int_list 1\n"
     "        T_Co_integer 1 1\n        T_Co_int_list 1\n          T_Co_integer 1 2\n"
     "          -\n    T_Co_region_attribute 1\n      T_Co_status 1\n        T_Co_black 1\n"
     "      -\n"},
};

// Several spellings in the table lead to one tree, for example boxed and grey, or "nearedges: no"
// and nonearedges. The word solid depends on its place: continuous for a line or border, but still
// solid for an arrow.
INSTANTIATE_TEST_SUITE_P(Attributes, ValueTest, ::testing::ValuesIn(kValues));

// Floating-point numbers where integers are wanted saturate at the 32-bit
// limits; an infinite number is reported as well.
TEST(Parser, FloatsAsIntegersSaturate) {
  parse_result r = parse("graph: { xspace: 1.0e20 yspace: -3e9 }");
  EXPECT_FALSE(r.ok) << "an exponent needs a point";
  r = parse("graph: { xspace: 1.0e20 yspace: -3.0e9 }");
  ASSERT_TRUE(r.ok);
  // Both values are finite but beyond 32 bits, so they are held at 2^31 - 1 and -2^31. This
  // happens without a message, as the check below confirms.
  EXPECT_NE(r.tree.find("T_Co_xspace 1 2147483647"), std::string::npos);
  EXPECT_NE(r.tree.find("T_Co_yspace 1 -2147483648"), std::string::npos);
  EXPECT_TRUE(r.messages.empty());
  // The borders themselves: half a unit above the maximum still gives the maximum, and the exact
  // minimum is passed through unchanged.
  r = parse("graph: { xspace: 2147483647.5 yspace: -2147483648.0 }");
  EXPECT_NE(r.tree.find("T_Co_xspace 1 2147483647"), std::string::npos);
  EXPECT_NE(r.tree.find("T_Co_yspace 1 -2147483648"), std::string::npos);
  // 1.0e999 exceeds the range of a double and is read as infinity. The two numbers stand on
  // separate lines so that each warning can be matched to its own.
  r = parse("graph: {\n xspace: 1.0e999\n yspace: -1.0e999 }");
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.tree.find("T_Co_xspace 2 2147483647"), std::string::npos);
  EXPECT_NE(r.tree.find("T_Co_yspace 3 -2147483648"), std::string::npos);
  EXPECT_EQ(r.messages, (std::vector<std::string>{
                            "2:2 Floating-point number out of range; 2147483647 used.",
                            "2:3 Floating-point number out of range; -2147483648 used."}));
}

TEST(Parser, SeveralContextsParseAtOnce) {
  // One text shared by all threads, which merely read it. Everything that parsing writes to has to
  // live in the context each round creates.
  const std::string text = kEveryEntry;
  std::vector<std::thread> threads;
  // Each thread writes to its own element, so no lock is needed. A thread that fails returns early
  // and leaves its 0 behind.
  std::vector<int> results(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop changes it while the threads run; the rest
    // is shared by reference and outlives them.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // The parse helper would not do here: it resets the recorded services for everybody, while
        // the other threads are still parsing. A new context per round also covers creating and
        // destroying contexts side by side.
        reader_test::context holder;
        holder.ctx->encoding = PLEXA_ENCODING_UTF8;
        if (!gdl_parse_buffer(holder.ctx, "f.gdl", text.data(), text.size(), 0))
          return;
        if (reader_test::tree_text(holder.ctx, holder.ctx->tree_root) != kEveryEntryTree)
          return;
      }
      results[t] = 1;
    });
  }
  // The results may be read only after every thread has finished, and a thread object must be
  // joined before it is destroyed.
  for (std::thread &t : threads)
    t.join();
  EXPECT_EQ(results, std::vector<int>(4, 1));
}

} // namespace
