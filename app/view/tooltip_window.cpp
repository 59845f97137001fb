// The shared tooltip window (see tooltip_window.h).
#include "view/tooltip_window.h"

#include <cmath>

#include "view/tooltip_placement.h"

namespace {

// Held by a plain pointer: an instance still shown at exit is left to the
// process's end rather than destroyed after GTK has gone.
PlexaToolTip *&shared_tip() {
  // The pointer is returned by reference so that the set operations can store a new instance in it
  // and release() can clear it.
  static PlexaToolTip *tip = nullptr;
  return tip;
}

// A null event yields (0, 0), so the callers, which pass uninitialised doubles, still get a
// defined position.
void root_of(const GdkEvent *event, double *x, double *y) {
  *x = *y = 0;
  if (event)
    gdk_event_get_root_coords(event, x, y);
}

} // namespace

PlexaToolTip::PlexaToolTip() : window_(Gtk::WINDOW_POPUP) {
  window_.set_type_hint(Gdk::WINDOW_TYPE_HINT_TOOLTIP);
  window_.set_decorated(false);
  window_.set_resizable(false);
  window_.set_accept_focus(false);
  window_.set_default_size(20, 10);
  window_.set_opacity(0.9);
  // This name is what the #plexa-tooltip selectors in the style sheet below match.
  window_.set_name("plexa-tooltip");
  // A pale yellow background (1, 1, 0.792) and no padding of the theme.
  css_ = Gtk::CssProvider::create();
  css_->load_from_data("#plexa-tooltip { background-color: rgb(255, 255, 202); padding: 0; "
                       "border: none; }\n#plexa-tooltip label { color: black; }");
  // A provider added to one widget's style context does not reach its children, so the label needs
  // its own registration on the next line.
  window_.get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  label_.get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  label_.set_selectable(false);
  label_.set_halign(Gtk::ALIGN_CENTER);
  label_.set_valign(Gtk::ALIGN_CENTER);
  window_.add(label_);
  // window_.show() shows the window alone, not its child, so the label is made visible once here.
  label_.show();
}

PlexaToolTip::~PlexaToolTip() { window_.hide(); }

void PlexaToolTip::showString(const std::string &text, double x, double y, int alignment) {
  if (text.empty()) {
    window_.hide();
    return;
  }
  showAttributedString(text, nullptr, x, y, alignment);
}

void PlexaToolTip::showAttributedString(const std::string &text, PangoAttrList *attributes,
                                        double x, double y, int alignment) {
  // An alignment other than centre or right falls back to left. This only arranges lines of text
  // against each other; the label as a whole stays centred in the window.
  label_.set_justify(alignment == alignCenter  ? Gtk::JUSTIFY_CENTER
                     : alignment == alignRight ? Gtk::JUSTIFY_RIGHT
                                               : Gtk::JUSTIFY_LEFT);
  label_.set_text(text);
  // The label is reused from one show to the next, so a null list has to clear the attributes of
  // the previous text.
  if (attributes)
    gtk_label_set_attributes(label_.gobj(), attributes); // the label refs its own copy
  else
    gtk_label_set_attributes(label_.gobj(), nullptr);
  // The text's own size, plus 10 in width and 1 in height.
  Glib::RefPtr<Pango::Layout> layout = label_.get_layout();
  // Measured only now, because the text and its attributes decide the size. A layout of 60 x 17
  // pixels gives a content size of 70 x 18, which updateLocation() also uses for later moves.
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  width_ = tw + 10;
  height_ = th + 1;
  label_.set_size_request(width_, height_);
  window_.resize(width_, height_);
  // Must come before updateLocation(), which does nothing for a window that is not visible.
  window_.show();
  updateLocation(x, y);
}

void PlexaToolTip::updateLocation(double x, double y) {
  if (!window_.get_visible())
    return;
  GdkDisplay *display = gdk_display_get_default();
  if (!display)
    return;
  // floor() keeps fractional positions on the correct side of zero: -0.5 becomes -1, where a plain
  // cast would give 0 and could pick the neighbouring monitor.
  GdkMonitor *monitor = gdk_display_get_monitor_at_point(display, (int)std::floor(x),
                                                         (int)std::floor(y));
  if (!monitor)
    monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle g{0, 0, 0, 0};
  if (monitor)
    gdk_monitor_get_geometry(monitor, &g);
  // For a monitor 1920 wide at x = 0, a pointer at 1900 and a width of 100, the right side fails
  // (1925 > 1820), so the tooltip goes left to 1900 - 105 = 1795.
  const tooltip_origin o = tooltip_place(x, y, width_, height_,
                                         tooltip_rect{(double)g.x, (double)g.y, (double)g.width,
                                                      (double)g.height});
  window_.move(o.x, o.y);
}

void PlexaToolTip::setString(const std::string &text, double x, double y, int alignment) {
  if (!shared_tip())
    shared_tip() = new PlexaToolTip();
  shared_tip()->showString(text, x, y, alignment);
}

void PlexaToolTip::setAttributedString(const std::string &text, PangoAttrList *attributes,
                                       double x, double y, int alignment) {
  if (!shared_tip())
    shared_tip() = new PlexaToolTip();
  shared_tip()->showAttributedString(text, attributes, x, y, alignment);
}

void PlexaToolTip::setString(const std::string &text, const GdkEvent *event, int alignment) {
  double x, y;
  root_of(event, &x, &y);
  setString(text, x, y, alignment);
}

void PlexaToolTip::setAttributedString(const std::string &text, PangoAttrList *attributes,
                                       const GdkEvent *event, int alignment) {
  double x, y;
  root_of(event, &x, &y);
  setAttributedString(text, attributes, x, y, alignment);
}

// Unlike the set operations this never creates the instance, so pointer motion before the first
// tooltip costs nothing.
void PlexaToolTip::updateLocationForEvent(double x, double y) {
  if (shared_tip())
    shared_tip()->updateLocation(x, y);
}

void PlexaToolTip::updateLocationForEvent(const GdkEvent *event) {
  double x, y;
  root_of(event, &x, &y);
  updateLocationForEvent(x, y);
}

// Deleting a null pointer has no effect, so repeated calls are harmless. Clearing the pointer
// makes the next set operation build a new instance; a pointer obtained earlier from shared() is
// dangling after this.
void PlexaToolTip::release() {
  delete shared_tip();
  shared_tip() = nullptr;
}

PlexaToolTip *PlexaToolTip::shared() { return shared_tip(); }
