// A key waiting on standard input ends the run with status 255, whatever
// standard input is; inputs that cannot hold a key let the run finish.
#include "tests/support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const std::vector<std::string>& WORKED = WORKED_PICTURE;

// A 10 x 10 open square entered at a corner: with -a its search does not end
// within any test's lifetime.
std::vector<std::string> open_square() {
    return open_square_picture(10);
}

struct Child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

// Starts trazor in the directory with the descriptor as its standard input;
// -1 starts it with standard input closed. The settings (NAME=VALUE) are added
// to its environment.
Child start_trazor(const std::vector<std::string>& args, int stdin_fd, const std::string& cwd,
                   const std::vector<std::string>& env = {}) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (stdin_fd < 0)
            close(0);
        else
            dup2(stdin_fd, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        for (const std::string& setting : env) putenv(strdup(setting.c_str()));
        exec_trazor(args);
    }
    close(out[1]);
    close(err[1]);
    return {pid, out[0], err[0]};
}

bool still_running(const Child& child) {
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Reads what the child writes until both pipes close and collects its status;
// a child that has not ended after the deadline is killed and gets status -1.
RunResult finish(Child& child, std::chrono::seconds deadline = std::chrono::seconds(20)) {
    RunResult result;
    auto end = std::chrono::steady_clock::now() + deadline;
    bool killed = false;
    while (child.out >= 0 || child.err >= 0) {
        pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
        if (poll(fds, 2, 100) > 0) {
            for (int k = 0; k < 2; k++) {
                int& fd = k == 0 ? child.out : child.err;
                if (fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buffer[4096];
                ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    close(fd), fd = -1;
                else
                    (k == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
        }
        if (!killed && std::chrono::steady_clock::now() > end) {
            kill(child.pid, SIGKILL);
            killed = true;
        }
    }
    int status = 0;
    waitpid(child.pid, &status, 0);
    result.status = killed ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Reads standard error of the child until it holds the text.
void wait_for_err(Child& child, RunResult& seen, const std::string& text) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.err.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd fd = {child.err, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(child.err, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.err.append(buffer, static_cast<size_t>(n));
    }
    ASSERT_NE(seen.err.find(text), std::string::npos) << "never written";
}

void write_byte(int fd) {
    ASSERT_EQ(write(fd, "k", 1), 1);
}

// What standard input is, how it is made, and whether the worked example then
// runs to its result or ends with 255 before any result.
struct StdinCase {
    const char* name;
    bool holds_key;
    // Returns the descriptor to give the child (-1: closed); keeps in *keep
    // any descriptor that must stay open while the child runs.
    int (*make)(const TempDir& dir, int* keep);
};

int pipe_with(const char* bytes, bool keep_writer, int* keep) {
    int ends[2];
    if (pipe(ends)) return -1;
    if (*bytes) (void)!write(ends[1], bytes, std::strlen(bytes));
    if (keep_writer)
        *keep = ends[1];
    else
        close(ends[1]);
    return ends[0];
}

const StdinCase STDIN_CASES[] = {
    {"pipe holding a byte", true,
     [](const TempDir&, int* keep) { return pipe_with("x", false, keep); }},
    {"pipe holding a byte, writer open", true,
     [](const TempDir&, int* keep) { return pipe_with("x", true, keep); }},
    {"empty pipe, writer closed", false,
     [](const TempDir&, int* keep) { return pipe_with("", false, keep); }},
    {"empty pipe, writer open", false,
     [](const TempDir&, int* keep) { return pipe_with("", true, keep); }},
    {"file holding bytes", true,
     [](const TempDir& dir, int*) { return open(dir.write("in", "y\n").c_str(), O_RDONLY); }},
    {"empty file", false,
     [](const TempDir& dir, int*) { return open(dir.write("in", "").c_str(), O_RDONLY); }},
    {"/dev/null", false, [](const TempDir&, int*) { return open("/dev/null", O_RDONLY); }},
    {"/dev/zero", false, [](const TempDir&, int*) { return open("/dev/zero", O_RDONLY); }},
    {"socket holding a byte", true,
     [](const TempDir&, int* keep) {
         int ends[2];
         if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends)) return -1;
         (void)!write(ends[1], "z", 1);
         *keep = ends[1];
         return ends[0];
     }},
    // Closed: the puzzle file opened later must not take descriptor 0 and
    // pass for waiting input.
    {"closed", false, [](const TempDir&, int*) { return -1; }},
};

TEST(Key, WaitingKeyEndsTheRunByWhatStdinIs) {
    for (const StdinCase& c : STDIN_CASES) {
        TempDir dir;
        dir.write("w", sjis_picture(WORKED));
        int keep = -1;
        int in = c.make(dir, &keep);
        ASSERT_TRUE(in >= 0 || std::strcmp(c.name, "closed") == 0) << c.name;
        Child child = start_trazor({"w"}, in, dir.path());
        if (in >= 0) close(in);
        RunResult r = finish(child);
        if (keep >= 0) close(keep);
        if (c.holds_key) {
            EXPECT_EQ(r.status, 255) << c.name;
            EXPECT_EQ(r.out, "") << c.name;
        } else {
            EXPECT_EQ(r.status, 0) << c.name;
            EXPECT_EQ(r.out, "OK[w]\ndxs\n") << c.name;
        }
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST(Key, WaitingKeyWritesNoVerdictInCheckMode) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    RunResult to_stdout = run_trazor({"-c", "w", "w"}, {.cwd = dir.path(), .input = "x"});
    EXPECT_EQ(to_stdout.status, 255);
    EXPECT_EQ(to_stdout.out, "");
    RunResult to_file = run_trazor({"-cresult", "-a", "w"}, {.cwd = dir.path(), .input = "x"});
    EXPECT_EQ(to_file.status, 255);
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(dir.read("result"), "");
}

// The key counts before the first square is marked: the trace shows the board
// and nothing of the path.
TEST(Key, WaitingKeyEndsTheTraceBeforeTheStartSquare) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    RunResult r = run_trazor({"-d", "w"}, {.cwd = dir.path(), .input = "x"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    const std::string W = "\x81\xA1", F = "\x81\x40";
    EXPECT_EQ(r.err, "\x1b[1;1H" + W + W + W + W + "\n" + W + W + F + W + "\n" + W + F + F + W +
                         "\n" + W + W + W + W + "\n\x1b[2;3H\x81\x9F\x1b[2;3H");
}

// -c -a counts by the sweep over the squares, which takes seconds on a 14 x 14
// square; held to no memory, it leaves the count to the search, which does not
// end on the 10 x 10 one. A key ends either.
TEST(Key, KeyArrivingMidSearchEndsIt) {
    struct Case {
        const char* name;
        int side;
        std::vector<std::string> env;
    };
    const Case cases[] = {{"search", 10, {"TRAZOR_MEMORY=0"}}, {"sweep", 14, {}}};
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("open", sjis_picture(open_square_picture(c.side)));
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        Child child = start_trazor({"-a", "-c", "open"}, ends[0], dir.path(), c.env);
        close(ends[0]);
        usleep(300 * 1000);
        EXPECT_TRUE(still_running(child)) << c.name;
        write_byte(ends[1]);
        RunResult r = finish(child);
        close(ends[1]);
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// A replay polls once a step, after the step's wait: with steps of a second,
// the key must count at the next step, not after many.
TEST(Key, KeyArrivingMidReplayEndsItAtTheNextStep) {
    TempDir dir;
    dir.write("open", sjis_picture(open_square()));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Child child = start_trazor({"-D1000", "open"}, ends[0], dir.path());
    close(ends[0]);
    RunResult seen;
    // The first replay square after the board: line 2, column 5.
    const std::string first_step = "\x1b[2;5H\x81\x9E\x1b[2;5H";
    wait_for_err(child, seen, first_step);
    write_byte(ends[1]);
    RunResult r = finish(child, std::chrono::seconds(15));
    close(ends[1]);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    // At most the square of the step that was under way when the key came.
    EXPECT_LE(r.err.size(), first_step.size());
}

} // namespace
