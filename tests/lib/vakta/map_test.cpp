// Vakta hash maps: bucket counts, growth and shrinking, status codes,
// iteration, pointer and pair keys, the string table, the label-cache map.

#include "vakta/map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Exercises the map functions made by the declare macros together with the generic plexa_map_
// calls that work on the same map types. The fixture runs vakta_init before each test; a test then
// makes its own map, changes it, compares counts read straight from the struct, and deletes it.
// Outcomes are checked by return value and by a status code that the calls share, which has to be
// read before a later map call replaces it. Integers turned into pointers serve as keys, while
// Edge objects supply real, distinct addresses.
struct Edge {
  int id;
};
// The last argument is the value an absent key yields, unless the map is made with new_zero, which
// sets its own: -1.0f in the float check below. The three types cover one-word pointer keys,
// two-word keys and int keys.
VAKTA_MAP_DECLARE_WORD(test_medge_float_t, test_medge_float, Edge *, float, 0.0f)
VAKTA_MAP_DECLARE_PAIR(test_mpair_t, test_mpair, Edge *, Edge *, Edge *, nullptr)
VAKTA_MAP_DECLARE_WORD(test_mint_t, test_mint, int, void *, nullptr)

int status() { return *vakta_map_status(); }

// Keys used as plain words; never dereferenced.
void *key(uintptr_t k) { return reinterpret_cast<void *>(k); }

class VaktaMap : public ::testing::Test {
protected:
  void SetUp() override { vakta_init(nullptr, nullptr); }
};

TEST_F(VaktaMap, BucketCountAtCreation) {
  // Capacities 4 and 512 both fit 5n/2 + 1, giving 11 and 1281, while 1 gives 5. A negative
  // capacity and INT32_MAX are not errors: they fall back to 4 buckets with status OK. The default
  // map has the same 11 buckets as capacity 4.
  struct Case {
    int capacity, buckets;
  } cases[] = {{0, 1}, {1, 5}, {4, 11}, {512, 1281}, {-1, 4}, {INT32_MAX, 4}};
  for (const Case &c : cases) {
    plexa_mnode_tp_int_t *m = plexa_mnode_tp_int_new_with_zero(0, c.capacity);
    ASSERT_NE(m, nullptr) << c.capacity;
    EXPECT_EQ(m->m_nbuckets, c.buckets) << c.capacity;
    EXPECT_EQ(m->m_nentries, 0);
    EXPECT_EQ(status(), VAKTA_MAP_OK);
    plexa_map_delete(m);
  }
  plexa_mnode_tp_int_t *d = plexa_mnode_tp_int_new_default();
  EXPECT_EQ(d->m_nbuckets, 11);
  plexa_map_delete(d);
  // 2^30 buckets or more are refused.
  EXPECT_EQ(plexa_mnode_tp_int_new(500000000), nullptr);
  // By the 5n/2 + 1 rule, 500000000 entries would need 1250000001 buckets, above 2^30 =
  // 1073741824. No map comes back, and the status tells why.
  EXPECT_EQ(status(), VAKTA_MAP_ENOMEM);
}

TEST_F(VaktaMap, GrowsBeforePassingAFourFifthsLoad) {
  plexa_mnode_tp_int_t *m = plexa_mnode_tp_int_new_default();
  for (uintptr_t k = 1; k <= 8; k++)
    EXPECT_EQ(plexa_mnode_tp_int_insert(m, key(k), static_cast<int>(k)), VAKTA_MAP_OK);
  EXPECT_EQ(m->m_nbuckets, 11);
  // Eight entries gave 5 * 8 = 40 <= 4 * 11 = 44, so 11 buckets were enough. A ninth would make 45
  // > 44, so this insert doubles the table to 22.
  EXPECT_EQ(plexa_mnode_tp_int_insert(m, key(9), 9), VAKTA_MAP_OK);
  EXPECT_EQ(m->m_nbuckets, 22);
  for (uintptr_t k = 10; k <= 1000; k++)
    plexa_mnode_tp_int_insert(m, key(k * 4096), static_cast<int>(k));
  EXPECT_EQ(plexa_map_size(m), 1000);
  EXPECT_LE(5 * m->m_nentries, 4 * m->m_nbuckets);
  for (uintptr_t k = 10; k <= 1000; k++)
    ASSERT_EQ(plexa_mnode_tp_int_get(m, key(k * 4096)), static_cast<int>(k));
  plexa_map_delete(m);
}

TEST_F(VaktaMap, PresentAndAbsentKeys) {
  plexa_mnode_tp_int_t *m = plexa_mnode_tp_int_new_zero(-3);
  EXPECT_EQ(plexa_mnode_tp_int_insert(m, key(1), 10), VAKTA_MAP_OK);
  // insert does not overwrite: the 20 is dropped, PRESENT reports it, and the 10 stays.
  EXPECT_EQ(plexa_mnode_tp_int_insert(m, key(1), 20), VAKTA_MAP_PRESENT);
  EXPECT_EQ(status(), VAKTA_MAP_PRESENT);
  EXPECT_EQ(plexa_mnode_tp_int_get(m, key(1)), 10);
  EXPECT_EQ(status(), VAKTA_MAP_OK);
  // set does overwrite, yet also answers PRESENT for a known key; OK from set means that the key
  // is new.
  EXPECT_EQ(plexa_mnode_tp_int_set(m, key(1), 30), VAKTA_MAP_PRESENT);
  EXPECT_EQ(plexa_mnode_tp_int_get(m, key(1)), 30);
  EXPECT_EQ(plexa_mnode_tp_int_set(m, key(2), 40), VAKTA_MAP_OK);

  // An absent key yields the map's own zero value, here -3. Since -3 could also be a stored value,
  // the status is what separates the two cases.
  EXPECT_EQ(plexa_mnode_tp_int_get(m, key(3)), -3);
  EXPECT_EQ(status(), VAKTA_MAP_NOT_FOUND);
  EXPECT_EQ(plexa_mnode_tp_int_take(m, key(3)), -3);
  EXPECT_EQ(status(), VAKTA_MAP_NOT_FOUND);
  EXPECT_EQ(plexa_mnode_tp_int_remove(m, key(3)), VAKTA_MAP_NOT_FOUND);
  EXPECT_EQ(plexa_mnode_tp_int_take(m, key(2)), 40);
  EXPECT_EQ(status(), VAKTA_MAP_OK);
  EXPECT_EQ(plexa_mnode_tp_int_remove(m, key(1)), VAKTA_MAP_OK);
  EXPECT_EQ(plexa_map_size(m), 0);
  plexa_map_delete(m);

  test_medge_float_t *f = test_medge_float_new_zero(-1.0f);
  Edge e{1};
  EXPECT_EQ(test_medge_float_get(f, &e), -1.0f);
  test_medge_float_delete(f);
}

TEST_F(VaktaMap, ShrinksBeforeTakeAndOnClear) {
  plexa_mnode_tp_int_t *m = plexa_mnode_tp_int_new_default();
  plexa_mnode_tp_int_insert(m, key(1), 1);
  plexa_mnode_tp_int_insert(m, key(2), 2);
  ASSERT_EQ(plexa_mnode_tp_int_rehash(m, 22), VAKTA_MAP_OK);
  // 22, 11, 5: the halving stops at 5 <= 5 * 2, even for an absent key.
  EXPECT_EQ(plexa_mnode_tp_int_take(m, key(77)), 0);
  EXPECT_EQ(m->m_nbuckets, 5);
  EXPECT_EQ(status(), VAKTA_MAP_NOT_FOUND);
  EXPECT_EQ(plexa_mnode_tp_int_take(m, key(1)), 1);
  EXPECT_EQ(m->m_nbuckets, 5);
  EXPECT_EQ(plexa_mnode_tp_int_get(m, key(2)), 2);
  plexa_map_delete(m);

  m = plexa_mnode_tp_int_new(512);
  for (uintptr_t k = 1; k <= 100; k++)
    plexa_mnode_tp_int_insert(m, key(k), 1);
  EXPECT_EQ(m->m_nbuckets, 1281);
  plexa_mnode_tp_int_clear(m);
  EXPECT_EQ(m->m_nbuckets, 4);
  EXPECT_EQ(plexa_map_size(m), 0);
  EXPECT_EQ(plexa_mnode_tp_int_get(m, key(5)), 0);
  plexa_mnode_tp_int_insert(m, key(5), 5);
  EXPECT_EQ(plexa_mnode_tp_int_get(m, key(5)), 5);
  plexa_map_delete(m);

  // clear_entries keeps the buckets; a map of fewer than 4 keeps its count.
  m = plexa_mnode_tp_int_new(512);
  plexa_mnode_tp_int_insert(m, key(1), 1);
  plexa_mnode_tp_int_clear_entries(m);
  EXPECT_EQ(m->m_nbuckets, 1281);
  plexa_map_delete(m);
  m = plexa_mnode_tp_int_new(0);
  plexa_mnode_tp_int_clear(m);
  EXPECT_EQ(m->m_nbuckets, 1);
  plexa_map_delete(m);
  plexa_mnode_tp_int_clear_entries(nullptr);
  EXPECT_EQ(status(), VAKTA_MAP_OK);
}

TEST_F(VaktaMap, RehashLimits) {
  plexa_mnode_tp_int_t *m = plexa_mnode_tp_int_new_default();
  for (uintptr_t k = 1; k <= 5; k++)
    plexa_mnode_tp_int_insert(m, key(k), static_cast<int>(k));
  EXPECT_EQ(plexa_mnode_tp_int_rehash(m, 1 << 30), VAKTA_MAP_REHASH_FAILED);
  EXPECT_EQ(m->m_nbuckets, 11);
  // A size below 1 becomes one bucket. That puts 5 entries in 1 bucket, far over the four-fifths
  // load, so an explicit rehash is not held to that limit, and the lookups below have to tell the
  // keys apart within a single bucket.
  EXPECT_EQ(plexa_mnode_tp_int_rehash(m, -4), VAKTA_MAP_OK);
  EXPECT_EQ(m->m_nbuckets, 1);
  for (uintptr_t k = 1; k <= 5; k++)
    EXPECT_EQ(plexa_mnode_tp_int_get(m, key(k)), static_cast<int>(k));
  plexa_map_delete(m);
}

TEST_F(VaktaMap, IterationCodesAndOrder) {
  plexa_mnode_tp_int_t *m = plexa_mnode_tp_int_new_default();
  plexa_mnode_tp_int_iter_t it;
  void *k;
  plexa_map_iter_init(m, &it);
  // EMPTY is reported by the first step over an empty map; a further step with the same iterator
  // reports ITER_DONE, so the iterator remembers that it has started.
  EXPECT_EQ(plexa_map_iter_next(m, &it, &k), 0);
  EXPECT_EQ(status(), VAKTA_MAP_EMPTY);
  EXPECT_EQ(plexa_map_iter_next(m, &it, &k), 0);
  EXPECT_EQ(status(), VAKTA_MAP_ITER_DONE);
  EXPECT_EQ(plexa_map_first_key(m), nullptr);
  EXPECT_EQ(status(), VAKTA_MAP_NOT_FOUND);

  for (uintptr_t n = 1; n <= 50; n++)
    plexa_mnode_tp_int_insert(m, key(n * 8), static_cast<int>(n));
  std::set<uintptr_t> seen;
  uint32_t last_bucket = 0;
  int value;
  plexa_mnode_tp_int_iter_init(m, &it);
  while (plexa_mnode_tp_int_iter_next(m, &it, &k, &value)) {
    uintptr_t w = reinterpret_cast<uintptr_t>(k);
    EXPECT_EQ(static_cast<uintptr_t>(value) * 8, w);
    // The bucket is worked out again from the key's hash. Entries must come in rising bucket
    // order, several from one bucket being allowed; the loop inserts nothing, so m_nbuckets stays
    // fixed.
    uint32_t bucket =
        vakta::map_bucket_of(vakta_word_key<void *>::hash(k), m->m_nbuckets);
    EXPECT_GE(bucket, last_bucket);
    last_bucket = bucket;
    seen.insert(w);
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(status(), VAKTA_MAP_ITER_DONE);
  EXPECT_EQ(plexa_map_iter_next(m, &it, &k), 0);
  EXPECT_EQ(status(), VAKTA_MAP_ITER_DONE);

  void *first = nullptr;
  int *first_value = nullptr;
  // The return value is the number of entries, 50, and not a yes or no. first_value points into
  // the map, so the write of 999 through it shows up in the later get.
  ASSERT_EQ(plexa_map_first(&first, &first_value, m), 50);
  ASSERT_NE(first_value, nullptr);
  EXPECT_EQ(status(), VAKTA_MAP_OK);
  EXPECT_EQ(*first_value * 8, static_cast<int>(reinterpret_cast<uintptr_t>(first)));
  EXPECT_EQ(plexa_map_first_key(m), first);
  *first_value = 999;
  EXPECT_EQ(plexa_mnode_tp_int_get(m, first), 999);
  plexa_map_delete(m);

  plexa_mnode_tp_int_t *none = nullptr;
  plexa_map_iter_init(none, &it);
  EXPECT_EQ(plexa_map_iter_next(none, &it, &k), 0);
  EXPECT_EQ(plexa_map_size(none), 0);
  EXPECT_EQ(plexa_map_first(&first, &first_value, none), 0);
  plexa_map_delete(none);
}

TEST_F(VaktaMap, PointerKeysUseAllSixtyFourBits) {
  plexa_mnode_tp_int_t *m = plexa_mnode_tp_int_new_default();
  // The 16 keys share their low 36 bits and differ only in bits 36 to 39, from 0x1000 up to
  // 0xF000001000. If keys were compared as 32-bit values, the second insert would already answer
  // PRESENT.
  const uintptr_t low = 0x1000;
  for (uintptr_t high = 0; high < 16; high++)
    EXPECT_EQ(plexa_mnode_tp_int_insert(m, key(low | high << 36), static_cast<int>(high)),
              VAKTA_MAP_OK);
  EXPECT_EQ(plexa_map_size(m), 16);
  for (uintptr_t high = 0; high < 16; high++)
    EXPECT_EQ(plexa_mnode_tp_int_get(m, key(low | high << 36)), static_cast<int>(high));
  plexa_map_delete(m);

  test_mint_t *ids = test_mint_new_default();
  test_mint_insert(ids, -1, m);
  test_mint_insert(ids, 7, ids);
  EXPECT_EQ(test_mint_get(ids, -1), m);
  EXPECT_EQ(test_mint_get(ids, 7), ids);
  EXPECT_EQ(test_mint_get(ids, 8), nullptr);
  plexa_map_delete(ids);
}

TEST_F(VaktaMap, PairKeysAreOrdered) {
  Edge a{1}, b{2}, ab{3};
  test_mpair_t *m = test_mpair_new_default();
  EXPECT_EQ(test_mpair_insert(m, &a, &b, &ab), VAKTA_MAP_OK);
  EXPECT_EQ(test_mpair_get(m, &a, &b), &ab);
  EXPECT_EQ(test_mpair_get(m, &b, &a), nullptr);
  EXPECT_EQ(status(), VAKTA_MAP_NOT_FOUND);
  test_mpair_iter_t it;
  Edge *first, *second, *value;
  test_mpair_iter_init(m, &it);
  ASSERT_EQ(test_mpair_iter_next(m, &it, &first, &second, &value), 1);
  EXPECT_EQ(first, &a);
  EXPECT_EQ(second, &b);
  EXPECT_EQ(value, &ab);
  EXPECT_EQ(test_mpair_remove(m, &a, &b), VAKTA_MAP_OK);
  test_mpair_delete(m);

  plexa_mtuple_int_t *t = plexa_mtuple_int_new_default();
  plexa_mtuple_int_insert(t, 1, 2, 12);
  plexa_mtuple_int_insert(t, 2, 1, 21);
  EXPECT_EQ(plexa_mtuple_int_get(t, 1, 2), 12);
  EXPECT_EQ(plexa_mtuple_int_get(t, 2, 1), 21);
  plexa_mtuple_int_clear(t);
  EXPECT_EQ(plexa_map_size(t), 0);
  plexa_mtuple_int_delete(t);
}

TEST_F(VaktaMap, StringTableKeepsOneCopyOfEachText) {
  plexa_symtab_t *t = plexa_symtab_new_default();
  char first[] = "label";
  char second[] = "label";
  const char *stored1 = nullptr, *stored2 = nullptr;
  int value = -1;
  // The last two arguments are flags: add the text if absent, and replace the value if present.
  // The value offered here is the size before the insert, 0.
  EXPECT_EQ(plexa_symtab_find_or_insert(&stored1, &value, t, first, plexa_symtab_size(t), 1, 0),
            VAKTA_MAP_OK);
  EXPECT_EQ(value, 0); // m_zero for a new text
  ASSERT_NE(stored1, nullptr);
  EXPECT_NE(stored1, first);
  first[0] = 'X'; // the table holds its own copy
  // The table now holds one text, so 1 is offered, but without the replace flag the stored 0
  // stays.
  EXPECT_EQ(plexa_symtab_find_or_insert(&stored2, &value, t, second, plexa_symtab_size(t), 1, 0),
            VAKTA_MAP_PRESENT);
  EXPECT_EQ(stored2, stored1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(plexa_symtab_size(t), 1);

  // Lookup only, replace, and the owning variant.
  EXPECT_EQ(plexa_symtab_find_or_insert(&stored2, &value, t, "label", 5, 0, 0), VAKTA_MAP_OK);
  // Replacing hands back the old value, 0, and stores 5. The next lookup offers 6 without the flag
  // and so still finds 5.
  EXPECT_EQ(plexa_symtab_find_or_insert(&stored2, &value, t, "label", 5, 0, 1), VAKTA_MAP_PRESENT);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(plexa_symtab_find_or_insert(nullptr, &value, t, "label", 6, 0, 0), VAKTA_MAP_OK);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(plexa_symtab_find_or_insert(&stored2, &value, t, "missing", 1, 0, 0),
            VAKTA_MAP_NOT_FOUND);
  EXPECT_EQ(stored2, nullptr);
  EXPECT_EQ(status(), VAKTA_MAP_NOT_FOUND);

  // The owning variant keeps the heap pointer itself instead of a copy, so the text comes from
  // strdup and must not be freed here.
  char *owned = strdup("owned");
  EXPECT_EQ(plexa_symtab_find_or_insert_owned(&stored2, nullptr, t, owned, 1, 1, 0),
            VAKTA_MAP_OK);
  EXPECT_EQ(stored2, owned);
  // A duplicate handed over is freed (the leak checker would see it otherwise).
  EXPECT_EQ(plexa_symtab_find_or_insert_owned(&stored1, nullptr, t, strdup("owned"), 1, 1, 0),
            VAKTA_MAP_PRESENT);
  EXPECT_EQ(stored1, owned);
  EXPECT_EQ(plexa_symtab_find_or_insert_owned(&stored1, nullptr, t, strdup("absent"), 1, 0, 0),
            VAKTA_MAP_NOT_FOUND);

  for (int i = 0; i < 200; i++) {
    char text[16];
    snprintf(text, sizeof text, "t%d", i);
    plexa_symtab_find_or_insert(nullptr, nullptr, t, text, i, 1, 0);
  }
  EXPECT_EQ(plexa_symtab_size(t), 202);
  EXPECT_EQ(plexa_symtab_find_or_insert(nullptr, &value, t, "t123", 0, 0, 0), VAKTA_MAP_OK);
  EXPECT_EQ(value, 123);
  plexa_symtab_delete(t); // frees the texts
}

TEST_F(VaktaMap, LabelCacheComparesWordByWord) {
  plexa_slot_lookup_t *m = plexa_slot_lookup_new(16);
  int slot1, slot2;
  // The keys differ in the fourth word alone, so a comparison that stopped early would take k2 for
  // k1.
  const uintptr_t k1[4] = {1, 2, 3, 4}, k2[4] = {1, 2, 3, 5};
  EXPECT_EQ(plexa_slot_lookup_set(m, k1, &slot1), VAKTA_MAP_OK);
  EXPECT_EQ(plexa_slot_lookup_get(m, k2), nullptr);
  EXPECT_EQ(plexa_slot_lookup_set(m, k2, &slot2), VAKTA_MAP_OK);
  EXPECT_EQ(plexa_slot_lookup_set(m, k1, &slot2), VAKTA_MAP_PRESENT);
  EXPECT_EQ(plexa_slot_lookup_get(m, k1), &slot2);
  EXPECT_EQ(plexa_slot_lookup_remove(m, k2), VAKTA_MAP_OK);
  EXPECT_EQ(plexa_slot_lookup_size(m), 1);
  plexa_slot_lookup_delete(m);
}

} // namespace
