// The application's documents: a PlexaDocument for each file, holding the
// bytes as read, with its window controller; its worker starts at once.
#include <gio/gio.h>

#include "document/document.h"
#include "shell/document_controller.h"

PlexaDocumentFactory PlexaApplicationDocumentFactory() {
  return [](GFile *file, GBytes *bytes, std::string &) -> std::unique_ptr<PlexaDocumentBase> {
    auto document = std::make_unique<PlexaDocument>(file);
    document->loadDataRepresentation(bytes);
    document->makeWindowControllers();
    document->showWindows();
    return document;
  };
}
