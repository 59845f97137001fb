#pragma once
// PlexaView: the widget of a document window that shows one laid-out graph.
//
// X11 window sizes are 16-bit while a drawn graph may reach 2^23 points, so
// the view is not a widget of the graph's size inside a viewport: a drawing
// area of the visible size sits beside two scrollbars whose adjustments hold
// the scroll position (upper = the frame size of the scale model, page = the
// visible size). Drawing translates by the negated scroll offsets and calls
// the renderer's drawing entry; children (the error panel's button) sit in an
// overlay above it. Mouse events reach the window's controller in display
// mode 1 while no animation runs. The scale and scroll rules are those of
// PlexaViewModel, the selection those of PlexaSelection.

#include <gtkmm.h>

#include <functional>
#include <string>

#include "view/render/render.h"
#include "view/selection.h"
#include "view/view_model.h"

// A mouse event of the view, in view coordinates (scroll offsets added).
struct PlexaMouseEvent {
  GdkEventType type;
  double x, y;
  guint button; // 0 for motion
  guint state;  // modifier mask
};

// The window controller's side of the view's events.
class PlexaViewController {
public:
  virtual ~PlexaViewController() = default;
  virtual void handleEnterSelectionWithEvent(const PlexaMouseEvent &) {}
  virtual void handleDragWithEvent(const PlexaMouseEvent &) {}
  virtual void handleMouseMovedWithEvent(const PlexaMouseEvent &) {}
  // The release of a button (any display mode: it ends a gesture).
  virtual void handleMouseUpWithEvent(const PlexaMouseEvent &) {}
  virtual bool validateMenuItem(const char * /*action*/) { return false; }
  virtual void PlexaPerformCopy() {}
};

class PlexaView : public Gtk::Grid, public PlexaViewModelHost, public PlexaSelectionView {
public:
  PlexaView();
  ~PlexaView() override;

  void setController(PlexaViewController *controller) { controller_ = controller; }

  // --- Graph, mode, state ---
  void setGraph(plexa_context *ctx);
  plexa_context *graph() override { return model_.graph(); }
  void setDisplayMode(int mode, bool display);
  int displayMode() override { return display_mode_; }
  bool selectionIsPossible() const;
  bool animationIsRunning() const { return model_.animationMode() != 0; }
  PlexaSelection &selection() { return selection_; }
  PlexaViewModel &model() { return model_; }

  // --- Scale and centring (PlexaViewModel's rules) ---
  void performScaleToFactor(float s) { model_.performScaleToFactor(s); }
  void performScaleWithFactor(float f) { model_.performScaleWithFactor(f); }
  void performScaleToMaxpect() { model_.performScaleToMaxpect(); }
  void performScaleToRect(const PlexaRect &r) { model_.performScaleToRect(r); }
  void performCenterPoint(PlexaPoint p, bool lazy) { model_.performCenterPoint(p, lazy); }
  void performCenterNode(const plexa_node *n, bool lazy) { model_.performCenterNode(n, lazy); }

  // The graph size at the best-fit scale for a window growing from old_size
  // to new_size, within the defaults "maxpectAutoMin" and "maxpectAutoMax".
  PlexaSize optimumSizeFor(PlexaSize content, PlexaSize old_size, PlexaSize new_size);
  // The size the error panel needs (the text measured in the desktop font).
  PlexaSize optimumSizeForErrorMode();

  // --- Backdrop snapshot ---
  void prepareBackdrop();
  void disposeBackdrop(bool release);
  bool backdropActive() const { return backdrop_active_; }

  Glib::RefPtr<Gtk::Adjustment> hadjustment() { return hadj_; }
  Glib::RefPtr<Gtk::Adjustment> vadjustment() { return vadj_; }
  Gtk::DrawingArea &canvas() { return canvas_; }
  Gtk::Button &moreInfoButton() { return more_info_; }

  // PlexaSelectionView and PlexaViewModelHost.
  PlexaPoint currentGraphOrigin() override { return model_.currentGraphOrigin(); }
  float currentScaleFactor() override { return model_.currentScaleFactor(); }
  PlexaSize boundsSize() override { return model_.frameSize(); }
  void setNeedsDisplay() override;
  void setNeedsDisplayInRect(const PlexaRect &r) override;
  void invalidateCursorRects() override;
  void frameChanged(const PlexaSize &size) override;
  void scrolled(const PlexaPoint &p, bool no_redraw) override;
  cairo_surface_t *resizeImage() override;

private:
  bool on_canvas_draw(const Cairo::RefPtr<Cairo::Context> &cr);
  void on_canvas_allocate(Gtk::Allocation &a);
  bool on_button_press(GdkEventButton *e);
  bool on_motion(GdkEventMotion *e);
  bool on_button_release(GdkEventButton *e);
  void on_scroll_changed();
  void sync_adjustments();
  void draw_view(cairo_t *cr, bool selections);
  Glib::RefPtr<Gdk::Cursor> cursor_for(int cursor);
  std::string desktop_font();
  double error_font_size();

  PlexaViewModel model_;
  PlexaSelection selection_;
  PlexaViewController *controller_ = nullptr;
  int display_mode_ = 0;
  bool no_redraw_ = false;
  bool syncing_ = false;
  bool backdrop_active_ = false;
  cairo_surface_t *backdrop_ = nullptr;
  int cursor_ = PLEXA_CURSOR_NONE;
  Glib::RefPtr<Gtk::Adjustment> hadj_, vadj_;
  Gtk::Overlay overlay_;
  Gtk::DrawingArea canvas_;
  Gtk::Scrollbar hbar_, vbar_;
  Gtk::Button more_info_;
  bool more_info_added_ = false;
};
