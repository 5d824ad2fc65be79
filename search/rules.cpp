// The pruning test of a numbered puzzle's rules. The rest of the path runs
// from the head through the numbers not yet visited, in order, to the end:
// a chain of segments, each a path between two fixed squares (the head, the
// numbers, an end square without a number) whose inner squares carry no
// number. So the inner squares of one segment lie in one piece of the open
// squares once the numbers and the end are taken out, and every such piece
// must hold the inner squares of some segment whose two ends both touch it.
// A piece that only one segment can cover is that segment's inside, whose
// colours then alternate between its two ends. A square with one open
// neighbour can only be the path's last, so the end.
#include "search/search.h"

#include <algorithm>
#include <bit>
#include <iterator>

// Whether the square is beside the head with no wall between them: the path
// may step from the head onto it.
static bool beside_head(const Search& s, int square, int head) {
    for (int dir = 0; dir < 4; dir++)
        if (square + DIR_OFFSET[dir] == head) return !(s.wall_sides[square] & (1 << dir));
    return false;
}

// The segments' ends in order into s.chain_squares, each marked in
// s.chain_index (stamped): the head, every number from the next one, and an
// end square without a number. Returns how many; 0 past CHAIN_MOST.
static int chain_ends(Search& s, int head) {
    int count = 0;
    auto add = [&](int square) {
        if (count < CHAIN_MOST) s.chain_index[square] = s.piece_stamp << 8 | uint32_t(count);
        s.chain_squares[count++] = static_cast<int16_t>(square);
    };
    add(head);
    const std::vector<int16_t>& numbers = s.rules->numbers;
    for (size_t k = static_cast<size_t>(s.next_number - 1);
         k < numbers.size() && count <= CHAIN_MOST; k++)
        add(numbers[k]);
    if (s.end_square >= 0 && !s.number_at[s.end_square] && count <= CHAIN_MOST) add(s.end_square);
    return count <= CHAIN_MOST ? count : 0;
}

// The chain index of the square, or -1 for none.
static int chain_of(const Search& s, int square) {
    uint32_t mark = s.chain_index[square];
    return mark >> 8 == s.piece_stamp ? static_cast<int>(mark & 0xFF) : -1;
}

// What one piece of the open squares without the chain's ends touches.
struct Piece {
    uint64_t ends;    // bit i: end i of the chain is beside it
    int count[2];     // its squares by colour
    bool dead_square; // a square in it that can only be last, not the end
};

// Floods the piece of `first` (stamped as seen), the chain's ends left out.
static Piece flood_piece(Search& s, int head, int first) {
    Piece piece{0, {0, 0}, false};
    int top = 0;
    s.piece_queue[top++] = static_cast<int16_t>(first);
    s.piece_seen[first] = s.piece_stamp;
    while (top) {
        int square = s.piece_queue[--top];
        uint8_t cell = s.board.cells[square];
        piece.count[square_colour(square)]++;
        bool at_head = beside_head(s, square, head);
        if (at_head) piece.ends |= 1;
        if (open_sides(cell) + at_head <= 1) piece.dead_square = true;
        for (int dir = 0; dir < 4; dir++) {
            if (cell & (1 << dir)) continue;
            int next = square + DIR_OFFSET[dir];
            if (int end = chain_of(s, next); end >= 0) {
                piece.ends |= uint64_t{1} << end;
            } else if (s.piece_seen[next] != s.piece_stamp) {
                s.piece_seen[next] = s.piece_stamp;
                s.piece_queue[top++] = static_cast<int16_t>(next);
            }
        }
    }
    return piece;
}

// Whether the squares of a piece can be the inside of the segment between
// ends a and b: from a's other colour, alternating, to b's other colour.
static bool colours_fit_between(const Piece& piece, int a, int b) {
    int ca = square_colour(a), cb = square_colour(b);
    int length = piece.count[0] + piece.count[1];
    if ((length & 1) != (ca == cb)) return false;
    return piece.count[ca ^ 1] == (length + 1) / 2 && piece.count[ca] == length / 2;
}

// Whether the squares of a piece can follow end a to the path's end.
static bool colours_fit_after(const Piece& piece, int a) {
    int ca = square_colour(a);
    int length = piece.count[0] + piece.count[1];
    return piece.count[ca ^ 1] == (length + 1) / 2 && piece.count[ca] == length / 2;
}

// The segments whose two ends are side by side: bit i - 1 for the segment
// from end i - 1 to end i. A number that can only be last but is not the end
// is found here too (as *dead).
static uint64_t joined_segments(const Search& s, int head, int ends, bool& dead) {
    uint64_t joined = 0;
    dead = false;
    for (int i = 1; i < ends; i++) {
        int a = s.chain_squares[i - 1], b = s.chain_squares[i];
        uint8_t cell = s.board.cells[b];
        bool may_be_last = b == s.end_square || (s.end_square < 0 && i == ends - 1);
        if (!may_be_last && open_sides(cell) + beside_head(s, b, head) <= 1) dead = true;
        bool side_by_side = i == 1 ? beside_head(s, b, head) : false;
        for (int dir = 0; i > 1 && dir < 4; dir++)
            side_by_side |= b + DIR_OFFSET[dir] == a && !(cell & (1 << dir));
        if (side_by_side) joined |= uint64_t{1} << (i - 1);
    }
    return joined;
}

int rules_block(Search& s, int16_t col, int16_t row) {
    int head = row * BOARD_WIDTH + col;
    // 1. A fresh stamp marks this test's squares; when the stamps run out
    // the old ones are cleared.
    if (++s.piece_stamp == 1u << 24) {
        std::fill(std::begin(s.piece_seen), std::end(s.piece_seen), 0u);
        std::fill(std::begin(s.chain_index), std::end(s.chain_index), 0u);
        s.piece_stamp = 1;
    }
    int ends = chain_ends(s, head);
    if (!ends) return 0;
    bool free_end = s.end_square < 0;
    uint64_t last = uint64_t{1} << (ends - 1);
    bool dead = false;
    uint64_t covered = joined_segments(s, head, ends, dead);
    if (dead) return 1;
    // 2. Each piece: which segments may hold it; one that only one segment
    // may hold is that segment's inside, and no other piece's.
    uint64_t taken_whole = 0;
    bool tail_taken = false;
    for (int r = 0; r < BOARD_HEIGHT; r++) {
        for (uint64_t open = s.open_rows[r]; open; open &= open - 1) {
            int square = r * BOARD_WIDTH + std::countr_zero(open);
            if (s.piece_seen[square] == s.piece_stamp || chain_of(s, square) >= 0) continue;
            Piece piece = flood_piece(s, head, square);
            if (piece.dead_square && !free_end) return 1;
            uint64_t segments = piece.ends & piece.ends >> 1;
            bool tail = free_end && piece.ends & last;
            covered |= segments;
            if (!segments && !tail) return 1;
            if (std::popcount(segments) + tail != 1) continue;
            if (tail) {
                if (tail_taken || !colours_fit_after(piece, s.chain_squares[ends - 1])) return 1;
                tail_taken = true;
                continue;
            }
            int i = std::countr_zero(segments) + 1;
            if (taken_whole & segments) return 1;
            taken_whole |= segments;
            if (!colours_fit_between(piece, s.chain_squares[i - 1], s.chain_squares[i])) return 1;
        }
    }
    // 3. Every segment has its ends side by side or a piece to run through.
    uint64_t all = ends > 1 ? ~uint64_t{0} >> (65 - ends) : 0;
    return (covered & all) != all;
}
