// SocketWorker: the socket thread, its main loop and the wrapper on it.
#include "document/socket_worker.h"

#include <glib.h>

#include <future>
#include <utility>

namespace {

// Attaches an idle source running fn to the context; fn runs on the thread
// that iterates it.
void run_later(GMainContext *context, std::function<void()> fn) {
  GSource *idle = g_idle_source_new();
  g_source_set_callback(
      idle,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()> *>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
  g_source_attach(idle, context);
  g_source_unref(idle);
}

}  // namespace

SocketWorker::SocketWorker() = default;

SocketWorker::~SocketWorker() {
  if (m_socketThread.joinable()) {
    // The wrapper is freed on its own thread, after the loop's last event.
    run_later(m_socketContext, [this] { g_main_loop_quit(m_socketLoop); });
    m_socketThread.join();
  }
  if (m_socketLoop) g_main_loop_unref(m_socketLoop);
  if (m_socketContext) g_main_context_unref(m_socketContext);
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
  run_later(m_socketContext, [this] { work(std::any()); });
}

void SocketWorker::performOnSocketThread(std::function<void(CFSocketWrapper &)> fn) {
  if (!m_socketContext) return;
  run_later(m_socketContext, [this, fn = std::move(fn)] {
    if (m_sock) fn(*m_sock);
  });
}

void SocketWorker::socketConnected(CFSocketWrapper *) { start(); }

void SocketWorker::socket(CFSocketWrapper *, unsigned) { start(); }

void SocketWorker::socketDataSent(CFSocketWrapper *) { start(); }
