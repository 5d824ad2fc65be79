// trazor-pic check as its users run it: what the solver reads of a file,
// the reasons why no path can exist, and the report as JSON.
#include "tests/pic_e2e.h"

#include <nlohmann/json.hpp>

namespace {

// ---- check ----------------------------------------------------------------------------

// Puzzle files named p and check's report on each.
struct CheckCase {
    // Only labels the case in failure messages. The file itself is called p in both tests that use
    // the table, so the reports start with "p".
    std::string name;
    // Goes into the file unchanged, which lets a case hold CR LF, NUL bytes, UTF-8 or plain text
    // beside the Shift-JIS squares.
    std::string bytes;
    // The exit status tells whether the file is read as drawn, not whether it can be solved: "a
    // start shut in" has three reasons for no path and still expects 0. A picture read differently
    // from the drawn one, or a refusal, expects 1.
    int status;
    // Compared as a whole, so wording and line order both count. Positions are line:column from
    // one, and columns count squares, not bytes: in the CR LF case three squares of two bytes each
    // come first, and the stray space is at 2:4.
    std::string report;
};

// Both the text test and the JSON test run this table, so a changed report has to hold for both.
// The colours are those of a chessboard, and the start is not counted. In "as drawn" the start is
// 2:2, so 3:3 shares its colour while 2:3 and 3:2 do not: 1 and 2. A path alternates colours,
// beginning with the other one, so the other colour needs the same number or one more. Here 2 = 1
// + 1 fits; the 1 and 3 of "two starts" do not.
std::vector<CheckCase> check_cases() {
    return {
        {"as drawn", sjis_picture({"####", "#S.#", "#..#", "####"}), 0,
         "p: 4 rows, 4 columns, 3 floor squares, start at 2:2\n"
         "p: colours: 1 floor square of the start's, 2 of the other: a path may cover them\n"
         "p: the solver reads it as drawn\n"},
        {"CR LF and a comment", "\x81\xA1\x81\xA1\x81\xA1\r\n\x81\xA1\x81\x9F\x81\x40 start\r\n", 0,
         "p: 2 rows, 3 columns, 1 floor square, start at 2:2\n"
         "p:2:4: the squares end on byte 20 (a half-width space); the rest of the line is ignored\n"
         "p: colours: 0 floor squares of the start's, 1 of the other: a path may cover them\n"
         "p: the solver reads it as drawn\n"},
        {"a stray blank", sjis_picture({"#####", "#S..#", "#. ..#", "#...#", "#####"}), 1,
         "p: 5 rows, 5 columns, 6 floor squares, start at 2:2\n"
         "p:3:3: the row ends early, on byte 20 (a half-width space); the solver reads none of the "
         "squares "
         "after it\n"
         "p: colours: 3 floor squares of the start's, 3 of the other: a path may cover them\n"
         "p: no path: 2 floor squares with a single neighbour, and each can only be the far end: "
         "2:4, 4:4\n"
         "p: the solver reads another picture than the one drawn\n"},
        {"two NUL bytes", sjis_picture({"#####", "#S..#", std::string("#.\0\0..#", 8), "#####"}), 1,
         "p: 4 rows, 5 columns, 3 floor squares, start at 2:2\n"
         "p:3:3: the row ends early, on byte 00 (a NUL); the solver reads none of the squares "
         "after it\n"
         "p: colours: 1 floor square of the start's, 2 of the other: a path may cover them\n"
         "p: no path: 2 floor squares with a single neighbour, and each can only be the far end: "
         "2:4, 3:2\n"
         "p: the solver reads another picture than the one drawn\n"},
        {"a NUL after the squares", sjis_picture({"####", std::string("#S.#\0x", 6), "####"}), 0,
         "p: 3 rows, 4 columns, 1 floor square, start at 2:2\n"
         "p:2:5: the squares end on byte 00 (a NUL); the rest of the line is ignored\n"
         "p: colours: 0 floor squares of the start's, 1 of the other: a path may cover them\n"
         "p: the solver reads it as drawn\n"},
        {"an ASCII letter", sjis_picture({"#####", "#S..#", "#.x.#", "#####"}), 1,
         "p: 4 rows, 5 columns, 3 floor squares, start at 2:2\n"
         "p:3:3: the row ends early, on byte 78 ('x'); the solver reads none of the squares after "
         "it\n"
         "p: colours: 1 floor square of the start's, 2 of the other: a path may cover them\n"
         "p: no path: 2 floor squares with a single neighbour, and each can only be the far end: "
         "2:4, 3:2\n"
         "p: the solver reads another picture than the one drawn\n"},
        {"a full-width character of another lead byte",
         sjis_picture({"#####", "#S..#", "#.\x82\xA0.#", "#####"}), 1,
         "p: 4 rows, 5 columns, 3 floor squares, start at 2:2\n"
         "p:3:3: the row ends early, on bytes 82 A0 (a full-width character); the solver reads "
         "none "
         "of the squares after it\n"
         "p: colours: 1 floor square of the start's, 2 of the other: a path may cover them\n"
         "p: no path: 2 floor squares with a single neighbour, and each can only be the far end: "
         "2:4, 3:2\n"
         "p: the solver reads another picture than the one drawn\n"},
        {"two starts", sjis_picture({"#####", "#S.S#", "#...#", "#####"}), 1,
         "p: 4 rows, 5 columns, 4 floor squares, start at 2:4\n"
         "p:2:2: another start square; the last one, at 2:4, counts and this one is a wall\n"
         "p: colours: 1 floor square of the start's, 3 of the other: no path covers them (it "
         "needs as many of the other colour, or one more)\n"
         "p: the solver reads another picture than the one drawn\n"},
        {"no start", sjis_picture({"####", "#..#", "####"}), 1,
         "p: 3 rows, 4 columns, 2 floor squares, no start\n"
         "p: no start square (81 9F)\n"
         "p: refused by the solver: \"not game file\"\n"},
        {"no floor", sjis_picture({"###", "#S#", "###"}), 1,
         "p: 3 rows, 3 columns, 0 floor squares, start at 2:2\n"
         "p: no floor square (81 40)\n"
         "p: refused by the solver: \"not game file\"\n"},
        {"floor on the frame", sjis_picture({"#.##", ".S.#", "#..#", "####"}), 1,
         "p: 4 rows, 4 columns, 5 floor squares, start at 2:2\n"
         "p:1:2: a floor square in the first line; put a line of walls above\n"
         "p:2:1: a floor square first in its line; put a wall before it\n"
         "p: refused by the solver: \"not game file or too large size\"\n"},
        {"a square the solver does not know", sjis_picture({"####", "#S.\x81\x9E", "####"}), 1,
         "p: 2 rows, 4 columns, 1 floor square, start at 2:2\n"
         "p:2:4: bytes 81 9E are no square (floor 81 40, start 81 9F, wall 81 A1); the solver "
         "stops here\n"
         "p: refused by the solver: \"not game file\"\n"},
        {"33 squares",
         sjis_picture({std::string(32, '#'), "#S" + std::string(31, '.'), std::string(32, '#')}), 1,
         "p: 2 rows, 32 columns, 30 floor squares, start at 2:2\n"
         "p:2:33: more than 32 squares in the line; the solver stops here\n"
         "p: refused by the solver: \"not game file\"\n"},
        {"colours", sjis_picture({"#####", "#S..#", "#.#.#", "#...#", "#####"}), 0,
         "p: 5 rows, 5 columns, 7 floor squares, start at 2:2\n"
         "p: colours: 3 floor squares of the start's, 4 of the other: a path may cover them\n"
         "p: the solver reads it as drawn\n"},
        {"colours that allow no path", sjis_picture({"#####", "#.S.#", "#####"}), 0,
         "p: 3 rows, 5 columns, 2 floor squares, start at 2:3\n"
         "p: colours: 0 floor squares of the start's, 2 of the other: no path covers them (it "
         "needs as many of the other colour, or one more)\n"
         "p: no path: 2 floor squares with a single neighbour, and each can only be the far end: "
         "2:2, 2:4\n"
         "p: the solver reads it as drawn\n"},
        {"a start shut in", sjis_picture({"#####", "#S#.#", "###.#", "#####"}), 0,
         "p: 4 rows, 5 columns, 2 floor squares, start at 2:2\n"
         "p: colours: 1 floor square of the start's, 1 of the other: a path may cover them\n"
         "p: no path: the floor falls into 2 pieces that no path joins: the start's, and those "
         "at 2:4\n"
         "p: no path: no floor square beside the start at 2:2: no path leaves it\n"
         "p: no path: 2 floor squares with a single neighbour, and each can only be the far end: "
         "2:4, 3:4\n"
         "p: the solver reads it as drawn\n"},
        {"UTF-8", "\xE2\x96\xA0\xE2\x97\x86\xE3\x80\x80\xE2\x96\xA0\n\xE2\x96\xA0\n", 1,
         "p: 2 rows, 0 columns, 0 floor squares, no start\n"
         "p:1:1: UTF-8 text, which the solver does not read (trazor-pic make converts it)\n"
         "p: no start square (81 9F)\n"
         "p: no floor square (81 40)\n"
         "p: refused by the solver: \"not game file\"\n"},
        {"a picture in text", "####\n#S.#\n####\n", 1,
         "p: 3 rows, 0 columns, 0 floor squares, no start\n"
         "p:1:1: the squares end on byte 23 ('#'); the rest of the line is ignored\n"
         "p:2:1: the squares end on byte 23 ('#'); the rest of the line is ignored\n"
         "p:3:1: the squares end on byte 23 ('#'); the rest of the line is ignored\n"
         "p: no start square (81 9F)\n"
         "p: no floor square (81 40)\n"
         "p: a picture in text ('#' wall, '.' floor, 'S' start), which the solver does not "
         "read: trazor-pic make converts it\n"
         "p: refused by the solver: \"not game file\"\n"},
        // Text that make refuses too (two starts) is no picture to convert.
        {"text that is no picture", "SS.\n", 1,
         "p: 1 row, 0 columns, 0 floor squares, no start\n"
         "p:1:1: the squares end on byte 53 ('S'); the rest of the line is ignored\n"
         "p: no start square (81 9F)\n"
         "p: no floor square (81 40)\n"
         "p: refused by the solver: \"not game file\"\n"},
    };
}

// Covers the text form of the report; the JSON tests below rebuild this same text from the fields.
TEST(Check, ReportsWhatTheSolverReads) {
    for (const CheckCase& c : check_cases()) {
        TempDir dir;
        dir.write("p", c.bytes);
        // Running inside the folder lets the argument be the bare name p. The report repeats the
        // name as given, so a full path would put the temporary folder into each expected line.
        RunResult r = run_pic({"check", "p"}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.report) << c.name;
        // Findings about a puzzle, refusals included, belong to standard output; standard error
        // has to stay empty even when the status is 1.
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// The reasons for "no path" that cost a few passes over the squares, each
// naming its squares by row:column, on pictures that the solver answers with
// "Failed".
TEST(Check, ReasonsWhyNoPathCanExist) {
    // A large open room with one floor square walled in on all sides.
    std::vector<std::string> walled_in = open_square_picture(30);
    // These four squares are the neighbours of walled_in[11][10], which stays floor. The indices
    // count from zero and the report from one, hence 12:11 in the expected reasons. The table
    // below copies the picture, so the walls have to be in place before it.
    walled_in[10][10] = walled_in[12][10] = walled_in[11][9] = walled_in[11][11] = '#';
    // Each picture isolates a reason. In "dead ends" three squares have a single neighbour, but a
    // path has one far end. In "a cut square" removing 3:4 leaves three pieces, left, right and
    // below, and a path that starts in one and crosses 3:4 once reaches at most one more. In "a
    // start between two rooms" the cut square is the start itself, which a path leaves once, so
    // even two pieces are too many.
    const struct {
        const char* name;
        std::vector<std::string> picture;
        // Empty means that no reason is expected, and the loop below then also expects the solver
        // to find a path.
        std::string reasons; // the report's lines between colours and verdict
    } cases[] = {
        {"a square walled in", walled_in,
         "p: no path: the floor falls into 2 pieces that no path joins: the start's, and those "
         "at 12:11\n"
         "p: no path: a floor square with no floor square beside it: 12:11\n"},
        {"dead ends",
         {"#######", "#S....#", "#.##.##", "#######"},
         "p: no path: 3 floor squares with a single neighbour, and each can only be the far end: "
         "2:6, 3:2, 3:5\n"},
        {"a cut square",
         {"#######", "#S.#..#", "#.....#", "###.###", "##...##", "##...##", "#######"},
         "p: no path: a square that a path passes once, whose removal leaves more pieces than it "
         "can visit in turn: 3:4\n"},
        {"a start between two rooms",
         {"########", "#..S...#", "#..#...#", "########"},
         "p: no path: a square that a path passes once, whose removal leaves more pieces than it "
         "can visit in turn: 2:4\n"},
        {"a path exists", {"#####", "#S..#", "#...#", "#####"}, ""},
        {"a start in the first line", {"#S##", "#..#", "#..#", "####"}, ""},
    };
    // Cuts the lines between the colours line and the verdict out of the report, then lets the
    // solver itself confirm what those lines claim.
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("p", sjis_picture(c.picture));
        RunResult r = run_pic({"check", "p"}, {.cwd = dir.path()});
        size_t colours = r.out.find("p: colours:");
        // The first byte after the colours line. If that line is missing, the search fails too and
        // this wraps to 0, which does no harm because the assertions below end the test before the
        // value is used.
        size_t after = r.out.find('\n', colours) + 1;
        // Looking for this exact verdict also requires that the picture is read as drawn; a
        // refusal or another reading stops the test here.
        size_t verdict = r.out.find("p: the solver reads it as drawn\n");
        ASSERT_NE(colours, std::string::npos) << c.name << "\n" << r.out;
        ASSERT_NE(verdict, std::string::npos) << c.name << "\n" << r.out;
        // With no reasons the verdict follows the colours line directly, so both positions are
        // equal and the cut text is empty.
        EXPECT_EQ(r.out.substr(after, verdict - after), c.reasons) << c.name;
        // A puzzle without a path is still a readable file, so the status stays 0.
        EXPECT_EQ(r.status, 0) << c.name;
        // Ties the two programs together: a reason that check gives for a puzzle the solver can
        // solve, or a puzzle it fails on without a given reason, breaks the test.
        RunResult solved = run_trazor({"-c", "p"}, {.cwd = dir.path()});
        EXPECT_EQ(solved.out, c.reasons.empty() ? "p OK\n" : "p Failed\n") << c.name;
    }
}

// Two limits on the file itself, not on the squares: 127 bytes in a line and 39 lines.
TEST(Check, LongLinesAndTooManyLines) {
    TempDir dir;
    // 4 squares and a comment of 130 bytes: the solver reads the comment's
    // end as a row of its own, and every later row one further down.
    // A NUL at the start of the comment changes nothing of that.
    for (std::string comment :
         {std::string(130, 'c'), std::string(1, '\0') + std::string(129, 'c')}) {
        // The second line holds 4 squares of two bytes and 130 bytes of comment, 138 in all. The
        // solver takes 127 and reads the other 11 as a row without squares, so four drawn lines
        // become 5 rows. That extra row parts the start's line from the floor below it, which
        // makes two pieces of a floor that is joined in the drawing.
        dir.write("long", sjis_picture({"####", "#S.#" + comment, "#..#", "####"}));
        // The byte right after the squares is the one the report names. Tested as a condition, the
        // NUL is false and the letter c is true.
        std::string end = comment[0] ? "byte 63 ('c')" : "byte 00 (a NUL)";
        RunResult r = run_pic({"check", "long"}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1);
        // Squares are named by their line in the file, not by the solver's row: the lower floor is
        // at 3:2 although the extra row pushes it down to the solver's fourth.
        EXPECT_EQ(r.out, "long: 5 rows, 4 columns, 3 floor squares, start at 2:2\n"
                         "long:2:5: the squares end on " +
                             end +
                             "; the rest of the line is ignored\n"
                             "long:2: the line is longer than 127 bytes; the solver reads the "
                             "rest of it, from byte 128 on, as another row\n"
                             "long: colours: 1 floor square of the start's, 2 of the other: a "
                             "path may cover them\n"
                             "long: no path: the floor falls into 2 pieces that no path joins: "
                             "the start's, and those at 3:2\n"
                             "long: no path: 3 floor squares with a single neighbour, and each "
                             "can only be the far end: 2:3, 3:2, 3:3\n"
                             "long: the solver reads another picture than the one drawn\n");
    }

    Picture tall(40, "###");
    // Gives the picture a start and one floor square; without them the report would also complain
    // that these are missing, as in "no start" and "no floor" above.
    tall[1] = "#S.";
    dir.write("tall", sjis_picture(tall));
    RunResult t = run_pic({"check", "tall"}, {.cwd = dir.path()});
    EXPECT_EQ(t.status, 1);
    // A refused file gets neither a colours line nor reasons for no path.
    EXPECT_EQ(t.out, "tall: 40 rows, 3 columns, 1 floor square, start at 2:2\n"
                     "tall:40: more than 39 lines; the solver stops here\n"
                     "tall: refused by the solver: \"not game file\"\n");
}

// A file that cannot be opened makes the status 1 but does not stop the files after it.
TEST(Check, SeveralFilesAndTheStatusOfAll) {
    TempDir dir;
    dir.write("good", sjis_picture(WORKED_PICTURE));
    RunResult good = run_pic({"check", "good", "good"}, {.cwd = dir.path()});
    EXPECT_EQ(good.status, 0);
    // Three lines for each of the two files: the counts, the colours and the verdict. The same
    // file may be named twice and is reported twice.
    EXPECT_EQ(split(good.out).size(), 6u);
    RunResult mixed = run_pic({"check", "good", "gone", "good"}, {.cwd = dir.path()});
    EXPECT_EQ(mixed.status, 1);
    std::vector<std::string> lines = split(mixed.out);
    // Three lines for good, one for gone and three for good again, so the failure is at index 3
    // and the last verdict at index 6.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], "can't open gone: No such file or directory");
    EXPECT_EQ(lines[6], "good: the solver reads it as drawn");
    // A name's control bytes are escaped in the report.
    RunResult odd = run_pic({"check", "g\x1B[1m\x7F"}, {.cwd = dir.path()});
    // The ESC and DEL bytes come out as the four characters \x1B and \x7F, so a file name cannot
    // send control sequences to the terminal. The printable "[1m" between them stays as it is.
    EXPECT_EQ(odd.out, "can't open g\\x1B[1m\\x7F: No such file or directory\n");
    // A folder is no puzzle file, and the report says why it cannot be read.
    dir.make_dir("d");
    RunResult folder = run_pic({"check", "d"}, {.cwd = dir.path()});
    EXPECT_EQ(folder.status, 1);
    // The failure to read a file is part of the report on standard output, unlike that of standard
    // input, which goes to standard error.
    EXPECT_EQ(folder.out, "can't open d: Is a directory\n");
}

// "-" is the puzzle on standard input, reported as that of a file is.
TEST(Check, StandardInput) {
    TempDir dir;
    // The half-width space in the second line ends that row early at 2:4, so the report has a
    // finding with a position and not just the three usual lines.
    std::string puzzle = sjis_picture({"#####", "#S. .#", "#...#", "#####"});
    dir.write("p", puzzle);
    RunResult file = run_pic({"check", "p"}, {.cwd = dir.path()});
    // Standard input comes before the file, so the output has to hold both reports in the order of
    // the arguments.
    RunResult piped = run_pic({"check", "-", "p"}, {.cwd = dir.path(), .input = puzzle});
    ASSERT_EQ(file.status, 1);
    // Makes sure that the report used as the model does contain a positioned finding before the
    // other one is derived from it.
    ASSERT_NE(file.out.find("p:2:4: the row ends early"), std::string::npos) << file.out;
    // The same report, under the name of standard input.
    std::string expected;
    // Each line of the file's report starts with its one-letter name, so dropping one character
    // and putting "standard input" there gives the line expected for the piped puzzle. split
    // removes the newlines, which are added back.
    for (const std::string& line : split(file.out))
        expected += "standard input" + line.substr(1) + "\n";
    EXPECT_EQ(piped.out, expected + file.out);
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err, "");
    // No file is left behind in the temporary folder.
    RunResult clean = run_pic({"check", "-"}, {.cwd = dir.path(),
                                               .input = sjis_picture(WORKED_PICTURE),
                                               .env = {"TMPDIR=" + dir.path()}});
    // TMPDIR points at the test's own folder, so a temporary file left there would show up in the
    // listing below.
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(split(clean.out).back(), "standard input: the solver reads it as drawn");
    // Only the puzzle written at the beginning may be there. This has to run before the folder for
    // the next step is made, or that would be listed too.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"p"});
    // Standard input that cannot be read.
    dir.make_dir("folder");
    // An empty name makes run_redirected close descriptor 0, so reading it fails as a bad
    // descriptor. A folder can be opened for reading, but its bytes cannot be read.
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"", "Bad file descriptor"}, {"folder", "Is a directory"}};
    for (const auto& [in, reason] : unreadable) {
        // The output is sent to /dev/null because the default of run_redirected is /dev/full,
        // where a failing write would add an error of its own. The name "folder" is relative and
        // works because the child changes directory before it opens its input.
        RunResult r =
            run_redirected({"check", "-"}, {.cwd = dir.path(), .out = "/dev/null", .in = in});
        EXPECT_EQ(r.status, 1) << reason;
        EXPECT_EQ(r.err, "trazor-pic: can't read standard input: " + reason + "\n");
    }
}

// ---- check --json ------------------------------------------------------------

using nlohmann::json;

// The lines of the text report that a JSON object of check --json stands for,
// built from its fields alone.
std::string report_of(const json& o) {
    // Needs the object of a file that was opened: one with "opened" false has no counts, start or
    // verdict. The fields are looked up in a const object, which does not add a missing key, so
    // they have to be present. A field of another type than the one asked for throws.
    std::string name = o["file"], text;
    int rows = o["rows"], cols = o["cols"], floor = o["floor"];
    // The plural ending: 1 gives "1 row", while 0 and larger numbers give "0 columns" and "3
    // rows".
    auto s = [](int n) { return std::string(n == 1 ? "" : "s"); };
    text = name + ": " + std::to_string(rows) + " row" + s(rows) + ", " + std::to_string(cols) +
           " column" + s(cols) + ", " + std::to_string(floor) + " floor square" + s(floor);
    // Start is a pair of row and column, counted from one as in the text, or null when the picture
    // has none.
    if (o["start"].is_null())
        text += ", no start\n";
    else
        text += ", start at " + std::to_string(int(o["start"][0])) + ":" +
                std::to_string(int(o["start"][1])) + "\n";
    for (const json& problem : o["problems"]) {
        text += name;
        // Line and column are null independently of each other. "No start square" has neither, a
        // line that is too long has just its line, and a stray byte has both, which gives the
        // forms "p:", "p:2:" and "p:2:4:".
        if (!problem["line"].is_null()) text += ":" + std::to_string(int(problem["line"]));
        if (!problem["column"].is_null()) text += ":" + std::to_string(int(problem["column"]));
        text += ": " + std::string(problem["message"]) + "\n";
    }
    // Null for a refused file, whose text report has no colours line either.
    if (!o["colours"].is_null()) {
        // "start" is the number of floor squares in the start's colour, not a position as in the
        // field of the same name one level up.
        int same = o["colours"]["start"], other = o["colours"]["other"];
        text += name + ": colours: " + std::to_string(same) + " floor square" + s(same) +
                " of the start's, " + std::to_string(other) + " of the other: " +
                (o["colours"]["path_may_cover"]
                     ? "a path may cover them"
                     : "no path covers them (it needs as many of the other colour, or one more)") +
                "\n";
    }
    // The colours' reason is among the reasons, there when they allow no
    // path; the report's colours line says it.
    bool colours_reason = false;
    for (const json& reason : o["reasons"]) {
        std::string words = reason["text"];
        // Searching backwards from position 0 can match only there, so this tests whether the
        // words begin with "colours: ". Such a reason has no squares and is left out of the text,
        // or the colours would be reported twice.
        if (words.rfind("colours: ", 0) == 0 && reason["squares"].empty()) {
            colours_reason = true;
            continue;
        }
        text += name + ": no path: " + words + "\n";
    }
    // Checks both directions: the reason has to be there when the colours allow no path and absent
    // when they allow one. As the text built here leaves it out, comparing the reports would not
    // notice a mistake.
    if (!o["colours"].is_null()) {
        EXPECT_EQ(colours_reason, !o["colours"]["path_may_cover"].get<bool>()) << o;
    }
    // "refused" is the one verdict that comes with a refusal, the solver's own message, which the
    // text puts in quotes.
    std::string verdict = o["verdict"];
    if (verdict == "refused")
        text += name + ": refused by the solver: \"" + std::string(o["refusal"]) + "\"\n";
    else
        text += name + (verdict == "as drawn" ? ": the solver reads it as drawn\n"
                                              : ": the solver reads another picture than the one "
                                                "drawn\n");
    return text;
}

// Every finding of the text report is in the JSON object, field by field.
TEST(CheckJson, OneObjectALineHoldingTheWholeReport) {
    // Uses the same expected texts as the test of the plain report, so a finding that is missing
    // from the JSON or has a wrong field shows up as a difference in the rebuilt text.
    for (const CheckCase& c : check_cases()) {
        // Puts the case's name on failures below, including those raised inside report_of.
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("p", c.bytes);
        RunResult r = run_pic({"check", "--json", "p"}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
        // Exactly one newline means one object on one line, so readers can take the output line by
        // line. It is an assertion because parsing anything else would throw.
        ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        json o = json::parse(r.out);
        EXPECT_EQ(o["opened"], true);
        EXPECT_EQ(o["ok"], c.status == 0);
        // The refusal is null exactly when the verdict is something other than "refused".
        EXPECT_EQ(o["refusal"].is_null(), o["verdict"] != "refused");
        EXPECT_EQ(report_of(o), c.report);
    }
}

// Files that cannot be opened, several files and standard input: one line
// each, in order; names in any bytes make JSON strings.
TEST(CheckJson, FilesThatCannotBeOpenedAndNamesInAnyBytes) {
    // Five arguments of different kinds in one run, to show that a failure in one leaves the lines
    // of the others in place.
    TempDir dir;
    dir.write("good", sjis_picture(WORKED_PICTURE));
    dir.make_dir("d");
    // A quote, a backslash, ESC, DEL, Shift-JIS bytes that are no UTF-8, and UTF-8.
    const std::string odd = "g\"\\\x1B\x7F\x82\xA0\xE6\x97\xA5.txt";
    dir.write(odd, sjis_picture(WORKED_PICTURE));
    // The piped picture has no floor square, so it is opened and read but refused. That tells it
    // apart from gone and d, which are not read at all.
    RunResult r = run_pic({"check", "--json", "good", "gone", "d", odd, "-"},
                          {.cwd = dir.path(), .input = sjis_picture({"###", "#S#", "###"})});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = split(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    // An object for a file that cannot be opened ends after the error; it has no counts or verdict
    // set to null.
    EXPECT_EQ(lines[1], "{\"file\": \"gone\", \"opened\": false, \"ok\": false, \"error\": \"No "
                        "such file or directory\"}");
    EXPECT_EQ(lines[2], "{\"file\": \"d\", \"opened\": false, \"ok\": false, \"error\": \"Is a "
                        "directory\"}");
    // The Shift-JIS bytes as lone surrogates, which a parser that takes
    // only whole characters refuses: the rest of the line is read without it.
    const std::string escaped =
        "{\"file\": \"g\\\"\\\\\\u001b\\u007f\\udc82\\udca0\xE6\x97\xA5.txt\", ";
    // A byte that is no UTF-8 becomes 0xDC00 plus its value: 82 gives dc82 and A0 gives dca0. The
    // UTF-8 character after them stays as its three bytes. This has to be an assertion, since the
    // next line cuts the text at this length.
    ASSERT_EQ(lines[3].substr(0, escaped.size()), escaped);
    // From here on the object's name is a replacement; the real one has been checked by the line
    // above.
    lines[3] = "{\"file\": \"odd\", " + lines[3].substr(escaped.size());
    std::vector<json> objects;
    for (const std::string& line : lines) objects.push_back(json::parse(line));
    EXPECT_EQ(objects[0]["file"], "good");
    EXPECT_EQ(objects[0]["ok"], true);
    EXPECT_EQ(objects[3]["ok"], true);
    // The JSON keeps the argument "-" as the name, where the text report says "standard input".
    EXPECT_EQ(objects[4]["file"], "-");
    EXPECT_EQ(objects[4]["verdict"], "refused");
    EXPECT_EQ(objects[4]["refusal"], "not game file");
    // Standard input that cannot be read still gets its line.
    RunResult closed = run_redirected({"check", "--json", "-"},
                                      {.cwd = dir.path(), .out = dir.path() + "/out", .in = ""});
    // Standard input is closed here, and the object goes to a file because run_redirected returns
    // no standard output.
    EXPECT_EQ(closed.status, 1);
    // The failure is told twice, to people on standard error and to programs in the JSON line
    // below, with the same reason in both.
    EXPECT_EQ(closed.err, "trazor-pic: can't read standard input: Bad file descriptor\n");
    EXPECT_EQ(dir.read("out"), "{\"file\": \"-\", \"opened\": false, \"ok\": false, \"error\": "
                               "\"Bad file descriptor\"}\n");
}

} // namespace
