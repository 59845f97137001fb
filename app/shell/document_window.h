// The window of one document until the document window proper exists: an
// application window (so it shows the menu bar) titled with the document's
// display name, empty inside. It takes the application-defined events and
// the shadow's redraw requests, which need a graph view to act on.
#pragma once

#include <gtkmm/applicationwindow.h>

#include "shell/application_event.h"
#include "shell/delegate.h"

class PlexaDocumentBase;

class PlexaDocumentWindow : public Gtk::ApplicationWindow,
                            public PlexaApplicationEventReceiver,
                            public PlexaGraphWindowMethods {
public:
  explicit PlexaDocumentWindow(PlexaDocumentBase &document);

  void handleApplicationEvent(const PlexaApplicationEvent &event) override;
  bool graphShowsHighlightOrSelectedEdge() const override { return false; }
  void setGraphNeedsDisplay() override { queue_draw(); }

  int applicationEventCount(int subtype) const { return subtype >= 0 && subtype < 3 ? events_[subtype] : 0; }

private:
  int events_[3] = {0, 0, 0};
};
