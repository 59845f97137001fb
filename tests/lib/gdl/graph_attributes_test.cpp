// Graph attributes: GDL snippets against the layout settings, flags and
// document-wide values they set, with their warnings and fatal errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdl/graph_attributes.h"
#include "lib/gdl/load_fixture.h"

namespace {

using plexa_test::loaded_graph;

std::string top(const std::string &attributes) {
  return "graph: { title: \"g\" node: { title: \"n\" }\n" + attributes + " }";
}

std::string nested(const std::string &attributes) {
  return "graph: { title: \"g\" graph: { title: \"s\" node: { title: \"n\" }\n" + attributes +
         " } }";
}

// A snippet, the field it should change and the value expected there. The field is read through a
// function returning double, so integer, flag and float settings fit into one table.
struct setting_case {
  const char *attributes;
  std::function<double(const plexa_graph_attrib *)> field;
  // Rows for float fields are written with an f suffix because the comparison is exact: 0.55f
  // widened to double is not the same number as 0.55.
  double expected;
};

TEST(GraphAttributes, LayoutSettingsAndFlags) {
  using G = const plexa_graph_attrib *;
  // Rows that test several flags pack them into decimal digits: 110 means port sharing and inport
  // sharing on, outport sharing off. Switching one side on also switches the general flag on, and
  // switching both sides off clears it, hence the 0. Spline factors are percentages held between
  // 0.01 and 1, so 55 gives 0.55 and 250 gives 1. An unsupported rotation resets the orientation
  // to 0 even after left_to_right.
  const setting_case cases[] = {
      {"orientation: rotate 90", [](G g) { return g->orientation; }, 4},
      {"orientation: rotate 270", [](G g) { return g->orientation; }, 3},
      {"orientation: rotate 180", [](G g) { return g->orientation; }, 5},
      {"orientation: rotate 360", [](G g) { return g->orientation; }, 0},
      {"orientation: left_to_right orientation: rotate 45", [](G g) { return g->orientation; }, 0},
      {"orientation: bottom_to_top", [](G g) { return g->orientation; }, 1},
      {"splinefactor: 0", [](G g) { return g->splinefactor; }, 0.01f},
      {"splinefactor: 250", [](G g) { return g->splinefactor; }, 1.0f},
      {"splinefactor: 55", [](G g) { return g->splinefactor; }, 0.55f},
      {"layoutsplinefactor: -10", [](G g) { return g->splinefactor; }, 0.01f},
      {"manhattanroundness: -3", [](G g) { return g->manhattan_roundness; }, 5},
      {"manhattenroundness: 0", [](G g) { return g->manhattan_roundness; }, 1},
      {"manhattanroundness: 99", [](G g) { return g->manhattan_roundness; }, 32},
      {"crossingphase2: no", [](G g) { return g->crossing_phase2; }, 1},
      {"crossingphase3: no", [](G g) { return g->crossing_phase2; }, 0},
      {"fastcrossingphase2: yes", [](G g) { return g->fast_crossing_phase2; }, 1},
      {"fastcrossingphase1: yes", [](G g) { return g->fast_crossing_phase2; }, 0},
      {"portsharing: no inportsharing: yes", [](G g) { return g->port_sharing * 100 + g->inport_sharing * 10 + g->outport_sharing; }, 110},
      {"outportsharing: yes inportsharing: no", [](G g) { return g->port_sharing * 100 + g->inport_sharing * 10 + g->outport_sharing; }, 101},
      {"portsharing: yes outportsharing: no inportsharing: no", [](G g) { return g->port_sharing * 100 + g->inport_sharing * 10 + g->outport_sharing; }, 0},
      {"portsharing: yes", [](G g) { return g->port_sharing * 100 + g->inport_sharing * 10 + g->outport_sharing; }, 111},
      {"smanhattanedges: yes", [](G g) { return g->manhattan * 10 + g->s_manhattan; }, 11},
      {"directionalsmanhattanedges: yes", [](G g) { return g->manhattan * 10 + g->directional_s_manhattan; }, 11},
      {"manhattanedges: yes smanhattanedges: no", [](G g) { return g->manhattan * 10 + g->s_manhattan; }, 10},
      {"nearedges: no", [](G g) { return g->near_edges; }, 0},
      {"nonearedges nearedges: yes", [](G g) { return g->near_edges; }, 1},
      {"topsort: yes", [](G g) { return g->topsort_pre_sorting; }, 1},
      {"finetuning: 0", [](G g) { return g->fine_tuning; }, 0},
      {"ignoresingles: 1", [](G g) { return g->hide_singles; }, 1},
      {"layoutalgorithm: barycenter", [](G g) { return g->layoutalgorithm; }, 0},
      {"layoutalgorithm: depthfirstsearch", [](G g) { return g->layoutalgorithm; }, 2},
      {"layoutalgorithm: maxdegree", [](G g) { return g->layoutalgorithm; }, 3},
      {"layoutalgorithm: maxindegree", [](G g) { return g->layoutalgorithm; }, 4},
      {"layoutalgorithm: maxoutdegree", [](G g) { return g->layoutalgorithm; }, 5},
      {"layoutalgorithm: mindepth", [](G g) { return g->layoutalgorithm; }, 7},
      {"layoutalgorithm: mindegree", [](G g) { return g->layoutalgorithm; }, 8},
      {"layoutalgorithm: minindegree", [](G g) { return g->layoutalgorithm; }, 9},
      {"layoutalgorithm: minoutdegree", [](G g) { return g->layoutalgorithm; }, 10},
      {"layoutalgorithm: maxdepth", [](G g) { return g->layoutalgorithm; }, 12},
      {"layoutalgorithm: tree layoutalgorithm: normal", [](G g) { return g->layoutalgorithm; }, 0},
      {"treefactor: 0.25", [](G g) { return g->treefactor; }, 0.25},
      {"yraster: -4", [](G g) { return g->yraster; }, -4},
  };
  // Every snippet is loaded twice, at top level and in a subgraph, and must give the same value in
  // the attributes of the graph where it stands.
  for (const setting_case &c : cases) {
    SCOPED_TRACE(c.attributes);
    loaded_graph t(top(c.attributes));
    ASSERT_EQ(t.ok, 1) << t.all_messages();
    EXPECT_EQ(c.field(t.ctx->top_graph), c.expected);
    loaded_graph s(nested(c.attributes));
    ASSERT_EQ(s.ok, 1) << s.all_messages();
    EXPECT_EQ(c.field(s.subgraph("s")->graph_attributes), c.expected);
  }
}

TEST(GraphAttributes, RotationWarningNamesTheDegreesOnTheValuesLine) {
  loaded_graph g("graph: { node: { title: \"n\" } orientation:\n rotate 45 }");
  ASSERT_EQ(g.ok, 1);
  ASSERT_EQ(g.messages().size(), 1u);
  EXPECT_EQ(g.messages()[0].text, "Unsupported Rotation of 45 degrees. Reverting to TOP_TO_BOTTOM.");
  EXPECT_EQ(g.messages()[0].line, 2);
  EXPECT_EQ(g.messages()[0].level, 1);
  // A single degree takes the singular in the text.
  loaded_graph one(top("orientation: rotate 1"));
  EXPECT_TRUE(one.has_message(1, "Unsupported Rotation of 1 degree. Reverting to TOP_TO_BOTTOM."));
}

// A subgraph starts with the settings its parent has at that point of the text. "before" keeps the
// default xspace of 20 because 33 is set after it, and "after" inherits the 33. Its own yspace of
// 44 doesn't travel back to the top, which stays at 70. Attraction belongs to the whole document,
// so it lands in the context even from a subgraph.
TEST(GraphAttributes, SettingsInASubgraphStayInIt) {
  loaded_graph g("graph: { graph: { title: \"before\" node: { title: \"a\" } } xspace: 33\n"
                 " graph: { title: \"after\" node: { title: \"b\" } yspace: 44 attraction: 5 } }");
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_EQ(g.ctx->top_graph->xspace, 33);
  EXPECT_EQ(g.ctx->top_graph->yspace, 70);
  EXPECT_EQ(g.subgraph("before")->graph_attributes->xspace, 20);
  EXPECT_EQ(g.subgraph("after")->graph_attributes->xspace, 33);
  EXPECT_EQ(g.subgraph("after")->graph_attributes->yspace, 44);
  EXPECT_EQ(g.ctx->attraction, 5);
  EXPECT_TRUE(g.messages().empty()) << g.all_messages();
}

TEST(GraphAttributes, ColorEntries) {
  // Uses both notations; #0a0b0c replaces the first definition of entry 40 with (10, 11, 12).
  loaded_graph g(top("colorentry 5: 1 2 3 colorentry 40: 10 20 30 colorentry 40: #0a0b0c"));
  ASSERT_EQ(g.ok, 1);
  EXPECT_EQ(g.ctx->palette[5], plexa_color_rgb(1, 2, 3));
  EXPECT_EQ(g.ctx->palette[40], plexa_color_rgb(10, 11, 12));
  EXPECT_EQ(g.ctx->palette_defined[40], 1);
  // Redefining a named colour is silent; a defined entry above 31 warns.
  ASSERT_EQ(g.messages().size(), 1u);
  EXPECT_EQ(g.messages()[0].text, "Color entry 40 is redefined.");
  // 253 is the last entry that may be defined, so 254 is fatal and the load fails.
  loaded_graph high(top("colorentry 254: 1 2 3"));
  EXPECT_EQ(high.ok, 0);
  EXPECT_TRUE(high.has_message(3, "Only color entries 0..253 are allowed."));
  // In a subgraph the entry only draws a warning and still takes effect in the shared palette.
  loaded_graph in_sub(nested("colorentry 50: 1 1 1"));
  EXPECT_EQ(in_sub.ok, 1);
  EXPECT_TRUE(in_sub.has_message(1, "Color entries should be defined on top-level of graph."));
  EXPECT_EQ(in_sub.ctx->palette[50], plexa_color_rgb(1, 1, 1));
}

TEST(GraphAttributes, TabStops) {
  {
    // Positions have to increase: 40 after 50 is dropped with a message, and 60 is then compared
    // with 50 and kept.
    loaded_graph g(top("tabstops: 50 40 60"));
    ASSERT_EQ(g.ok, 1);
    ASSERT_NE(g.ctx->tab_stops, nullptr);
    ASSERT_EQ(plexa_vector_int_size(g.ctx->tab_stops), 2);
    EXPECT_EQ(plexa_vector_int_get(g.ctx->tab_stops, 0), 50);
    EXPECT_EQ(plexa_vector_int_get(g.ctx->tab_stops, 1), 60);
    ASSERT_EQ(g.messages().size(), 1u);
    EXPECT_EQ(g.messages()[0].text, "Ignoring illegal tabstop position '40'");
  }
  {
    // A stop has to be above 0. As nothing valid remains no list is created, and a second message
    // says so.
    loaded_graph g(top("tabstops: 0"));
    ASSERT_EQ(g.ok, 1);
    EXPECT_EQ(g.ctx->tab_stops, nullptr);
    ASSERT_EQ(g.messages().size(), 2u);
    EXPECT_EQ(g.messages()[0].text, "Ignoring illegal tabstop position '0'");
    EXPECT_EQ(g.messages()[1].text, "No valid tabstop positions defined.");
  }
  {
    // A second definition replaces the first list instead of extending it, so 4 is accepted
    // although it is smaller than 16.
    loaded_graph g(top("tabstops: 8 16 tabstops: 4"));
    ASSERT_EQ(g.ok, 1);
    EXPECT_TRUE(g.has_message(1, "Redefinition of tabstop positions."));
    ASSERT_EQ(plexa_vector_int_size(g.ctx->tab_stops), 1);
    EXPECT_EQ(plexa_vector_int_get(g.ctx->tab_stops, 0), 4);
  }
}

// These values exist once per document. At top level each snippet loads silently; in a subgraph it
// still loads, and the rows with a text must produce exactly that one warning.
TEST(GraphAttributes, GlobalSettingsWarnOnlyWhereSpecifiedInSubgraphs) {
  struct {
    const char *attribute;
    const char *warning; // NULL: no message
  } cases[] = {
      {"attraction: 3", nullptr},
      {"gravity: 0.5", nullptr},
      {"magneticfield 1: polar", nullptr},
      {"arrowmode: fixed", "Arrow modes are global and should be defined on top-level of graph."},
      {"cedges: yes", "Centered edges is a global flag and should be defined on top-level of graph."},
      {"scaling: maxspect", "Scaling maxspect is global and should be defined on top-level of graph."},
      {"hidden: 1", "Visibility of edge-classes is global and should be defined on top-level of graph."},
      {"classname 1: \"c\"", "Names for edge-classes are global and should be defined on top-level of graph."},
      {"infoname 2: \"i\"", "Names for info-fields are global and should be defined on top-level of graph."},
      {"useractionname 4: \"u\"", "Names for user-actions are global and should be defined on top-level of graph."},
      {"tabstops: 5", "Tabstops should be defined on top-level of graph."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.attribute);
    loaded_graph t(top(c.attribute));
    ASSERT_EQ(t.ok, 1) << t.all_messages();
    EXPECT_TRUE(t.messages().empty()) << t.all_messages();
    loaded_graph s(nested(c.attribute));
    ASSERT_EQ(s.ok, 1) << s.all_messages();
    if (c.warning) {
      // The exact count matters as well: a second message, even a harmless one, fails the row.
      ASSERT_EQ(s.messages().size(), 1u) << s.all_messages();
      EXPECT_EQ(s.messages()[0].text, c.warning);
      EXPECT_EQ(s.messages()[0].level, 1);
      EXPECT_EQ(s.messages()[0].line, 2);
    } else {
      EXPECT_TRUE(s.messages().empty()) << s.all_messages();
    }
  }
}

TEST(GraphAttributes, TopLevelOnlyAttributes) {
  // Mixes attributes that are stored with some that a top-level graph accepts and drops: label and
  // shape cause neither an effect nor a message.
  loaded_graph g(top("title: \"T\" color: red width: 300 height: min 20 shrink: -2 stretch: 4 "
                     "useractioncmd 3: \"cmd\" label: \"ignored\" shape: circle "
                     "graphdecoration: { fillpath }"));
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_STREQ(g.ctx->graph_title, "T");
  EXPECT_EQ(g.ctx->graph_color, PLEXA_RED);
  EXPECT_EQ(g.ctx->graph_width_attr, 300);
  // The "min" form isn't stored as a fixed height, unlike the plain width of 300, so the field
  // reads -1.
  EXPECT_EQ(g.ctx->graph_height_attr, -1);
  // A shrink factor below 1 is raised to 1, here from -2.
  EXPECT_EQ(g.ctx->scale_shrink, 1);
  EXPECT_EQ(g.ctx->scale_stretch, 4);
  // Commands are numbered from 1 in the text and from 0 in the array, so command 3 is in slot 2.
  EXPECT_STREQ(g.ctx->action_commands[2], "cmd");
  EXPECT_EQ(plexa_vdecocmd_size(g.ctx->decorations), 0);
  EXPECT_TRUE(g.messages().empty()) << g.all_messages();
}

// Loading doesn't fold or box anything itself. The state attribute only puts the subgraph into one
// of four request queues, which the test searches.
TEST(GraphAttributes, SubgraphStates) {
  struct {
    const char *attribute;
    const char *queue; // the request graph building queued, NULL none
  } cases[] = {{"status: white", nullptr}, {"status: grey", "box"},     {"state: boxed", "box"},
               {"status: black", "fold"},  {"status: folded", "fold"}, {"status: wrapped", "wrap"},
               {"status: clustered", "cluster"}, {"status: exclusive", "box"},
               {"folding: 1", "fold"},     {"folding: 0", nullptr},     {"status: boxed folding: 0", "box"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.attribute);
    loaded_graph g(nested(c.attribute));
    ASSERT_EQ(g.ok, 1) << g.all_messages();
    plexa_node *s = g.subgraph("s");
    // The search returns an index, so a negative result means that the subgraph isn't in that
    // queue.
    auto queued = [&](plexa_vnode_tp_t *q) { return plexa_vnode_tp_find(q, 0, s) >= 0; };
    // Names the first queue that holds the subgraph, or stays null if none does. In "status: boxed
    // folding: 0" the later folding: 0 adds no request and leaves the box request in place.
    const char *found = queued(g.ctx->fold_requests)      ? "fold"
                        : queued(g.ctx->box_requests)     ? "box"
                        : queued(g.ctx->wrap_requests)    ? "wrap"
                        : queued(g.ctx->cluster_requests) ? "cluster"
                                                          : nullptr;
    EXPECT_STREQ(found, c.queue);
    // The state remains 0 even where a request is waiting.
    EXPECT_EQ(s->graph_attributes->state, 0u);
    // "exclusive" queues a box request like "boxed", but it also makes the subgraph the focus;
    // none of the other snippets may do so.
    EXPECT_EQ(g.ctx->focus_subgraph, std::string(c.attribute) == "status: exclusive" ? s : nullptr);
  }
  // The top-level graph can't be folded, so both attributes are ignored with a warning and the
  // load succeeds.
  loaded_graph t(top("status: folded folding: 3"));
  ASSERT_EQ(t.ok, 1);
  EXPECT_TRUE(t.has_message(1, "Ignoring attribute 'state/status' at top level of graph."));
  EXPECT_TRUE(t.has_message(1, "Ignoring attribute 'folding' at top level of graph."));
}

// A subgraph is represented by a node of its own, and attributes such as label, colours and width
// are stored there just as for an ordinary node. Info fields are numbered from 1, so info2 is
// found at index 1.
TEST(GraphAttributes, NodeAttributesOfASubgraphActOnItsSummaryNode) {
  loaded_graph g(nested("label: \"L\" color: red bordercolor: green textcolor: blue width: 50 "
                        "href: \"http://s\" decoration: { fillpath } info2: \"i\""));
  ASSERT_EQ(g.ok, 1) << g.all_messages();
  const plexa_node *s = g.subgraph("s");
  EXPECT_STREQ(s->node_attributes->label, "L");
  EXPECT_EQ(s->color, PLEXA_RED);
  EXPECT_EQ(s->border_color, PLEXA_GREEN);
  EXPECT_EQ(s->text_color, PLEXA_BLUE);
  EXPECT_EQ(s->width, 50);
  EXPECT_STREQ(s->html_attributes->href, "http://s");
  EXPECT_EQ(s->node_attributes->decoration, 0);
  EXPECT_STREQ(s->node_attributes->info[1], "i");
  // "graphdecoration" is kept with the graph attributes, whereas "decoration" above went to the
  // node attributes of the same subgraph.
  loaded_graph deco(nested("graphdecoration: { fillpath }"));
  EXPECT_EQ(deco.subgraph("s")->graph_attributes->decoration, 0);
}

// Unlike the warnings above, these end the load. Most concern numbers outside their range, which
// starts at 1, so 0 is refused for classes, magnetic forces and user actions alike.
TEST(GraphAttributes, FatalErrors) {
  struct {
    std::string text;
    const char *message;
  } cases[] = {
      {top("href: \"x\""), "Attribute 'T_Co_href' is currently not implemented for toplevel graph."},
      {top("decoration: { fillpath }"), "Attribute 'T_Co_decoration' is currently not implemented for toplevel graph."},
      {top("invisible: yes"), "Only leafnodes can be made invisible."},
      {nested("invisible: no"), "Only leafnodes can be made invisible."},
      {top("magneticfield 3: polar"), "Only magnetic fields 1 and 2 are allowed."},
      {nested("magneticforce 0: 4"), "Only magnetic forces 1 and 2 are allowed."},
      {top("hidden: 0"), "Only classes 1..1 are defined."},
      {top("classname 0: \"x\""), "Only classes 1..1 are defined."},
      {top("infoname 4: \"x\""), "Only infoname 1..3 allowed."},
      {top("useractionname 5: \"x\""), "Only useractionname 1..4 allowed."},
      {top("useractioncmd 0: \"x\""), "Only useractionname 1..4 allowed."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    loaded_graph g(c.text);
    EXPECT_EQ(g.ok, 0);
    ASSERT_FALSE(g.messages().empty());
    // The last message is checked because the fatal error ends the load, while a warning may have
    // been reported before it.
    EXPECT_EQ(g.messages().back().text, c.message);
    EXPECT_EQ(g.messages().back().level, 3);
    EXPECT_EQ(g.messages().back().line, 2);
  }
}

} // namespace
