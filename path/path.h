// Squares, steps and paths, one way for the whole library: a square is its
// board index (row * BOARD_WIDTH + column of the grid, both from 0), a step
// is a square and the direction out of it, a path is its start and its
// directions, and its letters (DIR_LETTER: d right, e up, s left, x down)
// are what trazor prints and the front ends read. A square in a message is
// written row:column, both counted from 1, by square_text alone.
#pragma once

#include "puzzle/puzzle.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Squares ------------------------------------------------------------------

constexpr int square_index(int row, int col) {
    return row * BOARD_WIDTH + col;
}
constexpr int square_row(int index) {
    return index / BOARD_WIDTH;
}
constexpr int square_col(int index) {
    return index % BOARD_WIDTH;
}

// The path square one step from the square toward dir, or -1: a wall, or
// beyond the grid (the start may stand in its first row or column).
int path_neighbour(const Board& board, int index, int dir);

// The square as a message writes it: "row:column", counted from 1.
std::string square_text(int index);
std::string square_text(int row, int col);

// ---- Steps and paths ------------------------------------------------------------

// A step of a path: out of the square (board index) toward dir (DIR_*).
struct Step {
    int16_t square;
    int8_t dir;
};
static_assert(sizeof(Step) == 4);

constexpr bool operator==(const Step& a, const Step& b) {
    return a.square == b.square && a.dir == b.dir;
}

// The square a step enters.
constexpr int step_target(const Step& step) {
    return step.square + DIR_OFFSET[step.dir];
}

// A path: its first square and the direction of each step from there.
struct Path {
    int16_t start;
    std::vector<int8_t> dirs;
};

// The path's steps, in order.
std::vector<Step> path_steps(const Path& path);

// ---- Letters --------------------------------------------------------------------

// The letters of the path's directions.
std::string path_letters(const Path& path);
// The letters of a search's moves (DIR_* each), count of them; a move that
// names no direction has no letter.
std::string path_letters(const int16_t* moves, int count);

// The direction a letter names, or -1 when it names none.
int letter_direction(char letter);

// Letters read into directions, in order, up to the first letter that names
// no direction: `refused` is that letter's place in the text (from 0), or -1
// when every letter was read. A reader that stops at the first bad letter
// takes `dirs`; one that refuses the text names letters[refused].
struct ReadLetters {
    std::vector<int8_t> dirs;
    int refused;
};
ReadLetters read_letters(std::string_view letters);

// The steps of the letters from the square, up to the first letter that
// names no direction (the letters of a path found: no square is checked).
std::vector<Step> letter_steps(int start, std::string_view letters);
