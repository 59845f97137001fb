#pragma once
// The output operations the renderer draws through. The cairo output draws on
// any cairo_t (the view's, an image surface, PDF, PostScript or SVG surfaces);
// the recording output keeps a list of the calls for tests. Coordinates are
// device units of the drawing (y down).

struct plexa_node;
struct plexa_context;

// A label with a font handed to the text system: the arguments of
// render_label_text, the graphics context aside.
struct render_label_request {
  const plexa_node *node; // for rules; may be NULL when rules are off
  const char *label;
  int first_line_only; // only the label's first line (a frame's title)
  const char *font;
  float rule_scale;
  unsigned color; // resolved RGB, red in the top byte
  int text_mode;
  float x, y;
  int no_rules;
  int ignore_colors;
  float clip_top, clip_bottom;
  plexa_context *ctx;
  // The stroke colour in force, for the rules (set by the output).
  float rule_rgba[4];
};

class render_output {
public:
  virtual ~render_output() = default;

  virtual void begin_path() = 0;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void close_path() = 0;
  virtual void stroke_path() = 0;
  virtual void fill_path() = 0;
  // Fill, then stroke the same path.
  virtual void fill_stroke_path() = 0;
  virtual void stroke_rect(float x, float y, float w, float h) = 0;
  virtual void fill_rect(float x, float y, float w, float h) = 0;
  // 0 is the thinnest line the device draws.
  virtual void set_line_width(float w) = 0;
  virtual void set_stroke_color(const float rgba[4]) = 0;
  virtual void set_fill_color(const float rgba[4]) = 0;
  // count 0 clears the dash (solid lines).
  virtual void set_dash(float phase, const float *lengths, int count) = 0;
  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void clip_rect(float x, float y, float w, float h) = 0;
  virtual void scale(float sx, float sy) = 0;

  // An icon image (the icon cache's `data`) of width x height pixels, drawn
  // scaled into the rectangle, source over, opacity 1.
  virtual void draw_image(void *image, int width, int height, float x, float y, float w,
                          float h) = 0;
  // The glow of a highlighted node: strokes the current path with the current
  // pen and stroke colour, casting a blurred shadow in shadow_rgba (NULL: no
  // shadow). Called inside a save and restore.
  virtual void glow_stroke(const float *shadow_rgba, float blur_radius) = 0;
  // A label with a font, drawn by the text system under the current scale.
  virtual void label_text(const render_label_request &request) = 0;
};
