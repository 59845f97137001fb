#pragma once
// The renderer's output on a cairo context: the view's, an image surface, or
// a PDF, PostScript or SVG surface. cairo keeps one source where the renderer
// keeps a stroke and a fill colour; this output keeps both on a stack that
// save and restore push and pop, and sets the source before each stroke or
// fill. Line caps and joins are the caller's (the drawing entry sets round).

#include <cairo.h>

#include "view/render/render_output.h"

class cairo_output final : public render_output {
public:
  explicit cairo_output(cairo_t *cr);

  cairo_t *context() const { return cr_; }

  void begin_path() override;
  void move_to(float x, float y) override;
  void line_to(float x, float y) override;
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override;
  void close_path() override;
  void stroke_path() override;
  void fill_path() override;
  void fill_stroke_path() override;
  void stroke_rect(float x, float y, float w, float h) override;
  void fill_rect(float x, float y, float w, float h) override;
  void set_line_width(float w) override;
  void set_stroke_color(const float rgba[4]) override;
  void set_fill_color(const float rgba[4]) override;
  void set_dash(float phase, const float *lengths, int count) override;
  void save() override;
  void restore() override;
  void clip_rect(float x, float y, float w, float h) override;
  void scale(float sx, float sy) override;
  void draw_image(void *image, int width, int height, float x, float y, float w,
                  float h) override;
  void glow_stroke(const float *shadow_rgba, float blur_radius) override;
  void label_text(const render_label_request &request) override;

private:
  struct colors {
    float stroke[4];
    float fill[4];
    float line_width;
  };
  static constexpr int max_depth = 64;
  cairo_t *cr_;
  colors stack_[max_depth];
  int depth_ = 0;   // index of the current entry
  int overflow_ = 0; // saves beyond the stack, restored without popping
  colors &cur() { return stack_[depth_]; }
  void stroke_source();
  void fill_source();
  void apply_line_width();
};
