// The argument expansion as a user meets it: quotes, escapes, response files
// and wildcards on the command line of the built program.
#include "tests/support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the built program on small puzzle files in a fresh temporary directory and compares its
// exit status, standard output and standard error with exact text. The puzzle files in a test all
// hold the same worked picture, so the expected output differs only in the file names, and those
// show how each word was expanded. Names are often written in one case and asked for in another,
// because matching ignores case and the printed spelling tells a typed word from a matched one.
const std::string WORKED = sjis_picture(WORKED_PICTURE);

// The picture has two paths, dxs and xde; without -a only the first is printed, under the name as
// the program holds it after expansion.
std::string solved(const std::string& name) {
    return "OK[" + name + "]\ndxs\n";
}

// What the shell passes is one word each, blanks, quotes and backslashes as
// they are, while wildcards still match.
TEST(Expansion, ShellArgumentsAreOneWordEach) {
    TempDir dir;
    dir.write("my puzzle", WORKED);
    dir.write("my dir/p1.txt", WORKED);
    dir.write("it's.txt", WORKED);
    dir.write("say \"hi\"", WORKED);
    dir.write("\xC3\x9C/w", WORKED);
    // A plain word is printed as typed, so the second keeps its backslash although it opens my
    // dir/p1.txt.
    RunResult r = run_trazor(
        {"my puzzle", "my dir\\p1.txt", "it's.txt", "say \"hi\"", "my dir/p*.txt", "\xC3\x9C/*"},
        {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, solved("my puzzle") + solved("my dir\\p1.txt") + solved("it's.txt") +
                         solved("say \"hi\"") + solved("my dir/p1.txt") + solved("\xC3\x9C/w"));
    EXPECT_EQ(r.err, "");
    // The quotes arrive as part of the name, and no file is called that, although my puzzle
    // exists.
    r = run_trazor({"'my puzzle'"}, {.cwd = dir.path()});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "can't open 'my puzzle'\n");
}

// Inside a response file quotes and escapes work as ever.
TEST(Expansion, QuotesAndEscapesInAResponseFile) {
    TempDir dir;
    dir.write("my puzzle", WORKED);
    dir.write("it's", WORKED);
    dir.write("say \"hi\"", WORKED);
    // Six words: a quoted part may begin in mid-word, so my' 'puzzle is one name, and a backslash
    // escapes a quote both outside quotes and within single ones.
    dir.write("list",
              "'my puzzle' \"my puzzle\" my' 'puzzle it\\'s 'say \\\"hi\\\"' 'say \"hi\"'\n");
    RunResult r = run_trazor({"@list"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, solved("my puzzle") + solved("my puzzle") + solved("my puzzle") +
                         solved("it's") + solved("say \"hi\"") + solved("say \"hi\""));
    EXPECT_EQ(r.err, "");
}

TEST(Expansion, OptionsAndFilesFromAResponseFile) {
    TempDir dir;
    dir.write("w", WORKED);
    dir.write("v", WORKED);
    // The carriage returns must not stick to -a or w. The option also holds for v, which follows
    // on the command line.
    dir.write("args", "-a\r\nw\r\n");
    RunResult r = run_trazor({"@args", "v"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "OK(1)[w]\ndxs\nOK(2)[w]\nxde\nOK(1)[v]\ndxs\nOK(2)[v]\nxde\n");
    EXPECT_EQ(r.err, "");
    // A response file may name another: @more adds v after w.
    dir.write("check", "-cRESULT w @more\n");
    dir.write("more", "'v'\n");
    // Written beforehand in lower case, so that RESULT must find this file and append to it,
    // keeping the old line.
    dir.write("result", "old\n");
    r = run_trazor({"@check"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("result"), "old\nw OK\nv OK\n");
}

TEST(Expansion, MissingResponseFileIsAnArgument) {
    TempDir dir;
    RunResult r = run_trazor({"@nothere"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "can't open @nothere\n");
}

TEST(Expansion, WildcardOverADirectory) {
    TempDir dir;
    // Created out of order and in upper case; the matches come back sorted and in lower case.
    for (const char* name : {"P2.TXT", "P1.TXT", "q1.txt", "P3.DAT"}) dir.write(name, WORKED);
    RunResult r = run_trazor({"-c", "p*.txt"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "p1.txt OK\np2.txt OK\n");
    EXPECT_EQ(r.err, "");
    // The set [13] takes P1 and P3 but not P2. The x alternative matches nothing and is dropped
    // without an error, since q matches.
    r = run_trazor({"P[13].*", "{q,x}?.txt"}, {.cwd = dir.path()});
    EXPECT_EQ(r.out, solved("p1.txt") + solved("p3.dat") + solved("q1.txt"));
}

TEST(Expansion, WildcardDirectoryComponent) {
    TempDir dir;
    dir.write("Run1/w.pz", WORKED);
    dir.write("run2/W.PZ", WORKED);
    dir.write("other/w.pz", WORKED);
    dir.write("run3/x.pz", WORKED);
    // run3 matches r* but holds no w.pz, so it adds nothing. The backslash after a wildcard
    // component comes out as a slash.
    RunResult r = run_trazor({"-c", "r*\\w.pz"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "run1/w.pz OK\nrun2/w.pz OK\n");
    EXPECT_EQ(r.err, "");
}

TEST(Expansion, HiddenFileLeftOut) {
    TempDir dir;
    dir.write(".secret.pz", WORKED);
    dir.write("shown.pz", WORKED);
    dir.write(".dir/in.pz", WORKED);
    RunResult r = run_trazor({"-c", "*.pz", "*/*.pz"}, {.cwd = dir.path()});
    EXPECT_EQ(r.out, "shown.pz OK\n");
    EXPECT_EQ(r.err, "can't open */*.pz\n");
}

TEST(Expansion, UpperCaseFilesFoundAndOpened) {
    TempDir dir;
    dir.write("PUZZLE.TXT", WORKED);
    dir.write("Deep/Er/W.PZ", WORKED);
    RunResult r = run_trazor({"puzzle.txt", "deep\\ER/w.Pz"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, solved("puzzle.txt") + solved("deep\\ER/w.Pz"));
    EXPECT_EQ(r.err, "");
}

TEST(Expansion, BackslashPatternOverASubdirectory) {
    TempDir dir;
    dir.write("sub/FOO.C", WORKED);
    dir.write("sub/bar.h", WORKED);
    // The directory typed before the wildcard keeps its case and backslash; only the matched name
    // turns to lower case.
    RunResult r = run_trazor({"SUB\\*.C"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, solved("SUB\\foo.c"));
    EXPECT_EQ(r.err, "");
}

TEST(Expansion, UnmatchedWordPassedOnUnchanged) {
    TempDir dir;
    // One run for each word, so that each gets its own message and status.
    for (const char* word : {"zz*.pz", "a:*.pz", "nodir*/x"}) {
        RunResult r = run_trazor({word}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "can't open " + std::string(word) + "\n");
    }
}

// AddressSanitizer cannot run under a small address-space limit.
#ifndef __SANITIZE_ADDRESS__
TEST(Expansion, ExhaustedMemoryEndsWithStatusOne) {
    TempDir dir;
    // A million one-letter words: the list of 1000 is read 1000 times in place.
    std::string words, lists;
    for (int i = 0; i < 1000; i++) words += "x ", lists += "@words ";
    dir.write("words", words + "\n");
    dir.write("lists", lists + "\n");
    // Without the limit the same lists expand fully and fail only because there is no file x,
    // which shows that the second run's failure comes from memory. One message for a million words
    // means the program stops at the first it can't open.
    RunResult unlimited = run_trazor({"@lists"}, {.cwd = dir.path()});
    EXPECT_EQ(unlimited.status, 2);
    EXPECT_EQ(unlimited.err, "can't open x\n");
    // 32L << 20 is 33554432 bytes, about 33 for each of the million words.
    RunResult r = run_trazor({"@lists"}, {.cwd = dir.path(), .address_space_limit = 32L << 20});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "xargs: not enought memory.\r\n");
}
#endif

} // namespace
