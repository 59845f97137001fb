// plexa-cli query: lays a GDL file out and answers the viewer's geometric
// questions about it, without a display.
//
//   plexa-cli query FILE node-at X Y
//   plexa-cli query FILE nodes-in X0 Y0 X1 Y1
//   plexa-cli query FILE edges-at X Y
//   plexa-cli query FILE adjacent TITLE [--reference SRC DST] [--orientation O]
//   plexa-cli query FILE path SRC DST [--reverse] [--no-trim] [--step S]
//   plexa-cli query FILE text-at X Y
// with [--zoom Z] (default 1), [--mode M] (default 3) and [--view X Y W H]
// (default the whole graph). Coordinates are graph units; titles are printed
// in double quotes as C strings.
//
// Exit status 1 for a file that does not load or lay out (its messages are
// printed) and for an unknown title; 2 for bad arguments. Labels with a font
// are not hit by text-at (no glyph test here).

#include "cli.h"
#include "cli_input.h"
#include "cli_services.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plexa.h"

#ifdef PLEXA_CLI_WITH_APP
#include "cli_render.h"
#endif

namespace {

const char *const kUsage =
    "usage: plexa-cli query FILE (node-at X Y | nodes-in X0 Y0 X1 Y1 | edges-at X Y | "
    "adjacent TITLE [--reference SRC DST] [--orientation O] | path SRC DST [--reverse] "
    "[--no-trim] [--step S] | text-at X Y) [--zoom Z] [--mode M] [--view X Y W H]";

// What parse_options collects from the words after FILE. The has_ flags record that an option was
// given, because its value alone cannot tell: an explicit --orientation 0 is different from no
// --orientation. Options that are not given keep the defaults set here.
struct options {
  float zoom = 1.0f;
  int mode = 3;
  bool has_view = false;
  // Held as x, y, width, height, in the order --view takes them; read only when has_view is set.
  float view[4] = {0, 0, 0, 0};
  bool has_reference = false;
  std::string ref_src, ref_dst;
  bool has_orientation = false;
  int orientation = 0;
  bool reverse = false;
  bool trim = true;
  float step = 5.0f;
  std::vector<std::string> words; // subcommand and its arguments
};

// Accepts s only when strtof consumes it to the end, so "12px" and the empty string fail. errno is
// cleared first because strtof sets it only on a range error such as "1e50". strtof also reads
// "inf" and "nan", which isfinite turns away. On failure *out keeps its old value.
bool parse_float(const char *s, float *out) {
  char *end = nullptr;
  errno = 0;
  const float v = std::strtof(s, &end);
  if (end == s || *end != '\0' || errno != 0 || !std::isfinite(v))
    return false;
  *out = v;
  return true;
}

// Same whole-string rule as parse_float, in base 10 only. The limit of one million either way also
// guarantees that the cast from long to int loses nothing.
bool parse_int(const char *s, int *out) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000)
    return false;
  *out = static_cast<int>(v);
  return true;
}

// Sorts the arguments from index first on into options and plain words, so options may stand
// before, between or after the subcommand's own arguments. A repeated option overwrites the
// earlier value. Returns false on a missing or malformed value, and *o may then be partly filled.
bool parse_options(int argc, char **argv, int first, options *o) {
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    // True when n more arguments follow index i. With argc 8 and --view at i = 3, need(4) holds as
    // 7 < 8, and the values are argv[4] to argv[7]. It has to be tested before any ++i, or the
    // read would run past the end.
    auto need = [&](int n) { return i + n < argc; };
    if (a == "--zoom") {
      if (!need(1) || !parse_float(argv[++i], &o->zoom) || !(o->zoom > 0))
        return false;
    } else if (a == "--mode") {
      if (!need(1) || !parse_int(argv[++i], &o->mode))
        return false;
    } else if (a == "--view") {
      if (!need(4))
        return false;
      for (int k = 0; k < 4; ++k)
        if (!parse_float(argv[++i], &o->view[k]))
          return false;
      o->has_view = true;
    } else if (a == "--reference") {
      if (!need(2))
        return false;
      o->has_reference = true;
      o->ref_src = argv[++i];
      o->ref_dst = argv[++i];
    } else if (a == "--orientation") {
      if (!need(1) || !parse_int(argv[++i], &o->orientation))
        return false;
      o->has_orientation = true;
    } else if (a == "--reverse") {
      o->reverse = true;
    } else if (a == "--no-trim") {
      o->trim = false;
    } else if (a == "--step") {
      if (!need(1) || !parse_float(argv[++i], &o->step))
        return false;
    } else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
      return false;
    } else {
      o->words.push_back(a);
    }
  }
  return true;
}

// A title as a C string literal.
std::string quoted(const char *s) {
  std::string out = "\"";
  // Walks unsigned bytes so that UTF-8 bytes from 0x80 up do not compare as negative, below 0x20;
  // they are copied unchanged. A null s gives an empty pair of quotes.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s ? s : ""); *p; ++p) {
    switch (*p) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    case '\f': out += "\\f"; break;
    default:
      if (*p < 0x20 || *p == 0x7f) {
        char b[8];
        // Three octal digits every time, so that a digit following in the title cannot be read as
        // part of the escape: byte 0x01 followed by '1' becomes \0011.
        std::snprintf(b, sizeof b, "\\%03o", *p);
        out += b;
      } else {
        out += static_cast<char>(*p);
      }
    }
  }
  return out + "\"";
}

// Gives an empty string, not null, for a missing node, attributes or title, so callers can print
// the result directly. Otherwise the pointer is the node's own string.
const char *title_of(const plexa_node *n) {
  return n && n->node_attributes && n->node_attributes->title ? n->node_attributes->title : "";
}

// Depth-first search: a node is compared first, then the contents of its subgraph, then its next
// sibling. With duplicate titles, a match nested in an earlier subgraph therefore wins over a
// later sibling. depth counts nesting, not list position; lists nested 64 deep or more are not
// searched.
plexa_node *find_in(plexa_node *list, const std::string &title, int depth) {
  for (plexa_node *n = list; n && depth < 64; n = n->next) {
    if (n->node_attributes && n->node_attributes->title && title == n->node_attributes->title)
      return n;
    if (n->graph_attributes)
      if (plexa_node *m = find_in(n->graph_attributes->node_list, title, depth + 1))
        return m;
  }
  return nullptr;
}

// The main node list takes precedence over the detached subgraphs when both hold the title.
plexa_node *find_node(plexa_context *ctx, const std::string &title) {
  if (plexa_node *n = find_in(ctx->node_list, title, 0))
    return n;
  return find_in(ctx->detached_subgraphs, title, 0);
}

plexa_node *require_node(plexa_context *ctx, const std::string &title) {
  plexa_node *n = find_node(ctx, title);
  if (!n)
    std::fprintf(stderr, "plexa-cli: no node titled %s\n", quoted(title.c_str()).c_str());
  return n;
}

// The record of src's adjacent edge to dst (either direction).
bool adjacent_record(plexa_node *src, plexa_node *dst, plexa_edge_data *out) {
  plexa_vedata_t_t *v = plexa_adjacent_edge_data(src, nullptr, 0);
  bool found = false;
  for (int i = 0; v && i < plexa_vedata_size(v) && !found; ++i) {
    const plexa_edge_data *d = plexa_vedata_get_ptr(v, i);
    if ((d->source_node == src && d->target_node == dst) ||
        (d->source_node == dst && d->target_node == src)) {
      *out = *d;
      found = true;
    }
  }
  plexa_vedata_delete(v);
  return found;
}

// words[0] is the subcommand, so exactly n + 1 words are required, and extra ones are refused. xs
// must have room for n floats.
bool point_args(const options &o, size_t n, float *xs) {
  if (o.words.size() != n + 1)
    return false;
  for (size_t i = 0; i < n; ++i)
    if (!parse_float(o.words[i + 1].c_str(), &xs[i]))
      return false;
  return true;
}

int usage() {
  std::fprintf(stderr, "%s\n", kUsage);
  return 2;
}

// Arguments are checked in full before the file is opened, so a usage error costs no load or
// layout. After that the order is fixed: open, load, lay out, then run the one block that matches
// cmd.
int run_query(int argc, char **argv) {
  if (!plexa_init(&argc, &argv)) {
    std::fprintf(stderr, "plexa-cli: the library failed to start\n");
    return 1;
  }
  options o;
  if (argc < 3 || !parse_options(argc, argv, 2, &o) || o.words.empty())
    return usage();
  const std::string cmd = o.words[0];
  float p[4] = {};
  const bool args_ok =
      (cmd == "node-at" || cmd == "edges-at" || cmd == "text-at") ? point_args(o, 2, p)
      : cmd == "nodes-in"                                          ? point_args(o, 4, p)
      : cmd == "adjacent"                                          ? o.words.size() == 2
      : cmd == "path"                                              ? o.words.size() == 3
                                                                   : false;
  if (!args_ok)
    return usage();

  const char *path = argv[1];
  plexa_cli_input in;
  if (!plexa_cli_open(&argc, &argv, path, &in))
    return 1;
  plexa_context *ctx = in.ctx;
  // Measured and laid out as plexa-cli render does (the viewer's label
  // measuring when the application is built), so that the answers are the
  // window's.
#ifdef PLEXA_CLI_WITH_APP
  plexa_cli_render_document doc(ctx, path);
#endif
  if (!plexa_load_buffer(ctx, path, in.data, static_cast<size_t>(in.size), 0)) {
    plexa_cli_print_messages(stdout);
    return 1;
  }
#ifdef PLEXA_CLI_WITH_APP
  doc.loaded();
#endif
  if (!plexa_layout(ctx)) {
    plexa_cli_print_messages(stdout);
    return 1;
  }
  // Taken from the context only after the layout has succeeded, as the default view is the size of
  // the drawn graph.
  float view[4] = {0, 0, static_cast<float>(ctx->graph_width),
                   static_cast<float>(ctx->graph_height)};
  if (o.has_view)
    std::memcpy(view, o.view, sizeof view);

  if (cmd == "node-at") {
    plexa_node *n = plexa_node_at_point(p[0], p[1], 0, o.zoom, o.mode, ctx);
    // Titles are printed in quotes, so a bare none cannot be confused with a node titled "none".
    std::printf("%s\n", n ? quoted(title_of(n)).c_str() : "none");
    return 0;
  }
  if (cmd == "nodes-in") {
    plexa_vnode_tp_t *v = plexa_nodes_in_rect(p[0], p[1], p[2], p[3], 0, o.zoom, o.mode, ctx);
    for (int i = 0; v && i < plexa_vnode_tp_size(v); ++i)
      std::printf("%s\n", quoted(title_of(plexa_vnode_tp_get(v, i))).c_str());
    plexa_vnode_tp_delete(v);
    return 0;
  }
  if (cmd == "edges-at") {
    plexa_vedata_t_t *v =
        plexa_edge_data_at_point(plexa_edges_at_point(p[0], p[1], 0, o.zoom, ctx), p[0], p[1],
                                 view[0], view[1], view[2], view[3], 0, o.zoom, ctx);
    if (!v || plexa_vedata_size(v) == 0)
      std::printf("none\n");
    for (int i = 0; v && i < plexa_vedata_size(v); ++i) {
      const plexa_edge_data *d = plexa_vedata_get_ptr(v, i);
      // Rounds tiny scores to plain zero, since -0.0004 would otherwise print as -0.000. The
      // follow title below still uses the unrounded sign, so that edge shows 0.000 yet names its
      // target.
      const double score = std::fabs(d->near_factor) < 0.0005f ? 0.0 : d->near_factor;
      std::printf("%s -> %s follow %s score %.3f\n", quoted(title_of(d->source_node)).c_str(),
                  quoted(title_of(d->target_node)).c_str(),
                  quoted(title_of(d->near_factor >= 0 ? d->source_node : d->target_node)).c_str(),
                  score);
    }
    plexa_vedata_delete(v);
    return 0;
  }
  if (cmd == "adjacent") {
    plexa_node *n = require_node(ctx, o.words[1]);
    if (!n)
      return 1;
    plexa_edge *reference = nullptr;
    if (o.has_reference) {
      plexa_node *s = require_node(ctx, o.ref_src);
      // The second title is looked up only if the first was found, so at most one error message
      // appears.
      plexa_node *t = s ? require_node(ctx, o.ref_dst) : nullptr;
      if (!s || !t)
        return 1;
      plexa_edge_data r{};
      if (adjacent_record(s, t, &r))
        reference = r.start_segment;
    }
    // An explicit --orientation wins, even when it is 0. Without one, a reference edge gives 0,
    // and otherwise the graph's own orientation is used. A --reference pair with no edge between
    // them leaves reference null and so takes the last case.
    const int orientation = o.has_orientation ? o.orientation
                            : reference       ? 0
                                              : plexa_graph_orientation(n, ctx);
    plexa_vedata_t_t *v = plexa_adjacent_edge_data(n, reference, orientation);
    const int count = v ? plexa_vedata_size(v) : 0;
    std::printf("%d edges\n", count);
    for (int i = 0; i < count; ++i) {
      const plexa_edge_data *d = plexa_vedata_get_ptr(v, i);
      int32_t ex = 0, ey = 0;
      plexa_edge_end_point(d, n, &ex, &ey);
      std::printf("%s %s -> %s start %d,%d mid %d,%d angles %.4f %.4f end %d,%d\n",
                  d->near_factor >= 0 ? "out" : "in", quoted(title_of(d->source_node)).c_str(),
                  quoted(title_of(d->target_node)).c_str(), d->start_x, d->start_y, d->mid_x,
                  d->mid_y, static_cast<double>(d->angle_start),
                  static_cast<double>(d->angle_mid), ex, ey);
    }
    plexa_vedata_delete(v);
    return 0;
  }
  if (cmd == "path") {
    plexa_node *s = require_node(ctx, o.words[1]);
    plexa_node *t = s ? require_node(ctx, o.words[2]) : nullptr;
    if (!s || !t)
      return 1;
    plexa_edge_data r{};
    if (!adjacent_record(s, t, &r)) {
      std::fprintf(stderr, "plexa-cli: no edge between %s and %s\n",
                   quoted(o.words[1].c_str()).c_str(), quoted(o.words[2].c_str()).c_str());
      return 1;
    }
    // The zoom passed here is fixed at 1, so --zoom has no effect on this subcommand, while --view
    // does.
    plexa_vector_float_t *pts = plexa_edge_transition_path(
        &r, o.reverse, o.trim, o.step, view[0], view[1], view[2], view[3], 0, 1.0f, ctx);
    // pts is a flat list of x, y pairs: six floats print three lines, from i = 0, 2 and 4. Testing
    // i + 1 keeps the second read in range.
    for (int i = 0; pts && i + 1 < plexa_vector_float_size(pts); i += 2)
      std::printf("%g %g\n", static_cast<double>(plexa_vector_float_get(pts, i)),
                  static_cast<double>(plexa_vector_float_get(pts, i + 1)));
    return 0;
  }
  // text-at
  const plexa_text_pick_result *r = plexa_text_at_point(p[0], p[1], 0, o.zoom, nullptr, ctx);
  // Reached only for text-at, as every other accepted subcommand has returned by now. A hit
  // without a node is reported as an edge label.
  if (!r) {
    std::printf("none\n");
  } else if (r->node) {
    std::printf("node %s index %d distance %g\n", quoted(title_of(r->node)).c_str(), r->index,
                static_cast<double>(r->distance));
  } else {
    // plexa_edge_chain_ends takes the edge pointer by address, so it is given a local copy and the
    // pick result, still read below, is left alone.
    plexa_edge *e = r->edge;
    plexa_node *a = nullptr, *b = nullptr;
    plexa_edge_chain_ends(&e, &a, &b);
    std::printf("edge %s -> %s index %d distance %g\n", quoted(title_of(a)).c_str(),
                quoted(title_of(b)).c_str(), r->index, static_cast<double>(r->distance));
  }
  return 0;
}

} // namespace

PLEXA_CLI_COMMAND("query", "query FILE SUBCOMMAND ... (see plexa-cli query)", run_query)
