// The SAT engine: whether a covering path exists, asked of CaDiCaL. It builds
// the formula of the Board as read and stays for the questions of a walk (can
// the path take this step?) until sat_end; what it learns on the way is kept.
#pragma once

#include <cstdint>

// Its answers: unknown within the budget, a path, no path.
constexpr int SAT_UNKNOWN = 0;
constexpr int SAT_PATH = 10;
constexpr int SAT_NO_PATH = 20;

// Conflicts spent on the current picture, and the solver's calls.
extern int64_t sat_conflicts;
extern int64_t sat_calls;
// 1 once the conflicts for whether a path exists are spent, or the engine has
// run out of memory: it answers no more.
int sat_budget_spent();
// 1 once the engine has run out of memory on this picture: every later
// question is unknown.
int sat_broken();

// Builds the formula of the Board as read (nothing on the path) and solves
// it, spending at most `conflicts` (and what is left of the budget).
int sat_begin(int64_t conflicts);
// After SAT_UNKNOWN: solves on, with at most that many conflicts more.
int sat_resume(int64_t conflicts);
// The direction of the last path found out of the square (board index), or -1.
int sat_model_step(int square);
// Whether a covering path takes the `count` steps (out of squares[i] toward
// dirs[i], a run from the head of the fixed steps) besides those fixed so far,
// spending at most `conflicts`; with SAT_PATH, sat_model_step gives that path.
int sat_try_steps(const int* squares, const int8_t* dirs, int count, int64_t conflicts);
// After SAT_NO_PATH from sat_try_steps: no path takes the first that many of
// its steps (at most all of them; the refutation used no later step).
int sat_refuted_steps();
// Fixes a step as taken or not taken for every later question.
void sat_fix_step(int square, int dir, int taken);
// Goes on with a fresh solver: the same formula, cuts and fixed steps,
// without the clauses learnt and the scores. A question the walk's solver is
// stuck on for minutes, what it learnt on the earlier questions steering it
// into the wrong corner, a fresh one often answers in milliseconds. The last
// path found stays.
void sat_renew();
void sat_end();

// The puzzle maker's questions, on the same engine. The conflicts it may
// spend on a picture (INT64_MAX: no bound; a budget is kept for the solver,
// which has the search to fall back on).
void sat_set_budget(int64_t conflicts);
// Rules out the last path found: every later answer is another path.
void sat_block_path();
// Builds the formula of the Board as sat_begin does and asks for a path other
// than the one given (the step out of each square, by board index, -1 where
// there is none), steered toward that one, so that it differs from it where
// it must, and little elsewhere.
int sat_begin_other(const int8_t* steps);
// Whether a covering path leaves out that step, besides those fixed so far;
// with SAT_PATH, sat_model_step gives that path.
int sat_try_without_step(int square, int dir);
