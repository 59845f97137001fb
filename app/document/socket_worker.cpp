// SocketWorker: the socket thread, its main loop and the wrapper on it.
#include "document/socket_worker.h"

#include <glib.h>

#include <future>
#include <mutex>
#include <utility>

SocketWorker::SocketWorker() = default;

// Everything handed to the socket thread goes through the worker's own locked
// queue; GLib only wakes the thread (an idle source that drains the queue).
void SocketWorker::runLater(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.push_back(std::move(fn));
  }
  GSource *idle = g_idle_source_new();
  g_source_set_callback(
      idle,
      [](gpointer data) -> gboolean {
        static_cast<SocketWorker *>(data)->drainQueue();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(idle, m_socketContext);
  g_source_unref(idle);
}

void SocketWorker::drainQueue() {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> guard(m_queueLock);
      if (m_queue.empty()) return;
      fn = std::move(m_queue.front());
      m_queue.pop_front();
    }
    fn();
  }
}

SocketWorker::~SocketWorker() {
  stopSocketThread();
  if (m_socketLoop) g_main_loop_unref(m_socketLoop);
  if (m_socketContext) g_main_context_unref(m_socketContext);
}

void SocketWorker::stopSocketThread() {
  if (!m_socketThread.joinable()) return;
  // The wrapper is freed on its own thread, after the loop's last event.
  runLater([this] { g_main_loop_quit(m_socketLoop); });
  m_socketThread.join();
}

bool SocketWorker::initForParent(PlexaDOControllerProxy parent, int tag) {
  if (!PlexaDOServer::initForParent(std::move(parent), tag)) return false;
  m_socketContext = g_main_context_new();
  m_socketLoop = g_main_loop_new(m_socketContext, FALSE);
  std::promise<void> ready;
  m_socketThread = std::thread([this, &ready] {
    g_main_context_push_thread_default(m_socketContext);
    m_sock = std::make_unique<CFSocketWrapper>();
    m_sock->setDelegate(this);
    ready.set_value();
    g_main_loop_run(m_socketLoop);
    m_sock.reset();
    g_main_context_pop_thread_default(m_socketContext);
  });
  ready.get_future().wait();
  return true;
}

void SocketWorker::work(std::any) {}

void SocketWorker::start() {
  if (!m_socketContext) return;
  runLater([this] { work(std::any()); });
}

void SocketWorker::performOnSocketThread(std::function<void(CFSocketWrapper &)> fn) {
  if (!m_socketContext) return;
  runLater([this, fn = std::move(fn)] {
    if (m_sock) fn(*m_sock);
  });
}

void SocketWorker::socketConnected(CFSocketWrapper *) { start(); }

void SocketWorker::socket(CFSocketWrapper *, unsigned) { start(); }

void SocketWorker::socketDataSent(CFSocketWrapper *) { start(); }
