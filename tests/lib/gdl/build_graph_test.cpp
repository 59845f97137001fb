// Graph building: the printed graph of every hand-written load fixture, the
// fatal errors of building, and what building leaves in the context beyond
// the printout (vectors, member lists, queues, templates, freed tree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_load_input.h"
#include "gdl/build_graph.h"
#include "layout/fold_requests.h"
#include "lib/gdl/load_fixture.h"

namespace {

using plexa_test::loaded_graph;

// --- the fixtures: plexa-cli load output against the expected text ---------------

std::string read_text(const std::string &path) {
  // Binary mode keeps the bytes as stored, which both the exact comparison of outputs and the fuzz
  // inputs rely on. A file that cannot be opened gives an empty string, not an error of its own,
  // so a missing expected text shows up as a mismatch with whatever the tool printed.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives the fixture names without folder and ending, so that callers can add .gdl or .out. A
// folder that cannot be opened gives an empty list, and it is up to the caller to notice that.
std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  const std::string dir = std::string(PLEXA_TEST_DATA_DIR) + "/fixtures/load";
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      // The size check comes first because size() - 4 is unsigned and would wrap around for
      // shorter names, making compare throw. For "a.gdl" the size is 5, the last four characters
      // start at index 1, and "a" is stored.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gdl") == 0)
        names.push_back(name.substr(0, name.size() - 4));
    }
    closedir(d);
  }
  // readdir promises no order. Sorting makes the tests visit the fixtures in the same order on
  // every machine.
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the tool from the test data folder, so that file names in messages
// are the same relative paths as in the expected output.
std::string run_load(const std::string &name, int *status) {
  // The tool starts only if cd succeeded. Its path is resolved after the change of folder, so a
  // relative path would be looked up from the test data folder. The fixture name stands outside
  // the quotes and must be a plain word to the shell.
  const std::string command = std::string("cd '") + PLEXA_TEST_DATA_DIR + "' && '" +
                              PLEXA_CLI_PATH + "' load fixtures/load/" + name + ".gdl";
  std::string out;
  // Only standard output comes through the pipe. What the tool writes to standard error is not
  // captured and takes no part in the comparison.
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  // Reads until fread gives 0, that is until the writing end is closed. Closing the pipe earlier
  // could end the tool by a signal in the middle of its output and falsify the status.
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  // pclose waits for the command and returns a wait status, not the exit code, so the code has to
  // be extracted. An abnormal end becomes -1, which matches neither of the two codes the fixtures
  // expect.
  int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

TEST(LoadFixtures, ToolPrintsTheExpectedGraph) {
  const std::vector<std::string> names = fixture_names();
  // Without this lower limit a wrong or empty data folder would pass, as the loop below would have
  // nothing to check.
  ASSERT_GE(names.size(), 10u);
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    int status = 0;
    const std::string out = run_load(name, &status);
    const std::string expected =
        read_text(std::string(PLEXA_TEST_DATA_DIR) + "/fixtures/load/" + name + ".out");
    // rfind with start position 0 can only match at index 0, so this is a prefix test. A name
    // beginning with "fatal_" must end with exit code 1, and a name with that text further inside
    // still expects 0. The output is compared in both cases, so fatal fixtures need an expected
    // text too.
    EXPECT_EQ(status, name.rfind("fatal_", 0) == 0 ? 1 : 0);
    EXPECT_EQ(out, expected);
  }
}

// The reader's fuzz corpus and the fixtures through the load fuzz target's
// code: every input loads or fails cleanly, in the normal and sanitizer builds.
TEST(LoadFixtures, FuzzInputsLoadOrFailCleanly) {
  std::vector<std::string> files;
  for (const char *sub : {"/fuzz/corpus", "/fixtures/load"}) {
    const std::string dir = std::string(PLEXA_TEST_DATA_DIR) + sub;
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        // Leaves out the entries "." and "..", hidden files and the expected outputs. Other
        // endings are accepted. Names shorter than four characters are taken without the
        // comparison, which keeps size() - 4 from wrapping around.
        if (name[0] != '.' && (name.size() < 4 || name.compare(name.size() - 4, 4, ".out") != 0))
          files.push_back(dir + "/" + name);
      }
      closedir(d);
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 10u);
  int built = 0;
  for (const std::string &file : files) {
    // Fixtures are plain texts: the selector byte 2 reads them as UTF-8.
    const bool fixture = file.find("/fixtures/") != std::string::npos;
    // Corpus files go in unchanged, so their own first byte acts as the selector. A fixture gets
    // one byte put in front; without it the first letter of its text would be taken for the
    // selector.
    const std::string bytes = (fixture ? std::string("\x02") : std::string()) + read_text(file);
    const int result =
        plexa_fuzz::load_input(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    EXPECT_TRUE(result == 0 || result == 1) << file;
    // The comparison adds 1 for an input that gave a graph and 0 for one that failed.
    built += result == 1;
  }
  // Failing is an allowed result for a single file, so a target that refused everything would pass
  // the loop. This minimum rules that out.
  EXPECT_GT(built, 5);
}

// --- fatal errors of building ------------------------------------------------------

struct fatal_case {
  const char *text;
  const char *message;
  // Counted from 1. Where a text has a line break before the offending part, the expected line is
  // 2, so reporting the start of the graph instead would be noticed. The "wrapped" case has no
  // break and expects 1.
  int line;
};

TEST(BuildGraph, EveryFatalErrorFailsTheLoadWithItsLine) {
  // Some errors appear in more than one form because they can be reached in different ways. Range
  // and target names of a region clash in either order, a graph title clashes with an earlier
  // graph as well as with an earlier node, and the class limit holds for edges, class names and
  // hidden classes alike.
  const fatal_case cases[] = {
      {"graph: { title: \"g\"\n node.title: \"x\" }", "Title is not allowed as default node attribute.", 2},
      {"graph: { graph: { title: \"s\"\n foldnode.color: red node: { title: \"a\" } } }",
       "Folding defaults are only allowed on top level of graph.", 2},
      {"graph: {\n foldnode.folding: 2 }", "Folding is not allowed as default foldnode attribute.", 2},
      {"graph: {\n foldnode.title: \"t\" }", "Title is not allowed as default foldnode attribute.", 2},
      {"graph: {\n node: { label: \"no title\" } }", "Missing title of a node.", 2},
      {"graph: { graph: { title: \"s\" node: { title: \"a\" } }\n graph: { title: \"s\" node: { title: \"b\" } } }",
       "Graph 's' is redefined.", 2},
      {"graph: { node: { title: \"s\" }\n graph: { title: \"s\" node: { title: \"b\" } } }",
       "Graph 's' is redefined.", 2},
      {"graph: { node: { title: \"a\" }\n edge.anchor: 2 }",
       "Anchorpoints are not allowed as default edge attribute.", 2},
      {"graph: { node: { title: \"a\" }\n edge.source: \"a\" }",
       "Source- or targetname are not allowed as default edge attribute.", 2},
      {"graph: { graph: { title: \"s\" node: { title: \"a\" }\n foldedge.color: red } }",
       "Default foldedge attributes are only allowed on top level of graph.", 2},
      {"graph: { node: { title: \"a\" }\n foldedge.rightanchor: 2 }",
       "Anchorpoints are not allowed as default foldedge attribute.", 2},
      {"graph: { node: { title: \"a\" }\n foldedge.targetname: \"a\" }",
       "Source- or targetname are not allowed as default foldedge attribute.", 2},
      {"graph: { node: { title: \"a\" }\n edge: { source: \"a\" } }", "Missing source or target of an edge.", 2},
      {"graph: { node: { title: \"a\" } region: { sourcename: \"a\" range: 2\n targetname: \"a\" } }",
       "A region cannot have range and targetnodes at the same time.", 2},
      {"graph: { node: { title: \"a\" } region: { sourcename: \"a\" targetname: \"a\"\n range: 2 } }",
       "A region cannot have range and targetnodes at the same time.", 2},
      {"graph: { node: { title: \"a\" } region: { sourcename: \"a\" class: 1\n 33 } }",
       "Can only fold up to edge class 32.", 2},
      {"graph: { node: { title: \"a\" } region: { sourcename: \"a\"\n status: white } }",
       "Illegal state of a region.", 2},
      {"graph: { node: { title: \"a\" } region: { sourcename: \"a\" status: wrapped } }",
       "Illegal state of a region.", 1},
      {"graph: { node: { title: \"a\" }\n region: { class: 1 } }", "Missing source of a region.", 2},
      {"graph: { node: { title: \"a\" }\n region: { sourcename: \"a\" \"a\" } }", "Missing source of a region.", 2},
      {"graph: { node: { title: \"a\" }\n edge: { source: \"a\" target: \"a\" class: 65536 } }",
       "Edge class 65536 is too large: only classes 1..65535 are allowed.", 2},
      {"graph: {\n classname 70000: \"x\" }",
       "Edge class 70000 is too large: only classes 1..65535 are allowed.", 2},
      {"graph: {\n hidden: 99999 }", "Edge class 99999 is too large: only classes 1..65535 are allowed.", 2},
  };
  for (const fatal_case &c : cases) {
    SCOPED_TRACE(c.text);
    // Each case gets its own load, because a fatal error ends the building of that graph.
    loaded_graph g(c.text);
    EXPECT_EQ(g.ok, 0);
    bool found = false;
    // The expected message is searched for among all messages, as others may stand beside it.
    // Level and line are checked only on the matching one.
    for (const plexa_test::message &m : g.messages())
      if (m.text == c.message) {
        found = true;
        EXPECT_EQ(m.level, 3);
        EXPECT_EQ(m.line, c.line);
      }
    EXPECT_TRUE(found) << g.all_messages();
  }
}

TEST(BuildGraph, LargestClassSizesTheClassTables) {
  // Classes count from 1 in the text and from 0 in the tables: class 7 is found at index 6, hidden
  // class 3 at index 2, and class 65535 at index 65534, the last one. The single edge with class
  // 65535 is enough to set the table size. One class more is fatal, as the error table above
  // shows.
  loaded_graph g("graph: { node: { title: \"a\" } edge: { source: \"a\" target: \"a\" class: 65535 }"
                 " classname 7: \"seven\" hidden: 3 }");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_EQ(g.ctx->class_count, 65535);
  ASSERT_NE(g.ctx->class_names, nullptr);
  EXPECT_STREQ(g.ctx->class_names[6], "seven");
  EXPECT_EQ(g.ctx->hidden_edge_classes[2], 1);
  EXPECT_EQ(g.ctx->hidden_edge_classes[65534], 0);
  EXPECT_EQ(g.ctx->class_dialog_flags[65534], 0);
}

// --- what building leaves in the context ---------------------------------------------

TEST(BuildGraph, EmptyTopGraphBuildsNothingAndGetsNoArtificialNode) {
  // A deprecated attribute is dropped by the parser: the graph has no entry.
  loaded_graph g("graph: { node.icon_height: 5 }");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_EQ(g.node_count(), 0);
  EXPECT_EQ(g.edge_count(), 0);
  // The class count is 1 even though no edge and no class was given.
  EXPECT_EQ(g.ctx->class_count, 1);
}

// After a successful build the context holds the graph alone. The pointers are set to null and not
// just freed, so later code can test them.
TEST(BuildGraph, FreesTheSyntaxTreeAndTitleMapAfterSuccess) {
  loaded_graph g("graph: { node: { title: \"a\" } }");
  ASSERT_EQ(g.ok, 1);
  EXPECT_EQ(g.ctx->tree_root, nullptr);
  EXPECT_EQ(g.ctx->tree_pool, nullptr);
  EXPECT_EQ(g.ctx->tree_children, nullptr);
  EXPECT_EQ(g.ctx->title_map, nullptr);
  EXPECT_EQ(g.ctx->relayout_all, 1);
  // A second load into the same context is refused, not run on freed state.
  EXPECT_EQ(plexa_load_buffer(g.ctx, "again.gdl", "graph: { node: { title: \"b\" } }", 32, 0), 0);
}

// The missing title is found while building, when the tree already exists. On this path the tree
// and the title map stay in the context, so non-null pointers here mean a load that did not
// finish.
TEST(BuildGraph, KeepsTheTreeWhenBuildingFails) {
  loaded_graph g("graph: { node: { label: \"x\" } }");
  ASSERT_EQ(g.ok, 0);
  EXPECT_NE(g.ctx->tree_root, nullptr);
  EXPECT_NE(g.ctx->title_map, nullptr);
}

TEST(BuildGraph, NearAndBackEdgesGoToTheirVectors) {
  // Edges are numbered in source order, 0 to 5, whatever their kind. The checks below use these
  // indices.
  loaded_graph g(R"(graph: { node: { title: "a" } node: { title: "b" }
    nearedge: { source: "a" target: "b" } rightnearedge: { source: "b" target: "a" }
    nearedge: { source: "a" target: "a" } bentnearedge: { source: "a" target: "b" }
    backedge: { source: "b" target: "a" } edge: { source: "a" target: "b" } })");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  // Four edges are written with a near keyword but only two are in the vector: the self loop and
  // the bent one are left out.
  ASSERT_EQ(plexa_vedge_tp_size(g.ctx->near_edges), 2);
  EXPECT_EQ(plexa_vedge_tp_get(g.ctx->near_edges, 0), g.edge(0));
  EXPECT_EQ(plexa_vedge_tp_get(g.ctx->near_edges, 1), g.edge(1));
  EXPECT_EQ(g.edge(1)->near_direction, 2u);
  EXPECT_EQ(g.edge(2)->is_near_edge, 0u); // the self loop stays an ordinary edge
  EXPECT_EQ(g.edge(3)->is_bent_near_edge, 1u);
  ASSERT_EQ(plexa_vedge_tp_size(g.ctx->back_edges), 1);
  EXPECT_EQ(plexa_vedge_tp_get(g.ctx->back_edges, 0), g.edge(4));
  // Edge lists of the ends: newest first.
  plexa_node *a = g.node("a");
  // Node "a" is the source of edges 0, 2, 3 and 5 and the target of edges 1, 2 and 4. The self
  // loop, edge 2, counts in both lists.
  EXPECT_EQ(a->edge_source_list_length, 4);
  EXPECT_EQ(a->edge_source_list, g.edge(5));
  EXPECT_EQ(a->edge_target_list_length, 3);
}

TEST(BuildGraph, NearEdgeChainSettlesOnTheLargestLevel) {
  // The 7 of "c" has to travel against the edge direction through "b" and "a" to the untitled
  // node. Visiting each edge once in source order would not do: a-b gives 1, b-c gives 7, and the
  // last edge gives 3, leaving "a" at 3.
  loaded_graph g(R"(graph: { node: { title: "a" level: 1 } node: { title: "b" }
    node: { title: "c" level: 7 } node: { title: "" level: 3 }
    nearedge: { source: "a" target: "b" } nearedge: { source: "b" target: "c" }
    nearedge: { source: "" target: "a" } })");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_EQ(g.node("a")->level, 7);
  EXPECT_EQ(g.node("b")->level, 7);
  EXPECT_EQ(g.node("c")->level, 7);
  EXPECT_EQ(g.node("")->level, 7);
  // Untitled (empty-titled) nodes are named "?".
  EXPECT_FALSE(g.messages_with("Level of target is ignored in nearedge connection ? a.").empty())
      << g.all_messages();
  // Messages about levels carry no source line, which shows as -1.
  for (const plexa_test::message &m : g.messages())
    EXPECT_EQ(m.line, -1);
}

TEST(BuildGraph, MembersInSourceOrderAndNestingDepth) {
  loaded_graph g(R"(graph: { node: { title: "top" }
    graph: { title: "s" node: { title: "a" } graph: { title: "t" node: { title: "b" } }
             node: { title: "c" } } })");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  plexa_node *s = g.subgraph("s");
  plexa_node *t = g.subgraph("t");
  ASSERT_TRUE(s && t);
  // The nested graph "t" appears in the list through its own node, between its neighbours in the
  // source. Its content "b" is missing here because it belongs to "t" alone.
  std::vector<std::string> titles;
  for (plexa_node_list *c = s->graph_attributes->members; c; c = c->next)
    titles.push_back(c->node->node_attributes->title);
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "t", "c"}));
  // root is the directly enclosing subgraph, not the outermost one, and is null for what stands at
  // top level.
  EXPECT_EQ(t->root, s);
  EXPECT_EQ(g.node("b")->root, t);
  EXPECT_EQ(g.node("top")->root, nullptr);
  EXPECT_EQ(s->graph_attributes->nesting_depth, 1);
  EXPECT_EQ(t->graph_attributes->nesting_depth, 2);
  // The maximum is one more than the depth of the deepest subgraph, which is 2 for "t".
  EXPECT_EQ(g.ctx->max_nesting_depth, 3);
}

TEST(BuildGraph, RequestsQueuedFromStatesAndStateBytesCleared) {
  loaded_graph g(R"(graph: { graph: { title: "f" status: folded node: { title: "a" } }
    graph: { title: "b" status: boxed node: { title: "b1" } }
    graph: { title: "c" status: clustered node: { title: "c1" } } })");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  // A size of 1 also shows that the boxed and clustered graphs did not end up in the fold queue.
  ASSERT_EQ(plexa_vnode_tp_size(g.ctx->fold_requests), 1);
  EXPECT_EQ(plexa_vnode_tp_get(g.ctx->fold_requests, 0), g.subgraph("f"));
  EXPECT_EQ(plexa_vnode_tp_get(g.ctx->box_requests, 0), g.subgraph("b"));
  EXPECT_EQ(plexa_vnode_tp_get(g.ctx->cluster_requests, 0), g.subgraph("c"));
  // Once queued, the request lives in the queue only; the state in the record is back to 0.
  EXPECT_EQ(g.subgraph("f")->graph_attributes->state, 0u);
  EXPECT_EQ(g.subgraph("f")->graph_attributes->consistent, 0u);
}

TEST(BuildGraph, DefaultsOwnTheirHtmlRecords) {
  // The default inside "s" holds only up to the end of "s": "c" gets it, while "e", which follows
  // the subgraph, gets the outer default again.
  loaded_graph g(R"(graph: { node.href: "http://d" node: { title: "a" href: "http://a" }
    node: { title: "b" } graph: { title: "s" node.href: "http://s" node: { title: "c" } }
    node: { title: "e" } })");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_STREQ(g.node("a")->html_attributes->href, "http://a");
  EXPECT_STREQ(g.node("b")->html_attributes->href, "http://d");
  EXPECT_STREQ(g.node("c")->html_attributes->href, "http://s");
  EXPECT_STREQ(g.node("e")->html_attributes->href, "http://d");
  // Equal texts but separate records, so changing the record of one node cannot show in another.
  EXPECT_NE(g.node("b")->html_attributes, g.node("e")->html_attributes);
}

TEST(BuildGraph, FoldTemplatesTakeTopLevelFoldDefaults) {
  loaded_graph g(R"(graph: { foldnode.color: red foldnode.textcolor: blue foldnode.bordercolor: green
    foldedge.color: yellow foldedge.textcolor: cyan node: { title: "a" } })");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_EQ(g.ctx->foldnode.color, PLEXA_RED);
  EXPECT_EQ(g.ctx->foldnode.text_color, PLEXA_BLUE);
  EXPECT_EQ(g.ctx->foldnode.border_color, PLEXA_GREEN);
  // This flag tells a border colour given in the text apart from a preset value.
  EXPECT_EQ(g.ctx->foldnode_border_color_given, 1);
  EXPECT_EQ(g.ctx->foldedge.color, PLEXA_YELLOW);
  EXPECT_EQ(g.ctx->foldedge.label_color, PLEXA_CYAN);
  // No arrow colour is given in the text, so the arrow takes over the colour of the edge.
  EXPECT_EQ(g.ctx->foldedge.arrow_color[0], PLEXA_YELLOW);
  EXPECT_EQ(g.ctx->foldedge.edge_class, -1); // unset fields stay unset
  EXPECT_STREQ(g.ctx->foldedge.label, "...");
}

TEST(BuildGraph, RedefinedNodeBecomesAnErrorNodeAndTheLaterOneIsDropped) {
  // Unlike the clash of a graph title, a repeated node title is not fatal. Three definitions leave
  // one node and one message, so the third is dropped without a further report.
  loaded_graph g(R"(graph: { node: { title: "a" label: "first" } node: { title: "a" label: "second" }
    node: { title: "a" } edge: { source: "a" target: "a" } })");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_EQ(g.node_count(), 1);
  EXPECT_EQ(g.node("a")->error_node, 1u);
  EXPECT_EQ(g.messages_with("Node 'a' is redefined. Creating an artificial error node.").size(), 1u);
}

TEST(BuildGraph, HtmlValueLength) {
  // The length runs up to the first semicolon or the end of the text, so "ab;c" gives 2 and a
  // leading semicolon gives 0.
  EXPECT_EQ(gdl_html_value_length(""), 0);
  EXPECT_EQ(gdl_html_value_length("abc"), 3);
  EXPECT_EQ(gdl_html_value_length("ab;c"), 2);
  EXPECT_EQ(gdl_html_value_length(";"), 0);
}

} // namespace
