// The counting engine: the number of paths from the start square, found by a
// sweep over the squares instead of a walk along every path. Every way of
// laying path edges on the squares taken so far that leaves the same state on
// the frontier can be finished in the same ways, so such states merge and
// their counts add: exact at any size, in time that grows with the frontier's
// width rather than with the number of paths.
//
// A count is a value: its settings come with the question (CountOptions), its
// answer goes back as a CountResult, and everything it holds in between is its
// own, so that counts on several threads of one process run side by side.
#pragma once

#include "puzzle/puzzle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// ---- The question -------------------------------------------------------------

constexpr int MAX_COUNT_THREADS = 64;
constexpr int MAX_SHARDS_PER_THREAD = 16;

// How the sweep takes the squares: by rows or columns, or in an order grown
// along the picture, whichever is cheaper for it.
constexpr int16_t SWEEP_CHOSEN = 0;
constexpr int16_t SWEEP_BY_ROWS = 1;
constexpr int16_t SWEEP_GROWN = 2;
// The grown sweep, but in the order of the rows: as many slots as a row has
// edges down, so that a wide room takes keys of two words.
constexpr int16_t SWEEP_GROWN_BY_ROWS = 3;

// What the tests and the benchmarks turn, never a user: sweeps, widths and
// thread counts the program would not choose, to run code it keeps for
// larger pictures on small ones.
struct CountTuning {
    int16_t limbs_first = 1;      // limbs of 64 bits every count has from the start
    int16_t sweep = SWEEP_CHOSEN; // how the squares are taken
    // States a table must hold before the sweep starts its worker threads:
    // below it a square takes a few milliseconds, which the workers' start
    // and rounds would not repay (the tests set 1).
    size_t parallel_from = size_t{1} << 17;
    // Thread starts past this many threads fail, as when the system has no
    // more (the tests set fewer).
    int startable_threads = MAX_COUNT_THREADS;
    // Shards of the states a parallel sweep has for each of its threads, 1 to
    // MAX_SHARDS_PER_THREAD: more let a free thread take more of the work of
    // one the system holds up (the tests set others).
    int shards_per_thread = 4;
};

// What a user sets of a count (TRAZOR_MEMORY, TRAZOR_THREADS), and the knobs
// of the tests apart.
struct CountOptions {
    uint64_t memory_bound; // bytes for every table and outbox of all threads; 0 leaves the count
                           // to the search
    int threads; // 1..MAX_COUNT_THREADS; only a sweep past tuning.parallel_from uses more than 1
    CountTuning tuning;
};

// ---- The answer ---------------------------------------------------------------

constexpr int16_t COUNT_DONE = 0;
constexpr int16_t COUNT_OVER_BOUND = 1; // it would hold more than memory_bound bytes
constexpr int16_t COUNT_REFUSED = 2;    // the system refused memory below the bound
constexpr int16_t COUNT_STOPPED = 3;    // the stop request was seen

struct CountResult {
    int16_t status;
    int64_t paths;    // INT64_MAX when larger; the text has it whole
    std::string text; // decimal, whole ("" unless COUNT_DONE)
    int64_t states;   // states the sweep took through its squares (the work it did)
    int workers_used; // threads the sweep ran on at its widest
    int key_words;    // the words of its keys, 1 or 2: which of its code ran
    // COUNT_DONE: the most bytes it held at once; COUNT_OVER_BOUND: the bound
    // reached; COUNT_REFUSED: the bytes held when the system refused more.
    uint64_t bytes;
};

// Counts every path from the board's start square within the options. A
// sweep on several threads that runs past the bound, or that the system
// refuses memory, tries again on half as many, down to one, before it gives
// up: fewer threads hold fewer tables and outboxes, and the count is the same
// on any number. A thread that does not start leaves the sweep to those that
// did. The stop request is asked at the start and every few thousand states;
// a stopped count returns with all its memory freed and its threads joined.
CountResult count_paths(const Board& board, const CountOptions& options, StopRequest* stop);

// What a count may hold besides its Board: sides between two side-by-side
// path squares that no path crosses, and the square every path ends on.
struct CountRules {
    // Each as two board indices a and b, b to the right of a or below it;
    // a pair that is not side by side shuts nothing.
    std::vector<std::pair<int16_t, int16_t>> walls;
    int16_t end = -1; // board index of the far end, or -1: any
};

// The same count of only the paths that cross no wall of the rules and end
// on their end square (none when it is no path square other than the start
// on a picture of more than one).
CountResult count_paths(const Board& board, const CountRules& rules, const CountOptions& options,
                        StopRequest* stop);

// ---- Settings -----------------------------------------------------------------

// A memory size as TRAZOR_MEMORY gives it: a whole number of MiB, or a whole
// number followed by K, M, G or T (KiB, MiB, GiB, TiB; either case), such as
// 512M or 8G. Returns false, bytes unchanged, for anything else: blanks, a
// sign, a fraction, another suffix, nothing, or more than 2^64 - 1 bytes.
bool read_memory_size(const char* text, uint64_t& bytes);

// The bound without TRAZOR_MEMORY, or with one that does not read: half of
// the memory the run may use (physical_memory), at least 1 GiB, in whole MiB.
uint64_t default_memory_bound();

// Threads as TRAZOR_THREADS gives them: a whole number from 1 to
// MAX_COUNT_THREADS. Returns false, threads unchanged, for anything else.
bool read_thread_count(const char* text, int& threads);

// The threads without TRAZOR_THREADS, or with one that does not read: the
// processors the run may use (processor_count), at most MAX_COUNT_THREADS.
int default_thread_count();
