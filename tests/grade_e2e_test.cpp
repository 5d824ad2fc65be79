// trazor-pic grade as its users run it: the grade and counts of a puzzle,
// the trail of --explain, the pathless and the unreadable, byte for byte.
#include "tests/support.h"

#include <gtest/gtest.h>

namespace {

// One run of the command: the picture is written to a file, the command is run on it, and its
// status and whole standard output are compared.
struct GradeRun {
    std::vector<std::string> picture;
    std::vector<std::string> args; // before the file's name
    // 0 when a grade comes out, beyond included; 4 when the puzzle has no path.
    int status;
    std::string out;
};

// Squares are named row:column, counted from 1 with the frame included: in "#S....#", the second
// row, S is 2:2 and the far end 2:6. Its 5 squares take 4 steps, hence the path dddd.
const GradeRun GRADE_RUNS[] = {
    {{"#######", "#S....#", "#######"},
     {"--explain"},
     0,
     "p: easy\n"
     "p: 5 deductions by the rules, 0 by trying a step\n"
     "1. a path of 5 squares alternates colours from the start's and ends on the start's colour: "
     "no square of the other colour (2 of them) is the far end\n"
     "2. the start 2:2 has one way left, to 2:3: it is used\n"
     "3. 2:3 has two ways left, to 2:2 and 2:4: both are used\n"
     "4. 2:5 has two ways left, to 2:6 and 2:4: both are used\n"
     "5. 2:6 has one way left, to 2:5: it is the far end\n"
     "path: dddd\n"},
    {{"######", "#....#", "#...##", "#S#..#", "#....#", "#....#", "######"},
     {},
     0,
     "p: medium\n"
     "p: 18 deductions by the rules, 1 by trying a step\n"},
    {WORKED_PICTURE,
     {},
     0,
     "p: beyond: the rules and trying steps stopped with 2 of the path's 3 steps found (it may "
     "have several paths)\n"
     "p: 2 deductions by the rules, 0 by trying a step\n"},
    {{"###", "#.#", "#S#", "###", "#.#", "#.#", "###"},
     {"--explain"},
     4,
     "p: no path: the path would end at 2:2 with 2 squares left out\n"
     "p: 2 deductions by the rules, 0 by trying a step\n"
     "1. a path of 4 squares alternates colours from the start's and ends on the other colour: "
     "no square of the start's colour (1 of them) is the far end\n"
     "2. 2:2 has one way left, to 3:2: it is the far end\n"},
};

TEST(Grade, OutputAndStatus) {
    TempDir dir;
    for (const GradeRun& run : GRADE_RUNS) {
        // Each run overwrites the same "p", so every expected line can begin with that name.
        dir.write("p", sjis_picture(run.picture));
        std::vector<std::string> args = {"grade"};
        args.insert(args.end(), run.args.begin(), run.args.end());
        args.push_back("p");
        // Run inside the directory, so that the bare name finds the file and no temporary path
        // gets into the output.
        RunResult r = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(r.out, run.out);
        EXPECT_EQ(r.status, run.status) << run.out;
        // A puzzle without a path is an answer too: its message belongs on standard output.
        EXPECT_EQ(r.err, "");
    }
}

// Status 1 is for a file that can't be opened or is refused, 2 for wrong arguments.
TEST(Grade, FilesItCannotGradeAndUsage) {
    TempDir dir;
    RunResult missing = run_pic({"grade", "missing"}, {.cwd = dir.path()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "trazor-pic: can't open missing: No such file or directory\n");
    EXPECT_EQ(missing.out, "");
    dir.write("bad", "no puzzle\n");
    RunResult refused = run_pic({"grade", "--explain", "bad"}, {.cwd = dir.path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "trazor-pic: bad: refused by the solver: \"not game file\"\n");
    // No file, two files, and the option alone, which must not pass for a file's name.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"grade"}, {"grade", "a", "b"}, {"grade", "--explain"}}) {
        RunResult usage = run_pic(args);
        EXPECT_EQ(usage.status, 2);
        // Only this line of the usage text is held fast.
        EXPECT_NE(usage.err.find("trazor-pic grade [--explain] PUZZLE"), std::string::npos);
    }
}

} // namespace
