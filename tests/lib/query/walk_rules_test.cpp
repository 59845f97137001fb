// The queries' walk and the renderer's walk of the same graphs hand out the
// same events: the query's points are the renderer's before rounding (the
// renderer's point is the query's rounded, plus its half-pixel offset).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/query/query_fixture.h"

using plexa_query_test::laid_out;

namespace {

struct event {
  std::string kind;
  std::vector<float> values;
};

// Records path, arrowhead and label-box events; pens, colours and dashes
// belong to the drawing only.
struct geometry_recorder : plexa_edge_walk_sink {
  std::vector<event> events;
  void move_to(float x, float y) override { events.push_back({"move", {x, y}}); }
  void line_to(float x, float y) override { events.push_back({"line", {x, y}}); }
  void curve_to(float a, float b, float c, float d, float x, float y) override {
    events.push_back({"curve", {a, b, c, d, x, y}});
  }
  void stroke() override { events.push_back({"stroke", {}}); }
  void arrowhead(int which, int style, plexa_color, const float *xs, const float *ys) override {
    events.push_back({"arrow " + std::to_string(which) + " " + std::to_string(style),
                      {xs[0], ys[0], xs[1], ys[1], xs[2], ys[2]}});
  }
  void label_box(const plexa_edge *, float x, float y, float w, float h) override {
    events.push_back({"labelbox", {x, y, w, h}});
  }
};

std::vector<event> walk_all(plexa_context *ctx, const plexa_walk_rule &rule) {
  geometry_recorder rec;
  plexa_edge_walk walk;
  plexa_walk_reset(&walk, rule);
  walk.box_left = walk.box_top = -100000;
  walk.box_right = walk.box_bottom = 100000;
  for (plexa_node *lists[] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
       plexa_node *first : lists)
    for (plexa_node *n = first; n; n = n->next)
      if (first != ctx->dummy_nodes || n->anchor_dummy || n->cluster_end)
        plexa_walk_node_edges(&walk, &rec, n, ctx->top_graph, ctx);
  return rec.events;
}

void compare(const char *what, const std::string &gdl, float zoom) {
  laid_out g(gdl);
  ASSERT_TRUE(g.ok) << what;
  // A label box on B -> C (labels laid out as label nodes have none).
  plexa_edge *bc = g.edge("B", "C");
  ASSERT_NE(bc, nullptr);
  bc->label = "bc";
  bc->label_width = 17;
  bc->label_height = 16;
  g.ctx->top_graph->dirty_edge_labels = 1;
  plexa_walk_rule drawing;
  drawing.scale = zoom;
  drawing.snap = 1;
  plexa_walk_rule query;
  query.scale = zoom;
  query.snap = 0;
  query.selection_looks = 0;
  const std::vector<event> drawn = walk_all(g.ctx, drawing);
  const std::vector<event> asked = walk_all(g.ctx, query);
  ASSERT_EQ(drawn.size(), asked.size()) << what;
  ASSERT_GT(drawn.size(), 0u) << what;
  int curves = 0, arrows = 0, boxes = 0;
  for (const event &e : drawn) {
    curves += e.kind == "curve";
    arrows += e.kind.rfind("arrow", 0) == 0;
    boxes += e.kind == "labelbox";
  }
  EXPECT_EQ(curves > 0, std::string(what) == "splines") << what;
  EXPECT_GT(arrows, 0) << what;
  EXPECT_GT(boxes, 0) << what;
  for (size_t i = 0; i < drawn.size(); ++i) {
    ASSERT_EQ(drawn[i].kind, asked[i].kind) << what << " event " << i;
    ASSERT_EQ(drawn[i].values.size(), asked[i].values.size());
    const bool graph_units = drawn[i].kind == "labelbox";
    for (size_t k = 0; k < drawn[i].values.size(); ++k) {
      const float r = drawn[i].values[k], q = asked[i].values[k];
      if (graph_units) {
        EXPECT_EQ(r, q) << what << " event " << i;
        continue;
      }
      const float offset = r - std::rint(q);
      EXPECT_TRUE(offset == 0.0f || offset == 0.5f)
          << what << " event " << i << " " << drawn[i].kind << " value " << k << ": drawn " << r
          << ", query " << q;
    }
  }
}

const char *kLayered = R"(graph: { title: "g" displayedgelabels: yes
  node: { title: "A" } node: { title: "B" } node: { title: "C" } node: { title: "D" }
  edge: { source: "A" target: "B" label: "ab" } edge: { source: "B" target: "C" }
  edge: { source: "C" target: "D" arrowstyle: line } edge: { source: "A" target: "D" thickness: 3 }
  backedge: { source: "D" target: "A" backarrowstyle: solid }
})";

} // namespace

TEST(EdgeGeometry, QueryWalkIsTheDrawnWalkUnrounded) {
  const std::string layered = kLayered;
  std::string splines = layered;
  splines.replace(splines.find("displayedgelabels: yes"), 22, "displayedgelabels: yes splines: yes");
  std::string manhattan = layered;
  manhattan.replace(manhattan.find("displayedgelabels: yes"), 22,
                    "displayedgelabels: yes manhattanedges: yes");
  for (float zoom : {1.0f, 0.37f, 2.5f}) {
    compare("polylines", layered, zoom);
    compare("splines", splines, zoom);
    compare("manhattan", manhattan, zoom);
  }
}
