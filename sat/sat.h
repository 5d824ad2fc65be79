// The SAT engine: whether a covering path exists, asked of CaDiCaL. An engine
// is a value made from a Board (sat_new); it builds the formula of that Board
// (sat_begin) and stays for the questions of a walk (can the path take this
// step?) until sat_free; what it learns on the way is kept. Every function
// takes the engine first, as a C solver takes its solver pointer; engines
// share nothing, so two of them may work on two threads at once.
#pragma once

#include "puzzle/puzzle.h"

#include <cstdint>
#include <vector>

namespace CaDiCaL {
class Solver;
}
struct EngineWatch; // CaDiCaL's callbacks (sat.cpp)

// Its answers: unknown within the budget, stopped by the stop request (no
// answer, and none to any later question), a path, no path.
constexpr int SAT_UNKNOWN = 0;
constexpr int SAT_STOPPED = 1;
constexpr int SAT_PATH = 10;
constexpr int SAT_NO_PATH = 20;

struct SatOptions {
    // Conflicts the engine may spend on whether the picture has a path, over
    // all its calls (INT64_MAX: no bound; the program keeps one, as the
    // search answers where the engine gives up).
    int64_t conflict_budget = 200000;
    // The value the solver tries first for a variable it has not set yet: 1
    // (CaDiCaL's own), or 0, every edge left out until it must be taken. The
    // two take wildly different times on the same picture, so a race of the
    // two answers far sooner than either.
    int first_phase = 1;
};

// One engine's state: the formula's variables by square, the degree flow, the
// pieces of an answer, the current question's assumptions and the last path.
struct SatEngine {
    CaDiCaL::Solver* engine; // null until sat_begin builds the formula
    EngineWatch* watch;      // counts conflicts, asks the stop request
    StopRequest* stop;
    SatOptions options;
    int64_t sat_conflicts; // spent since sat_begin
    int64_t call_stop;     // sat_conflicts at which the current call gives up
    bool out_of_memory;    // the engine gave up for good on this picture
    bool stopped;          // the stop request came

    // What it keeps of the Board: its path squares, start and count.
    bool on_picture[BOARD_CELLS]; // the start square and the floor squares
    int start_square;
    int floor_count;
    int far_colour; // the far end's colour, or -1 when the counts allow none

    // The numbered puzzle's rules (sat_set_rules; none by default): the sides
    // of each square a wall between squares shuts, the number on each square
    // (k + 1 for number k + 1, 0 for none), how many numbers, the square the
    // path must end on (or -1), and the first "segment at least 1" variable
    // of each square that carries them (sat/order.cpp).
    uint8_t wall_sides[BOARD_CELLS];
    int16_t number_at[BOARD_CELLS];
    int number_count;
    int end_square;
    int segment_var[BOARD_CELLS];
    // The cycles of at most this many steps ruled out ahead of the first
    // answer (0: only those around four squares), and their clauses, found
    // once and added again by sat_renew (sat/order.cpp).
    int short_cycles;
    std::vector<int> cycle_clauses;

    // The formula's variables by square: the edges to the right and downward,
    // and the far end; 0 where there is none.
    int edge_right[BOARD_CELLS];
    int edge_down[BOARD_CELLS];
    int far_end_var[BOARD_CELLS];
    int variable_count;

    // The model's step out of each square, toward the far end, or -1.
    int8_t model_step[BOARD_CELLS];

    // The degree flow (sat.cpp, "Degrees by flow").
    uint8_t flow_edges[BOARD_CELLS]; // the sending square's edges in the flow, by direction
    int8_t flow_degree[BOARD_CELLS]; // edges a square has in the flow
    int flow_seen[BOARD_CELLS];
    int flow_stamp;
    int16_t flow_parent[BOARD_CELLS];
    int8_t flow_parent_dir[BOARD_CELLS]; // from the sending square of the link
    int16_t flow_queue[MAX_FLOOR + 1];
    bool on_fixed_path[BOARD_CELLS]; // the flow leaves out the fixed steps' squares
    int flow_start;                  // but for the one the path goes on from

    // The pieces of an answer.
    int piece_of[BOARD_CELLS]; // the piece's number, 0 while unseen
    int piece_squares[MAX_FLOOR + 1];
    uint8_t taken_edges[BOARD_CELLS]; // bit dir: the answer's edge that way

    // The assumptions of the current question: its steps' edges, in order.
    int assumed[MAX_FLOOR + 1];
    int assumed_count;
    int refuted_steps; // after a refuted question, the steps its refutation used

    // What a renewed solver gets again: the steps fixed so far, as the unit
    // literals of their edges (each step out of a square at most once), and
    // the cuts added, each ended by a 0.
    int fixed_literals[4 * BOARD_CELLS];
    int fixed_count;
    std::vector<int> kept_cuts;
};

// A new engine for the Board (which it copies: the caller's may change), with
// its budget and the stop request it asks while it works (null: none). Null
// when memory ran out; a null engine answers every question SAT_UNKNOWN, as
// one that ran out of memory later does.
SatEngine* sat_new(const Board& board, const SatOptions& options, StopRequest* stop);
void sat_free(SatEngine* e);

// Gives the engine a numbered puzzle's rules, before sat_begin: walls between
// squares take their edges away, the numbers are visited in increasing order
// and the path ends on the rules' end square. Empty rules change nothing.
void sat_set_rules(SatEngine* e, const Rules& rules);

// 1 once the conflicts for whether a path exists are spent, or the engine has
// run out of memory: it answers no more.
int sat_budget_spent(const SatEngine* e);
// 1 once the engine has run out of memory on this picture: every later
// question is unknown.
int sat_broken(const SatEngine* e);

// Builds the formula of the Board (nothing on the path) and solves it,
// spending at most `conflicts` (and what is left of the budget).
int sat_begin(SatEngine* e, int64_t conflicts);
// After SAT_UNKNOWN: solves on, with at most that many conflicts more.
int sat_resume(SatEngine* e, int64_t conflicts);
// The direction of the last path found out of the square (board index), or -1.
int sat_model_step(const SatEngine* e, int square);
// Whether a covering path takes the `count` steps (out of squares[i] toward
// dirs[i], a run from the head of the fixed steps) besides those fixed so far,
// spending at most `conflicts`; with SAT_PATH, sat_model_step gives that path.
int sat_try_steps(SatEngine* e, const int* squares, const int8_t* dirs, int count,
                  int64_t conflicts);
// After SAT_NO_PATH from sat_try_steps: no path takes the first that many of
// its steps (at most all of them; the refutation used no later step).
int sat_refuted_steps(const SatEngine* e);
// Fixes a step as taken or not taken for every later question.
void sat_fix_step(SatEngine* e, int square, int dir, int taken);
// Goes on with a fresh solver: the same formula, cuts and fixed steps,
// without the clauses learnt and the scores. A question the walk's solver is
// stuck on for minutes, what it learnt on the earlier questions steering it
// into the wrong corner, a fresh one often answers in milliseconds. The last
// path found stays.
void sat_renew(SatEngine* e);

// The puzzle maker's questions, on an engine of its own with the budget it
// chooses.
// Rules out the last path found: every later answer is another path.
void sat_block_path(SatEngine* e);
// Builds the formula of the Board as sat_begin does and asks for a path other
// than the one given (the step out of each square, by board index, -1 where
// there is none), steered toward that one, so that it differs from it where
// it must, and little elsewhere.
int sat_begin_other(SatEngine* e, const int8_t* steps);
// Whether a covering path leaves out that step, besides those fixed so far;
// with SAT_PATH, sat_model_step gives that path.
int sat_try_without_step(SatEngine* e, int square, int dir);
