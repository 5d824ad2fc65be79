// The drawing on standard error, byte for byte: the board, the search trace
// of -d and the replay of -D, and the UTF-8 form of the glyphs.
#include "tests/support.h"

#include <gtest/gtest.h>

namespace {

const std::string WALL = "\x81\xA1";
const std::string FLOOR = "\x81\x40";
const std::string START = "\x81\x9F";
const std::string PATH = "\x81\x9E";

using Picture = std::vector<std::string>;

// The console chooses for itself, whatever the test's own environment says.
const std::vector<std::string> AUTO = {"TRAZOR_CONSOLE="};

// The 2 x 2 block with the start square at its top left.
const Picture WORKED = WORKED_PICTURE;
// Its first try (right, then down) leaves three dead ends and is given up.
const Picture BACKTRACK = {"#####", "#S..#", "#...#", "#####"};
// Lines of different lengths; the start square stands right of the floor.
const Picture RAGGED = {"#######", "#..S", "#.#", "####"};

struct Square {
    int col;
    int row;
};

std::string at(Square s) {
    return "\x1b[" + std::to_string(s.row + 1) + ";" + std::to_string(2 * s.col + 1) + "H";
}

Square start_of(const Picture& picture) {
    for (int row = 0; row < static_cast<int>(picture.size()); row++)
        for (int col = 0; col < static_cast<int>(picture[row].size()); col++)
            if (picture[row][col] == 'S') return {col, row};
    return {-1, -1};
}

// One more than the last row and the last column that hold a floor square.
Square extent_of(const Picture& picture) {
    Square extent = {0, 0};
    for (int row = 0; row < static_cast<int>(picture.size()); row++)
        for (int col = 0; col < static_cast<int>(picture[row].size()); col++)
            if (picture[row][col] == '.')
                extent = {std::max(extent.col, col + 1), std::max(extent.row, row + 1)};
    return extent;
}

std::string board(const Picture& picture) {
    Square extent = extent_of(picture);
    std::string out = "\x1b[1;1H";
    for (int row = 0; row <= extent.row; row++) {
        for (int col = 0; col <= extent.col; col++) {
            bool floor = row < static_cast<int>(picture.size()) &&
                         col < static_cast<int>(picture[row].size()) && picture[row][col] == '.';
            out += floor ? FLOOR : WALL;
        }
        out += "\n";
    }
    Square start = start_of(picture);
    return out + at(start) + START + at(start);
}

std::string below(const Picture& picture) {
    return "\x1b[" + std::to_string(extent_of(picture).row + 1) + ";1H\n";
}

Square step(Square s, char letter) {
    switch (letter) {
    case 'd':
        return {s.col + 1, s.row};
    case 'e':
        return {s.col, s.row - 1};
    case 's':
        return {s.col - 1, s.row};
    default:
        return {s.col, s.row + 1};
    }
}

// The trace of a walk of the search: the start square is entered first; a
// letter enters the square in that direction, '-' takes the head off the
// path, '!' is a solution (the cursor goes below the board).
std::string trace(const Picture& picture, const std::string& walk) {
    std::vector<Square> path = {start_of(picture)};
    std::string out = at(path.back()) + PATH;
    for (char c : walk) {
        if (c == '!') {
            out += below(picture);
        } else if (c == '-') {
            out += at(path.back()) + FLOOR;
            path.pop_back();
        } else {
            path.push_back(step(path.back(), c));
            out += at(path.back()) + PATH;
        }
    }
    return out;
}

// The replay of a solution: the board afresh, one square per move, the
// cursor left on each, then the cursor below the board.
std::string replay(const Picture& picture, const std::string& letters) {
    Square s = start_of(picture);
    std::string out = board(picture);
    for (char letter : letters) {
        s = step(s, letter);
        out += at(s) + PATH + at(s);
    }
    return out + below(picture);
}

struct TraceCase {
    const char* name;
    Picture picture;
    std::string walk;
    std::string out;
};

TEST(Trace, BoardAndEveryStepOfTheSearch) {
    const TraceCase cases[] = {
        {"worked", WORKED, "dxs!", "OK[p]\ndxs\n"},
        {"backtrack", BACKTRACK, "dx-dxss!", "OK[p]\nddxss\n"},
        {"ragged", RAGGED, "ssx!", "OK[p]\nssx\n"},
    };
    for (const TraceCase& c : cases) {
        TempDir dir;
        dir.write("p", sjis_picture(c.picture));
        // Standard error is a pipe: the bytes go unchanged, whatever the locale.
        RunResult r = run_trazor({"-d", "p"},
                                 {.cwd = dir.path(), .env = {"TRAZOR_CONSOLE=", "LC_ALL=C.UTF-8"}});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, board(c.picture) + trace(c.picture, c.walk)) << c.name;
    }
}

// With -a the search runs out: each solution is followed by the cursor below
// the board, and the start square comes off the path last.
TEST(Trace, AllSolutionsUnwindToTheStartSquare) {
    TempDir dir;
    dir.write("p", sjis_picture(WORKED));
    RunResult r = run_trazor({"-d", "-a", "p"}, {.cwd = dir.path(), .env = AUTO});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "OK(1)[p]\ndxs\nOK(2)[p]\nxde\n");
    EXPECT_EQ(r.err, board(WORKED) + trace(WORKED, "dxs!---xde!----"));
}

TEST(Replay, FirstSolutionSquareBySquare) {
    TempDir dir;
    dir.write("p", sjis_picture(BACKTRACK));
    RunResult r = run_trazor({"-D0", "p"}, {.cwd = dir.path(), .env = AUTO});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "OK[p]\nddxss\n");
    EXPECT_EQ(r.err, replay(BACKTRACK, "ddxss"));
}

TEST(Replay, EverySolutionWithAll) {
    TempDir dir;
    dir.write("p", sjis_picture(WORKED));
    RunResult r = run_trazor({"-D0", "-a", "p"}, {.cwd = dir.path(), .env = AUTO});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "OK(1)[p]\ndxs\nOK(2)[p]\nxde\n");
    EXPECT_EQ(r.err, replay(WORKED, "dxs") + replay(WORKED, "xde"));
}

// Trace and replay together: the replay redraws the board over the trace at
// the solution, before the cursor goes below it.
TEST(Replay, AfterTheTraceOfTheSearch) {
    TempDir dir;
    dir.write("p", sjis_picture(WORKED));
    RunResult r = run_trazor({"-d", "-D0", "p"}, {.cwd = dir.path(), .env = AUTO});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "OK[p]\ndxs\n");
    EXPECT_EQ(r.err, board(WORKED) + trace(WORKED, "dxs") + replay(WORKED, "dxs"));
}

// The glyphs as a UTF-8 terminal gets them, each two columns wide: the black
// square and the diamonds take one column there and get a space.
std::string in_utf8(std::string bytes) {
    const std::pair<std::string, std::string> glyphs[] = {
        {WALL, "\u25A0 "}, {FLOOR, "\u3000"}, {START, "\u25C6 "}, {PATH, "\u25C7 "}};
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        bool glyph = false;
        for (const auto& [sjis, utf8] : glyphs)
            if (bytes.compare(i, 2, sjis) == 0) {
                out += utf8;
                i += 2;
                glyph = true;
                break;
            }
        if (!glyph) out += bytes[i++];
    }
    return out;
}

TEST(Console, ForcedUtf8PadsEveryGlyphToTwoColumns) {
    // In a locale that is not UTF-8 the widths come from C.UTF-8.
    for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
        TempDir dir;
        dir.write("p", sjis_picture(WORKED));
        RunResult r =
            run_trazor({"-d", "p"}, {.cwd = dir.path(), .env = {"TRAZOR_CONSOLE=utf8", locale}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "OK[p]\ndxs\n");
        EXPECT_EQ(r.err, in_utf8(board(WORKED) + trace(WORKED, "dxs!"))) << locale;
    }
}

} // namespace
