#include "display/display.h"
#include "platform/platform.h"
#include "solver/solver.h"

#include <cstdint>

void step_delay(int16_t n) {
    // A negative weight waits no more than 0 does.
    int64_t weight = replay_weight > 0 ? replay_weight : 0;
    if (n > 0) sleep_ms(weight * n);
}

void replay_solution() {
    int16_t col = start_col;
    int16_t row = start_row;
    draw_board();
    for (int i = 0; i < depth; i++) {
        step_delay(1);
        if (key_pending()) exit_on_key();
        if (moves[i] >= 0 && moves[i] <= 3) {
            col = static_cast<int16_t>(col + (moves[i] == DIR_RIGHT) - (moves[i] == DIR_LEFT));
            row = static_cast<int16_t>(row + (moves[i] == DIR_DOWN) - (moves[i] == DIR_UP));
        }
        draw_replay_square(col, row);
    }
}
