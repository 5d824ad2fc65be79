// The program as one process among others: results into files, a disk that
// fills, a closed descriptor, a log shared with standard error, a check file
// shared with other runs, signals, and the time a replay takes.
#include "tests/support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::vector<std::string>& WORKED = WORKED_PICTURE;
const std::vector<std::string> UNSOLVABLE = {"#####", "#.S.#", "#####"};

// Where the child's standard output goes.
struct Output {
    const char* path = nullptr; // opened for writing; null: closed
    bool with_errors = false;   // into standard error's file instead of path
    long file_size_limit = 0;   // RLIMIT_FSIZE in bytes (SIGXFSZ ignored), 0 for none
};

struct Child {
    pid_t pid = -1;
    std::string err_path;
    // Read before the fork: the child may run for a while before the parent
    // is given the processor back, and its time counts from here.
    std::chrono::steady_clock::time_point started;
};

// Starts trazor in the directory with standard input on /dev/null, standard
// output as asked and standard error into the file "err" of the directory.
Child start(const std::vector<std::string>& args, const TempDir& dir, const Output& output) {
    Child child;
    child.err_path = dir.path() + "/err";
    child.started = std::chrono::steady_clock::now();
    child.pid = fork();
    if (child.pid < 0) throw std::runtime_error("fork failed");
    if (child.pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int err = open(child.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(err, 2);
        if (output.with_errors) {
            dup2(err, 1);
        } else if (!output.path) {
            close(1);
        } else {
            int out = open(output.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
        }
        if (output.file_size_limit) {
            signal(SIGXFSZ, SIG_IGN);
            limit_resource(RLIMIT_FSIZE, output.file_size_limit);
        }
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        exec_trazor(args);
    }
    return child;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Write calls a process has made, while it can still be looked at; -1 when
// the system does not tell.
long write_calls(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long value = -1;
    while (io >> key >> value)
        if (key == "syscw:") return value;
    return -1;
}

struct Ended {
    int status = -1;   // exit status, 128 + signal, or -1 after the deadline
    long writes = -1;  // write calls, as write_calls
    double cpu_ms = 0; // processor time, user and system
    double wall_ms = 0;
};

// Waits for the child to end (after 20 s it is killed), then reaps it.
Ended wait_for(const Child& child) {
    Ended ended;
    auto begin = child.started;
    bool killed = false;
    for (;;) {
        siginfo_t info = {};
        waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (info.si_pid != 0) break;
        if (!killed && std::chrono::steady_clock::now() - begin > 20s) {
            kill(child.pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(1ms);
    }
    ended.wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    ended.writes = write_calls(child.pid);
    int status = 0;
    rusage usage = {};
    wait4(child.pid, &status, 0, &usage);
    ended.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    if (!killed) ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ended;
}

struct RunOutcome {
    int status;
    std::string err;
};

RunOutcome run(const std::vector<std::string>& args, const TempDir& dir, const Output& output) {
    Child child = start(args, dir, output);
    int status = wait_for(child).status;
    return {status, read_file(child.err_path)};
}

struct WriteErrorCase {
    const char* what;
    std::vector<std::string> args;
    const char* out; // null: closed
    std::string message;
};

// A failed write is reported with the output's name and the system's reason,
// and ends the run with status 2: the later files are not handled.
TEST(Output, FailedWritesAreReported) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    const std::string full = ": No space left on device\n";
    const WriteErrorCase cases[] = {
        {"full disk",
         {"w", "missing"},
         "/dev/full",
         "trazor: write error on standard output" + full},
        {"closed standard output",
         {"w", "missing"},
         nullptr,
         "trazor: write error on standard output: Bad file descriptor\n"},
        {"verdict on a full disk",
         {"-c", "w", "missing"},
         "/dev/full",
         "trazor: write error on standard output" + full},
        // 22144 solutions fill the buffer many times over during the search.
        {"many solutions",
         {"-a", examples_dir() + "/open6.txt", "missing"},
         "/dev/full",
         "trazor: write error on standard output" + full},
        {"full check file",
         {"-c/dev/full", "w", "missing"},
         "/dev/null",
         "trazor: write error on /dev/full" + full},
        // 180 million solutions: the run ends at the first write that fails,
        // not after a search of hours (the runner gives up after 20 s).
        {"endless listing",
         {"-a", "open8", "missing"},
         "/dev/full",
         "trazor: write error on standard output" + full},
    };
    dir.write("open8", sjis_picture(open_square_picture(8)));
    for (const WriteErrorCase& c : cases) {
        RunOutcome r = run(c.args, dir, {.path = c.out});
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.err, c.message) << c.what;
    }
    // A file that may grow no further: the write fails as on a full disk.
    std::string out_path = dir.path() + "/out";
    Output limited{.path = out_path.c_str(), .file_size_limit = 100000};
    RunOutcome r = run({"-a", "open8", "missing"}, dir, limited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trazor: write error on standard output: File too large\n");
}

// `trazor ... >log 2>&1`: the results of each file come before a message that
// follows them, and the drawing keeps its place among the results.
TEST(Output, SharedLogKeepsTheOrderOfEvents) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    dir.write("u", sjis_picture(UNSOLVABLE));
    RunOutcome plain = run({"w", "u", "missing"}, dir, {.with_errors = true});
    EXPECT_EQ(plain.status, 2);
    EXPECT_EQ(plain.err, "OK[w]\ndxs\nfailed\ncan't open missing\n");
    RunOutcome check = run({"-c", "w", "missing"}, dir, {.with_errors = true});
    EXPECT_EQ(check.err, "w OK\ncan't open missing\n");
    // The replays of -D0 -a, each followed by its result line.
    RunOutcome replays = run({"-D0", "-a", "w"}, dir, {.with_errors = true});
    EXPECT_EQ(replays.status, 0);
    const std::string below = "\x1b[4;1H\n";
    size_t first = replays.err.find("OK(1)[w]\ndxs\n");
    size_t second = replays.err.find("OK(2)[w]\nxde\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(replays.err.compare(first - below.size(), below.size(), below), 0);
    EXPECT_EQ(replays.err.compare(second - below.size(), below.size(), below), 0);
    EXPECT_EQ(replays.err.substr(second + 13), "");
}

// Each file's results are in the file as soon as they are decided: a SIGTERM
// while a later file is still to come keeps those already written. The later
// file is a FIFO that nobody writes, so the run waits in its open.
TEST(Output, ResultsSurviveASignal) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
    const std::string out = dir.path() + "/out";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-c", "-a", "w", "w", "fifo"}, "w 2\nw 2\n"},
        {{"-c", "w", "fifo"}, "w OK\n"},
        {{"-a", "w", "fifo"}, "OK(1)[w]\ndxs\nOK(2)[w]\nxde\n"},
    };
    for (const auto& [args, written] : cases) {
        Child child = start(args, dir, {.path = out.c_str()});
        auto end = std::chrono::steady_clock::now() + 20s;
        while (read_file(out) != written && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(read_file(out), written) << args[1];
        kill(child.pid, SIGTERM);
        EXPECT_EQ(wait_for(child).status, 128 + SIGTERM) << args[1];
        EXPECT_EQ(read_file(out), written) << args[1];
    }
}

// A signal in the middle of a long listing leaves whole lines in the file:
// numbered OK lines in order, each followed by a path of one letter a step
// (but maybe the last).
TEST(Output, ASignalLeavesWholeLines) {
    TempDir dir;
    dir.write("open8", sjis_picture(open_square_picture(8))); // 180 million paths
    const std::string out = dir.path() + "/out";
    for (auto wait : {150ms, 400ms}) {
        Child child = start({"-a", "open8"}, dir, {.path = out.c_str()});
        std::this_thread::sleep_for(wait);
        kill(child.pid, SIGTERM);
        EXPECT_EQ(wait_for(child).status, 128 + SIGTERM);
        std::string written = read_file(out);
        ASSERT_GT(written.size(), 100000u) << "the run wrote for a while";
        EXPECT_EQ(written.back(), '\n') << written.substr(written.size() - 100);
        std::istringstream lines(written);
        std::string line;
        for (long n = 1; std::getline(lines, line); n++) {
            ASSERT_EQ(line, "OK(" + std::to_string(n) + ")[open8]");
            // The last OK line may have ended the file before its path.
            if (!std::getline(lines, line)) break;
            ASSERT_EQ(line.size(), 63u) << n << ": " << line;
            ASSERT_EQ(line.find_first_not_of("dexs"), std::string::npos) << line;
        }
    }
}

// A verdict line longer than any stream buffer goes to the check file in one
// write, as a short one does, so that it cannot interleave with another run's
// line. (The sanitizers make writes of their own; the two runs share those.)
TEST(Output, LongCheckLineInOneWrite) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    std::string name;
    while (name.size() < 6000) name += "./";
    name += "w";
    Ended short_line = wait_for(start({"-cshort", "w"}, dir, {.path = "/dev/null"}));
    Ended long_line = wait_for(start({"-clong", name}, dir, {.path = "/dev/null"}));
    ASSERT_EQ(short_line.status, 0);
    ASSERT_EQ(long_line.status, 0);
    EXPECT_EQ(dir.read("short"), "w OK\n");
    EXPECT_EQ(dir.read("long"), name + " OK\n");
    if (long_line.writes < 0) GTEST_SKIP() << "no write count in /proc";
    EXPECT_EQ(long_line.writes, short_line.writes);
}

struct DelayCase {
    const char* weight;
    double step_ms; // what one step of the replay lasts
};

// A replay step sleeps for its weight in thousandths of a second, without a
// calibration and without keeping the processor busy. The weight is the low
// 16 bits of a 32-bit conversion; a negative one waits nothing.
TEST(Delay, StepsSleepForTheirWeight) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    const DelayCase cases[] = {
        {"-D300", 300}, {"-D18446744073709551916", 300}, // 2^64 + 300
        {"-D0", 0},     {"-D-5", 0},
        {"-D40000", 0}, // -25536 in 16 bits
    };
    for (const DelayCase& c : cases) {
        // Three moves of the worked example: three steps.
        Ended ended = wait_for(start({c.weight, "w"}, dir, {.path = "/dev/null"}));
        EXPECT_EQ(ended.status, 0) << c.weight;
        EXPECT_GE(ended.wall_ms, 3 * c.step_ms) << c.weight;
        EXPECT_LT(ended.cpu_ms, 500) << c.weight;
    }
}

} // namespace
