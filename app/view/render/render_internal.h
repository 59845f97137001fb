#pragma once
// What the renderer's files share and nobody else needs: the walk sink that
// turns the library's edge-walk events into output calls.

#include "view/render/render.h"

// Makes the walk's rule follow the policy at the drawing scale.
void render_walk_rule(render_state &st, float scale);

class render_walk_sink final : public plexa_edge_walk_sink {
public:
  render_walk_sink(render_state &st, plexa_context *ctx, float scale)
      : st_(st), ctx_(ctx), scale_(scale) {}
  void begin_path() override;
  void move_to(float x, float y) override;
  void line_to(float x, float y) override;
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override;
  void stroke() override;
  void stroke_color(plexa_color c) override;
  void pen(float w, float width_set) override;
  void dash(const float *lengths, int count, float phase) override;
  void arrowhead(int which, int style, plexa_color color, const float *xs,
                 const float *ys) override;
  void label_box(const plexa_edge *piece, float x, float y, float w, float h) override;

private:
  render_state &st_;
  plexa_context *ctx_;
  float scale_;
};

// The label box of a piece whose box (graph units) is known to be visible.
void render_draw_label_box(render_state &st, const plexa_edge *piece, float x, float y, float w,
                           float h, plexa_context *ctx, float scale);
