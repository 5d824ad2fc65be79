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

extern uint8_t cells[BOARD_CELLS]; // row r, column c at r * 40 + c
extern int16_t row_extent;         // one more than the last row with a floor square
extern int16_t col_extent;         // one more than the last column with a floor square
extern int16_t start_row;
extern int16_t start_col;
extern int16_t floor_count;

// 0 when the file was read and is valid, 1 after an error it has reported.
int read_puzzle(const char* path);

// ---- What the reader saw ----------------------------------------------------

// read_puzzle notes here how it read each row, for trazor-pic, which explains
// a file to its author; the solver never looks at it. Every read starts afresh.
constexpr int READ_MAX_STARTS = 8;

struct ReadRow {
    int16_t end;          // byte position where the row's squares ended
    int16_t length;       // bytes of the line as read, its line end included
    uint8_t end_byte;     // the byte at end, 0 at the end of the text
    uint8_t next_byte;    // the byte after it, 0 past the end
    uint8_t more_squares; // 1: a square character follows later in the line
    uint8_t line_end;     // 0: a line too long for one read, going on in the next row
};

struct ReadRecord {
    int16_t opened;                      // 1: the file could be opened
    int16_t rows;                        // rows read, the one refused included
    ReadRow row[BOARD_HEIGHT];           // row r as read from the file
    int16_t start_count;                 // start characters seen
    int16_t start_rows[READ_MAX_STARTS]; // the first ones, in reading order
    int16_t start_cols[READ_MAX_STARTS];
    const char* message; // the message of a refusal, else null
};

extern ReadRecord read_record;
// 1: read_puzzle writes no message (the record keeps it).
extern int16_t read_quiet;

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

// Squares entered by the current search. With a non-zero visit_limit the
// search of the original tests stops, as at a first solution, instead of
// entering one more square past that many (the benchmark caps slow runs).
extern int64_t visit_count;
extern int64_t visit_limit;

// 1: the search runs only too_many_dead_ends and floor_is_split, in the
// turning order, as it always does under -d (set by the tests and the
// benchmark, which compare the other searches against it).
extern int16_t opt_original_tests;

// Squares the first round of the existence search (-c alone) may enter before
// it starts over in another order (see search.cpp).
extern int64_t first_round_budget;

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

// ---- Open squares ---------------------------------------------------------

// Kept up to date by mark_visited and unmark_visited, so that the tests need
// not rescan the grid; count_open_squares builds them from the cells (the
// search does so when it begins).
static_assert(BOARD_WIDTH <= 64, "one word holds a row of open squares");
extern uint64_t open_rows[BOARD_HEIGHT]; // bit c of row r: (c, r) is an open square
extern int16_t dead_end_count;           // open squares with three or four shut bits
extern int16_t isolated_count;           // open squares with four shut bits
extern int16_t open_count[2];            // open squares by colour, (col + row) & 1
void count_open_squares();

// ---- Extra tests ------------------------------------------------------------

// Run without -d with the head of the path at (col, row); each returns 1 only
// when no continuation of the path covers the open squares.
int colours_unbalanced(int16_t col, int16_t row);
int dead_ends_block(int16_t col, int16_t row);
int cut_squares_block(int16_t col, int16_t row);

// ---- SAT engine -------------------------------------------------------------

// Whether a covering path exists, asked of a SAT solver (sat.cpp). Its
// answers, and the budget past which it gives up and leaves the answer to the
// search.
constexpr int SAT_UNKNOWN = 0;
constexpr int SAT_PATH = 10;
constexpr int SAT_NO_PATH = 20;
extern int64_t sat_conflict_budget; // conflicts per picture before it gives up
extern int64_t sat_conflicts;       // conflicts spent on the current picture
extern int sat_cut_rounds;          // answers of the current picture cut into pieces

// Builds the formula of the Board as read (nothing on the path) and solves
// it, spending at most `conflicts` (and what is left of the budget); the
// engine stays for the calls below until sat_end.
int sat_begin(int64_t conflicts);
// After SAT_UNKNOWN: solves on, with at most that many conflicts more.
int sat_resume(int64_t conflicts);
// The direction of the last path found out of the square (board index), or -1.
int sat_model_step(int square);
// Whether a covering path takes that step besides those fixed so far, within
// what is left of the budget; with SAT_PATH, sat_model_step gives that path.
int sat_try_step(int square, int dir);
// Fixes a step as taken or not taken for every later question.
void sat_fix_step(int square, int dir, int taken);
void sat_end();

// The squares the search may enter before the engine is asked, times the
// picture's squares (see search.cpp), and the squares of each try of the
// search in the walk guided by the engine.
extern int64_t engine_search_budget;
extern int64_t guided_probe_budget;
// 1 when the last search's answer came from the engine: its verdict, or the
// path of the walk it guided.
extern int16_t engine_answered;

// ---- Counting engine --------------------------------------------------------

// Counts every path from the start square at (col, row) by a sweep over the
// squares, without walking the paths: exact at any size. Returns 1 with the
// count in solution_count (INT64_MAX when it is larger; solution_count_text
// has it whole), or 0 with nothing changed when its state tables would grow
// past the memory bound: TRAZOR_MEMORY in MiB, 1024 without it. A waiting key
// ends the program, as in the search.
int count_paths(int16_t col, int16_t row);
// The count of the last search or sweep as decimal text.
const char* solution_count_text();
// States the last sweep took through its squares (the work it did).
extern int64_t counted_states;
// Limbs of 64 bits that every count has from the start (1 unless a test asks
// for more); they are added as the counts grow.
extern int16_t count_limbs_first;
// How the sweep takes the squares: by rows or columns, or in an order grown
// along the picture, whichever is cheaper for it (tests may fix one).
constexpr int16_t SWEEP_CHOSEN = 0;
constexpr int16_t SWEEP_BY_ROWS = 1;
constexpr int16_t SWEEP_GROWN = 2;
extern int16_t count_sweep;
