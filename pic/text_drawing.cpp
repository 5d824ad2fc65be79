// A laid path drawn as text: one line a row, walls as blocks, the path in
// box-drawing lines. A square is two terminal columns: the left one the
// path's glyph, the right one the line of a step to the right. A numbered
// puzzle adds its marks: a number stands in its square over the path's
// glyph, the start stays the diamond of number 1, an end that is not the
// last number is a hollow diamond; a wall between two squares side by side
// is a heavy line in the left square's right column, and a wall between two
// squares one above the other a heavy line on a line of its own between
// their rows, which is drawn only between rows with such a wall. Where the
// largest number has more than one digit every square is as much wider, so
// that a number never covers the column beside it (the step to the right or
// a wall). A plain puzzle's drawing has none of these.
#include "pic/pic.h"

#include <string>

// The glyph of the left half of a path square by its links (right 1, up 2,
// left 4, down 8); the right half is a line when the path goes right.
constexpr const char* LINK_GLYPH[16] = {" ", "╶", "╵", "└", "╴", "─", "┘", "┴",
                                        "╷", "┌", "│", "├", "┐", "┬", "┤", "┼"};

constexpr const char* START_GLYPH = "◆";
constexpr const char* END_GLYPH = "◇";
constexpr const char* WALL_BLOCK = "█";
// A wall between squares: across the columns, and across the rows.
constexpr const char* WALL_ACROSS_COLUMNS = "┃";
constexpr const char* WALL_ACROSS_ROWS = "━";

// The drawing's path and marks, and the columns of a square's mark: the
// digits of its largest number (one without numbers).
struct TextDrawing {
    const LaidPath& path;
    int end;
    int mark_columns;
};

static std::string repeated(const char* glyph, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += glyph;
    return out;
}

static int digits(int number) {
    int count = 1;
    for (; number >= 10; number /= 10) count++;
    return count;
}

// The columns of a path square: its glyph (or its number or end mark) with
// the line of a step to the right after it, and in the last column that
// line or the wall there.
static std::string path_square(const TextDrawing& d, int row, int col) {
    const LaidPath& path = d.path;
    int square = row * BOARD_WIDTH + col;
    uint8_t links = path.links[square];
    bool step_right = links & (1 << DIR_RIGHT);
    std::string right = step_right                            ? "─"
                        : path.walls[square] >> DIR_RIGHT & 1 ? WALL_ACROSS_COLUMNS
                                                              : " ";
    bool start = shown_square(*path.board, row, col) == SHOWN_START;
    int number = start ? 0 : path.numbers[square];
    std::string mark = start             ? START_GLYPH
                       : number > 0      ? std::to_string(number)
                       : square == d.end ? END_GLYPH
                                         : LINK_GLYPH[links];
    int used = number > 0 ? digits(number) : 1;
    return mark + repeated(step_right ? "─" : " ", d.mark_columns - used) + right;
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
// last column a wall across the columns that goes on from one row to the
// next.
static std::string line_between(const TextDrawing& d, int row) {
    const LaidPath& path = d.path;
    std::string line;
    for (int c = 0; c < path.cols; c++) {
        int square = row * BOARD_WIDTH + c, below = square + BOARD_WIDTH;
        bool wall_above = shown_square(*path.board, row, c) == SHOWN_WALL;
        bool wall_below =
            row + 1 >= path.rows || shown_square(*path.board, row + 1, c) == SHOWN_WALL;
        if (wall_above || wall_below) {
            line += repeated(block_between(wall_above, wall_below), d.mark_columns + 1);
            continue;
        }
        bool walled = path.walls[square] >> DIR_DOWN & 1;
        line += walled ? WALL_ACROSS_ROWS : path.links[square] >> DIR_DOWN & 1 ? "│" : " ";
        line += repeated(walled ? WALL_ACROSS_ROWS : " ", d.mark_columns - 1);
        bool column_wall = path.walls[square] >> DIR_RIGHT & path.walls[below] >> DIR_RIGHT & 1;
        line += walled ? WALL_ACROSS_ROWS : column_wall ? WALL_ACROSS_COLUMNS : " ";
    }
    return line;
}

void draw_text(FILE* out, const LaidPath& path) {
    TextDrawing d{path, path.rules ? marked_end(*path.rules) : -1, 1};
    if (path.rules && !path.rules->numbers.empty())
        d.mark_columns = digits(static_cast<int>(path.rules->numbers.size()));
    for (int r = 0; r < path.rows; r++) {
        std::string line;
        for (int c = 0; c < path.cols; c++)
            line += shown_square(*path.board, r, c) == SHOWN_WALL
                        ? repeated(WALL_BLOCK, d.mark_columns + 1)
                        : path_square(d, r, c);
        std::fprintf(out, "%s\n", line.c_str());
        if (path.rules && walls_below(path, r))
            std::fprintf(out, "%s\n", line_between(d, r).c_str());
    }
}
