// The replay of a solution: the board drawn afresh, then the path from the
// start square one square at a time, a step of the weight apart, so that the
// eye can follow it. A key pressed meanwhile ends it, and the program ends as
// in a search.
#include "display/display.h"

#include "path/path.h"
#include "platform/platform.h"
#include "puzzle/puzzle.h"

#include <cstdint>

int16_t replay_weight = 100;

void step_delay(int16_t n) {
    // A negative weight waits no more than 0 does.
    int64_t weight = replay_weight > 0 ? replay_weight : 0;
    if (n > 0) sleep_ms(weight * n);
}

bool replay_solution(const Board& board, const std::string& path) {
    int16_t col = board.start_col;
    int16_t row = board.start_row;
    draw_board(board);
    for (char letter : path) {
        step_delay(1);
        if (key_pending()) return false;
        int dir = letter_direction(letter);
        if (dir >= 0) {
            col = static_cast<int16_t>(col + DIR_COL[dir]);
            row = static_cast<int16_t>(row + DIR_ROW[dir]);
        }
        draw_replay_square(col, row);
    }
    return true;
}
