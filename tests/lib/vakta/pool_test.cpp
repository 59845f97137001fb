// Element pools: blocks, reuse of released elements, running indices, reset.

#include "vakta/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Cell {
  int value;
  int spare[3];
};

class VaktaPool : public ::testing::Test {
protected:
  void SetUp() override { pool = plexa_cluster_create(sizeof(Cell), 512); }
  void TearDown() override { plexa_cluster_destroy(pool); }
  Cell *alloc() { return static_cast<Cell *>(plexa_cluster_alloc(pool)); }
  plexa_cluster *pool = nullptr;
};

TEST_F(VaktaPool, BlocksAreMadeOnDemand) {
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(plexa_vector_charp_size(pool->blocks), 0);
  EXPECT_EQ(plexa_cluster_count(pool, 0), 0);
  EXPECT_EQ(plexa_cluster_count(pool, 1), 0);
  Cell *first = alloc();
  EXPECT_EQ(first, plexa_vector_charp_get(pool->blocks, 0));
  EXPECT_EQ(first->value, 0); // fresh blocks are zeroed
  for (int i = 1; i < 512; i++)
    alloc();
  EXPECT_EQ(plexa_vector_charp_size(pool->blocks), 1);
  Cell *second_block = alloc();
  EXPECT_EQ(plexa_vector_charp_size(pool->blocks), 2);
  EXPECT_EQ(second_block, plexa_vector_charp_get(pool->blocks, 1));
  EXPECT_EQ(plexa_cluster_count(pool, 0), 513);
}

TEST_F(VaktaPool, RunningIndicesNameElements) {
  std::vector<Cell *> cells;
  for (int i = 0; i < 1100; i++) {
    cells.push_back(alloc());
    cells.back()->value = i;
  }
  for (int i : {0, 1, 511, 512, 1023, 1024, 1099})
    EXPECT_EQ(plexa_cluster_element(pool, i), cells[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(plexa_cluster_is_live(pool, 700), cells[700]);
  plexa_cluster_release(pool, cells[700], nullptr);
  EXPECT_EQ(plexa_cluster_is_live(pool, 700), nullptr);
  EXPECT_EQ(plexa_cluster_is_live(pool, 701), cells[701]);
}

TEST_F(VaktaPool, ReleasedElementsComeBackLastFirstUncleared) {
  Cell *a = alloc(), *b = alloc();
  a->value = 11;
  b->value = 22;
  int destroyed = 0;
  static int *counter;
  counter = &destroyed;
  EXPECT_TRUE(plexa_cluster_release(pool, a, [](void *) { ++*counter; }));
  EXPECT_TRUE(plexa_cluster_release(pool, b, nullptr));
  EXPECT_EQ(destroyed, 1);
  Cell *x = alloc(), *y = alloc();
  EXPECT_EQ(x, b);
  EXPECT_EQ(x->value, 22);
  EXPECT_EQ(y, a);
  EXPECT_EQ(y->value, 11);
  EXPECT_EQ(plexa_cluster_count(pool, 0), 2);
}

TEST_F(VaktaPool, CountsWithAndWithoutReleased) {
  Cell *cells[10];
  for (Cell *&c : cells)
    c = alloc();
  for (int i = 0; i < 3; i++)
    plexa_cluster_release(pool, cells[i], nullptr);
  EXPECT_EQ(plexa_cluster_count(pool, 1), 7);
  EXPECT_EQ(plexa_cluster_count(pool, 0), 10);
}

TEST_F(VaktaPool, ResetKeepsTheFirstBlockWithItsContents) {
  Cell *first = alloc();
  first->value = 42;
  for (int i = 1; i < 3 * 512; i++)
    alloc()->value = i;
  plexa_cluster_release(pool, first, nullptr);
  EXPECT_EQ(plexa_vector_charp_size(pool->blocks), 3);
  plexa_cluster_reset(pool);
  EXPECT_EQ(plexa_vector_charp_size(pool->blocks), 1);
  EXPECT_EQ(plexa_vector_charp_size(pool->free_list), 0);
  Cell *again = alloc();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->value, 42);
  EXPECT_EQ(alloc()->value, 1);
  EXPECT_EQ(plexa_cluster_count(pool, 0), 2);

  plexa_cluster_clear(pool);
  EXPECT_EQ(plexa_cluster_count(pool, 0), 0);
  EXPECT_EQ(alloc()->value, 0);
  EXPECT_EQ(plexa_vector_charp_size(pool->blocks), 1);

  plexa_cluster *empty = plexa_cluster_create(8, 4);
  plexa_cluster_reset(empty);
  EXPECT_EQ(plexa_cluster_count(empty, 0), 0);
  EXPECT_NE(plexa_cluster_alloc(empty), nullptr);
  plexa_cluster_destroy(empty);
}

// A large pool cuts its later blocks from mapped regions: every block must
// still be zeroed when first handed out, lie apart from every other block,
// answer its running indices, and go away on reset and clear, with fresh
// zeroed blocks after either. The sizes cover blocks that fill many regions
// and blocks larger than a region.
TEST(VaktaPoolRegions, LargePoolsHandOutZeroedDistinctBlocks) {
  struct Case {
    int element_size, block_size, blocks;
  };
  for (const Case c : {Case{64, 512, 400}, Case{368, 512, 60}, Case{256 << 10, 16, 4}}) {
    SCOPED_TRACE(c.element_size);
    const size_t bytes = static_cast<size_t>(c.element_size) * static_cast<size_t>(c.block_size);
    ASSERT_GT(static_cast<long long>(bytes) * c.blocks, plexa_cluster_region_threshold);
    plexa_cluster *pool = plexa_cluster_create(c.element_size, c.block_size);
    ASSERT_NE(pool, nullptr);
    // Hands out the elements from block `from` on: each must be zero at its
    // first and last byte (for large elements: the first two of a block),
    // which are then marked.
    auto fill = [&](int from) {
      for (int i = from * c.block_size; i < c.blocks * c.block_size; i++) {
        auto *e = static_cast<unsigned char *>(plexa_cluster_alloc(pool));
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(plexa_cluster_element(pool, i), e);
        if (c.block_size > 16 || i % c.block_size < 2) {
          ASSERT_EQ(e[0] | e[c.element_size - 1], 0) << i;
          e[0] = e[c.element_size - 1] = 0xa5;
        }
      }
      ASSERT_EQ(plexa_vector_charp_size(pool->blocks), c.blocks);
      std::vector<std::pair<char *, char *>> spans;
      for (int b = 0; b < c.blocks; b++) {
        char *block = static_cast<char *>(plexa_vector_charp_get(pool->blocks, b));
        spans.emplace_back(block, block + bytes);
      }
      std::sort(spans.begin(), spans.end());
      for (size_t b = 1; b < spans.size(); b++)
        ASSERT_LE(spans[b - 1].second, spans[b].first);
    };
    fill(0);
    plexa_cluster_reset(pool);
    EXPECT_EQ(plexa_cluster_count(pool, 0), 0);
    for (int i = 0; i < c.block_size; i++) {
      auto *e = static_cast<unsigned char *>(plexa_cluster_alloc(pool));
      if (i == 0) {
        EXPECT_EQ(e[0], 0xa5); // the first block is kept as it was
      }
    }
    fill(1);
    plexa_cluster_clear(pool);
    EXPECT_EQ(plexa_cluster_count(pool, 0), 0);
    fill(0);
    plexa_cluster_destroy(pool);
  }
}

} // namespace
