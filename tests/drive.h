// Driving the engines from a unit test as the trazor driver does: the puzzle
// a test read last, the options of a run and the settings of its question,
// and the program's own answer to one file (answer_puzzle, the function the
// program calls), in a Search that the tests read afterwards.
#pragma once

#include "cli/cli.h"
#include "display/display.h"
#include "solve/solve.h"
#include "tests/literal_search.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The puzzle the test read last, as the program reads a file.
inline Board loaded;

// Reads the puzzle file into `loaded`: 0 when it is a puzzle, else 1.
inline int load_puzzle(const std::string& path) {
    ReadRecord record;
    return read_puzzle(path.c_str(), loaded, record);
}

// The Board of a picture or of a puzzle file, read on the calling thread
// (through `loaded`: the tests read their Boards before they start threads).
inline Board board_of(const std::vector<std::string>& picture) {
    TempDir dir;
    EXPECT_EQ(load_puzzle(dir.write("p", sjis_picture(picture))), 0);
    return loaded;
}

inline Board board_of_file(const std::string& path) {
    EXPECT_EQ(load_puzzle(path), 0);
    return loaded;
}

// The driver's options, which search answers, and the engines' options for
// this question (the program's defaults unless the test changes them).
struct DriveOptions {
    int16_t all = 0, check = 0, trace = 0, replay = 0;
    int16_t original = 0; // the program's search of the original tests alone
    bool literal = false; // the tests' literal search instead of the program
    SearchOptions search{};
    SatOptions sat{};
    CountOptions count = default_settings().count;
};

// The search of the last drive: its path, its board as the search left it,
// its counts.
inline Search driven;

// The literal search, watched as the driver watches the program's search:
// the board and the trace under -d, each path replayed under -D and its
// result lines, then the verdict line.
inline void show_literal_solution(void* watcher, const Search& s) {
    const DriverOptions& run = *static_cast<const DriverOptions*>(watcher);
    if (run.replay) replay_solution(s.board, s.moves, s.depth);
    if (run.trace || run.replay) move_below_board();
    if (!run.check) write_result_lines("p", s, run.all);
    if (run.all && (run.trace || run.replay)) step_delay(3);
}

inline void trace_literal_entered(void*, int16_t col, int16_t row) {
    draw_path_square(col, row);
}

inline void trace_literal_left(void*, int16_t col, int16_t row) {
    draw_floor_square(col, row);
}

inline Verdict drive_literal(const DriverOptions& run) {
    driven.hooks =
        SearchHooks{const_cast<DriverOptions*>(&run), run.trace ? trace_literal_entered : nullptr,
                    run.trace ? trace_literal_left : nullptr, show_literal_solution, nullptr};
    if (run.trace) draw_board(loaded);
    literal::search(driven, loaded, run.all);
    driven.hooks = SearchHooks{};
    leave_picture();
    Verdict verdict{driven.solution_count,
                    std::to_string(driven.solution_count),
                    BY_SEARCH,
                    driven.visit_count,
                    0,
                    false};
    write_verdict("p", run, verdict);
    return verdict;
}

// Answers the puzzle last loaded as the program does for a file named "p",
// in `driven`, writing what it writes on standard output: the result lines of
// every path found, then "failed" or the verdict line of check mode.
inline Verdict drive(const DriveOptions& options) {
    DriverOptions run;
    run.all = options.all, run.check = options.check;
    run.trace = options.trace, run.replay = options.replay;
    run.original_tests = options.original;
    if (options.literal) return drive_literal(run);
    Settings settings = default_settings();
    settings.search = options.search;
    settings.sat = options.sat;
    settings.count = options.count;
    return answer_puzzle("p", loaded, run, settings, nullptr, driven);
}

// Runs f with standard output going to memory; returns what it wrote.
template <typename F> std::string stdout_of(F f) {
    char* text = nullptr;
    size_t length = 0;
    FILE* console = stdout;
    stdout = open_memstream(&text, &length);
    f();
    std::fclose(stdout);
    stdout = console;
    std::string out(text, length);
    std::free(text);
    return out;
}
