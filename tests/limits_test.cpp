// The limits a Linux machine lets a user reach: response files that name
// themselves, very large response files and words, crowded and deep
// directories, symbolic-link loops, little memory, a small stack, and many
// runs appending to one check file at once.
#include "expand/expand.h"
#include "tests/support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string WORKED = sjis_picture(WORKED_PICTURE);

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---- Response files --------------------------------------------------------

// A response file that is open already is not opened again: its word stays an
// argument (here a puzzle named like it), and the run goes on.
TEST(Limits, ResponseFileThatNamesItself) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string out;
    } cases[] = {
        {"itself", {{"s", "w @s v\n"}}, "w OK\n@s OK\nv OK\n"},
        {"itself twice", {{"s", "@s @s w\n"}}, "@s OK\n@s OK\nw OK\n"},
        {"itself in upper case", {{"s", "@S w\n"}}, "@S OK\nw OK\n"},
        {"through another", {{"s", "w @t\n"}, {"t", "@s v\n"}}, "w OK\n@s OK\nv OK\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const char* puzzle : {"w", "v", "@s"}) dir.write(puzzle, WORKED);
        for (const auto& [name, text] : c.files) dir.write(name, text);
        RunResult r = run_trazor({"-c", "@s"}, {.cwd = dir.path(), .input_null = true});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// The lowest free descriptor: the same before and after a call when the call
// leaves no descriptor open.
int lowest_free_descriptor() {
    int fd = dup(0);
    close(fd);
    return fd;
}

std::vector<std::string> tokenized(const std::string& line) {
    int argc = 0;
    char** argv = nullptr;
    tokenize_arguments(line.c_str(), &argc, &argv);
    std::vector<std::string> words(argv, argv + argc);
    for (int i = 0; i < argc; i++) std::free(argv[i]);
    std::free(argv);
    return words;
}

TEST(Limits, EveryResponseFileClosedAfterACycle) {
    TempDir dir;
    WorkingDirectory here(dir.path());
    dir.write("s", "a @t b\n");
    dir.write("t", "@s @t c\n");
    int free_before = lowest_free_descriptor();
    EXPECT_EQ(tokenized("x @s y"), (std::vector<std::string>{"x", "a", "@s", "@t", "c", "b", "y"}));
    EXPECT_EQ(lowest_free_descriptor(), free_before);
    EXPECT_EQ(source_stack, nullptr);
    EXPECT_EQ(pushback_char, -1);
}

// 100,000 words of 100 bytes each, one per line: 10 MB read in place.
TEST(Limits, ResponseFileOfTenMegabytes) {
    TempDir dir;
    WorkingDirectory here(dir.path());
    std::vector<std::string> expected{"trazor"};
    std::string text;
    char number[16];
    for (int i = 0; i < 100'000; i++) {
        std::snprintf(number, sizeof number, "%06d", i);
        expected.push_back(number + std::string(94, static_cast<char>('a' + i % 26)));
        text += expected.back() + (i % 2 ? "\r\n" : " ");
    }
    expected.push_back("last");
    dir.write("big", text);
    ASSERT_GE(text.size(), 10'000'000u);
    int free_before = lowest_free_descriptor();
    EXPECT_TRUE(tokenized("trazor @big last") == expected);
    EXPECT_EQ(lowest_free_descriptor(), free_before);
}

// One word of a megabyte, with no line end after it: a path that goes down
// into a directory of a long name and back up again some 5,000 times on its
// way to the puzzle, which the result line shows whole.
TEST(Limits, WordOfAMegabyte) {
    TempDir dir;
    dir.write("w", WORKED);
    const std::string down = std::string(200, 'd');
    dir.make_dir(down);
    std::string word;
    while (word.size() < (1u << 20)) word += down + "/../";
    word += "w";
    dir.write("long", word);
    RunResult r = run_trazor({"@long"}, {.cwd = dir.path(), .input_null = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == "OK[" + word + "]\ndxs\n") << r.out.size();
    EXPECT_EQ(r.err, "");
}

// ---- Directories -----------------------------------------------------------

// DOS names in upper case: the wildcard's lower-cased paths are found again by
// case, each in a directory of 10,000 entries.
TEST(Limits, DirectoryOfTenThousandEntries) {
    TempDir dir;
    std::string expected;
    char name[32];
    for (int i = 0; i < 10'000; i++) {
        std::snprintf(name, sizeof name, "P%05d", i);
        dir.write(std::string("many/") + name, WORKED);
        std::snprintf(name, sizeof name, "many/p%05d OK\n", i);
        expected += name;
    }
    dir.write("many/q", "not a puzzle");
    dir.write("many/p.x/w", WORKED);
    RunResult r = run_trazor({"-c", "m*/p[0-9]*"}, {.cwd = dir.path(), .input_null = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == expected) << lines_of(r.out).size();
    EXPECT_EQ(r.err, "");
}

// Twenty wildcard directory components, each level with a side branch that
// leads nowhere.
TEST(Limits, WildcardPathTwentyDirectoriesDeep) {
    TempDir dir;
    std::string path, pattern;
    for (int level = 1; level <= 20; level++) {
        char name[8];
        std::snprintf(name, sizeof name, "D%02d", level);
        dir.make_dir(path + "side");
        dir.write(path + "w", WORKED);
        path += std::string(name) + "/";
        pattern += level % 2 ? "*/" : "d?[0-9]/";
    }
    dir.write(path + "w", WORKED);
    std::string found;
    for (char c : path) found += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    RunResult r = run_trazor({"-c", pattern + "w"}, {.cwd = dir.path(), .input_null = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, found + "w OK\n");
    EXPECT_EQ(r.err, "");
}

// A link back up makes the tree endless; the pattern's components bound the
// search. Links that loop on themselves lead nowhere and are passed over.
TEST(Limits, SymbolicLinkLoopUnderAWildcardComponent) {
    TempDir dir;
    dir.write("w", WORKED);
    dir.make_dir("loop");
    namespace fs = std::filesystem;
    fs::create_directory_symlink("..", fs::path(dir.path()) / "loop" / "up");
    fs::create_symlink("self", fs::path(dir.path()) / "self");
    fs::create_symlink("ring2", fs::path(dir.path()) / "ring1");
    fs::create_symlink("ring1", fs::path(dir.path()) / "ring2");
    RunResult r = run_trazor({"-c", "*/*/w", "*/*/*/*/w", "*/u?/*/*/*/*/w"},
                             {.cwd = dir.path(), .input_null = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "loop/up/w OK\nloop/up/loop/up/w OK\nloop/up/loop/up/loop/up/w OK\n");
    EXPECT_EQ(r.err, "");
}

// ---- Memory and stack ------------------------------------------------------

// AddressSanitizer cannot run under a small address-space limit.
#ifndef __SANITIZE_ADDRESS__
// A word larger than the memory the run may use: the word buffer's growth
// ends the run like every other allocation of the expansion.
TEST(Limits, WordLargerThanMemory) {
    TempDir dir;
    dir.write("huge", std::string(48 << 20, 'x'));
    RunResult r = run_trazor(
        {"@huge"}, {.cwd = dir.path(), .input_null = true, .address_space_limit = 32L << 20});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "xargs: not enought memory.\r\n");
}
#endif

// True when the letters lead from the start square over every floor square of
// the picture exactly once.
bool covers_picture(std::vector<std::string> rows, const std::string& letters) {
    size_t row = 0, col = 0, floor = 0;
    for (size_t r = 0; r < rows.size(); r++) {
        floor += static_cast<size_t>(std::count(rows[r].begin(), rows[r].end(), '.'));
        if (size_t c = rows[r].find('S'); c != std::string::npos) row = r, col = c;
    }
    for (char letter : letters) {
        row += (letter == 'x') - (letter == 'e');
        col += (letter == 'd') - (letter == 's');
        if (row >= rows.size() || col >= rows[row].size() || rows[row][col] != '.') return false;
        rows[row][col] = 'o';
    }
    return letters.size() == floor;
}

// The deepest search there is, 1,178 squares (31 x 38 open squares), on a
// stack of a sixteenth of the usual size.
TEST(Limits, DeepestSearchOnASmallStack) {
    std::vector<std::string> rows(39, "#" + std::string(31, '.'));
    rows[0] = "#S" + std::string(30, '#');
    TempDir dir;
    dir.write("deep", sjis_picture(rows));
    RunResult r =
        run_trazor({"deep"}, {.cwd = dir.path(), .input_null = true, .stack_limit = 512L << 10});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "OK[deep]");
    EXPECT_EQ(out[1].size(), 1178u);
    EXPECT_TRUE(covers_picture(rows, out[1]));
}

// ---- Check file ------------------------------------------------------------

// Twenty runs at once append their verdicts to one check file; the names are
// longer than a stream buffer, so a line written in pieces would tear.
TEST(Limits, TwentyRunsAppendToOneCheckFile) {
    TempDir dir;
    dir.write("w", WORKED);
    const int runs = 20, files = 20;
    std::vector<pid_t> children;
    std::vector<std::string> expected;
    for (int run = 0; run < runs; run++) {
        std::string name;
        for (int i = 0; i < 2100 + run; i++) name += "./";
        name += "w";
        std::vector<std::string> args{"-c" + dir.path() + "/checks"};
        for (int i = 0; i < files; i++) args.push_back(name), expected.push_back(name + " OK");
        std::string err = dir.path() + "/err" + std::to_string(run);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (null < 0 || err_fd < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
            dup2(null, 0), dup2(null, 1), dup2(err_fd, 2);
            exec_trazor(args);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int run = 0; run < runs; run++) EXPECT_EQ(dir.read("err" + std::to_string(run)), "");
    std::string checks = dir.read("checks");
    EXPECT_EQ(checks.back(), '\n');
    std::vector<std::string> lines = lines_of(checks);
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(lines == expected) << lines.size() << " lines";
}

} // namespace
