// Drawing speed of the renderer: two graphs laid out once per run and drawn
// through the view's drawing entry on 1920 x 1080 image surfaces.
//
//   located   15,000 nodes on a grid with given locations and 80,000 edges,
//             most of them to nearby nodes, some across the graph (the
//             library lays it out without the level and crossing phases)
//   layered   a generated layered graph with long edges, drawn as splines
//
// Cases per graph:
//   full      the whole graph fitted into the frame
//   zoomed    scale 1, the frame in the middle of the graph
//   pan       scale 1, the frame moved by 100 pixels each frame (right, then
//             down, then back), as a view scrolls
//   walk      as zoomed, into an output that draws nothing: the renderer's
//             own cost and allocations, without cairo's
// Counters: fps (frames per second), allocs_per_frame (malloc, calloc and
// realloc calls while drawing, cairo's and Pango's included), rss_peak_MB,
// and the set-up times (setup_load_s, setup_layout_s) of the graph.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "document/user_data.h"
#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/driver.h"
#include "lib/layout/graph_gen.h"
#include "view/render/render_view.h"

// Counting allocations: the program's malloc family counts and forwards to
// the C library's.
namespace {
std::atomic<long> allocations{0};
}
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *malloc(size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void *calloc(size_t a, size_t b) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(a, b);
}
void *realloc(void *p, size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
}

namespace {

struct laid_out {
  plexa_context *ctx = nullptr;
  std::unique_ptr<PlexaUserData> ud;
  double load_s = 0, layout_s = 0;
  bool ok = false;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

laid_out *lay_out(const std::string &text) {
  auto *g = new laid_out;
  plexa_init(nullptr, nullptr);
  g->ctx = plexa_context_create();
  g->ud = std::make_unique<PlexaUserData>(PlexaTextSettings(), "/nonexistent");
  g->ctx->user_data = g->ud.get();
  auto t = std::chrono::steady_clock::now();
  if (!plexa_load_buffer(g->ctx, "bench.gdl", text.data(), text.size(), 0))
    return g;
  g->load_s = seconds_since(t);
  g->ud->fillFromContext(g->ctx);
  t = std::chrono::steady_clock::now();
  g->ok = plexa_layout(g->ctx) != 0;
  g->layout_s = seconds_since(t);
  return g;
}

// A fixed pseudo-random sequence (splitmix64).
struct numbers {
  uint64_t s = 12345;
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  int below(int n) { return (int)(next() % (uint64_t)n); }
};

std::string located_text() {
  const int columns = 150, rows = 100, nodes = columns * rows, edges = 80000;
  std::string t = "graph: { title: \"located\" arrowmode: free\n";
  t.reserve(8 << 20);
  numbers r;
  const char *shapes[] = {"box", "box", "box", "rhomb", "ellipse", "hexagon"};
  for (int i = 0; i < nodes; i++) {
    int x = (i % columns) * 140 + 10, y = (i / columns) * 90 + 10;
    t += "node: { title: \"n" + std::to_string(i) + "\" label: \"node " + std::to_string(i) +
         "\" loc: { x: " + std::to_string(x) + " y: " + std::to_string(y) + " } shape: " +
         shapes[r.below(6)] + (i % 7 == 0 ? " color: lightyellow" : "") + " }\n";
  }
  for (int e = 0; e < edges; e++) {
    int a = r.below(nodes), b;
    if (r.below(20) == 0) {
      b = r.below(nodes); // across the graph
    } else {
      int col = a % columns + r.below(7) - 3, row = a / columns + r.below(5) - 2;
      col = col < 0 ? 0 : col >= columns ? columns - 1 : col;
      row = row < 0 ? 0 : row >= rows ? rows - 1 : row;
      b = row * columns + col;
    }
    if (b == a)
      b = (a + 1) % nodes;
    t += "edge: { source: \"n" + std::to_string(a) + "\" target: \"n" + std::to_string(b) + "\"" +
         (e % 11 == 0 && !getenv("NODASH") ? " linestyle: dashed" : "") + " }\n";
  }
  t += "}\n";
  return t;
}

std::string layered_text() {
  plexa_gen::options o;
  o.kind = plexa_gen::shape::dag;
  o.nodes = 700;
  o.edges = 1800;
  o.seed = 7;
  std::string t = plexa_gen::generator(o).text();
  size_t brace = t.find('{');
  t.insert(brace + 1, " splines: yes ");
  return t;
}

laid_out &graph_of(int which) {
  static laid_out *located = nullptr, *layered = nullptr;
  if (which == 0) {
    if (!located)
      located = lay_out(located_text());
    return *located;
  }
  if (!layered)
    layered = lay_out(layered_text());
  return *layered;
}

enum { full = 0, zoomed = 1, pan = 2, walk = 3 };

// An output that draws nothing.
class null_output final : public render_output {
public:
  long calls = 0, strokes = 0;
  void begin_path() override { calls++; }
  void move_to(float, float) override { calls++; }
  void line_to(float, float) override { calls++; }
  void curve_to(float, float, float, float, float, float) override { calls++; }
  void close_path() override { calls++; }
  void stroke_path() override {
    calls++;
    strokes++;
  }
  void fill_path() override { calls++; }
  void fill_stroke_path() override { calls++; }
  void stroke_rect(float, float, float, float) override { calls++; }
  void fill_rect(float, float, float, float) override { calls++; }
  void set_line_width(float) override { calls++; }
  void set_stroke_color(const float *) override { calls++; }
  void set_fill_color(const float *) override { calls++; }
  void set_dash(float, const float *, int) override { calls++; }
  void save() override { calls++; }
  void restore() override { calls++; }
  void clip_rect(float, float, float, float) override { calls++; }
  void scale(float, float) override { calls++; }
  void draw_image(void *, int, int, float, float, float, float) override { calls++; }
  void glow_stroke(const float *, float) override { calls++; }
  void label_text(const render_label_request &) override { calls++; }
};

void BM_Draw(benchmark::State &state) {
  laid_out &g = graph_of((int)state.range(0));
  const int mode = (int)state.range(1);
  if (!g.ok) {
    state.SkipWithError("the graph did not load or lay out");
    return;
  }
  const int W = 1920, H = 1080;
  const double gw = g.ctx->graph_width + 1, gh = g.ctx->graph_height + 1;
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  render_view_fields v;
  v.ctx = g.ctx;
  v.display_mode = 1;
  v.bounds_width = W;
  v.bounds_height = H;
  v.colors = g.ud->color;
  double cx = 0, cy = 0; // the frame's top-left in graph pixels at scale 1
  if (mode == full) {
    v.scale = (float)std::fmin(W / gw, H / gh);
  } else {
    v.scale = 1;
    cx = std::floor((gw - W) / 2);
    cy = std::floor((gh - H) / 2);
  }
  render_state st;
  render_state_init(st);
  render_rect frame{0, 0, (double)W, (double)H};
  long frames = 0, output_calls = 0, strokes = 0;
  long allocs_before = allocations.load();
  int step = 0;
  for (auto _ : state) {
    if (mode == pan) {
      // Right 10 steps, down 10, left 10, up 10.
      int phase = (step / 10) % 4;
      int dx = phase == 0 ? 100 : phase == 2 ? -100 : 0;
      int dy = phase == 1 ? 100 : phase == 3 ? -100 : 0;
      cx += dx;
      cy += dy;
      step++;
    }
    v.origin_x = -cx;
    v.origin_y = -cy;
    if (mode == walk) {
      null_output out;
      st.out = &out;
      st.colors = g.ud->color;
      render_view_set_clip(st, frame, v.origin_x, v.origin_y, v.scale);
      render_graph_lists(st, g.ctx->node_list, g.ctx->layout_nodes, g.ctx->dummy_nodes, v.scale,
                         g.ctx->has_wrapped_nodes, g.ctx->top_graph, g.ctx);
      benchmark::DoNotOptimize(out.calls);
      output_calls = out.calls;
      strokes = out.strokes;
      frames++;
      continue;
    }
    cairo_t *cr = cairo_create(surface);
    render_view_draw(st, cr, v, &frame, 1);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    frames++;
  }
  long allocs = allocations.load() - allocs_before;
  cairo_surface_destroy(surface);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
  // Each frame makes and frees its cairo context (a few allocations of
  // cairo's own); everything else counts against the renderer.
  state.counters["allocs_per_frame"] = frames ? (double)allocs / (double)frames : 0;
  state.counters["rss_peak_MB"] = usage.ru_maxrss / 1024.0;
  state.counters["setup_load_s"] = g.load_s;
  state.counters["setup_layout_s"] = g.layout_s;
  state.counters["scale"] = v.scale;
  if (mode == walk) {
    state.counters["output_calls"] = (double)output_calls;
    state.counters["strokes"] = (double)strokes;
  }
}

} // namespace

BENCHMARK(BM_Draw)
    ->ArgNames({"graph", "view"})
    ->Args({0, full})
    ->Args({0, zoomed})
    ->Args({0, pan})
    ->Args({0, walk})
    ->Args({1, full})
    ->Args({1, zoomed})
    ->Args({1, pan})
    ->Args({1, walk})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
