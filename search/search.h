// The path search: depth first from the start square, in the turning order or
// in rounds of other orders, with pruning tests that keep it off branches no
// covering path can take; where it does not answer within its budget it asks
// the SAT engine. A search is a value, struct Search: it works on its own copy
// of the Board, putting squares on the path and taking them off, and tells its
// watcher (the display, the driver) through the hooks what happens. It writes
// nothing itself, and two searches share nothing: they may run on two threads.
#pragma once

#include "puzzle/puzzle.h"
#include "sat/sat.h"

#include <cstdint>

struct Search;

// ---- Hooks ----------------------------------------------------------------

// What the search tells its watcher, each when set, with the watcher pointer
// the caller gave: a square put on the path or taken off it (the trace of
// -d), a covering path found, with s.depth and s.moves holding it and
// s.solution_count its number (the result lines, the replay), and now and
// then that it is still going (every PROGRESS_EVERY squares entered, where it
// polls its stop request: often enough for a watcher that reads the clock to
// redraw a line once a second).
struct SearchHooks {
    void* watcher;
    void (*square_entered)(void* watcher, int16_t col, int16_t row);
    void (*square_left)(void* watcher, int16_t col, int16_t row);
    void (*solution_found)(void* watcher, const Search& s);
    void (*progress)(void* watcher, const Search& s);
};
constexpr int64_t PROGRESS_EVERY = 1 << 18;

// ---- Options --------------------------------------------------------------

// The search's budgets; the program keeps the defaults, the tests and the
// benchmark change them to force a path through the code.
struct SearchOptions {
    // Non-zero: the search of the original tests stops, as at a first
    // solution, instead of entering one more square past that many (the
    // benchmark caps slow runs so).
    int64_t visit_limit = 0;
    // Squares the first round of the existence search may enter before it
    // starts over in another order.
    int64_t first_round_budget = 4096;
    // The squares the search may enter before the engine is asked, times the
    // picture's squares, and the squares of each try of the search in the
    // walk guided by the engine.
    int64_t engine_search_budget = 2000000;
    int64_t guided_probe_budget = 8;
    // The conflicts of each question the walk asks the engine; a step left
    // open so is settled by the search and the engine in turns, with twice as
    // much each turn.
    int64_t guided_question_budget = 20000;
    // The conflicts the whole walk may spend, its questions and the engine's
    // turns at the steps they leave open together; once they are spent the
    // walk gives up and the search answers alone (INT64_MAX: no bound).
    int64_t guided_walk_budget = INT64_MAX;
};

// How a search runs:
// - original: the original two tests alone, in the turning order, as under
//   -d, where the trace shows every step;
// - turning: the extra tests too, in the turning order (the same paths in the
//   same order, found with fewer steps), as under -D;
// - with_engine: as turning, the SAT engine answering past a budget: no path
//   at once, the first path by a walk it guides;
// - exists: only whether a path exists is asked: rounds of orders that try
//   the most cornered square first, taking turns with the engine.
enum class SearchMode : int16_t { original, turning, with_engine, exists };

// ---- The search's state -----------------------------------------------------

constexpr int RUN_MOST = 512; // the most steps of one run the guided walk asks about

// A square on the stack of the pass over cut squares (prune.cpp).
struct PassFrame {
    int16_t square;
    int16_t order;
    int16_t low;      // lowest order reached from below it
    uint8_t ways;     // directions to open squares not yet followed
    int8_t cuts;      // pieces this square cuts off from the head's side
    int16_t count[2]; // open squares below it in the pass, by colour
};
static_assert(sizeof(PassFrame) == 12, "a frame stays small: the pass walks a stack of them");

static_assert(BOARD_WIDTH <= 64, "one word holds a row of open squares");

// The most ends of segments (the head, the numbers left, the end) that the
// rules' test follows: their sets fit a word. Past them it prunes nothing.
constexpr int CHAIN_MOST = 64;

struct Search {
    // Set by the caller before search_paths; the search only reads them.
    SearchOptions options;
    SatOptions sat_options; // for the engine the search asks
    SearchHooks hooks{};
    StopRequest* stop = nullptr; // asked at every square entered; null: never stops
    // The numbered puzzle's rules (null or empty: none). With rules the search
    // runs in the turning order (original, turning, or with the engine, which
    // is given them); the other orders do not keep them.
    const Rules* rules = nullptr;

    // The Board, the search's own copy: the squares of the path are marked.
    Board board;

    // The path so far, and what the search has done.
    int16_t depth;
    int16_t moves[MOVES_SIZE];
    int64_t solution_count;
    int64_t visit_count;         // squares entered
    int16_t engine_answered;     // the answer came from the SAT engine
    int64_t walk_questions_open; // questions of the guided walk left open in their bound
    bool stopped;                // the stop request came: no answer
    bool path_alone;             // the engine found the path found the only one

    // The rules as the search reads them (search_init): whether there are
    // any, the number on each square (k + 1 for number k + 1, 0 for none), the
    // next number the path may enter, the square it must end on (or -1), and
    // the sides of each square shut for good by a wall between squares, which
    // unmark_visited leaves shut.
    bool ruled;
    int16_t next_number;
    int16_t end_square;
    int16_t number_at[BOARD_CELLS];
    uint8_t wall_sides[BOARD_CELLS];

    // The open squares, kept by mark_visited and unmark_visited so that the
    // tests need not rescan the grid (count_open_squares builds them).
    uint64_t open_rows[BOARD_HEIGHT]; // bit c of row r: (c, r) is an open square
    int16_t dead_end_count;           // open squares with three or four shut bits
    int16_t isolated_count;           // open squares with four shut bits
    int16_t open_count[2];            // open squares by colour, (col + row) & 1

    // Every square a search enters past its first has a parent whose open
    // squares were found to be one region.
    int16_t search_start_depth;
    bool search_all; // every covering path is asked for, not only the first
    // The current round: its first step, its hand (+1 turns right first, -1
    // left first), and the squares it may enter before it is given up.
    int16_t round_first_dir;
    int16_t round_hand;
    int64_t round_limit;
    bool round_given_up;

    // The walk the engine guides: the engine (null until asked, freed when
    // done), the head, the directions out of it without a path, the run.
    SatEngine* sat;
    int16_t walk_col, walk_row;
    uint8_t head_refuted;
    int64_t walk_spent_at; // the engine's conflicts at which the walk gives up
    int run_length;
    int run_squares[RUN_MOST];
    int8_t run_dirs[RUN_MOST];

    // The pruning tests' own scratch (prune.cpp).
    uint64_t reached_rows[BOARD_HEIGHT];
    uint32_t pass_stamp;
    uint32_t reached_in_pass[BOARD_CELLS];
    PassFrame pass_stack[MAX_FLOOR + 2];
    int16_t far_first, far_end; // the cut squares' far sides: order numbers [far_first, far_end)
    int16_t end_order;          // order of the one square that must be last, or -1

    // The rules' test's scratch (rules.cpp): the ends of the segments left,
    // each square's place among them and whether a piece reached it, both
    // stamped, and the flood's stack.
    uint32_t piece_stamp;
    uint32_t piece_seen[BOARD_CELLS];
    uint32_t chain_index[BOARD_CELLS];
    int16_t chain_squares[CHAIN_MOST + 1];
    int16_t piece_queue[MAX_FLOOR + 1];
};

// Copies the Board into s.board, with a fresh path and the open squares
// counted: the state a search begins in (the tests set up the pruning tests'
// states from it).
void search_init(Search& s, const Board& board);

// Searches the Board (copied into s.board) from the start square with a
// fresh path: every covering path when `all`, else up to the first. Returns
// 1 when a path was found; a stopped search returns 0 with s.stopped set, its
// board and path consistent: unwound to the start, as a round given up is,
// or the guided walk so far. s.options, s.sat_options,
// s.hooks and s.stop are the caller's.
int search_paths(Search& s, const Board& board, SearchMode how, int all);

// Puts a square on the path or takes it off, keeping the open squares' counts.
void mark_visited(Search& s, int16_t col, int16_t row);
void unmark_visited(Search& s, int16_t col, int16_t row);
// Builds the open squares' counts from s.board (a search does so when it
// begins).
void count_open_squares(Search& s);

// ---- Pruning tests --------------------------------------------------------

// 1 when more than two open squares have at most one open neighbour.
int too_many_dead_ends(const Search& s);
// 1 when the open squares do not form one 4-connected region.
int floor_is_split(Search& s);

// Run without -d with the head of the path at (col, row); each returns 1 only
// when no continuation of the path covers the open squares.
int colours_unbalanced(const Search& s, int16_t col, int16_t row);
int dead_ends_block(const Search& s, int16_t col, int16_t row);
int cut_squares_block(Search& s, int16_t col, int16_t row);
// On a numbered puzzle (rules.cpp): 1 when the numbers left cannot be
// visited in order, ending on the end square, from the head at (col, row)
// while covering the open squares.
int rules_block(Search& s, int16_t col, int16_t row);
