// The directory search and the files named by DOS paths, over real files.
#include "platform/platform.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A search result cut down to what the tests compare. The defaulted equality lets whole vectors be
// compared at once, order included.
struct Entry {
    std::string name;
    int attribute;
    bool operator==(const Entry&) const = default;
};

// Prints the attribute in hex, so that a failed comparison reads like the expected tables.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << e.name << ":" << std::hex << e.attribute;
}

// Every entry a search finds, in order.
std::vector<Entry> list(const std::string& pattern, uint8_t mask) {
    FindBuffer area;
    // find_first and find_next take no buffer: their results are read from the area registered
    // here, so it must be set before the first call. The area is local, which is why each search
    // in these tests registers its own.
    set_transfer_area(&area);
    std::vector<Entry> found;
    // A return of 1 means the area holds a new entry, which is copied out before find_next
    // overwrites it.
    for (int more = find_first(pattern.c_str(), mask); more == 1; more = find_next())
        found.push_back({area.name, area.attribute});
    return found;
}

class Listing : public testing::Test {
  protected:
    // The names are written out of order, and their first bytes set the order expected later: '!'
    // (0x21), '.' (0x2E), 'A' (0x41), 'b' (0x62).
    void SetUp() override {
        dir.write("Sub/b.txt", "12345");
        dir.write("Sub/A.TXT", "");
        dir.write("Sub/!first", "");
        dir.write("Sub/.hidden", "");
        dir.write("Sub/locked", "");
        // Without write permission the file is expected to carry the read-only bit: 0x20 | 0x01 =
        // 0x21.
        chmod((dir.path() + "/Sub/locked").c_str(), 0444);
        dir.make_dir("Sub/inner");
        dir.make_dir("Sub/.git");
        std::filesystem::create_symlink("b.txt", dir.path() + "/Sub/link");
        // A link whose target does not exist. It appears in no expected list, while "link", which
        // leads to a regular file, is listed as one.
        std::filesystem::create_symlink("nowhere", dir.path() + "/Sub/dead");
    }
    TempDir dir;
};

TEST_F(Listing, EveryEntryInByteOrderWithItsAttributes) {
    // The bits are 0x01 read-only, 0x02 hidden, 0x10 directory and 0x20 archive. A leading dot
    // makes an entry hidden, so ".git" is 0x10 | 0x02 = 0x12 and ".hidden" is 0x20 | 0x02 = 0x22,
    // but "." and ".." stay plain directories.
    const std::vector<Entry> all = {
        {".", 0x10},     {"..", 0x10},    {"!first", 0x20}, {".git", 0x12}, {".hidden", 0x22},
        {"A.TXT", 0x20}, {"b.txt", 0x20}, {"inner", 0x10},  {"link", 0x20}, {"locked", 0x21},
    };
    // 0x16 is 0x10 | 0x04 | 0x02: directories, system and hidden entries are all let through.
    EXPECT_EQ(list(dir.path() + "/Sub/*.*", 0x16), all);
}

TEST_F(Listing, MaskHoldsBackHiddenSystemAndDirectories) {
    const std::vector<Entry> files = {
        {"!first", 0x20}, {"A.TXT", 0x20}, {"b.txt", 0x20}, {"link", 0x20}, {"locked", 0x21},
    };
    // Read-only and archive never hold an entry back.
    EXPECT_EQ(list(dir.path() + "/Sub/*.*", 0x00), files);
    EXPECT_EQ(list(dir.path() + "/Sub/*.*", 0x21), files);
    // Asking for hidden entries adds only ".hidden" to the five files. ".git" is still held back,
    // because it is a directory too and the mask lacks 0x10.
    std::vector<Entry> hidden = list(dir.path() + "/Sub/*.*", 0x02);
    ASSERT_EQ(hidden.size(), 6u);
    EXPECT_EQ(hidden[0], (Entry{"!first", 0x20}));
    EXPECT_EQ(hidden[1], (Entry{".hidden", 0x22}));
}

TEST_F(Listing, DirectoryFoundAsDosWouldFindIt) {
    // The exact spelling gives the list that the other spellings must match: the five files, ".",
    // ".." and "inner". The size check keeps empty lists from passing as equal.
    std::vector<Entry> expected = list(dir.path() + "/Sub/*.*", 0x10);
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(list(dir.path() + "\\SUB\\*.*", 0x10), expected);
    EXPECT_EQ(list(dir.path() + "/sub/*.*", 0x10), expected);
    WorkingDirectory in_sub(dir.path() + "/Sub");
    EXPECT_EQ(list("*.*", 0x10), expected);
    EXPECT_EQ(list("../SUB/*.*", 0x10), expected);
}

TEST_F(Listing, PatternsThatFindNothing) {
    for (const std::string& pattern : {
             dir.path() + "/S*/*.*",      // a wildcard in the directory part
             dir.path() + "/Su[b]/*.*",   // so are brackets
             dir.path() + "/nothere/*.*", // no such directory
             dir.path() + "/Sub/b.txt/*.*",
             dir.path() + "/Sub/*.txt", // only "*.*" lists a directory
             dir.path() + "/Sub*.*",
             std::string("a:*.*"), // a drive names nothing
             std::string("a:\\*.*"),
             std::string("?:*.*"),
         }) {
        FindBuffer area;
        set_transfer_area(&area);
        // The mask lets every attribute used here through, so an empty result comes from the
        // pattern alone.
        EXPECT_EQ(find_first(pattern.c_str(), 0x16), 0) << pattern;
        // A search that failed to start must leave nothing for find_next to go on with.
        EXPECT_EQ(find_next(), 0) << pattern;
    }
}

TEST_F(Listing, RecordHoldsSizeDateAndTheWholeName) {
    std::string long_name(255, 'n');
    dir.write("Long/" + long_name, "abc");
    // 70000 does not fit in 16 bits: it is 0x11170, stored low byte first as 70 11 01 00, so the
    // third size byte is tested as well.
    dir.write("Long/sized", std::string(70000, 'x'));
    FindBuffer area;
    set_transfer_area(&area);
    ASSERT_EQ(find_first((dir.path() + "/Long/*.*").c_str(), 0), 1);
    EXPECT_EQ(std::string(area.name), long_name);
    ASSERT_EQ(find_next(), 1);
    EXPECT_STREQ(area.name, "sized");
    EXPECT_EQ(area.size[0] | area.size[1] << 8 | area.size[2] << 16 | area.size[3] << 24, 70000);
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    // The top seven bits of a DOS date count years from 1980, while tm_year counts from 1900. For
    // 2030, tm_year is 130 and the field holds 50.
    EXPECT_EQ(area.date[1] >> 1, local.tm_year - 80);
    EXPECT_EQ(find_next(), 0);
}

// The bytes of a file, or "(none)".
std::string contents(const std::string& path) {
    if (!std::filesystem::exists(path)) return "(none)";
    // Opens the path exactly as given, without the lookup of open_file, so the tests can tell
    // under which name a file really exists.
    FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(file);
    return bytes;
}

// What open_file in mode "r" reads for a path, or "(none)".
std::string read_through(const std::string& path) {
    FILE* file = open_file(path.c_str(), "r");
    if (!file) return "(none)";
    std::string bytes;
    for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(file);
    return bytes;
}

class DosPaths : public testing::Test {
  protected:
    void SetUp() override {
        dir.write("Sub/File.txt", "file");
        // Two names that differ only in case, which needs a file system that tells them apart.
        dir.write("Twin/a.txt", "lower");
        dir.write("Twin/A.TXT", "upper");
        // One entry in Odd whose name itself contains a backslash, not a file X in a directory
        // SUB.
        dir.write("Odd/SUB\\X", "literal");
        dir.write("c:name", "colon");
    }
    TempDir dir;
    // Must stay below dir: members are built in the order of declaration, so the directory exists
    // before it is entered, and this one is destroyed first.
    WorkingDirectory cwd{dir.path()};
};

TEST_F(DosPaths, ReadingFindsTheFile) {
    // "twin/A.txt" matches neither name in Twin exactly, so A.TXT wins, 'A' (0x41) coming before
    // 'a' (0x61). "TWIN\a.txt" needs the case lookup for the directory only, and then finds a.txt
    // by its exact name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Sub/File.txt", "file"},
        {"SUB\\FILE.TXT", "file"},
        {"sub/file.txt", "file"},
        {".\\sub\\..\\Sub\\file.TXT", "file"},
        {"sub//file.txt", "file"},
        {dir.path() + "\\SUB\\file.txt", "file"},
        // The exact name first, else the first in byte order.
        {"Twin/a.txt", "lower"},
        {"Twin/A.TXT", "upper"},
        {"twin/A.txt", "upper"},
        {"TWIN\\a.txt", "lower"},
        // A path that names an entry as written is taken as written.
        {"Odd/SUB\\X", "literal"},
        {"c:name", "colon"},
        {"C:NAME", "(none)"},
        {"a:\\sub\\file.txt", "(none)"},
        {"sub/nothere", "(none)"},
        {"nothere/file.txt", "(none)"},
        {"sub/file.txt/x", "(none)"},
        {"sub", "(none)"},
        {"sub\\", "(none)"},
        {"", "(none)"},
    };
    for (const auto& [path, bytes] : cases) EXPECT_EQ(read_through(path), bytes) << path;
    // A failed read must not have created the file it looked for.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/Sub/nothere"));
}

// Lookups by case into a directory that changes between them find what is
// there now.
TEST_F(DosPaths, ReadingFollowsADirectoryThatChanges) {
    EXPECT_EQ(read_through("sub/file.txt"), "file");
    dir.write("Sub/Late.txt", "late");
    EXPECT_EQ(read_through("sub/late.txt"), "late");
    std::filesystem::remove(dir.path() + "/Sub/File.txt");
    // The same letters in another case: a lookup that still held on to "File.txt" would now miss
    // the file.
    dir.write("Sub/FILE.TXT", "again");
    EXPECT_EQ(read_through("sub/file.txt"), "again");
    std::filesystem::remove(dir.path() + "/Sub/FILE.TXT");
    EXPECT_EQ(read_through("sub/file.txt"), "(none)");
}

TEST_F(DosPaths, AppendingFindsTheFileOrCreatesItUnderItsOwnName) {
    // The order matters: the second path creates new.TXT, and the third must find that file in
    // spite of its different case. This gives one file with "++" instead of two with "+" each.
    for (const char* path : {"SUB\\FILE.TXT", "sub/new.TXT", "SUB\\NEW.txt", "fresh"}) {
        FILE* file = open_file(path, "a");
        ASSERT_NE(file, nullptr) << path;
        std::fputs("+", file);
        std::fclose(file);
    }
    EXPECT_EQ(contents("Sub/File.txt"), "file+");
    EXPECT_EQ(contents("Sub/new.TXT"), "++");
    EXPECT_EQ(contents("fresh"), "+");
    EXPECT_EQ(open_file("nothere\\new", "a"), nullptr);
    EXPECT_EQ(open_file("a:new", "a"), nullptr);
    EXPECT_FALSE(std::filesystem::exists("a:new"));
    EXPECT_EQ(open_file("Sub", "a"), nullptr);
}

TEST_F(DosPaths, DirectoryOpensForListing) {
    for (const char* path : {"", "Sub", "SUB\\", "sub/", "./SUB", dir.path().c_str()}) {
        int fd = open_directory(path);
        EXPECT_GE(fd, 0) << path;
        if (fd >= 0) close(fd);
    }
    for (const char* path : {"nothere", "Sub/File.txt", "a:\\", "SUB\\nothere\\"})
        EXPECT_EQ(open_directory(path), -1) << path;
}

TEST(TextMode, CarriageReturnBeforeLineFeedDroppedAndCtrlZEndsTheFile) {
    TempDir dir;
    // The literal is split because a hex escape takes every hex digit that follows: "\x1Ad" would
    // be read as one escape.
    std::string path = dir.write("t", "a\r\nb\rc\r\r\n\r\x1A"
                                      "d\n");
    FILE* file = std::fopen(path.c_str(), "r");
    std::string read;
    for (int c; (c = read_text_char(file)) != EOF;) read += static_cast<char>(c);
    // Only the carriage return directly before a line feed goes: "\r\r\n" becomes "\r\n", and the
    // lone ones after 'b' and before 0x1A stay.
    EXPECT_EQ(read, "a\nb\rc\r\n\r");
    // The end must hold on a further call, although "d\n" still follows in the file.
    EXPECT_EQ(read_text_char(file), EOF);
    std::fclose(file);
}

TEST(Tail, ArgumentsJoinedAsTyped) {
    // Each case pairs the arguments after the program name with the expected tail. In "my
    // dir/p*.txt" the quotes close before the star and open again after it, so that the blank is
    // protected and the star still works as a wildcard.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
        {{}, ""},
        {{"-a", "p1.txt"}, "-a p1.txt"},
        {{"my file"}, "\"my file\""},
        {{"tab\there", "line\nend"}, "\"tab\there\" \"line\nend\""},
        {{""}, "\"\""},
        {{"x", "", "y"}, "x \"\" y"},
        // Its own quotes or backslashes: as it is.
        // Quotes and backslashes are ordinary characters; wildcards and a
        // leading '@' stay outside the quotes.
        {{"'a b'"}, "\"\\'a b\\'\""},
        {{"it's"}, "\"it\\'s\""},
        {{"a\\ b"}, "\"a\\ b\""},
        {{"a\\\"b"}, "\"a\\\\\"b\""},
        {{"p*.txt"}, "p*.txt"},
        {{"C:\\DIR\\X"}, "C:\\DIR\\X"},
        {{"my dir/p*.txt"}, "\"my dir/p\"*\".txt\""},
        {{"@my list"}, "@\"my list\""},
        // Backslashes before a closing quote go behind it.
        {{"a b\\"}, "\"a b\"\\"},
        {{"a b\\\\*"}, "\"a b\"\\\\*"},
        // The second byte 0x5C is no backslash; a blank after a lead byte still counts.
        {{"\x95\x5C b"}, "\"\x95\x5C b\""},
        {{"\x81 "}, "\"\x81 \""},
        {{"\x81'"}, "\x81'"},
        // A last lead byte would take the closing quote for its second byte.
        {{"x y\x82"}, "\"x y\"\x82"},
        {{"x y\x82\x60"}, "\"x y\x82\x60\""},
    };
    for (const auto& [args, tail] : cases) {
        std::vector<char*> argv = {const_cast<char*>("trazor")};
        for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
        int argc = static_cast<int>(argv.size());
        // With a null buffer the call only measures. The length counts the text alone, as the
        // string of that size must equal the expected tail.
        size_t length = command_tail(argc, argv.data(), nullptr);
        // The filler makes any byte that the second call leaves unwritten show up in the
        // comparison.
        std::string written(length, '?');
        EXPECT_EQ(command_tail(argc, argv.data(), written.data()), length);
        EXPECT_EQ(written, tail);
    }
}

} // namespace
