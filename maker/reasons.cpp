// Why a picture has no path, from tests that cost a pass or a few over its
// squares: the floor in pieces, a floor square with no floor beside it, more
// dead ends than a path has ends, a square whose removal leaves more pieces
// than a path can visit in turn, and the colours of a checkerboard, which a
// path alternates. Each reason names its squares by row:column of the grid,
// or as the caller's namer names them, and lists them by board index.
#include "maker/maker.h"

#include <string>
#include <vector>

// The Board asked about and how its squares are named.
struct ReasonContext {
    const Board& board;
    const SquareNamer* namer;
    std::vector<Reason> reasons;
};

// The path square one step away, or -1: the start may stand in the grid's
// first row or column, with no square beyond.
static int step_to(const Board& board, int index, int dir) {
    int row = index / BOARD_WIDTH + DIR_ROW[dir], col = index % BOARD_WIDTH + DIR_COL[dir];
    if (row < 0 || col < 0 || row >= BOARD_HEIGHT || col >= BOARD_WIDTH) return -1;
    int next = row * BOARD_WIDTH + col;
    return is_path_square(board, next) ? next : -1;
}

static int path_neighbours(const Board& board, int index) {
    int count = 0;
    for (int dir = 0; dir < 4; dir++) count += step_to(board, index, dir) >= 0;
    return count;
}

static std::string square_name(const ReasonContext& context, int index) {
    int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
    if (context.namer) return context.namer->name(row, col, context.namer->context);
    return std::to_string(row + 1) + ":" + std::to_string(col + 1);
}

// "r:c, r:c and 3 more" for a list of squares.
static std::string square_list(const ReasonContext& context, const std::vector<int>& squares) {
    std::string text;
    int count = static_cast<int>(squares.size());
    int shown = count < MAKER_NAMED_SQUARES ? count : MAKER_NAMED_SQUARES;
    for (int k = 0; k < shown; k++)
        text += (k ? ", " : "") + square_name(context, squares[static_cast<size_t>(k)]);
    if (count > shown) text += " and " + std::to_string(count - shown) + " more";
    return text;
}

static void add_reason(ReasonContext& context, std::string text, std::vector<int> squares) {
    context.reasons.push_back(Reason{std::move(text), std::move(squares)});
}

// The pieces the path squares fall into with `skip` taken out (-1: none):
// each piece's number in piece[] (0 for none), its first square in firsts.
static int find_pieces(const Board& board, int skip, std::vector<int>& piece,
                       std::vector<int>& firsts) {
    piece.assign(BOARD_CELLS, 0);
    firsts.clear();
    std::vector<int> queue;
    for (int first = 0; first < BOARD_CELLS; first++) {
        if (first == skip || piece[static_cast<size_t>(first)] || !is_path_square(board, first))
            continue;
        firsts.push_back(first);
        int number = static_cast<int>(firsts.size());
        piece[static_cast<size_t>(first)] = number;
        queue.assign(1, first);
        for (size_t k = 0; k < queue.size(); k++)
            for (int dir = 0; dir < 4; dir++) {
                int next = step_to(board, queue[k], dir);
                if (next < 0 || next == skip || piece[static_cast<size_t>(next)]) continue;
                piece[static_cast<size_t>(next)] = number;
                queue.push_back(next);
            }
    }
    return static_cast<int>(firsts.size());
}

// Named by the first square of each piece but the start's; about every
// square outside the start's piece.
static void pieces_reason(ReasonContext& context) {
    std::vector<int> piece, firsts;
    int count = find_pieces(context.board, -1, piece, firsts);
    if (count < 2) return;
    int own = piece[static_cast<size_t>(start_index(context.board))];
    std::vector<int> others, apart;
    for (int first : firsts)
        if (piece[static_cast<size_t>(first)] != own) others.push_back(first);
    for (int index = 0; index < BOARD_CELLS; index++)
        if (piece[static_cast<size_t>(index)] && piece[static_cast<size_t>(index)] != own)
            apart.push_back(index);
    add_reason(context,
               "the floor falls into " + std::to_string(count) +
                   " pieces that no path joins: the start's, and those at " +
                   square_list(context, others),
               apart);
}

static void lone_squares_reason(ReasonContext& context) {
    const Board& board = context.board;
    int start = start_index(board);
    std::vector<int> lone;
    for (int index = 0; index < BOARD_CELLS; index++)
        if (is_path_square(board, index) && index != start && path_neighbours(board, index) == 0)
            lone.push_back(index);
    if (path_neighbours(board, start) == 0)
        add_reason(context,
                   "no floor square beside the start at " + square_name(context, start) +
                       ": no path leaves it",
                   {start});
    if (lone.empty()) return;
    bool one = lone.size() == 1;
    add_reason(context,
               std::string(one ? "a floor square" : "floor squares") +
                   " with no floor square beside " + (one ? "it" : "them") + ": " +
                   square_list(context, lone),
               lone);
}

// A square with a single neighbour can only be the path's far end.
static void dead_ends_reason(ReasonContext& context) {
    const Board& board = context.board;
    std::vector<int> dead;
    for (int index = 0; index < BOARD_CELLS; index++)
        if (is_path_square(board, index) && index != start_index(board) &&
            path_neighbours(board, index) == 1)
            dead.push_back(index);
    if (dead.size() < 2) return;
    add_reason(context,
               std::to_string(dead.size()) +
                   " floor squares with a single neighbour, and each can only be the far "
                   "end: " +
                   square_list(context, dead),
               dead);
}

// A path passes a square once: the squares before it lie in one piece of the
// rest, those after it in one other. So a square whose removal leaves three
// pieces or more, or a start that leaves two, allows no path.
static void cut_square_reason(ReasonContext& context) {
    const Board& board = context.board;
    std::vector<int> piece, firsts, cuts;
    for (int index = 0; index < BOARD_CELLS; index++) {
        if (!is_path_square(board, index) || path_neighbours(board, index) < 2) continue;
        int count = find_pieces(board, index, piece, firsts);
        if (count >= 3 || (index == start_index(board) && count >= 2)) cuts.push_back(index);
    }
    if (cuts.empty()) return;
    add_reason(context,
               std::string(cuts.size() == 1 ? "a square" : "squares") +
                   " that a path passes once, whose removal leaves more pieces than it can "
                   "visit in turn: " +
                   square_list(context, cuts),
               cuts);
}

// The path alternates colours from the start's: of its other squares as many
// have the other colour as the start's, or one more.
static void colours_reason(ReasonContext& context) {
    const Board& board = context.board;
    int colour = square_colour(start_index(board));
    ColourCounts counts = path_square_colours(board);
    int own = counts.of[colour] - 1, other = counts.of[colour ^ 1];
    if (far_end_colour(board) >= 0) return;
    add_reason(context,
               "colours: " + std::to_string(own) + " floor square" + (own == 1 ? "" : "s") +
                   " of the start's colour and " + std::to_string(other) +
                   " of the other, where a path alternates them (it needs as many of the "
                   "other, or one more)",
               {});
}

std::vector<Reason> no_path_reasons(const Board& board, bool with_colours,
                                    const SquareNamer* namer) {
    ReasonContext context{board, namer, {}};
    pieces_reason(context);
    lone_squares_reason(context);
    dead_ends_reason(context);
    // In pieces the floor has no path whatever its squares do.
    if (context.reasons.empty()) cut_square_reason(context);
    if (with_colours) colours_reason(context);
    return context.reasons;
}
