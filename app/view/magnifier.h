#pragma once
// The magnifier of the zoom tool: a floating popup window above the document
// window that shows the graph at scale 1 around the graph point under the
// pointer. Clicks pass through it (an empty input region); it never takes
// the keyboard. The document window's controller makes one, hands it the
// graph, sizes, moves, shows and hides it.

#include <gtkmm.h>

#include "view/render/render.h"
#include "view/render/render_view.h"

// The view of the magnifier: the inspected area (graph units) drawn at
// scale 1, its top left corner at the view's top left.
class PlexaZoomView : public Gtk::DrawingArea {
public:
  PlexaZoomView();

  // The graph (borrowed; may be NULL); the inspected area becomes empty.
  void setGraph(plexa_context *ctx);
  plexa_context *graph() const { return ctx_; }
  // A new inspected area, drawn in the next frame.
  void setInspectedArea(const render_rect &area);
  const render_rect &graphRect() const { return area_; }
  // The centre of the inspected area.
  void inspectionCenter(float *x, float *y) const;
  // Draws the view's rectangle r into cr as it appears on screen.
  void drawInto(cairo_t *cr, const render_rect &r);

private:
  bool on_draw(const Cairo::RefPtr<Cairo::Context> &cr) override;

  plexa_context *ctx_ = nullptr;
  render_rect area_{0, 0, 0, 0};
  render_state st_;
};

// Where the panel goes: a rectangle of its size centred on the screen point,
// pushed into the work area (and shrunk to it), with integral edges.
render_rect magnifier_frame_for(double width, double height, double screen_x, double screen_y,
                                const render_rect &workarea);

// The panel's size for a size code: 0 480 x 360, 1 800 x 600, 2 640 x 480.
void magnifier_size_of(int code, int *width, int *height);

class PlexaZoomWindow : public Gtk::Window {
public:
  PlexaZoomWindow();

  PlexaZoomView &zoomView() { return view_; }
  // The size of a code; nothing when the panel already has that width.
  void setZoomSize(int code);
  // Follows the pointer: g the graph point, (sx, sy) the pointer's root
  // coordinates; the panel is moved, sized and redrawn in one turn.
  void updateForPoint(float gx, float gy, float sx, float sy);
  // The panel's frame in root coordinates, as last set.
  const render_rect &frame() const { return frame_; }

private:
  void on_realize() override;

  PlexaZoomView view_;
  render_rect frame_{0, 0, 480, 360};
};
