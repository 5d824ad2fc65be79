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

// The reader takes a line in pieces of at most this many bytes, each a row.
constexpr size_t READ_PIECE_BYTES = READ_LINE_BUFFER - 1;

// One file being checked: the puzzle as the reader read it; the bytes of each
// row as the reader took them from the file (the record sees a row's text
// only up to its first NUL byte, as the reader's buffer holds it; whatever
// follows a NUL is seen here); where the rows stand in the file: the line of
// each row and the byte at which the row begins in that line (past 0 only for
// a line too long for one read); and the problems found, in the order the
// reader meets them.
struct CheckFile {
    PicPuzzle read;
    std::string raw_row[BOARD_HEIGHT];
    int row_line[BOARD_HEIGHT];
    int row_offset[BOARD_HEIGHT];
    std::vector<Problem> problems;
    int utf8_told = 0; // the file's UTF-8 text has been reported
};

// Notes a problem, its message formatted as printf does.
static void note(CheckFile& file, int line, int column, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

static void note(CheckFile& file, int line, int column, const char* format, ...) {
    char text[320];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    file.problems.push_back({line, column, text});
}

// Reads the file again in the reader's rows, through the same DOS-text reading.
static void read_raw_rows(CheckFile& file, const char* path) {
    for (std::string& row : file.raw_row) row.clear();
    FILE* in = open_file(path, "r");
    if (!in) return;
    for (int r = 0; r < file.read.record.rows; r++) {
        int c = 0;
        while (file.raw_row[r].size() < READ_PIECE_BYTES && c != '\n' &&
               (c = read_text_char(in)) != EOF)
            file.raw_row[r] += static_cast<char>(c);
    }
    std::fclose(in);
}

// A row's length in bytes, its line end included, and whether its line ends
// in it (a line that fills a piece goes on in the next row).
static int row_length(const CheckFile& file, int r) {
    return static_cast<int>(file.raw_row[r].size());
}

static int ends_its_line(const CheckFile& file, int r) {
    const std::string& raw = file.raw_row[r];
    return raw.size() < READ_PIECE_BYTES || raw.back() == '\n';
}

// The byte at position p of row r, 0 past its end.
static unsigned char byte_at(const CheckFile& file, int r, int p) {
    return p < row_length(file, r)
               ? static_cast<unsigned char>(file.raw_row[r][static_cast<size_t>(p)])
               : 0;
}

// 1 when a square character follows position p in the row, double-byte
// characters taken whole as the reader takes them.
static int squares_after(const CheckFile& file, int r, int p) {
    while (p < row_length(file, r)) {
        unsigned char c = byte_at(file, r, p), next = byte_at(file, r, p + 1);
        if (c == SQUARE_LEAD &&
            (next == SQUARE_FLOOR || next == SQUARE_START || next == SQUARE_WALL))
            return 1;
        p += sjis_lead_byte(c) && p + 1 < row_length(file, r) ? 2 : 1;
    }
    return 0;
}

static void place_rows(CheckFile& file) {
    int line = 1, offset = 0;
    for (int r = 0; r < file.read.record.rows; r++) {
        file.row_line[r] = line;
        file.row_offset[r] = offset;
        offset += row_length(file, r);
        if (ends_its_line(file, r)) line++, offset = 0;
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

// The reader has dropped a carriage return before the line feed: a line
// ends at its line feed or at the end of the file.
static int at_line_end(const CheckFile& file, int r, int p) {
    return p >= row_length(file, r) || byte_at(file, r, p) == '\n';
}

// The column in the file of square c of row r.
static int column_of(const CheckFile& file, int r, int c) {
    return (file.row_offset[r] + 2 * c) / 2 + 1;
}

// The row where the reader stopped at a square it does not take.
static void report_refused_row(CheckFile& file, int line, int col, int end, unsigned char next) {
    if (end >= 2 * PICTURE_MAX_COLS)
        note(file, line, col, "more than %d squares in the line; the solver stops here",
             PICTURE_MAX_COLS);
    else
        note(file, line, col,
             "bytes 81 %02X are no square (floor 81 40, start 81 9F, wall 81 A1); the solver stops"
             " here",
             next);
}

// Text after the squares of a line, which the solver ignores: a comment, or a
// file in UTF-8, which is said once for the whole file.
static void note_ignored_text(CheckFile& file, int line, int col, unsigned char c,
                              unsigned char next) {
    if (is_utf8(c, next) && file.utf8_told) return;
    if (is_utf8(c, next))
        note(file, line, col,
             "UTF-8 text, which the solver does not read (trazor-pic make converts it)");
    else
        note(file, line, col, "the squares end on %s; the rest of the line is ignored",
             describe_end(c, next).c_str());
    file.utf8_told |= is_utf8(c, next);
}

// The report of one row: 1 when the solver reads it otherwise than drawn.
static int check_row(CheckFile& file, int r) {
    int end = file.read.record.row[r].end;
    int line = file.row_line[r], col = column_of(file, r, end / 2);
    unsigned char c = byte_at(file, r, end), next = byte_at(file, r, end + 1);
    if (c == SQUARE_LEAD) { // the reader stops at such a byte
        report_refused_row(file, line, col, end, next);
        return 1;
    }
    if (at_line_end(file, r, end)) return 0;
    if (squares_after(file, r, end)) {
        note(file, line, col,
             "the row ends early, on %s; the solver reads none of the squares after it",
             describe_end(c, next).c_str());
        return 1;
    }
    // The rest of a long line is reported as such.
    if (file.row_offset[r] == 0) note_ignored_text(file, line, col, c, next);
    return 0;
}

// A line too long for one read goes on as another row.
static int check_split(CheckFile& file, int r) {
    if (ends_its_line(file, r) || r + 1 >= file.read.record.rows) return 0;
    note(file, file.row_line[r], 0,
         "the line is longer than %zu bytes; the solver reads the rest of it, from byte %d on, as"
         " another row",
         READ_PIECE_BYTES, file.row_offset[r] + row_length(file, r) + 1);
    return 1;
}

static int check_starts(CheckFile& file) {
    int count = file.read.record.start_count;
    if (count == 0) {
        note(file, 0, 0, "no start square (81 9F)");
        return 1;
    }
    for (int i = 0; i < count - 1 && i < READ_MAX_STARTS; i++) {
        int r = file.read.record.start_rows[i];
        note(file, file.row_line[r], column_of(file, r, file.read.record.start_cols[i]),
             "another start square; the last one, at %d:%d, counts and this one is a wall",
             file.row_line[file.read.board.start_row],
             column_of(file, file.read.board.start_row, file.read.board.start_col));
    }
    if (count - 1 > READ_MAX_STARTS)
        note(file, 0, 0, "%d more start squares are walls", count - 1 - READ_MAX_STARTS);
    return count > 1;
}

static int is_floor(const CheckFile& file, int r, int c) {
    return !(file.read.board.cells[r * BOARD_WIDTH + c] & CELL_NOT_FLOOR);
}

// Floor in the first line or first in its line: the solver refuses the file.
static int check_frame(CheckFile& file) {
    int bad = 0;
    for (int c = 0; c < BOARD_WIDTH && !bad; c++) {
        if (!is_floor(file, 0, c)) continue;
        note(file, 1, c + 1, "a floor square in the first line; put a line of walls above");
        bad = 1;
    }
    for (int r = 0; r < file.read.record.rows; r++) {
        if (!is_floor(file, r, 0)) continue;
        note(file, file.row_line[r], 1, "a floor square first in its line; put a wall before it");
        return 1;
    }
    return bad;
}

// A square's place in the file, line:column, as the reasons name it.
static std::string file_position(const CheckFile& file, int r, int c) {
    return std::to_string(file.row_line[r]) + ":" + std::to_string(column_of(file, r, c));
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
static void count_colours(const CheckFile& file, Findings& found) {
    int start_colour = (file.read.board.start_row + file.read.board.start_col) & 1;
    found.same = found.other = 0;
    for (int r = 0; r < BOARD_HEIGHT; r++)
        for (int c = 0; c < BOARD_WIDTH; c++)
            if (is_floor(file, r, c)) ((r + c) % 2 == start_colour ? found.same : found.other)++;
}

static int colours_allow_path(const Findings& found) {
    return found.other == found.same || found.other == found.same + 1;
}

// Every place where the solver reads the file otherwise than drawn, in the
// order the reader meets them; 1 when there is one.
static int find_problems(CheckFile& file) {
    file.problems.clear();
    int bad = 0;
    for (int r = 0; r < file.read.record.rows; r++)
        bad |= check_row(file, r) | check_split(file, r);
    if (file.read.record.rows == BOARD_HEIGHT) {
        note(file, PICTURE_MAX_ROWS + 1, 0, "more than %d lines; the solver stops here",
             PICTURE_MAX_ROWS);
        bad = 1;
    }
    bad |= check_starts(file);
    if (file.read.board.floor_count == 0) note(file, 0, 0, "no floor square (81 40)");
    return bad | (file.read.board.floor_count == 0) | check_frame(file);
}

// ---- The report as text -------------------------------------------------------

static void print_summary(const CheckFile& file, const char* path) {
    std::printf("%s: %d row%s, %d column%s, %d floor square%s", path, file.read.record.rows,
                plural(file.read.record.rows), file.read.cols, plural(file.read.cols),
                file.read.board.floor_count, plural(file.read.board.floor_count));
    if (file.read.board.start_row >= 0)
        std::printf(", start at %d:%d\n", file.row_line[file.read.board.start_row],
                    column_of(file, file.read.board.start_row, file.read.board.start_col));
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
static std::string refusal(const CheckFile& file) {
    std::string message = read_refusal_text(file.read.record, "");
    message.pop_back();
    return message;
}

static void print_report(const CheckFile& file, const char* path, const Findings& found) {
    print_summary(file, path);
    for (const Problem& problem : file.problems) print_problem(path, problem);
    if (!found.refused) print_colours(path, found);
    if (found.refused)
        std::printf("%s: refused by the solver: \"%s\"\n", path, refusal(file).c_str());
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

static AnswerJson json_problems(const CheckFile& file) {
    AnswerJson out = AnswerJson::array();
    for (const Problem& problem : file.problems)
        out.push_back({{"line", json_number(problem.line)},
                       {"column", json_number(problem.column)},
                       {"message", problem.message}});
    return out;
}

// The start as [line, column] of the file, or null.
static AnswerJson json_start(const CheckFile& file) {
    if (file.read.board.start_row < 0) return nullptr;
    return AnswerJson::array(
        {file.row_line[file.read.board.start_row],
         column_of(file, file.read.board.start_row, file.read.board.start_col)});
}

// The library's reasons, the colours' among them, their words naming squares
// by their place in the file.
static std::string name_in_file(int row, int col, const void* file) {
    return file_position(*static_cast<const CheckFile*>(file), row, col);
}

// The library's reasons in words, or none for a file the solver refuses.
static std::vector<std::string> reason_texts(const CheckFile& file, int with_colours) {
    SquareNamer namer{name_in_file, &file};
    std::vector<std::string> texts;
    for (Reason& reason : no_path_reasons(file.read.board, with_colours, &namer))
        texts.push_back(std::move(reason.text));
    return texts;
}

static AnswerJson json_reasons(const CheckFile& file, const Findings& found) {
    if (found.refused) return AnswerJson::array();
    SquareNamer namer{name_in_file, &file};
    return reasons_json(no_path_reasons(file.read.board, true, &namer));
}

static void print_json(const CheckFile& file, const char* given, const Findings& found) {
    const char* verdict = found.refused ? "refused" : found.bad ? "another picture" : "as drawn";
    print_json_answer(given,
                      {{"opened", true},
                       {"ok", !found.refused && !found.bad},
                       {"verdict", verdict},
                       {"refusal", found.refused ? AnswerJson(refusal(file)) : AnswerJson()},
                       {"rows", file.read.record.rows},
                       {"cols", file.read.cols},
                       {"floor", file.read.board.floor_count},
                       {"start", json_start(file)},
                       {"problems", json_problems(file)},
                       {"colours", found.refused ? AnswerJson() : colours_json(file.read.board)},
                       {"reasons", json_reasons(file, found)}});
}

// The line of a file that could not be opened or read, with the system's reason.
static void print_json_failure(const char* file, int error) {
    print_json_answer(file, {{"opened", false}, {"ok", false}, {"error", std::strerror(error)}});
}

// ---- The command --------------------------------------------------------------

// Reports on one file, named in the report as shown (its control bytes
// escaped) or in JSON as given; 1 when the solver does not read it as drawn.
static int check_puzzle(const char* path, const char* shown_as, const char* given, bool json) {
    CheckFile file{};
    std::string shown = escape_controls(shown_as);
    const char* name = shown.c_str();
    int refused = read_puzzle_file(path, file.read);
    if (!file.read.record.opened) {
        if (json)
            print_json_failure(given,
                               file.read.record.open_error ? file.read.record.open_error : EIO);
        else
            std::printf("%s\n", open_failure(path, name).c_str());
        return 1;
    }
    read_raw_rows(file, path);
    place_rows(file);
    Findings found{refused, find_problems(file), 0, 0, {}};
    std::string bytes;
    if (refused && !file.utf8_told && picture_file_bytes(path, bytes))
        note(file, 0, 0,
             "a picture in text ('#' wall, '.' floor, 'S' start), which the solver does not "
             "read: trazor-pic make converts it");
    else if (refused && !file.utf8_told && numbered_picture_file(path))
        note(file, 0, 0,
             "a numbered picture in text (its rules after the picture), which the solver does "
             "not read: trazor-pic solve, unique and hints answer it");
    if (!refused) {
        count_colours(file, found);
        found.reasons = reason_texts(file, 0);
    }
    if (json)
        print_json(file, given, found);
    else
        print_report(file, name, found);
    return found.bad || refused;
}
// The most of standard input that "-" takes: far more than the reader takes
// of any file, 40 rows of at most 127 bytes each.
constexpr size_t INPUT_MAX_BYTES = 64 * 1024;

// Checks the puzzle on standard input, through a copy in a file, since the
// reader takes a path and the report reads the file twice. 1 when the solver
// does not read it as drawn, or (reported) when it cannot be read.
static int check_input(bool json) {
    char path[TEMPORARY_PATH_SIZE];
    int error = copy_to_temporary(stdin, INPUT_MAX_BYTES, path);
    if (!error && (error = input_error(stdin)) != 0) std::remove(path);
    if (error) {
        pic_error("can't read standard input: %s", std::strerror(error));
        if (json) print_json_failure("-", error);
        return 1;
    }
    int bad = check_puzzle(path, "standard input", "-", json);
    std::remove(path);
    return bad;
}

// check [--json] PUZZLE...: each file's report goes out before the next file
// is read; "-" is standard input.
int check_command(int argc, char** argv) {
    bool json = argc > 0 && std::strcmp(argv[0], "--json") == 0;
    argc -= json, argv += json;
    if (argc == 0) return PIC_USAGE;
    int bad = 0;
    for (int i = 0; i < argc; i++) {
        bad |= std::strcmp(argv[i], "-") == 0 ? check_input(json)
                                              : check_puzzle(argv[i], argv[i], argv[i], json);
        if (!output_ok(stdout, "standard output")) return PIC_FAULT;
    }
    return bad ? PIC_FAULT : PIC_OK;
}
