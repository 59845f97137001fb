#pragma once
// The sorts of the crossing search's level steps, on keys of one component:
// a weight as an unsigned number of the same order beside its node's id,
// 0 for a weight of exactly 0.0.
//
// The level steps sort with the stable merge sort (crossings.h,
// plexa_sort_detail::merge_buffered) and the weight order, in which a
// weight of 0.0 compares equal to every other. Without a 0.0 that order is a
// strict weak order, so every stable sort gives the merge sort's result; with
// one it is not, and the result depends on the merge sort's steps.
// sort_keys_with_zeros gives that result without taking the steps.

#include <cstdint>
#include <cstring>

#include "layout/crossings.h"

namespace plexa_weight_sort {

struct Weight {
  unsigned key;
  int id;
};

// x goes after y exactly when neither weight is 0.0 and x's is greater (a
// key above a nonzero key is not zero either): the weight order.
inline int weight_after(const Weight *x, const Weight *y) {
  return static_cast<int>((x->key > y->key) & (y->key != 0u));
}

// Stable sort of n keys by their value, least significant digit first,
// Bits bits a pass (fewer buckets for a short level), through buf; a pass
// whose digit is the same for every key is left out.
template <int Bits> void radix_sort_keys(Weight *a, Weight *buf, int n) {
  constexpr int kPasses = (32 + Bits - 1) / Bits, kBuckets = 1 << Bits;
  unsigned counts[kPasses][kBuckets];
  memset(counts, 0, sizeof counts);
  for (int i = 0; i < n; i++) {
    const unsigned k = a[i].key;
    for (int pass = 0; pass < kPasses; pass++) {
      counts[pass][(k >> (pass * Bits)) & (kBuckets - 1)]++;
    }
  }
  Weight *from = a, *to = buf;
  for (int pass = 0; pass < kPasses; pass++) {
    unsigned *count = counts[pass];
    const int shift = pass * Bits;
    if (count[(from[0].key >> shift) & (kBuckets - 1)] == static_cast<unsigned>(n)) {
      continue; // one digit for all
    }
    unsigned sum = 0;
    for (int b = 0; b < kBuckets; b++) {
      const unsigned c = count[b];
      count[b] = sum;
      sum += c;
    }
    for (int i = 0; i < n; i++) {
      to[count[(from[i].key >> shift) & (kBuckets - 1)]++] = from[i];
    }
    Weight *t = from;
    from = to;
    to = t;
  }
  if (from != a) {
    memcpy(a, from, sizeof(Weight) * static_cast<size_t>(n));
  }
}

// Stable sort of n >= 1 keys by value through buf; counts holds
// per_key * n + 2 counters. The keys go into up to per_key * n buckets by
// their bits above the smallest key's (a greater bucket holds greater keys
// only), in their order, and an insertion sort of the result puts each
// bucket in order: it moves a key only past greater ones, which are all in
// its own bucket. Where that takes many moves, the radix sort sorts the keys
// as the buckets hold them (equal keys keep their order there, so the result
// is the same). lo and hi are the smallest and the greatest key. More
// buckets cost a longer pass over the counters and spare moves: a level's
// weights lie evenly over the positions of its neighbour, while the buckets
// split the range of their bits, so each octave of weights gets as many
// buckets as the next and the upper octaves crowd theirs.
inline void sort_keys_between(Weight *a, Weight *buf, int n, unsigned *counts, unsigned lo,
                              unsigned hi, unsigned per_key = 2) {
  const unsigned range = hi - lo;
  int shift = 0;
  while ((range >> shift) >= per_key * static_cast<unsigned>(n)) {
    shift++;
  }
  const unsigned buckets = (range >> shift) + 1;
  memset(counts, 0, sizeof(unsigned) * buckets);
  for (int i = 0; i < n; i++) {
    counts[(a[i].key - lo) >> shift]++;
  }
  unsigned sum = 0;
  for (unsigned b = 0; b < buckets; b++) {
    const unsigned c = counts[b];
    counts[b] = sum;
    sum += c;
  }
  for (int i = 0; i < n; i++) {
    buf[counts[(a[i].key - lo) >> shift]++] = a[i];
  }
  int64_t budget = 8 * static_cast<int64_t>(n);
  for (int i = 0; i < n; i++) {
    const Weight x = buf[i];
    int j = i;
    while (j > 0 && a[j - 1].key > x.key) {
      a[j] = a[j - 1];
      j--;
    }
    a[j] = x;
    budget -= i - j;
    if (budget < 0) {
      memcpy(a, buf, sizeof(Weight) * static_cast<size_t>(n));
      if (n < 4096) {
        radix_sort_keys<8>(a, buf, n);
      } else {
        radix_sort_keys<11>(a, buf, n);
      }
      return;
    }
  }
}

// Stable sort of n keys by value; short runs by insertion, longer ones by
// sort_keys_between.
inline void sort_keys(Weight *a, Weight *buf, int n, unsigned *counts) {
  if (n < 16) {
    for (int i = 1; i < n; i++) {
      const Weight x = a[i];
      int j = i;
      while (j > 0 && a[j - 1].key > x.key) {
        a[j] = a[j - 1];
        j--;
      }
      a[j] = x;
    }
    return;
  }
  unsigned lo = a[0].key, hi = a[0].key;
  for (int i = 1; i < n; i++) {
    lo = a[i].key < lo ? a[i].key : lo;
    hi = a[i].key > hi ? a[i].key : hi;
  }
  sort_keys_between(a, buf, n, counts, lo, hi);
}

// What the merge sort makes of keys with zeros.
//
// A sorted part is its keys in groups: the keys before its first 0.0, and
// after each of its 0.0s the keys that follow it; each group is in stable
// order by key. The groups are what the merge sort's steps decide:
// - a part without 0.0 is one group (the weight order is a strict weak
//   order there);
// - a part of at most 8 keys is sorted by insertion, which moves no key past
//   a 0.0: its 0.0s keep their places, and each run between them is sorted;
// - a merge of the sorted halves L and R takes R's first key first only when
//   it is below L's and not 0.0. So while R's front group (its keys before its
//   first 0.0) lasts, each of its keys b goes before the first nonzero key of
//   L above it, that is into L's first group that holds a key above b (or L's
//   last group when none does); L's 0.0s are taken where they stand, and once
//   R reaches its first 0.0, the rest of L comes before it. Unless the last
//   key of L does not go after the first of R: then the merge leaves the two
//   halves as they are, and R's front group joins L's last group.
// So a key is free while it is in its part's front group, and once it is
// behind a 0.0 it stays behind that one. Of a part, only the front group's
// smallest and greatest key and each later group's greatest key decide a
// merge; the keys of R's front group that go behind a 0.0 of L are found by
// one pass over R.
namespace detail {

// The smallest and the greatest key of a part's front group; 0 and 0 when
// it is empty (nonzero keys are above 0).
struct Front {
  unsigned min, max;
};

// The groups of the keys a[l .. h] as the insertion sort leaves them: its
// 0.0s keep their places and each run between them is one group.
inline Front leaf_groups(const Weight *a, int l, int h, const int *zeros, int *group,
                         unsigned *top) {
  const int z0 = zeros[l], p = zeros[h + 1] - z0;
  unsigned lo_key = ~0u, hi_key = 0;
  for (int g = 0; g < p; g++) {
    top[z0 + g] = 0;
  }
  for (int t = l; t <= h; t++) {
    const unsigned k = a[t].key;
    if (k == 0) {
      group[t] = zeros[t] + 1;
    } else if (zeros[t] == z0) {
      group[t] = 0;
      lo_key = k < lo_key ? k : lo_key;
      hi_key = k > hi_key ? k : hi_key;
    } else {
      group[t] = zeros[t];
      unsigned &m = top[zeros[t] - 1];
      m = k > m ? k : m;
    }
  }
  return Front{hi_key ? lo_key : 0u, hi_key};
}

// One group of the keys a[l .. h], which hold no 0.0.
inline Front one_group(const Weight *a, int l, int h, int *group) {
  unsigned lo_key = ~0u, hi_key = 0;
  for (int t = l; t <= h; t++) {
    const unsigned k = a[t].key;
    lo_key = k < lo_key ? k : lo_key;
    hi_key = k > hi_key ? k : hi_key;
    group[t] = 0;
  }
  return Front{lo_key, hi_key};
}

// The merge of the sorted halves a[l .. mid] and a[mid + 1 .. h], whose
// groups are marked, with their front groups left and right.
inline Front merge_groups(const Weight *a, int l, int mid, int h, Front left, Front right,
                          const int *zeros, int *group, unsigned *top, unsigned *limits) {
  const int z0 = zeros[l];
  const int pl = zeros[mid + 1] - z0; // L's 0.0s
  if (pl == 0) {
    // L is one group, and R's front group joins it whether the merge takes
    // its steps or not.
    if (right.max == 0) {
      return left;
    }
    return Front{left.min < right.min ? left.min : right.min,
                 left.max > right.max ? left.max : right.max};
  }
  if (right.max == 0) {
    return left; // R starts with a 0.0: nothing of it goes before it
  }
  // The last key of L: the greatest of its last group, or a 0.0.
  const Weight last{top[z0 + pl - 1], 0}, first{right.min, 0};
  if (!weight_after(&last, &first)) {
    // The halves stay as they are: R's front group behind L's last 0.0.
    const int g = z0 + pl;
    for (int t = mid + 1; t <= h; t++) {
      group[t] = group[t] == 0 ? g : group[t];
    }
    top[g - 1] = last.key > right.max ? last.key : right.max;
    return left;
  }
  // limits[i]: the greatest key of L's groups up to the one behind 0.0
  // z0 + i + 1 (rising); a key b of R's front group of at least left.max
  // goes behind the 0.0 of the first group whose limit is above b, or behind
  // L's last 0.0.
  unsigned limit = left.max;
  for (int i = 0; i < pl; i++) {
    const unsigned m = top[z0 + i];
    limit = m > limit ? m : limit;
    limits[i] = limit;
  }
  const unsigned front_max = left.max;
  for (int t = mid + 1; t <= h; t++) {
    if (group[t] != 0 || a[t].key < front_max) {
      continue;
    }
    const unsigned b = a[t].key;
    int lo = 0, hi = pl - 1; // first i in [0, pl - 1) with limits[i] > b, else pl - 1
    while (lo < hi) {
      const int m = lo + (hi - lo) / 2;
      if (limits[m] > b) {
        hi = m;
      } else {
        lo = m + 1;
      }
    }
    group[t] = z0 + lo + 1;
  }
  // Only the last group can get a key above its greatest: one below a
  // group's limit goes into a group with that limit as its greatest.
  if (right.max >= (pl >= 2 ? limits[pl - 2] : left.max)) {
    unsigned &m = top[z0 + pl - 1];
    m = right.max > m ? right.max : m;
  }
  const unsigned stays_min = right.min < front_max ? right.min : ~0u;
  return Front{left.max == 0 ? 0u : (left.min < stays_min ? left.min : stays_min), left.max};
}

// For the part a[lo .. hi] (zeros[i]: the 0.0s among a[0 .. i)): sets
// group[t] to the number of the 0.0 (from 1) that the key at t ends behind,
// 0 while it is in the part's front group, and for a 0.0 its own number;
// top[g - 1] to the greatest key behind 0.0 number g (0: none) for the part's
// 0.0s; answers the front group. limits holds a number per 0.0 of the part.
inline Front mark_groups(const Weight *a, int lo, int hi, const int *zeros, int *group,
                         unsigned *top, unsigned *limits) {
  if (zeros[hi + 1] == zeros[lo]) {
    return one_group(a, lo, hi, group);
  }
  if (hi - lo < 8) {
    return leaf_groups(a, lo, hi, zeros, group, top);
  }
  const int mid = lo + (hi - lo) / 2;
  const Front left = mark_groups(a, lo, mid, zeros, group, top, limits);
  const Front right = mark_groups(a, mid + 1, hi, zeros, group, top, limits);
  return merge_groups(a, lo, mid, hi, left, right, zeros, group, top, limits);
}

// The same for the keys of one block a[b0 .. b1] (b0 <= b1) inside the merge
// sort's part a[lo .. hi] that meets it, when the keys outside the block
// are all below or all above it (they never take part in its merges).
inline Front mark_block_groups(const Weight *a, int lo, int hi, int b0, int b1, const int *zeros,
                               int *group, unsigned *top, unsigned *limits) {
  const int l = lo > b0 ? lo : b0, h = hi < b1 ? hi : b1;
  if (l == lo && h == hi) {
    return mark_groups(a, lo, hi, zeros, group, top, limits);
  }
  if (zeros[h + 1] == zeros[l]) {
    return one_group(a, l, h, group);
  }
  if (hi - lo < 8) {
    return leaf_groups(a, l, h, zeros, group, top);
  }
  const int mid = lo + (hi - lo) / 2;
  if (h <= mid) {
    return mark_block_groups(a, lo, mid, b0, b1, zeros, group, top, limits);
  }
  if (l > mid) {
    return mark_block_groups(a, mid + 1, hi, b0, b1, zeros, group, top, limits);
  }
  const Front left = mark_block_groups(a, lo, mid, b0, b1, zeros, group, top, limits);
  const Front right = mark_block_groups(a, mid + 1, hi, b0, b1, zeros, group, top, limits);
  return merge_groups(a, l, mid, h, left, right, zeros, group, top, limits);
}

// Puts the marked keys a[b0 .. b1] in stable order by group, then each
// group stably by key. Most keys are in the front group: they are moved up
// within a, and the others (each 0.0 with the keys behind it) wait in buf,
// their groups kept in group.
inline void order_groups(Weight *a, Weight *buf, int b0, int b1, Front keys, const int *zeros,
                         int *group, unsigned *limits, unsigned *counts) {
  const int base = zeros[b0], m = zeros[b1 + 1] - base;
  int front = b0, rest = 0;
  for (int t = b0; t <= b1; t++) {
    const int g = group[t];
    if (g == 0) {
      a[front++] = a[t];
    } else {
      group[b0 + rest] = g - base; // b0 + rest <= t: that entry is read already
      buf[rest++] = a[t];
    }
  }
  // The others into a[front .. b1] by group (1 .. m).
  unsigned *ends = counts;
  memset(ends, 0, sizeof(unsigned) * static_cast<size_t>(m + 1));
  for (int r = 0; r < rest; r++) {
    ends[group[b0 + r]]++;
  }
  unsigned sum = static_cast<unsigned>(front);
  for (int g = 1; g <= m; g++) {
    const unsigned c = ends[g];
    ends[g] = sum;
    sum += c;
  }
  for (int r = 0; r < rest; r++) {
    a[ends[group[b0 + r]]++] = buf[r];
  }
  // ends[g] is now the end of group g; keep them out of the counters the
  // group sorts use.
  unsigned *group_end = limits;
  memcpy(group_end, ends + 1, sizeof(unsigned) * static_cast<size_t>(m));
  const int front_keys = front - b0;
  if (front_keys >= 16) {
    sort_keys_between(a + b0, buf + b0, front_keys, counts, keys.min, keys.max);
  } else {
    sort_keys(a + b0, buf + b0, front_keys, counts);
  }
  unsigned from = static_cast<unsigned>(front);
  for (int g = 1; g <= m; g++) {
    const unsigned to = group_end[g - 1];
    // A group starts with its 0.0, the least key, which stays first.
    if (to > from + 1) {
      sort_keys(a + from, buf + from, static_cast<int>(to - from), counts);
    }
    from = to;
  }
}

} // namespace detail

// The result of plexa_sort_detail::merge_buffered with weight_after on
// a[0 .. n), n >= 1, found from the groups above: the keys in stable order by
// (the 0.0 they end behind, key), each 0.0 before its group. zeros[i] counts
// the 0.0s among a[0 .. i) (n + 1 entries); group holds n ints, top and limits
// as many unsigneds as there are 0.0s, counts 2n + 2 counters; buf holds n
// keys.
inline void sort_keys_with_zeros(Weight *a, Weight *buf, int n, const int *zeros, int *group,
                                 unsigned *top, unsigned *limits, unsigned *counts) {
  if (zeros[n] == n) {
    return; // all 0.0: in order
  }
  const detail::Front keys = detail::mark_groups(a, 0, n - 1, zeros, group, top, limits);
  detail::order_groups(a, buf, 0, n - 1, keys, zeros, group, limits, counts);
}

// The same for the keys a[b0 .. b1] of one block, in an order that compares
// keys of different blocks by block first and has the blocks rising in a
// (the nodes of one component each): the merge sort of a[0 .. n) never
// moves a key out of its block, and the block takes the steps of its own
// keys' merges (see mark_block_groups), so it is ordered as above.
inline void sort_block_with_zeros(Weight *a, Weight *buf, int n, int b0, int b1,
                                  const int *zeros, int *group, unsigned *top, unsigned *limits,
                                  unsigned *counts) {
  if (zeros[b1 + 1] - zeros[b0] == b1 - b0 + 1) {
    return; // all 0.0: in order
  }
  const detail::Front keys =
      detail::mark_block_groups(a, 0, n - 1, b0, b1, zeros, group, top, limits);
  detail::order_groups(a, buf, b0, b1, keys, zeros, group, limits, counts);
}

} // namespace plexa_weight_sort
