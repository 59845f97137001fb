#include "shell/window_controller.h"

#include "base/localization.h"
#include "base/notification_center.h"
#include "base/user_defaults.h"
#include "shell/document_controller.h"

const char *PlexaWindowController::stepKey(int step) {
  static const char *const phases[] = {"STEP_100", "STEP_150", "STEP_200", "STEP_250", "STEP_300",
                                       "STEP_300", "STEP_400", "STEP_500", "STEP_600", "STEP_650",
                                       "STEP_700", "STEP_800", "STEP_900"};
  if (step >= 0 && step <= 12)
    return phases[step];
  if (step == 14)
    return "STEP_IDX";
  return "";
}

PlexaWindowController::PlexaWindowController(PlexaDocument &document, GtkWindow *window)
    : m_document(document.ref()), m_window(window) {
  if (!window)
    return;
  m_overlay = gtk_overlay_new();
  gtk_widget_set_name(m_overlay, "plexa-document-overlay");
  GtkWidget *old = gtk_bin_get_child(GTK_BIN(window));
  if (old) {
    g_object_ref(old);
    gtk_container_remove(GTK_CONTAINER(window), old);
    gtk_container_add(GTK_CONTAINER(m_overlay), old);
    g_object_unref(old);
  } else {
    // The empty background the window shows until a graph view is there.
    GtkWidget *background = gtk_drawing_area_new();
    gtk_widget_set_hexpand(background, TRUE);
    gtk_widget_set_vexpand(background, TRUE);
    gtk_container_add(GTK_CONTAINER(m_overlay), background);
  }

  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "osd");
  gtk_widget_set_size_request(box, 320, -1);
  g_object_set(box, "margin", 12, nullptr);
  m_label = gtk_label_new(PlexaLocalizedString("STEP_INI").c_str());
  gtk_label_set_xalign(GTK_LABEL(m_label), 0);
  m_bar = gtk_progress_bar_new();
  gtk_box_pack_start(GTK_BOX(box), m_label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), m_bar, FALSE, FALSE, 0);
  m_revealer = gtk_revealer_new();
  gtk_revealer_set_transition_type(GTK_REVEALER(m_revealer), GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
  gtk_container_add(GTK_CONTAINER(m_revealer), box);
  gtk_widget_set_halign(m_revealer, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(m_revealer, GTK_ALIGN_CENTER);
  gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), m_revealer);
  gtk_container_add(GTK_CONTAINER(window), m_overlay);
  g_signal_connect(m_overlay, "destroy", G_CALLBACK(widgetGone), this);
  gtk_widget_show_all(m_overlay);
}

PlexaWindowController::~PlexaWindowController() {
  stopPulse();
  if (m_overlay)
    g_signal_handlers_disconnect_by_data(m_overlay, this);
}

void PlexaWindowController::widgetGone(GtkWidget *, gpointer self) {
  auto *c = static_cast<PlexaWindowController *>(self);
  c->stopPulse();
  c->m_overlay = c->m_revealer = c->m_bar = c->m_label = nullptr;
  c->m_window = nullptr;
}

gboolean PlexaWindowController::pulse(gpointer self) {
  auto *c = static_cast<PlexaWindowController *>(self);
  if (c->m_bar)
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(c->m_bar));
  return G_SOURCE_CONTINUE;
}

void PlexaWindowController::startPulse() {
  if (!m_pulse && m_bar && m_indeterminate && progressOverlayShown())
    m_pulse = g_timeout_add(100, pulse, this);
}

void PlexaWindowController::stopPulse() {
  if (m_pulse) {
    g_source_remove(m_pulse);
    m_pulse = 0;
  }
}

void PlexaWindowController::setProgress(int progress, int step) {
  if (!m_bar)
    return;
  if (progress < 0 && step < 0) {
    gtk_label_set_text(GTK_LABEL(m_label), PlexaLocalizedString("STEP_INI").c_str());
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_bar), 0);
    m_indeterminate = false;
    stopPulse();
    return;
  }
  m_indeterminate = progress == 100;
  if (m_indeterminate)
    startPulse();
  else
    stopPulse();
  if (progress >= 0 && !m_indeterminate)
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_bar), progress / 100.0);
  const char *key = stepKey(step);
  if (step >= 0 && *key)
    gtk_label_set_text(GTK_LABEL(m_label), PlexaLocalizedString(key).c_str());
}

bool PlexaWindowController::openProgressSheet() {
  if (m_revealer) {
    gtk_revealer_set_reveal_child(GTK_REVEALER(m_revealer), TRUE);
    startPulse();
  }
  return true;
}

bool PlexaWindowController::closeProgressSheet() {
  stopPulse();
  if (m_revealer)
    gtk_revealer_set_reveal_child(GTK_REVEALER(m_revealer), FALSE);
  return false;
}

bool PlexaWindowController::progressOverlayShown() const {
  return m_revealer && gtk_revealer_get_reveal_child(GTK_REVEALER(m_revealer));
}

double PlexaWindowController::progressValue() const {
  return m_bar ? gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(m_bar)) : 0;
}

std::string PlexaWindowController::progressText() const {
  return m_label ? gtk_label_get_text(GTK_LABEL(m_label)) : "";
}

void PlexaWindowController::setDisplayMode(int mode) {
  m_mode = mode;
  // No transition exists yet: a shown graph or a failure is final at once.
  if (mode == PLEXA_DISPLAY_GRAPH || mode == PLEXA_DISPLAY_FAILED)
    if (PlexaDocument *d = m_document.get())
      PlexaNotificationCenter::defaultCenter().post(PlexaRelayoutFinishedNotification, d);
}

namespace {

bool any_window_active() {
  GList *all = gtk_window_list_toplevels();
  bool active = false;
  for (GList *l = all; l; l = l->next)
    active = active || gtk_window_is_active(GTK_WINDOW(l->data));
  g_list_free(all);
  return active;
}

} // namespace

void PlexaInstallDocumentEnvironment() {
  PlexaDocumentEnvironment &env = PlexaDocumentEnvironment::shared();
  env.makeWindowController = [](PlexaDocument &document) -> std::unique_ptr<PlexaWindowControlling> {
    std::vector<GtkWindow *> windows =
        PlexaDocumentController::sharedDocumentController().windowsOfDocument(&document);
    if (windows.empty())
      return nullptr;
    return std::make_unique<PlexaWindowController>(document, windows.front());
  };
  env.beepAfterLayout = [] {
    PlexaUserDefaults &defaults = PlexaUserDefaults::standard();
    return defaults.boolForKey("beepAfterLayout") &&
           (!defaults.boolForKey("beepOnlyInBackground") || !any_window_active());
  };
  env.beep = [] {
    if (GdkDisplay *display = gdk_display_get_default())
      gdk_display_beep(display);
  };
  env.requestAttention = [](PlexaDocument &document) {
    GtkWindow *window = document.mainWindow();
    if (window && !gtk_window_is_active(window))
      gtk_window_set_urgency_hint(window, TRUE);
  };
}
