// The syntax tree: node making, lists, relabelling and chains.
#include "gdl/stree.h"

#include <cstdarg>

#include "gdl/context.h"
#include "vakta/format.h"

// The constructor number is the index, so the order here must follow the numbering of the
// constructors: a name put in the wrong place shifts the printed name of each one after it. A list
// with too few names would still compile and leave null pointers at the end of the table.
const char *const gdl_constructor_names[GDL_CONSTRUCTOR_COUNT] = {
    "T_Co_align_bottom",
    "T_Co_align_center",
    "T_Co_align_center_left",
    "T_Co_align_left",
    "T_Co_align_right",
    "T_Co_align_top",
    "T_Co_anchor",
    "T_Co_aquamarine",
    "T_Co_around",
    "T_Co_arrow_mode",
    "T_Co_arrowcolor",
    "T_Co_arrowsize",
    "T_Co_arrowstyle",
    "T_Co_attraction",
    "T_Co_back_edge",
    "T_Co_barrowcolor",
    "T_Co_barrowsize",
    "T_Co_barrowstyle",
    "T_Co_bary",
    "T_Co_barycenter",
    "T_Co_barymedian",
    "T_Co_bend_max",
    "T_Co_bent_near_edge",
    "T_Co_black",
    "T_Co_blue",
    "T_Co_bordercolor",
    "T_Co_borderstyle",
    "T_Co_borderwidth",
    "T_Co_bottom",
    "T_Co_bottom_to_top",
    "T_Co_box",
    "T_Co_cedges",
    "T_Co_cfish",
    "T_Co_circ_mfield",
    "T_Co_circle",
    "T_Co_class",
    "T_Co_classlist",
    "T_Co_classname",
    "T_Co_clip_rect",
    "T_Co_close_stroke_path",
    "T_Co_clustered",
    "T_Co_colentry",
    "T_Co_colindex",
    "T_Co_color",
    "T_Co_continuous",
    "T_Co_cross_max",
    "T_Co_cross_min",
    "T_Co_crossing_anchor_opt",
    "T_Co_crossing_opt",
    "T_Co_crossing_phase",
    "T_Co_crossing_weight",
    "T_Co_cyan",
    "T_Co_darkblue",
    "T_Co_darkcyan",
    "T_Co_darkgreen",
    "T_Co_darkgrey",
    "T_Co_darkmagenta",
    "T_Co_darkred",
    "T_Co_darkyellow",
    "T_Co_dashdot",
    "T_Co_dashed",
    "T_Co_dcfish",
    "T_Co_decoration",
    "T_Co_depthfirst",
    "T_Co_directional_smanhattan",
    "T_Co_dirty_edge_label",
    "T_Co_display_edge_label",
    "T_Co_dotted",
    "T_Co_double",
    "T_Co_down_mfield",
    "T_Co_downfactor",
    "T_Co_dpfish",
    "T_Co_eattraction",
    "T_Co_eborder",
    "T_Co_ecrossing",
    "T_Co_edge",
    "T_Co_edge_attribute",
    "T_Co_edge_defaults",
    "T_Co_egravity",
    "T_Co_elapping",
    "T_Co_ellipse",
    "T_Co_endnodes",
    "T_Co_energetic",
    "T_Co_equalydist",
    "T_Co_erepulsion",
    "T_Co_exborder",
    "T_Co_exclusive",
    "T_Co_eyborder",
    "T_Co_fast_crossing_phase",
    "T_Co_fcfish",
    "T_Co_fdir",
    "T_Co_fdmax",
    "T_Co_fill_color",
    "T_Co_fill_path",
    "T_Co_fill_rect",
    "T_Co_fill_stroke_path",
    "T_Co_fill_stroke_rect",
    "T_Co_finetuning",
    "T_Co_fixed",
    "T_Co_float",
    "T_Co_float_percentage",
    "T_Co_focus",
    "T_Co_foldedge_defaults",
    "T_Co_folding",
    "T_Co_foldnode_defaults",
    "T_Co_fontname",
    "T_Co_fpfish",
    "T_Co_free",
    "T_Co_fstraightphase",
    "T_Co_gold",
    "T_Co_graph",
    "T_Co_graph_attribute",
    "T_Co_graph_decoration",
    "T_Co_gravity",
    "T_Co_green",
    "T_Co_grey",
    "T_Co_height",
    "T_Co_hexagon",
    "T_Co_hidden",
    "T_Co_hidesingles",
    "T_Co_horizontal_order",
    "T_Co_href",
    "T_Co_hreftarget",
    "T_Co_icon_rect",
    "T_Co_iconfile",
    "T_Co_importance",
    "T_Co_info",
    "T_Co_infoname",
    "T_Co_inport_sharing",
    "T_Co_int_list",
    "T_Co_integer",
    "T_Co_interleave",
    "T_Co_invisible",
    "T_Co_khaki",
    "T_Co_label",
    "T_Co_late_edge_label",
    "T_Co_layoutalgorithm",
    "T_Co_lbent_near_edge",
    "T_Co_left_anchor",
    "T_Co_left_mfield",
    "T_Co_left_to_right",
    "T_Co_level",
    "T_Co_lightblue",
    "T_Co_lightcyan",
    "T_Co_lightgreen",
    "T_Co_lightgrey",
    "T_Co_lightmagenta",
    "T_Co_lightred",
    "T_Co_lightyellow",
    "T_Co_lilac",
    "T_Co_line",
    "T_Co_linestyle",
    "T_Co_lineto",
    "T_Co_linsegphase",
    "T_Co_lnear_edge",
    "T_Co_loc",
    "T_Co_lparallelogram",
    "T_Co_magenta",
    "T_Co_magnetic_field",
    "T_Co_magnetic_force",
    "T_Co_manhattan",
    "T_Co_manhattan_roundness",
    "T_Co_margin",
    "T_Co_maxdegree",
    "T_Co_maxdepth",
    "T_Co_maxdepthslow",
    "T_Co_maxindegree",
    "T_Co_maxlevel",
    "T_Co_maxoutdegree",
    "T_Co_maxscaling",
    "T_Co_median",
    "T_Co_medianbary",
    "T_Co_minbackwards",
    "T_Co_mindegree",
    "T_Co_mindepth",
    "T_Co_mindepthslow",
    "T_Co_minindegree",
    "T_Co_minoutdegree",
    "T_Co_moveto",
    "T_Co_near_edge",
    "T_Co_nearedges",
    "T_Co_nearfactor",
    "T_Co_no",
    "T_Co_no_mfield",
    "T_Co_node",
    "T_Co_node_alignment",
    "T_Co_node_attribute",
    "T_Co_node_defaults",
    "T_Co_none",
    "T_Co_nonearedges",
    "T_Co_normal",
    "T_Co_onclick",
    "T_Co_onmouse_down",
    "T_Co_onmouse_move",
    "T_Co_onmouse_out",
    "T_Co_onmouse_over",
    "T_Co_onmouse_up",
    "T_Co_orange",
    "T_Co_orchid",
    "T_Co_orientation",
    "T_Co_orth_mfield",
    "T_Co_outport_sharing",
    "T_Co_pathlen",
    "T_Co_pendel_max",
    "T_Co_pendel_min",
    "T_Co_pfish",
    "T_Co_pink",
    "T_Co_planar",
    "T_Co_pol_mfield",
    "T_Co_polcirc_mfield",
    "T_Co_port_sharing",
    "T_Co_priophase",
    "T_Co_priority",
    "T_Co_purple",
    "T_Co_rand_factor",
    "T_Co_rand_impulse",
    "T_Co_rand_rounds",
    "T_Co_rbent_near_edge",
    "T_Co_rbox",
    "T_Co_red",
    "T_Co_region",
    "T_Co_region_attribute",
    "T_Co_repulsion",
    "T_Co_rgbvalue",
    "T_Co_rhomb",
    "T_Co_right_anchor",
    "T_Co_right_mfield",
    "T_Co_right_to_left",
    "T_Co_rnear_edge",
    "T_Co_rotate",
    "T_Co_roundness",
    "T_Co_rparallelogram",
    "T_Co_rubber_max",
    "T_Co_rubber_min",
    "T_Co_scaling",
    "T_Co_shape",
    "T_Co_shrink",
    "T_Co_smanhattan",
    "T_Co_solid",
    "T_Co_sourcename",
    "T_Co_splinefactor",
    "T_Co_spreadlevel",
    "T_Co_startnodes",
    "T_Co_status",
    "T_Co_straight_max",
    "T_Co_straightphase",
    "T_Co_stretch",
    "T_Co_string",
    "T_Co_string_list",
    "T_Co_stroke_color",
    "T_Co_stroke_path",
    "T_Co_stroke_rect",
    "T_Co_stroke_style",
    "T_Co_stroke_width",
    "T_Co_subgraphlabel",
    "T_Co_summarize",
    "T_Co_tabstops",
    "T_Co_targetname",
    "T_Co_tempfactor",
    "T_Co_tempmax",
    "T_Co_tempmin",
    "T_Co_tempscheme",
    "T_Co_temptresh",
    "T_Co_textcolor",
    "T_Co_textmode",
    "T_Co_thickness",
    "T_Co_title",
    "T_Co_top",
    "T_Co_top_to_bottom",
    "T_Co_topsort",
    "T_Co_trapeze",
    "T_Co_tree",
    "T_Co_treefactor",
    "T_Co_triangle",
    "T_Co_triple",
    "T_Co_turquoise",
    "T_Co_up_mfield",
    "T_Co_upfactor",
    "T_Co_uptrapeze",
    "T_Co_useractioncmd",
    "T_Co_useractionname",
    "T_Co_view_icons",
    "T_Co_view_splines",
    "T_Co_white",
    "T_Co_width",
    "T_Co_wrapped",
    "T_Co_xbase",
    "T_Co_xlraster",
    "T_Co_xlspace",
    "T_Co_xraster",
    "T_Co_xspace",
    "T_Co_ybase",
    "T_Co_yellow",
    "T_Co_yellowgreen",
    "T_Co_yes",
    "T_Co_yraster",
    "T_Co_yspace",
};

// One static object rather than a cell of the tree pool, and not const: a change written to it, as
// gdl_relabel would make, stays for every later use. It has no value and no children of its own.
gdl_stree_node gdl_stree_nothing_node = {-1, -1, 0, -1, {0}};

// Answers "?" for a number outside the table, so print_node can name any node without a check of
// its own.
const char *gdl_constructor_name(int constructor) {
  if (constructor < 0 || constructor >= GDL_CONSTRUCTOR_COUNT)
    return "?";
  return gdl_constructor_names[constructor];
}

namespace {

// Takes a cell from the context's tree pool and sets every field, so nothing depends on what the
// pool hands out. A node abandoned by a failing caller is not given back here; it stays in the
// pool. Without a location the line is -1.
gdl_stree_node *new_node(plexa_context *ctx, int constructor, const gdl_location *location) {
  auto *node = static_cast<gdl_stree_node *>(plexa_cluster_alloc(ctx->tree_pool));
  if (node == nullptr)
    return nullptr;
  node->constructor = constructor;
  node->line_number = location != nullptr ? location->first_line : -1;
  node->child_count = 0;
  node->first_child = -1;
  // A node made without a token value reads as 0 whether its value is taken as a double or as an
  // int.
  node->value.double_value = 0;
  node->value.int_value = 0;
  return node;
}

} // namespace

// The children end up side by side in tree_children, and the node keeps only the index of the
// first and their number. With 5 entries there already, two children go to 5 and 6, and the node
// gets first_child 5 and child_count 2. An index stays right even if the vector's table moves as
// it grows. The caller must pass exactly child_count arguments of type gdl_stree_node *; a null
// child is stored like any other. The answer is null when memory runs out.
gdl_stree_node *gdl_make_node(plexa_context *ctx, int constructor, int child_count,
                              const gdl_token_value *value, const gdl_location *location, ...) {
  gdl_stree_node *node = new_node(ctx, constructor, location);
  if (node == nullptr)
    return nullptr;
  if (value != nullptr)
    node->value = *value;
  if (child_count > 0) {
    const int first = plexa_vstreep_size(ctx->tree_children);
    va_list children;
    va_start(children, location);
    bool ok = true;
    // After a failed append the remaining arguments are read but not stored, so a later success
    // cannot leave a run with a gap in it.
    for (int i = 0; i < child_count; ++i) {
      gdl_stree_node *child = va_arg(children, gdl_stree_node *);
      if (ok && plexa_vstreep_append(ctx->tree_children, child) != VAKTA_OK)
        ok = false;
    }
    va_end(children);
    if (!ok) {
      // Children appended so far belong to no node; drop them again so
      // that the vector holds only whole child runs.
      const int added = plexa_vstreep_size(ctx->tree_children) - first;
      if (added > 0)
        plexa_vstreep_remove_last(ctx->tree_children, added);
      return nullptr;
    }
    // Set only once the whole run is stored, so a node that is returned never refers to a partial
    // one.
    node->child_count = child_count;
    node->first_child = first;
  }
  return node;
}

// Lists may nest: all their items share list_stack, and list_counts holds one count for each open
// list, the innermost last. With 2 items in an outer list and 3 in an inner one, the counts end in
// 2, 3 and the last 3 stack entries belong to the inner list. Each list opened here is closed by
// gdl_make_list_node. Answers 1, or 0 when the count could not be stored.
int gdl_list_open(plexa_context *ctx) {
  return plexa_vector_int_append(ctx->list_counts, 0) == VAKTA_OK;
}

// Adds to the innermost open list. The "nothing" item succeeds without being stored or counted, so
// it leaves no child behind in the list node.
int gdl_list_add(plexa_context *ctx, gdl_stree_node *item) {
  if (item == GDL_STREE_NOTHING)
    return 1;
  int *count = plexa_vector_int_last_ptr(ctx->list_counts);
  // A null item is taken as the failure of whatever should have made it and is passed on as 0, as
  // is a call with no list open.
  if (item == nullptr || count == nullptr)
    return 0;
  // The count goes up only after the item is stored; otherwise gdl_make_list_node would take an
  // entry that belongs to the enclosing list. The count pointer survives this append because it
  // points into list_counts, a different vector.
  if (plexa_vstreep_append(ctx->list_stack, item) != VAKTA_OK)
    return 0;
  *count += 1;
  return 1;
}

// Closes the innermost list: its items move from the end of list_stack to the end of
// tree_children, in the order they were added, and become the children of a new node. Answers null
// when no list is open or memory runs out.
gdl_stree_node *gdl_make_list_node(plexa_context *ctx, int constructor,
                                   const gdl_location *location) {
  const int *count_ptr = plexa_vector_int_last_ptr(ctx->list_counts);
  if (count_ptr == nullptr)
    return nullptr;
  // Copied because the pointer refers to the very entry that is removed below.
  const int count = *count_ptr;
  gdl_stree_node *node = new_node(ctx, constructor, location);
  if (node == nullptr)
    return nullptr;
  // Removed only now that the node exists, so a failed node allocation leaves the list open with
  // its items and count unchanged.
  plexa_vector_int_remove_last(ctx->list_counts, 1);
  const int first = plexa_vstreep_size(ctx->tree_children);
  // The innermost list's items are the last ones on the stack: with 5 entries and a count of 3,
  // they start at index 2, and entries 0 and 1 remain for the enclosing list.
  const int from = plexa_vstreep_size(ctx->list_stack) - count;
  if (count > 0) {
    gdl_stree_node **items = plexa_vstreep_table(ctx->list_stack) + from;
    if (plexa_vstreep_append_array(ctx->tree_children, items, count) != VAKTA_OK)
      return nullptr;
    plexa_vstreep_remove_last(ctx->list_stack, count);
  }
  // For an empty list first_child is merely the current end of tree_children, where other children
  // may be stored later. Only the count of 0 tells that they are not this node's.
  node->child_count = count;
  node->first_child = first;
  return node;
}

// Changes the node in place, keeping its line and children. A yes or no node carries its meaning
// in its constructor, which is about to be overwritten, so that number is first saved as the int
// value: a T_Co_yes node relabelled T_Co_folding has T_Co_yes as its int_value. The node must not
// be null.
gdl_stree_node *gdl_relabel(int constructor, gdl_stree_node *node) {
  if (node->constructor == T_Co_yes || node->constructor == T_Co_no)
    node->value.int_value = node->constructor;
  node->constructor = constructor;
  return node;
}

// A chain is made of cells whose second child is the next cell. The links are turned round within
// tree_children, without new nodes: for A, B, C the second child of A becomes null, that of B
// becomes A and that of C becomes B, and C is returned. The first children are untouched. A null
// link ends the walk, and so does a cell with fewer than two children, which does not become part
// of the result.
gdl_stree_node *gdl_reverse_chain(plexa_context *ctx, gdl_stree_node *first) {
  gdl_stree_node *previous = nullptr;
  gdl_stree_node *cell = first;
  while (cell != nullptr) {
    gdl_stree_node **next_slot = plexa_vstreep_get_ptr(ctx->tree_children, cell->first_child + 1);
    if (cell->child_count < 2 || next_slot == nullptr)
      break;
    // Read before the slot is overwritten, since the slot holds the only link to the rest of the
    // chain.
    gdl_stree_node *next = *next_slot;
    *next_slot = previous;
    previous = cell;
    cell = next;
  }
  return previous;
}

// Records the finished tree in the context and hands the same node back. A null node is stored as
// well and leaves the context without a root.
gdl_stree_node *gdl_set_root(plexa_context *ctx, gdl_stree_node *node) {
  ctx->tree_root = node;
  return node;
}

// Null has two meanings here: there is no child i, or child i was stored as null, as at the end of
// a reversed chain. A caller that must tell them apart has to compare i with child_count.
gdl_stree_node *gdl_stree_child(const plexa_context *ctx, const gdl_stree_node *node, int i) {
  if (node == nullptr || i < 0 || i >= node->child_count)
    return nullptr;
  return plexa_vstreep_get(ctx->tree_children, node->first_child + i);
}

namespace {

// Constructors whose nodes are printed from int_value. The three lists must stay disjoint, because
// a constructor named twice takes the kind of the later list, and one named in none is printed
// without a value.
constexpr int kIntConstructors[] = {
    T_Co_anchor,
    T_Co_arrowsize,
    T_Co_attraction,
    T_Co_barrowsize,
    T_Co_bend_max,
    T_Co_borderwidth,
    T_Co_cedges,
    T_Co_class,
    T_Co_colentry,
    T_Co_cross_max,
    T_Co_cross_min,
    T_Co_crossing_anchor_opt,
    T_Co_crossing_opt,
    T_Co_directional_smanhattan,
    T_Co_dirty_edge_label,
    T_Co_display_edge_label,
    T_Co_downfactor,
    T_Co_energetic,
    T_Co_equalydist,
    T_Co_exborder,
    T_Co_eyborder,
    T_Co_fdmax,
    T_Co_finetuning,
    T_Co_folding,
    T_Co_fstraightphase,
    T_Co_height,
    T_Co_hidden,
    T_Co_hidesingles,
    T_Co_horizontal_order,
    T_Co_importance,
    T_Co_inport_sharing,
    T_Co_integer,
    T_Co_interleave,
    T_Co_invisible,
    T_Co_late_edge_label,
    T_Co_left_anchor,
    T_Co_level,
    T_Co_linsegphase,
    T_Co_manhattan,
    T_Co_manhattan_roundness,
    T_Co_margin,
    T_Co_nearfactor,
    T_Co_outport_sharing,
    T_Co_pendel_max,
    T_Co_pendel_min,
    T_Co_port_sharing,
    T_Co_priophase,
    T_Co_priority,
    T_Co_rand_factor,
    T_Co_rand_impulse,
    T_Co_rand_rounds,
    T_Co_repulsion,
    T_Co_rgbvalue,
    T_Co_right_anchor,
    T_Co_rotate,
    T_Co_roundness,
    T_Co_rubber_max,
    T_Co_rubber_min,
    T_Co_shrink,
    T_Co_smanhattan,
    T_Co_splinefactor,
    T_Co_spreadlevel,
    T_Co_straight_max,
    T_Co_straightphase,
    T_Co_stretch,
    T_Co_subgraphlabel,
    T_Co_summarize,
    T_Co_tempmax,
    T_Co_tempmin,
    T_Co_tempscheme,
    T_Co_temptresh,
    T_Co_thickness,
    T_Co_upfactor,
    T_Co_view_icons,
    T_Co_view_splines,
    T_Co_width,
    T_Co_xbase,
    T_Co_xlraster,
    T_Co_xlspace,
    T_Co_xraster,
    T_Co_xspace,
    T_Co_ybase,
    T_Co_yraster,
    T_Co_yspace,
};
constexpr int kDoubleConstructors[] = {
    T_Co_eattraction, T_Co_eborder,    T_Co_ecrossing,  T_Co_egravity,
    T_Co_elapping,    T_Co_erepulsion, T_Co_float,      T_Co_float_percentage,
    T_Co_gravity,     T_Co_scaling,    T_Co_tempfactor, T_Co_treefactor,
};
// Only constructors that really store text_value may stand here: print_text follows the value as a
// pointer, so a number in its place would be read as an address.
constexpr int kTextConstructors[] = {
    T_Co_fontname,   T_Co_href,         T_Co_hreftarget,   T_Co_iconfile,    T_Co_label,
    T_Co_onclick,    T_Co_onmouse_down, T_Co_onmouse_move, T_Co_onmouse_out, T_Co_onmouse_over,
    T_Co_onmouse_up, T_Co_sourcename,   T_Co_string,       T_Co_targetname,  T_Co_title,
};

// Wraps the array because a function cannot return a bare array, and make_value_kinds has to
// return the filled table.
struct value_kinds {
  gdl_value_kind kind[GDL_CONSTRUCTOR_COUNT];
};

// Turns the three lists into a table indexed by constructor, so that a lookup needs no search. It
// is evaluated at compile time for kValueKinds, which makes a list entry outside the table a
// compile error.
constexpr value_kinds make_value_kinds() {
  value_kinds k{};
  for (int c : kIntConstructors)
    k.kind[c] = GDL_VALUE_INT;
  for (int c : kDoubleConstructors)
    k.kind[c] = GDL_VALUE_DOUBLE;
  for (int c : kTextConstructors)
    k.kind[c] = GDL_VALUE_TEXT;
  return k;
}

constexpr value_kinds kValueKinds = make_value_kinds();

// Writes the text in quotes with escapes, so that a node always stays on one line. A null pointer
// is written without quotes and so differs from a text that happens to read "(null)".
void print_text(plexa_vector_char_t *out, const char *text) {
  if (text == nullptr) {
    plexa_vector_char_append_cstr(out, "(null)");
    return;
  }
  plexa_vector_char_append(out, '"');
  // Read as unsigned because bytes of UTF-8 sequences are 0x80 and above: as a signed char, 0xC3
  // would be -61, fall below 0x20 and be escaped instead of copied.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    switch (*p) {
    case '\n':
      plexa_vector_char_append_cstr(out, "\\n");
      break;
    case '\t':
      plexa_vector_char_append_cstr(out, "\\t");
      break;
    // In label text the form feed is GDL_MARKUP, so this escape shows where markup begins. The
    // letter or code point that follows it is printed like ordinary text.
    case '\f':
      plexa_vector_char_append_cstr(out, "\\f");
      break;
    case '"':
    case '\\':
      plexa_vector_char_append(out, '\\');
      plexa_vector_char_append(out, static_cast<char>(*p));
      break;
    default:
      // The control characters not handled above are written in hexadecimal, a carriage return as
      // \x0D for example.
      if (*p < 0x20 || *p == 0x7F)
        plexa_vector_char_printf(out, "\\x%02X", *p);
      else
        plexa_vector_char_append(out, static_cast<char>(*p));
      break;
    }
  }
  plexa_vector_char_append(out, '"');
}

void print_node(const gdl_stree_node *node, int depth, plexa_vector_char_t *out) {
  for (int i = 0; i < depth; ++i)
    plexa_vector_char_append_cstr(out, "  ");
  // A missing child still gets its line, a dash at its depth, so the positions of its siblings can
  // be read from the output.
  if (node == nullptr) {
    plexa_vector_char_append_cstr(out, "-\n");
    return;
  }
  plexa_vector_char_printf(out, "%s %d", gdl_constructor_name(node->constructor),
                           node->line_number);
  switch (gdl_constructor_value_kind(node->constructor)) {
  case GDL_VALUE_INT:
    plexa_vector_char_printf(out, " %d", node->value.int_value);
    break;
  case GDL_VALUE_DOUBLE:
    // 17 significant digits are enough to tell any two doubles apart, at the price of output such
    // as 0.10000000000000001 for 0.1.
    plexa_vector_char_printf(out, " %.17g", node->value.double_value);
    break;
  case GDL_VALUE_TEXT:
    plexa_vector_char_append(out, ' ');
    print_text(out, node->value.text_value);
    break;
  default:
    break;
  }
  plexa_vector_char_append(out, '\n');
}

} // namespace

// Decides which member of a node's value may be read. Numbers outside the table, such as -1, have
// no value.
gdl_value_kind gdl_constructor_value_kind(int constructor) {
  if (constructor < 0 || constructor >= GDL_CONSTRUCTOR_COUNT)
    return GDL_VALUE_NONE;
  return kValueKinds.kind[constructor];
}

// Appends to out without clearing it: each node comes before its children, and the children follow
// in order, one level deeper. A null root gives a single dash line.
void gdl_stree_print(const plexa_context *ctx, const gdl_stree_node *node,
                     plexa_vector_char_t *out) {
  // Depth first without recursion: nesting is only bounded by the parser's
  // stacks. Each stack entry is a node and its depth.
  struct entry {
    const gdl_stree_node *node;
    int depth;
  };
  vakta_vector<entry> stack{};
  if (vakta::vector_init(&stack, entry{nullptr, 0}, 64) != VAKTA_OK)
    return;
  vakta::vector_append(&stack, entry{node, 0});
  while (vakta::vector_size(&stack) > 0) {
    // Copied out, because the entry is removed next and its place is reused by the children pushed
    // below.
    const entry e = vakta::vector_get(&stack, vakta::vector_size(&stack) - 1);
    vakta::vector_remove_last(&stack, 1);
    print_node(e.node, e.depth, out);
    if (e.node == nullptr)
      continue;
    // Pushed last to first because the stack gives back the newest entry: children 0, 1, 2 go in
    // as 2, 1, 0, so child 0 and its whole subtree are printed before child 1.
    for (int i = e.node->child_count - 1; i >= 0; --i)
      if (vakta::vector_append(&stack, entry{gdl_stree_child(ctx, e.node, i), e.depth + 1}) !=
          VAKTA_OK)
        break;
  }
  vakta::vector_destroy(&stack);
}
