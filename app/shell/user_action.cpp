/*
 * Runs a shell command without blocking and turns its end into a result for the caller's report.
 * run() allocates one Pending record per started child and gives it to a GLib child watch;
 * childEnded() later fills the result, frees the record and reports. The object's set merely
 * tracks these records, so a child may outlive the object that started it.
 */
#include "shell/user_action.h"

#include <glib.h>
#include <sys/wait.h>

#include "base/localization.h"
#include "shell/status_text.h"

std::string PlexaUserActionStatusText(const PlexaUserActionResult &r) {
  switch (r.kind) {
  case PlexaUserActionResult::StartFailed:
    return PlexaFormatText(PlexaLocalizedString("userActionStartFailed"), {r.message});
  case PlexaUserActionResult::Signalled:
    return PlexaFormatText(PlexaLocalizedString("userActionSignal"), {std::to_string(r.status)});
  case PlexaUserActionResult::Exited:
    if (r.status == 0)
      return "";
    return PlexaFormatText(PlexaLocalizedString("userActionExitStatus"), {std::to_string(r.status)});
  }
  return "";
}

std::string PlexaUserActionConfirmationText(const std::string &command) {
  return PlexaFormatText(PlexaLocalizedString("userActionInfo"), {command});
}

struct PlexaUserActions::Pending {
  PlexaUserActions *owner;
  Report report;
  std::string command;
};

// The records are detached, not deleted, because each child watch still holds its pointer;
// childEnded() frees them later and skips the null owner.
PlexaUserActions::~PlexaUserActions() {
  for (Pending *p : pending_) {
    p->owner = nullptr;
    p->report = nullptr;
  }
}

bool PlexaUserActions::run(const std::string &command, const std::string &graphFile, Report report) {
  std::string folder;
  if (!graphFile.empty()) {
    gchar *dir = g_path_get_dirname(graphFile.c_str());
    folder = dir;
    g_free(dir);
  }
  const gchar *argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  GPid pid = 0;
  GError *error = nullptr;
  // The child gets no terminal input of ours; its output goes where ours goes.
  auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL);
  if (!g_spawn_async(folder.empty() ? nullptr : folder.c_str(), const_cast<gchar **>(argv), nullptr,
                     flags, nullptr, nullptr, &pid, &error)) {
    PlexaUserActionResult r;
    r.kind = PlexaUserActionResult::StartFailed;
    r.message = error ? error->message : "";
    r.command = command;
    if (error)
      g_error_free(error);
    if (report)
      report(r);
    return false;
  }
  auto *p = new Pending{this, std::move(report), command};
  pending_.insert(p);
  g_child_watch_add(
      pid, [](GPid child, gint status, gpointer data) { PlexaUserActions::childEnded(child, status, data); },
      p);
  return true;
}

void PlexaUserActions::childEnded(int pid, int wait_status, void *data) {
  auto *p = static_cast<Pending *>(data);
  g_spawn_close_pid(pid);
  PlexaUserActionResult r;
  r.command = p->command;
  if (WIFSIGNALED(wait_status)) {
    r.kind = PlexaUserActionResult::Signalled;
    r.status = WTERMSIG(wait_status);
  } else {
    r.kind = PlexaUserActionResult::Exited;
    // The wait status is encoded: a shell ending with 3 typically arrives as 768, from which
    // WEXITSTATUS takes 3.
    r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : wait_status;
  }
  if (p->owner)
    p->owner->pending_.erase(p);
  // The report is called last, from a local copy, with the record already gone from the set: it
  // may destroy the owner, and running() no longer counts this child.
  Report report = std::move(p->report);
  delete p;
  if (report)
    report(r);
}
