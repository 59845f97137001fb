#pragma once
// The layout's own pseudo-random generator and 64-bit fractions.
//
// px_random_generator runs the MT19937 state transition over 624 words and
// answers the state words themselves (no tempering). Reset reloads one fixed
// stored start state (random_data.cpp), so a layout that resets before it
// draws is the same in every run and on every machine.
//
// The fraction functions bring a ratio of two 64-bit integers into lowest
// terms, or replace it by the simplest continued-fraction convergent that
// the two values bear out.

#include <cstdint>

inline constexpr int PX_RANDOM_STATE_WORDS = 624;

extern const uint32_t px_random_start_table[PX_RANDOM_STATE_WORDS];

struct px_random_generator {
  uint32_t state[PX_RANDOM_STATE_WORDS];
  int index; // next state word to hand out; 624: twist first
  int flag;  // 1: the start state is the stored table with every word ^ 42
};

// NULL when out of memory. The generator starts reset.
px_random_generator *px_random_generator_new(int flag);
// Reloads the start state, draws and discards 1001 values and answers the
// last of them.
uint32_t px_random_generator_reset(px_random_generator *g);
uint32_t px_random_generator_next(px_random_generator *g);
void px_random_generator_delete(px_random_generator *g);

// Divides both by their greatest common divisor; always answers 1. A zero
// denominator leaves both unchanged.
int plexa_fraction_reduce(int64_t *num, int64_t *den);
// Replaces the pair by the first convergent N / D of the continued fraction of
// larger / smaller for which larger / N == smaller / D and the scaled-back
// value does not pass the original one; the larger value's variable gets N.
// Answers 1 when it did, 0 (both unchanged) when no convergent passes or a
// value is 0.
int plexa_fraction_approximate(int64_t *a, int64_t *b);
