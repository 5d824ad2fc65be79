// trazor-pic show as its users run it: the round trip of make, check, the
// solver and show on every bundled example, and paths drawn, read back square
// by square, faulty ones reported at their first fault.
#include "tests/pic_e2e.h"

namespace {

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

} // namespace
