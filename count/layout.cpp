// The layout of a sweep: the path squares of the Board copied into the
// sweep's own grid, by rows or transposed, and turned so that the sweep runs
// toward the start square; which squares may be the far end; and a bound on
// the number of paths, which sets how wide the counts may have to grow.
#include "count/sweep.h"

#include <cmath>

bool sweep_path[SWEEP_SIDE * SWEEP_SIDE];
int sweep_width, sweep_height;
int sweep_start;
int sweep_last;
bool sweep_hopeless;
bool sweep_may_end[SWEEP_SIDE * SWEEP_SIDE];

static bool is_path_square(int index, int start) {
    return index == start || !(cells[index] & CELL_NOT_FLOOR);
}

// The most path edges that could cross the line between two rows (columns
// when transposed), over all such lines of the bounding box.
static int widest_crossing(int top, int left, int bottom, int right, int start, bool transposed) {
    int outer_low = transposed ? left : top, outer_high = transposed ? right : bottom;
    int inner_low = transposed ? top : left, inner_high = transposed ? bottom : right;
    int widest = 0;
    for (int a = outer_low; a < outer_high; a++) {
        int crossing = 0;
        for (int b = inner_low; b <= inner_high; b++) {
            int here = transposed ? b * BOARD_WIDTH + a : a * BOARD_WIDTH + b;
            int next = here + (transposed ? 1 : BOARD_WIDTH);
            crossing += is_path_square(here, start) && is_path_square(next, start);
        }
        widest = crossing > widest ? crossing : widest;
    }
    return widest;
}

double lay_out_sweep(int start) {
    int top = BOARD_HEIGHT, left = BOARD_WIDTH, bottom = -1, right = -1;
    for (int index = 0; index < BOARD_CELLS; index++) {
        if (!is_path_square(index, start)) continue;
        int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
        top = row < top ? row : top, bottom = row > bottom ? row : bottom;
        left = col < left ? col : left, right = col > right ? col : right;
    }
    int width = right - left + 1, height = bottom - top + 1;
    int by_rows = widest_crossing(top, left, bottom, right, start, false);
    int by_cols = widest_crossing(top, left, bottom, right, start, true);
    bool transposed = by_cols < by_rows || (by_cols == by_rows && height < width);
    sweep_width = transposed ? height : width;
    sweep_height = transposed ? width : height;
    // Fewer states stay open while the start square is still ahead (they carry
    // no tail of its piece), so the sweep runs toward it: it begins at the far
    // side when the start lies in the first half.
    int start_line = transposed ? start % BOARD_WIDTH - left : start / BOARD_WIDTH - top;
    bool reversed = 2 * start_line < sweep_height - 1;
    std::memset(sweep_path, 0, sizeof sweep_path);
    double bits = 0;
    int dead_ends = 0, dead_end = -1; // a square with no neighbour counts twice
    int colour_balance = 0;           // squares with i + j even less the others
    for (int i = 0; i < sweep_height; i++)
        for (int j = 0; j < sweep_width; j++) {
            int line = reversed ? sweep_height - 1 - i : i;
            int index = transposed ? (top + j) * BOARD_WIDTH + left + line
                                   : (top + line) * BOARD_WIDTH + left + j;
            if (!is_path_square(index, start)) continue;
            int at = i * sweep_width + j;
            sweep_path[at] = true;
            sweep_last = at;
            colour_balance += (i + j) % 2 == 0 ? 1 : -1;
            if (index == start) sweep_start = at;
            int sides = 0;
            for (int dir = 0; dir < 4; dir++) {
                int beside = index + DIR_OFFSET[dir];
                sides += beside >= 0 && beside < BOARD_CELLS && is_path_square(beside, start);
            }
            int ways = index == start ? sides : sides - 1;
            if (ways > 1) bits += std::log2(ways);
            // A floor square with one neighbour can only be the far end.
            if (index != start && sides <= 1) dead_ends += 2 - sides, dead_end = at;
        }
    // The start square's colour is the first one's when it has row + column even.
    int start_colour = (sweep_start / sweep_width + sweep_start % sweep_width) % 2;
    int balance = start_colour == 0 ? colour_balance : -colour_balance;
    for (int at = 0; at < sweep_width * sweep_height; at++) {
        bool start_colour_here = (at / sweep_width + at % sweep_width) % 2 == start_colour;
        sweep_may_end[at] = sweep_path[at] && (balance == 0   ? !start_colour_here
                                               : balance == 1 ? start_colour_here
                                                              : false);
        if (dead_ends > 1 || (dead_ends == 1 && at != dead_end)) sweep_may_end[at] = false;
    }
    // Two squares that can only be the far end leave no path; nor do colours
    // that no path can alternate between.
    sweep_hopeless = dead_ends > 1 || balance < 0 || balance > 1;
    return bits;
}
