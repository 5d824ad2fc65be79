// Driving the engines from a unit test as the trazor driver does: the options
// of a run and the engines' options of its question, the hooks it sets, the
// lines it writes for one file, and the Search it runs in, which the tests
// read afterwards; and a guard that changes one of the counting sweep's
// settings for the length of a test.
#pragma once

#include "display/display.h"
#include "solve/solve.h"
#include "tests/literal_search.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

// A setting of the counting sweep changed for as long as the guard lives,
// and put back as it was when it goes.
template <typename T> class Knob {
  public:
    Knob(T& setting, std::type_identity_t<T> value) : setting_(setting), saved_(setting) {
        setting = value;
    }
    ~Knob() { setting_ = saved_; }
    Knob(const Knob&) = delete;
    Knob& operator=(const Knob&) = delete;

  private:
    T& setting_;
    T saved_;
};

// The driver's options, which search answers, and the engines' options for
// this question (the program's defaults unless the test changes them).
struct DriveOptions {
    int16_t all = 0, check = 0, trace = 0, replay = 0;
    int16_t original = 0; // the program's search of the original tests alone
    bool literal = false; // the tests' literal search instead of the program
    SearchOptions search{};
    SatOptions sat{};
};

// The search of the last drive: its path, its board as the search left it,
// its counts.
inline Search driven;

// The result lines of the path: "OK[name]" or, numbered, "OK(n)[name]", and
// the line of its letters, as the driver writes them.
inline void print_driven_solution(const Search& s, const char* name, int numbered) {
    if (numbered)
        std::printf("OK(%" PRId64 ")[%s]\n", s.solution_count, name);
    else
        std::printf("OK[%s]\n", name);
    for (int i = 0; i < s.depth; i++)
        if (s.moves[i] >= 0 && s.moves[i] <= 3) std::putchar(DIR_LETTER[s.moves[i]]);
    std::putchar('\n');
}

// What the driver does with a path found, for a puzzle file named "p"; the
// watcher is the run's DriveOptions.
inline void show_driven_solution(void* watcher, const Search& s) {
    const DriveOptions& run = *static_cast<const DriveOptions*>(watcher);
    if (run.replay) replay_solution(s.board, s.moves, s.depth);
    if (run.trace || run.replay) move_below_board();
    if (!run.check) print_driven_solution(s, "p", run.all);
    if (run.all && (run.trace || run.replay)) step_delay(3);
}

inline void trace_driven_entered(void*, int16_t col, int16_t row) {
    draw_path_square(col, row);
}

inline void trace_driven_left(void*, int16_t col, int16_t row) {
    draw_floor_square(col, row);
}

inline Question question_of(const DriveOptions& run) {
    Question question{};
    question.ask =
        run.check ? (run.all ? ASK_COUNT : ASK_EXISTS) : (run.all ? ASK_ALL_PATHS : ASK_FIRST_PATH);
    question.show = run.trace ? SHOW_TRACE : run.replay ? SHOW_REPLAY : SHOW_NOTHING;
    question.original_tests = run.original;
    return question;
}

// Solves the puzzle as read as the driver does for a file named "p", in
// `driven`, writing what it writes on standard output: the result lines of
// every path found, then "failed" or the verdict line of check mode.
inline Verdict drive(const DriveOptions& run) {
    DriveOptions watched = run;
    driven.options = run.search;
    driven.sat_options = run.sat;
    driven.hooks =
        SearchHooks{&watched, run.trace ? trace_driven_entered : nullptr,
                    run.trace ? trace_driven_left : nullptr, show_driven_solution, nullptr};
    if (run.trace) draw_board(current_board());
    Verdict verdict{};
    if (run.literal) {
        literal::search(driven, current_board(), run.all);
        verdict = Verdict{driven.solution_count, std::to_string(driven.solution_count), BY_SEARCH,
                          driven.visit_count, 0};
    } else {
        verdict = solve_puzzle(question_of(run), driven);
    }
    driven.hooks = SearchHooks{};
    if (run.check && run.all)
        std::printf("p %s\n", verdict.paths_text.c_str());
    else if (run.check)
        std::printf("p %s\n", verdict.paths ? "OK" : "Failed");
    else if (!verdict.paths)
        std::printf("failed\n");
    return verdict;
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
