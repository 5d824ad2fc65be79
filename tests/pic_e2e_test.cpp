// trazor-pic as its users run it: pictures made into puzzles, the reports of
// check on faulty files, and paths drawn by show, read back square by square.
#include "tests/support.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace {

using Picture = std::vector<std::string>;

// ---- Running with standard output or input elsewhere -------------------------

// Where run_redirected puts trazor-pic's standard output (/dev/full makes
// every write fail) and input (empty: closed); the most bytes a file it
// writes may hold (a write past that fails with EFBIG, since the signal of
// the limit is ignored) and its address space; 0 for no limit.
struct Redirect {
    std::string cwd;
    std::string out = "/dev/full";
    std::string in = "/dev/null";
    long file_size_limit = 0;
    long address_space_limit = 0;
};

// Runs trazor-pic so and returns its status and standard error; out stays empty.
RunResult run_redirected(const std::vector<std::string>& args, const Redirect& how) {
    int err_pipe[2];
    if (pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        if (!how.cwd.empty() && chdir(how.cwd.c_str()) != 0) _exit(126);
        dup2(open(how.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        if (how.in.empty())
            close(0);
        else
            dup2(open(how.in.c_str(), O_RDONLY), 0);
        dup2(err_pipe[1], 2);
        close(err_pipe[0]);
        if (how.file_size_limit) limit_resource(RLIMIT_FSIZE, how.file_size_limit);
        if (how.address_space_limit) limit_resource(RLIMIT_AS, how.address_space_limit);
        std::signal(SIGXFSZ, SIG_IGN);
        exec_pic(args);
    }
    close(err_pipe[1]);
    RunResult result;
    char buffer[4096];
    for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<size_t>(n));
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// ---- Reading a drawing back -------------------------------------------------

constexpr int RIGHT = 1, UP = 2, LEFT = 4, DOWN = 8;

// The links of a path square by the glyph of its left half.
const std::map<std::string, int> GLYPH_LINKS = {
    {"╶", RIGHT},     {"╵", UP},         {"╴", LEFT},      {"╷", DOWN},         {"─", LEFT | RIGHT},
    {"│", UP | DOWN}, {"└", UP | RIGHT}, {"┘", UP | LEFT}, {"┌", RIGHT | DOWN}, {"┐", LEFT | DOWN},
};

std::vector<std::string> utf8_chars(const std::string& line) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        chars.push_back(line.substr(i, n));
        i += n;
    }
    return chars;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

// A drawing read back: the picture it shows ('#' wall, 'S' start, '.' floor)
// and the letters of the path found by following its lines from the start.
struct Drawn {
    Picture picture;
    std::string letters;
};

Drawn read_drawing(const std::vector<std::string>& lines) {
    Drawn drawn;
    std::vector<std::vector<int>> links;
    int start_row = -1, start_col = -1;
    for (const std::string& line : lines) {
        std::vector<std::string> chars = utf8_chars(line);
        EXPECT_EQ(chars.size() % 2, 0u) << line;
        std::string row;
        links.emplace_back();
        for (size_t i = 0; i + 1 < chars.size(); i += 2) {
            const std::string &left = chars[i], &right = chars[i + 1];
            int link = GLYPH_LINKS.count(left) ? GLYPH_LINKS.at(left) : 0;
            bool wall = left == "█", start = left == "◆";
            if (wall) {
                EXPECT_EQ(right, "█") << line;
            } else if (start) {
                EXPECT_TRUE(right == "─" || right == " ") << line;
                start_row = static_cast<int>(links.size() - 1);
                start_col = static_cast<int>(i / 2);
                link = right == "─" ? RIGHT : 0;
            } else {
                EXPECT_NE(link, 0) << "glyph " << left << " in " << line;
                EXPECT_EQ(right, link & RIGHT ? "─" : " ") << line;
            }
            row += wall ? '#' : start ? 'S' : '.';
            links.back().push_back(link);
        }
        drawn.picture.push_back(row);
    }
    if (start_row < 0) return drawn;
    auto link_at = [&](int r, int c) {
        bool inside = r >= 0 && r < static_cast<int>(links.size()) && c >= 0 &&
                      c < static_cast<int>(links[r].size());
        return inside ? links[r][c] : 0;
    };
    // The start's links are those of its neighbours toward it.
    int& start = links[start_row][start_col];
    if (link_at(start_row - 1, start_col) & DOWN) start |= UP;
    if (link_at(start_row + 1, start_col) & UP) start |= DOWN;
    if (link_at(start_row, start_col - 1) & RIGHT) start |= LEFT;
    EXPECT_EQ(__builtin_popcount(start), 1) << "the path leaves the start once";
    const int row_step[4] = {0, -1, 0, 1}, col_step[4] = {1, 0, -1, 0};
    const char letter[4] = {'d', 'e', 's', 'x'};
    int r = start_row, c = start_col, came = 0;
    while (int out = link_at(r, c) & ~came) {
        int d = __builtin_ctz(static_cast<unsigned>(out));
        EXPECT_EQ(__builtin_popcount(out), 1) << "a branch at " << r << ":" << c;
        r += row_step[d], c += col_step[d];
        came = 1 << ((d + 2) & 3);
        EXPECT_TRUE(link_at(r, c) & came) << "a broken line at " << r << ":" << c;
        drawn.letters += letter[d];
        if (drawn.letters.size() > 2000) break;
    }
    return drawn;
}

// The picture as show draws it: every row as wide as the widest.
Picture padded(Picture picture) {
    size_t width = 0;
    for (const std::string& row : picture) width = std::max(width, row.size());
    for (std::string& row : picture) row.resize(width, '#');
    return picture;
}

std::string read_file(const std::string& path) {
    TempDir none;
    return none.read(path);
}

// ---- The round trip on the bundled examples -----------------------------------

// The bundled puzzles (the folder's files; its folders hold programs).
std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(examples_dir()))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A plain-text picture of an example, with blanks for its walls.
std::string text_picture(const Picture& picture) {
    std::string text;
    for (std::string row : picture) {
        std::replace(row.begin(), row.end(), '#', ' ');
        text += row + "\n";
    }
    return text;
}

TEST(RoundTrip, MakeCheckSolveShowOnEveryExample) {
    std::vector<std::string> names = example_names();
    ASSERT_GE(names.size(), 6u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::string original = read_file(examples_dir() + "/" + name);
        Picture picture = ascii_picture(original);
        // The picture, its walls as blanks, makes the very same puzzle file.
        RunResult made =
            run_pic({"make", "-", "p.txt"}, {.cwd = dir.path(), .input = text_picture(picture)});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out, "");
        EXPECT_EQ(dir.read("p.txt"), original);
        RunResult checked = run_pic({"check", "p.txt"}, {.cwd = dir.path()});
        EXPECT_EQ(checked.status, 0) << checked.out;
        EXPECT_EQ(split(checked.out).back(), "p.txt: the solver reads it as drawn");
        RunResult solved = run_trazor({"p.txt"}, {.cwd = dir.path(), .input_null = true});
        RunResult shown = run_pic({"show", "p.txt"}, {.cwd = dir.path(), .input = solved.out});
        if (name == "blocked.txt") {
            EXPECT_EQ(solved.out, "failed\n");
            EXPECT_EQ(shown.out, "failed: the solver found no path\n");
            EXPECT_EQ(shown.status, 1);
            continue;
        }
        std::vector<std::string> solver_lines = split(solved.out);
        ASSERT_EQ(solver_lines.size(), 2u) << solved.out;
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.err, "");
        std::vector<std::string> lines = split(shown.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "OK[p.txt]");
        Drawn drawn = read_drawing({lines.begin() + 1, lines.end()});
        EXPECT_EQ(drawn.picture, padded(picture));
        EXPECT_EQ(drawn.letters, solver_lines[1]);
    }
}

TEST(Show, EveryBlockOfAllPathsInTurn) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    RunResult solved = run_trazor({"-a", "w.txt"}, {.cwd = dir.path(), .input_null = true});
    ASSERT_EQ(solved.out, "OK(1)[w.txt]\ndxs\nOK(2)[w.txt]\nxde\n");
    RunResult shown = run_pic({"show", "w.txt"}, {.cwd = dir.path(), .input = solved.out});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "OK(1)[w.txt]\n"
                         "████████\n"
                         "██◆─┐ ██\n"
                         "██╶─┘ ██\n"
                         "████████\n"
                         "OK(2)[w.txt]\n"
                         "████████\n"
                         "██◆ ╷ ██\n"
                         "██└─┘ ██\n"
                         "████████\n");
}

// Empty letters on the command line draw the puzzle without a path, to print.
TEST(Show, EmptyLettersDrawTheBarePuzzle) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    RunResult bare = run_pic({"show", "w.txt", ""}, {.cwd = dir.path()});
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out, "████████\n"
                        "██◆   ██\n"
                        "██    ██\n"
                        "████████\n");
}

TEST(Show, LettersFromTheCommandLineAndARaggedPicture) {
    TempDir dir;
    // Rows of different lengths: the drawing fills them out with walls.
    Picture ragged = {"######", "#S...#", "#..", "####"};
    dir.write("r.txt", sjis_picture(ragged));
    RunResult shown = run_pic({"show", "r.txt", "xdedd"}, {.cwd = dir.path()});
    EXPECT_EQ(shown.status, 0) << shown.err;
    Drawn drawn = read_drawing(split(shown.out));
    EXPECT_EQ(drawn.picture, Picture({"######", "#S...#", "#..###", "######"}));
    EXPECT_EQ(drawn.letters, "xdedd");
}

// ---- Faulty paths -----------------------------------------------------------------

TEST(Show, FaultyPathsAreReportedAtTheirFirstFaultAndNotDrawn) {
    TempDir dir;
    dir.write("p", sjis_picture({"#####", "#S..#", "#...#", "#####"}));
    // The start in the first line, where a step up leaves the picture.
    dir.write("top", sjis_picture({"#S##", "#..#", "####"}));
    struct Case {
        std::string file;
        std::string letters;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"p", "ddxsse", "step 6 (e, up) from 3:2 enters the start square at 2:2"},
        {"p", "ddd", "step 3 (d, right) from 2:4 enters a wall at 2:5"},
        {"p", "e", "step 1 (e, up) from 2:2 enters a wall at 1:2"},
        {"top", "e", "step 1 (e, up) from 1:2 goes outside the picture"},
        {"p", "dxdes", "step 5 (s, left) from 2:4 enters 2:3 a second time"},
        {"p", "ddxssd", "step 6 (d, right) from 3:2 enters 3:3 a second time"},
        {"p", "dqx", "step 2: 'q' is no direction (d right, e up, s left, x down)"},
        {"p", "dd",
         "the path ends after 2 steps at 2:4 and leaves 3 floor squares out, the "
         "first at 3:2"},
        {"p", "ddxs",
         "the path ends after 4 steps at 3:3 and leaves 1 floor square out, the "
         "first at 3:2"},
        {"p", "ddxssee", "step 6 (e, up) from 3:2 enters the start square at 2:2"},
    };
    for (const Case& c : cases) {
        RunResult r = run_pic({"show", c.file, c.letters}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1) << c.letters;
        EXPECT_EQ(r.out, "") << c.letters;
        EXPECT_EQ(r.err, "trazor-pic: " + c.file + ": " + c.err + "\n") << c.letters;
    }
    // No steps at all, from the solver's output (on the command line, empty
    // letters ask for the bare puzzle).
    RunResult none = run_pic({"show", "p"}, {.cwd = dir.path(), .input = "OK[p]\n\n"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "trazor-pic: p: OK[p]: the path ends after 0 steps at 2:2 and leaves 5 "
                        "floor squares out, the first at 2:3\n");
    RunResult ok = run_pic({"show", "p", "ddxss"}, {.cwd = dir.path()});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(read_drawing(split(ok.out)).letters, "ddxss");
    EXPECT_EQ(run_pic({"show", "top", "xd"}, {.cwd = dir.path()}).status, 0);
}

// The drawing of the worked example's two paths, under their OK lines.
const std::string WORKED_DXS = "████████\n"
                               "██◆─┐ ██\n"
                               "██╶─┘ ██\n"
                               "████████\n";
const std::string WORKED_XDE = "████████\n"
                               "██◆ ╷ ██\n"
                               "██└─┘ ██\n"
                               "████████\n";

TEST(Show, AFaultyBlockIsReportedAndTheNextOnesDrawn) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    // A faulty path, and lines that are no solver output, reported once a run.
    RunResult r = run_pic({"show", "w.txt"},
                          {.cwd = dir.path(),
                           .input = "OK(1)[w.txt]\ndxs\nOK(2)[w.txt]\nxdd\nnoise\nmore noise\n"
                                    "OK(3)[w.txt]\nxde\n\x1B[2J\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "OK(1)[w.txt]\n" + WORKED_DXS + "OK(3)[w.txt]\n" + WORKED_XDE);
    EXPECT_EQ(r.err, "trazor-pic: w.txt: OK(2)[w.txt]: step 3 (d, right) from 3:3 enters a wall "
                     "at 3:4\n"
                     "trazor-pic: standard input, line 5: not the solver's output: noise\n"
                     "trazor-pic: standard input, line 9: not the solver's output: \\x1B[2J\n");
}

// trazor-pic show started with pipes on its standard input and output, fed
// and read a piece at a time, as at the end of a pipeline.
class ShowPipe {
  public:
    explicit ShowPipe(const std::vector<std::string>& args, const std::string& cwd) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]), close(out[0]);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            exec_pic(args);
        }
        close(in[0]), close(out[1]);
        in_ = in[1], out_ = out[0];
    }
    ~ShowPipe() { finish(); }

    void send(const std::string& bytes) {
        ASSERT_EQ(write(in_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What it has written, once that ends with `text` or, if it never does, after
    // a wait long enough for any machine: only a program that holds its output
    // back until its input ends takes it.
    std::string read_until(const std::string& text) {
        std::string got;
        while (got.size() < text.size() ||
               got.compare(got.size() - text.size(), text.size(), text)) {
            pollfd ready{out_, POLLIN, 0};
            if (poll(&ready, 1, 10000) <= 0) break;
            char buffer[4096];
            ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // Closes its input and waits for it: its exit status.
    int finish() {
        if (pid_ <= 0) return -1;
        close(in_);
        std::string rest = read_until("\x04never");
        close(out_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = 0;
    int in_ = -1, out_ = -1;
};

TEST(Show, EachBlockIsDrawnAsItArrives) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    ShowPipe show({"show", "w.txt"}, dir.path());
    show.send("OK(1)[w.txt]\ndxs\n");
    EXPECT_EQ(show.read_until(WORKED_DXS), "OK(1)[w.txt]\n" + WORKED_DXS);
    show.send("OK(2)[w.txt]\nxde\n");
    EXPECT_EQ(show.read_until(WORKED_XDE), "OK(2)[w.txt]\n" + WORKED_XDE);
    EXPECT_EQ(show.finish(), 0);
}

TEST(Show, InputThatIsNoSolverOutputAndRefusedPuzzles) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    dir.write("bad.txt", sjis_picture({"#.#", "#S#"}));
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"show", "w.txt"},
         "w.txt OK\n",
         "trazor-pic: standard input, line 1: not the solver's output: w.txt OK\n"},
        {{"show", "w.txt"}, "", "trazor-pic: no path on standard input\n"},
        {{"show", "w.txt", "d\x01s"},
         "",
         "trazor-pic: w.txt: step 2: '\\x01' is no direction (d right, e up, s left, x down)\n"},
        // Only a carriage return before a line feed ends a line.
        {{"show", "w.txt"},
         "OK[w.txt]\ndxs\r",
         "trazor-pic: w.txt: OK[w.txt]: step 4: '\\x0D' is no direction (d right, e up, s left, x "
         "down)\n"},
        {{"show", "w.txt"},
         std::string(8193, 'x'),
         "trazor-pic: standard input, line 1: longer than 8192 bytes, too large for the solver's "
         "output\n"},
        {{"show", "w.txt"},
         "\nOK[w.txt]\n",
         "trazor-pic: standard input, line 2: not the solver's output: OK[w.txt]\n"},
        {{"show", "gone.txt", "d"},
         "",
         "trazor-pic: can't open gone.txt: No such file or directory\n"},
        {{"show", ".", "d"}, "", "trazor-pic: can't open .: Is a directory\n"},
        {{"show", "bad.txt", "d"},
         "",
         "trazor-pic: bad.txt: the solver refuses it (trazor-pic check bad.txt tells why)\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run_pic(c.args, {.cwd = dir.path(), .input = c.input});
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // A line of the longest length is read whole, and the next block drawn.
    RunResult longest =
        run_pic({"show", "w.txt"},
                {.cwd = dir.path(), .input = std::string(8192, 'x') + "\nOK[w.txt]\ndxs\n"});
    EXPECT_EQ(longest.status, 1);
    EXPECT_EQ(longest.out, "OK[w.txt]\n" + WORKED_DXS);
    EXPECT_EQ(longest.err, "trazor-pic: standard input, line 1: not the solver's output: " +
                               std::string(60, 'x') + "\n");
    // Standard input that cannot be read.
    dir.make_dir("folder");
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"", "Bad file descriptor"}, {"folder", "Is a directory"}};
    for (const auto& [in, reason] : unreadable) {
        RunResult r =
            run_redirected({"show", "w.txt"}, {.cwd = dir.path(), .out = "/dev/null", .in = in});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "trazor-pic: can't read standard input: " + reason + "\n");
    }
}

// Without a puzzle named, each block is drawn on the file its OK line names,
// relative to the working directory; with one named, every block is laid on it.
TEST(Show, WithoutAPuzzleEachBlockOnItsOwnFile) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    dir.write("sub/line.txt", sjis_picture({"#####", "#S..#", "#####"}));
    dir.write("bad.txt", sjis_picture({"#.#", "#S#"}));
    const std::string line_drawing = "██████████\n"
                                     "██◆───╴ ██\n"
                                     "██████████\n";
    RunResult solved =
        run_trazor({"-a", "w.txt", "sub/line.txt"}, {.cwd = dir.path(), .input_null = true});
    ASSERT_EQ(solved.out, "OK(1)[w.txt]\ndxs\nOK(2)[w.txt]\nxde\nOK(1)[sub/line.txt]\ndd\n");
    RunResult shown = run_pic({"show"}, {.cwd = dir.path(), .input = solved.out});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "OK(1)[w.txt]\n" + WORKED_DXS + "OK(2)[w.txt]\n" + WORKED_XDE +
                             "OK(1)[sub/line.txt]\n" + line_drawing);
    // Named, the puzzle is w.txt's for every block.
    RunResult named = run_pic({"show", "w.txt"}, {.cwd = dir.path(), .input = solved.out});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, "OK(1)[w.txt]\n" + WORKED_DXS + "OK(2)[w.txt]\n" + WORKED_XDE);
    EXPECT_EQ(named.err, "trazor-pic: w.txt: OK(1)[sub/line.txt]: step 2 (d, right) from 2:3 "
                         "enters a wall at 2:4\n");
    // Files that cannot be read are reported with the line that names them,
    // and the blocks after them drawn; a name in brackets is taken whole.
    dir.write("a]b[c", sjis_picture(WORKED_PICTURE));
    RunResult faulty = run_pic(
        {"show"}, {.cwd = dir.path(),
                   .input = "OK[gone.txt]\ndd\nOK[bad.txt]\nd\nOK(]\nd\nfailed\nOK[a]b[c]\ndxs\n"
                            "OK[sub/line.txt]\ndd\nOK[sub/line.txt]\nx\n"});
    EXPECT_EQ(faulty.status, 1);
    EXPECT_EQ(faulty.out, "failed: the solver found no path\nOK[a]b[c]\n" + WORKED_DXS +
                              "OK[sub/line.txt]\n" + line_drawing);
    EXPECT_EQ(faulty.err,
              "trazor-pic: standard input, line 1: can't open gone.txt: No such file or directory\n"
              "trazor-pic: standard input, line 3: bad.txt: the solver refuses it (trazor-pic "
              "check bad.txt tells why)\n"
              "trazor-pic: standard input, line 5: the OK line names no puzzle\n"
              "trazor-pic: sub/line.txt: OK[sub/line.txt]: step 1 (x, down) from 2:2 enters a "
              "wall at 3:2\n");
}

// show takes a picture in text as make reads it: every drawing, fault and
// status is the one of the puzzle make writes of it, from the command line
// and from the solver's output, with the puzzle named or named by the OK
// line. Text that is no picture stays refused.
TEST(Show, APictureInTextIsDrawnAsThePuzzleMakeWrites) {
    const struct {
        std::string picture;
        std::string path; // its path's letters
    } pictures[] = {
        {"#####\n#S..#\n#####\n", "dd"},
        {"S.\n..\n", "dxs"}, // the frame added by make, every square a place further on
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.picture);
        TempDir text_dir, made_dir;
        text_dir.write("p", p.picture);
        made_dir.write("pic.txt", p.picture);
        ASSERT_EQ(run_pic({"make", "pic.txt", "p"}, {.cwd = made_dir.path()}).status, 0);
        const std::string block = "OK[p]\n" + p.path + "\n";
        const struct {
            std::vector<std::string> args;
            std::string input;
        } runs[] = {
            {{"show", "p", p.path}, ""},
            {{"show", "p", ""}, ""},
            {{"show", "p", "x"}, ""}, // a wall, named by its place in the puzzle
            {{"show", "--svg", "p", p.path}, ""},
            {{"show", "p"}, block + "OK[p]\nd\n"},
            {{"show"}, block},
            {{"show", "--svg"}, block + block},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(run.args.back());
            RunResult from_text = run_pic(run.args, {.cwd = text_dir.path(), .input = run.input});
            RunResult from_made = run_pic(run.args, {.cwd = made_dir.path(), .input = run.input});
            EXPECT_EQ(from_made.err.find("refuses"), std::string::npos) << from_made.err;
            EXPECT_NE(from_made.out + from_made.err, "");
            EXPECT_EQ(from_text.status, from_made.status);
            EXPECT_EQ(from_text.out, from_made.out);
            EXPECT_EQ(from_text.err, from_made.err);
        }
    }
    TempDir dir;
    dir.write("two", "SS.\n");
    RunResult refused = run_pic({"show", "two", "d"}, {.cwd = dir.path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "trazor-pic: two: the solver refuses it (trazor-pic check two tells why)\n");
}

#ifndef __SANITIZE_ADDRESS__
// Endless input, and three million lines that are no solver output, in 64 MiB.
TEST(Show, LongInputIsReadInLittleMemory) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    RunResult endless = run_redirected({"show", "w.txt"}, {.cwd = dir.path(),
                                                           .out = "/dev/null",
                                                           .in = "/dev/zero",
                                                           .address_space_limit = 64L << 20});
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "trazor-pic: standard input, line 1: longer than 8192 bytes, too large "
                           "for the solver's output\n");
    std::string lines;
    for (int i = 0; i < 3000000; i++) lines += "x\n";
    RunResult many = run_pic(
        {"show", "w.txt"},
        {.cwd = dir.path(), .input = lines + "OK[w.txt]\nxde\n", .address_space_limit = 64L << 20});
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.out, "OK[w.txt]\n" + WORKED_XDE);
    EXPECT_EQ(many.err, "trazor-pic: standard input, line 1: not the solver's output: x\n");
}
#endif

// ---- make ---------------------------------------------------------------------------

TEST(Make, PicturesInAsciiAndUtf8) {
    struct Case {
        std::string name;
        std::string text;
        Picture puzzle;
    };
    const Picture framed = {"#####", "#S..#", "#...#", "#####"};
    const std::vector<Case> cases = {
        {"ascii framed", "#####\n#S..#\n#...#\n#####\n", framed},
        {"frame added all round", "S..\n...\n", framed},
        {"blanks are walls", "     \n S.. \n ... \n", {"#####", "#S..#", "#...#", "#####"}},
        {"utf8 with a mark and CR LF",
         "\xEF\xBB\xBF\xE2\x97\x86\xE3\x80\x80\xE3\x80\x80\r\n\xE3\x80\x80\xE3\x80\x80"
         "\xE3\x80\x80\r\n",
         framed},
        {"utf8 walls mixed with ascii", "\xE2\x96\xA0####\n#S..\xE2\x96\xA0\n#...#\n#####", framed},
        {"trailing blanks and blank lines", "#####   \n#S..#\t\n#...#\n#####\n\n  \n", framed},
        {"ragged rows filled out", "####\n#S.\n#..#\n####\n", {"####", "#S.#", "#..#", "####"}},
        {"only the sides that need it", "#####\n#S..\n#...\n", framed},
        {"start alone on the edge", "###\nS.#\n###\n", {"###", "S.#", "###"}},
        {"floor on the last column of a short row",
         "#####\n#S...\n#..#\n#####\n",
         {"######", "#S...#", "#..###", "######"}},
    };
    for (const Case& c : cases) {
        RunResult r = run_pic({"make"}, {.input = c.text});
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.out, sjis_picture(c.puzzle)) << c.name;
    }
}

// A picture of floor with the start at its top left, one row a line.
std::string floor_text(size_t rows, size_t cols) {
    std::string text;
    for (size_t r = 0; r < rows; r++)
        text += (r == 0 ? "S" : ".") + std::string(cols - 1, '.') + "\n";
    return text;
}

TEST(Make, TheLargestPicturesFitAndOneMoreSquareDoesNot) {
    const std::string at = "trazor-pic: standard input";
    const std::string in = at + ": ";
    const std::string right = in + "no column of walls added on the right, so that the picture "
                                   "fits in 32 squares a line; the solver takes floor in the "
                                   "last column\n";
    const std::string bottom = in + "no line of walls added at the bottom, so that the picture "
                                    "fits in 39 lines; the solver takes floor in the last line\n";
    struct Case {
        size_t rows, cols;
        std::string err;
    };
    // The solver needs walls only in the first line and column: 38 lines of
    // 31 floor squares fit once the frame is left out on the right and below.
    const std::vector<Case> fits = {
        {37, 30, ""}, {37, 31, right}, {38, 30, bottom}, {38, 31, right + bottom}};
    for (const Case& c : fits) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
        RunResult made = run_pic({"make"}, {.input = floor_text(c.rows, c.cols)});
        EXPECT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.err, c.err);
        Picture puzzle = ascii_picture(made.out);
        ASSERT_EQ(puzzle.size(), 39u);
        EXPECT_EQ(puzzle[1], "#S" + std::string(c.cols - 1, '.') + (c.cols == 31 ? "" : "#"));
        TempDir dir;
        dir.write("big", made.out);
        RunResult solved = run_trazor({"-c", "big"}, {.cwd = dir.path(), .input_null = true});
        EXPECT_EQ(solved.out, "big OK\n");
    }
    const std::vector<Case> too_large = {
        // Where the first square or line stands that does not fit: past the
        // frame on the left and at the top.
        {38, 32, at + ":1:32: 33 squares wide with the frame of walls, at most 32\n"},
        {39, 31, at + ":39:1: 40 lines with the frame of walls, at most 39\n"},
        {1, 33, at + ":1:33: 33 squares wide, at most 32\n"},
    };
    for (const Case& c : too_large) {
        RunResult r = run_pic({"make"}, {.input = floor_text(c.rows, c.cols)});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Make, InputPastTheLargestPictureIsNotReadOn) {
    const std::string refused = "trazor-pic: standard input: more than 65536 bytes, too large "
                                "for a picture (at most 32 squares a line and 39 lines)\n";
    // Blank lines at the end are fine, up to the limit.
    std::string picture = "S.\n..\n";
    std::string padded = picture + std::string(65536 - picture.size(), '\n');
    RunResult fits = run_pic({"make"}, {.input = padded});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(fits.out, sjis_picture({"####", "#S.#", "#..#", "####"}));
    RunResult past = run_pic({"make"}, {.input = padded + "\n"});
    EXPECT_EQ(past.status, 1);
    EXPECT_EQ(past.out, "");
    EXPECT_EQ(past.err, refused);
}

#ifndef __SANITIZE_ADDRESS__
// Endless input, and a picture whose rows would take half a gigabyte filled
// out to the widest: refused within a quarter of that.
TEST(Make, HugeInputIsRefusedInLittleMemory) {
    RunResult endless = run_redirected(
        {"make"}, {.out = "/dev/null", .in = "/dev/zero", .address_space_limit = 256L << 20});
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "trazor-pic: standard input: more than 65536 bytes, too large for a "
                           "picture (at most 32 squares a line and 39 lines)\n");
    std::string wide = "S" + std::string(31999, '.') + "\n";
    for (int i = 0; i < 16000; i++) wide += ".\n";
    RunResult r = run_pic({"make"}, {.input = wide, .address_space_limit = 256L << 20});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "trazor-pic: standard input:1:32: 32001 squares wide with the frame of walls, at "
              "most 32\n"
              "trazor-pic: standard input:39:1: 16002 lines with the frame of walls, at most "
              "39\n");
}
#endif

TEST(Make, PicturesThatMakeNoPuzzle) {
    struct Case {
        std::string text;
        std::string err;
    };
    const std::string rule = " is not a square (# wall, . floor, S start, a blank is a wall)\n";
    const std::string in = "trazor-pic: standard input";
    const std::string already = " this is already a puzzle file (bytes 81 ";
    const std::string check = ", a square in the solver's Shift-JIS); trazor-pic check reads "
                              "puzzle files\n";
    const std::vector<Case> cases = {
        {"#S.x\n", in + ":1:4: 'x'" + rule},
        {"#S..\n#.\t.\n", in + ":2:3: a tab" + rule},
        {"#S.\n#.\xE2\x97\x87\n", in + ":2:3: '\xE2\x97\x87'" + rule},
        {"\x81\x41\n", in + ":1:1: byte 0x81, not UTF-8," + rule},
        // The solver's own squares: a puzzle file given to make by mistake.
        {"\x81\xA1\x81\x9F\x81\x40\n", in + ":1:1:" + already + "A1" + check},
        {"#S\x81\x40\n", in + ":1:3:" + already + "40" + check},
        {"#S.S\n#..#\n", in + ":1:4: a second start square (one S only)\n"},
        {"###\n#..\n", in + ": no start square (S)\n"},
        {"###\n#S#\n", in + ": no floor square (.)\n"},
        {"", in + ": an empty picture\n"},
        {" \n\n", in + ": an empty picture\n"},
        {std::string(40, '\n').insert(0, "S.\n") + "..\n",
         in + ":39:1: 43 lines with the frame of walls, at most 39\n"},
        {"#S" + std::string(32, '.') + "\n", in + ":1:33: 34 squares wide, at most 32\n"},
        // The first row that goes past the line, after rows that fit.
        {"#S.\n#" + std::string(32, '.') + "\n", in + ":2:33: 33 squares wide, at most 32\n"},
        {"S.\n..\r", in + ":2:3: byte 0x0D" + rule},
        {"S.\r.\r\n", in + ":1:3: byte 0x0D" + rule},
        {"#S" + std::string(31, '#') + "\n#.#\n###\n", in + ":1:33: 33 squares wide, at most 32\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run_pic({"make"}, {.input = c.text});
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Make, FilesAndTheirErrors) {
    TempDir dir;
    dir.write("pic.txt", "S.\n..\n");
    RunResult to_stdout = run_pic({"make", "pic.txt"}, {.cwd = dir.path()});
    EXPECT_EQ(to_stdout.status, 0);
    EXPECT_EQ(to_stdout.out, sjis_picture({"####", "#S.#", "#..#", "####"}));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    dir.make_dir("folder");
    const std::vector<Case> cases = {
        {{"make", "none.txt", "out.txt"},
         "trazor-pic: can't open none.txt: No such file or directory\n"},
        {{"make", "pic.txt", "no/such/dir"},
         "trazor-pic: can't write no/such/dir: No such file or directory\n"},
        {{"make", "folder"}, "trazor-pic: can't read folder: Is a directory\n"},
        {{"make", "new\x01\x1B[2J"},
         "trazor-pic: can't open new\\x01\\x1B[2J: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run_pic(c.args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // A closed standard input is no empty picture.
    RunResult closed = run_redirected({"make"}, {.out = "/dev/null", .in = ""});
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "trazor-pic: can't read standard input: Bad file descriptor\n");
    // A faulty picture leaves the output file alone.
    dir.write("bad.txt", "S.x\n");
    dir.write("keep.txt", "kept");
    EXPECT_EQ(run_pic({"make", "bad.txt", "keep.txt"}, {.cwd = dir.path()}).status, 1);
    EXPECT_EQ(dir.read("keep.txt"), "kept");
}

// The entries of a folder, sorted.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// make --help answers with make's own help; any other word that begins with
// '-' (but '-' itself) is an unknown option, not a file name.
TEST(Make, HelpAndUnknownOptions) {
    TempDir dir;
    dir.write("pic.txt", "S.\n..\n");
    RunResult help = run_pic({"make", "--help"}, {.cwd = dir.path()});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("trazor-pic make [PICTURE [PUZZLE]]\n    Makes a puzzle file", 0), 0u)
        << help.out;
    EXPECT_NE(run_pic({"--help"}).out.find(help.out), std::string::npos)
        << "the program's help holds make's";
    EXPECT_EQ(run_pic({"make", "pic.txt", "-h"}, {.cwd = dir.path()}).out, help.out);
    RunResult usage = run_pic({"make"});
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"make", "-x"}, {"make", "pic.txt", "--svg"}, {"make", "--", "pic.txt"}}) {
        RunResult r = run_pic(args, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.out, "") << args[1];
        std::string option = args[1][0] == '-' ? args[1] : args[2];
        EXPECT_EQ(r.err.rfind("trazor-pic: make: unknown option " + option +
                                  "\nusage: trazor-pic make [PICTURE [PUZZLE]]\n",
                              0),
                  0u)
            << r.err;
    }
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"pic.txt"}) << "nothing written";
    // '-' is standard input.
    RunResult dash = run_pic({"make", "-"}, {.cwd = dir.path(), .input = "S.\n..\n"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, sjis_picture({"####", "#S.#", "#..#", "####"}));
}

// A puzzle file given to make is named as one, with the command that reads it.
TEST(Make, APuzzleFileIsNoPicture) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    RunResult r = run_pic({"make", "w.txt", "out.txt"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trazor-pic: w.txt:1:1: this is already a puzzle file (bytes 81 A1, a square "
                     "in the solver's Shift-JIS); trazor-pic check reads puzzle files\n");
    EXPECT_EQ(dir.read("out.txt"), "");
}

// Where make writes: '-' is standard output, for generate -o too; a file the
// user may not write is refused as a shell's '>' refuses it, also through a
// link; a link to a file not yet made makes that file and stays a link.
TEST(Make, TheFileItWrites) {
    TempDir dir;
    dir.write("pic.txt", "S.\n..\n");
    const std::string puzzle = sjis_picture({"####", "#S.#", "#..#", "####"});
    namespace fs = std::filesystem;
    RunResult dash = run_pic({"make", "pic.txt", "-"}, {.cwd = dir.path()});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, puzzle);
    RunResult generated = run_pic({"generate", "2", "2", "-o", "-"}, {.cwd = dir.path()});
    EXPECT_EQ(generated.status, 0) << generated.err;
    EXPECT_EQ(generated.out, run_pic({"generate", "2", "2"}).out);
    EXPECT_EQ(ascii_picture(generated.out).size(), 4u) << generated.out;
    EXPECT_FALSE(fs::exists(dir.path() + "/-"));

    dir.write("ro.txt", "kept");
    fs::permissions(dir.path() + "/ro.txt", fs::perms(0444));
    fs::create_symlink("ro.txt", dir.path() + "/to-ro.txt");
    fs::create_symlink("loop2", dir.path() + "/loop1");
    fs::create_symlink("loop1", dir.path() + "/loop2");
    const std::pair<std::string, std::string> refused[] = {
        {"ro.txt", "Permission denied"},
        {"to-ro.txt", "Permission denied"},
        {"loop1", "Too many levels of symbolic links"},
    };
    for (const auto& [name, reason] : refused) {
        RunResult r = run_pic({"make", "pic.txt", name}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, "trazor-pic: can't write " + name + ": " + reason + "\n");
    }
    EXPECT_EQ(dir.read("ro.txt"), "kept");

    // Links to files not yet made: in the same folder, relative to the link's
    // own folder, and a chain of them.
    dir.make_dir("sub");
    fs::create_symlink("new.txt", dir.path() + "/link.txt");
    fs::create_symlink("made.txt", dir.path() + "/sub/link.txt");
    fs::create_symlink("link.txt", dir.path() + "/chain.txt");
    const std::pair<std::string, std::string> links[] = {
        {"link.txt", "new.txt"}, {"sub/link.txt", "sub/made.txt"}, {"chain.txt", "new.txt"}};
    for (const auto& [link, target] : links) {
        fs::remove(dir.path() + "/" + target);
        RunResult r = run_pic({"make", "pic.txt", link}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 0) << link << ": " << r.err;
        EXPECT_TRUE(fs::is_symlink(dir.path() + "/" + link)) << link;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() + "/" + target))) << link;
        EXPECT_EQ(dir.read(target), puzzle) << link;
    }
}

// As an ordinary user, a file of another user that the user may not write is
// refused, though the folder would let a new file be renamed over it. The
// user runs a copy of the program in a folder of its own, as the build's
// folder may be one that other users cannot enter.
TEST(Make, AnotherUsersFileIsRefused) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
    namespace fs = std::filesystem;
    TempDir bin, dir;
    std::string program = bin.path() + "/trazor-pic";
    fs::copy_file(trazor_pic_binary(), program);
    fs::permissions(bin.path(), fs::perms(0755));
    fs::permissions(program, fs::perms(0755));
    dir.write("pic.txt", "S.\n..\n");
    dir.write("theirs.txt", "kept");
    fs::permissions(dir.path(), fs::perms(0777));
    fs::permissions(dir.path() + "/theirs.txt", fs::perms(0644));
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err_pipe[1], 2);
        close(err_pipe[0]);
        if (chdir(dir.path().c_str()) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0)
            _exit(126);
        // 125: the temporary folder itself is out of the user's reach.
        if (access(program.c_str(), X_OK) != 0) _exit(125);
        execl(program.c_str(), program.c_str(), "make", "pic.txt", "theirs.txt", nullptr);
        _exit(127);
    }
    close(err_pipe[1]);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<size_t>(n));
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 125)
        GTEST_SKIP() << "the user nobody cannot reach " << bin.path();
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, "trazor-pic: can't write theirs.txt: Permission denied\n");
    EXPECT_EQ(dir.read("theirs.txt"), "kept");
}

// Puzzle bytes are not written to a terminal, be it standard output or a
// file name: make refuses, with status 1, and so does generate when -o names
// the terminal (on standard output it shows the picture in text instead).
TEST(Make, NotToATerminal) {
    TempDir dir;
    dir.write("pic.txt", "S.\n..\n");
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave_name = ptsname(master);
    const std::string refusal = "trazor-pic: the puzzle is not written to a terminal (its bytes "
                                "are Shift-JIS): give a file name or redirect standard output\n";
    const std::vector<std::vector<std::string>> cases = {{"make", "pic.txt"},
                                                         {"make", "pic.txt", slave_name},
                                                         {"generate", "2", "2", "-o", slave_name}};
    for (const auto& args : cases) {
        RunResult r = run_redirected(args, {.cwd = dir.path(), .out = slave_name, .in = "pic.txt"});
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_EQ(r.err, refusal) << args.back();
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[256];
    EXPECT_LE(read(master, buffer, sizeof buffer), 0) << "nothing reached the terminal";
    close(master);
}

TEST(Make, AFailedWriteLeavesTheOldPuzzleAsItWas) {
    TempDir dir;
    std::string picture = text_picture(open_square_picture(6));
    dir.write("pic.txt", picture);
    dir.write("old.txt", "the old puzzle");
    // The new puzzle is 136 bytes, more than a file may hold here.
    for (std::string target : {"old.txt", "new.txt"}) {
        RunResult r =
            run_redirected({"make", "pic.txt", target},
                           {.cwd = dir.path(), .out = "/dev/null", .file_size_limit = 100});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "trazor-pic: write error on " + target + ": File too large\n");
    }
    EXPECT_EQ(dir.read("old.txt"), "the old puzzle");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"old.txt", "pic.txt"}));

    // Written whole, it takes the old one's place, its mode and its links.
    std::filesystem::permissions(dir.path() + "/old.txt", std::filesystem::perms(0640));
    std::filesystem::create_symlink("old.txt", dir.path() + "/link.txt");
    RunResult r = run_pic({"make", "pic.txt", "link.txt"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("old.txt"), sjis_picture(open_square_picture(6)));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/link.txt"));
    EXPECT_EQ(std::filesystem::status(dir.path() + "/old.txt").permissions(),
              std::filesystem::perms(0640));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"link.txt", "old.txt", "pic.txt"}));
}

// ---- check ----------------------------------------------------------------------------

// Puzzle files named p and check's report on each.
struct CheckCase {
    std::string name;
    std::string bytes;
    int status;
    std::string report;
};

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

TEST(Check, ReportsWhatTheSolverReads) {
    for (const CheckCase& c : check_cases()) {
        TempDir dir;
        dir.write("p", c.bytes);
        RunResult r = run_pic({"check", "p"}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.report) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// The reasons for "no path" that cost a few passes over the squares, each
// naming its squares by row:column, on pictures that the solver answers with
// "Failed".
TEST(Check, ReasonsWhyNoPathCanExist) {
    // A large open room with one floor square walled in on all sides.
    std::vector<std::string> walled_in = open_square_picture(30);
    walled_in[10][10] = walled_in[12][10] = walled_in[11][9] = walled_in[11][11] = '#';
    const struct {
        const char* name;
        std::vector<std::string> picture;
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
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("p", sjis_picture(c.picture));
        RunResult r = run_pic({"check", "p"}, {.cwd = dir.path()});
        size_t colours = r.out.find("p: colours:");
        size_t after = r.out.find('\n', colours) + 1;
        size_t verdict = r.out.find("p: the solver reads it as drawn\n");
        ASSERT_NE(colours, std::string::npos) << c.name << "\n" << r.out;
        ASSERT_NE(verdict, std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(r.out.substr(after, verdict - after), c.reasons) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
        RunResult solved = run_trazor({"-c", "p"}, {.cwd = dir.path()});
        EXPECT_EQ(solved.out, c.reasons.empty() ? "p OK\n" : "p Failed\n") << c.name;
    }
}

TEST(Check, LongLinesAndTooManyLines) {
    TempDir dir;
    // 4 squares and a comment of 130 bytes: the solver reads the comment's
    // end as a row of its own, and every later row one further down.
    // A NUL at the start of the comment changes nothing of that.
    for (std::string comment :
         {std::string(130, 'c'), std::string(1, '\0') + std::string(129, 'c')}) {
        dir.write("long", sjis_picture({"####", "#S.#" + comment, "#..#", "####"}));
        std::string end = comment[0] ? "byte 63 ('c')" : "byte 00 (a NUL)";
        RunResult r = run_pic({"check", "long"}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, 1);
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
    tall[1] = "#S.";
    dir.write("tall", sjis_picture(tall));
    RunResult t = run_pic({"check", "tall"}, {.cwd = dir.path()});
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.out, "tall: 40 rows, 3 columns, 1 floor square, start at 2:2\n"
                     "tall:40: more than 39 lines; the solver stops here\n"
                     "tall: refused by the solver: \"not game file\"\n");
}

TEST(Check, SeveralFilesAndTheStatusOfAll) {
    TempDir dir;
    dir.write("good", sjis_picture(WORKED_PICTURE));
    RunResult good = run_pic({"check", "good", "good"}, {.cwd = dir.path()});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(split(good.out).size(), 6u);
    RunResult mixed = run_pic({"check", "good", "gone", "good"}, {.cwd = dir.path()});
    EXPECT_EQ(mixed.status, 1);
    std::vector<std::string> lines = split(mixed.out);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], "can't open gone: No such file or directory");
    EXPECT_EQ(lines[6], "good: the solver reads it as drawn");
    // A name's control bytes are escaped in the report.
    RunResult odd = run_pic({"check", "g\x1B[1m\x7F"}, {.cwd = dir.path()});
    EXPECT_EQ(odd.out, "can't open g\\x1B[1m\\x7F: No such file or directory\n");
    // A folder is no puzzle file, and the report says why it cannot be read.
    dir.make_dir("d");
    RunResult folder = run_pic({"check", "d"}, {.cwd = dir.path()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out, "can't open d: Is a directory\n");
}

// "-" is the puzzle on standard input, reported as that of a file is.
TEST(Check, StandardInput) {
    TempDir dir;
    std::string puzzle = sjis_picture({"#####", "#S. .#", "#...#", "#####"});
    dir.write("p", puzzle);
    RunResult file = run_pic({"check", "p"}, {.cwd = dir.path()});
    RunResult piped = run_pic({"check", "-", "p"}, {.cwd = dir.path(), .input = puzzle});
    ASSERT_EQ(file.status, 1);
    ASSERT_NE(file.out.find("p:2:4: the row ends early"), std::string::npos) << file.out;
    // The same report, under the name of standard input.
    std::string expected;
    for (const std::string& line : split(file.out))
        expected += "standard input" + line.substr(1) + "\n";
    EXPECT_EQ(piped.out, expected + file.out);
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err, "");
    // No file is left behind in the temporary folder.
    RunResult clean = run_pic({"check", "-"}, {.cwd = dir.path(),
                                               .input = sjis_picture(WORKED_PICTURE),
                                               .env = {"TMPDIR=" + dir.path()}});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(split(clean.out).back(), "standard input: the solver reads it as drawn");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"p"});
    // Standard input that cannot be read.
    dir.make_dir("folder");
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"", "Bad file descriptor"}, {"folder", "Is a directory"}};
    for (const auto& [in, reason] : unreadable) {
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
    std::string name = o["file"], text;
    int rows = o["rows"], cols = o["cols"], floor = o["floor"];
    auto s = [](int n) { return std::string(n == 1 ? "" : "s"); };
    text = name + ": " + std::to_string(rows) + " row" + s(rows) + ", " + std::to_string(cols) +
           " column" + s(cols) + ", " + std::to_string(floor) + " floor square" + s(floor);
    if (o["start"].is_null())
        text += ", no start\n";
    else
        text += ", start at " + std::to_string(int(o["start"][0])) + ":" +
                std::to_string(int(o["start"][1])) + "\n";
    for (const json& problem : o["problems"]) {
        text += name;
        if (!problem["line"].is_null()) text += ":" + std::to_string(int(problem["line"]));
        if (!problem["column"].is_null()) text += ":" + std::to_string(int(problem["column"]));
        text += ": " + std::string(problem["message"]) + "\n";
    }
    if (!o["colours"].is_null()) {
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
        if (words.rfind("colours: ", 0) == 0 && reason["squares"].empty()) {
            colours_reason = true;
            continue;
        }
        text += name + ": no path: " + words + "\n";
    }
    if (!o["colours"].is_null()) {
        EXPECT_EQ(colours_reason, !o["colours"]["path_may_cover"].get<bool>()) << o;
    }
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
    for (const CheckCase& c : check_cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("p", c.bytes);
        RunResult r = run_pic({"check", "--json", "p"}, {.cwd = dir.path()});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        json o = json::parse(r.out);
        EXPECT_EQ(o["opened"], true);
        EXPECT_EQ(o["ok"], c.status == 0);
        EXPECT_EQ(o["refusal"].is_null(), o["verdict"] != "refused");
        EXPECT_EQ(report_of(o), c.report);
    }
}

// Files that cannot be opened, several files and standard input: one line
// each, in order; names in any bytes make JSON strings.
TEST(CheckJson, FilesThatCannotBeOpenedAndNamesInAnyBytes) {
    TempDir dir;
    dir.write("good", sjis_picture(WORKED_PICTURE));
    dir.make_dir("d");
    // A quote, a backslash, ESC, DEL, Shift-JIS bytes that are no UTF-8, and UTF-8.
    const std::string odd = "g\"\\\x1B\x7F\x82\xA0\xE6\x97\xA5.txt";
    dir.write(odd, sjis_picture(WORKED_PICTURE));
    RunResult r = run_pic({"check", "--json", "good", "gone", "d", odd, "-"},
                          {.cwd = dir.path(), .input = sjis_picture({"###", "#S#", "###"})});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = split(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[1], "{\"file\": \"gone\", \"opened\": false, \"ok\": false, \"error\": \"No "
                        "such file or directory\"}");
    EXPECT_EQ(lines[2], "{\"file\": \"d\", \"opened\": false, \"ok\": false, \"error\": \"Is a "
                        "directory\"}");
    // The Shift-JIS bytes as lone surrogates, which a parser that takes
    // only whole characters refuses: the rest of the line is read without it.
    const std::string escaped =
        "{\"file\": \"g\\\"\\\\\\u001b\\u007f\\udc82\\udca0\xE6\x97\xA5.txt\", ";
    ASSERT_EQ(lines[3].substr(0, escaped.size()), escaped);
    lines[3] = "{\"file\": \"odd\", " + lines[3].substr(escaped.size());
    std::vector<json> objects;
    for (const std::string& line : lines) objects.push_back(json::parse(line));
    EXPECT_EQ(objects[0]["file"], "good");
    EXPECT_EQ(objects[0]["ok"], true);
    EXPECT_EQ(objects[3]["ok"], true);
    EXPECT_EQ(objects[4]["file"], "-");
    EXPECT_EQ(objects[4]["verdict"], "refused");
    EXPECT_EQ(objects[4]["refusal"], "not game file");
    // Standard input that cannot be read still gets its line.
    RunResult closed = run_redirected({"check", "--json", "-"},
                                      {.cwd = dir.path(), .out = dir.path() + "/out", .in = ""});
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "trazor-pic: can't read standard input: Bad file descriptor\n");
    EXPECT_EQ(dir.read("out"), "{\"file\": \"-\", \"opened\": false, \"ok\": false, \"error\": "
                               "\"Bad file descriptor\"}\n");
}

// ---- text: a puzzle back as its picture -------------------------------------------

// Every file below a folder, in the order of their names.
std::vector<std::string> files_below(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Whether the bytes are walls only, each 81 A1.
bool walls_only(const std::string& bytes) {
    if (bytes.size() % 2) return false;
    for (size_t i = 0; i < bytes.size(); i += 2)
        if (bytes.compare(i, 2, "\x81\xA1") != 0) return false;
    return true;
}

// The pictures of a run of text over several files, by the "== NAME =="
// line before each.
std::vector<std::pair<std::string, std::string>> headed_pictures(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const std::string& line : split(out)) {
        if (line.rfind("== ", 0) == 0 && line.size() > 6 && line.substr(line.size() - 3) == " ==")
            pictures.push_back({line.substr(3, line.size() - 6), ""});
        else if (!pictures.empty())
            pictures.back().second += line + "\n";
    }
    return pictures;
}

// make of a puzzle's picture writes the bytes of the puzzle that make wrote;
// of any other file (one of generate's too), the same rows without the
// walls that stood past the picture's last floor line and column: the same
// picture, whose text is the same. On the examples, generated puzzles and
// the benchmark's puzzles and families, all in one run of text.
TEST(Text, MakeOfThePictureWritesThePuzzleAgain) {
    TempDir dir;
    std::vector<std::string> files;
    for (const std::string& name : example_names()) files.push_back(examples_dir() + "/" + name);
    size_t as_made = files.size();
    for (const char* seed : {"1", "2", "3", "4", "5", "6"}) {
        files.push_back(dir.path() + "/gen" + seed);
        RunResult made = run_pic({"generate", "12", "9", "--seed", seed, "-o", files.back()});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    for (const char* folder : {"/../bench/puzzles", "/../bench/families"})
        for (const std::string& file : files_below(examples_dir() + folder))
            if (file.substr(file.size() - 4) == ".txt") files.push_back(file);
    ASSERT_GT(files.size(), 200u);
    std::vector<std::string> args = {"text"}, again_args = {"text"};
    args.insert(args.end(), files.begin(), files.end());
    RunResult text = run_pic(args);
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::pair<std::string, std::string>> pictures = headed_pictures(text.out);
    ASSERT_EQ(pictures.size(), files.size());
    int same_bytes = 0;
    for (size_t k = 0; k < files.size(); k++) {
        const std::string& file = files[k];
        EXPECT_EQ(pictures[k].first, file);
        again_args.push_back(dir.path() + "/made" + std::to_string(k));
        RunResult made = run_pic({"make", "-", again_args.back()}, {.input = pictures[k].second});
        ASSERT_EQ(made.status, 0) << file << made.err;
        std::string original = read_file(file), remade = read_file(again_args.back());
        same_bytes += remade == original;
        if (k < as_made) {
            EXPECT_EQ(remade, original) << file;
        }
        std::vector<std::string> lines = split(original), again = split(remade);
        ASSERT_LE(again.size(), lines.size()) << file;
        for (size_t r = 0; r < lines.size(); r++) {
            std::string line = lines[r].substr(0, lines[r].find_first_of(" \r"));
            size_t kept = r < again.size() ? again[r].size() : 0;
            if (kept) {
                EXPECT_EQ(line.substr(0, kept), again[r]) << file << " line " << r + 1;
            }
            EXPECT_TRUE(walls_only(line.substr(std::min(kept, line.size()))))
                << file << " line " << r + 1;
        }
    }
    EXPECT_GT(same_bytes, static_cast<int>(as_made) + 3);
    // The puzzles made again read as the same pictures.
    RunResult again = run_pic(again_args);
    std::vector<std::pair<std::string, std::string>> remade = headed_pictures(again.out);
    ASSERT_EQ(remade.size(), pictures.size());
    for (size_t k = 0; k < remade.size(); k++)
        EXPECT_EQ(remade[k].second, pictures[k].second) << files[k];
}

// One file's picture stands alone; of several, each under its name. A file
// that cannot be read is reported and the others written; "-" is standard
// input.
TEST(Text, NamesFaultsAndStandardInput) {
    TempDir dir;
    const std::string worked = "####\n#S.#\n#..#\n####\n";
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    // Walls past the floor, kept, and a comment after the squares, dropped.
    dir.write("framed.txt",
              sjis_picture({"######", "#S.### a comment", "#..###", "######", "######"}));
    const std::string framed = "######\n#S.###\n#..###\n######\n######\n";
    // Rows of several lengths: each as wide as the widest.
    dir.write("ragged.txt", sjis_picture({"####", "#S.####", "#..#", "###"}));
    dir.write("bad", "no puzzle\n");
    dir.make_dir("folder");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"text", "w.txt"}, 0, worked, ""},
        {{"text", "framed.txt"}, 0, framed, ""},
        {{"text", "ragged.txt"}, 0, "#######\n#S.####\n#..####\n#######\n", ""},
        {{"text", "-"}, 0, worked, ""},
        {{"text", "w.txt", "-"},
         0,
         "== w.txt ==\n" + worked + "== standard input ==\n" + worked,
         ""},
        {{"text", "missing"}, 1, "", "trazor-pic: can't open missing: No such file or directory\n"},
        {{"text", "w.txt", "missing", "bad", "folder", "framed.txt"},
         1,
         "== w.txt ==\n" + worked + "== framed.txt ==\n" + framed,
         "trazor-pic: can't open missing: No such file or directory\n"
         "trazor-pic: bad: refused by the solver: \"not game file\"\n"
         "trazor-pic: can't open folder: Is a directory\n"},
    };
    for (const auto& c : cases) {
        RunResult r = run_pic(c.args, {.cwd = dir.path(), .input = sjis_picture(WORKED_PICTURE)});
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
}

// A picture whose last column or line is walls only, past those of the
// frame: make keeps them, and text too, so make of the text writes the same
// bytes again, and text of that the same picture.
TEST(Text, WallsPastTheFloorComeBackAsMadeWroteThem) {
    TempDir dir;
    const std::string pictures[] = {
        "######\n#S..##\n######\n",                      // a column of walls past the frame
        "####\n#S.#\n#..#\n####\n####\n",                // a line of walls below it
        "#######\n#S...##\n#....##\n#######\n#######\n", // both
        "#S..##\n", // floor on the edges, the frame added by make
    };
    for (const std::string& picture : pictures) {
        dir.write("pic.txt", picture);
        ASSERT_EQ(run_pic({"make", "pic.txt", "made"}, {.cwd = dir.path()}).status, 0) << picture;
        RunResult text = run_pic({"text", "made"}, {.cwd = dir.path()});
        ASSERT_EQ(text.status, 0) << picture << text.err;
        RunResult again = run_pic({"make", "-", "again"}, {.cwd = dir.path(), .input = text.out});
        ASSERT_EQ(again.status, 0) << picture << again.err;
        EXPECT_EQ(dir.read("again"), dir.read("made")) << picture << text.out;
        EXPECT_EQ(run_pic({"text", "again"}, {.cwd = dir.path()}).out, text.out) << picture;
    }
}

// ---- The command line -----------------------------------------------------------------

TEST(CommandLine, UsageHelpAndStatus) {
    const std::string usage =
        "usage: trazor-pic make [PICTURE [PUZZLE]]\n"
        "       trazor-pic check [--json] PUZZLE...\n"
        "       trazor-pic show [--svg] [PUZZLE [LETTERS]]\n"
        "       trazor-pic text PUZZLE...\n"
        "       trazor-pic unique [--json] PUZZLE...\n"
        "       trazor-pic solve [--all | --count | --unique] PICTURE\n"
        "       trazor-pic hints [--svg | --json] PUZZLE...\n"
        "       trazor-pic generate WIDTH HEIGHT [OPTION...]\n"
        "       trazor-pic grade [--explain] [--json] PUZZLE...\n"
        "       trazor-pic serve [--port N] [--host ADDRESS]\n"
        "       trazor-pic sheet PUZZLE... -o OUT.pdf|OUT.svg|OUT.png [OPTION...]\n"
        "       trazor-pic --help | --version\n";
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"draw"},
        {"check"},
        {"check", "--json"},
        {"show", "a", "b", "c"},
        {"make", "a", "b", "c"},
        {"show", "--svg", "a", "b", "c"},
        {"sheet"},
        {"sheet", "-o", "s.pdf"},
        {"sheet", "a", "-o"},
        {"sheet", "a", "-o", "s.pdf", "-o", "t.pdf"},
        {"sheet", "a", "-x", "-o", "s.pdf"},
        {"text"},
        {"text", "--svg", "a"},
        {"solve"},
        {"solve", "--first", "a"},
        {"solve", "a", "b"}};
    for (const auto& args : wrong) {
        RunResult r = run_pic(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, usage);
    }
    RunResult help = run_pic({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* word :
         {"make", "check", "--json", "show", "--svg", "sheet", "OUT-1.svg",
          "trazor p.txt | trazor-pic show", "trazor a.txt b.txt | trazor-pic show"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // The statuses the help names are those the commands give: unique and
    // hints answer a puzzle of two paths with 3.
    EXPECT_NE(help.out.find("2 a wrong command; unique and hints: 3 at least\ntwo paths; unique, "
                            "hints and grade: 4 no path.\n"),
              std::string::npos)
        << help.out;
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    EXPECT_EQ(run_pic({"hints", "w.txt"}, {.cwd = dir.path()}).status, 3);
    EXPECT_EQ(run_pic({"unique", "w.txt"}, {.cwd = dir.path()}).status, 3);
    RunResult version = run_pic({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "trazor-pic 1.0\n");
    EXPECT_EQ(version.err, "");
}

// Every command answers --help (or -h) with its own help, status 0: the
// part of the program's help that begins with its name; unique, hints and
// grade's first words are no file names, nor the sizes of generate.
TEST(CommandLine, EveryCommandHasItsOwnHelp) {
    const std::string all = run_pic({"--help"}).out;
    for (const char* name : {"make", "check", "show", "text", "unique", "solve", "hints",
                             "generate", "grade", "serve", "sheet"}) {
        RunResult help = run_pic({name, "--help"});
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_EQ(help.err, "") << name;
        EXPECT_EQ(help.out.rfind("trazor-pic " + std::string(name) + " ", 0), 0u) << help.out;
        EXPECT_NE(all.find("\n\n" + help.out), std::string::npos) << help.out;
        EXPECT_EQ(run_pic({name, "-h"}).out, help.out) << name;
    }
    // grade's holds the note on several files, which the others' do not.
    EXPECT_NE(run_pic({"grade", "--help"}).out.find("unique, hints and grade answer each file"),
              std::string::npos);
}

// The manual's synopsis sets each command on a line of its own: every
// command after the first follows a line break, and they are the commands of
// the usage text, in its order.
TEST(CommandLine, TheManualsSynopsisHasACommandALine) {
    std::istringstream page(read_file(examples_dir() + "/../doc/trazor-pic.1"));
    std::vector<std::string> commands;
    std::string line, previous;
    bool in_synopsis = false;
    while (std::getline(page, line)) {
        if (line.rfind(".SH", 0) == 0) in_synopsis = line == ".SH SYNOPSIS";
        if (in_synopsis && line.rfind(".B trazor-pic ", 0) == 0) {
            if (!commands.empty()) {
                EXPECT_EQ(previous, ".br") << line;
            }
            commands.push_back(line.substr(std::strlen(".B trazor-pic ")));
        }
        previous = line;
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"make", "check", "show", "text", "unique",
                                                  "solve", "hints", "generate", "grade", "serve",
                                                  "sheet", "\\-\\-help", "\\-\\-version"}));
}

TEST(CommandLine, AFailedWriteIsReported) {
    TempDir dir;
    dir.write("w.txt", sjis_picture(WORKED_PICTURE));
    dir.write("pic.txt", "S.\n..\n");
    dir.write("paths", "OK(1)[w.txt]\ndxs\nOK(2)[w.txt]\nxde\n");
    const std::string full = "No space left on device\n";
    const std::string on_stdout = "trazor-pic: write error on standard output: " + full;
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"check", "w.txt", "w.txt"}, on_stdout},
        {{"show", "w.txt", "dxs"}, on_stdout},
        {{"show", "w.txt"}, on_stdout},
        {{"show", "--svg", "w.txt"}, on_stdout},
        {{"--help"}, on_stdout},
        {{"--version"}, on_stdout},
        {{"make", "pic.txt"}, on_stdout},
        {{"text", "w.txt", "w.txt"}, on_stdout},
        {{"unique", "--json", "w.txt", "w.txt"}, on_stdout},
        {{"grade", "w.txt"}, on_stdout},
        {{"make", "pic.txt", "/dev/full"}, "trazor-pic: write error on /dev/full: " + full},
    };
    for (const Case& c : cases) {
        RunResult r = run_redirected(c.args, {.cwd = dir.path(), .in = "paths"});
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
}

} // namespace
