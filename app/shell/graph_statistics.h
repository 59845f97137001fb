// The five counts the status bar reports after a layout, taken from the
// laid-out context on the main thread when a result arrives (the worker does
// not hold the context then). What the drawing shows is counted, as the
// renderer walks it: the shown list (the focus subgraph's or the whole
// graph's), and inside each boxed subgraph its own lists.
//   subgraphs  summary nodes of subgraphs (boxed, clustered or folded)
//   nodes      plain nodes (not hidden)
//   labels     edge-label nodes
//   dummies    the other layout-time nodes (bends, anchors, cluster ends)
//   edges      drawn edges, each counted once at the real node it starts
//              from (its chain through dummies and label nodes is one edge)
#pragma once

struct plexa_context;

struct PlexaGraphStatistics {
  int subgraphs = 0, nodes = 0, labels = 0, dummies = 0, edges = 0;
};

PlexaGraphStatistics plexa_graph_statistics(const plexa_context *ctx);
