#pragma once
// The sticky notes on screen: PlexaSticky, the widget of one note (title bar
// with the three mode buttons, the title and the close button; the chosen
// information text in a web view; the grow box), and PlexaStickyLayer, the
// graph view's side of the manager (the stickies are children of the view's
// overlay, each at its frame minus the scroll offsets).
//
// The web views come from the application's web services (shared settings:
// the pages' scripts never run; the policy: only the program's own load is
// used, links open in the user's browser), handed in by the shell. A loaded
// page is measured by a script of the program's own, run in a script world
// of its own, which the page's scripts never see. Main thread only.

#include <gtk/gtk.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <string>

#include "view/sticky_manager.h"

typedef struct _WebKitWebView WebKitWebView;
class PlexaView;

// What a sticky needs of the application's web views.
struct PlexaStickyWebServices {
  // A new view on the shared settings (a floating reference).
  std::function<WebKitWebView *()> newView;
  // Wires the view to the shared policy; onFinished runs after each load.
  std::function<void(WebKitWebView *, std::function<void()> onFinished)> attach;
  // Loads the program's own HTML with the base URI.
  std::function<void(WebKitWebView *, const std::string &html, const std::string &baseURI)> loadHTML;
};

// Counts the clicks of a multiple click from the presses' times and places
// (a press farther or later than the desktop's double-click limits starts
// again at 1).
class PlexaClickCounter {
public:
  int press(guint32 time, double x, double y, int maxMilliseconds, int maxDistance);

private:
  int count_ = 0;
  guint32 time_ = 0;
  double x_ = 0, y_ = 0;
};

class PlexaStickyLayer;

class PlexaSticky : public PlexaStickyNote {
public:
  PlexaSticky(plexa_node *node, const void *document, PlexaStickyLayer *layer);
  ~PlexaSticky() override;

  GtkWidget *widget() const { return box_; }
  PlexaStickyLayer *layer() const { return layer_; }
  WebKitWebView *webView() const { return web_; }
  GtkWidget *modeButton(int m) const { return buttons_[m]; }
  GtkWidget *closeButton() const { return close_; }
  GtkWidget *resizer() const { return resizer_; }
  GtkWidget *titleLabel() const { return title_; }
  // How many loads have been measured (tests wait for it).
  int measuredLoads() const { return measured_; }
  // The colours of a mode: body, title bar, border (RGB).
  static void modeColors(int mode, double body[3], double bar[3], double border[3]);

  // Pointer events in root coordinates, as the widget's handlers pass them
  // (tests call them to drive the sticky).
  void pointerPressed(double rootX, double rootY, double localX, double localY, guint32 time);
  void pointerMoved(double rootX, double rootY);
  void pointerReleased();

protected:
  void frameChanged() override;
  void contentChanged() override;
  void modeChanged() override;
  void foldChanged() override;

private:
  static gboolean onDraw(GtkWidget *, cairo_t *cr, gpointer self);
  static gboolean onButtonDraw(GtkWidget *, cairo_t *cr, gpointer self);
  static gboolean onButtonPress(GtkWidget *, GdkEventButton *e, gpointer self);
  static gboolean onButtonRelease(GtkWidget *, GdkEventButton *e, gpointer self);
  static gboolean onMotion(GtkWidget *, GdkEventMotion *e, gpointer self);
  static gboolean onScroll(GtkWidget *, GdkEvent *, gpointer);
  static gboolean onWebPress(GtkWidget *, GdkEventButton *e, gpointer self);
  void measure();
  // Hands a pointer event of the margin to the graph view's canvas.
  void forwardToView(GdkEvent *e);
  void layoutChildren();
  void updateButtons();
  void updateWebBackground();

  PlexaStickyLayer *layer_;
  GtkWidget *box_ = nullptr;   // the event box: the body's events, the drawing
  GtkWidget *fixed_ = nullptr; // the children at their places
  GtkWidget *buttons_[3] = {};
  GtkWidget *title_ = nullptr;
  GtkWidget *close_ = nullptr;
  GtkWidget *resizer_ = nullptr;
  WebKitWebView *web_ = nullptr;
  GCancellable *measuring_ = nullptr;
  int measured_ = 0;
  int placed_w_ = -1, placed_h_ = -1;
  bool folded_children_ = false;
  // A press on the body or the grow box: where it was (root and local) and
  // the sticky's place and size then.
  enum class Drag { Idle, Moving, Resizing } drag_ = Drag::Idle;
  double press_root_x_ = 0, press_root_y_ = 0, press_local_x_ = 0, press_local_y_ = 0;
  PlexaRect press_frame_;
  GtkWidget *pressed_button_ = nullptr;
  PlexaClickCounter clicks_;
  int click_count_ = 0;
  bool forwarding_ = false; // a press in the margin: its events go to the view
};

class PlexaStickyLayer : public PlexaStickyManagerHost {
public:
  // The layer of a graph view; document is the window's document (its file
  // URI is the base of the pages). highlightChanged runs when a drag
  // highlights or clears (the window shows the status then).
  PlexaStickyLayer(PlexaView &view, const void *document, std::string baseURI, PlexaStickyWebServices web,
                   std::function<void()> highlightChanged = {});
  ~PlexaStickyLayer() override;

  PlexaStickyManager &manager() { return *manager_; }
  PlexaView &view() { return view_; }
  const std::string &baseURI() const { return base_uri_; }
  const PlexaStickyWebServices &webServices() const { return web_; }
  // The sticky whose widget is w, or whose widget holds w.
  PlexaSticky *stickyAncestorOf(GtkWidget *w) const;
  // Where the sticky lies in the view's overlay (frame minus scroll).
  GdkRectangle placeOf(const PlexaStickyNote *s) const;
  // Lays the overlay out again (the stickies' places changed).
  void queuePlacement();

  // PlexaStickyHost and PlexaStickyManagerHost.
  PlexaPoint contextToScreen(PlexaPoint p, bool integral) const override;
  PlexaPoint screenToContext(PlexaPoint p, bool integral) const override;
  PlexaRect viewFrame() const override;
  plexa_context *graph() const override;
  void setNeedsDisplay() override;
  void setNeedsDisplayInRect(const PlexaRect &r) override;
  void highlightChanged() override;
  std::unique_ptr<PlexaStickyNote> makeSticky(plexa_node *node, const void *document) override;
  void stickyAdded(PlexaStickyNote *s) override;
  void stickyRemoved(PlexaStickyNote *s) override;
  void stickyToFront(PlexaStickyNote *s) override;
  bool graphShown() const override;

private:
  static gboolean onChildPosition(GtkOverlay *, GtkWidget *w, GdkRectangle *r, gpointer self);

  PlexaView &view_;
  std::string base_uri_;
  PlexaStickyWebServices web_;
  std::function<void()> highlight_changed_;
  gulong position_handler_ = 0;
  guint placement_idle_ = 0;
  sigc::connection geometry_;
  // Last: its stickies go first, while the layer they use still exists.
  std::unique_ptr<PlexaStickyManager> manager_;
};

// The eleven-point pictures of the stickies ("one", "one_pressed", "two",
// "two_pressed", "three", "three_pressed", "close", "close_pressed",
// "grow_box"), drawn once; NULL for another name.
cairo_surface_t *PlexaStickyImage(const std::string &name);
