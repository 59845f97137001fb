// Running a node's user action: the command line that the graph file gives
// for a node, run in a shell when the user chooses it from the node's menu.
//
// The command is text of a file that may come from elsewhere, so the user
// sees it before it runs the first time (once per document and command); it
// runs as {"/bin/sh", "-c", command} with g_spawn_async in the graph file's
// folder, never blocking the main loop, and a failed start or an unsuccessful
// end is reported (as status text) rather than ignored. Main thread only.
#pragma once

#include <functional>
#include <set>
#include <string>

struct PlexaUserActionResult {
  enum Kind {
    StartFailed, // the shell could not be started (message says why)
    Exited,      // the shell ended with `status`
    Signalled,   // the shell was ended by signal `status`
  };
  Kind kind = Exited;
  int status = 0;
  std::string message;
  std::string command;
};

// The status text reporting the result: "" for exit status 0, else the
// localised "userActionStartFailed" (with the reason),
// "userActionExitStatus" or "userActionSignal" (with the number).
std::string PlexaUserActionStatusText(const PlexaUserActionResult &result);

// The confirmation's informative text ("userActionInfo" with the exact
// command); its title is "userActionTitle", its buttons "B_RUN" and
// "B_CANCEL".
std::string PlexaUserActionConfirmationText(const std::string &command);

// The user actions of one document.
class PlexaUserActions {
public:
  using Report = std::function<void(const PlexaUserActionResult &)>;

  PlexaUserActions() = default;
  // Children still running are reaped when they end; their reports are dropped.
  ~PlexaUserActions();
  PlexaUserActions(const PlexaUserActions &) = delete;
  PlexaUserActions &operator=(const PlexaUserActions &) = delete;

  // Whether the command is still to be shown to the user before it runs.
  bool needsConfirmation(const std::string &command) const { return !confirmed_.count(command); }
  // The user accepted the command: it runs without asking from now on.
  void confirm(const std::string &command) { confirmed_.insert(command); }

  // Starts the command in the folder of `graphFile` (a path; "" for the
  // current folder). A failed start is reported at once and answers false;
  // otherwise the report comes from the main loop when the shell ends.
  bool run(const std::string &command, const std::string &graphFile, Report report);

  // Commands started and not yet ended.
  size_t running() const { return pending_.size(); }

private:
  struct Pending;
  static void childEnded(int pid, int wait_status, void *data);

  std::set<std::string> confirmed_;
  std::set<Pending *> pending_;
};
