// The sort of weight keys with zeros gives exactly the order of the stable
// merge sort with the weight order (in which 0.0 compares equal to every
// key), on random key arrays: sizes across the merge sort's cases (insertion
// parts of up to 8 keys, merges, parts without 0.0 of 64 and more), few and
// many 0.0s, many equal keys, and inputs sorted, reversed or nearly sorted.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "layout/crossings.h"
#include "layout/weight_sort.h"

namespace {

using plexa_weight_sort::Weight;

enum class Shape { kRandom, kRising, kFalling, kNearlyRising };

struct Case {
  int n;
  double zero_share; // chance of a key being 0.0
  unsigned values;   // distinct nonzero keys
  Shape shape;
};

std::vector<Weight> make_keys(const Case &c, std::mt19937 &random) {
  std::vector<Weight> keys(static_cast<size_t>(c.n));
  std::bernoulli_distribution zero(c.zero_share);
  for (int i = 0; i < c.n; i++) {
    unsigned key = 1 + static_cast<unsigned>(random() % c.values);
    if (c.shape == Shape::kRising || c.shape == Shape::kNearlyRising) {
      key = 1 + static_cast<unsigned>(static_cast<uint64_t>(i) * c.values / c.n);
    } else if (c.shape == Shape::kFalling) {
      key = 1 + static_cast<unsigned>(static_cast<uint64_t>(c.n - 1 - i) * c.values / c.n);
    }
    // Keys as the float keys of positive weights lie: high bit set.
    keys[static_cast<size_t>(i)] = Weight{zero(random) ? 0u : (0x80000000u | key), i};
  }
  if (c.shape == Shape::kNearlyRising) {
    for (int swaps = c.n / 8; swaps > 0; swaps--) {
      const int i = static_cast<int>(random() % static_cast<unsigned>(c.n));
      const int j = std::min(c.n - 1, i + 1 + static_cast<int>(random() % 4));
      std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
    }
  }
  return keys;
}

// The ids in the order of the merge sort and of sort_keys_with_zeros.
// (With blocks: the merge sort compares the block of each key first, and
// each block is sorted by sort_block_with_zeros.)
void sort_both(const std::vector<Weight> &keys, std::vector<int> &expected,
               std::vector<int> &actual) {
  const int n = static_cast<int>(keys.size());
  std::vector<Weight> merged = keys, buf(keys.size());
  plexa_sort_detail::merge_buffered(merged.data(), buf.data(), 0, n - 1,
                                    plexa_weight_sort::weight_after);
  std::vector<int> zeros(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; i++) {
    zeros[static_cast<size_t>(i) + 1] = zeros[static_cast<size_t>(i)] + (keys[static_cast<size_t>(i)].key == 0);
  }
  std::vector<Weight> sorted = keys;
  std::vector<int> group(static_cast<size_t>(n));
  std::vector<unsigned> top(static_cast<size_t>(n)), limits(static_cast<size_t>(n)),
      counts(2 * static_cast<size_t>(n) + 2);
  plexa_weight_sort::sort_keys_with_zeros(sorted.data(), buf.data(), n, zeros.data(), group.data(),
                                          top.data(), limits.data(), counts.data());
  expected.clear();
  actual.clear();
  for (int i = 0; i < n; i++) {
    expected.push_back(merged[static_cast<size_t>(i)].id);
    actual.push_back(sorted[static_cast<size_t>(i)].id);
  }
}

TEST(WeightSort, ZerosGiveTheMergeSortsOrder) {
  const Case cases[] = {
      {1, 0.5, 10, Shape::kRandom},       {2, 0.5, 3, Shape::kRandom},
      {8, 0.3, 5, Shape::kRandom},        {9, 0.3, 5, Shape::kRandom},
      {17, 0.2, 100, Shape::kRandom},     {63, 0.05, 1000, Shape::kRandom},
      {64, 0.02, 1000, Shape::kRandom},   {200, 0.01, 1000, Shape::kRandom},
      {200, 0.3, 4, Shape::kRandom},      {500, 0.9, 50, Shape::kRandom},
      {1000, 0.003, 5000, Shape::kRandom}, {1000, 0.05, 30, Shape::kRandom},
      {3000, 0.003, 100000, Shape::kRandom}, {700, 0.01, 700, Shape::kRising},
      {700, 0.1, 700, Shape::kRising},    {700, 0.01, 700, Shape::kFalling},
      {700, 0.2, 50, Shape::kFalling},    {900, 0.01, 900, Shape::kNearlyRising},
      {900, 0.1, 90, Shape::kNearlyRising}, {5000, 0.002, 5000, Shape::kNearlyRising},
  };
  std::mt19937 random(7);
  std::vector<int> expected, actual;
  for (const Case &c : cases) {
    for (int round = 0; round < 20; round++) {
      const std::vector<Weight> keys = make_keys(c, random);
      sort_both(keys, expected, actual);
      ASSERT_EQ(expected, actual) << "n " << c.n << " zero share " << c.zero_share << " values "
                                  << c.values << " round " << round;
    }
  }
}

// The bucket sort of keys without 0.0 is the stable sort by key, whatever
// the buckets per key: keys over narrow and wide ranges (the float keys of
// positions span octaves), with many equal keys, in no order and nearly in
// order, with few moves and with enough for the radix sort to take over.
TEST(WeightSort, BucketSortIsTheStableSort) {
  std::mt19937 random(3);
  for (int round = 0; round < 240; round++) {
    const int n = 1 + static_cast<int>(random() % (round % 4 == 0 ? 20 : 3000));
    const unsigned span = round % 3 == 0 ? 4u : round % 3 == 1 ? 5000u : 0x3fffffffu;
    std::vector<Weight> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
      unsigned key = static_cast<unsigned>(random() % span);
      if (round % 5 == 1) {
        key = static_cast<unsigned>(static_cast<uint64_t>(i) * span / static_cast<unsigned>(n)) +
              static_cast<unsigned>(random() % 3);
      }
      keys[static_cast<size_t>(i)] = Weight{0x80000000u | key, i};
    }
    std::vector<Weight> expected = keys;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Weight &x, const Weight &y) { return x.key < y.key; });
    unsigned lo = keys[0].key, hi = keys[0].key;
    for (const Weight &w : keys) {
      lo = std::min(lo, w.key);
      hi = std::max(hi, w.key);
    }
    for (unsigned per_key : {2u, 4u}) {
      std::vector<Weight> sorted = keys, buf(keys.size());
      std::vector<unsigned> counts(per_key * static_cast<size_t>(n) + 2);
      plexa_weight_sort::sort_keys_between(sorted.data(), buf.data(), n, counts.data(), lo, hi,
                                           per_key);
      for (int i = 0; i < n; i++) {
        ASSERT_EQ(expected[static_cast<size_t>(i)].id, sorted[static_cast<size_t>(i)].id)
            << "round " << round << " n " << n << " per key " << per_key << " at " << i;
      }
    }
  }
}

// The cases where the groups decide most: one 0.0 at every place of short
// arrays, and two 0.0s at every pair of places, over a few key patterns.
TEST(WeightSort, EveryPlaceOfFewZeros) {
  std::mt19937 random(11);
  std::vector<int> expected, actual;
  for (int n : {9, 16, 33, 70}) {
    for (int pattern = 0; pattern < 4; pattern++) {
      std::vector<Weight> base(static_cast<size_t>(n));
      for (int i = 0; i < n; i++) {
        const unsigned key = pattern == 0   ? 1 + random() % 5
                             : pattern == 1 ? 1 + static_cast<unsigned>(i)
                             : pattern == 2 ? static_cast<unsigned>(n - i)
                                            : 1 + random() % 1000;
        base[static_cast<size_t>(i)] = Weight{0x80000000u | key, i};
      }
      for (int z1 = 0; z1 < n; z1++) {
        for (int z2 = z1; z2 < n; z2 += (z2 == z1 ? 1 : 3)) {
          std::vector<Weight> keys = base;
          keys[static_cast<size_t>(z1)].key = 0;
          keys[static_cast<size_t>(z2)].key = 0;
          sort_both(keys, expected, actual);
          ASSERT_EQ(expected, actual) << "n " << n << " pattern " << pattern << " zeros at " << z1
                                      << ", " << z2;
        }
      }
    }
  }
}

// Keys in blocks (the nodes of one component each, blocks in rising order),
// with 0.0s: each block comes out as the merge sort over the whole array
// leaves it, also where the merge sort's parts cut a block.
TEST(WeightSort, BlocksGiveTheMergeSortsOrder) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; round++) {
    const int n = 2 + static_cast<int>(random() % (round < 150 ? 80 : 2000));
    const double zero_share = (random() % 4 == 0) ? 0.3 : 0.02;
    const unsigned values = 1 + static_cast<unsigned>(random() % (round % 3 == 0 ? 5 : 1000));
    std::vector<int> block(static_cast<size_t>(n));
    int b = 0;
    for (int i = 0; i < n; i++) {
      if (i > 0 && random() % (round % 2 == 0 ? 5u : 200u) == 0) {
        b++;
      }
      block[static_cast<size_t>(i)] = b;
    }
    std::bernoulli_distribution zero(zero_share);
    std::vector<Weight> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
      keys[static_cast<size_t>(i)] =
          Weight{zero(random) ? 0u : 0x80000000u | (1 + static_cast<unsigned>(random() % values)), i};
    }
    std::vector<Weight> merged = keys, buf(keys.size());
    plexa_sort_detail::merge_buffered(
        merged.data(), buf.data(), 0, n - 1, [&block](const Weight *x, const Weight *y) {
          const int bx = block[static_cast<size_t>(x->id)], by = block[static_cast<size_t>(y->id)];
          return bx != by ? (bx < by ? -1 : 1) : plexa_weight_sort::weight_after(x, y);
        });
    std::vector<int> zeros(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < n; i++) {
      zeros[static_cast<size_t>(i) + 1] =
          zeros[static_cast<size_t>(i)] + (keys[static_cast<size_t>(i)].key == 0);
    }
    std::vector<Weight> sorted = keys;
    std::vector<int> group(static_cast<size_t>(n));
    std::vector<unsigned> top(static_cast<size_t>(n)), limits(static_cast<size_t>(n)),
        counts(2 * static_cast<size_t>(n) + 2);
    for (int b0 = 0; b0 < n;) {
      int b1 = b0;
      while (b1 + 1 < n && block[static_cast<size_t>(b1) + 1] == block[static_cast<size_t>(b0)]) {
        b1++;
      }
      plexa_weight_sort::sort_block_with_zeros(sorted.data(), buf.data(), n, b0, b1, zeros.data(),
                                               group.data(), top.data(), limits.data(),
                                               counts.data());
      b0 = b1 + 1;
    }
    for (int i = 0; i < n; i++) {
      ASSERT_EQ(merged[static_cast<size_t>(i)].id, sorted[static_cast<size_t>(i)].id)
          << "round " << round << " n " << n << " at " << i;
    }
  }
}

} // namespace
