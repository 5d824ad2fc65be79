// The operating-system layer: the only code that talks to Linux. The solver,
// the display and the argument expansion call these operations and nothing
// else below the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Keyboard -------------------------------------------------------------

// 1 when a keystroke waits on standard input (it is not consumed), else 0.
// A terminal, pipe, FIFO, regular file or socket can hold one; /dev/null and
// other devices never do, nor does a terminal while the run is in the
// background. Cheap enough to call at every search step: the system is asked
// at the first call and then every few thousand calls or few milliseconds.
// A terminal is in non-canonical, no-echo mode from the first call to the end
// of the run.
int key_pending();

// Makes the next key_pending ask the system at once. read_clock calls it: a
// caller that reads the clock is waiting, and its next poll must not lag.
void key_poll_soon();

// Ends the program with status 255 because a key was pressed: drops the
// waiting input of a terminal first, so it does not reach the shell.
[[noreturn]] void exit_on_key();

// ---- Clock ----------------------------------------------------------------

struct ClockReading {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
};

// The local time of day.
ClockReading read_clock();

// ---- Console --------------------------------------------------------------

// Writes drawing bytes (Shift-JIS glyphs and cursor sequences) to standard
// error at once. They go unchanged, except to a terminal whose locale is UTF-8:
// there each glyph is written in UTF-8 and padded with spaces to the columns
// it takes on a Shift-JIS console (two for a double-byte character), so the
// cursor positions still fit. TRAZOR_CONSOLE=raw or TRAZOR_CONSOLE=utf8 in the
// environment forces one or the other. A lead byte at the end of one call is
// held for the next.
void console_write(const char* bytes, size_t length);

// ---- Files ----------------------------------------------------------------

// Opens a file named by a path as the program's users write it, with the
// standard library's modes ("r", "a").
FILE* open_file(const char* path, const char* mode);
