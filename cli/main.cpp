// trazor: expands its own command line, reads the options and the settings
// of the environment, then takes every remaining argument as a puzzle file,
// in order: reads it and answers it (answer.cpp). The first file that cannot
// be read ends the run, and so do a key pressed while it works and a failed
// write of its results.
#include "cli/cli.h"

#include "expand/expand.h"
#include "platform/platform.h"
#include "puzzle/puzzle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// The run: its options and settings, and the keyboard that stops it.
struct Run {
    DriverOptions options;
    Settings settings;
    StopRequest keys;
};

static void solve_file(Run& run, const char* path) {
    Board board;
    ReadRecord record;
    if (read_puzzle(path, board, record)) {
        std::fputs(read_refusal_text(record, path).c_str(), stderr);
        std::exit(EXIT_TROUBLE);
    }
    Answered answered = answer_puzzle(path, board, run.options, run.settings, &run.keys);
    if (answered.write_error) {
        errno = answered.write_error;
        write_failed("standard output");
    }
    if (answered.verdict.stopped) exit_on_key();
    // The file's results are out before the next one begins: a run ended by
    // a signal keeps them, and a message that follows comes after them.
    flush_output(stdout, "standard output");
}

// The most stack the search takes on this thread: about 130 bytes a square
// entered, over the most squares a path can have, and room to spare.
constexpr size_t SEARCH_STACK_BYTES = 512 * 1024;

int main(int argc, char** argv) {
    reserve_stack(SEARCH_STACK_BYTES);
    // A run ended by a signal leaves whole result lines in a file.
    output_whole_lines();
    change_expand_settings(EXP_SORT, 0);
    expand_command_line(&argc, &argv);
    Run run;
    int i = 0;
    while (--argc > 0 && argv[++i][0] == '-') take_option(argv[i], run.options);
    if (argc == 0) show_usage();
    // The settings of the count are named where they do not read only when a
    // count is asked for.
    run.settings = settings_of_environment(run.options.check && run.options.all);
    run.keys.poll = key_pending;
    for (; argc > 0; argc--, i++) solve_file(run, argv[i]);
    return 0;
}
