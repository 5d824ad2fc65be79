// Inside the counting engine: the workers of a parallel sweep (workers.cpp).
// Past a size the sweep runs on several threads. Every state belongs to one
// worker, by a hash of its key that no table uses for its slots. A square is
// taken in rounds of two phases: each worker sends the states of a slice of
// its own table on into one outbox per worker, the states' owners; then each
// worker puts the states of the outboxes addressed to it into its own
// receiving table. No table is written by two threads, and no lock is taken
// for a state.
#pragma once

#include "count/tables.h"

bool grow_outbox(SweepWorker& worker, Outbox& box);

template <int KW> inline int owner_of(Key<KW> key, int worker_count) {
    uint64_t mixed = static_cast<uint64_t>(key);
    if constexpr (KW == 2) mixed += static_cast<uint64_t>(key >> 64) * 0x9FB21C651E98DF25ULL;
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDULL;
    mixed ^= mixed >> 33;
    return static_cast<int>(static_cast<u128>(mixed) * static_cast<unsigned>(worker_count) >> 64);
}

// A state of this worker's own goes straight into its receiving table, any
// other into the outbox of its owner.
template <int KW, int LIMBS, bool WHOLE>
inline bool send_to_owner(SweepWorker& worker, Key<KW> key, const uint64_t* count) {
    const Sweep& sweep = *worker.sweep;
    int owner = owner_of<KW>(key, sweep.worker_count);
    if (owner == worker.worker_index) return batch_state<KW, LIMBS, WHOLE>(worker, key, count);
    Outbox& box = worker.outboxes[worker.sending_side][owner];
    size_t width = stride(sweep);
    if (box.used_words + width > box.allocated_words && !grow_outbox(worker, box)) return false;
    uint64_t* entry = box.words + box.used_words;
    write_key<KW>(entry, key);
    copy_count<LIMBS>(entry + KW, count, sweep.limbs);
    box.used_words += width;
    return true;
}

// Adds count to the state key of the receiving table, or in a parallel
// sweep's rounds sends it to its owner; false past the bound.
template <int KW, int LIMBS, bool WHOLE = false>
[[gnu::always_inline]] inline bool add_state(SweepWorker& worker, Key<KW> key,
                                             const uint64_t* count) {
    if (worker.sending_to_owners) return send_to_owner<KW, LIMBS, WHOLE>(worker, key, count);
    return batch_state<KW, LIMBS, WHOLE>(worker, key, count);
}

// True when the count is to stop: the calling thread asks the stop request
// (its poll among it), the others read its flag. Notes it in sweep.stopped.
bool stop_seen(SweepWorker& worker);

// Sends every state of the current table's slice on through take(key,
// count), looking at the stop request on the way; false past the memory
// bound or on a stop.
template <int KW, int LIMBS, bool WHOLE, typename Take>
[[gnu::always_inline]] inline bool take_every_state(SweepWorker& worker, Take take) {
    const Sweep& sweep = *worker.sweep;
    const StateTable& from = worker.tables[sweep.current_table];
    size_t width = stride(sweep);
    size_t end = worker.slice_end < from.slot_count ? worker.slice_end : from.slot_count;
    for (size_t s = worker.slice_begin; s < end; s++) {
        const uint64_t* entry = from.words + s * width;
        if (entry[0] == FREE_SLOT) continue;
        if (--worker.poll_countdown == 0) {
            worker.poll_countdown = POLL_EVERY;
            if (stop_seen(worker)) return false;
        }
        if (!take(read_key<KW>(entry), entry + KW)) return false;
    }
    return flush_batch<KW, LIMBS, WHOLE>(worker);
}

// This worker puts the states the others sent it on one side into its
// receiving table.
template <int KW, int LIMBS, bool WHOLE> bool take_outboxes(SweepWorker& worker, int side) {
    const Sweep& sweep = *worker.sweep;
    size_t width = stride(sweep);
    for (int from = 0; from < sweep.worker_count; from++) {
        const Outbox& box = sweep.workers[from]->outboxes[side][worker.worker_index];
        for (size_t at = 0; at < box.used_words; at += width)
            if (!add_state<KW, LIMBS, WHOLE>(worker, read_key<KW>(box.words + at),
                                             box.words + at + KW))
                return false;
    }
    return flush_batch<KW, LIMBS, WHOLE>(worker);
}

// States held now by every worker.
size_t states_held(const Sweep& sweep);

// Runs task(worker, context) on every worker, the calling thread as worker 0,
// and returns when all are done; after each of its rounds a task waits for
// the others with between_rounds, which says whether some worker failed
// (every worker gets the same answer). failed_here tells the others that this
// one did.
void run_on_workers(Sweep& sweep, void (*task)(SweepWorker&, void*), void* context);
bool between_rounds(Sweep& sweep);
void failed_here(Sweep& sweep);
bool some_worker_failed(const Sweep& sweep);

// Makes the calling thread worker 0 of a sweep that may use that many threads.
void prepare_workers(Sweep& sweep, int wanted);
// Starts the workers when the sweep has grown enough for them, handing each
// the states it owns; false past the memory bound. Threads the system does
// not start are done without: the sweep goes on with those it got.
bool go_parallel(Sweep& sweep, bool whole);
// Ends them: their totals added to the calling thread's, their blocks freed,
// their threads joined.
void stop_workers(Sweep& sweep);
