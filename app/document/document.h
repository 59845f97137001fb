// One open graph file: its bytes exactly as read, its layout worker, its
// window controllers, and the per-document state others keep with it
// (navigation history, search index, number of finished layouts).
//
// Nothing is parsed on the main thread. The worker owns the layout context;
// the document receives it after every job and shows it, starts relayouts,
// and stops the worker when it closes. A document is never written back.
//
// Closing is safe at any moment: a closing flag is set first, after which
// progress is dropped and nothing reaches a window controller; the worker is
// told to end (its library run stops at its next report) and destroys the
// context on its own thread behind the document's gate. Late holders keep a
// PlexaDocumentRef, which stays a valid object that answers "gone" once the
// document is freed; serverContext() is NULL after close.
#pragma once

#include <glib.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/do_server.h"
#include "base/document_base.h"
#include "document/document_gate.h"
#include "document/document_window.h"
#include "document/search_index.h"
#include "document/user_data.h"

class PlexaDocument;
typedef struct _GtkPageSetup GtkPageSetup;
typedef struct _GtkPrintSettings GtkPrintSettings;

// A document's page setup and print settings (GObjects, shared references).
struct PlexaPrintInfo {
  std::shared_ptr<GtkPageSetup> pageSetup;
  std::shared_ptr<GtkPrintSettings> printSettings;
};

// A weak reference to a document: get() answers nullptr once it is freed.
class PlexaDocumentRef {
public:
  PlexaDocumentRef() = default;
  PlexaDocument *get() const { return m_alive.expired() ? nullptr : m_document; }

private:
  friend class PlexaDocument;
  PlexaDocumentRef(PlexaDocument *d, std::weak_ptr<void> alive)
      : m_document(d), m_alive(std::move(alive)) {}
  PlexaDocument *m_document = nullptr;
  std::weak_ptr<void> m_alive;
};

// The argument of one worker job: the bytes on the first (shared), none on a
// relayout; relayoutAll makes every subgraph count as changed.
struct PlexaWorkerJob {
  std::shared_ptr<GBytes> bytes;
  bool relayoutAll = false;
};

// What the document needs of the application around it. The shell sets the
// shared environment at start-up; tests give their own.
struct PlexaDocumentEnvironment {
  // Makes the window controller of a document (window "PlexaDocument.ui").
  std::function<std::unique_ptr<PlexaDocumentWindow>(PlexaDocument &)> makeWindowController;
  // Shows the document's windows.
  std::function<void(PlexaDocument &)> showWindows;
  // The delegate's beepAfterLayout, the beep and the attention request.
  std::function<bool()> beepAfterLayout;
  std::function<void()> beep;
  std::function<void(PlexaDocument &)> requestAttention;
  // The print command of a document that has a context.
  std::function<void(PlexaDocument &)> printDocument;
  // Copies of the application's shared page setup and print settings, which
  // a new document starts with.
  std::function<PlexaPrintInfo()> copySharedPrintInfo;
  // Makes the layout worker (PlexaWorker unless a test replaces it).
  PlexaDOServer::Factory makeWorker;

  static PlexaDocumentEnvironment &shared();
};

class PlexaDocument : public PlexaDocumentBase, public PlexaDOControllerMethods {
public:
  // init: starts the worker at once. env is copied.
  PlexaDocument(GFile *file, const PlexaDocumentEnvironment &env = PlexaDocumentEnvironment::shared());
  ~PlexaDocument() override;

  // The document machinery's steps after init, in this order.
  bool loadDataRepresentation(GBytes *bytes, const std::string &type = "GDL");
  void makeWindowControllers();
  // hint: the search text that came with the open request ("" none).
  void showWindows(const std::string &hint = "");
  // For a document machinery that makes the windows after the document:
  // the window controllers are made, and the windows shown with the hint,
  // when the worker announces itself (always through the main loop, after
  // the machinery is done), and only then is the first job sent.
  void makeWindowsWhenAnnounced(const std::string &hint = "");
  // Nothing is written back: always nullptr.
  GBytes *dataRepresentationOfType(const std::string &type) const;

  // From the worker (main thread).
  void setServer(PlexaDOServerProxy server, int tag) override;
  void setServerProgress(int progress, int step) override;
  void setServerContext(int serial);
  void setSearchIndexes(std::shared_ptr<PlexaSearchIndex> index);

  // relayoutAll: the edge classes changed, every subgraph is laid out anew.
  void PlexaRelayout(bool relayoutAll);
  void printDocument();
  void close() override;
  bool hasResult() const override { return m_hadResult; }

  // Accessors.
  plexa_context *serverContext() const { return m_closed ? nullptr : m_serverContext; }
  PlexaDocumentWindow *initialController() const { return m_initialController; }
  const std::vector<std::unique_ptr<PlexaDocumentWindow>> &windowControllers() const {
    return m_windowControllers;
  }
  GtkWindow *mainWindow() const;
  const PlexaPrintInfo &printInfo() const { return m_printInfo; }
  void setPrintInfo(PlexaPrintInfo info) { m_printInfo = std::move(info); }
  PlexaView *mainGraphView() const;
  void setNavHistory(std::shared_ptr<void> history) { m_navigationHistory = std::move(history); }
  std::shared_ptr<void> getNavHistory() const { return m_navigationHistory; }
  std::shared_ptr<PlexaSearchIndex> getSearchIndexes() const { return m_searchIndexes; }
  int layoutCounter() const { return m_layoutCounter; }
  bool layoutOK() const { return m_layoutOK; }
  bool isClosed() const { return m_closed; }
  bool panelExposed() const { return m_panelExposed; }
  GBytes *datastream() const { return m_datastream; }
  // The layout messages of the last result (a snapshot that never changes).
  std::shared_ptr<const PlexaMessageList> messages() const { return m_messages; }
  // The gate that export, copy and print readers of the context hold.
  std::shared_ptr<PlexaDocumentGate> gate() const { return m_gate; }
  // The worker's connection (invalidated after close), for tests.
  PlexaDOConnection *serverConnection() const { return m_serverConnection.get(); }
  PlexaDocumentRef ref() const { return PlexaDocumentRef(const_cast<PlexaDocument *>(this), m_alive); }

  // The text of the failure shown when no worker can be made.
  static const char *const noContextMessage;

private:
  void endTimer();
  void showNoWorker();

  PlexaDocumentEnvironment m_env;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  GBytes *m_datastream = nullptr;
  PlexaDocumentWindow *m_initialController = nullptr;
  std::vector<std::unique_ptr<PlexaDocumentWindow>> m_windowControllers;
  plexa_context *m_serverContext = nullptr;
  std::unique_ptr<PlexaDOConnection> m_serverConnection;
  PlexaDOServerProxy m_server;
  PlexaClock::TimerId m_exposeTimer = 0;
  PlexaClock::TimerId m_pendingSearch = 0;
  bool m_panelExposed = false;
  std::shared_ptr<void> m_navigationHistory;
  std::shared_ptr<PlexaSearchIndex> m_searchIndexes;
  std::string m_invocationSearchString;
  bool m_hasInvocationSearch = false;
  int m_layoutCounter = 0;
  bool m_layoutOK = false;
  bool m_closed = false;
  bool m_hadResult = false;
  bool m_deferredWindows = false;
  std::string m_deferredHint;
  std::shared_ptr<const PlexaMessageList> m_messages = std::make_shared<const PlexaMessageList>();
  std::shared_ptr<PlexaDocumentGate> m_gate;
  PlexaPrintInfo m_printInfo;
};
