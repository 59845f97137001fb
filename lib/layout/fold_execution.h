// Fold execution and the edges of a boxed subgraph.
//
// At the start of every layout pass, fold execution puts back the nodes that
// the previous visible-graph pass hid and carries out the queued fold
// requests in a fixed order (fold, box, unfold, wrap, cluster; each queue
// from first to last entry), choosing each transition by the subgraph's
// state at that moment (progress phase 2, one step per request).
//
// Reads and writes: the five request queues (read, not emptied), the
// context's and the out-of-date boxed subgraphs' hidden-node lists (emptied),
// subgraph states and the lists their members live in.
#pragma once

#include "gdl/context.h"

// 1, or 0 when progress reporting or a transition fails.
int plexa_perform_folding(plexa_context *ctx);

// Moves the edges whose two ends lie inside the nesting interval (low, high)
// of a boxed subgraph to the front of the edge vector, sets their
// `is_marked` (the others' is cleared) and answers their number. The caller
// sets `in_nodelist` on the subgraph's live list around the call.
int plexa_partition_subgraph_edges(plexa_context *ctx, int low, int high);
