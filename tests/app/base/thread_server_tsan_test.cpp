// Thread servers on a plain GLib main loop: request order, terminate without
// waiting, failing initialisers, set-up messages and shared handles.
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/do_server.h"

namespace {

// Runs the default main context until pred holds (or about 20 s passed).
template <class P> bool spin_until(P pred) {
  gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!pred()) {
    if (g_get_monotonic_time() > deadline)
      return false;
    // The iteration must not block: many predicates read atomics that the server thread changes
    // without waking the main context, so they are polled about every 200 microseconds.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(200);
  }
  return true;
}

// A gate that a job waits at until the test opens it.
class Gate {
public:
  void open() {
    std::lock_guard<std::mutex> g(m_);
    open_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> l(m_);
    // The flag makes the gate one-way: a job that arrives after open() passes at once, and a
    // spurious wake-up goes back to waiting.
    cv_.wait(l, [&] { return open_; });
  }

private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// The job counters and flags are written on the server thread and read by the test, hence the
// atomics. syncAnswer starts as true so that the expected false can only come from the job.
struct Shared {
  Gate gate;
  std::atomic<int> running{0};
  std::atomic<int> maxRunning{0};
  std::atomic<int> jobsBegun{0};
  std::atomic<int> jobsEnded{0};
  std::atomic<bool> destroyed{false};
  std::atomic<bool> syncAnswer{true};
  std::atomic<bool> syncDone{false};
};
// The server object is created by its own thread and gets only a parent and a tag, so it finds the
// running test's counters here. It must stay set until that thread has ended, because even the
// destructor writes through it.
Shared *g_shared = nullptr;

struct Result {
  int value;
};

// Its members are plain, without a lock: calls from the server thread are carried out on the main
// loop's thread, which is also the one that reads them in the tests.
class Controller : public PlexaDOControllerMethods {
public:
  void setServer(PlexaDOServerProxy s, int tag) override {
    server = s;
    // Set for a missing server too, so that startServer stops waiting when the initialiser failed.
    gotServer = true;
    events.push_back(s ? "server " + std::to_string(tag) : "no server");
    if (onServer)
      onServer(s);
  }
  void setServerProgress(int progress, int step) override {
    events.push_back("progress " + std::to_string(progress) + " " + std::to_string(step));
  }
  void result(const std::string &what) { events.push_back("result " + what); }

  PlexaDOServerProxy server;
  bool gotServer = false;
  std::vector<std::string> events;
  std::function<void(PlexaDOServerProxy)> onServer;
  std::shared_ptr<Result> handedBack;
};

// Each job: an std::function the test gives as argument, or the default
// behaviour when the argument holds something else.
using Job = std::function<void(class TestServer &)>;

class TestServer : public PlexaDOServer {
public:
  ~TestServer() override { g_shared->destroyed = true; }
  bool initForParent(PlexaDOControllerProxy parent, int tag) override {
    // The base comes first because parent is moved into it; from here on the controller is reached
    // through m_parent.
    if (!PlexaDOServer::initForParent(std::move(parent), tag))
      return false;
    return tag >= 0; // a negative tag stands for an initialiser that fails
  }
  void work(std::any arg) override {
    int now = ++g_shared->running;
    int seen = g_shared->maxRunning;
    // Raises the maximum without a lock. A failed exchange reloads seen, and the loop ends as soon
    // as the stored maximum is at least now, so a higher value from another thread is never
    // overwritten.
    while (now > seen && !g_shared->maxRunning.compare_exchange_weak(seen, now)) {
    }
    ++g_shared->jobsBegun;
    // The pointer form of any_cast gives null for another type or an empty any instead of
    // throwing, which selects the default report.
    if (const Job *job = std::any_cast<Job>(&arg))
      (*job)(*this);
    else
      report("arg " + describe(arg));
    --g_shared->running;
    // Counted last, so a test that sees this number knows the job has made its reports and no
    // longer counts as running.
    ++g_shared->jobsEnded;
  }
  std::string describe(const std::any &arg) {
    if (!arg.has_value())
      return "nil";
    if (auto *n = std::any_cast<int>(&arg))
      return std::to_string(*n);
    return "other";
  }
  void report(const std::string &what) {
    // The text is captured by value because the closure runs on another thread. callAs waits for
    // the controller and tells whether there was one; that answer is not needed here.
    m_parent.callAs<Controller>([what](Controller &c) { c.result(what); });
  }
  const PlexaDOControllerProxy &parent() const { return m_parent; }

  // Both fields are written by set-up messages and read by jobs, all on the server thread, so they
  // need no lock.
  int setupValue = 0;
  std::shared_ptr<Result> handle;
};

class ThreadServer : public ::testing::Test {
protected:
  void SetUp() override { g_shared = &shared; }
  void TearDown() override {
    if (connection) {
      // Letting go of the connection comes first, then the wait, and only then is g_shared
      // cleared. A test whose job waits at the gate has to open it before this point, or the
      // thread cannot end.
      connection->invalidate();
      EXPECT_TRUE(connection->waitForThreadEnd());
    }
    g_shared = nullptr;
  }
  void startServer(int tag = 3) {
    connection = PlexaDOServer::startServerThreadWithTag<TestServer>(tag, controller);
    ASSERT_TRUE(spin_until([&] { return controller.gotServer; }));
  }

  Shared shared;
  Controller controller;
  // Declared last and therefore destroyed first, while the controller and the counters still
  // exist.
  std::unique_ptr<PlexaDOConnection> connection;
};

TEST_F(ThreadServer, StartReturnsBeforeWorkAndPassesTheSameArgument) {
  auto payload = std::make_shared<Result>(Result{7});
  std::shared_ptr<Result> received;
  controller.onServer = [&](PlexaDOServerProxy s) {
    // The payload travels inside the job and comes back through a controller call, so comparing
    // the two pointers shows that the object itself was passed and not a copy of it.
    s.start(Job([&received, payload](TestServer &server) {
      g_shared->gate.wait();
      server.parent().callAs<Controller>([&received, payload](Controller &) { received = payload; });
    }));
    // work has not begun: it waits for the gate, which only the test opens,
    // and start came back here first.
    EXPECT_EQ(g_shared->jobsEnded.load(), 0);
    s.start(std::any{}); // nil
    s.start(std::any{42});
  };
  startServer();
  EXPECT_EQ(controller.events.front(), "server 3");
  shared.gate.open();
  // Three events for three jobs: "server 3" and the two default reports. The gated job only sets
  // received and adds no event.
  ASSERT_TRUE(spin_until([&] { return shared.jobsEnded == 3 && controller.events.size() == 3; }));
  EXPECT_EQ(received.get(), payload.get());
  EXPECT_EQ(controller.events[1], "result arg nil");
  EXPECT_EQ(controller.events[2], "result arg 42");
}

TEST_F(ThreadServer, TerminateReturnsAtOnceAndTheRunningJobStillReportsInOrder) {
  std::atomic<bool> reported_first{false};
  controller.onServer = [&](PlexaDOServerProxy s) {
    s.start(Job([&](TestServer &server) {
      server.parent().setServerProgress(1, 15);
      reported_first = true;
      g_shared->gate.wait();
      // Terminated by now; the job goes on to its end.
      server.parent().setServerProgress(50, -1);
      server.parent().setServerProgress(100, -1);
      server.report(server.isTerminated() ? "terminated" : "running");
      server.parent().setServerProgress(0, 17);
    }));
  };
  startServer();
  ASSERT_TRUE(spin_until([&] { return reported_first.load(); }));

  int ticks = 0;
  // The ticks count turns of the main loop while the job is blocked, which shows that terminate()
  // leaves the loop free to serve other sources.
  guint timer = g_timeout_add(
      1, [](gpointer data) -> gboolean { ++*static_cast<int *>(data); return G_SOURCE_CONTINUE; }, &ticks);
  bool ended = false;
  connection->setEndedHandler([&] { ended = true; });
  controller.server.terminate(); // returns while the job still waits at the gate
  EXPECT_EQ(shared.jobsEnded.load(), 0);
  ASSERT_TRUE(spin_until([&] { return ticks >= 3; })); // the main loop keeps serving
  EXPECT_EQ(shared.jobsEnded.load(), 0);
  shared.gate.open();
  ASSERT_TRUE(spin_until([&] { return ended; }));
  // The timer holds the address of the local ticks, so it must be gone before the test returns.
  g_source_remove(timer);

  std::vector<std::string> expected = {"server 3",         "progress 1 15",     "progress 50 -1",
                                       "progress 100 -1", "result terminated", "progress 0 17"};
  EXPECT_EQ(controller.events, expected);
  EXPECT_TRUE(connection->waitForThreadEnd());
  EXPECT_TRUE(shared.destroyed.load());
}

TEST_F(ThreadServer, TwoStartsRunOneAfterTheOther) {
  controller.onServer = [&](PlexaDOServerProxy s) {
    for (const char *name : {"first", "second"})
      s.start(Job([name](TestServer &server) {
        // The pause keeps each job busy long enough for an overlapping second one to be seen,
        // which would raise maxRunning to 2.
        g_usleep(2000);
        server.report(name);
      }));
  };
  startServer();
  ASSERT_TRUE(spin_until([&] { return controller.events.size() == 3; }));
  EXPECT_EQ(controller.events[1], "result first");
  EXPECT_EQ(controller.events[2], "result second");
  EXPECT_EQ(shared.maxRunning.load(), 1);
}

TEST_F(ThreadServer, IdleServerWaitsUntilTerminatedAndIsFreedOnItsThread) {
  startServer();
  // Gives the new thread time to do something wrong; without a job it should neither begin work
  // nor end by itself.
  g_usleep(5000);
  EXPECT_EQ(shared.jobsBegun.load(), 0);
  EXPECT_FALSE(connection->threadHasEnded());
  controller.server.terminate();
  EXPECT_TRUE(connection->waitForThreadEnd());
  EXPECT_TRUE(shared.destroyed.load());
  EXPECT_EQ(shared.jobsBegun.load(), 0);
  controller.server.start(std::any{1}); // reaches nobody
  EXPECT_EQ(shared.jobsBegun.load(), 0);
}

TEST_F(ThreadServer, FailingInitialiserGivesNoServerNoJobAndAnEndedThread) {
  // The count is compared with its earlier value, not with zero, so the test does not depend on
  // threads that others left running.
  int before = PlexaDOServer::runningServerThreads();
  // The proxy is empty in this case; start() on it has to be harmless and begin no job.
  controller.onServer = [&](PlexaDOServerProxy s) { s.start(std::any{1}); };
  startServer(-1);
  EXPECT_EQ(controller.events, std::vector<std::string>{"no server"});
  EXPECT_FALSE(controller.server);
  EXPECT_TRUE(connection->waitForThreadEnd());
  EXPECT_TRUE(shared.destroyed.load());
  EXPECT_EQ(shared.jobsBegun.load(), 0);
  EXPECT_EQ(PlexaDOServer::runningServerThreads(), before);
}

TEST_F(ThreadServer, SetUpMessagesRunBeforeWork) {
  auto handle = std::make_shared<Result>(Result{11});
  controller.onServer = [&](PlexaDOServerProxy s) {
    // Messages and starts go through one queue in the order sent, so both fields are set by the
    // time the job reads them.
    s.sendTo<TestServer>([](TestServer &server) { server.setupValue = 5; });
    s.sendTo<TestServer>([handle](TestServer &server) { server.handle = handle; });
    s.start(Job([](TestServer &server) {
      std::shared_ptr<Result> back = server.handle;
      server.report("setup " + std::to_string(server.setupValue));
      server.parent().callAs<Controller>([back](Controller &c) { c.handedBack = back; });
    }));
  };
  startServer();
  // handedBack is assigned after the synchronous report, so once it is set, events[1] is sure to
  // exist.
  ASSERT_TRUE(spin_until([&] { return controller.handedBack != nullptr; }));
  EXPECT_EQ(controller.events[1], "result setup 5");
  // The handle round trip: the very object, at full width, comes back.
  EXPECT_EQ(controller.handedBack.get(), handle.get());
  EXPECT_EQ(controller.handedBack->value, 11);
}

TEST_F(ThreadServer, QueuedJobIsDroppedAtTerminate) {
  controller.onServer = [&](PlexaDOServerProxy s) {
    s.start(Job([](TestServer &server) {
      g_shared->gate.wait();
      server.report("first");
    }));
    s.start(Job([](TestServer &server) { server.report("second"); }));
  };
  startServer();
  // terminate() must come while the first job runs and the second is still queued; any earlier and
  // the first might be dropped as well.
  ASSERT_TRUE(spin_until([&] { return shared.jobsBegun == 1; }));
  controller.server.terminate();
  shared.gate.open();
  // No spin_until runs after the gate opens, so the wait itself has to let the first job's
  // synchronous report through; otherwise each thread would wait for the other.
  EXPECT_TRUE(connection->waitForThreadEnd());
  EXPECT_EQ(shared.jobsBegun.load(), 1);
  EXPECT_EQ(controller.events.back(), "result first");
}

TEST_F(ThreadServer, SynchronousCallAfterTheControllerLetGoAnswersNoController) {
  controller.onServer = [&](PlexaDOServerProxy s) {
    s.start(Job([](TestServer &server) {
      g_shared->gate.wait();
      bool answered = server.parent().callAs<Controller>([](Controller &c) { c.result("late"); });
      g_shared->syncAnswer = answered;
      g_shared->syncDone = true;
    }));
  };
  startServer();
  ASSERT_TRUE(spin_until([&] { return shared.jobsBegun == 1; }));
  // The controller is released while the job still waits at the gate, so the job's call is sure to
  // come afterwards: it must answer false and leave "late" out of the events.
  connection->invalidate();
  shared.gate.open();
  // No main-loop turn is needed for the answer.
  while (!shared.syncDone)
    g_usleep(200);
  EXPECT_FALSE(shared.syncAnswer.load());
  EXPECT_TRUE(connection->waitForThreadEnd());
  EXPECT_EQ(controller.events, std::vector<std::string>{"server 3"});
}

TEST_F(ThreadServer, ProgressReportsArriveBeforeALaterSynchronousCall) {
  controller.onServer = [&](PlexaDOServerProxy s) {
    s.start(Job([](TestServer &server) {
      for (int i = 0; i < 200; ++i)
        server.parent().setServerProgress(i, -1);
      server.report("done");
    }));
  };
  startServer();
  // 202 is "server 3", 200 progress reports and "done". Progress i therefore sits at index 1 + i,
  // and "done" at 201 shows that the synchronous call did not overtake the reports sent before it.
  ASSERT_TRUE(spin_until([&] { return controller.events.size() == 202; }));
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(controller.events[1 + i], "progress " + std::to_string(i) + " -1");
  EXPECT_EQ(controller.events.back(), "result done");
}

} // namespace
