/*
 * Sets up the document's placeholder window and tallies application events by subtype; subtypes
 * outside 0 to 2 are ignored.
 */
#include "shell/document_window.h"

#include "base/document_base.h"

PlexaDocumentWindow::PlexaDocumentWindow(PlexaDocumentBase &document) {
  set_title(document.displayName());
  set_default_size(640, 480);
  add_events(Gdk::POINTER_MOTION_MASK);
}

void PlexaDocumentWindow::handleApplicationEvent(const PlexaApplicationEvent &event) {
  if (event.subtype >= 0 && event.subtype < 3)
    ++events_[event.subtype];
}
