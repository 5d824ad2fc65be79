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

#include <cstdlib>
#include <string>
#include <utility>

// Floor squares from which the sweep asks the engine first whether there is a
// path at all, and the conflicts it may spend on that.
constexpr int SWEEP_ASKS_ENGINE = 100;
constexpr int64_t SWEEP_ENGINE_CONFLICTS = 20000;

// The engine refutes most large pictures without a path in milliseconds,
// which costs less than the sweep of any picture that size.
static bool engine_refutes_sweep(const Board& board, const Search& search) {
    if (board.floor_count < SWEEP_ASKS_ENGINE) return false;
    SatEngine* engine = sat_new(board, search.sat_options, search.stop);
    int verdict = sat_begin(engine, SWEEP_ENGINE_CONFLICTS);
    sat_free(engine);
    if (verdict == SAT_STOPPED) exit_on_key(); // for now: the program's status on a key
    return verdict == SAT_NO_PATH;
}

static SearchMode search_for(const Question& question) {
    if (question.show == SHOW_TRACE || question.original_tests) return SearchMode::original;
    if (question.show == SHOW_REPLAY) return SearchMode::turning;
    if (question.ask == ASK_EXISTS) return SearchMode::exists;
    return SearchMode::with_engine;
}

void (*sweep_gave_up)(const CountResult& result);

// Temporary, until the program reads its settings once and hands them down:
// the count's options from TRAZOR_MEMORY and TRAZOR_THREADS, each where it
// reads, else its default, as the sweep read them itself before.
static CountOptions count_options_of_environment() {
    CountOptions options{0, 0};
    const char* memory = std::getenv("TRAZOR_MEMORY");
    if (!memory || !read_memory_size(memory, options.memory_bound))
        options.memory_bound = default_memory_bound();
    const char* threads = std::getenv("TRAZOR_THREADS");
    if (!threads || !read_thread_count(threads, options.threads))
        options.threads = default_thread_count();
    return options;
}

static Verdict verdict_of(int64_t paths, std::string text, int16_t answered_by) {
    return Verdict{paths, std::move(text), answered_by, 0, 0};
}

Verdict solve_puzzle(Question question, Search& search) {
    Board board = current_board();
    bool all = question.ask == ASK_ALL_PATHS || question.ask == ASK_COUNT;
    if (question.ask == ASK_COUNT && question.show == SHOW_NOTHING && !question.original_tests) {
        if (engine_refutes_sweep(board, search)) return verdict_of(0, "0", BY_SAT);
        // Temporary, until the caller hands in its own stop request: the
        // keyboard is the poll, and a key ends the program, as in the search.
        StopRequest stop;
        stop.poll = key_pending;
        CountResult counted = count_paths(board, count_options_of_environment(), &stop);
        if (counted.status == COUNT_STOPPED) exit_on_key();
        if (counted.status == COUNT_DONE) {
            Verdict verdict = verdict_of(counted.paths, counted.text, BY_SWEEP);
            verdict.states = counted.states;
            return verdict;
        }
        if (sweep_gave_up && (counted.status == COUNT_REFUSED || counted.bytes > 0))
            sweep_gave_up(counted);
    }
    search_paths(search, board, search_for(question), all);
    if (search.stopped) exit_on_key(); // for now: the program's status on a key
    Verdict verdict = verdict_of(search.solution_count, std::to_string(search.solution_count),
                                 search.engine_answered ? BY_SAT : BY_SEARCH);
    verdict.squares_entered = search.visit_count;
    return verdict;
}
