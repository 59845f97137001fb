// 3D-mouse input: a thread of its own reads the device's events, averages
// the axis values over windows of 0.02 s and hands each result, a record, to
// the main loop without waiting. The device is reached through libspnav (the
// client library of the spacenavd daemon), loaded at run time when it is
// installed: without it, or without the daemon, no thread runs and nothing
// else changes. What a record does to a window is the window's business.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One averaged window of the device: the monotonic time it began (seconds,
// g_get_monotonic_time / 1e6, or the time of a button change), six axis
// values (translation x, y, z, then the three rotations) and the buttons held.
struct Plexa3DxRecord {
  double timestamp = 0;
  int32_t axis[6] = {0, 0, 0, 0, 0, 0};
  int32_t buttons = 0;
};

// The averaging of the device's samples into records, as the thread does
// it (plain arithmetic, for tests).
class Plexa3DxAccumulator {
public:
  // An axis sample at `now`. A sample 0.02 s or more after the first of its
  // window closes the window (answering its record, when it has one) and is
  // itself dropped.
  std::optional<Plexa3DxRecord> axes(const int32_t values[6], double now);
  // A change of the buttons held: the open window first, then, when a button
  // is held, a record with the buttons and zero axes at once.
  std::vector<Plexa3DxRecord> buttons(int32_t word, double now);
  // Averages and empties the window: the record when an average lies
  // outside -4 to 4 or a button is held, else nothing.
  std::optional<Plexa3DxRecord> flush();
  // When the open window began (nothing when no sample is in it).
  std::optional<double> windowStart() const;

private:
  void reset();

  Plexa3DxRecord record_;
  int64_t sums_[6] = {0, 0, 0, 0, 0, 0};
  int count_ = 0;
};

// The device's events (libspnav's, or a test's).
class PlexaSpaceMouseDevice {
public:
  struct Event {
    enum Type { NoEvent, AxisMotion, ButtonChange } type = NoEvent;
    int32_t axis[6] = {0, 0, 0, 0, 0, 0}; // AxisMotion: the record's axes
    int button = 0;                       // ButtonChange: its number, and whether pressed
    bool press = false;
  };
  virtual ~PlexaSpaceMouseDevice() = default;
  // Connects to the device (false: no daemon or no device).
  virtual bool open() = 0;
  virtual void close() = 0;
  // Waits at most timeoutMs for the next event; false when none came.
  virtual bool next(Event &event, int timeoutMs) = 0;
};

// The device through the system's libspnav ("libspnav.so.0"), or nullptr
// when that library is not installed.
std::unique_ptr<PlexaSpaceMouseDevice> PlexaSpnavDevice();

// The 3D-mouse thread: class operations only, one thread at most.
class PlexaSpaceMouse {
public:
  // Runs on the main loop with each record.
  using Handler = std::function<void(const Plexa3DxRecord &)>;

  // Starts the thread on the device (nullptr: the system's libspnav); false
  // when there is no such library or the thread runs already. Without a
  // daemon the thread ends at once with one debug line.
  static bool start(Handler handler, std::unique_ptr<PlexaSpaceMouseDevice> device = nullptr);
  // Ends the thread and waits for it (within 0.1 s); records still queued
  // for the main loop are dropped. Nothing when none runs.
  static void stop();
  static bool running();
};
