/*
 * Keeps the open documents, each owned by an entry that also lists its windows, and separately the
 * order in which documents were last active. Documents enter through makeDocument or addDocument,
 * gain windows through addWindow, and leave through closeDocument, which windowClosed and
 * closeAllDocuments also use. The activation list holds plain pointers, so a document must leave
 * both lists before it is freed.
 */
#include "shell/document_controller.h"

#include <gio/gio.h>

#include <algorithm>

#include "base/notification_center.h"

PlexaDocumentController &PlexaDocumentController::sharedDocumentController() {
  static PlexaDocumentController *controller = new PlexaDocumentController; // lives until the process ends
  return *controller;
}

PlexaDocumentController::PlexaDocumentController() : factory_(PlexaApplicationDocumentFactory()) {}

PlexaDocumentController::~PlexaDocumentController() = default;

void PlexaDocumentController::setDocumentFactory(PlexaDocumentFactory factory) { factory_ = std::move(factory); }

void PlexaDocumentController::setWindowMaker(WindowMaker maker) { windowMaker_ = std::move(maker); }

std::vector<PlexaDocumentBase *> PlexaDocumentController::documents() const {
  std::vector<PlexaDocumentBase *> out;
  for (const Open &o : open_)
    out.push_back(o.document.get());
  return out;
}

// Null is possible while documents are open: a document enters the activation list when one of its
// windows becomes active, not when it is added. Closing the current document makes the one active
// before it current again.
PlexaDocumentBase *PlexaDocumentController::currentDocument() const {
  return activation_.empty() ? nullptr : activation_.back();
}

// The result points into open_, so it is valid only until a document is added or removed.
PlexaDocumentController::Open *PlexaDocumentController::find(const PlexaDocumentBase *document) {
  for (Open &o : open_)
    if (o.document.get() == document)
      return &o;
  return nullptr;
}

const PlexaDocumentController::Open *PlexaDocumentController::find(const PlexaDocumentBase *document) const {
  for (const Open &o : open_)
    if (o.document.get() == document)
      return &o;
  return nullptr;
}

PlexaDocumentBase *PlexaDocumentController::documentForWindow(const GtkWindow *window) const {
  if (!window)
    return nullptr;
  for (const Open &o : open_)
    if (std::find(o.windows.begin(), o.windows.end(), window) != o.windows.end())
      return o.document.get();
  return nullptr;
}

PlexaDocumentBase *PlexaDocumentController::documentForFile(GFile *file) const {
  // Compares the locations, not the pointers, so a separate GFile object for the same location
  // also finds the document.
  for (const Open &o : open_)
    if (g_file_equal(o.document->file(), file))
      return o.document.get();
  return nullptr;
}

std::vector<GtkWindow *> PlexaDocumentController::windowsOfDocument(const PlexaDocumentBase *document) const {
  const Open *o = find(document);
  return o ? o->windows : std::vector<GtkWindow *>{};
}

PlexaDocumentBase *PlexaDocumentController::makeDocument(GFile *file, GBytes *bytes, std::string &error) {
  std::unique_ptr<PlexaDocumentBase> document = factory_ ? factory_(file, bytes, error) : nullptr;
  if (!document) {
    // A message set by the factory is kept; the general text fills in when there is none.
    if (error.empty())
      error = "the file cannot be shown";
    return nullptr;
  }
  // Added before the window is made, so the window maker can already find the document in the
  // controller. If it returns null, the document stays open without a window.
  PlexaDocumentBase *d = addDocument(std::move(document));
  if (windowMaker_)
    if (GtkWindow *w = windowMaker_(*d))
      addWindow(d, w);
  return d;
}

PlexaDocumentBase *PlexaDocumentController::addDocument(std::unique_ptr<PlexaDocumentBase> document) {
  PlexaDocumentBase *d = document.get();
  open_.push_back(Open{std::move(document), {}});
  return d;
}

void PlexaDocumentController::addWindow(PlexaDocumentBase *document, GtkWindow *window) {
  if (Open *o = find(document))
    o->windows.push_back(window);
}

void PlexaDocumentController::windowClosed(GtkWindow *window) {
  PlexaDocumentBase *d = documentForWindow(window);
  if (!d)
    return;
  Open *o = find(d);
  std::erase(o->windows, window);
  // With two windows, closing the first leaves the document open and closing the second closes it.
  // The entry o is gone after closeDocument and must not be used again.
  if (o->windows.empty())
    closeDocument(d);
}

void PlexaDocumentController::windowBecameActive(GtkWindow *window) {
  if (PlexaDocumentBase *d = documentForWindow(window)) {
    // Removing before appending keeps each document in the list once: from A, B, activating A
    // gives B, A.
    std::erase(activation_, d);
    activation_.push_back(d);
  }
  PlexaNotificationCenter::defaultCenter().post(NSWindowDidBecomeMainNotification, window);
}

void PlexaDocumentController::closeDocument(PlexaDocumentBase *document) {
  // The pointer is only compared, not followed, so a document that was already closed is ignored.
  auto it = std::find_if(open_.begin(), open_.end(), [&](const Open &o) { return o.document.get() == document; });
  if (it == open_.end())
    return;
  // Ownership moves out before the entry is erased, which keeps the document alive through close
  // and the notification; it is freed on return. An observer that asks to close it again finds no
  // entry.
  std::unique_ptr<PlexaDocumentBase> closing = std::move(it->document);
  open_.erase(it);
  std::erase(activation_, document);
  closing->close();
  if (closing->hasResult())
    PlexaNotificationCenter::defaultCenter().post(PlexaDocumentClosedNotification, closing.get());
}

void PlexaDocumentController::closeAllDocuments() {
  // Takes the last entry afresh each round instead of iterating, because closeDocument erases from
  // open_ and observers may change it as well.
  while (!open_.empty())
    closeDocument(open_.back().document.get());
}
