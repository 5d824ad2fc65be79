// The workers of a parallel sweep. A sweep begins on the calling thread;
// once a square's table holds enough states that threads pay for their
// start and their rounds, it starts the others, and the threads part the
// states of that table among the shards (by owner_of), a shard at a time.
// From then on each square runs on all of them in rounds (ParallelSquare),
// at the end of each of which they wait for each other: the only place they
// do.
// Every worker looks at the stop request every few thousand states, the
// calling thread asking its poll; one that sees it fails its round, and the
// others leave theirs at the wait.
#include "count/square.h"

#include <algorithm>

// After a round every worker reads failed_seen, set once all arrived and
// before any goes on, so that all of them leave their rounds together. The
// workers wait for each other often and for moments only: a waiting worker
// spins a little before it sleeps. The sleep is a condition variable whose
// lock the waker holds while it moves the word, so that a sleeper between
// its last look and its sleep cannot miss the wake-up.
constexpr int SPINS_BEFORE_SLEEP = 1 << 10;

static void move_and_wake(Sweep& sweep, std::atomic<unsigned>& word, unsigned value) {
    {
        std::lock_guard<std::mutex> hold(sweep.sleep_lock);
        word.store(value, std::memory_order_release);
    }
    sweep.woken.notify_all();
}

static void sleep_while(Sweep& sweep, const std::atomic<unsigned>& word, unsigned value) {
    std::unique_lock<std::mutex> hold(sweep.sleep_lock);
    sweep.woken.wait(hold, [&] { return word.load(std::memory_order_acquire) != value; });
}

static void wait_for_all(Sweep& sweep) {
    unsigned now = sweep.phase.load(std::memory_order_relaxed);
    if (sweep.arrived.fetch_add(1, std::memory_order_acq_rel) == sweep.worker_count - 1) {
        sweep.arrived.store(0, std::memory_order_relaxed);
        sweep.failed_seen = sweep.failed.load(std::memory_order_relaxed);
        move_and_wake(sweep, sweep.phase, now + 1);
        return;
    }
    for (int spin = 0; spin < SPINS_BEFORE_SLEEP; spin++) {
        if (sweep.phase.load(std::memory_order_acquire) != now) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    sleep_while(sweep, sweep.phase, now);
}

static void free_outboxes(SweepWorker& worker) {
    for (auto& side : worker.outboxes)
        for (Outbox& box : side)
            free_block(*worker.sweep, box.words, box.allocated_words), box = {};
}

static void take_part(Sweep& sweep, SweepWorker& worker, int index) {
    worker.sweep = &sweep;
    worker.worker_index = index;
    worker.poll_countdown = POLL_EVERY;
    sweep.workers[index] = &worker;
    if (index == 0) hold_shard(worker, 0);
}

// A worker's thread: its worker on its own stack, a task between two waits
// for all, until the sweep ends. It begins once the calling thread knows how
// many threads started.
static void work(Sweep* sweep, int index) {
    SweepWorker worker;
    take_part(*sweep, worker, index);
    sleep_while(*sweep, sweep->gate, 0);
    for (;;) {
        wait_for_all(*sweep);
        if (sweep->ending) break;
        sweep->task_now(worker, sweep->task_context);
        wait_for_all(*sweep);
    }
    free_outboxes(worker);
}

void run_on_workers(Sweep& sweep, void (*task)(SweepWorker&, void*), void* context) {
    sweep.task_now = task, sweep.task_context = context;
    wait_for_all(sweep);
    task(sweep.caller, context);
    wait_for_all(sweep);
}

bool between_rounds(Sweep& sweep) {
    wait_for_all(sweep);
    return sweep.failed_seen;
}

void failed_here(Sweep& sweep) {
    sweep.failed.store(true, std::memory_order_relaxed);
}

bool some_worker_failed(const Sweep& sweep) {
    return sweep.failed.load(std::memory_order_relaxed);
}

bool stop_seen(SweepWorker& worker) {
    Sweep& sweep = *worker.sweep;
    if (!sweep.stop) return false;
    // Only the calling thread may ask the poll (the program's keyboard).
    bool due = worker.worker_index == 0 ? stop_due(sweep.stop)
                                        : sweep.stop->requested.load(std::memory_order_relaxed);
    if (due) sweep.stopped.store(true, std::memory_order_relaxed);
    return due;
}

bool grow_outbox(SweepWorker& worker, Outbox& box) {
    Sweep& sweep = *worker.sweep;
    size_t words = box.allocated_words ? box.allocated_words * 2 : stride(sweep) * FIRST_OUTBOX;
    return resize_block(sweep, box.words, box.allocated_words, words);
}

size_t states_held(const Sweep& sweep) {
    size_t states = 0;
    for (int s = 0; s < sweep.shard_count; s++)
        states += sweep.shards[s].tables[sweep.current_table].size;
    return states;
}

size_t expected_growth(Sweep& sweep) {
    size_t now = states_held(sweep), before = sweep.states_before;
    sweep.states_before = now;
    if (before == 0 || now <= before) return 64;
    size_t growth = now / (before / 64 + 1);
    return growth < 128 ? growth : 128;
}

size_t rounds_for_square(const Sweep& sweep) {
    size_t largest = 0;
    for (int s = 0; s < sweep.shard_count; s++) {
        size_t slots = sweep.shards[s].tables[sweep.current_table].slot_count;
        largest = slots > largest ? slots : largest;
    }
    return (largest + ROUND_SLOTS - 1) / ROUND_SLOTS;
}

// Puts the states of the calling thread's table that the shard in hand owns
// into the shard's receiving table.
template <bool WHOLE> static bool take_shard_of(SweepWorker& worker, const StateTable& source) {
    Sweep& sweep = *worker.sweep;
    StateTable& to = worker.shard->tables[sweep.current_table ^ 1];
    if (!clear_table(sweep, to, slots_for(source.size / static_cast<size_t>(sweep.shard_count))))
        return false;
    auto take = [&]<int KW, int LIMBS>() {
        size_t width = stride(sweep);
        for (size_t s = 0; s < source.slot_count; s++) {
            const uint64_t* entry = source.words + s * width;
            if (entry[0] == FREE_SLOT) continue;
            Key<KW> key = read_key<KW>(entry);
            if (owner_of<KW, true>(key, 0, sweep.shard_count) == worker.shard_index &&
                !add_state<KW, LIMBS, WHOLE>(worker, key, entry + KW))
                return false;
        }
        return flush_batch<KW, LIMBS, WHOLE>(worker);
    };
    return with_widths(sweep, take);
}

// Each worker takes shards until none is left.
template <bool WHOLE> static void take_own_states(SweepWorker& worker, void* from) {
    Sweep& sweep = *worker.sweep;
    for (int s; (s = next_shard(sweep, 0)) >= 0;) {
        hold_shard(worker, s);
        if (!some_worker_failed(sweep) &&
            !take_shard_of<WHOLE>(worker, *static_cast<const StateTable*>(from)))
            failed_here(sweep);
    }
}

// Starts the threads of workers 1, 2, ... up to the threads wanted, as many as
// the system (or the options' test knob) gives; returns the workers, the
// calling thread's among them.
static int start_workers(Sweep& sweep) {
    std::span<std::thread> threads(sweep.threads, static_cast<size_t>(sweep.threads_wanted - 1));
    return 1 + start_threads(
                   threads, [&sweep](int i) { work(&sweep, i + 1); },
                   sweep.options.tuning.startable_threads - 1);
}

bool go_parallel(Sweep& sweep, bool whole) {
    SweepWorker& caller = sweep.caller;
    if (sweep.worker_count > 1 || sweep.threads_wanted < 2 ||
        caller.shard->tables[sweep.current_table].size < sweep.options.tuning.parallel_from)
        return true;
    // 1. Start the threads, as many as the system gives; none: on alone.
    int started = start_workers(sweep);
    sweep.threads_wanted = started;
    if (started == 1) return true;
    // 2. Let them begin, now that their number is known.
    sweep.worker_count = sweep.workers_used = started;
    sweep.states_before = 0;
    sweep.failed = false, sweep.failed_seen = false, sweep.ending = false;
    sweep.arrived = 0;
    move_and_wake(sweep, sweep.gate, 1);
    // 3. The calling thread's states go to their shards, shard 0 among them.
    int each = std::clamp(sweep.options.tuning.shards_per_thread, 1, MAX_SHARDS_PER_THREAD);
    sweep.shard_count = started * each;
    StateTable mine = sweep.shards[0].tables[sweep.current_table];
    sweep.shards[0].tables[sweep.current_table] = {};
    sweep.shards_taken[0] = 0;
    run_on_workers(sweep, whole ? take_own_states<true> : take_own_states<false>, &mine);
    free_block(sweep, mine.words, mine.allocated_words);
    sweep.current_table ^= 1;
    return !some_worker_failed(sweep);
}

void prepare_workers(Sweep& sweep, int wanted) {
    sweep.threads_wanted = wanted < MAX_WORKERS ? wanted : MAX_WORKERS;
    sweep.worker_count = sweep.workers_used = 1;
    sweep.gate = 0;
    sweep.failed = false, sweep.stopped = false;
    take_part(sweep, sweep.caller, 0);
}

void stop_workers(Sweep& sweep) {
    SweepWorker& caller = sweep.caller;
    if (sweep.worker_count > 1) {
        for (int w = 1; w < sweep.worker_count; w++)
            mpn_add_n(caller.total, caller.total, sweep.workers[w]->total, sweep.limbs_max);
        sweep.ending = true;
        wait_for_all(sweep);
        for (int index = 1; index < sweep.worker_count; index++) sweep.threads[index - 1].join();
        sweep.worker_count = 1;
    }
    free_outboxes(caller);
    take_part(sweep, caller, 0);
}
