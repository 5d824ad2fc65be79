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

constexpr int ROW_STEP[4] = {0, -1, 0, 1};
constexpr int COL_STEP[4] = {1, 0, -1, 0};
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
    int next_row = row + ROW_STEP[d], next_col = col + COL_STEP[d];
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
    int next_row = row + ROW_STEP[d], next_col = col + COL_STEP[d];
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

// One path to draw: the solver's OK line ("" for letters given as an
// argument) and its letters; a "failed" of the solver has no letters.
struct Drawing {
    std::string header;
    std::string letters;
    int failed;
};

static std::vector<std::string> input_lines() {
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, n);
    std::vector<std::string> lines;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back(text.substr(begin, end - begin));
        if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
        begin = end + 1;
    }
    return lines;
}

static int is_ok_line(const std::string& line) {
    return (line.rfind("OK[", 0) == 0 || line.rfind("OK(", 0) == 0) && line.back() == ']';
}

// The drawings of the solver's output; 1 (reported) at a line that is none of it.
static int read_solver_output(std::vector<Drawing>& drawings) {
    std::vector<std::string> lines = input_lines();
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].empty()) continue;
        if (lines[i] == "failed") {
            drawings.push_back({"", "", 1});
        } else if (is_ok_line(lines[i]) && i + 1 < lines.size()) {
            drawings.push_back({lines[i], lines[i + 1], 0});
            i++;
        } else {
            pic_error("standard input, line %zu: not the solver's output: %.60s", i + 1,
                      lines[i].c_str());
            return 1;
        }
    }
    if (!drawings.empty()) return 0;
    pic_error("no path on standard input");
    return 1;
}

// Every path checked before anything is drawn; 1 (reported) at the first fault.
static int check_paths(const char* path, const std::vector<Drawing>& drawings) {
    for (const Drawing& drawing : drawings) {
        std::string fault;
        if (drawing.failed || !lay_path(drawing.letters, fault)) continue;
        const char* sep = drawing.header.empty() ? "" : ": ";
        pic_error("%s: %s%s%s", path, drawing.header.c_str(), sep, fault.c_str());
        return 1;
    }
    return 0;
}

static void draw_all(const char* path, const std::vector<Drawing>& drawings, int svg) {
    int paths = 0;
    for (const Drawing& drawing : drawings) paths += !drawing.failed;
    if (svg && paths) svg_begin(stdout, path, paths);
    int index = 0;
    for (const Drawing& drawing : drawings) {
        std::string fault;
        if (drawing.failed) {
            if (svg)
                pic_error("%s: the solver found no path", path);
            else
                std::printf("failed: the solver found no path\n");
            continue;
        }
        lay_path(drawing.letters, fault);
        if (svg) {
            svg_draw(stdout, drawing.header.empty() ? path : drawing.header.c_str(), index++);
            continue;
        }
        if (!drawing.header.empty()) std::printf("%s\n", drawing.header.c_str());
        draw_text(stdout);
    }
    if (svg && paths) svg_end(stdout);
}

int show_command(int argc, char** argv) {
    int svg = argc > 0 && std::strcmp(argv[0], "--svg") == 0;
    argc -= svg, argv += svg;
    if (argc < 1 || argc > 2) return PIC_USAGE;
    const char* path = argv[0];
    read_quiet = 1;
    if (read_puzzle(path)) {
        if (!read_record.opened)
            pic_error("can't open %s", path);
        else
            pic_error("%s: the solver refuses it (trazor-pic check %s tells why)", path, path);
        return PIC_FAULT;
    }
    std::vector<Drawing> drawings;
    if (argc == 2)
        drawings.push_back({"", argv[1], 0});
    else if (read_solver_output(drawings))
        return PIC_FAULT;
    if (check_paths(path, drawings)) return PIC_FAULT;
    draw_all(path, drawings, svg);
    for (const Drawing& drawing : drawings)
        if (drawing.failed) return PIC_FAULT;
    return PIC_OK;
}
