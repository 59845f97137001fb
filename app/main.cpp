// The process entry: the start-up steps, then the application.
#include <gdk/gdk.h>

#include "shell/application.h"
#include "shell/startup.h"

int main(int argc, char **argv) {
  // Pointer positions, floating-panel hit tests and window positions need
  // global coordinates, which GTK 3 has on X11 only; Wayland still works
  // with their fallbacks.
  gdk_set_allowed_backends("x11,*");
  PlexaRunStartup(PlexaStartupSteps(), &argc, &argv);
  return PlexaApplicationMain(argc, argv);
}
