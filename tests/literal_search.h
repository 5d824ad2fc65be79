// The search and its two pruning tests as first written: every test rescans
// the whole 40 x 40 grid. The tests and the benchmark hold the program's
// search against it; it works in a Search as the program's does (its Board,
// hooks, move list, visit_count and visit_limit), with its own recursion.
#pragma once

#include "puzzle/puzzle.h"
#include "search/search.h"

namespace literal {

// A bit of the cell byte that the program leaves unused: the flood's mark.
constexpr uint8_t CELL_REACHED = 0x40;

inline bool is_open(uint8_t cell) {
    return !(cell & (CELL_NOT_FLOOR | CELL_VISITED));
}

// Each shut bit is shifted down to 0 or 1 before adding, so a square shut to the right, above and
// below gives 1 + 1 + 1 = 3.
inline int shut_count(uint8_t cell) {
    return (cell & CELL_SHUT_RIGHT) + ((cell & CELL_SHUT_UP) >> 1) +
           ((cell & CELL_SHUT_LEFT) >> 2) + ((cell & CELL_SHUT_DOWN) >> 3);
}

// An open square with three shut sides can only be the path's end or the next square entered, as
// the square the path stands on already counts as shut. Two such squares can still work out; a
// third cannot.
inline int too_many_dead_ends(const uint8_t* cells) {
    int count = 0;
    for (int i = 0; i < BOARD_CELLS; i++) {
        if (is_open(cells[i]) && shut_count(cells[i]) >= 3) count++;
        if (count >= 3) return 1;
    }
    return 0;
}

// There is no bounds check, so i must lie off the grid's first and last rows.
inline bool touches_reached(const uint8_t* cells, int i) {
    return (cells[i - BOARD_WIDTH] & CELL_REACHED) || (cells[i - 1] & CELL_REACHED) ||
           (cells[i + 1] & CELL_REACHED) || (cells[i + BOARD_WIDTH] & CELL_REACHED);
}

inline int floor_is_split(uint8_t* cells) {
    for (int i = 0; i < BOARD_CELLS; i++) cells[i] &= static_cast<uint8_t>(~CELL_REACHED);
    int seed = 0;
    while (seed < BOARD_CELLS && !is_open(cells[seed])) seed++;
    if (seed == BOARD_CELLS) return 0;
    cells[seed] |= CELL_REACHED;
    // A sweep in index order carries marks right and down at once, but left or up by only one
    // square, so sweeps repeat until one changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < BOARD_CELLS; i++) {
            if (!is_open(cells[i]) || (cells[i] & CELL_REACHED) || !touches_reached(cells, i))
                continue;
            cells[i] |= CELL_REACHED;
            changed = true;
        }
    }
    for (int i = 0; i < BOARD_CELLS; i++)
        if (is_open(cells[i]) && !(cells[i] & CELL_REACHED)) return 1;
    return 0;
}

constexpr uint8_t FACING_SHUT[4] = {CELL_SHUT_LEFT, CELL_SHUT_DOWN, CELL_SHUT_RIGHT, CELL_SHUT_UP};

inline void set_neighbour_bits(uint8_t* cells, int16_t col, int16_t row, bool set) {
    int index = row * BOARD_WIDTH + col;
    for (int dir = 0; dir < 4; dir++) {
        // From column 0, index - 1 would be the last cell of the row above; from row 0, the index
        // would fall before the grid.
        if ((dir == DIR_UP && row == 0) || (dir == DIR_LEFT && col == 0)) continue;
        uint8_t& neighbour = cells[index + DIR_OFFSET[dir]];
        neighbour = set ? neighbour | FACING_SHUT[dir] : neighbour & ~FACING_SHUT[dir];
    }
}

inline void mark_visited(Search& s, int16_t col, int16_t row) {
    s.board.cells[row * BOARD_WIDTH + col] |= CELL_VISITED;
    set_neighbour_bits(s.board.cells, col, row, true);
    if (s.hooks.square_entered) s.hooks.square_entered(s.hooks.watcher, col, row);
}

inline void unmark_visited(Search& s, int16_t col, int16_t row) {
    s.board.cells[row * BOARD_WIDTH + col] &= static_cast<uint8_t>(~CELL_VISITED);
    set_neighbour_bits(s.board.cells, col, row, false);
    if (s.hooks.square_left) s.hooks.square_left(s.hooks.watcher, col, row);
}

inline int report_solution(Search& s) {
    s.moves[s.depth] = -1;
    s.solution_count++;
    if (s.hooks.solution_found) s.hooks.solution_found(s.hooks.watcher, s);
    return !s.search_all;
}

inline int try_move(Search& s, int cell, int16_t col, int16_t row, int16_t dir);

// Returning 1 unwinds the whole recursion and leaves marks, moves and depth as they stand;
// returning 0 means the square has been restored for the caller's next try.
inline int visit(Search& s, int16_t col, int16_t row) {
    if (s.options.visit_limit && s.visit_count >= s.options.visit_limit) return 1;
    if (stop_due(s.stop)) return s.stopped = true;
    s.visit_count++;
    literal::mark_visited(s, col, row);
    if (s.depth >= s.board.floor_count) {
        if (report_solution(s)) return 1;
    } else if (!too_many_dead_ends(s.board.cells) && !floor_is_split(s.board.cells)) {
        // This copy stays valid through the loop, because a try that returns 0 has cleared the
        // shut bits it set.
        int cell = s.board.cells[row * BOARD_WIDTH + col];
        // Adding 3 modulo 4 starts with a right turn, then straight on, left and back: after up
        // (1), (1 + 3) & 3 = 0, which is right.
        int first = s.depth == 0 ? DIR_RIGHT : (s.moves[s.depth - 1] + 3) & 3;
        for (int i = 0; i < 4; i++)
            if (try_move(s, cell, col, row, static_cast<int16_t>((first + i) & 3))) return 1;
    }
    literal::unmark_visited(s, col, row);
    return 0;
}

// The move is stored and depth raised before visit, which reads both to detect a full path and to
// choose its first direction.
inline int try_move(Search& s, int cell, int16_t col, int16_t row, int16_t dir) {
    // The cast turns a negative direction into a large number, so one comparison refuses both
    // ends.
    if (static_cast<uint16_t>(dir) > 3) return 0;
    if (cell & (1 << dir)) return 0;
    s.moves[s.depth++] = dir;
    int16_t next_col = static_cast<int16_t>(col + (dir == DIR_RIGHT) - (dir == DIR_LEFT));
    int16_t next_row = static_cast<int16_t>(row + (dir == DIR_DOWN) - (dir == DIR_UP));
    if (visit(s, next_col, next_row)) return 1;
    s.depth--;
    return 0;
}

// Runs one search from the start square of the Board as the driver does.
inline void search(Search& s, const Board& board, bool all) {
    search_init(s, board);
    s.search_all = all;
    visit(s, board.start_col, board.start_row);
}

} // namespace literal
