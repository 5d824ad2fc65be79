// Driving the engines from a unit test as the trazor driver does: the puzzle
// a test read last, the options of a run and the settings of its question,
// and the program's own answer to one file (answer_puzzle, the function the
// program calls), whose verdict the tests read afterwards.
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

// The verdict of the last drive: its first path, its counts, its figures.
inline Verdict driven;

// The literal search's own: its path and counts.
inline Search literal_driven;

// The letters of the path the literal search holds.
inline std::string literal_letters(const Search& s) {
    std::string letters;
    for (int i = 0; i < s.depth; i++)
        if (s.moves[i] >= 0 && s.moves[i] <= 3) letters += DIR_LETTER[s.moves[i]];
    return letters;
}

// The literal search, watched as the driver watches the program's search:
// the board and the trace under -d, each path replayed under -D and its
// result lines, then the verdict line.
inline void show_literal_solution(void* watcher, const Search& s) {
    const DriverOptions& run = *static_cast<const DriverOptions*>(watcher);
    std::string letters = literal_letters(s);
    if (run.replay) replay_solution(loaded, letters);
    if (run.trace || run.replay) move_below_board();
    if (!run.check) write_result_lines("p", letters, s.solution_count, run.all);
    if (run.all && (run.trace || run.replay)) step_delay(3);
}

inline void trace_literal_entered(void*, int16_t col, int16_t row) {
    draw_path_square(col, row);
}

inline void trace_literal_left(void*, int16_t col, int16_t row) {
    draw_floor_square(col, row);
}

inline Verdict drive_literal(const DriverOptions& run) {
    Search& s = literal_driven;
    s.hooks =
        SearchHooks{const_cast<DriverOptions*>(&run), run.trace ? trace_literal_entered : nullptr,
                    run.trace ? trace_literal_left : nullptr, show_literal_solution, nullptr};
    if (run.trace) draw_board(loaded);
    literal::search(s, loaded, run.all);
    s.hooks = SearchHooks{};
    leave_picture();
    Verdict verdict{s.solution_count,
                    std::to_string(s.solution_count),
                    BY_SEARCH,
                    s.visit_count,
                    0,
                    false,
                    s.solution_count && !run.all ? literal_letters(s) : "",
                    0};
    write_verdict("p", run, verdict);
    return driven = verdict;
}

// Answers the puzzle last loaded as the program does for a file named "p",
// its verdict kept in `driven`, writing what it writes on standard output:
// the result lines of every path found, then "failed" or the verdict line of
// check mode.
inline Verdict drive(const DriveOptions& options) {
    DriverOptions run;
    run.all = options.all, run.check = options.check;
    run.trace = options.trace, run.replay = options.replay;
    run.tuning.original_tests = options.original;
    if (options.literal) {
        literal_driven.options = options.search;
        return drive_literal(run);
    }
    Settings settings = default_settings();
    settings.search = options.search;
    settings.sat = options.sat;
    settings.count = options.count;
    return driven = answer_puzzle("p", loaded, run, settings, nullptr).verdict;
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
