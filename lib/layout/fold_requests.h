// Subgraph states, the node lists a node lives in, fold requests and folding
// records.
//
// A subgraph is represented by its summary node (a plexa_node whose
// graph_attributes is set). Its state byte decides where its members live:
//
//   0 unfolded   members in the enclosing graph's list; summary node in the
//                context's list of detached subgraph nodes
//   1 boxed      members in the summary node's live list (laid out apart,
//                drawn in a frame); summary node in the enclosing list
//   2 folded     members in the live list, not laid out; summary node in the
//                enclosing list, drawn with the foldnode template
//   4 wrapped    like unfolded
//   5 clustered  members and summary node in the enclosing list
//
// The window controller and graph building never change a state directly:
// they queue requests, which the next layout executes. The same layout pass
// evaluates the folding records (regions and edge-class foldings) that graph
// building leaves. After loading, every empty subgraph gets an artificial
// node so that it can be drawn and folded like any other.
//
// Every operation takes the context last unless it is its only argument and
// answers 1 for success, 0 for failure, unless said otherwise.
#pragma once

#include "gdl/context.h"

// --- request queues ---------------------------------------------------------

// Appends a summary node to a queue and marks the subgraph out of date; 0
// for NULL or for a node without graph attributes, or when the append fails.
int plexa_queue_fold_request(plexa_node *node, plexa_vnode_tp_t *queue);

int plexa_request_fold(plexa_node *node, plexa_context *ctx);
int plexa_request_box(plexa_node *node, plexa_context *ctx);
int plexa_request_unfold(plexa_node *node, plexa_context *ctx);
int plexa_request_wrap(plexa_node *node, plexa_context *ctx);
int plexa_request_cluster(plexa_node *node, plexa_context *ctx);

// The recursive forms queue the nested subgraphs of the node's live list
// first (post-order, in list order), then the node itself unless it already
// has the requested state; they stop with 0 at the first failure.
//   box:     nested boxed or folded subgraphs; skips the node when boxed
//   unfold:  nested folded subgraphs; skips the node when unfolded
//   cluster: nested folded subgraphs; skips the node when clustered
// Only the node passed in is skipped; the nested ones are always queued.
int plexa_request_box_recursive(plexa_node *node, plexa_context *ctx);
int plexa_request_unfold_recursive(plexa_node *node, plexa_context *ctx);
int plexa_request_cluster_recursive(plexa_node *node, plexa_context *ctx);

// --- queries and immediate batch operations (window controller) ---------------
// `first` is the first node of a node list, followed through `next`.

// 1 when the list, or the live list of a boxed, wrapped or clustered subgraph
// met on the way, holds a folded subgraph.
int plexa_any_folded_subgraph(plexa_node *first, plexa_context *ctx);
// 1 when such a walk (descending into boxed, wrapped and clustered subgraphs)
// meets a boxed subgraph whose border is not invisible.
int plexa_any_boxed_subgraph(plexa_node *first, plexa_context *ctx);
// Every folded subgraph of the list, and nested ones, becomes boxed at once.
int plexa_box_all_folded(plexa_node *first, plexa_context *ctx);
// Innermost first, every boxed subgraph with a visible border becomes folded.
int plexa_fold_all_boxed(plexa_node *first, plexa_context *ctx);

// --- folding records ----------------------------------------------------------

// Appends a new record (code, no start or end node, empty class mask, path
// length 0) and makes it current. The pointer is valid until the vector of
// records next grows; NULL when the append fails.
plexa_folding_t *plexa_add_folding_record(int code, plexa_context *ctx);

// Toggles a node in a list of folding cells: a node already in the list with
// the same mark (its `revert`) is taken out and unmarked; otherwise it is
// marked and pushed at the front. 0 only when no cell can be allocated.
int plexa_folding_toggle_node(plexa_node *node, plexa_node_list **list, int mark,
                              plexa_context *ctx);
// The same on the current record's start list (mark 2) or end list (mark 1);
// 0 also when there is no current record.
int plexa_folding_toggle_start_node(plexa_node *node, plexa_context *ctx);
int plexa_folding_toggle_end_node(plexa_node *node, plexa_context *ctx);

// Returns the cells of every folding record to the cell pool, drops the
// records (no current one) and empties the five request queues (the two
// queues of the next pass stay).
void plexa_clear_fold_requests(plexa_context *ctx);

// --- loading ----------------------------------------------------------------------

// Every subgraph with no member gets one artificial node (the top graph never
// does), titled "_artificial_node_N_" with N from a process-wide counter that
// starts at 1; a warning names the subgraph. 0 when out of memory.
int plexa_add_artificial_nodes(plexa_context *ctx);

// The artificial-node counter's next value (for tests and diagnostics).
int plexa_artificial_node_counter_peek(void);

// Shows every edge class again (clears hidden_edge_classes when it exists).
void plexa_show_all_edge_classes(plexa_context *ctx);

// --- transitions used by fold execution and the visible graph ---------------------

// The frame argument of plexa_node_move_to_frame that only takes a node out
// of its list.
extern plexa_node plexa_detach_only_marker;
#define plexa_detach_only (&plexa_detach_only_marker)

// Marks a subgraph out of date, and with it every enclosing frame and every
// enclosing GDL subgraph; stops at the first one already out of date.
void plexa_subgraph_invalidate(plexa_node *node);

// Takes the node out of the list that holds it and appends it to the live
// list of `frame`, to the context's node list (frame NULL), or nowhere
// (plexa_detach_only). A region frame whose last node leaves is detached in
// turn and its member cells released. Never changes `in_nodelist`.
int plexa_node_move_to_frame(plexa_node *node, plexa_node *frame, plexa_context *ctx);

// Moves the members of `subgraph` into the live list of `summary`; the
// members of nested unfolded, wrapped or clustered subgraphs are gathered
// instead of those subgraphs' summary nodes.
int plexa_subgraph_gather_members(plexa_node *subgraph, plexa_node *summary, plexa_context *ctx);

// Appends the node to the context's node list unless it is already in it
// (`in_nodelist`).
void plexa_node_list_readd(plexa_node *node, plexa_context *ctx);

// The node (and, for a subgraph, its saved summary geometry and its whole
// live list) takes the old geometry of `source`: the start of the relayout
// animation.
void plexa_node_copy_old_geometry(plexa_node *source, plexa_node *node);

int plexa_subgraph_folded_to_boxed(plexa_node *node);
int plexa_subgraph_boxed_to_folded(plexa_node *node);
// Moves the live list out into the summary node's frame and detaches the
// summary node (state 0); the folded form first hands its old geometry on.
int plexa_subgraph_expand_folded(plexa_node *node, plexa_context *ctx);
int plexa_subgraph_expand(plexa_node *node, plexa_context *ctx);

// The innermost summary node whose live list holds, directly or through
// enclosing frames, every member of the subgraph, in *out; NULL when only
// the context's node list holds them all. 0 only when memory runs out.
int plexa_subgraph_common_frame(plexa_node *subgraph, plexa_node **out, plexa_context *ctx);

// Collapses an unfolded, wrapped or clustered subgraph into its summary
// node: the node goes into the common frame of its members, which move into
// its live list; its state becomes `state` (2 folded, 1 boxed).
int plexa_subgraph_collapse(plexa_node *node, int state, plexa_context *ctx);
int plexa_subgraph_collapse_folded(plexa_node *node, plexa_context *ctx);
int plexa_subgraph_collapse_boxed(plexa_node *node, plexa_context *ctx);
