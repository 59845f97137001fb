#pragma once
// Where the tooltip window goes for a pointer position: beside and below the
// pointer, on the other side where the monitor ends, always 20 pixels inside
// the monitor. Screen coordinates as GDK gives them (y grows downward).

struct tooltip_rect {
  double x, y, width, height;
};

struct tooltip_origin {
  int x, y; // the window's top-left corner
};

// pointer_x/pointer_y: the pointer's root coordinates; width/height: the
// tooltip window's size; monitor: the geometry of the monitor under the pointer.
tooltip_origin tooltip_place(double pointer_x, double pointer_y, double width, double height,
                             const tooltip_rect &monitor);
