/*
 * Creates web views with one shared context and one settings object, and decides every navigation
 * they ask about. A load started through the functions here first marks the view; the policy
 * handler takes that mark, builds a request from WebKit's data and lets PlexaHandlePolicyFor()
 * choose. The handler then carries out the answer: use the navigation, drop it, pass it to the
 * help opener, or drop it and launch the address outside. Handlers and marks live as object data
 * or signal data of the view.
 */
#include "shell/web_views.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>

const char *const kPlexaHelpURIPrefix = "resource:///org/plexa/Plexa/help/";

namespace {

std::string scheme_of(const std::string &uri) {
  gchar *s = g_uri_parse_scheme(uri.c_str());
  std::string out = s ? s : "";
  g_free(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Allocated once and never deleted, so the launcher remains usable while static objects are
// destroyed at exit.
std::function<void(const std::string &)> &launcher() {
  static auto *l = new std::function<void(const std::string &)>;
  return *l;
}

// The pending "own load" mark of a view: set when the program starts a load,
// taken by the first navigation after it.
constexpr const char *kOwnLoadKey = "plexa-own-load";
// One key does two jobs: its presence marks the view as a help view, and its value is the
// HelpOpener to call.
constexpr const char *kHelpViewKey = "plexa-help-view";

struct FinishedHandler {
  std::function<void()> fn;
};

struct HelpOpener {
  std::function<void(const std::string &)> fn;
};

PlexaNavigationType navigation_type(WebKitNavigationType t) {
  switch (t) {
  case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return PlexaNavigationType::LinkClicked;
  case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return PlexaNavigationType::FormSubmitted;
  case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return PlexaNavigationType::BackForward;
  case WEBKIT_NAVIGATION_TYPE_RELOAD: return PlexaNavigationType::Reload;
  case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return PlexaNavigationType::FormResubmitted;
  default: return PlexaNavigationType::Other;
  }
}

// Returning TRUE tells WebKit that the decision has been made here, so each path that does so must
// first use or ignore it; FALSE leaves it to WebKit's default handling.
gboolean on_decide_policy(WebKitWebView *view, WebKitPolicyDecision *decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE; // what a used navigation answers with: WebKit's own handling
  WebKitNavigationAction *action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  PlexaNavigationRequest request;
  request.type = navigation_type(webkit_navigation_action_get_navigation_type(action));
  WebKitURIRequest *uri_request = webkit_navigation_action_get_request(action);
  const char *uri = uri_request ? webkit_uri_request_get_uri(uri_request) : nullptr;
  request.uri = uri ? uri : "";
  request.modifiers = webkit_navigation_action_get_modifiers(action);
  request.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  request.helpView = g_object_get_data(G_OBJECT(view), kHelpViewKey) != nullptr;
  // The mark is cleared as it is read, so one program load covers one navigation. A new-window
  // request leaves it in place for the load it belongs to.
  if (!request.newWindow && g_object_get_data(G_OBJECT(view), kOwnLoadKey)) {
    request.ownLoad = true;
    g_object_set_data(G_OBJECT(view), kOwnLoadKey, nullptr);
  }
  PlexaPolicyAnswer answer = PlexaHandlePolicyFor(request);
  // Own loads are excluded because an opener that calls PlexaWebViewLoadURI() comes back through
  // this handler; without the exclusion that load would be ignored and handed to the opener again,
  // endlessly.
  if (answer == PlexaPolicyAnswer::Use && request.helpView && !request.ownLoad) {
    // A link between help pages: the help window loads it itself.
    webkit_policy_decision_ignore(decision);
    auto *opener = static_cast<HelpOpener *>(g_object_get_data(G_OBJECT(view), kHelpViewKey));
    if (opener && opener->fn)
      opener->fn(request.uri);
    return TRUE;
  }
  switch (answer) {
  case PlexaPolicyAnswer::Use: webkit_policy_decision_use(decision); break;
  case PlexaPolicyAnswer::IgnoreAndOpenOutside:
    webkit_policy_decision_ignore(decision);
    PlexaLaunchURI(request.uri);
    break;
  case PlexaPolicyAnswer::Ignore: webkit_policy_decision_ignore(decision); break;
  }
  return TRUE;
}

gboolean on_context_menu(WebKitWebView *, WebKitContextMenu *, GdkEvent *, WebKitHitTestResult *, gpointer) {
  return TRUE; // no context menu in the application's web views
}

// WebKit also sends the finished event after a failed load, so the callback means that loading has
// ended, not that it succeeded.
void on_load_changed(WebKitWebView *, WebKitLoadEvent event, gpointer data) {
  auto *handler = static_cast<FinishedHandler *>(data);
  if (event == WEBKIT_LOAD_FINISHED && handler->fn)
    handler->fn();
}

// New windows are refused at the policy already; "create" must still answer
// no view.
GtkWidget *on_create(WebKitWebView *, WebKitNavigationAction *, gpointer) { return nullptr; }

} // namespace

bool PlexaOpensOutside(const std::string &uri) {
  std::string s = scheme_of(uri);
  return s == "http" || s == "https" || s == "file" || s == "mailto";
}

// The order matters: a new window is refused before the own-load mark counts, and an own load
// passes before the type test, since it is not a link click. After that only clicked links get
// further, so reloads, history moves and forms are ignored.
PlexaPolicyAnswer PlexaHandlePolicyFor(const PlexaNavigationRequest &r) {
  if (r.newWindow)
    return PlexaPolicyAnswer::Ignore;
  if (r.ownLoad)
    return PlexaPolicyAnswer::Use;
  if (r.type != PlexaNavigationType::LinkClicked)
    return PlexaPolicyAnswer::Ignore;
  // A prefix test: rfind() from position 0 can match only at the start. A "resource:" link under
  // the help prefix is used in a help view; in another view it is ignored, as its scheme does not
  // open outside.
  if (r.helpView && r.uri.rfind(kPlexaHelpURIPrefix, 0) == 0)
    return PlexaPolicyAnswer::Use;
  return PlexaOpensOutside(r.uri) ? PlexaPolicyAnswer::IgnoreAndOpenOutside : PlexaPolicyAnswer::Ignore;
}

// Created on first use and kept for the whole run, so all views share it; being ephemeral, it
// writes no website data to disk.
WebKitWebContext *PlexaWebContext() {
  static WebKitWebContext *context = [] {
    WebKitWebContext *c = webkit_web_context_new_ephemeral();
    // Memory only, in WebKit's own size for a viewer of local pages.
    webkit_web_context_set_cache_model(c, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return c;
  }();
  return context;
}

WebKitSettings *PlexaWebSettings() {
  static WebKitSettings *settings = [] {
    WebKitSettings *s = webkit_settings_new();
    webkit_settings_set_default_font_size(s, 12);
    webkit_settings_set_default_monospace_font_size(s, 11);
    webkit_settings_set_default_font_family(s, "Sans");
    webkit_settings_set_sans_serif_font_family(s, "Sans");
    webkit_settings_set_monospace_font_family(s, "Monospace");
    // Scripts of the pages are off; the program's own scripts stay possible.
    g_object_set(s, "enable-javascript-markup", FALSE, nullptr);
    webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
    return s;
  }();
  return settings;
}

WebKitWebView *PlexaNewWebView() {
  return WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", PlexaWebContext(), "settings", PlexaWebSettings(), nullptr));
}

// Call this once per view and before its first load: a second call would connect every handler
// again and run both finished callbacks, and a load begun earlier would be decided without this
// policy. The view owns the opener and the finished handler, and both are deleted with it or when
// they are disconnected or replaced.
void PlexaAttachWebView(WebKitWebView *view, std::function<void()> onFinished,
                        std::function<void(const std::string &)> helpPageOpener) {
  if (helpPageOpener)
    g_object_set_data_full(G_OBJECT(view), kHelpViewKey, new HelpOpener{std::move(helpPageOpener)},
                           [](gpointer data) { delete static_cast<HelpOpener *>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  auto *handler = new FinishedHandler{std::move(onFinished)};
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), handler,
                        [](gpointer data, GClosure *) { delete static_cast<FinishedHandler *>(data); },
                        GConnectFlags(0));
}

// The mark must be set before the load starts, because the policy handler would otherwise see an
// unmarked navigation that is no link click, and ignore it. An empty base URI is passed as null.
void PlexaWebViewLoadHTML(WebKitWebView *view, const std::string &html, const std::string &baseURI) {
  g_object_set_data(G_OBJECT(view), kOwnLoadKey, GINT_TO_POINTER(1));
  webkit_web_view_load_html(view, html.c_str(), baseURI.empty() ? nullptr : baseURI.c_str());
}

void PlexaWebViewLoadURI(WebKitWebView *view, const std::string &uri) {
  g_object_set_data(G_OBJECT(view), kOwnLoadKey, GINT_TO_POINTER(1));
  webkit_web_view_load_uri(view, uri.c_str());
}

// An installed launcher replaces the desktop's default handler; setting an empty function brings
// the default back.
void PlexaSetURILauncher(std::function<void(const std::string &)> l) { launcher() = std::move(l); }

// The scheme is tested here too, as callers can arrive without passing the policy; other schemes
// are silently dropped, even with a launcher installed. A failed launch is only printed, so the
// caller learns nothing of it.
void PlexaLaunchURI(const std::string &uri) {
  if (!PlexaOpensOutside(uri))
    return;
  if (launcher()) {
    launcher()(uri);
    return;
  }
  GError *error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    g_printerr("plexa: cannot open %s: %s\n", uri.c_str(), error->message);
    g_error_free(error);
  }
}
