// Force-directed layout: start, phases and schemes, the magnetic force,
// determinism, and large graphs whose 32-bit forces would overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "layout/driver.h"
#include "layout/force.h"
#include "lib/gdl/load_fixture.h"
#include "vakta/random.h"

#include <unistd.h>

namespace {

using plexa_test::loaded_graph;

std::string node_text(const std::string &title, const std::string &extra = "") {
  return "node: { title: \"" + title + "\" " + extra + " }\n";
}
std::string edge_text(const std::string &from, const std::string &to,
                      const std::string &extra = "") {
  return "edge: { source: \"" + from + "\" target: \"" + to + "\" " + extra + " }\n";
}
std::string title(int i) { return "n" + std::to_string(i); }

// A connected graph of `nodes` nodes: a random tree plus `extra` random edges.
std::string generated_graph(int nodes, int extra, unsigned seed, const std::string &settings) {
  std::mt19937 random(seed);
  std::string text = "graph: { layoutalgorithm: forcedir " + settings + "\n";
  for (int i = 0; i < nodes; i++)
    text += node_text(title(i));
  for (int i = 1; i < nodes; i++)
    text += edge_text(title(static_cast<int>(random() % static_cast<unsigned>(i))), title(i));
  for (int k = 0; k < extra; k++)
    text += edge_text(title(static_cast<int>(random() % static_cast<unsigned>(nodes))),
                      title(static_cast<int>(random() % static_cast<unsigned>(nodes))));
  return text + "}";
}

int lay_out(loaded_graph &g) { return plexa_layout(g.ctx); }

// Every node's place and every edge's points, as one text.
std::string geometry(const loaded_graph &g) {
  std::string out;
  for (plexa_node *n = g.ctx->node_list; n; n = n->next)
    out += std::to_string(n->x_loc) + "," + std::to_string(n->y_loc) + " ";
  for (int i = 0; i < g.edge_count(); i++) {
    const plexa_edge *e = g.edge(i);
    for (int v : {e->start_x_loc, e->start_y_loc, e->end_x_loc, e->end_y_loc})
      out += std::to_string(v) + " ";
  }
  return out;
}

void expect_normalized(const loaded_graph &g) {
  int min_x = INT_MAX, min_y = INT_MAX;
  for (plexa_node *n = g.ctx->node_list; n; n = n->next) {
    min_x = std::min(min_x, n->x_loc);
    min_y = std::min(min_y, n->y_loc);
    EXPECT_LE(n->x_loc + n->width, g.ctx->graph_width);
    EXPECT_LE(n->y_loc + n->height, g.ctx->graph_height);
  }
  EXPECT_EQ(min_x, g.ctx->top_graph->xbase);
  EXPECT_EQ(min_y, g.ctx->top_graph->ybase);
}

TEST(ForceDirected, EmptyGraphKeepsTheSmallestSize) {
  loaded_graph g("graph: { layoutalgorithm: forcedir }");
  ASSERT_TRUE(g.ok);
  g.ctx->graph_width = g.ctx->graph_height = 77;
  EXPECT_EQ(plexa_forcedir_layout(g.ctx), 1);
  EXPECT_EQ(g.ctx->graph_width, 5);
  EXPECT_EQ(g.ctx->graph_height, 5);
}

TEST(ForceDirected, SingleNodeEndsAtTheBase) {
  loaded_graph g("graph: { layoutalgorithm: forcedir xbase: 12 ybase: 34 " + node_text("a") + "}");
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(lay_out(g), 1);
  EXPECT_EQ(g.node("a")->x_loc, 12);
  EXPECT_EQ(g.node("a")->y_loc, 34);
  EXPECT_EQ(g.ctx->fd_iteration, 1); // nothing moved in iteration 1
  EXPECT_TRUE(plexa_test::messages_containing("not connected").empty());
}

TEST(ForceDirected, StartBoxSide) {
  EXPECT_EQ(plexa_forcedir_box_side(1), 133);
  EXPECT_EQ(plexa_forcedir_box_side(27), 399);
  EXPECT_EQ(plexa_forcedir_box_side(100000), 5000);
  EXPECT_EQ(plexa_forcedir_box_side(0), 20);
  loaded_graph g(generated_graph(27, 0, 1, "fdmax: 2"));
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(lay_out(g), 1);
  EXPECT_EQ(g.ctx->exborder, 399);
  EXPECT_EQ(g.ctx->eyborder, 399);
}

TEST(ForceDirected, ParametersAreCorrectedAtTheStart) {
  loaded_graph g(generated_graph(5, 0, 2, "fdmax: 0 tempfactor: 0.5 randomfactor: 10"));
  ASSERT_TRUE(g.ok);
  g.ctx->gravity = -1;
  g.ctx->rand_impulse = -5;
  ASSERT_EQ(lay_out(g), 1);
  EXPECT_EQ(g.ctx->fdmax, 1);
  EXPECT_DOUBLE_EQ(g.ctx->tempfactor, 1.001);
  EXPECT_EQ(g.ctx->rand_factor, 50);
  EXPECT_EQ(g.ctx->gravity, 0.0f);
  EXPECT_EQ(g.ctx->rand_impulse, 0);
  expect_normalized(g);
}

// With tempmax equal to tempmin no iteration runs: the nodes keep their start
// positions, the first start coordinate being 0 in a new context and the
// others the following draws of the freshly reset generator.
TEST(ForceDirected, StartPositionsFromTheResetGenerator) {
  loaded_graph g("graph: { layoutalgorithm: forcedir tempmax: 10 tempmin: 10 temptreshold: 3\n" +
                 node_text("a") + node_text("b", "width: 40") + "}");
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(lay_out(g), 1);
  EXPECT_EQ(g.ctx->fd_iteration, 0);
  EXPECT_EQ(plexa_test::messages_containing("not connected").size(), 1u);
  px_random_generator *r = px_random_generator_new(0);
  ASSERT_NE(r, nullptr);
  px_random_generator_reset(r);
  const unsigned side = 133;
  const int ay = static_cast<int>(px_random_generator_next(r) % side);
  const int bx = static_cast<int>(px_random_generator_next(r) % side);
  const int by = static_cast<int>(px_random_generator_next(r) % side);
  const unsigned last = px_random_generator_next(r);
  px_random_generator_delete(r);
  plexa_node *a = g.node("a"), *b = g.node("b");
  EXPECT_EQ((b->x_loc + b->width / 2) - (a->x_loc + a->width / 2), bx - 0);
  EXPECT_EQ((b->y_loc + b->height / 2) - (a->y_loc + a->height / 2), by - ay);
  EXPECT_EQ(g.ctx->random_value, last);

  // A relayout resets the generator again; only the first coordinate takes
  // the draw the last layout left.
  ASSERT_EQ(lay_out(g), 1);
  EXPECT_EQ((b->x_loc + b->width / 2) - (a->x_loc + a->width / 2),
            bx - static_cast<int>(last % side));
  EXPECT_EQ((b->y_loc + b->height / 2) - (a->y_loc + a->height / 2), by - ay);
}

// A given location is a start position only; the node moves like any other.
TEST(ForceDirected, GivenLocationIsOnlyAStart) {
  loaded_graph g("graph: { layoutalgorithm: forcedir tempmax: 10 tempmin: 10\n" +
                 node_text("a", "loc: {x: 50 y: 60}") + node_text("b", "loc: {x: 150 y: 70}") +
                 "}");
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(lay_out(g), 1);
  plexa_node *a = g.node("a"), *b = g.node("b");
  EXPECT_EQ(b->x_loc - a->x_loc, 100);
  EXPECT_EQ(b->y_loc - a->y_loc, 10);
}

// Scheme 3 cools linearly to 1; with the energy model on (all weights 0, so
// every move stands) only the iteration limit ends the phase.
TEST(ForceDirected, Scheme3RunsFdmaxPlusOneIterations) {
  loaded_graph g(generated_graph(12, 3, 3, "tempscheme: 3 fdmax: 30"));
  ASSERT_TRUE(g.ok);
  g.ctx->energetic = 1;
  g.ctx->egravity = g.ctx->erepulsion = g.ctx->eattraction = g.ctx->eborder = 0;
  g.ctx->elapping = g.ctx->ecrossing = 0;
  ASSERT_EQ(lay_out(g), 1);
  EXPECT_EQ(g.ctx->fd_iteration, 31);
  EXPECT_EQ(g.ctx->fd_iteration_temperature, 1);
  expect_normalized(g);
}

TEST(ForceDirected, SchemeTemperatures) {
  loaded_graph g("graph: { " + node_text("a") + "}");
  ASSERT_TRUE(g.ok);
  plexa_context *ctx = g.ctx;
  ctx->fd_start_temperature = 64;
  ctx->fdmax = 300;
  ctx->tempfactor = 1.3;
  ctx->fd_cooling = 1.0;
  ctx->fd_cooling_end = std::pow(1.3, 301);
  struct {
    int scheme, r, expected;
  } cases[] = {
      {3, 1, 64 - 63 / 300},
      {3, 301, 1},
      {4, 1, static_cast<int>(63 / (1.3 / 100 + 1) + 1)},
      {5, 1, 64},
      {6, 300, static_cast<int>(64 - 63 * std::log(301.0) / std::log(301.0))},
      {7, 1, 64},
      {8, 301, 1},
      {8, 300, 1},
      {0, 5, 1},
  };
  for (const auto &k : cases) {
    ctx->tempscheme = k.scheme;
    EXPECT_EQ(plexa_forcedir_scheme_temperature(k.r, ctx), k.expected)
        << "scheme " << k.scheme << " r " << k.r;
  }
  // A cooling end that overflowed to infinity: scheme 7's fraction counts
  // as 1, not as NaN.
  ctx->tempscheme = 7;
  ctx->fd_cooling_end = HUGE_VAL;
  ctx->fd_cooling = 1e30;
  EXPECT_EQ(plexa_forcedir_scheme_temperature(50, ctx), 64);
  ctx->fd_cooling = HUGE_VAL;
  EXPECT_EQ(plexa_forcedir_scheme_temperature(3000, ctx), 64);
}

TEST(ForceDirected, Scheme7WithAHugeFdmaxStaysFinite) {
  loaded_graph g(generated_graph(3, 0, 4, "tempscheme: 7 fdmax: 3000"));
  ASSERT_TRUE(g.ok);
  g.ctx->energetic = 1;
  g.ctx->egravity = g.ctx->erepulsion = g.ctx->eattraction = g.ctx->eborder = 0;
  g.ctx->elapping = g.ctx->ecrossing = 0;
  ASSERT_EQ(lay_out(g), 1);
  EXPECT_TRUE(std::isinf(g.ctx->fd_cooling_end));
  EXPECT_EQ(g.ctx->fd_iteration, 3001);
  EXPECT_EQ(g.ctx->fd_iteration_temperature, g.ctx->fd_start_temperature);
  expect_normalized(g);
}

TEST(ForceDirected, MagneticForceOfOneEdge) {
  loaded_graph g("graph: { " + node_text("a") + "}");
  ASSERT_TRUE(g.ok);
  plexa_context *ctx = g.ctx;
  // Horizontal field on an edge pointing down and slightly right: the force
  // turns it towards the horizontal.
  plexa_forcedir_magnetic_force(2, 10, {100, 0}, {0, 0}, ctx);
  EXPECT_DOUBLE_EQ(ctx->fd_magnetic_fx, -10 * (100.0 / 104) / 2);
  EXPECT_DOUBLE_EQ(ctx->fd_magnetic_fy, 2 * (100.0 / 104) / 2);
  // With the vertical second direction, which the edge follows better.
  plexa_forcedir_magnetic_force(2, 10, {100, 0}, {0, 100}, ctx);
  EXPECT_DOUBLE_EQ(ctx->fd_magnetic_fx, 10 * (4.0 / 104) / 2);
  EXPECT_DOUBLE_EQ(ctx->fd_magnetic_fy, -2 * (4.0 / 104) / 2);
  // Against the field: 1 - s / 2.
  plexa_forcedir_magnetic_force(-10, 0, {100, 0}, {0, 0}, ctx);
  EXPECT_DOUBLE_EQ(ctx->fd_magnetic_fx, 0);
  EXPECT_DOUBLE_EQ(ctx->fd_magnetic_fy, -10);
  plexa_forcedir_magnetic_force(0, 0, {100, 0}, {0, 0}, ctx);
  EXPECT_EQ(ctx->fd_magnetic_fx, 0);
  plexa_forcedir_magnetic_force(5, 5, {0, 0}, {0, 100}, ctx);
  EXPECT_EQ(ctx->fd_magnetic_fy, 0);
}

TEST(ForceDirected, FieldDirections) {
  plexa_fd_direction a, b;
  EXPECT_EQ(plexa_forcedir_field_directions(1, 3, 4, &a, &b), 0);
  EXPECT_EQ(a.x, -100);
  EXPECT_EQ(plexa_forcedir_field_directions(5, 3, 4, &a, &b), 0);
  EXPECT_EQ(a.x, 60);
  EXPECT_EQ(a.y, 80);
  EXPECT_EQ(plexa_forcedir_field_directions(8, 3, 4, &a, &b), 1);
  EXPECT_EQ(b.x, 80);
  EXPECT_EQ(b.y, -60);
  EXPECT_EQ(plexa_forcedir_field_directions(8, 0, 0, &a, &b), 0);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(plexa_forcedir_field_directions(7, 0, 0, &a, &b), 1);
  EXPECT_EQ(b.y, 100);
  EXPECT_EQ(plexa_forcedir_field_directions(9, 3, 4, &a, &b), 0);
  EXPECT_EQ(a.x, 0);
}

TEST(ForceDirected, OneOrTwoPhasesByTheFields) {
  struct {
    const char *fields;
    int last_field;
  } cases[] = {
      {"magnetic_field1: orthogonal magnetic_field2: orthogonal", 7},
      {"magnetic_field1: polar magnetic_field2: no", 0},
      {"", 0},
  };
  for (const auto &k : cases) {
    loaded_graph g(generated_graph(10, 2, 5, k.fields));
    ASSERT_TRUE(g.ok) << k.fields;
    ASSERT_EQ(lay_out(g), 1);
    EXPECT_EQ(g.ctx->fd_current_field, k.last_field) << k.fields;
  }
}

// Under the orthogonal field an edge of class 64 follows only the horizontal
// direction and one of class 65 only the vertical one (the two nodes start
// on a nearly vertical line).
TEST(ForceDirected, EdgeClassesPickTheFieldDirection) {
  for (int edge_class : {64, 65}) {
    loaded_graph g("graph: { layoutalgorithm: forcedir magnetic_field1: orthogonal "
                   "magnetic_field2: orthogonal magnetic_force1: 20\n" +
                   node_text("a") + node_text("b") +
                   edge_text("a", "b", "class: " + std::to_string(edge_class)) + "}");
    ASSERT_TRUE(g.ok);
    ASSERT_EQ(lay_out(g), 1);
    plexa_node *a = g.node("a"), *b = g.node("b");
    const int dx = std::abs(b->x_loc - a->x_loc), dy = std::abs(b->y_loc - a->y_loc);
    if (edge_class == 64)
      EXPECT_GT(dx, 4 * dy) << dx << " " << dy;
    else
      EXPECT_GT(dy, dx) << dx << " " << dy;
  }
}

TEST(ForceDirected, FreshContextsGiveIdenticalLayouts) {
  const std::string text = generated_graph(60, 30, 6, "");
  loaded_graph first(text), second(text);
  ASSERT_TRUE(first.ok && second.ok);
  ASSERT_EQ(lay_out(first), 1);
  ASSERT_EQ(lay_out(second), 1);
  EXPECT_EQ(geometry(first), geometry(second));
  EXPECT_EQ(first.ctx->random_value, second.ctx->random_value);
  // A relayout in the same context starts from the last draw; it is as
  // reproducible, run against run.
  ASSERT_EQ(lay_out(first), 1);
  ASSERT_EQ(lay_out(second), 1);
  EXPECT_EQ(geometry(first), geometry(second));
}

// Every process hashes with its own random tables; the layout must not
// depend on them. Two runs of the developer tool print the same drawing.
TEST(ForceDirected, FreshProcessesGiveIdenticalLayouts) {
  namespace fs = std::filesystem;
  const fs::path file =
      fs::temp_directory_path() / ("plexa-force-" + std::to_string(getpid()) + ".gdl");
  std::ofstream(file) << generated_graph(80, 40, 9, "");
  auto run = [&] {
    std::string out;
    const std::string command =
        std::string("'") + PLEXA_CLI_PATH + "' layout '" + file.string() + "' --json";
    FILE *p = popen(command.c_str(), "r");
    if (!p)
      return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    pclose(p);
    return out;
  };
  const std::string first = run(), second = run();
  fs::remove(file);
  EXPECT_NE(first.find("\"nodes\""), std::string::npos) << first;
  EXPECT_EQ(first, second);
}

TEST(ForceDirected, EdgesAreClippedAtTheNodes) {
  loaded_graph g(generated_graph(15, 5, 7, ""));
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(lay_out(g), 1);
  for (int i = 0; i < g.edge_count(); i++) {
    const plexa_edge *e = g.edge(i);
    if (e->start == e->end)
      continue;
    for (auto [n, x, y] : {std::tuple{e->start, e->start_x_loc, e->start_y_loc},
                           std::tuple{e->end, e->end_x_loc, e->end_y_loc}}) {
      EXPECT_GE(x, n->x_loc - 1);
      EXPECT_LE(x, n->x_loc + n->width + 1);
      EXPECT_GE(y, n->y_loc - 1);
      EXPECT_LE(y, n->y_loc + n->height + 1);
    }
  }
  expect_normalized(g);
}

// Sizes at which the 32-bit forms of the spring force (dx * q passes 2^31 at
// about 500 nodes), of a large repulsion and of the energy model's crossing
// test overflow. Run under UBSan in the sanitizer build.
TEST(ForceDirected, LargeGraphsDoNotOverflow) {
  struct {
    int nodes, extra;
    const char *settings;
    bool energetic;
  } cases[] = {
      {2000, 1000, "fdmax: 3 repulsion: 40000 attraction: 3", false},
      {600, 300, "fdmax: 4 randomimpulse: 1000000", false},
      {250, 150, "fdmax: 3 magnetic_field1: polcircular magnetic_force1: 30000", true},
  };
  for (const auto &k : cases) {
    loaded_graph g(generated_graph(k.nodes, k.extra, 8, k.settings));
    ASSERT_TRUE(g.ok) << k.settings;
    if (k.energetic) {
      g.ctx->energetic = 1;
      g.ctx->ecrossing = 80;
    }
    ASSERT_EQ(lay_out(g), 1) << k.settings;
    expect_normalized(g);
  }
}

} // namespace
