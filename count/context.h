// Inside the counting engine: the context of one count. A Sweep holds what
// the count's threads share (the question, the layout of the path squares in
// sweep order, the grown order's steps, the widths of the keys and counts,
// the memory held, the shards of the states and their tables, the workers'
// bookkeeping); a SweepWorker holds what one thread owns (its batch, its
// outboxes, its total) and names the shard it works on. Every
// function of the engine takes one of them, as a C library takes its handle,
// so two counts never share a byte. Only the engine's own files include this
// and the headers built on it; the rest of the program sees count/count.h.
#pragma once

#include "count/count.h"
#include "puzzle/puzzle.h"

#include <gmp.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

static_assert(sizeof(mp_limb_t) == sizeof(uint64_t), "a count limb is one 64-bit word");

using u128 = unsigned __int128;

// The largest count: 38 x 31 floor squares, each with at most three ways on.
constexpr int MAX_LIMBS = 32;
static_assert(64 * MAX_LIMBS > 2 + (MAX_FLOOR + 1) * 1.585 + 2, "the largest count fits");

// States a worker takes between two looks at the stop request.
constexpr uint64_t POLL_EVERY = 4096;

// The sweep's own grid: its row i, column j at i * sweep_width + j.
constexpr int SWEEP_SIDE = BOARD_WIDTH + 1;
constexpr int SWEEP_SQUARES = SWEEP_SIDE * SWEEP_SIDE;
constexpr int MAX_PATH_SQUARES = MAX_FLOOR + 1;

constexpr int MAX_WORKERS = MAX_COUNT_THREADS;
// A parallel sweep parts its states into more shards than it has threads
// (CountTuning::shards_per_thread), so that a thread held up by the system
// leaves its share of a round to the others in small pieces (workers.h).
constexpr int MAX_SHARDS = MAX_WORKERS * MAX_SHARDS_PER_THREAD;

// ---- Records --------------------------------------------------------------------

// A state table: open addressing with linear probing (tables.h).
struct StateTable {
    uint64_t* words;
    size_t allocated_words;
    size_t slot_count; // at most allocated_words / stride()
    size_t size;       // states held
};
static_assert(sizeof(StateTable) == 32, "a table's header stays one half cache line");

// The states of one shard: the two tables, each written by one thread at a
// time (the one that holds the shard), on cache lines of their own.
struct alignas(64) Shard {
    StateTable tables[2] = {}; // Sweep::current_table is swept, the other receives
};

// The states one worker sends to a shard in a round: keys and counts, in a
// block that grows within the memory bound (workers.h).
struct Outbox {
    uint64_t* words;
    size_t allocated_words;
    size_t used_words;
};

// One step of a sweep in a grown order (grown.cpp): the square it takes, the
// slots of the edges that arrive from squares taken before, and for each edge
// on to a square not yet taken its slot and what that square needs afterwards.
struct Beyond {
    int8_t slot;     // the slot of the edge from the square to this neighbour
    int8_t rest;     // the neighbour's neighbours not yet taken after the step
    bool is_start;   // one path edge, else two unless it is the far end
    bool may_end;    // it may be the far end
    int16_t square;  // its sweep index
    uint64_t ins[2]; // the low bit of every slot of an edge into it, as a key
};
struct GrownStep {
    int16_t square; // sweep index
    int8_t in_count, out_count;
    int8_t in_slot[4];
    bool is_start, may_end, last;
    int8_t growth_bits; // a state sends on at most 2^growth_bits states
    Beyond out[4];
};
static_assert(sizeof(Beyond) == 24, "a step's neighbour stays small");

// What the order planner (order.cpp) and the steps' layout (grown.cpp) work
// in while they run: every array is written before it is read.
constexpr int CUT_COSTS = 3200; // 2.4^800 is past the largest double
struct PlanScratch {
    double cut_costs[CUT_COSTS];
    int8_t edge_weights[SWEEP_SQUARES * 4]; // square * 4 + direction
    int8_t sides[SWEEP_SQUARES];
    int8_t gain[SWEEP_SQUARES];
    uint8_t state[SWEEP_SQUARES];
    int16_t beside[SWEEP_SQUARES];
    bool taken[SWEEP_SQUARES];
    int16_t seeds[MAX_PATH_SQUARES], trial[MAX_PATH_SQUARES];
    int8_t edge_slot[SWEEP_SQUARES * 4]; // square * 4 + direction
    int8_t untaken[SWEEP_SQUARES];       // neighbours not yet taken
};

// ---- A worker --------------------------------------------------------------------

// The states a square sends on wait in a batch a moment, their slots fetched
// ahead, so that the table's memory is not waited for one state at a time.
constexpr int BATCH = 32;

struct Sweep;

// One thread of a count: until the sweep goes parallel the calling thread is
// its one worker (Sweep::caller) and holds shard 0, the only one; the others
// live on their own threads' stacks. Apart from its own thread the others
// read only its outboxes, in the round after it wrote them, and the calling
// thread its total, between squares, while the worker waits.
struct alignas(64) SweepWorker {
    Sweep* sweep = nullptr;
    int worker_index = 0;                         // 0: the calling thread
    Shard* shard = nullptr;                       // the shard whose tables it takes now
    int shard_index = 0;                          // its index in Sweep::shards
    bool sending_to_owners = false;               // a parallel round sends the shard's slice
    int sending_side = 0;                         // the outboxes of this round
    size_t slice_begin = 0, slice_end = SIZE_MAX; // the slots taken in this round
    uint64_t poll_countdown = POLL_EVERY;
    int batch_size = 0;
    size_t batch_slots[BATCH];
    const uint64_t* batch_counts[BATCH];
    uint64_t batch_keys_1[BATCH];    // the keys of one word
    u128 batch_keys_2[BATCH];        // or of two
    mp_limb_t total[MAX_LIMBS] = {}; // paths finished by this worker
    // Two sets, one box per shard: a round's states are sent into one while
    // those of the round before are taken from the other.
    Outbox outboxes[2][MAX_SHARDS] = {};
};

// ---- A count ---------------------------------------------------------------------

struct Sweep {
    CountOptions options;
    StopRequest* stop = nullptr;

    // The layout (layout.cpp): path squares in sweep order.
    bool sweep_path[SWEEP_SQUARES];
    // The sides of each square, in the sweep's own directions (bit 1 << dir),
    // that a wall of the rules shuts.
    uint8_t sweep_shut[SWEEP_SQUARES];
    int sweep_width = 0, sweep_height = 0;
    int sweep_start = 0;         // sweep index of the start square
    int sweep_last = 0;          // sweep index of the last path square
    bool sweep_hopeless = false; // no path: nothing to sweep
    // Where the far end may be. A path alternates between the two colours of a
    // chessboard, so with as many squares of each colour its ends differ in
    // colour, and with one square more of a colour both ends have it.
    bool sweep_may_end[SWEEP_SQUARES];

    // The sweep by rows (rows.cpp): rows ended since the last square taken,
    // and the left one of the square's positions (tables.h).
    int rows_behind = 0;
    int square_position = 0;

    // The sweep in a grown order (grown.cpp, order.cpp).
    bool grown = false;
    int16_t order[MAX_PATH_SQUARES];
    GrownStep steps[MAX_PATH_SQUARES];
    int step_count = 0;
    int slot_count_used = 0; // the slots the order needs at once
    int far_bit = 0;         // the mark that the far end has been placed
    PlanScratch scratch;

    // Keys, counts and memory (tables.cpp). What the workers share is read
    // only while they run, and changed between squares by the calling thread.
    int current_table = 0; // the states being swept; the other receives
    int key_words = 1;     // 1, or 2 for a frontier of more than 32 positions (slots)
    int limbs = 1;         // limbs of every count now
    int limbs_max = 1;     // limbs that hold the largest possible count
    int sum_bits = 0;      // a bound on the bits of the sum of the current counts
    int64_t counted_states = 0;
    std::atomic<size_t> bytes_held{0}; // every block the count's threads hold
    size_t bytes_allowed = 0;
    std::atomic<size_t> bytes_peak{0};
    std::atomic<bool> refused{false};  // the system had no more memory
    std::atomic<size_t> refused_at{0}; // bytes held then

    // The shards of the states: one until the sweep goes parallel.
    int shard_count = 1;
    Shard shards[MAX_SHARDS];

    // The workers (workers.cpp).
    int threads_wanted = 1;
    int worker_count = 1; // 1 until the sweep goes parallel
    int workers_used = 1;
    // The shards of a round taken so far, by the round's parity: a worker
    // takes the next one until none is left.
    std::atomic<int> shards_taken[2] = {};
    SweepWorker* workers[MAX_WORKERS] = {};
    std::thread threads[MAX_WORKERS - 1];
    std::atomic<unsigned> gate{0};    // 1 once the started workers may begin
    std::atomic<bool> failed{false};  // some worker ran past the bound, or stopped
    std::atomic<bool> stopped{false}; // some worker saw the stop request
    bool failed_seen = false;         // failed as every worker saw it at the last wait
    bool ending = false;              // the workers are to return
    void (*task_now)(SweepWorker&, void*) = nullptr; // what run_on_workers runs
    void* task_context = nullptr;
    std::atomic<int> arrived{0};
    std::atomic<unsigned> phase{0}; // one more at the end of every wait for all
    // A worker that has spun long enough sleeps here until gate or phase
    // moves; whoever moves them does so holding the lock.
    std::mutex sleep_lock;
    std::condition_variable woken;
    size_t states_before = 0; // at the square before

    SweepWorker caller; // worker 0: the calling thread
};

// ---- The layout (layout.cpp) --------------------------------------------------

// Lays the board's path squares out in sweep order: by rows or by columns,
// whichever crosses fewer edges at its widest, toward the start square.
// Returns the bound, in bits, of the number of paths: the start square's ways
// out times, for every floor square, its ways on (neighbours less the one it
// came from). The rules (null: none) shut sides and fix the far end.
double lay_out_sweep(Sweep& sweep, const Board& board, const CountRules* rules);

inline bool path_at(const Sweep& sweep, int i, int j) {
    return i < sweep.sweep_height && j < sweep.sweep_width &&
           sweep.sweep_path[i * sweep.sweep_width + j];
}

// Whether a path edge may join the square to its path square in that
// direction of the sweep's own: no wall stands between them.
inline bool side_open(const Sweep& sweep, int at, int dir) {
    return !(sweep.sweep_shut[at] >> dir & 1);
}

// The path square one step from a sweep index in a direction of the sweep's
// own rows and columns that no wall shuts off, or -1.
inline int neighbour(const Sweep& sweep, int at, int dir) {
    if (!side_open(sweep, at, dir)) return -1;
    int i = at / sweep.sweep_width + DIR_ROW[dir], j = at % sweep.sweep_width + DIR_COL[dir];
    if (i < 0 || j < 0 || !path_at(sweep, i, j)) return -1;
    return i * sweep.sweep_width + j;
}
