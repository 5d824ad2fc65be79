// The settings of the environment through both programs: the same values
// refused in the same words, after each program's own name, and nothing
// said of values that read, are empty or absent. trazor names them where it
// counts (-c -a), trazor-pic where a question takes them (hints).
#include "solve/solve.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string MEMORY_REFUSED =
    "\" is no memory size (MiB, or a number with K, M, G or T, such as 512M or 8G); the default, ";
const std::string THREADS_REFUSED = "\" is no number of threads from 1 to 64; the default, ";

TEST(SettingsE2E, BothProgramsReadAndRefuseTheSameSettings) {
    TempDir dir;
    dir.write("a", sjis_picture(open_square_picture(4)));
    const std::string memory = memory_text(default_memory_bound());
    const std::string threads = std::to_string(default_thread_count());
    const struct {
        std::vector<std::string> env;
        std::vector<std::string> said; // each program's lines after its prefix
    } cases[] = {
        {{"TRAZOR_MEMORY=8G", "TRAZOR_THREADS=2"}, {}},
        {{"TRAZOR_MEMORY=", "TRAZOR_THREADS="}, {}},
        {{"TRAZOR_MEMORY=0", "TRAZOR_THREADS=64"}, {}},
        {{"TRAZOR_MEMORY=8GB"}, {"TRAZOR_MEMORY=\"8GB" + MEMORY_REFUSED + memory + ", applies"}},
        {{"TRAZOR_THREADS=0"}, {"TRAZOR_THREADS=\"0" + THREADS_REFUSED + threads + ", applies"}},
        {{"TRAZOR_THREADS=1", "TRAZOR_MEMORY=1.5G"},
         {"TRAZOR_MEMORY=\"1.5G" + MEMORY_REFUSED + memory + ", applies"}},
        {{"TRAZOR_THREADS=65", "TRAZOR_MEMORY=-1"},
         {"TRAZOR_MEMORY=\"-1" + MEMORY_REFUSED + memory + ", applies",
          "TRAZOR_THREADS=\"65" + THREADS_REFUSED + threads + ", applies"}},
    };
    RunResult plain_count = run_trazor({"-c", "-a", "a"}, {.cwd = dir.path(), .input_null = true});
    RunResult plain_hints = run_pic({"hints", "a"}, {.cwd = dir.path(), .input_null = true});
    ASSERT_EQ(plain_count.err, "");
    ASSERT_EQ(plain_hints.err, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env[0]);
        std::string trazor_said, pic_said;
        for (const std::string& line : c.said) {
            trazor_said += "trazor: " + line + "\n";
            pic_said += "trazor-pic: " + line + "\n";
        }
        RunResult count =
            run_trazor({"-c", "-a", "a"}, {.cwd = dir.path(), .input_null = true, .env = c.env});
        EXPECT_EQ(count.status, 0);
        EXPECT_EQ(count.out, "a 52\n");
        EXPECT_EQ(count.err, trazor_said);
        RunResult hints =
            run_pic({"hints", "a"}, {.cwd = dir.path(), .input_null = true, .env = c.env});
        EXPECT_EQ(hints.status, plain_hints.status);
        EXPECT_EQ(hints.out, plain_hints.out);
        EXPECT_EQ(hints.err, pic_said);
    }
}

// trazor-pic reads its settings once: several files, one message.
TEST(SettingsE2E, TrazorPicSaysARefusalOnce) {
    TempDir dir;
    dir.write("a", sjis_picture(open_square_picture(4)));
    dir.write("b", sjis_picture(open_square_picture(4)));
    RunResult hints = run_pic({"hints", "a", "b"},
                              {.cwd = dir.path(), .input_null = true, .env = {"TRAZOR_THREADS=x"}});
    EXPECT_EQ(hints.err, "trazor-pic: TRAZOR_THREADS=\"x" + THREADS_REFUSED +
                             std::to_string(default_thread_count()) + ", applies\n");
}

} // namespace
