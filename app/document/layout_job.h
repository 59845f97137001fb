// The layout worker's jobs, apart from the thread that runs them: the
// context and its PlexaUserData, loading the bytes on the first job, laying
// out, building the search index, and reporting to the document.
//
// Every call runs on the worker's thread. The job holds the write side of
// the document's gate while it changes the context, and destroying the
// context waits there too, so that export jobs that read the context never
// see it half laid out or freed.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "document/search_index.h"
#include "document/user_data.h"

// Progress steps of a job beside the library's phases 0 to 12.
enum PlexaJobStep {
  PLEXA_STEP_INDEX = 14,    // building the search index
  PLEXA_STEP_STARTED = 15,  // a job has started
  PLEXA_STEP_EXPOSE = 16,   // the document's own timer: show the progress overlay
  PLEXA_STEP_FINISHED = 17, // the job ended well
  PLEXA_STEP_FAILED = 18,   // the job failed
};

// The document as the worker sees it. setServerProgress is one-way; the
// others wait for the document's answer (on the main thread).
class PlexaWorkerParent {
public:
  virtual ~PlexaWorkerParent() = default;
  virtual void setServerProgress(int progress, int step) = 0;
  virtual std::string fileURL() = 0;
  virtual void setServerContext(int serial) = 0;
  virtual void setSearchIndexes(std::shared_ptr<PlexaSearchIndex> index) = 0;
};

// Settings of one worker, read once when it is made.
struct PlexaWorkerSettings {
  PlexaTextSettings text;
  std::string iconPath = "~/";
  int defaultEncoding = 0; // plexa_text_encoding of texts without a byte-order mark
};

// One job: the file's bytes on the first (shared, not copied), none on a
// relayout; relayout_all makes every subgraph count as changed.
struct PlexaLayoutJob {
  GBytes *bytes = nullptr; // borrowed for the call
  bool relayoutAll = false;
};

// Time spent in the stages of the last job, in seconds.
struct PlexaJobTimes {
  double load = 0, layout = 0, index = 0, handOver = 0, total = 0;
};

class PlexaLayoutWorkerCore : private PlexaWorkerLink {
public:
  PlexaLayoutWorkerCore(PlexaWorkerParent &parent, const PlexaWorkerSettings &settings,
                        std::function<bool()> terminated = nullptr);
  ~PlexaLayoutWorkerCore() override; // destroys the context behind the gate
  PlexaLayoutWorkerCore(const PlexaLayoutWorkerCore &) = delete;
  PlexaLayoutWorkerCore &operator=(const PlexaLayoutWorkerCore &) = delete;

  // False when no context could be made; no job may run then.
  bool valid() const { return m_ctx != nullptr; }
  void work(const PlexaLayoutJob &job);

  plexa_context *context() const { return m_ctx; }
  PlexaUserData &userData() { return *m_userData; }
  std::shared_ptr<PlexaDocumentGate> gate() const { return m_userData->gate; }
  const PlexaJobTimes &lastTimes() const { return m_times; }
  // The context's relayout_all as the last job's layout began.
  int relayoutAllAtLastLayout() const { return m_relayoutAllAtLayout; }

  // Tests: called on the worker thread with every progress report before it
  // is sent (a hook may hold the job there). Process-wide; nullptr: none.
  using ReportHook = std::function<void(PlexaLayoutWorkerCore &core, int progress, int step)>;
  static void setReportHook(ReportHook hook);

  // The base name of the context's file as the index names the graph: the
  // last path component without its extension ("" when there is none).
  static std::string baseName(const plexa_context *ctx);

private:
  bool reportProgress(int progress, int step) override;
  std::string fileURL() override;
  void report(int progress, int step) { reportProgress(progress, step); }
  bool runJob(const PlexaLayoutJob &job);

  PlexaWorkerParent &m_parent;
  std::function<bool()> m_terminated;
  plexa_context *m_ctx = nullptr;
  int m_serial = 0;
  std::unique_ptr<PlexaUserData> m_userData;
  int m_defaultEncoding;
  std::string m_fileURL;
  int m_relayoutAllAtLayout = -1;
  bool m_loaded = false; // a load succeeded; until then no layout may run
  PlexaJobTimes m_times;
};
