// The application's documents: a PlexaDocument for every file read. Its
// worker starts at once; its window controller is made on the window the
// document controller's window maker makes, when the worker announces
// itself through the main loop, and only then does the first job start.
#include <mutex>

#include "document/document.h"
#include "shell/document_controller.h"
#include "shell/window_controller.h"

PlexaDocumentFactory PlexaApplicationDocumentFactory() {
  return [](GFile *file, GBytes *bytes, std::string &) -> std::unique_ptr<PlexaDocumentBase> {
    static std::once_flag installed;
    std::call_once(installed, PlexaInstallDocumentEnvironment);
    auto document = std::make_unique<PlexaDocument>(file);
    document->loadDataRepresentation(bytes);
    document->makeWindowsWhenAnnounced();
    return document;
  };
}
