// The edge transition path: sampler, smoothing, trimming, clamping, passes
// and the final step.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "lib/query/query_fixture.h"

using plexa_query_test::laid_out;

namespace {

using points = std::vector<std::pair<float, float>>;

points read(const plexa_vector_float_t *v) {
  points out;
  for (int i = 0; v && i + 1 < plexa_vector_float_size(v); i += 2)
    out.emplace_back(plexa_vector_float_get(v, i), plexa_vector_float_get(v, i + 1));
  return out;
}

void expect_xs(const points &p, std::vector<float> xs) {
  ASSERT_EQ(p.size(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    EXPECT_NEAR(p[i].first, xs[i], 2e-3) << i;
    EXPECT_NEAR(p[i].second, 0, 1e-4) << i;
  }
}

// A straight edge A -> B from (110, 21) to (110, 200) in a graph of about
// 420 x 420, and C -> D elsewhere. Samples of A -> B lie at y = 21, 26, ...,
// 196: the route ends at the last sample, not at the edge's end.
const char *kEdges = R"(graph: { title: "g"
  node: { title: "A" loc: { x: 100 y: 0 } width: 21 height: 21 }
  node: { title: "B" loc: { x: 100 y: 200 } width: 21 height: 21 }
  node: { title: "C" loc: { x: 0 y: 0 } width: 21 height: 21 }
  node: { title: "D" loc: { x: 0 y: 100 } width: 21 height: 21 }
  node: { title: "E" loc: { x: 400 y: 400 } width: 21 height: 21 }
  edge: { source: "A" target: "B" }
  edge: { source: "C" target: "D" }
})";

plexa_edge_data record(const laid_out &g, const char *src, const char *dst) {
  plexa_edge_data d{};
  d.start_segment = g.edge(src, dst);
  d.source_node = g.node(src);
  d.target_node = g.node(dst);
  d.near_factor = 1;
  return d;
}

} // namespace

TEST(TransitionPath, SamplesLieAtMultiplesOfTheStep) {
  plexa_vector_float_t *v = plexa_path_begin(5.0f);
  plexa_path_emit_line(0, 0, 12, 0);
  expect_xs(read(v), {0, 5, 10}); // the end is no sample
  plexa_path_emit_line(12, 0, 20, 0);
  expect_xs(read(v), {0, 5, 10, 15, 20}); // across the end of a line
}

TEST(TransitionPath, SmoothingDropsALastSampleCloserThanTwoAndAHalf) {
  struct Case {
    float last;
    std::vector<float> expected;
  } cases[] = {
      {24, {0, 5, 10, 15, 24}},     // the final line ends 4 after its sample: next 1.0
      {22, {0, 5, 10, 15, 20, 22}}, // 2 after it: next 3.0, kept
  };
  for (const Case &c : cases) {
    plexa_vector_float_t *v = plexa_path_begin(5.0f);
    for (float x : {0.0f, 0.0f, 10.0f, 0.0f, c.last, 0.0f})
      plexa_vector_float_append(v, x);
    plexa_path_smooth();
    expect_xs(read(v), c.expected);
  }
  // Fewer than three points stay as they are.
  plexa_vector_float_t *v = plexa_path_begin(5.0f);
  for (float x : {0.0f, 0.0f, 7.0f, 0.0f})
    plexa_vector_float_append(v, x);
  plexa_path_smooth();
  expect_xs(read(v), {0, 7});
}

TEST(TransitionPath, PassesFollowTheVisibleArea) {
  EXPECT_EQ(plexa_path_passes(100, 60), 3);
  EXPECT_EQ(plexa_path_passes(10, 10), 1);
  EXPECT_EQ(plexa_path_passes(1000, 800), 20);
  EXPECT_EQ(plexa_path_passes(0, 0), 1);
  EXPECT_EQ(plexa_path_passes(NAN, 10), 1);
}

TEST(TransitionPath, RunsAlongTheEdgeEitherWay) {
  laid_out g(kEdges);
  ASSERT_TRUE(g.ok);
  plexa_edge_data d = record(g, "A", "B");
  ASSERT_NE(d.start_segment, nullptr);
  const plexa_edge *e = d.start_segment;
  // A visible area of no size: no trimming, no clamping, one pass.
  points forward = read(plexa_edge_transition_path(&d, 0, 0, 5.0f, 0, 0, 0, 0, 0, 1, g.ctx));
  ASSERT_GE(forward.size(), 3u);
  EXPECT_FLOAT_EQ(forward.front().first, e->start_x_loc);
  EXPECT_FLOAT_EQ(forward.front().second, e->start_y_loc);
  const float last_sample = e->start_y_loc + 5.0f * std::floor((e->end_y_loc - e->start_y_loc) / 5.0f);
  EXPECT_FLOAT_EQ(forward.back().second, last_sample);
  for (auto &p : forward)
    EXPECT_NEAR(p.first, 110, 1e-3);
  points back = read(plexa_edge_transition_path(&d, 1, 0, 5.0f, 0, 0, 0, 0, 0, 1, g.ctx));
  EXPECT_FLOAT_EQ(back.front().second, last_sample);
  EXPECT_FLOAT_EQ(back.back().second, e->start_y_loc);
}

TEST(TransitionPath, TrimStartsAtTheViewCentre) {
  laid_out g(kEdges);
  ASSERT_TRUE(g.ok);
  plexa_edge_data d = record(g, "A", "B");
  // The whole edge inside the inner box of a large view centred on it: the
  // route starts at the centre and keeps the edge's far end.
  const float w = 1000, h = 1000;
  const float rx = 110 - w / 2, ry = 110 - h / 2;
  points p = read(plexa_edge_transition_path(&d, 0, 1, 5.0f, rx, ry, w, h, 0, 1, g.ctx));
  ASSERT_FALSE(p.empty());
  // A view larger than the graph: every point clamped to the graph's centre.
  const float cx = std::rint(g.ctx->graph_width * 0.5f), cy = std::rint(g.ctx->graph_height * 0.5f);
  for (auto &q : p) {
    EXPECT_FLOAT_EQ(q.first, cx);
    EXPECT_FLOAT_EQ(q.second, cy);
  }
  // A small view on the middle of the edge: the route starts at the view's
  // centre and leaves the points before the middle of the visible stretch.
  points q = read(plexa_edge_transition_path(&d, 0, 1, 5.0f, 90, 90, 40, 40, 0, 1, g.ctx));
  ASSERT_GE(q.size(), 2u);
  EXPECT_FLOAT_EQ(q.front().first, 110);
  EXPECT_FLOAT_EQ(q.front().second, 110);
  for (auto &r : q)
    EXPECT_GE(r.second, 105.0f); // nothing of the edge above the view's centre
  EXPECT_NEAR(q.back().second, d.start_segment->end_y_loc, 5);
}

TEST(TransitionPath, ResamplesAtThePositiveStepOnly) {
  laid_out g(kEdges);
  ASSERT_TRUE(g.ok);
  plexa_edge_data d = record(g, "A", "B");
  points fine = read(plexa_edge_transition_path(&d, 0, 0, 0.5f, 0, 0, 0, 0, 0, 1, g.ctx));
  ASSERT_GT(fine.size(), 300u);
  for (size_t i = 1; i + 1 < fine.size(); ++i)
    EXPECT_NEAR(std::hypot(fine[i].first - fine[i - 1].first, fine[i].second - fine[i - 1].second),
                0.5f, 0.01f);
  const size_t coarse = read(plexa_edge_transition_path(&d, 0, 0, 5.0f, 0, 0, 0, 0, 0, 1, g.ctx)).size();
  // Steps that would never end keep the spacing of 5.
  for (float step : {0.0f, -1.0f, NAN, INFINITY})
    EXPECT_EQ(read(plexa_edge_transition_path(&d, 0, 0, step, 0, 0, 0, 0, 0, 1, g.ctx)).size(),
              coarse);
}

TEST(TransitionPath, SecondCallReplacesTheFirst) {
  laid_out g(kEdges);
  ASSERT_TRUE(g.ok);
  plexa_edge_data ab = record(g, "A", "B");
  plexa_edge_data cd = record(g, "C", "D");
  plexa_vector_float_t *first = plexa_edge_transition_path(&ab, 0, 0, 5, 0, 0, 0, 0, 0, 1, g.ctx);
  EXPECT_NEAR(read(first).front().first, 110, 1e-3);
  plexa_vector_float_t *second = plexa_edge_transition_path(&cd, 0, 0, 5, 0, 0, 0, 0, 0, 1, g.ctx);
  EXPECT_EQ(first, second);
  EXPECT_NEAR(read(first).front().first, cd.start_segment->start_x_loc, 1e-3);
}
