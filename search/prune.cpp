// The pruning tests. The original two answer from the counts and the rows of
// open squares that mark_visited and unmark_visited keep; the extra tests,
// run only where no trace shows the steps, cut further branches that cannot
// cover the open squares. They read the Search's open squares and keep their
// scratch in it.
#include "search/search.h"

#include <algorithm>
#include <iterator>

int too_many_dead_ends(const Search& s) {
    return s.dead_end_count > 2;
}

// ---- floor_is_split: a flood over whole rows ------------------------------

// The runs of open squares in `open` that hold a square of `seeds` (seeds
// lie within open). Adding the seeds carries through each run up to its top;
// the shifts fill the rest of it downward.
static uint64_t fill_runs(uint64_t seeds, uint64_t open) {
    uint64_t up = (((open + seeds) ^ open) | seeds) & open;
    uint64_t down = seeds, through = open;
    for (int shift = 1; shift < 64; shift *= 2) {
        down |= through & (down >> shift);
        through &= through >> shift;
    }
    return up | down;
}

// Lets the region of row `row` grow from the reached squares of a row beside
// it; true when it grew.
static bool spread_into(Search& s, int row, uint64_t beside) {
    uint64_t seeds = beside & s.open_rows[row] & ~s.reached_rows[row];
    if (!seeds) return false;
    s.reached_rows[row] = fill_runs(seeds | s.reached_rows[row], s.open_rows[row]);
    return true;
}

int floor_is_split(Search& s) {
    const uint64_t* open_rows = s.open_rows;
    uint64_t* reached_rows = s.reached_rows;
    int first = 0, last = BOARD_HEIGHT - 1;
    while (first < BOARD_HEIGHT && !open_rows[first]) first++;
    if (first == BOARD_HEIGHT) return 0;
    while (!open_rows[last]) last--;
    for (int row = first; row <= last; row++) reached_rows[row] = 0;
    uint64_t seed = open_rows[first] & (~open_rows[first] + 1);
    reached_rows[first] = fill_runs(seed, open_rows[first]);
    // Sweeps down and up, each carrying the region across every row it
    // reaches, until neither sweep adds a square.
    for (bool grew = true; grew;) {
        grew = false;
        for (int row = first + 1; row <= last; row++)
            grew |= spread_into(s, row, reached_rows[row - 1]);
        for (int row = last - 1; row >= first; row--)
            grew |= spread_into(s, row, reached_rows[row + 1]);
    }
    for (int row = first; row <= last; row++)
        if (reached_rows[row] != open_rows[row]) return 1;
    return 0;
}

// ---- Colours --------------------------------------------------------------

// 1 unless `own` squares of a square's colour and `other` of the opposite
// one can follow it on a path: it alternates, the other colour first.
static int colours_cannot_follow(int own, int other) {
    int k = own + other;
    return other != (k + 1) / 2 || own != k / 2;
}

// Every step changes colour, so the rest of the path takes the colours in
// turn, beginning with the one opposite to the head's. A move removes a
// square of the new head's colour, so once the counts fit they fit at every
// later square too: the search asks at its start only.
int colours_unbalanced(const Search& s, int16_t col, int16_t row) {
    int own = (col + row) & 1;
    return colours_cannot_follow(s.open_count[own], s.open_count[own ^ 1]);
}

// ---- Dead ends --------------------------------------------------------------

// The lowest direction in a set of directions.
constexpr int8_t FIRST_WAY[16] = {0, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0};

// An open square with at most one open neighbour can be left no more once
// entered, so it is the path's last square, unless it is the next one,
// entered from the head. Away from the head: one without any open neighbour
// can never be entered, and two such squares cannot both be last. Beside the
// head: one with no other open neighbour can only be the next square, and
// with it the path ends, so no other open square may remain.
int dead_ends_block(const Search& s, int16_t col, int16_t row) {
    const uint8_t* grid = s.board.cells;
    int head = row * BOARD_WIDTH + col;
    int beside_dead = 0, beside_isolated = 0;
    for (int dir = 0; dir < 4; dir++) {
        if (grid[head] & (1 << dir)) continue;
        int degree = open_sides(grid[head + DIR_OFFSET[dir]]);
        beside_dead += degree <= 1;
        beside_isolated += degree == 0;
    }
    if (s.isolated_count > beside_isolated) return 1;
    if (s.dead_end_count - beside_dead > 1) return 1;
    return beside_isolated > 0 && s.open_count[0] + s.open_count[1] > 1;
}

// ---- Cut squares ----------------------------------------------------------

// One depth-first pass over the open squares from the head (Tarjan's
// low-link). All arrays are fixed, in the Search: nothing is allocated. A
// square's entry in reached_in_pass holds the stamp of the pass that reached it
// and its order in that pass. What the pass learns goes to far_first, far_end
// (every cut square's far side must hold the path's end, so their order
// numbers must share an interval) and end_order.
constexpr int ORDER_BITS = 11;
static_assert(MAX_FLOOR + 1 < 1 << ORDER_BITS, "an order number fits beside the stamp");
constexpr uint32_t STAMP_END = uint32_t{1} << (32 - ORDER_BITS);

// The square `cut` separates the piece of the pass below it, with order
// numbers from `first` to `end`, from the head. The path crosses a cut square
// once: it covers the near side, ends that part on the cut square and goes on
// into the far side for good. So 1 when a second piece hangs off the same
// square, the far sides do not nest, or either side's colours cannot be
// covered in that order.
static int cut_blocks(Search& s, int head, PassFrame& cut, const PassFrame& piece, int first,
                      int end) {
    if (++cut.cuts > 1) return 1;
    s.far_first = static_cast<int16_t>(std::max<int>(s.far_first, first));
    s.far_end = static_cast<int16_t>(std::min<int>(s.far_end, end));
    if (s.far_first >= s.far_end) return 1;
    int head_colour = square_colour(head), cut_colour = square_colour(cut.square);
    int near_own = s.open_count[head_colour] - piece.count[head_colour];
    int near_other = s.open_count[head_colour ^ 1] - piece.count[head_colour ^ 1];
    // The near side, the cut square included, follows the head and ends on
    // the cut square: of odd length it ends on the other colour.
    if (colours_cannot_follow(near_own, near_other)) return 1;
    if ((cut_colour != head_colour) != ((near_own + near_other) & 1)) return 1;
    return colours_cannot_follow(piece.count[cut_colour], piece.count[cut_colour ^ 1]);
}

// Enters a square in the pass; it becomes the top of the stack. The head is
// on the path and counts for no colour.
static void pass_enter(Search& s, int head, int square, int& top, int16_t& order) {
    s.reached_in_pass[square] = s.pass_stamp << ORDER_BITS | static_cast<uint32_t>(order);
    uint8_t ways = ~s.board.cells[square] & CELL_SHUT_ALL;
    PassFrame& frame = s.pass_stack[++top] =
        PassFrame{static_cast<int16_t>(square), order, order, ways, 0, {0, 0}};
    order++;
    if (square == head) return;
    frame.count[square_colour(square)] = 1;
    // Shut bits hide the way back to the head, which is on the path; a
    // square beside it reaches back to order 0.
    int away = square - head;
    if (away == 1 || away == -1 || away == BOARD_WIDTH || away == -BOARD_WIDTH)
        frame.low = 0;
    else if (open_sides(s.board.cells[square]) <= 1)
        s.end_order = frame.order;
    // A numbered puzzle's end square is the path's last too.
    if (square == s.end_square) s.end_order = frame.order;
}

// Leaves the top square of the pass; 1 when what it closes blocks the path.
static int pass_leave(Search& s, int head, int& top, int16_t order) {
    PassFrame& done = s.pass_stack[top--];
    PassFrame& parent = s.pass_stack[top];
    parent.low = std::min(parent.low, done.low);
    parent.count[0] = static_cast<int16_t>(parent.count[0] + done.count[0]);
    parent.count[1] = static_cast<int16_t>(parent.count[1] + done.count[1]);
    if (parent.square == head) return ++parent.cuts > 1; // the open squares fall apart
    if (done.low < parent.order) return 0;
    return cut_blocks(s, head, parent, done, done.order, order);
}

// 1 when the open squares fall apart, or their cut squares leave the path no
// way through them (see cut_blocks), or the square that must be last lies
// outside the far side of a cut square.
int cut_squares_block(Search& s, int16_t col, int16_t row) {
    int head = row * BOARD_WIDTH + col;
    // A fresh stamp marks the squares of this pass; when the stamps run out
    // the old ones are cleared.
    if (++s.pass_stamp == STAMP_END) {
        std::fill(std::begin(s.reached_in_pass), std::end(s.reached_in_pass), 0u);
        s.pass_stamp = 1;
    }
    s.far_first = 0, s.far_end = MAX_FLOOR + 1, s.end_order = -1;
    int top = -1;
    int16_t order = 0;
    pass_enter(s, head, head, top, order);
    for (;;) {
        PassFrame& frame = s.pass_stack[top];
        if (!frame.ways) {
            if (top == 0) break;
            if (pass_leave(s, head, top, order)) return 1;
            continue;
        }
        int dir = FIRST_WAY[frame.ways];
        frame.ways &= frame.ways - 1;
        int next = frame.square + DIR_OFFSET[dir];
        uint32_t reached = s.reached_in_pass[next];
        if (reached >> ORDER_BITS == s.pass_stamp)
            frame.low = std::min<int16_t>(frame.low,
                                          static_cast<int16_t>(reached & ((1 << ORDER_BITS) - 1)));
        else
            pass_enter(s, head, next, top, order);
    }
    if (order - 1 < s.open_count[0] + s.open_count[1]) return 1;
    return s.end_order >= 0 && (s.end_order < s.far_first || s.end_order >= s.far_end);
}
