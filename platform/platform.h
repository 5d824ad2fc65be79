// The operating-system layer: the only code that talks to Linux. The solver,
// the display and the argument expansion call these operations and nothing
// else below the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Keyboard -------------------------------------------------------------

// 1 when a keystroke waits on standard input (it is not consumed), else 0.
// Only a terminal holds keys, and only while the run is in the foreground:
// bytes waiting on a pipe, FIFO, regular file or socket are data for whatever
// reads it next, and no key. Cheap enough to call at every search step: the
// system is asked at the first call and then every few thousand calls or few
// milliseconds. A terminal is in non-canonical, no-echo mode from the first
// call to the end of the run.
int key_pending();

// Makes the next key_pending ask the system at once. sleep_ms calls it: a
// caller that has waited polls next, and that poll must not lag.
void key_poll_soon();

// Ends the program with status 255 because a key was pressed: drops the
// waiting input of a terminal first, so it does not reach the shell.
[[noreturn]] void exit_on_key();

// ---- Way out ----------------------------------------------------------------

// Sets the bytes (at most LEAVE_SEQUENCE_MAX) that go to standard error on
// every way out of the run while they are set: the end of the program, a
// signal that ends it, and a stop (Ctrl-Z), before the shell writes again. The
// display puts the cursor below its picture so. A length of 0 clears them.
constexpr size_t LEAVE_SEQUENCE_MAX = 32;
void set_leave_sequence(const char* bytes, size_t length);

// ---- Signals that end a server ----------------------------------------------

// Holds SIGINT and SIGTERM back from the calling thread and from every thread
// it starts afterwards, so that they wait for wait_end_signal instead of
// ending the run mid-answer.
void hold_end_signals();

// Waits until SIGINT or SIGTERM arrives (held by hold_end_signals) and
// returns its number.
int wait_end_signal();

// ---- Clock ----------------------------------------------------------------

// Waits the given thousandths of a second by the system's monotonic clock;
// signals handled meanwhile do not shorten the wait, and 0 or less returns at
// once.
void sleep_ms(int64_t milliseconds);

// Thousandths of a second by the system's monotonic clock, from a point
// fixed for the run: differences measure time that has passed.
int64_t clock_ms();

// ---- Machine --------------------------------------------------------------

// The memory the run may use, in bytes: the machine's physical memory, or the
// limit of the control group the run is in when that is lower.
uint64_t physical_memory();

// Has the system give the calling thread `bytes` of stack below this call
// now, while the address space has room: a deep search later cannot fail to
// grow the stack where a bound on the address space (ulimit -v) was all taken
// by the heap by then; at most half of the stack's bound (ulimit -s), and
// nothing where the address space has no bound.
// Called first thing by a program whose main thread searches.
void reserve_stack(size_t bytes);

// The processors the run may use: those of its affinity mask (taskset and
// cgroup cpusets narrow it), at least 1.
int processor_count();

// The bound on the run's address space (ulimit -v) in bytes, or 0 when there
// is none.
uint64_t address_space_limit();

// ---- Memory ---------------------------------------------------------------

// Blocks of a megabyte and more taken from the system and given back to it
// whole, so that what the run holds is what it has asked for: the allocator
// keeps memory freed for reuse, and large tables that come and go would leave
// it holding more than a bound on the blocks allows. Smaller blocks come from
// the allocator. Resizes a block of old_bytes made here (a
// null block with 0 for a new one) to new_bytes, 0 to give it back, keeping
// its bytes up to the smaller size; new bytes read as zero. Blocks of
// megabytes are backed by large pages where the system has them. Returns the block,
// which may have moved, or null (the block unchanged) when the system has no
// more.
void* resize_memory(void* block, size_t old_bytes, size_t new_bytes);

// ---- Console --------------------------------------------------------------

// Writes drawing bytes (Shift-JIS glyphs and cursor sequences) to standard
// error at once. They go unchanged, except to a terminal whose locale name (the
// first of LC_ALL, LC_CTYPE and LANG that is set) names UTF-8, installed or
// not: there each glyph is written in UTF-8 and padded with spaces to the
// columns it takes on a Shift-JIS console (two for a double-byte character),
// so the cursor positions still fit. TRAZOR_CONSOLE=raw or TRAZOR_CONSOLE=utf8
// in the environment forces one or the other. A lead byte at the end of one
// call is held for the next.
void console_write(const char* bytes, size_t length);

// 1 when standard error is a terminal, else 0.
int console_is_terminal();

// ---- Files ----------------------------------------------------------------

// Opens a file named by a path as the program's users write it, with the
// standard library's modes ("r", "a"). The path is taken as written when that
// names an existing entry; otherwise it is found as DOS would find it: '\' is a
// separator as well as '/', and each component matches an entry that differs
// at most in the case of A-Z (an exact match first, else the first such entry
// in byte order). In mode "a" a file that does not exist yet is created under
// its own name in the directory so found. A drive prefix ("a:") names nothing,
// and a directory does not open as a file.
FILE* open_file(const char* path, const char* mode);

// A stream that reads the bytes given, which must stay while it is open
// (close it with fclose); null when the system refuses one. Empty bytes read
// as an empty file.
FILE* open_bytes(const char* bytes, size_t size);

// Opens the directory named by a path as open_file finds it, for listing;
// returns its descriptor (close it when done), or -1 when none is found.
int open_directory(const char* path);

// What tells one file from another: two streams open on the same file give
// the same identity (its device and inode numbers).
struct FileIdentity {
    uint64_t device;
    uint64_t inode;
};
FileIdentity file_identity(FILE* stream);

// 1 when the standard descriptor (0, 1 or 2) was closed when the program
// started: it holds /dev/null since, so that no file takes its number, and a
// reader that finds it empty may want to say why.
int closed_when_started(int fd);

// The next byte of a file read as DOS text: the carriage return of a CR LF
// pair is dropped (a lone one is a byte like any other) and a Ctrl-Z ends the
// file. EOF at the end, as fgetc.
int read_text_char(FILE* stream);

// Reads one line of DOS text as fgets reads a line: the bytes of
// read_text_char up to and with the line feed, at most size - 1 of them, and a
// terminating zero. Null when the file had nothing more to give.
char* read_text_line(char* buffer, int size, FILE* stream);

// Copies at most `most` bytes of what is left of a stream into a new file in
// the system's temporary folder (TMPDIR, else /tmp), for a reader that takes
// a path and may read the file more than once. The file's path goes to path,
// which has room for TEMPORARY_PATH_SIZE bytes. 0, or the system's reason
// why reading the stream or writing the copy failed (no file is left then);
// remove the file (std::remove) when done.
constexpr size_t TEMPORARY_PATH_SIZE = 4096;
int copy_to_temporary(FILE* in, size_t most, char* path);

// The file that writing to a path makes or replaces: the path, or where its
// symbolic links lead, a link to a file not yet made included (a relative
// link is taken from the link's folder). The file's path goes to target, which
// has room for TARGET_PATH_SIZE bytes. 0, or the system's reason why the user
// may not write it, as a shell's '>' would refuse: EACCES for an existing
// file the user may not write, and for a regular file without any write bit,
// which the superuser could still write; ELOOP for links in a circle.
constexpr size_t TARGET_PATH_SIZE = 4096;
int writable_target(const char* path, char* target);

// 1 when the stream is a terminal, else 0.
int stream_is_terminal(FILE* stream);

// ---- Standard output in whole lines ----------------------------------------

// Makes standard output hand the system whole lines only: what the program
// writes collects in a large buffer, which goes out up to its last line end
// when it is full or flushed; the start of a line waits for its end, or for
// the end of the run. A run ended by a signal so leaves whole lines, and into
// a regular file the signals that end a run (INT, TERM, HUP, QUIT) wait until
// a write is done. A failed write fails the flush, with errno set, as ever.
// Call it before anything is written to standard output.
void output_whole_lines();

// ---- Error output ---------------------------------------------------------

// Writes bytes to standard error (handle 2) at once, past any stream buffer and
// untranslated. Standard output's buffer is flushed first, so that the two keep
// their order when they go to one file.
void error_write(const char* bytes, size_t length);

// ---- Command tail ---------------------------------------------------------

// Writes an argument so that the tokenizer of the expansion reads it back as
// one word, byte for byte: blanks, quotes and backslashes are ordinary
// characters (the runs that need it go in double quotes, each quote character
// after a backslash). In a live argument the wildcards '*', '?', '[' and '{'
// stay outside the quotes and a leading '@' before them, so they keep their
// meaning; otherwise they too are ordinary. An argument that needs none of
// this goes as it is. Writes the bytes to out (no terminating zero) when out
// is not null; returns their count either way.
size_t command_word(const char* arg, int live, char* out);

// The arguments after the program path as one line, as they would have been
// typed: argv[1..argc-1], each a live word as command_word writes it, joined
// with single blanks. Writes the bytes to out (no terminating zero) when out
// is not null; returns their count either way.
size_t command_tail(int argc, char* const* argv, char* out);

// ---- Directory search -----------------------------------------------------

// Attribute bits of a directory entry, and of the mask of a search.
constexpr uint8_t FIND_READ_ONLY = 0x01;
constexpr uint8_t FIND_HIDDEN = 0x02;
constexpr uint8_t FIND_SYSTEM = 0x04;
constexpr uint8_t FIND_DIRECTORY = 0x10;
constexpr uint8_t FIND_ARCHIVE = 0x20;

// The record a search fills, in the DOS layout, except that the name field
// holds any name the file system has, whole.
constexpr size_t FIND_NAME_SIZE = 256;
struct FindBuffer {
    uint8_t reserved[21];
    uint8_t attribute;
    uint8_t time[2]; // DOS time of the last change, low byte first
    uint8_t date[2]; // DOS date of the last change, low byte first
    uint8_t size[4]; // bytes, low byte first, at most 0xFFFFFFFF
    char name[FIND_NAME_SIZE];
};
static_assert(offsetof(FindBuffer, attribute) == 21);
static_assert(offsetof(FindBuffer, time) == 22);
static_assert(offsetof(FindBuffer, date) == 24);
static_assert(offsetof(FindBuffer, size) == 26);
static_assert(offsetof(FindBuffer, name) == 30);
static_assert(sizeof(FindBuffer) == 30 + FIND_NAME_SIZE);

// Makes the buffer the one that later searches fill.
void set_transfer_area(FindBuffer* buffer);

// Starts a search for a pattern "dir/*.*" (also "dir\*.*", or "*.*" for the
// working directory), which lists every entry of the directory: "." and ".."
// first, then the others in byte order of their names. An entry with the
// hidden, system or directory bit is found only when the mask holds that bit.
// A directory part that holds a wildcard, names a drive or names no directory
// finds nothing; so does any other name part. Returns 1 when an entry was
// found and the transfer area holds it, 0 when there is none, and -1 when the
// listing found no memory.
int find_first(const char* pattern, uint8_t attributes);

// Continues the search of find_first, with the same results.
int find_next();
