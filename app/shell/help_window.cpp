/*
 * Feeds help pages from the resources to a web view and scrolls to the requested anchor.
 * openHelpAnchor builds an address and openHelpURI loads it; the anchor then waits in
 * pendingAnchor_ until the first callback given to PlexaAttachWebView uses and clears it.
 * Addresses handed to the second callback take the same path through openHelpURI.
 */
#include "shell/help_window.h"

#include <webkit2/webkit2.h>

#include <cctype>

#include "base/localization.h"
#include "shell/nib_loader.h"
#include "shell/web_views.h"

PlexaHelpWindow &PlexaHelpWindow::shared() {
  static PlexaHelpWindow *window = new PlexaHelpWindow; // one per process
  return *window;
}

PlexaHelpWindow::PlexaHelpWindow() : view_(PlexaNewWebView()) {
  set_title(PlexaLocalizedString("helpTitle"));
  set_default_size(720, 640);
  PlexaAttachWebView(
      view_,
      [this] {
        if (!pendingAnchor_.empty())
          PlexaScrollToAnchor(view_, pendingAnchor_);
        pendingAnchor_.clear();
      },
      [this](const std::string &uri) { openHelpURI(uri); });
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

std::optional<std::string> PlexaHelpWindow::pageText(const std::string &uri) {
  std::string prefix = kPlexaHelpURIPrefix;
  if (uri.rfind(prefix, 0) != 0)
    return std::nullopt;
  std::string page = uri.substr(prefix.size());
  // Without a fragment or query the search gives npos, and substr keeps the whole name.
  page = page.substr(0, page.find_first_of("#?"));
  if (page.empty())
    page = "index.html";
  if (page.find("..") != std::string::npos)
    return std::nullopt;
  return PlexaNibLoader::resourceText("/org/plexa/Plexa/help/" + page);
}

bool PlexaLoadHelpURI(WebKitWebView *view, const std::string &uri, std::string *anchor) {
  std::optional<std::string> text = PlexaHelpWindow::pageText(uri);
  if (!text)
    return false;
  size_t hash = uri.find('#');
  // For an address ending in "index.html#access", page ends in "index.html" and the anchor is
  // "access".
  std::string page = uri.substr(0, hash);
  if (anchor)
    *anchor = hash == std::string::npos ? "" : uri.substr(hash + 1);
  PlexaWebViewLoadHTML(view, *text, page);
  return true;
}

void PlexaScrollToAnchor(WebKitWebView *view, const std::string &anchor) {
  // The anchor is pasted between quotes in the script, so a single other character, such as a
  // quote, drops the scroll altogether.
  for (char c : anchor)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
      return;
  std::string script = "var e = document.getElementById('" + anchor + "'); if (e) e.scrollIntoView();";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PlexaHelpWindow::openHelpURI(const std::string &uri) {
  std::string anchor;
  // When the page cannot be loaded, the pending anchor stays as it was and the window still comes
  // to the front.
  if (PlexaLoadHelpURI(view_, uri, &anchor))
    pendingAnchor_ = anchor;
  present();
}

void PlexaHelpWindow::openHelpAnchor(const std::string &anchor) { openHelpURI(uriForAnchor(anchor)); }
