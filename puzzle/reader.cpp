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

#include <cerrno>
#include <cstring>

// A read in progress: the Board it fills and the record of how it read.
struct Reading {
    Board& board;
    ReadRecord& record;
};

// Clears the shut bit of (row, col) toward a floor square beside it; a
// neighbour outside the grid (only a refused file has one) is left alone.
static void open_toward(Board& board, int row, int col, uint8_t shut_bit) {
    if (row < 0 || row >= BOARD_HEIGHT || col < 0 || col >= BOARD_WIDTH) return;
    board.cells[row * BOARD_WIDTH + col] &= static_cast<uint8_t>(~shut_bit);
}

static void add_floor_square(Board& board, int row, int col) {
    board.floor_count++;
    board.cells[row * BOARD_WIDTH + col] &= static_cast<uint8_t>(~CELL_NOT_FLOOR);
    open_toward(board, row - 1, col, CELL_SHUT_DOWN);
    open_toward(board, row, col - 1, CELL_SHUT_RIGHT);
    open_toward(board, row, col + 1, CELL_SHUT_LEFT);
    open_toward(board, row + 1, col, CELL_SHUT_UP);
    if (col >= board.col_extent) board.col_extent = static_cast<int16_t>(col + 1);
    if (row >= board.row_extent) board.row_extent = static_cast<int16_t>(row + 1);
}

static int is_square(const unsigned char* p) {
    return p[0] == SQUARE_LEAD &&
           (p[1] == SQUARE_FLOOR || p[1] == SQUARE_START || p[1] == SQUARE_WALL);
}

// Notes where the squares of a row ended and what the rest of its line holds,
// stepping over double-byte characters whole; returns the row's result.
static int note_row_end(ReadRecord& record, const unsigned char* line, int row, int end,
                        int result) {
    ReadRow& noted = record.row[row];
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
    noted.line_end = (p > 0 && line[p - 1] == '\n') || p < READ_LINE_BUFFER - 1;
    record.rows = static_cast<int16_t>(row + 1);
    return result;
}

static void note_start(ReadRecord& record, int row, int col) {
    int n = record.start_count++;
    if (n >= READ_MAX_STARTS) return;
    record.start_rows[n] = static_cast<int16_t>(row);
    record.start_cols[n] = static_cast<int16_t>(col);
}

// Reads the squares of one line into the given row; 1 on a bad square.
static int read_row(Reading& reading, const unsigned char* line, int row) {
    Board& board = reading.board;
    int p = 0;
    for (; line[p] == SQUARE_LEAD; p += 2) {
        if (p >= 2 * PICTURE_MAX_COLS) return note_row_end(reading.record, line, row, p, 1);
        int col = p / 2;
        switch (line[p + 1]) {
        case SQUARE_FLOOR:
            add_floor_square(board, row, col);
            break;
        case SQUARE_START:
            board.start_row = static_cast<int16_t>(row);
            board.start_col = static_cast<int16_t>(col);
            note_start(reading.record, row, col);
            break;
        case SQUARE_WALL:
            break;
        default:
            return note_row_end(reading.record, line, row, p, 1);
        }
    }
    return note_row_end(reading.record, line, row, p, 0);
}

static int frame_is_clear(const Board& board) {
    for (int i = 0; i < BOARD_WIDTH; i++) {
        const int frame[4] = {i, (BOARD_HEIGHT - 1) * BOARD_WIDTH + i, i * BOARD_WIDTH,
                              i * BOARD_WIDTH + BOARD_WIDTH - 1};
        for (int index : frame)
            if (!(board.cells[index] & CELL_NOT_FLOOR)) return 0;
    }
    return 1;
}

// Reads every line, as DOS text: a carriage return before the line feed is
// no byte of the line, nor of the 127-byte pieces a long line is read in, and
// a Ctrl-Z ends the file. 1 after a bad square or too many lines.
static int read_lines(Reading& reading, FILE* file) {
    char line[READ_LINE_BUFFER];
    int row = 0;
    while (read_text_line(line, sizeof line, file)) {
        if (read_row(reading, reinterpret_cast<const unsigned char*>(line), row)) return 1;
        // A 40th line is refused whatever it holds.
        if (++row > PICTURE_MAX_ROWS) return 1;
    }
    return 0;
}

// Keeps why the file was refused.
static int refuse(ReadRecord& record, int16_t refusal) {
    record.refusal = refusal;
    return 1;
}

std::string read_refusal_text(const ReadRecord& record, const char* path) {
    switch (record.refusal) {
    case READ_CANT_OPEN:
        return std::string("can't open ") + path + "\n";
    case READ_NOT_GAME_FILE:
        return "not game file\n";
    case READ_TOO_LARGE:
        return "not game file or too large size\n";
    default:
        return "";
    }
}

// An empty Board and record, before the first row.
static void clear_board(Reading& reading) {
    Board& board = reading.board;
    std::memset(board.cells, CELL_SHUT_ALL | CELL_NOT_FLOOR, sizeof board.cells);
    reading.record = ReadRecord{};
    board.start_row = board.start_col = -1;
    board.row_extent = board.col_extent = board.floor_count = 0;
}

// After the rows: the checks that make the Board a puzzle.
static int refuse_board(Reading& reading, int bad) {
    const Board& board = reading.board;
    if (bad || board.start_col == -1 || board.start_row == -1 || board.floor_count == 0)
        return refuse(reading.record, READ_NOT_GAME_FILE);
    if (!frame_is_clear(board)) return refuse(reading.record, READ_TOO_LARGE);
    return 0;
}

// Reads the open file (null: it could not be opened, errno says why).
static int read_stream(FILE* file, Board& board, ReadRecord& record) {
    Reading reading{board, record};
    int error = errno;
    clear_board(reading);
    if (!file) {
        record.open_error = error;
        return refuse(record, READ_CANT_OPEN);
    }
    record.opened = 1;
    int bad = read_lines(reading, file);
    std::fclose(file);
    return refuse_board(reading, bad);
}

int read_puzzle(const char* path, Board& board, ReadRecord& record) {
    return read_stream(open_file(path, "r"), board, record);
}

int read_puzzle_bytes(const std::string& bytes, Board& board, ReadRecord& record) {
    return read_stream(open_bytes(bytes.data(), bytes.size()), board, record);
}

int lay_puzzle(const std::vector<std::string>& rows, Board& board) {
    std::vector<const char*> texts;
    for (const std::string& row : rows) texts.push_back(row.c_str());
    return lay_puzzle(static_cast<int>(texts.size()), texts.data(), board);
}

Board board_of_rows(const std::vector<std::string>& rows) {
    Board board;
    lay_puzzle(rows, board);
    return board;
}

int lay_puzzle(int count, const char* const* rows, Board& board) {
    ReadRecord record;
    Reading reading{board, record};
    clear_board(reading);
    record.opened = 1;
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
        bad = read_row(reading, line, row);
    }
    return refuse_board(reading, bad);
}
