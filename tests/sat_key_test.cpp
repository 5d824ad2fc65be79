// A key that waits while the SAT engine works ends the program with status
// 255, as it does during the search. Its own program: the keyboard poll
// settles what standard input is at its first call, so nothing may poll
// before the test has put a file there.
#include "platform/platform.h"
#include "solver/solver.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Puts a file holding `bytes` on standard input, reads an open room of
// 10 x 10 (the engine needs decisions there, so it looks at its terminator)
// and asks the engine.
int engine_with_input(const TempDir& dir, const std::string& bytes) {
    int input = open(dir.write("input", bytes).c_str(), O_RDONLY);
    dup2(input, 0);
    close(input);
    key_poll_soon();
    if (read_puzzle(dir.write("p", sjis_picture(open_square_picture(10))).c_str())) return -1;
    int verdict = sat_begin(INT64_MAX);
    sat_end();
    return verdict;
}

TEST(EngineKey, AWaitingKeyEndsTheProgram) {
    TempDir dir;
    EXPECT_EXIT(engine_with_input(dir, "x"), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(std::exit(engine_with_input(dir, "")), testing::ExitedWithCode(SAT_PATH), "");
}

} // namespace
