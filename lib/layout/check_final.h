#pragma once
// Invariants of the finished drawing and of the tree layout, for
// `plexa-cli layout --check` and the tests. They only read the context and
// answer 1 when every invariant holds, else 0 with one line naming the first
// violation appended to `why`.
//
//   tree   (after the level stage of a graph laid out as a tree, while its
//          lists are the context's; 1 for any other graph) every parent lies above its children and
//          is centred over them (a single child right below it, up to the
//          rasters); the nodes of every level are ordered by x and, with a
//          treefactor of at most 0.5, keep xspace between them, so no two
//          subtrees overlap. (A larger treefactor lets a parent's children
//          start further left than the space on its own level allows.)
//   final  (after the drawing preparation) every box of a boxed or clustered
//          subgraph contains its members; every visible node has a size and
//          a place, lies inside the graph's size, and every edge segment of
//          the drawing has its end points at its end nodes; anchor points
//          are finite and lie within the height of their node; label sizes
//          are not negative; the spline index of every segment of a spline
//          graph points inside the graph's spline data, with room for the
//          factors of its own bends and joints, and is -1 exactly for single
//          straight segments.
#include "gdl/context.h"

int plexa_check_tree(plexa_context *ctx, plexa_vector_char_t *why);
int plexa_check_final(plexa_context *ctx, plexa_vector_char_t *why);
