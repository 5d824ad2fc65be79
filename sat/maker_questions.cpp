// The puzzle maker's questions on the SAT engine: another path than one
// given, and a path without a given step. They run on an engine of the
// maker's own, with the budget it chooses, and share the formula with the
// search's questions (sat.cpp).
#include "sat/engine.h"

#include <cadical.hpp>

#include <new>

// Rules out the path of the steps (the step out of each square, -1 where
// there is none): every covering path has as many edges, so another one
// leaves out at least one edge of it.
static void block_steps(SatEngine& e, const int8_t* steps) {
    for (int square = 0; square < BOARD_CELLS; square++)
        if (steps[square] >= 0)
            if (int var = edge_var(e, square, steps[square])) e.engine->add(-var);
    e.engine->add(0);
}

void sat_block_path(SatEngine* e) {
    if (!e || !e->engine || e->out_of_memory) return;
    try {
        block_steps(*e, e->model_step);
    } catch (const std::bad_alloc&) {
        e->out_of_memory = true;
    }
}

// Steers the engine toward the path of the steps and rules that path out.
static void aim_beside(SatEngine& e, const int8_t* steps) {
    for (int square = 0; square < BOARD_CELLS; square++)
        for (int dir : {DIR_RIGHT, DIR_DOWN})
            if (int var = edge_var(e, square, dir)) {
                int next = neighbour(e, square, dir);
                bool taken = steps[square] == dir || steps[next] == (dir ^ 2);
                e.engine->phase(taken ? var : -var);
            }
    block_steps(e, steps);
}

int sat_begin_other(SatEngine* e, const int8_t* steps) {
    if (!e) return SAT_UNKNOWN;
    int ready = prepare_engine(*e, INT64_MAX);
    if (ready != ENGINE_READY) return ready;
    try {
        aim_beside(*e, steps);
    } catch (const std::bad_alloc&) {
        e->out_of_memory = true;
        return SAT_UNKNOWN;
    }
    return solve_guarded(*e);
}

int sat_try_without_step(SatEngine* e, int square, int dir) {
    if (!e || !e->engine) return SAT_UNKNOWN;
    int var = edge_var(*e, square, dir);
    e->assumed_count = 0;
    if (var) e->assumed[e->assumed_count++] = -var;
    limit_call(*e, INT64_MAX, e->options.conflict_budget);
    return solve_guarded(*e);
}
