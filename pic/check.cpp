// check: what the solver reads from a puzzle file, in the author's terms: the
// line and column of every place where the picture it reads differs from the
// one drawn, and whether the floor's colours leave room for a path at all.
#include "pic/pic.h"

#include <cstring>

// Where the rows of the file stand: the line of each row and the byte at which
// the row begins in that line (past 0 only for a line too long for one read).
static int row_line[BOARD_HEIGHT];
static int row_offset[BOARD_HEIGHT];

static void place_rows() {
    int line = 1, offset = 0;
    for (int r = 0; r < read_record.rows; r++) {
        row_line[r] = line;
        row_offset[r] = offset;
        offset += read_record.row[r].length;
        if (read_record.row[r].line_end) line++, offset = 0;
    }
}

// Says what the byte at which a row's squares ended is: its value, and in
// words what an author may have typed there.
static std::string describe_end(const ReadRow& row) {
    unsigned char c = row.end_byte, next = row.next_byte;
    char text[96];
    if (next && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) {
        std::snprintf(text, sizeof text, "bytes %02X %02X (a full-width character)", c, next);
        return text;
    }
    const char* what = c == ' '    ? "a half-width space"
                       : c == '\t' ? "a tab"
                       : c == '\r' ? "a carriage return"
                                   : "";
    if (c >= 0x21 && c < 0x7F)
        std::snprintf(text, sizeof text, "byte %02X ('%c')", c, c);
    else if (*what)
        std::snprintf(text, sizeof text, "byte %02X (%s)", c, what);
    else
        std::snprintf(text, sizeof text, "byte %02X", c);
    return text;
}

// The first bytes of the UTF-8 picture characters and of a byte-order mark.
static int is_utf8(const ReadRow& row) {
    unsigned char c = row.end_byte, next = row.next_byte;
    return (c == 0xE2 || c == 0xE3 || c == 0xEF) && next >= 0x80 && next <= 0xBF;
}

static int utf8_told; // the file's UTF-8 text has been reported

static int at_line_end(const ReadRow& row) {
    if (row.end_byte == '\n' || row.end_byte == 0) return 1;
    return row.end_byte == '\r' && (row.next_byte == '\n' || row.next_byte == 0);
}

// The column in the file of square c of row r.
static int column_of(int r, int c) {
    return (row_offset[r] + 2 * c) / 2 + 1;
}

// The row where the reader stopped at a square it does not take.
static void report_refused_row(const char* path, int line, int col, const ReadRow& row) {
    if (row.end >= 2 * PICTURE_MAX_COLS)
        std::printf("%s:%d:%d: more than %d squares in the line; the solver stops here\n", path,
                    line, col, PICTURE_MAX_COLS);
    else
        std::printf("%s:%d:%d: bytes 81 %02X are no square (floor 81 40, start 81 9F, wall 81 A1);"
                    " the solver stops here\n",
                    path, line, col, row.next_byte);
}

// Text after the squares of a line, which the solver ignores: a comment, or a
// file in UTF-8, which is said once for the whole file.
static void note_ignored_text(const char* path, int line, int col, const ReadRow& row) {
    if (is_utf8(row) && utf8_told) return;
    if (is_utf8(row))
        std::printf("%s:%d:%d: UTF-8 text, which the solver does not read (trazor-pic make"
                    " converts it)\n",
                    path, line, col);
    else
        std::printf("%s:%d:%d: the squares end on %s; the rest of the line is ignored\n", path,
                    line, col, describe_end(row).c_str());
    utf8_told |= is_utf8(row);
}

// The report of one row: 1 when the solver reads it otherwise than drawn.
static int check_row(const char* path, int r) {
    const ReadRow& row = read_record.row[r];
    int line = row_line[r], col = column_of(r, row.end / 2);
    if (row.end_byte == SQUARE_LEAD) { // the reader stops at such a byte
        report_refused_row(path, line, col, row);
        return 1;
    }
    if (at_line_end(row)) return 0;
    if (row.more_squares) {
        std::printf("%s:%d:%d: the row ends early, on %s; the solver reads none of the squares"
                    " after it\n",
                    path, line, col, describe_end(row).c_str());
        return 1;
    }
    // The rest of a long line is reported as such.
    if (row_offset[r] == 0) note_ignored_text(path, line, col, row);
    return 0;
}

// A line too long for one read goes on as another row.
static int check_split(const char* path, int r) {
    if (read_record.row[r].line_end || r + 1 >= read_record.rows) return 0;
    std::printf("%s:%d: the line is longer than 127 bytes; the solver reads the rest of it, from"
                " byte %d on, as another row\n",
                path, row_line[r], row_offset[r] + read_record.row[r].length + 1);
    return 1;
}

static int check_starts(const char* path) {
    int count = read_record.start_count;
    if (count == 0) {
        std::printf("%s: no start square (81 9F)\n", path);
        return 1;
    }
    for (int i = 0; i < count - 1 && i < READ_MAX_STARTS; i++) {
        int r = read_record.start_rows[i];
        std::printf("%s:%d:%d: another start square; the last one, at %d:%d, counts and this one"
                    " is a wall\n",
                    path, row_line[r], column_of(r, read_record.start_cols[i]), row_line[start_row],
                    column_of(start_row, start_col));
    }
    if (count - 1 > READ_MAX_STARTS)
        std::printf("%s: %d more start squares are walls\n", path, count - 1 - READ_MAX_STARTS);
    return count > 1;
}

static int is_floor(int r, int c) {
    return !(cells[r * BOARD_WIDTH + c] & CELL_NOT_FLOOR);
}

// Floor in the first line or first in its line: the solver refuses the file.
static int check_frame(const char* path) {
    int bad = 0;
    for (int c = 0; c < BOARD_WIDTH && !bad; c++) {
        if (!is_floor(0, c)) continue;
        std::printf("%s:1:%d: a floor square in the first line; put a line of walls above\n", path,
                    c + 1);
        bad = 1;
    }
    for (int r = 0; r < read_record.rows; r++) {
        if (!is_floor(r, 0)) continue;
        std::printf("%s:%d:1: a floor square first in its line; put a wall before it\n", path,
                    row_line[r]);
        return 1;
    }
    return bad;
}

// A path from the start alternates the colours of a checkerboard, the start's
// own first: of its floor squares as many have the other colour as the
// start's, or one more.
static void check_colours(const char* path) {
    int start_colour = (start_row + start_col) & 1, same = 0, other = 0;
    for (int r = 0; r < BOARD_HEIGHT; r++)
        for (int c = 0; c < BOARD_WIDTH; c++)
            if (is_floor(r, c)) ((r + c) % 2 == start_colour ? same : other)++;
    int allowed = other == same || other == same + 1;
    std::printf("%s: colours: %d floor square%s of the start's, %d of the other: %s\n", path, same,
                plural(same), other,
                allowed
                    ? "a path may cover them"
                    : "no path covers them (it needs as many of the other colour, or one more)");
    if ((cells[start_row * BOARD_WIDTH + start_col] & CELL_SHUT_ALL) == CELL_SHUT_ALL)
        std::printf("%s:%d:%d: no floor square beside the start: no path leaves it\n", path,
                    row_line[start_row], column_of(start_row, start_col));
}

static void print_summary(const char* path) {
    std::printf("%s: %d row%s, %d column%s, %d floor square%s", path, read_record.rows,
                plural(read_record.rows), picture_cols(), plural(picture_cols()), floor_count,
                plural(floor_count));
    if (start_row >= 0)
        std::printf(", start at %d:%d\n", row_line[start_row], column_of(start_row, start_col));
    else
        std::printf(", no start\n");
}

// Reports every place where the solver reads the file otherwise than drawn,
// in the order the reader meets them; 1 when there is one.
static int report_faults(const char* path) {
    int bad = 0;
    for (int r = 0; r < read_record.rows; r++) bad |= check_row(path, r) | check_split(path, r);
    if (read_record.rows == BOARD_HEIGHT) {
        std::printf("%s:%d: more than %d lines; the solver stops here\n", path,
                    PICTURE_MAX_ROWS + 1, PICTURE_MAX_ROWS);
        bad = 1;
    }
    bad |= check_starts(path);
    if (floor_count == 0) std::printf("%s: no floor square (81 40)\n", path);
    return bad | (floor_count == 0) | check_frame(path);
}

static void print_verdict(const char* path, int refused, int bad) {
    if (refused) {
        std::string message = read_record.message;
        message.pop_back(); // its line end
        std::printf("%s: refused by the solver: \"%s\"\n", path, message.c_str());
    } else {
        std::printf("%s: %s\n", path,
                    bad ? "the solver reads another picture than the one drawn"
                        : "the solver reads it as drawn");
    }
}

// Reports on one file; 1 when the solver does not read it as drawn.
static int check_puzzle(const char* path) {
    read_quiet = 1;
    int refused = read_puzzle(path);
    if (!read_record.opened) {
        std::printf("%s: can't open\n", path);
        return 1;
    }
    place_rows();
    utf8_told = 0;
    print_summary(path);
    int bad = report_faults(path);
    if (!refused) check_colours(path);
    print_verdict(path, refused, bad);
    return bad || refused;
}

int check_command(int argc, char** argv) {
    if (argc == 0) return PIC_USAGE;
    int bad = 0;
    for (int i = 0; i < argc; i++) bad |= check_puzzle(argv[i]);
    return bad ? PIC_FAULT : PIC_OK;
}
