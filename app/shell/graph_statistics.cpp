/*
 * Walks the lists of a laid-out graph recursively and sorts the visible nodes into the counts. The
 * entry function picks the starting lists, count_list follows the next links, and count_node
 * classifies a node and returns to count_list for the contents of a boxed subgraph. They all add
 * to one record passed by reference.
 */
#include "shell/graph_statistics.h"

#include "gdl/context.h"
#include "gdl/records.h"

namespace {

int out_edges(const plexa_node *n) {
  int count = 0;
  for (const plexa_adjacency_edge *a = n->succ; a; a = a->next)
    count += a->edge != nullptr;
  return count;
}

void count_list(const plexa_node *list, PlexaGraphStatistics &s, int depth);

void count_node(const plexa_node *n, PlexaGraphStatistics &s, int depth) {
  if (n->hidden)
    return;
  // The order of tests decides: a label node that also carries a dummy flag counts as a label.
  if (n->label_node) {
    s.labels++;
    return;
  }
  if (n->dummy_node || n->anchor_dummy || n->cluster_end) {
    s.dummies++;
    return;
  }
  if (n->graph_attributes) {
    s.subgraphs++;
    s.edges += out_edges(n);
    const plexa_graph_attrib *ga = n->graph_attributes;
    // The depth limit bounds the recursion; anything nested deeper is left out.
    if (ga->state == PLEXA_SUBGRAPH_BOXED && depth < 256) {
      count_list(ga->node_list, s, depth + 1);
      count_list(ga->saved_layout_nodes, s, depth + 1);
      count_list(ga->saved_dummy_nodes, s, depth + 1);
    }
    return;
  }
  s.nodes++;
  s.edges += out_edges(n);
}

void count_list(const plexa_node *list, PlexaGraphStatistics &s, int depth) {
  for (const plexa_node *n = list; n; n = n->next)
    count_node(n, s, depth);
}

} // namespace

PlexaGraphStatistics plexa_graph_statistics(const plexa_context *ctx) {
  PlexaGraphStatistics s;
  // Without a finished layout the counts stay zero.
  if (!ctx || !ctx->layout_done)
    return s;
  const plexa_node *focus = ctx->focus_subgraph;
  if (const plexa_graph_attrib *ga = focus ? focus->graph_attributes : nullptr) {
    count_list(ga->node_list, s, 0);
    count_list(ga->saved_layout_nodes, s, 0);
    count_list(ga->saved_dummy_nodes, s, 0);
  } else {
    count_list(ctx->node_list, s, 0);
    count_list(ctx->layout_nodes, s, 0);
    count_list(ctx->dummy_nodes, s, 0);
  }
  return s;
}
