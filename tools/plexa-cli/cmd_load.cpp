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
// With --sizes every node is sized as the layout sizes it and the line adds
// width, height and the label and icon offsets. Exit status 1 when the load
// fails (the graph printed is then what was built before the failure).

#include "cli.h"
#include "cli_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdl/context.h"
#include "gdl/entry.h"
#if __has_include("gdl/node_size.h")
#include "gdl/node_size.h"
#define PLEXA_CLI_HAVE_NODE_SIZE 1
#endif
#include "init/init.h"

namespace {

// A text as a quoted C-style literal, so that markup and line breaks stay
// on one line.
std::string quoted(const char *text) {
  if (!text)
    return "-";
  std::string out = "\"";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    if (*p == '"' || *p == '\\') {
      out += '\\';
      out += static_cast<char>(*p);
    } else if (*p < 0x20 || *p == 0x7f) {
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
  return n && n->node_attributes ? n->node_attributes->title : nullptr;
}

// A colour as its palette index or literal and its RGB value.
std::string color_text(plexa_color c, const plexa_context *ctx) {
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
  if (value == -1)
    return "-";
  char buf[32];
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

bool queued_in(const plexa_vnode_tp_t *queue, const plexa_node *n) {
  return queue && plexa_vnode_tp_find(queue, 0, const_cast<plexa_node *>(n)) >= 0;
}

// The fold request graph building queued for a subgraph, "-" for none.
const char *queued_request(const plexa_context *ctx, const plexa_node *s) {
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

void print_node(const plexa_node *n, const plexa_context *ctx, bool sizes) {
  const plexa_node_attrib *a = n->node_attributes;
  std::printf("%s %s label=%s color=%s textcolor=%s bordercolor=%s width=%s height=%s "
              "scale=%d/%d shape=%d border=%d/%d level=%d",
              n->graph_attributes ? "subgraph" : "node", quoted(a->title).c_str(),
              quoted(a->label).c_str(), color_text(n->color, ctx).c_str(),
              color_text(n->text_color, ctx).c_str(), color_text(n->border_color, ctx).c_str(),
              size_attribute(n->width).c_str(), size_attribute(n->height).c_str(), a->stretch,
              a->shrink, n->shape.kind, n->border_style, n->border_width, n->level);
  if (n->hidden)
    std::printf(" invisible");
  if (n->error_node)
    std::printf(" error-node");
  if (n->root)
    std::printf(" in=%s", quoted(title_of(n->root)).c_str());
  if (n->graph_attributes)
    std::printf(" state=%u request=%s", n->graph_attributes->state, queued_request(ctx, n));
  if (sizes)
    std::printf(" size=%dx%d label-at=%g,%g icon-at=%g,%g", n->width, n->height,
                static_cast<double>(n->x_label_offset), static_cast<double>(n->y_label_offset),
                static_cast<double>(n->x_icon_offset), static_cast<double>(n->y_icon_offset));
  std::printf("\n");
}

const char *edge_kind(const plexa_edge *e) {
  static const char *const near[] = {"nearedge", "leftnearedge", "rightnearedge"};
  static const char *const bent[] = {"bentnearedge", "leftbentnearedge", "rightbentnearedge"};
  if (e->is_back_edge)
    return "backedge";
  if (e->is_near_edge)
    return near[e->near_direction < 3 ? e->near_direction : 0];
  if (e->is_bent_near_edge)
    return bent[e->bent_near_direction < 3 ? e->bent_near_direction : 0];
  return "edge";
}

void print_edge(const plexa_edge *e, const plexa_context *ctx) {
  std::printf("%s %s -> %s class=%d label=%s color=%s linestyle=%d thickness=%d priority=%d",
              edge_kind(e), quoted(title_of(e->start)).c_str(), quoted(title_of(e->end)).c_str(),
              e->edge_class, quoted(e->label).c_str(), color_text(e->color, ctx).c_str(),
              e->line_style, e->thickness, e->priority);
  if (e->anchor)
    std::printf(" anchor=%d/%u", e->anchor, e->anchor_direction);
  std::printf("\n");
}

void print_graph(const plexa_context *ctx, bool sizes) {
  int nodes = 0, subgraphs = 0;
  for (const plexa_node *n = ctx->node_list; n; n = n->next)
    nodes++;
  for (const plexa_node *n = ctx->detached_subgraphs; n; n = n->next)
    subgraphs++;
  const int edges = ctx->edges ? plexa_vedge_tp_size(ctx->edges) : 0;
  std::printf("nodes %d edges %d subgraphs %d classes %d\n", nodes, edges, subgraphs,
              ctx->class_count);
  for (const plexa_node *n = ctx->detached_subgraphs; n; n = n->next)
    print_node(n, ctx, false);
  for (const plexa_node *n = ctx->node_list; n; n = n->next)
    print_node(n, ctx, sizes);
  for (int i = 0; i < edges; i++)
    print_edge(plexa_vedge_tp_get(ctx->edges, i), ctx);
  for (int i = 32; i < PLEXA_PALETTE_SIZE; i++)
    if (ctx->palette_defined[i])
      std::printf("colorentry %d %s\n", i, color_text(i, ctx).c_str());
  if (ctx->tab_stops) {
    std::printf("tabstops");
    for (int i = 0; i < plexa_vector_int_size(ctx->tab_stops); i++)
      std::printf(" %d", plexa_vector_int_get(ctx->tab_stops, i));
    std::printf("\n");
  }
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
  if (!plexa_init(&argc, &argv)) {
    std::fprintf(stderr, "plexa-cli: failed to initialize libplexa\n");
    return 1;
  }
  char *data = nullptr;
  long size = 0;
  if (!plexa_cli_read_file(path, &data, &size))
    return 1;
  plexa_context *ctx = plexa_context_create();
  if (!ctx) {
    std::fprintf(stderr, "plexa-cli: out of memory\n");
    std::free(data);
    return 1;
  }
  plexa_cli_clear_messages();
  const int ok = plexa_load_buffer(ctx, path, data, static_cast<size_t>(size), 0);
#ifdef PLEXA_CLI_HAVE_NODE_SIZE
  if (ok && sizes)
    for (plexa_node *n = ctx->node_list; n; n = n->next)
      plexa_node_size(n, ctx);
#endif
  print_graph(ctx, ok && sizes);
  plexa_cli_print_messages(stdout);
  if (!ok)
    std::printf("load failed\n");
  plexa_context_destroy(ctx);
  std::free(data);
  return ok ? 0 : 1;
}

} // namespace

PLEXA_CLI_COMMAND("load", "load [--sizes] FILE", run_load)
