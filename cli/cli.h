// The trazor driver: the options of the command line, the settings of the
// environment, and the answer to one puzzle as the program writes it. The
// program (main.cpp) reads the options and the settings once and answers
// every file in turn; the tests call answer_puzzle as the program does.
#pragma once

#include "puzzle/puzzle.h"
#include "solve/solve.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The exit status of a run that could not do what it was asked: the usage
// text, a file that cannot be opened or is no puzzle, a failed write.
constexpr int EXIT_TROUBLE = 2;

// The options of a run, set from the command line before the first file. The
// replay's weight is the display's (replay_weight).
struct DriverOptions {
    int16_t trace = 0;                // -d
    int16_t replay = 0;               // -D
    int16_t all = 0;                  // -a
    int16_t check = 0;                // -c
    const char* check_file = nullptr; // -cFILE: check verdicts appended to it
    // What the tests turn of the question; no option sets it.
    QuestionTuning tuning;
};

// Sets the option named by one argument that begins with '-'; the usage text
// and the end of the run for an unknown one. "--help" and "--version" are
// answered on standard output, and the run ends with status 0.
void take_option(const char* arg, DriverOptions& run);
[[noreturn]] void show_usage();

// The question the options make.
Question question_of(const DriverOptions& run);

// The settings of the run: the engines' defaults, with TRAZOR_MEMORY and
// TRAZOR_THREADS read where they are set and read as sizes; a value that
// does not read is named on standard error (when `say` is set) and its
// default applies.
Settings settings_of_environment(bool say);

// One file's answer as the program ends it: the verdict, and the errno value
// of a write to standard output that failed (0: none), which ends the run.
struct Answered {
    Verdict verdict;
    int write_error;
};

// The line trazor writes when the sweep gave up on a count of the file name:
// the system refused memory after `bytes`, or the count needs more than its
// bound, `bytes`: then the advice to raise TRAZOR_MEMORY to twice the bound,
// unless that is more than `machine`, the bytes the machine has; then it says
// so instead.
std::string sweep_gave_up_text(const std::string& name, bool refused, uint64_t bytes,
                               uint64_t machine);

// Answers the puzzle on the board for the file `name` as the program does:
// draws and replays what the options ask for, writes the result lines of
// every path found, then "failed" or the verdict line of check mode, and
// says on standard error when a count goes from the sweep to the walk. A
// stopped verdict (a key) or a failed write writes nothing more: the run
// ends.
Answered answer_puzzle(const char* name, const Board& board, const DriverOptions& run,
                       const Settings& settings, StopRequest* stop);

// The result lines of a path: "OK[name]" or, numbered, "OK(number)[name]",
// and the line of its letters, on standard output.
void write_result_lines(const char* name, const std::string& path, int64_t number, int numbered);

// The line after a file's paths: "failed" without one, or the verdict line
// of check mode on standard output or appended to the check file.
void write_verdict(const char* name, const DriverOptions& run, const Verdict& verdict);

// Ends the run after a failed write, naming the output and the reason.
[[noreturn]] void write_failed(const char* name);
// Sends what the stream holds; any write to it that failed ends the run.
void flush_output(FILE* out, const char* name);
