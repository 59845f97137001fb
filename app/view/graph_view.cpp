// The graph view widget: drawing area, scrollbars, overlay children, mouse
// forwarding, cursors and the backdrop snapshot.

#include "view/graph_view.h"

#include <cmath>

#include "base/localization.h"
#include "base/user_defaults.h"
#include "document/user_data.h"
#include "view/render/render_view.h"

namespace {

// One renderer state serves every graph view: all draw on the main thread,
// one drawing at a time.
render_state &view_render_state() {
  static render_state st = [] {
    render_state s;
    render_state_init(s);
    return s;
  }();
  return st;
}

// The corner handle of a selected area: a 9 x 9 white square with a dark
// border, drawn once.
cairo_surface_t *resize_handle() {
  // Created at the first call and kept for later ones, so a caller must not destroy the surface.
  static cairo_surface_t *image = [] {
    cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 9, 9);
    cairo_t *cr = cairo_create(img);
    // The half-pixel offset lets the 1 wide stroke cover whole pixels: from 0.5 to 8.5 it fills
    // pixels 0 and 8, the outermost of the 9.
    cairo_rectangle(cr, 0.5, 0.5, 8, 8);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return img;
  }();
  return image;
}

// A corner cursor of 15 x 15 pixels: an angle opening toward the area, its
// hot spot at the corner's point ((1, 1), (13, 1), (1, 13) or (13, 13)).
cairo_surface_t *corner_cursor_image(int cursor) {
  // The caller owns the returned surface and must destroy it.
  cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 15, 15);
  cairo_t *cr = cairo_create(img);
  const bool right = cursor == PLEXA_CURSOR_OR || cursor == PLEXA_CURSOR_UR;
  const bool lower = cursor == PLEXA_CURSOR_UL || cursor == PLEXA_CURSOR_UR;
  // Centre of pixel 13 or 1, the same pixel that cursor_for() names as the hot spot. The two must
  // change together.
  const double x = right ? 13.5 : 1.5, y = lower ? 13.5 : 1.5;
  const double dx = right ? -9 : 9, dy = lower ? -9 : 9;
  for (int pass = 0; pass < 2; ++pass) {
    cairo_move_to(cr, x + dx, y);
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x, y + dy);
    cairo_set_line_width(cr, pass == 0 ? 3 : 1);
    cairo_set_source_rgba(cr, pass == 0 ? 1 : 0, pass == 0 ? 1 : 0, pass == 0 ? 1 : 0, 1);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  return img;
}

} // namespace

// Wires the parts together: the model reports to this view as its host, the canvas delivers
// drawing, size and mouse events, and both adjustments lead to on_scroll_changed(). The canvas
// sits in an overlay so that the error display's button can lie above it.
PlexaView::PlexaView()
    : selection_(this), hadj_(Gtk::Adjustment::create(0, 0, 1, 1, 10, 1)),
      vadj_(Gtk::Adjustment::create(0, 0, 1, 1, 10, 1)), hbar_(hadj_, Gtk::ORIENTATION_HORIZONTAL),
      vbar_(vadj_, Gtk::ORIENTATION_VERTICAL) {
  model_.setHost(this);
  model_.setSelection(&selection_);
  canvas_.set_hexpand(true);
  canvas_.set_vexpand(true);
  canvas_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                     Gdk::BUTTON_MOTION_MASK);
  canvas_.signal_draw().connect(sigc::mem_fun(*this, &PlexaView::on_canvas_draw));
  canvas_.signal_size_allocate().connect(sigc::mem_fun(*this, &PlexaView::on_canvas_allocate));
  canvas_.signal_button_press_event().connect(sigc::mem_fun(*this, &PlexaView::on_button_press));
  canvas_.signal_motion_notify_event().connect(sigc::mem_fun(*this, &PlexaView::on_motion));
  canvas_.signal_button_release_event().connect(sigc::mem_fun(*this, &PlexaView::on_button_release));
  // An unrealized canvas gets no more frames: the animation ends there,
  // without its end steps, and the view takes mouse input again.
  canvas_.signal_unrealize().connect([this] { stopAnimation(); });
  hadj_->signal_value_changed().connect(sigc::mem_fun(*this, &PlexaView::on_scroll_changed));
  vadj_->signal_value_changed().connect(sigc::mem_fun(*this, &PlexaView::on_scroll_changed));
  overlay_.add(canvas_);
  attach(overlay_, 0, 0, 1, 1);
  attach(vbar_, 1, 0, 1, 1);
  attach(hbar_, 0, 1, 1, 1);
  show_all_children();
  // Shown by the display mode alone: a window's show_all must not bring
  // them back to the error display.
  hbar_.set_no_show_all(true);
  vbar_.set_no_show_all(true);
}

PlexaView::~PlexaView() {
  // A layout pass still waiting in the main loop must not run on a destroyed view.
  bars_idle_.disconnect();
  if (backdrop_)
    cairo_surface_destroy(backdrop_);
}

void PlexaView::setGraph(plexa_context *ctx) {
  if (ctx != model_.graph())
    stopAnimation(); // no step may read the graph that goes
  disposeBackdrop(true);
  model_.setGraph(ctx);
  sync_adjustments();
  canvas_.queue_draw();
}

// Switches between no graph (0), graph shown (1), layout running (2) and failure (3). The bars,
// the selection, the "more info" button and the snapshot follow the mode; with display false no
// redraw is asked for here, though dropping the snapshot still queues one.
void PlexaView::setDisplayMode(int mode, bool display) {
  // Only staying in mode 1 keeps the snapshot; any other change may leave it showing an outdated
  // picture.
  if (!(mode == 1 && display_mode_ == 1))
    disposeBackdrop(true);
  const int old = display_mode_;
  display_mode_ = mode;
  // The error display has no scrollers: it is the panel alone.
  hbar_.set_visible(mode != 3);
  vbar_.set_visible(mode != 3);
  // A relayout frees and rebuilds the pieces the selected edges point at.
  if (mode == 2)
    selection_.setSelectionEdges(nullptr);
  // A layout resets every node's mark; the selection and highlight persist.
  if (mode == 1 && old != 1 && graph())
    plexa_restore_selection_marks(graph());
  if (mode == 3) {
    // The button is built at the first failure and afterwards only shown and hidden; a second pass
    // would connect the click handler twice.
    if (!more_info_added_) {
      more_info_.set_label(PlexaLocalizedString("moreInfo"));
      more_info_.set_halign(Gtk::ALIGN_CENTER);
      more_info_.set_valign(Gtk::ALIGN_START);
      // A widget must be able to be the default before set_default() below can make it the
      // window's default.
      more_info_.set_can_default(true);
      // With a 10 point desktop font the margin is 66 pixels.
      more_info_.set_margin_top(static_cast<int>(std::rint(error_font_size() + 56)));
      more_info_.signal_clicked().connect([this] {
        // The window and its application are looked up at the click, not when the button is built.
        // Without either, or without the action, the click does nothing.
        if (Gtk::Widget *top = get_toplevel())
          if (auto *w = dynamic_cast<Gtk::Window *>(top))
            if (auto app = w->get_application())
              if (app->has_action("showErrorPanel"))
                app->activate_action("showErrorPanel");
      });
      overlay_.add_overlay(more_info_);
      more_info_added_ = true;
    }
    more_info_.show();
    if (Gtk::Widget *top = get_toplevel())
      if (auto *w = dynamic_cast<Gtk::Window *>(top))
        w->set_default(more_info_);
  } else if (more_info_added_) {
    more_info_.hide();
  }
  if (display)
    canvas_.queue_draw();
}

// The gate for presses, drags and moves: there must be a graph, it must be shown, and no animation
// may run. Releases do not pass through it.
bool PlexaView::selectionIsPossible() const {
  return model_.graph() && display_mode_ == 1 && model_.animationMode() == 0;
}

cairo_surface_t *PlexaView::resizeImage() { return resize_handle(); }

Glib::RefPtr<Gdk::Cursor> PlexaView::cursor_for(int cursor) {
  // An empty reference makes GDK fall back to the parent window's cursor.
  if (cursor == PLEXA_CURSOR_NONE)
    return {};
  if (cursor == PLEXA_CURSOR_MOVE)
    return Gdk::Cursor::create(canvas_.get_display(), "grab");
  cairo_surface_t *img = corner_cursor_image(cursor);
  const bool right = cursor == PLEXA_CURSOR_OR || cursor == PLEXA_CURSOR_UR;
  const bool lower = cursor == PLEXA_CURSOR_UL || cursor == PLEXA_CURSOR_UR;
  GdkCursor *c = gdk_cursor_new_from_surface(canvas_.get_display()->gobj(), img, right ? 13 : 1,
                                             lower ? 13 : 1);
  // The cursor keeps what it needs of the image, so our reference can go. The wrapper returned
  // below takes over the cursor's only reference.
  cairo_surface_destroy(img);
  return Glib::wrap(c);
}

void PlexaView::setNeedsDisplay() {
  if (!no_redraw_)
    canvas_.queue_draw();
}

// Takes a rectangle in graph view coordinates and shifts it by the scroll origin to the canvas:
// with the view scrolled to x = 100, r.x = 120 becomes 20.
void PlexaView::setNeedsDisplayInRect(const PlexaRect &r) {
  const PlexaPoint s = model_.scrollOrigin();
  const PlexaRect d = plexa_integral_rect(PlexaRect{r.x - s.x, r.y - s.y, r.width, r.height});
  if (!d.isEmpty())
    canvas_.queue_draw_area(static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.width),
                            static_cast<int>(d.height));
}

// The visible rectangle is drawn in by 1 on each side, hence 2 off the width and the height.
void PlexaView::invalidateCursorRects() {
  const PlexaRect v = model_.visibleRect();
  selection_.addCursorRectsForVisibleRect(PlexaRect{v.x + 1, v.y + 1, v.width - 2, v.height - 2});
}

void PlexaView::frameChanged(const PlexaSize &) {
  sync_adjustments();
  geometry_changed_.emit();
}

// While no_redraw_ is set, setNeedsDisplay() drops its requests. The flag covers just the update
// of the bars and is cleared before listeners hear of the new geometry.
void PlexaView::scrolled(const PlexaPoint &, bool no_redraw) {
  no_redraw_ = no_redraw;
  sync_adjustments();
  no_redraw_ = false;
  geometry_changed_.emit();
}

// Copies the model's frame, clip and scroll origin into the adjustments. syncing_ is needed
// because configure() can emit value-changed, and on_scroll_changed() would then write the value
// back into the model. A clip 800 wide gives a page of 800 and a page step of 720; the lower limit
// of 1 keeps an empty frame or clip from giving a range of 0.
void PlexaView::sync_adjustments() {
  syncing_ = true;
  const PlexaSize f = model_.frameSize(), c = model_.clipSize();
  const PlexaPoint s = model_.scrollOrigin();
  hadj_->configure(s.x, 0, std::max(f.width, 1.0), 1, std::max(c.width * 0.9, 1.0),
                   std::max(c.width, 1.0));
  vadj_->configure(s.y, 0, std::max(f.height, 1.0), 1, std::max(c.height * 0.9, 1.0),
                   std::max(c.height, 1.0));
  syncing_ = false;
  // The bars keep the sliders they were allocated with (also when the clip
  // changes in the middle of an allocation): once the sizes change, lay the
  // view out again from the main loop so that they take the new ones.
  if (!bars_idle_.connected() &&
      (bars_clip_.width != c.width || bars_clip_.height != c.height ||
       bars_frame_.width != f.width || bars_frame_.height != f.height))
    bars_idle_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &PlexaView::resync_bars));
}

bool PlexaView::resync_bars() {
  // The sizes are noted before the resize is queued. The allocation that follows calls
  // sync_adjustments() again, which finds them equal and schedules nothing; otherwise the two
  // would call each other without end.
  bars_clip_ = model_.clipSize();
  bars_frame_ = model_.frameSize();
  queue_resize();
  // False removes the idle source, so that a later size change can connect a new one.
  return false;
}

// Reached when the user moves a bar. Changes that sync_adjustments() makes itself are ignored, as
// the model already holds them.
void PlexaView::on_scroll_changed() {
  if (syncing_)
    return;
  model_.scrollPoint(PlexaPoint{hadj_->get_value(), vadj_->get_value()});
  canvas_.queue_draw();
  geometry_changed_.emit();
}

// The canvas size is the model's clip size. The model must have it before the bars are set, since
// their page sizes come from it.
void PlexaView::on_canvas_allocate(Gtk::Allocation &a) {
  disposeBackdrop(true);
  model_.setClipSize(PlexaSize{static_cast<double>(a.get_width()),
                               static_cast<double>(a.get_height())});
  sync_adjustments();
  geometry_changed_.emit();
}

// Gathers the view's state into the renderer's fields and draws once. Both the canvas and the
// snapshot use it; the snapshot passes selections as false.
void PlexaView::draw_view(cairo_t *cr, bool selections) {
  plexa_context *ctx = model_.graph();
  render_view_fields v;
  v.ctx = ctx;
  v.display_mode = display_mode_;
  v.no_redraw = 0;
  v.origin_x = model_.currentGraphOrigin().x;
  v.origin_y = model_.currentGraphOrigin().y;
  // Without a graph there is no scale to ask for, so the error display and the empty view draw at
  // 1.
  v.scale = ctx ? model_.currentScaleFactor() : 1.0f;
  v.bounds_width = model_.frameSize().width;
  v.bounds_height = model_.frameSize().height;
  v.backdrop_active = backdrop_active_ ? 1 : 0;
  v.backdrop = backdrop_;
  v.anim_mode = model_.animationMode();
  v.anim_dx = anim_shift_.dx;
  v.anim_dy = anim_shift_.dy;
  v.anim_progress = anim_progress_;
  v.draw_selections = selections ? 1 : 0;
  v.selection_overlay = plexa_selection_overlay;
  v.selection_data = &selection_;
  // Looked up at the first drawing and kept, so a later change of language does not reach it.
  static const std::string error_text = PlexaLocalizedString("layoutError");
  v.error_text = error_text.c_str();
  // The fields hold a bare pointer into this string, so it must live until the drawing below is
  // done.
  const std::string font = desktop_font();
  v.font_name = font.c_str();
  if (PlexaUserData *ud = ctx ? plexa_user_data(ctx) : nullptr)
    v.colors = ud->color;
  v.shadow_rgba = render_current_shadow();
  render_view_draw_clip(view_render_state(), cr, v);
}

bool PlexaView::on_canvas_draw(const Cairo::RefPtr<Cairo::Context> &cr) {
  const PlexaPoint s = model_.scrollOrigin();
  cairo_t *c = cr->cobj();
  cairo_save(c);
  // The renderer draws in graph view coordinates. With the view scrolled to (100, 50), the point
  // (120, 70) lands at (20, 20) on the canvas.
  cairo_translate(c, -s.x, -s.y);
  draw_view(c, true);
  cairo_restore(c);
  return true;
}

// Adds the scroll origin, so that the controller gets the point in graph view coordinates.
// Answering false leaves the event to other handlers.
bool PlexaView::on_button_press(GdkEventButton *e) {
  if (!selectionIsPossible() || !controller_)
    return false;
  const PlexaPoint s = model_.scrollOrigin();
  controller_->handleEnterSelectionWithEvent(
      PlexaMouseEvent{e->type, e->x + s.x, e->y + s.y, e->button, e->state});
  return true;
}

bool PlexaView::on_button_release(GdkEventButton *e) {
  // There is no test of selectionIsPossible() here: a button pressed before a layout or an
  // animation began still reports its release.
  if (!controller_)
    return false;
  const PlexaPoint s = model_.scrollOrigin();
  controller_->handleMouseUpWithEvent(
      PlexaMouseEvent{e->type, e->x + s.x, e->y + s.y, e->button, e->state});
  return true;
}

bool PlexaView::on_motion(GdkEventMotion *e) {
  const PlexaPoint s = model_.scrollOrigin();
  const PlexaPoint p{e->x + s.x, e->y + s.y};
  const int cursor = selection_.cursorAt(p);
  // The cursor changes only when its kind does, also while no selection is possible. Before the
  // canvas has a window nothing is noted, so the next motion tries again.
  if (cursor != cursor_ && canvas_.get_window()) {
    canvas_.get_window()->set_cursor(cursor_for(cursor));
    cursor_ = cursor;
    selection_.noteCursorSet(cursor);
  }
  if (!selectionIsPossible() || !controller_)
    return false;
  // A motion event names no button, hence the 0; the state mask tells a drag from a plain move.
  const PlexaMouseEvent ev{e->type, p.x, p.y, 0, e->state};
  if (e->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK))
    controller_->handleDragWithEvent(ev);
  else
    controller_->handleMouseMovedWithEvent(ev);
  return true;
}

PlexaSize PlexaView::optimumSizeFor(PlexaSize content, PlexaSize old_size, PlexaSize new_size) {
  const PlexaUserDefaults &d = PlexaUserDefaults::standard();
  // Read from the user defaults at each call, so that changed limits count from the next sizing
  // on.
  model_.setMaxpectAutoLimits(static_cast<float>(d.floatForKey("maxpectAutoMin")),
                              static_cast<float>(d.floatForKey("maxpectAutoMax")));
  return model_.optimumSizeFor(content, old_size, new_size);
}

std::string PlexaView::desktop_font() {
  Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
  const Glib::ustring name = settings ? settings->property_gtk_font_name().get_value() : "";
  return name.empty() ? std::string("Sans 10") : std::string(name);
}

double PlexaView::error_font_size() {
  PangoFontDescription *d = pango_font_description_from_string(desktop_font().c_str());
  // Pango gives the size in units of PANGO_SCALE: "Sans 11" yields 11264 / 1024 = 11. A font name
  // without a size yields 0 and falls back to 10.
  const double size = pango_font_description_get_size(d) / static_cast<double>(PANGO_SCALE);
  pango_font_description_free(d);
  return size > 0 ? size : 10.0;
}

// Measures the error text in the desktop font and adds fixed space around it: a text 200 pixels
// wide asks for a width of 272.
PlexaSize PlexaView::optimumSizeForErrorMode() {
  Glib::RefPtr<Pango::Layout> layout = canvas_.create_pango_layout(PlexaLocalizedString("layoutError"));
  Pango::FontDescription font(desktop_font());
  layout->set_font_description(font);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  const double fs = error_font_size();
  const double emblem = 0; // the bundle's "pxbg" is not in the resources yet
  return PlexaSize{w + 72.0, h + fs + 36 + 20 + 32 + 10 + emblem + 16 + 10};
}

// Turns the backdrop on and, if there is none yet, draws the graph without selections into an
// image of the whole frame, not just the visible part. The flag stays on even when no image can be
// made.
void PlexaView::prepareBackdrop() {
  backdrop_active_ = true;
  const PlexaSize f = model_.frameSize();
  // An existing snapshot is used again. Below 1 the image would have no pixels, and 32767 is the
  // largest side a cairo image surface takes.
  if (backdrop_ || f.width < 1 || f.height < 1 || f.width > 32767 || f.height > 32767)
    return;
  cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(f.width),
                                                    static_cast<int>(f.height));
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return; // no snapshot: the view renders as usual
  }
  cairo_t *cr = cairo_create(img);
  // Were the flag still on, the renderer would be told to use a backdrop that does not exist yet.
  backdrop_active_ = false; // draw the graph itself into the snapshot
  draw_view(cr, false);
  backdrop_active_ = true;
  cairo_destroy(cr);
  backdrop_ = img;
  canvas_.queue_draw();
}

// With release false the image is kept, and the next prepareBackdrop() takes it up without
// drawing. Whoever changes what the graph looks like must pass true.
void PlexaView::disposeBackdrop(bool release) {
  backdrop_active_ = false;
  if (release && backdrop_) {
    cairo_surface_destroy(backdrop_);
    backdrop_ = nullptr;
  }
  canvas_.queue_draw();
}
