// The magnifier (see magnifier.h).
#include "view/magnifier.h"

#include <algorithm>
#include <cmath>

#include "document/user_data.h"
#include "view/render/render_zoom.h"

// Draws a floating panel that shows the graph at scale 1 around a chosen graph point. For each
// pointer position, the window picks the monitor's work area, fits the panel's frame into it, then
// moves and resizes itself and passes the view a matching area in graph units. The view stores
// that area and queues a redraw, which renders only the clipped part. The graph pointer is
// borrowed, so it must be replaced or cleared before its graph goes away.
PlexaZoomView::PlexaZoomView() {
  render_state_init(st_);
  set_size_request(480, 360);
  set_can_focus(false);
}

void PlexaZoomView::setGraph(plexa_context *ctx) {
  ctx_ = ctx;
  area_ = render_rect{0, 0, 0, 0};
  queue_draw();
}

void PlexaZoomView::setInspectedArea(const render_rect &area) {
  area_ = area;
  queue_draw();
}

void PlexaZoomView::inspectionCenter(float *x, float *y) const {
  *x = (float)(area_.x + 0.5 * area_.width);
  *y = (float)(area_.y + 0.5 * area_.height);
}

void PlexaZoomView::drawInto(cairo_t *cr, const render_rect &r) {
  // Only while the layout is valid: a relayout clears the flag, and the
  // magnifier then shows the background alone.
  PlexaUserData *ud = ctx_ ? plexa_user_data(ctx_) : nullptr;
  render_zoom_view(st_, cr, ctx_, area_, r, ud ? ud->color : nullptr);
}

bool PlexaZoomView::on_draw(const Cairo::RefPtr<Cairo::Context> &cr) {
  double x0, y0, x1, y1;
  cairo_clip_extents(cr->cobj(), &x0, &y0, &x1, &y1);
  drawInto(cr->cobj(), render_rect{x0, y0, x1 - x0, y1 - y0});
  return true;
}

render_rect magnifier_frame_for(double w, double h, double sx, double sy, const render_rect &wa) {
  w = std::min(w, wa.width);
  h = std::min(h, wa.height);
  double x = sx - 0.5 * w, y = sy - 0.5 * h;
  // The size was cut to the work area first, so the upper bound cannot fall below wa.x. With w
  // 480, sx 100 and a work area starting at 0, x goes from -140 to 0.
  x = std::min(std::max(x, wa.x), wa.x + wa.width - w);
  y = std::min(std::max(y, wa.y), wa.y + wa.height - h);
  // Rounding outwards can add a unit: x 60.5 with w 480 spans 60 to 541, a width of 481.
  const double l = std::floor(x), t = std::floor(y);
  return render_rect{l, t, std::ceil(x + w) - l, std::ceil(y + h) - t};
}

void magnifier_size_of(int code, int *width, int *height) {
  switch (code) {
  case 1: *width = 800, *height = 600; break;
  case 2: *width = 640, *height = 480; break;
  default: *width = 480, *height = 360; break;
  }
}

PlexaZoomWindow::PlexaZoomWindow() : Gtk::Window(Gtk::WINDOW_POPUP) {
  set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
  set_decorated(false);
  set_accept_focus(false);
  set_resizable(false);
  set_opacity(0.95);
  set_default_size(480, 360);
  add(view_);
  view_.show();
}

void PlexaZoomWindow::on_realize() {
  // The base class must run first, as it creates the GdkWindow that takes the input shape.
  Gtk::Window::on_realize();
  // Every click passes through to the window below.
  if (GdkWindow *w = gtk_widget_get_window(GTK_WIDGET(gobj()))) {
    cairo_region_t *empty = cairo_region_create();
    gdk_window_input_shape_combine_region(w, empty, 0, 0);
    cairo_region_destroy(empty);
  }
}

void PlexaZoomWindow::setZoomSize(int code) {
  int w = 0, h = 0;
  magnifier_size_of(code, &w, &h);
  if (frame_.width == w)
    return; // only the width is compared
  frame_ = render_rect{0, 0, (double)w, (double)h};
  view_.set_size_request(w, h);
  resize(w, h);
}

void PlexaZoomWindow::updateForPoint(float gx, float gy, float sx, float sy) {
  GdkDisplay *display = gdk_display_get_default();
  render_rect wa{0, 0, frame_.width, frame_.height};
  if (display) {
    GdkMonitor *m = gdk_display_get_monitor_at_point(display, (int)std::floor(sx),
                                                     (int)std::floor(sy));
    if (!m)
      m = gdk_display_get_monitor(display, 0);
    if (m) {
      GdkRectangle r;
      gdk_monitor_get_workarea(m, &r);
      wa = render_rect{(double)r.x, (double)r.y, (double)r.width, (double)r.height};
    }
  }
  const double pw = std::max(frame_.width, 1.0), ph = std::max(frame_.height, 1.0);
  const render_rect f = magnifier_frame_for(pw, ph, sx, sy, wa);
  // Only the position is stored. The width and height keep the chosen size, so a panel shrunk on a
  // small monitor regains it on a larger one.
  frame_.x = f.x;
  frame_.y = f.y;
  // A work area smaller than the panel shrinks the panel and the area.
  const float hw = rintf((float)(0.5 * f.width)), hh = rintf((float)(0.5 * f.height));
  move((int)f.x, (int)f.y);
  resize((int)f.width, (int)f.height);
  // The area stays centred on the graph point even when the panel was pushed in from a screen
  // edge.
  view_.setInspectedArea(render_rect{gx - hw, gy - hh, f.width, f.height});
}
