// The reader: a puzzle file into the Board. A line of the file is a row of
// the picture, each square a full-width character (lead byte 0x81 and one of
// floor, wall, start); the row ends at the first byte that is no square. The
// floor squares open their neighbours' shut bits toward them, so that a
// square's cell says at once where a path can go from it. The file is read as
// DOS text in the 127-byte pieces of the original line buffer, and every row
// is noted in the read record for trazor-pic, which explains a file to its
// author.
#include "platform/platform.h"
#include "puzzle/puzzle.h"
#include "sjis/sjis.h"

#include <cstring>

uint8_t cells[BOARD_CELLS];
int16_t row_extent;
int16_t col_extent;
int16_t start_row;
int16_t start_col;
int16_t floor_count;

ReadRecord read_record;
int16_t read_quiet;

Board current_board() {
    Board board;
    std::memcpy(board.cells, cells, sizeof cells);
    board.row_extent = row_extent, board.col_extent = col_extent;
    board.start_row = start_row, board.start_col = start_col;
    board.floor_count = floor_count;
    return board;
}

constexpr int LINE_BUFFER_SIZE = 128;

// Clears the shut bit of (row, col) toward a floor square beside it; a
// neighbour outside the grid (only a refused file has one) is left alone.
static void open_toward(int row, int col, uint8_t shut_bit) {
    if (row < 0 || row >= BOARD_HEIGHT || col < 0 || col >= BOARD_WIDTH) return;
    cells[row * BOARD_WIDTH + col] &= static_cast<uint8_t>(~shut_bit);
}

static void add_floor_square(int row, int col) {
    floor_count++;
    cells[row * BOARD_WIDTH + col] &= static_cast<uint8_t>(~CELL_NOT_FLOOR);
    open_toward(row - 1, col, CELL_SHUT_DOWN);
    open_toward(row, col - 1, CELL_SHUT_RIGHT);
    open_toward(row, col + 1, CELL_SHUT_LEFT);
    open_toward(row + 1, col, CELL_SHUT_UP);
    if (col >= col_extent) col_extent = static_cast<int16_t>(col + 1);
    if (row >= row_extent) row_extent = static_cast<int16_t>(row + 1);
}

static int is_square(const unsigned char* p) {
    return p[0] == SQUARE_LEAD &&
           (p[1] == SQUARE_FLOOR || p[1] == SQUARE_START || p[1] == SQUARE_WALL);
}

// Notes where the squares of a row ended and what the rest of its line holds,
// stepping over double-byte characters whole; returns the row's result.
static int note_row_end(const unsigned char* line, int row, int end, int result) {
    ReadRow& noted = read_record.row[row];
    noted.end = static_cast<int16_t>(end);
    noted.end_byte = line[end];
    noted.next_byte = line[end] ? line[end + 1] : 0;
    int p = end;
    while (line[p]) {
        if (is_square(line + p)) noted.more_squares = 1;
        p += static_cast<int>(sjis_char_length(reinterpret_cast<const char*>(line + p)));
    }
    noted.length = static_cast<int16_t>(p);
    // A line that fills the buffer without its line end goes on in the next row.
    noted.line_end = (p > 0 && line[p - 1] == '\n') || p < LINE_BUFFER_SIZE - 1;
    read_record.rows = static_cast<int16_t>(row + 1);
    return result;
}

static void note_start(int row, int col) {
    int n = read_record.start_count++;
    if (n >= READ_MAX_STARTS) return;
    read_record.start_rows[n] = static_cast<int16_t>(row);
    read_record.start_cols[n] = static_cast<int16_t>(col);
}

// Reads the squares of one line into the given row; 1 on a bad square.
static int read_row(const unsigned char* line, int row) {
    int p = 0;
    for (; line[p] == SQUARE_LEAD; p += 2) {
        if (p >= 2 * PICTURE_MAX_COLS) return note_row_end(line, row, p, 1);
        int col = p / 2;
        switch (line[p + 1]) {
        case SQUARE_FLOOR:
            add_floor_square(row, col);
            break;
        case SQUARE_START:
            start_row = static_cast<int16_t>(row);
            start_col = static_cast<int16_t>(col);
            note_start(row, col);
            break;
        case SQUARE_WALL:
            break;
        default:
            return note_row_end(line, row, p, 1);
        }
    }
    return note_row_end(line, row, p, 0);
}

static int frame_is_clear() {
    for (int i = 0; i < BOARD_WIDTH; i++) {
        const int frame[4] = {i, (BOARD_HEIGHT - 1) * BOARD_WIDTH + i, i * BOARD_WIDTH,
                              i * BOARD_WIDTH + BOARD_WIDTH - 1};
        for (int index : frame)
            if (!(cells[index] & CELL_NOT_FLOOR)) return 0;
    }
    return 1;
}

// Reads every line, as DOS text: a carriage return before the line feed is
// no byte of the line, nor of the 127-byte pieces a long line is read in, and
// a Ctrl-Z ends the file. 1 after a bad square or too many lines.
static int read_lines(FILE* file) {
    char line[LINE_BUFFER_SIZE];
    int row = 0;
    while (read_text_line(line, sizeof line, file)) {
        if (read_row(reinterpret_cast<const unsigned char*>(line), row)) return 1;
        // A 40th line is refused whatever it holds.
        if (++row > PICTURE_MAX_ROWS) return 1;
    }
    return 0;
}

// Writes the message of a refusal (a format taking the path; none for a
// picture from memory, which has no path) and keeps it.
static int refuse(const char* message, const char* path) {
    read_record.message = message;
    if (!read_quiet && path) std::fprintf(stderr, message, path);
    return 1;
}

// An empty Board and record, before the first row.
static void clear_board() {
    std::memset(cells, CELL_SHUT_ALL | CELL_NOT_FLOOR, sizeof cells);
    read_record = ReadRecord{};
    start_row = start_col = -1;
    row_extent = col_extent = floor_count = 0;
}

// After the rows: the checks that make the Board a puzzle.
static int refuse_board(int bad, const char* path) {
    if (bad || start_col == -1 || start_row == -1 || floor_count == 0)
        return refuse("not game file\n", path);
    if (!frame_is_clear()) return refuse("not game file or too large size\n", path);
    return 0;
}

int read_puzzle(const char* path) {
    FILE* file = open_file(path, "r");
    clear_board();
    if (!file) return refuse("can't open %s\n", path);
    read_record.opened = 1;
    int bad = read_lines(file);
    std::fclose(file);
    return refuse_board(bad, path);
}

int lay_puzzle(int count, const char* const* rows) {
    clear_board();
    read_record.opened = 1;
    int bad = count > PICTURE_MAX_ROWS;
    for (int row = 0; row < count && !bad; row++) {
        unsigned char line[2 * PICTURE_MAX_COLS + 4];
        int length = 0;
        for (const char* square = rows[row]; *square && length < 2 * PICTURE_MAX_COLS + 2;
             square++) {
            line[length++] = SQUARE_LEAD;
            line[length++] = static_cast<unsigned char>(*square);
        }
        line[length++] = '\n';
        line[length] = 0;
        bad = read_row(line, row);
    }
    return refuse_board(bad, nullptr);
}
