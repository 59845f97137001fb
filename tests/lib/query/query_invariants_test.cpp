// Every query over every layout fixture and example graph: near edges,
// anchored edges, long edges, labels, subgraphs in every state. What holds
// for any graph: a node under a point contains it, a node's records are as
// many as it counts and lie in angle order between real nodes, paths have
// finite points, picks and text picks come back without harm, and toggling
// the same rubber band twice leaves the selection empty.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/query/query_fixture.h"

using plexa_query_test::laid_out;

namespace {

namespace fs = std::filesystem;

// Looks only at the direct entries of three directories, skipping one that doesn't exist. The sort
// matters because directory iteration has no defined order; with it, every run visits the graphs
// in the same sequence.
std::vector<std::string> graph_files() {
  const fs::path tests(PLEXA_TEST_DATA_DIR);
  std::vector<std::string> out;
  for (const fs::path &dir : {tests / "fixtures" / "layout", tests / "fixtures" / "query",
                              tests.parent_path() / "examples"})
    if (fs::exists(dir))
      for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".gdl")
          out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Binary mode keeps line ends and control bytes as stored, so the loader gets the file's exact
// bytes. A file that can't be opened yields an empty string.
std::string read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// False for null, for pass-through nodes and for anchor dummies, so a record that ends at a layout
// helper fails the checks below.
bool real(const plexa_node *n) { return n && !plexa_is_pass_through(n) && !n->anchor_dummy; }

// Covers one node's adjacent edges. A failed ASSERT leaves only this function; the walk over the
// remaining nodes goes on.
void check_node_records(plexa_context *ctx, plexa_node *n, const std::string &what) {
  plexa_vedata_t_t *v = plexa_adjacent_edge_data(n, nullptr, plexa_graph_orientation(n, ctx));
  ASSERT_NE(v, nullptr) << what;
  EXPECT_EQ(plexa_vedata_size(v), plexa_count_visible_edges(n)) << what;
  for (int i = 0; i < plexa_vedata_size(v); ++i) {
    plexa_edge_data *d = plexa_vedata_get_ptr(v, i);
    EXPECT_TRUE(real(d->source_node) && real(d->target_node)) << what << " record " << i;
    EXPECT_GE(d->angle_mid, 0.0f) << what;
    // The bound lies just above two pi (6.283185), so an angle that rounds to a full turn in float
    // still passes.
    EXPECT_LT(d->angle_mid, 6.2832f) << what;
    EXPECT_FALSE(std::isnan(d->angle_start) || std::isnan(d->angle_mid)) << what;
    // Order is checked between neighbours with a slack of 0.025 radians: after 1.000, an angle of
    // 0.980 passes and 0.970 fails.
    if (i > 0) {
      EXPECT_GE(d->angle_mid, plexa_vedata_get_ptr(v, i - 1)->angle_mid - 0.025f) << what;
    }
    int32_t x = 0, y = 0;
    plexa_edge_end_point(d, n, &x, &y);
    for (int reverse = 0; reverse < 2; ++reverse) {
      // Both directions are trimmed to a view of half the graph's width and height at its origin.
      // Each call refills the same vector, so the points are read before the next call and not
      // freed here.
      plexa_vector_float_t *p = plexa_edge_transition_path(
          d, reverse, 1, 0.5f, 0, 0, static_cast<float>(ctx->graph_width) / 2,
          static_cast<float>(ctx->graph_height) / 2, 0, 1, ctx);
      ASSERT_NE(p, nullptr) << what;
      for (int k = 0; k < plexa_vector_float_size(p); ++k)
        EXPECT_TRUE(std::isfinite(plexa_vector_float_get(p, k))) << what;
    }
  }
  plexa_vedata_delete(v);
}

// Recurses into subgraph lists. The depth limit bounds the recursion: levels 0 to 15 are checked,
// deeper ones are passed over.
void check_nodes(plexa_context *ctx, plexa_node *list, const std::string &what, int depth) {
  for (plexa_node *n = list; n && depth < 16; n = n->next) {
    check_node_records(ctx, n, what + " node " + laid_out::title(n));
    if (n->graph_attributes)
      check_nodes(ctx, n->graph_attributes->node_list, what, depth + 1);
  }
}

} // namespace

TEST(QueryInvariants, EveryQueryOnEveryFixture) {
  const std::vector<std::string> files = graph_files();
  ASSERT_FALSE(files.empty());
  int graphs = 0;
  for (const std::string &file : files) {
    const std::string text = read(file);
    plexa_test::clear_messages();
    ASSERT_TRUE(plexa_init(nullptr, nullptr) == 1);
    plexa_context *ctx = plexa_context_create();
    ASSERT_NE(ctx, nullptr);
    // A graph that won't load or lay out is skipped, not failed; the count at the end keeps skips
    // from emptying the test.
    if (!plexa_load_buffer(ctx, file.c_str(), text.data(), text.size(), 0) || !plexa_layout(ctx)) {
      plexa_context_destroy(ctx);
      continue; // fixtures of failing loads
    }
    graphs++;
    check_nodes(ctx, ctx->node_list, file, 0);
    const float w = static_cast<float>(ctx->graph_width), h = static_cast<float>(ctx->graph_height);
    for (float zoom : {1.0f, 0.3f, 4.0f}) {
      // A 13 by 13 grid that includes the graph's borders: at width 420 the columns lie 35 apart,
      // from 0 to 420.
      for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 12; ++j) {
          const float x = w * i / 12, y = h * j / 12;
          if (plexa_node *n = plexa_node_at_point(x, y, 0, zoom, 3, ctx)) {
            EXPECT_TRUE(plexa_point_in_node(x, y, n, ctx)) << file << " at " << x << "," << y;
          }
          plexa_vedata_t_t *r = plexa_edge_data_at_point(plexa_edges_at_point(x, y, 0, zoom, ctx),
                                                         x, y, 0, 0, w, h, 0, zoom, ctx);
          for (int k = 0; r && k < plexa_vedata_size(r); ++k) {
            const plexa_edge_data *d = plexa_vedata_get_ptr(r, k);
            EXPECT_TRUE(real(d->source_node) && real(d->target_node)) << file;
            EXPECT_FALSE(std::isnan(d->near_factor)) << file;
          }
          plexa_vedata_delete(r);
          // Without a font callback, labels that name a font can't be hit here.
          if (const plexa_text_pick_result *t = plexa_text_at_point(x, y, 0, zoom, nullptr, ctx)) {
            EXPECT_LT(t->distance, 1000.0f) << file;
          }
        }
      plexa_vnode_tp_t *all = plexa_nodes_in_rect(0, 0, w, h, 0, zoom, 3, ctx);
      ASSERT_NE(all, nullptr);
      // The first toggle selects the whole set and the second removes it. Map and counters must
      // both return to zero, as the next zoom reuses this context.
      plexa_toggle_selection_sets(nullptr, all, nullptr, ctx);
      plexa_toggle_selection_sets(nullptr, all, nullptr, ctx);
      EXPECT_EQ(plexa_map_size(ctx->selection), 0) << file;
      EXPECT_EQ(ctx->selected_leaf_count + ctx->selected_subgraph_count +
                    ctx->selected_nested_count,
                0)
          << file;
      plexa_vnode_tp_delete(all);
    }
    plexa_context_destroy(ctx);
  }
  // At least 11 graphs must have been laid out and queried.
  EXPECT_GT(graphs, 10);
}
