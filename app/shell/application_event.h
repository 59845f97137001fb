// The application-defined events that the application sends to its document
// windows: 0 idle begins, 1 idle ends, 2 leave the tool gesture.
#pragma once

typedef struct _GtkWindow GtkWindow;

struct PlexaModelEvent {
  GtkWindow *window = nullptr; // the window the event happened in
  double x = 0, y = 0;         // in that window
  double rootX = 0, rootY = 0; // global
  unsigned modifiers = 0;      // GdkModifierType
  double timestamp = 0;        // seconds
};

struct PlexaApplicationEvent {
  int subtype = 0;
  GtkWindow *window = nullptr;
  double x = 0, y = 0;
  unsigned modifiers = 0;
  double timestamp = 0;
};

// Implemented by document windows; called directly (never queued).
class PlexaApplicationEventReceiver {
public:
  virtual ~PlexaApplicationEventReceiver() = default;
  virtual void handleApplicationEvent(const PlexaApplicationEvent &event) = 0;
};
