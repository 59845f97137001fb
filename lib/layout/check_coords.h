#pragma once
// Invariants of coordinate assignment and edge finishing, checked by
// `plexa-cli layout --check` after the coords and edges stages and by tests.
// They only read the context.
//
// coords (the top-to-bottom drawing before edge finishing):
//   - in every level the nodes keep their order and neighbours keep xspace
//     between two real nodes, xlspace when either is a dummy node (so no two
//     nodes of a level overlap);
//   - real nodes have their centre on xraster, dummy nodes of width 0 their x
//     on xlraster, anchor nodes either; under the linear-segment methods
//     (which put a segment on one vertical line) the first node of every
//     segment has its centre on the raster of its segment;
//   - every level lies below the one before it; a level starts on yraster
//     unless it follows a cluster level or has height 0, and its nodes are
//     aligned in it by node_alignment.
// edges (after the orientation transform):
//   - every edge of the adjacency lists that is drawn starts on its source's
//     box and ends on its target's box (on the box's border for shapes whose
//     ends are not fitted to an outline);
//   - its upper and lower bend lie between its start and its end along the
//     layout direction, and in a top-to-bottom drawing inside the gap between
//     the two levels;
//   - with manhattan: each of its three legs is axis-parallel, and no two
//     edges of one gap have vertical pieces that overlap on one x (pieces
//     that leave or enter a node at one shared port excepted).
// Located and force-directed graphs only get the first edge check.

#include "gdl/context.h"

int plexa_check_coords(plexa_context *ctx, plexa_vector_char_t *why);
int plexa_check_edges(plexa_context *ctx, plexa_vector_char_t *why);
