// plexa-cli args: shows what the library's start-up leaves of a command line.
//
//   plexa-cli args PROG [ARGS...]
//
// Runs vakta_init on PROG ARGS... (PROG stands for the program path and is
// never examined) and prints the remaining arguments, one per line. Options
// the library does not know are reported on standard error.

#include "cli.h"

#include "vakta/vakta.h"

#include <cstdio>

namespace {

int run_args(int argc, char **argv) {
  int count = argc - 1;
  char **args = argv + 1;
  vakta_init(&count, &args);
  for (int i = 0; i < count; i++)
    std::printf("%s\n", args[i]);
  return 0;
}

} // namespace

PLEXA_CLI_COMMAND("args", "args PROG [ARGS...]", run_args)
