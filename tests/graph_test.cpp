// The picture's graph facts (graph/graph.h) against a brute-force
// recomputation on random pictures: the pieces by a flood over the board's
// neighbours, each cut square and each bridge by taking it out and counting
// the pieces again, the dead ends by counting neighbours, with and without
// links shut.
#include "graph/graph.h"
#include "tests/random_picture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// The links open between two board squares, both ways round, by board index.
using Open = std::set<std::pair<int, int>>;

Open open_links(const Board& board, const SquareGraph& graph, const std::vector<uint8_t>& shut) {
    Open open;
    for (int index = 0; index < BOARD_CELLS; index++)
        for (int dir = 0; dir < 4; dir++) {
            int next = path_neighbour(board, index, dir);
            if (next < 0 || !is_path_square(board, index)) continue;
            int link = graph.links_at[size_t(graph.node_of[size_t(index)])][size_t(dir)];
            if (!shut.empty() && shut[size_t(link)]) continue;
            open.insert({index, next});
        }
    return open;
}

// The pieces of the path squares without `skip` (-1: none), by a flood over
// the board: each square's piece by board index, 0 for none; only that of
// the square `only` where it is given.
int flood_pieces(const Board& board, const Open& open, int skip, std::vector<int>& piece,
                 int only = -1) {
    piece.assign(BOARD_CELLS, 0);
    int count = 0;
    for (int first = 0; first < BOARD_CELLS; first++) {
        if (first == skip || piece[size_t(first)] || !is_path_square(board, first)) continue;
        if (only >= 0 && first != only) continue;
        piece[size_t(first)] = ++count;
        std::vector<int> queue{first};
        for (size_t k = 0; k < queue.size(); k++)
            for (int dir = 0; dir < 4; dir++) {
                int next = path_neighbour(board, queue[k], dir);
                if (next < 0 || next == skip || piece[size_t(next)] ||
                    !open.count({queue[k], next}))
                    continue;
                piece[size_t(next)] = count;
                queue.push_back(next);
            }
    }
    return count;
}

// The pieces the root's piece falls into without `skip`.
int pieces_of_root_without(const Board& board, const Open& open, int root, int skip) {
    std::vector<int> whole, rest;
    flood_pieces(board, open, -1, whole, root);
    flood_pieces(board, open, skip, rest);
    std::set<int> seen;
    for (int index = 0; index < BOARD_CELLS; index++)
        if (index != skip && whole[size_t(index)]) seen.insert(rest[size_t(index)]);
    return static_cast<int>(seen.size());
}

void check_picture(const Board& board, std::mt19937& rng, bool shut_some) {
    SquareGraph graph = square_graph(board);
    std::string shown = "board of " + std::to_string(board.floor_count) + " floor squares";
    // Nodes in board order, every path square one.
    for (int index = 0, node = 0; index < BOARD_CELLS; index++) {
        if (!is_path_square(board, index)) continue;
        ASSERT_EQ(graph.node_of[size_t(index)], node) << shown;
        ASSERT_EQ(graph.board_index[size_t(node++)], index) << shown;
    }
    std::vector<uint8_t> shut;
    if (shut_some)
        for (int link = 0; link < graph.m; link++) shut.push_back(rng() % 5 == 0);
    Open open = open_links(board, graph, shut);

    // Pieces: the same partition as the flood's, numbered by first square.
    if (!shut_some) {
        std::vector<int> piece, flooded;
        int count = graph_pieces(graph, piece);
        ASSERT_EQ(count, flood_pieces(board, open, -1, flooded)) << shown;
        for (int node = 0; node < graph.n; node++)
            EXPECT_EQ(piece[size_t(node)] + 1, flooded[size_t(graph.board_index[size_t(node)])])
                << shown;
        std::vector<int> dead;
        for (int node = 0; node < graph.n; node++) {
            int index = graph.board_index[size_t(node)], neighbours = 0;
            for (int dir = 0; dir < 4; dir++) neighbours += path_neighbour(board, index, dir) >= 0;
            EXPECT_EQ(node_degree(graph, node), neighbours) << shown;
            if (node != graph.start && neighbours == 1) dead.push_back(node);
        }
        EXPECT_EQ(graph_dead_ends(graph), dead) << shown;
    }

    // The walk from a root: what it reaches, the cut squares and the bridges.
    int root = shut_some ? static_cast<int>(rng() % size_t(graph.n)) : graph.start;
    int root_index = graph.board_index[size_t(root)];
    LowLinks walk;
    int reached = low_links(graph, root, shut.empty() ? nullptr : shut.data(), 1, walk);
    std::vector<int> whole;
    flood_pieces(board, open, -1, whole, root_index);
    int expected_reached = 0;
    for (int node = 0; node < graph.n; node++) {
        bool in = whole[size_t(graph.board_index[size_t(node)])] != 0;
        expected_reached += in;
        EXPECT_EQ(walk.disc[size_t(node)] >= 0, in) << shown;
    }
    ASSERT_EQ(reached, expected_reached) << shown;
    for (int node = 0; node < graph.n; node++) {
        if (walk.disc[size_t(node)] < 0) continue;
        int index = graph.board_index[size_t(node)];
        int pieces = pieces_of_root_without(board, open, root_index, index);
        EXPECT_EQ(pieces_without(walk, node, root), pieces) << shown << " node " << node;
    }
    std::set<int> bridges(walk.bridges.begin(), walk.bridges.end());
    EXPECT_EQ(bridges.size(), walk.bridges.size()) << shown;
    for (int link = 0; link < graph.m; link++) {
        int a = graph.board_index[size_t(graph.link_a[size_t(link)])];
        int b = graph.board_index[size_t(graph.link_b[size_t(link)])];
        bool is_bridge = false;
        if (open.count({a, b}) && whole[size_t(a)]) {
            Open without = open;
            without.erase({a, b}), without.erase({b, a});
            std::vector<int> rest;
            flood_pieces(board, without, -1, rest, root_index);
            is_bridge = !rest[size_t(a)] || !rest[size_t(b)];
        }
        EXPECT_EQ(bridges.count(link) == 1, is_bridge) << shown << " link " << link;
    }
}

TEST(GraphFacts, AgreeWithAFloodOnRandomPictures) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 400; trial++) {
        Board board = laid_board(random_picture(rng, 9, 8, trial % 3 == 0 ? 45 : 25));
        check_picture(board, rng, false);
        if (HasFailure()) return;
    }
}

TEST(GraphFacts, AgreeWithAFloodWithLinksShut) {
    std::mt19937 rng(77);
    for (int trial = 0; trial < 400; trial++) {
        Board board = laid_board(random_picture(rng, 9, 8, 20));
        check_picture(board, rng, true);
        if (HasFailure()) return;
    }
}

} // namespace
