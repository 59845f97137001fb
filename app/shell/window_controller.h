// The document window controller: one document window (an application
// window, so it shows the menu bar and holds the "win" actions) with its
// content built from "PlexaDocument.ui": toolbar, the graph view with the
// progress overlay above it, status bar. The document makes and owns it.
//
// The document drives it through the display modes (nothing yet, the graph
// shown, a layout running, a failure). The controller puts each result on
// screen, sizes the window to the graph, keeps the title and the status bar
// (statistics, selection, scale), runs the five tools on the graph view's
// mouse events, the keys, the wheel, and the window's commands as actions of
// the "win" group. Main thread only.
#pragma once

#include <gtkmm/applicationwindow.h>

#include <functional>
#include <memory>

#include <set>
#include <vector>
#include <string>

#include "base/geometry.h"
#include "document/document.h"
#include "document/document_window.h"
#include "shell/application_event.h"
#include "shell/command_validation.h"
#include "shell/context_menu_model.h"
#include "shell/delegate.h"
#include "shell/user_action.h"
#include "view/graph_view.h"
#include "view/magnifier.h"
#include "view/sticky_window.h"

class PlexaPanView;
struct Plexa3DxRecord;

// The tools.
enum { PLEXA_TOOL_FOLD = 0, PLEXA_TOOL_SCROLL = 1, PLEXA_TOOL_SELECT = 2, PLEXA_TOOL_ZOOM = 3,
       PLEXA_TOOL_INFO = 4 };

class PlexaDocumentToolbar;

class PlexaWindowController : public Gtk::ApplicationWindow,
                              public PlexaDocumentWindow,
                              public PlexaViewController,
                              public PlexaApplicationEventReceiver,
                              public PlexaGraphWindowMethods {
public:
  explicit PlexaWindowController(PlexaDocument &document);
  ~PlexaWindowController() override;

  // --- From the document ---
  void setProgress(int progress, int step) override;
  bool openProgressSheet() override;
  bool closeProgressSheet() override;
  void setGraph(plexa_context *ctx) override { m_graph = ctx; }
  void setDisplayMode(int mode) override;
  int displayMode() const override { return m_mode; }
  PlexaView *graphView() const override { return m_view; }
  GtkWindow *window() const override { return m_window; }
  void PlexaPerformIndexSearch(const std::string &text) override { search(text, true); }
  void revalidateToolbar() override { updateActionStates(); }
  void finishAnimationNow() override;
  void stopAnimation() override;

  plexa_context *graph() const { return m_graph; }
  PlexaDocument *document() const { return m_document.get(); }

  // The progress overlay's state.
  bool progressOverlayShown() const;
  double progressValue() const;
  bool progressPulsing() const { return m_pulse != 0; }
  std::string progressText() const;

  // The localisation key of a progress step ("" for none).

  // --- Title, sizing, status ---
  std::string windowTitleForDocumentDisplayName(const std::string &name) const;
  // The frame (x, y, width, height; window coordinates, y downward) the
  // window takes for the graph inside the default frame d; width and height
  // NaN when not given.
  PlexaRect standardFrame(const PlexaRect &d, bool automatic, double width, double height) const;
  void performAutomaticWindowZoom(double width = NAN, double height = NAN);
  void performStandardWindowZoom();
  PlexaRect visibleFrame() const; // the work area of the window's monitor

  std::string describeStatistics() const;
  void updateSelectionStatus();
  void showSelectedEdge();
  void updateScaleStatus();
  // The status text (plain, without markup) and the scale text.
  std::string statusText() const;
  std::string statusMarkup() const { return m_statusMarkup; }
  std::string scaleText() const;
  // The seconds after which the shown status text clears itself (0: none).
  double statusClearAfter() const { return m_statusClearAfter; }
  // Shows text for a while, then the lasting text again.
  void setTemporaryStatus(const std::string &text);
  bool statusIsTemporary() const { return m_temporaryTimer != 0; }
  // The last size text of the select tool's area ("SELECT_AREA" filled).
  const std::string &lastAreaText() const { return m_lastAreaText; }

  // The five statistics counts of the last result.
  struct Statistics {
    int subgraphs = 0, nodes = 0, labels = 0, dummies = 0, edges = 0;
  };
  const Statistics &statistics() const { return m_stats; }

  // --- Tools ---
  int toolMode() const { return m_toolMode; }
  int previousToolMode() const { return m_previousToolMode; }
  int originalToolMode() const { return m_originalToolMode; }
  void selectTool(int tool);
  void PlexaSelectPreviousTool();
  void PlexaSelectTemporaryTool(int tool);
  void PlexaRevertTemporaryTool();
  bool inMouseMode() const { return m_inMouseMode; }
  bool mouseModeTimerArmed() const { return m_mouseModeTimer != 0; }
  // The image name of the Scale To Fit item ("ScaleToFit" or "ScaleToSelection").
  const std::string &scaleToFitImage() const { return m_scaleToFitImage; }

  // PlexaViewController: the graph view's mouse events.
  void handleEnterSelectionWithEvent(const PlexaMouseEvent &e) override;
  void handleDragWithEvent(const PlexaMouseEvent &e) override;
  void handleMouseMovedWithEvent(const PlexaMouseEvent &e) override;
  void handleMouseUpWithEvent(const PlexaMouseEvent &e) override;
  bool validateMenuItem(const char *action) override;
  void PlexaPerformCopy() override;
  void exitToolMode();
  // The smart tooltip of the word under a graph point, shown at the root
  // coordinates; false when no provider explains a word there.
  bool showSmartTooltip(PlexaPoint graphPoint, double rootX, double rootY);
  // The magnifier of the zoom tool (NULL before its first use).
  PlexaZoomWindow *zoomWindow() const { return m_zoomWindow.get(); }
  // The sticky notes of the graph view (the info tool's).
  PlexaStickyLayer *stickies() const { return m_stickies.get(); }
  // The application-defined events: 0 idle begins, 1 idle ends, 2 leave the tool gesture.
  void handleApplicationEvent(int subtype);
  // The application's direct call of those events (PlexaApplicationEventReceiver).
  void handleApplicationEvent(const PlexaApplicationEvent &event) override;
  // Idle rest over the graph: the label of the node under the pointer (x, y
  // in the window; root coordinates for the tooltip's place); its end.
  void beginIdleTooltip(double x, double y, double rootX, double rootY, bool shift = false);
  void endIdleTooltip();
  // For the shadow's redraw requests of the application (PlexaGraphWindowMethods).
  bool graphShowsHighlightOrSelectedEdge() const override;
  void setGraphNeedsDisplay() override;

  // --- Keys and wheel (the toplevel's events, before the focus widget) ---
  bool keyPress(GdkEventKey *e);
  bool keyRelease(GdkEventKey *e);
  bool scrollEvent(GdkEventScroll *e);
  // One step of a touch-pad pinch: ratio = the gesture's scale over its
  // previous scale.
  void pinchStep(double ratio);

  // --- Pan view and 3D mouse ---
  // Enters the pan view: the whole graph with a frame for the visible area,
  // moved by the mouse until a click takes it or Escape cancels; false when
  // it cannot start.
  bool doPannerViewLoop();
  bool panViewActive() const;
  PlexaPanView *panView() const { return m_panView.get(); }
  // Ends a running pan view as Escape does.
  void cancelPanView();
  // One record of the 3D-mouse thread: pans and scales the view.
  void handle3Dconnexion(const Plexa3DxRecord &record);

  // --- Commands ---
  // Runs the command of a tag as its menu item or button does; false when
  // the tag is disabled now.
  bool performCommand(int tag, guint modifiers = 0);
  // The same without asking the validation (as keys and links send them).
  bool performCommandUnchecked(int tag, guint modifiers = 0);
  bool validateTag(int tag) const;
  // The window's state as the validation of its commands reads it.
  PlexaCommandState commandState() const;
  void updateActionStates();
  GActionGroup *actions() const { return G_ACTION_GROUP(m_actions); }
  // The name of the action of a tag in the "win" group ("" for none).
  static std::string actionNameForTag(int tag);
  // Navigation: centres a shown node and selects it in the fold tool;
  // makeVisible also reveals a node that is not shown (boxes the folded
  // subgraphs around it, shows its hidden edge class or its single nodes)
  // with a relayout that selects it.
  void navigateToNode(plexa_node *node);
  void makeVisible(plexa_node *node);
  // Follows the selected edge to its source (YES) or target; animate: the
  // view glides along the edge (centres at once when it cannot).
  void followEdge(bool toSource, bool animate = false);
  // Relayouts after a change of the folding; relayoutAll: every subgraph.
  void PlexaPerformRelayout(bool relayoutAll = false);
  void queueRelayout(bool relayoutAll);
  // The node's whole label to the clipboard, as composed text and as RTF.
  void copyLabelOfNode(plexa_node *node);
  void reload();

  // --- Context menu, node action, alerts ---
  // The composed context menu at the event (nullptr: at the pointer); false
  // when there is none.
  bool scheduleContextMenu(const GdkEvent *event = nullptr);
  // The composed context menu, made anew and attached to the widget (none:
  // unattached); nullptr when there is none.
  GtkWidget *composeContextMenu(GtkWidget *attachTo);
  GtkWidget *contextMenu() const { return m_contextMenu; }
  const std::vector<PlexaContextMenuEntry> &contextMenuEntries() const { return m_menuEntries; }
  // Runs the entry (index into contextMenuEntries) as its item does with
  // the modifiers held.
  void activateContextMenuEntry(size_t index, guint state);
  // The selected node's command, after its confirmation (once per command).
  void PlexaPerformUserAction();
  // The question shown now (reload, the node's command), or nullptr.
  GtkWidget *pendingAlert() const { return m_alert; }
  PlexaUserActions &userActions() { return m_userActions; }

  // The toolbar's items and the controls of those now in it: the scale
  // field and its stepper's buttons (down, up), the search field (nullptr
  // while their item is absent).
  PlexaDocumentToolbar *documentToolbar() const { return m_toolbarItems.get(); }
  GtkWidget *scaleEntry() const;
  GtkWidget *scaleStepperButton(bool up) const;
  void PlexaToolbarScale(bool fromStepper, int direction = 0);
  GtkWidget *searchField() const;

  // A search in the document: in its index (the search field's index type,
  // the document's search hint) or in its full text. The search panel runs
  // it; the window keeps the last request.
  struct SearchRequest {
    std::string text;
    bool inIndex = false;
    int count = 0; // requests so far
  };
  void search(const std::string &text, bool inIndex);
  const SearchRequest &lastSearch() const { return m_lastSearch; }

  GtkWidget *toolbar() const { return m_toolbar; }
  GtkWidget *statusBar() const { return m_statusBar; }
  GtkWidget *errorButton() const { return m_errorButton; }
  GtkWidget *scaleLabel() const { return m_scaleLabel; }
  GtkWidget *statusLabel() const { return m_statusLabel; }
  bool toolbarShown() const { return m_toolbar && gtk_widget_get_parent(m_toolbar) != nullptr; }

private:
  static gboolean pulse(gpointer self);
  static void widgetGone(GtkWidget *widget, gpointer self);
  void startPulse();
  void stopPulse();
  void buildContent();
  void buildToolbar();
  void buildActions();
  void removeToolbar();
  void setStatusMarkup(const std::string &markup, double clearAfter);
  void cancelStatusTimers();
  void countStatistics();
  void enterFoldToolMode(const PlexaMouseEvent &e);
  bool catchEdgeSelection(const PlexaMouseEvent &e);
  void enterScrollToolMode(const PlexaMouseEvent &e);
  void enterSelectToolMode(const PlexaMouseEvent &e);
  void updateZoomWindow(PlexaPoint graphPoint, PlexaPoint pointer);
  void handleInfoTool(const PlexaMouseEvent &e);
  void cancelMouseModeTimer();
  void scrollBy(double dx, double dy);
  void scrollTo(PlexaPoint p);
  void setCursor(const char *name);
  PlexaPoint toGraph(double x, double y) const;

  PlexaDocumentRef m_document;
  GtkWindow *m_window;
  GtkWidget *m_content = nullptr;
  GtkWidget *m_overlay = nullptr;
  GtkWidget *m_toolbar = nullptr;
  GtkWidget *m_statusBar = nullptr;
  GtkWidget *m_statusLabel = nullptr;
  GtkWidget *m_errorButton = nullptr;
  GtkWidget *m_scaleLabel = nullptr;
  GtkWidget *m_revealer = nullptr;
  GtkWidget *m_bar = nullptr;
  GtkWidget *m_label = nullptr;
  std::unique_ptr<PlexaDocumentToolbar> m_toolbarItems;
  SearchRequest m_lastSearch;
  GSimpleActionGroup *m_actions = nullptr;
  PlexaView *m_view = nullptr;
  // The zoom tool's magnifier, made at its first use.
  std::unique_ptr<PlexaZoomWindow> m_zoomWindow;
  std::unique_ptr<PlexaStickyLayer> m_stickies;
  guint m_pulse = 0;
  bool m_indeterminate = false;
  plexa_context *m_graph = nullptr;
  int m_mode = PLEXA_DISPLAY_NONE;
  bool m_doZoom = false;
  bool m_selectInode = false;
  plexa_node *m_relayoutTarget = nullptr;
  Statistics m_stats;

  std::string m_statusMarkup;
  std::string m_lastingMarkup;
  std::string m_lastAreaText;
  double m_statusClearAfter = 0;
  guint m_clearTimer = 0;
  guint m_temporaryTimer = 0;

  int m_toolMode = PLEXA_TOOL_FOLD;
  int m_previousToolMode = PLEXA_TOOL_SCROLL;
  int m_originalToolMode = -1;
  std::string m_scaleToFitImage = "ScaleToFit";
  bool m_inMouseMode = false;
  guint m_mouseModeTimer = 0;
  PlexaMouseEvent m_timerEvent{};
  PlexaPoint m_selectionStart, m_selectionCurrent;
  int m_selectionMatchMode = 3;
  plexa_vnode_tp_t *m_selectionForRect = nullptr;
  bool m_firstClickFoundEdges = false;
  bool m_selectionMoveMode = false;
  bool m_dragTooltip = false;  // the select tool's drag shows the area's size
  bool m_commandArmed = true;  // the next Ctrl step of the wheel re-centres
  PlexaPoint m_wheelPoint;     // the graph point the Ctrl steps keep centred
  std::set<guint> m_heldKeys;  // the keys held down
  GtkGesture *m_pinch = nullptr;
  double m_pinchScale = 1;
  GtkWidget *m_contextMenu = nullptr;
  std::vector<PlexaContextMenuEntry> m_menuEntries;
  GtkWidget *m_alert = nullptr;
  PlexaUserActions m_userActions;
  void showAlert(const std::string &title, const std::string &info, const std::string &accept,
                 std::function<void()> onAccept);
  bool m_spaceHeld = false;
  std::unique_ptr<PlexaPanView> m_panView;
};

// Sets a shared document environment in which each document makes its
// window controller and shows its window (the application sets its own; the
// tests of the window use this one), with the document controller's window
// maker answering the document's window.
void PlexaInstallDocumentEnvironment();

// Applies a record of the 3D-mouse thread to the current document's first
// window; dropped when there is none.
void PlexaApply3DxRecord(const Plexa3DxRecord &record);
