// The 3D mouse: the averaging of the device's samples into records, and the
// thread that reads a device and hands the records to the main loop (here on
// a fake device: there is no daemon or device on a build machine).
#include <gtest/gtest.h>

#include <glib.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/space_mouse.h"

namespace {

const int32_t kAxes[6] = {100, -200, 30, 0, 0, 0};

TEST(SpaceMouse, SamplesWithinAWindowAreAveragedAndTheClosingSampleIsDropped) {
  Plexa3DxAccumulator a;
  const int32_t second[6] = {300, -100, -31, 0, 7, 0};
  EXPECT_FALSE(a.axes(kAxes, 0.0));
  EXPECT_FALSE(a.axes(second, 0.019));
  const int32_t closing[6] = {9999, 9999, 9999, 9999, 9999, 9999};
  const auto r = a.axes(closing, 0.02); // 0.02 s after the first: closes
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->timestamp, 0.0);
  // Integer averages toward zero; from -4 to 4 they are rest: (30 - 31) / 2 = 0, 7 / 2 = 3.
  const int32_t want[6] = {200, -150, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(r->axis[i], want[i]) << i;
  EXPECT_EQ(r->buttons, 0);
  // The closing sample is in no window: the next sample opens one.
  EXPECT_FALSE(a.windowStart());
  EXPECT_FALSE(a.axes(kAxes, 0.5));
  EXPECT_EQ(a.windowStart(), 0.5);
  // A time that is not a number closes the window too.
  EXPECT_TRUE(a.axes(kAxes, NAN));
}

TEST(SpaceMouse, AWindowAtRestHandsNothingOver) {
  Plexa3DxAccumulator a;
  const int32_t nine[6] = {9, -9, 4, -4, 0, 1};
  const int32_t zero[6] = {0, 0, 0, 0, 0, 0};
  a.axes(nine, 1.0);
  a.axes(zero, 1.01); // averages 4, -4, 2, -2, 0, 0
  EXPECT_FALSE(a.axes(zero, 1.03));
  EXPECT_FALSE(a.flush());
}

TEST(SpaceMouse, AButtonPressIsHandedOverAtOnceAndItsReleaseIsNot) {
  Plexa3DxAccumulator a;
  a.axes(kAxes, 2.0);
  // The open window first, then the buttons with zero axes.
  std::vector<Plexa3DxRecord> r = a.buttons(0x4, 2.005);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].axis[0], 100);
  EXPECT_EQ(r[0].buttons, 0);
  EXPECT_DOUBLE_EQ(r[1].timestamp, 2.005);
  EXPECT_EQ(r[1].buttons, 0x4);
  for (int32_t v : r[1].axis)
    EXPECT_EQ(v, 0);
  EXPECT_TRUE(a.buttons(0, 2.1).empty());
}

// A device whose events the test writes.
struct FakeDevice : PlexaSpaceMouseDevice {
  struct Shared {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Event> events;
    bool opens = true;
    bool closed = false;
    int taken = 0;
  };
  explicit FakeDevice(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
  bool open() override {
    std::lock_guard<std::mutex> l(shared->lock);
    return shared->opens;
  }
  void close() override {
    std::lock_guard<std::mutex> l(shared->lock);
    shared->closed = true;
  }
  bool next(Event &e, int timeoutMs) override {
    std::unique_lock<std::mutex> l(shared->lock);
    if (!shared->wake.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return !shared->events.empty(); }))
      return false;
    e = shared->events.front();
    shared->events.pop_front();
    ++shared->taken;
    return true;
  }
  std::shared_ptr<Shared> shared;
};

struct SpaceMouseThread : ::testing::Test {
  void TearDown() override { PlexaSpaceMouse::stop(); }

  bool startFake(bool opens = true) {
    {
      std::lock_guard<std::mutex> l(shared->lock);
      shared->opens = opens;
    }
    return PlexaSpaceMouse::start(
        [this](const Plexa3DxRecord &r) {
          // Always on the main loop's thread.
          EXPECT_EQ(std::this_thread::get_id(), mainThread);
          received.push_back(r);
        },
        std::make_unique<FakeDevice>(shared));
  }
  void push(const PlexaSpaceMouseDevice::Event &e) {
    {
      std::lock_guard<std::mutex> l(shared->lock);
      shared->events.push_back(e);
    }
    shared->wake.notify_all();
  }
  static PlexaSpaceMouseDevice::Event motion(int32_t x) {
    PlexaSpaceMouseDevice::Event e;
    e.type = PlexaSpaceMouseDevice::Event::AxisMotion;
    e.axis[0] = x;
    return e;
  }
  static PlexaSpaceMouseDevice::Event button(int number, bool press) {
    PlexaSpaceMouseDevice::Event e;
    e.type = PlexaSpaceMouseDevice::Event::ButtonChange;
    e.button = number;
    e.press = press;
    return e;
  }
  template <class P> bool runUntil(P done) {
    const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < end) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return done();
  }
  int taken() {
    std::lock_guard<std::mutex> l(shared->lock);
    return shared->taken;
  }

  std::shared_ptr<FakeDevice::Shared> shared = std::make_shared<FakeDevice::Shared>();
  std::vector<Plexa3DxRecord> received;
  std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(SpaceMouseThread, RecordsReachTheMainLoopAndASecondStartIsRefused) {
  ASSERT_TRUE(startFake());
  EXPECT_TRUE(PlexaSpaceMouse::running());
  EXPECT_FALSE(startFake());

  // Two samples: their window is handed over when its time is up, although
  // the device reports nothing more.
  const double before = double(g_get_monotonic_time()) / 1e6;
  push(motion(300));
  push(motion(100));
  ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].axis[0], 200);
  EXPECT_GE(received[0].timestamp, before);
  EXPECT_LE(received[0].timestamp, double(g_get_monotonic_time()) / 1e6);

  // A button: the held buttons at once; releasing it hands nothing over.
  push(button(1, true));
  ASSERT_TRUE(runUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1].buttons, 0x2);
  push(button(1, false));
  ASSERT_TRUE(runUntil([&] { return taken() == 4; }));
  g_usleep(50000);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(received.size(), 2u);

  PlexaSpaceMouse::stop();
  EXPECT_FALSE(PlexaSpaceMouse::running());
  std::lock_guard<std::mutex> l(shared->lock);
  EXPECT_TRUE(shared->closed);
}

TEST_F(SpaceMouseThread, RecordsQueuedWhenItStopsAreDropped) {
  ASSERT_TRUE(startFake());
  push(button(0, true));
  // Wait without running the main loop, which would hand the record over.
  const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (taken() < 1 && g_get_monotonic_time() < end)
    g_usleep(1000);
  ASSERT_EQ(taken(), 1);
  g_usleep(20000); // the record is queued, the main loop has not run
  PlexaSpaceMouse::stop();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(received.empty());
  // It can be started again.
  EXPECT_TRUE(startFake());
}

TEST_F(SpaceMouseThread, WithoutADaemonOrALibraryNothingHappens) {
  // No daemon: the thread ends at once, and stop returns at once.
  ASSERT_TRUE(startFake(false));
  push(button(0, true));
  g_usleep(50000);
  const gint64 t0 = g_get_monotonic_time();
  PlexaSpaceMouse::stop();
  EXPECT_LT(g_get_monotonic_time() - t0, 50000);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(taken(), 0);
  // No library (as on a machine without libspnav): no thread.
  if (!PlexaSpnavDevice()) {
    EXPECT_FALSE(PlexaSpaceMouse::start([](const Plexa3DxRecord &) {}));
    EXPECT_FALSE(PlexaSpaceMouse::running());
  }
}

} // namespace
