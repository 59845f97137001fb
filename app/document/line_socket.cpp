// The line socket: BSD sockets served by GLib fd sources on the opening
// thread's main context. Read events stay armed while the socket is open;
// write events are armed only while bytes wait (and while a connect is under
// way, whose end is a write event).
#include "document/line_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// Opening, connecting, listening and taking over a descriptor, across all
// wrappers of the process (the name lookup among them).
std::mutex &class_lock() {
  // Allocated once and never freed, so the mutex can still be locked while static objects are
  // being destroyed at exit.
  static std::mutex *lock = new std::mutex;
  return *lock;
}

constexpr int listen_backlog = 7;
// How long a listener that ran out of descriptors stops accepting.
constexpr unsigned accept_pause_ms = 100;

bool valid_port(int port) { return port >= 0 && port <= 65535; }

bool would_block(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// An fd source for the condition, attached to the context.
GSource *fd_source(int fd, GIOCondition condition, GUnixFDSourceFunc callback, void *data,
                   GMainContext *context) {
  GSource *source = g_unix_fd_source_new(fd, condition);
  g_source_set_callback(source, G_SOURCE_FUNC(callback), data, nullptr);
  g_source_attach(source, context);
  return source;
}

}  // namespace

// The fd sources' callbacks. Every source is removed explicitly (in
// _removeSocketFromRunLoop or _disarmWriteEvents), also from inside its own
// callback, so the callbacks always answer G_SOURCE_CONTINUE.
struct CFSocketWrapperEvents {
  static gboolean readable(gint, GIOCondition, gpointer data) {
    auto *w = static_cast<CFSocketWrapper *>(data);
    // A connect's end can show as a read event too, so the state is tested before the kind of
    // event. The handlers may end in a delegate that deletes the wrapper; w is not touched after
    // them.
    if (w->m_connecting)
      w->_socketConnectEvent();
    else if (w->m_listening)
      w->_socketNewConnection();
    else
      w->_socketDataAvailable();
    return G_SOURCE_CONTINUE;
  }

  static gboolean writable(gint, GIOCondition, gpointer data) {
    auto *w = static_cast<CFSocketWrapper *>(data);
    if (w->m_connecting)
      w->_socketConnectEvent();
    else
      w->_socketWritable();
    return G_SOURCE_CONTINUE;
  }

  static gboolean resume(gpointer data) {
    auto *w = static_cast<CFSocketWrapper *>(data);
    // The timer ends itself after one run. GLib keeps its own reference during the dispatch, so
    // dropping this one inside the callback is allowed.
    g_source_destroy(w->m_resumeSource);
    g_source_unref(w->m_resumeSource);
    w->m_resumeSource = nullptr;
    if (w->m_nativeSocket >= 0 && !w->m_readSource) {
      w->m_readSource = fd_source(w->m_nativeSocket, G_IO_IN, readable, w, w->m_context);
    }
    return G_SOURCE_CONTINUE;
  }
};

CFSocketWrapper::CFSocketWrapper() : m_alive(std::make_shared<bool>(true)) {}

// The sources carry a bare pointer to this object, so they go before its members do. The shared
// flag tells a _socketConnectEvent still on the stack that the wrapper is gone.
CFSocketWrapper::~CFSocketWrapper() {
  *m_alive = false;
  _removeSocketFromRunLoop();
  _close();
  m_delegate = nullptr;
}

// Makes a socket when there is none, else takes the descriptor already set, as
// _catchConnectionOnSocket needs. Either way it ends up non-blocking, because reads and writes run
// on the main loop and must not stall it.
bool CFSocketWrapper::_open() {
  if (m_nativeSocket == -1) {
    m_nativeSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nativeSocket < 0) {
      m_nativeSocket = -1;
      return false;
    }
  }
  const int flags = fcntl(m_nativeSocket, F_GETFL);
  if (flags < 0 || (!(flags & O_NONBLOCK) && fcntl(m_nativeSocket, F_SETFL, flags | O_NONBLOCK) < 0)) {
    ::close(m_nativeSocket);
    m_nativeSocket = -1;
    return false;
  }
  return true;
}

void CFSocketWrapper::_close() {
  m_sendBuffer.clear();
  m_sendOffset = 0;
  m_receiveBuffer.clear();
  if (m_nativeSocket >= 0) ::close(m_nativeSocket);
  m_nativeSocket = -1;
  m_connecting = false;
  m_connectError = 0;
}

bool CFSocketWrapper::_appendSocketToRunLoop() {
  if (m_nativeSocket < 0) return false;
  // Old sources go first, so that a repeated call cannot leave two watchers on one descriptor. The
  // removal also releases m_context, hence it has to come before the new reference is taken.
  _removeSocketFromRunLoop();
  m_context = g_main_context_ref_thread_default();
  m_readSource =
      fd_source(m_nativeSocket, G_IO_IN, CFSocketWrapperEvents::readable, this, m_context);
  return true;
}

void CFSocketWrapper::_removeSocketFromRunLoop() {
  for (GSource **source : {&m_readSource, &m_writeSource, &m_resumeSource}) {
    if (*source) {
      g_source_destroy(*source);
      g_source_unref(*source);
      *source = nullptr;
    }
  }
  if (m_context) {
    g_main_context_unref(m_context);
    m_context = nullptr;
  }
}

void CFSocketWrapper::_armWriteEvents() {
  if (m_writeSource || m_nativeSocket < 0 || !m_context) return;
  m_writeSource =
      fd_source(m_nativeSocket, G_IO_OUT, CFSocketWrapperEvents::writable, this, m_context);
}

void CFSocketWrapper::_disarmWriteEvents() {
  if (!m_writeSource) return;
  g_source_destroy(m_writeSource);
  g_source_unref(m_writeSource);
  m_writeSource = nullptr;
}

// Stops watching the listener for a while: with no descriptor left, accept
// fails at once and the still readable listener would spin the loop.
void CFSocketWrapper::_pauseListening() {
  if (m_readSource) {
    g_source_destroy(m_readSource);
    g_source_unref(m_readSource);
    m_readSource = nullptr;
  }
  if (m_resumeSource || !m_context) return;
  m_resumeSource = g_timeout_source_new(accept_pause_ms);
  g_source_set_callback(m_resumeSource, CFSocketWrapperEvents::resume, this, nullptr);
  g_source_attach(m_resumeSource, m_context);
}

bool CFSocketWrapper::connectToHost(const char *host, int port) {
  std::lock_guard<std::mutex> guard(class_lock());
  // The steps run left to right and stop at the first failure; the cleanup below then undoes
  // whatever was reached. The socket joins the loop before the connect, since _armWriteEvents
  // needs m_context.
  if (_open() && _appendSocketToRunLoop() && _connectToHost(host, port)) return true;
  _removeSocketFromRunLoop();
  _close();
  return false;
}

bool CFSocketWrapper::listenOnPort(int port) {
  std::lock_guard<std::mutex> guard(class_lock());
  if (_open() && _appendSocketToRunLoop() && _listenOnPort(port)) return true;
  _removeSocketFromRunLoop();
  _close();
  return false;
}

bool CFSocketWrapper::_connectToHost(const char *host, int port) {
  if (!host || !valid_port(port)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
  // Only the first address found is tried, and it is IPv4 since the hints ask for that. The lookup
  // was given no port, so it is filled in afterwards.
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  errno = 0;
  m_connectError = 0;
  // On a non-blocking socket EINPROGRESS is the normal answer. No branch here calls the delegate,
  // which matters because class_lock is held: a delegate opening another socket would lock the
  // same mutex again.
  if (::connect(m_nativeSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
    // A peer that refuses at once is told like one that refuses later: as the
    // connect's outcome, on its event.
    if (errno == ECONNREFUSED || errno == ENETUNREACH || errno == EHOSTUNREACH ||
        errno == ETIMEDOUT)
      m_connectError = errno;
    else if (errno != EINPROGRESS)
      return false;
  }
  m_sendBuffer.clear();
  m_sendOffset = 0;
  m_receiveBuffer.clear();
  // The outcome comes with the first write event, also for a connect that
  // finished at once, so that the delegate always hears of it later.
  m_connecting = true;
  _armWriteEvents();
  return true;
}

bool CFSocketWrapper::_listenOnPort(int port) {
  if (!valid_port(port)) return false;
  const int yes = 1;
  if (setsockopt(m_nativeSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 makes the system choose a free one, which localPort can then tell.
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(m_nativeSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0)
    return false;
  m_sendBuffer.clear();
  m_sendOffset = 0;
  m_receiveBuffer.clear();
  if (listen(m_nativeSocket, listen_backlog) < 0) return false;
  m_listening = true;
  return true;
}

bool CFSocketWrapper::_catchConnectionOnSocket(int descriptor) {
  std::lock_guard<std::mutex> guard(class_lock());
  m_nativeSocket = descriptor;
  if (_open() && _appendSocketToRunLoop()) {
    m_connected = true;
    return true;
  }
  _removeSocketFromRunLoop();
  _close();
  return false;
}

int CFSocketWrapper::localPort() const {
  if (m_nativeSocket < 0) return -1;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(m_nativeSocket, reinterpret_cast<sockaddr *>(&address), &length) < 0) return -1;
  return ntohs(address.sin_port);
}

void CFSocketWrapper::_socketConnectEvent() {
  int error = m_connectError;
  if (error == 0) {
    socklen_t length = sizeof error;
    if (getsockopt(m_nativeSocket, SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
  }
  if (error == 0) {
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    if (getpeername(m_nativeSocket, reinterpret_cast<sockaddr *>(&peer), &peer_length) < 0)
      return;  // still under way: the next event tells
  }
  if (error != 0) {
    // A refused or failed connect: closed and reported, never as connected.
    _socketDisconnected();
    return;
  }
  m_connecting = false;
  m_connected = true;
  _disarmWriteEvents();
  // The delegate may delete the wrapper in socketConnected. The local copy keeps the flag
  // readable, and testing it first keeps the rest of the condition from touching freed members.
  // Bytes queued while the connect was under way are sent now.
  const std::shared_ptr<bool> alive = m_alive;
  if (m_delegate) m_delegate->socketConnected(this);
  if (*alive && m_connected && unsentLength() > 0) _writeDataToSocket();
}

void CFSocketWrapper::_socketDisconnected() {
  m_connected = false;
  // Sources leave before the descriptor is closed, since its number can be reused for another
  // file. The delegate hears last, and nothing here follows its call, so it may delete the
  // wrapper.
  _removeSocketFromRunLoop();
  _close();
  if (m_delegate) m_delegate->socketDisconnected(this);
}

void CFSocketWrapper::_socketNewConnection() {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  const int descriptor = accept4(m_nativeSocket, reinterpret_cast<sockaddr *>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (descriptor < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      m_acceptFailures++;
      _pauseListening();
    }
    return;
  }
  auto connection = std::make_unique<CFSocketWrapper>();
  if (!connection->_catchConnectionOnSocket(descriptor)) return;  // it closed the descriptor
  // Ownership passes to the delegate; without one the new connection is destroyed here and so
  // closed.
  if (m_delegate) m_delegate->socket(this, std::move(connection));
}

void CFSocketWrapper::_socketDataAvailable() {
  // The delegate gets the size of all held bytes, not just the new ones. A result of 0 or below
  // means that nothing new came or that the wrapper was disconnected and perhaps deleted, so no
  // member is read then.
  if (_readDataFromSocket() > 0 && m_delegate)
    m_delegate->socket(this, static_cast<unsigned>(m_receiveBuffer.size()));
}

void CFSocketWrapper::_socketWritable() { _writeDataToSocket(); }

long CFSocketWrapper::_readDataFromSocket() {
  int pending = 0;
  size_t n;
  if (ioctl(m_nativeSocket, FIONREAD, &pending) < 0) {
    if (errno == EINVAL) return -1;
    n = 1;
  } else {
    // With nothing pending one byte is still asked for, since only a read tells an end of stream
    // (0) from a false alarm (EAGAIN).
    n = pending > 0 ? static_cast<size_t>(pending) : 1;
  }
  const size_t held = m_receiveBuffer.size();
  const size_t room = m_receiveLimit > held ? m_receiveLimit - held : 0;
  if (room == 0) {
    // The peer sends more than the delegate takes: hold no more of it.
    _socketDisconnected();
    return -1;
  }
  // With a limit of 10, 8 bytes held and 5 pending, 2 are read and 3 stay in the kernel. They
  // raise the next event, and if the delegate has taken nothing by then, room is 0 and the
  // connection ends.
  if (n > room) n = room;
  m_receiveBuffer.resize(held + n);
  const ssize_t r = ::read(m_nativeSocket, m_receiveBuffer.data() + held, n);
  m_receiveBuffer.resize(held + (r > 0 ? static_cast<size_t>(r) : 0));
  if (r == 0 || (r < 0 && !would_block(errno))) {
    _socketDisconnected();
    return r;
  }
  return r;
}

long CFSocketWrapper::_writeDataToSocket() {
  if (m_connecting) return 0;  // the connect event writes what waits
  // A writable socket would fire on every turn of the loop, so the source is armed again below
  // only if bytes remain.
  _disarmWriteEvents();
  const size_t unsent = unsentLength();
  if (unsent == 0 || m_nativeSocket < 0) return 0;
  // MSG_NOSIGNAL makes a closed peer show as an EPIPE result instead of a SIGPIPE, which by
  // default would end the process.
  const ssize_t n = ::send(m_nativeSocket, m_sendBuffer.data() + m_sendOffset, unsent, MSG_NOSIGNAL);
  if (n < 0) {
    if (would_block(errno)) {
      _armWriteEvents();
      return 0;
    }
    // EPIPE, ECONNRESET and the rest: the peer is gone.
    _socketDisconnected();
    return -1;
  }
  if (static_cast<size_t>(n) < unsent) _armWriteEvents();
  m_sendOffset += static_cast<size_t>(n);
  if (m_sendOffset == m_sendBuffer.size()) {
    m_sendBuffer.clear();
    m_sendOffset = 0;
    // The buffer is reset before this call, so the delegate may queue more from inside it.
    if (m_delegate) m_delegate->socketDataSent(this);
  } else if (m_sendOffset >= (64u << 10) && m_sendOffset * 2 >= m_sendBuffer.size()) {
    // Sent bytes are cut off only when they are at least 64 KiB and half of the buffer, so a cut
    // moves no more bytes than were sent. With 200000 in the buffer, an offset of 70000 stays and
    // one of 110000 is cut, leaving 90000.
    m_sendBuffer.erase(0, m_sendOffset);
    m_sendOffset = 0;
  }
  return static_cast<long>(n);
}

std::optional<std::string> CFSocketWrapper::readData(unsigned n) {
  const size_t take = n < m_receiveBuffer.size() ? n : m_receiveBuffer.size();
  if (take == 0) return std::nullopt;
  std::string out = m_receiveBuffer.substr(0, take);
  m_receiveBuffer.erase(0, take);
  return out;
}

std::optional<std::string> CFSocketWrapper::readLineAsStringWithEncoding(const char *encoding) {
  // In "ab\r\n" the line feed is at 3: length drops to 2, and 4 bytes leave the buffer. Without a
  // line feed nothing is consumed, and the partial line waits for more data.
  const size_t lf = m_receiveBuffer.find('\n');
  if (lf == std::string::npos) return std::nullopt;
  size_t length = lf;
  if (length > 0 && m_receiveBuffer[length - 1] == '\r') length--;
  std::string line;
  if (!encoding || g_ascii_strcasecmp(encoding, "UTF-8") == 0 ||
      g_ascii_strcasecmp(encoding, "UTF8") == 0) {
    // A line that cannot be decoded also answers nullopt and remains in the buffer.
    if (!g_utf8_validate(m_receiveBuffer.data(), static_cast<gssize>(length), nullptr))
      return std::nullopt;
    line.assign(m_receiveBuffer, 0, length);
  } else {
    gsize written = 0;
    gchar *converted = g_convert(m_receiveBuffer.data(), static_cast<gssize>(length), "UTF-8",
                                 encoding, nullptr, &written, nullptr);
    if (!converted) return std::nullopt;
    line.assign(converted, written);
    g_free(converted);
  }
  m_receiveBuffer.erase(0, lf + 1);
  return line;
}

bool CFSocketWrapper::writeData(std::string_view bytes) {
  if (m_nativeSocket < 0 || m_listening) return false;
  if (bytes.empty()) return true;
  // All or nothing: with a limit of 100 and 90 unsent, 10 more bytes are taken and 11 are refused
  // whole.
  if (unsentLength() + bytes.size() > m_sendLimit) return false;
  m_sendBuffer.append(bytes);
  // Sends what the socket takes at once; the rest waits for write events. True thus means
  // accepted, not delivered, and a send that fails here reaches the delegate as a disconnect
  // before this returns.
  _writeDataToSocket();
  return true;
}

bool CFSocketWrapper::writeString(std::string_view string, const char *encoding) {
  if (!encoding || g_ascii_strcasecmp(encoding, "UTF-8") == 0 ||
      g_ascii_strcasecmp(encoding, "UTF8") == 0) {
    if (!g_utf8_validate(string.data(), static_cast<gssize>(string.size()), nullptr)) return false;
    return writeData(string);
  }
  gsize written = 0;
  gchar *converted = g_convert(string.data(), static_cast<gssize>(string.size()), encoding,
                               "UTF-8", nullptr, &written, nullptr);
  if (!converted) return false;
  // The explicit length matters: encodings such as UTF-16 put zero bytes in the text.
  const bool ok = writeData(std::string_view(converted, written));
  g_free(converted);
  return ok;
}
