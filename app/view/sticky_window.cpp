/*
 * Builds each sticky as an event box with hand-drawn chrome and an optional web page, and keeps
 * these boxes placed over the graph canvas. GTK handlers turn presses, motion and releases into
 * calls on the note base class, which answers through frameChanged, foldChanged, modeChanged and
 * contentChanged; those overrides then update the widgets. A content change loads HTML, the
 * finished load triggers a measurement, and its result goes to optimizeSize. The layer adds,
 * raises and removes the boxes for the manager and answers the overlay's request for each box's
 * position. Each box carries a pointer to its sticky under one key, which is how the layer gets
 * from a bare widget back to its object.
 */
#include "view/sticky_window.h"

#include <webkit2/webkit2.h>

#include <cmath>
#include <map>

#include "gdl/context.h"
#include "view/graph_view.h"

namespace {

// Object data key on a sticky's event box, holding the PlexaSticky pointer. The constructor sets
// it; stickyAncestorOf and onChildPosition read it, and a widget without it yields null, meaning
// it is no sticky.
constexpr const char *kStickyKey = "plexa-sticky";
// The script world of the program's own measuring script.
constexpr const char *kMeasureWorld = "plexa-measure";
// Evaluates to a two-element array, width at index 0 and height at index 1, the order in which
// measure() reads it.
constexpr const char *kMeasureScript =
    "[document.documentElement.scrollWidth, document.documentElement.scrollHeight]";

// Colours are fractions from 0 to 1, as cairo takes them, not bytes.
void set_rgb(cairo_t *cr, const double c[3], double alpha = 1) { cairo_set_source_rgba(cr, c[0], c[1], c[2], alpha); }

// One 11 x 11 picture: a round button with a digit, a cross, or the grow
// box's diagonal ridges.
cairo_surface_t *draw_image(const std::string &name) {
  // The suffix is 8 characters long, so "two_pressed" (11) is cut to "two". Requiring more than 8
  // keeps the subtraction from wrapping on short names and leaves a non-empty base.
  const bool pressed = name.size() > 8 && name.compare(name.size() - 8, 8, "_pressed") == 0;
  const std::string base = pressed ? name.substr(0, name.size() - 8) : name;
  int digit = base == "one" ? 1 : base == "two" ? 2 : base == "three" ? 3 : 0;
  // Unknown names leave before anything is allocated, so there is no surface or context to release
  // on this path.
  if (!digit && base != "close" && base != "grow_box")
    return nullptr;
  cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 11, 11);
  cairo_t *cr = cairo_create(img);
  if (base == "grow_box") {
    cairo_set_line_width(cr, 1);
    for (int i = 0; i < 3; ++i) {
      // Offsets 3.5, 6.5 and 9.5 give ever shorter diagonals towards the lower right corner. The
      // half pixels centre the one-unit lines on pixels, and the light line one unit to the right
      // makes each ridge look raised.
      const double o = 3.5 + 3 * i;
      cairo_move_to(cr, o, 10.5);
      cairo_line_to(cr, 10.5, o);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
      cairo_stroke(cr);
      cairo_move_to(cr, o + 1, 10.5);
      cairo_line_to(cr, 10.5, o + 1);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
      cairo_stroke(cr);
    }
  } else {
    // Radius 5 around 5.5 plus half of the one-unit outline reaches 5.5, so the circle just fills
    // the 11 x 11 picture without being cut.
    cairo_arc(cr, 5.5, 5.5, 5, 0, 2 * M_PI);
    if (pressed)
      cairo_set_source_rgba(cr, 0.25, 0.25, 0.25, 0.85);
    else
      cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
    // Preserving the path lets the stroke below outline the same circle; a plain fill would clear
    // it.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0.3, 0.3, 0.3, 0.9);
    cairo_stroke(cr);
    const double ink = pressed ? 1 : 0.2;
    cairo_set_source_rgba(cr, ink, ink, ink, 1);
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (digit) {
      // The digit as strokes, one to three bars.
      for (int i = 0; i < digit; ++i) {
        // Centres the bars on 5.5 with a spacing of 2: one bar stands at 5.5, two at 4.5 and 6.5,
        // three at 3.5, 5.5 and 7.5. Dividing by 2.0 matters, since integer division would put two
        // bars off centre.
        const double x = 5.5 + (i - (digit - 1) / 2.0) * 2;
        cairo_move_to(cr, x, 3.5);
        cairo_line_to(cr, x, 7.5);
      }
      cairo_stroke(cr);
    } else {
      cairo_move_to(cr, 3.5, 3.5);
      cairo_line_to(cr, 7.5, 7.5);
      cairo_move_to(cr, 7.5, 3.5);
      cairo_line_to(cr, 3.5, 7.5);
      cairo_stroke(cr);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(img);
  return img;
}

// Indexed by mode, then by 0 for the normal and 1 for the pressed picture, as onButtonDraw does.
const char *const kButtonImages[3][2] = {{"one", "one_pressed"}, {"two", "two_pressed"}, {"three", "three_pressed"}};

} // namespace

// Looks the picture up in a cache that lives as long as the program. The returned surface belongs
// to the cache, so callers must not destroy it. A null result isn't stored, so an unknown name is
// tried anew on each call.
cairo_surface_t *PlexaStickyImage(const std::string &name) {
  static auto *images = new std::map<std::string, cairo_surface_t *>;
  auto it = images->find(name);
  if (it != images->end())
    return it->second;
  cairo_surface_t *img = draw_image(name);
  if (img)
    (*images)[name] = img;
  return img;
}

// --- PlexaClickCounter ---

int PlexaClickCounter::press(guint32 time, double x, double y, int maxMilliseconds, int maxDistance) {
  // Distance is taken per axis from the previous press, not from the first of the series, so a
  // slow drift across several clicks still counts as one series.
  const bool near = std::fabs(x - x_) <= maxDistance && std::fabs(y - y_) <= maxDistance;
  // The subtraction is unsigned 32-bit, so it survives the event clock wrapping: a press at 10
  // after one at 4294967290 is 16 ms later. The count_ test keeps the very first press from being
  // compared with the zeroed fields.
  if (count_ > 0 && near && time - time_ <= guint32(maxMilliseconds))
    ++count_;
  else
    count_ = 1;
  time_ = time;
  x_ = x;
  y_ = y;
  return count_;
}

// --- PlexaSticky ---

void PlexaSticky::modeColors(int mode, double body[3], double bar[3], double border[3]) {
  // First index the mode, second the part (body, bar, border), third the red, green and blue
  // components.
  static const double colors[3][3][3] = {
      {{0.996, 0.957, 0.612}, {0.996, 0.918, 0.239}, {0.737, 0.663, 0.008}},
      {{0.698, 1, 0.631}, {0.514, 0.996, 0.514}, {0.282, 0.635, 0.282}},
      {{0.714, 0.792, 1}, {0.608, 0.714, 0.996}, {0.459, 0.569, 0.863}},
  };
  // A mode outside 0 to 2 falls back to the colours of mode 0 rather than reading past the table.
  const int m = mode < 0 || mode > 2 ? 0 : mode;
  for (int i = 0; i < 3; ++i) {
    body[i] = colors[m][0][i];
    bar[i] = colors[m][1][i];
    border[i] = colors[m][2][i];
  }
}

// Builds the whole widget tree once. The positions given here for the title, close button and grow
// box are provisional; layoutChildren sets them from the frame before the constructor returns.
PlexaSticky::PlexaSticky(plexa_node *node, const void *document, PlexaStickyLayer *layer)
    : PlexaStickyNote(node, document, layer), layer_(layer) {
  box_ = gtk_event_box_new();
  g_object_ref_sink(box_); // owned here: leaving the overlay never destroys it
  g_object_set_data(G_OBJECT(box_), kStickyKey, this);
  // Leaves the background to onDraw instead of the theme, so the margin and the shadow can stay
  // see-through.
  gtk_widget_set_app_paintable(box_, TRUE);
  gtk_widget_add_events(box_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON_MOTION_MASK |
                                  GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(box_, "draw", G_CALLBACK(onDraw), this);
  g_signal_connect(box_, "button-press-event", G_CALLBACK(onButtonPress), this);
  g_signal_connect(box_, "button-release-event", G_CALLBACK(onButtonRelease), this);
  g_signal_connect(box_, "motion-notify-event", G_CALLBACK(onMotion), this);
  // The arrow over the sticky, whatever the tool's cursor.
  g_signal_connect(box_, "realize", G_CALLBACK(+[](GtkWidget *w, gpointer) {
                     GdkCursor *arrow = gdk_cursor_new_from_name(gtk_widget_get_display(w), "default");
                     gdk_window_set_cursor(gtk_widget_get_window(w), arrow);
                     if (arrow)
                       g_object_unref(arrow);
                   }),
                   nullptr);
  // The wheel over a sticky scrolls and zooms nothing.
  g_signal_connect(box_, "scroll-event", G_CALLBACK(onScroll), nullptr);
  fixed_ = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(box_), fixed_);

  // Makes one small drawing area whose tag tells the shared handlers what it is: 0 to 2 for a
  // mode, -1 for the close button, -2 for the grow box.
  auto make_button = [this](int tag) {
    GtkWidget *b = gtk_drawing_area_new();
    gtk_widget_set_size_request(b, 11, 11);
    gtk_widget_add_events(b, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_object_set_data(G_OBJECT(b), "plexa-tag", GINT_TO_POINTER(tag));
    g_signal_connect(b, "draw", G_CALLBACK(onButtonDraw), this);
    g_signal_connect(b, "button-press-event", G_CALLBACK(onButtonPress), this);
    g_signal_connect(b, "button-release-event", G_CALLBACK(onButtonRelease), this);
    return b;
  };
  for (int m = 0; m < 3; ++m) {
    buttons_[m] = make_button(m);
    // Places the buttons at x 7, 19 and 31: each is 11 wide with a gap of 1.
    gtk_fixed_put(GTK_FIXED(fixed_), buttons_[m], 7 + 12 * m, 6);
  }
  title_ = gtk_label_new(title().c_str());
  gtk_label_set_ellipsize(GTK_LABEL(title_), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(title_), 0);
  gtk_label_set_single_line_mode(GTK_LABEL(title_), TRUE);
  PangoAttrList *attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_size_new_absolute(10 * PANGO_SCALE));
  pango_attr_list_insert(attrs, pango_attr_foreground_new(0x5555, 0x5555, 0x5555));
  gtk_label_set_attributes(GTK_LABEL(title_), attrs);
  pango_attr_list_unref(attrs);
  gtk_fixed_put(GTK_FIXED(fixed_), title_, 43, 5);
  close_ = make_button(-1);
  gtk_fixed_put(GTK_FIXED(fixed_), close_, 45, 6);

  // Without a newView service, or when it returns null, the sticky works without a page, so every
  // later use of web_ is guarded.
  web_ = layer_->webServices().newView ? layer_->webServices().newView() : nullptr;
  if (web_) {
    // Turns the floating reference into one held here, separate from the container's, which keeps
    // web_ valid until the destructor gives it up.
    g_object_ref_sink(web_);
    if (layer_->webServices().attach)
      layer_->webServices().attach(web_, [this] { measure(); });
    // A press in the page brings the sticky to the front; the page gets
    // the press all the same.
    g_signal_connect(web_, "button-press-event", G_CALLBACK(onWebPress), this);
    gtk_fixed_put(GTK_FIXED(fixed_), GTK_WIDGET(web_), 6, 18);
  }
  resizer_ = make_button(-2);
  gtk_fixed_put(GTK_FIXED(fixed_), resizer_, 46, 38);
  // Showing everything must come before layoutChildren: folded_children_ starts as false, which
  // matches all children visible, and a folded sticky then hides its own. Shown afterwards, the
  // hidden children would reappear.
  gtk_widget_show_all(box_);
  updateButtons();
  updateWebBackground();
  layoutChildren();
  // Comes last because attach must already be in place for the end of this first load to reach
  // measure().
  contentChanged();
}

PlexaSticky::~PlexaSticky() {
  // A pending script call holds a raw pointer to this object. Cancelling makes its callback finish
  // with the cancelled error, the one path on which it doesn't touch that pointer.
  if (measuring_) {
    g_cancellable_cancel(measuring_);
    g_object_unref(measuring_);
  }
  if (GtkWidget *parent = gtk_widget_get_parent(box_))
    gtk_container_remove(GTK_CONTAINER(parent), box_);
  gtk_widget_destroy(box_);
  g_object_unref(box_);
  if (web_)
    g_object_unref(web_);
}

// Fits the children to the current frame and fold state. The placed size starts at -1 x -1, so the
// constructor's call doesn't return early for a normal frame.
void PlexaSticky::layoutChildren() {
  const PlexaRect f = frame();
  const int w = int(f.width), h = int(f.height);
  // A move leaves the children where they are: only a new size or fold
  // lays them out again (each layout resizes up the window's hierarchy).
  if (w == placed_w_ && h == placed_h_ && fold() == folded_children_)
    return;
  const PlexaRect t = titleFrame();
  gtk_fixed_move(GTK_FIXED(fixed_), title_, int(t.x), int(t.y));
  gtk_widget_set_size_request(title_, std::max(int(t.width), 1), int(t.height));
  gtk_fixed_move(GTK_FIXED(fixed_), close_, w - 17, 6);
  // The page and grow box keep their old geometry while folded. Unfolding gets past the early
  // return because fold() then differs from folded_children_, so they are fitted before being
  // shown. With a height of 100 the page is 76 high, from 18 to 94.
  if (!fold()) {
    if (web_)
      gtk_widget_set_size_request(GTK_WIDGET(web_), std::max(w - 11, 1), std::max(h - 24, 1));
    gtk_fixed_move(GTK_FIXED(fixed_), resizer_, w - 16, h - 17);
  }
  const bool show = !fold();
  // True only when the wanted visibility differs from the current one, so a plain resize doesn't
  // touch visibility.
  if (show != !folded_children_) {
    folded_children_ = !show;
    for (GtkWidget *b : buttons_)
      gtk_widget_set_visible(b, show);
    if (web_)
      gtk_widget_set_visible(GTK_WIDGET(web_), show);
    gtk_widget_set_visible(resizer_, show);
  }
  if (w != placed_w_ || h != placed_h_) {
    placed_w_ = w;
    placed_h_ = h;
    gtk_widget_set_size_request(box_, w, h);
  }
  gtk_widget_queue_draw(box_);
}

void PlexaSticky::updateWebBackground() {
  // The page lies on the body's colour. A transparent page needs a window
  // with an alpha channel, which a desktop without compositing lacks, so
  // the colour is the page's own.
  if (!web_)
    return;
  double body[3], bar[3], border[3];
  modeColors(mode(), body, bar, border);
  const GdkRGBA colour{body[0], body[1], body[2], 1};
  webkit_web_view_set_background_color(web_, &colour);
}

// A mode without information is greyed out and insensitive. The redraw is needed too, because the
// button of the current mode is drawn as pressed.
void PlexaSticky::updateButtons() {
  for (int m = 0; m < 3; ++m) {
    gtk_widget_set_sensitive(buttons_[m], hasInfo(m));
    gtk_widget_queue_draw(buttons_[m]);
  }
}

// Size and position take separate paths: layoutChildren handles the size and does nothing on a
// pure move, while queuePlacement has the overlay ask for the new position.
void PlexaSticky::frameChanged() {
  layoutChildren();
  layer_->queuePlacement();
}

void PlexaSticky::foldChanged() { layoutChildren(); }

void PlexaSticky::modeChanged() {
  updateButtons();
  updateWebBackground();
  gtk_widget_queue_draw(box_);
}

void PlexaSticky::contentChanged() {
  if (!web_ || !layer_->webServices().loadHTML)
    return;
  layer_->webServices().loadHTML(web_, contentHTML(), layer_->baseURI());
}

// Asks the page for its content size and passes the answer to optimizeSize. A new call cancels the
// one still running, so an older page's size can't arrive after a newer one's. measuring_ stays
// set after a result; cancelling it then has nothing left to stop.
void PlexaSticky::measure() {
  if (!web_)
    return;
  if (measuring_) {
    g_cancellable_cancel(measuring_);
    g_object_unref(measuring_);
  }
  measuring_ = g_cancellable_new();
  webkit_web_view_evaluate_javascript(
      web_, kMeasureScript, -1, kMeasureWorld, nullptr, measuring_,
      +[](GObject *source, GAsyncResult *result, gpointer self) {
        GError *error = nullptr;
        JSCValue *value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          // After a cancel the sticky may already be destroyed, so self must not be used until
          // this test has ruled that out.
          const bool gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          g_error_free(error);
          if (!gone) // a failed measurement keeps the size
            ++static_cast<PlexaSticky *>(self)->measured_;
          return;
        }
        auto *sticky = static_cast<PlexaSticky *>(self);
        // NaN stands for no answer. Anything but an array of two numbers leaves it in place, and
        // the finite check below then skips the resize while the load still counts as measured.
        double w = NAN, h = NAN;
        if (jsc_value_is_array(value)) {
          JSCValue *a = jsc_value_object_get_property_at_index(value, 0);
          JSCValue *b = jsc_value_object_get_property_at_index(value, 1);
          if (jsc_value_is_number(a) && jsc_value_is_number(b)) {
            w = jsc_value_to_double(a);
            h = jsc_value_to_double(b);
          }
          // Each property read returned a reference of its own, which has to be dropped apart from
          // the array's.
          g_object_unref(a);
          g_object_unref(b);
        }
        g_object_unref(value);
        ++sticky->measured_;
        if (std::isfinite(w) && std::isfinite(h))
          sticky->optimizeSize(w, h);
      },
      this);
}

gboolean PlexaSticky::onScroll(GtkWidget *, GdkEvent *, gpointer) { return TRUE; }

gboolean PlexaSticky::onWebPress(GtkWidget *, GdkEventButton *e, gpointer self) {
  if (e->button == GDK_BUTTON_PRIMARY && e->type == GDK_BUTTON_PRESS)
    static_cast<PlexaSticky *>(self)->orderFront();
  return FALSE;
}

// Paints back to front: shadow, body, title bar, border. The visible note is inset by 5 on each
// side of the widget, and that margin holds the shadow.
gboolean PlexaSticky::onDraw(GtkWidget *w, cairo_t *cr, gpointer data) {
  auto *self = static_cast<PlexaSticky *>(data);
  const double bw = gtk_widget_get_allocated_width(w), bh = gtk_widget_get_allocated_height(w);
  double body[3], bar[3], border[3];
  modeColors(self->mode(), body, bar, border);
  // A soft shadow under the body only.
  for (int i = 4; i >= 1; --i) {
    // Four overlapping layers, widest first, add up to a shadow that darkens towards the body.
    // Layer 4 starts at x 2 and is bw - 4 wide, layer 1 at x 4.25 and bw - 8.5 wide; the extra 1.5
    // in y pushes them downwards.
    cairo_rectangle(cr, 5 - i * 0.75, 5 - i * 0.5 + 1.5, bw - 10 + i * 1.5, bh - 10 + i * 1.5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.05);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 5, 5, bw - 10, bh - 10);
  set_rgb(cr, body, 0.9);
  cairo_fill(cr);
  cairo_rectangle(cr, 5, 5, bw - 10, 13);
  set_rgb(cr, bar);
  cairo_fill(cr);
  // The half-pixel inset keeps the one-unit border sharp and inside the body: for a width of 200
  // it runs from 5.5 to 194.5, within the body's 5 to 195.
  cairo_rectangle(cr, 5.5, 5.5, bw - 11, bh - 11);
  set_rgb(cr, border);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return FALSE; // the children draw on top
}

gboolean PlexaSticky::onButtonDraw(GtkWidget *w, cairo_t *cr, gpointer data) {
  auto *self = static_cast<PlexaSticky *>(data);
  const int tag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "plexa-tag"));
  const bool pressed = self->pressed_button_ == w;
  const char *name = nullptr;
  // A mode button looks pressed both while held down and while its mode is the current one. The
  // grow box has a single picture, whatever its state.
  if (tag >= 0)
    name = kButtonImages[tag][pressed || tag == self->mode() ? 1 : 0];
  else if (tag == -1)
    name = pressed ? "close_pressed" : "close";
  else
    name = "grow_box";
  cairo_surface_t *img = PlexaStickyImage(name);
  if (!img)
    return FALSE;
  cairo_set_source_surface(cr, img, 0, 0);
  if (tag >= 0 && !gtk_widget_is_sensitive(w))
    cairo_paint_with_alpha(cr, 0.35);
  else
    cairo_paint(cr);
  return TRUE;
}

// Starts a move and records what pointerMoved needs to work out later positions. Root coordinates
// serve for both click counting and dragging, since local ones shift as the sticky moves under the
// pointer.
void PlexaSticky::pointerPressed(double rootX, double rootY, double localX, double localY, guint32 time) {
  int dbl_time = 400, dbl_distance = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &dbl_time, "gtk-double-click-distance",
               &dbl_distance, nullptr);
  click_count_ = clicks_.press(time, rootX, rootY, dbl_time, dbl_distance);
  drag_ = Drag::Moving;
  press_root_x_ = rootX;
  press_root_y_ = rootY;
  press_local_x_ = localX;
  press_local_y_ = localY;
  // Taken before mouseDown so that it holds the frame as it was at the press, the base for the
  // differences in pointerMoved.
  press_frame_ = frame();
  mouseDown({localX, localY});
}

void PlexaSticky::pointerMoved(double rootX, double rootY) {
  const PlexaRect f = frame();
  // The event's place in the sticky where it is now (its window may not
  // have moved yet).
  if (drag_ == Drag::Moving)
    mouseDragged({press_local_x_ + rootX - press_root_x_ - (f.x - press_frame_.x),
                  press_local_y_ + rootY - press_root_y_ - (f.y - press_frame_.y)});
  else if (drag_ == Drag::Resizing) {
    GdkModifierType mods = GdkModifierType(0);
    gtk_get_current_event_state(&mods);
    // The grow box sits at the lower right corner and shifts with the size, so here the growth is
    // subtracted instead of the move: local 4, pointer 30 further, width already up by 20, gives
    // 14.
    resizerDragged({press_local_x_ + rootX - press_root_x_ - (f.width - press_frame_.width),
                    press_local_y_ + rootY - press_root_y_ - (f.height - press_frame_.height)},
                   (mods & GDK_CONTROL_MASK) != 0);
  }
}

// Drag state is cleared before mouseUp runs, so code called from there finds the sticky idle. A
// resize ends without a call to the note, and with no drag under way nothing happens.
void PlexaSticky::pointerReleased() {
  const Drag was = drag_;
  drag_ = Drag::Idle;
  if (was == Drag::Moving)
    mouseUp(click_count_);
}

// Serves the box and all its buttons. Every path returns TRUE, which stops a press on a button
// from travelling up to the box and starting a move there.
gboolean PlexaSticky::onButtonPress(GtkWidget *w, GdkEventButton *e, gpointer data) {
  auto *self = static_cast<PlexaSticky *>(data);
  // hitTest works in the frame's coordinates, so the frame's origin is added to the event's local
  // place. This test comes before those on type and button, so double presses and other buttons in
  // the margin also go to the view.
  if (w == self->box_ && !self->hitTest({self->frame().x + e->x, self->frame().y + e->y})) {
    // The margin: the press and what follows of it belong to the view.
    self->forwarding_ = true;
    self->forwardToView(reinterpret_cast<GdkEvent *>(e));
    return TRUE;
  }
  if (e->type != GDK_BUTTON_PRESS) // the click count is our own
    return TRUE;
  if (e->button != GDK_BUTTON_PRIMARY)
    return TRUE;
  // A left press inside brings the sticky to the front first.
  self->orderFront();
  // Has to return before the tag is read: the box carries no tag, and missing data would read as
  // 0, the first mode.
  if (w == self->box_) {
    self->pointerPressed(e->x_root, e->y_root, e->x, e->y, e->time);
    return TRUE;
  }
  const int tag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "plexa-tag"));
  if (tag == -2) { // the grow box
    self->drag_ = Drag::Resizing;
    self->press_root_x_ = e->x_root;
    self->press_root_y_ = e->y_root;
    self->press_local_x_ = e->x;
    self->press_local_y_ = e->y;
    self->press_frame_ = self->frame();
    self->resizerDown({e->x, e->y});
    return TRUE;
  }
  if (tag >= 0 && !self->hasInfo(tag))
    return TRUE;
  // Only remembers the button; the action waits for the release, so the user can still slide off
  // to cancel.
  self->pressed_button_ = w;
  gtk_widget_queue_draw(w);
  return TRUE;
}

gboolean PlexaSticky::onButtonRelease(GtkWidget *w, GdkEventButton *e, gpointer data) {
  auto *self = static_cast<PlexaSticky *>(data);
  // Tested before the button number, because a margin press with any button set the flag and its
  // release must clear it and reach the view.
  if (w == self->box_ && self->forwarding_) {
    self->forwarding_ = false;
    self->forwardToView(reinterpret_cast<GdkEvent *>(e));
    return TRUE;
  }
  if (e->button != GDK_BUTTON_PRIMARY)
    return TRUE;
  if (w == self->box_ || self->drag_ == Drag::Resizing) {
    self->pointerReleased();
    return TRUE;
  }
  if (self->pressed_button_ != w)
    return TRUE;
  // Cleared before the action runs, so the button is already drawn as released and no stale press
  // remains if closeSticky takes the widget out of the view.
  self->pressed_button_ = nullptr;
  gtk_widget_queue_draw(w);
  // The far edges are exclusive: on an 11-wide button x counts from 0 up to but not including 11.
  const bool inside = e->x >= 0 && e->y >= 0 && e->x < gtk_widget_get_allocated_width(w) &&
                      e->y < gtk_widget_get_allocated_height(w);
  if (!inside)
    return TRUE;
  const int tag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "plexa-tag"));
  if (tag >= 0)
    self->switchInfo(tag);
  else if (tag == -1)
    self->closeSticky(); // may take the sticky out of the view; it lives on
  return TRUE;
}

gboolean PlexaSticky::onMotion(GtkWidget *, GdkEventMotion *e, gpointer data) {
  auto *self = static_cast<PlexaSticky *>(data);
  // Forwarding wins over dragging, so a drag begun in the margin stays with the view even when the
  // pointer crosses the note.
  if (self->forwarding_) {
    self->forwardToView(reinterpret_cast<GdkEvent *>(e));
    return TRUE;
  }
  if (self->drag_ != Drag::Idle)
    self->pointerMoved(e->x_root, e->y_root);
  return TRUE;
}

// Sends a copy of a button or motion event to the canvas as if it had happened there. Nothing is
// sent while the canvas has no window.
void PlexaSticky::forwardToView(GdkEvent *e) {
  GtkWidget *canvas = GTK_WIDGET(layer_->view().canvas().gobj());
  GdkWindow *target = gtk_widget_get_window(canvas);
  if (!target)
    return;
  // The canvas fills the overlay from its origin, where the sticky lies at
  // its place.
  const GdkRectangle at = layer_->placeOf(this);
  GdkEvent *copy = gdk_event_copy(e);
  // The copy holds a reference to its window. The old one is released and the new one taken, so
  // that gdk_event_free below drops the right one.
  g_object_unref(copy->any.window);
  copy->any.window = GDK_WINDOW(g_object_ref(target));
  if (copy->type == GDK_MOTION_NOTIFY) {
    // With the sticky at 120 in the overlay, an event at local x 3 becomes 123 on the canvas. Root
    // coordinates need no change.
    copy->motion.x = e->motion.x + at.x;
    copy->motion.y = e->motion.y + at.y;
  } else {
    copy->button.x = e->button.x + at.x;
    copy->button.y = e->button.y + at.y;
  }
  gtk_widget_event(canvas, copy);
  gdk_event_free(copy);
}

// --- PlexaStickyLayer ---

PlexaStickyLayer::PlexaStickyLayer(PlexaView &view, const void *document, std::string baseURI,
                                   PlexaStickyWebServices web, std::function<void()> highlightChanged)
    : view_(view), base_uri_(std::move(baseURI)), web_(std::move(web)),
      highlight_changed_(std::move(highlightChanged)),
      manager_(std::make_unique<PlexaStickyManager>(this, document)) {
  position_handler_ = g_signal_connect(view_.overlay().gobj(), "get-child-position", G_CALLBACK(onChildPosition), this);
  geometry_ = view_.signalGeometryChanged().connect([this] { manager_->applyScreenChange(); });
}

PlexaStickyLayer::~PlexaStickyLayer() {
  // Signals and the idle call go first, since they hold a raw pointer to the layer. The stickies
  // are destroyed last, while the overlay and the other members they use are still there.
  geometry_.disconnect();
  if (placement_idle_)
    g_source_remove(placement_idle_);
  g_signal_handler_disconnect(view_.overlay().gobj(), position_handler_);
  manager_.reset();
}

// Starts with w itself and climbs the parents, so a button or page inside a sticky leads to it. A
// null w gives null.
PlexaSticky *PlexaStickyLayer::stickyAncestorOf(GtkWidget *w) const {
  for (; w; w = gtk_widget_get_parent(w))
    if (auto *s = static_cast<PlexaSticky *>(g_object_get_data(G_OBJECT(w), kStickyKey)))
      return s;
  return nullptr;
}

GdkRectangle PlexaStickyLayer::placeOf(const PlexaStickyNote *s) const {
  const PlexaRect f = s->frame();
  const PlexaPoint scroll = view_.model().scrollOrigin();
  // The position is rounded and the size cut to whole units, the same cut layoutChildren makes, so
  // the allocation agrees with the requested size. Frame x 250.6 with scroll 100.25 gives 150.35,
  // placed at 150.
  return GdkRectangle{int(std::lround(f.x - scroll.x)), int(std::lround(f.y - scroll.y)), int(f.width),
                      int(f.height)};
}

gboolean PlexaStickyLayer::onChildPosition(GtkOverlay *, GtkWidget *w, GdkRectangle *r, gpointer data) {
  auto *self = static_cast<PlexaStickyLayer *>(data);
  auto *s = static_cast<PlexaSticky *>(g_object_get_data(G_OBJECT(w), kStickyKey));
  // FALSE leaves other children of the overlay, and stickies of another layer, to the remaining
  // placement.
  if (!s || s->layer() != self)
    return FALSE;
  *r = self->placeOf(s);
  return TRUE;
}

void PlexaStickyLayer::queuePlacement() {
  // Not from inside an allocation: the overlay lays out again in the same
  // frame.
  if (placement_idle_)
    return;
  placement_idle_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE, +[](gpointer data) -> gboolean {
    auto *self = static_cast<PlexaStickyLayer *>(data);
    // Reset before the allocation is queued, so a later change can schedule a new pass. Until then
    // further requests merge into this one.
    self->placement_idle_ = 0;
    gtk_widget_queue_allocate(GTK_WIDGET(self->view_.overlay().gobj()));
    return G_SOURCE_REMOVE;
  }, this, nullptr);
}

PlexaPoint PlexaStickyLayer::contextToScreen(PlexaPoint p, bool integral) const {
  return view_.model().contextToScreen(p, integral);
}

PlexaPoint PlexaStickyLayer::screenToContext(PlexaPoint p, bool integral) const {
  return view_.model().screenToContext(p, integral);
}

PlexaRect PlexaStickyLayer::viewFrame() const {
  const PlexaSize f = view_.model().frameSize();
  return {0, 0, f.width, f.height};
}

plexa_context *PlexaStickyLayer::graph() const { return view_.graph(); }

bool PlexaStickyLayer::graphShown() const {
  plexa_context *ctx = view_.graph();
  return ctx && ctx->layout_done && view_.displayMode() == 1;
}

void PlexaStickyLayer::setNeedsDisplay() { view_.setNeedsDisplay(); }

void PlexaStickyLayer::setNeedsDisplayInRect(const PlexaRect &r) { view_.setNeedsDisplayInRect(r); }

void PlexaStickyLayer::highlightChanged() {
  if (highlight_changed_)
    highlight_changed_();
}

std::unique_ptr<PlexaStickyNote> PlexaStickyLayer::makeSticky(plexa_node *node, const void *document) {
  return std::make_unique<PlexaSticky>(node, document, this);
}

// The cast holds because makeSticky creates nothing but PlexaSticky objects; the same goes for
// removal and raising. A widget that already has a parent is only shown and placed, since GTK
// allows a widget one parent.
void PlexaStickyLayer::stickyAdded(PlexaStickyNote *s) {
  GtkWidget *w = static_cast<PlexaSticky *>(s)->widget();
  if (!gtk_widget_get_parent(w))
    gtk_overlay_add_overlay(view_.overlay().gobj(), w);
  gtk_widget_show(w);
  queuePlacement();
}

void PlexaStickyLayer::stickyRemoved(PlexaStickyNote *s) {
  GtkWidget *w = static_cast<PlexaSticky *>(s)->widget();
  // The sticky's own reference keeps the widget alive once it is out of the overlay, so
  // stickyAdded can put it back.
  if (GtkWidget *parent = gtk_widget_get_parent(w))
    gtk_container_remove(GTK_CONTAINER(parent), w);
}

void PlexaStickyLayer::stickyToFront(PlexaStickyNote *s) {
  GtkWidget *w = static_cast<PlexaSticky *>(s)->widget();
  // Index -1 moves the widget to the end of the overlay's list, which is drawn on top. One outside
  // the overlay has no place in that list and is skipped.
  if (gtk_widget_get_parent(w))
    gtk_overlay_reorder_overlay(view_.overlay().gobj(), w, -1);
}
