/* The grammar of GDL texts.
 *
 * An LALR(1) grammar for Bison (pure parser, locations, default reductions).
 * Each production builds the syntax-tree node of its construct in the
 * context's tree pool (gdl/stree.h). The parse is accepted as soon as the
 * top graph's closing brace is reduced, so nothing after it is read. The only
 * error recovery is the start symbol's error alternative: it reports one
 * parse error at the look-ahead token and stops the parse.
 *
 * Semantic values are gdl_token_value: constants carry their value, every
 * nonterminal the node it built, GDL_STREE_NOTHING when it built nothing (a
 * deprecated attribute, dropped with a warning).
 */

%code requires {
#include "gdl/stree.h"

struct plexa_context;

/* The value and location records are plain data: the parser's stacks may be
 * copied bytewise when they grow. */
#define YYSTYPE_IS_TRIVIAL 1
#define YYLTYPE_IS_TRIVIAL 1
}

%code provides {
/* The name of a token as the grammar spells it ("T_GRAPH", "':'"), for tools
 * and tests; "?" for a number that is no token. */
const char *gdl_token_name(int token);
}

%code {
#include <cmath>
#include <cstdint>

#include <cstring>

#include "gdl/context.h"
#include "gdl/scanner.h"
#include "gdl/services.h"

/* Stacks of 200 entries, doubled when full, up to 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {

/* Syntax errors are reported by the start symbol's error alternative, with
 * the position of the look-ahead token; Bison's own texts are not shown.
 * The one failure that never reaches that alternative is a text nested
 * deeper than the stacks allow: say so, or the load would fail silently. */
void yyerror(gdl_location *at, plexa_context *ctx, const char *text) {
  if (std::strcmp(text, "memory exhausted") != 0)
    return;
  report_message(ctx, PLEXA_MSG_FATAL, at->first_line,
                 "Graph nested too deeply in file '%s' around line/column %d/%d.",
                 ctx->current_file ? ctx->current_file : "", at->first_line,
                 at->first_column);
}

gdl_stree_node *leaf(plexa_context *ctx, int constructor, const gdl_location &at) {
  return gdl_make_node(ctx, constructor, 0, nullptr, &at);
}

gdl_stree_node *leaf_int(plexa_context *ctx, int constructor, int32_t v, const gdl_location &at) {
  gdl_token_value value;
  value.int_value = v;
  return gdl_make_node(ctx, constructor, 0, &value, &at);
}

gdl_stree_node *leaf_real(plexa_context *ctx, int constructor, double v, const gdl_location &at) {
  gdl_token_value value;
  value.double_value = v;
  return gdl_make_node(ctx, constructor, 0, &value, &at);
}

gdl_stree_node *node1(plexa_context *ctx, int constructor, const gdl_location &at,
                      gdl_stree_node *a) {
  return gdl_make_node(ctx, constructor, 1, nullptr, &at, a);
}

gdl_stree_node *node2(plexa_context *ctx, int constructor, const gdl_location &at,
                      gdl_stree_node *a, gdl_stree_node *b) {
  return gdl_make_node(ctx, constructor, 2, nullptr, &at, a, b);
}

gdl_stree_node *node4(plexa_context *ctx, int constructor, const gdl_location &at,
                      gdl_stree_node *a, gdl_stree_node *b, gdl_stree_node *c,
                      gdl_stree_node *d) {
  return gdl_make_node(ctx, constructor, 4, nullptr, &at, a, b, c, d);
}

/* A node with the item as its only child, or nothing for nothing. */
gdl_stree_node *wrap(plexa_context *ctx, int constructor, const gdl_location &at,
                     gdl_stree_node *item) {
  if (item == GDL_STREE_NOTHING)
    return GDL_STREE_NOTHING;
  return node1(ctx, constructor, at, item);
}

gdl_stree_node *deprecated(plexa_context *ctx, const gdl_location &at, const char *name,
                           const char *advice) {
  report_message(ctx, PLEXA_MSG_WARNING, at.first_line, "Ignoring deprecated attribute '%s'.%s",
                 name, advice);
  return GDL_STREE_NOTHING;
}

/* A floating-point number as an integer: narrowed to single precision and
 * rounded to the nearest integer, ties to even. Values beyond the 32-bit
 * range saturate at its limits, as integers do; an infinity or a NaN (a
 * number too large for a double) is reported too. */
int32_t float_to_int(plexa_context *ctx, double v, const gdl_location &at) {
  if (std::isnan(v)) {
    report_message(ctx, PLEXA_MSG_ERROR, at.first_line,
                   "Floating-point number out of range; 0 used.");
    return 0;
  }
  if (std::isinf(v))
    report_message(ctx, PLEXA_MSG_ERROR, at.first_line,
                   "Floating-point number out of range; %d used.", v > 0 ? INT32_MAX : INT32_MIN);
  if (v >= 2147483648.0)
    return INT32_MAX;
  if (v <= -2147483649.0)
    return INT32_MIN;
  const double rounded = std::rint(static_cast<double>(static_cast<float>(v)));
  if (rounded >= 2147483647.0)
    return INT32_MAX;
  if (rounded <= -2147483648.0)
    return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

/* A width or height: 1 to 0xFFFFFF, marked as a minimum or modulus by the
 * given high bits; anything else means "unset" (-1). */
gdl_stree_node *size_value(gdl_stree_node *node, uint32_t mark) {
  const int32_t v = node->value.int_value;
  if (v >= 1 && v <= 0xFFFFFF)
    node->value.int_value = static_cast<int32_t>(static_cast<uint32_t>(v) | mark);
  else
    node->value.int_value = -1;
  return node;
}

/* A decoration coordinate: n + 1 for n >= 0, n - 1 for negative n and -0. */
gdl_stree_node *coordinate(plexa_context *ctx, double n, bool negative_zero,
                           const gdl_location &at) {
  const double a = negative_zero ? -1.0 : (n >= 0 ? n + 1 : n - 1);
  return leaf_real(ctx, T_Co_float, a, at);
}

}  // namespace

/* Makes a node or stops the parse for lack of memory. */
#define NEED(x)                                                                                    \
  do {                                                                                             \
    if ((x) == nullptr)                                                                            \
      YYABORT;                                                                                     \
  } while (0)
}

%define api.pure full
%define api.value.type {gdl_token_value}
%define api.location.type {gdl_location}
%define parse.error simple
%locations
%param {plexa_context *ctx}
%token-table
%expect 0

/* Constants. */
%token <int_value> T_INT T_NEGATIVE_INT_ZERO T_RGB_VAL
%token <double_value> T_FLOAT T_NEGATIVE_FLOAT_ZERO
%token <text_value> T_STRING
/* What the scanner answers when it cannot go on; no production uses it. */
%token T_ERROR
/* Characters the scanner passes on although no production uses them. */
%token '*' '-'

/* Keywords (gdl/keywords.cpp maps the words to them). */
%token T_AMAX T_ANCHOR T_AQUAMARINE T_AROUND T_ARROWCOLOR T_ARROWMODE T_ARROWSIZE T_ARROWSTYLE 
%token T_ATTRACTION T_BACKEDGE T_BARROWCOLOR T_BARROWSIZE T_BARROWSTYLE T_BARY T_BARYCENTER 
%token T_BARYMEDIAN T_BENTNEAREDGE T_BLACK T_BLUE T_BMAX T_BORDER T_BORDERCOLOR T_BORDERSTYLE 
%token T_BORDERWIDTH T_BOTTOM T_BOTTOM_TO_TOP T_BOX T_BOXED T_CEDGES T_CENTER T_CENTER_LEFT T_CFISH 
%token T_CIRCLE T_CIRCULAR T_CLASS T_CLASSNAME T_CLIPRECT T_CLOSESTROKEPATH T_CLUSTERED T_CMAX T_CMIN 
%token T_COLOR T_COLORENTRY T_CONTINUOUS T_CROSSING T_CROSSING_ANCHOR_OPT T_CROSSING_OPT T_CROSSING_P 
%token T_CROSSING_WEIGHT T_CYAN T_DARKBLUE T_DARKCYAN T_DARKGREEN T_DARKGREY T_DARKMAGENTA T_DARKRED 
%token T_DARKYELLOW T_DASHDOT T_DASHED T_DCFISH T_DECO T_DFS T_DIRTY_EDGE_LABELS T_DISPLAY_EDGE_LABELS 
%token T_DOTTED T_DOUBLE T_DPFISH T_D_SMANHATTAN T_EDGE T_EDGES T_ELLIPSE T_ENERGETIC T_EQUALYDIST 
%token T_EXCLUSIVE T_FASTCROSSING_P T_FASTICONS T_FCFISH T_FDMAX T_FILLPATH T_FILLRECT 
%token T_FILLSTROKEPATH T_FILLSTROKERECT T_FINETUNING T_FIXED T_FOCUS T_FOLDED T_FOLDEDGE T_FOLDING 
%token T_FOLDNODE T_FONTNAME T_FORCEDIR T_FPFISH T_FREE T_FSTRAIGHTPHASE T_GOLD T_GRAPH T_GRAPH_DECO 
%token T_GRAVITY T_GREEN T_GREY T_HEIGHT T_HEXAGON T_HIDDEN T_HIDESINGLES T_HORDER T_HREF T_HREFTARGET 
%token T_ICONCOLORS T_ICONFILE T_ICONHEIGHT T_ICONRECT T_ICONS T_ICONSTYLE T_ICONWIDTH T_IMPORTANCE 
%token T_INFO T_INFONAME T_INPORTSHARING T_INTERLEAVE T_INVISIBLE T_KHAKI T_LABEL T_LATE_LABELS 
%token T_LAYOUTALGORITHM T_LAYOUTDOWNFACTOR T_LAYOUTNEARFACTOR T_LAYOUTSPLINEFACTOR T_LAYOUTUPFACTOR 
%token T_LBENTNEAREDGE T_LEFT T_LEFT_ANCHOR T_LEFT_TO_RIGHT T_LEVEL T_LIGHTBLUE T_LIGHTCYAN 
%token T_LIGHTGREEN T_LIGHTGREY T_LIGHTMAGENTA T_LIGHTRED T_LIGHTYELLOW T_LILAC T_LINE T_LINESTYLE 
%token T_LINETO T_LINSEG T_LNEAREDGE T_LOC T_LPARALLELOGRAM T_MAGENTA T_MAGFIELD T_MAGFORCE 
%token T_MANHATTAN T_MANHATTAN_ROUNDNESS T_MARGIN T_MAXDEGREE T_MAXDEPTH T_MAXDEPTHSLOW T_MAXINDEGREE 
%token T_MAXLEVEL T_MAXOUTDEGREE T_MAXSPECT T_MEDIAN T_MEDIANBARY T_MIN T_MINBACK T_MINDEGREE 
%token T_MINDEPTH T_MINDEPTHSLOW T_MININDEGREE T_MINOUTDEGREE T_MOD T_MOVETO T_NEAREDGE T_NEAREDGES 
%token T_NO T_NODE T_NODES T_NODE_ALIGN T_NONE T_NONEAREDGES T_NORMAL T_ONCLICK T_ONMOUSEDOWN 
%token T_ONMOUSEMOVE T_ONMOUSEOUT T_ONMOUSEOVER T_ONMOUSEUP T_ORANGE T_ORCHID T_ORIENTATION 
%token T_ORTHOGONAL T_OUTPORTSHARING T_OVERLAPPING T_PFISH T_PINK T_PLANAR T_PMAX T_PMIN T_POLAR 
%token T_POLCIRCULAR T_PORTSHARING T_PRIORITY T_PRIORITYPHASE T_PURPLE T_RANDFACTOR T_RANDIMPULSE 
%token T_RANDROUNDS T_RANGE T_RBENTNEAREDGE T_RBOX T_RED T_REGION T_REPULSION T_RHOMB T_RIGHT 
%token T_RIGHT_ANCHOR T_RIGHT_TO_LEFT T_RMAX T_RMIN T_RNEAREDGE T_ROTATE T_ROUNDNESS T_RPARALLELOGRAM 
%token T_SCALING T_SETFILLCOLOR T_SETSTROKECOLOR T_SETSTROKESTYLE T_SETSTROKEWIDTH T_SHAPE T_SHRINK 
%token T_SMANHATTAN T_SMAX T_SOLID T_SOURCENAME T_SPLINES T_SPREADLEVEL T_STATUS T_STRAIGHTPHASE 
%token T_STRETCH T_STROKEPATH T_STROKERECT T_SUBGRAPHLABEL T_SUMMARIZE T_TABSTOPS T_TARGETNAME 
%token T_TEMPFACTOR T_TEMPMAX T_TEMPMIN T_TEMPSCHEME T_TEMPTRESHOLD T_TEXTCOLOR T_TEXTMODE T_THICKNESS 
%token T_TITLE T_TOP T_TOPSORT T_TOP_TO_BOTTOM T_TRAPEZE T_TREE T_TREEFACTOR T_TRIANGLE T_TRIPLE 
%token T_TURQUOISE T_UNFOLDED T_UPTRAPEZE T_USERACTIONCMD T_USERACTIONNAME T_VIEW T_WHITE T_WIDTH 
%token T_WRAPPED T_X T_XBASE T_XLRASTER T_XLSPACE T_XMAX T_XRASTER T_XSPACE T_Y T_YBASE T_YELLOW 
%token T_YELLOWGREEN T_YES T_YMAX T_YRASTER T_YSPACE 
%type <node> graph entry graph_attribute node_attribute html_attribute edge_attribute
%type <node> region_attribute region_attributes node edge_body
%type <node> decoration command coordinate number
%type <node> int_const float_const str_const item_no int_list string_list
%type <node> enum_color enum_magnetic_field enum_orientation enum_layoutalgorithm enum_status
%type <node> enum_yes_no enum_cross_weight enum_view enum_arrow_mode enum_textmode enum_shape
%type <node> enum_node_align enum_iconstyle enum_linestyle enum_arrowstyle

%start start

%%

/* ------------------------------------------------------------------------
 * Structure of a text.
 */

start
  : graph { YYACCEPT; }
  | error {
      /* yylloc is the look-ahead token at which the error was found. */
      const int line = yylloc.first_line;
      const int column = yylloc.first_column;
      if (ctx->current_file != ctx->main_file)
        report_message(ctx, PLEXA_MSG_FATAL, line,
                       "Parse error in file '%s' (%s) around line/column %d/%d",
                       ctx->current_file, ctx->main_file, line, column);
      else
        report_message(ctx, PLEXA_MSG_FATAL, line,
                       "Parse error in file '%s' around line/column %d/%d.", ctx->current_file,
                       line, column);
      YYABORT;
    }
  ;

list_open
  : %empty { if (!gdl_list_open(ctx)) YYABORT; }
  ;

graph
  : T_GRAPH ':' '{' list_open entries '}' {
      NEED($$ = gdl_make_list_node(ctx, T_Co_graph, &@1));
      gdl_set_root(ctx, $$);
    }
  ;

entries
  : entry { if (!gdl_list_add(ctx, $1)) YYABORT; }
  | entries entry { if (!gdl_list_add(ctx, $2)) YYABORT; }
  ;

entry
  : graph { NEED($$ = node1(ctx, T_Co_graph, @1, $1)); }
  | graph_attribute { NEED($$ = wrap(ctx, T_Co_graph_attribute, @1, $1)); }
  | node { NEED($$ = node1(ctx, T_Co_node, @1, $1)); }
  | T_EDGE edge_body { NEED($$ = node1(ctx, T_Co_edge, @1, $2)); }
  | T_NEAREDGE edge_body { NEED($$ = node1(ctx, T_Co_near_edge, @1, $2)); }
  | T_LNEAREDGE edge_body { NEED($$ = node1(ctx, T_Co_lnear_edge, @1, $2)); }
  | T_RNEAREDGE edge_body { NEED($$ = node1(ctx, T_Co_rnear_edge, @1, $2)); }
  | T_BENTNEAREDGE edge_body { NEED($$ = node1(ctx, T_Co_bent_near_edge, @1, $2)); }
  | T_LBENTNEAREDGE edge_body { NEED($$ = node1(ctx, T_Co_lbent_near_edge, @1, $2)); }
  | T_RBENTNEAREDGE edge_body { NEED($$ = node1(ctx, T_Co_rbent_near_edge, @1, $2)); }
  | T_BACKEDGE edge_body { NEED($$ = node1(ctx, T_Co_back_edge, @1, $2)); }
  | T_NODE '.' node_attribute { NEED($$ = wrap(ctx, T_Co_node_defaults, @1, $3)); }
  | T_FOLDNODE '.' node_attribute { NEED($$ = wrap(ctx, T_Co_foldnode_defaults, @1, $3)); }
  | T_EDGE '.' edge_attribute { NEED($$ = node1(ctx, T_Co_edge_defaults, @1, $3)); }
  | T_FOLDEDGE '.' edge_attribute { NEED($$ = node1(ctx, T_Co_foldedge_defaults, @1, $3)); }
  | T_REGION ':' '{' region_attributes '}' {
      NEED($$ = node1(ctx, T_Co_region, @1, gdl_reverse_chain(ctx, $4)));
    }
  ;

node
  : T_NODE ':' '{' list_open node_attributes '}' {
      NEED($$ = gdl_make_list_node(ctx, T_Co_node_attribute, &@1));
    }
  ;

node_attributes
  : node_attribute { if (!gdl_list_add(ctx, $1)) YYABORT; }
  | node_attributes node_attribute { if (!gdl_list_add(ctx, $2)) YYABORT; }
  ;

/* The part of every edge kind after its keyword; the list node takes the
 * keyword's line. */
edge_body
  : ':' '{' list_open edge_attributes '}' {
      gdl_location keyword = @0;
      NEED($$ = gdl_make_list_node(ctx, T_Co_edge_attribute, &keyword));
    }
  ;

edge_attributes
  : edge_attribute { if (!gdl_list_add(ctx, $1)) YYABORT; }
  | edge_attributes edge_attribute { if (!gdl_list_add(ctx, $2)) YYABORT; }
  ;

region_attributes
  : region_attribute { NEED($$ = node2(ctx, T_Co_region_attribute, @1, $1, nullptr)); }
  | region_attributes region_attribute {
      NEED($$ = node2(ctx, T_Co_region_attribute, @2, $2, $1));
    }
  ;

/* ------------------------------------------------------------------------
 * Graph attributes. Every node attribute may stand in a graph too.
 */

graph_attribute
  : T_ARROWMODE ':' enum_arrow_mode { NEED($$ = node1(ctx, T_Co_arrow_mode, @1, $3)); }
  | T_ATTRACTION ':' int_const { $$ = gdl_relabel(T_Co_attraction, $3); }
  | T_BMAX ':' int_const { $$ = gdl_relabel(T_Co_bend_max, $3); }
  | T_BORDER T_X ':' int_const { $$ = gdl_relabel(T_Co_exborder, $4); }
  | T_BORDER T_Y ':' int_const { $$ = gdl_relabel(T_Co_eyborder, $4); }
  | T_CEDGES ':' enum_yes_no { $$ = gdl_relabel(T_Co_cedges, $3); }
  | T_CLASSNAME item_no ':' str_const { NEED($$ = node2(ctx, T_Co_classname, @1, $2, $4)); }
  | T_CMAX ':' int_const { $$ = gdl_relabel(T_Co_cross_max, $3); }
  | T_CMIN ':' int_const { $$ = gdl_relabel(T_Co_cross_min, $3); }
  | T_COLORENTRY item_no ':' T_RGB_VAL {
      NEED($$ = node1(ctx, T_Co_colentry, @1, $2));
      $$->value.int_value = $4;
    }
  | T_COLORENTRY item_no ':' int_const int_const int_const {
      NEED($$ = node1(ctx, T_Co_colentry, @1, $2));
      const uint32_t r = static_cast<uint32_t>($4->value.int_value) & 0xFF;
      const uint32_t g = static_cast<uint32_t>($5->value.int_value) & 0xFF;
      const uint32_t b = static_cast<uint32_t>($6->value.int_value) & 0xFF;
      $$->value.int_value = static_cast<int32_t>((r << 16) | (g << 8) | b);
    }
  | T_CROSSING_ANCHOR_OPT ':' enum_yes_no { $$ = gdl_relabel(T_Co_crossing_anchor_opt, $3); }
  | T_CROSSING_OPT ':' enum_yes_no { $$ = gdl_relabel(T_Co_crossing_opt, $3); }
  | T_CROSSING_P item_no ':' enum_yes_no {
      NEED($$ = node2(ctx, T_Co_crossing_phase, @1, $2, $4));
    }
  | T_CROSSING_WEIGHT ':' enum_cross_weight {
      NEED($$ = node1(ctx, T_Co_crossing_weight, @1, $3));
    }
  | T_DIRTY_EDGE_LABELS ':' enum_yes_no { $$ = gdl_relabel(T_Co_dirty_edge_label, $3); }
  | T_DISPLAY_EDGE_LABELS ':' enum_yes_no { $$ = gdl_relabel(T_Co_display_edge_label, $3); }
  | T_D_SMANHATTAN ':' enum_yes_no { $$ = gdl_relabel(T_Co_directional_smanhattan, $3); }
  | T_ENERGETIC ':' enum_yes_no { $$ = gdl_relabel(T_Co_energetic, $3); }
  | T_ENERGETIC T_ATTRACTION ':' float_const { $$ = gdl_relabel(T_Co_eattraction, $4); }
  | T_ENERGETIC T_BORDER ':' float_const { $$ = gdl_relabel(T_Co_eborder, $4); }
  | T_ENERGETIC T_CROSSING ':' float_const { $$ = gdl_relabel(T_Co_ecrossing, $4); }
  | T_ENERGETIC T_GRAVITY ':' float_const { $$ = gdl_relabel(T_Co_egravity, $4); }
  | T_ENERGETIC T_OVERLAPPING ':' float_const { $$ = gdl_relabel(T_Co_elapping, $4); }
  | T_ENERGETIC T_REPULSION ':' float_const { $$ = gdl_relabel(T_Co_erepulsion, $4); }
  | T_EQUALYDIST ':' enum_yes_no { $$ = gdl_relabel(T_Co_equalydist, $3); }
  | T_FASTCROSSING_P item_no ':' enum_yes_no {
      NEED($$ = node2(ctx, T_Co_fast_crossing_phase, @1, $2, $4));
    }
  | T_FDMAX ':' int_const { $$ = gdl_relabel(T_Co_fdmax, $3); }
  | T_FINETUNING ':' enum_yes_no { $$ = gdl_relabel(T_Co_finetuning, $3); }
  | T_FSTRAIGHTPHASE ':' enum_yes_no { $$ = gdl_relabel(T_Co_fstraightphase, $3); }
  | T_GRAPH_DECO ':' decoration { $$ = gdl_relabel(T_Co_graph_decoration, $3); }
  | T_GRAVITY ':' float_const { $$ = gdl_relabel(T_Co_gravity, $3); }
  | T_HIDDEN ':' int_const { $$ = gdl_relabel(T_Co_hidden, $3); }
  | T_HIDESINGLES ':' enum_yes_no { $$ = gdl_relabel(T_Co_hidesingles, $3); }
  | T_ICONS ':' enum_yes_no { $$ = gdl_relabel(T_Co_view_icons, $3); }
  | T_INFONAME item_no ':' str_const { NEED($$ = node2(ctx, T_Co_infoname, @1, $2, $4)); }
  | T_INPORTSHARING ':' enum_yes_no { $$ = gdl_relabel(T_Co_inport_sharing, $3); }
  | T_INTERLEAVE ':' enum_yes_no { $$ = gdl_relabel(T_Co_interleave, $3); }
  | T_LATE_LABELS ':' enum_yes_no { $$ = gdl_relabel(T_Co_late_edge_label, $3); }
  | T_LAYOUTALGORITHM ':' enum_layoutalgorithm {
      NEED($$ = node1(ctx, T_Co_layoutalgorithm, @1, $3));
    }
  | T_LAYOUTDOWNFACTOR ':' int_const { $$ = gdl_relabel(T_Co_downfactor, $3); }
  | T_LAYOUTNEARFACTOR ':' int_const { $$ = gdl_relabel(T_Co_nearfactor, $3); }
  | T_LAYOUTSPLINEFACTOR ':' int_const { $$ = gdl_relabel(T_Co_splinefactor, $3); }
  | T_LAYOUTUPFACTOR ':' int_const { $$ = gdl_relabel(T_Co_upfactor, $3); }
  | T_LINSEG ':' enum_yes_no { $$ = gdl_relabel(T_Co_linsegphase, $3); }
  | T_MAGFIELD item_no ':' enum_magnetic_field {
      NEED($$ = node2(ctx, T_Co_magnetic_field, @1, $2, $4));
    }
  | T_MAGFORCE item_no ':' int_const {
      NEED($$ = node2(ctx, T_Co_magnetic_force, @1, $2, $4));
    }
  | T_MANHATTAN ':' enum_yes_no { $$ = gdl_relabel(T_Co_manhattan, $3); }
  | T_MANHATTAN_ROUNDNESS ':' int_const { $$ = gdl_relabel(T_Co_manhattan_roundness, $3); }
  | T_NEAREDGES ':' T_NO { NEED($$ = leaf(ctx, T_Co_nonearedges, @1)); }
  | T_NEAREDGES ':' T_YES { NEED($$ = leaf(ctx, T_Co_nearedges, @1)); }
  | T_NONEAREDGES { NEED($$ = leaf(ctx, T_Co_nonearedges, @1)); }
  | T_NODE_ALIGN ':' enum_node_align { NEED($$ = node1(ctx, T_Co_node_alignment, @1, $3)); }
  | T_ORIENTATION ':' enum_orientation { NEED($$ = node1(ctx, T_Co_orientation, @1, $3)); }
  | T_OUTPORTSHARING ':' enum_yes_no { $$ = gdl_relabel(T_Co_outport_sharing, $3); }
  | T_PMAX ':' int_const { $$ = gdl_relabel(T_Co_pendel_max, $3); }
  | T_PMIN ':' int_const { $$ = gdl_relabel(T_Co_pendel_min, $3); }
  | T_PORTSHARING ':' enum_yes_no { $$ = gdl_relabel(T_Co_port_sharing, $3); }
  | T_PRIORITYPHASE ':' enum_yes_no { $$ = gdl_relabel(T_Co_priophase, $3); }
  | T_RANDFACTOR ':' int_const { $$ = gdl_relabel(T_Co_rand_factor, $3); }
  | T_RANDIMPULSE ':' int_const { $$ = gdl_relabel(T_Co_rand_impulse, $3); }
  | T_RANDROUNDS ':' int_const { $$ = gdl_relabel(T_Co_rand_rounds, $3); }
  | T_REPULSION ':' int_const { $$ = gdl_relabel(T_Co_repulsion, $3); }
  | T_RMAX ':' int_const { $$ = gdl_relabel(T_Co_rubber_max, $3); }
  | T_RMIN ':' int_const { $$ = gdl_relabel(T_Co_rubber_min, $3); }
  | T_SCALING ':' T_MAXSPECT { NEED($$ = leaf(ctx, T_Co_maxscaling, @1)); }
  | T_SMANHATTAN ':' enum_yes_no { $$ = gdl_relabel(T_Co_smanhattan, $3); }
  | T_SMAX ':' int_const { $$ = gdl_relabel(T_Co_straight_max, $3); }
  | T_SPLINES ':' enum_yes_no { $$ = gdl_relabel(T_Co_view_splines, $3); }
  | T_SPREADLEVEL ':' int_const { $$ = gdl_relabel(T_Co_spreadlevel, $3); }
  | T_STATUS ':' enum_status { NEED($$ = node1(ctx, T_Co_status, @1, $3)); }
  | T_STRAIGHTPHASE ':' enum_yes_no { $$ = gdl_relabel(T_Co_straightphase, $3); }
  | T_SUBGRAPHLABEL ':' enum_yes_no { $$ = gdl_relabel(T_Co_subgraphlabel, $3); }
  | T_SUMMARIZE ':' enum_yes_no { $$ = gdl_relabel(T_Co_summarize, $3); }
  | T_TABSTOPS ':' int_list {
      NEED($$ = node1(ctx, T_Co_tabstops, @1, gdl_reverse_chain(ctx, $3)));
    }
  | T_TEMPFACTOR ':' float_const { $$ = gdl_relabel(T_Co_tempfactor, $3); }
  | T_TEMPMAX ':' int_const { $$ = gdl_relabel(T_Co_tempmax, $3); }
  | T_TEMPMIN ':' int_const { $$ = gdl_relabel(T_Co_tempmin, $3); }
  | T_TEMPSCHEME ':' int_const { $$ = gdl_relabel(T_Co_tempscheme, $3); }
  | T_TEMPTRESHOLD ':' int_const { $$ = gdl_relabel(T_Co_temptresh, $3); }
  | T_TOPSORT ':' enum_yes_no { NEED($$ = node1(ctx, T_Co_topsort, @1, $3)); }
  | T_TREEFACTOR ':' float_const { $$ = gdl_relabel(T_Co_treefactor, $3); }
  | T_USERACTIONNAME item_no ':' str_const {
      NEED($$ = node2(ctx, T_Co_useractionname, @1, $2, $4));
    }
  | T_XBASE ':' int_const { $$ = gdl_relabel(T_Co_xbase, $3); }
  | T_XLRASTER ':' int_const { $$ = gdl_relabel(T_Co_xlraster, $3); }
  | T_XLSPACE ':' int_const { $$ = gdl_relabel(T_Co_xlspace, $3); }
  | T_XRASTER ':' int_const { $$ = gdl_relabel(T_Co_xraster, $3); }
  | T_XSPACE ':' int_const { $$ = gdl_relabel(T_Co_xspace, $3); }
  | T_YBASE ':' int_const { $$ = gdl_relabel(T_Co_ybase, $3); }
  | T_YRASTER ':' int_const { $$ = gdl_relabel(T_Co_yraster, $3); }
  | T_YSPACE ':' int_const { $$ = gdl_relabel(T_Co_yspace, $3); }
  /* Deprecated: parsed, then dropped with a warning. */
  | T_AMAX ':' int_const {
      $$ = deprecated(ctx, @1, "amax", " Animations can be configured in Plexa preferences.");
    }
  | T_EDGES ':' enum_yes_no { $$ = deprecated(ctx, @1, "edges", " Feature no longer supported."); }
  | T_FASTICONS ':' enum_yes_no {
      $$ = deprecated(ctx, @1, "fast_icons", " Speed/quality tradeoff is no longer supported.");
    }
  | T_ICONCOLORS ':' int_const {
      $$ = deprecated(ctx, @1, "icon_colors", " Colortable allocation is no longer necessary.");
    }
  | T_NODES ':' enum_yes_no { $$ = deprecated(ctx, @1, "nodes", " Feature no longer supported."); }
  | T_VIEW ':' enum_view {
      $$ = deprecated(ctx, @1, "view", " Fisheye views are no longer supported.");
    }
  | T_X ':' int_const { $$ = deprecated(ctx, @1, "x", " Feature no longer supported."); }
  | T_XMAX ':' int_const { $$ = deprecated(ctx, @1, "xmax", " Feature no longer supported."); }
  | T_Y ':' int_const { $$ = deprecated(ctx, @1, "y", " Feature no longer supported."); }
  | T_YMAX ':' int_const { $$ = deprecated(ctx, @1, "ymax", " Feature no longer supported."); }
  | node_attribute
  ;

/* ------------------------------------------------------------------------
 * Node attributes (in nodes, node and foldnode defaults, and graphs).
 */

node_attribute
  : T_BORDERCOLOR ':' enum_color { NEED($$ = node1(ctx, T_Co_bordercolor, @1, $3)); }
  | T_BORDERSTYLE ':' enum_linestyle { NEED($$ = node1(ctx, T_Co_borderstyle, @1, $3)); }
  | T_BORDERWIDTH ':' int_const { $$ = gdl_relabel(T_Co_borderwidth, $3); }
  | T_COLOR ':' enum_color { NEED($$ = node1(ctx, T_Co_color, @1, $3)); }
  | T_DECO ':' decoration { $$ = $3; }
  | T_FOCUS { NEED($$ = leaf(ctx, T_Co_focus, @1)); }
  | T_FOLDING ':' int_const { $$ = gdl_relabel(T_Co_folding, $3); }
  | T_FONTNAME ':' str_const { $$ = gdl_relabel(T_Co_fontname, $3); }
  | T_HEIGHT ':' int_const { $$ = size_value(gdl_relabel(T_Co_height, $3), 0); }
  | T_HEIGHT ':' T_MIN int_const {
      $$ = size_value(gdl_relabel(T_Co_height, $4), 0x90000000u);
    }
  | T_HEIGHT ':' T_MOD int_const {
      $$ = size_value(gdl_relabel(T_Co_height, $4), 0xA0000000u);
    }
  | T_HORDER ':' int_const { $$ = gdl_relabel(T_Co_horizontal_order, $3); }
  | T_ICONFILE ':' str_const { $$ = gdl_relabel(T_Co_iconfile, $3); }
  | T_IMPORTANCE ':' int_const { $$ = gdl_relabel(T_Co_importance, $3); }
  | T_INFO item_no ':' str_const { NEED($$ = node2(ctx, T_Co_info, @1, $2, $4)); }
  | T_INVISIBLE ':' enum_yes_no { $$ = gdl_relabel(T_Co_invisible, $3); }
  | T_LABEL ':' str_const { $$ = gdl_relabel(T_Co_label, $3); }
  | T_LEVEL ':' int_const { $$ = gdl_relabel(T_Co_level, $3); }
  | T_LEVEL ':' T_MAXLEVEL { NEED($$ = leaf(ctx, T_Co_maxlevel, @1)); }
  | T_LOC ':' '{' T_X ':' int_const T_Y ':' int_const '}' {
      NEED($$ = node2(ctx, T_Co_loc, @1, $6, $9));
    }
  | T_MARGIN ':' int_const { $$ = gdl_relabel(T_Co_margin, $3); }
  | T_ROUNDNESS ':' int_const { $$ = gdl_relabel(T_Co_roundness, $3); }
  | T_SCALING ':' float_const { $$ = gdl_relabel(T_Co_scaling, $3); }
  | T_SHAPE ':' enum_shape { NEED($$ = node1(ctx, T_Co_shape, @1, $3)); }
  | T_SHRINK ':' int_const { $$ = gdl_relabel(T_Co_shrink, $3); }
  | T_STRETCH ':' int_const { $$ = gdl_relabel(T_Co_stretch, $3); }
  | T_TEXTCOLOR ':' enum_color { NEED($$ = node1(ctx, T_Co_textcolor, @1, $3)); }
  | T_TEXTMODE ':' enum_textmode { NEED($$ = node1(ctx, T_Co_textmode, @1, $3)); }
  | T_TITLE ':' str_const { $$ = gdl_relabel(T_Co_title, $3); }
  | T_USERACTIONCMD int_const ':' str_const {
      NEED($$ = node2(ctx, T_Co_useractioncmd, @1, $2, $4));
    }
  | T_WIDTH ':' int_const { $$ = size_value(gdl_relabel(T_Co_width, $3), 0); }
  | T_WIDTH ':' T_MIN int_const { $$ = size_value(gdl_relabel(T_Co_width, $4), 0x90000000u); }
  | T_WIDTH ':' T_MOD int_const { $$ = size_value(gdl_relabel(T_Co_width, $4), 0xA0000000u); }
  /* Deprecated: parsed, then dropped with a warning. */
  | T_ICONHEIGHT ':' int_const {
      $$ = deprecated(ctx, @1, "icon_height", " Use decorations instead.");
    }
  | T_ICONSTYLE ':' enum_iconstyle {
      $$ = deprecated(ctx, @1, "icon_style", " Use decorations instead.");
    }
  | T_ICONWIDTH ':' int_const {
      $$ = deprecated(ctx, @1, "icon_width", " Use decorations instead.");
    }
  | html_attribute
  ;

/* HTML attributes: of nodes, edges and graphs. */
html_attribute
  : T_HREF ':' str_const { $$ = gdl_relabel(T_Co_href, $3); }
  | T_HREFTARGET ':' str_const { $$ = gdl_relabel(T_Co_hreftarget, $3); }
  | T_ONCLICK ':' str_const { $$ = gdl_relabel(T_Co_onclick, $3); }
  | T_ONMOUSEDOWN ':' str_const { $$ = gdl_relabel(T_Co_onmouse_down, $3); }
  | T_ONMOUSEMOVE ':' str_const { $$ = gdl_relabel(T_Co_onmouse_move, $3); }
  | T_ONMOUSEOUT ':' str_const { $$ = gdl_relabel(T_Co_onmouse_out, $3); }
  | T_ONMOUSEOVER ':' str_const { $$ = gdl_relabel(T_Co_onmouse_over, $3); }
  | T_ONMOUSEUP ':' str_const { $$ = gdl_relabel(T_Co_onmouse_up, $3); }
  ;

/* ------------------------------------------------------------------------
 * Edge attributes (in every edge kind and in edge and foldedge defaults).
 */

edge_attribute
  : T_ANCHOR ':' int_const { $$ = gdl_relabel(T_Co_anchor, $3); }
  | T_ARROWCOLOR ':' enum_color { NEED($$ = node1(ctx, T_Co_arrowcolor, @1, $3)); }
  | T_ARROWSIZE ':' int_const { $$ = gdl_relabel(T_Co_arrowsize, $3); }
  | T_ARROWSTYLE ':' enum_arrowstyle { NEED($$ = node1(ctx, T_Co_arrowstyle, @1, $3)); }
  | T_BARROWCOLOR ':' enum_color { NEED($$ = node1(ctx, T_Co_barrowcolor, @1, $3)); }
  | T_BARROWSIZE ':' int_const { $$ = gdl_relabel(T_Co_barrowsize, $3); }
  | T_BARROWSTYLE ':' enum_arrowstyle { NEED($$ = node1(ctx, T_Co_barrowstyle, @1, $3)); }
  | T_CLASS ':' int_const { $$ = gdl_relabel(T_Co_class, $3); }
  | T_COLOR ':' enum_color { NEED($$ = node1(ctx, T_Co_color, @1, $3)); }
  | T_FONTNAME ':' str_const { $$ = gdl_relabel(T_Co_fontname, $3); }
  | T_HORDER ':' int_const { $$ = gdl_relabel(T_Co_horizontal_order, $3); }
  | T_LABEL ':' str_const { $$ = gdl_relabel(T_Co_label, $3); }
  | T_LEFT_ANCHOR ':' int_const { $$ = gdl_relabel(T_Co_left_anchor, $3); }
  | T_LINESTYLE ':' enum_linestyle { NEED($$ = node1(ctx, T_Co_linestyle, @1, $3)); }
  | T_PRIORITY ':' int_const { $$ = gdl_relabel(T_Co_priority, $3); }
  | T_RIGHT_ANCHOR ':' int_const { $$ = gdl_relabel(T_Co_right_anchor, $3); }
  | T_SOURCENAME ':' str_const { $$ = gdl_relabel(T_Co_sourcename, $3); }
  | T_TARGETNAME ':' str_const { $$ = gdl_relabel(T_Co_targetname, $3); }
  | T_TEXTCOLOR ':' enum_color { NEED($$ = node1(ctx, T_Co_textcolor, @1, $3)); }
  | T_THICKNESS ':' int_const { $$ = gdl_relabel(T_Co_thickness, $3); }
  | html_attribute
  ;

/* Region attributes. */
region_attribute
  : T_CLASS ':' int_list { NEED($$ = node1(ctx, T_Co_classlist, @1, gdl_reverse_chain(ctx, $3))); }
  | T_RANGE ':' int_const { NEED($$ = node1(ctx, T_Co_pathlen, @1, $3)); }
  | T_SOURCENAME ':' string_list {
      NEED($$ = node1(ctx, T_Co_startnodes, @1, gdl_reverse_chain(ctx, $3)));
    }
  | T_STATUS ':' enum_status { NEED($$ = node1(ctx, T_Co_status, @1, $3)); }
  | T_TARGETNAME ':' string_list {
      NEED($$ = node1(ctx, T_Co_endnodes, @1, gdl_reverse_chain(ctx, $3)));
    }
  ;

/* ------------------------------------------------------------------------
 * Decorations: commands are written operands first, command word last; each
 * command node takes the line of its command word.
 */

decoration
  : '{' list_open commands '}' { NEED($$ = gdl_make_list_node(ctx, T_Co_decoration, &@1)); }
  ;

commands
  : command { if (!gdl_list_add(ctx, $1)) YYABORT; }
  | commands command { if (!gdl_list_add(ctx, $2)) YYABORT; }
  ;

command
  : coordinate coordinate coordinate coordinate str_const T_ICONRECT {
      NEED($$ = gdl_make_node(ctx, T_Co_icon_rect, 5, nullptr, &@6, $1, $2, $3, $4, $5));
    }
  | coordinate coordinate coordinate coordinate T_CLIPRECT {
      NEED($$ = node4(ctx, T_Co_clip_rect, @5, $1, $2, $3, $4));
    }
  | coordinate coordinate coordinate coordinate T_FILLRECT {
      NEED($$ = node4(ctx, T_Co_fill_rect, @5, $1, $2, $3, $4));
    }
  | coordinate coordinate coordinate coordinate T_FILLSTROKERECT {
      NEED($$ = node4(ctx, T_Co_fill_stroke_rect, @5, $1, $2, $3, $4));
    }
  | coordinate coordinate coordinate coordinate T_STROKERECT {
      NEED($$ = node4(ctx, T_Co_stroke_rect, @5, $1, $2, $3, $4));
    }
  | coordinate coordinate T_MOVETO { NEED($$ = node2(ctx, T_Co_moveto, @3, $1, $2)); }
  | coordinate coordinate T_LINETO { NEED($$ = node2(ctx, T_Co_lineto, @3, $1, $2)); }
  | enum_color T_SETFILLCOLOR { NEED($$ = node1(ctx, T_Co_fill_color, @2, $1)); }
  | enum_color T_SETSTROKECOLOR { NEED($$ = node1(ctx, T_Co_stroke_color, @2, $1)); }
  | enum_linestyle T_SETSTROKESTYLE { NEED($$ = node1(ctx, T_Co_stroke_style, @2, $1)); }
  | int_const T_SETSTROKEWIDTH { NEED($$ = node1(ctx, T_Co_stroke_width, @2, $1)); }
  | T_FILLPATH { NEED($$ = leaf(ctx, T_Co_fill_path, @1)); }
  | T_STROKEPATH { NEED($$ = leaf(ctx, T_Co_stroke_path, @1)); }
  | T_FILLSTROKEPATH { NEED($$ = leaf(ctx, T_Co_fill_stroke_path, @1)); }
  | T_CLOSESTROKEPATH { NEED($$ = leaf(ctx, T_Co_close_stroke_path, @1)); }
  ;

/* A coordinate: absolute values are stored as a + 999 or a - 999 (so x as
 * x + 1000, -x and -0 as -x - 1000), percentages as a within -101 .. 101. */
coordinate
  : number {
      $$ = $1;
      $$->value.double_value = $$->value.double_value > 0 ? $$->value.double_value + 999 : $$->value.double_value - 999;
    }
  | number '%' {
      $$ = gdl_relabel(T_Co_float_percentage, $1);
      if ($$->value.double_value > 101)
        $$->value.double_value = 101;
      else if ($$->value.double_value < -101)
        $$->value.double_value = -101;
    }
  ;

/* The number of a coordinate as a = n + 1 (n >= 0) or n - 1 (n < 0, -0). */
number
  : T_INT {
      NEED($$ = coordinate(ctx, static_cast<double>(static_cast<float>($1)), false, @1));
    }
  | T_NEGATIVE_INT_ZERO { NEED($$ = coordinate(ctx, 0, true, @1)); }
  | T_FLOAT { NEED($$ = coordinate(ctx, $1, false, @1)); }
  | T_NEGATIVE_FLOAT_ZERO { NEED($$ = coordinate(ctx, 0, true, @1)); }
  ;

/* ------------------------------------------------------------------------
 * Enumerations: each value a leaf on the line of its keyword.
 */

enum_color
  : T_AQUAMARINE { NEED($$ = leaf(ctx, T_Co_aquamarine, @1)); }
  | T_BLACK { NEED($$ = leaf(ctx, T_Co_black, @1)); }
  | T_BLUE { NEED($$ = leaf(ctx, T_Co_blue, @1)); }
  | T_CYAN { NEED($$ = leaf(ctx, T_Co_cyan, @1)); }
  | T_DARKBLUE { NEED($$ = leaf(ctx, T_Co_darkblue, @1)); }
  | T_DARKCYAN { NEED($$ = leaf(ctx, T_Co_darkcyan, @1)); }
  | T_DARKGREEN { NEED($$ = leaf(ctx, T_Co_darkgreen, @1)); }
  | T_DARKGREY { NEED($$ = leaf(ctx, T_Co_darkgrey, @1)); }
  | T_DARKMAGENTA { NEED($$ = leaf(ctx, T_Co_darkmagenta, @1)); }
  | T_DARKRED { NEED($$ = leaf(ctx, T_Co_darkred, @1)); }
  | T_DARKYELLOW { NEED($$ = leaf(ctx, T_Co_darkyellow, @1)); }
  | T_GOLD { NEED($$ = leaf(ctx, T_Co_gold, @1)); }
  | T_GREEN { NEED($$ = leaf(ctx, T_Co_green, @1)); }
  | T_KHAKI { NEED($$ = leaf(ctx, T_Co_khaki, @1)); }
  | T_LIGHTBLUE { NEED($$ = leaf(ctx, T_Co_lightblue, @1)); }
  | T_LIGHTCYAN { NEED($$ = leaf(ctx, T_Co_lightcyan, @1)); }
  | T_LIGHTGREEN { NEED($$ = leaf(ctx, T_Co_lightgreen, @1)); }
  | T_LIGHTGREY { NEED($$ = leaf(ctx, T_Co_lightgrey, @1)); }
  | T_LIGHTMAGENTA { NEED($$ = leaf(ctx, T_Co_lightmagenta, @1)); }
  | T_LIGHTRED { NEED($$ = leaf(ctx, T_Co_lightred, @1)); }
  | T_LIGHTYELLOW { NEED($$ = leaf(ctx, T_Co_lightyellow, @1)); }
  | T_LILAC { NEED($$ = leaf(ctx, T_Co_lilac, @1)); }
  | T_MAGENTA { NEED($$ = leaf(ctx, T_Co_magenta, @1)); }
  | T_ORANGE { NEED($$ = leaf(ctx, T_Co_orange, @1)); }
  | T_ORCHID { NEED($$ = leaf(ctx, T_Co_orchid, @1)); }
  | T_PINK { NEED($$ = leaf(ctx, T_Co_pink, @1)); }
  | T_PURPLE { NEED($$ = leaf(ctx, T_Co_purple, @1)); }
  | T_RED { NEED($$ = leaf(ctx, T_Co_red, @1)); }
  | T_TURQUOISE { NEED($$ = leaf(ctx, T_Co_turquoise, @1)); }
  | T_WHITE { NEED($$ = leaf(ctx, T_Co_white, @1)); }
  | T_YELLOW { NEED($$ = leaf(ctx, T_Co_yellow, @1)); }
  | T_YELLOWGREEN { NEED($$ = leaf(ctx, T_Co_yellowgreen, @1)); }
  | T_RGB_VAL { NEED($$ = leaf_int(ctx, T_Co_rgbvalue, $1, @1)); }
  | int_const { NEED($$ = node1(ctx, T_Co_colindex, @1, $1)); }
  ;

enum_magnetic_field
  : T_TOP_TO_BOTTOM { NEED($$ = leaf(ctx, T_Co_down_mfield, @1)); }
  | T_BOTTOM_TO_TOP { NEED($$ = leaf(ctx, T_Co_up_mfield, @1)); }
  | T_LEFT_TO_RIGHT { NEED($$ = leaf(ctx, T_Co_left_mfield, @1)); }
  | T_RIGHT_TO_LEFT { NEED($$ = leaf(ctx, T_Co_right_mfield, @1)); }
  | T_CIRCULAR { NEED($$ = leaf(ctx, T_Co_circ_mfield, @1)); }
  | T_ORTHOGONAL { NEED($$ = leaf(ctx, T_Co_orth_mfield, @1)); }
  | T_POLAR { NEED($$ = leaf(ctx, T_Co_pol_mfield, @1)); }
  | T_POLCIRCULAR { NEED($$ = leaf(ctx, T_Co_polcirc_mfield, @1)); }
  | T_NO { NEED($$ = leaf(ctx, T_Co_no_mfield, @1)); }
  ;

enum_orientation
  : T_TOP_TO_BOTTOM { NEED($$ = leaf(ctx, T_Co_top_to_bottom, @1)); }
  | T_BOTTOM_TO_TOP { NEED($$ = leaf(ctx, T_Co_bottom_to_top, @1)); }
  | T_LEFT_TO_RIGHT { NEED($$ = leaf(ctx, T_Co_left_to_right, @1)); }
  | T_RIGHT_TO_LEFT { NEED($$ = leaf(ctx, T_Co_right_to_left, @1)); }
  | T_ROTATE int_const { $$ = gdl_relabel(T_Co_rotate, $2); }
  ;

enum_layoutalgorithm
  : T_BARYCENTER { NEED($$ = leaf(ctx, T_Co_barycenter, @1)); }
  | T_DFS { NEED($$ = leaf(ctx, T_Co_depthfirst, @1)); }
  | T_FORCEDIR { NEED($$ = leaf(ctx, T_Co_fdir, @1)); }
  | T_MINBACK { NEED($$ = leaf(ctx, T_Co_minbackwards, @1)); }
  | T_NORMAL { NEED($$ = leaf(ctx, T_Co_normal, @1)); }
  | T_PLANAR { NEED($$ = leaf(ctx, T_Co_planar, @1)); }
  | T_TREE { NEED($$ = leaf(ctx, T_Co_tree, @1)); }
  | T_MAXDEGREE { NEED($$ = leaf(ctx, T_Co_maxdegree, @1)); }
  | T_MAXDEPTH { NEED($$ = leaf(ctx, T_Co_maxdepth, @1)); }
  | T_MAXDEPTHSLOW { NEED($$ = leaf(ctx, T_Co_maxdepthslow, @1)); }
  | T_MAXINDEGREE { NEED($$ = leaf(ctx, T_Co_maxindegree, @1)); }
  | T_MAXOUTDEGREE { NEED($$ = leaf(ctx, T_Co_maxoutdegree, @1)); }
  | T_MINDEGREE { NEED($$ = leaf(ctx, T_Co_mindegree, @1)); }
  | T_MINDEPTH { NEED($$ = leaf(ctx, T_Co_mindepth, @1)); }
  | T_MINDEPTHSLOW { NEED($$ = leaf(ctx, T_Co_mindepthslow, @1)); }
  | T_MININDEGREE { NEED($$ = leaf(ctx, T_Co_minindegree, @1)); }
  | T_MINOUTDEGREE { NEED($$ = leaf(ctx, T_Co_minoutdegree, @1)); }
  ;

enum_status
  : T_WHITE { NEED($$ = leaf(ctx, T_Co_white, @1)); }
  | T_UNFOLDED { NEED($$ = leaf(ctx, T_Co_white, @1)); }
  | T_GREY { NEED($$ = leaf(ctx, T_Co_grey, @1)); }
  | T_BOXED { NEED($$ = leaf(ctx, T_Co_grey, @1)); }
  | T_BLACK { NEED($$ = leaf(ctx, T_Co_black, @1)); }
  | T_FOLDED { NEED($$ = leaf(ctx, T_Co_black, @1)); }
  | T_CLUSTERED { NEED($$ = leaf(ctx, T_Co_clustered, @1)); }
  | T_EXCLUSIVE { NEED($$ = leaf(ctx, T_Co_exclusive, @1)); }
  | T_WRAPPED { NEED($$ = leaf(ctx, T_Co_wrapped, @1)); }
  ;

/* yes, no, or an integer (0 is no). */
enum_yes_no
  : T_YES { NEED($$ = leaf(ctx, T_Co_yes, @1)); }
  | T_NO { NEED($$ = leaf(ctx, T_Co_no, @1)); }
  | T_INT { NEED($$ = leaf(ctx, $1 != 0 ? T_Co_yes : T_Co_no, @1)); }
  | T_NEGATIVE_INT_ZERO { NEED($$ = leaf(ctx, T_Co_no, @1)); }
  ;

enum_cross_weight
  : T_BARY { NEED($$ = leaf(ctx, T_Co_bary, @1)); }
  | T_BARYMEDIAN { NEED($$ = leaf(ctx, T_Co_barymedian, @1)); }
  | T_MEDIAN { NEED($$ = leaf(ctx, T_Co_median, @1)); }
  | T_MEDIANBARY { NEED($$ = leaf(ctx, T_Co_medianbary, @1)); }
  ;

enum_view
  : T_CFISH { NEED($$ = leaf(ctx, T_Co_cfish, @1)); }
  | T_DCFISH { NEED($$ = leaf(ctx, T_Co_dcfish, @1)); }
  | T_DPFISH { NEED($$ = leaf(ctx, T_Co_dpfish, @1)); }
  | T_FCFISH { NEED($$ = leaf(ctx, T_Co_fcfish, @1)); }
  | T_FPFISH { NEED($$ = leaf(ctx, T_Co_fpfish, @1)); }
  | T_PFISH { NEED($$ = leaf(ctx, T_Co_pfish, @1)); }
  ;

enum_arrow_mode
  : T_FIXED { NEED($$ = leaf(ctx, T_Co_fixed, @1)); }
  | T_FREE { NEED($$ = leaf(ctx, T_Co_free, @1)); }
  ;

enum_textmode
  : T_CENTER { NEED($$ = leaf(ctx, T_Co_align_center, @1)); }
  | T_LEFT { NEED($$ = leaf(ctx, T_Co_align_left, @1)); }
  | T_RIGHT { NEED($$ = leaf(ctx, T_Co_align_right, @1)); }
  | T_CENTER_LEFT { NEED($$ = leaf(ctx, T_Co_align_center_left, @1)); }
  ;

enum_shape
  : T_BOX { NEED($$ = leaf(ctx, T_Co_box, @1)); }
  | T_RBOX { NEED($$ = leaf(ctx, T_Co_rbox, @1)); }
  | T_CIRCLE { NEED($$ = leaf(ctx, T_Co_circle, @1)); }
  | T_ELLIPSE { NEED($$ = leaf(ctx, T_Co_ellipse, @1)); }
  | T_HEXAGON { NEED($$ = leaf(ctx, T_Co_hexagon, @1)); }
  | T_LPARALLELOGRAM { NEED($$ = leaf(ctx, T_Co_lparallelogram, @1)); }
  | T_RHOMB { NEED($$ = leaf(ctx, T_Co_rhomb, @1)); }
  | T_RPARALLELOGRAM { NEED($$ = leaf(ctx, T_Co_rparallelogram, @1)); }
  | T_TRAPEZE { NEED($$ = leaf(ctx, T_Co_trapeze, @1)); }
  | T_TRIANGLE { NEED($$ = leaf(ctx, T_Co_triangle, @1)); }
  | T_UPTRAPEZE { NEED($$ = leaf(ctx, T_Co_uptrapeze, @1)); }
  ;

enum_node_align
  : T_TOP { NEED($$ = leaf(ctx, T_Co_align_top, @1)); }
  | T_CENTER { NEED($$ = leaf(ctx, T_Co_align_center, @1)); }
  | T_BOTTOM { NEED($$ = leaf(ctx, T_Co_align_bottom, @1)); }
  ;

enum_iconstyle
  : T_AROUND { NEED($$ = leaf(ctx, T_Co_around, @1)); }
  | T_BOTTOM { NEED($$ = leaf(ctx, T_Co_bottom, @1)); }
  | T_TOP { NEED($$ = leaf(ctx, T_Co_top, @1)); }
  ;

enum_linestyle
  : T_CONTINUOUS { NEED($$ = leaf(ctx, T_Co_continuous, @1)); }
  | T_SOLID { NEED($$ = leaf(ctx, T_Co_continuous, @1)); }
  | T_DASHDOT { NEED($$ = leaf(ctx, T_Co_dashdot, @1)); }
  | T_DASHED { NEED($$ = leaf(ctx, T_Co_dashed, @1)); }
  | T_DOTTED { NEED($$ = leaf(ctx, T_Co_dotted, @1)); }
  | T_DOUBLE { NEED($$ = leaf(ctx, T_Co_double, @1)); }
  | T_TRIPLE { NEED($$ = leaf(ctx, T_Co_triple, @1)); }
  | T_INVISIBLE { NEED($$ = leaf(ctx, T_Co_invisible, @1)); }
  ;

enum_arrowstyle
  : T_NONE { NEED($$ = leaf(ctx, T_Co_none, @1)); }
  | T_LINE { NEED($$ = leaf(ctx, T_Co_line, @1)); }
  | T_SOLID { NEED($$ = leaf(ctx, T_Co_solid, @1)); }
  ;

/* ------------------------------------------------------------------------
 * Constants and lists.
 */

int_const
  : T_INT { NEED($$ = leaf_int(ctx, T_Co_integer, $1, @1)); }
  | T_NEGATIVE_INT_ZERO { NEED($$ = leaf_int(ctx, T_Co_integer, 0, @1)); }
  | T_FLOAT { NEED($$ = leaf_int(ctx, T_Co_integer, float_to_int(ctx, $1, @1), @1)); }
  | T_NEGATIVE_FLOAT_ZERO { NEED($$ = leaf_int(ctx, T_Co_integer, 0, @1)); }
  ;

float_const
  : T_FLOAT { NEED($$ = leaf_real(ctx, T_Co_float, $1, @1)); }
  | T_NEGATIVE_FLOAT_ZERO { NEED($$ = leaf_real(ctx, T_Co_float, 0.0, @1)); }
  | T_INT {
      NEED($$ = leaf_real(ctx, T_Co_float, static_cast<double>(static_cast<float>($1)), @1));
    }
  | T_NEGATIVE_INT_ZERO { NEED($$ = leaf_real(ctx, T_Co_float, 0.0, @1)); }
  ;

str_const
  : T_STRING {
      /* A text the string table could not take stops the parse. */
      if ($1 == nullptr)
        YYABORT;
      gdl_token_value value;
      value.text_value = $1;
      NEED($$ = gdl_make_node(ctx, T_Co_string, 0, &value, &@1));
    }
  ;

/* "info1", "info 1" and "info[1]" are the same. */
item_no
  : int_const
  | '[' int_const ']' { $$ = $2; }
  ;

/* Chains built last item first; the attribute that takes one reverses it. */
int_list
  : int_const { NEED($$ = node2(ctx, T_Co_int_list, @1, $1, nullptr)); }
  | int_list int_const { NEED($$ = node2(ctx, T_Co_int_list, @2, $2, $1)); }
  ;

string_list
  : str_const { NEED($$ = node2(ctx, T_Co_string_list, @1, $1, nullptr)); }
  | string_list str_const { NEED($$ = node2(ctx, T_Co_string_list, @2, $2, $1)); }
  ;

%%

const char *gdl_token_name(int token) {
  if (token < 0 || token > YYMAXUTOK)
    return "?";
  return yytname[YYTRANSLATE(token)];
}
