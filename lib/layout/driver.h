// The layout driver: one layout of a loaded context.
//
// plexa_layout runs passes while regions keep making new subgraphs. A pass
// executes the queued fold requests, lays out every out-of-date boxed
// subgraph by itself (innermost first, so that it enters its parent's layout
// as one node of the size of its box), and then runs the pipeline of the top
// graph (or of the focus subgraph only). One graph's pipeline
// (plexa_layout_graph) is: the visible graph, then either the layout of
// located nodes, the force-directed layout, or levels, crossing reduction,
// coordinates and edge finishing, the tree layout taking the place of the
// middle two. After the last pass every node gets its visibility flags, the
// drawing preparation runs once per graph, and the program's end-of-layout
// hook is called.
//
// While a graph is laid out, the nodes inside a boxed subgraph (and the edge
// points that move with them) are relative to the box's corner; between
// layouts everything is absolute.
#pragma once

#include "gdl/context.h"

// The stages of a layout, in pipeline order, as the observer sees them.
enum plexa_layout_stage {
  PLEXA_STAGE_PASS = 0,    // a layout pass starts (no graph yet)
  PLEXA_STAGE_FOLD = 1,    // fold requests executed
  PLEXA_STAGE_VISIBLE = 2, // a graph's visible graph built and its settings made consistent
  PLEXA_STAGE_LEVELS = 3,  // levels assigned (for algorithm 13 the tree layout ran too)
  PLEXA_STAGE_CROSSINGS = 4,
  PLEXA_STAGE_COORDS = 5,
  PLEXA_STAGE_EDGES = 6, // edges finished (also after a located or force-directed layout)
  PLEXA_STAGE_FULL = 7   // drawing preparation and the end-of-layout hook
};

// Lets a developer tool or a test watch a layout and stop it early.
struct plexa_layout_observer {
  // The last stage to run; the layout stops after it (every graph's pipeline
  // stops there, the drawing preparation and the end-of-layout hook run only
  // for PLEXA_STAGE_FULL). A layout stopped early leaves `layout_done` 0 and
  // marks no subgraph up to date.
  int stop;
  // Called after every stage of every graph, with the summary node of the
  // subgraph being laid out (NULL for the top graph), and with
  // PLEXA_STAGE_PASS at the start of every pass. While it runs, the context's
  // lists and level table are those of that graph. An answer of 0 ends the
  // layout with failure. May be NULL.
  int (*after_stage)(plexa_context *ctx, int stage, plexa_node *summary, void *data);
  void *data;
};

// Lays the context out. 1 on success; 0 when a phase failed, memory ran out,
// progress reporting failed or the end-of-layout hook answered 0 (the context
// may then be laid out again or destroyed, but not drawn).
int plexa_layout(plexa_context *ctx);
// The same, watched by an observer (NULL: as plexa_layout).
int plexa_layout_observed(plexa_context *ctx, const plexa_layout_observer *observer);

// The pipeline of the graph whose nodes are the context's node list, with the
// settings in the top graph's record.
int plexa_layout_graph(plexa_context *ctx);
// Lays out a boxed subgraph (and the boxed subgraphs inside it) by itself,
// unless its last layout is still valid.
int plexa_layout_subgraph(plexa_node *summary, plexa_context *ctx);

// Keeps the geometry every node and box had before this layout.
void plexa_save_old_geometry(plexa_node *first, plexa_context *ctx);
// The number of graph layouts the pass will run.
int plexa_count_layouts(plexa_node *first, plexa_context *ctx);
// Numbers the nesting intervals (visible_min, visible_max) of the list and of
// every live list in it; 1 when some node had a non-empty live list.
int plexa_number_nesting(plexa_node *first, int *counter);
// Moves the three lists (and the insides of their boxed subgraphs, relative
// to their boxes) by (-dx, -dy), or back by (dx, dy).
void plexa_to_relative(plexa_node *list, plexa_node *layout_list, plexa_node *dummy_list, int dx,
                       int dy);
void plexa_to_absolute(plexa_node *list, plexa_node *layout_list, plexa_node *dummy_list, int dx,
                       int dy);
// Moves a node and the edges that end at it.
void plexa_node_translate(plexa_node *node, int dx, int dy);

// 1 when the node has visible edges (or needs none) in the graph it is laid
// out in; 0 for a node whose edges are all hidden, or a single node that its
// graph hides.
int plexa_test_visible_edge(plexa_node *node, plexa_context *ctx);
// The same test with the graph's hide_singles given: the visible-graph pass
// uses the value of the graph being laid out, which it may have cleared.
int plexa_node_has_visible_edges(plexa_node *node, int hide_singles, plexa_context *ctx);
// 1 when no folded subgraph hides the node (and, with a focus subgraph, the
// node lies inside it).
int plexa_test_visible_fold(plexa_node *node, plexa_context *ctx);
