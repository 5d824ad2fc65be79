// The walk the SAT engine guides to the search's first path in the turning
// order, once the engine has found that a path exists. The search's own
// recursion (search.cpp) settles what the engine leaves open, through probe.
#include "search/walk.h"

#include "sat/sat.h"

#include <algorithm>

// The walk takes, square by square, the first direction in the turning order
// that some covering path takes: exactly the search's first path, as the
// search's tests never refuse a square a path goes on from. The engine's last
// path is kept consistent with every step fixed, so where it goes on in the
// first direction not yet ruled out, that step is taken without a question.
// Where it does not, the walk asks about a run: the steps the turning order
// takes from there while the search's tests let it, at most run_length of
// them. One answer that a path takes them all settles them all; a refuted
// run is cut at its first step without a path by halving. Each question has
// its own bound of conflicts; one left open is settled by the search and the
// engine in turns, each with twice the budget of its turn before, so the walk
// always ends, and with the search's path. A stop ends it where it stands.

constexpr int RUN_FIRST = 8; // the steps of a run after one not taken whole
// The squares the search enters in about the time the engine takes for a
// conflict, on the largest pictures.
constexpr int64_t SQUARES_PER_CONFLICT = 4;

static int walk_head(const Search& s) {
    return s.walk_row * BOARD_WIDTH + s.walk_col;
}

// The turning order's first direction at the head of the path.
static int first_direction(const Search& s) {
    return s.depth == 0 ? DIR_RIGHT : (s.moves[s.depth - 1] + 3) & 3;
}

// A numbered square the walk enters (change +1) or leaves (-1) moves the
// next number as the search's own squares do, so that a probe from the head
// keeps the order.
static void pass_number(Search& s, int16_t col, int16_t row, int change) {
    if (s.ruled && s.number_at[row * BOARD_WIDTH + col])
        s.next_number = static_cast<int16_t>(s.next_number + change);
}

// Fixes the step out of the head and moves the head on.
static void walk_on(Search& s, int dir) {
    sat_fix_step(s.sat, walk_head(s), dir, 1);
    s.moves[s.depth++] = static_cast<int16_t>(dir);
    s.walk_col = step_col(s.walk_col, dir), s.walk_row = step_row(s.walk_row, dir);
    mark_visited(s, s.walk_col, s.walk_row);
    pass_number(s, s.walk_col, s.walk_row, 1);
    s.head_refuted = 0;
}

static void refute(Search& s, int dir) {
    s.head_refuted |= static_cast<uint8_t>(1 << dir);
    sat_fix_step(s.sat, walk_head(s), dir, 0);
}

// The run from the head, its first step `dir`: on from each square in the
// first direction the search's tests allow, as the search would go, until
// run_length steps, a square with no such direction, or the whole floor.
// Returns its length; the board is left as it was.
static int plan_run(Search& s, int dir) {
    int16_t head_depth = s.depth, start_depth = s.search_start_depth;
    int16_t col = s.walk_col, row = s.walk_row;
    s.search_start_depth =
        static_cast<int16_t>(s.depth + 1); // the tests in full at the first square
    int count = 0;
    while (count < s.run_length) {
        // 1. Onto the next square, as the search enters it.
        s.run_squares[count] = row * BOARD_WIDTH + col;
        s.run_dirs[count++] = static_cast<int8_t>(dir);
        s.moves[s.depth++] = static_cast<int16_t>(dir);
        col = step_col(col, dir), row = step_row(row, dir);
        mark_visited(s, col, row);
        pass_number(s, col, row, 1);
        if (s.depth >= s.board.floor_count) break;
        // 2. The first direction on whose square the rules and the tests do
        // not give up.
        int cell = s.board.cells[row * BOARD_WIDTH + col], first = first_direction(s);
        dir = -1;
        for (int i = 0; i < 4 && dir < 0; i++) {
            int next = (first + i) & 3;
            if (cell & (1 << next)) continue;
            int16_t next_col = step_col(col, next), next_row = step_row(row, next);
            if (s.ruled && order_refuses(s, next_row * BOARD_WIDTH + next_col)) continue;
            s.moves[s.depth++] = static_cast<int16_t>(next);
            mark_visited(s, next_col, next_row);
            pass_number(s, next_col, next_row, 1);
            bool allowed =
                s.depth >= s.board.floor_count || !extra_tests_refuse(s, next_col, next_row);
            pass_number(s, next_col, next_row, -1);
            unmark_visited(s, next_col, next_row);
            s.depth--;
            if (allowed) dir = next;
        }
        if (dir < 0) break;
    }
    // 3. Back off the run, last square first.
    for (int i = count - 1; i >= 0; i--) {
        pass_number(s, col, row, -1);
        unmark_visited(s, col, row);
        int back = (s.run_dirs[i] + 2) & 3;
        col = step_col(col, back), row = step_row(row, back);
    }
    s.depth = head_depth;
    s.search_start_depth = start_depth;
    return count;
}

// The engine's conflicts so far on this picture (0 without an engine).
static int64_t engine_conflicts(const Search& s) {
    return s.sat ? s.sat->sat_conflicts : 0;
}

// The conflicts a question may spend: its bound, or what is left of the
// walk's (at least 0).
static int64_t walk_conflicts(const Search& s, int64_t bound) {
    return std::max<int64_t>(std::min(bound, s.walk_spent_at - engine_conflicts(s)), 0);
}

static bool walk_spent(const Search& s) {
    return engine_conflicts(s) >= s.walk_spent_at;
}

// An open step out of the head settled by the engine and the search in
// turns, each turn with twice the budget of the one before: WALK_FOUND when
// the search found the path, WALK_NO_PATH when no path takes the step (and
// when stopped), WALK_TAKEN when one does, WALK_GAVE_UP when the walk's bound
// is spent.
// The engine goes first, on a fresh solver: the one that left the step open
// has often learnt its way into a corner where the step takes it minutes,
// while a fresh one answers in milliseconds (and the search, with the
// turning order's squares left, mostly wanders). An engine that has given
// up for good leaves the step to the search alone.
static WalkResult settle_step(Search& s, int dir) {
    int64_t conflicts = std::max<int64_t>(s.options.guided_question_budget, 1);
    sat_renew(s.sat);
    for (;;) {
        conflicts = conflicts < INT64_MAX / 2 ? conflicts * 2 : conflicts;
        int head = walk_head(s);
        int8_t step = static_cast<int8_t>(dir);
        int verdict = heard(s, sat_try_steps(s.sat, &head, &step, 1, walk_conflicts(s, conflicts)));
        if (s.stopped) return WALK_NO_PATH;
        if (verdict != SAT_UNKNOWN) return verdict == SAT_PATH ? WALK_TAKEN : WALK_NO_PATH;
        if (walk_spent(s)) return WALK_GAVE_UP;
        int64_t squares = sat_broken(s.sat) ? INT64_MAX : conflicts * SQUARES_PER_CONFLICT;
        WalkResult tried = probe(s, s.walk_col, s.walk_row, dir, squares);
        if (s.stopped) return WALK_NO_PATH;
        if (tried != WALK_GAVE_UP) return tried;
    }
}

// Asks the engine about the run's first steps until the first step without a
// path, or left open, is found; returns how many steps a path takes, with
// `refuted` the fewest steps known to have none (count + 1 when none is).
static int ask_about_run(Search& s, int count, int& refuted) {
    int taken = 0;        // the longest first steps known to have a path
    refuted = count + 1;  // the fewest first steps known to have none
    int open = count + 1; // the fewest first steps left open within the bound
    int asked = count;
    for (;;) {
        int verdict = heard(s, sat_try_steps(s.sat, s.run_squares, s.run_dirs, asked,
                                             walk_conflicts(s, s.options.guided_question_budget)));
        if (s.stopped) return taken;
        bool refuted_last = verdict == SAT_NO_PATH;
        if (verdict == SAT_PATH)
            taken = asked;
        else if (verdict == SAT_NO_PATH)
            refuted = sat_refuted_steps(s.sat);
        else
            open = asked;
        // The first step without a path, or left open, lies after those with
        // a path and within the steps the refutation used or those left
        // open. The last step a refutation used is most often that step, so
        // the steps before it are asked next; else the first half.
        int top = std::min(refuted, open);
        if (top - taken <= 1) return taken;
        asked = refuted_last ? top - 1 : (taken + top) / 2;
    }
}

// The run out of the head asked of the engine: the steps it settles are
// taken, and the first step without a path is refuted. Returns WALK_FOUND
// when the search found the path while settling a step left open,
// WALK_GAVE_UP when the walk's bound is spent, else WALK_ON.
static WalkResult ask_run(Search& s, int dir) {
    int count = plan_run(s, dir);
    int refuted = 0;
    int taken = ask_about_run(s, count, refuted);
    if (s.stopped) return WALK_ON;
    s.run_length = taken == count ? std::min(s.run_length * 2, RUN_MOST) : RUN_FIRST;
    for (int i = 0; i < taken; i++) walk_on(s, s.run_dirs[i]);
    if (taken == count) return WALK_ON;
    if (walk_spent(s)) return WALK_GAVE_UP;
    int next = s.run_dirs[taken];
    bool next_refuted = refuted == taken + 1;
    s.walk_questions_open += !next_refuted;
    WalkResult settled = next_refuted ? WALK_NO_PATH : settle_step(s, next);
    if (s.stopped) return WALK_ON;
    if (settled == WALK_TAKEN)
        walk_on(s, next);
    else if (settled == WALK_NO_PATH)
        refute(s, next);
    return settled == WALK_GAVE_UP || settled == WALK_FOUND ? settled : WALK_ON;
}

// One step of the walk, or one direction out of the head ruled out
// (WALK_ON); WALK_FOUND when the path was found and reported, WALK_GAVE_UP
// when the walk's bound is spent.
static WalkResult guided_step(Search& s) {
    int cell = s.board.cells[walk_head(s)], first = first_direction(s);
    for (int i = 0; i < 4; i++) {
        int dir = (first + i) & 3;
        if ((cell | s.head_refuted) & (1 << dir)) continue;
        if (dir == sat_model_step(s.sat, walk_head(s))) {
            walk_on(s, dir);
            return WALK_ON;
        }
        WalkResult tried = probe(s, s.walk_col, s.walk_row, dir, s.options.guided_probe_budget);
        if (s.stopped) return WALK_ON;
        if (tried == WALK_FOUND) return WALK_FOUND;
        if (tried == WALK_NO_PATH) {
            refute(s, dir);
            continue;
        }
        return ask_run(s, dir);
    }
    return WALK_ON; // not reached: the engine's last path goes on
}

// Takes the walk's squares off the board, the head first.
static void leave_walk(Search& s) {
    int16_t col = s.walk_col, row = s.walk_row;
    for (int i = s.depth - 1; i >= s.search_start_depth; i--) {
        unmark_visited(s, col, row);
        pass_number(s, col, row, -1);
        int back = (s.moves[i] + 2) & 3;
        col = step_col(col, back), row = step_row(row, back);
    }
    unmark_visited(s, col, row);
    pass_number(s, col, row, -1);
    s.depth = s.search_start_depth;
}

WalkResult guided_walk(Search& s, int16_t col, int16_t row) {
    s.walk_col = col, s.walk_row = row;
    s.head_refuted = 0;
    s.run_length = RUN_FIRST;
    int64_t spent = engine_conflicts(s), bound = s.options.guided_walk_budget;
    s.walk_spent_at = bound >= INT64_MAX - spent ? INT64_MAX : spent + bound;
    mark_visited(s, col, row);
    pass_number(s, col, row, 1);
    while (s.depth < s.board.floor_count) {
        if (stop_due(s.stop)) s.stopped = true;
        if (s.stopped) return WALK_ON;
        WalkResult stepped = guided_step(s);
        if (stepped == WALK_FOUND) return WALK_FOUND;
        if (stepped == WALK_GAVE_UP) {
            leave_walk(s);
            return WALK_GAVE_UP;
        }
    }
    report_solution(s);
    return WALK_FOUND;
}
