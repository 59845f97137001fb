// The application's documents. Until the document machinery exists a document
// is its file only: its window stays empty.
#include "shell/document_controller.h"

PlexaDocumentFactory PlexaApplicationDocumentFactory() {
  return [](GFile *file, GBytes *, std::string &) { return std::make_unique<PlexaDocumentBase>(file); };
}
