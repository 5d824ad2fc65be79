// The path laid anew in a window of the room, a change of the steering
// toward easy (steer.cpp).
//
// Where the rules leave the path's steps unknown the floor is open: squares
// of three or four ways, which the path may cross in more than one manner.
// Single changes there (a U-turn given up, a detour) cost walls one or two
// at a time and seldom settle the block. So this change takes a small window
// around such a square and lays the path's runs through it anew: each run
// keeps the squares outside the window it comes from and goes to, and
// crosses the window by another way, over its floor and its walls alike; the
// window's squares no run covers are its walls. A random depth-first walk
// finds the new runs, so corridors, spirals and turns against a wall all
// come up, and the steering's grading keeps the layouts the rules settle.
#include "maker/steer.h"

#include <algorithm>
#include <array>

// Squares a walk may enter before it gives up on the window.
constexpr int RELAY_NODES = 3000;

// A run of the path inside the window: the squares outside it that it
// comes from and goes to (-1: it ends the path).
struct Run {
    int from, to;
};

// The walk's state: the window, the runs to lay, the squares taken, the new
// runs as laid so far, the walk's generator.
struct Relay {
    int top, left, rows, cols;
    std::vector<Run> runs;
    std::vector<uint8_t> taken;
    std::vector<int> laid;    // squares of the new runs, one after another
    std::vector<size_t> ends; // where each new run ends in `laid`
    std::mt19937_64& rng;
    int nodes = 0;
};

static bool in_window(const Relay& relay, int index) {
    int row = index / BOARD_WIDTH - relay.top, col = index % BOARD_WIDTH - relay.left;
    return row >= 0 && row < relay.rows && col >= 0 && col < relay.cols;
}

static bool adjacent(int a, int b) {
    int d = a > b ? a - b : b - a;
    return d == 1 || d == BOARD_WIDTH;
}

static bool lay_run(Relay& relay, size_t run);

// Extends the run's last square `at` to its neighbours, in a random order,
// or ends the run there when it may end (beside where it goes, or anywhere
// as the path's end); true when every run after it was laid too.
static bool extend(Relay& relay, size_t run, int at) {
    if (++relay.nodes > RELAY_NODES) return false;
    int to = relay.runs[run].to;
    // 1. The ways on: the four neighbours free in the window, and the end.
    std::array<int, 5> ways{0, 1, 2, 3, 4};
    for (size_t i = ways.size(); i > 1; i--) std::swap(ways[i - 1], ways[size_t(relay.rng() % i)]);
    for (int way : ways) {
        if (way == 4) {
            if (to >= 0 && !adjacent(at, to)) continue;
            relay.ends.push_back(relay.laid.size());
            if (run + 1 == relay.runs.size() || lay_run(relay, run + 1)) return true;
            relay.ends.pop_back();
            continue;
        }
        // 2. A step into the window, taken and given back in a pair.
        int next = at + DIR_OFFSET[way];
        if (!in_window(relay, next) || relay.taken[size_t(next)]) continue;
        relay.taken[size_t(next)] = 1, relay.laid.push_back(next);
        if (extend(relay, run, next)) return true;
        relay.taken[size_t(next)] = 0, relay.laid.pop_back();
        if (relay.nodes > RELAY_NODES) return false;
    }
    return false;
}

// Lays a run from a free square of the window beside where it comes from.
static bool lay_run(Relay& relay, size_t run) {
    std::array<int, 4> ways{0, 1, 2, 3};
    for (size_t i = ways.size(); i > 1; i--) std::swap(ways[i - 1], ways[size_t(relay.rng() % i)]);
    for (int way : ways) {
        int first = relay.runs[run].from + DIR_OFFSET[way];
        if (!in_window(relay, first) || relay.taken[size_t(first)]) continue;
        relay.taken[size_t(first)] = 1, relay.laid.push_back(first);
        if (extend(relay, run, first)) return true;
        relay.taken[size_t(first)] = 0, relay.laid.pop_back();
        if (relay.nodes > RELAY_NODES) return false;
    }
    return false;
}

// The runs of the path inside the window, in the path's order; false when
// the start is inside (it stays where it stands).
static bool runs_of(const std::vector<int>& path, Relay& relay) {
    for (size_t k = 0; k < path.size(); k++) {
        if (!in_window(relay, path[k])) continue;
        if (k == 0) return false;
        size_t last = k;
        while (last + 1 < path.size() && in_window(relay, path[last + 1])) last++;
        relay.runs.push_back({path[k - 1], last + 1 < path.size() ? path[last + 1] : -1});
        k = last;
    }
    return !relay.runs.empty();
}

// The path with the window's runs replaced by the new ones, and the rows
// with the window's squares floor where a run covers them, else wall.
static void lay_out(const Relay& relay, std::vector<std::string>& rows, std::vector<int>& path,
                    int& walls) {
    std::vector<int> out;
    size_t run = 0, begin = 0;
    for (size_t k = 0; k < path.size(); k++) {
        if (!in_window(relay, path[k])) {
            out.push_back(path[k]);
            continue;
        }
        while (k + 1 < path.size() && in_window(relay, path[k + 1])) k++;
        out.insert(out.end(), relay.laid.begin() + long(begin),
                   relay.laid.begin() + long(relay.ends[run]));
        begin = relay.ends[run++];
    }
    path = std::move(out);
    for (int row = relay.top; row < relay.top + relay.rows; row++)
        for (int col = relay.left; col < relay.left + relay.cols; col++) {
            int index = row * BOARD_WIDTH + col;
            char& square = rows[size_t(row)][size_t(col)];
            bool wall = static_cast<uint8_t>(square) == SQUARE_WALL;
            if (wall == !relay.taken[size_t(index)]) continue;
            walls += wall ? -1 : 1;
            square = static_cast<char>(relay.taken[size_t(index)] ? SQUARE_FLOOR : SQUARE_WALL);
        }
}

bool relay_window(int width, int height, int centre, std::mt19937_64& rng,
                  std::vector<std::string>& rows, std::vector<int>& path, int& walls) {
    // 1. A window of 2 to 4 squares a side over the centre, inside the room.
    int rows_in = 2 + int(rng() % 3), cols_in = 2 + int(rng() % 3);
    int top = centre / BOARD_WIDTH - int(rng() % uint64_t(rows_in));
    int left = centre % BOARD_WIDTH - int(rng() % uint64_t(cols_in));
    top = std::max(1, std::min(top, height - rows_in + 1));
    left = std::max(1, std::min(left, width - cols_in + 1));
    Relay relay{top,
                left,
                std::min(rows_in, height),
                std::min(cols_in, width),
                {},
                std::vector<uint8_t>(BOARD_CELLS, 0),
                {},
                {},
                rng};
    // 2. Its runs, laid anew by the walk; the layout replaces the old one.
    if (!runs_of(path, relay) || !lay_run(relay, 0)) return false;
    std::vector<int> before = path;
    lay_out(relay, rows, path, walls);
    return path != before;
}
