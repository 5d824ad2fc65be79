// The keyboard poll: a key waits when the terminal on standard input holds
// unread bytes. That terminal is switched to non-canonical, no-echo mode for
// the run, so that a single keystroke counts without Enter and is not shown,
// and it gets its modes back on every way out. The ways out (the end of the
// program, the signals that end or stop it) also write the leave sequence of
// the display.
#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

// What standard input is, decided at the first poll.
constexpr int STDIN_UNKNOWN = 0;
constexpr int STDIN_NEVER = 1;    // anything but a terminal: no key ever waits
constexpr int STDIN_TERMINAL = 2; // keys count only while in the foreground

// Asking the system costs about a microsecond, a search step far less: the
// calls are counted, the coarse clock is read every CALLS_PER_CLOCK_LOOK calls,
// and the system is asked after POLL_INTERVAL_NS or after
// CALLS_PER_CLOCK_LOOK * CLOCK_LOOKS_PER_POLL calls, whichever comes first.
constexpr int32_t CALLS_PER_CLOCK_LOOK = 64;
constexpr int32_t CLOCK_LOOKS_PER_POLL = 64;
constexpr int64_t POLL_INTERVAL_NS = 2'000'000;

static int stdin_kind = STDIN_UNKNOWN;
static int32_t calls_left;       // 0: the next call goes on to the clock
static int32_t clock_looks_left; // 0: the next clock look asks the system
static int64_t last_poll_ns;

// The terminal's own modes, taken when the run first owns the terminal.
static termios saved_modes;
static volatile sig_atomic_t saved_modes_valid;
// 1 while the terminal is in the run's mode and this process group has it.
static volatile sig_atomic_t terminal_ours;
static pid_t own_group;

// The leave sequence, and whether the handlers of the ways out are in place.
static char leave_bytes[LEAVE_SEQUENCE_MAX];
static volatile sig_atomic_t leave_length;
static bool ways_out_caught;

// Puts the terminal in the run's mode if this process group is in the
// foreground; a background run leaves it alone and sees no keys. Safe in a
// signal handler.
static void apply_terminal_mode() {
    if (stdin_kind != STDIN_TERMINAL || tcgetpgrp(0) != own_group) {
        terminal_ours = 0;
        return;
    }
    if (!saved_modes_valid) {
        if (tcgetattr(0, &saved_modes) != 0) return;
        saved_modes_valid = 1;
    }
    termios run = saved_modes;
    run.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    run.c_cc[VMIN] = 1;
    run.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &run) == 0) terminal_ours = 1;
}

// Gives the terminal its own modes back. Safe in a signal handler.
static void restore_terminal() {
    if (!terminal_ours) return;
    terminal_ours = 0;
    if (tcgetpgrp(0) == own_group) tcsetattr(0, TCSANOW, &saved_modes);
}

// Writes the leave sequence, if one is set. Safe in a signal handler.
static void write_leave_sequence() {
    size_t length = static_cast<size_t>(leave_length);
    for (size_t done = 0; done < length;) {
        ssize_t written = write(2, leave_bytes + done, length - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
}

static void set_action(int signal_number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// INT, TERM, HUP, QUIT: modes back, then the signal's own default action.
static void on_end_signal(int signal_number) {
    restore_terminal();
    write_leave_sequence();
    set_action(signal_number, SIG_DFL);
    raise(signal_number); // delivered as the handler returns
}

// TSTP: modes back, stop; once continued (or when the system refuses to stop
// an orphaned process group) the run's mode again.
static void on_stop_signal(int) {
    int saved_errno = errno;
    restore_terminal();
    write_leave_sequence();
    set_action(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    set_action(SIGTSTP, on_stop_signal);
    apply_terminal_mode();
    errno = saved_errno;
}

// CONT: the run's mode again if continued in the foreground.
static void on_continue_signal(int) {
    int saved_errno = errno;
    apply_terminal_mode();
    errno = saved_errno;
}

// Catches a signal unless it was ignored when the program started (as nohup
// and non-interactive shells arrange), which stays so.
static void catch_signal(int signal_number, void (*handler)(int)) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
    set_action(signal_number, handler);
}

static void exit_restore() {
    restore_terminal();
    write_leave_sequence();
}

// Puts the handlers of every way out in place, once.
static void catch_ways_out() {
    if (ways_out_caught) return;
    ways_out_caught = true;
    own_group = getpgrp();
    std::atexit(exit_restore);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        catch_signal(signal_number, on_end_signal);
    catch_signal(SIGTSTP, on_stop_signal);
    catch_signal(SIGCONT, on_continue_signal);
}

static void classify_stdin() {
    struct stat status;
    stdin_kind = STDIN_NEVER;
    if (fstat(0, &status) != 0 || !S_ISCHR(status.st_mode) || !isatty(0)) return;
    stdin_kind = STDIN_TERMINAL;
    catch_ways_out();
    apply_terminal_mode();
}

static int stdin_holds_key() {
    if (stdin_kind == STDIN_UNKNOWN) classify_stdin();
    if (stdin_kind != STDIN_TERMINAL || !terminal_ours) return 0;
    int waiting = 0;
    return ioctl(0, FIONREAD, &waiting) == 0 && waiting > 0;
}

static int64_t coarse_now_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// 1 when the system is to be asked now: on the first call, after a wait on the
// clock, after enough calls or after enough time.
static int poll_due() {
    calls_left = CALLS_PER_CLOCK_LOOK;
    int64_t now = coarse_now_ns();
    if (--clock_looks_left > 0 && now - last_poll_ns < POLL_INTERVAL_NS) return 0;
    clock_looks_left = CLOCK_LOOKS_PER_POLL;
    last_poll_ns = now;
    return 1;
}

int key_pending() {
    // The hot path: one count per call.
    if (--calls_left > 0) return 0;
    return poll_due() && stdin_holds_key();
}

void key_poll_soon() {
    calls_left = 0;
    clock_looks_left = 0;
}

void exit_on_key() {
    // The key stays unread; on a terminal it is dropped so that it does not
    // reach the shell's next command line.
    if (stdin_kind == STDIN_TERMINAL && terminal_ours) tcflush(0, TCIFLUSH);
    std::exit(255);
}

void set_leave_sequence(const char* bytes, size_t length) {
    if (length > LEAVE_SEQUENCE_MAX) length = 0;
    // Emptied first, so that a signal meanwhile never writes half of it.
    leave_length = 0;
    if (length == 0) return;
    catch_ways_out();
    std::memcpy(leave_bytes, bytes, length);
    leave_length = static_cast<sig_atomic_t>(length);
}
