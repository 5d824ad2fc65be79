// trazor-pic generate of numbered puzzles as its users run it: the text form
// written to a file, a pipe or a folder of many, which solve reads back as a
// puzzle of exactly one path; the same bytes for a seed at any TRAZOR_THREADS;
// and the words refused, each with its message.
#include "tests/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using Args = std::vector<std::string>;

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
          Args{"--end", "given", "--walls", "15", "--seed", "4"}}) {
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

// The words that cannot be had, each refused with its message before
// anything is made (status 2, then the usage), and a bound on the walls
// between squares that no path of the seed keeps without numbers (status 1).
TEST(GenerateNumbered, RefusesWhatCannotBeHad) {
    TempDir dir;
    std::string usage = run_pic({"generate"}).err;
    ASSERT_NE(usage.find("usage:"), std::string::npos);
    const std::string others =
        " is for puzzles without numbers (--numbers, --walls-between, --end)";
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
        {{"--numbers", "5", "--grade", "easy"}, 2, "generate: --grade" + others},
        {{"--end", "given", "--start", "corner"}, 2, "generate: --start" + others},
        {{"--walls-between", "3", "--json", "-o", "j.txt"}, 2, "generate: --json" + others},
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
