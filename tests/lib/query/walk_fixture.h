// Hand-made edge chains for the walk tests: nodes and pieces owned by the
// fixture, a recording sink that writes every event as a line of text.
#pragma once

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gdl/context.h"
#include "query/edge_walk.h"

namespace walk_test {

struct recorder : plexa_edge_walk_sink {
  std::vector<std::string> events;
  static std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  void add(const std::string &s) { events.push_back(s); }
  void begin_path() override { add("begin"); }
  void move_to(float x, float y) override { add("move " + num(x) + " " + num(y)); }
  void line_to(float x, float y) override { add("line " + num(x) + " " + num(y)); }
  void curve_to(float a, float b, float c, float d, float x, float y) override {
    add("curve " + num(a) + " " + num(b) + " " + num(c) + " " + num(d) + " " + num(x) + " " +
        num(y));
  }
  void stroke() override { add("stroke"); }
  void stroke_color(plexa_color c) override { add("color " + std::to_string(c)); }
  void pen(float w, float set) override { add("pen " + num(w) + " " + num(set)); }
  void dash(const float *l, int n, float phase) override {
    std::string s = "dash " + std::to_string(n);
    for (int i = 0; i < n; i++)
      s += " " + num(l[i]);
    if (n)
      s += " phase " + num(phase);
    add(s);
  }
  void arrowhead(int which, int style, plexa_color c, const float *xs, const float *ys) override {
    add("arrow " + std::to_string(which) + " style " + std::to_string(style) + " color " +
        std::to_string(c) + " " + num(xs[0]) + "," + num(ys[0]) + " " + num(xs[1]) + "," +
        num(ys[1]) + " " + num(xs[2]) + "," + num(ys[2]));
  }
  void label_box(const plexa_edge *, float x, float y, float w, float h) override {
    add("labelbox " + num(x) + " " + num(y) + " " + num(w) + " " + num(h));
  }
  int count(const std::string &prefix) const {
    int n = 0;
    for (auto &e : events)
      n += e.rfind(prefix, 0) == 0;
    return n;
  }
  std::string first(const std::string &prefix) const {
    for (auto &e : events)
      if (e.rfind(prefix, 0) == 0)
        return e;
    return "";
  }
  std::vector<std::string> all(const std::string &prefix) const {
    std::vector<std::string> out;
    for (auto &e : events)
      if (e.rfind(prefix, 0) == 0)
        out.push_back(e);
    return out;
  }
};

struct chain_fixture {
  std::unique_ptr<plexa_context> ctx = std::make_unique<plexa_context>();
  plexa_graph_attrib graph{};
  std::deque<plexa_node> nodes;
  std::deque<plexa_edge> edges;
  std::deque<plexa_adjacency_edge> cells;
  plexa_edge_walk walk;

  chain_fixture() {
    ctx->arrow_mode = 1;
    plexa_walk_rule rule;
    plexa_walk_reset(&walk, rule);
    plexa_walk_set_box(&walk, -1000, -1000, 1000, 1000);
  }
  plexa_node *node(int x, int y, bool dummy = false) {
    nodes.emplace_back();
    plexa_node *n = &nodes.back();
    n->x_loc = x;
    n->y_loc = y;
    n->width = dummy ? 0 : 20;
    n->height = dummy ? 0 : 20;
    n->dummy_node = dummy ? 1 : 0;
    return n;
  }
  // A piece from a to b along the given points (start, optional bends, end).
  plexa_edge *piece(plexa_node *a, plexa_node *b, std::vector<std::pair<int, int>> pts) {
    edges.emplace_back();
    plexa_edge *e = &edges.back();
    e->start = a;
    e->end = b;
    e->start_x_loc = pts.front().first;
    e->start_y_loc = pts.front().second;
    e->end_x_loc = pts.back().first;
    e->end_y_loc = pts.back().second;
    e->bend_top_x_loc = e->start_x_loc;
    e->bend_top_y_loc = e->start_y_loc;
    e->bend_bot_x_loc = e->end_x_loc;
    e->bend_bot_y_loc = e->end_y_loc;
    if (pts.size() > 2) {
      e->bend_top_x_loc = pts[1].first;
      e->bend_top_y_loc = pts[1].second;
      e->top_bended = 1;
    }
    if (pts.size() > 3) {
      e->bend_bot_x_loc = pts[2].first;
      e->bend_bot_y_loc = pts[2].second;
      e->bot_bended = 1;
    }
    e->thickness = 1;
    e->color = 31;
    e->edge_type = 'U';
    e->is_invisible = PLEXA_EDGE_PLACED;
    e->arrow_color[0] = e->arrow_color[1] = 31;
    e->spline_data_idx = -1;
    if (b->dummy_node)
      b->succ_right = nullptr; // set by the next piece
    if (a->dummy_node)
      a->succ_right = e;
    cells.push_back({e, a->succ});
    a->succ = &cells.back();
    cells.push_back({e, b->pred});
    b->pred = &cells.back();
    return e;
  }
};

} // namespace walk_test
