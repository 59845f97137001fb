// The per-document library context and the functions over it.
//
// Everything that belongs to one document's graph lives in one plexa_context:
// reader state, the graph with its nodes, edges and attribute records (taken
// from the context's element pools), the string table, the palette, the fold
// templates, fold requests, the layout's working state, the random generator
// and the application's user_data pointer. A new context is a copy of a
// process-wide template made once at start-up.
//
// Where each group of fields is used:
//   identity, strings, reader   the scanner and parser (gdl/scanner, gdl/grammar,
//                               gdl/stree); graph building frees the tree pool
//                               and parser vectors after a successful build.
//   application link, layout    the layout driver, drawing preparation and the
//   state                       application (user_data is never looked into).
//   layout settings without     coordinate assignment and linear segments.
//   GDL attribute
//   graph-wide values           graph attribute evaluation (written), layout
//                               driver, edge finishing, time limit (read).
//   force-directed              attribute evaluation (parameters); the
//                               force-directed layout (parameters, fd_* state).
//   palette, names, progress,   attribute evaluation and graph building
//   generator, templates        (palette, names, classes, fold templates);
//                               progress reporting; the force-directed layout
//                               (generator); fold execution (templates).
//   working state of the layout the layout phases; each phase says what it
//                               keeps there. Arrays here are malloc'd by their
//                               phase and freed with free() by the context.
//   folding                     graph building (foldings), fold requests and
//                               fold execution, the edge-class dialog.
//   graph                       everything: node lists, pools, maps, edges,
//                               selection and highlight of the viewer.
//
// Creating, looking up and destroying contexts may happen on any thread: the
// registry, the live-context set and the serial counter are guarded by one
// process-wide lock inside the library. Everything else in a context is used
// by one thread at a time (its worker during a layout, the main thread
// between layouts); a context must not be used while another thread destroys
// it.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "gdl/containers.h"
#include "gdl/records.h"
#include "vakta/pool.h"
#include "vakta/random.h"

struct gdl_stree_node;

struct plexa_context {
  // --- Identity, strings, reader -------------------------------------
  int id; // serial number; key in the registry
  plexa_symtab_t *symtab;
  // Scanner state.
  int source_column;
  int source_line;
  const char *current_file;    // interned
  const char *main_file;       // interned
  const unsigned char *buffer; // borrowed from the caller of a load
  int buffer_position;
  int buffer_length;
  int lookahead; // next decoded character, -1 none
  int encoding;  // plexa_text_encoding
  plexa_vector_char_t *token_text;
  plexa_vector_int_t *string_chars;
  // Parser state and syntax tree.
  plexa_cluster *tree_pool; // of gdl_stree_node
  plexa_vstreep_t *tree_children;
  plexa_vstreep_t *list_stack;
  plexa_vector_int_t *list_counts;
  gdl_stree_node *tree_root;

  // --- Application link and layout state -----------------------------
  int layout_done;
  void *user_data; // the application's record
  int relayout_all;
  int layout_top_graph;
  int has_nested_lists;
  int has_wrapped_nodes;
  int some_info_shown;
  const char *graph_title;
  plexa_graph_attrib *top_graph; // own memory (not from a pool)
  plexa_color graph_color;
  plexa_node *focus_node;

  // --- Layout settings without GDL attribute -------------------------
  int near_alignment;
  int near_alignment_rounds;
  int segment_period;
  int balance_repeats;

  // --- Graph-wide values of the GDL text and dialog -------------------
  int max_priority;
  int exact_clipping;
  int time_limit;        // seconds; set by the layout dialog
  int active_time_limit; // budget of the running layout, below 1 none
  int64_t time_start;    // monotonic clock, whole seconds, when the budget started
  int arrow_mode;
  int scale_shrink, scale_stretch;
  int maxspect;
  int graph_width_attr, graph_height_attr;
  plexa_node *focus_subgraph;
  int previous_graph_width, previous_graph_height;
  int graph_width, graph_height;

  // --- Force-directed parameters and working state --------------------
  int attraction;
  int repulsion;
  int fdmax;
  int tempmax;
  int tempmin;
  int temptresh;
  int tempscheme;
  double tempfactor;
  int rand_factor;
  int rand_rounds;
  float gravity;
  int rand_impulse;
  int magnetic_field[2];
  int magnetic_force[2];
  int energetic;
  double ecrossing;
  double elapping;
  double egravity;
  double erepulsion;
  double eattraction;
  double eborder;
  int exborder;
  int eyborder;
  int fd_current_field;
  int fd_current_force_sq;
  int fd_keep_in_box;
  int fd_node_count;
  int fd_sum_x;
  int fd_sum_y;
  int fd_iteration;
  int fd_total_temperature;
  int fd_start_temperature;
  int fd_iteration_temperature;
  double fd_adapt_factor;
  double fd_cooling;
  double fd_cooling_end;
  double fd_magnetic_fx;
  double fd_magnetic_fy;

  // --- Palette, names, progress, generator, templates -----------------
  plexa_color palette[PLEXA_PALETTE_SIZE];
  unsigned char palette_defined[PLEXA_PALETTE_SIZE];
  int info_names_defined;
  const char *info_names[3];
  int action_names_defined;
  const char *action_names[4];
  const char *action_commands[4];
  int class_names_defined;
  int class_count;
  const char **class_names; // malloc'd array of class_count names (index class - 1)
  int progress_total;
  int progress_count;
  int progress_mode;    // PLEXA_PROGRESS_LOADED | PLEXA_PROGRESS_FOLDING
  int progress_phase;   // phase last reported, -1 none
  int progress_percent; // percentage last reported, -1 none
  px_random_generator *random_generator;
  unsigned int random_value;
  int max_nesting_depth;
  plexa_node foldnode;                   // folded-node template
  plexa_node_attrib foldnode_attributes; // foldnode.node_attributes points here
  plexa_edge foldedge;                   // folded-edge template
  int foldedge_label_color_given;
  int foldedge_arrow_color_given;
  int foldedge_backarrow_color_given;
  int foldnode_border_color_given;
  int node_folding;
  int region_mode;
  int region_status;

  // --- Working state of the layout ------------------------------------
  plexa_vnode_tp_t *work_nodes;
  plexa_vedge_tp_t *work_edges;
  plexa_mnodetuple_t_edge_tp_t *node_pair_edges;
  // Level phase.
  int level_dfs_counter;          // numbering counter for depth-first indexes
  int level_work;                 // second working int of the level phase
  plexa_cluster *level_work_pool; // plexa_node_list cells of algorithm 0
  int max_in_degree;
  int max_out_degree;
  int last_level;
  int has_clustered_subgraphs;
  plexa_depth_entry *levels; // malloc'd, levels_capacity entries
  int levels_capacity;
  // Crossing reduction.
  int *cross_tree;
  int cross_tree_size; // counters allocated in cross_tree
  plexa_depth_entry *work_levels;
  int work_levels_capacity;
  int max_level_width;
  int max_horizontal_order; // -1 none
  int64_t best_crossings;
  int64_t cross_search_crossings; // best count of the search, before the refinements
  int cross_iterations;
  plexa_edge **edge_scratch;
  int edge_scratch_capacity;
  plexa_node **node_scratch_a;
  int node_scratch_capacity;
  plexa_node **node_scratch_b;
  int cross_equal_step;
  int cross_phase1_active;
  int cross_phase2_level;
  plexa_node_list *expand_left_head, *expand_left_tail;
  plexa_node_list *expand_right_head, *expand_right_tail;
  plexa_node_list **splice_link; // the link that points at the leader's cell
  plexa_node_list *splice_cell;
  plexa_node_list *splice_next;
  // Coordinate assignment.
  int *coord_shift;
  int *coord_weight;
  plexa_node **coord_nodes;
  plexa_vcomponent_t_t *components;
  int last_deviation;
  int best_deviation;
  int deviation_stalled;
  plexa_lin_segment *segment_order;
  plexa_lin_segment *segment_order_reverse;
  // Edge finishing and Manhattan channels.
  plexa_node_list **upper_cells;
  plexa_node_list **lower_cells;
  plexa_dllist *right_tracks, *right_tracks_tail;
  int right_track_count;
  int right_track_max;
  int last_end_x;
  plexa_dllist *left_tracks, *left_tracks_tail;
  int left_track_count;
  int left_track_max;
  int last_start_x;
  int max_tracks;
  // Visible graph.
  plexa_node *hidden_nodes; // linked by next

  // --- Folding -----------------------------------------------------------
  plexa_vnode_tp_t *fold_requests;
  plexa_vnode_tp_t *box_requests;
  plexa_vnode_tp_t *unfold_requests;
  plexa_vnode_tp_t *wrap_requests;
  plexa_vnode_tp_t *cluster_requests;
  plexa_vfolding_t_t *foldings;
  int current_folding; // -1 none
  int relayout_pending;
  plexa_vnode_tp_t *next_box_requests;
  plexa_vnode_tp_t *next_fold_requests;
  int *hidden_edge_classes; // malloc'd, class_count entries, non-zero = hidden
  int *class_dialog_flags;  // malloc'd, class_count entries

  // --- Graph -------------------------------------------------------------
  int next_reference_number;
  plexa_node *current_summary; // subgraph being laid out, NULL for the top graph
  plexa_cluster *node_pool;
  plexa_cluster *layout_node_pool;
  plexa_node *detached_subgraphs, *detached_subgraphs_tail;
  plexa_node *node_list, *node_list_tail;
  int node_count;
  plexa_node *layout_nodes, *layout_nodes_tail; // label nodes and others
  int layout_node_count;
  plexa_node *dummy_nodes, *dummy_nodes_tail; // anchor, cluster and other dummies
  int dummy_node_count;
  plexa_cluster *html_pool;
  plexa_cluster *node_attrib_pool;
  plexa_cluster *layout_node_attrib_pool;
  plexa_cluster *graph_attrib_pool;
  plexa_graph_attrib *graph_records; // all subgraph records, newest first
  plexa_cluster *edge_pool;
  plexa_cluster *layout_edge_pool;
  plexa_vedge_tp_t *edges; // all graph edges in creation order
  int pass_edge_count;
  plexa_edge *layout_edges; // linked by intern, newest first
  plexa_cluster *adjacency_pool;
  plexa_vedge_tp_t *near_edges;
  plexa_vedge_tp_t *back_edges;
  plexa_cluster *connection_pool;
  plexa_cluster *member_cell_pool;
  plexa_cluster *level_cell_pool;
  plexa_cluster *manhattan_pool; // plexa_dllist cells
  plexa_lin_segment *segments;
  plexa_cluster *segment_pool;
  plexa_cluster *coord_cell_pool;
  plexa_map_charp_plexa_node_tp_t *title_map;
  plexa_mnode_tp_int_t *selection;
  int selected_leaf_count;
  int selected_subgraph_count;
  int selected_nested_count;
  plexa_node *current_node;
  plexa_mnode_tp_int_t *highlight;
  plexa_vdecocmd_t_t *decorations;
  plexa_vector_int_t *tab_stops; // NULL when none
};

// ---------------------------------------------------------------------------
// Process-wide set-up, contexts, string table.

// Makes the live-context set and the registry and fills the context template
// and the graph-attribute template. 1, or 0 when a map cannot be made. Called
// once by the library start-up.
int plexa_init_defaults(void);

// A new context, copy of the template, registered under the next serial
// number; NULL when memory runs out (nothing registered then).
plexa_context *plexa_context_create(void);
// The live context with that serial number, or NULL.
plexa_context *plexa_context_lookup(int id);
// 1 when ctx was a live context and is gone now; 0 (nothing touched) for a
// pointer that is not a live context: a stale pointer, a second destroy, or
// an old address that a newer context reuses.
int plexa_context_destroy(plexa_context *ctx);
// As plexa_context_destroy, and only when ctx is the live context with serial
// number id. A holder whose pointer may be stale (its context destroyed and
// the address taken by a newer one) keeps the id and uses this form: the newer
// context has another id and stays.
int plexa_context_destroy_serial(plexa_context *ctx, int id);
// Frees everything the context owns and the context itself.
void plexa_context_free_members(plexa_context *ctx);

// Interned copy of text (equal texts give equal pointers), NULL for NULL text
// or when memory runs out.
const char *plexa_symtab_intern(plexa_context *ctx, const char *text);
// The table takes the heap text over (frees it when the text is present).
const char *plexa_symtab_intern_owned(plexa_context *ctx, char *heap_text);
// Interned copy of the first length bytes; NULL when length < 1.
const char *plexa_symtab_intern_n(plexa_context *ctx, const char *text, int length);
// The formatted text, interned; NULL when it cannot be made.
const char *plexa_symtab_printf(plexa_context *ctx, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
const char *plexa_symtab_vprintf(plexa_context *ctx, const char *format, va_list args);

// ---------------------------------------------------------------------------
// Object allocation. Constructors answer NULL when a pool cannot grow and link
// nothing in that case.

plexa_node *plexa_node_alloc(plexa_context *ctx, int layout_time);
plexa_node_attrib *plexa_node_attrib_create(plexa_context *ctx, plexa_node *node, int layout_time);
// Graph node appended to the context's node list; attributes copied from the
// template when one is given.
plexa_node *plexa_graph_node_create(plexa_context *ctx, const plexa_node *templ);
// Subgraph summary node with its graph attributes, appended to the list of
// detached subgraph nodes.
plexa_node *plexa_subgraph_node_create(plexa_context *ctx, const plexa_node *templ);
// Layout-time node without attribute record; frame_root is the subgraph being
// laid out. The caller links it into a layout-time list.
plexa_node *plexa_layout_node_create(plexa_context *ctx, int text_mode, int width, int height,
                                     int border_width, plexa_color color, plexa_color text_color,
                                     plexa_color border_color, int horizontal_order);
plexa_edge *plexa_edge_alloc(plexa_context *ctx, int layout_time);
// Graph edge appended to edges; NULL when the append fails.
plexa_edge *plexa_graph_edge_create(plexa_context *ctx, const plexa_edge *templ);
// Layout-time edge pushed on layout_edges (newest first, through intern).
plexa_edge *plexa_layout_edge_create(plexa_context *ctx, int line_style, int thickness,
                                     int edge_class, int priority, plexa_color color,
                                     plexa_color label_color, int arrow_size_target,
                                     int arrow_size_source, int arrow_style_target,
                                     int arrow_style_source, plexa_color arrow_color_target,
                                     plexa_color arrow_color_source, int horizontal_order);
plexa_connection *plexa_connection_create(plexa_node *node, plexa_context *ctx);
plexa_lin_segment *plexa_lin_segment_create(plexa_node *node, plexa_context *ctx);
void plexa_lin_segments_clear(plexa_context *ctx);
plexa_coord_cell *plexa_coord_cell_alloc(plexa_context *ctx);
void plexa_coord_cells_clear(plexa_context *ctx);
// New cell {edge, old head}, which becomes the head; NULL when out of memory.
plexa_adjacency_edge *plexa_adjacency_push(plexa_edge *edge, plexa_adjacency_edge **head,
                                           plexa_context *ctx);

// ---------------------------------------------------------------------------
// Defaults, templates, copying.

void plexa_node_defaults(plexa_context *ctx, plexa_node *node);
void plexa_edge_defaults(plexa_context *ctx, plexa_edge *edge);
void plexa_graph_attrib_defaults(plexa_context *ctx, plexa_graph_attrib *record);
void plexa_foldnode_defaults(plexa_context *ctx, plexa_node *templ);
// Answers the template's interned label "...".
const char *plexa_foldedge_defaults(plexa_context *ctx, plexa_edge *templ);
// Copy only the fields that are set in the template.
void plexa_node_inherit(const plexa_node *templ, plexa_node *node);
void plexa_edge_inherit(const plexa_edge *templ, plexa_edge *edge);
// Copy every attribute field.
void plexa_node_copy_attributes(const plexa_node *templ, plexa_node *node);
void plexa_edge_copy_attributes(const plexa_edge *templ, plexa_edge *edge);
void plexa_graph_attrib_copy_settings(plexa_graph_attrib *dst, const plexa_graph_attrib *src);
void plexa_graph_attrib_copy_from_top(plexa_graph_attrib *dst, plexa_context *ctx);
void plexa_graph_attrib_copy_to_top(const plexa_graph_attrib *src, plexa_context *ctx);
void plexa_subgraph_copy_settings(const plexa_node *templ, plexa_node *node);
// Moves the context's live and layout-time lists into the subgraph record.
void plexa_graph_attrib_take_lists(plexa_graph_attrib *record, plexa_context *ctx);
// Returns every layout-time node (with its attributes and connection) and
// edge of the context's lists to its pool.
void plexa_reset_layout_nodes(plexa_context *ctx);
// Resets the layout of a subgraph record: the context's layout-time objects
// and those saved in the record by its previous layout go back to their pools.
void plexa_graph_attrib_reset_layout(plexa_graph_attrib *record, plexa_context *ctx);

// The node of the title (an interned text), made as an error node and
// reported at the given source line when the title is unknown; NULL when the
// title map cannot take it.
plexa_node *plexa_undefined_node(plexa_context *ctx, int line, const char *title);
// Registers node under its title (reporting at the given source line): 1 registered; 2 the title
// was a plain node already (that node becomes an error node, node is returned to its pools); 0 a
// subgraph was redefined (fatal, reported) or the map failed.
int plexa_redefined_node(plexa_context *ctx, int line, plexa_node *node);

// ---------------------------------------------------------------------------
// Progress and time limit.

enum {
  PLEXA_PROGRESS_LOADED = 1, // phase 0 or 1 ran
  PLEXA_PROGRESS_FOLDING = 2 // phase 2 started with steps
};

// Phase numbers reported to the program.
enum plexa_progress_phase {
  PLEXA_PHASE_LOAD = 0,
  PLEXA_PHASE_BUILD = 1,
  PLEXA_PHASE_FOLDING = 2,
  PLEXA_PHASE_VISIBLE_GRAPH = 3,
  PLEXA_PHASE_GRAPHS = 4,
  PLEXA_PHASE_LEVELS = 5,
  PLEXA_PHASE_CROSSINGS = 6,
  PLEXA_PHASE_COORDINATES = 7,
  PLEXA_PHASE_EDGES = 8,
  PLEXA_PHASE_LONG = 9, // reported instead of a phase of more than 100 steps
  PLEXA_PHASE_TREE = 10,
  PLEXA_PHASE_DONE = 12
};

// steps >= 0 starts the phase with that many steps (0 allowed); -1 reports
// one step done. Answers report_progress's answer, or 1 when nothing was
// sent; callers stop their phase with failure on 0.
int plexa_progress(plexa_context *ctx, int phase, int steps);
// Starts a budget of the given seconds (below 1: none). Answers 1.
int plexa_time_limit_start(int seconds, plexa_context *ctx);
// 1 when more than percent of the running budget has passed, else 0 (always
// 0 without a budget).
int plexa_time_limit_reached(int percent, plexa_context *ctx);

// ---------------------------------------------------------------------------
// Graph queries.

// marked = value on every node of node_list, layout_nodes and dummy_nodes.
void plexa_mark_all_nodes(plexa_context *ctx, int value);
plexa_node *plexa_node_first_neighbor(const plexa_node *node);
plexa_node *plexa_node_other_neighbor(const plexa_node *node, const plexa_node *excluded);
// 1 when ancestor is node or lies on node's root chain.
int plexa_is_ancestor(const plexa_node *node, const plexa_node *ancestor);
// Innermost clustered subgraph holding both nodes, or NULL; the side results
// (each optional) are the clusters just below it on either side.
plexa_node *plexa_common_ancestor(plexa_node *a, plexa_node *b, plexa_node **a_side,
                                  plexa_node **b_side);
int plexa_edges_share_port(const plexa_node *node, const plexa_edge *e1, const plexa_edge *e2,
                           int at_target, plexa_context *ctx);
typedef int (*plexa_chain_fn)(plexa_node *start, plexa_node *node, plexa_context *ctx);
// Calls cb(node, node), then cb(node, m) for every node m of the near-edge
// chain through node, leftward first. 0 as soon as cb answers 0, else 1.
int plexa_connection_chain_foreach(plexa_node *node, plexa_chain_fn cb, plexa_context *ctx);
// cb(start, m) for first and every further chain node away from start.
int plexa_connection_walk(plexa_node *start, plexa_node *first, plexa_chain_fn cb,
                          plexa_context *ctx);
plexa_edge *plexa_other_adjacent_edge(const plexa_node *node, const plexa_edge *excluded,
                                      int unmarked_only);
int plexa_graph_is_connected(plexa_context *ctx);
