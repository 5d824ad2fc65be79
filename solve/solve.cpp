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

#include <cinttypes>
#include <cstdio>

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
    search_paths(search_for(question), all);
    std::snprintf(text, sizeof text, "%" PRId64, solution_count);
    Verdict verdict = verdict_of(solution_count, text, engine_answered ? BY_SAT : BY_SEARCH);
    verdict.squares_entered = visit_count;
    return verdict;
}
