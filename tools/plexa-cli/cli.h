#pragma once
// plexa-cli: the developer tool that exposes the library's stages.
//
// Each subcommand lives in a file of its own and registers itself:
//
//   static int run_tokens(int argc, char **argv);   // argv[0] is "tokens"
//   PLEXA_CLI_COMMAND("tokens", "tokens FILE", run_tokens)
//
// The function answers the process exit status.

using plexa_cli_fn = int (*)(int argc, char **argv);

struct plexa_cli_command {
  const char *name;
  const char *usage;
  plexa_cli_fn run;
};

int plexa_cli_register(const plexa_cli_command &command);

// Whole-file reading shared by the subcommands: the bytes of PATH in *DATA
// (malloc'ed, NUL-terminated beyond SIZE), 1 on success; prints the reason to
// standard error and answers 0 otherwise.
int plexa_cli_read_file(const char *path, char **data, long *size);

#define PLEXA_CLI_CONCAT_(a, b) a##b
#define PLEXA_CLI_CONCAT(a, b) PLEXA_CLI_CONCAT_(a, b)
#define PLEXA_CLI_COMMAND(name, usage, fn)                                   \
  static const int PLEXA_CLI_CONCAT(plexa_cli_registered_, __LINE__) =       \
      plexa_cli_register(plexa_cli_command{name, usage, fn});
