// The application delegate: the launch steps, the shadow colour, the
// application's single panels and dialogs (each made once from its .ui), the
// help pages, and the class services other parts share.
//
// The window-system side (help window, which window is active, the document
// windows, launching URLs) is reached through a host, so that the delegate's
// rules can be checked without a display. Main thread, except the class
// services marked "any thread" in base/delegate_utilities.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/color.h"
#include "base/delegate_utilities.h"
#include "base/geometry.h"
#include "base/shadow.h"
#include "shell/panel_interfaces.h"

class PlexaUserDefaults;
class PlexaNibLoader;
typedef struct _GdkMonitor GdkMonitor;

// The build's revision; the release notes open once per new revision.
constexpr int kPlexaBundleRevision = 1;

// What a document window offers the delegate when the shadow colour changes.
class PlexaGraphWindowMethods {
public:
  virtual ~PlexaGraphWindowMethods() = default;
  // The window's graph view shows a highlighted node or a selected edge.
  virtual bool graphShowsHighlightOrSelectedEdge() const = 0;
  virtual void setGraphNeedsDisplay() = 0;
};

class PlexaDelegateHost {
public:
  virtual ~PlexaDelegateHost() = default;
  virtual bool hasActiveWindow() = 0;
  virtual void openHelpAnchor(const std::string &anchor) = 0;
  virtual std::vector<PlexaGraphWindowMethods *> graphWindows() = 0;
  // Opens the URI with the desktop's default application.
  virtual void launchURI(const std::string &uri) = 0;
};

class PlexaDelegate {
public:
  // Registers the application's defaults with the standard store (once).
  static void initialize();

  explicit PlexaDelegate(PlexaDelegateHost &host);
  PlexaDelegate(PlexaDelegateHost &host, PlexaUserDefaults &defaults, PlexaNibLoader &loader);
  ~PlexaDelegate();

  // Launch steps: the value transformers and the activity observers / the
  // web preferences and the release notes once per new revision.
  void applicationWillFinishLaunching();
  void applicationDidFinishLaunching();
  // 1: terminate now (documents are only read; nothing is asked).
  int applicationShouldTerminate();

  // The theme's selection colour while the application is active, its
  // unfocused selection colour while it is not.
  void prepareActiveStatus(const PlexaColor &selected);
  void prepareInactiveStatus(const PlexaColor &unfocusedSelected);
  // Keeps the colour; when it changed, redraws the graph views that show a
  // highlighted node or a selected edge.
  void setShadowColor(const PlexaColor &color);

  // Openers: each loads its .ui once (while its outlet is empty).
  void editPreferences();
  void showNavigationPanel();
  void showSearchPanel();
  void search(const std::string &text, bool inIndex, PlexaDocumentBase *document);
  void showGDLNeighborsOf(plexa_node *node, PlexaDocumentBase *document);
  void showAdjacentEdgesOf(plexa_node *node, PlexaDocumentBase *document);
  // Answers whether a messages panel was there to show.
  bool showErrorPanel();
  void showInfoPanel();
  void toggleFadePanels(GtkWindow *window);
  void showInfoForNode(plexa_node *node, PlexaDocumentBase *document, bool force);
  // The dialog's answer; false when its .ui cannot be loaded.
  bool editLayoutForContext(plexa_context *context);
  bool editEdgeClassesForContext(plexa_context *context);

  PlexaPreferencesControllerMethods *preferencesController() const { return preferences_; }
  PlexaNavigationControllerMethods *navigationController() const { return navigation_; }
  PlexaErrorsControllerMethods *errorsController() const { return errors_; }
  PlexaInfoControllerMethods *infoController() const { return info_; }
  PlexaLayoutDialogMethods *layoutDiagController() const { return layout_; }
  PlexaEdgeClassesDialogMethods *edgeClassesController() const { return edgeClasses_; }

  // Help pages.
  void showReleaseNotes(bool onlyIfNew);
  void showAcknowledgements();
  void sendBugReport();
  void showShortcutHelp();
  void openHomePage(); // the build's home page address; nothing when it has none
  static std::string homePageAddress();

  // Whether a finished layout beeps: "beepAfterLayout" on, and
  // "beepOnlyInBackground" off or no window of the application active.
  bool beepAfterLayout() const;

  // Closes the document, waits 0.6 s on the main loop and opens its file
  // again; done gets whether the file was opened.
  void reopenDocument(PlexaDocumentBase *document, std::function<void(bool)> done = {});
  // Opens the file as the application does (set by the application).
  void setFileOpener(std::function<bool(const std::string &uri)> opener) { fileOpener_ = std::move(opener); }

  // Opens the URL outside: http, https and file in the user's browser,
  // mailto with its handler; any other scheme is not opened. The background
  // wish cannot be honoured on Linux. Answers whether it was handed on.
  bool openURL(const std::string &url, bool inBackground);

  // Class services.
  static std::string iconPath() { return PlexaIconPath(); }
  static std::optional<std::string> basenameForContext(const plexa_context *c) { return PlexaBasenameForContext(c); }
  static std::optional<std::string> lastComponentOf(const std::string &path, const std::string &extension) {
    return PlexaLastComponentOf(path, extension);
  }
  static PlexaRect constrainFrame(PlexaRect frame, GdkMonitor *screen);
  // The monitor holding the point, else the first monitor (nullptr without a display).
  static GdkMonitor *screenForPosition(PlexaPoint point);
  static PlexaRect visibleFrame(GdkMonitor *screen);
  static void localizedPointToUnitData(float *factor, std::string *unit) { PlexaLocalizedPointToUnitData(factor, unit); }
  static std::string localizedDateDescription(double seconds, bool withTime) {
    return PlexaLocalizedDateDescription(seconds, withTime);
  }
  static bool isTiger() { return PlexaIsTiger(); }
  static std::optional<::PlexaShadow> PlexaShadow() { return PlexaShadowCurrent(); }
  static const float *PlexaShadowCGColor() { return ::PlexaShadowCGColor(); }
  // Scrollers have no control sizes in GTK 3: nothing to do.
  static void recursivePatchScrollViews(void *) {}

private:
  template <class I> I *loadOnce(const char *nib, I *&outlet);

  PlexaDelegateHost &host_;
  PlexaUserDefaults &defaults_;
  PlexaNibLoader &loader_;
  std::map<std::string, std::unique_ptr<PlexaNibController>> loaded_;
  PlexaPreferencesControllerMethods *preferences_ = nullptr;
  PlexaNavigationControllerMethods *navigation_ = nullptr;
  PlexaErrorsControllerMethods *errors_ = nullptr;
  PlexaInfoControllerMethods *info_ = nullptr;
  PlexaLayoutDialogMethods *layout_ = nullptr;
  PlexaEdgeClassesDialogMethods *edgeClasses_ = nullptr;
  std::function<bool(const std::string &)> fileOpener_;
};
