// The container library's start-up: its command-line options and the
// one-time randomisation of the hash tables.
//
// Arguments that begin with "--plexa_vakta:" belong to the library and are
// taken out of the argument vector; everything else keeps its order.

#include "vakta/vakta.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

constexpr char kOptionPrefix[] = "--plexa_vakta:";
constexpr size_t kOptionPrefixLength = sizeof kOptionPrefix - 1; // 14

// Where the unrecognised-option message says it comes from.
constexpr char kSourcePath[] = "lib/init/options.cpp";
constexpr int kSourceLine = 101;

unsigned char first_call_done = 0;

void apply_option(const char *rest) {
  if (strcmp(rest, "assertion_failure=abort") == 0)
    vakta_assertion_mode = 1;
  else if (strcmp(rest, "assertion_failure=continue") == 0)
    vakta_assertion_mode = 0;
  else
    fprintf(stderr, "%s:%d: (Vakta:base) Error: Unrecognised option: --plexa_vakta:%s\n",
            kSourcePath, kSourceLine, rest);
}

} // namespace

void vakta_init(int *argc, char ***argv) {
  if (argc != nullptr && argv != nullptr && *argv != nullptr && *argc > 1) {
    char **args = *argv;
    int write = 1; // the program path is never examined
    for (int read = 1; read < *argc; read++) {
      char *arg = args[read];
      if (arg != nullptr && strncmp(arg, kOptionPrefix, kOptionPrefixLength) == 0) {
        apply_option(arg + kOptionPrefixLength);
        continue;
      }
      args[write++] = arg;
    }
    *argc = write;
  }
  if (!first_call_done) {
    first_call_done = 1;
    srand(static_cast<unsigned>(time(nullptr) + getpid() * 7931));
    vakta_randomize_hash_tables();
  }
}
