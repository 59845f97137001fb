// Regions: parts of the graph that the GDL text names by start nodes and end
// nodes or a path length, grown into new subgraphs.
//
// The first layout pass after loading grows one subgraph from every folding
// record (regions and `folding` attributes), in the visible-graph pass of the
// graph that holds the record's start nodes. The new subgraph starts
// unfolded with the region's nodes as members; it is queued for the next
// pass (boxed or folded, and made the focus for codes 3 and 6) and the
// context's `relayout_pending` is set, so the driver runs another pass whose
// fold execution collapses it.
//
// Reads: the folding records, the visible graph (adjacency of the node list,
// `in_nodelist`). Writes: new summary nodes, their member lists, the
// next-pass request queues, `focus_subgraph`, `relayout_pending`, node
// `marked_2` (index + 1 of the record that took the node) and `in_nodelist`
// of the nodes taken.
#pragma once

#include "gdl/context.h"

// The new summary node of the record: a subgraph made with the record's first
// visible start node as template. NULL when the record has no visible start
// node in the graph at hand, or when memory runs out (*failed set).
plexa_node *plexa_region_create(plexa_folding_t *record, int *failed, plexa_context *ctx);

// Takes the member's edges that cross the region's border out of the visible
// graph (or replaces them by their substitution edges) and clears the
// member's adjacency lists. 0 when out of memory.
int plexa_region_reroute_member_edges(plexa_node *member, plexa_node *region, plexa_context *ctx);

// Grows a region from every folding record that has not yielded one yet and
// has a visible start node in the graph being laid out. 0 when out of memory.
int plexa_grow_regions(plexa_context *ctx);

// Warns once for every folding record that yielded no region in this pass
// (none of its start nodes was visible). Called before the records are
// cleared at the end of a layout pass.
void plexa_report_unused_regions(plexa_context *ctx);
