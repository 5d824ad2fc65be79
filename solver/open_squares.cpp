// Putting squares on the path and taking them off, and the counts of the open
// squares that the pruning tests read instead of rescanning the grid.
#include "display/display.h"
#include "solver/solver.h"

#include <array>
#include <bit>

uint64_t open_rows[BOARD_HEIGHT];
int16_t dead_end_count;
int16_t isolated_count;
int16_t open_count[2];

// The facing shut bit each neighbour gets, in the order right, up, left, down.
constexpr uint8_t FACING_SHUT[4] = {CELL_SHUT_LEFT, CELL_SHUT_DOWN, CELL_SHUT_RIGHT, CELL_SHUT_UP};

static constexpr bool is_open(uint8_t cell) { return !(cell & (CELL_NOT_FLOOR | CELL_VISITED)); }

// 1 for the cell bytes of open squares with at least `shut` shut bits.
static constexpr std::array<int8_t, 256> open_with_shut(int shut) {
    std::array<int8_t, 256> table{};
    for (int cell = 0; cell < 256; cell++)
        table[cell] = is_open(static_cast<uint8_t>(cell)) && std::popcount(cell & 0x0Fu) >= shut;
    return table;
}

constexpr std::array<int8_t, 256> DEAD_END = open_with_shut(3);
constexpr std::array<int8_t, 256> ISOLATED = open_with_shut(4);

static void count_square(uint8_t cell, int sign) {
    dead_end_count = static_cast<int16_t>(dead_end_count + sign * DEAD_END[cell]);
    isolated_count = static_cast<int16_t>(isolated_count + sign * ISOLATED[cell]);
}

void count_open_squares() {
    dead_end_count = isolated_count = 0;
    open_count[0] = open_count[1] = 0;
    for (int row = 0; row < BOARD_HEIGHT; row++) {
        open_rows[row] = 0;
        for (int col = 0; col < BOARD_WIDTH; col++) {
            uint8_t cell = cells[row * BOARD_WIDTH + col];
            count_square(cell, 1);
            if (!is_open(cell)) continue;
            open_rows[row] |= uint64_t{1} << col;
            open_count[(col + row) & 1]++;
        }
    }
}

// Only the start square can lie in row 0 or column 0; its neighbours outside
// the grid have nothing to lose.
static bool has_neighbour(int16_t col, int16_t row, int dir) {
    return !((dir == DIR_UP && row == 0) || (dir == DIR_LEFT && col == 0));
}

// Sets or clears the visited bit of the square and the facing shut bits of
// its neighbours; the five cells leave the counts before and come back after.
static void change_square(int16_t col, int16_t row, bool set) {
    int index = row * BOARD_WIDTH + col;
    bool was_open = is_open(cells[index]);
    count_square(cells[index], -1);
    cells[index] = set ? cells[index] | CELL_VISITED : cells[index] & ~CELL_VISITED;
    count_square(cells[index], 1);
    for (int dir = 0; dir < 4; dir++) {
        if (!has_neighbour(col, row, dir)) continue;
        uint8_t& neighbour = cells[index + DIR_OFFSET[dir]];
        count_square(neighbour, -1);
        neighbour = set ? neighbour | FACING_SHUT[dir] : neighbour & ~FACING_SHUT[dir];
        count_square(neighbour, 1);
    }
    if (was_open == is_open(cells[index])) return;
    open_rows[row] ^= uint64_t{1} << col;
    open_count[(col + row) & 1] = static_cast<int16_t>(open_count[(col + row) & 1] + (set ? -1 : 1));
}

void mark_visited(int16_t col, int16_t row) {
    change_square(col, row, true);
    if (opt_trace) draw_path_square(col, row);
}

void unmark_visited(int16_t col, int16_t row) {
    change_square(col, row, false);
    if (opt_trace) draw_floor_square(col, row);
}
