// The counting engine: the number of paths from the start square, found by a
// sweep over the squares instead of a walk along every path.
//
// The squares are taken one at a time, row after row (or column after column,
// whichever keeps the frontier narrower). The frontier is the line between
// the squares already taken and the rest: one position below each column, and
// one beside the square about to be taken. A state says, for each position,
// whether a path edge crosses it and, if so, how the piece of path behind it
// ends: at another crossing further right (an opening bracket), further left
// (a closing bracket), or at an end of the whole path, the start square or the
// far end (a tail). Pieces never cross, so brackets nest. Every way of laying
// edges on the squares taken so far that leaves the same state behind can be
// finished in the same ways, so such states merge and their counts add.
//
// A square that is no path square is skipped: no state crosses into it. A
// path square takes every choice of edges toward its right and lower
// neighbours that keeps its degree right (the start square one, the far end
// one, every other two), no piece closes into a loop, and the whole path is
// counted when its two ends meet with nothing else left on the frontier and no
// path square left after.
#include "platform/platform.h"
#include "solver/solver.h"

#include <gmp.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

static_assert(sizeof(mp_limb_t) == sizeof(uint64_t), "a count limb is one 64-bit word");

using u128 = unsigned __int128;

// What crosses one frontier position: two bits.
constexpr unsigned PLUG_NONE = 0;
constexpr unsigned PLUG_OPEN = 1;  // the piece's other end crosses further right
constexpr unsigned PLUG_CLOSE = 2; // the piece's other end crosses further left
constexpr unsigned PLUG_TAIL = 3;  // the piece's other end is an end of the path

// The largest count: 38 x 31 floor squares, each with at most three ways on.
constexpr int MAX_LIMBS = 32;
static_assert(64 * MAX_LIMBS > 2 + (MAX_FLOOR + 1) * 1.585 + 2, "the largest count fits");

constexpr size_t MIB = 1024 * 1024;
constexpr size_t DEFAULT_MEMORY_MIB = 1024;

// States taken between two polls of the keyboard.
constexpr uint64_t POLL_EVERY = 4096;

int64_t counted_states;
int16_t count_limbs_first = 1;
int16_t count_sweep = SWEEP_CHOSEN;

// ---- The sweep ---------------------------------------------------------------

// Path squares in sweep order: the sweep's row i, column j at i * sweep_width
// + j.
constexpr int SWEEP_SIDE = BOARD_WIDTH + 1;
static bool sweep_path[SWEEP_SIDE * SWEEP_SIDE];
static int sweep_width, sweep_height;
static int sweep_start;     // sweep index of the start square
static int sweep_last;      // sweep index of the last path square
static bool sweep_hopeless; // no path: nothing to sweep
// Where the far end may be. A path alternates between the two colours of a
// chessboard, so with as many squares of each colour its ends differ in colour,
// and with one square more of a colour both ends have it.
static bool sweep_may_end[SWEEP_SIDE * SWEEP_SIDE];

static bool is_path_square(int index, int start) {
    return index == start || !(cells[index] & CELL_NOT_FLOOR);
}

// The most path edges that could cross the line between two rows (columns
// when transposed), over all such lines of the bounding box.
static int widest_crossing(int top, int left, int bottom, int right, int start, bool transposed) {
    int outer_low = transposed ? left : top, outer_high = transposed ? right : bottom;
    int inner_low = transposed ? top : left, inner_high = transposed ? bottom : right;
    int widest = 0;
    for (int a = outer_low; a < outer_high; a++) {
        int crossing = 0;
        for (int b = inner_low; b <= inner_high; b++) {
            int here = transposed ? b * BOARD_WIDTH + a : a * BOARD_WIDTH + b;
            int next = here + (transposed ? 1 : BOARD_WIDTH);
            crossing += is_path_square(here, start) && is_path_square(next, start);
        }
        widest = crossing > widest ? crossing : widest;
    }
    return widest;
}

// Lays the path squares out in sweep order; returns the bound, in bits, of
// the number of paths: the start square's ways out times, for every floor
// square, its ways on (neighbours less the one it was entered from).
static double lay_out_sweep(int start) {
    int top = BOARD_HEIGHT, left = BOARD_WIDTH, bottom = -1, right = -1;
    for (int index = 0; index < BOARD_CELLS; index++) {
        if (!is_path_square(index, start)) continue;
        int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
        top = row < top ? row : top, bottom = row > bottom ? row : bottom;
        left = col < left ? col : left, right = col > right ? col : right;
    }
    int width = right - left + 1, height = bottom - top + 1;
    int by_rows = widest_crossing(top, left, bottom, right, start, false);
    int by_cols = widest_crossing(top, left, bottom, right, start, true);
    bool transposed = by_cols < by_rows || (by_cols == by_rows && height < width);
    sweep_width = transposed ? height : width;
    sweep_height = transposed ? width : height;
    // Fewer states stay open while the start square is still ahead (they carry
    // no tail of its piece), so the sweep runs toward it: it begins at the far
    // side when the start lies in the first half.
    int start_line = transposed ? start % BOARD_WIDTH - left : start / BOARD_WIDTH - top;
    bool reversed = 2 * start_line < sweep_height - 1;
    std::memset(sweep_path, 0, sizeof sweep_path);
    double bits = 0;
    int dead_ends = 0, dead_end = -1; // a square with no neighbour counts twice
    int colour_balance = 0;           // squares with i + j even less the others
    for (int i = 0; i < sweep_height; i++)
        for (int j = 0; j < sweep_width; j++) {
            int line = reversed ? sweep_height - 1 - i : i;
            int index = transposed ? (top + j) * BOARD_WIDTH + left + line
                                   : (top + line) * BOARD_WIDTH + left + j;
            if (!is_path_square(index, start)) continue;
            int at = i * sweep_width + j;
            sweep_path[at] = true;
            sweep_last = at;
            colour_balance += (i + j) % 2 == 0 ? 1 : -1;
            if (index == start) sweep_start = at;
            int sides = 0;
            for (int dir = 0; dir < 4; dir++) {
                int beside = index + DIR_OFFSET[dir];
                sides += beside >= 0 && beside < BOARD_CELLS && is_path_square(beside, start);
            }
            int ways = index == start ? sides : sides - 1;
            if (ways > 1) bits += std::log2(ways);
            // A floor square with one neighbour can only be the far end.
            if (index != start && sides <= 1) dead_ends += 2 - sides, dead_end = at;
        }
    // The start square's colour is the first one's when it has row + column even.
    int start_colour = (sweep_start / sweep_width + sweep_start % sweep_width) % 2;
    int balance = start_colour == 0 ? colour_balance : -colour_balance;
    for (int at = 0; at < sweep_width * sweep_height; at++) {
        bool start_colour_here = (at / sweep_width + at % sweep_width) % 2 == start_colour;
        sweep_may_end[at] = sweep_path[at] && (balance == 0   ? !start_colour_here
                                               : balance == 1 ? start_colour_here
                                                              : false);
        if (dead_ends > 1 || (dead_ends == 1 && at != dead_end)) sweep_may_end[at] = false;
    }
    // Two squares that can only be the far end leave no path; nor do colours
    // that no path can alternate between.
    sweep_hopeless = dead_ends > 1 || balance < 0 || balance > 1;
    return bits;
}

static bool path_at(int i, int j) {
    return i < sweep_height && j < sweep_width && sweep_path[i * sweep_width + j];
}

// ---- State tables ------------------------------------------------------------

// Open addressing with linear probing. A slot is the key's words, then the
// count's limbs, least significant first; a free slot's first word is
// FREE_SLOT, which no state has (it would hold more than two tails).
constexpr uint64_t FREE_SLOT = ~0ULL;
constexpr size_t MIN_SLOTS = 16;

struct StateTable {
    uint64_t* words;
    size_t allocated_words;
    size_t slot_count; // at most allocated_words / stride()
    size_t size;       // states held
};

static StateTable tables[2];
static int current_table; // the states being swept; the other receives
static int key_words;     // 1, or 2 for a frontier of more than 32 positions
static int limbs;         // limbs of every count now
static int limbs_max;     // limbs that hold the largest possible count

static size_t bytes_held, bytes_allowed;
static mp_limb_t total[MAX_LIMBS];
static int sum_bits;    // a bound on the bits of the sum of the current counts
static int rows_behind; // sweep rows ended since the last square taken
static uint64_t poll_countdown;

static size_t stride() {
    return static_cast<size_t>(key_words + limbs);
}

// Reallocates a block within the memory bound; false (block kept) past it.
static bool resize_block(uint64_t*& block, size_t& words, size_t new_words) {
    size_t new_bytes = new_words * 8, old_bytes = words * 8;
    if (new_bytes > bytes_allowed || bytes_held - old_bytes > bytes_allowed - new_bytes)
        return false;
    void* grown = std::realloc(block, new_bytes);
    if (!grown) return false;
    block = static_cast<uint64_t*>(grown);
    bytes_held = bytes_held - old_bytes + new_bytes;
    words = new_words;
    return true;
}

// Makes the table an empty one of slot_count slots.
static bool clear_table(StateTable& table, size_t slot_count) {
    size_t need = slot_count * stride();
    if (need > table.allocated_words && !resize_block(table.words, table.allocated_words, need))
        return false;
    table.slot_count = slot_count;
    table.size = 0;
    for (size_t s = 0; s < slot_count; s++) table.words[s * stride()] = FREE_SLOT;
    return true;
}

static void release_tables() {
    for (StateTable& table : tables) {
        std::free(table.words);
        table = {};
    }
    bytes_held = 0;
}

template <int KW> using Key = std::conditional_t<KW == 1, uint64_t, u128>;

template <int KW> static Key<KW> read_key(const uint64_t* entry) {
    if constexpr (KW == 1)
        return entry[0];
    else
        return static_cast<u128>(entry[1]) << 64 | entry[0];
}

template <int KW> static void write_key(uint64_t* entry, Key<KW> key) {
    entry[0] = static_cast<uint64_t>(key);
    if constexpr (KW == 2) entry[1] = static_cast<uint64_t>(key >> 64);
}

// The states that one square sends on from one state differ only in the two
// positions at the square, so those are left out of the hash and only pick a
// slot a little further on: the few states land on one or two cache lines.
static int square_position; // the left one of the two positions of the square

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
[[gnu::always_inline]] static inline size_t first_slot(const StateTable& table, Key<KW> key) {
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

template <int KW> static unsigned plug(Key<KW> key, int position) {
    return static_cast<unsigned>(key >> (2 * position)) & 3;
}

template <int KW> static Key<KW> with_plug(Key<KW> key, int position, unsigned symbol) {
    int shift = 2 * position;
    return (key & ~(static_cast<Key<KW>>(3) << shift)) | static_cast<Key<KW>>(symbol) << shift;
}

// Tails on the frontier: none, one or two.
template <int KW> static int tail_count(Key<KW> key) {
    Key<KW> tails = key & key >> 1 & static_cast<Key<KW>>(~static_cast<Key<KW>>(0) / 3);
    return (tails != 0) + ((tails & (tails - 1)) != 0);
}

// The crossing that ends the same piece as the bracket at position.
template <int KW> static int partner(Key<KW> key, int position) {
    int step = plug<KW>(key, position) == PLUG_OPEN ? 1 : -1;
    int depth = 0;
    for (int at = position + step;; at += step) {
        unsigned symbol = plug<KW>(key, at);
        if (symbol == PLUG_NONE || symbol == PLUG_TAIL) continue;
        if ((symbol == PLUG_OPEN) == (step == 1))
            depth++;
        else if (depth-- == 0)
            return at;
    }
}

template <int LIMBS> static void add_count(uint64_t* to, const uint64_t* from) {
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

// Adds count to the state key in the table, which has a free slot, probing
// from the slot at.
template <int KW, int LIMBS>
[[gnu::always_inline]] static inline void put_state(StateTable& table, Key<KW> key, size_t at,
                                                    const uint64_t* count) {
    size_t width = stride();
    for (;; at = at + 1 < table.slot_count ? at + 1 : 0) {
        uint64_t* entry = table.words + at * width;
        if (entry[0] == FREE_SLOT) {
            write_key<KW>(entry, key);
            if constexpr (LIMBS > 0)
                for (int k = 0; k < LIMBS; k++) entry[KW + k] = count[k];
            else
                std::memcpy(entry + KW, count, static_cast<size_t>(limbs) * 8);
            table.size++;
            return;
        }
        if (read_key<KW>(entry) == key) {
            add_count<LIMBS>(entry + KW, count);
            return;
        }
    }
}

// Fills the receiving table at most this far before it grows.
static bool crowded(const StateTable& table) {
    return table.size * 10 > table.slot_count * 7;
}

// More slots for the receiving table, its states put back.
template <int KW, bool WHOLE> static bool grow_slots(StateTable& table) {
    StateTable old = table;
    table = {};
    if (!clear_table(table, old.slot_count * 3 / 2)) {
        std::free(table.words);
        bytes_held -= table.allocated_words * 8;
        table = old;
        return false;
    }
    size_t width = stride();
    for (size_t s = 0; s < old.slot_count; s++) {
        const uint64_t* entry = old.words + s * width;
        if (entry[0] == FREE_SLOT) continue;
        Key<KW> key = read_key<KW>(entry);
        put_state<KW, 0>(table, key, first_slot<KW, WHOLE>(table, key), entry + KW);
    }
    // put_state<KW, 0> copies the counts whole and never adds: keys are distinct.
    std::free(old.words);
    bytes_held -= old.allocated_words * 8;
    return true;
}

// The states a square sends on wait here a moment, their slots fetched ahead,
// so that the table's memory is not waited for one state at a time.
constexpr int BATCH = 32;
template <int KW> static Key<KW> batch_keys[BATCH];
static const uint64_t* batch_counts[BATCH];
static size_t batch_slots[BATCH];
static int batch_size;

template <int KW, int LIMBS, bool WHOLE> static bool flush_batch() {
    StateTable& table = tables[current_table ^ 1];
    bool moved = false; // the slots found ahead are stale once the table grows
    for (int b = 0; b < batch_size; b++) {
        Key<KW> key = batch_keys<KW>[b];
        put_state<KW, LIMBS>(table, key, moved ? first_slot<KW, WHOLE>(table, key) : batch_slots[b],
                             batch_counts[b]);
        if (!crowded(table)) continue;
        if (!grow_slots<KW, WHOLE>(table)) return false;
        moved = true;
    }
    batch_size = 0;
    return true;
}

// Adds count to the state key of the receiving table; false past the bound.
template <int KW, int LIMBS, bool WHOLE = false>
[[gnu::always_inline]] static inline bool add_state(Key<KW> key, const uint64_t* count) {
    const StateTable& table = tables[current_table ^ 1];
    size_t at = first_slot<KW, WHOLE>(table, key);
    __builtin_prefetch(table.words + at * stride(), 1);
    batch_slots[batch_size] = at;
    batch_keys<KW>[batch_size] = key;
    batch_counts[batch_size] = count;
    return ++batch_size < BATCH || flush_batch<KW, LIMBS, WHOLE>();
}

// A whole path: its ends met with no other piece open and no square left.
template <int KW> static void finish_path(Key<KW> rest, int index, const uint64_t* count) {
    if (rest == 0 && index >= sweep_last) mpn_add(total, total, limbs_max, count, limbs);
}

// The piece crossing at position ends at this square: its other end becomes
// an end of the path, or, when that already was one, the path is whole.
template <int KW, int LIMBS>
static bool end_piece(Key<KW> key, Key<KW> rest, int position, int index, const uint64_t* count) {
    if (plug<KW>(key, position) == PLUG_TAIL) {
        finish_path<KW>(rest, index, count);
        return true;
    }
    return add_state<KW, LIMBS>(with_plug<KW>(rest, partner<KW>(key, position), PLUG_TAIL), count);
}

// The two pieces crossing at the square's left and upper sides join in it.
template <int KW, int LIMBS>
static bool join_pieces(Key<KW> key, Key<KW> rest, int left_at, int index, const uint64_t* count) {
    int up_at = left_at + 1;
    unsigned left = plug<KW>(key, left_at), up = plug<KW>(key, up_at);
    if (left == PLUG_OPEN && up == PLUG_CLOSE) return true; // a loop
    if (left == PLUG_TAIL && up == PLUG_TAIL) {
        finish_path<KW>(rest, index, count);
        return true;
    }
    if (left == PLUG_CLOSE && up == PLUG_OPEN) return add_state<KW, LIMBS>(rest, count);
    if (left == PLUG_TAIL || up == PLUG_TAIL) {
        int bracket = left == PLUG_TAIL ? up_at : left_at;
        return add_state<KW, LIMBS>(with_plug<KW>(rest, partner<KW>(key, bracket), PLUG_TAIL),
                                    count);
    }
    // Two brackets of one kind: the inner one's partner takes their kind.
    int inner = left == PLUG_OPEN ? up_at : left_at;
    return add_state<KW, LIMBS>(with_plug<KW>(rest, partner<KW>(key, inner), left), count);
}

// The key with the two positions at the square replaced.
template <int KW>
static Key<KW> with_pair(Key<KW> rest, int left_at, unsigned down, unsigned right) {
    return rest | static_cast<Key<KW>>(down | right << 2) << (2 * left_at);
}

// Sends one state through the square at sweep index, whose left and upper
// sides are the positions left_at and left_at + 1.
template <int KW, int LIMBS>
static bool take_state(Key<KW> key, const uint64_t* count, int index, int left_at, bool right,
                       bool down) {
    bool is_start = index == sweep_start;
    unsigned left = plug<KW>(key, left_at), up = plug<KW>(key, left_at + 1);
    Key<KW> rest = key & ~(static_cast<Key<KW>>(15) << (2 * left_at));
    // The far end is free while the only tail, if any, is the start's.
    bool may_end =
        is_start || (sweep_may_end[index] && tail_count<KW>(key) == (index > sweep_start ? 1 : 0));
    if (left == PLUG_NONE && up == PLUG_NONE) {
        // A new piece: through the square, or from an end of the path.
        if (!is_start && right && down &&
            !add_state<KW, LIMBS>(with_pair<KW>(rest, left_at, PLUG_OPEN, PLUG_CLOSE), count))
            return false;
        if (!may_end) return true;
        if (right && !add_state<KW, LIMBS>(with_pair<KW>(rest, left_at, 0, PLUG_TAIL), count))
            return false;
        return !down || add_state<KW, LIMBS>(with_pair<KW>(rest, left_at, PLUG_TAIL, 0), count);
    }
    if (left == PLUG_NONE || up == PLUG_NONE) {
        // One piece arrives: it goes on, or ends here.
        unsigned symbol = left | up;
        if (!is_start && right &&
            !add_state<KW, LIMBS>(with_pair<KW>(rest, left_at, 0, symbol), count))
            return false;
        if (!is_start && down &&
            !add_state<KW, LIMBS>(with_pair<KW>(rest, left_at, symbol, 0), count))
            return false;
        return !may_end ||
               end_piece<KW, LIMBS>(key, rest, left ? left_at : left_at + 1, index, count);
    }
    // Two pieces arrive and join.
    return is_start || join_pieces<KW, LIMBS>(key, rest, left_at, index, count);
}

// Sends every state of the current table on through take(key, count),
// polling the keyboard on the way; false past the memory bound.
template <int KW, int LIMBS, bool WHOLE, typename Take>
[[gnu::always_inline]] static inline bool take_every_state(Take take) {
    const StateTable& from = tables[current_table];
    size_t width = stride();
    for (size_t s = 0; s < from.slot_count; s++) {
        const uint64_t* entry = from.words + s * width;
        if (entry[0] == FREE_SLOT) continue;
        if (--poll_countdown == 0) {
            poll_countdown = POLL_EVERY;
            if (key_pending()) exit_on_key();
        }
        if (!take(read_key<KW>(entry), entry + KW)) return false;
    }
    if (!flush_batch<KW, LIMBS, WHOLE>()) return false;
    counted_states += static_cast<int64_t>(from.size);
    return true;
}

// Takes the square at sweep row i, column j into every state of the current
// table, which the rows ended since the last square leave shifted.
template <int KW, int LIMBS> static bool sweep_square(int i, int j) {
    int index = i * sweep_width + j;
    bool right = path_at(i, j + 1), down = path_at(i + 1, j);
    int shift = 2 * rows_behind;
    square_position = j;
    return take_every_state<KW, LIMBS, false>([&](Key<KW> key, const uint64_t* count) {
        return take_state<KW, LIMBS>(key << shift, count, index, j, right, down);
    });
}

// ---- Sweeps in any order -----------------------------------------------------

// A picture of rooms joined by corridors has no one direction that keeps the
// frontier narrow: rows cross a tall corridor lengthwise, columns a wide one.
// The squares can then be taken in an order grown along the picture, and the
// frontier is the set of edges between the squares taken and the rest. Each
// such edge keeps one slot while it is on the frontier; a slot says whether a
// path edge runs there and, if so, where the piece behind it ends: at another
// slot (whose number it holds) or at an end of the path. Slots are fixed per
// step, not per state, so equal states have equal keys without renaming.
constexpr unsigned LINK_NONE = 0;
constexpr unsigned LINK_TAIL = 1; // the piece's other end is an end of the path
constexpr unsigned LINK_TO = 2;   // LINK_TO + s: the other end crosses at slot s
// A link has four bits in a key of one word, five in one of two; the mark
// that the far end has been placed lies above the slots.
template <int KW> constexpr int LINK_BITS = KW == 1 ? 4 : 5;
constexpr int SLOTS_ONE_WORD = 14;
constexpr int SLOTS_TWO_WORDS = 25;
static_assert(LINK_TO + SLOTS_ONE_WORD - 1 <= 15 && SLOTS_ONE_WORD * 4 < 64, "links fit one word");
static_assert(LINK_TO + SLOTS_TWO_WORDS - 1 <= 31 && SLOTS_TWO_WORDS * 5 < 128, "links fit two");

constexpr int MAX_PATH_SQUARES = MAX_FLOOR + 1;

// What one step of such a sweep does: the square it takes, the slots of the
// edges that arrive from squares taken before, and for each edge on to a
// square not yet taken its slot and what that square needs afterwards.
struct Beyond {
    int8_t slot;     // the slot of the edge from the square to this neighbour
    int8_t rest;     // the neighbour's neighbours not yet taken after the step
    bool is_start;   // one path edge, else two unless it is the far end
    bool may_end;    // it may be the far end
    int16_t square;  // its sweep index
    uint64_t ins[2]; // the low bit of every slot of an edge into it, as a key
};
struct Step {
    int16_t square; // sweep index
    int8_t in_count, out_count;
    int8_t in_slot[4];
    bool is_start, may_end, last;
    int8_t growth_bits; // a state sends on at most 2^growth_bits states
    Beyond out[4];
};
static_assert(sizeof(Beyond) == 24, "a step's neighbour stays small");

static Step steps[MAX_PATH_SQUARES];
static int step_count;
static int slot_count_used; // the slots the order needs at once
static int far_bit;         // the mark that the far end has been placed

static int neighbour(int at, int dir) {
    int i = at / sweep_width, j = at % sweep_width;
    int di = dir == 1 ? 1 : dir == 3 ? -1 : 0, dj = dir == 0 ? 1 : dir == 2 ? -1 : 0;
    if (i + di < 0 || j + dj < 0 || !path_at(i + di, j + dj)) return -1;
    return at + di * sweep_width + dj;
}

// What a frontier costs, its edges weighed in quarters: the states it can
// hold grow about 2.4 times with every edge. An edge between two squares of a
// corridor (two neighbours each) weighs a quarter: the path runs along it
// unless one of them is an end, so it adds little to the states.
constexpr int EDGE_WEIGHT = 4;
constexpr int CORRIDOR_WEIGHT = 1;

static double cut_cost(int quarters) {
    constexpr int COSTS = 3200; // 2.4^800 is past the largest double
    static double costs[COSTS];
    if (costs[0] == 0)
        for (int k = 0; k < COSTS; k++) costs[k] = k ? costs[k - 1] * std::pow(2.4, 0.25) : 1;
    return quarters < COSTS ? costs[quarters] : HUGE_VAL;
}

// The weight of the edge from a square toward its neighbour in direction
// dir, 0 when there is none: square * 4 + direction, set by weigh_edges.
static int8_t edge_weights[SWEEP_SIDE * SWEEP_SIDE * 4];

static void weigh_edges() {
    static int8_t sides[SWEEP_SIDE * SWEEP_SIDE];
    int squares = sweep_width * sweep_height;
    for (int at = 0; at < squares; at++) {
        sides[at] = 0;
        for (int dir = 0; dir < 4; dir++) sides[at] += neighbour(at, dir) >= 0;
    }
    for (int at = 0; at < squares; at++)
        for (int dir = 0; dir < 4; dir++) {
            int beside = neighbour(at, dir);
            edge_weights[at * 4 + dir] =
                static_cast<int8_t>(beside < 0                             ? 0
                                    : sides[at] <= 2 && sides[beside] <= 2 ? CORRIDOR_WEIGHT
                                                                           : EDGE_WEIGHT);
        }
}

static int edge_weight(int at, int dir) {
    return edge_weights[at * 4 + dir];
}

// The cost of an order taken forwards or backwards, the sum over its steps;
// with `tailed`, from the start square on each frontier costs as many times
// more as it has edges (the start's piece may cross at any of them).
static double order_cost(const int16_t* order, int count, bool backwards = false,
                         bool tailed = false) {
    static bool taken[SWEEP_SIDE * SWEEP_SIDE];
    std::memset(taken, 0, sizeof taken);
    int cut = 0;
    bool started = false;
    double cost = 0;
    for (int k = 0; k < count; k++) {
        int at = order[backwards ? count - 1 - k : k];
        for (int dir = 0; dir < 4; dir++) {
            int weight = edge_weight(at, dir);
            if (weight) cut += taken[neighbour(at, dir)] ? -weight : weight;
        }
        taken[at] = true;
        started = started || at == sweep_start;
        cost += cut_cost(cut) * (tailed && started ? cut / EDGE_WEIGHT + 1 : 1);
    }
    return cost;
}

// The squares in sweep order, row after row.
static int order_by_rows(int16_t* order) {
    int count = 0;
    for (int at = 0; at < sweep_width * sweep_height; at++)
        if (sweep_path[at]) order[count++] = static_cast<int16_t>(at);
    return count;
}

// Grows an order from one square: next always the square beside those taken
// that adds the fewest edges to the frontier; among equals the first by rows
// or by columns (ties bit 0), or the last (bit 1). A square of another region
// follows when one is done. Returns the order's cost, or HUGE_VAL as soon as
// it reaches the budget.
static double grow_order(int16_t* order, int seed, int ties, double budget) {
    static int8_t gain[SWEEP_SIDE * SWEEP_SIDE];   // the weight it would add, less what it removes
    static uint8_t state[SWEEP_SIDE * SWEEP_SIDE]; // 0 untouched, 1 beside, 2 taken
    static int16_t beside[SWEEP_SIDE * SWEEP_SIDE];
    int squares = sweep_width * sweep_height, count = 0, besides = 0, cut = 0;
    double cost = 0;
    auto rank = [&](int at) {
        int by_rows = ties & 1 ? at % sweep_width * sweep_height + at / sweep_width : at;
        return ties & 2 ? -by_rows : by_rows;
    };
    for (int at = 0; at < squares; at++) {
        state[at] = 0, gain[at] = 0;
        for (int dir = 0; dir < 4; dir++) gain[at] += edge_weight(at, dir);
    }
    for (int next = seed;;) {
        // 1. Take the square and bring its neighbours beside.
        cut += gain[next];
        cost += cut_cost(cut);
        if (cost >= budget) return HUGE_VAL;
        state[next] = 2;
        order[count++] = static_cast<int16_t>(next);
        for (int dir = 0; dir < 4; dir++) {
            int at = neighbour(next, dir);
            if (at < 0 || state[at] == 2) continue;
            gain[at] -= 2 * edge_weight(next, dir);
            if (state[at] == 0) state[at] = 1, beside[besides++] = static_cast<int16_t>(at);
        }
        // 2. Pick the cheapest square beside, or begin another region.
        int best = -1, best_at = 0;
        for (int k = 0; k < besides; k++) {
            int at = beside[k];
            if (best < 0 || gain[at] < gain[beside[best]] ||
                (gain[at] == gain[beside[best]] && rank(at) < rank(beside[best])))
                best = k;
        }
        if (best >= 0) {
            best_at = beside[best];
            beside[best] = beside[--besides];
        } else {
            best_at = -1;
            for (int at = 0; at < squares && best_at < 0; at++)
                if (sweep_path[at] && state[at] == 0) best_at = at;
            if (best_at < 0) return cost;
        }
        next = best_at;
    }
}

// The cheapest of the orders grown from a spread of the squares that order
// holds, each with every way of breaking ties, into order, and its cost;
// HUGE_VAL (order unchanged) when none costs less than the budget.
static double grow_cheapest_order(int16_t* order, int count, double budget) {
    static int16_t seeds[MAX_PATH_SQUARES], trial[MAX_PATH_SQUARES];
    constexpr int SEEDS = 64, TIES = 4;
    std::memcpy(seeds, order, sizeof(int16_t) * static_cast<size_t>(count));
    double best = budget;
    for (int k = 0; k < SEEDS && k < count; k++)
        for (int ties = 0; ties < TIES; ties++) {
            double cost =
                grow_order(trial, seeds[static_cast<int64_t>(k) * count / SEEDS], ties, best);
            if (cost >= best) continue;
            best = cost;
            std::memcpy(order, trial, sizeof(int16_t) * static_cast<size_t>(count));
        }
    return best < budget ? best : HUGE_VAL;
}

// Gives every frontier edge of the order a slot, the lowest free one, and
// lays out the steps; false when the order needs more slots than a key holds.
static bool lay_out_steps(const int16_t* order, int count) {
    static int8_t edge_slot[SWEEP_SIDE * SWEEP_SIDE * 4]; // square * 4 + direction
    static int8_t untaken[SWEEP_SIDE * SWEEP_SIDE];       // neighbours not yet taken
    static bool taken[SWEEP_SIDE * SWEEP_SIDE];
    for (int t = 0; t < count; t++) {
        int at = order[t], sides = 0;
        for (int dir = 0; dir < 4; dir++) sides += neighbour(at, dir) >= 0;
        untaken[at] = static_cast<int8_t>(sides), taken[at] = false;
    }
    uint32_t free_slots = ~0u;
    slot_count_used = 0;
    for (int t = 0; t < count; t++) {
        int at = order[t];
        Step& step = steps[t];
        step = {};
        step.square = static_cast<int16_t>(at);
        step.is_start = at == sweep_start;
        step.may_end = sweep_may_end[at];
        step.last = t == count - 1;
        taken[at] = true;
        // 1. The edges from squares taken before arrive, and free their slots.
        for (int dir = 0; dir < 4; dir++) {
            int beside = neighbour(at, dir);
            if (beside < 0) continue;
            untaken[beside]--;
            if (!taken[beside]) continue;
            int slot = edge_slot[beside * 4 + (dir ^ 2)];
            step.in_slot[step.in_count++] = static_cast<int8_t>(slot);
            free_slots |= 1u << slot;
        }
        // 2. The edges on to the squares not taken take the lowest free slots.
        for (int dir = 0; dir < 4; dir++) {
            int beside = neighbour(at, dir);
            if (beside < 0 || taken[beside]) continue;
            int slot = std::countr_zero(free_slots);
            free_slots &= ~(1u << slot);
            slot_count_used = slot + 1 > slot_count_used ? slot + 1 : slot_count_used;
            if (slot_count_used > SLOTS_TWO_WORDS) return false;
            edge_slot[at * 4 + dir] = static_cast<int8_t>(slot);
            Beyond& out = step.out[step.out_count++];
            out.slot = static_cast<int8_t>(slot);
            out.is_start = beside == sweep_start;
            out.may_end = sweep_may_end[beside];
            out.square = static_cast<int16_t>(beside);
        }
        // No piece: a new one through two edges, or an end on one; one piece:
        // on along an edge, or its end here.
        int m = step.out_count, most = std::max(m * (m - 1) / 2 + m, m + 1);
        step.growth_bits = static_cast<int8_t>(std::bit_width(static_cast<unsigned>(most - 1)));
    }
    // 3. What each neighbour beyond has and needs once its step is done.
    int bits = slot_count_used > SLOTS_ONE_WORD ? LINK_BITS<2> : LINK_BITS<1>;
    for (int t = 0; t < count; t++) taken[order[t]] = false;
    for (int t = 0; t < count; t++) {
        taken[order[t]] = true;
        for (int k = 0; k < steps[t].out_count; k++) {
            Beyond& out = steps[t].out[k];
            int beside = out.square;
            int rest = 0;
            for (int dir = 0; dir < 4; dir++) {
                int next = neighbour(beside, dir);
                if (next < 0) continue;
                if (!taken[next]) {
                    rest++;
                    continue;
                }
                int bit = bits * edge_slot[next * 4 + (dir ^ 2)];
                out.ins[bit / 64] |= 1ULL << bit % 64;
            }
            out.rest = static_cast<int8_t>(rest);
        }
    }
    step_count = count;
    return true;
}

template <int KW> static unsigned link(Key<KW> key, int slot) {
    return static_cast<unsigned>(key >> (LINK_BITS<KW> * slot)) & ((1u << LINK_BITS<KW>)-1);
}

template <int KW> static Key<KW> with_link(Key<KW> key, int slot, unsigned value) {
    int shift = LINK_BITS<KW> * slot;
    Key<KW> field = static_cast<Key<KW>>((1u << LINK_BITS<KW>)-1) << shift;
    return (key & ~field) | static_cast<Key<KW>>(value) << shift;
}

// Joins two piece ends at the square, each given as what its slot would hold
// (LINK_TAIL for an end of the path, LINK_TO + s for the piece ending at s):
// each end's slot now names the other.
template <int KW> static Key<KW> connect(Key<KW> key, unsigned one, unsigned other) {
    if (one != LINK_TAIL) key = with_link<KW>(key, static_cast<int>(one - LINK_TO), other);
    if (other != LINK_TAIL) key = with_link<KW>(key, static_cast<int>(other - LINK_TO), one);
    return key;
}

// How many bits are set, counted up to three (edges into one square).
template <int KW> static int up_to_three(Key<KW> bits) {
    if (!bits) return 0;
    bits &= bits - 1;
    if (!bits) return 1;
    return (bits & (bits - 1)) ? 3 : 2;
}

// Sends a state on unless a square beside the one just taken can no longer
// get its path edges: it has more than it may, or too few edges left to come.
template <int KW, int LIMBS>
static bool send_on(Key<KW> key, const uint64_t* count, const Step& step) {
    Key<KW> used = key | key >> 1 | key >> 2 | key >> 3; // a slot's low bit: a link
    if constexpr (KW == 2) used |= key >> 4;
    bool far_free = !(key >> far_bit & 1);
    for (int k = 0; k < step.out_count; k++) {
        const Beyond& out = step.out[k];
        int edges = up_to_three<KW>(used & read_key<KW>(out.ins));
        int most = out.is_start ? 1 : 2, least = out.is_start || (out.may_end && far_free) ? 1 : 2;
        if (edges > most || edges + out.rest < least) return true;
    }
    return add_state<KW, LIMBS, true>(key, count);
}

// The path is whole: right when no square is left and no other piece open.
template <int KW> static void finish_grown(Key<KW> rest, const Step& step, const uint64_t* count) {
    Key<KW> far_mark = static_cast<Key<KW>>(1) << far_bit;
    if (step.last && (rest & ~far_mark) == 0) mpn_add(total, total, limbs_max, count, limbs);
}

// Sends one state through the step's square.
template <int KW, int LIMBS>
static bool take_grown_state(Key<KW> key, const uint64_t* count, const Step& step) {
    // 1. The pieces that arrive: their slots' links, the slots cleared.
    unsigned arrived[2];
    int arriving_slot = -1, pieces = 0;
    Key<KW> rest = key;
    for (int k = 0; k < step.in_count; k++) {
        unsigned symbol = link<KW>(key, step.in_slot[k]);
        if (symbol == LINK_NONE) continue;
        if (pieces == 2) return true; // a third edge
        arriving_slot = step.in_slot[k];
        arrived[pieces++] = symbol;
        rest = with_link<KW>(rest, step.in_slot[k], LINK_NONE);
    }
    bool far_free = !(key >> far_bit & 1);
    bool may_end = step.is_start || (step.may_end && far_free);
    Key<KW> ending = step.is_start ? 0 : static_cast<Key<KW>>(1) << far_bit;
    const Beyond* out = step.out;
    // 2. No piece: a new one through the square, or from an end of the path.
    if (pieces == 0) {
        for (int x = 0; !step.is_start && x < step.out_count; x++)
            for (int y = x + 1; y < step.out_count; y++)
                if (!send_on<KW, LIMBS>(
                        connect<KW>(rest, LINK_TO + out[x].slot, LINK_TO + out[y].slot), count,
                        step))
                    return false;
        for (int x = 0; may_end && x < step.out_count; x++)
            if (!send_on<KW, LIMBS>(with_link<KW>(rest, out[x].slot, LINK_TAIL) | ending, count,
                                    step))
                return false;
        return true;
    }
    // 3. One piece: it goes on, or ends here.
    if (pieces == 1) {
        for (int x = 0; !step.is_start && x < step.out_count; x++)
            if (!send_on<KW, LIMBS>(connect<KW>(rest, arrived[0], LINK_TO + out[x].slot), count,
                                    step))
                return false;
        if (!may_end) return true;
        if (arrived[0] == LINK_TAIL) {
            finish_grown<KW>(rest, step, count);
            return true;
        }
        return send_on<KW, LIMBS>(connect<KW>(rest, arrived[0], LINK_TAIL) | ending, count, step);
    }
    // 4. Two pieces join, unless they are one (a loop) or the square is the start.
    if (step.is_start || arrived[0] == LINK_TO + static_cast<unsigned>(arriving_slot)) return true;
    if (arrived[0] == LINK_TAIL && arrived[1] == LINK_TAIL) {
        finish_grown<KW>(rest, step, count);
        return true;
    }
    return send_on<KW, LIMBS>(connect<KW>(rest, arrived[0], arrived[1]), count, step);
}

// Takes the step's square into every state of the current table.
template <int KW, int LIMBS> static bool sweep_step(int t) {
    const Step& step = steps[t];
    return take_every_state<KW, LIMBS, true>([&](Key<KW> key, const uint64_t* count) {
        return take_grown_state<KW, LIMBS>(key, count, step);
    });
}

// Whether to sweep in a grown order (laid out in steps) rather than by rows.
// Rows are kept where they are cheap or nearly as cheap as the best order.
static bool choose_sweep() {
    static int16_t order[MAX_PATH_SQUARES];
    constexpr double ROWS_CHEAP = 1e6; // about a million states: a few tens of ms
    if (count_sweep == SWEEP_BY_ROWS) return false;
    int count = order_by_rows(order);
    weigh_edges();
    double rows_cost = order_cost(order, count);
    if (count_sweep == SWEEP_CHOSEN && rows_cost < ROWS_CHEAP) return false;
    // The rows' sweep is the faster per state: a grown order must save half.
    double budget = count_sweep == SWEEP_GROWN ? HUGE_VAL : rows_cost / 2;
    if (grow_cheapest_order(order, count, budget) == HUGE_VAL) return false;
    // Taken backwards an order holds the same frontiers, but fewer states stay
    // open while the start square is still ahead: the direction that takes
    // it later where the frontier is wide.
    double forwards = order_cost(order, count, false, true);
    double backwards = order_cost(order, count, true, true);
    if (backwards < forwards) std::reverse(order, order + count);
    return lay_out_steps(order, count);
}

// ---- Count widths ------------------------------------------------------------

// The bits of the sum of the current counts.
static int exact_sum_bits() {
    const StateTable& table = tables[current_table];
    mp_limb_t sum[MAX_LIMBS + 1] = {};
    for (size_t s = 0; s < table.slot_count; s++) {
        const uint64_t* entry = table.words + s * stride();
        if (entry[0] != FREE_SLOT) mpn_add(sum, sum, limbs + 1, entry + key_words, limbs);
    }
    mp_size_t used = limbs + 1;
    while (used > 0 && sum[used - 1] == 0) used--;
    return used ? static_cast<int>(mpn_sizeinbase(sum, used, 2)) : 0;
}

// One more limb for every count of the current table, in the same slots.
static bool widen_counts() {
    StateTable& table = tables[current_table];
    size_t old_stride = stride(), new_stride = old_stride + 1;
    size_t need = table.slot_count * new_stride;
    if (need > table.allocated_words && !resize_block(table.words, table.allocated_words, need))
        return false;
    limbs++;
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
static bool keep_counts_exact(int growth) {
    if (limbs >= limbs_max || sum_bits + growth <= 64 * limbs) return true;
    sum_bits = exact_sum_bits();
    if (sum_bits + growth <= 64 * limbs) return true;
    return widen_counts();
}

// ---- The engine --------------------------------------------------------------

// Slots for the states a square sends on: a little more than it takes in, at
// most seven in ten slots used.
static size_t slots_for(size_t states) {
    size_t count = states / 7 * 12;
    return count > MIN_SLOTS ? count : MIN_SLOTS;
}

// Takes one square into every state: the square at row i, column j of a sweep
// by rows, or the square of step i of a grown order.
template <int KW, int LIMBS, bool GROWN> static bool sweep_and_swap(int i, int j) {
    if (!clear_table(tables[current_table ^ 1], slots_for(tables[current_table].size)))
        return false;
    if constexpr (GROWN) {
        if (!sweep_step<KW, LIMBS>(i)) return false;
    } else if (!sweep_square<KW, LIMBS>(i, j)) {
        return false;
    }
    current_table ^= 1;
    rows_behind = 0;
    return true;
}

template <bool GROWN> static bool take_square(int i, int j) {
    int growth = GROWN ? steps[i].growth_bits : 2;
    if (!keep_counts_exact(growth)) return false;
    sum_bits += growth;
    int width = limbs > 2 ? 0 : limbs;
    switch (key_words * 4 + width) {
    case 5:
        return sweep_and_swap<1, 1, GROWN>(i, j);
    case 6:
        return sweep_and_swap<1, 2, GROWN>(i, j);
    case 4:
        return sweep_and_swap<1, 0, GROWN>(i, j);
    case 9:
        return sweep_and_swap<2, 1, GROWN>(i, j);
    case 10:
        return sweep_and_swap<2, 2, GROWN>(i, j);
    default:
        return sweep_and_swap<2, 0, GROWN>(i, j);
    }
}

static size_t memory_allowed() {
    const char* setting = std::getenv("TRAZOR_MEMORY");
    if (!setting || !*setting) return DEFAULT_MEMORY_MIB * MIB;
    char* end = nullptr;
    unsigned long long mib = std::strtoull(setting, &end, 10);
    if (*end || setting[0] == '-') return DEFAULT_MEMORY_MIB * MIB;
    return mib > SIZE_MAX / MIB ? SIZE_MAX : static_cast<size_t>(mib) * MIB;
}

// The first table: one way to have taken nothing. A sweep that gave up may
// have left states waiting in the batch; they belong to tables now gone.
static bool begin_sweep() {
    batch_size = 0;
    StateTable& first = tables[current_table];
    if (!clear_table(first, MIN_SLOTS)) return false;
    std::memset(first.words, 0, stride() * 8);
    first.words[key_words] = 1;
    first.size = 1;
    sum_bits = 1;
    rows_behind = 0;
    return true;
}

// The sweep by rows: false when it ran past the memory bound.
static bool sweep_rows() {
    if (!begin_sweep()) return false;
    for (int i = 0; i < sweep_height; i++) {
        for (int j = 0; j < sweep_width; j++) {
            if (!sweep_path[i * sweep_width + j]) continue;
            if (!take_square<false>(i, j)) return false;
            if (tables[current_table].size == 0) return true;
        }
        // The position beside the square is empty at the end of a row; the
        // positions move one along, so that the next row begins with it.
        rows_behind++;
    }
    return true;
}

// The sweep in the grown order laid out in steps.
static bool sweep_grown() {
    if (!begin_sweep()) return false;
    for (int t = 0; t < step_count; t++) {
        if (!take_square<true>(t, 0)) return false;
        if (tables[current_table].size == 0) return true;
    }
    return true;
}

static char count_digits[MAX_LIMBS * 20 + 2];
static bool count_is_wide;

// Sets solution_count, and the digits when it does not hold the count.
static void report_total() {
    mp_size_t used = limbs_max;
    while (used > 0 && total[used - 1] == 0) used--;
    count_is_wide = used > 1 || (used == 1 && total[0] > static_cast<uint64_t>(INT64_MAX));
    solution_count = used ? static_cast<int64_t>(total[0]) : 0;
    if (!count_is_wide) return;
    solution_count = INT64_MAX;
    mp_limb_t copy[MAX_LIMBS];
    std::memcpy(copy, total, sizeof copy);
    size_t length = mpn_get_str(reinterpret_cast<unsigned char*>(count_digits), 10, copy, used);
    for (size_t k = 0; k < length; k++) count_digits[k] = static_cast<char>('0' + count_digits[k]);
    count_digits[length] = 0;
}

int count_paths(int16_t col, int16_t row) {
    if (key_pending()) exit_on_key();
    counted_states = 0;
    poll_countdown = POLL_EVERY;
    double bits = lay_out_sweep(row * BOARD_WIDTH + col);
    limbs_max = static_cast<int>(bits + 1) / 64 + 1;
    bool grown = !sweep_hopeless && choose_sweep();
    key_words = grown ? (slot_count_used > SLOTS_ONE_WORD ? 2 : 1) : sweep_width + 1 > 32 ? 2 : 1;
    far_bit = key_words == 1 ? LINK_BITS<1> * SLOTS_ONE_WORD : LINK_BITS<2> * SLOTS_TWO_WORDS;
    limbs = count_limbs_first;
    if (limbs_max < limbs) limbs_max = limbs;
    current_table = 0;
    bytes_allowed = memory_allowed();
    std::memset(total, 0, sizeof total);
    // No memory at all leaves every count to the search.
    bool counted = bytes_allowed > 0 && (sweep_hopeless || (grown ? sweep_grown() : sweep_rows()));
    release_tables();
    if (counted) report_total();
    return counted;
}

const char* solution_count_text() {
    static char text[24];
    if (count_is_wide && solution_count == INT64_MAX) return count_digits;
    std::snprintf(text, sizeof text, "%" PRId64, solution_count);
    return text;
}
