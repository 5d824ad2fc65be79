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
// the first path it guides a walk in the turning order.
#include "search/search.h"

#include "platform/platform.h"
#include "sat/sat.h"
#include "search/knobs.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>

int16_t depth;
int16_t moves[MOVES_SIZE];
int64_t solution_count;
SearchHooks search_hooks;
int64_t visit_count;
int64_t visit_limit;
int64_t first_round_budget = 4096;
int64_t engine_search_budget = 2000000;
int64_t guided_probe_budget = 8;
int64_t guided_question_budget = 20000;
int64_t guided_walk_budget = INT64_MAX;
int16_t engine_answered;
int64_t walk_questions_open;
SatOptions search_sat_options;

int16_t search_key_seen;

// The engine the search asks, and the key that stops it (for now the search
// ends the program on a key, as before).
static SatEngine* sat;
static StopRequest key_stop;

// The stop request of a race the search runs in against engines on other
// threads, or null. In a race a key does not end the program: it sets the
// request, and the caller stops its threads before it ends the program.
static StopRequest* race_stop;

static bool race_over() {
    return race_stop && race_stop->requested.load(std::memory_order_relaxed);
}

// A waiting key ends the program, or in a race the race.
static void heed_key() {
    if (!key_pending()) return;
    if (!race_stop) exit_on_key();
    search_key_seen = 1;
    race_stop->requested.store(true, std::memory_order_relaxed);
}

// The poll of the search's engine in a race: a key, or the race won elsewhere.
static int race_poll() {
    heed_key();
    return race_over();
}

// The engine's answer; a key that stopped it ends the program (in a race the
// search goes back to its caller).
static int heard(int verdict) {
    if (verdict == SAT_STOPPED && !race_stop) exit_on_key();
    return verdict;
}

// The engine's stop request is fresh for each engine: a race that ended
// sets it.
static void start_engine() {
    key_stop.requested.store(false, std::memory_order_relaxed);
    key_stop.poll = race_stop ? race_poll : key_pending;
    sat = sat_new(current_board(), search_sat_options, &key_stop);
}

static void end_engine() {
    sat_free(sat);
    sat = nullptr;
}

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

// Every square a search enters past its first has a parent whose open squares
// were found to be one region.
static int16_t search_start_depth;
// Every covering path is asked for, not only the first.
static bool search_all;

// The existence search's current round: its first step, its hand (+1 turns
// right first, -1 left first), and the squares it may enter before it is
// given up. A search with the extra tests is given up at that limit too, as
// long as it has found no path.
static int16_t round_first_dir;
static int16_t round_hand;
static int64_t round_limit;
static bool round_given_up;

void print_moves() {
    for (int i = 0; i < depth; i++)
        if (moves[i] >= 0 && moves[i] <= 3) std::putchar(DIR_LETTER[moves[i]]);
    std::putchar('\n');
}

void print_solution(const char* name, int numbered) {
    if (numbered)
        std::printf("OK(%" PRId64 ")[%s]\n", solution_count, name);
    else
        std::printf("OK[%s]\n", name);
    print_moves();
}

// Reports the path that covers the floor; 1 when the search must stop.
static int report_solution() {
    moves[depth] = -1;
    solution_count++;
    round_limit = INT64_MAX;
    if (search_hooks.solution_found) search_hooks.solution_found();
    return !search_all;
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
    bool parent_whole = depth > search_start_depth;
    if constexpr (VARIANT == ORIGINAL_TESTS) {
        if (too_many_dead_ends()) return 1;
        // The same answer as the flood, without it when the neighbours show it.
        if (parent_whole && region_stays_whole(col, row)) return 0;
        return floor_is_split();
    } else {
        if (too_many_dead_ends() || dead_ends_block(col, row)) return 1;
        if (!parent_whole) return colours_unbalanced(col, row) || cut_squares_block(col, row);
        // The pass costs as much as there are open squares and saves the
        // subtree below, which grows far faster with them. Where the head
        // leaves its neighbours joined the region stays whole without it, so
        // there it runs only where it saves more than it costs: never when few
        // squares are left, and otherwise at every few steps, which finds a
        // hopeless branch a few squares later for a fraction of the passes.
        // Skipping it only prunes less.
        bool pass_due = open_count[0] + open_count[1] > SMALL_REGION && depth % CUT_PASS_EVERY == 0;
        if (!pass_due && region_stays_whole(col, row)) return 0;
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

// The open squares beside the head in the round's turning order, stably sorted
// by how many open neighbours each has left: the most cornered first.
static int fewest_first(int index, int first, int16_t (&dirs)[4]) {
    int cell = cells[index];
    int count = 0, keys[4];
    for (int i = 0; i < 4; i++) {
        int dir = (first + round_hand * i) & 3;
        if (cell & (1 << dir)) continue;
        int key = open_sides(cells[index + DIR_OFFSET[dir]]);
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
    if constexpr (VARIANT != ORIGINAL_TESTS)
        if (visit_count >= round_limit) return round_given_up = true;
    // 1. A waiting key ends the program (in a race, the race: the round is
    // given up as at its limit); a watcher hears now and then that the
    // search goes on.
    if constexpr (VARIANT == ORIGINAL_TESTS) {
        if (key_pending()) exit_on_key();
    } else {
        heed_key();
        if (race_over()) return round_given_up = true;
    }
    if (++visit_count % PROGRESS_EVERY == 0 && search_hooks.progress) search_hooks.progress();
    // 2. The square joins the path.
    mark_visited(col, row);
    // 3. A full path is a solution; short of it the tests may give up.
    if (depth >= floor_count) {
        if (report_solution()) return 1;
    } else if (!cannot_finish<VARIANT>(col, row)) {
        // 4. Onward; a solution found below stops the search, path marked.
        // A round given up leaves the board as it found it.
        if (try_directions<VARIANT>(col, row)) {
            if (VARIANT != ORIGINAL_TESTS && round_given_up) unmark_visited(col, row);
            return 1;
        }
    }
    // 5. Back off the square.
    unmark_visited(col, row);
    return 0;
}

// The squares the search enters before the engine is asked: each costs about
// a pass over the open squares, so there are fewer on larger pictures.
static int64_t engine_visits() {
    return engine_search_budget / (floor_count + 1);
}

// The round's limit: `budget` more squares, or none for a budget past any count.
static void begin_round(int64_t budget) {
    round_limit = budget >= INT64_MAX - visit_count ? INT64_MAX : visit_count + budget;
    round_given_up = false;
    depth = search_start_depth;
}

// ---- The engine's answers ---------------------------------------------------

constexpr int WALK_GAVE_UP = -1;
// The conflicts of the engine's first turn beside the rounds of -c.
constexpr int64_t ENGINE_FIRST_TURN = 2000;

static int16_t step_col(int16_t col, int dir) {
    return static_cast<int16_t>(col + DIR_COL[dir]);
}
static int16_t step_row(int16_t row, int dir) {
    return static_cast<int16_t>(row + DIR_ROW[dir]);
}

// The engine's path on the board, as the search leaves a path it found.
static int take_model_path(int16_t col, int16_t row) {
    mark_visited(col, row);
    while (depth < floor_count) {
        int dir = sat_model_step(sat, row * BOARD_WIDTH + col);
        moves[depth++] = static_cast<int16_t>(dir);
        col = step_col(col, dir), row = step_row(row, dir);
        mark_visited(col, row);
    }
    return report_solution();
}

// The search into one direction from the head, with `budget` squares: 1 when
// it found (and reported) the path, 0 when no path goes that way,
// WALK_GAVE_UP when it ran out of squares. Only the head's square is left
// marked.
static int probe(int16_t col, int16_t row, int dir, int64_t budget) {
    int16_t head_depth = depth, start_depth = search_start_depth;
    moves[depth++] = static_cast<int16_t>(dir);
    search_start_depth = depth; // the tests in full at the first square
    begin_round(budget);
    int found = enter_square<EXTRA_TESTS>(step_col(col, dir), step_row(row, dir));
    search_start_depth = start_depth;
    if (found && !round_given_up) return 1;
    depth = head_depth;
    return round_given_up ? WALK_GAVE_UP : 0;
}

// ---- The guided walk ----------------------------------------------------------
//
// The walk takes, square by square, the first direction in the turning order
// that some covering path takes: exactly the search's first path, as the
// search's tests never refuse a square a path goes on from. The engine's last
// path is kept consistent with every step fixed, so where it goes on in the
// first direction not yet ruled out, that step is taken without a question.
// Where it does not, the walk asks about a run: the steps the turning order
// takes from there while the search's tests let it, at most run_length of
// them. One answer that a path takes them all settles them all; a refuted
// run is cut at its first step without a path by halving. Each question has
// its own bound of conflicts; one left open is settled by the engine and the
// search in turns, each with twice the budget of its turn before, so the walk
// always ends, and with the search's path. The whole walk may have a bound of
// conflicts too (guided_walk_budget); once it is spent the walk gives up and
// the search answers alone.

constexpr int RUN_FIRST = 8;  // the steps of a run after one not taken whole
constexpr int RUN_MOST = 512; // the most steps of one run
constexpr int WALK_TAKEN = 2; // an open step settled: a path takes it
// The squares the search enters in about the time the engine takes for a
// conflict, on the largest pictures.
constexpr int64_t SQUARES_PER_CONFLICT = 4;

static int16_t walk_col, walk_row; // the head of the walk
static int64_t walk_spent_at;      // the engine's conflicts at which the walk gives up
static uint8_t head_refuted;       // directions out of the head without a path
static int run_length;
static int run_squares[RUN_MOST];
static int8_t run_dirs[RUN_MOST];

static int walk_head() {
    return walk_row * BOARD_WIDTH + walk_col;
}

// The turning order's first direction at the head of the path.
static int first_direction() {
    return depth == 0 ? DIR_RIGHT : (moves[depth - 1] + 3) & 3;
}

// Fixes the step out of the head and moves the head on.
static void walk_on(int dir) {
    sat_fix_step(sat, walk_head(), dir, 1);
    moves[depth++] = static_cast<int16_t>(dir);
    walk_col = step_col(walk_col, dir), walk_row = step_row(walk_row, dir);
    mark_visited(walk_col, walk_row);
    head_refuted = 0;
}

static void refute(int dir) {
    head_refuted |= static_cast<uint8_t>(1 << dir);
    sat_fix_step(sat, walk_head(), dir, 0);
}

// The run from the head, its first step `dir`: on from each square in the
// first direction the search's tests allow, as the search would go, until
// run_length steps, a square with no such direction, or the whole floor.
// Returns its length; the board is left as it was.
static int plan_run(int dir) {
    int16_t head_depth = depth, start_depth = search_start_depth;
    int16_t col = walk_col, row = walk_row;
    search_start_depth = static_cast<int16_t>(depth + 1); // the tests in full at the first square
    int count = 0;
    while (count < run_length) {
        // 1. Onto the next square, as the search enters it.
        run_squares[count] = row * BOARD_WIDTH + col;
        run_dirs[count++] = static_cast<int8_t>(dir);
        moves[depth++] = static_cast<int16_t>(dir);
        col = step_col(col, dir), row = step_row(row, dir);
        mark_visited(col, row);
        if (depth >= floor_count) break;
        // 2. The first direction on whose square the tests do not give up.
        int cell = cells[row * BOARD_WIDTH + col], first = first_direction();
        dir = -1;
        for (int i = 0; i < 4 && dir < 0; i++) {
            int next = (first + i) & 3;
            if (cell & (1 << next)) continue;
            moves[depth++] = static_cast<int16_t>(next);
            int16_t next_col = step_col(col, next), next_row = step_row(row, next);
            mark_visited(next_col, next_row);
            bool allowed = depth >= floor_count || !cannot_finish<EXTRA_TESTS>(next_col, next_row);
            unmark_visited(next_col, next_row);
            depth--;
            if (allowed) dir = next;
        }
        if (dir < 0) break;
    }
    // 3. Back off the run, last square first.
    for (int i = count - 1; i >= 0; i--) {
        unmark_visited(col, row);
        int back = (run_dirs[i] + 2) & 3;
        col = step_col(col, back), row = step_row(row, back);
    }
    depth = head_depth;
    search_start_depth = start_depth;
    return count;
}

// The engine's conflicts so far on this picture (0 without an engine).
static int64_t engine_conflicts() {
    return sat ? sat->sat_conflicts : 0;
}

// The conflicts a question may spend: its bound, or what is left of the
// walk's (at least 0).
static int64_t walk_conflicts(int64_t bound) {
    return std::max<int64_t>(std::min(bound, walk_spent_at - engine_conflicts()), 0);
}

static bool walk_spent() {
    return engine_conflicts() >= walk_spent_at;
}

// An open step out of the head settled by the engine and the search in
// turns, each turn with twice the budget of the one before: 1 when the
// search found the path, 0 when no path takes the step, WALK_TAKEN when one
// does, WALK_GAVE_UP when the walk's bound is spent. The engine goes first,
// on a fresh solver: the one that left the step open has often learnt its
// way into a corner where the step takes it minutes, while the fresh one
// answers in milliseconds (and the search, with the turning order's squares
// left, mostly wanders). An engine that has given up for good leaves the
// step to the search alone.
static int settle_step(int dir) {
    int64_t conflicts = std::max<int64_t>(guided_question_budget, 1);
    sat_renew(sat);
    for (;;) {
        conflicts = conflicts < INT64_MAX / 2 ? conflicts * 2 : conflicts;
        int head = walk_head();
        int8_t step = static_cast<int8_t>(dir);
        int verdict = heard(sat_try_steps(sat, &head, &step, 1, walk_conflicts(conflicts)));
        if (verdict != SAT_UNKNOWN) return verdict == SAT_PATH ? WALK_TAKEN : 0;
        if (walk_spent()) return WALK_GAVE_UP;
        int64_t squares = sat_broken(sat) ? INT64_MAX : conflicts * SQUARES_PER_CONFLICT;
        int tried = probe(walk_col, walk_row, dir, squares);
        if (tried != WALK_GAVE_UP) return tried;
    }
}

// The run out of the head asked of the engine: the steps it settles are
// taken, and the first step without a path is refuted. Returns 1 when the
// search found the path while settling a step left open, WALK_GAVE_UP when
// the walk's bound is spent.
static int ask_run(int dir) {
    int count = plan_run(dir);
    int taken = 0;           // the longest first steps known to have a path
    int refuted = count + 1; // the fewest first steps known to have none
    int open = count + 1;    // the fewest first steps left open within the bound
    int asked = count;
    for (;;) {
        int verdict = heard(sat_try_steps(sat, run_squares, run_dirs, asked,
                                          walk_conflicts(guided_question_budget)));
        bool refuted_last = verdict == SAT_NO_PATH;
        if (verdict == SAT_PATH)
            taken = asked;
        else if (verdict == SAT_NO_PATH)
            refuted = sat_refuted_steps(sat);
        else
            open = asked;
        // The first step without a path, or left open, lies after those with
        // a path and within the steps the refutation used or those left
        // open. The last step a refutation used is most often that step, so
        // the steps before it are asked next; else the first half.
        int top = std::min(refuted, open);
        if (top - taken <= 1) break;
        asked = refuted_last ? top - 1 : (taken + top) / 2;
    }
    run_length = taken == count ? std::min(run_length * 2, RUN_MOST) : RUN_FIRST;
    for (int i = 0; i < taken; i++) walk_on(run_dirs[i]);
    if (taken == count) return 0;
    if (walk_spent()) return WALK_GAVE_UP;
    int next = run_dirs[taken];
    bool next_refuted = refuted == taken + 1;
    walk_questions_open += !next_refuted;
    int settled = next_refuted ? 0 : settle_step(next);
    if (settled == WALK_TAKEN)
        walk_on(next);
    else if (settled == 0)
        refute(next);
    return settled == WALK_GAVE_UP ? WALK_GAVE_UP : settled == 1;
}

// One step of the walk, or one direction out of the head ruled out; 1 when
// the path was found and reported, WALK_GAVE_UP when the walk's bound is
// spent.
static int guided_step() {
    int cell = cells[walk_head()], first = first_direction();
    for (int i = 0; i < 4; i++) {
        int dir = (first + i) & 3;
        if ((cell | head_refuted) & (1 << dir)) continue;
        if (dir == sat_model_step(sat, walk_head())) {
            walk_on(dir);
            return 0;
        }
        int tried = probe(walk_col, walk_row, dir, guided_probe_budget);
        if (tried == 1) return 1;
        if (tried == 0) {
            refute(dir);
            continue;
        }
        return ask_run(dir);
    }
    return 0; // not reached: the engine's last path goes on
}

// Takes the walk's squares off the board, the head first.
static void leave_walk() {
    int16_t col = walk_col, row = walk_row;
    for (int i = depth - 1; i >= search_start_depth; i--) {
        unmark_visited(col, row);
        int back = (moves[i] + 2) & 3;
        col = step_col(col, back), row = step_row(row, back);
    }
    unmark_visited(col, row);
    depth = search_start_depth;
}

// The first path in the turning order, step by step from the start square,
// once the engine has found that one exists; reported at the end. Returns
// WALK_GAVE_UP, the board as it found it, when the walk's bound is spent.
static int guided_walk(int16_t col, int16_t row) {
    walk_col = col, walk_row = row;
    head_refuted = 0;
    run_length = RUN_FIRST;
    int64_t spent = engine_conflicts();
    walk_spent_at =
        guided_walk_budget >= INT64_MAX - spent ? INT64_MAX : spent + guided_walk_budget;
    mark_visited(col, row);
    while (depth < floor_count) {
        if (key_pending()) exit_on_key();
        int stepped = guided_step();
        if (stepped == 1) return 1;
        if (stepped == WALK_GAVE_UP) {
            leave_walk();
            return WALK_GAVE_UP;
        }
    }
    return report_solution();
}

// The search in the turning order with the extra tests; where it has found no
// path within its budget, the engine answers: no path at once, the first path
// by the guided walk (without -a), every path by the search (-a). When the
// engine gives up on whether there is a path, the search goes on alone.
static int search_with_engine(int16_t col, int16_t row) {
    begin_round(engine_visits());
    int found = enter_square<EXTRA_TESTS>(col, row);
    if (!round_given_up) return found;
    depth = search_start_depth;
    start_engine();
    int verdict = heard(sat_begin(sat, INT64_MAX));
    engine_answered = verdict == SAT_NO_PATH || (verdict == SAT_PATH && !search_all);
    if (verdict == SAT_PATH && !search_all) found = guided_walk(col, row);
    if (found == WALK_GAVE_UP) engine_answered = 0;
    end_engine();
    if (verdict == SAT_NO_PATH) return 0;
    if (engine_answered) return found;
    begin_round(INT64_MAX);
    return enter_square<EXTRA_TESTS>(col, row);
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
static int search_existence(int16_t col, int16_t row) {
    begin_round(std::min(first_round_budget, engine_visits()));
    int found = enter_square<EXTRA_TESTS>(col, row);
    if (!round_given_up) return found;
    if (race_over()) return 0;
    int64_t budget = first_round_budget, conflicts = ENGINE_FIRST_TURN;
    bool engine_on = false, engine_spent = false;
    for (int number = 0;; number++) {
        if (!engine_spent && visit_count >= engine_visits()) {
            if (!engine_on) start_engine();
            int verdict = heard(engine_on ? sat_resume(sat, conflicts) : sat_begin(sat, conflicts));
            if (verdict == SAT_STOPPED) {
                end_engine();
                return 0;
            }
            engine_on = true, conflicts *= 2;
            engine_spent = sat_budget_spent(sat);
            engine_answered = verdict != SAT_UNKNOWN;
            depth = search_start_depth;
            found = verdict == SAT_PATH ? take_model_path(col, row) : 0;
            if (engine_answered || engine_spent) end_engine();
            if (engine_answered) return found;
        }
        round_first_dir = static_cast<int16_t>(number & 3);
        round_hand = number & 4 ? -1 : 1;
        if (budget < INT64_MAX / 4) budget *= 2;
        begin_round(budget);
        found = enter_square<FEWEST_FIRST>(col, row);
        if (!round_given_up || race_over()) {
            end_engine();
            return round_given_up ? 0 : found;
        }
    }
}

int search_paths(int16_t how, int all, StopRequest* stop) {
    race_stop = stop;
    search_key_seen = 0;
    search_all = all;
    depth = 0;
    moves[0] = -1;
    solution_count = 0;
    count_open_squares();
    visit_count = 0;
    engine_answered = 0;
    walk_questions_open = 0;
    search_start_depth = 0;
    begin_round(INT64_MAX);
    switch (how) {
    case SEARCH_ORIGINAL:
        return enter_square<ORIGINAL_TESTS>(start_col, start_row);
    case SEARCH_TURNING:
        return enter_square<EXTRA_TESTS>(start_col, start_row);
    case SEARCH_WITH_ENGINE:
        return search_with_engine(start_col, start_row);
    default:
        return search_existence(start_col, start_row);
    }
}
