// What the shell knows of an open document: its file. The document machinery
// (app/document) derives its PlexaDocument from this; the shell's document
// controller keeps the open ones, the current one and each window's document,
// and makes them through a factory from (file, bytes).
#pragma once

#include <functional>
#include <memory>
#include <string>

typedef struct _GFile GFile;
typedef struct _GBytes GBytes;

class PlexaDocumentBase {
public:
  explicit PlexaDocumentBase(GFile *file); // keeps a reference
  virtual ~PlexaDocumentBase();
  PlexaDocumentBase(const PlexaDocumentBase &) = delete;
  PlexaDocumentBase &operator=(const PlexaDocumentBase &) = delete;

  GFile *file() const { return file_; }
  std::string fileURL() const;  // file:// URI
  std::string fileName() const; // local path ("" when the file has none)
  std::string displayName() const;

  // Called by the document controller when the document is closed, after it
  // was removed from the open documents and before its closed notification:
  // stop the document's work (the worker is told to terminate).
  virtual void close() {}
  // Whether the document ever received a result (its closed notification is
  // posted only then).
  virtual bool hasResult() const { return false; }

private:
  GFile *file_;
};

// Makes a document from the file and the bytes read from it. Answers nullptr
// and sets error when the bytes cannot become a document.
using PlexaDocumentFactory =
    std::function<std::unique_ptr<PlexaDocumentBase>(GFile *file, GBytes *bytes, std::string &error)>;
