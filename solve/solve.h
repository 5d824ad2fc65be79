// One call that answers a question about the puzzle on the Board, whichever
// engine answers it: the search, the SAT engine or the counting sweep. The
// caller reads the puzzle first (read_puzzle) and hands in a Search whose
// options, hooks and stop request it has set: the search runs in it.
#pragma once

#include "count/count.h"
#include "search/search.h"

#include <cstdint>
#include <string>

// The questions.
constexpr int16_t ASK_FIRST_PATH = 0; // the first path in the turning order
constexpr int16_t ASK_ALL_PATHS = 1;  // every path, in the turning order
constexpr int16_t ASK_EXISTS = 2;     // whether there is a path
constexpr int16_t ASK_COUNT = 3;      // how many paths there are

// What the caller shows of the search: nothing, the replay of every path
// found (-D), or every step (-d). Shown paths are found by the search in the
// turning order, every step of it under SHOW_TRACE.
constexpr int16_t SHOW_NOTHING = 0;
constexpr int16_t SHOW_REPLAY = 1;
constexpr int16_t SHOW_TRACE = 2;

struct Question {
    int16_t ask;
    int16_t show;
    // 1: the search of the original tests alone, as under -d, without
    // drawing (the tests and the benchmark compare the others with it).
    int16_t original_tests;
};

// Who answered.
constexpr int16_t BY_SEARCH = 0;
constexpr int16_t BY_SAT = 1;   // its verdict, or the path of the walk it guided
constexpr int16_t BY_SWEEP = 2; // the count, without walking the paths

struct Verdict {
    int64_t paths;          // paths found or counted; INT64_MAX when more
    std::string paths_text; // the same in decimal, whole
    int16_t answered_by;
    int64_t squares_entered; // by the search: its visit_count
    int64_t states;          // taken by the sweep through its squares
};

// Answers the question about the puzzle as read. The search runs in
// `search`, with the caller's s.options, s.sat_options, s.hooks and s.stop
// (the SAT engine asked before the sweep gets those too); after the call it
// holds the path and the board as the search left them. For now a stopped
// search ends the program with the status of a key (exit_on_key).
Verdict solve_puzzle(Question question, Search& search);

// Called, when set, as a count the sweep gave up on goes to the search, which
// walks every path: the sweep's result says why, COUNT_OVER_BOUND with the
// memory bound it reached (never 0: a bound of 0 leaves the count to the
// search at once, as asked) or COUNT_REFUSED with the bytes it held when the
// system refused more.
extern void (*sweep_gave_up)(const CountResult& result);
