// The console display: the board, the search trace, the step delay and the
// replay of solutions. Everything goes to standard error.
#pragma once

#include <cstdint>

void draw_board();
void draw_path_square(int16_t col, int16_t row);
void draw_floor_square(int16_t col, int16_t row);
void draw_replay_square(int16_t col, int16_t row);
void move_below_board();

// Clock readings per delay step; UINT64_MAX until measured at the first step.
extern uint64_t delay_calibration;

void step_delay(int16_t n);
void replay_solution();
