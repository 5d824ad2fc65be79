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

// The picture of the lines, as make_picture makes it; the frame chosen goes
// to `frame`.
static MadePicture make_from_lines(const std::vector<std::string>& lines, Frame& frame) {
    MadePicture made{false, {}, {}, {}};
    Squares rows(lines.size());
    for (size_t i = 0; i < lines.size(); i++)
        if (read_picture_line(made, static_cast<int>(i + 1), lines[i], rows[i])) return made;
    if (rows.empty()) {
        note(made.faults, 0, 0, "an empty picture");
        return made;
    }
    frame = choose_frame(rows);
    if (check_picture(made, rows, frame)) return made;
    note_frame(made, frame);
    made.rows = add_frame(rows, frame);
    made.made = true;
    return made;
}

MadePicture make_picture(const std::string& text) {
    Frame frame{};
    return make_from_lines(split_lines(text), frame);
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

// ---- Numbered puzzles in text -------------------------------------------------------

// A line of rules begins with a digit or a small letter, which no picture
// line does.
static bool is_rule_line(const std::string& line) {
    return !line.empty() &&
           ((line[0] >= '0' && line[0] <= '9') || (line[0] >= 'a' && line[0] <= 'z'));
}

// A word of a rule line and its column (from 1).
struct RuleWord {
    std::string text;
    int col;
};

static std::vector<RuleWord> rule_words(const std::string& line) {
    std::vector<RuleWord> words;
    for (size_t p = 0; p < line.size();) {
        if (line[p] == ' ' || line[p] == '\t') {
            p++;
            continue;
        }
        size_t end = line.find_first_of(" \t", p);
        if (end == std::string::npos) end = line.size();
        words.push_back(RuleWord{line.substr(p, end - p), static_cast<int>(p + 1)});
        p = end;
    }
    return words;
}

// A whole number of at most four digits, or -1.
static int small_number(const std::string& text) {
    if (text.empty() || text.size() > 4) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The rules being read: where each number and the end were given (their
// line, and the column of the word at fault).
struct RuleReading {
    RuledPicture& ruled;
    const std::vector<std::string>& lines;
    std::vector<int> number_square; // by number, -1 while not given
    std::vector<int> number_line, number_col;
    int end_line = 0;
    bool end_free = false;
};

static int fault(RuleReading& r, int line, int col, const char* words, const std::string& what) {
    note(r.ruled.picture.faults, line, col, "%s%s", what.c_str(), words);
    return 1;
}

// The square a LINE:COLUMN word names: -1 (the fault noted) when the word is
// none or names no square of the picture.
static int read_square(RuleReading& r, int line, const RuleWord& word) {
    size_t colon = word.text.find(':');
    int l = colon == std::string::npos ? -1 : small_number(word.text.substr(0, colon));
    int c = colon == std::string::npos ? -1 : small_number(word.text.substr(colon + 1));
    if (l < 1 || c < 1) {
        fault(r, line, word.col, " is not a square: LINE:COLUMN, both from 1",
              "'" + word.text + "'");
        return -1;
    }
    const MadePicture& made = r.ruled.picture;
    int row = l - 1 + r.ruled.top, col = c - 1 + r.ruled.left;
    if (row >= static_cast<int>(made.rows.size()) || col >= static_cast<int>(made.rows[0].size())) {
        fault(r, line, word.col, " lies outside the picture", word.text);
        return -1;
    }
    return square_index(row, col);
}

static bool is_floor_square(const RuleReading& r, int square) {
    char sq =
        r.ruled.picture
            .rows[static_cast<size_t>(square_row(square))][static_cast<size_t>(square_col(square))];
    return sq == static_cast<char>(SQUARE_FLOOR) || sq == static_cast<char>(SQUARE_START);
}

// N at LINE:COLUMN
static int read_number(RuleReading& r, int line, const std::vector<RuleWord>& w) {
    int number = small_number(w[0].text);
    if (number < 1)
        return fault(r, line, w[0].col, " is no number of a square (1, 2, ...)",
                     "'" + w[0].text + "'");
    if (w.size() != 3 || w[1].text != "at")
        return fault(r, line, w[0].col, " at LINE:COLUMN", "a number is written N");
    int square = read_square(r, line, w[2]);
    if (square < 0) return 1;
    if (!is_floor_square(r, square))
        return fault(r, line, w[2].col, " is on a wall square", "number " + w[0].text);
    if (static_cast<size_t>(number) >= r.number_square.size()) {
        r.number_square.resize(static_cast<size_t>(number) + 1, -1);
        r.number_line.resize(static_cast<size_t>(number) + 1, 0);
        r.number_col.resize(static_cast<size_t>(number) + 1, 0);
    }
    auto at = static_cast<size_t>(number);
    if (r.number_square[at] >= 0)
        return fault(r, line, w[0].col, "",
                     "number " + w[0].text + " a second time (first on line " +
                         std::to_string(r.number_line[at]) + ")");
    for (size_t other = 1; other < r.number_square.size(); other++)
        if (r.number_square[other] == square)
            return fault(r, line, w[2].col, "",
                         "a second number on " + w[2].text + " (" + std::to_string(other) +
                             " on line " + std::to_string(r.number_line[other]) + ")");
    r.number_square[at] = square;
    r.number_line[at] = line;
    r.number_col[at] = w[2].col;
    return 0;
}

// end at LINE:COLUMN, or end free
static int read_end(RuleReading& r, int line, const std::vector<RuleWord>& w) {
    if (r.end_line)
        return fault(r, line, w[0].col, "",
                     "a second end (first on line " + std::to_string(r.end_line) + ")");
    r.end_line = line;
    if (w.size() == 2 && w[1].text == "free") return r.end_free = true, 0;
    if (w.size() != 3 || w[1].text != "at")
        return fault(r, line, w[0].col, "", "the end is written: end at LINE:COLUMN, or end free");
    int square = read_square(r, line, w[2]);
    if (square < 0) return 1;
    if (!is_floor_square(r, square))
        return fault(r, line, w[2].col, "", "the end is on a wall square");
    r.ruled.rules.end = static_cast<int16_t>(square);
    return 0;
}

// wall LINE:COLUMN LINE:COLUMN
static int read_wall(RuleReading& r, int line, const std::vector<RuleWord>& w) {
    if (w.size() != 3)
        return fault(r, line, w[0].col, "", "a wall is written: wall LINE:COLUMN LINE:COLUMN");
    int a = read_square(r, line, w[1]);
    if (a < 0) return 1;
    int b = read_square(r, line, w[2]);
    if (b < 0) return 1;
    for (size_t i : {size_t{1}, size_t{2}})
        if (!is_floor_square(r, i == 1 ? a : b))
            return fault(r, line, w[i].col,
                         " is a wall square: a wall stands between floor squares", w[i].text);
    if (a > b) std::swap(a, b);
    if (b != a + 1 && b != a + BOARD_WIDTH)
        return fault(r, line, w[2].col, " are not side by side",
                     "the squares of a wall " + w[1].text + " and " + w[2].text);
    auto pair = std::make_pair(static_cast<int16_t>(a), static_cast<int16_t>(b));
    if (std::find(r.ruled.rules.walls.begin(), r.ruled.rules.walls.end(), pair) ==
        r.ruled.rules.walls.end())
        r.ruled.rules.walls.push_back(pair);
    return 0;
}

static int read_rule_line(RuleReading& r, int line) {
    std::vector<RuleWord> w = rule_words(r.lines[static_cast<size_t>(line - 1)]);
    if (w.empty()) return 0;
    if (w[0].text[0] >= '0' && w[0].text[0] <= '9') return read_number(r, line, w);
    if (w[0].text == "end") return read_end(r, line, w);
    if (w[0].text == "wall") return read_wall(r, line, w);
    return fault(r, line, w[0].col,
                 " begins no rule (N at LINE:COLUMN, end at LINE:COLUMN, end free, wall "
                 "LINE:COLUMN LINE:COLUMN)",
                 "'" + w[0].text + "'");
}

// After the lines: number 1 on the start, no gap, the end on no number but
// the last; the numbers into the rules.
static int check_numbers(RuleReading& r, int start) {
    std::vector<int>& at = r.number_square;
    if (at.size() > 1 && at[1] >= 0 && at[1] != start)
        return fault(r, r.number_line[1], r.number_col[1], "",
                     "number 1 is not on the start square S");
    if (at.size() > 1) at[1] = start;
    for (size_t n = 2; n < at.size(); n++) {
        if (at[n] >= 0) continue;
        size_t next = n + 1;
        while (at[next] < 0) next++;
        return fault(r, r.number_line[next], 1, "",
                     "number " + std::to_string(n) +
                         " is missing: the numbers go 1, 2, 3, ... without a gap");
    }
    for (size_t n = 1; n < at.size(); n++)
        r.ruled.rules.numbers.push_back(static_cast<int16_t>(at[n]));
    Rules& rules = r.ruled.rules;
    if (rules.end >= 0) {
        for (size_t n = 1; n + 1 < at.size(); n++)
            if (at[n] == rules.end)
                return fault(r, r.end_line, 1, "",
                             "the end is on number " + std::to_string(n) +
                                 ", not on the last number");
    } else if (!r.end_free && rules.numbers.size() >= 2) {
        rules.end = rules.numbers.back();
    }
    if (rules.end == start && rules.end >= 0)
        return fault(r, r.end_line, 1, "", "the end is on the start square");
    return 0;
}

RuledPicture make_ruled_picture(const std::string& text) {
    RuledPicture ruled{MadePicture{false, {}, {}, {}}, Rules{}, 0, 0};
    std::vector<std::string> lines = split_lines(text);
    size_t first_rule = 0;
    while (first_rule < lines.size() && !is_rule_line(lines[first_rule])) first_rule++;
    size_t picture_end = first_rule;
    while (picture_end > 0 && lines[picture_end - 1].empty()) picture_end--;
    Frame frame{};
    ruled.picture = make_from_lines(
        std::vector<std::string>(lines.begin(),
                                 lines.begin() + static_cast<std::ptrdiff_t>(picture_end)),
        frame);
    if (!ruled.picture.made) return ruled;
    ruled.top = frame.top, ruled.left = frame.left;
    RuleReading r{ruled, lines, {}, {}, {}};
    int start = -1;
    for (size_t row = 0; row < ruled.picture.rows.size(); row++) {
        size_t col = ruled.picture.rows[row].find(static_cast<char>(SQUARE_START));
        if (col != std::string::npos)
            start = square_index(static_cast<int>(row), static_cast<int>(col));
    }
    for (size_t line = first_rule; line < lines.size(); line++)
        if (read_rule_line(r, static_cast<int>(line + 1))) break;
    if (ruled.picture.faults.empty()) check_numbers(r, start);
    if (!ruled.picture.faults.empty()) ruled.picture.made = false, ruled.rules = Rules{};
    return ruled;
}

static std::string number_fault(const Board& board, const Rules& rules, size_t k) {
    int square = rules.numbers[k];
    std::string number = "number " + std::to_string(k + 1);
    if (square < 0 || square >= BOARD_CELLS || !is_path_square(board, square))
        return number + " at " + square_text(square) + " is not on a floor square";
    for (size_t j = 0; j < k; j++)
        if (rules.numbers[j] == square)
            return number + " at " + square_text(square) + " is on the square of number " +
                   std::to_string(j + 1);
    if (k == 0 && square != start_index(board)) return "number 1 is not on the start square";
    return "";
}

static std::string end_fault(const Board& board, const Rules& rules) {
    if (rules.end < 0) return "";
    if (rules.end >= BOARD_CELLS || !is_path_square(board, rules.end))
        return "the end at " + square_text(rules.end) + " is not on a floor square";
    if (rules.end == start_index(board)) return "the end is on the start square";
    for (size_t k = 0; k + 1 < rules.numbers.size(); k++)
        if (rules.numbers[k] == rules.end)
            return "the end is on number " + std::to_string(k + 1) + ", not on the last number";
    return "";
}

static std::string wall_fault(const Board& board, int a, int b) {
    bool beside = b == a + 1 || b == a + BOARD_WIDTH;
    if (a < 0 || b >= BOARD_CELLS || !beside || !is_path_square(board, a) ||
        !is_path_square(board, b))
        return "the wall between " + square_text(a) + " and " + square_text(b) +
               " does not lie between two side-by-side floor squares";
    return "";
}

std::string rules_fault(const Board& board, const Rules& rules) {
    std::string fault;
    for (size_t k = 0; k < rules.numbers.size() && fault.empty(); k++)
        fault = number_fault(board, rules, k);
    if (fault.empty()) fault = end_fault(board, rules);
    for (size_t k = 0; k < rules.walls.size() && fault.empty(); k++)
        fault = wall_fault(board, rules.walls[k].first, rules.walls[k].second);
    return fault;
}

std::string path_rules_fault(const Board& board, const Rules& rules, const std::string& letters) {
    Board shut = walled_board(board, rules);
    int square = start_index(board);
    size_t next = 1; // the number to come, as an index of rules.numbers
    for (char letter : letters) {
        int dir = letter_direction(letter);
        if (dir < 0) return "";
        if (walled_between(shut, square, dir))
            return "a step across the wall between " + square_text(square) + " and " +
                   square_text(square + DIR_OFFSET[dir]);
        square += DIR_OFFSET[dir];
        auto number = std::find(rules.numbers.begin(), rules.numbers.end(), square);
        if (number == rules.numbers.end()) continue;
        if (static_cast<size_t>(number - rules.numbers.begin()) != next)
            return "number " + std::to_string(number - rules.numbers.begin() + 1) + " at " +
                   square_text(square) + " before number " + std::to_string(next + 1);
        next++;
    }
    if (rules.end >= 0 && square != rules.end)
        return "the path ends at " + square_text(square) + ", not at the end " +
               square_text(rules.end);
    return "";
}

std::string rules_text(const Rules& rules) {
    std::string text;
    auto name = [](int square) { return square_text(square); };
    for (size_t k = 1; k < rules.numbers.size(); k++)
        text += std::to_string(k + 1) + " at " + name(rules.numbers[k]) + "\n";
    bool ends_on_last = rules.numbers.size() >= 2 && rules.end == rules.numbers.back();
    if (rules.end >= 0 && !ends_on_last) text += "end at " + name(rules.end) + "\n";
    if (rules.end < 0 && rules.numbers.size() >= 2) text += "end free\n";
    for (auto [a, b] : rules.walls) text += "wall " + name(a) + " " + name(b) + "\n";
    return text;
}

std::string ruled_text_picture(const Board& board, const Rules& rules) {
    return text_picture(board) + rules_text(rules);
}
