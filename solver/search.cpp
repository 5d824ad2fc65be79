// The depth-first path search. One recursion serves three variants, chosen
// once when a search begins:
// - the original tests alone, in the turning order: always under -d, where
//   the trace shows every step;
// - the extra tests too, in the turning order: the same solutions in the same
//   order, found with fewer steps;
// - the extra tests and the fewest onward moves first, in rounds of several
//   orders, where only whether a path exists is reported (-c without -a, -d
//   or -D).
#include "display/display.h"
#include "platform/platform.h"
#include "solver/solver.h"

#include <bit>
#include <cinttypes>
#include <cstdio>

int16_t depth;
int16_t moves[MOVES_SIZE];
int64_t solution_count;
int64_t visit_count;
int64_t visit_limit;
int16_t opt_original_tests;
int64_t first_round_budget = 4096;

constexpr int ORIGINAL_TESTS = 0;
constexpr int EXTRA_TESTS = 1;
constexpr int FEWEST_FIRST = 2;

// Open squares up to which the search skips the pass over cut squares where
// the head leaves the region whole around it.
constexpr int SMALL_REGION = 24;

constexpr int16_t DIR_COL[4] = {1, 0, -1, 0};
constexpr int16_t DIR_ROW[4] = {0, -1, 0, 1};

// Set while a search runs: every square it enters past its first then has a
// parent whose open squares were found to be one region.
static bool search_running;
static int16_t search_start_depth;

// The existence search's current round: its first step, its hand (+1 turns
// right first, -1 left first), and the squares it may enter before it is
// given up.
static int16_t round_first_dir;
static int16_t round_hand;
static int64_t round_limit;
static bool round_given_up;

void print_moves() {
    for (int i = 0; i < depth; i++)
        if (moves[i] >= 0 && moves[i] <= 3) std::putchar(DIR_LETTER[moves[i]]);
    std::putchar('\n');
}

// Reports the path that covers the floor; 1 when the search must stop.
static int report_solution() {
    moves[depth] = -1;
    solution_count++;
    if (opt_replay) replay_solution();
    if (opt_trace || opt_replay) move_below_board();
    if (!opt_check) {
        if (opt_all)
            std::printf("OK(%" PRId64 ")[%s]\n", solution_count, current_file);
        else
            std::printf("OK[%s]\n", current_file);
        print_moves();
    }
    if (!opt_all) return 1;
    if (opt_trace || opt_replay) step_delay(3);
    return 0;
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
static bool region_stays_whole(int16_t col, int16_t row) {
    int shift = col - 1;
    int block =
        static_cast<int>((open_rows[row - 1] >> shift & 7) | (open_rows[row] >> shift & 7) << 3 |
                         (open_rows[row + 1] >> shift & 7) << 6);
    return RING_TABLE.joins[block];
}

// 1 when the square must be given up: the tests of the variant say that no
// continuation covers the open squares.
template <int VARIANT> static int cannot_finish(int16_t col, int16_t row) {
    bool parent_whole = search_running && depth > search_start_depth;
    if constexpr (VARIANT == ORIGINAL_TESTS) {
        if (too_many_dead_ends()) return 1;
        // The same answer as the flood, without it when the neighbours show it.
        if (parent_whole && region_stays_whole(col, row)) return 0;
        return floor_is_split();
    } else {
        if (too_many_dead_ends() || dead_ends_block(col, row)) return 1;
        if (!parent_whole) return colours_unbalanced(col, row) || cut_squares_block(col, row);
        // The pass costs as much as there are open squares and saves the
        // subtree below, which grows far faster with them. Where few are left
        // and the head leaves its neighbours joined, it costs more than it
        // saves and is skipped: that only prunes less.
        if (open_count[0] + open_count[1] <= SMALL_REGION && region_stays_whole(col, row)) return 0;
        return cut_squares_block(col, row);
    }
}

template <int VARIANT> static int enter_square(int16_t col, int16_t row);

template <int VARIANT> static int step(int cell, int16_t col, int16_t row, int dir) {
    if (cell & (1 << dir)) return 0;
    moves[depth++] = static_cast<int16_t>(dir);
    if (enter_square<VARIANT>(static_cast<int16_t>(col + DIR_COL[dir]),
                              static_cast<int16_t>(row + DIR_ROW[dir])))
        return 1;
    depth--;
    return 0;
}

// Open neighbours of a square: its clear shut bits.
static constexpr auto make_open_sides() {
    struct {
        int8_t of[16];
    } table{};
    for (unsigned shut = 0; shut < 16; shut++)
        table.of[shut] = static_cast<int8_t>(4 - std::popcount(shut));
    return table;
}
constexpr auto OPEN_SIDES = make_open_sides();

// The open squares beside the head in the round's turning order, stably sorted
// by how many open neighbours each has left: the most cornered first.
static int fewest_first(int index, int first, int16_t (&dirs)[4]) {
    int cell = cells[index];
    int count = 0, keys[4];
    for (int i = 0; i < 4; i++) {
        int dir = (first + round_hand * i) & 3;
        if (cell & (1 << dir)) continue;
        int key = OPEN_SIDES.of[cells[index + DIR_OFFSET[dir]] & CELL_SHUT_ALL];
        int at = count++;
        for (; at > 0 && keys[at - 1] > key; at--) keys[at] = keys[at - 1], dirs[at] = dirs[at - 1];
        keys[at] = key;
        dirs[at] = static_cast<int16_t>(dir);
    }
    return count;
}

template <int VARIANT> static int try_directions(int16_t col, int16_t row) {
    // Read once, after the mark and the tests: every direction uses this value.
    int cell = cells[row * BOARD_WIDTH + col];
    if constexpr (VARIANT == FEWEST_FIRST) {
        // The round's own hand and first step.
        int first = depth == 0 ? round_first_dir : (moves[depth - 1] - round_hand) & 3;
        int16_t dirs[4];
        int count = fewest_first(row * BOARD_WIDTH + col, first, dirs);
        for (int i = 0; i < count; i++)
            if (step<VARIANT>(cell, col, row, dirs[i])) return 1;
    } else {
        // Right-hand turn first, then straight on, left-hand turn, back.
        int first = depth == 0 ? DIR_RIGHT : (moves[depth - 1] + 3) & 3;
        for (int i = 0; i < 4; i++)
            if (step<VARIANT>(cell, col, row, (first + i) & 3)) return 1;
    }
    return 0;
}

template <int VARIANT> static int enter_square(int16_t col, int16_t row) {
    if constexpr (VARIANT == ORIGINAL_TESTS)
        if (visit_limit && visit_count >= visit_limit) return 1;
    if constexpr (VARIANT == FEWEST_FIRST)
        if (visit_count >= round_limit) return round_given_up = true;
    // 1. A waiting key ends the program.
    if (key_pending()) exit_on_key();
    visit_count++;
    // 2. The square joins the path.
    mark_visited(col, row);
    // 3. A full path is a solution; short of it the tests may give up.
    if (depth >= floor_count) {
        if (report_solution()) return 1;
    } else if (!cannot_finish<VARIANT>(col, row)) {
        // 4. Onward; a solution found below stops the search, path marked.
        // A round given up leaves the board as it found it.
        if (try_directions<VARIANT>(col, row)) {
            if (VARIANT == FEWEST_FIRST && round_given_up) unmark_visited(col, row);
            return 1;
        }
    }
    // 5. Back off the square.
    unmark_visited(col, row);
    return 0;
}

// Whether a path exists does not depend on the order the moves are tried in,
// but the time to find one does, wildly: a picture that keeps one order busy
// for minutes is often answered at once from another first step. So the
// search runs the eight orders (four first steps, either hand first) in
// turn, each with twice the squares of the round before, until a round ends by
// itself: with a path, or with every branch shut, which answers for every
// order. The first round is the plain order; the rounds given up together enter
// fewer squares than the budget of the one that answers.
static int search_existence(int16_t col, int16_t row) {
    int64_t budget = first_round_budget;
    for (int number = 0;; number++) {
        round_first_dir = static_cast<int16_t>(number & 3);
        round_hand = number & 4 ? -1 : 1;
        round_limit = visit_count + budget;
        round_given_up = false;
        depth = search_start_depth;
        int found = enter_square<FEWEST_FIRST>(col, row);
        if (!round_given_up) return found;
        if (budget < INT64_MAX / 4) budget *= 2;
    }
}

static int chosen_variant() {
    if (opt_trace || opt_original_tests) return ORIGINAL_TESTS;
    if (opt_check && !opt_all && !opt_replay) return FEWEST_FIRST;
    return EXTRA_TESTS;
}

// The driver's call at the start square begins a search; the calls of
// try_move below it are steps of the search of the original tests.
int visit(int16_t col, int16_t row) {
    if (search_running) return enter_square<ORIGINAL_TESTS>(col, row);
    count_open_squares();
    visit_count = 0;
    // Only the number of paths is asked for: the sweep counts them without
    // walking them, unless it runs out of memory.
    if (opt_check && opt_all && !opt_trace && !opt_replay && !opt_original_tests &&
        count_paths(col, row))
        return 0;
    search_running = true;
    search_start_depth = depth;
    int found = 0;
    switch (chosen_variant()) {
    case ORIGINAL_TESTS:
        found = enter_square<ORIGINAL_TESTS>(col, row);
        break;
    case EXTRA_TESTS:
        found = enter_square<EXTRA_TESTS>(col, row);
        break;
    default:
        found = search_existence(col, row);
        break;
    }
    search_running = false;
    return found;
}

int try_move(int cell, int16_t col, int16_t row, int16_t dir) {
    if (static_cast<uint16_t>(dir) > 3) return 0;
    if (cell & (1 << dir)) return 0;
    moves[depth++] = dir;
    if (visit(static_cast<int16_t>(col + DIR_COL[dir]), static_cast<int16_t>(row + DIR_ROW[dir])))
        return 1;
    depth--;
    return 0;
}
