// Reads a text picture by make's rules: a byte-order mark, CR LF line ends,
// trailing blanks and blank lines at the end are dropped; walls are added
// around the picture where floor touches its edge, but not on the right or
// at the bottom of a picture that would be too large with them.
//
// Transitional: a copy of pic/make.cpp's reading rules (see picture.h).
#include "studio/picture.h"

#include "puzzle/puzzle.h"

#include <algorithm>
#include <cstring>

namespace {

// One spelling of a square: the UTF-8 bytes as they stand in the text, one or three of them, and
// the single byte kept in a row.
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

using Squares = std::vector<std::string>;

// Leading and inner blank lines stay in the result, so an index plus one is still the line number
// in the user's text, which the faults rely on.
std::vector<std::string> split_lines(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        // The last line may lack a line feed: find then gives npos, min clamps it to the size, and
        // begin moves past the end, so the loop stops. A closing line feed adds no empty line.
        size_t end = std::min(text.find('\n', begin), text.size());
        std::string line = text.substr(begin, end - begin);
        // The CR goes before the blanks are trimmed, since blanks in front of it would otherwise
        // stay.
        if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Says in words what the byte at p is, for a message; never the byte itself
// when it is no printable ASCII, so that a message is always valid text.
std::string describe_byte(const std::string& s, size_t p) {
    // Unsigned, so that a byte from 0x80 up prints as two hex digits and not as a sign-extended
    // negative number.
    unsigned char c = static_cast<unsigned char>(s[p]);
    char text[64];
    if (c == '\t')
        std::snprintf(text, sizeof text, "a tab");
    else if (c >= 0x21 && c < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "byte 0x%02X", c);
    return text;
}

// The squares of one line; a fault at a character that is none.
bool read_line(int line_no, const std::string& line, std::string& squares, ReadPicture& out) {
    size_t p = 0;
    // col counts characters while p counts bytes, so a fault after one full-width square is at
    // column 2, not 4.
    for (int col = 1; p < line.size(); col++) {
        const PictureChar* found = nullptr;
        // No spelling in the table begins another, so at most one entry matches and the order of
        // the table doesn't matter.
        for (const PictureChar& pc : PICTURE_CHARS)
            if (line.compare(p, std::strlen(pc.text), pc.text) == 0) found = &pc;
        if (!found) {
            out.faults.push_back({line_no, col,
                                  describe_byte(line, p) +
                                      " is not a square (# wall, . floor, S start, a blank is a "
                                      "wall)"});
            return false;
        }
        // One byte per square whatever its spelling, so from here on a row's size is its width in
        // squares.
        squares += static_cast<char>(found->square);
        p += std::strlen(found->text);
    }
    return true;
}

// Rows may still differ in length here; one that ends before col counts as having no floor there,
// in line with the walls add_frame pads it with.
bool floor_in_column(const Squares& rows, size_t col) {
    for (const std::string& row : rows)
        if (col < row.size() && row[col] == static_cast<char>(SQUARE_FLOOR)) return true;
    return false;
}

bool floor_in_row(const std::string& row) {
    return row.find(static_cast<char>(SQUARE_FLOOR)) != std::string::npos;
}

size_t widest(const Squares& rows) {
    size_t width = 0;
    for (const std::string& row : rows) width = std::max(width, row.size());
    return width;
}

// The sides are 0 or 1, so they serve both as flags and as squares to add to a size. The last two
// are set where a wall was due but would not fit.
struct Frame {
    int left, top, right, bottom;
    int right_left_out, bottom_left_out;
};

// Needs at least one row, because of front() and back(). Left and top are settled first and are
// never left out; right and bottom get what room remains. With a limit of M columns, a picture M-1
// wide with floor on both edges gets its left wall, and the right one is left out since M-1+1+1
// exceeds M.
Frame choose_frame(const Squares& rows) {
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

// Pads short rows with walls first, so that the right wall lands in one column. For example "S.."
// over "#" needs walls on the right and at the top, and becomes "####", "S..#", "####".
Squares add_frame(Squares rows, const Frame& f) {
    const char wall = static_cast<char>(SQUARE_WALL);
    size_t width = widest(rows);
    for (std::string& row : rows) {
        row.resize(width, wall);
        if (f.left) row.insert(row.begin(), wall);
        if (f.right) row += wall;
    }
    // Measured again, as the top and bottom lines must also cover the side walls just added.
    size_t framed = widest(rows);
    if (f.top) rows.insert(rows.begin(), std::string(framed, wall));
    if (f.bottom) rows.push_back(std::string(framed, wall));
    return rows;
}

// A picture the solver cannot take: no start or two, no floor, too large.
void check_squares(const Squares& rows, const Frame& f, ReadPicture& out) {
    // Works on the rows before framing, so the positions in a fault match the text as typed. The
    // faults add up, so one reply can name several.
    int starts = 0, floors = 0;
    for (size_t r = 0; r < rows.size(); r++)
        for (size_t c = 0; c < rows[r].size(); c++) {
            uint8_t square = static_cast<uint8_t>(rows[r][c]);
            floors += square == SQUARE_FLOOR;
            // The count rises only at start squares, and the fault is given when it reaches
            // exactly 2, so a third start adds no further message.
            if (square == SQUARE_START && ++starts == 2)
                out.faults.push_back({static_cast<int>(r + 1), static_cast<int>(c + 1),
                                      "a second start square (one S only)"});
        }
    if (starts == 0) out.faults.push_back({0, 0, "no start square (S)"});
    if (floors == 0) out.faults.push_back({0, 0, "no floor square (.)"});
    // The size with the walls that will really be added. A right wall that doesn't fit is already
    // 0 here, so it can't cause this fault, but a left wall can: a picture of full width with
    // floor in its first column is one too wide.
    size_t width = widest(rows) + static_cast<size_t>(f.left + f.right);
    size_t height = rows.size() + static_cast<size_t>(f.top + f.bottom);
    std::string frame = f.left || f.right ? " with the frame of walls" : "";
    if (width > PICTURE_MAX_COLS)
        out.faults.push_back({0, 0,
                              std::to_string(width) + " squares wide" + frame + ", at most " +
                                  std::to_string(PICTURE_MAX_COLS)});
    frame = f.top || f.bottom ? " with the frame of walls" : "";
    if (height > PICTURE_MAX_ROWS)
        out.faults.push_back({0, 0,
                              std::to_string(height) + " lines" + frame + ", at most " +
                                  std::to_string(PICTURE_MAX_ROWS)});
}

// Notes don't refuse the picture; they only tell where its edge stays open.
void note_frame(const Frame& f, ReadPicture& out) {
    if (f.right_left_out)
        out.notes.push_back("no column of walls added on the right, so that the picture fits in " +
                            std::to_string(PICTURE_MAX_COLS) +
                            " squares a line; the solver takes floor in the last column");
    if (f.bottom_left_out)
        out.notes.push_back("no line of walls added at the bottom, so that the picture fits in " +
                            std::to_string(PICTURE_MAX_ROWS) +
                            " lines; the solver takes floor in the last line");
}

} // namespace

// Either faults is filled and rows stays empty, or rows holds the framed picture and faults is
// empty. Callers can test faults alone.
ReadPicture read_text_picture(const std::string& text) {
    ReadPicture out;
    std::vector<std::string> lines = split_lines(text);
    // Far more lines than a picture holds: said at once, not read.
    if (lines.size() > 4 * PICTURE_MAX_ROWS) {
        out.faults.push_back(
            {0, 0,
             std::to_string(lines.size()) + " lines, at most " + std::to_string(PICTURE_MAX_ROWS)});
        return out;
    }
    Squares rows(lines.size());
    // Stops at the first character that is no square, so the later checks see only complete rows.
    for (size_t i = 0; i < lines.size(); i++)
        if (!read_line(static_cast<int>(i + 1), lines[i], rows[i], out)) return out;
    // Must come before choose_frame, which takes the first and the last row.
    if (rows.empty()) {
        out.faults.push_back({0, 0, "an empty picture"});
        return out;
    }
    Frame frame = choose_frame(rows);
    check_squares(rows, frame, out);
    if (!out.faults.empty()) return out;
    note_frame(frame, out);
    // Framing comes last, once the size with the frame is known to fit.
    out.rows = add_frame(rows, frame);
    return out;
}

// Any byte other than floor or start is written as a wall. Rows from read_text_picture come back
// unchanged when this text is read again, since their walls are '#' and not blanks that would be
// trimmed.
std::string text_of_rows(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        for (char square : row)
            text += square == static_cast<char>(SQUARE_FLOOR)   ? '.'
                    : square == static_cast<char>(SQUARE_START) ? 'S'
                                                                : '#';
        text += '\n';
    }
    return text;
}

// A square takes two bytes, the shared lead byte and its own, and the line end takes one: a row of
// 3 squares gives 7 bytes.
std::string puzzle_file_bytes(const std::vector<std::string>& rows) {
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
