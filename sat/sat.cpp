// The SAT engine: whether a covering path exists, as a formula for CaDiCaL.
//
// A covering path is a set of grid edges between the path's squares (the
// floor squares and the start square): the start square and one far end have
// one of them, every other square two, and they form one connected piece.
// The degree rules are clauses; connection is added lazily: every answer that
// falls into a path and closed cycles gets, for each piece, the clause "some
// edge leaves this set of squares", which every covering path satisfies, so
// the clauses stay for good and the solver is asked again. The same solver
// then answers the questions of the guided walk (see search/walk.cpp) under
// assumptions, keeping what it has learnt; a question it is stuck on goes to
// a fresh solver with the same formula and the steps fixed so far (see
// sat_renew). An engine that runs out of memory gives up for good: every
// later question is unknown, and the search answers.
// All of an engine's state is its SatEngine; the functions take it first.
#include "sat/sat.h"

#include "puzzle/puzzle.h"
#include "sat/engine.h"

#include <cadical.hpp>

#include <algorithm>
#include <iterator>
#include <new>

// What CaDiCaL's solve() returns for a formula it satisfied or refuted: the
// same numbers as the engine's own answers.
constexpr int SOLVER_SATISFIABLE = 10;
constexpr int SOLVER_UNSATISFIABLE = 20;
static_assert(SOLVER_SATISFIABLE == SAT_PATH && SOLVER_UNSATISFIABLE == SAT_NO_PATH);

// Watches the solver while it works: it counts the clauses it learns (one
// per conflict) and stops it once the stop request comes. CaDiCaL calls back
// through these two classes; the engine answers SAT_STOPPED once the solver
// has returned.
struct EngineWatch : CaDiCaL::Terminator, CaDiCaL::Learner {
    SatEngine* e;
    explicit EngineWatch(SatEngine* engine) : e(engine) {}
    bool terminate() override {
        if (!e->stopped && stop_due(e->stop)) e->stopped = true;
        return e->stopped;
    }
    bool learning(int) override {
        e->sat_conflicts++;
        return false;
    }
    void learn(int) override {}
};

static void add_clause(SatEngine& e, std::initializer_list<int> literals) {
    for (int literal : literals) e.engine->add(literal);
    e.engine->add(0);
}

// Its edges, into `edges`; returns how many.
static int edges_of(const SatEngine& e, int square, int (&edges)[4]) {
    int count = 0;
    for (int dir = 0; dir < 4; dir++)
        if (int var = edge_var(e, square, dir)) edges[count++] = var;
    return count;
}

// The start square has exactly one edge; a floor square one when it is the
// far end, two otherwise.
static void add_degree_clauses(SatEngine& e, int square) {
    int edges[4];
    int count = edges_of(e, square, edges);
    for (int i = 0; i < count; i++) e.engine->add(edges[i]);
    e.engine->add(0);
    int far = e.far_end_var[square];
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++) {
            // At most one edge at the start square and at the far end.
            if (square == e.start_square)
                add_clause(e, {-edges[i], -edges[j]});
            else
                add_clause(e, {-far, -edges[i], -edges[j]});
            // At most two anywhere.
            for (int k = j + 1; k < count; k++) add_clause(e, {-edges[i], -edges[j], -edges[k]});
        }
    if (square == e.start_square) return;
    // At least two unless it is the far end.
    for (int skip = 0; skip < count; skip++) {
        e.engine->add(far);
        for (int i = 0; i < count; i++)
            if (i != skip) e.engine->add(edges[i]);
        e.engine->add(0);
    }
}

// Every step changes colour, so the path's squares take the colours in turn
// from the start square's: the counts must fit, and they fix the far end's
// colour (far_end_colour). Squares of the other colour are no far end (all of
// them, when the counts do not fit). Of the rest exactly one is, with a ladder
// of "one is among the first i" variables for at most one.
static void add_far_end_clauses(SatEngine& e) {
    int end_colour = e.far_colour;
    bool fits = end_colour >= 0;
    int before = 0; // "a far end among the squares so far"
    for (int square = 0; square < BOARD_CELLS; square++) {
        int far = e.far_end_var[square];
        if (!far) continue;
        if (!fits || square_colour(square) != end_colour) {
            add_clause(e, {-far});
            continue;
        }
        int upto = ++e.variable_count;
        add_clause(e, {-far, upto});
        if (before) add_clause(e, {-before, upto}), add_clause(e, {-before, -far});
        before = upto;
    }
    for (int square = 0; square < BOARD_CELLS; square++)
        if (e.far_end_var[square] && fits && square_colour(square) == end_colour)
            e.engine->add(e.far_end_var[square]);
    e.engine->add(0);
}

// A path closes no cycle, so no square of four picture squares has all its
// four edges: the shortest cycles, ruled out before the first answer.
static void add_square_clauses(SatEngine& e) {
    for (int square = 0; square < BOARD_CELLS; square++) {
        int right = e.edge_right[square], down = e.edge_down[square];
        if (!right || !down) continue;
        int across = e.edge_down[square + 1], below = e.edge_right[square + BOARD_WIDTH];
        if (across && below) add_clause(e, {-right, -down, -across, -below});
    }
}

static void number_variables(SatEngine& e) {
    e.variable_count = 0;
    for (int square = 0; square < BOARD_CELLS; square++) {
        e.edge_right[square] = e.edge_down[square] = e.far_end_var[square] = 0;
        if (!e.on_picture[square]) continue;
        if (neighbour(e, square, DIR_RIGHT) >= 0) e.edge_right[square] = ++e.variable_count;
        if (neighbour(e, square, DIR_DOWN) >= 0) e.edge_down[square] = ++e.variable_count;
        if (square != e.start_square) e.far_end_var[square] = ++e.variable_count;
    }
}

// ---- Degrees by flow -----------------------------------------------------------

// Whether the squares can have their degrees at all, connection aside: the
// edges join the far end's colour to the other, so this is a flow from the
// other colour's squares, each sending exactly its degree, to the far end's
// colour, each taking at most two (the start square exactly one). Clauses
// cannot count, so without this the solver would try every way to fail a
// count in a corner. Augmenting paths found by breadth-first search. The
// flow's squares: those of the picture off the fixed steps, and the square
// the path goes on from (flow_start), which has one edge.

static bool in_flow(const SatEngine& e, int square) {
    return e.on_picture[square] && (!e.on_fixed_path[square] || square == e.flow_start);
}

static int flow_neighbour(const SatEngine& e, int square, int dir) {
    int next = neighbour(e, square, dir);
    return next >= 0 && in_flow(e, next) ? next : -1;
}

static int wanted_degree(const SatEngine& e, int square) {
    return square == e.flow_start ? 1 : 2;
}

// Turns the augmenting path that reached `last` into flow.
static void flip_path(SatEngine& e, int last) {
    e.flow_degree[last]++;
    for (int taking = last;;) {
        int sending = e.flow_parent[taking];
        e.flow_edges[sending] |= static_cast<uint8_t>(1 << e.flow_parent_dir[taking]);
        int before = e.flow_parent[sending];
        if (before < 0) {
            e.flow_degree[sending]++;
            return;
        }
        e.flow_edges[sending] &= static_cast<uint8_t>(~(1 << e.flow_parent_dir[sending]));
        taking = before;
    }
}

// One more unit of flow into a taking square with room; 0 when there is none.
static int augment(SatEngine& e, int sending_colour) {
    e.flow_stamp++;
    int tail = 0;
    for (int square = 0; square < BOARD_CELLS; square++)
        if (in_flow(e, square) && square_colour(square) == sending_colour &&
            e.flow_degree[square] < wanted_degree(e, square)) {
            e.flow_seen[square] = e.flow_stamp, e.flow_parent[square] = -1;
            e.flow_queue[tail++] = static_cast<int16_t>(square);
        }
    for (int head = 0; head < tail; head++) {
        int sending = e.flow_queue[head];
        for (int dir = 0; dir < 4; dir++) {
            int taking = flow_neighbour(e, sending, dir);
            if (taking < 0 || e.flow_seen[taking] == e.flow_stamp ||
                (e.flow_edges[sending] >> dir & 1))
                continue;
            e.flow_seen[taking] = e.flow_stamp;
            e.flow_parent[taking] = static_cast<int16_t>(sending);
            e.flow_parent_dir[taking] = static_cast<int8_t>(dir);
            if (e.flow_degree[taking] < wanted_degree(e, taking)) {
                flip_path(e, taking);
                return 1;
            }
            // On through the squares already sending to it.
            for (int back = 0; back < 4; back++) {
                int other = flow_neighbour(e, taking, back);
                int toward = (back + 2) & 3;
                if (other < 0 || e.flow_seen[other] == e.flow_stamp ||
                    !(e.flow_edges[other] >> toward & 1))
                    continue;
                e.flow_seen[other] = e.flow_stamp;
                e.flow_parent[other] = static_cast<int16_t>(taking);
                e.flow_parent_dir[other] = static_cast<int8_t>(toward);
                e.flow_queue[tail++] = static_cast<int16_t>(other);
            }
        }
    }
    return 0;
}

static void add_flow_edge(SatEngine& e, int sending, int dir, int taking) {
    e.flow_edges[sending] |= static_cast<uint8_t>(1 << dir);
    e.flow_degree[sending]++, e.flow_degree[taking]++;
}

// A first flow, greedily; the start square first, when it takes, as flow never
// leaves a taking square once it has some: it keeps its one edge.
static void greedy_flow(SatEngine& e, int sending_colour) {
    std::fill(std::begin(e.flow_edges), std::end(e.flow_edges), uint8_t{0});
    std::fill(std::begin(e.flow_degree), std::end(e.flow_degree), int8_t{0});
    if (square_colour(e.flow_start) != sending_colour)
        for (int dir = 0; dir < 4 && !e.flow_degree[e.flow_start]; dir++)
            if (int sending = flow_neighbour(e, e.flow_start, dir); sending >= 0)
                add_flow_edge(e, sending, (dir + 2) & 3, e.flow_start);
    for (int square = 0; square < BOARD_CELLS; square++) {
        if (!in_flow(e, square) || square_colour(square) != sending_colour) continue;
        for (int dir = 0; dir < 4 && e.flow_degree[square] < wanted_degree(e, square); dir++) {
            int taking = flow_neighbour(e, square, dir);
            if (taking >= 0 && e.flow_degree[taking] < wanted_degree(e, taking) &&
                !(e.flow_edges[square] >> dir & 1))
                add_flow_edge(e, square, dir, taking);
        }
    }
}

// From `from` on, over the squares not on the fixed steps; a square that is
// the last one left ends the path there.
static bool degrees_fit(SatEngine& e, int from) {
    e.flow_start = from;
    bool alone = true;
    for (int square = 0; square < BOARD_CELLS && alone; square++)
        alone = square == from || !in_flow(e, square);
    if (alone) return true;
    int sending_colour = e.far_colour ^ 1;
    greedy_flow(e, sending_colour);
    if (square_colour(from) == e.far_colour && !e.flow_degree[from]) return false;
    while (augment(e, sending_colour)) {
    }
    for (int square = 0; square < BOARD_CELLS; square++)
        if (in_flow(e, square) && square_colour(square) == sending_colour &&
            e.flow_degree[square] < wanted_degree(e, square))
            return false;
    return true;
}

// ---- Pieces of an answer ------------------------------------------------------

// The answer's edges, read at once: adding a clause ends the answer.
static void read_answer(SatEngine& e) {
    for (int square = 0; square < BOARD_CELLS; square++) {
        e.taken_edges[square] = 0;
        if (!e.on_picture[square]) continue;
        for (int dir = 0; dir < 4; dir++) {
            int var = edge_var(e, square, dir);
            if (var && e.engine->val(var) > 0)
                e.taken_edges[square] |= static_cast<uint8_t>(1 << dir);
        }
    }
}

static bool edge_taken(const SatEngine& e, int square, int dir) {
    return e.taken_edges[square] >> dir & 1;
}

// The squares joined to `first` by the answer's edges, numbered `piece`, into
// piece_squares from `at`; returns the end of the list.
static int gather_piece(SatEngine& e, int first, int piece, int at) {
    int end = at;
    e.piece_of[first] = piece;
    e.piece_squares[end++] = first;
    for (int i = at; i < end; i++)
        for (int dir = 0; dir < 4; dir++) {
            int next = neighbour(e, e.piece_squares[i], dir);
            if (next < 0 || e.piece_of[next] || !edge_taken(e, e.piece_squares[i], dir)) continue;
            e.piece_of[next] = piece;
            e.piece_squares[end++] = next;
        }
    return end;
}

// "Some edge leaves the squares of this piece", kept for a renewed solver
// first: when memory runs out the solver has none of it.
static void add_cut(SatEngine& e, int piece, int first, int end) {
    size_t begin = e.kept_cuts.size();
    for (int i = first; i < end; i++)
        for (int dir = 0; dir < 4; dir++) {
            int next = neighbour(e, e.piece_squares[i], dir);
            if (next >= 0 && e.piece_of[next] != piece)
                e.kept_cuts.push_back(edge_var(e, e.piece_squares[i], dir));
        }
    e.kept_cuts.push_back(0);
    for (size_t i = begin; i < e.kept_cuts.size(); i++) e.engine->add(e.kept_cuts[i]);
}

// The model's steps from the start square to the far end.
static void keep_model_steps(SatEngine& e) {
    std::fill(std::begin(e.model_step), std::end(e.model_step), int8_t{-1});
    int square = e.start_square, came_from = -1;
    for (;;) {
        int dir = 0;
        while (dir < 4 && (!edge_taken(e, square, dir) || neighbour(e, square, dir) == came_from))
            dir++;
        if (dir == 4) return;
        e.model_step[square] = static_cast<int8_t>(dir);
        came_from = square;
        square = neighbour(e, square, dir);
    }
}

// Adds a cut for every piece of the answer when it has more than one; returns
// whether it had.
static bool cut_pieces(SatEngine& e) {
    read_answer(e);
    std::fill(std::begin(e.piece_of), std::end(e.piece_of), 0);
    int end = gather_piece(e, e.start_square, 1, 0);
    if (end == e.floor_count + 1) return false;
    add_cut(e, 1, 0, end);
    int piece = 1;
    for (int square = 0; square < BOARD_CELLS; square++) {
        if (!e.on_picture[square] || e.piece_of[square]) continue;
        int first = end;
        end = gather_piece(e, square, ++piece, first);
        add_cut(e, piece, first, end);
    }
    return true;
}

// The last assumption the refutation used: the steps up to it have no path.
static int last_failed_assumption(SatEngine& e) {
    int last = 0;
    for (int i = 0; i < e.assumed_count; i++)
        if (e.engine->failed(e.assumed[i])) last = i + 1;
    return last;
}

// Solves, cutting pieces, until the answer is one path, there is none, the
// call's conflicts run out or the stop request comes; the assumptions hold
// for this question only.
static int solve_connected(SatEngine& e) {
    for (;;) {
        int64_t left = e.call_stop - e.sat_conflicts;
        if (left < 0) return SAT_UNKNOWN;
        for (int i = 0; i < e.assumed_count; i++) e.engine->assume(e.assumed[i]);
        e.engine->limit("conflicts", static_cast<int>(std::min<int64_t>(left, INT32_MAX)));
        int result = e.engine->solve();
        if (e.stopped) return SAT_STOPPED;
        if (result == SOLVER_UNSATISFIABLE) {
            e.refuted_steps = last_failed_assumption(e);
            return SAT_NO_PATH;
        }
        if (result != SOLVER_SATISFIABLE) return SAT_UNKNOWN;
        if (cut_pieces(e)) continue;
        keep_model_steps(e);
        return SAT_PATH;
    }
}

int solve_guarded(SatEngine& e) {
    if (e.stopped) return SAT_STOPPED;
    if (e.out_of_memory) return SAT_UNKNOWN;
    try {
        return solve_connected(e);
    } catch (const std::bad_alloc&) {
        e.out_of_memory = true;
        return SAT_UNKNOWN;
    }
}

// ---- Interface ----------------------------------------------------------------

SatEngine* sat_new(const Board& board, const SatOptions& options, StopRequest* stop) {
    SatEngine* e = new (std::nothrow) SatEngine{};
    if (!e) return nullptr;
    e->options = options;
    e->stop = stop;
    e->start_square = start_index(board);
    e->floor_count = board.floor_count;
    for (int square = 0; square < BOARD_CELLS; square++)
        e->on_picture[square] = is_path_square(board, square);
    e->far_colour = far_end_colour(board);
    e->end_square = -1;
    return e;
}

// Lets go of the solver and what it has learnt. A solver that ran out of
// memory midway through its work may have its clauses half linked, and its
// destructor then follows a dangling pointer: it is left as it is, its
// memory lost, as the question that met the limit ends soon after.
static void release_solver(SatEngine& e) {
    if (!e.out_of_memory) delete e.engine;
    delete e.watch;
    e.engine = nullptr;
    e.watch = nullptr;
}

void sat_free(SatEngine* e) {
    if (!e) return;
    release_solver(*e);
    delete e;
}

void limit_call(SatEngine& e, int64_t conflicts, int64_t cap) {
    int64_t stop =
        conflicts >= INT64_MAX - e.sat_conflicts ? INT64_MAX : e.sat_conflicts + conflicts;
    e.call_stop = std::min(stop, cap);
}

static void build_formula(SatEngine& e) {
    e.engine = new CaDiCaL::Solver;
    e.watch = new EngineWatch(&e);
    e.engine->set("quiet", 1); // it writes nothing of its own
    e.engine->set("phase", e.options.first_phase);
    e.engine->connect_terminator(e.watch);
    e.engine->connect_learner(e.watch);
    number_variables(e);
    for (int square = 0; square < BOARD_CELLS; square++)
        if (e.on_picture[square]) add_degree_clauses(e, square);
    add_far_end_clauses(e);
    add_square_clauses(e);
    add_order_clauses(e);
}

int prepare_engine(SatEngine& e, int64_t conflicts) {
    release_solver(e);
    if (e.stopped) return SAT_STOPPED;
    e.sat_conflicts = 0;
    e.out_of_memory = false;
    e.assumed_count = e.fixed_count = 0;
    e.kept_cuts.clear();
    limit_call(e, conflicts, e.options.conflict_budget);
    std::fill(std::begin(e.on_fixed_path), std::end(e.on_fixed_path), false);
    std::fill(std::begin(e.model_step), std::end(e.model_step), int8_t{-1});
    try {
        build_formula(e);
        if (e.far_colour >= 0 && !degrees_fit(e, e.start_square)) {
            e.engine->add(0); // no path: every later question says so too
            return SAT_NO_PATH;
        }
    } catch (const std::bad_alloc&) {
        e.out_of_memory = true;
        return SAT_UNKNOWN;
    }
    return ENGINE_READY;
}

int sat_begin(SatEngine* e, int64_t conflicts) {
    if (!e) return SAT_UNKNOWN;
    int ready = prepare_engine(*e, conflicts);
    return ready == ENGINE_READY ? solve_guarded(*e) : ready;
}

int sat_resume(SatEngine* e, int64_t conflicts) {
    if (!e || !e->engine) return SAT_UNKNOWN;
    limit_call(*e, conflicts, e->options.conflict_budget);
    e->assumed_count = 0;
    return solve_guarded(*e);
}

int sat_budget_spent(const SatEngine* e) {
    return !e || e->out_of_memory || e->sat_conflicts >= e->options.conflict_budget;
}

int sat_broken(const SatEngine* e) {
    return !e || e->out_of_memory;
}

int sat_model_step(const SatEngine* e, int square) {
    return e ? e->model_step[square] : -1;
}

int sat_try_steps(SatEngine* e, const int* squares, const int8_t* dirs, int count,
                  int64_t conflicts) {
    if (!e || !e->engine) return SAT_UNKNOWN;
    e->refuted_steps = 0;
    e->assumed_count = 0;
    for (int i = 0; i < count; i++) {
        int var = edge_var(*e, squares[i], dirs[i]);
        if (!var) {
            e->refuted_steps = i + 1;
            return SAT_NO_PATH;
        }
        e->assumed[e->assumed_count++] = var;
    }
    if (count == 0) return SAT_PATH;
    // The flow first: the count that clauses cannot make.
    for (int i = 0; i < count; i++) e->on_fixed_path[squares[i]] = true;
    bool fit = degrees_fit(*e, neighbour(*e, squares[count - 1], dirs[count - 1]));
    for (int i = 0; i < count; i++) e->on_fixed_path[squares[i]] = false;
    if (!fit) {
        e->refuted_steps = count;
        return SAT_NO_PATH;
    }
    limit_call(*e, conflicts, INT64_MAX);
    return solve_guarded(*e);
}

int sat_refuted_steps(const SatEngine* e) {
    return e ? e->refuted_steps : 0;
}

void sat_fix_step(SatEngine* e, int square, int dir, int taken) {
    if (!e || !e->engine) return;
    int var = edge_var(*e, square, dir);
    if (!var || e->out_of_memory) return;
    e->fixed_literals[e->fixed_count++] = taken ? var : -var;
    try {
        add_clause(*e, {taken ? var : -var});
    } catch (const std::bad_alloc&) {
        e->out_of_memory = true;
    }
    if (taken) e->on_fixed_path[square] = true;
}

// The formula of the Board, its cuts and the fixed steps; the flow's fixed
// squares and the last path stay as they are.
void sat_renew(SatEngine* e) {
    if (!e || !e->engine || e->out_of_memory) return;
    release_solver(*e);
    try {
        build_formula(*e);
        for (int literal : e->kept_cuts) e->engine->add(literal);
        for (int i = 0; i < e->fixed_count; i++) add_clause(*e, {e->fixed_literals[i]});
    } catch (const std::bad_alloc&) {
        e->out_of_memory = true;
    }
}
