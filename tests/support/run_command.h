// Running a command line from a test: its standard output and exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace plexa_test {

struct command_result {
  std::string out;
  int status = -1; // the exit status, -1 when it did not exit normally or did not start
};

inline command_result run_command(const std::string &command) {
  command_result r;
  FILE *p = popen(command.c_str(), "r");
  if (!p)
    return r;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

} // namespace plexa_test
