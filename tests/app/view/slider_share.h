// The share of its trough that a scrollbar's slider covers, 0 to 1: 1 when
// the whole content is in view. The view's grid holds the vertical bar at
// (1, 0) and the horizontal one at (0, 1).
#pragma once

#include <gtkmm.h>

inline double slider_share(Gtk::Grid &view, int x, int y) {
  GtkRange *bar = GTK_RANGE(view.get_child_at(x, y)->gobj());
  GdkRectangle trough;
  gtk_range_get_range_rect(bar, &trough);
  int start = 0, end = 0;
  gtk_range_get_slider_range(bar, &start, &end);
  const int length = x == 1 ? trough.height : trough.width;
  return length > 0 ? double(end - start) / length : 0.0;
}
