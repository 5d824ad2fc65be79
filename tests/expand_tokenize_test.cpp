// The input sources and the tokenizer: words, quotes, escapes, response files
// and wildcard words.
#include "expand/expand.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The words of a line; the vector is freed, and the sources must be gone.
Words tokenize(const std::string& line) {
    int argc = -1;
    char** argv = nullptr;
    tokenize_arguments(line.c_str(), &argc, &argv);
    Words words;
    for (int i = 0; i < argc; i++) {
        words.push_back(argv[i]);
        std::free(argv[i]);
    }
    EXPECT_EQ(argv[argc], nullptr) << line;
    std::free(argv);
    EXPECT_EQ(source_stack, nullptr) << line;
    EXPECT_EQ(pushback_char, -1) << line;
    return words;
}

// The working directory is a temporary one, with the program's settings.
class Tokenizer : public testing::Test {
  protected:
    void SetUp() override { saved = change_expand_settings(EXP_SORT, 0); }
    void TearDown() override { set_expand_settings(saved); }
    TempDir dir;
    WorkingDirectory cwd{dir.path()};
    uint32_t saved = 0;
};

TEST_F(Tokenizer, QuotesEscapesAndBlanks) {
    const std::vector<std::pair<std::string, Words>> cases = {
        {"", {}},
        {" \t\r\n ", {}},
        {"a 'b c' d", {"a", "b c", "d"}},
        {"ab'c d'e", {"abc de"}},
        {"''", {""}},
        {"\"\"", {""}},
        {"x '' y", {"x", "", "y"}},
        {"'say \"hi\"'", {"say \"hi\""}},
        {"\"it's\"", {"it's"}},
        {"a\\'b", {"a'b"}},
        {"'a\\'b'", {"a'b"}},
        {"a\\\"b", {"a\"b"}},
        {"C:\\DIR\\X", {"C:\\DIR\\X"}},
        {"a\\ b", {"a\\", "b"}},
        {"a\\\\'b c'", {"a\\'b", "c"}},
        {"end\\", {"end\\"}},
        {"'a b", {"a b"}},
        {"'a\tb\nc'", {"a\tb\nc"}},
        {"'x?.txt'", {"x?.txt"}},
        {"'@list'", {"@list"}},
        {"a\tb\rc\nd", {"a", "b", "c", "d"}},
        // Double-byte characters are taken whole: their second byte escapes
        // nothing and opens no quote, inside quotes not even a blank ends it.
        {"\x95\x5C'a b'",
         {"\x95\x5C"
          "a b"}},
        {"\x81'x", {"\x81'x"}},
        {"'\x81' x'", {"\x81' x"}},
        {"\x81 x", {"\x81", "x"}},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(tokenize(line), words) << line;
}

TEST_F(Tokenizer, LongWordsAndManyWords) {
    std::string long_word(1000, 'w');
    EXPECT_EQ(tokenize("a " + long_word + " b"), (Words{"a", long_word, "b"}));
    // A word of 4 MB from a response file, and 200,000 words after it.
    std::string huge(4 << 20, 'h');
    huge[12345] = 'x';
    std::string words;
    for (int i = 0; i < 200000; i++) words += " w";
    dir.write("huge", huge + words);
    Words read = tokenize("@huge");
    ASSERT_EQ(read.size(), 200001u);
    EXPECT_EQ(read[0], huge);
    EXPECT_EQ(read[200000], "w");
    Words many;
    std::string line;
    for (int i = 0; i < 300; i++) {
        many.push_back(std::to_string(i));
        line += std::to_string(i) + " ";
    }
    EXPECT_EQ(tokenize(line), many);
}

TEST_F(Tokenizer, WildcardWordsOutsideQuotes) {
    for (const char* file : {"axb", "ayb", "x/1", "\x83{A", "p1.txt"}) dir.write(file, "");
    const std::vector<std::pair<std::string, Words>> cases = {
        {"a?b", {"axb", "ayb"}},  {"'a?b'", {"a?b"}},
        {"'?'x?", {"axb"}},       {"\"a\"?b", {"axb", "ayb"}},
        {"x\\?", {"x\\1"}},       {"q*", {"q*"}},
        {"@p*.txt", {"@p*.txt"}}, {"first P*.TXT last", {"first", "p1.txt", "last"}},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(tokenize(line), words) << line;
    // A second byte of '{' does not make a wildcard word: the name found would
    // keep its case.
    change_expand_settings(EXP_LOWER, 0);
    EXPECT_EQ(tokenize("\x83{a"), (Words{"\x83{a"}));
    EXPECT_EQ(tokenize("\x83{a*"), (Words{"\x83{A"}));
}

TEST_F(Tokenizer, ResponseFilesReadInPlace) {
    dir.write("list", "a.txt\nb.txt\n");
    dir.write("empty", "");
    dir.write("outer", "o1 @inner o2\n");
    dir.write("inner", "i1 'i 2'\n");
    dir.write("bare", "a");
    dir.write("open", "'a");
    dir.write("my list", "spaced\n");
    dir.write("dos", "d1\r\n'd\r\n2'\r\n\x1A"
                     "after\r\n");
    dir.write("zeros", std::string("a\0b 'c\0d' e\n", 12));
    dir.write("wild", "*.q\n");
    dir.write("1.q", "");
    dir.write("SHOUT", "loud\n");
    dir.make_dir("folder");
    const std::vector<std::pair<std::string, Words>> cases = {
        {"@list x", {"a.txt", "b.txt", "x"}},
        {"@missing", {"@missing"}},
        {"@", {"@"}},
        {"x @empty y", {"x", "y"}},
        {"@outer last", {"o1", "i1", "i 2", "o2", "last"}},
        {"@bare x", {"ax"}},
        {"@bare", {"a"}},
        {"@open  b' c", {"a b", "c"}},
        {"@'my list'", {"spaced"}},
        {"@my\\ list", {"@my\\", "list"}},
        {"@dos", {"d1", "d\n2"}},
        {"@zeros", {"ab", "c", "e"}},
        {"@wild", {"1.q"}},
        {"@shout", {"loud"}},
        {"@folder", {"@folder"}},
        {"@list\\", {"@list\\"}},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(tokenize(line), words) << line;
    change_expand_settings(EXP_RESPONSE, 0);
    EXPECT_EQ(tokenize("@list x"), (Words{"@list", "x"}));
}

// A response file that is open already, as an enclosing one, is not opened
// again: its word stays an argument. A file whose last word has no line end
// after it counts as open while that word is read.
TEST_F(Tokenizer, ResponseFileCyclesEnd) {
    dir.write("list", "a.txt\n");
    dir.write("self", "@self x\n");
    dir.write("twice", "@twice @twice\n");
    dir.write("bare", "@bare @bare");
    dir.write("ping", "@pong\n");
    dir.write("pong", "p @ping\n");
    dir.write("tick", "@tock");
    dir.write("tock", "@tick");
    dir.write("outer", "@inner");
    dir.write("inner", "z @list\n");
    const std::vector<std::pair<std::string, Words>> cases = {
        {"@self", {"@self", "x"}},
        {"@twice", {"@twice", "@twice"}},
        {"@bare", {"@bare", "@bare"}},
        {"@ping", {"p", "@ping"}},
        {"@tick", {"@tick"}},
        // Not a cycle: a file read again after it was done with, and a file
        // named by the last word of another.
        {"@list @list", {"a.txt", "a.txt"}},
        {"@outer", {"z", "a.txt"}},
        {"@outer\n\n@outer", {"z", "a.txt", "z", "a.txt"}},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(tokenize(line), words) << line;
}

TEST(Sources, StackReadsTopFirstAndPushBackComesBeforeIt) {
    push_source({.text = "cd"}, SOURCE_TEXT);
    push_source({.text = "ab"}, SOURCE_TEXT);
    std::string read;
    for (int c; (c = next_char()) != -1;) {
        read += static_cast<char>(c);
        if (c == 'b') unget_char('X');
    }
    EXPECT_EQ(read, "abXcd");
    EXPECT_EQ(source_stack, nullptr);
    EXPECT_EQ(next_char(), -1);
    unget_char('y');
    unget_char(-1);
    EXPECT_EQ(next_char(), -1);
}

TEST(Sources, FileSourceIsClosedAtItsEnd) {
    TempDir dir;
    FILE* file = std::fopen(dir.write("f", "\xE5z").c_str(), "r");
    push_source({.text = "!"}, SOURCE_TEXT);
    push_source({.file = file}, SOURCE_FILE);
    EXPECT_EQ(next_char(), 0xE5);
    EXPECT_EQ(next_char(), 'z');
    EXPECT_EQ(next_char(), '!');
    EXPECT_EQ(next_char(), -1);
    EXPECT_EQ(source_stack, nullptr);
}

} // namespace
