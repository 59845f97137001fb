/*
 * Builds the table of library initializers and runs it in order, ending the process at the first
 * failure. The steps share argc and argv by address, so a later step sees what an earlier one
 * left.
 */
#include "shell/startup.h"

#include <oniguruma.h>

#include <cstdio>
#include <cstdlib>

#include "init/init.h"
#include "view/smart_tooltips.h"

std::vector<PlexaStartupStep> PlexaStartupSteps() {
  return {
      {"Plexa: failed to initialize libplexa", [](int *argc, char ***argv) { return plexa_init(argc, argv) != 0; }},
      {"Plexa: failed to initialize onigurama",
       [](int *, char ***) {
         OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
         // Oniguruma reports success as 0, unlike the other two initializers, where 0 is failure.
         return onig_initialize(encodings, 1) == 0;
       }},
      {"Plexa: failed to initialize smart tooltips",
       [](int *argc, char ***argv) {
         if (smart_tooltips_init(*argc, *argv) == 0)
           return false;
         smart_tooltips_set_order(3, 0, 1, 2);
         return true;
       }},
  };
}

void PlexaRunStartup(const std::vector<PlexaStartupStep> &steps, int *argc, char ***argv) {
  for (const PlexaStartupStep &step : steps) {
    if (!step.run(argc, argv)) {
      std::fprintf(stderr, "%s\n", step.failureLine);
      std::fflush(stderr);
      std::exit(1);
    }
  }
}
