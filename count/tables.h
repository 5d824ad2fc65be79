// Inside the counting engine: the state tables of a worker, their hashing and
// batching, the blocks they live in within the count's memory bound, and the
// widths of the counts they hold (tables.cpp).
#pragma once

#include "count/context.h"

#include <cstring>
#include <type_traits>

// A slot is the key's words, then the count's limbs, least significant first;
// a free slot's first word is FREE_SLOT, which no state has (it would hold
// more than two tails).
constexpr uint64_t FREE_SLOT = ~0ULL;
constexpr size_t MIN_SLOTS = 16;

inline size_t stride(const Sweep& sweep) {
    return static_cast<size_t>(sweep.key_words + sweep.limbs);
}

// Reallocates a block within the memory bound; false (block kept) past it, or
// when the system has no more (noted in sweep.refused).
bool resize_block(Sweep& sweep, uint64_t*& block, size_t& words, size_t new_words);
// Frees a block and its bytes.
void free_block(Sweep& sweep, uint64_t*& block, size_t& words);
// Makes the table an empty one of slot_count slots.
bool clear_table(Sweep& sweep, StateTable& table, size_t slot_count);
// Frees the tables of every shard; one shard is left.
void release_tables(Sweep& sweep);
// The first table: one way to have taken nothing.
bool begin_sweep(SweepWorker& worker);
// Makes the counts of every shard's table wide enough for a square that
// sends each state on to at most 2^growth states; false past the memory bound.
bool keep_counts_exact(Sweep& sweep, int growth);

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
// positions at the square (the sweep's square_position and the one after),
// so those are left out of the hash and only pick a slot a little further on:
// the few states land on one or two cache lines.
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
[[gnu::always_inline]] inline size_t first_slot(const StateTable& table, Key<KW> key,
                                                int square_position) {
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

// Adds a count of LIMBS limbs, or (0) of limbs limbs.
template <int LIMBS> inline void add_count(uint64_t* to, const uint64_t* from, int limbs) {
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

// Copies a count: LIMBS limbs, or (0) limbs limbs.
template <int LIMBS> inline void copy_count(uint64_t* to, const uint64_t* from, int limbs) {
    if constexpr (LIMBS > 0)
        for (int k = 0; k < LIMBS; k++) to[k] = from[k];
    else
        std::memcpy(to, from, static_cast<size_t>(limbs) * 8);
}

// Adds count to the state key in the table, which has a free slot, probing
// from the slot at.
template <int KW, int LIMBS>
[[gnu::always_inline]] inline void put_state(const Sweep& sweep, StateTable& table, Key<KW> key,
                                             size_t at, const uint64_t* count) {
    size_t width = stride(sweep);
    for (;; at = at + 1 < table.slot_count ? at + 1 : 0) {
        uint64_t* entry = table.words + at * width;
        if (entry[0] == FREE_SLOT) {
            write_key<KW>(entry, key);
            copy_count<LIMBS>(entry + KW, count, sweep.limbs);
            table.size++;
            return;
        }
        if (read_key<KW>(entry) == key) {
            add_count<LIMBS>(entry + KW, count, sweep.limbs);
            return;
        }
    }
}

// Fills the receiving table at most this far before it grows.
inline bool crowded(const StateTable& table) {
    return table.size * 10 > table.slot_count * 7;
}

// More slots for the worker's receiving table, its states put back.
template <int KW, bool WHOLE> inline bool grow_slots(SweepWorker& worker, StateTable& table) {
    Sweep& sweep = *worker.sweep;
    StateTable old = table;
    table = {};
    if (!clear_table(sweep, table, old.slot_count * 3 / 2)) {
        free_block(sweep, table.words, table.allocated_words);
        table = old;
        return false;
    }
    size_t width = stride(sweep);
    for (size_t s = 0; s < old.slot_count; s++) {
        const uint64_t* entry = old.words + s * width;
        if (entry[0] == FREE_SLOT) continue;
        Key<KW> key = read_key<KW>(entry);
        size_t at = first_slot<KW, WHOLE>(table, key, sweep.square_position);
        put_state<KW, 0>(sweep, table, key, at, entry + KW);
    }
    // put_state<KW, 0> copies the counts whole and never adds: keys are distinct.
    free_block(sweep, old.words, old.allocated_words);
    return true;
}

template <int KW> inline Key<KW>* batch_keys(SweepWorker& worker) {
    if constexpr (KW == 1)
        return worker.batch_keys_1;
    else
        return worker.batch_keys_2;
}

// Puts the batch's states into the worker's receiving table; false past the
// bound.
template <int KW, int LIMBS, bool WHOLE> inline bool flush_batch(SweepWorker& worker) {
    const Sweep& sweep = *worker.sweep;
    StateTable& table = worker.shard->tables[sweep.current_table ^ 1];
    Key<KW>* keys = batch_keys<KW>(worker);
    bool moved = false; // the slots found ahead are stale once the table grows
    for (int b = 0; b < worker.batch_size; b++) {
        Key<KW> key = keys[b];
        size_t at = moved ? first_slot<KW, WHOLE>(table, key, sweep.square_position)
                          : worker.batch_slots[b];
        put_state<KW, LIMBS>(sweep, table, key, at, worker.batch_counts[b]);
        if (!crowded(table)) continue;
        if (!grow_slots<KW, WHOLE>(worker, table)) return false;
        moved = true;
    }
    worker.batch_size = 0;
    return true;
}

// Puts a state in the batch for the receiving table; false past the bound.
template <int KW, int LIMBS, bool WHOLE>
[[gnu::always_inline]] inline bool batch_state(SweepWorker& worker, Key<KW> key,
                                               const uint64_t* count) {
    const Sweep& sweep = *worker.sweep;
    const StateTable& table = worker.shard->tables[sweep.current_table ^ 1];
    size_t at = first_slot<KW, WHOLE>(table, key, sweep.square_position);
    __builtin_prefetch(table.words + at * stride(sweep), 1);
    worker.batch_slots[worker.batch_size] = at;
    batch_keys<KW>(worker)[worker.batch_size] = key;
    worker.batch_counts[worker.batch_size] = count;
    return ++worker.batch_size < BATCH || flush_batch<KW, LIMBS, WHOLE>(worker);
}
