// The engines behind one call. A count with nothing shown goes to the sweep,
// which counts without walking the paths; on a large picture the SAT engine
// is asked first whether there is a path at all, as the sweep of a picture
// without one can fill its tables for seconds before it finds that out. Every
// other question, and a count the sweep gives up on, goes to the search,
// which asks the SAT engine itself where it does not answer soon. With two
// threads or more, the first path and whether there is a path are races
// (below).
#include "solve/solve.h"

#include "path/path.h"

#include "platform/platform.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <utility>

// Floor squares from which the sweep asks the engine first whether there is a
// path at all, and the conflicts it may spend on that.
constexpr int SWEEP_ASKS_ENGINE = 100;
constexpr int64_t SWEEP_ENGINE_CONFLICTS = 20000;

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
    if (question.show == SHOW_TRACE || question.tuning.original_tests) return SearchMode::original;
    if (question.show == SHOW_REPLAY) return SearchMode::turning;
    if (question.ask == ASK_EXISTS) return SearchMode::exists;
    return SearchMode::with_engine;
}

static Verdict verdict_of(int64_t paths, std::string text, AnsweredBy answered_by) {
    return Verdict{paths, std::move(text), answered_by, 0, 0, false, "", 0};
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
    bool refused = counted.status == COUNT_REFUSED;
    if (watch.sweep_gave_up && (refused || counted.bytes > 0))
        watch.sweep_gave_up(watch.watcher, refused, counted.bytes);
    return false;
}

// ---- Watching the search ---------------------------------------------------
//
// The search tells solve/ what it does through its hooks; solve/ hands the
// caller's watch what a person sees of it (the squares, the paths as
// letters, the paths so far) and keeps the first path for the verdict.

struct Watching {
    const SolveWatch* watch;
    bool stream;               // paths go to the watch as they are found
    StopRequest asked;         // the caller's request, and a hook's that asks to stop
    bool hook_stopped = false; // a hook asked to stop
    std::string first;         // the first path found
    std::string letters;       // the path being handed on
};

// The letters of the path the search holds.
static void path_of(const Search& s, std::string& letters) {
    letters = path_letters(s.moves, s.depth);
}

static void square_entered(void* watcher, int16_t col, int16_t row) {
    const SolveWatch& watch = *static_cast<Watching*>(watcher)->watch;
    watch.square_entered(watch.watcher, col, row);
}

static void square_left(void* watcher, int16_t col, int16_t row) {
    const SolveWatch& watch = *static_cast<Watching*>(watcher)->watch;
    watch.square_left(watch.watcher, col, row);
}

static void path_found(void* watcher, const Search& s) {
    Watching& watching = *static_cast<Watching*>(watcher);
    if (s.solution_count == 1) path_of(s, watching.first);
    if (!watching.stream || watching.hook_stopped) return;
    path_of(s, watching.letters);
    if (watching.watch->path_found(watching.watch->watcher, watching.letters, s.solution_count))
        return;
    watching.hook_stopped = true;
    watching.asked.requested.store(true, std::memory_order_relaxed);
}

static void progress(void* watcher, const Search& s) {
    const SolveWatch& watch = *static_cast<Watching*>(watcher)->watch;
    watch.progress(watch.watcher, s.solution_count);
}

// The search's hooks for the question and its watch. A watch that can stop
// the question has its own request, which follows the caller's.
static void watch_search(Search& search, const Question& question, const SolveWatch& watch,
                         StopRequest* stop, Watching& watching) {
    watching.watch = &watch;
    watching.stream =
        watch.path_found && (question.ask == ASK_ALL_PATHS || question.ask == ASK_COUNT ||
                             question.show != SHOW_NOTHING);
    watching.asked.parent = stop;
    search.hooks = SearchHooks{&watching, watch.square_entered ? square_entered : nullptr,
                               watch.square_left ? square_left : nullptr, path_found,
                               watch.progress ? progress : nullptr};
    search.stop = watching.stream ? &watching.asked : stop;
}

// The verdict of the search that answered.
static Verdict verdict_of_search(const Search& search, std::string path) {
    if (search.stopped) return stopped_verdict();
    Verdict verdict = verdict_of(search.solution_count, std::to_string(search.solution_count),
                                 search.engine_answered ? BY_SAT : BY_SEARCH);
    verdict.visit_count = search.visit_count;
    verdict.walk_questions_open = search.walk_questions_open;
    verdict.path = std::move(path);
    return verdict;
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
};

struct Race {
    const Board* board;
    StopRequest calling;         // the calling thread's search: the caller's, and a winner's
    std::atomic<int> winner{-1}; // the racer that answered first
    Racer racers[MOST_RACERS];
    int ready; // racers with their engine or search
};

static bool race_pays(const Board& board, const Question& question, const Settings& settings) {
    uint64_t bound = address_space_limit();
    return settings.count.threads >= 2 && board.floor_count >= RACE_FROM &&
           question.show == SHOW_NOTHING && !question.tuning.original_tests &&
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
    racer.search = new (std::nothrow) Search();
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
    racer.engine = nullptr, racer.search = nullptr;
}

// The racers whose engine or search could be had; one that could not is
// left out.
static void prepare_racers(Race& race, const Question& question, const Settings& settings) {
    race.ready = 0;
    int wanted = std::min(settings.count.threads - 1, MOST_RACERS);
    for (int number = 0; number < wanted; number++) {
        Racer& racer = race.racers[race.ready];
        prepare_racer(race, racer, question, settings, number);
        if (racer.engine || racer.search) race.ready++;
    }
}

// The winner's answer: an engine's verdict, or a search's path and counts
// (the squares entered are the calling thread's search's beside an engine).
static Verdict winner_verdict(Racer& racer, const Search& calling) {
    if (racer.engine) {
        Verdict verdict =
            verdict_of(racer.answer == SAT_PATH, racer.answer == SAT_PATH ? "1" : "0", BY_SAT);
        verdict.visit_count = calling.visit_count;
        verdict.walk_questions_open = calling.walk_questions_open;
        return verdict;
    }
    std::string path;
    if (racer.search->solution_count) path_of(*racer.search, path);
    return verdict_of_search(*racer.search, std::move(path));
}

// The race for the question: the calling thread's search against the
// racers that start, each stopped once one has answered.
static Verdict race_question(const Board& board, const Question& question, const Settings& settings,
                             StopRequest* stop, Search& search, Watching& watching) {
    Race* race = new (std::nothrow) Race;
    if (!race) {
        search_paths(search, board, search_for(question), 0);
        return verdict_of_search(search, std::move(watching.first));
    }
    race->board = &board;
    race->calling.parent = stop;
    prepare_racers(*race, question, settings);
    search.stop = &race->calling;
    run_threads(
        race->ready, [race](int number) { run_racer(race, number); },
        [&](int started) {
            // A racer whose thread did not start gives its memory back first:
            // the search on this thread needs it more than an engine that
            // will not run.
            for (int i = started; i < race->ready; i++) free_racer(race->racers[i]);
            search_paths(search, board, search_for(question), 0);
            for (int i = 0; i < started; i++)
                race->racers[i].stop.requested.store(true, std::memory_order_relaxed);
        });
    search.stop = stop;
    int winner = race->winner.load(std::memory_order_relaxed);
    bool caller_stopped = stop && stop->requested.load(std::memory_order_relaxed);
    Verdict verdict = search.stopped && !caller_stopped && winner >= 0
                          ? winner_verdict(race->racers[winner], search)
                          : verdict_of_search(search, std::move(watching.first));
    for (int i = 0; i < race->ready; i++) free_racer(race->racers[i]);
    delete race;
    return verdict;
}

// The question by the search, on the calling thread or in a race.
static Verdict search_question(const Board& board, const Question& question,
                               const Settings& settings, const SolveWatch& watch,
                               StopRequest* stop) {
    auto search = std::make_unique<Search>();
    search->options = settings.search;
    search->sat_options = settings.sat;
    Watching watching;
    watch_search(*search, question, watch, stop, watching);
    if (race_pays(board, question, settings))
        return race_question(board, question, settings, stop, *search, watching);
    bool all = question.ask == ASK_ALL_PATHS || question.ask == ASK_COUNT;
    search_paths(*search, board, search_for(question), all);
    if (watching.hook_stopped) return stopped_verdict();
    return verdict_of_search(*search, std::move(watching.first));
}

Verdict solve_puzzle(const Board& board, const Question& question, const Settings& settings,
                     const SolveWatch& watch, StopRequest* stop) {
    Verdict verdict{};
    if (question.ask == ASK_COUNT && question.show == SHOW_NOTHING &&
        !question.tuning.original_tests && count_by_sweep(board, settings, watch, stop, verdict))
        return verdict;
    return search_question(board, question, settings, watch, stop);
}

int engine_alone(const Board& board, const Settings& settings) {
    SatOptions options = settings.sat;
    options.conflict_budget = INT64_MAX;
    SatEngine* engine = sat_new(board, options, nullptr);
    int verdict = sat_begin(engine, INT64_MAX);
    sat_free(engine);
    return verdict;
}
