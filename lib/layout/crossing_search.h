#pragma once
// The crossing search: phase 1 alternates down and up sweeps of weight
// sorting level by level, phase 2 rotates runs of equal weights to leave
// local minima; the best order found is kept.
//
// Reads:  the work table `work_levels` and the saved table `levels` (equal at
//         the start), the group leaders' adjacency lists, marked_2
//         (components), horizontal orders, the settings cross_min,
//         cross_max, crossing_weight, crossing_phase2, fast_crossing_phase2
//         and the time budget (60 % checkpoint).
// Writes: the orders and crossing counts of both tables (`levels` the best
//         order, `work_levels` the current one, with no more crossings),
//         best_crossings, cross_iterations, cross_equal_step,
//         cross_phase1_active, cross_phase2_level; every level node's
//         `position` becomes its index in the work order.
//
// The graph does not change while the search runs, only the orders, so the
// search works on a compact copy: node ids numbered level by level, the
// adjacency between neighbouring levels as index arrays, positions in one int
// array. Every count and weight then reads contiguous arrays instead of
// chasing list cells, edges and node records.

struct plexa_context;

// Step 9 of the phase: repeated calls of the search while they improve the
// best count, within cross_min, cross_max and the time budget. 1, or 0 when
// memory ran out.
int plexa_search_crossings(plexa_context *ctx);

// One call of the search (phase 1, then phase 2). 1, or 0 when memory ran out.
int plexa_crossing_search(plexa_context *ctx);

// Phase 2 of the search runs the steps above and below a rotated level on
// two threads (the result is the same) when the level table holds at least
// min_ids nodes (4,000 by default, also when min_ids is negative) and the
// process may run on two cores; lanes 1 keeps it to the calling thread.
// Process-wide, for tests and measurements; answers the lanes set before.
int plexa_crossing_search_lanes(int lanes, int min_ids);

// How long either thread of the two spins, waiting for the other, before it
// blocks (2,000 microseconds by default, also when negative; 0 blocks at
// once). For tests; answers the value set before.
int plexa_crossing_search_spin(int microseconds);
