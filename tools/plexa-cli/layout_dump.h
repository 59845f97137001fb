#pragma once
// Canonical text dumps of a layout for plexa-cli layout: the same input
// gives the same bytes in every run (no addresses, no hash-map order).
//
// Graph nodes are named by their titles in single quotes, layout-time nodes
// by their kind and their place in their list: label#N (first layout-time
// list), dummy#N (second list).

#include <string>

struct plexa_context;
struct plexa_node;

// The graph being laid out (the context's lists) as far as `stage` (a
// plexa_layout_stage) has built it: nodes with levels, level orders and
// leaders, adjacency, near-edge connections; positions once coordinates
// exist, edge points once edges are finished. summary is the subgraph being
// laid out, NULL for the top graph.
std::string plexa_cli_dump_graph(plexa_context *ctx, int stage, const plexa_node *summary);

// The state after the layout: the node lists with subgraph states, boxes,
// live and hidden lists, the detached subgraphs, the focus subgraph.
std::string plexa_cli_dump_result(plexa_context *ctx, int stage);

// {"nodes":[...],"edges":[...]} of the laid-out graph: every visible node
// with its centre and size, every visible edge from its start to its end
// with the points of all its segments (through dummy and label nodes).
std::string plexa_cli_layout_json(plexa_context *ctx);

// The name of a node in dumps (see above).
std::string plexa_cli_node_name(const plexa_context *ctx, const plexa_node *node);
// Forgets the places of layout-time nodes that the names above remember;
// every dump starts with it, since the lists change between stages.
void plexa_cli_names_reset();
