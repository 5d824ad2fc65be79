// Inside the counting engine: the workers of a parallel sweep (workers.cpp).
// Past a size the sweep runs on several threads, its states parted into
// several shards a thread, each state's shard (its owner) by a hash of its
// key that no table uses for its slots. A square is taken in rounds; in each
// a worker takes the next shard nobody has taken yet, puts the states sent to
// that shard in the round before into its receiving table, and sends a slice
// of its own states on: those the shard owns straight into its receiving
// table, the rest into the worker's outbox for their shard. The shards are
// small, so that a thread the system holds up keeps one of them at most, and
// the others take the rest. A table is written by the one thread that holds
// its shard, and no lock is taken for a state.
#pragma once

#include "count/tables.h"

// States an outbox holds at first: one worker's states for one shard in one
// round are few, and an outbox doubles when they are more.
constexpr size_t FIRST_OUTBOX = 512;

bool grow_outbox(SweepWorker& worker, Outbox& box);

// A state's owner, by a hash of its key. The states that one state sends on
// through a square of a sweep by lines differ only at the square (tables.h),
// so the owner leaves out the positions of a block of OWNER_BLOCK squares
// along the line: while the sweep is in the block, a state's successors stay
// with its owner, and only a piece that ends or joins sends one elsewhere.
// A sweep in a grown order (WHOLE) changes its states anywhere, and hashes
// the whole key. Any partition would do for the count: every state is sent
// again at every square.
constexpr int OWNER_BLOCK = 4;

template <int KW, bool WHOLE>
inline int owner_of(Key<KW> key, int square_position, int owner_count) {
    if constexpr (!WHOLE) {
        int first = square_position - square_position % OWNER_BLOCK;
        Key<KW> block = (static_cast<Key<KW>>(1) << 2 * (OWNER_BLOCK + 1)) - 1;
        key &= ~(block << 2 * first);
    }
    uint64_t mixed = static_cast<uint64_t>(key);
    if constexpr (KW == 2) mixed += static_cast<uint64_t>(key >> 64) * 0x9FB21C651E98DF25ULL;
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDULL;
    mixed ^= mixed >> 33;
    return static_cast<int>(static_cast<u128>(mixed) * static_cast<unsigned>(owner_count) >> 64);
}

// A state of the shard in hand goes straight into its receiving table, any
// other into the worker's outbox for its shard.
template <int KW, int LIMBS, bool WHOLE>
inline bool send_to_owner(SweepWorker& worker, Key<KW> key, const uint64_t* count) {
    const Sweep& sweep = *worker.sweep;
    int owner = owner_of<KW, WHOLE>(key, sweep.square_position, sweep.shard_count);
    if (owner == worker.shard_index) return batch_state<KW, LIMBS, WHOLE>(worker, key, count);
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

// Sends every state of the slice of the shard's current table on through take(key,
// count), looking at the stop request on the way; false past the memory
// bound or on a stop.
template <int KW, int LIMBS, bool WHOLE, typename Take>
[[gnu::always_inline]] inline bool take_every_state(SweepWorker& worker, Take take) {
    const Sweep& sweep = *worker.sweep;
    const StateTable& from = worker.shard->tables[sweep.current_table];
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

// This worker puts the states every worker sent to the shard in hand on one
// side into the shard's receiving table.
template <int KW, int LIMBS, bool WHOLE> bool take_outboxes(SweepWorker& worker, int side) {
    const Sweep& sweep = *worker.sweep;
    size_t width = stride(sweep);
    for (int from = 0; from < sweep.worker_count; from++) {
        const Outbox& box = sweep.workers[from]->outboxes[side][worker.shard_index];
        for (size_t at = 0; at < box.used_words; at += width)
            if (!add_state<KW, LIMBS, WHOLE>(worker, read_key<KW>(box.words + at),
                                             box.words + at + KW))
                return false;
    }
    return flush_batch<KW, LIMBS, WHOLE>(worker);
}

// States held now by every shard.
size_t states_held(const Sweep& sweep);

// The worker holds shard s now.
inline void hold_shard(SweepWorker& worker, int s) {
    worker.shard = &worker.sweep->shards[s];
    worker.shard_index = s;
}

// The next shard of a round's parity that no worker has taken, or -1.
inline int next_shard(Sweep& sweep, int parity) {
    int s = sweep.shards_taken[parity].fetch_add(1, std::memory_order_relaxed);
    return s < sweep.shard_count ? s : -1;
}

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
