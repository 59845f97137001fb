// Graph records: the plain structures a laid-out graph is made of.
//
// The reader fills the attribute fields, the layout phases fill the layout
// fields, the viewer and the exporters read them. Every record is taken from
// one of the context's element pools (gdl/context.h) and owns nothing: texts
// are interned in the context's string table, pointers point at records of
// the same context, and everything goes away with the context.
//
// Conventions of all records:
//   - an integer or colour attribute that the GDL text did not give holds -1
//     ("unset") in templates; the 16-bit shape fields use 0xffff; texts and
//     pointers NULL. Defaults and inheritance copy only set fields.
//   - flags are 2-bit (some 4- and 8-bit) bit fields packed into 32-bit words
//     in the order listed; a 2-bit flag holds 1 for yes, 0 for no.
//   - coordinates are integer layout units, y grows downward; x_loc/y_loc of a
//     node is its top-left corner.
#pragma once

#include <cstdint>

#include "vakta/vector.h"

// ---------------------------------------------------------------------------
// Code lists shared by the reader, the layout and the renderers.

// A colour value. When its lowest byte is 254 it is a literal colour:
// red << 24 | green << 16 | blue << 8 | 254. Any other value is an index into
// the context's 255-entry palette (0..31 the named colours). -1 is "unset" in
// templates. Kept as a plain signed word so that "unset" tests read naturally;
// use the helpers below to build and take apart literal colours.
typedef int32_t plexa_color;

enum { PLEXA_COLOR_LITERAL_TAG = 254, PLEXA_PALETTE_SIZE = 255, PLEXA_NAMED_COLORS = 32 };

inline plexa_color plexa_color_rgb(unsigned r, unsigned g, unsigned b) {
  uint32_t v = ((r & 0xffu) << 24) | ((g & 0xffu) << 16) | ((b & 0xffu) << 8) | 254u;
  return (plexa_color)v;
}
inline int plexa_color_is_literal(plexa_color c) { return ((uint32_t)c & 0xffu) == 254u; }
inline unsigned plexa_color_red(plexa_color c) { return ((uint32_t)c >> 24) & 0xffu; }
inline unsigned plexa_color_green(plexa_color c) { return ((uint32_t)c >> 16) & 0xffu; }
inline unsigned plexa_color_blue(plexa_color c) { return ((uint32_t)c >> 8) & 0xffu; }

// Named palette colours (their palette indices).
enum plexa_named_color {
  PLEXA_WHITE = 0,
  PLEXA_BLUE = 1,
  PLEXA_RED = 2,
  PLEXA_GREEN = 3,
  PLEXA_YELLOW = 4,
  PLEXA_MAGENTA = 5,
  PLEXA_CYAN = 6,
  PLEXA_DARKGREY = 7,
  PLEXA_DARKBLUE = 8,
  PLEXA_DARKRED = 9,
  PLEXA_DARKGREEN = 10,
  PLEXA_DARKYELLOW = 11,
  PLEXA_DARKMAGENTA = 12,
  PLEXA_DARKCYAN = 13,
  PLEXA_GOLD = 14,
  PLEXA_LIGHTGREY = 15,
  PLEXA_LIGHTBLUE = 16,
  PLEXA_LIGHTRED = 17,
  PLEXA_LIGHTGREEN = 18,
  PLEXA_LIGHTYELLOW = 19,
  PLEXA_LIGHTMAGENTA = 20,
  PLEXA_LIGHTCYAN = 21,
  PLEXA_LILAC = 22,
  PLEXA_TURQUOISE = 23,
  PLEXA_AQUAMARINE = 24,
  PLEXA_KHAKI = 25,
  PLEXA_PURPLE = 26,
  PLEXA_YELLOWGREEN = 27,
  PLEXA_PINK = 28,
  PLEXA_ORANGE = 29,
  PLEXA_ORCHID = 30,
  PLEXA_BLACK = 31
};

// Red, green and blue of the 32 named colours, indexed by palette index.
extern const unsigned char plexa_named_color_red[32];
extern const unsigned char plexa_named_color_green[32];
extern const unsigned char plexa_named_color_blue[32];

// Node shapes (the 16-bit `kind` of a node's shape).
enum plexa_shape {
  PLEXA_SHAPE_BOX = 0,
  PLEXA_SHAPE_RBOX = 1,
  PLEXA_SHAPE_RHOMB = 2,
  PLEXA_SHAPE_HEXAGON = 3,
  PLEXA_SHAPE_CIRCLE = 4,
  PLEXA_SHAPE_ELLIPSE = 5,
  PLEXA_SHAPE_TRIANGLE = 6,
  PLEXA_SHAPE_TRAPEZE = 7,
  PLEXA_SHAPE_UPTRAPEZE = 8,
  PLEXA_SHAPE_LPARALLELOGRAM = 9,
  PLEXA_SHAPE_RPARALLELOGRAM = 10,
  PLEXA_SHAPE_UNSET = 0xffff // also "unset" for the roundness
};

// Line styles (edge line_style, node border_style, decoration stroke style).
enum plexa_line_style {
  PLEXA_LINE_SOLID = 0,
  PLEXA_LINE_DASHDOT = 1,
  PLEXA_LINE_DASHED = 2,
  PLEXA_LINE_DOTTED = 3,
  PLEXA_LINE_DOUBLE = 4,
  PLEXA_LINE_TRIPLE = 5,
  PLEXA_LINE_INVISIBLE = 6
};

// Arrowhead styles; arrow_style[0] is the target end, [1] the source end.
enum plexa_arrow_style {
  PLEXA_ARROW_UNSET = -1,
  PLEXA_ARROW_NONE = 0,
  PLEXA_ARROW_LINE = 1,
  PLEXA_ARROW_SOLID = 2
};

// Label alignment inside a node.
enum plexa_text_mode {
  PLEXA_TEXT_CENTER_LEFT = 0,
  PLEXA_TEXT_CENTER = 1,
  PLEXA_TEXT_LEFT = 2,
  PLEXA_TEXT_RIGHT = 3
};

// Layout algorithms: 0 normal, 1..12 level-assignment heuristics, 13 tree,
// 14 force-directed.
enum plexa_layout_algorithm {
  PLEXA_LAYOUT_NORMAL = 0,
  PLEXA_LAYOUT_MINBACKWARD = 1,
  PLEXA_LAYOUT_DFS = 2,
  PLEXA_LAYOUT_MAXDEGREE = 3,
  PLEXA_LAYOUT_MAXINDEGREE = 4,
  PLEXA_LAYOUT_MAXOUTDEGREE = 5,
  PLEXA_LAYOUT_MINDEPTHSLOW = 6,
  PLEXA_LAYOUT_MINDEPTH = 7,
  PLEXA_LAYOUT_MINDEGREE = 8,
  PLEXA_LAYOUT_MININDEGREE = 9,
  PLEXA_LAYOUT_MINOUTDEGREE = 10,
  PLEXA_LAYOUT_MAXDEPTHSLOW = 11,
  PLEXA_LAYOUT_MAXDEPTH = 12,
  PLEXA_LAYOUT_TREE = 13,
  PLEXA_LAYOUT_FORCEDIR = 14
};

// Orientations. The orientation query answers PLEXA_ORIENT_FORCEDIR for a
// force-directed graph.
enum plexa_orientation {
  PLEXA_ORIENT_TOP_TO_BOTTOM = 0,
  PLEXA_ORIENT_BOTTOM_TO_TOP = 1,
  PLEXA_ORIENT_LEFT_TO_RIGHT = 2,
  PLEXA_ORIENT_RIGHT_TO_LEFT = 3,
  PLEXA_ORIENT_ROTATE_90 = 4,
  PLEXA_ORIENT_ROTATE_180 = 5,
  PLEXA_ORIENT_FORCEDIR = 6
};

// Subgraph states (the `state` of a subgraph's graph attributes).
enum plexa_subgraph_state {
  PLEXA_SUBGRAPH_UNFOLDED = 0,
  PLEXA_SUBGRAPH_BOXED = 1,
  PLEXA_SUBGRAPH_FOLDED = 2,
  PLEXA_SUBGRAPH_WRAPPED = 4,
  PLEXA_SUBGRAPH_CLUSTERED = 5
};

// Text encodings of a GDL text (the context's `encoding`).
enum plexa_text_encoding {
  PLEXA_ENCODING_AUTOMATIC = 0,
  PLEXA_ENCODING_LATIN1 = 1,
  PLEXA_ENCODING_UTF8 = 2,
  PLEXA_ENCODING_UTF16BE = 3,
  PLEXA_ENCODING_UTF16LE = 4,
  PLEXA_ENCODING_UTF32BE = 5,
  PLEXA_ENCODING_UTF32LE = 6
};

// Edge direction codes at an edge's ends (edge `orientation`).
enum plexa_edge_direction {
  PLEXA_DIR_NONE = 0,
  PLEXA_DIR_DOWN = 1,
  PLEXA_DIR_DOWN_LEFT = 2,
  PLEXA_DIR_DOWN_RIGHT = 3,
  PLEXA_DIR_UP = 4,
  PLEXA_DIR_UP_LEFT = 5,
  PLEXA_DIR_UP_RIGHT = 6,
  PLEXA_DIR_LEFT = 7,
  PLEXA_DIR_RIGHT = 8
};

// Values of an edge's `is_invisible` field.
enum plexa_edge_visibility {
  PLEXA_EDGE_NEVER_PLACED = 0,
  PLEXA_EDGE_PLACED = 1,
  PLEXA_EDGE_NOT_IN_GRAPH = 2, // replaced, hidden or unlinked
  PLEXA_EDGE_NOT_DRAWN = 4     // invisible line style, or a half merged away
};

// Decoration command codes.
enum plexa_deco_code {
  PLEXA_DECO_END = 0,
  PLEXA_DECO_MOVE_TO = 1,
  PLEXA_DECO_LINE_TO = 2,
  PLEXA_DECO_FILL_COLOR = 3,
  PLEXA_DECO_STROKE_STYLE = 4,
  PLEXA_DECO_STROKE_WIDTH = 5,
  PLEXA_DECO_STROKE_COLOR = 6,
  PLEXA_DECO_FILL_PATH = 7,
  PLEXA_DECO_FILL_STROKE_PATH = 8,
  PLEXA_DECO_STROKE_PATH = 9,
  PLEXA_DECO_CLOSE_STROKE_PATH = 10,
  PLEXA_DECO_CLIP_RECT = 11,
  PLEXA_DECO_FILL_RECT = 12,
  PLEXA_DECO_STROKE_RECT = 13,
  PLEXA_DECO_FILL_STROKE_RECT = 14,
  PLEXA_DECO_ICON_RECT = 15
};

// Size-rule tags that attribute evaluation may leave in bits 28-31 of a
// node's width and height until node sizing replaces them by units.
enum {
  PLEXA_SIZE_RULE_EXACT = 0,
  PLEXA_SIZE_RULE_MIN = 9,
  PLEXA_SIZE_RULE_MOD = 10,
  PLEXA_SIZE_RULE_SHIFT = 28,
  PLEXA_SIZE_VALUE_MASK = 0x00ffffff
};

// "maxlevel" as a requested node level.
enum { PLEXA_MAX_LEVEL = 2147483646 };

// ---------------------------------------------------------------------------
// Records.

struct plexa_node;
struct plexa_edge;
struct plexa_graph_attrib;
struct plexa_adjacency_edge;
struct plexa_connection;
struct plexa_lin_segment;
struct plexa_node_list;

// An icon bitmap. Made and owned by the application's image cache (handed
// over by load_bitmap_for_file); the library only reads width and height.
struct plexa_bitmap {
  const char *url;
  void *data;
  int width;  // pixels
  int height; // pixels
};

// Image-map link and mouse-event scripts of a node or edge (interned texts,
// NULL when absent).
struct plexa_html_attrib {
  const char *href;
  const char *target;
  const char *onclick;
  const char *onmousedown;
  const char *onmousemove;
  const char *onmouseout;
  const char *onmouseover;
  const char *onmouseup;
};

// One parameter word of a decoration command; which member is meaningful
// depends on the command code. Coordinates are floats: absolute ones with a
// magnitude of at least 1000 (offset by 1000), percentages of the node size
// within -101..101 (offset by 1).
union plexa_deco_param {
  float f;              // coordinates (move/line to, rectangles)
  int i;                // stroke style, stroke width
  plexa_color color;    // fill and stroke colour
  const char *text;     // icon file name (interned)
  plexa_bitmap *bitmap; // loaded icon, NULL until node sizing loads it
};

// One command of a node's or graph's decoration. All commands of a context
// lie in its decoration vector; a decoration runs from its start index to and
// including the next PLEXA_DECO_END.
struct plexa_deco_cmd {
  int code; // plexa_deco_code
  plexa_deco_param param[6];
};

// 16-bit shape kind and corner roundness of a node; 0xffff means unset.
struct plexa_shape_spec {
  uint16_t kind;      // plexa_shape
  uint16_t roundness; // corner radius of a rounded box, 1..32
};

// The attribute record of a node.
struct plexa_node_attrib {
  const char *title;         // unique per graph; key of the context's title map
  const char *label;         // label markup; the title when no label was given
  const char *info[3];       // information texts; the empty text when not given
  const char *icon;          // icon file name, NULL none
  const char *font;          // font name, NULL = default font
  int decoration;            // first command in the decoration vector, -1 none
  int s_x_loc, s_y_loc;      // location given in the text, -1 unset
  int shrink, stretch;       // scaling stretch/shrink, each >= 1
  plexa_bitmap *icon_bitmap; // supplied by the application, NULL none
};

// A graph node, a subgraph's summary node (graph_attributes set) or a
// layout-time node (dummy, label, anchor, border node).
struct plexa_node {
  int reference_number;
  char l_seg_start; // here rather than beside linear_segment: fills the gap before the pointers
  plexa_node_attrib *node_attributes;
  plexa_html_attrib *html_attributes;
  int width, height; // -1 unset; may carry a size-rule tag in bits 28-31
  int border_style;  // plexa_line_style
  int border_width;  // 0..32
  int frame_width;   // GDL margin, 0..32, -1 unset
  int level;         // requested level, -1 none; PLEXA_MAX_LEVEL for "maxlevel"
  int horizontal_order;
  int importance;
  int hidden;    // 1 = invisible node
  int text_mode; // plexa_text_mode
  plexa_color color, text_color, border_color;
  plexa_shape_spec shape;
  plexa_graph_attrib *graph_attributes; // non-NULL: summary node of a subgraph
  plexa_node *root;                     // summary node of the enclosing subgraph, NULL at top level
  plexa_node *frame_root;               // summary node whose live list holds the node now
  plexa_node *wrap_root;                // nearest enclosing wrapped subgraph (drawing preparation)
  int x_loc, y_loc;
  float x_label_offset, y_label_offset, x_icon_offset, y_icon_offset;
  int old_x_loc, old_y_loc, old_width, old_height;
  plexa_node *next, *before; // links of the list that holds the node
  int revert; // folding mark before layout; selection mark (1 selected, 2 highlighted) after
  int visible_min, visible_max;
  int marked, marked_2, marked_3;

  // Flags (one word, 2 bits each).
  unsigned in_nodelist : 2;
  unsigned error_node : 2;
  unsigned label_node : 2;
  unsigned dummy_node : 2;
  unsigned anchor_dummy : 2;
  unsigned bent_near_node : 2;
  unsigned cluster_end : 2;
  unsigned visible_edge : 2;
  unsigned visible_fold : 2;
  unsigned : 0;

  int border_mark;
  int depth;    // level index during layout, -1 unset
  int position; // index within the level, -1 unset
  float bary_weight;
  int weight_successor, weight_predecessor;
  int dfs_num;
  int in_degree, out_degree;
  plexa_lin_segment *linear_segment;
  plexa_adjacency_edge *tmp_adj;
  plexa_adjacency_edge *pred, *succ;
  plexa_adjacency_edge *save_pred, *save_succ;
  plexa_edge *pred_left, *pred_right, *succ_left, *succ_right;
  plexa_connection *connection;
  const char *useractioncmd3;
  plexa_edge *edge_source_list;
  plexa_edge *edge_target_list;
  int edge_source_list_length;
  int edge_target_list_length;
  plexa_node *component_next;
  plexa_node *fullprio_next;
};

// A graph edge or a layout-time edge.
struct plexa_edge {
  plexa_node *start;
  int start_x_loc, start_y_loc;
  plexa_node *end;
  int end_x_loc, end_y_loc;
  int anchor_x_loc, anchor_y_loc;
  int bend_top_x_loc, bend_top_y_loc;
  int bend_bot_x_loc, bend_bot_y_loc;
  int spline_data_idx; // index into the graph's spline_points, -1 straight
  float phase;         // dash phase: length drawn before this segment
  int orientation[2];  // direction codes at the end node [0] and the start node [1]
  const char *label;
  const char *font;
  int label_width, label_height;
  plexa_color label_color;
  int line_style; // plexa_line_style
  int thickness;
  int priority;
  int horizontal_order;
  int anchor;     // 1..255 anchor number, 0 none (see the level preparation)
  int edge_class; // >= 1
  plexa_color color;
  plexa_html_attrib *html_attributes;
  int arrow_size[2];  // [0] target end, [1] source end
  int arrow_style[2]; // plexa_arrow_style, -1 unset
  plexa_color arrow_color[2];
  int anchor_arrow_style;

  // First flag word.
  unsigned is_invisible : 4; // plexa_edge_visibility
  unsigned edge_type : 8;    // 'U', 'R', 'S', 'l', 'r'
  unsigned is_marked : 2;
  unsigned is_back_edge : 2;
  unsigned is_near_edge : 2;      // 1 + near_direction for near edges
  unsigned is_bent_near_edge : 2; // 1 + bent_near_direction
  unsigned near_direction : 4;    // 0 plain, 1 left, 2 right
  unsigned bent_near_direction : 4;
  unsigned anchor_direction : 4; // 0 anchor, 1 left, 2 right
  unsigned : 0;
  // Second flag word.
  unsigned top_bended : 2;
  unsigned bot_bended : 2;
  unsigned is_flipped : 2;
  unsigned : 0;

  int weight_successor, weight_predecessor;
  plexa_node *label_node;
  plexa_edge *substitution_edge;
  plexa_edge *source_sibling, *target_sibling;
  plexa_edge *intern; // next layout-time edge of the context
};

// Layout settings and state of the top graph or of one subgraph.
struct plexa_graph_attrib {
  int layoutalgorithm; // plexa_layout_algorithm
  int orientation;     // plexa_orientation
  int decoration;      // first command of the graph decoration, -1 none
  int xbase, ybase;
  int xspace, yspace;
  int xlspace;
  int xraster, yraster, xlraster;
  int cross_min, cross_max;
  int bend_max;
  int pendel_min, pendel_max;
  int rubber_min, rubber_max;
  int straight_max;
  int downfactor, upfactor, nearfactor;
  double treefactor;
  int spreadlevel;
  float splinefactor;
  int manhattan_roundness;
  int crossing_weight; // 0 bary, 1 median, 2 barymedian, 3 medianbary
  int node_alignment;  // 1 centre, 2 bottom, other top

  // Flag word 1.
  unsigned display_edge_labels : 2;
  unsigned dirty_edge_labels : 2;
  unsigned port_sharing : 2;
  unsigned inport_sharing : 2;
  unsigned outport_sharing : 2;
  unsigned late_labels : 2;
  unsigned hide_singles : 2;
  unsigned priority_phase : 2;
  unsigned straight_phase : 2;
  unsigned f_straight : 2;
  unsigned linear_segments : 2;
  unsigned manhattan : 2;
  unsigned s_manhattan : 2;
  unsigned directional_s_manhattan : 2;
  unsigned fine_tuning : 2;
  unsigned crossing_anchors : 2;
  unsigned : 0;
  // Flag word 2.
  unsigned crossing_phase2 : 2; // 1 = phase 2 of crossing reduction is skipped
  unsigned fast_crossing_phase2 : 2;
  unsigned crossing_opt : 2;
  unsigned near_edges : 2;
  unsigned equidistant_y : 2;
  unsigned topsort_pre_sorting : 2;
  unsigned draw_as_spline : 2;
  unsigned draw_icons : 2;
  unsigned draw_subgraphlabel : 2;
  unsigned interleaving : 2;
  unsigned summarize_double_edges : 2;
  unsigned region : 2;
  unsigned has_wrapped_nodes : 2;
  unsigned : 0;
  // State word.
  unsigned state : 8; // plexa_subgraph_state
  unsigned consistent : 2;
  unsigned prepared : 2;
  unsigned nodes_located : 2;
  unsigned : 0;

  plexa_vector_float_t *spline_points;
  plexa_node_list *members;
  int nesting_depth;
  int cluster_first_level, cluster_last_level;
  int box_width, box_height, box_x, box_y;
  int old_box_width, old_box_height, old_box_x, old_box_y;
  plexa_node *node_list, *node_list_tail;
  plexa_node *hidden_nodes;
  plexa_node *saved_layout_nodes, *saved_layout_nodes_tail;
  plexa_node *saved_dummy_nodes, *saved_dummy_nodes_tail;
  plexa_edge *saved_layout_edges;
  plexa_graph_attrib *next_record;
};

// Cell of an adjacency list (pred, succ, save_pred, save_succ).
struct plexa_adjacency_edge {
  plexa_edge *edge;
  plexa_adjacency_edge *next;
};

// Cell of member lists, folding lists and level lists.
struct plexa_node_list {
  plexa_node *node;
  plexa_node_list *next;
};

// A node's near-edge neighbours.
struct plexa_connection {
  plexa_node *left_node;
  plexa_node *right_node;
  plexa_edge *left_edge;     // near edge whose end is left_node
  plexa_edge *right_edge;    // near edge whose end is right_node
  int left_side, right_side; // 0 free, 1 left, 2 right
};

// Value cell of coordinate assignment: union-find trees of down/up values.
struct plexa_coord_cell {
  plexa_coord_cell *link; // NULL = root
  float down;
  float up;
};

// Linear segment of coordinate assignment.
struct plexa_lin_segment {
  plexa_node *node; // first node of the segment
  plexa_coord_cell *cell;
  plexa_lin_segment *order_next;   // left-to-right placement order
  plexa_lin_segment *reverse_next; // right-to-left order
  plexa_lin_segment *next;         // context's list of all segments
};

// Cell of the Manhattan channel lists of edge finishing.
struct plexa_dllist {
  plexa_node *node;
  int track;
  int until_x;
  plexa_dllist *prev;
  plexa_dllist *next;
};

// One level of a level table: levels 0..last_level plus an empty sentinel.
struct plexa_depth_entry {
  int count;                     // nodes in order
  int next_x;                    // tree layout
  int64_t crossings;             // crossings between this level and the next
  int work_a, work_b;            // working values of crossing reduction
  plexa_node_list *leaders;      // one node per near-edge group
  plexa_node_list *order;        // the level's nodes, left to right
  plexa_node_list *order_cursor; // working word of crossing reduction
  int has_horizontal_order;
};

// A folding record: one per region and per class folding of the GDL text.
struct plexa_folding_t {
  int code; // 0 ignored, 1 boxed, 2 folded, 3 boxed focus, 4..6 with a path length
  plexa_node_list *start_nodes; // newest first
  plexa_node_list *end_nodes;   // newest first
  uint32_t class_mask;          // bit c-1: edges of class c are followed
  int path_length;
};

// A connected component of coordinate assignment.
struct plexa_component {
  plexa_node *first_node;
  int first_level;
  int last_level;
};
