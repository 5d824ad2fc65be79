// unique and hints: the puzzle maker's questions, answered by the SAT engine
// on the Board given. A second path is a path that leaves out an edge of the
// first (every covering path has as many edges), so a picture with many
// paths is answered at once and only a unique one needs a proof. A step of
// the path is forced when no path exists without it; one incremental engine
// answers every step in turn, and a path it finds without one step clears
// every step that path also leaves out. An engine that runs out of memory,
// runs past its conflicts or is stopped gives no answer, and neither does the
// question: its unknown is never read as a verdict.
#include "maker/maker.h"
#include "sat/sat.h"

#include <new>

// A question's engine, the Board it was made from, and how the question
// stands: MAKER_ANSWERED until an answer of the engine is none.
struct EngineQuestion {
    const Board& board;
    SatEngine* engine;
    MakerStatus status;
};

// What an engine's answer that is neither SAT_PATH nor SAT_NO_PATH means.
static MakerStatus status_without_answer(const SatEngine* engine, int answer) {
    if (answer == SAT_STOPPED) return MAKER_STOPPED;
    return sat_broken(engine) ? MAKER_OUT_OF_MEMORY : MAKER_UNDECIDED;
}

// Takes an engine's answer: true for SAT_PATH and SAT_NO_PATH, else false
// with the question's status set.
static bool answered(EngineQuestion& question, int answer) {
    if (answer == SAT_PATH || answer == SAT_NO_PATH) return true;
    question.status = status_without_answer(question.engine, answer);
    return false;
}

// The letters of the engine's last path, from the start square.
static std::string model_letters(const EngineQuestion& question) {
    std::string letters;
    int square = start_index(question.board);
    for (int dir; (dir = sat_model_step(question.engine, square)) >= 0; square += DIR_OFFSET[dir])
        letters += DIR_LETTER[dir];
    return letters;
}

// How the first question went: the reasons or the engine said no path, or a
// path was found (then the engine holds it), or no answer (status).
struct FirstPath {
    bool path;
    std::vector<Reason> reasons;
    bool shown_by_engine;
};

// Looks for quick reasons first, then asks the engine for a path.
static FirstPath first_path(EngineQuestion& question) {
    FirstPath first{false, no_path_reasons(question.board, true), false};
    if (!first.reasons.empty()) return first;
    int answer = sat_begin(question.engine, INT64_MAX);
    if (!answered(question, answer)) return first;
    first.path = answer == SAT_PATH;
    first.shown_by_engine = !first.path;
    return first;
}

// A new engine for the question; null (the status set) when memory ran out.
static SatEngine* new_engine(const Board& board, const MakerOptions& options, StopRequest* stop,
                             MakerStatus& status) {
    SatEngine* engine = sat_new(board, SatOptions{options.conflicts}, stop);
    if (!engine) status = MAKER_OUT_OF_MEMORY;
    return engine;
}

// ---- unique ---------------------------------------------------------------------

static void unique_answer(EngineQuestion& question, Uniqueness& unique) {
    FirstPath first = first_path(question);
    unique.reasons = std::move(first.reasons);
    unique.shown_by_engine = first.shown_by_engine;
    if (!first.path) return;
    unique.paths.push_back(model_letters(question));
    sat_block_path(question.engine);
    int second = sat_resume(question.engine, INT64_MAX);
    if (!answered(question, second)) return;
    unique.answer = second == SAT_PATH ? ANSWER_SEVERAL : ANSWER_ONE;
    if (second == SAT_PATH) unique.paths.push_back(model_letters(question));
}

Uniqueness ask_unique(const Board& board, const MakerOptions& options, StopRequest* stop) {
    Uniqueness unique{MAKER_ANSWERED, ANSWER_NONE, {}, {}, false};
    SatEngine* engine = new_engine(board, options, stop, unique.status);
    if (!engine) return unique;
    EngineQuestion question{board, engine, MAKER_ANSWERED};
    try {
        unique_answer(question, unique);
    } catch (const std::bad_alloc&) {
        question.status = MAKER_OUT_OF_MEMORY;
    }
    sat_free(engine);
    if (question.status != MAKER_ANSWERED)
        return Uniqueness{question.status, ANSWER_NONE, {}, {}, false};
    return unique;
}

// ---- hints ----------------------------------------------------------------------

// A step of the engine's first path, and what is known of it so far.
struct PathStep {
    Step step;
    bool forced, cleared;
};

// Whether the engine's last path has the edge of a step, either way round.
static bool model_has(const SatEngine* engine, const Step& step) {
    int next = step.square + DIR_OFFSET[step.dir];
    return sat_model_step(engine, step.square) == step.dir ||
           sat_model_step(engine, next) == (step.dir ^ 2);
}

static std::vector<PathStep> path_steps(const EngineQuestion& question) {
    std::vector<PathStep> steps;
    int square = start_index(question.board);
    for (int dir; (dir = sat_model_step(question.engine, square)) >= 0; square += DIR_OFFSET[dir])
        steps.push_back(
            PathStep{Step{static_cast<int16_t>(square), static_cast<int8_t>(dir)}, false, false});
    return steps;
}

// Asks for a path without each step in turn; a path found clears every step
// it leaves out too. False when the engine gave no answer (the status set).
static bool find_forced(EngineQuestion& question, std::vector<PathStep>& steps) {
    for (PathStep& step : steps) {
        if (step.cleared) continue;
        int answer = sat_try_without_step(question.engine, step.step.square, step.step.dir);
        if (!answered(question, answer)) return false;
        if (answer == SAT_NO_PATH) {
            step.forced = true;
            continue;
        }
        for (PathStep& other : steps)
            if (!other.forced && !model_has(question.engine, other.step)) other.cleared = true;
    }
    return true;
}

static void hints_answer(EngineQuestion& question, Hints& hints) {
    FirstPath first = first_path(question);
    hints.reasons = std::move(first.reasons);
    hints.shown_by_engine = first.shown_by_engine;
    if (!first.path) return;
    hints.path = model_letters(question);
    std::vector<PathStep> steps = path_steps(question);
    if (!find_forced(question, steps)) return;
    for (const PathStep& step : steps)
        if (step.forced) hints.forced.push_back(step.step);
    hints.answer = hints.forced.size() == steps.size() ? ANSWER_ONE : ANSWER_SEVERAL;
}

Hints ask_hints(const Board& board, const MakerOptions& options, StopRequest* stop) {
    Hints hints{MAKER_ANSWERED, ANSWER_NONE, {}, {}, {}, false};
    SatEngine* engine = new_engine(board, options, stop, hints.status);
    if (!engine) return hints;
    EngineQuestion question{board, engine, MAKER_ANSWERED};
    try {
        hints_answer(question, hints);
    } catch (const std::bad_alloc&) {
        question.status = MAKER_OUT_OF_MEMORY;
    }
    sat_free(engine);
    if (question.status != MAKER_ANSWERED)
        return Hints{question.status, ANSWER_NONE, {}, {}, {}, false};
    return hints;
}
