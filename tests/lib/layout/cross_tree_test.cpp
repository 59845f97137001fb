// The accumulator trees of the crossing counts against a plain inversion
// count, at widths around their depth changes: the eight-way tree with both
// counter widths, and count_sequence with and without the register-topped
// tree, with bounds just below and at the count.

#include <gtest/gtest.h>

#include <cstdint>
#include <climits>
#include <random>
#include <vector>

#include "layout/cross_tree.h"

namespace {

// Pairs i < j with v[i] > v[j], by a binary indexed tree.
int64_t inversions(const std::vector<int> &v, int width) {
  std::vector<int64_t> bit(static_cast<size_t>(width) + 1, 0);
  int64_t count = 0;
  for (size_t j = 0; j < v.size(); j++) {
    int64_t at_most = 0; // inserted ends <= v[j]
    for (int i = v[j] + 1; i > 0; i -= i & -i) {
      at_most += bit[static_cast<size_t>(i)];
    }
    count += static_cast<int64_t>(j) - at_most;
    for (int i = v[j] + 1; i <= width; i += i & -i) {
      bit[static_cast<size_t>(i)]++;
    }
  }
  return count;
}

// Runs the tree over v; `ends` is the number of ends announced (it picks
// the counter width); stops once the count exceeds bound (< 0: never).
int64_t tree_count(const std::vector<int> &v, int width, int64_t ends, int64_t bound = -1) {
  std::vector<unsigned char> memory(plexa_cross_tree::bytes_for(width));
  return plexa_cross_tree::run(memory.data(), width, ends, [&](auto &walk) -> int64_t {
    int64_t count = 0;
    for (int x : v) {
      count += walk.insert(static_cast<unsigned>(x));
      if (bound >= 0 && count > bound) {
        return count;
      }
    }
    return count;
  });
}

TEST(CrossTree, CountsTheInversionsAtEveryDepth) {
  struct Case {
    int width, ends;
  };
  // Widths 8^d - 1, 8^d, 8^d + 1 and beyond; sequences with repeats.
  const Case cases[] = {{1, 5},        {2, 9},       {7, 40},       {8, 40},
                        {9, 40},       {63, 300},    {64, 300},     {65, 300},
                        {511, 2000},   {512, 2000},  {513, 2000},   {1024, 3000},
                        {1025, 3000},  {4097, 9000}, {16384, 9000}, {16385, 9000},
                        {40000, 30000}};
  std::mt19937 random(4711);
  for (const Case &c : cases) {
    for (int shape = 0; shape < 3; shape++) {
      std::vector<int> v(static_cast<size_t>(c.ends));
      for (int i = 0; i < c.ends; i++) {
        const int r = static_cast<int>(random() % static_cast<unsigned>(c.width));
        // 0 random, 1 nearly ascending, 2 descending (every pair crossed)
        v[static_cast<size_t>(i)] =
            shape == 0 ? r
            : shape == 1
                ? std::min(c.width - 1, static_cast<int>(static_cast<int64_t>(i) * c.width / c.ends) +
                                            static_cast<int>(random() % 3))
                : c.width - 1 - static_cast<int>(static_cast<int64_t>(i) * c.width / c.ends);
      }
      const int64_t expected = inversions(v, c.width);
      EXPECT_EQ(tree_count(v, c.width, c.ends), expected)
          << "width " << c.width << " shape " << shape << ", 16-bit counters";
      EXPECT_EQ(tree_count(v, c.width, int64_t{1} << 40), expected)
          << "width " << c.width << " shape " << shape << ", 32-bit counters";
      std::vector<unsigned char> memory(plexa_cross_tree::bytes_for(c.width));
      for (int topped = 0; topped < 2; topped++) {
        const int before = plexa_cross_tree::allow_topped(topped);
        auto count = [&](int64_t start, int64_t limit) {
          return plexa_cross_tree::count_sequence(memory.data(), c.width, v.data(), c.ends, start,
                                                  limit);
        };
        EXPECT_EQ(count(7, INT64_MAX), 7 + expected)
            << "width " << c.width << " shape " << shape << " topped " << topped;
        EXPECT_EQ(count(0, expected), expected) << "width " << c.width << " topped " << topped;
        if (expected > 0) {
          EXPECT_GT(count(0, expected - 1), expected - 1)
              << "width " << c.width << " topped " << topped;
        }
        plexa_cross_tree::allow_topped(before);
      }
    }
  }
}

TEST(CrossTree, ManyEndsUseWideCountersAndBoundsStopEarly) {
  // 70,000 ends on 300 positions: a counter passes 65,535.
  const int width = 300, ends = 70000;
  std::vector<int> v(ends);
  std::mt19937 random(99);
  for (int &x : v) {
    x = static_cast<int>(random() % width);
  }
  const int64_t expected = inversions(v, width);
  EXPECT_EQ(tree_count(v, width, ends), expected);

  // A bound stops the count past it, with the count reached then.
  const int64_t stopped = tree_count(v, width, ends, 1000);
  EXPECT_GT(stopped, 1000);
  EXPECT_LT(stopped, expected);
}

} // namespace
