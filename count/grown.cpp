// The sweep in an order grown along the picture. A picture of rooms joined by
// corridors has no one direction that keeps the frontier narrow: rows cross a
// tall corridor lengthwise, columns a wide one. The squares are then taken in
// an order the planner grew, and the frontier is the set of edges between the
// squares taken and the rest. Each such edge keeps one slot while it is on the
// frontier; a slot says whether a path edge runs there and, if so, where the
// piece behind it ends: at another slot (whose number it holds) or at an end
// of the path. Slots are fixed per step, not per state, so equal states have
// equal keys without renaming.
#include "count/square.h"

#include <algorithm>
#include <bit>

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

// Gives every frontier edge of the order a slot, the lowest free one, and
// lays out the steps; false when the order needs more slots than a key holds.
bool lay_out_steps(Sweep& sweep, int count) {
    int8_t* edge_slot = sweep.scratch.edge_slot;
    int8_t* untaken = sweep.scratch.untaken;
    bool* taken = sweep.scratch.taken;
    const int16_t* order = sweep.order;
    for (int t = 0; t < count; t++) {
        int at = order[t], sides = 0;
        for (int dir = 0; dir < 4; dir++) sides += neighbour(sweep, at, dir) >= 0;
        untaken[at] = static_cast<int8_t>(sides), taken[at] = false;
    }
    uint32_t free_slots = ~0u;
    int& slot_count_used = sweep.slot_count_used;
    slot_count_used = 0;
    for (int t = 0; t < count; t++) {
        int at = order[t];
        Step& step = sweep.steps[t];
        step = {};
        step.square = static_cast<int16_t>(at);
        step.is_start = at == sweep.sweep_start;
        step.may_end = sweep.sweep_may_end[at];
        step.last = t == count - 1;
        taken[at] = true;
        // 1. The edges from squares taken before arrive, and free their slots.
        for (int dir = 0; dir < 4; dir++) {
            int beside = neighbour(sweep, at, dir);
            if (beside < 0) continue;
            untaken[beside]--;
            if (!taken[beside]) continue;
            int slot = edge_slot[beside * 4 + (dir ^ 2)];
            step.in_slot[step.in_count++] = static_cast<int8_t>(slot);
            free_slots |= 1u << slot;
        }
        // 2. The edges on to the squares not taken take the lowest free slots.
        for (int dir = 0; dir < 4; dir++) {
            int beside = neighbour(sweep, at, dir);
            if (beside < 0 || taken[beside]) continue;
            int slot = std::countr_zero(free_slots);
            free_slots &= ~(1u << slot);
            slot_count_used = slot + 1 > slot_count_used ? slot + 1 : slot_count_used;
            if (slot_count_used > SLOTS_TWO_WORDS) return false;
            edge_slot[at * 4 + dir] = static_cast<int8_t>(slot);
            Beyond& out = step.out[step.out_count++];
            out.slot = static_cast<int8_t>(slot);
            out.is_start = beside == sweep.sweep_start;
            out.may_end = sweep.sweep_may_end[beside];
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
        for (int k = 0; k < sweep.steps[t].out_count; k++) {
            Beyond& out = sweep.steps[t].out[k];
            int beside = out.square;
            int rest = 0;
            for (int dir = 0; dir < 4; dir++) {
                int next = neighbour(sweep, beside, dir);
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
    sweep.step_count = count;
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
static bool send_on(SweepWorker& worker, Key<KW> key, const uint64_t* count, const Step& step) {
    Key<KW> used = key | key >> 1 | key >> 2 | key >> 3; // a slot's low bit: a link
    if constexpr (KW == 2) used |= key >> 4;
    bool far_free = !(key >> worker.sweep->far_bit & 1);
    for (int k = 0; k < step.out_count; k++) {
        const Beyond& out = step.out[k];
        int edges = up_to_three<KW>(used & read_key<KW>(out.ins));
        int most = out.is_start ? 1 : 2, least = out.is_start || (out.may_end && far_free) ? 1 : 2;
        if (edges > most || edges + out.rest < least) return true;
    }
    return add_state<KW, LIMBS, true>(worker, key, count);
}

// The path is whole: right when no square is left and no other piece open.
template <int KW>
static void finish_grown(SweepWorker& worker, Key<KW> rest, const Step& step,
                         const uint64_t* count) {
    const Sweep& sweep = *worker.sweep;
    Key<KW> far_mark = static_cast<Key<KW>>(1) << sweep.far_bit;
    if (step.last && (rest & ~far_mark) == 0)
        mpn_add(worker.total, worker.total, sweep.limbs_max, count, sweep.limbs);
}

// Sends one state through the step's square.
template <int KW, int LIMBS>
static bool take_grown_state(SweepWorker& worker, Key<KW> key, const uint64_t* count,
                             const Step& step) {
    int far_bit = worker.sweep->far_bit;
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
                        worker, connect<KW>(rest, LINK_TO + out[x].slot, LINK_TO + out[y].slot),
                        count, step))
                    return false;
        for (int x = 0; may_end && x < step.out_count; x++)
            if (!send_on<KW, LIMBS>(worker, with_link<KW>(rest, out[x].slot, LINK_TAIL) | ending,
                                    count, step))
                return false;
        return true;
    }
    // 3. One piece: it goes on, or ends here.
    if (pieces == 1) {
        for (int x = 0; !step.is_start && x < step.out_count; x++)
            if (!send_on<KW, LIMBS>(worker, connect<KW>(rest, arrived[0], LINK_TO + out[x].slot),
                                    count, step))
                return false;
        if (!may_end) return true;
        if (arrived[0] == LINK_TAIL) {
            finish_grown<KW>(worker, rest, step, count);
            return true;
        }
        return send_on<KW, LIMBS>(worker, connect<KW>(rest, arrived[0], LINK_TAIL) | ending, count,
                                  step);
    }
    // 4. Two pieces join, unless they are one (a loop) or the square is the start.
    if (step.is_start || arrived[0] == LINK_TO + static_cast<unsigned>(arriving_slot)) return true;
    if (arrived[0] == LINK_TAIL && arrived[1] == LINK_TAIL) {
        finish_grown<KW>(worker, rest, step, count);
        return true;
    }
    return send_on<KW, LIMBS>(worker, connect<KW>(rest, arrived[0], arrived[1]), count, step);
}

// Takes the step's square into every state of the current table.
template <int KW, int LIMBS> static bool sweep_step(SweepWorker& worker, int t) {
    const Step& step = worker.sweep->steps[t];
    return take_every_state<KW, LIMBS, true>(worker, [&](Key<KW> key, const uint64_t* count) {
        return take_grown_state<KW, LIMBS>(worker, key, count, step);
    });
}

int grown_key_words(const Sweep& sweep) {
    return sweep.slot_count_used > SLOTS_ONE_WORD ? 2 : 1;
}

bool sweep_grown(Sweep& sweep) {
    sweep.far_bit =
        sweep.key_words == 1 ? LINK_BITS<1> * SLOTS_ONE_WORD : LINK_BITS<2> * SLOTS_TWO_WORDS;
    if (!begin_sweep(sweep.caller)) return false;
    for (int t = 0; t < sweep.step_count; t++) {
        auto take = [t]<int KW, int LIMBS>(SweepWorker& worker) {
            return sweep_step<KW, LIMBS>(worker, t);
        };
        if (!take_square<true>(sweep, sweep.steps[t].growth_bits, take)) return false;
        if (states_held(sweep) == 0) return true;
    }
    return true;
}
