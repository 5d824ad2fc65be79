// The console display: the board, the search trace, the step delay and the
// replay of solutions, drawn from the Board with cursor sequences. Everything
// goes to standard error. The driver calls it, and hands the trace functions
// to the search as its hooks.
#pragma once

#include "puzzle/puzzle.h"

#include <cstdint>
#include <string>

// One step of the replay lasts replay_weight thousandths of a second.
extern int16_t replay_weight;

void draw_board(const Board& board);
void draw_path_square(int16_t col, int16_t row);
void draw_floor_square(int16_t col, int16_t row);
void draw_replay_square(int16_t col, int16_t row);
void move_below_board();
// On a terminal, puts the cursor below the picture unless it is there already;
// the driver calls it before the results and messages that follow a search.
void leave_picture();

// Waits n steps of replay_weight thousandths of a second each.
void step_delay(int16_t n);
// Draws the board and the path from the start square (its letters, a step
// each), square by square, a step apart; false when a key was pressed
// meanwhile, which ends the replay there and is to end the run.
bool replay_solution(const Board& board, const std::string& path);
