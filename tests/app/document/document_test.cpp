// The document's state machine on the main thread: progress, the timer and
// the progress overlay, results, relayouts, the open request's search text,
// closing. The worker is a stand-in that records its jobs; the tests send
// the worker's messages themselves.
#include <gtest/gtest.h>

#include <mutex>

#include "base/clock.h"
#include "base/notification_center.h"
#include "document/document.h"
#include "document_test_support.h"
#include "document_test_window.h"
#include "shell/document_controller.h"

namespace {

struct JobLog {
  std::mutex mutex;
  std::vector<PlexaWorkerJob> jobs;
  size_t size() {
    std::lock_guard<std::mutex> l(mutex);
    return jobs.size();
  }
  // Returns a copy, so the caller can go on using the job after the lock is gone. An index past
  // the end throws.
  PlexaWorkerJob at(size_t i) {
    std::lock_guard<std::mutex> l(mutex);
    return jobs.at(i);
  }
};

// Stores each job and reports nothing back, so progress and results arrive only when a test sends
// them. It shares ownership of the log, which therefore lives as long as the worker does.
class RecordingServer : public PlexaDOServer {
public:
  explicit RecordingServer(std::shared_ptr<JobLog> log) : m_log(std::move(log)) {}
  void work(std::any arg) override {
    std::lock_guard<std::mutex> l(m_log->mutex);
    // A job of another type would throw here rather than be recorded.
    m_log->jobs.push_back(std::any_cast<PlexaWorkerJob>(arg));
  }

private:
  std::shared_ptr<JobLog> m_log;
};

class FailingServer : public PlexaDOServer {
public:
  // Refusing the set-up is enough to take the document down its failure path.
  bool initForParent(PlexaDOControllerProxy, int) override { return false; }
};

// Holds a document with a recording window log, a recording worker and a clock that moves only
// when told, so timer tests need no real waiting. Tests that change env do it before the document
// is made.
struct DocumentTest : ::testing::Test {
  void SetUp() override {
    start_library();
    PlexaClock::setShared(&clock);
    env = fake_environment(log);
    // The factory captures its own shared pointer to the log, not the fixture.
    env.makeWorker = [jobs = jobs] { return std::unique_ptr<PlexaDOServer>(new RecordingServer(jobs)); };
  }
  void TearDown() override {
    // The document goes while the manual clock is still installed, because it may have timers
    // pending there.
    doc.reset();
    PlexaClock::setShared(nullptr);
  }
  // init, the bytes, the window, shown; then the worker's first job.
  void open(const std::string &hint = "") {
    doc = std::make_unique<PlexaDocument>(file, env);
    GBytes *bytes = g_bytes_new_static("graph: {}", 9);
    doc->loadDataRepresentation(bytes);
    // The test's reference ends here, so the document has to hold its own for datastream() to stay
    // valid.
    g_bytes_unref(bytes);
    doc->makeWindowControllers();
    doc->showWindows(hint);
    // The job arrives through the main loop, so this turns it until exactly one is recorded. Tests
    // that open twice must empty the log in between.
    ASSERT_TRUE(spin_until([&] { return jobs->size() == 1; }));
  }
  // A laid-out (or failed) context as the worker would hand it over.
  int resultContext(bool good) {
    // The same context serves both outcomes; only layout_done tells success from failure. The id
    // is what the worker would send.
    result.ctx->layout_done = good ? 1 : 0;
    return result.ctx->id;
  }
  ~DocumentTest() override { g_object_unref(file); }

  PlexaManualClock clock;
  std::shared_ptr<WindowLog> log = std::make_shared<WindowLog>();
  std::shared_ptr<JobLog> jobs = std::make_shared<JobLog>();
  PlexaDocumentEnvironment env;
  GFile *file = test_file();
  TestContext result;
  std::unique_ptr<PlexaDocument> doc;
};

TEST_F(DocumentTest, FirstJobCarriesTheBytesUncopied) {
  open();
  PlexaWorkerJob job = jobs->at(0);
  ASSERT_NE(job.bytes, nullptr);
  // Comparing the pointers, not the contents, is what shows that no copy was made.
  EXPECT_EQ(job.bytes.get(), doc->datastream()); // shared, not copied
  EXPECT_FALSE(job.relayoutAll);
  EXPECT_EQ(doc->dataRepresentationOfType("GDL"), nullptr);
  EXPECT_EQ(doc->serverContext(), nullptr);
  EXPECT_EQ(log->mode, 0);
}

// Step 15 starts the timer. At 0.19 s the overlay is still absent and at 0.21 s it is up, so the
// delay lies between the two. Step 17 then closes it and counts the layout.
TEST_F(DocumentTest, SlowJobShowsTheOverlayAfterTheTimer) {
  open();
  doc->setServerProgress(0, 15);
  EXPECT_EQ(log->calls.back(), "progress -1 -1");
  clock.advance(0.19);
  EXPECT_EQ(log->count("open sheet"), 0);
  clock.advance(0.02);
  EXPECT_EQ(log->count("open sheet"), 1);
  EXPECT_TRUE(doc->panelExposed());
  doc->setServerProgress(30, 2);
  doc->setServerProgress(100, 17);
  EXPECT_EQ(log->count("close sheet"), 1);
  EXPECT_FALSE(doc->panelExposed());
  EXPECT_EQ(doc->layoutCounter(), 1);
}

TEST_F(DocumentTest, QuickJobNeverShowsTheOverlay) {
  open();
  // Both end steps must cancel the timer. It is stopped after 0.1 s, and the extra second would
  // fire it if it were still pending.
  for (int end : {17, 18}) {
    doc->setServerProgress(0, 15);
    clock.advance(0.1);
    doc->setServerProgress(100, end);
    clock.advance(1.0);
    EXPECT_EQ(clock.pendingCount(), 0u);
  }
  EXPECT_EQ(log->count("open sheet"), 0);
  EXPECT_EQ(log->count("close sheet"), 0);
  EXPECT_EQ(doc->layoutCounter(), 1); // step 17 only
}

// Step 16 is the timer's own report. At 50 the job counts as far enough along and no overlay
// opens; at 49 it opens, even though no timer is pending any more.
TEST_F(DocumentTest, TimerReportAtFiftyOrMoreEndsTheTimerOnly) {
  open();
  doc->setServerProgress(0, 15);
  doc->setServerProgress(50, 16);
  EXPECT_EQ(log->count("open sheet"), 0);
  EXPECT_EQ(clock.pendingCount(), 0u);
  doc->setServerProgress(49, 16);
  EXPECT_EQ(log->count("open sheet"), 1);
}

TEST_F(DocumentTest, ReportsPassedOn) {
  open();
  log->calls.clear();
  // With neither a percentage nor a step there is nothing to show, so four reports lead to three
  // calls.
  doc->setServerProgress(-1, -1);
  doc->setServerProgress(-1, 5);
  doc->setServerProgress(40, -1);
  doc->setServerProgress(100, 14);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"progress -1 5", "progress 40 -1", "progress 100 14"}));
}

TEST_F(DocumentTest, ResultsShowTheGraphOrTheFailure) {
  open();
  log->calls.clear();
  // A failed layout still hands over its context: it is kept and given to the window, and only the
  // mode and layoutOK() tell the failure.
  doc->setServerContext(resultContext(false));
  EXPECT_EQ(doc->serverContext(), result.ctx);
  EXPECT_FALSE(doc->layoutOK());
  // setGraph comes before setDisplayMode.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"graph", "mode 3", "toolbar", "attention"}));

  log->calls.clear();
  const int serial = resultContext(true);
  // The document already holds a context, so an unknown number does no harm. The changed
  // layout_done of the held one is read again, which turns the mode from 3 to 1.
  doc->setServerContext(serial + 1000); // not looked up again
  EXPECT_EQ(doc->serverContext(), result.ctx);
  EXPECT_TRUE(doc->layoutOK());
  EXPECT_EQ(log->calls[1], "mode 1");
  EXPECT_TRUE(doc->hasResult());
}

TEST_F(DocumentTest, BeepsWhenTheDelegateAsks) {
  env.beepAfterLayout = [] { return true; };
  open();
  doc->setServerContext(resultContext(true));
  EXPECT_EQ(log->count("beep"), 1);
}

TEST_F(DocumentTest, MessagesOfTheResultAreASnapshot) {
  open();
  result.ud->messages.report(2, 3, "syntax error");
  // The messages are published before the result is handed over, as the snapshot is taken from
  // what is published.
  result.ud->messages.publish();
  doc->setServerContext(resultContext(false));
  auto snapshot = doc->messages();
  ASSERT_EQ(snapshot->size(), 1u);
  // Clearing and reporting afterwards changes the context's list but not the document's snapshot.
  result.ud->messages.clear();
  result.ud->messages.report(1, 1, "later");
  EXPECT_EQ(doc->messages()->at(0).message, "syntax error");
}

// Two relayouts are asked for back to back with different flags. Each job must carry its own,
// which a single shared field could not ensure, as the second request might overwrite the first.
TEST_F(DocumentTest, RelayoutFlagTravelsWithTheJob) {
  open();
  doc->setServerContext(resultContext(true));
  int started = 0;
  PlexaNotificationCenter::defaultCenter().addObserver(
      this, PlexaRelayoutStartedNotification, doc.get(),
      [&](const PlexaNotification &) { ++started; });
  doc->PlexaRelayout(true);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(log->mode, 2);
  EXPECT_FALSE(doc->layoutOK());
  doc->PlexaRelayout(false);
  // The observer refers to the local counter, so it is removed before the test ends.
  PlexaNotificationCenter::defaultCenter().removeObserver(this);
  ASSERT_TRUE(spin_until([&] { return jobs->size() == 3; }));
  // A relayout works on the graph already loaded, so its job carries no bytes.
  EXPECT_EQ(jobs->at(1).bytes, nullptr);
  EXPECT_TRUE(jobs->at(1).relayoutAll);
  EXPECT_FALSE(jobs->at(2).relayoutAll);
  // The main thread never writes the context's field itself.
  EXPECT_EQ(result.ctx->relayout_all, 0);
}

TEST_F(DocumentTest, OpenSearchTextRunsOnceAfterTheFirstResult) {
  open("needle");
  doc->setServerContext(resultContext(false)); // even after a failure
  EXPECT_EQ(log->count("search needle"), 0);
  // The search is put off to a timer with no delay, so it runs on the next turn of the clock and
  // not inside setServerContext.
  clock.advance(0);
  EXPECT_EQ(log->count("search needle"), 1);
  // The text is used up by the first result; a second one must not search again.
  doc->setServerContext(resultContext(false));
  clock.advance(1);
  EXPECT_EQ(log->count("search needle"), 1);
}

TEST_F(DocumentTest, LaterSearchTextRunsAtOnceOrBeeps) {
  open();
  doc->setServerContext(resultContext(true));
  doc->showWindows("now");
  EXPECT_EQ(log->count("search now"), 1);
  // Puts the window in the failure mode by hand. A search then has no graph to work on and ends in
  // a beep.
  log->mode = 3;
  doc->showWindows("failed");
  EXPECT_EQ(log->count("search failed"), 0);
  EXPECT_EQ(log->count("beep"), 1);
}

TEST_F(DocumentTest, WorkerThatCannotBeMadeShowsTheFailure) {
  env.makeWorker = [] { return std::unique_ptr<PlexaDOServer>(new FailingServer()); };
  // Built by hand because open() waits for a recorded job, and this worker records none.
  doc = std::make_unique<PlexaDocument>(file, env);
  doc->makeWindowControllers();
  doc->showWindows();
  // The failure arrives through the main loop, not from showWindows itself.
  ASSERT_TRUE(spin_until([&] { return log->mode == 3; }));
  ASSERT_EQ(doc->messages()->size(), 1u);
  EXPECT_EQ(doc->messages()->at(0).message, "Cannot create a layout context for this document.");
  EXPECT_EQ(doc->messages()->at(0).level, 3);
  EXPECT_EQ(doc->serverContext(), nullptr);
  EXPECT_FALSE(doc->hasResult());
}

// Closes with a search text waiting and the overlay timer running, then sends every kind of late
// message. None may reach a window or be stored in the document.
TEST_F(DocumentTest, NothingReachesWindowsAfterClose) {
  open("pending");
  doc->setServerProgress(0, 15);
  doc->close();
  // Taken after close(), so that calls made by closing itself are not counted.
  const size_t calls = log->calls.size();
  doc->setServerProgress(30, 2);
  doc->setServerProgress(0, 16);
  doc->setServerContext(resultContext(true));
  doc->setSearchIndexes(PlexaSearchIndex::create());
  doc->PlexaRelayout(true);
  // Well past the overlay delay, so a timer that survived the close would show up here.
  clock.advance(5);
  EXPECT_EQ(log->calls.size(), calls);
  EXPECT_EQ(doc->serverContext(), nullptr);
  EXPECT_EQ(doc->getSearchIndexes(), nullptr);
  EXPECT_EQ(doc->datastream(), nullptr);
  EXPECT_FALSE(doc->hasResult());
}

TEST_F(DocumentTest, ClosedNotificationOnlyAfterAResult) {
  for (bool with_result : {false, true}) {
    SCOPED_TRACE(with_result);
    PlexaDocumentController controller;
    int closed = 0;
    PlexaNotificationCenter::defaultCenter().addObserver(
        this, PlexaDocumentClosedNotification, nullptr,
        [&](const PlexaNotification &) { ++closed; });
    // Drops the first round's job; otherwise open() would find two and wait in vain.
    jobs->jobs.clear();
    open();
    if (with_result)
      doc->setServerContext(resultContext(true));
    // The controller takes ownership and leaves doc empty, so the next round makes a new document.
    PlexaDocumentBase *d = controller.addDocument(std::move(doc));
    controller.closeDocument(d);
    PlexaNotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(closed, with_result ? 1 : 0);
  }
}

// The reference does not keep the document alive: it gives null once the owner lets go, which lets
// late callbacks check it first.
TEST_F(DocumentTest, WeakReferenceOutlivesTheDocument) {
  open();
  PlexaDocumentRef ref = doc->ref();
  EXPECT_EQ(ref.get(), doc.get());
  doc.reset();
  EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(DocumentTest, PrintOnlyWithAContext) {
  int printed = 0;
  env.printDocument = [&](PlexaDocument &) { ++printed; };
  open();
  // Before the first result there is no context to print, so the request is dropped without
  // calling the environment.
  doc->printDocument();
  EXPECT_EQ(printed, 0);
  doc->setServerContext(resultContext(true));
  doc->printDocument();
  EXPECT_EQ(printed, 1);
}

TEST_F(DocumentTest, NavigationHistoryAndIndexAreKept) {
  open();
  auto history = std::make_shared<int>(7);
  doc->setNavHistory(history);
  EXPECT_EQ(doc->getNavHistory(), history);
  std::shared_ptr<PlexaSearchIndex> index = PlexaSearchIndex::create();
  // Cleared so that the last check sees only what storing the index causes: a single toolbar
  // update.
  log->calls.clear();
  doc->setSearchIndexes(index);
  EXPECT_EQ(doc->getSearchIndexes(), index);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"toolbar"}));
}

} // namespace
