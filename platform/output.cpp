// Standard output in whole lines. The solver's results are lines, and a run
// ended by a signal (timeout, Ctrl-C) must leave a file of whole lines, not
// one that ends in half a path. Standard output becomes a stream of the
// standard library whose buffer is handed to the system only up to its last
// line end; the bytes after it wait for the next line end or for the end of
// the run. Into a regular file, the signals that end a run wait while a
// write goes on, since the system may stop a write short for them.
#include "platform/platform.h"

#include <signal.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The standard library's buffer: large, so that hundreds of megabytes of
// paths take few writes.
constexpr size_t OUTPUT_BUFFER_BYTES = 1 << 16;
static char stream_buffer[OUTPUT_BUFFER_BYTES];

// The bytes after the last line end handed to the system: the start of a
// line. Plain memory, not a string: the standard library may flush the
// stream at the very end, after the program's own objects are gone.
static char* held;
static size_t held_length, held_room;

static int into_regular_file; // standard output is a regular file

// Writes all the bytes to handle 1; 0, or -1 with errno set.
static int write_all(const char* bytes, size_t length) {
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal_number);
    if (into_regular_file) sigprocmask(SIG_BLOCK, &ending, &previous);
    int error = 0;
    while (length > 0) {
        ssize_t written = write(1, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            error = errno;
            break;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    // A signal that came meanwhile is delivered here, after whole lines.
    if (into_regular_file) sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return error ? -1 : 0;
}

// Keeps the bytes; 0, or -1 when no memory was found for them.
static int hold(const char* bytes, size_t length) {
    if (held_length + length > held_room) {
        size_t room = 2 * (held_length + length);
        char* grown = static_cast<char*>(std::realloc(held, room));
        if (!grown) {
            errno = ENOMEM;
            return -1;
        }
        held = grown, held_room = room;
    }
    std::memcpy(held + held_length, bytes, length);
    held_length += length;
    return 0;
}

// The stream's write: the bytes held and the new ones up to the last line end
// go to the system in one write, the rest is held.
static ssize_t write_lines(void*, const char* bytes, size_t size) {
    if (hold(bytes, size) != 0) return -1;
    size_t whole = held_length;
    while (whole > 0 && held[whole - 1] != '\n') whole--;
    if (whole == 0) return static_cast<ssize_t>(size);
    int failed = write_all(held, whole);
    held_length -= whole;
    std::memmove(held, held + whole, held_length);
    return failed ? -1 : static_cast<ssize_t>(size);
}

// At the end of the run a last line without its line end goes out too.
static void write_held() {
    std::fflush(stdout);
    if (held_length > 0 && write_all(held, held_length) == 0) held_length = 0;
}

void output_whole_lines() {
    struct stat st;
    into_regular_file = fstat(1, &st) == 0 && S_ISREG(st.st_mode);
    FILE* lines = fopencookie(nullptr, "w", {nullptr, write_lines, nullptr, nullptr});
    if (!lines) return;
    std::fflush(stdout);
    std::setvbuf(lines, stream_buffer, _IOFBF, sizeof stream_buffer);
    // Only the main thread writes results: a letter at a time is put out
    // without taking the stream's lock, as the standard streams are before
    // a thread starts.
    __fsetlocking(lines, FSETLOCKING_BYCALLER);
    stdout = lines;
    std::atexit(write_held);
}
