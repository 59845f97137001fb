// The visible graph: the nodes and edges the layout phases see.
//
// Before levels are assigned, the graph being laid out (the context's node
// list: the top graph, or a boxed subgraph's live list) gets adjacency lists
// (`pred`, `succ`) made of the edges whose ends are visible, or of
// substitution edges between the visible summary nodes of folded and boxed
// subgraphs. Edges of hidden classes and nodes left without visible edges are
// taken out, labelled edges are split at label nodes, the node order is
// prepared for the layout algorithm, located graphs are detected, and double
// edges are summarised or split.
//
// Reads: the node list with `in_nodelist` set on its nodes, the edge vector
// (its first `pass_edge_count` entries), the top graph's settings, the fold
// templates, the folding records (first pass only).
// Writes: adjacency lists, edge `is_invisible` / `edge_type` /
// `substitution_edge` / `label_node`, the first layout-time node list (label
// nodes), the hidden-node list, the node list's order, `nodes_located`.
// Afterwards: every edge in an adjacency list has `is_invisible` 1 and both
// ends in the node list or the first layout-time list.
#pragma once

#include "gdl/context.h"

// --- small list helpers shared by the layout phases ----------------------------

// Doubly linked node lists (`next` / `before`) with head and tail.
inline void plexa_node_list_unlink(plexa_node **head, plexa_node **tail, plexa_node *node) {
  if (node->before)
    node->before->next = node->next;
  else if (*head == node)
    *head = node->next;
  if (node->next)
    node->next->before = node->before;
  else if (*tail == node)
    *tail = node->before;
  node->next = nullptr;
  node->before = nullptr;
}

inline void plexa_node_list_append(plexa_node **head, plexa_node **tail, plexa_node *node) {
  node->next = nullptr;
  node->before = *tail;
  if (*tail)
    (*tail)->next = node;
  else
    *head = node;
  *tail = node;
}

// Appends a layout-time node to the first (label nodes) or second (dummy
// nodes) layout-time list.
void plexa_layout_list_append(plexa_context *ctx, plexa_node *node, int second_list);

// Relinks the context's node list in the order of the vector.
void plexa_node_list_relink(plexa_context *ctx, plexa_vnode_tp_t *order);

// 1 when the edge's class is hidden by the edge-class dialog. Classes outside
// the array never count as hidden.
int plexa_edge_class_hidden(const plexa_edge *edge, const plexa_context *ctx);

// The title of a node for messages: "?" when it has none.
const char *plexa_node_title_or_unknown(const plexa_node *node);

// --- interface ---------------------------------------------------------------------

// Builds the visible graph of the context's node list (progress phase 3). 1, or
// 0 when memory runs out or progress or a region step fails. Sets the
// context's `relayout_pending` when regions made new subgraphs.
int plexa_prepare_visible_graph(plexa_context *ctx);

// Port sharing splits every edge that has a parallel edge left in its
// source's list; long lists find those among their edges grouped by end (on,
// the default) or, for the tests, by walking the list for every edge (0).
void plexa_parallel_ends_grouped(int on);

// Places the edge (`is_invisible` 1) and, unless check is set and it is
// already there, pushes it on its target's `pred` and its source's `succ`.
// 0 when out of memory.
int plexa_edge_link(plexa_edge *edge, int check, plexa_context *ctx);
// Takes the edge out of the visible graph (`is_invisible` 2) and returns its
// adjacency cells to their pool.
void plexa_edge_unlink(plexa_edge *edge, plexa_context *ctx);

// A new label node for the edge (sized to the label when it has one),
// appended to the first layout-time list; the edge's `label_node` becomes it
// and its `is_invisible` 2. NULL when out of memory.
plexa_node *plexa_edge_label_node(plexa_edge *edge, plexa_context *ctx);

// Sets and answers `has_clustered_subgraphs`: 1 when the node list holds a
// clustered subgraph and the layout is neither tree nor force-directed.
int plexa_graph_has_clusters(plexa_context *ctx);

int plexa_node_degree(const plexa_node *node);
int plexa_node_indegree(const plexa_node *node);
int plexa_node_outdegree(const plexa_node *node);

// Longest path below the node along successor edges, counting a node reached
// a second time (its `marked` set) as 0. Marks the nodes it visits and leaves
// them marked. -1 when the walk's stack cannot be allocated.
int plexa_node_depth(plexa_node *node, plexa_context *ctx);

// Comparators for the stable vector sort: ascending `dfs_num` of nodes;
// ascending source and then target `reference_number` of edges.
int plexa_compare_dfs_num(const void *a, const void *b);
int plexa_compare_edge_ends(const void *a, const void *b);

// --- internal steps, also used by the regions and the level phase -------------------

// The node that stands for `node` in the graph being laid out, or NULL.
plexa_node *plexa_visible_representative(plexa_node *node);

void plexa_visible_graph_reset(int reset_substitutions, int use_locations, plexa_context *ctx);
void plexa_node_list_reset_layout(plexa_node *first, int use_locations, plexa_context *ctx);

// What plexa_edge_substitute found for an edge.
enum plexa_substitute_result {
  PLEXA_SUBSTITUTE_FAILED = 0, // out of memory
  PLEXA_SUBSTITUTE_NONE = 1,   // no edge for the visible graph
  PLEXA_SUBSTITUTE_EDGE = 2,   // *result is the edge itself or its substitution
  PLEXA_SUBSTITUTE_NEEDED = 3  // a substitution between *source and *target is needed
};

// Finds the edge that stands for `edge` in the visible graph: the edge itself
// when both ends are visible, else the substitution edge of the pair of
// visible representatives (made when missing, unless source and target
// outputs are given). *relink becomes 0 when a new edge was made, else 1.
int plexa_edge_substitute(plexa_edge *edge, plexa_edge **result, int *relink,
                          plexa_node **source, plexa_node **target, plexa_context *ctx);
int plexa_substitute_all_edges(plexa_context *ctx);
int plexa_hide_invisible_parts(plexa_context *ctx);
// Takes the node out of the node list (or out of the first layout-time list,
// when from_layout_list is set, which drops it) and, for a graph node, pushes
// it on the given hidden-node list.
void plexa_node_hide(plexa_node *node, plexa_node **hidden_list, int from_layout_list,
                     plexa_context *ctx);
