// Bytes waiting on standard input are no key unless standard input is a
// terminal (the terminal itself is tried in terminal_test.cpp): a pipe, a
// file, a socket or a closed standard input lets the run finish, and the
// bytes stay there for whatever reads next.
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

void write_byte(int fd) {
    ASSERT_EQ(write(fd, "k", 1), 1);
}

// What standard input is and how it is made.
struct StdinCase {
    const char* name;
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
    {"pipe holding a byte", [](const TempDir&, int* keep) { return pipe_with("x", false, keep); }},
    {"pipe holding a byte, writer open",
     [](const TempDir&, int* keep) { return pipe_with("x", true, keep); }},
    {"empty pipe, writer open",
     [](const TempDir&, int* keep) { return pipe_with("", true, keep); }},
    {"file holding bytes",
     [](const TempDir& dir, int*) { return open(dir.write("in", "y\n").c_str(), O_RDONLY); }},
    {"/dev/null", [](const TempDir&, int*) { return open("/dev/null", O_RDONLY); }},
    {"/dev/zero", [](const TempDir&, int*) { return open("/dev/zero", O_RDONLY); }},
    {"socket holding a byte",
     [](const TempDir&, int* keep) {
         int ends[2];
         if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends)) return -1;
         (void)!write(ends[1], "z", 1);
         *keep = ends[1];
         return ends[0];
     }},
    // Closed: the puzzle file opened later must not take descriptor 0.
    {"closed", [](const TempDir&, int*) { return -1; }},
};

TEST(Key, NoKeyWaitsOnAnythingButATerminal) {
    for (const StdinCase& c : STDIN_CASES) {
        TempDir dir;
        dir.write("w", sjis_picture(WORKED));
        int keep = -1;
        int in = c.make(dir, &keep);
        ASSERT_TRUE(in >= 0 || std::strcmp(c.name, "closed") == 0) << c.name;
        Child child = start_trazor({"-D0", "w"}, in, dir.path());
        if (in >= 0) close(in);
        RunResult r = finish(child);
        if (keep >= 0) close(keep);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, "OK[w]\ndxs\n") << c.name;
    }
}

// `while read f; do trazor -c "$f"; done < list`: every name of the list is
// checked, and the program reads nothing of it.
TEST(Key, ListOnStandardInputIsLeftForTheLoop) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    int list = open(dir.write("list", "w\nw\n").c_str(), O_RDONLY);
    ASSERT_GE(list, 0);
    for (int i = 0; i < 2; i++) {
        Child child = start_trazor({"-c", "w"}, list, dir.path());
        RunResult r = finish(child);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "w OK\n");
        EXPECT_EQ(lseek(list, 0, SEEK_CUR), 0);
    }
    close(list);
    RunResult piped = run_trazor({"-cresult", "-a", "w"}, {.cwd = dir.path(), .input = "x"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(dir.read("result"), "w 2\n");
}

// Bytes that arrive on a pipe during a replay, which polls at every step, do
// not end it, and stay unread.
TEST(Key, BytesArrivingMidReplayAreNoKey) {
    TempDir dir;
    dir.write("open", sjis_picture(open_square()));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // 99 steps of a tenth of a second.
    Child child = start_trazor({"-D100", "open"}, ends[0], dir.path());
    usleep(200 * 1000);
    write_byte(ends[1]);
    usleep(400 * 1000);
    EXPECT_TRUE(still_running(child));
    kill(child.pid, SIGTERM);
    RunResult r = finish(child);
    close(ends[1]);
    EXPECT_EQ(r.status, 128 + SIGTERM);
    char byte = 0;
    EXPECT_EQ(read(ends[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'k');
    close(ends[0]);
}

} // namespace
