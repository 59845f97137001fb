// The layout worker of a document: a thread server whose controller is the
// document. It owns the document's layout context for the document's whole
// life; every load and layout of it runs on the worker's thread.
//
// The first job carries the file's bytes; every later job lays the same
// context out again. Results reach the document by synchronous calls, which
// answer at once (and do nothing) once the document has let go of its
// connection; progress goes one-way.
#pragma once

#include <memory>

#include "base/do_server.h"
#include "document/layout_job.h"

class PlexaWorker : public PlexaDOServer, private PlexaWorkerParent {
public:
  PlexaWorker() = default;
  ~PlexaWorker() override; // on the worker's thread: the context is destroyed here

  bool initForParent(PlexaDOControllerProxy parent, int tag) override;
  // arg: a PlexaWorkerJob, or empty for a relayout without relayout_all.
  void work(std::any arg) override;

  // The settings a new worker reads from the user defaults.
  static PlexaWorkerSettings settingsFromDefaults();
  // Tests: settings for the workers made from now on (nullptr: the defaults).
  static void setSettingsForTesting(const PlexaWorkerSettings *settings);

  PlexaLayoutWorkerCore *core() const { return m_core.get(); }

private:
  void setServerProgress(int progress, int step) override;
  std::string fileURL() override;
  void setServerContext(int serial) override;
  void setSearchIndexes(std::shared_ptr<PlexaSearchIndex> index) override;

  std::unique_ptr<PlexaLayoutWorkerCore> m_core;
};
