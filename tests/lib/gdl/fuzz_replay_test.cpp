// Replays the reader's fuzz corpus (tests/fuzz/corpus: seeds and every input
// the fuzzer found crashing once) through the same code as the fuzz target,
// in the normal and the sanitizer builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/gdl_parse_input.h"

namespace {

// Lists the regular files of the corpus directory. Passing an error code keeps a missing directory
// from throwing; the result is then an empty list, which the first test rejects. Sorting is needed
// for a stable order, as a directory is walked in no specified one.
std::vector<std::filesystem::path> corpus_files() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = std::filesystem::path(PLEXA_TEST_DATA_DIR) / "fuzz" / "corpus";
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(dir, error))
    if (entry.is_regular_file())
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzReplay, EveryCorpusInputParsesOrFailsCleanly) {
  const std::vector<std::filesystem::path> files = corpus_files();
  // Without this check an empty corpus would skip the loop.
  ASSERT_FALSE(files.empty()) << "no corpus under " << PLEXA_TEST_DATA_DIR;
  int accepted = 0;
  for (const std::filesystem::path &file : files) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int result =
        plexa_fuzz::parse_input(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    // Invalid text is a normal result here; each input must simply come back with 0 or 1.
    EXPECT_TRUE(result == 0 || result == 1) << file;
    accepted += result == 1;
  }
  EXPECT_GT(accepted, 0) << "the seeds include valid texts";
}

// The seeds in every encoding are valid texts.
TEST(FuzzReplay, EncodingSeedsAreAccepted) {
  for (const std::filesystem::path &file : corpus_files()) {
    const std::string name = file.filename().string();
    // rfind with position 0 matches only at the start, so this keeps just the files whose names
    // begin with one of the four prefixes.
    if (name.rfind("utf16", 0) != 0 && name.rfind("utf32", 0) != 0 &&
        name.rfind("automatic", 0) != 0 && name.rfind("utf8-every-", 0) != 0)
      continue;
    // Seeds named as unpaired aren't held to be valid, so they are left to the test above.
    if (name.find("unpaired") != std::string::npos)
      continue;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(
        plexa_fuzz::parse_input(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()), 1)
        << name;
  }
}

} // namespace
