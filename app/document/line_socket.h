#pragma once
// A line-oriented TCP socket for thread servers.
//
// CFSocketWrapper: one non-blocking IPv4 stream socket served by the
// thread-default GMainContext of the thread that opened it (the global one on
// the main thread), with a send buffer, a receive buffer, a reader of lines
// that end in LF or CR LF, and callbacks to a delegate. Listeners bind the
// loopback address only. Both buffers are bounded: a peer that sends more
// than the receive limit without the delegate taking it is disconnected, and
// writeData refuses what would pass the send limit.
//
// A wrapper is used on one thread, the one whose context it joined; its
// buffers and flags are not locked. One process-wide lock serialises opening,
// connecting, listening and taking over a descriptor.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GSource GSource;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

class CFSocketWrapper;

// The wrapper's callbacks, each optional (the defaults do nothing). For one
// connection: socketConnected (only for a connection the wrapper started),
// then data and sent events, then at most one socketDisconnected. The
// delegate may destroy the wrapper from any callback.
class CFSocketWrapperDelegate {
 public:
  virtual ~CFSocketWrapperDelegate() = default;
  virtual void socketConnected(CFSocketWrapper *) {}
  // The peer closed, a read or write failed, the connect failed, or the
  // receive buffer overflowed; the wrapper is closed already.
  virtual void socketDisconnected(CFSocketWrapper *) {}
  // A listener accepted a connection: the new, connected wrapper is the
  // delegate's (dropping it closes the connection).
  virtual void socket(CFSocketWrapper *, std::unique_ptr<CFSocketWrapper>) {}
  // A read added bytes; length is the whole receive buffer's.
  virtual void socket(CFSocketWrapper *, unsigned /*length*/) {}
  // A write emptied the send buffer.
  virtual void socketDataSent(CFSocketWrapper *) {}
};

class CFSocketWrapper {
 public:
  static constexpr size_t default_receive_limit = 1u << 20; // 1 MiB
  static constexpr size_t default_send_limit = 4u << 20;    // 4 MiB

  CFSocketWrapper();
  ~CFSocketWrapper();
  CFSocketWrapper(const CFSocketWrapper &) = delete;
  CFSocketWrapper &operator=(const CFSocketWrapper &) = delete;

  // Not owned.
  void setDelegate(CFSocketWrapperDelegate *delegate) { m_delegate = delegate; }
  CFSocketWrapperDelegate *delegate() const { return m_delegate; }

  // Starts connecting to host:port (IPv4); the outcome arrives as
  // socketConnected or, when the connect fails, socketDisconnected. false,
  // with the wrapper closed, when the name cannot be looked up, the port lies
  // outside 0 to 65535 or the socket cannot be made.
  bool connectToHost(const char *host, int port);
  // Listens on 127.0.0.1:port (0: a port the system picks, see localPort).
  bool listenOnPort(int port);

  // The first n bytes of the receive buffer (fewer when it holds fewer),
  // removed from it; nothing when it is empty or n is 0.
  std::optional<std::string> readData(unsigned n);
  // The first line of the receive buffer without its LF and a CR right before
  // it, decoded from the encoding (a GLib charset name, "UTF-8" for none) into
  // UTF-8 and removed with its LF. Nothing when the buffer holds no LF or the
  // line cannot be decoded; the line then stays at the head.
  std::optional<std::string> readLineAsStringWithEncoding(const char *encoding = "UTF-8");

  // Queues the bytes and writes what the socket takes now. false, queueing
  // nothing, when the wrapper has no socket or the send buffer would pass
  // its limit; empty data is true and does nothing.
  bool writeData(std::string_view bytes);
  // writeData of the UTF-8 string converted to the encoding; false when it
  // cannot be converted.
  bool writeString(std::string_view string, const char *encoding = "UTF-8");

  void setReceiveLimit(size_t bytes) { m_receiveLimit = bytes; }
  void setSendLimit(size_t bytes) { m_sendLimit = bytes; }
  size_t receiveLimit() const { return m_receiveLimit; }
  size_t sendLimit() const { return m_sendLimit; }

  bool isConnected() const { return m_connected; }
  bool isListening() const { return m_listening; }
  int nativeSocket() const { return m_nativeSocket; }
  // The local port of an open socket, -1 without one.
  int localPort() const;
  size_t receivedLength() const { return m_receiveBuffer.size(); }
  size_t unsentLength() const { return m_sendBuffer.size() - m_sendOffset; }
  // Accepts of a listener that failed for want of descriptors or memory.
  int acceptFailures() const { return m_acceptFailures; }

  // Takes over a connected descriptor (closed again when that fails); used
  // for accepted connections.
  bool _catchConnectionOnSocket(int descriptor);

 private:
  friend struct CFSocketWrapperEvents;

  bool _open();
  void _close();
  bool _connectToHost(const char *host, int port);
  bool _listenOnPort(int port);
  bool _appendSocketToRunLoop();
  void _removeSocketFromRunLoop();
  void _armWriteEvents();
  void _disarmWriteEvents();
  void _pauseListening();
  long _readDataFromSocket();
  long _writeDataToSocket();

  void _socketConnectEvent();
  void _socketDisconnected();
  void _socketNewConnection();
  void _socketDataAvailable();
  void _socketWritable();

  CFSocketWrapperDelegate *m_delegate = nullptr;
  int m_nativeSocket = -1;
  GMainContext *m_context = nullptr; // the context the sources are attached to
  GSource *m_readSource = nullptr;
  GSource *m_writeSource = nullptr;
  GSource *m_resumeSource = nullptr; // a listener paused after running out of descriptors
  bool m_connected = false;
  bool m_connecting = false;
  int m_connectError = 0; // a connect refused at once, told on the connect event
  bool m_listening = false;
  int m_acceptFailures = 0;
  std::string m_sendBuffer;
  size_t m_sendOffset = 0; // bytes at the buffer's head already sent
  std::string m_receiveBuffer;
  size_t m_receiveLimit = default_receive_limit;
  size_t m_sendLimit = default_send_limit;
  std::shared_ptr<bool> m_alive;
};
