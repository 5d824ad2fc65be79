// The rules of a numbered puzzle in the formula: the numbers visited in
// increasing order and the square the path ends on. Walls between squares
// need no clause of their own: neighbour() leaves no edge across them.
//
// Every square has a segment, the numbers the path has visited up to it and
// with it: 0 from the start square to number 1, m on number m and after it
// up to number m + 1, K (the last number) after it to the far end. It is
// written in "segment at least j" variables, j = 1..K, each implying the one
// below. A used edge keeps the segment between two squares without a number;
// a square next to number m on the path has segment m - 1 or m; two numbers
// side by side on the path differ by one; the far end has segment K. So the
// numbers met along the path go 1, 2, 3, ...: from the start square (segment
// 0) the first number is 1, and after number m the next is m - 1 or m + 1,
// where m - 1 is behind. Each path has exactly one segment for every square.
//
// A number is passed through: of its two steps one leads back into the
// segment before it, the other on into its own, and the last number, as
// the far end, has its one step back. Every path keeps this, as two steps
// into one segment leave the segments after it no way in; the clauses only
// say so at the number, where the solver would otherwise meet it at the far
// end of a long chain of segments, after thousands of conflicts.
//
// A picture with rules also gets its short cycles (up to RULED_CYCLES
// steps) ruled out at once, which every path keeps.
#include "sat/engine.h"

#include <cadical.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>

// Literals that are true or false whatever the model: a number's segment and
// the start square's are known.
constexpr int ALWAYS = INT_MAX;
constexpr int NEVER = -INT_MAX;

// Whether the square has its own segment variables: a square of the picture
// with no number, other than the start square.
static bool has_segment_vars(const SatEngine& e, int square) {
    return e.on_picture[square] && !e.number_at[square] && square != e.start_square;
}

// "The square's segment is at least j".
static int segment_at_least(const SatEngine& e, int square, int j) {
    if (j <= 0) return ALWAYS;
    if (j > e.number_count) return NEVER;
    if (int number = e.number_at[square]) return j <= number ? ALWAYS : NEVER;
    if (square == e.start_square) return NEVER;
    return e.segment_var[square] + j - 1;
}

// Adds the clause without its false literals; one that holds anyway is left
// out.
static void add_known_clause(SatEngine& e, std::initializer_list<int> literals) {
    for (int literal : literals)
        if (literal == ALWAYS) return;
    for (int literal : literals)
        if (literal != NEVER) e.engine->add(literal);
    e.engine->add(0);
}

// The edge `var` between the squares a and b, used, keeps the order.
static void add_edge_order(SatEngine& e, int var, int a, int b) {
    int number_a = e.number_at[a], number_b = e.number_at[b];
    if (number_a && number_b) {
        if (std::abs(number_a - number_b) != 1) add_known_clause(e, {-var});
        return;
    }
    if (number_a || number_b) {
        int number = number_a ? number_a : number_b, other = number_a ? b : a;
        add_known_clause(e, {-var, segment_at_least(e, other, number - 1)});
        add_known_clause(e, {-var, -segment_at_least(e, other, number + 1)});
        return;
    }
    for (int j = 1; j <= e.number_count; j++) {
        int at_a = segment_at_least(e, a, j), at_b = segment_at_least(e, b, j);
        add_known_clause(e, {-var, -at_a, at_b});
        add_known_clause(e, {-var, at_a, -at_b});
    }
}

// Each square's segment variables, and the ladder between them.
static void add_segment_ladders(SatEngine& e) {
    for (int square = 0; square < BOARD_CELLS; square++) {
        e.segment_var[square] = 0;
        if (!has_segment_vars(e, square)) continue;
        e.segment_var[square] = e.variable_count + 1;
        e.variable_count += e.number_count;
        for (int j = 2; j <= e.number_count; j++)
            add_known_clause(e,
                             {-segment_at_least(e, square, j), segment_at_least(e, square, j - 1)});
    }
}

// ---- Passing the numbers ------------------------------------------------------

// The two steps `d1` and `d2` of number m's square, both taken, lead to one
// square before it and one after it.
static void add_pass(SatEngine& e, int square, int m, int d1, int d2) {
    int a = neighbour(e, square, d1), b = neighbour(e, square, d2);
    if (a < 0 || b < 0) return;
    int step_a = edge_var(e, square, d1), step_b = edge_var(e, square, d2);
    int a_on = segment_at_least(e, a, m), b_on = segment_at_least(e, b, m);
    add_known_clause(e, {-step_a, -step_b, a_on, b_on});
    add_known_clause(e, {-step_a, -step_b, -a_on, -b_on});
}

// The last number as the far end steps back into the segment before it.
static void add_last_step_back(SatEngine& e, int square) {
    int m = e.number_count, far = e.far_end_var[square];
    for (int dir = 0; dir < 4 && far; dir++)
        if (int next = neighbour(e, square, dir); next >= 0)
            add_known_clause(e, {-far, -edge_var(e, square, dir), -segment_at_least(e, next, m)});
}

// Number 1 on the start square leaves no square in segment 0; every later
// number is passed through.
static void add_number_passes(SatEngine& e) {
    bool from_start = e.number_at[e.start_square] == 1;
    for (int square = 0; square < BOARD_CELLS; square++) {
        if (from_start && has_segment_vars(e, square))
            add_known_clause(e, {segment_at_least(e, square, 1)});
        int m = e.on_picture[square] ? e.number_at[square] : 0;
        if (m < 2) continue;
        for (int d1 = 0; d1 < 4; d1++)
            for (int d2 = d1 + 1; d2 < 4; d2++) add_pass(e, square, m, d1, d2);
        if (m == e.number_count) add_last_step_back(e, square);
    }
}

// ---- Short cycles ---------------------------------------------------------------

// The longest cycles ruled out on a picture with rules. The walls between
// squares leave a path few ways on, and the solver, which meets a cycle only
// as a piece cut off an answer, spent most of its conflicts on closing small
// ones: on 16 x 16 boards with 6 numbers and 60 walls this cut the conflicts
// to the first path from 2500-14000 to 100-1800. Longer cycles (12 steps)
// cost more in clauses than they save.
constexpr int RULED_CYCLES = 10;

// A walk from the cycle's least square over greater ones: its squares and
// the edges between them.
struct CycleWalk {
    SatEngine& e;
    int first;
    int length; // squares so far
    int squares[RULED_CYCLES];
    int edges[RULED_CYCLES];
};

static int grid_distance(int a, int b) {
    return std::abs(a / BOARD_WIDTH - b / BOARD_WIDTH) +
           std::abs(a % BOARD_WIDTH - b % BOARD_WIDTH);
}

static bool on_walk(const CycleWalk& w, int square) {
    return std::find(w.squares, w.squares + w.length, square) != w.squares + w.length;
}

// "Not every edge of the cycle", each cycle once: of its two directions,
// the one whose second square is the less.
static void keep_cycle(CycleWalk& w) {
    if (w.length < 6 || w.squares[1] > w.squares[w.length - 1]) return;
    for (int i = 0; i < w.length; i++) w.e.cycle_clauses.push_back(-w.edges[i]);
    w.e.cycle_clauses.push_back(0);
}

static void walk_cycles(CycleWalk& w, int at) {
    for (int dir = 0; dir < 4; dir++) {
        // 1. A step onto a greater square, or back to the first.
        int next = neighbour(w.e, at, dir);
        if (next < w.first) continue;
        w.edges[w.length - 1] = edge_var(w.e, at, dir);
        if (next == w.first) {
            keep_cycle(w);
            continue;
        }
        // 2. On while the way back fits in the steps left.
        if (grid_distance(next, w.first) > w.e.short_cycles - w.length || on_walk(w, next))
            continue;
        w.squares[w.length++] = next;
        walk_cycles(w, next);
        w.length--;
    }
}

static void find_short_cycles(SatEngine& e) {
    for (int square = 0; square < BOARD_CELLS; square++) {
        if (!e.on_picture[square]) continue;
        CycleWalk w{e, square, 1, {square}, {}};
        walk_cycles(w, square);
    }
}

static void add_short_cycles(SatEngine& e) {
    if (e.cycle_clauses.empty()) find_short_cycles(e);
    for (int literal : e.cycle_clauses) e.engine->add(literal);
}

void add_order_clauses(SatEngine& e) {
    if (e.short_cycles) add_short_cycles(e);
    if (e.end_square >= 0 && e.far_end_var[e.end_square])
        add_known_clause(e, {e.far_end_var[e.end_square]});
    if (e.number_count == 0) return;
    add_segment_ladders(e);
    add_number_passes(e);
    for (int square = 0; square < BOARD_CELLS; square++) {
        if (!e.on_picture[square]) continue;
        if (e.edge_right[square]) add_edge_order(e, e.edge_right[square], square, square + 1);
        if (e.edge_down[square])
            add_edge_order(e, e.edge_down[square], square, square + BOARD_WIDTH);
        if (has_segment_vars(e, square) && e.far_end_var[square])
            add_known_clause(e,
                             {-e.far_end_var[square], segment_at_least(e, square, e.number_count)});
    }
}

void sat_set_rules(SatEngine* e, const Rules& rules) {
    if (!e) return;
    for (auto [a, b] : rules.walls) {
        bool right = b == a + 1;
        e->wall_sides[a] |= right ? CELL_SHUT_RIGHT : CELL_SHUT_DOWN;
        e->wall_sides[b] |= right ? CELL_SHUT_LEFT : CELL_SHUT_UP;
    }
    e->number_count = static_cast<int>(rules.numbers.size());
    for (int k = 0; k < e->number_count; k++)
        e->number_at[rules.numbers[k]] = static_cast<int16_t>(k + 1);
    e->end_square = rules.end;
    e->short_cycles = rules_empty(rules) ? 0 : RULED_CYCLES;
    e->cycle_clauses.clear();
}
