// The library's command-line options: taken out of the argument vector,
// assertion mode set, unknown options reported on standard error.

#include "vakta/vakta.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs vakta_init on made-up argument vectors and compares what is left of them, and what was
// written to standard error, with the expected result. run_init builds the vector, calls the
// library under capture and copies the surviving arguments into strings, so the result outlives
// the vector. The assertion mode is a global that carries over from one test to the next, so its
// value is set explicitly where a later check depends on it.
struct InitResult {
  std::vector<std::string> kept;
  std::string errors;
};

InitResult run_init(std::vector<const char *> args) {
  std::vector<char *> argv;
  for (const char *a : args)
    argv.push_back(const_cast<char *>(a));
  // argv ends with a null pointer as in main, and argc does not count it.
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  char **p = argv.data();
  testing::internal::CaptureStderr();
  vakta_init(&argc, &p);
  InitResult run;
  run.errors = testing::internal::GetCapturedStderr();
  for (int i = 0; i < argc; i++)
    run.kept.push_back(p[i]);
  return run;
}

// The message carries a source path and line number, so both must match exactly.
const std::string kError = "lib/init/options.cpp:101: (Vakta:base) Error: Unrecognised option: ";

TEST(VaktaOptions, AssertionModeOptionsAreTakenOut) {
  InitResult r = run_init({"prog", "a", "--plexa_vakta:assertion_failure=continue", "b"});
  EXPECT_EQ(r.kept, (std::vector<std::string>{"prog", "a", "b"}));
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(vakta_assertion_mode, 0);
  r = run_init({"prog", "--plexa_vakta:assertion_failure=abort"});
  EXPECT_EQ(r.kept, (std::vector<std::string>{"prog"}));
  EXPECT_EQ(vakta_assertion_mode, 1);
}

TEST(VaktaOptions, UnknownOptionsAreReportedAndTakenOut) {
  struct Case {
    const char *arg;
    const char *rest;
  } cases[] = {
      {"--plexa_vakta:assertion_failure=abortx", "assertion_failure=abortx"},
      {"--plexa_vakta:", ""},
      {"--plexa_vakta:x", "x"},
      {"--plexa_vakta:ASSERTION_FAILURE=abort", "ASSERTION_FAILURE=abort"},
  };
  for (const Case &c : cases) {
    // A known start value makes the later check of an unchanged mode independent of the tests
    // before.
    vakta_assertion_mode = 1;
    InitResult r = run_init({"prog", "one", c.arg, "two"});
    EXPECT_EQ(r.kept, (std::vector<std::string>{"prog", "one", "two"})) << c.arg;
    EXPECT_EQ(r.errors, kError + "--plexa_vakta:" + c.rest + "\n") << c.arg;
    EXPECT_EQ(vakta_assertion_mode, 1);
  }
}

TEST(VaktaOptions, OtherArgumentsKeepTheirOrder) {
  InitResult r = run_init({"--plexa_vakta:x", "--plexa_vakta", "-plexa_vakta:x", "--plexa_vakta:y", "z",
                    "--plexa_vakta:assertion_failure=continue", "--plexa_vakta:z"});
  // The program path is never examined.
  EXPECT_EQ(r.kept,
            (std::vector<std::string>{"--plexa_vakta:x", "--plexa_vakta", "-plexa_vakta:x", "z"}));
  EXPECT_EQ(r.errors, kError + "--plexa_vakta:y\n" + kError + "--plexa_vakta:z\n");
  // The continue option above set the mode to 0; the next test expects to find 1.
  vakta_assertion_mode = 1;
}

TEST(VaktaOptions, MissingOrShortVectorsAreLeftAlone) {
  vakta_init(nullptr, nullptr);
  int argc = 1;
  vakta_init(&argc, nullptr);
  EXPECT_EQ(argc, 1);
  InitResult r = run_init({"--plexa_vakta:assertion_failure=continue"});
  EXPECT_EQ(r.kept.size(), 1u);
  EXPECT_EQ(vakta_assertion_mode, 1);
}

} // namespace
