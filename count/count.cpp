// The counting engine's entry: it lays the picture out, chooses the sweep (by
// rows, or in an order grown along the picture), runs it within the memory
// bound and turns the total into a number and its decimal text.
#include "count/count.h"

#include "count/knobs.h"
#include "count/sweep.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

constexpr uint64_t MIB = 1024 * 1024;
constexpr uint64_t LEAST_DEFAULT_MEMORY = 1024 * MIB;

int64_t path_count;
int16_t count_limbs_first = 1;
int16_t count_sweep = SWEEP_CHOSEN;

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

uint64_t count_memory_bound() {
    const char* setting = std::getenv("TRAZOR_MEMORY");
    uint64_t bytes = 0;
    return setting && read_memory_size(setting, bytes) ? bytes : default_memory_bound();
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

int count_threads() {
    const char* setting = std::getenv("TRAZOR_THREADS");
    int threads = 0;
    return setting && read_thread_count(setting, threads) ? threads : default_thread_count();
}

static char count_digits[MAX_LIMBS * 20 + 2];

// Sets path_count and its digits.
static void report_total() {
    mp_size_t used = limbs_max;
    while (used > 0 && total[used - 1] == 0) used--;
    bool wide = used > 1 || (used == 1 && total[0] > static_cast<uint64_t>(INT64_MAX));
    path_count = used ? static_cast<int64_t>(total[0]) : 0;
    if (!wide) {
        std::snprintf(count_digits, sizeof count_digits, "%" PRId64, path_count);
        return;
    }
    path_count = INT64_MAX;
    mp_limb_t copy[MAX_LIMBS];
    std::memcpy(copy, total, sizeof copy);
    size_t length = mpn_get_str(reinterpret_cast<unsigned char*>(count_digits), 10, copy, used);
    for (size_t k = 0; k < length; k++) count_digits[k] = static_cast<char>('0' + count_digits[k]);
    count_digits[length] = 0;
}

// The order a grown sweep takes, when it is chosen: its steps laid out.
static bool choose_grown_sweep() {
    static int16_t order[MAX_PATH_SQUARES];
    int count = plan_grown_order(order);
    return count > 0 && lay_out_steps(order, count);
}

int count_paths(int16_t col, int16_t row) {
    if (key_pending()) exit_on_key();
    // Nothing of an earlier count stays: a sweep that gives up leaves none.
    path_count = 0;
    count_digits[0] = 0;
    counted_states = 0;
    prepare_workers(count_threads());
    double bits = lay_out_sweep(row * BOARD_WIDTH + col);
    limbs_max = static_cast<int>(bits + 1) / 64 + 1;
    bool grown = !sweep_hopeless && choose_grown_sweep();
    key_words = grown ? grown_key_words() : sweep_width + 1 > 32 ? 2 : 1;
    limbs = count_limbs_first;
    if (limbs_max < limbs) limbs_max = limbs;
    current_table = 0;
    uint64_t bound = count_memory_bound();
    bytes_allowed = bound < SIZE_MAX ? static_cast<size_t>(bound) : SIZE_MAX;
    std::memset(total, 0, sizeof total);
    // No memory at all leaves every count to the search.
    bool counted = bytes_allowed > 0 && (sweep_hopeless || (grown ? sweep_grown() : sweep_rows()));
    stop_workers();
    release_tables();
    if (counted) report_total();
    return counted;
}

int count_key_words() {
    return key_words;
}

const char* path_count_text() {
    return count_digits;
}
