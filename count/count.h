// The counting engine: the number of paths from the start square, found by a
// sweep over the squares instead of a walk along every path. Every way of
// laying path edges on the squares taken so far that leaves the same state on
// the frontier can be finished in the same ways, so such states merge and
// their counts add: exact at any size, in time that grows with the frontier's
// width rather than with the number of paths.
#pragma once

#include <cstdint>

// Counts every path from the start square at (col, row) of the Board. Returns
// 1 with the count in path_count and path_count_text, or 0 when its state
// tables would grow past the memory bound: TRAZOR_MEMORY in MiB, 1024 without
// it. A waiting key ends the program, as in the search.
int count_paths(int16_t col, int16_t row);

// The last count: INT64_MAX when it is larger (the text has it whole).
extern int64_t path_count;
const char* path_count_text();

// States the last sweep took through its squares (the work it did).
extern int64_t counted_states;
