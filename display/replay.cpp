#include "display/display.h"
#include "platform/platform.h"
#include "solver/solver.h"

#include <cstdint>

uint64_t delay_calibration = UINT64_MAX;

// Counts the clock readings of one whole second and scales the count to one
// step of replay_weight thousandths of a second. The product is taken as
// unsigned, so a negative weight gives a very long step.
static void measure_delay() {
    uint64_t count = 0;
    uint8_t noted = read_clock().second;
    ClockReading reading;
    do reading = read_clock();
    while (reading.second == noted);
    noted = reading.second;
    while (reading.second == noted) {
        count++;
        reading = read_clock();
    }
    uint64_t product = count * static_cast<uint64_t>(static_cast<int64_t>(replay_weight));
    delay_calibration = product / 1000;
}

void step_delay(int16_t n) {
    if (delay_calibration == UINT64_MAX) measure_delay();
    // Each pass does the work of one measuring pass: one reading, one count.
    for (; n > 0; n--)
        for (uint64_t counter = 0; counter < delay_calibration; counter++) read_clock();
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
