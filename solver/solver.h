// The solver: the Board and its reader, the options, the path search and its
// pruning tests.
#pragma once

#include <cstdint>

// ---- Board ----------------------------------------------------------------

constexpr int BOARD_WIDTH = 40;
constexpr int BOARD_HEIGHT = 40;
constexpr int BOARD_CELLS = BOARD_WIDTH * BOARD_HEIGHT;

constexpr uint8_t CELL_SHUT_RIGHT = 0x01;
constexpr uint8_t CELL_SHUT_UP = 0x02;
constexpr uint8_t CELL_SHUT_LEFT = 0x04;
constexpr uint8_t CELL_SHUT_DOWN = 0x08;
constexpr uint8_t CELL_NOT_FLOOR = 0x10;
constexpr uint8_t CELL_VISITED = 0x20;
constexpr uint8_t CELL_REACHED = 0x40;
constexpr uint8_t CELL_SHUT_ALL = 0x0F;

// The picture's squares: floor, wall and start, as the file and the console
// write them (the second byte after the common lead byte).
constexpr uint8_t SQUARE_LEAD = 0x81;
constexpr uint8_t SQUARE_FLOOR = 0x40;
constexpr uint8_t SQUARE_START = 0x9F;
constexpr uint8_t SQUARE_WALL = 0xA1;

extern uint8_t cells[BOARD_CELLS];  // row r, column c at r * 40 + c
extern int16_t row_extent;          // one more than the last row with a floor square
extern int16_t col_extent;          // one more than the last column with a floor square
extern int16_t start_row;
extern int16_t start_col;
extern int16_t floor_count;

// 0 when the file was read and is valid, 1 after an error it has reported.
int read_puzzle(const char* path);

// ---- Options --------------------------------------------------------------

extern int16_t opt_trace;
extern int16_t opt_replay;
extern int16_t replay_weight;
extern int16_t opt_all;
extern int16_t opt_check;
extern const char* check_file;
extern const char* current_file;

// ---- Search ---------------------------------------------------------------

constexpr int16_t DIR_RIGHT = 0;
constexpr int16_t DIR_UP = 1;
constexpr int16_t DIR_LEFT = 2;
constexpr int16_t DIR_DOWN = 3;

// Index offset of one step in each direction, and the letter written for it.
constexpr int DIR_OFFSET[4] = {1, -BOARD_WIDTH, -1, BOARD_WIDTH};
constexpr char DIR_LETTER[4] = {'d', 'e', 's', 'x'};

// A path over the largest picture (38 rows of 31 floor squares) and its end mark.
constexpr int MAX_FLOOR = 38 * 31;
constexpr int MOVES_SIZE = MAX_FLOOR + 1;

extern int16_t depth;
extern int16_t moves[MOVES_SIZE];
extern int64_t solution_count;

int visit(int16_t col, int16_t row);
int try_move(int cell, int16_t col, int16_t row, int16_t dir);
void mark_visited(int16_t col, int16_t row);
void unmark_visited(int16_t col, int16_t row);
void print_moves();

// ---- Pruning tests --------------------------------------------------------

// 1 when more than two open squares have at most one open neighbour.
int too_many_dead_ends();
// 1 when the open squares do not form one 4-connected region.
int floor_is_split();
