// The questions on numbered puzzles: the first path and unique asked of the
// SAT engine with the puzzle's rules, and the search in the turning order with
// them, its paths taken as it finds them and stopped by a request of its own
// once it has found as many as the question needs, for every other question
// and where the engine gives up.
#include "path/path.h"
#include "solve/solve.h"

#include <algorithm>
#include <memory>

// What the search's hook gathers: the paths so far, and the request that
// stops the search once there are enough.
struct Gathering {
    int64_t limit;
    bool keep;
    StopRequest enough;
    std::vector<std::string> paths;
    int64_t count = 0;
};

static void gather_path(void* watcher, const Search& s) {
    auto& gathering = *static_cast<Gathering*>(watcher);
    gathering.count++;
    if (gathering.keep) gathering.paths.push_back(path_letters(s.moves, s.depth));
    if (gathering.limit && gathering.count >= gathering.limit)
        gathering.enough.requested.store(true, std::memory_order_relaxed);
}

// The budget of the short search before the engine is asked (squares
// entered times the floor, as SearchOptions::engine_search_budget): a tenth
// of a plain puzzle's. The boards the search answers, the rules' tests
// pruning it, it answers within a few hundred squares (the published boards
// of bench/numbered 40-210, the large ones up to 9000 at 14 x 14, which the
// engine answers as soon); on the made boards it answered none, and the
// plain budget's 7800-14000 squares were half the time of the median.
constexpr int64_t RULED_SEARCH_BUDGET = 200000;

// The paths by the search; `alone` (when given) says whether the engine found
// the one path the search ended on the only one.
static RuledPaths search_ruled_paths(const Board& board, const Rules& rules, int64_t limit,
                                     bool keep, StopRequest* stop, RuledEngine engine,
                                     bool* alone = nullptr) {
    auto search = std::make_unique<Search>();
    SearchMode how = limit == 1 && engine != RuledEngine::search_only ? SearchMode::with_engine
                                                                      : SearchMode::turning;
    search->options.engine_search_budget =
        engine == RuledEngine::engine_at_once ? 0 : RULED_SEARCH_BUDGET;
    Gathering gathering{limit, keep, {}, {}, 0};
    gathering.enough.parent = stop;
    search->rules = &rules;
    search->stop = &gathering.enough;
    search->hooks.watcher = &gathering;
    search->hooks.solution_found = gather_path;
    search_paths(*search, board, how, limit != 1);
    bool reached = limit && gathering.count >= limit;
    bool stopped = search->stopped && !reached;
    if (alone) *alone = !stopped && gathering.count == 1 && search->path_alone;
    return RuledPaths{stopped, gathering.count,
                      stopped ? std::vector<std::string>{} : std::move(gathering.paths)};
}

// ---- The engine's answers ---------------------------------------------------

// Conflicts for each of the engine's questions, and for all of them on one
// engine; past them the search answers.
constexpr int64_t RULED_CONFLICTS = 200000;
constexpr int64_t RULED_BUDGET = 2000000;

struct EngineFree {
    void operator()(SatEngine* e) const { sat_free(e); }
};
using RuledEnginePtr = std::unique_ptr<SatEngine, EngineFree>;

static RuledEnginePtr ruled_engine(const Board& board, const Rules& rules, StopRequest* stop) {
    SatOptions options;
    options.conflict_budget = RULED_BUDGET;
    RuledEnginePtr e(sat_new(board, options, stop));
    sat_set_rules(e.get(), rules);
    return e;
}

// The first direction in the turning order out of the head that a path
// takes besides the steps fixed, into `taken`: SAT_PATH, or the engine's
// SAT_UNKNOWN or SAT_STOPPED. The directions before it are fixed as not
// taken.
static int first_step(SatEngine* e, int head, int first, const std::vector<bool>& visited,
                      int& taken) {
    for (int i = 0; i < 4; i++) {
        int dir = (first + i) & 3, next = head + DIR_OFFSET[dir];
        if (next < 0 || next >= BOARD_CELLS || visited[next]) continue;
        // 1. The engine's last path keeps every fixed step: where it goes
        // on, a path does.
        if (dir == sat_model_step(e, head)) return taken = dir, SAT_PATH;
        // 2. Else the engine is asked.
        int8_t step = static_cast<int8_t>(dir);
        int verdict = sat_try_steps(e, &head, &step, 1, RULED_CONFLICTS);
        if (verdict == SAT_PATH) return taken = dir, SAT_PATH;
        if (verdict != SAT_NO_PATH) return verdict;
        sat_fix_step(e, head, dir, 0);
    }
    return SAT_NO_PATH; // not reached while a path keeps the fixed steps
}

// Walks on from the steps in `letters` (fixed in the engine, its last path
// keeping them), square by square in the first direction of the turning
// order that a path takes: the first path in that order of those that begin
// so. SAT_PATH with the whole path in `letters`, or the engine's SAT_UNKNOWN
// or SAT_STOPPED.
static int walk_first_path(SatEngine* e, const Board& board, std::string& letters) {
    std::vector<bool> visited(BOARD_CELLS, false);
    int head = start_index(board);
    visited[head] = true;
    for (char letter : letters) visited[head += DIR_OFFSET[letter_direction(letter)]] = true;
    while (static_cast<int>(letters.size()) < board.floor_count) {
        int first = letters.empty() ? DIR_RIGHT : (letter_direction(letters.back()) + 3) & 3;
        int dir = -1, verdict = first_step(e, head, first, visited, dir);
        if (verdict != SAT_PATH) return verdict;
        sat_fix_step(e, head, dir, 1);
        letters += DIR_LETTER[dir];
        visited[head += DIR_OFFSET[dir]] = true;
    }
    return SAT_PATH;
}

// A path's squares and steps: squares[i] the square step i leaves.
struct PathSteps {
    std::vector<int> squares;
    std::vector<int8_t> dirs;
};

static PathSteps path_steps_of(const Board& board, const std::string& letters) {
    PathSteps steps;
    for (const Step& step : letter_steps(start_index(board), letters)) {
        steps.squares.push_back(step.square);
        steps.dirs.push_back(step.dir);
    }
    return steps;
}

// With `e` ruling out the first path, the most first steps of it another
// path shares, into `shared`: SAT_PATH, or the engine's SAT_UNKNOWN or
// SAT_STOPPED. Halving between the steps known shared and those known not.
static int longest_shared(SatEngine* e, const PathSteps& first, int& shared) {
    int unshared = static_cast<int>(first.dirs.size()); // the whole path is ruled out
    shared = 0;
    while (unshared - shared > 1) {
        int asked = (shared + unshared) / 2;
        int verdict =
            sat_try_steps(e, first.squares.data(), first.dirs.data(), asked, RULED_CONFLICTS);
        if (verdict == SAT_PATH)
            shared = asked;
        else if (verdict == SAT_NO_PATH)
            unshared = std::clamp(sat_refuted_steps(e), shared + 1, asked);
        else
            return verdict;
    }
    return SAT_PATH;
}

// The second path in the turning order: the first of those that share the
// most first steps with the first path (every other path leaves it sooner,
// so comes later). SAT_PATH with it in `second` and the square where it
// leaves the first in `parting`; SAT_NO_PATH when the first is the only one;
// else the engine's SAT_UNKNOWN or SAT_STOPPED.
static int engine_second_path(const Board& board, const Rules& rules, StopRequest* stop,
                              const std::string& first, std::string& second, int& parting) {
    PathSteps steps = path_steps_of(board, first);
    std::vector<int8_t> by_square(BOARD_CELLS, -1);
    for (size_t i = 0; i < steps.dirs.size(); i++) by_square[steps.squares[i]] = steps.dirs[i];
    RuledEnginePtr e = ruled_engine(board, rules, stop);
    int verdict = sat_begin_other(e.get(), by_square.data());
    int shared = 0;
    if (verdict == SAT_PATH) verdict = longest_shared(e.get(), steps, shared);
    if (verdict != SAT_PATH) return verdict;
    for (int i = 0; i < shared; i++) sat_fix_step(e.get(), steps.squares[i], steps.dirs[i], 1);
    sat_fix_step(e.get(), steps.squares[shared], steps.dirs[shared], 0);
    verdict = sat_resume(e.get(), RULED_CONFLICTS);
    if (verdict != SAT_PATH) return verdict == SAT_NO_PATH ? SAT_UNKNOWN : verdict;
    second = first.substr(0, shared);
    parting = steps.squares[shared];
    return walk_first_path(e.get(), board, second);
}

RuledPaths ruled_paths(const Board& board, const Rules& rules, int64_t limit, bool keep,
                       StopRequest* stop, RuledEngine engine) {
    return search_ruled_paths(board, rules, limit, keep, stop, engine);
}

// The square where two paths of letters from the start part: the last one
// they share.
static int parting_square(const Board& board, const std::string& a, const std::string& b) {
    int square = start_index(board);
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; i++)
        square += DIR_OFFSET[letter_direction(a[i])];
    return square;
}

static RuledUniqueness search_ruled_unique(const Board& board, const Rules& rules,
                                           StopRequest* stop) {
    RuledPaths found = search_ruled_paths(board, rules, 2, true, stop, RuledEngine::search_only);
    if (found.stopped) return RuledUniqueness{true, RULED_NONE, {}, -1};
    RuledAnswer answer = found.count == 0   ? RULED_NONE
                         : found.count == 1 ? RULED_ONE
                                            : RULED_SEVERAL;
    int parting =
        answer == RULED_SEVERAL ? parting_square(board, found.paths[0], found.paths[1]) : -1;
    return RuledUniqueness{false, answer, std::move(found.paths), parting};
}

// The first path by the search the engine guides, which often learns on the
// way that it is the only one; else the second asked of an engine of its
// own; where that one gives up, the search alone answers.
RuledUniqueness ruled_unique(const Board& board, const Rules& rules, StopRequest* stop,
                             RuledEngine engine) {
    if (engine == RuledEngine::search_only || board.floor_count == 0)
        return search_ruled_unique(board, rules, stop);
    bool alone = false;
    RuledPaths found = search_ruled_paths(board, rules, 1, true, stop, engine, &alone);
    if (found.stopped) return RuledUniqueness{true, RULED_NONE, {}, -1};
    if (found.count == 0) return RuledUniqueness{false, RULED_NONE, {}, -1};
    if (alone) return RuledUniqueness{false, RULED_ONE, found.paths, -1};
    std::string second;
    int parting = -1;
    int verdict = engine_second_path(board, rules, stop, found.paths[0], second, parting);
    if (verdict == SAT_STOPPED) return RuledUniqueness{true, RULED_NONE, {}, -1};
    if (verdict == SAT_NO_PATH) return RuledUniqueness{false, RULED_ONE, found.paths, -1};
    if (verdict == SAT_PATH)
        return RuledUniqueness{false, RULED_SEVERAL, {found.paths[0], second}, parting};
    return search_ruled_unique(board, rules, stop);
}
