// The start-up steps: each failure writes its own line alone and ends the
// process with status 1 before any later step; the library's own options
// are gone before the smart tooltips see the arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/startup.h"
#include "view/smart_tooltips.h"

namespace {

// The real table with step `failing` made to fail; every step that runs
// leaves a trace on stderr, which the death test's pattern must not show.
std::vector<PlexaStartupStep> table_failing_at(size_t failing) {
  std::vector<PlexaStartupStep> steps = PlexaStartupSteps();
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i == failing)
      steps[i].run = [](int *, char ***) { return false; };
    else if (i > failing)
      steps[i].run = [](int *, char ***) {
        std::fputs("a later step ran\n", stderr);
        return true;
      };
  }
  return steps;
}

TEST(Startup, EachFailingStepWritesExactlyItsLineAndExits1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char *lines[] = {"Plexa: failed to initialize libplexa", "Plexa: failed to initialize onigurama",
                         "Plexa: failed to initialize smart tooltips"};
  ASSERT_EQ(PlexaStartupSteps().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(std::string(PlexaStartupSteps()[i].failureLine), lines[i]);
    int argc = 1;
    char arg0[] = "plexa";
    char *args[] = {arg0, nullptr};
    char **argv = args;
    std::vector<PlexaStartupStep> steps = table_failing_at(i);
    // Exactly the line on stderr, nothing before or after it.
    EXPECT_EXIT(PlexaRunStartup(steps, &argc, &argv), ::testing::ExitedWithCode(1),
                ::testing::Eq(std::string(lines[i]) + "\n"));
  }
}

TEST(Startup, SmartTooltipsReceiveTheArgumentsWithoutTheLibrarysOptions) {
  std::vector<PlexaStartupStep> steps = PlexaStartupSteps();
  std::vector<std::string> seen;
  auto real = steps[2].run;
  steps[2].run = [&](int *argc, char ***argv) {
    for (int i = 0; i < *argc; ++i)
      seen.emplace_back((*argv)[i]);
    return real(argc, argv);
  };
  char a0[] = "plexa", a1[] = "--plexa_vakta:assertion_failure=abort", a2[] = "graph.gdl";
  char *args[] = {a0, a1, a2, nullptr};
  int argc = 3;
  char **argv = args;
  PlexaRunStartup(steps, &argc, &argv);
  EXPECT_EQ(seen, (std::vector<std::string>{"plexa", "graph.gdl"}));
  EXPECT_EQ(argc, 2);
  EXPECT_EQ(smart_tooltips_order(), (std::vector<int>{0, 1, 2}));
}

} // namespace
