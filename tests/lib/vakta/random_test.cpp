// The layout's random generator and the 64-bit fractions.

#include "vakta/random.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

namespace {

// Inverse of the standard MT19937 output tempering.
uint32_t untemper(uint32_t y) {
  // Tempering is undone step by step in reverse. The shift by 18 is its own inverse, because the
  // top 18 bits pass unchanged and the low 14 are mixed only with those.
  y ^= y >> 18;
  // Also its own inverse: the mask starts at bit 17, so changed bits move by 15 to bit 32 or above
  // and drop out.
  y ^= (y << 15) & 0xefc60000u;
  uint32_t x = y;
  // Here the mixed bits overlap. x starts right in its low 7 bits and each round adds 7: 14, 21,
  // 28, then all 32.
  for (int i = 0; i < 5; i++)
    x = y ^ ((x << 7) & 0x9d2c5680u);
  y = x;
  x = y;
  // The same from the top: 11 right bits, then 22, then all 32.
  for (int i = 0; i < 3; i++)
    x = y ^ (x >> 11);
  return x;
}

// The C++ library's engine loaded with the stored start state, about to twist.
std::mt19937 reference_engine(uint32_t mask) {
  std::stringstream state;
  for (int i = 0; i < PX_RANDOM_STATE_WORDS; i++)
    state << (px_random_start_table[i] ^ mask) << ' ';
  state << PX_RANDOM_STATE_WORDS; // libstdc++ keeps the read index last
  std::mt19937 engine;
  state >> engine;
  return engine;
}

TEST(PxRandom, FollowsTheStandardRecurrenceUntempered) {
  for (int flag : {0, 1}) {
    std::mt19937 reference = reference_engine(flag ? 42u : 0u);
    // The reset used the 624 stored words and the twisted words 0 to 376.
    for (int i = 0; i < 377; i++)
      reference();
    px_random_generator *g = px_random_generator_new(flag);
    ASSERT_NE(g, nullptr);
    // With the 377 skipped outputs, 2000 draws reach output 2377, passing the refills of the
    // 624-word state after 624, 1248 and 1872.
    for (int k = 0; k < 2000; k++)
      ASSERT_EQ(px_random_generator_next(g), untemper(static_cast<uint32_t>(reference())))
          << "draw " << k << " flag " << flag;
    px_random_generator_delete(g);
  }
}

TEST(PxRandom, ResetRepeatsTheSequence) {
  px_random_generator *a = px_random_generator_new(0);
  px_random_generator *b = px_random_generator_new(0);
  px_random_generator *c = px_random_generator_new(1);
  std::vector<uint32_t> first;
  for (int i = 0; i < 1500; i++) {
    first.push_back(px_random_generator_next(a));
    EXPECT_EQ(px_random_generator_next(b), first.back());
  }
  EXPECT_NE(px_random_generator_next(c), first[0]);
  px_random_generator_reset(a);
  for (int i = 0; i < 1500; i++)
    ASSERT_EQ(px_random_generator_next(a), first[static_cast<size_t>(i)]) << i;
  px_random_generator_delete(a);
  px_random_generator_delete(b);
  px_random_generator_delete(c);
  px_random_generator_delete(nullptr);
}

TEST(PlexaFraction, ReduceToLowestTerms) {
  // The sign may end up in the denominator: -6/4 becomes 3/-2. A zero denominator leaves 5/0 as it
  // is, and the call still returns 1.
  struct Case {
    int64_t num, den, rnum, rden;
  } cases[] = {
      {150000, 100000, 3, 2}, {7, 3, 7, 3},     {100000, 100000, 1, 1},
      {0, 5, 0, 1},           {5, 0, 5, 0},     {1LL << 40, 1LL << 20, 1LL << 20, 1},
      {-6, 4, 3, -2},         {12, 18, 2, 3},
  };
  for (const Case &c : cases) {
    int64_t n = c.num, d = c.den;
    EXPECT_EQ(plexa_fraction_reduce(&n, &d), 1);
    EXPECT_EQ(n, c.rnum) << c.num << "/" << c.den;
    EXPECT_EQ(d, c.rden) << c.num << "/" << c.den;
  }
}

TEST(PlexaFraction, ApproximateByAConvergent) {
  // 133333/100000 is 1 + 1/(3 + 1/33333); dropping the last term gives 4/3. If either number is
  // zero, the answer is 0 and both stay as they were.
  struct Case {
    int64_t a, b;
    int answer;
    int64_t ra, rb;
  } cases[] = {
      {150000, 100000, 1, 3, 2},
      {133333, 100000, 1, 4, 3},
      {100000, 150000, 1, 2, 3},
      {100000, 100000, 1, 1, 1},
      {250000, 100000, 1, 5, 2},
      {0, 100000, 0, 0, 100000},
      {100000, 0, 0, 100000, 0},
      // Large values: the products must not overflow.
      {INT64_MAX, INT64_MAX - 1, 1, INT64_MAX, INT64_MAX - 1},
      {4000000000000000000, 3000000000000000000, 1, 4, 3},
  };
  for (const Case &c : cases) {
    int64_t a = c.a, b = c.b;
    EXPECT_EQ(plexa_fraction_approximate(&a, &b), c.answer) << c.a << "/" << c.b;
    EXPECT_EQ(a, c.ra) << c.a << "/" << c.b;
    EXPECT_EQ(b, c.rb) << c.a << "/" << c.b;
  }
}

} // namespace
