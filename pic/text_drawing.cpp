// A laid path drawn as text: two terminal columns a square, one line a row,
// walls as blocks, the path in box-drawing lines through the left column of
// each square, the right column the line of a step to the right. A numbered
// puzzle adds its marks: a number stands in its square over the path's
// glyph (one digit in the left column, two in both, more as "**"), the start
// stays the diamond of number 1, an end that is not the last number is a
// hollow diamond; a wall between two squares side by side is a heavy line
// in the left square's right column, and a wall between two squares one
// above the other a heavy line on a line of its own between their rows,
// which is drawn only between rows with such a wall. A plain puzzle's
// drawing has none of these.
#include "pic/pic.h"

#include <string>

// The glyph of the left half of a path square by its links (right 1, up 2,
// left 4, down 8); the right half is a line when the path goes right.
constexpr const char* LINK_GLYPH[16] = {" ", "╶", "╵", "└", "╴", "─", "┘", "┴",
                                        "╷", "┌", "│", "├", "┐", "┬", "┤", "┼"};

constexpr const char* START_GLYPH = "◆";
constexpr const char* END_GLYPH = "◇";
constexpr const char* WALL_SQUARE = "██";
constexpr const char* NUMBER_TOO_LONG = "**";
// A wall between squares: across the columns, and across the rows.
constexpr const char* WALL_ACROSS_COLUMNS = "┃";
constexpr const char* WALL_ACROSS_ROWS = "━";

// The two columns of a path square: its glyph, or its number or end mark,
// and on the right the step to the right or the wall there.
static std::string path_square(const LaidPath& path, int row, int col, int end) {
    int square = row * BOARD_WIDTH + col;
    uint8_t links = path.links[square];
    std::string right = links & (1 << DIR_RIGHT)              ? "─"
                        : path.walls[square] >> DIR_RIGHT & 1 ? WALL_ACROSS_COLUMNS
                                                              : " ";
    int number = path.numbers[square];
    if (shown_square(*path.board, row, col) == SHOWN_START) return START_GLYPH + right;
    if (number >= 100) return NUMBER_TOO_LONG;
    if (number >= 10) return std::to_string(number);
    if (number > 0) return std::to_string(number) + right;
    return (square == end ? END_GLYPH : LINK_GLYPH[links]) + right;
}

// Whether a wall stands between a square of row `row` and the one below it.
static bool walls_below(const LaidPath& path, int row) {
    for (int c = 0; c < path.cols; c++)
        if (path.walls[row * BOARD_WIDTH + c] >> DIR_DOWN & 1) return true;
    return false;
}

// The block between a wall square and the row beside it: whole between two
// walls, a half toward the wall beside a path square.
static const char* block_between(bool above, bool below) {
    return above && below ? "█" : above ? "▀" : below ? "▄" : " ";
}

// The line between rows `row` and `row + 1`: under each square the wall
// below it, the path's line down, or the walls above and below it; in the
// right column a wall across the columns that goes on from one row to the
// next.
static std::string line_between(const LaidPath& path, int row) {
    std::string line;
    for (int c = 0; c < path.cols; c++) {
        int square = row * BOARD_WIDTH + c, below = square + BOARD_WIDTH;
        bool wall_above = shown_square(*path.board, row, c) == SHOWN_WALL;
        bool wall_below =
            row + 1 >= path.rows || shown_square(*path.board, row + 1, c) == SHOWN_WALL;
        if (wall_above || wall_below) {
            const char* block = block_between(wall_above, wall_below);
            line += std::string(block) + block;
            continue;
        }
        bool walled = path.walls[square] >> DIR_DOWN & 1;
        line += walled ? WALL_ACROSS_ROWS : path.links[square] >> DIR_DOWN & 1 ? "│" : " ";
        bool column_wall = path.walls[square] >> DIR_RIGHT & path.walls[below] >> DIR_RIGHT & 1;
        line += walled ? WALL_ACROSS_ROWS : column_wall ? WALL_ACROSS_COLUMNS : " ";
    }
    return line;
}

void draw_text(FILE* out, const LaidPath& path) {
    int end = path.rules ? marked_end(*path.rules) : -1;
    for (int r = 0; r < path.rows; r++) {
        std::string line;
        for (int c = 0; c < path.cols; c++)
            line += shown_square(*path.board, r, c) == SHOWN_WALL ? WALL_SQUARE
                                                                  : path_square(path, r, c, end);
        std::fprintf(out, "%s\n", line.c_str());
        if (path.rules && walls_below(path, r))
            std::fprintf(out, "%s\n", line_between(path, r).c_str());
    }
}
