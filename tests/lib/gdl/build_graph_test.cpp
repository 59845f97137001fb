// Graph building: nodes, subgraphs, edges of every kind, defaults in source
// order, regions and folding records, near-edge levels and the fatal errors.
#include <gtest/gtest.h>

#include "gdl/build_graph.h"
#include "layout/fold_requests.h"
#include "lib/gdl/load_fixture.h"

namespace {

using plexa_test::loaded_graph;

TEST(BuildGraph, SmokeHello) {
  loaded_graph g(R"(graph: { title: "hello" node: { title: "a" } node: { title: "b" } edge: { source: "a" target: "b" } })");
  EXPECT_EQ(g.ok, 1) << g.all_messages();
  EXPECT_EQ(g.node_count(), 2);
  EXPECT_EQ(g.edge_count(), 1);
}

} // namespace
