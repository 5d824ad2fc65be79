// A numbered puzzle's paths handed over one by one as the search in the
// turning order finds them, for a caller that streams them (the Python
// module's paths()) rather than holding every one as ruled_paths does.
#include "path/path.h"
#include "solve/solve.h"

#include <memory>

// What the search's hook hands on, and the request that ends the walk when
// the taker takes no more.
struct Handing {
    RuledTaker take;
    void* context;
    StopRequest enough;
    bool declined = false;
};

static void hand_path(void* watcher, const Search& s) {
    auto& handing = *static_cast<Handing*>(watcher);
    if (handing.declined) return;
    if (handing.take(handing.context, path_letters(s.moves, s.depth))) return;
    handing.declined = true;
    handing.enough.requested.store(true, std::memory_order_relaxed);
}

bool ruled_walk(const Board& board, const Rules& rules, RuledTaker take, void* context,
                StopRequest* stop) {
    auto search = std::make_unique<Search>();
    Handing handing{take, context, {}};
    handing.enough.parent = stop;
    search->rules = &rules;
    search->stop = &handing.enough;
    search->hooks.watcher = &handing;
    search->hooks.solution_found = hand_path;
    search_paths(*search, board, SearchMode::turning, 1);
    return search->stopped && !handing.declined;
}
