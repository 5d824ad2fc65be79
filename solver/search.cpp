#include "display/display.h"
#include "platform/platform.h"
#include "solver/solver.h"

#include <cinttypes>
#include <cstdio>

int16_t depth;
int16_t moves[MOVES_SIZE];
int64_t solution_count;

// The facing shut bit each neighbour gets, in the order right, up, left, down.
constexpr uint8_t FACING_SHUT[4] = {CELL_SHUT_LEFT, CELL_SHUT_DOWN, CELL_SHUT_RIGHT, CELL_SHUT_UP};

// Only the start square can lie in row 0 or column 0; its neighbours outside
// the grid have nothing to lose.
static void set_neighbour_bits(int16_t col, int16_t row, bool set) {
    int index = row * BOARD_WIDTH + col;
    for (int dir = 0; dir < 4; dir++) {
        if ((dir == DIR_UP && row == 0) || (dir == DIR_LEFT && col == 0)) continue;
        uint8_t& neighbour = cells[index + DIR_OFFSET[dir]];
        neighbour = set ? neighbour | FACING_SHUT[dir] : neighbour & ~FACING_SHUT[dir];
    }
}

void mark_visited(int16_t col, int16_t row) {
    cells[row * BOARD_WIDTH + col] |= CELL_VISITED;
    set_neighbour_bits(col, row, true);
    if (opt_trace) draw_path_square(col, row);
}

void unmark_visited(int16_t col, int16_t row) {
    cells[row * BOARD_WIDTH + col] &= static_cast<uint8_t>(~CELL_VISITED);
    set_neighbour_bits(col, row, false);
    if (opt_trace) draw_floor_square(col, row);
}

void print_moves() {
    for (int i = 0; i < depth; i++)
        if (moves[i] >= 0 && moves[i] <= 3) std::putchar(DIR_LETTER[moves[i]]);
    std::putchar('\n');
}

// Reports the path that covers the floor; 1 when the search must stop.
static int report_solution() {
    moves[depth] = -1;
    solution_count++;
    if (opt_replay) replay_solution();
    if (opt_trace || opt_replay) move_below_board();
    if (!opt_check) {
        if (opt_all)
            std::printf("OK(%" PRId64 ")[%s]\n", solution_count, current_file);
        else
            std::printf("OK[%s]\n", current_file);
        print_moves();
    }
    if (!opt_all) return 1;
    if (opt_trace || opt_replay) step_delay(3);
    return 0;
}

int visit(int16_t col, int16_t row) {
    if (key_pending()) exit_on_key();
    mark_visited(col, row);
    if (depth >= floor_count) {
        if (report_solution()) return 1;
    } else if (!too_many_dead_ends() && !floor_is_split()) {
        int cell = cells[row * BOARD_WIDTH + col];
        // Right-hand turn first, then straight on, left-hand turn, back.
        int first = depth == 0 ? DIR_RIGHT : (moves[depth - 1] + 3) & 3;
        for (int i = 0; i < 4; i++)
            if (try_move(cell, col, row, static_cast<int16_t>((first + i) & 3))) return 1;
    }
    unmark_visited(col, row);
    return 0;
}

int try_move(int cell, int16_t col, int16_t row, int16_t dir) {
    if (static_cast<uint16_t>(dir) > 3) return 0;
    if (cell & (1 << dir)) return 0;
    moves[depth++] = dir;
    int16_t next_col = static_cast<int16_t>(col + (dir == DIR_RIGHT) - (dir == DIR_LEFT));
    int16_t next_row = static_cast<int16_t>(row + (dir == DIR_DOWN) - (dir == DIR_UP));
    if (visit(next_col, next_row)) return 1;
    depth--;
    return 0;
}
