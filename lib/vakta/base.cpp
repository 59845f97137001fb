// Vakta base: status words, hashes, NULL-safe string helpers and the stable
// merge sort. The hash tables' start values live in hash_tables_data.cpp.

#include "vakta/vakta.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Keeps a status word per thread and supplies the library's 32-bit hashes, its string wrappers and
// its sort. Each hash runs its input through the table step, which reads two 256-entry tables
// shared by the whole process. Randomizing changes those tables, so it has to come before any hash
// whose value is kept: the same key hashes differently afterwards. The sort merges through one
// heap buffer and falls back to an in-place method when that buffer cannot be allocated.
static thread_local constinit int vector_status_word = 1;
static thread_local constinit int map_status_word = 1;

int *vakta_vector_status(void) { return &vector_status_word; }
int *vakta_map_status(void) { return &map_status_word; }

unsigned char vakta_assertion_mode = 1;

static unsigned char hash_tables_randomized = 0;

void vakta_randomize_hash_tables(void) {
  // A second call would XOR in new values and change hashes already in use, so only the first one
  // acts. Without an earlier srand, rand gives the same sequence in each run.
  if (hash_tables_randomized)
    return;
  // Clear the bytes the invariants depend on: the low byte of each add entry
  // and bits 8..15 of each xor entry stay as stored.
  uint32_t r1 = static_cast<uint32_t>(rand());
  uint32_t r2 = static_cast<uint32_t>(rand());
  uint32_t add_mix = r1 & ~0xFFu;
  uint32_t xor_mix = r2 & ~0xFF00u;
  for (int i = 0; i < 256; i++) {
    vakta_hash_add_table[i] ^= add_mix;
    vakta_hash_xor_table[i] ^= xor_mix;
  }
  hash_tables_randomized = 1;
}

// ---------------------------------------------------------------------------
// Hashes. All arithmetic is modulo 2^32.

static inline uint32_t bswap32(uint32_t x) { return __builtin_bswap32(x); }
static inline uint32_t ror1(uint32_t x) { return (x >> 1) | (x << 31); }

// The table step: one to one on 32-bit words given the tables' invariants.
static inline uint32_t mix(uint32_t m) {
  // The low byte of m picks the addend. It can be recovered from the sum as long as i plus the low
  // byte of entry i, modulo 256, differs for each i. The odd multiplier loses nothing modulo 2^32.
  uint32_t t = (m + vakta_hash_add_table[m & 255]) * 0x400081u;
  // Bits 8..15 of t pick the entry and are themselves XORed with its bits 8..15; those results
  // must differ for each index for t to be recoverable.
  return t ^ vakta_hash_xor_table[(t >> 8) & 255];
}

// The swap brings the high bytes down to where the table index is taken: x = 1 gives 0x02000000 ^
// 1 = 0x02000001.
uint32_t vakta_word_hash(uint32_t x) { return mix((bswap32(x) << 1) ^ x); }

uint32_t vakta_hash_final(uint32_t a, uint32_t b) {
  return mix((bswap32(a) << 1) ^ a ^ (bswap32(b) << 3));
}

static uint32_t pair_hash(uint32_t k0, uint32_t k1) {
  // k0 enters through b and k1 through a, so the order of the two keys matters.
  uint32_t b = (280256794u - vakta_word_hash(k0)) ^ 0xC4C6628Bu;
  uint32_t a = ((9u * b) ^ vakta_word_hash(k1)) + 560513588u;
  return vakta_hash_final(a, b);
}

uint32_t plexa_tuple_hash(const uintptr_t key[2]) {
  return pair_hash(vakta_fold_word(key[0]), vakta_fold_word(key[1]));
}

uint32_t plexa_nodetuple_hash(const void *const key[2]) {
  return pair_hash(vakta_fold_word(reinterpret_cast<uintptr_t>(key[0])),
                   vakta_fold_word(reinterpret_cast<uintptr_t>(key[1])));
}

uint32_t plexa_desc_hash(const uintptr_t key[4]) {
  uint32_t b = (280256794u - vakta_word_hash(vakta_fold_word(key[0]))) ^ 0xC4C6628Bu;
  uint32_t a = ((9u * b) ^ vakta_word_hash(vakta_fold_word(key[1]))) + 560513588u;
  // This step needs the old a, and the next line needs the new b; swapping them changes the hash.
  b = (ror1(a) - vakta_word_hash(vakta_fold_word(key[2]))) ^ b;
  a = a + ((9u * b) ^ vakta_word_hash(vakta_fold_word(key[3])));
  return vakta_hash_final(a, b);
}

uint32_t vakta_hash_bytes(const void *p, uint32_t n) {
  if (p == nullptr)
    return 0xC90FDAA2u;
  const unsigned char *s = static_cast<const unsigned char *>(p);
  // The length is part of the seed, so inputs differing only in trailing zero bytes start from
  // different states.
  uint32_t a = 560513588u - vakta_word_hash(n);
  uint32_t b = 0xC4C6628Bu;
  uint32_t i = 0;
  // Since i never passes n, n - i cannot wrap, whereas i + 4 could near the top of the range. With
  // n = 7, one word is taken here and three bytes are left.
  for (; n - i >= 4; i += 4) {
    // Little-endian, independent of the alignment of s.
    uint32_t w = static_cast<uint32_t>(s[i]) | static_cast<uint32_t>(s[i + 1]) << 8 |
                 static_cast<uint32_t>(s[i + 2]) << 16 | static_cast<uint32_t>(s[i + 3]) << 24;
    b ^= ror1(a) - vakta_word_hash(w);
    a += 9u * b;
  }
  // At most three bytes remain, so k stays within 0..2.
  const uint32_t *tail_tables[3] = {vakta_hash_xor_table, vakta_hash_add_table,
                                    vakta_hash_xor_table};
  for (int k = 0; i < n; i++, k++) {
    b ^= ror1(a) - tail_tables[k][s[i]];
    a += 9u * b;
  }
  return vakta_hash_final(a, b);
}

// ---------------------------------------------------------------------------
// Strings.

int vakta_strcmp(const char *a, const char *b) {
  // NULL sorts before any string, even an empty one, and equals another NULL.
  if (a == nullptr || b == nullptr)
    return a == b ? 0 : (a == nullptr ? -1 : 1);
  return strcmp(a, b);
}

int vakta_strncasecmp(const char *a, const char *b, size_t n) {
  if (a == nullptr || b == nullptr)
    return a == b ? 0 : (a == nullptr ? -1 : 1);
  return strncasecmp(a, b, n);
}

void vakta_free(void *p) {
  if (p != nullptr)
    free(p);
}

size_t vakta_strlen(const char *s) { return s == nullptr ? 0 : strlen(s); }

// A NULL input is not a failure. The flag is written only when allocation fails, so the caller
// clears it first and can share it across several copies.
char *vakta_strdup(const char *s, int *failed) {
  if (s == nullptr)
    return nullptr;
  char *copy = strdup(s);
  if (copy == nullptr && failed != nullptr)
    *failed = 1;
  return copy;
}

// ---------------------------------------------------------------------------
// Stable merge sort.

namespace {

struct merge_sort_job {
  char *base;
  char *buffer;
  size_t size;
  vakta_compare_fn cmp;
};

// Both bounds are inclusive. Each merge starts at the front of the buffer, which is free again
// because both halves have finished.
void vakta_merge_sort_rec(const merge_sort_job &job, int lo, int hi) {
  if (hi - lo < 1)
    return;
  int mid = lo + (hi - lo) / 2;
  vakta_merge_sort_rec(job, lo, mid);
  vakta_merge_sort_rec(job, mid + 1, hi);
  const size_t size = job.size;
  char *out = job.buffer;
  int left = lo, right = mid + 1;
  while (left <= mid && right <= hi) {
    const char *l = job.base + static_cast<size_t>(left) * size;
    const char *r = job.base + static_cast<size_t>(right) * size;
    // Only a strictly greater left element yields to the right one.
    if (job.cmp(l, r) > 0) {
      memcpy(out, r, size);
      right++;
    } else {
      memcpy(out, l, size);
      left++;
    }
    out += size;
  }
  // One run is used up by now, so only one of the two tail copies happens.
  if (left <= mid) {
    size_t bytes = static_cast<size_t>(mid - left + 1) * size;
    memcpy(out, job.base + static_cast<size_t>(left) * size, bytes);
    out += bytes;
  }
  if (right <= hi) {
    size_t bytes = static_cast<size_t>(hi - right + 1) * size;
    memcpy(out, job.base + static_cast<size_t>(right) * size, bytes);
    out += bytes;
  }
  memcpy(job.base + static_cast<size_t>(lo) * size, job.buffer, static_cast<size_t>(out - job.buffer));
}

// Used only when the merge buffer cannot be had: a stable insertion sort that
// moves elements by swapping bytes, so it needs no memory at all.
void insertion_sort_in_place(char *base, int count, size_t size, vakta_compare_fn cmp) {
  for (int i = 1; i < count; i++) {
    for (int j = i; j > 0; j--) {
      char *prev = base + static_cast<size_t>(j - 1) * size;
      char *cur = prev + size;
      // Stopping at equal elements keeps their order.
      if (cmp(prev, cur) <= 0)
        break;
      for (size_t k = 0; k < size; k++) {
        char t = prev[k];
        prev[k] = cur[k];
        cur[k] = t;
      }
    }
  }
}

} // namespace

void vakta_merge_sort(void *base, int count, int size, vakta_compare_fn cmp) {
  if (count < 2 || size <= 0 || base == nullptr || cmp == nullptr)
    return;
  const size_t n = static_cast<size_t>(count);
  const size_t sz = static_cast<size_t>(size);
  char *buffer = nullptr;
  // Skips the allocation if the byte count would overflow, leaving the in-place sort to do the
  // work.
  if (n <= SIZE_MAX / sz)
    buffer = static_cast<char *>(malloc(n * sz));
  if (buffer == nullptr) {
    insertion_sort_in_place(static_cast<char *>(base), count, sz, cmp);
    return;
  }
  merge_sort_job job{static_cast<char *>(base), buffer, sz, cmp};
  vakta_merge_sort_rec(job, 0, count - 1);
  free(buffer);
}
