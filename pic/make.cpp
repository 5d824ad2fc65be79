// make: a picture in plain text to a puzzle file. The picture is ASCII ('#'
// wall, '.' floor, 'S' start, a blank a wall) or UTF-8 with the puzzle's own
// full-width characters; the puzzle is written in the solver's Shift-JIS.
#include "pic/pic.h"
#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// The most bytes a picture may take: 39 lines of 32 squares, even in UTF-8
// and with blanks after them, take far less. Reading stops past it, so that
// no input, however long, is held whole.
constexpr size_t PICTURE_MAX_BYTES = 64 * 1024;

// Reads the picture; 1 (reported) on a read error or a picture too large.
static int read_picture(FILE* in, const char* name, std::string& text) {
    text.resize(PICTURE_MAX_BYTES + 1);
    text.resize(std::fread(text.data(), 1, text.size(), in));
    if (int error = input_error(in)) {
        pic_error("can't read %s: %s", name, std::strerror(error));
        return 1;
    }
    if (text.size() <= PICTURE_MAX_BYTES) return 0;
    pic_error("%s: more than %zu bytes, too large for a picture (at most %d squares a line and %d"
              " lines)",
              name, PICTURE_MAX_BYTES, PICTURE_MAX_COLS, PICTURE_MAX_ROWS);
    return 1;
}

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

// Reads the squares of one line; 1 (reported) at a character that is none.
static int read_picture_line(const char* name, int line_no, const std::string& line,
                             std::string& squares) {
    size_t p = 0;
    for (int col = 1; p < line.size(); col++) {
        const PictureChar* found = nullptr;
        for (const PictureChar& pc : PICTURE_CHARS)
            if (line.compare(p, std::strlen(pc.text), pc.text) == 0) found = &pc;
        if (!found && is_puzzle_square(line, p)) {
            pic_error("%s:%d:%d: this is already a puzzle file (bytes 81 %02X, a square in the"
                      " solver's Shift-JIS); trazor-pic check reads puzzle files",
                      name, line_no, col, static_cast<unsigned char>(line[p + 1]));
            return 1;
        }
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

// Reports a picture the solver cannot take: no start or two, no floor, too large.
static int check_picture(const char* name, const Squares& rows, const Frame& f) {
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
        pic_error("%s:%zu:%zu: %zu squares wide%s, at most %d", name, wide_row + 1, fits + 1, width,
                  f.left || f.right ? frame : "", PICTURE_MAX_COLS);
    if (height > PICTURE_MAX_ROWS)
        pic_error("%s:%zu:1: %zu lines%s, at most %d", name,
                  PICTURE_MAX_ROWS - static_cast<size_t>(f.top) + 1, height,
                  f.top || f.bottom ? frame : "", PICTURE_MAX_ROWS);
    return bad || starts == 0 || floors == 0 || width > PICTURE_MAX_COLS ||
           height > PICTURE_MAX_ROWS;
}

// Tells the author where the frame has been left out for the picture to fit.
static void note_frame(const char* name, const Frame& f) {
    if (f.right_left_out)
        pic_error("%s: no column of walls added on the right, so that the picture fits in %d"
                  " squares a line; the solver takes floor in the last column",
                  name, PICTURE_MAX_COLS);
    if (f.bottom_left_out)
        pic_error("%s: no line of walls added at the bottom, so that the picture fits in %d"
                  " lines; the solver takes floor in the last line",
                  name, PICTURE_MAX_ROWS);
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
    Frame frame = choose_frame(rows);
    if (check_picture(name, rows, frame)) return 1;
    note_frame(name, frame);
    bytes = puzzle_bytes(add_frame(rows, frame));
    return 0;
}

static int write_error(const char* name, int error) {
    pic_error("write error on %s: %s", name, std::strerror(error));
    return PIC_FAULT;
}

// Writes the bytes and closes the stream; 0, or the system's reason of a failure.
static int write_and_close(FILE* out, const std::string& bytes) {
    int error = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0)
        error = errno;
    if (std::fclose(out) != 0 && !error) error = errno;
    return error;
}

// The mode of a new puzzle file: that of the file it replaces, or what the
// umask leaves of read and write for all.
static mode_t new_file_mode(const struct stat* replaced) {
    if (replaced) return replaced->st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A new file in the target's folder, its name in temp; null, with errno set,
// when none can be made there.
static FILE* create_beside(const std::string& target, std::string& temp) {
    size_t slash = target.rfind('/');
    temp = target.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".trazor-pic-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return nullptr;
    FILE* out = fdopen(fd, "wb");
    if (out) return out;
    int error = errno;
    close(fd);
    unlink(temp.c_str());
    errno = error;
    return nullptr;
}

// Writes the bytes to a new file in the target's folder and renames it over
// the target only once all of it is written and closed: a failed write leaves
// an existing file as it was. A symbolic link keeps pointing at the new file.
// The file is path, named so in messages as name.
static int replace_file(const char* name, const char* path, const std::string& bytes) {
    struct stat old;
    int exists = stat(path, &old) == 0;
    char* resolved = exists ? realpath(path, nullptr) : nullptr;
    std::string target = resolved ? resolved : path, temp;
    std::free(resolved);
    FILE* out = create_beside(target, temp);
    if (!out) {
        pic_error("can't write %s: %s", name, std::strerror(errno));
        return PIC_FAULT;
    }
    int error = fchmod(fileno(out), new_file_mode(exists ? &old : nullptr)) != 0 ? errno : 0;
    int written = write_and_close(out, bytes);
    if (!error) error = written;
    if (!error && std::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (!error) return PIC_OK;
    unlink(temp.c_str());
    return write_error(name, error);
}

// Puzzle bytes are Shift-JIS, which a terminal shows as garbage: like a
// compressor, make refuses to write them there.
static int refuse_terminal() {
    pic_error("the puzzle is not written to a terminal (its bytes are Shift-JIS): give a file"
              " name or redirect standard output");
    return PIC_FAULT;
}

// The puzzle goes to standard output (null or "-"), to a file through
// replace_file, or straight into what is no regular file (a device, a pipe),
// which cannot be replaced; never to a terminal. A file the user may not
// write is refused, as a shell's '>' refuses it, and a symbolic link is
// followed, to a file not yet made too.
int write_puzzle(const char* out_path, const std::string& bytes) {
    if (!out_path || std::strcmp(out_path, "-") == 0) {
        if (stream_is_terminal(stdout)) return refuse_terminal();
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return output_ok(stdout, "standard output") ? PIC_OK : PIC_FAULT;
    }
    char target[TARGET_PATH_SIZE];
    if (int error = writable_target(out_path, target)) {
        pic_error("can't write %s: %s", out_path, std::strerror(error));
        return PIC_FAULT;
    }
    struct stat st;
    if (stat(target, &st) != 0 || S_ISREG(st.st_mode)) return replace_file(out_path, target, bytes);
    FILE* out = std::fopen(target, "wb");
    if (!out) {
        pic_error("can't write %s: %s", out_path, std::strerror(errno));
        return PIC_FAULT;
    }
    if (stream_is_terminal(out)) {
        std::fclose(out);
        return refuse_terminal();
    }
    int error = write_and_close(out, bytes);
    return error ? write_error(out_path, error) : PIC_OK;
}

const char MAKE_HELP[] =
    "trazor-pic make [PICTURE [PUZZLE]]\n"
    "    Makes a puzzle file from a picture in plain text: '#' wall, '.' floor,\n"
    "    'S' start and a blank a wall, or the full-width characters U+25A0 wall,\n"
    "    U+3000 floor and U+25C6 start in UTF-8. A byte-order mark, CR LF line\n"
    "    ends and trailing blanks are fine. Walls are added around the picture\n"
    "    where floor touches its edge, but not on the right or at the bottom of\n"
    "    a picture that would be too large with them (said on standard error).\n"
    "    The puzzle is written in Shift-JIS, as the solver reads it; an existing\n"
    "    file is replaced only once the new one is written whole, and one that\n"
    "    you may not write is refused. Standard input and output by default (or\n"
    "    '-'); the puzzle is not written to a terminal.\n";

// make's options: --help (or -h) is answered with make's help; any other word
// that begins with '-', but '-' alone, is an unknown option. The exit status
// of the answer, or -1 when the words hold no option.
static int make_options(int argc, char** argv) {
    for (int i = 0; i < argc; i++) {
        if (argv[i][0] != '-' || argv[i][1] == 0) continue;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(MAKE_HELP, stdout);
            return output_ok(stdout, "standard output") ? PIC_OK : PIC_FAULT;
        }
        pic_error("make: unknown option %s", argv[i]);
        return PIC_USAGE;
    }
    return -1;
}

int make_command(int argc, char** argv) {
    if (int answered = make_options(argc, argv); answered >= 0) return answered;
    if (argc > 2) return PIC_USAGE;
    const char* in_path = argc > 0 && std::strcmp(argv[0], "-") != 0 ? argv[0] : nullptr;
    const char* out_path = argc > 1 ? argv[1] : nullptr;
    const char* name = in_path ? in_path : "standard input";
    FILE* in = in_path ? std::fopen(in_path, "rb") : stdin;
    if (!in) {
        pic_error("can't open %s: %s", in_path, std::strerror(errno));
        return PIC_FAULT;
    }
    std::string text;
    int bad = read_picture(in, name, text);
    if (in_path) std::fclose(in);
    std::string bytes;
    if (bad || make_puzzle(name, text, bytes)) return PIC_FAULT;
    return write_puzzle(out_path, bytes);
}
