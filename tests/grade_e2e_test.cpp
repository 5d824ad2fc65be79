// trazor-pic grade as its users run it: the grade and counts of a puzzle,
// the trail of --explain, the pathless and the unreadable, byte for byte.
#include "tests/support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

// One table serves three tests. OutputAndStatus uses all four fields; the tests of several files
// and of JSON take only the picture, through write_runs, and bring their own options, so args,
// status and out have no effect there.
struct GradeRun {
    // Rows with their frame. The squares in the expected texts are row:column counted from 1 on
    // these rows, frame included, so the S of "#S....#" in the second row is 2:2.
    std::vector<std::string> picture;
    std::vector<std::string> args; // before the file's name
    // 0 when the puzzle gets a grade, beyond included, and 4 when it is shown to have no path.
    int status;
    // The whole of standard output. Its lines begin with "p: " because OutputAndStatus gives each
    // picture the file name p.
    std::string out;
};

// The order matters: JsonOfEachFile keeps its expected grades, counts and scores in arrays by the
// same index and asks more of entries 0, 1, 2 and 3 by number, and the standard input check takes
// entry 0. A run added or moved here needs its values added or moved there; the loop over the
// names would otherwise read past the end of those arrays.
const GradeRun GRADE_RUNS[] = {
    {{"#######", "#S....#", "#######"},
     {"--explain"},
     0,
     "p: easy\n"
     "p: 5 deductions by the rules, 0 by trying a step\n"
     "p: score 0.00; the picture gives away 100 % of the path's steps\n"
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
     "p: score 0.33; the picture gives away 67 % of the path's steps\n"
     "1. a path of 4 squares alternates colours from the start's and ends on the other colour: "
     "no square of the start's colour (1 of them) is the far end\n"
     "2. 2:2 has one way left, to 3:2: it is the far end\n"},
};

TEST(Grade, OutputAndStatus) {
    TempDir dir;
    for (const GradeRun& run : GRADE_RUNS) {
        // Each round overwrites the same file, which lets one directory serve the whole table and
        // keeps the name in the reports at p.
        dir.write("p", sjis_picture(run.picture));
        std::vector<std::string> args = {"grade"};
        args.insert(args.end(), run.args.begin(), run.args.end());
        args.push_back("p");
        RunResult r = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(r.out, run.out);
        // A failed comparison of statuses prints two bare numbers, so the expected text is added
        // to tell which run it was.
        EXPECT_EQ(r.status, run.status) << run.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(Grade, FilesItCannotGradeAndUsage) {
    TempDir dir;
    // Nothing was written under this name, so the open itself fails; the reason goes to standard
    // error and standard output stays empty.
    RunResult missing = run_pic({"grade", "missing"}, {.cwd = dir.path()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "trazor-pic: can't open missing: No such file or directory\n");
    EXPECT_EQ(missing.out, "");
    // This file opens but holds no picture. It gives the same status 1 as a file that can't be
    // opened, with a different message, and --explain changes neither.
    dir.write("bad", "no puzzle\n");
    RunResult refused = run_pic({"grade", "--explain", "bad"}, {.cwd = dir.path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "trazor-pic: bad: refused by the solver: \"not game file\"\n");
    // Three of these name no puzzle, with no option, one option or two; the other names one but
    // carries an unknown option. All end in status 2, apart from the 1 of a file that fails. The
    // first list spells out its type because the loop takes the element type from it; the bare
    // braces after it have none of their own.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"grade"},
                                                 {"grade", "--colour", "a"},
                                                 {"grade", "--explain"},
                                                 {"grade", "--json", "--explain"}}) {
        RunResult usage = run_pic(args);
        EXPECT_EQ(usage.status, 2);
        // Only grade's own line is looked for, so other text around it in the usage message does
        // not matter.
        EXPECT_NE(usage.err.find("trazor-pic grade [--explain] [--json] PUZZLE..."),
                  std::string::npos);
    }
}

} // namespace

namespace {

// The runs' puzzles as files g0, g1, ..., each name the run's index.
std::vector<std::string> write_runs(const TempDir& dir) {
    // The names come back in table order, so names[k] belongs to GRADE_RUNS[k], and the callers
    // pass them on in that order.
    std::vector<std::string> names;
    for (size_t k = 0; k < std::size(GRADE_RUNS); k++) {
        names.push_back("g" + std::to_string(k));
        dir.write(names.back(), sjis_picture(GRADE_RUNS[k].picture));
    }
    return names;
}

// Several files: each one's report in turn, as for it alone, and the
// status of the worst (no path here, then a fault); "-" is standard input.
TEST(Grade, SeveralFilesInTurn) {
    TempDir dir;
    std::vector<std::string> names = write_runs(dir);
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--explain"}}) {
        std::vector<std::string> args = {"grade"};
        args.insert(args.end(), options.begin(), options.end());
        std::string out;
        // The expected text is gathered from runs of one file each, so this holds the joined
        // output to the single reports whatever they say; the exact words are OutputAndStatus's
        // concern. Each run starts from a copy of args, which must not hold any names yet.
        for (const std::string& name : names) {
            std::vector<std::string> one = args;
            one.push_back(name);
            out += run_pic(one, {.cwd = dir.path()}).out;
        }
        args.insert(args.end(), names.begin(), names.end());
        RunResult all = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(all.out, out);
        // Three of the four puzzles would give 0 alone; the last has no path, and its 4 stands for
        // the whole run.
        EXPECT_EQ(all.status, 4);
        // The worst status is not the largest number: the fault's 1 takes the place of the 4. The
        // reports before it stay as they were, since the message goes to standard error.
        args.push_back("missing");
        RunResult with_missing = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(with_missing.out, out);
        EXPECT_EQ(with_missing.status, 1);
        EXPECT_EQ(with_missing.err, "trazor-pic: can't open missing: No such file or directory\n");
    }
    RunResult input = run_pic({"grade", "-"}, {.input = sjis_picture(GRADE_RUNS[0].picture)});
    EXPECT_EQ(input.status, 0);
    // Without --explain the report is the first two lines alone: no score, no trail and no path.
    EXPECT_EQ(input.out, "standard input: easy\n"
                         "standard input: 5 deductions by the rules, 0 by trying a step\n");
}

// --json: one object a line with what the text says; the trail with
// --explain only.
TEST(Grade, JsonOfEachFile) {
    TempDir dir;
    std::vector<std::string> names = write_runs(dir);
    for (bool explain : {false, true}) {
        std::vector<std::string> args = {"grade", "--json"};
        if (explain) args.push_back("--explain");
        args.insert(args.end(), names.begin(), names.end());
        args.push_back("missing");
        RunResult r = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1);
        // With --json the missing file is reported as an object on standard output, so standard
        // error stays empty while the status is still 1.
        EXPECT_EQ(r.err, "");
        std::vector<nlohmann::json> got;
        std::istringstream lines(r.out);
        // Each line is parsed by itself, so an object spread over two lines would throw here.
        for (std::string line; std::getline(lines, line);)
            got.push_back(nlohmann::json::parse(line));
        // Four puzzles and the missing file make 5 objects. This has to stop the test on failure,
        // because the checks below index into got.
        ASSERT_EQ(got.size(), names.size() + 1);
        const char* grades[] = {"easy", "medium", "beyond", "no path"};
        const int rules[] = {5, 18, 2, 2}, tried[] = {0, 1, 0, 0};
        // The corridor gives away every step; the medium puzzle 9 of its 17
        // (the squares with two ways), its score 1 and the 8 not given away.
        const double scores[] = {0, 1.47, 0, 0.33}, given[] = {1, 0.53, 1, 0.67};
        for (size_t k = 0; k < names.size(); k++) {
            const nlohmann::json& g = got[k];
            EXPECT_EQ(g["file"], names[k]);
            EXPECT_EQ(g["grade"], grades[k]);
            EXPECT_EQ(g["rule_deductions"], rules[k]);
            EXPECT_EQ(g["tried_deductions"], tried[k]);
            EXPECT_EQ(g["gave_up"], false);
            // Exact comparison of doubles works because the output is rounded to two decimals:
            // 1.47 read from the text and 1.47 written above give the same double.
            EXPECT_EQ(g["score"], scores[k]) << g.dump();
            EXPECT_EQ(g["gives_away"], given[k]) << g.dump();
            EXPECT_EQ(g.contains("trail"), explain);
        }
        EXPECT_EQ(got[0]["path"], "dddd");
        EXPECT_EQ(got[0]["steps_found"], 4);
        EXPECT_EQ(got[0]["steps"], 4);
        EXPECT_TRUE(got[0]["contradiction"].is_null());
        // Found steps can fall short of the path's: the beyond puzzle stops at 2 of 3, so it has
        // no path to give.
        EXPECT_EQ(got[2]["steps_found"], 2);
        EXPECT_EQ(got[2]["steps"], 3);
        EXPECT_TRUE(got[2]["path"].is_null());
        EXPECT_EQ(got[3]["contradiction"], "the path would end at 2:2 with 2 squares left out");
        EXPECT_TRUE(got[3]["path"].is_null());
        // Compared as a whole object, so a failed file carries these two keys and no grade fields;
        // the order of the keys does not count. The two raw strings join into one text.
        EXPECT_EQ(got[4], nlohmann::json::parse(R"({"file": "missing", "error": "can't open )"
                                                R"(missing: No such file or directory"})"));
        if (!explain) continue;
        // The trail says what the text's numbered lines say, with its squares.
        const nlohmann::json& trail = got[0]["trail"];
        ASSERT_EQ(trail.size(), 5u);
        EXPECT_EQ(trail[1]["text"], "the start 2:2 has one way left, to 2:3: it is used");
        EXPECT_EQ(trail[1]["squares"], nlohmann::json::parse("[[2, 2], [2, 3]]"));
        EXPECT_EQ(trail[1]["level"], 0);
        // The trail holds both kinds of deduction: 18 by the rules and 1 by trying a step make 19.
        // A level above 0 marks the tried ones, which are counted below.
        EXPECT_EQ(got[1]["trail"].size(), 19u);
        int tried_steps = 0;
        for (const nlohmann::json& deduction : got[1]["trail"])
            tried_steps += deduction["level"].get<int>() > 0;
        EXPECT_EQ(tried_steps, 1);
    }
}

// A numbered picture is graded with its rules: the walls, the end and the
// numbers in order make the open room's many paths one, found by the rules
// alone; the same room bare is beyond. A wrong end is no path.
TEST(Grade, NumberedPicture) {
    TempDir dir;
    // The file counts its squares without a frame and the report counts them with one, so 1:4 here
    // is 2:5 there and 4:1 is 5:2. The S is number 1. The path below (d right, x down, s left)
    // meets number 2 after 3 steps, 3 after 7, 4 after 11 and 5 after 15, the last of its 16
    // squares.
    dir.write("p", "S...\n....\n....\n....\n2 at 1:4\n3 at 2:1\n4 at 3:4\n5 at 4:1\n");
    RunResult r = run_pic({"grade", "--explain", "p"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "p: easy\n"
                     "p: 23 deductions by the rules, 0 by trying a step\n"
                     "p: score 0.60; the picture gives away 40 % of the path's steps\n"
                     "1. a path of 16 squares alternates colours from the start's and ends on the "
                     "other colour: no square of the start's colour (7 of them) is the far end\n"
                     "2. the path ends at number 5 at 5:2: it is the far end, with one step\n"
                     "3. 2:5 has two ways left, to 2:4 and 3:5: both are used\n"
                     "4. the step from 3:2 to 2:2 would join number 1 at 2:2 to number 3 at 3:2 "
                     "without number 2 between them: it is not used\n"
                     "5. the step from 3:5 to 4:5 would join number 2 at 2:5 to number 4 at 4:5 "
                     "without number 3 between them: it is not used\n"
                     "6. 4:5 has two ways left, to 4:4 and 5:5: both are used\n"
                     "7. 5:5 has two ways left, to 4:5 and 5:4: both are used\n"
                     "8. the start 2:2 has one way left, to 2:3: it is used\n"
                     "9. 3:2 has two ways left, to 3:3 and 4:2: both are used\n"
                     "10. 3:5 has two ways left, to 2:5 and 3:4: both are used\n"
                     "11. 4:4 and 5:4 are the ends of one run of steps: the step between them "
                     "would close a loop\n"
                     "12. the step from 4:4 to 3:4 would join number 2 at 2:5 to number 4 at 4:5 "
                     "without number 3 between them: it is not used\n"
                     "13. 5:4 has two ways left, to 5:5 and 5:3: both are used\n"
                     "14. the step from 2:3 to 3:3 would join number 1 at 2:2 to number 3 at 3:2 "
                     "without number 2 between them: it is not used\n"
                     "15. the step from 4:2 to 5:2 would join number 3 at 3:2 to number 5 at 5:2 "
                     "without number 4 between them: it is not used\n"
                     "16. 3:4 and 2:4 are the ends of one run of steps: the step between them "
                     "would close a loop\n"
                     "17. 2:4 has two ways left, to 2:5 and 2:3: both are used\n"
                     "18. 4:4 has two ways left, to 4:5 and 4:3: both are used\n"
                     "19. 5:3 and 4:3 are the ends of one run of steps: the step between them "
                     "would close a loop\n"
                     "20. 4:2 has two ways left, to 3:2 and 4:3: both are used\n"
                     "21. 3:4 has two ways left, to 3:5 and 3:3: both are used\n"
                     "22. 4:3 already goes to 4:4 and 4:2: not to 3:3\n"
                     "23. 5:3 has two ways left, to 5:4 and 5:2: both are used\n"
                     "path: dddxsssxdddxsss\n");
    RunResult json = run_pic({"grade", "--json", "p"}, {.cwd = dir.path()});
    // Held as raw text, not parsed, so the order of the keys and the spacing count too. The
    // numbers begin with the start's square, and all squares are in the framed count.
    EXPECT_EQ(json.out,
              "{\"file\": \"p\", \"grade\": \"easy\", \"rule_deductions\": 23, "
              "\"tried_deductions\": 0, \"trials\": 0, \"steps_found\": 15, \"steps\": 15, "
              "\"gave_up\": false, \"score\": 0.6, \"gives_away\": 0.4, \"contradiction\": "
              "null, \"path\": \"dddxsssxdddxsss\", \"rules\": {\"numbers\": [[2, 2], [2, 5], "
              "[3, 2], [4, 5], [5, 2]], \"end\": [5, 2], \"walls\": []}}\n");
    dir.write("bare", "S...\n....\n....\n....\n");
    // The first 14 characters are just the name and the grade; the counts that follow are left
    // open.
    EXPECT_EQ(run_pic({"grade", "bare"}, {.cwd = dir.path()}).out.substr(0, 14), "bare: beyond: ");
    // The room has 12 squares, so a path of 11 steps must end on the colour the start has not.
    // Number 3, the last, stands two rows below the start and so on the start's colour: there is
    // no path, whatever the wall does.
    dir.write("q", "S...\n....\n....\n2 at 1:4\n3 at 3:1\nwall 2:2 3:2\n");
    RunResult none = run_pic({"grade", "q"}, {.cwd = dir.path()});
    EXPECT_EQ(none.status, 4);
    EXPECT_EQ(none.out,
              "q: no path: the path would end at 4:2, which has not the far end's colour\n"
              "q: 2 deductions by the rules, 0 by trying a step\n");
}

} // namespace
