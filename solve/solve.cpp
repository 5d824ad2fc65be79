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

void (*sweep_gave_up)(uint64_t bytes);

static Verdict verdict_of(int64_t paths, std::string text, int16_t answered_by) {
    return Verdict{paths, std::move(text), answered_by, 0, 0};
}

Verdict solve_puzzle(Question question, Search& search) {
    Board board = current_board();
    bool all = question.ask == ASK_ALL_PATHS || question.ask == ASK_COUNT;
    if (question.ask == ASK_COUNT && question.show == SHOW_NOTHING && !question.original_tests) {
        if (engine_refutes_sweep(board, search)) return verdict_of(0, "0", BY_SAT);
        if (count_paths(board.start_col, board.start_row)) {
            Verdict verdict = verdict_of(path_count, path_count_text(), BY_SWEEP);
            verdict.states = counted_states;
            return verdict;
        }
        uint64_t bound = count_memory_bound();
        if (sweep_gave_up && bound > 0) sweep_gave_up(bound);
    }
    search_paths(search, board, search_for(question), all);
    if (search.stopped) exit_on_key(); // for now: the program's status on a key
    Verdict verdict = verdict_of(search.solution_count, std::to_string(search.solution_count),
                                 search.engine_answered ? BY_SAT : BY_SEARCH);
    verdict.squares_entered = search.visit_count;
    return verdict;
}
