#pragma once
// Invariants crossing reduction leaves in the level table `levels`, checked
// by `plexa-cli layout --check` after the crossings phase and by tests:
//
//   - every level's `count` is its list length, its nodes have `depth` = the
//     level and `position` = their index, `leaders` is the order reversed,
//     the sentinel level is empty;
//   - every edge of a level's successor lists ends on the next level, the
//     adjacency lists are sorted by the position of the other end and
//     pred_left/pred_right/succ_left/succ_right are their first and last edges;
//   - the stored crossing count of every level pair equals a recount that
//     shares no code with the phase's accumulator tree;
//   - without clustered subgraphs: the nodes of one connected component lie
//     side by side in every level, and nodes with horizontal orders (outside
//     near-edge groups) keep them within their component;
//   - without clustered subgraphs, near-edge groups and anchored edges (the
//     refinements that may trade crossings for other aims): the result has no
//     more crossings than the search left.

#include <cstdint>

struct plexa_context;
struct plexa_depth_entry;

// 1 when every invariant holds; otherwise 0 and the first violation, as one
// line of text, in violation (at most size bytes, terminated).
int plexa_check_crossings(plexa_context *ctx, char *violation, int size);

// Crossings between levels L and L + 1 of a table, counted pair by pair (or
// by an inversion count for large levels), from the list order alone.
// Every edge counts, invisible ones too.
int64_t plexa_crossings_recount(const plexa_depth_entry *table, int level);
