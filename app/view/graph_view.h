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
#include <memory>
#include <string>

#include "view/animation.h"
#include "view/relayout_animation.h"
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

struct plexa_edge_data;

class PlexaView : public Gtk::Grid,
                  public PlexaViewModelHost,
                  public PlexaSelectionView,
                  public PlexaAnimationMethods {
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

  // --- Animations ---
  // The object of PlexaRelayoutFinishedNotification (the window's document).
  void setNotificationObject(const void *object) { notification_object_ = object; }
  // Starts the relayout transition towards the target (or none) after a
  // relayout result: the nodes glide as outlines while the view scrolls to
  // the target; the end gives the view the new graph's size and posts
  // PlexaRelayoutFinishedNotification, once per transition. A running
  // animation is finished first, so that its own end comes before.
  void animateGraphTransitionToTarget(plexa_node *target);
  // Scrolls along the drawn path of the edge towards `node`; false while an
  // animation runs, outside display mode 1, or for a path of fewer than two
  // points.
  bool animateEdgeTransition(const plexa_edge_data *edge, const plexa_node *node);
  // One step of the running animation; 1.0 or more ends it.
  void setAnimationProgress(float progress) override;
  // Ends a running animation now: a transition runs its end steps (and posts
  // its notification), following an edge just stops. Called before a
  // relayout starts.
  void finishAnimationNow();
  // Stops a running animation without its end steps: its graph is going.
  void stopAnimation();
  // The clock of the animations (tests step them by hand).
  void setAnimationClock(PlexaAnimationClock clock) { animation_clock_ = std::move(clock); }
  PlexaAnimation *animation() { return animation_.get(); }
  float animationProgress() const { return anim_progress_; }
  const transition_shift &animationShift() const { return anim_shift_; }
  const transition_centres &animationCentres() const { return anim_centres_; }
  const follow_edge_path &animationPath() const { return anim_path_; }
  // Draws the view as the window would, into any cairo context (view
  // points, scroll offsets applied by the caller).
  void drawInto(cairo_t *cr) { draw_view(cr, true); }

  // --- Backdrop snapshot ---
  void prepareBackdrop();
  void disposeBackdrop(bool release);
  bool backdropActive() const { return backdrop_active_; }

  Glib::RefPtr<Gtk::Adjustment> hadjustment() { return hadj_; }
  Glib::RefPtr<Gtk::Adjustment> vadjustment() { return vadj_; }
  Gtk::DrawingArea &canvas() { return canvas_; }
  Gtk::Button &moreInfoButton() { return more_info_; }
  // The overlay above the drawing (the stickies are its children).
  Gtk::Overlay &overlay() { return overlay_; }
  // Emitted when the scale, the graph's place in the frame or the scroll
  // position changed: what sits on the graph follows.
  sigc::signal<void> &signalGeometryChanged() { return geometry_changed_; }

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
  bool resync_bars();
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
  sigc::connection bars_idle_;
  PlexaSize bars_clip_, bars_frame_; // what the bars' sliders were last placed for
  bool backdrop_active_ = false;
  cairo_surface_t *backdrop_ = nullptr;
  int cursor_ = PLEXA_CURSOR_NONE;
  Glib::RefPtr<Gtk::Adjustment> hadj_, vadj_;
  Gtk::Overlay overlay_;
  sigc::signal<void> geometry_changed_;
  Gtk::DrawingArea canvas_;
  Gtk::Scrollbar hbar_, vbar_;
  Gtk::Button more_info_;
  bool more_info_added_ = false;
  // Animation state.
  const void *notification_object_ = nullptr;
  float anim_progress_ = 0;
  plexa_node *anim_target_ = nullptr;
  transition_shift anim_shift_;
  transition_centres anim_centres_;
  follow_edge_path anim_path_;
  PlexaAnimationClock animation_clock_;
  // Last: destroyed first, while the canvas it watches still exists.
  std::unique_ptr<PlexaAnimation> animation_;
};
