#include "document/worker.h"

#include <mutex>
#include <optional>

#include "base/delegate_utilities.h"
#include "base/user_defaults.h"
#include "document/document.h"

namespace {

std::mutex &settings_mutex() {
  static std::mutex m;
  return m;
}
std::optional<PlexaWorkerSettings> &test_settings() {
  static std::optional<PlexaWorkerSettings> s;
  return s;
}

} // namespace

void PlexaWorker::setSettingsForTesting(const PlexaWorkerSettings *settings) {
  std::lock_guard<std::mutex> lock(settings_mutex());
  if (settings)
    test_settings() = *settings;
  else
    test_settings().reset();
}

PlexaWorkerSettings PlexaWorker::settingsFromDefaults() {
  {
    std::lock_guard<std::mutex> lock(settings_mutex());
    if (test_settings())
      return *test_settings();
  }
  PlexaUserDefaults &defaults = PlexaUserDefaults::standard();
  PlexaWorkerSettings s;
  s.text.labelCacheSize = static_cast<int>(defaults.integerForKey("labelCacheSize"));
  const std::string font = defaults.stringForKey("normalFontName");
  if (!font.empty())
    s.text.normalFontName = font;
  s.text.normalFontSize = static_cast<float>(defaults.floatForKey("normalFontSize"));
  if (s.text.normalFontSize <= 0)
    s.text.normalFontSize = 12.0f;
  s.defaultEncoding = static_cast<int>(defaults.integerForKey("defaultEncoding"));
  s.iconPath = PlexaIconPath();
  return s;
}

PlexaWorker::~PlexaWorker() { m_core.reset(); }

bool PlexaWorker::initForParent(PlexaDOControllerProxy parent, int tag) {
  if (!PlexaDOServer::initForParent(std::move(parent), tag))
    return false;
  PlexaWorkerParent &self = *this;
  m_core = std::make_unique<PlexaLayoutWorkerCore>(self, settingsFromDefaults(),
                                                   [this] { return isTerminated(); });
  if (!m_core->valid()) {
    m_core.reset();
    return false;
  }
  return true;
}

void PlexaWorker::work(std::any arg) {
  if (!m_core)
    return;
  PlexaLayoutJob job;
  if (const PlexaWorkerJob *j = std::any_cast<PlexaWorkerJob>(&arg)) {
    job.bytes = j->bytes.get();
    job.relayoutAll = j->relayoutAll;
  }
  m_core->work(job);
}

void PlexaWorker::setServerProgress(int progress, int step) {
  m_parent.setServerProgress(progress, step);
}

std::string PlexaWorker::fileURL() {
  std::string url;
  m_parent.callAs<PlexaDocument>([&url](PlexaDocument &d) { url = d.fileURL(); });
  return url;
}

void PlexaWorker::setServerContext(int serial) {
  m_parent.callAs<PlexaDocument>([serial](PlexaDocument &d) { d.setServerContext(serial); });
}

void PlexaWorker::setSearchIndexes(std::shared_ptr<PlexaSearchIndex> index) {
  m_parent.callAs<PlexaDocument>(
      [index = std::move(index)](PlexaDocument &d) mutable { d.setSearchIndexes(std::move(index)); });
}
