// A numbered puzzle drawn by trazor-pic as its users run it: show's text
// drawing byte for byte (numbers on their squares, the end's mark, walls
// between squares in the gap of a row and on lines between rows), show's
// check of a path against the rules, and the SVG pictures of show --svg and
// hints --svg read with a real XML parser.
#include "tests/pic_e2e.h"

#include <expat.h>

#include <set>

namespace {

// Four by four: numbers 2 to 4 (4 is the end), a wall between two squares
// side by side and one between two squares one above the other; one path.
const char WALLED[] = "S...\n....\n....\n....\n"
                      "2 at 1:4\n3 at 3:3\n4 at 4:1\n"
                      "wall 2:1 2:2\nwall 3:3 4:3\n";
const char WALLED_PATH[] = "xxdeeddxsxdxsss";

// A winding corridor numbered square by square up to 12, two walls that it
// goes around.
const char WINDING[] = "S...\n....\n....\n"
                       "2 at 1:2\n3 at 1:3\n4 at 1:4\n5 at 2:4\n6 at 2:3\n7 at 2:2\n"
                       "8 at 2:1\n9 at 3:1\n10 at 3:2\n11 at 3:3\n12 at 3:4\n"
                       "wall 1:1 2:1\nwall 2:3 3:3\n";
// The same with a wall between 11 and 12 (it has no path; the bare picture
// is drawn).
const std::string WINDING_WALLED = std::string(WINDING) + "wall 3:3 3:4\n";

// An end that is no number.
const char END_SQUARE[] = "S..\n...\nend at 2:1\n";

TEST(NumberedShow, NumbersEndAndWallsBetweenSquares) {
    struct Case {
        const char* picture;
        std::string letters;
        std::string out;
    };
    const std::vector<Case> cases = {
        {WALLED, "",
         "████████████\n"
         "██◆     2 ██\n"
         "██ ┃      ██\n"
         "██    3   ██\n"
         "██    ━━  ██\n"
         "██4       ██\n"
         "████████████\n"},
        {WALLED, WALLED_PATH,
         "████████████\n"
         "██◆ ┌───2 ██\n"
         "██│┃│ ┌─┘ ██\n"
         "██└─┘ 3─┐ ██\n"
         "██    ━━│ ██\n"
         "██4─────┘ ██\n"
         "████████████\n"},
        // Numbers of two digits make every square a column wider, so that
        // none covers the step beside it; a wall below the frame's
        // neighbour meets the frame's blocks.
        {WINDING, "dddxsssxddd",
         "██████████████████\n"
         "███◆──2──3──4  ███\n"
         "███━━━      │  ███\n"
         "███8──7──6──5  ███\n"
         "███│     ━━━   ███\n"
         "███9──10─11─12 ███\n"
         "██████████████████\n"},
        // Side by side, two numbers of two digits keep the wall between them.
        {WINDING_WALLED.c_str(), "",
         "██████████████████\n"
         "███◆  2  3  4  ███\n"
         "███━━━         ███\n"
         "███8  7  6  5  ███\n"
         "███      ━━━   ███\n"
         "███9  10 11┃12 ███\n"
         "██████████████████\n"},
        {END_SQUARE, "",
         "██████████\n"
         "██◆     ██\n"
         "██◇     ██\n"
         "██████████\n"},
        {END_SQUARE, "ddxss",
         "██████████\n"
         "██◆───┐ ██\n"
         "██◇───┘ ██\n"
         "██████████\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        TempDir dir;
        dir.write("n.txt", c.picture);
        RunResult r = run_pic({"show", "n.txt", c.letters}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }
}

// A number of three digits widens every square to four columns.
// A corridor of ten rows of ten, every square numbered along it.
TEST(NumberedShow, ANumberOfThreeDigitsWidensEverySquare) {
    std::string picture, rules, letters;
    for (int r = 0; r < 10; r++) {
        picture += r == 0 ? "S.........\n" : "..........\n";
        for (int i = 0; i < 10; i++) {
            int c = r % 2 ? 10 - i : i + 1, number = r * 10 + i + 1;
            if (number > 1)
                rules += std::to_string(number) + " at " + std::to_string(r + 1) + ":" +
                         std::to_string(c) + "\n";
            if (i < 9) letters += r % 2 ? 's' : 'd';
        }
        if (r < 9) letters += 'x';
    }
    TempDir dir;
    dir.write("n.txt", picture + rules);
    RunResult r = run_pic({"show", "n.txt", letters}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split(r.out);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[10], "████100─99──98──97──96──95──94──93──92──91  ████");
    EXPECT_EQ(lines[1], "████◆───2───3───4───5───6───7───8───9───10  ████");
}

// The path from the solver's output is drawn with the marks too, and unique
// draws its one path so.
TEST(NumberedShow, SolverOutputAndUniqueDrawTheMarks) {
    TempDir dir;
    dir.write("n.txt", WALLED);
    std::string drawn = run_pic({"show", "n.txt", WALLED_PATH}, {.cwd = dir.path()}).out;
    RunResult shown = run_pic(
        {"show"}, {.cwd = dir.path(), .input = "OK[n.txt]\n" + std::string(WALLED_PATH) + "\n"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "OK[n.txt]\n" + drawn);
    RunResult unique = run_pic({"unique", "n.txt"}, {.cwd = dir.path()});
    EXPECT_EQ(unique.status, 0) << unique.err;
    EXPECT_EQ(unique.out,
              "n.txt: exactly one path\npath 1: " + std::string(WALLED_PATH) + "\n" + drawn);
}

// A path that breaks a rule is reported where it does, as every other fault
// of a path, and not drawn. Squares are named row:column of the puzzle, its
// frame included.
TEST(NumberedShow, PathsThatBreakTheRules) {
    TempDir dir;
    dir.write("w.txt", WALLED);
    dir.write("e.txt", END_SQUARE);
    dir.write("o.txt", "S..\n...\n2 at 1:3\n3 at 2:2\n");
    struct Case {
        std::string file, letters, err;
    };
    const std::vector<Case> cases = {
        {"w.txt", "xd", "step 2 (d, right) from 3:2 crosses the wall into 3:3"},
        {"w.txt", "ddxx", "step 4 (x, down) from 3:4 enters number 3 at 4:4 before number 2"},
        {"w.txt", "dddxxxse", "step 8 (e, up) from 5:4 crosses the wall into 4:4"},
        {"o.txt", "xdded", "step 2 (d, right) from 3:2 enters number 3 at 3:3 before number 2"},
        {"o.txt", "ddxss", "the path ends at 3:2, not on its end square 3:3"},
        {"e.txt", "xddes", "the path ends at 2:3, not on its end square 3:2"},
        // Squares left out come before the end.
        {"e.txt", "dd",
         "the path ends after 2 steps at 2:4 and leaves 3 floor squares out, the "
         "first at 3:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.letters);
        RunResult r = run_pic({"show", c.file, c.letters}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "trazor-pic: " + c.file + ": " + c.err + "\n");
        RunResult piped =
            run_pic({"show", c.file},
                    {.cwd = dir.path(), .input = "OK[" + c.file + "]\n" + c.letters + "\n"});
        EXPECT_EQ(piped.status, 1);
        EXPECT_EQ(piped.err, "trazor-pic: " + c.file + ": OK[" + c.file + "]: " + c.err + "\n");
    }
}

// ---- SVG ----------------------------------------------------------------------

constexpr int SQUARE = 20; // pixels a square, as trazor-pic draws them

using Square = std::pair<int, int>;     // (row, column) of the puzzle, from 0
using Side = std::pair<Square, Square>; // the two squares a wall stands between

// A numbered puzzle's marks read from the SVG document.
struct Marks {
    int depth = 0;
    bool in_number = false;
    std::string text;
    Square text_square;
    std::map<Square, std::string> numbers; // the texts of class "number"
    std::set<Square> discs;                // the circles of class "number"
    std::set<Side> walls;                  // the lines of class "wall-between"
    std::vector<Square> end_squares;       // the rects of class "end-square"
    bool well_formed = true;
};

int px(const std::map<std::string, std::string>& a, const char* name) {
    return std::stoi(a.at(name));
}

Square square_at(int x, int y) {
    return {y / SQUARE, x / SQUARE};
}

// A wall's line along the side two squares share: vertical between a square
// and the one on its right, horizontal between a square and the one below.
Side wall_side(const std::map<std::string, std::string>& a) {
    int x1 = px(a, "x1"), y1 = px(a, "y1"), x2 = px(a, "x2"), y2 = px(a, "y2");
    EXPECT_EQ(x1 % SQUARE + y1 % SQUARE + x2 % SQUARE + y2 % SQUARE, 0);
    if (x1 == x2) {
        EXPECT_EQ(y2 - y1, SQUARE);
        return {{y1 / SQUARE, x1 / SQUARE - 1}, {y1 / SQUARE, x1 / SQUARE}};
    }
    EXPECT_EQ(y1, y2);
    EXPECT_EQ(x2 - x1, SQUARE);
    return {{y1 / SQUARE - 1, x1 / SQUARE}, {y1 / SQUARE, x1 / SQUARE}};
}

void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    Marks& marks = *static_cast<Marks*>(data);
    std::map<std::string, std::string> a;
    for (int i = 0; atts[i]; i += 2) a[atts[i]] = atts[i + 1];
    std::string element = name, kind = a.count("class") ? a["class"] : "";
    marks.depth++;
    if (element == "text" && kind == "number") {
        marks.in_number = true;
        marks.text.clear();
        marks.text_square = square_at(px(a, "x"), px(a, "y"));
        EXPECT_EQ(a["text-anchor"], "middle");
    } else if (element == "circle" && kind == "number") {
        marks.discs.insert(square_at(px(a, "cx"), px(a, "cy")));
    } else if (element == "line" && kind == "wall-between") {
        marks.walls.insert(wall_side(a));
        EXPECT_GE(std::stoi(a["stroke-width"]), 3);
    } else if (element == "rect" && kind == "end-square") {
        int x = px(a, "x"), y = px(a, "y");
        marks.end_squares.push_back(square_at(x, y));
        EXPECT_EQ(square_at(x + px(a, "width"), y + px(a, "height")), square_at(x, y));
    }
}

void on_end(void* data, const XML_Char* name) {
    Marks& marks = *static_cast<Marks*>(data);
    marks.depth--;
    if (std::string(name) == "text" && marks.in_number) {
        marks.numbers[marks.text_square] = marks.text;
        marks.in_number = false;
    }
}

void on_text(void* data, const XML_Char* text, int length) {
    Marks& marks = *static_cast<Marks*>(data);
    if (marks.in_number) marks.text.append(text, static_cast<size_t>(length));
}

Marks read_marks(const std::string& svg) {
    Marks marks;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &marks);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    marks.well_formed =
        XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return marks;
}

// The squares of WALLED, its frame included: the picture's line:column l:c
// is row l, column c.
const std::map<Square, std::string> WALLED_NUMBERS = {
    {{1, 1}, "1"}, {{1, 4}, "2"}, {{3, 3}, "3"}, {{4, 1}, "4"}};
const std::set<Side> WALLED_WALLS = {{{2, 1}, {2, 2}}, {{3, 3}, {4, 3}}};

TEST(NumberedSvg, NumbersAndWallsInShowAndHints) {
    TempDir dir;
    dir.write("n.txt", WALLED);
    const std::vector<std::vector<std::string>> commands = {
        {"show", "--svg", "n.txt", WALLED_PATH},
        {"show", "--svg", "n.txt", ""},
        {"hints", "--svg", "n.txt"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + " " + command.back());
        RunResult r = run_pic(command, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 0) << r.err;
        Marks marks = read_marks(r.out);
        EXPECT_TRUE(marks.well_formed);
        EXPECT_EQ(marks.numbers, WALLED_NUMBERS);
        // Every number but 1, which stands on the start's dot, has its disc.
        EXPECT_EQ(marks.discs, std::set<Square>({{1, 4}, {3, 3}, {4, 1}}));
        EXPECT_EQ(marks.walls, WALLED_WALLS);
        EXPECT_TRUE(marks.end_squares.empty()) << "the end is the last number";
    }
}

TEST(NumberedSvg, AnEndThatIsNoNumberIsMarked) {
    TempDir dir;
    dir.write("e.txt", END_SQUARE);
    RunResult r = run_pic({"show", "--svg", "e.txt", "ddxss"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    Marks marks = read_marks(r.out);
    EXPECT_EQ(marks.end_squares, std::vector<Square>({{2, 1}}));
    EXPECT_EQ(marks.numbers, (std::map<Square, std::string>{}));
    EXPECT_TRUE(marks.walls.empty());
}

// A plain puzzle's picture has none of the marks.
TEST(NumberedSvg, APlainPuzzleHasNoMarks) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    RunResult r = run_pic({"show", "--svg", "w.txt", "dxs"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* kind : {"number", "wall-between", "end-square"})
        EXPECT_EQ(r.out.find(kind), std::string::npos) << kind;
}

} // namespace
