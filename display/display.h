// The console display: the board, the search trace, the step delay and the
// replay of solutions. Everything goes to standard error.
#pragma once

#include <cstdint>

void draw_board();
void draw_path_square(int16_t col, int16_t row);
void draw_floor_square(int16_t col, int16_t row);
void draw_replay_square(int16_t col, int16_t row);
void move_below_board();
// On a terminal, puts the cursor below the picture unless it is there already;
// the driver calls it before the results and messages that follow a search.
void leave_picture();

// Waits n steps of replay_weight thousandths of a second each.
void step_delay(int16_t n);
void replay_solution();
