// show: a path laid on a puzzle and checked square by square, then drawn in
// box-drawing lines, or as SVG. The letters come from the command line or
// from the solver's output on standard input, every OK block in turn.
#include "pic/pic.h"

#include <cstring>
#include <vector>

int16_t path_rows[MOVES_SIZE + 1];
int16_t path_cols[MOVES_SIZE + 1];
int path_length;
uint8_t path_links[BOARD_CELLS];

constexpr const char* DIR_NAME[4] = {"right", "up", "left", "down"};

int picture_rows() {
    int rows = 0;
    for (int r = 0; r < read_record.rows; r++)
        if (read_record.row[r].end > 0) rows = r + 1;
    return rows;
}

int picture_cols() {
    int cols = 0;
    for (int r = 0; r < read_record.rows; r++) cols = std::max(cols, read_record.row[r].end / 2);
    return std::min(cols, PICTURE_MAX_COLS);
}

static int is_floor(int row, int col) {
    if (row < 0 || row >= BOARD_HEIGHT || col < 0 || col >= BOARD_WIDTH) return 0;
    return !(cells[row * BOARD_WIDTH + col] & CELL_NOT_FLOOR);
}

int shown_square(int row, int col) {
    if (row == start_row && col == start_col) return SHOWN_START;
    return is_floor(row, col) ? SHOWN_FLOOR : SHOWN_WALL;
}

static std::string square_name(int row, int col) {
    if (row < 0 || col < 0 || row >= picture_rows() || col >= picture_cols())
        return "goes outside the picture";
    const char* what = shown_square(row, col) == SHOWN_START ? "the start square" : "a wall";
    char text[64];
    std::snprintf(text, sizeof text, "enters %s at %d:%d", what, row + 1, col + 1);
    return text;
}

static int direction_of(char letter) {
    for (int d = 0; d < 4; d++)
        if (DIR_LETTER[d] == letter) return d;
    return -1;
}

// The fault of step n in dir from the path's end, or "" when the step is good.
static std::string step_fault(int n, char letter, const uint8_t* on_path) {
    int d = direction_of(letter);
    char text[160];
    if (d < 0) {
        std::snprintf(text, sizeof text,
                      "step %d: '%c' is no direction (d right, e up, s left, x down)", n, letter);
        return text;
    }
    int row = path_rows[path_length - 1], col = path_cols[path_length - 1];
    int next_row = row + DIR_ROW[d], next_col = col + DIR_COL[d];
    std::snprintf(text, sizeof text, "step %d (%c, %s) from %d:%d ", n, letter, DIR_NAME[d],
                  row + 1, col + 1);
    if (!is_floor(next_row, next_col)) return text + square_name(next_row, next_col);
    if (!on_path[next_row * BOARD_WIDTH + next_col]) return "";
    std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text),
                  "enters %d:%d a second time", next_row + 1, next_col + 1);
    return text;
}

static void add_step(int d) {
    int row = path_rows[path_length - 1], col = path_cols[path_length - 1];
    int next_row = row + DIR_ROW[d], next_col = col + DIR_COL[d];
    path_links[row * BOARD_WIDTH + col] |= static_cast<uint8_t>(1 << d);
    path_links[next_row * BOARD_WIDTH + next_col] |= static_cast<uint8_t>(1 << ((d + 2) & 3));
    path_rows[path_length] = static_cast<int16_t>(next_row);
    path_cols[path_length] = static_cast<int16_t>(next_col);
    path_length++;
}

// The fault of a path that has left floor squares out, or "".
static std::string missed_fault(const uint8_t* on_path) {
    int missed = 0, first = -1;
    for (int i = 0; i < BOARD_CELLS; i++) {
        if (!is_floor(i / BOARD_WIDTH, i % BOARD_WIDTH) || on_path[i]) continue;
        if (first < 0) first = i;
        missed++;
    }
    if (missed == 0) return "";
    char text[160];
    std::snprintf(text, sizeof text,
                  "the path ends after %d step%s at %d:%d and leaves %d floor square%s out, the"
                  " first at %d:%d",
                  path_length - 1, plural(path_length - 1), path_rows[path_length - 1] + 1,
                  path_cols[path_length - 1] + 1, missed, plural(missed), first / BOARD_WIDTH + 1,
                  first % BOARD_WIDTH + 1);
    return text;
}

int lay_path(const std::string& letters, std::string& fault) {
    static uint8_t on_path[BOARD_CELLS];
    std::memset(on_path, 0, sizeof on_path);
    std::memset(path_links, 0, sizeof path_links);
    path_rows[0] = start_row;
    path_cols[0] = start_col;
    path_length = 1;
    on_path[start_row * BOARD_WIDTH + start_col] = 1;
    // Every good step enters a floor square not entered before, so the path
    // ends at a fault before it can outgrow its arrays.
    for (size_t i = 0; i < letters.size(); i++) {
        fault = step_fault(static_cast<int>(i + 1), letters[i], on_path);
        if (!fault.empty()) return 1;
        add_step(direction_of(letters[i]));
        on_path[path_rows[path_length - 1] * BOARD_WIDTH + path_cols[path_length - 1]] = 1;
    }
    fault = missed_fault(on_path);
    return !fault.empty();
}

// The glyph of the left half of a path square by its links (right 1, up 2,
// left 4, down 8); the right half is a line when the path goes right.
constexpr const char* LINK_GLYPH[16] = {" ", "╶", "╵", "└", "╴", "─", "┘", "┴",
                                        "╷", "┌", "│", "├", "┐", "┬", "┤", "┼"};

void draw_text(FILE* out) {
    for (int r = 0; r < picture_rows(); r++) {
        std::string line;
        for (int c = 0; c < picture_cols(); c++) {
            uint8_t links = path_links[r * BOARD_WIDTH + c];
            int shown = shown_square(r, c);
            if (shown == SHOWN_WALL) {
                line += "██";
                continue;
            }
            line += shown == SHOWN_START ? "◆" : LINK_GLYPH[links];
            line += links & (1 << DIR_RIGHT) ? "─" : " ";
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
}

// ---- The command ----------------------------------------------------------

// The longest line of the solver's output: an OK line holds the puzzle's name
// as given (a path, at most 4096 bytes on Linux), a path a letter a square.
constexpr size_t INPUT_LINE_MAX = 8192;

// The most paths of one SVG picture. They are held until the input ends,
// when the picture's size is known; more than this makes a picture too tall
// to look through.
constexpr size_t SVG_MAX_PATHS = 1000;

// One path to draw in the SVG picture: the solver's OK line ("" for letters
// given as an argument) and its letters.
struct Drawing {
    std::string header;
    std::string letters;
};

// What show is doing: the puzzle, the form of the drawing, and how far the
// solver's output on standard input has been read.
struct Show {
    const char* path;
    int svg;
    long line;                     // lines of standard input read
    int blocks;                    // OK and failed blocks met
    int bad;                       // a fault has been reported
    int in_stray;                  // in lines that are not the solver's output
    std::vector<Drawing> drawings; // the SVG picture's paths
};

// What read_line found.
constexpr int LINE_READ = 0;
constexpr int LINE_NONE = 1;     // the input has ended
constexpr int LINE_TOO_LONG = 2; // reported
constexpr int LINE_FAILED = 3;   // a read error, reported

// Reads the next line of standard input, its line end (LF, CR LF) dropped.
static int read_line(Show& show, std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(stdin)) != EOF && c != '\n') {
        if (line.size() < INPUT_LINE_MAX) {
            line += static_cast<char>(c);
            continue;
        }
        pic_error("standard input, line %ld: longer than %zu bytes, too large for the solver's"
                  " output",
                  show.line + 1, INPUT_LINE_MAX);
        return LINE_TOO_LONG;
    }
    if (int error = input_error(stdin)) {
        pic_error("can't read standard input: %s", std::strerror(error));
        return LINE_FAILED;
    }
    if (c == EOF && line.empty()) return LINE_NONE;
    show.line++;
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    return LINE_READ;
}

static int is_ok_line(const std::string& line) {
    return (line.rfind("OK[", 0) == 0 || line.rfind("OK(", 0) == 0) && line.back() == ']';
}

// Lays one path and draws it at once as text, or keeps it for the SVG
// picture; a faulty path is reported and not drawn. 0 when the drawing
// cannot go on (a failed write, too many paths).
static int show_path(Show& show, const std::string& header, const std::string& letters) {
    std::string fault;
    if (lay_path(letters, fault)) {
        const char* sep = header.empty() ? "" : ": ";
        pic_error("%s: %s%s%s", show.path, header.c_str(), sep, fault.c_str());
        show.bad = 1;
        return 1;
    }
    if (!show.svg) {
        if (!header.empty()) std::printf("%s\n", header.c_str());
        draw_text(stdout);
        return output_ok(stdout, "standard output");
    }
    if (show.drawings.size() < SVG_MAX_PATHS) {
        show.drawings.push_back({header, letters});
        return 1;
    }
    pic_error("standard input, line %ld: more than %zu paths for one SVG picture; the rest are not"
              " drawn",
              show.line - 1, SVG_MAX_PATHS);
    show.bad = 1;
    return 0;
}

static int show_failed(Show& show) {
    show.bad = 1;
    if (show.svg) {
        pic_error("%s: the solver found no path", show.path);
        return 1;
    }
    std::printf("failed: the solver found no path\n");
    return output_ok(stdout, "standard output");
}

// A line that is none of the solver's output: the first of a run of them is
// reported, and the blocks after them are drawn.
static void note_stray_line(Show& show, const std::string& line) {
    show.bad = 1;
    if (!show.in_stray)
        pic_error("standard input, line %ld: not the solver's output: %.60s", show.line,
                  line.c_str());
    show.in_stray = 1;
}

// Draws each block of the solver's output as it arrives; 0 when the drawing
// stopped early.
static int show_input(Show& show) {
    std::string line, letters;
    int read;
    while ((read = read_line(show, line)) == LINE_READ) {
        if (line.empty()) continue;
        int is_block = line == "failed" || is_ok_line(line);
        if (!is_block) {
            note_stray_line(show, line);
            continue;
        }
        show.in_stray = 0;
        show.blocks++;
        if (line == "failed") {
            if (!show_failed(show)) return 0;
            continue;
        }
        read = read_line(show, letters);
        if (read == LINE_NONE) note_stray_line(show, line);
        if (read != LINE_READ) break;
        if (!show_path(show, line, letters)) return 0;
    }
    if (read == LINE_TOO_LONG || read == LINE_FAILED) show.bad = 1;
    return read == LINE_NONE;
}

static const char* drawing_title(const Show& show, const Drawing& drawing) {
    return drawing.header.empty() ? show.path : drawing.header.c_str();
}

static void draw_svg(const Show& show) {
    if (show.drawings.empty()) return;
    const char* longest = "";
    for (const Drawing& drawing : show.drawings)
        if (std::strlen(drawing_title(show, drawing)) > std::strlen(longest))
            longest = drawing_title(show, drawing);
    svg_begin_labels(stdout, show.path, static_cast<int>(show.drawings.size()), longest);
    int index = 0;
    for (const Drawing& drawing : show.drawings) {
        std::string fault;
        lay_path(drawing.letters, fault);
        svg_draw(stdout, drawing_title(show, drawing), index++);
    }
    svg_end(stdout);
}

int show_command(int argc, char** argv) {
    int svg = argc > 0 && std::strcmp(argv[0], "--svg") == 0;
    argc -= svg, argv += svg;
    if (argc < 1 || argc > 2) return PIC_USAGE;
    Show show{argv[0], svg, 0, 0, 0, 0, {}};
    read_quiet = 1;
    if (read_puzzle(show.path)) {
        if (!read_record.opened)
            pic_error("%s", open_failure(show.path, show.path).c_str());
        else
            pic_error("%s: the solver refuses it (trazor-pic check %s tells why)", show.path,
                      show.path);
        return PIC_FAULT;
    }
    int drawing = argc == 2 ? show_path(show, "", argv[1]) : show_input(show);
    if (argc == 1 && drawing && show.blocks == 0 && !show.bad) {
        pic_error("no path on standard input");
        show.bad = 1;
    }
    draw_svg(show);
    if (!output_ok(stdout, "standard output")) return PIC_FAULT;
    return show.bad ? PIC_FAULT : PIC_OK;
}
