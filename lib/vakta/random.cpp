// px_random_generator and the 64-bit fractions (see random.h).

#include "vakta/random.h"

#include <cstdlib>

namespace {

constexpr int N = PX_RANDOM_STATE_WORDS;
constexpr int M = 397;

// The MT19937 generation step, in place and in index order: words from 227 on
// combine with words already renewed in this pass.
void twist(uint32_t *s) {
  for (int i = 0; i < N; i++) {
    uint32_t y = (s[i] & 0x80000000u) | (s[(i + 1) % N] & 0x7FFFFFFFu);
    s[i] = s[(i + M) % N] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
  }
}

} // namespace

px_random_generator *px_random_generator_new(int flag) {
  auto *g = static_cast<px_random_generator *>(malloc(sizeof(px_random_generator)));
  if (g == nullptr)
    return nullptr;
  g->flag = flag != 0;
  px_random_generator_reset(g);
  return g;
}

uint32_t px_random_generator_reset(px_random_generator *g) {
  const uint32_t mask = g->flag ? 42u : 0u;
  for (int i = 0; i < N; i++)
    g->state[i] = px_random_start_table[i] ^ mask;
  g->index = 0;
  uint32_t last = 0;
  for (int k = 0; k < 1001; k++)
    last = px_random_generator_next(g);
  return last;
}

uint32_t px_random_generator_next(px_random_generator *g) {
  if (g->index >= N) {
    twist(g->state);
    g->index = 0;
  }
  return g->state[g->index++];
}

void px_random_generator_delete(px_random_generator *g) { free(g); }

// ---------------------------------------------------------------------------
// Fractions.

namespace {

// a % b without the one overflowing case of signed division.
inline int64_t safe_mod(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

} // namespace

int plexa_fraction_reduce(int64_t *num, int64_t *den) {
  for (;;) {
    int64_t a = *num, b = *den;
    if (b == 0)
      return 1;
    while (safe_mod(a, b) != 0) {
      int64_t r = safe_mod(a, b);
      a = b;
      b = r;
    }
    const int64_t g = b;
    if (g == 1)
      return 1;
    if (g == -1 && (*num == INT64_MIN || *den == INT64_MIN))
      return 1; // the division would overflow
    *num /= g;
    *den /= g;
  }
}

int plexa_fraction_approximate(int64_t *a, int64_t *b) {
  const bool second_larger = *b > *a;
  const int64_t A = second_larger ? *b : *a;
  const int64_t B = second_larger ? *a : *b;
  if (B == 0)
    return 0;

  int64_t terms[32];
  int nterms = 0;
  int64_t n = A, d = B;
  for (;;) {
    if (d == 0 || (d == -1 && n == INT64_MIN))
      break;
    int64_t t = n / d;
    int64_t r = n - t * d;
    terms[nterms++] = t;
    if (r == 0 || r > d || nterms == 32)
      break;
    n = d;
    d = r;
  }

  for (int j = 0; j < nterms; j++) {
    // The convergent of terms 0..j, from the back. The products are taken in
    // 128 bits: for positive values they stay within the inputs, and for
    // anything else they must not overflow.
    __int128 N = terms[j], D = 1;
    for (int m = j - 1; m >= 0; m--) {
      __int128 next = terms[m] * N + D;
      D = N;
      N = next;
    }
    if (N == 0 || D == 0 || N > INT64_MAX || N < INT64_MIN || D > INT64_MAX || D < INT64_MIN)
      continue;
    if ((N == -1 && A == INT64_MIN) || (D == -1 && B == INT64_MIN))
      continue;
    if (A / static_cast<int64_t>(N) != B / static_cast<int64_t>(D))
      continue;
    bool bounded = second_larger ? (static_cast<__int128>(A) * D / N <= B)
                                 : (static_cast<__int128>(B) * N / D <= A);
    if (!bounded)
      continue;
    if (second_larger) {
      *b = static_cast<int64_t>(N);
      *a = static_cast<int64_t>(D);
    } else {
      *a = static_cast<int64_t>(N);
      *b = static_cast<int64_t>(D);
    }
    return 1;
  }
  return 0;
}
