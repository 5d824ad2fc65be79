// What the SAT engine's files share (sat.cpp, the engine; maker_questions.cpp,
// the puzzle maker's questions on it), and nothing else includes: the
// formula's squares and edges, and the steps of a question.
#pragma once

#include "sat/sat.h"

// The square one step away on the picture, or -1; a wall between the two
// squares leaves none. Only the start square can lie in the grid's first row
// or column, so the step is checked against the grid by its coordinates.
inline int neighbour(const SatEngine& e, int square, int dir) {
    if (e.wall_sides[square] & (1 << dir)) return -1;
    int col = square % BOARD_WIDTH + DIR_COL[dir], row = square / BOARD_WIDTH + DIR_ROW[dir];
    if (col < 0 || col >= BOARD_WIDTH || row < 0 || row >= BOARD_HEIGHT) return -1;
    int next = row * BOARD_WIDTH + col;
    return e.on_picture[next] ? next : -1;
}

// The edge variable of the step out of the square toward dir, 0 for none.
inline int edge_var(const SatEngine& e, int square, int dir) {
    int next = neighbour(e, square, dir);
    if (next < 0) return 0;
    switch (dir) {
    case DIR_RIGHT:
        return e.edge_right[square];
    case DIR_DOWN:
        return e.edge_down[square];
    case DIR_LEFT:
        return e.edge_right[next];
    default:
        return e.edge_down[next];
    }
}

// A fresh solver with the formula of the Board: SAT_NO_PATH when it has none
// at once, SAT_UNKNOWN when memory ran out, SAT_STOPPED after a stop, else
// ENGINE_READY.
constexpr int ENGINE_READY = 2;
static_assert(ENGINE_READY != SAT_UNKNOWN && ENGINE_READY != SAT_STOPPED &&
              ENGINE_READY != SAT_PATH && ENGINE_READY != SAT_NO_PATH);
int prepare_engine(SatEngine& e, int64_t conflicts);

// The call may spend `conflicts` more, and no more than `cap` in all.
void limit_call(SatEngine& e, int64_t conflicts, int64_t cap);

// Solves, cutting pieces, until the answer is one path, there is none, the
// call's conflicts run out or the stop request comes; running out of memory
// ends the engine's work on the picture instead of the program: the search
// answers without it. A stopped engine answers nothing more.
int solve_guarded(SatEngine& e);

// The order's clauses of a numbered puzzle (order.cpp), once the edges and
// far ends have their variables; nothing without numbers or an end.
void add_order_clauses(SatEngine& e);
