/*
 * Counts readers, waiting writers and the one writer inside under a mutex, and wakes blocked
 * threads through a single condition variable when a writer or the last reader leaves.
 */
#include "document/document_gate.h"

void PlexaDocumentGate::lockRead() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_writer && m_writersWaiting == 0; });
  ++m_readers;
}

bool PlexaDocumentGate::tryRead() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_writer || m_writersWaiting > 0)
    return false;
  ++m_readers;
  return true;
}

void PlexaDocumentGate::unlockRead() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (--m_readers == 0)
    m_changed.notify_all();
}

void PlexaDocumentGate::lockWrite() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Counted before the wait, so that lockRead and tryRead turn new readers away while this writer
  // still waits for the old ones.
  ++m_writersWaiting;
  m_changed.wait(lock, [this] { return !m_writer && m_readers == 0; });
  --m_writersWaiting;
  m_writer = true;
}

void PlexaDocumentGate::unlockWrite() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_writer = false;
  m_changed.notify_all();
}

int PlexaDocumentGate::readers() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_readers;
}

bool PlexaDocumentGate::writerInside() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_writer;
}
