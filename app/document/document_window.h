// What a document asks of each of its window controllers. The shell's
// PlexaWindowController implements it on a GTK window; tests fake it. Every
// call is on the main thread.
#pragma once

#include <string>

struct plexa_context;
typedef struct _GtkWindow GtkWindow;
class PlexaView;

// Display modes of a document window.
enum PlexaDisplayMode {
  PLEXA_DISPLAY_NONE = 0,     // no result yet
  PLEXA_DISPLAY_GRAPH = 1,    // the context given by setGraph is shown
  PLEXA_DISPLAY_RELAYOUT = 2, // a layout runs: only the background, no mouse
  PLEXA_DISPLAY_FAILED = 3,   // reading or layout failed
};

class PlexaDocumentWindow {
public:
  virtual ~PlexaDocumentWindow() = default;
  // (-1, -1) resets the progress display; otherwise a progress of 100 makes
  // the bar indeterminate, 0 or more sets its value, and a step of 0 or more
  // shows the step's text.
  virtual void setProgress(int progress, int step) = 0;
  // Shows the progress overlay; answers true (it is open).
  virtual bool openProgressSheet() = 0;
  // Hides it; answers false (it is closed).
  virtual bool closeProgressSheet() = 0;
  virtual void setGraph(plexa_context *ctx) = 0;
  virtual void setDisplayMode(int mode) = 0;
  virtual int displayMode() const = 0;
  virtual PlexaView *graphView() const = 0;
  virtual GtkWindow *window() const = 0;
  virtual void PlexaPerformIndexSearch(const std::string &text) = 0;
  // The enabled state of the window's toolbar items may have changed.
  virtual void revalidateToolbar() = 0;
  // A relayout starts: the window's view ends a running animation now (a
  // relayout transition posts its finished notification before the next
  // start), so that no step reads the context while the worker lays it out.
  virtual void finishAnimationNow() {}
  // The document closes: the view's animation stops without its end steps.
  virtual void stopAnimation() {}
};
