#pragma once
// Edges as the viewer sees them: one plexa_edge_data record per edge, naming
// the piece it starts with at its source, the real nodes it joins through the
// layout's dummy and label nodes, the end it is followed from, and where it
// leaves the node the records are gathered around. A node's adjacent edges
// as records in angular order, their count, and the point where an edge
// meets a node. Main thread, over a laid-out context.

#include <cstdint>

#include "gdl/containers.h"
#include "vakta/vector.h"

struct plexa_context;

struct plexa_edge_data {
  plexa_edge *start_segment; // the piece the edge starts with at its source node
  plexa_node *source_node;   // the real node at the edge's start
  plexa_node *target_node;   // the real node at the edge's end
  float near_factor;         // >= 0 followed from source_node, < 0 from target_node
  int32_t start_x, start_y;  // where the edge leaves the node gathered around
  int32_t mid_x, mid_y;      // the next point of that piece
  float angle_start, angle_mid; // radians in [0, 2 pi) around that node's centre
};

VAKTA_VECTOR_DECLARE_RECORD(plexa_vedata_t_t, plexa_vedata, plexa_edge_data, (plexa_edge_data{}))

// A chain dummy (dummy, neither anchor dummy nor cluster end) or a label node:
// an edge runs through such nodes from one real node to another.
int plexa_is_pass_through(const plexa_node *node);

// The start piece and the real ends of a picked piece: *piece becomes the
// piece at the source (or at the label node), *source and *target the real
// nodes (an anchor dummy stands for its connection's left node).
void plexa_edge_chain_ends(plexa_edge **piece, plexa_node **source, plexa_node **target);

// Records of the node's visible edges in angular order around it, starting
// from the reference piece (or the orientation's direction); NULL when memory
// runs out. The caller frees it with plexa_vedata_delete.
plexa_vedata_t_t *plexa_adjacent_edge_data(plexa_node *node, plexa_edge *reference,
                                           int orientation);
// The number of records plexa_adjacent_edge_data gives for the node.
int plexa_count_visible_edges(const plexa_node *node);
// Appends the record of one adjacent edge of the node; 1, or the vector
// status on failure.
int plexa_add_edge_data(plexa_vedata_t_t *records, plexa_node *node, plexa_edge *piece,
                        int outgoing);
// Fills the angles around the node and sorts the records stably by mid angle,
// then start angle (differences within 0.025 count as equal).
void plexa_sort_edge_data_by_angle(plexa_vedata_t_t *records, plexa_node *node,
                                   plexa_edge *reference, int orientation);
// The clockwise angle (y down) of the point around the centre from the unit
// reference direction, in [0, 2 pi); 0 for a point at the centre.
float plexa_edge_angle(float px, float py, float cx, float cy, float rx, float ry);
// The point where the record's edge meets the node: 7 units inside the drawn
// end toward the node's centre (the midpoint when the end lies closer).
void plexa_edge_end_point(const plexa_edge_data *record, const plexa_node *node, int32_t *x,
                          int32_t *y);

// Records of picked pieces (the vector is taken over and freed), each
// followed from the end that is better in view at the point P with the
// visible area R; runs of more than two records that share a node are listed
// around that node in angular order. NULL when picked is NULL or memory runs
// out.
plexa_vedata_t_t *plexa_edge_data_at_point(plexa_vedge_tp_t *picked, float px, float py, float rx,
                                           float ry, float rw, float rh, int divide, float zoom,
                                           plexa_context *ctx);
