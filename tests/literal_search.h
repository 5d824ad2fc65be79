// The search and its two pruning tests as first written: every test rescans
// the whole 40 x 40 grid. The tests and the benchmark hold the program's
// search against it; it works on the same Board, hooks and move list.
#pragma once

#include "platform/platform.h"
#include "puzzle/puzzle.h"
#include "search/search.h"

namespace literal {

inline int64_t visit_count; // squares entered
inline int64_t visit_limit; // 0, or stop (as at a solution) instead of entering one more
inline bool search_all;     // every path, not only the first

// A bit of the cell byte that the program leaves unused: the flood's mark.
constexpr uint8_t CELL_REACHED = 0x40;

inline bool is_open(uint8_t cell) {
    return !(cell & (CELL_NOT_FLOOR | CELL_VISITED));
}

inline int shut_count(uint8_t cell) {
    return (cell & CELL_SHUT_RIGHT) + ((cell & CELL_SHUT_UP) >> 1) +
           ((cell & CELL_SHUT_LEFT) >> 2) + ((cell & CELL_SHUT_DOWN) >> 3);
}

inline int too_many_dead_ends() {
    int count = 0;
    for (int i = 0; i < BOARD_CELLS; i++) {
        if (is_open(cells[i]) && shut_count(cells[i]) >= 3) count++;
        if (count >= 3) return 1;
    }
    return 0;
}

inline bool touches_reached(int i) {
    return (cells[i - BOARD_WIDTH] & CELL_REACHED) || (cells[i - 1] & CELL_REACHED) ||
           (cells[i + 1] & CELL_REACHED) || (cells[i + BOARD_WIDTH] & CELL_REACHED);
}

inline int floor_is_split() {
    for (uint8_t& cell : cells) cell &= static_cast<uint8_t>(~CELL_REACHED);
    int seed = 0;
    while (seed < BOARD_CELLS && !is_open(cells[seed])) seed++;
    if (seed == BOARD_CELLS) return 0;
    cells[seed] |= CELL_REACHED;
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < BOARD_CELLS; i++) {
            if (!is_open(cells[i]) || (cells[i] & CELL_REACHED) || !touches_reached(i)) continue;
            cells[i] |= CELL_REACHED;
            changed = true;
        }
    }
    for (uint8_t cell : cells)
        if (is_open(cell) && !(cell & CELL_REACHED)) return 1;
    return 0;
}

constexpr uint8_t FACING_SHUT[4] = {CELL_SHUT_LEFT, CELL_SHUT_DOWN, CELL_SHUT_RIGHT, CELL_SHUT_UP};

inline void set_neighbour_bits(int16_t col, int16_t row, bool set) {
    int index = row * BOARD_WIDTH + col;
    for (int dir = 0; dir < 4; dir++) {
        if ((dir == DIR_UP && row == 0) || (dir == DIR_LEFT && col == 0)) continue;
        uint8_t& neighbour = cells[index + DIR_OFFSET[dir]];
        neighbour = set ? neighbour | FACING_SHUT[dir] : neighbour & ~FACING_SHUT[dir];
    }
}

inline void mark_visited(int16_t col, int16_t row) {
    cells[row * BOARD_WIDTH + col] |= CELL_VISITED;
    set_neighbour_bits(col, row, true);
    if (search_hooks.square_entered) search_hooks.square_entered(col, row);
}

inline void unmark_visited(int16_t col, int16_t row) {
    cells[row * BOARD_WIDTH + col] &= static_cast<uint8_t>(~CELL_VISITED);
    set_neighbour_bits(col, row, false);
    if (search_hooks.square_left) search_hooks.square_left(col, row);
}

inline int report_solution() {
    moves[depth] = -1;
    solution_count++;
    if (search_hooks.solution_found) search_hooks.solution_found();
    return !search_all;
}

inline int try_move(int cell, int16_t col, int16_t row, int16_t dir);

inline int visit(int16_t col, int16_t row) {
    if (visit_limit && visit_count >= visit_limit) return 1;
    if (key_pending()) exit_on_key();
    visit_count++;
    mark_visited(col, row);
    if (depth >= floor_count) {
        if (report_solution()) return 1;
    } else if (!too_many_dead_ends() && !floor_is_split()) {
        int cell = cells[row * BOARD_WIDTH + col];
        int first = depth == 0 ? DIR_RIGHT : (moves[depth - 1] + 3) & 3;
        for (int i = 0; i < 4; i++)
            if (try_move(cell, col, row, static_cast<int16_t>((first + i) & 3))) return 1;
    }
    unmark_visited(col, row);
    return 0;
}

inline int try_move(int cell, int16_t col, int16_t row, int16_t dir) {
    if (static_cast<uint16_t>(dir) > 3) return 0;
    if (cell & (1 << dir)) return 0;
    moves[depth++] = dir;
    int16_t next_col = static_cast<int16_t>(col + (dir == DIR_RIGHT) - (dir == DIR_LEFT));
    int16_t next_row = static_cast<int16_t>(row + (dir == DIR_DOWN) - (dir == DIR_UP));
    if (visit(next_col, next_row)) return 1;
    depth--;
    return 0;
}

// Runs one search from the start square as the driver does.
inline void search(bool all) {
    search_all = all;
    depth = 0;
    moves[0] = -1;
    solution_count = 0;
    visit_count = 0;
    visit(start_col, start_row);
}

} // namespace literal
