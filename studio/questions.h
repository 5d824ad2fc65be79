// The studio's questions about the picture laid on the Board, answered as
// data: one path or two or none (with the reasons), the forced steps, a path
// and the count, a generated puzzle. Each runs within its bound and answers
// "open" past it.
//
// Transitional: these answer on the engines' shared state (the globals the
// reader fills, one SAT engine) and are copies of trazor-pic's own questions
// (pic/maker.cpp, pic/reasons.cpp, pic/generate.cpp) that return data instead
// of writing it. They go when the maker library lands: the handler then calls
// maker/maker.h (ask_unique, ask_hints, generate_puzzle, no_path_reasons)
// with the same bounds and StopRequest.
#pragma once

#include "puzzle/puzzle.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// How far a question may go: conflicts of the SAT engine in all, a time after
// which no further engine call starts, and a stop request another thread may
// set (a newer edit of the same page).
struct Bound {
    int64_t conflicts;
    std::chrono::steady_clock::time_point deadline;
    StopRequest* stop;
};

// True once the question must answer with what it has.
bool bound_reached(const Bound& bound);

// The answers a question gives.
enum class Answer { one, several, none, open, stopped, path, done };
const char* answer_word(Answer answer);

// A reason why no path exists, in words, and the board indices of the
// squares it names.
struct Reason {
    std::string text;
    std::vector<int> squares;
};

// Why the picture laid has no path, from the quick tests (empty: none found).
std::vector<Reason> quick_reasons();

struct Uniqueness {
    Answer answer;                  // one, several, none, open or stopped
    std::vector<std::string> paths; // letters from the start: one, or two
    std::vector<int> apart;         // squares where the second path parts from the first
    std::vector<Reason> reasons;    // why none
    bool shown_by_engine;           // none, with no quick reason
};
Uniqueness ask_unique(const Bound& bound);

// A step out of a square (board index) in a direction.
struct Step {
    int square, dir;
};

struct Hints {
    Answer answer; // done (every step decided), none, open or stopped
    std::vector<Step> forced;
    int steps;     // steps of a path
    int undecided; // steps left open within the bound
    std::vector<Reason> reasons;
    bool shown_by_engine;
};
Hints ask_hints(const Bound& bound);

struct Solution {
    Answer answer;     // path, none, open or stopped
    std::string path;  // letters of a path
    std::string count; // decimal; empty when the count was not taken within the bound
    std::vector<Reason> reasons;
    bool shown_by_engine;
};
Solution ask_solution(const Bound& bound);

struct Generated {
    Answer answer;                 // done, open or stopped
    std::vector<std::string> rows; // the squares' second bytes (SQUARE_*), framed
};
// A puzzle of width x height squares inside its frame with exactly one path,
// the same for the same seed; lays pictures on the Board as it goes.
Generated generate_puzzle(int width, int height, uint64_t seed, const Bound& bound);
