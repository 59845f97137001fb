// What every display test of the shell sets before the window system starts
// (its child programs inherit it): no OpenGL in GDK, which the windows here
// never use and whose driver set-up hangs in glibc's regexec under
// AddressSanitizer, and no accessibility bus, which a virtual display has not.
#pragma once

#include <glib.h>
#include <gtkmm.h>

namespace plexa_test {

inline void set_display_test_environment() {
  g_setenv("GDK_GL", "disable", FALSE);
  g_setenv("NO_AT_BRIDGE", "1", FALSE);
}

// The environment above, then GTK and gtkmm for a test that makes widgets
// in its own process; false without a display.
inline bool init_gtk_for_display_test() {
  set_display_test_environment();
  if (!gtk_init_check(nullptr, nullptr))
    return false;
  Gtk::Main::init_gtkmm_internals();
  return true;
}

// WebKitGTK sets up EGL in this process as soon as its settings exist, which
// reaches the same driver set-up; under AddressSanitizer web views are
// checked by the normal build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kWebKitUsable = false;
#else
constexpr bool kWebKitUsable = true;
#endif

} // namespace plexa_test
