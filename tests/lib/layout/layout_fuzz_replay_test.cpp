// Replays the layout engine's fuzz corpus (tests/fuzz/layout_corpus: seeds
// and every input the fuzzer found failing once) through the same code as
// the fuzz target: each input loads or is refused, and a loaded one is laid
// out twice with every stage's invariant checks (a violation stops the
// program).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_layout_input.h"

namespace {

std::vector<std::filesystem::path> corpus_files() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir =
      std::filesystem::path(PLEXA_TEST_DATA_DIR) / "fuzz" / "layout_corpus";
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(dir, error))
    if (entry.is_regular_file())
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(LayoutFuzzReplay, EveryCorpusInputLaysOutWithItsInvariants) {
  const std::vector<std::filesystem::path> files = corpus_files();
  ASSERT_FALSE(files.empty()) << "no corpus under " << PLEXA_TEST_DATA_DIR;
  int laid_out = 0;
  for (const std::filesystem::path &file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int result =
        plexa_fuzz::layout_input(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    EXPECT_GE(result, 0) << file;
    laid_out += result == 1;
  }
  // The seeds are the layout fixtures and examples: they all load.
  EXPECT_GE(laid_out, 20);
}

} // namespace
