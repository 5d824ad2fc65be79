// The program as a user runs it: options, verdicts, check files, messages.
#include "tests/support.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// The tests compare this text byte for byte with what the program writes on standard error, so a
// changed word or blank in the program's usage message must be changed here too. The text for
// --help is a different one and goes to standard output.
const std::string USAGE = "trazor.exe  (ver.0.05)  -- velkast solve program --\n"
                          "usage: trazor.exe [-d] [-D[weight]] [-a] [-c[wfile]] filename\n"
                          "       -d        debug flag\n"
                          "       -D        display flag\n"
                          "       weight    fast 0 <----> 32767 slow, default = 100\n"
                          "       -a        get all solutions\n"
                          "       -c        check only (not display solution)\n"
                          "       wfile     check result is written to file, default = stdout\n"
                          "       filename  velkast data file\n";

const std::vector<std::string>& WORKED = WORKED_PICTURE;
// The start square has walls on all four sides, so no first move exists. The program answers
// "failed", or a count of 0, and does not take the start alone for a path.
const std::vector<std::string> UNSOLVABLE = {"#####", "#.S.#", "#####"};

TEST(Usage, ShownForMissingFilesAndBadOptions) {
    // The cases are no argument at all, options without a file, an unknown letter, capitals of two
    // letters that are valid in lower case, a lone dash and a single option without a file.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-a", "-c"}, {"-x", "p"}, {"-A", "p"}, {"-C", "p"}, {"-", "p"}, {"-d"}};
    for (const auto& args : cases) {
        RunResult r = run_trazor(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // An empty argument list has no args[0] to name in the failure message, hence the test
        // before it.
        EXPECT_EQ(r.err, USAGE) << "args: " << (args.empty() ? "" : args[0]);
    }
}

// The words Linux users try first are answered on standard output, wherever
// they stand among the options; any other "--" word is an unknown option.
TEST(Usage, HelpAndVersionOnStandardOutput) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-a", "--help", "p"}}) {
        RunResult help = run_trazor(args);
        EXPECT_EQ(help.status, 0);
        // A search backwards from position 0 can match only at the very start, so this checks the
        // first line and leaves the rest of the help text free to change.
        EXPECT_EQ(help.out.rfind("usage: trazor [-d] [-D[weight]] [-a] [-c[wfile]] file...\n", 0),
                  0u)
            << help.out;
        EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
    RunResult version = run_trazor({"--version"});
    EXPECT_EQ(version.status, 0);
    // The pattern must match the whole output, which allows one line and nothing after it. Any
    // digits pass, so a new version number does not break the test.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("trazor [0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(version.err, "");
    // A shortened --help is not completed to the full word.
    RunResult unknown = run_trazor({"--hel", "p"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, USAGE);
}

TEST(Solve, WorkedExampleFirstAndAllPaths) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    RunResult first = run_trazor({"w"}, {.cwd = dir.path()});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "OK[w]\ndxs\n");
    EXPECT_EQ(first.err, "");
    RunResult all = run_trazor({"-a", "w"}, {.cwd = dir.path()});
    EXPECT_EQ(all.out, "OK(1)[w]\ndxs\nOK(2)[w]\nxde\n");
    EXPECT_EQ(all.err, "");
}

TEST(Solve, FailedCarriesNoFileName) {
    TempDir dir;
    dir.write("u", sjis_picture(UNSOLVABLE));
    RunResult r = run_trazor({"u"}, {.cwd = dir.path()});
    // A puzzle without a path is an answer and not an error, so the status is 0 as for a solved
    // one; 2 is kept for runs that could not be carried out.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "failed\n");
    RunResult all = run_trazor({"-a", "u"}, {.cwd = dir.path()});
    EXPECT_EQ(all.out, "failed\n");
}

TEST(Solve, TurningOrderAndCounts) {
    TempDir dir;
    // Nine squares need eight moves. After d (right) the right-hand turn is x (down), and from
    // there s (left) into the middle row's first square. There the right-hand side is the start
    // and straight on is wall, so x follows, then dd along the bottom and ee up to the last
    // corner.
    dir.write("open3", sjis_picture({"#####", "#S..#", "#...#", "#...#", "#####"}));
    // Each path that starts to the right has a mirror image across the diagonal that starts
    // downwards, so the 52 paths are 26 pairs.
    dir.write("open4", sjis_picture({"######", "#S...#", "#....#", "#....#", "#....#", "######"}));
    // Right first, then at every square the right-hand turn before straight on.
    EXPECT_EQ(run_trazor({"open3"}, {.cwd = dir.path()}).out, "OK[open3]\ndxsxddee\n");
    // The paths of a 4 x 4 square from a corner, mirror images included.
    EXPECT_EQ(run_trazor({"-c", "-a", "open4"}, {.cwd = dir.path()}).out, "open4 52\n");
}

TEST(Check, VerdictLines) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    dir.write("u", sjis_picture(UNSOLVABLE));
    RunResult plain = run_trazor({"-c", "w", "u"}, {.cwd = dir.path()});
    EXPECT_EQ(plain.out, "w OK\nu Failed\n");
    EXPECT_EQ(plain.err, "");
    RunResult all = run_trazor({"-c", "-a", "w", "u"}, {.cwd = dir.path()});
    // With -a the count replaces the word, so a puzzle without a path shows 0 instead of "Failed".
    EXPECT_EQ(all.out, "w 2\nu 0\n");
}

TEST(Check, FileIsAppendedNeverTruncated) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    dir.write("u", sjis_picture(UNSOLVABLE));
    // This line does not come from the program; it must still stand first after both runs.
    dir.write("res", "earlier\n");
    RunResult r = run_trazor({"-cres", "w", "u"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("res"), "earlier\nw OK\nu Failed\n");
    run_trazor({"-a", "-cres", "w"}, {.cwd = dir.path()});
    EXPECT_EQ(dir.read("res"), "earlier\nw OK\nu Failed\nw 2\n");
}

TEST(Check, UnopenableFileStopsTheRun) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    // A directory cannot be opened for writing even by root, whom the permissions of a plain file
    // would not stop.
    dir.make_dir("res");
    RunResult r = run_trazor({"-cres", "w", "w"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "can't open res\n");
}

TEST(Files, EveryArgumentAfterTheFirstFileIsAFile) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    // Had -a been taken as an option here, the output would hold "OK(1)[w]" and a second path.
    // Instead w is answered first, and then the missing file named -a ends the run with status 2.
    RunResult r = run_trazor({"w", "-a"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "OK[w]\ndxs\n");
    EXPECT_EQ(r.err, "can't open -a\n");
}

TEST(Files, ABadFileEndsTheRun) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    dir.write("bad", sjis_picture({"####", "#..#", "####"}));
    // This picture is small, but its top row has open squares, so no wall closes it above. The
    // program's message for it also covers pictures that are too large.
    dir.write("large", sjis_picture({"#.S#", "####"}));
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"bad", "w"}, "not game file\n"},
        {{"large", "w"}, "not game file or too large size\n"},
        {{"missing", "w"}, "can't open missing\n"},
        {{"-c", "w", "missing", "w"}, "can't open missing\n"},
    };
    for (const auto& [args, message] : cases) {
        RunResult r = run_trazor(args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, message);
        // Under -c the first w is answered before the missing file ends the run, and the w after
        // it is not. In the other cases the bad file comes first, so nothing is printed.
        EXPECT_EQ(r.out, args[0] == "-c" ? "w OK\n" : "");
    }
}

TEST(Options, OnlyTheSecondByteCounts) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    // -da is -d: the trace goes to stderr, and only the first path is printed.
    RunResult r = run_trazor({"-da", "w"}, {.cwd = dir.path()});
    // If letters could be grouped, -da would also switch on -a and the line would start with
    // "OK(1)".
    EXPECT_EQ(r.out, "OK[w]\ndxs\n");
    EXPECT_NE(r.err, "");
    // The extra letters of -afoo are ignored, while those of -cout name the check file. The plain
    // -c after it does not send the result back to standard output.
    RunResult quiet = run_trazor({"-afoo", "-cout", "-c", "w"}, {.cwd = dir.path()});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(dir.read("out"), "w 2\n");
}

TEST(Examples, BundledPuzzlesGiveTheirVerdicts) {
    RunResult counts = run_trazor(
        {"-c", "-a", "worked.txt", "room4.txt", "corridor.txt", "blocked.txt", "open6.txt"},
        {.cwd = examples_dir()});
    EXPECT_EQ(counts.out, "worked.txt 2\nroom4.txt 52\ncorridor.txt 1\nblocked.txt 0\n"
                          "open6.txt 22144\n");
    RunResult large = run_trazor({"large.txt"}, {.cwd = examples_dir()});
    // The first 14 characters are the result line with its line break, and the fifteenth is the
    // first move, to the right. The rest of the path is not compared.
    EXPECT_EQ(large.out.substr(0, 15), "OK[large.txt]\nd");
    EXPECT_EQ(large.err, "");
}

} // namespace
