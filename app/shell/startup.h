// The process's start-up steps before the application: the layout library,
// the regular-expression library and the smart tooltips, in that order. The
// steps form a table so that tests can replace one. A step that fails writes
// its one line to stderr and ends the process with status 1 before any
// window-system call; no later step runs.
#pragma once

#include <functional>
#include <vector>

struct PlexaStartupStep {
  const char *failureLine;
  // argc and argv by address: the library takes its own options out.
  std::function<bool(int *argc, char ***argv)> run;
};

// plexa_init, onig_initialize (UTF-8), smart_tooltips_init followed by
// smart_tooltips_set_order(3, 0, 1, 2).
std::vector<PlexaStartupStep> PlexaStartupSteps();

// Runs the steps; on a failure writes the step's line and exits 1.
void PlexaRunStartup(const std::vector<PlexaStartupStep> &steps, int *argc, char ***argv);
