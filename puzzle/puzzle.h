// The puzzle: the Board every engine works on, the reader that fills it from
// a puzzle file, and the facts about squares that every engine shares (the
// picture's limits, the directions and their steps, the colours of a
// chessboard, the Shift-JIS bytes of the squares).
#pragma once

#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// ---- Limits -------------------------------------------------------------------

// The grid, with room for a frame of walls around the largest picture.
constexpr int BOARD_WIDTH = 40;
constexpr int BOARD_HEIGHT = 40;
constexpr int BOARD_CELLS = BOARD_WIDTH * BOARD_HEIGHT;

// The largest picture: squares in a line, lines in a file. Its first line and
// first column hold no floor, so at most 38 rows of 31 floor squares.
constexpr int PICTURE_MAX_COLS = 32;
constexpr int PICTURE_MAX_ROWS = 39;
constexpr int MAX_FLOOR = (PICTURE_MAX_ROWS - 1) * (PICTURE_MAX_COLS - 1);
static_assert(MAX_FLOOR == 38 * 31);
static_assert(PICTURE_MAX_COLS < BOARD_WIDTH && PICTURE_MAX_ROWS < BOARD_HEIGHT,
              "the grid's last row and column stay walls");

// A path over the largest picture and its end mark.
constexpr int MOVES_SIZE = MAX_FLOOR + 1;

// ---- Board ----------------------------------------------------------------

constexpr uint8_t CELL_SHUT_RIGHT = 0x01;
constexpr uint8_t CELL_SHUT_UP = 0x02;
constexpr uint8_t CELL_SHUT_LEFT = 0x04;
constexpr uint8_t CELL_SHUT_DOWN = 0x08;
constexpr uint8_t CELL_NOT_FLOOR = 0x10;
constexpr uint8_t CELL_VISITED = 0x20;
constexpr uint8_t CELL_SHUT_ALL = 0x0F;

// A puzzle as read: every square's cell, the picture's extent, the start
// square and the number of floor squares. A value: every question works on
// its own copy or reads it, so that questions do not share state.
struct Board {
    uint8_t cells[BOARD_CELLS]; // row r, column c at r * 40 + c
    int16_t row_extent;         // one more than the last row with a floor square
    int16_t col_extent;         // one more than the last column with a floor square
    int16_t start_row;
    int16_t start_col;
    int16_t floor_count;
};

// The start square's board index.
constexpr int start_index(const Board& board) {
    return board.start_row * BOARD_WIDTH + board.start_col;
}

// A square of the path: a floor square or the start square.
constexpr bool is_path_square(const Board& board, int index) {
    return !(board.cells[index] & CELL_NOT_FLOOR) || index == start_index(board);
}

// The rows and columns that hold path squares: top <= row <= bottom, left <=
// col <= right.
struct SquareBox {
    int top, left, bottom, right;
};
SquareBox path_square_box(const Board& board);

// Path squares by colour (square_colour, below).
struct ColourCounts {
    int of[2];
};
ColourCounts path_square_colours(const Board& board);

// A path of n squares alternates colours from the start square's: it has
// (n + 1) / 2 of the start's colour and n / 2 of the other. The colour of its
// far end when the counts allow a path, else -1.
int far_end_colour(const Board& board);

// Open neighbours of a square by its four shut bits: the clear ones.
constexpr int8_t OPEN_SIDES[16] = {4, 3, 3, 2, 3, 2, 2, 1, 3, 2, 2, 1, 2, 1, 1, 0};
constexpr int open_sides(uint8_t cell) {
    return OPEN_SIDES[cell & CELL_SHUT_ALL];
}
static_assert([] {
    for (unsigned shut = 0; shut < 16; shut++)
        if (OPEN_SIDES[shut] != 4 - std::popcount(shut)) return false;
    return true;
}());

// A chessboard's colour of a square, (column + row) & 1: every step of a path
// changes it.
constexpr int square_colour(int index) {
    return (index / BOARD_WIDTH + index % BOARD_WIDTH) & 1;
}

// ---- Rules of the numbered puzzles ------------------------------------------

// What a numbered puzzle adds to its Board: squares numbered 1..K that the
// path visits in increasing order (number 1 on the start square), the square
// it must end on, and walls between side-by-side path squares. A puzzle of
// today's files has none of them: empty Rules change no answer.
struct Rules {
    std::vector<int16_t> numbers; // board index of number k + 1, numbers[0] the start
    int16_t end = -1;             // the square the path ends on, or -1: any
    // Each wall between the squares a and b (board indices), b to the right
    // of a or below it.
    std::vector<std::pair<int16_t, int16_t>> walls;
};

inline bool rules_empty(const Rules& rules) {
    return rules.numbers.empty() && rules.end < 0 && rules.walls.empty();
}

// Shuts the sides of the two squares of each wall toward each other, so that
// whoever reads a square's open sides on a fresh Board sees the walls.
void shut_walls(Board& board, const Rules& rules);
// A copy of the Board with the walls of the rules shut: what the quick
// reasons, the grade and a walk over the squares read of a numbered puzzle.
Board walled_board(const Board& board, const Rules& rules);

// Whether a wall between squares (shut_walls) lies across the side of
// `index` in direction `dir`: both squares shut their sides toward each
// other. The reader leaves at least one of them open between two path
// squares, so nothing else shuts both.
bool walled_between(const Board& board, int index, int dir);

// ---- Directions -----------------------------------------------------------

// A direction's number is also its shut bit: bit 1 << dir of a cell.
constexpr int16_t DIR_RIGHT = 0;
constexpr int16_t DIR_UP = 1;
constexpr int16_t DIR_LEFT = 2;
constexpr int16_t DIR_DOWN = 3;

// One step in each direction: columns, rows, board index; the letter written
// for it. The opposite direction is dir ^ 2.
constexpr int16_t DIR_COL[4] = {1, 0, -1, 0};
constexpr int16_t DIR_ROW[4] = {0, -1, 0, 1};
constexpr int DIR_OFFSET[4] = {1, -BOARD_WIDTH, -1, BOARD_WIDTH};
constexpr char DIR_LETTER[4] = {'d', 'e', 's', 'x'};
static_assert(CELL_SHUT_RIGHT == 1 << DIR_RIGHT && CELL_SHUT_UP == 1 << DIR_UP &&
              CELL_SHUT_LEFT == 1 << DIR_LEFT && CELL_SHUT_DOWN == 1 << DIR_DOWN);

// ---- The squares of a puzzle file -------------------------------------------

// Floor, wall and start, as the file and the console write them: the second
// byte after the common lead byte.
constexpr uint8_t SQUARE_LEAD = 0x81;
constexpr uint8_t SQUARE_FLOOR = 0x40;
constexpr uint8_t SQUARE_START = 0x9F;
constexpr uint8_t SQUARE_WALL = 0xA1;

// ---- The reader -----------------------------------------------------------

// The file is read in pieces of this many bytes, its line end included: a
// longer line goes on as the next row.
constexpr int READ_LINE_BUFFER = 128;

// How the reader read each row, for trazor-pic, which explains a file to its
// author; the solver looks only at its message. Every read starts afresh.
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
    int16_t refusal; // READ_* : why the reader refused the file, READ_ACCEPTED when it did not
    int open_error;  // why the file could not be opened (an errno value), else 0
};

constexpr int16_t READ_ACCEPTED = 0;
constexpr int16_t READ_CANT_OPEN = 1;     // "can't open NAME"
constexpr int16_t READ_NOT_GAME_FILE = 2; // "not game file": a bad square, no start, no floor
constexpr int16_t READ_TOO_LARGE = 3;     // "not game file or too large size": floor on the frame

// The reader's own line for a refusal, its line end included ("can't open
// p.txt\n", "not game file\n"); empty when the file was accepted.
std::string read_refusal_text(const ReadRecord& record, const char* path);

// Reads a puzzle file into the board: 0 when it is a puzzle, else 1 with the
// refusal in the record. Nothing is written.
int read_puzzle(const char* path, Board& board, ReadRecord& record);

// The same for the bytes of a puzzle file in memory, read by the same rules
// as the file (a page's upload); READ_CANT_OPEN only when the system refuses
// a stream of them.
int read_puzzle_bytes(const std::string& bytes, Board& board, ReadRecord& record);

// The same for a picture in memory: `count` rows, each a zero-terminated
// string of the squares' second bytes (SQUARE_FLOOR, SQUARE_WALL,
// SQUARE_START), read by the same rules as the rows of a file; 0 when they
// make a puzzle, 1 when the reader would refuse them.
int lay_puzzle(int count, const char* const* rows, Board& board);
// The same for rows held as strings.
int lay_puzzle(const std::vector<std::string>& rows, Board& board);
// The Board the rows lay, for rows known to make a puzzle (a maker's own).
Board board_of_rows(const std::vector<std::string>& rows);

// ---- Stopping a question ------------------------------------------------------

// A request to stop a question: set from any thread (a caller's cancel), or
// found by the poll the caller hands in (the program's keyboard), which an
// engine calls now and then on the thread that asked. An engine that sees it
// returns promptly with a stopped answer and never ends the process itself.
struct StopRequest {
    std::atomic<bool> requested{false};
    int (*poll)() = nullptr;
    // A request this one follows: when that one is due, so is this one. Its
    // poll is asked too, so a request asked on another thread than the
    // caller's must not follow one with a poll.
    StopRequest* parent = nullptr;
};

// 1 when the question is to stop: the poll is asked first, then the parent.
// Null: never.
inline bool stop_due(StopRequest* stop) {
    if (!stop) return false;
    if (stop->poll && stop->poll()) stop->requested.store(true, std::memory_order_relaxed);
    if (stop->parent && stop_due(stop->parent))
        stop->requested.store(true, std::memory_order_relaxed);
    return stop->requested.load(std::memory_order_relaxed);
}

// ---- Threads of a question ----------------------------------------------------

// The threads that work on one question beside the thread that asked it.
// start_threads starts threads[0], threads[1], ... in turn, the i-th running
// work(i), until the span is full, `startable` have started (the tests' knob
// for a system that has no more to give) or the system refuses one; it
// returns how many started. A refused start does not fail the question: it
// goes on with the threads that started, as if fewer had been asked for.
// join_threads waits for the first `started` to end.
int start_threads(std::span<std::thread> threads, const std::function<void(int)>& work,
                  int startable = INT_MAX);
void join_threads(std::span<std::thread> threads, int started);

// Both around the calling thread's own part: starts up to `count` threads
// running work(0), work(1), ..., calls alongside(started) on the calling
// thread, joins the threads and returns how many started.
int run_threads(int count, const std::function<void(int)>& work,
                const std::function<void(int started)>& alongside, int startable = INT_MAX);

// Work parted in `shares` shares, work(share, shares) each: share 0 on the
// calling thread, the others on threads of their own where the system gives
// them, the calling thread taking the shares of those it does not.
void run_shares(int shares, const std::function<void(int share, int shares)>& work,
                int startable = INT_MAX);
