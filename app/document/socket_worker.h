#pragma once
// SocketWorker: a thread server that owns one line socket (CFSocketWrapper).
//
// The carrier's server threads wait on their request queue and run no main
// loop, so the wrapper lives on a thread of the worker's own whose main
// context serves the socket; the wrapper's events schedule work() on that
// thread, once per event, and performOnSocketThread hands it anything else.

#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/do_server.h"
#include "document/line_socket.h"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

// A thread server with one socket. Its wrapper lives on a thread of its own
// whose main context serves the socket; the wrapper's events schedule work()
// on that thread, once per event. It offers no operation to connect or to
// listen: a subclass does that through performOnSocketThread.
class SocketWorker : public PlexaDOServer, public CFSocketWrapperDelegate {
 public:
  SocketWorker();
  ~SocketWorker() override;

  // The base's set-up, then the socket thread and its wrapper.
  bool initForParent(PlexaDOControllerProxy parent, int tag) override;
  // The job: nothing here.
  void work(std::any arg) override;

  using CFSocketWrapperDelegate::socket;
  void socketConnected(CFSocketWrapper *) override;
  void socket(CFSocketWrapper *, unsigned length) override;
  void socketDataSent(CFSocketWrapper *) override;
  void socketDisconnected(CFSocketWrapper *) override {}

  // Runs fn with the wrapper on the socket thread, later; nothing when the
  // thread is not running.
  void performOnSocketThread(std::function<void(CFSocketWrapper &)> fn);

  // Schedules work() with an empty argument on the socket thread.
  void start();

  // Ends the socket thread: its loop stops after the event in progress and
  // the wrapper is freed there. Idempotent. A subclass calls it first in its
  // destructor: until it returns, the socket thread may call the subclass's
  // work() and callbacks.
  void stopSocketThread();

  // The socket thread's context (NULL before initForParent).
  GMainContext *socketContext() const { return m_socketContext; }

 protected:
  std::unique_ptr<CFSocketWrapper> m_sock;

 private:
  void runLater(std::function<void()> fn);
  void drainQueue();

  std::mutex m_queueLock;
  std::deque<std::function<void()>> m_queue; // for the socket thread, under m_queueLock
  GMainContext *m_socketContext = nullptr;
  GMainLoop *m_socketLoop = nullptr;
  std::thread m_socketThread;
};
