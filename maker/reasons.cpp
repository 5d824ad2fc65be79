// Why a picture has no path, from tests that cost a pass or a few over its
// squares: the floor in pieces, a floor square with no floor beside it, more
// dead ends than a path has ends, a square whose removal leaves more pieces
// than a path can visit in turn, the only dead end on the wrong colour for
// the far end, the start's side of a square passed once on the wrong colours,
// a square that more squares must step to than a path takes steps there, and
// the colours of a checkerboard, which a path alternates; for a numbered
// puzzle, the end and the numbers too. Each reason names its squares by
// row:column of the grid, or as the caller's namer names them, and lists them by board index.
#include "graph/graph.h"
#include "maker/maker.h"

#include <algorithm>
#include <string>
#include <vector>

// The Board asked about, its graph, and how its squares are named. Squares
// are nodes of the graph here, and board indices in the reasons.
struct ReasonContext {
    const Board& board;
    const SquareGraph graph;
    const SquareNamer* namer;
    std::vector<Reason> reasons;
};

static int board_index(const ReasonContext& context, int node) {
    return context.graph.board_index[static_cast<size_t>(node)];
}

static std::vector<int> board_indices(const ReasonContext& context, const std::vector<int>& nodes) {
    std::vector<int> indices;
    for (int node : nodes) indices.push_back(board_index(context, node));
    return indices;
}

static std::string square_name(const ReasonContext& context, int index) {
    if (context.namer)
        return context.namer->name(square_row(index), square_col(index), context.namer->context);
    return square_text(index);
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

// Named by the first square of each piece but the start's; about every
// square outside the start's piece.
static void pieces_reason(ReasonContext& context) {
    const SquareGraph& graph = context.graph;
    std::vector<int> piece;
    int count = graph_pieces(graph, piece);
    if (count < 2) return;
    int own = piece[static_cast<size_t>(graph.start)];
    std::vector<int> others, apart;
    std::vector<bool> named(static_cast<size_t>(count), false);
    for (int node = 0; node < graph.n; node++) {
        int number = piece[static_cast<size_t>(node)];
        if (number == own) continue;
        apart.push_back(board_index(context, node));
        if (!named[static_cast<size_t>(number)]) others.push_back(board_index(context, node));
        named[static_cast<size_t>(number)] = true;
    }
    add_reason(context,
               "the floor falls into " + std::to_string(count) +
                   " pieces that no path joins: the start's, and those at " +
                   square_list(context, others),
               apart);
}

static void lone_squares_reason(ReasonContext& context) {
    const SquareGraph& graph = context.graph;
    std::vector<int> lone;
    for (int node = 0; node < graph.n; node++)
        if (node != graph.start && node_degree(graph, node) == 0)
            lone.push_back(board_index(context, node));
    int start = start_index(context.board);
    if (node_degree(graph, graph.start) == 0)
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

// The floor squares with a single neighbour, by board index: each can only
// be the path's far end.
static std::vector<int> dead_ends(const ReasonContext& context) {
    return board_indices(context, graph_dead_ends(context.graph));
}

static void dead_ends_reason(ReasonContext& context) {
    std::vector<int> dead = dead_ends(context);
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
// Only asked of a floor in one piece, so the walk from the start reaches
// every square.
static void cut_square_reason(ReasonContext& context, const LowLinks& walk) {
    const SquareGraph& graph = context.graph;
    std::vector<int> cuts;
    for (int node = 0; node < graph.n; node++) {
        if (node_degree(graph, node) < 2) continue;
        int count = pieces_without(walk, node, graph.start);
        if (count >= 3 || (node == graph.start && count >= 2))
            cuts.push_back(board_index(context, node));
    }
    if (cuts.empty()) return;
    add_reason(context,
               std::string(cuts.size() == 1 ? "a square" : "squares") +
                   " that a path passes once, whose removal leaves more pieces than it can "
                   "visit in turn: " +
                   square_list(context, cuts),
               cuts);
}

// The path's squares by colour alternate from the start's, so the colour of
// its far end is fixed by their number. A floor square with a single
// neighbour can only be the far end: when it is the only one and has the
// other colour, no path ends there.
static void far_end_colour_reason(ReasonContext& context) {
    const Board& board = context.board;
    int colour = far_end_colour(board);
    if (colour < 0) return; // the colours' own reason
    std::vector<int> dead = dead_ends(context);
    if (dead.size() != 1 || square_colour(dead[0]) == colour) return;
    std::string end = square_name(context, dead[0]);
    bool start_colour = colour == square_colour(start_index(board));
    add_reason(context,
               "the only floor square with a single neighbour, " + end +
                   ", can only be the far end, but a path of " +
                   std::to_string(board.floor_count + 1) + " squares ends on " +
                   (start_colour ? "the start's colour" : "the other colour") + ", and " + end +
                   " has " + (start_colour ? "the other" : "the start's"),
               {dead[0]});
}

// The colours of the squares before a square that a path passes once, the
// start's side of it with the square itself: a path covers them first, from
// the start, so they alternate from the start's colour. Only squares whose
// removal leaves two pieces, one the start's.
struct SideColours {
    int squares, own, other;
};

// The start's side of a square whose removal leaves two pieces, after a walk
// from the start: every square but the square's one separated subtree.
static SideColours start_side(const ReasonContext& context, const LowLinks& walk, int cut) {
    const SquareGraph& graph = context.graph;
    int colour = graph.colour[static_cast<size_t>(graph.start)];
    int own = 0;
    for (int node = 0; node < graph.n; node++)
        own += graph.colour[static_cast<size_t>(node)] == colour;
    int child = walk.separated_child[static_cast<size_t>(cut)];
    int first = walk.disc[static_cast<size_t>(child)],
        last = walk.subtree_end[static_cast<size_t>(child)];
    for (int k = first; k < last; k++)
        own -= graph.colour[static_cast<size_t>(walk.order[static_cast<size_t>(k)])] == colour;
    int squares = graph.n - (last - first);
    return SideColours{squares, own, squares - own};
}

static void cut_side_reason(ReasonContext& context, const LowLinks& walk) {
    const SquareGraph& graph = context.graph;
    if (graph.end_colour < 0) return; // the colours' own reason
    for (int node = 0; node < graph.n; node++) {
        if (node == graph.start || node_degree(graph, node) < 2 ||
            pieces_without(walk, node, graph.start) != 2)
            continue;
        SideColours side = start_side(context, walk, node);
        int own = (side.squares + 1) / 2, other = side.squares / 2;
        if (side.own == own && side.other == other) continue;
        int index = board_index(context, node);
        std::string cut = square_name(context, index);
        add_reason(context,
                   "a path passes " + cut +
                       " once, after every square on the start's side of "
                       "it: with " +
                       cut + " those are " + std::to_string(side.squares) + " squares, " +
                       std::to_string(side.own) + " of the start's colour and " +
                       std::to_string(side.other) + " of the other, where a path of " +
                       std::to_string(side.squares) + " squares from the start has " +
                       std::to_string(own) + " and " + std::to_string(other),
                   {index});
        return; // one such square tells it
    }
}

// Why none of the squares with two neighbours among those given is the far
// end, or "": the only square with a single neighbour is (it may be among
// them: its one step is to the same square), or the far end has the other
// colour than theirs (the squares around a square have one colour).
static std::string why_no_far_end(ReasonContext& context, const std::vector<int>& around) {
    const Board& board = context.board;
    std::vector<int> dead = dead_ends(context);
    if (dead.size() == 1) {
        std::string end = square_name(context, dead[0]);
        bool among = std::find(around.begin(), around.end(), dead[0]) != around.end();
        return among ? " but " + end +
                           ", the only square with a single neighbour, whose one step is to it"
                     : ": the far end is " + end + ", the only square with a single neighbour";
    }
    int end = far_end_colour(board);
    if (end < 0 || end == square_colour(around[0])) return "";
    return ": a path of " + std::to_string(board.floor_count + 1) + " squares ends on " +
           (end == square_colour(start_index(board)) ? "the start's colour" : "the other colour") +
           ", which they have not";
}

// A floor square with at most two neighbours (not the start) steps to each
// of them, unless it is the far end: it is passed through, or has one step.
// A square that three such squares step to, or the start that two step to,
// would take more steps than a path has there.
static void too_many_steps_reason(ReasonContext& context) {
    const SquareGraph& graph = context.graph;
    if (graph.end_colour < 0) return; // the colours' own reason
    for (int node = 0; node < graph.n; node++) {
        std::vector<int> around;
        for (int link : graph.links_at[static_cast<size_t>(node)]) {
            if (link < 0) continue;
            int next = link_other(graph, link, node);
            if (next != graph.start && node_degree(graph, next) <= 2)
                around.push_back(board_index(context, next));
        }
        bool start = node == graph.start;
        int most = start ? 1 : 2;
        if (static_cast<int>(around.size()) <= most) continue;
        std::string why = why_no_far_end(context, around);
        if (why.empty()) continue;
        std::string name = square_name(context, board_index(context, node));
        add_reason(context,
                   std::string(start ? "the start " : "") + name + " would take " +
                       std::to_string(around.size()) + " steps, where a path takes " +
                       (start ? "one" : "two at most") + ": " + square_list(context, around) +
                       " beside it have at most two floor squares beside them each, so each "
                       "steps to it unless it is the far end, and none is" +
                       why,
                   {board_index(context, node)});
        return; // one such square tells it
    }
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

// The reasons every picture may have, in their order.
static void picture_reasons(ReasonContext& context) {
    pieces_reason(context);
    lone_squares_reason(context);
    dead_ends_reason(context);
    // In pieces the floor has no path whatever its squares do; in one piece
    // the walk from the start reaches every square.
    if (context.reasons.empty()) {
        LowLinks walk;
        low_links(context.graph, context.graph.start, nullptr, 0, walk);
        cut_square_reason(context, walk);
        if (context.reasons.empty()) far_end_colour_reason(context);
        if (context.reasons.empty()) cut_side_reason(context, walk);
        if (context.reasons.empty()) too_many_steps_reason(context);
    }
}

std::vector<Reason> no_path_reasons(const Board& board, bool with_colours,
                                    const SquareNamer* namer) {
    ReasonContext context{board, square_graph(board), namer, {}};
    picture_reasons(context);
    if (with_colours) colours_reason(context);
    return context.reasons;
}

// ---- The reasons of a numbered puzzle ---------------------------------------------

// The path ends on the far end's colour: an end square of the other has none.
static void end_colour_reason(ReasonContext& context, const Rules& rules) {
    int colour = far_end_colour(context.board);
    if (rules.end < 0 || colour < 0 || square_colour(rules.end) == colour) return;
    std::string end = square_name(context, rules.end);
    bool start_colour = colour == square_colour(start_index(context.board));
    add_reason(context,
               "the path ends at " + end + ", but a path of " +
                   std::to_string(context.board.floor_count + 1) + " squares ends on " +
                   (start_colour ? "the start's colour" : "the other colour") + ", and " + end +
                   " has " + (start_colour ? "the other" : "the start's"),
               {rules.end});
}

// A square with a single neighbour can only be the far end: not when the
// path ends elsewhere, nor on a number before the last.
static void dead_end_reason(ReasonContext& context, const Rules& rules) {
    std::vector<int> dead = dead_ends(context);
    for (int square : dead) {
        auto number = std::find(rules.numbers.begin(), rules.numbers.end(), square);
        size_t place = static_cast<size_t>(number - rules.numbers.begin());
        bool early = number != rules.numbers.end() && place + 1 < rules.numbers.size();
        if (square == rules.end || (rules.end < 0 && !early)) continue;
        std::string why = rules.end >= 0
                              ? "it ends at " + square_name(context, rules.end)
                              : "number " + std::to_string(place + 1) + " is not the last";
        add_reason(context,
                   square_name(context, square) +
                       " has a single neighbour, so the path can only end there, but " + why,
                   {square});
        return; // one such square tells it
    }
}

// The fewest steps from one square to another over the floor, passing no
// square where the path cannot be between them (`barred`, by node); -1 for
// no way.
static int steps_between(const SquareGraph& graph, int from, int to,
                         const std::vector<bool>& barred) {
    std::vector<int> distance(static_cast<size_t>(graph.n), -1), queue{from};
    distance[static_cast<size_t>(from)] = 0;
    for (size_t head = 0; head < queue.size(); head++) {
        int node = queue[head];
        if (node == to) return distance[static_cast<size_t>(to)];
        for (int link : graph.links_at[static_cast<size_t>(node)]) {
            if (link < 0) continue;
            int next = link_other(graph, link, node);
            size_t k = static_cast<size_t>(next);
            if (distance[k] >= 0 || (barred[k] && next != to)) continue;
            distance[k] = distance[static_cast<size_t>(node)] + 1;
            queue.push_back(next);
        }
    }
    return -1;
}

// Between number m and m + 1 the path passes no other number and not the
// end square, which comes last: each number is reached from the one before
// through other squares, and those ways' steps add up to at most the path's.
static void number_ways_reason(ReasonContext& context, const Rules& rules) {
    const SquareGraph& graph = context.graph;
    std::vector<int> stops;
    for (int16_t square : rules.numbers) stops.push_back(square);
    if (rules.end >= 0 && (stops.empty() || stops.back() != rules.end)) stops.push_back(rules.end);
    std::vector<bool> barred(static_cast<size_t>(graph.n), false);
    for (int square : stops) barred[static_cast<size_t>(graph.node_of[size_t(square)])] = true;
    int total = 0;
    for (size_t k = 1; k < stops.size(); k++) {
        int from = graph.node_of[size_t(stops[k - 1])], to = graph.node_of[size_t(stops[k])];
        int steps = steps_between(graph, from, to, barred);
        auto what = [&](size_t at) {
            bool number = at < rules.numbers.size();
            return (number ? "number " + std::to_string(at + 1) + " at " : "the end ") +
                   square_name(context, stops[at]);
        };
        if (steps < 0) {
            add_reason(context,
                       what(k) + " cannot be reached from " + what(k - 1) +
                           " without passing another number or the end",
                       {stops[k - 1], stops[k]});
            return;
        }
        total += steps;
    }
    if (total <= context.board.floor_count) return;
    add_reason(context,
               "the numbers lie too far apart: from each to the next takes at least " +
                   std::to_string(total) + " steps in all, more than the path's " +
                   std::to_string(context.board.floor_count),
               std::vector<int>(stops.begin(), stops.end()));
}

std::vector<Reason> no_path_reasons(const Board& picture, const Rules& rules, bool with_colours,
                                    const SquareNamer* namer) {
    Board board = picture;
    shut_walls(board, rules);
    ReasonContext context{board, square_graph(board), namer, {}};
    picture_reasons(context);
    if (context.reasons.empty()) end_colour_reason(context, rules);
    if (context.reasons.empty()) dead_end_reason(context, rules);
    if (context.reasons.empty()) number_ways_reason(context, rules);
    if (with_colours) colours_reason(context);
    return context.reasons;
}
