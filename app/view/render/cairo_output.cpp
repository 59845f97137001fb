// The renderer's output on a cairo context (see cairo_output.h).

#include "view/render/cairo_output.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <mutex>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "view/render/render_label_text.h"

// Only entry 0 is filled here, with opaque black for both colours and the context's own line
// width. The deeper entries hold nothing until save copies the current one into them, so depth_
// must not advance in any other way.
cairo_output::cairo_output(cairo_t *cr) : cr_(cr) {
  colors &c = stack_[0];
  for (int i = 0; i < 3; i++)
    c.stroke[i] = c.fill[i] = 0;
  c.stroke[3] = c.fill[3] = 1;
  c.line_width = (float)cairo_get_line_width(cr);
}

void cairo_output::begin_path() { cairo_new_path(cr_); }
void cairo_output::move_to(float x, float y) { cairo_move_to(cr_, x, y); }
void cairo_output::line_to(float x, float y) {
  // A line without a current point starts there, as in Core Graphics.
  if (cairo_has_current_point(cr_))
    cairo_line_to(cr_, x, y);
  else
    cairo_move_to(cr_, x, y);
}
void cairo_output::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  if (!cairo_has_current_point(cr_))
    cairo_move_to(cr_, c1x, c1y);
  cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x, y);
}
void cairo_output::close_path() { cairo_close_path(cr_); }

void cairo_output::stroke_source() {
  const float *c = cur().stroke;
  cairo_set_source_rgba(cr_, c[0], c[1], c[2], c[3]);
}
void cairo_output::fill_source() {
  const float *c = cur().fill;
  cairo_set_source_rgba(cr_, c[0], c[1], c[2], c[3]);
}

// Width 0 is the thinnest line the device draws: one device pixel, which
// also holds under a scaled coordinate system.
void cairo_output::apply_line_width() {
  // The width is worked out at each stroke and not in set_line_width, because the coordinate
  // system may change in between. At a scale of 2 one device pixel is 0.5 user units; hypot keeps
  // the length right under rotation as well.
  double w = cur().line_width;
  if (w <= 0) {
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(cr_, &dx, &dy);
    w = std::hypot(dx, dy);
  }
  cairo_set_line_width(cr_, w);
}

void cairo_output::stroke_path() {
  stroke_source();
  apply_line_width();
  cairo_stroke(cr_);
}
void cairo_output::fill_path() {
  fill_source();
  cairo_fill(cr_);
}
// The fill has to preserve the path, since cairo_fill would clear it and leave nothing to stroke.
// Stroking second keeps the inner half of the line on top of the fill.
void cairo_output::fill_stroke_path() {
  fill_source();
  cairo_fill_preserve(cr_);
  stroke_source();
  apply_line_width();
  cairo_stroke(cr_);
}
// Starting a new path discards one under construction, and the stroke then clears the rectangle,
// so a caller has no path left afterwards.
void cairo_output::stroke_rect(float x, float y, float w, float h) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, x, y, w, h);
  stroke_path();
}
void cairo_output::fill_rect(float x, float y, float w, float h) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, x, y, w, h);
  fill_path();
}
// The width and both colours are only stored in the current entry; they reach cairo when something
// is stroked or filled.
void cairo_output::set_line_width(float w) { cur().line_width = w; }
void cairo_output::set_stroke_color(const float rgba[4]) {
  std::memcpy(cur().stroke, rgba, sizeof cur().stroke);
}
void cairo_output::set_fill_color(const float rgba[4]) {
  std::memcpy(cur().fill, rgba, sizeof cur().fill);
}

void cairo_output::set_dash(float phase, const float *lengths, int count) {
  // cairo puts the context in an error state (and drops every later call)
  // for a dash with a negative length or with all lengths 0: such a dash,
  // as a zero-width decoration pen makes, is drawn solid.
  bool usable = count > 0 && lengths;
  bool positive = false;
  for (int i = 0; usable && i < count; i++) {
    // The negated comparison also rejects NaN. A single zero among positive lengths is fine: {4,
    // 0} is used, {0, 0} is drawn solid.
    if (!(lengths[i] >= 0) || !std::isfinite(lengths[i]))
      usable = false;
    if (lengths[i] > 0)
      positive = true;
  }
  // More than four lengths also give a solid line, because the array below holds four. The dash
  // goes straight to cairo and not onto the colour stack, so cairo's own save and restore carry
  // it.
  if (!usable || !positive || count > 4) {
    cairo_set_dash(cr_, nullptr, 0, 0);
    return;
  }
  double d[4];
  for (int i = 0; i < count; i++)
    d[i] = lengths[i];
  cairo_set_dash(cr_, d, count, std::isfinite(phase) ? phase : 0);
}

void cairo_output::save() {
  cairo_save(cr_);
  // The stack takes 63 nested saves above entry 0. Later ones are only counted, while cairo_save
  // runs for each, so both sides can be unwound in step.
  if (depth_ + 1 < max_depth) {
    stack_[depth_ + 1] = stack_[depth_];
    depth_++;
  } else {
    overflow_++;
  }
}

void cairo_output::restore() {
  // The uncounted-for saves are the innermost ones, so they have to be undone before any stack
  // entry is popped.
  if (overflow_ > 0) {
    overflow_--;
  } else if (depth_ > 0) {
    depth_--;
  } else {
    // Leaving before cairo_restore matters: it would pop a state saved by the context's owner, or
    // put the context in an error state if there is none.
    return; // unbalanced: nothing of ours to restore
  }
  cairo_restore(cr_);
}

// cairo_clip intersects with the clip already set, so a later call can only narrow it; restore
// brings the wider one back. The current path is lost.
void cairo_output::clip_rect(float x, float y, float w, float h) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_clip(cr_);
}

void cairo_output::scale(float sx, float sy) {
  // A zero factor would make the matrix impossible to invert, which puts the context in an error
  // state. The call is then ignored on both axes.
  if (sx != 0 && sy != 0)
    cairo_scale(cr_, sx, sy);
}

namespace {

// A cairo image of a pixbuf (premultiplied ARGB32), made once and kept on
// the pixbuf, which the icon cache keeps for the document's life. Answers a
// new reference, or NULL.
cairo_surface_t *surface_of_pixbuf(GdkPixbuf *pixbuf) {
  static std::mutex lock;
  static const GQuark key = g_quark_from_static_string("plexa-render-surface");
  // The lock spans lookup, conversion and storing, so two threads drawing the same pixbuf cannot
  // both build a surface for it.
  std::lock_guard<std::mutex> hold(lock);
  auto *surface = static_cast<cairo_surface_t *>(g_object_get_qdata(G_OBJECT(pixbuf), key));
  if (!surface) {
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // On this and the next failure nothing is stored, so the following draw of the same pixbuf
    // tries again.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3 || w <= 0 || h <= 0)
      return nullptr;
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return nullptr;
    }
    const guchar *src = gdk_pixbuf_read_pixels(pixbuf);
    unsigned char *dst = cairo_image_surface_get_data(surface);
    const int dst_stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; y++) {
      // Source and target rows have strides of their own and may be padded, so each row starts
      // from its stride and not from the end of the previous row.
      const guchar *p = src + (size_t)y * stride;
      uint32_t *q = reinterpret_cast<uint32_t *>(dst + (size_t)y * dst_stride);
      for (int x = 0; x < w; x++, p += channels) {
        unsigned a = alpha ? p[3] : 255;
        // Colours are multiplied by alpha with rounding, as cairo's ARGB32 expects: 200 at alpha
        // 128 becomes (25600 + 127) / 255 = 100. Without an alpha channel a is 255 and the value
        // is unchanged.
        unsigned r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
        q[x] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
    cairo_surface_mark_dirty(surface);
    // The pixbuf now owns the creation reference and drops it when it is finalized. The caller
    // gets a further reference and must destroy it.
    g_object_set_qdata_full(G_OBJECT(pixbuf), key, surface,
                            reinterpret_cast<GDestroyNotify>(cairo_surface_destroy));
  }
  return cairo_surface_reference(surface);
}

} // namespace

// The icon cache's images are GdkPixbufs.
void cairo_output::draw_image(void *image, int width, int height, float x, float y, float w,
                              float h) {
  if (!image || width <= 0 || height <= 0 || w <= 0 || h <= 0)
    return;
  cairo_surface_t *surface = surface_of_pixbuf(static_cast<GdkPixbuf *>(image));
  if (!surface)
    return;
  // The scale comes from the surface's real size; the width and height arguments serve only the
  // check above. A 32 pixel wide image drawn at w 16 is scaled by 0.5.
  const int pw = cairo_image_surface_get_width(surface), ph = cairo_image_surface_get_height(surface);
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, x, y, w, h);
  // cairo_paint covers everything the clip lets through, so this clip is what confines the image
  // to its rectangle.
  cairo_clip(cr_);
  cairo_translate(cr_, x, y);
  cairo_scale(cr_, w / pw, h / ph);
  cairo_set_source_surface(cr_, surface, 0, 0);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(surface);
}

namespace {

// One box-blur pass of radius r over the rows (horizontal) or the columns of
// an A8 image, through a line buffer.
void box_blur(unsigned char *data, int w, int h, int stride, int r, bool horizontal,
              unsigned char *line) {
  // Rows and columns share one loop: step leads to the next sample on a line, next to the
  // following line.
  int n = horizontal ? w : h, lines = horizontal ? h : w;
  int step = horizontal ? 1 : stride, next = horizontal ? stride : 1;
  int width = 2 * r + 1;
  for (int l = 0; l < lines; l++) {
    unsigned char *p = data + (size_t)l * next;
    // The results overwrite the image in place, but the window still has to subtract original
    // values, so the line is copied first.
    for (int i = 0; i < n; i++)
      line[i] = p[(size_t)i * step];
    int sum = 0;
    for (int i = -r; i <= r; i++)
      sum += (i >= 0 && i < n) ? line[i] : 0;
    for (int i = 0; i < n; i++) {
      p[(size_t)i * step] = (unsigned char)(sum / width);
      int out = i - r, in = i + r + 1;
      sum += (in < n ? line[in] : 0) - (out >= 0 ? line[out] : 0);
    }
  }
}

} // namespace

void cairo_output::glow_stroke(const float *shadow_rgba, float blur_radius) {
  // This must come before the extents are measured, since they depend on the line width. The path
  // itself stays in cr_ through all the shadow work, and only the last stroke clears it.
  apply_line_width();
  if (shadow_rgba) {
    // The stroke's extents in device pixels, grown by the blur.
    double x1, y1, x2, y2;
    cairo_stroke_extents(cr_, &x1, &y1, &x2, &y2);
    // All four corners are transformed, because under a rotation any of them can become the
    // outermost in device space.
    double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
    double dx0 = 1e300, dy0 = 1e300, dx1 = -1e300, dy1 = -1e300;
    for (int i = 0; i < 4; i++) {
      cairo_user_to_device(cr_, &xs[i], &ys[i]);
      dx0 = std::fmin(dx0, xs[i]);
      dy0 = std::fmin(dy0, ys[i]);
      dx1 = std::fmax(dx1, xs[i]);
      dy1 = std::fmax(dy1, ys[i]);
    }
    int pad = (int)std::ceil(blur_radius) + 2;
    int ox = (int)std::floor(dx0) - pad, oy = (int)std::floor(dy0) - pad;
    int w = (int)std::ceil(dx1) + pad - ox, h = (int)std::ceil(dy1) + pad - oy;
    // An empty or very large mask skips the shadow only; the stroke at the end is still drawn.
    if (w > 0 && h > 0 && w < 8192 && h < 8192) {
      cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
      if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
        cairo_t *mc = cairo_create(mask);
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        cairo_matrix_t shift;
        cairo_matrix_init_translate(&shift, -ox, -oy);
        // The user matrix applies first and the shift second, so device pixel (ox, oy) lands on
        // mask pixel (0, 0).
        cairo_matrix_multiply(&m, &m, &shift);
        cairo_path_t *path = cairo_copy_path(cr_);
        // cairo_copy_path gives user coordinates, so the matrix has to be in place before the path
        // is appended.
        cairo_set_matrix(mc, &m);
        cairo_append_path(mc, path);
        cairo_path_destroy(path);
        // The mask's context starts with cairo's defaults, so the pen settings are carried over
        // for the shadow to match the stroke.
        cairo_set_line_width(mc, cairo_get_line_width(cr_));
        cairo_set_line_cap(mc, cairo_get_line_cap(cr_));
        cairo_set_line_join(mc, cairo_get_line_join(cr_));
        int dashes = cairo_get_dash_count(cr_);
        if (dashes > 0 && dashes <= 4) {
          double d[4], off;
          cairo_get_dash(cr_, d, &off);
          cairo_set_dash(mc, d, dashes, off);
        }
        cairo_set_source_rgba(mc, 0, 0, 0, 1);
        cairo_stroke(mc);
        cairo_destroy(mc);
        cairo_surface_flush(mask);
        // Three box blurs approximate the Gaussian of the blur radius.
        int r = (int)std::lround(blur_radius / 2);
        // A small blur still spreads by a pixel: radius 0.5 rounds to 0 and is raised to 1, while
        // radius 4 gives 2.
        if (r < 1)
          r = 1;
        unsigned char *data = cairo_image_surface_get_data(mask);
        int stride = cairo_image_surface_get_stride(mask);
        // The buffer serves both directions, so it is as long as the longer side. If it cannot be
        // allocated, the shadow is drawn unblurred.
        unsigned char *line = static_cast<unsigned char *>(std::malloc((size_t)(w > h ? w : h)));
        if (line) {
          for (int pass = 0; pass < 3; pass++) {
            box_blur(data, w, h, stride, r, true, line);
            box_blur(data, w, h, stride, r, false, line);
          }
          std::free(line);
        }
        cairo_surface_mark_dirty(mask);
        cairo_save(cr_);
        // The mask is already in device pixels; with the user matrix still set it would be
        // transformed twice.
        cairo_identity_matrix(cr_);
        cairo_set_source_rgba(cr_, shadow_rgba[0], shadow_rgba[1], shadow_rgba[2],
                              shadow_rgba[3]);
        cairo_mask_surface(cr_, mask, ox, oy);
        cairo_restore(cr_);
      }
      cairo_surface_destroy(mask);
    }
  }
  stroke_source();
  cairo_stroke(cr_);
}

void cairo_output::label_text(const render_label_request &request) {
  // The request is const, so a copy takes the current stroke colour as rule_rgba, replacing
  // whatever the caller put there.
  render_label_request rq = request;
  std::memcpy(rq.rule_rgba, cur().stroke, sizeof rq.rule_rgba);
  render_label_text(rq, cr_);
}
