#pragma once
// The accumulator of the crossing counts as an eight-way tree.
//
// The ends of one level's edges are inserted in scan order; each insertion
// answers how many ends inserted before it lie strictly further right, and
// the sum of those answers is the number of crossings. A node of the tree
// holds eight counters, one per child: counter k is the number of ends
// inserted below the children right of child k (counter 7 stays 0). So an
// end that passes through child k reads counter k and adds one to counters
// 0 .. k - 1, which is one short vector addition. A width of 500 takes
// three steps per end, 12,000 five (a binary tree takes 9 and 14).
//
// The levels of the tree lie one after the other and hold only the nodes
// that ends below the width can reach, so the counters take little more
// than one per leaf. Counters are 16 bits wide when fewer than 65,536 ends
// are inserted (no counter can pass that), 32 bits otherwise.
//
// Within a tree level, the counter an end reads is at index x >> shift
// (the node times eight plus the child), so one shift finds both the
// counter and, masked, its node and child.
//
// count_sequence (cross_tree.cpp) counts a whole sequence of ends. Every
// end updates the nodes on its path, and the next end's walk reads them at
// once: where consecutive ends share a node (always at the root, and on
// the upper levels when the ends come nearly in order), each walk waits for
// the stores of the walk before, which is most of a count's time. Where the
// processor has 64-byte vectors of 16-bit lanes (AVX-512BW), the upper
// part of the tree is therefore one node of 64 counters held in two vector
// registers, over blocks of 16^L positions, with L levels of sixteen-way
// nodes in memory below it (L = 0 up to 64 positions, 1 up to 1,024, 2 up
// to 16,384).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plexa_cross_tree {

constexpr int kMaxDepth = 10; // 8^10 leaves: any int width

// Levels of the tree for a level of `width` nodes (at least 1).
inline int depth_for(int width) {
  int depth = 1;
  while (depth < kMaxDepth && (int64_t{1} << (3 * depth)) < width) {
    depth++;
  }
  return depth;
}

// Nodes of tree level d (0 the root) that ends below width reach.
inline size_t level_nodes(int width, int depth, int d) {
  return (static_cast<size_t>(width - 1) >> (3 * (depth - d))) + 1;
}

// Levels in memory below the 64 counters of the register-topped tree for a
// level of `width` nodes (at least 1).
inline int topped_levels_for(int width) {
  int levels = 0;
  while (levels < 7 && (int64_t{64} << (4 * levels)) < width) {
    levels++;
  }
  return levels;
}

// Nodes of sixteen 16-bit counters on memory level d of that tree.
inline size_t topped_level_nodes(int width, int levels, int d) {
  return (static_cast<size_t>(width - 1) >> (4 * (levels - d))) + 1;
}

// Bytes of counters a tree over `width` positions needs: enough for the
// eight-way tree with 32-bit counters and for the memory levels of the
// register-topped one.
inline size_t bytes_for(int width) {
  const int w = width < 1 ? 1 : width;
  const int depth = depth_for(w), topped = topped_levels_for(w);
  size_t nodes = 0, topped_nodes = 0;
  for (int d = 0; d < depth; d++) {
    nodes += level_nodes(w, depth, d);
  }
  for (int d = 0; d < topped; d++) {
    topped_nodes += topped_level_nodes(w, topped, d);
  }
  const size_t eight = nodes * 8 * sizeof(uint32_t);
  const size_t sixteen = topped_nodes * 16 * sizeof(uint16_t);
  return eight > sixteen ? eight : sixteen;
}

template <class T> struct Masks {
  T add[8][8]; // add[k][j] = 1 for j < k
  constexpr Masks() : add() {
    for (int k = 0; k < 8; k++) {
      for (int j = 0; j < 8; j++) {
        add[k][j] = j < k ? 1 : 0;
      }
    }
  }
};

template <class T> inline constexpr Masks<T> kMasks{};

// Adds mask row k to the eight counters of one node.
inline void add_row(uint16_t *node, unsigned k) {
  typedef uint16_t V __attribute__((vector_size(16)));
  V v, m;
  memcpy(&v, node, sizeof v);
  memcpy(&m, kMasks<uint16_t>.add[k], sizeof m);
  v += m;
  memcpy(node, &v, sizeof v);
}

inline void add_row(uint32_t *node, unsigned k) {
  typedef uint32_t V __attribute__((vector_size(16)));
  V lo, hi, mlo, mhi;
  memcpy(&lo, node, sizeof lo);
  memcpy(&hi, node + 4, sizeof hi);
  memcpy(&mlo, kMasks<uint32_t>.add[k], sizeof mlo);
  memcpy(&mhi, kMasks<uint32_t>.add[k] + 4, sizeof mhi);
  lo += mlo;
  hi += mhi;
  memcpy(node, &lo, sizeof lo);
  memcpy(node + 4, &hi, sizeof hi);
}

// A cleared tree of Depth levels with counters of type T.
template <int Depth, class T> struct Walk {
  T *level[Depth];

  // Inserts an end at position x (below the width) and answers the number
  // of ends inserted before that lie further right.
  inline unsigned insert(unsigned x) {
    unsigned right = 0;
#pragma GCC unroll 10
    for (int d = 0; d < Depth; d++) {
      const unsigned t = x >> (3 * (Depth - 1 - d)); // node * 8 + child
      right += level[d][t];
      add_row(level[d] + (t & ~7u), t & 7u);
    }
    return right;
  }
};

template <int Depth, class T, class Body>
int64_t run_at(void *memory, int width, Body &body) {
  Walk<Depth, T> walk;
  T *p = static_cast<T *>(memory);
  for (int d = 0; d < Depth; d++) {
    const size_t nodes = level_nodes(width, Depth, d);
    walk.level[d] = p;
    memset(p, 0, nodes * 8 * sizeof(T));
    p += nodes * 8;
  }
  return body(walk);
}

template <class T, class Body> int64_t run_with(void *memory, int width, Body &body) {
  switch (depth_for(width)) {
  case 1:
    return run_at<1, T>(memory, width, body);
  case 2:
    return run_at<2, T>(memory, width, body);
  case 3:
    return run_at<3, T>(memory, width, body);
  case 4:
    return run_at<4, T>(memory, width, body);
  case 5:
    return run_at<5, T>(memory, width, body);
  case 6:
    return run_at<6, T>(memory, width, body);
  case 7:
    return run_at<7, T>(memory, width, body);
  case 8:
    return run_at<8, T>(memory, width, body);
  case 9:
    return run_at<9, T>(memory, width, body);
  default:
    return run_at<10, T>(memory, width, body);
  }
}

// Clears a tree over `width` (at least 1) positions in `memory` (bytes_for
// bytes) and answers body(walk), where walk.insert(x) inserts one end;
// `ends` is the most ends the body inserts.
template <class Body> int64_t run(void *memory, int width, int64_t ends, Body body) {
  if (ends < 65536) {
    return run_with<uint16_t>(memory, width, body);
  }
  return run_with<uint32_t>(memory, width, body);
}

// Inserts the ends seq[0 .. m) (positions below width) in order into a tree
// over `width` (at least 1) positions in `memory` (bytes_for bytes), which
// it clears first, and answers start plus the number of pairs i < j with
// seq[i] > seq[j]; once that sum passes limit, it may stop and answer the
// sum reached, which is then above limit.
int64_t count_sequence(void *memory, int width, const int *seq, int m, int64_t start,
                       int64_t limit);

// Whether count_sequence may use the register-topped tree where the
// processor has it (1, the default) or keeps to the eight-way one (0);
// answers the setting before. For tests, which compare the two.
int allow_topped(int allow);

} // namespace plexa_cross_tree
