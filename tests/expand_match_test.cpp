// The wildcard matcher and the Shift-JIS string helpers.
#include "expand/expand.h"
#include "tests/fuzz/reference_match.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    int expected;
};

// Runs every case with the dot rule set as asked, and restores the settings.
void check_matches(const std::vector<MatchCase>& cases, bool dot_rules) {
    uint32_t saved = change_expand_settings(EXP_DOT_RULES, dot_rules ? EXP_DOT_RULES : 0);
    for (const MatchCase& c : cases)
        EXPECT_EQ(match_pattern(c.name, c.pattern), c.expected)
            << "pattern '" << c.pattern << "' name '" << c.name << "' dot rules " << dot_rules;
    set_expand_settings(saved);
}

#ifdef TRAZOR_SANITIZE
constexpr int RANDOM_CASES = 30000;
#else
constexpr int RANDOM_CASES = 300000;
#endif

// Random short names and patterns from the bytes that mean something to the
// matcher, a lead byte and the trail bytes '\\' and '/' among them.
TEST(Match, SameResultsAsThePlainRecursion) {
    const std::string pattern_bytes = "ab.A**?[]^-{},\x81\\/";
    const std::string name_bytes = "abA.-],{\x81\\/";
    std::mt19937 random(20261220);
    auto text = [&](const std::string& bytes, int longest) {
        std::string t(std::uniform_int_distribution<int>(0, longest)(random), ' ');
        for (char& c : t)
            c = bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random)];
        return t;
    };
    // Whole elements too, so that groups whose alternatives differ in length
    // follow stars: the earliest place a group matches may end latest.
    const std::vector<std::string> elements = {"a",      "b",         ".",      "*",     "*",
                                               "*",      "?",         "[ab]",   "[^a]",  "{a,ab}",
                                               "{ab,a}", "{b,abb,a}", "{ab,b}", "\x81\\"};
    auto built = [&]() {
        std::string t;
        for (int n = std::uniform_int_distribution<int>(0, 6)(random); n > 0; n--)
            t += elements[std::uniform_int_distribution<size_t>(0, elements.size() - 1)(random)];
        return t;
    };
    int matched = 0;
    for (int i = 0; i < RANDOM_CASES; i++) {
        bool dots = i % 2;
        uint32_t saved = change_expand_settings(EXP_DOT_RULES, dots ? EXP_DOT_RULES : 0);
        std::string name = i % 4 < 2 ? text(name_bytes, 8) : text("aab.", 6);
        std::string pattern = i % 4 < 2 ? text(pattern_bytes, 10) : built();
        int expected = reference_match(name.c_str(), pattern.c_str(), dots);
        matched += expected;
        ASSERT_EQ(match_pattern(name.c_str(), pattern.c_str()), expected)
            << "pattern '" << pattern << "' name '" << name << "' dot rules " << dots;
        set_expand_settings(saved);
    }
    // Enough of the cases match for the comparison to mean something.
    EXPECT_GT(matched, RANDOM_CASES / 50);
}

// Forty stars against a long name that they nearly match: every way of
// placing the stars fails, and the recursion would try them all.
TEST(Match, ManyStarsAgainstALongNameAnsweredAtOnce) {
    std::string name(255, 'a');
    std::string pattern;
    for (int i = 0; i < 40; i++) pattern += "*a";
    for (bool dots : {false, true}) {
        uint32_t saved = change_expand_settings(EXP_DOT_RULES, dots ? EXP_DOT_RULES : 0);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(match_pattern(name.c_str(), (pattern + "b").c_str()), 0);
        EXPECT_EQ(match_pattern(name.c_str(), (pattern + "*").c_str()), 1);
        EXPECT_EQ(match_pattern((name + "b").c_str(), (pattern + "*b").c_str()), 1);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // A generous bound: the three calls take microseconds.
        EXPECT_LT(took.count(), 0.05) << "dot rules " << dots;
        set_expand_settings(saved);
    }
}

TEST(Match, ElementsWithoutDotRule) {
    check_matches(
        {
            // Literals, with A-Z folded; both must end together.
            {"read*", "README", 1},
            {"ab", "a", 0},
            {"a", "ab", 0},
            {"", "", 1},
            {"", "a", 0},
            {"ABC", "abc", 1},
            // '?' and '*'.
            {"*", "", 1},
            {"?", "", 0},
            {"a*b*c", "axxbyyc", 1},
            {"a*b*c", "axxbyy", 0},
            {"*.txt", "p1.txt", 1},
            // Classes.
            {"[a]", "", 0},
            {"[]a]", "]", 1},
            {"[^]]", "x", 1},
            {"[^]]", "]", 0},
            {"[a-]", "-", 1},
            {"[-a]", "-", 1},
            {"[^a]", "b", 1},
            {"[^a]", "A", 0},
            {"[A-Z]", "q", 1},
            {"[a-z]", "Q", 1},
            {"[A-z]", "_", 0},
            {"[Z-a]", "a", 0},
            {"[Z-a]", "z", 0},
            {"[ab", "a", 0},
            {"[a-", "a", 0},
            {"x[0-9]y", "x5y", 1},
            {"x[0-9]y", "xay", 0},
            // Groups: the longest alternative, never a shorter one later.
            {"{a,ab}c", "abc", 1},
            {"{a,ab}c", "ac", 1},
            {"{ab,a}b", "ab", 0},
            {"{ab,a}b", "abb", 1},
            {"a{b,c}", "a", 0},
            {"{*,?}", "*", 1},
            {"{*,?}", "x", 0},
            {"{a,b", "a", 0},
            {"{A,B}.c", "b.c", 1},
            {"{,a}", ",a", 1},
            {"{,a}", "a", 0},
            {"{a,}", "a", 1},
            {"{a,,b}", ",b", 1},
            {"{a,,b}", "b", 0},
            {"{}", "}", 0},
            // The dot is an ordinary character.
            {"*", "a.b", 1},
            {"*.*", "abc", 0},
            {"a?b", "a.b", 1},
            {"a[.]b", "a.b", 1},
        },
        false);
}

TEST(Match, DoubleByteCharactersAreOneUnit) {
    check_matches(
        {
            {"?", "\x95\x5C", 1},
            {"??", "\x95\x5C", 0},
            // The second byte 0x5C is no backslash, so '*' cannot end before it.
            {"*\\", "\x95\x5C", 0},
            {"*\\", "x\\", 1},
            // A second byte of '[' or '{' is no wildcard.
            {"\x83\x5B", "\x83\x5B", 1},
            {"\x83\x7B", "\x83\x7B", 1},
            // Neither double-byte letters nor a second byte in A-Z fold.
            {"\x82\x60", "\x82\x81", 0},
            {"\x83\x41", "\x83\x61", 0},
            {"\xB1", "\xB1", 1},
            // Every double-byte character lies above every single byte.
            {"[a-\x82\xA0]", "\x81\x40", 1},
            {"[a-\x82\xA0]", "Z", 1},
            {"[a-\x82\xA0]", "_", 0},
            {"[\x81\x40-\x81\x50]", "\x81\x45", 1},
            {"[\x81\x40-\x81\x50]", "\x81\x51", 0},
            {"{\x81\x40,x}y", "\x81\x40y", 1},
            // A lead byte before the end is a unit of its own.
            {"?", "\x95", 1},
        },
        false);
}

TEST(Match, DotRule) {
    check_matches(
        {
            {"*", "a.b", 0},
            {"*", ".profile", 0},
            {".*", ".profile", 1},
            {"*.*", "abc", 1},
            {"*.*", "a.c", 1},
            {"*.*", "a.b.c", 0},
            {"abc.", "abc", 1},
            {"abc.", "abc.", 1},
            {"abc.", "abcd", 0},
            {"a?b", "a.b", 0},
            {"a[.]b", "a.b", 0},
            {"a[^x]b", "a.b", 0},
            {"{a.b,a}", "a.b", 0},
            {"{a.b,a}", "a", 0},
            {"{a,b}.c", "b.c", 1},
        },
        true);
}

TEST(Match, LowerCasesSingleByteLettersOnly) {
    char text[] = "ABC\x82\x60Z\x83\x41\xB1[]";
    EXPECT_EQ(sjis_lower(text), text);
    EXPECT_EQ(std::string(text), "abc\x82\x60z\x83\x41\xB1[]");
}

TEST(Match, LastOccurrenceSkipsSecondBytes) {
    const char* text = "a\\b\\c";
    EXPECT_EQ(sjis_strrchr(text, '\\'), text + 3);
    // Only the low eight bits of the byte count.
    EXPECT_EQ(sjis_strrchr(text, 0x100 | '\\'), text + 3);
    EXPECT_EQ(sjis_strrchr(text, 'x'), nullptr);
    const char* wide = "\x95\x5C";
    EXPECT_EQ(sjis_strrchr(wide, '\\'), nullptr);
    const char* mixed = "\x95\x5Cx\\\x95\x5C";
    EXPECT_EQ(sjis_strrchr(mixed, '\\'), mixed + 3);
    const char* lead = "ab\x81";
    EXPECT_EQ(sjis_strrchr(lead, 0x81), lead + 2);
}

TEST(Match, LastSeparator) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"a:x\\y/z", 5},
        {"a:xyz", 1},
        {"x/a:b", 1},
        {"a/b\\c", 3},
        {"abc", -1},
        {"\x95\x5C", -1},
        {"", -1},
        // '/' is no second byte: a lead byte before it stands alone (UTF-8
        // names such as these end in one), while '\\' after one is its second.
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/x", 9},
        {"\xC3\x9C/", 2},
        {"a/\xC3\x9C\\", 1},
    };
    for (const auto& [path, index] : cases) {
        const char* found = last_separator(path);
        EXPECT_EQ(found ? found - path : -1, index) << path;
    }
}

} // namespace
