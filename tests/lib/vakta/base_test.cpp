// Base of the container library: hash tables and hashes, NULL-safe strings,
// the stable merge sort.

#include "vakta/vakta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

class VaktaBase : public ::testing::Test {
protected:
  void SetUp() override { vakta_init(nullptr, nullptr); }
};

bool tables_keep_invariants() {
  std::set<unsigned> add, xr;
  for (unsigned i = 0; i < 256; i++) {
    add.insert((i + vakta_hash_add_table[i]) & 255u);
    xr.insert(i ^ ((vakta_hash_xor_table[i] >> 8) & 255u));
  }
  return add.size() == 256 && xr.size() == 256;
}

TEST_F(VaktaBase, RandomisedTablesKeepTheirInvariants) { EXPECT_TRUE(tables_keep_invariants()); }

TEST_F(VaktaBase, SecondInitNeitherReseedsNorChangesTheTables) {
  uint32_t add[256], xr[256];
  memcpy(add, vakta_hash_add_table, sizeof add);
  memcpy(xr, vakta_hash_xor_table, sizeof xr);
  srand(12345);
  int expected = rand();
  srand(12345);
  vakta_init(nullptr, nullptr);
  vakta_randomize_hash_tables();
  EXPECT_EQ(rand(), expected);
  EXPECT_EQ(memcmp(add, vakta_hash_add_table, sizeof add), 0);
  EXPECT_EQ(memcmp(xr, vakta_hash_xor_table, sizeof xr), 0);
}

TEST_F(VaktaBase, HashBytesOfNullIsFixed) {
  EXPECT_EQ(vakta_hash_bytes(nullptr, 17), 0xC90FDAA2u);
  EXPECT_EQ(vakta_hash_bytes(nullptr, 0), 0xC90FDAA2u);
}

TEST_F(VaktaBase, HashBytesIgnoresAlignmentAndSeesEveryByte) {
  const char text[] = "the quick brown fox";
  alignas(8) char buffer[64];
  for (uint32_t len = 0; len <= 19; len++) {
    memcpy(buffer, text, len);
    uint32_t aligned = vakta_hash_bytes(buffer, len);
    for (int offset = 1; offset < 4; offset++) {
      memcpy(buffer + 8 + offset, text, len);
      EXPECT_EQ(vakta_hash_bytes(buffer + 8 + offset, len), aligned) << len << " at +" << offset;
    }
  }
  // Lengths 0 to 11 cover whole groups and tails of one to three bytes; each
  // byte of each length must matter.
  for (uint32_t len = 1; len <= 11; len++) {
    char a[16];
    memcpy(a, text, len);
    uint32_t h = vakta_hash_bytes(a, len);
    for (uint32_t k = 0; k < len; k++) {
      char b[16];
      memcpy(b, a, len);
      b[k] ^= 1;
      EXPECT_NE(vakta_hash_bytes(b, len), h) << "byte " << k << " of " << len;
    }
    EXPECT_NE(vakta_hash_bytes(a, len - 1), h);
  }
}

TEST_F(VaktaBase, PointerHashUsesTheHighWord) {
  EXPECT_NE(vakta_pointer_hash(uintptr_t{1} << 40), vakta_pointer_hash(0));
  EXPECT_NE(vakta_pointer_hash(0x00007f0000001000u), vakta_pointer_hash(0x00005f0000001000u));
}

TEST_F(VaktaBase, TupleHashesDependOnOrder) {
  const uintptr_t ab[2] = {1, 2}, ba[2] = {2, 1};
  EXPECT_NE(plexa_tuple_hash(ab), plexa_tuple_hash(ba));
  int x, y;
  const void *xy[2] = {&x, &y}, *yx[2] = {&y, &x};
  EXPECT_NE(plexa_nodetuple_hash(xy), plexa_nodetuple_hash(yx));
  const uintptr_t d1[4] = {1, 2, 3, 4}, d2[4] = {1, 2, 4, 3};
  EXPECT_NE(plexa_desc_hash(d1), plexa_desc_hash(d2));
}

TEST_F(VaktaBase, WordHashSpreadsSmallKeys) {
  // Consecutive small words are the common key (indices, ids): their hashes
  // must not collide.
  std::set<uint32_t> seen;
  for (uint32_t x = 0; x < 1u << 16; x++)
    seen.insert(vakta_word_hash(x));
  EXPECT_EQ(seen.size(), 1u << 16);
}

TEST(VaktaStrings, NullIsEqualToNullAndSortsFirst) {
  struct Case {
    const char *a, *b;
    int sign;
  } cases[] = {{nullptr, nullptr, 0}, {nullptr, "", -1}, {"", nullptr, 1},
               {"abc", "abd", -1},    {"abc", "abc", 0}, {"b", "a", 1}};
  for (const Case &c : cases) {
    int r = vakta_strcmp(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "NULL") << " vs " << (c.b ? c.b : "NULL");
  }
  EXPECT_EQ(vakta_strncasecmp(nullptr, nullptr, 3), 0);
  EXPECT_LT(vakta_strncasecmp(nullptr, "x", 3), 0);
  EXPECT_GT(vakta_strncasecmp("x", nullptr, 3), 0);
  EXPECT_EQ(vakta_strncasecmp("ABCdef", "abcXYZ", 3), 0);
  EXPECT_NE(vakta_strncasecmp("ABCdef", "abcXYZ", 4), 0);
  EXPECT_EQ(vakta_strlen(nullptr), 0u);
  EXPECT_EQ(vakta_strlen("four"), 4u);
  vakta_free(nullptr);
}

TEST(VaktaStrings, StrdupOfNullLeavesTheFlag) {
  int failed = 7;
  EXPECT_EQ(vakta_strdup(nullptr, &failed), nullptr);
  EXPECT_EQ(failed, 7);
  char *copy = vakta_strdup("text", &failed);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "text");
  EXPECT_EQ(failed, 7);
  vakta_free(copy);
}

struct Item {
  int key;
  int order;
};

int compare_calls = 0;
int by_key(const void *a, const void *b) {
  compare_calls++;
  const Item *x = static_cast<const Item *>(a), *y = static_cast<const Item *>(b);
  return (x->key > y->key) - (x->key < y->key);
}

TEST(VaktaMergeSort, IsStableAgainstStdStableSort) {
  std::mt19937 rng(7);
  for (int count : {2, 3, 7, 64, 1000, 4099}) {
    std::vector<Item> items(static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
      items[static_cast<size_t>(i)] = {static_cast<int>(rng() % 10), i};
    std::vector<Item> expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Item &a, const Item &b) { return a.key < b.key; });
    vakta_merge_sort(items.data(), count, sizeof(Item), by_key);
    for (size_t i = 0; i < items.size(); i++) {
      ASSERT_EQ(items[i].key, expected[i].key) << "count " << count << " at " << i;
      ASSERT_EQ(items[i].order, expected[i].order) << "count " << count << " at " << i;
    }
  }
}

TEST(VaktaMergeSort, FewerThanTwoElementsAreLeftAlone) {
  Item one{5, 0};
  compare_calls = 0;
  vakta_merge_sort(&one, 1, sizeof one, by_key);
  vakta_merge_sort(nullptr, 0, sizeof one, by_key);
  EXPECT_EQ(compare_calls, 0);
  EXPECT_EQ(one.key, 5);
}

} // namespace
