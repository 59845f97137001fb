// Renderer tests: graphs loaded from GDL text and laid out as the viewer
// does (the viewer's user data on the context, its services), hand-made
// records for the cases a layout does not produce, and image surfaces with
// pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "document/user_data.h"
#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/driver.h"
#include "view/render/cairo_output.h"
#include "view/render/recording_output.h"
#include "view/render/render.h"
#include "view/render/render_view.h"

namespace render_test {

inline bool library_ready() {
  static const bool ready = plexa_init(nullptr, nullptr) == 1;
  return ready;
}

// A graph loaded from GDL text and laid out, with the viewer's user data.
struct graph {
  plexa_context *ctx = nullptr;
  std::unique_ptr<PlexaUserData> ud;
  bool ok = false;

  // with_user_data false: the library's own label measuring, as plexa-cli's
  // layout subcommand has it (the colour table is filled all the same).
  explicit graph(const std::string &text, bool with_user_data = true) {
    if (!library_ready())
      return;
    ctx = plexa_context_create();
    ud = std::make_unique<PlexaUserData>(PlexaTextSettings(), "/nonexistent");
    if (with_user_data)
      ctx->user_data = ud.get();
    if (!plexa_load_buffer(ctx, "test.gdl", text.data(), text.size(), 0))
      return;
    ud->fillFromContext(ctx);
    ok = plexa_layout(ctx) != 0;
  }
  ~graph() {
    if (ctx) {
      ctx->user_data = nullptr;
      plexa_context_destroy(ctx);
    }
  }
  graph(const graph &) = delete;
  graph &operator=(const graph &) = delete;

  plexa_node *node(const char *title) const {
    for (plexa_node *n = ctx->node_list; n; n = n->next)
      if (n->node_attributes && n->node_attributes->title &&
          !std::strcmp(n->node_attributes->title, title))
        return n;
    for (plexa_graph_attrib *g = ctx->graph_records; g; g = g->next_record)
      for (plexa_node *n = g->node_list; n; n = n->next)
        if (n->node_attributes && n->node_attributes->title &&
            !std::strcmp(n->node_attributes->title, title))
          return n;
    return nullptr;
  }
};

// A state drawing into a recording output with the graph's colours.
struct recorded {
  recording_output out;
  render_state st;
  explicit recorded(const graph *g = nullptr, const render_policy &policy = render_policy()) {
    render_state_init(st, policy);
    st.out = &out;
    if (g && g->ud)
      st.colors = g->ud->color;
    clip_left(st) = clip_top(st) = -100000;
    clip_right(st) = clip_bottom(st) = 100000;
  }
};

// An ARGB32 image the graph is drawn on through the view's drawing entry.
struct image {
  cairo_surface_t *surface;
  int width, height;
  image(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), width(w), height(h) {}
  ~image() { cairo_surface_destroy(surface); }
  image(const image &) = delete;
  image &operator=(const image &) = delete;

  // Draws the graph in display mode 1 at the scale, origin (0, 0).
  void draw(const graph &g, float scale, const float *shadow = nullptr) {
    cairo_t *cr = cairo_create(surface);
    render_view_fields v;
    v.ctx = g.ctx;
    v.display_mode = 1;
    v.scale = scale;
    v.bounds_width = width;
    v.bounds_height = height;
    v.colors = g.ud->color;
    v.shadow_rgba = shadow;
    render_state st;
    render_state_init(st);
    render_rect r{0, 0, (double)width, (double)height};
    render_view_draw(st, cr, v, &r, 1);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  // The pixel at (x, y) as 0xRRGGBB (opaque images).
  unsigned rgb(int x, int y) const {
    const unsigned char *d = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    uint32_t p = *reinterpret_cast<const uint32_t *>(d + (size_t)y * stride + 4 * (size_t)x);
    return p & 0xffffff;
  }
  unsigned alpha(int x, int y) const {
    const unsigned char *d = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    return *reinterpret_cast<const uint32_t *>(d + (size_t)y * stride + 4 * (size_t)x) >> 24;
  }
  void write(const char *path) const { cairo_surface_write_to_png(surface, path); }
};

// Hand-made records for the renderer's unit tables.
struct records {
  std::unique_ptr<plexa_context> ctx = std::make_unique<plexa_context>();
  plexa_graph_attrib graph{};
  std::deque<plexa_node> nodes;
  std::deque<plexa_node_attrib> attrs;
  std::deque<plexa_graph_attrib> graphs;
  std::deque<plexa_edge> edges;
  std::deque<plexa_adjacency_edge> cells;
  float colors[256][4] = {};

  records() {
    ctx->graph_color = PLEXA_WHITE;
    ctx->arrow_mode = 1;
    ctx->top_graph = &graph;
    for (int i = 0; i < 32; i++) {
      colors[i][0] = plexa_named_color_red[i] / 255.0f;
      colors[i][1] = plexa_named_color_green[i] / 255.0f;
      colors[i][2] = plexa_named_color_blue[i] / 255.0f;
      colors[i][3] = 1;
      ctx->palette[i] = plexa_color_rgb(plexa_named_color_red[i], plexa_named_color_green[i],
                                        plexa_named_color_blue[i]);
    }
  }
  plexa_node *node(int x, int y, int w, int h, int kind = PLEXA_SHAPE_BOX) {
    nodes.emplace_back();
    plexa_node *n = &nodes.back();
    attrs.emplace_back();
    plexa_node_attrib *a = &attrs.back();
    a->decoration = -1;
    a->shrink = a->stretch = 1;
    n->node_attributes = a;
    n->x_loc = x;
    n->y_loc = y;
    n->width = w;
    n->height = h;
    n->shape.kind = (uint16_t)kind;
    n->shape.roundness = 0;
    n->border_width = 1;
    n->color = PLEXA_WHITE;
    n->border_color = n->text_color = PLEXA_BLACK;
    return n;
  }
  plexa_graph_attrib *subgraph(plexa_node *summary, int state, int x, int y, int w, int h) {
    graphs.emplace_back();
    plexa_graph_attrib *g = &graphs.back();
    g->state = (unsigned)state;
    g->box_x = x;
    g->box_y = y;
    g->box_width = w;
    g->box_height = h;
    g->decoration = -1;
    summary->graph_attributes = g;
    return g;
  }
  plexa_edge *edge(plexa_node *a, plexa_node *b, int x0, int y0, int x1, int y1) {
    edges.emplace_back();
    plexa_edge *e = &edges.back();
    e->start = a;
    e->end = b;
    e->start_x_loc = e->bend_top_x_loc = x0;
    e->start_y_loc = e->bend_top_y_loc = y0;
    e->end_x_loc = e->bend_bot_x_loc = x1;
    e->end_y_loc = e->bend_bot_y_loc = y1;
    e->thickness = 1;
    e->color = PLEXA_BLACK;
    e->label_color = PLEXA_BLACK;
    e->arrow_color[0] = e->arrow_color[1] = PLEXA_BLACK;
    e->edge_type = 'U';
    e->is_invisible = PLEXA_EDGE_PLACED;
    e->spline_data_idx = -1;
    cells.push_back({e, a->succ});
    a->succ = &cells.back();
    cells.push_back({e, b->pred});
    b->pred = &cells.back();
    return e;
  }
  // Links nodes into a list through next.
  static plexa_node *list(std::initializer_list<plexa_node *> ns) {
    plexa_node *prev = nullptr, *first = nullptr;
    for (plexa_node *n : ns) {
      n->next = nullptr;
      if (prev)
        prev->next = n;
      else
        first = n;
      prev = n;
    }
    return first;
  }
};

// The recording state on hand-made records.
struct on_records {
  records r;
  recording_output out;
  render_state st;
  explicit on_records(const render_policy &policy = render_policy()) {
    render_state_init(st, policy);
    st.out = &out;
    st.colors = r.colors;
    clip_left(st) = clip_top(st) = -100000;
    clip_right(st) = clip_bottom(st) = 100000;
  }
};

} // namespace render_test
