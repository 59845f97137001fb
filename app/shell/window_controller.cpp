/*
 * Runs one document window: it builds the GTK widgets, turns keys, wheel, mouse and menu input
 * into changes of the graph view, and reports the results in the title, status bar and toolbar.
 * Commands travel as numeric tags through performCommand, which validates them first. Folding
 * commands leave requests in the graph and start a relayout of the document; setDisplayMode then
 * takes the new graph state into the view. A gesture starts in handleEnterSelectionWithEvent,
 * continues in handleDragWithEvent and ends in exitToolMode, with m_inMouseMode marking that it
 * runs. Code that changes the selection or the scale calls updateSelectionStatus or
 * updateScaleStatus afterwards.
 */
#include "shell/window_controller.h"

#include "view/smart_tooltip_text.h"
#include "view/tooltip_window.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/delegate_utilities.h"
#include "base/localization.h"
#include "base/notification_center.h"
#include "base/user_defaults.h"
#include "document/user_data.h"
#include "gdl/context.h"
#include "gdl/entry.h"
#include "gdl/label_text.h"
#include "gdl/records.h"
#include "layout/driver.h"
#include "layout/fold_requests.h"
#include "query/edge_data.h"
#include "query/edge_pick.h"
#include "query/node_hit.h"
#include "shell/application.h"
#include "shell/document_controller.h"
#include "shell/document_toolbar.h"
#include "shell/command_validation.h"
#include "document/text_storage.h"
#include "document/text_system.h"
#include "shell/graph_statistics.h"
#include "shell/label_clipboard.h"
#include "shell/pan_view.h"
#include "shell/scale_commands.h"
#include "shell/status_text.h"
#include "shell/sticky_web.h"
#include "shell/window_sizing.h"
#include "view/tooltip_window.h"

namespace {

constexpr double kStatisticsSeconds = 42.0;
// Seconds a text from setTemporaryStatus stays before the lasting status text comes back.
constexpr double kTemporarySeconds = 3.0;
// The modifier names used below: Control takes the part of Command, and Mod1 (usually Alt) that of
// Option.
constexpr guint kShift = GDK_SHIFT_MASK, kCommand = GDK_CONTROL_MASK, kOption = GDK_MOD1_MASK;

// Fills a localised format: each "%s", "%d" or "%ld" takes the next argument
// as it is; "%%" is a percent sign. Texts of the graph are only ever
// arguments, so nothing in them is read as a format.
std::string fill(const std::string &format, std::initializer_list<std::string> args) {
  // For example "%s: %ld edges, 100%%" with the arguments "a%s" and "3" gives "a%s: 3 edges,
  // 100%". The argument's own "%s" stays as it is, because only the format is scanned.
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // A percent sign at the very end has no letter after it and is copied like any other
    // character.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    size_t j = i + 1;
    if (format[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    if (format[j] == 'l')
      ++j;
    if (j < format.size() && (format[j] == 's' || format[j] == 'd' || format[j] == '@')) {
      // A placeholder beyond the last argument is dropped, so a translated format with too many of
      // them prints less text but reads nothing past the list.
      if (next != args.end())
        out += *next++;
      i = j;
      continue;
    }
    // An unknown sequence keeps its percent sign; i has not moved, so the letters after it are
    // copied by the next passes.
    out += format[i];
  }
  return out;
}

std::string text(const char *key) { return PlexaLocalizedString(key); }

std::string escape(const std::string &s) {
  // The status label is set as Pango markup, so a plain text holding "<" or "&" must pass through
  // here before it reaches setStatusMarkup; unescaped, GTK would refuse the whole string.
  char *e = g_markup_escape_text(s.c_str(), -1);
  std::string r = e;
  g_free(e);
  return r;
}

// A label as plain text: at most max characters ("..." when cut; no limit
// for -1), white space folded.
std::string label_text(const plexa_node *n, int max) {
  if (!n)
    return "";
  // The label comes first and the title stands in when there is none. A node without attributes,
  // or with neither text, gives an empty string.
  const char *label = n->node_attributes && n->node_attributes->label ? n->node_attributes->label
                                                                      : n->node_attributes ? n->node_attributes->title
                                                                                           : nullptr;
  if (!label)
    return "";
  plexa_vector_char_t *buffer = plexa_vector_char_new(8);
  if (!buffer)
    return "";
  // The limit also switches the fourth argument: with max at -1 both the cut and its dots are off.
  plexa_label_to_text(label, max, 0, max >= 0 ? 1 : 0, 1, 0, 0, PLEXA_LABEL_ESCAPE_NONE, buffer);
  std::string r = plexa_vector_char_cstr(buffer);
  plexa_vector_char_delete(buffer);
  return r;
}

// A node counts as shown when it is not hidden itself, has a visible edge state and is not inside
// something folded. Null is answered with false, so callers may pass a lookup's result directly.
bool node_shown(const plexa_node *n) { return n && !n->hidden && n->visible_edge && n->visible_fold; }

} // namespace

// --- Building the window --------------------------------------------------

PlexaWindowController::PlexaWindowController(PlexaDocument &document)
    : m_document(document.ref()), m_window(GTK_WINDOW(gobj())) {
  // The order matters: buildContent makes the view and the toolbar widget, buildActions the
  // actions, and buildToolbar fills the toolbar. selectTool and the updates after it then reach
  // all of them; called earlier they would skip the parts still missing.
  set_title(document.displayName());
  set_default_size(640, 480);
  // Remembers that the first display of the graph should also size the window; setDisplayMode uses
  // this once and clears it.
  m_doZoom = PlexaUserDefaults::standard().boolForKey("optimizeWindowSize");
  buildContent();
  buildActions();
  buildToolbar();
  selectTool(PLEXA_TOOL_FOLD);
  updateScaleStatus();
  updateActionStates();
  // The commands that wait for a relayout's transition to end (scaling,
  // folding, ...) become possible again at its end.
  PlexaNotificationCenter::defaultCenter().addObserver(
      this, PlexaRelayoutFinishedNotification, &document,
      [this](const PlexaNotification &) { updateActionStates(); });
}

// The window can end in two ways. If GTK destroyed the content first, widgetGone has already run
// and set the widget fields to null, so the tests below skip them. Otherwise the handlers are
// disconnected here and widgetGone is called by hand.
PlexaWindowController::~PlexaWindowController() {
  // The observer added in the constructor holds this pointer, so it has to go before anything else
  // is torn down.
  PlexaNotificationCenter::defaultCenter().removeObserver(this);
  m_panView.reset();
  // The timers below carry this object as their data; one that fired after the destructor would
  // call into freed memory.
  stopPulse();
  cancelMouseModeTimer();
  cancelStatusTimers();
  if (m_selectionForRect)
    plexa_vnode_tp_delete(m_selectionForRect);
  m_stickies.reset();
  if (m_view)
    m_view->setController(nullptr);
  if (m_window)
    g_signal_handlers_disconnect_by_data(m_window, this);
  if (m_statusLabel)
    g_signal_handlers_disconnect_by_data(m_statusLabel, this);
  if (m_errorButton)
    g_signal_handlers_disconnect_by_data(m_errorButton, this);
  if (m_view)
    g_signal_handlers_disconnect_by_data(m_view->canvas().gobj(), this);
  // Done after the disconnects above, since widgetGone sets m_view, m_window and the labels to
  // null and they could no longer be reached.
  if (m_content)
    widgetGone(m_content, this);
  if (m_actions)
    g_object_unref(m_actions);
  if (m_pinch)
    g_object_unref(m_pinch);
  if (m_contextMenu)
    gtk_widget_destroy(m_contextMenu);
  if (m_alert)
    gtk_widget_destroy(m_alert);
}

void PlexaWindowController::buildContent() {
  GtkBuilder *builder = gtk_builder_new();
  GError *error = nullptr;
  if (!gtk_builder_add_from_resource(builder, "/org/plexa/Plexa/PlexaDocument.ui", &error)) {
    g_warning("PlexaDocument.ui: %s", error ? error->message : "unreadable");
    // A failed load is not fatal: the lookup below then finds no content and the plain layout is
    // built in code.
    g_clear_error(&error);
  }
  auto get = [builder](const char *id) { return GTK_WIDGET(gtk_builder_get_object(builder, id)); };
  m_content = get("documentContent");
  if (!m_content) {
    // Without the resource the window still shows the graph and a status line.
    m_content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    m_toolbar = gtk_toolbar_new();
    m_overlay = gtk_overlay_new();
    gtk_widget_set_vexpand(m_overlay, TRUE);
    m_statusBar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    m_errorButton = gtk_button_new_from_icon_name("dialog-warning-symbolic", GTK_ICON_SIZE_MENU);
    m_statusLabel = gtk_label_new("");
    gtk_widget_set_hexpand(m_statusLabel, TRUE);
    m_scaleLabel = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(m_statusBar), m_errorButton, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_statusBar), m_statusLabel, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_statusBar), m_scaleLabel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_content), m_toolbar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_content), m_overlay, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_content), m_statusBar, FALSE, FALSE, 0);
  } else {
    m_toolbar = get("toolbar");
    m_overlay = get("graphOverlay");
    m_statusBar = get("statusBar");
    m_errorButton = get("errorStatusButton");
    m_statusLabel = get("selectionStatusLabel");
    m_scaleLabel = get("scaleStatusLabel");
  }
  // The builder holds the references to what it made, so the content and the toolbar get their own
  // before the builder is released. widgetGone gives both back.
  g_object_ref(m_content);
  g_object_ref(m_toolbar); // kept while removed from the window (mode 3)
  g_object_unref(builder);

  // The container owns the managed view and deletes it with itself. That is why m_view is a plain
  // pointer and why widgetGone sets it to null.
  m_view = Gtk::manage(new PlexaView());
  m_view->setController(this);
  PlexaDocument *doc = m_document.get();
  // The stickies sit on the view, so the layer is made after it and is reset before it in both
  // teardown paths. Its callback refreshes the status text.
  m_stickies = std::make_unique<PlexaStickyLayer>(*m_view, doc, doc ? doc->fileURL() : std::string(),
                                                  PlexaStickyWeb(), [this] { updateSelectionStatus(); });
  gtk_container_add(GTK_CONTAINER(m_overlay), GTK_WIDGET(m_view->gobj()));

  // The progress overlay over the graph area.
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "osd");
  gtk_widget_set_size_request(box, 320, -1);
  g_object_set(box, "margin", 12, nullptr);
  m_label = gtk_label_new(PlexaLocalizedString("STEP_INI").c_str());
  gtk_label_set_xalign(GTK_LABEL(m_label), 0);
  m_bar = gtk_progress_bar_new();
  gtk_box_pack_start(GTK_BOX(box), m_label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), m_bar, FALSE, FALSE, 0);
  m_revealer = gtk_revealer_new();
  gtk_revealer_set_transition_type(GTK_REVEALER(m_revealer), GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
  gtk_container_add(GTK_CONTAINER(m_revealer), box);
  gtk_widget_set_halign(m_revealer, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(m_revealer, GTK_ALIGN_CENTER);
  gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), m_revealer);
  // Hidden, the progress box keeps no window over the graph, whose clicks
  // (on the graph, its stickies) it would take.
  gtk_widget_show_all(box);
  // Without this the gtk_widget_show_all on the content further down would show the revealer
  // again.
  gtk_widget_set_no_show_all(m_revealer, TRUE);
  gtk_widget_hide(m_revealer);
  // Hides the revealer once its fade-out has ended. Both the wanted and the reached state are
  // tested: if openProgressSheet asks for it again during the fade, the wanted state is true and
  // it stays.
  g_signal_connect(m_revealer, "notify::child-revealed", G_CALLBACK(+[](GObject *r, GParamSpec *, gpointer) {
                     if (!gtk_revealer_get_reveal_child(GTK_REVEALER(r)) &&
                         !gtk_revealer_get_child_revealed(GTK_REVEALER(r)))
                       gtk_widget_hide(GTK_WIDGET(r));
                   }),
                   nullptr);

  gtk_container_add(GTK_CONTAINER(m_window), m_content);
  // If GTK destroys the content before this object dies, widgetGone clears every pointer to the
  // widgets in it.
  g_signal_connect(m_content, "destroy", G_CALLBACK(widgetGone), this);
  gtk_widget_show_all(m_content);
  // The gtk_widget_show_all above also showed the error button; it appears again when
  // setDisplayMode finds messages.
  gtk_widget_hide(m_errorButton);
  // The error button opens the messages panel.
  g_signal_connect(m_errorButton, "clicked", G_CALLBACK(+[](GtkButton *, gpointer self) {
                     auto *c = static_cast<PlexaWindowController *>(self);
                     if (auto app = c->get_application())
                       if (app->has_action("showErrorPanel"))
                         app->activate_action("showErrorPanel");
                   }),
                   this);

  // The status text's edge ends are links.
  g_signal_connect(m_statusLabel, "activate-link",
                   G_CALLBACK(+[](GtkLabel *, const char *uri, gpointer self) -> gboolean {
                     auto *c = static_cast<PlexaWindowController *>(self);
                     // With Shift held the view glides along the edge.
                     GdkModifierType mods = GdkModifierType(0);
                     const bool shift = gtk_get_current_event_state(&mods) && (mods & kShift);
                     // The link carries no address, only which end to go to: the source link
                     // follows to the source, any other to the target. Returning TRUE keeps GTK
                     // from trying to open it as a URI.
                     c->followEdge(g_strcmp0(uri, kPlexaFollowSourceLink) == 0, shift);
                     return TRUE;
                   }),
                   this);

  // The toplevel sees keys and the wheel before the focus widget.
  gtk_widget_add_events(GTK_WIDGET(m_window), GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                                  GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(m_window, "key-press-event",
                   G_CALLBACK(+[](GtkWidget *, GdkEventKey *e, gpointer self) -> gboolean {
                     return static_cast<PlexaWindowController *>(self)->keyPress(e);
                   }),
                   this);
  g_signal_connect(m_window, "key-release-event",
                   G_CALLBACK(+[](GtkWidget *, GdkEventKey *e, gpointer self) -> gboolean {
                     return static_cast<PlexaWindowController *>(self)->keyRelease(e);
                   }),
                   this);
  // The canvas must ask for wheel events itself. Smooth scrolling comes as its own event type,
  // which scrollEvent handles beside the four fixed directions.
  gtk_widget_add_events(GTK_WIDGET(m_view->canvas().gobj()), GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(m_view->canvas().gobj(), "scroll-event",
                   G_CALLBACK(+[](GtkWidget *, GdkEventScroll *e, gpointer self) -> gboolean {
                     return static_cast<PlexaWindowController *>(self)->scrollEvent(e);
                   }),
                   this);
  // The touch-pad pinch scales in steps that snap to the whole and the
  // root-2 scales.
  m_pinch = gtk_gesture_zoom_new(GTK_WIDGET(m_view->canvas().gobj()));
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(m_pinch), GTK_PHASE_BUBBLE);
  // GTK reports the scale since the gesture began, while pinchStep wants the change since the last
  // report. So m_pinchScale starts at 1 and follows: reports of 1.2 and then 1.5 give the steps
  // 1.2 and 1.25.
  g_signal_connect(m_pinch, "begin", G_CALLBACK(+[](GtkGesture *, GdkEventSequence *, gpointer self) {
                     static_cast<PlexaWindowController *>(self)->m_pinchScale = 1;
                   }),
                   this);
  g_signal_connect(m_pinch, "scale-changed", G_CALLBACK(+[](GtkGestureZoom *, double scale, gpointer self) {
                     auto *c = static_cast<PlexaWindowController *>(self);
                     // A zero or negative scale would make the quotient useless, so such a report
                     // takes no step.
                     if (c->m_pinchScale > 0 && scale > 0)
                       c->pinchStep(scale / c->m_pinchScale);
                     c->m_pinchScale = scale;
                   }),
                   this);
  // Once the window loses the focus, the key or button release that would end a gesture may go
  // elsewhere, so the gesture ends here. FALSE lets GTK's own focus handling go on.
  g_signal_connect(m_window, "focus-out-event",
                   G_CALLBACK(+[](GtkWidget *, GdkEvent *, gpointer self) -> gboolean {
                     auto *c = static_cast<PlexaWindowController *>(self);
                     c->cancelPanView();
                     c->exitToolMode();
                     return FALSE;
                   }),
                   this);
}

// Lets go of every widget, either as the content's destroy handler or called from the destructor.
// The fields are null afterwards, and the rest of the class tests them, so a late call does
// nothing instead of touching a dead widget.
void PlexaWindowController::widgetGone(GtkWidget *, gpointer self) {
  auto *c = static_cast<PlexaWindowController *>(self);
  c->m_stickies.reset(); // while the view they sit on still exists
  // Disconnected first, because the destructor may be the caller and the content's later
  // destruction must not lead back here.
  if (c->m_content)
    g_signal_handlers_disconnect_by_data(c->m_content, c);
  c->m_panView.reset();
  c->stopPulse();
  c->cancelMouseModeTimer();
  c->cancelStatusTimers();
  if (c->m_window)
    g_signal_handlers_disconnect_by_data(c->m_window, c);
  // The view may outlive this call for a moment; without its controller it sends no more events
  // here.
  if (c->m_view)
    c->m_view->setController(nullptr);
  c->m_toolbarItems.reset(); // before its items go
  // A toolbar taken out by removeToolbar has no parent to destroy it, so it is destroyed here. One
  // still in the window goes with its container.
  if (c->m_toolbar && !gtk_widget_get_parent(c->m_toolbar))
    gtk_widget_destroy(c->m_toolbar);
  if (c->m_toolbar)
    g_object_unref(c->m_toolbar);
  if (c->m_content)
    g_object_unref(c->m_content);
  c->m_content = c->m_overlay = c->m_revealer = c->m_bar = c->m_label = nullptr;
  c->m_toolbar = c->m_statusBar = c->m_statusLabel = c->m_errorButton = c->m_scaleLabel = nullptr;
  c->m_view = nullptr;
  c->m_window = nullptr;
}

// --- Progress ---------------------------------------------------------------

gboolean PlexaWindowController::pulse(gpointer self) {
  auto *c = static_cast<PlexaWindowController *>(self);
  if (c->m_bar)
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(c->m_bar));
  return G_SOURCE_CONTINUE;
}

// Starts the timer only when none runs, the progress is indeterminate and the overlay is wanted.
// setProgress and openProgressSheet both call it, so either may come first: the later call finds
// all conditions met.
void PlexaWindowController::startPulse() {
  if (!m_pulse && m_bar && m_indeterminate && progressOverlayShown())
    m_pulse = g_timeout_add(100, pulse, this);
}

// The id is set to zero after the removal, so a second call does nothing and startPulse can begin
// anew.
void PlexaWindowController::stopPulse() {
  if (m_pulse) {
    g_source_remove(m_pulse);
    m_pulse = 0;
  }
}

// Brings the selected edge's near end into view and shows the edge in the
// status bar.
void PlexaWindowController::showSelectedEdge() {
  // A near factor of zero or more means the source end is the near one, a negative one the target
  // end. updateSelectionStatus and command 50 read the sign the same way.
  if (const plexa_edge_data *d = m_view->selection().selectedEdgeData()) {
    int32_t x = 0, y = 0;
    plexa_edge_end_point(d, d->near_factor >= 0 ? d->source_node : d->target_node, &x, &y);
    m_view->performCenterPoint(PlexaPoint{double(x), double(y)}, true);
  }
  updateSelectionStatus();
  m_view->setNeedsDisplay();
}

void PlexaWindowController::setProgress(int progress, int step) {
  if (!m_bar)
    return;
  const PlexaProgressUpdate update = PlexaProgressFor(progress, step);
  // Stored before startPulse is called, because startPulse tests this field.
  m_indeterminate = update.indeterminate;
  if (m_indeterminate)
    startPulse();
  else
    stopPulse();
  // The progress comes in percent and GTK wants a fraction: 45 sets 0.45. An indeterminate step
  // leaves the fraction alone, since setting it would end the pulsing look.
  if (update.setValue && !m_indeterminate)
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_bar), update.value / 100.0);
  // An empty key means the step has no text of its own, and the last one stays.
  if (!update.textKey.empty())
    gtk_label_set_text(GTK_LABEL(m_label), PlexaLocalizedString(update.textKey).c_str());
}

bool PlexaWindowController::openProgressSheet() {
  if (m_revealer) {
    // The revealer was hidden after its last fade, and a hidden one cannot fade in, so it is shown
    // before it is told to reveal its child.
    gtk_widget_show(m_revealer);
    gtk_revealer_set_reveal_child(GTK_REVEALER(m_revealer), TRUE);
    // Comes after the reveal, because startPulse asks progressOverlayShown.
    startPulse();
  }
  return true;
}

bool PlexaWindowController::closeProgressSheet() {
  stopPulse();
  // Only the fade-out starts here; the handler set in buildContent hides the widget at its end.
  if (m_revealer)
    gtk_revealer_set_reveal_child(GTK_REVEALER(m_revealer), FALSE);
  return false;
}

bool PlexaWindowController::progressOverlayShown() const {
  // Tells what was asked for, not how far the fade has come, so it is already false while the
  // overlay still fades out.
  return m_revealer && gtk_revealer_get_reveal_child(GTK_REVEALER(m_revealer));
}

double PlexaWindowController::progressValue() const {
  return m_bar ? gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(m_bar)) : 0;
}

std::string PlexaWindowController::progressText() const {
  return m_label ? gtk_label_get_text(GTK_LABEL(m_label)) : "";
}

// --- Display modes ----------------------------------------------------------

void PlexaWindowController::finishAnimationNow() {
  if (m_view)
    m_view->finishAnimationNow();
}

void PlexaWindowController::stopAnimation() {
  if (m_view)
    m_view->stopAnimation();
}

// Called with the mode the document has reached. The first display after none sets scale, window
// size and focus; a later one keeps the scale and lets the nodes glide to their new places; a
// failure shrinks the window to its error text; any other mode clears the status. The buttons and
// actions at the end are brought up to date in all cases.
void PlexaWindowController::setDisplayMode(int mode) {
  const int old = m_mode;
  m_mode = mode;
  // Gestures and the pan view work on a displayed graph, so they end before the graph is replaced
  // or laid out anew.
  if (mode != PLEXA_DISPLAY_GRAPH) {
    cancelPanView();
    exitToolMode();
  }
  if (m_view) {
    // The view receives the graph before the mode that draws it.
    if (mode == PLEXA_DISPLAY_GRAPH && old != PLEXA_DISPLAY_GRAPH)
      m_view->setGraph(m_graph);
    m_view->setDisplayMode(mode, false);
  }
  PlexaDocument *d = m_document.get();
  if (mode == PLEXA_DISPLAY_GRAPH && m_graph) {
    countStatistics();
    if (m_window && d)
      gtk_window_set_title(m_window, windowTitleForDocumentDisplayName(d->displayName()).c_str());
    if (old == PLEXA_DISPLAY_NONE && m_view) {
      // Type 2 opens at 100 % and drops the graph's own wish to be fitted; type 3 turns that wish
      // on. Any other value leaves it to the graph.
      const long type = PlexaUserDefaults::standard().integerForKey("initialScaleType");
      if (type == 2) {
        m_view->performScaleToFactor(1.0f);
        m_graph->maxspect = 0;
      } else if (type == 3) {
        m_graph->maxspect = 1;
      }
      if (m_doZoom) {
        m_doZoom = false;
        // A width or height the graph does not give is passed on as NAN, the value
        // performStandardWindowZoom also passes for a size that is not specified.
        const double w = m_graph->graph_width_attr > 0 ? m_graph->graph_width_attr : NAN;
        const double h = m_graph->graph_height_attr > 0 ? m_graph->graph_height_attr : NAN;
        performAutomaticWindowZoom(w, h);
      }
      // Fitting comes after the window has been given its frame. The flag is cleared, so the fit
      // is done once and a later display keeps the user's scale.
      if (m_graph->maxspect) {
        m_view->performScaleToMaxpect();
        m_graph->maxspect = 0;
      }
      if (plexa_node *focus = plexa_focus_node(nullptr, m_graph))
        m_view->performCenterNode(focus, false);
      m_view->setNeedsDisplay();
      // The first display has no transition, so the finished notification is posted here; after a
      // relayout the transition's end posts it.
      if (d)
        PlexaNotificationCenter::defaultCenter().post(PlexaRelayoutFinishedNotification, d);
    } else if (m_view) {
      PlexaUserDefaults &defaults = PlexaUserDefaults::standard();
      // After a relayout the window is fitted again only if the user wants that beyond the first
      // display.
      if (defaults.boolForKey("optimizeWindowSize") && !defaults.boolForKey("optimizeOnlyInitial"))
        performAutomaticWindowZoom();
      plexa_node *target = nullptr;
      // makeVisible leaves a target and m_selectInode. The target is then selected, provided the
      // relayout really brought it into view, and moved to. A target without that flag gives way
      // to the focus node found for it. Both fields are cleared for the next relayout.
      if (plexa_node *t = m_relayoutTarget) {
        if (m_selectInode) {
          if (node_shown(t)) {
            plexa_clear_selection(0, m_graph);
            plexa_toggle_node_selection(t, m_graph);
          }
          m_selectInode = false;
          target = t;
        } else {
          target = plexa_focus_node(t, m_graph);
        }
        m_relayoutTarget = nullptr;
      }
      // The nodes glide to their new places while the view moves to the
      // target; the transition's end posts the finished notification.
      if (target && !node_shown(target))
        target = nullptr;
      // Set before the animation starts, since the transition's end names this document in its
      // notification.
      m_view->setNotificationObject(d);
      m_view->animateGraphTransitionToTarget(target);
    }
    updateSelectionStatus();
    updateScaleStatus();
  } else if (mode == PLEXA_DISPLAY_FAILED) {
    removeToolbar();
    // The error panel alone: no scrollbars, a window that keeps its size.
    if (m_view) {
      GList *children = gtk_container_get_children(GTK_CONTAINER(m_view->gobj()));
      for (GList *l = children; l; l = l->next)
        if (GTK_IS_SCROLLBAR(l->data))
          gtk_widget_hide(GTK_WIDGET(l->data));
      // gtk_container_get_children returns a new list but no references to the widgets, so only
      // the list is freed.
      g_list_free(children);
    }
    // The frame is set while the window can still be resized, and only then is it fixed.
    performAutomaticWindowZoom();
    if (m_window)
      gtk_window_set_resizable(m_window, FALSE);
    setStatusMarkup("", 0);
    if (d)
      PlexaNotificationCenter::defaultCenter().post(PlexaRelayoutFinishedNotification, d);
  } else {
    setStatusMarkup("", 0);
  }
  // Last, in every mode.
  if (m_scaleLabel)
    gtk_widget_set_visible(m_scaleLabel, mode == PLEXA_DISPLAY_GRAPH);
  if (m_errorButton) {
    // The messages button shows for a displayed graph whose document has collected at least one
    // message; in every other mode it is hidden.
    bool messages = false;
    if (mode == PLEXA_DISPLAY_GRAPH && d && d->messages())
      messages = !d->messages()->empty();
    gtk_widget_set_visible(m_errorButton, messages);
  }
  if (m_graph && mode == PLEXA_DISPLAY_GRAPH) {
    // The new graph may have no information texts left, and then the info tool has nothing to
    // open, so the fold tool takes its place.
    if (!m_graph->some_info_shown && m_toolMode == PLEXA_TOOL_INFO)
      selectTool(PLEXA_TOOL_FOLD);
  }
  updateActionStates();
}

void PlexaWindowController::countStatistics() {
  // Counted once for each displayed graph and kept in m_stats, so that the status line can be
  // rebuilt at each selection change without walking the graph again.
  const PlexaGraphStatistics s = plexa_graph_statistics(m_graph);
  m_stats.subgraphs = s.subgraphs;
  m_stats.nodes = s.nodes;
  m_stats.labels = s.labels;
  m_stats.dummies = s.dummies;
  m_stats.edges = s.edges;
}

void PlexaWindowController::removeToolbar() {
  // The container's reference goes here; the one taken in buildContent keeps the toolbar alive.
  // Without a parent it is already out, and a second call does nothing.
  if (m_toolbar && gtk_widget_get_parent(m_toolbar))
    gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(m_toolbar)), m_toolbar);
}

// --- Title and sizing ---------------------------------------------------------

std::string PlexaWindowController::windowTitleForDocumentDisplayName(const std::string &name) const {
  // A document "flow.gdl" whose graph is titled "Main" gives "flow.gdl - Main". Without a title,
  // or with one that turns into empty text, the document's name stands alone.
  if (!m_graph || !m_graph->graph_title || !*m_graph->graph_title)
    return name;
  const char *title = plexa_label_to_text_static(m_graph->graph_title, 1, 0, PLEXA_LABEL_ESCAPE_NONE);
  if (!title || !*title)
    return name;
  return name + fill(" - %s", {title});
}

// Tries the monitor the window is on, then the primary one, then the first one. With no monitor at
// all it answers 1024 x 768, so the sizing always has a frame to work with.
PlexaRect PlexaWindowController::visibleFrame() const {
  GdkDisplay *display = gdk_display_get_default();
  GdkMonitor *monitor = nullptr;
  if (display && m_window && gtk_widget_get_window(GTK_WIDGET(m_window)))
    monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(m_window)));
  if (!monitor && display)
    monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor)
    return PlexaRect{0, 0, 1024, 768};
  GdkRectangle r;
  // The work area leaves out panels and docks, which the window should not cover.
  gdk_monitor_get_workarea(monitor, &r);
  return PlexaRect{double(r.x), double(r.y), double(r.width), double(r.height)};
}

// The window's decorations around its content (0 where the window draws
// them itself or is not realized yet).
static PlexaFrameInsets frame_insets(GtkWindow *window) {
  PlexaFrameInsets in;
  GdkWindow *gw = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gw)
    return in;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gw, &frame);
  int ox = 0, oy = 0, w = 0, h = 0;
  gdk_window_get_origin(gw, &ox, &oy);
  gtk_window_get_size(window, &w, &h);
  // Window managers may report odd extents for a moment, so each side is kept between 0 and 200.
  // With the frame at x 100 and 648 wide, and the content at x 104 and 640 wide, left is 4 and
  // right is 100 + 648 - 744 = 4.
  auto clamp = [](double v) { return std::clamp(v, 0.0, 200.0); };
  in.left = clamp(ox - frame.x);
  in.top = clamp(oy - frame.y);
  in.right = clamp(frame.x + frame.width - (ox + w));
  in.bottom = clamp(frame.y + frame.height - (oy + h));
  return in;
}

// Gathers what the sizing needs and leaves the arithmetic to PlexaStandardFrame. Without a window
// or a view the given frame comes back unchanged.
PlexaRect PlexaWindowController::standardFrame(const PlexaRect &d, bool automatic, double width,
                                               double height) const {
  if (!m_window || !m_view)
    return d;
  PlexaStandardFrameInput in;
  in.displayMode = m_mode;
  in.defaultFrame = d;
  in.insets = frame_insets(m_window);
  int wx = 0, wy = 0, ww = 0, wh = 0;
  gtk_window_get_position(m_window, &wx, &wy); // the frame's corner
  gtk_window_get_size(m_window, &ww, &wh);
  in.contentRect = PlexaRect{wx + in.insets.left, wy + in.insets.top, double(ww), double(wh)};
  // The graph view is the scrolling container: its drawing area and the
  // scrollbars beside it.
  GtkWidget *scroller = GTK_WIDGET(m_view->gobj());
  const int canvasW = m_view->canvas().get_allocated_width();
  const int canvasH = m_view->canvas().get_allocated_height();
  // An unmapped or never allocated canvas reports a size of 1 or less, which would make the chrome
  // nearly as large as the view. Once laid out, a view 640 wide with a canvas 625 wide has 15
  // pixels of chrome.
  if (gtk_widget_get_mapped(GTK_WIDGET(m_view->canvas().gobj())) && canvasW > 1 && canvasH > 1) {
    const int viewW = gtk_widget_get_allocated_width(scroller);
    const int viewH = gtk_widget_get_allocated_height(scroller);
    in.scrollChrome = PlexaSize{double(viewW - canvasW), double(viewH - canvasH)};
    in.scrollFrameHeight = viewH;
  } else {
    // Not laid out yet: the scrollbars' and bars' natural sizes.
    GtkWidget *bar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, nullptr);
    // The probe scrollbar belongs to no container, so its floating reference is taken over, and it
    // is destroyed and released after the measurement.
    g_object_ref_sink(bar);
    int barWidth = 0;
    gtk_widget_get_preferred_width(bar, nullptr, &barWidth);
    gtk_widget_destroy(bar);
    g_object_unref(bar);
    GtkRequisition tb{0, 0}, sb{0, 0};
    // A toolbar that is not shown takes no height, so its size stays zero.
    if (toolbarShown())
      gtk_widget_get_preferred_size(m_toolbar, nullptr, &tb);
    if (m_statusBar)
      gtk_widget_get_preferred_size(m_statusBar, nullptr, &sb);
    in.scrollChrome = PlexaSize{double(barWidth), double(barWidth)};
    in.scrollFrameHeight = wh - tb.height - sb.height;
  }
  // A failed layout has no graph to fit, so the window is measured by the space the error text
  // wants.
  in.wantedSize = m_mode == PLEXA_DISPLAY_FAILED ? m_view->optimumSizeForErrorMode()
                                                 : m_view->model().currentGraphSize();
  in.specifiedWidth = width;
  in.specifiedHeight = height;
  in.automatic = automatic;
  return PlexaStandardFrame(in);
}

// Gives the window the frame (decorations included).
static void apply_frame(GtkWindow *window, const PlexaRect &f) {
  // GTK sizes a window by its content, so the decorations are taken off first. The position, in
  // contrast, is that of the frame and is used as it is.
  const PlexaRect c = frame_insets(window).contentForFrame(f);
  // A window that cannot be resized (the failure display) keeps its
  // default size and ignores a resize: both are given.
  gtk_window_set_default_size(window, std::max(1, int(c.width)), std::max(1, int(c.height)));
  gtk_window_resize(window, std::max(1, int(c.width)), std::max(1, int(c.height)));
  gtk_window_move(window, int(f.x), int(f.y));
}

void PlexaWindowController::performAutomaticWindowZoom(double width, double height) {
  if (!m_window)
    return;
  // The automatic flag tells PlexaStandardFrame that the program, not the user's zoom command,
  // asks for the size; only this path can pass on a size given by the graph.
  apply_frame(m_window, standardFrame(visibleFrame(), true, width, height));
}

void PlexaWindowController::performStandardWindowZoom() {
  if (!m_window)
    return;
  apply_frame(m_window, standardFrame(visibleFrame(), false, NAN, NAN));
}

// --- Status texts ---------------------------------------------------------------

std::string PlexaWindowController::describeStatistics() const {
  PlexaLayoutCounts counts;
  counts.subgraphs = m_stats.subgraphs;
  counts.nodes = m_stats.nodes;
  counts.edgeLabels = m_stats.labels;
  counts.dummies = m_stats.dummies;
  counts.edges = m_stats.edges;
  return PlexaStatisticsText(counts);
}

void PlexaWindowController::cancelStatusTimers() {
  if (m_clearTimer) {
    g_source_remove(m_clearTimer);
    m_clearTimer = 0;
  }
  if (m_temporaryTimer) {
    g_source_remove(m_temporaryTimer);
    m_temporaryTimer = 0;
  }
}

// Sets the lasting status text, given as markup. Both timers are cancelled first, so an older text
// can neither clear this one nor come back over it. A clearAfter of zero keeps the text until the
// next one.
void PlexaWindowController::setStatusMarkup(const std::string &markup, double clearAfter) {
  cancelStatusTimers();
  m_statusMarkup = m_lastingMarkup = markup;
  m_statusClearAfter = clearAfter;
  if (m_statusLabel)
    gtk_label_set_markup(GTK_LABEL(m_statusLabel), markup.c_str());
  if (clearAfter > 0)
    m_clearTimer = g_timeout_add(guint(clearAfter * 1000), +[](gpointer self) -> gboolean {
      auto *c = static_cast<PlexaWindowController *>(self);
      // The callback removes its own source by its return value, so the id must be zero before
      // cancelStatusTimers could try to remove it again.
      c->m_clearTimer = 0;
      c->m_statusClearAfter = 0;
      c->m_statusMarkup = c->m_lastingMarkup = "";
      if (c->m_statusLabel)
        gtk_label_set_text(GTK_LABEL(c->m_statusLabel), "");
      return G_SOURCE_REMOVE;
    }, this);
}

// Shows a plain text for a short while without touching m_lastingMarkup, which the timer then puts
// back. Each new call restarts the time, so during a drag the text stays and goes after the last
// movement. A running clear timer is left alone; if it fires first, the text that comes back is
// empty.
void PlexaWindowController::setTemporaryStatus(const std::string &plain) {
  if (m_temporaryTimer)
    g_source_remove(m_temporaryTimer);
  m_statusMarkup = escape(plain);
  if (m_statusLabel)
    gtk_label_set_text(GTK_LABEL(m_statusLabel), plain.c_str());
  m_temporaryTimer = g_timeout_add(guint(kTemporarySeconds * 1000), +[](gpointer self) -> gboolean {
    auto *c = static_cast<PlexaWindowController *>(self);
    c->m_temporaryTimer = 0;
    c->m_statusMarkup = c->m_lastingMarkup;
    if (c->m_statusLabel)
      gtk_label_set_markup(GTK_LABEL(c->m_statusLabel), c->m_lastingMarkup.c_str());
    return G_SOURCE_REMOVE;
  }, this);
}

std::string PlexaWindowController::statusText() const {
  return m_statusLabel ? gtk_label_get_text(GTK_LABEL(m_statusLabel)) : "";
}

std::string PlexaWindowController::scaleText() const {
  return m_scaleLabel ? gtk_label_get_text(GTK_LABEL(m_scaleLabel)) : "";
}

// Must run after every change of the selection. It tells the observers of the document, then
// builds the status text from the selected edge, the single highlighted node or the counts.
// Without a displayed graph it still posts the notification but leaves the status empty.
void PlexaWindowController::updateSelectionStatus() {
  if (m_view)
    m_view->disposeBackdrop(true);
  if (PlexaDocument *d = m_document.get())
    PlexaNotificationCenter::defaultCenter().post(PlexaSelectionChangedNotification, d);
  if (m_mode != PLEXA_DISPLAY_GRAPH || !m_graph || !m_view) {
    setStatusMarkup("", 0);
    return;
  }
  PlexaSelection &sel = m_view->selection();
  PlexaSelectionStatusInput in;
  in.displayMode = m_mode;
  if (const plexa_edge_data *e = sel.hasSelectedEdge() ? sel.selectedEdgeData() : nullptr) {
    in.edgeSelected = true;
    in.edgeSource = label_text(e->source_node, 32);
    in.edgeTarget = label_text(e->target_node, 32);
    // The sign decides which end is near, as in showSelectedEdge.
    in.edgeNearIsSource = e->near_factor >= 0;
  }
  in.singleHighlight = sel.hasSingleHighlightedNode();
  if (in.singleHighlight)
    in.highlightLabel = label_text(sel.singleHighlightedNode(), 64);
  in.selectedNodes = m_graph->selected_leaf_count;
  in.selectedSubgraphs = m_graph->selected_subgraph_count;
  in.layoutDone = m_graph->layout_done;
  in.counts.subgraphs = m_stats.subgraphs;
  in.counts.nodes = m_stats.nodes;
  in.counts.edgeLabels = m_stats.labels;
  in.counts.dummies = m_stats.dummies;
  in.counts.edges = m_stats.edges;
  const PlexaSelectionStatus status = PlexaSelectionStatusFor(in);
  // A text with edge links already is markup and must keep its tags; any other is escaped first.
  const std::string markup = status.markup ? status.text : escape(status.text);
  const double clearAfter = status.clearAfter;
  setStatusMarkup(markup, clearAfter);
  // Marked after the text was built from the old value, so the message about a finished layout is
  // given once and later calls see 2.
  m_graph->layout_done = 2;
}

void PlexaWindowController::updateScaleStatus() {
  // Without a view all three values are NAN, and PlexaScaleStatusFor has to cope with that.
  const double scale = m_view ? m_view->currentScaleFactor() : NAN;
  const PlexaScaleStatus st = PlexaScaleStatusFor(scale, m_view ? m_view->model().minScaleFactor() : NAN,
                                                  m_view ? m_view->model().maxScaleFactor() : NAN);
  if (m_scaleLabel)
    gtk_label_set_text(GTK_LABEL(m_scaleLabel), st.statusText.c_str());
  if (m_toolbarItems)
    m_toolbarItems->showScaleStatus(st);
  updateActionStates();
}

// Takes a new scale from the toolbar. The stepper adds one increment to the current percentage: at
// 100 % with an increment of 10 and direction 1, the value is 110. The field's text is parsed
// instead when fromStepper is false. Both results are fitted to the smallest and largest scale the
// model allows.
void PlexaWindowController::PlexaToolbarScale(bool fromStepper, int direction) {
  if (!m_view || !m_graph)
    return;
  PlexaViewModel &model = m_view->model();
  double scale;
  if (fromStepper) {
    const double increment = m_toolbarItems ? m_toolbarItems->stepperIncrement() : 10;
    const double value = model.currentScaleFactor() * 100.0 + direction * increment;
    scale = PlexaScaleFromStepper(value, increment, model.minScaleFactor(), model.maxScaleFactor());
  } else {
    GtkWidget *field = scaleEntry();
    const double percent = PlexaParseScaleField(field ? gtk_entry_get_text(GTK_ENTRY(field)) : "");
    scale = PlexaScaleFromField(percent, model.minScaleFactor(), model.maxScaleFactor());
  }
  m_view->performScaleToFactor(float(scale));
  updateScaleStatus();
}

// --- Tools ----------------------------------------------------------------------

void PlexaWindowController::setCursor(const char *name) {
  // The cursor belongs to the canvas's GDK window, which exists only once the widget is realized;
  // before that nothing is set.
  if (!m_view || !m_view->canvas().get_window())
    return;
  GdkDisplay *display = gtk_widget_get_display(GTK_WIDGET(m_view->canvas().gobj()));
  GdkCursor *cursor = name ? gdk_cursor_new_from_name(display, name) : nullptr;
  gdk_window_set_cursor(m_view->canvas().get_window()->gobj(), cursor);
  // The GDK window keeps its own reference to the cursor. A null name hands it no cursor, and the
  // parent's then shows.
  if (cursor)
    g_object_unref(cursor);
}

// Changes the tool and everything that hangs on it: cursor, shown selection, stickies, toolbar and
// action states. A number outside 0 to 4 is ignored, which also keeps the index into the cursor
// table in range.
void PlexaWindowController::selectTool(int t) {
  if (t < 0 || t > 4)
    return;
  const int old = m_toolMode;
  static const char *const cursors[] = {"default", "grab", "crosshair", "crosshair", "default"};
  setCursor(cursors[t]);
  bool changed = false;
  if (m_view) {
    // The selection marks belong to the fold tool: they are put away when it is left and come back
    // with it. The area belongs to the select tool and is dropped on leaving. Each call stands
    // before "|| changed", so it runs even when an earlier one has already reported a change.
    PlexaSelection &sel = m_view->selection();
    if (old == PLEXA_TOOL_FOLD && t != PLEXA_TOOL_FOLD)
      changed = sel.hideSelectedNodesAndEdges() || changed;
    else if (old != PLEXA_TOOL_FOLD && t == PLEXA_TOOL_FOLD)
      changed = sel.showSelectedNodesAndEdges() || changed;
    if (old == PLEXA_TOOL_SELECT && t != PLEXA_TOOL_SELECT)
      changed = sel.unsetSelection() || changed;
  }
  // Set before the notification below is posted, since its receivers ask for the new image.
  m_scaleToFitImage = t == PLEXA_TOOL_SELECT ? "ScaleToSelection" : "ScaleToFit";
  // While a temporary tool is held, m_originalToolMode is not -1 and the previous tool is left
  // alone, so holding Space does not change where Alt+Space leads.
  if (t != old && m_originalToolMode == -1)
    m_previousToolMode = old;
  m_toolMode = t;
  // The stickies belong to the info tool.
  if (m_stickies && old != t && old == PLEXA_TOOL_INFO)
    m_stickies->manager().hideAllStickies();
  if (m_stickies && old != t && t == PLEXA_TOOL_INFO)
    m_stickies->manager().showAllStickies();
  if (m_toolbarItems)
    m_toolbarItems->showTool(t);
  // This window's Scale To Fit item shows the new tool's image.
  PlexaNotificationCenter::defaultCenter().post(PlexaDidChangeModeNotification, this);
  if (changed)
    updateSelectionStatus();
  updateActionStates();
}

// Since selectTool stores the tool it leaves, calling this twice swaps back: from fold to info,
// then back to fold, then to info again. During a temporary tool it does nothing.
void PlexaWindowController::PlexaSelectPreviousTool() {
  if (m_originalToolMode == -1)
    selectTool(m_previousToolMode);
}

// Switches for as long as a key is held. The select tool is excluded, because leaving it would
// drop the user's area, and a second temporary tool is refused so that the first original tool is
// not lost.
void PlexaWindowController::PlexaSelectTemporaryTool(int tool) {
  if (tool == m_toolMode || m_toolMode == PLEXA_TOOL_SELECT || m_originalToolMode != -1)
    return;
  // Noted before selectTool, which reads this field to see that the change is temporary.
  m_originalToolMode = m_toolMode;
  selectTool(tool);
}

void PlexaWindowController::PlexaRevertTemporaryTool() {
  if (m_originalToolMode != -1) {
    // Reset only after selectTool, so the temporary tool is not recorded as the previous one.
    selectTool(m_originalToolMode);
    m_originalToolMode = -1;
  }
}

// Expects view coordinates, which include the scroll offset, as mouse events carry them. A
// position relative to the visible canvas needs scrollOrigin added first, as scrollEvent and
// beginIdleTooltip do.
PlexaPoint PlexaWindowController::toGraph(double x, double y) const {
  return m_view->model().screenToContext(PlexaPoint{x, y}, false);
}

void PlexaWindowController::cancelMouseModeTimer() {
  if (m_mouseModeTimer) {
    g_source_remove(m_mouseModeTimer);
    m_mouseModeTimer = 0;
  }
}

// Starts the gesture that belongs to the current tool. The magnifier takes any button, the context
// menu the right one, and everything else the left one.
void PlexaWindowController::handleEnterSelectionWithEvent(const PlexaMouseEvent &e) {
  if (!m_view || !m_graph)
    return;
  if (m_toolMode == PLEXA_TOOL_ZOOM) {
    // The size from the button: right or Control-left 800 x 600, left
    // 480 x 360, any other 640 x 480.
    const int code = (e.button == 3 || (e.button == 1 && (e.state & kCommand))) ? 1
                     : e.button == 1                                            ? 0
                                                                                : 2;
    if (!m_zoomWindow) {
      m_zoomWindow = std::make_unique<PlexaZoomWindow>();
      if (m_window)
        gtk_window_set_transient_for(GTK_WINDOW(m_zoomWindow->gobj()), m_window);
    }
    // Handing over the graph again would be wasted work, so the magnifier gets it only when it has
    // changed since the last use.
    if (m_zoomWindow->zoomView().graph() != m_graph)
      m_zoomWindow->zoomView().setGraph(m_graph);
    m_selectionStart = PlexaPoint{e.x, e.y};
    m_zoomWindow->setZoomSize(code);
    updateZoomWindow(m_selectionStart, m_selectionStart);
    m_zoomWindow->show();
    m_inMouseMode = true;
    return;
  }
  // The right click opens the context menu in the fold and select tools.
  if (e.button == 3 && (m_toolMode == PLEXA_TOOL_FOLD || m_toolMode == PLEXA_TOOL_SELECT)) {
    // GTK hands out a copy of the current event, or null when there is none, so it is freed after
    // the menu has used it.
    GdkEvent *current = gtk_get_current_event();
    scheduleContextMenu(current);
    if (current)
      gdk_event_free(current);
    return;
  }
  if (e.button != 1)
    return;
  switch (m_toolMode) {
  case PLEXA_TOOL_FOLD: enterFoldToolMode(e); break;
  case PLEXA_TOOL_SCROLL: enterScrollToolMode(e); break;
  case PLEXA_TOOL_SELECT: enterSelectToolMode(e); break;
  case PLEXA_TOOL_INFO: handleInfoTool(e); break;
  default: break;
  }
}

// Looks for edges under the pointer and selects them, replacing the old selection. When no edge is
// hit, nothing is changed and false comes back, so enterFoldToolMode can still treat the click as
// one on a node or on empty space.
bool PlexaWindowController::catchEdgeSelection(const PlexaMouseEvent &e) {
  const PlexaPoint g = toGraph(e.x, e.y);
  const float x = float(g.x), y = float(g.y), zoom = m_view->currentScaleFactor();
  plexa_vedge_tp_t *picked = plexa_edges_at_point(x, y, 0, zoom, m_graph);
  if (!picked)
    return false;
  PlexaSelection &sel = m_view->selection();
  sel.unsetSelection();
  // The visible part of the graph goes along with the point, so the records can be worked out for
  // what the user sees.
  const PlexaRect r = m_view->model().visibleArea(true, false);
  plexa_vedata_t_t *records = plexa_edge_data_at_point(picked, x, y, float(r.x), float(r.y),
                                                       float(r.width), float(r.height), 0, zoom, m_graph);
  sel.setSelectionRectangle(PlexaRect{0, 0, 0, 0}, PLEXA_SELECTION_NONE);
  sel.setSelectionEdges(records);
  return records != nullptr;
}

// A plain click selects one thing instead of another; with Control it adds or removes a node and
// leaves the rest. A double click folds or boxes the selected subgraphs. A press that hits nothing
// new may turn into a rubber band or, when held still, into the context menu.
void PlexaWindowController::enterFoldToolMode(const PlexaMouseEvent &e) {
  const bool shift = e.state & kShift, option = e.state & kOption, command = e.state & kCommand;
  const bool doubleClick = e.type == GDK_2BUTTON_PRESS;
  m_selectionStart = m_selectionCurrent = PlexaPoint{e.x, e.y};
  // Shift alone gives mode 1, Option alone mode 2; neither or both give 3. The drag uses the same
  // mode, so nodes are matched alike from press to release.
  m_selectionMatchMode = shift && !option ? 1 : option && !shift ? 2 : 3;
  if (m_selectionForRect)
    plexa_vnode_tp_delete(m_selectionForRect);
  const PlexaPoint g = toGraph(e.x, e.y);
  m_selectionForRect = plexa_node_at_point_vector(float(g.x), float(g.y), 0, m_view->currentScaleFactor(),
                                                  m_selectionMatchMode, m_graph);
  if (!m_selectionForRect)
    return;
  PlexaSelection &sel = m_view->selection();
  if (!command) {
    if (!option)
      m_firstClickFoundEdges = catchEdgeSelection(e);
    // Starts false for an empty hit list, so a click on empty space does not count as one on
    // selected nodes.
    bool allSelected = plexa_vnode_tp_size(m_selectionForRect) > 0;
    for (int i = 0; i < plexa_vnode_tp_size(m_selectionForRect); ++i)
      allSelected = allSelected && plexa_vnode_tp_get(m_selectionForRect, i)->revert == 1;
    // An emptied list toggles nothing. That keeps the nodes out when an edge was hit, and keeps a
    // selection whose node is clicked again, so that a double click or a held press can act on all
    // of it. In the remaining case the old selection goes first.
    if (m_firstClickFoundEdges)
      plexa_vnode_tp_clear(m_selectionForRect);
    else if (allSelected)
      plexa_vnode_tp_clear(m_selectionForRect);
    else
      sel.unsetSelection();
  }
  const bool toggled = plexa_toggle_selection_sets_any(nullptr, m_selectionForRect, m_graph) != 0;
  // Nodes and edges are not selected together: once a node has been toggled, the edges are
  // dropped.
  if (toggled) {
    sel.setSelectionEdges(nullptr);
    m_view->setNeedsDisplay();
  }
  updateSelectionStatus();
  if (doubleClick) {
    bool anySubgraph = false;
    plexa_vnode_tp_t *selected = plexa_selected_nodes(m_graph);
    for (int i = 0; selected && i < plexa_vnode_tp_size(selected); ++i)
      anySubgraph = anySubgraph || plexa_vnode_tp_get(selected, i)->graph_attributes;
    if (anySubgraph) {
      plexa_clear_selection(1, m_graph);
      for (int i = 0; i < plexa_vnode_tp_size(selected); ++i) {
        plexa_node *n = plexa_vnode_tp_get(selected, i);
        if (!n->graph_attributes)
          continue;
        // A boxed subgraph folds up; any other opens as a box, with Option including the ones
        // nested in it.
        if (n->graph_attributes->state == PLEXA_SUBGRAPH_BOXED)
          plexa_request_fold(n, m_graph);
        else if (option)
          plexa_request_box_recursive(n, m_graph);
        else
          plexa_request_box(n, m_graph);
      }
      // The relayout would otherwise keep the clicked subgraphs selected. It is queued rather than
      // run here, so this mouse handler returns before the graph changes under it.
      plexa_mnode_tp_int_clear(m_graph->selection);
      updateSelectionStatus();
      queueRelayout(false);
      if (selected)
        plexa_vnode_tp_delete(selected);
      return;
    }
    if (selected)
      plexa_vnode_tp_delete(selected);
  }
  // Only an unmodified press that toggled no node and found no edge waits for the menu, so holding
  // still on an already selected node offers the commands for that selection. Any drag cancels the
  // timer.
  if (!(e.state & (kShift | kOption | kCommand)) && !toggled && !m_firstClickFoundEdges) {
    cancelMouseModeTimer();
    m_timerEvent = e;
    m_mouseModeTimer = g_timeout_add(1500, +[](gpointer self) -> gboolean {
      auto *c = static_cast<PlexaWindowController *>(self);
      c->m_mouseModeTimer = 0;
      // Press and hold: the gesture ends and the context menu opens.
      c->exitToolMode();
      c->scheduleContextMenu(nullptr);
      return G_SOURCE_REMOVE;
    }, this);
  }
  m_inMouseMode = true;
}

// Keeps the press point and the scroll offset at that moment. Both together give the pointer's
// place in the window, from which the drag works out the new offset.
void PlexaWindowController::enterScrollToolMode(const PlexaMouseEvent &e) {
  // Window-relative: the view point less the scroll offset.
  const PlexaPoint s = m_view->model().scrollOrigin();
  m_selectionStart = PlexaPoint{e.x, e.y};
  m_selectionCurrent = s;
  setCursor("grabbing");
  m_inMouseMode = true;
}

void PlexaWindowController::enterSelectToolMode(const PlexaMouseEvent &e) {
  PlexaSelection &sel = m_view->selection();
  const PlexaPoint p{e.x, e.y};
  m_selectionMoveMode = false;
  m_selectionStart = m_selectionCurrent = p;
  bool overArea = false;
  if (sel.hasSelectedArea()) {
    const PlexaRect r = sel.selectedArea(false);
    // Grabbing a corner of the area makes the opposite corner the fixed start. With an area at
    // (10, 20) of 100 x 50, the first case starts from (110, 70); dragging to (5, 15) then gives
    // (5, 15) with 105 x 55. A press away from the area drops it and starts a new one.
    switch (sel.modeForReselection()) {
    case PLEXA_CURSOR_OL: m_selectionStart = PlexaPoint{r.x + r.width, r.y + r.height}; break;
    case PLEXA_CURSOR_OR: m_selectionStart = PlexaPoint{r.x, r.y + r.height}; break;
    case PLEXA_CURSOR_UL: m_selectionStart = PlexaPoint{r.x + r.width, r.y}; break;
    case PLEXA_CURSOR_UR: m_selectionStart = PlexaPoint{r.x, r.y}; break;
    case PLEXA_CURSOR_MOVE:
      m_selectionMoveMode = true;
      overArea = true;
      break;
    default: sel.unsetSelection(); break;
    }
  }
  setCursor(m_selectionMoveMode ? "grabbing" : "crosshair");
  // Holding still over the area drags it out; nowhere else (a new area
  // must not start a drag of a 1 x 1 piece).
  cancelMouseModeTimer();
  if (overArea) {
    m_timerEvent = e;
    m_mouseModeTimer = g_timeout_add(800, +[](gpointer self) -> gboolean {
      auto *c = static_cast<PlexaWindowController *>(self);
      c->m_mouseModeTimer = 0;
      if (c->m_view)
        c->m_view->selection().finishSelection();
      return G_SOURCE_REMOVE;
    }, this);
  }
  m_inMouseMode = true;
}

// The press alone counts, so the second press of a double click does not close the sticky again
// through the double-click event.
void PlexaWindowController::handleInfoTool(const PlexaMouseEvent &e) {
  // A click on a node with an information text opens or closes its sticky.
  if (!m_stickies || !m_graph || e.type != GDK_BUTTON_PRESS || e.button != 1)
    return;
  const PlexaPoint g = toGraph(e.x, e.y);
  plexa_node *node = plexa_node_at_point(float(g.x), float(g.y), 0, m_view->currentScaleFactor(), 0, m_graph);
  if (plexa_sticky_node_has_info(node))
    m_stickies->manager().toggleStickyForNode(node, m_document.get(), g);
}

void PlexaWindowController::handleDragWithEvent(const PlexaMouseEvent &e) {
  if (!m_inMouseMode || !m_view || !m_graph)
    return;
  // Any movement means the user is dragging, not holding still, so the waiting menu or drag-out is
  // called off.
  cancelMouseModeTimer();
  const PlexaPoint p{e.x, e.y};
  PlexaSelection &sel = m_view->selection();
  if (m_toolMode == PLEXA_TOOL_ZOOM && m_zoomWindow) {
    // With Option the magnified point moves twice as fast as the pointer.
    if (e.state & kOption) {
      const PlexaPoint q{m_selectionStart.x + 2 * (p.x - m_selectionStart.x),
                         m_selectionStart.y + 2 * (p.y - m_selectionStart.y)};
      updateZoomWindow(q, p);
    } else {
      m_selectionStart = p;
      updateZoomWindow(p, p);
    }
    return;
  }
  switch (m_toolMode) {
  case PLEXA_TOOL_FOLD: {
    m_selectionCurrent = p;
    const PlexaRect band{std::min(m_selectionStart.x, p.x), std::min(m_selectionStart.y, p.y),
                         std::fabs(p.x - m_selectionStart.x), std::fabs(p.y - m_selectionStart.y)};
    sel.setSelectionRectangle(band, PLEXA_SELECTION_RUBBER_BAND);
    const PlexaRect a = sel.selectedArea(true);
    const float zoom = m_view->currentScaleFactor();
    // The rectangle's far edges are inclusive, hence the 1 taken off: an area from 10 with width 5
    // covers 10 to 14.
    plexa_vnode_tp_t *now = plexa_nodes_in_rect(float(a.x), float(a.y), float(a.x + a.width - 1),
                                                float(a.y + a.height - 1), 0, zoom, m_selectionMatchMode,
                                                m_graph);
    if (!now)
      return;
    plexa_vnode_tp_t *toggled = plexa_vnode_tp_new(8);
    // Compares the nodes of the last band with those of the new one and toggles the difference, so
    // a node the band leaves returns to its former state. The changed nodes are collected for the
    // repaint.
    const int n = toggled ? plexa_toggle_selection_sets(m_selectionForRect, now, toggled, m_graph) : 0;
    bool changed = false;
    // A small tremble during a click must not lose the edge just selected. It goes once the band
    // is more than 9 pixels wide or high on the screen, or has toggled a node: at zoom 0.5 a band
    // of 20 graph units is 10 pixels and counts.
    if (m_firstClickFoundEdges && (zoom * a.width > 9.0 || zoom * a.height > 9.0 || n > 0)) {
      sel.setSelectionEdges(nullptr);
      changed = true;
      m_firstClickFoundEdges = false;
    }
    if (n > 0) {
      m_view->model().repaintNodes(toggled);
      m_view->setNeedsDisplay();
      changed = true;
    }
    if (toggled)
      plexa_vnode_tp_delete(toggled);
    if (m_selectionForRect)
      plexa_vnode_tp_delete(m_selectionForRect);
    // The new set replaces the old one and is freed by the next drag event or by exitToolMode.
    m_selectionForRect = now;
    if (changed)
      updateSelectionStatus();
    break;
  }
  case PLEXA_TOOL_SCROLL: {
    // The graph follows the pointer: the start offset less the pointer's way.
    const PlexaPoint s = m_view->model().scrollOrigin();
    // Worked out relative to the window, since the view coordinates of a still pointer change as
    // the graph scrolls. Pressed at 300 with offset 200, the pointer is at 100 in the window;
    // dragged to 70 there, the offset becomes 200 + 100 - 70 = 230.
    const double wx = e.x - s.x, wy = e.y - s.y;
    const double sx = m_selectionStart.x - m_selectionCurrent.x, sy = m_selectionStart.y - m_selectionCurrent.y;
    scrollTo(PlexaPoint{m_selectionCurrent.x + sx - wx, m_selectionCurrent.y + sy - wy});
    break;
  }
  case PLEXA_TOOL_SELECT: {
    PlexaRect r;
    if (!m_selectionMoveMode) {
      m_selectionCurrent = p;
      r = PlexaRect{std::min(m_selectionStart.x, p.x), std::min(m_selectionStart.y, p.y),
                    std::fabs(p.x - m_selectionStart.x), std::fabs(p.y - m_selectionStart.y)};
    } else {
      // Moving shifts the whole area by the pointer's way since the last event and keeps its size;
      // m_selectionCurrent then becomes the base for the next event.
      r = sel.selectedArea(false);
      r.x += p.x - m_selectionCurrent.x;
      r.y += p.y - m_selectionCurrent.y;
      m_selectionCurrent = p;
    }
    sel.setSelectionRectangle(r, PLEXA_SELECTION_AREA);
    const PlexaRect g = sel.selectedArea(true);
    float factor = 1;
    std::string unit;
    PlexaLocalizedPointToUnitData(&factor, &unit);
    const std::string size = PlexaAreaSizeText(g.x, g.y, g.width, g.height, factor, unit, m_selectionMoveMode);
    m_lastAreaText = PlexaAreaStatusText(size);
    setTemporaryStatus(m_lastAreaText);
    // The size also follows the pointer in the tooltip until the mouse up.
    const PlexaPoint s = m_view->model().scrollOrigin();
    int ox = 0, oy = 0;
    if (GdkWindow *w = gtk_widget_get_window(GTK_WIDGET(m_view->canvas().gobj())))
      gdk_window_get_origin(w, &ox, &oy);
    // The tooltip wants screen coordinates: the canvas window's origin plus the pointer's view
    // position less the scroll offset.
    PlexaToolTip::setString(size, ox + p.x - s.x, oy + p.y - s.y, PlexaToolTip::alignCenter);
    m_dragTooltip = true;
    break;
  }
  default: break;
  }
}

void PlexaWindowController::handleMouseMovedWithEvent(const PlexaMouseEvent &) {}

void PlexaWindowController::handleMouseUpWithEvent(const PlexaMouseEvent &) { exitToolMode(); }

// The two points differ when Option speeds up the magnifier: the first says what is magnified, the
// second where the window goes on the screen.
void PlexaWindowController::updateZoomWindow(PlexaPoint graphPoint, PlexaPoint pointer) {
  if (!m_zoomWindow || !m_view)
    return;
  const PlexaPoint g = m_view->model().screenToContext(graphPoint, true);
  // The pointer's root coordinates: the canvas's origin plus its place there.
  const PlexaPoint s = m_view->model().scrollOrigin();
  int ox = 0, oy = 0;
  if (GdkWindow *w = gtk_widget_get_window(GTK_WIDGET(m_view->canvas().gobj())))
    gdk_window_get_origin(w, &ox, &oy);
  m_zoomWindow->updateForPoint(static_cast<float>(g.x), static_cast<float>(g.y),
                               static_cast<float>(ox + pointer.x - s.x),
                               static_cast<float>(oy + pointer.y - s.y));
}

// Ends whatever gesture runs, and may be called at any time. The timer, the drag tooltip and the
// magnifier are dealt with even outside a gesture; the rest is skipped then, so a second call
// changes nothing.
void PlexaWindowController::exitToolMode() {
  cancelMouseModeTimer();
  if (m_dragTooltip) {
    m_dragTooltip = false;
    PlexaToolTip::setString("", 0, 0, PlexaToolTip::alignCenter);
  }
  if (m_zoomWindow)
    m_zoomWindow->hide();
  if (!m_inMouseMode)
    return;
  // Cleared before the tool's own cleanup, so that anything called from there already sees the
  // gesture as over.
  m_inMouseMode = false;
  if (m_selectionForRect) {
    plexa_vnode_tp_delete(m_selectionForRect);
    m_selectionForRect = nullptr;
  }
  if (!m_view)
    return;
  switch (m_toolMode) {
  case PLEXA_TOOL_FOLD:
    m_view->selection().setSelectionRectangle(PlexaRect{0, 0, 0, 0}, PLEXA_SELECTION_NONE);
    break;
  case PLEXA_TOOL_SCROLL: setCursor("grab"); break;
  case PLEXA_TOOL_SELECT:
    // The area is complete at this point, and the commands that need one become possible, hence
    // the update of the action states.
    m_view->selection().finishSelection();
    setCursor("crosshair");
    updateActionStates();
    break;
  default: break;
  }
}

void PlexaWindowController::handleApplicationEvent(int subtype) {
  if (subtype == 2) {
    cancelPanView();
    exitToolMode();
  }
}

bool PlexaWindowController::showSmartTooltip(PlexaPoint g, double rootX, double rootY) {
  if (!m_view || !m_graph)
    return false;
  // The word under the pointer explained, in the smart font.
  PlexaUserDefaults &defaults = PlexaUserDefaults::standard();
  // The text is tied to the word under the point and to the current zoom. An empty result returns
  // false, and the caller falls back on the node's label.
  smart_tooltip_text t = smart_tooltip_for_point(
      m_graph, static_cast<float>(g.x), static_cast<float>(g.y), m_view->currentScaleFactor(),
      defaults.stringForKey("smartFontName").c_str(), defaults.floatForKey("smartFontSize"));
  if (!t)
    return false;
  PlexaToolTip::setAttributedString(t.text, t.attributes, rootX, rootY, PlexaToolTip::alignLeft);
  return true;
}

void PlexaWindowController::handleApplicationEvent(const PlexaApplicationEvent &event) {
  // Subtype 0 means the pointer has come to rest, 1 that it moves again. The position is relative
  // to the window, so the window's origin is added for the screen position of the tooltip.
  if (event.subtype == 0) {
    if (GdkWindow *w = gtk_widget_get_window(GTK_WIDGET(m_window))) {
      int ox = 0, oy = 0;
      gdk_window_get_origin(w, &ox, &oy);
      beginIdleTooltip(event.x, event.y, event.x + ox, event.y + oy,
                       (event.modifiers & GDK_SHIFT_MASK) != 0);
    }
  } else if (event.subtype == 1) {
    endIdleTooltip();
  } else {
    handleApplicationEvent(event.subtype);
  }
}

void PlexaWindowController::beginIdleTooltip(double x, double y, double rootX, double rootY,
                                             bool shift) {
  // Idle tooltips belong to the fold tool and a graph at rest. During a gesture they would
  // overwrite the size shown by the select tool's drag.
  if (m_mode != PLEXA_DISPLAY_GRAPH || !m_view || !m_graph || m_view->animationIsRunning() ||
      m_toolMode != PLEXA_TOOL_FOLD || m_inMouseMode)
    return;
  GtkWidget *canvas = GTK_WIDGET(m_view->canvas().gobj());
  int cx = 0, cy = 0;
  if (!gtk_widget_translate_coordinates(GTK_WIDGET(m_window), canvas, int(x), int(y), &cx, &cy))
    return;
  if (cx < 0 || cy < 0 || cx >= gtk_widget_get_allocated_width(canvas) ||
      cy >= gtk_widget_get_allocated_height(canvas))
    return;
  // The translated point is relative to the visible canvas, so the scroll offset is added before
  // toGraph.
  const PlexaPoint s = m_view->model().scrollOrigin();
  const PlexaPoint g = toGraph(cx + s.x, cy + s.y);
  // With Shift the word under the pointer, when a provider explains it.
  if (shift && showSmartTooltip(g, rootX, rootY))
    return;
  plexa_node *n = plexa_node_at_point(float(g.x), float(g.y), 0, m_view->currentScaleFactor(), 3, m_graph);
  if (!n)
    return;
  PlexaToolTip::setString(label_text(n, 64), rootX, rootY, PlexaToolTip::alignCenter);
}

void PlexaWindowController::endIdleTooltip() {
  // The same test as for showing: a tooltip that belongs to a running gesture is left for
  // exitToolMode to clear.
  if (m_toolMode == PLEXA_TOOL_FOLD && !m_inMouseMode)
    PlexaToolTip::release();
}

bool PlexaWindowController::graphShowsHighlightOrSelectedEdge() const {
  if (!m_view || m_mode != PLEXA_DISPLAY_GRAPH)
    return false;
  PlexaSelection &sel = m_view->selection();
  return sel.hasSelectedEdge() || sel.hasHighlightedNode();
}

void PlexaWindowController::setGraphNeedsDisplay() {
  if (m_view)
    m_view->setNeedsDisplay();
}

bool PlexaWindowController::validateMenuItem(const char *) { return m_mode == PLEXA_DISPLAY_GRAPH; }

void PlexaWindowController::PlexaPerformCopy() { performCommand(52); }

// --- Keys and wheel -------------------------------------------------------------

namespace {

// Tells whether the user is typing, for example in the search or scale field, where Space, z and
// the arrows belong to the text.
bool focus_in_editable(GtkWindow *w) {
  GtkWidget *f = w ? gtk_window_get_focus(w) : nullptr;
  return f && GTK_IS_EDITABLE(f);
}

} // namespace

void PlexaWindowController::scrollTo(PlexaPoint p) {
  // Through the adjustments, which clamp, move the model and redraw.
  m_view->hadjustment()->set_value(p.x);
  m_view->vadjustment()->set_value(p.y);
}

void PlexaWindowController::scrollBy(double dx, double dy) {
  const PlexaPoint s = m_view->model().scrollOrigin();
  scrollTo(PlexaPoint{s.x + dx, s.y + dy});
}

// Returns true when the key has been used, and GTK then passes it no further. The tests run from
// the strongest claim to the weakest: pan view, Escape, keys with modifiers, text fields, a
// running gesture, and then the tool and arrow keys.
bool PlexaWindowController::keyPress(GdkEventKey *e) {
  if (!m_view)
    return false;
  if (panViewActive())
    return m_panView->keyPress(e->keyval);
  const guint key = e->keyval;
  // GTK 3 does not flag repeats: a press of a key already held is one.
  const bool repeat = !m_heldKeys.insert(key).second;
  if (key == GDK_KEY_Escape) {
    // Holding Escape must not go on from ending a gesture to dropping the selection, so the
    // repeats are swallowed.
    if (repeat)
      return true;
    // The first Escape ends the gesture and nothing else; the selection needs a second press.
    if (m_inMouseMode) {
      exitToolMode();
      return true;
    }
    // Ctrl+Escape keeps the selection; only the stickies close with it.
    const bool command = (e->state & kCommand) != 0;
    if (m_mode == PLEXA_DISPLAY_GRAPH && !command) {
      PlexaSelection &sel = m_view->selection();
      // Dropping the selection also empties the highlight (without a
      // redraw), so a lone highlight is noted before.
      const bool highlighted = sel.hasHighlightedNode();
      const bool cleared = sel.unsetSelection();
      if (!cleared)
        sel.unsetHighlight();
      if (cleared || highlighted) {
        m_view->setNeedsDisplay();
        updateSelectionStatus();
      }
    }
    const bool stickies = m_toolMode == PLEXA_TOOL_INFO && m_stickies;
    if (stickies)
      m_stickies->manager().closeAllStickies();
    // Control+Escape is passed on unless the info tool had a use for it.
    return !command || stickies;
  }
  const bool altSpace = key == GDK_KEY_space && (e->state & (kCommand | kOption)) == kOption;
  // Keys with Control or Option belong to the accelerators and go on, apart from Alt+Space and the
  // arrows, which have a meaning here.
  if (e->state & (kCommand | kOption) && !altSpace && key != GDK_KEY_Left && key != GDK_KEY_Right &&
      key != GDK_KEY_Up && key != GDK_KEY_Down)
    return false;
  if (focus_in_editable(m_window))
    return false;
  if (m_mode != PLEXA_DISPLAY_GRAPH)
    return false;
  // Space, Return or Enter over the magnifier: 100 % on the magnified spot.
  if (m_inMouseMode && m_toolMode == PLEXA_TOOL_ZOOM && m_zoomWindow &&
      (key == GDK_KEY_space || key == GDK_KEY_Return || key == GDK_KEY_KP_Enter ||
       key == GDK_KEY_ISO_Enter)) {
    float cx = 0, cy = 0;
    // Read before exitToolMode hides the magnifier, as this is the spot to be centred at 100 %.
    m_zoomWindow->zoomView().inspectionCenter(&cx, &cy);
    exitToolMode();
    m_view->performScaleToFactor(1.0f);
    m_view->performCenterPoint(PlexaPoint{cx, cy}, false);
    selectTool(PLEXA_TOOL_FOLD);
    updateScaleStatus();
    return true;
  }
  // During a gesture every other key is swallowed: no tool change or
  // scrolling under a drag.
  if (m_inMouseMode)
    return true;
  switch (key) {
  case GDK_KEY_space:
    // Alt+Space goes back to the tool chosen before the current one.
    if (altSpace) {
      if (!repeat && !m_spaceHeld)
        PlexaSelectPreviousTool();
      return true;
    }
    // The flag lasts until the key is released, so the repeats of a held Space do not select the
    // tool again. In the select tool Space is swallowed without effect.
    if (!repeat && !m_spaceHeld && m_toolMode != PLEXA_TOOL_SELECT) {
      m_spaceHeld = true;
      PlexaSelectTemporaryTool(PLEXA_TOOL_SCROLL);
    }
    return true;
  case GDK_KEY_z:
  case GDK_KEY_Z:
    if (!repeat && !m_spaceHeld)
      PlexaSelectTemporaryTool(PLEXA_TOOL_ZOOM);
    return true;
  case GDK_KEY_Tab:
  case GDK_KEY_ISO_Left_Tab:
    // Shift+Tab usually arrives as ISO_Left_Tab, so both that key and a held Shift turn the other
    // way. If there is no edge to step to, the key is passed on and moves the focus.
    if (m_view->selection().hasSelectedEdge() &&
        m_view->selection().rotateSelectionEdges(!(e->state & kShift) && key == GDK_KEY_Tab)) {
      showSelectedEdge();
      return true;
    }
    return false;
  case GDK_KEY_Left:
  case GDK_KEY_Right:
  case GDK_KEY_Up:
  case GDK_KEY_Down: {
    // Option makes the finer step, a quarter of the normal one.
    const double step = (e->state & kOption) ? 64 : 256;
    const PlexaPoint before = m_view->model().scrollOrigin();
    scrollBy(key == GDK_KEY_Left ? -step : key == GDK_KEY_Right ? step : 0,
             key == GDK_KEY_Up ? -step : key == GDK_KEY_Down ? step : 0);
    const PlexaPoint after = m_view->model().scrollOrigin();
    // At the edge the key goes on to the window.
    return after.x != before.x || after.y != before.y;
  }
  default: return false;
  }
}

bool PlexaWindowController::keyRelease(GdkEventKey *e) {
  // Erased before anything else, even while the pan view is active; otherwise the next press of
  // this key would be taken for a repeat.
  m_heldKeys.erase(e->keyval);
  if (panViewActive())
    return true;
  // From now on the next Control+wheel picks a new point to zoom on.
  if (e->keyval == GDK_KEY_Control_L || e->keyval == GDK_KEY_Control_R)
    m_commandArmed = true;
  if (e->keyval == GDK_KEY_space && m_spaceHeld) {
    m_spaceHeld = false;
    // The gesture ends first, because exitToolMode cleans up for the current tool, which is still
    // the temporary one here.
    exitToolMode();
    PlexaRevertTemporaryTool();
    return true;
  }
  // Acts only if the magnifier was chosen by holding z; one selected as the lasting tool stays.
  if ((e->keyval == GDK_KEY_z || e->keyval == GDK_KEY_Z) && m_originalToolMode != -1 &&
      m_toolMode == PLEXA_TOOL_ZOOM) {
    exitToolMode();
    PlexaRevertTemporaryTool();
    return true;
  }
  return false;
}

void PlexaWindowController::pinchStep(double ratio) {
  if (!m_view || m_mode != PLEXA_DISPLAY_GRAPH || m_view->animationIsRunning())
    return;
  const double current = m_view->currentScaleFactor();
  const double snap = PlexaUserDefaults::standard().floatForKey("SnapPercentage");
  const std::optional<double> next = PlexaPinchScale(current, PlexaPinchDeltaForRatio(ratio), snap);
  // The model is asked with the ratio of new to old scale, so going from 0.5 to 1 asks for the
  // factor 2. An empty result means this pinch step leaves the scale as it is.
  if (!next || !(current > 0) || !m_view->model().scalePossibleWithFactor(float(*next / current)))
    return;
  m_view->performScaleToFactor(float(*next));
  updateScaleStatus();
}

bool PlexaWindowController::scrollEvent(GdkEventScroll *e) {
  if (!m_view || m_mode != PLEXA_DISPLAY_GRAPH || m_view->animationIsRunning())
    return false;
  double dy = 0, dx = 0;
  if (e->direction == GDK_SCROLL_UP)
    dy = 1;
  else if (e->direction == GDK_SCROLL_DOWN)
    dy = -1;
  else if (e->direction == GDK_SCROLL_LEFT)
    dx = 1;
  else if (e->direction == GDK_SCROLL_RIGHT)
    dx = -1;
  else if (e->direction == GDK_SCROLL_SMOOTH) {
    // GTK counts downward and rightward as positive, while dy and dx here count up and left, hence
    // the signs. A smooth delta_y of 1 acts like one step down.
    dy = -e->delta_y;
    dx = -e->delta_x;
  }
  const guint mods = e->state & (kShift | kCommand | kOption);
  if (mods & kCommand) {
    // Control with a purely sideways movement is swallowed; otherwise the graph would scroll while
    // the user is scaling.
    if (dy == 0)
      return true;
    const bool up = dy > 0;
    // A step is the square root of 2, so two steps double the scale. With Option it is the fourth
    // root, and four steps are needed.
    const float f = (mods & kOption) ? (up ? 1.1892071f : 1 / 1.1892071f) : (up ? 1.4142135f : 1 / 1.4142135f);
    if (!m_view->model().scalePossibleWithFactor(f))
      return true;
    const PlexaPoint s = m_view->model().scrollOrigin();
    if (!(mods & kShift)) {
      // The graph point first pointed at stays in the centre until Ctrl is released.
      if (m_commandArmed) {
        m_wheelPoint = toGraph(e->x + s.x, e->y + s.y);
        m_commandArmed = false;
      }
      m_view->performScaleWithFactor(f);
      m_view->performCenterPoint(m_wheelPoint, false);
    } else {
      m_view->performScaleWithFactor(f);
    }
    updateScaleStatus();
    return true;
  }
  PlexaSelection &sel = m_view->selection();
  // With an edge selected the vertical wheel walks through the edges instead of scrolling;
  // downward goes the same way as Tab.
  if (sel.hasSelectedEdge() && dy != 0) {
    if (sel.rotateSelectionEdges(dy < 0))
      showSelectedEdge();
    return true;
  }
  const double line = (mods & kOption) ? 8 : 32;
  // One step up has dy 1 and moves the offset by -32, so the view goes towards the top. Option
  // makes it 8.
  scrollBy(-dx * line, -dy * line);
  return true;
}

// --- Commands -------------------------------------------------------------------

std::string PlexaWindowController::actionNameForTag(int tag) {
  if (tag <= 0)
    return "";
  // This name is the link between the actions, the lookup in updateActionStates and whatever
  // refers to them by tag: 52 becomes "tag-52". A tag that is not positive has no action and gives
  // an empty name.
  return "tag-" + std::to_string(tag);
}

namespace {

// The tags of the window's actions: menus, toolbar, accelerators.
const int kTags[] = {1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 30, 31, 40, 41, 42, 43, 44,
                     50, 52, 54, 55, 56, 92, 93, 8001, 8002, 8003, 8004, 10050, 10100, 10200, 10400};

// Carries the controller and the tag to a signal handler. Every connection has its own copy,
// deleted by the closure when the action or the accelerator goes.
struct ActionData {
  PlexaWindowController *controller;
  int tag;
};

} // namespace

void PlexaWindowController::buildActions() {
  m_actions = g_simple_action_group_new();
  for (int tag : kTags) {
    GSimpleAction *a = nullptr;
    const std::string name = actionNameForTag(tag);
    // The five tools are tags 40 to 44 and hold a boolean state, so menus can show the chosen one
    // with a mark. The tool's number is the tag less 40.
    if (tag >= 40 && tag <= 44)
      a = g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(tag == 40));
    else
      a = g_simple_action_new(name.c_str(), nullptr);
    auto *data = new ActionData{this, tag};
    g_signal_connect_data(a, "activate", G_CALLBACK(+[](GSimpleAction *, GVariant *, gpointer p) {
                            auto *d = static_cast<ActionData *>(p);
                            d->controller->performCommand(d->tag);
                          }),
                          data, [](gpointer p, GClosure *) { delete static_cast<ActionData *>(p); },
                          GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(m_actions), G_ACTION(a));
    g_object_unref(a);
  }
  // The zoom button's frame: the window fitted to the graph, its left and top edges kept.
  GSimpleAction *fit = g_simple_action_new("fit-window", nullptr);
  g_signal_connect(fit, "activate", G_CALLBACK(+[](GSimpleAction *, GVariant *, gpointer self) {
                     static_cast<PlexaWindowController *>(self)->performStandardWindowZoom();
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(m_actions), G_ACTION(fit));
  g_object_unref(fit);
  // The window's own "win" group when it has one (an application window),
  // else a group of that name on the window.
  if (GTK_IS_APPLICATION_WINDOW(m_window)) {
    // The same action objects are put into the window's map, so enabling them through m_actions
    // also acts on the window's own group. This runs after "fit-window" was added, which makes
    // that one part of the copy.
    gchar **names = g_action_group_list_actions(G_ACTION_GROUP(m_actions));
    for (gchar **n = names; n && *n; ++n)
      g_action_map_add_action(G_ACTION_MAP(m_window), g_action_map_lookup_action(G_ACTION_MAP(m_actions), *n));
    g_strfreev(names);
  } else {
    gtk_widget_insert_action_group(GTK_WIDGET(m_window), "win", G_ACTION_GROUP(m_actions));
  }
  // The keys of the commands (Ctrl in place of the Command key).
  GtkAccelGroup *accel = gtk_accel_group_new();
  struct Key {
    guint key;
    GdkModifierType mods;
    int tag;
  };
  // Plus is typed with Shift on many keyboards, so the plain equals key scales up as well, as does
  // the keypad. Control+3 leads to tag 42 and so to tool 2.
  const Key keys[] = {{GDK_KEY_0, GDK_CONTROL_MASK, 1},
                      {GDK_KEY_plus, GDK_CONTROL_MASK, 8004},
                      {GDK_KEY_equal, GDK_CONTROL_MASK, 8004},
                      {GDK_KEY_KP_Add, GDK_CONTROL_MASK, 8004},
                      {GDK_KEY_minus, GDK_CONTROL_MASK, 8003},
                      {GDK_KEY_KP_Subtract, GDK_CONTROL_MASK, 8003},
                      {GDK_KEY_1, GDK_CONTROL_MASK, 40},
                      {GDK_KEY_2, GDK_CONTROL_MASK, 41},
                      {GDK_KEY_3, GDK_CONTROL_MASK, 42},
                      {GDK_KEY_4, GDK_CONTROL_MASK, 43},
                      {GDK_KEY_5, GDK_CONTROL_MASK, 44},
                      {GDK_KEY_c, GDK_CONTROL_MASK, 52},
                      {GDK_KEY_r, GDK_CONTROL_MASK, 55},
                      {GDK_KEY_e, GDK_CONTROL_MASK, 54},
                      {GDK_KEY_p, GDK_CONTROL_MASK, 92}};
  for (const Key &k : keys) {
    auto *data = new ActionData{this, k.tag};
    GClosure *closure = g_cclosure_new(
        G_CALLBACK(+[](GtkAccelGroup *, GObject *, guint, GdkModifierType, gpointer p) -> gboolean {
          auto *d = static_cast<ActionData *>(p);
          // The result tells GTK whether the key was used; a command that is not possible now
          // beeps and lets the key go on.
          return d->controller->performCommand(d->tag);
        }),
        data, [](gpointer p, GClosure *) { delete static_cast<ActionData *>(p); });
    gtk_accel_group_connect(accel, k.key, k.mods, GtkAccelFlags(0), closure);
  }
  gtk_window_add_accel_group(m_window, accel);
  // The window holds its own reference to the group from here on.
  g_object_unref(accel);
}

void PlexaWindowController::buildToolbar() {
  if (!m_toolbar)
    return;
  m_toolbarItems = std::make_unique<PlexaDocumentToolbar>(*this, GTK_TOOLBAR(m_toolbar));
  m_toolbarItems->populate();
  gtk_widget_show(m_toolbar);
}

GtkWidget *PlexaWindowController::scaleEntry() const {
  return m_toolbarItems ? m_toolbarItems->scaleEntry() : nullptr;
}

GtkWidget *PlexaWindowController::scaleStepperButton(bool up) const {
  return m_toolbarItems ? m_toolbarItems->scaleStepperButton(up) : nullptr;
}

GtkWidget *PlexaWindowController::searchField() const {
  return m_toolbarItems ? m_toolbarItems->searchField() : nullptr;
}

void PlexaWindowController::search(const std::string &text, bool inIndex) {
  if (text.empty())
    return;
  // Remembered for later reading, with a count of the searches started; an empty text neither
  // counts nor searches.
  m_lastSearch.text = text;
  m_lastSearch.inIndex = inIndex;
  ++m_lastSearch.count;
  if (PlexaApplication *app = PlexaApplication::current())
    app->delegate().search(text, inIndex, m_document.get());
}

bool PlexaWindowController::validateTag(int t) const { return PlexaValidateMenuItem(commandState(), t); }

// Collects in one value all that PlexaValidateMenuItem looks at, so menu, toolbar and keys are
// judged alike. It is rebuilt on each call and never stored.
PlexaCommandState PlexaWindowController::commandState() const {
  PlexaCommandState st;
  st.displayMode = m_mode;
  // A graph mode without a view or a graph is reported as no display, so that no command is
  // enabled which would need them.
  if (!m_view || !m_graph) {
    if (m_mode == PLEXA_DISPLAY_GRAPH)
      st.displayMode = PLEXA_DISPLAY_NONE;
    return st;
  }
  PlexaViewModel &model = m_view->model();
  PlexaSelection &sel = m_view->selection();
  st.animating = m_view->animationIsRunning();
  st.toolMode = m_toolMode;
  if (m_mode == PLEXA_DISPLAY_GRAPH) {
    st.selectedNodes = m_graph->selected_leaf_count;
    st.selectedSubgraphs = m_graph->selected_subgraph_count;
    st.edgeSelected = sel.hasSelectedEdge();
    st.areaSelected = sel.hasSelectedArea();
    plexa_vnode_tp_t *selected = plexa_selected_nodes(m_graph);
    for (int i = 0; selected && i < plexa_vnode_tp_size(selected); ++i)
      if (const plexa_node *n = plexa_vnode_tp_get(selected, i); n->graph_attributes)
        st.addSelectedSubgraphState(n->graph_attributes->state);
    // The list of selected nodes is made for the caller and freed here, like at every other use of
    // plexa_selected_nodes in this class.
    if (selected)
      plexa_vnode_tp_delete(selected);
    if (st.selectedNodes + st.selectedSubgraphs == 1) {
      auto *v = static_cast<plexa_node *>(plexa_map_first_key(m_graph->selection));
      if (v) {
        st.singleVisibleEdges = plexa_count_visible_edges(v);
        st.singleHasUserAction = v->useractioncmd3 && *v->useractioncmd3;
      }
    }
    // With a focus subgraph only its nodes are on display, so its list is searched for folded and
    // boxed subgraphs; without one the whole graph's list is.
    plexa_node *shown = m_graph->focus_subgraph && m_graph->focus_subgraph->graph_attributes
                            ? m_graph->focus_subgraph->graph_attributes->node_list
                            : m_graph->node_list;
    st.anyFoldedShown = plexa_any_folded_subgraph(shown, m_graph);
    st.anyBoxedShown = plexa_any_boxed_subgraph(shown, m_graph);
    st.focusSubgraph = m_graph->focus_subgraph != nullptr;
    st.edgeClassCount = m_graph->class_count;
    st.someInfoShown = m_graph->some_info_shown != 0;
    st.graphWidth = m_graph->graph_width;
    st.graphHeight = m_graph->graph_height;
    if (PlexaDocument *d = m_document.get())
      st.hasSearchIndex = d->getSearchIndexes() != nullptr;
    st.scale = model.currentScaleFactor();
    st.minScale = model.minScaleFactor();
    st.maxScale = model.maxScaleFactor();
    st.scaleIsMaxpect = model.scaleIsMaxpect();
    st.showsCompleteGraph = model.showsCompleteGraph();
  }
  return st;
}

// Asks validateTag for every action and marks the current tool. It has to run after changes of
// mode, tool, scale or selected area, as the enabled states are not worked out again when a menu
// opens on its own.
void PlexaWindowController::updateActionStates() {
  if (!m_actions)
    return;
  for (int tag : kTags) {
    GAction *a = g_action_map_lookup_action(G_ACTION_MAP(m_actions), actionNameForTag(tag).c_str());
    if (!a)
      continue;
    g_simple_action_set_enabled(G_SIMPLE_ACTION(a), validateTag(tag));
    if (tag >= 40 && tag <= 44)
      g_simple_action_set_state(G_SIMPLE_ACTION(a), g_variant_new_boolean(m_toolMode == tag - 40));
  }
  if (GAction *fit = g_action_map_lookup_action(G_ACTION_MAP(m_actions), "fit-window"))
    g_simple_action_set_enabled(G_SIMPLE_ACTION(fit), m_mode == PLEXA_DISPLAY_GRAPH);
  if (m_toolbarItems)
    m_toolbarItems->validate();
}

// Puts the relayout off until the current event handler has returned. The request keeps a document
// reference instead of this controller, so it does nothing if the document has been closed in
// between.
void PlexaWindowController::queueRelayout(bool relayoutAll) {
  // On the next pass of the main loop, for the document if it is still open.
  struct Relayout {
    PlexaDocumentRef document;
    bool all;
  };
  g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer p) -> gboolean {
    auto *r = static_cast<Relayout *>(p);
    if (PlexaDocument *d = r->document.get())
      d->PlexaRelayout(r->all);
    return G_SOURCE_REMOVE;
  }, new Relayout{m_document, relayoutAll}, [](gpointer p) { delete static_cast<Relayout *>(p); });
}

namespace {

// The copied label in both formats. It is made at copy time and belongs to the clipboard, so it
// can be pasted after the graph has changed or the window is gone.
struct ClipboardTexts {
  std::string plain, rtf;
};

} // namespace

// Needs a node with attributes; the caller, command 52, tests that first.
void PlexaWindowController::copyLabelOfNode(plexa_node *v) {
  const plexa_node_attrib *a = v->node_attributes;
  const char *label = a->label ? a->label : a->title;
  if (!label)
    return;
  // The whole label: no length limit, no ellipsis, white space as it is.
  plexa_vector_char_t *buffer = plexa_vector_char_new(8);
  if (!buffer)
    return;
  plexa_label_to_text(label, -1, 0, 0, 0, 0, 0, PLEXA_LABEL_ESCAPE_NONE, buffer);
  auto *texts = new ClipboardTexts{PlexaClipboardPlainText(plexa_vector_char_cstr(buffer)), {}};
  plexa_vector_char_delete(buffer);
  // The attributed label as RTF: fonts, sizes, colours and styles of its runs.
  PlexaTextSystem system{PlexaTextSettings()};
  if (PlexaTextStorage *storage = PlexaTextStorage::configure(system, nullptr, label, a->font, v->text_color,
                                                              v->text_mode, 0, m_graph)) {
    texts->rtf = PlexaRtfFromRuns(PlexaRtfRunsOfStorage(*storage));
    delete storage;
  }
  static const GtkTargetEntry targets[] = {{const_cast<char *>("UTF8_STRING"), 0, 0},
                                           {const_cast<char *>("text/plain;charset=utf-8"), 0, 0},
                                           {const_cast<char *>("text/rtf"), 0, 1}};
  // The RTF target is last in the table, so offering two entries instead of three leaves it out
  // when no attributed text could be made.
  const int count = texts->rtf.empty() ? 2 : 3;
  gtk_clipboard_set_with_data(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets, count,
      +[](GtkClipboard *, GtkSelectionData *data, guint info, gpointer p) {
        auto *t = static_cast<ClipboardTexts *>(p);
        // The info number is the one given with the target: 1 asks for RTF, which goes out as raw
        // bytes, and 0 for the plain text in whichever encoding GTK settles on.
        if (info == 1)
          gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                                 reinterpret_cast<const guchar *>(t->rtf.data()), int(t->rtf.size()));
        else
          gtk_selection_data_set_text(data, t->plain.c_str(), int(t->plain.size()));
      },
      +[](GtkClipboard *, gpointer p) { delete static_cast<ClipboardTexts *>(p); }, texts);
}

void PlexaWindowController::PlexaPerformRelayout(bool relayoutAll) {
  if (PlexaDocument *d = m_document.get())
    d->PlexaRelayout(relayoutAll);
}

// Centres a node that is on display, and in the fold tool also makes it the only selected one. A
// node that is not shown is ignored; makeVisible is the way to reach such a node.
void PlexaWindowController::navigateToNode(plexa_node *v) {
  if (!v || !node_shown(v) || !m_view || !m_graph || m_mode != PLEXA_DISPLAY_GRAPH)
    return;
  m_view->performCenterNode(v, false);
  if (m_toolMode == PLEXA_TOOL_FOLD) {
    m_view->selection().unsetSelection();
    plexa_toggle_node_selection(v, m_graph);
    updateSelectionStatus();
  }
  m_view->setNeedsDisplay();
}

// Brings a node into view even when it lies in folded subgraphs or is hidden for want of a visible
// edge. It changes the graph's folding and edge classes first, then leaves the node in
// m_relayoutTarget for setDisplayMode, which selects and shows it after the relayout.
void PlexaWindowController::makeVisible(plexa_node *v) {
  if (!v || !m_view || !m_graph || m_mode != PLEXA_DISPLAY_GRAPH)
    return;
  if (node_shown(v)) {
    navigateToNode(v);
    return;
  }
  // The node is to end up selected, which belongs to the fold tool.
  if (m_toolMode != PLEXA_TOOL_FOLD)
    selectTool(PLEXA_TOOL_FOLD);
  m_view->selection().unsetSelection();
  updateSelectionStatus();
  // Box every folded subgraph on the way up to the first frame that is shown.
  plexa_node *last = nullptr;
  for (plexa_node *f = v->frame_root; f; f = f->frame_root) {
    last = f;
    if (f->graph_attributes && f->graph_attributes->state == PLEXA_SUBGRAPH_FOLDED)
      plexa_request_box(f, m_graph);
    if (node_shown(f))
      break;
  }
  // Not even the outermost frame is on display, so the view must be limited to some other
  // subgraph. That limit is lifted and everything is laid out.
  if (last && !node_shown(last)) {
    m_graph->relayout_all = 1;
    m_graph->focus_subgraph = nullptr;
  }
  // A node without a visible edge: its hidden edge class, or its graph's
  // hiding of single nodes, comes back. Subgraphs laid out before must be
  // laid out anew for that, boxed ones included.
  bool classesChanged = false;
  if (!plexa_test_visible_edge(v, m_graph)) {
    const int c = plexa_node_min_hidden_edge_class(v, m_graph);
    // Edge classes count from 1 and the array from 0: class 3 is switched back on at index 2. A
    // number outside the graph's classes leads to the other cause, the hiding of single nodes.
    if (c >= 1 && c <= m_graph->class_count && m_graph->hidden_edge_classes) {
      m_graph->hidden_edge_classes[c - 1] = 0;
      classesChanged = true;
    } else {
      plexa_graph_attrib *ga = v->frame_root && v->frame_root->graph_attributes ? v->frame_root->graph_attributes
                                                                               : m_graph->top_graph;
      if (ga && ga->hide_singles) {
        ga->hide_singles = 0;
        classesChanged = true;
      }
    }
  }
  m_relayoutTarget = v;
  m_selectInode = true;
  queueRelayout(classesChanged);
}

void PlexaWindowController::followEdge(bool toSource, bool animate) {
  if (!m_view || !m_view->selection().hasSelectedEdge())
    return;
  PlexaSelection &sel = m_view->selection();
  const plexa_edge_data *e = sel.selectedEdgeData();
  // Node and start segment are read here because unsetSelection below may release the edge record
  // they come from.
  plexa_node *n = toSource ? e->source_node : e->target_node;
  plexa_edge *first = e->start_segment;
  // The glide is tried first when asked for; if it is not wanted or cannot start, the view jumps
  // to the edge's end.
  if (!animate || !m_view->animateEdgeTransition(e, n)) {
    int32_t x = 0, y = 0;
    plexa_edge_end_point(e, n, &x, &y);
    m_view->performCenterPoint(PlexaPoint{double(x), double(y)}, false);
  }
  sel.unsetSelection();
  // The edges at the node reached are selected next, with the followed edge's first segment handed
  // on, so the user can go on from there.
  sel.setSelectionEdges(plexa_adjacent_edge_data(n, first, 0));
  updateSelectionStatus();
  m_view->setNeedsDisplay();
}

void PlexaWindowController::reload() {
  PlexaDocument *d = m_document.get();
  if (!d)
    return;
  // The closure holds the document reference and not this controller, because closing the document
  // destroys the controller while the work is still going on.
  auto reopen = [ref = d->ref()] {
    // Closed and opened anew after this action returns.
    struct Reopen {
      PlexaDocumentRef document;
    };
    auto *r = new Reopen{ref};
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer p) -> gboolean {
      auto *r = static_cast<Reopen *>(p);
      PlexaDocument *doc = r->document.get();
      if (!doc)
        return G_SOURCE_REMOVE;
      // Own reference to the file, since the document that holds it is closed on the next lines
      // and the file is needed after that.
      GFile *file = G_FILE(g_object_ref(doc->file()));
      PlexaDocumentController &dc = PlexaDocumentController::sharedDocumentController();
      dc.closeDocument(doc); // frees its window controllers and so its windows
      GBytes *bytes = g_file_load_bytes(file, nullptr, nullptr, nullptr);
      if (bytes) {
        std::string error;
        dc.makeDocument(file, bytes, error);
        g_bytes_unref(bytes);
      }
      g_object_unref(file);
      return G_SOURCE_REMOVE;
    }, r, [](gpointer p) { delete static_cast<Reopen *>(p); });
  };
  // A counter above 1 means the graph was laid out again after it was opened. A failed display has
  // nothing to lose and reloads at once.
  if (m_mode != PLEXA_DISPLAY_FAILED && d->layoutCounter() > 1) {
    // The user's folding and layout changes would be lost: ask first.
    gchar *base = g_file_get_basename(d->file());
    const std::string info = PlexaFormatText(text("reloadInfo"), {base ? base : ""});
    g_free(base);
    showAlert(text("reloadTitle"), info, text("B_RELOAD"), reopen);
    return;
  }
  reopen();
}

// Asks a question without blocking: it returns at once, and onAccept runs later from the response.
// There is one alert per window; a new one destroys the old, whose action then does not run.
void PlexaWindowController::showAlert(const std::string &title, const std::string &info,
                                      const std::string &accept, std::function<void()> onAccept) {
  if (m_alert)
    gtk_widget_destroy(m_alert);
  // The texts go in as arguments of "%s", so a percent sign in a title or file name is printed as
  // it is.
  m_alert = gtk_message_dialog_new(m_window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                   GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(m_alert), "%s", info.c_str());
  gtk_dialog_add_button(GTK_DIALOG(m_alert), text("B_CANCEL").c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(m_alert), accept.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(m_alert), GTK_RESPONSE_ACCEPT);
  auto *callback = new std::function<void()>(std::move(onAccept));
  g_object_set_data_full(G_OBJECT(m_alert), "plexa-accept", callback,
                         [](gpointer p) { delete static_cast<std::function<void()> *>(p); });
  g_signal_connect(m_alert, "response", G_CALLBACK(+[](GtkDialog *dialog, int response, gpointer self) {
                     auto *c = static_cast<PlexaWindowController *>(self);
                     auto *accept = static_cast<std::function<void()> *>(
                         g_object_get_data(G_OBJECT(dialog), "plexa-accept"));
                     std::function<void()> run;
                     // Copied out of the dialog first, because destroying the dialog deletes the
                     // stored function.
                     if (response == GTK_RESPONSE_ACCEPT && accept)
                       run = *accept;
                     c->m_alert = nullptr;
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     // Run last, after m_alert is null and the dialog is gone: the action may show
                     // another alert, or close the document and with it this window.
                     if (run)
                       run();
                   }),
                   this);
  gtk_widget_show(m_alert);
}

// Runs the command attached to the selected node, with the path of the document's file. Nothing
// happens when no node is selected or the first one has no command.
void PlexaWindowController::PlexaPerformUserAction() {
  if (!m_graph || !m_view)
    return;
  auto *v = static_cast<plexa_node *>(plexa_map_first_key(m_graph->selection));
  if (!v || !v->useractioncmd3 || !*v->useractioncmd3)
    return;
  // Copied, since the selection is dropped next and the confirmation may be answered much later,
  // when the node could have changed.
  const std::string command = v->useractioncmd3;
  m_view->selection().unsetSelection();
  m_view->setNeedsDisplay();
  updateSelectionStatus();
  PlexaDocument *d = m_document.get();
  // A file without a local path gives null and is passed on as an empty string.
  gchar *path = d && d->file() ? g_file_get_path(d->file()) : nullptr;
  const std::string file = path ? path : "";
  g_free(path);
  auto start = [this, command, file] {
    m_userActions.run(command, file, [this](const PlexaUserActionResult &r) {
      const std::string status = PlexaUserActionStatusText(r);
      // The result text may contain output with "<" or "&", so it is escaped; the zero keeps it
      // until another status replaces it.
      if (!status.empty())
        setStatusMarkup(escape(status), 0);
    });
  };
  // The command is text of the graph file: the user sees it before it first runs.
  if (m_userActions.needsConfirmation(command)) {
    showAlert(text("userActionTitle"), PlexaUserActionConfirmationText(command), text("B_RUN"),
              [this, command, start] {
                // The consent is recorded before the start, and it is tied to the exact command
                // text.
                m_userActions.confirm(command);
                start();
              });
    return;
  }
  start();
}

bool PlexaWindowController::scheduleContextMenu(const GdkEvent *event) {
  GtkWidget *menu = m_view ? composeContextMenu(GTK_WIDGET(m_view->canvas().gobj())) : nullptr;
  if (!menu)
    return false;
  GdkEvent *current = event ? nullptr : gtk_get_current_event();
  GdkWindow *canvas = m_view->canvas().get_window() ? m_view->canvas().get_window()->gobj() : nullptr;
  // With an event, given or current, GTK places the menu by it. Only without any event, and with a
  // realized canvas, is the pointer asked for its position.
  if (event || current || !canvas) {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), event);
  } else {
    // From a timer (the press held still) there is no event to place it by:
    // it opens where the pointer is.
    int x = 0, y = 0;
    gdk_window_get_device_position(canvas, gdk_seat_get_pointer(gdk_display_get_default_seat(
                                               gdk_window_get_display(canvas))),
                                   &x, &y, nullptr);
    const GdkRectangle at{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), canvas, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           nullptr);
  }
  if (current)
    gdk_event_free(current);
  return true;
}

// Builds the menu anew each time from the current selection, and returns null when no graph is
// displayed or there is nothing to offer. The menu stays owned by this class through m_contextMenu
// until the next one replaces it.
GtkWidget *PlexaWindowController::composeContextMenu(GtkWidget *attachTo) {
  if (m_contextMenu) {
    gtk_widget_destroy(m_contextMenu);
    m_contextMenu = nullptr;
  }
  m_menuEntries.clear();
  if (!m_graph || !m_view || m_mode != PLEXA_DISPLAY_GRAPH)
    return nullptr;
  updateActionStates();
  PlexaSelection &sel = m_view->selection();
  PlexaContextMenuState st;
  st.hasContext = true;
  st.toolMode = m_toolMode;
  st.selectedNodes = m_graph->selected_leaf_count;
  st.selectedSubgraphs = m_graph->selected_subgraph_count;
  plexa_vnode_tp_t *selected = plexa_selected_nodes(m_graph);
  for (int i = 0; selected && i < plexa_vnode_tp_size(selected); ++i)
    if (const plexa_node *n = plexa_vnode_tp_get(selected, i); n->graph_attributes)
      st.selectedSubgraphStates.push_back(n->graph_attributes->state);
  if (selected)
    plexa_vnode_tp_delete(selected);
  st.edgeSelected = sel.hasSelectedEdge();
  st.areaSelected = sel.hasSelectedArea();
  st.focusSubgraph = m_graph->focus_subgraph != nullptr;
  st.edgeClassCount = m_graph->class_count;
  if (st.selectedNodes + st.selectedSubgraphs == 1)
    if (auto *v = static_cast<plexa_node *>(plexa_map_first_key(m_graph->selection))) {
      st.singleVisibleEdges = plexa_count_visible_edges(v);
      st.singleHasFileEdges = v->edge_source_list || v->edge_target_list;
      st.singleHasUserAction = v->useractioncmd3 && *v->useractioncmd3;
    }
  m_menuEntries = PlexaContextMenuEntries(st);
  if (m_menuEntries.empty())
    return nullptr;
  m_contextMenu = gtk_menu_new();
  if (attachTo)
    gtk_menu_attach_to_widget(GTK_MENU(m_contextMenu), attachTo, nullptr);
  // A menu item that takes it as its submenu destroys it with itself.
  g_signal_connect(m_contextMenu, "destroy", G_CALLBACK(+[](GtkWidget *menu, gpointer self) {
                     auto *c = static_cast<PlexaWindowController *>(self);
                     // Another menu may have taken this one's place by the time it is destroyed,
                     // so the pointer is cleared only if it still means this menu.
                     if (c->m_contextMenu == menu)
                       c->m_contextMenu = nullptr;
                   }),
                   this);
  for (size_t i = 0; i < m_menuEntries.size(); ++i) {
    const PlexaContextMenuEntry &e = m_menuEntries[i];
    if (e.alternate)
      continue; // chosen by the modifiers held when its primary entry is activated
    GtkWidget *item = e.separator ? gtk_separator_menu_item_new()
                                  : gtk_menu_item_new_with_label(PlexaLocalizedString(e.key).c_str());
    if (!e.separator) {
      gtk_widget_set_sensitive(item, validateTag(e.tag));
      // The index counts all entries, the alternates left out of the menu included, so it fits
      // m_menuEntries directly.
      g_object_set_data(G_OBJECT(item), "plexa-entry", GSIZE_TO_POINTER(i));
      g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem *mi, gpointer self) {
                         guint state = 0;
                         GdkModifierType mods;
                         if (gtk_get_current_event_state(&mods))
                           state = mods;
                         static_cast<PlexaWindowController *>(self)->activateContextMenuEntry(
                             GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(mi), "plexa-entry")), state);
                       }),
                       this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(m_contextMenu), item);
  }
  gtk_widget_show_all(m_contextMenu);
  return m_contextMenu;
}

void PlexaWindowController::activateContextMenuEntry(size_t index, guint state) {
  if (index >= m_menuEntries.size())
    return;
  // The entry clicked and the modifiers held together choose between the primary entry and its
  // alternates.
  const size_t chosen = PlexaContextMenuActivated(m_menuEntries, index, state);
  if (chosen >= m_menuEntries.size())
    return;
  // Copied, as composing another menu clears the list while the command might still be running.
  const PlexaContextMenuEntry e = m_menuEntries[chosen];
  // Only an alternate passes its modifiers on; command 50 reads Shift from them to glide along the
  // edge.
  performCommand(e.tag, e.alternate ? e.modifiers : 0);
}

// The way in for menus, toolbar and keys. A command that is not possible now beeps and returns
// false, so performCommandUnchecked may rely on what commandState reported.
bool PlexaWindowController::performCommand(int t, guint modifiers) {
  if (!validateTag(t)) {
    if (m_window)
      gtk_widget_error_bell(GTK_WIDGET(m_window));
    return false;
  }
  return performCommandUnchecked(t, modifiers);
}

bool PlexaWindowController::performCommandUnchecked(int t, guint modifiers) {
  if (t >= 40 && t <= 44) {
    selectTool(t - 40);
    return true;
  }
  if (t == 55) {
    reload();
    return true;
  }
  if (t == 54) {
    // No editor is known yet.
    if (m_window)
      gtk_widget_error_bell(GTK_WIDGET(m_window));
    return true;
  }
  if (!m_view || !m_graph)
    return false;
  PlexaSelection &sel = m_view->selection();
  switch (t) {
  case 1: m_view->performScaleToFactor(1.0f); break;
  case 2:
    if (sel.hasSelectedArea()) {
      // Read before unsetSelection, which drops the area that is to be scaled to.
      const PlexaRect a = sel.selectedArea(true);
      if (sel.unsetSelection())
        updateSelectionStatus();
      m_view->performScaleToRect(a);
    } else {
      m_view->performScaleToMaxpect();
    }
    break;
  case 4:
    if (!doPannerViewLoop() && m_window)
      gtk_widget_error_bell(GTK_WIDGET(m_window));
    return true;
  // The four fixed factors are the fourth root and the square root of 2 and their inverses,
  // matching the two wheel steps.
  case 8001: m_view->performScaleWithFactor(0.8408964f); break;
  case 8002: m_view->performScaleWithFactor(1.1892071f); break;
  case 8003: m_view->performScaleWithFactor(0.70710677f); break;
  case 8004: m_view->performScaleWithFactor(1.4142135f); break;
  case 10:
  case 11:
  case 12:
  case 13:
  case 14:
  case 15:
  case 16:
  case 17:
  case 18:
  case 20:
  // The selected subgraphs get a request each, unless they are already in the wanted state. Then
  // come the commands for all shown subgraphs, the selection is emptied and one relayout carries
  // out everything together.
  case 21: {
    plexa_clear_selection(1, m_graph);
    plexa_vnode_tp_t *s = plexa_selected_nodes(m_graph);
    for (int i = 0; s && i < plexa_vnode_tp_size(s); ++i) {
      plexa_node *n = plexa_vnode_tp_get(s, i);
      if (!n->graph_attributes)
        continue;
      const int state = n->graph_attributes->state;
      switch (t) {
      case 10: if (state != PLEXA_SUBGRAPH_FOLDED) plexa_request_fold(n, m_graph); break;
      case 11: if (state != PLEXA_SUBGRAPH_BOXED) plexa_request_box(n, m_graph); break;
      case 12: if (state != PLEXA_SUBGRAPH_BOXED) plexa_request_box_recursive(n, m_graph); break;
      case 13: if (state != PLEXA_SUBGRAPH_CLUSTERED) plexa_request_cluster(n, m_graph); break;
      case 14: if (state != PLEXA_SUBGRAPH_CLUSTERED) plexa_request_cluster_recursive(n, m_graph); break;
      case 15: if (state != PLEXA_SUBGRAPH_UNFOLDED) plexa_request_unfold(n, m_graph); break;
      case 16: if (state != PLEXA_SUBGRAPH_UNFOLDED) plexa_request_unfold_recursive(n, m_graph); break;
      // Shows this subgraph alone. It is boxed first, since its inner nodes must be laid out to be
      // seen.
      case 20:
        plexa_request_box(n, m_graph);
        m_graph->focus_subgraph = n;
        break;
      default: break;
      }
    }
    if (s)
      plexa_vnode_tp_delete(s);
    // Read after the loop, so a focus subgraph set just now would already count.
    plexa_node *shownList = m_graph->focus_subgraph && m_graph->focus_subgraph->graph_attributes
                                ? m_graph->focus_subgraph->graph_attributes->node_list
                                : m_graph->node_list;
    if (t == 17)
      plexa_box_all_folded(shownList, m_graph);
    else if (t == 18)
      plexa_fold_all_boxed(shownList, m_graph);
    else if (t == 21) {
      m_graph->relayout_all = 1;
      m_graph->focus_subgraph = nullptr;
    }
    plexa_mnode_tp_int_clear(m_graph->selection);
    updateSelectionStatus();
    PlexaPerformRelayout(false);
    return true;
  }
  case 50: {
    if (sel.hasSelectedEdge()) {
      // The Shift alternate of the context menu glides along the edge.
      const plexa_edge_data *e = sel.selectedEdgeData();
      // Follows to the far end: a negative near factor means the target is near, so the way leads
      // to the source.
      followEdge(e->near_factor < 0, (modifiers & kShift) != 0);
    } else {
      plexa_node *v = static_cast<plexa_node *>(plexa_map_first_key(m_graph->selection));
      if (!v)
        return false;
      // The node's edges from its graph's direction; the first one's near
      // end comes into view.
      sel.unsetSelection();
      sel.setSelectionEdges(plexa_adjacent_edge_data(v, nullptr, plexa_graph_orientation(v, m_graph)));
      showSelectedEdge();
    }
    return true;
  }
  case 52: {
    plexa_node *v = static_cast<plexa_node *>(plexa_map_first_key(m_graph->selection));
    if (!v || !v->node_attributes)
      return false;
    copyLabelOfNode(v);
    return true;
  }
  case 56: PlexaPerformUserAction(); return true;
  case 3:
    // Show Messages: the messages panel of the application.
    if (auto app = get_application())
      if (app->has_action("showErrorPanel"))
        app->activate_action("showErrorPanel");
    return true;
  case 92:
    if (PlexaDocument *d = m_document.get())
      d->printDocument();
    return true;
  case 93: {
    if (m_toolMode == PLEXA_TOOL_SELECT) {
      const PlexaRect v = m_view->model().visibleArea(false, false);
      // Selects the visible part as an area, drawn in by 2 on every side so that its frame can be
      // seen and grabbed.
      sel.setSelectionRectangle(PlexaRect{v.x + 2, v.y + 2, v.width - 4, v.height - 4}, PLEXA_SELECTION_AREA);
      sel.finishSelection();
    } else if (m_toolMode == PLEXA_TOOL_FOLD) {
      const float W = float(m_graph->graph_width), H = float(m_graph->graph_height);
      // Starts inside out, with the minimum at the graph's size and the maximum at -1, so the
      // first node sets all four sides.
      float minx = W, miny = H, maxx = -1, maxy = -1;
      plexa_vnode_tp_t *s = plexa_selected_nodes(m_graph);
      for (int i = 0; s && i < plexa_vnode_tp_size(s); ++i) {
        const plexa_node *n = plexa_vnode_tp_get(s, i);
        float x = float(n->x_loc), y = float(n->y_loc), w = float(n->width), h = float(n->height);
        // A boxed or clustered subgraph covers its whole frame, so the frame's rectangle counts
        // instead of the node's own.
        if (const plexa_graph_attrib *ga = n->graph_attributes;
            ga && (ga->state == PLEXA_SUBGRAPH_BOXED || ga->state == PLEXA_SUBGRAPH_CLUSTERED)) {
          x = float(ga->box_x);
          y = float(ga->box_y);
          w = float(ga->box_width);
          h = float(ga->box_height);
        }
        minx = std::min(minx, x);
        miny = std::min(miny, y);
        maxx = std::max(maxx, x + w);
        maxy = std::max(maxy, y + h);
      }
      if (s)
        plexa_vnode_tp_delete(s);
      // A margin of 4 is added and cut off at the graph's borders. A single node at x 10 with
      // width 50 gives 6 to 64, and with both ends included a width of 59.
      const float x0 = std::max(0.0f, minx - 4), y0 = std::max(0.0f, miny - 4);
      const float x1 = std::min(W, maxx + 4), y1 = std::min(H, maxy + 4);
      const PlexaRect area = m_view->model().rectToArea(PlexaRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1});
      // The tool is changed before the area is set, because the frame belongs to the select tool;
      // the selected nodes were already read above.
      selectTool(PLEXA_TOOL_SELECT);
      sel.setSelectionRectangle(area, PLEXA_SELECTION_AREA);
      sel.finishSelection();
    }
    updateActionStates();
    return true;
  }
  default:
    // Tags above 10000 hold a percentage: 10050 scales to 50 %, 10200 to 200 %. Tags from 101 hold
    // a ratio in their hundreds and their last two digits, so 302 scales by 3 / 2 = 1.5; one
    // ending in 00 is left out, as it would divide by zero.
    if (t > 10000)
      m_view->performScaleToFactor(float(t - 10000) / 100.0f);
    else if (t > 100 && t <= 10000 && t % 100 != 0)
      m_view->performScaleWithFactor(float(t / 100) / float(t % 100));
    break;
  }
  updateScaleStatus();
  return true;
}

// --- The application's environment ------------------------------------------------

namespace {

// Tells whether the user is working in this program at all, whichever of its windows is active.
// The list is new and is freed, but the windows in it are not referenced.
bool any_window_active() {
  GList *all = gtk_window_list_toplevels();
  bool active = false;
  for (GList *l = all; l; l = l->next)
    active = active || gtk_window_is_active(GTK_WINDOW(l->data));
  g_list_free(all);
  return active;
}

} // namespace

// Must run before the first document is opened: it gives the document code the functions to make,
// show and signal its windows, so that code needs no knowledge of this class.
void PlexaInstallDocumentEnvironment() {
  PlexaDocumentEnvironment &env = PlexaDocumentEnvironment::shared();
  env.makeWindowController = [](PlexaDocument &document) -> std::unique_ptr<PlexaDocumentWindow> {
    return std::make_unique<PlexaWindowController>(document);
  };
  env.showWindows = [](PlexaDocument &document) {
    for (const auto &c : document.windowControllers())
      gtk_window_present(c->window());
  };
  env.beepAfterLayout = [] {
    // The beep can be limited to the background, and then sounds only while no window of the
    // program is active.
    PlexaUserDefaults &defaults = PlexaUserDefaults::standard();
    return defaults.boolForKey("beepAfterLayout") &&
           (!defaults.boolForKey("beepOnlyInBackground") || !any_window_active());
  };
  env.beep = [] {
    if (GdkDisplay *display = gdk_display_get_default())
      gdk_display_beep(display);
  };
  env.requestAttention = [](PlexaDocument &document) {
    // An active window already has the user's attention, so the hint is set only for one that is
    // not.
    GtkWindow *window = document.mainWindow();
    if (window && !gtk_window_is_active(window))
      gtk_window_set_urgency_hint(window, TRUE);
  };
  PlexaDocumentController::sharedDocumentController().setWindowMaker([](PlexaDocumentBase &document) {
    // Only this kind of document has a main window here; any other gives null.
    auto *d = dynamic_cast<PlexaDocument *>(&document);
    return d ? d->mainWindow() : nullptr;
  });
}
