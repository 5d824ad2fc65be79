// The questions on numbered puzzles: the search in the turning order with the
// puzzle's rules, its paths taken as it finds them, and stopped by a request
// of its own once it has found as many as the question needs.
#include "path/path.h"
#include "solve/solve.h"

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

RuledPaths ruled_paths(const Board& board, const Rules& rules, int64_t limit, bool keep,
                       StopRequest* stop) {
    auto search = std::make_unique<Search>();
    Gathering gathering{limit, keep, {}, {}, 0};
    gathering.enough.parent = stop;
    search->rules = &rules;
    search->stop = &gathering.enough;
    search->hooks.watcher = &gathering;
    search->hooks.solution_found = gather_path;
    search_paths(*search, board, SearchMode::turning, limit != 1);
    bool reached = limit && gathering.count >= limit;
    bool stopped = search->stopped && !reached;
    return RuledPaths{stopped, gathering.count,
                      stopped ? std::vector<std::string>{} : std::move(gathering.paths)};
}

// The square where two paths of letters from the start part: the last one
// they share.
static int parting_square(const Board& board, const std::string& a, const std::string& b) {
    int square = start_index(board);
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; i++)
        square += DIR_OFFSET[letter_direction(a[i])];
    return square;
}

RuledUniqueness ruled_unique(const Board& board, const Rules& rules, StopRequest* stop) {
    RuledPaths found = ruled_paths(board, rules, 2, true, stop);
    if (found.stopped) return RuledUniqueness{true, RULED_NONE, {}, -1};
    RuledAnswer answer = found.count == 0   ? RULED_NONE
                         : found.count == 1 ? RULED_ONE
                                            : RULED_SEVERAL;
    int parting =
        answer == RULED_SEVERAL ? parting_square(board, found.paths[0], found.paths[1]) : -1;
    return RuledUniqueness{false, answer, std::move(found.paths), parting};
}
