// unique and hints: the puzzle maker's questions, answered by the SAT engine
// on the Board given. A second path is a path that leaves out an edge of the
// first (every covering path has as many edges), so a picture with many
// paths is answered at once and only a unique one needs a proof. A step of
// the path is forced when no path exists without it; an incremental engine
// answers step after step, and a path it finds without one step clears
// every step that path also leaves out; with threads, engines of their own
// take the steps side by side. An engine that runs out of memory,
// runs past its conflicts or is stopped gives no answer, and neither does the
// question: its unknown is never read as a verdict.
#include "maker/maker.h"
#include "path/path.h"
#include "sat/sat.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

// A question's engine, the Board it was made from, and how the question
// stands: MAKER_ANSWERED until an answer of the engine is none.
struct EngineQuestion {
    const Board& board;
    SatEngine* engine;
    MakerStatus status;
    const Rules* rules; // a numbered puzzle's, or null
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

// The engine's last path, from the start square.
static Path model_path(const EngineQuestion& question) {
    Path path{static_cast<int16_t>(start_index(question.board)), {}};
    int square = path.start;
    for (int dir; (dir = sat_model_step(question.engine, square)) >= 0; square += DIR_OFFSET[dir])
        path.dirs.push_back(static_cast<int8_t>(dir));
    return path;
}

// Whether the picture has any path: the reasons or the engine said no path,
// or a path was found (then the engine holds it), or no answer (status).
struct AnyPath {
    bool path;
    std::vector<Reason> reasons;
    bool shown_by_engine;
};

// Looks for quick reasons first (of the numbers too), then asks the engine
// for a path.
static AnyPath find_any_path(EngineQuestion& question) {
    AnyPath any{false,
                question.rules ? no_path_reasons(question.board, *question.rules, true)
                               : no_path_reasons(question.board, true),
                false};
    if (!any.reasons.empty()) return any;
    int answer = sat_begin(question.engine, INT64_MAX);
    if (!answered(question, answer)) return any;
    any.path = answer == SAT_PATH;
    any.shown_by_engine = !any.path;
    return any;
}

// A new engine for the question; null (the status set) when memory ran out.
static SatEngine* new_engine(const Board& board, const MakerOptions& options, StopRequest* stop,
                             MakerStatus& status) {
    SatEngine* engine = sat_new(board, SatOptions{options.conflicts}, stop);
    if (!engine) status = MAKER_OUT_OF_MEMORY;
    if (engine && options.rules) sat_set_rules(engine, *options.rules);
    return engine;
}

// The Board a question asks about: the caller's, with the walls between
// squares of the rules shut, which the reasons and the walk read.
static Board shut_board(const Board& board, const MakerOptions& options) {
    return options.rules ? walled_board(board, *options.rules) : board;
}

// ---- unique ---------------------------------------------------------------------

static void unique_answer(EngineQuestion& question, Uniqueness& unique) {
    AnyPath any = find_any_path(question);
    unique.reasons = std::move(any.reasons);
    unique.shown_by_engine = any.shown_by_engine;
    if (!any.path) return;
    unique.paths.push_back(path_letters(model_path(question)));
    sat_block_path(question.engine);
    int second = sat_resume(question.engine, INT64_MAX);
    if (!answered(question, second)) return;
    unique.answer = second == SAT_PATH ? ANSWER_SEVERAL : ANSWER_ONE;
    if (second == SAT_PATH) unique.paths.push_back(path_letters(model_path(question)));
}

Uniqueness ask_unique(const Board& picture, const MakerOptions& options, StopRequest* stop) {
    Uniqueness unique{MAKER_ANSWERED, ANSWER_NONE, {}, {}, false};
    Board board = shut_board(picture, options);
    SatEngine* engine = new_engine(board, options, stop, unique.status);
    if (!engine) return unique;
    EngineQuestion question{board, engine, MAKER_ANSWERED, options.rules};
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

static std::vector<PathStep> model_steps(const EngineQuestion& question) {
    std::vector<PathStep> steps;
    for (const Step& step : path_steps(model_path(question)))
        steps.push_back(PathStep{step, false, false});
    return steps;
}

// The steps of one hints question as its workers share them: each step open,
// forced or cleared (a path without it was found), the next step a worker
// takes, and how the question stands (the first worker without an answer
// sets it). Which steps are forced does not depend on the order the workers
// take them in: a step is forced when no path exists without it.
constexpr uint8_t STEP_OPEN = 0;
constexpr uint8_t STEP_FORCED = 1;
constexpr uint8_t STEP_CLEARED = 2;

struct ForcedSteps {
    const std::vector<PathStep>& steps;
    std::vector<std::atomic<uint8_t>> state;
    std::atomic<size_t> next{0};
    std::atomic<int16_t> status{MAKER_ANSWERED};
};

// One worker on its engine: asks for a path without each step it takes;
// a path found clears every step it leaves out too.
static void find_forced(ForcedSteps& shared, SatEngine* engine) {
    const std::vector<PathStep>& steps = shared.steps;
    for (size_t i; (i = shared.next++) < steps.size();) {
        // 1. A step cleared meanwhile needs no question; a failed worker
        // ends every other.
        if (shared.status.load() != MAKER_ANSWERED) return;
        if (shared.state[i].load() != STEP_OPEN) continue;
        int answer = sat_try_without_step(engine, steps[i].step.square, steps[i].step.dir);
        if (answer == SAT_NO_PATH) {
            shared.state[i].store(STEP_FORCED);
            continue;
        }
        if (answer != SAT_PATH) {
            int16_t ok = MAKER_ANSWERED;
            shared.status.compare_exchange_strong(ok, status_without_answer(engine, answer));
            return;
        }
        // 2. The path found leaves these steps out: none of them is forced.
        for (size_t j = 0; j < steps.size(); j++) {
            uint8_t open = STEP_OPEN;
            if (!model_has(engine, steps[j].step))
                shared.state[j].compare_exchange_strong(open, STEP_CLEARED);
        }
    }
}

// A worker of its own engine, made from the Board, with a first path.
static void find_forced_on_new_engine(ForcedSteps& shared, const Board& board,
                                      const MakerOptions& options, StopRequest* stop) {
    MakerStatus status = MAKER_ANSWERED;
    SatEngine* engine = new_engine(board, options, stop, status);
    if (!engine) return;
    try {
        if (sat_begin(engine, INT64_MAX) == SAT_PATH) find_forced(shared, engine);
    } catch (const std::bad_alloc&) {
        // This worker leaves the steps to the others.
    }
    sat_free(engine);
}

// The forced steps, asked on the question's engine and on options.threads - 1
// engines more on threads of their own (as many as start); false when the
// engines gave no answer (the status set).
static bool find_forced(EngineQuestion& question, const MakerOptions& options, StopRequest* stop,
                        std::vector<PathStep>& steps) {
    ForcedSteps shared{steps, std::vector<std::atomic<uint8_t>>(steps.size())};
    // The threads that started do the work.
    run_threads(
        steps.size() > 1 ? options.threads - 1 : 0,
        [&](int) { find_forced_on_new_engine(shared, question.board, options, stop); },
        [&](int) { find_forced(shared, question.engine); });
    question.status = static_cast<MakerStatus>(shared.status.load());
    if (question.status != MAKER_ANSWERED) return false;
    for (size_t i = 0; i < steps.size(); i++) steps[i].forced = shared.state[i] == STEP_FORCED;
    return true;
}

static void hints_answer(EngineQuestion& question, const MakerOptions& options, StopRequest* stop,
                         Hints& hints) {
    AnyPath any = find_any_path(question);
    hints.reasons = std::move(any.reasons);
    hints.shown_by_engine = any.shown_by_engine;
    if (!any.path) return;
    hints.path = path_letters(model_path(question));
    std::vector<PathStep> steps = model_steps(question);
    if (!find_forced(question, options, stop, steps)) return;
    for (const PathStep& step : steps)
        if (step.forced) hints.forced.push_back(step.step);
    hints.answer = hints.forced.size() == steps.size() ? ANSWER_ONE : ANSWER_SEVERAL;
}

Hints ask_hints(const Board& picture, const MakerOptions& options, StopRequest* stop) {
    Hints hints{MAKER_ANSWERED, ANSWER_NONE, {}, {}, {}, false};
    Board board = shut_board(picture, options);
    SatEngine* engine = new_engine(board, options, stop, hints.status);
    if (!engine) return hints;
    EngineQuestion question{board, engine, MAKER_ANSWERED, options.rules};
    try {
        hints_answer(question, options, stop, hints);
    } catch (const std::bad_alloc&) {
        question.status = MAKER_OUT_OF_MEMORY;
    }
    sat_free(engine);
    if (question.status != MAKER_ANSWERED)
        return Hints{question.status, ANSWER_NONE, {}, {}, {}, false};
    return hints;
}

// ---- a path's beginning -----------------------------------------------------------

// The steps of the letters from the start, as far as they walk over path
// squares each entered once and cross no wall between squares: their
// squares and directions.
struct Walked {
    std::vector<int> squares;
    std::vector<int8_t> dirs;
};

static Walked walk_letters(const Board& board, const std::string& letters) {
    Walked walked;
    std::vector<bool> entered(BOARD_CELLS, false);
    int square = start_index(board);
    entered[square] = true;
    for (char letter : letters) {
        int dir = letter_direction(letter);
        if (dir < 0) break;
        int next = square + DIR_OFFSET[dir];
        if (next < 0 || next >= BOARD_CELLS || !is_path_square(board, next) || entered[next] ||
            walled_between(board, square, dir))
            break;
        walked.squares.push_back(square);
        walked.dirs.push_back(static_cast<int8_t>(dir));
        entered[next] = true;
        square = next;
    }
    return walked;
}

// How many of the steps the engine's last path begins with.
static int model_follows(const SatEngine* engine, const Walked& walked) {
    size_t n = 0;
    while (n < walked.dirs.size() && sat_model_step(engine, walked.squares[n]) == walked.dirs[n])
        n++;
    return static_cast<int>(n);
}

// The most steps of the walk some path begins with, between `low` (known to
// begin a path) and `high` (known to begin none): the first `count` steps
// are asked as assumptions of the engine, halving the range; a path found
// may follow the walk further than asked, and a refutation may need fewer
// of the steps. -1 when the engine gave no answer (the status set).
static int longest_beginning(EngineQuestion& question, const Walked& walked, int low, int high,
                             int64_t conflicts) {
    while (high - low > 1) {
        int count = low + (high - low) / 2;
        int answer = sat_try_steps(question.engine, walked.squares.data(), walked.dirs.data(),
                                   count, conflicts);
        if (!answered(question, answer)) return -1;
        if (answer == SAT_PATH)
            low = std::max(count, model_follows(question.engine, walked));
        else
            high = std::max(low + 1, std::min(count, sat_refuted_steps(question.engine)));
    }
    return low;
}

static void beginning_answer(EngineQuestion& question, const std::string& letters,
                             int64_t conflicts, PathBeginning& beginning) {
    if (!find_any_path(question).path) {
        beginning.begun = -1;
        return;
    }
    Walked walked = walk_letters(question.board, letters);
    int walk = static_cast<int>(walked.dirs.size());
    int low = model_follows(question.engine, walked);
    // The whole walk first: the usual case of a player on the way.
    int high = walk + 1;
    if (low < walk) {
        int answer = sat_try_steps(question.engine, walked.squares.data(), walked.dirs.data(), walk,
                                   conflicts);
        if (!answered(question, answer)) return;
        if (answer == SAT_PATH)
            low = walk;
        else
            high = std::max(low + 1, std::min(walk, sat_refuted_steps(question.engine)));
    }
    if (low < walk) low = longest_beginning(question, walked, low, high, conflicts);
    if (low < 0) return;
    beginning.begun = low;
    beginning.followed = low == static_cast<int>(letters.size());
}

PathBeginning ask_path_beginning(const Board& picture, const std::string& letters,
                                 const MakerOptions& options, StopRequest* stop) {
    PathBeginning beginning{MAKER_ANSWERED, false, -1};
    Board board = shut_board(picture, options);
    SatEngine* engine = new_engine(board, options, stop, beginning.status);
    if (!engine) return beginning;
    EngineQuestion question{board, engine, MAKER_ANSWERED, options.rules};
    try {
        beginning_answer(question, letters, options.conflicts, beginning);
    } catch (const std::bad_alloc&) {
        question.status = MAKER_OUT_OF_MEMORY;
    }
    sat_free(engine);
    if (question.status != MAKER_ANSWERED) return PathBeginning{question.status, false, -1};
    return beginning;
}
