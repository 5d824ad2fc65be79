// Inside the counting engine: the square driver, which takes one square into
// every state on one worker or on all of them with the key and count widths
// of now as constants, and the sweeps built on it (rows.cpp, order.cpp,
// grown.cpp).
#pragma once

#include "count/workers.h"

// Calls take.template operator()<KW, LIMBS>(args...) with the key words and
// the count limbs of now as constants: 1 or 2 words, 1 or 2 limbs, or 0 for
// any number.
template <typename Take, typename... Args>
inline bool with_widths(const Sweep& sweep, Take& take, Args&... args) {
    int width = sweep.limbs > 2 ? 0 : sweep.limbs;
    switch (sweep.key_words * 4 + width) {
    case 5:
        return take.template operator()<1, 1>(args...);
    case 6:
        return take.template operator()<1, 2>(args...);
    case 4:
        return take.template operator()<1, 0>(args...);
    case 9:
        return take.template operator()<2, 1>(args...);
    case 10:
        return take.template operator()<2, 2>(args...);
    default:
        return take.template operator()<2, 0>(args...);
    }
}

// Slots for the states a square sends on: a little more than it takes in, at
// most seven in ten slots used.
inline size_t slots_for(size_t states) {
    size_t count = states / 7 * 12;
    return count > MIN_SLOTS ? count : MIN_SLOTS;
}

// Slots of its table that a shard sends on in one round, about.
constexpr size_t ROUND_SLOTS = size_t{1} << 15;

// One square on every worker, in rounds: in each, every worker takes the
// next shard no other has taken, puts what was sent to it in the round
// before into its receiving table, and sends the shard's slice of this round
// to the states' owners; until every shard of the round is taken. The slices
// are equal parts of each shard's table, so that every shard has about as
// many states in each.
template <bool WHOLE, typename Take> struct ParallelSquare {
    Take& take;
    size_t rounds;
    size_t expected; // states a shard's receiving table is made for, as a share of its own

    // One shard's part of a round; false past the bound or on a stop.
    bool take_shard(SweepWorker& worker, size_t round) const {
        Sweep& sweep = *worker.sweep;
        const StateTable& from = worker.shard->tables[sweep.current_table];
        StateTable& to = worker.shard->tables[sweep.current_table ^ 1];
        auto take_in = [&]<int KW, int LIMBS>(int side) {
            return take_outboxes<KW, LIMBS, WHOLE>(worker, side);
        };
        // 1. The first round makes the receiving table; the others take in
        //    what was sent to the shard in the round before.
        if (round == 0 && !clear_table(sweep, to, slots_for(from.size / 64 * expected)))
            return false;
        int side = static_cast<int>(round - 1) & 1;
        if (round > 0 && !with_widths(sweep, take_in, side)) return false;
        if (round == rounds) return true;
        // 2. The shard's slice of this round goes to the states' owners.
        worker.slice_begin = from.slot_count * round / rounds;
        worker.slice_end = from.slot_count * (round + 1) / rounds;
        worker.sending_to_owners = true;
        bool sent = with_widths(sweep, take, worker);
        worker.sending_to_owners = false;
        return sent;
    }

    void operator()(SweepWorker& worker) const {
        Sweep& sweep = *worker.sweep;
        for (size_t round = 0; round <= rounds; round++) {
            // 1. This round's outboxes start empty (the others read them in
            //    the round before), and the next round's shards untaken.
            int parity = static_cast<int>(round & 1);
            worker.sending_side = parity;
            for (int s = 0; s < sweep.shard_count; s++) worker.outboxes[parity][s].used_words = 0;
            if (worker.worker_index == 0) sweep.shards_taken[parity ^ 1] = 0;
            // 2. Shards, one at a time, until none is left.
            for (int s; (s = next_shard(sweep, parity)) >= 0;) {
                hold_shard(worker, s);
                if (!some_worker_failed(sweep) && !take_shard(worker, round)) failed_here(sweep);
            }
            if (between_rounds(sweep)) break;
        }
        worker.slice_begin = 0, worker.slice_end = SIZE_MAX;
    }
};

// The rounds a parallel square takes: its largest shard's table in slices.
size_t rounds_for_square(const Sweep& sweep);
// How much the states grew at the last square, in 64ths, at least 64: a
// shard's receiving table is made for as many more, so that it seldom grows
// in the middle of a round.
size_t expected_growth(Sweep& sweep);

// Takes one square into every state: the counts made wide enough for what it
// can add (2^growth states from one), the receiving table cleared, every
// state sent through take (called with the widths as constants and the
// worker), the tables swapped; on every worker once the sweep is parallel.
// False past the memory bound or on a stop.
template <bool WHOLE, typename Take> inline bool take_square(Sweep& sweep, int growth, Take take) {
    if (!keep_counts_exact(sweep, growth)) return false;
    sweep.sum_bits += growth;
    if (!go_parallel(sweep, WHOLE)) return false;
    sweep.counted_states += static_cast<int64_t>(states_held(sweep));
    if (sweep.worker_count == 1) {
        SweepWorker& worker = sweep.caller;
        StateTable& to = worker.shard->tables[sweep.current_table ^ 1];
        if (!clear_table(sweep, to, slots_for(worker.shard->tables[sweep.current_table].size)))
            return false;
        if (!with_widths(sweep, take, worker)) return false;
    } else {
        using Square = ParallelSquare<WHOLE, Take>;
        Square square{take, rounds_for_square(sweep), expected_growth(sweep)};
        sweep.shards_taken[0] = 0;
        run_on_workers(
            sweep,
            [](SweepWorker& worker, void* context) { (*static_cast<Square*>(context))(worker); },
            &square);
        if (some_worker_failed(sweep)) return false;
    }
    sweep.current_table ^= 1;
    return true;
}

// ---- The sweeps ---------------------------------------------------------------

// By rows (rows.cpp): false when it ran past the memory bound or stopped.
bool sweep_rows(Sweep& sweep);

// The squares of an order grown along the picture, when that order is cheaper
// to sweep than the rows (or the options ask for it), into sweep.order;
// returns their number, or 0 for the rows (order.cpp).
int plan_grown_order(Sweep& sweep);

// Lays out the steps of a sweep in sweep.order; false when it needs more
// slots than a key holds. Then the key words it needs, and the sweep
// (grown.cpp).
bool lay_out_steps(Sweep& sweep, int count);
int grown_key_words(const Sweep& sweep);
bool sweep_grown(Sweep& sweep);
