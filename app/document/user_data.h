// The application's record of a layout context (ctx->user_data): what the
// library's services and the drawing code of every thread need of the
// document besides the context itself.
//
// Who uses what:
//   color, tabstops   written once by the worker's first job after a good
//                     load, read afterwards by every drawing (any thread)
//   imageCache        the worker thread only (icon loading)
//   labelCaches       one cache per thread: labelCache() answers the calling
//                     thread's
//   messages          guarded: reported from any thread, snapshots for readers
//   gate              shared by document, worker and export jobs
//   parent            the worker's link to its document
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "document/document_gate.h"
#include "document/image_cache.h"
#include "document/label_cache.h"
#include "document/text_system.h"
#include "gdl/context.h"

// The document as its worker's services see it.
class PlexaWorkerLink {
public:
  virtual ~PlexaWorkerLink() = default;
  // One-way report to the document; false once the worker has been told to
  // end, which stops the library at its next report.
  virtual bool reportProgress(int progress, int step) = 0;
  // The document's file URI (a synchronous question to the document).
  virtual std::string fileURL() = 0;
};

struct PlexaMessageColor {
  float red, green, blue, alpha;
  bool operator==(const PlexaMessageColor &) const = default;
};

// Colour of a message by its level (without the report-once bit): errors dark
// red, fatal errors red, everything else dark blue.
PlexaMessageColor plexa_message_color(int level);

struct PlexaLayoutMessage {
  std::string message;
  int level = 0;  // without the report-once bit
  int line = -1;  // source line, -1 when the message has none
  PlexaMessageColor color{0, 0, 0, 1};
  bool hasLine() const { return line >= 0; }
};

using PlexaMessageList = std::vector<PlexaLayoutMessage>;

// The layout messages of a document. The worker empties the record when a
// job starts; report_message appends from any thread (the label builders of
// the main thread and of export jobs report unknown fonts too), so every
// access is locked. Each result publishes a snapshot that never changes
// afterwards: readers on the main thread read only snapshots.
class PlexaMessageRecord {
public:
  // Empties the list and the set of texts reported once.
  void clear();
  // Appends a message; a level with the report-once bit (0x80) drops a text
  // already reported since the last clear. Answers whether it was appended.
  bool report(int level, int line, std::string text);
  // A snapshot of the list as it is now, which snapshot() answers from then on.
  std::shared_ptr<const PlexaMessageList> publish();
  // The last published snapshot (an empty list before the first).
  std::shared_ptr<const PlexaMessageList> snapshot() const;
  // A copy of the list as it is now.
  PlexaMessageList current() const;

private:
  mutable std::mutex m_mutex;
  PlexaMessageList m_list;
  std::set<std::string> m_reported;
  std::shared_ptr<const PlexaMessageList> m_snapshot = std::make_shared<const PlexaMessageList>();
};

struct PlexaUserData {
  PlexaUserData(const PlexaTextSettings &settings, std::string icon_path)
      : imageCache(std::move(icon_path)), labelCaches(settings),
        gate(std::make_shared<PlexaDocumentGate>()) {}
  PlexaUserData(const PlexaUserData &) = delete;
  PlexaUserData &operator=(const PlexaUserData &) = delete;

  PlexaWorkerLink *parent = nullptr;
  // Red, green, blue, alpha (0 to 1) of each palette index; slot 255 has no
  // palette entry and stays (0, 0, 0, 0).
  float color[256][4] = {};
  // Left tab stops of the labels, in points; each thread makes its own
  // PangoTabArray from them.
  std::vector<float> tabstops;
  PlexaImageCache imageCache;
  PlexaLabelCaches labelCaches;
  PlexaMessageRecord messages;
  std::shared_ptr<PlexaDocumentGate> gate;

  // Time spent measuring labels with fonts, and the number of such
  // measurements (benchmarks read them).
  std::atomic<long long> measureNanos{0};
  std::atomic<long> measureCalls{0};

  // The calling thread's label cache.
  PlexaLabelCache &labelCache() { return labelCaches.current(); }

  // Fills the colour table from the context's palette (slots 0 to 254) and
  // the tab stops from the graph.
  void fillFromContext(const plexa_context *ctx);
};

// The record of a context, NULL when the context has none.
inline PlexaUserData *plexa_user_data(const plexa_context *ctx) {
  return ctx ? static_cast<PlexaUserData *>(ctx->user_data) : nullptr;
}
