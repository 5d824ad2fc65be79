// The module's Puzzle and the exceptions its functions throw, for module.cpp
// and numbered.cpp: a Board and its rules, empty for a plain puzzle.
#pragma once

#include "puzzle/puzzle.h"

#include <pybind11/pybind11.h>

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
