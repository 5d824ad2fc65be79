/*
 * Both tests rescan the whole grid and return 1 once no single path can cover the open squares.
 */
#include "solver/solver.h"

static bool is_open(uint8_t cell) { return !(cell & (CELL_NOT_FLOOR | CELL_VISITED)); }

static int shut_count(uint8_t cell) {
    return (cell & CELL_SHUT_RIGHT) + ((cell & CELL_SHUT_UP) >> 1) + ((cell & CELL_SHUT_LEFT) >> 2) +
           ((cell & CELL_SHUT_DOWN) >> 3);
}

int too_many_dead_ends() {
    int count = 0;
    for (int i = 0; i < BOARD_CELLS; i++) {
        if (is_open(cells[i]) && shut_count(cells[i]) >= 3) count++;
        // The head can enter one dead end and the path can finish in another; a third cannot be
        // covered.
        if (count >= 3) return 1;
    }
    return 0;
}

static bool touches_reached(int i) {
    return (cells[i - BOARD_WIDTH] & CELL_REACHED) || (cells[i - 1] & CELL_REACHED) ||
           (cells[i + 1] & CELL_REACHED) || (cells[i + BOARD_WIDTH] & CELL_REACHED);
}

int floor_is_split() {
    for (uint8_t& cell : cells) cell &= static_cast<uint8_t>(~CELL_REACHED);
    int seed = 0;
    while (seed < BOARD_CELLS && !is_open(cells[seed])) seed++;
    if (seed == BOARD_CELLS) return 0;
    cells[seed] |= CELL_REACHED;
    // One ascending sweep carries marks far right and down but only one square left or up, so
    // sweeps repeat until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < BOARD_CELLS; i++) {
            // Openness is tested first because touches_reached has no bounds check for squares on
            // the grid's edge.
            if (!is_open(cells[i]) || (cells[i] & CELL_REACHED) || !touches_reached(i)) continue;
            cells[i] |= CELL_REACHED;
            changed = true;
        }
    }
    for (uint8_t cell : cells)
        if (is_open(cell) && !(cell & CELL_REACHED)) return 1;
    return 0;
}
