// The engines behind one call. A count with nothing shown goes to the sweep,
// which counts without walking the paths; on a large picture the SAT engine
// is asked first whether there is a path at all, as the sweep of a picture
// without one can fill its tables for seconds before it finds that out. Every
// other question, and a count the sweep gives up on, goes to the search,
// which asks the SAT engine itself where it does not answer soon.
#include "solve/solve.h"

#include "count/count.h"
#include "platform/platform.h"
#include "sat/sat.h"
#include "search/search.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>

// Floor squares from which the sweep asks the engine first whether there is a
// path at all, and the conflicts it may spend on that.
constexpr int SWEEP_ASKS_ENGINE = 100;
constexpr int64_t SWEEP_ENGINE_CONFLICTS = 20000;

// The engine refutes most large pictures without a path in milliseconds,
// which costs less than the sweep of any picture that size.
static bool engine_refutes_sweep() {
    if (floor_count < SWEEP_ASKS_ENGINE) return false;
    StopRequest keys;
    keys.poll = key_pending;
    SatEngine* engine = sat_new(current_board(), SatOptions{}, &keys);
    int verdict = sat_begin(engine, SWEEP_ENGINE_CONFLICTS);
    sat_free(engine);
    if (verdict == SAT_STOPPED) exit_on_key(); // for now: the program's status on a key
    return verdict == SAT_NO_PATH;
}

static int16_t search_for(const Question& question) {
    if (question.show == SHOW_TRACE || question.original_tests) return SEARCH_ORIGINAL;
    if (question.show == SHOW_REPLAY) return SEARCH_TURNING;
    if (question.ask == ASK_EXISTS) return SEARCH_EXISTS;
    return SEARCH_WITH_ENGINE;
}

void (*sweep_gave_up)(uint64_t bytes);

// ---- The race for whether a path exists ----------------------------------------
//
// The search (with its own engine turns) on the calling thread, and SAT
// engines of other settings on threads of their own, each with its own engine
// and stop request. The first verdict wins; the others are stopped and joined
// before the race returns, and the verdict is the same whichever wins. The
// engines take wildly different times on the same picture by their settings
// (the rooms of the benchmark: up to 391 ms with CaDiCaL's first phase, 668
// ms with the other, at most 201 ms for the first of the two). Only the
// calling thread polls the keyboard: a key stops the search, which ends the
// race. With one thread, or on a small picture, the search answers alone.

// What the race found: a path or none, whether an engine answered (a racer,
// or the search's own engine), and whether a key stopped it, in which case
// it has no verdict and the caller ends the program.
struct RaceResult {
    int found;
    bool by_engine;
    bool key;
};

// The engines' settings, in the order threads are given to them: the other
// first phase first, as the search's own engine turns have CaDiCaL's.
constexpr int MOST_RACERS = 2;
constexpr int RACER_PHASE[MOST_RACERS] = {0, 1};

// Floor squares from which a race pays for its threads: the search answers
// smaller pictures in well under a thread's start.
constexpr int RACE_FROM = 100;
// The address space a race needs at least, for its threads' stacks and
// engines: under a tighter bound (ulimit -v) a thread's stack could leave
// the search's deep recursion no room to grow, and the search answers alone.
constexpr uint64_t RACE_ADDRESS_SPACE = uint64_t{256} << 20;

static bool race_pays(int threads) {
    uint64_t bound = address_space_limit();
    return threads >= 2 && floor_count >= RACE_FROM && (bound == 0 || bound >= RACE_ADDRESS_SPACE);
}

struct Racer {
    SatEngine* engine;
    StopRequest stop;
    std::atomic<int> verdict{SAT_UNKNOWN};
    std::thread thread;
};

struct Race {
    StopRequest search_stop;     // set by the racer that answers first
    std::atomic<int> winner{-1}; // that racer's number
    Racer racers[MOST_RACERS];
    int started;
};

// A racer's thread: the engine's verdict, unbounded; one that answers first
// stops the search, which ends the race.
static void run_racer(Race* race, int number) {
    Racer& racer = race->racers[number];
    int verdict = sat_begin(racer.engine, INT64_MAX);
    racer.verdict.store(verdict, std::memory_order_release);
    if (verdict != SAT_PATH && verdict != SAT_NO_PATH) return;
    int none = -1;
    if (race->winner.compare_exchange_strong(none, number))
        race->search_stop.requested.store(true, std::memory_order_relaxed);
}

// Starts up to `count` racers; one whose engine or thread cannot be had is
// left out.
static void start_racers(Race& race, int count) {
    race.started = 0;
    for (int i = 0; i < count && i < MOST_RACERS; i++) {
        Racer& racer = race.racers[race.started];
        SatOptions options;
        options.conflict_budget = INT64_MAX;
        options.first_phase = RACER_PHASE[i];
        racer.engine = sat_new(current_board(), options, &racer.stop);
        if (!racer.engine) continue;
        try {
            racer.thread = std::thread(run_racer, &race, race.started);
        } catch (const std::system_error&) {
            sat_free(racer.engine);
            continue;
        }
        race.started++;
    }
}

static void stop_racers(Race& race) {
    for (int i = 0; i < race.started; i++)
        race.racers[i].stop.requested.store(true, std::memory_order_relaxed);
    for (int i = 0; i < race.started; i++) {
        race.racers[i].thread.join();
        sat_free(race.racers[i].engine);
    }
}

static RaceResult race_existence(int threads) {
    if (!race_pays(threads)) {
        int found = search_paths(SEARCH_EXISTS, 0);
        return RaceResult{found, engine_answered != 0, false};
    }
    Race* race = new (std::nothrow) Race;
    if (!race) {
        int found = search_paths(SEARCH_EXISTS, 0);
        return RaceResult{found, engine_answered != 0, false};
    }
    start_racers(*race, threads - 1);
    int found = search_paths(SEARCH_EXISTS, 0, &race->search_stop);
    RaceResult result{found, engine_answered != 0, search_key_seen != 0};
    bool stopped = race->search_stop.requested.load(std::memory_order_relaxed);
    // Joined, the racers have nothing more to say: the winner is settled.
    stop_racers(*race);
    int winner = race->winner.load(std::memory_order_relaxed);
    if (stopped && !result.key && winner >= 0) {
        result.found = race->racers[winner].verdict.load(std::memory_order_relaxed) == SAT_PATH;
        result.by_engine = true;
    }
    delete race;
    return result;
}

// Whether there is a path, by the race of the search and the engines on
// TRAZOR_THREADS threads; a key that stopped it ends the program once the
// threads are joined.
static Verdict exists_by_race() {
    RaceResult result = race_existence(count_threads());
    if (result.key) exit_on_key();
    Verdict verdict = Verdict{result.found, result.found ? "1" : "0",
                              result.by_engine ? BY_SAT : BY_SEARCH, 0, 0};
    verdict.squares_entered = visit_count;
    return verdict;
}

static Verdict verdict_of(int64_t paths, const char* text, int16_t answered_by) {
    return Verdict{paths, text, answered_by, 0, 0};
}

Verdict solve_puzzle(Question question) {
    static char text[24];
    bool all = question.ask == ASK_ALL_PATHS || question.ask == ASK_COUNT;
    if (question.ask == ASK_COUNT && question.show == SHOW_NOTHING && !question.original_tests) {
        if (engine_refutes_sweep()) return verdict_of(0, "0", BY_SAT);
        if (count_paths(start_col, start_row)) {
            Verdict verdict = verdict_of(path_count, path_count_text(), BY_SWEEP);
            verdict.states = counted_states;
            return verdict;
        }
        uint64_t bound = count_memory_bound();
        if (sweep_gave_up && bound > 0) sweep_gave_up(bound);
    }
    if (search_for(question) == SEARCH_EXISTS) return exists_by_race();
    search_paths(search_for(question), all);
    std::snprintf(text, sizeof text, "%" PRId64, solution_count);
    Verdict verdict = verdict_of(solution_count, text, engine_answered ? BY_SAT : BY_SEARCH);
    verdict.squares_entered = visit_count;
    return verdict;
}
