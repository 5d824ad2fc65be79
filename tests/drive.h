// Driving the engines from a unit test as the trazor driver does: the options
// of a run, the hooks it sets, the lines it writes for one file; and a guard
// that changes one of the engines' settings for the length of a test.
#pragma once

#include "display/display.h"
#include "solve/solve.h"
#include "tests/literal_search.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

// A setting of the engines (a knob, the hooks) changed for as long as the
// guard lives, and put back as it was when it goes.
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

// The driver's options, and which search answers.
struct DriveOptions {
    int16_t all = 0, check = 0, trace = 0, replay = 0;
    int16_t original = 0; // the program's search of the original tests alone
    bool literal = false; // the tests' literal search instead of the program
};

inline DriveOptions driven_options;

// What the driver does with a path found, for a puzzle file named "p".
inline void show_driven_solution() {
    const DriveOptions& run = driven_options;
    if (run.replay) replay_solution(current_board(), moves, depth);
    if (run.trace || run.replay) move_below_board();
    if (!run.check) print_solution("p", run.all);
    if (run.all && (run.trace || run.replay)) step_delay(3);
}

inline Question question_of(const DriveOptions& run) {
    Question question{};
    question.ask =
        run.check ? (run.all ? ASK_COUNT : ASK_EXISTS) : (run.all ? ASK_ALL_PATHS : ASK_FIRST_PATH);
    question.show = run.trace ? SHOW_TRACE : run.replay ? SHOW_REPLAY : SHOW_NOTHING;
    question.original_tests = run.original;
    return question;
}

// Solves the puzzle on the Board as the driver does for a file named "p",
// writing what it writes on standard output: the result lines of every path
// found, then "failed" or the verdict line of check mode.
inline Verdict drive(const DriveOptions& run) {
    driven_options = run;
    Knob hooks(search_hooks,
               SearchHooks{run.trace ? draw_path_square : nullptr,
                           run.trace ? draw_floor_square : nullptr, show_driven_solution, nullptr});
    if (run.trace) draw_board(current_board());
    Verdict verdict{};
    if (run.literal) {
        literal::search(run.all);
        static std::string text;
        text = std::to_string(solution_count);
        verdict = Verdict{solution_count, text.c_str(), BY_SEARCH, literal::visit_count, 0};
    } else {
        verdict = solve_puzzle(question_of(run));
    }
    if (run.check && run.all)
        std::printf("p %s\n", verdict.paths_text);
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
