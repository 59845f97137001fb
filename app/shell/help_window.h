// The application's one help window: the help pages from the resources in a
// web view, opened at an anchor.
#pragma once

#include <gtkmm/window.h>

#include <string>

typedef struct _WebKitWebView WebKitWebView;

class PlexaHelpWindow : public Gtk::Window {
public:
  static PlexaHelpWindow &shared();
  // Shows the window at resource:///org/plexa/Plexa/help/index.html#anchor.
  void openHelpAnchor(const std::string &anchor);
  static std::string uriForAnchor(const std::string &anchor);
  WebKitWebView *webView() const { return view_; }

private:
  PlexaHelpWindow();
  WebKitWebView *view_;
};
