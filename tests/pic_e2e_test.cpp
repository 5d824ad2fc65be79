// trazor-pic as its users run it: text of a puzzle back as its picture, and
// the command line (usage, help, the manual's synopsis, failed writes).
#include "tests/pic_e2e.h"

#include <nlohmann/json.hpp>

namespace {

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
    // An empty string counts as walls only, which the caller relies on when nothing is left past
    // the kept squares. The bytes are compared in steps of two, so 81 A1 must begin on a square's
    // first byte.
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
        // The marks before and after the name are three bytes each: "== w.txt ==" has 11 bytes,
        // and 11 - 6 leaves the five of the name. A row of a picture holds no '=', so it is not
        // taken for a heading. Lines before the first heading are dropped.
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
    // The examples come first in the list, so an index below as_made means a file that make must
    // reproduce byte for byte. Files added later are held to the weaker rule.
    size_t as_made = files.size();
    for (const char* seed : {"1", "2", "3", "4", "5", "6"}) {
        files.push_back(dir.path() + "/gen" + seed);
        RunResult made = run_pic({"generate", "12", "9", "--seed", seed, "-o", files.back()});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    for (const char* folder : {"/../bench/puzzles", "/../bench/families"})
        for (const std::string& file : files_below(examples_dir() + folder))
            if (file.substr(file.size() - 4) == ".txt") files.push_back(file);
    // The number makes sure that the benchmark's folders were found and read; otherwise the test
    // would pass on a handful of files.
    ASSERT_GT(files.size(), 200u);
    // The first element of each list is the command, so the file with index k is argument k + 1.
    // again_args grows in the loop below and is used for the second run of text.
    std::vector<std::string> args = {"text"}, again_args = {"text"};
    args.insert(args.end(), files.begin(), files.end());
    RunResult text = run_pic(args);
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::pair<std::string, std::string>> pictures = headed_pictures(text.out);
    // The pictures are matched with the files by index from here on, so the two lists must have
    // the same length.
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
            // Squares end at the first space or carriage return, so a comment after them and a CR
            // before the line feed are cut off. Neither byte occurs within the two bytes of a
            // square. When neither is found, the whole line is kept.
            std::string line = lines[r].substr(0, lines[r].find_first_of(" \r"));
            // For a line past the end of the puzzle made again, kept is 0, and the whole of the
            // old line must be walls.
            size_t kept = r < again.size() ? again[r].size() : 0;
            if (kept) {
                EXPECT_EQ(line.substr(0, kept), again[r]) << file << " line " << r + 1;
            }
            // std::min keeps substr from throwing when the new row is longer than the old one; the
            // comparison above has then already reported the difference.
            EXPECT_TRUE(walls_only(line.substr(std::min(kept, line.size()))))
                << file << " line " << r + 1;
        }
    }
    // All examples come back byte for byte, and so must at least four of the other files. This
    // keeps the weaker rule from hiding that make changes every puzzle it did not write.
    EXPECT_GT(same_bytes, static_cast<int>(as_made) + 3);
    // The puzzles made again read as the same pictures.
    RunResult again = run_pic(again_args);
    std::vector<std::pair<std::string, std::string>> remade = headed_pictures(again.out);
    ASSERT_EQ(remade.size(), pictures.size());
    // Only the pictures are compared: the names differ, since these are the files that make wrote.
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
    // These lines serve as standard input for the cases of show that have no letters. The other
    // commands are started with the same file on their input and do not need it.
    dir.write("paths", "OK(1)[w.txt]\ndxs\nOK(2)[w.txt]\nxde\n");
    const std::string full = "No space left on device\n";
    const std::string on_stdout = "trazor-pic: write error on standard output: " + full;
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // /dev/full can be opened, and each write to it fails. Output as short as the version's line
    // may stay in a buffer until the end, so a failure of the last flush has to be noticed as
    // well. With two files the message still comes once. The last case names the device as the
    // file to write, and the message must name it too.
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
        // out is left at its default, /dev/full, so it is standard output that fails in every case
        // but the one that names its file.
        RunResult r = run_redirected(c.args, {.cwd = dir.path(), .in = "paths"});
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
}

} // namespace
