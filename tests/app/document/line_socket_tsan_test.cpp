// The line socket against peers on 127.0.0.1: the wrapper lives on a thread
// with its own main context, as on a server thread; the peers are plain
// blocking sockets of the test thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/line_socket.h"
#include "document/socket_worker.h"

namespace {

using namespace std::chrono_literals;

// A thread serving its own main context.
class socket_thread {
 public:
  socket_thread() {
    // The context and loop must exist before the thread starts, because its function uses them at
    // once.
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] {
      // Makes this the default context for the thread itself, so that sources created on it by
      // default are served by this loop and not by the global one.
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~socket_thread() {
    // Quitting through run() guarantees that the loop is already running. A quit before
    // g_main_loop_run would be forgotten, and the join would wait for ever.
    run([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Runs fn on the thread, between its events, and answers its result. The
  // task crosses in a locked queue of the test's own; GLib only wakes the
  // thread.
  template <class F> auto run(F fn) -> decltype(fn()) {
    // The task stays on the caller's stack and the queue holds just a reference to it; waiting for
    // the result below keeps the caller here until the task has run. Calling run() from the socket
    // thread itself would block for good, since that thread could not reach its own queue.
    std::packaged_task<decltype(fn())()> task(std::move(fn));
    auto result = task.get_future();
    {
      std::lock_guard<std::mutex> guard(lock_);
      queue_.push_back([&task] { task(); });
    }
    // The source is attached by hand because g_idle_add would put it on the global default
    // context. Dropping the reference afterwards leaves the one held by the context.
    GSource *idle = g_idle_source_new();
    g_source_set_callback(
        idle,
        [](gpointer data) -> gboolean {
          // One call empties the queue, so a later idle source may find nothing left to do.
          static_cast<socket_thread *>(data)->drain();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(idle, context_);
    g_source_unref(idle);
    return result.get();
  }

  // Waits until pred, run on the thread, holds (false after 20 s).
  bool wait_for(const std::function<bool()> &pred) {
    // Polls every 2 ms. As pred runs on the socket thread, it may read the wrapper and the
    // recorder without a lock.
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(2ms))
      if (run(pred)) return true;
    return false;
  }

 private:
  void drain() {
    for (;;) {
      // The function is moved out and the lock released before the call, so other threads can
      // queue tasks while it runs.
      std::function<void()> fn;
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (queue_.empty()) return;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
  }

  // Guards queue_ only; what the tasks touch is kept to the socket thread.
  std::mutex lock_;
  std::deque<std::function<void()>> queue_;
  GMainContext *context_;
  GMainLoop *loop_;
  std::thread thread_;
};

// Records the wrapper's events; used on the socket thread only.
struct recorder : CFSocketWrapperDelegate {
  std::vector<std::string> events;
  std::vector<std::unique_ptr<CFSocketWrapper>> accepted;
  // The largest amount reported in one data event, which the receive limit test compares with the
  // limit.
  size_t most_held = 0;
  int count(const std::string &what) const {
    int n = 0;
    for (const auto &e : events) n += e == what;
    return n;
  }
  void socketConnected(CFSocketWrapper *) override { events.push_back("connected"); }
  void socketDisconnected(CFSocketWrapper *w) override {
    events.push_back("disconnected");
    // By the time of this event the socket must be closed and both buffers emptied, so a delegate
    // finds nothing left to read.
    EXPECT_EQ(w->nativeSocket(), -1);
    EXPECT_EQ(w->receivedLength(), 0u);
    EXPECT_EQ(w->unsentLength(), 0u);
  }
  void socket(CFSocketWrapper *, std::unique_ptr<CFSocketWrapper> connection) override {
    // Tells apart connections that are already connected when handed over. The recorder becomes
    // both delegate and owner, so events of accepted sockets land in the same list as the
    // listener's.
    events.push_back(connection->isConnected() ? "new connected" : "new");
    connection->setDelegate(this);
    accepted.push_back(std::move(connection));
  }
  void socket(CFSocketWrapper *w, unsigned length) override {
    events.push_back("data " + std::to_string(length));
    // The length is what the buffer holds in total, not what has just arrived.
    EXPECT_EQ(length, w->receivedLength());
    if (length > most_held) most_held = length;
  }
  void socketDataSent(CFSocketWrapper *) override { events.push_back("sent"); }
};

// The peer side: plain blocking sockets.
int peer_listener(int *port) {
  // The port stays 0 from the zeroed address, so the kernel picks a free one and getsockname reads
  // it back. Parallel test runs therefore do not fight over a number.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  EXPECT_EQ(listen(fd, 4), 0);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
  *port = ntohs(a.sin_port);
  return fd;
}

int peer_connect(int port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before connecting, as the size of the receive buffer influences the window agreed on in
  // the handshake.
  if (receive_buffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  return fd;
}

void peer_send(int fd, const std::string &bytes) {
  size_t done = 0;
  // send may take less than it is given, so it is repeated from where it stopped.
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE would end the
    // test process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
}

// A wrapper connected to a peer: the wrapper connects, the peer accepts.
struct connected_pair {
  // A reference, so the thread must outlive the pair. The fixture sees to that: its thread goes
  // after the test body's locals.
  socket_thread &thread;
  recorder events;
  std::unique_ptr<CFSocketWrapper> wrapper;
  int peer = -1;

  explicit connected_pair(socket_thread &t, int peer_receive_buffer = 0) : thread(t) {
    int port = 0;
    const int listener = peer_listener(&port);
    // Set on the listener because accepted sockets inherit it; after accept the connection would
    // already be set up.
    if (peer_receive_buffer > 0)
      setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &peer_receive_buffer,
                 sizeof peer_receive_buffer);
    // The wrapper is made, used and destroyed on the socket thread. true means that connecting has
    // begun, not that it is done.
    const bool started = thread.run([&] {
      wrapper = std::make_unique<CFSocketWrapper>();
      wrapper->setDelegate(&events);
      return wrapper->connectToHost("127.0.0.1", port);
    });
    EXPECT_TRUE(started);
    peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    // accept returning on this side does not mean that the wrapper has seen its connection
    // complete, so that is waited for separately.
    EXPECT_TRUE(thread.wait_for([&] { return wrapper->isConnected(); }));
  }
  ~connected_pair() {
    // Destroyed on its own thread and before the peer closes, while the recorder it reports to
    // still exists.
    thread.run([&] {
      wrapper.reset();
      return 0;
    });
    if (peer >= 0) ::close(peer);
  }
  // Sends from the peer and waits until the wrapper holds `held` bytes.
  void send_and_wait(const std::string &bytes, size_t held) {
    // held is the total in the buffer including bytes left from before: with "def" unread, one
    // more byte makes 4.
    peer_send(peer, bytes);
    EXPECT_TRUE(thread.wait_for([&] { return wrapper->receivedLength() == held; }));
  }
  // Empty when the buffer has no complete line, and also when the line cannot be decoded.
  std::optional<std::string> line() {
    return thread.run([&] { return wrapper->readLineAsStringWithEncoding("UTF-8"); });
  }
};

class LineSocket : public ::testing::Test {
 protected:
  // Each test gets its own thread and context.
  socket_thread thread;
};

TEST_F(LineSocket, LineReader) {
  connected_pair p(thread);
  p.send_and_wait("abc\r\ndef", 8);
  // Takes "abc" and its two line-end bytes, 5 of the 8, and leaves the 3 of "def".
  EXPECT_EQ(p.line(), "abc");
  EXPECT_EQ(p.line(), std::nullopt);
  EXPECT_EQ(thread.run([&] { return p.wrapper->receivedLength(); }), 3u);
  p.send_and_wait("\n", 4);
  EXPECT_EQ(p.line(), "def");
  p.send_and_wait("\n", 1);
  EXPECT_EQ(p.line(), "");
  // A CR counts as part of the line end only directly before the LF; elsewhere it is text.
  p.send_and_wait("a\rb\n", 4);
  EXPECT_EQ(p.line(), "a\rb");
  // A line over several sends comes whole.
  p.send_and_wait("hel", 3);
  p.send_and_wait("lo wor", 9);
  EXPECT_EQ(p.line(), std::nullopt);
  p.send_and_wait("ld\n", 12);
  EXPECT_EQ(p.line(), "hello world");
  // CR and LF in different sends.
  p.send_and_wait("crlf\r", 5);
  EXPECT_EQ(p.line(), std::nullopt);
  // The CR had to stay in the buffer until now, because without the LF it was not yet known to end
  // the line. That makes 6 bytes.
  p.send_and_wait("\n", 6);
  EXPECT_EQ(p.line(), "crlf");
  // An undecodable line stays at the head; readData takes its bytes.
  p.send_and_wait("\xC3\x28\n", 3);
  EXPECT_EQ(p.line(), std::nullopt);
  // Answers what there is when fewer bytes than asked for are held; an empty buffer gives no value
  // instead of an empty string.
  EXPECT_EQ(thread.run([&] { return p.wrapper->readData(100); }), "\xC3\x28\n");
  EXPECT_EQ(thread.run([&] { return p.wrapper->readData(100); }), std::nullopt);
  // Other encodings are decoded into UTF-8.
  p.send_and_wait("caf\xE9\n", 5);
  // The single byte E9 is é in ISO-8859-1 and comes back as the two bytes C3 A9.
  EXPECT_EQ(thread.run([&] { return p.wrapper->readLineAsStringWithEncoding("ISO-8859-1"); }),
            "caf\xC3\xA9");
}

TEST_F(LineSocket, DataAvailableReportsTheWholeBuffer) {
  connected_pair p(thread);
  // Waiting between the sends makes them two events; sent back to back they could arrive as one.
  p.send_and_wait("ab", 2);
  p.send_and_wait("cd", 4);
  thread.run([&] {
    EXPECT_EQ(p.events.events.back(), "data 4");
    // Leaves the d behind, so the request for 0 bytes that follows gives no value although data is
    // there.
    EXPECT_EQ(p.wrapper->readData(3), "abc");
    EXPECT_EQ(p.wrapper->readData(0), std::nullopt);
    return 0;
  });
  EXPECT_EQ(p.events.events.front(), "connected");
}

// A line that fills the receive buffer exactly is still read.
TEST_F(LineSocket, LineOfExactlyTheLimit) {
  connected_pair p(thread);
  thread.run([&] {
    p.wrapper->setReceiveLimit(4096);
    return 0;
  });
  // 4095 characters and the line feed make exactly 4096. The second line shows that reading frees
  // the room again.
  p.send_and_wait(std::string(4095, 'z') + "\n", 4096);
  EXPECT_EQ(p.line(), std::string(4095, 'z'));
  p.send_and_wait("next\n", 5);
  EXPECT_EQ(p.line(), "next");
  EXPECT_EQ(thread.run([&] { return p.events.count("disconnected"); }), 0);
}

// A peer that sends more than the limit without a line end is cut off; the
// wrapper never holds more than its limit.
TEST_F(LineSocket, ReceiveLimit) {
  for (size_t limit : {size_t{4096}, CFSocketWrapper::default_receive_limit}) {
    SCOPED_TRACE(limit);
    // A new connection for each limit, as the previous one has been cut off.
    connected_pair p(thread);
    thread.run([&] {
      EXPECT_EQ(p.wrapper->receiveLimit(), CFSocketWrapper::default_receive_limit);
      // Set before the peer sends, so the whole transfer runs under the limit being tested.
      p.wrapper->setReceiveLimit(limit);
      return 0;
    });
    // One byte more than fits and no line feed, so no line can ever be completed within the limit.
    peer_send(p.peer, std::string(limit + 1, 'x'));
    EXPECT_TRUE(thread.wait_for([&] { return p.events.count("disconnected") == 1; }));
    thread.run([&] {
      EXPECT_LE(p.events.most_held, limit);
      EXPECT_EQ(p.wrapper->receivedLength(), 0u);
      EXPECT_EQ(p.wrapper->nativeSocket(), -1);
      EXPECT_FALSE(p.wrapper->isConnected());
      return 0;
    });
  }
}

TEST_F(LineSocket, SendLimit) {
  connected_pair p(thread);
  thread.run([&] {
    EXPECT_EQ(p.wrapper->sendLimit(), CFSocketWrapper::default_send_limit);
    // Data above the limit is refused as a whole: nothing is queued, not even the part that would
    // have fitted.
    EXPECT_FALSE(p.wrapper->writeData(std::string(CFSocketWrapper::default_send_limit + 1, 'y')));
    EXPECT_EQ(p.wrapper->unsentLength(), 0u);
    p.wrapper->setSendLimit(100);
    EXPECT_FALSE(p.wrapper->writeData(std::string(101, 'y')));
    // The limit itself is still allowed. An empty write succeeds right after it.
    EXPECT_TRUE(p.wrapper->writeData(std::string(100, 'y')));
    EXPECT_TRUE(p.wrapper->writeData(""));
    return 0;
  });
}

// 2 MB to a peer that reads slowly: in order, the rest kept in the send
// buffer meanwhile, one socketDataSent at the end.
TEST_F(LineSocket, LongSendToASlowReader) {
  connected_pair p(thread, 4096);
  std::string data(2'000'000, '\0');
  // The i / 251 term shifts the pattern every 251 bytes, so a lost, repeated or swapped block
  // shows. Byte 251 is 1757 + 1 = 1758, which is 222 after the mask.
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  const size_t unsent = thread.run([&] {
    // Small kernel buffers on both sides, so that the kernel cannot take it all.
    const int small = 4096;
    // Must come before the write, while the kernel has not yet taken any of the data.
    setsockopt(p.wrapper->nativeSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    // true means that the data was accepted. Part of it is still waiting, as the length returned
    // below shows.
    EXPECT_TRUE(p.wrapper->writeData(data));
    return p.wrapper->unsentLength();
  });
  EXPECT_GT(unsent, 0u);
  std::string received;
  char buffer[8192];
  while (received.size() < data.size()) {
    const ssize_t n = ::recv(p.peer, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<size_t>(n));
    // Slow for the first 64 KB only, which is enough to hold the sender back without making the
    // test long.
    if (received.size() < 64 * 1024) std::this_thread::sleep_for(1ms);
  }
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of 2 MB.
  EXPECT_TRUE(received == data);
  EXPECT_TRUE(thread.wait_for([&] { return p.events.count("sent") == 1; }));
  thread.run([&] {
    EXPECT_EQ(p.events.count("sent"), 1);
    EXPECT_EQ(p.wrapper->unsentLength(), 0u);
    return 0;
  });
}

TEST_F(LineSocket, PeerCloseDisconnectsOnce) {
  connected_pair p(thread);
  p.send_and_wait("unread", 6);
  ::close(p.peer);
  // Keeps the destructor from closing the number again, which may by then belong to another
  // descriptor.
  p.peer = -1;
  EXPECT_TRUE(thread.wait_for([&] { return p.events.count("disconnected") == 1; }));
  thread.run([&] {
    EXPECT_FALSE(p.wrapper->writeData("after"));  // and the process lives on
    // The six unread bytes are gone with the connection.
    EXPECT_EQ(p.wrapper->readData(10), std::nullopt);
    return 0;
  });
  // Leaves time for a second event to arrive if there were one; the count must still be 1.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(thread.run([&] { return p.events.count("disconnected"); }), 1);
}

// Writing to a peer that has gone, before the wrapper has heard of it: a
// disconnect, not a signal that ends the process.
TEST_F(LineSocket, WriteToAClosedPeer) {
  connected_pair p(thread);
  ::close(p.peer);
  p.peer = -1;
  // The loop occupies the socket thread, so the main loop cannot report the close between the
  // writes and the wrapper has to learn of it from writing.
  thread.run([&] {
    // The first write to a closed peer can still succeed, as the kernel hears of the reset
    // afterwards. Up to 50 tries with 5 ms between them give it about 250 ms.
    for (int i = 0; i < 50 && p.events.count("disconnected") == 0; i++) {
      p.wrapper->writeData("ping\n");
      std::this_thread::sleep_for(5ms);
    }
    return 0;
  });
  EXPECT_TRUE(thread.wait_for([&] { return p.events.count("disconnected") == 1; }));
}

TEST_F(LineSocket, ConnectThenData) {
  connected_pair p(thread);
  p.send_and_wait("hi\n", 3);
  thread.run([&] {
    EXPECT_EQ(p.events.events, (std::vector<std::string>{"connected", "data 3"}));
    // Written as soon as connected, and answered in order.
    EXPECT_TRUE(p.wrapper->writeString("caf\xC3\xA9\n", "ISO-8859-1"));
    // C3 28 is not valid UTF-8. The write is refused, and the peer's read below finds only the
    // first string.
    EXPECT_FALSE(p.wrapper->writeString("\xC3\x28", "UTF-8"));
    return 0;
  });
  char buffer[16];
  const ssize_t n = ::recv(p.peer, buffer, sizeof buffer, 0);
  // A failed recv gives -1, which must not be turned into a huge length.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n > 0 ? n : 0)), "caf\xE9\n");
}

TEST_F(LineSocket, ConnectToAClosedPort) {
  int port = 0;
  ::close(peer_listener(&port));  // a port nobody listens on now
  recorder events;
  std::unique_ptr<CFSocketWrapper> w;
  // Starting to connect succeeds even here. The refusal arrives later as an event, which is why
  // the test waits for one.
  EXPECT_TRUE(thread.run([&] {
    w = std::make_unique<CFSocketWrapper>();
    w->setDelegate(&events);
    return w->connectToHost("127.0.0.1", port);
  }));
  EXPECT_TRUE(thread.wait_for([&] { return !events.events.empty(); }));
  std::this_thread::sleep_for(20ms);
  thread.run([&] {
    // The attempt ends in a single disconnect with no "connected" before it.
    EXPECT_EQ(events.events, std::vector<std::string>{"disconnected"});
    EXPECT_FALSE(w->isConnected());
    // Released on the socket thread while the recorder, declared before it, still exists.
    w.reset();
    return 0;
  });
}

TEST_F(LineSocket, RefusedRequests) {
  // A name that cannot be resolved, ports above and below the valid range, and no host. These fail
  // in the call itself, unlike a refused connection.
  const struct {
    const char *host;
    int port;
  } cases[] = {{"no-such-host.invalid", 80}, {"127.0.0.1", 70000}, {"127.0.0.1", -1},
               {nullptr, 80}};
  thread.run([&] {
    for (const auto &c : cases) {
      SCOPED_TRACE(c.port);
      // A new wrapper per case, so that a socket left by one case cannot hide in the next.
      CFSocketWrapper w;
      EXPECT_FALSE(w.connectToHost(c.host, c.port));
      EXPECT_EQ(w.nativeSocket(), -1);
      EXPECT_FALSE(w.isConnected());
    }
    CFSocketWrapper w;
    EXPECT_FALSE(w.listenOnPort(70000));
    EXPECT_EQ(w.nativeSocket(), -1);
    EXPECT_FALSE(w.writeData("x"));
    return 0;
  });
}

TEST_F(LineSocket, ListenerAcceptsOnLoopback) {
  recorder events;
  std::unique_ptr<CFSocketWrapper> listener;
  const int port = thread.run([&] {
    listener = std::make_unique<CFSocketWrapper>();
    listener->setDelegate(&events);
    // Port 0 lets the system choose; localPort() tells which one it was.
    EXPECT_TRUE(listener->listenOnPort(0));
    EXPECT_TRUE(listener->isListening());
    return listener->localPort();
  });
  ASSERT_GT(port, 0);
  const std::string address = thread.run([&] {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    // Asks the kernel for the bound address, so the check does not rely on what the wrapper says
    // about itself.
    getsockname(listener->nativeSocket(), reinterpret_cast<sockaddr *>(&a), &n);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return std::string(text);
  });
  EXPECT_EQ(address, "127.0.0.1");

  // Both connections can wait in the listener's backlog until the socket thread accepts them.
  const int first = peer_connect(port), second = peer_connect(port);
  EXPECT_TRUE(thread.wait_for([&] { return events.count("new connected") == 2; }));
  peer_send(first, "one\n");
  EXPECT_TRUE(thread.wait_for([&] {
    // The order in the list need not match the order of connecting, so the line is looked for in
    // each accepted wrapper.
    for (auto &w : events.accepted)
      if (auto line = w->readLineAsStringWithEncoding("UTF-8")) return *line == "one";
    return false;
  }));
  ::close(first);
  ::close(second);
  EXPECT_TRUE(thread.wait_for([&] { return events.count("disconnected") == 2; }));
  thread.run([&] {
    // The wrappers are destroyed on the thread that serves them, before the recorder goes out of
    // scope.
    events.accepted.clear();
    listener.reset();
    return 0;
  });
}

// Out of descriptors, a listener stops watching for a while instead of
// failing accept over and over, and accepts once a descriptor is free.
TEST_F(LineSocket, ListenerPausesWithoutDescriptors) {
  recorder events;
  std::unique_ptr<CFSocketWrapper> listener;
  const int port = thread.run([&] {
    listener = std::make_unique<CFSocketWrapper>();
    listener->setDelegate(&events);
    EXPECT_TRUE(listener->listenOnPort(0));
    return listener->localPort();
  });
  // Made while descriptors are still available. Connecting it later needs no new one on this side.
  const int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Everything the test asks while no descriptor is left goes through calls
  // made once before: the sanitizers' first look at a new type needs a pipe.
  const std::function<bool()> failed = [&] { return listener->acceptFailures() > 0; };
  const std::function<bool()> accepted = [&] { return events.count("new connected") == 1; };
  const std::function<int()> failures = [&] { return listener->acceptFailures(); };
  EXPECT_FALSE(thread.run(failed));
  EXPECT_FALSE(thread.run(accepted));
  // Shows that the counter starts at zero, so the later count belongs to the shortage alone.
  EXPECT_EQ(thread.run(failures), 0);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The limit applies to descriptor numbers, not to how many are open. Setting it just above the
  // highest one in use keeps open files valid and leaves few numbers to fill.
  int highest = 0;
  for (int fd = 0; fd < 4096; fd++)
    if (fcntl(fd, F_GETFD) >= 0) highest = fd;
  rlimit lowered = saved;
  // With 12 as the highest number the limit is 28, so 27 is the last one that can be given out.
  // Only the soft limit is lowered, so it can be raised again without privileges.
  lowered.rlim_cur = static_cast<rlim_t>(highest + 16);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> filler;
  // dup takes the lowest free number each time, so the loop also fills the gaps below the highest
  // one and stops when none is left.
  for (int fd; (fd = dup(peer)) >= 0;) filler.push_back(fd);

  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  // The kernel completes the connection in the backlog without an accept, so this succeeds
  // although the listener has no descriptor for it.
  ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  EXPECT_TRUE(thread.wait_for(failed));
  // Long enough for an unpaused listener to fail thousands of times, as the waiting connection
  // keeps its socket readable.
  std::this_thread::sleep_for(300ms);
  // Paused: a few attempts, one per pause, not thousands.
  EXPECT_LE(thread.run(failures), 10);
  // The connection has not been lost or reported; it is still waiting in the backlog.
  EXPECT_FALSE(thread.run(accepted));

  // Free descriptors again (a few: the sanitizers' own checks need some too).
  for (int i = 0; i < 4 && !filler.empty(); i++) {
    ::close(filler.back());
    filler.pop_back();
  }
  // The waiting connection is picked up by a later try, without the peer connecting again.
  EXPECT_TRUE(thread.wait_for(accepted));
  for (int fd : filler) ::close(fd);
  // The limit holds for the whole process, so later tests need the old value back.
  setrlimit(RLIMIT_NOFILE, &saved);
  ::close(peer);
  thread.run([&] {
    events.accepted.clear();
    listener.reset();
    return 0;
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// SocketWorker: a thread server whose wrapper's events each schedule its job.

namespace {

// Globals because the server thread creates the worker and the test has no object to ask; atomic
// because they are written on the socket thread and read on the test's.
std::atomic<int> g_jobs{0};
std::atomic<bool> g_jobs_on_socket_thread{true};

class counting_worker : public SocketWorker {
 public:
  // Stopped here and not left to the base class: once this destructor has finished, a late event
  // could no longer reach this class's work().
  ~counting_worker() override { stopSocketThread(); }
  void work(std::any) override {
    // The thread-default context identifies the thread the job runs on.
    if (g_main_context_get_thread_default() != socketContext()) g_jobs_on_socket_thread = false;
    g_jobs++;
  }
};

struct worker_controller : PlexaDOControllerMethods {
  // Empty until setServer has been called; the test can send nothing before that.
  PlexaDOServerProxy server;
  void setServer(PlexaDOServerProxy s, int) override { server = s; }
  void setServerProgress(int, int) override {}
};

template <class P> bool spin_until(P pred) {
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  // Serves the main context while waiting, so that calls meant for this thread get through.
  while (!pred()) {
    if (g_get_monotonic_time() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(500);
  }
  return true;
}

TEST(LineSocketWorker, SchedulesItsJobPerEvent) {
  // The counter is global and is set back so that the numbers below count from this run.
  g_jobs = 0;
  int port = 0;
  const int listener = peer_listener(&port);
  worker_controller controller;
  auto connection = PlexaDOServer::startServerThreadWithTag<counting_worker>(7, controller);
  ASSERT_TRUE(spin_until([&] { return static_cast<bool>(controller.server); }));
  std::atomic<bool> started{false};
  // Two hops: the first lambda runs for the worker, the second one with the socket on its own
  // thread. They refer to started and port, which stay alive until the end of the test.
  controller.server.sendTo<counting_worker>([&](counting_worker &w) {
    w.performOnSocketThread([&](CFSocketWrapper &sock) {
      started = sock.connectToHost("127.0.0.1", port);
    });
  });
  // Blocks until the worker's connection arrives, so no separate wait is needed.
  const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(peer, 0);
  // Waits for exact counts after one event at a time, so an event that scheduled two jobs would
  // skip past the number and fail.
  EXPECT_TRUE(spin_until([&] { return g_jobs.load() == 1; }));  // connected
  EXPECT_TRUE(started);
  peer_send(peer, "line\n");
  EXPECT_TRUE(spin_until([&] { return g_jobs.load() == 2; }));  // data
  controller.server.sendTo<counting_worker>([](counting_worker &w) {
    w.performOnSocketThread([](CFSocketWrapper &sock) { sock.writeData("back\n"); });
  });
  char buffer[8];
  // "back\n" is five bytes.
  EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 5);
  EXPECT_TRUE(spin_until([&] { return g_jobs.load() == 3; }));  // sent
  EXPECT_TRUE(g_jobs_on_socket_thread);
  ::close(peer);
  ::close(listener);
  // The server thread has to end before the controller it reports to goes out of scope, so the
  // test ends it and waits.
  connection->invalidate();
  EXPECT_TRUE(connection->waitForThreadEnd());
}

}  // namespace
