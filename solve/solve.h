// One call that answers a question about a puzzle, whichever engine answers
// it: the search, the SAT engine or the counting sweep. The caller hands in
// the Board, the question, the settings every engine takes its budgets from,
// what it wants to see of the search, and a stop request; nothing is kept
// between calls, so questions may run on several threads at once.
#pragma once

#include "count/count.h"
#include "puzzle/puzzle.h"
#include "sat/sat.h"
#include "search/search.h"

#include <cstdint>
#include <string>

// The questions.
enum Ask : int16_t {
    ASK_FIRST_PATH, // the first path in the turning order
    ASK_ALL_PATHS,  // every path, in the turning order
    ASK_EXISTS,     // whether there is a path
    ASK_COUNT,      // how many paths there are
};

// What the caller shows of the search: nothing, the replay of every path
// found (-D), or every step (-d). Shown paths are found by the search in the
// turning order, every step of it under SHOW_TRACE.
enum Show : int16_t { SHOW_NOTHING, SHOW_REPLAY, SHOW_TRACE };

struct Question {
    Ask ask;
    Show show;
    // 1: the search of the original tests alone, as under -d, without
    // drawing (the tests and the benchmark compare the others with it).
    int16_t original_tests;
};

// Everything a question takes besides its Board: the budgets of the search
// and of the SAT engine, and the counting sweep's memory bound and threads.
// One value, carried by each question; a caller changes its own copy.
struct Settings {
    SearchOptions search;
    SatOptions sat;
    CountOptions count;
};

// The program's settings on this machine: the engines' own budgets, the
// sweep's default memory bound and the processors the run may use. The
// programs read their environment and change what it sets.
Settings default_settings();

// What the caller sees: the search's hooks (each called with search.watcher,
// from the thread that asked), and, when set, that a count the sweep gave up
// on goes to the search, which walks every path: the sweep's result says why,
// COUNT_OVER_BOUND with the memory bound it reached or COUNT_REFUSED with the
// bytes it held when the system refused more.
struct SolveWatch {
    SearchHooks search;
    void (*sweep_gave_up)(void* watcher, const CountResult& result);
};

// Who answered.
enum AnsweredBy : int16_t {
    BY_SEARCH,
    BY_SAT,   // its verdict, or the path of the walk it guided
    BY_SWEEP, // the count, without walking the paths
};

struct Verdict {
    int64_t paths;          // paths found or counted; INT64_MAX when more
    std::string paths_text; // the same in decimal, whole
    AnsweredBy answered_by;
    int64_t visit_count; // squares the search entered
    int64_t states;      // taken by the sweep through its squares
    bool stopped;        // the stop request came: no answer
};

// Answers the question about the puzzle on the board. The search runs in
// `search` (after the call it holds the path and the board as the search
// left them); every engine asks `stop` (null: never stopped) and returns
// promptly with a stopped verdict when it is due.
Verdict solve_puzzle(const Board& board, const Question& question, const Settings& settings,
                     const SolveWatch& watch, StopRequest* stop, Search& search);

// The SAT engine alone on whether the picture has a path, without a bound:
// SAT_PATH, SAT_NO_PATH, or SAT_UNKNOWN when it ran out of memory (the
// benchmark times it beside the first path).
int engine_alone(const Board& board, const Settings& settings);
