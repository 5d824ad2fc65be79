// trazor-pic make as its users run it: pictures in text made into puzzle
// files, the largest that fit, the faults of pictures and of files.
#include "tests/pic_e2e.h"

namespace {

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

} // namespace
