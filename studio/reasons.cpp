// Why a picture has no path, from tests that cost a pass or a few over its
// squares: the floor in pieces, a floor square with no floor beside it, more
// dead ends than a path has ends, a square whose removal leaves more pieces
// than a path can visit in turn, and the colours of a checkerboard, which a
// path alternates. Each reason names its squares by row:column of the picture
// and lists them all, so that the page can mark them.
//
// Transitional: a copy of pic/reasons.cpp that keeps the squares; it goes
// when the maker library's no_path_reasons lands.
#include "studio/questions.h"

#include <string>
#include <vector>

// Reasons name at most this many squares in words; the rest are counted.
constexpr int NAMED_SQUARES = 6;

static int start_square() {
    return start_row * BOARD_WIDTH + start_col;
}

// The path's squares: the floor and the start.
static bool on_path(int index) {
    return index == start_square() || !(cells[index] & CELL_NOT_FLOOR);
}

// The path square one step away, or -1: the start may stand in the grid's
// first row or column, with no square beyond.
static int step_to(int index, int dir) {
    int row = index / BOARD_WIDTH + DIR_ROW[dir], col = index % BOARD_WIDTH + DIR_COL[dir];
    if (row < 0 || col < 0 || row >= BOARD_HEIGHT || col >= BOARD_WIDTH) return -1;
    int next = row * BOARD_WIDTH + col;
    return on_path(next) ? next : -1;
}

static int path_neighbours(int index) {
    int count = 0;
    for (int dir = 0; dir < 4; dir++) count += step_to(index, dir) >= 0;
    return count;
}

static std::string square_name(int index) {
    return std::to_string(index / BOARD_WIDTH + 1) + ":" + std::to_string(index % BOARD_WIDTH + 1);
}

// "r:c, r:c and 3 more" for a list of squares.
static std::string square_list(const std::vector<int>& squares) {
    std::string text;
    int size = static_cast<int>(squares.size());
    int shown = size < NAMED_SQUARES ? size : NAMED_SQUARES;
    for (int k = 0; k < shown; k++) text += (k ? ", " : "") + square_name(squares[k]);
    if (size > shown) text += " and " + std::to_string(size - shown) + " more";
    return text;
}

// The pieces the path squares fall into with `skip` taken out (-1: none):
// each piece's number in piece[] (0 for none), its first square in firsts.
static int find_pieces(int skip, std::vector<int>& piece, std::vector<int>& firsts) {
    piece.assign(BOARD_CELLS, 0);
    firsts.clear();
    std::vector<int> queue;
    for (int first = 0; first < BOARD_CELLS; first++) {
        if (first == skip || piece[first] || !on_path(first)) continue;
        firsts.push_back(first);
        int number = static_cast<int>(firsts.size());
        piece[first] = number;
        queue.assign(1, first);
        for (size_t k = 0; k < queue.size(); k++)
            for (int dir = 0; dir < 4; dir++) {
                int next = step_to(queue[k], dir);
                if (next < 0 || next == skip || piece[next]) continue;
                piece[next] = number;
                queue.push_back(next);
            }
    }
    return static_cast<int>(firsts.size());
}

// The pieces apart from the start's: every square of them is marked.
static void pieces_reason(std::vector<Reason>& reasons) {
    std::vector<int> piece, firsts;
    int count = find_pieces(-1, piece, firsts);
    if (count < 2) return;
    std::vector<int> others, marked;
    for (int first : firsts)
        if (piece[first] != piece[start_square()]) others.push_back(first);
    for (int index = 0; index < BOARD_CELLS; index++)
        if (piece[index] && piece[index] != piece[start_square()]) marked.push_back(index);
    reasons.push_back({"the floor falls into " + std::to_string(count) +
                           " pieces that no path joins: the start's, and those at " +
                           square_list(others),
                       marked});
}

static void lone_squares_reason(std::vector<Reason>& reasons) {
    std::vector<int> lone;
    for (int index = 0; index < BOARD_CELLS; index++)
        if (on_path(index) && index != start_square() && path_neighbours(index) == 0)
            lone.push_back(index);
    if (path_neighbours(start_square()) == 0)
        reasons.push_back({"no floor square beside the start at " + square_name(start_square()) +
                               ": no path leaves it",
                           {start_square()}});
    if (lone.empty()) return;
    reasons.push_back({std::string(lone.size() == 1 ? "a floor square" : "floor squares") +
                           " with no floor square beside " + (lone.size() == 1 ? "it" : "them") +
                           ": " + square_list(lone),
                       lone});
}

// A square with a single neighbour can only be the path's far end.
static void dead_ends_reason(std::vector<Reason>& reasons) {
    std::vector<int> dead;
    for (int index = 0; index < BOARD_CELLS; index++)
        if (on_path(index) && index != start_square() && path_neighbours(index) == 1)
            dead.push_back(index);
    if (dead.size() < 2) return;
    reasons.push_back({std::to_string(dead.size()) +
                           " floor squares with a single neighbour, and each can only be the far "
                           "end: " +
                           square_list(dead),
                       dead});
}

// A path passes a square once: the squares before it lie in one piece of the
// rest, those after it in one other. So a square whose removal leaves three
// pieces or more, or a start that leaves two, allows no path.
static void cut_square_reason(std::vector<Reason>& reasons) {
    std::vector<int> piece, firsts, cuts;
    for (int index = 0; index < BOARD_CELLS; index++) {
        if (!on_path(index) || path_neighbours(index) < 2) continue;
        int count = find_pieces(index, piece, firsts);
        if (count >= 3 || (index == start_square() && count >= 2)) cuts.push_back(index);
    }
    if (cuts.empty()) return;
    reasons.push_back({std::string(cuts.size() == 1 ? "a square" : "squares") +
                           " that a path passes once, whose removal leaves more pieces than it "
                           "can visit in turn: " +
                           square_list(cuts),
                       cuts});
}

// The path alternates colours from the start's: of its other squares as many
// have the other colour as the start's, or one more. No square is marked: the
// fault is in the counts.
static void colours_reason(std::vector<Reason>& reasons) {
    int own = 0, other = 0, colour = square_colour(start_square());
    for (int index = 0; index < BOARD_CELLS; index++)
        if (on_path(index) && index != start_square())
            (square_colour(index) == colour ? own : other)++;
    if (other == own || other == own + 1) return;
    reasons.push_back({"colours: " + std::to_string(own) + " floor square" + (own == 1 ? "" : "s") +
                           " of the start's colour and " + std::to_string(other) +
                           " of the other, where a path alternates them (it needs as many of the "
                           "other, or one more)",
                       {}});
}

std::vector<Reason> quick_reasons() {
    std::vector<Reason> reasons;
    pieces_reason(reasons);
    lone_squares_reason(reasons);
    dead_ends_reason(reasons);
    // In pieces the floor has no path whatever its squares do.
    if (reasons.empty()) cut_square_reason(reasons);
    colours_reason(reasons);
    return reasons;
}
