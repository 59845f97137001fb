// Drawing speed of the relayout wire frame: a graph of 15,000 nodes with
// given locations (every shape kind) laid out once, its previous places made
// up by a fixed shift, drawn through the view's drawing entry in anim_mode 1
// on a 1920 x 1080 image surface at progress 0.5.
//
// Cases:
//   full      the whole graph fitted into the frame (every node outlined)
//   zoomed    scale 1, the frame in the middle of the graph (most nodes
//             skipped by the clip test)
// Counter: fps (frames per second).

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>

#include "document/user_data.h"
#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/driver.h"
#include "view/render/render_view.h"

namespace {

struct laid_out {
  plexa_context *ctx = nullptr;
  std::unique_ptr<PlexaUserData> ud;
  bool ok = false;
};

laid_out &graph() {
  static laid_out *g = [] {
    auto *l = new laid_out;
    plexa_init(nullptr, nullptr);
    const int columns = 150, rows = 100;
    const char *shapes[] = {"box",     "rhomb",    "ellipse",   "hexagon",        "triangle",
                            "trapeze", "uptrapeze", "circle", "lparallelogram", "rparallelogram"};
    std::string t = "graph: { title: \"wire\"\n";
    for (int i = 0; i < columns * rows; i++)
      t += "node: { title: \"n" + std::to_string(i) + "\" loc: { x: " +
           std::to_string((i % columns) * 140 + 10) + " y: " + std::to_string((i / columns) * 90 + 10) +
           " } width: 80 height: 40 shape: " + shapes[i % 10] + " }\n";
    t += "}\n";
    l->ctx = plexa_context_create();
    l->ud = std::make_unique<PlexaUserData>(PlexaTextSettings(), "/nonexistent");
    l->ctx->user_data = l->ud.get();
    if (!plexa_load_buffer(l->ctx, "bench.gdl", t.data(), t.size(), 0))
      return l;
    l->ud->fillFromContext(l->ctx);
    l->ok = plexa_layout(l->ctx) != 0;
    for (plexa_node *n = l->ctx->node_list; n; n = n->next) {
      n->old_x_loc = n->x_loc / 2 + 37;
      n->old_y_loc = n->y_loc / 2 + 11;
      n->old_width = n->width;
      n->old_height = n->height;
    }
    l->ctx->previous_graph_width = l->ctx->graph_width;
    l->ctx->previous_graph_height = l->ctx->graph_height;
    return l;
  }();
  return *g;
}

void BM_WireFrame(benchmark::State &state) {
  laid_out &g = graph();
  if (!g.ok) {
    state.SkipWithError("the graph did not load or lay out");
    return;
  }
  const int W = 1920, H = 1080;
  const double gw = g.ctx->graph_width + 1, gh = g.ctx->graph_height + 1;
  const bool full = state.range(0) == 0;
  const float scale = full ? (float)std::min(W / gw, H / gh) : 1.0f;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  cairo_t *cr = cairo_create(s);
  render_view_fields v;
  v.ctx = g.ctx;
  v.display_mode = 1;
  v.anim_mode = 1;
  v.anim_progress = 0.5f;
  v.scale = scale;
  v.colors = g.ud->color;
  v.origin_x = full ? 0 : -(gw * 0.5 - W * 0.5);
  v.origin_y = full ? 0 : -(gh * 0.5 - H * 0.5);
  render_state st;
  render_state_init(st);
  render_rect r{0, 0, (double)W, (double)H};
  for (auto _ : state) {
    render_view_draw(st, cr, v, &r, 1);
    cairo_surface_flush(s);
  }
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

} // namespace

BENCHMARK(BM_WireFrame)->Arg(0)->ArgName("full")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WireFrame)->Arg(1)->ArgName("zoomed")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
