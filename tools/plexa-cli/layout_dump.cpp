// Canonical dumps of a layout (see layout_dump.h).
#include "layout_dump.h"

#include <cstdio>
#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "gdl/context.h"
#include "layout/driver.h"

namespace {

// Turns the layout state held in a plexa_context into text: a per-stage dump of the graph being
// laid out, a dump of the finished result, and JSON of nodes and edges. The three entry points
// first clear the remembered node places, then build a std::string piece by piece through add and
// return it. Nodes are named by plexa_cli_node_name, which falls back on a table of list places
// when a node has no title. That table is one static object shared by all calls, rebuilt when the
// context's lists look different. The context itself is only read.
void add(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));

void add(std::string &out, const char *format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0)
    return;
  // vsnprintf returns the full length without the terminator, so 511 still fits in buf while 512
  // takes the heap path below.
  if (static_cast<size_t>(n) < sizeof buf) {
    out += buf;
    return;
  }
  // One byte more than n, for the terminator that vsnprintf writes; the resize below drops it
  // again. The arguments need a second va_start because the first pass has used them up.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  out += big;
}

// Texts in dumps: quoted, control bytes escaped, so that a dump line is one line.
std::string quoted(const char *text, char quote) {
  std::string out(1, quote);
  // Read as unsigned so that bytes from 0x80 up, such as UTF-8 sequences, don't compare below 0x20
  // and pass through unchanged. A tab becomes \x09, and a null text gives just the two quotes.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p; p++) {
    if (*p == static_cast<unsigned char>(quote) || *p == '\\') {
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
  return out + quote;
}

// Null for a node without graph attributes, that is, one that is no subgraph; callers then leave
// the word out.
const char *state_name(const plexa_node *n) {
  if (!n->graph_attributes)
    return nullptr;
  switch (n->graph_attributes->state) {
  case PLEXA_SUBGRAPH_UNFOLDED: return "unfolded";
  case PLEXA_SUBGRAPH_BOXED: return "boxed";
  case PLEXA_SUBGRAPH_FOLDED: return "folded";
  case PLEXA_SUBGRAPH_WRAPPED: return "wrapped";
  case PLEXA_SUBGRAPH_CLUSTERED: return "clustered";
  default: return "state?";
  }
}

const char *stage_name(int stage) {
  switch (stage) {
  case PLEXA_STAGE_FOLD: return "fold";
  case PLEXA_STAGE_VISIBLE: return "visible";
  case PLEXA_STAGE_LEVELS: return "levels";
  case PLEXA_STAGE_CROSSINGS: return "crossings";
  case PLEXA_STAGE_COORDS: return "coords";
  case PLEXA_STAGE_EDGES: return "edges";
  case PLEXA_STAGE_FULL: return "full";
  default: return "pass";
  }
}

// Label and dummy nodes are the ones an edge chain passes through, so json_edges_from uses this
// test to decide whether to go on.
bool is_layout_time(const plexa_node *n) { return n->label_node || n->dummy_node; }

// Fields are printed only from the stage named in each test onwards, and flags only when set, so a
// dump of an early stage shows no depth, position or coordinates. A level of -1 is left out at any
// stage.
void node_line(std::string &out, plexa_context *ctx, plexa_node *n, int stage) {
  add(out, "  %s", plexa_cli_node_name(ctx, n).c_str());
  if (const char *s = state_name(n))
    add(out, " %s", s);
  if (stage >= PLEXA_STAGE_LEVELS)
    add(out, " depth %d", n->depth);
  if (n->level != -1)
    add(out, " level %d", n->level);
  if (n->anchor_dummy)
    out += " anchor";
  if (n->bent_near_node)
    out += " bent";
  if (n->cluster_end)
    out += " cluster-end";
  if (n->label_node && n->node_attributes && n->node_attributes->label)
    add(out, " label %s", quoted(n->node_attributes->label, '"').c_str());
  if (is_layout_time(n) && n->root)
    add(out, " in %s", plexa_cli_node_name(ctx, n->root).c_str());
  if (stage >= PLEXA_STAGE_CROSSINGS)
    add(out, " position %d", n->position);
  if (stage >= PLEXA_STAGE_COORDS)
    add(out, " at %d,%d size %dx%d", n->x_loc, n->y_loc, n->width, n->height);
  out += '\n';
}

// Attributes equal to the value tested for here (class 1, priority 1, thickness 2, black and so
// on) are left out, so a plain edge is just its two ends and its type. Changing one of these
// values changes the dump of every edge that has it.
void edge_line(std::string &out, plexa_context *ctx, const plexa_edge *e, int stage) {
  add(out, "  %s -> %s %c", plexa_cli_node_name(ctx, e->start).c_str(),
      plexa_cli_node_name(ctx, e->end).c_str(), e->edge_type ? e->edge_type : '?');
  if (e->edge_class != 1)
    add(out, " class %d", e->edge_class);
  if (e->priority != 1)
    add(out, " priority %d", e->priority);
  if (e->anchor)
    add(out, " anchor %d", e->anchor);
  if (e->label)
    add(out, " label %s", quoted(e->label, '"').c_str());
  if (e->thickness != 2)
    add(out, " thickness %d", e->thickness);
  if (e->color != PLEXA_BLACK) {
    if (plexa_color_is_literal(e->color))
      add(out, " color #%02x%02x%02x", plexa_color_red(e->color), plexa_color_green(e->color),
          plexa_color_blue(e->color));
    else
      add(out, " color %d", e->color);
  }
  // Index 1 is printed before index 0, and a value that is not positive shows as 0: arrow_style
  // {-1, 3} gives "arrows 3/0".
  if (e->arrow_style[0] > 0 || e->arrow_style[1] > 0)
    add(out, " arrows %d/%d", e->arrow_style[1] > 0 ? e->arrow_style[1] : 0,
        e->arrow_style[0] > 0 ? e->arrow_style[0] : 0);
  if (stage >= PLEXA_STAGE_EDGES)
    add(out, " points %d,%d %d,%d %d,%d %d,%d", e->start_x_loc, e->start_y_loc, e->bend_top_x_loc,
        e->bend_top_y_loc, e->bend_bot_x_loc, e->bend_bot_y_loc, e->end_x_loc, e->end_y_loc);
  out += '\n';
}

const char *side_name(int side) { return side == 1 ? "left" : side == 2 ? "right" : "free"; }

// Writes nothing when neither neighbour is set, which lets the caller tell from an empty string
// that no heading is needed.
void connection_lines(std::string &out, plexa_context *ctx, plexa_node *n) {
  const plexa_connection *k = n->connection;
  if (!k || (!k->left_node && !k->right_node))
    return;
  add(out, "  %s:", plexa_cli_node_name(ctx, n).c_str());
  if (k->left_node)
    add(out, " %s (%s)", plexa_cli_node_name(ctx, k->left_node).c_str(), side_name(k->left_side));
  if (k->right_node)
    add(out, " %s (%s)", plexa_cli_node_name(ctx, k->right_node).c_str(), side_name(k->right_side));
  out += '\n';
}

// Calls f on the nodes in level order once levels exist, else list by list. The edges and
// connections sections therefore change their order between stages even when the edges themselves
// do not.
template <typename F> void each_graph_node(plexa_context *ctx, int stage, F f) {
  if (stage >= PLEXA_STAGE_LEVELS && ctx->levels) {
    for (int l = 0; l <= ctx->last_level; l++)
      for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
        f(c->node);
    return;
  }
  // The same list order as the node sections of the dump: graph nodes, label nodes, dummy nodes.
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next)
      f(n);
}

void dump_list(std::string &out, plexa_context *ctx, const char *what, plexa_node *first,
               int stage) {
  if (!first)
    return;
  add(out, "%s:\n", what);
  for (plexa_node *n = first; n; n = n->next)
    node_line(out, ctx, n, stage);
}

// Edge chains for the JSON output: from a drawn node along successor edges
// through dummy and label nodes to the next drawn node.
void json_number_pair(std::string &out, int x, int y, bool &first) {
  add(out, "%s[%d,%d]", first ? "" : ",", x, y);
  first = false;
}

std::string json_string(const char *text) { return quoted(text ? text : "", '"'); }

// A node's id in the JSON output: its title, or its dump name when it has
// none.
std::string json_id(const plexa_context *ctx, const plexa_node *n) {
  if (n && n->node_attributes && n->node_attributes->title && n->node_attributes->title[0])
    return json_string(n->node_attributes->title);
  return json_string(plexa_cli_node_name(ctx, n).c_str());
}

// Writes one JSON edge for each successor edge of n, joining the segments up to the next drawn
// node. first_edge is shared by all calls for one array, so a comma goes before every edge but the
// first.
void json_edges_from(std::string &out, plexa_context *ctx, plexa_node *n, bool &first_edge) {
  for (plexa_adjacency_edge *c = n->succ; c; c = c->next) {
    // One chain: its segments in layout order.
    std::vector<const plexa_edge *> segments;
    const plexa_edge *e = c->edge;
    // A chain is at most as long as there are nodes; the bound only guards
    // against a broken one.
    while (e && segments.size() < (1u << 22)) {
      segments.push_back(e);
      const plexa_node *t = e->end;
      // The chain ends at a drawn node, or at a layout-time node with no successor. Otherwise it
      // goes on along the first successor edge only.
      if (!is_layout_time(t) || !t->succ)
        break;
      e = t->succ->edge;
    }
    const int count = static_cast<int>(segments.size());
    const plexa_node *src = segments[0]->start, *dst = segments[count - 1]->end;
    // The type of the first segment decides for the whole chain. For 'R' both the end names and
    // the order of the points are turned round, so the two have to change together.
    bool reversed = segments[0]->edge_type == 'R';
    if (reversed) {
      const plexa_node *x = src;
      src = dst;
      dst = x;
    }
    add(out, "%s{\"src\":%s,\"dst\":%s,\"points\":[", first_edge ? "" : ",",
        json_id(ctx, src).c_str(), json_id(ctx, dst).c_str());
    first_edge = false;
    // Points in drawing order, without repeats.
    std::vector<int> xs, ys;
    for (int i = 0; i < count; i++) {
      const plexa_edge *s = segments[i];
      int px[4] = {s->start_x_loc, s->bend_top_x_loc, s->bend_bot_x_loc, s->end_x_loc};
      int py[4] = {s->start_y_loc, s->bend_top_y_loc, s->bend_bot_y_loc, s->end_y_loc};
      // Only neighbouring repeats are dropped. A segment with start and top bend at 10,20 and
      // bottom bend and end at 10,60 gives two points, and a next segment starting at 10,60 adds
      // no third copy of the joint.
      for (int j = 0; j < 4; j++)
        if (xs.empty() || xs.back() != px[j] || ys.back() != py[j]) {
          xs.push_back(px[j]);
          ys.push_back(py[j]);
        }
    }
    bool first_point = true;
    const int np = static_cast<int>(xs.size());
    for (int i = 0; i < np; i++) {
      // With three points and reversed set, i = 0, 1, 2 reads k = 2, 1, 0.
      int k = reversed ? np - 1 - i : i;
      json_number_pair(out, xs[k], ys[k], first_point);
    }
    out += "]}";
  }
}

// Nodes and edges grow in separate strings because one walk finds both while the JSON keeps them
// in separate arrays. The flags go by reference so that commas stay right across the recursion.
void json_nodes_and_edges(std::string &nodes, std::string &edges, plexa_context *ctx,
                          plexa_node *list, plexa_node *dummies, bool &first_node,
                          bool &first_edge) {
  for (plexa_node *n = list; n; n = n->next) {
    const plexa_graph_attrib *g = n->graph_attributes;
    // Boxed and clustered subgraphs are given by their box, other nodes by their own place and
    // size.
    bool boxed = g && (g->state == PLEXA_SUBGRAPH_BOXED || g->state == PLEXA_SUBGRAPH_CLUSTERED);
    int x = boxed ? g->box_x : n->x_loc, y = boxed ? g->box_y : n->y_loc;
    int w = boxed ? g->box_width : n->width, h = boxed ? g->box_height : n->height;
    // x and y are the top-left values plus half the size, in integer division: x 10 and w 25 give
    // a centre of 22.
    add(nodes, "%s{\"id\":%s,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d}", first_node ? "" : ",",
        json_id(ctx, n).c_str(), x + w / 2, y + h / 2, w, h);
    first_node = false;
    json_edges_from(edges, ctx, n, first_edge);
    // The members of a boxed subgraph follow the box itself in the same flat array. A clustered
    // subgraph gets its box but no descent here.
    if (g && g->state == PLEXA_SUBGRAPH_BOXED)
      json_nodes_and_edges(nodes, edges, ctx, g->node_list, g->saved_dummy_nodes, first_node,
                           first_edge);
  }
  (void)dummies;
}

} // namespace

namespace {

// The places of layout-time nodes in their lists, built once per state of the
// lists (a dump names every node, and a walk per name would be quadratic).
// Only looked up, never iterated, so its order reaches no output. An open
// addressing table: a dump of a large layout looks up millions of dummies,
// and one probe into a flat array costs one cache miss where a node-based
// map costs several.
struct layout_node_places {
  // A null node marks an empty slot, which is where a probe stops.
  struct slot {
    const plexa_node *node;
    int place; // 1-based place in its list
    int list;  // 0 layout nodes, 1 dummy nodes
  };

  // The state the table was built for. A null ctx means the table must not be used, whatever the
  // other fields hold.
  const plexa_context *ctx = nullptr;
  const plexa_node *heads[2] = {nullptr, nullptr};
  const plexa_node *tails[2] = {nullptr, nullptr};
  int counts[2] = {-1, -1};
  std::vector<slot> table;
  size_t mask = 0;

  // A cheap comparison instead of a walk through the lists. It can't see a change that keeps both
  // ends and the count, such as two inner nodes swapped, so callers reset the names whenever the
  // lists may have changed.
  bool current(const plexa_context *c) const {
    return c == ctx && heads[0] == c->layout_nodes && heads[1] == c->dummy_nodes &&
           tails[0] == c->layout_nodes_tail && tails[1] == c->dummy_nodes_tail &&
           counts[0] == c->layout_node_count && counts[1] == c->dummy_node_count;
  }

  // Mixes the high bits into the low ones, since the mask keeps only low bits and those of aligned
  // addresses are mostly equal.
  static size_t hash(const plexa_node *n) {
    uint64_t k = reinterpret_cast<uintptr_t>(n);
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<size_t>(k);
  }

  void build(const plexa_context *c) {
    ctx = c;
    heads[0] = c->layout_nodes;
    heads[1] = c->dummy_nodes;
    tails[0] = c->layout_nodes_tail;
    tails[1] = c->dummy_nodes_tail;
    counts[0] = c->layout_node_count;
    counts[1] = c->dummy_node_count;
    size_t total = 0;
    for (int list = 0; list < 2; list++)
      for (const plexa_node *n = heads[list]; n; n = n->next)
        total++;
    // A power of two, so that the mask can replace a remainder, and at least twice the number of
    // nodes. 20 nodes give 16, 32, then 64 slots. The free slots this leaves are what ends the
    // probing loops here and in find.
    size_t size = 16;
    while (size < 2 * total)
      size *= 2;
    table.assign(size, slot{nullptr, 0, 0});
    mask = size - 1;
    for (int list = 0; list < 2; list++) {
      int i = 1;
      for (const plexa_node *n = heads[list]; n; n = n->next, i++) {
        size_t at = hash(n) & mask;
        while (table[at].node && table[at].node != n)
          at = (at + 1) & mask;
        // A node found in both lists keeps its place among the layout nodes, as list 0 is entered
        // first.
        if (!table[at].node) // the first place counts, as before
          table[at] = slot{n, i, list};
      }
    }
  }

  // Follows the same probe order as build, so an empty slot proves that the node was not entered.
  const slot *find(const plexa_node *n) const {
    if (table.empty())
      return nullptr;
    for (size_t at = hash(n) & mask;; at = (at + 1) & mask) {
      if (table[at].node == n)
        return &table[at];
      if (!table[at].node)
        return nullptr;
    }
  }
};

layout_node_places &places() {
  static layout_node_places p;
  return p;
}

} // namespace

// Clearing ctx is enough: current then fails for a real context and the next name that needs a
// place rebuilds the table.
void plexa_cli_names_reset() { places().ctx = nullptr; }

// A title is tried before the table, so naming titled nodes never triggers a build. For example,
// the third node of the dummy list without a title is "dummy#3".
std::string plexa_cli_node_name(const plexa_context *ctx, const plexa_node *node) {
  if (!node)
    return "-";
  if (node->node_attributes && node->node_attributes->title && node->node_attributes->title[0])
    return quoted(node->node_attributes->title, '\'');
  layout_node_places &p = places();
  if (!p.current(ctx))
    p.build(ctx);
  static const char *const kinds[2] = {"label#", "dummy#"};
  if (const layout_node_places::slot *s = p.find(node))
    return kinds[s->list] + std::to_string(s->place);
  // For nodes in neither list; these names carry no number, so several nodes can share one.
  return node->label_node ? "label" : node->dummy_node ? "dummy" : "node";
}

std::string plexa_cli_dump_graph(plexa_context *ctx, int stage, const plexa_node *summary) {
  plexa_cli_names_reset();
  std::string out;
  const plexa_graph_attrib *g = ctx->top_graph;
  add(out, "== graph %s (%s)\n", summary ? plexa_cli_node_name(ctx, summary).c_str() : "top",
      stage_name(stage));
  add(out, "algorithm %d orientation %d", g->layoutalgorithm, g->orientation);
  if (g->nodes_located)
    out += " located";
  if (stage >= PLEXA_STAGE_LEVELS)
    add(out, " last_level %d", ctx->last_level);
  out += '\n';
  dump_list(out, ctx, "nodes", ctx->node_list, stage);
  dump_list(out, ctx, "label nodes", ctx->layout_nodes, stage);
  dump_list(out, ctx, "dummy nodes", ctx->dummy_nodes, stage);
  // last_level is itself a level, hence the inclusive loops here.
  if (stage >= PLEXA_STAGE_LEVELS && ctx->levels) {
    out += "levels:\n";
    for (int l = 0; l <= ctx->last_level; l++) {
      add(out, "  %d:", l);
      for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
        add(out, " %s", plexa_cli_node_name(ctx, c->node).c_str());
      out += '\n';
    }
    out += "leaders:\n";
    for (int l = 0; l <= ctx->last_level; l++) {
      add(out, "  %d:", l);
      for (plexa_node_list *c = ctx->levels[l].leaders; c; c = c->next)
        add(out, " %s", plexa_cli_node_name(ctx, c->node).c_str());
      out += '\n';
    }
  }
  out += "edges:\n";
  each_graph_node(ctx, stage, [&](plexa_node *n) {
    for (plexa_adjacency_edge *c = n->succ; c; c = c->next)
      edge_line(out, ctx, c->edge, stage);
  });
  // Collected apart so that the heading appears only when at least one node has a connection.
  std::string near;
  each_graph_node(ctx, stage, [&](plexa_node *n) { connection_lines(near, ctx, n); });
  if (!near.empty())
    out += "connections:\n" + near;
  return out;
}

std::string plexa_cli_dump_result(plexa_context *ctx, int stage) {
  plexa_cli_names_reset();
  std::string out = "== result\n";
  if (ctx->focus_subgraph)
    add(out, "focus %s\n", plexa_cli_node_name(ctx, ctx->focus_subgraph).c_str());
  // A lambda can't refer to itself by name, so it receives itself as self for the descent into
  // subgraphs.
  auto dump_nodes = [&](const char *what, plexa_node *first, int indent, auto &self) -> void {
    if (!first)
      return;
    // "%*s" with an empty string prints indent spaces. At indent 0 nodes start in column 2, a
    // nested "live:" in column 4 and its nodes in column 6.
    add(out, "%*s%s:\n", indent, "", what);
    for (plexa_node *n = first; n; n = n->next) {
      add(out, "%*s  %s", indent, "", plexa_cli_node_name(ctx, n).c_str());
      if (const char *s = state_name(n))
        add(out, " %s", s);
      if (n->graph_attributes && n->graph_attributes->region)
        out += " region";
      if (stage >= PLEXA_STAGE_COORDS)
        add(out, " at %d,%d size %dx%d", n->x_loc, n->y_loc, n->width, n->height);
      const plexa_graph_attrib *g = n->graph_attributes;
      if (g && stage >= PLEXA_STAGE_COORDS &&
          (g->state == PLEXA_SUBGRAPH_BOXED || g->state == PLEXA_SUBGRAPH_CLUSTERED))
        add(out, " box %d,%d size %dx%d", g->box_x, g->box_y, g->box_width, g->box_height);
      if (stage >= PLEXA_STAGE_FULL)
        add(out, " visible %d%d", n->visible_edge, n->visible_fold);
      out += '\n';
      if (g && g->node_list)
        self("live", g->node_list, indent + 4, self);
      // Hidden nodes are only named on one line, without descending into them, unlike the live
      // list above.
      if (g && g->hidden_nodes) {
        add(out, "%*s    hidden:", indent, "");
        for (plexa_node *h = g->hidden_nodes; h; h = h->next)
          add(out, " %s", plexa_cli_node_name(ctx, h).c_str());
        out += '\n';
      }
    }
  };
  dump_nodes("nodes", ctx->node_list, 0, dump_nodes);
  if (ctx->hidden_nodes) {
    out += "hidden:";
    for (plexa_node *h = ctx->hidden_nodes; h; h = h->next)
      add(out, " %s", plexa_cli_node_name(ctx, h).c_str());
    out += '\n';
  }
  dump_nodes("detached", ctx->detached_subgraphs, 0, dump_nodes);
  return out;
}

std::string plexa_cli_layout_json(plexa_context *ctx) {
  plexa_cli_names_reset();
  std::string nodes, edges;
  bool first_node = true, first_edge = true;
  json_nodes_and_edges(nodes, edges, ctx, ctx->node_list, ctx->dummy_nodes, first_node,
                       first_edge);
  return "{\"nodes\":[" + nodes + "],\"edges\":[" + edges + "]}\n";
}
