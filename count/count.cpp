// The counting engine's entry: it lays the picture out, chooses the sweep (by
// rows, or in an order grown along the picture), runs it within the memory
// bound on fewer threads as long as more do not fit, and turns the total into
// a number and its decimal text. Its settings are read here from text, for
// the program that takes them from its environment.
#include "count/count.h"

#include "count/square.h"
#include "platform/platform.h"

#include <cstring>
#include <memory>
#include <new>

constexpr uint64_t MIB = 1024 * 1024;
constexpr uint64_t LEAST_DEFAULT_MEMORY = 1024 * MIB;

// Digits, then nothing or one suffix: the value times the suffix's unit,
// when that fits.
static bool read_whole_number(const char* text, uint64_t unit, const char* suffixes,
                              uint64_t& value) {
    if (*text < '0' || *text > '9') return false;
    uint64_t number = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        if (number > (UINT64_MAX - static_cast<uint64_t>(*text - '0')) / 10) return false;
        number = number * 10 + static_cast<uint64_t>(*text - '0');
    }
    if (*text) {
        const char* suffix = std::strchr(suffixes, *text);
        if (!suffix || text[1]) return false;
        unit = uint64_t{1} << (10 * (1 + (suffix - suffixes) % 4));
    }
    if (number > UINT64_MAX / unit) return false;
    value = number * unit;
    return true;
}

bool read_memory_size(const char* text, uint64_t& bytes) {
    return read_whole_number(text, MIB, "KMGTkmgt", bytes);
}

uint64_t default_memory_bound() {
    uint64_t half = physical_memory() / 2 / MIB * MIB;
    return half > LEAST_DEFAULT_MEMORY ? half : LEAST_DEFAULT_MEMORY;
}

bool read_thread_count(const char* text, int& threads) {
    uint64_t count = 0;
    if (!read_whole_number(text, 1, "", count) || count < 1 || count > MAX_COUNT_THREADS)
        return false;
    threads = static_cast<int>(count);
    return true;
}

int default_thread_count() {
    int processors = processor_count();
    return processors < MAX_COUNT_THREADS ? processors : MAX_COUNT_THREADS;
}

// The total of the calling thread's worker, into the result: its number and
// its digits.
static void report_total(const Sweep& sweep, CountResult& result) {
    const mp_limb_t* total = sweep.caller.total;
    mp_size_t used = sweep.limbs_max;
    while (used > 0 && total[used - 1] == 0) used--;
    bool wide = used > 1 || (used == 1 && total[0] > static_cast<uint64_t>(INT64_MAX));
    result.paths = used ? static_cast<int64_t>(total[0]) : 0;
    if (!wide) {
        result.text = std::to_string(result.paths);
        return;
    }
    result.paths = INT64_MAX;
    mp_limb_t copy[MAX_LIMBS];
    unsigned char digits[MAX_LIMBS * 20 + 1];
    std::memcpy(copy, total, sizeof copy);
    size_t length = mpn_get_str(digits, 10, copy, used);
    result.text.resize(length);
    for (size_t k = 0; k < length; k++) result.text[k] = static_cast<char>('0' + digits[k]);
}

// The layout, the widths of keys and counts, and the order a grown sweep
// takes when it is chosen, its steps laid out: what every try shares.
static void plan_sweep(Sweep& sweep, const Board& board, const CountRules* rules) {
    double bits = lay_out_sweep(sweep, board, rules);
    sweep.limbs_max = static_cast<int>(bits + 1) / 64 + 1;
    if (sweep.limbs_max < sweep.options.tuning.limbs_first)
        sweep.limbs_max = sweep.options.tuning.limbs_first;
    int count = sweep.sweep_hopeless ? 0 : plan_grown_order(sweep);
    sweep.grown = count > 0 && lay_out_steps(sweep, count);
    sweep.key_words = sweep.grown ? grown_key_words(sweep) : sweep.sweep_width + 1 > 32 ? 2 : 1;
}

// One try on at most that many threads: true when it counted. It leaves no
// memory held and no thread running.
static bool sweep_on(Sweep& sweep, int threads) {
    sweep.limbs = sweep.options.tuning.limbs_first;
    sweep.current_table = 0;
    sweep.counted_states = 0;
    sweep.bytes_peak = 0;
    sweep.refused = false, sweep.refused_at = 0;
    prepare_workers(sweep, threads);
    std::memset(sweep.caller.total, 0, sizeof sweep.caller.total);
    bool counted = sweep.sweep_hopeless || (sweep.grown ? sweep_grown(sweep) : sweep_rows(sweep));
    stop_workers(sweep);
    release_tables(sweep);
    return counted;
}

// What a try that did not count says: stopped, refused or over the bound.
static void report_failure(const Sweep& sweep, CountResult& result) {
    if (sweep.stopped) {
        result.status = COUNT_STOPPED;
    } else if (sweep.refused) {
        result.status = COUNT_REFUSED;
        result.bytes = sweep.refused_at;
    } else {
        result.status = COUNT_OVER_BOUND;
        result.bytes = sweep.options.memory_bound;
    }
}

// The count, within the rules when there are some (null: none).
static CountResult count_within(const Board& board, const CountRules* rules,
                                const CountOptions& options, StopRequest* stop) {
    CountResult result{COUNT_STOPPED, 0, "", 0, 1, 1, 0};
    if (stop_due(stop)) return result;
    // No memory at all leaves every count to the search, at once.
    result.status = COUNT_OVER_BOUND;
    if (options.memory_bound == 0) return result;
    // Default-initialized: only what a sweep of this board reaches is touched.
    std::unique_ptr<Sweep> held(new (std::nothrow) Sweep);
    if (!held) {
        result.status = COUNT_REFUSED;
        return result;
    }
    Sweep& sweep = *held;
    sweep.options = options;
    sweep.stop = stop;
    uint64_t bound = options.memory_bound;
    sweep.bytes_allowed = bound < SIZE_MAX ? static_cast<size_t>(bound) : SIZE_MAX;
    plan_sweep(sweep, board, rules);
    // Fewer threads hold fewer tables and outboxes, and count the same.
    bool counted = sweep_on(sweep, options.threads);
    while (!counted && !sweep.stopped && sweep.workers_used > 1)
        counted = sweep_on(sweep, sweep.workers_used / 2);
    result.states = sweep.counted_states;
    result.workers_used = sweep.workers_used;
    result.key_words = sweep.key_words;
    if (!counted) {
        report_failure(sweep, result);
        return result;
    }
    result.status = COUNT_DONE;
    result.bytes = sweep.bytes_peak;
    report_total(sweep, result);
    return result;
}

CountResult count_paths(const Board& board, const CountOptions& options, StopRequest* stop) {
    return count_within(board, nullptr, options, stop);
}

CountResult count_paths(const Board& board, const CountRules& rules, const CountOptions& options,
                        StopRequest* stop) {
    return count_within(board, &rules, options, stop);
}
