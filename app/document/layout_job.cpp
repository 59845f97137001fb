/*
 * Runs layout jobs on one library context: a load when the job brings bytes, the layout, and after
 * a load the search index. work frames the job with a start and an end report, and runJob keeps
 * the gate's write side for everything between. Progress passes through reportProgress, whose
 * answer can stop the library. A job with bytes has to load successfully before a relayout can
 * run.
 */
#include "document/layout_job.h"

#include <mutex>

#include "gdl/entry.h"
#include "layout/driver.h"

namespace {

std::mutex &hook_mutex() {
  static std::mutex m;
  return m;
}
PlexaLayoutWorkerCore::ReportHook &hook() {
  static PlexaLayoutWorkerCore::ReportHook h;
  return h;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

void PlexaLayoutWorkerCore::setReportHook(ReportHook h) {
  std::lock_guard<std::mutex> lock(hook_mutex());
  hook() = std::move(h);
}

PlexaLayoutWorkerCore::PlexaLayoutWorkerCore(PlexaWorkerParent &parent,
                                             const PlexaWorkerSettings &settings,
                                             std::function<bool()> terminated)
    : m_parent(parent), m_terminated(std::move(terminated)),
      m_userData(std::make_unique<PlexaUserData>(settings.text, settings.iconPath)),
      m_defaultEncoding(settings.defaultEncoding) {
  m_ctx = plexa_context_create();
  if (!m_ctx)
    return;
  m_serial = m_ctx->id;
  m_ctx->user_data = m_userData.get();
  m_userData->parent = this;
}

PlexaLayoutWorkerCore::~PlexaLayoutWorkerCore() {
  if (!m_ctx)
    return;
  // Readers (exports) that still draw the context finish first.
  PlexaWriteLock lock(*m_userData->gate);
  plexa_context_destroy_serial(m_ctx, m_serial);
  m_ctx = nullptr;
}

bool PlexaLayoutWorkerCore::reportProgress(int progress, int step) {
  ReportHook h;
  {
    // The hook is copied out and called without the mutex, so a hook that holds the job does not
    // block setReportHook.
    std::lock_guard<std::mutex> lock(hook_mutex());
    h = hook();
  }
  if (h)
    h(*this, progress, step);
  // A closed document's layout has no use: the library stops at its next
  // report.
  if (m_terminated && m_terminated())
    return false;
  m_parent.setServerProgress(progress, step);
  return true;
}

std::string PlexaLayoutWorkerCore::fileURL() {
  // A document's file never changes: asked once, not once per icon.
  if (m_fileURL.empty())
    m_fileURL = m_parent.fileURL();
  return m_fileURL;
}

std::string PlexaLayoutWorkerCore::baseName(const plexa_context *ctx) {
  if (!ctx || !ctx->main_file)
    return "";
  gchar *base = g_path_get_basename(ctx->main_file);
  std::string name = base;
  g_free(base);
  // The last dot decides: /d/a.tar.gz gives a.tar. A name without a dot, or with its only dot in
  // front such as .gz, gives an empty string.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return "";
  return name.substr(0, dot);
}

bool PlexaLayoutWorkerCore::runJob(const PlexaLayoutJob &job) {
  PlexaWriteLock lock(*m_userData->gate);
  if (job.bytes) {
    const auto start = std::chrono::steady_clock::now();
    const std::string url = fileURL();
    gchar *path = g_filename_from_uri(url.c_str(), nullptr, nullptr);
    gsize size = 0;
    const char *data = static_cast<const char *>(g_bytes_get_data(job.bytes, &size));
    // An empty GBytes may answer a null pointer, which becomes an empty text. A URL that cannot be
    // turned into a local path is passed on as the file's name.
    const int loaded = plexa_load_buffer(m_ctx, path ? path : url.c_str(), data ? data : "", size,
                                         m_defaultEncoding);
    g_free(path);
    m_times.load = seconds_since(start);
    if (!loaded)
      return false;
    m_loaded = true;
    m_userData->fillFromContext(m_ctx);
  }
  // A context whose load failed is never laid out: every later job fails.
  if (!m_loaded)
    return false;
  // The flag is only set here, never cleared, so a value already on the context survives a job
  // that does not ask for it. The copy below is taken before plexa_layout gets the context.
  if (job.relayoutAll)
    m_ctx->relayout_all = 1;
  m_relayoutAllAtLayout = m_ctx->relayout_all;
  const auto layout_start = std::chrono::steady_clock::now();
  const int laid_out = plexa_layout(m_ctx);
  m_times.layout = seconds_since(layout_start);
  if (!laid_out)
    return false;
  // A relayout builds no index, so its m_times.index stays 0.
  if (job.bytes) {
    report(100, PLEXA_STEP_INDEX);
    const auto index_start = std::chrono::steady_clock::now();
    std::shared_ptr<PlexaSearchIndex> index = PlexaSearchIndex::compute(m_ctx, baseName(m_ctx));
    m_times.index = seconds_since(index_start);
    if (!index)
      return false;
    m_parent.setSearchIndexes(std::move(index));
  }
  return true;
}

void PlexaLayoutWorkerCore::work(const PlexaLayoutJob &job) {
  if (!m_ctx)
    return;
  const auto start = std::chrono::steady_clock::now();
  m_times = PlexaJobTimes();
  report(0, PLEXA_STEP_STARTED);
  m_userData->messages.clear();
  const bool ok = runJob(job);
  report(100, ok ? PLEXA_STEP_FINISHED : PLEXA_STEP_FAILED);
  m_userData->messages.publish();
  const auto hand_over = std::chrono::steady_clock::now();
  // Runs for failed jobs too, and after runJob has released the gate, so this job no longer keeps
  // the document from the read side while it handles the call.
  m_parent.setServerContext(m_serial);
  m_times.handOver = seconds_since(hand_over);
  m_times.total = seconds_since(start);
}
