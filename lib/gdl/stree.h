// The syntax tree of a GDL text.
//
// The parser (gdl/grammar.y) builds one gdl_stree_node per graph, entity,
// attribute and value; graph building walks it from the context's tree_root.
// Nodes come from the context's tree_pool and live as long as the context.
// The children of a node are stored next to each other in the context's
// tree_children vector, from first_child on, in source order.
//
// A node's constructor says what it is: an index into gdl_constructor_names,
// whose names are in ASCII order (T_Co_no is 182, T_Co_yes 294).
#pragma once

#include <cstdint>

#include "vakta/vector.h"

struct plexa_context;
struct gdl_stree_node;

// The value of a token, and the semantic value of every grammar symbol: an
// integer (T_INT, T_NEGATIVE_INT_ZERO, T_RGB_VAL), a double (T_FLOAT,
// T_NEGATIVE_FLOAT_ZERO), an interned text (T_STRING) or, for the grammar's
// nonterminals, the node that was built.
union gdl_token_value {
  int32_t int_value;
  double double_value;
  const char *text_value;
  gdl_stree_node *node;
};

// Where a token or grammar symbol lies in the text: lines from 1, columns of
// characters from 1 (a tab advances to the next multiple of 8).
struct gdl_location {
  int first_line;
  int first_column;
  int last_line;
  int last_column;
};

struct gdl_stree_node {
  int constructor; // gdl_constructor
  int line_number; // source line of the construct
  int child_count;
  int first_child; // index into tree_children; -1 for a node made without children
  gdl_token_value value;
};

enum gdl_constructor : int {
  T_Co_align_bottom,
  T_Co_align_center,
  T_Co_align_center_left,
  T_Co_align_left,
  T_Co_align_right,
  T_Co_align_top,
  T_Co_anchor,
  T_Co_aquamarine,
  T_Co_around,
  T_Co_arrow_mode,
  T_Co_arrowcolor,
  T_Co_arrowsize,
  T_Co_arrowstyle,
  T_Co_attraction,
  T_Co_back_edge,
  T_Co_barrowcolor,
  T_Co_barrowsize,
  T_Co_barrowstyle,
  T_Co_bary,
  T_Co_barycenter,
  T_Co_barymedian,
  T_Co_bend_max,
  T_Co_bent_near_edge,
  T_Co_black,
  T_Co_blue,
  T_Co_bordercolor,
  T_Co_borderstyle,
  T_Co_borderwidth,
  T_Co_bottom,
  T_Co_bottom_to_top,
  T_Co_box,
  T_Co_cedges,
  T_Co_cfish,
  T_Co_circ_mfield,
  T_Co_circle,
  T_Co_class,
  T_Co_classlist,
  T_Co_classname,
  T_Co_clip_rect,
  T_Co_close_stroke_path,
  T_Co_clustered,
  T_Co_colentry,
  T_Co_colindex,
  T_Co_color,
  T_Co_continuous,
  T_Co_cross_max,
  T_Co_cross_min,
  T_Co_crossing_anchor_opt,
  T_Co_crossing_opt,
  T_Co_crossing_phase,
  T_Co_crossing_weight,
  T_Co_cyan,
  T_Co_darkblue,
  T_Co_darkcyan,
  T_Co_darkgreen,
  T_Co_darkgrey,
  T_Co_darkmagenta,
  T_Co_darkred,
  T_Co_darkyellow,
  T_Co_dashdot,
  T_Co_dashed,
  T_Co_dcfish,
  T_Co_decoration,
  T_Co_depthfirst,
  T_Co_directional_smanhattan,
  T_Co_dirty_edge_label,
  T_Co_display_edge_label,
  T_Co_dotted,
  T_Co_double,
  T_Co_down_mfield,
  T_Co_downfactor,
  T_Co_dpfish,
  T_Co_eattraction,
  T_Co_eborder,
  T_Co_ecrossing,
  T_Co_edge,
  T_Co_edge_attribute,
  T_Co_edge_defaults,
  T_Co_egravity,
  T_Co_elapping,
  T_Co_ellipse,
  T_Co_endnodes,
  T_Co_energetic,
  T_Co_equalydist,
  T_Co_erepulsion,
  T_Co_exborder,
  T_Co_exclusive,
  T_Co_eyborder,
  T_Co_fast_crossing_phase,
  T_Co_fcfish,
  T_Co_fdir,
  T_Co_fdmax,
  T_Co_fill_color,
  T_Co_fill_path,
  T_Co_fill_rect,
  T_Co_fill_stroke_path,
  T_Co_fill_stroke_rect,
  T_Co_finetuning,
  T_Co_fixed,
  T_Co_float,
  T_Co_float_percentage,
  T_Co_focus,
  T_Co_foldedge_defaults,
  T_Co_folding,
  T_Co_foldnode_defaults,
  T_Co_fontname,
  T_Co_fpfish,
  T_Co_free,
  T_Co_fstraightphase,
  T_Co_gold,
  T_Co_graph,
  T_Co_graph_attribute,
  T_Co_graph_decoration,
  T_Co_gravity,
  T_Co_green,
  T_Co_grey,
  T_Co_height,
  T_Co_hexagon,
  T_Co_hidden,
  T_Co_hidesingles,
  T_Co_horizontal_order,
  T_Co_href,
  T_Co_hreftarget,
  T_Co_icon_rect,
  T_Co_iconfile,
  T_Co_importance,
  T_Co_info,
  T_Co_infoname,
  T_Co_inport_sharing,
  T_Co_int_list,
  T_Co_integer,
  T_Co_interleave,
  T_Co_invisible,
  T_Co_khaki,
  T_Co_label,
  T_Co_late_edge_label,
  T_Co_layoutalgorithm,
  T_Co_lbent_near_edge,
  T_Co_left_anchor,
  T_Co_left_mfield,
  T_Co_left_to_right,
  T_Co_level,
  T_Co_lightblue,
  T_Co_lightcyan,
  T_Co_lightgreen,
  T_Co_lightgrey,
  T_Co_lightmagenta,
  T_Co_lightred,
  T_Co_lightyellow,
  T_Co_lilac,
  T_Co_line,
  T_Co_linestyle,
  T_Co_lineto,
  T_Co_linsegphase,
  T_Co_lnear_edge,
  T_Co_loc,
  T_Co_lparallelogram,
  T_Co_magenta,
  T_Co_magnetic_field,
  T_Co_magnetic_force,
  T_Co_manhattan,
  T_Co_manhattan_roundness,
  T_Co_margin,
  T_Co_maxdegree,
  T_Co_maxdepth,
  T_Co_maxdepthslow,
  T_Co_maxindegree,
  T_Co_maxlevel,
  T_Co_maxoutdegree,
  T_Co_maxscaling,
  T_Co_median,
  T_Co_medianbary,
  T_Co_minbackwards,
  T_Co_mindegree,
  T_Co_mindepth,
  T_Co_mindepthslow,
  T_Co_minindegree,
  T_Co_minoutdegree,
  T_Co_moveto,
  T_Co_near_edge,
  T_Co_nearedges,
  T_Co_nearfactor,
  T_Co_no,
  T_Co_no_mfield,
  T_Co_node,
  T_Co_node_alignment,
  T_Co_node_attribute,
  T_Co_node_defaults,
  T_Co_none,
  T_Co_nonearedges,
  T_Co_normal,
  T_Co_onclick,
  T_Co_onmouse_down,
  T_Co_onmouse_move,
  T_Co_onmouse_out,
  T_Co_onmouse_over,
  T_Co_onmouse_up,
  T_Co_orange,
  T_Co_orchid,
  T_Co_orientation,
  T_Co_orth_mfield,
  T_Co_outport_sharing,
  T_Co_pathlen,
  T_Co_pendel_max,
  T_Co_pendel_min,
  T_Co_pfish,
  T_Co_pink,
  T_Co_planar,
  T_Co_pol_mfield,
  T_Co_polcirc_mfield,
  T_Co_port_sharing,
  T_Co_priophase,
  T_Co_priority,
  T_Co_purple,
  T_Co_rand_factor,
  T_Co_rand_impulse,
  T_Co_rand_rounds,
  T_Co_rbent_near_edge,
  T_Co_rbox,
  T_Co_red,
  T_Co_region,
  T_Co_region_attribute,
  T_Co_repulsion,
  T_Co_rgbvalue,
  T_Co_rhomb,
  T_Co_right_anchor,
  T_Co_right_mfield,
  T_Co_right_to_left,
  T_Co_rnear_edge,
  T_Co_rotate,
  T_Co_roundness,
  T_Co_rparallelogram,
  T_Co_rubber_max,
  T_Co_rubber_min,
  T_Co_scaling,
  T_Co_shape,
  T_Co_shrink,
  T_Co_smanhattan,
  T_Co_solid,
  T_Co_sourcename,
  T_Co_splinefactor,
  T_Co_spreadlevel,
  T_Co_startnodes,
  T_Co_status,
  T_Co_straight_max,
  T_Co_straightphase,
  T_Co_stretch,
  T_Co_string,
  T_Co_string_list,
  T_Co_stroke_color,
  T_Co_stroke_path,
  T_Co_stroke_rect,
  T_Co_stroke_style,
  T_Co_stroke_width,
  T_Co_subgraphlabel,
  T_Co_summarize,
  T_Co_tabstops,
  T_Co_targetname,
  T_Co_tempfactor,
  T_Co_tempmax,
  T_Co_tempmin,
  T_Co_tempscheme,
  T_Co_temptresh,
  T_Co_textcolor,
  T_Co_textmode,
  T_Co_thickness,
  T_Co_title,
  T_Co_top,
  T_Co_top_to_bottom,
  T_Co_topsort,
  T_Co_trapeze,
  T_Co_tree,
  T_Co_treefactor,
  T_Co_triangle,
  T_Co_triple,
  T_Co_turquoise,
  T_Co_up_mfield,
  T_Co_upfactor,
  T_Co_uptrapeze,
  T_Co_useractioncmd,
  T_Co_useractionname,
  T_Co_view_icons,
  T_Co_view_splines,
  T_Co_white,
  T_Co_width,
  T_Co_wrapped,
  T_Co_xbase,
  T_Co_xlraster,
  T_Co_xlspace,
  T_Co_xraster,
  T_Co_xspace,
  T_Co_ybase,
  T_Co_yellow,
  T_Co_yellowgreen,
  T_Co_yes,
  T_Co_yraster,
  T_Co_yspace,
  GDL_CONSTRUCTOR_COUNT
};

extern const char *const gdl_constructor_names[GDL_CONSTRUCTOR_COUNT];

// The name of a constructor ("T_Co_xspace"), "?" for a number outside the list.
const char *gdl_constructor_name(int constructor);

// Stands for "this construct built nothing" (a deprecated attribute): it is
// never a real node and is never stored in the tree.
extern gdl_stree_node gdl_stree_nothing_node;
#define GDL_STREE_NOTHING (&gdl_stree_nothing_node)

// A new node with `child_count` children given as further gdl_stree_node *
// arguments (null children are allowed, as in the last cell of a chain). The
// value is copied when given, else the node's value is 0. The node's line is
// the location's first line. Null when memory runs out.
gdl_stree_node *gdl_make_node(plexa_context *ctx, int constructor, int child_count,
                              const gdl_token_value *value, const gdl_location *location, ...);

// Lists: gdl_list_open right after the '{' of a graph, node, edge or
// decoration; gdl_list_add for each item (GDL_STREE_NOTHING is skipped);
// gdl_make_list_node at the closing '}' makes the list node whose children
// are the items added since the matching open. Nested lists stay apart.
// The first two answer 0 when memory runs out; the third answers null.
int gdl_list_open(plexa_context *ctx);
int gdl_list_add(plexa_context *ctx, gdl_stree_node *item);
gdl_stree_node *gdl_make_list_node(plexa_context *ctx, int constructor,
                                   const gdl_location *location);

// Changes the node's constructor. A T_Co_yes or T_Co_no node keeps that
// answer in its value (as an integer) first. Answers the node.
gdl_stree_node *gdl_relabel(int constructor, gdl_stree_node *node);

// Reverses in place a chain of two-child cells (item, next cell), as built by
// the lists and the region's attribute chain; answers the new first cell.
gdl_stree_node *gdl_reverse_chain(plexa_context *ctx, gdl_stree_node *first);

// Stores the node as the context's tree_root; answers it.
gdl_stree_node *gdl_set_root(plexa_context *ctx, gdl_stree_node *node);

// Which member of a node's value is meaningful, by constructor.
enum gdl_value_kind { GDL_VALUE_NONE, GDL_VALUE_INT, GDL_VALUE_DOUBLE, GDL_VALUE_TEXT };
gdl_value_kind gdl_constructor_value_kind(int constructor);

// Appends an indented listing of the tree below node to out: one line per
// node with its constructor name, line and value, children in order, two
// spaces of indent per level. Texts are shown in C escapes.
void gdl_stree_print(const plexa_context *ctx, const gdl_stree_node *node,
                     plexa_vector_char_t *out);

// Child i (0-based) of a node; null outside 0 .. child_count - 1.
gdl_stree_node *gdl_stree_child(const plexa_context *ctx, const gdl_stree_node *node, int i);
