// The search's budgets, for the tests and the benchmark, which set them to
// force a path through the code; the program leaves them as they are.
#pragma once

#include "sat/sat.h"

#include <cstdint>

// With a non-zero visit_limit the search of the original tests stops, as at a
// first solution, instead of entering one more square past that many (the
// benchmark caps slow runs so).
extern int64_t visit_limit;

// Squares the first round of the existence search may enter before it starts
// over in another order.
extern int64_t first_round_budget;

// The squares the search may enter before the engine is asked, times the
// picture's squares, and the squares of each try of the search in the walk
// guided by the engine.
extern int64_t engine_search_budget;
extern int64_t guided_probe_budget;

// The conflicts of each question the walk asks the engine; a step left open
// so is settled by the search and the engine in turns, with twice as much
// each turn.
extern int64_t guided_question_budget;

// The conflicts the whole walk may spend, its questions and the engine's
// turns at the steps they leave open together; once they are spent the walk
// gives up and the search answers alone (INT64_MAX: no bound).
extern int64_t guided_walk_budget;

// The engine's options when the search asks it.
extern SatOptions search_sat_options;
