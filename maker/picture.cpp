// Pictures as text and puzzles as bytes, for every front end that turns one
// into the other: the text picture make reads ('#' wall, '.' floor, 'S'
// start, a blank a wall, or UTF-8 with the puzzle's own full-width
// characters) into rows of squares in a frame of walls, what is wrong with
// one as data, the bytes of a puzzle file of such rows, and the '#', '.', 'S'
// picture of a Board, which turns back into it.
#include "maker/maker.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Adds a note of a place (line and column from 1; 0: none), its words
// formatted as printf formats them.
__attribute__((format(printf, 4, 5))) static void note(std::vector<PictureNote>& notes, int line,
                                                       int col, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    va_end(args);
    text.pop_back();
    notes.push_back(PictureNote{line, col, std::move(text)});
}

// One character of a picture and the square it stands for.
struct PictureChar {
    const char* text;
    uint8_t square;
};
// A constant; its pointers to the characters' texts put it in a data section
// of its own (nm shows it as data), never written.
constexpr PictureChar PICTURE_CHARS[] = {
    {"#", SQUARE_WALL},
    {" ", SQUARE_WALL},
    {".", SQUARE_FLOOR},
    {"S", SQUARE_START},
    {"\xE2\x96\xA0", SQUARE_WALL},  // U+25A0 black square
    {"\xE3\x80\x80", SQUARE_FLOOR}, // U+3000 ideographic space
    {"\xE2\x97\x86", SQUARE_START}, // U+25C6 black diamond
};

// A picture as squares: one string of second bytes (SQUARE_*) per row.
using Squares = std::vector<std::string>;

// The lines of a text without a leading byte-order mark, their line ends
// (LF or CR LF) and their trailing blanks; blank lines at the end dropped.
// Only a carriage return right before a line feed is a line end.
static std::vector<std::string> split_lines(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = std::min(text.find('\n', begin), text.size());
        std::string line = text.substr(begin, end - begin);
        if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The length of the UTF-8 character at p (1 for a byte that begins none).
static size_t utf8_length(const std::string& s, size_t p) {
    unsigned char c = static_cast<unsigned char>(s[p]);
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    if (c >= 0xF5) n = 1;
    for (size_t k = 1; k < n; k++)
        if (p + k >= s.size() || (static_cast<unsigned char>(s[p + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Says in words what the character at p is, for a message.
static std::string describe_char(const std::string& s, size_t p) {
    unsigned char c = static_cast<unsigned char>(s[p]);
    char text[64];
    size_t n = utf8_length(s, p);
    if (c == '\t')
        std::snprintf(text, sizeof text, "a tab");
    else if (c >= 0x21 && c < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", c);
    else if (n > 1)
        std::snprintf(text, sizeof text, "'%s'", s.substr(p, n).c_str());
    else
        std::snprintf(text, sizeof text, c < 0x80 ? "byte 0x%02X" : "byte 0x%02X, not UTF-8,", c);
    return text;
}

// 1 when the bytes at p are a square of a puzzle file in the solver's
// Shift-JIS: the picture is a puzzle already.
static int is_puzzle_square(const std::string& s, size_t p) {
    if (static_cast<unsigned char>(s[p]) != SQUARE_LEAD || p + 1 >= s.size()) return 0;
    unsigned char next = static_cast<unsigned char>(s[p + 1]);
    return next == SQUARE_FLOOR || next == SQUARE_START || next == SQUARE_WALL;
}

// Reads the squares of one line; 1 (the fault noted) at a character that is
// none.
static int read_picture_line(MadePicture& made, int line_no, const std::string& line,
                             std::string& squares) {
    size_t p = 0;
    for (int col = 1; p < line.size(); col++) {
        const PictureChar* found = nullptr;
        for (const PictureChar& pc : PICTURE_CHARS)
            if (line.compare(p, std::strlen(pc.text), pc.text) == 0) found = &pc;
        if (!found && is_puzzle_square(line, p)) {
            note(made.faults, line_no, col,
                 "this is already a puzzle file (bytes 81 %02X, a square in the solver's"
                 " Shift-JIS); trazor-pic check reads puzzle files",
                 static_cast<unsigned char>(line[p + 1]));
            return 1;
        }
        if (!found) {
            note(made.faults, line_no, col,
                 "%s is not a square (# wall, . floor, S start, a blank is a wall)",
                 describe_char(line, p).c_str());
            return 1;
        }
        squares += static_cast<char>(found->square);
        p += std::strlen(found->text);
    }
    return 0;
}

// 1 when a floor square stands in the given column of any row.
static int floor_in_column(const Squares& rows, size_t col) {
    for (const std::string& row : rows)
        if (col < row.size() && row[col] == static_cast<char>(SQUARE_FLOOR)) return 1;
    return 0;
}

static int floor_in_row(const std::string& row) {
    return row.find(static_cast<char>(SQUARE_FLOOR)) != std::string::npos;
}

static size_t widest(const Squares& rows) {
    size_t width = 0;
    for (const std::string& row : rows) width = std::max(width, row.size());
    return width;
}

// The sides of the picture that get a line or column of walls: every side
// where a floor square touches its edge, so that the solver's frame of
// non-floor squares holds and every floor square shows a neighbour on each
// side. The solver needs no walls after the last column it reads or below the
// last line, so the right and the bottom are left out where the picture
// would be too large with them.
struct Frame {
    int left, top, right, bottom;        // 1: walls added on that side
    int right_left_out, bottom_left_out; // 1: walls needed there but left out
};

static Frame choose_frame(const Squares& rows) {
    size_t width = widest(rows);
    Frame f{};
    f.left = floor_in_column(rows, 0);
    f.top = floor_in_row(rows.front());
    int right = width > 0 && floor_in_column(rows, width - 1);
    int bottom = floor_in_row(rows.back());
    f.right_left_out = right && width + static_cast<size_t>(f.left) + 1 > PICTURE_MAX_COLS;
    f.bottom_left_out = bottom && rows.size() + static_cast<size_t>(f.top) + 1 > PICTURE_MAX_ROWS;
    f.right = right && !f.right_left_out;
    f.bottom = bottom && !f.bottom_left_out;
    return f;
}

static size_t framed_width(const Squares& rows, const Frame& f) {
    return widest(rows) + static_cast<size_t>(f.left + f.right);
}

static size_t framed_height(const Squares& rows, const Frame& f) {
    return rows.size() + static_cast<size_t>(f.top + f.bottom);
}

// The picture in its frame, every row as wide as the widest; only for a
// picture that has passed check_picture, so its size is small.
static Squares add_frame(Squares rows, const Frame& f) {
    const char wall = static_cast<char>(SQUARE_WALL);
    size_t width = widest(rows);
    for (std::string& row : rows) {
        row.resize(width, wall);
        if (f.left) row.insert(row.begin(), wall);
        if (f.right) row += wall;
    }
    size_t framed = widest(rows);
    if (f.top) rows.insert(rows.begin(), std::string(framed, wall));
    if (f.bottom) rows.push_back(std::string(framed, wall));
    return rows;
}

// Notes why the solver cannot take a picture: no start or two, no floor, too
// large; 1 when it cannot.
static int check_picture(MadePicture& made, const Squares& rows, const Frame& f) {
    int starts = 0, floors = 0, bad = 0;
    for (size_t r = 0; r < rows.size(); r++)
        for (size_t c = 0; c < rows[r].size(); c++) {
            uint8_t square = static_cast<uint8_t>(rows[r][c]);
            floors += square == SQUARE_FLOOR;
            if (square != SQUARE_START || ++starts != 2) continue;
            note(made.faults, static_cast<int>(r + 1), static_cast<int>(c + 1),
                 "a second start square (one S only)");
            bad = 1;
        }
    if (starts == 0) note(made.faults, 0, 0, "no start square (S)");
    if (floors == 0) note(made.faults, 0, 0, "no floor square (.)");
    size_t width = framed_width(rows, f), height = framed_height(rows, f);
    const char* frame = " with the frame of walls";
    // A frame on the right or below is left out where it does not fit, so
    // the first square that does not fit is one of the picture's own: past
    // the left frame, in the first row that goes that far, or the first line
    // past the top frame.
    size_t fits = PICTURE_MAX_COLS - static_cast<size_t>(f.left);
    size_t wide_row = 0;
    while (wide_row + 1 < rows.size() && rows[wide_row].size() <= fits) wide_row++;
    if (width > PICTURE_MAX_COLS)
        note(made.faults, static_cast<int>(wide_row + 1), static_cast<int>(fits + 1),
             "%zu squares wide%s, at most %d", width, f.left || f.right ? frame : "",
             PICTURE_MAX_COLS);
    if (height > PICTURE_MAX_ROWS)
        note(made.faults, PICTURE_MAX_ROWS - f.top + 1, 1, "%zu lines%s, at most %d", height,
             f.top || f.bottom ? frame : "", PICTURE_MAX_ROWS);
    return bad || starts == 0 || floors == 0 || width > PICTURE_MAX_COLS ||
           height > PICTURE_MAX_ROWS;
}

// Tells the author where the frame has been left out for the picture to fit.
static void note_frame(MadePicture& made, const Frame& f) {
    if (f.right_left_out)
        note(made.notes, 0, 0,
             "no column of walls added on the right, so that the picture fits in %d squares a"
             " line; the solver takes floor in the last column",
             PICTURE_MAX_COLS);
    if (f.bottom_left_out)
        note(made.notes, 0, 0,
             "no line of walls added at the bottom, so that the picture fits in %d lines; the"
             " solver takes floor in the last line",
             PICTURE_MAX_ROWS);
}

std::string puzzle_bytes(const std::vector<std::string>& rows) {
    std::string bytes;
    for (const std::string& row : rows) {
        for (char square : row) {
            bytes += static_cast<char>(SQUARE_LEAD);
            bytes += square;
        }
        bytes += '\n';
    }
    return bytes;
}

MadePicture make_picture(const std::string& text) {
    MadePicture made{false, {}, {}, {}};
    std::vector<std::string> lines = split_lines(text);
    Squares rows(lines.size());
    for (size_t i = 0; i < lines.size(); i++)
        if (read_picture_line(made, static_cast<int>(i + 1), lines[i], rows[i])) return made;
    if (rows.empty()) {
        note(made.faults, 0, 0, "an empty picture");
        return made;
    }
    Frame frame = choose_frame(rows);
    if (check_picture(made, rows, frame)) return made;
    note_frame(made, frame);
    made.rows = add_frame(rows, frame);
    made.made = true;
    return made;
}

// ---- A Board as a picture ---------------------------------------------------------

std::string text_picture(const Board& board) {
    SquareBox box = path_square_box(board);
    int rows = std::min(box.bottom + 2, PICTURE_MAX_ROWS);
    int cols = std::min(box.right + 2, PICTURE_MAX_COLS);
    std::string text;
    for (int row = 0; row < rows; row++) {
        for (int col = 0; col < cols; col++) {
            int index = row * BOARD_WIDTH + col;
            text += index == start_index(board) ? 'S' : is_path_square(board, index) ? '.' : '#';
        }
        text += '\n';
    }
    return text;
}
