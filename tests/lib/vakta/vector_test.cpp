// Vakta vectors: growth and its limits, shrinking, reads outside the vector,
// range checks, the C-string hand-off, copies and slices, stable sorting.

#include "vakta/vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// by_key compares only key. The sort test stores the append position in order, which shows whether
// equal keys kept their sequence.
struct Pair {
  int key;
  int order;
};
// The last argument is the instance's default zero element. It is {-1, -1} so that an out-of-range
// answer can't be mistaken for a Pair{} full of zeros.
VAKTA_VECTOR_DECLARE_RECORD(test_vpair_t, test_vpair, Pair, (Pair{-1, -1}))

int status() { return *vakta_vector_status(); }

// Fills the vector with 0 to n - 1, so each element equals its index and a misplaced one shows at
// once. The caller deletes the vector.
plexa_vector_int_t *ints(int n, int capacity = 8) {
  plexa_vector_int_t *v = plexa_vector_int_new(capacity);
  for (int i = 0; i < n; i++)
    plexa_vector_int_append(v, i);
  return v;
}

TEST(VaktaVector, CapacityAtCreationAndDoubling) {
  plexa_vector_int_t *v = plexa_vector_int_new(0);
  // A requested capacity of 0 becomes 1, because doubling 0 would never make room.
  EXPECT_EQ(v->m_tablesize, 1u);
  plexa_vector_int_append(v, 1);
  EXPECT_EQ(v->m_tablesize, 1u);
  plexa_vector_int_append(v, 2);
  EXPECT_EQ(v->m_tablesize, 2u);
  // The third append doubles 2 to 4, the fifth makes it 8 and the ninth 16.
  for (int i = 0; i < 7; i++)
    plexa_vector_int_append(v, i);
  EXPECT_EQ(v->m_tablesize, 16u);
  EXPECT_EQ(plexa_vector_int_size(v), 9);
  plexa_vector_int_delete(v);

  // A negative capacity stands for the default of 8, unlike 0 above.
  v = plexa_vector_int_new(-5);
  EXPECT_EQ(v->m_tablesize, 8u);
  plexa_vector_int_delete(v);
  v = plexa_vector_int_new_default();
  EXPECT_EQ(v->m_tablesize, 8u);
  EXPECT_EQ(status(), VAKTA_OK);
  plexa_vector_int_delete(v);
  plexa_vector_int_delete(nullptr);
}

TEST(VaktaVector, SizeOverflowChangesNothing) {
  // The count would pass 2^31 - 1.
  plexa_vector_int_t *v = ints(1, 3);
  EXPECT_EQ(plexa_vector_int_insert_space(v, 0, INT32_MAX), VAKTA_EOVERFLOW);
  EXPECT_EQ(status(), VAKTA_EOVERFLOW);
  // The count fits, but doubling the capacity 3 towards it passes 2^31 - 1.
  EXPECT_EQ(plexa_vector_int_insert_space(v, 1, INT32_MAX - 1), VAKTA_EOVERFLOW);
  // From 3, doubling reaches 3 * 2^29 = 1610612736, and the next step would be 3221225472. The
  // resize is therefore refused although the count itself fits an int.
  EXPECT_EQ(plexa_vector_int_resize(v, INT32_MAX), VAKTA_EOVERFLOW);
  // The refused calls must leave capacity, count and contents as they were.
  EXPECT_EQ(v->m_tablesize, 3u);
  EXPECT_EQ(plexa_vector_int_size(v), 1);
  EXPECT_EQ(plexa_vector_int_get(v, 0), 0);
  plexa_vector_int_delete(v);
}

TEST(VaktaVector, ReadsOutsideAnswerTheZeroElement) {
  test_vpair_t *v = test_vpair_new_default();
  test_vpair_append(v, Pair{1, 2});
  *vakta_vector_status() = VAKTA_OK;
  // With one element, the indexes lie just before the start, exactly at the end and far beyond it.
  for (int i : {-1, 1, 100}) {
    Pair p = test_vpair_get(v, i);
    EXPECT_EQ(p.key, -1);
    EXPECT_EQ(p.order, -1);
    EXPECT_EQ(status(), VAKTA_ERANGE);
    *vakta_vector_status() = VAKTA_OK;
    // Unlike get, get_ptr reports a bad index by the null pointer alone. The status was reset just
    // before, so the next check proves that it stays untouched.
    EXPECT_EQ(test_vpair_get_ptr(v, i), nullptr);
    EXPECT_EQ(status(), VAKTA_OK);
  }
  EXPECT_EQ(test_vpair_get(v, 0).order, 2);
  // Index 1 equals the size: set replaces existing elements and does not append.
  EXPECT_EQ(test_vpair_set(v, 1, Pair{}), VAKTA_ERANGE);
  EXPECT_EQ(test_vpair_swap(v, 0, 1), VAKTA_ERANGE);
  test_vpair_delete(v);

  plexa_vector_int_t *empty = plexa_vector_int_new_default();
  EXPECT_EQ(plexa_vector_int_last(empty), 0);
  EXPECT_EQ(status(), VAKTA_ERANGE);
  EXPECT_EQ(plexa_vector_int_last_ptr(empty), nullptr);
  plexa_vector_int_delete(empty);
}

TEST(VaktaVector, IterationForwardAndBackward) {
  plexa_vector_int_t *v = plexa_vector_int_new_default();
  int it, x;
  plexa_vector_int_iter_init(v, &it);
  // On an empty vector the first step already answers 0, and x is not to be read.
  EXPECT_EQ(plexa_vector_int_iter_next(v, &it, &x), 0);
  for (int i = 1; i <= 3; i++)
    plexa_vector_int_append(v, i * 10);
  int seen[3], n = 0;
  // The same int serves either direction, but it must be set up again by the init that matches the
  // next function used.
  plexa_vector_int_reverse_iter_init(v, &it);
  while (plexa_vector_int_reverse_iter_next(v, &it, &x))
    seen[n++] = x;
  ASSERT_EQ(n, 3);
  EXPECT_EQ(seen[0], 30);
  EXPECT_EQ(seen[2], 10);
  plexa_vector_int_delete(v);

  // Record instances hand out the element's address.
  test_vpair_t *r = test_vpair_new_default();
  test_vpair_append(r, Pair{5, 0});
  Pair *p;
  test_vpair_iter_init(r, &it);
  ASSERT_EQ(test_vpair_iter_next(r, &it, &p), 1);
  EXPECT_EQ(p, test_vpair_get_ptr(r, 0));
  EXPECT_EQ(test_vpair_iter_next(r, &it, &p), 0);
  test_vpair_delete(r);
}

TEST(VaktaVector, RemovalShrinksBelowAQuarter) {
  plexa_vector_int_t *v = ints(10);
  // A count of -1 removes everything from the index to the end, here eight elements, leaving 0 and
  // 1.
  EXPECT_EQ(plexa_vector_int_remove_range(v, 2, -1), VAKTA_OK);
  EXPECT_EQ(plexa_vector_int_size(v), 2);
  EXPECT_EQ(plexa_vector_int_get(v, 1), 1);
  plexa_vector_int_delete(v);

  v = ints(16, 16);
  // Four elements remain in a table of 16, and the capacity is halved to 8 without losing them.
  EXPECT_EQ(plexa_vector_int_remove_range(v, 4, 12), VAKTA_OK);
  EXPECT_EQ(v->m_tablesize, 8u);
  EXPECT_EQ(plexa_vector_int_get(v, 3), 3);
  plexa_vector_int_delete(v);

  // Holes in the middle close up in order.
  v = ints(10);
  EXPECT_EQ(plexa_vector_int_remove_range(v, 3, 4), VAKTA_OK);
  // Four elements from index 3 on are gone, namely 3, 4, 5 and 6.
  const int expected[] = {0, 1, 2, 7, 8, 9};
  ASSERT_EQ(plexa_vector_int_size(v), 6);
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(plexa_vector_int_get(v, i), expected[i]);
  EXPECT_EQ(plexa_vector_int_remove_last(v, 2), VAKTA_OK);
  EXPECT_EQ(plexa_vector_int_last(v), 7);
  // Removing nothing is a success, not a range error.
  EXPECT_EQ(plexa_vector_int_remove_range(v, 0, 0), VAKTA_OK);
  plexa_vector_int_delete(v);
}

TEST(VaktaVector, RemovalOutsideTheVectorIsRefused) {
  struct Case {
    int i, n;
  } cases[] = {{-1, 1}, {11, 1}, {11, -1}, {8, 3}, {0, 11}, {10, 1}};
  // Each case gets a fresh vector of ten. The ranges 8 + 3, 0 + 11 and 10 + 1 all end at 11, one
  // too far. The start 11 is refused even with the to-the-end count -1.
  for (const Case &c : cases) {
    plexa_vector_int_t *v = ints(10);
    EXPECT_EQ(plexa_vector_int_remove_range(v, c.i, c.n), VAKTA_ERANGE) << c.i << "," << c.n;
    EXPECT_EQ(status(), VAKTA_ERANGE);
    EXPECT_EQ(plexa_vector_int_size(v), 10);
    EXPECT_EQ(plexa_vector_int_get(v, 9), 9);
    plexa_vector_int_delete(v);
  }
  plexa_vector_int_t *v = ints(3);
  EXPECT_EQ(plexa_vector_int_remove_last(v, 4), VAKTA_ERANGE);
  // Here -1 does not mean "all", as it does for remove_range.
  EXPECT_EQ(plexa_vector_int_remove_last(v, -1), VAKTA_ERANGE);
  EXPECT_EQ(plexa_vector_int_size(v), 3);
  EXPECT_EQ(plexa_vector_int_remove_last(v, 3), VAKTA_OK);
  EXPECT_EQ(plexa_vector_int_size(v), 0);
  plexa_vector_int_delete(v);
}

TEST(VaktaVector, ClearHalvesWhileAtLeastSixteen) {
  struct Case {
    int capacity;
    unsigned after;
  } cases[] = {{64, 8}, {12, 12}, {16, 8}, {15, 15}, {100, 12}};
  for (const Case &c : cases) {
    plexa_vector_int_t *v = ints(5, c.capacity);
    // Halving repeats until the capacity is below 16: 64 goes through 32 and 16 to 8, and 100
    // through 50 and 25 to 12. Capacities of 12 and 15 stay as they are.
    plexa_vector_int_clear(v);
    EXPECT_EQ(v->m_tablesize, c.after) << c.capacity;
    EXPECT_EQ(plexa_vector_int_size(v), 0);
    plexa_vector_int_delete(v);
  }
  plexa_vector_charp_t *p = plexa_vector_charp_new(64);
  plexa_vector_charp_append(p, p);
  plexa_vector_charp_clear_noshrink(p);
  EXPECT_EQ(p->m_tablesize, 64u);
  EXPECT_EQ(plexa_vector_charp_size(p), 0);
  plexa_vector_charp_delete(p);
}

TEST(VaktaVector, InsertSpaceAndSetRangeCheckTheirRange) {
  plexa_vector_int_t *v = ints(2);
  // An index equal to the size is valid and opens the space at the end. The new cells hold the
  // zero element, so index 4 reads 0 from inside the vector.
  EXPECT_EQ(plexa_vector_int_insert_space(v, 2, 3), VAKTA_OK);
  EXPECT_EQ(plexa_vector_int_size(v), 5);
  EXPECT_EQ(plexa_vector_int_get(v, 4), 0);
  EXPECT_EQ(plexa_vector_int_insert_space(v, 6, 1), VAKTA_ERANGE);
  EXPECT_EQ(plexa_vector_int_insert_space(v, -1, 1), VAKTA_ERANGE);
  EXPECT_EQ(plexa_vector_int_insert_space(v, 0, -1), VAKTA_ERANGE);
  EXPECT_EQ(plexa_vector_int_size(v), 5);
  plexa_vector_int_delete(v);

  plexa_vector_int_t *e = plexa_vector_int_new_default();
  const int values[] = {7, 8, 9};
  // An empty range is accepted even on an empty vector, while a single element already falls
  // outside.
  EXPECT_EQ(plexa_vector_int_set_range(e, 0, values, 0), VAKTA_OK);
  EXPECT_EQ(plexa_vector_int_set_range(e, 0, values, 1), VAKTA_ERANGE);
  EXPECT_EQ(plexa_vector_int_insert_range(e, 0, values, 3), VAKTA_OK);
  EXPECT_EQ(plexa_vector_int_set_range(e, 3, values, 1), VAKTA_ERANGE);
  // set_range never extends the vector: 1 + 3 = 4 passes the size of 3.
  EXPECT_EQ(plexa_vector_int_set_range(e, 1, values, 3), VAKTA_ERANGE);
  // Putting 7, 8 at index 1 of 7, 8, 9 gives 7, 7, 8, 8, 9.
  EXPECT_EQ(plexa_vector_int_insert_range(e, 1, values, 2), VAKTA_OK);
  const int expected[] = {7, 7, 8, 8, 9};
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(plexa_vector_int_get(e, i), expected[i]);
  // A range taken from the vector's own table survives the growth.
  EXPECT_EQ(plexa_vector_int_insert_range(e, 0, e->m_table, 5), VAKTA_OK);
  // Five more elements don't fit the capacity of 8, so the table grows while the source range
  // still points into it. The five values must appear twice.
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(plexa_vector_int_get(e, i), expected[i % 5]);
  plexa_vector_int_delete(e);

  plexa_vector_float_t *f = plexa_vector_float_new_default();
  plexa_vector_float_append(f, 2.0f);
  EXPECT_EQ(plexa_vector_float_insert(f, 0, 1.0f), VAKTA_OK);
  EXPECT_EQ(plexa_vector_float_get(f, 0), 1.0f);
  EXPECT_EQ(plexa_vector_float_get(f, 5), 0.0f);
  plexa_vector_float_delete(f);
}

TEST(VaktaVector, CharacterVectorHandsOverATerminatedText) {
  plexa_vector_char_t *v = plexa_vector_char_new_default();
  EXPECT_EQ(plexa_vector_char_append_cstr(v, "abc"), VAKTA_OK);
  EXPECT_EQ(plexa_vector_char_append_cstr(v, ""), VAKTA_OK);
  EXPECT_EQ(plexa_vector_char_append_cstr(v, nullptr), VAKTA_OK);
  EXPECT_EQ(plexa_vector_char_size(v), 3);
  // The terminator is placed behind the text and not counted, so the size is still 3 afterwards.
  EXPECT_STREQ(plexa_vector_char_cstr(v), "abc");
  EXPECT_EQ(plexa_vector_char_size(v), 3);
  EXPECT_EQ(plexa_vector_char_insert_copies(v, 1, '-', 2), VAKTA_OK);
  // The length decides, not the terminator: only "xy" is taken.
  EXPECT_EQ(plexa_vector_char_append_bytes(v, "xyz", 2), VAKTA_OK);
  EXPECT_STREQ(plexa_vector_char_cstr(v), "a--bcxy");
  EXPECT_EQ(plexa_vector_char_first(v), 'a');

  // The writers take the table away and leave an empty vector behind.
  char *text = plexa_vector_char_table(v);
  // The length has to be read before init_empty resets the count.
  int length = v->m_nentries;
  // init_empty lets go of the old table without freeing it, so the caller now owns text and
  // releases it with free.
  EXPECT_EQ(plexa_vector_char_init_empty(v), VAKTA_OK);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "a--bcxy");
  free(text);
  EXPECT_EQ(plexa_vector_char_size(v), 0);
  EXPECT_EQ(v->m_tablesize, 1u);
  EXPECT_STREQ(plexa_vector_char_cstr(v), "");
  plexa_vector_char_append(v, 'q');
  // The terminator written by the previous call must not end up in front of the new character.
  EXPECT_STREQ(plexa_vector_char_cstr(v), "q");
  plexa_vector_char_delete(v);
  EXPECT_EQ(plexa_vector_char_cstr(nullptr), nullptr);
}

TEST(VaktaVector, ResizeFindAndSwapOnPointers) {
  plexa_vector_charp_t *v = plexa_vector_charp_new_default();
  // Growing by resize fills the new places with the zero element, a null pointer here.
  EXPECT_EQ(plexa_vector_charp_resize(v, 10), VAKTA_OK);
  ASSERT_EQ(plexa_vector_charp_size(v), 10);
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(plexa_vector_charp_get(v, i), nullptr);
  int a, b;
  plexa_vector_charp_set(v, 0, &a);
  plexa_vector_charp_set(v, 1, &b);
  EXPECT_EQ(plexa_vector_charp_resize(v, 2), VAKTA_OK);
  EXPECT_EQ(plexa_vector_charp_size(v), 2);
  // Ten elements had doubled the capacity to 16, and resizing to two brings it back to 8.
  EXPECT_EQ(v->m_tablesize, 8u);
  EXPECT_EQ(plexa_vector_charp_resize(v, -1), VAKTA_ERANGE);
  plexa_vector_charp_append(v, &a);
  // The vector holds &a, &b, &a. A negative start counts from the end, but the search still runs
  // forward: -1 starts at index 2 and misses &b, while -2 starts at index 1 and finds it. Starts
  // outside the vector find nothing.
  EXPECT_EQ(plexa_vector_charp_find(v, 0, &a), 0);
  EXPECT_EQ(plexa_vector_charp_find(v, 1, &a), 2);
  EXPECT_EQ(plexa_vector_charp_find(v, -1, &b), -1);
  EXPECT_EQ(plexa_vector_charp_find(v, -2, &b), 1);
  EXPECT_EQ(plexa_vector_charp_find(v, 3, &a), -1);
  EXPECT_EQ(plexa_vector_charp_find(v, -4, &a), -1);
  EXPECT_EQ(plexa_vector_charp_swap(v, 0, 1), VAKTA_OK);
  EXPECT_EQ(plexa_vector_charp_first(v), &b);
  plexa_vector_charp_delete(v);

  // The zero element terminates append_terminated.
  plexa_vector_int_t *w = plexa_vector_int_new_default();
  // The leading 0 ends the input at once, so 4 and 5 are not appended.
  const int zero_first[] = {0, 4, 5};
  EXPECT_EQ(plexa_vector_int_append_terminated(w, zero_first), VAKTA_OK);
  EXPECT_EQ(plexa_vector_int_size(w), 0);
  const int three[] = {4, 5, 6, 0};
  EXPECT_EQ(plexa_vector_int_append_terminated(w, three), VAKTA_OK);
  // The closing 0 lies behind the counted elements, and the size remains 3.
  EXPECT_EQ(plexa_vector_int_as_terminated(w)[3], 0);
  EXPECT_EQ(plexa_vector_int_size(w), 3);
  plexa_vector_int_delete(w);
}

TEST(VaktaVector, CloneSliceAndSubvectors) {
  // The zero element given here replaces the instance's {-1, -1}, and slices and clones must carry
  // it along.
  test_vpair_t *v = test_vpair_new_with_zero(Pair{9, 9}, 4);
  for (int i = 0; i < 10; i++)
    test_vpair_append(v, Pair{i, 0});

  test_vpair_t *tail = test_vpair_slice(v, 8, -1, 0);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(test_vpair_size(tail), 2);
  EXPECT_EQ(tail->m_tablesize, 2u);
  EXPECT_EQ(test_vpair_get(tail, 0).key, 8);
  EXPECT_EQ(tail->m_zero.key, 9);
  // 8 + 5 = 13 passes the ten elements. Such a slice is refused as a whole, not cut short.
  EXPECT_EQ(test_vpair_slice(v, 8, 5, 0), nullptr);
  EXPECT_EQ(test_vpair_slice(v, -1, 2, 0), nullptr);
  test_vpair_t *mid = test_vpair_slice(v, 2, 3, 1);
  EXPECT_EQ(test_vpair_size(mid), 3);
  EXPECT_EQ(mid->m_tablesize, 3u);

  test_vpair_t *copy = test_vpair_clone(v);
  // The clone has room for one element more than the ten it copies.
  EXPECT_EQ(copy->m_tablesize, 11u);
  EXPECT_EQ(memcmp(copy->m_table, v->m_table, 10 * sizeof(Pair)), 0);
  // Index 10 is outside the clone, so the 9 comes from the copied zero element.
  EXPECT_EQ(test_vpair_get(copy, 10).key, 9);
  EXPECT_EQ(test_vpair_clone(nullptr), nullptr);

  // mid holds 2, 3, 4 and becomes 2, 8, 9, 3, 4. The later insert_vector puts 8, 9 in front of
  // that.
  EXPECT_EQ(test_vpair_insert_subvector(mid, 1, tail, 0, -1, 0), VAKTA_OK);
  EXPECT_EQ(test_vpair_insert_subvector(mid, 0, tail, 1, 2, 0), VAKTA_ERANGE);
  // Starting at the end of tail is allowed as long as nothing is taken.
  EXPECT_EQ(test_vpair_insert_subvector(mid, 0, tail, 2, 0, 0), VAKTA_OK);
  EXPECT_EQ(test_vpair_insert_vector(mid, 0, tail), VAKTA_OK);
  const int keys[] = {8, 9, 2, 8, 9, 3, 4};
  ASSERT_EQ(test_vpair_size(mid), 7);
  for (int i = 0; i < 7; i++)
    EXPECT_EQ(test_vpair_get(mid, i).key, keys[i]);

  test_vpair_delete(tail);
  test_vpair_delete(mid);
  test_vpair_delete(copy);
  test_vpair_delete(v);
}

int by_key(const void *a, const void *b) {
  const Pair *x = static_cast<const Pair *>(a), *y = static_cast<const Pair *>(b);
  // Yields -1, 0 or 1 without subtracting the keys, which could overflow.
  return (x->key > y->key) - (x->key < y->key);
}

TEST(VaktaVector, SortIsStable) {
  test_vpair_t *v = test_vpair_new_default();
  const int keys[] = {3, 1, 2, 1, 3, 2, 1, 0, 3, 2, 2, 1};
  for (int i = 0; i < 12; i++)
    test_vpair_append(v, Pair{keys[i], i});
  test_vpair_sort(v, by_key);
  // Checking neighbours is enough, since both comparisons are transitive. Key 1, for example, must
  // come out with orders 1, 3, 6, 11.
  for (int i = 1; i < 12; i++) {
    Pair a = test_vpair_get(v, i - 1), b = test_vpair_get(v, i);
    ASSERT_LE(a.key, b.key);
    if (a.key == b.key) {
      EXPECT_LT(a.order, b.order) << "at " << i;
    }
  }
  test_vpair_delete(v);
}

TEST(VaktaVector, EmbeddedVectorLivesFromInitToDestroy) {
  struct Owner {
    plexa_vector_charp_t list;
  } owner;
  // The vector struct is part of owner, so init and destroy manage it in place, where new and
  // delete would handle a separately allocated one.
  ASSERT_EQ(plexa_vector_charp_init(&owner.list, 0), VAKTA_OK);
  plexa_vector_charp_append(&owner.list, &owner);
  EXPECT_EQ(plexa_vector_charp_last(&owner.list), &owner);
  plexa_vector_charp_destroy(&owner.list);
  plexa_vector_charp_destroy(nullptr);
}

} // namespace
