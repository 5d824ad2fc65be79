// The state tables of a sweep: two for each of its shards, the states being
// swept and the states they are sent on to, all held within one memory bound;
// and the widths of their counts, which grow a limb at a time before a sum
// could overflow.
#include "count/tables.h"

#include "platform/platform.h"

// Notes the bytes held, when they are the most so far.
static void note_peak(Sweep& sweep, size_t held) {
    size_t peak = sweep.bytes_peak.load(std::memory_order_relaxed);
    while (held > peak && !sweep.bytes_peak.compare_exchange_weak(peak, held)) {
    }
}

// The system had no more: what the count held then, the first time.
static void note_refusal(Sweep& sweep) {
    if (!sweep.refused.exchange(true)) sweep.refused_at.store(sweep.bytes_held.load());
}

bool resize_block(Sweep& sweep, uint64_t*& block, size_t& words, size_t new_words) {
    size_t new_bytes = new_words * 8, old_bytes = words * 8;
    // The bytes are taken first, so that two threads growing at once cannot
    // both pass the bound.
    if (new_bytes > old_bytes) {
        size_t more = new_bytes - old_bytes;
        size_t before = sweep.bytes_held.fetch_add(more);
        if (more > sweep.bytes_allowed || before > sweep.bytes_allowed - more) {
            sweep.bytes_held -= more;
            return false;
        }
        note_peak(sweep, before + more);
    }
    void* grown = resize_memory(block, old_bytes, new_bytes);
    if (!grown && new_bytes) {
        if (new_bytes > old_bytes) sweep.bytes_held -= new_bytes - old_bytes;
        note_refusal(sweep);
        return false;
    }
    if (new_bytes < old_bytes) sweep.bytes_held -= old_bytes - new_bytes;
    block = static_cast<uint64_t*>(grown);
    words = new_words;
    return true;
}

void free_block(Sweep& sweep, uint64_t*& block, size_t& words) {
    resize_memory(block, words * 8, 0);
    sweep.bytes_held -= words * 8;
    block = nullptr;
    words = 0;
}

bool clear_table(Sweep& sweep, StateTable& table, size_t slot_count) {
    size_t width = stride(sweep), need = slot_count * width;
    if (need > table.allocated_words &&
        !resize_block(sweep, table.words, table.allocated_words, need))
        return false;
    table.slot_count = slot_count;
    table.size = 0;
    for (size_t s = 0; s < slot_count; s++) table.words[s * width] = FREE_SLOT;
    return true;
}

void release_tables(Sweep& sweep) {
    for (int s = 0; s < sweep.shard_count; s++)
        for (StateTable& table : sweep.shards[s].tables) {
            free_block(sweep, table.words, table.allocated_words);
            table = {};
        }
    sweep.shard_count = 1;
}

// A sweep that gave up may have left states waiting in the batch; they belong
// to tables now gone.
bool begin_sweep(SweepWorker& worker) {
    Sweep& sweep = *worker.sweep;
    worker.batch_size = 0;
    StateTable& first = worker.shard->tables[sweep.current_table];
    if (!clear_table(sweep, first, MIN_SLOTS)) return false;
    std::memset(first.words, 0, stride(sweep) * 8);
    first.words[sweep.key_words] = 1;
    first.size = 1;
    sweep.sum_bits = 1;
    return true;
}

// ---- Count widths ------------------------------------------------------------

// The bits of the sum of the current counts of every shard.
static int exact_sum_bits(const Sweep& sweep) {
    mp_limb_t sum[MAX_LIMBS + 1] = {};
    size_t width = stride(sweep);
    for (int k = 0; k < sweep.shard_count; k++) {
        const StateTable& table = sweep.shards[k].tables[sweep.current_table];
        for (size_t s = 0; s < table.slot_count; s++) {
            const uint64_t* entry = table.words + s * width;
            if (entry[0] != FREE_SLOT)
                mpn_add(sum, sum, sweep.limbs + 1, entry + sweep.key_words, sweep.limbs);
        }
    }
    mp_size_t used = sweep.limbs + 1;
    while (used > 0 && sum[used - 1] == 0) used--;
    return used ? static_cast<int>(mpn_sizeinbase(sum, used, 2)) : 0;
}

// One more limb for every count of a table, in the same slots.
static bool widen_counts(Sweep& sweep, StateTable& table) {
    size_t old_stride = stride(sweep), new_stride = old_stride + 1;
    size_t need = table.slot_count * new_stride;
    if (need > table.allocated_words &&
        !resize_block(sweep, table.words, table.allocated_words, need))
        return false;
    for (size_t s = table.slot_count; s-- > 0;) {
        uint64_t* to = table.words + s * new_stride;
        std::memmove(to, table.words + s * old_stride, old_stride * 8);
        to[old_stride] = 0;
    }
    return true;
}

// A square sends each state on to at most 2^growth states (three, in a sweep
// by lines), so the sum of the counts grows by at most growth bits: the counts
// are widened before they could overflow, up to the width that holds any
// possible count, past which no count needs to be exact but the total (sums
// taken modulo the width stay right for a total that fits it).
bool keep_counts_exact(Sweep& sweep, int growth) {
    if (sweep.limbs >= sweep.limbs_max || sweep.sum_bits + growth <= 64 * sweep.limbs) return true;
    sweep.sum_bits = exact_sum_bits(sweep);
    if (sweep.sum_bits + growth <= 64 * sweep.limbs) return true;
    for (int s = 0; s < sweep.shard_count; s++)
        if (!widen_counts(sweep, sweep.shards[s].tables[sweep.current_table])) return false;
    sweep.limbs++;
    return true;
}
