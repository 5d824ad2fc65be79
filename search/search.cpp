// The depth-first path search. One recursion serves three variants, chosen
// once when a search begins:
// - the original tests alone, in the turning order: always under -d, where
//   the trace shows every step;
// - the extra tests too, in the turning order: the same solutions in the same
//   order, found with fewer steps;
// - the extra tests and the fewest onward moves first, in rounds of several
//   orders, where only whether a path exists is asked.
// Where nothing is shown a search that has not answered within a budget of
// squares asks the SAT engine instead: at once when there is no path, and for
// the first path it guides a walk in the turning order. All of a search's
// state is its Search, passed to every function; a stop request that comes
// unwinds it as a round given up is unwound.
#include "search/search.h"

#include "sat/sat.h"
#include "search/walk.h"

#include <algorithm>
#include <iterator>

// The variants of the recursion: the original tests alone, the extra tests in
// the turning order, the extra tests with the most cornered square first.
constexpr int ORIGINAL_TESTS = 0;
constexpr int EXTRA_TESTS = 1;
constexpr int FEWEST_FIRST = 2;

// Open squares up to which the search skips the pass over cut squares where
// the head leaves the region whole around it.
constexpr int SMALL_REGION = 24;
// Beyond them it runs the pass only at every CUT_PASS_EVERY-th depth there.
constexpr int CUT_PASS_EVERY = 4;

// The existence search's rounds (Search::round_*): a search with the extra
// tests is given up at the round's limit too, as long as it has found no path.

int report_solution(Search& s) {
    s.moves[s.depth] = -1;
    s.solution_count++;
    s.round_limit = INT64_MAX;
    if (s.hooks.solution_found) s.hooks.solution_found(s.hooks.watcher, s);
    return !s.search_all;
}

// For each pattern of open squares around the head (bit 3 * r + c of the
// 3 x 3 block, the head in the middle), whether its open side neighbours are
// joined by open squares around it: going round the block, they all lie in
// one run of open squares.
static constexpr bool ring_joins(int block) {
    constexpr int RING[8] = {0, 1, 2, 5, 8, 7, 6, 3}; // clockwise from the top left
    int start = 0;
    while (start < 8 && (block >> RING[start] & 1)) start++;
    if (start == 8) return true;
    int runs_with_sides = 0;
    bool side_in_run = false;
    for (int i = 1; i <= 8; i++) {
        int bit = RING[(start + i) % 8];
        if (block >> bit & 1) {
            side_in_run |= bit % 2 == 1;
            continue;
        }
        runs_with_sides += side_in_run;
        side_in_run = false;
    }
    return runs_with_sides <= 1;
}

static constexpr auto make_ring_table() {
    struct {
        bool joins[512];
    } table{};
    for (int block = 0; block < 512; block++) table.joins[block] = ring_joins(block);
    return table;
}
constexpr auto RING_TABLE = make_ring_table();

// The open squares before the head was entered were one region. Any way
// between two of them through the head can go round it instead when the
// head's open neighbours are joined around it, so they still are.
static bool region_stays_whole(const Search& s, int16_t col, int16_t row) {
    const uint64_t* open_rows = s.open_rows;
    int shift = col - 1;
    int block =
        static_cast<int>((open_rows[row - 1] >> shift & 7) | (open_rows[row] >> shift & 7) << 3 |
                         (open_rows[row + 1] >> shift & 7) << 6);
    return RING_TABLE.joins[block];
}

// 1 when the square must be given up: the tests of the variant say that no
// continuation covers the open squares.
template <int VARIANT> static int cannot_finish(Search& s, int16_t col, int16_t row) {
    bool parent_whole = s.depth > s.search_start_depth;
    if constexpr (VARIANT == ORIGINAL_TESTS) {
        if (too_many_dead_ends(s)) return 1;
        // The same answer as the flood, without it when the neighbours show it.
        if (parent_whole && region_stays_whole(s, col, row)) return 0;
        return floor_is_split(s);
    } else {
        if (too_many_dead_ends(s) || dead_ends_block(s, col, row)) return 1;
        if (s.ruled && rules_block(s, col, row)) return 1;
        if (!parent_whole) return colours_unbalanced(s, col, row) || cut_squares_block(s, col, row);
        // The pass costs as much as there are open squares and saves the
        // subtree below, which grows far faster with them. Where the head
        // leaves its neighbours joined the region stays whole without it, so
        // there it runs only where it saves more than it costs: never when few
        // squares are left, and otherwise at every few steps, which finds a
        // hopeless branch a few squares later for a fraction of the passes.
        // Skipping it only prunes less.
        bool pass_due =
            s.open_count[0] + s.open_count[1] > SMALL_REGION && s.depth % CUT_PASS_EVERY == 0;
        if (!pass_due && region_stays_whole(s, col, row)) return 0;
        return cut_squares_block(s, col, row);
    }
}

template <int VARIANT> static int enter_square(Search& s, int16_t col, int16_t row);

template <int VARIANT> static int step(Search& s, int cell, int16_t col, int16_t row, int dir) {
    if (cell & (1 << dir)) return 0;
    s.moves[s.depth++] = static_cast<int16_t>(dir);
    if (enter_square<VARIANT>(s, static_cast<int16_t>(col + DIR_COL[dir]),
                              static_cast<int16_t>(row + DIR_ROW[dir])))
        return 1;
    s.depth--;
    return 0;
}

// The open squares beside the head in the round's turning order, stably sorted
// by how many open neighbours each has left: the most cornered first.
static int fewest_first(const Search& s, int index, int first, int16_t (&dirs)[4]) {
    const uint8_t* grid = s.board.cells;
    int cell = grid[index];
    int count = 0, keys[4];
    for (int i = 0; i < 4; i++) {
        int dir = (first + s.round_hand * i) & 3;
        if (cell & (1 << dir)) continue;
        int key = open_sides(grid[index + DIR_OFFSET[dir]]);
        int at = count++;
        for (; at > 0 && keys[at - 1] > key; at--) keys[at] = keys[at - 1], dirs[at] = dirs[at - 1];
        keys[at] = key;
        dirs[at] = static_cast<int16_t>(dir);
    }
    return count;
}

template <int VARIANT> static int try_directions(Search& s, int16_t col, int16_t row) {
    // Read once, after the mark and the tests: every direction uses this value.
    int cell = s.board.cells[row * BOARD_WIDTH + col];
    if constexpr (VARIANT == FEWEST_FIRST) {
        // The round's own hand and first step.
        int first = s.depth == 0 ? s.round_first_dir : (s.moves[s.depth - 1] - s.round_hand) & 3;
        int16_t dirs[4];
        int count = fewest_first(s, row * BOARD_WIDTH + col, first, dirs);
        for (int i = 0; i < count; i++)
            if (step<VARIANT>(s, cell, col, row, dirs[i])) return 1;
    } else {
        // Right-hand turn first, then straight on, left-hand turn, back.
        int first = s.depth == 0 ? DIR_RIGHT : (s.moves[s.depth - 1] + 3) & 3;
        for (int i = 0; i < 4; i++)
            if (step<VARIANT>(s, cell, col, row, (first + i) & 3)) return 1;
    }
    return 0;
}

// A stop request that came ends the search as a round given up does: every
// square is taken off again on the way back.
static int stop_here(Search& s) {
    s.stopped = true;
    s.round_given_up = true;
    return 1;
}

bool order_refuses(const Search& s, int index) {
    int number = s.number_at[index];
    if (number && number != s.next_number) return true;
    return index == s.end_square && s.depth < s.board.floor_count;
}

// Takes the square off the path, and its number with it.
static void leave_square(Search& s, int16_t col, int16_t row) {
    unmark_visited(s, col, row);
    if (s.ruled && s.number_at[row * BOARD_WIDTH + col]) s.next_number--;
}

template <int VARIANT> static int enter_square(Search& s, int16_t col, int16_t row) {
    if constexpr (VARIANT == ORIGINAL_TESTS)
        if (s.options.visit_limit && s.visit_count >= s.options.visit_limit) return 1;
    if constexpr (VARIANT != ORIGINAL_TESTS)
        if (s.visit_count >= s.round_limit) return s.round_given_up = true;
    // 1. A stop request ends the search; a watcher hears now and then that
    // it goes on.
    if (stop_due(s.stop)) return stop_here(s);
    if (++s.visit_count % PROGRESS_EVERY == 0 && s.hooks.progress)
        s.hooks.progress(s.hooks.watcher, s);
    // 2. The square joins the path, where the rules let it.
    if (s.ruled) {
        if (order_refuses(s, row * BOARD_WIDTH + col)) return 0;
        if (s.number_at[row * BOARD_WIDTH + col]) s.next_number++;
    }
    mark_visited(s, col, row);
    // 3. A full path is a solution; short of it the tests may give up.
    if (s.depth >= s.board.floor_count) {
        if (report_solution(s)) return 1;
    } else if (!cannot_finish<VARIANT>(s, col, row)) {
        // 4. Onward; a solution found below stops the search, path marked.
        // A round given up (or stopped) leaves the board as it found it.
        if (try_directions<VARIANT>(s, col, row)) {
            if (s.round_given_up) leave_square(s, col, row);
            return 1;
        }
    }
    // 5. Back off the square.
    leave_square(s, col, row);
    return 0;
}

// A round from the start square. Stopped, it leaves the board as it found
// it, its depth too.
template <int VARIANT> static int round_from_start(Search& s, int16_t col, int16_t row) {
    int found = enter_square<VARIANT>(s, col, row);
    if (s.stopped) s.depth = s.search_start_depth;
    return found;
}

// The squares the search enters before the engine is asked: each costs about
// a pass over the open squares, so there are fewer on larger pictures.
static int64_t engine_visits(const Search& s) {
    return s.options.engine_search_budget / (s.board.floor_count + 1);
}

// The round's limit: `budget` more squares, or none for a budget past any count.
static void begin_round(Search& s, int64_t budget) {
    s.round_limit = budget >= INT64_MAX - s.visit_count ? INT64_MAX : s.visit_count + budget;
    s.round_given_up = false;
    s.depth = s.search_start_depth;
}

// ---- The engine's answers ---------------------------------------------------

// The conflicts of the engine's first turn beside the rounds of -c.
constexpr int64_t ENGINE_FIRST_TURN = 2000;

// The engine for the search's Board, made when the search first asks it.
static void start_engine(Search& s) {
    if (s.sat) return;
    s.sat = sat_new(s.board, s.sat_options, s.stop);
    if (s.ruled) sat_set_rules(s.sat, *s.rules);
}

static void end_engine(Search& s) {
    sat_free(s.sat);
    s.sat = nullptr;
}

int heard(Search& s, int verdict) {
    if (verdict == SAT_STOPPED) s.stopped = true;
    return verdict;
}

// The engine's path on the board, as the search leaves a path it found.
static int take_model_path(Search& s, int16_t col, int16_t row) {
    mark_visited(s, col, row);
    while (s.depth < s.board.floor_count) {
        int dir = sat_model_step(s.sat, row * BOARD_WIDTH + col);
        s.moves[s.depth++] = static_cast<int16_t>(dir);
        col = step_col(col, dir), row = step_row(row, dir);
        mark_visited(s, col, row);
    }
    return report_solution(s);
}

WalkResult probe(Search& s, int16_t col, int16_t row, int dir, int64_t budget) {
    int16_t head_depth = s.depth, start_depth = s.search_start_depth;
    s.moves[s.depth++] = static_cast<int16_t>(dir);
    s.search_start_depth = s.depth; // the tests in full at the first square
    begin_round(s, budget);
    int found = enter_square<EXTRA_TESTS>(s, step_col(col, dir), step_row(row, dir));
    s.search_start_depth = start_depth;
    if (found && !s.round_given_up) return WALK_FOUND;
    s.depth = head_depth;
    return s.round_given_up ? WALK_GAVE_UP : WALK_NO_PATH;
}

bool extra_tests_refuse(Search& s, int16_t col, int16_t row) {
    return cannot_finish<EXTRA_TESTS>(s, col, row);
}

// The conflicts the engine may spend on whether a numbered puzzle has a path
// besides the one it found.
constexpr int64_t ANOTHER_PATH_CONFLICTS = 100000;

// Whether the engine's path is the only one: then it is the first in every
// order, with no walk. A numbered puzzle made to have one path mostly has,
// and the one question costs far less than the walk's. Where there is
// another path, or the engine does not say within its bound, the engine
// forgets the question (its path stays one that keeps the rules) and the
// walk goes on from it.
static bool engine_path_alone(Search& s) {
    sat_block_path(s.sat);
    int verdict = heard(s, sat_resume(s.sat, ANOTHER_PATH_CONFLICTS));
    s.path_alone = verdict == SAT_NO_PATH;
    if (!s.path_alone && !s.stopped) sat_renew(s.sat);
    return s.path_alone;
}

// The search in the turning order with the extra tests; where it has found no
// path within its budget, the engine answers: no path at once, the first path
// by the guided walk (without -a), every path by the search (-a). When the
// engine gives up on whether there is a path, the search goes on alone.
static int search_with_engine(Search& s, int16_t col, int16_t row) {
    begin_round(s, engine_visits(s));
    int found = round_from_start<EXTRA_TESTS>(s, col, row);
    if (s.stopped) return 0;
    if (!s.round_given_up) return found;
    s.depth = s.search_start_depth;
    start_engine(s);
    int verdict = heard(s, sat_begin(s.sat, INT64_MAX));
    s.engine_answered = verdict == SAT_NO_PATH || (verdict == SAT_PATH && !s.search_all);
    if (verdict == SAT_PATH && !s.search_all && s.ruled && engine_path_alone(s)) {
        found = take_model_path(s, col, row);
    } else if (verdict == SAT_PATH && !s.search_all) {
        WalkResult walked = guided_walk(s, col, row);
        found = walked == WALK_FOUND;
        if (walked == WALK_GAVE_UP) s.engine_answered = 0;
    }
    end_engine(s);
    if (s.stopped) return 0;
    if (verdict == SAT_NO_PATH) return 0;
    if (s.engine_answered) return found;
    begin_round(s, INT64_MAX);
    return round_from_start<EXTRA_TESTS>(s, col, row);
}

// The engine's turn beside the rounds: with a verdict the search is answered
// (1 when it holds a path, the path on the board); 0 while it goes on.
static int engine_turn(Search& s, int16_t col, int16_t row, int64_t conflicts, bool& engine_spent,
                       int& found) {
    bool engine_on = s.sat != nullptr;
    start_engine(s);
    int verdict = heard(s, engine_on ? sat_resume(s.sat, conflicts) : sat_begin(s.sat, conflicts));
    engine_spent = sat_budget_spent(s.sat);
    s.engine_answered = verdict == SAT_PATH || verdict == SAT_NO_PATH;
    s.depth = s.search_start_depth;
    found = verdict == SAT_PATH ? take_model_path(s, col, row) : 0;
    if (s.engine_answered || engine_spent || s.stopped) end_engine(s);
    return s.engine_answered || s.stopped;
}

// Whether a path exists does not depend on the order the moves are tried in,
// but the time to find one does, wildly: a picture that keeps one order busy
// for minutes is often answered at once from another first step. So the
// search runs the plain turning order first, then the eight orders (four
// first steps, either hand first) of the fewest onward moves first in turn,
// each with twice the squares of the round before, until a round ends by
// itself: with a path, or with every branch shut, which answers for every
// order. The rounds given up together enter fewer squares than the budget of
// the one that answers. Once they have entered the squares of engine_visits
// (the plain round takes no more than those) the engine takes turns with
// them, each turn with twice the conflicts of the one before, until one of
// them answers or the engine's budget is spent.
static int search_existence(Search& s, int16_t col, int16_t row) {
    begin_round(s, std::min(s.options.first_round_budget, engine_visits(s)));
    int found = round_from_start<EXTRA_TESTS>(s, col, row);
    if (s.stopped) return 0;
    if (!s.round_given_up) return found;
    int64_t budget = s.options.first_round_budget, conflicts = ENGINE_FIRST_TURN;
    bool engine_spent = false;
    for (int number = 0;; number++) {
        if (!engine_spent && s.visit_count >= engine_visits(s)) {
            if (engine_turn(s, col, row, conflicts, engine_spent, found))
                return s.stopped ? 0 : found;
            conflicts *= 2;
        }
        s.round_first_dir = static_cast<int16_t>(number & 3);
        s.round_hand = number & 4 ? -1 : 1;
        if (budget < INT64_MAX / 4) budget *= 2;
        begin_round(s, budget);
        found = round_from_start<FEWEST_FIRST>(s, col, row);
        if (s.stopped || !s.round_given_up) {
            end_engine(s);
            return s.stopped ? 0 : found;
        }
    }
}

// The rules as the search reads them: the walls shut into its Board for
// good, the numbers by square.
static void read_rules(Search& s) {
    std::fill(std::begin(s.wall_sides), std::end(s.wall_sides), uint8_t{0});
    s.ruled = s.rules && !rules_empty(*s.rules);
    s.next_number = 1;
    s.end_square = -1;
    if (!s.ruled) return;
    std::fill(std::begin(s.number_at), std::end(s.number_at), int16_t{0});
    for (size_t k = 0; k < s.rules->numbers.size(); k++)
        s.number_at[s.rules->numbers[k]] = static_cast<int16_t>(k + 1);
    s.end_square = s.rules->end;
    shut_walls(s.board, *s.rules);
    for (auto [a, b] : s.rules->walls) {
        bool right = b == a + 1;
        s.wall_sides[a] |= right ? CELL_SHUT_RIGHT : CELL_SHUT_DOWN;
        s.wall_sides[b] |= right ? CELL_SHUT_LEFT : CELL_SHUT_UP;
    }
}

void search_init(Search& s, const Board& board) {
    if (&board != &s.board) s.board = board;
    read_rules(s);
    s.depth = 0;
    s.moves[0] = -1;
    s.solution_count = 0;
    s.visit_count = 0;
    s.engine_answered = 0;
    s.walk_questions_open = 0;
    s.stopped = false;
    s.path_alone = false;
    s.search_start_depth = 0;
    s.search_all = false;
    s.round_first_dir = DIR_RIGHT;
    s.round_hand = 1;
    s.round_limit = INT64_MAX;
    s.round_given_up = false;
    s.sat = nullptr;
    // The pass over cut squares stamps its squares from 1 on.
    s.pass_stamp = 0;
    std::fill(std::begin(s.reached_in_pass), std::end(s.reached_in_pass), 0u);
    s.piece_stamp = 0;
    if (s.ruled) {
        std::fill(std::begin(s.piece_seen), std::end(s.piece_seen), 0u);
        std::fill(std::begin(s.chain_index), std::end(s.chain_index), 0u);
    }
    count_open_squares(s);
}

// The search in the mode; a stop may end it anywhere.
static int run_search(Search& s, SearchMode how) {
    int16_t col = s.board.start_col, row = s.board.start_row;
    // The engine guides a ruled search in the turning order; the rounds of
    // other orders and the existence race know no rules.
    if (s.ruled && how != SearchMode::original && how != SearchMode::with_engine)
        how = SearchMode::turning;
    switch (how) {
    case SearchMode::original:
        return round_from_start<ORIGINAL_TESTS>(s, col, row);
    case SearchMode::turning:
        return round_from_start<EXTRA_TESTS>(s, col, row);
    case SearchMode::with_engine:
        return search_with_engine(s, col, row);
    case SearchMode::exists:
        break;
    }
    return search_existence(s, col, row);
}

int search_paths(Search& s, const Board& board, SearchMode how, int all) {
    search_init(s, board);
    s.search_all = all;
    begin_round(s, INT64_MAX);
    int found = run_search(s, how);
    return s.stopped ? 0 : found;
}
