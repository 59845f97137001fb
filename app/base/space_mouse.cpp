#include "base/space_mouse.h"

#include <dlfcn.h>
#include <glib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

// --- Averaging ---------------------------------------------------------------

namespace {

// The length of one averaging window, in seconds.
constexpr double kWindow = 0.02;
// Averages of this magnitude or less count as rest.
constexpr int32_t kRest = 4;

} // namespace

void Plexa3DxAccumulator::reset() {
  record_ = Plexa3DxRecord{};
  for (int64_t &s : sums_)
    s = 0;
  count_ = 0;
}

std::optional<Plexa3DxRecord> Plexa3DxAccumulator::flush() {
  bool significant = false;
  if (count_ > 0)
    for (int i = 0; i < 6; ++i) {
      const int64_t average = sums_[i] / count_; // truncates toward zero
      record_.axis[i] = std::llabs(average) <= kRest ? 0 : int32_t(average);
      significant = significant || record_.axis[i] != 0;
    }
  std::optional<Plexa3DxRecord> out;
  if (record_.buttons != 0 || significant)
    out = record_;
  reset();
  return out;
}

std::optional<double> Plexa3DxAccumulator::windowStart() const {
  return count_ > 0 ? std::optional<double>(record_.timestamp) : std::nullopt;
}

std::optional<Plexa3DxRecord> Plexa3DxAccumulator::axes(const int32_t values[6], double now) {
  if (count_ > 0) {
    const double age = now - record_.timestamp;
    if (std::isnan(age) || age >= kWindow)
      return flush();
  }
  if (count_ == 0)
    record_.timestamp = now;
  for (int i = 0; i < 6; ++i)
    sums_[i] += values[i];
  ++count_;
  return std::nullopt;
}

std::vector<Plexa3DxRecord> Plexa3DxAccumulator::buttons(int32_t word, double now) {
  std::vector<Plexa3DxRecord> out;
  if (auto r = flush())
    out.push_back(*r);
  record_.timestamp = now;
  record_.buttons = word;
  if (auto r = flush())
    out.push_back(*r);
  return out;
}

// --- libspnav ------------------------------------------------------------------

namespace {

// The few calls of libspnav's C API used here, and its event (a union led
// by the type; room is left for the larger members of newer versions).
enum { kSpnavMotion = 1, kSpnavButton = 2 };
struct spnav_motion {
  int type;
  int x, y, z;
  int rx, ry, rz;
  unsigned int period;
  int *data;
};
struct spnav_button {
  int type;
  int press;
  int bnum;
};
union spnav_event {
  int type;
  spnav_motion motion;
  spnav_button button;
  char room[256];
};

class SpnavDevice : public PlexaSpaceMouseDevice {
public:
  explicit SpnavDevice(void *library) : library_(library) {
    open_ = reinterpret_cast<int (*)()>(dlsym(library, "spnav_open"));
    close_ = reinterpret_cast<int (*)()>(dlsym(library, "spnav_close"));
    fd_ = reinterpret_cast<int (*)()>(dlsym(library, "spnav_fd"));
    poll_ = reinterpret_cast<int (*)(spnav_event *)>(dlsym(library, "spnav_poll_event"));
  }
  ~SpnavDevice() override {
    close();
    dlclose(library_);
  }
  bool complete() const { return open_ && close_ && fd_ && poll_; }

  bool open() override {
    opened_ = open_() != -1;
    return opened_;
  }
  void close() override {
    if (opened_)
      close_();
    opened_ = false;
  }
  bool next(Event &event, int timeoutMs) override {
    spnav_event e{};
    int type = poll_(&e);
    if (type == 0) {
      pollfd p{fd_(), POLLIN, 0};
      if (p.fd < 0 || ::poll(&p, 1, timeoutMs) <= 0)
        return false;
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // The daemon went away: wait as asked rather than spin.
        g_usleep(gulong(timeoutMs) * 1000);
        return false;
      }
      type = poll_(&e);
    }
    if (type == kSpnavMotion) {
      // The daemon's frame: x right, y up, z toward the user. The record's:
      // axis 0 right, axis 1 toward the user (down the screen), axis 2 up
      // (pulling the cap zooms out), then the rotations in the same order.
      event.type = Event::AxisMotion;
      const int32_t axes[6] = {e.motion.x, e.motion.z, e.motion.y, e.motion.rx, e.motion.rz, e.motion.ry};
      for (int i = 0; i < 6; ++i)
        event.axis[i] = axes[i];
      return true;
    }
    if (type == kSpnavButton) {
      event.type = Event::ButtonChange;
      event.button = e.button.bnum;
      event.press = e.button.press != 0;
      return true;
    }
    return false; // other kinds of event are not used
  }

private:
  void *library_;
  int (*open_)() = nullptr;
  int (*close_)() = nullptr;
  int (*fd_)() = nullptr;
  int (*poll_)(spnav_event *) = nullptr;
  bool opened_ = false;
};

} // namespace

std::unique_ptr<PlexaSpaceMouseDevice> PlexaSpnavDevice() {
  void *library = dlopen("libspnav.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library)
    return nullptr;
  auto device = std::make_unique<SpnavDevice>(library);
  if (!device->complete())
    return nullptr;
  return device;
}

// --- The thread ------------------------------------------------------------------

namespace {

// What the queued records reach; touched on the main thread only.
struct Sink {
  PlexaSpaceMouse::Handler handler;
};

struct Queued {
  std::shared_ptr<Sink> sink;
  Plexa3DxRecord record;
};

std::mutex g_lock; // start and stop
std::thread g_thread;
std::atomic<bool> g_running{false};
std::shared_ptr<Sink> g_sink;

double monotonic_seconds() { return double(g_get_monotonic_time()) / 1e6; }

// Hands a copy of the record to the main loop without waiting.
void post(const std::shared_ptr<Sink> &sink, const Plexa3DxRecord &record) {
  GSource *source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      +[](gpointer data) -> gboolean {
        auto *q = static_cast<Queued *>(data);
        if (q->sink->handler)
          q->sink->handler(q->record);
        return G_SOURCE_REMOVE;
      },
      new Queued{sink, record}, +[](gpointer data) { delete static_cast<Queued *>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void run(std::unique_ptr<PlexaSpaceMouseDevice> device, std::shared_ptr<Sink> sink) {
  if (!device->open()) {
    g_debug("3D mouse: no device daemon to connect to");
    return;
  }
  Plexa3DxAccumulator accumulator;
  int32_t held = 0;
  while (g_running.load()) {
    // An open window is handed over when its time is up, even when the
    // device reports nothing more (it reports changes only).
    const std::optional<double> start = accumulator.windowStart();
    const int timeout =
        start ? std::clamp(int(std::ceil((*start + kWindow - monotonic_seconds()) * 1000)), 1, 100) : 100;
    PlexaSpaceMouseDevice::Event e;
    if (!device->next(e, timeout)) {
      if (start && monotonic_seconds() - *start >= kWindow)
        if (auto r = accumulator.flush())
          post(sink, *r);
      continue;
    }
    const double now = monotonic_seconds();
    if (e.type == PlexaSpaceMouseDevice::Event::AxisMotion) {
      // A sample that closes a window is dropped; the next opens one.
      if (auto r = accumulator.axes(e.axis, now))
        post(sink, *r);
    } else if (e.type == PlexaSpaceMouseDevice::Event::ButtonChange && e.button >= 0 && e.button < 32) {
      const int32_t bit = int32_t(1u << e.button);
      held = e.press ? (held | bit) : (held & ~bit);
      for (const Plexa3DxRecord &r : accumulator.buttons(held, now))
        post(sink, r);
    }
  }
  device->close();
}

} // namespace

bool PlexaSpaceMouse::start(Handler handler, std::unique_ptr<PlexaSpaceMouseDevice> device) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_thread.joinable())
    return false;
  if (!device)
    device = PlexaSpnavDevice();
  if (!device) {
    g_debug("3D mouse: libspnav is not installed");
    return false;
  }
  g_sink = std::make_shared<Sink>();
  g_sink->handler = std::move(handler);
  g_running.store(true);
  g_thread = std::thread(run, std::move(device), g_sink);
  return true;
}

void PlexaSpaceMouse::stop() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_thread.joinable())
    return;
  g_running.store(false);
  g_thread.join();
  // Records still queued find no handler.
  g_sink->handler = nullptr;
  g_sink.reset();
}

bool PlexaSpaceMouse::running() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_thread.joinable();
}
