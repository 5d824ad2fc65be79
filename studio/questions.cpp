// unique, hints and a path with its count, on the picture laid on the Board,
// each within its bound. The SAT engine answers them as trazor-pic's unique
// and hints do: a second path is a path that leaves out an edge of the first,
// a step is forced when no path exists without it, and a path found without
// one step clears every step that path also leaves out. Where the engine runs
// past the bound the answer is open (with what it had found), never a guess.
//
// Transitional: a copy of pic/maker.cpp's questions that returns data; it
// goes when the maker library lands (see questions.h).
#include "studio/questions.h"
#include "count/count.h"
#include "sat/sat.h"

#include <algorithm>

bool bound_reached(const Bound& bound) {
    return stop_due(bound.stop) || std::chrono::steady_clock::now() >= bound.deadline;
}

const char* answer_word(Answer answer) {
    switch (answer) {
    case Answer::one:
        return "one";
    case Answer::several:
        return "several";
    case Answer::none:
        return "none";
    case Answer::open:
        return "open";
    case Answer::stopped:
        return "stopped";
    case Answer::path:
        return "path";
    case Answer::done:
        return "done";
    }
    return "open";
}

// Open when the bound was reached by the clock or the engine's conflicts,
// stopped when another edit asked for it.
static Answer unsettled(const Bound& bound) {
    return bound.stop && bound.stop->requested.load() ? Answer::stopped : Answer::open;
}

// The letters of the engine's last path, from the start square.
static std::string model_letters() {
    std::string letters;
    int square = start_row * BOARD_WIDTH + start_col;
    for (int dir; (dir = sat_model_step(square)) >= 0; square += DIR_OFFSET[dir])
        letters += DIR_LETTER[dir];
    return letters;
}

// The direction out of each square along the letters, -1 where none.
static std::vector<int> steps_of(const std::string& letters) {
    std::vector<int> out(BOARD_CELLS, -1);
    int square = start_row * BOARD_WIDTH + start_col;
    for (char letter : letters) {
        int dir = static_cast<int>(std::find(DIR_LETTER, DIR_LETTER + 4, letter) - DIR_LETTER);
        out[static_cast<size_t>(square)] = dir;
        square += DIR_OFFSET[dir];
    }
    return out;
}

// What the question knows before any path: the quick reasons, or the
// engine's first answer within the bound. SAT_PATH leaves the engine
// running; the caller ends it.
struct Start {
    int verdict; // SAT_PATH, SAT_NO_PATH or SAT_UNKNOWN
    std::vector<Reason> reasons;
};

static Start first_path(const Bound& bound) {
    Start start{SAT_NO_PATH, quick_reasons()};
    if (!start.reasons.empty()) return start;
    if (bound_reached(bound)) return Start{SAT_UNKNOWN, {}};
    sat_set_budget(bound.conflicts);
    start.verdict = sat_begin(INT64_MAX);
    return start;
}

// The sweep counts a picture at once when the narrower side of the floor's
// bounding box is this short: its frontier holds few states.
constexpr int CHEAP_COUNT_SIDE = 8;

// The number of paths where the sweep finds it at once, else empty.
static std::string cheap_count() {
    SquareBox box = path_square_box(current_board());
    if (std::min(box.bottom - box.top, box.right - box.left) + 1 > CHEAP_COUNT_SIDE) return "";
    return count_paths(start_col, start_row) ? path_count_text() : "";
}

static Uniqueness second_path(const Bound& bound, const std::string& first) {
    Uniqueness result{Answer::one, {first}, {}, {}, false};
    std::string count = cheap_count();
    if (count == "1") return result;
    sat_block_path();
    int verdict = bound_reached(bound) ? SAT_UNKNOWN : sat_resume(INT64_MAX);
    if (verdict == SAT_NO_PATH) return result;
    if (verdict == SAT_UNKNOWN) {
        result.answer = unsettled(bound);
        return result;
    }
    result.answer = Answer::several;
    result.paths.push_back(model_letters());
    std::vector<int> one = steps_of(first), two = steps_of(result.paths[1]);
    for (int index = 0; index < BOARD_CELLS; index++)
        if (one[static_cast<size_t>(index)] != two[static_cast<size_t>(index)])
            result.apart.push_back(index);
    return result;
}

Uniqueness ask_unique(const Bound& bound) {
    Start start = first_path(bound);
    Uniqueness result{Answer::none, {}, {}, start.reasons, start.reasons.empty()};
    if (start.verdict == SAT_UNKNOWN) result = Uniqueness{unsettled(bound), {}, {}, {}, false};
    if (start.verdict == SAT_PATH) result = second_path(bound, model_letters());
    sat_end();
    return result;
}

// ---- hints ----------------------------------------------------------------

struct PathStep {
    Step step;
    bool forced, cleared;
};

// Whether the engine's last path has the edge of a step, either way round.
static bool model_has(const Step& step) {
    int next = step.square + DIR_OFFSET[step.dir];
    return sat_model_step(step.square) == step.dir || sat_model_step(next) == (step.dir ^ 2);
}

static std::vector<PathStep> path_steps() {
    std::vector<PathStep> steps;
    int square = start_row * BOARD_WIDTH + start_col;
    for (int dir; (dir = sat_model_step(square)) >= 0; square += DIR_OFFSET[dir])
        steps.push_back(PathStep{{square, dir}, false, false});
    return steps;
}

// Asks for a path without each step in turn until the bound; a path found
// clears every step it leaves out too. Returns the steps left undecided.
static int find_forced(std::vector<PathStep>& steps, const Bound& bound) {
    int undecided = 0;
    for (PathStep& step : steps) {
        if (step.cleared) continue;
        int verdict = bound_reached(bound) ? SAT_UNKNOWN
                                           : sat_try_without_step(step.step.square, step.step.dir);
        if (verdict == SAT_UNKNOWN) {
            undecided++;
            continue;
        }
        step.forced = verdict == SAT_NO_PATH;
        if (step.forced) continue;
        for (PathStep& other : steps)
            if (!other.forced && !model_has(other.step)) other.cleared = true;
    }
    return undecided;
}

Hints ask_hints(const Bound& bound) {
    Start start = first_path(bound);
    Hints hints{Answer::none, {}, 0, 0, start.reasons, start.reasons.empty()};
    if (start.verdict == SAT_UNKNOWN) hints = Hints{unsettled(bound), {}, 0, 0, {}, false};
    if (start.verdict == SAT_PATH) {
        std::vector<PathStep> steps = path_steps();
        hints = Hints{Answer::done, {}, static_cast<int>(steps.size()), 0, {}, false};
        hints.undecided = find_forced(steps, bound);
        if (hints.undecided) hints.answer = unsettled(bound);
        for (const PathStep& step : steps)
            if (step.forced) hints.forced.push_back(step.step);
    }
    sat_end();
    return hints;
}

// ---- a path and the count -------------------------------------------------

Solution ask_solution(const Bound& bound) {
    Start start = first_path(bound);
    Solution solution{Answer::none, "", "0", start.reasons, start.reasons.empty()};
    if (start.verdict == SAT_UNKNOWN) solution = Solution{unsettled(bound), "", "", {}, false};
    if (start.verdict == SAT_PATH) {
        solution = Solution{Answer::path, model_letters(), "", {}, false};
        if (!bound_reached(bound)) solution.count = cheap_count();
    }
    sat_end();
    return solution;
}
