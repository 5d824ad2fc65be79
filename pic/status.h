// trazor-pic's exit statuses and its messages: what every command says on
// standard error and how it finds out that a write failed.
#pragma once

#include <cstdio>
#include <string>

// Exit statuses: done, a fault in the input or a failed write (reported), a
// wrong command line.
constexpr int PIC_OK = 0;
constexpr int PIC_FAULT = 1;
constexpr int PIC_USAGE = 2;
// Beside them, of unique, hints and grade: at least two paths; no path.
constexpr int PIC_MANY_PATHS = 3;
constexpr int PIC_NO_PATH = 4;

// Writes "trazor-pic: " and a formatted message and a line end to standard
// error, control bytes escaped (escape_controls).
void pic_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text for a message: every control byte (below 0x20, and 0x7F) as \xNN,
// so that bytes of the input cannot act on the terminal.
std::string escape_controls(const std::string& text);

// "can't open NAME: reason" for a file that the solver's reader could not
// open, the system's reason found by opening it as the reader does; the name
// as shown (its control bytes escaped by the caller, where it needs them so).
std::string open_failure(const char* path, const char* shown);

// The system's reason why reading the stream failed, or 0. Standard input
// closed when the program started counts as failed (EBADF), not as empty.
int input_error(FILE* in);

// 1 when everything written to the stream so far has gone out; otherwise
// reports the failed write with the output's name and the system's reason
// ("write error on standard output: No space left on device") and returns 0.
// It keeps nothing: after a 0 the caller writes no more and asks no more, so
// that a failure is told once.
int output_ok(FILE* out, const char* name);

// "s" after a count other than 1: "1 row", "2 rows".
const char* plural(int n);

// The worse of two statuses: a fault (PIC_FAULT) over no path (PIC_NO_PATH)
// over several paths (PIC_MANY_PATHS) over done (PIC_OK).
int worse_status(int a, int b);
