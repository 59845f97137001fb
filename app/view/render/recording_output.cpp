// The recording output (see recording_output.h).

#include "view/render/recording_output.h"

#include <cstdio>

namespace {

// %g keeps six significant digits, so 0.1f prints as 0.1 and 1234567 as 1.23457e+06. Values that
// differ only beyond that give the same text.
std::string n(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string pt(float x, float y) { return n(x) + " " + n(y); }

std::string rgba(const float c[4]) {
  return n(c[0]) + " " + n(c[1]) + " " + n(c[2]) + " " + n(c[3]);
}

} // namespace

// This exposes the private formatter, so expected strings can be built with exactly the same
// rounding.
std::string recording_output::calls_number(float v) { return n(v); }

void recording_output::begin_path() { add("begin"); }
void recording_output::move_to(float x, float y) { add("move " + pt(x, y)); }
void recording_output::line_to(float x, float y) { add("line " + pt(x, y)); }
void recording_output::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  add("curve " + pt(c1x, c1y) + " " + pt(c2x, c2y) + " " + pt(x, y));
}
void recording_output::close_path() { add("close"); }
void recording_output::stroke_path() { add("stroke"); }
void recording_output::fill_path() { add("fill"); }
void recording_output::fill_stroke_path() { add("fillstroke"); }
void recording_output::stroke_rect(float x, float y, float w, float h) {
  add("strokerect " + pt(x, y) + " " + pt(w, h));
}
void recording_output::fill_rect(float x, float y, float w, float h) {
  add("fillrect " + pt(x, y) + " " + pt(w, h));
}
void recording_output::set_line_width(float w) { add("width " + n(w)); }
void recording_output::set_stroke_color(const float c[4]) { add("strokecolor " + rgba(c)); }
void recording_output::set_fill_color(const float c[4]) { add("fillcolor " + rgba(c)); }
// Lengths 4 and 2 with phase 1 give "dash 2 4 2 phase 1", and a count of 0 gives just "dash 0".
// The values are recorded as they come, without the checks cairo_output makes, so lengths must
// hold count numbers.
void recording_output::set_dash(float phase, const float *lengths, int count) {
  std::string s = "dash " + std::to_string(count);
  for (int i = 0; i < count; i++)
    s += " " + n(lengths[i]);
  if (count)
    s += " phase " + n(phase);
  add(s);
}
void recording_output::save() {
  depth++;
  add("save");
}
void recording_output::restore() {
  // Nothing stops depth from going below 0, so an extra restore shows up as a negative value and a
  // balanced drawing ends at 0.
  depth--;
  add("restore");
}
void recording_output::clip_rect(float x, float y, float w, float h) {
  add("clip " + pt(x, y) + " " + pt(w, h));
}
void recording_output::scale(float sx, float sy) { add("scale " + pt(sx, sy)); }
// The image pointer is left out, as its value would differ from run to run.
void recording_output::draw_image(void *, int width, int height, float x, float y, float w,
                                  float h) {
  add("image " + std::to_string(width) + "x" + std::to_string(height) + " " + pt(x, y) + " " +
      pt(w, h));
}
void recording_output::glow_stroke(const float *shadow, float radius) {
  add(std::string("glow ") + (shadow ? "shadow " : "noshadow ") + n(radius));
}
void recording_output::label_text(const render_label_request &r) {
  // The whole request is kept beside the text line, which holds only the label and its position. A
  // null label is recorded as empty text.
  labels.push_back(r);
  add("text " + std::string(r.label ? r.label : "") + " at " + pt(r.x, r.y));
}

std::vector<std::string> recording_output::all(const std::string &prefix) const {
  std::vector<std::string> out;
  for (const std::string &c : calls)
    if (c.rfind(prefix, 0) == 0)
      out.push_back(c);
  return out;
}
int recording_output::count(const std::string &prefix) const { return (int)all(prefix).size(); }
int recording_output::count_exact(const std::string &call) const {
  int n = 0;
  for (const std::string &c : calls)
    n += c == call;
  return n;
}
// The empty answer means that no call matched, since every recorded line has some text.
std::string recording_output::first(const std::string &prefix) const {
  for (const std::string &c : calls)
    if (c.rfind(prefix, 0) == 0)
      return c;
  return "";
}
void recording_output::clear() {
  calls.clear();
  labels.clear();
  // depth restarts too, so clearing between a save and its restore leaves it at -1 afterwards.
  depth = 0;
}
