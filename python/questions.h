// The Python module's questions in plain C++: reading a puzzle, its text
// picture (numbered or not) and its file bytes, a numbered puzzle made of
// its sizes and rules, the solver's questions (first path, every path,
// exists, count) and the maker's (unique, hints, generate). Every question
// takes the puzzle's Rules: empty for a plain puzzle, which is answered as
// the programs answer its file. questions.cpp is
// the only file of the module that calls the solver and the maker, so that a
// change of their interfaces is a change of that one file; module.cpp turns
// these answers into Python values and runs them with the interpreter's lock
// released. Nothing here knows of Python.
#pragma once

#include "maker/maker.h"
#include "puzzle/puzzle.h"
#include "solve/solve.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- Reading ------------------------------------------------------------------

// A puzzle file read as the solver reads it: ok, or the solver's message
// ("can't open NAME", "not game file", ...; no line end) and, for a file that
// could not be opened, the system's errno.
struct ReadOutcome {
    bool ok;
    std::string message;
    int open_error;
};
ReadOutcome read_board(const std::string& path, Board& board);

// A text picture as trazor-pic make reads it ('#' wall, '.' floor, 'S' start,
// a blank a wall, or the full-width characters in UTF-8), and a numbered one
// as trazor-pic solve reads it (the picture, then lines of rules): ok with
// the Board, its rules (empty for a plain picture) and make's notes (a frame
// left out), or the message of its faults, a line each, at their line and
// column. The picture is named `name` in them, as make names its file.
struct PictureOutcome {
    bool ok;
    std::string message;
    std::vector<std::string> notes;
};
PictureOutcome board_of_picture(const std::string& text, const std::string& name, Board& board,
                                Rules& rules);

// The Board as a text picture that board_of_picture reads back into the same
// puzzle, and as the bytes of its puzzle file (Shift-JIS, as make writes).
// puzzle_text is the picture with the rules' lines after it.
std::string picture_of_board(const Board& board);
std::string puzzle_text(const Board& board, const Rules& rules);
std::string bytes_of_board(const Board& board);

// The rules in one text whatever the order their walls were given in: two
// puzzles of the same Board have the same rules when their keys are equal.
std::string rules_key(const Rules& rules);

// A numbered puzzle of width x height squares of floor inside a frame of
// walls, squares (row, col) of the picture from 1 with the frame (the room's
// rows 2 to height + 1, columns 2 to width + 1): the blocked squares walls,
// number 1 the start. The end: that of the rules' text form, the last number
// when not given (END_LAST), anywhere (END_FREE) or the square given.
enum EndKind : int16_t { END_LAST, END_FREE, END_AT };
using SquareAsk = std::pair<int64_t, int64_t>;
struct NumberedAsk {
    int64_t width, height;
    std::vector<SquareAsk> numbers, blocked;
    std::vector<std::pair<SquareAsk, SquareAsk>> walls;
    EndKind end;
    SquareAsk end_at;
};
// "" with the Board and the rules, or what is wrong, in rules_fault's words
// where it names it.
std::string numbered_board(const NumberedAsk& ask, Board& board, Rules& rules);

// ---- The solver's questions ---------------------------------------------------

// Every question runs on its own Board and stop request, with the settings
// the caller read (read_settings): any number of them may run side by side. None
// hears keys (its stop request has no poll): the terminal belongs to the
// program that loaded the module.

// How a solver's question ended: answered, or stopped by its stop request.
enum SolverEnd : int16_t { SOLVER_ANSWERED, SOLVER_STOPPED };

// The first path in the turning order, its letters (DIR_LETTER) in path;
// found false when there is none.
struct FirstPath {
    SolverEnd end;
    bool found;
    std::string path;
};
FirstPath ask_first_path(const Board& board, const Rules& rules, const Settings& settings,
                         StopRequest* stop);

// Whether there is a path.
struct Existence {
    SolverEnd end;
    bool exists;
};
Existence ask_exists(const Board& board, const Rules& rules, const Settings& settings,
                     StopRequest* stop);

// The number of paths in decimal, whole. The sweep's memory bound in bytes (0
// leaves the count to the search, which walks every path) and its threads
// (1 to MAX_COUNT_THREADS), those of the settings where not given;
// past its bound the sweep leaves the count to the search, as in trazor. A
// numbered puzzle's paths are counted by the search that keeps its rules,
// which takes no bound.
struct CountLimits {
    std::optional<uint64_t> memory;
    std::optional<int> threads;
};
struct PathCount {
    SolverEnd end;
    std::string decimal;
};
PathCount ask_count(const Board& board, const Rules& rules, Settings settings,
                    const CountLimits& limits, StopRequest* stop);

// Every path in the solver's order, each handed to take(context, letters) as
// it is found; the walk stops early when take returns false or the stop
// request is seen.
using PathTaker = bool (*)(void* context, const std::string& letters);
SolverEnd walk_paths(const Board& board, const Rules& rules, PathTaker take, void* context,
                     StopRequest* stop);

// ---- The maker's questions ----------------------------------------------------

// The maker's questions are values already: they may run side by side, each
// on `threads` threads (MakerOptions::threads, TRAZOR_THREADS of the settings).
Uniqueness ask_uniqueness(const Board& board, const Rules& rules, int threads, StopRequest* stop);
Hints ask_forced_steps(const Board& board, const Rules& rules, int threads, StopRequest* stop);
Generated generate_rows(int width, int height, uint64_t seed, StopRequest* stop);

// The quick reasons why the picture has no path, the colours' among them; a
// numbered puzzle's on its Board with the walls between squares shut, as
// unique and hints give them.
std::vector<Reason> ask_reasons(const Board& board, const Rules& rules);

// How hard the puzzle is for a person, with the trail of deductions when
// explain is set.
Grade ask_grade(const Board& board, const Rules& rules, bool explain);

// A puzzle of the shape asked for from the seed; with a grade (GRADE_EASY,
// GRADE_MEDIUM, GRADE_HARD or GRADE_BEYOND; -1 any) the seed's puzzle
// steered to it, as trazor-pic generate --grade makes it; found false when
// none was found.
// A numbered puzzle of generate_ruled, its start and share of walls those
// of shape; and how many numbers the floor has room for.
GeneratedRuled ask_generate_ruled(int width, int height, uint64_t seed, RuledOptions ruled,
                                  const GenerateOptions& shape, int threads, StopRequest* stop);
int numbers_room(int width, int height, int walls_percent, int16_t end);
std::string numbered_grade_refusal(int width, int height, int16_t grade);

Generated ask_generate(int width, int height, uint64_t seed, const GenerateOptions& shape,
                       int16_t grade, int threads, StopRequest* stop);
