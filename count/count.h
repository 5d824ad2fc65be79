// The counting engine: the number of paths from the start square, found by a
// sweep over the squares instead of a walk along every path. Every way of
// laying path edges on the squares taken so far that leaves the same state on
// the frontier can be finished in the same ways, so such states merge and
// their counts add: exact at any size, in time that grows with the frontier's
// width rather than with the number of paths.
#pragma once

#include <cstdint>

// Counts every path from the start square at (col, row) of the Board. Returns
// 1 with the count in path_count and path_count_text, or 0 when the sweep
// would hold more than count_memory_bound() bytes. A waiting key ends the
// program, as in the search. Large sweeps run on count_threads() threads.
int count_paths(int16_t col, int16_t row);

// The last count: INT64_MAX when it is larger (the text has it whole).
extern int64_t path_count;
const char* path_count_text();

// States the last sweep took through its squares (the work it did).
extern int64_t counted_states;

// ---- Settings ---------------------------------------------------------------

// A memory size as TRAZOR_MEMORY gives it: a whole number of MiB, or a whole
// number followed by K, M, G or T (KiB, MiB, GiB, TiB; either case), such as
// 512M or 8G. Returns false, bytes unchanged, for anything else: blanks, a
// sign, a fraction, another suffix, nothing, or more than 2^64 - 1 bytes.
bool read_memory_size(const char* text, uint64_t& bytes);

// The bound without TRAZOR_MEMORY, or with one that does not read: half of
// the memory the run may use (physical_memory), at least 1 GiB, in whole MiB.
uint64_t default_memory_bound();

// The bound of every sweep, on all it allocates: TRAZOR_MEMORY when it reads
// as a size (0 leaves every count to the search), else the default.
uint64_t count_memory_bound();

// Threads as TRAZOR_THREADS gives them: a whole number from 1 to
// MAX_COUNT_THREADS. Returns false, threads unchanged, for anything else.
constexpr int MAX_COUNT_THREADS = 64;
bool read_thread_count(const char* text, int& threads);

// The threads without TRAZOR_THREADS, or with one that does not read: the
// processors the run may use (processor_count), at most MAX_COUNT_THREADS.
int default_thread_count();

// The threads of every sweep: TRAZOR_THREADS when it reads, else the default.
// Only a sweep that grows past a size uses more than one.
int count_threads();
