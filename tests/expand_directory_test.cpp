// Wildcard words expanded over a real directory tree.
#include "expand/expand.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A tree of files in a temporary directory that is the working directory
// while the test runs; the settings are those of the program.
class Tree : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* file :
             {"A.TXT", "README", ".hidden", "SUB/FOO.C", "SUB/BAR.H", "XA/YB/z.c", "XA/YC/other.c",
              "XB/YD/Z.C", "XB/a.c", "XA/z.c", "CODES/\xE5\x40.c", "CODES/\x05x.c",
              "CODES/\x95\x5C.c", "SORT/B.c", "SORT/a.c"})
            dir.write(file, "");
        dir.make_dir(".cache");
        dir.make_dir("SUB/.git");
        std::filesystem::create_symlink("nowhere", dir.path() + "/SUB/dead.c");
        saved = change_expand_settings(EXP_SORT, 0);
    }
    void TearDown() override { set_expand_settings(saved); }

    TempDir dir;
    WorkingDirectory cwd{dir.path()};
    uint32_t saved = 0;
};

// The names expand_pattern gives for a word; the list is freed.
std::vector<std::string> expand(const std::string& word) {
    char** list = expand_pattern(word.c_str());
    std::vector<std::string> names;
    for (char** name = list; *name; name++) {
        names.push_back(*name);
        std::free(*name);
    }
    std::free(list);
    return names;
}

using Names = std::vector<std::string>;

TEST_F(Tree, WordsOfTheProgram) {
    const std::vector<std::pair<std::string, Names>> cases = {
        {"*", {"a.txt", "codes", "readme", "sort", "sub", "xa", "xb"}},
        {"*.*", {"a.txt"}},
        {"q*", {"q*"}},
        {"*/", {"codes", "sort", "sub", "xa", "xb"}},
        {"s*/", {"sort", "sub"}},
        {"sub/*.c", {"sub/foo.c"}},
        {"SUB\\*.C", {"SUB\\foo.c"}},
        {"Sub/*.{c,h}", {"Sub/bar.h", "Sub/foo.c"}},
        {"s*\\*.c", {"sort/b.c", "sort/a.c", "sub/foo.c"}},
        {"x*/y*/z.c", {"xa/yb/z.c", "xb/yd/z.c"}},
        {"X*\\Y?\\*", {"xa/yb/z.c", "xa/yc/other.c", "xb/yd/z.c"}},
        {"x*/*.c", {"xa/z.c", "xb/a.c"}},
        {"zz*/*.c", {"zz*/*.c"}},
        {"sub/zz*/*.c", {"sub/zz*/*.c"}},
        {"nothere/*.c", {"nothere/*.c"}},
        {"a:*.c", {"a:*.c"}},
        {"?:*.c", {"?:*.c"}},
        {"codes/*.c", {"codes/\x05x.c", "codes/\x95\x5C.c", "codes/\xE5\x40.c"}},
        {"codes/\x95\\*", {"codes/\x95\x5C.c"}},
        {"sort/*", {"sort/b.c", "sort/a.c"}},
    };
    for (const auto& [word, names] : cases) EXPECT_EQ(expand(word), names) << word;
}

TEST_F(Tree, TypedPrefixKeepsItsCaseAndGetsNoSlash) {
    std::string prefix = dir.path() + "/";
    EXPECT_EQ(expand(prefix + "x*"), (Names{prefix + "xa", prefix + "xb"}));
    std::string shouted = dir.path() + "/Sub\\";
    EXPECT_EQ(expand(shouted + "f*"), (Names{shouted + "foo.c"}));
}

TEST_F(Tree, SortingPutsWholePathsInByteOrder) {
    change_expand_settings(0, EXP_SORT);
    EXPECT_EQ(expand("sort/*"), (Names{"sort/a.c", "sort/b.c"}));
    EXPECT_EQ(expand("X*/*"), (Names{"xa/yb", "xa/yc", "xa/z.c", "xb/a.c", "xb/yd"}));
}

TEST_F(Tree, SettingsOfCaseHiddenNamesAndTheDotRule) {
    change_expand_settings(EXP_LOWER, 0);
    EXPECT_EQ(expand("sub/*"), (Names{"sub/BAR.H", "sub/FOO.C"}));
    set_expand_settings(saved & ~EXP_SORT);
    // With hidden in the mask, names with a dot at the front are found too.
    change_expand_settings(EXP_ATTR_MASK, 0x17);
    EXPECT_EQ(expand(".h*"), (Names{".hidden"}));
    EXPECT_EQ(expand(".c*"), (Names{".cache"}));
    set_expand_settings(saved & ~EXP_SORT);
    EXPECT_EQ(expand(".h*"), (Names{".h*"}));
    // Without the directory bit no directory is listed.
    change_expand_settings(EXP_ATTR_MASK, 0x01);
    EXPECT_EQ(expand("*"), (Names{"a.txt", "readme"}));
    set_expand_settings(saved & ~EXP_SORT);
    change_expand_settings(0, EXP_DOT_RULES);
    EXPECT_EQ(expand("*.*"), (Names{"a.txt", "codes", "readme", "sort", "sub", "xa", "xb"}));
    EXPECT_EQ(expand("*."), (Names{"codes", "readme", "sort", "sub", "xa", "xb"}));
}

// Names that lower-casing would merge keep their own spelling, so each file
// is named once; names without such a twin are lower-cased as ever.
TEST(CaseTwins, KeepTheirSpelling) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    for (const char* file : {"A.txt", "a.txt", "B.TXT", "b.Txt", "C.TXT", "Twin/X.c", "twin/x.C",
                             "twin/X.C", "twin/Y.c",
                             "\x82\x60"
                             "A",
                             "\x82\x60"
                             "a",
                             "\x82\x81"
                             "A"})
        dir.write(file, "");
    uint32_t saved = change_expand_settings(EXP_SORT, 0);
    const std::vector<std::pair<std::string, Names>> cases = {
        {"*.txt", {"A.txt", "B.TXT", "c.txt", "a.txt", "b.Txt"}},
        {"a*", {"A.txt", "a.txt"}},
        {"c*", {"c.txt"}},
        // Each twin directory keeps its spelling; within each, the names are
        // lower-cased when they have no twin there.
        {"t*/*", {"Twin/x.c", "twin/X.C", "twin/y.c", "twin/x.C"}},
        // Only A-Z fold: double-byte letters are no twins.
        {"*a",
         {"\x82\x60"
          "A",
          "\x82\x60"
          "a",
          "\x82\x81"
          "a"}},
    };
    for (const auto& [word, names] : cases) EXPECT_EQ(expand(word), names) << word;
    set_expand_settings(saved);
}

// A pattern of 100,000 wildcard directory components, as a response file can
// hold, over a tree where the first few levels find directories.
TEST(DeepPatterns, ManyWildcardComponents) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    dir.write("a/b/c/x", "");
    dir.write("a/B2/c/x", "");
    uint32_t saved = change_expand_settings(EXP_SORT, 0);
    std::string word;
    for (int i = 0; i < 100000; i++) word += "*/";
    EXPECT_EQ(expand(word + "x"), Names{word + "x"});
    EXPECT_EQ(expand(word), Names{word});
    EXPECT_EQ(expand("*/*/*/x"), (Names{"a/b2/c/x", "a/b/c/x"}));
    EXPECT_EQ(expand("*/*/*/"), (Names{"a/b2/c", "a/b/c"}));
    EXPECT_EQ(expand("*/*/*/*/x"), Names{"*/*/*/*/x"});
    set_expand_settings(saved);
}

// UTF-8 names whose last byte is a Shift-JIS lead byte: the '/' after it is
// still a separator, while a '\\' after a lead byte is its second byte.
TEST(Utf8Names, DirectoriesEndingInALeadByte) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // ends in 0x9E
    const std::string umlaut = "\xC3\x9C";                               // ends in 0x9C
    dir.write(japanese + "/p.txt", "");
    dir.write(umlaut + "/p.txt", "");
    dir.write(umlaut + "/" + umlaut + "/q.txt", "");
    uint32_t saved = change_expand_settings(EXP_SORT, 0);
    const std::vector<std::pair<std::string, Names>> cases = {
        {japanese + "/*", {japanese + "/p.txt"}},
        {umlaut + "/*.txt", {umlaut + "/p.txt"}},
        {"*/p.txt", {umlaut + "/p.txt", japanese + "/p.txt"}},
        {"*/*/q.txt", {umlaut + "/" + umlaut + "/q.txt"}},
        {"\xC3*/", {umlaut}},
        {umlaut + "\\*", {umlaut + "\\*"}},
    };
    for (const auto& [word, names] : cases) EXPECT_EQ(expand(word), names) << word;
    set_expand_settings(saved);
}

TEST(Names, CompareAsUnsignedBytes) {
    const std::vector<std::tuple<const char*, const char*, int>> cases = {
        {"a", "a", 0}, {"a", "b", -1}, {"B", "a", -1}, {"ab", "a", 1}, {"\xE5", "z", 1},
    };
    for (const auto& [x, y, sign] : cases) {
        int result = compare_names(&x, &y);
        EXPECT_EQ((result > 0) - (result < 0), sign) << x << " " << y;
    }
}

} // namespace
