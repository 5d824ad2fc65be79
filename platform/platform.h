// The operating-system layer: the only code that talks to Linux. The solver,
// the display and the argument expansion call these operations and nothing
// else below the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Keyboard -------------------------------------------------------------

// 1 when a keystroke waits on standard input (it is not consumed), else 0.
// Cheap enough to call at every search step: the system is asked only now and
// then.
int key_pending();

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
// error at once, translated for a UTF-8 terminal where one is attached.
void console_write(const char* bytes, size_t length);

// ---- Files ----------------------------------------------------------------

// Opens a file named by a path as the program's users write it, with the
// standard library's modes ("r", "a").
FILE* open_file(const char* path, const char* mode);
