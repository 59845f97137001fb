// The reader/writer gate of one document's layout context.
//
// Readers (an export, copy, print) hold the read side for a whole render;
// the layout worker holds the write side for each job and for destroying the
// context, waiting on its own thread until running readers are done. A
// waiting writer keeps new readers out, so that a stream of exports cannot
// hold a relayout off for ever. The main thread never waits: it only tries
// the read side (tryRead) and gives up when a job holds the gate.
#pragma once

#include <condition_variable>
#include <mutex>

class PlexaDocumentGate {
public:
  void lockRead();
  bool tryRead();
  void unlockRead();
  void lockWrite();
  void unlockWrite();

  // Readers inside now; for tests.
  int readers() const;
  bool writerInside() const;

private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_readers = 0;
  int m_writersWaiting = 0;
  bool m_writer = false;
};

// Holds the read side for a scope; ok() tells whether a try succeeded.
class PlexaReadLock {
public:
  explicit PlexaReadLock(PlexaDocumentGate &gate) : m_gate(&gate) { gate.lockRead(); }
  PlexaReadLock(PlexaDocumentGate &gate, std::try_to_lock_t)
      : m_gate(gate.tryRead() ? &gate : nullptr) {}
  ~PlexaReadLock() {
    if (m_gate)
      m_gate->unlockRead();
  }
  PlexaReadLock(const PlexaReadLock &) = delete;
  PlexaReadLock &operator=(const PlexaReadLock &) = delete;
  bool ok() const { return m_gate != nullptr; }

private:
  PlexaDocumentGate *m_gate;
};

class PlexaWriteLock {
public:
  explicit PlexaWriteLock(PlexaDocumentGate &gate) : m_gate(gate) { gate.lockWrite(); }
  ~PlexaWriteLock() { m_gate.unlockWrite(); }
  PlexaWriteLock(const PlexaWriteLock &) = delete;
  PlexaWriteLock &operator=(const PlexaWriteLock &) = delete;

private:
  PlexaDocumentGate &m_gate;
};
