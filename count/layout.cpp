// The layout of a sweep: the path squares of the Board copied into the
// sweep's own grid, by rows or transposed, and turned so that the sweep runs
// toward the start square; the sides a wall between two squares shuts; which
// squares may be the far end (only the rules' end, when they fix one); and a
// bound on the number of paths, which sets how wide the counts may have to
// grow.
#include "count/context.h"

#include <cmath>
#include <cstring>

// The most path edges that could cross the line between two rows (columns
// when transposed), over all such lines of the bounding box.
static int widest_crossing(const Board& board, const SquareBox& box, bool transposed) {
    int outer_low = transposed ? box.left : box.top,
        outer_high = transposed ? box.right : box.bottom;
    int inner_low = transposed ? box.top : box.left,
        inner_high = transposed ? box.bottom : box.right;
    int widest = 0;
    for (int a = outer_low; a < outer_high; a++) {
        int crossing = 0;
        for (int b = inner_low; b <= inner_high; b++) {
            int here = transposed ? b * BOARD_WIDTH + a : a * BOARD_WIDTH + b;
            int next = here + (transposed ? 1 : BOARD_WIDTH);
            crossing += is_path_square(board, here) && is_path_square(board, next);
        }
        widest = crossing > widest ? crossing : widest;
    }
    return widest;
}

// The sides of each board square that a wall of the rules shuts, as its shut
// bits (1 << direction).
static void shut_sides(const CountRules* rules, uint8_t* shut) {
    std::memset(shut, 0, BOARD_CELLS);
    if (!rules) return;
    for (auto [a, b] : rules->walls) {
        int dir = b == a + 1 ? DIR_RIGHT : b == a + BOARD_WIDTH ? DIR_DOWN : -1;
        if (dir < 0 || a < 0 || b >= BOARD_CELLS) continue;
        shut[a] = static_cast<uint8_t>(shut[a] | 1 << dir);
        shut[b] = static_cast<uint8_t>(shut[b] | 1 << (dir ^ 2));
    }
}

// Where the sweep's squares lie on the board: the board index of its row i,
// column j is origin + i * row_step + j * col_step.
struct SweepPlacement {
    int origin, row_step, col_step;
};

// The board direction of each of the sweep's own directions.
static void board_directions(const SweepPlacement& place, int* board_dir) {
    for (int dir = 0; dir < 4; dir++) {
        int offset = DIR_ROW[dir] * place.row_step + DIR_COL[dir] * place.col_step;
        for (int on_board = 0; on_board < 4; on_board++)
            if (DIR_OFFSET[on_board] == offset) board_dir[dir] = on_board;
    }
}

// The squares that may end the path keep only the rules' end, and when it
// may not end there no path does: the count is hopeless.
static void keep_end(Sweep& sweep, int end_at) {
    bool end_open = end_at >= 0 && end_at != sweep.sweep_start && sweep.sweep_may_end[end_at];
    std::memset(sweep.sweep_may_end, 0, sizeof sweep.sweep_may_end);
    if (end_open) sweep.sweep_may_end[end_at] = true;
    sweep.sweep_hopeless = sweep.sweep_hopeless || !end_open;
}

// Lays the sweep's grid over the box of the path squares: by rows or by
// columns, whichever crosses fewer edges at its widest, and turned toward the
// start square.
static SweepPlacement place_sweep(Sweep& sweep, const Board& board) {
    int start = start_index(board);
    SquareBox box = path_square_box(board);
    int width = box.right - box.left + 1, height = box.bottom - box.top + 1;
    int by_rows = widest_crossing(board, box, false);
    int by_cols = widest_crossing(board, box, true);
    bool transposed = by_cols < by_rows || (by_cols == by_rows && height < width);
    sweep.sweep_width = transposed ? height : width;
    sweep.sweep_height = transposed ? width : height;
    // Fewer states stay open while the start square is still ahead (they carry
    // no tail of its piece), so the sweep runs toward it: it begins at the far
    // side when the start lies in the first half.
    int start_line = transposed ? start % BOARD_WIDTH - box.left : start / BOARD_WIDTH - box.top;
    bool reversed = 2 * start_line < sweep.sweep_height - 1;
    int line_step = reversed ? -1 : 1, first_line = reversed ? sweep.sweep_height - 1 : 0;
    if (transposed)
        return SweepPlacement{box.top * BOARD_WIDTH + box.left + first_line, line_step,
                              BOARD_WIDTH};
    return SweepPlacement{(box.top + first_line) * BOARD_WIDTH + box.left, line_step * BOARD_WIDTH,
                          1};
}

double lay_out_sweep(Sweep& sweep, const Board& board, const CountRules* rules) {
    int start = start_index(board);
    SweepPlacement place = place_sweep(sweep, board);
    int board_dir[4] = {DIR_RIGHT, DIR_UP, DIR_LEFT, DIR_DOWN};
    board_directions(place, board_dir);
    uint8_t shut[BOARD_CELLS];
    shut_sides(rules, shut);
    // The colour of the far end, -1 when the colours allow no path.
    int far_colour = far_end_colour(board);
    std::memset(sweep.sweep_path, 0, sizeof sweep.sweep_path);
    std::memset(sweep.sweep_shut, 0, sizeof sweep.sweep_shut);
    std::memset(sweep.sweep_may_end, 0, sizeof sweep.sweep_may_end);
    double bits = 0;
    int dead_ends = 0, dead_end = -1, end_at = -1; // a square with no neighbour counts twice
    for (int i = 0; i < sweep.sweep_height; i++)
        for (int j = 0; j < sweep.sweep_width; j++) {
            int index = place.origin + i * place.row_step + j * place.col_step;
            if (!is_path_square(board, index)) continue;
            int at = i * sweep.sweep_width + j;
            sweep.sweep_path[at] = true;
            sweep.sweep_last = at;
            sweep.sweep_may_end[at] = square_colour(index) == far_colour;
            if (index == start) sweep.sweep_start = at;
            if (rules && index == rules->end) end_at = at;
            for (int dir = 0; dir < 4; dir++)
                if (shut[index] >> board_dir[dir] & 1)
                    sweep.sweep_shut[at] = static_cast<uint8_t>(sweep.sweep_shut[at] | 1 << dir);
            int sides = 0;
            for (int dir = 0; dir < 4; dir++) {
                int beside = index + DIR_OFFSET[dir];
                sides += beside >= 0 && beside < BOARD_CELLS && is_path_square(board, beside) &&
                         !(shut[index] >> dir & 1);
            }
            int ways = index == start ? sides : sides - 1;
            if (ways > 1) bits += std::log2(ways);
            // A floor square with one neighbour can only be the far end.
            if (index != start && sides <= 1) dead_ends += 2 - sides, dead_end = at;
        }
    if (dead_ends > 0)
        for (int at = 0; at < sweep.sweep_width * sweep.sweep_height; at++)
            if (dead_ends > 1 || at != dead_end) sweep.sweep_may_end[at] = false;
    // Two squares that can only be the far end leave no path; nor do colours
    // that no path can alternate between.
    sweep.sweep_hopeless = dead_ends > 1 || far_colour < 0;
    if (rules && rules->end >= 0) keep_end(sweep, end_at);
    return bits;
}
