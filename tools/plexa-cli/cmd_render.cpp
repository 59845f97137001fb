// plexa-cli render: loads and lays out a GDL file as the viewer does and
// draws it through the graph view's drawing entry into a PNG file, without a
// display.
//
//   plexa-cli render FILE --png OUT [--scale S] [--size WxH]
//
// S defaults to the graph's start scale (stretch / shrink), the size to the
// drawn graph; a larger size centres the graph as the view does, a smaller
// one shows its top-left part. OUT is written to a temporary file next to it
// and renamed, so an existing OUT is never left half-written. Exit status 1
// when the file cannot be read, loaded, laid out or written; 2 for bad
// options.

#include "cli.h"
#include "cli_input.h"
#include "cli_render.h"
#include "cli_services.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <cairo.h>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/driver.h"
#include "view/render/render_view.h"

namespace {

constexpr const char *usage_line = "usage: plexa-cli render FILE --png OUT [--scale S] [--size WxH]";
constexpr int max_pixels = 32767; // cairo's largest image side

int usage() {
  std::fprintf(stderr, "%s\n", usage_line);
  return 2;
}

int bad_option(const char *option, const char *value) {
  std::fprintf(stderr, "plexa-cli: bad %s '%s'\n%s\n", option, value, usage_line);
  return 2;
}

bool parse_scale(const char *s, float *out) {
  char *end = nullptr;
  errno = 0;
  double v = std::strtod(s, &end);
  if (errno || end == s || *end || !std::isfinite(v) || !(v > 0) || v > 1e6)
    return false;
  *out = (float)v;
  return true;
}

bool parse_size(const char *s, long *w, long *h) {
  char *end = nullptr;
  if (!(*s >= '0' && *s <= '9'))
    return false;
  errno = 0;
  *w = std::strtol(s, &end, 10);
  if (errno || (*end != 'x' && *end != 'X'))
    return false;
  const char *hs = end + 1;
  if (!(*hs >= '0' && *hs <= '9'))
    return false;
  *h = std::strtol(hs, &end, 10);
  if (errno || *end)
    return false;
  return *w > 0 && *h > 0;
}

cairo_status_t write_fd(void *closure, const unsigned char *data, unsigned int length) {
  int fd = *static_cast<int *>(closure);
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= (unsigned)n;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Writes the surface to OUT through a temporary file in OUT's folder.
bool write_png(cairo_surface_t *surface, const std::string &out) {
  std::string dir = ".";
  size_t slash = out.rfind('/');
  if (slash != std::string::npos)
    dir = slash == 0 ? "/" : out.substr(0, slash);
  std::string tmpl = dir + "/.plexa-render-XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    std::fprintf(stderr, "plexa-cli: cannot write '%s': %s\n", out.c_str(), std::strerror(errno));
    return false;
  }
  cairo_status_t status = cairo_surface_write_to_png_stream(surface, write_fd, &fd);
  int saved = errno;
  bool ok = status == CAIRO_STATUS_SUCCESS;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(tmpl.c_str(), out.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    std::fprintf(stderr, "plexa-cli: cannot write '%s': %s\n", out.c_str(),
                 status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status)
                                                : std::strerror(saved));
  }
  return ok;
}

int run_render(int argc, char **argv) {
  if (!plexa_init(&argc, &argv)) {
    std::fprintf(stderr, "plexa-cli: the library failed to start\n");
    return 1;
  }
  const char *path = nullptr, *png = nullptr, *scale_text = nullptr, *size_text = nullptr;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (!std::strcmp(a, "--png") || !std::strcmp(a, "--scale") || !std::strcmp(a, "--size")) {
      if (i + 1 >= argc)
        return usage();
      const char *v = argv[++i];
      if (a[2] == 'p')
        png = v;
      else if (a[3] == 'c')
        scale_text = v;
      else
        size_text = v;
    } else if (a[0] == '-' || path) {
      return usage();
    } else {
      path = a;
    }
  }
  if (!path || !png || !*png)
    return usage();
  float scale = 0;
  if (scale_text && !parse_scale(scale_text, &scale))
    return bad_option("--scale", scale_text);
  long want_w = 0, want_h = 0;
  if (size_text) {
    if (!parse_size(size_text, &want_w, &want_h))
      return bad_option("--size", size_text);
    if (want_w > max_pixels || want_h > max_pixels)
      return bad_option("--size", size_text);
  }

  plexa_cli_input in;
  if (!plexa_cli_open(&argc, &argv, path, &in))
    return 1;
  plexa_context *ctx = in.ctx;
  plexa_cli_render_document doc(ctx, path);
  if (!plexa_load_buffer(ctx, path, in.data, in.size, 0)) {
    plexa_cli_print_messages(stderr);
    return 1;
  }
  doc.loaded();
  if (!plexa_layout(ctx)) {
    plexa_cli_print_messages(stderr);
    return 1;
  }
  if (!scale_text) {
    int shrink = ctx->scale_shrink > 0 ? ctx->scale_shrink : 1;
    scale = (float)ctx->scale_stretch / (float)shrink;
  }
  double gw = std::floor((ctx->graph_width + 1) * (double)scale);
  double gh = std::floor((ctx->graph_height + 1) * (double)scale);
  if (!size_text && (gw > max_pixels || gh > max_pixels)) {
    char shown[64];
    std::snprintf(shown, sizeof shown, "%g (%.0f x %.0f pixels)", scale, gw, gh);
    return bad_option("--scale", shown);
  }
  long w = size_text ? want_w : (long)(gw < 1 ? 1 : gw);
  long h = size_text ? want_h : (long)(gh < 1 ? 1 : gh);

  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)w, (int)h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "plexa-cli: cannot make a %ld x %ld image\n", w, h);
    cairo_surface_destroy(surface);
    return 1;
  }
  cairo_t *cr = cairo_create(surface);
  render_view_fields view;
  view.ctx = ctx;
  view.display_mode = 1;
  view.scale = scale;
  view.bounds_width = (double)w;
  view.bounds_height = (double)h;
  view.origin_x = w > gw ? std::floor((w - gw) / 2) : 0;
  view.origin_y = h > gh ? std::floor((h - gh) / 2) : 0;
  view.colors = doc.colors();
  render_state st;
  render_state_init(st);
  render_rect all{0, 0, (double)w, (double)h};
  render_view_draw(st, cr, view, &all, 1);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  bool ok = write_png(surface, png);
  cairo_surface_destroy(surface);
  if (!ok)
    return 1;
  std::printf("%s: %ld x %ld pixels at scale %g\n", png, w, h, scale);
  return 0;
}

} // namespace

PLEXA_CLI_COMMAND("render", "render FILE --png OUT [--scale S] [--size WxH]", run_render)
