// The application's one help window: the help pages from the resources in a
// web view, opened at an anchor.
//
// WebKit's own processes cannot read the program's resources, so the window
// reads a page itself and hands its text to the view under the page's
// resource:// address, then scrolls to the anchor with a script of its own
// (page scripts stay off).
#pragma once

#include <gtkmm/window.h>

#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

class PlexaHelpWindow : public Gtk::Window {
public:
  static PlexaHelpWindow &shared();
  // Shows the window at resource:///org/plexa/Plexa/help/index.html#anchor.
  void openHelpAnchor(const std::string &anchor);
  // Shows a help page by its address (a link between help pages).
  void openHelpURI(const std::string &uri);
  static std::string uriForAnchor(const std::string &anchor);
  // The page's text from the resources, for a help address; nothing outside the help folder.
  static std::optional<std::string> pageText(const std::string &uri);
  WebKitWebView *webView() const { return view_; }

private:
  PlexaHelpWindow();
  WebKitWebView *view_;
  std::string pendingAnchor_;
};

// Loads a help address into any view through the same path (tests, the window).
bool PlexaLoadHelpURI(WebKitWebView *view, const std::string &uri, std::string *anchor);
// Scrolls the view to the element with the anchor's id (letters, digits, '_' and '-' only).
void PlexaScrollToAnchor(WebKitWebView *view, const std::string &anchor);
