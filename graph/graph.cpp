// The picture's graph and its facts (graph.h).
#include "graph/graph.h"

#include <algorithm>

// Turns a board's path squares into an undirected graph and answers questions about its shape:
// node degrees, connected pieces, dead ends, bridges and separating nodes. Nodes and links are
// plain numbers, and links_at holds four direction slots per node, with -1 where no link leaves.
// The queries only read the graph, so it must be built first. The depth-first walk keeps its state
// in a LowLinks that low_links resets and next_unreached advances one node at a time.
SquareGraph square_graph(const Board& board) {
    SquareGraph graph;
    graph.node_of.assign(BOARD_CELLS, -1);
    for (int index = 0; index < BOARD_CELLS; index++) {
        if (!is_path_square(board, index)) continue;
        graph.node_of[size_t(index)] = graph.n++;
        graph.board_index.push_back(index);
        graph.colour.push_back(static_cast<uint8_t>(square_colour(index)));
    }
    graph.start = graph.node_of[size_t(start_index(board))];
    graph.links_at.assign(size_t(graph.n), {-1, -1, -1, -1});
    for (int a = 0; a < graph.n; a++) {
        int index = graph.board_index[size_t(a)];
        // Looking only right and down meets each pair of neighbours once, so a link gets one
        // number. It also means row and col can only pass the upper bounds.
        for (int16_t dir : {DIR_RIGHT, DIR_DOWN}) {
            int row = square_row(index) + DIR_ROW[dir], col = square_col(index) + DIR_COL[dir];
            if (row >= BOARD_HEIGHT || col >= BOARD_WIDTH) continue;
            int b = graph.node_of[size_t(square_index(row, col))];
            // A wall between squares: no step crosses it.
            if (b < 0 || walled_between(board, index, dir)) continue;
            graph.links_at[size_t(a)][size_t(dir)] = graph.m;
            // The same link seen from the other end: flipping bit 1 of a direction gives its
            // opposite, so slot 0 pairs with 2 and slot 1 with 3.
            graph.links_at[size_t(b)][size_t(dir ^ 2)] = graph.m;
            graph.link_a.push_back(a), graph.link_b.push_back(b), graph.link_dir.push_back(dir);
            graph.m++;
        }
    }
    graph.end_colour = far_end_colour(board);
    return graph;
}

int node_degree(const SquareGraph& graph, int node) {
    int count = 0;
    for (int link : graph.links_at[size_t(node)]) count += link >= 0;
    return count;
}

// Floods breadth-first from each node without a piece yet, so pieces are numbered from 0 in the
// order of their lowest node. An empty graph gives 0.
int graph_pieces(const SquareGraph& graph, std::vector<int>& piece) {
    piece.assign(size_t(graph.n), -1);
    std::vector<int> queue;
    int count = 0;
    for (int first = 0; first < graph.n; first++) {
        if (piece[size_t(first)] >= 0) continue;
        piece[size_t(first)] = count;
        queue.assign(1, first);
        for (size_t k = 0; k < queue.size(); k++)
            for (int link : graph.links_at[size_t(queue[k])]) {
                if (link < 0) continue;
                int next = link_other(graph, link, queue[k]);
                if (piece[size_t(next)] >= 0) continue;
                // Marked when queued, not when visited, so a node reachable by two ways enters the
                // queue once.
                piece[size_t(next)] = count;
                queue.push_back(next);
            }
        count++;
    }
    return count;
}

// A node without links is no dead end here, and neither is the start, even with a single link.
std::vector<int> graph_dead_ends(const SquareGraph& graph) {
    std::vector<int> dead;
    for (int node = 0; node < graph.n; node++)
        if (node != graph.start && node_degree(graph, node) == 1) dead.push_back(node);
    return dead;
}

// The next node a node's links lead to that the walk has not reached, from
// its next direction on (-1 for none); the links back to nodes reached lower
// its low link.
static int next_unreached(const SquareGraph& graph, const uint8_t* link_state, uint8_t shut,
                          LowLinks& walk, int v) {
    size_t kv = static_cast<size_t>(v);
    const std::array<int, 4>& links = graph.links_at[kv];
    for (int dir = walk.next_dir[kv]; dir < 4; dir++) {
        int link = links[size_t(dir)];
        // The parent is skipped by link, not by node; going back over the tree link would lower
        // the low link wrongly and hide bridges.
        if (link < 0 || link == walk.parent_link[kv]) continue;
        if (link_state && link_state[link] == shut) continue;
        int w = link_other(graph, link, v);
        if (walk.disc[size_t(w)] < 0) {
            // Saved before the walk descends, so that the return to v resumes at the following
            // direction.
            walk.next_dir[kv] = dir + 1;
            walk.parent_link[size_t(w)] = link;
            return w;
        }
        walk.low[kv] = std::min(walk.low[kv], walk.disc[size_t(w)]);
    }
    walk.next_dir[kv] = 4;
    return -1;
}

// Walks with an explicit stack instead of recursion and returns how many nodes it reached from
// root, which must be a valid node. A null link_state leaves every link open; otherwise links
// whose state equals shut are ignored.
int low_links(const SquareGraph& graph, int root, const uint8_t* link_state, uint8_t shut,
              LowLinks& walk) {
    size_t n = static_cast<size_t>(graph.n);
    walk.disc.assign(n, -1), walk.low.assign(n, 0), walk.next_dir.assign(n, 0);
    walk.parent_link.assign(n, -1), walk.separating.assign(n, 0);
    walk.separated_child.assign(n, -1), walk.subtree_end.assign(n, 0);
    walk.order.clear(), walk.bridges.clear(), walk.stack.assign(1, root);
    walk.disc[size_t(root)] = 0;
    walk.order.push_back(root);
    while (!walk.stack.empty()) {
        int v = walk.stack.back();
        // 1. The node's next link to a node not reached: that one goes on
        // the stack.
        int w = next_unreached(graph, link_state, shut, walk, v);
        if (w >= 0) {
            size_t kw = static_cast<size_t>(w);
            // disc is the node's position in order, so a finished subtree fills order from disc up
            // to, but not including, subtree_end.
            walk.disc[kw] = walk.low[kw] = static_cast<int>(walk.order.size());
            walk.order.push_back(w);
            walk.stack.push_back(w);
            continue;
        }
        // 2. Its links done: its subtree ends, and its low link tells its
        // parent whether the subtree hangs on the parent alone.
        size_t kv = static_cast<size_t>(v);
        walk.stack.pop_back();
        walk.subtree_end[kv] = static_cast<int>(walk.order.size());
        if (walk.parent_link[kv] < 0) continue;
        int parent = link_other(graph, walk.parent_link[kv], v);
        size_t kp = static_cast<size_t>(parent);
        walk.low[kp] = std::min(walk.low[kp], walk.low[kv]);
        // In a chain 0-1-2 walked from 0, node 2 has low 2 above disc 1, so its link is a bridge;
        // closing a ring back to 0 would give low 0 and none.
        if (walk.low[kv] > walk.disc[kp]) walk.bridges.push_back(walk.parent_link[kv]);
        // Equality suffices here, so every child of the root counts: the root separates the graph
        // only from a count of 2, other nodes from 1.
        if (walk.low[kv] >= walk.disc[kp]) walk.separating[kp]++, walk.separated_child[kp] = v;
    }
    return static_cast<int>(walk.order.size());
}
