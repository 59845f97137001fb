// Counting a sequence of ends with the accumulator trees of cross_tree.h.
//
// Both trees count the same pairs, so the answer does not depend on which
// one runs. The bound is compared every four ends: a count above it may run
// on a few ends further, which only makes the answer larger.

#include "layout/cross_tree.h"

#include <atomic>

// The register-topped tree needs the x86 vector extensions; elsewhere every
// count runs on the eight-way tree.
#ifndef PLEXA_TOPPED_TREE
#if defined(__x86_64__) || defined(__i386__)
#define PLEXA_TOPPED_TREE 1
#else
#define PLEXA_TOPPED_TREE 0
#endif
#endif

#if PLEXA_TOPPED_TREE
#include <immintrin.h>
#endif

namespace plexa_cross_tree {
namespace {

std::atomic<int> topped_allowed{1};

template <class Insert>
inline int64_t insert_all(Insert &&insert, const int *seq, int m, int64_t start, int64_t limit) {
  int64_t sum = start;
  int j = 0;
  for (; j + 4 <= m; j += 4) {
    const unsigned a = insert(static_cast<unsigned>(seq[j]));
    const unsigned b = insert(static_cast<unsigned>(seq[j + 1]));
    const unsigned c = insert(static_cast<unsigned>(seq[j + 2]));
    const unsigned d = insert(static_cast<unsigned>(seq[j + 3]));
    sum += int64_t{a} + b + c + d;
    if (sum > limit) {
      return sum;
    }
  }
  for (; j < m; j++) {
    sum += insert(static_cast<unsigned>(seq[j]));
  }
  return sum;
}

struct Sequence {
  const int *seq;
  int m;
  int64_t start, limit;
  template <class Walk> int64_t operator()(Walk &walk) const {
    return insert_all([&walk](unsigned x) { return walk.insert(x); }, seq, m, start, limit);
  }
};

#if PLEXA_TOPPED_TREE
// Rows of ones before lane k: top[k] for the 64 counters of the top,
// row[k] for a sixteen-way node.
struct ToppedMasks {
  alignas(64) uint16_t top[64][64];
  alignas(64) uint16_t row[16][16];
  constexpr ToppedMasks() : top(), row() {
    for (int k = 0; k < 64; k++) {
      for (int j = 0; j < 64; j++) {
        top[k][j] = j < k ? 1 : 0;
      }
    }
    for (int k = 0; k < 16; k++) {
      for (int j = 0; j < 16; j++) {
        row[k][j] = j < k ? 1 : 0;
      }
    }
  }
};

constexpr ToppedMasks kToppedMasks{};

// The register-topped tree with L levels in memory. Counter b of the top
// counts the ends in the blocks right of block b; within a memory level the
// counter an end reads is at index x >> shift (node times sixteen plus
// child), and counter k of a node counts the ends below the children right
// of child k. Fewer than 65,536 ends, so no 16-bit counter overflows.
#define PLEXA_TOPPED __attribute__((target("avx512bw,avx512vl")))

template <int L> struct Topped {
  uint16_t *level[L > 0 ? L : 1];
  __m512i low, high; // the top's blocks 0-31 and 32-63

  PLEXA_TOPPED inline unsigned insert(unsigned x) {
    const unsigned block = x >> (4 * L);
    const __m512i at = _mm512_set1_epi16(static_cast<short>(block));
    const __m512i picked = _mm512_permutex2var_epi16(low, at, high);
    unsigned right = static_cast<unsigned>(_mm512_cvtsi512_si32(picked)) & 0xffffu;
    low = _mm512_add_epi16(low, _mm512_load_si512(kToppedMasks.top[block]));
    high = _mm512_add_epi16(high, _mm512_load_si512(kToppedMasks.top[block] + 32));
#pragma GCC unroll 7
    for (int d = 0; d < L; d++) {
      const unsigned t = x >> (4 * (L - 1 - d));
      right += level[d][t];
      uint16_t *node = level[d] + (t & ~15u);
      const __m256i row =
          _mm256_load_si256(reinterpret_cast<const __m256i *>(kToppedMasks.row[t & 15u]));
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(node));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(node), _mm256_add_epi16(v, row));
    }
    return right;
  }
};

template <int L> PLEXA_TOPPED int64_t topped_at(void *memory, int width, const Sequence &body) {
  Topped<L> tree;
  uint16_t *p = static_cast<uint16_t *>(memory);
  for (int d = 0; d < L; d++) {
    const size_t nodes = topped_level_nodes(width, L, d);
    tree.level[d] = p;
    memset(p, 0, nodes * 16 * sizeof(uint16_t));
    p += nodes * 16;
  }
  tree.low = _mm512_setzero_si512();
  tree.high = _mm512_setzero_si512();
  // insert_all, in this target.
  const int *seq = body.seq;
  const int m = body.m;
  int64_t sum = body.start;
  int j = 0;
  for (; j + 4 <= m; j += 4) {
    const unsigned a = tree.insert(static_cast<unsigned>(seq[j]));
    const unsigned b = tree.insert(static_cast<unsigned>(seq[j + 1]));
    const unsigned c = tree.insert(static_cast<unsigned>(seq[j + 2]));
    const unsigned d = tree.insert(static_cast<unsigned>(seq[j + 3]));
    sum += int64_t{a} + b + c + d;
    if (sum > body.limit) {
      return sum;
    }
  }
  for (; j < m; j++) {
    sum += tree.insert(static_cast<unsigned>(seq[j]));
  }
  return sum;
}

PLEXA_TOPPED int64_t topped(void *memory, int width, const Sequence &body) {
  switch (topped_levels_for(width)) {
  case 0:
    return topped_at<0>(memory, width, body);
  case 1:
    return topped_at<1>(memory, width, body);
  case 2:
    return topped_at<2>(memory, width, body);
  case 3:
    return topped_at<3>(memory, width, body);
  case 4:
    return topped_at<4>(memory, width, body);
  case 5:
    return topped_at<5>(memory, width, body);
  case 6:
    return topped_at<6>(memory, width, body);
  default:
    return topped_at<7>(memory, width, body);
  }
}

int has_topped_vectors() {
  static const int has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") ? 1 : 0;
  }();
  return has;
}
#endif

} // namespace

int64_t count_sequence(void *memory, int width, const int *seq, int m, int64_t start,
                       int64_t limit) {
  const int w = width < 1 ? 1 : width;
  const Sequence body{seq, m, start, limit};
#if PLEXA_TOPPED_TREE
  if (m < 65536 && topped_allowed.load(std::memory_order_relaxed) && has_topped_vectors()) {
    return topped(memory, w, body);
  }
#endif
  return run(memory, w, m, body);
}

int allow_topped(int allow) { return topped_allowed.exchange(allow ? 1 : 0); }

} // namespace plexa_cross_tree
