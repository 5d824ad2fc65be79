// Inside the counting engine: what its sweeps share. The layout of the path
// squares in sweep order, the state tables with their hashing and batching,
// and the widths of the counts. Only the engine's own files include this; the
// rest of the program sees count/count.h.
#pragma once

#include "platform/platform.h"
#include "puzzle/puzzle.h"

#include <gmp.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

static_assert(sizeof(mp_limb_t) == sizeof(uint64_t), "a count limb is one 64-bit word");

using u128 = unsigned __int128;

// The largest count: 38 x 31 floor squares, each with at most three ways on.
constexpr int MAX_LIMBS = 32;
static_assert(64 * MAX_LIMBS > 2 + (MAX_FLOOR + 1) * 1.585 + 2, "the largest count fits");

// States taken between two polls of the keyboard.
constexpr uint64_t POLL_EVERY = 4096;

// ---- The layout (layout.cpp) ---------------------------------------------------

// Path squares in sweep order: the sweep's row i, column j at i * sweep_width
// + j.
constexpr int SWEEP_SIDE = BOARD_WIDTH + 1;
constexpr int MAX_PATH_SQUARES = MAX_FLOOR + 1;
extern bool sweep_path[SWEEP_SIDE * SWEEP_SIDE];
extern int sweep_width, sweep_height;
extern int sweep_start;     // sweep index of the start square
extern int sweep_last;      // sweep index of the last path square
extern bool sweep_hopeless; // no path: nothing to sweep
// Where the far end may be. A path alternates between the two colours of a
// chessboard, so with as many squares of each colour its ends differ in colour,
// and with one square more of a colour both ends have it.
extern bool sweep_may_end[SWEEP_SIDE * SWEEP_SIDE];

// Lays the path squares out in sweep order: by rows or by columns, whichever
// crosses fewer edges at its widest, toward the start square. Returns the
// bound, in bits, of the number of paths: the start square's ways out times,
// for every floor square, its ways on (neighbours less the one it came from).
double lay_out_sweep(int start);

inline bool path_at(int i, int j) {
    return i < sweep_height && j < sweep_width && sweep_path[i * sweep_width + j];
}

// The path square one step from a sweep index in a direction of the sweep's
// own rows and columns, or -1.
inline int neighbour(int at, int dir) {
    int i = at / sweep_width + DIR_ROW[dir], j = at % sweep_width + DIR_COL[dir];
    if (i < 0 || j < 0 || !path_at(i, j)) return -1;
    return i * sweep_width + j;
}

// ---- State tables (tables.cpp) -------------------------------------------------

// Open addressing with linear probing. A slot is the key's words, then the
// count's limbs, least significant first; a free slot's first word is
// FREE_SLOT, which no state has (it would hold more than two tails).
constexpr uint64_t FREE_SLOT = ~0ULL;
constexpr size_t MIN_SLOTS = 16;

struct StateTable {
    uint64_t* words;
    size_t allocated_words;
    size_t slot_count; // at most allocated_words / stride()
    size_t size;       // states held
};

// Every thread of a sweep (its workers, workers.cpp) has its own tables, its
// own batch and its own total; until the sweep goes parallel the calling
// thread is the one worker. What the workers share is read only while they
// run, and changed between squares by the calling thread.
extern thread_local constinit StateTable tables[2];
extern int current_table; // the states being swept; the other receives
extern int key_words;     // 1, or 2 for a frontier of more than 32 positions (slots)
extern int limbs;         // limbs of every count now
extern int limbs_max;     // limbs that hold the largest possible count

// Bytes of every block the sweep's threads hold, within one bound for all.
extern std::atomic<size_t> bytes_held;
extern size_t bytes_allowed;
extern thread_local constinit mp_limb_t total[MAX_LIMBS]; // paths finished by this thread
extern int sum_bits; // a bound on the bits of the sum of the current counts
extern thread_local constinit uint64_t poll_countdown;
extern thread_local constinit bool polls_keys; // the calling thread: it asks for keys
extern int64_t counted_states;

inline size_t stride() {
    return static_cast<size_t>(key_words + limbs);
}

// Reallocates a block within the memory bound; false (block kept) past it.
bool resize_block(uint64_t*& block, size_t& words, size_t new_words);
// Frees a block and its bytes.
void free_block(uint64_t*& block, size_t& words);
// Makes the table an empty one of slot_count slots.
bool clear_table(StateTable& table, size_t slot_count);
// Frees this thread's tables.
void release_tables();
// The first table: one way to have taken nothing.
bool begin_sweep();
// Makes the counts of every worker's table wide enough for a square that
// sends each state on to at most 2^growth states; false past the memory bound.
bool keep_counts_exact(int growth);

template <int KW> using Key = std::conditional_t<KW == 1, uint64_t, u128>;

template <int KW> inline Key<KW> read_key(const uint64_t* entry) {
    if constexpr (KW == 1)
        return entry[0];
    else
        return static_cast<u128>(entry[1]) << 64 | entry[0];
}

template <int KW> inline void write_key(uint64_t* entry, Key<KW> key) {
    entry[0] = static_cast<uint64_t>(key);
    if constexpr (KW == 2) entry[1] = static_cast<uint64_t>(key >> 64);
}

// The states that one square sends on from one state differ only in the two
// positions at the square, so those are left out of the hash and only pick a
// slot a little further on: the few states land on one or two cache lines.
extern thread_local constinit int square_position; // the left one of the square's positions

constexpr auto make_pair_offsets() {
    struct {
        uint8_t of[16];
    } table{};
    // down | right << 2: none, one piece going on (three kinds each way), a new
    // piece through the square
    constexpr int USED[8] = {0, 1, 2, 3, 4, 8, 12, 9};
    for (int code = 0; code < 16; code++) table.of[code] = static_cast<uint8_t>(code & 7);
    for (int k = 0; k < 8; k++) table.of[USED[k]] = static_cast<uint8_t>(k);
    return table;
}
constexpr auto PAIR_OFFSETS = make_pair_offsets();

// A sweep in a grown order hashes the whole key (WHOLE): its states change
// anywhere.
template <int KW, bool WHOLE>
[[gnu::always_inline]] inline size_t first_slot(const StateTable& table, Key<KW> key) {
    int shift = 2 * square_position;
    unsigned pair = WHOLE ? 0 : static_cast<unsigned>(key >> shift) & 15;
    Key<KW> rest = WHOLE ? key : key & ~(static_cast<Key<KW>>(15) << shift);
    uint64_t mixed = static_cast<uint64_t>(rest);
    if constexpr (KW == 2) mixed ^= static_cast<uint64_t>(rest >> 64) * 0xC2B2AE3D27D4EB4FULL;
    mixed ^= mixed >> 29;
    size_t at = static_cast<size_t>(
                    static_cast<u128>(mixed * 0x9E3779B97F4A7C15ULL) * table.slot_count >> 64) +
                PAIR_OFFSETS.of[pair];
    return at < table.slot_count ? at : at - table.slot_count;
}

template <int LIMBS> inline void add_count(uint64_t* to, const uint64_t* from) {
    if constexpr (LIMBS == 1) {
        to[0] += from[0];
    } else if constexpr (LIMBS == 2) {
        u128 sum =
            (static_cast<u128>(to[1]) << 64 | to[0]) + (static_cast<u128>(from[1]) << 64 | from[0]);
        to[0] = static_cast<uint64_t>(sum), to[1] = static_cast<uint64_t>(sum >> 64);
    } else {
        mpn_add_n(to, to, from, limbs);
    }
}

// Copies a count: LIMBS limbs, or (0) as many as every count has now.
template <int LIMBS> inline void copy_count(uint64_t* to, const uint64_t* from) {
    if constexpr (LIMBS > 0)
        for (int k = 0; k < LIMBS; k++) to[k] = from[k];
    else
        std::memcpy(to, from, static_cast<size_t>(limbs) * 8);
}

// Adds count to the state key in the table, which has a free slot, probing
// from the slot at.
template <int KW, int LIMBS>
[[gnu::always_inline]] inline void put_state(StateTable& table, Key<KW> key, size_t at,
                                             const uint64_t* count) {
    size_t width = stride();
    for (;; at = at + 1 < table.slot_count ? at + 1 : 0) {
        uint64_t* entry = table.words + at * width;
        if (entry[0] == FREE_SLOT) {
            write_key<KW>(entry, key);
            copy_count<LIMBS>(entry + KW, count);
            table.size++;
            return;
        }
        if (read_key<KW>(entry) == key) {
            add_count<LIMBS>(entry + KW, count);
            return;
        }
    }
}

// Fills the receiving table at most this far before it grows.
inline bool crowded(const StateTable& table) {
    return table.size * 10 > table.slot_count * 7;
}

// More slots for the receiving table, its states put back.
template <int KW, bool WHOLE> inline bool grow_slots(StateTable& table) {
    StateTable old = table;
    table = {};
    if (!clear_table(table, old.slot_count * 3 / 2)) {
        free_block(table.words, table.allocated_words);
        table = old;
        return false;
    }
    size_t width = stride();
    for (size_t s = 0; s < old.slot_count; s++) {
        const uint64_t* entry = old.words + s * width;
        if (entry[0] == FREE_SLOT) continue;
        Key<KW> key = read_key<KW>(entry);
        put_state<KW, 0>(table, key, first_slot<KW, WHOLE>(table, key), entry + KW);
    }
    // put_state<KW, 0> copies the counts whole and never adds: keys are distinct.
    free_block(old.words, old.allocated_words);
    return true;
}

// The states a square sends on wait here a moment, their slots fetched ahead,
// so that the table's memory is not waited for one state at a time.
constexpr int BATCH = 32;
template <int KW> inline thread_local constinit Key<KW> batch_keys[BATCH];
inline thread_local constinit const uint64_t* batch_counts[BATCH];
inline thread_local constinit size_t batch_slots[BATCH];
inline thread_local constinit int batch_size;

template <int KW, int LIMBS, bool WHOLE> inline bool flush_batch() {
    StateTable& table = tables[current_table ^ 1];
    bool moved = false; // the slots found ahead are stale once the table grows
    for (int b = 0; b < batch_size; b++) {
        Key<KW> key = batch_keys<KW>[b];
        put_state<KW, LIMBS>(table, key, moved ? first_slot<KW, WHOLE>(table, key) : batch_slots[b],
                             batch_counts[b]);
        if (!crowded(table)) continue;
        if (!grow_slots<KW, WHOLE>(table)) return false;
        moved = true;
    }
    batch_size = 0;
    return true;
}

// ---- Workers (workers.cpp) -----------------------------------------------------

// Past a size the sweep runs on several threads. Every state belongs to one
// worker, by a hash of its key that no table uses for its slots. A square is
// taken in rounds of two phases: each worker sends the states of a slice of
// its own table on into one outbox per worker, the states' owners; then each
// worker puts the states of the outboxes addressed to it into its own
// receiving table. No table is written by two threads, and no lock is taken
// for a state.
constexpr int MAX_WORKERS = 64;
extern int worker_count; // 1 until the sweep goes parallel
extern thread_local constinit int worker_index;
extern thread_local constinit bool sending_to_owners; // the first phase of a round

// The states one worker sends to another in a round: keys and counts, in a
// block that grows within the memory bound.
struct Outbox {
    uint64_t* words;
    size_t allocated_words;
    size_t used_words;
};
// Two sets: a round's states are sent into one while those of the round
// before are taken from the other.
extern thread_local constinit Outbox outboxes[2][MAX_WORKERS];
extern thread_local constinit int sending_side;
extern Outbox (*worker_outboxes[MAX_WORKERS])[MAX_WORKERS]; // every worker's outboxes
extern StateTable* worker_tables[MAX_WORKERS];              // every worker's two tables

bool grow_outbox(Outbox& box);

template <int KW> inline int owner_of(Key<KW> key) {
    uint64_t mixed = static_cast<uint64_t>(key);
    if constexpr (KW == 2) mixed += static_cast<uint64_t>(key >> 64) * 0x9FB21C651E98DF25ULL;
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDULL;
    mixed ^= mixed >> 33;
    return static_cast<int>(static_cast<u128>(mixed) * static_cast<unsigned>(worker_count) >> 64);
}

// Puts a state in the batch for the receiving table; false past the bound.
template <int KW, int LIMBS, bool WHOLE>
[[gnu::always_inline]] inline bool batch_state(Key<KW> key, const uint64_t* count) {
    const StateTable& table = tables[current_table ^ 1];
    size_t at = first_slot<KW, WHOLE>(table, key);
    __builtin_prefetch(table.words + at * stride(), 1);
    batch_slots[batch_size] = at;
    batch_keys<KW>[batch_size] = key;
    batch_counts[batch_size] = count;
    return ++batch_size < BATCH || flush_batch<KW, LIMBS, WHOLE>();
}

// A state of this worker's own goes straight into its receiving table, any
// other into the outbox of its owner.
template <int KW, int LIMBS, bool WHOLE>
inline bool send_to_owner(Key<KW> key, const uint64_t* count) {
    int owner = owner_of<KW>(key);
    if (owner == worker_index) return batch_state<KW, LIMBS, WHOLE>(key, count);
    Outbox& box = outboxes[sending_side][owner];
    size_t width = stride();
    if (box.used_words + width > box.allocated_words && !grow_outbox(box)) return false;
    uint64_t* entry = box.words + box.used_words;
    write_key<KW>(entry, key);
    copy_count<LIMBS>(entry + KW, count);
    box.used_words += width;
    return true;
}

// Adds count to the state key of the receiving table, or in a parallel
// sweep's rounds sends it to its owner; false past the bound.
template <int KW, int LIMBS, bool WHOLE = false>
[[gnu::always_inline]] inline bool add_state(Key<KW> key, const uint64_t* count) {
    if (sending_to_owners) return send_to_owner<KW, LIMBS, WHOLE>(key, count);
    return batch_state<KW, LIMBS, WHOLE>(key, count);
}

// The slots of the current table that a worker takes in this round: all of
// them, in a sweep on one thread.
extern thread_local constinit size_t slice_begin, slice_end;

// Sends every state of the current table's slice on through take(key,
// count), polling the keyboard on the way; false past the memory bound.
template <int KW, int LIMBS, bool WHOLE, typename Take>
[[gnu::always_inline]] inline bool take_every_state(Take take) {
    const StateTable& from = tables[current_table];
    size_t width = stride(), end = slice_end < from.slot_count ? slice_end : from.slot_count;
    for (size_t s = slice_begin; s < end; s++) {
        const uint64_t* entry = from.words + s * width;
        if (entry[0] == FREE_SLOT) continue;
        if (--poll_countdown == 0) {
            poll_countdown = POLL_EVERY;
            if (polls_keys && key_pending()) exit_on_key();
        }
        if (!take(read_key<KW>(entry), entry + KW)) return false;
    }
    return flush_batch<KW, LIMBS, WHOLE>();
}

// This worker puts the states the others sent it on one side into its
// receiving table.
template <int KW, int LIMBS, bool WHOLE> bool take_outboxes(int side) {
    size_t width = stride();
    for (int from = 0; from < worker_count; from++) {
        const Outbox& box = worker_outboxes[from][side][worker_index];
        for (size_t at = 0; at < box.used_words; at += width)
            if (!add_state<KW, LIMBS, WHOLE>(read_key<KW>(box.words + at), box.words + at + KW))
                return false;
    }
    return flush_batch<KW, LIMBS, WHOLE>();
}

// States held now by every worker.
size_t states_held();

// Runs task(context) on every worker, the calling thread as worker 0, and
// returns when all are done; after each of its rounds a task waits for the
// others with between_rounds, which says whether some worker failed (every
// worker gets the same answer). failed_here tells the others that this one
// did.
void run_on_workers(void (*task)(void*), void* context);
bool between_rounds();
void failed_here();
bool some_worker_failed();

// Makes the calling thread worker 0 of a sweep that may use that many threads.
void prepare_workers(int wanted);
// Starts the workers when the sweep has grown enough for them, handing each
// the states it owns; false past the memory bound.
bool go_parallel(bool whole);
// Ends them: their totals added to the calling thread's, their blocks freed.
void stop_workers();

// Calls take.template operator()<KW, LIMBS>() with the key words and the count
// limbs of now as constants: 1 or 2 words, 1 or 2 limbs, or 0 for any number.
template <typename Take> inline bool with_widths(Take take) {
    int width = limbs > 2 ? 0 : limbs;
    switch (key_words * 4 + width) {
    case 5:
        return take.template operator()<1, 1>();
    case 6:
        return take.template operator()<1, 2>();
    case 4:
        return take.template operator()<1, 0>();
    case 9:
        return take.template operator()<2, 1>();
    case 10:
        return take.template operator()<2, 2>();
    default:
        return take.template operator()<2, 0>();
    }
}

// Slots for the states a square sends on: a little more than it takes in, at
// most seven in ten slots used.
inline size_t slots_for(size_t states) {
    size_t count = states / 7 * 12;
    return count > MIN_SLOTS ? count : MIN_SLOTS;
}

// Slots of its table that a worker takes in one round, about.
constexpr size_t ROUND_SLOTS = size_t{1} << 16;

// One square on every worker: each clears its receiving table, then round
// after round sends a slice of its states to their owners while it takes in
// those sent to it in the round before. The slices are equal parts of each
// worker's table, so that every worker has about as many states in each.
template <bool WHOLE, typename Sweep> struct ParallelSquare {
    Sweep& sweep;
    size_t rounds;
    size_t expected; // states a worker's receiving table is made for, as a share of its own

    void operator()() {
        const StateTable& from = tables[current_table];
        if (!clear_table(tables[current_table ^ 1], slots_for(from.size / 64 * expected)))
            failed_here();
        for (size_t round = 0; round <= rounds; round++) {
            // 1. Take in what the others sent in the round before.
            if (round > 0 && !some_worker_failed()) {
                int side = static_cast<int>(round - 1) & 1;
                bool taken = with_widths(
                    [&]<int KW, int LIMBS>() { return take_outboxes<KW, LIMBS, WHOLE>(side); });
                if (!taken) failed_here();
            }
            // 2. Send this round's slice to the states' owners.
            if (round < rounds && !some_worker_failed()) {
                sending_side = static_cast<int>(round & 1);
                for (Outbox& box : outboxes[sending_side]) box.used_words = 0;
                slice_begin = from.slot_count * round / rounds;
                slice_end = from.slot_count * (round + 1) / rounds;
                sending_to_owners = true;
                bool sent = with_widths(sweep);
                sending_to_owners = false;
                if (!sent) failed_here();
            }
            if (between_rounds()) break;
        }
        slice_begin = 0, slice_end = SIZE_MAX;
    }
};

// The rounds a parallel square takes: its largest table in slices.
size_t rounds_for_square();
// How much the states grew at the last square, in 64ths, at least 64: a
// worker's receiving table is made for as many more, so that it seldom grows
// in the middle of a round while the others wait.
size_t expected_growth();

// Takes one square into every state: the counts made wide enough for what it
// can add (2^growth states from one), the receiving table cleared, every
// state sent through sweep (called with the widths as constants), the tables
// swapped; on every worker once the sweep is parallel. False past the memory
// bound.
template <bool WHOLE, typename Sweep> inline bool take_square(int growth, Sweep sweep) {
    if (!keep_counts_exact(growth)) return false;
    sum_bits += growth;
    if (!go_parallel(WHOLE)) return false;
    counted_states += static_cast<int64_t>(states_held());
    if (worker_count == 1) {
        if (!clear_table(tables[current_table ^ 1], slots_for(tables[current_table].size)))
            return false;
        if (!with_widths(sweep)) return false;
    } else {
        ParallelSquare<WHOLE, Sweep> square{sweep, rounds_for_square(), expected_growth()};
        run_on_workers(
            [](void* context) { (*static_cast<ParallelSquare<WHOLE, Sweep>*>(context))(); },
            &square);
        if (some_worker_failed()) return false;
    }
    current_table ^= 1;
    return true;
}

// ---- The sweeps ---------------------------------------------------------------

// By rows (rows.cpp): false when it ran past the memory bound.
bool sweep_rows();

// The squares of an order grown along the picture, when that order is cheaper
// to sweep than the rows, into order; returns their number, or 0 for the rows
// (order.cpp).
int plan_grown_order(int16_t* order);

// Lays out the steps of a sweep in that order; false when it needs more slots
// than a key holds. Then the key words it needs, and the sweep (grown.cpp).
bool lay_out_steps(const int16_t* order, int count);
int grown_key_words();
bool sweep_grown();
