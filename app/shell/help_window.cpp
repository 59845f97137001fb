#include "shell/help_window.h"

#include <webkit2/webkit2.h>

#include "base/localization.h"
#include "shell/web_views.h"

PlexaHelpWindow &PlexaHelpWindow::shared() {
  static PlexaHelpWindow *window = new PlexaHelpWindow; // one per process
  return *window;
}

PlexaHelpWindow::PlexaHelpWindow() : view_(PlexaNewWebView()) {
  set_title(PlexaLocalizedString("helpTitle"));
  set_default_size(720, 640);
  PlexaAttachWebView(view_, {}, true);
  gtk_container_add(GTK_CONTAINER(gobj()), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  signal_delete_event().connect([this](GdkEventAny *) {
    hide();
    return true; // kept for the next help page
  });
}

std::string PlexaHelpWindow::uriForAnchor(const std::string &anchor) {
  return std::string(kPlexaHelpURIPrefix) + "index.html#" + anchor;
}

void PlexaHelpWindow::openHelpAnchor(const std::string &anchor) {
  PlexaWebViewLoadURI(view_, uriForAnchor(anchor));
  present();
}
