// The document window controller in its least form: the progress overlay
// over the window's empty background, the context and display mode it is
// given, and the finished-relayout notification of modes 1 and 3. The graph
// view, tools, toolbar and status bar come with the full controller.
//
// It works on a window the application made (the document controller's
// window maker): the overlay becomes the window's content, with whatever
// the window held before as the overlay's main child.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "document/document.h"
#include "document/window_controlling.h"

class PlexaWindowController : public PlexaWindowControlling {
public:
  PlexaWindowController(PlexaDocument &document, GtkWindow *window);
  ~PlexaWindowController() override;

  void setProgress(int progress, int step) override;
  bool openProgressSheet() override;
  bool closeProgressSheet() override;
  void setGraph(plexa_context *ctx) override { m_graph = ctx; }
  void setDisplayMode(int mode) override;
  int displayMode() const override { return m_mode; }
  PlexaView *graphView() const override { return nullptr; }
  GtkWindow *window() const override { return m_window; }
  void PlexaPerformIndexSearch(const std::string &) override {}
  void revalidateToolbar() override {}

  plexa_context *graph() const { return m_graph; }
  PlexaDocument *document() const { return m_document.get(); }

  // The overlay's state, for tests and the status of the window.
  bool progressOverlayShown() const;
  double progressValue() const;
  bool progressPulsing() const { return m_pulse != 0; }
  std::string progressText() const;

  // The localisation key of a progress step ("" for none).
  static const char *stepKey(int step);

private:
  static gboolean pulse(gpointer self);
  static void widgetGone(GtkWidget *widget, gpointer self);
  void startPulse();
  void stopPulse();

  PlexaDocumentRef m_document;
  GtkWindow *m_window;
  GtkWidget *m_overlay = nullptr;
  GtkWidget *m_revealer = nullptr;
  GtkWidget *m_bar = nullptr;
  GtkWidget *m_label = nullptr;
  guint m_pulse = 0;
  bool m_indeterminate = false;
  plexa_context *m_graph = nullptr;
  int m_mode = PLEXA_DISPLAY_NONE;
};

// Sets the shared document environment of the application: window
// controllers on the documents' windows, the beep after a layout, the
// attention request.
void PlexaInstallDocumentEnvironment();
