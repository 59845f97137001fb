// Level preparation: the edge reshaping around level assignment.
//
// Before levels are assigned, declared back edges are reversed, anchored
// edges are moved to anchor nodes, and near edges and bent near edges become
// near-edge connections between nodes that share a level. After levels are
// known, every edge is made to span exactly one level downward: upward edges
// are reversed, long edges become chains through dummy nodes, same-level
// edges become near-edge connections or detours through a dummy node, and
// parallel edges between adjacent levels are summarised or routed apart.
//
// Reads: the visible graph, given levels, the top graph's settings (the graph
// being laid out). Writes: adjacency lists, near-edge connections, dummy and
// anchor nodes (second layout-time list), the level table's order lists.
// Afterwards (plexa_split_edge over all levels): every edge in an adjacency
// list goes from level d to level d + 1.
#pragma once

#include "gdl/context.h"

// Segment modes of plexa_edge_copy_segment.
enum plexa_segment_mode {
  PLEXA_SEGMENT_FIRST = 0,  // no target-end arrow, no label
  PLEXA_SEGMENT_LAST = 1,   // no source-end arrow, no label
  PLEXA_SEGMENT_MIDDLE = 2, // neither arrow, no label
  PLEXA_SEGMENT_WHOLE = 3   // both arrows and the label kept
};

// Side codes of near-edge connections: 0 free, 1 left, 2 right.
inline int plexa_opposite_side(int side) { return side == 1 ? 2 : side == 2 ? 1 : side; }

// Reverses the edge in the visible graph (ends, arrows, 'U' <-> 'R'; a
// self-loop stays 'S') and links it again. Answers its new source's
// successor list, NULL when out of memory.
plexa_adjacency_edge *plexa_edge_reverse(plexa_edge *edge, plexa_context *ctx);

// A linked layout-time copy of the template edge between two nodes, with the
// arrows and label the mode keeps. Answers the source's successor list (the
// new edge's cell is its head), NULL when out of memory.
plexa_adjacency_edge *plexa_edge_copy_segment(plexa_node *source, plexa_node *target,
                                              const plexa_edge *templ, int mode,
                                              plexa_context *ctx);

int plexa_reverse_back_edges(plexa_context *ctx);
int plexa_prepare_anchor_edges(plexa_context *ctx);
// 1 done (connected, or left an ordinary edge with a warning), 2 when the
// edge no longer stands in the visible graph, 0 when out of memory.
int plexa_connect_near_edge(plexa_edge *edge, int direction, plexa_context *ctx);
// The near edges and the bent near edges of the graph.
int plexa_connect_near_edges(plexa_context *ctx);
int plexa_connect_bent_near_edges(plexa_context *ctx);

// A dummy node on the level (pushed on that level's order list when level >=
// 0), rooted in the cluster it lies in when an edge is given. NULL when out
// of memory.
plexa_node *plexa_dummy_node_create(int level, const plexa_edge *edge, plexa_context *ctx);
// The clustered subgraph a dummy node on `level` of the edge lies in.
plexa_node *plexa_dummy_cluster_frame(const plexa_edge *edge, int level, plexa_context *ctx);
// The same for a node on `level` between two nodes (a counts as the source).
plexa_node *plexa_cluster_frame_between(plexa_node *a, plexa_node *b, int level,
                                        plexa_context *ctx);

// Edges that splitting has replaced by their segments but whose cells are
// still in their end nodes' lists. Taking a cell out of a singly linked list
// walks the list up to it, so taking each one at once costs a node with k
// long edges about k * k / 2 steps; the batch takes them all in one walk of
// each list instead (plexa_split_batch_finish). Removing distinct cells from
// a list gives the same list in any order and between any pushes at its
// head, so the lists end as if each cell had been taken at once, provided
// nothing reads them in between except to skip the batch's edges.
struct plexa_split_batch {
  plexa_edge **edges; // open addressing, NULL for a free slot
  int capacity;       // a power of two, 0 while unused
  int count;
  bool failed; // out of memory: later edges are unlinked at once
};

// 1 when `edge` waits in the batch for its cells to be taken.
bool plexa_split_batch_holds(const plexa_split_batch *batch, const plexa_edge *edge);
// Takes the cells of the batch's edges out of their lists, one walk of each
// list, and releases the batch's own memory.
void plexa_split_batch_finish(plexa_split_batch *batch, plexa_context *ctx);

// Makes the successor edge in `cell` of `source` (on `level`) span one level.
// 0 when out of memory. With a batch, an edge replaced by its segments leaves
// its cells in the lists for the batch to take, unless both stand within the
// first few cells of their lists (then they are taken at once).
int plexa_split_edge(plexa_node *source, plexa_adjacency_edge *cell, int level,
                     plexa_context *ctx, plexa_split_batch *batch = nullptr);
int plexa_adjacent_double_edges(plexa_context *ctx);
// Parallel edges are found through the successors grouped by end (1, the
// default) or by walking the successor list for every edge (0). Both find
// the same edges; the setting is the calling thread's, for tests.
void plexa_double_edges_grouped(int on);

// 1 when the nodes may not be joined by a near-edge connection: near edges
// are off, they lie in different clusters, one is a cluster, they are the
// same node, or `other` is reached along `node`'s chain already.
int plexa_connection_conflict(plexa_node *node, plexa_node *previous, plexa_node *other,
                              plexa_context *ctx);
// Appends the node and every node of its near-edge chain to work_nodes. 0
// when out of memory.
int plexa_collect_connection_chain(plexa_node *node, plexa_context *ctx);

// Calls visit(m) for the node and then every node of its near-edge chain
// (first along left_node, then along right_node, never stepping back) until
// visit answers false. Chains have no cycles; the step limit only guards
// against a broken one.
template <typename F> void plexa_for_each_chain_node(plexa_node *node, F visit) {
  if (!visit(node) || !node->connection)
    return;
  plexa_node *firsts[2] = {node->connection->left_node, node->connection->right_node};
  for (plexa_node *first : firsts) {
    plexa_node *from = node, *m = first;
    for (long steps = 0; m && m != node && steps < (1L << 26); steps++) {
      if (!visit(m))
        return;
      plexa_connection *k = m->connection;
      if (!k)
        break;
      plexa_node *next = k->left_node != from ? k->left_node : k->right_node;
      if (next == from)
        break;
      from = m;
      m = next;
    }
  }
}

// The innermost clustered subgraph on the node's `root` chain (the node
// itself included), or NULL.
plexa_node *plexa_innermost_cluster(plexa_node *node);

// Pushes a level-list cell for the node at the front of the list. 0 when out
// of memory.
int plexa_cell_push(plexa_node *node, plexa_node_list **list, plexa_context *ctx);
// Makes sure the level table has the entries 0..level + 1, initialising new
// ones (a split may put a dummy one level below the last); last_level grows
// to level. 0 when out of memory.
int plexa_levels_reserve(int level, plexa_context *ctx);
