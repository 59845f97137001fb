/*
 * Carries out the application-wide commands: it loads panels on first use and forwards calls to
 * them, passes shadow colour changes to the graph windows, opens help pages and reopens documents.
 * The panel methods go through one loader that keeps the controllers in a map, which owns them,
 * and caches a plain pointer per panel type. Settings come from the defaults store, and anything
 * touching windows or the desktop goes through the host. The monitor functions at the end are
 * static and use GDK directly.
 */
#include "shell/delegate.h"

#include <gdk/gdk.h>

#include "base/clock.h"
#include "base/registered_defaults.h"
#include "base/user_defaults.h"
#include "base/value_transformers.h"
#include "shell/document_controller.h"
#include "shell/nib_loader.h"
#include "shell/web_views.h"

#ifndef PLEXA_HOME_PAGE
#define PLEXA_HOME_PAGE ""
#endif

void PlexaDelegate::initialize() { PlexaRegisterApplicationDefaults(); }

PlexaDelegate::PlexaDelegate(PlexaDelegateHost &host)
    : PlexaDelegate(host, PlexaUserDefaults::standard(), PlexaNibLoader::shared()) {}

// The three arguments are kept as references, so they must outlive the delegate.
PlexaDelegate::PlexaDelegate(PlexaDelegateHost &host, PlexaUserDefaults &defaults, PlexaNibLoader &loader)
    : host_(host), defaults_(defaults), loader_(loader) {
  initialize();
}

PlexaDelegate::~PlexaDelegate() = default;

void PlexaDelegate::applicationWillFinishLaunching() {
  // The URL cache is the shared web context's memory cache (PlexaWebContext).
  PlexaRegisterValueTransformers();
}

void PlexaDelegate::applicationDidFinishLaunching() { showReleaseNotes(true); }

int PlexaDelegate::applicationShouldTerminate() { return 1; }

void PlexaDelegate::prepareActiveStatus(const PlexaColor &selected) { setShadowColor(selected); }

void PlexaDelegate::prepareInactiveStatus(const PlexaColor &unfocused) { setShadowColor(unfocused); }

void PlexaDelegate::setShadowColor(const PlexaColor &color) {
  if (!PlexaShadowSetColor(color))
    return;
  // Reached only when the stored colour really changed, which spares redraws on repeated
  // activation with the same colour. Null entries in the host's list are skipped.
  for (PlexaGraphWindowMethods *w : host_.graphWindows())
    if (w && w->graphShowsHighlightOrSelectedEdge())
      w->setGraphNeedsDisplay();
}

template <class I> I *PlexaDelegate::loadOnce(const char *nib, I *&outlet) {
  if (outlet)
    return outlet;
  auto it = loaded_.find(nib);
  if (it == loaded_.end()) {
    std::unique_ptr<PlexaNibController> made = loader_.load(nib);
    if (!made)
      return nullptr;
    it = loaded_.emplace(nib, std::move(made)).first;
  }
  outlet = dynamic_cast<I *>(it->second.get());
  return outlet;
}

void PlexaDelegate::editPreferences() {
  if (auto *c = loadOnce("PlexaPreferences", preferences_))
    c->editPreferences();
}

void PlexaDelegate::showNavigationPanel() {
  if (auto *c = loadOnce("PlexaNavPanel", navigation_))
    c->activateNavigationDialog(true);
}

// Uses the same nib and outlet as showNavigationPanel, so both commands act on one controller,
// whichever is called first.
void PlexaDelegate::showSearchPanel() {
  if (auto *c = loadOnce("PlexaNavPanel", navigation_))
    c->activateSearchDialog();
}

void PlexaDelegate::search(const std::string &text, bool inIndex, PlexaDocumentBase *document) {
  auto *c = loadOnce("PlexaNavPanel", navigation_);
  if (!c)
    return;
  if (inIndex)
    c->searchInIndex(text, document, true);
  else
    c->searchFullText(text, document);
}

void PlexaDelegate::showGDLNeighborsOf(plexa_node *node, PlexaDocumentBase *document) {
  if (auto *c = loadOnce("PlexaNavPanel", navigation_))
    c->showGDLNeighborsOf(node, document);
}

void PlexaDelegate::showAdjacentEdgesOf(plexa_node *node, PlexaDocumentBase *document) {
  if (auto *c = loadOnce("PlexaNavPanel", navigation_))
    c->showAdjacentEdgesOf(node, nullptr, document);
}

bool PlexaDelegate::showErrorPanel() {
  auto *c = loadOnce("PlexaErrorsPanel", errors_);
  if (c)
    c->activateErrorsDialog(true);
  return c != nullptr;
}

void PlexaDelegate::showInfoPanel() {
  if (auto *c = loadOnce("PlexaInfoPanel", info_))
    c->activateInfoDialog(true);
}

// Reads the outlet directly instead of calling loadOnce, so toggling does not create a panel that
// was never opened.
void PlexaDelegate::toggleFadePanels(GtkWindow *window) {
  if (info_)
    info_->toggleFadePanel(window);
}

void PlexaDelegate::showInfoForNode(plexa_node *node, PlexaDocumentBase *document, bool force) {
  // Without force, this is a mere update: it ends here unless the panel exists and is visible, so
  // it neither loads nor opens anything. The null test must come before the visibility test.
  if (!force && (!info_ || !info_->infoDialogIsVisible()))
    return;
  auto *c = loadOnce("PlexaInfoPanel", info_);
  if (!c)
    return;
  if (!c->infoDialogIsVisible())
    c->activateInfoDialog(false);
  c->showInfoForNode(node, document);
}

bool PlexaDelegate::editLayoutForContext(plexa_context *context) {
  auto *c = loadOnce("PlexaLayout", layout_);
  return c && c->editLayoutForContext(context);
}

bool PlexaDelegate::editEdgeClassesForContext(plexa_context *context) {
  auto *c = loadOnce("PlexaEdgeClasses", edgeClasses_);
  return c && c->editEdgeClassesForContext(context);
}

void PlexaDelegate::showReleaseNotes(bool onlyIfNew) {
  long stored = defaults_.integerForKey("Revision");
  // With 0 stored and revision 1, 1 > 0 opens the notes and stores 1; at the next launch 1 > 1
  // fails and nothing opens. A call with onlyIfNew false opens them regardless and stores the
  // revision as well.
  if (!onlyIfNew || kPlexaBundleRevision > stored) {
    host_.openHelpAnchor("ReleaseNotes");
    defaults_.setInteger("Revision", kPlexaBundleRevision);
  }
}

void PlexaDelegate::showAcknowledgements() { host_.openHelpAnchor("Acknowledgements"); }
void PlexaDelegate::sendBugReport() { host_.openHelpAnchor("Bugs"); }
void PlexaDelegate::showShortcutHelp() { host_.openHelpAnchor("Keyboard"); }

std::string PlexaDelegate::homePageAddress() { return PLEXA_HOME_PAGE; }

void PlexaDelegate::openHomePage() {
  if (!homePageAddress().empty())
    openURL(homePageAddress(), false);
}

bool PlexaDelegate::beepAfterLayout() const {
  if (!defaults_.boolForKey("beepAfterLayout"))
    return false;
  if (!defaults_.boolForKey("beepOnlyInBackground"))
    return true;
  // The host is asked only when both settings are on; with the background setting off, the answer
  // is already true.
  return !host_.hasActiveWindow();
}

// A null document reports false at once, before the call returns; otherwise done runs later from
// the timer.
void PlexaDelegate::reopenDocument(PlexaDocumentBase *document, std::function<void(bool)> done) {
  PlexaDocumentController &controller = PlexaDocumentController::sharedDocumentController();
  if (!document) {
    if (done)
      done(false);
    return;
  }
  // Copied before closing, because closeDocument frees the document it removes and the timer needs
  // the address afterwards.
  std::string uri = document->fileURL();
  controller.closeDocument(document);
  // Waited on the main loop, so the windows keep being served meanwhile.
  PlexaClock::shared().schedule(0.6, [this, uri, done] {
    // The opener is looked up when the timer fires, so one set during the wait is used, and with
    // none set done gets false. The callback holds a plain this, so the delegate must still exist
    // then.
    bool ok = fileOpener_ && fileOpener_(uri);
    if (done)
      done(ok);
  });
}

bool PlexaDelegate::openURL(const std::string &url, bool) {
  if (!PlexaOpensOutside(url))
    return false;
  host_.launchURI(url);
  // True means the address was passed to the host; whether a program really started is not known
  // here.
  return true;
}

GdkMonitor *PlexaDelegate::screenForPosition(PlexaPoint point) {
  GdkDisplay *display = gdk_display_get_default();
  if (!display)
    return nullptr;
  // The casts cut off fractions, so 10.9 becomes 10. If GDK names no monitor, the first one is
  // taken; that can be null too, which visibleFrame accepts.
  GdkMonitor *m = gdk_display_get_monitor_at_point(display, static_cast<int>(point.x), static_cast<int>(point.y));
  return m ? m : gdk_display_get_monitor(display, 0);
}

PlexaRect PlexaDelegate::visibleFrame(GdkMonitor *screen) {
  // Without a monitor, a huge area stands in for the screen, so constrainFrame can still be called
  // when there is no display. Otherwise the work area is used, which leaves out desktop panels and
  // docks.
  if (!screen)
    return PlexaRect{0, 0, 1e9, 1e9};
  GdkRectangle area;
  gdk_monitor_get_workarea(screen, &area);
  return PlexaRect{static_cast<double>(area.x), static_cast<double>(area.y), static_cast<double>(area.width),
                   static_cast<double>(area.height)};
}

PlexaRect PlexaDelegate::constrainFrame(PlexaRect frame, GdkMonitor *screen) {
  return PlexaConstrainFrame(frame, visibleFrame(screen));
}
