// The numbered puzzles of the module: Puzzle.numbered, which makes one of
// its sizes and rules, and the rules as properties, every square (row, col)
// of the picture from 1 with its frame, as the module's other squares.
#include "python/puzzle.h"
#include "python/questions.h"

#include <pybind11/stl.h>

#include <string>

namespace py = pybind11;

// Undoes the numbering of grid_square: index 0 gives (1, 1) and index BOARD_WIDTH gives (2, 1).
static py::tuple square_tuple(int index) {
    return py::make_tuple(index / BOARD_WIDTH + 1, index % BOARD_WIDTH + 1);
}

// end: None (the last number's square), "free" (anywhere) or (row, col).
static void read_end(const py::object& end, NumberedAsk& ask) {
    ask.end = END_LAST;
    if (end.is_none()) return;
    // Strings are settled before the cast to a square, so a misspelled word gets a PuzzleError
    // that quotes it.
    if (py::isinstance<py::str>(end)) {
        std::string word = end.cast<std::string>();
        if (word != "free")
            throw PuzzleError("end '" + word + "' is none of None, free, (row, col)");
        ask.end = END_FREE;
        return;
    }
    ask.end = END_AT;
    // The cast checks only the form; asked_rules later refuses a square outside the grid.
    ask.end_at = end.cast<SquareAsk>();
}

static Puzzle numbered(int64_t width, int64_t height, const std::vector<SquareAsk>& numbers,
                       const std::vector<std::pair<SquareAsk, SquareAsk>>& walls,
                       const py::object& end, const std::vector<SquareAsk>& blocked) {
    // The initialisers follow the order of NumberedAsk, where blocked comes before walls, unlike
    // the parameters. The last two are placeholders: read_end sets the end, and end_at is read
    // only for END_AT.
    NumberedAsk ask{width, height, numbers, blocked, walls, END_LAST, {0, 0}};
    read_end(end, ask);
    Puzzle puzzle;
    // asked_rules appends to the rules, so they must start empty, as in this new Puzzle. A fault
    // may leave them half filled, and the throw then discards them.
    std::string fault = numbered_board(ask, puzzle.board, puzzle.rules);
    if (!fault.empty()) throw PuzzleError(fault);
    return puzzle;
}

static py::list numbers(const Puzzle& p) {
    py::list squares;
    for (int square : p.rules.numbers) squares.append(square_tuple(square));
    return squares;
}

static py::object end(const Puzzle& p) {
    // A free end is stored as -1 and reads as None, whereas None passed to numbered() means the
    // last number's square.
    if (p.rules.end < 0) return py::none();
    return square_tuple(p.rules.end);
}

static py::list walls(const Puzzle& p) {
    py::list pairs;
    // asked_rules stores the smaller index first and drops repeats, so a wall asked as ((2, 3),
    // (2, 2)) comes back as ((2, 2), (2, 3)).
    for (auto [a, b] : p.rules.walls)
        pairs.append(py::make_tuple(square_tuple(a), square_tuple(b)));
    return pairs;
}

// The py::arg names must stay in the order of numbered's parameters. The vector defaults become
// Python objects when this runs, through the converters of pybind11/stl.h.
void define_numbered(py::class_<Puzzle>& puzzle) {
    puzzle
        .def_static("numbered", &numbered, py::arg("width"), py::arg("height"), py::arg("numbers"),
                    py::kw_only(),
                    py::arg("walls") = std::vector<std::pair<SquareAsk, SquareAsk>>{},
                    py::arg("end") = py::none(), py::arg("blocked") = std::vector<SquareAsk>{},
                    "A numbered puzzle of width x height floor squares in a frame of walls: "
                    "numbers the squares of 1, 2, ..., K, 1 the start; walls pairs of "
                    "side-by-side squares with a wall between; end None (the last number), "
                    "\"free\" or a square; blocked the room's wall squares.")
        .def_property_readonly("numbers", &numbers,
                               "The squares of numbers 1 to K, the start first; [] for none.")
        .def_property_readonly("end", &end, "The square the path ends on, or None for anywhere.")
        .def_property_readonly("walls", &walls,
                               "Each wall between squares, as (square, square), the left or "
                               "upper one first; [] for none.");
}
