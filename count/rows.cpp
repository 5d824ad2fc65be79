// The sweep by rows. The squares are taken one at a time, row after row of
// the sweep's layout (rows or columns of the picture, whichever keeps the
// frontier narrower). The frontier is the line between the squares already
// taken and the rest: one position below each column, and one beside the
// square about to be taken. A state says, for each position, whether a path
// edge crosses it and, if so, how the piece of path behind it ends: at another
// crossing further right (an opening bracket), further left (a closing
// bracket), or at an end of the whole path, the start square or the far end
// (a tail). Pieces never cross, so brackets nest.
//
// A path square takes every choice of edges toward its right and lower
// neighbours that keeps its degree right (the start square one, the far end
// one, every other two), no piece closes into a loop, and the whole path is
// counted when its two ends meet with nothing else left on the frontier and no
// path square left after.
#include "count/square.h"

// What crosses one frontier position: two bits.
constexpr unsigned PLUG_NONE = 0;
constexpr unsigned PLUG_OPEN = 1;  // the piece's other end crosses further right
constexpr unsigned PLUG_CLOSE = 2; // the piece's other end crosses further left
constexpr unsigned PLUG_TAIL = 3;  // the piece's other end is an end of the path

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

// A whole path: its ends met with no other piece open and no square left.
template <int KW>
static void finish_path(SweepWorker& worker, Key<KW> rest, int index, const uint64_t* count) {
    const Sweep& sweep = *worker.sweep;
    if (rest == 0 && index >= sweep.sweep_last)
        mpn_add(worker.total, worker.total, sweep.limbs_max, count, sweep.limbs);
}

// The piece crossing at position ends at this square: its other end becomes
// an end of the path, or, when that already was one, the path is whole.
template <int KW, int LIMBS>
static bool end_piece(SweepWorker& worker, Key<KW> key, Key<KW> rest, int position, int index,
                      const uint64_t* count) {
    if (plug<KW>(key, position) == PLUG_TAIL) {
        finish_path<KW>(worker, rest, index, count);
        return true;
    }
    Key<KW> ended = with_plug<KW>(rest, partner<KW>(key, position), PLUG_TAIL);
    return add_state<KW, LIMBS>(worker, ended, count);
}

// The two pieces crossing at the square's left and upper sides join in it.
template <int KW, int LIMBS>
static bool join_pieces(SweepWorker& worker, Key<KW> key, Key<KW> rest, int left_at, int index,
                        const uint64_t* count) {
    int up_at = left_at + 1;
    unsigned left = plug<KW>(key, left_at), up = plug<KW>(key, up_at);
    if (left == PLUG_OPEN && up == PLUG_CLOSE) return true; // a loop
    if (left == PLUG_TAIL && up == PLUG_TAIL) {
        finish_path<KW>(worker, rest, index, count);
        return true;
    }
    if (left == PLUG_CLOSE && up == PLUG_OPEN) return add_state<KW, LIMBS>(worker, rest, count);
    if (left == PLUG_TAIL || up == PLUG_TAIL) {
        int bracket = left == PLUG_TAIL ? up_at : left_at;
        Key<KW> joined = with_plug<KW>(rest, partner<KW>(key, bracket), PLUG_TAIL);
        return add_state<KW, LIMBS>(worker, joined, count);
    }
    // Two brackets of one kind: the inner one's partner takes their kind.
    int inner = left == PLUG_OPEN ? up_at : left_at;
    return add_state<KW, LIMBS>(worker, with_plug<KW>(rest, partner<KW>(key, inner), left), count);
}

// The key with the two positions at the square replaced.
template <int KW>
static Key<KW> with_pair(Key<KW> rest, int left_at, unsigned down, unsigned right) {
    return rest | static_cast<Key<KW>>(down | right << 2) << (2 * left_at);
}

// Sends one state through the square at sweep index, whose left and upper
// sides are the positions left_at and left_at + 1.
template <int KW, int LIMBS>
static bool take_state(SweepWorker& worker, Key<KW> key, const uint64_t* count, int index,
                       int left_at, bool right, bool down) {
    const Sweep& sweep = *worker.sweep;
    bool is_start = index == sweep.sweep_start;
    unsigned left = plug<KW>(key, left_at), up = plug<KW>(key, left_at + 1);
    Key<KW> rest = key & ~(static_cast<Key<KW>>(15) << (2 * left_at));
    // The far end is free while the only tail, if any, is the start's.
    bool may_end = is_start || (sweep.sweep_may_end[index] &&
                                tail_count<KW>(key) == (index > sweep.sweep_start ? 1 : 0));
    if (left == PLUG_NONE && up == PLUG_NONE) {
        // A new piece: through the square, or from an end of the path.
        if (!is_start && right && down &&
            !add_state<KW, LIMBS>(worker, with_pair<KW>(rest, left_at, PLUG_OPEN, PLUG_CLOSE),
                                  count))
            return false;
        if (!may_end) return true;
        if (right &&
            !add_state<KW, LIMBS>(worker, with_pair<KW>(rest, left_at, 0, PLUG_TAIL), count))
            return false;
        return !down ||
               add_state<KW, LIMBS>(worker, with_pair<KW>(rest, left_at, PLUG_TAIL, 0), count);
    }
    if (left == PLUG_NONE || up == PLUG_NONE) {
        // One piece arrives: it goes on, or ends here.
        unsigned symbol = left | up;
        if (!is_start && right &&
            !add_state<KW, LIMBS>(worker, with_pair<KW>(rest, left_at, 0, symbol), count))
            return false;
        if (!is_start && down &&
            !add_state<KW, LIMBS>(worker, with_pair<KW>(rest, left_at, symbol, 0), count))
            return false;
        return !may_end ||
               end_piece<KW, LIMBS>(worker, key, rest, left ? left_at : left_at + 1, index, count);
    }
    // Two pieces arrive and join.
    return is_start || join_pieces<KW, LIMBS>(worker, key, rest, left_at, index, count);
}

// Takes the square at sweep row i, column j into every state of the current
// table, which the rows ended since the last square leave shifted.
template <int KW, int LIMBS> static bool sweep_square(SweepWorker& worker, int i, int j) {
    const Sweep& sweep = *worker.sweep;
    int index = i * sweep.sweep_width + j;
    bool right = path_at(sweep, i, j + 1) && side_open(sweep, index, DIR_RIGHT);
    bool down = path_at(sweep, i + 1, j) && side_open(sweep, index, DIR_DOWN);
    int shift = 2 * sweep.rows_behind;
    return take_every_state<KW, LIMBS, false>(worker, [&](Key<KW> key, const uint64_t* count) {
        return take_state<KW, LIMBS>(worker, key << shift, count, index, j, right, down);
    });
}

bool sweep_rows(Sweep& sweep) {
    if (!begin_sweep(sweep.caller)) return false;
    sweep.rows_behind = 0;
    for (int i = 0; i < sweep.sweep_height; i++) {
        for (int j = 0; j < sweep.sweep_width; j++) {
            if (!sweep.sweep_path[i * sweep.sweep_width + j]) continue;
            // A square sends a state on to at most three.
            auto take = [i, j]<int KW, int LIMBS>(SweepWorker& worker) {
                return sweep_square<KW, LIMBS>(worker, i, j);
            };
            sweep.square_position = j;
            if (!take_square<false>(sweep, 2, take)) return false;
            sweep.rows_behind = 0;
            if (states_held(sweep) == 0) return true;
        }
        // The position beside the square is empty at the end of a row; the
        // positions move one along, so that the next row begins with it.
        sweep.rows_behind++;
    }
    return true;
}
