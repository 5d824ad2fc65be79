// Putting squares on the path and taking them off, and the counts of the open
// squares that the pruning tests read instead of rescanning the grid: all of
// them fields of the Search, on its own Board.
#include "search/search.h"

#include <array>
#include <bit>

static constexpr bool is_open(uint8_t cell) {
    return !(cell & (CELL_NOT_FLOOR | CELL_VISITED));
}

// Weight of a cell byte in the counts: 1 for an open square with three or
// four shut bits, plus 256 for one with all four.
static constexpr std::array<int16_t, 256> make_weights() {
    std::array<int16_t, 256> table{};
    for (int cell = 0; cell < 256; cell++) {
        int shut = std::popcount(static_cast<unsigned>(cell) & 0x0Fu);
        if (is_open(static_cast<uint8_t>(cell)))
            table[cell] = static_cast<int16_t>((shut >= 3) + 256 * (shut == 4));
    }
    return table;
}
constexpr std::array<int16_t, 256> WEIGHT = make_weights();

// Adds a sum of weights (each part between -128 and 127) to the counts.
static void add_weight(Search& s, int weight) {
    int isolated = (weight + 128) >> 8;
    s.dead_end_count = static_cast<int16_t>(s.dead_end_count + weight - 256 * isolated);
    s.isolated_count = static_cast<int16_t>(s.isolated_count + isolated);
}

void count_open_squares(Search& s) {
    s.dead_end_count = s.isolated_count = 0;
    s.open_count[0] = s.open_count[1] = 0;
    for (int row = 0; row < BOARD_HEIGHT; row++) {
        s.open_rows[row] = 0;
        for (int col = 0; col < BOARD_WIDTH; col++) {
            uint8_t cell = s.board.cells[row * BOARD_WIDTH + col];
            add_weight(s, WEIGHT[cell]);
            if (!is_open(cell)) continue;
            s.open_rows[row] |= uint64_t{1} << col;
            s.open_count[(col + row) & 1]++;
        }
    }
}

// Sets or clears bits of one cell; its weight leaves the sum before and
// comes back after.
template <bool SET> static void change_cell(uint8_t& cell, unsigned bits, int& weight) {
    weight -= WEIGHT[cell];
    cell = static_cast<uint8_t>(SET ? cell | bits : cell & ~bits);
    weight += WEIGHT[cell];
}

// Sets or clears the visited bit of the square and the facing shut bits of
// its neighbours. Only the start square can lie in row 0 or column 0; its
// neighbours outside the grid have nothing to lose.
template <bool SET, bool RULED> static void change_square(Search& s, int16_t col, int16_t row) {
    uint8_t* grid = s.board.cells;
    int index = row * BOARD_WIDTH + col;
    bool was_open = is_open(grid[index]);
    int weight = 0;
    // A wall between two squares keeps both their sides shut: the
    // neighbour's side toward it is not the square's to change. (Only a
    // numbered puzzle has such walls: the others skip the look.)
    unsigned walled = RULED ? s.wall_sides[index] : 0;
    change_cell<SET>(grid[index], CELL_VISITED, weight);
    change_cell<SET>(grid[index + 1], walled & CELL_SHUT_RIGHT ? 0 : CELL_SHUT_LEFT, weight);
    if (row > 0)
        change_cell<SET>(grid[index - BOARD_WIDTH], walled & CELL_SHUT_UP ? 0 : CELL_SHUT_DOWN,
                         weight);
    if (col > 0)
        change_cell<SET>(grid[index - 1], walled & CELL_SHUT_LEFT ? 0 : CELL_SHUT_RIGHT, weight);
    change_cell<SET>(grid[index + BOARD_WIDTH], walled & CELL_SHUT_DOWN ? 0 : CELL_SHUT_UP, weight);
    add_weight(s, weight);
    if (was_open == is_open(grid[index])) return;
    s.open_rows[row] ^= uint64_t{1} << col;
    s.open_count[(col + row) & 1] =
        static_cast<int16_t>(s.open_count[(col + row) & 1] + (SET ? -1 : 1));
}

void mark_visited(Search& s, int16_t col, int16_t row) {
    s.ruled ? change_square<true, true>(s, col, row) : change_square<true, false>(s, col, row);
    if (s.hooks.square_entered) s.hooks.square_entered(s.hooks.watcher, col, row);
}

void unmark_visited(Search& s, int16_t col, int16_t row) {
    s.ruled ? change_square<false, true>(s, col, row) : change_square<false, false>(s, col, row);
    if (s.hooks.square_left) s.hooks.square_left(s.hooks.watcher, col, row);
}
