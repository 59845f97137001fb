#include "base/do_server.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The answer slot of one synchronous call from a server.
struct Reply {
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  bool ok = false;

  void finish(bool answered) {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    ok = answered;
    cv.notify_all();
  }
};

struct Message {
  std::function<void(PlexaDOControllerMethods &)> fn; // empty for the end-of-thread notice
  std::shared_ptr<Reply> reply;                      // set for synchronous calls
  bool ended = false;
};

std::atomic<int> g_running_threads{0};

} // namespace

struct PlexaDOChannel : std::enable_shared_from_this<PlexaDOChannel> {
  // Requests to the server, carried out on its thread.
  std::mutex server_lock;
  std::condition_variable server_cv;
  std::deque<std::function<void(PlexaDOServer &)>> requests;
  bool terminated = false; // under server_lock
  std::atomic<bool> terminated_flag{false};

  // Messages to the controller, carried out on the main thread.
  std::mutex controller_lock;
  std::deque<Message> to_controller;
  bool valid = true;      // under controller_lock
  bool in_ready = false;  // under controller_lock: listed in the wake-up queue
  bool has_server = false; // under controller_lock

  // Main thread only.
  PlexaDOControllerMethods *controller = nullptr;
  std::function<void()> ended_handler;
  std::thread thread;

  // End of the server's thread.
  std::mutex end_lock;
  std::condition_variable end_cv;
  bool ended = false;

  // Queues a message for the main thread; false when the controller let go.
  bool post(Message message);
  void drain();
  void fail_all();
  void terminate();
};

namespace {

// The channels with messages waiting, and whether a wake-up of the default
// main context is pending. One wake-up drains every listed channel.
struct WakeQueue {
  std::mutex lock;
  std::vector<std::shared_ptr<PlexaDOChannel>> ready;
  bool pending = false;
};

WakeQueue &wake_queue() {
  static WakeQueue *q = new WakeQueue; // used by server threads until the process ends
  return *q;
}

void drain_ready() {
  std::vector<std::shared_ptr<PlexaDOChannel>> ready;
  {
    WakeQueue &q = wake_queue();
    std::lock_guard<std::mutex> guard(q.lock);
    ready.swap(q.ready);
    q.pending = false;
  }
  for (auto &channel : ready)
    channel->drain();
}

// The main loop is woken through an eventfd of our own that a source on the
// default main context watches: a server thread only writes to the fd and
// never calls into GLib, whose locks ThreadSanitizer cannot see.
int g_wake_fd = -1;

gboolean on_wake(gint fd, GIOCondition, gpointer) {
  uint64_t count = 0;
  while (read(fd, &count, sizeof count) > 0) {
  }
  drain_ready();
  return G_SOURCE_CONTINUE;
}

// Main thread, before the first server thread starts.
void ensure_wake_source() {
  if (g_wake_fd >= 0)
    return;
  g_wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (g_wake_fd < 0)
    g_error("plexa: cannot make the thread servers' wake-up descriptor");
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, g_wake_fd, G_IO_IN, on_wake, nullptr, nullptr);
}

void list_ready(const std::shared_ptr<PlexaDOChannel> &channel) {
  WakeQueue &q = wake_queue();
  std::lock_guard<std::mutex> guard(q.lock);
  q.ready.push_back(channel);
  if (!q.pending) {
    q.pending = true;
    uint64_t one = 1;
    ssize_t written = write(g_wake_fd, &one, sizeof one);
    (void)written; // a full counter already wakes the loop
  }
}

} // namespace

bool PlexaDOChannel::post(Message message) {
  bool need_wake = false;
  {
    std::lock_guard<std::mutex> guard(controller_lock);
    if (!valid)
      return false;
    to_controller.push_back(std::move(message));
    if (!in_ready) {
      in_ready = true;
      need_wake = true;
    }
  }
  if (need_wake) {
    // The wake-up queue keeps the channel alive until it is drained.
    list_ready(shared_from_this());
  }
  return true;
}

void PlexaDOChannel::drain() {
  {
    std::lock_guard<std::mutex> guard(controller_lock);
    in_ready = false;
  }
  for (;;) {
    Message message;
    {
      std::lock_guard<std::mutex> guard(controller_lock);
      if (!valid || to_controller.empty())
        return;
      message = std::move(to_controller.front());
      to_controller.pop_front();
    }
    if (message.ended) {
      std::function<void()> handler = std::move(ended_handler);
      if (handler)
        handler();
      continue;
    }
    if (message.fn)
      message.fn(*controller);
    if (message.reply)
      message.reply->finish(true);
  }
}

void PlexaDOChannel::fail_all() {
  std::deque<Message> dropped;
  {
    std::lock_guard<std::mutex> guard(controller_lock);
    valid = false;
    dropped.swap(to_controller);
  }
  for (Message &m : dropped)
    if (m.reply)
      m.reply->finish(false);
}

void PlexaDOChannel::terminate() {
  std::deque<std::function<void(PlexaDOServer &)>> dropped;
  {
    std::lock_guard<std::mutex> guard(server_lock);
    terminated = true;
    terminated_flag.store(true);
    dropped.swap(requests);
    server_cv.notify_all();
  }
}

struct PlexaDOThreadBody {
  static void run(std::shared_ptr<PlexaDOChannel> channel, int tag, PlexaDOServer::Factory make) {
    std::unique_ptr<PlexaDOServer> server = make ? make() : nullptr;
    PlexaDOControllerProxy parent;
    parent.channel_ = channel;
    if (server) {
      server->channel_ = channel;
      if (!server->initForParent(parent, tag))
        server.reset(); // freed here, on its own thread
    }

    PlexaDOServerProxy proxy;
    if (server)
      proxy.channel_ = channel;
    bool announced = parent.call([channel, proxy, tag](PlexaDOControllerMethods &c) {
      {
        std::lock_guard<std::mutex> guard(channel->controller_lock);
        channel->has_server = static_cast<bool>(proxy);
      }
      c.setServer(proxy, tag);
    });
    proxy = PlexaDOServerProxy{};

    if (server && announced) {
      for (;;) {
        std::function<void(PlexaDOServer &)> request;
        {
          std::unique_lock<std::mutex> lock(channel->server_lock);
          channel->server_cv.wait(lock, [&] { return channel->terminated || !channel->requests.empty(); });
          if (channel->terminated)
            break;
          request = std::move(channel->requests.front());
          channel->requests.pop_front();
        }
        request(*server);
      }
    }
    server.reset();
    channel->terminate(); // later requests reach nobody

    Message ended;
    ended.ended = true;
    channel->post(std::move(ended));
    {
      std::lock_guard<std::mutex> guard(channel->end_lock);
      channel->ended = true;
      channel->end_cv.notify_all();
    }
    g_running_threads.fetch_sub(1);
  }
};

// PlexaDOServerProxy

void PlexaDOServerProxy::start(std::any arg) const {
  send([arg = std::move(arg)](PlexaDOServer &s) { s.work(arg); });
}

void PlexaDOServerProxy::send(std::function<void(PlexaDOServer &)> message) const {
  if (!channel_)
    return;
  std::lock_guard<std::mutex> guard(channel_->server_lock);
  if (channel_->terminated)
    return;
  channel_->requests.push_back(std::move(message));
  channel_->server_cv.notify_all();
}

void PlexaDOServerProxy::terminate() const {
  if (channel_)
    channel_->terminate();
}

// PlexaDOControllerProxy

void PlexaDOControllerProxy::setServerProgress(int progress, int step) const {
  post([progress, step](PlexaDOControllerMethods &c) { c.setServerProgress(progress, step); });
}

void PlexaDOControllerProxy::post(std::function<void(PlexaDOControllerMethods &)> fn) const {
  if (!channel_)
    return;
  Message m;
  m.fn = std::move(fn);
  channel_->post(std::move(m));
}

bool PlexaDOControllerProxy::call(std::function<void(PlexaDOControllerMethods &)> fn) const {
  if (!channel_)
    return false;
  auto reply = std::make_shared<Reply>();
  Message m;
  m.fn = std::move(fn);
  m.reply = reply;
  if (!channel_->post(std::move(m)))
    return false;
  std::unique_lock<std::mutex> lock(reply->lock);
  reply->cv.wait(lock, [&] { return reply->done; });
  return reply->ok;
}

// PlexaDOConnection

PlexaDOConnection::PlexaDOConnection(std::shared_ptr<PlexaDOChannel> channel) : channel_(std::move(channel)) {}

PlexaDOConnection::~PlexaDOConnection() {
  invalidate();
  if (channel_->thread.joinable()) {
    if (threadHasEnded())
      channel_->thread.join();
    else
      channel_->thread.detach(); // it frees the server and ends on its own
  }
}

void PlexaDOConnection::invalidate() {
  // Nobody can reach the server any more, so it stops too.
  channel_->terminate();
  channel_->fail_all();
  channel_->ended_handler = nullptr;
}

bool PlexaDOConnection::isValid() const {
  std::lock_guard<std::mutex> guard(channel_->controller_lock);
  return channel_->valid;
}

void PlexaDOConnection::setEndedHandler(std::function<void()> handler) {
  channel_->ended_handler = std::move(handler);
}

bool PlexaDOConnection::threadHasEnded() const {
  std::lock_guard<std::mutex> guard(channel_->end_lock);
  return channel_->ended;
}

bool PlexaDOConnection::waitForThreadEnd(double timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  for (;;) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::unique_lock<std::mutex> lock(channel_->end_lock);
    if (channel_->ended)
      break;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    channel_->end_cv.wait_for(lock, std::chrono::milliseconds(2));
  }
  if (channel_->thread.joinable())
    channel_->thread.join();
  // The end-of-thread notice and anything sent just before it.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return true;
}

PlexaDOServerProxy PlexaDOConnection::server() const {
  PlexaDOServerProxy proxy;
  std::lock_guard<std::mutex> guard(channel_->controller_lock);
  if (channel_->has_server && channel_->valid)
    proxy.channel_ = channel_;
  return proxy;
}

// PlexaDOServer

std::unique_ptr<PlexaDOConnection> PlexaDOServer::startServerThread(int tag, PlexaDOControllerMethods &controller,
                                                                     Factory make) {
  ensure_wake_source();
  auto channel = std::make_shared<PlexaDOChannel>();
  channel->controller = &controller;
  std::unique_ptr<PlexaDOConnection> connection(new PlexaDOConnection(channel));
  g_running_threads.fetch_add(1);
  channel->thread = std::thread(&PlexaDOThreadBody::run, channel, tag, std::move(make));
  return connection;
}

bool PlexaDOServer::initForParent(PlexaDOControllerProxy parent, int tag) {
  m_parent = std::move(parent);
  m_serverTag = tag;
  return true;
}

void PlexaDOServer::work(std::any) {}

bool PlexaDOServer::isTerminated() const { return channel_ && channel_->terminated_flag.load(); }

int PlexaDOServer::runningServerThreads() { return g_running_threads.load(); }
