// Cluster levels: level assignment for graphs with clustered subgraphs.
//
// Every clustered subgraph occupies a contiguous band of levels: its summary
// node on the band's first level (`cluster_first_level`), its members inside,
// and a cluster end node on the band's last level (`cluster_last_level`).
// Edges are accepted one at a time while a consistent levelling exists, which
// breaks cycles; an edge into a node with a given level is never accepted.
// Ordinary nodes take only levels that are multiples of 2k + 1 (k the
// context's max_nesting_depth), so that the bands of nested clusters find
// levels of their own between them; compaction later removes the empty ones.
//
// Reads: the visible graph with its near-edge connections, given levels,
// cluster member lists. Writes: node `depth`, the clusters' level bands and
// (as a marker, left at 1) `consistent` bits, edge `is_invisible` (as the
// edge's state while levels are searched; every edge is placed again
// afterwards), cluster end nodes (second layout-time list), `last_level`.
// Also here: the clusters of label nodes and the dummy nodes that fill the
// level gaps inside a cluster band.
#pragma once

#include "gdl/context.h"

// 1, or 0 when out of memory.
int plexa_assign_cluster_levels(plexa_context *ctx);

// One levelling of all nodes with the accepted edges, trying `edge` (or
// none): 1 consistent, 0 not, -1 out of memory.
int plexa_cluster_level_pass(plexa_edge *edge, plexa_vnode_tp_t *stack, plexa_context *ctx);

// The smallest level among the cluster's members minus 1, not below 0.
int plexa_cluster_top_bound(plexa_node *cluster, plexa_context *ctx);

// Gives every label node without cluster the cluster it lies in. 1, or 0 when
// out of memory.
int plexa_place_label_nodes_in_clusters(plexa_context *ctx);

// Ranks the clusters by nesting (`nesting_depth`: 1 for an outermost
// cluster) and fills every level of a cluster's band that holds none of its
// nodes with a dummy node of the cluster. 1, or 0 when out of memory.
int plexa_cluster_gap_dummies(plexa_context *ctx);

int plexa_compare_cluster_nesting(const void *a, const void *b);
