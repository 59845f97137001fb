#include "shell/window_controller.h"

#include "base/document_base.h"
#include "base/localization.h"
#include "gdl/context.h"

PlexaWindowController::PlexaWindowController(PlexaDocumentBase &document) {
  set_title(document.displayName());
  set_default_size(640, 480);
  add_events(Gdk::POINTER_MOTION_MASK);
  status_.set_text(PlexaLocalizedString("STEP_INI"));
  status_.set_line_wrap(true);
  add(status_);
  status_.show();
}

PlexaWindowController::~PlexaWindowController() = default;

GtkWindow *PlexaWindowController::window() const {
  return GTK_WINDOW(const_cast<PlexaWindowController *>(this)->gobj());
}

void PlexaWindowController::setProgress(int progress, int step) {
  if (progress == -1 && step == -1)
    status_.set_text(PlexaLocalizedString("STEP_INI"));
}

void PlexaWindowController::setDisplayMode(int mode) {
  displayMode_ = mode;
  if (mode == PLEXA_DISPLAY_FAILED)
    status_.set_text(PlexaLocalizedString("layoutError"));
  else if (mode == PLEXA_DISPLAY_GRAPH)
    status_.set_text(PlexaLocalizedString("graphShown"));
}

void PlexaWindowController::handleApplicationEvent(const PlexaApplicationEvent &event) {
  if (event.subtype >= 0 && event.subtype < 3)
    ++events_[event.subtype];
}
