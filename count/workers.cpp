// The workers of a parallel sweep. A sweep begins on the calling thread;
// once a square's table holds enough states that threads pay for their
// start and their rounds, it starts the others, and every thread takes the
// states of that table it owns (by owner_of) into a table of its own. From
// then on each square runs on all of them in rounds (ParallelSquare), at the
// end of each of which they wait for each other: the only place they do. The
// calling thread alone polls the keyboard; a key ends the program from
// there, the others waiting or taking their last states.
#include "count/knobs.h"
#include "count/sweep.h"

#include <thread>

int worker_count = 1;
thread_local constinit int worker_index;
thread_local constinit bool sending_to_owners;
thread_local constinit Outbox outboxes[2][MAX_WORKERS]{};
thread_local constinit int sending_side;
Outbox (*worker_outboxes[MAX_WORKERS])[MAX_WORKERS];
StateTable* worker_tables[MAX_WORKERS];
thread_local constinit size_t slice_begin, slice_end = SIZE_MAX;

static int threads_wanted = 1;
// States a table must hold before the sweep starts its workers: below it a
// square takes a few milliseconds, which the workers' start and rounds
// would not repay.
size_t parallel_from = size_t{1} << 17;
int count_workers_used = 1;

static std::atomic<bool> failed; // some worker ran past the memory bound
static bool failed_seen;         // failed as every worker saw it at the last wait
static bool ending;              // the workers are to return
static void (*task_now)(void*);  // what run_on_workers runs, and on what
static void* task_context;
static mp_limb_t* worker_totals[MAX_WORKERS];

// After a round every worker reads failed_seen, set once all arrived and
// before any goes on, so that all of them leave their rounds together. The
// workers wait for each other often and for moments only: a waiting worker
// spins a little before it sleeps.
static std::atomic<int> arrived;
static std::atomic<unsigned> phase;
constexpr int SPINS_BEFORE_SLEEP = 1 << 10;

static void wait_for_all() {
    unsigned now = phase.load(std::memory_order_relaxed);
    if (arrived.fetch_add(1, std::memory_order_acq_rel) == worker_count - 1) {
        arrived.store(0, std::memory_order_relaxed);
        failed_seen = failed.load(std::memory_order_relaxed);
        phase.store(now + 1, std::memory_order_release);
        phase.notify_all();
        return;
    }
    for (int spin = 0; spin < SPINS_BEFORE_SLEEP; spin++) {
        if (phase.load(std::memory_order_acquire) != now) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    while (phase.load(std::memory_order_acquire) == now) phase.wait(now, std::memory_order_acquire);
}
static std::thread* threads;

static void free_outboxes() {
    for (auto& side : outboxes)
        for (Outbox& box : side) free_block(box.words, box.allocated_words), box = {};
}

static void take_part(int index) {
    worker_index = index;
    worker_tables[index] = tables;
    worker_outboxes[index] = outboxes;
    worker_totals[index] = total;
    poll_countdown = POLL_EVERY;
}

// A worker's thread: a task between two waits for all, until the sweep ends.
static void work(int index) {
    take_part(index);
    for (;;) {
        wait_for_all();
        if (ending) break;
        task_now(task_context);
        wait_for_all();
    }
    release_tables();
    free_outboxes();
}

void run_on_workers(void (*task)(void*), void* context) {
    task_now = task, task_context = context;
    wait_for_all();
    task(context);
    wait_for_all();
}

bool between_rounds() {
    wait_for_all();
    return failed_seen;
}

void failed_here() {
    failed.store(true, std::memory_order_relaxed);
}

bool some_worker_failed() {
    return failed.load(std::memory_order_relaxed);
}

bool grow_outbox(Outbox& box) {
    size_t words = box.allocated_words ? box.allocated_words * 2 : stride() * 4096;
    return resize_block(box.words, box.allocated_words, words);
}

size_t states_held() {
    size_t states = 0;
    for (int worker = 0; worker < worker_count; worker++)
        states += worker_tables[worker][current_table].size;
    return states;
}

static size_t states_before; // at the square before

size_t expected_growth() {
    size_t now = states_held(), before = states_before;
    states_before = now;
    if (before == 0 || now <= before) return 64;
    size_t growth = now / (before / 64 + 1);
    return growth < 128 ? growth : 128;
}

size_t rounds_for_square() {
    size_t largest = 0;
    for (int worker = 0; worker < worker_count; worker++) {
        size_t slots = worker_tables[worker][current_table].slot_count;
        largest = slots > largest ? slots : largest;
    }
    return (largest + ROUND_SLOTS - 1) / ROUND_SLOTS;
}

// Each worker takes the states it owns from the calling thread's table.
template <bool WHOLE> static void take_own_states(void* from) {
    const StateTable& source = *static_cast<const StateTable*>(from);
    if (!clear_table(tables[current_table ^ 1], slots_for(source.size / worker_count))) {
        failed_here();
        return;
    }
    bool taken = with_widths([&]<int KW, int LIMBS>() {
        size_t width = stride();
        for (size_t s = 0; s < source.slot_count; s++) {
            const uint64_t* entry = source.words + s * width;
            if (entry[0] == FREE_SLOT) continue;
            Key<KW> key = read_key<KW>(entry);
            if (owner_of<KW>(key) == worker_index && !add_state<KW, LIMBS, WHOLE>(key, entry + KW))
                return false;
        }
        return flush_batch<KW, LIMBS, WHOLE>();
    });
    if (!taken) failed_here();
}

bool go_parallel(bool whole) {
    if (worker_count > 1 || threads_wanted < 2 || tables[current_table].size < parallel_from)
        return true;
    worker_count = count_workers_used = threads_wanted;
    states_before = 0;
    failed = false, failed_seen = false, ending = false;
    arrived = 0;
    threads = new std::thread[static_cast<size_t>(worker_count - 1)];
    for (int index = 1; index < worker_count; index++)
        threads[index - 1] = std::thread(work, index);
    // The calling thread's states go to their owners, its own among them.
    StateTable* mine = &tables[current_table];
    run_on_workers(whole ? take_own_states<true> : take_own_states<false>, mine);
    free_block(mine->words, mine->allocated_words);
    *mine = {};
    current_table ^= 1;
    return !some_worker_failed();
}

void prepare_workers(int wanted) {
    threads_wanted = wanted < MAX_WORKERS ? wanted : MAX_WORKERS;
    count_workers_used = 1;
    take_part(0);
    polls_keys = true;
}

void stop_workers() {
    if (worker_count > 1) {
        for (int worker = 1; worker < worker_count; worker++)
            mpn_add_n(total, total, worker_totals[worker], limbs_max);
        ending = true;
        wait_for_all();
        for (int index = 1; index < worker_count; index++) threads[index - 1].join();
        delete[] threads;
        worker_count = 1;
    }
    free_outboxes();
    take_part(0);
    polls_keys = true;
}
