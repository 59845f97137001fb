// Structural invariant checks of the layout stages, for the developer tool
// (plexa-cli layout --check) and the tests. They only read the context.
//
// Each check answers 1 when the invariants of its stage hold for the graph
// the context's lists hold now (call it from a layout observer, while that
// graph is being laid out), else 0 with a text naming the first violation
// appended to `why`.
//
//   fold     node lists are well linked, nodes sit in the list their
//            subgraph state asks for, and frame roots match
//   visible  every edge of an adjacency list is placed, its ends are nodes
//            of the graph, and the predecessor and successor lists agree
//   levels   every node of the three lists is on exactly one level, the one
//            of its depth; the entry behind the last level is empty; every
//            edge of an adjacency list goes exactly one level down; nodes
//            joined by near-edge connections share a level and name each
//            other; cluster bands are contiguous and nested
//
// Later stages add their own checks beside these (check_<stage>.h).
#pragma once

#include "gdl/context.h"

int plexa_check_fold(plexa_context *ctx, plexa_vector_char_t *why);
int plexa_check_visible(plexa_context *ctx, plexa_vector_char_t *why);
int plexa_check_levels(plexa_context *ctx, plexa_vector_char_t *why);

// The node's name in check messages: its title, or the kind and the index of
// a layout-time node in its list ("label#2", "dummy#5").
void plexa_check_node_name(const plexa_context *ctx, const plexa_node *node,
                           plexa_vector_char_t *out);
