// The trazor driver: the options of the command line and the loop over the
// puzzle files, each read, solved and answered in turn.
#pragma once

#include <cstdint>
#include <cstdio>

// The exit status of a run that could not do what it was asked: the usage
// text, a file that cannot be opened or is no puzzle, a failed write.
constexpr int EXIT_TROUBLE = 2;

// Set from the command line before the first file; never reset. The replay's
// weight is the display's (replay_weight).
extern int16_t opt_trace;
extern int16_t opt_replay;
extern int16_t opt_all;
extern int16_t opt_check;
extern const char* check_file;
extern const char* current_file;

// Sets the option named by one argument that begins with '-'; the usage text
// and the end of the run for an unknown one. "--help" and "--version" are
// answered on standard output, and the run ends with status 0.
void take_option(const char* arg);
[[noreturn]] void show_usage();

// Ends the run after a failed write, naming the output and the reason.
[[noreturn]] void write_failed(const char* name);
// Sends what the stream holds; any write to it that failed ends the run.
void flush_output(FILE* out, const char* name);
