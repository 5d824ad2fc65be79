// trazor-pic generate of numbered puzzles as its users run it: the text form
// written to a file, a pipe or a folder of many, which solve reads back as a
// puzzle of exactly one path; the same bytes for a seed at any TRAZOR_THREADS;
// the start where --start puts it; the JSON line of --json, whose rules are
// those of the file written; and the words refused, each with its message.
#include "tests/support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <sstream>

namespace {

using Args = std::vector<std::string>;
using json = nlohmann::ordered_json; // keys in the order written

Args generate_args(const Args& options) {
    Args args = {"generate", "8", "8"};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

// The text form into a file, and the same bytes on a pipe; solve reads it
// as a numbered puzzle with exactly one path, with the numbers, end and
// walls between squares that were asked for.
TEST(GenerateNumbered, WritesTheTextFormOfAPuzzleWithOnePath) {
    TempDir dir;
    const struct {
        Args options;
        std::string must_hold, must_not_hold;
    } cases[] = {
        {{"--numbers", "6"}, "\n6 at ", "\n7 at "},
        {{"--numbers", "5", "--walls-between", "0"}, "\n5 at ", "wall "},
        {{"--numbers", "4", "--end", "free"}, "end free\n", "\n5 at "},
        {{"--end", "given", "--walls", "20"}, "end at ", "\n2 at "},
        {{"--walls-between", "40"}, "wall ", " at "},
    };
    for (const auto& c : cases) {
        Args args = generate_args(c.options);
        args.insert(args.end(), {"--seed", "9", "-o", "n.txt"});
        RunResult made = run_pic(args, {.cwd = dir.path()});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out, "");
        EXPECT_EQ(made.err, "");
        std::string text = dir.read("n.txt");
        EXPECT_NE(text.find(c.must_hold), std::string::npos) << text;
        EXPECT_EQ(text.find(c.must_not_hold), std::string::npos) << text;
        args.resize(args.size() - 2);
        EXPECT_EQ(run_pic(args).out, text);
        EXPECT_NE(run_pic(generate_args(c.options)).out, text) << "seed 1 and seed 9 alike";
        RunResult unique = run_pic({"solve", "--unique", "n.txt"}, {.cwd = dir.path()});
        EXPECT_EQ(unique.status, 0) << text << unique.out;
        EXPECT_EQ(unique.out.substr(0, unique.out.find('\n')), "n.txt: exactly one path");
    }
}

// The same seed gives the same bytes at one thread and at four.
TEST(GenerateNumbered, SameBytesAtAnyThreads) {
    for (const Args& options :
         {Args{"--numbers", "7", "--seed", "21"}, Args{"--numbers", "5", "--walls-between", "2"},
          Args{"--end", "given", "--walls", "15", "--seed", "4"},
          Args{"--numbers", "5", "--grade", "hard", "--seed", "2"},
          Args{"--numbers", "4", "--grade", "easy", "--end", "free"}}) {
        RunResult one = run_pic(generate_args(options), {.env = {"TRAZOR_THREADS=1"}});
        RunResult four = run_pic(generate_args(options), {.env = {"TRAZOR_THREADS=4"}});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(one.out, four.out);
        EXPECT_EQ(four.status, 0);
    }
}

// --count into a folder: files p001.txt .. numbered from 1, each the puzzle
// of its own seed, none alike.
TEST(GenerateNumbered, ManyIntoAFolder) {
    TempDir dir;
    RunResult r = run_pic(
        {"generate", "6", "6", "--numbers", "5", "--seed", "30", "--count", "3", "-o", "./"},
        {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    std::set<std::string> files;
    for (int k = 1; k <= 3; k++) {
        std::string file = dir.read("p00" + std::to_string(k) + ".txt");
        files.insert(file);
        EXPECT_EQ(file, run_pic({"generate", "6", "6", "--numbers", "5", "--seed",
                                 std::to_string(29 + k)})
                            .out);
    }
    EXPECT_EQ(files.size(), 3u);
}

// The lines of the picture in a text form: the rows up to the first line of
// rules, which begins with a digit or a small letter.
std::vector<std::string> picture_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line) && !line.empty() && line[0] >= ' ' &&
                           !std::isdigit(static_cast<unsigned char>(line[0])) &&
                           !std::islower(static_cast<unsigned char>(line[0]));)
        lines.push_back(line);
    return lines;
}

// --start puts number 1, the start, where it asks, with the path still the
// only one: on a corner, on the edge off its corners, off the edge, or on
// the square named (line and column of the picture written, the frame the
// first of each).
TEST(GenerateNumbered, StartWhereAsked) {
    TempDir dir;
    const struct {
        std::string where;
        int width, height;
    } cases[] = {{"corner", 6, 6}, {"edge", 7, 5}, {"inside", 5, 5}, {"3:5", 6, 6}, {"4:4", 5, 5}};
    for (const auto& c : cases) {
        RunResult made =
            run_pic({"generate", std::to_string(c.width), std::to_string(c.height), "--numbers",
                     "4", "--start", c.where, "--seed", "2", "-o", "n.txt"},
                    {.cwd = dir.path()});
        ASSERT_EQ(made.status, 0) << c.where << ": " << made.err;
        EXPECT_EQ(made.out + made.err, "");
        std::vector<std::string> lines = picture_lines(dir.read("n.txt"));
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.height + 2)) << c.where;
        int row = 0, col = 0;
        for (size_t r = 0; r < lines.size(); r++)
            if (size_t at = lines[r].find('S'); at != std::string::npos)
                row = static_cast<int>(r) + 1, col = static_cast<int>(at) + 1;
        bool row_edge = row == 2 || row == c.height + 1, col_edge = col == 2 || col == c.width + 1;
        std::string square = std::to_string(row) + ":" + std::to_string(col);
        bool fits = c.where == "corner"   ? row_edge && col_edge
                    : c.where == "edge"   ? row_edge != col_edge
                    : c.where == "inside" ? !row_edge && !col_edge
                                          : square == c.where;
        EXPECT_TRUE(fits) << c.where << ": the start at " << square;
        RunResult unique = run_pic({"solve", "--unique", "n.txt"}, {.cwd = dir.path()});
        EXPECT_EQ(unique.out.substr(0, unique.out.find('\n')), "n.txt: exactly one path")
            << c.where;
    }
}

// --grade: the file written grades as asked with its rules (trazor-pic
// grade), the JSON line's "grade" is the grade made, and standard error
// names the seed and the grade; the numbers asked for are a minimum.
TEST(GenerateNumbered, OfTheGradeAsked) {
    TempDir dir;
    const struct {
        int size;
        const char* grade;
        Args options;
    } cases[] = {
        {6, "easy", {"--numbers", "4"}},
        {6, "medium", {"--numbers", "3", "--end", "free"}},
        {8, "hard", {"--numbers", "5", "--walls-between", "0"}},
    };
    for (const auto& c : cases) {
        std::string size = std::to_string(c.size);
        Args args = {"generate", size, size,     "--grade", c.grade,
                     "--seed",   "5",  "--json", "-o",      "g.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = run_pic(args, {.cwd = dir.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, std::string("trazor-pic: generate: seed 5, ") + c.grade + "\n");
        json line = json::parse(r.out);
        EXPECT_EQ(line["grade"], c.grade);
        EXPECT_GE(line["numbers"].get<int>(), std::stoi(c.options[1]));
        RunResult graded = run_pic({"grade", "--json", "g.txt"}, {.cwd = dir.path()});
        ASSERT_EQ(graded.status, 0) << graded.err;
        EXPECT_EQ(json::parse(graded.out)["grade"], c.grade) << dir.read("g.txt");
        EXPECT_EQ(json::parse(graded.out)["rules"], line["rules"]);
    }
}

// --json: a line for every numbered puzzle written, its file, seed, size,
// floor and walls as for the others, and its numbers, walls between squares
// and rules, which written as the text form's lines are the file's own.
TEST(GenerateNumbered, JsonLineWithTheRulesOfTheFile) {
    TempDir dir;
    const Args cases[] = {
        {"--numbers", "5", "--walls", "15"},
        {"--numbers", "4", "--end", "free", "--walls-between", "9"},
        {"--end", "given"},
    };
    for (const Args& options : cases) {
        Args args = {"generate", "7", "6", "--seed", "8", "--json", "-o", "n.txt"};
        args.insert(args.end(), options.begin(), options.end());
        RunResult r = run_pic(args, {.cwd = dir.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
        json line = json::parse(r.out);
        std::vector<std::string> keys;
        for (auto item = line.begin(); item != line.end(); ++item) keys.push_back(item.key());
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"file", "seed", "width", "height", "floor", "walls",
                                            "grade", "numbers", "walls_between", "rules"}));
        EXPECT_EQ(line["file"], "n.txt");
        EXPECT_EQ(line["seed"], 8);
        EXPECT_EQ(line["width"], 7);
        EXPECT_EQ(line["height"], 6);
        EXPECT_TRUE(line["grade"].is_null());
        std::string text = dir.read("n.txt");
        std::string squares;
        for (const std::string& row : picture_lines(text)) squares += row;
        EXPECT_EQ(line["floor"], std::count(squares.begin(), squares.end(), '.')) << text;
        EXPECT_EQ(line["floor"].get<int>() + 1 + line["walls"].get<int>(), 42) << text;
        const json& rules = line["rules"];
        EXPECT_EQ(line["numbers"], rules["numbers"].size());
        EXPECT_EQ(line["walls_between"], rules["walls"].size());
        auto name = [](const json& square) {
            return std::to_string(square[0].get<int>()) + ":" +
                   std::to_string(square[1].get<int>());
        };
        std::string lines;
        for (size_t k = 1; k < rules["numbers"].size(); k++)
            lines += std::to_string(k + 1) + " at " + name(rules["numbers"][k]) + "\n";
        bool on_last = rules["numbers"].size() >= 2 && rules["end"] == rules["numbers"].back();
        if (!rules["end"].is_null() && !on_last) lines += "end at " + name(rules["end"]) + "\n";
        if (rules["end"].is_null() && rules["numbers"].size() >= 2) lines += "end free\n";
        for (const json& wall : rules["walls"])
            lines += "wall " + name(wall[0]) + " " + name(wall[1]) + "\n";
        ASSERT_GE(text.size(), lines.size());
        EXPECT_EQ(text.substr(text.size() - lines.size()), lines) << text;
        EXPECT_EQ(text.substr(0, text.size() - lines.size()).find(" at "), std::string::npos);
    }
}

// The words that cannot be had, each refused with its message before
// anything is made (status 2, then the usage), and a bound on the walls
// between squares that no path of the seed keeps without numbers (status 1).
TEST(GenerateNumbered, RefusesWhatCannotBeHad) {
    TempDir dir;
    std::string usage = run_pic({"generate"}).err;
    ASSERT_NE(usage.find("usage:"), std::string::npos);
    const struct {
        Args options;
        int status;
        std::string message;
    } cases[] = {
        {{"--numbers", "1"}, 2, "generate: --numbers '1' is not a whole number from 2 to 1178"},
        {{"--numbers", "6x"}, 2, "generate: --numbers '6x' is not a whole number from 2 to 1178"},
        {{"--walls-between", "-1"},
         2,
         "generate: --walls-between '-1' is not a whole number from 0 to 2356"},
        {{"--end", "last"}, 2, "generate: --end 'last' is neither free nor given"},
        {{"--end", "free"},
         2,
         "generate: --end free needs --numbers: without numbers the path ends anywhere"},
        {{"--numbers", "5", "--grade", "beyond"},
         1,
         "generate: no beyond numbered puzzle at 8 x 8; easy, medium and hard can be had"},
        {{"--numbers", "5", "--grade", "hard", "--seed", "8", "-o", "h.txt"},
         1,
         "generate: no hard numbered puzzle found from seed 8 on 64 paths drawn from it"},
        {{"--numbers", "5", "--start", "1:3"},
         2,
         "generate: the start 1:3 is on the frame's wall: the room is rows 2 to 9, columns 2 to 9"},
        {{"--numbers", "5", "--json"},
         2,
         "generate: --json writes its lines on standard output: name the puzzle's file with -o"},
        {{"--numbers", "65"}, 2, "generate: --numbers 65: 8 x 8 has room for 64"},
        {{"--numbers", "64", "--end", "given"},
         2,
         "generate: --numbers 64: 8 x 8 has room for 63 and a square for the end after the last"},
        {{"--numbers", "60", "--walls", "10"},
         2,
         "generate: --numbers 60: 8 x 8 has room for 57 with 10 % walls"},
        {{"--walls-between", "3", "--seed", "7", "-o", "w.txt"},
         1,
         "no numbered puzzle with one path within 3 walls between squares found for seed 7"},
    };
    for (const auto& c : cases) {
        RunResult r = run_pic(generate_args(c.options), {.cwd = dir.path()});
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "trazor-pic: " + c.message + "\n" + (c.status == 2 ? usage : ""));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
