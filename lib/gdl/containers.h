// Container instances over the graph records: node, edge and syntax-tree
// pointer lists, folding records, decoration commands, components, and the
// maps keyed by nodes, titles and contexts.
#pragma once

#include "gdl/records.h"
#include "vakta/map.h"
#include "vakta/vector.h"

struct gdl_stree_node;
struct plexa_context;

// Pointer lists.
VAKTA_VECTOR_DECLARE(plexa_vnode_tp_t, plexa_vnode_tp, plexa_node *, nullptr)
VAKTA_VECTOR_DECLARE(plexa_vedge_tp_t, plexa_vedge_tp, plexa_edge *, nullptr)
VAKTA_VECTOR_DECLARE(plexa_vstreep_t, plexa_vstreep, gdl_stree_node *, nullptr)

// Folding records; the zero record is (-1, NULL, NULL, 0, -1).
VAKTA_VECTOR_DECLARE_RECORD(plexa_vfolding_t_t, plexa_vfolding, plexa_folding_t,
                            (plexa_folding_t{-1, nullptr, nullptr, 0, -1}))

// Decoration commands. The zero element is a process-wide record that
// plexa_init_zero_elements sets (all 0) at library start.
extern plexa_deco_cmd plexa_vdecocmd_zero;
VAKTA_VECTOR_DECLARE_RECORD(plexa_vdecocmd_t_t, plexa_vdecocmd, plexa_deco_cmd, plexa_vdecocmd_zero)

// Components of coordinate assignment.
VAKTA_VECTOR_DECLARE_RECORD(plexa_vcomponent_t_t, plexa_vcomponent, plexa_component,
                            (plexa_component{nullptr, 0, 0}))

// Maps over records.
// Context serial number to context: the process-wide registry.
VAKTA_MAP_DECLARE_WORD(plexa_mint_context_tp_t, plexa_mint_context_tp, int, plexa_context *,
                       nullptr)
// Interned title (compared by address) to its node.
VAKTA_MAP_DECLARE_WORD(plexa_map_charp_plexa_node_tp_t, plexa_map_charp_plexa_node_tp, const char *,
                       plexa_node *, nullptr)
// Ordered pair of visible nodes to the substitution edge made for the pair.
VAKTA_MAP_DECLARE_PAIR(plexa_mnodetuple_t_edge_tp_t, plexa_mnodetuple_t_edge_tp, plexa_node *,
                       plexa_node *, plexa_edge *, nullptr)
// Edge to a float, for the viewer (e.g. a per-edge position along its path).
VAKTA_MAP_DECLARE_WORD(plexa_medge_tp_float_t, plexa_medge_tp_float, plexa_edge *, float, 0.0f)

// Sets the zero elements of the record instances that are not constants.
// Part of library start-up, before any container of those types is made.
int plexa_init_zero_elements(void);
