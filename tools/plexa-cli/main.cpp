// plexa-cli: entry point and subcommand table.
#include "cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Runs the plexa-cli program: a fixed table of subcommands is filled by plexa_cli_register, and
// main looks up argv[1] in it and hands over to that command's run function. The table and its
// count live inside functions, so they are ready for a registration made during static
// initialisation. A file reader for the commands is here too.
constexpr int max_commands = 64;

// Filled by static initialisers before main runs; a plain array so that the
// order of registration does not matter.
plexa_cli_command *commands() {
  static plexa_cli_command table[max_commands];
  return table;
}

int &command_count() {
  static int count = 0;
  return count;
}

void usage(FILE *out) {
  std::fprintf(out, "usage: plexa-cli COMMAND [ARGS...]\ncommands:\n");
  for (int i = 0; i < command_count(); i++)
    std::fprintf(out, "  %s\n", commands()[i].usage);
}

}  // namespace

int plexa_cli_register(const plexa_cli_command &command) {
  if (command_count() >= max_commands) {
    std::fprintf(stderr, "plexa-cli: too many commands (%s)\n", command.name);
    return 0;
  }
  // Keep the table sorted by name for the usage text.
  int i = command_count()++;
  // With "layout" and "tree" stored, adding "parse" moves "tree" to slot 2 and leaves slot 1 free.
  // Equal names keep their order of registration, and main runs the first.
  while (i > 0 && std::strcmp(commands()[i - 1].name, command.name) > 0) {
    commands()[i] = commands()[i - 1];
    i--;
  }
  commands()[i] = command;
  return 1;
}

// On success the caller owns the malloc'd buffer and must free it; a zero byte follows the data
// but is not counted in size. On failure data is null and size 0.
int plexa_cli_read_file(const char *path, char **data, long *size) {
  *data = nullptr;
  *size = 0;
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "plexa-cli: cannot open '%s': %s\n", path, std::strerror(errno));
    return 0;
  }
  size_t cap = 1 << 16, len = 0;
  char *buf = static_cast<char *>(std::malloc(cap + 1));
  while (buf) {
    size_t n = std::fread(buf + len, 1, cap - len, f);
    len += n;
    // A short read means end of file or an error, told apart by ferror below. A file of 70000
    // bytes fills 65536, doubles cap, then stops after 4464 more.
    if (len < cap) break;
    cap *= 2;
    char *grown = static_cast<char *>(std::realloc(buf, cap + 1));
    if (!grown) {
      std::free(buf);
      buf = nullptr;
    }
    buf = grown;
  }
  // Must be asked before fclose, after which f is no longer valid.
  int failed = std::ferror(f);
  std::fclose(f);
  if (!buf || failed) {
    std::fprintf(stderr, "plexa-cli: cannot read '%s'\n", path);
    std::free(buf);
    return 0;
  }
  buf[len] = '\0';
  *data = buf;
  *size = static_cast<long>(len);
  return 1;
}

int main(int argc, char **argv) {
  if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
    usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  // The command gets its own name as argv[0], so its arguments start at index 1.
  for (int i = 0; i < command_count(); i++)
    if (!std::strcmp(commands()[i].name, argv[1]))
      return commands()[i].run(argc - 1, argv + 1);
  std::fprintf(stderr, "plexa-cli: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return 2;
}
