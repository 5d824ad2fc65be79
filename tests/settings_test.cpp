// The table of settings read through a fake environment: what reads sets
// its field, what does not is refused with its default, an empty or absent
// value leaves the default silently, and nothing but the table's variables
// is looked up.
#include "solve/solve.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// The unit of a memory value without a letter: "64" must read as 64 * MIB bytes, the same as "64M"
// would.
constexpr uint64_t MIB = 1024 * 1024;

// Stands in for the process environment, so the cases neither depend on the variables of the
// machine running them nor change them. Every name asked for is recorded, whether or not it has a
// value.
struct FakeEnvironment {
    std::map<std::string, std::string> values;
    std::set<std::string> asked;

    // The function returned keeps a pointer to this object, and the text it hands out belongs to
    // the strings in values, so the object must outlive both. An absent name gives nullptr while
    // an empty value gives "", which lets the tests tell the two apart.
    SettingLookup lookup() {
        return [this](const char* name) -> const char* {
            asked.insert(name);
            auto found = values.find(name);
            return found == values.end() ? nullptr : found->second.c_str();
        };
    }
};

TEST(Settings, GoodValuesSetTheirFields) {
    // The edges of what reads: a small letter counts as its capital, "07" is decimal 7, and a
    // memory of 0 is a value of its own rather than a refusal. The 16383 is widened before the
    // shift because an int can't be shifted by 40 bits.
    const struct {
        const char* memory;
        const char* threads;
        uint64_t bound;
        int count;
    } cases[] = {
        {"512M", "1", 512 * MIB, 1}, {"8g", "64", 8192 * MIB, 64},
        {"64", "3", 64 * MIB, 3},    {"0", "07", 0, 7},
        {"2K", "2", 2048, 2},        {"16383T", "10", uint64_t{16383} << 40, 10},
    };
    for (const auto& c : cases) {
        FakeEnvironment environment{{{"TRAZOR_MEMORY", c.memory}, {"TRAZOR_THREADS", c.threads}},
                                    {}};
        SettingsRead read = read_settings(environment.lookup());
        SCOPED_TRACE(std::string(c.memory) + " " + c.threads);
        EXPECT_EQ(read.settings.count.memory_bound, c.bound);
        EXPECT_EQ(read.settings.count.threads, c.count);
        EXPECT_TRUE(read.refusals.empty());
        // Equality of the sets checks both ways: each variable was looked up, and no other name
        // was. Repeated lookups of one name would not show.
        EXPECT_EQ(environment.asked, (std::set<std::string>{"TRAZOR_MEMORY", "TRAZOR_THREADS"}));
    }
}

TEST(Settings, AbsentEmptyOrNoLookupGiveTheDefaults) {
    const Settings defaults = default_settings();
    EXPECT_EQ(defaults.count.memory_bound, default_memory_bound());
    EXPECT_EQ(defaults.count.threads, default_thread_count());
    FakeEnvironment absent, empty{{{"TRAZOR_MEMORY", ""}, {"TRAZOR_THREADS", ""}}, {}};
    for (const SettingsRead& read :
         {read_settings(absent.lookup()), read_settings(empty.lookup()), read_settings(nullptr)}) {
        EXPECT_EQ(read.settings.count.memory_bound, defaults.count.memory_bound);
        EXPECT_EQ(read.settings.count.threads, defaults.count.threads);
        EXPECT_TRUE(read.refusals.empty());
    }
}

TEST(Settings, ValuesThatDoNotReadAreRefusedWithTheirDefault) {
    const std::string memory_default = memory_text(default_memory_bound());
    const std::string threads_default = std::to_string(default_thread_count());
    // Near misses mostly: 0 and 65 lie just outside 1 to 64, and spaces or signs are not skipped.
    // 16777216T is 2^24 times 2^40, so 2^64 bytes, one more than 64 bits hold;
    // 18446744073709551616 is 2^64 already as digits, before any unit is applied.
    const struct {
        const char* variable;
        const char* value;
    } cases[] = {
        {"TRAZOR_MEMORY", "8GB"},    {"TRAZOR_MEMORY", "1.5G"},
        {"TRAZOR_MEMORY", "-1"},     {"TRAZOR_MEMORY", " 8"},
        {"TRAZOR_MEMORY", "8 "},     {"TRAZOR_MEMORY", "G"},
        {"TRAZOR_MEMORY", "16777216T"}, {"TRAZOR_MEMORY", "18446744073709551616"},
        {"TRAZOR_THREADS", "0"},     {"TRAZOR_THREADS", "65"},
        {"TRAZOR_THREADS", "+3"},    {"TRAZOR_THREADS", "2K"},
        {"TRAZOR_THREADS", "four"},
    };
    for (const auto& c : cases) {
        FakeEnvironment environment{{{c.variable, c.value}}, {}};
        SettingsRead read = read_settings(environment.lookup());
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        EXPECT_EQ(read.settings.count.memory_bound, default_memory_bound());
        EXPECT_EQ(read.settings.count.threads, default_thread_count());
        // Exactly one, since the variable the case leaves out is absent and so takes its default
        // silently. It is an ASSERT because the next line indexes the list.
        ASSERT_EQ(read.refusals.size(), 1u);
        const SettingRefusal& refusal = read.refusals[0];
        EXPECT_STREQ(refusal.variable, c.variable);
        EXPECT_EQ(refusal.value, c.value);
        bool memory = std::string(c.variable) == "TRAZOR_MEMORY";
        EXPECT_EQ(refusal.fallback, memory ? memory_default : threads_default);
        EXPECT_EQ(refusal_text(refusal),
                  std::string(c.variable) + "=\"" + c.value + "\" is no " +
                      (memory ? "memory size (MiB, or a number with K, M, G or T, such as 512M "
                                "or 8G)"
                              : "number of threads from 1 to 64") +
                      "; the default, " + refusal.fallback + ", applies");
    }
}

// Both refused, in the table's order; a good one beside a bad one is kept.
TEST(Settings, EachRowIsReadOnItsOwn) {
    // The order written here has no effect, as the map sorts its keys and only answers lookups;
    // the order of the refusals comes from read_settings.
    FakeEnvironment both{{{"TRAZOR_THREADS", "x"}, {"TRAZOR_MEMORY", "y"}}, {}};
    SettingsRead read = read_settings(both.lookup());
    ASSERT_EQ(read.refusals.size(), 2u);
    EXPECT_STREQ(read.refusals[0].variable, "TRAZOR_MEMORY");
    EXPECT_STREQ(read.refusals[1].variable, "TRAZOR_THREADS");
    FakeEnvironment one{{{"TRAZOR_THREADS", "5"}, {"TRAZOR_MEMORY", "y"}}, {}};
    read = read_settings(one.lookup());
    EXPECT_EQ(read.settings.count.threads, 5);
    ASSERT_EQ(read.refusals.size(), 1u);
    EXPECT_STREQ(read.refusals[0].variable, "TRAZOR_MEMORY");
}

// The value in a refusal's words has its control bytes escaped and is cut
// after 64 bytes.
TEST(Settings, TheRefusedValueIsEscapedAndCut) {
    // The value is 74 bytes: 4 of the escape sequence and 70 nines. The cut counts the value's own
    // bytes, not the escaped text, so 4 + 60 nines remain although \x1B prints as four characters.
    SettingRefusal refusal{"TRAZOR_THREADS", "\x1B[2J" + std::string(70, '9'), "number", "4"};
    EXPECT_EQ(refusal_text(refusal), "TRAZOR_THREADS=\"\\x1B[2J" + std::string(60, '9') +
                                         "...\" is no number; the default, 4, applies");
}

// The help names every row with its help text and default, in lines of at
// most 76 bytes.
TEST(Settings, TheHelpListsTheTable) {
    std::string help = settings_help(), words;
    // Each line must end in a newline, the last included, or find gives npos and the test stops.
    // The 76 bytes don't count the newline.
    for (size_t at = 0, end; at < help.size(); at = end + 1) {
        end = help.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at, 76u) << help.substr(at, end - at);
    }
    // Undoes the wrapping so that a help text broken over lines can be found whole: newlines
    // become spaces, runs of them shrink to one and leading ones go, so "A  b\n   c" becomes "A b
    // c". A row's help must therefore hold single spaces only to match.
    for (char c : help)
        if ((c != ' ' && c != '\n') || (!words.empty() && words.back() != ' '))
            words += c == '\n' ? ' ' : c;
    for (size_t k = 0; k < SETTING_COUNT; k++) {
        const SettingRow& row = SETTING_ROWS[k];
        EXPECT_NE(words.find(std::string(row.variable) + " " + row.help), std::string::npos)
            << words;
        EXPECT_NE(words.find(row.default_text), std::string::npos) << row.default_text;
    }
}

} // namespace
