// Runs the built program as a child process with its own settings folder,
// and looks at the windows of the display it runs on.
#pragma once

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "display_environment.h"
#include "shell/delegate.h"

namespace plexa_test {

inline std::string program_path() {
  gchar *tools = g_path_get_dirname(PLEXA_CLI_PATH); // build/tools
  gchar *build = g_path_get_dirname(tools);
  std::string path = std::string(build) + "/app/plexa";
  g_free(tools);
  g_free(build);
  return path;
}

inline std::string window_names() {
  gchar *out = nullptr;
  const gchar *argv[] = {"xwininfo", "-root", "-tree", nullptr};
  // Names are UTF-8: in the C locale xwininfo prints a conversion failure
  // in place of any name that is not ASCII.
  gchar **env = g_environ_setenv(g_get_environ(), "LC_ALL", "C.UTF-8", TRUE);
  bool ok = g_spawn_sync(nullptr, const_cast<gchar **>(argv), env, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                         nullptr, nullptr, &out, nullptr, nullptr, nullptr);
  g_strfreev(env);
  if (!ok)
    return "";
  std::string text = out ? out : "";
  g_free(out);
  return text;
}

inline std::string run_output(std::vector<std::string> args) {
  std::vector<gchar *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar *out = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &out, nullptr, nullptr, nullptr))
    return "";
  std::string text = out ? out : "";
  g_free(out);
  return text;
}

// Whether a window of the process pid has a name line containing text (other
// tests on the same display may show windows of the same name).
inline bool has_window_of(GPid pid, const std::string &text) {
  std::string names = window_names();
  size_t at = 0;
  while ((at = names.find(text, at)) != std::string::npos) {
    size_t line = names.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    std::string id = names.substr(line, names.find_first_of(" \"", names.find_first_not_of(' ', line)) - line);
    id.erase(0, id.find_first_not_of(' '));
    std::string prop = run_output({"xprop", "-id", id, "_NET_WM_PID"});
    if (prop.find("= " + std::to_string(pid)) != std::string::npos)
      return true;
    at += text.size();
  }
  return false;
}

class Child {
public:
  // A settings folder of its own in which the release notes were seen, so
  // that only the document's window opens.
  Child(const std::vector<std::string> &args, bool releaseNotesSeen = true) {
    gchar *d = g_dir_make_tmp("plexa-app-XXXXXX", nullptr);
    config_ = d;
    g_free(d);
    g_mkdir_with_parents((config_ + "/plexa").c_str(), 0700);
    if (releaseNotesSeen) {
      std::ofstream f(config_ + "/plexa/defaults.ini");
      f << "[defaults]\nRevision=" << kPlexaBundleRevision << "\n";
    }
    std::vector<std::string> argv_s = {program_path()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<gchar *> argv;
    for (std::string &s : argv_s)
      argv.push_back(s.data());
    argv.push_back(nullptr);
    gchar **env = g_get_environ();
    env = g_environ_setenv(env, "G_DEBUG", "fatal-criticals", TRUE);
    env = g_environ_setenv(env, "GDK_GL", "disable", FALSE);
    env = g_environ_setenv(env, "NO_AT_BRIDGE", "1", FALSE);
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", config_.c_str(), TRUE);
    // No session bus: each test's program is its own primary instance.
    env = g_environ_unsetenv(env, "DBUS_SESSION_BUS_ADDRESS");
    GError *error = nullptr;
    int err_fd = -1;
    ok_ = g_spawn_async_with_pipes(nullptr, argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_,
                                   nullptr, nullptr, &err_fd, &error);
    g_strfreev(env);
    if (!ok_) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    err_ = fdopen(err_fd, "r");
  }
  ~Child() {
    if (ok_ && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_)
      fclose(err_);
    for (const char *f : {"/plexa/defaults.ini", "/plexa/defaults.ini.broken"})
      g_remove((config_ + f).c_str());
    g_rmdir((config_ + "/plexa").c_str());
    g_rmdir(config_.c_str());
  }

  bool started() const { return ok_; }
  pid_t pid() const { return pid_; }

  // Waits until a window's name line contains text.
  bool waitForWindow(const std::string &text, double seconds) {
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (g_get_monotonic_time() < end) {
      if (has_window_of(pid_, text))
        return true;
      if (exited())
        return false;
      g_usleep(100000);
    }
    return false;
  }

  bool exited() {
    if (reaped_)
      return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      status_ = status;
    }
    return reaped_;
  }

  // The exit status, or -1 when it did not end in time or did not exit.
  int waitForExit(double seconds) {
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (!exited() && g_get_monotonic_time() < end)
      g_usleep(20000);
    if (!reaped_)
      return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  // Everything the program wrote to stderr; a program still running is
  // ended first, so that the read finds the end of the stream.
  std::string stderrText() {
    std::string text;
    if (!err_)
      return text;
    if (!exited()) {
      kill(pid_, SIGKILL);
      waitForExit(10);
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, err_)) > 0)
      text.append(buffer, n);
    return text;
  }

private:
  std::string config_;
  bool ok_ = false;
  bool reaped_ = false;
  int status_ = 0;
  GPid pid_ = 0;
  FILE *err_ = nullptr;
};

} // namespace plexa_test
