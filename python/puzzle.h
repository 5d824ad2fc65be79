// The module's Puzzle and the exceptions its functions throw, for module.cpp,
// numbered.cpp and generate_ask.cpp: a Board and its rules, empty for a
// plain puzzle; and generate()'s words as they are read.
#pragma once

#include "maker/maker.h"
#include "puzzle/puzzle.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

struct Puzzle {
    Board board;
    Rules rules;
};

// The module's own exceptions, thrown as these and raised as the classes
// of the same names (PYBIND11_MODULE): a puzzle, picture or request the
// module refuses (PuzzleError, a ValueError), and a question that ended
// without an answer (UndecidedError, a RuntimeError).
struct PuzzleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct UndecidedError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Puzzle.numbered and the rules' properties (numbers, end, walls).
void define_numbered(pybind11::class_<Puzzle>& puzzle);

// ---- generate() ---------------------------------------------------------------

// What generate() is asked for, as trazor-pic generate's options.
struct GenerateAsk {
    int width, height;
    uint64_t seed;
    GenerateOptions shape;
    int16_t grade; // -1: any
    long count;    // 0: one Puzzle, not a list
    RuledOptions ruled;
    bool numbered; // numbers, walls_between or end given: a numbered puzzle
};

// The most puzzles one call makes, as trazor-pic generate --count.
constexpr long GENERATE_MAX_COUNT = 10000;

// A numbered puzzle's words of generate(): numbers (None or 2 up), walls
// between squares (None: as many as it takes), end (None: the last number,
// "free" or "given"), as trazor-pic generate's --numbers, --walls-between
// and --end.
struct NumberedWords {
    const pybind11::object &numbers, &walls_between, &end;
};

// The words of generate() read and checked, in trazor-pic generate's terms;
// PuzzleError, TypeError or ValueError naming the word that is wrong.
GenerateAsk generate_ask(int64_t width, int64_t height, const pybind11::object& seed,
                         const pybind11::object& walls, const pybind11::object& start,
                         const pybind11::object& grade, const pybind11::object& count,
                         const NumberedWords& numbered);

// An optional keyword argument: None, or a whole number from low to high
// (a Python int of any size is compared whole); else TypeError or ValueError
// naming it.
std::optional<uint64_t> whole_number(const pybind11::object& value, const char* name, uint64_t low,
                                     uint64_t high);
