// A key that waits while the SAT engine works stops it: the engine asks its
// stop request, whose poll is the keyboard's, and answers SAT_STOPPED without
// ending the program. Its own program: the keyboard poll settles what standard
// input is at its first call, so nothing may poll before the test has put its
// input there.
#include "platform/platform.h"
#include "puzzle/puzzle.h"
#include "sat/sat.h"
#include "tests/drive.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Puts the bytes on standard input as keys: typed on a pseudo-terminal that
// becomes this process's controlling terminal (only a terminal holds keys),
// and waiting there before the engine starts. Without bytes standard input is
// an empty file.
void put_keys_on_input(const TempDir& dir, const std::string& bytes) {
    if (bytes.empty()) {
        int input = open(dir.write("input", "").c_str(), O_RDONLY);
        dup2(input, 0);
        close(input);
        return;
    }
    // Runs in the child of the death test, which may start a session.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) || unlockpt(master) || setsid() < 0) std::abort();
    int slave = open(ptsname(master), O_RDWR);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) std::abort();
    dup2(slave, 0);
    termios modes;
    tcgetattr(0, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    tcsetattr(0, TCSANOW, &modes);
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    int waiting = 0;
    while (ioctl(0, FIONREAD, &waiting) == 0 && waiting < static_cast<int>(bytes.size()))
        usleep(1000);
}

// Puts the keys on standard input, reads an open room of 10 x 10 (the engine
// needs decisions there, so it looks at its terminator) and asks the engine,
// twice: a stopped engine answers no later question either.
int engine_with_input(const TempDir& dir, const std::string& bytes) {
    put_keys_on_input(dir, bytes);
    key_poll_soon();
    if (load_puzzle(dir.write("p", sjis_picture(open_square_picture(10))))) return -1;
    StopRequest keys;
    keys.poll = key_pending;
    SatEngine* engine = sat_new(loaded, SatOptions{}, &keys);
    int verdict = sat_begin(engine, INT64_MAX);
    int again = sat_resume(engine, INT64_MAX);
    sat_free(engine);
    return verdict == SAT_STOPPED && again != SAT_STOPPED ? -1 : verdict;
}

TEST(EngineKey, AWaitingKeyStopsTheEngine) {
    TempDir dir;
    EXPECT_EXIT(std::exit(engine_with_input(dir, "x")), testing::ExitedWithCode(SAT_STOPPED), "");
    EXPECT_EXIT(std::exit(engine_with_input(dir, "")), testing::ExitedWithCode(SAT_PATH), "");
}

} // namespace
