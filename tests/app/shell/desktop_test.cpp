// Desktop integration after installation: a valid launcher, and .gdl files
// known as text/x-gdl.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib.h>

#include <fstream>
#include <string>

namespace {

// Goes two directories up from the command-line tool: /b/tools/plexa gives /b/tools and then /b.
// cmake --install needs this build directory.
std::string build_dir() {
  gchar *tools = g_path_get_dirname(PLEXA_CLI_PATH);
  gchar *build = g_path_get_dirname(tools);
  std::string out = build;
  g_free(tools);
  g_free(build);
  return out;
}

// Runs argv; answers the exit status and fills output with stdout and stderr.
int run(const std::vector<std::string> &args, std::string &output, const std::vector<std::string> &env = {}) {
  std::vector<gchar *> argv;
  // GLib takes pointers to writable strings, so argv points into this copy, which has to stay
  // alive and unchanged until the spawn returns.
  std::vector<std::string> copy = args;
  for (std::string &a : copy)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar **envp = g_get_environ();
  for (const std::string &e : env) {
    size_t eq = e.find('=');
    // g_environ_setenv takes over the array and may move it, so its result replaces envp. Each
    // entry is split at its first equals sign and has to contain one.
    envp = g_environ_setenv(envp, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
  }
  gchar *out = nullptr, *err = nullptr;
  gint status = -1;
  GError *error = nullptr;
  bool ok = g_spawn_sync(nullptr, argv.data(), envp, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status,
                         &error);
  g_strfreev(envp);
  // This branch means the program could not be started at all, for example because it is not on
  // the path. The error text then takes the place of the output.
  if (!ok) {
    output = error->message;
    g_error_free(error);
    return -1;
  }
  output = std::string(out ? out : "") + (err ? err : "");
  g_free(out);
  g_free(err);
  // The result is reduced to 0 or 1: any other exit code, or an end by a signal, gives 1.
  return g_spawn_check_wait_status(status, nullptr) ? 0 : 1;
}

class Desktop : public ::testing::Test {
protected:
  // Installs once for the whole suite into a temporary prefix. The outcome is kept in static
  // members, and each test asserts it first, so a failed installation shows its own output.
  static void SetUpTestSuite() {
    gchar *d = g_dir_make_tmp("plexa-install-XXXXXX", nullptr);
    prefix = d;
    g_free(d);
    std::string out;
    installed = run({"cmake", "--install", build_dir(), "--prefix", prefix}, out) == 0;
    install_output = out;
  }
  static void TearDownTestSuite() {
    std::string out;
    run({"rm", "-rf", prefix}, out);
  }
  static std::string prefix;
  static bool installed;
  static std::string install_output;
};

std::string Desktop::prefix;
bool Desktop::installed = false;
std::string Desktop::install_output;

TEST_F(Desktop, TheInstalledLauncherIsValid) {
  ASSERT_TRUE(installed) << install_output;
  std::string desktop = prefix + "/share/applications/org.plexa.Plexa.desktop";
  ASSERT_TRUE(g_file_test(desktop.c_str(), G_FILE_TEST_EXISTS));
  std::string out;
  EXPECT_EQ(run({"desktop-file-validate", desktop}, out), 0) << out;
  // The validator must also be silent, so a remark that leaves the exit status at 0 still fails
  // the test.
  EXPECT_EQ(out, "");
  EXPECT_TRUE(g_file_test((prefix + "/bin/plexa").c_str(), G_FILE_TEST_IS_EXECUTABLE));
  EXPECT_TRUE(g_file_test((prefix + "/share/icons/hicolor/scalable/apps/org.plexa.Plexa.svg").c_str(),
                          G_FILE_TEST_EXISTS));
}

TEST_F(Desktop, GdlFilesAreTextXGdl) {
  ASSERT_TRUE(installed) << install_output;
  std::string out;
  // The type lookup reads the compiled MIME database, so it has to be built from the installed
  // files before gio is asked.
  ASSERT_EQ(run({"update-mime-database", prefix + "/share/mime"}, out), 0) << out;
  std::string file = prefix + "/x.gdl";
  // The unnamed stream is closed at the end of this statement, so the content is on disk before
  // gio runs.
  std::ofstream(file) << "graph: { node: { title: \"a\" } }\n";
  // Both data paths point into the prefix, the user's one to a directory that is not created here.
  // The answer therefore comes from the installed type and not from one the machine already knows.
  ASSERT_EQ(run({"gio", "info", "-a", "standard::content-type", file}, out,
                {"XDG_DATA_DIRS=" + prefix + "/share", "XDG_DATA_HOME=" + prefix + "/no-user-data"}),
            0)
      << out;
  EXPECT_NE(out.find("standard::content-type: text/x-gdl"), std::string::npos) << out;
}

} // namespace
