// Colours of the platform layer: device RGB with alpha, components 0 to 1.
#pragma once

struct PlexaColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  friend bool operator==(const PlexaColor &, const PlexaColor &) = default;

  // The application's two text colours for messages, navigation rows and links.
  static PlexaColor darkRedColor() { return PlexaColor{0.5, 0, 0, 1}; }
  static PlexaColor darkBlueColor() { return PlexaColor{0, 0, 0.5, 1}; }
};
