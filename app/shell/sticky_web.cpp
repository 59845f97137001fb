/*
 * Bundles the shared web view functions as three callables, so that sticky note views are created,
 * attached and loaded through the common code.
 */
#include "shell/sticky_web.h"

#include "shell/web_views.h"

PlexaStickyWebServices PlexaStickyWeb() {
  PlexaStickyWebServices s;
  s.newView = [] { return PlexaNewWebView(); };
  s.attach = [](WebKitWebView *view, std::function<void()> onFinished) {
    PlexaAttachWebView(view, std::move(onFinished));
  };
  s.loadHTML = [](WebKitWebView *view, const std::string &html, const std::string &baseURI) {
    PlexaWebViewLoadHTML(view, html, baseURI);
  };
  return s;
}
