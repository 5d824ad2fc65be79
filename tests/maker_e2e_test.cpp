// trazor-pic's questions of the puzzle maker, held against the solver: unique
// against the count of every path, hints against the steps that every path
// listed by the solver takes, on random pictures and on fixtures whose
// answers are known.
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace {

using Picture = std::vector<std::string>;
using Edge = std::pair<std::pair<int, int>, std::pair<int, int>>; // two squares, row and col

// The squares of a path given by its letters, from the start.
std::vector<std::pair<int, int>> walk(const Picture& picture, const std::string& letters) {
    int row = 0, col = 0;
    for (int r = 0; r < static_cast<int>(picture.size()); r++)
        if (size_t c = picture[r].find('S'); c != std::string::npos)
            row = r, col = static_cast<int>(c);
    std::vector<std::pair<int, int>> squares = {{row, col}};
    for (char letter : letters) {
        row += letter == 'x' ? 1 : letter == 'e' ? -1 : 0;
        col += letter == 'd' ? 1 : letter == 's' ? -1 : 0;
        squares.push_back({row, col});
    }
    return squares;
}

std::set<Edge> edges_of(const Picture& picture, const std::string& letters) {
    std::vector<std::pair<int, int>> squares = walk(picture, letters);
    std::set<Edge> edges;
    for (size_t k = 1; k < squares.size(); k++)
        edges.insert({std::min(squares[k - 1], squares[k]), std::max(squares[k - 1], squares[k])});
    return edges;
}

// Every path the solver lists for the picture, as letters.
std::vector<std::string> all_paths(const TempDir& dir) {
    RunResult listed = run_trazor({"-a", "p"}, {.cwd = dir.path(), .input_null = true});
    std::vector<std::string> paths;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("OK(", 0) == 0 && std::getline(lines, line)) paths.push_back(line);
    return paths;
}

// The letters after "path N: " in unique's report.
std::vector<std::string> reported_paths(const std::string& out) {
    std::vector<std::string> paths;
    std::regex line("path [0-9]+: ([dexs]*)\n");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        paths.push_back((*it)[1]);
    return paths;
}

TEST(Unique, AnswersAsTheCountOfEveryPath) {
    std::mt19937 rng(31);
    TempDir dir;
    int answers[3] = {};
    for (int i = 0; i < 150; i++) {
        Picture picture = random_picture(rng, 5, 5, i % 35);
        dir.write("p", sjis_picture(picture));
        std::vector<std::string> paths = all_paths(dir);
        RunResult r = run_pic({"unique", "p"}, {.cwd = dir.path(), .input_null = true});
        std::vector<std::string> reported = reported_paths(r.out);
        EXPECT_EQ(r.err, "");
        if (paths.empty()) {
            EXPECT_EQ(r.status, 4) << sjis_picture(picture) << r.out;
            EXPECT_EQ(r.out.rfind("p: no path", 0), 0u) << r.out;
            answers[0]++;
        } else if (paths.size() == 1) {
            EXPECT_EQ(r.status, 0) << sjis_picture(picture) << r.out;
            EXPECT_EQ(r.out.rfind("p: exactly one path\n", 0), 0u) << r.out;
            EXPECT_EQ(reported, paths);
            answers[1]++;
        } else {
            EXPECT_EQ(r.status, 3) << sjis_picture(picture) << r.out;
            EXPECT_EQ(r.out.rfind("p: at least two paths\n", 0), 0u) << r.out;
            ASSERT_EQ(reported.size(), 2u) << r.out;
            EXPECT_NE(reported[0], reported[1]);
            for (const std::string& letters : reported)
                EXPECT_NE(std::find(paths.begin(), paths.end(), letters), paths.end()) << letters;
            answers[2]++;
        }
    }
    EXPECT_GT(answers[0], 20);
    EXPECT_GT(answers[1], 10);
    EXPECT_GT(answers[2], 20);
}

// No cheap test finds a reason here: the colours fit, the only dead end has
// the far end's colour, no square cuts the floor apart; only the engine
// shows it.
TEST(Unique, NoPathShownByTheEngine) {
    TempDir dir;
    dir.write("p", sjis_picture({"#######", "#..#.S#", "#.....#", "#...#.#", "#######"}));
    ASSERT_EQ(run_trazor({"-c", "p"}, {.cwd = dir.path()}).out, "p Failed\n");
    RunResult r = run_pic({"unique", "p"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "p: no path (shown by the SAT engine)\n");
}

TEST(Unique, RefusedFilesAndUsage) {
    TempDir dir;
    dir.write("bad", "no puzzle\n");
    RunResult refused = run_pic({"unique", "bad"}, {.cwd = dir.path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "trazor-pic: bad: refused by the solver: \"not game file\"\n");
    EXPECT_EQ(run_pic({"unique"}).status, 2);
    EXPECT_EQ(run_pic({"unique", "--colour", "bad"}).status, 2);
    EXPECT_EQ(run_pic({"unique", "--json"}).status, 2);
}

// The steps hints calls forced, read from its SVG picture.
std::set<Edge> forced_in_svg(const std::string& svg) {
    std::set<Edge> edges;
    std::regex line("<line class=\"step\" x1=\"([0-9]+)\" y1=\"([0-9]+)\" x2=\"([0-9]+)\" "
                    "y2=\"([0-9]+)\"");
    for (std::sregex_iterator it(svg.begin(), svg.end(), line), end; it != end; ++it) {
        auto square = [&](int x, int y) { return std::pair<int, int>{y / 20, x / 20}; };
        auto a = square(std::stoi((*it)[1]), std::stoi((*it)[2]));
        auto b = square(std::stoi((*it)[3]), std::stoi((*it)[4]));
        edges.insert({std::min(a, b), std::max(a, b)});
    }
    return edges;
}

TEST(Hints, ForcedStepsAreThoseOfEveryPath) {
    std::mt19937 rng(32);
    TempDir dir;
    int compared = 0, with_several = 0, with_forced = 0, with_free = 0;
    for (int i = 0; i < 120 && compared < 60; i++) {
        Picture picture = random_picture(rng, 5, 5, i % 25);
        dir.write("p", sjis_picture(picture));
        std::vector<std::string> paths = all_paths(dir);
        if (paths.empty()) continue;
        std::set<Edge> common = edges_of(picture, paths[0]);
        for (const std::string& letters : paths) {
            std::set<Edge> edges = edges_of(picture, letters), kept;
            std::set_intersection(common.begin(), common.end(), edges.begin(), edges.end(),
                                  std::inserter(kept, kept.begin()));
            common = kept;
        }
        // The status is unique's: 0 for one path, 3 for several.
        int status = paths.size() == 1 ? 0 : 3;
        RunResult svg = run_pic({"hints", "--svg", "p"}, {.cwd = dir.path()});
        ASSERT_EQ(svg.status, status) << sjis_picture(picture) << svg.err;
        EXPECT_EQ(forced_in_svg(svg.out), common) << sjis_picture(picture);
        RunResult text = run_pic({"hints", "p"}, {.cwd = dir.path()});
        EXPECT_EQ(text.status, status) << sjis_picture(picture);
        size_t steps = paths[0].size();
        EXPECT_EQ(text.out.rfind("p: " + std::to_string(common.size()) + " of " +
                                     std::to_string(steps) + " steps are forced\n",
                                 0),
                  0u)
            << text.out;
        compared++;
        with_several += paths.size() > 1;
        with_forced += !common.empty();
        with_free += common.size() < steps;
    }
    EXPECT_EQ(compared, 60);
    EXPECT_GT(with_several, 10);
    EXPECT_GT(with_forced, 20);
    EXPECT_GT(with_free, 20);
}

TEST(Hints, NoPathAndItsReason) {
    TempDir dir;
    dir.write("p", sjis_picture({"#######", "#S....#", "#.##.##", "#######"}));
    RunResult r = run_pic({"hints", "p"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "p: no path: 3 floor squares with a single neighbour, and each can only be "
                     "the far end: 2:6, 3:2, 3:5\n");
}

} // namespace

namespace {

// Generated puzzles have exactly one path, by the solver's own count, and the
// same seed makes the same file.
TEST(Generate, OnePathByTheCountAndTheSameFileForTheSameSeed) {
    TempDir dir;
    const struct {
        const char* width;
        const char* height;
        const char* seed;
    } cases[] = {
        {"2", "2", "1"}, {"7", "5", "2"}, {"10", "10", "3"}, {"12", "9", "4"}, {"10", "10", "5"}};
    std::set<std::string> made;
    for (const auto& c : cases) {
        RunResult r = run_pic({"generate", c.width, c.height, "--seed", c.seed, "-o", "g"},
                              {.cwd = dir.path()});
        ASSERT_EQ(r.status, 0) << c.width << "x" << c.height << " " << r.err;
        EXPECT_EQ(r.err, "");
        std::string file = dir.read("g");
        made.insert(file);
        EXPECT_EQ(run_trazor({"-c", "-a", "g"}, {.cwd = dir.path()}).out, "g 1\n")
            << c.width << "x" << c.height << " seed " << c.seed;
        RunResult again = run_pic({"generate", c.width, c.height, "--seed", c.seed});
        EXPECT_EQ(again.out, file);
        RunResult unique = run_pic({"unique", "g"}, {.cwd = dir.path()});
        EXPECT_EQ(unique.status, 0) << unique.out;
    }
    EXPECT_EQ(made.size(), std::size(cases));
}

TEST(Generate, SizesPastThePictureAndBadWords) {
    const std::vector<std::vector<std::string>> cases = {{"generate"},
                                                         {"generate", "10"},
                                                         {"generate", "1", "5"},
                                                         {"generate", "32", "5"},
                                                         {"generate", "5", "39"},
                                                         {"generate", "5", "x"},
                                                         {"generate", "5", "5", "--seed"},
                                                         {"generate", "5", "5", "--colour"}};
    for (const auto& args : cases) {
        RunResult r = run_pic(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(r.out, "");
    }
}

} // namespace

namespace {

// ---- Out of memory ----------------------------------------------------------------

// An open room of 31 x 38 squares, the largest picture, entered at a corner.
Picture largest_open_room() {
    Picture rows(39, "#" + std::string(31, '.'));
    rows[0] = std::string(32, '#');
    rows[1][1] = 'S';
    return rows;
}

// The memory a run may take, its heap and private mappings (RLIMIT_DATA, which
// leaves out the programs and libraries mapped from their files), from the
// smallest limit in which trazor-pic answers a question on the smallest
// puzzle, in steps of LIMIT_STEP: below it the runtime has no room even for
// the exception of running out.
constexpr long LIMIT_STEP = 128L << 10;

long smallest_start_limit(const TempDir& dir) {
    dir.write("worked", sjis_picture(WORKED_PICTURE));
    RunResult free_run = run_pic({"unique", "worked"}, {.cwd = dir.path()});
    for (long limit = LIMIT_STEP; limit < 64L << 20; limit += LIMIT_STEP) {
        RunResult r = run_pic({"unique", "worked"}, {.cwd = dir.path(), .data_limit = limit});
        if (r.status == free_run.status && r.out == free_run.out) return limit;
    }
    return 0;
}

// Under every limit from the smallest start upward, a question either gives
// the answer it gives without a limit, byte for byte, or says it ran out of
// memory with status 1 and writes nothing on standard output: the engine's
// unknown answer is never a verdict, and no bad_alloc escapes. The sweep goes
// from limits where every run runs out to limits where every run answers;
// the engine's own memory lies between, where today's misreadings were
// (exactly one path, no path, most steps forced, the open room as a puzzle).
TEST(OutOfMemory, EveryRunAnswersRightOrSaysSo) {
#ifdef TRAZOR_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#endif
    TempDir dir;
    std::string large = examples_dir() + "/large.txt";
    dir.write("open", sjis_picture(largest_open_room()));
    const struct {
        std::vector<std::string> args;
        std::string name;
    } cases[] = {
        {{"unique", large}, large},
        {{"hints", large}, large},
        {{"unique", "open"}, "open"},
        {{"generate", "16", "16", "--seed", "3"}, "generate"},
    };
    long smallest = smallest_start_limit(dir);
    ASSERT_GT(smallest, 0);
    for (const auto& c : cases) {
        RunResult free_run = run_pic(c.args, {.cwd = dir.path(), .input_null = true});
        ASSERT_NE(free_run.status, 1) << c.args[0] << " " << free_run.err;
        int right = 0, out_of_memory = 0;
        for (long limit = smallest; limit < smallest + (4L << 20); limit += LIMIT_STEP) {
            RunResult r =
                run_pic(c.args, {.cwd = dir.path(), .input_null = true, .data_limit = limit});
            std::string where =
                c.args[0] + " " + c.name + " in " + std::to_string(limit >> 10) + " KiB";
            if (r.status == free_run.status && r.out == free_run.out && r.err == free_run.err) {
                right++;
                continue;
            }
            out_of_memory++;
            EXPECT_EQ(r.status, 1) << where << "\n" << r.out << r.err;
            EXPECT_EQ(r.out, "") << where;
            EXPECT_EQ(r.err, "trazor-pic: " + c.name + ": out of memory\n") << where;
        }
        EXPECT_GT(out_of_memory, 0) << c.args[0] << " " << c.name << ": no limit was too small";
        EXPECT_GT(right, 0) << c.args[0] << " " << c.name << ": no limit was large enough";
    }
}

// ---- The puzzle file named ---------------------------------------------------------

// A file that cannot be opened is named with the system's reason, as make
// names its picture.
TEST(Questions, FilesThatCannotBeOpened) {
    TempDir dir;
    dir.make_dir("folder");
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"unique", "nonexist.txt"}, "can't open nonexist.txt: No such file or directory"},
        {{"hints", "nonexist.txt"}, "can't open nonexist.txt: No such file or directory"},
        {{"hints", "--svg", "nonexist.txt"}, "can't open nonexist.txt: No such file or directory"},
        {{"unique", "folder"}, "can't open folder: Is a directory"},
        {{"hints", "folder"}, "can't open folder: Is a directory"},
        {{"unique", "no\x1b[2Jfile"}, "can't open no\\x1B[2Jfile: No such file or directory"},
    };
    for (const auto& c : cases) {
        RunResult r = run_pic(c.args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("trazor-pic: ") + c.err + "\n");
    }
}

// "-" is standard input, named so in the answer.
TEST(Questions, StandardInputIsDash) {
    TempDir dir;
    std::string worked = sjis_picture(WORKED_PICTURE);
    dir.write("w", worked);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"unique"}, {"hints"}, {"hints", "--svg"}}) {
        std::vector<std::string> from_file = args, from_input = args;
        from_file.push_back("w");
        from_input.push_back("-");
        RunResult file = run_pic(from_file, {.cwd = dir.path()});
        RunResult input = run_pic(from_input, {.input = worked});
        EXPECT_EQ(input.status, file.status) << args.back();
        EXPECT_NE(input.out, "");
        std::string expected = file.out;
        for (size_t at; (at = expected.find("w: ")) != std::string::npos;)
            expected.replace(at, 3, "standard input: ");
        EXPECT_EQ(input.out, expected) << args.back();
    }
    RunResult refused = run_pic({"unique", "-"}, {.input = "no puzzle\n"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "trazor-pic: standard input: refused by the solver: \"not game file\"\n");
}

// ---- generate's words ------------------------------------------------------------

// A seed is a whole number from 0 to 2^64 - 1; anything else is refused with
// status 2, the value named (its control bytes escaped).
TEST(Generate, SeedsThatAreNoWholeNumber) {
    const struct {
        const char* seed;
        const char* shown;
    } cases[] = {
        {"abc", "abc"},
        {"", ""},
        {"12abc", "12abc"},
        {"-1", "-1"},
        {"+5", "+5"},
        {" 5", " 5"},
        {"5 ", "5 "},
        {"0x10", "0x10"},
        {"1e3", "1e3"},
        {"18446744073709551616", "18446744073709551616"},
        {"99999999999999999999999", "99999999999999999999999"},
        {"7\x1b[2J", "7\\x1B[2J"},
    };
    for (const auto& c : cases) {
        RunResult r = run_pic({"generate", "4", "4", "--seed", c.seed});
        EXPECT_EQ(r.status, 2) << c.shown;
        EXPECT_EQ(r.out, "") << c.shown;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                  std::string("trazor-pic: generate: the seed '") + c.shown +
                      "' is not a whole number from 0 to 18446744073709551615\n")
            << c.shown;
    }
    // The ends of the range are seeds, and different ones.
    RunResult zero = run_pic({"generate", "6", "6", "--seed", "0"});
    RunResult most = run_pic({"generate", "6", "6", "--seed", "18446744073709551615"});
    EXPECT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(most.status, 0) << most.err;
    EXPECT_NE(zero.out, "");
    EXPECT_NE(zero.out, most.out);
}

// The options may stand before, between or after the sizes.
TEST(Generate, OptionsAnywhereAmongTheWords) {
    TempDir dir;
    RunResult usual = run_pic({"generate", "10", "10", "--seed", "6"});
    ASSERT_EQ(usual.status, 0) << usual.err;
    const std::vector<std::vector<std::string>> orders = {
        {"generate", "--seed", "6", "10", "10"},
        {"generate", "10", "--seed", "6", "10"},
        {"generate", "10", "10", "--seed", "0", "--seed", "6"},
        {"generate", "-o", "-", "--seed", "6", "10", "10"},
    };
    for (const auto& args : orders) {
        RunResult r = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 0) << args[1] << " " << r.err;
        EXPECT_EQ(r.out, usual.out) << args[1];
    }
    RunResult into =
        run_pic({"generate", "-o", "g", "10", "--seed", "6", "10"}, {.cwd = dir.path()});
    EXPECT_EQ(into.status, 0) << into.err;
    EXPECT_EQ(dir.read("g"), usual.out);
    // The sizes are still two, in their order: width, then height.
    EXPECT_EQ(run_pic({"generate", "--seed", "6", "10"}).status, 2);
    EXPECT_EQ(run_pic({"generate", "10", "10", "10"}).status, 2);
    RunResult wide = run_pic({"generate", "--seed", "1", "7", "3"});
    EXPECT_EQ(ascii_picture(wide.out).size(), 5u);
}

} // namespace

namespace {

// ---- Several files, as text and as JSON ---------------------------------------------

using nlohmann::json;

// Puzzles of every answer, and files that are none: "missing" is never
// written.
void write_answers(const TempDir& dir) {
    dir.write("one", sjis_picture({"#######", "#S....#", "#######"}));
    dir.write("several", sjis_picture(WORKED_PICTURE));
    dir.write("reason", sjis_picture({"#######", "#S....#", "#.##.##", "#######"}));
    dir.write("engine", sjis_picture({"#######", "#..#.S#", "#.....#", "#...#.#", "#######"}));
    dir.write("bad", "no puzzle\n");
}

// Several files give each file's own answer in turn, byte for byte, and the
// status of the worst: a fault over no path over several paths over one,
// the same for unique and hints.
TEST(Batch, EachFileInTurnAndTheWorstStatus) {
    TempDir dir;
    write_answers(dir);
    const struct {
        std::vector<std::string> files;
        int status;
    } cases[] = {
        {{"one", "one"}, 0},
        {{"one", "several"}, 3},
        {{"several", "reason"}, 4},
        {{"engine", "one", "several"}, 4},
        {{"missing", "reason", "several"}, 1},
        {{"one", "bad", "several"}, 1},
        {{"several", "one", "reason", "bad"}, 1},
    };
    for (const auto& c : cases)
        for (const std::string command : {"unique", "hints"}) {
            std::vector<std::string> args = {command};
            args.insert(args.end(), c.files.begin(), c.files.end());
            RunResult batch = run_pic(args, {.cwd = dir.path()});
            std::string out, err;
            for (const std::string& file : c.files) {
                RunResult alone = run_pic({command, file}, {.cwd = dir.path()});
                out += alone.out, err += alone.err;
            }
            std::string what = command + " " + c.files[0] + " " + c.files[1];
            EXPECT_EQ(batch.out, out) << what;
            EXPECT_EQ(batch.err, err) << what;
            EXPECT_EQ(batch.status, c.status) << what;
        }
}

// One JSON object a line, one a file in order, nothing on standard error.
std::vector<json> json_lines(const RunResult& r) {
    std::vector<json> objects;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line));
    EXPECT_EQ(r.err, "");
    return objects;
}

TEST(UniqueJson, TheFieldsOfEveryAnswer) {
    TempDir dir;
    write_answers(dir);
    RunResult r =
        run_pic({"unique", "--json", "one", "several", "reason", "engine", "missing", "bad", "-"},
                {.cwd = dir.path(), .input = sjis_picture({"####", "#S.#", "####"})});
    EXPECT_EQ(r.status, 1);
    std::vector<json> got = json_lines(r);
    ASSERT_EQ(got.size(), 7u) << r.out;
    const char* files[] = {"one", "several", "reason", "engine", "missing", "bad", "-"};
    for (size_t k = 0; k < got.size(); k++) EXPECT_EQ(got[k]["file"], files[k]);
    EXPECT_EQ(got[0]["answer"], "one");
    EXPECT_EQ(got[0]["paths"], json::array({"dddd"}));
    EXPECT_EQ(got[0]["reasons"], json::array());
    EXPECT_EQ(got[0]["shown_by_engine"], false);
    EXPECT_EQ(got[1]["answer"], "several");
    std::vector<std::string> two = got[1]["paths"];
    std::sort(two.begin(), two.end());
    EXPECT_EQ(two, (std::vector<std::string>{"dxs", "xde"}));
    EXPECT_EQ(got[2]["answer"], "none");
    EXPECT_EQ(got[2]["paths"], json::array());
    ASSERT_EQ(got[2]["reasons"].size(), 1u);
    EXPECT_EQ(got[2]["reasons"][0]["text"],
              "3 floor squares with a single neighbour, and each can only be the far end: 2:6, "
              "3:2, 3:5");
    EXPECT_EQ(got[2]["reasons"][0]["squares"], json::parse("[[2, 6], [3, 2], [3, 5]]"));
    EXPECT_EQ(got[2]["shown_by_engine"], false);
    EXPECT_EQ(got[3]["answer"], "none");
    EXPECT_EQ(got[3]["reasons"], json::array());
    EXPECT_EQ(got[3]["shown_by_engine"], true);
    EXPECT_EQ(got[4], json::parse(R"({"file": "missing", "error": "can't open missing: No such )"
                                  R"(file or directory"})"));
    EXPECT_EQ(got[5]["error"], "bad: refused by the solver: \"not game file\"");
    EXPECT_EQ(got[5].size(), 2u);
    EXPECT_EQ(got[6]["answer"], "one");
    EXPECT_EQ(got[6]["paths"], json::array({"d"}));
    // The status without a fault: the worst answer.
    EXPECT_EQ(run_pic({"unique", "--json", "one", "several"}, {.cwd = dir.path()}).status, 3);
}

// The bytes of a JSON string as Python's json and os.fsencode read it: an
// escape \udcXX of a lone surrogate DC80-DCFF is the byte XX, any other
// \uXXXX of the Basic Plane its character in UTF-8.
std::string name_bytes(const std::string& quoted) {
    std::string bytes;
    for (size_t i = 1; i + 1 < quoted.size(); i++) {
        if (quoted[i] != '\\') {
            bytes += quoted[i];
        } else if (quoted[++i] != 'u') {
            bytes += quoted[i];
        } else {
            unsigned code = static_cast<unsigned>(std::stoul(quoted.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (code >= 0xDC80 && code <= 0xDCFF)
                bytes += static_cast<char>(code - 0xDC00);
            else if (code < 0x80)
                bytes += static_cast<char>(code);
            else if (code < 0x800)
                bytes +=
                    {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
            else
                bytes += {static_cast<char>(0xE0 | code >> 12),
                          static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (code & 0x3F))};
        }
    }
    return bytes;
}

// A file's name in any bytes makes a JSON string that reads back to them:
// control bytes as \u00XX, a byte XX that is no UTF-8 as the lone surrogate
// \udcXX (Python's surrogateescape), so that the byte FF and a real "ÿ" (C3
// BF in UTF-8) come out apart, and each reads back to the name's bytes.
TEST(UniqueJson, NamesInAnyBytesReadBackToTheirBytes) {
    TempDir dir;
    const struct {
        std::string name, json;
    } cases[] = {
        {"p\x01\xff\"\\\xe2\x97\x86", R"("p\u0001\udcff\"\\)"
                                      "\xe2\x97\x86\""},
        {"p\xc3\xbf", "\"p\xc3\xbf\""},
        {"\x82\xa0\xe6\x97", R"("\udc82\udca0\udce6\udc97")"},
        {"\xed\xa0\x80", R"("\udced\udca0\udc80")"}, // a surrogate's own UTF-8 is no UTF-8
    };
    for (const auto& c : cases) {
        dir.write(c.name, sjis_picture(WORKED_PICTURE));
        RunResult r = run_pic({"unique", "--json", c.name}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out.rfind("{\"file\": " + c.json + ", \"answer\": \"several\"", 0), 0u)
            << r.out;
        EXPECT_EQ(name_bytes(c.json), c.name);
    }
}

// hints --json over many files in one run: each file's forced steps are
// those hints --svg draws for it alone, and every path takes them.
TEST(HintsJson, ForcedStepsOfEachFileAsTheTwoSquaresTheyJoin) {
    std::mt19937 rng(33);
    TempDir dir;
    std::vector<std::string> args = {"hints", "--json"};
    std::vector<Picture> pictures;
    for (int i = 0; i < 40; i++) {
        pictures.push_back(random_picture(rng, 5, 5, i % 25));
        args.push_back("p" + std::to_string(i));
        dir.write(args.back(), sjis_picture(pictures.back()));
    }
    RunResult r = run_pic(args, {.cwd = dir.path()});
    std::vector<json> got = json_lines(r);
    ASSERT_EQ(got.size(), pictures.size());
    int answers[3] = {}, worst = 0;
    for (size_t i = 0; i < pictures.size(); i++) {
        std::string file = "p" + std::to_string(i);
        EXPECT_EQ(got[i]["file"], file);
        dir.write("p", sjis_picture(pictures[i]));
        std::vector<std::string> paths = all_paths(dir);
        if (paths.empty()) {
            EXPECT_EQ(got[i]["answer"], "none") << got[i];
            EXPECT_TRUE(got[i]["path"].is_null() && got[i]["steps"].is_null()) << got[i];
            EXPECT_EQ(got[i]["forced"], json::array());
            EXPECT_EQ(got[i]["reasons"].empty(), got[i]["shown_by_engine"].get<bool>());
            answers[0]++, worst = 4;
            continue;
        }
        std::string path = got[i]["path"];
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
        EXPECT_EQ(got[i]["steps"], path.size());
        EXPECT_EQ(got[i]["answer"], paths.size() == 1 ? "one" : "several");
        std::set<Edge> forced, on_path = edges_of(pictures[i], path);
        for (const json& step : got[i]["forced"]) {
            std::pair<int, int> a{step[0][0].get<int>() - 1, step[0][1].get<int>() - 1};
            std::pair<int, int> b{step[1][0].get<int>() - 1, step[1][1].get<int>() - 1};
            EXPECT_EQ(std::abs(a.first - b.first) + std::abs(a.second - b.second), 1) << step;
            forced.insert({std::min(a, b), std::max(a, b)});
        }
        EXPECT_EQ(forced.size(), got[i]["forced"].size());
        EXPECT_TRUE(std::includes(on_path.begin(), on_path.end(), forced.begin(), forced.end()));
        RunResult svg = run_pic({"hints", "--svg", file}, {.cwd = dir.path()});
        EXPECT_EQ(forced, forced_in_svg(svg.out)) << file;
        answers[std::min<size_t>(paths.size(), 2)]++;
    }
    EXPECT_EQ(r.status, worst);
    EXPECT_GT(answers[0], 3);
    EXPECT_GT(answers[1], 3);
    EXPECT_GT(answers[2], 3);
}

TEST(HintsJson, AnSvgPictureHoldsOnePuzzle) {
    TempDir dir;
    write_answers(dir);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"hints", "--svg", "one", "several"},
          {"hints", "--svg", "--json", "one"},
          {"hints", "--json", "--svg", "one"}}) {
        RunResult r = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 2) << args[2];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("trazor-pic: hints: --svg draws one puzzle, without --json\n", 0), 0u)
            << r.err;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"hints"}, {"hints", "--json"}, {"hints", "--colour", "one"}})
        EXPECT_EQ(run_pic(args, {.cwd = dir.path()}).status, 2) << args.back();
}

} // namespace
