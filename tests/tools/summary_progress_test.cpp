// plexa-cli summary shows the layout's phase and percent on standard error
// while it runs, when that is a terminal, and keeps it clean otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct run_result {
  int status = -1;
  std::string err; // everything written to standard error
};

// Runs `plexa-cli summary FILE` with standard output thrown away and standard
// error on a pseudo-terminal (terminal) or a pipe.
run_result run_summary(const std::string &file, bool terminal) {
  run_result r;
  int reader = -1, writer = -1;
  if (terminal) {
    reader = posix_openpt(O_RDWR | O_NOCTTY);
    if (reader < 0 || grantpt(reader) != 0 || unlockpt(reader) != 0)
      return r;
    writer = open(ptsname(reader), O_RDWR | O_NOCTTY);
  } else {
    int fds[2];
    if (pipe(fds) != 0)
      return r;
    reader = fds[0];
    writer = fds[1];
  }
  if (writer < 0)
    return r;
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(writer, STDERR_FILENO);
    close(reader);
    execl(PLEXA_CLI_PATH, PLEXA_CLI_PATH, "summary", file.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  close(writer);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0)
      r.err.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break; // end of the pipe, or EIO once the terminal's last writer is gone
  }
  close(reader);
  int status = 0;
  waitpid(child, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

const std::string example = std::string(PLEXA_TEST_DATA_DIR) + "/../examples/hello.gdl";

TEST(SummaryProgress, ATerminalSeesThePhasesAndTheLineIsClearedAtTheEnd) {
  const run_result r = run_summary(example, true);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *phase : {"layout: reading", "layout: levels", "layout: crossings",
                            "layout: coordinates", "layout: edges", "layout: done 100%"})
    EXPECT_NE(r.err.find(phase), std::string::npos) << phase << " in " << r.err;
  // Every line is rewritten in place, and the last one is cleared.
  EXPECT_EQ(r.err.rfind("\r\033[K"), r.err.size() - 4) << r.err;
  EXPECT_EQ(r.err.find('\n'), std::string::npos) << r.err;
}

TEST(SummaryProgress, APipeGetsNoProgress) {
  const run_result r = run_summary(example, false);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

} // namespace
