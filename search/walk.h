// What the search's files share between the search (search.cpp) and the walk
// the SAT engine guides (walk.cpp), and nothing else includes: the one result
// of a question about a step of the walk, and the search's pieces the walk
// uses.
#pragma once

#include "search/search.h"

// What a probe, a settled step or a step of the walk came to: the search
// found (and reported) the path; no path takes the step; a path takes it
// (only when a step is settled); the walk went on by a step, or ruled one
// out; the budget or the walk's bound was spent. A stopped search also
// answers WALK_NO_PATH or WALK_ON, with s.stopped set, which every caller
// checks first.
enum WalkResult : int8_t {
    WALK_FOUND,
    WALK_NO_PATH,
    WALK_TAKEN,
    WALK_ON,
    WALK_GAVE_UP,
};

constexpr int16_t step_col(int16_t col, int dir) {
    return static_cast<int16_t>(col + DIR_COL[dir]);
}
constexpr int16_t step_row(int16_t row, int dir) {
    return static_cast<int16_t>(row + DIR_ROW[dir]);
}

// ---- search.cpp ---------------------------------------------------------------

// Reports the path that covers the floor; 1 when the search must stop.
int report_solution(Search& s);

// The engine's answer; one stopped by the stop request stops the search.
int heard(Search& s, int verdict);

// The search into one direction from the head at (col, row), with `budget`
// squares: WALK_FOUND, WALK_NO_PATH or WALK_GAVE_UP (out of squares or
// stopped). Only the head's square is left marked.
WalkResult probe(Search& s, int16_t col, int16_t row, int dir, int64_t budget);

// The rules of a numbered puzzle at a square about to be entered: a number
// only when it is the next one, the end square only as the last square.
bool order_refuses(const Search& s, int index);

// Whether the search's extra tests give up the square at (col, row), the head
// of the path: no continuation covers the open squares.
bool extra_tests_refuse(Search& s, int16_t col, int16_t row);

// ---- walk.cpp -----------------------------------------------------------------

// The first path in the turning order, step by step from the start square at
// (col, row), once the engine s.sat has found that one exists: WALK_FOUND,
// the path reported. Stopped, it leaves the walk so far on the board (and
// answers WALK_ON); past the walk's bound it answers WALK_GAVE_UP, the board
// as it found it.
WalkResult guided_walk(Search& s, int16_t col, int16_t row);
