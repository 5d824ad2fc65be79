// The engines behind one call. A count with nothing shown goes to the sweep,
// which counts without walking the paths; on a large picture the SAT engine
// is asked first whether there is a path at all, as the sweep of a picture
// without one can fill its tables for seconds before it finds that out. Every
// other question, and a count the sweep gives up on, goes to the search,
// which asks the SAT engine itself where it does not answer soon. With two
// threads or more, the first path and whether there is a path are races
// (below).
#include "solve/solve.h"

#include "platform/platform.h"

#include <atomic>
#include <new>
#include <string>
#include <system_error>
#include <thread>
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

// ---- Races -----------------------------------------------------------------
//
// A question that has one answer, whoever finds it, asked of several engines
// at once: the caller's search on the calling thread, and racers on threads
// of their own, each with its own Search or SatEngine and its own stop
// request. The first answer wins; the others are stopped and joined before
// solve_puzzle returns. The calling thread's search follows the caller's
// stop request (which polls the keyboard there) through a request of its
// own, which a racer that wins sets too; the racers poll nothing.
//
// - Whether there is a path: the search (with its engine turns) against SAT
//   engines of the other first phase and of CaDiCaL's own. On the rooms of
//   the benchmark the engine took up to 391 ms with CaDiCaL's first phase,
//   668 ms with the other, at most 201 ms for the first of the two.
// - The first path: the guided walk against the walk of an engine of the
//   other first phase (the first path of rooms-31x37-5 took 0.5 s with
//   CaDiCaL's phase, 1.8 s with the other; of rooms-30x37-10 0.7 s and 0.3
//   s) and the search in the turning order, which finds the first path
//   itself. Each finds the same path, the turning order's first, so the
//   letters do not depend on the threads.

constexpr int MOST_RACERS = 2;
// Floor squares from which a race pays for its threads: the search answers
// smaller pictures in well under a thread's start.
constexpr int RACE_FROM = 100;
// The address space a race needs at least, for its threads' stacks and
// engines: under a tighter bound (ulimit -v) a thread's stack can leave the
// search's deep recursion no room to grow, and the search answers alone.
constexpr uint64_t RACE_ADDRESS_SPACE = uint64_t{256} << 20;

struct Racer {
    Search* search;    // a first-path racer's own, or null
    SatEngine* engine; // an existence racer's, or null
    SearchMode mode;
    StopRequest stop;
    int answer; // the engine's verdict, or the search's return
    std::thread thread;
};

struct Race {
    const Board* board;
    StopRequest calling;         // the calling thread's search: the caller's, and a winner's
    std::atomic<int> winner{-1}; // the racer that answered first
    Racer racers[MOST_RACERS];
    int started;
};

static bool race_pays(const Board& board, const Question& question, const Settings& settings) {
    uint64_t bound = address_space_limit();
    return settings.count.threads >= 2 && board.floor_count >= RACE_FROM &&
           question.show == SHOW_NOTHING && !question.original_tests &&
           (question.ask == ASK_EXISTS || question.ask == ASK_FIRST_PATH) &&
           (bound == 0 || bound >= RACE_ADDRESS_SPACE);
}

// A racer's thread: its answer, and the race's end when it is the first.
static void run_racer(Race* race, int number) {
    Racer& racer = race->racers[number];
    bool answered;
    if (racer.engine) {
        racer.answer = sat_begin(racer.engine, INT64_MAX);
        answered = racer.answer == SAT_PATH || racer.answer == SAT_NO_PATH;
    } else {
        racer.answer = search_paths(*racer.search, *race->board, racer.mode, 0);
        answered = !racer.search->stopped;
    }
    int none = -1;
    if (answered && race->winner.compare_exchange_strong(none, number))
        race->calling.requested.store(true, std::memory_order_relaxed);
}

// The racers of the question, as many as the threads allow.
static void prepare_racer(Race& race, Racer& racer, const Question& question,
                          const Settings& settings, int number) {
    racer.search = nullptr, racer.engine = nullptr;
    if (question.ask == ASK_EXISTS) {
        SatOptions options = settings.sat;
        options.conflict_budget = INT64_MAX;
        options.first_phase = number == 0 ? 0 : 1;
        racer.engine = sat_new(*race.board, options, &racer.stop);
        return;
    }
    racer.search = new (std::nothrow) Search;
    if (!racer.search) return;
    racer.search->options = settings.search;
    racer.search->sat_options = settings.sat;
    racer.search->sat_options.first_phase = 0;
    racer.search->stop = &racer.stop;
    racer.mode = number == 0 ? SearchMode::with_engine : SearchMode::turning;
}

static void free_racer(Racer& racer) {
    sat_free(racer.engine);
    delete racer.search;
}

// Starts the racers; one whose engine, search or thread cannot be had is
// left out.
static void start_racers(Race& race, const Question& question, const Settings& settings) {
    race.started = 0;
    int wanted = std::min(settings.count.threads - 1, MOST_RACERS);
    for (int number = 0; number < wanted; number++) {
        Racer& racer = race.racers[race.started];
        prepare_racer(race, racer, question, settings, number);
        if (!racer.engine && !racer.search) continue;
        try {
            racer.thread = std::thread(run_racer, &race, race.started);
        } catch (const std::system_error&) {
            free_racer(racer);
            continue;
        }
        race.started++;
    }
}

static void stop_racers(Race& race) {
    for (int i = 0; i < race.started; i++)
        race.racers[i].stop.requested.store(true, std::memory_order_relaxed);
    for (int i = 0; i < race.started; i++) race.racers[i].thread.join();
}

// The winner's answer in the caller's search: its path and counts, as if the
// caller's search had found it, and the caller's hooks told of the path.
static void take_winner(const Racer& racer, const SolveWatch& watch, StopRequest* stop,
                        Search& search) {
    if (racer.engine) {
        search.solution_count = racer.answer == SAT_PATH;
        search.engine_answered = 1;
        search.stopped = false;
        return;
    }
    search = *racer.search;
    search.hooks = watch.search;
    search.stop = stop;
    if (search.solution_count && search.hooks.solution_found)
        search.hooks.solution_found(search.hooks.watcher, search);
}

// The race for the question; the caller's search holds the answer after it.
static void race_question(const Board& board, const Question& question, const Settings& settings,
                          const SolveWatch& watch, StopRequest* stop, Search& search) {
    Race* race = new (std::nothrow) Race;
    if (race) {
        race->board = &board;
        race->calling.parent = stop;
        start_racers(*race, question, settings);
    }
    search.stop = race ? &race->calling : stop;
    search_paths(search, board, search_for(question), 0);
    search.stop = stop;
    if (!race) return;
    stop_racers(*race);
    int winner = race->winner.load(std::memory_order_relaxed);
    bool caller_stopped = stop && stop->requested.load(std::memory_order_relaxed);
    if (search.stopped && !caller_stopped && winner >= 0)
        take_winner(race->racers[winner], watch, stop, search);
    for (int i = 0; i < race->started; i++) free_racer(race->racers[i]);
    delete race;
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
    if (race_pays(board, question, settings))
        race_question(board, question, settings, watch, stop, search);
    else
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
