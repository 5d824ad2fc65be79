// Facts about a Board that several engines and the puzzle maker's questions
// read: where its path squares lie, and what their colours allow; and the
// walls of numbered puzzles laid into its cells.
#include "puzzle/puzzle.h"

#include <algorithm>

SquareBox path_square_box(const Board& board) {
    // Starts inside out, so the first path square found sets all four sides.
    SquareBox box{BOARD_HEIGHT, BOARD_WIDTH, -1, -1};
    for (int index = 0; index < BOARD_CELLS; index++) {
        if (!is_path_square(board, index)) continue;
        int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
        box.top = std::min(box.top, row), box.bottom = std::max(box.bottom, row);
        box.left = std::min(box.left, col), box.right = std::max(box.right, col);
    }
    return box;
}

ColourCounts path_square_colours(const Board& board) {
    ColourCounts counts{{0, 0}};
    for (int index = 0; index < BOARD_CELLS; index++)
        if (is_path_square(board, index)) counts.of[square_colour(index)]++;
    return counts;
}

int far_end_colour(const Board& board) {
    ColourCounts counts = path_square_colours(board);
    int own = square_colour(start_index(board));
    int squares = counts.of[0] + counts.of[1];
    if (counts.of[own] != (squares + 1) / 2 || counts.of[own ^ 1] != squares / 2) return -1;
    // A path of n squares takes n - 1 steps, each flipping the colour: 5 squares split 3 to 2 end
    // on the start's colour, 4 split 2 to 2 on the other.
    return own ^ ((squares - 1) & 1);
}

void shut_walls(Board& board, const Rules& rules) {
    for (auto [a, b] : rules.walls) {
        // Any pair that is not a step right is taken as a step down, so b must be a + 1 or a + 40.
        bool right = b == a + 1;
        // Bits are only added, so a wall listed twice changes nothing.
        board.cells[a] |= right ? CELL_SHUT_RIGHT : CELL_SHUT_DOWN;
        board.cells[b] |= right ? CELL_SHUT_LEFT : CELL_SHUT_UP;
    }
}

Board walled_board(const Board& board, const Rules& rules) {
    Board shut = board;
    shut_walls(shut, rules);
    return shut;
}

bool walled_between(const Board& board, int index, int dir) {
    int other = index + DIR_OFFSET[dir];
    if (other < 0 || other >= BOARD_CELLS) return false;
    // For right (0) this tests 0x01 here and 0x04 in the neighbour, the pair shut_walls sets.
    return (board.cells[index] & (1 << dir)) && (board.cells[other] & (1 << (dir ^ 2)));
}
