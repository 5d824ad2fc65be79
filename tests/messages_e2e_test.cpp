// trazor's own messages on standard error name what the user set or gave: a
// setting's value and a file's name. Their control bytes are written as \xNN,
// so that no byte of them acts on the terminal, and a setting's value is cut
// after 64 bytes.
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The message about a setting that does not read, up to the value's end.
std::string named(const std::string& setting, const std::string& shown) {
    return "trazor: " + setting + "=\"" + shown + "\" is no ";
}

TEST(Messages, SettingsAreEscapedAndCut) {
    TempDir dir;
    dir.write("a", sjis_picture(open_square_picture(4)));
    const std::string long_value(100000, '7');
    // 63 bytes and a two-byte character across the cut: it is not split.
    const std::string across = std::string(63, '1') + "\xC3\xA9" + "G";
    const struct {
        std::string setting, value, shown;
    } cases[] = {
        {"TRAZOR_THREADS", "\x1B[31m2\x07", "\\x1B[31m2\\x07"},
        {"TRAZOR_MEMORY", "8G\x1B]0;title\x07", "8G\\x1B]0;title\\x07"},
        {"TRAZOR_MEMORY", "\x7F\t1", "\\x7F\\x091"},
        {"TRAZOR_MEMORY", long_value, std::string(64, '7') + "..."},
        {"TRAZOR_THREADS", long_value, std::string(64, '7') + "..."},
        {"TRAZOR_MEMORY", across, std::string(63, '1') + "..."},
        // Exactly 64 bytes are shown whole.
        {"TRAZOR_THREADS", std::string(64, 'x'), std::string(64, 'x')},
    };
    for (const auto& c : cases) {
        RunResult r =
            run_trazor({"-c", "-a", "a"},
                       {.cwd = dir.path(), .input_null = true, .env = {c.setting + "=" + c.value}});
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "a 52\n");
        std::string message = named(c.setting, c.shown);
        EXPECT_EQ(r.err.substr(0, message.size()), message) << r.err.substr(0, 200);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        EXPECT_LT(r.err.size(), 400u);
    }
}

// The file a count gives up on is named with its control bytes escaped; the
// verdict line on standard output keeps the name as it is.
TEST(Messages, TheFileASweepGivesUpOnIsEscaped) {
    TempDir dir;
    const std::string name = "p\x1B"
                             "c\x07.txt";
    dir.write(name, sjis_picture(open_square_picture(5)));
    RunResult r = run_trazor({"-c", "-a", name},
                             {.cwd = dir.path(), .input_null = true, .env = {"TRAZOR_MEMORY=1K"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, name + " 824\n");
    EXPECT_EQ(r.err, "trazor: p\\x1Bc\\x07.txt: counting without walking needs more than its "
                     "memory bound, 1K (TRAZOR_MEMORY=2K raises it); counting by walking every "
                     "path instead, which may not end\n");
}

} // namespace
