// A generated puzzle: exactly one path, the same one for the same seed.
//
// 1. A random path over every square of an open room: a serpentine,
//    scrambled by backbite moves (an end of the path is joined to a square
//    beside it and the part behind that square reversed); its first square is
//    the start.
// 2. Walls until the path is the only one: the SAT engine is asked for a path
//    other than this one, steered toward it, and near a square where they
//    part the path gives up the middle of a U-turn or its last square.
// 3. Walls back to floor where the room then still has exactly one path, as
//    the engine shows within a budget; a few passes.
// The bound is looked at before every question to the engine: past it the
// answer is open, and no puzzle.
//
// Transitional: a copy of pic/generate.cpp that returns the rows and keeps to
// a bound; it goes when the maker library's generate_puzzle lands.
#include "sat/sat.h"
#include "studio/questions.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

// Backbite moves per square of the room: enough to forget the serpentine.
constexpr int SCRAMBLE_MOVES = 20;
// Conflicts the engine may spend to show that a room with a wall reopened
// still has one path; past them the wall stays.
constexpr int64_t REOPEN_CONFLICTS = 20000;
// Passes over the walls at most: each finds fewer to open.
constexpr int REOPEN_PASSES = 4;

struct Room {
    int width, height;         // squares inside the frame
    std::vector<int> path;     // board indices, the start first
    std::vector<uint8_t> open; // by board index: floor or start
    std::mt19937_64 rng;
    const Bound* bound;
    bool cut_short; // the bound was reached: no puzzle
};

// True, and the room cut short, once the bound is reached.
static bool out_of_bound(Room& room) {
    if (!room.cut_short && bound_reached(*room.bound)) room.cut_short = true;
    return room.cut_short;
}

static int below(Room& room, int count) {
    return static_cast<int>(room.rng() % static_cast<uint64_t>(count));
}

static bool inside(const Room& room, int index) {
    int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
    return row >= 1 && row <= room.height && col >= 1 && col <= room.width;
}

static bool is_open(const Room& room, int index) {
    return inside(room, index) && room.open[static_cast<size_t>(index)];
}

static void serpentine(Room& room) {
    room.path.clear();
    for (int row = 1; row <= room.height; row++)
        for (int k = 1; k <= room.width; k++)
            room.path.push_back(row * BOARD_WIDTH + (row % 2 ? k : room.width + 1 - k));
    room.open.assign(BOARD_CELLS, 0);
    for (int square : room.path) room.open[static_cast<size_t>(square)] = 1;
}

// One backbite move at the head or the tail of the path; position holds each
// square's place in the path.
static void backbite(Room& room, std::vector<int>& position) {
    size_t n = room.path.size();
    bool at_tail = room.rng() & 1;
    int beside = (at_tail ? room.path[n - 1] : room.path[0]) + DIR_OFFSET[below(room, 4)];
    if (!is_open(room, beside)) return;
    size_t j = static_cast<size_t>(position[static_cast<size_t>(beside)]);
    size_t from = at_tail ? j + 1 : 0, to = at_tail ? n : j;
    if (at_tail ? j + 2 >= n : j <= 1) return;
    std::reverse(room.path.begin() + static_cast<long>(from),
                 room.path.begin() + static_cast<long>(to));
    for (size_t k = from; k < to; k++)
        position[static_cast<size_t>(room.path[k])] = static_cast<int>(k);
}

static void scramble(Room& room) {
    std::vector<int> position(BOARD_CELLS, -1);
    for (size_t k = 0; k < room.path.size(); k++)
        position[static_cast<size_t>(room.path[k])] = static_cast<int>(k);
    for (size_t move = 0; move < SCRAMBLE_MOVES * room.path.size(); move++)
        backbite(room, position);
}

// The room's picture: a frame of walls, left open on the right or at the
// bottom where the largest picture has no room for it (as make does).
static std::vector<std::string> picture_of(const Room& room) {
    int right = room.width + 1 < PICTURE_MAX_COLS, bottom = room.height + 1 < PICTURE_MAX_ROWS;
    std::vector<std::string> rows(static_cast<size_t>(room.height + 1 + bottom));
    for (size_t row = 0; row < rows.size(); row++)
        for (int col = 0; col <= room.width + right; col++) {
            int index = static_cast<int>(row) * BOARD_WIDTH + col;
            uint8_t square = index == room.path[0]  ? SQUARE_START
                             : is_open(room, index) ? SQUARE_FLOOR
                                                    : SQUARE_WALL;
            rows[row] += static_cast<char>(square);
        }
    return rows;
}

static void lay_room(const Room& room) {
    std::vector<std::string> rows = picture_of(room);
    std::vector<const char*> texts;
    for (const std::string& row : rows) texts.push_back(row.c_str());
    lay_puzzle(static_cast<int>(texts.size()), texts.data());
}

static int step_between(int from, int to) {
    for (int dir = 0; dir < 4; dir++)
        if (from + DIR_OFFSET[dir] == to) return dir;
    return -1;
}

// The squares of the room's path where the engine's path steps otherwise.
static std::vector<int> disagreements(const Room& room) {
    std::vector<int> squares;
    for (size_t k = 0; k + 1 < room.path.size(); k++)
        if (sat_model_step(room.path[k]) != step_between(room.path[k], room.path[k + 1]))
            squares.push_back(room.path[k]);
    return squares;
}

// Whether the engine finds a path other than the room's, steered toward it;
// the squares where it parts from the room's in `apart`.
static bool second_path(Room& room, std::vector<int>& apart) {
    if (out_of_bound(room)) return false;
    std::vector<int8_t> steps(BOARD_CELLS, -1);
    for (size_t k = 0; k + 1 < room.path.size(); k++)
        steps[room.path[k]] = static_cast<int8_t>(step_between(room.path[k], room.path[k + 1]));
    lay_room(room);
    sat_set_budget(INT64_MAX);
    bool another = sat_begin_other(steps.data()) == SAT_PATH;
    if (another) apart = disagreements(room);
    sat_end();
    return another;
}

static int distance(int a, int b) {
    return std::abs(a / BOARD_WIDTH - b / BOARD_WIDTH) +
           std::abs(a % BOARD_WIDTH - b % BOARD_WIDTH);
}

// The cut nearest to the square: the index of the first middle square of a
// U-turn, or the path's last index for its last square. The end is cut only
// where no U-turn lies near: cut after cut there would eat the room from its
// end, where a U-turn's walls take the end's other neighbours away.
constexpr int END_CUT_PENALTY = 3;

static size_t nearest_cut(const Room& room, int square) {
    size_t n = room.path.size(), best = n - 1;
    int best_distance = distance(room.path[n - 1], square) + END_CUT_PENALTY;
    for (size_t k = 1; k + 2 < n; k++) {
        if (distance(room.path[k - 1], room.path[k + 2]) != 1) continue;
        int d = std::min(distance(room.path[k], square), distance(room.path[k + 1], square));
        if (d < best_distance) best = k, best_distance = d;
    }
    return best;
}

static void cut(Room& room, size_t k) {
    size_t count = k + 1 == room.path.size() ? 1 : 2;
    for (size_t m = k; m < k + count; m++) room.open[static_cast<size_t>(room.path[m])] = 0;
    room.path.erase(room.path.begin() + static_cast<long>(k),
                    room.path.begin() + static_cast<long>(k + count));
}

static bool add_walls(Room& room) {
    for (std::vector<int> apart; second_path(room, apart);) {
        if (room.path.size() < 4) return false;
        cut(room,
            nearest_cut(room,
                        apart[static_cast<size_t>(below(room, static_cast<int>(apart.size())))]));
    }
    return true;
}

// The engine's path taken as the room's.
static void take_model_path(Room& room) {
    int square = room.path[0];
    room.path.assign(1, square);
    for (int dir; (dir = sat_model_step(square)) >= 0;)
        room.path.push_back(square += DIR_OFFSET[dir]);
}

// Whether the room has exactly one path, shown within the budget; then the
// room's path is that one.
static bool one_path_shown(Room& room) {
    if (out_of_bound(room)) return false;
    lay_room(room);
    if (!quick_reasons().empty()) return false;
    sat_set_budget(REOPEN_CONFLICTS);
    std::vector<int> old_path = room.path;
    bool one = sat_begin(INT64_MAX) == SAT_PATH;
    if (one) take_model_path(room);
    if (one) sat_block_path();
    one = one && sat_resume(INT64_MAX) == SAT_NO_PATH;
    sat_end();
    if (!one) room.path = old_path;
    return one;
}

static bool beside_open(const Room& room, int index) {
    for (int dir = 0; dir < 4; dir++)
        if (is_open(room, index + DIR_OFFSET[dir])) return true;
    return false;
}

// Walls back to floor, alone or two side by side, in a random order; returns
// how many squares are floor again.
static int remove_walls(Room& room) {
    size_t before = room.path.size();
    std::vector<int> walls;
    for (int index = 0; index < BOARD_CELLS; index++)
        if (inside(room, index) && !room.open[static_cast<size_t>(index)]) walls.push_back(index);
    for (size_t k = walls.size(); k > 1; k--)
        std::swap(walls[k - 1], walls[static_cast<size_t>(below(room, static_cast<int>(k)))]);
    for (int wall : walls) {
        if (room.cut_short) break;
        if (is_open(room, wall) || !beside_open(room, wall)) continue;
        room.open[static_cast<size_t>(wall)] = 1;
        if (one_path_shown(room)) continue;
        bool reopened = false;
        for (int dir = 0; dir < 4 && !reopened; dir++) {
            int other = wall + DIR_OFFSET[dir];
            if (!inside(room, other) || room.open[static_cast<size_t>(other)]) continue;
            room.open[static_cast<size_t>(other)] = 1;
            reopened = one_path_shown(room);
            if (!reopened) room.open[static_cast<size_t>(other)] = 0;
        }
        if (!reopened) room.open[static_cast<size_t>(wall)] = 0;
    }
    return static_cast<int>(room.path.size() - before);
}

Generated generate_puzzle(int width, int height, uint64_t seed, const Bound& bound) {
    Room room{width, height, {}, {}, std::mt19937_64(seed), &bound, false};
    serpentine(room);
    scramble(room);
    bool walled = add_walls(room);
    for (int pass = 0; walled && pass < REOPEN_PASSES; pass++)
        if (remove_walls(room) == 0) break;
    if (room.cut_short)
        return Generated{bound.stop && bound.stop->requested ? Answer::stopped : Answer::open, {}};
    if (!walled) return Generated{Answer::none, {}};
    return Generated{Answer::done, picture_of(room)};
}
