// check: what the solver reads from a puzzle file, in the author's terms: the
// line and column of every place where the picture it reads differs from the
// one drawn, and whether the floor's colours leave room for a path at all.
// The findings of a file are gathered first, then written as lines of text or
// as one JSON object on one line (--json), for programs.
#include "pic/pic.h"
#include "platform/platform.h"
#include "sjis/sjis.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

// One place where the solver reads the file otherwise than drawn: its line
// and column in the file (0 where the finding has none) and what it is.
struct Problem {
    int line;
    int column;
    std::string message;
};

// The problems of the file being checked, in the order the reader meets them.
static std::vector<Problem> problems;

// Notes a problem, its message formatted as printf does.
static void note(int line, int column, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

static void note(int line, int column, const char* format, ...) {
    char text[320];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    problems.push_back({line, column, text});
}

// The reader takes a line in pieces of at most this many bytes, each a row.
constexpr size_t READ_PIECE_BYTES = READ_LINE_BUFFER - 1;

// The bytes of each row as the reader took them from the file. The record
// sees a row's text only up to its first NUL byte, as the reader's buffer
// holds it; whatever follows a NUL is seen here.
static std::string raw_row[BOARD_HEIGHT];

// Reads the file again in the reader's rows, through the same DOS-text reading.
static void read_raw_rows(const char* path) {
    for (std::string& row : raw_row) row.clear();
    FILE* file = open_file(path, "r");
    if (!file) return;
    for (int r = 0; r < read_record.rows; r++) {
        int c = 0;
        while (raw_row[r].size() < READ_PIECE_BYTES && c != '\n' &&
               (c = read_text_char(file)) != EOF)
            raw_row[r] += static_cast<char>(c);
    }
    std::fclose(file);
}

// A row's length in bytes, its line end included, and whether its line ends
// in it (a line that fills a piece goes on in the next row).
static int row_length(int r) {
    return static_cast<int>(raw_row[r].size());
}

static int ends_its_line(int r) {
    const std::string& raw = raw_row[r];
    return raw.size() < READ_PIECE_BYTES || raw.back() == '\n';
}

// The byte at position p of row r, 0 past its end.
static unsigned char byte_at(int r, int p) {
    return p < row_length(r) ? static_cast<unsigned char>(raw_row[r][static_cast<size_t>(p)]) : 0;
}

// 1 when a square character follows position p in the row, double-byte
// characters taken whole as the reader takes them.
static int squares_after(int r, int p) {
    while (p < row_length(r)) {
        unsigned char c = byte_at(r, p), next = byte_at(r, p + 1);
        if (c == SQUARE_LEAD &&
            (next == SQUARE_FLOOR || next == SQUARE_START || next == SQUARE_WALL))
            return 1;
        p += sjis_lead_byte(c) && p + 1 < row_length(r) ? 2 : 1;
    }
    return 0;
}

// Where the rows of the file stand: the line of each row and the byte at which
// the row begins in that line (past 0 only for a line too long for one read).
static int row_line[BOARD_HEIGHT];
static int row_offset[BOARD_HEIGHT];

static void place_rows() {
    int line = 1, offset = 0;
    for (int r = 0; r < read_record.rows; r++) {
        row_line[r] = line;
        row_offset[r] = offset;
        offset += row_length(r);
        if (ends_its_line(r)) line++, offset = 0;
    }
}

// Says what the byte c at which a row's squares ended is, with the byte after
// it: its value, and in words what an author may have typed there.
static std::string describe_end(unsigned char c, unsigned char next) {
    char text[96];
    if (next && sjis_lead_byte(c)) {
        std::snprintf(text, sizeof text, "bytes %02X %02X (a full-width character)", c, next);
        return text;
    }
    const char* what = c == ' '    ? "a half-width space"
                       : c == '\t' ? "a tab"
                       : c == '\r' ? "a carriage return"
                       : c == 0    ? "a NUL"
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
static int is_utf8(unsigned char c, unsigned char next) {
    return (c == 0xE2 || c == 0xE3 || c == 0xEF) && next >= 0x80 && next <= 0xBF;
}

static int utf8_told; // the file's UTF-8 text has been reported

// The reader has dropped a carriage return before the line feed: a line
// ends at its line feed or at the end of the file.
static int at_line_end(int r, int p) {
    return p >= row_length(r) || byte_at(r, p) == '\n';
}

// The column in the file of square c of row r.
static int column_of(int r, int c) {
    return (row_offset[r] + 2 * c) / 2 + 1;
}

// The row where the reader stopped at a square it does not take.
static void report_refused_row(int line, int col, int end, unsigned char next) {
    if (end >= 2 * PICTURE_MAX_COLS)
        note(line, col, "more than %d squares in the line; the solver stops here",
             PICTURE_MAX_COLS);
    else
        note(line, col,
             "bytes 81 %02X are no square (floor 81 40, start 81 9F, wall 81 A1); the solver stops"
             " here",
             next);
}

// Text after the squares of a line, which the solver ignores: a comment, or a
// file in UTF-8, which is said once for the whole file.
static void note_ignored_text(int line, int col, unsigned char c, unsigned char next) {
    if (is_utf8(c, next) && utf8_told) return;
    if (is_utf8(c, next))
        note(line, col, "UTF-8 text, which the solver does not read (trazor-pic make converts it)");
    else
        note(line, col, "the squares end on %s; the rest of the line is ignored",
             describe_end(c, next).c_str());
    utf8_told |= is_utf8(c, next);
}

// The report of one row: 1 when the solver reads it otherwise than drawn.
static int check_row(int r) {
    int end = read_record.row[r].end;
    int line = row_line[r], col = column_of(r, end / 2);
    unsigned char c = byte_at(r, end), next = byte_at(r, end + 1);
    if (c == SQUARE_LEAD) { // the reader stops at such a byte
        report_refused_row(line, col, end, next);
        return 1;
    }
    if (at_line_end(r, end)) return 0;
    if (squares_after(r, end)) {
        note(line, col, "the row ends early, on %s; the solver reads none of the squares after it",
             describe_end(c, next).c_str());
        return 1;
    }
    // The rest of a long line is reported as such.
    if (row_offset[r] == 0) note_ignored_text(line, col, c, next);
    return 0;
}

// A line too long for one read goes on as another row.
static int check_split(int r) {
    if (ends_its_line(r) || r + 1 >= read_record.rows) return 0;
    note(row_line[r], 0,
         "the line is longer than %zu bytes; the solver reads the rest of it, from byte %d on, as"
         " another row",
         READ_PIECE_BYTES, row_offset[r] + row_length(r) + 1);
    return 1;
}

static int check_starts() {
    int count = read_record.start_count;
    if (count == 0) {
        note(0, 0, "no start square (81 9F)");
        return 1;
    }
    for (int i = 0; i < count - 1 && i < READ_MAX_STARTS; i++) {
        int r = read_record.start_rows[i];
        note(row_line[r], column_of(r, read_record.start_cols[i]),
             "another start square; the last one, at %d:%d, counts and this one is a wall",
             row_line[puzzle_read.start_row],
             column_of(puzzle_read.start_row, puzzle_read.start_col));
    }
    if (count - 1 > READ_MAX_STARTS)
        note(0, 0, "%d more start squares are walls", count - 1 - READ_MAX_STARTS);
    return count > 1;
}

static int is_floor(int r, int c) {
    return !(puzzle_read.cells[r * BOARD_WIDTH + c] & CELL_NOT_FLOOR);
}

// Floor in the first line or first in its line: the solver refuses the file.
static int check_frame() {
    int bad = 0;
    for (int c = 0; c < BOARD_WIDTH && !bad; c++) {
        if (!is_floor(0, c)) continue;
        note(1, c + 1, "a floor square in the first line; put a line of walls above");
        bad = 1;
    }
    for (int r = 0; r < read_record.rows; r++) {
        if (!is_floor(r, 0)) continue;
        note(row_line[r], 1, "a floor square first in its line; put a wall before it");
        return 1;
    }
    return bad;
}

// A square's place in the file, line:column, as the reasons name it.
static std::string file_position(int r, int c) {
    return std::to_string(row_line[r]) + ":" + std::to_string(column_of(r, c));
}

// What check finds in one file, gathered before it is written.
struct Findings {
    int refused;                      // the solver refuses the file
    int bad;                          // it reads another picture than the one drawn
    int same, other;                  // floor squares of the start's colour and of the other
    std::vector<std::string> reasons; // why no path can exist
};

// A path from the start alternates the colours of a checkerboard, the start's
// own first: of its floor squares as many have the other colour as the
// start's, or one more.
static void count_colours(Findings& found) {
    int start_colour = (puzzle_read.start_row + puzzle_read.start_col) & 1;
    found.same = found.other = 0;
    for (int r = 0; r < BOARD_HEIGHT; r++)
        for (int c = 0; c < BOARD_WIDTH; c++)
            if (is_floor(r, c)) ((r + c) % 2 == start_colour ? found.same : found.other)++;
}

static int colours_allow_path(const Findings& found) {
    return found.other == found.same || found.other == found.same + 1;
}

// Every place where the solver reads the file otherwise than drawn, in the
// order the reader meets them; 1 when there is one.
static int find_problems() {
    problems.clear();
    int bad = 0;
    for (int r = 0; r < read_record.rows; r++) bad |= check_row(r) | check_split(r);
    if (read_record.rows == BOARD_HEIGHT) {
        note(PICTURE_MAX_ROWS + 1, 0, "more than %d lines; the solver stops here",
             PICTURE_MAX_ROWS);
        bad = 1;
    }
    bad |= check_starts();
    if (puzzle_read.floor_count == 0) note(0, 0, "no floor square (81 40)");
    return bad | (puzzle_read.floor_count == 0) | check_frame();
}

// ---- The report as text -------------------------------------------------------

static void print_summary(const char* path) {
    std::printf("%s: %d row%s, %d column%s, %d floor square%s", path, read_record.rows,
                plural(read_record.rows), picture_cols(), plural(picture_cols()),
                puzzle_read.floor_count, plural(puzzle_read.floor_count));
    if (puzzle_read.start_row >= 0)
        std::printf(", start at %d:%d\n", row_line[puzzle_read.start_row],
                    column_of(puzzle_read.start_row, puzzle_read.start_col));
    else
        std::printf(", no start\n");
}

static void print_problem(const char* path, const Problem& problem) {
    std::printf("%s", path);
    if (problem.line) std::printf(":%d", problem.line);
    if (problem.column) std::printf(":%d", problem.column);
    std::printf(": %s\n", problem.message.c_str());
}

static void print_colours(const char* path, const Findings& found) {
    std::printf("%s: colours: %d floor square%s of the start's, %d of the other: %s\n", path,
                found.same, plural(found.same), found.other,
                colours_allow_path(found)
                    ? "a path may cover them"
                    : "no path covers them (it needs as many of the other colour, or one more)");
    for (const std::string& reason : found.reasons)
        std::printf("%s: no path: %s\n", path, reason.c_str());
}

// The solver's message of a refusal, without its line end.
static std::string refusal() {
    std::string message = read_refusal_text(read_record, "");
    message.pop_back();
    return message;
}

static void print_report(const char* path, const Findings& found) {
    print_summary(path);
    for (const Problem& problem : problems) print_problem(path, problem);
    if (!found.refused) print_colours(path, found);
    if (found.refused)
        std::printf("%s: refused by the solver: \"%s\"\n", path, refusal().c_str());
    else
        std::printf("%s: %s\n", path,
                    found.bad ? "the solver reads another picture than the one drawn"
                              : "the solver reads it as drawn");
}

// ---- The report as JSON -------------------------------------------------------

// A number of the report, or null where it has none (0).
static AnswerJson json_number(int n) {
    return n ? AnswerJson(n) : AnswerJson(nullptr);
}

static AnswerJson json_problems() {
    AnswerJson out = AnswerJson::array();
    for (const Problem& problem : problems)
        out.push_back({{"line", json_number(problem.line)},
                       {"column", json_number(problem.column)},
                       {"message", problem.message}});
    return out;
}

// The start as [line, column] of the file, or null.
static AnswerJson json_start() {
    if (puzzle_read.start_row < 0) return nullptr;
    return AnswerJson::array(
        {row_line[puzzle_read.start_row], column_of(puzzle_read.start_row, puzzle_read.start_col)});
}

// The library's reasons, the colours' among them, their words naming squares
// by their place in the file.
static std::string name_in_file(int row, int col, const void*) {
    return file_position(row, col);
}

static AnswerJson json_reasons(const Findings& found) {
    if (found.refused) return AnswerJson::array();
    SquareNamer namer{name_in_file, nullptr};
    return reasons_json(no_path_reasons(puzzle_read, true, &namer));
}

static void print_json(const char* file, const Findings& found) {
    const char* verdict = found.refused ? "refused" : found.bad ? "another picture" : "as drawn";
    print_json_answer(file, {{"opened", true},
                             {"ok", !found.refused && !found.bad},
                             {"verdict", verdict},
                             {"refusal", found.refused ? AnswerJson(refusal()) : AnswerJson()},
                             {"rows", read_record.rows},
                             {"cols", picture_cols()},
                             {"floor", puzzle_read.floor_count},
                             {"start", json_start()},
                             {"problems", json_problems()},
                             {"colours", found.refused ? AnswerJson() : colours_json(puzzle_read)},
                             {"reasons", json_reasons(found)}});
}

// The line of a file that could not be opened or read, with the system's reason.
static void print_json_failure(const char* file, int error) {
    print_json_answer(file, {{"opened", false}, {"ok", false}, {"error", std::strerror(error)}});
}

// ---- The command --------------------------------------------------------------

// How check writes its reports: lines of text, or JSON (--json).
static int as_json;

// Reports on one file, named in the report as shown (its control bytes
// escaped) or in JSON as given; 1 when the solver does not read it as drawn.
static int check_puzzle(const char* path, const char* shown_as, const char* given) {
    std::string shown = escape_controls(shown_as);
    const char* name = shown.c_str();
    int refused = read_puzzle_file(path);
    if (!read_record.opened) {
        if (as_json)
            print_json_failure(given, read_record.open_error ? read_record.open_error : EIO);
        else
            std::printf("%s\n", open_failure(path, name).c_str());
        return 1;
    }
    read_raw_rows(path);
    place_rows();
    utf8_told = 0;
    Findings found{refused, find_problems(), 0, 0, {}};
    std::string bytes;
    if (refused && !utf8_told && picture_file_bytes(path, bytes))
        note(0, 0,
             "a picture in text ('#' wall, '.' floor, 'S' start), which the solver does not "
             "read: trazor-pic make converts it");
    if (!refused) {
        count_colours(found);
        found.reasons = no_path_reasons(0, file_position);
    }
    if (as_json)
        print_json(given, found);
    else
        print_report(name, found);
    return found.bad || refused;
}
// The most of standard input that "-" takes: far more than the reader takes
// of any file, 40 rows of at most 127 bytes each.
constexpr size_t INPUT_MAX_BYTES = 64 * 1024;

// Checks the puzzle on standard input, through a copy in a file, since the
// reader takes a path and the report reads the file twice. 1 when the solver
// does not read it as drawn, or (reported) when it cannot be read.
static int check_input() {
    char path[TEMPORARY_PATH_SIZE];
    int error = copy_to_temporary(stdin, INPUT_MAX_BYTES, path);
    if (!error && (error = input_error(stdin)) != 0) std::remove(path);
    if (error) {
        pic_error("can't read standard input: %s", std::strerror(error));
        if (as_json) print_json_failure("-", error);
        return 1;
    }
    int bad = check_puzzle(path, "standard input", "-");
    std::remove(path);
    return bad;
}

// check [--json] PUZZLE...: each file's report goes out before the next file
// is read; "-" is standard input.
int check_command(int argc, char** argv) {
    as_json = argc > 0 && std::strcmp(argv[0], "--json") == 0;
    argc -= as_json, argv += as_json;
    if (argc == 0) return PIC_USAGE;
    int bad = 0;
    for (int i = 0; i < argc; i++) {
        bad |= std::strcmp(argv[i], "-") == 0 ? check_input()
                                              : check_puzzle(argv[i], argv[i], argv[i]);
        if (!output_ok(stdout, "standard output")) return PIC_FAULT;
    }
    return bad ? PIC_FAULT : PIC_OK;
}
