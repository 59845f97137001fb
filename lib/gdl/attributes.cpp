// Node and edge attribute evaluation, colours, line styles, scaling and
// decorations: the meaning of every node and edge attribute of GDL.
#include "gdl/attributes.h"

#include <cmath>
#include <cstring>

#include "gdl/services.h"
#include "vakta/pool.h"
#include "vakta/random.h"

// --- syntax-tree access ----------------------------------------------------------

gdl_stree_node *gdl_tree_child(plexa_context *ctx, const gdl_stree_node *node, int i) {
  // A null node yields null instead of a crash, so lookups can be nested: reading the int of a
  // child of a missing node ends as 0 without a test at each step.
  return node ? gdl_stree_child(ctx, node, i) : nullptr;
}

// A missing node reads as 0, so a caller cannot tell an absent number from a written 0.
int gdl_tree_int(const gdl_stree_node *node) { return node ? node->value.int_value : 0; }

double gdl_tree_double(const gdl_stree_node *node) {
  return node ? node->value.double_value : 0.0;
}

// Hands out the tree's own pointer, not a copy. The evaluators below store it as it is in nodes
// and edges, so the text has to outlive them.
const char *gdl_tree_text(const gdl_stree_node *node) {
  return node ? node->value.text_value : nullptr;
}

int gdl_tree_line(const gdl_stree_node *node) { return node ? node->line_number : -1; }

// The -1 for a missing node lets the result go straight into the translators below, whose default
// case handles codes they do not list.
int gdl_tree_constructor(const gdl_stree_node *node) { return node ? node->constructor : -1; }

// Accepts three spellings of a flag: a yes or no constructor on the node itself, the code of one
// of these as the node's integer, or a plain number where nonzero means yes.
int gdl_tree_yes(const gdl_stree_node *node) {
  if (!node)
    return 0;
  if (node->constructor == T_Co_yes)
    return 1;
  if (node->constructor == T_Co_no)
    return 0;
  int v = node->value.int_value;
  if (v == T_Co_yes)
    return 1;
  // This test has to come before the nonzero test, because the code of T_Co_no may itself be
  // nonzero and would then count as yes.
  if (v == T_Co_no)
    return 0;
  return v != 0;
}

// --- small translators -------------------------------------------------------------

namespace {

// Palette index of a named colour constructor, -1 when it names none.
int named_color_index(int constructor) {
  switch (constructor) {
  case T_Co_white: return PLEXA_WHITE;
  case T_Co_blue: return PLEXA_BLUE;
  case T_Co_red: return PLEXA_RED;
  case T_Co_green: return PLEXA_GREEN;
  case T_Co_yellow: return PLEXA_YELLOW;
  case T_Co_magenta: return PLEXA_MAGENTA;
  case T_Co_cyan: return PLEXA_CYAN;
  case T_Co_darkgrey: return PLEXA_DARKGREY;
  case T_Co_darkblue: return PLEXA_DARKBLUE;
  case T_Co_darkred: return PLEXA_DARKRED;
  case T_Co_darkgreen: return PLEXA_DARKGREEN;
  case T_Co_darkyellow: return PLEXA_DARKYELLOW;
  case T_Co_darkmagenta: return PLEXA_DARKMAGENTA;
  case T_Co_darkcyan: return PLEXA_DARKCYAN;
  case T_Co_gold: return PLEXA_GOLD;
  case T_Co_lightgrey: return PLEXA_LIGHTGREY;
  case T_Co_lightblue: return PLEXA_LIGHTBLUE;
  case T_Co_lightred: return PLEXA_LIGHTRED;
  case T_Co_lightgreen: return PLEXA_LIGHTGREEN;
  case T_Co_lightyellow: return PLEXA_LIGHTYELLOW;
  case T_Co_lightmagenta: return PLEXA_LIGHTMAGENTA;
  case T_Co_lightcyan: return PLEXA_LIGHTCYAN;
  case T_Co_lilac: return PLEXA_LILAC;
  case T_Co_turquoise: return PLEXA_TURQUOISE;
  case T_Co_aquamarine: return PLEXA_AQUAMARINE;
  case T_Co_khaki: return PLEXA_KHAKI;
  case T_Co_purple: return PLEXA_PURPLE;
  case T_Co_yellowgreen: return PLEXA_YELLOWGREEN;
  case T_Co_pink: return PLEXA_PINK;
  case T_Co_orange: return PLEXA_ORANGE;
  case T_Co_orchid: return PLEXA_ORCHID;
  case T_Co_black: return PLEXA_BLACK;
  default: return -1;
  }
}

// Gives -1 for an unlisted constructor. The node evaluator stores only results of 0 or more, so an
// unknown or missing shape leaves the node's shape as it was.
int shape_code(int constructor) {
  switch (constructor) {
  case T_Co_box: return PLEXA_SHAPE_BOX;
  case T_Co_rbox: return PLEXA_SHAPE_RBOX;
  case T_Co_rhomb: return PLEXA_SHAPE_RHOMB;
  case T_Co_hexagon: return PLEXA_SHAPE_HEXAGON;
  case T_Co_circle: return PLEXA_SHAPE_CIRCLE;
  case T_Co_ellipse: return PLEXA_SHAPE_ELLIPSE;
  case T_Co_triangle: return PLEXA_SHAPE_TRIANGLE;
  case T_Co_trapeze: return PLEXA_SHAPE_TRAPEZE;
  case T_Co_uptrapeze: return PLEXA_SHAPE_UPTRAPEZE;
  case T_Co_lparallelogram: return PLEXA_SHAPE_LPARALLELOGRAM;
  case T_Co_rparallelogram: return PLEXA_SHAPE_RPARALLELOGRAM;
  default: return -1;
  }
}

int text_mode_code(int constructor) {
  switch (constructor) {
  case T_Co_align_center_left: return PLEXA_TEXT_CENTER_LEFT;
  case T_Co_align_center: return PLEXA_TEXT_CENTER;
  case T_Co_align_left: return PLEXA_TEXT_LEFT;
  case T_Co_align_right: return PLEXA_TEXT_RIGHT;
  default: return -1;
  }
}

int arrow_style_code(int constructor) {
  switch (constructor) {
  case T_Co_none: return PLEXA_ARROW_NONE;
  case T_Co_line: return PLEXA_ARROW_LINE;
  case T_Co_solid: return PLEXA_ARROW_SOLID;
  default: return -2;
  }
}

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Reports the attribute and returns 0, which both evaluators pass on as their own failure. The
// attribute must not be null, since its constructor is read directly.
int not_implemented(plexa_context *ctx, const gdl_stree_node *attr) {
  report_message(ctx, PLEXA_MSG_FATAL, gdl_tree_line(attr),
                 "Attribute '%s' is currently not implemented.",
                 gdl_constructor_name(attr->constructor));
  return 0;
}

// The HTML field of an image-map attribute constructor, NULL for any other.
const char **html_field(plexa_html_attrib *h, int constructor) {
  // Returns the address of the field, not its value, so this one switch serves both the test for
  // an image-map attribute and the store in set_html. A new attribute of this kind needs a case
  // only here.
  switch (constructor) {
  case T_Co_href: return &h->href;
  case T_Co_hreftarget: return &h->target;
  case T_Co_onclick: return &h->onclick;
  case T_Co_onmouse_down: return &h->onmousedown;
  case T_Co_onmouse_move: return &h->onmousemove;
  case T_Co_onmouse_out: return &h->onmouseout;
  case T_Co_onmouse_over: return &h->onmouseover;
  case T_Co_onmouse_up: return &h->onmouseup;
  default: return nullptr;
  }
}

bool is_html_attribute(int constructor) {
  // Only the address of a field is tested, so the content of the probe does not matter. A real
  // record is used because forming a field address from a null pointer is undefined and could
  // itself compare equal to null.
  plexa_html_attrib probe{};
  return html_field(&probe, constructor) != nullptr;
}

// Callers check is_html_attribute first: the result of html_field is dereferenced below without a
// test, so another constructor would write through null.
int set_html(plexa_context *ctx, const gdl_stree_node *attr, plexa_html_attrib **slot) {
  plexa_html_attrib *h = gdl_html_record(ctx, slot);
  if (!h)
    return 0;
  *html_field(h, attr->constructor) = gdl_tree_text(attr);
  return 1;
}

} // namespace

// Resolves a colour in the order name, RGB value, palette index. Whatever fits none of them, a
// missing node included, becomes black, so callers need no error path.
plexa_color gdl_color_value(plexa_context *ctx, const gdl_stree_node *color) {
  if (!color)
    return PLEXA_BLACK;
  int named = named_color_index(color->constructor);
  if (named >= 0)
    return named;
  if (color->constructor == T_Co_rgbvalue) {
    // The value sits on the node itself as 0xRRGGBB: 0xFF8000 splits into 255, 128 and 0. The
    // unsigned cast keeps the shifts well defined for a negative int, and the masks drop the bits
    // above the lowest 24.
    uint32_t v = static_cast<uint32_t>(gdl_tree_int(color));
    return plexa_color_rgb((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
  }
  if (color->constructor == T_Co_colindex) {
    // Unlike an RGB value, the index is held in the first child. If that child is missing it reads
    // as 0 and selects palette entry 0.
    int index = gdl_tree_int(gdl_tree_child(ctx, color, 0));
    // Indexes 0 to 253 pass unchanged. 254 or -1 gives a warning and black, and evaluation goes
    // on.
    if (index >= 0 && index <= 253)
      return index;
    report_message(ctx, PLEXA_MSG_WARNING, gdl_tree_line(color),
                   "Illegal color index '%d'. Reverting to black color.", index);
    return PLEXA_BLACK;
  }
  return PLEXA_BLACK;
}

// An unknown or missing style means solid, so evaluating a style attribute always overwrites the
// old style, whereas an unknown shape or text mode keeps the old one.
int gdl_line_style(const gdl_stree_node *style) {
  switch (gdl_tree_constructor(style)) {
  case T_Co_dashdot: return PLEXA_LINE_DASHDOT;
  case T_Co_dashed: return PLEXA_LINE_DASHED;
  case T_Co_dotted: return PLEXA_LINE_DOTTED;
  case T_Co_double: return PLEXA_LINE_DOUBLE;
  case T_Co_triple: return PLEXA_LINE_TRIPLE;
  case T_Co_invisible: return PLEXA_LINE_INVISIBLE;
  default: return PLEXA_LINE_SOLID;
  }
}

// Turns a scaling factor into a whole-number stretch and shrink. For NaN or an infinity it returns
// 0 before writing either output, so the caller's old values survive.
int gdl_scaling_fraction(double s, int *stretch, int *shrink) {
  if (!std::isfinite(s))
    return 0;
  // The sign is dropped: -2 scales like 2.
  double a = std::fabs(s);
  // Beyond the largest factor kept the fraction is that factor anyway; the
  // clamp keeps a * 100000 inside 64 bits.
  if (a > PLEXA_MAX_SCALE_FACTOR)
    a = PLEXA_MAX_SCALE_FACTOR;
  int64_t num = 100000, den = 100000;
  bool swapped = false;
  // Factors below 0.001, zero included, keep the ratio 1:1, which also keeps zero away from the
  // division in the last branch.
  if (a < 0.001) {
    num = 100000;
  } else if (a >= 1.0) {
    // 2.5 becomes 250000 over 100000, the ratio 5:2, for a stretch of 5 and a shrink of 2.
    num = static_cast<int64_t>(a * 100000.0);
  } else {
    // A factor below 1 is worked out through its inverse, so the numerator is the larger part here
    // too. 0.25 becomes 400000 over 100000, the ratio 4:1, and the swap then makes it stretch 1
    // and shrink 4.
    num = static_cast<int64_t>((1.0 / a) * 100000.0);
    swapped = true;
  }
  plexa_fraction_approximate(&num, &den);
  plexa_fraction_reduce(&num, &den);
  // Undoes the inversion. The limits applied next keep both results between 1 and
  // PLEXA_MAX_SCALE_FACTOR, so neither can be zero when used as a divisor.
  int64_t st = swapped ? den : num;
  int64_t sh = swapped ? num : den;
  *stretch = static_cast<int>(st < 1 ? 1 : (st > PLEXA_MAX_SCALE_FACTOR ? PLEXA_MAX_SCALE_FACTOR : st));
  *shrink = static_cast<int>(sh < 1 ? 1 : (sh > PLEXA_MAX_SCALE_FACTOR ? PLEXA_MAX_SCALE_FACTOR : sh));
  return 1;
}

// A saturating product for combining an inherited factor with a node's own: 2 and 3 give 6, while
// 0 or a negative input counts as 1 and leaves the other factor in force.
int gdl_scale_product(int64_t multiplier, int64_t value) {
  if (multiplier < 1)
    multiplier = 1;
  if (value < 1)
    value = 1;
  if (multiplier > PLEXA_MAX_SCALE_FACTOR)
    multiplier = PLEXA_MAX_SCALE_FACTOR;
  if (value > PLEXA_MAX_SCALE_FACTOR)
    value = PLEXA_MAX_SCALE_FACTOR;
  // Both inputs are capped before this step, so the 64-bit product cannot overflow as long as the
  // cap fits an int. The result is then capped once more.
  int64_t p = multiplier * value;
  return static_cast<int>(p > PLEXA_MAX_SCALE_FACTOR ? PLEXA_MAX_SCALE_FACTOR : p);
}

plexa_node *gdl_node_of_title(plexa_context *ctx, int line, const char *title) {
  // Texts of the tree are interned already, so the title map answers the
  // common case without interning the title again.
  if (ctx->title_map && title)
    if (plexa_node *known = plexa_map_charp_plexa_node_tp_get(ctx->title_map, title))
      return known;
  // Reached for a title not in the map, for a null title, and while the context has no title map
  // yet.
  return plexa_undefined_node(ctx, line, title);
}

// Makes the record on first use and returns the same one afterwards, so several image-map
// attributes of one node or edge gather in it. The slot is set only once the record is cleared,
// and stays null if allocation fails.
plexa_html_attrib *gdl_html_record(plexa_context *ctx, plexa_html_attrib **slot) {
  if (*slot)
    return *slot;
  auto *h = static_cast<plexa_html_attrib *>(plexa_cluster_alloc(ctx->html_pool));
  if (!h)
    return nullptr;
  // Clearing makes the fields that are never set read as null, whatever the pool's memory held
  // before.
  memset(h, 0, sizeof *h);
  *slot = h;
  return h;
}

// Replaces a record that may be shared with a private copy, so a later set_html through this slot
// does not change what other holders see. The copy is shallow: the texts are still shared. An
// empty slot succeeds without allocating.
int gdl_html_own_copy(plexa_context *ctx, plexa_html_attrib **slot) {
  if (!*slot)
    return 1;
  auto *h = static_cast<plexa_html_attrib *>(plexa_cluster_alloc(ctx->html_pool));
  // On failure the slot still points to the old record.
  if (!h)
    return 0;
  *h = **slot;
  *slot = h;
  return 1;
}

// --- decorations ----------------------------------------------------------------------

int gdl_build_decorations(gdl_stree_node *list, plexa_context *ctx) {
  // Appends one command per child to the vector shared by the whole context, then an end mark. A
  // null or empty list gives just the end mark. A run is complete only when 1 is returned: a
  // failure part way leaves the earlier commands appended without their mark.
  for (int i = 0; list && i < list->child_count; i++) {
    gdl_stree_node *c = gdl_tree_child(ctx, list, i);
    if (!c)
      continue;
    plexa_deco_cmd cmd;
    // Cleared for each command, so parameters a command does not use are zero and nothing carries
    // over from the one before.
    memset(&cmd, 0, sizeof cmd);
    // The number of leading parameters that are coordinates. The loop after the switch fills them
    // from the children of the same index. Commands that leave it at 0 keep what their case stored
    // in param[0].
    int coords = 0;
    switch (c->constructor) {
    case T_Co_moveto: cmd.code = PLEXA_DECO_MOVE_TO; coords = 2; break;
    case T_Co_lineto: cmd.code = PLEXA_DECO_LINE_TO; coords = 2; break;
    case T_Co_fill_color:
      cmd.code = PLEXA_DECO_FILL_COLOR;
      cmd.param[0].color = gdl_color_value(ctx, gdl_tree_child(ctx, c, 0));
      break;
    case T_Co_stroke_style:
      cmd.code = PLEXA_DECO_STROKE_STYLE;
      cmd.param[0].i = gdl_line_style(gdl_tree_child(ctx, c, 0));
      break;
    case T_Co_stroke_width:
      cmd.code = PLEXA_DECO_STROKE_WIDTH;
      cmd.param[0].i = gdl_tree_int(gdl_tree_child(ctx, c, 0));
      break;
    case T_Co_stroke_color:
      cmd.code = PLEXA_DECO_STROKE_COLOR;
      cmd.param[0].color = gdl_color_value(ctx, gdl_tree_child(ctx, c, 0));
      break;
    case T_Co_fill_path: cmd.code = PLEXA_DECO_FILL_PATH; break;
    case T_Co_fill_stroke_path: cmd.code = PLEXA_DECO_FILL_STROKE_PATH; break;
    case T_Co_stroke_path: cmd.code = PLEXA_DECO_STROKE_PATH; break;
    case T_Co_close_stroke_path: cmd.code = PLEXA_DECO_CLOSE_STROKE_PATH; break;
    case T_Co_clip_rect: cmd.code = PLEXA_DECO_CLIP_RECT; coords = 4; break;
    case T_Co_fill_rect: cmd.code = PLEXA_DECO_FILL_RECT; coords = 4; break;
    case T_Co_stroke_rect: cmd.code = PLEXA_DECO_STROKE_RECT; coords = 4; break;
    case T_Co_fill_stroke_rect: cmd.code = PLEXA_DECO_FILL_STROKE_RECT; coords = 4; break;
    case T_Co_icon_rect:
      cmd.code = PLEXA_DECO_ICON_RECT;
      // Four, not five: the fifth child is the icon's text, already stored in param[4], and the
      // coordinate loop must not overwrite it.
      coords = 4;
      cmd.param[4].text = gdl_tree_text(gdl_tree_child(ctx, c, 4));
      cmd.param[5].bitmap = nullptr;
      break;
    default:
      report_message(ctx, PLEXA_MSG_FATAL, gdl_tree_line(c),
                     "Decoration command '%s' is currently not implemented.",
                     gdl_constructor_name(c->constructor));
      return 0;
    }
    for (int k = 0; k < coords; k++)
      cmd.param[k].f = static_cast<float>(gdl_tree_double(gdl_tree_child(ctx, c, k)));
    if (plexa_vdecocmd_append(ctx->decorations, cmd) != VAKTA_OK)
      return 0;
  }
  // The end mark separates this run from the next one in the shared vector, as a node records only
  // where its run starts.
  plexa_deco_cmd end;
  memset(&end, 0, sizeof end);
  end.code = PLEXA_DECO_END;
  return plexa_vdecocmd_append(ctx->decorations, end) == VAKTA_OK;
}

// --- node attributes ------------------------------------------------------------------

int gdl_eval_node_attribute(plexa_context *ctx, gdl_stree_node *attr, plexa_node *node,
                            int shrink, int stretch, int *border_color_given) {
  // Values go to two places: some to this attribute record, the rest directly into the node. The
  // record must exist before the call. A return of 1 also covers values that were ignored as out
  // of range, and 0 means failure.
  plexa_node_attrib *a = node->node_attributes;
  const int c = attr->constructor;
  // Only the cases whose number sits on the attribute itself use this. The others read their
  // children.
  const int v = gdl_tree_int(attr);
  int scratch_flag = 0;
  // Without a flag from the caller, each call starts as if no border colour had been given, so a
  // later text colour replaces an earlier border colour.
  if (!border_color_given)
    border_color_given = &scratch_flag;

  if (is_html_attribute(c))
    return set_html(ctx, attr, &node->html_attributes);

  switch (c) {
  case T_Co_title: a->title = gdl_tree_text(attr); return 1;
  case T_Co_label: a->label = gdl_tree_text(attr); return 1;
  case T_Co_info: {
    int n = gdl_tree_int(gdl_tree_child(ctx, attr, 0));
    // The first child counts from 1: number 2 fills info[1]. Numbers outside 1 to 3 are ignored
    // without an error.
    if (n >= 1 && n <= 3)
      a->info[n - 1] = gdl_tree_text(gdl_tree_child(ctx, attr, 1));
    return 1;
  }
  case T_Co_fontname: a->font = gdl_tree_text(attr); return 1;
  case T_Co_iconfile: a->icon = gdl_tree_text(attr); return 1;
  case T_Co_loc:
    a->s_x_loc = gdl_tree_int(gdl_tree_child(ctx, attr, 0));
    a->s_y_loc = gdl_tree_int(gdl_tree_child(ctx, attr, 1));
    return 1;
  case T_Co_width: node->width = v; return 1;
  case T_Co_height: node->height = v; return 1;
  case T_Co_borderwidth:
    // A negative width leaves the old one in place, and larger ones stop at 32: 40 is stored as
    // 32, -1 changes nothing.
    if (v >= 0)
      node->border_width = v < 32 ? v : 32;
    return 1;
  case T_Co_margin:
    if (v >= 0)
      node->frame_width = v < 32 ? v : 32;
    return 1;
  case T_Co_roundness:
    if (v >= 0)
      node->shape.roundness = static_cast<uint16_t>(clamp_int(v, 1, 32));
    return 1;
  case T_Co_shape: {
    int kind = shape_code(gdl_tree_constructor(gdl_tree_child(ctx, attr, 0)));
    if (kind >= 0)
      node->shape.kind = static_cast<uint16_t>(kind);
    return 1;
  }
  case T_Co_textmode: {
    int mode = text_mode_code(gdl_tree_constructor(gdl_tree_child(ctx, attr, 0)));
    if (mode >= 0)
      node->text_mode = mode;
    return 1;
  }
  case T_Co_color: node->color = gdl_color_value(ctx, gdl_tree_child(ctx, attr, 0)); return 1;
  case T_Co_textcolor:
    node->text_color = gdl_color_value(ctx, gdl_tree_child(ctx, attr, 0));
    // The border follows the text colour until a border colour is given. With the flag kept
    // between calls, text red and border blue end with a blue border in either order.
    if (!*border_color_given)
      node->border_color = node->text_color;
    return 1;
  case T_Co_bordercolor:
    node->border_color = gdl_color_value(ctx, gdl_tree_child(ctx, attr, 0));
    *border_color_given = 1;
    return 1;
  case T_Co_borderstyle: node->border_style = gdl_line_style(gdl_tree_child(ctx, attr, 0)); return 1;
  case T_Co_level: node->level = v; return 1;
  case T_Co_maxlevel: node->level = PLEXA_MAX_LEVEL; return 1;
  case T_Co_horizontal_order: node->horizontal_order = v; return 1;
  case T_Co_importance: node->importance = v; return 1;
  case T_Co_invisible: node->hidden = gdl_tree_yes(attr); return 1;
  // Multiplies the factor passed in by the caller, not the value already stored, so a repeated
  // attribute replaces the earlier one instead of adding to it. With 2 passed in and 3 written,
  // the result is 6.
  case T_Co_shrink: a->shrink = gdl_scale_product(shrink, v); return 1;
  case T_Co_stretch: a->stretch = gdl_scale_product(stretch, v); return 1;
  case T_Co_scaling:
    // The fraction is written straight into the record and then combined with the passed factors.
    // If it is refused, the record still holds its earlier stretch and shrink.
    if (!gdl_scaling_fraction(gdl_tree_double(attr), &a->stretch, &a->shrink)) {
      report_message(ctx, PLEXA_MSG_WARNING, gdl_tree_line(attr),
                     "Ignoring scaling value that is not a finite number.");
      return 1;
    }
    a->stretch = gdl_scale_product(stretch, a->stretch);
    a->shrink = gdl_scale_product(shrink, a->shrink);
    return 1;
  case T_Co_decoration:
    // The start index has to be taken before the commands are appended, or it would point past
    // them.
    a->decoration = plexa_vdecocmd_size(ctx->decorations);
    return gdl_build_decorations(attr, ctx);
  // Focus and folding are kept in the context, not in the node, so the last node evaluated with
  // one of them decides.
  case T_Co_focus: ctx->focus_node = node; return 1;
  case T_Co_folding: ctx->node_folding = v; return 1;
  case T_Co_useractioncmd: {
    int n = gdl_tree_int(gdl_tree_child(ctx, attr, 0));
    if (n >= 1 && n <= 4)
      node->useractioncmd3 = gdl_tree_text(gdl_tree_child(ctx, attr, 1));
    return 1;
  }
  default: return not_implemented(ctx, attr);
  }
}

// --- edge attributes ------------------------------------------------------------------

int gdl_eval_edge_attribute(plexa_context *ctx, gdl_stree_node *attr, plexa_edge *edge,
                            int *label_color_given, int *arrow_color_given,
                            int *backarrow_color_given) {
  const int c = attr->constructor;
  const int v = gdl_tree_int(attr);
  // One slot for each flag, so that a colour given for one part is not taken as given for another
  // when the caller passes no flags.
  int scratch[3] = {0, 0, 0};
  if (!label_color_given)
    label_color_given = &scratch[0];
  if (!arrow_color_given)
    arrow_color_given = &scratch[1];
  if (!backarrow_color_given)
    backarrow_color_given = &scratch[2];

  if (is_html_attribute(c))
    return set_html(ctx, attr, &edge->html_attributes);

  switch (c) {
  case T_Co_sourcename:
  case T_Co_targetname: {
    plexa_node *n = gdl_node_of_title(ctx, gdl_tree_line(attr), gdl_tree_text(attr));
    // The lookup falls back to plexa_undefined_node, so an edge may name a node the title map does
    // not know. Only a null result from that fallback fails the edge.
    if (!n)
      return 0;
    if (c == T_Co_sourcename)
      edge->start = n;
    else
      edge->end = n;
    return 1;
  }
  case T_Co_label: edge->label = gdl_tree_text(attr); return 1;
  case T_Co_fontname: edge->font = gdl_tree_text(attr); return 1;
  case T_Co_color:
    edge->color = gdl_color_value(ctx, gdl_tree_child(ctx, attr, 0));
    // The edge colour spreads to the label and both arrowheads, except where a colour of their own
    // was given. Arrow red followed by edge blue leaves arrow_color[0] red and turns the label and
    // arrow_color[1] blue.
    if (!*label_color_given)
      edge->label_color = edge->color;
    if (!*arrow_color_given)
      edge->arrow_color[0] = edge->color;
    if (!*backarrow_color_given)
      edge->arrow_color[1] = edge->color;
    return 1;
  case T_Co_textcolor:
    edge->label_color = gdl_color_value(ctx, gdl_tree_child(ctx, attr, 0));
    *label_color_given = 1;
    return 1;
  case T_Co_arrowcolor:
    edge->arrow_color[0] = gdl_color_value(ctx, gdl_tree_child(ctx, attr, 0));
    *arrow_color_given = 1;
    return 1;
  case T_Co_barrowcolor:
    edge->arrow_color[1] = gdl_color_value(ctx, gdl_tree_child(ctx, attr, 0));
    *backarrow_color_given = 1;
    return 1;
  case T_Co_arrowsize: edge->arrow_size[0] = v; return 1;
  case T_Co_barrowsize: edge->arrow_size[1] = v; return 1;
  case T_Co_arrowstyle:
  case T_Co_barrowstyle: {
    int style = arrow_style_code(gdl_tree_constructor(gdl_tree_child(ctx, attr, 0)));
    // Index 0 belongs to the arrow and index 1 to the back arrow, as for the sizes and colours. A
    // negative code leaves the old style.
    if (style >= 0)
      edge->arrow_style[c == T_Co_arrowstyle ? 0 : 1] = style;
    return 1;
  }
  case T_Co_linestyle: edge->line_style = gdl_line_style(gdl_tree_child(ctx, attr, 0)); return 1;
  case T_Co_thickness: edge->thickness = v; return 1;
  case T_Co_class:
    // Graph building has refused classes above the maximum before any edge
    // is made; the clamp keeps other callers inside the class arrays.
    edge->edge_class = clamp_int(v, 1, PLEXA_MAX_EDGE_CLASS);
    return 1;
  // A negative priority becomes 1, but 0 is kept as written.
  case T_Co_priority: edge->priority = v < 0 ? 1 : v; return 1;
  case T_Co_horizontal_order: edge->horizontal_order = v; return 1;
  case T_Co_anchor:
  case T_Co_left_anchor:
  case T_Co_right_anchor:
    edge->anchor = v;
    // The direction records which of the three attributes was used: 0 for anchor, 1 for left and 2
    // for right.
    edge->anchor_direction = c == T_Co_anchor ? 0u : (c == T_Co_left_anchor ? 1u : 2u);
    // The edge already holds the number at this point, so after a return of 0 its anchor may be
    // out of range and the edge should not be used.
    if (v < 1 || v > 255) {
      report_message(ctx, PLEXA_MSG_FATAL, gdl_tree_line(attr),
                     "Illegal anchorpoint: only %d-%d are allowed.", 1, 255);
      return 0;
    }
    return 1;
  default: return not_implemented(ctx, attr);
  }
}
