// The SAT engine: whether a covering path exists, as a formula for CaDiCaL.
//
// A covering path is a set of grid edges between the path's squares (the
// floor squares and the start square): the start square and one far end have
// one of them, every other square two, and they form one connected piece.
// The degree rules are clauses; connection is added lazily: every answer that
// falls into a path and closed cycles gets, for each piece, the clause "some
// edge leaves this set of squares", which every covering path satisfies, so
// the clauses stay for good and the solver is asked again. The same solver
// then answers the questions of the guided walk (see search.cpp) under
// assumptions, keeping what it has learnt; a question it is stuck on goes to
// a fresh solver with the same formula and the steps fixed so far (see
// sat_renew). An engine that runs out of memory gives up for good: every
// later question is unknown, and the search answers.
#include "sat/sat.h"

#include "platform/platform.h"
#include "puzzle/puzzle.h"
#include "sat/knobs.h"

#include <cadical.hpp>

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

int64_t sat_conflict_budget = 200000;
int64_t sat_conflicts;
int64_t sat_calls;

// What CaDiCaL's solve() returns for a formula it satisfied or refuted: the
// same numbers as the engine's own answers.
constexpr int SOLVER_SATISFIABLE = 10;
constexpr int SOLVER_UNSATISFIABLE = 20;
static_assert(SOLVER_SATISFIABLE == SAT_PATH && SOLVER_UNSATISFIABLE == SAT_NO_PATH);

// Watches the solver while it works: it counts the clauses it learns (one
// per conflict) and stops it at a waiting key. CaDiCaL calls back through
// these two classes; the program ends outside the callback, once the solver
// has returned.
struct EngineWatch : CaDiCaL::Terminator, CaDiCaL::Learner {
    bool key_seen = false;
    bool terminate() override {
        if (!key_seen && key_pending()) key_seen = true;
        return key_seen;
    }
    bool learning(int) override {
        sat_conflicts++;
        return false;
    }
    void learn(int) override {}
};

static CaDiCaL::Solver* engine;
static EngineWatch watch;
static int64_t call_stop;  // sat_conflicts at which the current call gives up
static bool out_of_memory; // the engine gave up for good on this picture

// The formula's variables by square: the edges to the right and downward, and
// the far end; 0 where there is none.
static int edge_right[BOARD_CELLS];
static int edge_down[BOARD_CELLS];
static int far_end_var[BOARD_CELLS];
static bool on_picture[BOARD_CELLS]; // the start square and the floor squares
static int start_square;
static int far_colour; // the far end's colour, or -1 when the counts allow none
static int variable_count;

// The model's step out of each square, toward the far end, or -1.
static int8_t model_step[BOARD_CELLS];

// The square one step away on the picture, or -1. Only the start square can
// lie in the grid's first row or column, so the step is checked against the
// grid by its coordinates.
static int neighbour(int square, int dir) {
    int col = square % BOARD_WIDTH + DIR_COL[dir], row = square / BOARD_WIDTH + DIR_ROW[dir];
    if (col < 0 || col >= BOARD_WIDTH || row < 0 || row >= BOARD_HEIGHT) return -1;
    int next = row * BOARD_WIDTH + col;
    return on_picture[next] ? next : -1;
}

static int edge_var(int square, int dir) {
    int next = neighbour(square, dir);
    if (next < 0) return 0;
    switch (dir) {
    case DIR_RIGHT:
        return edge_right[square];
    case DIR_DOWN:
        return edge_down[square];
    case DIR_LEFT:
        return edge_right[next];
    default:
        return edge_down[next];
    }
}

static void add_clause(std::initializer_list<int> literals) {
    for (int literal : literals) engine->add(literal);
    engine->add(0);
}

// Its edges, into `edges`; returns how many.
static int edges_of(int square, int (&edges)[4]) {
    int count = 0;
    for (int dir = 0; dir < 4; dir++)
        if (int var = edge_var(square, dir)) edges[count++] = var;
    return count;
}

// The start square has exactly one edge; a floor square one when it is the
// far end, two otherwise.
static void add_degree_clauses(int square) {
    int edges[4];
    int count = edges_of(square, edges);
    for (int i = 0; i < count; i++) engine->add(edges[i]);
    engine->add(0);
    int far = far_end_var[square];
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++) {
            // At most one edge at the start square and at the far end.
            if (square == start_square)
                add_clause({-edges[i], -edges[j]});
            else
                add_clause({-far, -edges[i], -edges[j]});
            // At most two anywhere.
            for (int k = j + 1; k < count; k++) add_clause({-edges[i], -edges[j], -edges[k]});
        }
    if (square == start_square) return;
    // At least two unless it is the far end.
    for (int skip = 0; skip < count; skip++) {
        engine->add(far);
        for (int i = 0; i < count; i++)
            if (i != skip) engine->add(edges[i]);
        engine->add(0);
    }
}

// Every step changes colour, so the path's squares take the colours in turn
// from the start square's: the counts must fit, and they fix the far end's
// colour. Squares of the other colour are no far end (all of them, when the
// counts do not fit). Of the rest exactly one is, with a ladder of "one is
// among the first i" variables for at most one.
static int far_end_colour() {
    int count[2] = {0, 0};
    for (int square = 0; square < BOARD_CELLS; square++)
        if (on_picture[square]) count[square_colour(square)]++;
    int own = square_colour(start_square);
    int squares = count[0] + count[1];
    if (count[own] != (squares + 1) / 2 || count[own ^ 1] != squares / 2) return -1;
    return own ^ ((squares - 1) & 1);
}

static void add_far_end_clauses() {
    int end_colour = far_colour;
    bool fits = end_colour >= 0;
    int before = 0; // "a far end among the squares so far"
    for (int square = 0; square < BOARD_CELLS; square++) {
        int far = far_end_var[square];
        if (!far) continue;
        if (!fits || square_colour(square) != end_colour) {
            add_clause({-far});
            continue;
        }
        int upto = ++variable_count;
        add_clause({-far, upto});
        if (before) add_clause({-before, upto}), add_clause({-before, -far});
        before = upto;
    }
    for (int square = 0; square < BOARD_CELLS; square++)
        if (far_end_var[square] && fits && square_colour(square) == end_colour)
            engine->add(far_end_var[square]);
    engine->add(0);
}

// A path closes no cycle, so no square of four picture squares has all its
// four edges: the shortest cycles, ruled out before the first answer.
static void add_square_clauses() {
    for (int square = 0; square < BOARD_CELLS; square++) {
        int right = edge_right[square], down = edge_down[square];
        if (!right || !down) continue;
        int across = edge_down[square + 1], below = edge_right[square + BOARD_WIDTH];
        if (across && below) add_clause({-right, -down, -across, -below});
    }
}

static void number_variables() {
    variable_count = 0;
    for (int square = 0; square < BOARD_CELLS; square++) {
        edge_right[square] = edge_down[square] = far_end_var[square] = 0;
        if (!on_picture[square]) continue;
        if (neighbour(square, DIR_RIGHT) >= 0) edge_right[square] = ++variable_count;
        if (neighbour(square, DIR_DOWN) >= 0) edge_down[square] = ++variable_count;
        if (square != start_square) far_end_var[square] = ++variable_count;
    }
}

// ---- Degrees by flow -----------------------------------------------------------

// Whether the squares can have their degrees at all, connection aside: the
// edges join the far end's colour to the other, so this is a flow from the
// other colour's squares, each sending exactly its degree, to the far end's
// colour, each taking at most two (the start square exactly one). Clauses
// cannot count, so without this the solver would try every way to fail a
// count in a corner. Augmenting paths found by breadth-first search.
static uint8_t flow_edges[BOARD_CELLS]; // the sending square's edges in the flow, by direction
static int8_t flow_degree[BOARD_CELLS]; // edges a square has in the flow
static int flow_seen[BOARD_CELLS];
static int flow_stamp;
static int16_t flow_parent[BOARD_CELLS];
static int8_t flow_parent_dir[BOARD_CELLS]; // from the sending square of the link
static int16_t flow_queue[MAX_FLOOR + 1];

// The flow's squares: those of the picture off the fixed steps, and the square
// the path goes on from, which has one edge.
static bool on_fixed_path[BOARD_CELLS];
static int flow_start;

static bool in_flow(int square) {
    return on_picture[square] && (!on_fixed_path[square] || square == flow_start);
}

static int flow_neighbour(int square, int dir) {
    int next = neighbour(square, dir);
    return next >= 0 && in_flow(next) ? next : -1;
}

static int wanted_degree(int square) {
    return square == flow_start ? 1 : 2;
}

// Turns the augmenting path that reached `last` into flow.
static void flip_path(int last) {
    flow_degree[last]++;
    for (int taking = last;;) {
        int sending = flow_parent[taking];
        flow_edges[sending] |= static_cast<uint8_t>(1 << flow_parent_dir[taking]);
        int before = flow_parent[sending];
        if (before < 0) {
            flow_degree[sending]++;
            return;
        }
        flow_edges[sending] &= static_cast<uint8_t>(~(1 << flow_parent_dir[sending]));
        taking = before;
    }
}

// One more unit of flow into a taking square with room; 0 when there is none.
static int augment(int sending_colour) {
    flow_stamp++;
    int tail = 0;
    for (int square = 0; square < BOARD_CELLS; square++)
        if (in_flow(square) && square_colour(square) == sending_colour &&
            flow_degree[square] < wanted_degree(square)) {
            flow_seen[square] = flow_stamp, flow_parent[square] = -1;
            flow_queue[tail++] = static_cast<int16_t>(square);
        }
    for (int head = 0; head < tail; head++) {
        int sending = flow_queue[head];
        for (int dir = 0; dir < 4; dir++) {
            int taking = flow_neighbour(sending, dir);
            if (taking < 0 || flow_seen[taking] == flow_stamp || (flow_edges[sending] >> dir & 1))
                continue;
            flow_seen[taking] = flow_stamp;
            flow_parent[taking] = static_cast<int16_t>(sending);
            flow_parent_dir[taking] = static_cast<int8_t>(dir);
            if (flow_degree[taking] < wanted_degree(taking)) {
                flip_path(taking);
                return 1;
            }
            // On through the squares already sending to it.
            for (int back = 0; back < 4; back++) {
                int other = flow_neighbour(taking, back);
                int toward = (back + 2) & 3;
                if (other < 0 || flow_seen[other] == flow_stamp ||
                    !(flow_edges[other] >> toward & 1))
                    continue;
                flow_seen[other] = flow_stamp;
                flow_parent[other] = static_cast<int16_t>(taking);
                flow_parent_dir[other] = static_cast<int8_t>(toward);
                flow_queue[tail++] = static_cast<int16_t>(other);
            }
        }
    }
    return 0;
}

static void add_flow_edge(int sending, int dir, int taking) {
    flow_edges[sending] |= static_cast<uint8_t>(1 << dir);
    flow_degree[sending]++, flow_degree[taking]++;
}

// A first flow, greedily; the start square first, when it takes, as flow never
// leaves a taking square once it has some: it keeps its one edge.
static void greedy_flow(int sending_colour) {
    std::fill(std::begin(flow_edges), std::end(flow_edges), uint8_t{0});
    std::fill(std::begin(flow_degree), std::end(flow_degree), int8_t{0});
    if (square_colour(flow_start) != sending_colour)
        for (int dir = 0; dir < 4 && !flow_degree[flow_start]; dir++)
            if (int sending = flow_neighbour(flow_start, dir); sending >= 0)
                add_flow_edge(sending, (dir + 2) & 3, flow_start);
    for (int square = 0; square < BOARD_CELLS; square++) {
        if (!in_flow(square) || square_colour(square) != sending_colour) continue;
        for (int dir = 0; dir < 4 && flow_degree[square] < wanted_degree(square); dir++) {
            int taking = flow_neighbour(square, dir);
            if (taking >= 0 && flow_degree[taking] < wanted_degree(taking) &&
                !(flow_edges[square] >> dir & 1))
                add_flow_edge(square, dir, taking);
        }
    }
}

// From `from` on, over the squares not on the fixed steps; a square that is
// the last one left ends the path there.
static bool degrees_fit(int from) {
    flow_start = from;
    bool alone = true;
    for (int square = 0; square < BOARD_CELLS && alone; square++)
        alone = square == from || !in_flow(square);
    if (alone) return true;
    int sending_colour = far_colour ^ 1;
    greedy_flow(sending_colour);
    if (square_colour(from) == far_colour && !flow_degree[from]) return false;
    while (augment(sending_colour)) {
    }
    for (int square = 0; square < BOARD_CELLS; square++)
        if (in_flow(square) && square_colour(square) == sending_colour &&
            flow_degree[square] < wanted_degree(square))
            return false;
    return true;
}

// ---- Pieces of an answer ------------------------------------------------------

static int piece_of[BOARD_CELLS]; // the piece's number, 0 while unseen
static int piece_squares[MAX_FLOOR + 1];

// The answer's edges, read at once: adding a clause ends the answer.
static uint8_t taken_edges[BOARD_CELLS]; // bit dir: the edge that way is in it

static void read_answer() {
    for (int square = 0; square < BOARD_CELLS; square++) {
        taken_edges[square] = 0;
        if (!on_picture[square]) continue;
        for (int dir = 0; dir < 4; dir++) {
            int var = edge_var(square, dir);
            if (var && engine->val(var) > 0) taken_edges[square] |= static_cast<uint8_t>(1 << dir);
        }
    }
}

static bool edge_taken(int square, int dir) {
    return taken_edges[square] >> dir & 1;
}

// The squares joined to `first` by the answer's edges, numbered `piece`, into
// piece_squares from `at`; returns the end of the list.
static int gather_piece(int first, int piece, int at) {
    int end = at;
    piece_of[first] = piece;
    piece_squares[end++] = first;
    for (int i = at; i < end; i++)
        for (int dir = 0; dir < 4; dir++) {
            int next = neighbour(piece_squares[i], dir);
            if (next < 0 || piece_of[next] || !edge_taken(piece_squares[i], dir)) continue;
            piece_of[next] = piece;
            piece_squares[end++] = next;
        }
    return end;
}

// The cuts added so far, each ended by a 0, as a renewed solver gets them.
static std::vector<int> kept_cuts;

// "Some edge leaves the squares of this piece."
static void add_cut(int piece, int first, int end) {
    for (int i = first; i < end; i++)
        for (int dir = 0; dir < 4; dir++) {
            int next = neighbour(piece_squares[i], dir);
            if (next < 0 || piece_of[next] == piece) continue;
            int var = edge_var(piece_squares[i], dir);
            engine->add(var);
            kept_cuts.push_back(var);
        }
    engine->add(0);
    kept_cuts.push_back(0);
}

// The model's steps from the start square to the far end.
static void keep_model_steps() {
    std::fill(std::begin(model_step), std::end(model_step), int8_t{-1});
    int square = start_square, came_from = -1;
    for (;;) {
        int dir = 0;
        while (dir < 4 && (!edge_taken(square, dir) || neighbour(square, dir) == came_from)) dir++;
        if (dir == 4) return;
        model_step[square] = static_cast<int8_t>(dir);
        came_from = square;
        square = neighbour(square, dir);
    }
}

// Adds a cut for every piece of the answer when it has more than one; returns
// whether it had.
static bool cut_pieces() {
    read_answer();
    std::fill(std::begin(piece_of), std::end(piece_of), 0);
    int end = gather_piece(start_square, 1, 0);
    if (end == floor_count + 1) return false;
    add_cut(1, 0, end);
    int piece = 1;
    for (int square = 0; square < BOARD_CELLS; square++) {
        if (!on_picture[square] || piece_of[square]) continue;
        int first = end;
        end = gather_piece(square, ++piece, first);
        add_cut(piece, first, end);
    }
    return true;
}

// The steps fixed so far, as the unit literals of their edges, in order: a
// renewed solver gets them again.
static int fixed_literals[4 * BOARD_CELLS]; // each step at most once
static int fixed_count;

// The assumptions of the current question: its steps' edges, in order.
static int assumed[MAX_FLOOR + 1];
static int assumed_count;
static int refuted_steps; // after a refuted question, the steps its refutation used

// The last assumption the refutation used: the steps up to it have no path.
static int last_failed_assumption() {
    int last = 0;
    for (int i = 0; i < assumed_count; i++)
        if (engine->failed(assumed[i])) last = i + 1;
    return last;
}

// Solves, cutting pieces, until the answer is one path, there is none, or the
// call's conflicts run out; the assumptions hold for this question only.
static int solve_connected() {
    for (;;) {
        int64_t left = call_stop - sat_conflicts;
        if (left < 0) return SAT_UNKNOWN;
        for (int i = 0; i < assumed_count; i++) engine->assume(assumed[i]);
        engine->limit("conflicts", static_cast<int>(std::min<int64_t>(left, INT32_MAX)));
        sat_calls++;
        int result = engine->solve();
        if (watch.key_seen) exit_on_key();
        if (result == SOLVER_UNSATISFIABLE) {
            refuted_steps = last_failed_assumption();
            return SAT_NO_PATH;
        }
        if (result != SOLVER_SATISFIABLE) return SAT_UNKNOWN;
        if (cut_pieces()) continue;
        keep_model_steps();
        return SAT_PATH;
    }
}

// solve_connected, where running out of memory ends the engine's work on the
// picture instead of the program: the search answers without it.
static int solve_guarded() {
    if (out_of_memory) return SAT_UNKNOWN;
    try {
        return solve_connected();
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
        return SAT_UNKNOWN;
    }
}

// ---- Interface ----------------------------------------------------------------

// The call may spend `conflicts` more, and no more than `cap` in all.
static void limit_call(int64_t conflicts, int64_t cap) {
    int64_t stop = conflicts >= INT64_MAX - sat_conflicts ? INT64_MAX : sat_conflicts + conflicts;
    call_stop = std::min(stop, cap);
}

static void build_formula() {
    engine = new CaDiCaL::Solver;
    engine->set("quiet", 1); // it writes nothing of its own
    engine->connect_terminator(&watch);
    engine->connect_learner(&watch);
    start_square = start_row * BOARD_WIDTH + start_col;
    for (int square = 0; square < BOARD_CELLS; square++)
        on_picture[square] = !(cells[square] & CELL_NOT_FLOOR) || square == start_square;
    number_variables();
    far_colour = far_end_colour();
    for (int square = 0; square < BOARD_CELLS; square++)
        if (on_picture[square]) add_degree_clauses(square);
    add_far_end_clauses();
    add_square_clauses();
}

// A fresh engine with the formula of the Board as read: SAT_NO_PATH when it
// has none at once, SAT_UNKNOWN when memory ran out, else ENGINE_READY.
constexpr int ENGINE_READY = 1;

static int prepare_engine(int64_t conflicts) {
    sat_end();
    sat_conflicts = sat_calls = 0;
    out_of_memory = false;
    assumed_count = fixed_count = 0;
    kept_cuts.clear();
    limit_call(conflicts, sat_conflict_budget);
    std::fill(std::begin(on_fixed_path), std::end(on_fixed_path), false);
    std::fill(std::begin(model_step), std::end(model_step), int8_t{-1});
    try {
        build_formula();
        if (far_colour >= 0 && !degrees_fit(start_square)) {
            engine->add(0); // no path: every later question says so too
            return SAT_NO_PATH;
        }
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
        return SAT_UNKNOWN;
    }
    return ENGINE_READY;
}

int sat_begin(int64_t conflicts) {
    int ready = prepare_engine(conflicts);
    return ready == ENGINE_READY ? solve_guarded() : ready;
}

int sat_resume(int64_t conflicts) {
    limit_call(conflicts, sat_conflict_budget);
    assumed_count = 0;
    return solve_guarded();
}

int sat_budget_spent() {
    return out_of_memory || sat_conflicts >= sat_conflict_budget;
}

int sat_broken() {
    return out_of_memory;
}

int sat_model_step(int square) {
    return model_step[square];
}

int sat_try_steps(const int* squares, const int8_t* dirs, int count, int64_t conflicts) {
    refuted_steps = 0;
    assumed_count = 0;
    for (int i = 0; i < count; i++) {
        int var = edge_var(squares[i], dirs[i]);
        if (!var) {
            refuted_steps = i + 1;
            return SAT_NO_PATH;
        }
        assumed[assumed_count++] = var;
    }
    if (count == 0) return SAT_PATH;
    // The flow first: the count that clauses cannot make.
    for (int i = 0; i < count; i++) on_fixed_path[squares[i]] = true;
    bool fit = degrees_fit(neighbour(squares[count - 1], dirs[count - 1]));
    for (int i = 0; i < count; i++) on_fixed_path[squares[i]] = false;
    if (!fit) {
        refuted_steps = count;
        return SAT_NO_PATH;
    }
    limit_call(conflicts, INT64_MAX);
    return solve_guarded();
}

int sat_refuted_steps() {
    return refuted_steps;
}

void sat_fix_step(int square, int dir, int taken) {
    int var = edge_var(square, dir);
    if (!var || out_of_memory) return;
    fixed_literals[fixed_count++] = taken ? var : -var;
    try {
        add_clause({taken ? var : -var});
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    if (taken) on_fixed_path[square] = true;
}

// The formula of the Board, its cuts and the fixed steps; the flow's fixed
// squares and the last path stay as they are.
void sat_renew() {
    if (out_of_memory) return;
    sat_end();
    try {
        build_formula();
        for (int literal : kept_cuts) engine->add(literal);
        for (int i = 0; i < fixed_count; i++) add_clause({fixed_literals[i]});
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
}

void sat_end() {
    delete engine;
    engine = nullptr;
}

// ---- The puzzle maker's questions ---------------------------------------------

void sat_set_budget(int64_t conflicts) {
    sat_conflict_budget = conflicts;
}

// Rules out the path of the steps (the step out of each square, -1 where
// there is none): every covering path has as many edges, so another one
// leaves out at least one edge of it.
static void block_steps(const int8_t* steps) {
    for (int square = 0; square < BOARD_CELLS; square++)
        if (steps[square] >= 0)
            if (int var = edge_var(square, steps[square])) engine->add(-var);
    engine->add(0);
}

void sat_block_path() {
    block_steps(model_step);
}

// Steers the engine toward the path of the steps and rules that path out.
static void aim_beside(const int8_t* steps) {
    for (int square = 0; square < BOARD_CELLS; square++)
        for (int dir : {DIR_RIGHT, DIR_DOWN})
            if (int var = edge_var(square, dir)) {
                int next = neighbour(square, dir);
                bool taken = steps[square] == dir || steps[next] == (dir ^ 2);
                engine->phase(taken ? var : -var);
            }
    block_steps(steps);
}

int sat_begin_other(const int8_t* steps) {
    int ready = prepare_engine(INT64_MAX);
    if (ready != ENGINE_READY) return ready;
    try {
        aim_beside(steps);
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
        return SAT_UNKNOWN;
    }
    return solve_guarded();
}

int sat_try_without_step(int square, int dir) {
    int var = edge_var(square, dir);
    assumed_count = 0;
    if (var) assumed[assumed_count++] = -var;
    limit_call(INT64_MAX, sat_conflict_budget);
    return solve_guarded();
}
