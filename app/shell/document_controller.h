// The open documents: which are open, which is current (that of the most
// recently active document window) and which document each window shows.
//
// Documents are made by a factory from the file and its bytes, so that the
// document machinery plugs its PlexaDocument in (PlexaApplicationDocumentFactory).
// Windows are made by a window maker for each new document. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/document_base.h"

typedef struct _GtkWindow GtkWindow;

class PlexaDocumentController {
public:
  using WindowMaker = std::function<GtkWindow *(PlexaDocumentBase &document)>;

  static PlexaDocumentController &sharedDocumentController();

  PlexaDocumentController();
  ~PlexaDocumentController();
  PlexaDocumentController(const PlexaDocumentController &) = delete;
  PlexaDocumentController &operator=(const PlexaDocumentController &) = delete;

  void setDocumentFactory(PlexaDocumentFactory factory);
  void setWindowMaker(WindowMaker maker);

  std::vector<PlexaDocumentBase *> documents() const;
  PlexaDocumentBase *currentDocument() const;
  PlexaDocumentBase *documentForWindow(const GtkWindow *window) const;
  PlexaDocumentBase *documentForFile(GFile *file) const;
  std::vector<GtkWindow *> windowsOfDocument(const PlexaDocumentBase *document) const;

  // Makes a document from the bytes and its window; nullptr with error set
  // when the factory refuses.
  PlexaDocumentBase *makeDocument(GFile *file, GBytes *bytes, std::string &error);
  // Takes a document made elsewhere (and makes no window for it).
  PlexaDocumentBase *addDocument(std::unique_ptr<PlexaDocumentBase> document);
  void addWindow(PlexaDocumentBase *document, GtkWindow *window);
  // A window left: the document it showed closes with its last window.
  void windowClosed(GtkWindow *window);

  // A document window became the active one: its document becomes current,
  // and NSWindowDidBecomeMainNotification is posted with the window.
  void windowBecameActive(GtkWindow *window);

  // Removes the document (so that observers of the closed notification never
  // see it as open or current), tells it to close, posts
  // PlexaDocumentClosedNotification when it had a result, then frees it.
  void closeDocument(PlexaDocumentBase *document);
  void closeAllDocuments();

private:
  struct Open {
    std::unique_ptr<PlexaDocumentBase> document;
    std::vector<GtkWindow *> windows;
  };
  Open *find(const PlexaDocumentBase *document);
  const Open *find(const PlexaDocumentBase *document) const;

  std::vector<Open> open_;
  // Documents in the order their windows were last active, most recent last.
  std::vector<PlexaDocumentBase *> activation_;
  PlexaDocumentFactory factory_;
  WindowMaker windowMaker_;
};

// The factory the application uses (the document machinery's PlexaDocument).
PlexaDocumentFactory PlexaApplicationDocumentFactory();
