// Thread servers: one object on a thread of its own that carries out one kind
// of long job (a document's layout, an export) for a controller on the main
// thread.
//
// Server and controller never call each other directly. The controller holds
// a PlexaDOServerProxy: what it sends runs on the server's thread, one request
// at a time, in arrival order. The server holds a PlexaDOControllerProxy: what
// it sends runs on the main thread, from one wake-up of the default
// GMainContext that drains the connection's queue in order, so a one-way
// progress report always arrives before any later synchronous call. A
// synchronous call waits for the main loop's answer.
//
// Every datum that crosses threads goes through the locked queues here; GLib
// is used only to wake the main loop. Objects cross as std::any values;
// objects that both threads share cross as full-width shared handles
// (std::shared_ptr), never as truncated pointer bytes.
//
// Neither start() nor terminate() blocks the main loop: terminate() makes the
// server take no further request and drop the queued ones that have not
// begun; the running job ends (it can read isTerminated()), its reports and
// results still arrive in order, and then the thread frees the server and
// ends. The controller's connection hears of that end last.
#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <memory>

class PlexaDOServer;
class PlexaDOControllerMethods;
struct PlexaDOChannel;

// A shared handle for an object that both threads use (a search index, an
// exporter): the receiver gets the very same object.
template <class T> using PlexaDOHandle = std::shared_ptr<T>;

// The controller's view of its server. Empty (false) when no server exists.
class PlexaDOServerProxy {
public:
  PlexaDOServerProxy() = default;
  explicit operator bool() const { return channel_ != nullptr; }

  // Queues work(arg) and returns at once. arg may be empty (nil).
  void start(std::any arg) const;
  // A set-up message: runs on the server's thread before any request sent after it.
  void send(std::function<void(PlexaDOServer &)> message) const;
  template <class S> void sendTo(std::function<void(S &)> message) const {
    send([message = std::move(message)](PlexaDOServer &s) { message(static_cast<S &>(s)); });
  }
  // Returns at once; see the file comment.
  void terminate() const;

  friend bool operator==(const PlexaDOServerProxy &a, const PlexaDOServerProxy &b) {
    return a.channel_ == b.channel_;
  }

private:
  friend class PlexaDOConnection;
  friend struct PlexaDOThreadBody;
  std::shared_ptr<PlexaDOChannel> channel_;
};

// The server's view of its controller.
class PlexaDOControllerProxy {
public:
  // One-way: queued for the main thread; the server goes on at once.
  void setServerProgress(int progress, int step) const;
  // Synchronous: runs fn with the controller on the main thread and waits.
  // false ("no controller") at once when the controller's connection was
  // invalidated, or when it is invalidated before fn could run.
  bool call(std::function<void(PlexaDOControllerMethods &)> fn) const;
  template <class C> bool callAs(std::function<void(C &)> fn) const {
    return call([fn = std::move(fn)](PlexaDOControllerMethods &c) { fn(dynamic_cast<C &>(c)); });
  }
  // One-way form of call: runs fn on the main thread later, in order.
  void post(std::function<void(PlexaDOControllerMethods &)> fn) const;

private:
  friend struct PlexaDOThreadBody;
  std::shared_ptr<PlexaDOChannel> channel_;
};

// What a controller adopts (the document, the export controller). All of it
// runs on the main thread.
class PlexaDOControllerMethods {
public:
  virtual ~PlexaDOControllerMethods() = default;
  // server is empty when the server's initialiser failed: no job will run.
  virtual void setServer(PlexaDOServerProxy server, int tag) = 0;
  virtual void setServerProgress(int progress, int step) = 0;
};

// The controller's end of the connection pair, made by
// startServerThreadWithTag. The controller owns it and invalidates it when it
// lets go of the server; until then the controller must outlive it.
class PlexaDOConnection {
public:
  ~PlexaDOConnection(); // invalidates; never waits for the thread
  PlexaDOConnection(const PlexaDOConnection &) = delete;
  PlexaDOConnection &operator=(const PlexaDOConnection &) = delete;

  // No more messages reach the controller; pending and later synchronous
  // calls of the server answer "no controller". Main thread.
  void invalidate();
  bool isValid() const;

  // Called on the main thread once the server's thread has ended, after every
  // message it sent was carried out (not called after invalidate()).
  void setEndedHandler(std::function<void()> handler);

  // True once the server's thread has finished (the server object is freed).
  bool threadHasEnded() const;
  // Waits for the thread's end while running the default main context, so
  // that the server's synchronous calls are still answered (tests, quit).
  // Answers false when timeout_seconds passed first.
  bool waitForThreadEnd(double timeout_seconds = 30.0);

  // The server proxy, once setServer has arrived (empty before and after a
  // failed initialiser).
  PlexaDOServerProxy server() const;

private:
  friend class PlexaDOServer;
  explicit PlexaDOConnection(std::shared_ptr<PlexaDOChannel> channel);
  std::shared_ptr<PlexaDOChannel> channel_;
};

// The base class of every thread server.
class PlexaDOServer {
public:
  using Factory = std::function<std::unique_ptr<PlexaDOServer>()>;

  virtual ~PlexaDOServer() = default;

  // Starts a server of class S (default-constructible) on a new thread for
  // the controller. Main thread. The answer is the controller's connection.
  template <class S>
  static std::unique_ptr<PlexaDOConnection> startServerThreadWithTag(int tag,
                                                                     PlexaDOControllerMethods &controller) {
    return startServerThread(tag, controller, [] { return std::unique_ptr<PlexaDOServer>(new S()); });
  }
  static std::unique_ptr<PlexaDOConnection> startServerThread(int tag, PlexaDOControllerMethods &controller,
                                                              Factory make);

  // Runs on the server's thread before setServer is sent. Overrides call the
  // base first; false means "no server": the controller gets setServer with
  // an empty proxy, no job runs and the thread ends.
  virtual bool initForParent(PlexaDOControllerProxy parent, int tag);

  // The job, on the server's thread. The base does nothing.
  virtual void work(std::any arg);

  // True once terminate() was sent; a long job may read it to stop early.
  bool isTerminated() const;

  int serverTag() const { return m_serverTag; }

  // Tests and quit: the number of server threads that have not ended yet.
  static int runningServerThreads();

protected:
  PlexaDOControllerProxy m_parent;
  int m_serverTag = 0;

private:
  friend struct PlexaDOThreadBody;
  std::shared_ptr<PlexaDOChannel> channel_;
};
