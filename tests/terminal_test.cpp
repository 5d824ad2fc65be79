// The program on a terminal: keys without Enter, the terminal's modes given
// back on every way out and across job control, and the glyphs in UTF-8.
// The terminal is a pseudo-terminal whose slave side the program gets as its
// controlling terminal and as standard input, output and error.
#include "platform/platform.h"
#include "tests/support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <regex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::vector<std::string>& WORKED = WORKED_PICTURE;

// A 10 x 10 open square entered at a corner: with -a its search does not end
// within any test's lifetime.
std::vector<std::string> open_square() {
    return open_square_picture(10);
}

// The runs here search it with -a -c, where the sweep over the squares would
// count its paths at once; held to no memory, the sweep leaves them to the
// search. Every trazor started here inherits the setting.
const bool SEARCH_COUNTS = setenv("TRAZOR_MEMORY", "0", 1) == 0;

struct Pty {
    int master = -1;
    int slave = -1;
};

Pty open_pty() {
    Pty pty;
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (pty.master < 0 || grantpt(pty.master) || unlockpt(pty.master) ||
        ptsname_r(pty.master, name, sizeof name))
        throw std::runtime_error("no pseudo-terminal");
    pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slave < 0) throw std::runtime_error("no pseudo-terminal slave");
    fcntl(pty.master, F_SETFL, O_NONBLOCK);
    return pty;
}

void close_pty(Pty& pty) {
    close(pty.master);
    close(pty.slave);
}

termios modes_of(const Pty& pty) {
    termios modes;
    if (tcgetattr(pty.slave, &modes)) throw std::runtime_error("tcgetattr failed");
    return modes;
}

void expect_same_modes(const termios& before, const termios& after, const std::string& where) {
    EXPECT_EQ(after.c_iflag, before.c_iflag) << where;
    EXPECT_EQ(after.c_oflag, before.c_oflag) << where;
    EXPECT_EQ(after.c_cflag, before.c_cflag) << where;
    EXPECT_EQ(after.c_lflag, before.c_lflag) << where;
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0) << where;
}

// The bytes that wait to be read on the terminal, the unfinished line included.
int waiting_input(const Pty& pty) {
    termios modes = modes_of(pty);
    termios raw = modes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    tcsetattr(pty.slave, TCSANOW, &raw);
    int waiting = -1;
    ioctl(pty.slave, FIONREAD, &waiting);
    tcsetattr(pty.slave, TCSANOW, &modes);
    return waiting;
}

// Becomes a session leader with the slave as controlling terminal and as
// standard input, output and error.
void take_pty(const Pty& pty) {
    setsid();
    ioctl(pty.slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; fd++) dup2(pty.slave, fd);
}

[[noreturn]] void exec_in(const std::vector<std::string>& args, const std::string& cwd,
                          const std::vector<std::string>& env) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const char* name : {"TRAZOR_CONSOLE", "LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
    for (const std::string& setting : env) putenv(strdup(setting.c_str()));
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    exec_trazor(args);
}

// Starts the program on the terminal; with stdin_null its standard input is
// /dev/null instead.
pid_t start_in_pty(const Pty& pty, const std::vector<std::string>& args, const std::string& cwd,
                   const std::vector<std::string>& env = {}, bool stdin_null = false) {
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        take_pty(pty);
        if (stdin_null) dup2(open("/dev/null", O_RDONLY), 0);
        exec_in(args, cwd, env);
    }
    return pid;
}

// Starts trazor-pic on the terminal, as start_in_pty starts trazor.
pid_t start_pic_in_pty(const Pty& pty, const std::vector<std::string>& args,
                       const std::string& cwd) {
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        take_pty(pty);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        exec_pic(args);
    }
    return pid;
}

void drain(const Pty& pty, std::string& seen) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pty.master, buffer, sizeof buffer)) > 0)
        seen.append(buffer, static_cast<size_t>(n));
}

// Waits until the program has put the terminal in its mode; false if it never does.
bool wait_for_run_mode(const Pty& pty, std::string& seen) {
    // Generous: a sanitized build on a loaded machine is slow.
    auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        drain(pty, seen);
        if (!(modes_of(pty).c_lflag & ICANON)) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The wait status of the program, or -1 when it has not ended in time (it is
// killed then).
int wait_for_end(pid_t pid, const Pty& pty, std::string& seen) {
    // Generous: a sanitized build on a loaded machine is slow.
    auto end = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        drain(pty, seen);
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    drain(pty, seen);
    return status;
}

// A way out of a long search: what is done to the running program and how it
// ends.
struct EndCase {
    const char* name;
    const char* typed; // bytes typed on the terminal, or null
    int signal_sent;   // a signal sent to the program, or 0
    int exit_status;   // -1 when it ends by a signal
    int end_signal;
};

const EndCase END_CASES[] = {
    {"a key", "k", 0, 255, 0},
    {"Ctrl-C", "\x03", 0, -1, SIGINT},
    {"Ctrl-\\", "\x1c", 0, -1, SIGQUIT},
    {"SIGTERM", nullptr, SIGTERM, -1, SIGTERM},
    {"SIGHUP", nullptr, SIGHUP, -1, SIGHUP},
};

// Runs that do not end by themselves on the open square: a plain search, the
// trace of -d and the replay of -D of every path found.
const std::vector<std::string> LONG_RUNS[] = {
    {"-a", "-c", "open"}, {"-d", "-a", "open"}, {"-D", "-a", "open"}};

TEST(Terminal, ModesComeBackOnEveryWayOutOfASearch) {
    for (const std::vector<std::string>& args : LONG_RUNS) {
        for (const EndCase& c : END_CASES) {
            const std::string where = args[0] + " " + c.name;
            TempDir dir;
            dir.write("open", sjis_picture(open_square()));
            Pty pty = open_pty();
            termios before = modes_of(pty);
            pid_t pid = start_in_pty(pty, args, dir.path());
            std::string seen;
            ASSERT_TRUE(wait_for_run_mode(pty, seen)) << where;
            termios run = modes_of(pty);
            EXPECT_FALSE(run.c_lflag & ECHO) << where;
            EXPECT_TRUE(run.c_lflag & ISIG) << where;
            std::this_thread::sleep_for(100ms);
            if (c.typed) {
                ssize_t length = static_cast<ssize_t>(std::strlen(c.typed));
                ASSERT_EQ(write(pty.master, c.typed, std::strlen(c.typed)), length);
            }
            if (c.signal_sent) kill(pid, c.signal_sent);
            int status = wait_for_end(pid, pty, seen);
            if (c.exit_status >= 0) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_status) << where;
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.end_signal) << where;
            }
            expect_same_modes(before, modes_of(pty), where);
            // The key that ended the run does not reach whatever reads next.
            if (c.exit_status == 255) {
                EXPECT_EQ(waiting_input(pty), 0) << where;
            }
            // A plain check writes nothing before its verdict; -d and -D draw.
            EXPECT_EQ(seen.empty(), args[0] == "-a") << where;
            close_pty(pty);
        }
    }
}

// The files a folder holds.
size_t files_in(const std::string& folder) {
    std::error_code error;
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        count++;
    return count;
}

// Waits until the folder holds at least `files` files or the program ends;
// false when it ends first or the wait is longer than a slow machine needs.
bool wait_for_files(pid_t pid, const Pty& pty, std::string& seen, const std::string& folder,
                    size_t files) {
    auto end = std::chrono::steady_clock::now() + 60s;
    while (files_in(folder) < files) {
        drain(pty, seen);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != 0 || std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// trazor-pic listens to no key: keys typed before it starts neither end nor
// change its questions, and stay on the terminal for whatever reads next.
TEST(Terminal, TrazorPicLeavesKeysTypedBeforeItStarts) {
    TempDir dir;
    std::string large = examples_dir() + "/large.txt";
    RunResult generated = run_pic({"generate", "20", "20", "--seed", "1", "-o", "-"});
    ASSERT_EQ(generated.status, 0);
    const struct {
        std::vector<std::string> args;
        int exit_status;
        std::string said;
    } cases[] = {
        {{"generate", "20", "20", "--seed", "1", "-o", "g"}, 0, ""},
        {{"unique", large}, 3, large + ": at least two paths\r\n"},
        {{"hints", large}, 3, large + ": 40 of 599 steps are forced\r\n"},
    };
    for (const auto& c : cases) {
        const std::string where = c.args[0] + " " + c.args[1];
        Pty pty = open_pty();
        termios before = modes_of(pty);
        ASSERT_EQ(write(pty.master, "kk", 2), 2);
        pid_t pid = start_pic_in_pty(pty, c.args, dir.path());
        std::string seen;
        int status = wait_for_end(pid, pty, seen);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_status)
            << where << " " << status << "\n"
            << seen;
        EXPECT_EQ(waiting_input(pty), 2) << where;
        expect_same_modes(before, modes_of(pty), where);
        EXPECT_NE(seen.find(c.said), std::string::npos) << where << "\n" << seen;
        close_pty(pty);
    }
    EXPECT_EQ(dir.read("g"), generated.out);
}

// A key typed while trazor-pic works is not read either: a run of generate
// that lasts until it is stopped has written puzzles before the key comes and
// goes on writing them after it, and what stops it in the end is a signal
// (SIGTERM from outside, or Ctrl-C on the terminal, which ends it as it ends
// any program).
TEST(Terminal, TrazorPicHearsNoKeysWhileItWorks) {
    const struct {
        const char* name;
        const char* typed_last; // Ctrl-C, or null: SIGTERM is sent
        int end_signal;
    } cases[] = {{"SIGTERM", nullptr, SIGTERM}, {"Ctrl-C", "\x03", SIGINT}};
    for (const auto& c : cases) {
        TempDir dir;
        std::string folder = dir.path() + "/run";
        std::filesystem::create_directory(folder);
        Pty pty = open_pty();
        termios before = modes_of(pty);
        ASSERT_EQ(write(pty.master, "k", 1), 1);
        pid_t pid = start_pic_in_pty(
            pty, {"generate", "12", "12", "--count", "10000", "-o", folder + "/"}, dir.path());
        std::string seen;
        ASSERT_TRUE(wait_for_files(pid, pty, seen, folder, 1)) << c.name << "\n" << seen;
        ASSERT_EQ(write(pty.master, "k", 1), 1);
        size_t written = files_in(folder);
        EXPECT_TRUE(wait_for_files(pid, pty, seen, folder, written + 2))
            << c.name << ": the key ended the run\n"
            << seen;
        EXPECT_EQ(waiting_input(pty), 2) << c.name;
        if (c.typed_last)
            ASSERT_EQ(write(pty.master, c.typed_last, 1), 1);
        else
            kill(pid, SIGTERM);
        int status = wait_for_end(pid, pty, seen);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.end_signal)
            << c.name << " " << status;
        expect_same_modes(before, modes_of(pty), c.name);
        close_pty(pty);
    }
}

// generate without -o on a terminal writes no Shift-JIS there: it shows the
// puzzle's picture in text, the one text writes of the file, with status 0.
TEST(Terminal, GenerateShowsItsPictureOnTheTerminal) {
    TempDir dir;
    ASSERT_EQ(run_pic({"generate", "10", "10", "-o", "p"}, {.cwd = dir.path()}).status, 0);
    std::string picture = run_pic({"text", "p"}, {.cwd = dir.path()}).out, shown;
    for (char c : picture) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"generate", "10", "10"}, {"generate", "10", "10", "-o", "-"}}) {
        Pty pty = open_pty();
        pid_t pid = start_pic_in_pty(pty, args, dir.path());
        std::string seen;
        int status = wait_for_end(pid, pty, seen);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args.size() << seen;
        EXPECT_EQ(seen, shown);
        close_pty(pty);
    }
}

// -c -a on a 16 x 16 square counts by the sweep over the squares, for
// seconds, on every thread; a key typed meanwhile ends it as it ends the
// search.
TEST(Terminal, KeyEndsTheSweep) {
    TempDir dir;
    dir.write("open", sjis_picture(open_square_picture(16)));
    Pty pty = open_pty();
    termios before = modes_of(pty);
    // An empty setting leaves the sweep its own memory bound.
    pid_t pid = start_in_pty(pty, {"-a", "-c", "open"}, dir.path(), {"TRAZOR_MEMORY="});
    std::string seen;
    ASSERT_TRUE(wait_for_run_mode(pty, seen));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "still counting";
    ASSERT_EQ(write(pty.master, "k", 1), 1);
    int status = wait_for_end(pid, pty, seen);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255);
    expect_same_modes(before, modes_of(pty), "after the key");
    EXPECT_EQ(waiting_input(pty), 0);
    EXPECT_EQ(seen, "");
    close_pty(pty);
}

// Past the sweep's bound the search counts by walking every path: the line
// that says so, then on the terminal a line of the paths so far redrawn
// every second; a key ends the walk, the last line left standing.
TEST(Terminal, TheWalkThatCountsShowsHowFarItGot) {
    TempDir dir;
    dir.write("open", sjis_picture(open_square()));
    Pty pty = open_pty();
    pid_t pid = start_in_pty(pty, {"-a", "-c", "open"}, dir.path(), {"TRAZOR_MEMORY=1K"});
    std::string seen;
    const std::string said = "trazor: open: counting without walking needs more than its memory "
                             "bound, 1K (TRAZOR_MEMORY=2K raises it); counting by walking every "
                             "path instead, which may not end\r\n";
    // Generous: a sanitized build on a loaded machine is slow.
    auto end = std::chrono::steady_clock::now() + 60s;
    while (seen.find(" s\x1b[K\rtrazor: ") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        drain(pty, seen);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(write(pty.master, "k", 1), 1);
    int status = wait_for_end(pid, pty, seen);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255);
    ASSERT_EQ(seen.substr(0, said.size()), said);
    // Each line in place of the one before, a second later, with more paths.
    std::regex line("\rtrazor: ([0-9]+) paths so far, ([0-9]+) s\x1b\\[K");
    std::vector<std::pair<long, long>> lines;
    std::string rest = seen.substr(said.size());
    for (std::sregex_iterator it(rest.begin(), rest.end(), line), none; it != none; ++it)
        lines.push_back({std::stol((*it)[1]), std::stol((*it)[2])});
    ASSERT_GE(lines.size(), 2u) << rest;
    // Nothing between them, and the way out puts the prompt below the last.
    EXPECT_EQ(std::regex_replace(rest, line, ""), "\r\n") << rest;
    for (size_t k = 1; k < lines.size(); k++) {
        EXPECT_GT(lines[k].first, lines[k - 1].first);
        EXPECT_GE(lines[k].second, lines[k - 1].second);
    }
    EXPECT_GE(lines[0].second, 1);
    close_pty(pty);
}

// Runs that end by themselves: at the end of main, and through exit after a
// file error. The replay of -D200 keeps them going long enough to be seen.
TEST(Terminal, ModesComeBackWhenTheRunEnds) {
    const std::vector<std::vector<std::string>> cases = {{"-D200", "w"}, {"-D200", "w", "missing"}};
    for (const auto& args : cases) {
        const int exit_status = args.size() == 3 ? 2 : 0;
        TempDir dir;
        dir.write("w", sjis_picture(WORKED));
        Pty pty = open_pty();
        termios before = modes_of(pty);
        pid_t pid = start_in_pty(pty, args, dir.path(), {"TRAZOR_CONSOLE=raw"});
        std::string seen;
        EXPECT_TRUE(wait_for_run_mode(pty, seen)) << args.size();
        int status = wait_for_end(pid, pty, seen);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exit_status) << args.size();
        expect_same_modes(before, modes_of(pty), "end of run");
        EXPECT_NE(seen.find("OK[w]\r\ndxs\r\n"), std::string::npos);
        if (args.size() == 3) {
            EXPECT_NE(seen.find("can't open missing\r\n"), std::string::npos);
        }
        close_pty(pty);
    }
}

// A small job-control shell on the terminal: it starts the program as a job
// in a process group of its own, in the foreground or not, follows the job
// with waitpid and reports to the test: 'R' started, 'S' stopped (the shell
// then takes the terminal back), 'C' continued, 'E' and the exit status, 'K'
// and the signal. Commands from the test: 'f' to the foreground and continue,
// 'b' continue in the background.
[[noreturn]] void run_shell(const Pty& pty, int commands, int reports,
                            const std::vector<std::string>& args, const std::string& cwd,
                            bool foreground) {
    take_pty(pty);
    signal(SIGTTOU, SIG_IGN);
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        if (foreground) tcsetpgrp(0, getpgrp());
        signal(SIGTTOU, SIG_DFL);
        exec_in(args, cwd, {});
    }
    setpgid(job, job);
    if (foreground) tcsetpgrp(0, job);
    auto report = [&](char what) { (void)!write(reports, &what, 1); };
    report('R');
    for (;;) {
        pollfd command = {commands, POLLIN, 0};
        char c;
        if (poll(&command, 1, 10) > 0 && read(commands, &c, 1) == 1) {
            tcsetpgrp(0, c == 'f' ? job : getpgrp());
            kill(-job, SIGCONT);
        }
        int status;
        if (waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED) != job) continue;
        if (WIFSTOPPED(status)) {
            tcsetpgrp(0, getpgrp());
            report('S');
        } else if (WIFCONTINUED(status)) {
            report('C');
        } else {
            report(WIFEXITED(status) ? 'E' : 'K');
            report(static_cast<char>(WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)));
            _exit(0);
        }
    }
}

struct Shell {
    Pty pty;
    pid_t pid = -1;
    int commands = -1;
    int reports = -1;
    std::string seen;
};

// Starts the shell on the pseudo-terminal the shell already holds.
void start_shell(Shell& shell, const std::vector<std::string>& args, const std::string& cwd,
                 bool foreground) {
    int to_shell[2], from_shell[2];
    if (pipe2(to_shell, O_CLOEXEC) || pipe2(from_shell, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    shell.pid = fork();
    if (shell.pid < 0) throw std::runtime_error("fork failed");
    if (shell.pid == 0) run_shell(shell.pty, to_shell[0], from_shell[1], args, cwd, foreground);
    close(to_shell[0]);
    close(from_shell[1]);
    shell.commands = to_shell[1];
    shell.reports = from_shell[0];
}

// The next report of the shell within the time, skipping 'C'; 0 if none.
char next_report(Shell& shell, std::chrono::milliseconds within) {
    auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        drain(shell.pty, shell.seen);
        pollfd fd = {shell.reports, POLLIN, 0};
        char c;
        if (poll(&fd, 1, 10) > 0 && read(shell.reports, &c, 1) == 1 && c != 'C') return c;
    }
    return 0;
}

void command(Shell& shell, char c) {
    ASSERT_EQ(write(shell.commands, &c, 1), 1);
}

// Waits for the job to end and ends the shell (and a job still running);
// returns the job's exit status, or -1 when it did not exit.
int end_shell(Shell& shell) {
    int status = -1;
    if (next_report(shell, 20s) == 'E') status = static_cast<unsigned char>(next_report(shell, 1s));
    kill(shell.pid, SIGKILL);
    waitpid(shell.pid, nullptr, 0);
    close(shell.commands);
    close(shell.reports);
    return status;
}

// Ctrl-Z gives the terminal its modes back and stops the run; continued in
// the background it leaves the terminal alone and sees no keys; brought to
// the foreground it takes its mode again, and the key typed meanwhile ends it.
// So in a plain search, a trace and a replay.
TEST(Terminal, JobControlStopBackgroundForeground) {
    for (const std::vector<std::string>& args : LONG_RUNS) {
        TempDir dir;
        dir.write("open", sjis_picture(open_square()));
        Shell shell;
        shell.pty = open_pty();
        termios before = modes_of(shell.pty);
        start_shell(shell, args, dir.path(), true);
        ASSERT_EQ(next_report(shell, 20s), 'R') << args[0];
        ASSERT_TRUE(wait_for_run_mode(shell.pty, shell.seen)) << args[0];
        std::this_thread::sleep_for(100ms);
        ASSERT_EQ(write(shell.pty.master, "\x1a", 1), 1);
        EXPECT_EQ(next_report(shell, 20s), 'S') << args[0];
        expect_same_modes(before, modes_of(shell.pty), args[0] + " stopped");
        command(shell, 'b');
        EXPECT_EQ(next_report(shell, 300ms), 0) << args[0];
        expect_same_modes(before, modes_of(shell.pty), args[0] + " in the background");
        ASSERT_EQ(write(shell.pty.master, "x", 1), 1);
        EXPECT_EQ(next_report(shell, 300ms), 0) << args[0];
        command(shell, 'f');
        EXPECT_EQ(end_shell(shell), 255) << args[0];
        expect_same_modes(before, modes_of(shell.pty), args[0] + " after the end");
        EXPECT_EQ(waiting_input(shell.pty), 0) << args[0];
        close_pty(shell.pty);
    }
}

TEST(Terminal, StartedInTheBackgroundWaitsForTheForeground) {
    TempDir dir;
    dir.write("open", sjis_picture(open_square()));
    Shell shell;
    shell.pty = open_pty();
    termios before = modes_of(shell.pty);
    start_shell(shell, {"-a", "-c", "open"}, dir.path(), false);
    ASSERT_EQ(next_report(shell, 20s), 'R');
    ASSERT_EQ(write(shell.pty.master, "x", 1), 1);
    EXPECT_EQ(next_report(shell, 500ms), 0);
    expect_same_modes(before, modes_of(shell.pty), "in the background");
    command(shell, 'f');
    EXPECT_EQ(end_shell(shell), 255);
    expect_same_modes(before, modes_of(shell.pty), "after the end");
    close_pty(shell.pty);
}

// Standard error on the terminal: translated when the locale is UTF-8 or
// when forced, unchanged otherwise. The translation itself is checked
// through a pipe with the forcing setting.
TEST(Terminal, GlyphsInUtf8WhenTheLocaleIsUtf8) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    auto through_pipe = [&](const char* console) {
        RunResult r = run_trazor({"-d", "w"}, {.cwd = dir.path(), .env = {console}});
        std::string onlcr;
        for (char c : r.err + r.out) onlcr += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return onlcr;
    };
    // On the terminal the screen is cleared after the first cursor sequence.
    const std::string home = "\x1b[1;1H";
    const std::string utf8 =
        home + "\x1b[J" + through_pipe("TRAZOR_CONSOLE=utf8").substr(home.size());
    const std::string raw =
        home + "\x1b[J" + through_pipe("TRAZOR_CONSOLE=raw").substr(home.size());
    ASSERT_NE(utf8, raw);
    // The locale's name counts, whether or not the system has that locale.
    const struct {
        std::vector<std::string> env;
        const std::string& expected;
    } cases[] = {
        {{"LC_ALL=C.UTF-8"}, utf8},
        {{"LC_ALL=C"}, raw},
        {{"LC_ALL=C.UTF-8", "TRAZOR_CONSOLE=raw"}, raw},
        {{"LC_ALL=C", "TRAZOR_CONSOLE=utf8"}, utf8},
        {{"LANG=xx_YY.UTF-8"}, utf8},
        {{"LC_CTYPE=zz_ZZ.utf8", "LANG=C"}, utf8},
        {{"LC_ALL=C", "LANG=en_US.UTF-8"}, raw},
        {{"LC_CTYPE=C", "LANG=xx_YY.UTF-8"}, raw},
        {{"LC_ALL=", "LANG=xx_YY.UTF-8"}, utf8},
        {{"LANG="}, raw},
    };
    for (const auto& c : cases) {
        Pty pty = open_pty();
        pid_t pid = start_in_pty(pty, {"-d", "w"}, dir.path(), c.env);
        std::string seen;
        int status = wait_for_end(pid, pty, seen);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(seen, c.expected) << c.env[0] << " " << c.env.back();
        close_pty(pty);
    }
}

// ---- The cursor below the picture ------------------------------------------

const std::string W = "\x81\xA1", F = "\x81\x40";
// The worked example's board as the terminal gets it, the screen cleared first.
const std::string WORKED_BOARD = "\x1b[1;1H\x1b[J" + W + W + W + W + "\r\n" + W + W + F + W +
                                 "\r\n" + W + F + F + W + "\r\n" + W + W + W + W +
                                 "\r\n\x1b[2;3H\x81\x9F\x1b[2;3H";
// The line below the picture of the 10 x 10 open square.
const std::string BELOW_OPEN = "\x1b[12;1H\r\n";

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// A key typed before the run counts before the first square is marked: the
// board and nothing of the path, then the cursor below the picture.
TEST(Terminal, KeyBeforeTheStartSquareEndsTheTrace) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    Pty pty = open_pty();
    ASSERT_EQ(write(pty.master, "x", 1), 1);
    // The terminal's echo shows that the key has reached its input.
    std::string seen;
    // Generous: a sanitized build on a loaded machine is slow.
    auto end = std::chrono::steady_clock::now() + 60s;
    while (seen.empty() && std::chrono::steady_clock::now() < end) drain(pty, seen);
    ASSERT_EQ(seen, "x");
    pid_t pid = start_in_pty(pty, {"-d", "w"}, dir.path(), {"TRAZOR_CONSOLE=raw"});
    int status = wait_for_end(pid, pty, seen);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255);
    EXPECT_EQ(seen, "x" + WORKED_BOARD + "\x1b[4;1H\r\n");
    close_pty(pty);
}

// A replay polls once a step, after the step's wait: with steps of a second,
// the key counts at the next step, not after many.
TEST(Terminal, KeyMidReplayEndsItAtTheNextStep) {
    TempDir dir;
    dir.write("open", sjis_picture(open_square()));
    Pty pty = open_pty();
    pid_t pid = start_in_pty(pty, {"-D1000", "open"}, dir.path(), {"TRAZOR_CONSOLE=raw"});
    std::string seen;
    // The first replay square after the board: line 2, column 5.
    const std::string first_step = "\x1b[2;5H\x81\x9E\x1b[2;5H";
    // Generous: a sanitized build on a loaded machine is slow.
    auto end = std::chrono::steady_clock::now() + 60s;
    while (seen.find(first_step) == std::string::npos && std::chrono::steady_clock::now() < end)
        drain(pty, seen);
    ASSERT_NE(seen.find(first_step), std::string::npos);
    ASSERT_EQ(write(pty.master, "k", 1), 1);
    int status = wait_for_end(pid, pty, seen);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255);
    // At most the square of the step that was under way when the key came.
    EXPECT_LE(count_of(seen, "\x81\x9E"), 2u);
    EXPECT_EQ(seen.substr(seen.size() - BELOW_OPEN.size()), BELOW_OPEN);
    close_pty(pty);
}

// How a run that drew on the terminal ends, and what the terminal shows last.
struct LeaveCase {
    const char* name;
    std::vector<std::string> args;
    bool stdin_null;   // standard input is /dev/null, not the terminal
    const char* typed; // typed once the picture is drawn, or null
    int signal_sent;   // sent once the picture is drawn, or 0
    int status;        // the wait status expected
    std::string tail;  // the last bytes on the terminal
};

// A 9 x 9 room entered from above at a square of the colour it has fewer of:
// no path covers it, which the search under -d finds out only after a very
// long time, the cursor inside the picture all along.
std::vector<std::string> hopeless_room() {
    std::vector<std::string> rows(11, "#.........#");
    rows.front() = "##S########";
    rows.back() = "###########";
    return rows;
}

TEST(Terminal, CursorBelowThePictureOnEveryWayOut) {
    const std::vector<std::string> unsolvable = {"#####", "#.S.#", "#####"};
    const std::vector<std::string> hopeless = {"-d", "hopeless"};
    const std::string below_hopeless = "\x1b[11;1H\r\n";
    const LeaveCase cases[] = {
        {"failed", {"-d", "u"}, false, nullptr, 0, 0 << 8, "\x1b[3;1H\r\nfailed\r\n"},
        {"error after the search",
         {"-d", "-a", "w", "missing"},
         false,
         nullptr,
         0,
         2 << 8,
         "\x1b[4;1H\r\ncan't open missing\r\n"},
        {"key", hopeless, false, "k", 0, 255 << 8, below_hopeless},
        {"SIGTERM", hopeless, false, nullptr, SIGTERM, SIGTERM, below_hopeless},
        {"Ctrl-C in a replay", {"-D1000", "open"}, false, "\x03", 0, SIGINT, BELOW_OPEN},
        {"SIGHUP, input not the terminal", hopeless, true, nullptr, SIGHUP, SIGHUP, below_hopeless},
    };
    for (const LeaveCase& c : cases) {
        TempDir dir;
        dir.write("w", sjis_picture(WORKED));
        dir.write("u", sjis_picture(unsolvable));
        dir.write("open", sjis_picture(open_square()));
        dir.write("hopeless", sjis_picture(hopeless_room()));
        Pty pty = open_pty();
        pid_t pid = start_in_pty(pty, c.args, dir.path(), {"TRAZOR_CONSOLE=raw"}, c.stdin_null);
        std::string seen;
        if (c.typed || c.signal_sent) {
            // Generous: a sanitized build on a loaded machine is slow.
            auto end = std::chrono::steady_clock::now() + 60s;
            while (count_of(seen, "\x81\x9F") == 0 && std::chrono::steady_clock::now() < end)
                drain(pty, seen);
            std::this_thread::sleep_for(100ms);
            if (c.typed) {
                ASSERT_EQ(write(pty.master, c.typed, 1), 1) << c.name;
            }
            if (c.signal_sent) kill(pid, c.signal_sent);
        }
        int status = wait_for_end(pid, pty, seen);
        EXPECT_EQ(status, c.status) << c.name;
        const std::string cleared = "\x1b[1;1H\x1b[J";
        EXPECT_EQ(seen.substr(0, cleared.size()), cleared) << c.name;
        EXPECT_EQ(count_of(seen, "\x1b[J"), 1u) << c.name;
        ASSERT_GE(seen.size(), c.tail.size()) << c.name;
        EXPECT_EQ(seen.substr(seen.size() - c.tail.size()), c.tail) << c.name;
        close_pty(pty);
    }
}

// Ctrl-Z puts the cursor below the picture before the shell takes the
// terminal back; in the foreground again the trace goes on, and the key that
// ends it leaves the picture once more.
TEST(Terminal, StopLeavesThePicture) {
    TempDir dir;
    dir.write("hopeless", sjis_picture(hopeless_room()));
    const std::string below = "\x1b[11;1H\r\n";
    Shell shell;
    shell.pty = open_pty();
    start_shell(shell, {"-d", "hopeless"}, dir.path(), true);
    ASSERT_EQ(next_report(shell, 20s), 'R');
    ASSERT_TRUE(wait_for_run_mode(shell.pty, shell.seen));
    ASSERT_EQ(write(shell.pty.master, "\x1a", 1), 1);
    ASSERT_EQ(next_report(shell, 20s), 'S');
    drain(shell.pty, shell.seen);
    ASSERT_GE(shell.seen.size(), below.size());
    EXPECT_EQ(shell.seen.substr(shell.seen.size() - below.size()), below);
    const size_t stopped = shell.seen.size();
    command(shell, 'f');
    // Generous: a sanitized build on a loaded machine is slow.
    auto end = std::chrono::steady_clock::now() + 60s;
    while (shell.seen.size() < stopped + 100 && std::chrono::steady_clock::now() < end)
        drain(shell.pty, shell.seen);
    ASSERT_GE(shell.seen.size(), stopped + 100);
    ASSERT_TRUE(wait_for_run_mode(shell.pty, shell.seen));
    ASSERT_EQ(write(shell.pty.master, "k", 1), 1);
    EXPECT_EQ(end_shell(shell), 255);
    drain(shell.pty, shell.seen);
    EXPECT_EQ(shell.seen.substr(shell.seen.size() - below.size()), below);
    close_pty(shell.pty);
}

// ---- The translation called directly ---------------------------------------

// What console_write writes to standard error for the given pieces, with the
// translation forced on. The mode is chosen at the first write of the process.
std::string translated(const std::vector<std::string>& pieces) {
    setenv("TRAZOR_CONSOLE", "utf8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    int ends[2];
    if (pipe(ends)) throw std::runtime_error("pipe failed");
    int saved = dup(2);
    dup2(ends[1], 2);
    for (const std::string& piece : pieces) console_write(piece.data(), piece.size());
    dup2(saved, 2);
    close(saved);
    close(ends[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    return out;
}

TEST(Console, TranslationPadsToTheColumnsOfTheShiftJisText) {
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::string expected;
    } cases[] = {
        {"glyphs", {"\x81\xA1\x81\x40\x81\x9F\x81\x9E"}, "\u25A0 \u3000\u25C6 \u25C7 "},
        {"cursor sequences", {"\x1b[12;31H\n"}, "\x1b[12;31H\n"},
        {"lead byte split across writes",
         {"\x1b[1;1H\x81", "\xA1\x81", "\x40\n"},
         "\x1b[1;1H\u25A0 \u3000\n"},
        {"lead byte alone in a write", {"\x81", "\x9E", ""}, "\u25C7 "},
        // CP932: the full-width backslash, not the ASCII one SHIFT_JIS gives.
        {"backslashes", {"\\\x81\x5F"}, "\\\uFF3C"},
        {"half-width katakana", {"\xB1"}, "\uFF71"},
        {"no character", {"\x81\x1b[1;1H"}, "\x81\x1b[1;1H"},
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.pieces), c.expected) << c.name;
}

} // namespace
