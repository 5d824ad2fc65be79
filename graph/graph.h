// The picture's graph and its facts, for the maker's reasons and grade: the
// path squares are its nodes, numbered in the order of their board indices,
// and a link joins two that are side by side. The facts: the pieces of the
// floor, the squares with a single neighbour (dead ends), the colours of a
// checkerboard, and a depth-first walk with low links (Tarjan's) that gives
// the cut squares (articulation points) and the bridges, over every link or
// over those a caller has not shut. The search keeps its own bitboard form
// of these (search/prune.cpp), made for its hot loop.
#pragma once

#include "path/path.h"
#include "puzzle/puzzle.h"

#include <array>
#include <cstdint>
#include <vector>

struct SquareGraph {
    int n = 0, m = 0;                // nodes (path squares), links
    int start = 0;                   // the start square's node
    int end_colour = -1;             // far_end_colour of the Board: the far end's colour, or -1
    std::vector<int> board_index;    // by node
    std::vector<int> node_of;        // by board index, -1 for no path square
    std::vector<int> link_a, link_b; // a link joins link_a to link_b, to its right or below it
    std::vector<int16_t> link_dir;   // from link_a: DIR_RIGHT or DIR_DOWN
    std::vector<std::array<int, 4>> links_at; // a node's links by direction, -1 for none
    std::vector<uint8_t> colour;              // square_colour, by node
};

// The graph of the Board's path squares.
SquareGraph square_graph(const Board& board);

// The node at the other end of a link.
inline int link_other(const SquareGraph& graph, int link, int node) {
    size_t k = static_cast<size_t>(link);
    return graph.link_a[k] == node ? graph.link_b[k] : graph.link_a[k];
}

// Links a node has: its path squares beside it.
int node_degree(const SquareGraph& graph, int node);

// The pieces of the floor: each node's piece in `piece`, numbered from 0 in
// the order of their first nodes; returns how many.
int graph_pieces(const SquareGraph& graph, std::vector<int>& piece);

// The nodes other than the start with a single link, in order: each can only
// be the far end of a path.
std::vector<int> graph_dead_ends(const SquareGraph& graph);

// A depth-first walk from a root over the links not shut, in the order of
// the directions at each node, with Tarjan's low links. For each node it
// reaches: disc, its place in `order` (-1 for one not reached), and its
// subtree, the run order[disc, subtree_end); separating, how many of its
// children's subtrees hang on it alone (separated_child the last of them).
// bridges: the links that are the only one between two parts, in the order
// the walk leaves them. next_dir and stack are the walk's scratch.
struct LowLinks {
    std::vector<int> disc, low, order, subtree_end, parent_link;
    std::vector<int> separating, separated_child, bridges;
    std::vector<int> next_dir, stack;
};

// The walk from root; a link is shut where link_state is given and
// link_state[link] == shut. Returns the nodes reached.
int low_links(const SquareGraph& graph, int root, const uint8_t* link_state, uint8_t shut,
              LowLinks& walk);

// The pieces the root's piece falls into when the node is taken out of it,
// after a walk from root: its separated subtrees, and the rest with the root.
// A cut square is one where this is 2 or more.
inline int pieces_without(const LowLinks& walk, int node, int root) {
    return walk.separating[static_cast<size_t>(node)] + (node != root);
}
