// Drawing the Board on the console: each square as the full-width character
// the puzzle file writes for it, at its console position (board row r on line
// r + 1, column c at column 2c + 1), the path as a white diamond. On a
// terminal the screen is cleared for the first picture, and every way out of
// the run leaves the cursor below the picture, not inside it.
#include "display/display.h"

#include "platform/platform.h"
#include "puzzle/puzzle.h"

#include <cstdio>
#include <string>

// The squares as the puzzle file writes them, and the path's white diamond.
constexpr uint8_t SQUARE_PATH = 0x9E;
constexpr char WALL_GLYPH[] = {char(SQUARE_LEAD), char(SQUARE_WALL), 0};
constexpr char FLOOR_GLYPH[] = {char(SQUARE_LEAD), char(SQUARE_FLOOR), 0};
constexpr char START_GLYPH[] = {char(SQUARE_LEAD), char(SQUARE_START), 0};
constexpr char PATH_GLYPH[] = {char(SQUARE_LEAD), char(SQUARE_PATH), 0};

// Appends the cursor sequence for the console position of a board square.
static void append_position(std::string& out, int col, int row) {
    char sequence[24];
    int length = std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row + 1, 2 * col + 1);
    out.append(sequence, static_cast<size_t>(length));
}

static void write_out(const std::string& out) {
    console_write(out.data(), out.size());
}

// On a terminal: whether the screen has been cleared for the first picture,
// and whether the cursor may stand inside the picture, which every way out of
// the run then leaves first.
static bool screen_cleared;
static bool cursor_in_picture;
// The last line of the picture drawn last.
static int16_t drawn_row_extent;

// Puts the cursor at the start of the line below the picture.
static std::string below_board_sequence() {
    char sequence[24];
    int length = std::snprintf(sequence, sizeof sequence, "\x1b[%d;1H\n", drawn_row_extent + 1);
    return std::string(sequence, static_cast<size_t>(length));
}

static void enter_picture() {
    if (cursor_in_picture || !console_is_terminal()) return;
    cursor_in_picture = true;
    std::string below = below_board_sequence();
    set_leave_sequence(below.data(), below.size());
}

void draw_board(const Board& board) {
    std::string out = "\x1b[1;1H";
    // Nothing older shows through the first picture on a terminal.
    if (!screen_cleared && console_is_terminal()) out += "\x1b[J";
    screen_cleared = true;
    drawn_row_extent = board.row_extent;
    for (int row = 0; row <= board.row_extent; row++) {
        for (int col = 0; col <= board.col_extent; col++)
            out += board.cells[row * BOARD_WIDTH + col] & CELL_NOT_FLOOR ? WALL_GLYPH : FLOOR_GLYPH;
        out += '\n';
    }
    append_position(out, board.start_col, board.start_row);
    out += START_GLYPH;
    append_position(out, board.start_col, board.start_row);
    enter_picture();
    write_out(out);
}

static void draw_square(int16_t col, int16_t row, const char* glyph, bool cursor_back) {
    std::string out;
    append_position(out, col, row);
    out += glyph;
    if (cursor_back) append_position(out, col, row);
    enter_picture();
    write_out(out);
}

void draw_path_square(int16_t col, int16_t row) {
    draw_square(col, row, PATH_GLYPH, false);
}

void draw_floor_square(int16_t col, int16_t row) {
    draw_square(col, row, FLOOR_GLYPH, false);
}

void draw_replay_square(int16_t col, int16_t row) {
    draw_square(col, row, PATH_GLYPH, true);
}

void move_below_board() {
    write_out(below_board_sequence());
    cursor_in_picture = false;
    set_leave_sequence(nullptr, 0);
}

void leave_picture() {
    if (cursor_in_picture) move_below_board();
}
