// trazor-pic generate's options as its users give them: --count with a folder
// or a pattern, --walls, --start, --grade, --json, and the faults of each.
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace {

using json = nlohmann::json;
using Picture = std::vector<std::string>;

// ---- generate's options --------------------------------------------------------

// --count with a folder or a pattern: the files named from 1, each different,
// each the puzzle of its own seed (the seed given, then the next ones), each
// with one path; a folder's files are p001.txt, ...
TEST(Generate, ManyPuzzlesIntoAFolderOrByAPattern) {
    TempDir dir;
    const struct {
        const char* out;
        std::vector<std::string> names;
    } cases[] = {
        {"./", {"p001.txt", "p002.txt", "p003.txt"}},
        {"q%03d.txt", {"q001.txt", "q002.txt", "q003.txt"}},
        {"r-%d", {"r-1", "r-2", "r-3"}},
        {"100%%-%2d.txt", {"100%- 1.txt", "100%- 2.txt", "100%- 3.txt"}},
    };
    for (const auto& c : cases) {
        RunResult r = run_pic({"generate", "7", "6", "--seed", "40", "--count", "3", "-o", c.out},
                              {.cwd = dir.path()});
        ASSERT_EQ(r.status, 0) << c.out << " " << r.err;
        EXPECT_EQ(r.err, "");
        std::set<std::string> files;
        for (size_t k = 0; k < c.names.size(); k++) {
            std::string file = dir.read(c.names[k]);
            files.insert(file);
            std::string seed = std::to_string(40 + k);
            EXPECT_EQ(file, run_pic({"generate", "7", "6", "--seed", seed}).out) << c.names[k];
            EXPECT_EQ(run_trazor({"-c", "-a", c.names[k]}, {.cwd = dir.path()}).out,
                      c.names[k] + " 1\n");
        }
        EXPECT_EQ(files.size(), 3u) << c.out;
    }
}

// The names of many puzzles are made up, so none replaces a file that is
// there (other work, say) unless --force says so: refused with status 1
// before anything is written. One file named with -o is replaced, as make
// replaces it.
TEST(Generate, ManyPuzzlesReplaceNoFileUnlessForced) {
    TempDir dir;
    dir.write("keep002.txt", "other work");
    RunResult refused =
        run_pic({"generate", "5", "5", "--count", "3", "-o", "keep%03d.txt"}, {.cwd = dir.path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "trazor-pic: generate: keep002.txt exists; --force replaces it\n");
    EXPECT_EQ(dir.read("keep002.txt"), "other work");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/keep001.txt"));
    // A link to nowhere is a name taken too.
    std::filesystem::create_symlink("nowhere", dir.path() + "/p001.txt");
    RunResult linked =
        run_pic({"generate", "5", "5", "--count", "2", "-o", "./"}, {.cwd = dir.path()});
    EXPECT_EQ(linked.status, 1);
    EXPECT_EQ(linked.err, "trazor-pic: generate: ./p001.txt exists; --force replaces it\n");

    RunResult forced =
        run_pic({"generate", "5", "5", "--count", "3", "-o", "keep%03d.txt", "--force"},
                {.cwd = dir.path()});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(dir.read("keep002.txt"), run_pic({"generate", "5", "5", "--seed", "2"}).out);
    dir.write("one.txt", "old");
    EXPECT_EQ(run_pic({"generate", "5", "5", "-o", "one.txt"}, {.cwd = dir.path()}).status, 0);
    EXPECT_EQ(dir.read("one.txt"), run_pic({"generate", "5", "5"}).out);
}

// Seeds end at 2^64 - 1: a count that would run past it is refused with
// status 2 before anything is made; a count that ends on the last seed is
// made.
TEST(Generate, SeedsDoNotRunPastTheLast) {
    TempDir dir;
    const std::string most = "18446744073709551615", before = "18446744073709551614";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--count", "3", "--seed", before, "-o", "a%d"},
         2,
         "trazor-pic: generate: --count 3 from seed " + before + " runs past the last seed, " +
             most + "\n"},
        {{"--count", "2", "--seed", most, "-o", "b%d"},
         2,
         "trazor-pic: generate: --count 2 from seed " + most + " runs past the last seed, " + most +
             "\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"generate", "2", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    RunResult last = run_pic({"generate", "4", "4", "--count", "2", "--seed", before, "-o", "c%d"},
                             {.cwd = dir.path()});
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(dir.read("c2"), run_pic({"generate", "4", "4", "--seed", most}).out);
    EXPECT_NE(dir.read("c2"), run_pic({"generate", "4", "4", "--seed", "0"}).out);
}

// The questions take a picture in text as make reads it: every answer, its
// bytes and status, is the one of the puzzle make writes of it. Text that
// is no picture stays refused.
TEST(Questions, ReadPicturesInTextAsMakeDoes) {
    TempDir text_dir, made_dir;
    const std::string pictures[] = {
        "#####\n#S..#\n#####\n",                // one path
        "S.\n..\n",                             // several, the frame added by make
        "#######\n#S....#\n#.##.##\n#######\n", // none
    };
    for (const std::string& picture : pictures) {
        text_dir.write("p", picture);
        made_dir.write("pic.txt", picture);
        ASSERT_EQ(run_pic({"make", "pic.txt", "p"}, {.cwd = made_dir.path()}).status, 0);
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"unique", "p"},
                                                   {"hints", "--json", "p"},
                                                   {"grade", "--explain", "p"},
                                                   {"text", "p"},
                                                   {"unique", "-"}}) {
            RunResult from_text = run_pic(args, {.cwd = text_dir.path(), .input = picture});
            RunResult from_made =
                run_pic(args, {.cwd = made_dir.path(), .input = made_dir.read("p")});
            EXPECT_NE(from_made.status, 1) << args[0] << "\n" << from_made.err;
            EXPECT_EQ(from_text.status, from_made.status) << args[0] << "\n" << picture;
            EXPECT_EQ(from_text.out, from_made.out) << args[0] << "\n" << picture;
            EXPECT_EQ(from_text.err, from_made.err) << args[0] << "\n" << picture;
        }
    }
    text_dir.write("two", "SS.\n");
    RunResult refused = run_pic({"unique", "two"}, {.cwd = text_dir.path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "trazor-pic: two: refused by the solver: \"not game file\"\n");
}

// A name for many puzzles that is none: no conversion, two, or another than
// %d; --count without -o. Refused with status 2 before anything is written.
TEST(Generate, PatternsThatAreNoneAreRefused) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--count", "2", "-o", "plain.txt"},
         "trazor-pic: generate: --count 2 needs -o FOLDER/ or a pattern such as p%03d.txt\n"},
        {{"--count", "2"},
         "trazor-pic: generate: --count 2 needs -o FOLDER/ or a pattern such as p%03d.txt\n"},
        {{"--count", "2", "-o", "p%d-%d"},
         "trazor-pic: generate: -o 'p%d-%d' needs exactly one %d (or %03d, ...) and no other %\n"},
        {{"--count", "2", "-o", "p%s%d"},
         "trazor-pic: generate: -o 'p%s%d' needs exactly one %d (or %03d, ...) and no other %\n"},
        {{"-o", "p%n"},
         "trazor-pic: generate: -o 'p%n' needs exactly one %d (or %03d, ...) and no other %\n"},
        {{"--count", "2", "-o", "p%"},
         "trazor-pic: generate: -o 'p%' needs exactly one %d (or %03d, ...) and no other %\n"},
        {{"--count", "0", "-o", "./"},
         "trazor-pic: generate: --count '0' is not a whole number from 1 to 10000\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"generate", "5", "5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())); // nothing written
}

// --start ROW:COL names a square as check does, the frame in row and column
// 1; one on the frame or beyond the picture, or no square at all, is refused.
TEST(Generate, StartSquaresAndTheirFaults) {
    RunResult at = run_pic({"generate", "6", "5", "--start", "4:5", "--seed", "3"});
    ASSERT_EQ(at.status, 0) << at.err;
    Picture picture = ascii_picture(at.out);
    EXPECT_EQ(picture[3][4], 'S') << at.out;
    const struct {
        const char* start;
        std::string message;
    } cases[] = {
        {"1:3", "the start 1:3 is on the frame's wall: the room is rows 2 to 6, columns 2 to 7"},
        {"7:3", "the start 7:3 is on the frame's wall: the room is rows 2 to 6, columns 2 to 7"},
        {"3:9", "the start 3:9 is outside the puzzle: the room is rows 2 to 6, columns 2 to 7"},
        {"0:0", "the start 0:0 is outside the puzzle: the room is rows 2 to 6, columns 2 to 7"},
        {"middle", "--start 'middle' is none of corner, edge, inside, ROW:COL"},
        {"3:", "--start '3:' is none of corner, edge, inside, ROW:COL"},
        {"-3:4", "--start '-3:4' is none of corner, edge, inside, ROW:COL"},
    };
    for (const auto& c : cases) {
        RunResult r = run_pic({"generate", "6", "5", "--start", c.start});
        EXPECT_EQ(r.status, 2) << c.start;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                  "trazor-pic: generate: " + c.message + "\n");
    }
}

// --grade steers the seed's puzzle to the grade: the puzzle written has
// that grade and exactly one path, the same bytes at 1 and 4 threads, and
// standard error (no terminal) names its seed and grade, nothing more. The
// hard one is the first hard of steerings of seeds drawn from the seed,
// run side by side: at 20 x 20 seed 3 the seed's own puzzle.
struct GradeCase {
    std::string width, height, seed, grade;
};

void PrintTo(const GradeCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height << " seed " << c.seed << " " << c.grade;
}

class GradeAskedFor : public testing::TestWithParam<GradeCase> {};

TEST_P(GradeAskedFor, IsTheGradeMade) {
    const GradeCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = {"generate", c.width, c.height, "--seed", c.seed,
                                     "--grade",  c.grade, "-o",     "g"};
    RunResult one = run_pic(args, {.cwd = dir.path(), .env = {"TRAZOR_THREADS=1"}});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "trazor-pic: generate: seed " + c.seed + ", " + c.grade + "\n");
    std::string bytes = dir.read("g");
    RunResult four = run_pic(args, {.cwd = dir.path(), .env = {"TRAZOR_THREADS=4"}});
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_EQ(dir.read("g"), bytes);
    EXPECT_EQ(run_pic({"grade", "g"}, {.cwd = dir.path()}).out.substr(0, 4 + c.grade.size()),
              "g: " + c.grade + "\n");
    EXPECT_EQ(run_pic({"unique", "g"}, {.cwd = dir.path()}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Generate, GradeAskedFor,
    testing::Values(GradeCase{"9", "9", "1", "easy"}, GradeCase{"20", "20", "1", "easy"},
                    GradeCase{"31", "16", "1", "easy"}, GradeCase{"6", "6", "1", "medium"},
                    GradeCase{"10", "10", "2", "medium"}, GradeCase{"20", "20", "3", "hard"}),
    [](const testing::TestParamInfo<GradeCase>& param) {
        const GradeCase& c = param.param;
        return c.grade + "_" + c.width + "x" + c.height + "_seed" + c.seed;
    });

// Hard is the first of the steerings of seeds drawn from the seed to reach
// it in the fewest rounds, a steering's own first puzzle its round 0. At
// 20 x 20 seed 11 the puzzles of the seed and of the first six seeds drawn
// are not hard and that of the seventh is: that puzzle, as plain generate
// makes it of its seed, is the one written at 1 and at 4 threads, while
// the steerings after it are stopped.
TEST(Generate, HardIsTheFirstSteeringToReachIt) {
    std::mt19937_64 draw(11);
    uint64_t seventh = 0;
    for (int k = 0; k < 7; k++) seventh = draw();
    std::string plain = run_pic({"generate", "20", "20", "--seed", std::to_string(seventh)}).out;
    ASSERT_NE(plain, "");
    EXPECT_NE(run_pic({"generate", "20", "20", "--seed", "11"}).out, plain);
    for (const char* threads : {"TRAZOR_THREADS=1", "TRAZOR_THREADS=4"}) {
        RunResult hard = run_pic({"generate", "20", "20", "--seed", "11", "--grade", "hard"},
                                 {.env = {threads}});
        EXPECT_EQ(hard.status, 0) << threads;
        EXPECT_EQ(hard.out, plain) << threads;
        EXPECT_EQ(hard.err, "trazor-pic: generate: seed 11, hard\n") << threads;
    }
}

// --count with --grade: files 1..K, puzzle k of seed N + k - 1, each the
// puzzle that seed alone makes.
TEST(Generate, AGradeCountedNumbersItsFilesFromOne) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "/e");
    RunResult r = run_pic(
        {"generate", "8", "8", "--seed", "40", "--grade", "easy", "--count", "3", "-o", "e/"},
        {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "trazor-pic: generate: e/p001.txt: seed 40, easy\n"
                     "trazor-pic: generate: e/p002.txt: seed 41, easy\n"
                     "trazor-pic: generate: e/p003.txt: seed 42, easy\n");
    for (int k = 1; k <= 3; k++)
        EXPECT_EQ(
            dir.read("e/p00" + std::to_string(k) + ".txt"),
            run_pic({"generate", "8", "8", "--seed", std::to_string(39 + k), "--grade", "easy"})
                .out);
}

// A grade that cannot be had at the size is refused at once, naming what
// can; a grade word that is none is a usage error.
TEST(Generate, AGradeThatCannotBeHadIsRefused) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"2", "2", "--grade", "hard"},
         "trazor-pic: generate: no hard puzzle at 2 x 2; easy can be had\n"},
        {{"5", "5", "--grade", "medium"},
         "trazor-pic: generate: no medium puzzle at 5 x 5; easy can be had\n"},
        {{"10", "10", "--grade", "hard"},
         "trazor-pic: generate: no hard puzzle at 10 x 10; easy and medium can be had\n"},
        {{"3", "11", "--grade", "beyond", "--count", "5", "-o", "x%d"},
         "trazor-pic: generate: no beyond puzzle at 3 x 11; easy can be had\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::vector<std::string> args = {"generate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    RunResult word = run_pic({"generate", "5", "5", "--grade", "extreme"});
    EXPECT_EQ(word.status, 2);
    EXPECT_EQ(word.err.substr(0, word.err.find('\n') + 1),
              "trazor-pic: generate: --grade 'extreme' is none of easy, medium, hard, beyond\n");
}

// --walls: met within 3 points where it can be, else said why, the puzzle
// written all the same.
TEST(Generate, TheShareOfWallsOrWhyNot) {
    RunResult forty = run_pic({"generate", "10", "10", "--walls", "40", "--seed", "2"});
    ASSERT_EQ(forty.status, 0) << forty.err;
    EXPECT_EQ(forty.err, "");
    int walls = 0;
    Picture picture = ascii_picture(forty.out);
    for (size_t row = 1; row <= 10; row++)
        walls +=
            static_cast<int>(std::count(picture[row].begin() + 1, picture[row].begin() + 11, '#'));
    EXPECT_NEAR(walls, 40, 3);
    RunResult none = run_pic({"generate", "10", "10", "--walls", "0", "--seed", "2"});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out, "");
    EXPECT_TRUE(std::regex_match(
        none.err, std::regex("trazor-pic: generate: seed 2: [0-9]+ % walls, not 0 %: no more of "
                             "them open with the path still the only one\n")))
        << none.err;
    EXPECT_EQ(run_pic({"generate", "10", "10", "--walls", "101"}).status, 2);
}

// generate --json: a line for every puzzle written, naming its file and seed,
// its floor and walls filling the frame; refused without a file to write.
TEST(Generate, JsonLineForEveryPuzzleWritten) {
    TempDir dir;
    RunResult r =
        run_pic({"generate", "8", "7", "--seed", "4", "--count", "2", "-o", "./", "--json"},
                {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<json> lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 2u) << r.out;
    for (size_t k = 0; k < lines.size(); k++) {
        const json& line = lines[k];
        std::string file = "./p00" + std::to_string(k + 1) + ".txt";
        EXPECT_EQ(line["file"], file);
        EXPECT_EQ(line["seed"], 4 + k);
        EXPECT_EQ(line["width"], 8);
        EXPECT_EQ(line["height"], 7);
        EXPECT_TRUE(line["grade"].is_null());
        // Floor, start and walls fill the frame's 8 x 7 squares.
        EXPECT_EQ(line["floor"].get<int>() + 1 + line["walls"].get<int>(), 56) << line.dump();
        RunResult checked = run_pic({"check", file}, {.cwd = dir.path()});
        EXPECT_NE(checked.out.find(std::to_string(line["floor"].get<int>()) + " floor square"),
                  std::string::npos)
            << checked.out;
    }
    RunResult refused = run_pic({"generate", "8", "7", "--json"}, {.cwd = dir.path()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("--json writes its lines on standard output"), std::string::npos)
        << refused.err;
}

} // namespace
