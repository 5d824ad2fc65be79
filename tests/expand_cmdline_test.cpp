// The command line built from the program path and the arguments.
#include "expand/expand.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The words expand_command_line makes of an argument vector.
Words expand_line(const Words& args) {
    // The pointers lead into the strings of args, which must therefore outlive the call. The null
    // pointer at the end is not counted in argc, as in the vector main receives.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    char** vector = argv.data();
    expand_command_line(&argc, &vector);
    // The function must put a new array in place of the one it was given, because this helper
    // frees the array below and argv's storage belongs to the std::vector.
    EXPECT_NE(vector, argv.data());
    Words words;
    for (int i = 0; i < argc; i++) {
        words.push_back(vector[i]);
        // Each word is a block of its own, freed once it is copied; the array that held the
        // pointers goes last, after its closing null has been checked.
        std::free(vector[i]);
    }
    EXPECT_EQ(vector[argc], nullptr);
    std::free(vector);
    return words;
}

// The expand settings are shared by the whole process, so each test starts from the saved ones
// without sorting and puts them back at the end, whatever it changed in between.
class CommandLine : public testing::Test {
  protected:
    // The first argument names the bits to clear and the second those to set; the settings from
    // before the change are returned.
    void SetUp() override { saved = change_expand_settings(EXP_SORT, 0); }
    void TearDown() override { set_expand_settings(saved); }
    uint32_t saved = 0;
};

TEST_F(CommandLine, ProgramPathAndTail) {
    // The program path is lower-cased, its backslashes become slashes and its last extension is
    // cut, so A.B.C becomes a.b. A dot in a directory name, at the front of the name or at its
    // very end cuts nothing.
    const std::vector<std::pair<Words, Words>> cases = {
        {{"C:\\BIN\\SOLVE.EXE", "-a", "p1.txt"}, {"c:/bin/solve", "-a", "p1.txt"}},
        {{"C:\\BIN\\SOLVE.EXE"}, {"c:/bin/solve"}},
        {{"C:\\OLD.DIR\\SOLVE"}, {"c:/old.dir/solve"}},
        {{"C:\\BIN\\SOLVE."}, {"c:/bin/solve."}},
        {{"C:\\BIN\\A.B.C"}, {"c:/bin/a.b"}},
        {{".PROFILE"}, {".profile"}},
        {{"/usr/local/bin/trazor"}, {"/usr/local/bin/trazor"}},
        // The second byte 0x5C is no separator: the dot before it still cuts.
        {{"C:\\A.\x95\x5C"}, {"c:/a"}},
        {{"\xB1\x82\x60Q.EXE"}, {"\xB1\x82\x60q"}},
        // A lead byte before '/' stands alone: the '/' ends the directory.
        {{"/OPT/A.\xC3\x9C/TRAZOR"}, {"/opt/a.\xc3\x9c/trazor"}},
        // The tail is taken as it is.
        {{"P", "SUB\\X.C", "-D50"}, {"p", "SUB\\X.C", "-D50"}},
        {{"p", "my file", "x"}, {"p", "my file", "x"}},
        {{"p", "'a b'", "c"}, {"p", "'a b'", "c"}},
        {{"p", "it\\'s"}, {"p", "it\\'s"}},
        {{"p", ""}, {"p", ""}},
        {{"p", "  "}, {"p", "  "}},
        {{"p", "\tx"}, {"p", "\tx"}},
    };
    for (const auto& [args, words] : cases) EXPECT_EQ(expand_line(args), words) << args[0];
}

TEST_F(CommandLine, ProgramPathStaysOneWordAsItIs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/My Tools/TRAZOR", "/opt/my tools/trazor"},
        {"/opt/a*b/trazor", "/opt/a*b/trazor"},
        {"/opt/[x]/trazor", "/opt/[x]/trazor"},
        {"@prog", "@prog"},
        {"/opt/it's/trazor", "/opt/it's/trazor"},
        {"/opt/say \"hi\"/trazor", "/opt/say \"hi\"/trazor"},
        {"/opt/x y\x82", "/opt/x y\x82"},
        {"", ""},
    };
    // The -a behind the path must come back as a word of its own, which shows that an unpaired
    // quote in the path does not swallow what follows.
    for (const auto& [path, word] : cases)
        EXPECT_EQ(expand_line({path, "-a"}), (Words{word, "-a"})) << path;
}

#ifdef TRAZOR_SANITIZE
constexpr int RANDOM_LINES = 3000;
#else
constexpr int RANDOM_LINES = 30000;
#endif

// Any bytes the shell passes come back as they are, one word each: blanks,
// quotes, backslashes and double-byte characters included. The program path
// keeps even its wildcards and a leading '@'; the arguments here hold none.
TEST_F(CommandLine, EveryArgumentComesBackAsItIs) {
    // With the three conversions of the program path switched off, it too must come back
    // unchanged, so one comparison serves for all the words.
    change_expand_settings(EXP_LOWER_ARGV0 | EXP_SLASH_ARGV0 | EXP_STRIP_EXT_ARGV0, 0);
    // Blanks, quotes, separators and bytes at the ends of the Shift-JIS lead byte ranges are
    // listed here so that they often meet.
    const std::string special = " \t\n\r'\"\\\\@/:.a\x81\x9F\xE0\xFC\x40\x5C\x7F\xA1";
    // The fixed seed gives the same lines on every run, so a failure can be repeated.
    std::mt19937 random(9620);
    auto byte = [&](bool wildcards) {
        for (;;) {
            // Two draws in three come from the special bytes, the others from 1 to 255. Zero is
            // left out because it would end the C string early.
            int c = random() % 3 ? static_cast<unsigned char>(special[random() % special.size()])
                                 : static_cast<int>(random() % 255 + 1);
            if (wildcards || !std::strchr("*?[{", c)) return static_cast<char>(c);
        }
    };
    for (int line = 0; line < RANDOM_LINES; line++) {
        Words args(1 + random() % 5);
        for (size_t i = 0; i < args.size(); i++) {
            args[i].resize(random() % 10);
            for (char& c : args[i]) c = byte(i == 0);
            // A leading '@' would make the argument name a response file. The program path is
            // exempt, and the check for an empty word must come before its first byte is read.
            if (i > 0 && !args[i].empty() && args[i][0] == '@') args[i][0] = 'x';
        }
        ASSERT_EQ(expand_line(args), args);
    }
}

// Wildcards and a leading '@' of an argument keep their meaning, also next to
// blanks and quotes that are ordinary characters.
TEST_F(CommandLine, WildcardsAndResponseFilesStayLive) {
    TempDir dir;
    // Declared after dir, this object is destroyed before it, while the directory still exists.
    WorkingDirectory cwd(dir.path());
    for (const char* file :
         {"my dir/p1.txt", "my dir/q.txt", "it's.txt", "'p1'", "say \"hi\".txt", "\xC3\x9C/p.txt"})
        dir.write(file, "");
    // Inside a response file blanks separate words, quotes hold a word together and are dropped,
    // and @inner is replaced by the words of that file. The list therefore gives w1, "w 2" and i.
    dir.write("my list", "w1 'w 2' @inner\n");
    dir.write("inner", "i\n");
    // The results show the names as typed or found, with their blanks and quotes. An '@' counts
    // only as the first byte, so '@my list' in quotes and x@my list stay plain words.
    const std::vector<std::pair<Words, Words>> cases = {
        {{"p", "my dir/p*.txt"}, {"p", "my dir/p1.txt"}},
        {{"p", "my dir\\p?.txt"}, {"p", "my dir\\p1.txt"}},
        {{"p", "my dir/*"}, {"p", "my dir/p1.txt", "my dir/q.txt"}},
        {{"p", "it's*"}, {"p", "it's.txt"}},
        {{"p", "'p*'"}, {"p", "'p1'"}},
        {{"p", "say \"*"}, {"p", "say \"hi\".txt"}},
        {{"p", "\xC3\x9C/*"}, {"p", "\xC3\x9C/p.txt"}},
        {{"p", "@my list", "x"}, {"p", "w1", "w 2", "i", "x"}},
        {{"p", "'@my list'"}, {"p", "'@my list'"}},
        {{"p", "x@my list"}, {"p", "x@my list"}},
    };
    for (const auto& [args, words] : cases) EXPECT_EQ(expand_line(args), words) << args[1];
}

TEST_F(CommandLine, BackslashesOfAPathKeptAsTheyAre) {
    // Lower-casing stays on, which is harmless here because the paths hold no capitals.
    change_expand_settings(EXP_SLASH_ARGV0 | EXP_STRIP_EXT_ARGV0, 0);
    const std::vector<std::string> paths = {"a b\\", "a b\\\\", "a b\\\"c",  "a b\\'",
                                            "x\\'y", "a\\b c",  "d\\x y\x82"};
    for (const std::string& path : paths) EXPECT_EQ(expand_line({path, "t"}), (Words{path, "t"}));
}

TEST_F(CommandLine, NoProgramPathAtAll) {
    // Even an empty vector yields one word, an empty program name, so argv[0] can be read after
    // the call.
    int argc = 0;
    char* none[] = {nullptr};
    char** argv = none;
    expand_command_line(&argc, &argv);
    ASSERT_EQ(argc, 1);
    EXPECT_STREQ(argv[0], "");
    EXPECT_EQ(argv[1], nullptr);
}

TEST_F(CommandLine, EnvironmentLineOnlyWhenAskedFor) {
    setenv("CMDLINE", "X.EXE a  'b c'", 1);
    unsetenv("NOCMDLINE");
    EXPECT_EQ(expand_line({"P.EXE", "t"}), (Words{"p", "t"}));
    change_expand_settings(0, EXP_USE_CMDLINE);
    // The variable replaces the whole vector, program path included. X.EXE keeps its capitals and
    // extension, but quotes are parsed, so 'b c' becomes one word without them.
    EXPECT_EQ(expand_line({"P.EXE", "t"}), (Words{"X.EXE", "a", "b c"}));
    setenv("NOCMDLINE", "", 1);
    // While NOCMDLINE is set the real arguments are used, although EXP_USE_CMDLINE is still on.
    EXPECT_EQ(expand_line({"P.EXE", "t"}), (Words{"p", "t"}));
    unsetenv("NOCMDLINE");
    setenv("CMDLINE", " \t", 1);
    // A line of blanks holds no words, not even a program name, so the result is argc 0 and an
    // array with only the closing null.
    EXPECT_EQ(expand_line({"P.EXE", "t"}), Words{});
    // Without the variable the arguments are used again. The environment belongs to the whole
    // process and the fixture does not restore it, so the variable must not be left set for later
    // tests.
    unsetenv("CMDLINE");
    EXPECT_EQ(expand_line({"P.EXE", "t"}), (Words{"p", "t"}));
}

} // namespace
