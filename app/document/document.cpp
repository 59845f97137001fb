/*
 * Carries one document from its bytes to a shown graph and on to its close. The constructor starts
 * the worker thread; the worker announces itself through setServer, which sends the first job, and
 * answers with progress and a context serial that are passed on to the window controllers.
 * PlexaRelayout sends further jobs over the same proxy. The worker's callbacks test m_closed
 * first, because calls may still arrive after close().
 */
#include "document/document.h"

#include <atomic>

#include "base/notification_center.h"
#include "document/worker.h"
#include "gdl/context.h"

namespace {

// Each new document's worker takes the next tag.
std::atomic<int> g_worker_tag{0};

constexpr double kExposeDelay = 0.2; // seconds before the progress overlay shows

} // namespace

const char *const PlexaDocument::noContextMessage = "Cannot create a layout context for this document.";

// Changes to this object affect only documents made later, since each document keeps its own copy.
PlexaDocumentEnvironment &PlexaDocumentEnvironment::shared() {
  static PlexaDocumentEnvironment env;
  return env;
}

PlexaDocument::PlexaDocument(GFile *file, const PlexaDocumentEnvironment &env)
    : PlexaDocumentBase(file), m_env(env) {
  if (m_env.copySharedPrintInfo)
    m_printInfo = m_env.copySharedPrintInfo();
  const int tag = g_worker_tag++;
  PlexaDOServer::Factory make = m_env.makeWorker;
  if (!make)
    make = [] { return std::unique_ptr<PlexaDOServer>(new PlexaWorker()); };
  // The bytes are not loaded yet at this point; setServer reads them when the worker announces
  // itself, so loading has to come before that.
  m_serverConnection = PlexaDOServer::startServerThread(tag, *this, std::move(make));
}

PlexaDocument::~PlexaDocument() {
  if (!m_closed)
    close();
}

bool PlexaDocument::loadDataRepresentation(GBytes *bytes, const std::string &) {
  // The new reference is taken before the old one is dropped, so loading the same GBytes again
  // cannot free it. Null just clears the stored bytes.
  if (bytes)
    g_bytes_ref(bytes);
  if (m_datastream)
    g_bytes_unref(m_datastream);
  m_datastream = bytes;
  return true;
}

GBytes *PlexaDocument::dataRepresentationOfType(const std::string &) const { return nullptr; }

void PlexaDocument::makeWindowControllers() {
  if (!m_env.makeWindowController)
    return;
  std::unique_ptr<PlexaDocumentWindow> controller = m_env.makeWindowController(*this);
  if (!controller)
    return;
  // A borrowed pointer into m_windowControllers, which owns the object; close() clears it before
  // the controllers go.
  m_initialController = controller.get();
  m_windowControllers.push_back(std::move(controller));
}

void PlexaDocument::showWindows(const std::string &hint) {
  if (m_env.showWindows)
    m_env.showWindows(*this);
  if (hint.empty() || m_closed)
    return;
  // With a context the search runs at once, but only while the graph is displayed; during a
  // relayout it beeps instead. Without a context the hint is parked for setServerContext, and a
  // later hint replaces an earlier one.
  if (m_serverContext) {
    if (m_initialController && m_initialController->displayMode() == PLEXA_DISPLAY_GRAPH)
      m_initialController->PlexaPerformIndexSearch(hint);
    else if (m_env.beep)
      m_env.beep();
  } else {
    m_invocationSearchString = hint;
    m_hasInvocationSearch = true;
  }
}

// Leaves m_hadResult false, so hasResult() does not count this failure as a result.
void PlexaDocument::showNoWorker() {
  PlexaLayoutMessage m;
  m.message = noContextMessage;
  m.level = 3;
  m.color = plexa_message_color(3);
  m_messages = std::make_shared<const PlexaMessageList>(PlexaMessageList{m});
  for (auto &c : m_windowControllers) {
    c->setGraph(nullptr);
    c->setDisplayMode(PLEXA_DISPLAY_FAILED);
  }
}

void PlexaDocument::makeWindowsWhenAnnounced(const std::string &hint) {
  m_deferredWindows = true;
  m_deferredHint = hint;
}

void PlexaDocument::setServer(PlexaDOServerProxy server, int) {
  if (m_closed)
    return;
  // Done before the proxy is tested, so that a failure to get a worker also has a window to appear
  // in.
  if (m_deferredWindows) {
    m_deferredWindows = false;
    makeWindowControllers();
    showWindows(m_deferredHint);
  }
  if (!server) {
    // No layout context could be made: no job will ever run.
    showNoWorker();
    return;
  }
  m_server = server;
  PlexaWorkerJob job;
  if (m_datastream) {
    // This extra reference belongs to the job, so the bytes stay valid for the worker even if
    // close() drops the document's own.
    g_bytes_ref(m_datastream);
    job.bytes = std::shared_ptr<GBytes>(m_datastream, g_bytes_unref);
  } else {
    // Null bytes mark a relayout, so a first job without data carries an empty GBytes instead.
    job.bytes = std::shared_ptr<GBytes>(g_bytes_new(nullptr, 0), g_bytes_unref);
  }
  m_server.start(std::move(job));
}

void PlexaDocument::endTimer() {
  if (m_exposeTimer) {
    PlexaClock::shared().cancel(m_exposeTimer);
    m_exposeTimer = 0;
  }
}

void PlexaDocument::setServerProgress(int progress, int step) {
  if (m_closed)
    return;
  // Step 15 arms a timer, 16 opens the progress sheet, and 17 and 18 close it; a run that ends
  // within the delay never shows one. Other steps go to the controllers as plain progress.
  switch (step) {
  case 15:
    for (auto &c : m_windowControllers)
      c->setProgress(-1, -1);
    endTimer();
    m_exposeTimer = PlexaClock::shared().schedule(kExposeDelay, [this] {
      // The timer has fired, so its id is cleared before step 16 calls endTimer(), which would
      // otherwise cancel it.
      m_exposeTimer = 0;
      setServerProgress(0, 16);
    });
    break;
  case 16:
    // The timer passes 0 and so opens the sheet; a step 16 report with progress 70 only stops the
    // timer.
    if (progress < 50 && m_initialController)
      m_panelExposed = m_initialController->openProgressSheet();
    endTimer();
    break;
  case 17:
    ++m_layoutCounter;
    [[fallthrough]];
  case 18:
    // The flag takes the controller's answer, so if that is true the next step 17 or 18 tries to
    // close the sheet again.
    if (m_panelExposed && m_initialController)
      m_panelExposed = m_initialController->closeProgressSheet();
    endTimer();
    break;
  default:
    if (progress < 0 && step < 0)
      break;
    for (auto &c : m_windowControllers)
      c->setProgress(progress, step);
    break;
  }
}

void PlexaDocument::setServerContext(int serial) {
  if (m_closed)
    return;
  if (!m_serverContext) {
    // A worker keeps one context for its life: looked up once.
    m_serverContext = plexa_context_lookup(serial);
    // Nothing is marked as a result here, and the next call looks the serial up again.
    if (!m_serverContext)
      return;
    if (PlexaUserData *ud = plexa_user_data(m_serverContext))
      m_gate = ud->gate;
  }
  // Set for a failed layout too; m_layoutOK tells the two apart.
  m_hadResult = true;
  m_layoutOK = m_serverContext->layout_done != 0;
  if (PlexaUserData *ud = plexa_user_data(m_serverContext))
    m_messages = ud->messages.snapshot();
  for (auto &c : m_windowControllers) {
    c->setGraph(m_serverContext);
    c->setDisplayMode(m_layoutOK ? PLEXA_DISPLAY_GRAPH : PLEXA_DISPLAY_FAILED);
    c->revalidateToolbar();
  }
  if (m_env.beepAfterLayout && m_env.beepAfterLayout() && m_env.beep)
    m_env.beep();
  if (m_env.requestAttention)
    m_env.requestAttention(*this);
  // Text and flag are cleared before the search is scheduled, so it runs for one result only. The
  // lambda holds its own copy of the text, and close() cancels it through m_pendingSearch.
  if (m_hasInvocationSearch) {
    const std::string text = m_invocationSearchString;
    m_hasInvocationSearch = false;
    m_invocationSearchString.clear();
    m_pendingSearch = PlexaClock::shared().schedule(0, [this, text] {
      m_pendingSearch = 0;
      if (!m_closed && m_initialController)
        m_initialController->PlexaPerformIndexSearch(text);
    });
  }
}

void PlexaDocument::setSearchIndexes(std::shared_ptr<PlexaSearchIndex> index) {
  if (m_closed)
    return;
  m_searchIndexes = std::move(index);
  for (auto &c : m_windowControllers)
    c->revalidateToolbar();
}

void PlexaDocument::PlexaRelayout(bool relayoutAll) {
  if (m_closed || !m_server)
    return;
  // Running animations are finished before observers hear of the relayout and before the display
  // mode changes.
  for (auto &c : m_windowControllers)
    c->finishAnimationNow();
  PlexaNotificationCenter::defaultCenter().post(PlexaRelayoutStartedNotification, this);
  for (auto &c : m_windowControllers)
    c->setDisplayMode(PLEXA_DISPLAY_RELAYOUT);
  m_layoutOK = false;
  // The flag travels with the job: the running layout reads and clears the
  // context's field, so the main thread never writes it.
  m_server.start(PlexaWorkerJob{nullptr, relayoutAll});
}

void PlexaDocument::printDocument() {
  // serverContext() is null before the first result and after close, so printing does nothing
  // then.
  if (!serverContext() || !m_env.printDocument)
    return;
  m_env.printDocument(*this);
}

GtkWindow *PlexaDocument::mainWindow() const {
  return m_initialController ? m_initialController->window() : nullptr;
}

PlexaView *PlexaDocument::mainGraphView() const {
  return m_initialController ? m_initialController->graphView() : nullptr;
}

void PlexaDocument::close() {
  if (m_closed)
    return;
  // First of all: from here on nothing reaches a window controller.
  m_closed = true;
  endTimer();
  if (m_pendingSearch) {
    PlexaClock::shared().cancel(m_pendingSearch);
    m_pendingSearch = 0;
  }
  m_initialController = nullptr;
  // Every controller stops animating before the first one is destroyed.
  for (auto &c : m_windowControllers)
    c->stopAnimation();
  m_windowControllers.clear();
  if (m_datastream) {
    g_bytes_unref(m_datastream);
    m_datastream = nullptr;
  }
  m_navigationHistory.reset();
  m_searchIndexes.reset();
  m_invocationSearchString.clear();
  m_hasInvocationSearch = false;
  // The worker stops at its next report and destroys the context on its own
  // thread, behind the gate; no message of it reaches this document any more.
  if (m_server)
    m_server.terminate();
  m_server = PlexaDOServerProxy();
  if (m_serverConnection)
    m_serverConnection->invalidate(); // kept, so that its thread's end stays observable
  // Only the pointer is dropped here; freeing the context is left to the worker.
  m_serverContext = nullptr;
}
