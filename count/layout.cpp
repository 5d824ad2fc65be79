// The layout of a sweep: the path squares of the Board copied into the
// sweep's own grid, by rows or transposed, and turned so that the sweep runs
// toward the start square; which squares may be the far end; and a bound on
// the number of paths, which sets how wide the counts may have to grow.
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

double lay_out_sweep(Sweep& sweep, const Board& board) {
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
    // The colour of the far end, -1 when the colours allow no path.
    int far_colour = far_end_colour(board);
    std::memset(sweep.sweep_path, 0, sizeof sweep.sweep_path);
    std::memset(sweep.sweep_may_end, 0, sizeof sweep.sweep_may_end);
    double bits = 0;
    int dead_ends = 0, dead_end = -1; // a square with no neighbour counts twice
    for (int i = 0; i < sweep.sweep_height; i++)
        for (int j = 0; j < sweep.sweep_width; j++) {
            int line = reversed ? sweep.sweep_height - 1 - i : i;
            int index = transposed ? (box.top + j) * BOARD_WIDTH + box.left + line
                                   : (box.top + line) * BOARD_WIDTH + box.left + j;
            if (!is_path_square(board, index)) continue;
            int at = i * sweep.sweep_width + j;
            sweep.sweep_path[at] = true;
            sweep.sweep_last = at;
            sweep.sweep_may_end[at] = square_colour(index) == far_colour;
            if (index == start) sweep.sweep_start = at;
            int sides = 0;
            for (int dir = 0; dir < 4; dir++) {
                int beside = index + DIR_OFFSET[dir];
                sides += beside >= 0 && beside < BOARD_CELLS && is_path_square(board, beside);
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
    return bits;
}
