// The path search: depth first from the start square, in the turning order or
// in rounds of other orders, with pruning tests that keep it off branches no
// covering path can take; where it does not answer within its budget it asks
// the SAT engine. It works on the Board, putting squares on the path and
// taking them off, and tells its watchers (the display, the driver) through
// the hooks what happens.
#pragma once

#include "puzzle/puzzle.h"

#include <cstdint>

// ---- The path so far ------------------------------------------------------

extern int16_t depth;
extern int16_t moves[MOVES_SIZE];
extern int64_t solution_count;

// ---- Hooks ----------------------------------------------------------------

// What the search tells its watchers, each when set: a square put on the path
// or taken off it (the trace of -d), a covering path found, with depth and
// moves holding it and solution_count its number (the result lines, the
// replay), and now and then that it is still going (every PROGRESS_EVERY
// squares entered, where it polls the keyboard: often enough for a watcher
// that reads the clock to redraw a line once a second). The search never
// draws or writes itself.
struct SearchHooks {
    void (*square_entered)(int16_t col, int16_t row);
    void (*square_left)(int16_t col, int16_t row);
    void (*solution_found)();
    void (*progress)();
};
constexpr int64_t PROGRESS_EVERY = 1 << 18;
extern SearchHooks search_hooks;

// Puts a square on the path or takes it off, keeping the open squares' counts.
void mark_visited(int16_t col, int16_t row);
void unmark_visited(int16_t col, int16_t row);

// The result lines of the path in moves: "OK[name]" or, numbered,
// "OK(n)[name]", and the line of its letters, on standard output.
void print_solution(const char* name, int numbered);
void print_moves();

// ---- The search -----------------------------------------------------------

// How a search runs:
// - SEARCH_ORIGINAL: the original two tests alone, in the turning order, as
//   under -d, where the trace shows every step;
// - SEARCH_TURNING: the extra tests too, in the turning order (the same paths
//   in the same order, found with fewer steps), as under -D;
// - SEARCH_WITH_ENGINE: as SEARCH_TURNING, the SAT engine answering past a
//   budget: no path at once, the first path by a walk it guides;
// - SEARCH_EXISTS: only whether a path exists is asked: rounds of orders that
//   try the most cornered square first, taking turns with the engine.
constexpr int16_t SEARCH_ORIGINAL = 0;
constexpr int16_t SEARCH_TURNING = 1;
constexpr int16_t SEARCH_WITH_ENGINE = 2;
constexpr int16_t SEARCH_EXISTS = 3;

// Searches from the start square with a fresh path: every covering path when
// `all`, else up to the first. Returns 1 when a path was found. With a stop
// request (SEARCH_EXISTS only: the race of solve/) the search ends without
// an answer once it is set, from another thread or by the search itself on a
// key, which then does not end the program: search_key_seen says so, and the
// caller ends the program once its threads are stopped.
int search_paths(int16_t how, int all, StopRequest* stop = nullptr);
extern int16_t search_key_seen;

// Squares the last search entered, and whether its answer came from the SAT
// engine (its verdict, or the path of the walk it guided).
extern int64_t visit_count;
extern int16_t engine_answered;
// Questions of the last guided walk that the engine left open within their
// bound, each then settled by the search and the engine in turns.
extern int64_t walk_questions_open;

// ---- Pruning tests --------------------------------------------------------

// 1 when more than two open squares have at most one open neighbour.
int too_many_dead_ends();
// 1 when the open squares do not form one 4-connected region.
int floor_is_split();

// Run without -d with the head of the path at (col, row); each returns 1 only
// when no continuation of the path covers the open squares.
int colours_unbalanced(int16_t col, int16_t row);
int dead_ends_block(int16_t col, int16_t row);
int cut_squares_block(int16_t col, int16_t row);

// ---- Open squares ---------------------------------------------------------

// Kept up to date by mark_visited and unmark_visited, so that the tests need
// not rescan the grid; count_open_squares builds them from the cells (a search
// does so when it begins).
static_assert(BOARD_WIDTH <= 64, "one word holds a row of open squares");
extern uint64_t open_rows[BOARD_HEIGHT]; // bit c of row r: (c, r) is an open square
extern int16_t dead_end_count;           // open squares with three or four shut bits
extern int16_t isolated_count;           // open squares with four shut bits
extern int16_t open_count[2];            // open squares by colour, (col + row) & 1
void count_open_squares();
