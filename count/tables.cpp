// The state tables of a sweep: two for each of its threads, the states being
// swept and the states they are sent on to, all held within one memory bound;
// and the widths of their counts, which grow a limb at a time before a sum
// could overflow.
#include "count/sweep.h"

thread_local constinit StateTable tables[2]{};
int current_table;
int key_words;
int limbs;
int limbs_max;
std::atomic<size_t> bytes_held;
size_t bytes_allowed;
thread_local constinit mp_limb_t total[MAX_LIMBS];
int sum_bits;
thread_local constinit uint64_t poll_countdown;
thread_local constinit bool polls_keys;
int64_t counted_states;
thread_local constinit int square_position;

bool resize_block(uint64_t*& block, size_t& words, size_t new_words) {
    size_t new_bytes = new_words * 8, old_bytes = words * 8;
    // The bytes are taken first, so that two threads growing at once cannot
    // both pass the bound.
    if (new_bytes > old_bytes) {
        size_t more = new_bytes - old_bytes;
        size_t before = bytes_held.fetch_add(more);
        if (more > bytes_allowed || before > bytes_allowed - more) {
            bytes_held -= more;
            return false;
        }
    }
    void* grown = resize_memory(block, old_bytes, new_bytes);
    if (!grown && new_bytes) {
        if (new_bytes > old_bytes) bytes_held -= new_bytes - old_bytes;
        return false;
    }
    if (new_bytes < old_bytes) bytes_held -= old_bytes - new_bytes;
    block = static_cast<uint64_t*>(grown);
    words = new_words;
    return true;
}

void free_block(uint64_t*& block, size_t& words) {
    resize_memory(block, words * 8, 0);
    bytes_held -= words * 8;
    block = nullptr;
    words = 0;
}

bool clear_table(StateTable& table, size_t slot_count) {
    size_t need = slot_count * stride();
    if (need > table.allocated_words && !resize_block(table.words, table.allocated_words, need))
        return false;
    table.slot_count = slot_count;
    table.size = 0;
    for (size_t s = 0; s < slot_count; s++) table.words[s * stride()] = FREE_SLOT;
    return true;
}

void release_tables() {
    for (StateTable& table : tables) {
        free_block(table.words, table.allocated_words);
        table = {};
    }
}

// A sweep that gave up may have left states waiting in the batch; they belong
// to tables now gone.
bool begin_sweep() {
    batch_size = 0;
    StateTable& first = tables[current_table];
    if (!clear_table(first, MIN_SLOTS)) return false;
    std::memset(first.words, 0, stride() * 8);
    first.words[key_words] = 1;
    first.size = 1;
    sum_bits = 1;
    return true;
}

// ---- Count widths ------------------------------------------------------------

// The bits of the sum of the current counts of every worker.
static int exact_sum_bits() {
    mp_limb_t sum[MAX_LIMBS + 1] = {};
    for (int worker = 0; worker < worker_count; worker++) {
        const StateTable& table = worker_tables[worker][current_table];
        for (size_t s = 0; s < table.slot_count; s++) {
            const uint64_t* entry = table.words + s * stride();
            if (entry[0] != FREE_SLOT) mpn_add(sum, sum, limbs + 1, entry + key_words, limbs);
        }
    }
    mp_size_t used = limbs + 1;
    while (used > 0 && sum[used - 1] == 0) used--;
    return used ? static_cast<int>(mpn_sizeinbase(sum, used, 2)) : 0;
}

// One more limb for every count of a table, in the same slots.
static bool widen_counts(StateTable& table) {
    size_t old_stride = stride(), new_stride = old_stride + 1;
    size_t need = table.slot_count * new_stride;
    if (need > table.allocated_words && !resize_block(table.words, table.allocated_words, need))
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
bool keep_counts_exact(int growth) {
    if (limbs >= limbs_max || sum_bits + growth <= 64 * limbs) return true;
    sum_bits = exact_sum_bits();
    if (sum_bits + growth <= 64 * limbs) return true;
    for (int worker = 0; worker < worker_count; worker++)
        if (!widen_counts(worker_tables[worker][current_table])) return false;
    limbs++;
    return true;
}
