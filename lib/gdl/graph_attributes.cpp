// Graph attribute evaluation: which GDL graph attribute sets which layout
// setting, with which conversion, clamping and message.
//
// Dispatch order: the subgraph state attributes; the attributes only the top
// graph takes (and the node attributes it ignores); the layout settings,
// option flags and global settings of both levels; anything else goes to
// node attribute evaluation for a subgraph's summary node and is an error at
// the top level.
#include "gdl/graph_attributes.h"

#include "gdl/attributes.h"
#include "gdl/services.h"

namespace {

// Holds what one evaluation needs, built on the stack by gdl_eval_graph_attribute and passed to
// the table functions by const reference. The const covers just the pointers: the tables change
// the context and the graph records through them.
struct eval_state {
  plexa_context *ctx;
  gdl_stree_node *attr;
  // When this is set, its graph_attributes is set too, because the entry point turns a summary
  // node without such a record into NULL. The state code relies on that and dereferences it
  // unchecked.
  plexa_node *subgraph;  // NULL at top level
  plexa_graph_attrib *g; // the record written by tables A and B
  int line;
};

// Returns 0, the failure result, so that a caller can report and fail in one expression.
int fatal(const eval_state &s, const char *text) {
  report_message(s.ctx, PLEXA_MSG_FATAL, s.line, "%s", text);
  return 0;
}

// A global setting given inside a subgraph still applies, with a warning.
void warn_if_nested(const eval_state &s, const char *text) {
  if (s.subgraph)
    report_message(s.ctx, PLEXA_MSG_WARNING, s.line, "%s", text);
}

gdl_stree_node *child(const eval_state &s, int i) { return gdl_tree_child(s.ctx, s.attr, i); }

int child_int(const eval_state &s, int i) { return gdl_tree_int(child(s, i)); }

int child_constructor(const eval_state &s, int i) { return gdl_tree_constructor(child(s, i)); }

// --- table E: the state of a subgraph -------------------------------------------

int eval_subgraph_state(const eval_state &s) {
  // Needs s.subgraph to be set. Any constructor but folding is read as status here, so the
  // dispatcher must send only these two.
  plexa_graph_attrib *g = s.subgraph->graph_attributes;
  if (s.attr->constructor == T_Co_folding) {
    // folding carries a number, not a state word. Zero or less leaves the state alone and does not
    // unfold: folding 0 after a black status stays FOLDED.
    if (gdl_tree_int(s.attr) > 0)
      g->state = PLEXA_SUBGRAPH_FOLDED;
    return 1;
  }
  switch (child_constructor(s, 0)) {
  case T_Co_white: g->state = PLEXA_SUBGRAPH_UNFOLDED; break;
  case T_Co_grey: g->state = PLEXA_SUBGRAPH_BOXED; break;
  case T_Co_black: g->state = PLEXA_SUBGRAPH_FOLDED; break;
  case T_Co_wrapped: g->state = PLEXA_SUBGRAPH_WRAPPED; break;
  case T_Co_clustered: g->state = PLEXA_SUBGRAPH_CLUSTERED; break;
  case T_Co_exclusive:
    g->state = PLEXA_SUBGRAPH_BOXED;
    // The context holds a single focus subgraph, so the last exclusive one evaluated wins and the
    // earlier ones stay BOXED. A later status on the same subgraph changes its state but does not
    // take back the focus.
    s.ctx->focus_subgraph = s.subgraph;
    break;
  default: break;
  }
  return 1;
}

// --- table D: the top graph only ----------------------------------------------------

// 1 when the attribute belongs to table D (handled then, *result set).
bool eval_top_only(const eval_state &s, int *result) {
  // A true answer means claimed, not successful; success is in *result. In a subgraph this table
  // is not asked, so title, color, width or shrink match no other table and reach node attribute
  // evaluation.
  plexa_context *ctx = s.ctx;
  const int v = gdl_tree_int(s.attr);
  *result = 1;
  switch (s.attr->constructor) {
  case T_Co_title: ctx->graph_title = gdl_tree_text(s.attr); return true;
  case T_Co_color: ctx->graph_color = gdl_color_value(ctx, child(s, 0)); return true;
  // Zero and negative sizes both become -1, so what is stored is either positive or -1.
  case T_Co_width: ctx->graph_width_attr = v > 0 ? v : -1; return true;
  case T_Co_height: ctx->graph_height_attr = v > 0 ? v : -1; return true;
  // The first factor is the constant 1 and not the current scale, so a second shrink replaces the
  // first instead of multiplying with it.
  case T_Co_shrink: ctx->scale_shrink = gdl_scale_product(1, v); return true;
  case T_Co_stretch: ctx->scale_stretch = gdl_scale_product(1, v); return true;
  case T_Co_scaling: {
    int stretch = 1, shrink = 1;
    // The fraction goes to locals first: when the conversion fails, both context scales keep their
    // earlier values and the warning leaves the result at 1.
    if (!gdl_scaling_fraction(gdl_tree_double(s.attr), &stretch, &shrink)) {
      report_message(ctx, PLEXA_MSG_WARNING, s.line,
                     "Ignoring scaling value that is not a finite number.");
      return true;
    }
    // Sets both scales, so it overrides an earlier shrink and stretch alike, while a shrink given
    // after it replaces just the shrink.
    ctx->scale_stretch = gdl_scale_product(1, stretch);
    ctx->scale_shrink = gdl_scale_product(1, shrink);
    return true;
  }
  case T_Co_useractioncmd: {
    int n = child_int(s, 0);
    // Must come before the store, because the number counts from 1 and becomes an index: 4 lands
    // in action_commands[3], and 0 would give index -1.
    if (n < 1 || n > 4) {
      report_message(ctx, PLEXA_MSG_FATAL, s.line, "Only useractionname 1..%d allowed.", 4);
      *result = 0;
      return true;
    }
    ctx->action_commands[n - 1] = gdl_tree_text(child(s, 1));
    return true;
  }
  case T_Co_status:
    report_message(ctx, PLEXA_MSG_WARNING, s.line,
                   "Ignoring attribute 'state/status' at top level of graph.");
    return true;
  case T_Co_folding:
    report_message(ctx, PLEXA_MSG_WARNING, s.line,
                   "Ignoring attribute 'folding' at top level of graph.");
    return true;
  // Node attributes that mean nothing for the top graph.
  case T_Co_bordercolor:
  case T_Co_borderstyle:
  case T_Co_borderwidth:
  case T_Co_focus:
  case T_Co_fontname:
  case T_Co_horizontal_order:
  case T_Co_iconfile:
  case T_Co_importance:
  case T_Co_info:
  case T_Co_label:
  case T_Co_level:
  case T_Co_maxlevel:
  case T_Co_loc:
  case T_Co_margin:
  case T_Co_roundness:
  case T_Co_shape:
  case T_Co_textcolor:
  case T_Co_textmode:
  case T_Co_graph_decoration:
    // Accepted without a message. Apart from graph_decoration, which table A claims as well, a
    // constructor taken off this list would pass tables A to C unmatched and end in the fatal
    // message for the top level.
    return true;
  default: return false;
  }
}

// --- table A: layout settings ------------------------------------------------------------

int layout_algorithm_code(int constructor) {
  switch (constructor) {
  case T_Co_normal: return PLEXA_LAYOUT_NORMAL;
  case T_Co_minbackwards: return PLEXA_LAYOUT_MINBACKWARD;
  case T_Co_depthfirst: return PLEXA_LAYOUT_DFS;
  case T_Co_maxdegree: return PLEXA_LAYOUT_MAXDEGREE;
  case T_Co_maxindegree: return PLEXA_LAYOUT_MAXINDEGREE;
  case T_Co_maxoutdegree: return PLEXA_LAYOUT_MAXOUTDEGREE;
  case T_Co_mindepthslow: return PLEXA_LAYOUT_MINDEPTHSLOW;
  case T_Co_mindepth: return PLEXA_LAYOUT_MINDEPTH;
  case T_Co_mindegree: return PLEXA_LAYOUT_MINDEGREE;
  case T_Co_minindegree: return PLEXA_LAYOUT_MININDEGREE;
  case T_Co_minoutdegree: return PLEXA_LAYOUT_MINOUTDEGREE;
  case T_Co_maxdepthslow: return PLEXA_LAYOUT_MAXDEPTHSLOW;
  case T_Co_maxdepth: return PLEXA_LAYOUT_MAXDEPTH;
  case T_Co_tree: return PLEXA_LAYOUT_TREE;
  case T_Co_fdir: return PLEXA_LAYOUT_FORCEDIR;
  // These two share the code of normal, so barycenter after tree switches back to the normal
  // layout rather than being skipped.
  case T_Co_barycenter:
  case T_Co_planar: return PLEXA_LAYOUT_NORMAL;
  default: return -1;
  }
}

// Takes a direction word or rotate with a number of degrees. An unknown word gives -1 and the
// caller keeps the earlier orientation, while an unsupported angle warns and resets it to top to
// bottom.
int orientation_code(const eval_state &s) {
  gdl_stree_node *value = child(s, 0);
  switch (gdl_tree_constructor(value)) {
  case T_Co_top_to_bottom: return PLEXA_ORIENT_TOP_TO_BOTTOM;
  case T_Co_bottom_to_top: return PLEXA_ORIENT_BOTTOM_TO_TOP;
  case T_Co_left_to_right: return PLEXA_ORIENT_LEFT_TO_RIGHT;
  case T_Co_right_to_left: return PLEXA_ORIENT_RIGHT_TO_LEFT;
  case T_Co_rotate: break;
  default: return -1;
  }
  int n = gdl_tree_int(value);
  // Angles are matched exactly, without reduction modulo 360: 360 is listed beside 0, but 450 and
  // -90 go to the warning.
  switch (n) {
  case 0:
  case 360: return PLEXA_ORIENT_TOP_TO_BOTTOM;
  case 90: return PLEXA_ORIENT_ROTATE_90;
  case 180: return PLEXA_ORIENT_ROTATE_180;
  case 270: return PLEXA_ORIENT_RIGHT_TO_LEFT;
  default:
    report_message(s.ctx, PLEXA_MSG_WARNING, gdl_tree_line(value),
                   "Unsupported Rotation of %d degree%s. Reverting to TOP_TO_BOTTOM.", n,
                   n == 1 ? "" : "s");
    return PLEXA_ORIENT_TOP_TO_BOTTOM;
  }
}

// 1 when the attribute belongs to table A (handled then, *result set).
bool eval_layout_setting(const eval_state &s, int *result) {
  plexa_graph_attrib *g = s.g;
  const int v = gdl_tree_int(s.attr);
  *result = 1;
  switch (s.attr->constructor) {
  case T_Co_layoutalgorithm: {
    int code = layout_algorithm_code(child_constructor(s, 0));
    if (code >= 0)
      g->layoutalgorithm = code;
    return true;
  }
  case T_Co_orientation: {
    int code = orientation_code(s);
    if (code >= 0)
      g->orientation = code;
    return true;
  }
  // From here to spreadlevel the numbers are stored as given, with no range check; in this table
  // only splinefactor and manhattan_roundness are clamped.
  case T_Co_xbase: g->xbase = v; return true;
  case T_Co_ybase: g->ybase = v; return true;
  case T_Co_xspace: g->xspace = v; return true;
  case T_Co_yspace: g->yspace = v; return true;
  case T_Co_xlspace: g->xlspace = v; return true;
  case T_Co_xraster: g->xraster = v; return true;
  case T_Co_yraster: g->yraster = v; return true;
  case T_Co_xlraster: g->xlraster = v; return true;
  case T_Co_cross_min: g->cross_min = v; return true;
  case T_Co_cross_max: g->cross_max = v; return true;
  case T_Co_bend_max: g->bend_max = v; return true;
  case T_Co_pendel_min: g->pendel_min = v; return true;
  case T_Co_pendel_max: g->pendel_max = v; return true;
  case T_Co_rubber_min: g->rubber_min = v; return true;
  case T_Co_rubber_max: g->rubber_max = v; return true;
  case T_Co_straight_max: g->straight_max = v; return true;
  case T_Co_downfactor: g->downfactor = v; return true;
  case T_Co_upfactor: g->upfactor = v; return true;
  case T_Co_nearfactor: g->nearfactor = v; return true;
  case T_Co_treefactor: g->treefactor = gdl_tree_double(s.attr); return true;
  case T_Co_spreadlevel: g->spreadlevel = v; return true;
  case T_Co_splinefactor: {
    // The source gives a percentage, and dividing by 100.0 keeps the fraction that integer
    // division would drop. 50 becomes 0.5, 0 and -20 are raised to 0.01, and 250 is cut to 1.0.
    double f = v / 100.0;
    if (f < 0.01)
      f = 0.01;
    if (f > 1.0)
      f = 1.0;
    g->splinefactor = static_cast<float>(f);
    return true;
  }
  case T_Co_manhattan_roundness:
    // A negative value is ignored and the earlier roundness stays. Others are clamped to 1..32: 0
    // becomes 1, 7 stays 7, 50 becomes 32.
    if (v >= 0)
      g->manhattan_roundness = v < 1 ? 1 : (v > 32 ? 32 : v);
    return true;
  case T_Co_crossing_weight:
    switch (child_constructor(s, 0)) {
    case T_Co_bary: g->crossing_weight = 0; break;
    case T_Co_median: g->crossing_weight = 1; break;
    case T_Co_barymedian: g->crossing_weight = 2; break;
    case T_Co_medianbary: g->crossing_weight = 3; break;
    default: break;
    }
    return true;
  case T_Co_node_alignment:
    switch (child_constructor(s, 0)) {
    case T_Co_align_top: g->node_alignment = 0; break;
    case T_Co_align_center: g->node_alignment = 1; break;
    case T_Co_align_bottom: g->node_alignment = 2; break;
    default: break;
    }
    return true;
  case T_Co_graph_decoration:
    if (s.subgraph) {
      // The length of the decoration list is taken before gdl_build_decorations runs; swapping the
      // two would record the list as the builder left it. The builder's answer is the only way a
      // table A attribute can fail.
      g->decoration = plexa_vdecocmd_size(s.ctx->decorations);
      *result = gdl_build_decorations(s.attr, s.ctx);
    }
    return true;
  default: return false;
  }
}

// --- table B: option flags -----------------------------------------------------------------

// Port sharing follows its two halves: on when in-port sharing is on, off when
// neither half is, unchanged otherwise.
void reconcile_port_sharing(plexa_graph_attrib *g, unsigned changed, unsigned other) {
  // changed is the half just written, whichever it is. With all three flags at 1, inport_sharing
  // no leaves port_sharing at 1 because the other half is still 1; outport_sharing no then finds
  // both 0 and clears it. From all 0, turning on either half sets it at once.
  if (changed == 1)
    g->port_sharing = 1;
  else if (changed == 0 && other == 0)
    g->port_sharing = 0;
}

bool eval_option_flag(const eval_state &s) {
  plexa_graph_attrib *g = s.g;
  const unsigned yes = gdl_tree_yes(s.attr) ? 1u : 0u;
  switch (s.attr->constructor) {
  case T_Co_display_edge_label: g->display_edge_labels = yes; return true;
  case T_Co_dirty_edge_label: g->dirty_edge_labels = yes; return true;
  case T_Co_late_edge_label: g->late_labels = yes; return true;
  case T_Co_port_sharing:
    // Overwrites both halves, so source order matters: port_sharing no, then inport_sharing yes,
    // ends with port and in-port sharing on; the reverse order ends with all three off.
    g->port_sharing = yes;
    g->inport_sharing = yes;
    g->outport_sharing = yes;
    return true;
  case T_Co_inport_sharing:
    g->inport_sharing = yes;
    reconcile_port_sharing(g, g->inport_sharing, g->outport_sharing);
    return true;
  case T_Co_outport_sharing:
    g->outport_sharing = yes;
    reconcile_port_sharing(g, g->outport_sharing, g->inport_sharing);
    return true;
  case T_Co_hidesingles: g->hide_singles = yes; return true;
  case T_Co_priophase: g->priority_phase = yes; return true;
  case T_Co_straightphase: g->straight_phase = yes; return true;
  case T_Co_fstraightphase: g->f_straight = yes; return true;
  case T_Co_linsegphase: g->linear_segments = yes; return true;
  case T_Co_manhattan: g->manhattan = yes; return true;
  case T_Co_smanhattan:
    // Yes also switches manhattan on, but no leaves it untouched: yes followed by no ends with
    // s_manhattan 0 and manhattan 1. The directional variant works alike.
    g->s_manhattan = yes;
    if (yes)
      g->manhattan = 1;
    return true;
  case T_Co_directional_smanhattan:
    g->directional_s_manhattan = yes;
    if (yes)
      g->manhattan = 1;
    return true;
  case T_Co_finetuning: g->fine_tuning = yes; return true;
  case T_Co_crossing_anchor_opt: g->crossing_anchors = yes; return true;
  case T_Co_crossing_opt: g->crossing_opt = yes; return true;
  case T_Co_crossing_phase:
    // The first child is the phase number, the second the answer. Only phase 2 is recorded; other
    // numbers are accepted without effect or message. The flag holds the opposite of the answer:
    // yes stores 0.
    if (child_int(s, 0) == 2)
      g->crossing_phase2 = gdl_tree_yes(child(s, 1)) ? 0u : 1u;
    return true;
  case T_Co_fast_crossing_phase:
    // Read like crossing_phase, except that yes stores 1 here.
    if (child_int(s, 0) == 2)
      g->fast_crossing_phase2 = gdl_tree_yes(child(s, 1)) ? 1u : 0u;
    return true;
  case T_Co_nearedges: g->near_edges = 1; return true;
  case T_Co_nonearedges: g->near_edges = 0; return true;
  case T_Co_equalydist: g->equidistant_y = yes; return true;
  case T_Co_topsort:
    // Written as topsort[yes/no]: the answer is the child's.
    g->topsort_pre_sorting = gdl_tree_yes(s.attr->child_count > 0 ? child(s, 0) : s.attr) ? 1u : 0u;
    return true;
  case T_Co_view_splines: g->draw_as_spline = yes; return true;
  case T_Co_view_icons: g->draw_icons = yes; return true;
  case T_Co_subgraphlabel: g->draw_subgraphlabel = yes; return true;
  case T_Co_interleave: g->interleaving = yes; return true;
  case T_Co_summarize: g->summarize_double_edges = yes; return true;
  default: return false;
  }
}

// --- table C: settings of the whole document --------------------------------------------------

int magnetic_field_code(int constructor) {
  // 0 is a valid code, that of no_mfield, so an unknown constructor needs -1 to make the caller
  // keep the earlier field.
  switch (constructor) {
  case T_Co_no_mfield: return 0;
  case T_Co_left_mfield: return 1;
  case T_Co_right_mfield: return 2;
  case T_Co_down_mfield: return 3;
  case T_Co_up_mfield: return 4;
  case T_Co_pol_mfield: return 5;
  case T_Co_circ_mfield: return 6;
  case T_Co_orth_mfield: return 7;
  case T_Co_polcirc_mfield: return 8;
  default: return -1;
  }
}

int eval_color_entry(const eval_state &s) {
  plexa_context *ctx = s.ctx;
  const int n = child_int(s, 0);
  if (n < 0 || n > 253) {
    report_message(ctx, PLEXA_MSG_FATAL, s.line, "Only color entries 0..%d are allowed.", 253);
    return 0;
  }
  // Entries 0 to 31 can be redefined silently. From 32 on a second definition warns but still
  // takes effect, so entry 40 given twice ends with the second value.
  if (n > 31 && ctx->palette_defined[n])
    report_message(ctx, PLEXA_MSG_WARNING, s.line, "Color entry %d is redefined.", n);
  warn_if_nested(s, "Color entries should be defined on top-level of graph.");
  const uint32_t rgb = static_cast<uint32_t>(gdl_tree_int(s.attr));
  const uint32_t low = static_cast<uint32_t>(ctx->palette[n]) & 0xffu;
  // Moves the low three bytes of the value up by one byte and keeps the entry's own lowest byte:
  // 0x112233 over an entry ending in ff gives 0x112233ff. Higher bits of the value are masked off.
  ctx->palette[n] = static_cast<plexa_color>((((rgb >> 16) & 0xffu) << 24) |
                                             (((rgb >> 8) & 0xffu) << 16) | ((rgb & 0xffu) << 8) |
                                             low);
  ctx->palette_defined[n] = 1;
  return 1;
}

int eval_tab_stops(const eval_state &s) {
  plexa_context *ctx = s.ctx;
  // A non-NULL vector is the mark of an earlier definition. It is created on first use, and if
  // that fails the function returns 0 without a message of its own.
  if (ctx->tab_stops) {
    report_message(ctx, PLEXA_MSG_WARNING, s.line, "Redefinition of tabstop positions.");
  } else {
    ctx->tab_stops = plexa_vector_int_new_default();
    if (!ctx->tab_stops)
      return 0;
  }
  warn_if_nested(s, "Tabstops should be defined on top-level of graph.");
  // A redefinition replaces the old list instead of extending it. The old positions go before the
  // new ones are checked, so a redefinition with no valid position leaves no tab stops at all.
  plexa_vector_int_clear(ctx->tab_stops);
  int last = 0;
  // The positions form a chain of cells: child 0 is the item, child 1 the next cell, and NULL ends
  // the chain.
  for (gdl_stree_node *cell = child(s, 0); cell; cell = gdl_tree_child(ctx, cell, 1)) {
    gdl_stree_node *item = gdl_tree_child(ctx, cell, 0);
    const int pos = gdl_tree_int(item);
    // Positions must be positive and strictly rising, as last starts at 0 and moves only with
    // accepted ones. From 8, 4, 8, 16 the list keeps 8 and 16 and warns twice.
    if (pos > last) {
      if (plexa_vector_int_append(ctx->tab_stops, pos) != VAKTA_OK)
        return 0;
      last = pos;
    } else {
      report_message(ctx, PLEXA_MSG_WARNING, gdl_tree_line(item ? item : cell),
                     "Ignoring illegal tabstop position '%d'", pos);
    }
  }
  if (plexa_vector_int_size(ctx->tab_stops) == 0) {
    report_message(ctx, PLEXA_MSG_WARNING, s.line, "No valid tabstop positions defined.");
    // An empty vector is not kept. Clearing the pointer after the delete avoids a dangling one and
    // lets a later definition count as the first.
    plexa_vector_int_delete(ctx->tab_stops);
    ctx->tab_stops = nullptr;
  }
  return 1;
}

// Item number of a class, info or user-action name in 1..limit, else the
// fatal message with the limit.
bool item_in_range(const eval_state &s, int n, int limit, const char *format) {
  // The format needs one %d, which receives the limit and not n. Success means that n - 1 is a
  // valid index below limit; with a limit of 0 every n is refused.
  if (n >= 1 && n <= limit)
    return true;
  report_message(s.ctx, PLEXA_MSG_FATAL, s.line, format, limit);
  return false;
}

// 1 when the attribute belongs to table C (handled then, *result set).
bool eval_global_setting(const eval_state &s, int *result) {
  // These cases write to the context whichever graph is being evaluated, so a later value in
  // source order replaces an earlier one for the whole document.
  plexa_context *ctx = s.ctx;
  const int v = gdl_tree_int(s.attr);
  const double d = gdl_tree_double(s.attr);
  *result = 1;
  switch (s.attr->constructor) {
  case T_Co_attraction: ctx->attraction = v; return true;
  case T_Co_repulsion: ctx->repulsion = v; return true;
  case T_Co_gravity: ctx->gravity = static_cast<float>(d); return true;
  case T_Co_fdmax: ctx->fdmax = v; return true;
  case T_Co_tempmax: ctx->tempmax = v; return true;
  case T_Co_tempmin: ctx->tempmin = v; return true;
  case T_Co_tempscheme: ctx->tempscheme = v; return true;
  case T_Co_temptresh: ctx->temptresh = v; return true;
  case T_Co_tempfactor: ctx->tempfactor = d; return true;
  case T_Co_rand_factor: ctx->rand_factor = v; return true;
  case T_Co_rand_impulse: ctx->rand_impulse = v; return true;
  case T_Co_rand_rounds: ctx->rand_rounds = v; return true;
  case T_Co_energetic: ctx->energetic = gdl_tree_yes(s.attr); return true;
  case T_Co_eattraction: ctx->eattraction = d; return true;
  case T_Co_eborder: ctx->eborder = d; return true;
  case T_Co_ecrossing: ctx->ecrossing = d; return true;
  case T_Co_egravity: ctx->egravity = d; return true;
  case T_Co_elapping: ctx->elapping = d; return true;
  case T_Co_erepulsion: ctx->erepulsion = d; return true;
  case T_Co_exborder: ctx->exborder = v; return true;
  case T_Co_eyborder: ctx->eyborder = v; return true;
  case T_Co_magnetic_field: {
    int k = child_int(s, 0);
    if (k != 1 && k != 2) {
      *result = fatal(s, "Only magnetic fields 1 and 2 are allowed.");
      return true;
    }
    int field = magnetic_field_code(child_constructor(s, 1));
    if (field >= 0)
      ctx->magnetic_field[k - 1] = field;
    return true;
  }
  case T_Co_magnetic_force: {
    int k = child_int(s, 0);
    if (k != 1 && k != 2) {
      *result = fatal(s, "Only magnetic forces 1 and 2 are allowed.");
      return true;
    }
    ctx->magnetic_force[k - 1] = child_int(s, 1);
    return true;
  }
  case T_Co_arrow_mode: {
    int c = child_constructor(s, 0);
    if (c == T_Co_fixed)
      ctx->arrow_mode = 0;
    else if (c == T_Co_free)
      ctx->arrow_mode = 1;
    warn_if_nested(s, "Arrow modes are global and should be defined on top-level of graph.");
    return true;
  }
  case T_Co_cedges:
    ctx->exact_clipping = gdl_tree_yes(s.attr);
    warn_if_nested(s, "Centered edges is a global flag and should be defined on top-level of graph.");
    return true;
  case T_Co_maxscaling:
    ctx->maxspect = 1;
    warn_if_nested(s, "Scaling maxspect is global and should be defined on top-level of graph.");
    return true;
  case T_Co_hidden:
    if (!item_in_range(s, v, ctx->class_count, "Only classes 1..%d are defined.")) {
      *result = 0;
      return true;
    }
    // Without the array the attribute is accepted but stores nothing; otherwise class 3 sets
    // element 2.
    if (ctx->hidden_edge_classes)
      ctx->hidden_edge_classes[v - 1] = 1;
    warn_if_nested(s, "Visibility of edge-classes is global and should be defined on top-level of graph.");
    return true;
  case T_Co_classname: {
    int n = child_int(s, 0);
    if (!item_in_range(s, n, ctx->class_count, "Only classes 1..%d are defined.")) {
      *result = 0;
      return true;
    }
    // Set even when the names array is absent, so this flag alone does not show that class_names
    // can be read.
    ctx->class_names_defined = 1;
    if (ctx->class_names)
      ctx->class_names[n - 1] = gdl_tree_text(child(s, 1));
    warn_if_nested(s, "Names for edge-classes are global and should be defined on top-level of graph.");
    return true;
  }
  case T_Co_infoname: {
    int n = child_int(s, 0);
    if (!item_in_range(s, n, 3, "Only infoname 1..%d allowed.")) {
      *result = 0;
      return true;
    }
    ctx->info_names_defined = 1;
    ctx->info_names[n - 1] = gdl_tree_text(child(s, 1));
    warn_if_nested(s, "Names for info-fields are global and should be defined on top-level of graph.");
    return true;
  }
  case T_Co_useractionname: {
    int n = child_int(s, 0);
    if (!item_in_range(s, n, 4, "Only useractionname 1..%d allowed.")) {
      *result = 0;
      return true;
    }
    ctx->action_names_defined = 1;
    ctx->action_names[n - 1] = gdl_tree_text(child(s, 1));
    warn_if_nested(s, "Names for user-actions are global and should be defined on top-level of graph.");
    return true;
  }
  case T_Co_colentry: *result = eval_color_entry(s); return true;
  case T_Co_tabstops: *result = eval_tab_stops(s); return true;
  default: return false;
  }
}

} // namespace

int gdl_eval_graph_attribute(plexa_context *ctx, gdl_stree_node *attr, plexa_node *subgraph,
                             int shrink, int stretch, int *border_color_given, int nesting) {
  (void)nesting;
  if (!attr)
    return 1;
  // Such a summary node is handled as the top level from here on: settings go to ctx->top_graph,
  // and an unclaimed attribute ends in the fatal message instead of node evaluation.
  if (subgraph && !subgraph->graph_attributes)
    subgraph = nullptr;
  eval_state s{ctx, attr, subgraph, subgraph ? subgraph->graph_attributes : ctx->top_graph,
               gdl_tree_line(attr)};
  const int c = attr->constructor;

  // Has to precede the tables: A to C do not claim status or folding, so in a subgraph they would
  // run on into node attribute evaluation.
  if (subgraph && (c == T_Co_status || c == T_Co_folding))
    return eval_subgraph_state(s);
  // Making a whole graph invisible is refused at both levels; as the load
  // stops here the message is fatal, so that a failed load never shows only
  // a warning.
  if (c == T_Co_invisible)
    return fatal(s, "Only leafnodes can be made invisible.");

  int result = 1;
  if (!subgraph && eval_top_only(s, &result))
    return result;
  // Tables A, B and C have no constructor in common, so their order does not change which one
  // answers. graph_decoration is in table D as well, and at the top level both accept it without
  // building anything.
  if (eval_layout_setting(s, &result))
    return result;
  if (eval_option_flag(s))
    return 1;
  if (eval_global_setting(s, &result))
    return result;

  if (subgraph)
    return gdl_eval_node_attribute(ctx, attr, subgraph, shrink, stretch, border_color_given);
  report_message(ctx, PLEXA_MSG_FATAL, s.line,
                 "Attribute '%s' is currently not implemented for toplevel graph.",
                 gdl_constructor_name(c));
  return 0;
}
