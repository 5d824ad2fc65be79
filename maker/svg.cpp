// Drawings of puzzles as SVG, as trazor-pic show --svg and hints --svg write
// them and the studio saves them: a square of SQUARE_PX a square, walls dark,
// floor light, the start marked with a dot and the far end with a ring, the
// path one polyline through the centres of its squares, all on a white
// ground. A numbered puzzle adds its marks (none on a plain puzzle's
// drawing): each wall between two squares a thick black line on the side
// they share, an end that the last number does not show a square ring, and
// the numbers over the path, 1 in white on the start's dot, the others in
// black on white discs. Several drawings stack one below the other, each under a label that
// names it; a label is never cut: it is given the length it takes, and the
// picture is widened to hold the longest. Sizes are 64-bit, so no count of
// paths overflows them.
#include "maker/maker.h"
#include "path/path.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr int SQUARE_PX = 20;
constexpr int LABEL_PX = SQUARE_PX;
// A numbered puzzle's marks: the width of a wall between squares, the radius
// of the disc a number stands on.
constexpr int WALL_BETWEEN_PX = 4;
constexpr int NUMBER_DISC_PX = 8;

// A label's characters are laid out LABEL_CHAR_PX apart (the text is
// stretched or squeezed to that length, whatever the font), from LABEL_X on,
// with as much room after the longest as before it.
constexpr int LABEL_CHAR_PX = 8;
constexpr int LABEL_X = 2;

// printf into a string.
template <typename... Values> void append(std::string& out, const char* format, Values... values) {
    int size = std::snprintf(nullptr, 0, format, values...);
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, values...);
    text.pop_back();
    out += text;
}

// Text for an XML attribute or element: markup characters escaped, and any
// byte outside printable ASCII a '?', so that a file name in another encoding
// still makes a well-formed document.
std::string xml_text(const char* text) {
    std::string out;
    for (const char* p = text; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return out;
}

// The length a label is laid out in: every character that xml_text writes
// is one, a byte outside printable ASCII a '?'.
int64_t label_length(const char* label) {
    return static_cast<int64_t>(std::strlen(label)) * LABEL_CHAR_PX;
}

// The band above a drawing that holds its label: none without one.
int label_band(const char* label) {
    return label ? LABEL_PX : 0;
}

void draw_square(std::string& out, const DrawnPuzzle& puzzle, int row, int col) {
    static constexpr const char* CLASS[3] = {"wall", "floor", "start"};
    static constexpr const char* FILL[3] = {"#333333", "#ffffff", "#ffffff"};
    int shown = puzzle.squares[static_cast<size_t>(row * puzzle.cols + col)];
    append(out,
           "<rect class=\"%s\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" "
           "stroke=\"#cccccc\" stroke-width=\"1\"/>\n",
           CLASS[shown], col * SQUARE_PX, row * SQUARE_PX, SQUARE_PX, SQUARE_PX, FILL[shown]);
}

int centre(int index) {
    return index * SQUARE_PX + SQUARE_PX / 2;
}

// A drawing's group with its title and label, and the squares; top is where
// its label's band begins.
void begin_drawing(std::string& out, const DrawnPuzzle& puzzle, const char* title,
                   const char* label, int64_t top) {
    append(out,
           "<g class=\"solution\" transform=\"translate(0,%" PRId64 ")\">\n<title>%s</title>\n",
           top + label_band(label), xml_text(title).c_str());
    if (label)
        append(out,
               "<text class=\"label\" x=\"%d\" y=\"-5\" font-family=\"sans-serif\" "
               "font-size=\"14\" fill=\"#000000\" textLength=\"%" PRId64
               "\" lengthAdjust=\"spacingAndGlyphs\">%s</text>\n",
               LABEL_X, label_length(label), xml_text(label).c_str());
    for (int r = 0; r < puzzle.rows; r++)
        for (int c = 0; c < puzzle.cols; c++) draw_square(out, puzzle, r, c);
}

void draw_start(std::string& out, const DrawnPuzzle& puzzle) {
    append(out, "<circle class=\"start\" cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#cc0000\"/>\n",
           centre(puzzle.start_col), centre(puzzle.start_row), SQUARE_PX / 3);
}

// ---- A numbered puzzle's marks -----------------------------------------------------

// Each wall between two squares: a thick line along the side they share.
void draw_walls_between(std::string& out, const Rules& rules) {
    for (auto [a, b] : rules.walls) {
        int row = b / BOARD_WIDTH, col = b % BOARD_WIDTH;
        bool beside = b == a + 1;
        int x = col * SQUARE_PX, y = row * SQUARE_PX;
        append(out,
               "<line class=\"wall-between\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" "
               "stroke=\"#000000\" stroke-width=\"%d\" stroke-linecap=\"square\"/>\n",
               x, y, beside ? x : x + SQUARE_PX, beside ? y + SQUARE_PX : y, WALL_BETWEEN_PX);
    }
}

// The end when the last number does not show it: a square ring inside its
// square.
void draw_end_square(std::string& out, const Rules& rules) {
    bool shown = !rules.numbers.empty() && rules.end == rules.numbers.back();
    if (rules.end < 0 || shown) return;
    int inset = SQUARE_PX / 5;
    append(out,
           "<rect class=\"end-square\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
           "fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"/>\n",
           rules.end % BOARD_WIDTH * SQUARE_PX + inset, rules.end / BOARD_WIDTH * SQUARE_PX + inset,
           SQUARE_PX - 2 * inset, SQUARE_PX - 2 * inset);
}

// The font size of a number of so many digits, so that it fits its disc.
int number_font(size_t digits) {
    return digits <= 2 ? 11 : digits == 3 ? 8 : 6;
}

// Each number over the path: 1 in white on the start's dot, the others in
// black on a white disc.
void draw_numbers(std::string& out, const Rules& rules) {
    for (size_t k = 0; k < rules.numbers.size(); k++) {
        int x = centre(rules.numbers[k] % BOARD_WIDTH), y = centre(rules.numbers[k] / BOARD_WIDTH);
        std::string text = std::to_string(k + 1);
        if (k > 0)
            append(out,
                   "<circle class=\"number\" cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#ffffff\" "
                   "stroke=\"#000000\" stroke-width=\"1\"/>\n",
                   x, y, NUMBER_DISC_PX);
        int size = number_font(text.size());
        append(out,
               "<text class=\"number\" x=\"%d\" y=\"%d\" font-family=\"sans-serif\" "
               "font-size=\"%d\" font-weight=\"bold\" text-anchor=\"middle\" "
               "fill=\"%s\">%s</text>\n",
               x, y + size * 7 / 20, size, k ? "#000000" : "#ffffff", text.c_str());
    }
}

} // namespace

int64_t svg_width(const DrawnPuzzle& puzzle, const char* label) {
    int64_t width = int64_t{puzzle.cols} * SQUARE_PX;
    return label ? std::max(width, 2 * LABEL_X + label_length(label)) : width;
}

int64_t svg_height(const DrawnPuzzle& puzzle, const char* label) {
    return label_band(label) + int64_t{puzzle.rows} * SQUARE_PX;
}

std::string svg_opening(const char* title, int64_t width, int64_t height) {
    std::string out;
    append(out,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%" PRId64 "\" height=\"%" PRId64
           "\" viewBox=\"0 0 %" PRId64 " %" PRId64 "\">\n<title>%s</title>\n"
           "<rect class=\"background\" x=\"0\" y=\"0\" width=\"%" PRId64 "\" height=\"%" PRId64
           "\" fill=\"#ffffff\"/>\n",
           width, height, width, height, xml_text(title).c_str(), width, height);
    return out;
}

// A bare puzzle (its path the start alone) gets the start's dot only.
std::string svg_drawing(const DrawnPuzzle& puzzle, const char* title, const char* label,
                        int64_t top) {
    std::string out;
    begin_drawing(out, puzzle, title, label, top);
    size_t length = puzzle.path_rows.size();
    if (length > 1) {
        out += "<polyline class=\"path\" fill=\"none\" stroke=\"#cc0000\" "
               "stroke-width=\"6\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
               "points=\"";
        for (size_t i = 0; i < length; i++)
            append(out, "%s%d,%d", i ? " " : "", centre(puzzle.path_cols[i]),
                   centre(puzzle.path_rows[i]));
        out += "\"/>\n";
    }
    draw_start(out, puzzle);
    draw_walls_between(out, puzzle.rules);
    if (length > 1)
        append(out,
               "<circle class=\"end\" cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#ffffff\" "
               "stroke=\"#cc0000\" stroke-width=\"3\"/>\n",
               centre(puzzle.path_cols[length - 1]), centre(puzzle.path_rows[length - 1]),
               SQUARE_PX / 4);
    draw_end_square(out, puzzle.rules);
    draw_numbers(out, puzzle.rules);
    out += "</g>\n";
    return out;
}

std::string svg_links_drawing(const DrawnPuzzle& puzzle, const uint8_t* links, const char* title,
                              int64_t top) {
    std::string out;
    begin_drawing(out, puzzle, title, nullptr, top);
    for (int square = 0; square < BOARD_CELLS; square++)
        for (int dir : {DIR_RIGHT, DIR_DOWN}) {
            if (!(links[square] >> dir & 1)) continue;
            int row = square / BOARD_WIDTH, col = square % BOARD_WIDTH;
            append(out,
                   "<line class=\"step\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" "
                   "stroke=\"#cc0000\" stroke-width=\"6\" stroke-linecap=\"round\"/>\n",
                   centre(col), centre(row), centre(col + DIR_COL[dir]),
                   centre(row + DIR_ROW[dir]));
        }
    draw_start(out, puzzle);
    draw_walls_between(out, puzzle.rules);
    draw_end_square(out, puzzle.rules);
    draw_numbers(out, puzzle.rules);
    out += "</g>\n";
    return out;
}

std::string svg_closing() {
    return "</svg>\n";
}

std::string puzzle_svg(const DrawnPuzzle& puzzle, const char* title) {
    return svg_opening(title, svg_width(puzzle, nullptr), svg_height(puzzle, nullptr)) +
           svg_drawing(puzzle, title, nullptr, 0) + svg_closing();
}

namespace {

int shown_square(const Board& board, int row, int col) {
    int index = row * BOARD_WIDTH + col;
    if (index == start_index(board)) return SHOWN_START;
    return board.cells[index] & CELL_NOT_FLOOR ? SHOWN_WALL : SHOWN_FLOOR;
}

// The fault of step n, which enters (row, col), or "" when it is good.
std::string step_fault(const Board& board, const DrawnPuzzle& drawn,
                       const std::vector<bool>& entered, size_t n, int row, int col) {
    char text[96];
    const char* what = nullptr;
    if (row < 0 || col < 0 || row >= drawn.rows || col >= drawn.cols)
        what = "goes outside the picture";
    else if (shown_square(board, row, col) != SHOWN_FLOOR)
        what = "enters a wall or the start";
    else if (entered[static_cast<size_t>(row * BOARD_WIDTH + col)])
        what = "enters a square a second time";
    if (!what) return "";
    std::snprintf(text, sizeof text, "step %zu %s at ", n, what);
    return text + square_text(row, col);
}

} // namespace

bool draw_puzzle(const Board& board, int rows, int cols, const std::string& letters,
                 DrawnPuzzle& drawn, std::string& fault) {
    drawn = DrawnPuzzle{};
    drawn.rows = std::clamp(rows, 0, PICTURE_MAX_ROWS);
    drawn.cols = std::clamp(cols, 0, PICTURE_MAX_COLS);
    for (int r = 0; r < drawn.rows; r++)
        for (int c = 0; c < drawn.cols; c++)
            drawn.squares.push_back(static_cast<uint8_t>(shown_square(board, r, c)));
    drawn.start_row = board.start_row, drawn.start_col = board.start_col;
    drawn.path_rows.push_back(board.start_row), drawn.path_cols.push_back(board.start_col);
    if (letters.empty()) return true;
    std::vector<bool> entered(BOARD_CELLS, false);
    int row = board.start_row, col = board.start_col;
    for (size_t i = 0; i < letters.size(); i++) {
        int dir = letter_direction(letters[i]);
        if (dir < 0) {
            fault = "step " + std::to_string(i + 1) + " is no letter of d, e, s, x";
            return false;
        }
        row += DIR_ROW[dir], col += DIR_COL[dir];
        fault = step_fault(board, drawn, entered, i + 1, row, col);
        if (!fault.empty()) return false;
        entered[static_cast<size_t>(row * BOARD_WIDTH + col)] = true;
        drawn.path_rows.push_back(static_cast<int16_t>(row));
        drawn.path_cols.push_back(static_cast<int16_t>(col));
    }
    if (letters.size() == static_cast<size_t>(board.floor_count)) return true;
    fault = "the path ends after " + std::to_string(letters.size()) + " of the " +
            std::to_string(board.floor_count) + " steps that enter every floor square";
    return false;
}
