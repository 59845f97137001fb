// The application's web views: one shared web context (ephemeral, memory
// cache only), one shared set of preferences (fonts, and scripts of pages,
// plug-ins and script-opened windows off), and one navigation policy for
// every view.
//
// The HTML a view shows may come from any graph file, so a view only ever
// loads what the program itself asked it to load: the first navigation
// after each load the program starts is used; a clicked link is not followed
// in the view but opened outside (http, https and file URLs in the user's
// browser, mailto with its handler, no other scheme); every other navigation
// (form submission, back or forward, reload, redirect, other) and every
// request for a new window is ignored. The help window also follows links
// between the help pages themselves.
#pragma once

#include <functional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitSettings WebKitSettings;

enum class PlexaNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };
enum class PlexaPolicyAnswer { Use, Ignore, IgnoreAndOpenOutside };

struct PlexaNavigationRequest {
  PlexaNavigationType type = PlexaNavigationType::Other;
  std::string uri;
  unsigned modifiers = 0;   // GdkModifierType: no modifier changes the answer
  bool newWindow = false;   // a request for a new window
  bool ownLoad = false;     // the first navigation after a load the program started
  bool helpView = false;    // the view is the help window's
};

PlexaPolicyAnswer PlexaHandlePolicyFor(const PlexaNavigationRequest &request);
// Whether a URL may be opened outside the program: http, https, file, mailto.
bool PlexaOpensOutside(const std::string &uri);

// The prefix of the help pages.
extern const char *const kPlexaHelpURIPrefix;

WebKitWebContext *PlexaWebContext();
WebKitSettings *PlexaWebSettings();

// A new view on the shared context and preferences (a floating reference).
WebKitWebView *PlexaNewWebView();

// Wires the view to the policy: decide-policy answers by it, the context
// menu never opens, and a finished load calls onFinished (a sticky fits its
// size then). A view with a help-page opener is the help window's: the links
// between help pages are followed by handing them to it, since WebKit's own
// processes cannot read the program's resources.
void PlexaAttachWebView(WebKitWebView *view, std::function<void()> onFinished = {},
                        std::function<void(const std::string &uri)> helpPageOpener = {});

// Loads the program's own content; the navigation it starts is used.
void PlexaWebViewLoadHTML(WebKitWebView *view, const std::string &html, const std::string &baseURI);
void PlexaWebViewLoadURI(WebKitWebView *view, const std::string &uri);

// Where outside links go (the desktop's default application by default).
void PlexaSetURILauncher(std::function<void(const std::string &uri)> launcher);
void PlexaLaunchURI(const std::string &uri);
