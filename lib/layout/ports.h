#pragma once
// Port numbering and the straight phase.
//
// Port numbering gives every edge end a slot on the side of the node it
// leaves or enters (edge `weight_successor` at its start, `weight_predecessor`
// at its end, numbered from 1) and every node its slot counts (node
// `weight_successor` out-ports, `weight_predecessor` in-ports); the slot k of
// n slots lies at x + width * k / (n + 1). Edges that may share a port get
// one slot. With spreading, round and pointed shapes put the straight-down
// slot in the middle and slanted shapes move their slots off the slanted
// corners. Horizontal edges of located graphs ('l', 'r') get no slot.
//
// The straight phase moves chains of nodes with at most one predecessor and
// one successor onto one vertical line, so that long edges through dummy
// nodes come out straight. It reads and keeps the coordinate invariants of
// coords.h: level order, spacings and rasters. Scratch: node `marked_2`,
// `marked_3`, `fullprio_next`. Needs the level index of coords.h.

struct plexa_context;
struct plexa_node;

// Numbers the ports of every node of the three node lists.
void plexa_number_ports(int spread, plexa_context *ctx);
void plexa_number_node_ports(plexa_node *n, int spread, plexa_context *ctx);
// The numbering with spreading, once the ports are numbered without it and
// no edge list, edge or port number changed since: only the nodes of a shape
// whose ports spread are numbered again, the others keep the numbers they
// have, which are the ones a new numbering gives them.
void plexa_spread_numbered_ports(plexa_context *ctx);

// The straight phase; answers 1 (also when it stops at the time limit), 0
// only when the level index cannot be made.
int plexa_straight_phase(plexa_context *ctx);
// 1 when every chain node from n (upward through predecessors or downward
// through successors) can take centre c; plexa_chain_move moves them up to
// the first node that would come too close to its neighbour, 1 when one moved.
int plexa_chain_can_move(plexa_node *n, int c, int up, plexa_context *ctx);
int plexa_chain_move(plexa_node *n, int c, int up, plexa_context *ctx);
