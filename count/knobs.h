// The counting engine's settings for the tests, which set them to run a sweep
// that the program would not choose; the program leaves them as they are.
#pragma once

#include <cstddef>
#include <cstdint>

// Limbs of 64 bits that every count has from the start (1 unless a test asks
// for more); they are added as the counts grow.
extern int16_t count_limbs_first;

// How the sweep takes the squares: by rows or columns, or in an order grown
// along the picture, whichever is cheaper for it.
constexpr int16_t SWEEP_CHOSEN = 0;
constexpr int16_t SWEEP_BY_ROWS = 1;
constexpr int16_t SWEEP_GROWN = 2;
// The grown sweep, but in the order of the rows: as many slots as a row has
// edges down, so that a wide room takes keys of two words.
constexpr int16_t SWEEP_GROWN_BY_ROWS = 3;
extern int16_t count_sweep;

// The words of the keys of the last sweep, 1 or 2: which of its code ran.
int count_key_words();

// States a table must hold before a sweep starts its worker threads (the
// tests set 1, so that small pictures run on several).
extern size_t parallel_from;

// The threads the last sweep ran on at its widest.
extern int count_workers_used;
