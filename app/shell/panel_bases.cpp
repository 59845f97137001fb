/*
 * Sizes and restores dialog windows, and keeps panels in step with the current document. A tab
 * dialog must record its page sizes in initializeTabView before a page pick can resize it; the
 * pick reads the window's geometry, computes a frame with PlexaTabResizeFrame and applies it
 * through set_frame. Frames are outer sizes with the decoration, which set_frame takes off again
 * because GTK resizes the content. Panels subscribe in awakeFromNib, and the notifications then
 * reach the virtual load and validate hooks, with dataValid_ cleared when the current document's
 * relayout starts and set when it finishes.
 */
#include "shell/panel_bases.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/notification_center.h"
#include "base/user_defaults.h"
#include "shell/delegate.h"
#include "shell/document_controller.h"

// For a frame of 400 x 330 at (100, 50), content 400 x 300, page 380 x 250 and view 500 x 350, the
// content becomes 520 x 400 and the frame 520 x 430. The 120 of extra width moves x to 40, while y
// stays 50.
PlexaRect PlexaTabResizeFrame(PlexaRect frame, PlexaSize content, PlexaSize page, PlexaSize view, PlexaRect visible) {
  // The page area becomes exactly the view's size; everything around it keeps its size.
  double contentW = view.width - page.width + content.width;
  double contentH = view.height - page.height + content.height;
  double w = contentW + (frame.width - content.width);
  double h = contentH + (frame.height - content.height);
  // About the horizontal centre; the top edge stays.
  double x = frame.x - std::floor((w - frame.width) * 0.5);
  double y = frame.y;
  // Into the visible frame; the top and right edges win for an oversize window.
  x = std::max(x, visible.x);
  // The later clamp wins, so the order decides which edge an oversize window keeps: 900 wide on a
  // visible area from 0 to 800 ends at x = -100. Vertically the order is reversed, which keeps the
  // title bar reachable.
  x = std::min(x, visible.maxX() - w);
  y = std::min(y, visible.maxY() - h);
  y = std::max(y, visible.y);
  PlexaRect r{x, y, w, h};
  // Integral without changing the size by a rounding of the origin.
  return PlexaRect{std::round(r.x), std::round(r.y), std::ceil(r.width), std::ceil(r.height)};
}

std::string PlexaFrameString(PlexaRect f) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.0f %.0f %.0f %.0f", f.x, f.y, f.width, f.height);
  return buffer;
}

std::optional<PlexaRect> PlexaFrameFromString(const std::string &text) {
  PlexaRect r;
  char extra = 0;
  // The final %c catches trailing text: "10 20 300 200 x" converts five items and is refused,
  // while trailing blanks still give four.
  if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %c", &r.x, &r.y, &r.width, &r.height, &extra) != 4)
    return std::nullopt;
  // Written as negated comparisons so that a NaN size, which %lf can read, is refused too.
  if (!(r.width > 0) || !(r.height > 0))
    return std::nullopt;
  return r;
}

std::string PlexaFrameDefaultsKey(const std::string &name) { return "NSWindow Frame " + name; }

// PlexaResizingTabDialog

PlexaResizingTabDialog::PlexaResizingTabDialog() = default;
PlexaResizingTabDialog::~PlexaResizingTabDialog() = default;

namespace {

struct WindowGeometry {
  PlexaRect frame;
  PlexaSize content;
};

WindowGeometry geometry_of(Gtk::Window &w) {
  int cw = 0, ch = 0, x = 0, y = 0;
  w.get_size(cw, ch);
  w.get_position(x, y);
  WindowGeometry g{PlexaRect{double(x), double(y), double(cw), double(ch)}, PlexaSize{double(cw), double(ch)}};
  // Before the window is realized there is no Gdk window; the frame then equals the content and
  // the decoration works out as zero.
  if (Glib::RefPtr<Gdk::Window> gw = w.get_window()) {
    Gdk::Rectangle extents;
    gw->get_frame_extents(extents);
    g.frame = PlexaRect{double(extents.get_x()), double(extents.get_y()), double(extents.get_width()),
                        double(extents.get_height())};
  }
  return g;
}

void set_frame(Gtk::Window &w, PlexaRect frame, PlexaSize decoration) {
  w.move(static_cast<int>(frame.x), static_cast<int>(frame.y));
  // The lower bound of 1 is needed because GTK accepts positive sizes only, and a small frame less
  // its decoration could reach zero.
  w.resize(std::max(1, static_cast<int>(frame.width - decoration.width)),
           std::max(1, static_cast<int>(frame.height - decoration.height)));
}

} // namespace

void PlexaResizingTabDialog::awakeFromNib() {
  Gtk::Window *w = dialogWindow();
  if (!w)
    return;
  // Done before the name is looked at, so it also applies to dialogs that save no frame.
  w->set_resizable(false);
  std::string name = autosaveName();
  if (name.empty())
    return;
  std::optional<PlexaRect> saved =
      PlexaFrameFromString(PlexaUserDefaults::standard().stringForKey(PlexaFrameDefaultsKey(name)));
  if (!saved)
    return;
  GdkMonitor *screen = PlexaDelegate::screenForPosition(PlexaPoint{saved->x, saved->y});
  PlexaRect frame = PlexaDelegate::constrainFrame(*saved, screen);
  // Measured only for the decoration, the difference between frame and content; the saved frame
  // includes it, as saveFrame stores the outer frame.
  WindowGeometry g = geometry_of(*w);
  set_frame(*w, frame, PlexaSize{g.frame.width - g.content.width, g.frame.height - g.content.height});
}

void PlexaResizingTabDialog::saveFrame() {
  Gtk::Window *w = dialogWindow();
  std::string name = autosaveName();
  if (!w || name.empty())
    return;
  PlexaUserDefaults::standard().setString(PlexaFrameDefaultsKey(name), PlexaFrameString(geometry_of(*w).frame));
}

void PlexaResizingTabDialog::initializeTabView(Gtk::Stack &stack, const std::vector<Gtk::Widget *> &views) {
  stack_ = &stack;
  // A homogeneous stack would request the size of its largest page for every page, and the window
  // could not shrink to a smaller one.
  stack.set_homogeneous(false);
  stack.set_transition_type(animateTransition ? Gtk::STACK_TRANSITION_TYPE_CROSSFADE
                                              : Gtk::STACK_TRANSITION_TYPE_NONE);
  viewSize_.clear();
  for (size_t i = 0; i < views.size(); ++i) {
    int minimum = 0, natural = 0, minimumH = 0, naturalH = 0;
    views[i]->get_preferred_width(minimum, natural);
    views[i]->get_preferred_height(minimumH, naturalH);
    int w = 0, h = 0;
    views[i]->get_size_request(w, h);
    // An unset size request reads as -1, so the natural size wins there. Sizes are pushed in the
    // order of the views, which keeps viewSize(i) matched to the child named "page" plus i.
    viewSize_.push_back(PlexaSize{double(std::max(w, natural)), double(std::max(h, naturalH))});
    stack.add(*views[i], "page" + std::to_string(i));
  }
}

void PlexaResizingTabDialog::tabViewDidSelectTabViewItem(int index) {
  Gtk::Window *w = dialogWindow();
  if (!w || !stack_ || index < 0 || index >= numOfViews())
    return;
  // Window and page area are measured before the child is switched, since the new frame is the old
  // one plus the difference between the two page sizes.
  WindowGeometry g = geometry_of(*w);
  PlexaSize page{double(stack_->get_allocated_width()), double(stack_->get_allocated_height())};
  stack_->set_visible_child("page" + std::to_string(index));
  GdkMonitor *screen = PlexaDelegate::screenForPosition(PlexaPoint{g.frame.x, g.frame.y});
  PlexaRect frame =
      PlexaTabResizeFrame(g.frame, g.content, page, viewSize(index), PlexaDelegate::visibleFrame(screen));
  set_frame(*w, frame, PlexaSize{g.frame.width - g.content.width, g.frame.height - g.content.height});
}

// PlexaPanelController

PlexaPanelController::PlexaPanelController(PlexaDocumentController *controller) : controller_(controller) {}

// The registered callbacks capture this, so they must be gone before the object is.
PlexaPanelController::~PlexaPanelController() { PlexaNotificationCenter::defaultCenter().removeObserver(this); }

PlexaDocumentController &PlexaPanelController::controller() {
  return controller_ ? *controller_ : PlexaDocumentController::sharedDocumentController();
}

void PlexaPanelController::awakeFromNib() {
  PlexaNotificationCenter &center = PlexaNotificationCenter::defaultCenter();
  center.addObserver(this, PlexaRelayoutStartedNotification, nullptr,
                     [this](const PlexaNotification &n) { relayoutStarted(n.object); });
  center.addObserver(this, PlexaRelayoutFinishedNotification, nullptr,
                     [this](const PlexaNotification &n) { relayoutFinished(n.object); });
  center.addObserver(this, PlexaDocumentClosedNotification, nullptr,
                     [this](const PlexaNotification &) { documentClosed(); });
  center.addObserver(this, NSWindowDidBecomeMainNotification, nullptr,
                     [this](const PlexaNotification &n) { documentChanged(n.object); });
}

void PlexaPanelController::loadAndValidateDataForDocument(PlexaDocumentBase *document) {
  loadDataForDocument(document);
  validateDataForDocument(document);
}

void PlexaPanelController::setDataValid(bool valid) {
  dataValid_ = valid;
  // Iterates over a copy, so an observer may register another one during the call without
  // invalidating the loop. Observers are called even when the value has not changed.
  auto observers = observers_;
  for (auto &[id, fn] : observers)
    fn(valid);
}

uint64_t PlexaPanelController::observeDataValid(std::function<void(bool)> observer) {
  uint64_t id = nextObserver_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void PlexaPanelController::relayoutStarted(const void *document) {
  PlexaDocumentBase *current = controller().currentDocument();
  if (!current || document != current)
    return;
  // The flag changes before validation, so an override of validateDataForDocument that reads
  // dataValid() sees the new state. Relayouts of documents other than the current one are ignored.
  setDataValid(false);
  validateDataForDocument(current);
}

void PlexaPanelController::relayoutFinished(const void *document) {
  PlexaDocumentBase *current = controller().currentDocument();
  if (!current || document != current)
    return;
  setDataValid(true);
  validateDataForDocument(current);
}

void PlexaPanelController::documentChanged(const void *window) {
  PlexaDocumentBase *document = controller().documentForWindow(static_cast<const GtkWindow *>(window));
  // A window that belongs to no document leaves the panel's data as it is.
  if (document)
    loadAndValidateDataForDocument(document);
}

// With no document left the current one is null, so the load and validate overrides must accept
// null.
void PlexaPanelController::documentClosed() { loadAndValidateDataForDocument(controller().currentDocument()); }

// PlexaWebViewPanel

PlexaWebViewPanel::PlexaWebViewPanel() { set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY); }

void PlexaWebViewPanel::awakeFromNib() { setAcceptsMouseMovedEvents(true); }

// Reads the window's event mask rather than a separate flag, so the answer follows changes made to
// the mask elsewhere.
bool PlexaWebViewPanel::acceptsMouseMovedEvents() const {
  return (const_cast<PlexaWebViewPanel *>(this)->get_events() & Gdk::POINTER_MOTION_MASK) != 0;
}

void PlexaWebViewPanel::setAcceptsMouseMovedEvents(bool accepts) {
  if (accepts != acceptsMouseMovedEvents())
    setInheritedMouseMovedEvents(accepts);
}

void PlexaWebViewPanel::setInheritedMouseMovedEvents(bool accepts) {
  ++inheritedCalls_;
  Gdk::EventMask events = get_events();
  // Changes the motion bit alone; the other events the window listens to stay selected.
  set_events(accepts ? (events | Gdk::POINTER_MOTION_MASK) : (events & ~Gdk::POINTER_MOTION_MASK));
}
