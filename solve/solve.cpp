// The engines behind one call. A count with nothing shown goes to the sweep,
// which counts without walking the paths; on a large picture the SAT engine
// is asked first whether there is a path at all, as the sweep of a picture
// without one can fill its tables for seconds before it finds that out. Every
// other question, and a count the sweep gives up on, goes to the search,
// which asks the SAT engine itself where it does not answer soon.
#include "solve/solve.h"

#include <string>
#include <utility>

// Floor squares from which the sweep asks the engine first whether there is a
// path at all, and the conflicts it may spend on that.
constexpr int SWEEP_ASKS_ENGINE = 100;
constexpr int64_t SWEEP_ENGINE_CONFLICTS = 20000;

Settings default_settings() {
    Settings settings{};
    settings.count.memory_bound = default_memory_bound();
    settings.count.threads = default_thread_count();
    return settings;
}

// The engine's verdict on whether there is a path, within the conflicts the
// sweep may wait for: it refutes most large pictures without a path in
// milliseconds, which costs less than the sweep of any picture that size.
static int engine_before_sweep(const Board& board, const Settings& settings, StopRequest* stop) {
    if (board.floor_count < SWEEP_ASKS_ENGINE) return SAT_UNKNOWN;
    SatEngine* engine = sat_new(board, settings.sat, stop);
    int verdict = sat_begin(engine, SWEEP_ENGINE_CONFLICTS);
    sat_free(engine);
    return verdict;
}

static SearchMode search_for(const Question& question) {
    if (question.show == SHOW_TRACE || question.original_tests) return SearchMode::original;
    if (question.show == SHOW_REPLAY) return SearchMode::turning;
    if (question.ask == ASK_EXISTS) return SearchMode::exists;
    return SearchMode::with_engine;
}

static Verdict verdict_of(int64_t paths, std::string text, AnsweredBy answered_by) {
    return Verdict{paths, std::move(text), answered_by, 0, 0, false};
}

static Verdict stopped_verdict() {
    Verdict verdict = verdict_of(0, "", BY_SEARCH);
    verdict.stopped = true;
    return verdict;
}

// The count by the sweep; false, with the verdict untouched, when it gave up
// and the search is to count instead.
static bool count_by_sweep(const Board& board, const Settings& settings, const SolveWatch& watch,
                           StopRequest* stop, Verdict& verdict) {
    int engine = engine_before_sweep(board, settings, stop);
    if (engine == SAT_STOPPED) return verdict = stopped_verdict(), true;
    if (engine == SAT_NO_PATH) return verdict = verdict_of(0, "0", BY_SAT), true;
    CountResult counted = count_paths(board, settings.count, stop);
    if (counted.status == COUNT_STOPPED) return verdict = stopped_verdict(), true;
    if (counted.status == COUNT_DONE) {
        verdict = verdict_of(counted.paths, counted.text, BY_SWEEP);
        verdict.states = counted.states;
        return true;
    }
    // A bound of 0 leaves the count to the search at once, as asked: nothing to say.
    if (watch.sweep_gave_up && (counted.status == COUNT_REFUSED || counted.bytes > 0))
        watch.sweep_gave_up(watch.search.watcher, counted);
    return false;
}

Verdict solve_puzzle(const Board& board, const Question& question, const Settings& settings,
                     const SolveWatch& watch, StopRequest* stop, Search& search) {
    bool all = question.ask == ASK_ALL_PATHS || question.ask == ASK_COUNT;
    Verdict verdict{};
    if (question.ask == ASK_COUNT && question.show == SHOW_NOTHING && !question.original_tests &&
        count_by_sweep(board, settings, watch, stop, verdict))
        return verdict;
    search.options = settings.search;
    search.sat_options = settings.sat;
    search.hooks = watch.search;
    search.stop = stop;
    search_paths(search, board, search_for(question), all);
    if (search.stopped) return stopped_verdict();
    verdict = verdict_of(search.solution_count, std::to_string(search.solution_count),
                         search.engine_answered ? BY_SAT : BY_SEARCH);
    verdict.visit_count = search.visit_count;
    return verdict;
}

int engine_alone(const Board& board, const Settings& settings) {
    SatOptions options = settings.sat;
    options.conflict_budget = INT64_MAX;
    SatEngine* engine = sat_new(board, options, nullptr);
    int verdict = sat_begin(engine, INT64_MAX);
    sat_free(engine);
    return verdict;
}
