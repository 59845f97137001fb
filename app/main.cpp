// The process entry: the start-up steps, then the application.
#include <gdk/gdk.h>

#include <csignal>

#include "shell/application.h"
#include "shell/startup.h"

int main(int argc, char **argv) {
  // A peer that closes its socket must not end the program: writes report
  // EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  // Pointer positions, floating-panel hit tests and window positions need
  // global coordinates, which GTK 3 has on X11 only; Wayland still works
  // with their fallbacks.
  gdk_set_allowed_backends("x11,*");
  PlexaRunStartup(PlexaStartupSteps(), &argc, &argv);
  return PlexaApplicationMain(argc, argv);
}
