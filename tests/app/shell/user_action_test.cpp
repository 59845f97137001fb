// Running a node's user action: confirmation once per command, the shell in
// the graph file's folder without blocking the main loop, and the reports of
// a failed start, an exit status and a signal.
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <optional>

#include "base/localization.h"
#include "shell/user_action.h"

namespace {

class UserActionTest : public ::testing::Test {
protected:
  void SetUp() override {
    PlexaLocalizationSetTableForTesting("[strings]\n"
                                        "userActionStartFailed=failed: %s\n"
                                        "userActionExitStatus=status %d\n"
                                        "userActionSignal=signal %d\n"
                                        "userActionInfo=run [%s]?\n");
    dir_ = g_dir_make_tmp("plexa-action-XXXXXX", nullptr);
    ASSERT_NE(dir_, nullptr);
    graph_ = std::string(dir_) + "/graph.gdl";
  }
  void TearDown() override {
    PlexaLocalizationSetTableForTesting(nullptr);
    for (const char *name : {"marker", "out"}) {
      std::string p = std::string(dir_) + "/" + name;
      g_unlink(p.c_str());
    }
    g_rmdir(dir_);
    g_free(dir_);
  }

  // Runs the main loop until the report arrives (at most 10 s).
  PlexaUserActionResult run_to_end(PlexaUserActions &actions, const std::string &command) {
    std::optional<PlexaUserActionResult> result;
    EXPECT_TRUE(actions.run(command, graph_, [&](const PlexaUserActionResult &r) { result = r; }));
    wait_until([&] { return result.has_value(); });
    return result.value_or(PlexaUserActionResult{PlexaUserActionResult::StartFailed, -1, "no report", command});
  }

  template <typename F> void wait_until(F done) {
    gint64 limit = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < limit)
      g_main_context_iteration(nullptr, TRUE);
  }

  std::string path(const char *name) const { return std::string(dir_) + "/" + name; }

  gchar *dir_ = nullptr;
  std::string graph_;
};

TEST_F(UserActionTest, ConfirmationOncePerCommandAndDocument) {
  PlexaUserActions doc1, doc2;
  EXPECT_TRUE(doc1.needsConfirmation("make view"));
  doc1.confirm("make view");
  EXPECT_FALSE(doc1.needsConfirmation("make view"));
  EXPECT_TRUE(doc1.needsConfirmation("make view "));  // another command
  EXPECT_TRUE(doc2.needsConfirmation("make view"));   // another document
  // The command is shown as it is, never read as a format.
  EXPECT_EQ(PlexaUserActionConfirmationText("echo %s %d $HOME"), "run [echo %s %d $HOME]?");
}

TEST_F(UserActionTest, RunsInTheGraphsFolderWithoutBlockingTheMainLoop) {
  PlexaUserActions actions;
  bool timer_fired = false;
  bool ended = false;
  guint timer = g_timeout_add(
      50, [](gpointer flag) { *static_cast<bool *>(flag) = true; return G_SOURCE_REMOVE; }, &timer_fired);
  // The timer must fire while the command still sleeps.
  bool fired_before_end = false;
  ASSERT_TRUE(actions.run("sleep 0.5; pwd > out; touch marker", graph_, [&](const PlexaUserActionResult &r) {
    fired_before_end = timer_fired;
    ended = true;
    EXPECT_EQ(r.kind, PlexaUserActionResult::Exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(PlexaUserActionStatusText(r), "");
  }));
  EXPECT_EQ(actions.running(), 1u);
  wait_until([&] { return ended; });
  if (!timer_fired)
    g_source_remove(timer);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(fired_before_end);
  EXPECT_EQ(actions.running(), 0u);
  EXPECT_TRUE(g_file_test(path("marker").c_str(), G_FILE_TEST_EXISTS));
  gchar *pwd = nullptr;
  ASSERT_TRUE(g_file_get_contents(path("out").c_str(), &pwd, nullptr, nullptr));
  gchar *real = g_canonicalize_filename(dir_, nullptr);
  EXPECT_EQ(g_strstrip(pwd), std::string(real));
  g_free(real);
  g_free(pwd);
}

TEST_F(UserActionTest, ExitStatusSignalAndFailedStartAreReported) {
  PlexaUserActions actions;
  PlexaUserActionResult exited = run_to_end(actions, "exit 3");
  EXPECT_EQ(exited.kind, PlexaUserActionResult::Exited);
  EXPECT_EQ(exited.status, 3);
  EXPECT_EQ(PlexaUserActionStatusText(exited), "status 3");

  PlexaUserActionResult killed = run_to_end(actions, "kill -9 $$");
  EXPECT_EQ(killed.kind, PlexaUserActionResult::Signalled);
  EXPECT_EQ(killed.status, 9);
  EXPECT_EQ(PlexaUserActionStatusText(killed), "signal 9");

  PlexaUserActionResult missing = run_to_end(actions, "no-such-command-here 2>/dev/null");
  EXPECT_EQ(missing.status, 127);

  // A graph file in a folder that is gone: the shell cannot start there.
  std::optional<PlexaUserActionResult> failed;
  EXPECT_FALSE(actions.run("true", path("gone/graph.gdl"), [&](const PlexaUserActionResult &r) { failed = r; }));
  ASSERT_TRUE(failed.has_value()); // at once, not from the main loop
  EXPECT_EQ(failed->kind, PlexaUserActionResult::StartFailed);
  EXPECT_FALSE(failed->message.empty());
  EXPECT_EQ(PlexaUserActionStatusText(*failed), "failed: " + failed->message);
  EXPECT_EQ(actions.running(), 0u);
}

TEST_F(UserActionTest, ACommandOutlivingItsDocumentReportsToNobody) {
  bool reported = false;
  {
    PlexaUserActions actions;
    ASSERT_TRUE(actions.run("sleep 0.1; touch marker", graph_, [&](const PlexaUserActionResult &) { reported = true; }));
  }
  wait_until([&] { return g_file_test(path("marker").c_str(), G_FILE_TEST_EXISTS); });
  // Let the child watch see the end.
  bool waited = false;
  g_timeout_add(300, [](gpointer flag) { *static_cast<bool *>(flag) = true; return G_SOURCE_REMOVE; }, &waited);
  wait_until([&] { return waited; });
  EXPECT_FALSE(reported);
}

} // namespace
