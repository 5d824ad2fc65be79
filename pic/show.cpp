// show: a path laid on a puzzle and checked square by square (and against a
// numbered puzzle's rules: no wall crossed, the numbers in turn, the end
// last), then drawn in box-drawing lines, or as SVG. The letters come from the command line or
// from the solver's output on standard input, every OK block in turn; without
// a puzzle named, each block's puzzle is the file its OK line names, so the
// output of a run over several files is drawn puzzle by puzzle. A puzzle is a
// puzzle file or a picture in text, drawn as the puzzle make writes of it.
#include "path/path.h"
#include "pic/pic.h"

#include <algorithm>
#include <cstring>
#include <vector>

constexpr const char* DIR_NAME[4] = {"right", "up", "left", "down"};

static int is_floor(const Board& board, int row, int col) {
    if (row < 0 || row >= BOARD_HEIGHT || col < 0 || col >= BOARD_WIDTH) return 0;
    return !(board.cells[row * BOARD_WIDTH + col] & CELL_NOT_FLOOR);
}

int shown_square(const Board& board, int row, int col) {
    if (row == board.start_row && col == board.start_col) return SHOWN_START;
    return is_floor(board, row, col) ? SHOWN_FLOOR : SHOWN_WALL;
}

static std::string square_name(const LaidPath& path, int row, int col) {
    if (row < 0 || col < 0 || row >= path.rows || col >= path.cols)
        return "goes outside the picture";
    const char* what =
        shown_square(*path.board, row, col) == SHOWN_START ? "the start square" : "a wall";
    return std::string("enters ") + what + " at " + square_text(row, col);
}

// How far a path being laid has come: the squares it has entered, and the
// highest number it has reached in turn (1, the start, at first).
struct LayWalk {
    uint8_t on_path[BOARD_CELLS] = {};
    int reached = 1;
};

// The fault of a step from `square` in dir that the rules refuse, after
// `from`: across a wall between squares, or onto a number before its turn.
static std::string rule_fault(const LaidPath& path, const std::string& from, int square, int d,
                              int reached) {
    int next = square + DIR_OFFSET[d];
    if (path.walls[square] >> d & 1) return from + "crosses the wall into " + square_text(next);
    int number = path.numbers[next];
    if (number == 0 || number == reached + 1) return "";
    return from + "enters number " + std::to_string(number) + " at " + square_text(next) +
           " before number " + std::to_string(reached + 1);
}

// The fault of step n in dir from the path's end, or "" when the step is good.
static std::string step_fault(const LaidPath& path, int n, char letter, const LayWalk& walk) {
    int d = letter_direction(letter);
    char text[160];
    if (d < 0) {
        std::snprintf(text, sizeof text,
                      "step %d: '%c' is no direction (d right, e up, s left, x down)", n, letter);
        return text;
    }
    int row = path.path_rows[path.length - 1], col = path.path_cols[path.length - 1];
    int next_row = row + DIR_ROW[d], next_col = col + DIR_COL[d];
    std::snprintf(text, sizeof text, "step %d (%c, %s) from ", n, letter, DIR_NAME[d]);
    std::string from = text + square_text(row, col) + " ";
    if (!is_floor(*path.board, next_row, next_col))
        return from + square_name(path, next_row, next_col);
    if (walk.on_path[next_row * BOARD_WIDTH + next_col])
        return from + "enters " + square_text(next_row, next_col) + " a second time";
    return rule_fault(path, from, row * BOARD_WIDTH + col, d, walk.reached);
}

static void add_step(LaidPath& path, int d) {
    int row = path.path_rows[path.length - 1], col = path.path_cols[path.length - 1];
    int next_row = row + DIR_ROW[d], next_col = col + DIR_COL[d];
    path.links[row * BOARD_WIDTH + col] |= static_cast<uint8_t>(1 << d);
    path.links[next_row * BOARD_WIDTH + next_col] |= static_cast<uint8_t>(1 << ((d + 2) & 3));
    path.path_rows[path.length] = static_cast<int16_t>(next_row);
    path.path_cols[path.length] = static_cast<int16_t>(next_col);
    path.length++;
}

// The fault of a path that has left floor squares out, or "".
static std::string missed_fault(const LaidPath& path, const uint8_t* on_path) {
    int missed = 0, first = -1;
    for (int i = 0; i < BOARD_CELLS; i++) {
        if (!is_floor(*path.board, i / BOARD_WIDTH, i % BOARD_WIDTH) || on_path[i]) continue;
        if (first < 0) first = i;
        missed++;
    }
    if (missed == 0) return "";
    char steps[48], left[64];
    std::snprintf(steps, sizeof steps, "the path ends after %d step%s at ", path.length - 1,
                  plural(path.length - 1));
    std::snprintf(left, sizeof left, " and leaves %d floor square%s out, the first at ", missed,
                  plural(missed));
    return steps + square_text(path.path_rows[path.length - 1], path.path_cols[path.length - 1]) +
           left + square_text(first);
}

// The fault of a path over every floor square that does not end on the
// rules' end square, or "".
static std::string end_fault(const LaidPath& path) {
    if (!path.rules || path.rules->end < 0) return "";
    int last = path.path_rows[path.length - 1] * BOARD_WIDTH + path.path_cols[path.length - 1];
    if (last == path.rules->end) return "";
    return "the path ends at " + square_text(last) + ", not on its end square " +
           square_text(path.rules->end);
}

int marked_end(const Rules& rules) {
    bool shown = !rules.numbers.empty() && rules.end == rules.numbers.back();
    return shown ? -1 : rules.end;
}

// The rules' marks on the squares: each number, and each wall on both its sides.
static void mark_rules(LaidPath& path, const Rules* rules) {
    path.rules = rules && !rules_empty(*rules) ? rules : nullptr;
    std::memset(path.numbers, 0, sizeof path.numbers);
    std::memset(path.walls, 0, sizeof path.walls);
    if (!path.rules) return;
    for (size_t k = 0; k < rules->numbers.size(); k++)
        path.numbers[rules->numbers[k]] = static_cast<uint16_t>(k + 1);
    for (auto [a, b] : rules->walls) {
        int d = b == a + 1 ? DIR_RIGHT : DIR_DOWN;
        path.walls[a] |= static_cast<uint8_t>(1 << d);
        path.walls[b] |= static_cast<uint8_t>(1 << (d ^ 2));
    }
}

void lay_no_path(const Board& board, int rows, int cols, LaidPath& path, const Rules* rules) {
    path.board = &board;
    path.rows = rows;
    path.cols = cols;
    std::memset(path.links, 0, sizeof path.links);
    path.path_rows[0] = board.start_row;
    path.path_cols[0] = board.start_col;
    path.length = 1;
    mark_rules(path, rules);
}

int lay_path(const Board& board, int rows, int cols, const std::string& letters, LaidPath& path,
             std::string& fault, const Rules* rules) {
    lay_no_path(board, rows, cols, path, rules);
    LayWalk walk;
    walk.on_path[board.start_row * BOARD_WIDTH + board.start_col] = 1;
    // Every good step enters a floor square not entered before, so the path
    // ends at a fault before it can outgrow its arrays.
    for (size_t i = 0; i < letters.size(); i++) {
        fault = step_fault(path, static_cast<int>(i + 1), letters[i], walk);
        if (!fault.empty()) return 1;
        add_step(path, letter_direction(letters[i]));
        int entered =
            path.path_rows[path.length - 1] * BOARD_WIDTH + path.path_cols[path.length - 1];
        walk.on_path[entered] = 1;
        if (path.numbers[entered]) walk.reached = path.numbers[entered];
    }
    fault = missed_fault(path, walk.on_path);
    if (fault.empty()) fault = end_fault(path);
    return !fault.empty();
}

DrawnPuzzle drawn_puzzle(const LaidPath& path) {
    DrawnPuzzle puzzle;
    puzzle.rows = path.rows;
    puzzle.cols = path.cols;
    for (int r = 0; r < puzzle.rows; r++)
        for (int c = 0; c < puzzle.cols; c++)
            puzzle.squares.push_back(static_cast<uint8_t>(shown_square(*path.board, r, c)));
    puzzle.start_row = path.board->start_row;
    puzzle.start_col = path.board->start_col;
    puzzle.path_rows.assign(path.path_rows, path.path_rows + path.length);
    puzzle.path_cols.assign(path.path_cols, path.path_cols + path.length);
    if (path.rules) puzzle.rules = *path.rules;
    return puzzle;
}

// ---- The command ----------------------------------------------------------

// The longest line of the solver's output: an OK line holds the puzzle's name
// as given (a path, at most 4096 bytes on Linux), a path a letter a square.
constexpr size_t INPUT_LINE_MAX = 8192;

// The most paths of one SVG picture. They are held until the input ends,
// when the picture's size is known; more than this makes a picture too tall
// to look through.
constexpr size_t SVG_MAX_PATHS = 1000;

// One path to draw in the SVG picture: its title (the solver's OK line, or
// the puzzle's name for letters given as an argument) and its puzzle.
struct Drawing {
    std::string title;
    DrawnPuzzle puzzle;
};

// What show is doing: the puzzle, the form of the drawing, how far the
// solver's output on standard input has been read, and the path laid last.
struct ShowRun {
    const char* path = nullptr; // the puzzle named, or null: each OK line names its own
    int svg = 0;
    long line = 0;                 // lines of standard input read
    int blocks = 0;                // OK and failed blocks met
    int bad = 0;                   // a fault has been reported
    int in_stray = 0;              // in lines that are not the solver's output
    std::string puzzle;            // the file whose puzzle was read last
    int puzzle_taken = 0;          // 1: the solver takes that puzzle
    PicPuzzle read;                // that puzzle as read
    LaidPath laid;                 // the path laid on it last
    std::vector<Drawing> drawings; // the SVG picture's paths
    bool write_failed = false;     // a failed write has been reported
};

// Whether everything written so far has gone out; a failed write is
// reported once.
static int show_output_ok(ShowRun& show) {
    if (show.write_failed) return 0;
    show.write_failed = !output_ok(stdout, "standard output");
    return !show.write_failed;
}

// What read_line found.
constexpr int LINE_READ = 0;
constexpr int LINE_NONE = 1;     // the input has ended
constexpr int LINE_TOO_LONG = 2; // reported
constexpr int LINE_FAILED = 3;   // a read error, reported

// Reads the next line of standard input, its line end (LF, CR LF) dropped.
static int read_line(ShowRun& show, std::string& line) {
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

// Lays one path, or none for a bare puzzle, and draws it at once as text,
// or keeps it for the SVG picture; a faulty path is reported and not drawn.
// 0 when the drawing cannot go on (a failed write, too many paths).
static int show_path(ShowRun& show, const std::string& header, const std::string& letters,
                     int bare) {
    std::string fault;
    const PicPuzzle& read = show.read;
    if (bare) {
        lay_no_path(read.board, read.rows, read.cols, show.laid, &read.rules);
    } else if (lay_path(read.board, read.rows, read.cols, letters, show.laid, fault, &read.rules)) {
        const char* sep = header.empty() ? "" : ": ";
        pic_error("%s: %s%s%s", show.puzzle.c_str(), header.c_str(), sep, fault.c_str());
        show.bad = 1;
        return 1;
    }
    if (!show.svg) {
        if (!header.empty()) std::printf("%s\n", header.c_str());
        draw_text(stdout, show.laid);
        return show_output_ok(show);
    }
    if (show.drawings.size() < SVG_MAX_PATHS) {
        show.drawings.push_back({header.empty() ? show.puzzle : header, drawn_puzzle(show.laid)});
        return 1;
    }
    pic_error("standard input, line %ld: more than %zu paths for one SVG picture; the rest are not"
              " drawn",
              show.line - 1, SVG_MAX_PATHS);
    show.bad = 1;
    return 0;
}

// Reads the puzzle of the file so named, a puzzle file or a picture in text
// as make reads it, unless it is the one read last; 1 when the solver takes
// it, else 0, reported (after `where`) on its first reading.
static int take_puzzle(ShowRun& show, const std::string& path, const std::string& where) {
    if (!show.puzzle.empty() && path == show.puzzle) return show.puzzle_taken;
    show.puzzle = path;
    show.puzzle_taken = !read_puzzle_or_picture(path.c_str(), show.read);
    if (show.puzzle_taken) return 1;
    if (!show.read.record.opened)
        pic_error("%s%s", where.c_str(), open_failure(path.c_str(), path.c_str()).c_str());
    else
        pic_error("%s%s: the solver refuses it (trazor-pic check %s tells why)", where.c_str(),
                  path.c_str(), path.c_str());
    return 0;
}

// Without a puzzle named, the puzzle of the block whose OK line was just
// read: the file named between its first '[' and its closing ']'. 1 when the
// solver takes it; otherwise the block is not drawn.
static int take_block_puzzle(ShowRun& show, const std::string& ok_line) {
    if (show.path) return 1;
    std::string where = "standard input, line " + std::to_string(show.line) + ": ";
    size_t open = ok_line.find('[');
    if (open == std::string::npos) {
        pic_error("%sthe OK line names no puzzle", where.c_str());
        return 0;
    }
    return take_puzzle(show, ok_line.substr(open + 1, ok_line.size() - open - 2), where);
}

static int show_failed(ShowRun& show) {
    show.bad = 1;
    if (show.svg && show.path) {
        pic_error("%s: the solver found no path", show.path);
        return 1;
    }
    if (show.svg) {
        pic_error("standard input, line %ld: the solver found no path", show.line);
        return 1;
    }
    std::printf("failed: the solver found no path\n");
    return show_output_ok(show);
}

// A line that is none of the solver's output: the first of a run of them is
// reported, and the blocks after them are drawn.
static void note_stray_line(ShowRun& show, const std::string& line) {
    show.bad = 1;
    if (!show.in_stray)
        pic_error("standard input, line %ld: not the solver's output: %.60s", show.line,
                  line.c_str());
    show.in_stray = 1;
}

// Draws each block of the solver's output as it arrives; 0 when the drawing
// stopped early.
static int show_input(ShowRun& show) {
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
        int taken = take_block_puzzle(show, line);
        read = read_line(show, letters);
        if (read == LINE_NONE) note_stray_line(show, line);
        if (read != LINE_READ) break;
        if (!taken) {
            show.bad = 1;
            continue;
        }
        if (!show_path(show, line, letters, 0)) return 0;
    }
    if (read == LINE_TOO_LONG || read == LINE_FAILED) show.bad = 1;
    return read == LINE_NONE;
}

// The picture's title: the puzzle named, or the names of the puzzles drawn,
// each once, in their order.
static std::string svg_title(const ShowRun& show) {
    if (show.path) return show.path;
    std::vector<std::string> names;
    for (const Drawing& drawing : show.drawings) {
        std::string name = drawing.title.substr(drawing.title.find('[') + 1);
        name.pop_back();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::string title;
    for (const std::string& name : names) title += (title.empty() ? "" : ", ") + name;
    return title;
}

// The drawings one below the other, each under its title when there are
// several; the picture as wide as the widest.
static void draw_svg(const ShowRun& show) {
    if (show.drawings.empty()) return;
    int several = show.drawings.size() > 1;
    int64_t width = 0, height = -SVG_GAP_PX;
    for (const Drawing& drawing : show.drawings) {
        const char* label = several ? drawing.title.c_str() : nullptr;
        width = std::max(width, svg_width(drawing.puzzle, label));
        height += svg_height(drawing.puzzle, label) + SVG_GAP_PX;
    }
    svg_open(stdout, svg_title(show).c_str(), width, height);
    int64_t top = 0;
    for (const Drawing& drawing : show.drawings) {
        const char* label = several ? drawing.title.c_str() : nullptr;
        svg_draw_puzzle(stdout, drawing.puzzle, drawing.title.c_str(), label, top);
        top += svg_height(drawing.puzzle, label) + SVG_GAP_PX;
    }
    svg_end(stdout);
}

// show [--svg] [PUZZLE [LETTERS]]: LETTERS given empty draw the bare puzzle.
int show_command(int argc, char** argv) {
    int svg = argc > 0 && std::strcmp(argv[0], "--svg") == 0;
    argc -= svg, argv += svg;
    if (argc > 2) return PIC_USAGE;
    ShowRun show;
    show.path = argc > 0 ? argv[0] : nullptr;
    show.svg = svg;
    if (show.path && !take_puzzle(show, show.path, "")) return PIC_FAULT;
    int drawing = argc == 2 ? show_path(show, "", argv[1], argv[1][0] == '\0') : show_input(show);
    if (argc < 2 && drawing && show.blocks == 0 && !show.bad) {
        pic_error("no path on standard input");
        show.bad = 1;
    }
    if (!show.write_failed) draw_svg(show);
    if (!show_output_ok(show)) return PIC_FAULT;
    return show.bad ? PIC_FAULT : PIC_OK;
}
