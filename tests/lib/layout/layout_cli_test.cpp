// plexa-cli layout on the fixtures of tests/fixtures/layout: every fixture
// passes --check and dumps exactly its golden text (FILE.levels.txt beside
// it), the same in two runs in fresh processes. PLEXA_UPDATE_GOLDEN=1
// rewrites the golden texts from the current output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "graph_gen.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

using result = plexa_test::command_result;

result run(const std::string &command) {
  return plexa_test::run_command(command);
}

std::string read_text(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> fixtures() {
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(fs::path(PLEXA_TEST_DATA_DIR) / "fixtures" / "layout"))
    if (e.path().extension() == ".gdl")
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string layout_command(const fs::path &file, const char *options) {
  return std::string("'") + PLEXA_CLI_PATH + "' layout '" + file.string() + "' " + options;
}

TEST(LayoutCli, FixturesPassTheChecksAndMatchTheirGoldenDumps) {
  const bool update = std::getenv("PLEXA_UPDATE_GOLDEN") != nullptr;
  std::vector<fs::path> files = fixtures();
  ASSERT_FALSE(files.empty());
  for (const fs::path &file : files) {
    result first = run(layout_command(file, "--stop=levels --check"));
    EXPECT_EQ(first.status, 0) << file << "\n" << first.out;
    result second = run(layout_command(file, "--stop=levels --check"));
    EXPECT_EQ(first.out, second.out) << file << ": two runs differ";
    fs::path golden = file;
    golden.replace_extension(".levels.txt");
    if (update) {
      std::ofstream(golden, std::ios::binary) << first.out;
      continue;
    }
    EXPECT_EQ(first.out, read_text(golden)) << file << " differs from " << golden;
  }
}

// The stages up to levels; the later stages' checks join as they are written.
TEST(LayoutCli, EveryStageOfEveryFixtureRunsChecked) {
  for (const fs::path &file : fixtures())
    for (const char *stage : {"fold", "visible", "levels"}) {
      result r = run(layout_command(file, (std::string("--check --stop=") + stage).c_str()));
      EXPECT_EQ(r.status, 0) << file << " " << stage << "\n" << r.out;
    }
}

// Generated graphs of every shape through the tool, under every level
// algorithm (the in-process families are in levels_generated_test).
TEST(LayoutCli, GeneratedGraphsPassTheLevelChecks) {
  const fs::path file = fs::temp_directory_path() /
      ("plexa_layout_cli_generated-" + std::to_string(getpid()) + ".gdl");
  for (plexa_gen::shape kind : {plexa_gen::shape::dag, plexa_gen::shape::cyclic,
                                plexa_gen::shape::tree, plexa_gen::shape::nested}) {
    for (int algorithm = 0; algorithm <= 12; algorithm++) {
      plexa_gen::options o;
      o.kind = kind;
      o.algorithm = algorithm;
      o.seed = 17 + static_cast<uint64_t>(algorithm);
      o.near_edges = o.labels = o.given_levels = true;
      std::ofstream(file, std::ios::binary) << plexa_gen::make_graph(o);
      result r = run(layout_command(file, "--stop=levels --check"));
      EXPECT_EQ(r.status, 0) << static_cast<int>(kind) << " " << algorithm << "\n"
                             << r.out.substr(0, 2000);
    }
  }
  fs::remove(file);
}

// The example graphs that scripts/run and the benchmarks use (layered, tree,
// force-directed, nested subgraphs) lay out completely and pass every check.
TEST(LayoutCli, ExampleGraphsPassEveryCheck) {
  const fs::path examples = fs::path(PLEXA_TEST_DATA_DIR).parent_path() / "examples";
  int seen = 0;
  for (const auto &e : fs::directory_iterator(examples)) {
    if (e.path().extension() != ".gdl")
      continue;
    seen++;
    const result r = run(layout_command(e.path(), "--stop=full --check"));
    EXPECT_EQ(r.status, 0) << e.path() << "\n" << r.out.substr(0, 2000);
  }
  EXPECT_GT(seen, 0);
}

TEST(LayoutCli, RejectsUnknownOptions) {
  result r = run(std::string("'") + PLEXA_CLI_PATH + "' layout x.gdl --stop=nowhere 2>&1");
  EXPECT_EQ(r.status, 2);
  r = run(std::string("'") + PLEXA_CLI_PATH + "' layout /nonexistent/x.gdl 2>&1");
  EXPECT_EQ(r.status, 1);
}

} // namespace
