// The drawing of every fixture and example graph stays exactly what it was:
// `plexa-cli layout FILE --check` at every stop and with --json prints the
// same bytes and exits with the same status as when the digests below were
// recorded. Changes to how a layout step is computed (faster counts, indexes,
// worklists) must leave these untouched; a change that means to draw
// differently records new digests.
//
// plexa-cli runs in the file's folder with the file's base name, as
// tools/layout-digests does for the large graphs, so that the digests do not
// depend on where the source tree is. A graph without digests, or one whose
// output differs, fails with the lines to put into the table;
// PLEXA_PRINT_DIGESTS=1 prints the whole table from the current output.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

// SHA-256 (FIPS 180-4) of a byte string, in lower-case hex as sha256sum
// prints it.
std::string sha256_hex(const std::string &data) {
  static constexpr uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };

  std::string m = data;
  const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  m.push_back(static_cast<char>(0x80));
  while (m.size() % 64 != 56)
    m.push_back(0);
  for (int i = 7; i >= 0; i--)
    m.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));

  for (size_t block = 0; block < m.size(); block += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; i++) {
      const auto *p = reinterpret_cast<const unsigned char *>(m.data() + block + 4 * i);
      w[i] = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
             static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
    }
    for (int i = 16; i < 64; i++) {
      const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; i++) {
      const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                          k[i] + w[i];
      const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const uint32_t add[8] = {a, b, c, d, e, f, g, hh};
    for (int i = 0; i < 8; i++)
      h[i] += add[i];
  }
  std::string hex;
  char byte[3];
  for (uint32_t word : h)
    for (int shift = 24; shift >= 0; shift -= 8) {
      std::snprintf(byte, sizeof byte, "%02x", (word >> shift) & 0xff);
      hex += byte;
    }
  return hex;
}

struct recorded {
  const char *file; // relative to the source tree
  const char *stop; // a --stop value, or "json" for --stop=full --json
  int status;
  const char *sha256;
};

// clang-format off
const recorded digests[] = {
#include "layout_digests.inc"
};
// clang-format on

constexpr const char *stops[] = {"fold", "visible", "levels", "crossings",
                                 "coords", "edges", "full", "json"};

using result = plexa_test::command_result;
using plexa_test::run_command;

// The graphs whose drawing is pinned: every .gdl of tests/fixtures (at any
// depth) and of examples/, by their path from the top of the source tree.
std::vector<std::string> pinned_files() {
  const fs::path top = fs::path(PLEXA_TEST_DATA_DIR).parent_path();
  std::vector<std::string> out;
  for (const auto &e : fs::recursive_directory_iterator(top / "tests" / "fixtures"))
    if (e.path().extension() == ".gdl")
      out.push_back(fs::relative(e.path(), top).string());
  for (const auto &e : fs::directory_iterator(top / "examples"))
    if (e.path().extension() == ".gdl")
      out.push_back(fs::relative(e.path(), top).string());
  std::sort(out.begin(), out.end());
  return out;
}

result layout(const std::string &file, const std::string &stop) {
  const fs::path path = fs::path(PLEXA_TEST_DATA_DIR).parent_path() / file;
  const std::string options =
      stop == "json" ? std::string("--stop=full --check --json") : "--stop=" + stop + " --check";
  return run_command("cd '" + path.parent_path().string() + "' && '" + PLEXA_CLI_PATH + "' layout '" +
             path.filename().string() + "' " + options + " 2>/dev/null");
}

std::string table_line(const std::string &file, const std::string &stop, const result &r) {
  return "{\"" + file + "\", \"" + stop + "\", " + std::to_string(r.status) + ", \"" +
         sha256_hex(r.out) + "\"},";
}

TEST(LayoutDigests, Sha256MatchesTheStandardVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Two blocks: the padding does not fit after 56 bytes.
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256_hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST(LayoutDigests, EveryPinnedGraphDrawsAsRecorded) {
  const bool print = std::getenv("PLEXA_PRINT_DIGESTS") != nullptr;
  const std::vector<std::string> files = pinned_files();
  ASSERT_FALSE(files.empty());
  std::string table;
  for (const std::string &file : files)
    for (const char *stop : stops) {
      const result r = layout(file, stop);
      const std::string line = table_line(file, stop, r);
      table += line + "\n";
      const recorded *want = nullptr;
      for (const recorded &d : digests)
        if (file == d.file && std::string(stop) == d.stop)
          want = &d;
      if (!want) {
        ADD_FAILURE() << file << " " << stop << " has no digest; record it with\n" << line;
        continue;
      }
      EXPECT_EQ(r.status, want->status) << file << " " << stop << "\n" << r.out.substr(0, 2000);
      EXPECT_EQ(sha256_hex(r.out), want->sha256)
          << file << " " << stop << " draws differently now; if that is meant:\n" << line;
    }
  if (print)
    std::fputs(table.c_str(), stdout);
}

// A recorded graph that is no longer in the tree is a digest nobody checks.
TEST(LayoutDigests, EveryDigestNamesAGraphOfTheTree) {
  const std::vector<std::string> files = pinned_files();
  for (const recorded &d : digests)
    EXPECT_TRUE(std::find(files.begin(), files.end(), d.file) != files.end())
        << d.file << " is recorded but not in the tree";
}

} // namespace
