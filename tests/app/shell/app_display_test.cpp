// The program as a user starts it: a window for the file, quitting on
// SIGTERM, and the message for a file that cannot be read.
#include "app_process.h"

namespace {

using plexa_test::Child;

TEST(App, StartsAndQuits) {
  Child app({std::string(PLEXA_TEST_DATA_DIR) + "/../examples/hello.gdl"});
  ASSERT_TRUE(app.started());
  // The window's name starts with the file's (the graph's title may follow).
  ASSERT_TRUE(app.waitForWindow("\"hello.gdl", 30)) << app.stderrText();
  kill(app.pid(), SIGTERM);
  EXPECT_EQ(app.waitForExit(10), 0);
  EXPECT_EQ(app.stderrText(), "");
}

// A graph whose layout runs for a while: quitting must not wait for it, and
// no static destructor may run beside the worker thread.
TEST(App, QuitsAtOnceWhileALayoutRuns) {
  gchar *d = g_dir_make_tmp("plexa-busy-XXXXXX", nullptr);
  std::string file = std::string(d) + "/busy-graph-5521.gdl";
  {
    std::ofstream out(file);
    out << "graph: {\n";
    const int n = 4000;
    for (int i = 0; i < n; ++i)
      out << "node: { title: \"n" << i << "\" }\n";
    unsigned seed = 12345;
    for (int i = 0; i < 3 * n; ++i) {
      seed = seed * 1103515245u + 12345u;
      int a = static_cast<int>((seed >> 8) % n);
      seed = seed * 1103515245u + 12345u;
      int b = static_cast<int>((seed >> 8) % n);
      out << "edge: { source: \"n" << a << "\" target: \"n" << b << "\" }\n";
    }
    out << "}\n";
  }
  Child app({file});
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.waitForWindow("\"busy-graph-5521.gdl", 30)) << app.stderrText();
  kill(app.pid(), SIGTERM);
  EXPECT_EQ(app.waitForExit(10), 0);
  EXPECT_EQ(app.stderrText(), "");
  g_remove(file.c_str());
  g_rmdir(d);
  g_free(d);
}

TEST(App, OpenFailure) {
  gchar *d = g_dir_make_tmp("plexa-missing-XXXXXX", nullptr);
  std::string missing = std::string(d) + "/missing-graph-8123.gdl";
  Child app({missing});
  ASSERT_TRUE(app.started());
  // The dialog names the file; no document window is made for it.
  ASSERT_TRUE(app.waitForWindow("missing-graph-8123.gdl\u201d could not be opened", 30))
      << app.stderrText() << plexa_test::window_names();
  std::string names = plexa_test::window_names();
  EXPECT_EQ(names.find("\"missing-graph-8123.gdl"), std::string::npos) << names;
  kill(app.pid(), SIGTERM);
  EXPECT_EQ(app.waitForExit(10), 0);
  g_rmdir(d);
  g_free(d);
}

} // namespace
