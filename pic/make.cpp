// make: a picture in plain text to a puzzle file. The picture is ASCII ('#'
// wall, '.' floor, 'S' start, a blank a wall) or UTF-8 with the puzzle's own
// full-width characters; the puzzle is written in the solver's Shift-JIS.
#include "pic/pic.h"

#include <cstring>
#include <vector>

// One character of a picture and the square it stands for.
struct PictureChar {
    const char* text;
    uint8_t square;
};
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

static std::string read_all(FILE* in) {
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
    return bytes;
}

// The lines of a text without a leading byte-order mark, their line ends
// (LF or CR LF) and their trailing blanks; blank lines at the end dropped.
static std::vector<std::string> split_lines(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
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

// Reads the squares of one line; 1 (reported) at a character that is none.
static int read_picture_line(const char* name, int line_no, const std::string& line,
                             std::string& squares) {
    size_t p = 0;
    for (int col = 1; p < line.size(); col++) {
        const PictureChar* found = nullptr;
        for (const PictureChar& pc : PICTURE_CHARS)
            if (line.compare(p, std::strlen(pc.text), pc.text) == 0) found = &pc;
        if (!found) {
            pic_error("%s:%d:%d: %s is not a square (# wall, . floor, S start, a blank is a wall)",
                      name, line_no, col, describe_char(line, p).c_str());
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

// Walls around the picture on every side where a floor square touches its
// edge, so that the solver's frame of non-floor squares holds and every
// floor square shows a neighbour on each side; every row as wide as the widest.
static Squares add_frame(Squares rows) {
    const char wall = static_cast<char>(SQUARE_WALL);
    size_t width = widest(rows);
    int left = floor_in_column(rows, 0), right = width > 0 && floor_in_column(rows, width - 1);
    int top = floor_in_row(rows.front()), bottom = floor_in_row(rows.back());
    for (std::string& row : rows) {
        row.resize(width, wall);
        if (left) row.insert(row.begin(), wall);
        if (right) row += wall;
    }
    size_t framed = width + left + right;
    if (top) rows.insert(rows.begin(), std::string(framed, wall));
    if (bottom) rows.push_back(std::string(framed, wall));
    return rows;
}

// Reports a picture the solver cannot take: no start or two, no floor, too large.
static int check_picture(const char* name, const Squares& rows, const Squares& framed) {
    int starts = 0, floors = 0, bad = 0;
    for (size_t r = 0; r < rows.size(); r++)
        for (size_t c = 0; c < rows[r].size(); c++) {
            uint8_t square = static_cast<uint8_t>(rows[r][c]);
            floors += square == SQUARE_FLOOR;
            if (square != SQUARE_START || ++starts != 2) continue;
            pic_error("%s:%zu:%zu: a second start square (one S only)", name, r + 1, c + 1);
            bad = 1;
        }
    if (starts == 0) pic_error("%s: no start square (S)", name);
    if (floors == 0) pic_error("%s: no floor square (.)", name);
    const char* frame = framed.size() != rows.size() || widest(framed) != widest(rows)
                            ? " with the frame of walls"
                            : "";
    if (widest(framed) > PICTURE_MAX_COLS)
        pic_error("%s: %zu squares wide%s, at most %d", name, widest(framed), frame,
                  PICTURE_MAX_COLS);
    if (framed.size() > PICTURE_MAX_ROWS)
        pic_error("%s: %zu lines%s, at most %d", name, framed.size(), frame, PICTURE_MAX_ROWS);
    return bad || starts == 0 || floors == 0 || widest(framed) > PICTURE_MAX_COLS ||
           framed.size() > PICTURE_MAX_ROWS;
}

static std::string puzzle_bytes(const Squares& rows) {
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

// The puzzle bytes of a picture; 1 (reported) when it makes no puzzle.
static int make_puzzle(const char* name, const std::string& text, std::string& bytes) {
    std::vector<std::string> lines = split_lines(text);
    Squares rows(lines.size());
    for (size_t i = 0; i < lines.size(); i++)
        if (read_picture_line(name, static_cast<int>(i + 1), lines[i], rows[i])) return 1;
    if (rows.empty()) {
        pic_error("%s: an empty picture", name);
        return 1;
    }
    Squares framed = add_frame(rows);
    if (check_picture(name, rows, framed)) return 1;
    bytes = puzzle_bytes(framed);
    return 0;
}

static int write_puzzle(const char* out_path, const std::string& bytes) {
    FILE* out = out_path ? std::fopen(out_path, "wb") : stdout;
    if (!out) {
        pic_error("can't write %s", out_path);
        return PIC_FAULT;
    }
    int bad = std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size();
    bad |= out_path ? std::fclose(out) != 0 : std::fflush(out) != 0;
    if (bad) pic_error("can't write %s", out_path ? out_path : "standard output");
    return bad ? PIC_FAULT : PIC_OK;
}

int make_command(int argc, char** argv) {
    if (argc > 2) return PIC_USAGE;
    const char* in_path = argc > 0 && std::strcmp(argv[0], "-") != 0 ? argv[0] : nullptr;
    const char* out_path = argc > 1 && std::strcmp(argv[1], "-") != 0 ? argv[1] : nullptr;
    FILE* in = in_path ? std::fopen(in_path, "rb") : stdin;
    if (!in) {
        pic_error("can't open %s", in_path);
        return PIC_FAULT;
    }
    std::string text = read_all(in);
    if (in_path) std::fclose(in);
    std::string bytes;
    if (make_puzzle(in_path ? in_path : "standard input", text, bytes)) return PIC_FAULT;
    return write_puzzle(out_path, bytes);
}
