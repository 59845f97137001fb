#pragma once
// PlexaToolTip: the application's own tooltip, one small popup window shared
// by every document window. It shows a short text (plain, or with Pango
// attributes for smart tooltips) beside the pointer and follows it; the
// placement keeps it 20 pixels inside the monitor under the pointer.
//
// The class operations make the shared instance on the first show; release()
// drops it and the next show makes a new one. Main thread only.

#include <gtkmm.h>

#include <memory>
#include <string>

typedef struct _PangoAttrList PangoAttrList;

class PlexaToolTip {
public:
  // Alignments of the text (the window controller passes left for smart
  // tooltips and centred for node titles).
  enum { alignLeft = 0, alignRight = 1, alignCenter = 2 };

  // --- Class operations (root coordinates of the event's pointer) ---
  // An empty string hides the tooltip and keeps the window.
  static void setString(const std::string &text, double root_x, double root_y, int alignment);
  // attributes may be NULL; they are copied.
  static void setAttributedString(const std::string &text, PangoAttrList *attributes,
                                  double root_x, double root_y, int alignment);
  // The same for a GDK event's root coordinates.
  static void setString(const std::string &text, const GdkEvent *event, int alignment);
  static void setAttributedString(const std::string &text, PangoAttrList *attributes,
                                  const GdkEvent *event, int alignment);
  // Moves a shown tooltip to the pointer; nothing without a shared instance.
  static void updateLocationForEvent(double root_x, double root_y);
  static void updateLocationForEvent(const GdkEvent *event);
  // Drops the shared instance (its window goes with it).
  static void release();
  // The shared instance, or NULL.
  static PlexaToolTip *shared();

  PlexaToolTip();
  ~PlexaToolTip();
  PlexaToolTip(const PlexaToolTip &) = delete;
  PlexaToolTip &operator=(const PlexaToolTip &) = delete;

  // --- Instance operations ---
  void showString(const std::string &text, double root_x, double root_y, int alignment);
  void showAttributedString(const std::string &text, PangoAttrList *attributes, double root_x,
                            double root_y, int alignment);
  void updateLocation(double root_x, double root_y);

  Gtk::Window &window() { return window_; }
  Gtk::Label &label() { return label_; }
  // The content size the window was given (the text's size plus 10 x 1).
  int contentWidth() const { return width_; }
  int contentHeight() const { return height_; }

private:
  Gtk::Window window_;
  Gtk::Label label_;
  Glib::RefPtr<Gtk::CssProvider> css_;
  int width_ = 20, height_ = 10;
};
