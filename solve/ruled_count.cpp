// The count of a numbered puzzle's paths. The counting sweep holds what a
// frontier can: a wall between two squares is an edge it never lays, and a
// given end is the one square the far end may take. Numbers 1 and 2 need
// nothing more, since every covering path leaves the start first and reaches
// number 2 later; the order of three or more numbers ties pieces of the path
// that the frontier keeps apart, so those puzzles, and a count the sweep gives
// up on past its memory bound, are walked by the search.
#include "solve/solve.h"

// A wall the sweep reads as a shut edge: two squares of the grid side by side,
// the second to the right of the first or below it.
static bool wall_side_by_side(std::pair<int16_t, int16_t> wall) {
    auto [a, b] = wall;
    return a >= 0 && b < BOARD_CELLS && (b == a + 1 || b == a + BOARD_WIDTH);
}

bool sweep_holds_rules(const Board& board, const Rules& rules) {
    int start = start_index(board);
    if (rules.numbers.size() > 2) return false;
    if (!rules.numbers.empty() && rules.numbers[0] != start) return false;
    if (rules.end >= 0 &&
        (rules.end >= BOARD_CELLS || rules.end == start || !is_path_square(board, rules.end)))
        return false;
    for (auto wall : rules.walls)
        if (!wall_side_by_side(wall)) return false;
    return board.floor_count > 0;
}

static RuledCount searched_count(const Board& board, const Rules& rules, StopRequest* stop) {
    RuledPaths found = ruled_paths(board, rules, 0, false, stop);
    if (found.stopped) return RuledCount{true, 0, "", BY_SEARCH};
    return RuledCount{false, found.count, std::to_string(found.count), BY_SEARCH};
}

RuledCount ruled_count(const Board& board, const Rules& rules, const Settings& settings,
                       StopRequest* stop) {
    if (!sweep_holds_rules(board, rules)) return searched_count(board, rules, stop);
    CountRules held{rules.walls, rules.end};
    CountResult counted = count_paths(board, held, settings.count, stop);
    if (counted.status == COUNT_STOPPED) return RuledCount{true, 0, "", BY_SWEEP};
    if (counted.status != COUNT_DONE) return searched_count(board, rules, stop);
    return RuledCount{false, counted.paths, counted.text, BY_SWEEP};
}
