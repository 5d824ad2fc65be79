// The trazor driver: the options of the command line and the loop over the
// puzzle files, each read, solved and answered in turn.
#pragma once

#include <cstdint>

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
// and the end of the run for an unknown one.
void take_option(const char* arg);
[[noreturn]] void show_usage();
