// Edge rendering through the output: arrowheads, label boxes, anchor legs,
// and every polyline chain of the fixtures drawn through the points the
// layout gives for it.

#include "render_fixture.h"
#include "support/run_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using render_test::graph;
using render_test::on_records;
using render_test::recorded;
using render_test::records;

// Draws one vertical edge from (10, 20) to (10, 100) in each style. Index 0 of the arrow fields
// belongs to the head at the edge's end.
TEST(RenderEdges, ArrowheadStylesAtTheEnd) {
  for (int style : {PLEXA_ARROW_SOLID, PLEXA_ARROW_LINE, PLEXA_ARROW_NONE}) {
    on_records t;
    plexa_node *a = t.r.node(0, 0, 20, 20), *b = t.r.node(0, 100, 20, 20);
    // The fixture hangs the edge on a's successors and b's predecessors, so rendering the edges of
    // a is enough to draw it.
    plexa_edge *e = t.r.edge(a, b, 10, 20, 10, 100);
    e->arrow_style[0] = style;
    e->arrow_size[0] = 10;
    e->arrow_color[0] = PLEXA_RED;
    render_node_edges(t.st, a, &t.r.graph, t.r.ctx.get(), 1);
    // The line stops at the base of a solid head and runs to the end under a
    // line head or none.
    auto lines = t.out.all("line");
    ASSERT_FALSE(lines.empty());
    if (style == PLEXA_ARROW_SOLID) {
      // The base lies 9 x 0.866 = 7.8 above the end: 100 - 7.8 = 92.2, drawn on the half pixel at
      // 92.5.
      EXPECT_EQ(lines[0], "line 10.5 92.5");
      EXPECT_EQ(t.out.count_exact("fill"), 1);
      EXPECT_EQ(t.out.first("fillcolor"), "fillcolor 1 0 0 1");
    } else if (style == PLEXA_ARROW_LINE) {
      EXPECT_EQ(lines[0], "line 10.5 92.5");
      EXPECT_EQ(lines[1], "line 10.5 100.5");
      // Two strokes and no fill: a line head is stroked, not painted as an area.
      EXPECT_EQ(t.out.count_exact("stroke"), 2);
      EXPECT_EQ(t.out.count_exact("fill"), 0);
    } else {
      EXPECT_EQ(lines.size(), 1u);
      EXPECT_EQ(t.out.count_exact("stroke"), 1);
    }
  }
}

// An edge label's box is filled with the colour behind it: the graph's white, or the yellow of the
// frame node when both ends belong to it.
TEST(RenderEdges, LabelBoxOnTheBackgroundItLiesOn) {
  struct row {
    bool boxed;
    const char *fill;
  } rows[] = {{false, "fillcolor 1 1 1 1"}, {true, "fillcolor 1 1 0 1"}};
  for (const row &rw : rows) {
    on_records t;
    t.r.graph.display_edge_labels = t.r.graph.dirty_edge_labels = 1;
    plexa_node *a = t.r.node(0, 0, 20, 20), *b = t.r.node(0, 100, 20, 20);
    // Only the edges of a are rendered, never this node, so a yellow fill can come only from the
    // label's box.
    plexa_node *box = t.r.node(-50, -50, 200, 200);
    box->color = PLEXA_YELLOW;
    if (rw.boxed)
      a->frame_root = b->frame_root = box;
    plexa_edge *e = t.r.edge(a, b, 10, 20, 10, 100);
    e->label = "L";
    e->label_width = 8;
    e->label_height = 16;
    // The bends put the middle of the label's stretch at y = 60. The box is centred there: 60 - 16
    // / 2 = 52 down and 10 - 8 / 2 = 6 across.
    e->bend_top_y_loc = 50;
    e->bend_bot_y_loc = 70;
    render_node_edges(t.st, a, &t.r.graph, t.r.ctx.get(), 1);
    EXPECT_EQ(t.out.first("fillcolor"), rw.fill);
    EXPECT_EQ(t.out.first("fillrect"), "fillrect 6 52 8 16");
    EXPECT_EQ(t.out.first("strokerect"), "strokerect 6 52 8 16");
    // The outline has pen width 0, which goes with the whole-number coordinates above: no half
    // pixel is added.
    EXPECT_EQ(t.out.count("width 0"), 1);
  }
}

TEST(RenderEdges, EndLegReachesTheSolidHeadsBase) {
  on_records t;
  t.r.graph.manhattan = 1;
  plexa_node *a = t.r.node(0, 0, 20, 20), *anchor = t.r.node(0, 100, 0, 0);
  // A point-sized dummy node standing for an anchor. The edge piece ends above it at (10, 60), and
  // the rest of the way to the anchor point (60, 100) is the leg under test.
  anchor->dummy_node = anchor->anchor_dummy = 1;
  plexa_edge *e = t.r.edge(a, anchor, 10, 20, 10, 60);
  e->anchor_x_loc = 60;
  e->anchor_y_loc = 100;
  // On an anchor leg the style comes from the anchor's own field, while the size is still taken
  // from index 0 of the edge's ordinary arrow fields.
  e->anchor_arrow_style = PLEXA_ARROW_SOLID;
  e->arrow_size[0] = 10;
  render_node_edges(t.st, a, &t.r.graph, t.r.ctx.get(), 1);
  // The leg: from the piece's end down to the anchor's height, then along
  // it to the head's base 9 x 0.866 short of the anchor point.
  auto c = t.out.calls;
  auto it = std::find(c.begin(), c.end(), "move 10.5 60.5");
  ASSERT_NE(it, c.end());
  EXPECT_EQ(*(it + 1), "line 10.5 100.5");
  // The same base as for an ordinary head, measured sideways: 60 - 7.8 = 52.2, drawn at 52.5.
  EXPECT_EQ(*(it + 2), "line 52.5 100.5");
  EXPECT_EQ(t.out.count_exact("fill"), 1);
}

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps only the output. A failed command is noticed by the caller when the expected JSON is
// missing.
std::string run(const std::string &command) { return plexa_test::run_command(command).out; }

// Every device point of the recorded path and arrowheads, back in graph units.
std::set<std::pair<int, int>> drawn_points(const recording_output &out) {
  std::set<std::pair<int, int>> pts;
  for (const std::string &c : out.calls) {
    float x, y;
    if (std::sscanf(c.c_str(), "move %f %f", &x, &y) == 2 ||
        std::sscanf(c.c_str(), "line %f %f", &x, &y) == 2)
      pts.insert({(int)std::floor(x), (int)std::floor(y)});
  }
  return pts;
}

} // namespace

// Compares two separate layouts of each graph: the one drawn here in process and the one plexa-cli
// prints as JSON. They agree only if labels are measured alike, which is why the graph is loaded
// without the viewer's user data.
TEST(RenderEdges, PolylineChainsPassThroughTheirLayoutPoints) {
  std::vector<std::string> files;
  for (const char *dir : {"/fixtures/layout", "/../examples"})
    for (const auto &f : std::filesystem::directory_iterator(std::string(PLEXA_TEST_DATA_DIR) + dir))
      if (f.path().extension() == ".gdl")
        files.push_back(f.path().string());
  ASSERT_FALSE(files.empty());
  int chains = 0, points = 0;
  for (const std::string &file : files) {
    graph g(read_file(file), false);
    // Graphs that do not load or lay out are passed over, and so are spline graphs, whose curves
    // need not pass through the layout's points.
    if (!g.ok || g.ctx->top_graph->draw_as_spline)
      continue;
    recorded r(&g);
    // Scale 1 keeps device and graph units equal, which the comparison of points relies on.
    render_graph_lists(r.st, g.ctx->node_list, g.ctx->layout_nodes, g.ctx->dummy_nodes, 1,
                       g.ctx->has_wrapped_nodes, g.ctx->top_graph, g.ctx);
    auto pts = drawn_points(r.out);
    std::string json = run(std::string(PLEXA_CLI_PATH) + " layout '" + file + "' --json");
    // The search for point lists starts here, so nothing ahead of the edges in the JSON is taken
    // for one.
    size_t edges = json.find("\"edges\"");
    ASSERT_NE(edges, std::string::npos) << file;
    // Each edge's "points":[[x,y],...] list.
    for (size_t at = json.find("\"points\":[", edges); at != std::string::npos;
         at = json.find("\"points\":[", at + 1)) {
      chains++;
      // The first double bracket closes both the last pair and the list, which bounds the inner
      // loop to this chain.
      size_t end = json.find("]]", at);
      ASSERT_NE(end, std::string::npos);
      // The searched key is 10 characters long including the list's opening bracket, so the search
      // begins at the first pair.
      for (size_t p = json.find('[', at + 10); p != std::string::npos && p < end;
           p = json.find('[', p + 1)) {
        int x, y;
        if (std::sscanf(json.c_str() + p, "[%d,%d]", &x, &y) != 2)
          continue;
        points++;
        EXPECT_TRUE(pts.count({x, y})) << file << ": (" << x << ", " << y << ") not drawn";
      }
    }
  }
  EXPECT_GT(chains, 20);
  // More than two points per chain on average, so the files must include chains with bends and not
  // just straight lines.
  EXPECT_GT(points, 2 * chains);
}
