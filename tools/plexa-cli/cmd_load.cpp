// plexa-cli load: loads a GDL file into a context and prints the graph that
// graph building made.
//
//   plexa-cli load [--sizes] FILE
//
// Prints the counts (nodes, edges, subgraphs, edge classes), one line per
// node and per subgraph (title, label, colours, size attributes, scaling,
// subgraph state and queued fold request), one line per edge (kind, source,
// target, class and the main edge attributes), the colour entries and tab
// stops the text defined, then the reported messages with level and line.
// With --sizes every node and subgraph is then sized as the layout sizes it,
// one line each with width, height and the label and icon offsets (before the
// messages, so that sizing's own messages are listed too). Exit status 1 when
// the load fails (the graph printed is then what was built before the
// failure).

#include "cli.h"
#include "cli_input.h"
#include "cli_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "gdl/node_size.h"
#include "init/init.h"

namespace {

// A text as a quoted C-style literal, so that markup and line breaks stay
// on one line.
std::string quoted(const char *text) {
  // A missing text gives a bare dash without quotes, so it stays distinct from an empty text (two
  // quotes) and from a text that is itself a dash (a dash in quotes).
  if (!text)
    return "-";
  std::string out = "\"";
  // Read as unsigned char so that bytes from 0x80 up, as in UTF-8 text, compare above 0x20 and are
  // copied as they are. Where plain char is signed they would be negative and be taken for control
  // characters.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    if (*p == '"' || *p == '\\') {
      out += '\\';
      out += static_cast<char>(*p);
    } else if (*p < 0x20 || *p == 0x7f) {
      // An escape takes four characters and the terminator: a line feed, byte 10, becomes a
      // backslash followed by x0a.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", *p);
      out += buf;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out + "\"";
}

const char *title_of(const plexa_node *n) {
  // Null for a null node as well as for a node without attributes or title. Callers pass the
  // result to quoted, which turns it into a dash, so an edge end or focus node that is not set
  // needs no test of its own.
  return n && n->node_attributes ? n->node_attributes->title : nullptr;
}

// A colour as its palette index or literal and its RGB value.
std::string color_text(plexa_color c, const plexa_context *ctx) {
  // The RGB value is looked up through the context, so an index shows the colour the document gave
  // it: entry 40 defined as pure red prints as 40(#ff0000). A literal has no index and prints as
  // #ff0000 alone.
  char buf[48];
  plexa_color rgb = plexa_resolve_color(c, ctx);
  if (plexa_color_is_literal(c))
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", plexa_color_red(rgb), plexa_color_green(rgb),
                  plexa_color_blue(rgb));
  else
    std::snprintf(buf, sizeof buf, "%d(#%02x%02x%02x)", c, plexa_color_red(rgb),
                  plexa_color_green(rgb), plexa_color_blue(rgb));
  return buf;
}

// A width or height attribute with its size rule.
std::string size_attribute(int value) {
  // Tested before the value is taken apart: -1 means not set, but it has all bits set and would
  // otherwise be split into a rule tag and a number.
  if (value == -1)
    return "-";
  char buf[32];
  // The rule sits in the bits above the shift and the number in those below. The cast to unsigned
  // makes the shift bring in zeros, so that the tag can be compared with the rule constants. With
  // neither rule the value is printed whole, not masked.
  const unsigned tag = static_cast<unsigned>(value) >> PLEXA_SIZE_RULE_SHIFT;
  const int n = value & PLEXA_SIZE_VALUE_MASK;
  if (tag == PLEXA_SIZE_RULE_MIN)
    std::snprintf(buf, sizeof buf, "min%d", n);
  else if (tag == PLEXA_SIZE_RULE_MOD)
    std::snprintf(buf, sizeof buf, "mod%d", n);
  else
    std::snprintf(buf, sizeof buf, "%d", value);
  return buf;
}

// A queue that was never made counts as empty. The search starts at position 0 and gives a
// negative result when the node is absent. The vector holds non-const pointers, hence the cast;
// the node is only compared, not changed.
bool queued_in(const plexa_vnode_tp_t *queue, const plexa_node *n) {
  return queue && plexa_vnode_tp_find(queue, 0, const_cast<plexa_node *>(n)) >= 0;
}

// The fold request graph building queued for a subgraph, "-" for none.
const char *queued_request(const plexa_context *ctx, const plexa_node *s) {
  // The order of the tests decides when a subgraph stands in more than one queue, since only the
  // first match is reported: one queued for both box and unfold prints as box.
  if (queued_in(ctx->fold_requests, s))
    return "fold";
  if (queued_in(ctx->box_requests, s))
    return "box";
  if (queued_in(ctx->wrap_requests, s))
    return "wrap";
  if (queued_in(ctx->cluster_requests, s))
    return "cluster";
  if (queued_in(ctx->unfold_requests, s))
    return "unfold";
  return "-";
}

std::string html_text(const plexa_html_attrib *h) {
  // Unlike quoted, this gives an empty text when there is nothing to show. The fields that are set
  // bring their own leading space, so callers can put the result directly behind what they have
  // already printed.
  if (!h)
    return "";
  std::string out;
  const struct {
    const char *name;
    const char *value;
  } fields[] = {{"href", h->href},           {"target", h->target},
                {"onclick", h->onclick},     {"onmousedown", h->onmousedown},
                {"onmousemove", h->onmousemove}, {"onmouseout", h->onmouseout},
                {"onmouseover", h->onmouseover}, {"onmouseup", h->onmouseup}};
  for (const auto &f : fields)
    if (f.value)
      out += std::string(" ") + f.name + "=" + quoted(f.value);
  return out;
}

// Prints nodes and subgraphs alike; having graph attributes is what makes a node a subgraph here.
// The fields of the first call appear on each line, the later ones only when set, and the line
// break comes last. The temporary strings behind the c_str() calls live until their printf has
// returned, so they must be built inside the call.
void print_node(const plexa_node *n, const plexa_context *ctx) {
  const plexa_node_attrib *a = n->node_attributes;
  std::printf("%s %s label=%s color=%s textcolor=%s bordercolor=%s width=%s height=%s "
              "scale=%d/%d shape=%u/%u borderstyle=%d borderwidth=%d margin=%d textmode=%d "
              "level=%d horder=%d importance=%d",
              n->graph_attributes ? "subgraph" : "node", quoted(a->title).c_str(),
              quoted(a->label).c_str(), color_text(n->color, ctx).c_str(),
              color_text(n->text_color, ctx).c_str(), color_text(n->border_color, ctx).c_str(),
              size_attribute(n->width).c_str(), size_attribute(n->height).c_str(), a->stretch,
              a->shrink, n->shape.kind, n->shape.roundness, n->border_style, n->border_width,
              n->frame_width, n->text_mode, n->level, n->horizontal_order, n->importance);
  // The info texts are stored from 0 but printed from 1: info[0] appears as info1. An empty text
  // is skipped just like a missing one.
  for (int i = 0; i < 3; i++)
    if (a->info[i] && *a->info[i])
      std::printf(" info%d=%s", i + 1, quoted(a->info[i]).c_str());
  if (a->font)
    std::printf(" font=%s", quoted(a->font).c_str());
  if (a->icon)
    std::printf(" icon=%s", quoted(a->icon).c_str());
  // -1 stands for a coordinate that is not set. One that is set is enough to print both, so x 40
  // without y gives loc=40,-1.
  if (a->s_x_loc != -1 || a->s_y_loc != -1)
    std::printf(" loc=%d,%d", a->s_x_loc, a->s_y_loc);
  if (a->decoration >= 0)
    std::printf(" decoration=%d", a->decoration);
  if (n->useractioncmd3)
    std::printf(" useractioncmd=%s", quoted(n->useractioncmd3).c_str());
  std::printf("%s", html_text(n->html_attributes).c_str());
  if (n->hidden)
    std::printf(" invisible");
  if (n->error_node)
    std::printf(" error-node");
  if (n->root)
    std::printf(" in=%s", quoted(title_of(n->root)).c_str());
  // State and request exist only for subgraphs. The request is found by searching the context's
  // queues, as it is not stored in the node itself.
  if (n->graph_attributes) {
    std::printf(" state=%u request=%s", n->graph_attributes->state, queued_request(ctx, n));
    if (n->graph_attributes->decoration >= 0)
      std::printf(" graphdecoration=%d", n->graph_attributes->decoration);
  }
  std::printf("\n");
}

// The layout settings and option flags of the top graph or of a subgraph.
void print_settings(const char *owner, const plexa_graph_attrib *g) {
  // The owner is printed as it comes: the word top without quotes for the top graph, or a title
  // already quoted by the caller. A subgraph titled top can therefore be told from the top graph.
  // The same owner begins the flags line, so the two lines can be matched.
  std::printf("settings %s algorithm=%d orientation=%d base=%d,%d space=%d,%d,%d "
              "raster=%d,%d,%d cross=%d..%d bend=%d pendel=%d..%d rubber=%d..%d straight=%d "
              "factors=%d,%d,%d tree=%g,%d spline=%g roundness=%d weight=%d align=%d\n",
              owner, g->layoutalgorithm, g->orientation, g->xbase, g->ybase, g->xspace,
              g->yspace, g->xlspace, g->xraster, g->yraster, g->xlraster, g->cross_min,
              g->cross_max, g->bend_max, g->pendel_min, g->pendel_max, g->rubber_min,
              g->rubber_max, g->straight_max, g->downfactor, g->upfactor, g->nearfactor,
              g->treefactor, g->spreadlevel, static_cast<double>(g->splinefactor),
              g->manhattan_roundness, g->crossing_weight, g->node_alignment);
  std::printf("flags %s edgelabels=%u dirtylabels=%u latelabels=%u ports=%u/%u/%u "
              "hidesingles=%u priority=%u straight=%u fstraight=%u linsegs=%u "
              "manhattan=%u/%u/%u finetuning=%u crossanchors=%u crossopt=%u "
              "crossphase2off=%u fastcross2=%u nearedges=%u equalydist=%u topsort=%u "
              "splines=%u icons=%u subgraphlabels=%u interleave=%u summarize=%u\n",
              owner, g->display_edge_labels, g->dirty_edge_labels, g->late_labels,
              g->port_sharing, g->inport_sharing, g->outport_sharing, g->hide_singles,
              g->priority_phase, g->straight_phase, g->f_straight, g->linear_segments,
              g->manhattan, g->s_manhattan, g->directional_s_manhattan, g->fine_tuning,
              g->crossing_anchors, g->crossing_opt, g->crossing_phase2, g->fast_crossing_phase2,
              g->near_edges, g->equidistant_y, g->topsort_pre_sorting, g->draw_as_spline,
              g->draw_icons, g->draw_subgraphlabel, g->interleaving, g->summarize_double_edges);
}

// The settings of the whole document.
void print_globals(const plexa_context *ctx) {
  std::printf("graph title=%s color=%s size=%d,%d scale=%d/%d maxspect=%d arrowmode=%d "
              "cedges=%d focus=%s focus-subgraph=%s\n",
              quoted(ctx->graph_title).c_str(), color_text(ctx->graph_color, ctx).c_str(),
              ctx->graph_width_attr, ctx->graph_height_attr, ctx->scale_stretch,
              ctx->scale_shrink, ctx->maxspect, ctx->arrow_mode, ctx->exact_clipping,
              quoted(title_of(ctx->focus_node)).c_str(),
              quoted(title_of(ctx->focus_subgraph)).c_str());
  std::printf("forces attraction=%d repulsion=%d gravity=%g fdmax=%d temp=%d..%d,%d,%d,%g "
              "random=%d,%d,%d magnetic=%d:%d,%d:%d energetic=%d e=%g,%g,%g,%g,%g,%g "
              "border=%d,%d\n",
              ctx->attraction, ctx->repulsion, static_cast<double>(ctx->gravity), ctx->fdmax,
              ctx->tempmin, ctx->tempmax, ctx->temptresh, ctx->tempscheme, ctx->tempfactor,
              ctx->rand_factor, ctx->rand_impulse, ctx->rand_rounds, ctx->magnetic_field[0],
              ctx->magnetic_force[0], ctx->magnetic_field[1], ctx->magnetic_force[1],
              ctx->energetic, ctx->eattraction, ctx->eborder, ctx->ecrossing, ctx->egravity,
              ctx->elapping, ctx->erepulsion, ctx->exborder, ctx->eyborder);
  // Classes are stored from 0 and printed from 1. Both arrays may be missing, and a class that is
  // neither hidden nor named gets no line. Index 1, hidden and without a name, prints as class 2
  // name=- hidden.
  for (int i = 0; i < ctx->class_count; i++) {
    const bool hidden = ctx->hidden_edge_classes && ctx->hidden_edge_classes[i];
    const char *name = ctx->class_names ? ctx->class_names[i] : nullptr;
    if (hidden || name)
      std::printf("class %d name=%s%s\n", i + 1, quoted(name).c_str(), hidden ? " hidden" : "");
  }
  for (int i = 0; i < 3; i++)
    if (ctx->info_names[i])
      std::printf("infoname %d %s\n", i + 1, quoted(ctx->info_names[i]).c_str());
  // A name or a command alone is enough for a line; the one that is missing shows as a dash.
  for (int i = 0; i < 4; i++)
    if (ctx->action_names[i] || ctx->action_commands[i])
      std::printf("useraction %d name=%s command=%s\n", i + 1, quoted(ctx->action_names[i]).c_str(),
                  quoted(ctx->action_commands[i]).c_str());
  // Entries from 32 up are listed when the context marks them as defined, whatever their colour.
  for (int i = 32; i < PLEXA_PALETTE_SIZE; i++)
    if (ctx->palette_defined[i])
      std::printf("colorentry %d %s\n", i, color_text(i, ctx).c_str());
  // The first 32 entries are compared with the built-in named colours instead. One that the text
  // sets to the colour it already had is therefore not listed.
  for (int i = 0; i < 32; i++)
    if (ctx->palette[i] != plexa_color_rgb(plexa_named_color_red[i], plexa_named_color_green[i],
                                           plexa_named_color_blue[i]))
      std::printf("colorentry %d %s\n", i, color_text(i, ctx).c_str());
  // A missing vector prints nothing, while one that exists but is empty still prints the bare word
  // tabstops.
  if (ctx->tab_stops) {
    std::printf("tabstops");
    for (int i = 0; i < plexa_vector_int_size(ctx->tab_stops); i++)
      std::printf(" %d", plexa_vector_int_get(ctx->tab_stops, i));
    std::printf("\n");
  }
}

const char *edge_kind(const plexa_edge *e) {
  static const char *const near[] = {"nearedge", "leftnearedge", "rightnearedge"};
  static const char *const bent[] = {"bentnearedge", "leftbentnearedge", "rightbentnearedge"};
  // The tests run from back edge to near edge to bent near edge, and the first flag set gives the
  // name, so an edge with several flags set is reported under one kind only.
  if (e->is_back_edge)
    return "backedge";
  // The direction is the index into the names: 0 gives nearedge, 1 leftnearedge, 2 rightnearedge.
  // A value of 3 or more falls back to entry 0, so the table is not read past its end. The bent
  // near edges below work the same way.
  if (e->is_near_edge)
    return near[e->near_direction < 3 ? e->near_direction : 0];
  if (e->is_bent_near_edge)
    return bent[e->bent_near_direction < 3 ? e->bent_near_direction : 0];
  return "edge";
}

void print_edge(const plexa_edge *e, const plexa_context *ctx) {
  // The ends are shown by title, with a dash for one that has none. Each pair under arrows is
  // size/style, first for arrow 0 and then for arrow 1, and the arrow colours follow in the same
  // order.
  std::printf("%s %s -> %s class=%d label=%s color=%s textcolor=%s arrows=%d/%d,%d/%d "
              "arrowcolors=%s,%s linestyle=%d thickness=%d priority=%d horder=%d",
              edge_kind(e), quoted(title_of(e->start)).c_str(), quoted(title_of(e->end)).c_str(),
              e->edge_class, quoted(e->label).c_str(), color_text(e->color, ctx).c_str(),
              color_text(e->label_color, ctx).c_str(), e->arrow_size[0], e->arrow_style[0],
              e->arrow_size[1], e->arrow_style[1], color_text(e->arrow_color[0], ctx).c_str(),
              color_text(e->arrow_color[1], ctx).c_str(), e->line_style, e->thickness,
              e->priority, e->horizontal_order);
  if (e->font)
    std::printf(" font=%s", quoted(e->font).c_str());
  // Anchor 0 means none and is left out together with its direction.
  if (e->anchor)
    std::printf(" anchor=%d/%u", e->anchor, e->anchor_direction);
  std::printf("%s\n", html_text(e->html_attributes).c_str());
}

void print_node_list(const char *what, const plexa_node_list *cell) {
  std::printf(" %s", what);
  // Must come before the loop, which moves cell itself on to null; tested afterwards, every list
  // would look empty.
  if (!cell)
    std::printf(" -");
  for (; cell; cell = cell->next)
    std::printf(" %s", quoted(title_of(cell->node)).c_str());
}

void print_foldings(const plexa_context *ctx) {
  // A context without a folding vector counts as having none. The number printed is the position
  // in the vector, so the lines follow its order.
  const int count = ctx->foldings ? plexa_vfolding_size(ctx->foldings) : 0;
  for (int i = 0; i < count; i++) {
    // The accessor takes a non-const vector, hence the cast; the record is only read here. The
    // decorations below are fetched the same way.
    const plexa_folding_t *f = plexa_vfolding_get_ptr(const_cast<plexa_vfolding_t_t *>(ctx->foldings), i);
    std::printf("folding %d code=%d mask=0x%x range=%d", i, f->code, f->class_mask, f->path_length);
    print_node_list("start", f->start_nodes);
    print_node_list("end", f->end_nodes);
    std::printf("\n");
  }
}

void print_decorations(const plexa_context *ctx) {
  const int count = ctx->decorations ? plexa_vdecocmd_size(ctx->decorations) : 0;
  for (int i = 0; i < count; i++) {
    const plexa_deco_cmd *c =
        plexa_vdecocmd_get_ptr(const_cast<plexa_vdecocmd_t_t *>(ctx->decorations), i);
    std::printf("deco %d code=%d", i, c->code);
    // The command code decides which member of param holds the value, so a code must be listed
    // under the member it was stored with. A code not listed here prints its number and no
    // parameters.
    switch (c->code) {
    case PLEXA_DECO_MOVE_TO:
    case PLEXA_DECO_LINE_TO:
      std::printf(" %g %g", static_cast<double>(c->param[0].f), static_cast<double>(c->param[1].f));
      break;
    case PLEXA_DECO_FILL_COLOR:
    case PLEXA_DECO_STROKE_COLOR: std::printf(" %s", color_text(c->param[0].color, ctx).c_str()); break;
    case PLEXA_DECO_STROKE_STYLE:
    case PLEXA_DECO_STROKE_WIDTH: std::printf(" %d", c->param[0].i); break;
    case PLEXA_DECO_CLIP_RECT:
    case PLEXA_DECO_FILL_RECT:
    case PLEXA_DECO_STROKE_RECT:
    case PLEXA_DECO_FILL_STROKE_RECT:
    case PLEXA_DECO_ICON_RECT:
      // The rectangle commands share four numbers in param[0] to param[3]; an icon rectangle also
      // carries a text in param[4], printed after them.
      for (int k = 0; k < 4; k++)
        std::printf(" %g", static_cast<double>(c->param[k].f));
      if (c->code == PLEXA_DECO_ICON_RECT)
        std::printf(" %s", quoted(c->param[4].text).c_str());
      break;
    default: break;
    }
    std::printf("\n");
  }
}

void print_graph(const plexa_context *ctx) {
  int nodes = 0, subgraphs = 0;
  // The counts come from walking the same two lists that are printed below, so they agree with the
  // number of node and subgraph lines.
  for (const plexa_node *n = ctx->node_list; n; n = n->next)
    nodes++;
  for (const plexa_node *n = ctx->detached_subgraphs; n; n = n->next)
    subgraphs++;
  const int edges = ctx->edges ? plexa_vedge_tp_size(ctx->edges) : 0;
  std::printf("nodes %d edges %d subgraphs %d classes %d\n", nodes, edges, subgraphs,
              ctx->class_count);
  print_globals(ctx);
  print_settings("top", ctx->top_graph);
  // Subgraphs come before the plain nodes, each followed directly by its own settings and flags
  // lines. Edges, foldings and decorations come after the nodes, in the order of their vectors.
  for (const plexa_node *n = ctx->detached_subgraphs; n; n = n->next) {
    print_node(n, ctx);
    print_settings(quoted(title_of(n)).c_str(), n->graph_attributes);
  }
  for (const plexa_node *n = ctx->node_list; n; n = n->next)
    print_node(n, ctx);
  for (int i = 0; i < edges; i++)
    print_edge(plexa_vedge_tp_get(ctx->edges, i), ctx);
  print_foldings(ctx);
  print_decorations(ctx);
}

int run_load(int argc, char **argv) {
  bool sizes = false;
  const char *path = nullptr;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--sizes"))
      sizes = true;
    else if (!path)
      path = argv[i];
    else
      path = nullptr, i = argc;
  }
  if (!path) {
    std::fprintf(stderr, "usage: plexa-cli load [--sizes] FILE\n");
    return 2;
  }
  // Owns the file's bytes and the context, and releases both on each return below. ctx is only
  // borrowed from it and must not be destroyed here.
  plexa_cli_input in;
  if (!plexa_cli_open(&argc, &argv, path, &in))
    return 1;
  plexa_context *ctx = in.ctx;
  // The result is kept rather than acted on at once, because the graph and the messages are
  // printed for a failed load too.
  const int ok = plexa_load_buffer(ctx, path, in.data, static_cast<size_t>(in.size), 0);
  print_graph(ctx);
  // Sizing is left out after a failed load, where the graph may be only partly built.
  if (ok && sizes) {
    // Sized as the layout sizes them: width, height, label and icon offsets.
    plexa_vector_char_t *out = plexa_vector_char_new(4096);
    if (out) {
      plexa_node_sizes_describe(ctx, out);
      plexa_cli_write(out, stdout);
      plexa_vector_char_delete(out);
    }
  }
  plexa_cli_print_messages(stdout);
  // Goes to standard output behind the messages, so it is the last line of a failed load's dump.
  // When plexa_cli_open fails, the function has already returned without printing a graph.
  if (!ok)
    std::printf("load failed\n");
  return ok ? 0 : 1;
}

} // namespace

PLEXA_CLI_COMMAND("load", "load [--sizes] FILE", run_load)
