// The SVG picture of show --svg: a square of SQUARE_PX a square, walls dark,
// floor light, the start marked with a dot and the far end with a ring, the
// path one polyline through the centres of its squares, all on a white
// ground. Several paths, of one puzzle or of several, stack one below the
// other, each under a label that names it; a label is never cut: it is given
// the length it takes, and the picture is widened to hold the longest. Sizes
// are 64-bit, so no count of paths overflows them.
#include "pic/pic.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

constexpr int SQUARE_PX = 20;
constexpr int LABEL_PX = SQUARE_PX;

// A label's characters are laid out LABEL_CHAR_PX apart (the text is
// stretched or squeezed to that length, whatever the font), from LABEL_X on,
// with as much room after the longest as before it.
constexpr int LABEL_CHAR_PX = 8;
constexpr int LABEL_X = 2;

// Text for an XML attribute or element: markup characters escaped, and any
// byte outside printable ASCII a '?', so that a file name in another encoding
// still makes a well-formed document.
static std::string xml_text(const char* text) {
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
static int64_t label_length(const char* label) {
    return static_cast<int64_t>(std::strlen(label)) * LABEL_CHAR_PX;
}

// The band above a drawing that holds its label: none without one.
static int label_band(const char* label) {
    return label ? LABEL_PX : 0;
}

int64_t svg_width(const DrawnPuzzle& puzzle, const char* label) {
    int64_t width = int64_t{puzzle.cols} * SQUARE_PX;
    return label ? std::max(width, 2 * LABEL_X + label_length(label)) : width;
}

int64_t svg_height(const DrawnPuzzle& puzzle, const char* label) {
    return label_band(label) + int64_t{puzzle.rows} * SQUARE_PX;
}

void svg_open(FILE* out, const char* title, int64_t width, int64_t height) {
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%" PRId64 "\" height=\"%" PRId64
                 "\" viewBox=\"0 0 %" PRId64 " %" PRId64 "\">\n<title>%s</title>\n"
                 "<rect class=\"background\" x=\"0\" y=\"0\" width=\"%" PRId64
                 "\" height=\"%" PRId64 "\" fill=\"#ffffff\"/>\n",
                 width, height, width, height, xml_text(title).c_str(), width, height);
}

// The drawings of hints: the puzzle read last, without labels.
void svg_begin(FILE* out, const char* title, int drawings) {
    DrawnPuzzle puzzle = drawn_puzzle();
    int64_t height = svg_height(puzzle, nullptr);
    svg_open(out, title, svg_width(puzzle, nullptr),
             drawings * height + (drawings - 1) * int64_t{SVG_GAP_PX});
}

static void draw_square(FILE* out, const DrawnPuzzle& puzzle, int row, int col) {
    static constexpr const char* CLASS[3] = {"wall", "floor", "start"};
    static constexpr const char* FILL[3] = {"#333333", "#ffffff", "#ffffff"};
    int shown = puzzle.squares[static_cast<size_t>(row * puzzle.cols + col)];
    std::fprintf(out,
                 "<rect class=\"%s\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" "
                 "stroke=\"#cccccc\" stroke-width=\"1\"/>\n",
                 CLASS[shown], col * SQUARE_PX, row * SQUARE_PX, SQUARE_PX, SQUARE_PX, FILL[shown]);
}

static int centre(int index) {
    return index * SQUARE_PX + SQUARE_PX / 2;
}

// A drawing's group with its title and label, and the squares; top is where
// its label's band begins.
static void begin_drawing(FILE* out, const DrawnPuzzle& puzzle, const char* title,
                          const char* label, int64_t top) {
    std::fprintf(
        out, "<g class=\"solution\" transform=\"translate(0,%" PRId64 ")\">\n<title>%s</title>\n",
        top + label_band(label), xml_text(title).c_str());
    if (label)
        std::fprintf(out,
                     "<text class=\"label\" x=\"%d\" y=\"-5\" font-family=\"sans-serif\" "
                     "font-size=\"14\" fill=\"#000000\" textLength=\"%" PRId64
                     "\" lengthAdjust=\"spacingAndGlyphs\">%s</text>\n",
                     LABEL_X, label_length(label), xml_text(label).c_str());
    for (int r = 0; r < puzzle.rows; r++)
        for (int c = 0; c < puzzle.cols; c++) draw_square(out, puzzle, r, c);
}

static void draw_start(FILE* out, const DrawnPuzzle& puzzle) {
    std::fprintf(out, "<circle class=\"start\" cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#cc0000\"/>\n",
                 centre(puzzle.start_col), centre(puzzle.start_row), SQUARE_PX / 3);
}

// A bare puzzle (its path the start alone) gets the start's dot only.
void svg_draw_puzzle(FILE* out, const DrawnPuzzle& puzzle, const char* title, const char* label,
                     int64_t top) {
    begin_drawing(out, puzzle, title, label, top);
    size_t length = puzzle.path_rows.size();
    if (length > 1) {
        std::fprintf(out, "<polyline class=\"path\" fill=\"none\" stroke=\"#cc0000\" "
                          "stroke-width=\"6\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
                          "points=\"");
        for (size_t i = 0; i < length; i++)
            std::fprintf(out, "%s%d,%d", i ? " " : "", centre(puzzle.path_cols[i]),
                         centre(puzzle.path_rows[i]));
        std::fprintf(out, "\"/>\n");
    }
    draw_start(out, puzzle);
    if (length > 1)
        std::fprintf(out,
                     "<circle class=\"end\" cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#ffffff\" "
                     "stroke=\"#cc0000\" stroke-width=\"3\"/>\n",
                     centre(puzzle.path_cols[length - 1]), centre(puzzle.path_rows[length - 1]),
                     SQUARE_PX / 4);
    std::fprintf(out, "</g>\n");
}

void svg_draw_links(FILE* out, const char* title, int index) {
    DrawnPuzzle puzzle = drawn_puzzle();
    begin_drawing(out, puzzle, title, nullptr, index * (svg_height(puzzle, nullptr) + SVG_GAP_PX));
    for (int square = 0; square < BOARD_CELLS; square++)
        for (int dir : {DIR_RIGHT, DIR_DOWN}) {
            if (!(path_links[square] >> dir & 1)) continue;
            int row = square / BOARD_WIDTH, col = square % BOARD_WIDTH;
            std::fprintf(out,
                         "<line class=\"step\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" "
                         "stroke=\"#cc0000\" stroke-width=\"6\" stroke-linecap=\"round\"/>\n",
                         centre(col), centre(row), centre(col + DIR_COL[dir]),
                         centre(row + DIR_ROW[dir]));
        }
    draw_start(out, puzzle);
    std::fprintf(out, "</g>\n");
}

void svg_end(FILE* out) {
    std::fprintf(out, "</svg>\n");
}
