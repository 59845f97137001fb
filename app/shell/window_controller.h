// The window of one document, in its first form: an application window (so
// it shows the menu bar) titled with the document's display name, with a
// status line where the graph view will be. It takes what the document sends
// its window controllers (progress, results, display modes), the
// application-defined events and the shadow's redraw requests.
#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/label.h>

#include "document/document_window.h"
#include "shell/application_event.h"
#include "shell/delegate.h"

class PlexaDocumentBase;

class PlexaWindowController : public Gtk::ApplicationWindow,
                              public PlexaDocumentWindow,
                              public PlexaApplicationEventReceiver,
                              public PlexaGraphWindowMethods {
public:
  explicit PlexaWindowController(PlexaDocumentBase &document);
  ~PlexaWindowController() override;

  // PlexaDocumentWindow
  void setProgress(int progress, int step) override;
  bool openProgressSheet() override { return true; }
  bool closeProgressSheet() override { return false; }
  void setGraph(plexa_context *ctx) override { graph_ = ctx; }
  void setDisplayMode(int mode) override;
  int displayMode() const override { return displayMode_; }
  PlexaView *graphView() const override { return nullptr; }
  GtkWindow *window() const override;
  void PlexaPerformIndexSearch(const std::string &) override {}
  void revalidateToolbar() override {}

  // PlexaApplicationEventReceiver
  void handleApplicationEvent(const PlexaApplicationEvent &event) override;
  // PlexaGraphWindowMethods
  bool graphShowsHighlightOrSelectedEdge() const override { return false; }
  void setGraphNeedsDisplay() override { queue_draw(); }

  int applicationEventCount(int subtype) const { return subtype >= 0 && subtype < 3 ? events_[subtype] : 0; }
  std::string statusText() const { return status_.get_text(); }

private:
  Gtk::Label status_;
  plexa_context *graph_ = nullptr;
  int displayMode_ = PLEXA_DISPLAY_NONE;
  int events_[3] = {0, 0, 0};
};
