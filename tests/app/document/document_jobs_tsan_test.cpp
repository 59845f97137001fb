// Documents with their real worker threads: a relayout asked for during a
// job, closing during a job, and the gate between jobs and readers of the
// context. A report hook holds the worker at a chosen report.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/clock.h"
#include "document/document.h"
#include "document/layout_job.h"
#include "document/worker.h"
#include "document_test_support.h"
#include "document_test_window.h"

namespace {

// Holds the worker at the first report of a step until released.
class Hold {
public:
  explicit Hold(int step) : m_step(step) {}
  void atReport(PlexaLayoutWorkerCore &core, int step) {
    std::unique_lock<std::mutex> l(m_mutex);
    if (m_used || step != m_step)
      return;
    m_used = true;
    m_reached = true;
    m_serial = core.context()->id;
    m_cv.notify_all();
    m_cv.wait(l, [&] { return m_released; });
  }
  bool reached() {
    std::lock_guard<std::mutex> l(m_mutex);
    return m_reached;
  }
  int serial() {
    std::lock_guard<std::mutex> l(m_mutex);
    return m_serial;
  }
  void release() {
    std::lock_guard<std::mutex> l(m_mutex);
    m_released = true;
    m_cv.notify_all();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_step;
  bool m_used = false, m_reached = false, m_released = false;
  int m_serial = 0;
};

std::string read_fixture(const std::string &name) {
  std::ifstream in(PLEXA_TEST_DATA_DIR "/app/document/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct DocumentJobs : ::testing::Test {
  void SetUp() override {
    start_library();
    PlexaWorkerSettings settings;
    settings.iconPath = "/nonexistent-plexa-icons";
    PlexaWorker::setSettingsForTesting(&settings);
    PlexaClock::setShared(&clock);
  }
  void TearDown() override {
    // The worker threads end before the holds and the hook they use go.
    for (auto &h : holds)
      h->release();
    if (doc) {
      PlexaDOConnection *connection = doc->serverConnection();
      doc->close();
      EXPECT_TRUE(spin_until([&] { return connection->threadHasEnded(); }));
    }
    doc.reset();
    PlexaLayoutWorkerCore::setReportHook(nullptr);
    PlexaWorker::setSettingsForTesting(nullptr);
    PlexaClock::setShared(nullptr);
    g_object_unref(file);
  }
  void open() {
    doc = std::make_unique<PlexaDocument>(file, fake_environment(log));
    const std::string text = read_fixture("good.gdl");
    GBytes *bytes = g_bytes_new(text.data(), text.size());
    doc->loadDataRepresentation(bytes);
    g_bytes_unref(bytes);
    doc->makeWindowControllers();
    doc->showWindows();
  }
  // Every report of the worker goes through the hold, and the flag each job
  // laid out with is recorded when the job ends.
  void hook(Hold *hold) {
    PlexaLayoutWorkerCore::setReportHook([this, hold](PlexaLayoutWorkerCore &core, int, int step) {
      if (step == PLEXA_STEP_FINISHED || step == PLEXA_STEP_FAILED) {
        std::lock_guard<std::mutex> l(flagsMutex);
        flags.push_back(core.relayoutAllAtLastLayout());
      }
      if (hold)
        hold->atReport(core, step);
    });
  }
  // Results the windows have shown (the worker's setServerContext comes
  // after its step 17, which counts the layout).
  int results() { return log->count("graph"); }
  // A hold that lives as long as the test's worker threads.
  Hold &holdAt(int step) {
    holds.push_back(std::make_unique<Hold>(step));
    return *holds.back();
  }
  std::vector<int> jobFlags() {
    std::lock_guard<std::mutex> l(flagsMutex);
    return flags;
  }

  PlexaManualClock clock;
  GFile *file = g_file_new_for_path(PLEXA_TEST_DATA_DIR "/app/document/fixtures/good.gdl");
  std::shared_ptr<WindowLog> log = std::make_shared<WindowLog>();
  std::unique_ptr<PlexaDocument> doc;
  std::mutex flagsMutex;
  std::vector<int> flags;
  std::vector<std::unique_ptr<Hold>> holds;
};

TEST_F(DocumentJobs, RelayoutDuringAJobRunsAfterIt) {
  Hold &hold = holdAt(0); // the first library phase of the first job
  hook(&hold);
  open();
  ASSERT_TRUE(spin_until([&] { return hold.reached(); }));
  doc->PlexaRelayout(true);
  EXPECT_EQ(log->mode, 2);
  hold.release();
  ASSERT_TRUE(spin_until([&] { return results() == 2; }));
  ASSERT_EQ(jobFlags().size(), 2u);
  EXPECT_EQ(jobFlags()[1], 1); // the relayout's YES reached its own job
  EXPECT_EQ(log->count("graph"), 2);
  EXPECT_EQ(log->mode, 1);
  EXPECT_TRUE(doc->layoutOK());
  EXPECT_NE(doc->getSearchIndexes(), nullptr);
  ASSERT_NE(doc->serverContext(), nullptr);
  EXPECT_EQ(doc->serverContext()->layout_done, 1);
  doc->PlexaRelayout(false);
  ASSERT_TRUE(spin_until([&] { return results() == 3; }));
  EXPECT_EQ(jobFlags().back(), 0);
}

TEST_F(DocumentJobs, CloseDuringAJobReturnsAtOnce) {
  Hold &hold = holdAt(0);
  hook(&hold);
  open();
  ASSERT_TRUE(spin_until([&] { return hold.reached(); }));
  const int serial = hold.serial();
  ASSERT_NE(plexa_context_lookup(serial), nullptr);
  PlexaDOConnection *connection = doc->serverConnection();
  doc->close(); // the worker is still held: close does not wait for it
  const std::vector<std::string> calls = log->calls;
  hold.release();
  ASSERT_TRUE(spin_until([&] { return connection->threadHasEnded(); }));
  for (int i = 0; i < 20; ++i)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(log->calls, calls); // nothing reached the closed windows
  EXPECT_EQ(plexa_context_lookup(serial), nullptr); // freed on the worker's thread
  EXPECT_FALSE(doc->hasResult());
  EXPECT_TRUE(jobFlags().size() <= 1u);
}

TEST_F(DocumentJobs, RelayoutWaitsForAReaderOfTheContext) {
  hook(nullptr);
  open();
  ASSERT_TRUE(spin_until([&] { return results() == 1; }));
  std::shared_ptr<PlexaDocumentGate> gate = doc->gate();
  ASSERT_NE(gate, nullptr);
  {
    PlexaReadLock reader(*gate); // an export drawing the context
    Hold &started = holdAt(PLEXA_STEP_STARTED);
    hook(&started);
    doc->PlexaRelayout(false);
    ASSERT_TRUE(spin_until([&] { return started.reached(); }));
    started.release();
    // The job now waits for the reader: a writer waiting keeps new readers out.
    ASSERT_TRUE(spin_until([&] {
      if (gate->tryRead()) {
        gate->unlockRead();
        return false;
      }
      return true;
    }));
    EXPECT_EQ(doc->layoutCounter(), 1);
    EXPECT_FALSE(gate->writerInside());
  }
  ASSERT_TRUE(spin_until([&] { return results() == 2; }));
  EXPECT_EQ(log->mode, 1);
}

TEST_F(DocumentJobs, CloseFreesTheContextOnlyAfterTheReader) {
  hook(nullptr);
  open();
  ASSERT_TRUE(spin_until([&] { return results() == 1; }));
  std::shared_ptr<PlexaDocumentGate> gate = doc->gate();
  const int serial = doc->serverContext()->id;
  PlexaDOConnection *connection = doc->serverConnection();
  auto reader = std::make_unique<PlexaReadLock>(*gate);
  doc->close();
  // The worker waits to destroy the context until the reader is done.
  ASSERT_TRUE(spin_until([&] {
    if (gate->tryRead()) {
      gate->unlockRead();
      return false;
    }
    return true;
  }));
  EXPECT_NE(plexa_context_lookup(serial), nullptr);
  EXPECT_FALSE(connection->threadHasEnded());
  reader.reset();
  ASSERT_TRUE(spin_until([&] { return connection->threadHasEnded(); }));
  EXPECT_EQ(plexa_context_lookup(serial), nullptr);
}

TEST_F(DocumentJobs, CloseBeforeTheWorkerAnnouncedItself) {
  hook(nullptr);
  open();
  PlexaDOConnection *connection = doc->serverConnection();
  doc->close(); // no main-loop turn yet: the worker has not announced itself
  ASSERT_TRUE(spin_until([&] { return connection->threadHasEnded(); }));
  EXPECT_TRUE(log->calls.empty());
  EXPECT_TRUE(jobFlags().empty());
}

TEST_F(DocumentJobs, FailedLoadThenRelayout) {
  hook(nullptr);
  doc = std::make_unique<PlexaDocument>(file, fake_environment(log));
  const std::string text = read_fixture("syntax_error_line3.gdl");
  GBytes *bytes = g_bytes_new(text.data(), text.size());
  doc->loadDataRepresentation(bytes);
  g_bytes_unref(bytes);
  doc->makeWindowControllers();
  doc->showWindows();
  ASSERT_TRUE(spin_until([&] { return log->mode == 3; }));
  bool line3 = false;
  for (const PlexaLayoutMessage &m : *doc->messages())
    line3 = line3 || m.line == 3;
  EXPECT_TRUE(line3);
  doc->PlexaRelayout(true);
  ASSERT_TRUE(spin_until([&] { return log->modeCount(3) == 2; }));
  EXPECT_EQ(doc->layoutCounter(), 0);
  EXPECT_EQ(doc->getSearchIndexes(), nullptr);
}

} // namespace
