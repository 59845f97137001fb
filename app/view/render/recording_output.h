#pragma once
// An output that records every call as one line of text, for tests that
// check what the renderer draws without looking at pixels. Numbers are
// printed with %g.

#include <string>
#include <vector>

#include "view/render/render_output.h"

class recording_output final : public render_output {
public:
  std::vector<std::string> calls;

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

  // Calls that start with the prefix, in order; their number; the first.
  std::vector<std::string> all(const std::string &prefix) const;
  int count(const std::string &prefix) const;
  int count_exact(const std::string &call) const;
  std::string first(const std::string &prefix) const;
  // A number as the calls print it.
  static std::string calls_number(float v);
  int depth = 0; // saves minus restores
  std::vector<render_label_request> labels;
  void clear();

private:
  void add(std::string s) { calls.push_back(std::move(s)); }
};
